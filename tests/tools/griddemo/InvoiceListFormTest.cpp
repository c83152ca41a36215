// The grid demo's list form over the demo database, offscreen: title clicks re-list in
// the clicked order through the sort selector, the picked rows list alone, the footer
// totals every record, the column layout is kept per login user, the stored graph
// reports open charts through the grid menu, and the "Grafik" page embeds one.

#include "DemoDatabase.h"
#include "DemoProgram.h"
#include "InvoiceListForm.h"
#include "SampleGraphReports.h"
#include "SampleWorkbook.h"

#include "AppTestSupport.h"
#include "tools/DemoTestSupport.h"
#include "controls/ControlsTestSupport.h"
#include "grid/GridTestSupport.h"
#include "FirebirdTestSupport.h"
#include "HelperOyUtils.h"
#include "IniFile.h"
#include "NumberText.h"
#include "OySummaryFooter.h"
#include "K_OyRxDBGridGenelU.h"
#include "OYRXDBGrid.h"
#include "OyAdQuery.h"
#include "OyGenelU.h"
#include "OyGrafikU.h"
#include "OyGridGrfRapor.h"
#include "OyLangComboBox.h"
#include "OyRxDBGridPopup.h"
#include "SerialDate.h"

#include <gtest/gtest.h>

#include <cctype>

#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCollator>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QDeadlineTimer>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>

using namespace platform;

namespace {

// The demo database, made once for the whole program.
testsupport::DemoData &Data()
{
    return testsupport::DemoDataOnce<griddemo::EnsureDatabase>();
}

struct InvoiceListFormTest : ::testing::Test
{
    QApplication &app = testsupport::Application();
    QTemporaryDir programDir;
    TOyGenelCmp genel;
    std::unique_ptr<InvoiceListForm> form;

    void SetUp() override
    {
        if (!Data().error.isEmpty())
            FIREBIRD_FIXTURE_FAILED(Data().error);
        // Layout files go below the program folder, per login user.
        TUtils::Folder()->SetExePath(programDir.filePath(QStringLiteral("griddemo")));
        genel.SetLoginUserName(QStringLiteral("tester"));
        form = OpenForm();
        ASSERT_TRUE(form);
    }

    std::unique_ptr<InvoiceListForm> OpenForm(const QString &folder = Data().folder)
    {
        auto f = std::make_unique<InvoiceListForm>(griddemo::ConnectionParams(folder), &genel);
        f->Open();
        f->show();
        return QTest::qWaitForWindowExposed(f.get()) ? std::move(f) : nullptr;
    }

    TOYRXDBGrid *Grid() const { return form->Grid(); }
    int Column(const char *field) const
    {
        return Grid()->Columns().ColumnByFieldName(QLatin1String(field))->Index();
    }

    void ClickTitle(const char *field) { gridtest::ClickTitle(*Grid(), Column(field)); }

