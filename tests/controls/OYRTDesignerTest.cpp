/*
 * Tests the layout functions of TOYRTDesigner. They cover file names under the settings folder's
 * FormDesign directory, the 12-byte records of the saved designed layout, and custom INI-style
 * layouts with one section per control name and Parent, Left, Top, Width, Height and Visible keys.
 * They also cover guards on moving a control to a new parent, visibility rules, designer mode's
 * numbered list of hidden controls, and a damaged designed-layout file. LayoutForm builds a fixed
 * tree of named widgets, and the fixture points the designer at a temporary folder.
 */
#include "OYRTDesigner.h"

#include "ControlsTestSupport.h"
#include "FileTestSupport.h"
#include "OyFormBaseU.h"

#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace layoutfixture {

// Has a form state code, which file names carry; TBarF is a plain widget without one.
class TFooF : public TOyFormBaseF
{
    Q_OBJECT
public:
    using TOyFormBaseF::TOyFormBaseF;
};

class TBarF : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

} // namespace layoutfixture

namespace {

using layoutfixture::TBarF;

// A form with two panels, an edit on the first, and a tab widget whose second sheet's
// tab is hidden as designed and holds an edit of its own.
struct LayoutForm
{
    // The sheets are created without a parent; addTab reparents them into the tab widget. Hiding
    // tab 1 hides Sheet2's tab, not the Sheet2 widget itself.
    LayoutForm()
    {
        form.setObjectName(QStringLiteral("BarF"));
        form.resize(400, 300);
        panelA = Named<QFrame>(&form, "PanelA");
        panelA->setGeometry(0, 0, 200, 100);
        edit1 = Named<QLineEdit>(panelA, "Edit1");
        edit1->setGeometry(5, 5, 80, 20);
        panelB = Named<QFrame>(&form, "PanelB");
        panelB->setGeometry(200, 0, 200, 100);
        tabs = Named<QTabWidget>(&form, "Tabs");
        tabs->setGeometry(0, 100, 400, 200);
        sheet1 = Named<QWidget>(nullptr, "Sheet1");
        sheet2 = Named<QWidget>(nullptr, "Sheet2");
        tabs->addTab(sheet1, QStringLiteral("Bir"));
        tabs->addTab(sheet2, QStringLiteral("İki"));
        tabs->setTabVisible(1, false);
        edit2 = Named<QLineEdit>(sheet2, "Edit2");
        edit2->setGeometry(10, 10, 90, 20);
    }

    template <typename T>
    static T *Named(QWidget *parent, const char *name)
    {
        auto *w = new T(parent);
        w->setObjectName(QLatin1String(name));
        return w;
    }

    // The form's object name is "BarF", while file names use the class name TBarF.
    TBarF form;
    QFrame *panelA, *panelB;
    QLineEdit *edit1, *edit2;
    QTabWidget *tabs;
    QWidget *sheet1, *sheet2;
};

class LayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        designer.SetIniDizini(dir.path());
    }

    // Saves the designed layout, writes the custom one and applies it, as a showing does.
    void Apply(const QByteArray &custom)
    {
        // The designed layout is saved first, because applying a custom layout also reads it.
        SaveOriginalFormLayout(designer, &f.form);
        ASSERT_TRUE(testsupport::WriteFileBytes(CustomLayoutFileName(designer, &f.form), custom));
        ApplyCustomFormLayout(designer, &f.form);
    }

    // Members are built in declaration order, so the application exists before the designer and
    // the widgets.
    testsupport::ApplicationFirst app;
    QTemporaryDir dir;
    TOYRTDesigner designer;
    LayoutForm f;
};

TEST_F(LayoutTest, FileNamesCarryTheClassWithoutNamespaceAndTheStateCode)
{
    layoutfixture::TFooF foo;
    foo.SetFormDurumKodu(3);
    const QString folder = dir.path() + QStringLiteral("/FormDesign/");
    // The namespace is dropped from the class name, and the state code 3 is inserted before the
    // suffix.
    EXPECT_EQ(CustomLayoutFileName(designer, &foo), folder + QStringLiteral("TFooF_3_cust.rfd"));
    EXPECT_EQ(OriginalLayoutFileName(designer, &foo), folder + QStringLiteral("TFooF_3_org.rfd"));
    // A form without a state code gets no number in its file name.
    EXPECT_EQ(CustomLayoutFileName(designer, &f.form), folder + QStringLiteral("TBarF_cust.rfd"));
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "building a path creates the layout folder";
}

