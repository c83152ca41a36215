/*
 * Implements a database connection, its transaction object and a query dataset over an abstract
 * SQL engine. TADConnection owns the engine wrapped so that every server call of the engine and
 * its statements passes through LinkWatch, which times calls for the keep-alive and reports a link
 * failure to NoteLinkLost; a lost link is let go of by ReleaseLostLink at the next connect or
 * disconnect. The connection keeps weak pointers to its attached TADQuery datasets and tells them
 * when a transaction ended or its outcome became unknown. TADQuery prepares its SQL with parameter
 * markers rewritten, turns result columns into field definitions, and writes record changes back
 * as generated INSERT, UPDATE and DELETE statements, keeping the prepared ones per text.
 */
#include "SqlConnection.h"

#include <QSet>

#include <algorithm>
#include <chrono>

namespace platform {

// ---------------------------------------------------------------------------------
// TADTransaction
// ---------------------------------------------------------------------------------

TADTransaction::TADTransaction(QObject *owner) : QObject(owner) {}

TADTransaction::~TADTransaction() = default;

// Throws rather than returning null, so each forwarding method below can chain on it.
TADConnection &TADTransaction::Checked() const
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("The transaction has no connection"));
    return *m_connection;
}

// A transaction without a connection, or whose connection is down, counts as inactive instead of
// throwing.
bool TADTransaction::Active() const
{
    return m_connection && m_connection->InTransaction();
}

// Only a non-default isolation is passed on; it is stored on the connection too, so it stays for
// later transactions there.
void TADTransaction::StartTransaction()
{
    TADConnection &c = Checked();
    if (m_isolation != xiEngineDefault)
        c.SetIsolation(m_isolation);
    c.StartTransaction();
}

void TADTransaction::Commit() { Checked().Commit(); }
void TADTransaction::CommitRetaining() { Checked().CommitRetaining(); }
void TADTransaction::Rollback() { Checked().Rollback(); }
void TADTransaction::RollbackRetaining() { Checked().RollbackRetaining(); }

// ---------------------------------------------------------------------------------
// TADConnection
// ---------------------------------------------------------------------------------

TADConnection::TADConnection(QObject *owner) : QObject(owner)
{
    // Each connection starts with its own transaction object, a child QObject, which
    // SetTransaction(nullptr) falls back to.
    m_ownTransaction = new TADTransaction(this);
    m_ownTransaction->SetConnection(this);
    m_transaction = m_ownTransaction;
}

// Disconnecting can throw from the engine or a handler; a destructor must not let that escape, so
// it is only traced. Surviving datasets then lose their connection pointer so they never reach the
// destroyed object.
TADConnection::~TADConnection()
{
    try {
        SetConnected(false);
    } catch (const std::exception &e) {
        qWarning("Closing the database connection failed: %s", e.what());
    }
    for (const QPointer<TADQuery> &q : m_dataSets)
        if (q)
            q->m_connection = nullptr;
}

// An explicit driver name wins over the DriverId line of the parameters; the settings are read
// under the same mutex that guards the engine pointer.
QString TADConnection::DriverName() const
{
    const std::lock_guard<std::mutex> lock(m_engineMutex);
    return m_driverName.isEmpty() ? ParamValue(m_params, QStringLiteral("DriverId")) : m_driverName;
}

void TADConnection::SetDriverName(const QString &v)
{
    const std::lock_guard<std::mutex> lock(m_engineMutex);
    m_driverName = v;
}

QStringList TADConnection::Params() const
{
    const std::lock_guard<std::mutex> lock(m_engineMutex);
    return m_params;
}

void TADConnection::SetParams(const QStringList &v)
{
    const std::lock_guard<std::mutex> lock(m_engineMutex);
    m_params = v;
}

// Replaces the first line whose name before "=" matches in any case, rewriting it in the given
// spelling, otherwise appends: "user = a" with SetParam("User", "b") becomes "User=b".
void TADConnection::SetParam(const QString &name, const QString &value)
{
    const std::lock_guard<std::mutex> lock(m_engineMutex);
    for (QString &line : m_params) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            line = name + QLatin1Char('=') + value;
            return;
        }
    }
    m_params << name + QLatin1Char('=') + value;
}

// A link marked lost counts as disconnected even while the engine object still reports itself
// open.
bool TADConnection::Connected() const
{
    return m_engine && !m_linkLost && m_engine->IsOpen();
}

// ---------------------------------------------------------------------------------
// The watch over a connection's engine: every call of the engine and of its statements
// goes through it, and a failure that says the link broke is noted on the connection
// before it is raised on.
// ---------------------------------------------------------------------------------

struct LinkWatch
{
    // Weak, so a watch kept by a statement that outlives its connection neither times nor reports
    // anything.
    QPointer<TADConnection> connection;

