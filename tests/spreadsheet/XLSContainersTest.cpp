/*
 * Checks the list, stack and hash containers: string lists and stacks that throw EListError on a
 * bad index, hash tables whose bucket choice is pinned to fixed numbers, and hashed lists that
 * keep positions, key order and lookups right through removals, key changes and growth. Several
 * tests lean on two rules: among equal keys a lookup returns the item filed earliest, and an item
 * whose key changes is filed after the others that already have its new key.
 */
#include "XLSContainers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Add returns the count after adding, and a duplicate is kept rather than merged; IndexOf compares
// bytes exactly, so "B" does not find "b".
TEST(TAnsiStringList, AddAnswersTheNewCount)
{
    TAnsiStringList list;
    EXPECT_EQ(list.Add("b"), 1);
    EXPECT_EQ(list.Add("a"), 2);
    EXPECT_EQ(list.Add("b"), 3);
    EXPECT_EQ(list.IndexOf("b"), 0);
    EXPECT_EQ(list.IndexOf("B"), -1);
    EXPECT_EQ(list.Items(1), QByteArray("a"));
    // With three entries, position 3 is one past the end and throws rather than giving an empty
    // array.
    EXPECT_THROW(list.Items(3), EListError);
    list.Delete(7); // ignored
    // Delete(-1) is ignored as well; the count check below shows that neither call removed
    // anything.
    list.Delete(-1);
    EXPECT_EQ(list.Count(), 3);
    // After deleting position 0 the later entries shift down, so "a", added second, is now first.
    list.Delete(0);
    EXPECT_EQ(list.Items(0), QByteArray("a"));
    list.Add("c");
    // After the delete and the add the list is a, b, c; Sort must leave that ascending order as it
    // is.
    list.Sort();
    EXPECT_EQ(list.Items(0), QByteArray("a"));
    EXPECT_EQ(list.Items(1), QByteArray("b"));
    EXPECT_EQ(list.Items(2), QByteArray("c"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// AtLeast(n) answers whether the stack holds n items or more, so AtLeast(0) holds even when it is
// empty.
TEST(TStack, PopsInReverseOrder)
{
    TStack<int> stack;
    EXPECT_TRUE(stack.AtLeast(0));
    EXPECT_FALSE(stack.AtLeast(1));
    stack.Push(1);
    stack.Push(2);
    EXPECT_TRUE(stack.AtLeast(2));
    EXPECT_EQ(stack.Peek(), 2);
    EXPECT_EQ(stack.Pop(), 2);
    EXPECT_EQ(stack.Pop(), 1);
    EXPECT_EQ(stack.Count(), 0);
    // Popping an empty stack throws EListError naming index -1, the same text EListError(-1) gives
    // in the error tests.
    try {
        stack.Pop();
        FAIL() << "popped an empty stack";
    } catch (const EListError &e) {
        EXPECT_STREQ(e.what(), "List index (-1) out of bounds");
    }
    EXPECT_THROW(stack.Peek(), EListError);
}

// TStringStack behaves as TStack does, for byte arrays, throwing the same error when empty.
TEST(TStringStack, PopsInReverseOrder)
{
    TStringStack stack;
    stack.Push("x");
    stack.Push("y");
    EXPECT_TRUE(stack.AtLeast(2));
    EXPECT_EQ(stack.Peek(), QByteArray("y"));
    EXPECT_EQ(stack.Pop(), QByteArray("y"));
    EXPECT_EQ(stack.Pop(), QByteArray("x"));
    EXPECT_THROW(stack.Pop(), EListError);
}

// One expected bucket for a key in a table of the given size.
struct BucketCase
{
    const char *key;
    quint32 tableSize;
    quint32 bucket;
};

// The hash of "abc", the value for an empty key and each bucket are fixed numbers, so any change
// to the hash, or to how a table size picks a bucket, fails here.
TEST(HashKey, BucketsFollowTheCrcSteps)
{
    EXPECT_EQ(HashKeyValue("abc"), 3403398861u);
    EXPECT_EQ(HashKeyValue(QByteArray()), 0x0FFFFFFFu);
    const BucketCase cases[] = {{"abc", 4095, 3411}, {"abc", 131071, 9275}, {"", 4095, 15}};
    for (const BucketCase &c : cases) {
        TCustomHashTable<int> table(c.tableSize);
        EXPECT_EQ(table.BucketOfKey(c.key), c.bucket) << c.key << " in " << c.tableSize;
    }
}

// A size of zero is refused in the constructor with a std::exception carrying this exact text.
TEST(TCustomHashTable, RejectsZeroBuckets)
{
    try {
        TCustomHashTable<int> table(0);
        FAIL() << "made a table without buckets";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Bad hash table size !");
    }
}

// An item that holds its own key, so a test can change the key and then tell the container.
struct Named
{
    QByteArray key;
};

// Two items share "k" and the one added first wins; after a failed lookup the answer is a null
// pointer and Found is false.
TEST(THashTable, FindsTheFirstItemOfAKey)
{
    Named a{"k"}, b{"k"}, c{"other"};
    // one bucket: every item collides, so the comparison of keys decides
    THashTable<Named *> table(1, [](Named *const &item) { return item->key; });
    table.Add(&a);
    table.Add(&b);
    table.Add(&c);
    EXPECT_EQ(table.ItemByKey("k"), &a);
    EXPECT_TRUE(table.Found());
    EXPECT_EQ(table.ItemByKey("K"), nullptr);
    EXPECT_FALSE(table.Found());
    // RemoveFromBucket takes out this one item, not every item of its key, so b becomes the first
    // "k".
    table.RemoveFromBucket(&a);
    EXPECT_EQ(table.ItemByKey("k"), &b);
    table.RemoveFromBucket(&a); // no longer there: nothing happens
    EXPECT_EQ(table.ItemByKey("other"), &c);
    // ClearBuckets empties the table, so a key found before is no longer found.
    table.ClearBuckets();
    EXPECT_EQ(table.ItemByKey("other"), nullptr);
}

// Built without a key function, every item's key counts as empty, so an empty key finds the item.
TEST(THashTable, WithoutKeyProcedureEveryKeyIsEmpty)
{
    THashTable<int> table(7);
    table.Add(5);
    EXPECT_EQ(table.ItemByKey(QByteArray()), 5);
    EXPECT_TRUE(table.Found());
}

// Five items a to e at positions 0 to 4 in a list of 16383 buckets; items is declared before list,
// so it is built first and outlives the list that holds pointers into it.
class THashedListTest : public testing::Test
{
protected:
    THashedListTest() : list(16383, [](const Named *item) { return item->key; })
    {
        for (Named &item : items)
            list.Add(&item);
    }
    Named items[5] = {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}};
    THashedList<Named> list;
};

// Removing "c" from position 2 moves d and e down by one, and both position and key lookups must
// follow the shift.
TEST_F(THashedListTest, RemovingRenumbersTheLaterItems)
{
    list.RemoveItemByKey("c");
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.IndexByKey("d"), 2);
    EXPECT_EQ(list.IndexByKey("e"), 3);
    EXPECT_EQ(list.IndexByKey("b"), 1);
    EXPECT_EQ(list.IndexByKey("c"), -1);
    EXPECT_EQ(list.ItemByKey("e"), &items[4]);
    EXPECT_EQ(list.Items(2), &items[3]);
    list.RemoveItemByKey("zz"); // absent: nothing happens
    EXPECT_EQ(list.Count(), 4);
    // With four items left, position 4 is past the end and throws.
    EXPECT_THROW(list.Items(4), EListError);
}

// Each removal follows a lookup, so nothing a lookup left behind may hide the shift; after
// removing b, d and a and adding f the order is c, e, f.
TEST_F(THashedListTest, RemovalsBetweenLookupsKeepPositionsKeysAndOrder)
{
    list.RemoveItemByKey("b");
    EXPECT_EQ(list.ItemByKey("d"), &items[3]);
    list.RemoveItemByKey("d");
    EXPECT_EQ(list.ItemByKey("d"), nullptr);
    EXPECT_EQ(list.Count(), 3);
    Named later{"f"};
    list.Add(&later);
    EXPECT_EQ(list.ItemByKey("f"), &later);
    list.RemoveItemByKey("a");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0), &items[2]);
    EXPECT_EQ(list.Items(1), &items[4]);
    EXPECT_EQ(list.Items(2), &later);
    EXPECT_EQ(list.IndexByKey("e"), 1);
    EXPECT_EQ(list.IndexByKey("f"), 2);
    EXPECT_EQ(list.IndexByKey("a"), -1);
}

