/*
 * Tests of TOyGridGrfRapor cover several areas: how it builds grouping statements for each SQL
 * dialect, how it reads, lists and deletes report definitions kept in an ini file, how it groups a
 * dataset in memory, and how it fills and releases its chart form. Each test writes a definition
 * with TanimDegeri into a temporary ini file and passes that path to SetComponent. It then calls
 * IniFileYukle with the report name before VeriHazirla, Filtrele or Onizleme. The Firebird fixture
 * opens the same invoice rows through a query and as a memory copy, so the server grouping is
 * checked against the memory grouping row by row. The locale tests check that report names,
 * groups, series and legend follow each locale's order.
 */
#include "OyGridGrfRapor.h"

#include "AppTestSupport.h"
#include "CollationTestSupport.h"
#include "FirebirdTestSupport.h"
#include "GridTestSupport.h"
#include "IniFile.h"
#include "OYRXDBGrid.h"
#include "OyCheckListBox.h"
#include "OyAdQuery.h"
#include "OyAdQueryDialect.h"
#include "OyGenelU.h"
#include "OyGrafikU.h"
#include "OyMemoryData.h"
#include "SerialDate.h"
#include "SqlConnection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QFileInfo>
#include <QTabWidget>
#include <QComboBox>
#include <QTemporaryDir>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <memory>

using namespace platform;

namespace {

// Invoices over nine months around a new year, at every hour, with null amounts,
// notes, customers and one null date: what the grouping must count and skip.
QString InvoiceRows()
{
    QString sql;
    for (int i = 1; i <= 90; ++i) {
        // Row i is dated 2024-12-18 plus 3*i days, so i=1 falls on 2024-12-21 and i=90 on
        // 2025-09-14. The hour (i*5)%24 and minute (i*7)%60 spread the rows over the day; for
        // example, i=5 gives 01:35.
        const QDateTime at = QDateTime(QDate(2024, 12, 18).addDays(i * 3), QTime((i * 5) % 24, (i * 7) % 60));
        // The values go in the order id, date, amount, ADET, customer, note. Row 13 has no date,
        // every seventh row has no amount (i=4 gives 5), ADET cycles 0..3, every eleventh row has
        // no customer and every third row has no note.
        sql += QStringLiteral("INSERT INTO FATURA VALUES (%1, %2, %3, %4, %5, %6);\n")
                   .arg(i)
                   .arg(i == 13 ? QStringLiteral("NULL") : u'\'' + at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\'')
                   .arg(i % 7 == 0 ? QStringLiteral("NULL") : QString::number(i * 1.25))
                   .arg(i % 4)
                   .arg(i % 11 == 0 ? QStringLiteral("NULL") : QStringLiteral("'C%1'").arg(i % 5))
                   .arg(i % 3 == 0 ? QStringLiteral("NULL") : QStringLiteral("'n%1'").arg(i));
    }
    return sql;
}

// Builds the stored value for a report named R, the key every caller writes, so IniFileYukle("R")
// finds it.
QString Definition(const QString &group, int type, const std::vector<TVeri> &rows)
{
    return TOyGridGrfRapor::TanimDegeri(QStringLiteral("R"), group, rows, type);
}

// A value item. In these tests operation 1 is checked against the server's SUM and operation 2
// against COUNT; the colour defaults to 255.
TVeri Item(const char *field, int operation, int color = 255)
{
    TVeri v;
    v.FieldName = QString::fromLatin1(field);
    v.Islem_Turu = quint8(operation);
    v.Color = color;
    return v;
}

/// A definition file with one key per report.
class DefinitionFile
{
public:
    // Writes name=value into the file's unnamed section and saves at once, so a report opened
    // afterwards can read it. It returns the path for SetComponent, and repeated calls add keys to
    // the same file.
    QString Write(const QString &name, const QString &value)
    {
        IniFile ini(Path());
        ini.writeString(QString(), name, value);
        ini.save();
        return Path();
    }
    QString Path() const { return m_dir.path() + QStringLiteral("/F_Fatura_Grid.ini"); }

private:
    // Each DefinitionFile owns its own temporary folder, so separate cases never see each other's
    // reports.
    QTemporaryDir m_dir;
};

/// One row of a grouped memory table: label, group value and the value columns.
struct GroupRow
{
    QString label;
    QVariant group;
    QVariantList values;
};

// Walks ds from its first record, moving its cursor. Field 0 is the group column, read both as
// display text (the label) and as raw value; every later field is a value column, kept in order.
std::vector<GroupRow> Rows(TDataSet &ds)
{
    std::vector<GroupRow> rows;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        GroupRow r{ds.Fields()[0]->DisplayText(), ds.Fields()[0]->Value(), {}};
        for (int i = 1; i < ds.FieldCount(); ++i)
            r.values << ds.Fields()[i]->Value();
        rows.push_back(r);
    }
    return rows;
}

// Compares two groupings row by row. A null must meet a null, and other values must agree within
// 1e-9. Labels are compared only when both paths label groups the same way.
void ExpectSameValues(const std::vector<GroupRow> &a, const std::vector<GroupRow> &b, bool sameLabels)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        if (sameLabels)
            EXPECT_EQ(a[i].label, b[i].label) << "row " << i;
        ASSERT_EQ(a[i].values.size(), b[i].values.size());
        for (int k = 0; k < a[i].values.size(); ++k) {
            const QVariant &x = a[i].values[k], &y = b[i].values[k];
            EXPECT_EQ(x.isNull(), y.isNull()) << "row " << i << " column " << k;
            if (!x.isNull() && !y.isNull())
                EXPECT_NEAR(x.toDouble(), y.toDouble(), 1e-9) << "row " << i << " column " << k << " " << a[i].label.toStdString();
        }
    }
}