    // A right click on the first row opens popup's grid menu; its item name, or null.
    QAction *GridMenuItem(TOyRxDBGridPopup &popup, const char *name)
    {
        const QPoint at = Grid()->visualRect(Grid()->model()->index(0, 1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Grid()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(Grid()->viewport(), &event);
        QMenu *menu = popup.PopupMenu();
        QAction *item = menu ? menu->findChild<QAction *>(QLatin1String(name)) : nullptr;
        if (menu)
            menu->hide();
        return item;
    }

    // Every record's value of the field, in the dataset's order.
    QVariantList Values(const char *field) const
    {
        TDataSet *ds = form->Query();
        ds->FetchAll();
        TField *f = ds->FieldByName(QLatin1String(field));
        QVariantList values;
        for (int row = 0; row < ds->FetchedRecordCount(); ++row) {
            TRecordPeek peek(ds, row);
            values << f->Value();
        }
        return values;
    }
};

struct SortCase
{
    const char *what;
    QList<const char *> clicks;
    const char *origin;
    bool descending;
};

class TitleClicks : public InvoiceListFormTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(TitleClicks, ListInTheClickedOrder)
{
    const SortCase &c = GetParam();
    for (const char *field : c.clicks)
        ClickTitle(field);
    EXPECT_EQ(form->SortCombo()->GetValue(), QLatin1String(c.origin)) << c.what;
    EXPECT_EQ(form->DescCheck()->isChecked(), c.descending) << c.what;
    EXPECT_EQ(Grid()->SortMarker(), c.descending ? smDown : smUp) << c.what;
    const QString field = QString::fromLatin1(c.origin).mid(2);
    EXPECT_EQ(Grid()->SortedField(), form->Query()->FindField(field)) << c.what;
    const QVariantList values = Values(c.clicks.last());
    ASSERT_EQ(values.size(), griddemo::kInvoiceCount) << c.what;
    // Texts in Turkish order, as the database's collation gives them.
    QCollator turkish{QLocale(QLocale::Turkish, QLocale::Turkey)};
    const auto compare = [&](const QVariant &a, const QVariant &b) {
        if (a.typeId() != QMetaType::QString)
            return QVariant::compare(a, b);
        const int order = turkish.compare(a.toString(), b.toString());
        return order < 0 ? QPartialOrdering::Less : order > 0 ? QPartialOrdering::Greater : QPartialOrdering::Equivalent;
    };
    for (int i = 1; i < values.size(); ++i) {
        const QPartialOrdering order = compare(values[i - 1], values[i]);
        ASSERT_TRUE(order == QPartialOrdering::Equivalent
                    || order == (c.descending ? QPartialOrdering::Greater : QPartialOrdering::Less))
            << c.what << ": rows " << i - 1 << " and " << i << " out of order";
    }
}

INSTANTIATE_TEST_SUITE_P(
    GridDemo, TitleClicks,
    ::testing::Values(SortCase{"amount, one click", {"AMOUNT"}, "I.AMOUNT", false},
                      SortCase{"amount, two clicks", {"AMOUNT", "AMOUNT"}, "I.AMOUNT", true},
                      SortCase{"another column starts ascending", {"AMOUNT", "AMOUNT", "CUSTOMER"}, "I.CUSTOMER", false},
                      SortCase{"dates", {"INVOICE_DATE", "INVOICE_DATE"}, "I.INVOICE_DATE", true}),
    // stable test names from the case's own words
    [](const ::testing::TestParamInfo<SortCase> &info) {
        std::string name;
        for (const char *c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST_F(InvoiceListFormTest, ATitleNotOfferedForSortingChangesNothing)
{
    ClickTitle("PAID");
    EXPECT_EQ(form->SortCombo()->GetValue(), QStringLiteral("I.ID"));
    EXPECT_TRUE(form->Query()->SQLText().endsWith(QStringLiteral(" ORDER BY I.ID"))) << form->Query()->SQLText().toStdString();
    EXPECT_EQ(Grid()->SortMarker(), smUp);
    EXPECT_EQ(Grid()->SortedField(), form->Query()->FindField(QStringLiteral("ID")));
}

TEST_F(InvoiceListFormTest, PickedRowsListAlone)
{
    QList<qint64> picked;
    for (int row : {2, 5, 6}) {
        const QModelIndex index = Grid()->model()->index(row, Column("CUSTOMER"));
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::ControlModifier, Grid()->visualRect(index).center());
        picked << Grid()->model()->index(row, Column("ID")).data(Qt::EditRole).toLongLong();
    }
    ASSERT_EQ(Grid()->SelectedRows().Count(), 3);
    form->PickedOnlyCheck()->setChecked(true);
    form->ListAction()->trigger();
    QList<qint64> listed;
    for (const QVariant &v : Values("ID"))
        listed << v.toLongLong();
    std::sort(picked.begin(), picked.end());
    EXPECT_EQ(listed, picked);
    EXPECT_TRUE(form->Query()->SQLText().contains(
        QStringLiteral(" AND I.ID IN (-1,%1,%2,%3)").arg(picked[0]).arg(picked[1]).arg(picked[2])))
        << form->Query()->SQLText().toStdString();
    EXPECT_EQ(Grid()->GetSummaryFooterValue(QStringLiteral("ID")), 3);
}

TEST_F(InvoiceListFormTest, FooterTotalsEveryInvoice)
{
    double sum = 0;
    for (const QVariant &v : Values("AMOUNT"))
        sum += v.toDouble();
    EXPECT_NEAR(double(Grid()->GetSummaryFooterValue(QStringLiteral("AMOUNT"))), sum, 0.005);
    EXPECT_EQ(Grid()->GetSummaryFooterValue(QStringLiteral("ID")), griddemo::kInvoiceCount);
}

// The counts a clerk reads are grouped as the locale groups: the footer's count under
// the numbers, through the field's display format, and the status line.
TEST_F(InvoiceListFormTest, CountsAreGroupedAsTheLocaleGroups)
{
    ASSERT_EQ(Grid()->GetSummaryFooterValue(QStringLiteral("ID")), griddemo::kInvoiceCount);
    QString footerText;
    for (const TOyFooterCalcEdit *box : Grid()->SummaryFooter()->CalcEditList())
        if (box->FieldName() == u"ID")
            footerText = box->FullText();
    const QChar separator = platform::DefaultFormatSettings().ThousandSeparator;
    EXPECT_EQ(footerText, QStringLiteral("10") + separator + QStringLiteral("000"));
    const QString status = griddemo::RecordCountText(Grid());
    EXPECT_EQ(status, QStringLiteral("%1 kayıt").arg(QLocale().toString(griddemo::kInvoiceCount)));
    if (QLocale().language() == QLocale::Turkish) {
        EXPECT_EQ(footerText, QStringLiteral("10.000"));
        EXPECT_EQ(status, QStringLiteral("10.000 kayıt"));
    }
}

TEST_F(InvoiceListFormTest, ColumnLayoutIsKeptPerUser)
{
    TColumn *amount = Grid()->Columns().ColumnByFieldName(QStringLiteral("AMOUNT"));
    const int designed = amount->Width();
    amount->SetWidth(designed + 57);
    form->close();
    const QString file = genel.GridDizini() + QStringLiteral("InvoiceListForm_grdFatura.agr");
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    form.reset();

    form = OpenForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(Grid()->Columns().ColumnByFieldName(QStringLiteral("AMOUNT"))->Width(), designed + 57);
    form.reset();

    genel.SetLoginUserName(QStringLiteral("another"));
    form = OpenForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(Grid()->Columns().ColumnByFieldName(QStringLiteral("AMOUNT"))->Width(), designed);
}

// The demo's sample workbook goes in through the menu of the grid: opened by a right
// click, "Excel' den Aktar" offers the grid's importable columns in the workbook's order,
// and the new invoices are in the database for the next connection.
TEST_F(InvoiceListFormTest, TheSampleWorkbookImportsThroughTheGridMenu)
{
    // A copy of the database of its own, since the import adds invoices.
    QTemporaryDir copy;
    const QString folder = copy.path() + QStringLiteral("/data/");
    ASSERT_TRUE(QDir().mkpath(folder));
    form.reset();
    ASSERT_TRUE(QFile::copy(griddemo::DatabasePath(Data().folder), griddemo::DatabasePath(folder)));
    bool made = false;
    ASSERT_EQ(griddemo::EnsureSampleWorkbook(folder, &made), QString());
    EXPECT_TRUE(made);
    const QString workbook = griddemo::SampleWorkbookPath(folder);
    EXPECT_EQ(QFileInfo(workbook).fileName(), QStringLiteral("ornek-aktarim.xls"));

    QStringList messages;
    genel.SetOnMessageHook([&messages](bool &accept, auto, const QString &text, int &) {
        messages << text;
        accept = true;
    });
    TOyRxDBGridPopup popup;
    popup.SetComponent(&genel);
    form = OpenForm(folder);
    ASSERT_TRUE(form);

    TK_OyRxDBGridGenelF *panel = K_OyRxDBGridGenelF();
    ASSERT_TRUE(panel);
    QStringList offered;
    // A right click on a row, then the menu's import item; the panel that opens takes the
    // workbook. Answers whether the panel was shown and worked.
    const auto runImport = [&] {
        QAction *import = GridMenuItem(popup, "ExceldenAktar1");
        if (!import || !import->isVisible() || !import->isEnabled())
            return false;
        testsupport::DialogAnswerer<QDialog> answer([&](QDialog *dialog) {
            offered.clear();
            for (int i = 0; i < panel->ListBoxAktarimList()->count(); ++i)
                offered << panel->ListBoxAktarimList()->item(i)->text();
            panel->FilenameEditExcel()->setText(workbook);
            QTest::mouseClick(panel->RadioGroupExcelType(0), Qt::LeftButton);
            if (!panel->CheckBASLIK()->isChecked())
                panel->CheckBASLIK()->setChecked(true);
            QTest::mouseClick(panel->sBitBtnOY6(), Qt::LeftButton);
            // A panel still open after the import (a failure) is closed.
            if (dialog->isVisible())
                dialog->reject();
            return true;
        });
        import->trigger();
        return answer.Done();
    };
    EXPECT_TRUE(runImport());

    QStringList expected;
    const QStringList titles = griddemo::SampleTitles();
    for (int i = 0; i < titles.size(); ++i)
        expected << QStringLiteral("%1-) %2").arg(TOyGenelCmp::GridCollNameBul(i + 1), titles[i]);
    EXPECT_EQ(offered, expected) << "the workbook's columns are the grid's importable ones";
    EXPECT_EQ(messages, QStringList{QStringLiteral("İşlem tamamlandı.")});

    // Read back through a new connection.
    form.reset();
    form = OpenForm(folder);
    ASSERT_TRUE(form);
    TDataSet *ds = form->Query();
    ds->FetchAll();
    QStringList arrived;
    for (int row = 0; row < ds->FetchedRecordCount(); ++row)
        if (TRecordPeek peek(ds, row); ds->FieldByName(QStringLiteral("ID"))->AsInteger() > griddemo::kInvoiceCount)
            arrived << QStringLiteral("%1|%2|%3|%4|%5|%6")
                           .arg(ds->FieldByName(QStringLiteral("ID"))->AsInteger())
                           .arg(SerialDate::ToDateTime(ds->FieldByName(QStringLiteral("INVOICE_DATE"))->AsDateTime()).date().toString(Qt::ISODate))
                           .arg(ds->FieldByName(QStringLiteral("CUSTOMER"))->AsString())
                           .arg(ds->FieldByName(QStringLiteral("AMOUNT"))->AsFloat())
                           .arg(ds->FieldByName(QStringLiteral("VAT"))->AsFloat())
                           .arg(ds->FieldByName(QStringLiteral("PAID"))->AsInteger());
    QStringList sample;
    for (const griddemo::SampleInvoice &i : griddemo::SampleInvoices())
        sample << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(i.id).arg(i.date.toString(Qt::ISODate), i.customer).arg(i.amount).arg(i.vat).arg(i.paid);
    arrived.sort();
    sample.sort();
    EXPECT_EQ(arrived, sample);
    EXPECT_EQ(ds->FetchedRecordCount(), griddemo::kInvoiceCount + sample.size());

    // Again: the first number is there already, so the import stops at the sheet's row 2,
    // says so, and leaves no half-filled invoice behind.
    messages.clear();
    EXPECT_TRUE(runImport());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Programda bir hatayla karşılaşıldı!.."))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Satır : 2 - Sütun : "))) << messages[0].toStdString();
    form.reset();
    form = OpenForm(folder);
    ASSERT_TRUE(form);
    form->Query()->FetchAll();
    EXPECT_EQ(form->Query()->FetchedRecordCount(), griddemo::kInvoiceCount + sample.size());
}

// --- graph reports -------------------------------------------------------------------------

// A chart's series: titles, and per series its points as "label=value" with the values
// kept for a tolerant comparison.
struct ChartContent
{
    QStringList titles;
    QList<QStringList> labels;
    QList<QList<double>> values;
};

ChartContent ContentOf(const TOyGrafikF &chart)
{
    ChartContent c;
    for (const TChartSeries *series : chart.Series()) {
        c.titles << series->Title();
        QStringList labels;
        QList<double> values;
        for (int i = 0; i < series->Count(); ++i) {
            labels << series->Label(i);
            values << series->Value(i);
        }
        c.labels << labels;
        c.values << values;
    }
    return c;
}

// What a chart must show: the group labels, and per series title the values, in the
// labels' order.
struct ExpectedChart
{
    QStringList labels;
    QStringList titles;
    QList<QList<double>> values;
};

// Compares the chart with expected, each series found by its title; unordered compares
// the groups as a set (the database's and the grid's collations need not agree on
// Turkish letters).
void ExpectChart(const ChartContent &chart, const ExpectedChart &expected, bool ordered, const char *what)
{
    QStringList titles = chart.titles, expectedTitles = expected.titles;
    titles.sort();
    expectedTitles.sort();
    ASSERT_EQ(titles, expectedTitles) << what;
    ASSERT_FALSE(expected.labels.isEmpty()) << what;
    for (int e = 0; e < expected.titles.size(); ++e) {
        const int s = int(chart.titles.indexOf(expected.titles[e]));
        ASSERT_EQ(chart.labels[s].size(), expected.labels.size()) << what << ": series " << s;
        if (ordered)
            EXPECT_EQ(chart.labels[s], expected.labels) << what;
        for (int i = 0; i < expected.labels.size(); ++i) {
            const int at = int(chart.labels[s].indexOf(expected.labels[i]));
            ASSERT_GE(at, 0) << what << ": no group " << expected.labels[i].toStdString();
            EXPECT_NEAR(chart.values[s][at], expected.values[e][i], 0.005)
                << what << ": " << chart.titles[s].toStdString() << " of " << expected.labels[i].toStdString();
        }
    }
}

// A chart's content as the expectation of another chart showing the same groups.
ExpectedChart AsExpected(const ChartContent &chart)
{
    ExpectedChart e;
    e.titles = chart.titles;
    e.labels = chart.labels.value(0);
    e.values = chart.values;
    return e;
}

// The rows isql-fb gives for select: keyColumns group columns made into a label, then
// one value column per series.
ExpectedChart IsqlChart(const QString &select, int keyColumns, int valueColumns, const QStringList &titles,
                        const std::function<QString(const QStringList &keys)> &label)
{
    const QStringList cells = testsupport::IsqlValuesOf(griddemo::DatabasePath(Data().folder), select);
    ExpectedChart e;
    e.titles = titles;
    e.values.resize(valueColumns);
    const int width = keyColumns + valueColumns;
    for (int row = 0; row + width <= cells.size(); row += width) {
        e.labels << label(cells.mid(row, keyColumns));
        for (int v = 0; v < valueColumns; ++v)
            e.values[v] << cells[row + keyColumns + v].toDouble();
    }
    return e;
}

class GraphReportTest : public InvoiceListFormTest
{
protected:
    void SetUp() override
    {
        InvoiceListFormTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        genel.SetOnMessageHook([this](bool &accept, auto, const QString &text, int &) {
            messages << text;
            accept = true;
        });
        // The grids made from here on take the menu: the form again, after the popup.
        form.reset();
        popup = std::make_unique<TOyRxDBGridPopup>();
        popup->SetComponent(&genel);
        form = OpenForm();
        ASSERT_TRUE(form);
    }
    void TearDown() override
    {
        form.reset();
        popup.reset();
    }

