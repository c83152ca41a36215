/*
 * Tests TOYRXDBGrid as a shown widget over in-memory card tables. The areas covered are: multi-row
 * selection turned into SQL IN clauses, alternate-row painting, title clicks that drive a sort
 * combo, check box and action, layout files that are saved, loaded and migrated, the custom Enter
 * order, fixed columns, the corner button and pop-up menus, and the data-source hooks several
 * grids share. Each fixture builds its table with MakeCards and binds it to the grid through a
 * TDataSource. The layout tests point TUtils::Folder's exe path into a QTemporaryDir, so every
 * settings file lands there, and TearDown restores the path. Tests that compare against Python
 * skip when python3 is absent, and the last test runs over a real database query.
 */
#include "OYRXDBGrid.h"

#include "../general/data/DataTestSupport.h"
#include "CollationTestSupport.h"
#include "FileTestSupport.h"
#include "GridTestSupport.h"
#include "HelperOyUtils.h"
#include "IniFile.h"
#include "K_OyRxDBGridGenelU.h"
#include "NumberText.h"
#include "OyPopupU.h"
#include "PopupFormU.h"
#include "OyGenelU.h"
#include "OyLangComboBox.h"
#include "PythonTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QVBoxLayout>

using namespace platform;
using gridtest::ClickCell;
using gridtest::ClickTitle;
using gridtest::MakeCards;

namespace {

// Four cards with keys 5 to 8. The first code holds a single quote, and the amounts include a
// fraction and a negative, so the filter cases can check quoting and number text.
struct OyGridFixture : ::testing::Test
{
    // Declared first because members initialise in declaration order, so the application exists
    // before the grid widget is built.
    QApplication &app = testsupport::Application();
    std::unique_ptr<TOyMemoryData> table = MakeCards({{5, "O'Brien", "Ahmet", 2.5}, {6, "K6", "Zeynep", 3},
                                                      {7, "K7", "Buğra", -1.25}, {8, "K8", "Cemil", 4}});
    // The source and grid are declared after the table, so they are destroyed before it; members
    // are destroyed in reverse order.
    TDataSource source;
    TOYRXDBGrid grid;

    void SetUp() override
    {
        // An ASSERT in SetUp skips the test body when ShowGrid fails, so no clicks go to a grid
        // that was never shown.
        ASSERT_TRUE(gridtest::ShowGrid(grid, source, table.get()));
    }
};

// One row of the parameterised filter test. origin goes to SetF_FieldOrigin, rows are the model
// rows clicked, group is the filter group asked for, and expected is the exact clause returned.
struct FilterCase
{
    const char *what;
    const char *origin;
    QList<int> rows;
    const char *group;
    const char *expected;
};

class SelectedFilter : public OyGridFixture, public ::testing::WithParamInterface<FilterCase> {};

// Multi-select is switched on first, and the grid's group is always KART; each case then decides
// which group it asks for.
TEST_P(SelectedFilter, PickedRowsBecomeSqlLiterals)
{
    const FilterCase &c = GetParam();
    grid.SetOptions(grid.Options() | dgMultiSelect);
    grid.SetF_FieldOrigin(QString::fromLatin1(c.origin));
    grid.SetF_FilterGroup(QStringLiteral("KART"));
    // The first row is clicked with no modifier to start a fresh selection, and each later one
    // with Ctrl so it is added rather than replacing it.
    for (int i = 0; i < c.rows.size(); ++i)
        ClickCell(grid, c.rows[i], 1, i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    // Checked before the clause, so a lost click shows up as a wrong count instead of a puzzling
    // string.
    ASSERT_EQ(grid.SelectedRows().Count(), c.rows.size()) << c.what;
    grid.SetSelectedFilterCode();
    // The expected clause puts -1 ahead of the picked keys. For example, rows 0 and 2 are cards 5
    // and 7, giving " AND C.ID IN (-1,5,7)".
    EXPECT_EQ(grid.GetSelectedFilterCode(QString::fromLatin1(c.group)), QString::fromUtf8(c.expected)) << c.what;
}

// Text keys are quoted with inner quotes doubled, so O'Brien becomes 'O''Brien', and float keys
// keep a point. Asking for FIS while the grid's group is KART, a blank origin, and an origin no
// field has all give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectedFilter,
    ::testing::Values(FilterCase{"integer keys", "C.ID", {0, 2}, "KART", " AND C.ID IN (-1,5,7)"},
                      FilterCase{"text key with a quote", "C.KOD", {0, 1}, "KART", " AND C.KOD IN ('-1','O''Brien','K6')"},
                      FilterCase{"float keys with a point", "C.TUTAR", {0, 2}, "KART", " AND C.TUTAR IN (-1,2.5,-1.25)"},
                      FilterCase{"another filter group", "C.ID", {0}, "FIS", ""},
                      FilterCase{"blank origin", "", {0}, "KART", ""},
                      FilterCase{"origin no field has", "X.ID", {0}, "KART", ""}));

// Two fresh grids over the fixture's source are painted and read back through grab(). Without a
// handler, row 2 (record 3) shows the alternate colour. Any OnGetCellParams handler, even one that
// does nothing, leaves that row in the palette's base colour.
TEST_F(OyGridFixture, AlternateRowsFromThePaintedPixels)
{
    struct Case { const char *what; bool ownHandler; QColor odd; };
    const QColor base = grid.palette().base().color();
    const Case cases[] = {{"alternate colour on odd records", false, QColor(0xD2, 0xE9, 0xFF)},
                          {"a form's own handler keeps it off", true, base}};
    for (const Case &c : cases) {
        TOYRXDBGrid g;
        g.SetDataSource(&source);
        g.resize(400, 200);
        if (c.ownHandler)
            g.SetOnGetCellParams([](QObject *, TField *, TDBGridFont &, qint32 &, bool) {});
        g.Loaded();
        g.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
        // One grab per case: every pixel below is read from this image rather than from new
        // paints.
        const QImage image = g.grab().toImage();
        // Reads a pixel one step inside the cell's top-left corner, clear of its edge. visualRect
        // is in viewport coordinates, so it is mapped to the grid to match grab(), then scaled by
        // the device pixel ratio for high-DPI screens.
        auto pixel = [&](int row, int column) {
            const QRect r = g.visualRect(g.model()->index(row, column));
            return image.pixelColor(g.viewport()->mapTo(&g, r.topLeft() + QPoint(1, 1)) * image.devicePixelRatio());
        };
        EXPECT_EQ(pixel(2, 2), c.odd) << c.what;  // record 3
        EXPECT_EQ(pixel(1, 2), base) << c.what;   // record 2
        // The current cell (record 1, first column) is highlighted either way.
        EXPECT_EQ(pixel(0, 0), g.palette().highlight().color()) << c.what;
    }
}

// A combo, a descending check box and an action are bound to the grid's sorter. Each title click
// is expected to pick the combo entry of that field, tick the box on a repeated click of the same
// title, and trigger the action. Here the action reorders the memory table.
TEST_F(OyGridFixture, TitleClicksDriveTheSortSelector)
{
    TOyLangComboBox combo;
    combo.addItems({QStringLiteral("Ad"), QStringLiteral("Tutar")});
    // The field list pairs with the items by position: item 0 sorts C.ADI and item 1 sorts
    // C.TUTAR. KOD and ID have no entry, so their titles sort nothing.
    combo.SetFieldList({QStringLiteral("C.ADI"), QStringLiteral("C.TUTAR")});
    QCheckBox desc;
    QAction action;
    int runs = 0;
    // The list query's stand-in: order the memory table as the selector says.
    QObject::connect(&action, &QAction::triggered, [&] {
        ++runs;
        const QString field = combo.currentIndex() == 0 ? QStringLiteral("ADI") : QStringLiteral("TUTAR");
        // The ":D" suffix asks the memory table for a descending order on that field.
        table->SetIndexFieldNames(field + (desc.isChecked() ? QStringLiteral(":D") : QString()));
    });
    grid.Oy_Sorter().SetFilterAction(&action);
    grid.Oy_Sorter().SetSortCombo(&combo);
    grid.Oy_Sorter().SetDescCheck(&desc);
    // Checked once the action, combo and box are all set, so the clicks below meet a bound sorter.
    ASSERT_TRUE(grid.SorterBound());
    // Joins the shown texts of one column with '|' in row order, which makes a whole column
    // comparable with one string.
    auto column = [&](int c) {
        QStringList texts;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            texts << grid.model()->index(r, c).data().toString();
        return texts.join(u'|');
    };
    // title is the view column clicked, combo and desc are the expected selector state, runs is
    // the running count of action triggers, and order is the expected column text.
    struct Step { int title; int combo; bool desc; int runs; const char *order; };
    // Title 3 (TUTAR) is clicked twice: first ascending, then the same title again sets desc and
    // runs again. Title 2 (ADI) switches the combo and clears desc. Title 1 (KOD) is not offered,
    // so runs stays 3 and the order holds.
    const Step steps[] = {
        {3, 1, false, 1, "-1.25|2.50|3.00|4.00"},
        {3, 1, true, 2, "4.00|3.00|2.50|-1.25"},
        {2, 0, false, 3, "Ahmet|Buğra|Cemil|Zeynep"},
        {1, 0, false, 3, "Ahmet|Buğra|Cemil|Zeynep"}, // KOD is not offered: ignored
    };
    // Set before the clicks so amounts show two decimals. For example, 3 shows as 3.00, which the
    // expected orders spell out.
    qobject_cast<TFloatField *>(table->FieldByName(QStringLiteral("TUTAR")))->SetDisplayFormat(QStringLiteral("0.00"));
    for (const Step &s : steps) {
        ClickTitle(grid, s.title);
        EXPECT_EQ(combo.currentIndex(), s.combo);
        EXPECT_EQ(desc.isChecked(), s.desc);
        EXPECT_EQ(runs, s.runs);
        // "0.00" writes the locale's decimal separator.
        EXPECT_EQ(column(s.combo == 0 ? 2 : 3),
                  QString::fromUtf8(s.order).replace(u'.', DefaultFormatSettings().DecimalSeparator));
    }
    // The ignored KOD click leaves ADI as the sorted field.
    EXPECT_EQ(grid.SortedField(), table->FieldByName(QStringLiteral("ADI")));
}

// Sorting in memory by a title click shows the names in the user's language order, and
// reversed on the second click.
class OyGridCollation : public collationtest::CollationTest
{
protected:
    // Starts with an empty table; each locale case appends its own names before the grid is shown.
    QApplication &app = testsupport::Application();
    std::unique_ptr<TOyMemoryData> table = MakeCards({});
    TDataSource source;
    TOYRXDBGrid grid;
};

// Names are appended in shuffled order with ids 1, 2, 3 and so on, so any order the view shows
// after the click comes from the sort alone.
TEST_P(OyGridCollation, TitleClickSortsTheNamesInTheLocalesOrder)
{
    const QStringList shuffled = collationtest::Shuffled();
    for (int i = 0; i < shuffled.size(); ++i)
        table->AppendRecord({i + 1, QStringLiteral("K%1").arg(i + 1), shuffled.at(i), 1.0});
    // Puts the cursor back on the first record after the appends, before the grid is bound and
    // shown.
    table->First();
    ASSERT_TRUE(gridtest::ShowGrid(grid, source, table.get()));
    TOyLangComboBox combo;
    combo.addItems({QStringLiteral("Ad")});
    combo.SetFieldList({QStringLiteral("C.ADI")});
    QCheckBox desc;
    QAction action;
    QObject::connect(&action, &QAction::triggered, [&] {
        table->SetIndexFieldNames(desc.isChecked() ? QStringLiteral("ADI:D") : QStringLiteral("ADI"));
    });
    grid.Oy_Sorter().SetFilterAction(&action);
    grid.Oy_Sorter().SetSortCombo(&combo);
    grid.Oy_Sorter().SetDescCheck(&desc);
    ASSERT_TRUE(grid.SorterBound());
    // Column 2 is ADI; Joined gives one comparable string for the locale's list.
    const auto shown = [this] {
        QStringList texts;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            texts << grid.model()->index(r, 2).data().toString();
        return collationtest::Joined(texts);
    };
    ClickTitle(grid, 2);
    // After one click the names must be in the parameter's expected order for that locale.
    EXPECT_EQ(shown(), collationtest::Joined(GetParam().Expected()));
    ClickTitle(grid, 2);
    // A second click on the same title must tick the descending box; without it the reversed check
    // below would be meaningless.
    ASSERT_TRUE(desc.isChecked());
    const QStringList expected = GetParam().Expected();
    // The reversed expectation is built from reverse iterators, so it is exactly the ascending
    // list backwards.
    EXPECT_EQ(shown(), collationtest::Joined(QStringList(expected.rbegin(), expected.rend())));
}

// LocaleName names each instantiation after its locale, so a failure shows which collation broke.
INSTANTIATE_TEST_SUITE_P(Locales, OyGridCollation, ::testing::ValuesIn(collationtest::Locales()),
                         collationtest::LocaleName);

} // namespace

