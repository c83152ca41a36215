/*
 * Tests the grid, form and control helpers of TOyGenelCmp on real Qt widgets. Two IOyDataGrid
 * implementations are used: FakeGrid records what the helpers set on it, and TableGrid is a
 * QTableView whose columns, visibility, rows and cell positions can be checked. GridHelpersTest
 * points the program folder into a temporary directory before each test. Tests that change
 * process-wide settings, such as the full-screen factory and the main form, put the old values
 * back at the end. Helpers that open a modal dialog or menu are answered from a timer or a dialog
 * answerer, because the call returns only after the window closes.
 */
#include "OyGenelU.h"

#include "FamilyColor.h"
#include "HelperOyUtils.h"
#include "MainForm.h"
#include "OyGridColumns.h"
#include "OyMdiForms.h"
#include "controls/ControlsTestSupport.h"
#include "sComboBox.h"
#include "sDBDateEdit.h"
#include "OyLangComboBox.h"
#include "OyMemoryData.h"
#include "OyTempData.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A data grid that records what the general services set on it.
class FakeGrid : public QWidget, public IOyDataGrid
{
public:
    using QWidget::QWidget;

    void AddColumn(const TOyGridColumnDef &Column) override { columns.append(Column); }
    QWidget *GridWidget() override { return this; }
    int ColumnCount() const override { return int(columns.size()); }
    TOyGridColumnDef ColumnAt(int Index) const override { return columns.at(Index); }
    bool ColumnVisible(int) const override { return true; }
    void SetColumnVisible(int, bool) override {}
    void DeleteColumn(int Index) override { columns.removeAt(Index); }
    platform::TDataSource *GridDataSource() const override { return nullptr; }
    platform::TDataSet *GridDataSet() const override { return nullptr; }
    platform::TField *GridSelectedField() const override { return nullptr; }
    QString GetSelectedFilterCode(const QString &) const override { return QString(); }
    QString F_FilterGroup() const override { return QString(); }
    QString F_FieldOrigin() const override { return QString(); }
    void RaporGridSakla() override { ++raporGridSakla; }
    void SetOyGenel1(TOyGenelCmp *OyGenel) override { oyGenel = OyGenel; }
    void SetKeyVK_END(bool Value) override { keyVkEnd = Value; }

    // Every column passed to AddColumn, in order; DeleteColumn removes by index.
    QList<TOyGridColumnDef> columns;
    TOyGenelCmp *oyGenel = nullptr;
    // Empty until SetKeyVK_END is called, so a test can tell "never set" apart from false.
    std::optional<bool> keyVkEnd;
    // The number of RaporGridSakla calls.
    int raporGridSakla = 0;
};

class GridHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Paths the helpers derive from the program's location now fall inside the temporary
        // directory.
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program/prog")));
    }

    // Declared first, so it is constructed before the temporary directory and the object under
    // test.
    testsupport::ApplicationFirst app;
    QTemporaryDir dir;
    TOyGenelCmp genel;
};

// --- spreadsheet column letters ----------------------------------------------------------

