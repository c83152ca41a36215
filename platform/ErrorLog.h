#pragma once

#include <QString>

namespace platform {

/// Appends one line to the error log fileName: the current date and time as
/// "dd.MM.yyyy hh:mm : ", then text, then CR LF, in the locale's character set (the
/// log is read on this machine). The file and its folder are created when missing.
/// Answers whether the whole line was written; a failure goes to the debug output.
bool AppendErrorLog(const QString &fileName, const QString &text);

} // namespace platform
