/*
 * Tests the summary footer of TOYRXDBGrid, the strip of per-field boxes under the rows that show a
 * sum, average, count, maximum or minimum of a column. TCariListeF hosts the grid; its class name
 * and the grid's object name go into the names of the footer's settings files. FooterTest shows
 * that form over a memory table or a Firebird query and switches the footer on with
 * SetOy_SummaryFooter, usually after the collection items are added. The tests check values of
 * every kind, how totals wider than their column are shown, when a pass recalculates, building and
 * freeing the boxes, per-field settings files, placing boxes under moving and frozen columns, and
 * long passes and Ctrl+End fetches over big Firebird lists that must keep the event loop turning.
 */
#include "OySummaryFooter.h"

#include "DBGCustomize.h"
#include "FileSearch.h"
#include "FileTestSupport.h"
#include "BigListTestSupport.h"
#include "general/data/FirebirdQueryTestSupport.h"
#include "FirebirdTestSupport.h"
#include "GridTestSupport.h"
#include "K_OyRxDBGridGenelU.h"
#include "NumberText.h"
#include "OYRXDBGrid.h"
#include "OyIBQuery.h"
#include "controls/AppearanceTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QListWidget>
#include <QToolButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include <cmath>

using namespace platform;

namespace {

/// The list form a grid sits on; its class names the footer's settings files.
class TCariListeF : public QWidget
{
    Q_OBJECT

public:
    TCariListeF()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        grid = new TOYRXDBGrid(this);
        // This object name becomes the middle part of each settings file name, as in
        // TCariListeF_GridCari_TUTAR.ini.
        grid->setObjectName(QStringLiteral("GridCari"));
        layout->addWidget(grid);
        resize(420, 260);
    }

    TOYRXDBGrid *grid;
};

/// Amounts ID, ADI, TUTAR (float, maybe null), ADET (integer = ID), in that order.
std::unique_ptr<TOyMemoryData> MakeAmounts(const QVariantList &tutar, const QString &displayFormat = {})
{
    auto table = std::make_unique<TOyMemoryData>();
    table->FieldDefs().Add(QStringLiteral("ID"), platform::ftInteger);
    table->FieldDefs().Add(QStringLiteral("ADI"), platform::ftString, 20);
    table->FieldDefs().Add(QStringLiteral("TUTAR"), platform::ftFloat);
    table->FieldDefs().Add(QStringLiteral("ADET"), platform::ftInteger);
    table->CreateDataSet();
    // Record i gets ID and ADET i + 1 and the name "A" followed by i + 1; for example {-5, -2,
    // null} gives IDs 1, 2 and 3.
    for (int i = 0; i < tutar.size(); ++i)
        table->AppendRecord({i + 1, QStringLiteral("A%1").arg(i + 1), tutar[i], i + 1});
    table->First();
    // The display format is set after the records are appended, and an empty string leaves TUTAR
    // with no format.
    static_cast<TNumericField *>(table->FieldByName(QStringLiteral("TUTAR")))->SetDisplayFormat(displayFormat);
    return table;
}

QString FooterFolder(const TOyGenelCmp &genel)
{
    return genel.IniDizini() + QStringLiteral("Grid_SummaryFooter/");
}

struct FooterTest : ::testing::Test
{
    // The application member is initialised first, so QApplication exists before the widget
    // members below are constructed.
    QApplication &app = testsupport::Application();
    testsupport::AppearanceSetting setting;
    TDataSource source;
    std::unique_ptr<TOyMemoryData> table;
    // Members are destroyed in reverse order, so the form and its grid go before the table they
    // show.
    std::unique_ptr<TCariListeF> form;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(setting.Start()); }

    /// Shows a new form over table with the grid loaded; the footer is not on yet.
    TOYRXDBGrid &Show()
    {
        form = std::make_unique<TCariListeF>();
        source.SetDataSet(table.get());
        form->grid->SetDataSource(&source);
        // Loaded is called after the data source is set, so the grid builds its columns from the
        // data set's fields; tests add footer items later and then switch the footer on.
        form->grid->Loaded();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form->grid;
    }

    /// Shows a new form over dataSet with footer boxes of the given kinds and a line edit
    /// under the grid, which it answers.
    QLineEdit *ShowWithFooter(TDataSet &dataSet, std::initializer_list<std::pair<const char *, TMathType>> boxes)
    {
        // Assigning a new form destroys any previous one, together with its grid and footer boxes.
        form = std::make_unique<TCariListeF>();
        auto *input = new QLineEdit(form.get());
        form->layout()->addWidget(input);
        source.SetDataSet(&dataSet);
        TOYRXDBGrid &grid = *form->grid;
        grid.SetDataSource(&source);
        // Items are added before Loaded and before the footer is switched on, so the boxes are
        // built with these kinds; this helper does not wait for exposure, and its callers do.
        for (const auto &[field, kind] : boxes) {
            TOy_SummaryFooterCollectionItem *item = grid.Oy_SummaryFooterMT().Add();
            item->SetFieldName(QLatin1String(field));
            item->SetMathType(kind);
        }
        grid.Loaded();
        grid.SetOy_SummaryFooter(true);
        form->show();
        return input;
    }

    /// The settings file of the TUTAR box of the form's grid.
    QString TutarSettingsFile() const
    {
        // The file name is the form class, the grid's object name and the field name, joined by
        // underscores.
        return FooterFolder(*setting.genel) + QStringLiteral("TCariListeF_GridCari_TUTAR.ini");
    }
};

// --- values -------------------------------------------------------------------------------

struct ValuesCase
{
    const char *what;
    QVariantList tutar;
    const char *displayFormat;
    double sum, average, count, max, min;
};

std::ostream &operator<<(std::ostream &os, const ValuesCase &c) { return os << c.what; }

class FooterValues : public FooterTest, public ::testing::WithParamInterface<ValuesCase> {};

TEST_P(FooterValues, EveryKindOverEveryRecord)
{
    // Each case gives the expected result of every kind. With {-5, -2, null} the sum is -7, the
    // count is 3 because the null record counts, the average is -7/3, the maximum is -2 and the
    // minimum is -5.
    const ValuesCase &c = GetParam();
    table = MakeAmounts(c.tutar, QString::fromLatin1(c.displayFormat));
    TOYRXDBGrid &grid = Show();
    // The design default makes the first pass a sum.
    grid.Oy_SummaryFooterMT().Add()->SetFieldName(QStringLiteral("tutar"));
    grid.Oy_SummaryFooterMT().Items(0)->SetMathType(mttoplami);
    grid.SetOy_SummaryFooter(true);
    TOyFooterCalcEdit *box = grid.GetCalcEdit(QStringLiteral("TUTAR"));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->MathType(), mttoplami);
    const struct { TMathType kind; double expected; } kinds[] = {
        {mttoplami, c.sum}, {mtortlamasi, c.average}, {mtsayisi, c.count}, {mtmax, c.max}, {mtmin, c.min},
        {mtnone, 0}};
    for (const auto &k : kinds) {
        box->SetMathType(k.kind);
        // Calc is called after each kind change so that the checked value belongs to that kind.
        grid.SummaryFooter()->Calc();
        EXPECT_NEAR(double(grid.GetSummaryFooterValue(QStringLiteral("TUTAR"))), k.expected, 1e-12)
            << "kind " << int(k.kind);
        // The box text is the value run through the column's display format, so the empty-format
        // and "#,##0.00" cases check different strings for the same numbers.
        EXPECT_EQ(box->text(), FormatFloat(QString::fromLatin1(c.displayFormat), k.expected))
            << "kind " << int(k.kind);
    }
    // ID and ADET are numeric too; ADI is not.
    EXPECT_NE(grid.GetCalcEdit(QStringLiteral("ADET")), nullptr);
    EXPECT_EQ(grid.GetCalcEdit(QStringLiteral("ADI")), nullptr);
    // Only numeric fields get a box, so the four fields give three boxes: ID, TUTAR and ADET.
    EXPECT_EQ(grid.SummaryFooter()->CalcEditList().size(), 3);
}