TEST(GridCollNameBul, BijectiveBase26)
{
    // Bijective base 26 has no zero digit. For example 27 = 1·26 + 1 gives "AA", 703 = 26² + 26 +
    // 1 gives "AAA", and 16384 = 24·676 + 6·26 + 4 gives "XFD". Zero and negative numbers give
    // empty text.
    const struct
    {
        int column;
        const char *letters;
    } cases[] = {{1, "A"},    {26, "Z"},   {27, "AA"},  {52, "AZ"},   {53, "BA"},    {676, "YZ"},
                 {677, "ZA"}, {702, "ZZ"}, {703, "AAA"}, {1353, "AZA"}, {16384, "XFD"}, {0, ""}, {-3, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(TOyGenelCmp::GridCollNameBul(c.column), QString::fromLatin1(c.letters)) << c.column;
}

// --- combo-box drop-down width -----------------------------------------------------------

TEST(AutoDropDownWidth, ATextRaisesItOnlyPastTheMargin)
{
    // The width starts at the first text plus 40. A later text wider than the width reached so far
    // raises it to that text plus 40, and a text at or below it changes nothing. So {100,130}
    // gives 140, {100,150} gives 190, and {100,140} stays at 140.
    const struct
    {
        const char *what;
        QList<int> widths;
        int expected;
    } cases[] = {
        {"no items", {}, 0},
        {"second within the margin", {100, 130}, 140},
        {"second past the margin", {100, 150}, 190},
        {"narrower later ones", {200, 30, 50}, 240},
        {"equal to the reached width", {100, 140}, 140},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TOyGenelCmp::AutoDropDownWidth(c.widths), c.expected) << c.what;
}

// The texts are measured in the form's 15-point font, and the list view's minimum width must equal
// AutoDropDownWidth of those widths. Because of the 40-pixel margin, that is wider than the
// longest text.
TEST_F(GridHelpersTest, ComboDropDownWidensTheListToItsTexts)
{
    QWidget form;
    QFont font = form.font();
    font.setPointSize(15);
    form.setFont(font);
    auto *combo = new QComboBox(&form);
    const QStringList items{QStringLiteral("kısa"), QStringLiteral("çok daha uzun bir seçenek metni"),
                            QStringLiteral("orta uzunluk")};
    combo->addItems(items);
    QList<int> widths;
    for (const QString &item : items)
        widths << QFontMetrics(font).horizontalAdvance(item);
    TOyGenelCmp::ComboDropDown(combo);
    EXPECT_EQ(combo->view()->minimumWidth(), TOyGenelCmp::AutoDropDownWidth(widths));
    EXPECT_GT(combo->view()->minimumWidth(), widths.at(1)) << "measured in the form's font";
    TOyGenelCmp::ComboDropDown(nullptr); // no combo box: nothing
}

// --- enabling the controls of a container ------------------------------------------------

TEST_F(GridHelpersTest, ControlsEnabledReachesOnlyTheDirectChildren)
{
    // Only direct children are switched. The grandchild edit gets no WA_ForceDisabled of its own
    // and is disabled only through its parent. The edit's base color changes with the state, while
    // the check box keeps its original color.
    QWidget panel;
    auto *edit = new QLineEdit(&panel);
    auto *check = new QCheckBox(&panel);
    auto *inner = new QWidget(&panel);
    auto *innerEdit = new QLineEdit(inner);
    const QColor checkBase = check->palette().color(QPalette::Active, QPalette::Base);

    TOyGenelCmp::ControlsEnabled(&panel, false);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    EXPECT_FALSE(innerEdit->testAttribute(Qt::WA_ForceDisabled)) << "a grandchild follows its parent only";
    EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Base),
              platform::FamilyColorToQColor(qint32(0xFF00000F)));
    EXPECT_EQ(check->palette().color(QPalette::Active, QPalette::Base), checkBase) << "a check box keeps its look";

    TOyGenelCmp::ControlsEnabled(&panel, true);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(innerEdit->isEnabled());
    EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Base),
              platform::FamilyColorToQColor(qint32(0xFF000005)));
}

// Child actions of a plain QObject and actions added to a widget are both reached. An action that
// is invisible at the time is not disabled, and a null container is ignored.
TEST_F(GridHelpersTest, ActionListEnabledLeavesInvisibleActionsAlone)
{
    QObject list;
    auto *shown = new QAction(QStringLiteral("Kaydet"), &list);
    auto *hidden = new QAction(QStringLiteral("Sil"), &list);
    hidden->setVisible(false);
    TOyGenelCmp::ActionListEnabled(&list, false);
    EXPECT_FALSE(shown->isEnabled());
    hidden->setVisible(true);
    EXPECT_TRUE(hidden->isEnabled()) << "an invisible action was left alone";
    QWidget holder;
    auto *widgetAction = new QAction(QStringLiteral("Yazdır"), &holder);
    holder.addAction(widgetAction);
    TOyGenelCmp::ActionListEnabled(&holder, false);
    EXPECT_FALSE(widgetAction->isEnabled()) << "a widget's own actions";
    TOyGenelCmp::ActionListEnabled(nullptr, true);
}

// --- the form key filter -------------------------------------------------------------------

TEST_F(GridHelpersTest, KeyPressKontrolSwallowsQuotesAndTurnsEnterIntoTab)
{
    // A quote is swallowed by setting the key to QChar(0), and other characters pass unchanged
    // with focus kept. Enter is also swallowed and moves focus to the next edit; qWaitFor polls
    // for up to two seconds until the second edit has focus.
    testsupport::TestWindow form;
    auto *first = form.Add(new QLineEdit);
    auto *second = form.Add(new QLineEdit);
    ASSERT_TRUE(form.ShowActive());
    ASSERT_TRUE(testsupport::FocusByTab(first));

    QChar key = u'\'';
    genel.KeyPressKontrol(&form, key);
    EXPECT_EQ(key, QChar(0));
    key = u'a';
    genel.KeyPressKontrol(&form, key);
    EXPECT_EQ(key, u'a') << "other characters pass";
    EXPECT_TRUE(first->hasFocus());

    key = u'\r';
    genel.KeyPressKontrol(&form, key);
    EXPECT_EQ(key, QChar(0));
    EXPECT_TRUE(QTest::qWaitFor([second] { return second->hasFocus(); }, 2000)) << "Enter moves on";
}

