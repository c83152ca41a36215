/*
 * Tests TAbstractLockable, where each object owns its own reader-writer lock. The tests check that
 * the ILockable operations and the read and write guards act on that lock, and that ending an
 * unheld share throws. They also check that a writer shuts out readers of the same object only,
 * that readers share, and that a derived object with data of its own stays consistent under many
 * threads. The threaded checks run on RunInThread or ThreadGroup threads. Event, Rendezvous and
 * WaitUntil from the test support order them.
 */
#include "HelperOyLock.h"

#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>

using testsupport::Event;
using testsupport::Rendezvous;
using testsupport::RunInThread;
using testsupport::ThreadGroup;
using testsupport::WaitUntil;

namespace {

// A lockable object with data of its own, as the caches and product lists are.
class Counters : public TAbstractLockable
{
public:
    void Add(int key)
    {
        // One write guard covers both increments, so a reader can never see a key's count raised
        // without the total.
        LockableWriteGuard writing(*this);
        ++m_counts[key];
        ++m_total;
    }
    // Whether the per-key counts add up to the total, as they do outside Add.
    bool Consistent()
    {
        // The read guard holds off Add for the whole sum, so the map and the total are read as one
        // state.
        LockableReadGuard reading(*this);
        int sum = 0;
        for (const auto &[key, count] : m_counts)
            sum += count;
        return sum == m_total;
    }
    int Total()
    {
        LockableReadGuard reading(*this);
        return m_total;
    }

private:
    std::map<int, int> m_counts;
    int m_total = 0;
};

TEST(HelperOyLockTest, IsThreadSafeFromCreationWithALockOfItsOwn)
{
    TAbstractLockable first;
    TAbstractLockable second;
    EXPECT_TRUE(first.ThreadSafe());
    EXPECT_NE(&first.SyncReaderWriter(), &second.SyncReaderWriter());
    EXPECT_FALSE(first.SyncReaderWriter().IsWriter());
    EXPECT_EQ(first.SyncReaderWriter().ReadCount(), 0);
}

// Each row acts on a fresh object and states the lock's read count and writer flag expected
// afterwards. Its undo must bring the lock back to no readers and no writer.
struct DelegationCase
{
    const char *shows;
    std::function<void(ILockable &)> act;
    int reads;    // the lock's ReadCount() afterwards
    bool writer;  // the lock's IsWriter() afterwards
    std::function<void(ILockable &)> undo;
};

// The "EndWrite leaves it" row takes the write lock twice and ends it once, so the lock is still
// held for writing. The upgrade row ends with one read share and the write lock held together.
const DelegationCase delegationCases[] = {
    {"BeginRead takes a read share", [](ILockable &o) { o.BeginRead(); }, 1, false,
     [](ILockable &o) { o.EndRead(); }},
    {"EndRead gives it back",
     [](ILockable &o) { o.BeginRead(); o.BeginRead(); o.EndRead(); }, 1, false,
     [](ILockable &o) { o.EndRead(); }},
    {"BeginWrite takes the write lock", [](ILockable &o) { o.BeginWrite(); }, 0, true,
     [](ILockable &o) { o.EndWrite(); }},
    {"EndWrite leaves it",
     [](ILockable &o) { o.BeginWrite(); o.BeginWrite(); o.EndWrite(); }, 0, true,
     [](ILockable &o) { o.EndWrite(); }},
    {"a reader upgrades through the interface",
     [](ILockable &o) { o.BeginRead(); o.BeginWrite(); }, 1, true,
     [](ILockable &o) { o.EndWrite(); o.EndRead(); }},
    {"the guards take and leave",
     [](ILockable &o) {
         // Both guards end at the lambda's closing brace, the read guard first. The lock is
         // therefore free again, and the row needs no undo. The row also shows a read guard taken
         // while the same thread holds the write guard.
         LockableWriteGuard writing(o);
         LockableReadGuard reading(o);
     },
     0, false, [](ILockable &) {}},
};

// Gives googletest the row's description to print as the parameter, instead of the struct's raw
// bytes.
void PrintTo(const DelegationCase &row, std::ostream *out)
{
    *out << row.shows;
}

class DelegationTest : public ::testing::TestWithParam<DelegationCase>
{
};

TEST_P(DelegationTest, OperationsActOnTheObjectsLock)
{
    const DelegationCase &row = GetParam();
    auto object = std::make_shared<TAbstractLockable>();
    // The calls go through the ILockable base while the checks read SyncReaderWriter on the
    // concrete object. Both must reach the same lock.
    std::shared_ptr<ILockable> lockable = object;
    // Act, check and undo all run on one thread, so the undo ends what that thread began.
    RunInThread([&] {
        row.act(*lockable);
        EXPECT_EQ(object->SyncReaderWriter().ReadCount(), row.reads) << row.shows;
        EXPECT_EQ(object->SyncReaderWriter().IsWriter(), row.writer) << row.shows;
        row.undo(*lockable);
        EXPECT_EQ(object->SyncReaderWriter().ReadCount(), 0) << row.shows;
        EXPECT_FALSE(object->SyncReaderWriter().IsWriter()) << row.shows;
    });
}

// Creates one test per row of delegationCases.
INSTANTIATE_TEST_SUITE_P(Operations, DelegationTest, ::testing::ValuesIn(delegationCases));

TEST(HelperOyLockTest, EndingWhatIsNotHeldThrows)
{
    TAbstractLockable object;
    RunInThread([&] {
        // With nothing held, either end call throws std::logic_error.
        EXPECT_THROW(object.EndRead(), std::logic_error);
        EXPECT_THROW(object.EndWrite(), std::logic_error);
        object.BeginRead();
        // A held read share does not make EndWrite legal. The share is then given back so the
        // object is destroyed unlocked.
        EXPECT_THROW(object.EndWrite(), std::logic_error);
        object.EndRead();
    });
}

TEST(HelperOyLockTest, WriteLockOfOneObjectExcludesOthersButNotOtherObjects)
{
    TAbstractLockable locked;
    TAbstractLockable other;
    Event writing, release, readerIn, otherIn;
    ThreadGroup group;
    group.Start([&] {
        LockableWriteGuard guard(locked);
        // Set only once the write guard is held, so the main thread starts the reader while the
        // object is surely write-locked.
        writing.Set();
        release.WaitFor();
    });
    ASSERT_TRUE(writing.WaitFor());
    group.Start([&] {
        LockableReadGuard guard(locked);
        readerIn.Set();
    });
    group.Start([&] {
        LockableWriteGuard guard(other);
        otherIn.Set();
    });
    EXPECT_TRUE(otherIn.WaitFor());
    // Polls until the reader is queued on the lock. The next check then sees a blocked reader, not
    // one that has not started yet.
    EXPECT_TRUE(WaitUntil([&] { return locked.SyncReaderWriter().WaitingReaders() == 1; }));
    EXPECT_FALSE(readerIn.IsSet());
    // The writer leaves its guard and the queued reader gets in.
    release.Set();
    EXPECT_TRUE(readerIn.WaitFor());
    group.JoinWithin();
}

TEST(HelperOyLockTest, ReadersOfOneObjectRunTogether)
{
    constexpr int kReaders = 3;
    TAbstractLockable object;
    Rendezvous allHold(kReaders);
    std::atomic<int> together{0};
    ThreadGroup group;
    for (int i = 0; i < kReaders; ++i)
        group.Start([&] {
            LockableReadGuard guard(object);
            // Each reader waits at the rendezvous while holding its read guard. The count reaches
            // kReaders only if every ArriveAndWait answers true.
            if (allHold.ArriveAndWait())
                ++together;
        });
    group.JoinWithin();
    EXPECT_EQ(together.load(), kReaders);
}

// A derived object shared by several threads through std::shared_ptr: its data stays
// consistent, and ThreadSanitizer sees no race.
TEST(HelperOyLockTest, DerivedObjectSharedBetweenThreadsStaysConsistent)
{
    // Worked total: with 1000 rounds, threads 0 and 3 add on 334 rounds, and the other four
    // threads add on 333 each. That gives 2000 adds in all. The other rounds check consistency
    // while the adds go on.
    constexpr int kThreads = 6;
    constexpr int kRounds = 1000;
    auto counters = std::make_shared<Counters>();
    std::atomic<int> inconsistent{0};
    Rendezvous start(kThreads);
    ThreadGroup group;
    for (int t = 0; t < kThreads; ++t)
        group.Start([counters, &inconsistent, &start, t] {
            start.ArriveAndWait();
            for (int round = 0; round < kRounds; ++round) {
                if ((round + t) % 3 == 0)
                    counters->Add(round % 7);
                else if (!counters->Consistent())
                    ++inconsistent;
            }
        });
    group.JoinWithin();
    EXPECT_EQ(inconsistent.load(), 0);
    int expected = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int round = 0; round < kRounds; ++round)
            expected += (round + t) % 3 == 0;
    EXPECT_EQ(counters->Total(), expected);
    std::shared_ptr<ILockable> last = std::move(counters);
    // After the join, the moved pointer must be the only owner, so no thread's copy is still
    // alive.
    EXPECT_EQ(last.use_count(), 1);
}

} // namespace
