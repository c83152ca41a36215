// The data classes as scripts see them: a memory table's fields read, changed and
// posted from a script, the enumerations of the DB unit, and the classes offered under
// their original names.

#include "ImporterTestSupport.h"
#include "OyMemoryData.h"
#include "uPSI_DB.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// Fixture for the data tests: a memory table named mdStok with four fields and three rows, given
// to each script as its Root typed TOyMemoryData. The row values are chosen so the sums come out
// exactly: the TUTAR values 2.5 + 0.25 + 10.0 make 12.75.
struct MemoryTable : ::testing::Test {
    TOyMemoryData table;
    testsupport::ImporterScript script{&table, "TOyMemoryData"};

    void SetUp() override
    {
        table.setObjectName(QStringLiteral("mdStok"));
        table.FieldDefs().Add(QStringLiteral("AD"), ftString, 30);
        table.FieldDefs().Add(QStringLiteral("NO"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("TUTAR"), ftFloat);
        table.FieldDefs().Add(QStringLiteral("AKTIF"), ftBoolean);
        // CreateDataSet has to come after the field definitions and before AppendRecord.
        // AppendRecord fills values in definition order: AD, NO, TUTAR, AKTIF.
        table.CreateDataSet();
        table.AppendRecord({QStringLiteral("Çivi"), 1, 2.5, true});
        table.AppendRecord({QStringLiteral("Vida"), 2, 0.25, false});
        table.AppendRecord({QStringLiteral("Şerit"), 3, 10.0, true});
        // First leaves the cursor on the Çivi row (RecNo 1), so each test starts from the same
        // position.
        table.First();
    }

    void compile(const char *text) { ASSERT_TRUE(script.Compile(QString::fromUtf8(text))); }
    QVariant call(const char *proc, const QVariantList &args = {}) { return script.Call(proc, args); }
};

TEST_F(MemoryTable, AScriptWalksTheRowsAndReadsEachFieldType)
{
    // The scripts look up field names in other letter cases ('ad', 'Aktif'), so FieldByName must
    // match names without regard to case. FieldByNumber counts from 1, so number 3 is TUTAR.
    compile(R"(
function Walk: string;
var t: TOyMemoryData;
begin
  t := Root; t.First; Result := '';
  while not t.Eof do
  begin
    Result := Result + t.FieldByName('ad').AsString + ':' + IntToStr(t.FieldByName('NO').AsInteger) + ':'
      + IntToStr(Round(t.FieldByName('TUTAR').AsFloat * 100)) + ':' + BoolToStr(t.FieldByName('Aktif').AsBoolean, True) + ';';
    t.Next;
  end;
end;
function Total: Double;
var t: TOyMemoryData;
begin
  t := Root; t.Last; Result := 0;
  while not t.Bof do begin Result := Result + t.FieldByNumber(3).AsFloat; t.Prior; end;
end;
function Shape: string;
var t: TOyMemoryData;
begin
  t := Root;
  Result := IntToStr(t.FieldCount) + ' ' + IntToStr(t.RecordCount) + ' ' + IntToStr(Ord(t.State))
    + ' ' + BoolToStr(t.FieldByName('NO').DataType = ftInteger, True) + ' ' + BoolToStr(t.FindField('YOK') = nil, True)
    + ' ' + t.Name + ' ' + t.FieldByName('AD').FieldName;
end;)");
    // TUTAR is multiplied by 100 and rounded so the text compares exactly: 2.5 gives 250, 0.25
    // gives 25 and 10.0 gives 1000.
    EXPECT_EQ(call("Walk").toString(), QStringLiteral("Çivi:1:250:True;Vida:2:25:False;Şerit:3:1000:True;"));
    // Total starts at Last and moves with Prior until Bof, adding 10.0 + 0.25 + 2.5.
    EXPECT_EQ(call("Total").toDouble(), 12.75);
    // Expected: 4 fields, 3 records, state ordinal 1 for the open table, NO typed ftInteger,
    // FindField giving nil rather than raising for an unknown name, and the table and field names
    // as the host set them.
    EXPECT_EQ(call("Shape").toString(), QStringLiteral("4 3 1 True True mdStok AD"));
}

TEST_F(MemoryTable, AScriptEditsPostsAndLocates)
{
    compile(R"(
procedure Rename(const AName, ANew: string);
var t: TOyMemoryData;
begin
  t := Root;
  if not t.Locate('AD', AName) then raise Exception.Create('not found');
  t.Edit;
  if t.State <> dsEdit then raise Exception.Create('not editing');
  t.FieldByName('AD').AsString := ANew;
  t.FieldByName('TUTAR').Value := 7.75;
  t.Post;
end;
function Missing: string;
var t: TOyMemoryData;
begin
  t := Root;
  try t.FieldByName('YOK').AsString := 'x'; Result := 'no error';
  except on E: Exception do Result := E.Message; end;
end;)");
    // Locate moves to the Vida row, so Edit, the two assignments and Post all act on record 2.
    call("Rename", {QStringLiteral("Vida"), QStringLiteral("Somun")});
    EXPECT_EQ(table.State(), dsBrowse);
    // Post keeps the cursor on the row it saved.
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(table.FieldByName(QStringLiteral("AD"))->AsString(), QStringLiteral("Somun"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("TUTAR"))->AsFloat(), 7.75);
    // The script's own raise, after Locate finds no such row, reaches the host as
    // pas::ScriptException.
    EXPECT_THROW(call("Rename", {QStringLiteral("Yok"), QStringLiteral("x")}), pas::ScriptException);
    // a missing field is the script's error, with the data set's message
    const QString missing = call("Missing").toString();
    EXPECT_TRUE(missing.contains(QStringLiteral("YOK"))) << missing.toStdString();
}

// One expected class: the name scripts use for it, the unit it is offered under, and a class it
// must inherit from.
struct Offered {
    const char *name;
    const char *unit;
    const char *ancestor;
};

const Offered kOffered[] = {
    {"TDataSet", "DB", "TComponent"},
    {"TField", "DB", "TComponent"},
    {"TStringField", "DB", "TField"},
    {"TIntegerField", "DB", "TField"},
    {"TFloatField", "DB", "TField"},
    {"TDataSource", "DB", "TComponent"},
    {"TADConnection", "uADCompClient", "TComponent"},
    {"TADQuery", "uADCompClient", "TDataSet"},
    {"TOyAdQuery", "OyAdQuery", "TADQuery"},
    {"TOyMemoryData", "OyMemoryData", "TDataSet"},
};

TEST(DBClasses, AreOfferedUnderTheirOriginalNames)
{
    // Registration has to run before FindHostClass below can find any of the classes.
    oyps::RegisterProgramClasses();
    for (const Offered &o : kOffered) {
        SCOPED_TRACE(o.name);
        const oyps::TOyClassType *cls = oyps::FindHostClass(QString::fromLatin1(o.name));
        ASSERT_NE(cls, nullptr);
        // Each host class also needs a script class paired with it.
        EXPECT_NE(oyps::FindScriptClass(cls), nullptr);
        EXPECT_EQ(cls->unitName, QString::fromLatin1(o.unit));
        EXPECT_TRUE(cls->InheritsFrom(oyps::FindHostClass(QString::fromLatin1(o.ancestor))));
    }
    oyps::TClassInfo *field = oyps::BuildClassInfo(oyps::FindHostClass(QStringLiteral("TField")), true);
    ASSERT_NE(field->FindEnum(QStringLiteral("TFieldType")), nullptr);
    EXPECT_TRUE(field->FindEnum(QStringLiteral("TFieldType"))->EnumList.startsWith(QStringLiteral("ftUnknown,ftString,ftSmallint,ftInteger")));
    // the declared order is the data set's: every name at its enum's ordinal
    const QStringList types = field->FindEnum(QStringLiteral("TFieldType"))->EnumList.split(QLatin1Char(','));
    // The script side takes an enum name's position in the list as its ordinal, so comparing
    // positions with the host values catches a name that is missing or out of order.
    EXPECT_EQ(types.indexOf(QStringLiteral("ftWideString")), ftWideString);
    EXPECT_EQ(types.indexOf(QStringLiteral("ftSingle")), ftSingle);
    oyps::TClassInfo *ds = oyps::BuildClassInfo(oyps::FindHostClass(QStringLiteral("TDataSet")), true);
    ASSERT_NE(ds->FindEnum(QStringLiteral("TDataSetState")), nullptr);
    EXPECT_EQ(ds->FindEnum(QStringLiteral("TDataSetState"))->EnumList.split(QLatin1Char(',')).indexOf(QStringLiteral("dsSetKey")), dsSetKey);
}

} // namespace
