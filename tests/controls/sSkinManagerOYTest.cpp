/*
 * Checks a skin manager that loads its settings from a file named Skin_ plus the computer name
 * plus .ini, kept in the folder given to SetIniDizini. The fixture writes a skin file into a
 * temporary folder. TearDown resets the process-wide SkinManager, because each manager's settings
 * land there. Assigning the folder loads the file's keys and falls back to defaults for missing
 * ones. With no file, hue and saturation are left as they were. A damaged file is logged and is
 * never written over, even by the settings form. Customize shows the settings form as a modal
 * dialog.
 */
#include "sSkinManagerOY.h"

#include "ComboEdit.h"
#include "ComputerName.h"
#include "ControlsTestSupport.h"
#include "FileTestSupport.h"
#include "OYAlphaControl.h"
#include "OySkinSetting.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Animation = TsSkinManagerOY::Animation;
using platform::SkinManager;

// A small skin file, written into the folder as Blue.oyz, which is the name the full settings file
// uses.
const QByteArray kSkin = "[GLOBAL]\r\nColor=#DDE6F0\r\n[TOOLBAR]\r\nColor=#204060\r\n";

class SkinManagerOYTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        // A trailing '/' is added so that file names can be appended directly.
        folder = dir.path() + u'/';
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + QStringLiteral("Blue.oyz"), kSkin));
    }
    void TearDown() override
    {
        // The settings land on the shared SkinManager instance, so they are reset here to keep one
        // test from affecting the next.
        SkinManager &skin = SkinManager::Instance();
        skin.SetActive(false);
        skin.SetHueOffset(0);
        skin.SetSaturation(0);
        skin.SetExtendedBorders(false);
        // The four animations are indices 0 to 3, the same four enumerators that the full-settings
        // case checks.
        for (int i = 0; i < 4; ++i)
            skin.SetAnimationActive(Animation(i), false);
    }

    // The path the manager is expected to use: the folder, then Skin_, the computer name and .ini.
    QString SettingsFile() const { return folder + QStringLiteral("Skin_") + platform::ComputerName() + ".ini"; }

    QTemporaryDir dir;
    QString folder;
};

TEST_F(SkinManagerOYTest, TheFileIsNamedAfterTheComputerInTheFolder)
{
    TsSkinManagerOY manager;
    manager.SetIniDizini(dir.path()); // no trailing delimiter: one is added
    EXPECT_EQ(manager.GetFileName(), SettingsFile());
}

struct MissingFileCase
{
    const char *what;
    bool defaultActive;
};

class SkinManagerOYMissingTest : public SkinManagerOYTest, public ::testing::WithParamInterface<MissingFileCase>
{
};

TEST_P(SkinManagerOYMissingTest, WithoutAFileTheDefaultsApplyAndHueStays)
{
    TsSkinManagerOY manager;
    // Hue and saturation are set before the folder is assigned, so the case shows that a missing
    // file leaves them alone.
    manager.SetHueOffset(40);
    manager.SetSaturation(-20);
    manager.SetDefaultActive(GetParam().defaultActive);
    manager.SetIniDizini(folder);
    EXPECT_EQ(manager.Active(), GetParam().defaultActive) << GetParam().what;
    EXPECT_EQ(manager.SkinDirectory(), SkinManager::DefaultSkinDirectory());
    EXPECT_EQ(manager.SkinName(), QStringLiteral("Topaz (internal)"));
    EXPECT_EQ(manager.HueOffset(), 40);
    EXPECT_EQ(manager.Saturation(), -20);
    EXPECT_FALSE(QFile::exists(SettingsFile())) << "loading never writes";
}

const MissingFileCase kMissingCases[] = {{"off by default", false}, {"on by default", true}};
INSTANTIATE_TEST_SUITE_P(Cases, SkinManagerOYMissingTest, ::testing::ValuesIn(kMissingCases));