// --- layouts ------------------------------------------------------------------------------

namespace {

// The value the grid stores for clWindow. Both a layout COLOR of 0 and a legacy record colour of 0
// are expected to read back as this.
constexpr qint32 kClWindow = qint32(0xFF000005);
// The value that clRed, $000000FF and legacy colour kClRed all read back as in the checks below.
constexpr qint32 kClRed = 0x0000FF;

/// A grid named "GridCards" on a form, over the cards table, with a general component
/// whose folders lie in a temporary folder.
struct LayoutFixture : ::testing::Test
{
    QApplication &app = testsupport::Application();
    QTemporaryDir dir;
    // Taken when the fixture is built, before SetUp changes the path, so TearDown can put the
    // original back.
    QString previousExe = TUtils::Folder()->ExeFileName();
    std::unique_ptr<TOyMemoryData> table = MakeCards({{5, "K5", "Ahmet", 2.5}, {6, "K6", "Zeynep", 3}});
    TDataSource source;
    QWidget form;
    // Parented to the form, so the form deletes it; the raw pointer owns nothing.
    TOYRXDBGrid *grid = new TOYRXDBGrid(&form);
    // Built in SetUp, after the exe path moves, so its settings folders resolve inside the
    // temporary directory.
    std::unique_ptr<TOyGenelCmp> genel;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // GridFolder expects the layouts under app/Settings/Ini/Grid next to this app/prog path.
        TUtils::Folder()->SetExePath(dir.path() + QStringLiteral("/app/prog"));
        genel = std::make_unique<TOyGenelCmp>();
        grid->setObjectName(QStringLiteral("GridCards"));
        source.SetDataSet(table.get());
        grid->SetDataSource(&source);
        form.resize(500, 300);
        grid->resize(480, 280);
    }
    // Restores the process-wide exe path, so later tests do not write into a removed temporary
    // folder.
    void TearDown() override { TUtils::Folder()->SetExePath(previousExe); }

    QString GridFolder() const { return dir.path() + QStringLiteral("/app/Settings/Ini/Grid/"); }
    // The form is a plain QWidget, so layout names start with its class, QWidget_, followed by the
    // grid's object name.
    QString UserAgr() const { return GridFolder() + QStringLiteral("QWidget_GridCards.agr"); }
    // Field names in the column collection's order, the order Load and Save rearrange.
    QStringList Order() const
    {
        QStringList names;
        for (int i = 0; i < grid->Columns().Count(); ++i)
            names << grid->Columns()[i]->FieldName();
        return names;
    }
    // Returns null when no column has that field name, as in tests that rename fields.
    TColumn *Col(const char *name) const { return grid->Columns().ColumnByFieldName(QLatin1String(name)); }
};

