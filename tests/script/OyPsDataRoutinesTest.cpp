// The data-access routines run from scripts on real databases: a SQLite file for the
// queries, statement lists, transactions and fields, the embedded Firebird fixture for
// the generators and the server clock. Each compares with what the database holds after.

#include "RoutineTestSupport.h"

#include "FirebirdTestSupport.h"
#include "OyAdQuery.h"
#include "OyFiltreEdit.h"
#include "OyGenelU.h"
#include "OyMemoryData.h"
#include "SqlConnection.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the TOyAdQuery objects anywhere in the application object's tree of children. A test
// takes this count before and after a routine runs; an equal count shows that the routine did not
// leave a query of its own behind under the application.
int QueriesAlive()
{
    return static_cast<int>(QCoreApplication::instance()->findChildren<TOyAdQuery *>().size());
}

// Each test gets a fresh SQLite file in its own temporary folder. The file holds table T with
// three committed rows: (1, 'bir', 1.5), (2, 'iki', 3.0) and (3, 'üç', 4.5). The test also gets a
// script whose Root is the open connection.
class SQLiteRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        connection.SetDriverName(QStringLiteral("SQLite"));
        // The same "Database=" path is built again in CommittedRows, so both connections open the
        // same file.
        connection.SetParams({QStringLiteral("Database=") + dir.filePath(QStringLiteral("veri.db"))});
        connection.Open();
        connection.ExecSQL(QStringLiteral("CREATE TABLE T (A INTEGER, B VARCHAR(20), F DOUBLE)"));
        // Row a takes names[a - 1] and F = a * 1.5. So A = 3 gets 'üç' and 4.5, the values the
        // tests below expect.
        const char *names[] = {"bir", "iki", "üç"};
        for (int a = 1; a <= 3; ++a)
            connection.ExecSQL(QStringLiteral("INSERT INTO T VALUES (:A, :B, :F)"), {a, QString::fromUtf8(names[a - 1]), a * 1.5});
        // Committed here so that the second connection in CommittedRows counts these three rows.
        // Later tests count from this base of three.
        connection.Commit();
        // The script is built only after the table exists. Its Root is the connection, seen by
        // scripts as a TObject.
        script = std::make_unique<testsupport::RoutineScript>(&genel, &connection, "TObject");
    }

    /// Rows of T as a second connection sees them: only what was committed.
    int CommittedRows(const QString &where = QStringLiteral("1=1"))
    {
        // A separate connection on the same file on every call. Work left open in a transaction on
        // `connection` is therefore not counted. The `where` text is pasted into the SQL
        // unchanged.
        platform::TADConnection other;
        other.SetDriverName(QStringLiteral("SQLite"));
        other.SetParams({QStringLiteral("Database=") + dir.filePath(QStringLiteral("veri.db"))});
        other.Open();
        platform::TADQuery q;
        q.SetConnection(&other);
        q.SetSQLText(QStringLiteral("SELECT COUNT(*) FROM T WHERE ") + where);
        q.Open();
        // COUNT(*) always yields one row, so the first field of that row is the count.
        return q.Fields().Fields(0)->AsInteger();
    }

    // Declared first so that it is destroyed last. The connection and the script go away before
    // the folder and its database file are removed.
    QTemporaryDir dir;
    platform::TADConnection connection;
    TOyGenelCmp genel;
    std::unique_ptr<testsupport::RoutineScript> script;
};

