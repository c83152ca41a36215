#pragma once

namespace platform {

/// Exit status of a window program started where it cannot show a window.
constexpr int kExitNoDisplay = 2;

/// Called before a window program makes its application object. When the user named no
/// window system (neither QT_QPA_PLATFORM nor "-platform"), a missing or unreachable
/// display must not end the program in Qt's abort: without DISPLAY and WAYLAND_DISPLAY
/// the offscreen platform is taken at once, and with an X display alone the offscreen
/// platform stands behind it for a display that does not answer. The program can then
/// still do what needs no window (a version check, a message on standard error) and ask
/// ReportMissingDisplay before its first window.
void PrepareWindowSystem(int argc, char **argv);

/// Called once the application object exists. Answers true, after printing on standard
/// error what program needs and how to give it a display, when the program fell back to
/// the offscreen platform; the program then ends with kExitNoDisplay. False when its
/// windows can be shown, or when the user chose a platform (the offscreen one included).
/// Either way, the variable PrepareWindowSystem set is taken back, so that the programs
/// this one starts choose their window system as usual.
bool ReportMissingDisplay(const char *program);

} // namespace platform