    // Returns whatever call returns, so it wraps void and value-returning engine calls alike.
    template <typename F>
    auto operator()(F &&call) const -> decltype(call())
    {
        // Timed for the keep-alive, which looks for a call waiting on a dead link.
        struct Timed
        {
            TADConnection *c;
            // Nested watched calls count once; see CallStarted.
            explicit Timed(TADConnection *c) : c(c) { if (c) c->CallStarted(); }
            ~Timed() { if (c) c->CallEnded(); }
        } timed(connection.data());
        try {
            return call();
        } catch (const ESqlEngineError &e) {
            // The exception is rethrown unchanged; an EOutcomeUnknown tells the connection the
            // server may have applied the call.
            if (e.LinkLost() && connection)
                connection->NoteLinkLost(e.message(), dynamic_cast<const EOutcomeUnknown *>(&e) != nullptr);
            throw;
        }
    }
};

namespace {

// Routes the statement calls that talk to the server through the watch; getters of metadata and
// results go straight to the inner statement.
class WatchedStatement : public TSqlStatement
{
public:
    WatchedStatement(std::unique_ptr<TSqlStatement> inner, const LinkWatch &watch)
        : m_inner(std::move(inner)), m_watch(watch) {}

    void Execute(const std::vector<TSqlValue> &values) override { m_watch([&] { m_inner->Execute(values); }); }
    bool HasResultSet() const override { return m_inner->HasResultSet(); }
    QVector<TSqlColumn> Columns() const override { return m_inner->Columns(); }
    bool Fetch(int count, std::vector<QVector<QVariant>> &rows) override
    {
        return m_watch([&] { return m_inner->Fetch(count, rows); });
    }
    qint64 RowsAffected() const override { return m_inner->RowsAffected(); }
    qint64 LastInsertRowId() const override { return m_inner->LastInsertRowId(); }
    void CloseCursor() override { m_watch([&] { m_inner->CloseCursor(); }); }
    void SetParamNames(const QStringList &names) override { m_inner->SetParamNames(names); }

private:
    std::unique_ptr<TSqlStatement> m_inner;
    LinkWatch m_watch;
};

class WatchedEngine : public TSqlEngine
{
public:
    WatchedEngine(std::unique_ptr<TSqlEngine> inner, const LinkWatch &watch)
        : m_inner(std::move(inner)), m_watch(watch) {}

    QString DriverName() const override { return m_inner->DriverName(); }
    // Open, Close and AbortLink are not watched, so their failures never mark the link lost.
    void Open(const QStringList &params) override { m_inner->Open(params); }
    void Close() override { m_inner->Close(); }
    bool IsOpen() const override { return m_inner->IsOpen(); }
    std::unique_ptr<TSqlStatement> Prepare(const QString &sql) override
    {
        // Prepare is itself watched, and its statement gets the same watch, so later execute and
        // fetch failures are noticed too.
        return std::make_unique<WatchedStatement>(m_watch([&] { return m_inner->Prepare(sql); }), m_watch);
    }
    void StartTransaction() override { m_watch([&] { m_inner->StartTransaction(); }); }
    bool InTransaction() const override { return m_inner->InTransaction(); }
    void Commit() override { m_watch([&] { m_inner->Commit(); }); }
    void Rollback() override { m_watch([&] { m_inner->Rollback(); }); }
    void CommitRetaining() override { m_watch([&] { m_inner->CommitRetaining(); }); }
    void RollbackRetaining() override { m_watch([&] { m_inner->RollbackRetaining(); }); }
    void SetIsolation(TSqlIsolation isolation) override { m_inner->SetIsolation(isolation); }
    QStringList PrimaryKeyColumns(const QString &table) override
    {
        return m_watch([&] { return m_inner->PrimaryKeyColumns(table); });
    }
    QString LastErrorText() const override { return m_inner->LastErrorText(); }
    void AbortLink() override { m_inner->AbortLink(); }

private:
    std::unique_ptr<TSqlEngine> m_inner;
    LinkWatch m_watch;
};

} // namespace

// The old engine moves into a local and is destroyed after the lock is released, so its teardown
// runs outside the mutex. Installing any engine, or none, clears the lost-link state.
void TADConnection::SetEngine(std::unique_ptr<TSqlEngine> engine)
{
    std::unique_ptr<TSqlEngine> old;
    {
        const std::lock_guard<std::mutex> lock(m_engineMutex);
        old = std::move(m_engine);
        m_engine = std::move(engine);
    }
    m_linkLost = false;
    m_lossReported = false;
    m_lostInTransaction = false;
}

void TADConnection::AbortLink()
{
    const std::lock_guard<std::mutex> lock(m_engineMutex);
    if (m_engine)
        m_engine->AbortLink();
}

