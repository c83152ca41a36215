// The standard routines scripts call without any import: numbers and texts,
// formatting, variants and the abort.

#include "PasExecutorImpl.h"
#include "PasFormat.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>

namespace pas {

namespace {

// The characters a long text grows by between two looks at a stop of the run.
constexpr int64_t kFillPiece = 4 << 20;

// Random and Randomize share this engine, made on first use. Its fixed seed makes the numbers
// Random gives repeat from one process start to the next until Randomize reseeds it.
std::mt19937 &randomEngine()
{
    static std::mt19937 engine(12345u);
    return engine;
}

// Skips leading bytes whose code is 32 or less, which covers the space and every control
// character. The cast to unsigned char keeps bytes of 0x80 and up, negative as plain char, from
// counting as blanks. "\t ab " gives "ab ", and an all-blank text gives "".
std::string trimmedLeft(const std::string &s)
{
    size_t b = 0;
    while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    return s.substr(b);
}

// Counts the end back past trailing bytes of code 32 or less, by the same rule as trimmedLeft. "
// ab\r\n" gives " ab", and "" stays "".
std::string trimmedRight(const std::string &s)
{
    size_t e = s.size();
    while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(0, e);
}


// The Ansi... case routines follow the locale: Turkish "i" and "ı" under a Turkish one.
// A long text is mapped a piece at a time: its answer counts against the memory bound
// before it is made, no wide copy of the whole text is, and a stop is noticed between
// pieces.
std::string caseMapped8(const std::string &s, std::u16string (*map)(std::u16string))
{
    // Each piece is 65536 bytes of the source text, taken at byte offsets.
    constexpr size_t kPiece = 1 << 16;
    MemoryReservation answer(s.size());
    std::string out;
    out.reserve(s.size());
    for (size_t at = 0; at < s.size(); at += kPiece) {
        // The first piece is mapped without a check. A 200000-byte text is checked at 65536,
        // 131072 and 196608, and a text of 65536 bytes or fewer is never checked here.
        if (at)
            CheckStop();
        // Each piece goes to wide characters, through the locale mapping, and back, and is then
        // appended to the answer in order.
        out += wideToAnsi(map(ansiToWide(s.data() + at, std::min(kPiece, s.size() - at))));
    }
    return out;
}

std::string upper8(const std::string &s)
{
    return caseMapped8(s, LocaleUpperCase);
}

std::string lower8(const std::string &s)
{
    return caseMapped8(s, LocaleLowerCase);
}

// Only the bytes a to z move, by 32 to A to Z. Bytes above 127 stay as they are, so UpperCase
// leaves accented letters alone where AnsiUpperCase maps them by the locale.
std::string asciiUpper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

std::string asciiLower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

} // namespace

// Gives the compiler the types, constants and declaration text of the routines. Each routine
// declared here has a binding of the same name in bindStandardRoutines. The two IntToHex and the
// two UpCase overloads share one binding each.
void declareStandardRoutines(Compiler &c)
{
    // rfReplaceAll has ordinal 0 and rfIgnoreCase ordinal 1. StringReplace tests the set's members
    // by these ordinals.
    c.AddTypeS("TReplaceFlag", "(rfReplaceAll, rfIgnoreCase)");
    c.AddTypeS("TReplaceFlags", "set of TReplaceFlag");
    // The largest 32-bit signed value, typed Integer.
    c.AddConstant("MaxInt", int64_t(2147483647), "Integer");
    c.AddConstant("sLineBreak", std::u16string(u"\r\n"), "String");
    // Each name-and-code pair below becomes a Word constant in the loop after the table.
    static const std::pair<const char *, int64_t> varTypes[] = {
        {"varEmpty", varEmpty}, {"varNull", varNull}, {"varSmallint", varSmallint}, {"varInteger", varInteger},
        {"varSingle", varSingle}, {"varDouble", varDouble}, {"varCurrency", varCurrency}, {"varDate", varDate},
        {"varOleStr", varOleStr}, {"varDispatch", 9}, {"varError", varError}, {"varBoolean", varBoolean},
        {"varVariant", varVariant}, {"varUnknown", 13}, {"varShortInt", varShortInt}, {"varByte", varByte},
        {"varWord", varWord}, {"varLongWord", varLongWord}, {"varInt64", varInt64}, {"varString", varString},
        {"varUString", varUString}, {"varTypeMask", 0xFFF}, {"varArray", varArray}, {"varByRef", 0x4000},
    };
    for (const auto &[name, value] : varTypes)
        c.AddConstant(name, value, "Word");
    // Each text is compiled as a routine header. The default value of BoolToStr's second parameter
    // is supplied by the declaration, not by the binding.
    static const char *const decls[] = {
        "function IntToStr(Value: Int64): string;",
        "function StrToInt(const S: string): Integer;",
        "function StrToIntDef(const S: string; Default: Integer): Integer;",
        "function StrToInt64(const S: string): Int64;",
        "function StrToInt64Def(const S: string; Default: Int64): Int64;",
        "function TryStrToInt(const S: string; out Value: Integer): Boolean;",
        "function IntToHex(Value: Integer; Digits: Integer): string; overload;",
        "function IntToHex(Value: Int64; Digits: Integer): string; overload;",
        "function UpCase(C: Char): Char; overload;",
        "function UpCase(C: WideChar): WideChar; overload;",
        "function FloatToStr(Value: Extended): string;",
        "function StrToFloat(const S: string): Extended;",
        "function StrToFloatDef(const S: string; Default: Extended): Extended;",
        "function FormatFloat(const Format: string; Value: Extended): string;",
        "function Format(const Format: string; const Args: array of const): string;",
        "function UpperCase(const S: string): string;",
        "function LowerCase(const S: string): string;",
        "function AnsiUpperCase(const S: string): string;",
        "function AnsiLowerCase(const S: string): string;",
        "function Trim(const S: string): string;",
        "function TrimLeft(const S: string): string;",
        "function TrimRight(const S: string): string;",
        "function StringReplace(const S, OldPattern, NewPattern: string; Flags: TReplaceFlags): string;",
        "function StringOfChar(C: Char; Count: Integer): string;",
        "function QuotedStr(const S: string): string;",
        "function CompareStr(const S1, S2: string): Integer;",
        "function CompareText(const S1, S2: string): Integer;",
        "function SameText(const S1, S2: string): Boolean;",
        "function PosEx(const SubStr, S: string; Offset: Integer): Integer;",
        "function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string;",
        "function Sin(const X: Extended): Extended;",
        "function Cos(const X: Extended): Extended;",
        "function ArcTan(const X: Extended): Extended;",
        "function Ln(const X: Extended): Extended;",
        "function Exp(const X: Extended): Extended;",
        "function Int(const X: Extended): Extended;",
        "function Frac(const X: Extended): Extended;",
        "function Pi: Extended;",
        "function Power(const Base, Exponent: Extended): Extended;",
        "function Ceil(const X: Extended): Integer;",
        "function Floor(const X: Extended): Integer;",
        "function Random(const ARange: Integer): Integer;",
        "procedure Randomize;",
        "function VarArrayOf(const Values: array of Variant): Variant;",
        "function VarArrayCreate(const Bounds: array of Integer; VarType: Integer): Variant;",
        "function VarArrayHighBound(const A: Variant; Dim: Integer): Integer;",
        "function VarArrayLowBound(const A: Variant; Dim: Integer): Integer;",
        "function VarArrayDimCount(const A: Variant): Integer;",
        "function VarIsArray(const V: Variant): Boolean;",
        "function VarIsNull(const V: Variant): Boolean;",
        "function VarIsEmpty(const V: Variant): Boolean;",
        "function VarType(const V: Variant): Integer;",
        "function VarToStr(const V: Variant): string;",
        "function Null: Variant;",
        "function Unassigned: Variant;",
        "procedure Abort;",
        "procedure RaiseException(const Msg: string);",
        "function WideUpperCase(const S: WideString): WideString;",
        "function WideLowerCase(const S: WideString): WideString;",
    };
    for (const char *d : decls)
        c.AddFunction(d);
}

// Binds a host lambda to each declared name. Every lambda reads its arguments from HostCall by
// position and answers through one of its Return calls. Failures go through raiseError with an
// exception class name and a message, or through a direct throw for Abort and RaiseException.
void bindStandardRoutines(Executor &x)
{
    x.RegisterDelphiFunction("IntToStr", [](HostCall &c) { c.ReturnAnsi(std::to_string(c.Int(0))); });
    x.RegisterDelphiFunction("StrToInt", [](HostCall &c) {
        int64_t v;
        std::string s = c.Ansi(0);
        // The text is read at width 32 to match the Integer result. An unreadable text raises
        // EConvertError quoting the text, so StrToInt('x') gives "'x' is not a valid integer
        // value".
        if (!TextToInteger(s, v, 32))
            raiseError("EConvertError", "'" + s + "' is not a valid integer value");
        c.Return(v);
    });
    x.RegisterDelphiFunction("StrToIntDef", [](HostCall &c) {
        int64_t v;
        if (!TextToInteger(c.Ansi(0), v, 32))
            v = c.Int(1);
        c.Return(v);
    });
    x.RegisterDelphiFunction("StrToInt64", [](HostCall &c) {
        int64_t v;
        std::string s = c.Ansi(0);
        // The same as StrToInt, but read at width 64 for the Int64 result.
        if (!TextToInteger(s, v, 64))
            raiseError("EConvertError", "'" + s + "' is not a valid integer value");
        c.Return(v);
    });
    x.RegisterDelphiFunction("StrToInt64Def", [](HostCall &c) {
        int64_t v;
        if (!TextToInteger(c.Ansi(0), v, 64))
            v = c.Int(1);
        c.Return(v);
    });
    x.RegisterDelphiFunction("TryStrToInt", [](HostCall &c) {
        int64_t v;
        const bool ok = TextToInteger(c.Ansi(0), v, 32);
        c.SetInt(1, ok ? v : 0);   // a failed read leaves zero, not the caller's old value
        c.ReturnBool(ok);
    });
    x.RegisterDelphiFunction("IntToHex", [](HostCall &c) {
        // a negative value is written as the two's complement of its own size
        uint64_t v = static_cast<uint64_t>(c.Int(0));
        // Both overloads land in this one lambda, so the declared parameter size picks the width.
        // With a 4-byte Integer only the low 32 bits are kept, and -1 gives FFFFFFFF rather than
        // sixteen Fs.
        if (c.ParamInfo(0).type->size == 4)
            v &= 0xFFFFFFFFu;
        char buf[32];
        // Upper-case hex with no leading zeros. Sixteen digits at most, so 32 bytes hold it.
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
        std::string s = buf;
        int64_t digits = c.Int(1);
        // Padding is capped at 64 digits, and a zero or negative Digits pads nothing. Digits never
        // truncates: 255 with 4 gives "00FF", and 0x12345 with 2 still gives "12345".
        if (digits > 64)
            digits = 64;
        if (static_cast<int64_t>(s.size()) < digits)
            s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
        c.ReturnAnsi(s);
    });
    x.RegisterDelphiFunction("UpCase", [](HostCall &c) {
        // Both UpCase overloads share this code. Only codes of a to z change, by 32, and every
        // other code comes back unchanged.
        int64_t ch = c.Int(0);
        c.Return(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    });
    x.RegisterDelphiFunction("FloatToStr", [](HostCall &c) {
        // IsExtended tells the formatter whether the argument came in as Extended, so its output
        // can depend on the argument's precision.
        c.ReturnAnsi(FloatToStr(c.Extended(0), ScriptFormatSettings(), c.IsExtended(0)));
    });
    x.RegisterDelphiFunction("StrToFloat", [](HostCall &c) {
        long double v;
        std::string s = c.Ansi(0);
        // Reading uses the script's format settings, so the decimal separator those settings give
        // is the one expected.
        if (!TextToFloat(s, v, ScriptFormatSettings()))
            raiseError("EConvertError", "'" + s + "' is not a valid floating point value");
        c.ReturnExtended(v);
    });
    x.RegisterDelphiFunction("StrToFloatDef", [](HostCall &c) {
        long double v;
        if (!TextToFloat(c.Ansi(0), v, ScriptFormatSettings()))
            v = c.Extended(1);
        c.ReturnExtended(v);
    });
    x.RegisterDelphiFunction("FormatFloat", [](HostCall &c) { c.ReturnAnsi(FormatFloat(c.Ansi(0), c.Extended(1), ScriptFormatSettings())); });
    x.RegisterDelphiFunction("Format", [](HostCall &c) {
        HostCall::VariantList args;
        // The open array from argument 1 onward is gathered as variants and handed to FormatText
        // as a pointer and a count.
        c.VariantArgs(1, args);
        c.ReturnAnsi(FormatText(c.Ansi(0), args.items.data(), args.items.size(), ScriptFormatSettings()));
    });
    x.RegisterDelphiFunction("UpperCase", [](HostCall &c) { c.ReturnAnsi(asciiUpper(c.Ansi(0))); });
    x.RegisterDelphiFunction("LowerCase", [](HostCall &c) { c.ReturnAnsi(asciiLower(c.Ansi(0))); });
    x.RegisterDelphiFunction("AnsiUpperCase", [](HostCall &c) { c.ReturnAnsi(upper8(c.Ansi(0))); });
    x.RegisterDelphiFunction("AnsiLowerCase", [](HostCall &c) { c.ReturnAnsi(lower8(c.Ansi(0))); });
    // The Wide routines map the whole string in one call, with no pieces and no stop checks
    // between them.
    x.RegisterDelphiFunction("WideUpperCase", [](HostCall &c) { c.ReturnStr(c.Str(0).toUpper()); });
    x.RegisterDelphiFunction("WideLowerCase", [](HostCall &c) { c.ReturnStr(c.Str(0).toLower()); });
    // Left trimming runs first, then right trimming on its answer.
    x.RegisterDelphiFunction("Trim", [](HostCall &c) { c.ReturnAnsi(trimmedRight(trimmedLeft(c.Ansi(0)))); });
    x.RegisterDelphiFunction("TrimLeft", [](HostCall &c) { c.ReturnAnsi(trimmedLeft(c.Ansi(0))); });
    x.RegisterDelphiFunction("TrimRight", [](HostCall &c) { c.ReturnAnsi(trimmedRight(c.Ansi(0))); });
    x.RegisterDelphiFunction("StringReplace", [](HostCall &c) {
        // The set arrives as a list of member ordinals: 0 turns on replace-all and 1 turns on
        // ignore-case. Any other ordinal is ignored.
        QVariantList flags = c.Var(3).toList();
        bool all = false, ignoreCase = false;
        for (const QVariant &f : flags) {
            if (f.toInt() == 0)
                all = true;
            if (f.toInt() == 1)
                ignoreCase = true;
        }
        // the work copies count against the memory bound before they are made (the
        // arguments' own copies are counted by the call, the upper-case ones by upper8
        // while it makes them, then here)
        MemoryReservation work;
        std::string s = c.Ansi(0), from = c.Ansi(1), to = c.Ansi(2);
        // An empty pattern answers S unchanged. An empty needle would otherwise be found at the
        // same position again and again without advancing.
        if (from.empty()) {
            c.ReturnAnsi(s);
            return;
        }
        // When case is ignored, searching runs on upper-case copies of S and the pattern. The
        // slices copied into the answer are still taken from S at the positions found, so the
        // unmatched text keeps its own case.
        const std::string hay = ignoreCase ? upper8(s) : std::string();
        const std::string &text = ignoreCase ? hay : s;
        const std::string needle = ignoreCase ? upper8(from) : from;
        if (ignoreCase)
            work.grow(hay.size() + needle.size());
        // counted first, so that the result's size is known (and bounded) before it is built
        uint32_t steps = 0;
        size_t matches = 0;
        // Without replace-all, the loop ends after the first match, so matches is 0 or 1. With it,
        // each search resumes after the previous match, so matches never overlap: "aaaa" with "aa"
        // counts 2.
        for (size_t at = text.find(needle); at != std::string::npos; at = all ? text.find(needle, at + needle.size()) : std::string::npos) {
            CheckStopEvery(steps);
            ++matches;
        }
        // Worked example: a 10-byte S with 3 matches of "ab" replaced by "xyz" gives 10 + 9 - 6 =
        // 13 bytes.
        const size_t length = s.size() + matches * to.size() - matches * needle.size();
        work.grow(length);
        std::string out;
        out.reserve(length);
        size_t pos = 0;
        // This loop repeats the same searches as the counting loop. Counting matches down stops it
        // after one replacement when replace-all is off.
        for (size_t at = text.find(needle); matches > 0 && at != std::string::npos; at = text.find(needle, at + needle.size())) {
            CheckStopEvery(steps);
            out.append(s, pos, at - pos).append(to);
            pos = at + needle.size();
            --matches;
        }
        // The text after the last replaced match, or all of S when there was none, ends the
        // answer.
        out.append(s, pos, std::string::npos);
        c.ReturnAnsi(out);
    });
    x.RegisterDelphiFunction("StringOfChar", [](HostCall &c) {
        int64_t n = c.Int(1);
        // A count above this bound raises EOutOfMemory before any room is taken. A zero or
        // negative count answers "".
        if (n > 0x7FFFFFF0)
            raiseError("EOutOfMemory", "Out of memory");
        const std::string ch = c.Ansi(0);
        std::string out;
        if (n > 0) {
            // counted before it is made (the answer counts it again as the routine's copy),
            // and made in pieces, so that a stop is noticed while it grows
            MemoryReservation work(static_cast<size_t>(n));
            out.reserve(static_cast<size_t>(n));
            for (int64_t done = 0; done < n; done += kFillPiece) {
                CheckStop();
                // Fills up to 4194304 characters per pass, with a stop check before each pass. A
                // count of 10000000 fills 4194304, 4194304 and then 1611392. An empty Char
                // argument fills with spaces.
                out.append(static_cast<size_t>(std::min<int64_t>(kFillPiece, n - done)), ch.empty() ? ' ' : ch[0]);
            }
        }
        c.ReturnAnsi(out);
    });
    x.RegisterDelphiFunction("QuotedStr", [](HostCall &c) {
        const std::string s = c.Ansi(0);
        // a text of quotes doubles: the answer's room counts before it is made (and again
        // as the routine's copy when it is answered)
        const size_t length = s.size() + 2 + static_cast<size_t>(std::count(s.begin(), s.end(), '\''));
        std::string out;
        {
            MemoryReservation work(length);
            out.reserve(length);
            out += '\'';
            for (char ch : s) {
                out += ch;
                if (ch == '\'')
                    out += '\'';
            }
            out += '\'';
        }
        c.ReturnAnsi(out);
    });
    x.RegisterDelphiFunction("CompareStr", [](HostCall &c) {
        std::string a = c.Ansi(0), b = c.Ansi(1);
        // std::string compares bytes as unsigned char values. The answer is only ever -1, 0 or 1,
        // never a difference of character codes.
        c.Return(a < b ? -1 : a > b ? 1 : 0);
    });
    x.RegisterDelphiFunction("CompareText", [](HostCall &c) {
        // Both texts are folded to ASCII upper case before comparing. Bytes outside a to z keep
        // their codes, so '_' (0x5F) sorts after every letter.
        std::string a = asciiUpper(c.Ansi(0)), b = asciiUpper(c.Ansi(1));
        c.Return(a < b ? -1 : a > b ? 1 : 0);
    });
    x.RegisterDelphiFunction("SameText", [](HostCall &c) { c.ReturnBool(asciiUpper(c.Ansi(0)) == asciiUpper(c.Ansi(1))); });
    x.RegisterDelphiFunction("PosEx", [](HostCall &c) {
        std::string sub = c.Ansi(0), s = c.Ansi(1);
        int64_t off = c.Int(2);
        // Offset counts from 1. An offset below 1 or past the end, or an empty SubStr, answers 0
        // without searching.
        if (off < 1 || sub.empty() || off > static_cast<int64_t>(s.size())) {
            c.Return(0);
            return;
        }
        // The search starts at the 0-based index off - 1, and a hit is answered 1-based.
        // PosEx('b', 'abcb', 3) finds index 3 and answers 4.
        size_t at = s.find(sub, static_cast<size_t>(off - 1));
        c.Return(at == std::string::npos ? 0 : static_cast<int64_t>(at + 1));
    });
    x.RegisterDelphiFunction("BoolToStr", [](HostCall &c) {
        bool b = c.Bool(0);
        // Without UseBoolStrs the answers are the numeric texts "-1" and "0".
        c.ReturnAnsi(c.Bool(1) ? (b ? "True" : "False") : (b ? "-1" : "0"));
    });
    // computed in Extended, as their declarations have it
    auto math = [&](const char *name, long double (*f)(long double)) {
        x.RegisterDelphiFunction(name, [f](HostCall &c) {
            long double r = f(c.Extended(0));
            if (std::isnan(r))
                raiseError("EInvalidOp", "Invalid floating point operation");
            c.ReturnExtended(r);
        });
    };
    math("Sin", [](long double v) { return std::sin(v); });
    math("Cos", [](long double v) { return std::cos(v); });
    math("ArcTan", [](long double v) { return std::atan(v); });
    math("Ln", [](long double v) { return v <= 0 ? std::nanl("") : std::log(v); });
    math("Exp", [](long double v) { return checkedExp(v); });
    math("Int", [](long double v) { return std::trunc(v); });
    // The sign is kept: Frac(-2.75) is -0.75, because trunc moves toward zero.
    math("Frac", [](long double v) { return v - std::trunc(v); });
    x.RegisterDelphiFunction("Pi", [](HostCall &c) { c.ReturnExtended(3.141592653589793238462643383279502884L); });
    x.RegisterDelphiFunction("Power", [](HostCall &c) { c.ReturnExtended(checkedPower(c.Extended(0), c.Extended(1))); });
    // Ceil and Floor read the argument through Float, not Extended, and cast the rounded value to
    // int64. Ceil(2.1) is 3, and Floor(-2.1) is -3.
    x.RegisterDelphiFunction("Ceil", [](HostCall &c) { c.Return(static_cast<int64_t>(std::ceil(c.Float(0)))); });
    x.RegisterDelphiFunction("Floor", [](HostCall &c) { c.Return(static_cast<int64_t>(std::floor(c.Float(0)))); });
    x.RegisterDelphiFunction("Random", [](HostCall &c) {
        int64_t range = c.Int(0);
        // A non-positive range answers 0 without drawing, so the engine's sequence does not
        // advance.
        if (range <= 0) {
            c.Return(0);
            return;
        }
        // Both ends of the distribution are included, so a range of 10 gives 0 to 9.
        std::uniform_int_distribution<int64_t> dist(0, range - 1);
        c.Return(dist(randomEngine()));
    });
    x.RegisterDelphiFunction("Randomize", [](HostCall &) {
        // The steady clock's tick count, cast to unsigned, becomes the new seed.
        randomEngine().seed(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    });
    x.RegisterDelphiFunction("VarArrayOf", [](HostCall &c) { c.ReturnVar(c.OpenArray(0)); });
    x.RegisterDelphiFunction("VarArrayCreate", [](HostCall &c) {
        // Bounds holds a low and a high bound for each dimension.
        QVariantList b = c.OpenArray(0);
        // The list must hold an even, non-zero count of bounds: [1, 5] makes one dimension and [0,
        // 2, 1, 3] makes two.
        if (b.isEmpty() || b.size() % 2 != 0)
            raiseError("EVariantError", "Variant array bounds must come in pairs of low and high bounds");
        std::vector<VarArrayBound> bounds;
        for (qsizetype k = 0; k < b.size(); k += 2)
            bounds.push_back({b[k].toLongLong(), b[k + 1].toLongLong() - b[k].toLongLong() + 1});
        int64_t type = c.Int(1);
        // Only the low 16 bits of VarType are kept. The array is built straight into the call's
        // result storage.
        varMakeArray(static_cast<Variant *>(c.ResultData()), bounds.data(), bounds.size(), static_cast<uint16_t>(type & 0xFFFF));
    });
    // Shared by the two bound routines. It requires an array flag and an array block, and a
    // 1-based dimension within its count, then returns a reference into the array's bound table.
    auto dimension = [](HostCall &c) -> const VarArrayBound & {
        const auto *v = static_cast<const Variant *>(c.Data(0));
        if (!(v->vt & varArray) || !v->a)
            raiseError("EVariantError", "Variant is not an array");
        int64_t dim = c.Int(1);
        if (dim < 1 || dim > v->a->dims)
            raiseError("EVariantError", "Variant array has no dimension " + std::to_string(dim));
        return varArrayBounds(v->a)[dim - 1];
    };
    x.RegisterDelphiFunction("VarArrayHighBound", [dimension](HostCall &c) {
        const VarArrayBound &b = dimension(c);
        // The high bound comes back from low and count: low 1 with count 5 gives 5.
        c.Return(b.low + b.count - 1);
    });
    x.RegisterDelphiFunction("VarArrayLowBound", [dimension](HostCall &c) { c.Return(dimension(c).low); });
    x.RegisterDelphiFunction("VarArrayDimCount", [](HostCall &c) {
        const auto *v = static_cast<const Variant *>(c.Data(0));
        // A variant that is not an array, or has no array block, answers 0 dimensions rather than
        // raising.
        c.Return((v->vt & varArray) && v->a ? v->a->dims : 0);
    });
    // Only the array flag bit is tested here, where VarArrayDimCount also needs the array block.
    x.RegisterDelphiFunction("VarIsArray", [](HostCall &c) { c.ReturnBool((static_cast<const Variant *>(c.Data(0))->vt & varArray) != 0); });
    x.RegisterDelphiFunction("VarIsNull", [](HostCall &c) { c.ReturnBool(static_cast<const Variant *>(c.Data(0))->vt == varNull); });
    x.RegisterDelphiFunction("VarIsEmpty", [](HostCall &c) { c.ReturnBool(static_cast<const Variant *>(c.Data(0))->vt == varEmpty); });
    x.RegisterDelphiFunction("VarType", [](HostCall &c) { c.Return(static_cast<const Variant *>(c.Data(0))->vt); });
    x.RegisterDelphiFunction("VarToStr", [](HostCall &c) {
        const auto *v = static_cast<const Variant *>(c.Data(0));
        // A Null variant gives "", and every other type goes through varToAnsi.
        c.ReturnAnsi(v->vt == varNull ? std::string() : varToAnsi(v));
    });
    x.RegisterDelphiFunction("Null", [](HostCall &c) {
        auto *v = static_cast<Variant *>(c.ResultData());
        // The result storage is cleared before it is marked Null.
        varClear(v);
        v->vt = varNull;
    });
    // Unassigned answers by clearing the result storage and nothing more.
    x.RegisterDelphiFunction("Unassigned", [](HostCall &c) { varClear(static_cast<Variant *>(c.ResultData())); });
    // Abort throws its EAbort script exception directly, without going through raiseError.
    x.RegisterDelphiFunction("Abort", [](HostCall &) { throw ScriptException(QStringLiteral("EAbort"), QStringLiteral("Operation aborted")); });
    x.RegisterDelphiFunction("RaiseException", [](HostCall &c) {
        // The message becomes a new script object of class Exception, thrown wrapped in a
        // RaiseObject.
        throw RaiseObject{c.Exec().newException("Exception", c.Ansi(0), false)};
    });
}

} // namespace pas
