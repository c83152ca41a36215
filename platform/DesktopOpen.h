#pragma once

#include <QString>
#include <QStringList>

// Opening a document the way the desktop does: the default desktop entry for the
// file's type (DefaultApplication.h) and the command its Exec line makes for the file.

namespace platform {

/// The command that opens a document.
struct DesktopCommand
{
    bool ok = false;
    QString program;
    QStringList arguments;
    QString error;  ///< why there is no command, when not ok
};

/// Splits an Exec value of a desktop entry into program and arguments for fileName:
/// the string escapes (\s \n \t \r \\) are undone, words are split at blanks outside
/// double quotes (inside them \" \` \$ \\ stand for the character), %f %F %u %U become
/// the file (appended at the end when the line names none), %% a "%", and the other
/// field codes are dropped. Not ok for an empty line or an unclosed quote.
DesktopCommand ExecLineCommand(const QString &execValue, const QString &fileName);

/// The command of the desktop's default program for the file, chosen by its name's
/// type (by its content when the name says nothing). Not ok, with a reason, when the
/// type has no default program or its desktop entry has no usable Exec line.
DesktopCommand DesktopOpenCommand(const QString &fileName);

} // namespace platform
