// The number, date and text routines as scripts call them: each answers what the C++
// routine behind it answers for the same arguments, and the string cells scripts pass
// as integers never let a script name memory.

#include "HelperOyUtils.h"
#include "OYAlphaControl.h"
#include "OyGenelU.h"
#include "RoutineTestSupport.h"
#include "SerialDate.h"
#include "ShortCuts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <limits>
#include <stdexcept>

namespace {

using testsupport::RoutineScript;

// One general component and one compiled script for the whole file: compiling with every
// class imported is the slow part.
// The component and script are never freed; the folder is removed when the process ends.
struct Shared {
    // The component that the value rows' expected lambdas call, and that every RoutineScript in
    // this file is built with.
    std::unique_ptr<TOyGenelCmp> genel;
    // Stays empty until script() compiles it on first use, and is reset to empty when that compile
    // fails.
    std::unique_ptr<RoutineScript> script;
};

// The lambda runs once, on the first call. It creates the QApplication and points the executable
// path into the temporary folder before making TOyGenelCmp, so the component is made after the
// path is set. Every test calls this, directly or through script(), before it builds a script.
Shared &shared()
{
    static QTemporaryDir dir;
    static Shared *s = [] {
        testsupport::Application();
        auto *made = new Shared;
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("app/program")));
        made->genel = std::make_unique<TOyGenelCmp>();
        return made;
    }();
    return *s;
}

// Compares with a loose rule on purpose. Lists match element by element, recursively. If either
// side is a string, both are compared as text, so int 4 and "4" match. A bool matches only another
// bool. Anything else is compared as a double, so int 2 matches 2.0, and NaN matches NaN, which
// plain == would reject.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::QVariantList || b.typeId() == QMetaType::QVariantList) {
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!sameValue(la[i], lb[i]))
                return false;
        return true;
    }
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool)
        return a.typeId() == b.typeId() && a.toBool() == b.toBool();
    const double x = a.toDouble(), y = b.toDouble();
    return x == y || (std::isnan(x) && std::isnan(y));
}

// Prints the type name with the value, so a failure tells int(9) apart from QString(9). A list
// prints as "[int(1), QString(b), double(2.5)]".
QString show(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &e : v.toList())
            parts << show(e);
        return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), v.toString());
}

// The expected value comes from the C++ routine on the shared component, or from a literal where
// the answer is fixed, so each row checks that the script binding matches its C++ counterpart.
struct ValueCase {
    const char *what;
    const char *body;   // statements of a function that sets Result (a Variant)
    std::function<QVariant(TOyGenelCmp &)> expected;
};

