/*
 * Checks TStringList and its locked wrapper TThreadStringList against worked cases. The cases
 * cover adds under each Sorted and Duplicates setting, searches, case folding, name=value lines,
 * line and delimited text, and loads and saves through files and streams. TThreadStringList keeps
 * an inner TStringList behind a lock. Its forwarding methods each take that lock for one call.
 * LockList hands out the inner list and holds the lock until the matching UnlockList, and the
 * holding thread may re-enter the wrapper's own methods meanwhile. The last cases run several
 * threads at once against one wrapper to show that no add or increment is lost.
 */
#include "UThreadStringList.h"

#include "FileTestSupport.h"
#include "ThreadTestSupport.h"

#include <QBuffer>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using testsupport::FolderEntries;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// Duplicates and Sorted are set before AddStrings, so each item goes through the sorted add. With
// sorted=true and the default dupIgnore, a repeated item (in any case) is dropped. Unsorted, every
// item is kept in the given order.
TStringList ListOf(const QStringList &items, bool sorted = false, TDuplicates duplicates = dupIgnore)
{
    TStringList list;
    list.SetDuplicates(duplicates);
    list.SetSorted(sorted);
    list.AddStrings(items);
    return list;
}

TEST(TStringListTest, AddFollowsSortedAndDuplicates)
{
    // expected is the list after all five adds were tried; refused is true when one of them threw
    // EStringListError.
    struct Case
    {
        const char *what;
        bool sorted;
        TDuplicates duplicates;
        QStringList expected;
        bool refused;
    } cases[] = {
        {"unsorted adds every string, whatever Duplicates", false, dupIgnore, {"b", "a", "B", "c", "a"}, false},
        {"unsorted with dupError adds as well", false, dupError, {"b", "a", "B", "c", "a"}, false},
        {"sorted, duplicates ignored", true, dupIgnore, {"a", "b", "c"}, false},
        {"sorted, duplicates accepted after their equals", true, dupAccept, {"a", "a", "b", "B", "c"}, false},
        {"sorted, duplicates refused", true, dupError, {"a", "b"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TStringList list;
        list.SetDuplicates(c.duplicates);
        list.SetSorted(c.sorted);
        bool refused = false;
        try {
            // "B" equals "b" under the case-insensitive comparison. Under sorted dupError the
            // third Add throws, so "c" and the second "a" never arrive and the list stays
            // {"a","b"}. Under dupAccept each equal goes after the one already there, giving
            // {"a","a","b","B","c"}. Unsorted, Duplicates is not consulted and all five are
            // appended in order.
            for (const char *s : {"b", "a", "B", "c", "a"})
                list.Add(s);
        } catch (const EStringListError &) {
            // Only the loop is inside the try, so the strings added before the throw stay in the
            // list and are compared below.
            refused = true;
        }
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(list.ToStringList(), c.expected);
    }
}

TEST(TStringListTest, AddOfAnIgnoredDuplicateAnswersTheExistingIndex)
{
    // Sorted, the list holds {alpha, charlie, delta}. "ALPHA" matches index 0, so Add answers 0
    // and adds nothing. "bravo" is inserted at 1, which brings Count to 4 rather than 5.
    TStringList list = ListOf({"delta", "alpha", "charlie"}, true);
    EXPECT_EQ(list.Add("ALPHA"), 0);
    EXPECT_EQ(list.Add("bravo"), 1);
    EXPECT_EQ(list.Count(), 4);
}

TEST(TStringListTest, FindAndIndexOf)
{
    // Sorted order is {apple, Cherry, Kiwi, mango}; the unsorted list keeps the given order, so
    // "Kiwi" is at 0 and "Cherry" at 3.
    const TStringList sorted = ListOf({"Kiwi", "apple", "mango", "Cherry"}, true);
    const TStringList unsorted = ListOf({"Kiwi", "apple", "mango", "Cherry"});
    struct Case
    {
        QString s;
        bool found;
        int sortedIndex;
        int unsortedIndex;
    } cases[] = {
        {"apple", true, 0, 1},
        {"CHERRY", true, 1, 3},
        {"kiwi", true, 2, 0},
        {"banana", false, 1, 4}, // where it would go; the end of an unsorted list
        {"zebra", false, 4, 4},
        {"", false, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s.toStdString());
        int index = -1;
        // Find writes index whether or not it matches. On a match it is the position. On a miss in
        // a sorted list it is the insertion point, so "banana" gives 1 (between apple and Cherry)
        // and "" gives 0. On a miss in an unsorted list it is Count, 4. IndexOf gives the same
        // position on a match and -1 on a miss.
        EXPECT_EQ(sorted.Find(c.s, index), c.found);
        EXPECT_EQ(index, c.sortedIndex);
        EXPECT_EQ(unsorted.Find(c.s, index), c.found);
        EXPECT_EQ(index, c.unsortedIndex);
        EXPECT_EQ(sorted.IndexOf(c.s), c.found ? c.sortedIndex : -1);
        EXPECT_EQ(unsorted.IndexOf(c.s), c.found ? c.unsortedIndex : -1);
    }
}

// The comparison folds case the same way under every locale, so a list sorted under
// one is searchable under another.
TEST(TStringListTest, SortingIgnoresCaseTheSameWayUnderATurkishLocale)
{
    // The previous default is saved so it can be restored at the end; otherwise every later case
    // would run under the Turkish locale.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    TStringList list = ListOf({"istanbul", "IZMIR", "Ankara", "ısparta", "Bursa"});
    // Sort folds case, so "istanbul" precedes "IZMIR" because s sorts before z. The dotless ı is
    // not an ASCII letter and sorts after all of them.
    list.Sort();
    EXPECT_EQ(list.ToStringList(), (QStringList{"Ankara", "Bursa", "istanbul", "IZMIR", "ısparta"}));
    // The list is already in order, so switching Sorted on keeps it as it is, and the lookups
    // below go through the sorted search.
    list.SetSorted(true);
    EXPECT_EQ(list.IndexOf("ISTANBUL"), 2);
    EXPECT_EQ(list.IndexOf("izmir"), 3);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.ToStringList(), (QStringList{"Ankara", "Bursa", "IZMIR", "istanbul", "ısparta"}));
    EXPECT_EQ(list.IndexOf("izmir"), -1);
    QLocale::setDefault(previous);
}

TEST(TStringListTest, SortedListsRefuseWhatWouldBreakTheirOrder)
{
    // Each of Insert, SetStrings and Exchange could put a string out of order, so a sorted list
    // throws on all three and keeps {"a","b"}.
    TStringList list = ListOf({"b", "a"}, true);
    EXPECT_THROW(list.Insert(0, "z"), EStringListError);
    EXPECT_THROW(list.SetStrings(0, "z"), EStringListError);
    EXPECT_THROW(list.Exchange(0, 1), EStringListError);
    EXPECT_EQ(list.ToStringList(), (QStringList{"a", "b"}));

    TStringList plain = ListOf({"a", "b", "c"});
    // Exchange(0,2) gives {c,b,a}, Insert(1,"x") gives {c,x,b,a}, Insert at index 4 (equal to
    // Count) appends, and SetStrings replaces index 0, giving {C,x,b,a,end}.
    plain.Exchange(0, 2);
    plain.Insert(1, "x");
    plain.Insert(4, "end");
    plain.SetStrings(0, "C");
    EXPECT_EQ(plain.ToStringList(), (QStringList{"C", "x", "b", "a", "end"}));
    // Insert accepts an index up to Count (5) but not 6. Delete, Strings and Exchange accept only
    // 0 to Count-1. Capacity may not go below Count.
    EXPECT_THROW(plain.Insert(6, "far"), EStringListError);
    EXPECT_THROW(plain.Delete(5), EStringListError);
    EXPECT_THROW(plain.Strings(-1), EStringListError);
    EXPECT_THROW(plain.Exchange(0, 5), EStringListError);
    EXPECT_THROW(plain.SetCapacity(2), EStringListError);
    plain.SetCapacity(100);
    // The capacity asked for is a minimum; the list may reserve more.
    EXPECT_GE(plain.Capacity(), 100);
    EXPECT_EQ(plain.Count(), 5);
}

TEST(TStringListTest, ObjectsTravelWithTheirStrings)
{
    TStringList list;
    // After these adds the order is delta(4), bravo("two"), alpha(1), charlie(no object).
    // Exchange(0,2) then swaps delta and alpha, and each object moves with its string.
    list.AddObject(QStringLiteral("delta"), 4);
    list.AddObject(QStringLiteral("alpha"), 1);
    list.Add(QStringLiteral("charlie"));
    list.InsertObject(1, QStringLiteral("bravo"), QStringLiteral("two"));
    list.Exchange(0, 2);
    EXPECT_EQ(list.Objects(2), QVariant(4));
    EXPECT_EQ(list.IndexOfObject(QStringLiteral("two")), 1);

    // Switching Sorted on sorts the strings, and each object stays paired with its string; charlie
    // never had one, so its object is an invalid QVariant.
    list.SetSorted(true);
    const QStringList sorted = {"alpha", "bravo", "charlie", "delta"};
    const QVariantList objects = {1, QStringLiteral("two"), QVariant(), 4};
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Strings(i), sorted[i]) << i;
        EXPECT_EQ(list.Objects(i), objects[i]) << i;
    }
    // A sorted add puts the object at the string's place.
    EXPECT_EQ(list.AddObject(QStringLiteral("beta"), 9), 1);
    EXPECT_EQ(list.Objects(1), QVariant(9));
    EXPECT_EQ(list.Objects(2), QVariant(QStringLiteral("two")));

    // Deleting alpha moves beta and its object 9 to index 0.
    list.Delete(0);
    EXPECT_EQ(list.Objects(0), QVariant(9));
    list.SetObjects(0, 10);
    EXPECT_EQ(list.Objects(0), QVariant(10));
    // Objects has the same index range as Strings, so index Count throws.
    EXPECT_THROW(list.Objects(list.Count()), EStringListError);

    // New text brings new strings without objects.
    list.SetText(QStringLiteral("x\r\ny\r\n"));
    // SetText replaces the whole list. The objects go with the old strings, so the new lines have
    // invalid objects.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.Objects(1).isValid());
    // Clear drops the objects too, so the object 10 set above is no longer found.
    list.Clear();
    EXPECT_EQ(list.IndexOfObject(10), -1);
}

