/*
 * Exercises the dataset layer through TMemTable, covering states, field writes, navigation,
 * searches, local and named indexes, cached updates, master-detail links, notifications, events,
 * blobs, formats, the field class registry and params. people() builds a four-column table and
 * sample() supplies the four rows most tests start from. column() walks the whole data set and
 * then returns the cursor through a bookmark, so reading a column does not move it. Tests that
 * depend on text order or number format first set the process's default locale, because both
 * follow it.
 */
#include "DataSet.h"
#include "MemTable.h"
#include "NumberText.h"
#include "SerialDate.h"
#include "LocaleTestSupport.h"
#include "QStringPrinting.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

// A memory table of people: ID, NAME, CITY, AGE.
std::unique_ptr<TMemTable> people(const QList<QVariantList> &rows = {})
{
    // The field defs are added before Open, which creates the fields from them.
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    t->FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    t->FieldDefs().Add(QStringLiteral("CITY"), ftString, 20);
    t->FieldDefs().Add(QStringLiteral("AGE"), ftInteger);
    t->Open();
    for (const QVariantList &r : rows)
        t->AppendRecord(r);
    // Every test starts on record 1 (ID 1, Ali), whatever position AppendRecord left the cursor
    // at.
    t->First();
    return t;
}

QList<QVariantList> sample()
{
    // Two rows share age 25 and two share Ankara, which gives Locate duplicate matches. The
    // lower-case "ayşe" is there for the case rules.
    return {{1, "Ali", "Ankara", 40}, {2, "Veli", "İzmir", 25}, {3, "ayşe", "Ankara", 31}, {4, "Can", "Bursa", 25}};
}

QStringList column(TDataSet &ds, const QString &name)
{
    QStringList out;
    // Saves the position so the walk below can be undone.
    const TBookmark bm = ds.GetBookmark();
    ds.First();
    while (!ds.Eof()) {
        out << ds.FieldByName(name)->AsString();
        ds.Next();
    }
    // The bookmark is empty when there was no record to mark, so there is nothing to go back to.
    if (!bm.isEmpty())
        ds.GotoBookmark(bm);
    return out;
}

TEST(DataSet, StatesFollowEditInsertPostCancel)
{
    auto t = people(sample());
    EXPECT_EQ(t->State(), dsBrowse);
    t->Edit();
    EXPECT_EQ(t->State(), dsEdit);
    t->FieldByName("NAME")->SetAsString("Ali Rıza");
    // Cancel in edit state drops the change, so NAME reads "Ali" again.
    t->Cancel();
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Ali");
    t->Insert();
    EXPECT_EQ(t->State(), dsInsert);
    EXPECT_TRUE(t->FieldByName("ID")->IsNull());
    t->Cancel();
    // A cancelled insert adds no row, so the count stays at 4.
    EXPECT_EQ(t->RecordCount(), 4);
    t->SetKey();
    EXPECT_EQ(t->State(), dsSetKey);
    t->Cancel();
    t->Close();
    EXPECT_EQ(t->State(), dsInactive);
    // These checks fix the numeric values of the states.
    EXPECT_EQ(int(dsEdit), 2);
    EXPECT_EQ(int(dsInsert), 3);
    EXPECT_EQ(int(dsSetKey), 4);
}

TEST(DataSet, WritingOutsideEditStateRaises)
{
    auto t = people(sample());
    // Writing in browse state raises an error.
    EXPECT_THROW(t->FieldByName("NAME")->SetAsString("x"), EDatabaseError);
    TField *id = t->FieldByName("ID");
    id->SetReadOnly(true);
    t->Edit();
    // A read-only field refuses a write even in edit state.
    EXPECT_THROW(id->SetAsInteger(9), EDatabaseError);
    // Text that is not a number cannot go into an integer field.
    EXPECT_THROW(t->FieldByName("AGE")->SetAsString("yaşlı"), EDatabaseError);
    t->Cancel();
}

TEST(DataSet, InsertPutsTheRowBeforeTheCurrentOneAndAppendAtTheEnd)
{
    auto t = people(sample());
    t->Next();  // Veli
    // The cursor is on record 2 (Veli). Insert places the new row there, so it becomes RecNo 2 and
    // Veli moves down to 3.
    t->Insert();
    t->FieldByName("ID")->SetAsInteger(10);
    t->FieldByName("NAME")->SetAsString("Yeni");
    t->Post();
    EXPECT_EQ(t->RecNo(), 2);
    // Append always adds at the end, whatever the current record.
    t->Append();
    t->FieldByName("ID")->SetAsInteger(11);
    t->FieldByName("NAME")->SetAsString("Son");
    t->Post();
    EXPECT_EQ(column(*t, "NAME"), QStringList({"Ali", "Yeni", "Veli", "ayşe", "Can", "Son"}));
}

