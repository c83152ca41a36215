#include "MemTable.h"

#include <gtest/gtest.h>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace platform;

namespace {

TEST(MemTable, AttachedFieldsDefineTheTable)
{
    TMemTable t;
    auto *code = new TStringField(&t);
    code->SetFieldName("KOD");
    code->SetSize(5);
    code->SetDataSet(&t);
    auto *amount = new TFloatField(&t);
    amount->SetFieldName("TUTAR");
    amount->SetDataSet(&t);
    t.CreateDataSet();
    ASSERT_EQ(t.FieldDefs().Count(), 2);
    EXPECT_EQ(t.FieldDefs()[0].DataType, ftString);
    EXPECT_EQ(t.FieldDefs()[0].Size, 5);
    t.AppendRecord({"ABCDEFG", 1.5});
    EXPECT_EQ(code->AsString(), "ABCDE");  // cut to the field's size
    t.Close();
    EXPECT_EQ(t.FieldCount(), 2);  // fields of the owner stay
    EXPECT_THROW(code->AsString(), EDatabaseError);
}

TEST(MemTable, WithoutFieldsItCannotOpen)
{
    TMemTable t;
    EXPECT_THROW(t.Open(), EDatabaseError);
    EXPECT_FALSE(t.Active());
}

TEST(MemTable, EmptyDataSetDropsRowsAndAPendingInsert)
{
    TMemTable t;
    t.FieldDefs().Add("A", ftInteger);
    t.Open();
    for (int i = 0; i < 5; ++i)
        t.AppendRecord({i});
    t.Append();
    t.EmptyDataSet();
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_TRUE(t.Eof());
    t.AppendRecord({7});
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST(MemTable, CopyFromDataSetTakesDefinitionsAndRows)
{
    TMemTable source;
    source.FieldDefs().Add("ID", ftLargeint);
    source.FieldDefs().Add("AD", ftWideString, 30);
    source.FieldDefs().Add("NOT", ftMemo);
    source.Open();
    source.AppendRecord({qint64(1) << 40, "Ayşe", "uzun not"});
    source.AppendRecord({2, "Fatma", QVariant()});
    source.Locate("ID", 2);

    TJvMemoryData copy;
    copy.CopyFromDataSet(&source);
    EXPECT_EQ(copy.RecordCount(), 2);
    EXPECT_STREQ(copy.FieldByName("AD")->metaObject()->className(), "platform::TWideStringField");
    EXPECT_EQ(copy.FieldByName("ID")->AsLargeInt(), qint64(1) << 40);
    EXPECT_EQ(copy.FieldByName("NOT")->AsString(), "uzun not");
    copy.Next();
    EXPECT_TRUE(copy.FieldByName("NOT")->IsNull());
    EXPECT_EQ(source.FieldByName("ID")->AsInteger(), 2);  // the source stays where it was
    // Copying again replaces the rows.
    copy.CopyFromDataSet(&source);
    EXPECT_EQ(copy.RecordCount(), 2);
}

} // namespace
