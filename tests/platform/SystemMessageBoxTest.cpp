/*
 * Drives SystemMessageBox through its hook, which hands the test the QMessageBox it will show.
 * Each test queues a zero-delay timer on the box, so the lambda runs inside the box's own event
 * loop. There it reads what the box shows and then clicks a button to end the loop. The first test
 * checks that the Mb flags choose the buttons, icon and default, and that the clicked button maps
 * to the Id answer. The others check that the box is wide enough for its caption and what
 * TitleBarText makes of a caption.
 */
#include "SystemMessageBox.h"

#include "AppTestSupport.h"
#include "ScreenFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// One table row holds the flags passed in, the buttons, default and icon the box must show, the
// button the timer clicks, and the Id value SystemMessageBox must then return.
struct BoxCase
{
    const char *what;
    int flags;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton clicked;
    int answer;
};

// Where no MbDefButton flag is given, the expected default is the first listed button.
// MbDefButton2 and MbDefButton3 pick the second and third, as in the yes-no and abort-retry-ignore
// rows.
const BoxCase kCases[] = {
    {"OK", platform::MbOk, {QMessageBox::Ok}, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok, platform::IdOk},
    {"OK cancel, information", platform::MbOkCancel | platform::MbIconInformation,
     {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Ok, QMessageBox::Information, QMessageBox::Cancel,
     platform::IdCancel},
    {"abort retry ignore, error, third default", platform::MbAbortRetryIgnore | platform::MbIconError | platform::MbDefButton3,
     {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::Ignore, QMessageBox::Critical,
     QMessageBox::Retry, platform::IdRetry},
    {"yes no cancel, question", platform::MbYesNoCancel | platform::MbIconQuestion,
     {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Yes, QMessageBox::Question,
     QMessageBox::No, platform::IdNo},
    {"yes no, warning, second default", platform::MbYesNo | platform::MbIconWarning | platform::MbDefButton2,
     {QMessageBox::Yes, QMessageBox::No}, QMessageBox::No, QMessageBox::Warning, QMessageBox::Yes, platform::IdYes},
    {"retry cancel", platform::MbRetryCancel, {QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Retry,
     QMessageBox::NoIcon, QMessageBox::Retry, platform::IdRetry},
};

TEST(SystemMessageBox, FlagsChooseButtonsIconAndDefaultAndTheClickIsAnswered)
{
    testsupport::Application();
    for (const BoxCase &c : kCases) {
        // These locals are filled inside the timer lambda and read only after SystemMessageBox
        // returns, so they are captured by reference.
        QList<QMessageBox::StandardButton> buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString caption, text;
        const int answer = platform::SystemMessageBox(
            QStringLiteral("metin"), QStringLiteral("başlık"), c.flags, [&](QMessageBox &box) {
                // Answered from inside the box's own loop, as a user would.
                QTimer::singleShot(0, &box, [&, b = &box] {
                    // Buttons arrive in whatever order the box lays them out. Both lists are
                    // sorted below, so only the set of buttons matters.
                    for (QAbstractButton *button : b->buttons())
                        buttons << b->standardButton(button);
                    defaultButton = b->standardButton(b->defaultButton());
                    icon = b->icon();
                    caption = b->windowTitle();
                    text = b->text();
                    // Clicking the table's button closes the box and ends its loop; without it
                    // SystemMessageBox would not return and the test would hang.
                    b->button(c.clicked)->click();
                });
            });
        EXPECT_EQ(answer, c.answer) << c.what;
        std::sort(buttons.begin(), buttons.end());
        QList<QMessageBox::StandardButton> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(buttons, expected) << c.what;
        EXPECT_EQ(defaultButton, c.defaultButton) << c.what;
        EXPECT_EQ(icon, c.icon) << c.what;
        EXPECT_EQ(caption, QStringLiteral("başlık")) << c.what;
        EXPECT_EQ(text, QStringLiteral("metin")) << c.what;
    }
}

// A caption longer than the text shows whole: the box, as it shows, is at least as wide
// as the caption needs; a short caption leaves a box as narrow as its text.
TEST(SystemMessageBox, TheWholeCaptionShows)
{
    testsupport::Application();
    const struct
    {
        const char *what;
        QString caption;
        QString text;
        bool widerThanTheText;
    } cases[] = {
        {"a long caption", QStringLiteral("Nuvato Kurulum 26.02.01 - Cari Hesap Hareketleri Listesi - Bilgi"),
         QStringLiteral("Tamam."), true},
        {"a short caption", QStringLiteral("Bilgi"),
         QStringLiteral("Kayıt kaydedildi; liste yeni kayıtla birlikte yeniden sıralandı."), false},
    };
    for (const auto &c : cases) {
        int width = 0, needed = 0, plain = 0;
        platform::SystemMessageBox(c.text, c.caption, platform::MbOk, [&](QMessageBox &box) {
            QTimer::singleShot(0, &box, [&, b = &box] {
                width = b->width();
                needed = platform::CaptionWidth(b, c.caption);
                b->button(QMessageBox::Ok)->click();
            });
        });
        {
            // A plain QMessageBox with the same caption and text gives the width Qt chooses
            // unaided, the baseline for both cases.
            QMessageBox box(QMessageBox::NoIcon, c.caption, c.text, QMessageBox::Ok);
            QTimer::singleShot(0, &box, [&] {
                plain = box.width();
                box.button(QMessageBox::Ok)->click();
            });
            box.exec();
        }
        // First confirms that each case is what it claims: the long caption must need more than
        // the plain width and the short one must not, or the checks below would prove nothing.
        ASSERT_EQ(needed > plain, c.widerThanTheText) << c.what << ": " << needed << " against " << plain;
        // In every case the shown box is at least as wide as CaptionWidth says the caption needs.
        EXPECT_GE(width, needed) << c.what;
        // A short caption must not widen the box at all, so it keeps exactly the plain box's
        // width.
        if (!c.widerThanTheText)
            EXPECT_EQ(width, plain) << c.what << ": no wider than its text asks";
    }
}

// Under a window manager the title bar draws the caption in its own font, often bold and
// two points larger than a dialog's text, beside an icon and three buttons of some 24
// pixels: the installer's box still shows its whole caption there.
TEST(SystemMessageBox, TheCaptionFitsAWindowManagersLargerTitleFont)
{
    testsupport::Application();
    const QString caption = QStringLiteral("VELMORAN Nuvato Installer - Bilgi");
    int width = 0;
    QFont title;
    platform::SystemMessageBox(QStringLiteral("Tamam."), caption, platform::MbOk | platform::MbIconInformation,
                               [&](QMessageBox &box) {
                                   QTimer::singleShot(0, &box, [&, b = &box] {
                                       width = b->width();
                                       title = b->font();
                                       b->button(QMessageBox::Ok)->click();
                                   });
                               });
    // Builds the title font described above from the box's own font, bold and two points larger.
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() + 2);
    // Four slots of 24 pixels stand for the icon and three title-bar buttons. A caption 300 pixels
    // wide therefore needs a box at least 396 pixels wide.
    EXPECT_GE(width, QFontMetrics(title).horizontalAdvance(caption) + 4 * 24) << "the box is " << width << " wide";
}

// The title bar's text: Qt appends a display name set apart from the application's name,
// unless the caption already ends with it; a program titled through its name gets none.
TEST(TitleBarText, AppendsADisplayNameWhereQtDoes)
{
    testsupport::Application();
    // Saves the application name and display name so the test can set its own and restore the
    // display name at the end, leaving later tests unaffected.
    const QString name = QCoreApplication::applicationName();
    const QString display = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Fatura Listesi"));
    const QString shown = platform::TitleBarText(QStringLiteral("Grafik Raporu"));
    const QString ending = platform::TitleBarText(QStringLiteral("Bilgi - Fatura Listesi"));
    const QString empty = platform::TitleBarText(QString());
    // A display name equal to the application name models a program titled through its own name,
    // so nothing is appended to the caption.
    QGuiApplication::setApplicationDisplayName(name);
    const QString plain = platform::TitleBarText(QStringLiteral("Grafik Raporu"));
    QGuiApplication::setApplicationDisplayName(display);
    // The caption and display name are joined by a space, an em dash and a space. An empty caption
    // gives the display name alone, and a caption that already ends with it is kept as it is.
    EXPECT_EQ(shown, QStringLiteral("Grafik Raporu \u2014 Fatura Listesi"));
    EXPECT_EQ(ending, QStringLiteral("Bilgi - Fatura Listesi"));
    EXPECT_EQ(empty, QStringLiteral("Fatura Listesi"));
    EXPECT_EQ(plain, QStringLiteral("Grafik Raporu"));
}

} // namespace