// While the combo's list is open, Enter passes untouched. Once the list is closed, the same Enter
// key is swallowed and focus moves on.
TEST_F(GridHelpersTest, KeyPressKontrolLeavesEnterToAnOpenComboList)
{
    testsupport::TestWindow form;
    auto *combo = form.Add(new QComboBox);
    form.Add(new QLineEdit);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_TRUE(form.ShowActive());
    ASSERT_TRUE(testsupport::FocusByTab(combo));
    combo->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([combo] { return combo->view()->isVisible(); }, 2000));
    QChar key = u'\r';
    genel.KeyPressKontrol(&form, key);
    EXPECT_EQ(key, u'\r');
    combo->hidePopup();
    ASSERT_TRUE(QTest::qWaitFor([combo] { return !combo->view()->isVisible(); }, 2000));
    genel.KeyPressKontrol(&form, key);
    EXPECT_EQ(key, QChar(0)) << "a closed list moves on";
}

// --- tool-button drop-down -----------------------------------------------------------------

TEST_F(GridHelpersTest, SendDropdownMsgOpensTheMenuOfAUsableButton)
{
    // The menu opens its own loop, so the call returns only after the timer closes it. shown
    // counts each aboutToShow: a usable button opens the menu once, a disabled or hidden button
    // opens nothing, and a null button is ignored.
    testsupport::TestWindow form;
    auto *button = form.Add(new QToolButton);
    QMenu menu;
    menu.addAction(QStringLiteral("Excel"));
    button->setMenu(&menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    ASSERT_TRUE(form.ShowActive());
    int shown = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] {
        ++shown;
        // The menu runs its own loop; close it once it is up.
        QTimer::singleShot(0, &menu, [&menu] { menu.close(); });
    });
    TOyGenelCmp::SendDropdownMsg(button);
    EXPECT_EQ(shown, 1);
    button->setEnabled(false);
    TOyGenelCmp::SendDropdownMsg(button);
    button->setEnabled(true);
    button->hide();
    TOyGenelCmp::SendDropdownMsg(button);
    EXPECT_EQ(shown, 1) << "a disabled or hidden button opens nothing";
    TOyGenelCmp::SendDropdownMsg(nullptr);
}

// --- full screen -----------------------------------------------------------------------------

TEST_F(GridHelpersTest, GridTamEkranShowsTheRegisteredFormModallyAndFreesIt)
{
    // The factory is process-wide, so it is saved first and restored at the end. GridTamEkran must
    // pass the grid and itself to the factory, show the returned dialog modally, and delete it
    // after it closes; the QPointer turns null once the dialog is deleted. The answerer acts only
    // on the dialog this factory made.
    const TGridFullScreenFactory saved = GridFullScreenFactory();
    FakeGrid grid;
    IOyDataGrid *asked = nullptr;
    TOyGenelCmp *askedGenel = nullptr;
    QPointer<QDialog> made;
    SetGridFullScreenFactory([&](IOyDataGrid *Grid, TOyGenelCmp *OyGenel) {
        asked = Grid;
        askedGenel = OyGenel;
        auto form = std::make_unique<QDialog>();
        form->setObjectName(QStringLiteral("K_OyRXDBGridTamEkranF"));
        made = form.get();
        return form;
    });
    bool modal = false;
    testsupport::DialogAnswerer<QDialog> answer([&](QDialog *dialog) {
        if (dialog != made)
            return false;
        modal = dialog->isModal();
        dialog->reject();
        return true;
    });
    genel.GridTamEkran(&grid);
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(asked, static_cast<IOyDataGrid *>(&grid));
    EXPECT_EQ(askedGenel, &genel);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(made.isNull()) << "freed after it closed";
    SetGridFullScreenFactory(saved);
}

// A widget that is not a grid, and a null pointer, never reach the factory. A grid reaches it
// once, but a null dialog shows nothing. An empty factory is not called at all, so the count stays
// 1.
TEST_F(GridHelpersTest, GridTamEkranWithoutAFormOrAGridDoesNothing)
{
    const TGridFullScreenFactory saved = GridFullScreenFactory();
    int made = 0;
    SetGridFullScreenFactory([&](IOyDataGrid *, TOyGenelCmp *) {
        ++made;
        return std::unique_ptr<QDialog>();
    });
    QWidget notAGrid;
    genel.GridTamEkran(&notAGrid);
    genel.GridTamEkran(nullptr);
    EXPECT_EQ(made, 0);
    FakeGrid grid;
    genel.GridTamEkran(&grid); // the factory declines: nothing shows
    EXPECT_EQ(made, 1);
    SetGridFullScreenFactory({});
    genel.GridTamEkran(&grid);
    EXPECT_EQ(made, 1);
    SetGridFullScreenFactory(saved);
}

// --- the form display's set-up --------------------------------------------------------------

struct PrepareCase
{
    // The form's object name; exportGraphics is the Oy_ExportGraphics value the test expects for
    // that name.
    const char *formName;
    bool vkEnd;
    bool hasOwner;
    bool exportGraphics;
};

