/*
 * Converts keyboard shortcuts between three forms: the text form described in the header, a 16-bit
 * integer with a Windows virtual-key code in its low byte and modifier bits above it, and Qt's
 * QKeySequence and QKeyCombination. Every conversion passes through the integer form, so text and
 * Qt forms meet only through the code functions. The name table is the one definition of named
 * keys in both directions, and letters, digits and F1 to F12 are handled as ranges.
 * ShortCutOfKeyEvent stands apart: it normalises a live key press rather than converting a stored
 * shortcut.
 */
#include "ShortCuts.h"

#include <QKeyEvent>

#include <array>

namespace platform {

namespace {

// Modifier bits lie above the low byte that holds the virtual key, so they can be OR-ed in and
// masked off with 0xFF; Ctrl+PgDn is 0x22 | 0x4000 = 0x4022.
constexpr TShortCut kShiftBit = 0x2000;
constexpr TShortCut kCtrlBit = 0x4000;
constexpr TShortCut kAltBit = 0x8000;

struct NamedKey
{
    const char *name;
    int virtualKey;
    Qt::Key key;
};

// The named keys with their Windows virtual-key codes (kept in stored shortcuts).
constexpr std::array<NamedKey, 15> kNamedKeys{{
    {"BkSp", 0x08, Qt::Key_Backspace},
    {"Tab", 0x09, Qt::Key_Tab},
    {"Enter", 0x0D, Qt::Key_Return},
    {"Esc", 0x1B, Qt::Key_Escape},
    {"Space", 0x20, Qt::Key_Space},
    {"PgUp", 0x21, Qt::Key_PageUp},
    {"PgDn", 0x22, Qt::Key_PageDown},
    {"End", 0x23, Qt::Key_End},
    {"Home", 0x24, Qt::Key_Home},
    {"Left", 0x25, Qt::Key_Left},
    {"Up", 0x26, Qt::Key_Up},
    {"Right", 0x27, Qt::Key_Right},
    {"Down", 0x28, Qt::Key_Down},
    {"Ins", 0x2D, Qt::Key_Insert},
    {"Del", 0x2E, Qt::Key_Delete},
}};

// F1 to F12 are consecutive virtual keys from here, so F5 is 0x70 + 4 = 0x74.
constexpr int kVkF1 = 0x70;

// The virtual key of a Qt key; 0 for a key without a name here.
int VirtualKeyOf(int key)
{
    // The keypad's Enter and Backtab have no table row of their own; they map onto the virtual
    // keys of Return and Tab, so either press stores the same code.
    if (key == Qt::Key_Enter)
        return 0x0D;
    if (key == Qt::Key_Backtab)
        return 0x09;
    for (const NamedKey &named : kNamedKeys)
        if (named.key == key)
            return named.virtualKey;
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key; // Qt's codes for these are their ASCII codes, as Windows'.
    // Qt's F keys are consecutive too, so the offset carries over: Key_F3 gives 0x70 + 2 = 0x72.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return kVkF1 + (key - Qt::Key_F1);
    return 0;
}

// The Qt key of a virtual key; 0 for one without a name here.
int QtKeyOf(int virtualKey)
{
    // The table's codes and the digit and letter ranges never overlap, so each virtual key matches
    // at most one of these branches.
    for (const NamedKey &named : kNamedKeys)
        if (named.virtualKey == virtualKey)
            return named.key;
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return virtualKey;
    if (virtualKey >= kVkF1 && virtualKey < kVkF1 + 12)
        return Qt::Key_F1 + (virtualKey - kVkF1);
    return 0;
}

// The text name of a virtual key; empty for a key without one, which the callers take as no
// shortcut.
QString KeyNameOf(int virtualKey)
{
    for (const NamedKey &named : kNamedKeys)
        if (named.virtualKey == virtualKey)
            return QString::fromLatin1(named.name);
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return QString(QChar(virtualKey));
    if (virtualKey >= kVkF1 && virtualKey < kVkF1 + 12)
        return QStringLiteral("F%1").arg(virtualKey - kVkF1 + 1);
    return {};
}

// The virtual key named name (any case); 0 when none.
int VirtualKeyNamed(const QString &name)
{
    // Finds a name by trying each virtual key from the lowest named one up and comparing its name
    // case-blind, so KeyNameOf stays the only definition of names; "f10" matches "F10" at 0x70 + 9
    // = 0x79.
    for (int vk = 0x08; vk <= 0xFF; ++vk) {
        const QString known = KeyNameOf(vk);
        if (!known.isEmpty() && known.compare(name, Qt::CaseInsensitive) == 0)
            return vk;
    }
    return 0;
}

} // namespace

// A text whose remainder names no key gives 0, even when modifiers were read; "alt+shift+del"
// gives 0x2E | 0x2000 | 0x8000 = 0xA02E.
TShortCut TextToShortCutCode(const QString &text)
{
    QStringView rest(text);
    TShortCut shift = 0;
    static const std::array<std::pair<QLatin1StringView, TShortCut>, 3> prefixes{{
        {QLatin1StringView("Shift+"), kShiftBit},
        {QLatin1StringView("Ctrl+"), kCtrlBit},
        {QLatin1StringView("Alt+"), kAltBit},
    }};
    // The scan restarts after each hit, because stripping one prefix may expose another at the
    // front; a repeated prefix just sets its bit again.
    for (bool found = true; found;) {
        found = false;
        for (const auto &[prefix, bit] : prefixes) {
            if (rest.startsWith(prefix, Qt::CaseInsensitive)) {
                shift |= bit;
                rest = rest.mid(prefix.size());
                found = true;
                break;
            }
        }
    }
    const int vk = VirtualKeyNamed(rest.toString());
    return vk == 0 ? TShortCut(0) : TShortCut(vk | shift);
}

// Modifiers come out in a fixed order whatever order the text had, so text to code to text
// normalises "Alt+Ctrl+x" to "Ctrl+Alt+X".
QString ShortCutCodeToText(TShortCut code)
{
    const QString key = KeyNameOf(code & 0xFF);
    if (key.isEmpty())
        return {};
    QString text;
    if (code & kShiftBit)
        text += QLatin1String("Shift+");
    if (code & kCtrlBit)
        text += QLatin1String("Ctrl+");
    if (code & kAltBit)
        text += QLatin1String("Alt+");
    return text + key;
}

// Only the first combination of a multi-chord sequence counts. Qt reports Shift+Tab as Backtab,
// which VirtualKeyOf maps to Tab, so the Shift bit is added here to keep it apart from a plain
// Tab.
TShortCut KeySequenceToShortCutCode(const QKeySequence &shortCut)
{
    if (shortCut.isEmpty())
        return 0;
    const QKeyCombination combination = shortCut[0];
    const int vk = VirtualKeyOf(combination.key());
    if (vk == 0)
        return 0;
    TShortCut code = TShortCut(vk);
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    if (mods & Qt::ShiftModifier || combination.key() == Qt::Key_Backtab)
        code |= kShiftBit;
    if (mods & Qt::ControlModifier)
        code |= kCtrlBit;
    if (mods & Qt::AltModifier)
        code |= kAltBit;
    return code;
}

QKeySequence ShortCutCodeToKeySequence(TShortCut code)
{
    const int key = QtKeyOf(code & 0xFF);
    if (key == 0)
        return {};
    Qt::KeyboardModifiers mods;
    if (code & kShiftBit)
        mods |= Qt::ShiftModifier;
    if (code & kCtrlBit)
        mods |= Qt::ControlModifier;
    if (code & kAltBit)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

QKeySequence TextToShortCut(const QString &text)
{
    return ShortCutCodeToKeySequence(TextToShortCutCode(text));
}

QString ShortCutToText(const QKeySequence &shortCut)
{
    return ShortCutCodeToText(KeySequenceToShortCutCode(shortCut));
}

// Only Shift, Control and Alt survive the mask, so Meta and the keypad flag never reach the
// result; a press of a modifier key alone, or of an unknown key, gives a combination of 0 that a
// shortcut editor can ignore.
QKeyCombination ShortCutOfKeyEvent(const QKeyEvent *event)
{
    if (!event)
        return QKeyCombination::fromCombined(0);
    int key = event->key();
    Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_unknown:
    case 0:
        return QKeyCombination::fromCombined(0);
    case Qt::Key_Enter:
        key = Qt::Key_Return;
        break;
    case Qt::Key_Backtab:
        key = Qt::Key_Tab;
        mods |= Qt::ShiftModifier;
        break;
    default:
        break;
    }
    return QKeyCombination(mods, Qt::Key(key));
}

} // namespace platform
