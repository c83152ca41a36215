// The system utilities run by a host: file handles are the script's own, paths are
// made this system's, and each float read writes its own out type.

#include "PasFormat.h"
#include "uPSC_dateutils.h"
#include "uPSI_SysUtils.h"
#include "uPSR_dateutils.h"

#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

struct Host {
    pas::ScriptEngine engine;
    Host()
    {
        engine.OnCompImport = [](pas::ScriptEngine &, pas::Compiler &c) {
            oyps::RegisterDateTimeLibrary_C(c);
            oyps::RegisterSysUtils_C(c);
        };
        engine.OnExecImport = [](pas::ScriptEngine &, pas::Executor &x) {
            oyps::RegisterDateTimeLibrary_R(x);
            oyps::RegisterSysUtils_R(x);
        };
    }
    bool load(const QString &declarations)
    {
        engine.Script().clear();
        engine.Script() << declarations << QStringLiteral("BEGIN") << QStringLiteral("END.");
        return engine.Compile() && engine.Execute();
    }
    QVariant call(const char *name, const QVariantList &args = {})
    {
        return engine.GetProcMethod(QString::fromLatin1(name)).Call(args);
    }
};

const char *const kFileScript =
    "function Open(const Name: string): Integer; begin Result := FileCreate(Name); end;\n"
    "function Seek(H, Offset, Origin: Integer): Integer; begin Result := FileSeek(H, Offset, Origin); end;\n"
    "function Stamp(H: Integer): Integer; begin Result := FileGetDate(H); end;\n"
    "procedure Close(H: Integer); begin FileClose(H); end;\n"
    "procedure CloseSearch(H: Integer); var r: TSearchRec; begin r.FindHandle := H; FindClose(r); end;\n"
    "function Next(H: Integer): Integer; var r: TSearchRec; begin r.FindHandle := H; Result := FindNext(r); end;\n";

// A script names a number the process uses for its own file (a database socket, a
// log): nothing reaches it, the calls answer -1 and the descriptor stays open.
TEST(uPSI_SysUtilsTest, NumbersThatAreNoScriptFileTouchNothing)
{
    QTemporaryFile own;
    ASSERT_TRUE(own.open());
    ASSERT_EQ(own.write("0123456789"), 10);
    ASSERT_TRUE(own.flush());
    const int fd = own.handle();
    ASSERT_GE(fd, 0);

    Host h;
    ASSERT_TRUE(h.load(QString::fromLatin1(kFileScript))) << h.engine.CompilerErrorText().toStdString() << h.engine.ExecErrorText().toStdString();
    for (int number : {fd, 0, 1, 2, -1, 99999}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(h.call("Seek", {number, 0, 2}).toInt(), -1);
        EXPECT_EQ(h.call("Stamp", {number}).toInt(), -1);
        EXPECT_EQ(h.call("Next", {number}).toInt(), 18);
        h.call("Close", {number});
        h.call("CloseSearch", {number});
    }
    EXPECT_NE(fcntl(fd, F_GETFD), -1) << "the process's descriptor was closed by a script";
    EXPECT_TRUE(own.seek(10));
    EXPECT_EQ(own.write("ab"), 2);
    EXPECT_TRUE(own.flush());
    EXPECT_EQ(own.size(), 12);
}

// A script's own handles work until it closes them; another script's table is its own.
TEST(uPSI_SysUtilsTest, HandlesBelongToTheScriptThatOpenedThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Host a, b;
    ASSERT_TRUE(a.load(QString::fromLatin1(kFileScript)));
    ASSERT_TRUE(b.load(QString::fromLatin1(kFileScript)));
    const int handle = a.call("Open", {dir.filePath(QStringLiteral("a.txt"))}).toInt();
    ASSERT_GT(handle, 0);
    EXPECT_EQ(a.call("Seek", {handle, 5, 0}).toInt(), 5);
    EXPECT_GT(a.call("Stamp", {handle}).toInt(), 0);
    EXPECT_EQ(b.call("Seek", {handle, 5, 0}).toInt(), -1);
    b.call("Close", {handle});
    EXPECT_EQ(a.call("Seek", {handle, 0, 1}).toInt(), 5) << "another script closed this one's file";
    a.call("Close", {handle});
    EXPECT_EQ(a.call("Seek", {handle, 0, 0}).toInt(), -1);
    EXPECT_EQ(a.call("Stamp", {handle}).toInt(), -1);
}