namespace {

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void TADConnection::CallStarted()
{
    // Only the outermost call of a nesting gets a new number and start time; inner calls just
    // deepen the count.
    if (m_callDepth++ > 0)
        return;
    ++m_callNumber;
    // At least 1, because a start of 0 means no call is running to CallWaiting.
    m_callStartedMs = std::max<qint64>(1, SteadyMs());
}

void TADConnection::CallEnded()
{
    if (--m_callDepth == 0)
        m_callStartedMs = 0;
}

// A start of 0 gives the default result; otherwise the result carries the outermost call's number,
// which stays the same for one long call and changes with each new one, and how long it has waited
// so far.
TADConnection::WaitingCall TADConnection::CallWaiting() const
{
    WaitingCall call;
    const quint64 number = m_callNumber.load();
    const qint64 started = m_callStartedMs.load();
    if (started == 0)
        return call;
    call.Number = number;
    call.WaitedMs = std::max<qint64>(0, SteadyMs() - started);
    return call;
}

void TADConnection::NoteLinkLost(const QString &message, bool outcomeUnknown)
{
    // Reported once per link: the handler may run an event loop, in which other calls
    // on this connection fail the same way.
    if (m_lossReported || !m_engine)
        return;
    m_lossReported = true;
    // Taken before the handler runs, while the engine still reports the transaction it had.
    m_lostInTransaction = m_engine->InTransaction();
    m_lostWithOutcomeUnknown = outcomeUnknown || m_committing;
    if (m_committing) {
        // The commit may have reached the server: what it held is neither stored nor
        // undone as far as anyone here can tell, and must not be applied again.
        m_lostInTransaction = false;
        TellDataSetsOutcomeUnknown();
    }
    // From here on the link counts as lost, whatever the handler does.
    struct MarkLost
    {
        bool &lost;
        // Set in a destructor, so it happens even when the handler throws.
        ~MarkLost() { lost = true; }
    } mark{m_linkLost};
    DoConnectionLost(message);
}

void TADConnection::DoConnectionLost(const QString &Message)
{
    if (m_onConnectionLost)
        m_onConnectionLost(this, Message);
}

// Datasets drop their prepared statements first, so none outlives the engine that is closed and
// destroyed below.
void TADConnection::ReleaseLostLink()
{
    if (!m_engine)
        return;
    m_linkLost = true;
    const auto dataSets = m_dataSets;
    for (const QPointer<TADQuery> &q : dataSets)
        if (q)
            q->Unprepare();
    // The server undid the transaction when the link went.
    if (m_lostInTransaction)
        TellDataSetsTransactionEnded(false);
    // Closing a dead link may fail; the failure is traced and the engine discarded anyway.
    try {
        m_engine->Close();
    } catch (const std::exception &e) {
        qWarning("Letting go of a lost database link: %s", e.what());
    }
    SetEngine(nullptr);
}

void TADConnection::SetConnected(bool value)
{
    // Disconnecting also lets go of a lost link, which no longer counts as connected.
    if (value ? Connected() : !m_engine)
        return;
    // The raw engine is opened and given a non-default isolation before it is wrapped and
    // installed, so a failing Open throws with no engine installed and the connection stays
    // disconnected.
    if (value) {
        if (m_beforeConnect)
            m_beforeConnect(this);
        ReleaseLostLink();
        std::unique_ptr<TSqlEngine> engine = CreateSqlEngine(DriverName());
        engine->Open(Params());
        if (m_isolation != xiEngineDefault)
            engine->SetIsolation(m_isolation);
        SetEngine(std::make_unique<WatchedEngine>(std::move(engine), LinkWatch{this}));
        m_lostWithOutcomeUnknown = false;
        if (m_afterConnect)
            m_afterConnect(this);
        return;
    }
    if (m_beforeDisconnect)
        m_beforeDisconnect(this);
    // Iterates over a copy, so datasets that attach or detach during the loop don't disturb it.
    const auto dataSets = m_dataSets;
    if (!Connected()) {
        // A lost link: nothing is asked of the server any more.
        ReleaseLostLink();
        for (const QPointer<TADQuery> &q : dataSets)
            if (q)
                q->Close();
    } else {
        // Datasets let go of their statements before the engine goes.
        for (const QPointer<TADQuery> &q : dataSets)
            if (q) {
                q->Close();
                q->Unprepare();
            }
        // Even when Close throws the engine is dropped, leaving the connection disconnected; the
        // error goes to the caller and the after-disconnect handler is skipped.
        try {
            m_engine->Close();
        } catch (...) {
            SetEngine(nullptr);
            throw;
        }
        SetEngine(nullptr);
    }
    if (m_afterDisconnect)
        m_afterDisconnect(this);
}

// Null restores the connection's own transaction; a transaction without a connection is bound to
// this one, one bound elsewhere keeps its connection.
void TADConnection::SetTransaction(TADTransaction *t)
{
    m_transaction = t ? t : m_ownTransaction;
    if (t && !t->Connection())
        t->SetConnection(this);
}

TSqlEngine &TADConnection::Engine() const
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("The connection is not active"));
    return *m_engine;
}

