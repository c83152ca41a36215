#pragma once

// A Firebird statement through the client library's C interface: TFbSQL with named
// parameters and a forward cursor, and the column type it describes its result with.
// The database and transaction it runs on are FbClient.h's.

#include "FbClient.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace platform {

/// The Firebird type of a column, as the client describes it.
struct FbColumn
{
    QString name;       ///< the alias, the name a field takes
    QString fieldName;  ///< the column in its table; empty for an expression
    QString relation;   ///< the table; empty for an expression
    short sqlType = 0;  ///< SQL_TEXT, SQL_VARYING, ... without the null flag
    short subType = 0;  ///< blob sub-type, or the character set of a text
    short scale = 0;
    short length = 0;   ///< bytes in the message buffer
    bool nullable = true;

    int CharsetId() const { return subType & 0xff; }
    /// The data layer's type of the column: CHAR/VARCHAR ftString (OCTETS ftBytes,
    /// ftVarBytes), integers by size, scaled numerics and floats ftFloat, ftDate,
    /// ftTime, ftTimeStamp, ftBoolean, text blobs ftMemo, other blobs ftBlob.
    TFieldType FieldType() const;
    /// Characters of a text column, bytes of a binary one; 0 for other types.
    int Size() const;
    /// The column as the data layer describes it.
    TSqlColumn SqlColumn() const;
};

/// What kind of statement was prepared.
enum class TFbStatementType { Unknown, Select, Insert, Update, Delete, DDL, ExecProcedure, SelectForUpdate, Other };

/// One SQL statement on a database and transaction, with `:NAME` parameters and a
/// forward-only cursor. Dates and times come out as the day count with fraction
/// (days since 30 Dec 1899), text blobs as text, other blobs as bytes, scaled
/// numerics as doubles.
class TFbSQL : public QObject, public FbTransactionClient
{
    Q_OBJECT
    Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)

public:
    explicit TFbSQL(QObject *parent = nullptr);
    ~TFbSQL() override;

    TFbDatabase *Database() const { return m_database; }
    void SetDatabase(TFbDatabase *database);
    /// The transaction it runs in; the database's default transaction when unset.
    TFbTransaction *Transaction() const;
    void SetTransaction(TFbTransaction *transaction);

    QString SQL() const { return m_sql; }
    /// A new text unprepares the statement.
    void SetSQL(const QString &sql);

    /// Parameter names in order of appearance; a name used twice appears twice.
    QStringList ParamNames();
    /// Names for the "?" markers of a text written with them (the columns they store),
    /// used in the messages about a value.
    void SetParamLabels(const QStringList &labels) { m_paramLabels = labels; }
    int ParamCount();
    /// Sets every parameter of that name (without regard to case); raises EFbError
    /// for an unknown name.
    void SetParam(const QString &name, const QVariant &value);
    /// A date, time or timestamp type as hint binds a day serial (double) as such
    /// where the server expects no date.
    void SetParam(int index, const QVariant &value, TFieldType hint = ftUnknown);
    QVariant Param(int index) const;
    void ClearParams();

    void Prepare();
    bool Prepared() const { return m_statement != 0; }
    void Unprepare();
    TFbStatementType StatementType() const { return m_type; }

    /// Runs the statement. A select opens the cursor on its first row (Eof when none).
    void ExecQuery();
    /// Moves to the next row; false at the end.
    bool Next();
    bool Eof() const { return m_eof; }
    bool Open() const { return m_cursorOpen; }
    /// Closes the cursor; the statement stays prepared.
    void Close();

    /// Rows an INSERT, UPDATE or DELETE touched.
    int RowsAffected();

    const std::vector<FbColumn> &Columns();
    int FieldCount() { return int(Columns().size()); }
    int FieldIndex(const QString &name);
    /// The current row's value of column i (null QVariant for SQL NULL).
    QVariant Field(int i) const;
    QVariant FieldByName(const QString &name);
    /// The whole current row.
    const std::vector<QVariant> &Row() const { return m_row; }
    /// Appends up to count rows from the current one on, moving past them; answers
    /// whether rows remain.
    bool FetchRows(int count, std::vector<QVector<QVariant>> &rows);

    void TransactionEnding() override;

private:
    struct Impl;
    void CheckReady();
    void BindParams();
    QString ParamName(int index) const;
    [[noreturn]] void TooLong(int index, int capacity, int length, bool bytes) const;
    void FetchRow();
    void Detach();

    QPointer<TFbDatabase> m_database;
    QPointer<TFbTransaction> m_transaction;
    TFbTransaction *m_registeredOn = nullptr;
    QString m_sql;
    QString m_preparedSql;
    QVector<TParamMarker> m_paramRefs;
    QStringList m_paramLabels;
    std::vector<QVariant> m_paramValues;
    std::vector<TFieldType> m_paramHints;
    unsigned int m_statement = 0;
    TFbStatementType m_type = TFbStatementType::Unknown;
    bool m_cursorOpen = false;
    bool m_eof = true;
    std::vector<QVariant> m_row;
    std::unique_ptr<Impl> d;
};

} // namespace platform
