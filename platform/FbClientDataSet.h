#pragma once

#include "DataSet.h"
#include "FbClient.h"

// A dataset over a Firebird select: rows come in rowsets as the cursor moves. Posted
// changes run the dataset's InsertSQL, ModifySQL and DeleteSQL, where :NAME is the
// field's new value and :OLD_NAME its value before the change; a dataset without the
// statement of a change cannot make it. When its transaction ends the dataset first
// fetches the rest of its rows and stays open on them; a retaining commit or rollback
// keeps the cursor going. With CachedUpdates, ApplyUpdates stores the changes in the
// transaction; they stay pending until CommitUpdates, and a rollback of the
// transaction makes the ones it undid pending again.

namespace platform {

class TFbDataSet : public TDataSet, public FbTransactionClient
{
    Q_OBJECT
    Q_PROPERTY(QStringList SQL READ SQL WRITE SetSQL)
    Q_PROPERTY(QStringList SelectSQL READ SQL WRITE SetSQL)
    Q_PROPERTY(QStringList InsertSQL READ InsertSQL WRITE SetInsertSQL)
    Q_PROPERTY(QStringList ModifySQL READ ModifySQL WRITE SetModifySQL)
    Q_PROPERTY(QStringList DeleteSQL READ DeleteSQL WRITE SetDeleteSQL)
    Q_PROPERTY(bool Unidirectional READ Unidirectional WRITE SetUnidirectional)
    Q_PROPERTY(int RowsetSize READ RowsetSize WRITE SetRowsetSize)

public:
    explicit TFbDataSet(QObject *owner = nullptr);
    ~TFbDataSet() override;

    TFbDatabase *Database() const { return m_database; }
    void SetDatabase(TFbDatabase *database);
    /// The transaction; the database's default one when unset.
    TFbTransaction *Transaction() const;
    void SetTransaction(TFbTransaction *transaction);

    QStringList SQL() const { return m_sql; }
    void SetSQL(const QStringList &sql);
    QString SQLText() const { return m_sql.join(u'\n'); }
    void SetSQLText(const QString &sql) { SetSQL(sql.split(u'\n')); }
    QStringList InsertSQL() const { return m_insertSql; }
    void SetInsertSQL(const QStringList &v) { m_insertSql = v; }
    QStringList ModifySQL() const { return m_modifySql; }
    void SetModifySQL(const QStringList &v) { m_modifySql = v; }
    QStringList DeleteSQL() const { return m_deleteSql; }
    void SetDeleteSQL(const QStringList &v) { m_deleteSql = v; }

    /// The select's parameters, one per distinct name in order of first occurrence.
    TParams &Params();
    TParam &ParamByName(const QString &name) { return Params().ParamByName(name); }

    bool Unidirectional() const { return TDataSet::Unidirectional(); }
    void SetUnidirectional(bool v) { SetUnidirectionalMode(v); }
    int RowsetSize() const { return TDataSet::RowsetSize(); }
    void SetRowsetSize(int v) { TDataSet::SetRowsetSize(v); }

    /// Runs the select text as a statement without a result (an update, a procedure).
    void ExecSQL();
    /// Rows the last ExecSQL or stored change touched.
    int RowsAffected() const { return m_rowsAffected; }

    void TransactionEnding() override;
    void TransactionEnded(bool committed) override;
    void TransactionOutcomeUnknown() override { StoreOutcomeUnknown(); }

    /// The rows are a table's: a text too long for its column is refused.
    bool RefusesOverlongText() const override { return true; }

protected:
    void InternalOpen() override;
    bool InternalFetch(int count, std::vector<QVector<QVariant>> &rows) override;
    void InternalClose() override;
    void InternalApply(const TRecordChange &change) override;
    bool StoreInTransaction() const override;

private:
    void Ready();
    void BindParams(TFbSQL &statement);
    void Watch(TFbTransaction *transaction);

    QPointer<TFbDatabase> m_database;
    QPointer<TFbTransaction> m_transaction;
    QPointer<TFbTransaction> m_watched;
    QStringList m_sql, m_insertSql, m_modifySql, m_deleteSql;
    QString m_paramsText;
    TParams m_params;
    TFbSQL m_select;
    int m_rowsAffected = -1;
};

} // namespace platform
