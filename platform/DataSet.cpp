#include "DataSet.h"
#include "DataSetValues.h"

#include "Abort.h"
#include "Collation.h"
#include "NumberText.h"
#include "SerialDate.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QMetaType>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace platform {

// ---------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------

QStringList SplitFieldNames(const QString &names)
{
    QStringList out;
    QString part;
    for (QChar c : names) {
        if (c == QLatin1Char(';') || c == QLatin1Char(',')) {
            if (!part.trimmed().isEmpty())
                out << part.trimmed();
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.trimmed().isEmpty())
        out << part.trimmed();
    return out;
}

namespace {

using datavalue::isNull;
using datavalue::isNumber;

// Orders two values of one column: nulls first, numbers by value, text by code units.
int compareValues(const QVariant &a, const QVariant &b, bool noCase)
{
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (IsDecimal(a) || IsDecimal(b)) {
        // Exact against the other side's own digits (a double's shortest ones).
        const std::optional<Decimal> x = Decimal::FromVariant(a), y = Decimal::FromVariant(b);
        if (x && y)
            return Decimal::Compare(*x, *y);
    }
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray) {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (x == y ? 0 : 1);
    }
    return QString::compare(a.toString(), b.toString(), noCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool matchValue(const QVariant &have, const QVariant &want, TLocateOptions options)
{
    if (isNull(want) || isNull(have))
        return isNull(want) && isNull(have);
    const bool noCase = options & loCaseInsensitive;
    if ((options & loPartialKey) && !isNumber(have)) {
        return have.toString().startsWith(want.toString(), noCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
    if (IsDecimal(have) && !isNumber(want)) {
        const std::optional<Decimal> w = Decimal::FromTypedText(want.toString(), DefaultFormatSettings());
        return w && *w == have.value<Decimal>();
    }
    if (isNumber(have) && !isNumber(want)) {
        bool ok = false;
        const double w = want.toString().toDouble(&ok);
        return ok && w == have.toDouble();
    }
    return compareValues(have, want, noCase) == 0;
}

QVariantList valueList(const QVariant &values, int count)
{
    if (count > 1 || values.typeId() == QMetaType::QVariantList)
        return values.toList();
    return QVariantList{values};
}

} // namespace

// ---------------------------------------------------------------------------------
// TDataSet
// ---------------------------------------------------------------------------------

namespace {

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

RowPtr Row::Make(int count)
{
    count = std::max(count, 0);
    void *memory = ::operator new(sizeof(Row) + size_t(count) * sizeof(QVariant));
    Row *row = new (memory) Row(count);
    std::uninitialized_value_construct_n(row->cells(), count);
    return RowPtr(row);
}

RowPtr Row::Copy(const Row &other)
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
void foldApplied(Row &r)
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
TRecordChange changeOf(const Row &r, int defCount)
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
void settle(Row &r)
{
    if (!r.change)
        return;
    r.change->status = usUnmodified;
    r.change->orig = r.values();
    r.change->applied = Row::NotApplied;
    r.change->undoable.reset();
    r.dropSettledChange();
}

struct IndexKey
{
    int slot;
    bool descending;
    bool noCase;
};

} // namespace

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

void TDataSet::Private::FilterRows(TDataSet &ds, std::vector<RowPtr> &rows)
{
    if (!ds.m_filtered || !ds.m_onFilterRecord)
        return;
    // The filter reads each candidate through the fields, as the only row of the view;
    // the view is set aside once for all of them.
    std::vector<RowPtr> accepted;
    std::vector<RowPtr> saved = std::move(ds.d->view);
    const int savedCur = ds.d->cur;
    const TDataSetState savedState = ds.m_state;
    ds.m_state = dsBrowse;
    for (const RowPtr &r : rows) {
        ds.d->view = {r};
        ds.d->cur = 0;
        bool accept = true;
        ds.m_onFilterRecord(&ds, accept);
        if (accept)
            accepted.push_back(r);
    }
    ds.m_state = savedState;
    ds.d->view = std::move(saved);
    ds.d->cur = savedCur;
    rows = std::move(accepted);
}

TDataSet::TDataSet(QObject *owner) : QObject(owner), d(std::make_unique<Private>()) {}

TDataSet::~TDataSet()
{
    for (TField *f : m_fields.m_list)
        f->m_dataSet = nullptr;
    for (const QPointer<TDataSource> &s : m_sources)
        if (s)
            s->m_dataSet = nullptr;
}

EOutcomeUnknown::EOutcomeUnknown(const QString &engineText)
    : ESqlEngineError(QStringLiteral("The link to the database broke before the server said whether it stored the "
                                     "changes; they are not sent again. ")
                      + engineText),
      m_engineText(engineText)
{
    SetLinkLost(true);
    SetUserText(UserTextOfUnknownOutcome(), {});
}

QString EOutcomeUnknown::UserTextOfUnknownOutcome()
{
    return QStringLiteral("Değişiklikler saklanırken veritabanı bağlantısı koptu; sunucunun onları "
                          "saklayıp saklamadığı bilinemiyor. Değişiklikler yeniden gönderilmedi: "
                          "bağlantı kurulduktan sonra, son kaydı yeniden girmeden önce kayıtları denetleyin.");
}

void RaiseOutcomeUnknown(const ESqlEngineError &error)
{
    if (const auto *unknown = dynamic_cast<const EOutcomeUnknown *>(&error))
        throw *unknown;
    throw EOutcomeUnknown(error.message());
}

QString EDatabaseError::UserMessage(const std::function<QString(const QString &)> &translate) const
{
    if (m_userText.isEmpty())
        return message();
    const QString text = translate ? translate(m_userText) : m_userText;
    // One pass, so that a value holding "%2" stays as it is.
    QString filled;
    filled.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = i + 1 < text.size() ? text[i + 1].digitValue() : -1;
        if (text[i] == u'%' && n >= 1 && n <= m_userValues.size()) {
            filled += m_userValues[n - 1];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

void TDataSet::DatabaseError(const QString &message) const
{
    const QString name = objectName();
    throw EDatabaseError(name.isEmpty() ? message : name + QStringLiteral(": ") + message);
}

void TDataSet::DatabaseError(const QString &message, const QString &userText, const QStringList &userValues) const
{
    // The component's name helps whoever reads the log, not the person at the form.
    const QString name = objectName();
    throw EDatabaseError(name.isEmpty() ? message : name + QStringLiteral(": ") + message, userText, userValues);
}

void TDataSet::CheckOutcomeKnown() const
{
    // A further change would rest on a base the server may not hold.
    const RowPtr r = d->current();
    if (r && r->applied() == Row::OutcomeUnknown)
        DatabaseError(QStringLiteral("The record's last change has an unknown outcome; settle it first"),
                      QStringLiteral("Bu kayda yapılan son değişikliğin saklanıp saklanmadığı bilinmiyor; kayıt, "
                                     "bu belirlenmeden değiştirilemez ya da silinemez."),
                      {});
}

void TDataSet::CheckActive() const
{
    if (m_state == dsInactive)
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckEditState(const char *) const
{
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
}

void TDataSet::AddField(TField *f)
{
    m_fields.m_list.append(f);
    f->m_dataSet = this;
}

void TDataSet::RemoveField(TField *f)
{
    m_fields.m_list.removeAll(f);
    d->ownFields.removeAll(f);
    f->m_dataSet = nullptr;
}

void TDataSet::MoveField(TField *f, int index)
{
    const int from = m_fields.m_list.indexOf(f);
    if (from < 0)
        return;
    index = std::clamp(index, 0, int(m_fields.m_list.size()) - 1);
    m_fields.m_list.move(from, index);
}

void TDataSet::ClearFields()
{
    if (Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    const QList<TField *> own = d->ownFields;
    d->ownFields.clear();
    for (TField *f : own) {
        RemoveField(f);
        delete f;
    }
}

TField *TDataSet::FieldByName(const QString &name) const
{
    if (TField *f = FindField(name))
        return f;
    DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

QVariant TDataSet::FieldValues(const QString &names) const
{
    const QStringList list = SplitFieldNames(names);
    if (list.size() == 1)
        return FieldByName(list[0])->Value();
    QVariantList out;
    for (const QString &n : list)
        out << FieldByName(n)->Value();
    return out;
}

void TDataSet::SetFieldValues(const QString &names, const QVariant &values)
{
    const QStringList list = SplitFieldNames(names);
    const QVariantList vals = valueList(values, int(list.size()));
    for (int i = 0; i < list.size(); ++i)
        FieldByName(list[i])->SetValue(vals.value(i));
}

QStringList TDataSet::FieldNames() const
{
    QStringList out;
    for (TField *f : m_fields)
        out << f->FieldName();
    return out;
}

void TDataSet::BindFields()
{
    const int defCount = m_fieldDefs.Count();
    if (m_fields.Count() == 0) {
        for (int i = 0; i < defCount; ++i) {
            const TFieldDef &def = m_fieldDefs[i];
            TField *f = CreateFieldOfClass(DefaultFieldClass(def.DataType), this);
            f->SetFieldName(def.Name);
            // A BCD field's size is its number of decimals.
            const bool bcd = def.DataType == ftBCD || def.DataType == ftFMTBcd;
            if (bcd && def.Size <= 0 && def.Scale > 0)
                f->SetSize(def.Scale);
            else if (def.Size > 0)
                f->SetSize(def.Size);
            if (auto *ff = qobject_cast<TFloatField *>(f); ff && def.Precision > 0)
                ff->SetPrecision(def.Precision);
            f->SetRequired(def.Required);
            f->SetReadOnly(def.ReadOnly);
            AddField(f);
            d->ownFields.append(f);
        }
    }
    int calcSlot = defCount;
    for (TField *f : m_fields) {
        if (f->FieldKind() == fkData) {
            const int i = m_fieldDefs.IndexOf(f->FieldName());
            if (i < 0)
                DatabaseError(QStringLiteral("Field '%1' not found").arg(f->FieldName()));
            f->m_slot = i;
            f->m_fieldNo = i + 1;
            if (m_fieldDefs[i].InKey)
                f->SetProviderFlags(f->ProviderFlags() | pfInKey);
        } else {
            f->m_slot = calcSlot++;
            f->m_fieldNo = 0;
        }
    }
    d->slotCount = calcSlot;
}

QVariant TDataSet::ReadSlot(const TField *f) const
{
    CheckActive();
    if (f->m_slot < 0)
        return {};
    if (m_state == dsSetKey)
        return d->keyBuffer.value(f->m_slot);
    if (const Row *p = d->peeked(m_state))
        return p->value(f->m_slot);
    if (m_state == dsEdit || m_state == dsInsert)
        return d->buffer->value(f->m_slot);
    const RowPtr r = d->current();
    return r ? r->value(f->m_slot) : QVariant();
}

QVariant TDataSet::ReadOld(const TField *f) const
{
    // A new record has no old values; a record being edited has those of its row, not
    // of the edit.
    if (m_state == dsInactive || m_state == dsInsert || f->m_slot < 0)
        return {};
    const RowPtr r = d->current();
    if (!r)
        return {};
    return r->storedValue(f->m_slot);
}

void TDataSet::WriteSlot(TField *f, const QVariant &v)
{
    CheckActive();
    if (f->m_slot < 0)
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f->FieldName()),
                      QStringLiteral("'%1' alanı değiştirilemez."), {f->DisplayLabel()});
    if (d->calculating && f->FieldKind() != fkData) {
        RowPtr r = d->current();
        Row *target = d->peeked(m_state);
        if (!target)
            target = (m_state == dsEdit || m_state == dsInsert) ? d->buffer.get() : r.get();
        if (target && f->m_slot < target->size())
            (*target)[f->m_slot] = v;
        return;
    }
    if (m_state == dsSetKey) {
        d->keyBuffer[f->m_slot] = v;
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (f->ReadOnly() && !d->calculating)
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f->FieldName()),
                      QStringLiteral("'%1' alanı değiştirilemez."), {f->DisplayLabel()});
    Row &buffer = *d->buffer;
    const QVariant previous = buffer.value(f->m_slot);
    buffer[f->m_slot] = v;
    if (f->m_onValidate) {
        try {
            f->m_onValidate(f);
        } catch (...) {
            buffer[f->m_slot] = previous;
            throw;
        }
    }
    m_modified = true;
    if (f->m_onChange)
        f->m_onChange(f);
    DataEvent(f);
}

void TDataSet::SetState(TDataSetState s)
{
    if (m_state == s)
        return;
    m_state = s;
    NotifyStateSources();
}

void TDataSet::NotifyStateSources()
{
    const auto sources = m_sources;
    for (const QPointer<TDataSource> &s : sources)
        if (s)
            s->NotifyStateChange();
    emit stateChanged();
}

void TDataSet::DataEvent(TField *field)
{
    if (!field)
        CalcFields();
    if (m_disableCount > 0)
        return;
    NotifySources(field);
}

void TDataSet::NotifySources(TField *field)
{
    const auto sources = m_sources;
    for (const QPointer<TDataSource> &s : sources)
        if (s)
            s->NotifyDataChange(field);
    emit recordChanged(field);
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && Active())
        NotifySources(nullptr);
}

void TDataSet::CalcFields()
{
    if (m_state == dsInactive || d->calculating)
        return;
    bool any = false;
    for (TField *f : m_fields)
        any = any || f->FieldKind() != fkData;
    if (!any)
        return;
    Row *target = (m_state == dsEdit || m_state == dsInsert) ? d->buffer.get() : d->current().get();
    if (Row *p = d->peeked(m_state))
        target = p;
    if (!target)
        return;
    d->calculating = true;
    try {
        for (TField *f : m_fields) {
            if (f->FieldKind() == fkData || f->m_slot >= target->size())
                continue;
            (*target)[f->m_slot] = QVariant();
            if (f->Lookup() && f->LookupDataSet() && f->LookupDataSet()->Active()) {
                const QStringList keys = SplitFieldNames(f->KeyFields());
                QVariantList vals;
                for (const QString &k : keys)
                    if (TField *kf = FindField(k))
                        vals << target->value(kf->m_slot);
                (*target)[f->m_slot] = f->LookupDataSet()->Lookup(
                    f->LookupKeyFields(), vals.size() == 1 ? vals[0] : QVariant(vals), f->LookupResultField());
            }
        }
        if (m_OnCalcFields)
            m_OnCalcFields(this);
    } catch (...) {
        d->calculating = false;
        throw;
    }
    d->calculating = false;
}

// --- opening and closing -------------------------------------------------------------

void TDataSet::DoBeforeOpen() { if (m_BeforeOpen) m_BeforeOpen(this); }
void TDataSet::DoAfterOpen() { if (m_AfterOpen) m_AfterOpen(this); }
void TDataSet::DoBeforeClose() { if (m_BeforeClose) m_BeforeClose(this); }
void TDataSet::DoAfterClose() { if (m_AfterClose) m_AfterClose(this); }
void TDataSet::DoBeforePost() { if (m_BeforePost) m_BeforePost(this); }
void TDataSet::DoAfterPost() { if (m_AfterPost) m_AfterPost(this); }
void TDataSet::DoBeforeScroll() { if (m_BeforeScroll) m_BeforeScroll(this); }
void TDataSet::DoAfterScroll() { if (m_AfterScroll) m_AfterScroll(this); }
void TDataSet::DoBeforeDelete() { if (m_BeforeDelete) m_BeforeDelete(this); }
void TDataSet::DoAfterDelete() { if (m_AfterDelete) m_AfterDelete(this); }
void TDataSet::DoBeforeRefresh() { if (m_BeforeRefresh) m_BeforeRefresh(this); }
void TDataSet::DoAfterRefresh() { if (m_AfterRefresh) m_AfterRefresh(this); }
void TDataSet::DoOnNewRecord() { if (m_OnNewRecord) m_OnNewRecord(this); }

bool TDataSet::InternalFetch(int, std::vector<QVector<QVariant>> &)
{
    return false;
}

void TDataSet::InternalApply(const TRecordChange &) {}

void TDataSet::SetActive(bool v)
{
    if (v == Active())
        return;
    if (v) {
        DoBeforeOpen();
        InternalOpen();
        try {
            BindFields();
            d->rows.clear();
            d->view.clear();
            ++d->viewVersion;
            d->cur = -1;
            m_sourceEof = false;
            m_modified = false;
            m_state = dsBrowse;
            FetchMore();
            if (!m_indexFieldNames.isEmpty() || !m_indexName.isEmpty())
                FetchAll();
            Rebuild();
            d->cur = d->view.empty() ? -1 : 0;
            m_bof = true;
            m_eof = d->view.empty();
        } catch (...) {
            m_state = dsInactive;
            d->rows.clear();
            d->view.clear();
            ++d->viewVersion;
            try {
                InternalClose();
            } catch (...) {
            }
            for (TField *f : d->ownFields) {
                RemoveField(f);
                delete f;
            }
            d->ownFields.clear();
            throw;
        }
        NotifyStateSources();
        DataEvent(nullptr);
        DoAfterOpen();
        if (!d->view.empty())
            DoAfterScroll();
    } else {
        DoBeforeClose();
        try {
            InternalClose();
        } catch (...) {
            SetState(dsInactive);
            throw;
        }
        d->rows.clear();
        d->view.clear();
        ++d->viewVersion;
        d->cur = -1;
        m_bof = m_eof = true;
        m_sourceEof = true;
        SetState(dsInactive);
        for (TField *f : m_fields)
            f->m_slot = -1;
        const QList<TField *> own = d->ownFields;
        d->ownFields.clear();
        for (TField *f : own) {
            RemoveField(f);
            delete f;
        }
        NotifySources(nullptr);
        DoAfterClose();
    }
}

void TDataSet::ResetRows()
{
    d->rows.clear();
    d->view.clear();
    ++d->viewVersion;
    d->cur = -1;
    m_sourceEof = false;
}

bool TDataSet::FetchMore()
{
    if (m_sourceEof || m_state == dsInactive)
        return false;
    std::vector<QVector<QVariant>> fetched;
    const bool more = InternalFetch(m_rowsetSize, fetched);
    if (!more)
        m_sourceEof = true;
    if (m_unidirectional && !fetched.empty()) {
        // Rows behind the cursor are never visited again.
        RowPtr keep = d->current();
        d->rows.clear();
        d->view.clear();
        ++d->viewVersion;
        if (keep) {
            d->rows.push_back(keep);
            d->view.push_back(keep);
            d->cur = 0;
        }
    }
    const int defCount = m_fieldDefs.Count();
    const int kept = std::min(defCount, d->slotCount);
    for (QVector<QVariant> &values : fetched) {
        RowPtr row = Row::Make(d->slotCount);
        row->id = d->nextId++;
        // The source's values; calculated and lookup slots start null.
        for (int i = 0; i < kept && i < values.size(); ++i)
            (*row)[i] = std::move(values[i]);
        values = QVector<QVariant>();
        d->rows.push_back(std::move(row));
    }
    if (!fetched.empty()) {
        // New rows join the view; an ordered view is built once all rows are in.
        const bool simple = m_indexFieldNames.isEmpty() && m_indexName.isEmpty();
        if (simple) {
            const bool ranged = m_masterSource && !m_masterFields.isEmpty() && !MasterByParams();
            std::vector<RowPtr> accepted;
            for (size_t i = d->rows.size() - fetched.size(); i < d->rows.size(); ++i)
                if (!ranged || InMasterRange(d->rows[i].get()))
                    accepted.push_back(d->rows[i]);
            Private::FilterRows(*this, accepted);
            d->view.insert(d->view.end(), accepted.begin(), accepted.end());
        } else {
            Rebuild();
        }
    }
    return !fetched.empty();
}

void TDataSet::FetchAll()
{
    while (!m_sourceEof && m_state != dsInactive)
        FetchMore();
}

// --- ordering, filtering, ranges ----------------------------------------------------

bool TDataSet::InMasterRange(const void *rowPtr) const
{
    const Row &row = *static_cast<const Row *>(rowPtr);
    const QVariantList master = MasterValues();
    if (master.isEmpty())
        return true;
    const QStringList detail = SplitFieldNames(m_detailFields.isEmpty() ? m_masterFields : m_detailFields);
    for (int i = 0; i < detail.size() && i < master.size(); ++i) {
        TField *f = FindField(detail[i]);
        if (!f || f->m_slot < 0)
            return false;
        if (!matchValue(row.value(f->m_slot), master[i], 0))
            return false;
    }
    return true;
}

void TDataSet::Rebuild()
{
    RowPtr keep = d->current();
    std::vector<RowPtr> view;
    const bool ranged = m_masterSource && !m_masterFields.isEmpty() && !MasterByParams();
    for (const RowPtr &r : d->rows) {
        if (r->deleted())
            continue;
        if (ranged && !InMasterRange(r.get()))
            continue;
        view.push_back(r);
    }
    Private::FilterRows(*this, view);
    // The order: IndexFieldNames, else the selected active index.
    QString fields = m_indexFieldNames;
    QString descFields;
    TIndexOptions options = 0;
    if (fields.isEmpty() && !m_indexName.isEmpty()) {
        for (const TADIndex &ix : m_indexes)
            if (ix.Active && ix.Name.compare(m_indexName, Qt::CaseInsensitive) == 0) {
                fields = ix.Fields;
                descFields = ix.DescFields;
                options = ix.Options;
            }
    }
    if (!fields.isEmpty()) {
        std::vector<IndexKey> keys;
        const QStringList desc = SplitFieldNames(descFields);
        for (QString name : SplitFieldNames(fields)) {
            bool down = options & soDescending;
            const int colon = name.indexOf(QLatin1Char(':'));
            if (colon >= 0) {
                down = down || name.mid(colon + 1).contains(QLatin1Char('D'), Qt::CaseInsensitive);
                name = name.left(colon).trimmed();
            }
            for (const QString &dn : desc)
                down = down || dn.compare(name, Qt::CaseInsensitive) == 0;
            TField *f = FindField(name);
            if (!f || f->m_slot < 0)
                DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
            keys.push_back({f->m_slot, down, bool(options & soNoCase)});
        }
        // Text sorts as the user's language does ("Ç" after "C", not after "Z"): each
        // text value's collation key is made once, not at every comparison.
        struct Sortable
        {
            RowPtr row;
            std::vector<std::optional<QCollatorSortKey>> text;
        };
        std::vector<Sortable> items;
        items.reserve(view.size());
        for (const RowPtr &row : view) {
            Sortable item{row, {}};
            item.text.reserve(keys.size());
            for (const IndexKey &k : keys) {
                const QVariant value = row->value(k.slot);
                if (!isNull(value) && value.typeId() == QMetaType::QString)
                    item.text.emplace_back(
                        CollateSortKey(value.toString(), k.noCase ? Qt::CaseInsensitive : Qt::CaseSensitive));
                else
                    item.text.emplace_back();
            }
            items.push_back(std::move(item));
        }
        std::stable_sort(items.begin(), items.end(), [&keys](const Sortable &a, const Sortable &b) {
            for (size_t i = 0; i < keys.size(); ++i) {
                const IndexKey &k = keys[i];
                int c = a.text[i] && b.text[i]
                            ? a.text[i]->compare(*b.text[i])
                            : compareValues(a.row->value(k.slot), b.row->value(k.slot), k.noCase);
                if (k.descending)
                    c = -c;
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
        for (size_t i = 0; i < items.size(); ++i)
            view[i] = std::move(items[i].row);
    }
    d->view = std::move(view);
    ++d->viewVersion;
    d->cur = -1;
    if (keep) {
        for (size_t i = 0; i < d->view.size(); ++i)
            if (d->view[i] == keep)
                d->cur = int(i);
    }
    if (d->cur < 0 && !d->view.empty())
        d->cur = 0;
    if (d->view.empty())
        m_bof = m_eof = true;
}

// --- navigation ----------------------------------------------------------------------

void TDataSet::ScrollTo(int viewIndex, bool runEvents)
{
    if (runEvents)
        DoBeforeScroll();
    d->cur = viewIndex;
    DataEvent(nullptr);
    if (runEvents)
        DoAfterScroll();
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    if (m_unidirectional && d->cur > 0)
        DatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    DoBeforeScroll();
    if (d->view.empty())
        FetchMore();
    d->cur = d->view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = d->view.empty();
    DataEvent(nullptr);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeScroll();
    FetchAll();
    d->cur = int(d->view.size()) - 1;
    m_eof = true;
    m_bof = d->view.empty();
    DataEvent(nullptr);
    DoAfterScroll();
}

int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    if (distance < 0 && m_unidirectional)
        DatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    DoBeforeScroll();
    if (distance == 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    int moved = 0;
    if (distance > 0) {
        while (moved < distance) {
            if (d->cur + 1 >= int(d->view.size())) {
                if (!FetchMore()) {
                    if (m_sourceEof)
                        break;
                    continue;
                }
                continue;
            }
            ++d->cur;
            ++moved;
        }
        if (moved > 0)
            m_bof = false;
        if (moved < distance)
            m_eof = true;
    } else {
        while (moved > distance && d->cur > 0) {
            --d->cur;
            --moved;
        }
        if (moved < 0)
            m_eof = false;
        if (moved > distance)
            m_bof = true;
    }
    if (d->view.empty())
        m_bof = m_eof = true;
    DataEvent(nullptr);
    DoAfterScroll();
    return moved;
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

bool TDataSet::IsEmpty()
{
    if (!Active())
        return true;
    if (m_state == dsInsert)
        return false;
    while (d->view.empty() && !m_sourceEof)
        FetchMore();
    return d->view.empty();
}

int TDataSet::FetchedRecordCount() const
{
    return m_state == dsInactive ? 0 : int(d->view.size());
}

quint64 TDataSet::ViewVersion() const
{
    return d->viewVersion;
}

int TDataSet::BeginRecordPeek(int index)
{
    const int previous = d->peek;
    d->peek = m_state != dsInactive && index >= 0 && index < int(d->view.size()) ? index : -1;
    // Calculated and lookup fields of a peeked record are worked out for it.
    if (d->peek >= 0 && d->peek != previous && d->peeked(m_state)) {
        try {
            CalcFields();
        } catch (...) {
            d->peek = previous; // no TRecordPeek exists yet to put it back
            throw;
        }
    }
    return previous;
}

void TDataSet::EndRecordPeek(int previous)
{
    d->peek = previous;
}

int TDataSet::RecNo() const
{
    if (m_state != dsInactive && d->peeked(m_state))
        return d->peek + 1;
    if (m_state == dsInactive || m_state == dsInsert || d->cur < 0)
        return 0;
    return d->cur + 1;
}

void TDataSet::SetRecNo(int v)
{
    CheckActive();
    CheckBrowseMode();
    while (v > int(d->view.size()) && FetchMore()) {
    }
    if (v < 1 || v > int(d->view.size()) || v == d->cur + 1)
        return;
    ScrollTo(v - 1);
    m_bof = m_eof = false;
}

int TDataSet::RecordCount()
{
    if (!Active())
        return 0;
    FetchAll();
    return int(d->view.size());
}

// --- bookmarks -----------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const
{
    const Row *p = m_state != dsInactive ? d->peeked(m_state) : nullptr;
    const RowPtr r = p ? nullptr : d->current();
    if (p) {
        TBookmark bm(sizeof(qint64), '\0');
        std::memcpy(bm.data(), &p->id, sizeof(qint64));
        return bm;
    }
    if (!r || m_state == dsInsert)
        return {};
    TBookmark bm(sizeof(qint64), '\0');
    std::memcpy(bm.data(), &r->id, sizeof(qint64));
    return bm;
}

namespace {
qint64 bookmarkId(const TBookmark &bm)
{
    qint64 id = 0;
    if (bm.size() == sizeof(qint64))
        std::memcpy(&id, bm.constData(), sizeof(qint64));
    return id;
}
} // namespace

bool TDataSet::BookmarkValid(const TBookmark &bm) const
{
    const qint64 id = bookmarkId(bm);
    if (id == 0)
        return false;
    return std::any_of(d->view.begin(), d->view.end(), [id](const RowPtr &r) { return r->id == id; });
}

void TDataSet::GotoBookmark(const TBookmark &bm)
{
    CheckActive();
    CheckBrowseMode();
    const qint64 id = bookmarkId(bm);
    for (size_t i = 0; i < d->view.size(); ++i)
        if (d->view[i]->id == id) {
            ScrollTo(int(i));
            m_bof = m_eof = false;
            return;
        }
    DatabaseError(QStringLiteral("Record not found"), QStringLiteral("Kayıt bulunamadı."), {});
}

int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    const qint64 ia = bookmarkId(a), ib = bookmarkId(b);
    int pa = -1, pb = -1;
    for (size_t i = 0; i < d->view.size(); ++i) {
        if (d->view[i]->id == ia)
            pa = int(i);
        if (d->view[i]->id == ib)
            pb = int(i);
    }
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// --- searching -----------------------------------------------------------------------

namespace {

struct KeyMatch
{
    std::vector<int> keySlots;
    QVariantList values;
};

} // namespace

bool TDataSet::Locate(const QString &keyFields, const QVariant &values, TLocateOptions options)
{
    CheckActive();
    CheckBrowseMode();
    const QStringList names = SplitFieldNames(keyFields);
    const QVariantList vals = valueList(values, int(names.size()));
    std::vector<int> keySlots;
    for (const QString &n : names)
        keySlots.push_back(FieldByName(n)->m_slot);
    auto matches = [&](const Row &r) {
        for (size_t i = 0; i < keySlots.size(); ++i)
            if (!matchValue(r.value(keySlots[i]), vals.value(int(i)), options))
                return false;
        return true;
    };
    size_t i = 0;
    for (;;) {
        for (; i < d->view.size(); ++i)
            if (matches(*d->view[i])) {
                ScrollTo(int(i));
                m_bof = m_eof = false;
                return true;
            }
        if (!FetchMore())
            return false;
        if (m_unidirectional)
            i = 0;
    }
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &values, const QString &resultFields)
{
    CheckActive();
    const QStringList names = SplitFieldNames(keyFields);
    const QVariantList vals = valueList(values, int(names.size()));
    std::vector<int> keySlots;
    for (const QString &n : names)
        keySlots.push_back(FieldByName(n)->m_slot);
    std::vector<int> results;
    const QStringList resultNames = SplitFieldNames(resultFields);
    for (const QString &n : resultNames)
        results.push_back(FieldByName(n)->m_slot);
    size_t i = 0;
    for (;;) {
        for (; i < d->view.size(); ++i) {
            const Row &r = *d->view[i];
            bool ok = true;
            for (size_t k = 0; k < keySlots.size() && ok; ++k)
                ok = matchValue(r.value(keySlots[k]), vals.value(int(k)), 0);
            if (ok) {
                if (results.size() == 1)
                    return r.value(results[0]);
                QVariantList out;
                for (int s : results)
                    out << r.value(s);
                return out;
            }
        }
        if (m_unidirectional || !FetchMore())
            return {};
    }
}

void TDataSet::SetKey()
{
    CheckActive();
    CheckBrowseMode();
    d->keyBuffer = QVector<QVariant>(d->slotCount);
    SetState(dsSetKey);
}

bool TDataSet::GotoKey()
{
    if (m_state != dsSetKey)
        DatabaseError(QStringLiteral("Dataset not in set-key mode"));
    QString fields = m_indexFieldNames;
    if (fields.isEmpty())
        for (const TADIndex &ix : m_indexes)
            if (ix.Active && ix.Name.compare(m_indexName, Qt::CaseInsensitive) == 0)
                fields = ix.Fields;
    QStringList names;
    QVariantList vals;
    for (QString n : SplitFieldNames(fields)) {
        n = n.section(QLatin1Char(':'), 0, 0).trimmed();
        TField *f = FieldByName(n);
        names << n;
        vals << d->keyBuffer.value(f->m_slot);
    }
    SetState(dsBrowse);
    if (names.isEmpty())
        DatabaseError(QStringLiteral("No index currently active"));
    return Locate(names.join(QLatin1Char(';')), vals.size() == 1 ? vals[0] : QVariant(vals));
}

bool TDataSet::FindKey(const QVariantList &values)
{
    SetKey();
    QString fields = m_indexFieldNames;
    if (fields.isEmpty())
        for (const TADIndex &ix : m_indexes)
            if (ix.Active && ix.Name.compare(m_indexName, Qt::CaseInsensitive) == 0)
                fields = ix.Fields;
    const QStringList names = SplitFieldNames(fields);
    for (int i = 0; i < names.size() && i < values.size(); ++i) {
        TField *f = FieldByName(names[i].section(QLatin1Char(':'), 0, 0).trimmed());
        d->keyBuffer[f->m_slot] = values[i];
    }
    return GotoKey();
}

// --- changing ------------------------------------------------------------------------

bool TDataSet::CanModify() const
{
    return !m_readOnly;
}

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
    if (IsEmpty()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"),
                      QStringLiteral("Bu listede kayıt değiştirilemez, eklenemez ya da silinemez."), {});
    if (m_BeforeEdit)
        m_BeforeEdit(this);
    const RowPtr r = d->current();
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
    DoBeforeScroll();
    d->buffer = Row::Make(d->slotCount);
    d->buffer->changed().status = usInserted;
    d->insertAppend = false;
    m_modified = false;
    SetState(dsInsert);
    // Master-detail: a new detail record takes the master's key.
    if (m_masterSource && !m_masterFields.isEmpty()) {
        const QVariantList master = MasterValues();
        const QStringList detail = SplitFieldNames(m_detailFields.isEmpty() ? m_masterFields : m_detailFields);
        for (int i = 0; i < detail.size() && i < master.size(); ++i)
            if (TField *f = FindField(detail[i]); f && f->m_slot >= 0)
                (*d->buffer)[f->m_slot] = master[i];
    }
    try {
        DoOnNewRecord();
    } catch (...) {
        SetState(dsBrowse);
        throw;
    }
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
    FetchAll();
    Insert();
    d->insertAppend = true;
    m_eof = true;
}

void TDataSet::AppendRecord(const QVariantList &values)
{
    Append();
    int i = 0;
    for (TField *f : m_fields) {
        if (i >= values.size())
            break;
        if (f->FieldKind() == fkData)
            f->SetValue(values[i]);
        ++i;
    }
    Post();
}

bool TDataSet::RetryCannotReachTheServer(const EDatabaseError &e) const
{
    const auto *engine = dynamic_cast<const ESqlEngineError *>(&e);
    return (engine && engine->LinkLost()) || StoreLinkLost();
}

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
                if (!RetryCannotReachTheServer(e))
                    continue;
                RaiseLinkLost(e);
            }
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
    if (m_state == dsEdit)
        CheckOutcomeKnown();
    DoBeforePost();
    for (TField *f : m_fields)
        if (f->FieldKind() == fkData && f->Required() && !f->ReadOnly() &&
            isNull(d->buffer->value(f->m_slot)))
            DatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()),
                          QStringLiteral("'%1' alanına bir değer girilmelidir."), {f->DisplayLabel()});

    const bool inserting = m_state == dsInsert;
    const int defCount = m_fieldDefs.Count();
    auto makeChange = [&] {
        TRecordChange change;
        change.Kind = inserting ? ukInsert : ukModify;
        change.NewValues = d->buffer->first(defCount);
        if (!inserting) {
            change.OldValues = d->current()->storedFirst(defCount);
        }
        return change;
    };
    if (StoresOnPost()) {
        StoreChange(makeChange, m_onPostError);
    }
    RowPtr row;
    if (inserting) {
        row = Row::Copy(*d->buffer);
        row->id = d->nextId++;
        if (StoresOnPost()) {
            settle(*row);
        } else {
            Row::Change &c = row->changed();
            c.status = usInserted;
            c.orig.clear();
            c.changeSeq = d->nextChangeSeq++;
        }
        // Where the new row stands in source order: before the current one, or last.
        const RowPtr at = d->insertAppend ? nullptr : d->current();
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
        QVector<QVariant> before = row->values();
        row->assign(d->buffer->values());
        if (StoresOnPost()) {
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
    d->buffer = Row::Make(0);
    m_modified = false;
    SetState(dsBrowse);
    if (d->cur >= int(d->view.size()))
        d->cur = int(d->view.size()) - 1;
    if (d->view.empty())
        m_bof = m_eof = true;
    DataEvent(nullptr);
    if (m_AfterCancel)
        m_AfterCancel(this);
    if (wasInsert)
        DoAfterScroll();
}

void TDataSet::Delete()
{
    CheckActive();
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
        Row::Change &c = row->changed();
        if (c.status == usUnmodified) {
            c.orig = row->values();
            c.changeSeq = d->nextChangeSeq++;
        }
        c.status = usDeleted;
        c.deleted = true;
    }
    d->view.erase(d->view.begin() + d->cur);
    ++d->viewVersion;
    if (d->cur >= int(d->view.size()))
        d->cur = int(d->view.size()) - 1;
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
    int n = 0;
    for (const RowPtr &r : d->rows)
        n += r->status() != usUnmodified ? 1 : 0;
    return n;
}

TUpdateStatus TDataSet::UpdateStatus() const
{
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
    std::vector<RowPtr> pending;
    for (const RowPtr &r : d->rows)
        if (r->status() != usUnmodified && r->applied() == Row::NotApplied)
            pending.push_back(r);
    std::stable_sort(pending.begin(), pending.end(),
                     [](const RowPtr &a, const RowPtr &b) { return a->changeSeq() < b->changeSeq(); });
    const int defCount = m_fieldDefs.Count();
    int errors = 0;
    for (const RowPtr &r : pending) {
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
                stop = lost || action == daAbort || (maxErrors >= 0 && errors > maxErrors);
                break;
            }
        }
        if (stop)
            break;
    }
    Rebuild();
    DataEvent(nullptr);
    return errors;
}

void TDataSet::CommitUpdates()
{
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
            if (c.deleted && base.status == usInserted) {
                it = d->rows.erase(it);
                shown = true;
                continue;
            }
            c.orig = base.orig;
            c.changeSeq = base.changeSeq;
            c.status = c.deleted ? usDeleted : base.status;
        }
        ++it;
    }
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
    for (const RowPtr &r : d->rows)
        if (r->applied() == Row::OutcomeUnknown)
            r->change->applied = stored ? Row::AppliedForGood : Row::NotApplied;
}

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
    if (!Active())
        return;
    if (m_state == dsEdit || m_state == dsInsert)
        Cancel();
    for (auto it = d->rows.begin(); it != d->rows.end();) {
        Row &r = **it;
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

// --- indexes -------------------------------------------------------------------------

void TDataSet::SetIndexFieldNames(const QString &v)
{
    m_indexFieldNames = v;
    if (Active()) {
        CheckBrowseMode();
        FetchAll();
        Rebuild();
        DataEvent(nullptr);
    }
}

void TDataSet::SetIndexName(const QString &v)
{
    m_indexName = v;
    if (!v.isEmpty())
        m_indexFieldNames.clear();
    IndexesChanged();
}

TADIndex &TDataSet::AddIndex(const QString &name, const QString &fields, TIndexOptions options)
{
    TADIndex ix;
    ix.Name = name;
    ix.Fields = fields;
    ix.Options = options;
    m_indexes.push_back(ix);
    return m_indexes.back();
}

void TDataSet::IndexesChanged()
{
    for (const TADIndex &ix : m_indexes)
        if (ix.Selected && ix.Active && m_indexName.isEmpty())
            m_indexName = ix.Name;
    if (Active()) {
        CheckBrowseMode();
        FetchAll();
        Rebuild();
        DataEvent(nullptr);
    }
}

// --- master-detail -------------------------------------------------------------------

void TDataSet::SetMasterSource(TDataSource *v)
{
    if (v == m_masterSource)
        return;
    QObject::disconnect(m_masterLink);
    m_masterSource = v;
    if (v)
        m_masterLink = connect(v, &TDataSource::dataChanged, this, [this](TField *field) {
            if (!field && !d->inMasterChange && Active()) {
                d->inMasterChange = true;
                try {
                    MasterChanged();
                } catch (...) {
                    d->inMasterChange = false;
                    throw;
                }
                d->inMasterChange = false;
            }
        });
    if (Active())
        MasterChanged();
}

void TDataSet::SetMasterFields(const QString &v)
{
    m_masterFields = v;
    if (Active() && m_masterSource)
        MasterChanged();
}

void TDataSet::SetDetailFields(const QString &v)
{
    m_detailFields = v;
    if (Active() && m_masterSource)
        MasterChanged();
}

QVariantList TDataSet::MasterValues() const
{
    QVariantList out;
    if (!m_masterSource || !m_masterSource->DataSet() || !m_masterSource->DataSet()->Active())
        return out;
    TDataSet *master = m_masterSource->DataSet();
    for (const QString &n : SplitFieldNames(m_masterFields))
        out << master->FieldByName(n)->Value();
    return out;
}

void TDataSet::MasterChanged()
{
    if (m_state == dsEdit || m_state == dsInsert)
        Cancel();
    FetchAll();
    d->cur = -1;
    Rebuild();
    m_bof = true;
    m_eof = d->view.empty();
    DataEvent(nullptr);
}

// --- filtering -----------------------------------------------------------------------

void TDataSet::SetFiltered(bool v)
{
    m_filtered = v;
    if (Active()) {
        CheckBrowseMode();
        FetchAll();
        Rebuild();
        m_bof = true;
        m_eof = d->view.empty();
        DataEvent(nullptr);
    }
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent h)
{
    m_onFilterRecord = std::move(h);
    if (Active() && m_filtered)
        SetFiltered(true);
}

// --- refresh -------------------------------------------------------------------------

void TDataSet::Refresh()
{
    CheckActive();
    CheckBrowseMode();
    DoBeforeRefresh();
    // Come back to the same record: by key when the fields have one, else by number.
    QStringList keyNames;
    QVariantList keyValues;
    for (TField *f : m_fields)
        if (f->FieldKind() == fkData && (f->ProviderFlags() & pfInKey)) {
            keyNames << f->FieldName();
            keyValues << f->Value();
        }
    const int recNo = RecNo();
    InternalRefresh();
    if (d->rows.empty() && !m_sourceEof)
        FetchMore();
    if (!m_indexFieldNames.isEmpty() || !m_indexName.isEmpty())
        FetchAll();
    Rebuild();
    bool found = false;
    if (!keyNames.isEmpty() && !d->view.empty()) {
        const int savedCur = d->cur;
        const bool hasKey = std::none_of(keyValues.begin(), keyValues.end(), isNull);
        if (hasKey) {
            std::vector<int> keySlots;
            for (const QString &n : keyNames)
                keySlots.push_back(FieldByName(n)->m_slot);
            size_t i = 0;
            for (;;) {
                for (; i < d->view.size() && !found; ++i) {
                    bool ok = true;
                    for (size_t k = 0; k < keySlots.size() && ok; ++k)
                        ok = matchValue(d->view[i]->value(keySlots[k]), keyValues[int(k)], 0);
                    if (ok) {
                        d->cur = int(i);
                        found = true;
                    }
                }
                if (found || !FetchMore())
                    break;
            }
        }
        if (!found)
            d->cur = savedCur;
    }
    if (!found && recNo > 0) {
        while (recNo > int(d->view.size()) && FetchMore()) {
        }
        d->cur = std::min(recNo, int(d->view.size())) - 1;
    }
    m_bof = d->cur <= 0;
    m_eof = d->view.empty();
    DataEvent(nullptr);
    DoAfterRefresh();
}

// --- blobs ---------------------------------------------------------------------------

namespace {

// A blob stream writes what it holds back to the field when it closes.
class BlobStream : public QBuffer
{
public:
    BlobStream(TField *field, TBlobStreamMode mode) : m_field(field), m_mode(mode)
    {
        if (mode != bmWrite)
            m_data = field->AsBytes();
        setBuffer(&m_data);
        open(mode == bmRead ? QIODevice::ReadOnly : QIODevice::ReadWrite);
        if (mode == bmWrite)
            m_data.clear();
    }

    ~BlobStream() override
    {
        try {
            close();
        } catch (const std::exception &e) {
            qWarning("Blob of field could not be stored: %s", e.what());
        }
    }

    void close() override
    {
        if (isOpen() && m_mode != bmRead && m_field) {
            const QByteArray data = m_data;
            QBuffer::close();
            m_field->SetAsBytes(data);
            return;
        }
        QBuffer::close();
    }

private:
    QPointer<TField> m_field;
    TBlobStreamMode m_mode;
    QByteArray m_data;
};

} // namespace

std::unique_ptr<QIODevice> TDataSet::CreateBlobStream(TField *field, TBlobStreamMode mode)
{
    CheckActive();
    if (!field || field->DataSet() != this)
        DatabaseError(QStringLiteral("Field does not belong to this dataset"));
    if (mode != bmRead)
        CheckEditState("CreateBlobStream");
    return std::make_unique<BlobStream>(field, mode);
}

} // namespace platform
