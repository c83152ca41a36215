/*
 * Runs one SQL statement on a Firebird attachment through the classic DSQL API and converts its
 * parameters and columns to and from QVariant. SetSQL records the text and its named markers.
 * ExecQuery checks the database and transaction, prepares the statement (allocating it, describing
 * its output and input XSQLDAs and reading its statement type), binds the values into input
 * buffers and executes. A select opens a cursor, registers with its transaction and fetches the
 * first row into m_row; Next then moves on row by row. Close ends the cursor, Unprepare frees the
 * statement, and TransactionEnding closes the cursor when the transaction ends. Dates travel as
 * serial doubles whose day 0 is 30 Dec 1899.
 */
#include "FbClientStatement.h"

#include "FbClientStatus.h"

#include "Decimal.h"
#include "SerialDate.h"

#include <ibase.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

using namespace fbstatus;

namespace {

// Day 0 of the family's date-times (30 Dec 1899) in Firebird's day count (from 17 Nov 1858).
constexpr int kDelphiDayZero = 15018;
// 86400 seconds times 10000 units a second. For example, 432000000 units is 0.5 day, which is
// noon.
constexpr double kTimeUnitsPerDay = 864000000.0;  // ISC_TIME counts 1/10000 s

// Firebird's character sets of more than one byte a character that a text parameter
// is described in (the attachment's: UTF8 or UNICODE_FSS); others count bytes.
constexpr int kCharsetUnicodeFss = 3;
constexpr int kCharsetUtf8 = 4;

// What a described text parameter holds: its length in the unit TextLength counts, and
// whether that unit is a character (true) or a byte.
std::pair<int, bool> TextCapacity(const std::pair<int, int> &described)
{
    // For example, a VARCHAR(10) parameter in UTF8 is described as 40 bytes, which holds 10
    // characters.
    const auto [bytes, charset] = described;
    if (charset == kCharsetUtf8)
        return {bytes / 4, true};
    if (charset == kCharsetUnicodeFss)
        return {bytes / 3, true};
    return {bytes, false};
}

// The length of a bound text as the server checks it: trailing blanks do not count.
int TextLength(const QByteArray &bytes, bool characters)
{
    // Continuation bytes (10xxxxxx) are not counted. So "héllo  " in UTF-8 is 8 bytes, 5
    // characters once the trailing blanks are dropped.
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == ' ')
        --end;
    if (!characters)
        return int(end);
    int count = 0;
    for (qsizetype i = 0; i < end; ++i)
        if ((uchar(bytes[i]) & 0xc0) != 0x80)
            ++count;
    return count;
}

} // namespace

// ---------------------------------------------------------------------------------
// FbColumn

TFieldType FbColumn::FieldType() const
{
    switch (sqlType) {
    case SQL_TEXT:
        // Character set id 1 makes binary fields rather than strings, for fixed and varying text
        // alike.
        return CharsetId() == 1 ? ftBytes : ftString;
    case SQL_VARYING:
        return CharsetId() == 1 ? ftVarBytes : ftString;
    // Scaled NUMERIC and DECIMAL: exact, as the pack's BCD fields (up to four decimals)
    // and formatted BCD fields (more).
    case SQL_SHORT:
        // For example, SMALLINT at scale -2 gives ftBCD, at scale -6 it gives ftFMTBcd, and at
        // scale 0 it gives ftSmallint.
        return scale < -4 ? ftFMTBcd : scale < 0 ? ftBCD : ftSmallint;
    case SQL_LONG:
        return scale < -4 ? ftFMTBcd : scale < 0 ? ftBCD : ftInteger;
    case SQL_INT64:
        return scale < -4 ? ftFMTBcd : scale < 0 ? ftBCD : ftLargeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return ftFloat;
    case SQL_TYPE_DATE:
        return ftDate;
    case SQL_TYPE_TIME:
        return ftTime;
    case SQL_TIMESTAMP:
        return ftTimeStamp;
    case SQL_BOOLEAN:
        return ftBoolean;
    case SQL_BLOB:
        // Blob subtype 1 maps to a memo; every other subtype maps to a binary blob.
        return subType == 1 ? ftMemo : ftBlob;
    default:
        return ftUnknown;
    }
}

int FbColumn::Size() const
{
    // Only text columns have a size, and it counts characters: CHAR(10) in UTF8 is described as 40
    // bytes and gives 10. Other types give 0.
    if (sqlType != SQL_TEXT && sqlType != SQL_VARYING)
        return 0;
    // Bytes per character of the character set the connection sends the text in.
    switch (CharsetId()) {
    case 4: return length / 4;  // UTF8
    case 3: return length / 3;  // UNICODE_FSS
    default: return length;
    }
}