class PrepareFormComponents : public GridHelpersTest, public ::testing::WithParamInterface<PrepareCase>
{
};

// Grids are found at any depth, both directly on the form and inside a panel. Each grid gets the
// object under test, the VK_END flag, themes and the boolean editor off, and title-button moving
// on. RaporGridSakla is called once only when the form has an owner.
TEST_P(PrepareFormComponents, SetsUpEveryGridOfTheForm)
{
    const PrepareCase &c = GetParam();
    QWidget form;
    form.setObjectName(QString::fromLatin1(c.formName));
    auto *direct = new FakeGrid(&form);
    auto *panel = new QWidget(&form);
    auto *nested = new FakeGrid(panel);
    genel.PrepareFormComponents(&form, c.vkEnd, c.hasOwner);
    for (FakeGrid *grid : {direct, nested}) {
        EXPECT_EQ(grid->oyGenel, &genel);
        EXPECT_EQ(grid->keyVkEnd, c.vkEnd);
        EXPECT_FALSE(grid->UseXPThemes());
        EXPECT_FALSE(grid->BooleanEditor());
        EXPECT_TRUE(grid->TitleButtonAllowMove());
        EXPECT_EQ(grid->raporGridSakla, c.hasOwner ? 1 : 0);
        EXPECT_EQ(grid->Oy_ExportGraphics(), c.exportGraphics);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PrepareFormComponents,
                         ::testing::Values(PrepareCase{"f_StokListe", true, false, true},
                                           PrepareCase{"F_CariListe", false, true, true},
                                           PrepareCase{"K_StokKart", true, true, false},
                                           PrepareCase{"fStok", false, false, false}),
                         [](const auto &info) { return std::string(info.param.formName); });

// A combo box without a drop-down handler gets one that widens its list, while one that already
// has a handler keeps it. A read-only date edit is made editable.
TEST_F(GridHelpersTest, PrepareFormComponentsHooksCombosAndDateEdits)
{
    QWidget form;
    auto *plain = new TsComboBox(&form);
    auto *own = new TsComboBox(&form);
    int ownCalls = 0;
    own->SetOnDropDown([&ownCalls](QObject *) { ++ownCalls; });
    auto *date = new TsDBDateEdit(&form);
    date->SetReadOnly(true);
    genel.PrepareFormComponents(&form, false, false);
    ASSERT_TRUE(plain->OnDropDown());
    plain->addItems({QStringLiteral("a"), QStringLiteral("uzun bir seçenek")});
    plain->OnDropDown()(plain);
    EXPECT_GT(plain->view()->minimumWidth(), 40) << "the drop-down widens the list";
    own->OnDropDown()(own);
    EXPECT_EQ(ownCalls, 1) << "a form's own handler stays";
    EXPECT_FALSE(date->ReadOnly());
}

// --- sizing a child form ---------------------------------------------------------------------

class FormSizeTest : public GridHelpersTest
{
protected:
    // Registers a 1000×700 main window with an MDI area as the main form, then adds a 300×200
    // child form as a subwindow at (40, 30). The sizing tests measure against the area's viewport.
    void SetUp() override
    {
        GridHelpersTest::SetUp();
        area = new QMdiArea;
        main.setCentralWidget(area);
        main.resize(1000, 700);
        platform::SetMainForm(&main);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        form = new QWidget;
        form->resize(300, 200);
        sub = oymdi::AddMdiForm(form);
        ASSERT_NE(sub, nullptr);
        sub->resize(300, 200);
        sub->move(40, 30);
        sub->show();
    }
    // Clears the registration before the main window member is destroyed, so no later test sees a
    // deleted main form.
    void TearDown() override { platform::SetMainForm(nullptr); }

    QMainWindow main;
    QMdiArea *area = nullptr;
    QWidget *form = nullptr;
    QMdiSubWindow *sub = nullptr;
};

// The callback must run once with the form and its mode. The subwindow then sits at the origin, 5
// pixels narrower and 28 pixels shorter than the viewport, without maximize or close buttons, and
// still visible.
TEST_F(FormSizeTest, FitWithoutButtons)
{
    QList<TOyFormGosterimTipi> seen;
    genel.OnFormBoyutlandir = [&](QWidget *Form, TOyFormGosterimTipi Mode, bool) {
        EXPECT_EQ(Form, form);
        seen << Mode;
    };
    const QSize client = area->viewport()->size();
    genel.FormBoyutlandir(form, ofgtSigdirBaslikGizle, false);
    EXPECT_EQ(seen, QList<TOyFormGosterimTipi>{ofgtSigdirBaslikGizle});
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    EXPECT_EQ(sub->width(), client.width() - 5);
    EXPECT_EQ(sub->height(), client.height() - 28);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(sub->isVisible());
}

// With the 31-pixel tab strip set, the subwindow is 36 pixels shorter than the viewport. The
// maximize button is offered, but only a true third argument maximizes.
TEST_F(FormSizeTest, FitLeavesRoomForTheTabStrip)
{
    QWidget tabs;
    tabs.resize(400, 31);
    genel.TabMenu = &tabs;
    genel.FormBoyutlandir(form, ofgtSigdir, false);
    EXPECT_EQ(sub->height(), area->viewport()->height() - 36);
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(sub->isMaximized());
    genel.FormBoyutlandir(form, ofgtSigdir, true);
    EXPECT_TRUE(sub->isMaximized());
}

// The designed 300×200 becomes the minimum size. The subwindow fills the viewport less one
// scroll-bar extent plus 5 pixels in width and 20 in height, and a later resize to 100×80 is held
// at the minimum.
TEST_F(FormSizeTest, DesignedSizeIsTheLeast)
{
    genel.FormBoyutlandir(form, ofgtOrjBoyut, false);
    EXPECT_EQ(sub->minimumSize(), QSize(300, 200));
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
    const int bar = sub->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(sub->width(), area->viewport()->width() - bar - 5);
    EXPECT_EQ(sub->height(), area->viewport()->height() - bar - 20);
    sub->resize(100, 80);
    EXPECT_EQ(sub->size(), QSize(300, 200)) << "never smaller than designed";
}

// In the null mode, with FormMaximized set, the subwindow is only moved to the origin and keeps
// its 300×200 size.
TEST_F(FormSizeTest, NullModeOnlyMovesTheForm)
{
    genel.FormMaximized = true;
    genel.FormGosterimTipi = ofgtNull;
    genel.FormBoyutlandirA(form);
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    EXPECT_EQ(sub->size(), QSize(300, 200));
}

} // namespace

