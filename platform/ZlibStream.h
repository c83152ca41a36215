#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

/// A whole zlib stream (RFC 1950) inflated. False, with the reason, when the bytes are
/// no zlib stream or end before it does; out then holds what was inflated so far.
bool InflateZlib(const QByteArray &stream, QByteArray &out, QString *reason = nullptr);

} // namespace platform