TEST(uPSI_SysUtilsTest, PathsFromScripts)
{
    struct Row {
        const char *what;
        QString in;
        QString out;   // empty: a script error
    } rows[] = {
        {"backslashes", QStringLiteral("data\\sub\\a.txt"), QStringLiteral("data/sub/a.txt")},
        {"mixed", QStringLiteral("/srv\\x/y"), QStringLiteral("/srv/x/y")},
        {"unchanged", QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/a b.txt")},
        {"one letter file", QStringLiteral("c"), QStringLiteral("c")},
        {"colon later", QStringLiteral("a/b:c"), QStringLiteral("a/b:c")},
        {"drive and backslash", QStringLiteral("C:\\Windows"), QString()},
        {"drive alone", QStringLiteral("d:"), QString()},
        {"drive and slash", QStringLiteral("z:/x"), QString()},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        if (r.out.isEmpty()) {
            try {
                oyps::ScriptPath(r.in);
                ADD_FAILURE() << "no error";
            } catch (const pas::ScriptException &e) {
                EXPECT_TRUE(e.message().contains(r.in)) << e.message().toStdString();
            }
        } else {
            EXPECT_EQ(oyps::ScriptPath(r.in), r.out);
        }
    }
}

// Each TryStrToFloat declaration writes exactly its own out type: the field after a
// Single is untouched, a Double keeps its full precision.
TEST(uPSI_SysUtilsTest, TryStrToFloatWritesItsOwnOutType)
{
    Host h;
    ASSERT_TRUE(h.load(QStringLiteral(
        "type TSingleBox = record V: Single; Guard: Integer; end;\n"
        "  TDoubleBox = record V: Double; Guard: Integer; end;\n"
        "  TExtendedBox = record V: Extended; Guard: Integer; end;\n"
        "function Run(const S: string): string;\n"
        "var a: TSingleBox; b: TDoubleBox; c: TExtendedBox; ok: Boolean; tenth: Double;\n"
        "begin\n"
        "  a.Guard := 111; b.Guard := 222; c.Guard := 333; tenth := 0.1;\n"
        "  ok := TryStrToFloat(S, a.V) and TryStrToFloat(S, b.V) and TryStrToFloat(S, c.V);\n"
        "  Result := BoolToStr(ok, True) + ' ' + IntToStr(a.Guard) + ' ' + IntToStr(b.Guard) + ' ' + IntToStr(c.Guard)\n"
        "    + ' ' + FloatToStrF(a.V, ffFixed, 15, 4) + ' ' + FloatToStrF(b.V - tenth, ffExponent, 3, 2) + ' ' + FloatToStrF(c.V, ffFixed, 15, 4);\n"
        "end;")))
        << h.engine.CompilerErrorText().toStdString() << h.engine.ExecErrorText().toStdString();
    QLocale::setDefault(QLocale::c());
    // 0.1 is no Single: the Single keeps 0.1000 to four places, the Double exactly 0.1
    EXPECT_EQ(h.call("Run", {QStringLiteral("0.1")}).toString(), QStringLiteral("True 111 222 333 0.1000 0.00E+00 0.1000"));
    EXPECT_EQ(h.call("Run", {QStringLiteral("1e3")}).toString(), QStringLiteral("True 111 222 333 1000.0000 1.00E+03 1000.0000"));
    EXPECT_TRUE(h.call("Run", {QStringLiteral("x")}).toString().startsWith(QStringLiteral("False 111 222 333")));
}

} // namespace

