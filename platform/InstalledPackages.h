#pragma once

#include <QString>
#include <QStringList>

// The packages installed on this machine by its package manager: on Debian, those whose
// entry in dpkg's status file says "install ok installed". This is where a server that
// the distribution installed (Firebird, say) shows up, as an uninstall entry does on
// Windows. Read from the file directly: no dpkg-query child process, and tests can point
// it at a status file of their own.

namespace platform {

/// The status file read: the one set by setPackageStatusFile(), else
/// "/var/lib/dpkg/status".
QString packageStatusFile();

/// Points later reads at statusFile (tests); an empty name goes back to dpkg's own.
void setPackageStatusFile(const QString &statusFile);

/// The names of the installed packages, in file order; empty when the status file is
/// missing or unreadable (a machine without dpkg).
QStringList installedPackages();

} // namespace platform
