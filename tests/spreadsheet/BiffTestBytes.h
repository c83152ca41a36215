#pragma once

// Builders of the little-endian byte runs the record-body tests compare against.

#include "XLSStrings.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace bifftest {

inline QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

inline QByteArray Word(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray DWord(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray Utf16(const QString &text)
{
    return WideToUTF16Bytes(text);
}

} // namespace bifftest
