#pragma once

#include "Decimal.h"

#include <QMetaType>
#include <QVariant>

// Small value tests the dataset and field code share (private to the data layer).

namespace platform::datavalue {

inline bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

/// Numbers and Booleans: values compared and converted as numbers.
inline bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: case QMetaType::Bool:
        return true;
    default:
        return IsDecimal(v);
    }
}

} // namespace platform::datavalue