TEST(DataSet, EditOfAnEmptyDataSetInserts)
{
    auto t = people();
    EXPECT_TRUE(t->IsEmpty());
    // Edit on an empty data set turns into an insert.
    t->Edit();
    EXPECT_EQ(t->State(), dsInsert);
    t->Cancel();
}

TEST(DataSet, DeleteMovesToTheNextRecord)
{
    auto t = people(sample());
    t->Next();
    // Deleting Veli leaves the cursor on the row that followed it, ayşe.
    t->Delete();
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "ayşe");
    t->Last();
    // The last row (Can) has no successor, so the cursor falls back to the row before it.
    t->Delete();
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "ayşe");
    EXPECT_EQ(column(*t, "NAME"), QStringList({"Ali", "ayşe"}));
    t->Delete();
    t->Delete();
    EXPECT_TRUE(t->IsEmpty());
    // Deleting from an empty data set raises an error.
    EXPECT_THROW(t->Delete(), EDatabaseError);
}

TEST(DataSet, RequiredFieldMustHaveAValue)
{
    auto t = people(sample());
    t->FieldByName("NAME")->SetRequired(true);
    t->Append();
    t->FieldByName("ID")->SetAsInteger(5);
    // A failed Post keeps the insert state, so the missing value can still be filled in.
    EXPECT_THROW(t->Post(), EDatabaseError);
    EXPECT_EQ(t->State(), dsInsert);
    t->FieldByName("NAME")->SetAsString("Ece");
    t->Post();
    EXPECT_EQ(t->RecordCount(), 5);
}

TEST(DataSet, MovingPostsAPendingEdit)
{
    auto t = people(sample());
    t->Edit();
    t->FieldByName("AGE")->SetAsInteger(41);
    // Moving off the record posts the pending edit without an explicit Post.
    t->Next();
    EXPECT_EQ(t->State(), dsBrowse);
    t->First();
    EXPECT_EQ(t->FieldByName("AGE")->AsInteger(), 41);
}

TEST(DataSet, NavigationSetsBofAndEof)
{
    auto t = people(sample());
    EXPECT_TRUE(t->Bof());
    EXPECT_FALSE(t->Eof());
    // Prior on the first record stays there.
    t->Prior();
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(t->RecNo(), 1);
    // Starting from record 1, only 3 of the 10 steps can be taken. MoveBy returns the steps
    // actually taken and sets Eof.
    EXPECT_EQ(t->MoveBy(10), 3);
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->RecNo(), 4);
    t->SetRecNo(2);
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Veli");
    int visited = 0;
    for (t->First(); !t->Eof(); t->Next())
        ++visited;
    EXPECT_EQ(visited, 4);
}

// fields holds ';'-separated names and values one value or a list. found and name give the
// expected result and the NAME under the cursor afterwards.
struct LocateCase
{
    const char *what;
    const char *fields;
    QVariant values;
    TLocateOptions options;
    bool found;
    const char *name;
};

class LocateTest : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocateTest, FindsTheFirstMatchOrStays)
{
    const LocateCase &c = GetParam();
    auto t = people(sample());
    // Starting on the last row (Can) makes a failed search visible, because the cursor stays on
    // Can.
    t->Last();
    EXPECT_EQ(t->Locate(QString::fromUtf8(c.fields), c.values, c.options), c.found) << c.what;
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), QString::fromUtf8(c.name)) << c.what;
}

