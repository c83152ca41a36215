#pragma once

#include "FbClient.h"
#include "SqlEngine.h"

// The Firebird engine of the data layer (driver "IB"), on our Firebird client classes.
// Its transaction is read committed, record version, no wait unless the isolation
// says otherwise; outside StartTransaction each statement runs in a transaction of
// its own, committed when it succeeds (a select's when its rows end or it closes).

namespace platform {

class TFbEngine : public TSqlEngine
{
public:
    TFbEngine();
    ~TFbEngine() override;

    QString DriverName() const override { return QStringLiteral("IB"); }
    /// Database is the file (embedded engine) or the path on Server (with Port);
    /// User_Name, Password, CharacterSet (default UTF8) and Firebird's own lines
    /// ("lc_ctype", "sql_role_name", "connect_timeout").
    void Open(const QStringList &params) override;
    void Close() override;
    bool IsOpen() const override;

    std::unique_ptr<TSqlStatement> Prepare(const QString &sql) override;

    void StartTransaction() override;
    bool InTransaction() const override;
    void Commit() override;
    void Rollback() override;
    void CommitRetaining() override;
    void RollbackRetaining() override;
    void SetIsolation(TSqlIsolation isolation) override;

    QStringList PrimaryKeyColumns(const QString &table) override;
    QString LastErrorText() const override { return m_lastError; }
    void AbortLink() override { m_database->AbortLink(); }

    /// The attachment and the transaction, for the Firebird-only classes.
    TFbDatabase &Database() { return *m_database; }
    TFbTransaction &Transaction() { return *m_transaction; }
    /// The transaction parameter lines of the isolation.
    static QStringList TransactionParams(TSqlIsolation isolation);

    /// Runs what, keeping the text of a raised error as the last error.
    template <typename F>
    auto Guard(F &&what) -> decltype(what())
    {
        try {
            return what();
        } catch (const EDatabaseError &e) {
            m_lastError = e.message();
            throw;
        }
    }

private:
    std::unique_ptr<TFbDatabase> m_database;
    std::unique_ptr<TFbTransaction> m_transaction;
    TSqlIsolation m_isolation = xiReadCommitted;
    QString m_lastError;
};

} // namespace platform
