/*
 * Tests CreateCustomMessageForm, which builds a message dialog from an icon kind, a caption, a
 * message, button captions, a result for each button and a default result. FiguresOf works out the
 * expected margins, spacing and button sizes from the form's font in dialog units: a quarter of
 * the average letter width across, an eighth of the letter height down. The layout test compares
 * the icon, message label, buttons and window size with those figures. Other tests cover wrapping
 * at half the screen, widening for the caption, right-to-left mirroring, the default button,
 * Ctrl+C copying, per-button results and exec's answer.
 */
#include "OyCustomDialogsU.h"

#include "AppTestSupport.h"
#include "ScreenFit.h"

#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The figures the dialog is laid out with, worked out here from its font.
struct Figures
{
    int letterWidth, letterHeight, horizontalMargin, verticalMargin, horizontalSpacing, verticalSpacing;
    int buttonWidth, buttonHeight, buttonSpacing;
};

// Scales a dialog-unit count a by the ratio b/c and rounds half away from zero. With a letter
// width of 7, Rounded(50, 7, 4) is 87.5, which rounds to 88.
int Rounded(int a, int b, int c)
{
    return int(std::lround(double(a) * b / c));
}

Figures FiguresOf(const TMessageForm &form, const QStringList &captions)
{
    const QFontMetrics metrics(form.font());
    Figures f{};
    // The average width of the 52 letters, truncated. With letterWidth 7 and letterHeight 16, the
    // horizontal margin is 14, the vertical margin 16, the button height 28 and the button spacing
    // 7.
    f.letterWidth = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    f.letterHeight = metrics.height();
    f.horizontalMargin = Rounded(8, f.letterWidth, 4);
    f.verticalMargin = Rounded(8, f.letterHeight, 8);
    f.horizontalSpacing = Rounded(10, f.letterWidth, 4);
    f.verticalSpacing = Rounded(10, f.letterHeight, 8);
    f.buttonWidth = Rounded(50, f.letterWidth, 4);
    // Each caption is copied so its '&' can be removed. Any caption wider than the minimum, plus
    // 20 pixels, widens every button to that one width.
    for (QString caption : captions)
        f.buttonWidth = qMax(f.buttonWidth, metrics.horizontalAdvance(caption.remove(QLatin1Char('&'))) + 20);
    f.buttonHeight = Rounded(14, f.letterHeight, 8);
    f.buttonSpacing = Rounded(4, f.letterWidth, 4);
    return f;
}

class CreateCustomMessageFormTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::Application(); }
};

struct LayoutCase
{
    const char *what;
    QMessageBox::Icon kind;
    const char *message;
    QStringList captions;
};

TEST_F(CreateCustomMessageFormTest, LaysOutIconTextAndButtons)
{
    const LayoutCase cases[] = {
        {"a question with two buttons", QMessageBox::Question, "Kayıt silinsin mi?",
         {QStringLiteral("&Evet"), QStringLiteral("&Hayır")}},
        {"no buttons: sized by text and icon alone", QMessageBox::Warning, "Dikkat", {}},
        {"no icon", QMessageBox::NoIcon, "Bilgi", {QStringLiteral("Tamam")}},
        {"a long caption widens every button", QMessageBox::Information, "Seçiniz",
         {QStringLiteral("Kısa"), QStringLiteral("Çok uzun bir düğme başlığı burada")}},
        {"text taller than the icon", QMessageBox::Critical, "Birinci satır\nİkinci satır\nÜçüncü satır\nDördüncü",
         {QStringLiteral("Tamam")}},
    };
    for (const LayoutCase &c : cases) {
        const auto form = CreateCustomMessageForm(c.kind, QStringLiteral("Başlık"), QString::fromUtf8(c.message),
                                                  c.captions, {1, 2}, 1);
        const Figures f = FiguresOf(*form, c.captions);
        const bool icon = c.kind != QMessageBox::NoIcon;
        const QLabel *message = form->Message;
        ASSERT_NE(message, nullptr) << c.what;
        EXPECT_EQ(message->objectName(), QStringLiteral("Message"));
        const QRect text = message->geometry();
        EXPECT_EQ(text.top(), f.verticalMargin) << c.what;
        // The message starts after the margin, then after the 32-pixel icon and its spacing when
        // there is an icon.
        EXPECT_EQ(text.left(), f.horizontalMargin + (icon ? 32 + f.horizontalSpacing : 0)) << c.what;

        const QLabel *image = form->findChild<QLabel *>(QStringLiteral("Image"));
        EXPECT_EQ(image != nullptr, icon) << c.what;
        if (image)
            EXPECT_EQ(image->geometry(), QRect(f.horizontalMargin, f.verticalMargin, 32, 32)) << c.what;

        const int iconTextWidth = text.width() + (icon ? 32 + f.horizontalSpacing : 0);
        // The icon and text block is as tall as the taller of the text and the 32-pixel icon.
        const int iconTextHeight = icon ? qMax(text.height(), 32) : text.height();
        const int count = int(c.captions.size());
        // Two 88-pixel buttons with 7 pixels between them make a group 183 wide. With no buttons
        // the group is 0.
        const int groupWidth = count ? count * f.buttonWidth + (count - 1) * f.buttonSpacing : 0;
        // As wide as the content, or as the title bar needs for the caption where wider.
        const int clientWidth = qMax(qMax(iconTextWidth, groupWidth) + 2 * f.horizontalMargin,
                                     platform::CaptionWidth(form.get(), QStringLiteral("Başlık")));
        EXPECT_EQ(form->size(),
                  QSize(clientWidth, iconTextHeight + f.buttonHeight + f.verticalSpacing + 2 * f.verticalMargin))
            << c.what;

        const QList<QPushButton *> buttons = form->Buttons();
        ASSERT_EQ(buttons.size(), count) << c.what;
        // The group is centred: a 300-pixel client and a 183-pixel group start the first button at
        // x = 58.
        int x = (clientWidth - groupWidth) / 2;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(buttons[i]->text(), c.captions[i]) << c.what;
            EXPECT_EQ(buttons[i]->geometry(),
                      QRect(x, iconTextHeight + f.verticalMargin + f.verticalSpacing, f.buttonWidth, f.buttonHeight))
                << c.what << " button " << i;
            x += f.buttonWidth + f.buttonSpacing;
        }
    }
}