// A row's position in this array becomes its script function's name R<index>, and its test is
// looked up by the same index, so rows can be added or reordered freely.
const ValueCase kValueCases[] = {
    {"Min picks the smaller", "Result := Min(2.5, -1);", [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::OyMin(2.5, -1, false)); }},
    {"Min counts a zero as the minimum", "Result := Min(0, 5);", [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::OyMin(0, 5, false)); }},
    {"Min of equal values is that value", "Result := Min(2, 2);", [](TOyGenelCmp &) { return QVariant(2.0); }},
    {"Max picks the larger", "Result := Max(3, 7.5);", [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::OyMax(3, 7.5)); }},
    {"Max of equal values is that value", "Result := Max(-2, -2);", [](TOyGenelCmp &) { return QVariant(-2.0); }},
    {"Max with zero", "Result := Max(0, -4);", [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::OyMax(0, -4)); }},
    {"Ceil up", "Result := Ceil(1.2);", [](TOyGenelCmp &) { return QVariant(std::ceil(1.2)); }},
    {"Ceil of a negative", "Result := Ceil(-1.2);", [](TOyGenelCmp &) { return QVariant(std::ceil(-1.2)); }},
    {"Floor of a negative", "Result := Floor(-1.2);", [](TOyGenelCmp &) { return QVariant(std::floor(-1.2)); }},
    {"Frac keeps the sign", "Result := Frac(-1.75);", [](TOyGenelCmp &) { return QVariant(-1.75 - std::trunc(-1.75)); }},
    {"Exp", "Result := Exp(1);", [](TOyGenelCmp &) { return QVariant(std::exp(1.0)); }},
    {"Int cuts toward zero", "Result := Int(-2.7);", [](TOyGenelCmp &) { return QVariant(std::trunc(-2.7)); }},
    {"Power", "Result := Power(2, 10);", [](TOyGenelCmp &) { return QVariant(std::pow(2.0, 10.0)); }},
    {"Power of zero to zero", "Result := Power(0, 0);", [](TOyGenelCmp &) { return QVariant(std::pow(0.0, 0.0)); }},
    {"Power of zero to a negative is its pole", "Result := Power(0, -1);", [](TOyGenelCmp &) { return QVariant(std::numeric_limits<double>::infinity()); }},
    {"Sqrt", "Result := Sqrt(2);", [](TOyGenelCmp &) { return QVariant(std::sqrt(2.0)); }},
    {"IfThen true", "Result := IfThen(True, 4, 9);", [](TOyGenelCmp &) { return QVariant(4); }},
    {"IfThen false", "Result := IfThen(1 > 2, 4, 9);", [](TOyGenelCmp &) { return QVariant(9); }},
    {"IfThenStr", "Result := IfThenStr(False, 'evet', 'hayır');", [](TOyGenelCmp &) { return QVariant(QStringLiteral("hayır")); }},
    {"SayiYuvarla", "Result := SayiYuvarla(2.345, 2, 0);", [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::SayiYuvarla(2.345, 2, 0)); }},
    {"SayiYuvarla another kind", "Result := SayiYuvarla(17.3, 5, 1);", [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::SayiYuvarla(17.3, 5, 1)); }},
    {"OyFrac", "Result := OyFrac(3.3);", [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::OyFrac(3.3)); }},
    {"SQLSayiCevir", "Result := SQLSayiCevir(1234.5);", [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::SQLSayiCevir(1234.5)); }},
    {"IsNumeric of a number", "Result := IsNumeric('-42');", [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::IsNumeric(QStringLiteral("-42"))); }},
    {"IsNumeric of a word", "Result := IsNumeric('12a');", [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::IsNumeric(QStringLiteral("12a"))); }},
    {"KesisenSureInt", "Result := KesisenSureInt(45000.25, 45000.5, 45000.375, 45001);",
     [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::KesisenSureInt(45000.25, 45000.5, 45000.375, 45001)); }},
    {"KesisenSureExt", "Result := KesisenSureExt(1, 5, 3, 9);", [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::KesisenSureExt(1, 5, 3, 9)); }},
    {"OyIfThenV true", "Result := OyIfThenV(True, 'a', 2);",
     [](TOyGenelCmp &) { return TOyGenelCmp::OyIfThenV(true, QStringLiteral("a"), 2); }},
    {"OyIfThenV false", "Result := OyIfThenV(False, 'a', 2);",
     [](TOyGenelCmp &) { return TOyGenelCmp::OyIfThenV(false, QStringLiteral("a"), 2); }},
    {"NumaraUret", "Result := NumaraUret(42, 6);", [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::NumaraUret(42, 6)); }},
    {"AnalizGunBul on whole days", "Result := AnalizGunBul(1, 45000.75, 45010.9);",
     [](TOyGenelCmp &g) {
         // The script passes 45000.75 and 45010.9, while the expected value uses 45000 and 45010.
         // The row passes only if the script routine drops the day fractions before it computes.
         double yilSira = 45010;
         return QVariant(g.AnalizGunBul(1, 45000, yilSira));
     }},
    {"SayiyiYaziyaCevir", "Result := SayiyiYaziyaCevir(1250.5, 2, 'TL', 'Kr');",
     [](TOyGenelCmp &g) { return QVariant(g.SayiyiYaziyaCevir(1250.5, 2, QStringLiteral("TL"), QStringLiteral("Kr"))); }},
    {"SayiyiYaziyaCevirEng", "Result := SayiyiYaziyaCevirEng(21.75, 2, 'dollar', 'cent');",
     [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::SayiyiYaziyaCevirEng(21.75, 2, QStringLiteral("dollar"), QStringLiteral("cent"))); }},
    {"SureyiYaziyaCevir", "Result := SureyiYaziyaCevir(90061);", [](TOyGenelCmp &g) { return QVariant(g.SureyiYaziyaCevir(90061)); }},
    {"AnalizGunBulDB", "Result := AnalizGunBulDB('2202403');",
     [](TOyGenelCmp &g) { return QVariant(g.AnalizGunBulDB(QStringLiteral("2202403"))); }},
    {"YearOf", "Result := YearOf(EncodeDate(2021, 1, 1) + EncodeTime(13, 45, 30, 250));", [](TOyGenelCmp &) { return QVariant(2021); }},
    {"MonthOf", "Result := MonthOf(EncodeDate(2021, 7, 9));", [](TOyGenelCmp &) { return QVariant(7); }},
    {"WeekOf the last year's week", "Result := WeekOf(EncodeDate(2021, 1, 1));",
     [](TOyGenelCmp &) { return QVariant(QDate(2021, 1, 1).weekNumber()); }},
    {"DayOf", "Result := DayOf(EncodeDate(2021, 7, 9));", [](TOyGenelCmp &) { return QVariant(9); }},
    {"HourOf", "Result := HourOf(EncodeDate(2021, 1, 1) + EncodeTime(13, 45, 30, 250));", [](TOyGenelCmp &) { return QVariant(13); }},
    {"MinuteOf", "Result := MinuteOf(EncodeDate(2021, 1, 1) + EncodeTime(13, 45, 30, 250));", [](TOyGenelCmp &) { return QVariant(45); }},
    {"SecondOf", "Result := SecondOf(EncodeDate(2021, 1, 1) + EncodeTime(13, 45, 30, 250));", [](TOyGenelCmp &) { return QVariant(30); }},
    {"MilliSecondOf", "Result := MilliSecondOf(EncodeDate(2021, 1, 1) + EncodeTime(13, 45, 30, 250));",
     [](TOyGenelCmp &) { return QVariant(250); }},
    {"a time rounding to midnight is the next day", "Result := DayOf(45000.9999999999);",
     [](TOyGenelCmp &) { return QVariant(DaySerial::ToDate(45001).day()); }},
    {"before 1899-12-30 the fraction counts forward", "Result := HourOf(-1.25);", [](TOyGenelCmp &) { return QVariant(6); }},
    {"VarArrayOf", "Result := VarArrayOf([1, 'b', 2.5]);",
     [](TOyGenelCmp &) { return QVariant(QVariantList{1, QStringLiteral("b"), 2.5}); }},
    {"Point", "Result := PointText(3, -4);", [](TOyGenelCmp &) { return QVariant(QStringLiteral("3,-4")); }},
    {"FUPEng", "Result := FUPEng('çığır Öğe');", [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::FUPEng(QStringLiteral("çığır Öğe"))); }},
    {"OyUpperCase", "Result := OyUpperCase('istanbul ılık');",
     [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::OyUpperCase(QStringLiteral("istanbul ılık"))); }},
    {"MadSifreCoz reads MadSifrele", "Result := MadSifreCoz(MadSifrele('Gizli metin', 'anahtar'), 'anahtar');",
     [](TOyGenelCmp &) { return QVariant(QStringLiteral("Gizli metin")); }},
    {"MadSifreCoz under another key", "Result := MadSifreCoz(MadSifrele('Gizli metin', 'anahtar'), 'başka');",
     [](TOyGenelCmp &) {
         // Under the wrong key the expected text is whatever the C++ decoder gives for those same
         // inputs, not the original text, so the script must reproduce that exact output.
         return QVariant(TOyGenelCmp::MadSifreCoz(TOyGenelCmp::MadSifrele(QStringLiteral("Gizli metin"), QStringLiteral("anahtar")),
                                                  QStringLiteral("başka")));
     }},
    {"_ translates", "Result := _('Kaydet');", [](TOyGenelCmp &g) { return QVariant(g._(QStringLiteral("Kaydet"))); }},
    {"AdSoyadAyir first names", "Result := AdSoyadAyir('Ali Veli Can', 1);",
     [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::AdSoyadAyir(QStringLiteral("Ali Veli Can"), 1)); }},
    {"AdSoyadAyir surname", "Result := AdSoyadAyir('Ali Veli Can', 2);",
     [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::AdSoyadAyir(QStringLiteral("Ali Veli Can"), 2)); }},
    {"CheckTCNoA valid", "Result := CheckTCNoA('10000000146');",
     [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::CheckTCNoA(QStringLiteral("10000000146"))); }},
    {"CheckTCNoA invalid", "Result := CheckTCNoA('12345678901');",
     [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::CheckTCNoA(QStringLiteral("12345678901"))); }},
    {"CepTelKontrol", "Result := CepTelKontrol('0532 123 45 67');",
     [](TOyGenelCmp &g) { return QVariant(g.CepTelKontrol(QStringLiteral("0532 123 45 67"))); }},
    {"CepTelHarfDuzelt", "Result := CepTelHarfDuzelt('Çay & \"şeker\"');",
     [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::CepTelHarfDuzelt(QStringLiteral("Çay & \"şeker\""))); }},
    {"GetValueItems", "Result := GetValueItems('a; b ;c', 2, ';');",
     [](TOyGenelCmp &) { return QVariant(TOyGenelCmp::GetValueItems(QStringLiteral("a; b ;c"), 2, QStringLiteral(";"))); }},
    {"OyIn found", "Result := OyIn('b', ['a', 'b']);", [](TOyGenelCmp &) { return QVariant(true); }},
    {"OyIn not found", "Result := OyIn('B', ['a', 'b']);", [](TOyGenelCmp &) { return QVariant(false); }},
    {"Base64Encode of UTF-8 bytes", "Result := Base64Encode('Çağrı');",
     [](TOyGenelCmp &) { return QVariant(QString::fromLatin1(QStringLiteral("Çağrı").toUtf8().toBase64())); }},
    {"Base64Decode ignores line breaks", "Result := Base64Decode('w4dh' + #13#10 + 'xJ9yxLE=');",
     [](TOyGenelCmp &) { return QVariant(QString::fromUtf8(QByteArray::fromBase64("w4dhxJ9yxLE="))); }},
    {"Base64 round trip", "Result := Base64Decode(Base64Encode('Şu ölçü'));", [](TOyGenelCmp &) { return QVariant(QStringLiteral("Şu ölçü")); }},
    {"Base64 of nothing", "Result := Base64Encode('') + Base64Decode('');", [](TOyGenelCmp &) { return QVariant(QString()); }},
    {"StringToLineText joins with CR LF", "Result := StringToLineText(['a', 'b', 'c']);",
     [](TOyGenelCmp &) { return QVariant(QStringLiteral("a\r\nb\r\nc")); }},
    {"StringToLineText of one item has no break", "Result := StringToLineText(['tek']);", [](TOyGenelCmp &) { return QVariant(QStringLiteral("tek")); }},
    {"StringToLineText of none", "Result := StringToLineText([]);", [](TOyGenelCmp &) { return QVariant(QString()); }},
    {"TextToShortCut Ctrl", "Result := TextToShortCut('Ctrl+S');",
     [](TOyGenelCmp &) { return QVariant(int(platform::TextToShortCutCode(QStringLiteral("Ctrl+S")))); }},
    {"TextToShortCut gives key + $2000 Shift + $8000 Alt", "Result := TextToShortCut('Shift+Alt+F5');",
     [](TOyGenelCmp &) { return QVariant(0x74 + 0x2000 + 0x8000); }},
    {"TextToShortCut of nothing", "Result := TextToShortCut('');", [](TOyGenelCmp &) { return QVariant(0); }},
    {"OrdToChar", "Result := OrdToChar(65);", [](TOyGenelCmp &) { return QVariant(QStringLiteral("A")); }},
    {"OrdToChar of a Turkish letter", "Result := OrdToChar($011F);", [](TOyGenelCmp &) { return QVariant(QStringLiteral("ğ")); }},
};