// "first of several matches" finds Veli (record 2) rather than Can (record 4), so the search
// starts at the first record. A null value finds nothing because no AGE is null.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocateTest,
    ::testing::Values(
        LocateCase{"by integer", "ID", 3, 0, true, "ayşe"},
        LocateCase{"integer given as text", "ID", QStringLiteral("2"), 0, true, "Veli"},
        LocateCase{"several fields", "CITY;AGE", QVariantList{QStringLiteral("Ankara"), 31}, 0, true, "ayşe"},
        LocateCase{"first of several matches", "AGE", 25, 0, true, "Veli"},
        LocateCase{"case matters by default", "NAME", QStringLiteral("AYŞE"), 0, false, "Can"},
        LocateCase{"case ignored", "NAME", QStringLiteral("AYŞE"), loCaseInsensitive, true, "ayşe"},
        LocateCase{"partial key", "CITY", QStringLiteral("Bur"), loPartialKey, true, "Can"},
        LocateCase{"partial key needs the option", "CITY", QStringLiteral("Bur"), 0, false, "Can"},
        LocateCase{"null matches only null", "AGE", QVariant(), 0, false, "Can"}));

TEST(DataSet, LookupAnswersWithoutMoving)
{
    auto t = people(sample());
    t->Next();
    // Lookup returns the result field of the first match. Several result fields come back as a
    // list, and no match gives an invalid QVariant.
    EXPECT_EQ(t->Lookup("ID", 3, "NAME").toString(), "ayşe");
    EXPECT_EQ(t->Lookup("CITY;AGE", QVariantList{"Bursa", 25}, "ID;NAME").toList(), QVariantList({4, "Can"}));
    EXPECT_FALSE(t->Lookup("ID", 99, "NAME").isValid());
    // The cursor is still on Veli after all the lookups.
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Veli");
    // An unknown key field raises an error.
    EXPECT_THROW(t->Lookup("NOPE", 1, "NAME"), EDatabaseError);
}

// Sets the process's default locale for one test.
using DefaultLocale = testsupport::ScopedDefaultLocale;

TEST(DataSet, LocalIndexOrdersAndFollowsPosts)
{
    // C compares code units, so capitals sort before small letters and "ayşe" lands after "Veli".
    const DefaultLocale plain(QLocale::c()); // code-unit order
    auto t = people(sample());
    t->SetIndexFieldNames("AGE;NAME");
    // Sorted by age then name, the two 25s give Can before Veli, followed by ayşe (31) and Ali
    // (40).
    EXPECT_EQ(column(*t, "NAME"), QStringList({"Can", "Veli", "ayşe", "Ali"}));
    // The ":D" suffix makes the field descending.
    t->SetIndexFieldNames("NAME:D");
    EXPECT_EQ(column(*t, "NAME"), QStringList({"ayşe", "Veli", "Can", "Ali"}));
    t->Append();
    t->FieldByName("NAME")->SetAsString("Deniz");
    t->Post();
    // After Post the cursor stays on the new row, which the index has placed between Veli and Can.
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Deniz");
    EXPECT_EQ(column(*t, "NAME"), QStringList({"ayşe", "Veli", "Deniz", "Can", "Ali"}));
    // An empty name list drops the index, so rows go back to insertion order with Deniz last.
    t->SetIndexFieldNames("");
    EXPECT_EQ(column(*t, "NAME"), QStringList({"Ali", "Veli", "ayşe", "Can", "Deniz"}));
}

// Text in a local index sorts in the user's language: Turkish letters after their
// Latin neighbours, not after "Z".
TEST(DataSet, LocalIndexSortsTextInTheUsersLanguage)
{
    const DefaultLocale turkish(QLocale(QLocale::Turkish, QLocale::Turkey));
    auto t = people({{1, "Zeynep", "İzmir", 30}, {2, "Çiğdem", "Ankara", 41}, {3, "Can", "Şanlıurfa", 25},
                     {4, "Deniz", "Sinop", 33}, {5, "Ömer", "Ordu", 52}, {6, "Osman", "Çorum", 47},
                     {7, "Ilgaz", "Uşak", 29}, {8, "İlkay", "Iğdır", 36}});
    t->SetIndexFieldNames("NAME");
    EXPECT_EQ(column(*t, "NAME"),
              QStringList({"Can", "Çiğdem", "Deniz", "Ilgaz", "İlkay", "Osman", "Ömer", "Zeynep"}));
    t->SetIndexFieldNames("CITY:D");
    EXPECT_EQ(column(*t, "NAME"),
              QStringList({"Ilgaz", "Can", "Deniz", "Ömer", "Zeynep", "İlkay", "Osman", "Çiğdem"}));
    t->SetIndexFieldNames("AGE;NAME");
    // Ages sort as numbers (25, 29, 30, 33, 36, 41, 47, 52), which gives IDs 3, 7, 1, 4, 8, 2, 6,
    // 5.
    EXPECT_EQ(column(*t, "ID"), QStringList({"3", "7", "1", "4", "8", "2", "6", "5"})) << "numbers stay numbers";
}

