#pragma once

#include "OyAdQuery.h"

#include <QString>
#include <QStringList>

#include <memory>

class TOyGenelCmp;

/// A scratch table in a local SQLite file: fields declared by code (CreateField,
/// CopyStructure) or taken from the table, the table created, altered, dropped and
/// emptied behind them. Every post and delete commits.
///
/// Each connection keeps the file in WAL mode with synchronous=NORMAL and holds a
/// shared flock on it; DatabaseDelete removes the file (with its -wal, -shm and
/// -journal companions) only under an exclusive flock, so a file another component or
/// process holds open stays. Dates are stored as ISO text, Booleans as 0 and 1.
class TOyTempData : public TOyAdQuery
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(bool DatabaseDelete READ DatabaseDelete WRITE SetDatabaseDelete)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(bool TableDelete READ TableDelete WRITE SetTableDelete)
    Q_PROPERTY(QStringList OY_SQL READ OY_SQL WRITE SetOY_SQL)

public:
    Q_INVOKABLE explicit TOyTempData(QObject *owner = nullptr);
    ~TOyTempData() override;

    /// The database file; a "\" is a folder separator, a relative name is taken from
    /// the process's current folder. Changing it closes the dataset.
    QString DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString &value);
    /// Whether opening deletes the file first (when nobody else holds it).
    bool DatabaseDelete() const { return FDatabaseDelete; }
    void SetDatabaseDelete(bool value) { FDatabaseDelete = value; }
    QString TableName() const { return FTableName; }
    void SetTableName(const QString &value) { FTableName = value; }
    /// Whether every open drops and creates the table anew.
    bool TableDelete() const { return FTableDelete; }
    void SetTableDelete(bool value) { FTableDelete = value; }
    /// SQL to open with instead of the whole table (when not blank).
    QStringList OY_SQL() const { return FOy_SQL; }
    void SetOY_SQL(const QStringList &value) { FOy_SQL = value; }

    /// Opening makes the folder, the connection and the table (see the class comment);
    /// closing commits, then closes the connection.
    void SetActive(bool Value) override;

    /// Cancels a pending insert; deletes every row of the table and reopens.
    Q_INVOKABLE void EmptyDataSet();
    /// Adds a data field of class FieldType (its column added to an existing table)
    /// and opens the dataset. Index below 0 keeps the field last.
    Q_INVOKABLE void CreateField(const QMetaObject *FieldType, const QString &FieldName, int FieldSize = 0,
                                 int Index = -1);
    /// Adds a field for every field of SourceDataSet that this one lacks.
    Q_INVOKABLE void CopyStructure(platform::TDataSet *SourceDataSet);
    /// Appends Source's current record, or all of them, copying values by field name
    /// except NotFields; each append is posted.
    Q_INVOKABLE void CopyRecord(TOyGenelCmp *OyGenel, platform::TDataSet *Source, const QStringList &NotFields,
                                bool AllRecords);

    /// The column type of a field class in CREATE TABLE (class or descendant), or in
    /// CreateField's ALTER TABLE (exact class only); empty for a class outside the table.
    static QString ColumnType(const QMetaObject *FieldType, int Size, bool ForCreateTable);
    /// The CREATE TABLE statement of the current data fields.
    QString CreateTableSQL() const;

    /// The component's SQLite connection; nullptr before the first open.
    platform::TADConnection *AdConnection() const { return FAdConnection; }

protected:
    void DoBeforePost() override;
    void InternalApply(const platform::TRecordChange &change) override;
    void DoAfterPost() override;
    void DoAfterDelete() override;
    void DoAfterClose() override;

private:
    class FileLock;

    QString FilePath() const;
    // Makes or reconnects the SQLite connection; with mayDelete, DatabaseDelete
    // deletes the file first.
    void ConnectDatabase(bool mayDelete);
    void CloseConnection();
    void CommitIfInTransaction();
    // Closes the work query, sets its text and executes it.
    void RunWork(const QString &sql);
    // Closes the work query, sets its text, opens it: whether it has a record.
    bool LookUpWork(const QString &sql);
    bool TableExists();
    bool HasDataField() const;
    // The first field when it is an integer data field still empty in the record
    // being inserted: the key SQLite numbers.
    platform::TField *EmptyKeyField() const;
    // Whether the table's key is its first field declared INTEGER PRIMARY KEY, that
    // is SQLite's rowid, which the connection reports after an insert.
    bool KeyIsRowId();

    platform::TADConnection *FAdConnection = nullptr;
    platform::TADQuery *FAdTempQuery = nullptr;
    std::unique_ptr<FileLock> FLock;
    QString FDatabaseName;
    bool FDatabaseDelete = true;
    QString FTableName;
    bool FTableDelete = true;
    QStringList FOy_SQL;
    bool FKeyIsRowId = false;
};
