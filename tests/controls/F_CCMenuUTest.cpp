/*
 * Tests the menu form's popup and its appearance dialog. SetUp initialises the menu through the
 * component, adds it to a form and pops it up on the form's edit. The menu then keeps that edit as
 * the target of its commands and its section. RunAppearance triggers the appearance action while a
 * DialogAnswerer acts on the modal dialog. Afterwards the tests read InputStyle.ini and the edit's
 * palette and font.
 */
#include "F_CCMenuU.h"

#include "AppearanceTestSupport.h"
#include "ControlsTestSupport.h"
#include "CustomContextMenuU.h"
#include "FamilyColor.h"
#include "FileTestSupport.h"
#include "IniFile.h"
#include "OYAlphaControl.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace menufixture {

class TStokKartF : public QWidget
{
    Q_OBJECT
public:
    TStokKartF()
    {
        Edit = new QLineEdit(this);
        Edit->setObjectName(QStringLiteral("EditStokAdi"));
        Edit->setText(QStringLiteral("Vida M8"));
    }
    QLineEdit *Edit;
};

} // namespace menufixture

namespace {

using menufixture::TStokKartF;

class MenuFormTest : public ::testing::Test, protected testsupport::AppearanceSetting
{
protected:
    void SetUp() override
    {
        Start();
        ASSERT_TRUE(genel->CustomContextMenuInitalize());
        form = std::make_unique<TStokKartF>();
        TCustomContextMenu::AddComponentContextMenu(form.get());
        menu = TCustomContextMenu::MenuForm();
        ASSERT_NE(menu, nullptr);
        // Popping the menu up on an edit selects the target, and the commands and SectionName
        // refer to that edit until another popup.
        menu->CustomPopupMenuPopup(form->Edit);
    }
    void TearDown() override
    {
        form.reset();
        genel.reset();
    }

    // Runs the appearance command; the dialog is answered by action.
    void RunAppearance(const std::function<void(QDialog *)> &action)
    {
        // The answerer is created before trigger(), because trigger blocks in the dialog's modal
        // loop and only the answerer's timer can act on the dialog then.
        testsupport::DialogAnswerer<QDialog> answer([&](QDialog *dialog) {
            action(dialog);
            return true;
        });
        menu->ActionGorunumAyari->trigger();
        EXPECT_TRUE(answer.Done());
    }

