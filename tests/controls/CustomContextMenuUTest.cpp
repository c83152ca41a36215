/*
 * Tests how the custom context menu sets up a form's edits. The fixture starts a general-services
 * component over a temporary folder. Each test writes an InputStyle.ini, runs
 * AddComponentContextMenu on a form, and checks which edits got the custom menu policy and the
 * stored colours and fonts. Looks are read from sections named after the form's class and the
 * edit's object name. TearDown frees the component before Finalize, so the menu form it set up is
 * gone before the static state is reset.
 */
#include "CustomContextMenuU.h"

#include "AppearanceTestSupport.h"
#include "ControlsTestSupport.h"
#include "F_CCMenuU.h"
#include "FamilyColor.h"
#include "FileTestSupport.h"
#include "IniFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace stylefixture {

// A form class of the application: looks are kept under its class name.
class TCariKartF : public QWidget
{
    Q_OBJECT
public:
    // The form holds one edit of each kind the menu treats differently: a plain line edit, rich
    // and plain text edits, an edit with its own actions menu, an editable combo's line edit, a
    // spin box's inner line edit, and an edit in a separate child window.
    TCariKartF()
    {
        setObjectName(QStringLiteral("CariKartF"));
        Unvan = Named<QLineEdit>("EditUnvan");
        Notlar = Named<QTextEdit>("MemoNotlar");
        Adres = Named<QPlainTextEdit>("MemoAdres");
        OwnMenu = Named<QLineEdit>("EditOwnMenu");
        OwnMenu->setContextMenuPolicy(Qt::ActionsContextMenu);
        Combo = Named<QComboBox>("ComboSehir");
        Combo->setEditable(true);
        Spin = Named<QSpinBox>("SpinAdet");
        Nested = new QWidget(this, Qt::Window);
        Nested->setObjectName(QStringLiteral("NestedWindow"));
        NestedEdit = new QLineEdit(Nested);
        NestedEdit->setObjectName(QStringLiteral("EditNested"));
    }
    template <typename T>
    T *Named(const char *name)
    {
        auto *w = new T(this);
        w->setObjectName(QLatin1String(name));
        return w;
    }
    QLineEdit *Unvan, *OwnMenu, *NestedEdit;
    QTextEdit *Notlar;
    QPlainTextEdit *Adres;
    QComboBox *Combo;
    QSpinBox *Spin;
    QWidget *Nested;
};

} // namespace stylefixture

namespace {

using stylefixture::TCariKartF;

class AppearanceTest : public ::testing::Test, protected testsupport::AppearanceSetting
{
protected:
    void SetUp() override { Start(); }
    void TearDown() override
    {
        genel.reset(); // frees the menu it set up
        TCustomContextMenu::Finalize();
    }

    // The custom menu is recognised by the policy alone: an edit that received it has
    // Qt::CustomContextMenu.
    bool HasOurMenu(QWidget *edit) const { return edit->contextMenuPolicy() == Qt::CustomContextMenu; }

