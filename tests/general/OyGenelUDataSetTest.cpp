/*
 * Tests TOyGenelCmp's data-set helpers against in-memory tables from MakeTable, a Firebird query
 * fixture and a few Qt widgets. Most tests build a fresh table and fill it with AppendRecord,
 * giving values in field order (ID, ADI, NOTLAR, ZAMAN). They then call one helper and check the
 * table's state, field values or record count. Where a helper warns the user, a message hook on
 * the TOyGenelCmp instance accepts the message and keeps its text, so the warning is compared
 * instead of shown. testsupport::Application() comes first wherever fields, widgets or the
 * clipboard need a running application.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "data/DataTestSupport.h"
#include "MemTable.h"
#include "OyAdQuery.h"
#include "OyMemoryData.h"
#include "SqlConnection.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace platform;

namespace {

// A memory table with a key, a name, a memo and a timestamp.
std::unique_ptr<TOyMemoryData> MakeTable(QObject *owner = nullptr)
{
    auto table = std::make_unique<TOyMemoryData>(owner);
    table->FieldDefs().Add(QStringLiteral("ID"), platform::ftInteger);
    table->FieldDefs().Add(QStringLiteral("ADI"), platform::ftString, 40);
    table->FieldDefs().Add(QStringLiteral("NOTLAR"), platform::ftMemo);
    table->FieldDefs().Add(QStringLiteral("ZAMAN"), platform::ftTimeStamp);
    // The fields are built from the definitions above, so every definition must be added before
    // this call; AppendRecord lists in the tests follow this order of four fields.
    table->CreateDataSet();
    return table;
}

TEST(DataSetUtilities, PrecisionFormats)
{
    // Each case gives a digit count and the display and edit masks expected back. The display mask
    // has a thousands separator, and both masks have a negative section after ';'. For 2 digits
    // the masks are ',0.00;-,0.00' and '0.00;-0.00'; for 0 digits the decimal point stays with no
    // digits after it.
    const struct { int digits; const char *display; const char *edit; } cases[] = {
        {0, ",0.;-,0.", "0.;-0."},
        {2, ",0.00;-,0.00", "0.00;-0.00"},
        {10, ",0.0000000000;-,0.0000000000", "0.0000000000;-0.0000000000"},
    };
    for (const auto &c : cases) {
        QString display, edit;
        // Preset to 99 so the check below shows that HassasiyetBul writes the digit count into
        // this out value, rather than leaving it as it was.
        quint16 decimals = 99;
        TOyGenelCmp::HassasiyetBul(display, edit, decimals, c.digits);
        EXPECT_EQ(display, QLatin1String(c.display));
        EXPECT_EQ(edit, QLatin1String(c.edit));
        EXPECT_EQ(decimals, c.digits);
    }
}

TEST(DataSetUtilities, FormatsGoToObjectsThatHaveThePropertiesByName)
{
    testsupport::Application();
    TFloatField amount;
    TStringField name;
    QLineEdit edit;  // no such properties: left alone, no dynamic ones made
    // The same display and edit masks go to every object in the list; only the float field is read
    // back afterwards.
    TOyGenelCmp::FieldHassAyarla({&amount, &name, &edit}, QStringLiteral(",0.00"), QStringLiteral("0.00"));
    EXPECT_EQ(amount.DisplayFormat(), QStringLiteral(",0.00"));
    EXPECT_EQ(amount.EditFormat(), QStringLiteral("0.00"));
    // setProperty with a name the class lacks would add a dynamic property, so an empty list shows
    // the helper checked for the property before setting it.
    EXPECT_TRUE(edit.dynamicPropertyNames().isEmpty());
    // This call takes the display mask and a digit count; only the display format is read back.
    TOyGenelCmp::JvCalcHassAyarla({&amount, &edit}, QStringLiteral(",0.000"), 3);
    EXPECT_EQ(amount.DisplayFormat(), QStringLiteral(",0.000"));
    EXPECT_TRUE(edit.dynamicPropertyNames().isEmpty());
}

TEST(DataSetUtilities, FieldClassesByName)
{
    // Lookup ignores case and surrounding spaces, so '  tstringfield ' finds TStringField; a class
    // name that is not a field class gives nullptr.
    EXPECT_EQ(TOyGenelCmp::StrToFieldClass(QStringLiteral("  tstringfield ")), &TStringField::staticMetaObject);
    EXPECT_EQ(TOyGenelCmp::StrToFieldClass(QStringLiteral("TSQLTimeStampField")), &TSQLTimeStampField::staticMetaObject);
    EXPECT_EQ(TOyGenelCmp::StrToFieldClass(QStringLiteral("TButton")), nullptr);
}

TEST(DataSetUtilities, StatesRecordsAndOldValues)
{
    testsupport::Application();
    TOyGenelCmp genel;
    QStringList messages;
    // The hook marks each message as accepted and keeps its text, so the one warning below can be
    // compared word for word.
    genel.SetOnMessageHook([&](bool &accept, TMesajHookType, const QString &text, int &) {
        accept = true;
        messages << text;
    });
    auto table = MakeTable();
    table->AppendRecord({1, QStringLiteral("a"), QVariant(), 45000.5});
    // In browse state the check passes and sends no message.
    EXPECT_TRUE(genel.DataSetDeleteEditKontrol(table.get()));
    table->Edit();
    EXPECT_TRUE(TOyGenelCmp::DsKontrol(table.get(), TOyGenelCmp::dksEdit));
    // In edit state the check fails and sends exactly one message, the one compared below.
    EXPECT_FALSE(genel.DataSetDeleteEditKontrol(table.get()));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Öncelikle kaydı tamamlayınız.")});
    TOyGenelCmp::DsCancel(table.get());
    table->Append();
    // Only edit state is refused here. The pending insert is then posted with DsPost, which adds a
    // second record with every field null.
    EXPECT_TRUE(genel.DataSetDeleteEditKontrol(table.get())) << "insert state is not caught";
    TOyGenelCmp::DsPost(table.get());

    TField *id = table->FieldByName(QStringLiteral("ID"));
    table->Last();
    // The last record is the empty one posted above, so its null ID gives 0 rather than the
    // default of 5 passed in.
    EXPECT_EQ(TOyGenelCmp::FieldOldValueInt(id, 5), 0) << "a null old value with another default";
    table->First();
    // The first record's ID of 1 comes back as it is.
    EXPECT_EQ(TOyGenelCmp::FieldOldValueInt(id, 5), 1);
    table->Edit();
    // Passing 0 clears the timestamp field instead of storing day zero.
    TOyGenelCmp::DBDateValueAktar2(table->FieldByName(QStringLiteral("ZAMAN")), 0);
    EXPECT_TRUE(table->FieldByName(QStringLiteral("ZAMAN"))->IsNull());
    table->Post();
    // A negative date gives an invalid QVariant.
    EXPECT_FALSE(TOyGenelCmp::DBDateValueAktar(-1).isValid());

    // SoruSor is switched off so that DetayDsTemizle deletes every record without asking. The
    // check after the call shows the flag back at true.
    genel.SetSoruSor(false);
    genel.DetayDsTemizle(table.get(), true);
    EXPECT_EQ(table->RecordCount(), 0);
    EXPECT_TRUE(genel.SoruSor());
}

TEST(DataSetUtilities, LocateCallsTheAfterScrollHandlerOnce)
{
    testsupport::Application();
    TOyGenelCmp genel;
    auto table = MakeTable();
    for (int i = 1; i <= 5; ++i)
        table->AppendRecord({i, QStringLiteral("n%1").arg(i), QVariant(), QVariant()});
    int calls = 0;
    // Counts AfterScroll calls, to show that DsLocate moves the cursor with one scroll event
    // rather than one for each record it passes.
    table->SetAfterScroll([&](TDataSet *) { ++calls; });
    EXPECT_TRUE(genel.DsLocate(table.get(), QStringLiteral("ADI"), false, {QStringLiteral("n4")}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(table->FieldByName(QStringLiteral("ID"))->AsInteger(), 4);
    // Several key fields are joined with ';', and the values come in the same order. No record has
    // ID 2 together with ADI 'n3', so the call gives false, yet AfterScroll still fires once more.
    EXPECT_FALSE(genel.DsLocate(table.get(), QStringLiteral("ID;ADI"), false, {2, QStringLiteral("n3")}));
    EXPECT_EQ(calls, 2);
}

TEST(DataSetUtilities, CopyingAndCloningRecords)
{
    testsupport::Application();
    TOyGenelCmp genel;
    auto source = MakeTable();
    source->AppendRecord({1, QStringLiteral("a"), QStringLiteral("not"), 45000.25});
    source->AppendRecord({2, QStringLiteral("b"), QVariant(), QVariant()});
    source->AppendRecord({3, QStringLiteral("c"), QVariant(), 45001.0});

    auto dest = MakeTable();
    dest->AppendRecord({9, QStringLiteral("z"), QVariant(), 1.0});
    source->First();
    // dest is in browse state here, so the copy is skipped and dest keeps 'z'.
    TOyGenelCmp::AssignDsRecord(source.get(), dest.get(), {});
    EXPECT_EQ(dest->FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("z")) << "browse state copies nothing";
    dest->Edit();
    source->Next();  // a record without a time
    // Field names in the list are left out of the copy, so dest's ID keeps 9 while ADI becomes
    // 'b'.
    TOyGenelCmp::AssignDsRecord(source.get(), dest.get(), {QStringLiteral("ID")});
    EXPECT_EQ(dest->FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("b"));
    EXPECT_EQ(dest->FieldByName(QStringLiteral("ID"))->AsInteger(), 9);
    EXPECT_DOUBLE_EQ(dest->FieldByName(QStringLiteral("ZAMAN"))->AsDateTime(), 1.0) << "no time: the old one stays";
    dest->Post();

    // The clone leaves out NOTLAR and runs the per-record callback that upper-cases ADI. The
    // filter refuses the record with ID 2, so 3 source records give 2. The clone is read back at
    // its first record, 'A'.
    std::unique_ptr<TDataSet> clone(genel.DataSetClone(
        source.get(), nullptr, true, true, {QStringLiteral("NOTLAR")},
        [](TDataSet *t) { t->FieldByName(QStringLiteral("ADI"))->SetAsString(t->FieldByName(QStringLiteral("ADI"))->AsString().toUpper()); },
        [](bool &accept, TDataSet *s) { accept = s->FieldByName(QStringLiteral("ID"))->AsInteger() != 2; }));
    ASSERT_TRUE(clone->Active());
    EXPECT_EQ(clone->RecordCount(), 2);
    EXPECT_EQ(clone->FindField(QStringLiteral("NOTLAR")), nullptr);
    EXPECT_EQ(clone->FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("A"));
    // The source was on record 2 before cloning and is still there afterwards.
    EXPECT_EQ(source->FieldByName(QStringLiteral("ID"))->AsInteger(), 2) << "the source keeps its place";

    auto empty = MakeTable();
    // An empty source still gives an open clone, with no records.
    std::unique_ptr<TDataSet> emptyClone(genel.DataSetClone(empty.get(), nullptr, true, true, {}));
    EXPECT_TRUE(emptyClone->Active());
    EXPECT_EQ(emptyClone->RecordCount(), 0);

    // DuplicateDsRecord copies the current record ('b', ID 2) into a new unposted one. The listed
    // field ID is left null; Cancel drops the copy.
    TOyGenelCmp::DuplicateDsRecord(source.get(), {QStringLiteral("ID")});
    EXPECT_EQ(source->State(), dsInsert);
    EXPECT_EQ(source->FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("b"));
    EXPECT_TRUE(source->FieldByName(QStringLiteral("ID"))->IsNull());
    source->Cancel();
}

TEST(DataSetUtilities, TextIntoRecordsAndBlobBlocks)
{
    testsupport::Application();
    auto table = MakeTable();
    // The text is more than 100 characters, so rows of at most 40 characters need three records.
    const QString text = QStringLiteral("Bu satır kırk karakterden uzun bir metnin kelimeler arasından bölünmesini "
                                        "gösteren bir örnektir tamam");
    ASSERT_GE(text.size(), 100);
    // Each cut is made at a space and the space is dropped: joining the rows with one space gives
    // the text back exactly.
    TOyGenelCmp::StringToDataSet(table.get(), QStringLiteral("ADI"), text, QStringLiteral(" "), 40);
    EXPECT_EQ(table->RecordCount(), 3);
    QStringList joined;
    for (table->First(); !table->Eof(); table->Next()) {
        EXPECT_LE(table->FieldByName(QStringLiteral("ADI"))->AsString().size(), 40);
        joined << table->FieldByName(QStringLiteral("ADI"))->AsString();
    }
    EXPECT_EQ(joined.join(u' '), text);

    table->First();
    TField *memo = table->FieldByName(QStringLiteral("NOTLAR"));
    // BlobSetPart stores the value, line breaks included, under a named part of the memo. It puts
    // the table into edit state itself, so the test only has to post.
    TOyGenelCmp::BlobSetPart(memo, QStringLiteral("ADRES"), QStringLiteral("Ankara\r\nÇankaya"));
    EXPECT_EQ(table->State(), dsEdit);
    table->Post();
    // Part names match without regard to case: 'adres' finds the part stored as 'ADRES'.
    EXPECT_EQ(TOyGenelCmp::BlobGetPart(memo, QStringLiteral("adres")), QStringLiteral("Ankara\r\nÇankaya"));
}

TEST(DataSetUtilities, StringFieldsBecomeWideOnlyWhereAllowed)
{
    testsupport::Application();
    TOyGenelCmp genel;
    QObject form;
    // The table and its three fields are all children of form, and the fields are tied to the
    // table by SetDataSet. FieldToUnicode walks them from form.
    auto *table = new TOyMemoryData(&form);
    auto *name = new TStringField(&form);
    name->SetFieldName(QStringLiteral("ADI"));
    name->SetSize(30);
    name->setObjectName(QStringLiteral("tableADI"));
    name->SetDataSet(table);
    auto *memo = new TMemoField(&form);
    memo->SetFieldName(QStringLiteral("NOTLAR"));
    memo->SetDataSet(table);
    auto *id = new TIntegerField(&form);
    id->SetFieldName(QStringLiteral("ID"));
    id->SetDataSet(table);
    // With force off, the narrow string field stays as it is (per the message below).
    genel.FieldToUnicode(&form, false);
    EXPECT_EQ(table->Fields()[0]->metaObject(), &TStringField::staticMetaObject) << "neither unicode nor forced";
    // With force on, the string and memo fields are replaced by their wide classes. The size,
    // object name, field name and place in the field list are kept, and the integer field is left
    // untouched.
    genel.FieldToUnicode(&form, true);
    ASSERT_EQ(table->FieldCount(), 3);
    EXPECT_EQ(table->Fields()[0]->metaObject(), &TWideStringField::staticMetaObject);
    EXPECT_EQ(table->Fields()[0]->Size(), 30);
    EXPECT_EQ(table->Fields()[0]->objectName(), QStringLiteral("tableADI"));
    EXPECT_EQ(table->Fields()[1]->metaObject(), &TWideMemoField::staticMetaObject);
    EXPECT_EQ(table->Fields()[1]->FieldName(), QStringLiteral("NOTLAR")) << "keeps its place";
    EXPECT_EQ(table->Fields()[2]->metaObject(), &TIntegerField::staticMetaObject);
}

// The active field's name: what went to the clipboard and what the message said.
class ActiveFieldName : public testing::Test
{
protected:
    // Each test gets a running application and a hook that keeps the last message text in shown.
    void SetUp() override
    {
        testsupport::Application();
        genel.SetOnMessageHook([this](bool &accept, TMesajHookType, const QString &text, int &) {
            accept = true;
            shown = text;
        });
    }

    void ExpectCopied(const QString &name) const
    {
        EXPECT_EQ(QGuiApplication::clipboard()->text(), name);
        // The message is the label, the field name, then a second line after CR LF.
        EXPECT_EQ(shown, QStringLiteral("Alan Adı : ") + name + QStringLiteral("\r\nAktif alan adı hafızaya kopyalanmıştır."));
    }

    TOyGenelCmp genel;
    QString shown;
};

TEST_F(ActiveFieldName, GoesToTheClipboard)
{
    QLineEdit edit;
    // The name comes from the DataField property of the widget that has the focus.
    edit.setProperty("DataField", QStringLiteral("CARI_ADI"));
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    // Waits until the window is active, so the focus has landed on edit before the helper looks
    // for the focused widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    genel.GetActiveDBField();
    ExpectCopied(QStringLiteral("CARI_ADI"));
}

TEST_F(ActiveFieldName, CtrlAltF9OfTheMainActionsCopiesIt)
{
    QWidget window;
    // With MainActionList unset, the call returns without making an action.
    genel.ActionDBFieldStrOlustur();  // no action list yet: nothing to add to
    EXPECT_TRUE(window.actions().isEmpty());
    genel.MainActionList = &window;
    // Called twice: the second call finds the action already made, by its object name, and adds
    // none.
    genel.ActionDBFieldStrOlustur();
    genel.ActionDBFieldStrOlustur();
    const QList<QAction *> made = window.findChildren<QAction *>(QStringLiteral("ActionDBFieldStr"));
    ASSERT_EQ(made.size(), 1) << "a second copy would make the shortcut ambiguous";
    EXPECT_EQ(made.first()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+F9")));
    EXPECT_TRUE(made.first()->isEnabled());

    auto *edit = new QLineEdit(&window);
    edit->setProperty("DataField", QStringLiteral("STOK_ADI"));
    window.show();
    window.activateWindow();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QGuiApplication::clipboard()->clear();
    // The key goes to the focused edit, and the window's action takes the shortcut and copies that
    // edit's field name.
    QTest::keyClick(edit, Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier);
    ExpectCopied(QStringLiteral("STOK_ADI"));
}

class FixtureDataSets : public testsupport::FirebirdQueryTest<>
{
protected:
    TOyGenelCmp genel;
};

TEST_F(FixtureDataSets, ReopensWithPositionalValues)
{
    int opens = 0;
    query.SetAfterOpen([&](TDataSet *) { ++opens; });
    query.SetSQLText(QStringLiteral("SELECT BLKODU, KODU FROM CARI WHERE BLKODU >= :A AND KODU <> :B ORDER BY BLKODU"));
    // DataSetAcInt binds the values to :A and :B in order, opens the query, and gives whether any
    // rows came back. With BLKODU >= 2 and KODU <> 'C003', one row is left.
    EXPECT_TRUE(genel.DataSetAcInt(&query, {2, QStringLiteral("C003")}));
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_FALSE(genel.DataSetAcInt(&query, {9, QStringLiteral("x")}));
    // Three values for two parameters throws EDatabaseError.
    EXPECT_THROW(genel.DataSetAcInt(&query, {1, QStringLiteral("x"), 3}), EDatabaseError);

    query.SetSQLText(QStringLiteral("SELECT BLKODU, KODU FROM CARI WHERE BLKODU = :A"));
    genel.DataSetAcInt(&query, {2});
    opens = 0;
    // DataSetAcIntA does not reopen a query that is already open on the same value, unless the
    // last argument is true.
    EXPECT_TRUE(genel.DataSetAcIntA(&query, {2}, false));
    EXPECT_EQ(opens, 0) << "already showing that key";
    // A different value reopens once, and the forced call reopens again.
    EXPECT_TRUE(genel.DataSetAcIntA(&query, {3}, false));
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(genel.DataSetAcIntA(&query, {3}, true));
    EXPECT_EQ(opens, 2);
}

TEST_F(FixtureDataSets, DeletingThroughStatementListsCommitsOrRollsBack)
{
    query.SetSQLText(QStringLiteral("SELECT BLKODU FROM CARI"));
    query.Open();
    QStringList failing{QStringLiteral("DELETE FROM CARI WHERE BLKODU = 2"), QStringLiteral("DELETE FROM NOPE")};
    // The statements run together. Because the second one fails, the first delete of 2 is rolled
    // back, so 2 is still there at the end. The query stays open and the screen cursor is reset.
    EXPECT_THROW(genel.DsKayitSil(&query, &connection, nullptr, &failing, nullptr), EDatabaseError);
    EXPECT_TRUE(query.Active()) << "stays open after a failure";
    EXPECT_EQ(TOyGenelCmp::ScreenCursor(), 0);
    QStringList deleting{QStringLiteral("DELETE FROM CARI WHERE BLKODU = 3")};
    // On success the query is closed. Deleting 3 leaves 1 and 2.
    genel.DsKayitSil(&query, &connection, nullptr, &deleting, nullptr);
    EXPECT_FALSE(query.Active());
    connection.Close();
    EXPECT_EQ(db.IsqlValues(QStringLiteral("SELECT BLKODU FROM CARI ORDER BY 1;")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

} // namespace