// Without SetOyGenel1 every name is empty. After it, names are the form class, the grid name and
// the param, then _o for the designed copy or _TabOrder. The .ini names are the older record files
// that the migration test below removes in favour of .agr.
TEST_F(LayoutFixture, FileNamesFollowFormGridAndParam)
{
    EXPECT_EQ(grid->GetIniFileNameUser(), QString()) << "no files without the general component";
    grid->SetOyGenel1(genel.get());
    EXPECT_EQ(grid->GetIniFileNameUser(), GridFolder() + QStringLiteral("QWidget_GridCards.ini"));
    EXPECT_EQ(grid->GetIniFileNameOrj(), GridFolder() + QStringLiteral("QWidget_GridCards_o.ini"));
    EXPECT_EQ(grid->GetTabOrderFileName(), GridFolder() + QStringLiteral("QWidget_GridCards_TabOrder.ini"));
    // The param goes right after the grid name, ahead of any suffix.
    grid->SetOY_IniEkParam(QStringLiteral("_2"));
    EXPECT_EQ(grid->GetIniFileNameUser(), GridFolder() + QStringLiteral("QWidget_GridCards_2.ini"));
    // Changing the param also writes the designed layout under the new name at once.
    EXPECT_TRUE(QFileInfo::exists(GridFolder() + QStringLiteral("QWidget_GridCards_2_o.agr")));
}

// before seeds column state ahead of the load, and check runs after it; before may be null.
struct LoadCase
{
    const char *what;
    const char *agr; // the user's layout file
    std::function<void(LayoutFixture &)> before;
    std::function<void(LayoutFixture &)> check;
};

// Each case starts from freshly rebuilt columns, writes the user's .agr and calls Load, so no case
// sees another's layout.
TEST_F(LayoutFixture, LoadAppliesTheUsersLayout)
{
    // Keys are the ones Save writes, under section names that match field names.
    const LoadCase cases[] = {
        {"INDEX past the end moves the column last", "[ID]\r\nINDEX=99\r\n", nullptr,
         [](LayoutFixture &f) { EXPECT_EQ(f.Order(), QStringList({"KOD", "ADI", "TUTAR", "ID"})); }},
        {"sections in order restore the order", "[TUTAR]\r\nINDEX=0\r\n[ADI]\r\nINDEX=1\r\n[KOD]\r\nINDEX=2\r\n",
         nullptr, [](LayoutFixture &f) { EXPECT_EQ(f.Order(), QStringList({"TUTAR", "ADI", "KOD", "ID"})); }},
        {"COLOR 0 gives clWindow, others stay", "[KOD]\r\nCOLOR=clBlack\r\n[ADI]\r\nCOLOR=$000000FF\r\n", nullptr,
         [](LayoutFixture &f) {
             // clBlack is colour 0, which the loader turns into clWindow instead of painting black
             // cells.
             EXPECT_EQ(f.Col("KOD")->Color(), kClWindow);
             // A $-prefixed hex value is read as a number and kept as given.
             EXPECT_EQ(f.Col("ADI")->Color(), kClRed);
         }},
        {"no FONT_COLOR keeps the font colour", "[ADI]\r\nWIDTH=90\r\n",
         [](LayoutFixture &f) { f.Col("ADI")->Font().Color = kClRed; },
         [](LayoutFixture &f) {
             // A section without FONT_COLOR leaves the colour set before the load, while its WIDTH
             // still applies.
             EXPECT_EQ(f.Col("ADI")->Font().Color, kClRed);
             EXPECT_EQ(f.Col("ADI")->Width(), 90);
         }},
        {"FONT_COLOR, size, name and styles read exactly 1",
         "[ADI]\r\nFONT_COLOR=clRed\r\nFONT_SIZE=14\r\nFONT_NAME=DejaVu Serif\r\nFONT_BOLD=1\r\nFONT_ITALIC=2\r\n",
         nullptr,
         [](LayoutFixture &f) {
             // FONT_BOLD=1 sets bold but FONT_ITALIC=2 leaves italic off: a style flag counts only
             // when it is exactly 1.
             const TDBGridFont &font = f.Col("ADI")->Font();
             EXPECT_EQ(font.Color, kClRed);
             EXPECT_EQ(font.Font.pointSize(), 14);
             EXPECT_EQ(font.Font.family(), QStringLiteral("DejaVu Serif"));
             EXPECT_TRUE(font.Font.bold());
             EXPECT_FALSE(font.Font.italic());
         }},
        {"VISIBLE=0 hides and is noted for the user", "[ADI]\r\nVISIBLE=0\r\n[KOD]\r\nVISIBLE=1\r\n", nullptr,
         [](LayoutFixture &f) {
             EXPECT_FALSE(f.Col("ADI")->Visible());
             EXPECT_TRUE(f.grid->isColumnHidden(f.Col("ADI")->Index()));
             // Each section's VISIBLE is noted as NAME=value in file order, not only the hidden
             // ones.
             EXPECT_EQ(f.grid->UserColVisible(), QStringList({"ADI=0", "KOD=1"}));
             EXPECT_TRUE(f.grid->GetUserColVisible(QStringLiteral("ADI")));
             EXPECT_TRUE(f.grid->GetUserColVisible(QStringLiteral("NO_SUCH_FIELD")));
         }},
        {"SELFGRID sets fixed columns and row height", "[SELFGRID]\r\nFIXEDCOLS=1\r\nROWSHEIGHT=31\r\n", nullptr,
         [](LayoutFixture &f) {
             // The SELFGRID section carries grid-wide settings rather than a column's. A row
             // height from it also turns automatic row sizing off.
             EXPECT_EQ(f.grid->FixedCols(), 1);
             EXPECT_EQ(f.grid->RowsHeight(), 31);
             EXPECT_FALSE(f.grid->AutoSizeRows());
             EXPECT_EQ(f.grid->DrawingStyle(), TOYRXDBGrid::gdsClassic);
         }},
        {"a section of no column and a blank one are ignored", "[GONE]\r\nINDEX=0\r\n[]\r\nINDEX=0\r\n", nullptr,
         [](LayoutFixture &f) { EXPECT_EQ(f.Order(), QStringList({"ID", "KOD", "ADI", "TUTAR"})); }},
        {"section names match the field name exactly", "[adi]\r\nWIDTH=91\r\n", nullptr,
         [](LayoutFixture &f) { EXPECT_NE(f.Col("ADI")->Width(), 91); }},
        {"a bad colour stops the loading, what came before stays",
         "[KOD]\r\nWIDTH=77\r\n[ADI]\r\nCOLOR=nonsense\r\nWIDTH=92\r\n[TUTAR]\r\nWIDTH=93\r\n", nullptr,
         [](LayoutFixture &f) {
             // Loading stops at the bad colour. KOD's earlier width holds, while ADI's later width
             // in the same section and TUTAR's section are never reached.
             EXPECT_EQ(f.Col("KOD")->Width(), 77);
             EXPECT_NE(f.Col("ADI")->Width(), 92);
             EXPECT_NE(f.Col("TUTAR")->Width(), 93);
         }},
    };
    // Set once so the file names resolve; each case then calls Load itself.
    grid->SetOyGenel1(genel.get());
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Resets columns to the fields' order and defaults, and clears fixed columns, because the
        // SELFGRID case sets them.
        grid->Columns().RebuildFromFields();
        grid->SetFixedCols(0);
        if (c.before)
            c.before(*this);
        // The UTF-8 byte-order mark goes ahead of each text, as the files Save writes begin with
        // it.
        ASSERT_TRUE(testsupport::WriteFileBytes(UserAgr(), QByteArray("\xEF\xBB\xBF") + c.agr));
        int customized = 0;
        grid->SetOnCustomize([&](QObject *) { ++customized; });
        grid->Load();
        c.check(*this);
        // The handler captures the loop's local counter by reference, so it is cleared before that
        // counter goes out of scope.
        grid->SetOnCustomize(nullptr);
    }
}

