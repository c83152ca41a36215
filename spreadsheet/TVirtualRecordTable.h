#pragma once

// What the font and cell-format tables share: packed records interned by their bytes
// and changed through one working buffer (load, modify, save).

#include "XLSContainers.h"

#include <QByteArray>

#include <cstring>

/// The bytes of a packed record: the key a table interns it by.
template <typename Record>
QByteArray RecordKey(const Record &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof(Record));
}

/// The record of a key; a key of another size gives a default-made record.
template <typename Record>
Record RecordFromKey(const QByteArray &key)
{
    Record record;
    if (key.size() == qsizetype(sizeof(Record)))
        std::memcpy(static_cast<void *>(&record), key.constData(), sizeof(Record));
    return record;
}

/// Every distinct record once; a record's position is its index. A change loads an
/// entry into the single working buffer, changes fields through the pointer answered
/// and saves to learn the index of the result. Entries are never removed, so an index
/// once handed out stays valid until Clear.
template <typename Record>
class TVirtualRecordTable
{
public:
    /// A table holding the default-made record at index 0.
    TVirtualRecordTable() { m_dataTable.AddItem(RecordKey(Record())); }
    TVirtualRecordTable(const TVirtualRecordTable &) = delete;
    TVirtualRecordTable &operator=(const TVirtualRecordTable &) = delete;

    qsizetype Count() const { return m_dataTable.Count(); }
    /// Empties the table, entry 0 included, and resets the buffer.
    void Clear()
    {
        m_dataTable.Clear();
        ClearBuffer();
    }
    /// The buffer reset to the default-made record, not loaded from any entry.
    Record *ClearBuffer()
    {
        m_record = Record();
        m_buffer.clear();
        return &m_record;
    }
    /// The index of the buffer's record: the entry it was loaded from when unchanged,
    /// else an equal entry or a new one at the end.
    qsizetype SaveChangedBuffer() { return m_dataTable.ChangeItem(m_buffer, RecordKey(m_record)); }
    /// Appends the buffer as a new entry even when an equal one exists (a file's
    /// records keep their positions).
    qsizetype SaveChangedBufferWithDuplicates() { return m_dataTable.AddItemWithDuplicates(RecordKey(m_record)); }
    /// A copy of the record at index, the buffer untouched; EListError outside.
    Record Items(qsizetype index) const { return RecordFromKey<Record>(m_dataTable.Items(index)); }

protected:
    /// The record at index, into the buffer; EListError outside the table.
    Record *LoadToBuffer(qsizetype index)
    {
        m_buffer = m_dataTable.Items(index);
        m_record = RecordFromKey<Record>(m_buffer);
        return &m_record;
    }
    /// The index of an entry equal to the record; -1 when none.
    qsizetype Find(const Record &record) { return m_dataTable.FindItem(RecordKey(record)); }
    /// The field at offset of the record at index, read in place: the default-made
    /// record's for a key of another size. EListError outside the table.
    template <typename Field>
    Field FieldAt(qsizetype index, size_t offset, Field fallback) const
    {
        const QByteArray &key = m_dataTable.Items(index);
        if (key.size() != qsizetype(sizeof(Record)))
            return fallback;
        Field value;
        std::memcpy(&value, key.constData() + offset, sizeof(Field));
        return value;
    }

private:
    TVirtualDataTable m_dataTable;
    Record m_record;
    QByteArray m_buffer; // the key the buffer was loaded from; empty after ClearBuffer
};
