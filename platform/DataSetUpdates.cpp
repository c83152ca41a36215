/*
 * Runs a dataset's edit cycle from the buffer to the store and keeps track of what has been
 * stored. Edit and Insert fill d->buffer, and Post checks required fields and then either stores
 * the change at once through StoreChange (when StoresOnPost) or logs it on the row with a change
 * sequence number. Delete follows the same two paths. DoApplyUpdates later sends logged changes in
 * sequence order and marks how far each got, and CommitUpdates, StoreTransactionEnded and
 * StoreOutcomeUnknown move that applied state on as the store's transaction ends. All of them
 * share d->rows (source order), d->view with its index d->cur (shown order), d->buffer, m_state
 * and m_modified.
 */
#include "DataSet.h"
#include "DataSetRows.h"
#include "DataSetValues.h"

#include "Abort.h"

#include <algorithm>
#include <vector>

// The dataset's changes: editing, inserting, posting and deleting records, storing them
// as they are posted or with ApplyUpdates, and what becomes of them when the store's
// transaction ends.

namespace platform {

namespace {

using datavalue::isNull;

} // namespace

// --- changing ------------------------------------------------------------------------

bool TDataSet::CanModify() const
{
    return !m_readOnly;
}

// Brings the dataset back to browsing. An open edit or insert is posted if some field changed and
// dropped otherwise, and key entry just ends. UpdateRecord runs first so values still held by
// controls count towards m_modified.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert) {
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    } else if (m_state == dsSetKey) {
        SetState(dsBrowse);
    }
}

void TDataSet::UpdateRecord()
{
    // The loop runs over a copy, so a source that changes m_sources while notified does not
    // disturb it; sources already destroyed are null and skipped.
    const auto sources = m_sources;
    for (const QPointer<TDataSource> &s : sources)
        if (s)
            s->NotifyUpdateData();
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // Editing an empty dataset becomes an insert.
    if (IsEmpty()) {
        Insert();
        return;
    }
    // The state is neither edit nor insert here, so this only ends key entry.
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"),
                      QStringLiteral("Bu listede kayıt değiştirilemez, eklenemez ya da silinemez."), {});
    if (m_BeforeEdit)
        m_BeforeEdit(this);
    const RowPtr r = d->current();
    // Edits work on a copy of the current row; the row itself changes only in Post, so Cancel
    // needs only to drop the buffer.
    d->buffer = Row::Copy(*r);
    m_modified = false;
    SetState(dsEdit);
    DataEvent(nullptr);
    if (m_AfterEdit)
        m_AfterEdit(this);
}

void TDataSet::Insert()
{
    CheckActive();
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"),
                      QStringLiteral("Bu listede kayıt değiştirilemez, eklenemez ya da silinemez."), {});
    if (m_BeforeInsert)
        m_BeforeInsert(this);
    // Insert moves the user to a new record, so the scroll events bracket it; DoAfterScroll comes
    // last.
    DoBeforeScroll();
    // The buffer gets every slot, not only the stored columns, and is marked as an insert from the
    // start.
    d->buffer = Row::Make(d->slotCount);
    d->buffer->changed().status = usInserted;
    // False makes Post place the new row before the current one; Append sets it to true
    // afterwards.
    d->insertAppend = false;
    m_modified = false;
    SetState(dsInsert);
    // Master-detail: a new detail record takes the master's key.
    if (m_masterSource && !m_masterFields.isEmpty()) {
        // Each detail field takes the master value at its position, and extra names on either side
        // are ignored. For example, with two master fields and no detail fields given, the detail
        // fields of the same two names get the master's two values.
        const QVariantList master = MasterValues();
        const QStringList detail = SplitFieldNames(m_detailFields.isEmpty() ? m_masterFields : m_detailFields);
        for (int i = 0; i < detail.size() && i < master.size(); ++i)
            if (TField *f = FindField(detail[i]); f && f->m_slot >= 0)
                (*d->buffer)[f->m_slot] = master[i];
    }
    // If the new-record handler throws, the insert is abandoned: the state goes back to browse and
    // the error goes on.
    try {
        DoOnNewRecord();
    } catch (...) {
        SetState(dsBrowse);
        throw;
    }
    // Values set by the handler count as defaults and not as user changes, so CheckBrowseMode
    // cancels an untouched new record instead of posting it.
    m_modified = false;
    DataEvent(nullptr);
    if (m_AfterInsert)
        m_AfterInsert(this);
    DoAfterScroll();
}