// Damaged layout files far larger than any grid writes: each is read in one pass (the
// look-ups of every column's keys no longer scan the file), the grid's own sections in
// it still apply, and the columns are otherwise left as they were.
TEST_F(LayoutFixture, ALayoutOfHugeOrDamagedContentLoadsWhatItCanOfIt)
{
    // Builds count sections with INDEX=i and WIDTH=40 + i % 50. A blank name gives FIELD_i, while
    // a given name repeats in every section. For i = 0 that is INDEX=0 and WIDTH=40.
    const auto manySections = [](int count, const QByteArray &name) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += "[" + (name.isEmpty() ? "FIELD_" + QByteArray::number(i) : name) + "]\r\nINDEX=" +
                    QByteArray::number(i) + "\r\nWIDTH=" + QByteArray::number(40 + i % 50) + "\r\n";
        return text;
    };
    const struct
    {
        const char *what;
        QByteArray agr;
        std::function<void(LayoutFixture &)> check;
    } cases[] = {
        {"200,000 sections of no column, then the grid's own",
         manySections(200000, {}) + "[ADI]\r\nINDEX=0\r\nWIDTH=97\r\n",
         [](LayoutFixture &f) {
             // ADI's INDEX=0 puts it first, and the other columns keep their relative order; none
             // of the FIELD_ sections matches a column.
             EXPECT_EQ(f.Order(), QStringList({"ADI", "ID", "KOD", "TUTAR"}));
             EXPECT_EQ(f.Col("ADI")->Width(), 97);
         }},
        {"200,000 sections of one column: the first counts", manySections(200000, "TUTAR"),
         [](LayoutFixture &f) {
             // Only the first TUTAR section counts: INDEX 0 moves it first and WIDTH 40 (i = 0)
             // holds, although later duplicates carry other widths.
             EXPECT_EQ(f.Order(), QStringList({"TUTAR", "ID", "KOD", "ADI"}));
             EXPECT_EQ(f.Col("TUTAR")->Width(), 40);
         }},
        {"one line of 20 MB without a line break", "[KOD]\r\nWIDTH=61\r\n" + QByteArray(20 << 20, '='),
         [](LayoutFixture &f) {
             // The 20 MB run of '=' (20 << 20 bytes) after KOD's section neither aborts the load
             // nor loses KOD's width.
             EXPECT_EQ(f.Order(), QStringList({"KOD", "ID", "ADI", "TUTAR"}));
             EXPECT_EQ(f.Col("KOD")->Width(), 61);
         }},
        {"a million keys in the grid's section", "[KOD]\r\n" + QByteArray("X=1\r\n").repeated(1000000) + "WIDTH=66\r\n",
         [](LayoutFixture &f) { EXPECT_EQ(f.Col("KOD")->Width(), 66); }},
    };
    grid->SetOyGenel1(genel.get());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh columns for each case, so the order checks start from ID, KOD, ADI, TUTAR.
        grid->Columns().RebuildFromFields();
        ASSERT_TRUE(testsupport::WriteFileBytes(UserAgr(), QByteArray("\xEF\xBB\xBF") + c.agr));
        grid->Load();
        c.check(*this);
    }
}

// The file is seeded with a section for a field the grid lacks and a KOD section with a key Save
// does not write. Columns and grid settings are then changed, and the file is saved and loaded
// back.
TEST_F(LayoutFixture, SaveKeepsForeignSectionsAndAppendsTheRewrittenOnes)
{
    grid->SetOyGenel1(genel.get());
    ASSERT_TRUE(testsupport::WriteFileBytes(
        UserAgr(), QByteArray("\xEF\xBB\xBF[OLD_FIELD]\r\nINDEX=7\r\nWIDTH=50\r\n\r\n[KOD]\r\nINDEX=5\r\nEXTRA=1\r\n")));
    // Moving ADI to index 0 is why the saved column sections start with ADI.
    Col("ADI")->SetIndex(0);
    Col("ADI")->SetWidth(120);
    Col("ADI")->SetVisible(false);
    Col("ADI")->SetColor(0x00FF00);
    Col("KOD")->Font().Font.setBold(true);
    // The font colour written back as clWindowText, checked below.
    Col("KOD")->Font().Color = qint32(0xFF000008);
    grid->SetFixedCols(2);
    grid->SetRowsHeight(25);
    grid->Save();

    IniFile ini(UserAgr());
    // The foreign section stays first. The grid's column sections follow in column order, with
    // SELFGRID last.
    EXPECT_EQ(ini.sections(), QStringList({"OLD_FIELD", "ADI", "ID", "KOD", "TUTAR", "SELFGRID"}));
    EXPECT_EQ(ini.readString(u"OLD_FIELD", u"WIDTH"), QStringLiteral("50"));
    // Every column section is rewritten with this fixed key set in this order, so EXTRA from the
    // old KOD section is gone.
    EXPECT_EQ(ini.keys(u"KOD"), QStringList({"INDEX", "COLOR", "VISIBLE", "WIDTH", "FONT_NAME", "FONT_COLOR",
                                             "FONT_SIZE", "FONT_BOLD", "FONT_ITALIC", "FONT_UNDERLINE",
                                             "FONT_STRIKEOUT"}));
    EXPECT_EQ(ini.readString(u"ADI", u"INDEX"), QStringLiteral("0"));
    // Known colours are written by name: 0x00FF00 becomes clLime.
    EXPECT_EQ(ini.readString(u"ADI", u"COLOR"), QStringLiteral("clLime"));
    EXPECT_EQ(ini.readString(u"ADI", u"VISIBLE"), QStringLiteral("0"));
    EXPECT_EQ(ini.readString(u"ADI", u"WIDTH"), QStringLiteral("120"));
    // ID's colour was never changed and is written by name as clWindow.
    EXPECT_EQ(ini.readString(u"ID", u"COLOR"), QStringLiteral("clWindow"));
    EXPECT_EQ(ini.readString(u"KOD", u"FONT_COLOR"), QStringLiteral("clWindowText"));
    EXPECT_EQ(ini.readString(u"KOD", u"FONT_BOLD"), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(u"SELFGRID", u"FIXEDCOLS"), QStringLiteral("2"));
    EXPECT_EQ(ini.readString(u"SELFGRID", u"ROWSHEIGHT"), QStringLiteral("25"));
    const QByteArray bytes = testsupport::ReadFileBytes(UserAgr());
    // The byte-order mark and the foreign section open the file, just as they did before the save.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF[OLD_FIELD]\r\n"));
    EXPECT_FALSE(bytes.contains("EXTRA")) << "a rewritten section starts afresh";
    // Equal counts of CR LF and LF mean every line break carries a CR.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count("\n")) << "CR LF throughout";

    // Back to the fields' layout, then the saved one again.
    grid->Columns().RebuildFromFields();
    grid->SetFixedCols(0);
    // Loading after the reset restores the order, width, visibility, colour, bold font and fixed
    // columns the save wrote.
    grid->Load();
    EXPECT_EQ(Order(), QStringList({"ADI", "ID", "KOD", "TUTAR"}));
    EXPECT_EQ(Col("ADI")->Width(), 120);
    EXPECT_FALSE(Col("ADI")->Visible());
    EXPECT_EQ(Col("ADI")->Color(), 0x00FF00);
    EXPECT_TRUE(Col("KOD")->Font().Font.bold());
    EXPECT_EQ(grid->FixedCols(), 2);
}

