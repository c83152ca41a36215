/*
 * Implements a dataset that reads its rows through one select statement (m_select) and stores each
 * posted change through a short-lived TFbSQL built from the insert, modify or delete text. Ready
 * attaches the database and starts the transaction only when needed, before any statement runs.
 * Watch keeps the dataset registered as a client of at most one transaction, so TransactionEnding
 * can fetch the remaining rows before the cursor dies and TransactionEnded can report whether
 * stored changes stayed. Setting another database, transaction or select text closes the dataset
 * first.
 */
#include "FbClientDataSet.h"

namespace platform {

TFbDataSet::TFbDataSet(QObject *owner) : TDataSet(owner)
{
}

TFbDataSet::~TFbDataSet()
{
    // Unregisters before closing, so the transaction keeps no pointer to a dataset that is being
    // destroyed.
    Watch(nullptr);
    try {
        Close();
    } catch (...) {
        // Nothing may raise from a destructor.
    }
}

void TFbDataSet::SetDatabase(TFbDatabase *database)
{
    if (database == m_database)
        return;
    // Closing first keeps an open cursor from running on a database other than the one the dataset
    // names.
    Close();
    m_database = database;
    m_select.SetDatabase(database);
}

TFbTransaction *TFbDataSet::Transaction() const
{
    if (m_transaction)
        return m_transaction;
    return m_database ? m_database->DefaultTransaction() : nullptr;
}

void TFbDataSet::SetTransaction(TFbTransaction *transaction)
{
    if (transaction == m_transaction)
        return;
    Close();
    m_transaction = transaction;
}

void TFbDataSet::SetSQL(const QStringList &sql)
{
    if (sql == m_sql)
        return;
    Close();
    m_sql = sql;
}

TParams &TFbDataSet::Params()
{
    // The list is rebuilt only when the text differs from the text it was last built from;
    // unchanged text returns the same list with its values.
    const QString text = SQLText();
    if (text != m_paramsText) {
        TParams fresh;
        int position = 0;
        for (const TParamMarker &marker : ParamMarkers(text)) {
            // Every marker counts, repeats included: in "A = :X OR B = :X AND C = :Y" X gets
            // position 1 and Y position 3.
            ++position;
            if (fresh.FindParam(marker.Name))
                continue;
            TParam &p = fresh.Add(marker.Name);
            p.SetPosition(position);
        }
        // Values already set are assigned onto the fresh list before it replaces the old one.
        fresh.AssignValues(m_params);
        m_params = fresh;
        m_paramsText = text;
    }
    return m_params;
}

void TFbDataSet::Ready()
{
    if (!m_database)
        throw EFbError(QStringLiteral("The dataset has no database"));
    if (!m_database->Connected())
        m_database->Open();
    TFbTransaction *tr = Transaction();
    if (!tr)
        throw EFbError(QStringLiteral("The dataset has no transaction"));
    if (!tr->Active())
        tr->StartTransaction();
    // The select gets the transaction here, so both InternalOpen and ExecSQL run on it.
    m_select.SetTransaction(tr);
}

void TFbDataSet::BindParams(TFbSQL &statement)
{
    TParams &params = Params();
    const QStringList names = statement.ParamNames();
    // Binds in the prepared statement's own parameter order, looking each name up in Params, so a
    // name used twice gets the same value each time.
    for (int i = 0; i < names.size(); ++i) {
        const TParam &p = params.ParamByName(names[i]);
        statement.SetParam(i, p.Value(), p.DataType());
    }
}

void TFbDataSet::Watch(TFbTransaction *transaction)
{
    // Setting the same transaction again returns early, so AddClient is not repeated for it.
    if (m_watched == transaction)
        return;
    if (m_watched)
        m_watched->RemoveClient(this);
    m_watched = transaction;
    if (transaction)
        transaction->AddClient(this);
}

void TFbDataSet::InternalOpen()
{
    Ready();
    m_select.SetSQL(SQLText());
    BindParams(m_select);
    m_select.ExecQuery();
    // Watching starts only after the query ran, so a failed open leaves no registration behind.
    Watch(Transaction());
    // Definitions whose count matches the result's columns are kept across reopens; otherwise they
    // are rebuilt from the columns.
    if (FieldDefs().Count() == 0 || FieldDefs().Count() != m_select.FieldCount()) {
        FieldDefs().Clear();
        for (const FbColumn &c : m_select.Columns()) {
            TFieldDef &def = FieldDefs().Add(c.name, c.FieldType(), c.Size(), !c.nullable);
            // A NUMERIC(10,2) column reports scale -2 and gets Scale 2; a column with scale 0 or
            // above gets 0.
            def.Scale = c.scale < 0 ? -c.scale : 0;
            def.OriginTable = c.relation;
            def.OriginColumn = c.fieldName;
        }
    }
}

bool TFbDataSet::InternalFetch(int count, std::vector<QVector<QVariant>> &rows)
{
    // After TransactionEnding closed the cursor, fetching yields nothing more.
    if (!m_select.Open())
        return false;
    return m_select.FetchRows(count, rows);
}

void TFbDataSet::InternalClose()
{
    m_select.Close();
    Watch(nullptr);
}

void TFbDataSet::TransactionEnding()
{
    // The rows stay readable: fetch what is left before the cursor dies. Still
    // watching: the end's outcome decides what becomes of the stored changes.
    if (Active() && !SourceEof())
        FetchAll();
    m_select.Close();
}

void TFbDataSet::TransactionEnded(bool committed)
{
    // Ended for good, not retained: nothing to watch until the next stored change.
    if (m_watched && !m_watched->Active())
        Watch(nullptr);
    StoreTransactionEnded(committed);
}

bool TFbDataSet::StoreInTransaction() const
{
    const TFbTransaction *tr = Transaction();
    // Under autocommit each statement makes its change lasting by itself, so nothing counts as
    // held in the transaction.
    return tr && tr->Active() && !tr->AutoCommit();
}

void TFbDataSet::ExecSQL()
{
    Ready();
    m_select.SetSQL(SQLText());
    BindParams(m_select);
    m_select.ExecQuery();
    m_rowsAffected = m_select.RowsAffected();
    m_select.Close();
}

void TFbDataSet::InternalApply(const TRecordChange &change)
{
    // Any kind other than insert or modify takes the delete text.
    const QStringList &lines = change.Kind == ukInsert ? m_insertSql
                               : change.Kind == ukModify ? m_modifySql : m_deleteSql;
    const QString text = lines.join(u'\n').trimmed();
    if (text.isEmpty()) {
        EFbError error(QStringLiteral("Cannot modify a read-only dataset"));
        error.SetUserText(QStringLiteral("Bu listede kayıt değiştirilemez, eklenemez ya da silinemez."), {});
        throw error;
    }
    Ready();
    // Told when the transaction ends, so that a rollback leaves the change to store again.
    Watch(Transaction());
    TFbSQL statement;
    statement.SetDatabase(m_database);
    statement.SetTransaction(Transaction());
    statement.SetSQL(text);
    // Prepared apart from running it: a link lost while preparing stored nothing.
    statement.Prepare();
    const QStringList names = statement.ParamNames();
    for (int i = 0; i < names.size(); ++i) {
        QString name = names[i];
        // ":OLD_PRICE" binds the PRICE field's value before the change; a delete binds only old
        // values, having no new ones.
        const bool old = name.startsWith(QStringLiteral("OLD_"), Qt::CaseInsensitive);
        if (old)
            name = name.mid(4);
        const int def = FieldDefs().IndexOf(name);
        // An unknown field raises before the statement runs.
        if (def < 0)
            throw EFbError(QStringLiteral("Field '%1' not found").arg(name));
        const QVector<QVariant> &values = old || change.Kind == ukDelete ? change.OldValues : change.NewValues;
        statement.SetParam(i, values.value(def), FieldDefs()[def].DataType);
    }
    // In an autocommit transaction the statement makes its change lasting by itself.
    const bool lastsAtOnce = Transaction() && Transaction()->AutoCommit();
    try {
        statement.ExecQuery();
    } catch (const EFbError &e) {
        // Under autocommit a lost link may already have stored the change, so that case is
        // reported as an unknown outcome; every other error is raised as it came.
        if (lastsAtOnce && e.LinkLost())
            RaiseOutcomeUnknown(e);
        throw;
    }
    m_rowsAffected = statement.RowsAffected();
    // A change that found no row is no change: the record was changed or deleted.
    if (change.Kind != ukInsert && m_rowsAffected == 0) {
        EFbError error(QStringLiteral("The record to change was not found; another user may have changed or deleted it"));
        error.SetUserText(QStringLiteral("Değiştirilecek kayıt bulunamadı; başka bir kullanıcı kaydı bu arada "
                                         "değiştirmiş ya da silmiş olabilir."),
                          {});
        throw error;
    }
}

} // namespace platform