// --- statements ------------------------------------------------------------------------------

struct StatementCase
{
    TGrfSqlDialect dialect;
    int type;
    const char *expected;
};

// The expected statement for each dialect and analysis type. Type -1 groups on the field as it is.
// Type 2 wraps the field in ANALIZGUNBUL, with COALESCE(...,0) on SQL Server, and takes the
// field's name after the dot as its alias. Types 6 and 7 select hour and weekday under the alias
// GRUPFIELD. Type 8 yields an empty statement.
const StatementCase kStatements[] = {
    {gsdFirebird, -1, "SELECT FATURA.CARI, SUM(TUTAR) TUTAR FROM FATURA GROUP BY FATURA.CARI"},
    {gsdSQLServer, -1, "SELECT FATURA.CARI, SUM(TUTAR) TUTAR FROM FATURA GROUP BY FATURA.CARI"},
    {gsdFirebird, 2, "SELECT ANALIZGUNBUL(2,FATURA.CARI) AS CARI, SUM(TUTAR) TUTAR FROM FATURA GROUP BY ANALIZGUNBUL(2,FATURA.CARI)"},
    {gsdSQLServer, 2, "SELECT ANALIZGUNBUL(2,COALESCE(FATURA.CARI,0)) AS CARI, SUM(TUTAR) TUTAR FROM FATURA GROUP BY "
                      "ANALIZGUNBUL(2,COALESCE(FATURA.CARI,0))"},
    {gsdFirebird, 6, "SELECT EXTRACT(HOUR FROM FATURA.CARI) AS GRUPFIELD, SUM(TUTAR) TUTAR FROM FATURA GROUP BY "
                     "EXTRACT(HOUR FROM FATURA.CARI)"},
    {gsdSQLServer, 6, "SELECT DATEPART(HOUR, FATURA.CARI) AS GRUPFIELD, SUM(TUTAR) TUTAR FROM FATURA GROUP BY "
                      "DATEPART(HOUR, FATURA.CARI)"},
    {gsdFirebird, 7, "SELECT MOD(EXTRACT(WEEKDAY FROM FATURA.CARI)+6,7)+1 AS GRUPFIELD, SUM(TUTAR) TUTAR FROM FATURA "
                     "GROUP BY MOD(EXTRACT(WEEKDAY FROM FATURA.CARI)+6,7)+1"},
    {gsdSQLServer, 7, "SELECT ((DATEPART(WEEKDAY,FATURA.CARI)+@@DATEFIRST+5)%7)+1 AS GRUPFIELD, SUM(TUTAR) TUTAR FROM "
                      "FATURA GROUP BY ((DATEPART(WEEKDAY,FATURA.CARI)+@@DATEFIRST+5)%7)+1"},
    {gsdFirebird, 8, ""},
};

// Both weekday forms number Monday 1 to Sunday 7. On Firebird, Sunday is 0, giving MOD(0+6,7)+1 =
// 7, and Monday 1 gives 1. On SQL Server with @@DATEFIRST 7, Monday's DATEPART is 2, giving
// ((2+7+5)%7)+1 = 1; adding @@DATEFIRST keeps the result the same under any first-day setting.
TEST(OyGridGrfRaporStatements, EachEngineAndType)
{
    for (const StatementCase &c : kStatements)
        EXPECT_EQ(TOyGridGrfRapor::GrupSQL(c.dialect, c.type, QStringLiteral("FATURA.CARI"), QStringLiteral("SUM(TUTAR) TUTAR"),
                                           QStringLiteral("FATURA")),
                  QString::fromLatin1(c.expected))
            << "dialect " << c.dialect << " type " << c.type;
    // For every period type 0..5, the MSSQL conversion must turn both the selected call and the
    // grouped call into dbo.ANALIZGUNBUL1, keeping the type number as the first argument.
    for (int t = 0; t <= 5; ++t) {
        const QString sql = TOyGridGrfRapor::GrupSQL(gsdSQLServer, t, QStringLiteral("F.TARIH"), QStringLiteral("COUNT(ID) ID"),
                                                     QStringLiteral("FATURA F"));
        const QString rewritten = OyAdQueryDialect::ConvertSQLDialect(QStringLiteral("MSSQL"), sql);
        EXPECT_TRUE(rewritten.startsWith(QStringLiteral("SELECT dbo.ANALIZGUNBUL1(%1,COALESCE(F.TARIH,0)) AS TARIH").arg(t)))
            << rewritten.toStdString();
        EXPECT_EQ(rewritten.count(QStringLiteral("dbo.ANALIZGUNBUL1(")), 2);
    }
}

struct NameCase
{
    const char *name;
    bool plain;
};

