/*
 * Tests the filter helpers of TOyGenelCmp against real Qt controls. The areas covered are the wait
 * panel that locks a form during a filter run, the SQL text for each filter operator, group
 * membership of filter controls, and collecting and clearing a form's conditions. Further tests
 * cover creating and freeing custom criterion boxes, random sample values, the silent abort,
 * rights on audit columns, and a complete list-form run over Firebird whose rows must equal what
 * isql returns. Every fixture creates the application before any widget and points the program
 * folder into a temporary directory. Most checks are driven by tables of parameter cases, one test
 * per row.
 */
#include "OyGenelU.h"
#include "OyGenelUFilters.h"

#include "Abort.h"
#include "FirebirdTestSupport.h"
#include "FormClass.h"
#include "HelperOyUtils.h"
#include "KeyPressEvent.h"
#include "OYRXDBGrid.h"
#include "OyAdQuery.h"
#include "OyLangComboBox.h"
#include "SerialDate.h"
#include "SqlConnection.h"
#include "TFrame.h"
#include "controls/ControlsTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace {

// Fixture for the wait panel: a 641x481 form plus an action owner holding one visible action and
// one invisible action.
class WaitPanelTest : public ::testing::Test
{
protected:
    // The odd form sizes make the centring round down: (641 - 300) / 2 = 170 and (481 - 74) / 2 =
    // 203, the top-left corner the first test expects.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The executable path lies inside the temporary directory, so anything placed relative to
        // the program folder is removed with it.
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program/prog")));
        form.resize(641, 481);
        // Both actions are children of the actions object, which owns and deletes them.
        save = new QAction(QStringLiteral("Kaydet"), &actions);
        hidden = new QAction(QStringLiteral("Gizli"), &actions);
        // Starts invisible, so the lock and unlock calls should leave its enabled flag untouched.
        hidden->setVisible(false);
    }

    // Only direct children of the form named PanelFILTRE count, so a panel nested deeper would not
    // be found here.
    QList<QFrame *> Panels() const
    {
        return form.findChildren<QFrame *>(QStringLiteral("PanelFILTRE"), Qt::FindDirectChildrenOnly);
    }
    // Returns an empty string when there is no panel or the first panel has no Label1.
    QString PanelText() const
    {
        const QList<QFrame *> panels = Panels();
        auto *label = panels.isEmpty() ? nullptr : panels.first()->findChild<QLabel *>(QStringLiteral("Label1"));
        return label ? label->text() : QString();
    }

    // Declared first so the application exists before the widgets below are built, and is
    // destroyed after them.
    testsupport::ApplicationFirst app;
    QTemporaryDir dir;
    TOyGenelCmp genel;
    QWidget form;
    QObject actions;
    QAction *save = nullptr;
    QAction *hidden = nullptr;
};

// The first start adds one centred 300x74 panel and disables the form and its visible actions. A
// second start adds nothing and keeps the text. The finish removes the panel and enables
// everything again.
TEST_F(WaitPanelTest, OnePanelInTheMiddleWhileTheFormIsLocked)
{
    genel.FFormFiltreBasla(&form, &actions);
    ASSERT_EQ(Panels().size(), 1);
    QFrame *panel = Panels().first();
    // Worked example: x = 170, y = 203, width 300, height 74.
    EXPECT_EQ(panel->geometry(), QRect((641 - 300) / 2, (481 - 74) / 2, 300, 74));
    EXPECT_EQ(PanelText(), QStringLiteral("Lütfen Bekleyiniz..."));
    EXPECT_FALSE(form.isEnabled());
    EXPECT_FALSE(save->isEnabled());

    // The second start passes its own message, yet the panel already shown keeps the default text.
    genel.FFormFiltreBasla(&form, &actions, QStringLiteral("Kayıtlar okunuyor"));
    EXPECT_EQ(Panels().size(), 1) << "a second call adds no panel";
    EXPECT_EQ(PanelText(), QStringLiteral("Lütfen Bekleyiniz...")) << "an existing panel keeps its text";

    genel.FFormFiltreBitir(&form, &actions);
    EXPECT_TRUE(Panels().isEmpty());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(save->isEnabled());
    // Made visible only after the finish, so isEnabled reports its own flag, which neither call
    // touched.
    hidden->setVisible(true);
    EXPECT_TRUE(hidden->isEnabled()) << "an invisible action is left alone";
}

// The caller's message reaches the label. The finish removes every direct child with the panel
// name, including one added by hand.
TEST_F(WaitPanelTest, TheCallersMessageAndEveryPanelRemoved)
{
    // A null action owner is accepted, and only the form is locked.
    genel.FFormFiltreBasla(&form, nullptr, QStringLiteral("Kayıtlar okunuyor"));
    EXPECT_EQ(PanelText(), QStringLiteral("Kayıtlar okunuyor"));
    auto *stray = new QFrame(&form);
    stray->setObjectName(QStringLiteral("PanelFILTRE"));
    ASSERT_EQ(Panels().size(), 2);
    // Called without the action owner, using the default argument.
    genel.FFormFiltreBitir(&form);
    EXPECT_TRUE(Panels().isEmpty()) << "every panel of the name goes";
    EXPECT_TRUE(form.isEnabled());
}

// When K_FiltreForm is set, that form is shown instead of a panel and its RxLabel1 takes the
// message. The calling form and its actions are still locked, and the finish hides the filter form
// again.
TEST_F(WaitPanelTest, TheProgramsOwnFilterFormStandsInForThePanel)
{
    QWidget filterForm;
    auto *label = new QLabel(&filterForm);
    label->setObjectName(QStringLiteral("RxLabel1"));
    genel.K_FiltreForm = &filterForm;

    genel.FFormFiltreBasla(&form, &actions, QStringLiteral("Süzülüyor"));
    EXPECT_TRUE(Panels().isEmpty());
    EXPECT_EQ(label->text(), QStringLiteral("Süzülüyor"));
    EXPECT_TRUE(filterForm.isVisible());
    EXPECT_FALSE(form.isEnabled());
    EXPECT_FALSE(save->isEnabled());

    // A start without text while the filter form is already shown puts the default message back on
    // its label.
    genel.FFormFiltreBasla(&form, &actions);
    EXPECT_EQ(label->text(), QStringLiteral("Lütfen Bekleyiniz...")) << "the shown form takes the new text";

    genel.FFormFiltreBitir(&form, &actions);
    EXPECT_FALSE(filterForm.isVisible());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(save->isEnabled());
}

// A null form must neither crash nor leave the actions disabled.
TEST_F(WaitPanelTest, WithoutAFormNothingFails)
{
    genel.FFormFiltreBasla(nullptr, &actions);
    genel.FFormFiltreBitir(nullptr, &actions);
    EXPECT_TRUE(save->isEnabled());
}


