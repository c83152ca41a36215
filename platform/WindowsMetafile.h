#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Windows metafiles (.wmf), the vector pictures of the family's Windows programs, drawn
// into pixels by libwmf. Enhanced metafiles (.emf) are no Windows metafiles here: no
// library of the system draws them.

namespace platform {

/// Whether the bytes begin as a Windows metafile does: with the placeable header's key
/// (D7 CD C6 9A), or with a plain metafile header (type 1 or 2, a header of 9 words,
/// version 1.0 or 3.0).
bool isWindowsMetafile(const QByteArray &bytes);

/// The picture the metafile draws, at 96 dots an inch (a larger one scaled down so that
/// no side exceeds 4,096 pixels), on white. A null image, with the reason in *error when
/// given, for bytes libwmf cannot read or that draw nothing.
QImage readWindowsMetafile(const QByteArray &bytes, QString *error = nullptr);

} // namespace platform