bool TADConnection::InTransaction() const
{
    return Connected() && m_engine->InTransaction();
}

void TADConnection::StartTransaction()
{
    Engine().StartTransaction();
}

// Reads each open dataset to its end, so the rows they hold are complete before the transaction
// ends.
void TADConnection::FetchAllDataSets()
{
    const auto dataSets = m_dataSets;
    for (const QPointer<TADQuery> &q : dataSets)
        if (q && q->Active())
            q->FetchAll();
}

void TADConnection::TellDataSetsTransactionEnded(bool committed)
{
    const auto dataSets = m_dataSets;
    for (const QPointer<TADQuery> &q : dataSets)
        if (q)
            q->StoreTransactionEnded(committed);
}

void TADConnection::TellDataSetsOutcomeUnknown()
{
    const auto dataSets = m_dataSets;
    for (const QPointer<TADQuery> &q : dataSets)
        if (q)
            q->StoreOutcomeUnknown();
}

// m_committing tells NoteLinkLost that a link lost now leaves the commit's outcome unknown; a link
// failure here goes to RaiseOutcomeUnknown, and the rethrow covers the case where that returns.
// Datasets hear of a committed transaction only after success.
void TADConnection::RunCommit(const std::function<void()> &commit)
{
    m_committing = true;
    try {
        commit();
    } catch (const ESqlEngineError &e) {
        m_committing = false;
        if (e.LinkLost())
            RaiseOutcomeUnknown(e);
        throw;
    } catch (...) {
        m_committing = false;
        throw;
    }
    m_committing = false;
    TellDataSetsTransactionEnded(true);
}

void TADConnection::Commit()
{
    TSqlEngine &e = Engine();
    FetchAllDataSets();
    RunCommit([&] { e.Commit(); });
}

void TADConnection::CommitRetaining()
{
    TSqlEngine &e = Engine();
    RunCommit([&] { e.CommitRetaining(); });
}

void TADConnection::Rollback()
{
    TSqlEngine &e = Engine();
    FetchAllDataSets();
    // Whether or not the engine managed to say so, nothing of the transaction stayed.
    try {
        e.Rollback();
    } catch (...) {
        TellDataSetsTransactionEnded(false);
        throw;
    }
    TellDataSetsTransactionEnded(false);
}

void TADConnection::RollbackRetaining()
{
    TSqlEngine &e = Engine();
    try {
        e.RollbackRetaining();
    } catch (...) {
        TellDataSetsTransactionEnded(false);
        throw;
    }
    TellDataSetsTransactionEnded(false);
}

void TADConnection::SetIsolation(TSqlIsolation v)
{
    m_isolation = v;
    if (Connected())
        m_engine->SetIsolation(v);
}

namespace {

// Values for the markers of sql: one per distinct name, in order of first occurrence.
std::vector<TSqlValue> positionalValues(const QVector<TParamMarker> &markers, const QVariantList &values)
{
    // Collects distinct names case-blind in order of first use: markers a, B, A give the names a
    // and B.
    QStringList names;
    for (const TParamMarker &m : markers) {
        bool known = false;
        for (const QString &n : names)
            known = known || n.compare(m.Name, Qt::CaseInsensitive) == 0;
        if (!known)
            names << m.Name;
    }
    // Values go per distinct name, not per marker: "x = :id OR y = :id" takes one value.
    if (values.size() != names.size())
        throw EDatabaseError(QStringLiteral("The statement has %1 parameters, %2 values were given")
                                 .arg(names.size())
                                 .arg(values.size()));
    std::vector<TSqlValue> out;
    for (const TParamMarker &m : markers) {
        int i = 0;
        // Always found, since names was built from these same markers.
        while (names[i].compare(m.Name, Qt::CaseInsensitive) != 0)
            ++i;
        // Goes through TParam so a value gets the data type a query parameter set to it would get.
        TParam p;
        p.SetValue(values[i]);
        out.push_back({p.DataType(), p.Value()});
    }
    return out;
}

QStringList markerNames(const QVector<TParamMarker> &markers)
{
    QStringList names;
    for (const TParamMarker &m : markers)
        names << m.Name;
    return names;
}

} // namespace

// Prepares, runs and discards a one-off statement; a name used twice binds its value at both
// places.
qint64 TADConnection::ExecSQL(const QString &sql, const QVariantList &values)
{
    const QVector<TParamMarker> markers = ParamMarkers(sql);
    std::unique_ptr<TSqlStatement> st = Engine().Prepare(ReplaceParamMarkers(sql, markers));
    st->SetParamNames(markerNames(markers));
    st->Execute(positionalValues(markers, values));
    const qint64 rows = st->RowsAffected();
    st->CloseCursor();
    return rows;
}

