/*
 * Tests the in-memory tables: how attached fields or FieldDefs entries shape an open table, how
 * emptying and copying treat rows, the cursor and pending edits, and how local indexes order text
 * under each locale. The collation tests take their expected order from the locale parameter and
 * read rows back by walking the cursor in index order.
 */
#include "MemTable.h"

#include "CollationTestSupport.h"
#include "QStringPrinting.h"

#include <gtest/gtest.h>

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
    // CreateDataSet builds the definitions from the two fields attached above and opens the table,
    // as the checks and the AppendRecord below show.
    t.CreateDataSet();
    ASSERT_EQ(t.FieldDefs().Count(), 2);
    EXPECT_EQ(t.FieldDefs()[0].DataType, ftString);
    EXPECT_EQ(t.FieldDefs()[0].Size, 5);
    t.AppendRecord({"ABCDEFG", 1.5});
    EXPECT_EQ(code->AsString(), "ABCDE");  // cut to the field's size
    t.Close();
    EXPECT_EQ(t.FieldCount(), 2);  // fields of the owner stay
    // The field object outlives Close, but reading its value on a closed table throws.
    EXPECT_THROW(code->AsString(), EDatabaseError);
}

TEST(MemTable, WithoutFieldsItCannotOpen)
{
    TMemTable t;
    // With neither attached fields nor definitions, Open throws and leaves the table inactive.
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
    // Append leaves an unposted insert pending; EmptyDataSet must drop it with the rows and return
    // to browse state with an empty cursor that still takes new rows.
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
    // 1 << 40 is 1099511627776, past the 32-bit range, so the copy must keep the full 64-bit
    // value.
    source.AppendRecord({qint64(1) << 40, "Ayşe", "uzun not"});
    source.AppendRecord({2, "Fatma", QVariant()});
    // Moves the source cursor to the second row so the check at the end can tell whether copying
    // moved it.
    source.Locate("ID", 2);

    TJvMemoryData copy;
    copy.CopyFromDataSet(&source);
    EXPECT_EQ(copy.RecordCount(), 2);
    EXPECT_STREQ(copy.FieldByName("AD")->metaObject()->className(), "platform::TWideStringField");
    EXPECT_EQ(copy.FieldByName("ID")->AsLargeInt(), qint64(1) << 40);
    EXPECT_EQ(copy.FieldByName("NOT")->AsString(), "uzun not");
    copy.Next();
    // A null memo in the source stays null in the copy rather than becoming empty text.
    EXPECT_TRUE(copy.FieldByName("NOT")->IsNull());
    EXPECT_EQ(source.FieldByName("ID")->AsInteger(), 2);  // the source stays where it was
    // Copying again replaces the rows.
    copy.CopyFromDataSet(&source);
    EXPECT_EQ(copy.RecordCount(), 2);
}

// The local index orders names as the user's language does; the same rows through
// IndexFieldNames, a named index without regard to case and a descending one.
class MemTableCollation : public collationtest::CollationTest
{
protected:
    // Moves the cursor from First to Eof and returns the AD values in the order the active index
    // gives.
    static QStringList Names(TDataSet &t)
    {
        QStringList names;
        for (t.First(); !t.Eof(); t.Next())
            names << t.FieldByName("AD")->AsString();
        return names;
    }
};

TEST_P(MemTableCollation, LocalIndexSortsNamesInTheLocalesOrder)
{
    TJvMemoryData t;
    t.FieldDefs().Add("ID", ftInteger);
    t.FieldDefs().Add("AD", ftWideString, 30);
    t.Open();
    const QStringList shuffled = collationtest::Shuffled();
    for (int i = 0; i < shuffled.size(); ++i)
        t.AppendRecord({i, shuffled.at(i)});
    const QStringList expected = GetParam().Expected();

    t.SetIndexFieldNames("AD");
    EXPECT_EQ(collationtest::Joined(Names(t)), collationtest::Joined(expected)) << "IndexFieldNames";
    t.SetIndexFieldNames("");
    // Index field names are cleared first, so the order checked next comes from BYNAME alone.
    t.AddIndex("BYNAME", "AD", soNoCase).Active = true;
    t.SetIndexName("BYNAME");
    EXPECT_EQ(collationtest::Joined(Names(t)), collationtest::Joined(expected)) << "named index, no case";
    t.SetIndexName("");
    t.SetIndexFieldNames("AD:D");
    QStringList reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(collationtest::Joined(Names(t)), collationtest::Joined(reversed)) << "descending";

    // A posted row takes its place at once.
    t.SetIndexFieldNames("AD");
    t.AppendRecord({99, QStringLiteral("Çağla")});
    const QStringList names = Names(t);
    const qsizetype at = names.indexOf(QStringLiteral("Çağla"));
    // The row appended under the active index must land right after a neighbour chosen by the
    // locale's turkish flag.
    EXPECT_EQ(names.at(at - 1), GetParam().turkish ? QStringLiteral("Cem") : QStringLiteral("Zeki"));
}

// Texts equal but for case keep the order they were added in: without regard to case
// "a" stays next to "A" under every locale, C.UTF-8 included.
TEST_P(MemTableCollation, IndexWithoutRegardToCaseKeepsEqualTextsTogether)
{
    TMemTable t;
    t.FieldDefs().Add("AD", ftWideString, 10);
    t.Open();
    for (const char *name : {"b", "A", "c", "B", "a"})
        t.AppendRecord({QString::fromLatin1(name)});
    t.AddIndex("NOCASE", "AD", soNoCase).Active = true;
    t.SetIndexName("NOCASE");
    // Appended as b, A, c, B, a: ignoring case, A stays before a and b before B because each was
    // added first.
    EXPECT_EQ(collationtest::Joined(Names(t)), "A, a, b, B, c");
}

INSTANTIATE_TEST_SUITE_P(Locales, MemTableCollation, ::testing::ValuesIn(collationtest::Locales()),
                         collationtest::LocaleName);

} // namespace
