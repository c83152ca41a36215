// The routine library as scripts see it: every declaration compiles on the engine behind
// the class importer, in the fixed order with open arrays where the texts have them, every
// routine is bound, and the list classes the texts name work from scripts.

#include "RoutineTestSupport.h"

#include "OyPsRoutineTypes.h"
#include "ScriptEngine.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// Checks the routine table from oyps::RoutineDeclarations against a fixed expected order and a
// fixed set of names that take open arrays. It then compiles an empty script and checks that every
// declaration appears in the engine catalogue with the same result kind and open-array shape, and
// that the binder reports no unbound name. Further tests compile calls for each kind of parameter
// the declarations use, and drive TStringList, TList and the clipboard from scripts. Upper goes
// through QString::toUpper, so names are compared ignoring case, non-ASCII letters included.
std::string Upper(const std::string &s)
{
    return QString::fromStdString(s).toUpper().toStdString();
}

// The registration order scripts and the debug catalogue rely on.
const char *const kOrder[] = {
    "GetParentForm", "Min", "Max", "Ceil", "Floor", "Frac", "Exp", "Int", "Power", "Sqrt", "IfThen", "IfThenStr",
    "SayiYuvarla", "Abort", "SetPropValue", "GetPropValue", "SetEventMethod", "QueryCreate", "SQLCalistir1",
    "StringsVeriAktar", "GetServerDate", "SQLCalistirScr", "TrsCommitA", "ExecProc", "OyFrac", "SQLSayiCevir",
    "IsNumeric", "KesisenSureInt", "KesisenSureExt", "OyIfThenV", "WebTo", "MailTo", "SetFocus", "ShellExec",
    "ShellExec2", "ShellExecAndWait", "ShellExecAndWait2", "Random", "RandomRange", "Randomize", "GetMachine",
    "NumaraUret", "AnalizGunBul", "FUPEng", "StringSaveToFile", "StringSaveToFileUTF8", "PanelFormGoster",
    "SayiyiYaziyaCevir", "SayiyiYaziyaCevirEng", "SureyiYaziyaCevir", "AnalizGunBulDB", "OyUpperCase", "MadSifrele",
    "MadSifreCoz", "YetkilimiFunc", "_", "AdSoyadAyir", "CheckTCNoA", "ProgramDizini", "DataDizini",
    "WindowsTempDizini", "TempDizini", "TempFileDizini", "IniDizini", "UtilsDizini", "FormAyarDizini",
    "KisayolDizini", "RaporDizini", "GridDizini", "RaporIniDizini", "DefDizaynDizini", "MesajBilgi",
    "MesajBilgiExit", "MesajYESNO", "CepTelKontrol", "CepTelHarfDuzelt", "MessageBox", "OtomatikSMSGonder",
    "FFormTemizle", "FFormSQLKodAktar", "FFormFiltreBasla", "FFormFiltreBitir", "GetValueItems", "NewKodu",
    "ToolButtonAdd", "ExecNotifyEvent", "ExecEvent", "ExecEvent1", "GetEvent", "CreateField", "_Pobject",
    "_PobjectToObj", "_PobjectFree", "_Integer", "_IntegerToObject", "OyIn", "GriddeAlanBulCol", "Clipboard",
    "CollItem", "Base64Decode", "Base64Encode", "Helper", "SendScriptMessage", "SendMessage", "PostMessage",
    "FreeAndNil", "TrsCommitB", "TrsCommitScr", "TrsRollbackA", "NewKoduField", "GetActiveMonitorNumber",
    "GridColumnsCreate", "DataSetAcInt", "StringToLineText", "FieldHassAyarla", "FieldHassAyarla1",
    "GlobalStoreExists", "GlobalStoreGetValue", "GlobalStoreGetObject", "GlobalStoreDelete", "GlobalStoreAdd",
    "GlobalStoreClear", "ComponentToGlobalVariable", "YearOf", "MonthOf", "WeekOf", "DayOf", "HourOf", "MinuteOf",
    "SecondOf", "MilliSecondOf", "FreeMessageBaseComponent", "PostMessageCalcEvent", "VarArrayOf",
    "FindWindowMessage", "Handle", "PCharToStr", "CopyDirectory", "MoveDirectory", "DeleteDirectory",
    "PathExtractPathDepth", "PathGetDepth", "ExecTimerEvent", "RestoreEvent", "TextToShortCut", "FileCopy",
    "GetTickCount", "GridColumnAdd", "GetFindForm", "ExecSQL", "FindClassToCompList", "DataSetClone", "OrdToChar",
    "PStringToStr", "PStringToStrAndDispose", "PDispose", "StrToPString", "AddLogScr", "Point",
    "BarcodePaintQrImage"};

