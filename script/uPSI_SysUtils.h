#pragma once
// The system utilities offered to scripts: types, constants and routine headings for
// the compiler, and the code behind them for the run time.

#include "ScriptEngine.h"

#include <QString>

namespace oyps {

void RegisterSysUtils_C(pas::Compiler &compiler);
void RegisterSysUtils_R(pas::Executor &exec);

/// A path a script hands over, made this system's: "\" becomes "/". A drive letter
/// ("C:...") names nothing here and is the script's error (EInOutError).
QString ScriptPath(const QString &path);

/// The file, search and path routines (FileOpen, FindFirst, ExtractFileName, ...).
/// Handles are numbers of a table of the files and searches the script opened; any
/// other number answers -1 or False and touches nothing.
void RegisterSysUtilsFiles_R(pas::Executor &exec);

} // namespace oyps
