/*
 * Tests of the Pascal script host: compiling a script, calling its procedures afterwards, and what
 * the host adds to the script before it is compiled. The HostTest fixture builds one host parented
 * to a form, with a general component whose message hook collects texts into a list. The tests
 * then cover host variables of each kind, the {$...} macros, the {$CompFinder} form-variable
 * directives and their binding, the ScriptMessage entry point, the application hooks, the
 * process-wide host list and the debug-mode catalogue. Each test gets a fresh fixture, so no test
 * sees another's compiled script or variables.
 */
#include "OyPascalScriptU.h"

#include "AppTestSupport.h"
#include "FileTestSupport.h"
#include "OyFormBaseU.h"
#include "OyGenelU.h"
#include "OyPSClassRecorderU.h"
#include "OyPsClassesU.h"
#include "HelperOyUtils.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using oyps::TCompileResult;
using oyps::TOyPascalScript;
using oyps::TVType;

namespace {

// A host on a form, with the test's general component (program folder in a temporary
// directory) and a message hook that records the messages instead of showing them.
class HostTest : public ::testing::Test
{
protected:
    // Order matters here: the application object comes first, and the executable path is set
    // before the general component is built, so that the component's program folder lies in the
    // temporary directory.
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("app/program")));
        genel = std::make_unique<TOyGenelCmp>();
        QDir().mkpath(genel->ProgramDizini());
        // Setting accept to true tells the component the message was handled, so nothing is shown;
        // the int out-parameter is left alone.
        genel->SetOnMessageHook([this](bool &accept, TMesajHookType, const QString &text, int &) {
            messages << text;
            accept = true;
        });
        form = std::make_unique<QWidget>();
        form->setObjectName(QStringLiteral("MainF"));
        // The host gets the form as its Qt parent, and SetComponent ties it to both the general
        // component and the form before any compile.
        host = new TOyPascalScript(form.get());
        host->SetComponent(genel.get(), form.get());
    }

    TCompileResult compile(const QString &text) { return host->Compile(text); }
    // Looks up a compiled routine by name and calls it with the given arguments; the routine's
    // result comes back as a QVariant.
    QVariant call(const char *proc, const QVariantList &args = {})
    {
        return host->PSScript().GetProcMethod(QString::fromLatin1(proc)).Call(args);
    }
    QString programFile(const QString &name) const { return genel->ProgramDizini() + name; }

    // Members are destroyed in reverse order, so the form (and with it the host) goes before the
    // general component and the temporary directory.
    QTemporaryDir dir;
    std::unique_ptr<TOyGenelCmp> genel;
    std::unique_ptr<QWidget> form;
    TOyPascalScript *host = nullptr;   // owned by the form
    QStringList messages;
};