// In "only_nulls", the count is 2 and every other kind is 0. In "empty", all kinds are 0,
// including the average over no records.
INSTANTIATE_TEST_SUITE_P(
    Cases, FooterValues,
    ::testing::Values(
        ValuesCase{"minus_five_minus_two_and_a_null", {-5.0, -2.0, QVariant()}, "", -7, -7.0 / 3, 3, -2, -5},
        ValuesCase{"the_same_in_a_display_format", {-5.0, -2.0, QVariant()}, "#,##0.00", -7, -7.0 / 3, 3, -2, -5},
        ValuesCase{"only_nulls", {QVariant(), QVariant()}, "", 0, 0, 2, 0, 0},
        ValuesCase{"a_null_first", {QVariant(), 4.5, 1.5}, "", 6, 2, 3, 4.5, 1.5},
        ValuesCase{"empty", {}, "", 0, 0, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.what); });

// --- totals wider than their column -------------------------------------------------------

bool OnlyHashes(const QString &text)
{
    // An empty string does not count as a hash mark, so a blank box fails the checks that use
    // this.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'#'; });
}

struct WideTotalCase
{
    const char *what;
    QVariantList tutar;
    int adiWidth;   // the text column left of TUTAR, whose footer space is free
    bool grows;     // the box takes that space (else the column itself is widened)
};

std::ostream &operator<<(std::ostream &os, const WideTotalCase &c) { return os << c.what; }

class FooterWideTotals : public FooterTest, public ::testing::WithParamInterface<WideTotalCase> {};

// A total is shown whole or as "###" with the whole value as tooltip, never with its
// leading digits cut off; its box grows to the left over the free footer space.
TEST_P(FooterWideTotals, ShowTheWholeTotalOrMarkItIncomplete)
{
    const WideTotalCase &c = GetParam();
    // For the first case, the sum 1.2e12 + 5.0e11 + 17128755.64 is 1,700,017,128,755.64 in
    // "#,##0.00", which is far wider than a 70-pixel column.
    table = MakeAmounts(c.tutar, QStringLiteral("#,##0.00"));
    TOYRXDBGrid &grid = Show();
    // Widening the form leaves footer space to the left of TUTAR that a box can grow into.
    form->resize(700, 260);
    grid.Oy_SummaryFooterMT().Add()->SetFieldName(QStringLiteral("TUTAR"));
    grid.Oy_SummaryFooterMT().Items(0)->SetMathType(mttoplami);
    grid.Columns().ColumnByFieldName(QStringLiteral("ADI"))->SetWidth(c.adiWidth);
    grid.Columns().ColumnByFieldName(QStringLiteral("TUTAR"))->SetWidth(70);
    grid.SetOy_SummaryFooter(true);
    TOyFooterCalcEdit *box = grid.GetCalcEdit(QStringLiteral("TUTAR"));
    ASSERT_NE(box, nullptr);
    double sum = 0;
    for (const QVariant &v : c.tutar)
        sum += v.toDouble();
    const QString whole = FormatFloat(QStringLiteral("#,##0.00"), sum);
    // This guard keeps every case's total large enough to overflow the column.
    ASSERT_GT(std::abs(sum), 1e12);
    EXPECT_EQ(box->FullText(), whole);
    QHeaderView *header = grid.horizontalHeader();
    const int tutar = grid.Columns().ColumnByFieldName(QStringLiteral("TUTAR"))->Index();
    // This is the last pixel of the TUTAR section in viewport coordinates; it is mapped through
    // global coordinates into the footer's coordinates.
    const QPoint columnEnd(header->sectionViewportPosition(tutar) + header->sectionSize(tutar) - 1, 0);
    const int columnRight = grid.SummaryFooter()->mapFromGlobal(grid.viewport()->mapToGlobal(columnEnd)).x();
    EXPECT_LE(box->geometry().right(), columnRight) << "the box stays right-aligned under its column";
    EXPECT_EQ(box->text(), whole);
    EXPECT_GE(box->width(), box->WidthForFullText());
    EXPECT_TRUE(box->toolTip().isEmpty());
    // With ADI at 220 pixels the box grows left over ADI's free footer space; with ADI at 8 pixels
    // there is too little room, so the column is widened instead.
    if (c.grows)
        EXPECT_GT(box->width(), header->sectionSize(tutar)) << "the box grew over the free space";
    else
        EXPECT_GT(grid.Columns()[tutar]->Width(), 70) << "the column was widened for the total";
    // No other box is covered: ID's box ends left of the grown TUTAR box.
    TOyFooterCalcEdit *id = grid.GetCalcEdit(QStringLiteral("ID"));
    ASSERT_NE(id, nullptr);
    EXPECT_LT(id->geometry().right(), box->geometry().left());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FooterWideTotals,
    ::testing::Values(
        WideTotalCase{"trillions_beside_a_wide_text_column", {1.2e12, 5.0e11, 17128755.64}, 220, true},
        WideTotalCase{"a_minus_total_beside_a_wide_text_column", {-3.0e12, -0.25}, 220, true},
        WideTotalCase{"trillions_with_no_room_left_widen_the_column", {1.2e12, 5.0e11, 17128755.64}, 8, false}),
    [](const auto &info) { return std::string(info.param.what); });

// A sweep of column widths: at every width the box shows the whole total or only "#".
TEST_F(FooterTest, NoWidthCutsTheLeadingDigits)
{
    // The total 9876543211001 is formatted as 9,876,543,211,001.00. ADI is made 8 pixels wide so
    // the box cannot borrow space from it.
    table = MakeAmounts({9.87654321e12, 1.0}, QStringLiteral("#,##0.00"));
    TOYRXDBGrid &grid = Show();
    grid.Oy_SummaryFooterMT().Add()->SetFieldName(QStringLiteral("TUTAR"));
    grid.Oy_SummaryFooterMT().Items(0)->SetMathType(mttoplami);
    grid.Columns().ColumnByFieldName(QStringLiteral("ADI"))->SetWidth(8);
    grid.SetOy_SummaryFooter(true);
    TOyFooterCalcEdit *box = grid.GetCalcEdit(QStringLiteral("TUTAR"));
    ASSERT_NE(box, nullptr);
    const QString whole = FormatFloat(QStringLiteral("#,##0.00"), 9.87654321e12 + 1.0);
    int shownWhole = 0, shownHashes = 0;
    // Widths from 20 to 300 in steps of 7 give 41 sizes, which cross the point where the whole
    // text starts to fit.
    for (int width = 20; width <= 300; width += 7) {
        grid.horizontalHeader()->resizeSection(grid.Columns().ColumnByFieldName(QStringLiteral("TUTAR"))->Index(), width);
        // The footer may place its boxes from posted events after a section resize, so they are
        // handled before the box is read.
        QCoreApplication::processEvents();
        if (box->text() == whole) {
            ++shownWhole;
            EXPECT_GE(box->width(), box->WidthForFullText()) << width;
        } else {
            ++shownHashes;
            EXPECT_TRUE(OnlyHashes(box->text())) << width << ": " << qPrintable(box->text());
            EXPECT_EQ(box->toolTip(), whole) << width;
        }
    }
    // Seeing both outcomes proves the sweep covers widths on each side of the threshold.
    EXPECT_GT(shownWhole, 0);
    EXPECT_GT(shownHashes, 0);
}