// --- conditions of single values and of group membership -----------------------------

// A table of cases on widgets: the application comes first.
template <class Case>
class WidgetCaseTest : public ::testing::TestWithParam<Case>
{
protected:
    // The application member is constructed before any widget a case creates, and it outlives
    // them.
    testsupport::ApplicationFirst app;
};

// One operator case: the test-name suffix, the filter type, the raw value and the exact SQL
// fragment expected.
struct OperatorCase
{
    const char *name;
    TSQLFilterTypeA type;
    const char16_t *value;
    const char16_t *sql;
};

// The value is always written between single quotes with each apostrophe doubled: O'Brien becomes
// 'O''Brien'. The starts-with forms append %, the contains forms put % on both sides, and the null
// checks drop the value. The injection row shows the whole input staying one quoted literal.
const OperatorCase kOperatorCases[] = {
    {"equal", sftEsitA, u"ab", u"='ab'"},
    {"less", sftKucukA, u"5", u"<'5'"},
    {"greater", sftBuyukA, u"5", u">'5'"},
    {"not_equal", sftEsitDegilA, u"O'Brien", u"<>'O''Brien'"},
    {"less_or_equal", sftKucukEsitA, u"x", u"<='x'"},
    {"greater_or_equal", sftBuyukEsitA, u"x", u">='x'"},
    {"starts_with_apostrophe_doubled", sftLike1A, u"a'b", u" LIKE 'a''b%'"},
    {"does_not_start_with", sftNotLike1A, u"ab", u" NOT LIKE 'ab%'"},
    {"contains_injection_stays_a_value", sftLike2A, u"x' OR '1'='1", u" LIKE '%x'' OR ''1''=''1%'"},
    {"does_not_contain", sftNotLike2A, u"ab", u" NOT LIKE '%ab%'"},
    {"is_null_ignores_value", sftIsNullA, u"x'", u" IS NULL"},
    {"is_not_null_ignores_value", sftIsNotNullA, u"x'", u" IS NOT NULL"},
};

// No widgets are needed, because SQLFiltreKodOlustur is a static function working only on strings.
class OperatorTest : public ::testing::TestWithParam<OperatorCase>
{};

TEST_P(OperatorTest, WritesTheOperatorAndTheQuotedValue)
{
    const OperatorCase &c = GetParam();
    // The UTF-16 literals are turned into QStrings so Turkish or quoted text compares exactly.
    EXPECT_EQ(TOyGenelCmp::SQLFiltreKodOlustur(QString::fromUtf16(c.value), c.type), QString::fromUtf16(c.sql));
}

// Each test instance is named after its case, for example Operators/OperatorTest.equal.
INSTANTIATE_TEST_SUITE_P(Operators, OperatorTest, ::testing::ValuesIn(kOperatorCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An object that publishes a group but is no control.
class GroupHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString F_FiltreGrubu MEMBER F_FiltreGrubu)

public:
    // Published through Q_PROPERTY with the value "A", but the holder is no filter control, so
    // membership must still fail.
    QString F_FiltreGrubu = QStringLiteral("A");
};

// One membership case: which kind of component to build, the group asked for, and whether the
// component should belong.
struct MembershipCase
{
    const char *name;
    const char *component;
    const char16_t *group;
    bool belongs;
};

// The group is compared exactly: case and leading blanks matter. An empty or all-blank group takes
// any filter edit or grid. A custom filter belongs to every group. Plain controls, non-control
// objects and dynamic properties never count.
const MembershipCase kMembershipCases[] = {
    {"edit_of_the_group", "edit", u"A", true},
    {"edit_of_another_group", "edit", u"B", false},
    {"case_counts", "edit", u"a", false},
    {"blanks_count_in_a_group", "edit", u" A", false},
    {"blank_group_takes_any_edit", "edit", u"  ", true},
    {"grid_reads_its_own_property", "grid", u"A", true},
    {"grid_of_another_group", "grid", u"B", false},
    {"blank_group_takes_the_grid", "grid", u"", true},
    {"custom_filter_in_every_group", "custom", u"Z", true},
    {"plain_control_never", "plain", u"", false},
    {"published_group_but_no_control", "holder", u"A", false},
    {"dynamic_property_is_not_published", "dynamic", u"A", false},
};

using MembershipTest = WidgetCaseTest<MembershipCase>;

// Builds the chosen component on a fresh form, each configured with group "A" where it can hold
// one, then asks whether it belongs to the case's group.
TEST_P(MembershipTest, FollowsThePublishedGroup)
{
    const MembershipCase &c = GetParam();
    QWidget form;
    QObject *component = nullptr;
    const std::string kind = c.component;
    if (kind == "edit") {
        auto *edit = new TOyFiltreEdit(&form);
        edit->F_FiltreGrubu = QStringLiteral("A");
        component = edit;
    } else if (kind == "grid") {
        auto *grid = new TOYRXDBGrid(&form);
        // setProperty on a declared property writes through to it. The assertion confirms the grid
        // exposes its group under the name F_FilterGroup.
        grid->setProperty("F_FilterGroup", QStringLiteral("A"));
        ASSERT_EQ(grid->F_FilterGroup(), QStringLiteral("A")) << "the grid publishes its group";
        component = grid;
    } else if (kind == "custom") {
        component = new TOyFiltreCustom(&form);
    } else if (kind == "plain") {
        component = new QLineEdit(&form);
    } else if (kind == "holder") {
        // Created without a parent and then reparented, so the form still deletes it.
        component = new GroupHolder;
        component->setParent(&form);
    } else {
        // The last kind: a plain line edit carrying F_FiltreGrubu only as a dynamic property.
        component = new QLineEdit(&form);
        component->setProperty("F_FiltreGrubu", QStringLiteral("A"));
    }
    EXPECT_EQ(TOyGenelCmp::CompFiltreGrubuKontrol(component, QString::fromUtf16(c.group)), c.belongs);
}

INSTANTIATE_TEST_SUITE_P(Groups, MembershipTest, ::testing::ValuesIn(kMembershipCases),
                         [](const auto &info) { return std::string(info.param.name); });

// F_Customized counts only when it is a published property of a filter control. The same name set
// dynamically on a QLineEdit reads as false.
TEST(CustomizedTest, ReadsThePublishedFlag)
{
    testsupport::ApplicationFirst app;
    TOyFiltreCalcEdit number;
    QLineEdit plain;
    EXPECT_FALSE(TOyGenelCmp::OyFiltreCompCustomized(&number));
    number.setProperty("F_Customized", true);
    EXPECT_TRUE(TOyGenelCmp::OyFiltreCompCustomized(&number));
    plain.setProperty("F_Customized", true);
    EXPECT_FALSE(TOyGenelCmp::OyFiltreCompCustomized(&plain)) << "only a published property counts";
}