// Only the first column of the first row counts; no row gives an invalid QVariant.
QVariant TADConnection::ExecSQLScalar(const QString &sql, const QVariantList &values)
{
    const QVector<TParamMarker> markers = ParamMarkers(sql);
    std::unique_ptr<TSqlStatement> st = Engine().Prepare(ReplaceParamMarkers(sql, markers));
    st->SetParamNames(markerNames(markers));
    st->Execute(positionalValues(markers, values));
    QVariant result;
    if (st->HasResultSet()) {
        std::vector<QVector<QVariant>> rows;
        st->Fetch(1, rows);
        if (!rows.empty() && !rows[0].isEmpty())
            result = rows[0][0];
    }
    st->CloseCursor();
    return result;
}

QList<TADQuery *> TADConnection::DataSets() const
{
    QList<TADQuery *> out;
    for (const QPointer<TADQuery> &q : m_dataSets)
        if (q)
            out << q.data();
    return out;
}

void TADConnection::AttachDataSet(TADQuery *q)
{
    m_dataSets.append(QPointer<TADQuery>(q));
}

// Also sweeps out pointers to datasets destroyed meanwhile.
void TADConnection::DetachDataSet(TADQuery *q)
{
    m_dataSets.removeAll(QPointer<TADQuery>(q));
    m_dataSets.removeAll(QPointer<TADQuery>());
}

// ---------------------------------------------------------------------------------
// TADQuery
// ---------------------------------------------------------------------------------

TADQuery::TADQuery(QObject *owner) : TDataSet(owner)
{
    TDataSet::SetRowsetSize(50);
}

// Statements are dropped before detaching, while the connection and its engine are still
// reachable.
TADQuery::~TADQuery()
{
    try {
        Close();
    } catch (const std::exception &e) {
        qWarning("Closing a query failed: %s", e.what());
    }
    m_statement.reset();
    m_changeStatements.clear();
    if (m_connection)
        m_connection->DetachDataSet(this);
}

// Closing and unpreparing first frees the statement prepared on the old connection's engine before
// the pointer changes.
void TADQuery::SetConnection(TADConnection *c)
{
    if (c == m_connection)
        return;
    Close();
    Unprepare();
    if (m_connection)
        m_connection->DetachDataSet(this);
    m_connection = c;
    if (c)
        c->AttachDataSet(this);
}

// A query's own transaction wins; otherwise the connection's current one, or none without a
// connection.
TADTransaction *TADQuery::Transaction() const
{
    if (m_transaction)
        return m_transaction;
    return m_connection ? m_connection->Transaction() : nullptr;
}

void TADQuery::SetSQL(const QStringList &v)
{
    Close();
    Unprepare();
    m_sql = v;
    ParseParams();
}

void TADQuery::SetSQLText(const QString &v)
{
    SetSQL(v.split(QLatin1Char('\n')));
}

// Rebuilds the parameter list only when the text changed, one parameter per distinct name, then
// takes values over from the old list with AssignValues.
void TADQuery::ParseParams()
{
    const QString text = SQLText();
    if (text == m_parsedText)
        return;
    TParams fresh;
    for (const TParamMarker &m : ParamMarkers(text))
        if (!fresh.FindParam(m.Name))
            fresh.Add(m.Name);
    fresh.AssignValues(m_params);
    m_params = fresh;
    m_parsedText = text;
}

TParams &TADQuery::Params()
{
    ParseParams();
    return m_params;
}