TEST_F(SQLiteRoutines, QueriesAndSingleValuesComeFromTheDatabase)
{
    ASSERT_TRUE(script->Compile(QStringLiteral(
        "function Names: string;\n"
        "var Q: TDataSet;\n"
        "begin Q := QueryCreate(Root, 'SELECT B FROM T ORDER BY A');\n"
        "  while not Q.Eof do begin Result := Result + Q.FieldByName('B').AsString + ';'; Q.Next; end;\n"
        "  Q.Free; end;\n"
        "function Value(const S: string): Variant; begin Result := SQLCalistir1(Root, S, 'yok'); end;\n"
        "function Lines(Blank: Boolean): string;\n"
        "var L: TStringList;\n"
        "begin L := TStringList.Create; L.Add('eski');\n"
        "  StringsVeriAktar(Root, 'SELECT B FROM T ORDER BY A DESC', L, Blank); Result := L.Text; L.Free; end;")));
    // Rows are read in A order and each name is followed by ';', so the last name also ends with
    // one.
    EXPECT_EQ(script->Call("Names").toString(), QStringLiteral("bir;iki;üç;"));
    // Each case is a statement for SQLCalistir1 and the value it should give back. The third case
    // matches no row, so the routine returns its default argument 'yok'.
    struct Case {
        const char *sql;
        QVariant expected;
    } cases[] = {
        {"SELECT B FROM T WHERE A = 2", QStringLiteral("iki")},
        {"SELECT A FROM T WHERE A = 3", 3},
        {"SELECT B FROM T WHERE A = 9", QStringLiteral("yok")},   // no row: the default
    };
    // Both sides are compared as text, so the integer 3 and the string "3" count as equal.
    for (const Case &k : cases)
        EXPECT_EQ(script->Call("Value", {QString::fromUtf8(k.sql)}).toString(), k.expected.toString()) << k.sql;
    // The list starts with 'eski'. With Blank false that line is gone, so the routine replaced the
    // list's contents. The rows come in DESC order and each line ends in CR LF.
    EXPECT_EQ(script->Call("Lines", {false}).toString(), QStringLiteral("üç\r\niki\r\nbir\r\n"));
    // With Blank true the result has one empty line where 'eski' stood, before the three names.
    EXPECT_EQ(script->Call("Lines", {true}).toString(), QStringLiteral("\r\nüç\r\niki\r\nbir\r\n"));
}

TEST_F(SQLiteRoutines, ExecSQLCommitsAndFreesItsQueryAlsoWhenTheStatementFails)
{
    ASSERT_TRUE(script->Compile(QStringLiteral("procedure Run(const S: string); begin ExecSQL(Root, S); end;")));
    // Taken before the routine runs, so any query the routine leaves behind would show up as a
    // difference.
    const int before = QueriesAlive();
    // A transaction is started by hand. A committed row 4 then shows that the ExecSQL routine
    // committed it.
    connection.StartTransaction();
    script->Call("Run", {QStringLiteral("INSERT INTO T VALUES (4, 'dört', 6)")});
    EXPECT_EQ(CommittedRows(QStringLiteral("A = 4")), 1);
    EXPECT_EQ(QueriesAlive(), before);
    // a failing statement: the error reaches the script, the open work stays uncommitted
    connection.StartTransaction();
    connection.ExecSQL(QStringLiteral("INSERT INTO T VALUES (9, 'dokuz', 0)"));
    EXPECT_THROW(script->Call("Run", {QStringLiteral("INSERT INTO YOK VALUES (1)")}), pas::ScriptException);
    EXPECT_EQ(QueriesAlive(), before);
    EXPECT_EQ(CommittedRows(QStringLiteral("A = 9")), 0);
    // Rolling back drops row 9. Four rows remain: the three from SetUp plus row 4, which was
    // committed above.
    connection.Rollback();
    EXPECT_EQ(CommittedRows(), 4);
}

TEST_F(SQLiteRoutines, StatementListsRunInOneTransactionAndComeBackEmptied)
{
    ASSERT_TRUE(script->Compile(QStringLiteral(
        "function Scr(const A, B: string): string;\n"
        "var L: TStringList;\n"
        "begin L := TStringList.Create; L.Add(A); L.Add(B);\n"
        "  if SQLCalistirScr(Root, L, True, ';', False) then Result := 'ok' else Result := 'no';\n"
        "  Result := Result + IntToStr(L.Count); L.Free; end;\n"
        "function Commit(const A: string): Integer;\n"
        "var L: TStringList;\n"
        "begin L := TStringList.Create; L.Add(A); TrsCommitA(Root, nil, L, False, True); Result := L.Count; L.Free; end;")));
    // "ok0" means SQLCalistirScr answered true and left the list empty. Both statements, split at
    // ';', were committed, as the next two counts show.
    EXPECT_EQ(script->Call("Scr", {QStringLiteral("INSERT INTO T VALUES (5, 'beş', 0);"), QStringLiteral("DELETE FROM T WHERE A = 1;")})
                  .toString(),
              QStringLiteral("ok0"));
    EXPECT_EQ(CommittedRows(QStringLiteral("A = 5")), 1);
    EXPECT_EQ(CommittedRows(QStringLiteral("A = 1")), 0);
    // TrsCommitA also empties the list it is given (count 0), and the UPDATE is visible to the
    // second connection.
    EXPECT_EQ(script->Call("Commit", {QStringLiteral("UPDATE T SET B = 'IKI' WHERE A = 2;")}).toInt(), 0);
    EXPECT_EQ(CommittedRows(QStringLiteral("B = 'IKI'")), 1);
}