// --- collecting a form's conditions without a query ----------------------------------

TEST(CollectTest, ConditionsInFormOrderAFramesAtItsPlaceBlankOnesSkipped)
{
    // Builds a form whose children, in creation order, are: a custom filter, a frame with a group
    // "A" edit, a blank custom filter, a custom filter with leading spaces, and a group "B" edit.
    testsupport::ApplicationFirst app;
    TOyGenelCmp genel;
    QWidget form;
    // Helper that adds a custom filter whose event always returns the given code, ignoring the
    // field name passed in.
    const auto custom = [&form](const QString &code) {
        auto *filter = new TOyFiltreCustom(&form);
        filter->SetFilterEvent([code](QString, QString &result) { result = code; });
        return filter;
    };
    custom(QStringLiteral(" AND FIRST=1"));
    auto *frame = new TFrame(&form);
    auto *inFrame = new TOyFiltreEdit(frame);
    inFrame->F_FieldName = QStringLiteral("AD");
    inFrame->F_FiltreGrubu = QStringLiteral("A");
    inFrame->SetText(QStringLiteral("ab"));
    // Returns only blanks, so it must be skipped.
    custom(QStringLiteral("   "));
    // Leading spaces are kept in the collected text, which shows that only wholly blank codes are
    // dropped.
    custom(QStringLiteral("  AND LEADING=1"));
    auto *other = new TOyFiltreEdit(&form);
    other->F_FieldName = QStringLiteral("AD");
    other->F_FiltreGrubu = QStringLiteral("B");
    other->SetText(QStringLiteral("zz"));

    // The expected frame condition comes from the edit itself, so the test does not depend on how
    // an edit formats its SQL.
    const QString frameCode = inFrame->GetFilterCode(QString(), QStringLiteral("A"));
    ASSERT_FALSE(frameCode.trimmed().isEmpty());
    // With a null query the text is only returned. Each code is followed by CRLF, the frame's
    // condition sits at the frame's place, and the group "B" edit is absent.
    EXPECT_EQ(genel.FFormSQLKodAktar(nullptr, &form, QStringLiteral("A")),
              QStringLiteral(" AND FIRST=1\r\n") + frameCode + QStringLiteral("\r\n  AND LEADING=1\r\n"));

    // A form with no filter control yields an empty string.
    QWidget empty;
    new QLineEdit(&empty);
    EXPECT_EQ(genel.FFormSQLKodAktar(nullptr, &empty, QStringLiteral("A")), QString());
    TOyAdQuery query;
    query.SetSQLText(QStringLiteral("SELECT ID FROM LST WHERE 1=1"));
    // With a real query and no condition, the query text is left exactly as it was.
    genel.FFormSQLKodAktar(&query, &empty, QStringLiteral("A"));
    EXPECT_EQ(query.SQLText(), QStringLiteral("SELECT ID FROM LST WHERE 1=1")) << "no condition leaves the query";
}

// --- clearing --------------------------------------------------------------------------

TEST(ClearTest, EnabledControlsOfTheGroupAreEmptiedTheRestKept)
{
    // Seven controls of group "A" get values, plus one disabled control and one control of group
    // "B". After clearing, only the enabled controls of the group are emptied, including the one
    // inside a frame.
    testsupport::ApplicationFirst app;
    QWidget form;
    auto *text = new TOyFiltreEdit(&form);
    auto *dropDown = new TOyFiltreComboBox(&form);
    auto *list = new TOyFiltreComboBox(&form);
    auto *frame = new TFrame(&form);
    auto *date = new TOyFiltreDateEdit(frame);
    auto *time = new TOyFiltreTimeEdit(&form);
    auto *number = new TOyFiltreCalcEdit(&form);
    auto *disabled = new TOyFiltreEdit(&form);
    auto *otherGroup = new TOyFiltreEdit(&form);
    // Sets the group through the published property by name, which covers controls whose group
    // field is not accessed directly.
    for (QObject *c : QList<QObject *>{text, dropDown, list, date, time, number, disabled})
        c->setProperty("F_FiltreGrubu", QStringLiteral("A"));
    otherGroup->F_FiltreGrubu = QStringLiteral("B");
    dropDown->addItems({QStringLiteral("bir"), QStringLiteral("iki")});
    // An editable drop-down, which the clearing leaves holding a single blank.
    dropDown->SetStyle(csDropDown);
    list->addItems({QStringLiteral("hepsi"), QStringLiteral("X"), QStringLiteral("Y")});
    list->SetStyle(csDropDownList);
    text->SetText(QStringLiteral("ab"));
    dropDown->SetText(QStringLiteral("iki"));
    // Index 2 selects "Y". Clearing moves the list back to index 0, its first item.
    list->SetItemIndex(2);
    date->SetDate(platform::SerialDate::FromDate(QDate(2024, 1, 5)));
    time->SetTime(platform::SerialDate::FromTime(QTime(10, 30)));
    number->SetValue(12);
    disabled->SetText(QStringLiteral("kalır"));
    disabled->setEnabled(false);
    otherGroup->SetText(QStringLiteral("başka"));
    form.setEnabled(false); // a locked form: the controls' own states decide

    TOyGenelCmp::FFormTemizle(&form, QStringLiteral("A"));

    EXPECT_EQ(text->Text(), QString());
    EXPECT_EQ(dropDown->Text(), QStringLiteral(" ")) << "a dropping-down list keeps one blank";
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_EQ(date->Date(), 0) << "a frame's filter is cleared too";
    // A cleared time editor holds 1.0, not 0.
    EXPECT_EQ(time->Time(), 1.0);
    EXPECT_EQ(number->Value(), 0);
    // The number is 0 but its text is empty, and it then produces no condition for its field.
    EXPECT_EQ(number->Text(), QString()) << "a cleared number filter shows no 0";
    EXPECT_EQ(number->GetFilterCode(QStringLiteral("T.ADET"), QStringLiteral("A")), QString());
    EXPECT_EQ(disabled->Text(), QStringLiteral("kalır"));
    EXPECT_EQ(otherGroup->Text(), QStringLiteral("başka"));
}

// --- custom criteria -------------------------------------------------------------------

struct EditorFigure
{
    // Object name of the editor that is expected inside the criterion box.
    const char *name;
    // A negative left is counted from the scroll box's right edge. A widthLess of 0 means a fixed
    // width of 45, as computed in the test.
    int left, top, widthLess; // width: the scroll box's width less widthLess
    // True for the single editor expected to carry tag 1112.
    bool firstTag;
};