void TADQuery::SetUnidirectional(bool v)
{
    if (Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    SetUnidirectionalMode(v);
}

// Returns the text as the engine gets it, markers replaced, and fills markers for BoundValues.
QString TADQuery::StatementText(QVector<TParamMarker> &markers)
{
    ParseParams();
    const QString text = SQLText();
    markers = ParamMarkers(text);
    return ReplaceParamMarkers(text, markers);
}

// One value per marker in marker order, so a name used twice is bound twice.
std::vector<TSqlValue> TADQuery::BoundValues(const QVector<TParamMarker> &markers)
{
    std::vector<TSqlValue> out;
    for (const TParamMarker &m : markers) {
        const TParam &p = m_params.ParamByName(m.Name);
        out.push_back({p.DataType(), p.Value()});
    }
    return out;
}

// Opens the connection on demand; the prepared statement is reused while the rewritten text stays
// the same, so new parameter values alone never force a new prepare.
void TADQuery::Prepare()
{
    if (!m_connection)
        DatabaseError(QStringLiteral("No connection assigned"));
    if (!m_connection->Connected())
        m_connection->Open();
    QVector<TParamMarker> markers;
    const QString text = StatementText(markers);
    if (m_statement && text == m_preparedText)
        return;
    m_statement.reset();
    m_statement = m_connection->Engine().Prepare(text);
    m_statement->SetParamNames(markerNames(markers));
    m_preparedText = text;
}

void TADQuery::Unprepare()
{
    m_statement.reset();
    m_preparedText.clear();
    m_changeStatements.clear();
}

QString TADQuery::UpdateTable() const
{
    return m_updateTableName.isEmpty() ? FirstTableAfterFrom(SQLText()) : m_updateTableName;
}

void TADQuery::InternalOpen()
{
    // A detail query takes the master's values as its same-named parameters.
    if (MasterSource() && !MasterFields().isEmpty()) {
        const QVariantList values = MasterValues();
        const QStringList names = SplitFieldNames(MasterFields());
        ParseParams();
        // Master fields and values pair by position; extras on either side are ignored, as are
        // names without a same-named parameter.
        for (int i = 0; i < names.size() && i < values.size(); ++i)
            if (TParam *p = m_params.FindParam(names[i]))
                p->SetValue(values[i]);
    }
    Prepare();
    QVector<TParamMarker> markers;
    // Called again only for the markers; Prepare already parsed the text.
    StatementText(markers);
    m_statement->Execute(BoundValues(markers));
    // A statement without rows has already run by now; its cursor is closed before the error.
    if (!m_statement->HasResultSet()) {
        m_statement->CloseCursor();
        DatabaseError(QStringLiteral("The statement returns no rows"));
    }
    FieldDefs().Clear();
    const QString table = UpdateTable();
    QStringList keys;
    // Primary key columns are looked up only when an update table is known.
    if (!table.isEmpty())
        keys = m_connection->Engine().PrimaryKeyColumns(table);
    for (const TSqlColumn &c : m_statement->Columns()) {
        QString name = c.Name;
        // Duplicate column names get a numeric suffix: two columns "ID" become "ID" and "ID_1".
        for (int n = 1; FieldDefs().IndexOf(name) >= 0; ++n)
            name = c.Name + QLatin1Char('_') + QString::number(n);
        TFieldDef &def = FieldDefs().Add(name, c.DataType, c.Size);
        def.Precision = c.Precision;
        def.Scale = c.Scale;
        def.OriginTable = c.OriginTable;
        def.OriginColumn = c.OriginColumn;
        // A column without an origin table counts as the update table's; its origin column, or its
        // own name without one, is compared with every key column to set InKey.
        const bool sameTable = c.OriginTable.isEmpty() || c.OriginTable.compare(table, Qt::CaseInsensitive) == 0;
        const QString column = c.OriginColumn.isEmpty() ? c.Name : c.OriginColumn;
        if (sameTable)
            for (const QString &k : keys)
                def.InKey = def.InKey || k.compare(column, Qt::CaseInsensitive) == 0;
    }
}

bool TADQuery::InternalFetch(int count, std::vector<QVector<QVariant>> &rows)
{
    if (!m_statement)
        return false;
    return m_statement->Fetch(count, rows);
}

void TADQuery::InternalClose()
{
    if (m_statement)
        m_statement->CloseCursor();
}

// Re-executes the prepared statement with the current parameter values after closing its cursor
// and dropping the rows held; field definitions stay as they were.
void TADQuery::InternalRefresh()
{
    Prepare();
    m_statement->CloseCursor();
    ResetRows();
    QVector<TParamMarker> markers;
    StatementText(markers);
    m_statement->Execute(BoundValues(markers));
}

// Reopening binds the master's current values again through InternalOpen.
void TADQuery::MasterChanged()
{
    if (!Active())
        return;
    Close();
    Open();
}

// The error handler sees only EDatabaseError; the after-handler runs only on success.
void TADQuery::ExecSQL()
{
    if (m_beforeExecute)
        m_beforeExecute(this);
    try {
        Prepare();
        QVector<TParamMarker> markers;
        StatementText(markers);
        m_statement->Execute(BoundValues(markers));
        m_rowsAffected = m_statement->RowsAffected();
        m_statement->CloseCursor();
    } catch (EDatabaseError &e) {
        if (m_onExecuteError)
            m_onExecuteError(this, e);
        throw;
    }
    if (m_afterExecute)
        m_afterExecute(this);
}

void TADQuery::Open(const QString &sql)
{
    SetSQLText(sql);
    TDataSet::Open();
}

namespace {

bool isBlobType(TFieldType t)
{
    switch (t) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftWideMemo: case ftOraBlob:
    case ftOraClob: case ftTypedBinary: case ftStream:
        return true;
    default:
        return false;
    }
}

// NULL and invalid count as equal, and either differs from any real value, so changing NULL to 0
// counts as a change.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool na = !a.isValid() || a.isNull(), nb = !b.isValid() || b.isNull();
    if (na || nb)
        return na == nb;
    return a == b;
}

} // namespace