// Names whose declaration text takes an open array. The flag is checked both ways, so a name
// missing here fails just as an extra one does.
const std::set<std::string> kOpenArrays = {"ExecEvent", "ExecEvent1", "GetEvent", "OyIn", "TrsCommitB",
                                           "TrsCommitScr", "TrsRollbackA", "GridColumnsCreate", "DataSetAcInt",
                                           "StringToLineText", "FieldHassAyarla", "FieldHassAyarla1", "VarArrayOf",
                                           "DataSetClone"};

TEST(RoutineDeclarations, ComeInRegistrationOrderWithOpenArraysWhereListed)
{
    const auto &decls = oyps::RoutineDeclarations();
    // Checking the size first keeps the index loop inside both arrays.
    ASSERT_EQ(decls.size(), std::size(kOrder));
    for (size_t i = 0; i < decls.size(); ++i) {
        SCOPED_TRACE(decls[i].declaration);
        EXPECT_STREQ(decls[i].name, kOrder[i]) << "at " << i;
        // The name parsed from the declaration text must match the table's name, ignoring case.
        EXPECT_EQ(Upper(pas::declaredName(decls[i].declaration)), Upper(decls[i].name));
        EXPECT_EQ(decls[i].openArray, kOpenArrays.count(decls[i].name) > 0);
    }
}

// An empty script still leaves the registered routines in the catalogue, which is what this test
// inspects.
TEST(RoutineDeclarations, EveryDeclarationCompilesWithItsParameters)
{
    testsupport::RoutineScript script(nullptr);
    ASSERT_TRUE(script.Compile(QString()));
    // Keyed by upper-cased name so that overloads and differently cased names are grouped
    // together.
    std::map<std::string, std::vector<pas::Compiler::Catalogue::Routine>> declared;
    for (const auto &r : script.engine.Catalogue().routines)
        declared[Upper(r.name)].push_back(r);
    for (const oyps::TRoutineDecl &d : oyps::RoutineDeclarations()) {
        SCOPED_TRACE(d.declaration);
        auto it = declared.find(Upper(d.name));
        ASSERT_NE(it, declared.end());
        const QString text = QString::fromLatin1(d.declaration);
        // A declaration starting with "function" must have a result. Any other text counts as a
        // procedure.
        const bool isFunction = text.trimmed().startsWith(QLatin1String("function"), Qt::CaseInsensitive);
        // one of the overloads of the name is ours: same result kind, open arrays kept
        bool found = false;
        for (const auto &r : it->second) {
            const bool hasOpen = QString::fromStdString(r.params).contains(QLatin1String("array of"), Qt::CaseInsensitive);
            const bool textOpen = text.contains(QLatin1String("array of"), Qt::CaseInsensitive);
            // An entry matches when an empty resultType goes with a procedure and "array of"
            // appears either in both texts or in neither. For example, a function whose catalogue
            // params lack "array of" while its text has it does not match.
            found |= (r.resultType.empty() != isFunction) && hasOpen == textOpen;
        }
        EXPECT_TRUE(found);
    }
}

// This is only compiled and never run, so nil and dummy arguments are enough to check that the
// types are accepted.
TEST(RoutineDeclarations, ScriptsCallThemWithTheDeclaredParameters)
{
    // a call per kind of parameter the texts use compiles: classes, open arrays, TTypeKind
    testsupport::RoutineScript script(nullptr);
    EXPECT_TRUE(script.Compile(QStringLiteral(
        "procedure Calls(Ds: TDataSet; F: TField; G: TDBGrid; Cn: TAdCustomConnection; L: TStringList);\n"
        "var c: TColumn; p: TPoint; v: Variant; h: HWND;\n"
        "begin\n"
        "  TrsCommitB(nil, [Ds], [L], nil, L);\n"
        "  NewKoduField(Cn, F, 'GEN');\n"
        "  c := GriddeAlanBulCol(G, 'KODU');\n"
        "  v := ExecEvent1(nil, 'X', [1, 'a'], tkInteger);\n"
        "  p := Point(1, 2);\n"
        "  h := 0; SendMessage(h, 0, 0, 0);\n"
        "  DataSetClone(Ds, nil, True, False, ['A', 'B']);\n"
        "end;\n"
        "procedure ProgramClasses(Con: TADConnection; Q: TOyAdQuery; M: TOyMemoryData; F: TStringField);\n"
        "begin NewKoduField(Con, F, 'GEN'); TrsCommitScr([Q, M]); CreateField(M, 'TStringField', 'A', 1, False); end;")));
}