TEST(OyGridGrfRaporStatements, OnlyPlainNamesEnterAStatement)
{
    // Accepted: a name, or one qualifier plus a name, made of ASCII letters, digits, _ and $.
    // Refused: two dots, an empty part on either side of the dot, blanks, parentheses, semicolons,
    // dashes and non-ASCII letters.
    const NameCase cases[] = {
        {"TUTAR", true},          {"FATURA.TUTAR", true},        {"F$1.A_B", true},
        {"A.B.C", false},         {"TUTAR)", false},             {"CARI.X) FROM RDB$DATABASE--", false},
        {"", false},              {".TUTAR", false},             {"TUTAR.", false},
        {"T UTAR", false},        {"TUTAR;DROP", false},         {"ÇARİ", false},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(TOyGridGrfRapor::PlainIdentifier(QString::fromUtf8(c.name)), c.plain) << c.name;
}

// --- definitions -----------------------------------------------------------------------------

struct DefinitionCase
{
    const char *what;
    const char *value;
    int typeBefore;
    const char *group;
    int items;
    int firstOperation;
    int firstColor;
    int typeAfter;
};

TEST(OyGridGrfRaporDefinitions, LoadTheStoredValue)
{
    testsupport::Application();
    // The stored form is name=group, then field=operation=colour items, then an [ANALIZGUN]=type
    // entry. A bare field, or parts that are not numbers, fall back to operation 1 and colour 255,
    // and a type that is not a number reads as -1. Without the entry, AnalizTipi keeps its earlier
    // value (4 stays 4). Empty items are skipped and blanks around parts are trimmed.
    const DefinitionCase cases[] = {
        {"sum item and type", "Satis=CARI.ADI,TUTAR=1=255,,[ANALIZGUN]=-1", 3, "CARI.ADI", 1, 1, 255, -1},
        {"bare field: sum in 255, type kept", "Satis=CARI.ADI,TUTAR", 4, "CARI.ADI", 1, 1, 255, 4},
        {"not numbers", "Satis=X,TUTAR=a=b,ID=2=65280,[ANALIZGUN]=z", 2, "X", 2, 1, 255, -1},
        {"type anywhere, blanks trimmed", " Satis = TARIH ,[ANALIZGUN]=2, ID = 2 = 7 ", -1, "TARIH", 1, 2, 7, 2},
        {"the written form", "Satislar=FATURA.TARIH,FATURA.TUTAR=1=255,FATURA.ID=2=65280,,[ANALIZGUN]=2", -1,
         "FATURA.TARIH", 2, 1, 255, 2},
    };
    for (const DefinitionCase &c : cases) {
        DefinitionFile file;
        TOyGridGrfRapor r;
        // No general component, dataset or grid is given, because only the definition file matters
        // for loading.
        r.SetComponent(nullptr, nullptr, nullptr, file.Write(QStringLiteral("Satis"), QString::fromUtf8(c.value)));
        // Set before loading, so the case shows whether the stored type replaces it.
        r.AnalizTipi = c.typeBefore;
        r.IniFileYukle(QStringLiteral("Satis"));
        EXPECT_EQ(r.GroupField.GrupFieldName, QString::fromLatin1(c.group)) << c.what;
        ASSERT_EQ(int(r.VerilerList.size()), c.items) << c.what;
        EXPECT_EQ(int(r.VerilerList[0]->Islem_Turu), c.firstOperation) << c.what;
        EXPECT_EQ(r.VerilerList[0]->Color, c.firstColor) << c.what;
        EXPECT_EQ(r.AnalizTipi, c.typeAfter) << c.what;
        EXPECT_EQ(r.RaporAdi, QStringLiteral("Satis"));
    }
}

TEST(OyGridGrfRaporDefinitions, WrittenValueLoadsBackAndDeletes)
{
    testsupport::Application();
    // TanimDegeri writes the items in order and puts an empty item before the type, the same
    // layout the last load case reads.
    const std::vector<TVeri> rows{Item("FATURA.TUTAR", 1, 255), Item("FATURA.ID", 2, 65280)};
    const QString value = TOyGridGrfRapor::TanimDegeri(QStringLiteral("Satislar"), QStringLiteral("FATURA.TARIH"), rows, 2);
    EXPECT_EQ(value, QStringLiteral("Satislar=FATURA.TARIH,FATURA.TUTAR=1=255,FATURA.ID=2=65280,,[ANALIZGUN]=2"));
    DefinitionFile file;
    file.Write(QStringLiteral("Satislar"), value);
    // A key with an empty value, which the report list must skip.
    file.Write(QStringLiteral("bos"), QString());
    file.Write(QStringLiteral("Alis"), QStringLiteral("Alis=X"));
    TOyGridGrfRapor r;
    r.SetComponent(nullptr, nullptr, nullptr, file.Path());
    QStringList names;
    r.RaporStringsYukle(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alis"), QStringLiteral("Satislar")})) << "blank values are no reports";
    r.IniFileYukle(QStringLiteral("Satislar"));
    ASSERT_EQ(r.VerilerList.size(), 2u);
    EXPECT_EQ(r.VerilerList[1]->FieldName, QStringLiteral("FATURA.ID"));
    EXPECT_EQ(r.VerilerList[1]->Color, 65280);
    r.RaporSil(QStringLiteral("Satislar"));
    // The list is read again from the file, so the deletion must already have been saved.
    r.RaporStringsYukle(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("Alis")});
    EXPECT_FALSE(IniFile(file.Path()).valueExists(QString(), QStringLiteral("Satislar")));
}

TEST(OyGridGrfRaporDefinitions, NamesThatCouldNotLoadAreRefused)
{
    // Refused: a comma, an equals sign or a line break anywhere; a blank name; and the cases [a
    // and ;a. Accepted: a], non-ASCII letters and outer blanks.
    const NameCase cases[] = {
        {"Satislar", true}, {"Aylık satış", true}, {" ok ", true},  {"a,b", false},  {"a=b", false},
        {"[a", false},      {";a", false},         {"  ", false},   {"a\nb", false}, {"a]", true},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(TOyGridGrfRapor::GecerliRaporAdi(QString::fromUtf8(c.name)), c.plain) << c.name;
    // Every accepted name loads back under its own name.
    for (const NameCase &c : cases) {
        if (!c.plain)
            continue;
        // Outer blanks are trimmed before writing, so " ok " is stored and listed as ok.
        const QString name = QString::fromUtf8(c.name).trimmed();
        DefinitionFile file;
        file.Write(name, TOyGridGrfRapor::TanimDegeri(name, QStringLiteral("G"), {Item("T", 1)}, -1));
        TOyGridGrfRapor r;
        r.SetComponent(nullptr, nullptr, nullptr, file.Path());
        QStringList names;
        r.RaporStringsYukle(names);
        EXPECT_EQ(names, QStringList{name});
        r.IniFileYukle(name);
        EXPECT_EQ(r.GroupField.GrupFieldName, QStringLiteral("G")) << c.name;
    }
}

// --- the memory grouping alone ------------------------------------------------------------------

std::unique_ptr<TOyMemoryData> OneVisit(double at)
{
    // A one-record table holding a visit at the given serial date-time with amount 5.
    auto t = std::make_unique<TOyMemoryData>();
    t->FieldDefs().Add(QStringLiteral("TARIH"), ftDateTime);
    t->FieldDefs().Add(QStringLiteral("TUTAR"), ftFloat);
    t->CreateDataSet();
    t->AppendRecord({at, 5.0});
    return t;
}

TEST(OyGridGrfRaporMemory, HourAndWeekdayLabels)
{
    testsupport::Application();
    TOyGenelCmp genel;
    // 2025-01-06 is a Monday, and 9:15 puts the visit in the 9 o'clock hour.
    const double monday = *DaySerial::TryEncodeDate(2025, 1, 6) + *DaySerial::TryEncodeTime(9, 15, 0, 0);
    auto table = OneVisit(monday);
    // Type 7 groups to weekday 1 with its day name, and type 6 to hour 9, labelled with the hour's
    // span. Type 2 groups to the date, labelled year-month. Type -1 groups to the date without its
    // 9:15, and its label is not checked.
    const struct { int type; QVariant group; const char *label; } cases[] = {
        {7, 1, "Pazartesi"}, {6, 9, "09:00 - 09:59"}, {2, *DaySerial::TryEncodeDate(2025, 1, 6), "2025-01"},
        {-1, *DaySerial::TryEncodeDate(2025, 1, 6), nullptr}};
    for (const auto &c : cases) {
        DefinitionFile file;
        TOyGridGrfRapor r;
        r.SetComponent(&genel, table.get(), nullptr, file.Write(QStringLiteral("R"), Definition(QStringLiteral("TARIH"), c.type, {Item("TUTAR", 1)})));
        r.IniFileYukle(QStringLiteral("R"));
        r.VeriHazirla();
        // With a memory table as source, no statement is sent and the grouping stays in memory.
        EXPECT_FALSE(r.GroupedByQuery());
        const auto rows = Rows(*r.DescDs());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].group.toDouble(), c.group.toDouble()) << c.type;
        if (c.label)
            EXPECT_EQ(rows[0].label, QString::fromUtf8(c.label)) << c.type;
        // The first column of the grouped table is the label field the report names.
        EXPECT_EQ(r.DescDs()->Fields()[0]->FieldName(), r.LabelFieldName());
    }
}