// --- column, height, cell and title-click helpers on a table grid -----------------------

namespace {

// A table view that is a data grid: columns with field names and visibility, rows from
// the dataset's record count; the user's layout hides the fields in userHidden.
class TableGrid : public QTableView, public IOyDataGrid
{
public:
    // With no frame and no headers, cell (0,0) starts at the view's own top-left corner, and each
    // row is 20 pixels high; the cell-position test depends on both.
    explicit TableGrid(QWidget *parent = nullptr) : QTableView(parent)
    {
        setModel(&model);
        setFrameShape(QFrame::NoFrame);
        horizontalHeader()->hide();
        verticalHeader()->hide();
        verticalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setDefaultSectionSize(20);
    }

    // Each new column is visible and 50 pixels wide, and the model's column count follows the
    // list.
    void AddColumn(const TOyGridColumnDef &Column) override
    {
        columns.append(Column);
        visible.append(true);
        model.setColumnCount(int(columns.size()));
        setColumnWidth(int(columns.size()) - 1, 50);
    }
    QWidget *GridWidget() override { return this; }
    int ColumnCount() const override { return int(columns.size()); }
    TOyGridColumnDef ColumnAt(int Index) const override { return columns.at(Index); }
    bool ColumnVisible(int Index) const override { return visible.at(Index); }
    void SetColumnVisible(int Index, bool Visible) override { visible[Index] = Visible; }
    void DeleteColumn(int Index) override
    {
        columns.removeAt(Index);
        visible.removeAt(Index);
    }
    platform::TDataSource *GridDataSource() const override { return source; }
    platform::TDataSet *GridDataSet() const override { return source ? source->DataSet() : nullptr; }
    platform::TField *GridSelectedField() const override { return nullptr; }
    QString GetSelectedFilterCode(const QString &) const override { return QString(); }
    QString F_FilterGroup() const override { return QString(); }
    QString F_FieldOrigin() const override { return QString(); }
    // The user's layout hides exactly the field names in userHidden.
    bool GetUserColVisible(const QString &FieldName) const override { return !userHidden.contains(FieldName); }
    void SetOyGenel1(TOyGenelCmp *) override {}
    void SetKeyVK_END(bool) override {}

    // The view's model; it is a member, so it lives exactly as long as the view.
    QStandardItemModel model;
    QList<TOyGridColumnDef> columns;
    // One visibility flag per column, kept at the same index as columns.
    QList<bool> visible;
    QStringList userHidden;
    // Set by each test; the grid does not own it, and a null source means no dataset.
    platform::TDataSource *source = nullptr;
};

// Writes each key event the object gets as "+Key" or "-Key", " alt" with Alt held.
class KeyRecorder : public QObject
{
public:
    // Installs itself as an event filter on the target; the referenced list must outlive the
    // recorder.
    KeyRecorder(QObject *target, QStringList &seen) : m_seen(seen) { target->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(e);
            // For example, a Down press with Alt held is written as "+Down alt".
            m_seen << QStringLiteral("%1%2%3")
                          .arg(e->type() == QEvent::KeyPress ? QStringLiteral("+") : QStringLiteral("-"))
                          .arg(QKeySequence(key->key()).toString())
                          .arg(key->modifiers() & Qt::AltModifier ? QStringLiteral(" alt") : QString());
        }
        // Returning false lets every event go on to the target.
        return false;
    }

private:
    QStringList &m_seen;
};

