#pragma once

// The library's small containers: a list of byte strings, stacks, a bucket hash table
// keyed by byte strings, the hashed lists built on it, and an interning table.

#include "XLSError.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

/// A list of byte strings in insertion order.
class TAnsiStringList
{
public:
    /// Appends a copy of text and answers the new count (the new index plus one).
    qsizetype Add(const QByteArray &text);
    /// The string at index; EListError outside 0..Count-1.
    const QByteArray &Items(qsizetype index) const;
    /// Removes the string at index; an index outside the list is ignored.
    void Delete(qsizetype index);
    /// The position of the first string equal byte for byte, -1 when none.
    qsizetype IndexOf(const QByteArray &text) const;
    void Clear() { m_list.clear(); }
    /// Sorts ascending by the locale's case-sensitive order of the texts (read in the
    /// library's code page).
    void Sort();
    qsizetype Count() const { return m_list.size(); }

private:
    QList<QByteArray> m_list;
};

/// A list whose items go in by PushEntry and come out at the end; items are not owned.
template <typename T>
class TOrderedList
{
public:
    virtual ~TOrderedList() = default;

    qsizetype Count() const { return m_list.size(); }
    bool AtLeast(qsizetype count) const { return m_list.size() >= count; }
    void Push(const T &item) { PushEntry(item); }
    /// The last item, removed; EListError when empty.
    T Pop() { return PopEntry(); }
    /// The last item; EListError when empty.
    T Peek() { return PeekEntry(); }

protected:
    virtual void PushEntry(const T &item) = 0;
    virtual T PopEntry()
    {
        T item = PeekEntry();
        m_list.removeLast();
        return item;
    }
    virtual T PeekEntry()
    {
        CheckListIndex(m_list.size() - 1, m_list.size());
        return m_list.last();
    }

    QList<T> m_list;
};

template <typename T>
class TStack : public TOrderedList<T>
{
protected:
    void PushEntry(const T &item) override { this->m_list.append(item); }
};

/// A stack of byte strings.
class TStringStack : public TAnsiStringList
{
public:
    bool AtLeast(qsizetype count) const { return Count() >= count; }
    void Push(const QByteArray &item) { Add(item); }
    /// The last string, removed; EListError when empty.
    QByteArray Pop();
    /// The last string; EListError when empty.
    QByteArray Peek() const;
};

/// The raw hash of a key: CRC-32 steps over its bytes from 0x0FFFFFFF, not inverted.
quint32 HashKeyValue(const QByteArray &key);

/// A table of buckets of items, each bucket found from its items' byte-string key.
/// Item is a small value (a pointer or a position); the table owns its buckets, not
/// what the items point at. Equal keys may be added more than once.
///
/// Each item is filed with its key's hash, so that a lookup asks for an item's key
/// only when the hashes agree; the table doubles its buckets whenever it holds more
/// items than buckets, so lookups stay short however many items it holds.
template <typename Item>
class TCustomHashTable
{
public:
    using TItemGetKeyProc = std::function<QByteArray(const Item &)>;

    /// tableSize buckets to start with (none taken before the first item); 0 throws
    /// std::invalid_argument.
    TCustomHashTable(quint32 tableSize, TItemGetKeyProc onItemKey = {})
        : m_onGetKey(std::move(onItemKey)), m_tableSize(tableSize)
    {
        if (tableSize == 0)
            throw std::invalid_argument("Bad hash table size !");
    }
    virtual ~TCustomHashTable() = default;
    TCustomHashTable(const TCustomHashTable &) = delete;
    TCustomHashTable &operator=(const TCustomHashTable &) = delete;

    /// The number of buckets now (the starting number until the table first grows).
    quint32 TableSize() const { return m_tableSize; }
    /// Whether the last lookup found an item.
    bool Found() const { return m_found; }
    /// The number of items filed.
    qsizetype Count() const { return qsizetype(m_entries.size()) - m_freeCount; }

    /// Files the item under its key, after the items already there.
    virtual void Add(const Item &item) { Insert(HashKeyValue(GetItemKey(item)), item); }

    /// The first item whose key equals key byte for byte; Item{} when none.
    virtual Item ItemByKey(const QByteArray &key)
    {
        m_found = false;
        if (m_heads.empty())
            return Item{};
        const quint32 hash = HashKeyValue(key);
        // Chains run from the newest item to the oldest: the last match is the first added.
        const Entry *first = nullptr;
        for (quint32 at = m_heads[hash % m_tableSize]; at != none; at = m_entries[at].next) {
            const Entry &entry = m_entries[at];
            if (entry.hash == hash && GetItemKey(entry.item) == key)
                first = &entry;
        }
        if (!first)
            return Item{};
        m_found = true;
        return first->item;
    }

    /// Takes the first occurrence of item out of the bucket of its key.
    void RemoveFromBucket(const Item &item) { RemoveFromBucketOfKey(GetItemKey(item), item); }