// Columns that can be written to table; each keeps its field-definition index, which is also its
// index into a change's value vectors.
std::vector<TADQuery::UpdateColumn> TADQuery::UpdateColumns(const QString &table)
{
    std::vector<UpdateColumn> columns;
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        const TFieldDef &def = FieldDefs()[i];
        if (!def.OriginTable.isEmpty() && def.OriginTable.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        TField *f = FindField(def.Name);
        if (!f || f->FieldKind() != fkData)
            continue;
        columns.push_back({i, def.OriginColumn.isEmpty() ? def.Name : def.OriginColumn, def.DataType, f->ProviderFlags()});
    }
    return columns;
}

void TADQuery::InternalApply(const TRecordChange &change)
{
    if (!m_connection)
        DatabaseError(QStringLiteral("No connection assigned"));
    const QString table = UpdateTable();
    if (table.isEmpty())
        DatabaseError(QStringLiteral("Cannot tell which table the changes go to"));

    using Column = UpdateColumn;
    const std::vector<Column> columns = UpdateColumns(table);
    std::vector<const Column *> keys;
    // Key columns identify the row; without any, every non-blob column flagged pfInWhere is used,
    // so the row is found by all its old values.
    for (const Column &c : columns)
        if (c.flags & pfInKey)
            keys.push_back(&c);
    if (keys.empty())
        for (const Column &c : columns)
            if (!isBlobType(c.type) && (c.flags & pfInWhere))
                keys.push_back(&c);

    QString sql;
    std::vector<TSqlValue> values;
    QStringList paramNames;
    // Old values locate the row; a NULL old value becomes IS NULL, since "= NULL" matches no row.
    // Its values are appended after those of SET, matching the order of the "?" marks in the text.
    auto where = [&]() {
        QStringList parts;
        for (const Column *c : keys) {
            const QVariant old = change.OldValues.value(c->def);
            if (!old.isValid() || old.isNull()) {
                parts << c->name + QStringLiteral(" IS NULL");
            } else {
                parts << c->name + QStringLiteral(" = ?");
                values.push_back({c->type, old});
                paramNames << c->name;
            }
        }
        if (parts.isEmpty())
            DatabaseError(QStringLiteral("No columns to find the row of table %1 by").arg(table));
        return QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    };

    if (change.Kind == ukInsert) {
        QStringList names, marks;
        for (const Column &c : columns) {
            const QVariant v = change.NewValues.value(c.def);
            // Inserts leave out NULL values so server defaults apply; with none left the text is
            // DEFAULT VALUES.
            if (!(c.flags & pfInUpdate) || !v.isValid() || v.isNull())
                continue;
            names << c.name;
            marks << QStringLiteral("?");
            values.push_back({c.type, v});
            paramNames << c.name;
        }
        sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    } else if (change.Kind == ukModify) {
        QStringList sets;
        for (const Column &c : columns) {
            const QVariant v = change.NewValues.value(c.def);
            // Only changed columns are set; a modification that changed none issues no statement.
            if (!(c.flags & pfInUpdate) || sameValue(v, change.OldValues.value(c.def)))
                continue;
            sets << c.name + QStringLiteral(" = ?");
            values.push_back({c.type, v});
            paramNames << c.name;
        }
        if (sets.isEmpty())
            return;
        sql = QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(QStringLiteral(", ")));
        sql += where();
    } else {
        sql = QStringLiteral("DELETE FROM %1").arg(table);
        sql += where();
    }

    // Texts differ only by which columns a change sets: a handful per dataset.
    constexpr size_t kMaxChangeStatements = 64;
    // When the cache is full and the text is new, the whole cache is emptied instead of evicting
    // one entry.
    if (m_changeStatements.size() >= kMaxChangeStatements && !m_changeStatements.count(sql))
        m_changeStatements.clear();
    // Looks up or creates an empty slot for the text; a failure below erases it again.
    std::unique_ptr<TSqlStatement> &st = m_changeStatements[sql];
    // Outside a transaction the statement makes its change lasting by itself.
    const bool lastsAtOnce = !m_connection->InTransaction();
    try {
        if (!st)
            st = m_connection->Engine().Prepare(sql);
        st->SetParamNames(paramNames);
        st->Execute(values);
    } catch (const ESqlEngineError &e) {
        // A statement that failed is prepared afresh next time.
        m_changeStatements.erase(sql);
        // Outside a transaction a link lost during execution may have made the change lasting, so
        // it becomes an outcome-unknown error; inside one, the plain error is raised on.
        if (lastsAtOnce && e.LinkLost())
            RaiseOutcomeUnknown(e);
        throw;
    } catch (...) {
        m_changeStatements.erase(sql);
        throw;
    }
    m_rowsAffected = st->RowsAffected();
    if (change.Kind == ukInsert)
        m_lastInsertRowId = st->LastInsertRowId();
    st->CloseCursor();
    // A change that reached no row was lost: someone else changed or deleted it.
    if (m_rowsAffected == 0)
        DatabaseError(QStringLiteral("Update failed: no row of table %1 matched the record (changed or deleted "
                                     "meanwhile)")
                          .arg(table),
                      QStringLiteral("Kayıt saklanamadı: %1 tablosunda bu kayıt bulunamadı; başka bir kullanıcı "
                                     "kaydı bu arada değiştirmiş ya da silmiş olabilir."),
                      {table});
}

