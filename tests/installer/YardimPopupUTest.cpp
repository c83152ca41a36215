// The help menu.
#include "InstallerTestSupport.h"

#include "OYFormHeader.h"
#include "YardimPopupU.h"

namespace {

using namespace installertest;

using YardimPopup = InstallerFixture;

// Each of the six topics is tried in a new popup: Durum starts at -1, becomes the clicked topic's
// number, and the popup hides. The topic's tag equals that number too.
TEST_F(YardimPopup, EachTopicIsItsChoice)
{
    TAnaFormF &window = QuietWindow();
    const char *const texts[] = {"Bu Program Nasıl Kullanılır ?", "Nuvato Nasıl Kurulur ? (Online)",
                                 "Nuvato Nasıl Kurulur ? (PDF)", "VELMORAN Bilgi Bankası", "VELMORAN İletişim Bilgileri",
                                 "Nuvato 8 den Nasıl Upgrade Yaparım ?"};
    for (int choice = 1; choice <= 6; ++choice) {
        TYardimPopup popup(&window);
        EXPECT_EQ(popup.OYFormHeader1->Title(), QStringLiteral("Yardım Konuları"));
        EXPECT_EQ(popup.Durum, -1);
        popup.SetTurkishTopicsVisible(true);
        popup.show();
        EXPECT_EQ(popup.Topic(choice)->text(), QString::fromUtf8(texts[choice - 1]));
        EXPECT_EQ(platform::Tag(popup.Topic(choice)), choice);
        QTest::mouseClick(popup.Topic(choice), Qt::LeftButton);
        EXPECT_EQ(popup.Durum, choice);
        EXPECT_FALSE(popup.isVisible());
    }
    // There are only six topics, so asking for the seventh gives no button.
    EXPECT_FALSE(TYardimPopup(&window).Topic(7));
}

TEST_F(YardimPopup, EscClosesWithoutAChoiceAndTurkishTopicsCanBeLeftOut)
{
    TAnaFormF &window = QuietWindow();
    TYardimPopup popup(&window);
    popup.SetTurkishTopicsVisible(false);
    popup.show();
    // With the Turkish-only topics left out, topics 2 and 6 are hidden and the other four stay
    // visible.
    for (int choice = 1; choice <= 6; ++choice)
        EXPECT_EQ(popup.Topic(choice)->isVisible(), choice != 2 && choice != 6) << choice;
    QTest::keyClick(&popup, Qt::Key_Escape);
    EXPECT_FALSE(popup.isVisible());
    // Closing with Esc leaves Durum at -1, the value that means no topic was chosen.
    EXPECT_EQ(popup.Durum, -1);
}

} // namespace
