#pragma once

#include <QString>
#include <QStringList>

// The drives of wine's prefix, as a Windows program run through wine sees this
// computer: the prefix is $WINEPREFIX, else ~/.wine; its "dosdevices" folder holds one
// link per drive ("c:" to "../drive_c", "z:" to "/"). Wine finds file names without
// regard to case, so the paths here are matched the same way.

namespace platform {

/// The wine prefix's folder: $WINEPREFIX, else ~/.wine. It need not exist.
QString winePrefixFolder();

/// The letters (upper case) of the prefix's drives a program is installed on: "C" to
/// "Y", as far as the prefix has them; floppy letters and "Z" (the whole file system)
/// are none. Empty when there is no prefix.
QStringList wineInstallDrives();

/// The file or folder of this computer behind a Windows path of the prefix
/// ("C:\VELMORAN\Nuvato9\Erp\nerpapp.exe"); each name that exists is taken in the
/// spelling it has on disk, the rest as given. Empty when the path has no drive letter
/// or the prefix has no such drive.
QString wineLocalPath(const QString &windowsPath);

/// The Windows path of a file or folder of this computer: on the prefix's drive whose
/// folder holds it ("C:\..."), else on "Z:". A trailing "/" stays as "\".
QString wineWindowsPath(const QString &localPath);

} // namespace platform