// Asks the server, row by row through the key, whether each change with an unknown outcome took
// effect; without a table or key every such change stays unresolved and their count is returned.
int TADQuery::CheckUnknownOutcome()
{
    if (OutcomeUnknownCount() == 0)
        return 0;
    if (!m_connection)
        DatabaseError(QStringLiteral("No connection assigned"));
    if (!m_connection->Connected())
        m_connection->Open();
    const QString table = UpdateTable();
    const std::vector<UpdateColumn> columns = UpdateColumns(table);
    std::vector<const UpdateColumn *> keys;
    for (const UpdateColumn &c : columns)
        if (c.flags & pfInKey)
            keys.push_back(&c);
    // Without a key of its own a row cannot be told from its twin.
    if (table.isEmpty() || keys.empty())
        return OutcomeUnknownCount();
    QStringList names, conditions;
    for (const UpdateColumn &c : columns)
        names << c.name;
    for (const UpdateColumn *k : keys)
        conditions << k->name + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                            .arg(names.join(QStringLiteral(", ")), table, conditions.join(QStringLiteral(" AND ")));
    std::unique_ptr<TSqlStatement> st = m_connection->Engine().Prepare(sql);
    return ResolveUnknownOutcome([&](const TRecordChange &change) {
        // The key the server's row has when the change is there.
        const QVector<QVariant> &keyed = change.Kind == ukDelete ? change.OldValues : change.NewValues;
        std::vector<TSqlValue> values;
        QStringList paramNames;
        for (const UpdateColumn *k : keys) {
            const QVariant v = keyed.value(k->def);
            // A missing key value means the row can't be looked up, so the change counts as not
            // there.
            if (!v.isValid() || v.isNull())
                return false;
            values.push_back({k->type, v});
            paramNames << k->name;
        }
        st->SetParamNames(paramNames);
        st->Execute(values);
        std::vector<QVector<QVariant>> rows;
        st->Fetch(1, rows);
        st->CloseCursor();
        // A delete is there when no row has its key; an insert or modification needs the row.
        if (change.Kind == ukDelete)
            return rows.empty();
        if (rows.empty())
            return false;
        // Every value the change wrote must be there as written.
        for (size_t i = 0; i < columns.size(); ++i) {
            const UpdateColumn &c = columns[i];
            // Only values the statement actually wrote are compared: inserts skipped NULLs,
            // modifications skipped unchanged columns, and blobs are never compared.
            if (!(c.flags & pfInUpdate) || isBlobType(c.type))
                continue;
            const QVariant written = change.NewValues.value(c.def);
            if (change.Kind == ukInsert && (!written.isValid() || written.isNull()))
                continue;
            if (change.Kind == ukModify && sameValue(written, change.OldValues.value(c.def)))
                continue;
            // The row's values follow columns' order, because the SELECT lists the columns in that
            // order.
            if (!sameValue(rows[0].value(int(i)), written))
                return false;
        }
        return true;
    });
}

// With a reconcile handler set, the update-error handler is wrapped for this call only: the
// existing handler runs first and the reconcile handler is asked only when the action is still
// daFail; the previous handler comes back on return and on throw.
int TADQuery::DoApplyUpdates(int maxErrors)
{
    if (!m_onReconcileError)
        return TDataSet::DoApplyUpdates(maxErrors);
    const TUpdateErrorEvent saved = OnUpdateError();
    SetOnUpdateError([this, saved](TDataSet *ds, EDatabaseError &e, TUpdateKind kind, TDataAction &action) {
        if (saved)
            saved(ds, e, kind, action);
        if (action == daFail && m_onReconcileError)
            m_onReconcileError(ds, e, kind, action);
    });
    try {
        const int errors = TDataSet::DoApplyUpdates(maxErrors);
        SetOnUpdateError(saved);
        return errors;
    } catch (...) {
        SetOnUpdateError(saved);
        throw;
    }
}

} // namespace platform