void TDataSet::Append()
{
    CheckActive();
    CheckBrowseMode();
    // Everything is fetched first so the new row lands after the source's last record;
    // insertAppend is set after Insert because Insert resets it to false.
    FetchAll();
    Insert();
    d->insertAppend = true;
    m_eof = true;
}

void TDataSet::AppendRecord(const QVariantList &values)
{
    Append();
    int i = 0;
    // Values follow m_fields by position, and that count includes non-data fields, whose values
    // are skipped. Values beyond the field count are ignored, and fields past a short list keep
    // what Insert gave them.
    for (TField *f : m_fields) {
        if (i >= values.size())
            break;
        if (f->FieldKind() == fkData)
            f->SetValue(values[i]);
        ++i;
    }
    Post();
}

// True means a retry cannot help: either the engine error itself reports the link lost, or the
// store does.
bool TDataSet::RetryCannotReachTheServer(const EDatabaseError &e) const
{
    const auto *engine = dynamic_cast<const ESqlEngineError *>(&e);
    return (engine && engine->LinkLost()) || StoreLinkLost();
}

// Must be called inside a catch handler, since the bare throw rethrows the exception being
// handled. Any other error is replaced by a link-lost engine error that carries its message.
void TDataSet::RaiseLinkLost(const EDatabaseError &e)
{
    // Called while e is being handled: the lost link's own error goes on as it came.
    if (const auto *engine = dynamic_cast<const ESqlEngineError *>(&e); engine && engine->LinkLost())
        throw;
    ESqlEngineError lost(QStringLiteral("The link to the database is lost; the change was not stored. ") + e.message());
    lost.SetLinkLost(true);
    lost.SetUserText(QStringLiteral("Veritabanı bağlantısı koptu; değişiklik saklanmadı."), {});
    throw lost;
}

// Stores one change now; the error handler may mend the record and retry, or turn the
// failure into a silent abort. The change is made afresh for each try.
void TDataSet::StoreChange(const std::function<TRecordChange()> &makeChange, const TDataSetErrorEvent &onError)
{
    // The loop leaves only by returning on success or by throwing; it goes round again only on
    // daRetry while the server is still reachable. Because makeChange is called afresh each time,
    // a handler that mends the buffer and asks for daRetry gets the mended values sent.
    for (;;) {
        try {
            InternalApply(makeChange());
            return;
        } catch (EDatabaseError &e) {
            TDataAction action = daFail;
            if (onError)
                onError(this, e, action);
            // A change whose outcome is unknown may be stored already: never twice.
            if (action == daRetry && !dynamic_cast<EOutcomeUnknown *>(&e)) {
                // On a lost link a retry is turned into the link-lost error instead of another
                // try.
                if (!RetryCannotReachTheServer(e))
                    continue;
                RaiseLinkLost(e);
            }
            // With daAbort the failure goes to Abort(); daFail, or an Abort that returns, rethrows
            // the original error.
            if (action == daAbort)
                Abort();
            throw;
        }
    }
}

