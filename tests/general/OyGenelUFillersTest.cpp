/*
 * Tests TOyGenelCmp's routines that fill widgets and lists from queries, save and load record
 * files, and convert between data sets and XML. The fixture makes a temporary folder and points
 * the program path inside it. It then opens a SQLite file there holding a three-row BIRIM table,
 * which every query test reads. The record-file tests write under one default locale and read
 * under another, so TearDown puts the C locale back. The XML tests also check the error log that
 * the component keeps under IniDizini.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "FileTestSupport.h"
#include "HelperOyUtils.h"
#include "OyMemoryData.h"
#include "OyXML.h"
#include "SerialDate.h"
#include "SqlConnection.h"
#include "sComboBox.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace platform;

namespace {

// A SQLite file with a two-column list, and the component rooted in the test's folder.
class FillersTest : public ::testing::Test
{
protected:
    // The Qt application must exist before any widget is made. The "app" folder is created because
    // the program path points inside it. Any settings the component writes then stay inside the
    // temporary folder.
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("app"))));
        TUtils::Folder()->SetExePath(Path(QStringLiteral("app/program")));
        connection.SetDriverName(QStringLiteral("SQLite"));
        connection.SetParams({QStringLiteral("Database=") + Path(QStringLiteral("liste.db"))});
        connection.Open();
        connection.ExecSQL(QStringLiteral("CREATE TABLE BIRIM (KOD VARCHAR(10), ADI VARCHAR(20))"));
        // Inserts three rows with bound parameters. Ordered by KOD, they come back as AD/Adet,
        // KG/Kilogram, LT/Litre, and every expectation below relies on that order.
        for (const auto &[kod, adi] : {std::pair{"AD", "Adet"}, {"KG", "Kilogram"}, {"LT", "Litre"}})
            connection.ExecSQL(QStringLiteral("INSERT INTO BIRIM VALUES (:K, :A)"),
                               {QString::fromUtf8(kod), QString::fromUtf8(adi)});
    }

    // One test switches the default locale to Turkish and then to US English. Resetting it here
    // keeps that change out of the tests that follow.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Reads every item's data for the given role as text. DisplayRole gives the captions and
    // Qt::UserRole gives the values stored with the items.
    static QStringList Items(const QComboBox &combo, int role = Qt::DisplayRole)
    {
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemData(i, role).toString();
        return items;
    }

    // Declared first, so it is destroyed last, after the connection to the database file inside it
    // is gone.
    QTemporaryDir m_dir;
    TADConnection connection;
    TOyGenelCmp genel;
};

// Puts the caption column first and the code column second. The fillers take captions from the
// first column and values from the second.
const QString kSql = QStringLiteral("SELECT ADI, KOD FROM BIRIM ORDER BY KOD");

TEST_F(FillersTest, CombosTakeTheFirstColumnAndValuesTheSecond)
{
    QComboBox one, two;
    // Gives the combo and the value list an old entry each, so the test can check that the first
    // fill replaces both.
    one.addItem(QStringLiteral("eski"));
    QStringList values{QStringLiteral("eski")};
    // With the blank flag set, the combo and the value list both start with a " " entry, and
    // "eski" is gone from each.
    genel.ComboVeriAktar(&connection, kSql, {&one}, true, &values);
    EXPECT_EQ(Items(one), QStringList({" ", "Adet", "Kilogram", "Litre"}));
    EXPECT_EQ(values, QStringList({" ", "AD", "KG", "LT"}));
    // With two combos, the list gets each row's value once per combo, so every code appears twice
    // in a row and the list does not restart per combo.
    genel.ComboVeriAktar(&connection, kSql, {&one, &two}, false, &values);
    EXPECT_EQ(Items(two), QStringList({"Adet", "Kilogram", "Litre"}));
    EXPECT_EQ(values, QStringList({"AD", "AD", "KG", "KG", "LT", "LT"})) << "one entry per combo and row";
}

TEST_F(FillersTest, ListAndValueCombosKeepValuesInTheItems)
{
    const struct
    {
        const char *name;
        QString sql;
        bool addBlank;
        QStringList items, values;
    } cases[] = {
        {"two columns", kSql, false, {"Adet", "Kilogram", "Litre"}, {"AD", "KG", "LT"}},
        {"one column", QStringLiteral("SELECT KOD FROM BIRIM ORDER BY KOD"), false, {"AD", "KG", "LT"}, {"AD", "KG", "LT"}},
        {"with a blank", kSql, true, {"", "Adet", "Kilogram", "Litre"}, {"", "AD", "KG", "LT"}},
    };
    for (const auto &c : cases) {
        QComboBox combo;
        // The old item carries the value "E", so the expectations below also show that item values
        // are cleared, not only captions.
        combo.addItem(QStringLiteral("eski"), QStringLiteral("E"));
        // ComboVeriAktarC is the variant that takes a blank flag; its blank entry is an empty
        // string, unlike the " " of ComboVeriAktar.
        if (c.addBlank)
            genel.ComboVeriAktarC(&connection, c.sql, {&combo}, true);
        else
            genel.ComboVeriAktarB(&connection, c.sql, {&combo});
        EXPECT_EQ(Items(combo), c.items) << c.name;
        EXPECT_EQ(Items(combo, Qt::UserRole), c.values) << c.name;
    }
    // Passes the component itself where a connection is expected; the call must throw
    // std::invalid_argument rather than fill anything.
    EXPECT_THROW(genel.ComboVeriAktarC(&genel, kSql, {}, false), std::invalid_argument) << "no connection";
}

TEST_F(FillersTest, StringListsTakeOneColumnEachAndPickListsTheFirst)
{
    QStringList names{QStringLiteral("eski")}, codes, extra{QStringLiteral("eski")};
    // The three lists take columns one, two and three. The query has only two columns, so the
    // third list is cleared and gets only the blank.
    genel.StringsVeriAktar(&connection, kSql, {&names, &codes, &extra}, true);
    EXPECT_EQ(names, QStringList({"", "Adet", "Kilogram", "Litre"}));
    EXPECT_EQ(codes, QStringList({"", "AD", "KG", "LT"}));
    EXPECT_EQ(extra, QStringList({""})) << "more lists than columns";
    QStringList pick{QStringLiteral("eski")};
    // The pick list is cleared of "eski" and gets only the first column, with no blank entry.
    genel.PickListVeriAktar(&connection, kSql, &pick);
    EXPECT_EQ(pick, QStringList({"Adet", "Kilogram", "Litre"}));
}

TEST_F(FillersTest, UserCombosGetTheServersUsersAndTheSkinnedOnesTheLoginFirst)
{
    const struct
    {
        const char *name;
        QStringList users;
        QString login;
        QStringList plain, skinned;
    } cases[] = {
        {"users and login", {"ali", "veli"}, QStringLiteral(" ayse "), {"ali", "veli"}, {" ", "ayse", "ali", "veli"}},
        {"no users", {}, QStringLiteral("ayse"), {}, {" ", "ayse"}},
        {"no login", {"ali"}, QStringLiteral("  "), {"ali"}, {" ", "ali"}},
    };
    for (const auto &c : cases) {
        // Sets the public user list directly; the skinned combo's expectations show it is read on
        // every call to PersonelComboYukle.
        genel.Server_UserList = c.users;
        genel.SetDBUserName(c.login);
        QComboBox plain;
        TsComboBox skinned;
        plain.addItem(QStringLiteral("eski"));
        genel.PersonelComboYukle({&plain, &skinned});
        EXPECT_EQ(Items(plain), c.plain) << c.name;
        EXPECT_EQ(Items(skinned), c.skinned) << c.name;
    }
}

// --- record files -------------------------------------------------------------------------

std::unique_ptr<TOyMemoryData> RecordTable()
{
    // One field of each kind the record file has to convert: string, float, integer, boolean and
    // date-time. CreateDataSet must follow the definitions.
    auto table = std::make_unique<TOyMemoryData>();
    table->FieldDefs().Add(QStringLiteral("ADI"), platform::ftString, 60);
    table->FieldDefs().Add(QStringLiteral("TUTAR"), platform::ftFloat);
    table->FieldDefs().Add(QStringLiteral("ADET"), platform::ftInteger);
    table->FieldDefs().Add(QStringLiteral("AKTIF"), platform::ftBoolean);
    table->FieldDefs().Add(QStringLiteral("TARIH"), platform::ftDateTime);
    table->CreateDataSet();
    return table;
}

struct Row
{
    // An invalid QVariant stands for a null field, both when appending and in the expectations.
    QVariant adi, tutar, adet, aktif, tarih;
};

// Adds a day count and a fraction of a day into one serial date-time value.
const double kWhen = SerialDate::FromDate(QDate(2024, 2, 29)) + SerialDate::FromTime(QTime(13, 45, 30));
const Row kRows[] = {
    {QStringLiteral("  Ali & Veli  "), 1234.56, 7, true, kWhen},
    {QStringLiteral("iki\r\nsatır\rve\nson"), -0.125, -3, false, QVariant()},
    {QVariant(), QVariant(), QVariant(), QVariant(), 45000.0},
};

void Fill(TDataSet *table)
{
    for (const Row &row : kRows)
        table->AppendRecord({row.adi, row.tutar, row.adet, row.aktif, row.tarih});
}

// Writes with the Turkish locale, whose decimal separator is a comma, and reads under US English.
// The file must hold point decimals either way.
TEST_F(FillersTest, RecordFilesWrittenUnderCommaDecimalsLoadUnderPointDecimals)
{
    const QString file = Path(QStringLiteral("kayit.ini"));
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    auto source = RecordTable();
    Fill(source.get());
    // Puts the cursor on the middle record so the save can be checked for restoring it.
    source->SetRecNo(2);
    const QString text = genel.JvMemorySaveToFile(source.get(), file, true);
    EXPECT_EQ(source->RecNo(), 2) << "back where it was";
    EXPECT_TRUE(text.contains(QStringLiteral("TUTAR=1234.56"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ADI=^B^BAli^B&^BVeli^B^B"))) << "ampersands kept";
    EXPECT_TRUE(text.contains(QStringLiteral("[RecNo3]")));
    // The file may start with a byte-order mark. Once that is removed, the bytes on disk equal the
    // text the save returned.
    EXPECT_EQ(QString::fromUtf8(testsupport::ReadFileBytes(file)).remove(QChar(0xFEFF)), text);

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto target = RecordTable();
    // With AEmptyTable false, this record stays, so the table ends with 4 records and the cursor
    // sits on it. That is why the loop starts after a Next().
    target->AppendRecord({QStringLiteral("kalır")});
    genel.JvMemoryLoadFromFile(target.get(), file, QString(), false);
    ASSERT_EQ(target->RecordCount(), 4);
    EXPECT_EQ(target->RecNo(), 1);
    target->Next();
    for (const Row &row : kRows) {
        // Every line end in a loaded value comes back as CRLF, so "iki\r\nsatır\rve\nson" is
        // expected as "iki\r\nsatır\r\nve\r\nson".
        EXPECT_EQ(target->FieldByName(QStringLiteral("ADI"))->AsString(),
                  row.adi.toString().replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral("\r\n")));
        EXPECT_EQ(target->FieldByName(QStringLiteral("TUTAR"))->Value(), row.tutar);
        EXPECT_EQ(target->FieldByName(QStringLiteral("ADET"))->Value(), row.adet);
        EXPECT_EQ(target->FieldByName(QStringLiteral("AKTIF"))->IsNull(), !row.aktif.isValid());
        if (row.aktif.isValid())
            EXPECT_EQ(target->FieldByName(QStringLiteral("AKTIF"))->AsBoolean(), row.aktif.toBool());
        EXPECT_DOUBLE_EQ(target->FieldByName(QStringLiteral("TARIH"))->AsDateTime(), row.tarih.toDouble());
        target->Next();
    }
    // With AEmptyTable the table holds only the file's records.
    genel.JvMemoryLoadFromFile(target.get(), file, QString(), true);
    EXPECT_EQ(target->RecordCount(), 3);
}

TEST_F(FillersTest, OldRecordFilesAndTextsReadTheSame)
{
    // As the family's older programs wrote them: ampersands gone, a value that does not
    // convert, a key no field has.
    const QString old = QStringLiteral(
        "[RecNo1]\r\nADI=Ali^BVeli^Mikinci\r\nTUTAR=12.5\r\nADET=abc\r\nAKTIF=1\r\nTARIH=45351.5\r\nYOK=1\r\n"
        "[RecNo2]\r\nADI=\r\nTUTAR=x\r\nAKTIF=0\r\n");
    auto table = RecordTable();
    // The file does not exist, so the text argument is read instead. The unknown key YOK is
    // skipped without error.
    genel.JvMemoryLoadFromFile(table.get(), Path(QStringLiteral("yok.ini")), old, true);
    ASSERT_EQ(table->RecordCount(), 2);
    // Traced from the expectation: in this old text, ^B comes back as a space and ^M as CRLF.
    EXPECT_EQ(table->FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("Ali Veli\r\nikinci"));
    EXPECT_EQ(table->FieldByName(QStringLiteral("TUTAR"))->AsFloat(), 12.5);
    // "abc" does not convert to an integer, so ADET is left null instead of failing the load.
    EXPECT_TRUE(table->FieldByName(QStringLiteral("ADET"))->IsNull()) << "skipped";
    EXPECT_TRUE(table->FieldByName(QStringLiteral("AKTIF"))->AsBoolean());
    EXPECT_EQ(table->FieldByName(QStringLiteral("TARIH"))->AsDateTime(), 45351.5);
    table->Next();
    // "x" does not convert to a float, so TUTAR stays null. AKTIF=0 reads as false.
    EXPECT_TRUE(table->FieldByName(QStringLiteral("TUTAR"))->IsNull());
    EXPECT_FALSE(table->FieldByName(QStringLiteral("AKTIF"))->AsBoolean());
    // Neither a file nor a text: nothing.
    genel.JvMemoryLoadFromFile(table.get(), Path(QStringLiteral("yok.ini")), QStringLiteral("  "), false);
    EXPECT_EQ(table->RecordCount(), 2);
}

TEST_F(FillersTest, RecordFileWritesAreWholeOrNothing)
{
    auto table = RecordTable();
    Fill(table.get());
    // No file name: the text only.
    const QString text = genel.JvMemorySaveToFile(table.get(), QStringLiteral("  "), false);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[RecNo3]"))) << "the current record only";
    EXPECT_EQ(testsupport::FolderEntries(m_dir.path()).filter(QStringLiteral(".ini")), QStringList());

    const QString file = Path(QStringLiteral("kayit.ini"));
    // Puts a known old file in place so the failed save below can be seen to leave it untouched.
    ASSERT_TRUE(testsupport::WriteFileBytes(file, "[RecNo1]\r\nADI=eski\r\n"));
    table->Append();
    // An embedded NUL character in the value makes the save throw. The expectation on the next
    // lines shows the old file is not replaced or truncated.
    table->FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    table->Post();
    EXPECT_ANY_THROW(genel.JvMemorySaveToFile(table.get(), file, true));
    EXPECT_EQ(testsupport::ReadFileBytes(file), QByteArray("[RecNo1]\r\nADI=eski\r\n")) << "the old file stays";
}

// --- XML --------------------------------------------------------------------------------------

TEST_F(FillersTest, DataSetXmlWritesNullsAndEngineDates)
{
    auto table = RecordTable();
    // An empty table returns false, even with no output list.
    EXPECT_FALSE(genel.DataSetToXml(table.get(), nullptr, dbtFirebird)) << "no records";
    // TUTAR 0.0 is expected as NULL, and the null ADET of the next record as 0. Other floats are
    // quoted, text is escaped, and the TARIH format depends on the engine.
    table->AppendRecord({QStringLiteral("A&B <c>"), 0.0, 5, true, kWhen});
    table->AppendRecord({QStringLiteral("D"), 12.5, QVariant(), false, QVariant()});
    const struct
    {
        TDatabaseType engine;
        const char *when;
    } cases[] = {{dbtFirebird, "29.Feb.2024 13.45.30"}, {dbtSQLServer, "29.Feb.2024 13:45:30"}};
    for (const auto &c : cases) {
        QStringList xml;
        ASSERT_TRUE(genel.DataSetToXml(table.get(), &xml, c.engine));
        EXPECT_EQ(xml, QStringList({"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<ITEMS>", "  <ITEM>",
                                    "    <ADI>A&amp;B &lt;c&gt;</ADI>", "    <TUTAR>NULL</TUTAR>", "    <ADET>5</ADET>",
                                    "    <AKTIF>True</AKTIF>", QStringLiteral("    <TARIH>%1</TARIH>").arg(QLatin1String(c.when)),
                                    "  </ITEM>", "  <ITEM>", "    <ADI>D</ADI>", "    <TUTAR>'12.5'</TUTAR>",
                                    "    <ADET>0</ADET>", "    <AKTIF>False</AKTIF>", "    <TARIH>NULL</TARIH>",
                                    "  </ITEM>", "</ITEMS>"}));
        // Both records have been appended, yet after the export the cursor is on the first record.
        EXPECT_EQ(table->RecNo(), 1);
    }
}

TEST_F(FillersTest, XmlFilesBecomeStringTables)
{
    const QString file = Path(QStringLiteral("veri.xml"));
    ASSERT_TRUE(testsupport::WriteFileBytes(
        file, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KOK><LISTE><KAYITLAR>"
              "<K><KOD>1</KOD><ADI>Şükrü Öğüt</ADI></K>"
              "<K><ADI>Al</ADI><NOT>uzun bir not</NOT></K>"
              "</KAYITLAR></LISTE></KOK>"));
    TOyXML xml;
    TOyMemoryData table;
    QString last;
    // last is set to the file name joined with the parent and container names by underscores.
    genel.CreateXMLToDataSet(&xml, file, &table, QStringLiteral("LISTE"), QStringLiteral("KAYITLAR"), last);
    EXPECT_EQ(last, QStringLiteral("veri.xml_LISTE_KAYITLAR"));
    // Fields come in order of first appearance across records. Each gets the length of its longest
    // value in characters: "Şükrü Öğüt" is 10, though it takes more bytes in UTF-8.
    ASSERT_EQ(table.FieldNames(), QStringList({"KOD", "ADI", "NOT"}));
    EXPECT_EQ(table.FieldByName(QStringLiteral("ADI"))->Size(), 10) << "the longest value";
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOT"))->Size(), 12);
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.FieldByName(QStringLiteral("ADI"))->AsString(), QStringLiteral("Şükrü Öğüt"));
    EXPECT_TRUE(table.FieldByName(QStringLiteral("NOT"))->IsNull());
    table.Next();
    EXPECT_TRUE(table.FieldByName(QStringLiteral("KOD"))->IsNull()) << "missing in this record";

    // The document element itself may be the parent.
    genel.CreateXMLToDataSet(&xml, file, &table, QStringLiteral("KOK"), QStringLiteral("LISTE"), last);
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 1);

    // A missing file throws std::runtime_error, unlike the malformed file of the next test.
    EXPECT_THROW(genel.CreateXMLToDataSet(&xml, Path(QStringLiteral("yok.xml")), &table, QStringLiteral("LISTE"),
                                          QStringLiteral("KAYITLAR"), last),
                 std::runtime_error);
}

TEST_F(FillersTest, XmlErrorsGoToTheErrorLog)
{
    const QString file = Path(QStringLiteral("bozuk.xml"));
    ASSERT_TRUE(testsupport::WriteFileBytes(file, "<KOK><LISTE>"));
    TOyXML xml;
    TOyMemoryData table;
    // Builds and closes a table with its own field, so the test can show a failed load leaves its
    // structure and reopens it.
    table.FieldDefs().Add(QStringLiteral("ESKI"), platform::ftString, 10);
    table.CreateDataSet();
    table.AppendRecord({QStringLiteral("kalır")});
    table.Close();
    QString last;
    genel.CreateXMLToDataSet(&xml, file, &table, QStringLiteral("LISTE"), QStringLiteral("KAYITLAR"), last);
    EXPECT_TRUE(table.Active()) << "opened again as it was";
    EXPECT_EQ(table.FieldNames(), QStringList{QStringLiteral("ESKI")});
    EXPECT_EQ(last, QStringLiteral("bozuk.xml_LISTE_KAYITLAR"));
    // The error log is read in the local 8-bit encoding and must name the routine and the file
    // that failed.
    const QString log = QString::fromLocal8Bit(testsupport::ReadFileBytes(genel.IniDizini() + QStringLiteral("Error.Log")));
    EXPECT_TRUE(log.contains(QStringLiteral("CreateXMLToDataSet ") + file)) << log.toStdString();
}

} // namespace