// On its first call SetOyGenel1 writes the current columns as the designed layout to _o.agr,
// applies the user's file, and fires OnCustomize once. A new param later re-applies the designed
// layout, copies it under the new name, then applies that name's user file.
TEST_F(LayoutFixture, OyGenel1KeepsTheDesignAndTheParamSwitchesLayouts)
{
    // Set before SetOyGenel1, so 111 is what the designed file records.
    Col("KOD")->SetWidth(111);
    ASSERT_TRUE(QDir().mkpath(GridFolder()));
    ASSERT_TRUE(testsupport::WriteFileBytes(UserAgr(), "\xEF\xBB\xBF[KOD]\r\nWIDTH=60\r\n"));
    ASSERT_TRUE(testsupport::WriteFileBytes(GridFolder() + QStringLiteral("QWidget_GridCardsB.agr"),
                                            "\xEF\xBB\xBF[KOD]\r\nWIDTH=70\r\n"));
    int customized = 0;
    grid->SetOnCustomize([&](QObject *) { ++customized; });
    grid->SetOyGenel1(genel.get());
    EXPECT_EQ(customized, 1);
    EXPECT_EQ(Col("KOD")->Width(), 60) << "the user's layout";
    // The designed file keeps 111 though the column now shows the user's 60.
    EXPECT_EQ(IniFile(GridFolder() + QStringLiteral("QWidget_GridCards_o.agr")).readInteger(u"KOD", u"WIDTH", 0), 111)
        << "the designed layout";

    // The same value reloads nothing.
    Col("KOD")->SetWidth(65);
    // Setting the param to the value it already has reloads nothing, so the hand-set 65 survives
    // and no customize event fires.
    grid->SetOY_IniEkParam(QString());
    EXPECT_EQ(Col("KOD")->Width(), 65);
    EXPECT_EQ(customized, 1);

    // A new value: the designed layout first, kept under the new name, then the user's.
    grid->SetOY_IniEkParam(QStringLiteral("B"));
    // A different param fires OnCustomize again and applies QWidget_GridCardsB.agr's width of 70.
    EXPECT_EQ(customized, 2);
    EXPECT_EQ(Col("KOD")->Width(), 70);
    // The copy under B holds 111, not the 65 on screen, because the designed layout is applied
    // before it is kept.
    EXPECT_EQ(IniFile(GridFolder() + QStringLiteral("QWidget_GridCardsB_o.agr")).readInteger(u"KOD", u"WIDTH", 0), 111);
}

// One record of the older layout files packed by Python's struct, with the short
// strings in cp1254 and the unused bytes filled with Fill.
QByteArray PackLegacy(const QJsonArray &records, int fill)
{
    // ss writes a length byte, the cp1254 bytes, then fill up to the size. The byte after tst and
    // the three-byte gap take fill too. Running with two fill values therefore checks that
    // decoding ignores padding and re-encoding keeps it.
    const QString script = QStringLiteral(R"(
import json, struct, sys
fill = int(sys.argv[1])
def ss(text, size):
    b = text.encode('cp1254')
    return bytes([len(b)]) + b + bytes([fill]) * (size - 1 - len(b))
out = b''
for r in json.load(sys.stdin):
    out += struct.pack('<52sHBBii51s51sHiB3siiB51sBB254s',
        ss(r['tfn'], 52), r['tfs'], r['tst'], fill, r['tfc'], r['tc'], ss(r['cap'], 51),
        ss(r['cfn'], 51), r['cfs'], r['cfc'], r['cst'], bytes([fill]) * 3, r['cc'], r['w'], r['vis'],
        ss(r['fn'], 51), r['ro'], r['bs'], ss(r['pick'], 254))
sys.stdout.buffer.write(out)
)");
    // The records go in as JSON on stdin and the fill as the first argument.
    const auto out = testsupport::RunPython(script, QJsonDocument(records).toJson(), {QString::number(fill)});
    // A failed run yields an empty array, which the caller's size check then rejects.
    return out.value_or(QByteArray());
}

// Only field name, caption, width, column colour and visibility vary. Fonts, styles, read-only,
// button style and pick list are the same in every record, so the migration test can check them on
// any column.
QJsonObject LegacyRecord(const char *field, const char *caption, int width, int color, bool visible)
{
    return QJsonObject{{"tfn", "Tahoma"}, {"tfs", 9}, {"tst", 1}, {"tfc", 0xFF0000}, {"tc", int(0xFF00000F)},
                       {"cap", QString::fromUtf8(caption)}, {"cfn", "Courier New"}, {"cfs", 11},
                       {"cfc", 0x0000FF}, {"cst", 2 | 8}, {"cc", color}, {"w", width}, {"vis", visible ? 1 : 0},
                       {"fn", QString::fromUtf8(field)}, {"ro", 1}, {"bs", 1}, {"pick", "a\r\nb"}};
}

// One record is packed by Python for fill 0 and a nonzero fill, then decoded, checked field by
// field, and re-encoded. The non-ASCII name and caption check the cp1254 round trip.
TEST(TOyGridFileCodec, MatchesPythonStructBothWays)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    const QJsonArray records{LegacyRecord("ŞEHİR_ADI", "Müşteri Adı Soyadı", 140, 0x00FFFF, true)};
    for (int fill : {0, 0xCC}) {
        SCOPED_TRACE(fill);
        const QByteArray packed = PackLegacy(records, fill);
        // A wrong size here means the struct layout and TOyGridFile disagree, so the field checks
        // would mean nothing.
        ASSERT_EQ(packed.size(), TOyGridFile::RecordSize);
        const TOyGridFile r = TOyGridFile::Decode(packed);
        EXPECT_EQ(r.ColumnFieldName, QStringLiteral("ŞEHİR_ADI"));
        EXPECT_EQ(r.TitleCaption, QStringLiteral("Müşteri Adı Soyadı"));
        EXPECT_EQ(r.TitleFontName, QStringLiteral("Tahoma"));
        EXPECT_EQ(r.TitleFontSize, 9);
        EXPECT_EQ(r.TitleFontStyle, 1);
        EXPECT_EQ(r.TitleColor, qint32(0xFF00000F));
        // Style bits are kept as the stored number.
        EXPECT_EQ(r.ColumnFontStyle, 2 | 8);
        EXPECT_EQ(r.ColumnColor, 0x00FFFF);
        EXPECT_EQ(r.ColumnWidth, 140);
        EXPECT_TRUE(r.ReadOnly);
        EXPECT_EQ(r.ButtonStyle, 1);
        EXPECT_EQ(r.PickList, QStringLiteral("a\r\nb"));
        // Encode of a decoded record matches byte for byte, padding included, which Decode keeps
        // in Raw.
        EXPECT_EQ(r.Encode(), packed) << "decoded and encoded again";
        TOyGridFile fresh = r;
        // With Raw cleared, Encode builds from the fields alone and pads with zeros, so it matches
        // only the fill-0 packing.
        fresh.Raw.clear();
        if (fill == 0)
            EXPECT_EQ(fresh.Encode(), packed) << "a record made in memory pads with zeros";
    }
}

struct LegacyCase
{
    const char *what;
    int records;
    bool applied;
};