TEST(DataSet, NamedIndexesAndFindKey)
{
    auto t = people(sample());
    // The index is descending on both CITY and ID. İzmir (2) comes first and Bursa (4) next, then
    // Ankara with IDs 3 and then 1.
    TADIndex &ix = t->AddIndex("BYCITY", "CITY;ID", soDescending);
    ix.Active = true;
    ix.Selected = true;
    // Applies the changed Active and Selected flags before the rows are read.
    t->IndexesChanged();
    EXPECT_EQ(column(*t, "ID"), QStringList({"2", "4", "3", "1"}));
    // FindKey takes its values in index-field order, CITY first and then ID.
    EXPECT_TRUE(t->FindKey({"Ankara", 1}));
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "Ali");
    EXPECT_FALSE(t->FindKey({"Ankara", 7}));
}

TEST(DataSet, CachedUpdatesKeepChangesUntilCancelled)
{
    auto t = people(sample());
    t->SetCachedUpdates(true);
    t->Edit();
    t->FieldByName("AGE")->SetAsInteger(50);
    t->Post();
    EXPECT_EQ(t->UpdateStatus(), usModified);
    // OldValue still holds the age from before the cached edit.
    EXPECT_EQ(t->FieldByName("AGE")->OldValue().toInt(), 40);
    t->Next();
    t->Delete();
    t->Append();
    t->FieldByName("ID")->SetAsInteger(9);
    t->Post();
    // The three changes are one edit, one delete and one append, so RecordCount is 4 - 1 + 1 = 4.
    EXPECT_EQ(t->ChangeCount(), 3);
    EXPECT_EQ(t->RecordCount(), 4);
    // CancelUpdates reverses all three, so IDs 1 to 4 and Ali's age of 40 return.
    t->CancelUpdates();
    EXPECT_FALSE(t->UpdatesPending());
    EXPECT_EQ(column(*t, "ID"), QStringList({"1", "2", "3", "4"}));
    t->First();
    EXPECT_EQ(t->FieldByName("AGE")->AsInteger(), 40);
}

TEST(DataSet, MasterDetailShowsTheMastersRows)
{
    auto master = people(sample());
    TMemTable detail;
    detail.FieldDefs().Add("PERSON", ftInteger);
    detail.FieldDefs().Add("ITEM", ftString, 10);
    detail.Open();
    for (const QVariantList &r : QList<QVariantList>{{1, "a"}, {2, "b"}, {1, "c"}, {3, "d"}})
        detail.AppendRecord(r);
    TDataSource source;
    source.SetDataSet(master.get());
    // The master's ID is matched against the detail's PERSON. Setting the source last turns the
    // link on once both field lists are in place.
    detail.SetMasterFields("ID");
    detail.SetDetailFields("PERSON");
    detail.SetMasterSource(&source);
    // The master is on ID 1, so only items a and c show.
    EXPECT_EQ(column(detail, "ITEM"), QStringList({"a", "c"}));
    master->Next();
    EXPECT_EQ(column(detail, "ITEM"), QStringList({"b"}));
    // A new detail record takes the master's key.
    detail.Append();
    // Append fills PERSON from the master's current ID, which is 2 after Next.
    EXPECT_EQ(detail.FieldByName("PERSON")->AsInteger(), 2);
    detail.FieldByName("ITEM")->SetAsString("e");
    detail.Post();
    EXPECT_EQ(column(detail, "ITEM"), QStringList({"b", "e"}));
    master->Locate("ID", 4);
    // No detail row has PERSON 4.
    EXPECT_TRUE(detail.IsEmpty());
}

TEST(DataSet, DataSourceTellsOfChangesUnlessControlsAreDisabled)
{
    auto t = people(sample());
    TDataSource source;
    int records = 0, fields = 0, states = 0;
    // The handler counts a call with a null field as a record change and any other call as a field
    // change.
    source.SetOnDataChange([&](QObject *, TField *f) { f ? ++fields : ++records; });
    source.SetOnStateChange([&](QObject *) { ++states; });
    source.SetDataSet(t.get());
    // The counts are reset after SetDataSet, so whatever attaching reports is not counted.
    records = fields = states = 0;
    t->Next();
    EXPECT_EQ(records, 1);
    t->Edit();
    t->FieldByName("AGE")->SetAsInteger(1);
    EXPECT_EQ(fields, 1);
    t->Post();
    // Edit and Post are one state change each.
    EXPECT_EQ(states, 2);
    records = 0;
    t->DisableControls();
    t->First();
    t->Next();
    t->Next();
    // While controls are disabled, the three moves report nothing.
    EXPECT_EQ(records, 0);
    t->EnableControls();
    // EnableControls then sends a single record change.
    EXPECT_EQ(records, 1);
}

