/*
 * Tests the skin settings dialog TOySkinSettingF against a TsSkinManagerOY that reads its ini from
 * a temporary folder. The fixture writes two skin files with the same content and an ini naming
 * the skins folder, skin, active flag and hue. It loads that ini into the manager, hands the
 * manager to the form and shows the form active. The tests check that the controls mirror the
 * loaded settings and that each change reaches the manager at once. They also check what each way
 * of closing does to the manager and to the stored file: sBitBtn1, Escape, sBitBtn2 and the close
 * box.
 */
#include "OySkinSetting.h"

#include "ComboEdit.h"
#include "ControlsTestSupport.h"
#include "FileTestSupport.h"
#include "IniFile.h"
#include "OYAlphaControl.h"
#include "sComboBox.h"
#include "sSkinManagerOY.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Animation = TsSkinManagerOY::Animation;

// Minimal skin content shared by both skin files; the tests tell the skins apart only by file
// name.
const QByteArray kSkin = "[GLOBAL]\r\nColor=#DDE6F0\r\n[TOOLBAR]\r\nColor=#204060\r\n";

class SkinSettingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        // The trailing slash matters: the tests compare DirEditTEMA's text and the stored SKINDIR
        // with skins, which also ends in '/'.
        folder = dir.path() + u'/';
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("skins")));
        skins = folder + QStringLiteral("skins/");
        ASSERT_TRUE(testsupport::WriteFileBytes(skins + QStringLiteral("Blue.oyz"), kSkin));
        ASSERT_TRUE(testsupport::WriteFileBytes(skins + QStringLiteral("Green.oyz"), kSkin));
        // The ini folder is set before GetFileName is called on the next line, so the ini written
        // there lands in the temporary directory.
        manager.SetIniDizini(folder);
        ASSERT_TRUE(testsupport::WriteFileBytes(
            manager.GetFileName(), "[SKIN]\r\nSKINDIR=" + skins.toUtf8() + "\r\nNAME=Blue.oyz\r\nACTIVE=1\r\nHUE=40\r\n"));
        // Settings are loaded before form.SkinManager is assigned and the form is shown, so the
        // controls start from HUE=40 and Blue.oyz.
        manager.AyarYukle();
        form.SkinManager = &manager;
        ASSERT_TRUE(ShowActive());
    }
    // Resets the shared platform skin state that the dialog changed, so that later tests in the
    // process start unskinned with zero hue and saturation.
    void TearDown() override
    {
        platform::SkinManager &skin = platform::SkinManager::Instance();
        skin.SetActive(false);
        skin.SetHueOffset(0);
        skin.SetSaturation(0);
    }

    // The keyboard tests need the form to hold focus; this returns false if the window never
    // becomes active.
    bool ShowActive()
    {
        form.show();
        form.activateWindow();
        return QTest::qWaitForWindowActive(&form);
    }

    // Builds a fresh IniFile each call, so it reads what is on disk now rather than what the
    // manager holds.
    platform::IniFile Stored() const { return platform::IniFile(manager.GetFileName()); }

    // Members are constructed in declaration order, so the application exists before the
    // directory, the manager and the form are built.
    testsupport::ApplicationFirst app;
    QTemporaryDir dir;
    QString folder, skins;
    TsSkinManagerOY manager;
    TOySkinSettingF form;
};

TEST_F(SkinSettingTest, ShowsTheManagersSettings)
{
    EXPECT_EQ(form.DirEditTEMA->text(), skins);
    EXPECT_TRUE(form.CheckTema->isChecked());
    // Three entries: the internal skin at index 0 (see ChoosingASkinAndSwitchingApplyAtOnce) plus
    // Blue.oyz and Green.oyz.
    EXPECT_EQ(form.ComboTEMA->count(), 3);
    EXPECT_EQ(form.ComboTEMA->currentText(), QStringLiteral("Blue.oyz"));
    EXPECT_EQ(form.sTrackBar1->value(), 40);
    EXPECT_EQ(form.sLabel1->text(), QStringLiteral("40"));
    EXPECT_EQ(form.sTrackBar2->value(), 0);
    EXPECT_FALSE(form.CheckAnimation->isChecked());
}