void TDataSet::Post()
{
    CheckActive();
    UpdateRecord();
    if (m_state == dsSetKey) {
        SetState(dsBrowse);
        return;
    }
    CheckEditState("Post");
    // Only edits are checked; a new record has no earlier change whose fate could be open.
    if (m_state == dsEdit)
        CheckOutcomeKnown();
    DoBeforePost();
    // Only writable, required data fields are checked, and the first null one raises an error
    // naming its display label.
    for (TField *f : m_fields)
        if (f->FieldKind() == fkData && f->Required() && !f->ReadOnly() &&
            isNull(d->buffer->value(f->m_slot)))
            DatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()),
                          QStringLiteral("'%1' alanına bir değer girilmelidir."), {f->DisplayLabel()});

    const bool inserting = m_state == dsInsert;
    // Only the first defCount slots, one per field def, go into a change; later slots are never
    // sent.
    const int defCount = m_fieldDefs.Count();
    // The lambda captures by reference and reads the buffer and the current row each time it runs,
    // so every try builds its values anew. OldValues come from the row's stored base and not from
    // its shown values.
    auto makeChange = [&] {
        TRecordChange change;
        change.Kind = inserting ? ukInsert : ukModify;
        change.NewValues = d->buffer->first(defCount);
        if (!inserting) {
            change.OldValues = d->current()->storedFirst(defCount);
        }
        return change;
    };
    // If storing throws, nothing below runs: the dataset stays in edit or insert with the buffer
    // intact, so the user can fix it and post again.
    if (StoresOnPost()) {
        StoreChange(makeChange, m_onPostError);
    }
    RowPtr row;
    if (inserting) {
        row = Row::Copy(*d->buffer);
        row->id = d->nextId++;
        if (StoresOnPost()) {
            // A row stored on post is settled at once; otherwise it joins the log as an insert
            // with the next sequence number, so ApplyUpdates sends it in posting order.
            settle(*row);
        } else {
            Row::Change &c = row->changed();
            c.status = usInserted;
            c.orig.clear();
            c.changeSeq = d->nextChangeSeq++;
        }
        // Where the new row stands in source order: before the current one, or last.
        const RowPtr at = d->insertAppend ? nullptr : d->current();
        // rows and view may be in different orders (sorting, filtering), so the anchor row is
        // found in each separately. For example, with the cursor on view row 2 and not appending,
        // the new row goes just before that row in both lists, and d->cur then points at the new
        // row.
        auto pos = at ? std::find(d->rows.begin(), d->rows.end(), at) : d->rows.end();
        d->rows.insert(pos, row);
        auto vpos = at ? std::find(d->view.begin(), d->view.end(), at) : d->view.end();
        const auto placed = d->view.insert(vpos, row);
        ++d->viewVersion;
        d->cur = int(placed - d->view.begin());
    } else {
        row = d->current();
        if (!StoresOnPost())
            foldApplied(*row);
        // before becomes orig only when the row was unmodified. A row already modified keeps its
        // first orig and sequence number, so each row holds one pending change measured from its
        // state before the first edit.
        QVector<QVariant> before = row->values();
        row->assign(d->buffer->values());
        if (StoresOnPost()) {
            // Stored on post: the new values are the base now, and the settled change record is
            // dropped.
            if (row->change)
                row->change->orig = row->values();
            row->dropSettledChange();
        } else if (row->status() == usUnmodified) {
            Row::Change &c = row->changed();
            c.orig = std::move(before);
            c.status = usModified;
            c.changeSeq = d->nextChangeSeq++;
        }
    }
    m_modified = false;
    SetState(dsBrowse);
    // A sorted or filtered view is rebuilt because the posted row may move or leave it.
    if (!m_indexFieldNames.isEmpty() || !m_indexName.isEmpty() || m_filtered)
        Rebuild();
    m_bof = m_eof = false;
    DataEvent(nullptr);
    DoAfterPost();
}

void TDataSet::Cancel()
{
    if (m_state == dsSetKey) {
        SetState(dsBrowse);
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    if (m_BeforeCancel)
        m_BeforeCancel(this);
    const bool wasInsert = m_state == dsInsert;
    // Only the buffer is thrown away; the current row was never touched by the edit.
    d->buffer = Row::Make(0);
    m_modified = false;
    SetState(dsBrowse);
    // The cursor is clamped into the view; an empty view leaves d->cur at -1 with both ends set.
    if (d->cur >= int(d->view.size()))
        d->cur = int(d->view.size()) - 1;
    if (d->view.empty())
        m_bof = m_eof = true;
    DataEvent(nullptr);
    if (m_AfterCancel)
        m_AfterCancel(this);
    // This matches the DoBeforeScroll in Insert: cancelling an insert returns the user to the
    // previous record.
    if (wasInsert)
        DoAfterScroll();
}

void TDataSet::Delete()
{
    CheckActive();
    // Deleting the record still being inserted just cancels it, and nothing is stored.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (m_state == dsEdit)
        Cancel();
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"),
                      QStringLiteral("Bu listede kayıt değiştirilemez, eklenemez ya da silinemez."), {});
    CheckOutcomeKnown();
    DoBeforeDelete();
    DoBeforeScroll();
    RowPtr row = d->current();
    if (!StoresOnPost())
        foldApplied(*row);
    // When storing on post, the delete is sent first and the row leaves d->rows only if that
    // succeeds; an error thrown by StoreChange leaves the row in place.
    if (StoresOnPost()) {
        auto makeChange = [&] {
            TRecordChange change;
            change.Kind = ukDelete;
            change.OldValues = row->storedFirst(m_fieldDefs.Count());
            return change;
        };
        StoreChange(makeChange, m_onDeleteError);
        d->rows.erase(std::find(d->rows.begin(), d->rows.end(), row));
    } else if (row->status() == usInserted) {
        d->rows.erase(std::find(d->rows.begin(), d->rows.end(), row));
    } else {
        // Any other row stays in d->rows, marked deleted, so ApplyUpdates can send the delete and
        // CancelUpdates can restore it. A row modified earlier keeps its pre-edit orig and
        // sequence number as the base of the delete.
        Row::Change &c = row->changed();
        if (c.status == usUnmodified) {
            c.orig = row->values();
            c.changeSeq = d->nextChangeSeq++;
        }
        c.status = usDeleted;
        c.deleted = true;
    }
    // In every case the row leaves the view at the cursor, and the cursor is clamped as in Cancel.
    d->view.erase(d->view.begin() + d->cur);
    ++d->viewVersion;
    if (d->cur >= int(d->view.size()))
        d->cur = int(d->view.size()) - 1;
    // If the view is now empty, more rows are fetched; the cursor goes to the first of them, or -1
    // if none came.
    if (d->view.empty()) {
        FetchMore();
        d->cur = d->view.empty() ? -1 : 0;
    }
    m_bof = d->cur <= 0;
    m_eof = d->view.empty();
    DataEvent(nullptr);
    DoAfterDelete();
    DoAfterScroll();
}

