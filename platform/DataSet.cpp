/*
 * Holds the records of a TDataSet in memory. Rows the source supplies through InternalFetch go
 * into d->rows, and a master-ranged, filtered, ordered subset of them goes into d->view, with
 * d->cur as the cursor's index into the view. BindFields maps fields to slots: data fields to
 * their field-def index, calculated and lookup fields to slots after the defs. Reads and writes go
 * to the key buffer, a peeked row, the edit buffer or the current row, depending on the state.
 * Navigation, Locate, Lookup and bookmarks fetch further rows on demand, and any change of order,
 * filter or master rebuilds the view.
 */
#include "DataSet.h"
#include "DataSetRows.h"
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
    // Both ';' and ',' separate names, and each part is trimmed with empty parts dropped, so "A;
    // ,B" gives [A, B] and an empty text gives an empty list.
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
    // Two nulls are equal and a null sorts before any value, so nothing below ever sees a null.
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    // Taken when either side is a Decimal. If either side fails to convert, the comparison falls
    // through to the double or text comparisons below.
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
    // Byte arrays compare byte by byte through QByteArray's operators.
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray) {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (x == y ? 0 : 1);
    }
    // Everything else compares as text by UTF-16 code units, not by collation, and folds case only
    // when noCase is set.
    return QString::compare(a.toString(), b.toString(), noCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

// Decides whether a row's value matches a search value under the Locate options. A null on either
// side matches only a null on the other.
bool matchValue(const QVariant &have, const QVariant &want, TLocateOptions options)
{
    if (isNull(want) || isNull(have))
        return isNull(want) && isNull(have);
    const bool noCase = options & loCaseInsensitive;
    // A prefix match applies only to stored values that are not numbers. A stored number falls
    // through to an exact comparison, so with loPartialKey "12" still does not match 123.
    if ((options & loPartialKey) && !isNumber(have)) {
        return have.toString().startsWith(want.toString(), noCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
    // Text searched against a Decimal is parsed with the default format settings and compared
    // exactly. Text that does not parse never matches.
    if (IsDecimal(have) && !isNumber(want)) {
        const std::optional<Decimal> w = Decimal::FromTypedText(want.toString(), DefaultFormatSettings());
        return w && *w == have.value<Decimal>();
    }
    // Text searched against any other number is parsed by TryStrToFloat and compared with ==.
    // Unparsable text never matches.
    if (isNumber(have) && !isNumber(want)) {
        double w = 0;
        return TryStrToFloat(want.toString(), w) && w == have.toDouble();
    }
    return compareValues(have, want, noCase) == 0;
}

// Turns the caller's values into one entry per key field. With several fields, or when values is
// already a list, it converts through toList; a lone value becomes a one-element list.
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

// One sort key of the view: the row slot to read, whether that key sorts descending, and whether
// text compares without case.
struct IndexKey
{
    int slot;
    bool descending;
    bool noCase;
};

} // namespace


// Keeps only the rows the OnFilterRecord handler accepts, and only when Filtered is on and a
// handler is set. The handler reads fields, and field reads see the view's current row, so each
// candidate becomes the view's only row. The view, cursor and state are put back after the loop.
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
    // Browse state makes field reads go to the candidate row instead of the edit buffer.
    ds.m_state = dsBrowse;
    for (const RowPtr &r : rows) {
        ds.d->view = {r};
        ds.d->cur = 0;
        bool accept = true;
        // accept starts true, so a handler that never sets it keeps the row.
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

// Clears the back pointers of fields and data sources that outlive this data set, so none of them
// points here any more.
TDataSet::~TDataSet()
{
    for (TField *f : m_fields.m_list)
        f->m_dataSet = nullptr;
    for (const QPointer<TDataSource> &s : m_sources)
        if (s)
            s->m_dataSet = nullptr;
}

// The log message keeps the engine's text, while the person at the form gets the fixed text of an
// unknown outcome. The engine's own texts are kept in the members, and the link is marked lost.
EOutcomeUnknown::EOutcomeUnknown(const QString &engineText, const QString &engineUserText)
    : ESqlEngineError(QStringLiteral("The link to the database broke before the server said whether it stored the "
                                     "changes; they are not sent again. ")
                      + engineText),
      m_engineText(engineText),
      m_engineUserText(engineUserText)
{
    SetLinkLost(true);
    SetUserText(UserTextOfUnknownOutcome(), {});
}

// The text the person at the form reads: it tells them to check the records before entering the
// last one again.
QString EOutcomeUnknown::UserTextOfUnknownOutcome()
{
    return QStringLiteral("Değişiklikler saklanırken veritabanı bağlantısı koptu; sunucunun onları "
                          "saklayıp saklamadığı bilinemiyor. Değişiklikler yeniden gönderilmedi: "
                          "bağlantı kurulduktan sonra, son kaydı yeniden girmeden önce kayıtları denetleyin.");
}

// Rethrows an EOutcomeUnknown as it is and wraps any other engine error, with its message and user
// text, so that callers catch one type.
void RaiseOutcomeUnknown(const ESqlEngineError &error)
{
    if (const auto *unknown = dynamic_cast<const EOutcomeUnknown *>(&error))
        throw *unknown;
    throw EOutcomeUnknown(error.message(), error.UserText());
}

// Returns the technical message when there is no user text. Otherwise it optionally translates the
// user text and fills %1 to %9 from the user values in a single pass.
QString EDatabaseError::UserMessage(const std::function<QString(const QString &)> &translate) const
{
    if (m_userText.isEmpty())
        return message();
    const QString text = translate ? translate(m_userText) : m_userText;
    // One pass, so that a value holding "%2" stays as it is.
    QString filled;
    filled.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // n is the digit value of the next character, or -1 at the end, so a trailing "%" is
        // copied unchanged.
        const qsizetype n = i + 1 < text.size() ? text[i + 1].digitValue() : -1;
        // Only one digit is read, and only numbers up to the count of values are replaced. With
        // values [A, B], "%1-%3" gives "A-%3" and "%10" gives "A0".
        if (text[i] == u'%' && n >= 1 && n <= m_userValues.size()) {
            filled += m_userValues[n - 1];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

// Throws EDatabaseError, putting the object name in front as "name: message" when the data set has
// one. It never returns.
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
    // Raises only when the current row's last apply ended as OutcomeUnknown. Having no current row
    // passes.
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

// Appends f and points it at this data set. Only fields also listed in ownFields are deleted by
// this class.
void TDataSet::AddField(TField *f)
{
    m_fields.m_list.append(f);
    f->m_dataSet = this;
}

// Detaches f from the field list and from ownFields without deleting it.
void TDataSet::RemoveField(TField *f)
{
    m_fields.m_list.removeAll(f);
    d->ownFields.removeAll(f);
    f->m_dataSet = nullptr;
}

// Moves f to index, clamped into the list, so index 99 in a list of 5 becomes 4. A field not in
// the list is ignored, which also keeps an empty list away from the clamp.
void TDataSet::MoveField(TField *f, int index)
{
    const int from = m_fields.m_list.indexOf(f);
    if (from < 0)
        return;
    index = std::clamp(index, 0, int(m_fields.m_list.size()) - 1);
    m_fields.m_list.move(from, index);
}

// Allowed only on a closed data set. It deletes the fields BindFields created and leaves fields
// added from outside in place.
void TDataSet::ClearFields()
{
    if (Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    // Copied and cleared first, so that RemoveField's own removal from ownFields cannot disturb
    // this loop.
    const QList<TField *> own = d->ownFields;
    d->ownFields.clear();
    for (TField *f : own) {
        RemoveField(f);
        delete f;
    }
}

// DatabaseError throws, so the function never ends without returning a field.
TField *TDataSet::FieldByName(const QString &name) const
{
    if (TField *f = FindField(name))
        return f;
    DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

// One name gives the bare value; several names give a QVariantList in the same order.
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

// A list shorter than the names sets each remaining field to a null variant, because
// QVariantList::value past the end returns a default value.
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

// Creates one field per field def when there are no fields, and lists them as own fields so that
// closing deletes them. It then assigns slots: data fields take their def's index, and every other
// field takes the next slot after the defs. With 3 defs and fields [A data, Total calculated],
// Total gets slot 3 and slotCount becomes 4.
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
            // A def with Size 0 and Scale 2 gives size 2, while a def with Size 4 keeps 4.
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
            // Data fields bind by name, so a persistent field with no def of its name raises an
            // error.
            const int i = m_fieldDefs.IndexOf(f->FieldName());
            if (i < 0)
                DatabaseError(QStringLiteral("Field '%1' not found").arg(f->FieldName()));
            f->m_slot = i;
            f->m_fieldNo = i + 1;
            // Key columns mark their fields pfInKey, which Refresh uses to find the same record
            // again.
            if (m_fieldDefs[i].InKey)
                f->SetProviderFlags(f->ProviderFlags() | pfInKey);
        } else {
            f->m_slot = calcSlot++;
            f->m_fieldNo = 0;
        }
    }
    // Every row is made with this many slots.
    d->slotCount = calcSlot;
}

// Reads in order of precedence: the key buffer in set-key state, then a peeked row, then the edit
// buffer while editing or inserting, then the current row. An unbound field (slot -1) reads null.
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

// Writes a field's value. During calculation it writes straight into the row being calculated, and
// in set-key state into the key buffer. Otherwise it writes into the edit buffer, then runs
// OnValidate, sets the modified flag, runs OnChange and sends a data event.
void TDataSet::WriteSlot(TField *f, const QVariant &v)
{
    CheckActive();
    if (f->m_slot < 0)
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f->FieldName()),
                      QStringLiteral("'%1' alanı değiştirilemez."), {f->DisplayLabel()});
    // While CalcFields runs, calculated and lookup fields write into the row being worked on (the
    // peeked row, the edit buffer or the current row) with no checks or events. A slot past the
    // row's size is skipped.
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
    // A data field written during calculation bypasses the read-only check.
    if (f->ReadOnly() && !d->calculating)
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f->FieldName()),
                      QStringLiteral("'%1' alanı değiştirilemez."), {f->DisplayLabel()});
    Row &buffer = *d->buffer;
    // The previous value is kept, so a throwing OnValidate leaves the buffer as it was before the
    // exception is rethrown.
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
    // Set only after validation has passed.
    m_modified = true;
    if (f->m_onChange)
        f->m_onChange(f);
    DataEvent(f);
}