TSqlColumn FbColumn::SqlColumn() const
{
    TSqlColumn col;
    col.Name = name;
    col.DataType = FieldType();
    col.Size = Size();
    col.Scale = scale < 0 ? -scale : 0;
    // Precision is the largest the storage type holds, not the declared one. NUMERIC(5,2) stored
    // as SQL_LONG gives Scale 2 and Precision 9.
    if (scale < 0)
        col.Precision = sqlType == SQL_SHORT ? 4 : sqlType == SQL_LONG ? 9 : 18;
    col.Nullable = nullable;
    col.OriginTable = relation;
    col.OriginColumn = fieldName;
    return col;
}

// ---------------------------------------------------------------------------------
// TFbSQL

namespace {

// An XSQLDA with a buffer and a null indicator for every variable.
class SqlDa
{
public:
    // The XSQLDA lives in a byte vector sized by XSQLDA_LENGTH. sqln is the capacity and sqld the
    // count the server described.
    explicit SqlDa(int count = 1) { Resize(count); }

    void Resize(int count)
    {
        // The capacity never drops below 1. Resize zeroes every variable, so the data and null
        // pointers must be set again by AllocateBuffers.
        count = std::max(count, 1);
        m_raw.assign(XSQLDA_LENGTH(count), 0);
        da()->version = SQLDA_VERSION1;
        da()->sqln = static_cast<ISC_SHORT>(count);
        da()->sqld = 0;
    }

    XSQLDA *da() { return reinterpret_cast<XSQLDA *>(m_raw.data()); }
    const XSQLDA *da() const { return reinterpret_cast<const XSQLDA *>(m_raw.data()); }
    int Count() const { return da()->sqld; }
    XSQLVAR &Var(int i) { return da()->sqlvar[i]; }
    const XSQLVAR &Var(int i) const { return da()->sqlvar[i]; }

    // Points every variable at a buffer of its described size.
    void AllocateBuffers()
    {
        const int n = Count();
        m_buffers.assign(n, {});
        m_nulls.assign(n, 0);
        for (int i = 0; i < n; ++i) {
            XSQLVAR &v = Var(i);
            // The low bit of sqltype is the nullable flag.
            const int type = v.sqltype & ~1;
            size_t size = size_t(v.sqllen);
            // A VARYING value carries a 2-byte length before its bytes.
            if (type == SQL_VARYING)
                size += 2;
            // Every buffer holds at least 8 bytes because BindParams may retype a parameter to
            // INT64 or DOUBLE and write 8 bytes, even into a SMALLINT described as 2 bytes.
            m_buffers[i].assign(std::max<size_t>(size, 8), 0);
            v.sqldata = m_buffers[i].data();
            // The null indicators sit in m_nulls, whose size is fixed until the next
            // AllocateBuffers, so these pointers stay valid until then.
            v.sqlind = &m_nulls[i];
        }
    }

    // BindParams may reassign this buffer and must then point sqldata at it again.
    std::vector<char> &Buffer(int i) { return m_buffers[i]; }

private:
    std::vector<char> m_raw;
    std::vector<std::vector<char>> m_buffers;
    std::vector<short> m_nulls;
};

// The family's serials count whole days back before day 0 while the fraction still
// counts forward: -1.25 is 29 Dec 1899, 06:00.
double FromIscTimestamp(const ISC_TIMESTAMP &ts)
{
    // For example, date 15017 with time 216000000 gives day -1 and fraction 0.25, so -1 - 0.25 =
    // -1.25. Day 0 with the same time gives 0.25.
    const double day = double(ts.timestamp_date - kDelphiDayZero);
    const double time = double(ts.timestamp_time) / kTimeUnitsPerDay;
    return day < 0 ? day - time : day + time;
}

// It is the inverse of FromIscTimestamp: -1.25 truncates to day -1 with fraction 0.25, which gives
// date 15017 and 06:00.
ISC_TIMESTAMP ToIscTimestamp(double value)
{
    double day = std::trunc(value);
    qint64 units = std::llround(std::fabs(value - day) * kTimeUnitsPerDay);
    // A fraction that rounds up to a whole day carries one day away from zero. For example,
    // 0.9999999999 becomes day 1 at 00:00.
    if (units >= qint64(kTimeUnitsPerDay)) {
        day += value < 0 ? -1 : 1;
        units = 0;
    }
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(qint64(day) + kDelphiDayZero);
    ts.timestamp_time = ISC_TIME(units);
    return ts;
}

// The serial of a Qt date or time value; NaN when the value is none.
double DayCountOf(const QVariant &value)
{
    // Any other type gives NaN, so BindParams falls back to a hint or to the value's own
    // conversion.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return SerialDate::FromDate(value.toDate());
    case QMetaType::QTime:
        return SerialDate::FromTime(value.toTime());
    case QMetaType::QDateTime:
        return SerialDate::FromDateTime(value.toDateTime());
    default:
        return std::nan("");
    }
}

