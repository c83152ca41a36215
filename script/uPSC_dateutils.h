#pragma once
// The compile-time half of the date utilities offered to scripts: the date types and
// the headings of the date routines.

#include "ScriptEngine.h"

namespace oyps {

/// Declares TDateTime, TDate, TTime and the date routines (EncodeDate, DaysBetween,
/// IncHour, DaysInMonth, ...) to the compiler.
void RegisterDateTimeLibrary_C(pas::Compiler &compiler);

} // namespace oyps
