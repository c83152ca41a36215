/*
 * Declares the sysutils unit to the script compiler and binds its routines at run time.
 * RegisterSysUtils_C feeds the compiler the type texts, constants and routine headers from the
 * tables at the top, in an order that lets later types use earlier ones. RegisterSysUtils_R then
 * binds host code by name: the date routines through RegisterDateRoutines_R, then
 * RegisterSysUtilsFiles_R, and the rest as lambdas here. These lambdas read arguments from a
 * HostCall by position and write results and var or out parameters back through it. Numbers go
 * through the one set of script format settings, and strings pass between QString and the
 * single-byte script form through the ansi and text helpers.
 */
#include "uPSI_SysUtils.h"

#include "PasBoundedText.h"
#include "PasFormat.h"
#include "uPSR_dateutils.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>

namespace oyps {

namespace {

// Name and declaration text of each type, added in this order; TSearchRec uses TFileName, so
// TFileName must come before it.
const char *const kTypes[][2] = {
    {"TSysCharSet", "set of Char"},
    {"TFileName", "string"},
    {"TSearchRec", "record Time : Integer; Size : Integer; Attr : Integer; Name : TFileName; ExcludeAttr : Integer; FindHandle : THandle; end"},
    {"TFloatValue", "( fvExtended, fvCurrency )"},
    {"TFloatFormat", "( ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency )"},
    {"TTimeStamp", "record Time : Integer; Date : Integer; end"},
    {"TMbcsByteType", "( mbSingleByte, mbLeadByte, mbTrailByte )"},
    {"TSysLocale", "record DefaultLCID : Integer; PriLangID : Integer; SubLangID : Integer; FarEast : Boolean; MiddleEast : Boolean; end"},
    {"TFormatSettings", "record CurrencyFormat : Byte; NegCurrFormat : Byte; ThousandSeparator : Char; DecimalSeparator : Char; "
                        "CurrencyDecimals : Byte; DateSeparator : Char; TimeSeparator : Char; ListSeparator : Char; CurrencyString : string; "
                        "ShortDateFormat : string; LongDateFormat : string; TimeAMString : string; TimePMString : string; "
                        "ShortTimeFormat : string; LongTimeFormat : string; TwoDigitYearCenturyWindow : Word; end"},
    {"TEraRange", "record StartDate : Integer; EndDate : Integer; end"},
    {"TTextLineBreakStyle", "(tlbsLF, tlbsCRLF)"},
    {"TFilenameCaseMatch", "( mkNone, mkExactMatch, mkSingleMatch, mkAmbiguous )"},
};

// Headers of the routines whose run-time code is bound by name in RegisterSysUtils_R or by the
// registrations it calls; the three TryStrToFloat overloads share one binding.
const char *const kRoutines[] = {
    "Function CheckWin32Version( AMajor : Integer; AMinor : Integer) : Boolean",
    "Function GetFileVersion( const AFileName : string) : Cardinal",
    "Function FileOpen( const FileName : string; Mode : LongWord) : Integer",
    "Function FileCreate( const FileName : string) : Integer",
    "Function FileSeek( Handle, Offset, Origin : Integer) : Integer",
    "Procedure FileClose( Handle : Integer)",
    "Function FileAge( const FileName : string) : Integer",
    "Function FileExists( const FileName : string) : Boolean",
    "Function DirectoryExists( const Directory : string) : Boolean",
    "Function ForceDirectories( Dir : string) : Boolean",
    "Function FindFirst( const Path : string; Attr : Integer; var F : TSearchRec) : Integer",
    "Function FindNext( var F : TSearchRec) : Integer",
    "Procedure FindClose( var F : TSearchRec)",
    "Function FileGetDate( Handle : Integer) : Integer",
    "Function FileSetDate( const FileName : string; Age : Integer) : Integer",
    "Function FileIsReadOnly( const FileName : string) : Boolean",
    "Function FileSetReadOnly( const FileName : string; ReadOnly : Boolean) : Boolean",
    "Function DeleteFile( const FileName : string) : Boolean",
    "Function RenameFile( const OldName, NewName : string) : Boolean",
    "Function DiskFree( Drive : Byte) : Int64",
    "Function DiskSize( Drive : Byte) : Int64",
    "Function FileDateToDateTime( FileDate : Integer) : TDateTime",
    "Function DateTimeToFileDate( DateTime : TDateTime) : Integer",
    "Function GetCurrentDir : string",
    "Function SetCurrentDir( const Dir : string) : Boolean",
    "Function CreateDir( const Dir : string) : Boolean",
    "Function RemoveDir( const Dir : string) : Boolean",
    "Function FileSearch( const Name, DirList : string) : string",
    "Function ChangeFileExt( const FileName, Extension : string) : string",
    "Function ExtractFilePath( const FileName : string) : string",
    "Function ExtractFileDir( const FileName : string) : string",
    "Function ExtractFileDrive( const FileName : string) : string",
    "Function ExtractFileName( const FileName : string) : string",
    "Function ExtractFileExt( const FileName : string) : string",
    "Function ExpandFileName( const FileName : string) : string",
    "Function ExpandFileNameCase( const FileName : string; out MatchFound : TFilenameCaseMatch) : string",
    "Function ExpandUNCFileName( const FileName : string) : string",
    "Function ExtractRelativePath( const BaseName, DestName : string) : string",
    "Function ExtractShortPathName( const FileName : string) : string",
    "Function IsPathDelimiter( const S : string; Index : Integer) : Boolean",
    "Function IncludeTrailingPathDelimiter( const S : string) : string",
    "Function IncludeTrailingBackslash( const S : string) : string",
    "Function ExcludeTrailingPathDelimiter( const S : string) : string",
    "Function ExcludeTrailingBackslash( const S : string) : string",
    "Function AnsiCompareFileName( const S1, S2 : string) : Integer",
    "Function SameFileName( const S1, S2 : string) : Boolean",
    "Function AnsiLowerCaseFileName( const S : string) : string",
    "Function AnsiUpperCaseFileName( const S : string) : string",
    "Function AnsiCompareStr( const S1, S2 : string) : Integer",
    "Function AnsiSameStr( const S1, S2 : string) : Boolean",
    "Function AnsiCompareText( const S1, S2 : string) : Integer",
    "Function AnsiSameText( const S1, S2 : string) : Boolean",
    "Function AnsiStrComp( S1, S2 : PChar) : Integer",
    "Function AnsiStrIComp( S1, S2 : PChar) : Integer",
    "Function AnsiStrLComp( S1, S2 : PChar; MaxLen : Cardinal) : Integer",
    "Function AnsiStrLIComp( S1, S2 : PChar; MaxLen : Cardinal) : Integer",
    "Function AnsiStrLower( Str : PChar) : PChar",
    "Function AnsiStrUpper( Str : PChar) : PChar",
    "Function AnsiLastChar( const S : string) : PChar",
    "Function AnsiStrLastChar( P : PChar) : PChar",
    "Function WideCompareStr( const S1, S2 : WideString) : Integer",
    "Function WideSameStr( const S1, S2 : WideString) : Boolean",
    "Function WideCompareText( const S1, S2 : WideString) : Integer",
    "Function WideSameText( const S1, S2 : WideString) : Boolean",
    "Function AnsiQuotedStr( const S : string; Quote : Char) : string",
    "Function AnsiExtractQuotedStr( var Src : PChar; Quote : Char) : string",
    "Function AnsiDequotedStr( const S : string; AQuote : Char) : string",
    "Function AdjustLineBreaks( const S : string; Style : TTextLineBreakStyle) : string",
    "Function IsValidIdent( const Ident : string) : Boolean",
    "Function IsDelimiter( const Delimiters, S : string; Index : Integer) : Boolean",
    "Function LastDelimiter( const Delimiters, S : string) : Integer",
    "Function AnsiPos( const Substr, S : string) : Integer",
    "Function AnsiStrPos( Str, SubStr : PChar) : PChar",
    "Function AnsiStrRScan( Str : PChar; Chr : Char) : PChar",
    "Function AnsiStrScan( Str : PChar; Chr : Char) : PChar",
    "Function WrapText( const Line, BreakStr : string; const BreakChars : TSysCharSet; MaxCol : Integer) : string",
    "Function ByteType( const S : string; Index : Integer) : TMbcsByteType",
    "Function StrByteType( Str : PChar; Index : Cardinal) : TMbcsByteType",
    "Function ByteToCharLen( const S : string; MaxLen : Integer) : Integer",
    "Function CharToByteLen( const S : string; MaxLen : Integer) : Integer",
    "Function ByteToCharIndex( const S : string; Index : Integer) : Integer",
    "Function CharToByteIndex( const S : string; Index : Integer) : Integer",
    "Function StrCharLength( const Str : PChar) : Integer",
    "Function StrNextChar( const Str : PChar) : PChar",
    "Function CharLength( const S : String; Index : Integer) : Integer",
    "Function NextCharIndex( const S : String; Index : Integer) : Integer",
    "Function TryStrToInt64( const S : string; out Value : Int64) : Boolean",
    "Function StrToBool( const S : string) : Boolean",
    "Function StrToBoolDef( const S : string; const Default : Boolean) : Boolean",
    "Function TryStrToBool( const S : string; out Value : Boolean) : Boolean",
    "Function LoadStr( Ident : Integer) : string",
    "Function FmtLoadStr( Ident : Integer; const Args : array of const) : string",
    "Function CurrToStr( Value : Currency) : string",
    "Function FloatToCurr( const Value : Extended) : Currency",
    "Function TryFloatToCurr( const Value : Extended; out AResult : Currency) : Boolean",
    "Function FloatToStrF( Value : Extended; Format : TFloatFormat; Precision, Digits : Integer) : string",
    "Function CurrToStrF( Value : Currency; Format : TFloatFormat; Digits : Integer) : string",
    "Function FormatCurr( const Format : string; Value : Currency) : string",
    "Function TryStrToFloat( const S : string; out Value : Extended) : Boolean",
    "Function TryStrToFloat( const S : string; out Value : Double) : Boolean",
    "Function TryStrToFloat( const S : string; out Value : Single) : Boolean",
    "Function StrToCurr( const S : string) : Currency",
    "Function StrToCurrDef( const S : string; const Default : Currency) : Currency",
    "Function TryStrToCurr( const S : string; out Value : Currency) : Boolean",
    "Function DateTimeToTimeStamp( DateTime : TDateTime) : TTimeStamp",
    "Function TimeStampToDateTime( const TimeStamp : TTimeStamp) : TDateTime",
    "Function MSecsToTimeStamp( MSecs : Int64) : TTimeStamp",
    "Function TimeStampToMSecs( const TimeStamp : TTimeStamp) : Int64",
    "Function DecodeDateFully( const DateTime : TDateTime; var Year, Month, Day, DOW : Word) : Boolean",
    "Function InternalDecodeDate( const DateTime : TDateTime; var Year, Month, Day, DOW : Word) : Boolean",
    "Function GetTime : TDateTime",
    "Function CurrentYear : Word",
    "Function IncMonth( const DateTime : TDateTime; NumberOfMonths : Integer) : TDateTime",
    "Procedure IncAMonth( var Year, Month, Day : Word; NumberOfMonths : Integer)",
    "Procedure ReplaceTime( var DateTime : TDateTime; const NewTime : TDateTime)",
    "Procedure ReplaceDate( var DateTime : TDateTime; const NewDate : TDateTime)",
    "Function IsLeapYear( Year : Word) : Boolean",
    "function DateOf(const AValue: TDateTime): TDateTime",
    "function TimeOf(const AValue: TDateTime): TDateTime;",
    "Function TimeToStr( const DateTime : TDateTime) : string",
    "Function DateTimeToStr( const DateTime : TDateTime) : string",
    "Function StrToDateDef( const S : string; const Default : TDateTime) : TDateTime",
    "Function TryStrToDate( const S : string; out Value : TDateTime) : Boolean",
    "Function StrToTime( const S : string) : TDateTime",
    "Function StrToTimeDef( const S : string; const Default : TDateTime) : TDateTime",
    "Function TryStrToTime( const S : string; out Value : TDateTime) : Boolean",
    "Function StrToDateTime( const S : string) : TDateTime",
    "Function StrToDateTimeDef( const S : string; const Default : TDateTime) : TDateTime",
    "Function TryStrToDateTime( const S : string; out Value : TDateTime) : Boolean",
    "Procedure DateTimeToString( var Result : string; const Format : string; DateTime : TDateTime)",
    "Function FloatToDateTime( const Value : Extended) : TDateTime",
    "Function TryFloatToDateTime( const Value : Extended; out AResult : TDateTime) : Boolean",
    "Procedure Sleep( milliseconds : Cardinal)",
    "Procedure Beep",
    "Function FindCmdLineSwitch( const Switch : string; const Chars : TSysCharSet; IgnoreCase : Boolean) : Boolean",
    "Function CreateGUID( out Guid : TGUID) : HResult",
    "Function StringToGUID( const S : string) : TGUID",
    "Function GUIDToString( const GUID : TGUID) : string",
    "Function IsEqualGUID( const guid1, guid2 : TGUID) : Boolean",
};

// The date routines both this unit and the date utilities declare.
const char *const kSharedDates[] = {
    "Function EncodeDate( Year, Month, Day : Word) : TDateTime",
    "Function EncodeTime( Hour, Min, Sec, MSec : Word) : TDateTime",
    "Function TryEncodeDate( Year, Month, Day : Word; out Date : TDateTime) : Boolean",
    "Function TryEncodeTime( Hour, Min, Sec, MSec : Word; out Time : TDateTime) : Boolean",
    "Procedure DecodeDate( const DateTime : TDateTime; var Year, Month, Day : Word)",
    "Procedure DecodeTime( const DateTime : TDateTime; var Hour, Min, Sec, MSec : Word)",
    "Function DayOfWeek( const DateTime : TDateTime) : Word",
    "Function Date : TDateTime",
    "Function Time : TDateTime",
    "Function Now : TDateTime",
    "Function DateToStr( const DateTime : TDateTime) : string",
    "Function StrToDate( const S : string) : TDateTime",
    "Function FormatDateTime( const Format : string; DateTime : TDateTime) : string",
};

// Every conversion here reads and writes numbers through this one settings object, so a change of
// separator reaches all of them together.
const pas::FormatSettings &settings()
{
    return pas::ScriptFormatSettings();
}

// Turns a QString into the script's single-byte form by way of UTF-16; text goes the other way,
// and wide only hands the UTF-16 text on.
std::string ansi(const QString &s)
{
    return pas::wideToAnsi(s.toStdU16String());
}

QString text(const std::string &s)
{
    return QString::fromStdU16String(pas::ansiToWide(s));
}

std::u16string wide(const QString &s)
{
    return s.toStdU16String();
}

// A number written with the script settings' decimal separator.
bool parseExtended(const QString &text, long double &out)
{
    // False when the text is no number under the script settings' decimal separator.
    return pas::TextToFloat(ansi(text), out, settings());
}

bool parseFloat(const QString &text, double &out)
{
    // Reads at extended precision, then narrows to double; on failure out is left as it was, since
    // the assignment is skipped.
    long double v = 0;
    if (!parseExtended(text, v))
        return false;
    out = static_cast<double>(v);
    return true;
}

[[noreturn]] void notAFloat(const QString &s)
{
    // Raises EConvertError quoting the text; StrToFloat and StrToCurr share this message.
    throw pas::ScriptException(QStringLiteral("EConvertError"), QStringLiteral("'%1' is not a valid floating point value").arg(s));
}

pas::FloatFormat floatFormat(int64_t f)
{
    // Clamps to the five TFloatFormat values, 0 (ffGeneral) through 4 (ffCurrency): 7 becomes
    // ffCurrency and -2 becomes ffGeneral.
    return static_cast<pas::FloatFormat>(std::clamp<int64_t>(f, 0, 4));
}

// The part of a text from `at` on, as a PChar into it answers; empty for nil.
QString tail(const QString &s, qsizetype at)
{
    // at is an indexOf result, so -1 (not found) stands for a nil PChar.
    return at < 0 ? QString() : s.mid(at);
}

} // namespace

void RegisterSysUtils_C(pas::Compiler &c)
{
    // Types go in table order, so a declaration may name any type listed above it.
    for (const auto &t : kTypes)
        c.AddTypeS(t[0], t[1]);
    // Open modes, share modes and file attributes; faAnyFile is 63, the six attribute bits 1
    // through 32 together.
    for (const auto &[name, value] : std::initializer_list<std::pair<const char *, int64_t>>{
             {"fmOpenRead", 0}, {"fmOpenWrite", 1}, {"fmOpenReadWrite", 2}, {"fmShareCompat", 0}, {"fmShareExclusive", 16},
             {"fmShareDenyWrite", 32}, {"fmShareDenyRead", 48}, {"fmShareDenyNone", 64}, {"faReadOnly", 1}, {"faHidden", 2},
             {"faSysFile", 4}, {"faVolumeID", 8}, {"faDirectory", 16}, {"faArchive", 32}, {"faSymLink", 64}, {"faAnyFile", 63}})
        c.AddConstant(name, value, "LongWord");
    // Time constants in their own units, e.g. MSecsPerDay = 24 * 60 * 60 * 1000 = 86400000.
    for (const auto &[name, value] : std::initializer_list<std::pair<const char *, int64_t>>{
             {"HoursPerDay", 24}, {"MinsPerHour", 60}, {"SecsPerMin", 60}, {"MSecsPerSec", 1000}, {"MinsPerDay", 1440},
             {"SecsPerDay", 86400}, {"MSecsPerDay", 86400000}, {"DateDelta", 693594}, {"UnixDateDelta", 25569},
             {"MAX_PATH", 4095}, {"MaxEraCount", 7}})
        c.AddConstant(name, value, "LongInt");
    // paths on this system are separated by "/"
    c.AddConstant("PathDelim", std::u16string(u"/"), "String");
    c.AddConstant("DriveDelim", std::u16string(u":"), "String");
    c.AddConstant("PathSep", std::u16string(u";"), "String");
    c.AddConstant("DefaultTrueBoolStr", std::u16string(u"True"), "String");
    c.AddConstant("DefaultFalseBoolStr", std::u16string(u"False"), "String");
    // Each currency limit is stored twice: i in ten-thousandths, and d as the decimal value, so
    // INT64_MAX gives about 922337203685477.58.
    for (const auto &[name, value] : std::initializer_list<std::pair<const char *, int64_t>>{{"MinCurrency", -INT64_MAX}, {"MaxCurrency", INT64_MAX}}) {
        pas::ConstValue v;
        v.i = value;   // ten-thousandths
        v.d = static_cast<double>(value) / 10000.0;
        c.AddConstantN(name, "Currency", v);
    }
    for (const auto &[name, value] : std::initializer_list<std::pair<const char *, int64_t>>{
             {"pfNeverBuild", 1}, {"pfDesignOnly", 2}, {"pfRunOnly", 4}, {"pfIgnoreDupUnits", 8}, {"pfModuleTypeMask", 0xC0000000},
             {"pfExeModule", 0}, {"pfPackageModule", 0x40000000}, {"pfProducerMask", 0x0C000000}, {"pfV3Produced", 0},
             {"pfProducerUndefined", 0x04000000}, {"pfProducerCpp", 0x08000000}, {"pfProducerPascal", 0x0C000000},
             {"pfLibraryModule", 0x80000000}})
        c.AddConstant(name, value, "LongWord");
    // MinDateTime and MaxDateTime are day counts in the TDateTime scale.
    c.AddConstant("MinDateTime", -657434.0, "TDateTime");
    c.AddConstant("MaxDateTime", 2958465.99999, "TDateTime");
    // The shared date headers go in before the rest of the routines.
    for (const char *d : kSharedDates)
        c.AddFunction(d);
    for (const char *d : kRoutines)
        c.AddFunction(d);
}

void RegisterSysUtils_R(pas::Executor &x)
{
    // These names get their run-time code from the date routines, the same code the date utilities
    // use for the routines both units declare.
    RegisterDateRoutines_R(x, {"EncodeDate", "EncodeTime", "TryEncodeDate", "TryEncodeTime", "DecodeDate", "DecodeTime", "DayOfWeek",
                               "Date", "Time", "Now", "DateToStr", "StrToDate", "FormatDateTime", "DateTimeToTimeStamp",
                               "TimeStampToDateTime", "MSecsToTimeStamp", "TimeStampToMSecs", "DecodeDateFully",
                               "InternalDecodeDate", "GetTime", "CurrentYear", "IncMonth", "IncAMonth", "ReplaceTime", "ReplaceDate",
                               "IsLeapYear", "DateOf", "TimeOf", "TimeToStr", "DateTimeToStr", "StrToDateDef", "TryStrToDate",
                               "StrToTime", "StrToTimeDef", "TryStrToTime", "StrToDateTime", "StrToDateTimeDef", "TryStrToDateTime",
                               "DateTimeToString", "FloatToDateTime", "TryFloatToDateTime"});
    // Runs after the date routines and before the host routines bound below.
    RegisterSysUtilsFiles_R(x);
    // the run-time library's exception classes the engine does not know already: a host
    // routine may raise them, the compiler declares none of them
    for (const auto &[name, parent] : std::initializer_list<std::pair<const char *, const char *>>{
             {"EPrivilege", "EExternal"}, {"EControlC", "EExternal"}, {"EPropReadOnly", "Exception"}, {"EPropWriteOnly", "Exception"},
             {"EIntfCastError", "Exception"}, {"EInvalidContainer", "Exception"}, {"EInvalidInsert", "Exception"},
             {"EPackageError", "Exception"}, {"ESafecallException", "Exception"}})
        if (!x.FindClass(name))
            x.AddClass(name, parent);
    // Registers a host function under a name declared to the compiler; each lambda reads its
    // arguments by position from the HostCall.
    auto bind = [&x](const char *name, pas::HostFunction fn) { x.RegisterDelphiFunction(name, std::move(fn)); };

    // this system reports itself as version 10.0, as GetWindowsVersion answers
    bind("CheckWin32Version", [](pas::HostCall &c) { c.ReturnBool(c.Int(0) < 10 || (c.Int(0) == 10 && c.Int(1) <= 0)); });

    // Folds the signed distance from QString::compare down to -1, 0 or 1.
    auto compare = [](const QString &a, const QString &b, Qt::CaseSensitivity cs) {
        int r = QString::compare(a, b, cs);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    };
    // the Ansi... comparisons and cases follow the script locale (Turkish i, ı, İ, I)
    auto localeStr = [](pas::HostCall &c, int at) { return pas::LocaleCompareAnsi(c.Ansi(at), c.Ansi(at + 1), false); };
    auto localeText = [](pas::HostCall &c, int at) { return pas::LocaleCompareAnsi(c.Ansi(at), c.Ansi(at + 1), true); };
    // Compares only the first MaxLen characters of each text; MaxLen is clamped to 0..INT32_MAX,
    // so a value of 0 or less compares two empty prefixes.
    auto prefixes = [](pas::HostCall &c, auto cmp) {
        int n = static_cast<int>(std::clamp<int64_t>(c.Int(2), 0, INT32_MAX));
        return cmp(wide(c.Str(0).left(n)), wide(c.Str(1).left(n)));
    };
    bind("AnsiCompareStr", [localeStr](pas::HostCall &c) { c.Return(localeStr(c, 0)); });
    bind("AnsiSameStr", [localeStr](pas::HostCall &c) { c.ReturnBool(localeStr(c, 0) == 0); });
    bind("AnsiCompareText", [localeText](pas::HostCall &c) { c.Return(localeText(c, 0)); });
    bind("AnsiSameText", [localeText](pas::HostCall &c) { c.ReturnBool(localeText(c, 0) == 0); });
    // The PChar forms take their texts as strings and compare exactly like their string forms.
    bind("AnsiStrComp", [localeStr](pas::HostCall &c) { c.Return(localeStr(c, 0)); });
    bind("AnsiStrIComp", [localeText](pas::HostCall &c) { c.Return(localeText(c, 0)); });
    bind("AnsiStrLComp", [prefixes](pas::HostCall &c) { c.Return(prefixes(c, pas::LocaleCompareStr)); });
    bind("AnsiStrLIComp", [prefixes](pas::HostCall &c) { c.Return(prefixes(c, pas::LocaleCompareText)); });
    // Case mapping follows the script locale, like the comparisons above.
    bind("AnsiStrLower", [](pas::HostCall &c) { c.ReturnStr(QString::fromStdU16String(pas::LocaleLowerCase(wide(c.Str(0))))); });
    bind("AnsiStrUpper", [](pas::HostCall &c) { c.ReturnStr(QString::fromStdU16String(pas::LocaleUpperCase(wide(c.Str(0))))); });
    // The last character as a one-character text; empty for an empty string.
    bind("AnsiLastChar", [](pas::HostCall &c) { c.ReturnStr(c.Str(0).right(1)); });
    bind("AnsiStrLastChar", [](pas::HostCall &c) { c.ReturnStr(c.Str(0).right(1)); });
    // The rest of Str from the first match of SubStr; an empty SubStr or no match answers empty,
    // which stands for nil.
    bind("AnsiStrPos", [](pas::HostCall &c) {
        QString s = c.Str(0), sub = c.Str(1);
        c.ReturnStr(sub.isEmpty() ? QString() : tail(s, s.indexOf(sub)));
    });
    // Only the first character of Chr counts; Scan starts from the first match and RScan from the
    // last.
    bind("AnsiStrScan", [](pas::HostCall &c) { c.ReturnStr(tail(c.Str(0), c.Str(0).indexOf(c.Str(1).left(1)))); });
    bind("AnsiStrRScan", [](pas::HostCall &c) { c.ReturnStr(tail(c.Str(0), c.Str(0).lastIndexOf(c.Str(1).left(1)))); });
    // a quoted text at the start of Src, doubled quotes made single; Src moves past it
    bind("AnsiExtractQuotedStr", [](pas::HostCall &c) {
        // With q = ' and Src = 'ab''c'rest, the loop gives ab'c and leaves Src at rest. A Src that
        // does not start with the quote answers empty and keeps Src.
        const QString src = c.Str(0), q = c.Str(1).left(1);
        if (q.isEmpty() || !src.startsWith(q)) {
            c.ReturnStr(QString());
            return;
        }
        QString out;
        qsizetype i = 1;
        for (; i < src.size(); ++i) {
            if (src[i] == q[0]) {
                // A doubled quote inside is one literal quote; a single quote ends the text, and i
                // steps past it.
                if (i + 1 < src.size() && src[i + 1] == q[0]) {
                    out += q;
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            out += src[i];
        }
        // Without a closing quote the loop runs to the end, so Src becomes empty and everything
        // after the opening quote is returned.
        c.SetStr(0, src.mid(i));
        c.ReturnStr(out);
    });
    bind("WideCompareStr", [compare](pas::HostCall &c) { c.Return(compare(c.Str(0), c.Str(1), Qt::CaseSensitive)); });
    // The Same forms test equality directly rather than going through compare.
    bind("WideSameStr", [](pas::HostCall &c) { c.ReturnBool(c.Str(0) == c.Str(1)); });
    bind("WideCompareText", [compare](pas::HostCall &c) { c.Return(compare(c.Str(0), c.Str(1), Qt::CaseInsensitive)); });
    bind("WideSameText", [](pas::HostCall &c) { c.ReturnBool(c.Str(0).compare(c.Str(1), Qt::CaseInsensitive) == 0); });
    bind("AnsiQuotedStr", [](pas::HostCall &c) {
        QString q = c.Str(1).left(1), s = c.Str(0);
        // a text of quotes doubles: its copies count before they are made
        pas::MemoryReservation work((static_cast<size_t>(s.size()) + static_cast<size_t>(s.count(q))) * 2 * sizeof(QChar));
        c.ReturnStr(q + s.replace(q, q + q) + q);
    });
    bind("AnsiDequotedStr", [](pas::HostCall &c) {
        // 'it''s' with q = ' gives it's; text after the closing quote is dropped, and a text that
        // starts with the quote but never closes comes back unchanged.
        QString s = c.Str(0), q = c.Str(1).left(1);
        if (q.isEmpty() || !s.startsWith(q)) {
            c.ReturnStr(s);
            return;
        }
        QString out;
        qsizetype i = 1;
        for (; i < s.size(); ++i) {
            if (s.mid(i, 1) == q) {
                if (s.mid(i + 1, 1) != q)
                    break;
                ++i;
            }
            out += s[i];
        }
        // i below the size means the loop stopped at a closing quote.
        c.ReturnStr(i < s.size() ? out : s);
    });
    bind("AdjustLineBreaks", [](pas::HostCall &c) {
        QString s = c.Str(0);
        // every line break may become two characters: the copies count first
        pas::MemoryReservation work(static_cast<size_t>(s.size()) * 2 * sizeof(QChar));
        // CRLF first becomes LF, then any lone CR becomes LF, so each break counts once. Style 1
        // (tlbsCRLF) then turns every LF into CRLF: a\rb\r\nc becomes a\r\nb\r\nc.
        s.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        c.ReturnStr(c.Int(1) == 1 ? s.replace(u'\n', QLatin1String("\r\n")) : s);
    });
    bind("IsValidIdent", [](pas::HostCall &c) {
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        // Only ASCII letters, digits and underscore, not starting with a digit; an empty text
        // fails.
        c.ReturnBool(ident.match(c.Str(0)).hasMatch());
    });
    bind("IsDelimiter", [](pas::HostCall &c) {
        QString s = c.Str(1);
        int64_t i = c.Int(2);
        // Index is 1-based; outside 1..Length(S) the answer is False.
        c.ReturnBool(i >= 1 && i <= s.size() && c.Str(0).contains(s[i - 1]));
    });
    bind("LastDelimiter", [](pas::HostCall &c) {
        // which of the 256 characters are delimiters, then the text from its end without
        // widening it, looking at a stop of the run every few thousand characters
        const QString d = c.Str(0);
        bool delimiter[256];
        for (int ch = 0; ch < 256; ++ch)
            delimiter[ch] = d.contains(QChar(pas::ansiCharToWide(static_cast<unsigned char>(ch))));
        const std::string s = c.Ansi(1);
        int64_t i = static_cast<int64_t>(s.size()) - 1;
        uint32_t steps = 0;
        for (; i >= 0 && !delimiter[static_cast<unsigned char>(s[static_cast<size_t>(i)])]; --i)
            pas::CheckStopEvery(steps);
        // The answer is 1-based, and 0 when no delimiter is found: Delimiters /. and S a/b.c give
        // 4.
        c.Return(i + 1);
    });
    // Substr's 1-based position in S; indexOf's -1 for a missing Substr becomes 0.
    bind("AnsiPos", [](pas::HostCall &c) { c.Return(c.Str(1).indexOf(c.Str(0)) + 1); });
    bind("WrapText", [](pas::HostCall &c) {
        QString line = c.Str(0), brk = c.Str(1);
        QVariantList chars = c.Var(2).toList();
        // BreakChars arrives as a list of character codes, so each character is looked up by its
        // code.
        auto isBreak = [&chars](QChar ch) { return chars.contains(QVariant(static_cast<int>(ch.unicode()))); };
        // A MaxCol below 1 counts as 1.
        int64_t maxCol = std::max<int64_t>(c.Int(3), 1);
        // a line ends after its last break character that keeps it within MaxCol; the
        // break character itself may stand in the column after
        // a long break after every character multiplies the text: its room is counted first
        pas::BoundedText out;
        qsizetype start = 0, lastBreak = -1;
        uint32_t steps = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            pas::CheckStopEvery(steps);
            if (isBreak(line[i]))
                lastBreak = i;
            // With Line aa bb cc, a space as the break character and MaxCol 5, the space at index
            // 5 cannot end the run that reaches it. At index 6 the text aa bb plus its space is
            // cut off, so the result is that part, BreakStr, then cc. A run without any break
            // character stays longer than MaxCol.
            if (i - start + 1 > maxCol && lastBreak >= start && lastBreak < i) {
                out.append(QStringView(line).sliced(start, lastBreak - start + 1));
                out.append(brk);
                start = lastBreak + 1;
            }
        }
        // Whatever follows the last cut goes out as it is.
        out.append(QStringView(line).sliced(start));
        c.ReturnStr(out.text());
    });
    // script strings are single-byte: every byte is a character of its own
    bind("ByteType", [](pas::HostCall &c) { c.Return(0); });
    bind("StrByteType", [](pas::HostCall &c) { c.Return(0); });
    // With one byte per character, a non-empty text's next character is always one position on.
    bind("StrCharLength", [](pas::HostCall &c) { c.Return(c.Str(0).isEmpty() ? 0 : 1); });
    bind("StrNextChar", [](pas::HostCall &c) { c.ReturnStr(c.Str(0).mid(1)); });
    // Lengths and indexes are the same in bytes and in characters, capped at the text's length; an
    // index outside 1..Length gives 0.
    bind("ByteToCharLen", [](pas::HostCall &c) { c.Return(std::min<int64_t>(c.Str(0).size(), c.Int(1))); });
    bind("CharToByteLen", [](pas::HostCall &c) { c.Return(std::min<int64_t>(c.Str(0).size(), c.Int(1))); });
    bind("ByteToCharIndex", [](pas::HostCall &c) { c.Return(c.Int(1) >= 1 && c.Int(1) <= c.Str(0).size() ? c.Int(1) : 0); });
    bind("CharToByteIndex", [](pas::HostCall &c) { c.Return(c.Int(1) >= 1 && c.Int(1) <= c.Str(0).size() ? c.Int(1) : 0); });
    bind("CharLength", [](pas::HostCall &c) { c.Return(1); });
    bind("NextCharIndex", [](pas::HostCall &c) { c.Return(c.Int(1) + 1); });

    bind("TryStrToInt64", [](pas::HostCall &c) {
        int64_t v = 0;
        const bool ok = pas::TextToInteger(c.Ansi(0), v, 64);
        c.SetInt(1, ok ? v : 0);   // a failed read leaves zero, not the caller's old value
        c.ReturnBool(ok);
    });
    // Accepts True or False in any case, with spaces around them, or a number in the script
    // format, which is True unless it is zero: ' 0 ' is False, '2' is True.
    auto readBool = [](const QString &text, bool &out) {
        QString s = text.trimmed();
        double n = 0;
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            out = true;
        else if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            out = false;
        else if (parseFloat(s, n))
            out = n != 0;
        else
            return false;
        return true;
    };
    bind("StrToBool", [readBool](pas::HostCall &c) {
        bool v = false;
        if (!readBool(c.Str(0), v))
            throw pas::ScriptException(QStringLiteral("EConvertError"), QStringLiteral("'%1' is not a valid boolean value").arg(c.Str(0)));
        c.ReturnBool(v);
    });
    bind("StrToBoolDef", [readBool](pas::HostCall &c) {
        bool v = false;
        // A text that readBool rejects gives Default.
        c.ReturnBool(readBool(c.Str(0), v) ? v : c.Bool(1));
    });
    bind("TryStrToBool", [readBool](pas::HostCall &c) {
        bool v = false;
        bool ok = readBool(c.Str(0), v);
        // Unlike TryStrToInt64, a failed read leaves Value as it was.
        if (ok)
            c.SetBool(1, v);
        c.ReturnBool(ok);
    });
    // there are no string resources here
    bind("LoadStr", [](pas::HostCall &c) { c.ReturnStr(QString()); });
    bind("FmtLoadStr", [](pas::HostCall &c) {
        pas::HostCall::VariantList args;
        c.VariantArgs(1, args);
        // Formats the arguments against an empty format string, since there is no resource text to
        // load.
        c.ReturnStr(text(pas::FormatText(std::string(), args.items.data(), args.items.size(), settings())));
    });

    // one set of format settings for every number routine, the locale's
    bind("FloatToStr", [](pas::HostCall &c) { c.ReturnStr(text(pas::FloatToStr(c.Extended(0), settings(), c.IsExtended(0)))); });
    bind("FormatFloat", [](pas::HostCall &c) { c.ReturnStr(text(pas::FormatFloat(ansi(c.Str(0)), c.Extended(1), settings()))); });
    bind("FormatCurr", [](pas::HostCall &c) { c.ReturnStr(text(pas::FormatCurr(ansi(c.Str(0)), c.Currency(1), settings()))); });
    bind("CurrToStr", [](pas::HostCall &c) { c.ReturnStr(text(pas::CurrToStr(c.Currency(0), settings()))); });
    bind("FloatToStrF", [](pas::HostCall &c) {
        // Precision and Digits are clamped to -1..100 before they reach the formatter.
        c.ReturnStr(text(pas::FloatToStrF(c.Extended(0), floatFormat(c.Int(1)), static_cast<int>(std::clamp<int64_t>(c.Int(2), -1, 100)),
                                          static_cast<int>(std::clamp<int64_t>(c.Int(3), -1, 100)), settings(), c.IsExtended(0))));
    });
    bind("CurrToStrF", [](pas::HostCall &c) {
        c.ReturnStr(text(pas::CurrToStrF(c.Currency(0), floatFormat(c.Int(1)), static_cast<int>(std::clamp<int64_t>(c.Int(2), -1, 100)), settings())));
    });
    bind("FloatToCurr", [](pas::HostCall &c) {
        try {
            // An error from CurrencyFromDouble becomes an EConvertError that names the value.
            c.ReturnCurrency(pas::CurrencyFromDouble(c.Float(0)));
        } catch (const pas::ScriptError &) {
            throw pas::ScriptException(QStringLiteral("EConvertError"),
                                       QStringLiteral("%1 is not a valid currency value").arg(text(pas::FloatToStr(c.Float(0), settings()))));
        }
    });
    bind("TryFloatToCurr", [](pas::HostCall &c) {
        // The scaled value must be finite and smaller than 2^63: 1e15 scales to 1e19 and fails,
        // while 1e14 scales to 1e18 and passes.
        const double v = c.Float(0) * 10000.0;
        const bool ok = std::isfinite(v) && std::fabs(v) < 9223372036854775807.0;
        if (ok)
            c.SetCurrency(1, pas::CurrencyFromDouble(c.Float(0)));
        c.ReturnBool(ok);
    });
    // each declaration's out parameter is written with its own type's size
    bind("TryStrToFloat", [](pas::HostCall &c) {
        long double v = 0;
        bool ok = parseExtended(c.Str(0), v);
        // a number past the out parameter's type is no value of it
        const pas::Kind kind = c.ParamInfo(1).type->kind;
        // The one binding serves all three overloads, told apart by the out parameter's kind:
        // 1e300 fits a Double, but as a Single it becomes infinite and the read fails.
        if (ok && ((kind == pas::Kind::Double && std::isinf(static_cast<double>(v))) ||
                   (kind == pas::Kind::Single && std::isinf(static_cast<float>(v)))))
            ok = false;
        // A failed read writes zero into the out parameter.
        c.SetExtended(1, ok ? v : 0);
        c.ReturnBool(ok);
    });
    bind("TryStrToCurr", [](pas::HostCall &c) {
        double v = 0;
        // The same range check as TryFloatToCurr, applied to the parsed double.
        bool ok = parseFloat(c.Str(0), v) && std::fabs(v * 10000.0) < 9223372036854775807.0;
        if (ok)
            c.SetCurrency(1, pas::CurrencyFromDouble(v));
        c.ReturnBool(ok);
    });
    bind("StrToFloat", [](pas::HostCall &c) {
        long double v = 0;
        if (!parseExtended(c.Str(0), v))
            notAFloat(c.Str(0));
        c.ReturnExtended(v);
    });
    bind("StrToCurr", [](pas::HostCall &c) {
        double v = 0;
        if (!parseFloat(c.Str(0), v))
            notAFloat(c.Str(0));
        c.ReturnCurrency(pas::CurrencyFromDouble(v));
    });
    bind("StrToFloatDef", [](pas::HostCall &c) {
        long double v = 0;
        c.ReturnExtended(parseExtended(c.Str(0), v) ? v : c.Extended(1));
    });
    bind("StrToCurrDef", [](pas::HostCall &c) {
        double v = 0;
        // Default is returned both for unreadable text and for values beyond the currency range.
        c.ReturnCurrency(parseFloat(c.Str(0), v) && std::fabs(v * 10000.0) < 9223372036854775807.0 ? pas::CurrencyFromDouble(v) : c.Currency(1));
    });

    // exception classes the run time knows by name; scripts do not declare them
    for (const char *name : {"EPrivilege", "EControlC"})
        x.AddClass(name, "EExternal");
    for (const char *name : {"EPropReadOnly", "EPropWriteOnly", "EIntfCastError", "EInvalidContainer", "EInvalidInsert",
                             "EPackageError", "ESafecallException"})
        x.AddClass(name, "Exception");

    // a stop of the script (its time limit, the host's Stop) ends the wait at once
    bind("Sleep", [](pas::HostCall &c) { c.Exec().WaitUnlessStopped(c.Int(0)); });
    // Writes the terminal bell character to standard error.
    bind("Beep", [](pas::HostCall &) { std::fputc('\a', stderr); });
    // Looks at each argument after the program name. Its first character must be one of Chars and
    // the rest must equal Switch as a whole: with Chars - and / and Switch v, both -v and /v
    // match, but -verbose does not.
    bind("FindCmdLineSwitch", [](pas::HostCall &c) {
        QVariantList chars = c.Var(1).toList();
        Qt::CaseSensitivity cs = c.Bool(2) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const QStringList args = QCoreApplication::arguments();
        for (qsizetype i = 1; i < args.size(); ++i) {
            const QString &a = args[i];
            if (!a.isEmpty() && chars.contains(QVariant(static_cast<int>(a[0].unicode()))) && a.mid(1).compare(c.Str(0), cs) == 0) {
                c.ReturnBool(true);
                return;
            }
        }
        c.ReturnBool(false);
    });
    // A GUID becomes a map of D1, D2, D3, and D4 as a list of eight bytes; D1 is stored as a
    // 64-bit number so that its unsigned 32-bit value is kept.
    auto guidToMap = [](const QUuid &u) {
        QVariantList d4;
        for (uchar b : {u.data4[0], u.data4[1], u.data4[2], u.data4[3], u.data4[4], u.data4[5], u.data4[6], u.data4[7]})
            d4 << static_cast<int>(b);
        return QVariantMap{{QStringLiteral("D1"), static_cast<qlonglong>(u.data1)}, {QStringLiteral("D2"), u.data2},
                           {QStringLiteral("D3"), u.data3}, {QStringLiteral("D4"), d4}};
    };
    auto mapToGuid = [](const QVariant &v) {
        QVariantMap m = v.toMap();
        QVariantList d4 = m.value(QStringLiteral("D4")).toList();
        // Missing fields or D4 items read as 0.
        auto b = [&d4](int i) { return static_cast<uchar>(d4.value(i).toUInt()); };
        return QUuid(m.value(QStringLiteral("D1")).toUInt(), static_cast<ushort>(m.value(QStringLiteral("D2")).toUInt()),
                     static_cast<ushort>(m.value(QStringLiteral("D3")).toUInt()), b(0), b(1), b(2), b(3), b(4), b(5), b(6), b(7));
    };
    bind("CreateGUID", [guidToMap](pas::HostCall &c) {
        c.SetVar(0, guidToMap(QUuid::createUuid()));
        // Answers 0, the success HResult.
        c.Return(0);
    });
    bind("StringToGUID", [guidToMap](pas::HostCall &c) {
        QUuid u(c.Str(0));
        // QUuid gives a null id for text it cannot read; that raises EConvertError, except when
        // the text is the null id written out.
        if (u.isNull() && c.Str(0) != QLatin1String("{00000000-0000-0000-0000-000000000000}"))
            throw pas::ScriptException(QStringLiteral("EConvertError"), QStringLiteral("'%1' is not a valid GUID value").arg(c.Str(0)));
        c.ReturnVar(guidToMap(u));
    });
    // Written with braces and in upper case.
    bind("GUIDToString", [mapToGuid](pas::HostCall &c) { c.ReturnStr(mapToGuid(c.Var(0)).toString(QUuid::WithBraces).toUpper()); });
    // Compared as QUuid values, so all four parts must match.
    bind("IsEqualGUID", [mapToGuid](pas::HostCall &c) { c.ReturnBool(mapToGuid(c.Var(0)) == mapToGuid(c.Var(1))); });
}

} // namespace oyps