TEST_F(SQLiteRoutines, ParametersReopenAQueryAndClonesLeaveFieldsOut)
{
    ASSERT_TRUE(script->Compile(QStringLiteral(
        "function Open(A: Integer): string;\n"
        "var Q: TDataSet;\n"
        "begin Q := QueryCreate(Root, '');\n"
        "  TADQuery(Q).SQL.Text := 'SELECT B FROM T WHERE A = :A';\n"
        "  if DataSetAcInt(Q, [A]) then Result := Q.FieldByName('B').AsString else Result := '-';\n"
        "  Q.Free; end;\n"
        "function Clone: string;\n"
        "var Q, M: TDataSet;\n"
        "begin Q := QueryCreate(Root, 'SELECT A, B, F FROM T ORDER BY A');\n"
        "  M := DataSetClone(Q, nil, True, False, ['B']);\n"
        "  Result := IntToStr(M.FieldCount) + ':' + IntToStr(M.RecordCount);\n"
        "  if M.FindField('B') = nil then Result := Result + ':noB';\n"
        "  M.Free; Q.Free; end;")));
    // The query is opened with the parameter A bound to 3. For A = 7 no row matches, so
    // DataSetAcInt answers false and the routine returns '-'.
    EXPECT_EQ(script->Call("Open", {3}).toString(), QStringLiteral("üç"));
    EXPECT_EQ(script->Call("Open", {7}).toString(), QStringLiteral("-"));
    // The clone leaves out B, so it has 2 fields (A and F) but all 3 records, and FindField('B')
    // is nil.
    EXPECT_EQ(script->Call("Clone").toString(), QStringLiteral("2:3:noB"));
}

TEST_F(SQLiteRoutines, CachedChangesAreDroppedOrCommittedThroughTheQueriesConnection)
{
    ASSERT_TRUE(script->Compile(QStringLiteral(
        "procedure Drop(Q: TDataSet); begin TrsRollbackA([Q]); end;\n"
        "procedure Keep(Q: TDataSet); begin TrsCommitScr([nil, Q]); end;\n"
        "procedure Both(Q: TDataSet; const S: string);\n"
        "var L, M: TStringList;\n"
        "begin L := TStringList.Create; M := TStringList.Create; L.Add(S);\n"
        "  TrsCommitB(Root, [Q], [L, nil], nil, M); L.Free; M.Free; end;")));
    // With cached updates, each Post is kept in the query's cache until it is committed or
    // dropped. This lets each routine below be judged by UpdatesPending and by what the database
    // holds.
    TOyAdQuery query;
    query.SetConnection(&connection);
    query.SetCachedUpdates(true);
    query.SetSQLText(QStringLiteral("SELECT A, B FROM T WHERE A = 2"));
    query.Open();
    // The query is wrapped as a script reference so that it can be passed as the TDataSet argument
    // Q.
    const QVariant ref = QVariant::fromValue(oyps::ScriptRef(*script->engine.Exec(), &query));
    auto change = [&](const char *text) {
        query.Edit();
        query.FieldByName(QStringLiteral("B"))->SetAsString(QString::fromUtf8(text));
        query.Post();
    };
    change("X");
    script->Call("Drop", {ref});
    // The cached change is dropped, so the field shows the value read from the database again.
    EXPECT_EQ(query.FieldByName(QStringLiteral("B"))->AsString(), QStringLiteral("iki"));
    EXPECT_FALSE(query.UpdatesPending());
    change("Y");
    // The list given to TrsCommitScr starts with nil. The call still commits Q's cached change,
    // and the second connection sees B = 'Y'.
    script->Call("Keep", {ref});
    EXPECT_FALSE(query.UpdatesPending());
    EXPECT_EQ(CommittedRows(QStringLiteral("B = 'Y'")), 1);
    change("Z");
    // TrsCommitB applies Q's cached change and runs the statement list in one call; both results
    // are committed.
    script->Call("Both", {ref, QStringLiteral("DELETE FROM T WHERE A = 3;")});
    EXPECT_EQ(CommittedRows(QStringLiteral("B = 'Z'")), 1);
    EXPECT_EQ(CommittedRows(QStringLiteral("A = 3")), 0);
}