TEST(THashedList, TensOfThousandsOfSingleRemovalsLeaveTheOthersInPlace)
{
    // Half of many items taken out one by one, each after a lookup, as cells cleared
    // one at a time are: what stays keeps its order and is found at its new place.
    std::vector<Named> items;
    for (int i = 0; i < 40000; ++i)
        items.push_back({"k" + QByteArray::number(i)});
    // Only 7 buckets for 40000 items, so the list has to cope far past its starting size and still
    // renumber right.
    THashedList<Named> list(7, [](const Named *item) { return item->key; });
    for (Named &item : items)
        list.Add(&item);
    for (int i = 1; i < 40000; i += 2) {
        // Each odd item is looked up just before its removal.
        ASSERT_EQ(list.ItemByKey(items[size_t(i)].key), &items[size_t(i)]);
        list.RemoveItemByKey(items[size_t(i)].key);
    }
    ASSERT_EQ(list.Count(), 20000);
    // Every even item i ends at position i / 2, e.g. item 40 at 20, both by position and by key.
    for (int i = 0; i < 40000; i += 2) {
        ASSERT_EQ(list.Items(i / 2), &items[size_t(i)]);
        ASSERT_EQ(list.IndexByKey(items[size_t(i)].key), i / 2);
    }
    EXPECT_EQ(list.IndexByKey("k1"), -1);
}

