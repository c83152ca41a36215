// The classes unit in a host: a script's string list with its sorting, duplicate and
// pair rules, the same members on a holder's lines (a memo, a query's SQL), and a list a
// host routine fills through the view routines taking a TStringList use. The rules
// themselves are compared with Free Pascal in the engine corpus (string_lists.pas).

#include "ImporterTestSupport.h"
#include "SqlConnection.h"

#include "uPSI_Classes.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct StringListClasses : ::testing::Test {
    QApplication &app = testsupport::Application();
    QWidget form;
    platform::TADQuery *query = new platform::TADQuery(&form);
    QPlainTextEdit *memo = new QPlainTextEdit(&form);
    QStringList handed;   // what the host routine HostFill gives the list
    QStringList seen;     // what it found in the list
    testsupport::ImporterScript script{
        &form, "TComponent", [](pas::Compiler &c) { c.AddFunction("procedure HostFill(List: TStringList);"); },
        [this](pas::Executor &x) {
            x.RegisterDelphiFunction("HostFill", [this](pas::HostCall &c) {
                // as the routine library's list routines reach a script's list
                auto *view = qobject_cast<oyps::TStringsView *>(static_cast<QObject *>(c.Obj(0).object));
                ASSERT_NE(view, nullptr);
                seen = view->get();
                view->set(handed);
            });
        }};

    void SetUp() override
    {
        query->setObjectName(QStringLiteral("Query1"));
        memo->setObjectName(QStringLiteral("Memo1"));
    }
    void compile(const char *text) { ASSERT_TRUE(script.Compile(QString::fromUtf8(text))); }
    QString call(const char *proc, const QVariantList &args = {}) { return script.Call(proc, args).toString(); }
};

