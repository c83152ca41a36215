// ninstl: installs and updates the family's programs on this computer.

#include "AnaFormU.h"
#include "Abort.h"
#include "App.Global.h"
#include "HelperOyCache.h"

int main(int argc, char *argv[])
{
    // The settings cache beside the executable comes first: everything after may
    // read it. It is saved when released at the end of the program block.
    SettingsCache()->LoadFile();

    platform::AbortCatchingApplication application(argc, argv);

    QString version;
    TNuvatoApp::SetDefaultApp(QStringLiteral("QAL"), version, 9);

    int exitCode = 0;
    {
        TAnaFormF window;
        window.show();
        exitCode = application.exec();
    }

    ReleaseSettingsCache();
    return exitCode;
}
