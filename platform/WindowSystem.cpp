#include "WindowSystem.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Whether PrepareWindowSystem chose the window system (the user had named none).
bool g_chosenHere = false;

const char kPlatformVariable[] = "QT_QPA_PLATFORM";

bool NamesPlatform(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0))
            return true;
    return false;
}

} // namespace

void PrepareWindowSystem(int argc, char **argv)
{
    g_chosenHere = false;
    if (!qEnvironmentVariableIsEmpty(kPlatformVariable) || NamesPlatform(argc, argv))
        return;
    const bool x = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (wayland)
        return; // Qt's own choice between Wayland and X stands.
    // Qt tries the platforms of a list in order and takes the first that starts: the X
    // platform gives up on a display that does not answer instead of aborting.
    qputenv(kPlatformVariable, x ? "xcb;offscreen" : "offscreen");
    g_chosenHere = true;
}

bool ReportMissingDisplay(const char *program)
{
    if (!g_chosenHere)
        return false;
    g_chosenHere = false;
    qunsetenv(kPlatformVariable);
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return false;
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        std::fprintf(stderr, "%s: there is no display to show its window on (DISPLAY is not set).\n", program);
    else
        std::fprintf(stderr, "%s: cannot open the display \"%s\".\n", program, display.constData());
    std::fprintf(stderr, "Start it on a display, or on a virtual one:  xvfb-run -a %s\n", program);
    std::fflush(stderr);
    return true;
}

} // namespace platform
