#include "SystemMessageBox.h"

#include "AppTestSupport.h"
#include "ScreenFit.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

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
        QList<QMessageBox::StandardButton> buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString caption, text;
        const int answer = platform::SystemMessageBox(
            QStringLiteral("metin"), QStringLiteral("başlık"), c.flags, [&](QMessageBox &box) {
                // Answered from inside the box's own loop, as a user would.
                QTimer::singleShot(0, &box, [&, b = &box] {
                    for (QAbstractButton *button : b->buttons())
                        buttons << b->standardButton(button);
                    defaultButton = b->standardButton(b->defaultButton());
                    icon = b->icon();
                    caption = b->windowTitle();
                    text = b->text();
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
        bool widerThanTheText;
    } cases[] = {
        {"a long caption", QStringLiteral("Nuvato Kurulum 26.02.01 - Cari Hesap Hareketleri Listesi - Bilgi"), true},
        {"a short caption", QStringLiteral("Bilgi"), false},
    };
    for (const auto &c : cases) {
        int width = 0, needed = 0, plain = 0;
        platform::SystemMessageBox(QStringLiteral("Tamam."), c.caption, platform::MbOk, [&](QMessageBox &box) {
            QTimer::singleShot(0, &box, [&, b = &box] {
                width = b->width();
                needed = platform::CaptionWidth(b, c.caption);
                b->button(QMessageBox::Ok)->click();
            });
        });
        {
            QMessageBox box(QMessageBox::NoIcon, c.caption, QStringLiteral("Tamam."), QMessageBox::Ok);
            QTimer::singleShot(0, &box, [&] {
                plain = box.width();
                box.button(QMessageBox::Ok)->click();
            });
            box.exec();
        }
        ASSERT_EQ(needed > plain, c.widerThanTheText) << c.what << ": " << needed << " against " << plain;
        EXPECT_GE(width, needed) << c.what;
        if (!c.widerThanTheText)
            EXPECT_EQ(width, plain) << c.what << ": no wider than its text asks";
    }
}

} // namespace
