#pragma once

#include <QString>

class QFont;

namespace platform {

/// Text shortened to fit Width pixels in font as Windows' end ellipsis does it: four
/// blanks are appended first (room for the ellipsis); a text that then fits in
/// Width - 1 pixels comes back with its four blanks, else the longest start of it that
/// fits with "..." after it, followed by "..." (three full stops, as Windows writes
/// them); "..." alone when not even that fits.
QString GetEllipsisString(const QFont &font, const QString &text, int width);

} // namespace platform