// Each column is built from the field name twice; the view owns the grid through its parent.
TableGrid *GridWithFields(QWidget *parent, const QStringList &fields)
{
    auto *grid = new TableGrid(parent);
    for (const QString &field : fields)
        grid->AddColumn({field, field});
    return grid;
}

QStringList FieldsOf(const TableGrid &grid)
{
    QStringList fields;
    for (const TOyGridColumnDef &column : grid.columns)
        fields << column.FieldName;
    return fields;
}

} // namespace

// Column 0 (KOD) is hidden, so a search limited to visible columns finds the second KOD at index
// 2. Names must match exactly, including case, and the first match wins. GriddeAlanBulCol agrees
// with the unlimited search and gives -1 for a widget that is no grid.
TEST_F(GridHelpersTest, ColumnLookupIsExactAndMayAskForVisibleColumns)
{
    QWidget form;
    TableGrid *grid = GridWithFields(&form, {"KOD", "ADI", "KOD", "adi"});
    grid->SetColumnVisible(0, false);
    const struct
    {
        const char *what;
        const char *field;
        bool visibleOnly;
        int index;
    } cases[] = {
        {"first column of the field, hidden or not", "KOD", false, 0},
        {"the first visible one", "KOD", true, 2},
        {"case counts", "adi", false, 3},
        {"case counts the other way", "ADI", false, 1},
        {"no such field", "TUTAR", false, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TOyGenelCmp::GriddeAlanBulIndex(grid, QString::fromLatin1(c.field), c.visibleOnly), c.index);
        if (!c.visibleOnly)
            EXPECT_EQ(TOyGenelCmp::GriddeAlanBulCol(grid, QString::fromLatin1(c.field)), c.index);
    }
    EXPECT_EQ(TOyGenelCmp::GriddeAlanBulCol(&form, QStringLiteral("KOD")), -1) << "a widget that is no grid";
}

// GriddeAlanSakla changes only the first column of a field, and showing a column still respects
// the user's layout, so TUTAR stays hidden. GriddeAlanSaklaA changes every column of each named
// field, so both KOD columns switch. GriddeAlanSil removes all columns of the listed fields.
TEST_F(GridHelpersTest, HidingColumnsFollowsTheFlagAndTheUsersLayout)
{
    QWidget form;
    TableGrid *grid = GridWithFields(&form, {"KOD", "ADI", "KOD", "TUTAR"});
    grid->userHidden = {QStringLiteral("TUTAR")};

    TOyGenelCmp::GriddeAlanSakla(grid, QStringLiteral("KOD"), false);
    EXPECT_EQ(grid->visible, (QList<bool>{false, true, true, true})) << "only the first KOD column";
    TOyGenelCmp::GriddeAlanSakla(grid, QStringLiteral("TUTAR"), true);
    EXPECT_FALSE(grid->visible[3]) << "the user's layout hides TUTAR, so it is not shown";

    TOyGenelCmp::GriddeAlanSaklaA(grid, {QStringLiteral("KOD"), QStringLiteral("ADI")}, false);
    EXPECT_EQ(grid->visible, (QList<bool>{false, false, false, false}));
    TOyGenelCmp::GriddeAlanSaklaA(grid, {QStringLiteral("KOD"), QStringLiteral("TUTAR")}, true);
    EXPECT_EQ(grid->visible, (QList<bool>{true, false, true, false}));

    TOyGenelCmp::GriddeAlanSil(grid, {QStringLiteral("KOD"), QStringLiteral("TUTAR")});
    EXPECT_EQ(FieldsOf(*grid), QStringList{QStringLiteral("ADI")});
}

