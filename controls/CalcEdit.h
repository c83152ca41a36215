#pragma once

#include "ComboEdit.h"

#include <QLocale>
#include <QPointer>

class QLineEdit;

/// The calculator of the number edit's drop-down: keys digits, the locale's decimal
/// separator, + - * / =, C (clear) and OK; without a widget, so that it can be driven.
class CalcEngine
{
public:
    explicit CalcEngine(QChar decimalPoint = QLatin1Char('.')) : m_point(decimalPoint) {}
    /// Starts over with value shown.
    void Reset(double value);
    /// One key: a digit, the decimal point, '+', '-', '*', '/', '=', 'C' or '\b'.
    void Press(QChar key);
    /// The number shown.
    double Value() const;
    /// The display text.
    QString Display() const { return m_display; }

private:
    void Apply();

    QChar m_point;
    QString m_display = QStringLiteral("0");
    double m_accumulator = 0;
    QChar m_operator;
    bool m_fresh = true;
};

/// The number edit: a value in the locale's number format, typed or worked out on a
/// drop-down calculator. It holds only what a number is written with (a sign first,
/// digits, one decimal separator); a pasted number with thousands separators comes in
/// without them. Text that is still no number ("-") is told on leaving the edit.
class TJvCalcEdit : public TsCustomComboEdit
{
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(int DecimalPlaces READ DecimalPlaces WRITE SetDecimalPlaces)

public:
    explicit TJvCalcEdit(QWidget *parent = nullptr);
    ~TJvCalcEdit() override;

    /// The value of the text as the locale reads it (TryStrToFloat); 0 for a text that
    /// is no number.
    double Value() const;
    void SetValue(double value);
    /// Decimals written by SetValue; -1 writes as many as the value needs.
    int DecimalPlaces() const { return m_decimals; }
    void SetDecimalPlaces(int decimals) { m_decimals = decimals; }

    QLocale Locale() const { return m_locale; }
    void SetLocale(const QLocale &locale) { m_locale = locale; }

protected:
    QWidget *PopupWindow() override;
    void keyPressEvent(QKeyEvent *event) override;
    /// Leaving with text that is no number shows "Geçersiz sayı" and comes back.
    void DoExit() override;

private:
    QLocale m_locale;
    int m_decimals = -1;
    QPointer<QWidget> m_popup;
};