    /// Takes the first occurrence of item filed under key (a key the item had before
    /// it changed) out of its bucket.
    void RemoveFromBucketOfKey(const QByteArray &key, const Item &item)
    {
        if (m_heads.empty())
            return;
        const quint32 hash = HashKeyValue(key);
        quint32 *link = &m_heads[hash % m_tableSize];
        quint32 *oldestLink = nullptr;
        for (; *link != none; link = &m_entries[*link].next) {
            const Entry &entry = m_entries[*link];
            if (entry.hash == hash && entry.item == item)
                oldestLink = link;
        }
        if (!oldestLink)
            return;
        const quint32 removed = *oldestLink;
        *oldestLink = m_entries[removed].next;
        m_entries[removed] = Entry{Item{}, 0, m_free};
        m_free = removed;
        ++m_freeCount;
    }

    void ClearBuckets()
    {
        m_heads = {};
        m_entries = {};
        m_free = none;
        m_freeCount = 0;
    }

    quint32 BucketOfKey(const QByteArray &key) const { return HashKeyValue(key) % m_tableSize; }

    /// Calls change on every filed item (renumbering positions).
    void ChangeEveryItem(const std::function<void(Item &)> &change)
    {
        for (const quint32 head : m_heads)
            for (quint32 at = head; at != none; at = m_entries[at].next)
                change(m_entries[at].item);
    }

protected:
    /// The key of an item: the key procedure's answer, empty without one.
    virtual QByteArray GetItemKey(const Item &item) const { return m_onGetKey ? m_onGetKey(item) : QByteArray(); }

private:
    static constexpr quint32 none = 0xFFFFFFFFu;
    struct Entry
    {
        Item item;
        quint32 hash;
        quint32 next; // the next older entry of the bucket, or of the free list
    };

    void Insert(quint32 hash, const Item &item)
    {
        if (m_heads.empty())
            m_heads.assign(m_tableSize, none);
        else if (quint64(Count()) >= m_tableSize && m_tableSize < 0x7FFFFFFFu)
            Grow();
        quint32 at;
        if (m_free != none) {
            at = m_free;
            m_free = m_entries[at].next;
            --m_freeCount;
        } else {
            if (m_entries.size() >= none)
                throw std::length_error("Hash table full");
            at = quint32(m_entries.size());
            m_entries.push_back(Entry{});
        }
        quint32 &head = m_heads[hash % m_tableSize];
        m_entries[at] = Entry{item, hash, head};
        head = at;
    }

    /// Twice the buckets (plus one, keeping sizes of the form 2^n - 1 odd); equal keys
    /// keep their order, as each old chain is refiled from its oldest entry on.
    void Grow()
    {
        const std::vector<quint32> oldHeads = std::exchange(m_heads, {});
        m_tableSize = m_tableSize * 2 + 1;
        m_heads.assign(m_tableSize, none);
        std::vector<quint32> chain;
        for (const quint32 head : oldHeads) {
            chain.clear();
            for (quint32 at = head; at != none; at = m_entries[at].next)
                chain.push_back(at);
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                quint32 &newHead = m_heads[m_entries[*it].hash % m_tableSize];
                m_entries[*it].next = newHead;
                newHead = *it;
            }
        }
    }

    std::vector<quint32> m_heads; // the newest entry of each bucket; empty until a first item
    std::vector<Entry> m_entries;
    TItemGetKeyProc m_onGetKey;
    quint32 m_tableSize;
    quint32 m_free = none;
    qsizetype m_freeCount = 0;
    bool m_found = false;
};

template <typename Item>
class THashTable : public TCustomHashTable<Item>
{
public:
    using TCustomHashTable<Item>::TCustomHashTable;
};

/// Objects in insertion order, found by key; the buckets hold positions in the list.
/// The objects are not owned. Items are filed in the buckets when a lookup first needs
/// them, so a list that is only appended to and walked by position never hashes a key.
/// A removal leaves a hole that the next walk by position closes, in one pass for all
/// the removals before it: taking thousands of items out one by one (cells cleared one
/// at a time) costs what taking them out together does.
template <typename T>
class THashedList
{
public:
    using TItemGetKeyProc = std::function<QByteArray(const T *)>;

    THashedList(quint32 tableSize, TItemGetKeyProc onItemKey)
        : m_onGetKey(std::move(onItemKey)),
          m_positions(tableSize, [this](const qsizetype &position) { return m_onGetKey(m_list.at(position)); })
    {
    }

