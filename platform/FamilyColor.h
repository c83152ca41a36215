#pragma once

#include <QColor>
#include <QString>

// The colour integers of the family's settings files: $00BBGGRR for a colour of its
// own, $FF0000nn for the desktop's system colour number nn (stored as the signed 32-bit
// value, clWindow is -16777211), and the identifiers ("clWindow", "clRed") that stand
// for some of them. System colours follow the application palette.

namespace platform {

// The colours the code names.
inline constexpr qint32 kClNone = 0x1FFFFFFF;
inline constexpr qint32 kClDefault = 0x20000000;
inline constexpr qint32 kClWhite = 0x00FFFFFF;
inline constexpr qint32 kClWindow = qint32(0xFF000005);
inline constexpr qint32 kClWindowText = qint32(0xFF000008);
inline constexpr qint32 kClHighlight = qint32(0xFF00000D);
inline constexpr qint32 kClHighlightText = qint32(0xFF00000E);
inline constexpr qint32 kClBtnFace = qint32(0xFF00000F);

/// The QColor of a family colour; a system colour is the application palette's colour
/// for it now. Invalid for clNone, clDefault and an unknown system colour number.
QColor FamilyColorToQColor(qint32 value);

/// The family colour of an opaque QColor ($00BBGGRR).
qint32 QColorToFamilyColor(const QColor &color);

/// The family colour as an RGB value ($00BBGGRR): a system colour resolved through
/// the application palette, other values unchanged.
qint32 FamilyColorToRGB(qint32 value);

/// Whether value names a system colour ($FF0000nn).
inline bool IsSystemFamilyColor(qint32 value) { return (quint32(value) & 0xFF000000u) == 0xFF000000u; }

/// The identifier of a family colour ("clWindow"), or "$00BBGGRR" hexadecimal text
/// when it has none.
QString FamilyColorToIdent(qint32 value);

/// The family colour of an identifier (any case) or of a number ("$..." hexadecimal or
/// decimal); false when text is neither.
bool IdentToFamilyColor(const QString &text, qint32 *value);

} // namespace platform