// --- cached updates ------------------------------------------------------------------

void TDataSet::SetCachedUpdates(bool v)
{
    if (v == m_cachedUpdates)
        return;
    // Switching modes is refused while any change is pending on an open dataset.
    if (Active() && UpdatesPending())
        DatabaseError(QStringLiteral("Cannot change cached updates with pending changes"));
    m_cachedUpdates = v;
}

bool TDataSet::UpdatesPending() const
{
    return ChangeCount() > 0;
}

int TDataSet::ChangeCount() const
{
    // Counts every row with a pending status, including changes already applied but not yet
    // cleared by CommitUpdates.
    int n = 0;
    for (const RowPtr &r : d->rows)
        n += r->status() != usUnmodified ? 1 : 0;
    return n;
}

TUpdateStatus TDataSet::UpdateStatus() const
{
    // A row being inserted is not in d->rows yet, so its status comes from the state.
    if (m_state == dsInsert)
        return usInserted;
    const RowPtr r = d->current();
    return r ? r->status() : usUnmodified;
}

int TDataSet::ApplyUpdates(int maxErrors)
{
    CheckActive();
    CheckBrowseMode();
    return DoApplyUpdates(maxErrors);
}

int TDataSet::DoApplyUpdates(int maxErrors)
{
    // Only changes not yet applied are sent, so a second call does not resend rows stored in the
    // transaction or of unknown outcome. For example, if row B was edited (sequence 5) and then
    // row A was inserted (sequence 6), B is sent before A whatever their order in d->rows.
    std::vector<RowPtr> pending;
    for (const RowPtr &r : d->rows)
        if (r->status() != usUnmodified && r->applied() == Row::NotApplied)
            pending.push_back(r);
    std::stable_sort(pending.begin(), pending.end(),
                     [](const RowPtr &a, const RowPtr &b) { return a->changeSeq() < b->changeSeq(); });
    const int defCount = m_fieldDefs.Count();
    int errors = 0;
    for (const RowPtr &r : pending) {
        // The change is built once per row, so a retry resends the same values even if the handler
        // altered the row.
        const TRecordChange change = changeOf(*r, defCount);
        bool stop = false;
        for (;;) {
            try {
                InternalApply(change);
                // Stored, not forgotten: the change stays in the log until
                // CommitUpdates, so a rollback of the store leaves it to apply again.
                r->change->applied = StoreInTransaction() ? Row::AppliedInTransaction : Row::AppliedForGood;
                break;
            } catch (EOutcomeUnknown &e) {
                // Never tried again: the server may hold it already. The link is gone,
                // so the changes after it wait as they are.
                r->change->applied = Row::OutcomeUnknown;
                TDataAction action = daFail;
                if (m_onUpdateError)
                    m_onUpdateError(this, e, change.Kind, action);
                ++errors;
                stop = true;
                break;
            } catch (EDatabaseError &e) {
                TDataAction action = daFail;
                if (m_onUpdateError)
                    m_onUpdateError(this, e, change.Kind, action);
                // On a lost link a retry ends the store: the changes after it wait as
                // they are, as after a change of unknown outcome.
                const bool lost = action == daRetry && RetryCannotReachTheServer(e);
                if (action == daRetry && !lost)
                    continue;
                ++errors;
                // Failed rows stay NotApplied, and a later call tries them again. With maxErrors 0
                // the run stops at the first error, with 2 at the third, and with a negative value
                // it never stops for the count alone.
                stop = lost || action == daAbort || (maxErrors >= 0 && errors > maxErrors);
                break;
            }
        }
        if (stop)
            break;
    }
    // The view is rebuilt and shown once after the run, and the result is the number of failed
    // changes.
    Rebuild();
    DataEvent(nullptr);
    return errors;
}

