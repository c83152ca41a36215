// The grid demo's list form over the demo database, offscreen: title clicks re-list in
// the clicked order through the sort selector, the picked rows list alone, the footer
// totals every record, and the column layout is kept per login user.

#include "DemoDatabase.h"
#include "InvoiceListForm.h"
#include "SampleWorkbook.h"

#include "AppTestSupport.h"
#include "controls/ControlsTestSupport.h"
#include "FirebirdTestSupport.h"
#include "HelperOyUtils.h"
#include "K_OyRxDBGridGenelU.h"
#include "OYRXDBGrid.h"
#include "OyAdQuery.h"
#include "OyGenelU.h"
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
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace platform;

namespace {

// The demo database, made once for the whole program.
struct DemoData
{
    QTemporaryDir dir;
    QString folder, error;
};

DemoData &Data()
{
    static DemoData data = [] {
        DemoData d;
        d.error = testsupport::FirebirdMissing();
        if (d.error.isEmpty() && testsupport::EmbeddedFirebirdRoot().isEmpty())
            d.error = QStringLiteral("cannot make the Firebird test root");
        d.folder = d.dir.path() + QStringLiteral("/data/");
        if (d.error.isEmpty())
            d.error = griddemo::EnsureDatabase(d.folder);
        return d;
    }();
    return data;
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

    void ClickTitle(const char *field)
    {
        QHeaderView *h = Grid()->horizontalHeader();
        const int c = Column(field);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2));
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
    for (int i = 1; i < values.size(); ++i) {
        const QPartialOrdering order = QVariant::compare(values[i - 1], values[i]);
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
        const QPoint at = Grid()->visualRect(Grid()->model()->index(0, 1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Grid()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(Grid()->viewport(), &event);
        QMenu *menu = popup.PopupMenu();
        QAction *import = menu ? menu->findChild<QAction *>(QStringLiteral("ExceldenAktar1")) : nullptr;
        if (!import || !import->isVisible() || !import->isEnabled())
            return false;
        menu->hide();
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

} // namespace