// One criterion case: field type, expected box height, expected editors, and the decimal places of
// the number editors.
struct CriterionCase
{
    const char *name;
    platform::TFieldType type;
    int height;
    std::vector<EditorFigure> editors;
    int decimals; // number editors; -1 none
};

// Single-field types get one text editor in a box 45 high. Range types get a lower (_1) and an
// upper (_2) editor at tops 15 and 38 in a box 63 high. Names are a prefix plus the field with its
// dot replaced, so L.AD becomes L_AD. With a 300-wide scroll box, widthLess 40 gives width 260. A
// timestamp time editor at -75 starts at 225 with width 45, just right of its date editor (10 to
// 219).
const CriterionCase kCriterionCases[] = {
    {"string", platform::ftString, 45, {{"OyFiltre_L_AD", 10, 15, 40, true}}, -1},
    {"wide_string", platform::ftWideString, 45, {{"OyFiltre_L_AD", 10, 15, 40, true}}, -1},
    {"small_integer", platform::ftSmallint, 45, {{"OyFiltre_L_AD", 10, 15, 40, true}}, -1},
    {"integer", platform::ftInteger, 63,
     {{"OyFiltreCalc_L_AD_1", 10, 15, 40, true}, {"OyFiltreCalc_L_AD_2", 10, 38, 40, false}}, 0},
    {"large_integer", platform::ftLargeint, 63,
     {{"OyFiltreCalc_L_AD_1", 10, 15, 40, true}, {"OyFiltreCalc_L_AD_2", 10, 38, 40, false}}, 0},
    {"float", platform::ftFloat, 63,
     {{"OyFiltreCalc_L_AD_1", 10, 15, 40, true}, {"OyFiltreCalc_L_AD_2", 10, 38, 40, false}}, 2},
    {"date", platform::ftDate, 63,
     {{"OyFiltreD_L_AD_1", 10, 15, 40, true}, {"OyFiltreD_L_AD_2", 10, 38, 40, false}}, -1},
    {"time", platform::ftTime, 63,
     {{"OyFiltreT_L_AD_1", 10, 15, 45, true}, {"OyFiltreT_L_AD_2", 10, 38, 45, false}}, -1},
    {"timestamp", platform::ftTimeStamp, 63,
     {{"OyFiltreD_L_AD_1", 10, 15, 90, true},
      {"OyFiltreT_L_AD_1", -75, 15, 0, false},
      {"OyFiltreD_L_AD_2", 10, 38, 90, false},
      {"OyFiltreT_L_AD_2", -75, 38, 0, false}},
     -1},
    {"blob_gets_an_empty_box", platform::ftBlob, 45, {}, -1},
};

using CriterionTest = WidgetCaseTest<CriterionCase>;

// Creates the same criterion twice in a 300x200 SCRL_OZEL scroll box, then checks the box, each
// editor's place, tags, properties and initial values, the key handler, and freeing.
TEST_P(CriterionTest, BoxAndEditorsByFieldType)
{
    const CriterionCase &c = GetParam();
    TOyGenelCmp genel;
    // The collate given here should reach the text editor's F_Collate.
    genel.SetDBCollate(QStringLiteral("UNICODE_CI"));
    genel.SetDatabaseType(dbtSQLServer); // a time alone is written for the server in use
    QWidget form;
    auto *scroll = new QScrollArea(&form);
    scroll->setObjectName(QStringLiteral("SCRL_OZEL"));
    scroll->resize(300, 200);
    // Counts every key the caller's handler sees. Turning 'x' into QChar(0) makes the editor drop
    // that key.
    int keys = 0;
    const auto keyPress = [&keys](QObject *, QChar &key) {
        ++keys;
        if (key == u'x')
            key = QChar(0);
    };

    genel.FFormOzelFiltreCreate(QStringLiteral("Adı"), QStringLiteral("L.AD"), c.type, scroll, keyPress,
                                QStringLiteral("A"));
    // An identical second call: for types with editors it adds no box, while the blob case, which
    // has no editor to find, gets a second box.
    genel.FFormOzelFiltreCreate(QStringLiteral("Adı"), QStringLiteral("L.AD"), c.type, scroll, keyPress,
                                QStringLiteral("A"));

    QList<QGroupBox *> boxes;
    // Collects group boxes in component order, so the first box is the one made by the first call.
    for (QObject *o : platform::ComponentsInOrder(&form))
        if (auto *box = qobject_cast<QGroupBox *>(o))
            boxes << box;
    const qsizetype expectedBoxes = c.editors.empty() ? 2 : 1; // an editor is what a second call finds
    ASSERT_EQ(boxes.size(), expectedBoxes);
    QGroupBox *box = boxes.first();
    // Tag 1111 marks a criterion box; FFormFiltreFree uses this tag to find the boxes it removes.
    EXPECT_EQ(platform::Tag(box), 1111);
    EXPECT_EQ(box->title(), QStringLiteral("Adı"));
    EXPECT_EQ(box->height(), c.height);
    EXPECT_TRUE(box->font().bold());

    int firstTags = 0;
    for (const EditorFigure &f : c.editors) {
        auto *editor = box->findChild<QWidget *>(QLatin1String(f.name));
        ASSERT_NE(editor, nullptr) << f.name;
        // Worked example: left -75 with a scroll width of 300 gives 225. A widthLess of 90 gives
        // width 210.
        const int left = f.left < 0 ? scroll->width() + f.left : f.left;
        const int width = f.widthLess ? scroll->width() - f.widthLess : 45;
        EXPECT_EQ(editor->geometry().topLeft(), QPoint(left, f.top)) << f.name;
        EXPECT_EQ(editor->width(), width) << f.name;
        // Only the first editor of a criterion carries tag 1112. The sum checked after the loop
        // must be exactly one.
        EXPECT_EQ(platform::Tag(editor) == 1112, f.firstTag) << f.name;
        firstTags += platform::Tag(editor) == 1112;
        EXPECT_EQ(editor->property("F_FieldName").toString(), QStringLiteral("L.AD"));
        EXPECT_EQ(editor->property("F_FiltreGrubu").toString(), QStringLiteral("A"));
        EXPECT_TRUE(TOyGenelCmp::OyFiltreCompCustomized(editor));
        // The lower-bound editor's name ends in _1 and filters with >=. The upper one ends in _2
        // and filters with <=.
        const bool lower = QString::fromLatin1(f.name).endsWith(QLatin1String("_1"));
        // Single-field types are excluded, since their one editor is no bound of a range.
        if (editor->metaObject()->indexOfProperty("F_FilterType") >= 0 && c.type != platform::ftString
            && c.type != platform::ftWideString && c.type != platform::ftSmallint)
            EXPECT_EQ(editor->property("F_FilterType").toInt(), int(lower ? dftBuyukEsit : dftKucukEsit)) << f.name;
        if (auto *number = qobject_cast<TOyFiltreCalcEdit *>(editor)) {
            // Integer types get 0 decimals and float gets 2. No calculator button is shown and the
            // value starts at 0.
            EXPECT_EQ(number->DecimalPlaces(), c.decimals);
            EXPECT_FALSE(number->ButtonVisible());
            EXPECT_EQ(number->Value(), 0);
        }
        if (auto *date = qobject_cast<TOyFiltreDateEdit *>(editor)) {
            EXPECT_EQ(date->Date(), 0);
            // Each date editor is linked to the time editor with the same suffix. For a plain date
            // field that lookup finds nothing, so the link must be null.
            const QString timeName = QString::fromLatin1(f.name).replace(QLatin1String("OyFiltreD_"), QLatin1String("OyFiltreT_"));
            EXPECT_EQ(date->F_OyFltTimeEdit(), box->findChild<TOyFiltreTimeEdit *>(timeName));
        }
        if (auto *time = qobject_cast<TOyFiltreTimeEdit *>(editor)) {
            // The time editor starts at 1.0, the same value clearing gives, and takes the database
            // type set on TOyGenelCmp.
            EXPECT_EQ(time->Time(), 1.0);
            EXPECT_EQ(time->DatabaseType, qint16(dbtSQLServer));
        }
        EXPECT_EQ(editor->palette().color(QPalette::Text), QColor(Qt::black));
    }
    EXPECT_EQ(firstTags, c.editors.empty() ? 0 : 1) << "exactly one editor starts the criterion";

    // Only single-field types have a text editor. A small integer makes it an integer field
    // aligned to the right.
    if (auto *text = box->findChild<TOyFiltreEdit *>()) {
        EXPECT_EQ(text->F_Collate, QStringLiteral("UNICODE_CI"));
        EXPECT_EQ(text->F_FieldType == TOyBtnEdit::ftInteger, c.type == platform::ftSmallint);
        EXPECT_EQ(bool(text->alignment() & Qt::AlignRight), c.type == platform::ftSmallint);
        text->setFocus();
        // Typing "1x2" calls the handler three times. The swallowed x leaves the text "12".
        QTest::keyClicks(text, QStringLiteral("1x2"));
        EXPECT_EQ(text->Text(), QStringLiteral("12")) << "the caller's key handler sees and swallows keys";
        EXPECT_EQ(keys, 3);
    }

    // Freeing removes every box created above, including the duplicate blob box.
    TOyGenelCmp::FFormFiltreFree(&form);
    for (QObject *o : platform::ComponentsInOrder(&form))
        EXPECT_EQ(qobject_cast<QGroupBox *>(o), nullptr) << "every criterion box freed";
}

