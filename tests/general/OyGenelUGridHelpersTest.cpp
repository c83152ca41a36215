#include "OyGenelU.h"

#include "FamilyColor.h"
#include "HelperOyUtils.h"
#include "MainForm.h"
#include "OyGridColumns.h"
#include "OyMdiForms.h"
#include "controls/ControlsTestSupport.h"
#include "sComboBox.h"
#include "sDBDateEdit.h"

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

    QList<TOyGridColumnDef> columns;
    TOyGenelCmp *oyGenel = nullptr;
    std::optional<bool> keyVkEnd;
    int raporGridSakla = 0;
};

class GridHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program/prog")));
    }

    testsupport::ApplicationFirst app;
    QTemporaryDir dir;
    TOyGenelCmp genel;
};

// --- spreadsheet column letters ----------------------------------------------------------

TEST(GridCollNameBul, BijectiveBase26)
{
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
    const char *formName;
    bool vkEnd;
    bool hasOwner;
    bool exportGraphics;
};

class PrepareFormComponents : public GridHelpersTest, public ::testing::WithParamInterface<PrepareCase>
{
};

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
    void TearDown() override { platform::SetMainForm(nullptr); }

    QMainWindow main;
    QMdiArea *area = nullptr;
    QWidget *form = nullptr;
    QMdiSubWindow *sub = nullptr;
};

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

TEST_F(FormSizeTest, NullModeOnlyMovesTheForm)
{
    genel.FormMaximized = true;
    genel.FormGosterimTipi = ofgtNull;
    genel.FormBoyutlandirA(form);
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
    EXPECT_EQ(sub->size(), QSize(300, 200));
}

} // namespace