// A packed record file is written at the old .ini name. Load deletes it and leaves an .agr either
// way. Records apply in file order only when their count equals the column count. Otherwise they
// are dropped, and the .agr is written from the current columns.
TEST_F(LayoutFixture, LegacyRecordFilesAreMigrated)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    const LegacyCase cases[] = {{"a record per column is applied", 4, true},
                                {"another count is dropped", 3, false}};
    grid->SetOyGenel1(genel.get());
    for (const LegacyCase &c : cases) {
        SCOPED_TRACE(c.what);
        grid->Columns().RebuildFromFields();
        // Removes the .agr the previous case left, so its existence afterwards proves this load
        // wrote it.
        QFile::remove(UserAgr());
        const char *fields[] = {"TUTAR", "ADI", "KOD", "ID"};
        QJsonArray records;
        // Record i is for fields[i] with width 50 + i, so ADI gets 51. TUTAR gets colour 0 and the
        // rest kClRed. KOD (i = 2) is the hidden one.
        for (int i = 0; i < c.records; ++i)
            records.append(LegacyRecord(fields[i], i == 1 ? "Adı Soyadı" : fields[i], 50 + i, i == 0 ? 0 : kClRed,
                                        i != 2));
        const QString ini = grid->GetIniFileNameUser();
        ASSERT_TRUE(testsupport::WriteFileBytes(ini, PackLegacy(records, 0)));
        grid->Load();
        EXPECT_FALSE(QFileInfo::exists(ini)) << "the older file is gone";
        ASSERT_TRUE(QFileInfo::exists(UserAgr()));
        if (c.applied) {
            EXPECT_EQ(Order(), QStringList({"TUTAR", "ADI", "KOD", "ID"}));
            EXPECT_EQ(Col("ADI")->Title().Caption, QStringLiteral("Adı Soyadı"));
            EXPECT_EQ(Col("TUTAR")->Color(), kClWindow) << "colour 0 is clWindow";
            EXPECT_EQ(Col("ADI")->Color(), kClRed);
            EXPECT_EQ(Col("ADI")->Width(), 51);
            EXPECT_FALSE(Col("KOD")->Visible());
            EXPECT_TRUE(Col("KOD")->ReadOnly());
            // Button style 1 is read as cbsEllipsis.
            EXPECT_EQ(Col("KOD")->ButtonStyle(), cbsEllipsis);
            EXPECT_EQ(Col("ADI")->Font().Font.family(), QStringLiteral("Courier New"));
            // The column style 2 | 8 comes back as italic and strike-out, and the title style 1 as
            // bold.
            EXPECT_TRUE(Col("ADI")->Font().Font.italic());
            EXPECT_TRUE(Col("ADI")->Font().Font.strikeOut());
            EXPECT_TRUE(Col("ADI")->Title().Font.Font.bold());
            // The migrated values are also written into the new .agr.
            EXPECT_EQ(IniFile(UserAgr()).readInteger(u"ADI", u"WIDTH", 0), 51);
        } else {
            EXPECT_EQ(Order(), QStringList({"ID", "KOD", "ADI", "TUTAR"}));
            EXPECT_EQ(IniFile(UserAgr()).readInteger(u"ID", u"INDEX", -1), 0) << "written from the columns";
        }
    }
}

// The hash is taken over the field names joined in column order with no separator, encoded in
// cp1254, as upper-case hex. Python derives the same from the UTF-8 text, so the Turkish letters
// check the encoding.
TEST_F(LayoutFixture, ColumnsMD5MatchesPythonOverCp1254)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    Col("ADI")->SetFieldName(QStringLiteral("ŞEHİR"));
    Col("KOD")->SetFieldName(QStringLiteral("ğüç"));
    const QString joined = Order().join(QString());
    const auto expected = testsupport::RunPython(
        QStringLiteral("import hashlib,sys; print(hashlib.md5(sys.stdin.buffer.read().decode('utf-8')"
                       ".encode('cp1254')).hexdigest().upper(), end='')"),
        joined.toUtf8());
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(grid->GetColumnsMD5(), QString::fromLatin1(*expected));
    // MD5 in hex is always 32 characters.
    EXPECT_EQ(grid->GetColumnsMD5().size(), 32);

    // LoadMD5 applies the layout kept under that hash.
    grid->SetOyGenel1(genel.get());
    // The hash goes between the form class and the grid name.
    const QString name = GridFolder() + QStringLiteral("QWidget_%1_GridCards.agr").arg(grid->GetColumnsMD5());
    ASSERT_TRUE(testsupport::WriteFileBytes(name, "\xEF\xBB\xBF[ID]\r\nWIDTH=33\r\n"));
    int customized = 0;
    // Installed after SetOyGenel1, so only LoadMD5's customize event is counted.
    grid->SetOnCustomize([&](QObject *) { ++customized; });
    grid->LoadMD5();
    EXPECT_EQ(Col("ID")->Width(), 33);
    EXPECT_EQ(customized, 1);
}

// --- the custom Enter order ------------------------------------------------------------------

TEST_F(LayoutFixture, TabOrderFileAndEnterOrder)
{
    // A tab-order file has a flag line, then field names. Only a flag of exactly 1 switches the
    // order on, yet the names are read in each case. An empty file gives off and an empty list.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    struct Case { const char *what; QByteArray file; bool on; QStringList list; };
    const Case cases[] = {{"flag 1", "\xEF\xBB\xBF" "1\r\nADI\r\nID\r\n", true, {"ADI", "ID"}},
                          {"flag 0", "\xEF\xBB\xBF" "0\r\nADI\r\n", false, {"ADI"}},
                          {"anything else", "yes\r\nADI\r\n", false, {"ADI"}},
                          {"empty file", "", false, {}}};
    // The form allows a custom order here, so the file's flag alone decides.
    grid->SetOy_CustomTabOrder(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(GridFolder()));
        ASSERT_TRUE(testsupport::WriteFileBytes(GridFolder() + QStringLiteral("QWidget_GridCards_TabOrder.ini"), c.file));
        // Each call re-reads the tab-order file just written.
        grid->SetOyGenel1(genel.get());
        EXPECT_EQ(grid->GetIsCustomTabOrder(), c.on);
        EXPECT_EQ(grid->Oy_CustTabOrderList(), c.list);
    }
    grid->SetOy_CustomTabOrder(false);
    // The stored list starts with the flag line, so SaveTabOrder writes it back as the file's
    // first line.
    grid->Oy_CustTabOrderList() = QStringList({"1", "ADI", "ID"});
    grid->SaveTabOrder();
    EXPECT_EQ(testsupport::ReadFileBytes(grid->GetTabOrderFileName()), QByteArray("\xEF\xBB\xBF" "1\r\nADI\r\nID\r\n"));
    // The file says 1, but the form's switch is off, so the custom order stays off.
    EXPECT_FALSE(grid->GetIsCustomTabOrder()) << "the form does not allow it";
    grid->SetOy_CustomTabOrder(true);
    EXPECT_TRUE(grid->GetIsCustomTabOrder());

    grid->setFocus();
    ClickCell(*grid, 0, 2); // ADI: next is ID
    // From ADI the list names ID next, so column 0 is selected at once.
    grid->GotoNextTabField();
    EXPECT_EQ(grid->SelectedIndex(), 0);
    ClickCell(*grid, 0, 1); // KOD is not in the list: a Tab key moves on
    grid->GotoNextTabField();
    // KOD is not in the list, so an ordinary Tab takes over and reaches column 2 later; hence the
    // wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->SelectedIndex() == 2; }, 5000));
    Col("ID")->SetVisible(false); // the next field's column must be visible
    ClickCell(*grid, 0, 2);
    grid->GotoNextTabField();
    // ID's column is hidden, so the list is passed over and Tab moves from ADI to TUTAR.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->SelectedIndex() == 3; }, 5000));
}

// --- fixed columns, corner and menu -------------------------------------------------------------

