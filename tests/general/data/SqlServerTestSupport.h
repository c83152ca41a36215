#pragma once

// SQL Server as the data-layer tests see it: no server runs here, so a stand-in engine
// registered under "MSSQL" records every statement run on it and answers a select with
// one row (the version text for SERVERPROPERTY, else a fixed value). RecordingSqlServer
// puts it in place for its lifetime and then gives the driver name back to Qt's ODBC.

#include "QtSqlEngine.h"
#include "SqlEngine.h"

#include <QStringList>
#include <QVariant>

#include <memory>

namespace testsupport {

/// What the stand-in engine was asked, and what it answers.
struct SqlServerRecord
{
    QStringList statements;
    QString version = QStringLiteral("10.50.1600.1");
    QVariant answer = Q_INT64_C(3000000000);
};

inline SqlServerRecord &SqlServerRecorded()
{
    static SqlServerRecord r;
    return r;
}

class RecordingSqlServerStatement : public platform::TSqlStatement
{
public:
    explicit RecordingSqlServerStatement(QString sql) : m_sql(std::move(sql)) {}
    void Execute(const std::vector<platform::TSqlValue> &) override
    {
        SqlServerRecorded().statements << m_sql;
        m_done = false;
    }
    bool HasResultSet() const override { return m_sql.contains(QLatin1String("SELECT"), Qt::CaseInsensitive); }
    QVector<platform::TSqlColumn> Columns() const override
    {
        platform::TSqlColumn c;
        c.Name = QStringLiteral("V");
        c.DataType = IsVersionQuery() ? platform::ftWideString : platform::ftLargeint;
        c.Size = 100;
        return {c};
    }
    bool Fetch(int, std::vector<QVector<QVariant>> &rows) override
    {
        if (!m_done && HasResultSet())
            rows.push_back({IsVersionQuery() ? QVariant(SqlServerRecorded().version) : SqlServerRecorded().answer});
        m_done = true;
        return false;
    }
    qint64 RowsAffected() const override { return 0; }
    void CloseCursor() override {}

private:
    bool IsVersionQuery() const { return m_sql.contains(QLatin1String("SERVERPROPERTY")); }

    QString m_sql;
    bool m_done = false;
};

class RecordingSqlServerEngine : public platform::TSqlEngine
{
public:
    QString DriverName() const override { return QStringLiteral("MSSQL"); }
    void Open(const QStringList &) override { m_open = true; }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    std::unique_ptr<platform::TSqlStatement> Prepare(const QString &sql) override
    {
        return std::make_unique<RecordingSqlServerStatement>(sql);
    }
    void StartTransaction() override { m_tr = true; }
    bool InTransaction() const override { return m_tr; }
    void Commit() override { m_tr = false; }
    void Rollback() override { m_tr = false; }
    void CommitRetaining() override {}
    void RollbackRetaining() override {}
    void SetIsolation(platform::TSqlIsolation) override {}
    QStringList PrimaryKeyColumns(const QString &) override { return {}; }
    QString LastErrorText() const override { return {}; }

private:
    bool m_open = false, m_tr = false;
};

/// The stand-in engine under "MSSQL" for the scope's lifetime, with a fresh record.
class RecordingSqlServer
{
public:
    RecordingSqlServer()
    {
        platform::RegisterSqlEngine(QStringLiteral("MSSQL"), [] { return std::make_unique<RecordingSqlServerEngine>(); });
        SqlServerRecorded() = SqlServerRecord();
    }
    ~RecordingSqlServer()
    {
        platform::RegisterSqlEngine(QStringLiteral("MSSQL"), [] { return platform::CreateQtSqlEngine(QStringLiteral("MSSQL")); });
    }
    RecordingSqlServer(const RecordingSqlServer &) = delete;
    RecordingSqlServer &operator=(const RecordingSqlServer &) = delete;

    /// The statements run so far, without the ones a connection runs by itself on
    /// connecting (the version query and the isolation level).
    static QStringList Statements()
    {
        QStringList out;
        for (const QString &s : std::as_const(SqlServerRecorded().statements))
            if (!s.contains(QLatin1String("SERVERPROPERTY")) && !s.startsWith(QLatin1String("SET TRANSACTION")))
                out << s;
        return out;
    }
};

} // namespace testsupport
