#include "InstallerProgram.h"

#include "Abort.h"
#include "AnaFormU.h"
#include "App.Global.h"
#include "HelperOyCache.h"
#include "ProgramStart.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A termination request arrives as a byte on this pair: the handler may only write.
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

// Closes the open dialogs, then the window, as a user would: the window ends the
// current step and the program then quits.
void closeEverything(TAnaFormF *window)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget != window && widget->isVisible() && widget->isModal())
            widget->close();
    if (window)
        window->close();
}

void watchTerminationSignals(QObject *owner, TAnaFormF *window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, owner);
    QPointer<TAnaFormF> guarded(window);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [guarded] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
        closeEverything(guarded.data());
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

int RunInstallerProgram(int argc, char *argv[], const std::function<void(TAnaFormF &)> &started)
{
    // The settings cache beside the executable comes first: everything after may read
    // it. It is saved when released at the end of the program block.
    SettingsCache()->LoadFile();

    // Without a display the program still checks its version (the message goes to
    // standard error), then says what it needs and ends.
    platform::PrepareWindowSystem(argc, argv);
    platform::AbortCatchingApplication application(argc, argv);
    // The window quits the program itself once its close has gone through, also when
    // it was hidden first while a step ended.
    QApplication::setQuitOnLastWindowClosed(false);
    // The family's start-up: Qt's Turkish texts (English with a language file), the
    // user's locale, the family's icon.
    StartProgram();

    QString version;
    TNuvatoApp::SetDefaultApp(QStringLiteral("QAL"), version, 9);
    if (platform::ReportMissingDisplay("ninstl")) {
        // Nothing changed: the settings file beside the program stays as it was.
        SettingsCache()->SetAutoSave(false);
        ReleaseSettingsCache();
        return platform::kExitNoDisplay;
    }

    int exitCode = 0;
    {
        TAnaFormF window;
        QObject::connect(&window, &TAnaFormF::Closed, &application, [] { QCoreApplication::exit(0); },
                         Qt::QueuedConnection);
        watchTerminationSignals(&application, &window);
        window.show();
        if (started)
            started(window);
        exitCode = application.exec();
    }

    ReleaseSettingsCache();
    return exitCode;
}
