// A control's key-press handler sees typed characters first and may swallow or change
// them, on a real line edit driven by key clicks.

#include "AppTestSupport.h"

#include "KeyPressEvent.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each case makes a new line edit and handler. The handler records the character and its sender,
// then writes c.replaceBy back through the reference, which decides what the edit inserts.
TEST(KeyPressEvent, HandlerSeesTypedCharactersAndMaySwallowOrChangeThem)
{
    testsupport::Application();
    struct Case
    {
        const char *what;
        Qt::Key key;
        QChar seen;      // what the handler is given
        QChar replaceBy; // null: swallow; seen: leave
        const char *text;
    };
    // Enter and Esc reach the handler as control characters, and left unchanged they still add no
    // text to a line edit.
    const Case cases[] = {
        {"a letter passes", Qt::Key_A, QChar(u'a'), QChar(u'a'), "a"},
        {"a letter is swallowed", Qt::Key_B, QChar(u'b'), QChar(), ""},
        {"a letter becomes another", Qt::Key_C, QChar(u'c'), QChar(u'Z'), "Z"},
        {"Enter comes as CR", Qt::Key_Return, QChar(u'\r'), QChar(u'\r'), ""},
        {"Esc comes as its control character", Qt::Key_Escape, QChar(0x1B), QChar(0x1B), ""},
    };
    for (const Case &c : cases) {
        QLineEdit edit;
        QList<QChar> seen;
        QObject *sender = nullptr;
        // Captures the case by reference; the edit and its handler end with each iteration, before
        // c moves on.
        platform::SetOnKeyPress(&edit, [&](QObject *s, QChar &key) {
            sender = s;
            seen << key;
            key = c.replaceBy;
        });
        QTest::keyClick(&edit, c.key);
        EXPECT_EQ(seen, QList<QChar>{c.seen}) << c.what;
        EXPECT_EQ(sender, &edit) << c.what;
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.text)) << c.what;
    }
}

TEST(KeyPressEvent, ArrowsDoNotReachItAndItCanBeReplacedOrRemoved)
{
    testsupport::Application();
    QLineEdit edit;
    // A left arrow never reaches the handler. A second SetOnKeyPress replaces the first rather
    // than adding to it. An empty function removes it, and typed letters then go straight into the
    // edit.
    int first = 0, second = 0;
    platform::SetOnKeyPress(&edit, [&](QObject *, QChar &) { ++first; });
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_EQ(first, 0);
    platform::SetOnKeyPress(&edit, [&](QObject *, QChar &) { ++second; });
    EXPECT_TRUE(bool(platform::OnKeyPress(&edit)));
    QTest::keyClick(&edit, Qt::Key_X);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    platform::SetOnKeyPress(&edit, {});
    EXPECT_FALSE(bool(platform::OnKeyPress(&edit)));
    QTest::keyClick(&edit, Qt::Key_Y);
    EXPECT_EQ(second, 1);
    // "x" passed through the counting handler unchanged, and "y" arrived with no handler set.
    EXPECT_EQ(edit.text(), QStringLiteral("xy"));
}

} // namespace
