/*
 * Checks that form message numbers map onto Qt user event types and that a sent message is
 * delivered before the send returns, reporting whether the receiver accepted it. It also checks
 * that a posted message waits for the event loop. Receiver records every user-range event in
 * arrival order, so each test asserts on positions in that record. The posting tests pump the loop
 * against a five-second deadline, so a lost message fails the test instead of hanging it.
 */
#include "FormMessages.h"

#include "AppTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records the form messages it receives and ignores those it is told to.
class Receiver : public QObject
{
public:
    struct Seen
    {
        int number;
        qint64 wParam, lParam;
    };
    // Deliveries in arrival order; the tests index into it by position.
    std::vector<Seen> seen;
    // -1 matches no number the tests use, so by default every message is accepted.
    int ignoreNumber = -1;

    bool event(QEvent *e) override
    {
        // Every event in the user range is cast to a form message, so only form messages may reach
        // this object in that range.
        if (e->type() >= QEvent::User && e->type() <= QEvent::MaxUser) {
            auto *message = static_cast<platform::TFormMessage *>(e);
            seen.push_back({message->Number(), message->WParam(), message->LParam()});
            // Ignoring clears the accept flag but still returns true, and this is how the sending
            // side learns the receiver said no.
            if (message->Number() == ignoreNumber)
                e->ignore();
            return true;
        }
        return QObject::event(e);
    }
};

TEST(FormMessagesTest, NumbersAreUserEventTypes)
{
    EXPECT_EQ(int(platform::FormMessageType(platform::FormPreparedMessage)), QEvent::User + 5120);
    EXPECT_EQ(int(platform::FormMessageType(platform::FormShownMessage)), QEvent::User + 5142);
    EXPECT_EQ(int(platform::FormMessageType(platform::AdminPasswordCharMessage)), QEvent::User + 5122);
    platform::TFormMessage message(5121, 7, -3);
    EXPECT_TRUE(platform::IsFormMessage(&message, 5121));
    EXPECT_FALSE(platform::IsFormMessage(&message, 5120));
    // A null event never counts as a form message, whatever the number.
    EXPECT_FALSE(platform::IsFormMessage(nullptr, 5121));
}

TEST(FormMessagesTest, SentAtOncePostedLater)
{
    testsupport::Application();
    Receiver receiver;
    receiver.ignoreNumber = 5121;
    EXPECT_TRUE(platform::SendFormMessage(&receiver, 5120, 1, 2));
    ASSERT_EQ(receiver.seen.size(), 1u) << "a sent message arrives before the call returns";
    EXPECT_EQ(receiver.seen[0].number, 5120);
    EXPECT_EQ(receiver.seen[0].wParam, 1);
    EXPECT_EQ(receiver.seen[0].lParam, 2);
    // 5121 is the ignored number set above, so the message is delivered yet the send reports
    // false.
    EXPECT_FALSE(platform::SendFormMessage(&receiver, 5121)) << "an ignored message says no";
    EXPECT_FALSE(platform::SendFormMessage(nullptr, 5120));

    platform::PostFormMessage(&receiver, 5142, 9);
    // Only the two sends are recorded so far, because posting returns before delivery.
    EXPECT_EQ(receiver.seen.size(), 2u) << "a posted message waits for the loop";
    const QDeadlineTimer deadline(5000);
    while (receiver.seen.size() < 3 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(receiver.seen.size(), 3u);
    EXPECT_EQ(receiver.seen[2].number, 5142);
    EXPECT_EQ(receiver.seen[2].wParam, 9);
}

TEST(FormMessagesTest, PostedToADestroyedReceiverIsDropped)
{
    testsupport::Application();
    auto gone = std::make_unique<Receiver>();
    Receiver survivor;
    // The first receiver is destroyed below with its message still queued; the survivor's message,
    // queued after it, must still arrive.
    platform::PostFormMessage(gone.get(), 5142);
    platform::PostFormMessage(&survivor, 5142);
    platform::PostFormMessage(nullptr, 5142); // nothing to deliver to
    gone.reset();
    const QDeadlineTimer deadline(5000);
    while (survivor.seen.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(survivor.seen.size(), 1u) << "the queue went on past the dropped message";
    EXPECT_EQ(survivor.seen[0].number, 5142);
}

} // namespace