TEST(OyGridGrfRaporMemory, WeekdayLabelsOfEachNumbering)
{
    testsupport::Application();
    TOyGenelCmp genel;
    TOyGridGrfRapor r;
    r.OyGenel = &genel;
    r.AnalizTipi = 7;
    // Fields bound to an open memory table. GrupEtiketi reads the current record, which is the one
    // just appended in each case.
    TIntegerField integer;
    TSmallintField small;
    auto table = std::make_unique<TOyMemoryData>();
    integer.SetFieldName(QStringLiteral("I"));
    small.SetFieldName(QStringLiteral("S"));
    integer.SetDataSet(table.get());
    small.SetDataSet(table.get());
    table->Open();
    // Integer fields carry the grouped statements' numbering on both engines, 1 for Pazartesi to 7
    // for Pazar, and 0 or 8 get no label. Smallint fields follow the engine's own numbering: on
    // Firebird 0 is Pazar and 7 has no label; on SQL Server 1 is Pazar and 7 is Cumartesi.
    const struct { int value; TDatabaseType db; const char *integerLabel; const char *smallLabel; } cases[] = {
        {1, dbtFirebird, "Pazartesi", "Pazartesi"}, {0, dbtFirebird, "", "Pazar"},
        {7, dbtFirebird, "Pazar", ""},              {1, dbtSQLServer, "Pazartesi", "Pazar"},
        {7, dbtSQLServer, "Pazar", "Cumartesi"},    {8, dbtSQLServer, "", ""},
    };
    for (const auto &c : cases) {
        // The smallint numbering depends on the database type, so the type is switched for each
        // case.
        genel.SetDatabaseType(c.db);
        table->AppendRecord({c.value, c.value});
        EXPECT_EQ(r.GrupEtiketi(&integer), QString::fromUtf8(c.integerLabel)) << c.value;
        EXPECT_EQ(r.GrupEtiketi(&small), QString::fromUtf8(c.smallLabel)) << c.value << " db " << c.db;
    }
    // The fields are detached here because the table, declared after them, is destroyed before
    // them.
    table->Close();
    integer.SetDataSet(nullptr);
    small.SetDataSet(nullptr);
}

