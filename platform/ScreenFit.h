#pragma once

#include <QMargins>
#include <QSize>
#include <QString>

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

/// How much larger than a window's own font the window manager's title font is taken
/// to be, and how many buttons of a title bar's height (icon, minimise, maximise, close
/// and their spacing) stand beside the caption.
inline constexpr double kTitleFontScale = 1.25;
inline constexpr int kTitleBarButtons = 5;

/// The text a title bar shows for caption: the caption, with the application's display
/// name appended where Qt appends it (a display name set apart from the application's
/// name, not already ending the caption); the application's name for an empty caption.
QString TitleBarText(const QString &caption);

/// The width window needs for its whole caption in the title bar: TitleBarText in a
/// bold font kTitleFontScale times the window's, beside kTitleBarButtons buttons of a
/// title bar's height and the frame's sides; never wider than the work area.
int CaptionWidth(const QWidget *window, const QString &caption);

/// Shrinks window, a fixed-size one too, where it and its frame would not fit the work
/// area, and moves it so that its frame stands inside that area.
void FitToScreen(QWidget *window);

/// From now on, every window and dialog of the application is fitted (FitToScreen) each
/// time it is shown; pop-ups, tool tips and splash screens place themselves. Calling it
/// again changes nothing; without an application object it does nothing.
void FitEveryWindowToScreen();

} // namespace platform