TEST_F(SkinManagerOYTest, AssigningTheFolderLoadsEveryKey)
{
    // All the keys are present; the single WINDOWANIMATION=1 is expected to turn on all four
    // animations.
    ASSERT_TRUE(testsupport::WriteFileBytes(
        SettingsFile(), "[SKIN]\r\nSKINDIR=" + folder.toUtf8() +
                            "\r\nNAME=Blue.oyz\r\nACTIVE=1\r\nHUE=90\r\nSATURATION=-30\r\nEXTENDEDBORDERS=1\r\n"
                            "WINDOWANIMATION=1\r\n"));
    TsSkinManagerOY manager;
    manager.SetIniDizini(folder);
    EXPECT_EQ(manager.SkinDirectory(), folder);
    EXPECT_EQ(manager.SkinName(), QStringLiteral("Blue.oyz"));
    EXPECT_TRUE(manager.Active());
    EXPECT_EQ(manager.HueOffset(), 90);
    EXPECT_EQ(manager.Saturation(), -30);
    EXPECT_TRUE(manager.ExtendedBorders());
    for (Animation which : {Animation::FormShow, Animation::FormHide, Animation::DialogShow, Animation::DialogHide})
        EXPECT_TRUE(manager.AnimationActive(which));
}

TEST_F(SkinManagerOYTest, MissingKeysTakeTheirDefaults)
{
    ASSERT_TRUE(testsupport::WriteFileBytes(SettingsFile(), "[SKIN]\r\nHUE=12\r\n"));
    TsSkinManagerOY manager;
    // These are set before loading. Because the file exists but lacks their keys, they fall back
    // to 0 and false, unlike the missing-file case, where hue and saturation stay.
    manager.SetSaturation(50);
    manager.SetExtendedBorders(true);
    manager.SetIniDizini(folder);
    EXPECT_EQ(manager.SkinDirectory(), SkinManager::DefaultSkinDirectory());
    EXPECT_EQ(manager.SkinName(), SkinManager::InternalSkinName());
    EXPECT_FALSE(manager.Active());
    EXPECT_EQ(manager.HueOffset(), 12);
    EXPECT_EQ(manager.Saturation(), 0);
    EXPECT_FALSE(manager.ExtendedBorders());
}

TEST_F(SkinManagerOYTest, AnUnreadableFileIsLoggedAndLeftAsItIs)
{
    // The NAME bytes make the file unreadable, so even HUE=77, which follows them, is not taken.
    const QByteArray damaged = "[SKIN]\r\nNAME=\xff\xfe\r\nHUE=77\r\n";
    ASSERT_TRUE(testsupport::WriteFileBytes(SettingsFile(), damaged));
    TsSkinManagerOY manager;
    manager.SetIniDizini(folder);
    EXPECT_NE(manager.HueOffset(), 77);
    EXPECT_EQ(manager.SkinName(), SkinManager::InternalSkinName());
    // The loader records the failure in Error.Log in the same folder, naming the settings file.
    EXPECT_TRUE(testsupport::ReadFileBytes(folder + QStringLiteral("Error.Log")).contains("Skin_"));

    // Neither does "Tamam" of the settings form write over it.
    TOySkinSettingF form;
    form.SkinManager = &manager;
    form.show();
    // Save refuses, and the file's bytes have to stay exactly as they were written.
    EXPECT_FALSE(form.Save());
    EXPECT_EQ(testsupport::ReadFileBytes(SettingsFile()), damaged);
}

TEST_F(SkinManagerOYTest, CustomizeShowsTheSettingsFormModally)
{
    TsSkinManagerOY manager;
    manager.SetIniDizini(folder);
    QString shownFor;
    // When the settings form appears, the answerer records the directory it shows and clicks
    // sBitBtn2, which lets the modal Customize call return.
    testsupport::DialogAnswerer<TOySkinSettingF> answer([&](TOySkinSettingF *form) {
        shownFor = form->DirEditTEMA->text();
        form->sBitBtn2->click();
        return true;
    });
    // Customize blocks until the form is closed, so the answer has to have run by the next line.
    manager.Customize();
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(shownFor, manager.SkinDirectory());
}

} // namespace
