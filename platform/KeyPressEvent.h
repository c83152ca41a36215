#pragma once

#include <QChar>
#include <QObject>

#include <functional>

class QWidget;

namespace platform {

/// A control's key-press handler: it sees each typed character before the control
/// does; setting Key to a null character swallows the key.
using TKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;

/// Gives Control the handler (replacing one given before; an empty handler removes
/// it). Keys that type no character (arrows, function keys) do not reach it; Enter,
/// Esc, Backspace and Tab come as their control characters.
void SetOnKeyPress(QWidget *Control, TKeyPressEvent KeyPress);

/// The handler SetOnKeyPress gave Control; empty when none.
TKeyPressEvent OnKeyPress(const QWidget *Control);

} // namespace platform
