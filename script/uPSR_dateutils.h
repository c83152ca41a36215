#pragma once
// The run-time half of the date utilities: every date routine a script may call, on
// the day serial, formatted and read with the process's regional settings.

#include "ScriptEngine.h"

#include <initializer_list>

namespace oyps {

/// Binds the routines RegisterDateTimeLibrary_C declares.
void RegisterDateTimeLibrary_R(pas::Executor &exec);

/// Binds the named date routines (those of the date utilities and the date routines of
/// the system utilities: DecodeDateFully, IncMonth, StrToDateTime, ...). A name this
/// unit does not know is a programming error and throws std::logic_error.
void RegisterDateRoutines_R(pas::Executor &exec, std::initializer_list<const char *> names);

/// The run-time routine of one of those names, for a binder of its own; an unknown
/// name throws std::logic_error.
const pas::HostFunction &DateRoutine_R(const char *name);

} // namespace oyps