// The key is changed in the item first; ItemKeyChanged(1, oldKey) then refiles position 1 under
// the new key, after which "b" finds nothing.
TEST_F(THashedListTest, ChangedKeysAreRefiled)
{
    const QByteArray oldKey = items[1].key;
    items[1].key = "moved";
    list.ItemKeyChanged(1, oldKey);
    EXPECT_EQ(list.IndexByKey("moved"), 1);
    EXPECT_EQ(list.ItemByKey("b"), nullptr);
    EXPECT_FALSE(list.Found());
    // Clear empties both the positions and the key lookups.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ItemByKey("a"), nullptr);
}

TEST(TCustomHashTable, GrowsAndStillFindsEveryKeyAndTheFirstOfEqualKeys)
{
    // Items point at their keys; the table starts with 7 buckets and must grow.
    std::vector<QByteArray> keys;
    for (int i = 0; i < 50000; ++i)
        keys.push_back("key " + QByteArray::number(i));
    THashTable<qsizetype> table(7, [&keys](const qsizetype &item) { return keys[size_t(item)]; });
    keys.push_back("key 17"); // an equal key added after the first: lookups keep finding the first
    table.Add(qsizetype(keys.size() - 1));
    for (qsizetype i = 0; i < 50000; ++i)
        table.Add(i);
    // After 50001 adds the table has grown to more buckets than items.
    EXPECT_GT(table.TableSize(), 50000u);
    EXPECT_EQ(table.Count(), 50001);
    for (qsizetype i = 0; i < 50000; i += 997)
        EXPECT_EQ(table.ItemByKey(keys[size_t(i)]), i == 17 ? 50000 : i) << keys[size_t(i)].constData();
    // A key never added gives the default value 0 with Found false, so 0 alone cannot tell absence
    // from item 0.
    EXPECT_EQ(table.ItemByKey("key 50000"), 0);
    EXPECT_FALSE(table.Found());

    // RemoveFromBucketOfKey removes item 50000 filed under "key 17", leaving item 17 as the only
    // one of that key.
    table.RemoveFromBucketOfKey("key 17", 50000);
    EXPECT_EQ(table.ItemByKey("key 17"), 17);
    table.RemoveFromBucket(17);
    EXPECT_EQ(table.ItemByKey("key 17"), 0);
    EXPECT_FALSE(table.Found());
    // 50001 items less the two removed.
    EXPECT_EQ(table.Count(), 49999);
    // A freed place is taken again; renumbering reaches every item once.
    table.Add(17);
    EXPECT_EQ(table.ItemByKey("key 17"), 17);
    qsizetype sum = 0;
    table.ChangeEveryItem([&sum](qsizetype &item) { sum += item; });
    // After re-adding 17 the items are 0 to 49999, so the sum is 49999 × 50000 / 2 = 1249975000.
    EXPECT_EQ(sum, qsizetype(49999) * 50000 / 2);
}

// Whether a lookup filed the items before a key changed: the answers must not differ.
class THashedListRefiling : public testing::TestWithParam<bool>
{
};

