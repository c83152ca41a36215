/*
 * Checks the re-entrant reader/writer lock from one thread and from many. Table-driven
 * single-thread cases apply Begin/End calls in order and compare ReadCount() and IsWriter() after
 * each step, or expect a std::logic_error that leaves both unchanged. Multi-thread tests order
 * their threads with Event, Rendezvous and WaitUntil. They wait for
 * WaitingReaders()/WaitingWriters() to show a thread queued before checking that it has not got
 * in. Each test ends by checking with IsFree that nothing is held or queued.
 */
#include "MultiReadExclusiveWrite.h"

#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <vector>

using platform::MultiReadExclusiveWrite;
using platform::ReadLocker;
using platform::WriteLocker;
using testsupport::Event;
using testsupport::Rendezvous;
using testsupport::RunInThread;
using testsupport::ThreadGroup;
using testsupport::WaitUntil;

namespace {

// Whether another thread can take the write lock at once: nobody holds the lock.
bool IsFree(MultiReadExclusiveWrite &lock)
{
    // BeginWrite runs on a fresh thread, so the calling thread's own re-entrant holds cannot let
    // it in.
    bool entered = false;
    RunInThread([&] {
        lock.BeginWrite();
        entered = true;
        lock.EndWrite();
    });
    // A writer that got in is not enough: a thread left queued on the lock also makes the lock
    // count as not free.
    return entered && lock.WaitingReaders() == 0 && lock.WaitingWriters() == 0;
}

enum class Op { BeginRead, EndRead, BeginWrite, EndWrite };

// Maps each Op to the matching lock call, so the tables can drive the lock as plain data.
void Apply(MultiReadExclusiveWrite &lock, Op op)
{
    switch (op) {
    case Op::BeginRead: lock.BeginRead(); break;
    case Op::EndRead: lock.EndRead(); break;
    case Op::BeginWrite: lock.BeginWrite(); break;
    case Op::EndWrite: lock.EndWrite(); break;
    }
}

// ---------------------------------------------------------------------------------
// One thread alone: re-entrancy in both modes, as the calling thread sees it.

struct Step
{
    Op op;
    int readsAfter;     // ReadCount() after the step
    bool writerAfter;   // IsWriter() after the step
};

// A named single-thread sequence; shows is printed as the case's name by PrintTo.
struct SequenceCase
{
    const char *shows;
    std::vector<Step> steps;
};

// For example, the upgrade row reads twice and then writes: ReadCount stays 2 while writing and
// after EndWrite, so the shares are kept across the upgrade.
const SequenceCase sequenceCases[] = {
    {"read shares nest and each EndRead gives one back",
     {{Op::BeginRead, 1, false}, {Op::BeginRead, 2, false}, {Op::BeginRead, 3, false},
      {Op::EndRead, 2, false}, {Op::EndRead, 1, false}, {Op::EndRead, 0, false}}},
    {"write nests and only the last EndWrite ends writing",
     {{Op::BeginWrite, 0, true}, {Op::BeginWrite, 0, true}, {Op::BeginWrite, 0, true},
      {Op::EndWrite, 0, true}, {Op::EndWrite, 0, true}, {Op::EndWrite, 0, false}}},
    {"a writer may also take read shares",
     {{Op::BeginWrite, 0, true}, {Op::BeginRead, 1, true}, {Op::BeginRead, 2, true},
      {Op::EndRead, 1, true}, {Op::EndRead, 0, true}, {Op::EndWrite, 0, false}}},
    {"a sole reader upgrades at once and gets its shares back",
     {{Op::BeginRead, 1, false}, {Op::BeginRead, 2, false}, {Op::BeginWrite, 2, true},
      {Op::EndWrite, 2, false}, {Op::EndRead, 1, false}, {Op::EndRead, 0, false}}},
    {"an upgraded reader nests writes and reads",
     {{Op::BeginRead, 1, false}, {Op::BeginWrite, 1, true}, {Op::BeginWrite, 1, true},
      {Op::BeginRead, 2, true}, {Op::EndRead, 1, true}, {Op::EndWrite, 1, true},
      {Op::EndWrite, 1, false}, {Op::EndRead, 0, false}}},
    {"a writer that ends writing before reading goes on as a reader",
     {{Op::BeginWrite, 0, true}, {Op::BeginRead, 1, true}, {Op::EndWrite, 1, false},
      {Op::EndRead, 0, false}}},
    {"shares given up for writing may be ended while writing",
     {{Op::BeginRead, 1, false}, {Op::BeginWrite, 1, true}, {Op::EndRead, 0, true},
      {Op::EndWrite, 0, false}}},
    {"the lock can be taken again after being left",
     {{Op::BeginWrite, 0, true}, {Op::EndWrite, 0, false}, {Op::BeginRead, 1, false},
      {Op::EndRead, 0, false}, {Op::BeginWrite, 0, true}, {Op::EndWrite, 0, false}}},
};

// Google Test finds this overload by argument-dependent lookup and prints the description for a
// parameter instead of its raw bytes.
void PrintTo(const SequenceCase &row, std::ostream *out)
{
    *out << row.shows;
}

class ReentrancyTest : public ::testing::TestWithParam<SequenceCase>
{
};

TEST_P(ReentrancyTest, CountsEveryTakeAndLeavesTheLockFree)
{
    const SequenceCase &row = GetParam();
    MultiReadExclusiveWrite lock;
    // The whole sequence runs on one worker thread, because the lock tracks holds per thread and
    // the final IsFree check must run on another.
    RunInThread([&] {
        for (size_t i = 0; i < row.steps.size(); ++i) {
            const Step &step = row.steps[i];
            Apply(lock, step.op);
            // The step index in the message shows which call first went wrong.
            EXPECT_EQ(lock.ReadCount(), step.readsAfter) << row.shows << ", step " << i;
            EXPECT_EQ(lock.IsWriter(), step.writerAfter) << row.shows << ", step " << i;
        }
    });
    EXPECT_TRUE(IsFree(lock)) << row.shows;
}

INSTANTIATE_TEST_SUITE_P(Sequences, ReentrancyTest, ::testing::ValuesIn(sequenceCases));

// ---------------------------------------------------------------------------------
// Ending a mode the thread does not hold.

struct MismatchCase
{
    const char *shows;
    std::vector<Op> before;   // taken first
    Op offending;             // must throw std::logic_error and change nothing
    std::vector<Op> cleanup;  // balances `before`
};

// For example, in the upgrade row BeginRead, BeginWrite, EndRead leaves zero shares with writing
// held, so one more EndRead must throw; EndWrite then balances the row.
const MismatchCase mismatchCases[] = {
    {"EndRead without any share", {}, Op::EndRead, {}},
    {"EndWrite without writing", {}, Op::EndWrite, {}},
    {"EndWrite while only reading", {Op::BeginRead}, Op::EndWrite, {Op::EndRead}},
    {"EndRead while writing without a share", {Op::BeginWrite}, Op::EndRead, {Op::EndWrite}},
    {"EndRead once more than BeginRead", {Op::BeginRead, Op::EndRead}, Op::EndRead, {}},
    {"EndWrite once more than BeginWrite", {Op::BeginWrite, Op::EndWrite}, Op::EndWrite, {}},
    {"EndRead after the upgraded shares were ended",
     {Op::BeginRead, Op::BeginWrite, Op::EndRead}, Op::EndRead, {Op::EndWrite}},
    {"EndWrite after a downgrade", {Op::BeginWrite, Op::BeginRead, Op::EndWrite},
     Op::EndWrite, {Op::EndRead}},
};

void PrintTo(const MismatchCase &row, std::ostream *out)
{
    *out << row.shows;
}

class MismatchTest : public ::testing::TestWithParam<MismatchCase>
{
};

TEST_P(MismatchTest, ThrowsLogicErrorAndKeepsTheState)
{
    const MismatchCase &row = GetParam();
    MultiReadExclusiveWrite lock;
    RunInThread([&] {
        for (Op op : row.before)
            Apply(lock, op);
        // The state is taken before the offending call, so a call that throws but still changes
        // counts is caught.
        const int reads = lock.ReadCount();
        const bool writer = lock.IsWriter();
        EXPECT_THROW(Apply(lock, row.offending), std::logic_error) << row.shows;
        EXPECT_EQ(lock.ReadCount(), reads) << row.shows;
        EXPECT_EQ(lock.IsWriter(), writer) << row.shows;
        for (Op op : row.cleanup)
            Apply(lock, op);
    });
    EXPECT_TRUE(IsFree(lock)) << row.shows;
}

INSTANTIATE_TEST_SUITE_P(Mismatches, MismatchTest, ::testing::ValuesIn(mismatchCases));

// The main thread tries to end modes that only the owner thread holds; the holds are per thread,
// so both calls throw.
TEST(MultiReadExclusiveWriteTest, AnotherThreadCannotEndWhatOneThreadHolds)
{
    MultiReadExclusiveWrite lock;
    Event ownerHolds, ownerMayLeave;
    ThreadGroup group;
    group.Start([&] {
        lock.BeginWrite();
        lock.BeginRead();
        ownerHolds.Set();
        ownerMayLeave.WaitFor();
        EXPECT_TRUE(lock.IsWriter());
        EXPECT_EQ(lock.ReadCount(), 1);
        lock.EndRead();
        lock.EndWrite();
    });
    // Ending must only be tried once the owner really holds both modes.
    ASSERT_TRUE(ownerHolds.WaitFor());
    EXPECT_THROW(lock.EndWrite(), std::logic_error);
    EXPECT_THROW(lock.EndRead(), std::logic_error);
    // Seen from the main thread, IsWriter and ReadCount report its own state, not the owner's.
    EXPECT_FALSE(lock.IsWriter());
    EXPECT_EQ(lock.ReadCount(), 0);
    ownerMayLeave.Set();
    group.JoinWithin();
    EXPECT_TRUE(IsFree(lock));
}

// ReadLocker and WriteLocker take their mode on construction and give it back on leaving scope, so
// nested scopes unwind in reverse order.
TEST(MultiReadExclusiveWriteTest, ScopedLockersTakeAndLeave)
{
    MultiReadExclusiveWrite lock;
    RunInThread([&] {
        {
            WriteLocker writing(lock);
            EXPECT_TRUE(lock.IsWriter());
            {
                ReadLocker reading(lock);
                EXPECT_EQ(lock.ReadCount(), 1);
            }
            EXPECT_EQ(lock.ReadCount(), 0);
        }
        EXPECT_FALSE(lock.IsWriter());
        {
            ReadLocker reading(lock);
            ReadLocker again(lock);
            EXPECT_EQ(lock.ReadCount(), 2);
        }
        EXPECT_EQ(lock.ReadCount(), 0);
    });
    EXPECT_TRUE(IsFree(lock));
}

// ---------------------------------------------------------------------------------
// Several threads.

TEST(MultiReadExclusiveWriteTest, ReadersHoldTheLockTogether)
{
    constexpr int kReaders = 4;
    MultiReadExclusiveWrite lock;
    // Every reader waits, holding its share, until all have arrived: only possible
    // when all hold the lock at the same moment.
    Rendezvous allHold(kReaders);
    std::atomic<int> together{0};
    ThreadGroup group;
    for (int i = 0; i < kReaders; ++i)
        group.Start([&] {
            // Each reader holds its share for the whole wait at the rendezvous.
            ReadLocker reading(lock);
            if (allHold.ArriveAndWait())
                ++together;
        });
    group.JoinWithin();
    EXPECT_EQ(together.load(), kReaders);
    EXPECT_TRUE(IsFree(lock));
}

TEST(MultiReadExclusiveWriteTest, ReaderWaitsWhileAnotherThreadWrites)
{
    MultiReadExclusiveWrite lock;
    // The main thread writes itself, so the reader thread must queue behind it.
    lock.BeginWrite();
    Event entered;
    ThreadGroup group;
    group.Start([&] {
        ReadLocker reading(lock);
        entered.Set();
    });
    // Polls until the reader is counted as waiting; only then does entered being unset show that
    // it is blocked rather than not yet started.
    EXPECT_TRUE(WaitUntil([&] { return lock.WaitingReaders() == 1; }));
    EXPECT_FALSE(entered.IsSet());
    lock.EndWrite();
    EXPECT_TRUE(entered.WaitFor());
    group.JoinWithin();
    EXPECT_TRUE(IsFree(lock));
}

TEST(MultiReadExclusiveWriteTest, WriterWaitsForEveryReaderAndForAWriter)
{
    MultiReadExclusiveWrite lock;
    Rendezvous readersHold(2);
    Event releaseFirst, releaseSecond, firstLeft, writerIn, releaseWriter, secondWriterIn;
    ThreadGroup group;
    group.Start([&] {
        {
            ReadLocker reading(lock);
            readersHold.Arrive();
            releaseFirst.WaitFor();
        }
        firstLeft.Set();
    });
    group.Start([&] {
        ReadLocker reading(lock);
        readersHold.Arrive();
        releaseSecond.WaitFor();
    });
    // Both readers must hold their shares before the writer starts, or the writer might get in
    // first.
    ASSERT_TRUE(readersHold.WaitFor());
    group.Start([&] {
        WriteLocker writing(lock);
        writerIn.Set();
        releaseWriter.WaitFor();
    });
    EXPECT_TRUE(WaitUntil([&] { return lock.WaitingWriters() == 1; }));
    releaseFirst.Set();
    // One reader still holds its share: the writer goes on waiting.
    EXPECT_TRUE(firstLeft.WaitFor());
    // After the first reader has left, one waiting writer must still be counted, because the
    // second reader holds a share.
    EXPECT_EQ(lock.WaitingWriters(), 1);
    EXPECT_FALSE(writerIn.IsSet());
    releaseSecond.Set();
    EXPECT_TRUE(writerIn.WaitFor());

    // A second writer waits for the first.
    group.Start([&] {
        WriteLocker writing(lock);
        secondWriterIn.Set();
    });
    // The first writer is inside, so the one waiting writer counted now is the second.
    EXPECT_TRUE(WaitUntil([&] { return lock.WaitingWriters() == 1; }));
    EXPECT_FALSE(secondWriterIn.IsSet());
    releaseWriter.Set();
    EXPECT_TRUE(secondWriterIn.WaitFor());
    group.JoinWithin();
    EXPECT_TRUE(IsFree(lock));
}

TEST(MultiReadExclusiveWriteTest, ReaderGetsInWhileAWriterWaitsBehindAnotherReader)
{
    MultiReadExclusiveWrite lock;
    Event firstHolds, releaseFirst, writerIn, secondIn, releaseSecond;
    ThreadGroup group;
    group.Start([&] {
        ReadLocker reading(lock);
        firstHolds.Set();
        releaseFirst.WaitFor();
    });
    ASSERT_TRUE(firstHolds.WaitFor());
    group.Start([&] {
        WriteLocker writing(lock);
        writerIn.Set();
    });
    EXPECT_TRUE(WaitUntil([&] { return lock.WaitingWriters() == 1; }));

    group.Start([&] {
        ReadLocker reading(lock);
        secondIn.Set();
        releaseSecond.WaitFor();
    });
    // Readers are preferred: the waiting writer does not hold the second reader back.
    EXPECT_TRUE(secondIn.WaitFor());
    // The second reader went straight in: none wait, and the writer is still queued.
    EXPECT_EQ(lock.WaitingReaders(), 0);
    EXPECT_EQ(lock.WaitingWriters(), 1);
    EXPECT_FALSE(writerIn.IsSet());

    releaseFirst.Set();
    releaseSecond.Set();
    EXPECT_TRUE(writerIn.WaitFor());
    group.JoinWithin();
    EXPECT_TRUE(IsFree(lock));
}

TEST(MultiReadExclusiveWriteTest, WriterRetakesBothModesWhileOthersWait)
{
    MultiReadExclusiveWrite lock;
    Event ownerWrites, ownerMayLeaveInner, ownerLeftInner, ownerMayLeave;
    Event readerIn, writerIn;
    ThreadGroup group;
    group.Start([&] {
        // The owner writes before the others start, so both the reader and the writer queue behind
        // it.
        lock.BeginWrite();
        ownerWrites.Set();
        ownerMayLeaveInner.WaitFor();
        lock.BeginWrite();
        lock.BeginRead();
        EXPECT_TRUE(lock.IsWriter());
        EXPECT_EQ(lock.ReadCount(), 1);
        lock.EndRead();
        lock.EndWrite();
        // The inner EndWrite only undoes one level; the outer write is still held.
        EXPECT_TRUE(lock.IsWriter());
        ownerLeftInner.Set();
        ownerMayLeave.WaitFor();
        lock.EndWrite();
    });
    ASSERT_TRUE(ownerWrites.WaitFor());
    group.Start([&] {
        ReadLocker reading(lock);
        readerIn.Set();
    });
    group.Start([&] {
        WriteLocker writing(lock);
        writerIn.Set();
    });
    EXPECT_TRUE(WaitUntil([&] { return lock.WaitingReaders() == 1 && lock.WaitingWriters() == 1; }));
    // Re-taking while others wait does not block the owner.
    ownerMayLeaveInner.Set();
    EXPECT_TRUE(ownerLeftInner.WaitFor());
    // The owner's inner take and release leaves both waiters queued and outside.
    EXPECT_EQ(lock.WaitingReaders(), 1);
    EXPECT_EQ(lock.WaitingWriters(), 1);
    EXPECT_FALSE(readerIn.IsSet());
    EXPECT_FALSE(writerIn.IsSet());
    ownerMayLeave.Set();
    // Both waiters get in once the owner has left; which goes first is not checked.
    EXPECT_TRUE(readerIn.WaitFor());
    EXPECT_TRUE(writerIn.WaitFor());
    group.JoinWithin();
    EXPECT_TRUE(IsFree(lock));
}

TEST(MultiReadExclusiveWriteTest, WriterThatKeepsAReadShareLetsReadersInButNotWriters)
{
    MultiReadExclusiveWrite lock;
    Event downgraded, releaseOwner, readerIn, writerIn;
    ThreadGroup group;
    group.Start([&] {
        // BeginWrite, BeginRead, then EndWrite leaves this thread with a single read share.
        lock.BeginWrite();
        lock.BeginRead();
        lock.EndWrite();
        downgraded.Set();
        releaseOwner.WaitFor();
        lock.EndRead();
    });
    ASSERT_TRUE(downgraded.WaitFor());
    group.Start([&] {
        ReadLocker reading(lock);
        readerIn.Set();
    });
    EXPECT_TRUE(readerIn.WaitFor());
    group.Start([&] {
        WriteLocker writing(lock);
        writerIn.Set();
    });
    // The new reader still holds its share and the owner keeps its own, so the writer waits.
    EXPECT_TRUE(WaitUntil([&] { return lock.WaitingWriters() == 1; }));
    EXPECT_FALSE(writerIn.IsSet());
    releaseOwner.Set();
    EXPECT_TRUE(writerIn.WaitFor());
    group.JoinWithin();
    EXPECT_TRUE(IsFree(lock));
}

// The upgrade road, step by step: U reads twice and asks to write while R reads.
// U gives its shares up (R can then upgrade past it), waits until it is the only
// holder, writes with its shares recorded, and reads again after EndWrite (so a
// later writer waits for U's remaining shares).
TEST(MultiReadExclusiveWriteTest, UpgradeGivesSharesUpWaitsToBeOnlyHolderAndGetsThemBack)
{
    MultiReadExclusiveWrite lock;
    Event rHolds, rMayUpgrade, rWrites, rMayEndWrite, rEndedWrite, rMayEndRead;
    Event uHolds, uWrites, uMayEndWrite, uEndedWrite, uMayEndRead;
    Event nIn, nMayLeave, nLeft, xIn;
    // Sentinels opposite to the expected results, so a value that is never assigned fails its
    // check.
    int rReadsWhileWriting = -1, rReadsAfterWriting = -1;
    int uReadsWhileWriting = -1, uReadsAfterWriting = -1;
    bool uWriterWhileWriting = false, uWriterAfterWriting = true;

    ThreadGroup group;
    group.Start([&] { // R
        lock.BeginRead();
        rHolds.Set();
        rMayUpgrade.WaitFor();
        lock.BeginWrite();
        rReadsWhileWriting = lock.ReadCount();
        rWrites.Set();
        rMayEndWrite.WaitFor();
        lock.EndWrite();
        rReadsAfterWriting = lock.ReadCount();
        rEndedWrite.Set();
        rMayEndRead.WaitFor();
        lock.EndRead();
    });
    ASSERT_TRUE(rHolds.WaitFor());
    group.Start([&] { // U
        lock.BeginRead();
        lock.BeginRead();
        uHolds.Set();
        lock.BeginWrite();
        uWriterWhileWriting = lock.IsWriter();
        uReadsWhileWriting = lock.ReadCount();
        uWrites.Set();
        uMayEndWrite.WaitFor();
        lock.EndWrite();
        uWriterAfterWriting = lock.IsWriter();
        uReadsAfterWriting = lock.ReadCount();
        uEndedWrite.Set();
        uMayEndRead.WaitFor();
        lock.EndRead();
        lock.EndRead();
    });
    ASSERT_TRUE(uHolds.WaitFor());
    // U holds two shares but R holds one, so U's BeginWrite queues.
    EXPECT_TRUE(WaitUntil([&] { return lock.WaitingWriters() == 1; })) << "U waits for R";
    EXPECT_FALSE(uWrites.IsSet());

    // U's shares do not count while it waits: R, upgrading too, gets in at once.
    rMayUpgrade.Set();
    EXPECT_TRUE(rWrites.WaitFor());
    // R's one share stays counted while it writes.
    EXPECT_EQ(rReadsWhileWriting, 1);
    EXPECT_EQ(lock.WaitingWriters(), 1);
    EXPECT_FALSE(uWrites.IsSet());

    // R's share comes back with its EndWrite, so U still is not the only holder.
    rMayEndWrite.Set();
    EXPECT_TRUE(rEndedWrite.WaitFor());
    // After EndWrite R reads again with its one share, which still keeps U out.
    EXPECT_EQ(rReadsAfterWriting, 1);
    EXPECT_EQ(lock.WaitingWriters(), 1);
    EXPECT_FALSE(uWrites.IsSet());

    rMayEndRead.Set();
    ASSERT_TRUE(uWrites.WaitFor());
    EXPECT_TRUE(uWriterWhileWriting);
    // U got in only after R's last EndRead, and its two shares stay counted while it writes.
    EXPECT_EQ(uReadsWhileWriting, 2);

    // U writes: a new reader N waits.
    group.Start([&] { // N
        lock.BeginRead();
        nIn.Set();
        nMayLeave.WaitFor();
        lock.EndRead();
        nLeft.Set();
    });
    EXPECT_TRUE(WaitUntil([&] { return lock.WaitingReaders() == 1; }));
    EXPECT_FALSE(nIn.IsSet());

    // U ends writing and reads again: N gets in beside it.
    uMayEndWrite.Set();
    ASSERT_TRUE(uEndedWrite.WaitFor());
    EXPECT_FALSE(uWriterAfterWriting);
    // U's two shares come back with EndWrite, while writing ends.
    EXPECT_EQ(uReadsAfterWriting, 2);
    EXPECT_TRUE(nIn.WaitFor());

    // A writer X waits for N and, after N has left, still for U's regained shares.
    group.Start([&] { // X
        WriteLocker writing(lock);
        xIn.Set();
    });
    EXPECT_TRUE(WaitUntil([&] { return lock.WaitingWriters() == 1; }));
    nMayLeave.Set();
    EXPECT_TRUE(nLeft.WaitFor());
    // N has left, yet X still waits for the two shares U regained.
    EXPECT_EQ(lock.WaitingWriters(), 1);
    EXPECT_FALSE(xIn.IsSet());
    uMayEndRead.Set();
    EXPECT_TRUE(xIn.WaitFor());

    group.JoinWithin();
    EXPECT_TRUE(IsFree(lock));
}

TEST(MultiReadExclusiveWriteTest, ReadersUpgradingAtOnceDoNotDeadlock)
{
    constexpr int kUpgraders = 3;
    constexpr int kRounds = 200;
    MultiReadExclusiveWrite lock;
    // Holds every thread until all hold a share, so all three ask to write at once.
    std::barrier allRead(kUpgraders);
    // A thread that has finished a round must not read again before the others have
    // written: readers are preferred, so its new share would keep them waiting
    // while it waits for them at allRead.
    std::barrier allDone(kUpgraders);
    std::atomic<int> writers{0};
    std::atomic<int> violations{0};
    // A plain int, not atomic: it is only changed under the write lock and read below under a
    // share, so a race would show up here.
    int writes = 0; // guarded by the lock
    ThreadGroup group;
    for (int t = 0; t < kUpgraders; ++t)
        group.Start([&] {
            for (int round = 0; round < kRounds; ++round) {
                lock.BeginRead();
                allRead.arrive_and_wait(); // every thread holds a share before anyone upgrades
                lock.BeginWrite();
                // Any other thread already counted between BeginWrite and EndWrite means two
                // writers at once.
                if (writers.fetch_add(1) != 0)
                    ++violations;
                ++writes;
                writers.fetch_sub(1);
                lock.EndWrite();
                // After EndWrite the upgrader must be back to exactly its one share.
                if (lock.ReadCount() != 1)
                    ++violations;
                lock.EndRead();
                allDone.arrive_and_wait();
            }
        });
    group.JoinWithin(); // stops the program on a deadlock
    EXPECT_EQ(violations.load(), 0);
    lock.BeginRead();
    // 3 threads times 200 rounds: 600 writes, every upgrade got in once.
    EXPECT_EQ(writes, kUpgraders * kRounds);
    lock.EndRead();
    EXPECT_TRUE(IsFree(lock));
}

// Many threads mix every road through the lock; counters of who is inside check
// that a writer is always alone and that data written under the write lock is
// stable under a read lock. ThreadSanitizer checks the rest.
TEST(MultiReadExclusiveWriteTest, WritersExcludeEveryoneUnderContention)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 1500;
    MultiReadExclusiveWrite lock;
    std::atomic<int> readersInside{0};
    std::atomic<int> writersInside{0};
    std::atomic<int> violations{0};
    std::atomic<long long> writesDone{0};
    long long guarded = 0; // written only under the write lock

