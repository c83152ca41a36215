// The install-kind dialog, on the real main window.
#include "InstallerTestSupport.h"

#include "K_KurulumTipU.h"
#include "OYFormHeader.h"
#include "YardimU.h"

#include <QComboBox>
#include <QFile>

namespace {

using namespace installertest;

// Adds a fake wine prefix under the test's temporary folder and points WINEPREFIX at it; TearDown
// removes the variable so later tests never see this prefix.
class KurulumTip : public InstallerFixture
{
protected:
    // A wine prefix with the given drive links.
    void MakeWinePrefix(const QStringList &drives)
    {
        const QString prefix = m_dir.path() + QStringLiteral("/wineprefix");
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/dosdevices")));
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/drive_c")));
        for (const QString &drive : drives)
            ASSERT_TRUE(QFile::link(drive == QLatin1String("z:") ? QStringLiteral("/") : QStringLiteral("../drive_c"),
                                    prefix + QStringLiteral("/dosdevices/") + drive));
        qputenv("WINEPREFIX", prefix.toUtf8());
    }

    void TearDown() override
    {
        // The variable is cleared before the base TearDown runs, so nothing run from there still
        // sees a prefix whose folder is about to be removed.
        qunsetenv("WINEPREFIX");
        InstallerFixture::TearDown();
    }
};

TEST_F(KurulumTip, EachChoiceGivesItsKindAndTheDrive)
{
    MakeWinePrefix({QStringLiteral("c:"), QStringLiteral("d:"), QStringLiteral("z:")});
    WriteSettings(itNone);
    TAnaFormF &window = QuietWindow();
    struct Case
    {
        const char *button;
        int installRes;
        bool accepted;
    };
    // The three install kinds give the codes 1, 2 and 3 and accept the dialog; the cancel button
    // leaves the code at 0 and rejects it.
    const Case cases[] = {
        {"ButtonSunucu", 1, true}, {"ButtonIstemci", 2, true}, {"ButtonSunucuIstemci", 3, true}, {"ButtonVazgec", 0, false}};
    for (const Case &c : cases) {
        TK_KurulumTipF dialog(&window);
        EXPECT_EQ(dialog.windowTitle(), window.windowTitle());
        EXPECT_EQ(dialog.InstallRes, 0);
        // "D" is only in the combo box because the prefix made above has a "d:" link; it is chosen
        // before showing, so the test checks that the dialog reports it back on accept.
        dialog.sDriveComboBox1->setCurrentIndex(dialog.sDriveComboBox1->findData(QStringLiteral("D")));
        dialog.show();
        auto *button = dialog.findChild<QPushButton *>(QString::fromLatin1(c.button));
        ASSERT_TRUE(button) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(dialog.InstallRes, c.installRes) << c.button;
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.button;
        EXPECT_FALSE(dialog.isVisible()) << c.button;
        if (c.accepted)
            EXPECT_EQ(dialog.SelectedDrive, QStringLiteral("D")) << c.button;
        // Each button's tag carries the same number that the dialog reports in InstallRes, 0 for
        // the cancel button.
        EXPECT_EQ(platform::Tag(button), c.installRes) << c.button;
    }
}

TEST_F(KurulumTip, TheDrivesOfWinesPrefixAndTheStoredOne)
{
    MakeWinePrefix({QStringLiteral("a:"), QStringLiteral("c:"), QStringLiteral("e:"), QStringLiteral("z:")});
    // Of a:, c:, e: and z:, only C and E are listed, in upper case.
    EXPECT_EQ(TK_KurulumTipF::FixedDrives(), (QStringList{"C", "E"})) << "no floppy, no whole file system";
    struct Case
    {
        const char *stored;
        const char *selected;
    };
    // The stored drive is matched without regard to case ("e" selects E). A stored value that
    // names no listed drive ("EC", "Q" or empty) falls back to C.
    const Case cases[] = {{"E", "E"}, {"e", "E"}, {"C", "C"}, {"EC", "C"}, {"Q", "C"}, {"", "C"}};
    for (const Case &c : cases) {
        WriteSettings(itNone);
        TOyStorage storage;
        AddInstallerStoredValues(*storage.StoredValues());
        storage.SetFileName(SettingsFile());
        storage.WriteStoredValue(QStringLiteral("SURUCU"), QString::fromLatin1(c.stored));
        storage.SaveValues();
        TAnaFormF &window = QuietWindow();
        {
            TK_KurulumTipF dialog(&window);
            EXPECT_EQ(dialog.sDriveComboBox1->currentData().toString(), QString::fromLatin1(c.selected)) << c.stored;
        }
        // The window is dropped after each case, so the next QuietWindow call does not reuse a
        // window that holds the previous case's stored drive.
        m_window.reset();
    }
    // With WINEPREFIX pointing at a folder that does not exist, only C is listed.
    qputenv("WINEPREFIX", (m_dir.path() + QStringLiteral("/no-prefix")).toUtf8());
    EXPECT_EQ(TK_KurulumTipF::FixedDrives(), QStringList{"C"}) << "without wine's prefix";
}

TEST_F(KurulumTip, TextsHelpAndTranslation)
{
    // The language file maps two Turkish texts to English. The label and the help button have no
    // line in it, so they keep their Turkish text.
    ASSERT_TRUE(testsupport::WriteFileBytes(m_exeFolder + QStringLiteral("language.lng"),
                                            "English\r\nVazgeç=Cancel\r\nKurulum Şeklini Seçiniz=Choose the installation\r\n"));
    TAnaFormF &window = QuietWindow();
    TK_KurulumTipF dialog(&window);
    EXPECT_EQ(dialog.ButtonVazgec->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.OYFormHeader1->Title(), QStringLiteral("Choose the installation"));
    EXPECT_EQ(dialog.LabelSurucu->text(), QStringLiteral("İlk Kurulum İçin Tercih Edilen Disk Sürücüsü"));
    EXPECT_EQ(dialog.ButtonYardim->text(), QStringLiteral("Bu program nasıl kullanılır ?"));

    dialog.show();
    DialogAnswerer answers;
    bool helpShown = false;
    // The help dialog opens modally from the click, so the answerer presses its ButtonTamam and
    // records that it was shown.
    answers.Then(Click<TYardimF>("ButtonTamam", [&helpShown](TYardimF *) { helpShown = true; }));
    QTest::mouseClick(dialog.ButtonYardim, Qt::LeftButton);
    EXPECT_TRUE(helpShown);
    EXPECT_TRUE(dialog.isVisible()) << "the help leaves the choice open";
    // The help does not choose an install kind, so InstallRes stays 0 and the dialog stays open.
    EXPECT_EQ(dialog.InstallRes, 0);
}

} // namespace