INSTANTIATE_TEST_SUITE_P(FieldTypes, CriterionTest, ::testing::ValuesIn(kCriterionCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Criteria restored with a list form are made before the form is laid out, in a
// container that has not its width yet: once shown, their editors stand where those
// of a criterion the user adds on the shown form stand.
using CriterionWidthTest = WidgetCaseTest<CriterionCase>;

// Compares editors made on a form that is already shown with editors made before the layout ran.
// After showing, both sets must match in geometry and stay inside their box.
TEST_P(CriterionWidthTest, EditorsMadeBeforeTheLayoutFollowTheirBox)
{
    const CriterionCase &c = GetParam();
    TOyGenelCmp genel;
    // The scroll box lives in a layout, so it receives its real width only once the form is shown
    // and laid out.
    const auto makeForm = [](QWidget &form) {
        auto *layout = new QVBoxLayout(&form);
        auto *scroll = new QScrollArea(&form);
        scroll->setObjectName(QStringLiteral("SCRL_OZEL"));
        layout->addWidget(scroll);
        form.resize(420, 300);
        return scroll;
    };
    // Maps editor names to geometry. Missing editors are skipped, so the size check below catches
    // any that were not created.
    const auto shownEditors = [&c](QWidget &form) {
        std::map<std::string, QRect> rects;
        for (const EditorFigure &f : c.editors) {
            auto *editor = form.findChild<QWidget *>(QLatin1String(f.name));
            if (editor)
                rects[f.name] = editor->geometry();
        }
        return rects;
    };
    QWidget userForm;
    QScrollArea *userScroll = makeForm(userForm);
    userForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&userForm));
    // Made after the form was shown, as when a user adds a criterion; processEvents lets the
    // layout settle.
    genel.FFormOzelFiltreCreate(QStringLiteral("Adı"), QStringLiteral("L.AD"), c.type, userScroll, {}, QString());
    QApplication::processEvents();

    QWidget restoredForm;
    QScrollArea *restoredScroll = makeForm(restoredForm);
    genel.FFormOzelFiltreCreate(QStringLiteral("Adı"), QStringLiteral("L.AD"), c.type, restoredScroll, {}, QString());
    // Proves the container was still narrow when the restored criterion was made.
    ASSERT_LT(restoredScroll->width(), 200) << "made before the layout gave the container its width";
    restoredForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&restoredForm));
    QApplication::processEvents();

    const auto expected = shownEditors(userForm);
    ASSERT_EQ(expected.size(), c.editors.size());
    EXPECT_EQ(shownEditors(restoredForm), expected);
    auto *box = restoredForm.findChild<QGroupBox *>();
    ASSERT_NE(box, nullptr);
    // Each editor is wider than 40 pixels and its right edge stays at least 20 pixels inside the
    // box.
    for (const auto &[name, rect] : shownEditors(restoredForm)) {
        EXPECT_GT(rect.width(), 40) << name;
        EXPECT_LE(rect.right(), box->width() - 20) << name << " stays inside its box";
    }

    // And they keep following it.
    restoredForm.resize(600, 300);
    // Widening both forms to 600 must move and stretch the restored editors exactly as it does the
    // user's editors.
    userForm.resize(600, 300);
    QApplication::processEvents();
    EXPECT_EQ(shownEditors(restoredForm), shownEditors(userForm));
}

// The range ends one short of the table to leave out the blob case, which has no editors to place.
INSTANTIATE_TEST_SUITE_P(FieldTypes, CriterionWidthTest,
                         ::testing::ValuesIn(std::begin(kCriterionCases), std::end(kCriterionCases) - 1),
                         [](const auto &info) { return std::string(info.param.name); });

