/*
 * Implements the out-of-line parts of the byte-string list, the string stack, the key hash and the
 * two hashed tables built on them. TVirtualDataTable hands each string to THashedStringList. That
 * list appends the string to a TAnsiStringList and files only its position in a hash table of
 * positions. The table gets a position's key back by reading the list through a lambda. A string
 * is therefore always appended before its position is filed, and Clear empties the list and the
 * buckets together.
 */
#include "XLSContainers.h"

#include "XLSStrings.h"

#include <algorithm>
#include <array>

qsizetype TAnsiStringList::Add(const QByteArray &text)
{
    m_list.append(text);
    // The count, not the index, is returned: callers subtract one to get the new string's
    // position, as THashedStringList::Add does.
    return m_list.size();
}

const QByteArray &TAnsiStringList::Items(qsizetype index) const
{
    CheckListIndex(index, m_list.size());
    return m_list.at(index);
}

void TAnsiStringList::Delete(qsizetype index)
{
    if (index >= 0 && index < m_list.size())
        m_list.removeAt(index);
}

qsizetype TAnsiStringList::IndexOf(const QByteArray &text) const
{
    return m_list.indexOf(text);
}

void TAnsiStringList::Sort()
{
    std::stable_sort(m_list.begin(), m_list.end(), [](const QByteArray &a, const QByteArray &b) {
        // Each comparison converts both strings with AnsiToWide. The stable sort keeps strings
        // that compare equal in the order they were added.
        return QString::localeAwareCompare(AnsiToWide(a), AnsiToWide(b)) < 0;
    });
}

QByteArray TStringStack::Pop()
{
    const QByteArray item = Peek();
    // Peek runs first, so an empty stack throws EListError from Items(-1); Delete alone would
    // ignore index -1 silently.
    Delete(Count() - 1);
    return item;
}

QByteArray TStringStack::Peek() const
{
    return Items(Count() - 1);
}

namespace {

constexpr std::array<quint32, 256> MakeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> crcTable = MakeCrcTable();

} // namespace

quint32 HashKeyValue(const QByteArray &key)
{
    // The value starts from 0x0FFFFFFF and is never inverted at the end, so it differs from a
    // standard CRC-32 of the same bytes.
    quint32 value = 0x0FFFFFFF;
    for (const char byte : key)
        value = crcTable[(value ^ quint8(byte)) & 0xFF] ^ (value >> 8);
    return value;
}

THashedStringList::THashedStringList(quint32 tableSize)
    : m_hashTable(tableSize, [this](const qsizetype &position) { return m_list.Items(position); })
{
}

void THashedStringList::Clear()
{
    m_list.Clear();
    m_hashTable.ClearBuckets();
}

void THashedStringList::Add(const QByteArray &item)
{
    m_hashTable.Add(m_list.Add(item) - 1);
}

QByteArray THashedStringList::ItemByKey(const QByteArray &key)
{
    const qsizetype position = m_hashTable.ItemByKey(key);
    // Found() decides the result, because a miss returns position 0, which is also a real
    // position.
    return m_hashTable.Found() ? m_list.Items(position) : QByteArray();
}

qsizetype THashedStringList::IndexByKey(const QByteArray &key)
{
    const qsizetype position = m_hashTable.ItemByKey(key);
    return m_hashTable.Found() ? position : -1;
}

qsizetype TVirtualDataTable::AddItem(const QByteArray &item)
{
    const qsizetype index = m_dataTable.IndexByKey(item);
    return index >= 0 ? index : AddItemWithDuplicates(item);
}

qsizetype TVirtualDataTable::AddItemWithDuplicates(const QByteArray &item)
{
    m_dataTable.Add(item);
    return m_dataTable.Count() - 1;
}

qsizetype TVirtualDataTable::ChangeItem(const QByteArray &oldItem, const QByteArray &item)
{
    // An unchanged string gives FindItem's answer, which is -1 if it was never added. A changed
    // one is interned and the old entry is kept.
    return oldItem != item ? AddItem(item) : FindItem(oldItem);
}