// The expected height is 21 pixels for each record plus one row, with at least two rows, plus 15.
// For example, 3 records give 21·4 + 15 = 99. Extra room is added on top, and with parentVar the
// holder also gets the grid's top of 30 (99 + 30 = 129). A maximum below the result caps it: 10
// records would give 246, so 100.
TEST_F(GridHelpersTest, GridHeightFollowsTheRecordCount)
{
    const struct
    {
        const char *what;
        int records;
        bool parentVar;
        int extra;
        int maxHeight;
        int expected;
    } cases[] = {
        {"three records: four rows of 21", 3, false, 0, 0, 21 * 4 + 15},
        {"no records: two rows", 0, false, 0, 0, 21 * 2 + 15},
        {"extra room is added", 1, false, 7, 0, 21 * 2 + 7 + 15},
        {"the parent also gets the grid's top", 3, true, 0, 0, 21 * 4 + 30 + 15},
        {"a limit caps it", 10, false, 0, 100, 100},
        {"a limit above the height changes nothing", 1, false, 0, 500, 21 * 2 + 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget form;
        form.resize(400, 600);
        auto *holder = new QWidget(&form);
        holder->setGeometry(0, 0, 300, 400);
        TableGrid *grid = GridWithFields(holder, {"KOD"});
        grid->setGeometry(0, 30, 200, 50);
        TOyMemoryData table;
        table.FieldDefs().Add(QStringLiteral("KOD"), platform::ftInteger);
        table.CreateDataSet();
        for (int i = 0; i < c.records; ++i)
            table.AppendRecord({i});
        platform::TDataSource source;
        source.SetDataSet(&table);
        grid->source = &source;
        TOyGenelCmp::GridParentYukseklikAyarla(grid, c.parentVar, c.extra, c.maxHeight);
        EXPECT_EQ((c.parentVar ? holder : static_cast<QWidget *>(grid))->height(), c.expected);
        EXPECT_EQ(c.parentVar ? grid->height() : holder->height(), c.parentVar ? 50 : 400) << "the other stays";
    }
}

// All 60 rows of the reopened table count: 21·(60 + 1) + 15. The data source must be enabled again
// after the helper has run.
TEST_F(GridHelpersTest, GridHeightFetchesEveryRowOfALibraryQuery)
{
    TOyTempData table;
    table.SetDatabaseName(dir.filePath(QStringLiteral("rows.db")));
    table.SetTableName(QStringLiteral("ROWS_T"));
    table.SetDatabaseDelete(false);
    table.SetTableDelete(false);
    table.CreateField(&platform::TAutoIncField::staticMetaObject, QStringLiteral("ID"));
    table.CreateField(&platform::TIntegerField::staticMetaObject, QStringLiteral("N"));
    for (int i = 0; i < 60; ++i) {
        table.Append();
        table.FieldByName(QStringLiteral("N"))->SetAsInteger(i);
        table.Post();
    }
    table.Close();
    table.Open();
    QWidget form;
    TableGrid *grid = GridWithFields(&form, {"N"});
    platform::TDataSource source;
    source.SetDataSet(&table);
    grid->source = &source;
    TOyGenelCmp::GridParentYukseklikAyarla(grid, false, 0, 0);
    EXPECT_EQ(grid->height(), 21 * 61 + 15);
    EXPECT_TRUE(source.Enabled()) << "the data source is switched on again";
}

TEST_F(GridHelpersTest, GridXYIsBelowTheCurrentCell)
{
    QWidget form;
    form.resize(400, 300);
    TableGrid *grid = GridWithFields(&form, {"KOD", "ADI", "TUTAR"});
    grid->model.setRowCount(4);
    grid->setGeometry(10, 15, 300, 200);
    form.show();
    grid->setCurrentIndex(grid->model.index(1, 1));
    // Column 1 starts at 50, row 1 at 20; 2 pixels in, one row height + 2 down.
    EXPECT_EQ(TOyGenelCmp::GridXY(grid, false), QPoint(10 + 50 + 2, 15 + 20 + 20 + 2));
    // With true, the same point inside the grid is mapped to screen coordinates instead of the
    // form's.
    EXPECT_EQ(TOyGenelCmp::GridXY(grid, true), grid->mapToGlobal(QPoint(50 + 2, 20 + 20 + 2)));
    EXPECT_EQ(TOyGenelCmp::GridXY(&form, false), QPoint()) << "no grid";
}

// The field's origin, with its quotes removed, is matched without regard to case against the
// combo's field list, so "C"."ADI" selects C.ADI at index 2. The filter action runs only when the
// selection changes. An origin missing from the list selects -1. A field ending in _C sorts by the
// field without the suffix, so KOD_C selects c.kod.
TEST_F(GridHelpersTest, TitleClickChoosesTheSortOfTheClickedField)
{
    const struct
    {
        const char *what;
        const char *field;
        int startIndex;
        int index;
        bool filters;
    } cases[] = {
        {"a quoted origin selects its entry and runs the filter", "ADI", 0, 2, true},
        {"the same choice again does not filter", "ADI", 2, 2, false},
        {"an origin the combo lacks selects nothing", "TUTAR", 1, -1, false},
        {"a display field ending in _C sorts by its source", "KOD_C", 0, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TOyMemoryData table;
        table.FieldDefs().Add(QStringLiteral("KOD"), platform::ftString, 10);
        table.FieldDefs().Add(QStringLiteral("ADI"), platform::ftString, 10);
        table.FieldDefs().Add(QStringLiteral("TUTAR"), platform::ftFloat);
        table.FieldDefs().Add(QStringLiteral("KOD_C"), platform::ftString, 10);
        table.CreateDataSet();
        table.FieldByName(QStringLiteral("KOD"))->SetOrigin(QStringLiteral("\"C\".\"KOD\""));
        table.FieldByName(QStringLiteral("ADI"))->SetOrigin(QStringLiteral("\"C\".\"ADI\""));
        table.FieldByName(QStringLiteral("TUTAR"))->SetOrigin(QStringLiteral("C.TUTAR"));
        TOyLangComboBox combo;
        combo.addItems({QStringLiteral(" "), QStringLiteral("Kod"), QStringLiteral("Adı")});
        combo.SetFieldList({QString(), QStringLiteral("c.kod"), QStringLiteral("C.ADI")});
        combo.setCurrentIndex(c.startIndex);
        QAction filter;
        int runs = 0;
        QObject::connect(&filter, &QAction::triggered, [&runs] { ++runs; });
        TOyGenelCmp::GridTitleClick(&table, &combo, table.FieldByName(QString::fromLatin1(c.field)), &filter);
        EXPECT_EQ(combo.currentIndex(), c.index);
        EXPECT_EQ(runs, c.filters ? 1 : 0);
    }
}

// sendPostedEvents delivers any queued key events before the check. The focused edit must see F2,
// then Alt pressed, Down pressed and released with Alt held, and finally Alt released.
TEST_F(GridHelpersTest, PickListPopupSendsF2ThenAltDown)
{
    QWidget form;
    auto *edit = new QLineEdit(&form);
    form.show();
    edit->setFocus();
    QStringList seen;
    KeyRecorder recorder(edit, seen);
    TOyGenelCmp::GridPickListAutoPopup(&form);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(seen, (QStringList{"+F2", "+Alt alt", "+Down alt", "-Down alt", "-Alt"}));
}

// Each chosen item is stored followed by "|"; with a block name, the choice is stored in that part
// of the field. Items already stored start on the right list. Cancel returns false and leaves the
// stored text unchanged. For example, moving A from an empty choice stores "A|".
TEST_F(GridHelpersTest, DualListStoresTheChosenItemsEachFollowedByABar)
{
    const struct
    {
        const char *what;
        const char *stored;
        const char *block;
        bool moveFirstLeft;
        bool confirm;
        const char *left;
        const char *right;
        const char *result;
    } cases[] = {
        {"an empty choice, A and B picked", "", "", true, true, "B|C", "A", "A|"},
        {"the stored items start on the right", "B|C|", "", false, true, "A", "B|C", "B|C|"},
        {"cancel keeps the stored value", "B|", "", true, false, "C", "A|B", "B|"},
        {"a named block of the field", "", "SECIM", true, true, "B|C", "A", "A|"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TOyMemoryData table;
        table.FieldDefs().Add(QStringLiteral("AYAR"), platform::ftMemo);
        table.CreateDataSet();
        table.AppendRecord({QString::fromUtf8(c.stored)});
        platform::TField *field = table.FieldByName(QStringLiteral("AYAR"));
        QStringList left, right;
        // The dialog runs its own loop, so this zero-time timer acts inside it. An ASSERT here
        // returns only from the lambda, not from the test.
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            auto *list1 = dialog->findChild<QListWidget *>(QStringLiteral("ListBox1"));
            auto *list2 = dialog->findChild<QListWidget *>(QStringLiteral("ListBox2"));
            ASSERT_TRUE(list1 && list2);
            if (c.moveFirstLeft) {
                list1->setCurrentRow(0);
                list1->item(0)->setSelected(true);
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("IncBtn")), Qt::LeftButton);
            }
            for (int i = 0; i < list1->count(); ++i)
                left << list1->item(i)->text();
            for (int i = 0; i < list2->count(); ++i)
                right << list2->item(i)->text();
            QTest::mouseClick(dialog->findChild<QPushButton *>(c.confirm ? QStringLiteral("OkBtn")
                                                                         : QStringLiteral("CancelBtn")),
                              Qt::LeftButton);
        });
        const QString block = QString::fromLatin1(c.block);
        EXPECT_EQ(genel.DualListAyarla({"A", "B", "C"}, field, block, QStringLiteral("Seçim"),
                                       QStringLiteral("Alanlar"), QStringLiteral("Seçilenler")),
                  c.confirm);
        EXPECT_EQ(left.join(u'|'), QString::fromLatin1(c.left));
        EXPECT_EQ(right.join(u'|'), QString::fromLatin1(c.right));
        // A named block is read back with BlobGetPart instead of as the whole field.
        const QString stored = block.isEmpty() ? field->AsString() : TOyGenelCmp::BlobGetPart(field, block);
        EXPECT_EQ(stored, QString::fromLatin1(c.result));
    }
}