TEST_F(FooterTest, LookupsByFieldName)
{
    table = MakeAmounts({1.0, 2.0});
    TOYRXDBGrid &grid = Show();
    // Before the footer is switched on there are no boxes, and the lookup answers null.
    EXPECT_EQ(grid.GetCalcEdit(QStringLiteral("TUTAR")), nullptr) << "no footer yet";
    grid.SetOy_SummaryFooter(true);
    // GetCalcEdit ignores case, while GetSummaryFooterCalcEdit, checked next, needs the exact
    // field name.
    TOyFooterCalcEdit *box = grid.GetCalcEdit(QStringLiteral("tutar"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(grid.GetSummaryFooterCalcEdit(QStringLiteral("TUTAR")), box);
    EXPECT_EQ(grid.GetSummaryFooterCalcEdit(QStringLiteral("tutar")), nullptr) << "exact name only";
    EXPECT_EQ(grid.GetSummaryFooterCalcEdit(QStringLiteral("  ")), nullptr);
    // An unknown field gives the value 0 rather than an error.
    EXPECT_EQ(grid.GetSummaryFooterValue(QStringLiteral("NONE")), 0);
    EXPECT_EQ(box->Button()->toolTip(), QStringLiteral("TUTAR"));
    // Glyphs of the pop-up form's images: 5 for none, 0 sum ... 4 minimum.
    EXPECT_EQ(box->GlyphIndex(), 5);
    box->SetMathType(mtmax);
    EXPECT_EQ(box->GlyphIndex(), 3);
    EXPECT_FALSE(box->Button()->icon().isNull());
}

TEST_F(FooterTest, ButtonHintsAreTheColumnTitlesTranslated)
{
    // The language file maps one caption to a translation; the lookup at 464 proves the general
    // component reads it before the grid uses it.
    const QString language = setting.dir.filePath(QStringLiteral("language.lng"));
    // A language file's first line is its header.
    ASSERT_TRUE(testsupport::WriteFileBytes(language, QStringLiteral("header\r\nTutarı=Amount\r\n").toUtf8()));
    TFileSearch search;
    search.SetFilename(language);
    setting.genel->SetFileSearch(&search);
    ASSERT_EQ(setting.genel->_(QStringLiteral("Tutarı")), QStringLiteral("Amount"));
    table = MakeAmounts({1.0});
    TOYRXDBGrid &grid = Show();
    grid.Columns().ColumnByFieldName(QStringLiteral("TUTAR"))->Title().Caption = QStringLiteral("Tutarı");
    grid.SetOy_SummaryFooter(true);
    TOyFooterCalcEdit *box = grid.GetCalcEdit(QStringLiteral("TUTAR"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Button()->toolTip(), QStringLiteral("Tutarı"));
    // The tooltips are translated only once the grid is given the general component that carries
    // the language file. ADET has no entry and keeps its field name.
    grid.SetOyGenel1(setting.genel.get());
    EXPECT_EQ(box->Button()->toolTip(), QStringLiteral("Amount"));
    EXPECT_EQ(grid.GetCalcEdit(QStringLiteral("ADET"))->Button()->toolTip(), QStringLiteral("ADET"));
    // The local search object goes out of scope when the test ends, so it is unset on the shared
    // general component first.
    setting.genel->SetFileSearch(nullptr);
}

TEST_F(FooterTest, TheTypeButtonPicksTheKindFromTheList)
{
    table = MakeAmounts({-5.0, -2.0, QVariant()});
    TOYRXDBGrid &grid = Show();
    grid.SetOy_SummaryFooter(true);
    TOyFooterCalcEdit *box = grid.GetCalcEdit(QStringLiteral("TUTAR"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->ButtonVisible());
    // Clicking the type button opens the shared pop-up form's kind list for this box and grid.
    QTest::mouseClick(box->Button(), Qt::LeftButton);
    TK_OyRxDBGridGenelF *popup = K_OyRxDBGridGenelF();
    QListWidget *list = popup->SummaryTypeList();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    EXPECT_EQ(popup->OyFooterCalcEdit, box);
    EXPECT_EQ(popup->GccOyRxDbGrid, &grid);
    // The list's rows follow the order of TMathType, so the row index of a kind is its integer
    // value.
    EXPECT_EQ(list->currentRow(), int(mtnone));
    const QRect row = list->visualItemRect(list->item(int(mtmin)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(box->MathType(), mtmin);
    EXPECT_EQ(double(box->Value()), -5);
    // After a pick, the kind panel is hidden or no longer visible.
    EXPECT_TRUE(popup->PanelSummaryType()->isHidden() || !popup->PanelSummaryType()->isVisible());
}

// --- when it recalculates -----------------------------------------------------------------

TEST_F(FooterTest, APostRecalculatesAScrollDoesNot)
{
    table = MakeAmounts({-5.0, -2.0, QVariant()});
    TOYRXDBGrid &grid = Show();
    grid.SetOy_SummaryFooter(true);
    TOyFooterCalcEdit *box = grid.GetCalcEdit(QStringLiteral("TUTAR"));
    ASSERT_NE(box, nullptr);
    // The kind is set and calculated once, so the later checks start from a known sum of -5 + -2 =
    // -7.
    box->SetMathType(mttoplami);
    grid.SummaryFooter()->Calc();
    ASSERT_EQ(double(box->Value()), -7);

    // A scroll leaves the box alone: a calculation would have shown the sum again.
    box->SetValue(999);
    // Edit at 521 then works on record 1, the one First makes current.
    table->Next();
    table->Last();
    table->First();
    EXPECT_EQ(double(box->Value()), 999);

    // A post that keeps the record count still recalculates.
    table->Edit();
    table->FieldByName(QStringLiteral("TUTAR"))->SetAsFloat(10);
    table->Post();
    // Record 1 changes from -5 to 10, so the sum becomes 10 + -2 = 8.
    EXPECT_EQ(double(box->Value()), -2 + 10);

    // A post while the controls are disabled waits for them to be enabled again.
    table->DisableControls();
    table->Edit();
    table->FieldByName(QStringLiteral("TUTAR"))->SetAsFloat(20);
    table->Post();
    // The post happened while controls were disabled, so the box still shows 8 until
    // EnableControls.
    EXPECT_EQ(double(box->Value()), 8);
    EXPECT_TRUE(grid.SummaryFooter()->ControlsDisabled());
    table->EnableControls();
    // When controls are enabled again, the pending pass runs: 20 + -2 = 18.
    EXPECT_EQ(double(box->Value()), 18);

    // Appending and deleting change the count.
    table->AppendRecord({4, QStringLiteral("A4"), 2.0, 4});
    // The appended 2.0 raises the sum to 20. The appended record stays current, so Delete removes
    // it again.
    EXPECT_EQ(double(box->Value()), 20);
    table->Delete();
    EXPECT_EQ(double(box->Value()), 18);
    EXPECT_EQ(grid.SummaryFooter()->RecordCount(), 3);
}

TEST_F(FooterTest, AFailingPassLeavesTheDataSetAsItWas)
{
    // A calculated field whose handler fails on the second record when asked to; the
    // footer reads each record's fields, the calculated ones worked out for it.
    table = std::make_unique<TOyMemoryData>();
    // Fields are made and attached before Open, so the table opens with one data field and one
    // calculated field filled by the handler below.
    auto field = [&](TField *f, const char *name, TFieldKind kind) {
        f->SetFieldName(QString::fromLatin1(name));
        f->SetFieldKind(kind);
        f->SetDataSet(table.get());
    };
    field(new TIntegerField(table.get()), "ID", fkData);
    field(new TFloatField(table.get()), "IKIKAT", fkCalculated);
    bool fail = false;
    // The handler throws only for ID 2 and only while fail is set, so the footer's pass fails
    // partway through the records.
    table->SetOnCalcFields([&fail](TDataSet *ds) {
        const int id = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
        if (fail && id == 2)
            throw EDatabaseError(QStringLiteral("calculation failed"));
        ds->FieldByName(QStringLiteral("IKIKAT"))->SetAsFloat(id * 2);
    });
    table->Open();
    for (int id = 1; id <= 3; ++id)
        table->AppendRecord({id});
    table->SetRecNo(3);
    // The scroll handlers are attached after SetRecNo(3), so that move is not counted and any
    // later count comes from the footer's pass.
    int scrolls = 0;
    table->SetAfterScroll([&scrolls](TDataSet *) { ++scrolls; });
    table->SetBeforeScroll([&scrolls](TDataSet *) { ++scrolls; });
    TOYRXDBGrid &grid = Show();
    grid.Oy_SummaryFooterMT().Add()->SetFieldName(QStringLiteral("ID"));
    grid.Oy_SummaryFooterMT().Items(0)->SetMathType(mttoplami);

    fail = true;
    // The failing pass must leave the table on record 3 with no scroll events and controls
    // enabled. The scroll handlers must still be set afterwards.
    EXPECT_THROW(grid.SetOy_SummaryFooter(true), EDatabaseError);
    EXPECT_EQ(table->RecNo(), 3);
    EXPECT_EQ(scrolls, 0);
    EXPECT_FALSE(table->ControlsDisabled());
    ASSERT_TRUE(table->AfterScroll());
    ASSERT_TRUE(table->BeforeScroll());
    EXPECT_FALSE(grid.SummaryFooter()->YHesapalam());

    fail = false;
    // With fail cleared, Refresh recalculates the sum over IDs 1 to 3, which is 6, and the current
    // record stays 3.
    table->Refresh();
    EXPECT_EQ(double(grid.GetSummaryFooterValue(QStringLiteral("ID"))), 1 + 2 + 3);
    EXPECT_EQ(table->RecNo(), 3);
}

// --- boxes ----------------------------------------------------------------------------------

TEST_F(FooterTest, OffAndOnKeepsTheBoxesClosingFreesThem)
{
    table = MakeAmounts({1.0, 2.0});
    TOYRXDBGrid &grid = Show();
    // The viewport height is taken before the footer is switched on, to measure the space the
    // footer takes.
    const int viewportHeight = grid.viewport()->height();
    grid.SetOy_SummaryFooter(true);
    TOySummaryFooter *footer = grid.SummaryFooter();
    ASSERT_NE(footer, nullptr);
    // The strip takes its height off the rows' room and sits right under them.
    EXPECT_EQ(grid.viewport()->height(), viewportHeight - footer->height());
    EXPECT_EQ(footer->geometry().top(), grid.viewport()->geometry().bottom() + 1);
    // The three boxes are for ID, TUTAR and ADET, and the same pointers must come back after
    // switching the footer off and on.
    const QList<TOyFooterCalcEdit *> boxes = footer->CalcEditList();
    ASSERT_EQ(boxes.size(), 3);

    grid.SetOy_SummaryFooter(false);
    EXPECT_TRUE(footer->isHidden());
    EXPECT_EQ(grid.viewport()->height(), viewportHeight);
    grid.SetOy_SummaryFooter(true);
    EXPECT_EQ(footer->CalcEditList(), boxes);

    // Closing the table frees the boxes and clears the record count; reopening builds them again
    // from the new layout.
    table->Close();
    EXPECT_TRUE(footer->CalcEditList().isEmpty());
    EXPECT_EQ(footer->RecordCount(), 0);
    table->Open();
    EXPECT_EQ(footer->CalcEditList().size(), 3) << "the new layout builds them again";
}

TEST_F(FooterTest, WithoutTypeChoiceOnlyListedFieldsGetABox)
{
    table = MakeAmounts({1.0, 2.0});
    TOYRXDBGrid &grid = Show();
    // With the type choice switched off, only fields listed in the collection get a box, and that
    // box has no type button.
    grid.SetOy_SummaryFooterEnabled(false);
    grid.SetOy_SummaryFooter(true);
    EXPECT_TRUE(grid.SummaryFooter()->CalcEditList().isEmpty());

    grid.Oy_SummaryFooterMT().Add()->SetFieldName(QStringLiteral("Tutar"));
    // The item is added after the footer is on, so LayoutChanged is needed for the footer to
    // rebuild its boxes.
    grid.LayoutChanged();
    ASSERT_EQ(grid.SummaryFooter()->CalcEditList().size(), 1);
    TOyFooterCalcEdit *box = grid.GetCalcEdit(QStringLiteral("TUTAR"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->ButtonVisible());
}

TEST_F(FooterTest, ADuplicateNameIsRefused)
{
    TOy_SummaryFooterCollection items;
    TOy_SummaryFooterCollectionItem *first = items.Add();
    // Names are trimmed and upper-cased when set, so "  Tutar " is stored as TUTAR.
    first->SetFieldName(QStringLiteral("  Tutar "));
    EXPECT_EQ(first->FieldName(), QStringLiteral("TUTAR"));
    TOy_SummaryFooterCollectionItem *second = items.Add();
    EXPECT_EQ(second->DisplayName(), QStringLiteral("<.....>"));
    // The duplicate check ignores case and spaces, and the error message quotes the refused name
    // trimmed but in its given case.
    try {
        second->SetFieldName(QStringLiteral(" tutar "));
        FAIL() << "a duplicate name was taken";
    } catch (const ESummaryFooterError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("\"tutar\" adında item mevcuttur."));
    }
    // A refused name leaves the item's name unchanged, which here is empty.
    EXPECT_TRUE(second->FieldName().isEmpty());
    // The item itself counts too.
    EXPECT_THROW(first->SetFieldName(QStringLiteral("TUTAR")), ESummaryFooterError);
    second->SetFieldName(QStringLiteral("adet"));
    EXPECT_EQ(second->DisplayName(), QStringLiteral("ADET"));
    // A name of only spaces clears the item's name, which frees TUTAR again.
    first->SetFieldName(QStringLiteral(" "));
    EXPECT_TRUE(first->FieldName().isEmpty());
    // FindItem ignores case, and Insert(0) shifts the later items, so second moves from index 1 to
    // 2.
    EXPECT_EQ(items.FindItem(QStringLiteral("Adet")), second);
    EXPECT_TRUE(items.DoesNameExist(QStringLiteral("ADET")));
    EXPECT_EQ(items.Insert(0)->Index(), 0);
    EXPECT_EQ(second->Index(), 2);
}

// --- settings files -------------------------------------------------------------------------

struct SettingsCase
{
    const char *what;
    int stored;         ///< MathType in the file before; -1 for no file
    int designDefault;  ///< the collection's kind for TUTAR; -1 for no item
    int startsWith;     ///< the kind the box shows
    int userPicks;      ///< the kind set before the grid goes; -1 for none
    int fileAfter;      ///< MathType in the file after; -1 for no file
    int nextStarts;     ///< the kind the next grid's box starts with
};

std::ostream &operator<<(std::ostream &os, const SettingsCase &c) { return os << c.what; }

class FooterSettings : public FooterTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(FooterSettings, TheKindIsKeptPerField)
{
    const SettingsCase &c = GetParam();
    const QString file = TutarSettingsFile();
    // The file is written with a UTF-8 byte order mark and a section with an empty name, the
    // layout read back at 706 to 708.
    if (c.stored >= 0) {
        ASSERT_TRUE(QDir().mkpath(FooterFolder(*setting.genel)));
        ASSERT_TRUE(testsupport::WriteFileBytes(
            file, QByteArray("\xEF\xBB\xBF") + QStringLiteral("[]\r\nMathType=%1\r\n").arg(c.stored).toUtf8()));
    }
    table = MakeAmounts({1.0, 2.0});
    TOYRXDBGrid &grid = Show();
    if (c.designDefault >= 0) {
        grid.Oy_SummaryFooterMT().Add()->SetFieldName(QStringLiteral("TUTAR"));
        grid.Oy_SummaryFooterMT().Items(0)->SetMathType(TMathType(c.designDefault));
    }
    grid.SetOy_SummaryFooter(true);
    TOyFooterCalcEdit *box = grid.GetCalcEdit(QStringLiteral("TUTAR"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->IniFileName(), file);
    EXPECT_EQ(int(box->MathType()), c.startsWith);
    if (c.userPicks >= 0)
        box->SetMathType(TMathType(c.userPicks));
    // The file is checked only after the form and its grid are destroyed.
    form.reset();

    if (c.fileAfter < 0) {
        EXPECT_FALSE(QFile::exists(file));
    } else {
        ASSERT_TRUE(QFile::exists(file));
        const IniFile ini(file);
        // The default of -1 makes a missing key read the same as the case value for no file.
        EXPECT_EQ(ini.readInteger(u"", u"MathType", -1), c.fileAfter);
        EXPECT_TRUE(ini.sectionExists(u""));
    }

    // The next grid of that form starts with what the file gives.
    table->First();
    TOYRXDBGrid &again = Show();
    if (c.designDefault >= 0) {
        again.Oy_SummaryFooterMT().Add()->SetFieldName(QStringLiteral("TUTAR"));
        again.Oy_SummaryFooterMT().Items(0)->SetMathType(TMathType(c.designDefault));
    }
    again.SetOy_SummaryFooter(true);
    EXPECT_EQ(int(again.GetCalcEdit(QStringLiteral("TUTAR"))->MathType()), c.nextStarts);
}

// A design default overrides a stored kind when the grid opens, but a user's pick is still
// written. In "leaving_the_design_default_is_written" the file holds mtsayisi, yet the next box
// starts at mtmin. An unknown stored value of 17 shows as mtnone and stays in the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, FooterSettings,
    ::testing::Values(
        SettingsCase{"nothing_chosen_writes_nothing", -1, -1, mtnone, -1, -1, mtnone},
        SettingsCase{"a_choice_is_written", -1, -1, mtnone, mtortlamasi, mtortlamasi, mtortlamasi},
        SettingsCase{"a_stored_choice_is_shown", mtmax, -1, mtmax, -1, mtmax, mtmax},
        SettingsCase{"back_to_the_default_is_written", mttoplami, -1, mttoplami, mtnone, mtnone, mtnone},
        SettingsCase{"the_design_default_wins", mtortlamasi, mtmin, mtmin, -1, mtmin, mtmin},
        SettingsCase{"leaving_the_design_default_is_written", -1, mtmin, mtmin, mtsayisi, mtsayisi, mtmin},
        SettingsCase{"an_unknown_kind_reads_as_none", 17, -1, mtnone, -1, 17, mtnone}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(FooterTest, SettingsFileNamesStayInTheirFolder)
{
    table = std::make_unique<TOyMemoryData>();
    // The field name contains path separators, to check they cannot lead the file out of the
    // footer folder.
    table->FieldDefs().Add(QStringLiteral("../../DISARI"), platform::ftFloat);
    table->CreateDataSet();
    table->AppendRecord({1.0});
    TOYRXDBGrid &grid = Show();
    grid.SetSummaryFooterFormClass(QStringLiteral("TK_Tam/Ekran"));
    grid.SetOy_SummaryFooter(true);
    ASSERT_EQ(grid.SummaryFooter()->CalcEditList().size(), 1);
    const QString file = grid.SummaryFooter()->CalcEditList().first()->IniFileName();
    // Each "/" in the form class and the field name becomes "_", so "TK_Tam/Ekran" and
    // "../../DISARI" give a plain file name inside the folder.
    EXPECT_EQ(file, FooterFolder(*setting.genel) + QStringLiteral("TK_Tam_Ekran_GridCari_.._.._DISARI.ini"));
}

// --- placing ----------------------------------------------------------------------------------

TEST_F(FooterTest, BoxesStayUnderTheirColumns)
{
    table = std::make_unique<TOyMemoryData>();
    for (int i = 1; i <= 10; ++i)
        table->FieldDefs().Add(QStringLiteral("N%1").arg(i), platform::ftInteger);
    table->CreateDataSet();
    for (int r = 0; r < 3; ++r)
        table->AppendRecord({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    table->First();
    TOYRXDBGrid &grid = Show();
    // Ten 90-pixel columns do not fit in the 420-pixel form, so some boxes start out of view and
    // scrolling changes which are shown.
    for (int i = 0; i < grid.Columns().Count(); ++i)
        grid.Columns()[i]->SetWidth(90);
    grid.SetOy_SummaryFooter(true);
    ASSERT_EQ(grid.SummaryFooter()->CalcEditList().size(), 10);
    QHeaderView *header = grid.horizontalHeader();

    // Every box in view starts where its column starts, one pixel narrower.
    auto check = [&](const char *step) {
        // For each column in view, the box's left edge in grid coordinates must equal the
        // column's, and its width must be one less than the section. Columns out of view are
        // skipped.
        int shown = 0;
        for (int col = 0; col < grid.Columns().Count(); ++col) {
            TOyFooterCalcEdit *box = grid.GetCalcEdit(grid.Columns()[col]->FieldName());
            ASSERT_NE(box, nullptr) << step;
            const int columnX = grid.viewport()->mapTo(&grid, QPoint(header->sectionViewportPosition(col), 0)).x();
            const bool inView = !header->isSectionHidden(col) && header->sectionViewportPosition(col) >= 0
                                && header->sectionViewportPosition(col) < grid.viewport()->width();
            if (!inView)
                continue;
            ++shown;
            EXPECT_FALSE(box->isHidden()) << step << " column " << col;
            EXPECT_EQ(box->mapTo(&grid, QPoint(0, 0)).x(), columnX) << step << " column " << col;
            EXPECT_EQ(box->width(), header->sectionSize(col) - 1) << step << " column " << col;
        }
        EXPECT_GT(shown, 0) << step;
    };
    check("at the start");
    // After scrolling fully to the right, N1 is out of view, and its box must be hidden.
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    check("scrolled to the right");
    EXPECT_TRUE(grid.GetCalcEdit(QStringLiteral("N1"))->isHidden()) << "scrolled out of view";
    grid.horizontalScrollBar()->setValue(0);
    grid.Columns()[0]->SetWidth(140);
    check("after a resize");
    // Moving column 3 to the front, hiding column 1 and growing the form each change the column
    // positions the boxes must follow.
    grid.Columns()[3]->SetIndex(0);
    check("after a move");
    grid.Columns()[1]->SetVisible(false);
    check("with a hidden column");
    EXPECT_TRUE(grid.GetCalcEdit(grid.Columns()[1]->FieldName())->isHidden());
    form->resize(700, 260);
    QCoreApplication::processEvents();
    check("after the form grew");
}

// Rows that fit the whole viewport but not the part above the footer: the grid must
// settle on a scroll bar and stop laying itself out, at every height around the edge.
TEST_F(FooterTest, TheLayoutSettlesWhereTheFooterDecidesTheScrollBar)
{
    QVariantList amounts;
    for (int i = 0; i < 12; ++i)
        amounts << double(i);
    table = MakeAmounts(amounts);
    TOYRXDBGrid &grid = Show();
    grid.SetOy_SummaryFooter(true);
    // The filter counts the viewport's resize events and lets every event through.
    struct Counter : QObject
    {
        int resizes = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Resize)
                ++resizes;
            return false;
        }
    } counter;
    grid.viewport()->installEventFilter(&counter);
    // Bounded passes of the event loop: a grid that never settles keeps resizing its
    // viewport in the second one.
    for (int height = 120; height <= 420; height += 2) {
        form->resize(420, height);
        // The first pass lets the new height settle; the second, with the count reset, must see no
        // viewport resize. Each pass is limited to 50 ms, so a layout that keeps flipping cannot
        // hang the test.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        counter.resizes = 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(counter.resizes, 0) << "height " << height;
    }
}

TEST_F(FooterTest, FixedColumnsKeepTheirBoxes)
{
    table = std::make_unique<TOyMemoryData>();
    for (int i = 1; i <= 8; ++i)
        table->FieldDefs().Add(QStringLiteral("N%1").arg(i), platform::ftInteger);
    table->CreateDataSet();
    table->AppendRecord({1, 2, 3, 4, 5, 6, 7, 8});
    TOYRXDBGrid &grid = Show();
    for (int i = 0; i < grid.Columns().Count(); ++i)
        grid.Columns()[i]->SetWidth(90);
    // The first column is frozen, so its box must stay at the left when the rest of the grid
    // scrolls.
    grid.SetFixedCols(1);
    grid.SetOy_SummaryFooter(true);
    QHeaderView *header = grid.horizontalHeader();
    // This is the frozen column's left edge in grid coordinates before any scroll.
    const int frozenX = grid.viewport()->mapTo(&grid, QPoint(header->sectionPosition(0), 0)).x();
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    TOyFooterCalcEdit *fixed = grid.GetCalcEdit(QStringLiteral("N1"));
    EXPECT_FALSE(fixed->isHidden());
    EXPECT_EQ(fixed->mapTo(&grid, QPoint(0, 0)).x(), frozenX);
    // A scrolling column under the frozen one has no box in view.
    for (int col = 1; col < grid.Columns().Count(); ++col) {
        TOyFooterCalcEdit *box = grid.GetCalcEdit(grid.Columns()[col]->FieldName());
        // A scrolling column whose viewport position is left of the frozen column's width lies
        // under the frozen column, so its box is hidden.
        if (header->sectionViewportPosition(col) < header->sectionSize(0))
            EXPECT_TRUE(box->isHidden()) << "column " << col;
        else
            EXPECT_FALSE(box->isHidden()) << "column " << col;
    }
}

// --- a Firebird query ---------------------------------------------------------------------------

using testsupport::FirebirdQuery;

TEST_F(FooterTest, FirebirdQueryTotalsMatchTheServer)
{
    // The script leaves BAKIYE as null, -5 and -2 for BLKODU 1 to 3, the values behind the
    // expected -7/3 average at 902.
    testsupport::FirebirdTestDatabase db(
        {QStringLiteral("UPDATE CARI SET BAKIYE = NULL WHERE BLKODU = 1; UPDATE CARI SET BAKIYE = -5 WHERE "
                        "BLKODU = 2; UPDATE CARI SET BAKIYE = -2 WHERE BLKODU = 3;")});
    if (!db.Ok())
        FIREBIRD_FIXTURE_FAILED(db.Error());
    FirebirdQuery list(db, QStringLiteral("SELECT BLKODU, KODU, BAKIYE FROM CARI ORDER BY BLKODU"));
    TFbDatabase &database = list.database;
    TOyIBQuery &query = list.query;
    query.Open();

    form = std::make_unique<TCariListeF>();
    source.SetDataSet(&query);
    TOYRXDBGrid &grid = *form->grid;
    grid.SetDataSource(&source);
    grid.Loaded();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    grid.SetOy_SummaryFooter(true);
    TOyFooterCalcEdit *box = grid.GetCalcEdit(QStringLiteral("BAKIYE"));
    ASSERT_NE(box, nullptr);
    // Each aggregate is asked of the server through isql.
    auto server = [&](const char *aggregate) {
        const QStringList v = db.IsqlValues(QStringLiteral("SELECT %1 FROM CARI;").arg(QLatin1String(aggregate)));
        // A missing answer becomes NaN, so the EXPECT_NEAR checks fail instead of comparing with
        // 0.
        return v.isEmpty() ? std::nan("") : v.first().toDouble();
    };
    const struct { TMathType kind; double expected; } kinds[] = {
        {mttoplami, server("SUM(BAKIYE)")},  {mtsayisi, server("COUNT(*)")}, {mtmax, server("MAX(BAKIYE)")},
        {mtmin, server("MIN(BAKIYE)")},
        // The average counts the null record too, unlike the server's AVG.
        {mtortlamasi, server("SUM(BAKIYE)") / server("COUNT(*)")}};
    for (const auto &k : kinds) {
        box->SetMathType(k.kind);
        grid.SummaryFooter()->Calc();
        EXPECT_NEAR(double(box->Value()), k.expected, 1e-9) << "kind " << int(k.kind);
    }
    EXPECT_NEAR(double(grid.GetSummaryFooterValue(QStringLiteral("BAKIYE"))), -7.0 / 3, 1e-9);
    box->SetMathType(mttoplami);
    grid.SummaryFooter()->Calc();
    // The shown value is overwritten after a sum pass, so a recalculation can be told apart:
    // scrolling keeps 1, and Refresh brings back -7.
    box->SetValue(1);
    query.Last();
    query.First();
    EXPECT_EQ(double(box->Value()), 1) << "a scroll recalculates nothing";
    query.Refresh();
    EXPECT_EQ(double(box->Value()), -7);
    query.Close();
    // Closing the query frees the boxes, as with the memory table.
    EXPECT_TRUE(grid.SummaryFooter()->CalcEditList().isEmpty());
    form.reset();
    database.Close();
}

// A million rows made by the engine itself; their totals as the server gives them.
TEST_F(FooterTest, AMillionRowsLeaveTheWindowAnsweringAndTotalAsTheServerDoes)
{
    testsupport::FirebirdTestDatabase db({gridtest::BigListScript(1000000, true)});
    if (!db.Ok())
        FIREBIRD_FIXTURE_FAILED(db.Error());
    // The server's SUM, COUNT and MAX come back as three strings, in the order asked for.
    const QStringList server = db.IsqlValues(QStringLiteral("SELECT SUM(TUTAR), COUNT(*), MAX(TUTAR) FROM BUYUK;"));
    ASSERT_EQ(server.size(), 3) << server.join(u' ').toStdString();
    ASSERT_EQ(server[1].toInt(), 1000000);

    FirebirdQuery list(db, QStringLiteral("SELECT ID, TUTAR FROM BUYUK"));
    TFbDatabase &database = list.database;
    TOyIBQuery &query = list.query;

    // ID is counted and TUTAR summed, so the count must reach 1000000 and the sum must match the
    // server.
    QLineEdit *input = ShowWithFooter(query, {{"ID", mtsayisi}, {"TUTAR", mttoplami}});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TOYRXDBGrid &grid = *form->grid;
    input->setFocus();

    // Opened: the first rows are there, the pass goes on from the event loop, and
    // typing reaches the window meanwhile.
    query.Open();
    TOySummaryFooter *footer = grid.SummaryFooter();
    // Right after Open the pass is still running, only part of the rows are fetched, and the TUTAR
    // box has no text yet.
    ASSERT_TRUE(footer->PassRunning());
    EXPECT_GT(grid.model()->rowCount(), 0);
    ASSERT_NE(grid.GetCalcEdit(QStringLiteral("TUTAR")), nullptr);
    EXPECT_TRUE(grid.GetCalcEdit(QStringLiteral("TUTAR"))->FullText().isEmpty()) << "no total before the pass ends";
    EXPECT_LT(query.FetchedRecordCount(), 1000000);
    const QString typed = QStringLiteral("ışık");
    // Each character is posted as a press and a release, so it only reaches the line edit if the
    // event loop turns while the pass runs.
    for (const QChar c : typed) {
        QCoreApplication::postEvent(input, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(input, new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c)));
    }
    bool answeredDuringPass = false;
    // The wait ends when the text arrives or the pass ends. answeredDuringPass records whether the
    // text arrived while the pass was still running.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        answeredDuringPass = input->text() == typed && footer->PassRunning();
        return input->text() == typed || !footer->PassRunning();
    }, 60000));
    EXPECT_EQ(input->text(), typed);
    EXPECT_TRUE(answeredDuringPass) << "the typing waited for the pass";

    // The pass ends by itself with the server's totals, the rows all fetched.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !footer->PassRunning(); }, 120000));
    // The sum is checked within 0.005, half of the smallest step of a two-decimal amount.
    EXPECT_NEAR(double(grid.GetSummaryFooterValue(QStringLiteral("TUTAR"))), server[0].toDouble(), 0.005);
    EXPECT_EQ(double(grid.GetSummaryFooterValue(QStringLiteral("ID"))), 1000000);
    EXPECT_EQ(footer->RecordCount(), 1000000);

    // Closing the list ends a pass under way at once.
    query.Close();
    // Reopening starts a new pass, and Close must stop it at once.
    query.Open();
    ASSERT_TRUE(footer->PassRunning());
    query.Close();
    EXPECT_FALSE(footer->PassRunning());

    // A total read right after opening is the finished pass's.
    query.Open();
    EXPECT_NEAR(double(grid.GetSummaryFooterValue(QStringLiteral("TUTAR"))), server[0].toDouble(), 0.005);
    EXPECT_FALSE(footer->PassRunning());
    TOyFooterCalcEdit *box = grid.GetCalcEdit(QStringLiteral("TUTAR"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->FullText().isEmpty());
    box->SetMathType(mtmax);
    footer->Calc();
    // The value is read through the Qt property system, to check the box exposes it under the name
    // Value.
    EXPECT_EQ(double(box->property("Value").toDouble()), server[2].toDouble());

    // Closing the window in the middle of a pass ends it with the window.
    query.Close();
    query.Open();
    ASSERT_TRUE(footer->PassRunning());
    // Freeing the form while a pass runs ends the pass; the query and database are closed only
    // after that.
    form.reset();
    query.Close();
    database.Close();
}

// Counts the paint events a widget gets.
class RepaintCounter : public QObject
{
public:
    // The counter is held by reference and must outlive this filter. Returning false lets each
    // paint through, so counting does not change what is drawn.
    RepaintCounter(QWidget *widget, int &count) : m_count(count) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    int &m_count;
};

// Ctrl+End over 200,000 rows still being fetched: the rest comes in slices between
// events, so the window repaints and takes a resize meanwhile while it takes no input;
// the footer counts once over all rows; the last row ends current and in full view
// above the footer. Closing the form or freeing it during the fetch ends it.
TEST_F(FooterTest, CtrlEndFetchesTheRestWhileTheWindowAnswers)
{
    constexpr int kRows = 200000;
    testsupport::FirebirdTestDatabase db({gridtest::BigListScript(kRows)});
    if (!db.Ok())
        FIREBIRD_FIXTURE_FAILED(db.Error());
    const QStringList server = db.IsqlValues(QStringLiteral("SELECT SUM(TUTAR) FROM BUYUK;"));
    ASSERT_EQ(server.size(), 1);

    FirebirdQuery list(db, QStringLiteral("SELECT ID, TUTAR FROM BUYUK ORDER BY ID"));
    TOyIBQuery &query = list.query;
    QLineEdit *input = ShowWithFooter(query, {{"TUTAR", mttoplami}});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    TOYRXDBGrid &grid = *form->grid;
    query.Open();
    TOySummaryFooter *footer = grid.SummaryFooter();
    int passes = 0;
    // The form is the connection's context, so the connection ends when the form is freed later in
    // the test.
    QObject::connect(footer, &TOySummaryFooter::PassFinished, form.get(), [&] { ++passes; });
    grid.setFocus();
    // The first row is made current, so Ctrl+End has the whole rest of the list to fetch.
    grid.setCurrentIndex(grid.model()->index(0, 0));
    ASSERT_LT(query.FetchedRecordCount(), kRows);

    // Every turn of the event loop while the rest comes in: the longest gap between two,
    // the repaints asked for and done, a resize, a key typed.
    QElapsedTimer clock;
    qint64 lastTurn = 0, longestGap = 0;
    int turns = 0, paints = 0;
    const QSize resized = form->size() + QSize(60, 40);
    bool resizedDuringFetch = false;
    // A zero-interval timer fires on each turn of the event loop, so the gaps between its calls
    // measure how long the fetch blocks the loop.
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTurn);
        lastTurn = now;
        // The gap is always recorded, but the rest of the work is done only while the fetch is
        // running.
        if (!grid.FetchingRest())
            return;
        // On the third turn during the fetch the form is resized; every turn asks for a repaint,
        // which the paint counter then sees.
        if (++turns == 3)
            form->resize(resized);
        resizedDuringFetch = resizedDuringFetch || form->size() == resized;
        grid.viewport()->update();
    });
    RepaintCounter paintCounter(grid.viewport(), paints);

    // Ctrl+End starts the sliced fetch. During it the form is disabled and shows a wait cursor.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(grid.FetchingRest());
    EXPECT_FALSE(form->isEnabled()) << "the form waits";
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The key is posted to the disabled form, and the check at 1070 proves it was not taken.
    QCoreApplication::postEvent(input, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    const int paintsBefore = paints;
    clock.start();
    turn.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid.FetchingRest(); }, 300000));
    turn.stop();
    // No gap between two turns may reach 200 ms, and at least five turns must fall within the
    // fetch.
    EXPECT_LT(longestGap, 200) << "ms between two turns of the event loop";
    EXPECT_GE(turns, 5);
    EXPECT_GT(paints, paintsBefore + 2) << "the rows repainted while fetched";
    EXPECT_TRUE(resizedDuringFetch);
    EXPECT_TRUE(input->text().isEmpty()) << "the waiting form took a key";
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The last row is current and whole above the footer.
    EXPECT_EQ(grid.model()->rowCount(), kRows);
    EXPECT_EQ(grid.currentIndex().row(), kRows - 1);
    EXPECT_EQ(query.FieldByName(QStringLiteral("ID"))->AsInteger(), kRows);
    QCoreApplication::processEvents();
    // After processing events, the current last row must lie fully in the viewport and end above
    // the footer's top edge.
    const QRect last = grid.visualRect(grid.currentIndex());
    const int footerTop = footer->mapTo(&grid, QPoint(0, 0)).y();
    EXPECT_GE(last.top(), 0);
    EXPECT_LE(grid.viewport()->mapTo(&grid, last.bottomLeft()).y(), footerTop) << "the last row under the footer";
    EXPECT_LE(last.bottom(), grid.viewport()->height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !footer->PassRunning(); }, 60000));
    // The footer counted once over all rows, so a single PassFinished signal was emitted.
    EXPECT_EQ(passes, 1) << "the footer counted once";
    EXPECT_NEAR(double(grid.GetSummaryFooterValue(QStringLiteral("TUTAR"))), server[0].toDouble(), 0.005);
    EXPECT_EQ(footer->RecordCount(), kRows);

    // The form closed during the fetch: the fetch ends, the form's input comes back.
    query.Close();
    query.Open();
    // The query was reopened, so the first row is made current again before a second Ctrl+End.
    grid.setCurrentIndex(grid.model()->index(0, 0));
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(grid.FetchingRest());
    // Closing the form stops the fetch early; fewer rows than kRows are fetched, and the form is
    // enabled with the cursor restored.
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid.FetchingRest(); }, 10000));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_LT(query.FetchedRecordCount(), kRows);

    // The form freed during the fetch.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(grid.FetchingRest());
    // Freeing the form during the fetch must still restore the override cursor.
    form.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    query.Close();
    list.database.Close();
}

