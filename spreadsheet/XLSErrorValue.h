#pragma once

// A cell's error value (#DIV/0!, #N/A, ...): what a formula or a BOOLERR record holds
// when the sheet could not compute a value. It travels in a cell's QVariant.

#include <QMetaType>
#include <QString>

/// One error value by the code the file format stores for it.
struct TXLSErrorValue
{
    quint8 Code = 0x2A; ///< #N/A

    friend bool operator==(TXLSErrorValue, TXLSErrorValue) = default;
};
Q_DECLARE_METATYPE(TXLSErrorValue)

/// The text of an error code ("#DIV/0!"); "#N/A" for a code the format does not know.
QString XLSErrorValueText(quint8 code);
/// The code of an error text in any letter case; false when text names no error.
bool XLSErrorValueCode(const QString &text, quint8 &code);
/// Whether value holds an error value.
bool IsXLSErrorValue(const QVariant &value);
