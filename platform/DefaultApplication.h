#pragma once

#include <QString>

// The program the desktop opens a kind of file with: the desktop entry that
// `xdg-mime query default` names for the file type, looked up in the XDG data folders.

namespace platform {

/// The desktop entry's command for files of the extension (".pdf" or "pdf"): the
/// Exec line without its field codes (%f, %U, ...). When the line starts with a
/// double quote only the quoted program is answered. Empty when the type, the
/// default entry or its Exec line is missing, or xdg-mime cannot run.
QString DefaultApplicationCommand(const QString &extension);

/// The desktop entry (a file name such as "org.gnome.Evince.desktop") that the desktop
/// opens files of the MIME type with; empty when there is none.
QString DefaultDesktopEntry(const QString &mimeType);

} // namespace platform