    testsupport::ApplicationFirst app;
    std::unique_ptr<TStokKartF> form;
    TF_CCMenuF *menu = nullptr;
};

TEST_F(MenuFormTest, TheMenuHoldsTheEditCommandsAndTheAppearanceCommand)
{
    QStringList captions;
    for (QAction *action : menu->CustomPopupMenu->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions, QStringList({"Geri Al", "-", "Kes", "Kopyala", "Yapıştır", "Sil", "-", "Tümünü Seç", "-",
                                     "Görünüm Ayarı"}));
    // The section name joins the form's class name and the edit's object name with an underscore.
    EXPECT_EQ(menu->SectionName(), QStringLiteral("TStokKartF_EditStokAdi"));
    EXPECT_EQ(menu->ColorSelectArkaPlan->ColorValue(), qint32(0xFF000005)) << "an unstyled edit shows clWindow";
    EXPECT_EQ(menu->ColorSelectYazi->ColorValue(), qint32(0xFF000008));
}

TEST_F(MenuFormTest, TheEditCommandsActOnTheEditTheMenuOpenedOn)
{
    menu->EditSelectAll1->trigger();
    EXPECT_EQ(form->Edit->selectedText(), QStringLiteral("Vida M8"));
    menu->EditDelete1->trigger();
    EXPECT_TRUE(form->Edit->text().isEmpty());
    menu->EditUndo1->trigger();
    EXPECT_EQ(form->Edit->text(), QStringLiteral("Vida M8"));
}

TEST_F(MenuFormTest, ANewLookIsStoredAndShownAtOnce)
{
    QFont font = menu->FontDialogFont;
    font.setPointSize(font.pointSize() + 3);
    font.setItalic(true);
    menu->FontDialogFont = font;
    RunAppearance([&](QDialog *dialog) {
        EXPECT_TRUE(menu->PanelFontStyle->isVisible());
        EXPECT_EQ(menu->PanelFontStyle->window(), dialog);
        // OyWinButton12 confirms the dialog. The file then holds the chosen background, the
        // untouched text colour still as a system value, the larger size, the family, and
        // FONT_STYLE 2 for italic alone.
        menu->ColorSelectArkaPlan->SetColorValue(0x00FFFF); // clYellow
        QTest::mouseClick(menu->OyWinButton12, Qt::LeftButton);
    });
    const platform::IniFile ini(styleFile);
    const QString section = QStringLiteral("TStokKartF_EditStokAdi");
    EXPECT_EQ(ini.readInteger(section, u"COLOR", 0), 0x00FFFF);
    EXPECT_EQ(ini.readInteger(section, u"FONT_COLOR", 0), qint32(0xFF000008)) << "a system colour stays one";
    EXPECT_EQ(ini.readInteger(section, u"FONT_SIZE", 0), font.pointSize());
    EXPECT_EQ(ini.readString(section, u"FONT_NAME"), font.family());
    EXPECT_EQ(ini.readInteger(section, u"FONT_STYLE", 0), 2);
    EXPECT_EQ(form->Edit->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_TRUE(form->Edit->font().italic());
    // The font panel, shown inside the dialog meanwhile, is returned to the menu form hidden.
    EXPECT_EQ(menu->PanelFontStyle->parentWidget(), menu) << "the panel goes back to the menu form";
    EXPECT_FALSE(menu->PanelFontStyle->isVisible());
}

struct NoWriteCase
{
    const char *what;
    bool useSystemColoursRgb; // choose the RGB the system colour has now
    bool cancel;
};

class MenuFormNoWriteTest : public MenuFormTest, public ::testing::WithParamInterface<NoWriteCase>
{
};

TEST_P(MenuFormNoWriteTest, NothingIsWritten)
{
    const NoWriteCase &c = GetParam();
    RunAppearance([&](QDialog *) {
        // Choosing the RGB that the system colour has now counts as no change. Neither case
        // creates the file or alters the edit's base colour.
        if (c.useSystemColoursRgb)
            menu->ColorSelectArkaPlan->SetColorValue(platform::FamilyColorToRGB(qint32(0xFF000005)));
        else
            menu->ColorSelectArkaPlan->SetColorValue(0x0000FF);
        QTest::mouseClick(c.cancel ? menu->OyWinButton13 : menu->OyWinButton12, Qt::LeftButton);
    });
    EXPECT_FALSE(QFile::exists(styleFile)) << c.what;
    EXPECT_EQ(form->Edit->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base)) << c.what;
}

const NoWriteCase kNoWriteCases[] = {
    {"the RGB value of the control's system colour is no change", true, false},
    {"İptal stores nothing", false, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, MenuFormNoWriteTest, ::testing::ValuesIn(kNoWriteCases));

TEST_F(MenuFormTest, TheDefaultLookErasesTheSectionAndEndsWithoutWriting)
{
    // The file holds the edit's section and an unrelated one, and only the edit's section may be
    // erased.
    ASSERT_TRUE(testsupport::WriteFileBytes(styleFile, "[TStokKartF_EditStokAdi]\r\nCOLOR=255\r\n[Other_Edit]\r\nCOLOR=1\r\n"));
    TStokKartF reopened;
    // Reloading lets forms set up afterwards see the section written just above.
    genel->CustomContextMenuInitalize(); // reloads the file
    TCustomContextMenu::AddComponentContextMenu(&reopened);
    ASSERT_EQ(reopened.Edit->palette().color(QPalette::Base), QColor(255, 0, 0));
    menu->CustomPopupMenuPopup(reopened.Edit);
    // sBitBtnOY1 takes the default look. It removes the section and shows one message asking the
    // user to reopen the form, while the open edit stays red.
    RunAppearance([&](QDialog *) { QTest::mouseClick(menu->sBitBtnOY1, Qt::LeftButton); });
    const platform::IniFile ini(styleFile);
    EXPECT_FALSE(ini.sectionExists(u"TStokKartF_EditStokAdi"));
    EXPECT_TRUE(ini.sectionExists(u"Other_Edit"));
    EXPECT_EQ(messages, QStringList({"Ayarların aktif olabilmesi için formu yeniden açınız."}));
    EXPECT_EQ(reopened.Edit->palette().color(QPalette::Base), QColor(255, 0, 0)) << "until the form is opened again";
}

} // namespace

#include "F_CCMenuUTest.moc"