TEST_F(CreateCustomMessageFormTest, LongTextWrapsAtHalfTheScreen)
{
    const QString message = QStringLiteral("Bu uzun bir açıklama metnidir. ").repeated(40);
    const auto form = CreateCustomMessageForm(QMessageBox::Information, QString(), message, {QStringLiteral("Tamam")},
                                              {1}, 1);
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    // Forty sentences must wrap the label to more than a quarter but no more than half of the
    // screen width, and to more than three lines.
    EXPECT_LE(form->Message->width(), halfScreen);
    EXPECT_GT(form->Message->width(), halfScreen / 2);
    EXPECT_GT(form->Message->height(), 3 * QFontMetrics(form->font()).height());
    EXPECT_TRUE(form->Message->wordWrap());
}

// A caption longer than the message and the buttons still shows whole in the title bar:
// the dialog grows to hold it in a window manager's title font (bold, two points larger)
// beside an icon and three buttons of some 24 pixels, and its buttons stay centred.
TEST_F(CreateCustomMessageFormTest, TheWholeCaptionFitsTheTitleBar)
{
    const QString caption = QStringLiteral("Kayıt Silme Onayı - Cari Hesap Hareketleri Listesi");
    const QStringList captions = {QStringLiteral("Evet"), QStringLiteral("Hayır")};
    const auto form = CreateCustomMessageForm(QMessageBox::Question, caption, QStringLiteral("Silinsin mi?"), captions,
                                              {1, 2}, 1);
    QFont title = form->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() + 2);
    EXPECT_GE(form->width(), QFontMetrics(title).horizontalAdvance(caption) + 4 * 24);
    // The width equals CaptionWidth exactly, so here the caption, not the content, decides the
    // size.
    EXPECT_EQ(form->width(), platform::CaptionWidth(form.get(), caption));
    EXPECT_EQ(form->windowTitle(), caption);
    const QList<QPushButton *> buttons = form->Buttons();
    ASSERT_EQ(buttons.size(), 2);
    // The gap left of the first button must match the gap right of the last one within a pixel,
    // which allows for integer halving.
    EXPECT_NEAR(buttons[0]->x(), form->width() - buttons[1]->geometry().right() - 1, 1) << "the buttons stay centred";

    // Twenty copies of the caption are wider than any screen, so the dialog must stop at the
    // available width.
    const QString endless = caption.repeated(20);
    const auto wide = CreateCustomMessageForm(QMessageBox::Question, endless, QStringLiteral("Silinsin mi?"), captions,
                                              {1, 2}, 1);
    EXPECT_LE(wide->width(), QGuiApplication::primaryScreen()->availableGeometry().width())
        << "a caption wider than the screen is cut, the dialog is not";
}