// The statement becomes the body of procedure E<index>. The test passes when running it raises a
// script exception whose class name equals exceptionClass.
struct ErrorCase {
    const char *what;
    const char *statement;
    const char *exceptionClass;
};

// Ceil(3e9) and Floor(-3e9) lie outside the 32-bit Integer range of plus or minus about 2.1e9, and
// Ceil of NaN has no integer at all, so all three are expected to raise EIntOverflow.
const ErrorCase kErrorCases[] = {
    {"a number that is no cell", "PStringToStr(123456);", "EInvalidPointer"},
    {"an object handle's number", "PStringToStr(1);", "EInvalidPointer"},
    {"nil is no string", "PStringToStr(0);", "EInvalidPointer"},
    {"nil is no string to release", "PStringToStrAndDispose(0);", "EInvalidPointer"},
    {"a negative number", "PCharToStr(-8);", "EInvalidPointer"},
    {"releasing a made-up cell", "PDispose($7FFFFFFF);", "EInvalidPointer"},
    {"writing a made-up cell", "StrToPString(12, 'x');", "EInvalidPointer"},
    {"Ceil past Integer", "Ceil(3e9);", "EIntOverflow"},
    {"Floor past Integer", "Floor(-3e9);", "EIntOverflow"},
    {"Ceil of not a number", "Ceil(Sqrt(-1));", "EIntOverflow"},
    {"OrdToChar below 0", "OrdToChar(-1);", "ERangeError"},
    {"OrdToChar past a character", "OrdToChar(65536);", "ERangeError"},
    {"Base64Decode of other letters", "Base64Decode('@@@@');", "EConvertError"},
    {"a date past 9999", "YearOf(3000000);", "EConvertError"},
    {"Exp past an Extended", "Exp(100000);", "EOverflow"},
    {"Power past an Extended", "Power(10, 5000);", "EOverflow"},
};

