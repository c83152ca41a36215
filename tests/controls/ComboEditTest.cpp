/*
 * Tests the combo edit's drop-down behaviour through a subclass whose PopupWindow makes one plain
 * frame on first request and counts how often it made one. The fixture shows the edit in an active
 * window and counts OnCloseUp calls. The tests drive the button, F4, Alt+Down, a click on
 * read-only text, the button-click handler and the button's width.
 */
#include "ComboEdit.h"

#include "ControlsTestSupport.h"

#include <QFrame>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A combo edit with a plain drop-down window.
class PopupEdit : public TsComboEdit
{
public:
    using TsComboEdit::TsComboEdit;
    int created = 0;

protected:
    QWidget *PopupWindow() override
    {
        // The QPointer becomes null if the frame is destroyed, and only then would a second frame
        // be made.
        if (!m_popup) {
            m_popup = new QFrame(this, Qt::Popup);
            m_popup->resize(120, 80);
            ++created;
        }
        return m_popup;
    }

private:
    QPointer<QFrame> m_popup;
};

class TsComboEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_edit = m_window.Add(new PopupEdit);
        m_edit->SetOnCloseUp([this](QObject *) { ++m_closeUps; });
        ASSERT_TRUE(m_window.ShowActive());
    }

    testsupport::TestWindow m_window;
    PopupEdit *m_edit = nullptr;
    int m_closeUps = 0;
};

TEST_F(TsComboEditTest, ButtonDropsTheWindowDownAndUp)
{
    QTest::mouseClick(m_edit->Button(), Qt::LeftButton);
    ASSERT_TRUE(m_edit->DroppedDown());
    m_edit->CloseUp();
    EXPECT_FALSE(m_edit->DroppedDown());
    EXPECT_EQ(m_closeUps, 1);
    // F4 drops the window down. Alt+Down, pressed while it is down, closes it, and that counts as
    // the second close-up.
    QTest::keyClick(m_edit, Qt::Key_F4);
    EXPECT_TRUE(m_edit->DroppedDown());
    QTest::keyClick(m_edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(m_edit->DroppedDown());
    EXPECT_EQ(m_closeUps, 2);
    EXPECT_EQ(m_edit->created, 1) << "the window is made once and kept";
}

TEST_F(TsComboEditTest, DropDownWindowStandsUnderTheEdit)
{
    m_edit->DropDown();
    QWidget *popup = m_edit->findChild<QFrame *>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->frameGeometry().topLeft(), m_edit->mapToGlobal(QPoint(0, m_edit->height())));
}

TEST_F(TsComboEditTest, ButtonClickHandlerReplacesTheDropDown)
{
    int clicks = 0;
    m_edit->SetOnButtonClick([&](QObject *sender) {
        EXPECT_EQ(sender, m_edit);
        ++clicks;
    });
    QTest::mouseClick(m_edit->Button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(m_edit->DroppedDown());
}

TEST_F(TsComboEditTest, WithoutDirectInputTheTextComesFromTheWindow)
{
    m_edit->setText(QStringLiteral("abc"));
    m_edit->SetDirectInput(false);
    QTest::keyClicks(m_edit, QStringLiteral("xyz"));
    QTest::keyClick(m_edit, Qt::Key_Backspace);
    EXPECT_EQ(m_edit->text(), QStringLiteral("abc"));
    // With direct input off, a click on the text, five pixels in from the left, drops the window
    // down instead of placing the caret.
    QTest::mouseClick(m_edit, Qt::LeftButton, {}, QPoint(5, m_edit->height() / 2));
    EXPECT_TRUE(m_edit->DroppedDown());
}

TEST_F(TsComboEditTest, HiddenButtonTakesNoRoom)
{
    const int shown = m_edit->ButtonWidth();
    EXPECT_GT(shown, 0);
    // The right text margin equals the button width, so text does not run under the button; hiding
    // the button drops both to zero.
    EXPECT_EQ(m_edit->textMargins().right(), shown);
    m_edit->SetButtonVisible(false);
    EXPECT_EQ(m_edit->ButtonWidth(), 0);
    EXPECT_EQ(m_edit->textMargins().right(), 0);
    EXPECT_FALSE(m_edit->Button()->isVisible());
    m_edit->SetButtonVisible(true);
    m_edit->SetButtonWidth(30);
    EXPECT_EQ(m_edit->ButtonWidth(), 30);
    EXPECT_EQ(m_edit->Button()->width(), 30);
}

} // namespace