TEST_F(SkinSettingTest, AKeyboardMoveAppliesAtOnceAndTamamStoresWhatShows)
{
    form.sTrackBar1->setFocus();
    // One Right key press moves the slider by one step, 40 to 41.
    QTest::keyClick(form.sTrackBar1, Qt::Key_Right);
    EXPECT_EQ(form.sTrackBar1->value(), 41);
    EXPECT_EQ(manager.HueOffset(), 41) << "the moved value is applied, not only stored";
    EXPECT_EQ(form.sLabel1->text(), QStringLiteral("41"));
    form.sTrackBar2->setFocus();
    QTest::keyClick(form.sTrackBar2, Qt::Key_Left);
    EXPECT_EQ(manager.Saturation(), -1);

    // sBitBtn1 writes every SKIN key; WINDOWANIMATION and EXTENDEDBORDERS, absent from the
    // starting ini, come out as "0".
    QTest::mouseClick(form.sBitBtn1, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    const platform::IniFile ini = Stored();
    EXPECT_EQ(ini.readInteger(u"SKIN", u"HUE", -1), 41);
    EXPECT_EQ(ini.readInteger(u"SKIN", u"SATURATION", -1), -1);
    EXPECT_EQ(ini.readString(u"SKIN", u"NAME"), QStringLiteral("Blue.oyz"));
    EXPECT_EQ(ini.readString(u"SKIN", u"ACTIVE"), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(u"SKIN", u"SKINDIR"), skins);
    EXPECT_EQ(ini.readString(u"SKIN", u"WINDOWANIMATION"), QStringLiteral("0"));
    EXPECT_EQ(ini.readString(u"SKIN", u"EXTENDEDBORDERS"), QStringLiteral("0"));
}

TEST_F(SkinSettingTest, EscSavesAndClosesLikeTamam)
{
    QTest::mouseClick(form.CheckAnimation, Qt::LeftButton);
    EXPECT_TRUE(manager.AnimationActive(Animation::DialogHide));
    // Escape accepts the dialog instead of rejecting it, so the animation switch is written to the
    // file.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Stored().readString(u"SKIN", u"WINDOWANIMATION"), QStringLiteral("1"));
}

TEST_F(SkinSettingTest, KapatGoesBackToTheStoredSettings)
{
    QTest::mouseClick(form.CheckBoxExtendedBorder, Qt::LeftButton);
    form.sTrackBar1->setValue(200);
    EXPECT_EQ(manager.HueOffset(), 200);
    EXPECT_TRUE(manager.ExtendedBorders());
    // The file bytes are captured before sBitBtn2 so the test can prove that it writes nothing.
    const QByteArray before = testsupport::ReadFileBytes(manager.GetFileName());
    // sBitBtn2 returns the manager to the stored values (hue 40, borders off) yet still ends with
    // Accepted.
    QTest::mouseClick(form.sBitBtn2, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(manager.HueOffset(), 40);
    EXPECT_FALSE(manager.ExtendedBorders());
    EXPECT_EQ(testsupport::ReadFileBytes(manager.GetFileName()), before);
}

TEST_F(SkinSettingTest, TheCloseBoxKeepsTheChangesUnstored)
{
    form.sTrackBar2->setValue(55);
    const QByteArray before = testsupport::ReadFileBytes(manager.GetFileName());
    // The close box ends with Rejected, but the live change (saturation 55) stays in the manager
    // and the file is untouched.
    form.close();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(manager.Saturation(), 55);
    EXPECT_EQ(testsupport::ReadFileBytes(manager.GetFileName()), before);
}

TEST_F(SkinSettingTest, ChoosingASkinAndSwitchingApplyAtOnce)
{
    form.ComboTEMA->setCurrentIndex(form.ComboTEMA->findText(QStringLiteral("Green.oyz")));
    EXPECT_EQ(manager.SkinName(), QStringLiteral("Green.oyz"));
    EXPECT_TRUE(manager.Active());
    // Clicks 8 pixels from the left at mid height, where the indicator sits, rather than at the
    // widget's centre.
    QTest::mouseClick(form.CheckTema, Qt::LeftButton, {}, QPoint(8, form.CheckTema->height() / 2));
    EXPECT_FALSE(manager.Active());
    form.ComboTEMA->setCurrentIndex(0);
    // Index 0 is the internal skin; choosing it leaves the manager inactive because the check box
    // is off.
    EXPECT_EQ(manager.SkinName(), QStringLiteral("Topaz (internal)"));
    EXPECT_FALSE(manager.Active()) << "the choice follows the check box";
}

TEST_F(SkinSettingTest, TheFolderDialogRefillsTheList)
{
    const QString other = folder + QStringLiteral("other");
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(testsupport::WriteFileBytes(other + QStringLiteral("/Night.oyz"), kSkin));
    // When the folder dialog opens, the answerer points it at other and accepts it.
    testsupport::DialogAnswerer<QFileDialog> answer([&](QFileDialog *dialog) {
        dialog->setDirectory(other);
        dialog->selectFile(other);
        QMetaObject::invokeMethod(dialog, "accept");
        return true;
    });
    form.DirEditTEMA->Button()->click();
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(QDir(manager.SkinDirectory()), QDir(other));
    // Two entries: the internal skin plus Night.oyz, the only skin file in the new folder.
    EXPECT_EQ(form.ComboTEMA->count(), 2);
    EXPECT_EQ(form.ComboTEMA->itemText(1), QStringLiteral("Night.oyz"));
    EXPECT_EQ(form.ComboTEMA->currentIndex(), -1) << "Blue.oyz is not in the new folder";
}

} // namespace