TEST(DataSet, ScrollEventsRunAroundEachMove)
{
    auto t = people(sample());
    QStringList log;
    t->SetBeforeScroll([&](TDataSet *ds) { log << "before " + ds->FieldByName("NAME")->AsString(); });
    t->SetAfterScroll([&](TDataSet *ds) { log << "after " + ds->FieldByName("NAME")->AsString(); });
    t->Next();
    t->Locate("ID", 4);
    // Each move logs "before" on the old row and "after" on the new one, and Locate counts as one
    // move.
    EXPECT_EQ(log, QStringList({"before Ali", "after Veli", "before Veli", "after Can"}));
}

TEST(DataSet, BookmarksReturnToTheRow)
{
    auto t = people(sample());
    t->Locate("ID", 3);
    TBookmark bm = t->GetBookmark();
    t->SetIndexFieldNames("NAME");
    t->First();
    EXPECT_TRUE(t->BookmarkValid(bm));
    // The bookmark still finds row 3 after the order has changed.
    t->GotoBookmark(bm);
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 3);
    t->Delete();
    // Once its row is deleted, the bookmark is no longer valid and going to it raises an error.
    EXPECT_FALSE(t->BookmarkValid(bm));
    EXPECT_THROW(t->GotoBookmark(bm), EDatabaseError);
}

TEST(DataSet, FilterEventHidesRows)
{
    auto t = people(sample());
    t->SetOnFilterRecord([](TDataSet *ds, bool &accept) { accept = ds->FieldByName("AGE")->AsInteger() < 35; });
    t->SetFiltered(true);
    // Ali (age 40) fails the age < 35 test and is hidden.
    EXPECT_EQ(column(*t, "NAME"), QStringList({"Veli", "ayşe", "Can"}));
    t->SetFiltered(false);
    EXPECT_EQ(t->RecordCount(), 4);
}

TEST(DataSet, CalculatedAndLookupFields)
{
    TMemTable cities;
    cities.FieldDefs().Add("CODE", ftString, 10);
    cities.FieldDefs().Add("PLATE", ftInteger);
    cities.Open();
    cities.AppendRecord({"Ankara", 6});
    cities.AppendRecord({"Bursa", 16});

    TMemTable t;
    // These fields are created by hand and given to the table before Open. TWICE and PLATE hold no
    // stored data.
    auto *id = new TIntegerField(&t);
    id->SetFieldName("ID");
    id->SetDataSet(&t);
    auto *city = new TStringField(&t);
    city->SetFieldName("CITY");
    city->SetDataSet(&t);
    auto *twice = new TIntegerField(&t);
    twice->SetFieldName("TWICE");
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(&t);
    auto *plate = new TIntegerField(&t);
    plate->SetFieldName("PLATE");
    plate->SetFieldKind(fkLookup);
    plate->SetKeyFields("CITY");
    plate->SetLookupDataSet(&cities);
    plate->SetLookupKeyFields("CODE");
    plate->SetLookupResultField("PLATE");
    plate->SetDataSet(&t);
    t.SetOnCalcFields([](TDataSet *ds) {
        ds->FieldByName("TWICE")->SetAsInteger(ds->FieldByName("ID")->AsInteger() * 2);
    });
    t.Open();
    t.AppendRecord({7, "Bursa"});
    t.AppendRecord({8, "Ankara"});
    t.First();
    EXPECT_EQ(twice->AsInteger(), 14);
    // CITY "Bursa" matches CODE "Bursa" in cities, so PLATE reads 16.
    EXPECT_EQ(plate->AsInteger(), 16);
    t.Next();
    EXPECT_EQ(twice->AsInteger(), 16);
    EXPECT_EQ(plate->AsInteger(), 6);
    // Only ID and CITY are data fields, so only they appear as field defs.
    EXPECT_EQ(t.FieldDefs().Count(), 2);
}