TEST_F(LayoutFixture, FixedColumnsStayWhileTheOthersScroll)
{
    // Four columns of 200 pixels in a 400-pixel grid force horizontal scrolling.
    for (int i = 0; i < 4; ++i)
        grid->Columns()[i]->SetWidth(200);
    grid->resize(400, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(grid->FrozenView(), nullptr);
    grid->SetFixedCols(1);
    // The frozen view is a second table view over the same model and selection. It shows only
    // column 0, at that column's width.
    QTableView *frozen = grid->FrozenView();
    ASSERT_NE(frozen, nullptr);
    EXPECT_EQ(frozen->model(), grid->model());
    EXPECT_EQ(frozen->selectionModel(), grid->selectionModel());
    EXPECT_EQ(frozen->width(), 200);
    EXPECT_FALSE(frozen->isColumnHidden(0));
    EXPECT_TRUE(frozen->isColumnHidden(1));
    const QPoint at = frozen->pos();
    // Scrolled fully right: the main view's top-left moves while the frozen view stays put and
    // visible.
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    EXPECT_GT(grid->TopLeft().x(), 1);
    EXPECT_EQ(frozen->pos(), at);
    EXPECT_TRUE(frozen->isVisible());
    // The frozen column's cell is painted by the second view: the grid's picture there
    // shows the cell's text colour on row 2 (not the highlight of row 1).
    ClickCell(*frozen, 1, 0);
    EXPECT_EQ(table->RecNo(), 2) << "a click in a fixed column moves the record";
    // Selecting a scrolling column brings it out from under the fixed one.
    grid->SetSelectedIndex(1);
    // Selecting column 1 scrolls it until its left edge clears the frozen view.
    EXPECT_GE(grid->visualRect(grid->model()->index(1, 1)).left(), frozen->width());
    grid->SetFixedCols(0);
    EXPECT_EQ(grid->FrozenView(), nullptr);
    // With no fixed columns the frozen view is gone and the themed drawing style returns.
    EXPECT_EQ(grid->DrawingStyle(), TOYRXDBGrid::gdsThemed);
}

// Fixed columns set before the grid is first shown: their rows line up with the
// grid's (the title rows are equally high once laid out).
TEST_F(LayoutFixture, FixedColumnsSetBeforeShowingLineUp)
{
    // as a form builds it: the grid in a layout, fixed before the form is shown and
    // its list opened afterwards
    table->Close();
    // Built as a form does: in a layout, fixed columns set while the table is closed, and the
    // table opened only after the window is shown.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *laidOut = new TOYRXDBGrid;
    laidOut->SetDataSource(&source);
    laidOut->SetFixedCols(1);
    layout->addWidget(laidOut);
    window.resize(500, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    table->Open();
    QTableView *frozen = laidOut->FrozenView();
    ASSERT_NE(frozen, nullptr);
    // Equal title heights are what keep the frozen rows level with the grid's.
    EXPECT_EQ(frozen->horizontalHeader()->height(), laidOut->horizontalHeader()->height());
    // Grid column 1 is used because column 0 lies under the frozen view; only the y positions are
    // compared.
    for (int row = 0; row < 2; ++row) {
        const int frozenY =
            frozen->viewport()->mapTo(laidOut, frozen->visualRect(frozen->model()->index(row, 0)).topLeft()).y();
        const int gridY =
            laidOut->viewport()->mapTo(laidOut, laidOut->visualRect(laidOut->model()->index(row, 1)).topLeft()).y();
        EXPECT_EQ(frozenY, gridY) << "row " << row;
    }
}

// SetGridPopupMenu sets a process-wide menu that new grids take on. SetDefaultPopupMenu(false)
// drops that menu but keeps one set on the grid itself.
TEST_F(LayoutFixture, CornerButtonAndProcessMenu)
{
    QMenu processMenu;
    SetGridPopupMenu(&processMenu);
    TOYRXDBGrid other(&form);
    EXPECT_EQ(other.PopupMenu(), &processMenu) << "a new grid takes the process-wide menu";
    other.SetDefaultPopupMenu(false);
    EXPECT_EQ(other.PopupMenu(), nullptr);
    QMenu own;
    other.SetPopupMenu(&own);
    other.SetDefaultPopupMenu(false);
    EXPECT_EQ(other.PopupMenu(), &own) << "a menu of its own stays";
    // Cleared so grids built after this test do not take a menu that is destroyed at its end.
    SetGridPopupMenu(nullptr);

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWidget *corner = grid->CornerButton();
    ASSERT_NE(corner, nullptr);
    // The corner fills the square where the row indicator and the title row meet.
    EXPECT_EQ(corner->size(), QSize(grid->verticalHeader()->width(), grid->horizontalHeader()->height()));
    // Pressed and released elsewhere: the state comes and goes.
    QTest::mousePress(corner, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(grid->ColVisibleBtnState());
    QTest::mouseRelease(corner, Qt::LeftButton, {}, QPoint(corner->width() + 40, 2));
    EXPECT_FALSE(grid->ColVisibleBtnState());
    // Released over itself: the pop-up form's column chooser opens for this grid and the
    // button stays down until the chooser lets it go.
    QTest::mousePress(corner, Qt::LeftButton, {}, QPoint(2, 2));
    // Released inside the corner, the chooser opens for this grid and the button state stays set.
    QTest::mouseRelease(corner, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(grid->ColVisibleBtnState());
    EXPECT_EQ(K_OyRxDBGridGenelF()->GccOyRxDbGrid, grid);
    // Closes the chooser if it opened, so it does not outlive the grid it points at.
    if (TPopupForm *popup = K_OyRxDBGridGenelF()->OyPopup1()->PopupForm())
        popup->close();
    grid->SetColVisibleBtnState(false);
    // The Excel menu type removes the corner button at once.
    grid->SetOy_PopupMenuType(gptExcel);
    EXPECT_EQ(grid->CornerButton(), nullptr);
    grid->SetOy_PopupMenuType(gptFullMenu);
    // Without the indicator column the corner goes away on the next layout, which the resize
    // triggers and the wait observes.
    grid->SetOptions(grid->Options() & ~dgIndicator);
    grid->resize(grid->width() + 1, grid->height());
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->CornerButton() == nullptr; }, 5000));
}

// The IOyDataGrid setting maps onto the header's movable sections. Columns move only when it is
// on, and a move reorders the collection itself.
TEST_F(OyGridFixture, TitlesMoveTheirColumnsOnlyWhenAllowed)
{
    IOyDataGrid *face = &grid;
    EXPECT_FALSE(face->TitleButtonAllowMove());
    EXPECT_FALSE(grid.horizontalHeader()->sectionsMovable());
    QHeaderView *header = grid.horizontalHeader();
    // Drags the first title over the third one.
    auto drag = [&] {
        const QPoint from(header->sectionViewportPosition(0) + 5, header->height() / 2);
        const QPoint to(header->sectionViewportPosition(2) + header->sectionSize(2) - 3, header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(header->viewport(), from + (to - from) * step / 8);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
    };
    auto order = [&] {
        QStringList names;
        for (int i = 0; i < grid.Columns().Count(); ++i)
            names << grid.Columns()[i]->FieldName();
        return names;
    };
    const QStringList before = order();
    drag();
    EXPECT_EQ(order(), before) << "titles stay where they are";

    face->SetTitleButtonAllowMove(true);
    EXPECT_TRUE(face->TitleButtonAllowMove());
    EXPECT_TRUE(header->sectionsMovable());
    drag();
    // Dropping ID over ADI's title puts ID in position 2 of the collection.
    EXPECT_EQ(order(), (QStringList{QStringLiteral("KOD"), QStringLiteral("ADI"), QStringLiteral("ID"),
                                    QStringLiteral("TUTAR")}));
    // The header's visual order goes back to logical, since the move went into the collection; row
    // 0 of view column 2 is therefore ID's 5.
    EXPECT_EQ(header->logicalIndex(2), 2) << "the view shows the columns in the collection's order";
    EXPECT_EQ(grid.model()->index(0, 2).data().toString(), QStringLiteral("5"));
}

// UseXPThemes starts on; turning it off redraws the corner as a plain cell filled with the
// palette's button colour.
TEST_F(LayoutFixture, UseXPThemesDrawsTheCornerAsAThemedTitleOrAPlainCell)
{
    IOyDataGrid *face = grid;
    EXPECT_TRUE(face->UseXPThemes());
    face->SetBooleanEditor(false);
    EXPECT_FALSE(face->BooleanEditor());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWidget *corner = grid->CornerButton();
    ASSERT_NE(corner, nullptr);
    const QImage themed = corner->grab().toImage();
    face->SetUseXPThemes(false);
    EXPECT_FALSE(face->UseXPThemes());
    const QImage plain = corner->grab().toImage();
    EXPECT_NE(themed, plain);
    // A pixel two steps in from the bottom-right corner, scaled for high-DPI, avoids the frame
    // edge.
    const QPoint edge = QPoint(corner->width() - 2, corner->height() - 2) * plain.devicePixelRatio();
    EXPECT_EQ(plain.pixelColor(edge), corner->palette().button().color());
}

// --- hooks ----------------------------------------------------------------------------------------

TEST(OyGridHooks, TwoGridsOnOneSourceFreedInEitherOrder)
{
    // Each grid that is Loaded chains the source's OnDataChange and the table's BeforeClose. The
    // form's handlers must still run once per event, and freeing grids in either order must leave
    // the chain whole.
    testsupport::Application();
    for (bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "first grid freed first" : "second grid freed first");
        auto table = MakeCards({{5, "K5", "A", 1}, {6, "K6", "B", 2}, {7, "K7", "C", 3}});
        TDataSource source;
        source.SetDataSet(table.get());
        int formChanges = 0;
        int formCloses = 0;
        source.SetOnDataChange([&](QObject *, TField *) { ++formChanges; });
        table->SetBeforeClose([&](TDataSet *) { ++formCloses; });
        auto a = std::make_unique<TOYRXDBGrid>();
        auto b = std::make_unique<TOYRXDBGrid>();
        // Bound to the source but never Loaded, so freeing it must not unhook anything.
        auto fullScreen = std::make_unique<TOYRXDBGrid>(); // never loaded, never hooked
        for (TOYRXDBGrid *g : {a.get(), b.get(), fullScreen.get()})
            g->SetDataSource(&source);
        a->Loaded();
        b->Loaded();
        table->Next();
        // Two Loaded grids, yet a single record move reaches the form's handler once.
        EXPECT_EQ(formChanges, 1) << "both grids chain the form's handler once";
        fullScreen.reset();
        table->Next();
        EXPECT_EQ(formChanges, 2) << "a grid that never hooked takes nothing away";

        (firstGoesFirst ? a : b).reset();
        table->Prior();
        EXPECT_EQ(formChanges, 3);
        (firstGoesFirst ? b : a).reset();
        table->Prior();
        EXPECT_EQ(formChanges, 4);

        // After both grids are gone, closing reaches the form's own BeforeClose exactly once.
        table->Close();
        EXPECT_EQ(formCloses, 1) << "the form's BeforeClose is back and called once";
    }
}

// Only the first Loaded grid hooks the table's BeforeClose, so only grid a stores its filter on
// close. The form's handler still runs once.
TEST(OyGridHooks, OnlyTheFirstGridHooksBeforeClose)
{
    testsupport::Application();
    auto table = MakeCards({{5, "K5", "A", 1}, {7, "K7", "C", 3}});
    TDataSource source;
    source.SetDataSet(table.get());
    int formCloses = 0;
    table->SetBeforeClose([&](TDataSet *) { ++formCloses; });
    TOYRXDBGrid a, b;
    for (TOYRXDBGrid *g : {&a, &b}) {
        g->SetDataSource(&source);
        g->SetOptions(g->Options() | dgMultiSelect);
        g->SetF_FieldOrigin(QStringLiteral("C.ID"));
        g->SetF_FilterGroup(QStringLiteral("G"));
        g->Loaded();
        // Moves to record 5 before marking the current row selected in each grid, so both
        // selections hold key 5.
        table->First();
        g->SelectedRows().SetCurrentRowSelected(true);
    }
    table->Close();
    EXPECT_EQ(formCloses, 1);
    // The stored clause again puts -1 ahead of the key.
    EXPECT_EQ(a.GetSelectedFilterCode(QStringLiteral("G")), QStringLiteral(" AND C.ID IN (-1,5)"));
    EXPECT_EQ(b.LastFilterCode(), QString()) << "the second grid's hook was never installed";
}

} // namespace

