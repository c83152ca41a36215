#include "InstallerProgram.h"

#include "Abort.h"
#include "AnaFormU.h"
#include "App.Global.h"
#include "HelperOyCache.h"
#include "ProgramStart.h"
#include "WindowSystem.h"
#include "TerminationSignals.h"

#include <QApplication>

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
        // A termination request closes the open boxes and the window, as a user would:
        // the window ends the current step and then quits the program itself.
        platform::SetTerminationClose([] { platform::CloseOpenWindows(); });
        // Told to end during the start-up: the window never shows.
        if (!platform::TerminationRequested()) {
            window.show();
            if (started)
                started(window);
            exitCode = application.exec();
        }
    }

    ReleaseSettingsCache();
    return exitCode;
}
