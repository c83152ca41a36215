#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

/// The painted progress bar: a bar filled in ForeColor (or from images) with a centred
/// text of the statement and the percentage, drawn by exclusive-or so that it shows
/// inverted over both the filled and the empty part.
class TOYProgress : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE SetForeColor)
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(double Position READ Position WRITE SetPosition)
    Q_PROPERTY(double Max READ Max WRITE SetMax)
    Q_PROPERTY(double Min READ Min WRITE SetMin)
    Q_PROPERTY(bool ShowText READ ShowText WRITE SetShowText)
    Q_PROPERTY(QImage BackImage READ BackImage WRITE SetBackImage)
    Q_PROPERTY(QImage ForeImage READ ForeImage WRITE SetForeImage)
    Q_PROPERTY(TOreiention Oriention READ Oriention WRITE SetOriention)
    Q_PROPERTY(QString Statement READ Statement WRITE SetStatement)
    Q_PROPERTY(bool ShowPosition READ ShowPosition WRITE SetShowPosition)
    Q_PROPERTY(QString About READ About WRITE SetAbout)

public:
    /// oyVertical (the default) fills from the left, oyHorizontal from the bottom.
    enum TOreiention { oyHorizontal, oyVertical };
    Q_ENUM(TOreiention)
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)
    using TProgressChangeTextEvent = std::function<void(QObject *Sender, QString &Text)>;

    explicit TOYProgress(QWidget *parent = nullptr);

    QColor BackColor() const { return m_backColor; }
    void SetBackColor(const QColor &c);
    QColor ForeColor() const { return m_foreColor; }
    void SetForeColor(const QColor &c);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle s);
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool on);
    double Position() const { return m_position; }
    /// Ignores the same value, a negative one and one above Max.
    void SetPosition(double value);
    double Max() const { return m_max; }
    void SetMax(double value);
    double Min() const { return m_min; }
    /// A negative minimum is ignored.
    void SetMin(double value);
    bool ShowText() const { return m_showText; }
    void SetShowText(bool on);
    QImage BackImage() const { return m_backImage; }
    void SetBackImage(const QImage &image);
    QImage ForeImage() const { return m_foreImage; }
    void SetForeImage(const QImage &image);
    TOreiention Oriention() const { return m_oriention; }
    /// A different orientation starts again from position 0.
    void SetOriention(TOreiention o);
    QString Statement() const { return m_statement; }
    void SetStatement(const QString &s);
    bool ShowPosition() const { return m_showPosition; }
    void SetShowPosition(bool on);
    QString About() const { return QStringLiteral("s1.03"); }
    void SetAbout(const QString &) {}

    TProgressChangeTextEvent OnProgressChangeText;

    /// The percentage (Position of Max), 0 when Max is not above 0.
    double Percentage() const;
    /// The percentage rounded half to even.
    Q_INVOKABLE int GetPosition() const;
    /// The text written over the bar.
    QString ProgressText() const;
    /// The bar as last painted.
    QImage Picture() const { return m_work; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Render();
    void Changed();

    QColor m_backColor = Qt::white;
    QColor m_foreColor = QColor(0, 0, 255);
    TBorderStyle m_borderStyle = bsSingle;
    bool m_ctl3D = true;
    double m_position = 0, m_max = 100, m_min = 0;
    bool m_showText = true;
    QImage m_backImage, m_foreImage;
    TOreiention m_oriention = oyVertical;
    QString m_statement;
    bool m_showPosition = false;
    QImage m_work, m_text;
};

using TOreiention = TOYProgress::TOreiention;
using enum TOYProgress::TOreiention;