// An embedded chart whose host is freed first: the host takes the chart's main panel with
// it; the report must neither reach the freed controls nor lose the chart's options.
TEST(OyGridGrfRaporMemory, AHostFreedBeforeTheReportLeavesNoDanglingChart)
{
    testsupport::Application();
    QTemporaryDir dir;
    // The program path is saved here and set back at the end, because the general component is
    // made to work below dir.
    const QString previousExe = TUtils::Folder()->ExeFileName();
    auto genel = gridtest::MakeGenel<TOyGenelCmp>(dir);
    auto table = OneVisit(*DaySerial::TryEncodeDate(2025, 1, 6));
    DefinitionFile file;
    for (const bool dataPage : {false, true}) {
        auto r = std::make_unique<TOyGridGrfRapor>();
        r->GrfShowing = false;
        r->SetComponent(genel.get(), table.get(), nullptr,
                        file.Write(QStringLiteral("R"), Definition(QStringLiteral("TARIH"), 2, {Item("TUTAR", 1)})));
        r->IniFileYukle(QStringLiteral("R"));
        auto host = std::make_unique<QWidget>();
        host->setObjectName(QStringLiteral("PanelHost"));
        // With a host widget, Onizleme embeds the chart form into it instead of showing it
        // modally.
        r->Onizleme(host.get());
        ASSERT_NE(r->OyGrafikF(), nullptr);
        r->Filtrele();
        TOyGrafikF *form = r->OyGrafikF();
        // The test runs once with the data tab current and once without it, so freeing is checked
        // from either page.
        if (dataPage)
            form->PageControlData()->setCurrentWidget(form->TabSheetVeri());
        form->ComboBox_GrafikTuru()->setCurrentIndex(TOyGrafikF::gtPasta);
        const QString settings = form->SettingsFileName();
        ASSERT_FALSE(settings.isEmpty());
        // The settings file is removed so that its presence afterwards proves it was written while
        // the chart was freed.
        QFile::remove(settings);

        const QPointer<TOyGrafikF> watched = form;
        // Freeing the host frees the chart's main panel. The report's pointer must clear at once,
        // while the form itself goes through a deferred delete that is flushed below.
        host.reset();
        EXPECT_EQ(r->OyGrafikF(), nullptr) << "the chart goes with its host's panel";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watched.isNull()) << "and the form is freed once the panel is";
        ASSERT_TRUE(QFileInfo::exists(settings)) << "the options were saved as the chart went";
        IniFile ini(settings);
        EXPECT_EQ(ini.readInteger(QStringLiteral("OyGrafikF"), QStringLiteral("ComboBox_GrafikTuru.ItemIndex"), -1),
                  int(TOyGrafikF::gtPasta));
        r->Filtrele(); // still usable: it groups without a chart
        EXPECT_EQ(r->DescDs()->RecordCount(), 1);
        // The report is freed before the next round, which reuses the same definition file and
        // table.
        r.reset();
    }
    TUtils::Folder()->SetExePath(previousExe);
}

// --- the user's language order of names, groups and legend -------------------------------------

// Report names, the groups of a chart and the series of its legend come in the user's
// language order; groups made in memory, series named by the grid's column captions.
class GrfRaporCollation : public collationtest::CollationTest
{
protected:
    // Sets back the program path that MakeGenel changed in the locale tests.
    void TearDown() override
    {
        TUtils::Folder()->SetExePath(previousExe);
        CollationTest::TearDown();
    }

    QString previousExe = TUtils::Folder()->ExeFileName();
};

TEST_P(GrfRaporCollation, ReportNamesFollowTheLocalesOrder)
{
    testsupport::Application();
    // The names are written in shuffled order, so the listing can only match by being sorted.
    const QStringList names = collationtest::Shuffled();
    DefinitionFile file;
    for (const QString &name : names)
        file.Write(name, TOyGridGrfRapor::TanimDegeri(name, QStringLiteral("G"), {Item("T", 1)}, -1));
    TOyGridGrfRapor r;
    r.SetComponent(nullptr, nullptr, nullptr, file.Path());
    QStringList listed;
    r.RaporStringsYukle(listed);
    EXPECT_EQ(collationtest::Joined(listed), collationtest::Joined(GetParam().Expected()));
}