// It returns 10 to the power n, and 1 for n of 0 or less. For example, ScaleFactor(2) is 100, so
// true binds as 1.00 into a column of scale -2.
qint64 ScaleFactor(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

} // namespace

struct TFbSQL::Impl
{
    // out describes the result columns and in describes the parameters. Each owns the buffers its
    // variables point to.
    SqlDa out;
    SqlDa in;
    std::vector<FbColumn> columns;
    // It makes Columns build its list once per preparation.
    bool columnsRead = false;
    // Per input variable, as described: the text length in bytes and the character set
    // (-1 length for a parameter that is no text); binding overwrites the variables.
    std::vector<std::pair<int, int>> inText;
};

TFbSQL::TFbSQL(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
}

TFbSQL::~TFbSQL()
{
    try {
        Unprepare();
    } catch (...) {
        // The attachment may be gone; nothing may raise from a destructor.
    }
    // Leaving the transaction's client list keeps the transaction from calling back into a
    // destroyed statement.
    Detach();
}

void TFbSQL::Detach()
{
    // It unregisters from the transaction ExecQuery registered with, if any.
    if (m_registeredOn) {
        m_registeredOn->RemoveClient(this);
        m_registeredOn = nullptr;
    }
}

void TFbSQL::SetDatabase(TFbDatabase *database)
{
    if (database == m_database)
        return;
    // The statement handle belongs to the old attachment, so it is freed before the database
    // changes.
    Unprepare();
    m_database = database;
}

TFbTransaction *TFbSQL::Transaction() const
{
    if (m_transaction)
        return m_transaction;
    return m_database ? m_database->DefaultTransaction() : nullptr;
}

void TFbSQL::SetTransaction(TFbTransaction *transaction)
{
    if (transaction == m_transaction)
        return;
    // Only the cursor is closed; the prepared statement stays.
    Close();
    m_transaction = transaction;
}

void TFbSQL::SetSQL(const QString &sql)
{
    // Setting the same text again keeps the preparation and the bound values. New text resets
    // every value and hint.
    if (sql == m_sql)
        return;
    Unprepare();
    m_sql = sql;
    m_paramRefs = ParamMarkers(sql);
    m_paramValues.assign(size_t(m_paramRefs.size()), QVariant());
    m_paramHints.assign(size_t(m_paramRefs.size()), ftUnknown);
}

QStringList TFbSQL::ParamNames()
{
    QStringList names;
    for (const TParamMarker &ref : m_paramRefs)
        names << ref.Name;
    return names;
}

int TFbSQL::ParamCount()
{
    return int(m_paramValues.size());
}