    void Add(T *item) { m_list.append(item); }
    /// Makes room for count items in all, so that adding them moves nothing.
    void Reserve(qsizetype count) { m_list.reserve(count + m_holes); }
    /// The first item of that key; nullptr when none.
    T *ItemByKey(const QByteArray &key)
    {
        const qsizetype at = SlotOfKey(key);
        return at >= 0 ? m_list.at(at) : nullptr;
    }
    /// The position of the first item of that key; -1 when none.
    qsizetype IndexByKey(const QByteArray &key)
    {
        CloseHoles();
        return SlotOfKey(key);
    }
    /// Removes the first item of that key; the later items move one place forward.
    void RemoveItemByKey(const QByteArray &key)
    {
        const qsizetype removed = SlotOfKey(key);
        if (removed < 0)
            return;
        m_positions.RemoveFromBucketOfKey(key, removed);
        m_list[removed] = nullptr;
        ++m_holes;
    }
    /// Refiles the item at index after its key changed from oldKey.
    void ItemKeyChanged(qsizetype index, const QByteArray &oldKey)
    {
        CloseHoles();
        if (index < 0 || index >= m_list.size())
            return;
        if (index >= m_filed) {
            // Not filed yet: the others go in first, so that it comes after them, as
            // a refiled item does.
            for (; m_filed < m_list.size(); ++m_filed)
                if (m_filed != index)
                    m_positions.Add(m_filed);
        } else {
            m_positions.RemoveFromBucketOfKey(oldKey, index);
        }
        m_positions.Add(index);
    }
    void Clear()
    {
        m_list.clear();
        m_positions.ClearBuckets();
        m_filed = 0;
        m_holes = 0;
    }

    bool Found() const { return m_positions.Found(); }
    qsizetype Count() const { return m_list.size() - m_holes; }
    /// The item at index; EListError outside the list.
    T *Items(qsizetype index) const
    {
        CloseHoles();
        CheckListIndex(index, m_list.size());
        return m_list.at(index);
    }

private:
    // Files the items added since the last lookup, in the order they were added.
    void FileNewItems()
    {
        for (; m_filed < m_list.size(); ++m_filed)
            m_positions.Add(m_filed);
    }

    // The slot of the first item of that key, holes left in place; -1 when none.
    qsizetype SlotOfKey(const QByteArray &key)
    {
        FileNewItems();
        const qsizetype at = m_positions.ItemByKey(key);
        return m_positions.Found() ? at : -1;
    }

    // Closes the holes removals left, keeping the order; the filed positions are
    // renumbered where they stand, so equal keys are found in the order they were.
    void CloseHoles() const
    {
        if (m_holes == 0)
            return;
        std::vector<qsizetype> moved(size_t(m_list.size()));
        qsizetype next = 0;
        for (qsizetype at = 0; at < m_list.size(); ++at) {
            moved[size_t(at)] = next;
            if (m_list.at(at))
                ++next;
        }
        m_positions.ChangeEveryItem([&moved](qsizetype &position) { position = moved[size_t(position)]; });
        m_list.removeAll(nullptr);
        // Every hole was filed before it was taken out.
        m_filed -= m_holes;
        m_holes = 0;
    }

    TItemGetKeyProc m_onGetKey;
    // Holes are closed by walks by position, which do not change what the list holds.
    mutable QList<T *> m_list;
    mutable TCustomHashTable<qsizetype> m_positions;
    mutable qsizetype m_filed = 0; // items before this position are in the buckets
    mutable qsizetype m_holes = 0; // removed items whose slots are still in m_list
};

/// Byte strings in insertion order, found by their text.
class THashedStringList
{
public:
    explicit THashedStringList(quint32 tableSize);

    void Clear();
    /// Appends the string (equal strings may be added twice; lookups find the first).
    void Add(const QByteArray &item);
    /// The stored string equal to key; empty when none.
    QByteArray ItemByKey(const QByteArray &key);
    /// The position of the first string equal to key; -1 when none.
    qsizetype IndexByKey(const QByteArray &key);
    bool Found() const { return m_hashTable.Found(); }
    qsizetype Count() const { return m_list.Count(); }
    /// The string at index; EListError outside the list.
    const QByteArray &Items(qsizetype index) const { return m_list.Items(index); }

private:
    TAnsiStringList m_list;
    THashTable<qsizetype> m_hashTable;
};

/// Gives every distinct byte string one stable index. Strings are never removed
/// one by one; only Clear empties the table.
class TVirtualDataTable
{
public:
    TVirtualDataTable() : m_dataTable(255) {} // the table grows with its items

    void Clear() { m_dataTable.Clear(); }
    qsizetype Count() const { return m_dataTable.Count(); }
    const QByteArray &Items(qsizetype index) const { return m_dataTable.Items(index); }
    /// The index of the equal string, added when absent.
    qsizetype AddItem(const QByteArray &item);
    /// Adds the string even when an equal one exists; answers its index.
    qsizetype AddItemWithDuplicates(const QByteArray &item);
    /// The index of the equal string; -1 when none.
    qsizetype FindItem(const QByteArray &item) { return m_dataTable.IndexByKey(item); }
    /// After a load-modify-save: the index of the unchanged string, or of the changed
    /// one (added when new). The old entry stays.
    qsizetype ChangeItem(const QByteArray &oldItem, const QByteArray &item);

private:
    THashedStringList m_dataTable;
};
