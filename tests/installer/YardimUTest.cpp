// The help text window.
#include "InstallerTestSupport.h"

#include "OYFormHeader.h"
#include "YardimU.h"

#include <QPlainTextEdit>

namespace {

using namespace installertest;

using Yardim = InstallerFixture;

// The window starts with the Turkish memo shown and the English one hidden. Both memos are
// read-only, and the Turkish memo holds exactly TurkishText().
TEST_F(Yardim, TurkishTextAndItsEnglishTwin)
{
    TAnaFormF &window = QuietWindow();
    TYardimF help(&window);
    help.show();
    EXPECT_EQ(help.OYFormHeader1->Title(), QStringLiteral("Kurulum Hakkında Önemli Bilgiler"));
    EXPECT_EQ(help.windowTitle(), window.windowTitle());
    EXPECT_TRUE(help.MemoTurkce->isVisible());
    EXPECT_FALSE(help.MemoEnglish->isVisible());
    EXPECT_TRUE(help.MemoTurkce->isReadOnly() && help.MemoEnglish->isReadOnly());
    EXPECT_EQ(help.MemoTurkce->toPlainText(), TYardimF::TurkishText());
    // The same numbered notes in both languages.
    for (int note = 1; note <= 6; ++note) {
        EXPECT_TRUE(TYardimF::TurkishText().contains(QStringLiteral("%1. ").arg(note))) << note;
        EXPECT_TRUE(TYardimF::EnglishText().contains(QStringLiteral("%1. ").arg(note))) << note;
    }
    // ShowEnglish swaps which memo is visible, and the OK button then closes the dialog as
    // accepted.
    help.ShowEnglish();
    EXPECT_TRUE(help.MemoEnglish->isVisible());
    EXPECT_FALSE(help.MemoTurkce->isVisible());
    QTest::mouseClick(help.ButtonTamam, Qt::LeftButton);
    EXPECT_FALSE(help.isVisible());
    EXPECT_EQ(help.result(), QDialog::Accepted);
}

TEST_F(Yardim, EscCloses)
{
    TAnaFormF &window = QuietWindow();
    TYardimF help(&window);
    help.show();
    // Esc hides the help window.
    QTest::keyClick(&help, Qt::Key_Escape);
    EXPECT_FALSE(help.isVisible());
}

} // namespace
