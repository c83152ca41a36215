/*
 * Translates between BIFF error codes and their texts, and tests whether a QVariant holds a
 * TXLSErrorValue. Matching a text ignores case.
 */
#include "XLSErrorValue.h"

#include <QVariant>

namespace {

struct ErrorName
{
    quint8 Code;
    const char *Text;
};

const ErrorName errorNames[] = {
    {0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
    {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"},
};

} // namespace

QString XLSErrorValueText(quint8 code)
{
    for (const ErrorName &name : errorNames)
        if (name.Code == code)
            return QString::fromLatin1(name.Text);
    // Any code not in the table prints as "#N/A", the same text as code 0x2A.
    return QStringLiteral("#N/A");
}

bool XLSErrorValueCode(const QString &text, quint8 &code)
{
    for (const ErrorName &name : errorNames) {
        if (text.compare(QLatin1String(name.Text), Qt::CaseInsensitive) == 0) {
            code = name.Code;
            return true;
        }
    }
    return false;
}

bool IsXLSErrorValue(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<TXLSErrorValue>();
}