    // Checks that no writer is inside on entry and that guarded does not change across a yield
    // while the share is held.
    const auto read = [&] {
        ++readersInside;
        if (writersInside.load() != 0)
            ++violations;
        const long long seen = guarded;
        std::this_thread::yield();
        if (guarded != seen || writersInside.load() != 0)
            ++violations;
        --readersInside;
    };
    // Checks that this writer is the only writer and that no reader is inside, both on entry and
    // after a yield.
    const auto write = [&] {
        if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0)
            ++violations;
        ++guarded;
        ++writesDone;
        std::this_thread::yield();
        if (writersInside.load() != 1 || readersInside.load() != 0)
            ++violations;
        --writersInside;
    };

    Rendezvous start(kThreads);
    ThreadGroup group;
    for (int t = 0; t < kThreads; ++t)
        group.Start([&, t] {
            // Seeds are t + 1 because a minstd_rand seeded with 0 is set to 1, which would give
            // threads 0 and 1 the same sequence; fixed seeds also repeat the same runs.
            std::minstd_rand random(static_cast<unsigned>(t) + 1);
            // All threads start their rounds together to raise contention.
            start.ArriveAndWait();
            for (int round = 0; round < kRounds; ++round) {
                // Six outcomes: 0 and 1 both plain reads, 5 a plain write, so reads are the most
                // common.
                switch (random() % 6) {
                case 0:
                case 1: { // plain read
                    ReadLocker reading(lock);
                    read();
                    break;
                }
                case 2: { // nested read
                    ReadLocker reading(lock);
                    ReadLocker again(lock);
                    read();
                    break;
                }
                case 3: { // nested write with a read inside
                    WriteLocker writing(lock);
                    WriteLocker again(lock);
                    // The locals unwind in reverse: the read share is given back first, then the
                    // inner write, then the outer.
                    ReadLocker reading(lock);
                    write();
                    break;
                }
                case 4: { // upgrade, then read again with the shares handed back
                    // The write below is taken while this share is held, so this case goes through
                    // the upgrade path.
                    ReadLocker reading(lock);
                    read();
                    {
                        WriteLocker writing(lock);
                        write();
                    }
                    read();
                    break;
                }
                default: { // plain write
                    WriteLocker writing(lock);
                    write();
                    break;
                }
                }
            }
        });
    group.JoinWithin();
    EXPECT_EQ(violations.load(), 0);
    lock.BeginRead();
    // Under a share no writer can change guarded, so it must equal the number of write() calls.
    EXPECT_EQ(guarded, writesDone.load());
    lock.EndRead();
    EXPECT_TRUE(IsFree(lock));
}

} // namespace
