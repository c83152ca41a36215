#pragma once

#include <QList>
#include <QString>
#include <QWidget>

/// A Code 128 bar code. Texts of printable ASCII use set B; runs of four or more
/// digits switch to set C (two digits a symbol), so a number comes out short. The bars
/// fill the width with a quiet zone of ten modules each side; the text, when shown,
/// stands below them.
class TStBarCode : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Code READ Code WRITE SetCode)
    Q_PROPERTY(bool ShowCode READ ShowCode WRITE SetShowCode)

public:
    explicit TStBarCode(QWidget *parent = nullptr);

    QString Code() const { return FCode; }
    void SetCode(const QString &value);
    bool ShowCode() const { return FShowCode; }
    void SetShowCode(bool value);

    /// Whether Code can be written (printable ASCII only, not empty).
    bool IsValid() const { return !FSymbols.isEmpty(); }
    /// The symbol values: start, data, check and stop; empty for a code that cannot be
    /// written.
    QList<int> Symbols() const { return FSymbols; }
    /// The symbols of a text; empty when it holds a character outside printable ASCII.
    static QList<int> Encode(const QString &text);

    QSize sizeHint() const override { return {300, 100}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FCode;
    bool FShowCode = true;
    QList<int> FSymbols;
};