// A record read in place works out its own calculated fields and leaves the current
// record's alone; a calculation that throws leaves no record read in place.
TEST(DataSet, ARecordReadInPlaceCalculatesItsOwnFields)
{
    TMemTable t;
    auto *id = new TIntegerField(&t);
    id->SetFieldName("ID");
    id->SetDataSet(&t);
    auto *twice = new TIntegerField(&t);
    twice->SetFieldName("TWICE");
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(&t);
    bool fail = false;
    t.SetOnCalcFields([&fail](TDataSet *ds) {
        if (fail && ds->FieldByName("ID")->AsInteger() == 3)
            throw std::runtime_error("no value for 3");
        ds->FieldByName("TWICE")->SetAsInteger(ds->FieldByName("ID")->AsInteger() * 2);
    });
    t.Open();
    for (int i = 1; i <= 3; ++i)
        t.AppendRecord({i});
    t.First();
    {
        // While the peek exists, the table sits on record 2 and TWICE holds that record's value, 2
        // × 2 = 4.
        TRecordPeek peek(&t, 1);
        EXPECT_EQ(t.RecNo(), 2);
        EXPECT_EQ(twice->AsInteger(), 4);
    }
    // When the peek ends, the table is back on record 1.
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(twice->AsInteger(), 2) << "the current record keeps its own value";
    fail = true;
    // The calculation throws for ID 3, so the constructor throws and the cursor stays on record 1.
    EXPECT_THROW(TRecordPeek(&t, 2), std::runtime_error);
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(id->AsInteger(), 1);
}

TEST(DataSet, FieldsTheDataSetMakesHaveNoOrigin)
{
    auto t = people(sample());
    for (TField *f : t->Fields())
        EXPECT_TRUE(f->Origin().isEmpty()) << f->FieldName().toStdString();
    // The field made for an ftString def is a TStringField and keeps the def's size of 20.
    EXPECT_STREQ(t->FieldByName("NAME")->metaObject()->className(), "platform::TStringField");
    EXPECT_EQ(t->FieldByName("NAME")->Size(), 20);
    t->Close();
    // Close removes the fields made from the defs.
    EXPECT_EQ(t->FieldCount(), 0);
}

TEST(DataSet, BlobStreamsReadAndWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TMemTable t;
    t.FieldDefs().Add("ID", ftInteger);
    t.FieldDefs().Add("DATA", ftBlob);
    t.FieldDefs().Add("NOTE", ftMemo);
    t.Open();
    t.Append();
    QByteArray bytes;
    // 1000 bytes cycling through 0 to 255 cover every byte value.
    for (int i = 0; i < 1000; ++i)
        bytes += char(i % 256);
    {
        // The data goes in as two writes, and the stream's scope ends before Post.
        auto out = t.CreateBlobStream(t.FieldByName("DATA"), bmWrite);
        out->write(bytes.left(10));
        out->write(bytes.mid(10));
    }
    t.FieldByName("NOTE")->SetAsString("çok satırlı\nnot");
    t.Post();
    auto in = t.CreateBlobStream(t.FieldByName("DATA"), bmRead);
    EXPECT_EQ(in->readAll(), bytes);
    // Outside edit or insert state, a write stream is refused.
    EXPECT_THROW(t.CreateBlobStream(t.FieldByName("DATA"), bmWrite), EDatabaseError);

    auto *blob = qobject_cast<TBlobField *>(t.FieldByName("DATA"));
    ASSERT_NE(blob, nullptr);
    const QString file = dir.filePath("blob.bin");
    // The blob is saved to a file, cleared, then loaded back, and must come out byte for byte the
    // same.
    blob->SaveToFile(file);
    t.Edit();
    blob->Clear();
    EXPECT_TRUE(blob->IsNull());
    blob->LoadFromFile(file);
    t.Post();
    EXPECT_EQ(blob->AsBytes(), bytes);
    // A memo's AsBytes gives the text as UTF-8.
    EXPECT_EQ(t.FieldByName("NOTE")->AsBytes(), QStringLiteral("çok satırlı\nnot").toUtf8());
    t.Edit();
    // Loading a file that does not exist raises an error.
    EXPECT_THROW(blob->LoadFromFile(dir.filePath("missing.bin")), EDatabaseError);
}