TEST(RoutineDeclarations, EveryRoutineIsBound)
{
    testsupport::RoutineScript script(nullptr);
    ASSERT_TRUE(script.Compile(QString()));
    // Unbound is read from the binder, so a missing binder has to stop the test first.
    ASSERT_TRUE(script.binder);
    QStringList unbound;
    for (const QString &name : script.binder->Unbound())
        unbound << name;
    // The unbound names are listed in the failure message.
    EXPECT_TRUE(unbound.isEmpty()) << unbound.join(QLatin1Char(' ')).toStdString();
}

// ---- the list classes ----------------------------------------------------------------------

TEST(RoutineClasses, AStringListOfTheScriptKeepsItsLines)
{
    testsupport::RoutineScript script(nullptr);
    ASSERT_TRUE(script.Compile(QStringLiteral(
        "function Make: string;\n"
        "var L: TStringList;\n"
        "begin L := TStringList.Create; L.Add('bir'); L.Add('iki'); L.Delete(0); L.Add('üç');\n"
        "  Result := IntToStr(L.Count) + ':' + L.Text; L.Free; end;")));
    // After 'bir' is deleted, two lines remain, and Text ends each line with CRLF.
    EXPECT_EQ(script.Call("Make").toString(), QStringLiteral("2:iki\r\nüç\r\n"));
}

TEST(RoutineClasses, AListAnswersItsItemsAndRefusesABadIndex)
{
    // The owner on the stack frees First at the end of the test. Second is deleted earlier, on
    // purpose.
    QObject owner;
    auto *first = new QObject(&owner);
    first->setObjectName(QStringLiteral("First"));
    auto *second = new QObject(&owner);
    second->setObjectName(QStringLiteral("Second"));
    testsupport::RoutineScript script(nullptr);
    ASSERT_TRUE(script.Compile(QStringLiteral(
        "function NameAt(L: TList; I: Integer): string; begin Result := TComponent(L[I]).Name; end;")));
    // The list belongs to the test and is deleted at the end, after the script calls that use it.
    auto *list = new oyps::TScriptList;
    list->Items = {first, second};
    auto exec = script.engine.Exec();
    // Pairing the list with the script's TList class lets it be passed as a typed script argument.
    const pas::ObjectRef ref{list, exec->FindClass("TList")};
    EXPECT_EQ(script.Call("NameAt", {QVariant::fromValue(ref), 1}).toString(), QStringLiteral("Second"));
    // Index 2 is past a two-item list, and the call must throw.
    EXPECT_THROW(script.Call("NameAt", {QVariant::fromValue(ref), 2}), pas::ScriptException);
    delete second;
    // The list does not keep a dangling pointer: a deleted item reads back as nullptr.
    EXPECT_EQ(list->Item(1), nullptr);   // a freed item reads back as nil
    delete list;
}

TEST(RoutineClasses, TheClipboardTakesAndGivesText)
{
    testsupport::RoutineScript script(nullptr);
    ASSERT_TRUE(script.Compile(QStringLiteral(
        "procedure Put(const S: string); begin Clipboard.AsText := S; end;\n"
        "function Take: string; begin if Clipboard.HasText then Result := Clipboard.AsText else Result := '-'; end;\n"
        "procedure Empty; begin Clipboard.Clear; end;")));
    script.Call("Put", {QStringLiteral("Merhaba dünya")});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Merhaba dünya"));
    // Text set outside the script must be visible to Take.
    QGuiApplication::clipboard()->setText(QStringLiteral("başka"));
    EXPECT_EQ(script.Call("Take").toString(), QStringLiteral("başka"));
    // After Clear, HasText is false, so Take falls back to '-'.
    script.Call("Empty");
    EXPECT_EQ(script.Call("Take").toString(), QStringLiteral("-"));
}

} // namespace