    // A right click on a row opens the grid menu; the item name of it, when offered.
    QAction *MenuItem(const char *name)
    {
        QAction *item = GridMenuItem(*popup, name);
        return item && item->isVisible() && item->isEnabled() ? item : nullptr;
    }

    // Triggers item; step works each modal window as it shows (with its count) and must
    // close it. One left open past the deadline is closed and fails the test.
    int RunModal(QAction *item, const std::function<void(QWidget *modal, int shown)> &step)
    {
        int shown = 0;
        QPointer<QWidget> worked;
        QDeadlineTimer deadline(20000);
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && deadline.hasExpired()) {
                ADD_FAILURE() << "a window stayed open: " << modal->metaObject()->className();
                modal->close();
                return;
            }
            if (!modal || !modal->isVisible() || modal == worked)
                return;
            worked = modal;
            step(modal, ++shown);
        });
        poll.start();
        item->trigger();
        return shown;
    }

    // The stored report name chosen in the menu's preview: the chart it showed.
    ChartContent Preview(const QString &name, QStringList *offered = nullptr)
    {
        ChartContent content;
        QAction *preview = MenuItem("GrfOnizleme");
        if (!preview) {
            ADD_FAILURE() << "the grid menu offers no graph report preview";
            return content;
        }
        TK_OyRxDBGridGenelF *panel = K_OyRxDBGridGenelF();
        const int shown = RunModal(preview, [&](QWidget *modal, int n) {
            if (auto *chart = qobject_cast<TOyGrafikF *>(modal)) {
                content = ContentOf(*chart);
                chart->close();
                return;
            }
            QListWidget *list = panel->ListBoxRaporlar();
            if (n != 1 || !list->isVisibleTo(modal)) {
                ADD_FAILURE() << "unexpected window " << modal->metaObject()->className();
                modal->close();
                return;
            }
            if (offered)
                for (int i = 0; i < list->count(); ++i)
                    *offered << list->item(i)->text();
            const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
            if (items.size() != 1) {
                ADD_FAILURE() << "the list lacks " << name.toStdString();
                modal->close();
                return;
            }
            const QPoint at = list->visualItemRect(items.first()).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseClick(panel->GrfRaporTamam(), Qt::LeftButton);
        });
        EXPECT_EQ(shown, 2) << "the report list, then the chart";
        return content;
    }

    // Clicks the form's page tab index.
    void ClickPage(int index)
    {
        QTabBar *bar = form->Pages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    ExpectedChart Monthly(const QString &where = QString())
    {
        return IsqlChart(QStringLiteral("SELECT EXTRACT(YEAR FROM INVOICE_DATE), EXTRACT(MONTH FROM INVOICE_DATE), "
                                        "SUM(VAT), SUM(AMOUNT) FROM INVOICES %1 GROUP BY 1, 2 ORDER BY 1, 2;")
                             .arg(where),
                         2, 2, {QStringLiteral("KDV"), QStringLiteral("Tutar")}, [this](const QStringList &k) {
                             return genel.AnalizGunBul(2, SerialDate::FromDate(QDate(k[0].toInt(), k[1].toInt(), 1)));
                         });
    }

    QStringList messages;
    std::unique_ptr<TOyRxDBGridPopup> popup;
};

