#pragma once

#include <QMargins>
#include <QSize>

class QString;
class QWidget;

// Top-level windows that fit the screen they open on, whatever its size and scale: a
// window laid out for a 96-dpi desktop is taller than the work area of a small screen
// at 150 %, and a window manager then leaves its bottom (the buttons) off the screen.

namespace platform {

/// The frame the window manager puts around window: measured once the window has one,
/// else a title bar's height above and a border's width on the other sides (none for a
/// frameless window).
QMargins FrameMargins(const QWidget *window);

/// The largest client size window can have with its frame inside the work area of its
/// screen (the primary screen before it is shown).
QSize AvailableClientSize(const QWidget *window);

/// The width window needs for its whole caption in the title bar: the caption in a bold
/// font (as title bars draw it) beside the window's icon and its close button, a title
/// bar's height each; never wider than the work area of its screen.
int CaptionWidth(const QWidget *window, const QString &caption);

/// Shrinks window, a fixed-size one too, where it and its frame would not fit the work
/// area, and moves it so that its frame stands inside that area.
void FitToScreen(QWidget *window);

/// From now on, every window and dialog of the application is fitted (FitToScreen) each
/// time it is shown; pop-ups, tool tips and splash screens place themselves. Calling it
/// again changes nothing; without an application object it does nothing.
void FitEveryWindowToScreen();

} // namespace platform
