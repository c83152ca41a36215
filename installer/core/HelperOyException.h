#pragma once

#include <QString>

#include <stdexcept>

/// An error that carries an error number. The web-service client raises it for its own
/// failures and catches it itself, keeping ErrorCode as the failure number.
class EOyException : public std::runtime_error
{
public:
    /// The original's CreateAs: message text and error number.
    EOyException(const QString &message, int errorCode)
        : std::runtime_error(message.toStdString()), ErrorCode(errorCode)
    {
    }

    QString Message() const { return QString::fromUtf8(what()); }

    int ErrorCode = 0;
};

/// An operation called in a state that does not allow it (a cache saved without a file
/// name).
class InvalidOperationError : public std::logic_error
{
public:
    explicit InvalidOperationError(const QString &message) : std::logic_error(message.toStdString()) {}
};

/// An operation that the object's kind does not provide (saving or loading a cache that
/// has no file format).
class AbstractMethodError : public std::logic_error
{
public:
    AbstractMethodError() : std::logic_error("Abstract Error") {}
};
