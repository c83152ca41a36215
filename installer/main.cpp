// ninstl: installs and updates the family's programs on this computer.

#include "App.Global.h"
#include "CatalogueWindow.h"
#include "HelperOyCache.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The settings cache beside the executable comes first: everything after may
    // read it. It is saved when released at the end of the program block.
    SettingsCache()->LoadFile();

    QApplication application(argc, argv);

    QString version;
    TNuvatoApp::SetDefaultApp(QStringLiteral("QAL"), version, 9);

    CatalogueWindow window;
    window.show();
    const int exitCode = application.exec();

    ReleaseSettingsCache();
    return exitCode;
}