TEST_F(StringListClasses, AHostFillsASortedListThroughItsRules)
{
    compile("function Fill(SortIt: Boolean; Dup: TDuplicates): string;\n"
            "var L: TStringList; i: Integer;\n"
            "begin\n"
            "  L := TStringList.Create;\n"
            "  try\n"
            "    L.Add('kept');\n"
            "    L.Sorted := SortIt;\n"
            "    L.Duplicates := Dup;\n"
            "    try\n"
            "      HostFill(L);\n"
            "    except\n"
            "      on E: Exception do Result := E.Message + ' ';\n"
            "    end;\n"
            "    for i := 0 to L.Count - 1 do Result := Result + L[i] + ';';\n"
            "  finally\n"
            "    L.Free;\n"
            "  end;\n"
            "end;");
    handed = {QStringLiteral("şeker"), QStringLiteral("Bal"), QStringLiteral("bal"), QStringLiteral("ayva")};
    struct Case {
        const char *what;
        bool sorted;
        int duplicates;
        const char *lines;
    };
    const Case cases[] = {
        {"unsorted keeps the order", false, 0, "şeker;Bal;bal;ayva;"},
        {"sorted drops a duplicate", true, 0, "ayva;Bal;şeker;"},
        // an accepted duplicate goes before the lines equal to it
        {"sorted accepts duplicates", true, 1, "ayva;bal;Bal;şeker;"},
        // the lines up to the refused one stay
        {"sorted refuses duplicates", true, 2, "String list does not allow duplicates Bal;şeker;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call("Fill", {c.sorted, c.duplicates}), QString::fromUtf8(c.lines));
        EXPECT_EQ(seen, QStringList{QStringLiteral("kept")});
    }
}

// The pair, quoting and moving members work on any holder's lines, written back at once;
// a value set by name keeps the name as the script wrote it.
TEST_F(StringListClasses, HoldersLinesTakeTheListMembers)
{
    compile("function Lines(const AName: string): TStrings;\n"
            "var c: TComponent;\n"
            "begin\n"
            "  c := Root.FindComponent(AName);\n"
            "  if c is TADQuery then Result := TADQuery(c).SQL else Result := TMemo(c).Lines;\n"
            "end;\n"
            "function Edit(const AName: string): string;\n"
            "var s: TStrings;\n"
            "begin\n"
            "  s := Lines(AName);\n"
            "  s.CommaText := 'host=db, \"path=a b\", port=3050';\n"
            "  s.Values['PORT'] := '3051';\n"
            "  s.Values['user'] := 'sysdba';\n"
            "  s.Exchange(0, 1);\n"
            "  s.Move(3, 0);\n"
            "  Result := s.Names[1] + '|' + s.ValueFromIndex[1] + '|' + IntToStr(s.IndexOfName('HOST')) + '|' + s.CommaText;\n"
            "end;");
    const QStringList expected{QStringLiteral("user=sysdba"), QStringLiteral("path=a b"), QStringLiteral("host=db"),
                               QStringLiteral("PORT=3051")};
    EXPECT_EQ(call("Edit", {QStringLiteral("Query1")}), QStringLiteral("path|a b|2|user=sysdba,\"path=a b\",host=db,PORT=3051"));
    EXPECT_EQ(query->SQL(), expected);
    EXPECT_EQ(call("Edit", {QStringLiteral("Memo1")}), QStringLiteral("path|a b|2|user=sysdba,\"path=a b\",host=db,PORT=3051"));
    EXPECT_EQ(memo->toPlainText(), expected.join(QLatin1Char('\n')));
}

TEST_F(StringListClasses, FilesReadAndWriteTheLinesAndErrorsNameTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    compile("function RoundTrip(const Path: string): string;\n"
            "var L, M: TStringList;\n"
            "begin\n"
            "  L := TStringList.Create; M := TStringList.Create;\n"
            "  try\n"
            "    L.Add('ilk satır'); L.Add(''); L.Add('son');\n"
            "    L.SaveToFile(Path);\n"
            "    M.LoadFromFile(Path);\n"
            "    Result := IntToStr(M.Count) + '|' + M[0] + '|' + M[2];\n"
            "  finally\n"
            "    L.Free; M.Free;\n"
            "  end;\n"
            "end;\n"
            "function Missing(const Path: string): string;\n"
            "var L: TStringList;\n"
            "begin\n"
            "  L := TStringList.Create;\n"
            "  try\n"
            "    try L.LoadFromFile(Path); except on E: Exception do Result := E.ClassName + ': ' + E.Message; end;\n"
            "  finally\n"
            "    L.Free;\n"
            "  end;\n"
            "end;");
    const QString path = dir.filePath(QStringLiteral("satırlar.txt"));
    EXPECT_EQ(call("RoundTrip", {path}), QStringLiteral("3|ilk satır|son"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("ilk satır\r\n\r\nson\r\n"));
    const QString missing = call("Missing", {dir.filePath(QStringLiteral("yok.txt"))});
    EXPECT_TRUE(missing.startsWith(QStringLiteral("EFOpenError: Cannot open file \"") + dir.filePath(QStringLiteral("yok.txt"))))
        << missing.toStdString();
}

// A list's lines count against the script's memory bound: a list growing without end
// is the script error "Out of memory", and freeing the list gives the bytes back.
TEST_F(StringListClasses, LinesCountAgainstTheMemoryBound)
{
    script.engine.SetMemoryLimit(16 * 1024 * 1024);
    compile("function Grow: string;\n"
            "var L: TStringList; s: string;\n"
            "begin\n"
            "  s := StringOfChar('x', 1000);\n"
            "  L := TStringList.Create;\n"
            "  try\n"
            "    try\n"
            "      while True do L.Add(s);\n"
            "    except\n"
            "      on E: Exception do Result := E.ClassName + ': ' + E.Message + ' after ' + IntToStr(L.Count div 1000) + ' thousand';\n"
            "    end;\n"
            "  finally\n"
            "    L.Free;\n"
            "  end;\n"
            "end;");
    const QString first = call("Grow");
    EXPECT_TRUE(first.startsWith(QStringLiteral("EOutOfMemory: Out of memory after "))) << first.toStdString();
    // the freed list's bytes are free again: the same number of lines fits once more
    EXPECT_EQ(call("Grow"), first);
}

} // namespace