void TFbSQL::SetParam(const QString &name, const QVariant &value)
{
    bool found = false;
    // A name may appear several times in the text; every marker with that name, matched
    // case-insensitively, gets the value.
    for (qsizetype i = 0; i < m_paramRefs.size(); ++i) {
        if (m_paramRefs[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
            m_paramValues[size_t(i)] = value;
            found = true;
        }
    }
    if (!found)
        throw EFbError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TFbSQL::SetParam(int index, const QVariant &value, TFieldType hint)
{
    if (index < 0 || index >= int(m_paramValues.size()))
        throw EFbError(QStringLiteral("Parameter index %1 out of range").arg(index));
    m_paramValues[size_t(index)] = value;
    // Only the index form records a hint. The name form leaves the hints as they were.
    m_paramHints[size_t(index)] = hint;
}

QVariant TFbSQL::Param(int index) const
{
    return index >= 0 && index < int(m_paramValues.size()) ? m_paramValues[index] : QVariant();
}

void TFbSQL::ClearParams()
{
    m_paramValues.assign(m_paramValues.size(), QVariant());
    m_paramHints.assign(m_paramHints.size(), ftUnknown);
}

void TFbSQL::CheckReady()
{
    if (!m_database)
        throw EFbError(QStringLiteral("The statement has no database"));
    if (!m_database->Connected())
        throw EFbError(QStringLiteral("The database is not connected"));
    TFbTransaction *tr = Transaction();
    if (!tr)
        throw EFbError(QStringLiteral("The statement has no transaction"));
    if (!tr->Active())
        throw EFbError(QStringLiteral("The transaction is not active"));
}

void TFbSQL::Prepare()
{
    if (Prepared())
        return;
    CheckReady();
    TFbTransaction *tr = Transaction();
    // The server takes positional markers: each :NAME becomes a "?".
    const QByteArray sql = m_database->EncodeText(ReplaceParamMarkers(m_sql, m_paramRefs));

    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, m_database->Handle(), &m_statement);
    Check(status);
    // It starts with room for 16 columns. When the server describes more, for example 20, the
    // XSQLDA grows and is described again.
    d->out.Resize(16);
    isc_dsql_prepare(status, tr->Handle(), &m_statement, 0, sql.constData(),
                     static_cast<unsigned short>(m_database->SQLDialect()), d->out.da());
    // On a failed prepare the fresh handle is dropped and zeroed, so no half-prepared statement is
    // left behind.
    if (Failed(status)) {
        const EFbError error = StatusError(status);
        ISC_STATUS_ARRAY ignored;
        isc_dsql_free_statement(ignored, &m_statement, DSQL_drop);
        m_statement = 0;
        throw error;
    }
    if (d->out.Count() > d->out.da()->sqln) {
        d->out.Resize(d->out.Count());
        isc_dsql_describe(status, &m_statement, 1, d->out.da());
        Check(status);
    }
    d->out.AllocateBuffers();

    // The input side starts at the number of named markers (at least 1) and grows the same way
    // when the server describes more.
    d->in.Resize(int(m_paramRefs.size()));
    isc_dsql_describe_bind(status, &m_statement, 1, d->in.da());
    Check(status);
    if (d->in.Count() > d->in.da()->sqln) {
        d->in.Resize(d->in.Count());
        isc_dsql_describe_bind(status, &m_statement, 1, d->in.da());
        Check(status);
    }

    d->inText.assign(size_t(d->in.Count()), {-1, 0});
    for (int i = 0; i < d->in.Count(); ++i) {
        const XSQLVAR &v = d->in.Var(i);
        const int type = v.sqltype & ~1;
        // The character set is the low byte of sqlsubtype.
        if (type == SQL_TEXT || type == SQL_VARYING)
            d->inText[size_t(i)] = {v.sqllen, v.sqlsubtype & 0xff};
    }

    // A text written with "?" markers takes its values by position.
    if (m_paramRefs.isEmpty() && d->in.Count() > 0) {
        // Named markers keep their own count, and BindParams then requires it to match the
        // described one.
        m_paramValues.assign(size_t(d->in.Count()), QVariant());
        m_paramHints.assign(size_t(d->in.Count()), ftUnknown);
    }

    const char items[] = {isc_info_sql_stmt_type};
    char info[16] = {};
    isc_dsql_sql_info(status, &m_statement, sizeof items, items, sizeof info, info);
    Check(status);
    int stmtType = 0;
    // The answer is the tag, a 2-byte length and the type. A missing tag leaves stmtType 0, which
    // maps to Other.
    if (info[0] == isc_info_sql_stmt_type) {
        const short len = short(isc_vax_integer(info + 1, 2));
        stmtType = int(isc_vax_integer(info + 3, len));
    }
    switch (stmtType) {
    case isc_info_sql_stmt_select: m_type = TFbStatementType::Select; break;
    case isc_info_sql_stmt_select_for_upd: m_type = TFbStatementType::SelectForUpdate; break;
    case isc_info_sql_stmt_insert: m_type = TFbStatementType::Insert; break;
    case isc_info_sql_stmt_update: m_type = TFbStatementType::Update; break;
    case isc_info_sql_stmt_delete: m_type = TFbStatementType::Delete; break;
    case isc_info_sql_stmt_ddl: m_type = TFbStatementType::DDL; break;
    case isc_info_sql_stmt_exec_procedure: m_type = TFbStatementType::ExecProcedure; break;
    default: m_type = TFbStatementType::Other; break;
    }
    // ExecQuery compares against this text to prepare again when m_sql differs from what was
    // prepared.
    m_preparedSql = m_sql;
    d->columnsRead = false;
}

void TFbSQL::Unprepare()
{
    Close();
    if (m_statement) {
        ISC_STATUS_ARRAY status;
        // With the attachment gone the handle is only forgotten, since there is nothing left to
        // free it on.
        if (m_database && m_database->Connected())
            isc_dsql_free_statement(status, &m_statement, DSQL_drop);
        m_statement = 0;
    }
    m_type = TFbStatementType::Unknown;
    d->columns.clear();
    d->columnsRead = false;
}

const std::vector<FbColumn> &TFbSQL::Columns()
{
    // It prepares on demand and caches the result. Each column is named by its alias, with the
    // source field and table kept beside it.
    if (!d->columnsRead) {
        Prepare();
        d->columns.clear();
        for (int i = 0; i < d->out.Count(); ++i) {
            const XSQLVAR &v = d->out.Var(i);
            FbColumn c;
            c.name = m_database->DecodeText(v.aliasname, v.aliasname_length);
            c.fieldName = m_database->DecodeText(v.sqlname, v.sqlname_length);
            c.relation = m_database->DecodeText(v.relname, v.relname_length);
            c.sqlType = short(v.sqltype & ~1);
            c.subType = v.sqlsubtype;
            c.scale = v.sqlscale;
            c.length = v.sqllen;
            c.nullable = (v.sqltype & 1) != 0;
            d->columns.push_back(c);
        }
        d->columnsRead = true;
    }
    return d->columns;
}

int TFbSQL::FieldIndex(const QString &name)
{
    // It prepares the statement if needed. The first case-insensitive match wins, and -1 means
    // none.
    const std::vector<FbColumn> &cols = Columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QVariant TFbSQL::Field(int i) const
{
    // Before the first row, after the last one or after Close, m_row is empty and every field
    // reads as an invalid QVariant.
    return i >= 0 && i < int(m_row.size()) ? m_row[i] : QVariant();
}

QVariant TFbSQL::FieldByName(const QString &name)
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw EFbError(QStringLiteral("Field '%1' not found").arg(name));
    return Field(i);
}

QString TFbSQL::ParamName(int index) const
{
    // The dataset's statements name their parameters after the columns they store.
    return index < m_paramRefs.size()     ? m_paramRefs[index].Name
           : index < m_paramLabels.size() ? m_paramLabels[index]
                                          : QString::number(index + 1);
}

void TFbSQL::TooLong(int index, int capacity, int length, bool bytes) const
{
    // ParamName falls back from the named marker to m_paramLabels and then to the 1-based
    // position.
    const QString name = ParamName(index);
    const QString unit = bytes ? QStringLiteral("bytes") : QStringLiteral("characters");
    EFbError error(QStringLiteral("Value of parameter %1 is too long: at most %2 %3, %4 given")
                       .arg(name)
                       .arg(capacity)
                       .arg(unit)
                       .arg(length));
    error.SetUserText(TooLongUserText(bytes), {name, QString::number(capacity), QString::number(length)});
    // It always raises, so a bound text that is too long never reaches the server.
    throw error;
}

void TFbSQL::BindParams()
{
    SqlDa &in = d->in;
    const int n = in.Count();
    // For example, a text with three "?" markers and two values raises here.
    if (n != int(m_paramValues.size()))
        throw EFbError(QStringLiteral("The statement expects %1 parameters, %2 given").arg(n).arg(m_paramValues.size()));
    // The buffers are allocated again on every bind, so nothing from an earlier execution
    // survives.
    in.AllocateBuffers();
    for (int i = 0; i < n; ++i) {
        XSQLVAR &v = in.Var(i);
        const QVariant &value = m_paramValues[i];
        const int type = v.sqltype & ~1;
        // Every parameter is marked nullable so that the server reads the indicator.
        v.sqltype = short(type | 1);
        std::vector<char> &buf = in.Buffer(i);
        auto point = [&](size_t size) {
            buf.assign(std::max<size_t>(size, 8), 0);
            v.sqldata = buf.data();
        };
        // A null value sets the indicator to -1 and leaves the buffer as it is.
        if (value.isNull() || !value.isValid()) {
            *v.sqlind = -1;
            continue;
        }
        *v.sqlind = 0;
        double days = DayCountOf(value);
        const TFieldType hint = m_paramHints[size_t(i)];
        // A plain number counts as a serial date only when the index form gave a date or time
        // hint.
        if (std::isnan(days) && (hint == ftDate || hint == ftTime || hint == ftDateTime || hint == ftTimeStamp)
            && value.canConvert<double>())
            days = value.toDouble();
        const bool isText = value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;

        auto bindText = [&](const QByteArray &bytes) {
            // A text over 32765 bytes is refused whatever the parameter.
            if (bytes.size() > 32765)
                TooLong(i, 32765, int(bytes.size()), true);
            // Parameters described as text are checked against their declared length, with
            // trailing blanks not counted. For example, "abcdef" for a UTF8 VARCHAR(5), described
            // as 20 bytes, gives 6 over 5 and raises.
            if (i < int(d->inText.size()) && d->inText[size_t(i)].first >= 0) {
                const auto [capacity, characters] = TextCapacity(d->inText[size_t(i)]);
                const int length = TextLength(bytes, characters);
                if (length > capacity)
                    TooLong(i, capacity, length, false);
            }
            // The value goes as a VARYING of its exact length with subtype 0, so the server
            // converts it to the column's type and character set.
            v.sqltype = SQL_VARYING | 1;
            v.sqllen = short(bytes.size());
            v.sqlsubtype = 0;
            point(size_t(bytes.size()) + 2);
            const short len = short(bytes.size());
            std::memcpy(buf.data(), &len, 2);
            std::memcpy(buf.data() + 2, bytes.constData(), size_t(bytes.size()));
        };
        auto textOf = [&]() {
            // A byte array is sent as it is; any other value is encoded through the database's
            // text conversion.
            return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : m_database->EncodeText(value.toString());
        };

        switch (type) {
        case SQL_BLOB: {
            const QByteArray bytes = textOf();
            ISC_STATUS_ARRAY status;
            isc_blob_handle blob = 0;
            ISC_QUAD id;
            // A blob parameter becomes a new blob in the statement's transaction. It is written in
            // 32768-byte segments, so 70000 bytes go as 32768, 32768 and 4464. An empty value
            // makes an empty blob.
            isc_create_blob2(status, m_database->Handle(), Transaction()->Handle(), &blob, &id, 0, nullptr);
            Check(status);
            for (qsizetype pos = 0; pos < bytes.size(); pos += 32768) {
                const auto chunk = std::min<qsizetype>(32768, bytes.size() - pos);
                isc_put_segment(status, &blob, static_cast<unsigned short>(chunk), bytes.constData() + pos);
                if (Failed(status)) {
                    const EFbError error = StatusError(status);
                    ISC_STATUS_ARRAY ignored;
                    // A failed segment cancels the blob before raising, so no half-written blob
                    // stays open.
                    isc_cancel_blob(ignored, &blob);
                    throw error;
                }
            }
            isc_close_blob(status, &blob);
            Check(status);
            // The parameter itself carries only the blob id.
            std::memcpy(buf.data(), &id, sizeof id);
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            // Text for an integer column is left to the server to convert. A boolean becomes the
            // scaled 1 or 0.
            if (isText || value.typeId() == QMetaType::Bool) {
                if (value.typeId() == QMetaType::Bool) {
                    v.sqltype = SQL_INT64 | 1;
                    const qint64 x = value.toBool() ? ScaleFactor(-v.sqlscale) : 0;
                    std::memcpy(buf.data(), &x, 8);
                } else {
                    bindText(textOf());
                }
                break;
            }
            qint64 x;
            if (v.sqlscale < 0) {
                // The exact digits of a decimal, or a double's shortest ones, at the
                // column's scale; what 64 bits do not hold there is refused.
                const std::optional<Decimal> d = Decimal::FromVariant(value);
                // Rescaling gives the scaled integer, so 12.5 at two decimals gives 1250 units. A
                // value that cannot be read as a decimal, or does not fit at that scale, raises.
                const std::optional<Decimal> at = d ? d->Rescaled(-v.sqlscale) : std::nullopt;
                if (!at)
                    throw EFbError(QStringLiteral("Value of parameter %1 is out of range: %2 with %3 decimals")
                                       .arg(ParamName(i), value.toString())
                                       .arg(-v.sqlscale));
                x = at->units;
            }
            else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
                x = std::llround(value.toDouble());
            else
                x = value.toLongLong();
            // Every integer goes as an 8-byte INT64, and the server narrows it to the column's
            // type.
            v.sqltype = SQL_INT64 | 1;
            v.sqllen = 8;
            std::memcpy(buf.data(), &x, 8);
            break;
        }
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            if (isText) {
                bindText(textOf());
                break;
            }
            // Floats of every width go as 8-byte doubles at scale 0.
            const double x = value.toDouble();
            v.sqltype = SQL_DOUBLE | 1;
            v.sqllen = 8;
            v.sqlscale = 0;
            std::memcpy(buf.data(), &x, 8);
            break;
        }
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TIMESTAMP: {
            if (isText) {
                bindText(textOf());
                break;
            }
            // Only the part the column holds is copied. For example, 1.5 gives date 15019 for a
            // DATE column and 432000000 units for a TIME column.
            const ISC_TIMESTAMP ts = ToIscTimestamp(std::isnan(days) ? value.toDouble() : days);
            if (type == SQL_TYPE_DATE)
                std::memcpy(buf.data(), &ts.timestamp_date, sizeof ts.timestamp_date);
            else if (type == SQL_TYPE_TIME)
                std::memcpy(buf.data(), &ts.timestamp_time, sizeof ts.timestamp_time);
            else
                std::memcpy(buf.data(), &ts, sizeof ts);
            break;
        }
        case SQL_BOOLEAN: {
            if (isText) {
                bindText(textOf());
                break;
            }
            // A boolean takes the first byte of the buffer, 1 for true and 0 for false.
            buf[0] = value.toBool() ? 1 : 0;
            break;
        }
        default:
            // For any other described type, a date value goes as a timestamp and a byte array as
            // raw text. A string is never taken as a date here, even with a date hint.
            if (!std::isnan(days) && value.typeId() != QMetaType::QString) {
                v.sqltype = SQL_TIMESTAMP | 1;
                v.sqllen = sizeof(ISC_TIMESTAMP);
                const ISC_TIMESTAMP ts = ToIscTimestamp(days);
                std::memcpy(buf.data(), &ts, sizeof ts);
            } else if (value.typeId() == QMetaType::QByteArray) {
                bindText(value.toByteArray());
            } else {
                bindText(m_database->EncodeText(value.toString()));
            }
            break;
        }
    }
}

