/*
 * Declares the script date library to the compiler. It first declares the three day-serial types,
 * each as a copy of Double, but only when the compiler does not already know a type of that name.
 * It then hands every routine heading in a fixed table to AddFunction, one at a time. Only
 * compile-time headings are declared here; nothing in this file runs a routine.
 */
#include "uPSC_dateutils.h"

namespace oyps {

// Must run before a script that uses these names is compiled. A type the compiler already finds is
// left as it is, so the engine's own TDateTime, TDate or TTime is never replaced.
void RegisterDateTimeLibrary_C(pas::Compiler &c)
{
    // the engine knows these day serials already; declared again only when it does not
    for (const char *name : {"TDateTime", "TDate", "TTime"})
        if (!c.FindType(name))
            c.AddTypeCopyN(name, "Double");
    // Each entry is one Pascal heading, written as a script would write it. Var parameters are
    // out-parameters that the script's variables receive. Adding a routine means adding its
    // heading here, with its types spelled as in Pascal.
    static const char *const decls[] = {
        "function EncodeDate(Year, Month, Day: Word): TDateTime;",
        "function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;",
        "function TryEncodeDate(Year, Month, Day: Word; var Date: TDateTime): Boolean;",
        "function TryEncodeTime(Hour, Min, Sec, MSec: Word; var Time: TDateTime): Boolean;",
        "procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);",
        "procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);",
        "function DayOfWeek(const DateTime: TDateTime): Word;",
        "function Date: TDateTime;",
        "function Time: TDateTime;",
        "function Now: TDateTime;",
        "function DateTimeToUnix(D: TDateTime): Int64;",
        "function UnixToDateTime(U: Int64): TDateTime;",
        "function DateToStr(D: TDateTime): string;",
        "function StrToDate(const S: string): TDateTime;",
        "function FormatDateTime(const fmt: string; D: TDateTime): string;",
        "function YearsBetween(const ANow, AThen: TDateTime): Integer;",
        "function MonthsBetween(const ANow, AThen: TDateTime): Integer;",
        "function WeeksBetween(const ANow, AThen: TDateTime): Integer;",
        "function DaysBetween(const ANow, AThen: TDateTime): Integer;",
        "function HoursBetween(const ANow, AThen: TDateTime): Int64;",
        "function MinutesBetween(const ANow, AThen: TDateTime): Int64;",
        "function SecondsBetween(const ANow, AThen: TDateTime): Int64;",
        "function MilliSecondsBetween(const ANow, AThen: TDateTime): Int64;",
        "function YearOf(const AValue: TDateTime): Word;",
        "function MonthOf(const AValue: TDateTime): Word;",
        "function WeekOf(const AValue: TDateTime): Word;",
        "function DayOf(const AValue: TDateTime): Word;",
        "function HourOf(const AValue: TDateTime): Word;",
        "function MinuteOf(const AValue: TDateTime): Word;",
        "function SecondOf(const AValue: TDateTime): Word;",
        "function MilliSecondOf(const AValue: TDateTime): Word;",
        "function IncYear(const AValue: TDateTime; const ANumberOfYears: Integer): TDateTime;",
        "function IncWeek(const AValue: TDateTime; const ANumberOfWeeks: Integer): TDateTime;",
        "function IncDay(const AValue: TDateTime; const ANumberOfDays: Integer): TDateTime;",
        "function IncHour(const AValue: TDateTime; const ANumberOfHours: Int64): TDateTime;",
        "function IncMinute(const AValue: TDateTime; const ANumberOfMinutes: Int64): TDateTime;",
        "function IncSecond(const AValue: TDateTime; const ANumberOfSeconds: Int64): TDateTime;",
        "function IncMilliSecond(const AValue: TDateTime; const ANumberOfMilliSeconds: Int64): TDateTime;",
        "function EndOfTheMonth(const AValue: TDateTime): TDateTime;",
        "function DayOfTheWeek(const AValue: TDateTime): Word;",
        "function DayOfTheYear(const AValue: TDateTime): Word;",
        "function DaysInAMonth(const AYear, AMonth: Word): Word;",
        "function DaysInMonth(const AValue: TDateTime): Word;",
        "function DaysInYear(const AValue: TDateTime): Word;",
    };
    // The headings name TDateTime, so the type loop above must run before these are added.
    for (const char *d : decls)
        c.AddFunction(d);
}

} // namespace oyps