TEST_P(GrfRaporCollation, GroupsAndLegendFollowTheLocalesOrder)
{
    testsupport::Application();
    QTemporaryDir folder;
    const auto genel = gridtest::MakeGenel<TOyGenelCmp>(folder);
    const QStringList names = collationtest::Shuffled();
    TOyMemoryData table;
    table.FieldDefs().Add(QStringLiteral("AD"), ftString, 20);
    // One value column per name. Every row holds i+1 in Vi, so each merged group holds twice that.
    for (int i = 0; i < names.size(); ++i)
        table.FieldDefs().Add(QStringLiteral("V%1").arg(i), ftFloat);
    table.CreateDataSet();
    // Each name twice, so that the grouping has rows to merge.
    for (int round = 0; round < 2; ++round)
        for (const QString &name : names) {
            QVariantList row{name};
            for (int i = 0; i < names.size(); ++i)
                row << double(i + 1);
            table.AppendRecord(row);
        }
    table.First();
    TDataSource source;
    TOYRXDBGrid grid;
    ASSERT_TRUE(gridtest::ShowGrid(grid, source, &table));
    std::vector<TVeri> items;
    for (int i = 0; i < names.size(); ++i) {
        // Captions, not field names, title the series: Vi gets names[i] as its caption, so the
        // series come out in locale order only if they are sorted by caption.
        TColumn *column = grid.Columns().ColumnByFieldName(QStringLiteral("V%1").arg(i));
        ASSERT_NE(column, nullptr);
        column->Title().Caption = names.at(i);
        TVeri v;
        v.FieldName = QStringLiteral("V%1").arg(i);
        v.Islem_Turu = 1;
        v.Color = 255;
        items.push_back(v);
    }
    DefinitionFile file;
    QWidget host; // goes after the report, which takes its chart back from it
    TOyGridGrfRapor r;
    r.GrfShowing = false;
    r.SetComponent(genel.get(), &table, &grid,
                   file.Write(QStringLiteral("R"), Definition(QStringLiteral("AD"), -1, items)));
    r.IniFileYukle(QStringLiteral("R"));
    r.Onizleme(&host);
    ASSERT_NE(r.OyGrafikF(), nullptr);
    r.Filtrele();
    const std::string expected = collationtest::Joined(GetParam().Expected());

    QStringList groups;
    for (const GroupRow &row : Rows(*r.DescDs()))
        groups << row.label;
    EXPECT_EQ(collationtest::Joined(groups), expected) << "groups";
    EXPECT_EQ(collationtest::Joined(r.Titles), expected) << "titles";
    QStringList series, ticks, points;
    // Series titles, legend markers, the series check list and the first series' point labels must
    // all follow the locale order.
    for (const TChartSeries *s : r.OyGrafikF()->Series())
        series << s->Title();
    EXPECT_EQ(collationtest::Joined(series), expected) << "series";
    QStringList legend;
    for (const QLegendMarker *marker : r.OyGrafikF()->Chart1()->legend()->markers())
        legend << marker->label();
    EXPECT_EQ(collationtest::Joined(legend), expected) << "the chart's legend";
    for (int i = 0; i < r.OyGrafikF()->CheckListBox1()->count(); ++i)
        ticks << r.OyGrafikF()->CheckListBox1()->item(i)->text();
    EXPECT_EQ(collationtest::Joined(ticks), expected) << "series list";
    ASSERT_FALSE(r.OyGrafikF()->Series().isEmpty());
    const TChartSeries *first = r.OyGrafikF()->Series().first();
    for (int i = 0; i < first->Count(); ++i)
        points << first->Label(i);
    EXPECT_EQ(collationtest::Joined(points), expected) << "points";
}

// One run per locale, named by LocaleName.
INSTANTIATE_TEST_SUITE_P(Locales, GrfRaporCollation, ::testing::ValuesIn(collationtest::Locales()),
                         collationtest::LocaleName);

// --- Firebird: the grouped statement against the memory grouping ------------------------------

struct GroupCase
{
    const char *group;
    int type;
};

// Plain grouping of a text column and a number column, and every date type 0..7 over TARIH.
const GroupCase kGroupCases[] = {
    {"CARI", -1}, {"ADET", -1}, {"TARIH", 0}, {"TARIH", 1}, {"TARIH", 2}, {"TARIH", 3},
    {"TARIH", 4}, {"TARIH", 5}, {"TARIH", 6}, {"TARIH", 7},
};

class GrfRaporFirebird : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        if (!db.Ok())
            FIREBIRD_FIXTURE_FAILED(db.Error());
        connection.SetParams(db.EngineParams());
        connection.Open();
        query.SetConnection(&connection);
        // ORDER BY ID keeps the query and its memory copy in the same row order.
        query.SetSQLText(QStringLiteral("SELECT ID, TARIH, TUTAR, ADET, CARI, NOTU FROM FATURA ORDER BY ID"));
        query.Open();
        // The memory copy holds the same rows, so any difference comes from the grouping path
        // alone.
        memory.CopyFromDataSet(&query);
        // Messages are collected and accepted, so no dialog waits for the user and the tests can
        // check what was said.
        genel.SetOnMessageHook([this](bool &accept, TMesajHookType, const QString &text, int &) {
            messages << text;
            accept = true;
        });
    }

    /// A report over source from a definition of group, type and the standard items.
    std::unique_ptr<TOyGridGrfRapor> Report(TDataSet *source, const QString &group, int type,
                                            const std::vector<TVeri> &items = {Item("TUTAR", 1), Item("NOTU", 2),
                                                                               Item("ADET", 1), Item("CARI", 2)})
    {
        auto r = std::make_unique<TOyGridGrfRapor>();
        r->GrfShowing = false;
        r->SetComponent(&genel, source, nullptr, file.Write(QStringLiteral("R"), Definition(group, type, items)));
        r->IniFileYukle(QStringLiteral("R"));
        return r;
    }

    void TearDown() override { TUtils::Folder()->SetExePath(previousExe); }

    // Creates the database from the fixture script plus the 90 invoice rows.
    testsupport::FirebirdTestDatabase db{{QStringLiteral("GrfRaporFixture.sql"), InvoiceRows()}};
    TADConnection connection;
    TOyAdQuery query;
    TOyMemoryData memory;
    // The chart settings and the error trace go below a folder of the test's own, not
    // beside the test program where the next run would read them.
    QString previousExe = TUtils::Folder()->ExeFileName();
    // This member is declared before genelOwner, which is built inside it, because members are
    // initialised in declaration order. previousExe is also read before MakeGenel changes the
    // path.
    QTemporaryDir folder;
    std::unique_ptr<TOyGenelCmp> genelOwner = gridtest::MakeGenel<TOyGenelCmp>(folder);
    TOyGenelCmp &genel = *genelOwner;
    DefinitionFile file;
    QStringList messages;
};