void TFbSQL::ExecQuery()
{
    // A cursor still open from an earlier run is closed before the statement runs again.
    Close();
    CheckReady();
    if (Prepared() && m_preparedSql != m_sql)
        Unprepare();
    Prepare();
    BindParams();
    TFbTransaction *tr = Transaction();
    ISC_STATUS_ARRAY status;
    XSQLDA *in = d->in.Count() > 0 ? d->in.da() : nullptr;
    if (m_type == TFbStatementType::Select || m_type == TFbStatementType::SelectForUpdate) {
        isc_dsql_execute(status, tr->Handle(), &m_statement, 1, in);
        Check(status);
        m_cursorOpen = true;
        m_eof = false;
        // The statement registers with its transaction once, so that TransactionEnding closes the
        // cursor when the transaction ends.
        if (m_registeredOn != tr) {
            Detach();
            tr->AddClient(this);
            m_registeredOn = tr;
        }
        // The first row is fetched at once: m_row holds row 1, or m_eof is true when the result is
        // empty.
        FetchRow();
        return;
    }
    XSQLDA *out = d->out.Count() > 0 ? d->out.da() : nullptr;
    // A statement that is not a select writes its single output row straight into the output
    // buffers. For example, EXECUTE PROCEDURE with outputs is read by FetchRow without a fetch,
    // since no cursor is open.
    isc_dsql_execute2(status, tr->Handle(), &m_statement, 1, in, out);
    Check(status);
    m_row.clear();
    // Without output columns there is no row at all.
    m_eof = out == nullptr;
    if (out) {
        // A procedure's single output row.
        m_cursorOpen = false;
        FetchRow();
        m_eof = false;
    }
}