TEST_F(LayoutTest, ABlankSettingsFolderFailsTheAssertion)
{
    TOYRTDesigner blank;
    // A designer whose settings folder was never set throws std::logic_error rather than writing
    // anywhere.
    EXPECT_THROW(CustomLayoutFileName(blank, &f.form), std::logic_error);
    EXPECT_THROW(SaveOriginalFormLayout(blank, &f.form), std::logic_error);
}

TEST_F(LayoutTest, TheDesignedLayoutHoldsOneRecordPerDescendant)
{
    SaveOriginalFormLayout(designer, &f.form);
    const QByteArray bytes = testsupport::ReadFileBytes(OriginalLayoutFileName(designer, &f.form));
    const QList<QWidget *> controls = f.form.findChildren<QWidget *>();
    // One 12-byte record per descendant, in findChildren order, with nothing before or after.
    ASSERT_EQ(bytes.size(), controls.size() * 12);
    for (int i = 0; i < controls.size(); ++i) {
        const char *record = bytes.constData() + i * 12;
        EXPECT_EQ(qFromLittleEndian<qint32>(record), i + 2);
        const QWidget *parent = controls.at(i)->parentWidget();
        // Identifiers start at 2 in the same order, and 1 stands for the form itself.
        const qint32 expectedParent = parent == &f.form ? 1 : controls.indexOf(parent) + 2;
        EXPECT_EQ(qFromLittleEndian<qint32>(record + 4), expectedParent) << controls.at(i)->objectName().toStdString();
        EXPECT_EQ(QByteArray(record + 9, 3), QByteArray(3, '\0'));
    }
    const auto records = ReadOriginalFormLayout(OriginalLayoutFileName(designer, &f.form));
    EXPECT_TRUE(records.at(size_t(controls.indexOf(f.sheet1))).visible);
    // Sheet2 is not hidden as a widget, but its hidden tab makes its record invisible.
    EXPECT_FALSE(records.at(size_t(controls.indexOf(f.sheet2))).visible) << "a tab sheet counts by its tab";
}

TEST_F(LayoutTest, WithoutACustomFileNothingChanges)
{
    SaveOriginalFormLayout(designer, &f.form);
    ApplyCustomFormLayout(designer, &f.form);
    EXPECT_EQ(f.edit1->parentWidget(), f.panelA);
    EXPECT_EQ(f.edit1->geometry(), QRect(5, 5, 80, 20));
}

struct ParentCase
{
    const char *what;
    const char *parentName;
    const char *expectedParent;
};

class LayoutParentTest : public LayoutTest, public ::testing::WithParamInterface<ParentCase>
{
};

TEST_P(LayoutParentTest, MovesAndPlacesTheControl)
{
    const ParentCase &c = GetParam();
    // CRLF-separated sections. The section for a name the form lacks is skipped without error.
    Apply(QByteArray("[PanelA]\r\nParent=") + c.parentName +
          "\r\nLeft=7\r\nTop=8\r\nWidth=150\r\nHeight=60\r\n[NoSuchControl]\r\nLeft=1\r\n");
    EXPECT_EQ(f.panelA->parentWidget()->objectName(), QLatin1String(c.expectedParent)) << c.what;
    EXPECT_EQ(f.panelA->geometry(), QRect(7, 8, 150, 60)) << c.what;
    EXPECT_FALSE(f.panelA->isHidden()) << c.what;
    EXPECT_EQ(f.edit1->parentWidget(), f.panelA) << "a control without a section keeps its layout";
    EXPECT_EQ(f.edit1->geometry(), QRect(5, 5, 80, 20));
}

// Moving PanelA into itself or into Edit1, its own child, would make a cycle, so its parent stays
// the form. An empty Parent value also keeps the parent.
const ParentCase kParentCases[] = {
    {"into another panel", "PanelB", "PanelB"},
    {"onto a visible tab sheet", "Sheet1", "Sheet1"},
    {"a name the form lacks keeps the parent", "Nowhere", "BarF"},
    {"itself keeps the parent instead of a loop", "PanelA", "BarF"},
    {"a control inside it keeps the parent instead of a loop", "Edit1", "BarF"},
    {"no Parent key keeps the parent", "", "BarF"},
};
INSTANTIATE_TEST_SUITE_P(Cases, LayoutParentTest, ::testing::ValuesIn(kParentCases));