// --- over a real query ---------------------------------------------------------------------------

namespace {

class FirebirdGrid : public testsupport::FirebirdQueryTest<>
{
};

// The grid is Loaded over an open query before SetOyGenel1. The layout file written in between is
// then what SetOyGenel1 applies, on real field names.
TEST_F(FirebirdGrid, LoadsTheUsersLayoutOverARealQuery)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString previousExe = TUtils::Folder()->ExeFileName();
    TUtils::Folder()->SetExePath(dir.path() + QStringLiteral("/app/prog"));
    {
        TOyGenelCmp genel;
        query.SetSQLText(QStringLiteral("SELECT BLKODU, KODU, ADI FROM CARI ORDER BY BLKODU"));
        query.Open();
        TDataSource source;
        source.SetDataSet(&query);
        QWidget form;
        form.resize(500, 300);
        auto *grid = new TOYRXDBGrid(&form);
        grid->setObjectName(QStringLiteral("GridCari"));
        grid->resize(480, 280);
        grid->SetDataSource(&source);
        grid->Loaded();
        const QString folder = dir.path() + QStringLiteral("/app/Settings/Ini/Grid/");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(testsupport::WriteFileBytes(
            folder + QStringLiteral("QWidget_GridCari.agr"),
            "\xEF\xBB\xBF[ADI]\r\nINDEX=0\r\nWIDTH=150\r\nFONT_BOLD=1\r\n[SELFGRID]\r\nFIXEDCOLS=1\r\n"));
        grid->SetOyGenel1(&genel);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

        QStringList order;
        for (int i = 0; i < grid->Columns().Count(); ++i)
            order << grid->Columns()[i]->FieldName();
        // ADI's INDEX=0 moves it first; the other columns keep the query's order.
        EXPECT_EQ(order, QStringList({"ADI", "BLKODU", "KODU"}));
        EXPECT_EQ(grid->Columns()[0]->Width(), 150);
        EXPECT_TRUE(grid->Columns()[0]->Font().Font.bold());
        ASSERT_NE(grid->FrozenView(), nullptr);
        // One fixed column makes the frozen view as wide as ADI's 150.
        EXPECT_EQ(grid->FrozenView()->width(), 150);
        const QStringList names = db.IsqlValues(QStringLiteral("SELECT ADI FROM CARI ORDER BY BLKODU;"));
        ASSERT_FALSE(names.isEmpty());
        // Column 0 now shows ADI, so row 1 must match the second name the database returns outside
        // the grid.
        EXPECT_EQ(grid->model()->index(1, 0).data().toString(), names.value(1));
        // The designed layout was kept before the user's was applied, so ADI is still third there.
        EXPECT_EQ(IniFile(folder + QStringLiteral("QWidget_GridCari_o.agr")).readInteger(u"ADI", u"INDEX", -1), 2)
            << "the designed layout keeps the query's order";

        // Closing the query runs the grid's hook; the layout is saved from the columns.
        query.Close();
        // Saved after the close, the width comes from the columns and stays 150.
        grid->Save();
        EXPECT_EQ(IniFile(folder + QStringLiteral("QWidget_GridCari.agr")).readInteger(u"ADI", u"WIDTH", 0), 150);
    }
    TUtils::Folder()->SetExePath(previousExe);
}

} // namespace