bool TFbSQL::Next()
{
    // After a procedure's row, the first Next answers false and clears the row.
    if (!m_cursorOpen) {
        // A procedure's single row is all there is.
        m_eof = true;
        m_row.clear();
        return false;
    }
    if (m_eof)
        return false;
    FetchRow();
    return !m_eof;
}

void TFbSQL::FetchRow()
{
    ISC_STATUS_ARRAY status;
    SqlDa &out = d->out;
    if (m_cursorOpen) {
        const ISC_STATUS rc = isc_dsql_fetch(status, &m_statement, 1, out.da());
        // A fetch code of 100 means the rows have ended.
        if (rc == 100) {
            m_eof = true;
            m_row.clear();
            return;
        }
        // A fetch error raises; it never passes for the end of the rows.
        Check(status);
    }
    const int n = out.Count();
    m_row.assign(n, QVariant());
    for (int i = 0; i < n; ++i) {
        const XSQLVAR &v = out.Var(i);
        // A null column is left as an invalid QVariant.
        if ((v.sqltype & 1) && *v.sqlind < 0)
            continue;
        const char *data = v.sqldata;
        QVariant &value = m_row[i];
        switch (v.sqltype & ~1) {
        case SQL_TEXT: {
            int len = v.sqllen;
            if ((v.sqlsubtype & 0xff) == 1) {
                // Binary CHAR keeps every byte; blanks are only trimmed from text.
                value = QByteArray(data, len);
                break;
            }
            // CHAR comes padded with blanks to its full byte size.
            while (len > 0 && data[len - 1] == ' ')
                --len;
            value = m_database->DecodeText(data, len);
            break;
        }
        case SQL_VARYING: {
            short len;
            // The 2-byte length prefix is in native byte order.
            std::memcpy(&len, data, 2);
            if ((v.sqlsubtype & 0xff) == 1)
                value = QByteArray(data + 2, len);
            else
                value = m_database->DecodeText(data + 2, len);
            break;
        }
        case SQL_SHORT: {
            short x;
            std::memcpy(&x, data, 2);
            // A scaled value becomes a decimal: 1234 at scale -2 gives Decimal{1234, 2}, which is
            // 12.34.
            value = v.sqlscale < 0 ? DecimalVariant(Decimal{qint64(x), -v.sqlscale}) : QVariant(int(x));
            break;
        }
        case SQL_LONG: {
            ISC_LONG x;
            std::memcpy(&x, data, 4);
            value = v.sqlscale < 0 ? DecimalVariant(Decimal{qint64(x), -v.sqlscale}) : QVariant(int(x));
            break;
        }
        case SQL_INT64: {
            ISC_INT64 x;
            std::memcpy(&x, data, 8);
            value = v.sqlscale < 0 ? DecimalVariant(Decimal{qint64(x), -v.sqlscale}) : QVariant(qint64(x));
            break;
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, data, 4);
            value = double(x);
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double x;
            std::memcpy(&x, data, 8);
            value = x;
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            std::memcpy(&x, data, 4);
            // For example, date 15019 gives the serial 1.0, which is 31 Dec 1899.
            value = double(x - kDelphiDayZero);
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME x;
            std::memcpy(&x, data, 4);
            value = double(x) / kTimeUnitsPerDay;
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP x;
            std::memcpy(&x, data, sizeof x);
            value = FromIscTimestamp(x);
            break;
        }
        case SQL_BOOLEAN:
            value = data[0] != 0;
            break;
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, data, sizeof id);
            isc_blob_handle blob = 0;
            // The whole blob is read in 32768-byte segments while the row is fetched. isc_segment
            // marks a partial segment, which is still appended.
            isc_open_blob2(status, m_database->Handle(), Transaction()->Handle(), &blob, &id, 0, nullptr);
            Check(status);
            QByteArray bytes;
            char segment[32768];
            for (;;) {
                unsigned short got = 0;
                const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof segment, segment);
                if (rc == isc_segstr_eof)
                    break;
                if (rc != 0 && rc != isc_segment) {
                    const EFbError error = StatusError(status);
                    ISC_STATUS_ARRAY ignored;
                    isc_close_blob(ignored, &blob);
                    throw error;
                }
                bytes.append(segment, got);
            }
            isc_close_blob(status, &blob);
            // Blob subtype 1 is decoded as text; any other subtype stays bytes.
            if (v.sqlsubtype == 1)
                value = m_database->DecodeText(bytes.constData(), int(bytes.size()));
            else
                value = bytes;
            break;
        }
        default:
            break;  // arrays are not read
        }
    }
}