// Sources are notified only on an actual change of state.
void TDataSet::SetState(TDataSetState s)
{
    if (m_state == s)
        return;
    m_state = s;
    NotifyStateSources();
}

void TDataSet::NotifyStateSources()
{
    // Works on a copy, so a handler that adds or removes sources does not disturb the loop.
    // QPointer skips sources already destroyed.
    const auto sources = m_sources;
    for (const QPointer<TDataSource> &s : sources)
        if (s)
            s->NotifyStateChange();
    emit stateChanged();
}

// A null field means the whole record changed, so calculated fields are worked out first.
// Calculation still runs while controls are disabled; only the notifications are held back.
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

// Each disable needs its own enable. The last enable sends one whole-record change, because the
// events in between were dropped. Further calls while not disabled do nothing.
void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && Active())
        NotifySources(nullptr);
}

// Recomputes the calculated and lookup fields of the row in view: the peeked row, else the edit
// buffer or the current row. Each such field is nulled, a lookup is read from its lookup data set
// by its key fields' values, and then OnCalcFields runs. The calculating flag stops re-entry and
// lets WriteSlot write into the row.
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
            // Slots past the row's size are skipped.
            if (f->FieldKind() == fkData || f->m_slot >= target->size())
                continue;
            (*target)[f->m_slot] = QVariant();
            // A lookup whose lookup data set is missing or closed stays null.
            if (f->Lookup() && f->LookupDataSet() && f->LookupDataSet()->Active()) {
                const QStringList keys = SplitFieldNames(f->KeyFields());
                QVariantList vals;
                // Key fields that are not found are skipped, so fewer values than lookup key
                // fields may be passed on.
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
        // The flag is cleared before rethrowing; otherwise every later CalcFields would return at
        // once.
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

// The base class has no source: it fetches nothing and reports the end, which sets m_sourceEof.
bool TDataSet::InternalFetch(int, std::vector<QVector<QVariant>> &)
{
    return false;
}

// Applying a change does nothing in the base class.
void TDataSet::InternalApply(const TRecordChange &) {}

// Opening runs BeforeOpen and InternalOpen, binds fields, fetches the first rowset (every row when
// an index orders the view) and builds the view. It then notifies sources and runs AfterOpen, plus
// AfterScroll when there is a record. Closing runs BeforeClose and InternalClose, drops rows,
// unbinds fields, deletes own fields, notifies and runs AfterClose.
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
            // One rowset of m_rowsetSize rows, unless an order needs every row.
            FetchMore();
            if (!m_indexFieldNames.isEmpty() || !m_indexName.isEmpty())
                FetchAll();
            Rebuild();
            d->cur = d->view.empty() ? -1 : 0;
            m_bof = true;
            m_eof = d->view.empty();
        } catch (...) {
            // A failure after InternalOpen leaves the data set closed. Rows are dropped, the
            // source is closed with its own errors swallowed, own fields are deleted, and then the
            // first error is rethrown.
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
        // Events run only once the open has fully succeeded.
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
            // Even when InternalClose throws, the state becomes inactive before the exception is
            // rethrown.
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
        // Slot -1 makes persistent fields read null until they are bound again.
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

// Drops every row and allows fetching from the source again. The state and the fields stay as they
// are.
void TDataSet::ResetRows()
{
    d->rows.clear();
    d->view.clear();
    ++d->viewVersion;
    d->cur = -1;
    m_sourceEof = false;
}

// Asks the source for up to m_rowsetSize rows and wraps each in a Row with a new id and null
// calculated slots. Unordered views get the new rows appended after the master range and filter;
// ordered views are rebuilt in full. Returns whether any row came. A source reporting no more rows
// sets m_sourceEof.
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
        // The current row becomes the view's first, so the cursor stays on it.
        if (keep) {
            d->rows.push_back(keep);
            d->view.push_back(keep);
            d->cur = 0;
        }
    }
    const int defCount = m_fieldDefs.Count();
    // Only source columns that have slots are copied: 5 fetched values with 4 defs keeps 4.
    const int kept = std::min(defCount, d->slotCount);
    for (QVector<QVariant> &values : fetched) {
        RowPtr row = Row::Make(d->slotCount);
        row->id = d->nextId++;
        // The source's values; calculated and lookup slots start null.
        for (int i = 0; i < kept && i < values.size(); ++i)
            (*row)[i] = std::move(values[i]);
        // Each fetched vector is freed as soon as its values have been moved.
        values = QVector<QVariant>();
        d->rows.push_back(std::move(row));
    }
    if (!fetched.empty()) {
        // New rows join the view; an ordered view is built once all rows are in.
        const bool simple = m_indexFieldNames.isEmpty() && m_indexName.isEmpty();
        if (simple) {
            const bool ranged = m_masterSource && !m_masterFields.isEmpty() && !MasterByParams();
            std::vector<RowPtr> accepted;
            // Only the rows just appended are checked, which are the last fetched.size() entries
            // of d->rows.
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

// Fetches until the source is done. Closing the data set during a fetch also stops the loop.
void TDataSet::FetchAll()
{
    while (!m_sourceEof && m_state != dsInactive)
        FetchMore();
}

// --- ordering, filtering, ranges ----------------------------------------------------

bool TDataSet::InMasterRange(const void *rowPtr) const
{
    // Checks whether a row belongs to the master's current record. Each detail field
    // (DetailFields, else MasterFields) must match the master value at the same position. Empty
    // master values let every row through, and an unbound detail field lets none through.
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

// Rebuilds the view from all rows: it drops deleted rows and rows outside the master range,
// applies the filter, and sorts by IndexFieldNames or by the active index named IndexName. It then
// puts the cursor back on the row it was on.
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
        // When several active indexes share the name, the last one wins.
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
            // A field sorts descending when the index does, when its name carries a suffix
            // containing D or d (as in "Name:D"), or when it is listed in DescFields.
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
            // noCase comes from the index options alone, so it is the same for every key field.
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
                // Only non-null strings get a collation key. Numbers, dates, bytes and nulls
                // compare through compareValues.
                if (!isNull(value) && value.typeId() == QMetaType::QString)
                    item.text.emplace_back(
                        CollateSortKey(value.toString(), k.noCase ? Qt::CaseInsensitive : Qt::CaseSensitive));
                else
                    item.text.emplace_back();
            }
            items.push_back(std::move(item));
        }
        // stable_sort keeps rows with equal keys in the order they had in d->rows.
        std::stable_sort(items.begin(), items.end(), [&keys](const Sortable &a, const Sortable &b) {
            for (size_t i = 0; i < keys.size(); ++i) {
                const IndexKey &k = keys[i];
                // A pair where either side has no key, such as a null against a text, falls back
                // to compareValues, which puts nulls first.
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
    // The cursor follows its row when that row is still in view. Otherwise it goes to the first
    // row, or to -1 when the view is empty.
    if (keep) {
        for (size_t i = 0; i < d->view.size(); ++i)
            if (d->view[i] == keep)
                d->cur = int(i);
    }
    if (d->cur < 0 && !d->view.empty())
        d->cur = 0;
    // BOF and EOF are set here only for an empty view; callers set them in every other case.
    if (d->view.empty())
        m_bof = m_eof = true;
}

// --- navigation ----------------------------------------------------------------------

void TDataSet::ScrollTo(int viewIndex, bool runEvents)
{
    // Moves the cursor without a bounds check and without touching BOF or EOF, so callers pass a
    // valid view index and set those flags themselves.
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
    // A unidirectional data set may go to its first record only while it is still on it.
    if (m_unidirectional && d->cur > 0)
        DatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    DoBeforeScroll();
    // An empty view gets one fetch attempt before the cursor is placed.
    if (d->view.empty())
        FetchMore();
    d->cur = d->view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = d->view.empty();
    DataEvent(nullptr);
    DoAfterScroll();
}

// Fetches every row before going to the last one. An empty view leaves the cursor at -1 with both
// BOF and EOF set.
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

// Moves up to distance records and fetches whenever the end of the view is reached. Returns the
// steps taken, negative when moving backward. On record 3 of 5 with the source finished, MoveBy(5)
// moves 2, returns 2 and sets EOF.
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
                // Rows that are fetched but filtered away leave the view unchanged, so the loop
                // keeps fetching until the view grows or the source is done.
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
        // Moving backward never fetches; it stops at the first row.
        while (moved > distance && d->cur > 0) {
            --d->cur;
            --moved;
        }
        if (moved < 0)
            m_eof = false;
        // Fewer steps than asked means the start of the view was reached.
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

// A record being inserted counts as content. Otherwise rows are fetched until one is in view or
// the source ends, so a filter that rejects everything reads the whole source.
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

// Counts only the rows in view so far, without fetching.
int TDataSet::FetchedRecordCount() const
{
    return m_state == dsInactive ? 0 : int(d->view.size());
}

// Grows each time the view is replaced or cleared, but not when rows are only appended, so a
// holder of view indexes can tell when they have gone stale.
quint64 TDataSet::ViewVersion() const
{
    return d->viewVersion;
}

// Makes the view record at index the one that field reads see, without moving the cursor. Returns
// the previous peek, to be passed to EndRecordPeek. An index out of range clears the peek, and a
// newly peeked record gets its calculated fields worked out.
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

// The one-based position in the view, where a peeked record's own number wins. Returns 0 when
// closed, when inserting, or when there is no current row.
int TDataSet::RecNo() const
{
    if (m_state != dsInactive && d->peeked(m_state))
        return d->peek + 1;
    if (m_state == dsInactive || m_state == dsInsert || d->cur < 0)
        return 0;
    return d->cur + 1;
}

// Fetches until record v is in view. A number out of range, or the current record's number, does
// nothing and runs no scroll events.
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

// Reads the whole source in order to count the view.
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
    // A bookmark is the row's id as 8 raw bytes, and a peeked row's id wins over the current
    // row's. There is no bookmark while inserting or when there is no row.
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
// Reads the id back out of the bookmark. A bookmark of any other size reads as 0.
qint64 bookmarkId(const TBookmark &bm)
{
    qint64 id = 0;
    if (bm.size() == sizeof(qint64))
        std::memcpy(&id, bm.constData(), sizeof(qint64));
    return id;
}
} // namespace

// A bookmark is valid only while its row is in the current view, so a row the filter removed has
// no valid bookmark.
bool TDataSet::BookmarkValid(const TBookmark &bm) const
{
    const qint64 id = bookmarkId(bm);
    if (id == 0)
        return false;
    return std::any_of(d->view.begin(), d->view.end(), [id](const RowPtr &r) { return r->id == id; });
}

// Finds the row by a linear search over the view.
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

// Compares positions in the view. A bookmark not in view counts as position -1, so it sorts before
// any row, and two missing bookmarks are equal.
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

// Searches the view from its start for the first row whose key fields all match, fetching more
// rows as needed, and scrolls there. Returns false without scrolling when the source ends with no
// match. With several key fields, values is a list in the same order as the names.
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
        // On a unidirectional data set FetchMore replaces the view with the current row plus the
        // new ones, so the scan restarts at 0.
        if (m_unidirectional)
            i = 0;
    }
}

