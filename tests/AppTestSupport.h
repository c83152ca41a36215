#pragma once

// The application object for tests that need an event loop, timers, sockets or widgets.

#include <QApplication>

namespace testsupport {

/// The test program's QApplication, created on first use; offscreen unless the test
/// runner chose a platform. It lives until the process ends and is never destroyed, so
/// that no other static object outlives it.
inline QApplication &Application()
{
    static QApplication *application = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *application;
}

} // namespace testsupport