// For index 3 this gives "function R3: Variant; begin Result := Max(3, 7.5); end;".
QString valueFunction(size_t i)
{
    return QStringLiteral("function R%1: Variant; begin %2 end;").arg(i).arg(QString::fromUtf8(kValueCases[i].body));
}

// For index 7 this gives "procedure E7; begin Ceil(3e9); end;".
QString errorProcedure(size_t i)
{
    return QStringLiteral("procedure E%1; begin %2 end;").arg(i).arg(QString::fromUtf8(kErrorCases[i].statement));
}

// Wrappers that the cell, random, tick and point tests call with plain values. StrToPString with 0
// makes a new cell, and with an existing cell rewrites it. Zeroed stores text with a zero
// character in the middle. Each spread function draws N values and returns the lowest and highest
// as "lo,hi", starting from MaxInt and -MaxInt so the first draw sets both.
const char *const kCellScript = R"(
function NewCell(S: String): Integer; begin Result := StrToPString(0, S); end;
function SetCell(C: Integer; S: String): Integer; begin Result := StrToPString(C, S); end;
function ReadCell(C: Integer): String; begin Result := PStringToStr(C); end;
function ReadPChar(C: Integer): String; begin Result := PCharToStr(C); end;
function TakeCell(C: Integer): String; begin Result := PStringToStrAndDispose(C); end;
procedure FreeCell(C: Integer); begin PDispose(C); end;
function Zeroed: Integer; begin Result := StrToPString(0, 'ab' + #0 + 'cd'); end;
function RandomSpread(N, Range: Integer): String;
var i, v, lo, hi: Integer;
begin
  lo := MaxInt; hi := -MaxInt;
  for i := 1 to N do begin v := Random(Range); if v < lo then lo := v; if v > hi then hi := v; end;
  Result := IntToStr(lo) + ',' + IntToStr(hi);
end;
function RangeSpread(N, AFrom, ATo: Integer): String;
var i, v, lo, hi: Integer;
begin
  lo := MaxInt; hi := -MaxInt;
  for i := 1 to N do begin v := RandomRange(AFrom, ATo); if v < lo then lo := v; if v > hi then hi := v; end;
  Result := IntToStr(lo) + ',' + IntToStr(hi);
end;
procedure Reseed; begin Randomize; end;
function Ticks: Cardinal; begin Result := GetTickCount; end;
function PointText(X, Y: Integer): String;
var P: TPoint;
begin
  P := Point(X, Y);
  Result := IntToStr(P.X) + ',' + IntToStr(P.Y);
end;
)";

