/*
 * Converts between the family's 32-bit colour integers, QColor and the identifier text of settings
 * files. A plain colour holds red in the low byte, green in the next and blue in the third; a
 * system colour carries 0xFF in the top byte and a number in the low byte, which SystemColor maps
 * to a role of the current application palette. kNamedColors serves both directions of the
 * identifier conversion, and FamilyColorToRGB builds on FamilyColorToQColor and
 * QColorToFamilyColor.
 */
#include "FamilyColor.h"

#include <QGuiApplication>
#include <QPalette>

#include <iterator>

namespace platform {

namespace {

// One identifier and the colour integer it stands for; value holds the raw unsigned bits, so a
// system colour such as clWindow appears as 0xFF000005.
struct NamedColor
{
    const char *name;
    quint32 value;
};

// The identifiers the family's settings files use, in the value order of their
// Windows programs.
constexpr NamedColor kNamedColors[] = {
    {"clBlack", 0x000000},        {"clMaroon", 0x000080},       {"clGreen", 0x008000},
    {"clOlive", 0x008080},        {"clNavy", 0x800000},         {"clPurple", 0x800080},
    {"clTeal", 0x808000},         {"clGray", 0x808080},         {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},          {"clLime", 0x00FF00},         {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},         {"clFuchsia", 0xFF00FF},      {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},        {"clMoneyGreen", 0xC0DCC0},   {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},        {"clMedGray", 0xA4A0A0},      {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},    {"clScrollBar", 0xFF000000},  {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002}, {"clInactiveCaption", 0xFF000003}, {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},     {"clWindowFrame", 0xFF000006}, {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008}, {"clCaptionText", 0xFF000009}, {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B}, {"clAppWorkSpace", 0xFF00000C}, {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E}, {"clBtnFace", 0xFF00000F}, {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},   {"clBtnText", 0xFF000012},    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014}, {"cl3DDkShadow", 0xFF000015}, {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},   {"clInfoBk", 0xFF000018},     {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B}, {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D}, {"clMenuBar", 0xFF00001E},
};

// The palette colour that stands for a system colour number on this desktop.
bool SystemColor(int number, QColor *color)
{
    // The palette is read on every call, so a palette change shows in the next conversion.
    const QPalette palette = QGuiApplication::palette();
    using R = QPalette::ColorRole;
    R role;
    QPalette::ColorGroup group = QPalette::Active;
    // Only the numbers listed here resolve; any other number, such as 0x19 or anything above 0x1E,
    // returns false and leaves *color untouched.
    switch (number) {
    case 0x00: role = R::Button; break;          // scroll bar
    case 0x01: role = R::Dark; break;            // desktop
    case 0x02: case 0x1B: role = R::Highlight; break;
    case 0x03: case 0x1C: role = R::Mid; break;
    case 0x04: case 0x1E: role = R::Window; break; // menu, menu bar
    case 0x05: role = R::Base; break;
    case 0x06: role = R::Shadow; break;
    case 0x07: role = R::WindowText; break;
    case 0x08: role = R::Text; break;
    case 0x09: role = R::HighlightedText; break;
    case 0x0A: case 0x0B: role = R::Mid; break;
    case 0x0C: role = R::Dark; break;
    case 0x0D: case 0x1D: role = R::Highlight; break;
    case 0x0E: role = R::HighlightedText; break;
    case 0x0F: role = R::Button; break;
    case 0x10: role = R::Mid; break;
    // Grey text is read from the disabled group, as is inactive caption text below; every other
    // number reads the active group.
    case 0x11: role = R::Text; group = QPalette::Disabled; break;
    case 0x12: role = R::ButtonText; break;
    case 0x13: role = R::WindowText; group = QPalette::Disabled; break;
    case 0x14: role = R::Light; break;
    case 0x15: role = R::Shadow; break;
    case 0x16: role = R::Midlight; break;
    case 0x17: role = R::ToolTipText; break;
    case 0x18: role = R::ToolTipBase; break;
    case 0x1A: role = R::Link; break;
    default: return false;
    }
    *color = palette.color(group, role);
    return true;
}

} // namespace

QColor FamilyColorToQColor(qint32 value)
{
    const quint32 bits = quint32(value);
    // Tested before the special-value check below, because system colours also have top-byte bits
    // set. Example: clWindow, -16777211, is 0xFF000005, so number 5 reads the palette's Base
    // colour.
    if (IsSystemFamilyColor(value)) {
        QColor color;
        return SystemColor(int(bits & 0xFF), &color) ? color : QColor();
    }
    // Any other value with a top-byte bit, such as clNone 0x1FFFFFFF or clDefault 0x20000000, has
    // no colour and gives an invalid QColor.
    if (bits & 0xFF000000u) // clNone, clDefault and other special values
        return QColor();
    // Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

qint32 QColorToFamilyColor(const QColor &color)
{
    // Converted to RGB first so a colour held in another spec still yields its red, green and
    // blue; alpha is dropped and the top byte is always zero.
    const QColor rgb = color.toRgb();
    return qint32(quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16);
}

qint32 FamilyColorToRGB(qint32 value)
{
    // Non-system values, clNone and clDefault included, come back unchanged.
    if (!IsSystemFamilyColor(value))
        return value;
    const QColor color = FamilyColorToQColor(value);
    // A system number without a palette role keeps its original value.
    return color.isValid() ? QColorToFamilyColor(color) : value;
}

QString FamilyColorToIdent(qint32 value)
{
    // Linear search over the table; the first entry with exactly this value wins.
    for (const NamedColor &named : kNamedColors)
        if (named.value == quint32(value))
            return QLatin1String(named.name);
    // Eight uppercase hex digits after "$", so 0x00336699 becomes "$00336699"; a negative value is
    // written from its unsigned bits.
    return QStringLiteral("$%1").arg(quint32(value), 8, 16, QLatin1Char('0')).toUpper();
}

bool IdentToFamilyColor(const QString &text, qint32 *value)
{
    const QString trimmed = text.trimmed();
    for (const NamedColor &named : kNamedColors) {
        // Identifiers match in any case once surrounding blanks are removed, so " clwindow " is
        // accepted.
        if (trimmed.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) {
            *value = qint32(named.value);
            return true;
        }
    }
    bool ok = false;
    // Parsed into 64 bits so both the signed and the unsigned spelling of a colour fit:
    // "-16777211", "4278190085" and "$FF000005" all give clWindow.
    const qint64 number = trimmed.startsWith(u'$') ? trimmed.mid(1).toLongLong(&ok, 16) : trimmed.toLongLong(&ok, 10);
    // Text that does not parse, or a number outside the joined qint32 and quint32 ranges, is
    // refused and *value is left unchanged.
    if (!ok || number < -2147483648LL || number > 0xFFFFFFFFLL)
        return false;
    *value = qint32(quint32(number));
    return true;
}

} // namespace platform