TEST_F(LayoutTest, VisibleZeroHidesAndMissingKeysKeepCurrentValues)
{
    Apply("[Edit1]\r\nVisible=0\r\nWidth=33\r\n");
    EXPECT_TRUE(f.edit1->isHidden());
    // Only Width is given, so Left, Top and Height stay 5, 5 and 20.
    EXPECT_EQ(f.edit1->geometry(), QRect(5, 5, 33, 20));
    // Outside designer mode, hidden controls are not collected.
    EXPECT_TRUE(designer.HiddenControls().isEmpty());
}

TEST_F(LayoutTest, AControlMovedOutOfAHiddenTabSheetStaysHidden)
{
    Apply("[Edit2]\r\nParent=PanelB\r\n");
    EXPECT_EQ(f.edit2->parentWidget(), f.panelB);
    // Edit2 sat on a sheet whose tab is hidden, so it stays hidden under its new parent.
    EXPECT_TRUE(f.edit2->isHidden());
}

TEST_F(LayoutTest, AControlMovedOutOfAVisibleContainerStaysVisible)
{
    Apply("[Edit1]\r\nParent=PanelB\r\n");
    EXPECT_EQ(f.edit1->parentWidget(), f.panelB);
    EXPECT_FALSE(f.edit1->isHidden());
}

TEST_F(LayoutTest, DesignerModeCollectsHiddenControlsAndListsThem)
{
    designer.SetDesignerMode(true);
    TNonVisibleControlsF *list = designer.NonVisibleForm();
    list->show();
    Apply("[Edit1]\r\nVisible=0\r\n[PanelB]\r\nVisible=false\r\n[Edit2]\r\nParent=PanelA\r\n");
    // In designer mode, Visible=0 leaves Edit1 shown but adds it to the hidden list.
    EXPECT_FALSE(f.edit1->isHidden()) << "designer mode keeps the control visible";
    EXPECT_FALSE(f.edit2->isHidden()) << "designer mode restores the designed visibility";
    // "false" is no number and reads as the default: PanelB stays shown and unlisted.
    ASSERT_EQ(designer.HiddenControls(), QList<QWidget *>({f.edit1}));
    ASSERT_EQ(list->ListBox()->count(), 1);
    // Entries are numbered from 1 in the order the controls were added, and the first entry is
    // selected.
    EXPECT_EQ(list->ListBox()->item(0)->text(), QStringLiteral("1 - Edit1"));
    EXPECT_EQ(list->ListBox()->currentRow(), 0);

    designer.AddHiddenControl(f.panelB);
    designer.AddHiddenControl(f.edit1);
    list->ListBox()->setCurrentRow(1);
    designer.AddHiddenControl(f.panelA);
    // Edit1 was already listed, so adding it again changes nothing: Edit1, PanelB and PanelA make
    // three.
    ASSERT_EQ(list->ListBox()->count(), 3);
    EXPECT_EQ(list->ListBox()->item(2)->text(), QStringLiteral("3 - PanelA"));
    EXPECT_EQ(list->ListBox()->currentRow(), 1) << "the selection stays while in range";
}

TEST_F(LayoutTest, ADamagedDesignedLayoutFileThrows)
{
    ASSERT_TRUE(testsupport::WriteFileBytes(CustomLayoutFileName(designer, &f.form), "[Edit1]\r\nLeft=1\r\n"));
    // 13 bytes is not a whole number of 12-byte records.
    ASSERT_TRUE(testsupport::WriteFileBytes(OriginalLayoutFileName(designer, &f.form), QByteArray(13, '\1')));
    EXPECT_THROW(ApplyCustomFormLayout(designer, &f.form), std::runtime_error);
    // The throw comes before any control is changed, so Edit1 keeps its x of 5.
    EXPECT_EQ(f.edit1->x(), 5);
}

} // namespace

#include "OYRTDesignerTest.moc"