// Freeing deletes only tag-1111 group boxes owned directly by the form. A tagged box inside a
// frame and an untagged box both survive. The QPointer turns null once the criterion box is
// deleted.
TEST(CriterionFreeTest, AFramesBoxesAndOtherGroupBoxesStay)
{
    testsupport::ApplicationFirst app;
    QWidget form;
    auto *frame = new TFrame(&form);
    auto *inFrame = new QGroupBox(frame);
    platform::SetTag(inFrame, 1111);
    auto *plainBox = new QGroupBox(&form);
    auto *criterion = new QGroupBox(&form);
    platform::SetTag(criterion, 1111);
    QPointer<QGroupBox> gone = criterion;
    TOyGenelCmp::FFormFiltreFree(&form);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(inFrame->parent(), frame);
    EXPECT_EQ(plainBox->parent(), &form);
}

// --- sample values ---------------------------------------------------------------------

TEST(SampleValuesTest, OwnFilterControlsGetValuesInRange)
{
    testsupport::ApplicationFirst app;
    QWidget form;
    auto *text = new TOyFiltreEdit(&form);
    auto *list = new TOyFiltreComboBox(&form);
    list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list->SetStyle(csDropDownList);
    auto *frame = new TFrame(&form);
    auto *inFrame = new TOyFiltreEdit(frame);
    // Today's serial date with its time part dropped, as the lower and upper reference for the
    // random dates.
    const double today = std::floor(platform::SerialDate::Now());
    // Random values: every run must land in range, so several runs are checked.
    for (int run = 0; run < 20; ++run) {
        // A fresh number editor and date editor are made each run and deleted at its end, so each
        // run fills new controls.
        auto *number = new TOyFiltreCalcEdit(&form);
        auto *date = new TOyFiltreDateEdit(&form);
        TOyGenelCmp::FFormRasgeleVeriDoldur(&form);
        // The number must be a whole value from 1 to 99.
        EXPECT_GE(number->Value(), 1);
        EXPECT_LE(number->Value(), 99);
        EXPECT_EQ(number->Value(), std::floor(number->Value()));
        // The date must lie in the 100 days before today, never today itself.
        EXPECT_GE(date->Date(), today - 100);
        EXPECT_LT(date->Date(), today);
        delete number;
        delete date;
    }
    // The text and list values are fixed, not random: "123" and index 1, the second item.
    EXPECT_EQ(text->Text(), QStringLiteral("123"));
    EXPECT_EQ(list->ItemIndex(), 1);
    // Controls inside a frame are left empty.
    EXPECT_EQ(inFrame->Text(), QString()) << "a frame's controls are not the form's own";
}

// --- OyAbort ---------------------------------------------------------------------------

TEST_F(WaitPanelTest, AbortEndsTheRunAndGivesTheDatasetsControlsBack)
{
    // Nesting DisableControls three times checks that the abort gives the dataset its controls
    // back completely, not by one level.
    TOyAdQuery query;
    query.DisableControls();
    query.DisableControls();
    query.DisableControls();
    genel.FFormFiltreBasla(&form, &actions);
    ASSERT_FALSE(form.isEnabled());
    // The panel is a TPanelFiltreA linked to this TOyGenelCmp, with a 40-pixel label in a 14-point
    // font and a fixed text colour.
    auto *panel = qobject_cast<TPanelFiltreA *>(Panels().value(0));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->OyGenel, &genel);
    EXPECT_EQ(panel->Label1->height(), 40);
    EXPECT_EQ(panel->Label1->font().pointSize(), 14);
    EXPECT_EQ(panel->Label1->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));

    // CatchAbort returns false when the call ends by the silent abort. By then the form and
    // actions are enabled again, the panel is gone and the query's controls are enabled.
    const bool ranToEnd = platform::CatchAbort([&] { genel.OyAbort(&form, &actions, &query); });
    EXPECT_FALSE(ranToEnd) << "the operation ends by the silent abort";
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(Panels().isEmpty());
    EXPECT_FALSE(query.ControlsDisabled());
}

// --- audit columns ---------------------------------------------------------------------

struct AuditCase
{
    // One rights case: the record-change right, the database-operation right, and whether the
    // removing variant is called.
    const char *name;
    bool mayChange;
    bool mayUseDatabase;
    bool removeColumns;
};

// The change right decides the record tab and the four columns other than ID and AD. The database
// right decides the show-deleted check and the OyBtnYET2 button. The removing variant deletes
// those columns only when the change right is missing.
const AuditCase kAuditCases[] = {
    {"rights_keep_everything", true, true, false},
    {"hidden_without_change_right", false, true, false},
    {"removed_without_change_right", false, false, true},
    {"removal_needs_the_missing_right", true, false, true},
};

using AuditTest = WidgetCaseTest<AuditCase>;

TEST_P(AuditTest, PageColumnsAndButtonsFollowTheRights)
{
    const AuditCase &c = GetParam();
    TOyGenelCmp genel;
    genel.Yetki_KaydDegs = c.mayChange;
    genel.Yetki_VT_Islem = c.mayUseDatabase;
    QWidget form;
    auto *tabs = new QTabWidget(&form);
    // The page becomes tab 1, so hiding it must leave tab 0 visible.
    auto *page = new QWidget;
    tabs->addTab(new QWidget, QStringLiteral("Liste"));
    tabs->addTab(page, QStringLiteral("Kayıt"));
    auto *check = new QCheckBox(page);
    check->setObjectName(QStringLiteral("CheckSHOWDELETE"));
    auto *button = new QPushButton(&form);
    button->setObjectName(QStringLiteral("OyBtnYET2"));
    auto *grid = new TOYRXDBGrid(&form);
    // Six columns, of which ID and AD are always shown and the other four follow the change right.
    const QStringList fields{QStringLiteral("ID"), QStringLiteral("KAYDEDEN"), QStringLiteral("AD"),
                             QStringLiteral("KAYIT_TARIHI"), QStringLiteral("DEGISTIREN"),
                             QStringLiteral("DEGISTIRME_TARIHI")};
    for (const QString &f : fields)
        grid->AddColumn({f, f});

    // The variant ending in A may remove columns, while the other only hides them.
    if (c.removeColumns)
        genel.FFormYetkiliDuzenleA(page, grid);
    else
        genel.FFormYetkiliDuzenle(page, grid);

    EXPECT_EQ(tabs->isTabVisible(1), c.mayChange);
    EXPECT_TRUE(tabs->isTabVisible(0));
    // isVisibleTo checks the widgets' own visibility, since the form itself is never shown.
    EXPECT_EQ(check->isVisibleTo(page), c.mayUseDatabase);
    EXPECT_EQ(button->isVisibleTo(&form), c.mayUseDatabase);
    QStringList shown;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->ColumnVisible(i))
            shown << grid->ColumnAt(i).FieldName;
    const QStringList plain{QStringLiteral("ID"), QStringLiteral("AD")};
    EXPECT_EQ(shown, c.mayChange ? fields : plain);
    // Six columns remain unless the removing variant ran without the change right, which leaves
    // two.
    EXPECT_EQ(grid->ColumnCount(), (c.removeColumns && !c.mayChange) ? 2 : 6);
}