// Works like Locate with exact, case-sensitive matching, but returns the result fields of the
// matching row without moving the cursor. Returns one value for one result field, a list for
// several, and null when nothing matches.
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
        // A unidirectional data set is searched only in the rows already in view.
        if (m_unidirectional || !FetchMore())
            return {};
    }
}

// Starts key entry: field writes go to a new, all-null key buffer until GotoKey.
void TDataSet::SetKey()
{
    CheckActive();
    CheckBrowseMode();
    d->keyBuffer = QVector<QVariant>(d->slotCount);
    SetState(dsSetKey);
}

// Locates with the key buffer's values for the index's fields: IndexFieldNames, else the fields of
// the active index named IndexName. Any ':' suffix is dropped from each name.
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
    // Set-key state ends before the search, and it also ends when no index is active.
    SetState(dsBrowse);
    if (names.isEmpty())
        DatabaseError(QStringLiteral("No index currently active"));
    return Locate(names.join(QLatin1Char(';')), vals.size() == 1 ? vals[0] : QVariant(vals));
}

// Fills the key fields in index order from values, ignoring extra values and leaving missing ones
// null, then searches as GotoKey does.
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

// --- indexes -------------------------------------------------------------------------

void TDataSet::SetIndexFieldNames(const QString &v)
{
    // Reordering needs every row, so an open data set fetches them all before rebuilding.
    m_indexFieldNames = v;
    if (Active()) {
        CheckBrowseMode();
        FetchAll();
        Rebuild();
        DataEvent(nullptr);
    }
}