TEST(TStringListTest, NameValuePairs)
{
    // A name is the text before the first '='. "plain line" has no separator, so its name is
    // empty; "=no name" has an empty name; "Path=C:\a=b" keeps every later '=' in its value.
    TStringList list = ListOf({"Server=db1", "Port=3050", "plain line", "=no name", "Path=C:\\a=b", "port=9"});
    EXPECT_EQ(list.Names(0), "Server");
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.ValueFromIndex(4), "C:\\a=b");
    // Name lookup ignores case and takes the first match, so "Port=3050" at 1 wins over "port=9"
    // at 5.
    EXPECT_EQ(list.IndexOfName("PORT"), 1);
    EXPECT_EQ(list.Values("port"), "3050"); // the first of two
    EXPECT_EQ(list.Values("missing"), "");
    EXPECT_EQ(list.IndexOfName("plain line"), -1);

    // Setting an existing name rewrites the whole line with the name as passed, so "Server=db1"
    // becomes "SERVER=db2". An unknown name is appended at the end of an unsorted list.
    list.SetValues("SERVER", "db2");
    EXPECT_EQ(list.Strings(0), "SERVER=db2");
    list.SetValues("User", "sysdba");
    EXPECT_EQ(list.Strings(list.Count() - 1), "User=sysdba");
    // An empty value deletes the line "Port=3050", so the next lookup reaches "port=9".
    list.SetValues("Port", "");
    EXPECT_EQ(list.Values("Port"), "9");

    // In a sorted list a new pair goes to its sorted place, so "c=0" lands last. "A" replaces
    // "a=1" in place and keeps it first.
    TStringList sorted = ListOf({"b=2", "a=1"}, true);
    sorted.SetValues("c", "0");
    sorted.SetValues("A", "9");
    EXPECT_EQ(sorted.ToStringList(), (QStringList{"A=9", "b=2", "c=0"}));

    // After the separator changes, "Host:local" splits at ':'. The earlier lines are now read with
    // ':' as their separator.
    list.SetNameValueSeparator(u':');
    list.Add("Host:local");
    EXPECT_EQ(list.Values("host"), "local");
}

