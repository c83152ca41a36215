#pragma once

// The rows of a dataset and its private state, shared by the dataset's own sources
// (DataSet.cpp, DataSetUpdates.cpp); nothing outside this folder includes it.

#include "DataSet.h"
#include "DataSetValues.h"

#include <QVariant>
#include <QVector>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace platform {

namespace datasetrows {

class RowPtr;

// One fetched or added record. A list can hold millions of these, so a row is one
// allocation: its bookmark, a count of the lists holding it, and its values right after
// it. What a change needs (the stored values, the state of the change) is made when the
// row first changes and dropped once it is stored.
class Row
{
public:
    // Whether ApplyUpdates stored the pending change: not yet, inside the store's open
    // transaction (a rollback undoes it), for good, or with an outcome nobody can
    // tell (the link broke while it was being made lasting). The change stays in the
    // log until CommitUpdates either way.
    enum Applied : quint8 { NotApplied, AppliedInTransaction, AppliedForGood, OutcomeUnknown };
    // A change stored inside the open transaction that a later edit folded into the
    // row's base; a rollback brings it back as pending.
    struct Undoable
    {
        QVector<QVariant> orig;
        TUpdateStatus status = usUnmodified;
        qint64 changeSeq = 0;
    };
    struct Change
    {
        // Values as stored; empty when they are the row's own values (or the row is
        // not stored yet).
        QVector<QVariant> orig;
        qint64 changeSeq = 0; // order of the first pending change
        std::unique_ptr<Undoable> undoable;
        TUpdateStatus status = usUnmodified;
        Applied applied = NotApplied;
        bool deleted = false; // a cached delete: hidden, kept until applied
    };

    qint64 id = 0;
    std::unique_ptr<Change> change;

    /// A row of count null values.
    static RowPtr Make(int count);
    /// A copy of other: its bookmark, values and change.
    static RowPtr Copy(const Row &other);

    Row(const Row &) = delete;
    Row &operator=(const Row &) = delete;

    int size() const { return m_count; }
    /// The value in slot i; null outside the slots.
    QVariant value(int i) const { return i >= 0 && i < m_count ? cells()[i] : QVariant(); }
    QVariant &operator[](int i) { return cells()[i]; }
    /// The first n values (fewer when the row has fewer).
    QVector<QVariant> first(int n) const
    {
        return QVector<QVariant>(cells(), cells() + std::clamp(n, 0, m_count));
    }
    QVector<QVariant> values() const { return first(m_count); }
    /// Sets the slots to values, nulls where values ends.
    void assign(const QVector<QVariant> &values)
    {
        for (int i = 0; i < m_count; ++i)
            cells()[i] = values.value(i);
    }

    const QVector<QVariant> &orig() const
    {
        static const QVector<QVariant> none;
        return change ? change->orig : none;
    }
    TUpdateStatus status() const { return change ? change->status : usUnmodified; }
    Applied applied() const { return change ? change->applied : NotApplied; }
    qint64 changeSeq() const { return change ? change->changeSeq : 0; }
    bool deleted() const { return change && change->deleted; }
    /// The values as stored (for a row not stored yet, its own).
    QVariant storedValue(int i) const { return change && !change->orig.isEmpty() ? change->orig.value(i) : value(i); }
    QVector<QVariant> storedFirst(int n) const
    {
        return change && !change->orig.isEmpty() ? change->orig.mid(0, n) : first(n);
    }
    /// The change part, made on first use.
    Change &changed()
    {
        if (!change)
            change = std::make_unique<Change>();
        return *change;
    }
    /// Drops the change part once the row is as stored with nothing left to undo.
    void dropSettledChange()
    {
        if (change && change->status == usUnmodified && change->applied == NotApplied && !change->undoable
            && !change->deleted)
            change.reset();
    }

private:
    friend class RowPtr;
    explicit Row(int count) : m_count(count) {}
    ~Row() = default;
    QVariant *cells() { return reinterpret_cast<QVariant *>(this + 1); }
    const QVariant *cells() const { return reinterpret_cast<const QVariant *>(this + 1); }
    static void Destroy(Row *r)
    {
        std::destroy_n(r->cells(), r->m_count);
        r->~Row();
        ::operator delete(r);
    }