void TDataSet::CommitUpdates()
{
    // Rows marked deleted are forgotten for good; every other row is settled whatever its applied
    // state.
    for (auto it = d->rows.begin(); it != d->rows.end();) {
        if ((*it)->status() == usDeleted) {
            it = d->rows.erase(it);
            continue;
        }
        settle(**it);
        ++it;
    }
}

void TDataSet::StoreTransactionEnded(bool committed)
{
    bool shown = false;
    for (auto it = d->rows.begin(); it != d->rows.end();) {
        if (!(*it)->change) {
            ++it;
            continue;
        }
        Row::Change &c = *(*it)->change;
        // On a commit, changes applied in the transaction become final and the undo record is
        // dropped. On a rollback they become pending again.
        if (committed) {
            if (c.applied == Row::AppliedInTransaction)
                c.applied = Row::AppliedForGood;
            c.undoable.reset();
            ++it;
            continue;
        }
        if (c.applied == Row::AppliedInTransaction)
            c.applied = Row::NotApplied;
        if (c.undoable) {
            // The change folded in is undone too: pending again, with its own base.
            const Row::Undoable base = *c.undoable;
            c.undoable.reset();
            c.applied = Row::NotApplied;
            // The folded change was an insert and the row has been deleted since, so with neither
            // one stored nothing is left: the row goes, and the view must be redrawn.
            if (c.deleted && base.status == usInserted) {
                it = d->rows.erase(it);
                shown = true;
                continue;
            }
            c.orig = base.orig;
            c.changeSeq = base.changeSeq;
            // A row deleted later stays deleted, now measured against the restored base.
            c.status = c.deleted ? usDeleted : base.status;
        }
        ++it;
    }
    // The view is rebuilt only when a row was removed, and only while the dataset is open.
    if (shown && Active()) {
        Rebuild();
        DataEvent(nullptr);
    }
}

void TDataSet::StoreOutcomeUnknown()
{
    for (const RowPtr &r : d->rows) {
        if (!r->change)
            continue;
        if (r->change->applied == Row::AppliedInTransaction)
            r->change->applied = Row::OutcomeUnknown;
        // A change folded into the row's base went with the same commit; the base now
        // holds it either way, and the row's later change, never sent, stays pending.
        r->change->undoable.reset();
    }
}

int TDataSet::OutcomeUnknownCount() const
{
    return int(std::count_if(d->rows.begin(), d->rows.end(),
                             [](const RowPtr &r) { return r->applied() == Row::OutcomeUnknown; }));
}

bool TDataSet::OutcomeUnknown() const
{
    const RowPtr r = m_state == dsInsert ? nullptr : d->current();
    return r && r->applied() == Row::OutcomeUnknown;
}

void TDataSet::SettleUnknownOutcome(bool stored)
{
    // The caller settles every open outcome at once: stored makes them final, and not stored makes
    // them pending again.
    for (const RowPtr &r : d->rows)
        if (r->applied() == Row::OutcomeUnknown)
            r->change->applied = stored ? Row::AppliedForGood : Row::NotApplied;
}

// Each change of unknown outcome is shown to shownStored. True makes it final, and false leaves it
// unknown. The result is how many remain unknown.
int TDataSet::ResolveUnknownOutcome(const std::function<bool(const TRecordChange &change)> &shownStored)
{
    const int defCount = m_fieldDefs.Count();
    int unknown = 0;
    for (const RowPtr &r : d->rows) {
        if (r->applied() != Row::OutcomeUnknown)
            continue;
        if (shownStored(changeOf(*r, defCount)))
            r->change->applied = Row::AppliedForGood;
        else
            ++unknown;
    }
    return unknown;
}

void TDataSet::CancelUpdates()
{
    // Does nothing on a closed dataset. Otherwise an open edit or insert is cancelled first.
    if (!Active())
        return;
    if (m_state == dsEdit || m_state == dsInsert)
        Cancel();
    for (auto it = d->rows.begin(); it != d->rows.end();) {
        Row &r = **it;
        // Logged inserts are dropped, and every other changed row gets its orig values back and is
        // undeleted before it is settled.
        if (r.status() == usInserted) {
            it = d->rows.erase(it);
            continue;
        }
        if (r.status() != usUnmodified) {
            r.assign(r.change->orig);
            r.change->deleted = false;
        }
        settle(r);
        ++it;
    }
    Rebuild();
    DataEvent(nullptr);
}

} // namespace platform
