/*
 * Opens the about box modally, reads what it shows and closes it again. ExecuteAndRead starts a 1
 * ms timer before calling Execute, which blocks in the box's modal loop; the timer fires inside
 * that loop. The callback finds the active TAboutF, copies its texts, visibility and size into a
 * Shown, and clicks its OK button so Execute can return. The fixture points the program path into
 * a temporary folder, so each test starts from an empty folder.
 */
#include "OYAbout.h"

#include "AboutU.h"
#include "AppTestSupport.h"
#include "FileSearch.h"
#include "FileTestSupport.h"
#include "HelperOyUtils.h"
#include "OyGenelU.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

/// What the about box showed, read when it was open.
struct Shown
{
    // Stays false when no box was found in time; the tests assert it first, so the other fields
    // are never judged from their defaults.
    bool seen = false;
    QString caption, title, version, warning, team, okText;
    // teamVisible starts true, so a box that was never read cannot pass the hidden-team check.
    bool warningVisible = false, teamVisible = true;
    QSize size;
};

/// Reads the open about box and presses its OK button; closes it (and fails) when it
/// does not show before the deadline.
Shown ExecuteAndRead(TOYAbout &about)
{
    Shown shown;
    // Measured from before Execute, so the 20 seconds include the time the box takes to open.
    QDeadlineTimer deadline(20000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TAboutF *>(QApplication::activeModalWidget());
        if (!form || !form->isVisible()) {
            // Past the deadline the timer stops with seen still false, which the caller's ASSERT
            // then reports.
            if (deadline.hasExpired())
                poll.stop();
            return;
        }
        // Stopped before the click, so the callback does not run again while the box closes.
        poll.stop();
        shown.seen = true;
        shown.caption = form->windowTitle();
        shown.title = form->LabelTitle->text();
        shown.version = form->LabelVersion->text();
        shown.warning = form->PanelUyari->text();
        shown.warningVisible = form->PanelUyari->isVisible();
        shown.team = form->MemoTeam->toPlainText();
        shown.teamVisible = form->MemoTeam->isVisible();
        shown.size = form->size();
        // The button is found by its object name, so a renamed button breaks this lookup.
        auto *ok = form->findChild<QPushButton *>(QStringLiteral("BtnTamam"));
        shown.okText = ok->text();
        ok->click();
    });
    // A 1 ms interval, but the first tick only comes once an event loop runs, which is the modal
    // loop inside Execute.
    poll.start(1);
    about.Execute();
    return shown;
}

class AboutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        // Anything resolved from the program's own path lands inside the temporary folder.
        TUtils::Folder()->SetExePath(m_dir.filePath(QStringLiteral("program")));
    }
    QTemporaryDir m_dir;
};

TEST_F(AboutTest, ShowsNameVersionWarningAndKeepsTheTeamHidden)
{
    TOyGenelCmp genel;
    TOYAbout about;
    about.OyGenel = &genel;
    about.SetCaption(QStringLiteral("Hakkında"));
    about.SetProgramName(QStringLiteral("Nuvato Kurulum"));
    about.SetProgramVersion(QStringLiteral("s26.02.01"));
    about.SetTeam({QStringLiteral("Ayşe"), QStringLiteral("Mehmet")});
    about.SetUyariMetni(QStringLiteral("Deneme sürümüdür."));
    const Shown shown = ExecuteAndRead(about);
    ASSERT_TRUE(shown.seen);
    EXPECT_EQ(shown.caption, QStringLiteral("Hakkında"));
    EXPECT_EQ(shown.title, QStringLiteral("Nuvato Kurulum"));
    EXPECT_EQ(shown.version, QStringLiteral("s26.02.01"));
    EXPECT_EQ(shown.warning, QStringLiteral("Deneme sürümüdür."));
    EXPECT_TRUE(shown.warningVisible);
    EXPECT_EQ(shown.team, QStringLiteral("Ayşe\nMehmet"));
    EXPECT_FALSE(shown.teamVisible);
    // The box keeps a fixed 530 by 570 size, and About() reports the component's own version, not
    // the program version set above.
    EXPECT_EQ(shown.size, QSize(530, 570));
    EXPECT_EQ(about.About(), QStringLiteral("s1.04"));
}

TEST_F(AboutTest, WithoutAWarningThePanelStaysHiddenAndTheBoxIsTranslated)
{
    const QString file = m_dir.filePath(QStringLiteral("english.lng"));
    // A header line, then the key Tamam=OK; with this file as the search file, the OK button's
    // caption is expected to read OK.
    ASSERT_TRUE(testsupport::WriteFileBytes(file, "header\r\nTamam=OK\r\n"));
    TFileSearch search;
    search.SetFilename(file);
    TOyGenelCmp genel;
    genel.SetFileSearch(&search);
    TOYAbout about;
    about.OyGenel = &genel;
    // No warning text is set here, so the warning panel must stay hidden.
    about.SetProgramName(QStringLiteral("Nuvato"));
    const Shown shown = ExecuteAndRead(about);
    ASSERT_TRUE(shown.seen);
    EXPECT_FALSE(shown.warningVisible);
    EXPECT_EQ(shown.okText, QStringLiteral("OK"));
}

} // namespace