RoutineScript &script()
{
    Shared &s = shared();
    // Every value function, every error procedure and the cell script are joined into one source,
    // so the whole file pays for a single compile.
    if (!s.script) {
        QStringList lines{QString::fromUtf8(kCellScript)};
        for (size_t i = 0; i < std::size(kValueCases); ++i)
            lines << valueFunction(i);
        for (size_t i = 0; i < std::size(kErrorCases); ++i)
            lines << errorProcedure(i);
        s.script = std::make_unique<RoutineScript>(s.genel.get());
        const ::testing::AssertionResult compiled = s.script->Compile(lines.join(QLatin1Char('\n')));
        // On failure the script is reset before the throw, so each later caller tries the compile
        // again and fails the same way instead of reaching an empty pointer. The throw ends the
        // calling test, and gtest reports it as a failure.
        if (!compiled) {
            ADD_FAILURE() << compiled.message();
            s.script.reset();
            throw std::runtime_error("the routine script does not compile");
        }
    }
    return *s.script;
}

// A test name from a row's description: its words run together, letters and digits only.
std::string rowName(const char *what)
{
    // For example, "Ceil past Integer" becomes "CeilPastInteger" and "_ translates" becomes
    // "Translates". Any other byte, including each byte of a UTF-8 letter, is dropped and starts a
    // new capitalized word. The ch < 0x80 test keeps the locale from accepting high bytes as
    // letters, which gtest's parameter names would not allow.
    std::string name;
    bool upper = true;
    for (const char *p = what; *p; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (std::isalnum(ch) && ch < 0x80) {
            name += upper ? static_cast<char>(std::toupper(ch)) : static_cast<char>(ch);
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// The parameter is a row index into kValueCases.
class NumberTextValue : public ::testing::TestWithParam<size_t> {};

TEST_P(NumberTextValue, AnswersAsItsRoutine)
{
    const ValueCase &c = kValueCases[GetParam()];
    SCOPED_TRACE(c.what);
    // Runs the script function R<index>. The Latin-1 byte array lives until the end of the whole
    // expression, so the pointer stays valid for the call.
    const QVariant got = script().Call(QStringLiteral("R%1").arg(GetParam()).toLatin1().constData());
    const QVariant want = c.expected(*shared().genel);
    // On a mismatch the message shows the script source of the row and both values with their
    // types.
    EXPECT_TRUE(sameValue(got, want)) << c.body << "\n got " << show(got).toStdString() << "\nwant " << show(want).toStdString();
}

// One test per row, named from the row's description by rowName instead of by its index.
INSTANTIATE_TEST_SUITE_P(Rows, NumberTextValue, ::testing::Range<size_t>(0, std::size(kValueCases)),
                         [](const ::testing::TestParamInfo<size_t> &i) { return rowName(kValueCases[i.param].what); });

class NumberTextError : public ::testing::TestWithParam<size_t> {};

TEST_P(NumberTextError, IsAScriptErrorOfItsClass)
{
    const ErrorCase &c = kErrorCases[GetParam()];
    SCOPED_TRACE(c.what);
    // Only pas::ScriptException is caught. Reaching ADD_FAILURE means the statement ran without
    // raising, and any other exception type goes on to gtest as an error of its own.
    try {
        script().Call(QStringLiteral("E%1").arg(GetParam()).toLatin1().constData());
        ADD_FAILURE() << c.statement << " raised nothing";
    } catch (const pas::ScriptException &e) {
        EXPECT_EQ(e.className().toStdString(), c.exceptionClass) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, NumberTextError, ::testing::Range<size_t>(0, std::size(kErrorCases)),
                         [](const ::testing::TestParamInfo<size_t> &i) { return rowName(kErrorCases[i.param].what); });

// The brief's case: a new cell at address 0, read back, rewritten in place, and taken
// with its release; afterwards its number is dead for every routine.
TEST(OyPsNumberRoutinesTest, StringCellLivesFromStoreToRelease)
{
    RoutineScript &s = script();
    const int cell = s.Call("NewCell", {QStringLiteral("Merhaba dünya")}).toInt();
    // A new cell is numbered 1 or higher, because 0 stands for nil.
    ASSERT_GE(cell, 1);
    EXPECT_EQ(s.Call("ReadCell", {cell}).toString(), QStringLiteral("Merhaba dünya"));
    EXPECT_EQ(s.Call("ReadPChar", {cell}).toString(), QStringLiteral("Merhaba dünya"));
    // Rewriting an existing cell returns the same number instead of making a new one.
    EXPECT_EQ(s.Call("SetCell", {cell, QStringLiteral("Yeni")}).toInt(), cell) << "an existing cell is rewritten, not replaced";
    EXPECT_EQ(s.Call("ReadCell", {cell}).toString(), QStringLiteral("Yeni"));
    const int other = s.Call("NewCell", {QStringLiteral("İkinci")}).toInt();
    EXPECT_NE(other, cell);
    // TakeCell returns the text and releases the cell in one step. The three checks after it show
    // that its number is then refused for reading, for releasing and for writing.
    EXPECT_EQ(s.Call("TakeCell", {cell}).toString(), QStringLiteral("Yeni"));
    EXPECT_THROW(s.Call("ReadCell", {cell}), pas::ScriptException) << "read after release";
    EXPECT_THROW(s.Call("FreeCell", {cell}), pas::ScriptException) << "released twice";
    EXPECT_THROW(s.Call("SetCell", {cell, QStringLiteral("x")}), pas::ScriptException) << "written after release";
    EXPECT_EQ(s.Call("ReadCell", {other}).toString(), QStringLiteral("İkinci")) << "releasing one cell left another alone";
    s.Call("FreeCell", {other});
    EXPECT_THROW(s.Call("ReadPChar", {other}), pas::ScriptException);
    s.Call("FreeCell", {0});   // releasing nil does nothing
    EXPECT_EQ(s.Call("ReadPChar", {0}).toString(), QString()) << "a nil text is empty";
}

// A zero-terminated read stops at the first zero character; the string read does not.
TEST(OyPsNumberRoutinesTest, PCharReadEndsAtTheFirstZero)
{
    RoutineScript &s = script();
    // Zeroed returns a new cell holding "ab", a zero character and "cd", and the test releases
    // that cell at its end.
    const int cell = s.Call("Zeroed").toInt();
    EXPECT_EQ(s.Call("ReadPChar", {cell}).toString(), QStringLiteral("ab"));
    EXPECT_EQ(s.Call("ReadCell", {cell}).toString(), QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    s.Call("FreeCell", {cell});
}

// Cells belong to the program, not to one script: a number made by one host's script
// reads in another's (texts travel between hosts through message parameters).
TEST(OyPsNumberRoutinesTest, CellsPassBetweenScripts)
{
    RoutineScript &first = script();
    // A second script built on the same component but compiled from only the cell wrappers. A cell
    // made through the first script is taken through this one, and the first then finds it
    // released.
    RoutineScript second(shared().genel.get());
    ASSERT_TRUE(second.Compile(QString::fromUtf8(kCellScript)));
    const int cell = first.Call("NewCell", {QStringLiteral("Paylaşılan")}).toInt();
    EXPECT_EQ(second.Call("TakeCell", {cell}).toString(), QStringLiteral("Paylaşılan"));
    EXPECT_THROW(first.Call("ReadCell", {cell}), pas::ScriptException);
}

// Without a general component the routines that need one are a script error; the others
// still answer.
TEST(OyPsNumberRoutinesTest, WithoutGeneralComponentOnlyItsRoutinesFail)
{
    // Called only so the QApplication and the executable path exist before the bare script is
    // built.
    shared();
    // Built with no component, so SureyiYaziyaCevir must raise a script error while Max still
    // answers like OyMax.
    RoutineScript bare(nullptr);
    ASSERT_TRUE(bare.Compile(QStringLiteral("function Words: String; begin Result := SureyiYaziyaCevir(60); end;\n"
                                            "function Larger: Extended; begin Result := Max(1, 2); end;")));
    EXPECT_THROW(bare.Call("Words"), pas::ScriptException);
    EXPECT_EQ(bare.Call("Larger").toDouble(), TOyGenelCmp::OyMax(1, 2));
}

// Runs proc with args, and every drawn value must lie between lowest and highest with both bounds
// reached.
struct SpreadCase {
    const char *what;
    const char *proc;
    QVariantList args;   // N first
    int lowest;          // the bounds every value keeps, both reached
    int highest;
};

// RandomRange(-3, 3) never gives 3, so its bounds are -3 and 2. With the bounds reversed, (10, 7)
// gives 7 to 9. Random of a range of 1, 0 or a negative number always gives 0.
const SpreadCase kSpreadCases[] = {
    {"Random of three", "RandomSpread", {600, 3}, 0, 2},
    {"Random of one is 0", "RandomSpread", {50, 1}, 0, 0},
    {"Random of nothing is 0", "RandomSpread", {50, 0}, 0, 0},
    {"Random of a negative range is 0", "RandomSpread", {50, -5}, 0, 0},
    {"RandomRange leaves the upper bound out", "RangeSpread", {600, -3, 3}, -3, 2},
    {"RandomRange of one point", "RangeSpread", {50, 5, 5}, 5, 5},
    {"RandomRange with the bounds reversed", "RangeSpread", {600, 10, 7}, 7, 9},
};

// Values stay in their bounds and reach both of them (600 draws of at most six values
// miss one with a chance far below 1e-40), also after reseeding.
TEST(OyPsNumberRoutinesTest, RandomValuesKeepTheirBounds)
{
    RoutineScript &s = script();
    // The whole table runs twice, the second time after Randomize, so the bounds must hold under a
    // new seed as well.
    for (bool reseeded : {false, true}) {
        if (reseeded)
            s.Call("Reseed");
        for (const SpreadCase &c : kSpreadCases) {
            SCOPED_TRACE(c.what);
            // The expected text has the spread functions' form, for example "0,2" for Random of
            // three.
            EXPECT_EQ(s.Call(c.proc, c.args).toString(), QStringLiteral("%1,%2").arg(c.lowest).arg(c.highest));
        }
    }
}

// The count is the system's monotonic clock in milliseconds, as the program's other
// tick readers see it (an unsigned difference survives the wrap at 2^32).
TEST(OyPsNumberRoutinesTest, TickCountIsTheMonotonicClock)
{
    RoutineScript &s = script();
    const quint32 before = TsBitBtnOY::SystemTickCount();
    // Read as 64-bit, then cut to 32 bits, so a Cardinal above the int range keeps its value.
    const quint32 got = static_cast<quint32>(s.Call("Ticks").toLongLong());
    const quint32 after = TsBitBtnOY::SystemTickCount();
    // Both sides are unsigned differences, so the check still holds across the wrap. For example,
    // with before at 0xFFFFFFF0, got at 0x5 and after at 0x10, the differences are 21 and 32, and
    // 21 <= 32.
    EXPECT_LE(quint32(got - before), quint32(after - before));
}

} // namespace
