/*
 * Adapts the Firebird client classes to the data layer's engine interface. TFbEngine owns one
 * attachment and one shared transaction, and passes each of its calls through Guard, which keeps
 * the text of a raised database error as the last error. Every statement from Prepare is an
 * FbStatement: while the shared transaction is active it runs there, otherwise in a transaction of
 * its own that starts before each prepare or run and is committed when that succeeds (a select's
 * when its rows end or its cursor closes) or rolled back when it fails.
 */
#include "FbClientEngine.h"

namespace platform {

namespace {

class FbStatement : public TSqlStatement
{
public:
    FbStatement(TFbEngine &engine, const QString &sql) : m_engine(engine)
    {
        m_sql.SetDatabase(&engine.Database());
        m_sql.SetSQL(sql);
        // The statement's own transaction is on the engine's database and takes the shared
        // transaction's parameter lines, so it gets the same isolation.
        m_auto.SetDefaultDatabase(&engine.Database());
        m_auto.SetParams(engine.Transaction().Params());
        // Preparing needs a transaction: Begin picks one, and a failure rolls back the statement's
        // own one.
        engine.Guard([&] {
            Begin();
            try {
                m_sql.Prepare();
            } catch (...) {
                Fail();
                throw;
            }
            // Preparing changed nothing: a commit of it without an answer is a plain
            // lost link, not a change that may be stored.
            SucceedWithoutChanges();
        });
    }

    ~FbStatement() override
    {
        try {
            CloseCursor();
        } catch (...) {
            // Nothing may raise from a destructor; the transaction rolls back when freed.
        }
    }

    void SetParamNames(const QStringList &names) override { m_sql.SetParamLabels(names); }

    void Execute(const std::vector<TSqlValue> &values) override
    {
        m_engine.Guard([&] {
            // Closing first ends the previous run's cursor and commits its own transaction before
            // new values are bound.
            CloseCursor();
            // A count mismatch raises before any value is bound or any transaction starts.
            if (int(values.size()) != m_sql.ParamCount())
                throw EFbError(QStringLiteral("The statement expects %1 values, %2 given")
                                   .arg(m_sql.ParamCount()).arg(values.size()));
            for (size_t i = 0; i < values.size(); ++i)
                m_sql.SetParam(int(i), values[i].Value, values[i].DataType);
            Begin();
            try {
                m_sql.ExecQuery();
                const TFbStatementType type = m_sql.StatementType();
                // Selects have a result, and so do procedures that return columns; for these
                // RowsAffected is -1.
                m_hasResult = type == TFbStatementType::Select || type == TFbStatementType::SelectForUpdate
                              || (type == TFbStatementType::ExecProcedure && m_sql.FieldCount() > 0);
                m_rowsAffected = m_hasResult ? -1 : m_sql.RowsAffected();
            } catch (...) {
                Fail();
                throw;
            }
            // A select with rows left to fetch keeps its own transaction open; a run without a
            // result, or with an empty one, ends it at once.
            if (!m_hasResult || m_sql.Eof())
                Succeed();
        });
    }

    bool HasResultSet() const override { return m_hasResult; }

    QVector<TSqlColumn> Columns() const override
    {
        QVector<TSqlColumn> result;
        for (const FbColumn &c : m_sql.Columns())
            result.push_back(c.SqlColumn());
        return result;
    }

    bool Fetch(int count, std::vector<QVector<QVariant>> &rows) override
    {
        return m_engine.Guard([&] {
            if (!m_hasResult)
                return false;
            try {
                m_sql.FetchRows(count, rows);
            } catch (...) {
                Fail();
                throw;
            }
            // The call that reaches the end commits the own transaction and returns false, so a
            // fetch loop stops after it.
            if (m_sql.Eof()) {
                Succeed();
                return false;
            }
            return true;
        });
    }

    qint64 RowsAffected() const override { return m_rowsAffected; }

    void CloseCursor() override
    {
        m_sql.Close();
        // Closing a select early therefore ends its own transaction as well.
        Succeed();
    }

private:
    // The transaction the next run takes: the engine's while one is going, else a
    // transaction of this statement's own.
    void Begin()
    {
        TFbTransaction &shared = m_engine.Transaction();
        // The shared transaction is checked at each run, so a statement prepared outside
        // StartTransaction joins one begun later.
        if (shared.Active()) {
            m_sql.SetTransaction(&shared);
            return;
        }
        if (!m_auto.Active()) {
            // Parameters are copied again at each start, following an isolation changed since
            // construction.
            m_auto.SetParams(shared.Params());
            m_auto.StartTransaction();
        }
        m_sql.SetTransaction(&m_auto);
    }

    // Ends the statement's own transaction; its commit without an answer raises
    // EOutcomeUnknown, unless the statement only reads.
    void Succeed()
    {
        // A read stored nothing, so its unanswered commit is treated as a plain lost link rather
        // than an unknown outcome.
        if (ReadsOnly())
            SucceedWithoutChanges();
        else if (m_auto.Active())
            m_auto.Commit();
    }