INSTANTIATE_TEST_SUITE_P(Rights, AuditTest, ::testing::ValuesIn(kAuditCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- a filter run of a list form over Firebird -----------------------------------------

const char *const kListFixture = R"(CREATE TABLE LST (ID INTEGER NOT NULL PRIMARY KEY, AD VARCHAR(40), GRUP VARCHAR(10),
  MIKTAR INTEGER, TUTAR DOUBLE PRECISION, TARIH DATE, SAAT TIME);
INSERT INTO LST VALUES (1, 'abc', 'X', 10, 2.5, '2024-01-05', '10:00:00');
INSERT INTO LST VALUES (2, 'abd', 'X', 3, 7, '2024-01-06', '12:00:00');
INSERT INTO LST VALUES (3, 'abe', 'Y', 20, 9, '2024-01-07', '14:00:00');
INSERT INTO LST VALUES (4, 'xab', 'X', 30, 5, '2024-01-08', '16:00:00');
INSERT INTO LST VALUES (5, 'ab''q', 'X', 40, 1, '2024-01-09', '08:00:00');
INSERT INTO LST VALUES (6, 'abf', 'X', 50, 3, '2024-01-02', '09:00:00');
INSERT INTO LST VALUES (7, 'abg', 'X', 60, 8, '2024-01-10', '18:00:00');
INSERT INTO LST VALUES (8, 'abh', 'X', 70, 6, '2024-01-11', '20:00:00');
INSERT INTO LST VALUES (9, NULL, 'X', 80, 9, '2024-01-12', NULL);)";

// A list form: filter controls of group "A" (one in a frame), one of group "B", a
// custom filter, custom criteria, the sort controls and a grid on the list query.
class ListFormTest : public ::testing::Test
{
protected:
    // Creates a Firebird database from the fixture, connects the query to it, and builds a shown
    // list form with filter controls of groups "A" and "B", a custom filter, a criteria scroll
    // box, sort controls and a multi-select grid.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program/prog")));
        database = std::make_unique<testsupport::FirebirdTestDatabase>(QStringList{QString::fromUtf8(kListFixture)});
        // Reports a fixture failure through the support macro when the database could not be made.
        if (!database->Ok())
            FIREBIRD_FIXTURE_FAILED(database->Error());
        connection.SetDriverName(QStringLiteral("IB"));
        connection.SetParams(database->EngineParams());
        connection.Open();
        // The data source feeds the query to the grid, so rows picked in the grid relate to the
        // query's records.
        query.SetConnection(&connection);
        source.SetDataSet(&query);

        form.resize(800, 600);
        // A starts-with filter on AD: typing "ab" should give AD LIKE 'ab%'.
        ad = new TOyFiltreEdit(&form);
        ad->F_FieldName = QStringLiteral("AD");
        ad->F_FilterType = ftLike1;
        ad->F_FiltreGrubu = QStringLiteral("A");
        auto *frame = new TFrame(&form);
        // Lives in a frame to check that a frame's control takes part in the run. Its first, empty
        // item stands for no choice.
        grup = new TOyFiltreComboBox(frame);
        grup->addItems({QString(), QStringLiteral("X"), QStringLiteral("Y")});
        grup->SetStyle(csDropDownList);
        grup->F_FieldName = QStringLiteral("GRUP");
        grup->F_FiltreGrubu = QStringLiteral("A");
        // Filters TARIH >= the chosen date.
        tarih = new TOyFiltreDateEdit(&form);
        tarih->F_FieldName = QStringLiteral("TARIH");
        tarih->F_FilterType = dftBuyukEsit;
        tarih->F_FieldType = dtDateOrTime;
        tarih->F_FiltreGrubu = QStringLiteral("A");
        // Filters MIKTAR >= the typed number.
        miktar = new TOyFiltreCalcEdit(&form);
        miktar->F_FieldName = QStringLiteral("MIKTAR");
        miktar->F_FilterType = dftBuyukEsit;
        miktar->F_FiltreGrubu = QStringLiteral("A");
        // Same field but group "B", so it joins only runs of that group.
        other = new TOyFiltreEdit(&form);
        other->F_FieldName = QStringLiteral("AD");
        other->F_FiltreGrubu = QStringLiteral("B");
        // Returns " AND ID <> 8" for every group, so row 8 never appears in any run.
        auto *custom = new TOyFiltreCustom(&form);
        custom->SetFilterEvent([](QString, QString &result) { result = QStringLiteral(" AND ID <> 8"); });
        // Named SCRL_OZEL, the container the criteria are created in.
        scroll = new QScrollArea(&form);
        scroll->setObjectName(QStringLiteral("SCRL_OZEL"));
        scroll->resize(300, 200);
        // Index 1 maps to the field ID through the field list, and CheckTERS1 makes the order
        // descending.
        sort = new TOyLangComboBox(&form);
        sort->setObjectName(QStringLiteral("ComboSIRA1"));
        sort->addItems({QStringLiteral("Yok"), QStringLiteral("Sıra")});
        sort->SetFieldList({QString(), QStringLiteral("ID")});
        descending = new QCheckBox(&form);
        descending->setObjectName(QStringLiteral("CheckTERS1"));
        grid = new TOYRXDBGrid(&form);
        grid->SetF_FilterGroup(QStringLiteral("A"));
        grid->SetOptions(grid->Options() | dgMultiSelect);
        grid->SetDataSource(&source);
        // Tells the grid it has finished loading, after its group, options and data source are
        // set.
        grid->Loaded();
        // Shown so the key clicks below reach the controls.
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // The filter run of the list form; whether the form was locked under the panel
    // while the query ran.
    bool Run(const QString &group)
    {
        // Samples the lock right after the start: the form and its child are disabled and the
        // panel exists. Then it rebuilds and opens the query and finishes. The result is true only
        // if the form was locked and is enabled again.
        genel.FFormFiltreBasla(&form, &actions);
        const bool locked = !form.isEnabled() && !ad->isEnabled()
                            && platform::FindComponentInOrder(&form, QStringLiteral("PanelFILTRE"), false);
        // The query is closed before its text is replaced, then rebuilt from the base text on each
        // run.
        query.Close();
        query.SetSQLText(kBase);
        genel.FFormSQLKodAktar(&query, &form, group);
        genel.FFormSiralamaSQLAktar(&form, &query, QString());
        query.Open();
        genel.FFormFiltreBitir(&form, &actions);
        return locked && form.isEnabled();
    }