TEST_F(SQLiteRoutines, WrongObjectsAreScriptErrors)
{
    ASSERT_TRUE(script->Compile(QStringLiteral(
        "procedure NotAConnection; var L: TStringList; begin L := TStringList.Create; ExecSQL(L, 'SELECT 1'); end;\n"
        "procedure NotAList; begin StringsVeriAktar(Root, 'SELECT B FROM T', TStrings(Root), False); end;\n"
        "procedure NilQuery; begin ExecProc(nil); end;")));
    // Each procedure passes an object of the wrong kind, or nil, to a routine. Each must end as a
    // ScriptException raised to the caller.
    for (const char *proc : {"NotAConnection", "NotAList", "NilQuery"})
        EXPECT_THROW(script->Call(proc), pas::ScriptException) << proc;
}

// ---- fields and forms (no database) ----------------------------------------------------------

TEST(DataRoutineFields, CreateFieldMakesTheNamedKindOfField)
{
    testsupport::Application();
    QObject owner;
    // The dataset is a child of `owner`, so `owner` frees it. The test expects the new fields to
    // be children of `owner` as well, not of the dataset.
    auto *memory = new TOyMemoryData(&owner);
    testsupport::RoutineScript script(nullptr, memory, "TDataSet");
    ASSERT_TRUE(script.Compile(QStringLiteral(
        "function Make(const Kind, Name: string; Size: Integer; Calc: Boolean): string;\n"
        "var F: TField;\n"
        "begin F := CreateField(Root, Kind, Name, Size, Calc); Result := F.ClassName + ':' + F.FieldName; end;\n"
        "procedure Formats; begin FieldHassAyarla1(Root, ['TUTAR', 'YOK', 'AD'], '#,##0.00', '0.00'); end;")));
    // For each field kind: the name and size passed to CreateField, the text the routine returns,
    // and the size the field ends up with.
    struct Case {
        const char *kind, *name;
        int size;
        bool calc;
        const char *expected;
        int expectedSize;
    } cases[] = {
        {"TStringField", "AD", 30, false, "TStringField:AD", 30},
        {"TIntegerField", "ADET", 30, false, "TIntegerField:ADET", 0},   // numeric: no size
        {"TFloatField", "TUTAR", 0, true, "TFloatField:TUTAR", 0},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(script.Call("Make", {QString::fromLatin1(k.kind), QString::fromLatin1(k.name), k.size, k.calc}).toString(),
                  QString::fromLatin1(k.expected));
        platform::TField *f = memory->FindField(QString::fromLatin1(k.name));
        ASSERT_NE(f, nullptr) << k.name;
        EXPECT_EQ(f->Size(), k.expectedSize) << k.name;
        EXPECT_EQ(f->Calculated(), k.calc) << k.name;
        EXPECT_EQ(f->parent(), &owner) << "owned by the dataset's owner";
    }
    // An unknown class name is a script error, and no field X is left on the dataset.
    EXPECT_THROW(script.Call("Make", {QStringLiteral("TYokField"), QStringLiteral("X"), 1, false}), pas::ScriptException);
    EXPECT_EQ(memory->FindField(QStringLiteral("X")), nullptr);

    // The list names YOK, which is not a field, and AD, a string field. The call still returns
    // without error, and only TUTAR gets both formats.
    script.Call("Formats");
    EXPECT_EQ(memory->FindField(QStringLiteral("TUTAR"))->property("DisplayFormat").toString(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(memory->FindField(QStringLiteral("TUTAR"))->property("EditFormat").toString(), QStringLiteral("0.00"));
    EXPECT_FALSE(memory->FindField(QStringLiteral("AD"))->property("DisplayFormat").isValid());   // no such property
}

TEST(DataRoutineForms, TheWaitPanelComesAndGoes)
{
    testsupport::Application();
    TOyGenelCmp genel;
    QWidget form;
    form.resize(400, 300);
    testsupport::RoutineScript script(&genel, &form, "TForm");
    ASSERT_TRUE(script.Compile(QStringLiteral(
        "procedure Start; begin FFormFiltreBasla(Root, 'Bekleyin'); end;\n"
        "procedure Stop; begin FFormFiltreBitir(Root); end;")));
    // Start adds a child widget named PanelFILTRE and disables the form. Stop removes that widget
    // and enables the form again.
    script.Call("Start");
    EXPECT_NE(form.findChild<QWidget *>(QStringLiteral("PanelFILTRE")), nullptr);
    EXPECT_FALSE(form.isEnabled());
    script.Call("Stop");
    EXPECT_EQ(form.findChild<QWidget *>(QStringLiteral("PanelFILTRE")), nullptr);
    EXPECT_TRUE(form.isEnabled());
}

TEST(DataRoutineForms, FilterConditionsAreCollectedAndCleared)
{
    testsupport::Application();
    TOyGenelCmp genel;
    QWidget form;
    auto *custom = new TOyFiltreCustom(&form);
    // The custom filter always adds " AND AKTIF=1". The edit adds a condition on field AD with
    // text 'ab', in filter group A.
    custom->SetFilterEvent([](QString, QString &result) { result = QStringLiteral(" AND AKTIF=1"); });
    auto *edit = new TOyFiltreEdit(&form);
    edit->F_FieldName = QStringLiteral("AD");
    edit->F_FiltreGrubu = QStringLiteral("A");
    edit->SetText(QStringLiteral("ab"));
    TOyAdQuery query;
    query.SetSQLText(QStringLiteral("SELECT ID FROM LST WHERE 1=1"));
    testsupport::RoutineScript script(&genel, &form, "TForm");
    ASSERT_TRUE(script.Compile(QStringLiteral(
        "function Codes(Q: TDataSet): string; begin Result := FFormSQLKodAktar(Q, Root, 'A'); end;\n"
        "procedure Clear; begin FFormTemizle(Root, 'A'); end;")));
    // The expected text comes from the general component itself, with no query. The script must
    // return the same text when its Q argument is nil.
    const QString expected = genel.FFormSQLKodAktar(nullptr, &form, QStringLiteral("A"));
    ASSERT_TRUE(expected.contains(QLatin1String("AKTIF=1")) && expected.contains(QLatin1String("AD")));
    EXPECT_EQ(script.Call("Codes", {QVariant()}).toString(), expected);
    // Given a query, the collected conditions also end up in that query's SQL text.
    script.Call("Codes", {QVariant::fromValue(oyps::ScriptRef(*script.engine.Exec(), &query))});
    EXPECT_TRUE(query.SQLText().contains(QLatin1String("AKTIF=1"))) << query.SQLText().toStdString();
    // Clearing group A empties the text of the edit that belongs to that group.
    script.Call("Clear");
    EXPECT_EQ(edit->Text(), QString());
}

// ---- Firebird: generators and the server clock ------------------------------------------------

class FirebirdRoutines : public ::testing::Test {
protected:
    // One Firebird database serves every test of this suite. It is built once before the first
    // test and released after the last.
    static void SetUpTestSuite() { database = std::make_unique<testsupport::FirebirdTestDatabase>(); }
    static void TearDownTestSuite() { database.reset(); }

    void SetUp() override
    {
        testsupport::Application();
        // If the database could not be built, every test fails here with the fixture's error and
        // none of them runs.
        if (!database->Ok())
            FIREBIRD_FIXTURE_FAILED(database->Error());
        connection.SetDriverName(QStringLiteral("IB"));
        connection.SetParams(database->EngineParams());
        connection.Open();
        // The general component is told the database is Firebird before any routine runs.
        genel.SetDatabaseType(dbtFirebird);
    }

    static std::unique_ptr<testsupport::FirebirdTestDatabase> database;
    platform::TADConnection connection;
    TOyGenelCmp genel;
};

std::unique_ptr<testsupport::FirebirdTestDatabase> FirebirdRoutines::database;

TEST_F(FirebirdRoutines, NewKoduStepsTheGeneratorAndTheServerGivesItsDate)
{
    testsupport::RoutineScript script(&genel, &connection, "TObject");
    ASSERT_TRUE(script.Compile(QStringLiteral(
        "function Next(Step: Integer): Int64; begin Result := NewKodu(Root, 'GEN_CARI', Step); end;\n"
        "function Server: Double; begin Result := GetServerDate(Root); end;")));
    // NewKodu steps GEN_CARI by the given amount and returns the new value. A step of 5 after
    // `first` therefore gives first + 5.
    const qint64 first = script.Call("Next", {1}).toLongLong();
    EXPECT_EQ(script.Call("Next", {5}).toLongLong(), first + 5);
    // GEN_ID with a step of 0 reads the generator's current value without changing it, so this
    // shows what NewKodu left on the server.
    EXPECT_EQ(database->IsqlValues(QStringLiteral("SELECT GEN_ID(GEN_CARI, 0) FROM RDB$DATABASE;")),
              QStringList{QString::number(first + 5)});
    // a day serial of today on the server's clock (the same machine)
    const double today = QDate(1899, 12, 30).daysTo(QDate::currentDate());
    EXPECT_NEAR(script.Call("Server").toDouble(), today + 0.5, 1.0);
}

TEST_F(FirebirdRoutines, ExecProcRunsInTheTransactionAndNewKoduFieldFillsOnlyAnEmptyField)
{
    testsupport::RoutineScript script(&genel, &connection, "TObject");
    ASSERT_TRUE(script.Compile(QStringLiteral(
        "procedure Insert(const S: string);\n"
        "var Q: TDataSet;\n"
        "begin Q := QueryCreate(Root, ''); TADQuery(Q).SQL.Text := S; ExecProc(Q); Q.Free;\n"
        "  TrsCommitA(Root, nil, nil, False, True); end;\n"
        "procedure Gen(F: TField); begin NewKoduField(TADConnection(Root), F, 'GEN_FIS'); end;")));
    // TrsCommitA commits the ExecProc insert, so the separate isql session can read row 50.
    script.Call("Insert", {QStringLiteral("INSERT INTO STOK VALUES (50, 'Somun')")});
    EXPECT_EQ(database->IsqlValues(QStringLiteral("SELECT STOKADI FROM STOK WHERE BLKODU = 50;")), QStringList{QStringLiteral("Somun")});

    // One appended row with a large-integer KOD field that is still empty: the case in which
    // NewKoduField fills it.
    TOyMemoryData memory;
    memory.FieldDefs().Add(QStringLiteral("KOD"), platform::ftLargeint);
    memory.CreateDataSet();
    memory.Append();
    platform::TField *kod = memory.FieldByName(QStringLiteral("KOD"));
    const QVariant field = QVariant::fromValue(oyps::ScriptRef(*script.engine.Exec(), kod));
    // The generator's value before the call. The field must then hold exactly one step more.
    const qint64 before = database->IsqlValues(QStringLiteral("SELECT GEN_ID(GEN_FIS, 0) FROM RDB$DATABASE;")).value(0).toLongLong();
    script.Call("Gen", {field});
    EXPECT_EQ(kod->AsLargeInt(), before + 1);
    // The field already has a value, so the second call must leave it as it is.
    script.Call("Gen", {field});   // a field with a value keeps it
    EXPECT_EQ(kod->AsLargeInt(), before + 1);
}

TEST(DataRoutineFields, FieldHassAyarlaFormatsEveryFieldGiven)
{
    testsupport::Application();
    TOyMemoryData memory;
    memory.FieldDefs().Add(QStringLiteral("TUTAR"), platform::ftFloat);
    memory.FieldDefs().Add(QStringLiteral("ORAN"), platform::ftFloat);
    memory.FieldDefs().Add(QStringLiteral("ADI"), platform::ftString, 20);
    memory.CreateDataSet();
    testsupport::RoutineScript script(nullptr, &memory, "TDataSet");
    ASSERT_TRUE(script.Compile(QStringLiteral(
        "procedure Run; var D: TDataSet; begin D := TDataSet(Root);\n"
        "  FieldHassAyarla([D.FieldByName('TUTAR'), D.FieldByName('ADI')], '#,##0.000', '0.000'); end;")));
    // TUTAR (a float) and ADI (a string) are passed. ORAN is not passed, so it must keep no
    // display format.
    script.Call("Run");
    EXPECT_EQ(memory.FieldByName(QStringLiteral("TUTAR"))->property("DisplayFormat").toString(), QStringLiteral("#,##0.000"));
    EXPECT_EQ(memory.FieldByName(QStringLiteral("TUTAR"))->property("EditFormat").toString(), QStringLiteral("0.000"));
    EXPECT_EQ(memory.FieldByName(QStringLiteral("ORAN"))->property("DisplayFormat").toString(), QString());   // not given
}

} // namespace