    int m_refs = 0; // the lists and locals holding the row (main thread only)
    int m_count;
};
static_assert(sizeof(Row) % alignof(QVariant) == 0, "the values follow the row aligned");

// Shared hold of a row: the source list, the view, the edit buffer and locals.
class RowPtr
{
public:
    RowPtr() = default;
    RowPtr(std::nullptr_t) {}
    explicit RowPtr(Row *r) : m_row(r) { hold(); }
    RowPtr(const RowPtr &other) : m_row(other.m_row) { hold(); }
    RowPtr(RowPtr &&other) noexcept : m_row(std::exchange(other.m_row, nullptr)) {}
    RowPtr &operator=(RowPtr other) noexcept
    {
        std::swap(m_row, other.m_row);
        return *this;
    }
    ~RowPtr()
    {
        if (m_row && --m_row->m_refs == 0)
            Row::Destroy(m_row);
    }
    Row *get() const { return m_row; }
    Row *operator->() const { return m_row; }
    Row &operator*() const { return *m_row; }
    explicit operator bool() const { return m_row != nullptr; }
    friend bool operator==(const RowPtr &a, const RowPtr &b) { return a.m_row == b.m_row; }

private:
    void hold()
    {
        if (m_row)
            ++m_row->m_refs;
    }
    Row *m_row = nullptr;
};

inline RowPtr Row::Make(int count)
{
    count = std::max(count, 0);
    void *memory = ::operator new(sizeof(Row) + size_t(count) * sizeof(QVariant));
    Row *row = new (memory) Row(count);
    std::uninitialized_value_construct_n(row->cells(), count);
    return RowPtr(row);
}

inline RowPtr Row::Copy(const Row &other)
{
    RowPtr row = Make(other.m_count);
    std::copy_n(other.cells(), other.m_count, row->cells());
    row->id = other.id;
    if (other.change) {
        Change &c = row->changed();
        c.orig = other.change->orig;
        c.changeSeq = other.change->changeSeq;
        if (other.change->undoable)
            c.undoable = std::make_unique<Undoable>(*other.change->undoable);
        c.status = other.change->status;
        c.applied = other.change->applied;
        c.deleted = other.change->deleted;
    }
    return row;
}

// An edit or delete of a row whose change ApplyUpdates already stored starts from what
// the store now holds, so the next apply does not store the first change again.
inline void foldApplied(Row &r)
{
    if (r.applied() == Row::NotApplied)
        return;
    Row::Change &c = *r.change;
    if (c.applied == Row::AppliedInTransaction && !c.undoable)
        c.undoable = std::make_unique<Row::Undoable>(Row::Undoable{c.orig, c.status, c.changeSeq});
    c.orig = r.values();
    c.status = usUnmodified;
    c.applied = Row::NotApplied;
}

// The change ApplyUpdates hands the store for a row's pending change.
inline TRecordChange changeOf(const Row &r, int defCount)
{
    TRecordChange change;
    const TUpdateStatus status = r.status();
    change.Kind = status == usInserted ? ukInsert : (status == usDeleted ? ukDelete : ukModify);
    if (change.Kind != ukInsert)
        change.OldValues = r.orig().mid(0, defCount);
    if (change.Kind != ukDelete)
        change.NewValues = r.first(defCount);
    return change;
}

// The row's values are now as stored, with no change pending.
inline void settle(Row &r)
{
    if (!r.change)
        return;
    r.change->status = usUnmodified;
    r.change->orig = r.values();
    r.change->applied = Row::NotApplied;
    r.change->undoable.reset();
    r.dropSettledChange();
}

} // namespace datasetrows

using datasetrows::Row;
using datasetrows::RowPtr;

struct TDataSet::Private
{
    std::vector<RowPtr> rows;     // source order
    std::vector<RowPtr> view;     // visible rows in the current order
    int cur = -1;                 // position in view
    RowPtr buffer = Row::Make(0); // the record being edited or inserted
    bool insertAppend = false;    // the new record goes to the end
    QVector<QVariant> keyBuffer;  // set-key state
    TDataSetState keyReturnState = dsBrowse;
    qint64 nextId = 1;
    qint64 nextChangeSeq = 1;
    int slotCount = 0;
    bool calculating = false;
    QList<TField *> ownFields;    // fields the dataset made itself
    bool inMasterChange = false;
    int peek = -1;                // record read in place (BeginRecordPeek); -1 none
    quint64 viewVersion = 0;      // counts every change of view but rows appended by fetching

    // Keeps the rows the dataset's filter event accepts, in their order.
    static void FilterRows(TDataSet &ds, std::vector<RowPtr> &rows);

    RowPtr current() const
    {
        return cur >= 0 && cur < int(view.size()) ? view[size_t(cur)] : nullptr;
    }
    // The peeked record when one is read in place and it is not the current record in
    // edit or insert state (that one shows the buffer).
    Row *peeked(TDataSetState state) const
    {
        if (peek < 0 || peek >= int(view.size()))
            return nullptr;
        if (peek == cur && (state == dsEdit || state == dsInsert))
            return nullptr;
        return view[size_t(peek)].get();
    }
};

} // namespace platform