TEST(TStringListTest, TextSplitsAtEveryLineBreakAndJoinsWithCrLf)
{
    struct Case
    {
        const char *what;
        QString text;
        QStringList lines;
    } cases[] = {
        {"empty", "", {}},
        {"CR LF with a final break", "a\r\nb\r\n", {"a", "b"}},
        {"LF without a final break", "a\nb", {"a", "b"}},
        {"CR alone", "a\rb\r", {"a", "b"}},
        {"empty lines kept", "a\n\n\r\nb", {"a", "", "", "b"}},
        {"a lone break", "\r\n", {""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TStringList list;
        // "old" is there so the check shows that SetText replaces the list rather than appending
        // to it.
        list.Add("old");
        list.SetText(c.text);
        EXPECT_EQ(list.ToStringList(), c.lines);
        QString joined;
        // Text ends every line with CR LF, the last one included. An empty list gives "" and the
        // single empty line of "\r\n" gives "\r\n" back.
        for (const QString &line : c.lines)
            joined += line + "\r\n";
        EXPECT_EQ(list.Text(), joined);
    }
}

TEST(TStringListTest, DelimitedTextReadsBackTheSameStrings)
{
    // The lists cover empty strings at the start and at the end, blanks, commas, quotes, tabs,
    // Turkish letters and a character outside the 16-bit range that QString stores as a surrogate
    // pair.
    const QStringList lists[] = {
        {},
        {""},
        {"a", "b"},
        {"with space", "with,comma", "with\"quote", "", "tab\there"},
        {"", "", "x"},
        {"Şişli", "İğdır", QString::fromUtf16(u"\U0001F600")},
        {"trailing empty", ""},
    };
    // Each list is read back both with the list's own ';' delimiter, strict or not, and through
    // CommaText, which always uses ','. Every kind of item must therefore be quoted wherever a
    // reader would split or trim it.
    for (const bool strict : {false, true}) {
        for (const QStringList &items : lists) {
            SCOPED_TRACE((items.join('|') + (strict ? " strict" : "")).toStdString());
            TStringList list = ListOf(items);
            list.SetStrictDelimiter(strict);
            list.SetDelimiter(u';');
            TStringList back;
            back.SetStrictDelimiter(strict);
            back.SetDelimiter(u';');
            back.SetDelimitedText(list.DelimitedText());
            EXPECT_EQ(back.ToStringList(), items);
            TStringList comma;
            comma.SetCommaText(list.CommaText());
            EXPECT_EQ(comma.ToStringList(), items);
        }
    }
}

TEST(TStringListTest, DelimitedTextParsesWhatPeopleWrite)
{
    struct Case
    {
        const char *what;
        QString text;
        bool strict;
        QStringList items;
    } cases[] = {
        {"blanks separate", "a b,  c ", false, {"a", "b", "c"}},
        {"strict keeps blanks", "a b, c", true, {"a b", " c"}},
        {"quotes group and double", "\"x,y\",\"say \"\"hi\"\"\"", false, {"x,y", "say \"hi\""}},
        {"empty between delimiters", "a,,b", false, {"a", "", "b"}},
        {"delimiter at the end", "a,", false, {"a", ""}},
        {"blanks only", "   ", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TStringList list;
        list.SetStrictDelimiter(c.strict);
        list.SetDelimitedText(c.text);
        EXPECT_EQ(list.ToStringList(), c.items);
    }
    // CommaText quotes "a b" (which has a blank) and the empty string (as ""), so both read back
    // as items. "c" needs no quotes.
    EXPECT_EQ(ListOf({"a b", "c", ""}).CommaText(), "\"a b\",c,\"\"");
}

class TStringListFileTest : public ::testing::Test
{
protected:
    // Each case gets its own temporary folder, which is removed with the fixture; path gives a
    // file name inside it.
    QString path(const char *name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(TStringListFileTest, LoadsUtf8AndUtf16AndKeepsTheByteOrderMark)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QByteArray savedAgain;
    } cases[] = {
        {"UTF-8 without mark", "Server=db\nŞifre=ç\n", "Server=db\r\nŞifre=ç\r\n"},
        {"UTF-8 with mark", "\xEF\xBB\xBFServer=db\r\n", "\xEF\xBB\xBFServer=db\r\n"},
        {"UTF-16LE with mark", QByteArray("\xFF\xFEx\0=\0\x31\0\r\0\n\0", 12), "\xEF\xBB\xBFx=1\r\n"},
        {"UTF-16BE with mark", QByteArray("\xFE\xFF\0x\0=\0\x32", 8), "\xEF\xBB\xBFx=2\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileBytes(path("in.txt"), c.bytes));
        TStringList list;
        list.LoadFromFile(path("in.txt"));
        list.SaveToFile(path("out.txt"));
        EXPECT_EQ(ReadFileBytes(path("out.txt")), c.savedAgain);
    }
    // The saves leave no file in the folder besides the two named ones.
    EXPECT_EQ(FolderEntries(m_dir.path()), (QStringList{"in.txt", "out.txt"}));
}

// A load that fails part of the way leaves the list as it was: nothing half loaded
// that a later save would write over the file.
TEST_F(TStringListFileTest, AFailedLoadLeavesTheListAsItWas)
{
    // This file is not valid UTF-8, so its load throws std::runtime_error. A missing file and a
    // folder throw the same type.
    ASSERT_TRUE(WriteFileBytes(path("ansi.txt"), "Sifre=\xFE\xFD\n"));
    // "A" equals "a" under the case-insensitive comparison, so loading into this sorted dupError
    // list throws EStringListError once the lines are added.
    ASSERT_TRUE(WriteFileBytes(path("twice.txt"), "a\nb\nA\n"));
    TStringList list = ListOf({"keep=1"}, true, dupError);
    EXPECT_THROW(list.LoadFromFile(path("ansi.txt")), std::runtime_error);
    EXPECT_THROW(list.LoadFromFile(path("missing.txt")), std::runtime_error);
    EXPECT_THROW(list.LoadFromFile(m_dir.path()), std::runtime_error);
    EXPECT_THROW(list.LoadFromFile(path("twice.txt")), EStringListError);
    EXPECT_THROW(list.SetText("x\nX"), EStringListError);
    EXPECT_EQ(list.ToStringList(), QStringList{"keep=1"});
    // A save into a folder that does not exist throws std::runtime_error.
    EXPECT_THROW(list.SaveToFile(path("no/such/folder.txt")), std::runtime_error);
}

TEST_F(TStringListFileTest, StreamsCarryTheSameText)
{
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    // A stream carries the same bytes as a file, so the order of an unsorted list survives the
    // round trip.
    ListOf({"b", "a=1"}).SaveToStream(buffer);
    buffer.seek(0);
    TStringList list;
    list.LoadFromStream(buffer);
    EXPECT_EQ(list.ToStringList(), (QStringList{"b", "a=1"}));
    QBuffer closed;
    // A buffer that was never opened makes the load throw.
    EXPECT_THROW(list.LoadFromStream(closed), std::runtime_error);
}

TEST(TThreadStringListTest, StartsWithDupIgnoreYetAddsDuplicatesWhileUnsorted)
{
    TThreadStringList list;
    // The wrapper starts with dupIgnore, but an unsorted list does not consult Duplicates, so the
    // second "a" is added at 1.
    EXPECT_EQ(list.Duplicates(), dupIgnore);
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add("a"), 1);
    EXPECT_EQ(list.Count(), 2);
    // LockList returns the inner list with the lock held. Each call must be paired with
    // UnlockList, or every other thread's call on the wrapper blocks.
    list.LockList()->SetSorted(true);
    list.UnlockList();
    // Now sorted, "A" equals "a", so Add answers the existing index 0 and adds nothing.
    EXPECT_EQ(list.Add("A"), 0);
    EXPECT_EQ(list.Count(), 2);
}

TEST(TThreadStringListTest, OperationsReachTheInnerList)
{
    TThreadStringList list;
    list.SetText("User=sysdba\r\nServer=db1\r\n");
    list.AddStrings(QStringList{"Port=3050"});
    list.AddStrings(ListOf({"Role=admin"}));
    EXPECT_EQ(list.Values("server"), "db1");
    EXPECT_EQ(list.IndexOfName("PORT"), 2);
    // The list holds User, Server, Port and Role. Exchange(0,3) swaps User and Role, Insert puts
    // "first" at 0, and Delete(1) removes Role, leaving {first, Server, Port, User}. The
    // case-insensitive IndexOf therefore finds the User line at 3.
    list.Exchange(0, 3);
    list.Insert(0, "first");
    list.Delete(1);
    EXPECT_EQ(list.IndexOf("user=sysdba"), 3);
    list.Sort();
    int index = -1;
    EXPECT_TRUE(list.Find("first", index));
    EXPECT_EQ(list.Text(), "first\r\nPort=3050\r\nServer=db1\r\nUser=sysdba\r\n");
    list.SetDelimiter(u'|');
    EXPECT_EQ(list.Delimiter(), u'|');
    // The item "y z" holds a blank, so DelimitedText quotes it on the way out.
    list.SetDelimitedText("x|\"y z\"");
    EXPECT_EQ(list.DelimitedText(), "x|\"y z\"");
    list.SetCommaText("p,q");
    EXPECT_EQ(list.CommaText(), "p,q");
    list.SetCapacity(64);
    EXPECT_GE(list.Capacity(), 64);
    // Duplicates is set while the list is unsorted, so it does not affect "p" and "q" or the loads
    // below.
    list.SetDuplicates(dupError);
    EXPECT_EQ(list.Duplicates(), dupError);

    QTemporaryDir dir;
    const QString file = dir.filePath("list.txt");
    list.SaveToFile(file);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    list.LoadFromFile(file);
    EXPECT_EQ(list.CommaText(), "p,q");
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    list.SaveToStream(buffer);
    buffer.seek(0);
    list.Clear();
    list.LoadFromStream(buffer);
    EXPECT_EQ(list.Count(), 2);
}

// Runs body(thread number) on threads threads that start together; returns when all
// have finished.
void RunTogether(int threads, const std::function<void(int)> &body)
{
    // Rendezvous holds every thread until all have arrived, so the bodies start together and
    // contend for the lock.
    testsupport::Rendezvous start(threads);
    testsupport::ThreadGroup group;
    for (int t = 0; t < threads; ++t)
        group.Start([&, t] {
            start.ArriveAndWait();
            body(t);
        });
    group.JoinWithin();
}

TEST(TThreadStringListTest, ConcurrentAddsAreAllKept)
{
    constexpr int threads = 8;
    constexpr int perThread = 500;
    TThreadStringList list;
    // Each thread adds 500 distinct strings, so none is a duplicate and 8 × 500 = 4000 must
    // remain. Count and Values interleave reads with the other threads' writes.
    RunTogether(threads, [&](int t) {
        for (int i = 0; i < perThread; ++i) {
            list.Add(QStringLiteral("t%1-%2").arg(t).arg(i));
            list.Count();
            list.Values("t0-0");
        }
    });
    EXPECT_EQ(list.Count(), threads * perThread);
    TStringList *inner = list.LockList();
    // Sorting goes through the held lock. The search with uppercase "T" uses the case-insensitive
    // comparison. Every 97th i (0, 97, … 485) samples six strings per thread.
    inner->SetSorted(true);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; i += 97)
            EXPECT_GE(inner->IndexOf(QStringLiteral("T%1-%2").arg(t).arg(i)), 0);
    list.UnlockList();
}

// Read-modify-write steps between LockList and UnlockList happen one at a time: no
// increment is lost, and the nested calls of the holding thread do not deadlock.
TEST(TThreadStringListTest, LockListMakesSeveralOperationsOneStep)
{
    constexpr int threads = 6;
    constexpr int increments = 300;
    TThreadStringList list;
    RunTogether(threads, [&](int) {
        for (int i = 0; i < increments; ++i) {
            TStringList *inner = list.LockList();
            const int count = list.Values("counter").toInt(); // re-entered by the holder
            // The read above and this write happen under one lock hold, so each increment sees the
            // previous one. Six threads × 300 gives 1800 only if no step was interleaved.
            inner->SetValues("counter", QString::number(count + 1));
            list.UnlockList();
        }
    });
    EXPECT_EQ(list.Values("counter"), QString::number(threads * increments));
    EXPECT_EQ(list.Count(), 1);
}

TEST(TThreadStringListTest, AFailingOperationReleasesTheLock)
{
    TThreadStringList list;
    // Delete on an empty list throws. If the lock stayed held after the throw, the other thread's
    // Add would block and WaitFor would fail.
    EXPECT_THROW(list.Delete(3), EStringListError);
    testsupport::Event added;
    testsupport::ThreadGroup group;
    group.Start([&] {
        list.Add("from another thread");
        added.Set();
    });
    EXPECT_TRUE(added.WaitFor());
    group.JoinWithin();
    EXPECT_EQ(list.Count(), 1);
}

TEST(TThreadStringListTest, AnotherThreadWaitsWhileTheListIsLocked)
{
    TThreadStringList list;
    testsupport::Event started;
    std::atomic<bool> added{false};
    // The main thread holds the lock before the other thread starts, so that thread's Add must
    // wait for UnlockList.
    TStringList *inner = list.LockList();
    testsupport::ThreadGroup group;
    group.Start([&] {
        started.Set();
        list.Add("late");
        added = true;
    });
    ASSERT_TRUE(started.WaitFor());
    // Whatever the other thread does meanwhile, it cannot get in before UnlockList.
    inner->Add("first");
    inner->Add("second");
    EXPECT_FALSE(added);
    EXPECT_EQ(inner->ToStringList(), (QStringList{"first", "second"}));
    list.UnlockList();
    group.JoinWithin();
    EXPECT_TRUE(added);
    // "late" is added only after the lock is released, so it comes after both strings added under
    // the lock.
    EXPECT_EQ(list.Text(), "first\r\nsecond\r\nlate\r\n");
}

} // namespace
