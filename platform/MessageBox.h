#pragma once

#include <QString>

namespace platform {

/// Whether windows can be shown: a GUI application on a real display (not the
/// offscreen or minimal platform plug-ins).
bool HasDisplay();

/// An information box with one OK button, shown modally when there is a display.
/// Without one (or without a GUI application object) the message goes to standard
/// error instead, so it is never lost.
void ShowMessageBox(const QString &text, const QString &caption);

} // namespace platform