// The script has no main block of its own, so Counter starts at 0; two calls to Bump then make
// Value return 2, which shows that the globals persist between calls.
TEST_F(HostTest, CompileRunsTheMainBlockOnceAndKeepsTheProceduresCallable)
{
    const TCompileResult r = compile(QStringLiteral("var Counter: Integer;\n"
                                                    "procedure Bump; begin Counter := Counter + 1; end;\n"
                                                    "function Value: Integer; begin Result := Counter; end;"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    EXPECT_TRUE(r.HataMsg.isEmpty());
    EXPECT_EQ(call("Value").toInt(), 0);
    call("Bump");
    call("Bump");
    EXPECT_EQ(call("Value").toInt(), 2);
}

// A script may declare only routines and globals; a trailing begin ... end. block makes the
// compile fail with a message.
TEST_F(HostTest, AScriptWithItsOwnMainBlockDoesNotCompile)
{
    const TCompileResult r = compile(QStringLiteral("procedure A; begin end;\nbegin\n  A;\nend."));
    EXPECT_FALSE(r.Compile);
    EXPECT_FALSE(r.HataMsg.isEmpty());
}

// Each compile error adds one line to HataMsg, with lines joined by CR LF. Row, Col and Pos
// describe the last error: Undeclared2 sits on row 7 ("  x := Undeclared2;"), after two leading
// spaces, so its column is above 1.
TEST_F(HostTest, TwoCompileErrorsGiveTwoLinesAndThePlaceOfTheSecond)
{
    const TCompileResult r = compile(QStringLiteral("procedure A;\nbegin\n  Undeclared1 := 1;\nend;\n"
                                                    "procedure B;\nbegin\n  x := Undeclared2;\nend;"));
    EXPECT_FALSE(r.Compile);
    const QStringList lines = r.HataMsg.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2) << r.HataMsg.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Undeclared1"), Qt::CaseInsensitive)) << lines[0].toStdString();
    EXPECT_EQ(r.Row, 7u);
    EXPECT_GT(r.Col, 1u);
    EXPECT_GT(r.Pos, 0u);
}

// The import hook declares NeverBound, but no executor hook registers it. The compile therefore
// fails and names the routine, so an unbound declaration is caught at compile time rather than
// when the routine is called.
TEST_F(HostTest, ADeclaredRoutineNothingBindsIsACompileError)
{
    host->OnScriptCompImport = [](QObject *, pas::Compiler &x) { x.AddFunction("procedure NeverBound(A: Integer);"); };
    const TCompileResult r = compile(QStringLiteral("procedure A; begin NeverBound(1); end;"));
    EXPECT_FALSE(r.Compile);
    EXPECT_TRUE(r.HataMsg.contains(QStringLiteral("NeverBound"), Qt::CaseInsensitive)) << r.HataMsg.toStdString();
}

TEST_F(HostTest, NotCompileMarkerLeavesThePreviousScriptInPlace)
{
    ASSERT_TRUE(compile(QStringLiteral("function Answer: Integer; begin Result := 42; end;")).Compile);
    // An empty notcompile.txt in the program folder is enough: Compile then refuses without an
    // error text and leaves the earlier script loaded, so Answer still returns 42 until the file
    // is removed.
    ASSERT_TRUE(testsupport::WriteFileBytes(programFile(QStringLiteral("notcompile.txt")), QByteArray()));
    const TCompileResult r = compile(QStringLiteral("function Answer: Integer; begin Result := 7; end;"));
    EXPECT_FALSE(r.Compile);
    EXPECT_TRUE(r.HataMsg.isEmpty());
    EXPECT_EQ(call("Answer").toInt(), 42);
    QFile::remove(programFile(QStringLiteral("notcompile.txt")));
    EXPECT_TRUE(compile(QStringLiteral("function Answer: Integer; begin Result := 7; end;")).Compile);
    EXPECT_EQ(call("Answer").toInt(), 7);
}

// A host made without a parent or component falls back to GlobalOyGenel, which here is the
// fixture's component. Once that component is destroyed the global is null, and Compile fails with
// a message instead of going on.
TEST_F(HostTest, WithoutAGeneralComponentTheProcessWideOneServesAndWithNoneCompileAnswersFalse)
{
    auto bare = std::make_unique<TOyPascalScript>();
    ASSERT_EQ(GlobalOyGenel(), genel.get());
    EXPECT_EQ(bare->OyGenel(), genel.get());
    EXPECT_TRUE(bare->Compile(QStringLiteral("procedure A; begin end;")).Compile);

    genel.reset();   // the process-wide component is gone
    ASSERT_EQ(GlobalOyGenel(), nullptr);
    const TCompileResult r = bare->Compile(QStringLiteral("procedure A; begin end;"));
    EXPECT_FALSE(r.Compile);
    EXPECT_FALSE(r.HataMsg.isEmpty());
}

// ---- host variables ---------------------------------------------------------------------------

struct VariableCase {
    // Used both as the variable's name in the script and as the suffix of the parameterised test's
    // name.
    const char *name;
    TVType type;
    QVariant value;
    const char *expression;   // script text giving the variable as a string
    const char *expected;
};

// Runs the fixture once for each entry of kVariables.
class HostVariableTest : public HostTest, public ::testing::WithParamInterface<VariableCase> {};

TEST_P(HostVariableTest, IsDeclaredAndSetBeforeTheRun)
{
    const VariableCase &c = GetParam();
    host->AddVariable(QString::fromLatin1(c.name), c.type, c.value);
    // The expression is pasted into a function returning string, so every case has to turn its
    // variable into text inside the script.
    const TCompileResult r = compile(QStringLiteral("function Seen: string; begin Result := %1; end;").arg(QLatin1String(c.expression)));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    EXPECT_EQ(call("Seen").toString(), QString::fromUtf8(c.expected));
}

// Worked values: 12345 * 2 = 24690; 2^40 = 1099511627776, plus 1 gives 1099511627777; FloatToStr
// of 2.5 * 2 prints "5" without decimals.
const VariableCase kVariables[] = {
    {"HostText", TVType::VtString, QStringLiteral("Merhaba dünya"), "HostText", "Merhaba dünya"},
    {"HostInt", TVType::VtInteger, 12345, "IntToStr(HostInt * 2)", "24690"},
    {"HostInt64", TVType::VtInt64, qint64(1) << 40, "IntToStr(HostInt64 + 1)", "1099511627777"},
    {"HostFloat", TVType::VtExtended, 2.5, "FloatToStr(HostFloat * 2)", "5"},
    // a Double from the host is that Double's value in the Extended (2.67499...98), not the
    // literal 2.675 read afresh (2.67499...99996, which rounds up)
    {"HostAmount", TVType::VtExtended, 2.675, "Format('%.2f', [HostAmount]) + ' ' + Format('%.2f', [2.675])", "2.67 2.68"},
    // a number given as text becomes the integer it reads as
    {"HostIntText", TVType::VtInteger, QStringLiteral("77"), "IntToStr(HostIntText)", "77"},
};
INSTANTIATE_TEST_SUITE_P(Types, HostVariableTest, ::testing::ValuesIn(kVariables),
                         [](const auto &info) { return std::string(info.param.name); });

// An object variable takes a class name known to the script engine and a host object. TEdit is
// used with a QLineEdit, and a write to Text in the script changes the widget itself. A class name
// the engine does not know leaves Ghost undeclared, so the second compile fails and names it.
TEST_F(HostTest, ObjectVariableHoldsTheObjectAndAnUnknownClassIsNotDeclared)
{
    auto *edit = new QLineEdit(form.get());
    edit->setText(QStringLiteral("içerik"));
    host->AddVariableObject(QStringLiteral("HostEdit"), QStringLiteral("TEdit"), edit);
    host->AddVariableObject(QStringLiteral("Ghost"), QStringLiteral("TNoSuchClass"), edit);
    TCompileResult r = compile(QStringLiteral("function Seen: string; begin Result := HostEdit.Text; HostEdit.Text := 'yeni'; end;"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    EXPECT_EQ(call("Seen").toString(), QStringLiteral("içerik"));
    EXPECT_EQ(edit->text(), QStringLiteral("yeni"));

    r = compile(QStringLiteral("procedure P; begin Ghost := nil; end;"));
    EXPECT_FALSE(r.Compile);
    EXPECT_TRUE(r.HataMsg.contains(QStringLiteral("Ghost"), Qt::CaseInsensitive)) << r.HataMsg.toStdString();
}

// The trailing number gives the kind of memory behind each pointer. In Step, Counter becomes 5 * 3
// = 15, and Ratio then becomes 0.5 + 15 = 15.5, which shows the second statement reads the value
// the first one wrote.
TEST_F(HostTest, PointerVariableReachesHostMemoryAndAnOutOfTableCodeIsNotDeclared)
{
    int32_t counter = 5;
    double ratio = 0.5;
    int32_t unknownKind = 9;
    host->AddVariablePointer(QStringLiteral("Counter"), &counter, 6);
    host->AddVariablePointer(QStringLiteral("Ratio"), &ratio, 8 + 128);   // codes count modulo 128
    host->AddVariablePointer(QStringLiteral("Strange"), &unknownKind, 25);
    TCompileResult r = compile(QStringLiteral("procedure Step; begin Counter := Counter * 3; Ratio := Ratio + Counter; end;"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    call("Step");
    EXPECT_EQ(counter, 15);
    EXPECT_DOUBLE_EQ(ratio, 15.5);

    // Code 25 is expected to be outside the table, so Strange is never declared, this compile
    // fails, and unknownKind keeps its 9.
    r = compile(QStringLiteral("procedure Touch; begin Strange := 1; end;"));
    EXPECT_FALSE(r.Compile);
    EXPECT_EQ(unknownKind, 9);
}

// A pointer variable reads and writes the host's own type: a Double eight bytes, an
// Extended the ten bytes of a long double; the bytes after each stay as the host left them.
TEST_F(HostTest, PointerVariablesKeepTheHostsWidths)
{
    struct {
        double ratio = 0.1;
        int32_t afterRatio = 7;
    } doubles;
    struct {
        long double amount = 2.675L;
        int32_t afterAmount = 8;
    } extendeds;
    // Amount is read as ten bytes of a long double, so the platform's long double must be at least
    // that wide.
    static_assert(sizeof(long double) >= 10, "an Extended needs ten bytes");
    host->AddVariablePointer(QStringLiteral("Ratio"), &doubles.ratio, 8);
    host->AddVariablePointer(QStringLiteral("Amount"), &extendeds.amount, 9);
    TCompileResult r = compile(QStringLiteral(
        "function Step: string;\n"
        "begin\n"
        "  Result := Format('%.2f %.20e', [Amount, Ratio]);\n"
        "  Amount := Amount * 10;\n"
        "  Ratio := Ratio * 3;\n"
        "end;"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    // Format runs before the assignments, so it sees the starting values: Amount 2.675L printed to
    // two places, and Ratio's Double 0.1 printed with twenty digits, which shows the Double's own
    // value rather than an exact 0.1.
    EXPECT_EQ(call("Step").toString(), QStringLiteral("2.68 1.0000000000000001E-001"));
    // The products have to match the same arithmetic done in the host's own types, and the
    // neighbouring fields have to keep 7 and 8, so each write covers only the declared width.
    EXPECT_EQ(extendeds.amount, 2.675L * 10);
    EXPECT_EQ(doubles.ratio, 0.1 * 3);
    EXPECT_EQ(doubles.afterRatio, 7);
    EXPECT_EQ(extendeds.afterAmount, 8);
}

// A host variable named like a data-set state constant is not declared. The script's own global
// dsEdit starts at 0, so the result is 0 + Plain = 1, not 99 + 1.
TEST_F(HostTest, DataSetStateNamesAreNeverHostVariables)
{
    host->AddVariable(QStringLiteral("dsEdit"), TVType::VtInteger, 99);
    host->AddVariable(QStringLiteral("Plain"), TVType::VtInteger, 1);
    const TCompileResult r = compile(QStringLiteral("var dsEdit: Integer;\nfunction Seen: Integer; begin Result := dsEdit + Plain; end;"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    EXPECT_EQ(call("Seen").toInt(), 1);
}

// ClearVariable empties the list, and a later compile no longer knows the name.
TEST_F(HostTest, ClearVariableForgetsTheHostVariables)
{
    host->AddVariable(QStringLiteral("Gone"), TVType::VtInteger, 1);
    ASSERT_EQ(host->VariableList().size(), 1u);
    host->ClearVariable();
    EXPECT_TRUE(host->VariableList().empty());
    EXPECT_FALSE(compile(QStringLiteral("function F: Integer; begin Result := Gone; end;")).Compile);
}

// ---- macros -----------------------------------------------------------------------------------

struct MacroCase {
    const char *name;
    // Replaced by TUtils::Folder()->ExeFolder() in both text and expected before the comparison,
    // since the real folder is only known at run time.
    const char *text;       // "<exe>" stands for the executable's folder
    const char *expected;
};

class MacroTest : public HostTest, public ::testing::WithParamInterface<MacroCase> {};

// Each case runs on a folder holding the file there.txt and the subfolder aFolder, and compares
// ReplaceScriptMacros' output with the expected text.
TEST_P(MacroTest, Expands)
{
    ASSERT_TRUE(testsupport::WriteFileBytes(programFile(QStringLiteral("there.txt")), QByteArray("x")));
    QDir().mkpath(programFile(QStringLiteral("aFolder")));
    const QString exe = TUtils::Folder()->ExeFolder();
    // The FilePath cases expect the folder to be pasted in with its trailing slash, so a file name
    // can follow it directly.
    ASSERT_TRUE(exe.endsWith(u'/'));
    QString expected = QString::fromUtf8(GetParam().expected);
    expected.replace(QStringLiteral("<exe>"), exe);
    QString text = QString::fromUtf8(GetParam().text);
    text.replace(QStringLiteral("<exe>"), exe);
    EXPECT_EQ(host->ReplaceScriptMacros(text), expected);
}

// The cases show that macro names match in any case and that a nested {$FilePath} is expanded
// before the fileexists around it. A relative name resolves to the folder where there.txt was
// written, and backslashes count as slashes. A directory or a drive-letter path gives false, and a
// directive without its closing brace is left as it was. Without a closing parenthesis the test
// still runs and gives false.
const MacroCase kMacros[] = {
    {"FilePath", "s := '{$FilePath}a.ini';", "s := '<exe>a.ini';"},
    {"FilePathAnyCase", "{$filepath}|{$FILEPATH}", "<exe>|<exe>"},
    {"ExistingRelative", "b := {$fileexists(there.txt)};", "b := true;"},
    {"MissingRelative", "b := {$fileexists(nothere.txt)};", "b := false;"},
    {"AbsoluteUnderFilePath", "b := {$FileExists({$FilePath}there.txt)};", "b := true;"},
    {"FolderIsNoFile", "b := {$fileexists(aFolder)};", "b := false;"},
    {"SameMacroTwiceOneTest", "a := {$fileexists(there.txt)}; b := {$FILEEXISTS(there.txt)};", "a := true; b := true;"},
    {"TwoDifferentMacros", "a := {$fileexists(there.txt)}; b := {$fileexists(nothere.txt)};", "a := true; b := false;"},
    {"WithoutClosingBraceUnchanged", "b := {$fileexists(there.txt);", "b := {$fileexists(there.txt);"},
    {"DriveLetterNamesNothing", "b := {$fileexists(C:\\there.txt)};", "b := false;"},
    {"BackslashesBecomeSlashes", "b := {$fileexists(aFolder\\..\\there.txt)};", "b := true;"},
    {"NoParenthesis", "b := {$fileexists(there.txt};", "b := false;"},
};
INSTANTIATE_TEST_SUITE_P(Texts, MacroTest, ::testing::ValuesIn(kMacros),
                         [](const auto &info) { return std::string(info.param.name); });

// The macro becomes a literal true or false before compiling, so each function's result is fixed
// by which files existed at compile time.
TEST_F(HostTest, FileExistsMacroDecidesWhatTheScriptCompiles)
{
    ASSERT_TRUE(testsupport::WriteFileBytes(programFile(QStringLiteral("feature.flag")), QByteArray("1")));
    const TCompileResult r = compile(QStringLiteral("function Has: Boolean; begin Result := {$fileexists(feature.flag)}; end;\n"
                                                    "function HasNot: Boolean; begin Result := {$fileexists(other.flag)}; end;"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    EXPECT_TRUE(call("Has").toBool());
    EXPECT_FALSE(call("HasNot").toBool());
}

// ---- form variables ---------------------------------------------------------------------------

TEST_F(HostTest, CompFinderDirectiveBecomesALowerCaseDeclarationAndAnAssigningProcedure)
{
    // PrepareFormVariables only rewrites the text: it swaps the directive for a lower-case var
    // declaration, appends a SetOyFormVaraible procedure with one index test per directive, and
    // records the directive in FormVariableList.
    const QString text = host->PrepareFormVariables(QStringLiteral("var\n  {$CompFinder MainF, Edit1, TEdit}\n"));
    EXPECT_TRUE(text.contains(QStringLiteral("edit1:tedit;"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("CompFinder"), Qt::CaseInsensitive));
    EXPECT_TRUE(text.contains(QStringLiteral("procedure SetOyFormVaraible(AComponent: TComponent; AIndex: Integer);")));
    EXPECT_TRUE(text.contains(QStringLiteral(" if (AIndex=1) then edit1 := tedit(AComponent);"))) << text.toStdString();
    ASSERT_EQ(host->FormVariableList().size(), 1u);
    const oyps::TOyFormVariable &v = *host->FormVariableList()[0];
    EXPECT_EQ(v.FormName, QStringLiteral("mainf"));
    EXPECT_EQ(v.CompName, QStringLiteral("edit1"));
    EXPECT_EQ(v.VarName, QStringLiteral("edit1"));
    EXPECT_EQ(v.CompClassName, QStringLiteral("tedit"));
    EXPECT_EQ(v.ID, 1);
    // FullText keeps the directive exactly as written, in its original case, while the other
    // fields are lower-cased.
    EXPECT_EQ(v.FullText, QStringLiteral("{$CompFinder MainF, Edit1, TEdit}"));
}

// Directive items are form, component, class and an optional variable name; without that fourth
// item the variable takes the component's lower-case name. Matching ignores case and finds
// components nested under other widgets, such as Edit1 inside the panel. ComponentToGlobalVariable
// returns the form it was given.
TEST_F(HostTest, ComponentToGlobalVariableBindsTheFormsComponentsByVariable)
{
    auto *panel = new QWidget(form.get());
    auto *edit1 = new QLineEdit(panel);   // owned by the form through a panel
    edit1->setObjectName(QStringLiteral("Edit1"));
    auto *edit2 = new QLineEdit(form.get());
    edit2->setObjectName(QStringLiteral("EDIT2"));
    const TCompileResult r = compile(QStringLiteral(
        "var\n"
        "  {$CompFinder MainF, Edit1, TEdit}\n"
        "  {$COMPFINDER mainf, edit2, TEdit, Second}\n"
        "  {$CompFinder OtherF, Edit1, TEdit, Foreign}\n"
        "function Texts: string; begin Result := edit1.Text + '|' + Second.Text; end;\n"
        "procedure Fill; begin edit1.Text := 'bir'; Second.Text := 'iki'; end;\n"
        "function ForeignBound: Boolean; begin Result := Foreign <> nil; end;"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    ASSERT_EQ(host->FormVariableList().size(), 3u);
    // Binds every directive whose form name matches the form's object name MainF. The OtherF
    // directive does not match, so Foreign stays nil.
    EXPECT_EQ(host->ComponentToGlobalVariable(form.get(), QString()), form.get());
    edit1->setText(QStringLiteral("a"));
    edit2->setText(QStringLiteral("b"));
    EXPECT_EQ(call("Texts").toString(), QStringLiteral("a|b"));
    call("Fill");
    EXPECT_EQ(edit1->text(), QStringLiteral("bir"));
    EXPECT_EQ(edit2->text(), QStringLiteral("iki"));
    EXPECT_FALSE(call("ForeignBound").toBool());

    // the name the caller gives serves as the form's name too
    auto other = std::make_unique<QWidget>();
    auto *foreignEdit = new QLineEdit(other.get());
    foreignEdit->setObjectName(QStringLiteral("edit1"));
    // The given name OTHERF is compared with each directive's form name in place of the widget's
    // empty object name, so Foreign now binds to other's edit1.
    host->ComponentToGlobalVariable(other.get(), QStringLiteral("OTHERF"));
    EXPECT_TRUE(call("ForeignBound").toBool());
}

// The form's class name also counts as its name: the directive names TOyFormBaseF, and binding
// works even though the caller passes an unrelated name.
TEST_F(HostTest, ComponentToGlobalVariableMatchesTheFormsClassName)
{
    TOyFormBaseF baseForm;
    auto *edit = new QLineEdit(&baseForm);
    edit->setObjectName(QStringLiteral("Name"));
    const TCompileResult r = compile(QStringLiteral("var\n {$CompFinder TOyFormBaseF, Name, TEdit}\n"
                                                    "function Bound: Boolean; begin Result := name <> nil; end;"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    EXPECT_FALSE(call("Bound").toBool());
    host->ComponentToGlobalVariable(&baseForm, QStringLiteral("unrelated"));
    EXPECT_TRUE(call("Bound").toBool());
}

// A directive with fewer than three items is an error: the message goes through the general
// component's hook (collected here), the list of form variables is emptied, and nothing is bound.
TEST_F(HostTest, ADirectiveWithTooFewItemsIsReportedAndTheFormVariablesCleared)
{
    // the compile goes on with the directive left in the text
    const TCompileResult r = compile(QStringLiteral("var\n  {$CompFinder MainF, Edit1}\nprocedure A; begin end;"));
    EXPECT_TRUE(r.Compile) << r.HataMsg.toStdString();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("OyForm variable kullanım hatası."));
    EXPECT_TRUE(host->FormVariableList().empty());
    EXPECT_EQ(host->ComponentToGlobalVariable(form.get(), QString()), form.get());
}

// ---- ScriptMessage, hooks and the host list -----------------------------------------------------

TEST_F(HostTest, ScriptMessageIsBoundOnlyAfterASuccessfulCompileThatDeclaresIt)
{
    // After a successful compile the host looks for a ScriptMessage routine in the script and
    // keeps it. Calling it with 2^33 shows the Int64 parameter keeps 8589934592 without cutting it
    // short.
    TCompileResult r = compile(QStringLiteral(
        "var Got: string;\n"
        "procedure ScriptMessage(ASenderClassName: string; AMessage: string; AParam: Int64; AObject: TObject);\n"
        "begin Got := ASenderClassName + ':' + AMessage + ':' + IntToStr(AParam); end;\n"
        "function Seen: string; begin Result := Got; end;"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    ASSERT_TRUE(host->ScriptMessage.IsAssigned());
    host->ScriptMessage.Call(QVariantList{QStringLiteral("SENDER"), QStringLiteral("selam"), qint64(1) << 33, QVariant()});
    EXPECT_EQ(call("Seen").toString(), QStringLiteral("SENDER:selam:8589934592"));

    // A failed compile clears the binding, and so does a successful compile of a script without
    // ScriptMessage.
    r = compile(QStringLiteral("procedure Broken; begin x := ; end;"));
    EXPECT_FALSE(r.Compile);
    EXPECT_FALSE(host->ScriptMessage.IsAssigned());
    r = compile(QStringLiteral("procedure Other; begin end;"));
    EXPECT_TRUE(r.Compile);
    EXPECT_FALSE(host->ScriptMessage.IsAssigned());
}

// The compile hook runs after the standard declarations and the executor hook binds what it
// declared; both get the host as their sender. HostAnswer(4) gives 4 * 10 = 40.
TEST_F(HostTest, ApplicationHooksAddRoutinesAtTheEndOfTheImports)
{
    QObject *compSender = nullptr, *execSender = nullptr;
    host->OnScriptCompImport = [&](QObject *sender, pas::Compiler &x) {
        compSender = sender;
        // the routine library is declared before the hook
        EXPECT_NE(x.FindType("TDataSet"), nullptr);
        x.AddFunction("function HostAnswer(A: Integer): Integer;");
    };
    host->OnScriptExecImport = [&](QObject *sender, pas::Executor &se) {
        execSender = sender;
        se.RegisterDelphiFunction("HostAnswer", [](pas::HostCall &c) { c.Return(c.Int(0) * 10); });
    };
    const TCompileResult r = compile(QStringLiteral("function F: Integer; begin Result := HostAnswer(4); end;"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    EXPECT_EQ(call("F").toInt(), 40);
    EXPECT_EQ(compSender, host);
    EXPECT_EQ(execSender, host);
}

// With no OnException set, a script error (here a division by zero) comes back to the caller as a
// std::exception. Once a handler is set, the error text goes to it and the call returns normally.
// A valid call still gives 10 div 2 = 5.
TEST_F(HostTest, ErrorsOfCallsGoToOnExceptionWhenSetElseBackToTheCaller)
{
    ASSERT_TRUE(compile(QStringLiteral("function Crash(D: Integer): Integer; begin Result := 10 div D; end;")).Compile);
    EXPECT_THROW(call("Crash", {0}), std::exception);
    QStringList seen;
    host->OnException = [&](const QString &text) { seen << text; };
    EXPECT_NO_THROW(call("Crash", {0}));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].isEmpty());
    EXPECT_EQ(call("Crash", {2}).toInt(), 5);
}

// TOyFormBaseF is unknown until its meta-object is pushed onto RegisterClassList, so the same text
// first fails and then compiles.
TEST_F(HostTest, RegisterClassListImportsTheApplicationsClasses)
{
    auto *form2 = new TOyFormBaseF(form.get());
    form2->setObjectName(QStringLiteral("Inner"));
    const QString text = QStringLiteral("function Prefix(F: TOyFormBaseF): string; begin Result := F.FormPrefix; end;");
    EXPECT_FALSE(compile(text).Compile);   // not a class of the standard units
    host->RegisterClassList.push_back(oyps::ClassOfMeta(&TOyFormBaseF::staticMetaObject));
    const TCompileResult r = compile(text);
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    form2->SetFormPrefix(QStringLiteral("PX"));
    pas::ScriptMethod m = host->PSScript().GetProcMethod(QStringLiteral("Prefix"));
    // The form is passed in wrapped as a ScriptRef for that method's executor, so the script sees
    // an object rather than a raw pointer.
    EXPECT_EQ(m.Call(QVariantList{QVariant::fromValue(oyps::ScriptRef(*m.Exec(), form2))}).toString(), QStringLiteral("PX"));
}

// Controls, string lists, data sets, TJSON and the date routines compile without
// SetRegisterAllClass. 2024-02-29 is a valid leap day, so YearOf returns 2024.
TEST_F(HostTest, StandardUnitsAreImportedWithoutTheWholeCatalogue)
{
    const TCompileResult r = compile(QStringLiteral(
        "function Names(E: TEdit; B: TButton; L: TStringList; D: TDataSet): string;\n"
        "begin Result := ''; end;\n"
        "function J: string; var Doc: TJSON; begin Doc := TJSON.Create; try Result := 'ok'; finally Doc.Free; end; end;\n"
        "function Day: Integer; begin Result := YearOf(EncodeDate(2024, 2, 29)); end;"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    EXPECT_EQ(call("J").toString(), QStringLiteral("ok"));
    EXPECT_EQ(call("Day").toInt(), 2024);
}

TEST_F(HostTest, UniqueIdIsUpperCasedInAsciiOnly)
{
    host->SetUniqueID(QStringLiteral("formA-çiğ_z"));
    EXPECT_EQ(host->UniqueID(), QStringLiteral("FORMA-çIğ_Z"));
}

// Hosts() is process-wide and other tests may leave entries in it, so indexes are counted from its
// size at the start. Destroying a host removes it and moves the later ones up.
TEST_F(HostTest, HostListKeepsCreationOrderAndForgetsFreedHosts)
{
    const size_t before = TOyPascalScript::Hosts().size();
    auto a = std::make_unique<TOyPascalScript>();
    auto b = std::make_unique<TOyPascalScript>();
    ASSERT_EQ(TOyPascalScript::Hosts().size(), before + 2);
    EXPECT_EQ(TOyPascalScript::Hosts()[before], a.get());
    EXPECT_EQ(TOyPascalScript::Hosts()[before + 1], b.get());
    a.reset();
    ASSERT_EQ(TOyPascalScript::Hosts().size(), before + 1);
    EXPECT_EQ(TOyPascalScript::Hosts()[before], b.get());
    form.reset();   // the form frees its host
    EXPECT_EQ(std::count(TOyPascalScript::Hosts().begin(), TOyPascalScript::Hosts().end(), host), 0);
}

// ---- debug mode ---------------------------------------------------------------------------------

TEST_F(HostTest, DebugModeBuildsTheCatalogueAndTurnsUsedClassesIntoHashes)
{
    // Debug mode with every class registered makes the compile record each declared routine,
    // variable, type and constant in OperationList.
    host->SetDebugMode(true);
    host->SetRegisterAllClass(true);
    host->AddVariable(QStringLiteral("HostCount"), TVType::VtInteger, 3);
    const TCompileResult r = compile(QStringLiteral("var E: TEdit; G: TOyGenelCmp;\nprocedure A; begin end;"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();

    // Searches the catalogue by name without regard to case, recording the first match of each
    // kind being checked.
    const oyps::TPSOperation *mesaj = nullptr, *folder = nullptr, *var = nullptr, *type = nullptr, *constant = nullptr;
    for (const auto &op : host->OperationList()) {
        if (op->MethodName.compare(QLatin1String("MesajBilgi"), Qt::CaseInsensitive) == 0)
            mesaj = op.get();
        if (op->MethodName.compare(QLatin1String("ProgramDizini"), Qt::CaseInsensitive) == 0)
            folder = op.get();
        if (op->OpType == oyps::TPSOpT::opVar && op->VarName.compare(QLatin1String("HostCount"), Qt::CaseInsensitive) == 0)
            var = op.get();
        if (op->OpType == oyps::TPSOpT::opType && op->FClassName.compare(QLatin1String("TEdit"), Qt::CaseInsensitive) == 0)
            type = op.get();
        if (op->OpType == oyps::TPSOpT::opConst && op->ConstName.compare(QLatin1String("clRed"), Qt::CaseInsensitive) == 0)
            constant = op.get();
        // declared before the script: the script's own names are not in it
        EXPECT_NE(op->MethodName.compare(QLatin1String("A"), Qt::CaseInsensitive), 0);
    }
    ASSERT_NE(mesaj, nullptr);
    EXPECT_EQ(mesaj->OpType, oyps::TPSOpT::opProcedure);
    EXPECT_EQ(mesaj->MethodParams.toLower(), QStringLiteral("mesaj: string; control: tcontrol"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->OpType, oyps::TPSOpT::opFunction);
    EXPECT_EQ(folder->ResultType.toLower(), QStringLiteral("string"));
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->VarType.toLower(), QStringLiteral("integer"));
    EXPECT_NE(type, nullptr);
    EXPECT_NE(constant, nullptr);

    // the used classes became their hashes, names without a catalogue class were dropped
    const QStringList hashes = host->AllClassListHash();
    // The hashes are written as signed 32-bit decimals, so the expected text is made from the same
    // cast of ClassNameHash.
    EXPECT_TRUE(hashes.contains(QString::number(static_cast<int32_t>(oyps::ClassNameHash(QStringLiteral("TEdit"))))))
        << hashes.join(u',').toStdString();
    EXPECT_TRUE(hashes.contains(QString::number(static_cast<int32_t>(oyps::ClassNameHash(QStringLiteral("TOyGenelCmp"))))));
    // Every line has to parse as an int, which rules out any class name left as plain text.
    for (const QString &line : hashes) {
        bool ok = false;
        line.toInt(&ok);
        EXPECT_TRUE(ok) << line.toStdString();
    }

    // a later compile with only those classes knows them, and not the others
    host->SetDebugMode(false);
    // With debug mode off, the hash list limits which classes are imported: TOyGenelCmp, used in
    // the debug compile, is still known, while TOyXMLClass, never used there, is not.
    EXPECT_TRUE(compile(QStringLiteral("var G: TOyGenelCmp;\nprocedure A; begin end;")).Compile);
    EXPECT_FALSE(compile(QStringLiteral("var X: TOyXMLClass;\nprocedure A; begin end;")).Compile);
}

} // namespace