    void SucceedWithoutChanges()
    {
        try {
            if (m_auto.Active())
                m_auto.Commit();
        } catch (const EOutcomeUnknown &e) {
            // The unknown outcome becomes an EFbError with SQL code -902 marked as a lost link,
            // keeping the engine's text and the user text.
            EFbError lost(e.EngineText(), -902);
            lost.SetLinkLost(true);
            lost.SetUserText(e.EngineUserText(), {});
            throw lost;
        }
    }

    bool ReadsOnly() const
    {
        const TFbStatementType type = m_sql.StatementType();
        return type == TFbStatementType::Select || type == TFbStatementType::SelectForUpdate;
    }

    void Fail()
    {
        // Rollback errors are swallowed so the error that caused the failure is the one raised.
        if (m_auto.Active()) {
            try {
                m_auto.Rollback();
            } catch (const EDatabaseError &) {
                // The first error is the one to report; the attachment may be gone.
            }
        }
    }

    TFbEngine &m_engine;
    mutable TFbSQL m_sql;
    TFbTransaction m_auto;
    bool m_hasResult = false;
    qint64 m_rowsAffected = -1;
};

} // namespace

TFbEngine::TFbEngine()
    : m_database(std::make_unique<TFbDatabase>()), m_transaction(std::make_unique<TFbTransaction>())
{
    // The shared transaction defaults to the engine's own attachment.
    m_transaction->SetDefaultDatabase(m_database.get());
}

TFbEngine::~TFbEngine()
{
    try {
        Close();
    } catch (...) {
        // The attachment is released either way.
    }
}

QStringList TFbEngine::TransactionParams(TSqlIsolation isolation)
{
    // Repeatable read and snapshot map to concurrency; every other isolation maps to read
    // committed, record version.
    switch (isolation) {
    case xiRepeatableRead:
    case xiSnapshot:
        return {QStringLiteral("concurrency"), QStringLiteral("nowait")};
    default:
        // Firebird has no dirty read; read committed is the nearest.
        return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
    }
}

void TFbEngine::Open(const QStringList &params)
{
    Guard([&] {
        // Opening while connected ignores the new parameters.
        if (m_database->Connected())
            return;
        m_database->SetDatabaseName(ParamValue(params, QStringLiteral("Database")));
        m_database->SetParams(params);
        // Isolation parameters are applied before each attach, replacing any set while closed.
        m_transaction->SetParams(TransactionParams(m_isolation));
        m_database->Open();
    });
}

void TFbEngine::Close()
{
    if (!m_database->Connected())
        return;
    // The data layer ends its transaction explicitly; an open one left over is undone.
    m_transaction->SetDefaultAction(TFbTransactionAction::taRollback);
    Guard([&] { m_database->Close(); });
}

bool TFbEngine::IsOpen() const
{
    return m_database->Connected();
}

std::unique_ptr<TSqlStatement> TFbEngine::Prepare(const QString &sql)
{
    return std::make_unique<FbStatement>(*this, sql);
}

void TFbEngine::StartTransaction()
{
    Guard([&] { m_transaction->StartTransaction(); });
}

bool TFbEngine::InTransaction() const
{
    return m_transaction->Active();
}

void TFbEngine::Commit()
{
    Guard([&] { m_transaction->Commit(); });
}

void TFbEngine::Rollback()
{
    Guard([&] { m_transaction->Rollback(); });
}

void TFbEngine::CommitRetaining()
{
    Guard([&] { m_transaction->CommitRetaining(); });
}

void TFbEngine::RollbackRetaining()
{
    Guard([&] { m_transaction->RollbackRetaining(); });
}

void TFbEngine::SetIsolation(TSqlIsolation isolation)
{
    m_isolation = isolation;
    // An active transaction keeps its parameters; the new isolation applies to the next Open or
    // the next call made while none is active.
    if (!m_transaction->Active())
        m_transaction->SetParams(TransactionParams(isolation));
}

QStringList TFbEngine::PrimaryKeyColumns(const QString &table)
{
    QString name = table.trimmed();
    // "\"My\"\"Tab\"" becomes My"Tab; an unquoted name is upper-cased, the case Firebird stores
    // unquoted identifiers in.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    else
        name = name.toUpper();
    auto statement = Prepare(QStringLiteral(
        "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
        "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
        "WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND C.RDB$RELATION_NAME = :T "
        "ORDER BY S.RDB$FIELD_POSITION"));
    statement->Execute({TSqlValue{ftString, name}});
    std::vector<QVector<QVariant>> rows;
    // Fetches in chunks of 64 until Fetch reports the end.
    while (statement->Fetch(64, rows)) {
    }
    QStringList columns;
    for (const QVector<QVariant> &row : rows)
        columns << row.value(0).toString();
    return columns;
}

std::unique_ptr<TSqlEngine> CreateFbEngine()
{
    return std::make_unique<TFbEngine>();
}

} // namespace platform