// The frozen column's rows stand where the body's do after every step that moves or
// resizes the rows' area, the footer taking its height off it: at the end of the list a
// column unticked in the customising dialog, a saved and the designed layout loaded, the
// area resized, a page up and back to the end, a row appended.
TEST_F(FooterTest, TheFrozenColumnStaysInLineWithTheRows)
{
    QVariantList values;
    for (int i = 0; i < 120; ++i)
        values << i * 1.5;
    table = MakeAmounts(values);
    TOYRXDBGrid &grid = Show();
    // The general component is needed by the customise dialog and by the layout Save and Load
    // steps.
    grid.SetOyGenel1(setting.genel.get());
    form->resize(400, 260);
    // Four 150-pixel columns in a 400-pixel form need a horizontal scroll bar until two columns
    // are unticked.
    for (int i = 0; i < 4; ++i)
        grid.Columns()[i]->SetWidth(150);
    grid.SetFixedCols(1);
    grid.SetOy_SummaryFooter(true);
    QTableView *frozen = grid.FrozenView();
    ASSERT_NE(frozen, nullptr);
    grid.setFocus();
    // The layout as designed is saved to the grid's original file before any step, so a later step
    // can load it back.
    const QString designed = grid.GetIniFileNameOrj();
    grid.Save(designed);
    const auto inLine = [&](const std::string &step) {
        QCoreApplication::processEvents();
        // RecNo counts from 1 and model rows from 0. The frozen view's column 0 is compared with
        // the body's column 1, both in the current row.
        const int row = table->RecNo() - 1;
        EXPECT_EQ(frozen->verticalHeader()->offset(), grid.verticalHeader()->offset()) << step;
        EXPECT_EQ(frozen->visualRect(frozen->model()->index(row, 0)).top(),
                  grid.visualRect(grid.model()->index(row, 1)).top())
            << step << ", row " << row;
        EXPECT_EQ(frozen->rowAt(1), grid.rowAt(1)) << step;
    };
    // The customise dialog is given the grid, and accepting it applies the changed tick.
    const auto untick = [&](int column, bool shown) {
        TCustomizeForm dialog(&grid, setting.genel.get(), form.get());
        dialog.CheckListBox1()->item(column)->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        dialog.accept();
    };
    const struct
    {
        const char *what;
        std::function<void()> step;
    } steps[] = {
        {"at the end", [&] { QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier); }},
        {"a column unticked", [&] { untick(3, false); }},
        {"a second one: no horizontal bar", [&] { untick(2, false); }},
        {"the layout saved and loaded", [&] {
             grid.Save();
             grid.Load();
         }},
        {"the designed layout loaded", [&] { grid.Load(designed); }},
        {"a taller area", [&] { form->resize(400, 331); }},
        {"a lower area", [&] { form->resize(400, 213); }},
        {"a page up", [&] { QTest::keyClick(&grid, Qt::Key_PageUp); }},
        {"back to the end", [&] { QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier); }},
        {"a row appended", [&] { table->AppendRecord({121, QStringLiteral("A121"), 1.0, 121}); }},
    };
    for (const auto &s : steps) {
        s.step();
        inLine(s.what);
    }
    // The appended row is the 121st and stays current.
    EXPECT_EQ(table->RecNo(), 121);
}

} // namespace

#include "OySummaryFooterTest.moc"
