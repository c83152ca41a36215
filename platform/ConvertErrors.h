#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

/// A text that does not convert to the value asked for (a hexadecimal pair that is
/// not hexadecimal, a number that is no number).
class ConvertError : public std::runtime_error
{
public:
    explicit ConvertError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

/// A variant that does not hold the kind of value asked for.
class VariantTypeError : public std::runtime_error
{
public:
    explicit VariantTypeError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

} // namespace platform
