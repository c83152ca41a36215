/*
 * Reads the computer name from the registry store and falls back to Qt's host name when none is
 * stored.
 */
#include "ComputerName.h"

#include "RegistryStore.h"

#include <QSysInfo>

namespace platform {

QString ComputerName()
{
    bool found = false;
    const QString stored = RegistryStore().readString(
        u"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", u"ComputerName", &found);
    // A stored name wins whenever the value was found, even if it is empty.
    return found ? stored : QSysInfo::machineHostName();
}

} // namespace platform