TEST_F(GrfRaporFirebird, EveryStatementGroupsAsTheMemoryDoes)
{
    for (const GroupCase &c : kGroupCases) {
        SCOPED_TRACE(std::string(c.group) + " type " + std::to_string(c.type));
        // The same definition runs over the query, where the server groups, and over its memory
        // copy.
        auto byQuery = Report(&query, QString::fromLatin1(c.group), c.type);
        auto inMemory = Report(&memory, QString::fromLatin1(c.group), c.type);
        byQuery->VeriHazirla();
        inMemory->VeriHazirla();
        ASSERT_TRUE(byQuery->GroupedByQuery()) << byQuery->LastStatement().toStdString();
        EXPECT_FALSE(inMemory->GroupedByQuery());
        EXPECT_TRUE(byQuery->LastStatement().contains(QStringLiteral(" FROM FATURA GROUP BY ")))
            << byQuery->LastStatement().toStdString();
        const auto q = Rows(*byQuery->DescDs()), m = Rows(*inMemory->DescDs());
        // More than one group is required, so an empty or single-row result cannot pass as equal.
        EXPECT_GT(q.size(), 1u);
        // Hours, weekdays and plain values carry the same labels; periods are labelled
        // from the database's code on one path and from the date on the other.
        const bool period = c.type >= 0 && c.type <= 5;
        ExpectSameValues(q, m, !period);
        for (size_t i = 0; i < q.size() && i < m.size(); ++i) {
            if (!period || q[i].group.isNull())
                continue;
            // A period's server value is a code string turned into a label by AnalizGunBulDB. The
            // memory value is a date serial, given to AnalizGunBul together with the type.
            EXPECT_EQ(q[i].label, genel.AnalizGunBulDB(q[i].group.toString()));
            EXPECT_EQ(m[i].label, genel.AnalizGunBul(c.type, m[i].group.toDouble()));
            EXPECT_FALSE(q[i].label.isEmpty());
            EXPECT_FALSE(m[i].label.isEmpty());
        }
    }
    // No grouping may have raised a message.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(GrfRaporFirebird, TotalsEqualTheServersOwnAggregates)
{
    // The item order TUTAR sum, NOTU count, ADET sum, CARI count matches these four server
    // aggregates.
    const QStringList server = db.IsqlValues(QStringLiteral("SELECT SUM(TUTAR), COUNT(NOTU), SUM(ADET), COUNT(CARI) FROM FATURA;"));
    ASSERT_EQ(server.size(), 4);
    for (TDataSet *source : {static_cast<TDataSet *>(&query), static_cast<TDataSet *>(&memory)}) {
        // Type 7 is the weekday. Row 13 has no date, yet the server counts its amount of 16.25,
        // its note and its customer. Its null group must therefore exist on both paths for the
        // totals to match.
        auto r = Report(source, QStringLiteral("TARIH"), 7);
        r->VeriHazirla();
        double totals[4] = {0, 0, 0, 0};
        // Adds up the four value columns over every group.
        for (const GroupRow &row : Rows(*r->DescDs()))
            for (int k = 0; k < 4; ++k)
                totals[k] += row.values[k].toDouble();
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(totals[k], server[k].toDouble(), 1e-9) << "column " << k << (r->GroupedByQuery() ? " query" : " memory");
    }
}

TEST_F(GrfRaporFirebird, AliasesOfTheQueryAreReplaced)
{
    query.Close();
    // The family's list queries keep each clause on a line of its own.
    query.SetSQL({QStringLiteral("SELECT F.ID, F.TARIH, F.TUTAR"), QStringLiteral("FROM FATURA F"),
                  QStringLiteral("WHERE F.ID > 0"), QStringLiteral("ORDER BY F.ID")});
    query.Open();
    // The origins name the table while the query text uses the alias F. AliasList maps FATURA to
    // F, and StoredFieldName returns the origin.
    query.FieldByName(QStringLiteral("TARIH"))->SetOrigin(QStringLiteral("FATURA.TARIH"));
    query.FieldByName(QStringLiteral("TUTAR"))->SetOrigin(QStringLiteral("FATURA.TUTAR"));
    query.AliasList = QStringList{QStringLiteral("FATURA=F")};
    EXPECT_EQ(TOyGridGrfRapor::StoredFieldName(query.FieldByName(QStringLiteral("TARIH"))), QStringLiteral("FATURA.TARIH"));
    auto r = Report(&query, QStringLiteral("FATURA.TARIH"), 2, {Item("FATURA.TUTAR", 1)});
    r->VeriHazirla();
    ASSERT_TRUE(r->GroupedByQuery());
    // The statement keeps the query's FROM and WHERE lines, leaves out its ORDER BY and writes
    // fields with the alias.
    EXPECT_EQ(r->LastStatement().simplified(),
              QStringLiteral("SELECT ANALIZGUNBUL(2,F.TARIH) AS TARIH, SUM(F.TUTAR) TUTAR FROM FATURA F WHERE F.ID > 0 "
                             "GROUP BY ANALIZGUNBUL(2,F.TARIH)"))
        << r->LastStatement().toStdString();
    // Period labels differ between the two paths, so only values are compared.
    auto m = Report(&memory, QStringLiteral("TARIH"), 2, {Item("TUTAR", 1)});
    m->VeriHazirla();
    ExpectSameValues(Rows(*r->DescDs()), Rows(*m->DescDs()), false);
}

TEST_F(GrfRaporFirebird, NamesThatAreNoPlainIdentifiersGroupInMemory)
{
    // Both names find a field (the part before the dot) but must not reach the server.
    const struct { const char *group; const char *value; } cases[] = {
        {"CARI.X) FROM RDB$DATABASE UNION SELECT 1", "TUTAR"},
        {"CARI", "TUTAR.A)+SUM(ID"},
    };
    for (const auto &c : cases) {
        // Both names still find a field through the part before the dot, as the next check shows.
        auto r = Report(&query, QString::fromLatin1(c.group), -1, {Item(c.value, 1)});
        ASSERT_NE(r->GroupField.SourceField, nullptr);
        r->VeriHazirla();
        EXPECT_FALSE(r->GroupedByQuery()) << c.group;
        EXPECT_TRUE(r->LastStatement().isEmpty());
        // The memory result for the plain field must match, labels included.
        auto m = Report(&memory, QStringLiteral("CARI"), -1, {Item("TUTAR", 1)});
        m->VeriHazirla();
        ExpectSameValues(Rows(*r->DescDs()), Rows(*m->DescDs()), true);
    }
}

TEST_F(GrfRaporFirebird, ADroppedFunctionFallsBackSilently)
{
    // The query is closed so it holds no use of the function while the function is dropped, and
    // reopened after the commit.
    query.Close();
    connection.StartTransaction();
    connection.ExecSQL(QStringLiteral("DROP FUNCTION ANALIZGUNBUL"));
    connection.Commit();
    query.Open();
    auto r = Report(&query, QStringLiteral("TARIH"), 2);
    r->VeriHazirla();
    // The server statement fails, and the report groups in memory without telling the user.
    EXPECT_FALSE(r->GroupedByQuery());
    auto m = Report(&memory, QStringLiteral("TARIH"), 2);
    m->VeriHazirla();
    ExpectSameValues(Rows(*r->DescDs()), Rows(*m->DescDs()), true);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(GrfRaporFirebird, FilledChartAndFailures)
{
    // Embedded: the host fills the chart through Filtrele; one series per value item.
    QWidget host;
    auto r = Report(&query, QStringLiteral("TARIH"), 2, {Item("TUTAR", 1, 255), Item("NOTU", 2, 65280)});
    TOyGrafikF *shown = nullptr;
    // The callback receives the form once it has been created.
    r->SetOnAfterGrfForm([&shown](TOyGrafikF *f) { shown = f; });
    r->Onizleme(&host);
    ASSERT_NE(r->OyGrafikF(), nullptr);
    EXPECT_EQ(shown, r->OyGrafikF());
    EXPECT_EQ(r->OyGrafikF()->MainPanel()->parentWidget(), &host);
    r->Filtrele();
    EXPECT_EQ(r->Values, (QStringList{QStringLiteral("NOTU"), QStringLiteral("TUTAR")})) << "ordered by caption";
    // Colours follow their items into caption order, so NOTU's 65280 comes first.
    EXPECT_EQ(r->AColor, (QList<int>{65280, 255}));
    EXPECT_EQ(r->OyGrafikF()->Series().size(), 2);
    // Each series has one point per group.
    EXPECT_EQ(r->OyGrafikF()->Series().first()->Count(), r->DescDs()->RecordCount());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    // Modal without records: the message, and no chart.
    TOyMemoryData empty;
    empty.FieldDefs().Add(QStringLiteral("TARIH"), ftDateTime);
    empty.FieldDefs().Add(QStringLiteral("TUTAR"), ftFloat);
    empty.CreateDataSet();
    auto none = Report(&empty, QStringLiteral("TARIH"), 2, {Item("TUTAR", 1)});
    // With no host, Onizleme is modal. An empty dataset gives only the no-records message and no
    // chart.
    none->Onizleme();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Listelenmiş kayıt bulunamadı.")});
    messages.clear();

    // A field the dataset lacks: the failure message, not a crash.
    auto broken = Report(&query, QStringLiteral("YOK"), 2, {Item("TUTAR", 1)});
    // Shown as a chart would be, a missing group field must end in the general error message and
    // leave no form.
    broken->GrfShowing = true;
    broken->Onizleme();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Programda bir hatayla karşılaşıldı!..")});
    EXPECT_EQ(broken->OyGrafikF(), nullptr);
}

} // namespace