TEST_F(GraphReportTest, TheSampleReportsAreStoredOnce)
{
    bool made = false;
    ASSERT_EQ(griddemo::EnsureSampleGraphReports(&genel, Grid(), &made), QString());
    EXPECT_TRUE(made);
    const QString file = griddemo::GraphReportFile(&genel, Grid());
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("f_FaturaListe_grdFatura.ini"));
    IniFile ini(file);
    QStringList names;
    for (const griddemo::SampleGraphReport &r : griddemo::SampleGraphReports())
        names << r.name;
    EXPECT_EQ(ini.keys(QString()), names);
    EXPECT_EQ(ini.readString(QString(), QStringLiteral("Aylık Ciro")),
              QStringLiteral("Aylık Ciro=I.INVOICE_DATE,I.AMOUNT=1=11826975,I.VAT=1=950271,,[ANALIZGUN]=2"));

    // A user's own change (here: a report deleted) is never written over.
    ini.deleteKey(QString(), QStringLiteral("Haftanın Günü"));
    ini.save();
    ASSERT_EQ(griddemo::EnsureSampleGraphReports(&genel, Grid(), &made), QString());
    EXPECT_FALSE(made);
    EXPECT_EQ(IniFile(file).keys(QString()).size(), names.size() - 1);
}

// Each stored report, chosen through the grid menu's "Grafik Raporu Önizleme", shows the
// groups and totals the database gives for the same rows.
TEST_F(GraphReportTest, StoredReportsOpenChartsThroughTheGridMenu)
{
    ASSERT_EQ(griddemo::EnsureSampleGraphReports(&genel, Grid()), QString());
    ASSERT_NE(MenuItem("GrafikRaporu"), nullptr) << "a list form's grid offers graph reports";

    static const char *const weekdays[] = {"Pazartesi", "Salı", "Çarşamba", "Perşembe", "Cuma", "Cumartesi", "Pazar"};
    const struct
    {
        const char *name;
        ExpectedChart expected;
        bool ordered;
    } cases[] = {
        {"Aylık Ciro", Monthly(), true},
        {"Haftanın Günü",
         IsqlChart(QStringLiteral("SELECT MOD(EXTRACT(WEEKDAY FROM INVOICE_DATE) + 6, 7) + 1, COUNT(ID) FROM INVOICES "
                                  "GROUP BY 1 ORDER BY 1;"),
                   1, 1, {QStringLiteral("Fatura No")},
                   [](const QStringList &k) { return QString::fromUtf8(weekdays[k[0].toInt() - 1]); }),
         true},
        {"Müşteri Bazında",
         IsqlChart(QStringLiteral("SELECT CUSTOMER, SUM(AMOUNT) FROM INVOICES GROUP BY 1;"), 1, 1,
                   {QStringLiteral("Tutar")}, [](const QStringList &k) { return k[0]; }),
         false},
    };
    for (const auto &c : cases) {
        QStringList offered;
        const ChartContent chart = Preview(QString::fromUtf8(c.name), &offered);
        EXPECT_EQ(offered, (QStringList{QStringLiteral("Aylık Ciro"), QStringLiteral("Haftanın Günü"),
                                        QStringLiteral("Müşteri Bazında")}));
        ExpectChart(chart, c.expected, c.ordered, c.name);
    }
    EXPECT_EQ(Monthly().labels.size(), 13) << "the fixture's invoices span thirteen months";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The "Grafik" page embeds the monthly chart of the listed rows: the stored report's
// content, filled again after a new list, its options kept when the form goes.
TEST_F(GraphReportTest, TheChartPageEmbedsTheMonthlyChart)
{
    ASSERT_EQ(griddemo::EnsureSampleGraphReports(&genel, Grid()), QString());
    EXPECT_EQ(form->ChartReport(), nullptr) << "built when its page shows first";
    ClickPage(1);
    ASSERT_EQ(form->Pages()->currentIndex(), 1);
    TOyGridGrfRapor *report = form->ChartReport();
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report->OyGrafikF(), nullptr);
    QWidget *panel = report->OyGrafikF()->MainPanel();
    EXPECT_EQ(panel->parentWidget(), form->ChartHost());
    EXPECT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, 5000));
    EXPECT_EQ(report->RaporAdi, InvoiceListForm::ChartReportName());
    const ChartContent embedded = ContentOf(*report->OyGrafikF());
    ExpectChart(embedded, Monthly(), true, "embedded");
    // The same as the stored report of that name through the menu.
    ClickPage(0);
    const ChartContent stored = Preview(InvoiceListForm::ChartReportName());
    ExpectChart(embedded, AsExpected(stored), true, "embedded against stored");

    // Only three picked rows listed: the chart follows when its page shows again.
    form->Query()->FetchAll();
    QList<qint64> picked;
    for (int row : {40, 1500, 3000}) {
        const QModelIndex index = Grid()->model()->index(row, Column("CUSTOMER"));
        ASSERT_TRUE(index.isValid()) << row;
        static_cast<QTableView *>(Grid())->scrollTo(index);
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::ControlModifier, Grid()->visualRect(index).center());
        picked << Grid()->model()->index(row, Column("ID")).data(Qt::EditRole).toLongLong();
    }
    ASSERT_EQ(Grid()->SelectedRows().Count(), 3);
    form->PickedOnlyCheck()->setChecked(true);
    form->ListAction()->trigger();
    ClickPage(1);
    QStringList ids;
    for (qint64 id : picked)
        ids << QString::number(id);
    const ExpectedChart few = Monthly(QStringLiteral("WHERE ID IN (%1)").arg(ids.join(u',')));
    ASSERT_GE(few.labels.size(), 2) << "the picked rows fall in more than one month";
    ExpectChart(ContentOf(*report->OyGrafikF()), few, true, "picked rows");

    // The options are kept per host control when the form goes.
    const QString settings = genel.IniDizini() + QStringLiteral("InvoiceListForm_PanelGrafik.ini");
    EXPECT_EQ(report->OyGrafikF()->SettingsFileName(), settings);
    form.reset();
    EXPECT_TRUE(QFileInfo::exists(settings)) << settings.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

} // namespace

