// ninstl: installs and updates the family's programs on this computer.

#include "InstallerProgram.h"

int main(int argc, char *argv[])
{
    return RunInstallerProgram(argc, argv);
}