// Choosing an index by name clears IndexFieldNames, which would otherwise win over it in Rebuild.
void TDataSet::SetIndexName(const QString &v)
{
    m_indexName = v;
    if (!v.isEmpty())
        m_indexFieldNames.clear();
    IndexesChanged();
}

// Appends an index description. Nothing is rebuilt until IndexesChanged is called.
TADIndex &TDataSet::AddIndex(const QString &name, const QString &fields, TIndexOptions options)
{
    TADIndex ix;
    ix.Name = name;
    ix.Fields = fields;
    ix.Options = options;
    m_indexes.push_back(ix);
    return m_indexes.back();
}

// A selected, active index becomes the order only when no index name is set yet, and the first
// such index wins.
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
    // The old master's connection is dropped before the new one is made, so only one master drives
    // the range.
    QObject::disconnect(m_masterLink);
    m_masterSource = v;
    if (v)
        m_masterLink = connect(v, &TDataSource::dataChanged, this, [this](TField *field) {
            // Only whole-record changes of the master (a null field) rebuild the view.
            // inMasterChange keeps a change that loops back through this data set from
            // re-entering.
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

// The master's current values of MasterFields, in order. The list is empty when there is no open
// master.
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

// An unfinished edit or insert is cancelled. Every row is then fetched and the view rebuilt for
// the master's current record, starting at the first row.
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
    // Takes effect at once on an open data set. Turning the filter off rebuilds the view with
    // every row again.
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

// A new handler re-filters only when filtering is already on.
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
    // The record number is the fallback when there is no key or the keyed record is gone.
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
        // A key with a null value cannot find the row again, so the record number is used instead.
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
        // A number past the new end lands on the last row: record 10 of a view now 7 long goes to
        // record 7.
        d->cur = std::min(recNo, int(d->view.size())) - 1;
    }
    // BOF is set when the cursor is on the first row or there is none.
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
    // Write mode starts from an empty blob. Read and read-write modes start from the field's
    // current bytes.
    BlobStream(TField *field, TBlobStreamMode mode) : m_field(field), m_mode(mode)
    {
        if (mode != bmWrite)
            m_data = field->AsBytes();
        setBuffer(&m_data);
        open(mode == bmRead ? QIODevice::ReadOnly : QIODevice::ReadWrite);
        if (mode == bmWrite)
            m_data.clear();
    }

    // A destructor must not throw, so a failure to store the bytes is logged instead.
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
            // The bytes are copied before QBuffer::close and then given to the field. A field
            // deleted in the meantime is skipped, since QPointer turns null.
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

// Read mode works in any open state. Write modes need edit or insert, because closing the stream
// writes to the field. The caller owns the stream, and destroying it stores the bytes.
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
