#pragma once

// The application object of the widget benchmarks, offscreen unless a platform is set.
// main keeps it on its stack, so that it ends before Qt's and the libraries' static
// objects do.

#include <QApplication>

class BenchApplication : public QApplication
{
public:
    BenchApplication() : QApplication(Argc(), Argv()) {}

private:
    static int &Argc()
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        return argc;
    }
    static char **Argv()
    {
        static char name[] = "bench";
        static char *argv[] = {name, nullptr};
        return argv;
    }
};