// With the parameter true, a lookup of "k" runs before any key changes; every answer below must be
// the same either way.
TEST_P(THashedListRefiling, ARefiledItemComesAfterTheOthersOfItsKey)
{
    Named items[3] = {{"x"}, {"k"}, {"y"}};
    THashedList<Named> list(7, [](const Named *item) { return item->key; });
    for (Named &item : items)
        list.Add(&item);
    if (GetParam())
        EXPECT_EQ(list.IndexByKey("k"), 1);
    items[0].key = "k";
    // Item 0 now also has "k" but is refiled after item 1, so "k" still finds position 1.
    list.ItemKeyChanged(0, "x");
    EXPECT_EQ(list.IndexByKey("k"), 1); // the item that had the key before
    EXPECT_EQ(list.IndexByKey("x"), -1);
    items[1].key = "z";
    // With item 1 renamed "z", item 0 is the only "k" left.
    list.ItemKeyChanged(1, "k");
    EXPECT_EQ(list.IndexByKey("k"), 0);
    EXPECT_EQ(list.IndexByKey("z"), 1);
    EXPECT_EQ(list.IndexByKey("y"), 2);
    list.ItemKeyChanged(7, "y"); // no such position: nothing happens
    EXPECT_EQ(list.IndexByKey("y"), 2);
    // Removing "k" takes out position 0, shifting z and y down to 0 and 1.
    list.RemoveItemByKey("k");
    EXPECT_EQ(list.IndexByKey("z"), 0);
    EXPECT_EQ(list.IndexByKey("y"), 1);
    // Re-added with key "k", item 0 goes to the end, position 2.
    list.Add(&items[0]);
    EXPECT_EQ(list.IndexByKey("k"), 2);
}

INSTANTIATE_TEST_SUITE_P(FiledOrNot, THashedListRefiling, testing::Bool());

// Items 2 and then 0 are refiled under "k", so "k" is filed as item 1, item 2, item 0; removing w
// moves none of them, and each removal of "k" takes the earliest filed: item 1 first, leaving item
// 2 (now at 1) found before item 0, then item 2, leaving item 0 at position 0.
TEST(THashedList, ARemovalKeepsTheOrderOfEqualKeys)
{
    Named items[4] = {{"x"}, {"k"}, {"y"}, {"w"}};
    THashedList<Named> list(7, [](const Named *item) { return item->key; });
    for (Named &item : items)
        list.Add(&item);
    items[2].key = "k";
    list.ItemKeyChanged(2, "y");
    items[0].key = "k";
    list.ItemKeyChanged(0, "x"); // refiled last: found after the other two
    list.RemoveItemByKey("w");
    EXPECT_EQ(list.IndexByKey("k"), 1);
    list.RemoveItemByKey("k");
    EXPECT_EQ(list.IndexByKey("k"), 1);
    EXPECT_EQ(list.ItemByKey("k"), &items[2]);
    list.RemoveItemByKey("k");
    EXPECT_EQ(list.IndexByKey("k"), 0);
    EXPECT_EQ(list.Count(), 1);
}

// Duplicates are kept and lookups give the earliest; a missing key gives an empty array with Found
// false.
TEST(THashedStringList, FindsTheEarliestOfEqualStrings)
{
    THashedStringList list(7);
    list.Add("x");
    list.Add("y");
    list.Add("x");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexByKey("x"), 0);
    EXPECT_EQ(list.IndexByKey("y"), 1);
    EXPECT_EQ(list.ItemByKey("y"), QByteArray("y"));
    EXPECT_EQ(list.ItemByKey("z"), QByteArray());
    EXPECT_FALSE(list.Found());
    EXPECT_EQ(list.Items(2), QByteArray("x"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexByKey("x"), -1);
}

// AddItem returns the index of an equal string already stored, else appends; AddItemWithDuplicates
// always appends, so a second "font A" lands at 2 while FindItem still answers 0.
TEST(TVirtualDataTable, InternsStrings)
{
    TVirtualDataTable table;
    EXPECT_EQ(table.AddItem("font A"), 0);
    EXPECT_EQ(table.AddItem("font B"), 1);
    EXPECT_EQ(table.AddItem("font A"), 0);
    EXPECT_EQ(table.AddItemWithDuplicates("font A"), 2);
    EXPECT_EQ(table.FindItem("font A"), 0);
    EXPECT_EQ(table.FindItem("font C"), -1);
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Items(1), QByteArray("font B"));
}

// ChangeItem returns the index of the new string, adding it only when absent, and leaves the old
// string's entry in place.
TEST(TVirtualDataTable, ChangeItemAddsOnlyNewStrings)
{
    TVirtualDataTable table;
    table.AddItem("old");
    table.AddItem("other");
    EXPECT_EQ(table.ChangeItem("old", "old"), 0); // unchanged buffer
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.ChangeItem("old", "other"), 1); // changed into an existing one
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.ChangeItem("old", "new"), 2); // changed into a new one
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Items(0), QByteArray("old")); // the old entry stays
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
}

} // namespace