TEST_F(CreateCustomMessageFormTest, RightToLeftMirrorsTheText)
{
    // The direction is set only while the form is built and restored at once. The form must keep
    // right-to-left from its creation.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const auto form = CreateCustomMessageForm(QMessageBox::Warning, QString(), QStringLiteral("نص"),
                                              {QStringLiteral("OK")}, {1}, 1);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    const Figures f = FiguresOf(*form, {QStringLiteral("OK")});
    const QRect text = form->Message->geometry();
    const int left = 32 + f.horizontalSpacing + f.horizontalMargin;
    // Mirrored, the icon and spacing sit at the right edge, so the text ends that far from the
    // form's right side.
    EXPECT_EQ(text.left(), form->width() - left - text.width());
    EXPECT_EQ(form->layoutDirection(), Qt::RightToLeft);
}

TEST_F(CreateCustomMessageFormTest, DefaultButtonAndCopiedText)
{
    const auto form = CreateCustomMessageForm(QMessageBox::Question, QStringLiteral("Soru"),
                                              QStringLiteral("Kayıt silinsin mi?"),
                                              {QStringLiteral("&Evet"), QStringLiteral("&Hayır")}, {6, 7}, 7);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const QList<QPushButton *> buttons = form->Buttons();
    EXPECT_FALSE(buttons[0]->isDefault());
    EXPECT_TRUE(buttons[1]->isDefault());
    EXPECT_EQ(form->focusWidget(), buttons[1]);

    QGuiApplication::clipboard()->clear();
    // The copy holds the caption, message and button captions between divider lines with CRLF
    // endings, each caption without its '&' and followed by three spaces.
    QTest::keyClick(buttons[1], Qt::Key_C, Qt::ControlModifier);
    const QString divider = QStringLiteral("---------------------------\r\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), divider + QStringLiteral("Soru\r\n") + divider
                                                         + QStringLiteral("Kayıt silinsin mi?\r\n") + divider
                                                         + QStringLiteral("Evet   Hayır   \r\n") + divider);
    EXPECT_TRUE(form->isVisible()) << "copying leaves the dialog open";

    // Only Ctrl alone copies.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(CreateCustomMessageFormTest, ResultsOfButtonsAndCloseBox)
{
    // A clicked of -1 closes with the close box. A button whose result is 0 leaves the dialog
    // open, and the third caption, which has no result, answers -1 like the close box.
    const struct
    {
        const char *what;
        QList<int> results;
        int clicked; // -1: the close box
        int expected;
        bool closes;
    } cases[] = {
        {"the clicked button's result", {6, 7, 2}, 1, 7, true},
        {"closed without a button", {6, 7, 2}, -1, -1, true},
        {"a result of 0 keeps the dialog open", {0, 7, 2}, 0, 0, false},
        {"a caption without a result closes like the close box", {6, 7}, 2, -1, true},
    };
    for (const auto &c : cases) {
        const auto form = CreateCustomMessageForm(QMessageBox::Question, QStringLiteral("Soru"), QStringLiteral("?"),
                                                  {QStringLiteral("Evet"), QStringLiteral("Hayır"),
                                                   QStringLiteral("İptal")},
                                                  c.results, 7);
        form->show();
        // Before any click or close, the answer starts at -1.
        EXPECT_EQ(form->FModalResult, -1) << c.what;
        if (c.clicked >= 0)
            QTest::mouseClick(form->Buttons()[c.clicked], Qt::LeftButton);
        else
            form->close();
        EXPECT_EQ(form->FModalResult, c.expected) << c.what;
        EXPECT_EQ(form->isVisible(), !c.closes) << c.what;
        // result() is checked only when the dialog closed, where it must match FModalResult.
        if (c.closes)
            EXPECT_EQ(form->result(), c.expected) << c.what;
    }
}

TEST_F(CreateCustomMessageFormTest, ExecAnswersTheClickedResult)
{
    const auto form = CreateCustomMessageForm(QMessageBox::Information, QStringLiteral("Bilgi"), QStringLiteral("!"),
                                              {QStringLiteral("Bir"), QStringLiteral("İki")}, {11, 12}, 11);
    // The click is queued to run inside exec's event loop, so exec returns that button's result,
    // 12.
    QTimer::singleShot(0, form.get(), [&form] { QTest::mouseClick(form->Buttons()[1], Qt::LeftButton); });
    EXPECT_EQ(form->exec(), 12);
    QTimer::singleShot(0, form.get(), [&form] { QTest::keyClick(form.get(), Qt::Key_Escape); });
    // FModalResult still holds 12 from the first run and is set back to -1, the value a new form
    // starts with.
    form->FModalResult = -1;
    EXPECT_EQ(form->exec(), -1) << "Esc closes like the close box";
}

} // namespace