TEST(DataSet, FieldTextUsesFormatsAndHandlers)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Restores the saved default locale on every way out of the test, including an assertion that
    // returns early.
    struct Restore { QLocale l; ~Restore() { QLocale::setDefault(l); } } restore{saved};
    TMemTable t;
    t.FieldDefs().Add("AMOUNT", ftFloat);
    t.FieldDefs().Add("DAY", ftDate);
    t.FieldDefs().Add("OK", ftBoolean);
    t.Open();
    t.Append();
    auto *amount = qobject_cast<TFloatField *>(t.FieldByName("AMOUNT"));
    ASSERT_NE(amount, nullptr);
    amount->SetAsFloat(1234.5);
    // The part before ';' formats positive values and the part after it negative ones. Under the
    // US locale, 1234.5 shows as "1,234.50".
    amount->SetDisplayFormat(",0.00;-,0.00");
    const double day = SerialDate::FromDate(QDate(2024, 2, 29));
    t.FieldByName("DAY")->SetAsDateTime(day + 0.75);
    t.FieldByName("OK")->SetAsString("true");
    t.Post();
    EXPECT_EQ(amount->DisplayText(), "1,234.50");
    EXPECT_EQ(amount->Text(), "1,234.50");  // no edit format: the display format
    amount->SetEditFormat("0.00");
    EXPECT_EQ(amount->Text(), "1234.50");
    // The 0.75 time part is dropped.
    EXPECT_DOUBLE_EQ(t.FieldByName("DAY")->AsDateTime(), day);  // a date field keeps the day only
    EXPECT_TRUE(t.FieldByName("OK")->AsBoolean());
    auto *dayField = qobject_cast<TDateTimeField *>(t.FieldByName("DAY"));
    dayField->SetDisplayFormat("dd/mm/yyyy");
    EXPECT_EQ(dayField->DisplayText(), "29/02/2024");
    // The OnGetText handler replaces the display text.
    t.FieldByName("OK")->SetOnGetText([](TField *f, QString &text, bool) { text = f->AsBoolean() ? "Evet" : "Hayır"; });
    EXPECT_EQ(t.FieldByName("OK")->DisplayText(), "Evet");
    t.Edit();
    // SetText goes through OnSetText, so "Hayır" sets the field to false.
    t.FieldByName("OK")->SetOnSetText([](TField *f, const QString &text) { f->SetAsBoolean(text == "Evet"); });
    t.FieldByName("OK")->SetText("Hayır");
    EXPECT_FALSE(t.FieldByName("OK")->AsBoolean());
}

// A number's display and edit formats are for a person: AsString, what code compares,
// stores and writes into statements, gives the number without them.
TEST(DataSet, FormattedNumbersAreReadPlainThroughAsString)
{
    TMemTable t;
    t.FieldDefs().Add("NO", ftInteger);
    t.FieldDefs().Add("AMOUNT", ftFloat);
    t.FieldDefs().Add("PRICE", ftBCD, 4);
    t.Open();
    t.Append();
    t.FieldByName("NO")->SetAsInteger(1234567);
    t.FieldByName("AMOUNT")->SetAsFloat(-1234.5);
    t.FieldByName("PRICE")->SetAsString(QStringLiteral("1234.5600"));
    t.Post();
    // The expected plain text uses the current decimal separator, so the cases hold in any locale.
    const QChar point = DefaultFormatSettings().DecimalSeparator;
    const struct
    {
        const char *field;
        const char *displayFormat;
        const char *editFormat;
        QString plain;
    } cases[] = {
        {"NO", "#,##0", "", QStringLiteral("1234567")},
        {"NO", "#,##0", "0", QStringLiteral("1234567")},
        {"AMOUNT", "#,##0.00", "", QStringLiteral("-1234") + point + QStringLiteral("5")},
        {"PRICE", "#,##0.00", "0.000", QStringLiteral("1234") + point + QStringLiteral("56")},
    };
    for (const auto &c : cases) {
        auto *field = qobject_cast<TNumericField *>(t.FieldByName(c.field));
        ASSERT_NE(field, nullptr) << c.field;
        field->SetDisplayFormat(QLatin1String(c.displayFormat));
        field->SetEditFormat(QLatin1String(c.editFormat));
        EXPECT_EQ(field->AsString(), c.plain) << c.field << " " << c.displayFormat << "/" << c.editFormat;
        // DisplayText is the display format applied with FormatFloat.
        EXPECT_EQ(field->DisplayText(), FormatFloat(QLatin1String(c.displayFormat), field->AsFloat())) << c.field;
        EXPECT_NE(field->DisplayText(), field->AsString()) << c.field << ": the format groups the number";
    }
    t.Append();
    // A null number gives empty text.
    EXPECT_EQ(t.FieldByName("NO")->AsString(), QString()) << "a null number has no text";
    t.Cancel();
}

