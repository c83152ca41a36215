#pragma once

#include <QKeyCombination>
#include <QKeySequence>
#include <QString>

#include <cstdint>

// Shortcut texts as the family's programs and their files write them: optional
// modifiers "Shift+", "Ctrl+", "Alt+" followed by a key name: a letter or digit as
// itself, F1 to F12, or one of "BkSp", "Tab", "Esc", "Enter", "Space", "PgUp", "PgDn",
// "End", "Home", "Left", "Up", "Right", "Down", "Ins", "Del". One conversion for the
// whole program, scripts included.

class QKeyEvent;

namespace platform {

/// A shortcut as the family's programs store it in an integer: the Windows virtual-key
/// code plus 0x2000 for Shift, 0x4000 for Ctrl, 0x8000 for Alt; 0 is no shortcut.
using TShortCut = std::uint16_t;

/// The key combination of a shortcut text; an empty sequence for an empty or
/// unrecognised text. Modifier prefixes may come in any order, names match in any
/// case ("ctrl+pgdn" is "Ctrl+PgDn").
QKeySequence TextToShortCut(const QString &text);

/// The shortcut text of the first combination of a sequence, modifiers in the order
/// "Shift+", "Ctrl+", "Alt+"; empty for an empty sequence or a key outside the names
/// above (the keypad's Enter is "Enter").
QString ShortCutToText(const QKeySequence &shortCut);

/// The integer form of a shortcut text (0 for none).
TShortCut TextToShortCutCode(const QString &text);
/// The text of an integer shortcut; empty for 0 or an unknown key.
QString ShortCutCodeToText(TShortCut code);
/// Conversions between the integer form and Qt's; 0 / empty for what has no match.
TShortCut KeySequenceToShortCutCode(const QKeySequence &shortCut);
QKeySequence ShortCutCodeToKeySequence(TShortCut code);

/// The key combination a key press stands for as a shortcut: the keypad's Enter as
/// Enter, Backtab as Shift+Tab, the keypad modifier dropped; toCombined() 0 for a
/// press of a modifier alone.
QKeyCombination ShortCutOfKeyEvent(const QKeyEvent *event);

} // namespace platform