bool TFbSQL::FetchRows(int count, std::vector<QVector<QVariant>> &rows)
{
    // Each pass copies the current row, then moves on. With three rows and count 2, rows 1 and 2
    // are appended and the answer is true; the next call appends row 3 and answers false. The rows
    // already in the vector are kept.
    while (count-- > 0 && !m_eof) {
        rows.emplace_back(m_row.begin(), m_row.end());
        Next();
    }
    return !m_eof;
}

void TFbSQL::Close()
{
    if (m_cursorOpen) {
        m_cursorOpen = false;
        if (m_statement && m_database && m_database->Connected()) {
            ISC_STATUS_ARRAY status;
            // DSQL_close ends only the cursor, so the statement stays prepared for the next
            // execution.
            isc_dsql_free_statement(status, &m_statement, DSQL_close);
        }
    }
    // After Close the statement always reads as being at the end, with no row.
    m_eof = true;
    m_row.clear();
}

int TFbSQL::RowsAffected()
{
    if (!m_statement)
        return -1;
    const char items[] = {isc_info_sql_records};
    char info[64] = {};
    ISC_STATUS_ARRAY status;
    isc_dsql_sql_info(status, &m_statement, sizeof items, items, sizeof info, info);
    Check(status);
    if (info[0] != isc_info_sql_records)
        return -1;
    int total = 0;
    // The answer is the isc_info_sql_records tag, a 2-byte length, then entries of tag, 2-byte
    // length and count, up to isc_info_end.
    const char *p = info + 3;
    while (*p != isc_info_end) {
        const char item = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const int count = int(isc_vax_integer(p, len));
        p += len;
        // An insert, update or delete counts only its own kind of row. Any other statement, such
        // as a procedure, adds up every count except the selected rows.
        if ((item == isc_info_req_insert_count && m_type == TFbStatementType::Insert)
            || (item == isc_info_req_update_count && m_type == TFbStatementType::Update)
            || (item == isc_info_req_delete_count && m_type == TFbStatementType::Delete)
            || (m_type != TFbStatementType::Insert && m_type != TFbStatementType::Update
                && m_type != TFbStatementType::Delete && item != isc_info_req_select_count))
            total += count;
    }
    return total;
}

void TFbSQL::TransactionEnding()
{
    // The cursor dies with its transaction.
    Close();
    // Once unregistered, the next select execution registers with its transaction again.
    Detach();
}

} // namespace platform
