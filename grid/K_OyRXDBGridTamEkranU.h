#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class TOYRXDBGrid;
class TOyGenelCmp;

/// The full-screen, read-only view of a list grid: the same data source, a copy of its
/// columns, its colouring and title clicks, and an automatic refresh that reopens the
/// dataset every few minutes. Interval and font size are kept per form and grid in
/// "GridFullScreen.Ini" of the grid layout folder. Esc closes it.
class TK_OyRXDBGridTamEkranF : public QDialog
{
    Q_OBJECT

public:
    explicit TK_OyRXDBGridTamEkranF(QWidget *parent = nullptr);
    /// Stores the interval and font size when SetGrid read the settings.
    ~TK_OyRXDBGridTamEkranF() override;

    /// Binds the view to aGrid: its cell colours, title clicks, data source, a copy of
    /// its columns, its footer; read-only, no menu. Then reads and applies the grid's
    /// stored interval (0 when missing) and font size (the first column's, else 12).
    void SetGrid(TOYRXDBGrid *aGrid, TOyGenelCmp *aOyGenel);

    /// Every column's font, and the grid's, get size n.
    void SetFontSize(int n);
    int FontSize() const { return m_fontSize; }
    /// The settings file: GridDizini + "GridFullScreen.Ini"; empty without a general component.
    QString SettingsFileName() const;
    /// The prefix of this grid's keys: the grid form's class name, "_", the grid's name.
    QString SettingsKey() const;

    /// Copies the shown dataset's parameter values, closes it, gives the values back and
    /// opens it again; a dataset without parameters (a memory table) has nothing to re-read.
    /// Throws the dataset's error; the timer's tick logs it ("Error.Log") and goes on.
    void RefreshDataSet();

    /// Makes full-screen views for the general services' GridTamEkran; once per process.
    static void RegisterFactory();

    TOYRXDBGrid *OYRXDBGrid1() const { return m_grid; }
    QSpinBox *sSpinEdit1() const { return m_spin; }
    QTimer *Timer1() const { return m_timer; }
    QToolButton *sSpeedButton2() const { return m_smaller; }
    QToolButton *SpeedButtonBuyult() const { return m_larger; }
    QToolButton *sSpeedButton1() const { return m_close; }

private:
    void SpinChanged();
    void LogError(const QString &text) const;

    TOYRXDBGrid *m_grid = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_label = nullptr;
    QSpinBox *m_spin = nullptr;
    QToolButton *m_smaller = nullptr, *m_larger = nullptr, *m_close = nullptr;
    QTimer *m_timer = nullptr;
    int m_fontSize = 12;
    bool m_hasSettings = false;
    QStringList m_list; // FList: name=value lines
    QPointer<TOYRXDBGrid> m_shownGrid;
    QPointer<TOyGenelCmp> m_oyGenel;
};