    // Walks every row from the first, collecting IDs in the query's order.
    QStringList Ids()
    {
        QStringList ids;
        for (query.First(); !query.Eof(); query.Next())
            ids << query.FieldByName(QStringLiteral("ID"))->AsString();
        return ids;
    }

    // Ends with WHERE 1=1, so each collected condition can begin with AND.
    const QString kBase = QStringLiteral("SELECT ID FROM LST WHERE 1=1");
    // Declared before the fixture's widgets, so the application exists when they are built and
    // outlives them.
    testsupport::ApplicationFirst app;
    QTemporaryDir dir;
    std::unique_ptr<testsupport::FirebirdTestDatabase> database;
    platform::TADConnection connection;
    TOyAdQuery query;
    platform::TDataSource source;
    TOyGenelCmp genel;
    QWidget form;
    QObject actions;
    TOyFiltreEdit *ad = nullptr;
    TOyFiltreComboBox *grup = nullptr;
    TOyFiltreDateEdit *tarih = nullptr;
    TOyFiltreCalcEdit *miktar = nullptr;
    TOyFiltreEdit *other = nullptr;
    QScrollArea *scroll = nullptr;
    TOyLangComboBox *sort = nullptr;
    QCheckBox *descending = nullptr;
    TOYRXDBGrid *grid = nullptr;
};

TEST_F(ListFormTest, TypedFiltersSelectWhatIsqlSelects)
{
    // An extra action under the action owner that the run's lock and unlock cover.
    new QAction(QStringLiteral("Listele"), &actions);
    genel.FFormOzelFiltreCreate(QStringLiteral("Tutar"), QStringLiteral("TUTAR"), platform::ftFloat, scroll, {},
                                QStringLiteral("A"));
    genel.FFormOzelFiltreCreate(QStringLiteral("Saat"), QStringLiteral("SAAT"), platform::ftTime, scroll, {},
                                QStringLiteral("A"));
    // The _1 float editor is the lower bound (>=) and the _2 time editor is the upper bound (<=).
    auto *tutar = form.findChild<TOyFiltreCalcEdit *>(QStringLiteral("OyFiltreCalc_TUTAR_1"));
    auto *saat = form.findChild<TOyFiltreTimeEdit *>(QStringLiteral("OyFiltreT_SAAT_2"));
    ASSERT_NE(tutar, nullptr);
    ASSERT_NE(saat, nullptr);

    QTest::keyClicks(ad, QStringLiteral("ab"));
    grup->setFocus();
    // One step down from the empty first item selects "X".
    QTest::keyClick(grup, Qt::Key_Down);
    tarih->SetDate(platform::SerialDate::FromDate(QDate(2024, 1, 5)));
    QTest::keyClicks(miktar, QStringLiteral("5"));
    // Selecting first makes the typed 2 replace the editor's 0.
    tutar->selectAll();
    QTest::keyClicks(tutar, QStringLiteral("2"));
    saat->SetTime(platform::SerialDate::FromTime(QTime(19, 0)));
    // Group "B" text, which must not affect runs of group "A".
    QTest::keyClicks(other, QStringLiteral("zzz"));
    sort->setCurrentIndex(1);
    descending->setChecked(true);
    ASSERT_EQ(grup->Text(), QStringLiteral("X"));
    ASSERT_EQ(miktar->Value(), 5);
    ASSERT_EQ(tutar->Value(), 2);

    EXPECT_TRUE(Run(QStringLiteral("A"))) << "the form is locked under the panel during the run";
    // Worked result: LIKE 'ab%' keeps 1, 2, 3, 5, 6, 7, 8. GRUP = 'X' drops 3, the date drops 6,
    // MIKTAR >= 5 drops 2, ID <> 8 drops 8 and TUTAR >= 2 drops 5. Both 10:00 and 18:00 pass SAAT
    // <= 19:00, so the descending result is 7, 1.
    const QStringList expected = database->IsqlValues(QStringLiteral(
        "SELECT ID FROM LST WHERE AD LIKE 'ab%' AND GRUP = 'X' AND TARIH >= '2024-01-05' AND MIKTAR >= 5 "
        "AND ID <> 8 AND TUTAR >= 2 AND SAAT <= '19:00:00' ORDER BY ID DESC;"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(Ids(), expected) << query.SQLText().toStdString();

    // Rows picked in the grid narrow the next run to them.
    ASSERT_TRUE(query.Locate(QStringLiteral("ID"), expected.last().toInt()));
    // The list form's key field, as its designer gives it an origin.
    query.FieldByName(QStringLiteral("ID"))->SetOrigin(QStringLiteral("ID"));
    // The key field of the grid, matched by the selected-rows condition to the query field's
    // origin.
    grid->SetF_FieldOrigin(QStringLiteral("ID"));
    // Selects the current row, ID 1, the last of the expected list.
    grid->SelectedRows().SetCurrentRowSelected(true);
    // The next run adds a condition limiting the rows to the one picked, so only ID 1 comes back.
    EXPECT_TRUE(Run(QStringLiteral("A")));
    EXPECT_EQ(Ids(), QStringList{expected.last()}) << query.SQLText().toStdString();

    // Group "B" takes only its own edit and the custom filter; a cleared group "A" and
    // freed criteria leave the custom filter and the sort.
    grid->SelectedRows().Clear();
    // Only the "B" edit and the custom filter apply; the sort still orders by ID descending.
    EXPECT_TRUE(Run(QStringLiteral("B")));
    EXPECT_EQ(Ids(), database->IsqlValues(QStringLiteral(
                         "SELECT ID FROM LST WHERE AD = 'zzz' AND ID <> 8 ORDER BY ID DESC;")));
    // Clearing group "A" and freeing the criteria leaves only the custom filter, so the last run
    // returns every row but 8, in descending order.
    TOyGenelCmp::FFormTemizle(&form, QStringLiteral("A"));
    TOyGenelCmp::FFormFiltreFree(&form);
    EXPECT_TRUE(Run(QStringLiteral("A")));
    EXPECT_EQ(Ids(), database->IsqlValues(QStringLiteral("SELECT ID FROM LST WHERE ID <> 8 ORDER BY ID DESC;")));
}

} // namespace

#include "OyGenelUFiltersTest.moc"
