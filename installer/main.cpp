// ninstl: installs and updates the family's programs on this computer.

#include "InstallerProgram.h"
#include "TerminationSignals.h"

int main(int argc, char *argv[])
{
    // SIGTERM, SIGINT and SIGHUP end the program with 0 from here on, before the
    // application object and the display exist.
    platform::OwnTerminationSignalsAtStart();
    return RunInstallerProgram(argc, argv);
}