TEST(DataSet, FieldClassesByName)
{
    const char *names[] = {"TStringField", "TSmallintField", "TIntegerField", "TWordField", "TBooleanField",
                           "TFloatField", "TCurrencyField", "TBCDField", "TDateField", "TTimeField",
                           "TDateTimeField", "TBytesField", "TVarBytesField", "TAutoIncField", "TBlobField",
                           "TMemoField", "TGraphicField", "TWideStringField", "TLargeIntField", "TADTField",
                           "TArrayField", "TReferenceField", "TDataSetField", "TVariantField", "TInterfaceField",
                           "TIDispatchField", "TGuidField", "TSQLTimeStampField", "TFMTBcdField", "TWideMemoField",
                           "TLongWordField", "TShortintField", "TByteField", "TExtendedField",
                           "TSQLTimeStampOffsetField", "TSingleField"};
    QObject owner;
    for (const char *n : names) {
        // Lower-case names with spaces around them still find their class, so the lookup trims and
        // ignores case.
        TFieldClass cls = FieldClassByName(QStringLiteral("  %1 ").arg(QString::fromLatin1(n).toLower()));
        ASSERT_NE(cls, nullptr) << n;
        TField *f = CreateFieldOfClass(cls, &owner);
        ASSERT_NE(f, nullptr) << n;
        // section("::", 1) drops the namespace from the class name.
        EXPECT_EQ(QString::fromLatin1(f->metaObject()->className()).section("::", 1).toLower(),
                  QString::fromLatin1(n).toLower()) << n;
        EXPECT_EQ(f->parent(), &owner);
    }
    EXPECT_EQ(FieldClassByName("TNoSuchField"), nullptr);
    // A meta-object that is not a field class gives no field.
    EXPECT_EQ(CreateFieldOfClass(&QObject::staticMetaObject, &owner), nullptr);
    // Class or descendant: the checks the library makes.
    TWideStringField wide;
    EXPECT_TRUE(wide.InheritsFrom(&TStringField::staticMetaObject));
    TWideMemoField wideMemo;
    EXPECT_TRUE(wideMemo.InheritsFrom(&TBlobField::staticMetaObject));
    TSQLTimeStampField stamp;
    EXPECT_FALSE(stamp.InheritsFrom(&TDateField::staticMetaObject));
}

TEST(DataSet, ParamsTakeTheirTypeFromTheFirstValue)
{
    TParams params;
    params.Add("A");
    params.Add("b");
    // Param names ignore case, and Position counts from 1.
    EXPECT_EQ(params.ParamByName("a").Position(), 1);
    EXPECT_EQ(params.ParamByName("B").Position(), 2);
    EXPECT_THROW(params.ParamByName("C"), EDatabaseError);
    // With only two params, index 2 is out of range.
    EXPECT_THROW(params.Items(2), EDatabaseError);
    TParam &a = params[0];
    a.SetValue(QStringLiteral("metin"));
    EXPECT_EQ(a.DataType(), ftString);
    // Setting the type back to ftUnknown lets the next value pick the type.
    a.SetDataType(ftUnknown);
    a.SetValue(42);
    EXPECT_EQ(a.DataType(), ftInteger);
    a.SetValue(QStringLiteral("43"));  // the type stays; the value converts
    // The converted value is stored as a qint64.
    EXPECT_EQ(a.Value(), QVariant(qint64(43)));
    // Text that is not a number cannot convert to an integer param.
    EXPECT_THROW(a.SetValue(QStringLiteral("kırk")), EDatabaseError);
    TParam &b = params[1];
    b.SetValue(QDateTime(QDate(2024, 1, 2), QTime(12, 0)));
    EXPECT_EQ(b.DataType(), ftDateTime);
    // Noon is half a day, so the serial value ends in 0.5.
    EXPECT_DOUBLE_EQ(b.AsDateTime(), SerialDate::FromDate(QDate(2024, 1, 2)) + 0.5);
    b.Clear();
    EXPECT_TRUE(b.IsNull());
}

} // namespace