    testsupport::ApplicationFirst app;
};

TEST_F(AppearanceTest, WithoutAGeneralComponentNothingIsSetUp)
{
    genel.reset();
    // With no component, Initalize answers false, and AddComponentContextMenu creates no menu form
    // and leaves the edits untouched.
    EXPECT_FALSE(TCustomContextMenu::Initalize());
    TCariKartF form;
    TCustomContextMenu::AddComponentContextMenu(&form);
    EXPECT_EQ(TCustomContextMenu::MenuForm(), nullptr);
    EXPECT_FALSE(HasOurMenu(form.Unvan));
}

TEST_F(AppearanceTest, InitalizeCreatesOnceAndTheComponentFreesIt)
{
    EXPECT_TRUE(genel->CustomContextMenuInitalize());
    EXPECT_NE(TCustomContextMenu::MenuForm(), nullptr);
    EXPECT_FALSE(TCustomContextMenu::Initalize()) << "a second call only reloads the file";
    genel.reset();
    EXPECT_EQ(TCustomContextMenu::MenuForm(), nullptr);
}

TEST_F(AppearanceTest, TheFormsOwnEditsGetTheMenuAndTheirLook)
{
    // Going by the assertions below, COLOR=255 gives a red base and FONT_COLOR=16711680 a blue
    // text, so red is the low byte. FONT_STYLE=5 gives bold and underline without italic.
    ASSERT_TRUE(testsupport::WriteFileBytes(styleFile, "[TCariKartF_EditUnvan]\r\nCOLOR=255\r\nFONT_COLOR=16711680\r\n"
                                                       "FONT_SIZE=14\r\nFONT_NAME=DejaVu Serif\r\nFONT_STYLE=5\r\n"
                                                       "[TCariKartF_EditOwnMenu]\r\nCOLOR=255\r\n"
                                                       "[TCariKartF_MemoNotlar]\r\nCOLOR=-16777201\r\n"));
    TCariKartF form;
    TCustomContextMenu::AddComponentContextMenu(&form);
    ASSERT_NE(TCustomContextMenu::MenuForm(), nullptr) << "set up on first use";
    // Each row pairs an edit with whether it must get the custom menu. Only the form's own plain,
    // rich and plain-text edits do.
    struct Row
    {
        QWidget *edit;
        bool menu;
    } rows[] = {
        {form.Unvan, true},       {form.Notlar, true},           {form.Adres, true},
        {form.OwnMenu, false},    {form.Combo->lineEdit(), false}, {form.NestedEdit, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(HasOurMenu(row.edit), row.menu) << row.edit->objectName().toStdString();
    QList<QLineEdit *> spinEdits = form.Spin->findChildren<QLineEdit *>();
    ASSERT_FALSE(spinEdits.isEmpty());
    EXPECT_FALSE(HasOurMenu(spinEdits.first()));

    EXPECT_EQ(form.Unvan->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(form.Unvan->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(form.Unvan->font().pointSize(), 14);
    EXPECT_EQ(form.Unvan->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(form.Unvan->font().bold());
    EXPECT_FALSE(form.Unvan->font().italic());
    EXPECT_TRUE(form.Unvan->font().underline());
    EXPECT_NE(form.OwnMenu->palette().color(QPalette::Base), QColor(255, 0, 0)) << "its own menu, no stored look";
    EXPECT_EQ(form.Notlar->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button))
        << "a system colour follows the palette";
    // -16777201 in the file is the 32-bit value 0xFF00000F. The edit's base takes the
    // application's Button colour, while its stored look keeps the system value.
    EXPECT_EQ(TOyEditLook::Of(form.Notlar).color, qint32(0xFF00000F)) << "and stays a system colour";

    TCariKartF second;
    TCustomContextMenu::AddComponentContextMenu(&second);
    // The second form reads the same section, so every form of a class shares its looks.
    EXPECT_EQ(second.Unvan->palette().color(QPalette::Base), QColor(255, 0, 0)) << "forms of a class share looks";
}

TEST_F(AppearanceTest, DisabledStateGivesNoMenuAndKeepsTheFile)
{
    // With ENABLED=0 under STYLE_STATE nothing is applied, and the file must come back byte for
    // byte.
    const QByteArray content = "[STYLE_STATE]\r\nENABLED=0\r\n[TCariKartF_EditUnvan]\r\nCOLOR=255\r\n";
    ASSERT_TRUE(testsupport::WriteFileBytes(styleFile, content));
    TCariKartF form;
    TCustomContextMenu::AddComponentContextMenu(&form);
    EXPECT_FALSE(TCustomContextMenu::Enabled());
    EXPECT_FALSE(HasOurMenu(form.Unvan));
    EXPECT_NE(form.Unvan->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(testsupport::ReadFileBytes(styleFile), content);
}

TEST_F(AppearanceTest, ASecondUsersFolderIsReadAfterTheFolderChanges)
{
    TCariKartF first;
    TCustomContextMenu::AddComponentContextMenu(&first);
    // Changing the login user moves IniDizini to another folder. Forms set up afterwards read that
    // folder's file, and forms already set up keep their looks.
    genel->SetLoginUserName(QStringLiteral("AYSE"));
    const QString ayse = genel->IniDizini() + QStringLiteral("InputStyle.ini");
    ASSERT_NE(ayse, styleFile);
    ASSERT_TRUE(testsupport::WriteFileBytes(ayse, "[TCariKartF_EditUnvan]\r\nCOLOR=65280\r\n"));
    TCariKartF second;
    TCustomContextMenu::AddComponentContextMenu(&second);
    EXPECT_EQ(second.Unvan->palette().color(QPalette::Base), QColor(0, 255, 0));
    EXPECT_NE(first.Unvan->palette().color(QPalette::Base), QColor(0, 255, 0));
}

TEST_F(AppearanceTest, AnUnreadableFileIsLoggedAndNeverOverwritten)
{
    const QByteArray damaged = "[TCariKartF_EditUnvan]\r\nFONT_NAME=\xff\xfe\r\n";
    ASSERT_TRUE(testsupport::WriteFileBytes(styleFile, damaged));
    TCariKartF form;
    TCustomContextMenu::AddComponentContextMenu(&form);
    // The invalid bytes make the file unreadable. It is then read as empty, so the edit still gets
    // the menu.
    EXPECT_TRUE(HasOurMenu(form.Unvan)) << "read as empty";
    TCustomContextMenu::StyleIni()->writeInteger(QStringLiteral("TCariKartF_EditUnvan"), QStringLiteral("COLOR"), 1);
    // Saving after such a read answers false and leaves the damaged bytes in place. An entry
    // naming InputStyle.ini goes to Error.Log in the same folder.
    EXPECT_FALSE(TCustomContextMenu::SaveStyleIni());
    EXPECT_EQ(testsupport::ReadFileBytes(styleFile), damaged);
    EXPECT_TRUE(testsupport::ReadFileBytes(genel->IniDizini() + QStringLiteral("Error.Log")).contains("InputStyle.ini"));
}

} // namespace

#include "CustomContextMenuUTest.moc"