// Names Free Pascal has otherwise or not at all, with the platform's contracts: the
// currency extremes, the package flags, the PChar stepping routines, the resource and
// help forms of Exception (no string resources here: their texts are empty).
TEST(uPSI_SysUtilsTest, PromisedNamesAnswerAsThePlatform)
{
    Host h;
    ASSERT_TRUE(h.load(QStringLiteral(
        "function Texts: string;\n"
        "var e: Exception; fs: TFormatSettings; sl: TSysLocale; er: TEraRange;\n"
        "begin\n"
        "  Result := CurrToStr(MinCurrency) + '|' + CurrToStr(MaxCurrency) + '|' + IntToStr(pfLibraryModule) + '|' +\n"
        "    IntToStr(pfProducerPascal) + '|' + IntToStr(pfProducerCpp) + '|' + IntToStr(pfModuleTypeMask) + '|';\n"
        "  Result := Result + StrNextChar('abc') + '|' + IntToStr(StrCharLength('abc')) + IntToStr(StrCharLength('')) + '|' +\n"
        "    FmtLoadStr(1, [2]) + '|';\n"
        "  e := Exception.CreateFmtHelp('x %d', [5], 7); Result := Result + e.Message + IntToStr(e.HelpContext) + '|'; e.Free;\n"
        "  e := Exception.CreateRes(12); Result := Result + '[' + e.Message + ']' + IntToStr(e.HelpContext) + '|'; e.Free;\n"
        "  e := Exception.CreateResFmt(12, [1]); Result := Result + '[' + e.Message + ']|'; e.Free;\n"
        "  e := Exception.CreateResHelp(12, 4); Result := Result + IntToStr(e.HelpContext) + '|'; e.Free;\n"
        "  e := Exception.CreateResStrFmtHelp(12, [1], 9); Result := Result + IntToStr(e.HelpContext) + '|'; e.Free;\n"
        "  fs.ThousandSeparator := '.'; sl.FarEast := False; er.StartDate := 3;\n"
        "  Result := Result + fs.ThousandSeparator + IntToStr(er.StartDate);\n"
        "end;\n")));
    // CurrToStr writes the locale's decimal separator
    const QChar point(pas::ScriptFormatSettings().DecimalSeparator);
    const QString extreme = QStringLiteral("922337203685477") + point + QStringLiteral("5807");
    EXPECT_EQ(h.call("Texts").toString(), u'-' + extreme + u'|' + extreme +
                                              QStringLiteral("|2147483648|201326592|134217728|3221225472|bc|10||x 57|[]0|[]|4|9|.3"));
}

// The run-time exception classes the platform raises by name are known to the run time;
// the compiler does not declare them, so a script cannot name them as types.
TEST(uPSI_SysUtilsTest, RunTimeOnlyExceptionClasses)
{
    Host h;
    ASSERT_TRUE(h.load(QStringLiteral("procedure Nothing; begin end;")));
    for (const char *name : {"EPrivilege", "EControlC", "EPropReadOnly", "EPropWriteOnly", "EIntfCastError", "EInvalidContainer",
                             "EInvalidInsert", "EPackageError", "ESafecallException"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(h.engine.Exec()->FindClass(name), nullptr);
        Host other;
        EXPECT_FALSE(other.load(QStringLiteral("var e: %1;").arg(QString::fromLatin1(name))));
    }
}

// A currency literal past the type's range is refused when the script compiles.
TEST(uPSI_SysUtilsTest, CurrencyLiteralOutOfRangeDoesNotCompile)
{
    Host h;
    EXPECT_TRUE(h.load(QStringLiteral("procedure P; var c: Currency; begin c := 922337203685477.5807; end;")));
    Host past;
    EXPECT_FALSE(past.load(QStringLiteral("procedure P; var c: Currency; begin c := 922337203685477.5808; end;")));
}
