/*
 * Runs the data layer's TSqlEngine and TSqlStatement interfaces on Qt SQL, with QSQLITE for SQLite
 * and QODBC through FreeTDS for SQL Server. CreateQtSqlEngine makes an engine, Open registers a Qt
 * connection under the engine's own name, and Prepare hands out statements on it. A statement
 * binds values through bindValue, executes, describes its columns from SQLite's declared types or
 * ODBC type numbers, and fetches rows converted by columnValue, with dates as serial doubles and
 * decimals as exact Decimal values. Every failure goes through QtSqlEngine::Fail, which records
 * the text and throws ESqlEngineError.
 */
#include "QtSqlEngine.h"

#include "Decimal.h"
#include "NeutralCLocale.h"

#include "SerialDate.h"

#include <QAtomicInteger>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

#include <cmath>

namespace platform {

namespace {

// ODBC SQL type numbers that QODBC reports as QSqlField::typeID.
enum OdbcType {
    odbcChar = 1, odbcNumeric = 2, odbcDecimal = 3, odbcInteger = 4, odbcSmallint = 5,
    odbcFloat = 6, odbcReal = 7, odbcDouble = 8, odbcDate = 91, odbcTime = 92,
    odbcTimestamp = 93, odbcVarchar = 12, odbcLongVarchar = -1, odbcBinary = -2,
    odbcVarBinary = -3, odbcLongVarBinary = -4, odbcBigint = -5, odbcTinyint = -6,
    odbcBit = -7, odbcWChar = -8, odbcWVarchar = -9, odbcWLongVarchar = -10,
    odbcOldDate = 9, odbcOldTime = 10, odbcOldTimestamp = 11, odbcGuid = -11
};

// Joins the trimmed database and driver texts with CRLF, skipping empty ones and a driver text
// equal to the database text. When both are empty the answer is empty, which Open replaces with
// its own message.
QString errorText(const QSqlError &e)
{
    QStringList lines;
    for (const QString &t : {e.databaseText().trimmed(), e.driverText().trimmed()})
        if (!t.isEmpty() && !lines.contains(t))
            lines << t;
    return lines.join(QStringLiteral("\r\n"));
}

// What FreeTDS and unixODBC say when the link to SQL Server broke, in lower case.
bool SaysLinkLost(const QString &text)
{
    static const char *const lostTexts[] = {
        "read from the server failed",
        "write to the server failed",
        "communication link failure",
        "physical connection is not usable",
        "dbprocess is dead",
        "connection reset",
        "broken pipe",
    };
    // Matching is by substring on the lowered text, so a phrase anywhere inside a longer driver
    // message counts.
    const QString lower = text.toLower();
    for (const char *lost : lostTexts)
        if (lower.contains(QLatin1String(lost)))
            return true;
    return false;
}

// Picks an integer type from a count of decimal digits: 1 to 4 give ftSmallint, 5 to 9 give
// ftInteger, and 0, a negative count or 10 and more give ftLargeint.
TFieldType integerBySize(int digits)
{
    if (digits > 0 && digits <= 4)
        return ftSmallint;
    if (digits > 0 && digits <= 9)
        return ftInteger;
    return ftLargeint;
}

} // namespace

// Maps a declared column type, as SQLite reports it, onto a field type, and gives its length and
// scale through the optional pointers, 0 when absent. The regex splits the text into type words,
// up to two numbers in parentheses and the trailing rest, and only the first word is compared
// below.
TFieldType FieldTypeOfDeclared(const QString &declared, int *size, int *scale)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*([A-Za-z_ ]+)(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?(.*)$)"));
    const QRegularExpressionMatch m = re.match(declared);
    if (!m.hasMatch())
        return ftUnknown;
    const QString full = m.captured(1).simplified().toUpper();
    // rest keeps every word and the trailing text so BLOB can be tested for a text sub-type: "BLOB
    // SUB_TYPE 1" leaves "1" as the trailing part, and rest reads "BLOB SUB_TYPE 1".
    const QString rest = (full + QLatin1Char(' ') + m.captured(4)).toUpper();
    // The first word names the type ("DOUBLE PRECISION", "CHARACTER VARYING").
    QString name = full.section(QLatin1Char(' '), 0, 0);
    if (name == QLatin1String("NATIONAL"))
        name = QStringLiteral("NCHAR");
    // A number absent from the declaration reads as 0.
    const int n1 = m.captured(2).toInt();
    const int n2 = m.captured(3).toInt();
    if (size)
        *size = 0;
    if (scale)
        *scale = 0;
    auto setSize = [&](int v) { if (size) *size = v; };
    if (name == QLatin1String("NCHAR") || name == QLatin1String("NVARCHAR") || name == QLatin1String("NATIONAL CHAR") ||
        name == QLatin1String("NATIONAL VARCHAR") || name == QLatin1String("NATIONAL CHARACTER")) {
        setSize(n1);
        return ftWideString;
    }
    if (name == QLatin1String("CHAR") || name == QLatin1String("VARCHAR") || name == QLatin1String("CHARACTER") ||
        name == QLatin1String("CHARACTER VARYING") || name == QLatin1String("VARYING CHARACTER")) {
        setSize(n1);
        return ftString;
    }
    if (name == QLatin1String("NTEXT"))
        return ftWideMemo;
    if (name == QLatin1String("TEXT") || name == QLatin1String("CLOB"))
        return ftMemo;
    if (name == QLatin1String("BLOB")) {
        if (rest.contains(QLatin1String("TEXT")) || rest.contains(QLatin1String("SUB_TYPE 1")))
            return ftMemo;
        return ftBlob;
    }
    if (name == QLatin1String("BINARY") || name == QLatin1String("VARBINARY")) {
        setSize(n1);
        return name == QLatin1String("BINARY") ? ftBytes : ftVarBytes;
    }
    if (name == QLatin1String("IMAGE"))
        return ftBlob;
    if (name == QLatin1String("BIGINT") || name == QLatin1String("INT64"))
        return ftLargeint;
    if (name == QLatin1String("SMALLINT"))
        return ftSmallint;
    if (name == QLatin1String("TINYINT"))
        return ftByte;
    if (name == QLatin1String("INTEGER") || name == QLatin1String("INT"))
        return ftInteger;
    // E.g. NUMERIC(10,2) gives scale 2 and ftBCD, and DECIMAL(18,6) gives ftFMTBcd. NUMERIC(5)
    // gives ftInteger, and a bare NUMERIC counts as 18 digits, so it becomes ftLargeint.
    if (name == QLatin1String("NUMERIC") || name == QLatin1String("DECIMAL")) {
        if (scale)
            *scale = n2;
        if (n2 > 0)
            return n2 > 4 ? ftFMTBcd : ftBCD;
        return integerBySize(n1 == 0 ? 18 : n1);
    }
    if (name == QLatin1String("REAL") || name == QLatin1String("FLOAT") || name == QLatin1String("DOUBLE") ||
        name == QLatin1String("DOUBLE PRECISION") || name == QLatin1String("MONEY"))
        return ftFloat;
    if (name == QLatin1String("BOOLEAN") || name == QLatin1String("BOOL") || name == QLatin1String("BIT"))
        return ftBoolean;
    if (name == QLatin1String("DATE"))
        return ftDate;
    if (name == QLatin1String("TIME"))
        return ftTime;
    if (name == QLatin1String("TIMESTAMP"))
        return ftTimeStamp;
    if (name == QLatin1String("DATETIME") || name == QLatin1String("SMALLDATETIME") || name == QLatin1String("DATETIME2"))
        return ftDateTime;
    // Fallbacks for unlisted names: any name containing INT, such as MEDIUMINT, becomes a 64-bit
    // integer, and one containing CHAR or TEXT becomes a wide string.
    if (name.contains(QLatin1String("INT")))
        return ftLargeint;
    if (name.contains(QLatin1String("CHAR")) || name.contains(QLatin1String("TEXT")))
        return ftWideString;
    return ftUnknown;
}

// Builds the ODBC connection string for the FreeTDS driver from the Name=Value params. Port
// defaults to 1433, and the protocol version and the UTF-8 client charset are fixed.
QString FreeTdsConnectionString(const QStringList &params)
{
    // Braces keep ";" and "}" in a value from ending it early.
    auto quoted = [](const QString &v) {
        QString q = v;
        q.replace(QLatin1String("}"), QLatin1String("}}"));
        // E.g. a server of "a;b}" becomes "{a;b}}}".
        return QLatin1Char('{') + q + QLatin1Char('}');
    };
    QString port = ParamValue(params, QStringLiteral("Port"));
    if (port.isEmpty())
        port = QStringLiteral("1433");
    QStringList parts = {
        QStringLiteral("DRIVER={FreeTDS}"),
        QStringLiteral("SERVER=") + quoted(ParamValue(params, QStringLiteral("Server"))),
        QStringLiteral("PORT=") + port,
        QStringLiteral("TDS_Version=7.4"),
        QStringLiteral("ClientCharset=UTF-8"),
    };
    const QString db = ParamValue(params, QStringLiteral("Database"));
    if (!db.isEmpty())
        parts << QStringLiteral("DATABASE=") + quoted(db);
    const QString user = ParamValue(params, QStringLiteral("User_Name"));
    // Credentials go only with a user name; without one, neither UID nor PWD is sent.
    if (!user.isEmpty())
        parts << QStringLiteral("UID=") + quoted(user) << QStringLiteral("PWD=") + quoted(ParamValue(params, QStringLiteral("Password")));
    return parts.join(QLatin1Char(';'));
}

namespace {

// An exact decimal for the driver. ODBC gets its text, which the server reads exactly.
// SQLite keeps what it is given unless the column's affinity converts it: a whole
// number goes as an integer, one of up to 15 digits as the double that reads back
// as the same digits, a longer one as its text.
QVariant decimalBindValue(const Decimal &d, bool sqlite)
{
    if (!sqlite)
        return d.ToText();
    // E.g. 12.00 rescales to 12 without loss and binds as the integer 12, while 12.5 fails the
    // equality and goes on to the digit count.
    if (const std::optional<Decimal> whole = d.Rescaled(0); whole && *whole == d)
        return whole->units;
    // The magnitude is taken in unsigned arithmetic so the most negative units value cannot
    // overflow. The loop then counts its decimal digits, e.g. 123456 gives 6.
    quint64 magnitude = d.units < 0 ? 0 - quint64(d.units) : quint64(d.units);
    int digits = 0;
    for (; magnitude > 0; magnitude /= 10)
        ++digits;
    return digits <= 15 ? QVariant(d.ToDouble()) : QVariant(d.ToText());
}

// Values bound for a marker, as the driver takes them.
QVariant bindValue(const TSqlValue &v, bool sqlite)
{
    // A null still carries a type that matches the column, so the driver binds a NULL of the right
    // kind instead of a text one.
    if (!v.Value.isValid() || v.Value.isNull()) {
        switch (v.DataType) {
        case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes:
            return QVariant(QMetaType::fromType<QByteArray>());
        case ftInteger: case ftSmallint: case ftWord: case ftByte: case ftShortint:
            return QVariant(QMetaType::fromType<int>());
        case ftLargeint: case ftAutoInc: case ftLongWord:
            return QVariant(QMetaType::fromType<qint64>());
        case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftExtended: case ftSingle:
            return QVariant(QMetaType::fromType<double>());
        default:
            return QVariant(QMetaType::fromType<QString>());
        }
    }
    if (IsDecimal(v.Value))
        return decimalBindValue(v.Value.value<Decimal>(), sqlite);
    // Date and time values arrive as serial day numbers. SQLite is given ISO-style text, and ODBC
    // is given Qt date and time objects.
    const double serial = v.Value.toDouble();
    switch (v.DataType) {
    case ftDate:
        return sqlite ? QVariant(SerialDate::ToDate(serial).toString(Qt::ISODate)) : QVariant(SerialDate::ToDate(serial));
    case ftTime:
        return sqlite ? QVariant(SerialDate::ToTime(serial).toString(QStringLiteral("HH:mm:ss.zzz")))
                      : QVariant(SerialDate::ToTime(serial));
    case ftDateTime: case ftTimeStamp: case ftTimeStampOffset: {
        const QDateTime dt = SerialDate::ToDateTime(serial);
        return sqlite ? QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))) : QVariant(dt);
    }
    case ftBoolean:
        // SQLite has no boolean storage class, so true binds as 1 and false as 0.
        return sqlite ? QVariant(v.Value.toBool() ? 1 : 0) : QVariant(v.Value.toBool());
    default:
        return v.Value;
    }
}

// The digits of text from `at`, `count` of them; -1 when one is no digit.
int digitsAt(const QString &text, qsizetype at, int count)
{
    // Reading past the end counts as a non-digit, so callers need not check the length first.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

// "yyyy-MM-dd", optionally followed by " " or "T" and "HH:mm", ":ss" and a fraction
// of a second, read as they stand: no time zone is applied, so a time that a
// daylight-saving change skips locally still reads. Digits are read by hand: rows
// are read by the hundred thousand.
bool isoSerial(const QString &t, double &serial)
{
    // Each digitsAt fails on text shorter than ten characters, so the separator reads at 4 and 7
    // stay in range.
    const int year = digitsAt(t, 0, 4), month = digitsAt(t, 5, 2), day = digitsAt(t, 8, 2);
    if (year < 0 || month < 0 || day < 0 || t[4] != u'-' || t[7] != u'-')
        return false;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    if (t.size() == 10) {
        serial = SerialDate::FromDate(date);
        return true;
    }
    if (t[10] != u' ' && t[10] != u'T')
        return false;
    const int hour = digitsAt(t, 11, 2), minute = digitsAt(t, 14, 2);
    if (hour < 0 || minute < 0 || t.size() < 16 || t[13] != u':')
        return false;
    int second = 0, msec = 0;
    qsizetype at = 16;
    // Anything after the minutes must be ":ss", and anything after the seconds must be "."
    // followed by at least one digit.
    if (at < t.size()) {
        second = digitsAt(t, 17, 2);
        if (t[at] != u':' || second < 0)
            return false;
        at = 19;
        if (at < t.size()) {
            if (t[at] != u'.' || at + 1 >= t.size())
                return false;
            // milliseconds from the first three digits of the fraction, the rest rounding
            double fraction = 0, scale = 0.1;
            for (qsizetype i = at + 1; i < t.size(); ++i, scale /= 10) {
                const char16_t c = t[i].unicode();
                if (c < u'0' || c > u'9')
                    return false;
                fraction += (c - u'0') * scale;
            }
            // E.g. ".1239" sums to 0.1239 and rounds to 124 ms. The milliseconds are added after
            // QTime is built, so a fraction that rounds to 1000 ms carries into the next second.
            msec = int(fraction * 1000 + 0.5);
        }
    }
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return false;
    serial = SerialDate::Combine(SerialDate::FromDate(date),
                                 (double(time.msecsSinceStartOfDay()) + msec) / 86400000.0);
    return true;
}

// Reads a date or time value that arrives as text. For ftTime the Qt time formats are tried first,
// then the ISO reader, and last a plain number taken as a serial value. ok is false only when all
// of these fail, and the answer is then 0.
double serialOfText(const QString &text, TFieldType type, bool &ok)
{
    ok = true;
    const QString t = text.trimmed();
    if (type == ftTime) {
        for (const char *f : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
            const QTime tm = QTime::fromString(t, QLatin1String(f));
            if (tm.isValid())
                return SerialDate::FromTime(tm);
        }
    }
    double serial = 0;
    if (isoSerial(t, serial))
        return serial;
    const double n = t.toDouble(&ok);
    return ok ? n : 0.0;
}

// A fetched value in the data layer's form for the column's type.
QVariant columnValue(const QVariant &raw, TFieldType type, int scale)
{
    // An invalid or null raw value becomes an empty QVariant, whatever the column type.
    if (!raw.isValid() || raw.isNull())
        return {};
    switch (type) {
    case ftBCD: case ftFMTBcd: {
        // ODBC hands decimals over as text (high precision), SQLite as an integer, a
        // text or a double, whichever it stored: each read exactly at the column's scale.
        std::optional<Decimal> d = Decimal::FromVariant(raw);
        // A value that cannot be read as a Decimal, or cannot be held at the column's scale, falls
        // back to a double.
        if (d)
            d = d->Rescaled(scale);
        return d ? DecimalVariant(*d) : QVariant(raw.toDouble());
    }
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: case ftTimeStampOffset: {
        double serial = 0;
        // Values the driver already typed convert directly, and numbers are taken as serial values
        // already. Anything else is parsed as text, and unreadable text throws.
        if (raw.typeId() == QMetaType::QDateTime)
            serial = SerialDate::FromDateTime(raw.toDateTime());
        else if (raw.typeId() == QMetaType::QDate)
            serial = SerialDate::FromDate(raw.toDate());
        else if (raw.typeId() == QMetaType::QTime)
            serial = SerialDate::FromTime(raw.toTime());
        else if (raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int)
            serial = raw.toDouble();
        else {
            bool ok = false;
            serial = serialOfText(raw.toString(), type, ok);
            if (!ok)
                throw ESqlEngineError(QStringLiteral("'%1' is not a valid date and time").arg(raw.toString()));
        }
        // A date column drops the fractional time of day, e.g. 100.75 becomes 100.
        if (type == ftDate)
            serial = std::floor(serial);
        return serial;
    }
    case ftBoolean:
        // Text reads true only for "1" or "true" in any case; anything else, such as "yes", reads
        // false.
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString().trimmed();
            return s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        }
        return raw.toBool();
    case ftSmallint: case ftInteger: case ftWord: case ftByte: case ftShortint:
        return raw.toInt();
    case ftLargeint: case ftAutoInc: case ftLongWord:
        return raw.toLongLong();
    case ftFloat: case ftCurrency: case ftExtended: case ftSingle:
        return raw.toDouble();
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes:
        return raw.toByteArray();
    case ftMemo: case ftWideMemo: case ftString: case ftWideString: case ftFixedChar: case ftGuid:
        // Byte arrays are decoded as UTF-8, so text that SQLite stored as a blob still reads as a
        // string.
        if (raw.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(raw.toByteArray());
        return raw.toString();
    default:
        return raw;
    }
}

// Maps a column's ODBC SQL type number onto a field type with size and scale. A number not listed
// falls back on the field's Qt type, and any other type becomes a wide string.
TFieldType typeOfOdbc(const QSqlField &f, int &size, int &scale)
{
    size = 0;
    scale = 0;
    switch (f.typeID()) {
    case odbcChar: case odbcVarchar: size = f.length() > 0 ? f.length() : 0; return ftString;
    case odbcWChar: case odbcWVarchar: size = f.length() > 0 ? f.length() : 0; return ftWideString;
    case odbcLongVarchar: return ftMemo;
    case odbcWLongVarchar: return ftWideMemo;
    case odbcBinary: size = f.length(); return ftBytes;
    case odbcVarBinary: size = f.length(); return ftVarBytes;
    case odbcLongVarBinary: return ftBlob;
    case odbcBit: return ftBoolean;
    case odbcTinyint: return ftByte;
    case odbcSmallint: return ftSmallint;
    case odbcInteger: return ftInteger;
    case odbcBigint: return ftLargeint;
    case odbcNumeric: case odbcDecimal:
        // The field's precision serves as the scale. Above 4 gives ftFMTBcd and 1 to 4 gives
        // ftBCD, while 0 picks an integer type from the length, e.g. a length of 10 gives
        // ftLargeint.
        scale = std::max(0, f.precision());
        return scale > 4 ? ftFMTBcd : scale > 0 ? ftBCD : integerBySize(f.length());
    case odbcFloat: case odbcReal: case odbcDouble: return ftFloat;
    case odbcDate: case odbcOldDate: return ftDate;
    case odbcTime: case odbcOldTime: return ftTime;
    case odbcTimestamp: case odbcOldTimestamp: return ftDateTime;
    // 38 characters is a GUID written as text with braces and hyphens.
    case odbcGuid: size = 38; return ftGuid;
    default: break;
    }
    switch (f.metaType().id()) {
    case QMetaType::Int: return ftInteger;
    case QMetaType::LongLong: return ftLargeint;
    case QMetaType::Double: return ftFloat;
    case QMetaType::QByteArray: return ftBlob;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::Bool: return ftBoolean;
    default: return ftWideString;
    }
}

class QtSqlEngine;

// One prepared statement on its engine's connection. It holds the engine by reference, so the
// engine must outlive it. Execute binds the values and runs the statement, ReadColumns then
// describes the result, and Fetch converts rows by those column types.
class QtSqlStatement : public TSqlStatement
{
public:
    QtSqlStatement(QtSqlEngine &engine, const QString &sql);

    void Execute(const std::vector<TSqlValue> &values) override;
    bool HasResultSet() const override { return m_query.isSelect(); }
    QVector<TSqlColumn> Columns() const override { return m_columns; }
    bool Fetch(int count, std::vector<QVector<QVariant>> &rows) override;
    qint64 RowsAffected() const override { return m_rowsAffected; }
    qint64 LastInsertRowId() const override;
    void CloseCursor() override { m_query.finish(); }

private:
    void ReadColumns();

    QtSqlEngine &m_engine;
    QSqlQuery m_query;
    QString m_sql;
    QVector<TSqlColumn> m_columns;
    // -1 for a SELECT, and before the first Execute.
    qint64 m_rowsAffected = -1;
};

// One database connection through Qt SQL under a connection name of its own. It tracks whether it
// is open and whether a transaction is active, and every failure goes through Fail.
class QtSqlEngine : public TSqlEngine
{
public:
    explicit QtSqlEngine(const QString &driver) : m_driver(driver)
    {
        // Qt keys connections by name. The atomic counter gives each engine a distinct name, even
        // when engines are created on several threads.
        static QAtomicInteger<int> counter;
        m_connectionName = QStringLiteral("platform-sql-%1").arg(++counter);
    }

    ~QtSqlEngine() override
    {
        // The connection is closed before its name is removed from Qt's connection list.
        Close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }

    QString DriverName() const override { return m_driver; }
    bool IsSqlite() const { return m_driver == QLatin1String("SQLite"); }

    void Open(const QStringList &params) override
    {
        // Reopening first closes any earlier connection under the same name.
        Close();
        // unixODBC and FreeTDS read their configuration with the C library's case mapping.
        EnsureNeutralCLocale();
        QSqlDatabase db = QSqlDatabase::addDatabase(IsSqlite() ? QStringLiteral("QSQLITE") : QStringLiteral("QODBC"),
                                                    m_connectionName);
        if (!db.isValid())
            Fail(QStringLiteral("The Qt SQL driver for \"%1\" is not installed").arg(m_driver));
        if (IsSqlite()) {
            db.setDatabaseName(ParamValue(params, QStringLiteral("Database")));
        } else {
            db.setDatabaseName(FreeTdsConnectionString(params));
            // Both the login time-out and the connection time-out are 15 seconds.
            db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=15"));
        }
        if (!db.open()) {
            const QString text = errorText(db.lastError());
            // The local handle is dropped before removeDatabase so the connection is no longer in
            // use when its name goes. Fail then throws with the driver's text while m_open is
            // still false.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            Fail(text.isEmpty() ? QStringLiteral("Cannot connect to the database") : text);
        }
        if (IsSqlite()) {
            // Wait for a lock held by another connection instead of failing at once.
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
        }
        m_open = true;
    }

    void Close() override
    {
        if (!m_open)
            return;
        m_open = false;
        // The transaction flag is cleared with the open flag, so a later Open starts with no
        // transaction marked active.
        m_inTransaction = false;
        Database().close();
    }

    bool IsOpen() const override { return m_open; }

    std::unique_ptr<TSqlStatement> Prepare(const QString &sql) override
    {
        CheckOpen();
        return std::make_unique<QtSqlStatement>(*this, sql);
    }

    void StartTransaction() override
    {
        CheckOpen();
        if (m_inTransaction)
            Fail(QStringLiteral("A transaction is already active"));
        if (!Database().transaction())
            Fail(errorText(Database().lastError()));
        m_inTransaction = true;
    }

    bool InTransaction() const override { return m_inTransaction; }

    void Commit() override
    {
        CheckOpen();
        // Commit and Rollback do nothing when no transaction is active.
        if (!m_inTransaction)
            return;
        if (!Database().commit())
            Fail(errorText(Database().lastError()));
        m_inTransaction = false;
    }

    void Rollback() override
    {
        CheckOpen();
        if (!m_inTransaction)
            return;
        if (!Database().rollback())
            Fail(errorText(Database().lastError()));
        m_inTransaction = false;
    }

    void CommitRetaining() override
    {
        // The Retaining forms end the transaction and start a new one at once. With none active
        // they only start one, and a failing commit throws before a new one is started.
        Commit();
        StartTransaction();
    }

    void RollbackRetaining() override
    {
        Rollback();
        StartTransaction();
    }

    void SetIsolation(TSqlIsolation isolation) override
    {
        CheckOpen();
        QSqlQuery q(Database());
        QString sql;
        if (IsSqlite()) {
            // SQLite only has the dirty-read switch: xiDirtyRead turns read_uncommitted on, and
            // every other level turns it off.
            sql = QStringLiteral("PRAGMA read_uncommitted=%1").arg(isolation == xiDirtyRead ? 1 : 0);
        } else {
            switch (isolation) {
            case xiDirtyRead: sql = QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"); break;
            case xiReadCommitted: sql = QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"); break;
            case xiRepeatableRead: sql = QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"); break;
            case xiSnapshot: sql = QStringLiteral("SET TRANSACTION ISOLATION LEVEL SNAPSHOT"); break;
            // Any other level runs no statement and leaves the server's current level in place.
            default: return;
            }
        }
        if (!q.exec(sql))
            Fail(errorText(q.lastError()));
    }

    QStringList PrimaryKeyColumns(const QString &table) override
    {
        CheckOpen();
        QStringList out;
        if (IsSqlite()) {
            // table_info lists the key position of each column (pk 1, 2, ...).
            QSqlQuery q(Database());
            // Double quotes in the table name are doubled so the name stays a single quoted
            // identifier.
            QString name = table;
            name.replace(QLatin1String("\""), QLatin1String("\"\""));
            if (!q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(name)))
                Fail(errorText(q.lastError()));
            // Column 5 of table_info is the key position and column 1 is the name. The map sorts
            // by position, so a compound key comes back in key order, and a table without a key
            // gives an empty list.
            QMap<int, QString> keys;
            while (q.next())
                if (q.value(5).toInt() > 0)
                    keys.insert(q.value(5).toInt(), q.value(1).toString());
            return keys.values();
        }
        // For ODBC the key columns come from Qt's primary index of the table.
        const QSqlIndex index = Database().primaryIndex(table);
        for (int i = 0; i < index.count(); ++i)
            out << index.fieldName(i);
        return out;
    }

    QString LastErrorText() const override { return m_lastError; }

    // Looks the connection up by name without opening it.
    QSqlDatabase Database() const { return QSqlDatabase::database(m_connectionName, false); }

    [[noreturn]] void Fail(const QString &text, int code = 0)
    {
        m_lastError = text;
        ESqlEngineError error(text, code);
        // The link-lost flag is set only on an open SQL Server connection whose text matches, so a
        // failed Open never reports a lost link.
        error.SetLinkLost(m_open && !IsSqlite() && SaysLinkLost(text));
        throw error;
    }

    [[noreturn]] void Fail(const QSqlError &error)
    {
        // The native error code passes along when it is numeric; otherwise toInt gives 0.
        Fail(errorText(error), error.nativeErrorCode().toInt());
    }

    void CheckOpen()
    {
        if (!m_open)
            Fail(QStringLiteral("The database is not connected"));
    }

private:
    QString m_driver, m_connectionName, m_lastError;
    bool m_open = false;
    bool m_inTransaction = false;
};

QtSqlStatement::QtSqlStatement(QtSqlEngine &engine, const QString &sql)
    : m_engine(engine), m_query(engine.Database()), m_sql(sql)
{
    // Fetch only moves forward, so rows already passed need not be kept.
    m_query.setForwardOnly(true);
    // ODBC then hands NUMERIC and DECIMAL over as their text, not as doubles.
    if (!engine.IsSqlite())
        m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!m_query.prepare(sql))
        m_engine.Fail(m_query.lastError());
}

void QtSqlStatement::Execute(const std::vector<TSqlValue> &values)
{
    // Finishing first closes the result of any earlier run, so one statement can be executed again
    // with new values.
    m_query.finish();
    for (size_t i = 0; i < values.size(); ++i)
        m_query.bindValue(int(i), bindValue(values[i], m_engine.IsSqlite()));
    if (!m_query.exec())
        m_engine.Fail(m_query.lastError());
    m_rowsAffected = m_query.isSelect() ? -1 : m_query.numRowsAffected();
    ReadColumns();
}

qint64 QtSqlStatement::LastInsertRowId() const
{
    // Only SQLite reports a row id here; other drivers answer 0.
    if (!m_engine.IsSqlite())
        return 0;
    // The C library's counter of the connection: no statement runs for it.
    const QVariant h = m_query.driver() ? m_query.driver()->handle() : QVariant();
    // The handle's type name is checked before the cast, so a handle of any other type answers 0
    // instead of being misread.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return 0;
    sqlite3 *db = *static_cast<sqlite3 *const *>(h.constData());
    return db ? sqlite3_last_insert_rowid(db) : 0;
}

void QtSqlStatement::ReadColumns()
{
    m_columns.clear();
    if (!m_query.isSelect())
        return;
    const QSqlRecord rec = m_query.record();
    sqlite3_stmt *stmt = nullptr;
    // For SQLite the native statement handle supplies declared types and origin table and column,
    // which QSqlRecord does not carry.
    if (m_engine.IsSqlite()) {
        const QVariant h = m_query.result()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt *const *>(h.constData());
    }
    for (int i = 0; i < rec.count(); ++i) {
        TSqlColumn c;
        c.Name = rec.fieldName(i);
        if (stmt) {
            const char *decl = sqlite3_column_decltype(stmt, i);
            if (const char *t = sqlite3_column_table_name(stmt, i))
                c.OriginTable = QString::fromUtf8(t);
            if (const char *o = sqlite3_column_origin_name(stmt, i))
                c.OriginColumn = QString::fromUtf8(o);
            int size = 0, scale = 0;
            c.DataType = decl ? FieldTypeOfDeclared(QString::fromUtf8(decl), &size, &scale) : ftUnknown;
            c.Size = size;
            c.Scale = scale;
            if (c.DataType == ftUnknown) {
                // An expression: its first value's storage class decides.
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER: c.DataType = ftLargeint; break;
                case SQLITE_FLOAT: c.DataType = ftFloat; break;
                case SQLITE_BLOB: c.DataType = ftBlob; break;
                default: c.DataType = ftWideString; break;
                }
            }
        } else {
            int size = 0, scale = 0;
            c.DataType = typeOfOdbc(rec.field(i), size, scale);
            c.Size = size;
            c.Scale = scale;
            // ODBC columns also take their precision from the field length and their nullability
            // from its required status.
            c.Precision = rec.field(i).length();
            c.Nullable = rec.field(i).requiredStatus() != QSqlField::Required;
        }
        m_columns.append(c);
    }
}

// Appends up to count converted rows to rows. Answers true when count rows were read and more may
// follow. Answers false once the cursor runs out, and finishes it then, or when there is no active
// SELECT. An error met while stepping throws instead.
bool QtSqlStatement::Fetch(int count, std::vector<QVector<QVariant>> &rows)
{
    if (!m_query.isActive() || !m_query.isSelect())
        return false;
    const int n = int(m_columns.size());
    for (int k = 0; k < count; ++k) {
        if (!m_query.next()) {
            if (m_query.lastError().isValid() && m_query.lastError().type() != QSqlError::NoError)
                m_engine.Fail(m_query.lastError());
            m_query.finish();
            return false;
        }
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = columnValue(m_query.value(i), m_columns[i].DataType, m_columns[i].Scale);
        rows.push_back(std::move(row));
    }
    return true;
}

} // namespace

// DriverValue and FetchedValue expose the bind and fetch conversions of this unit to callers
// outside it.
QVariant DriverValue(const TSqlValue &value, bool sqlite)
{
    return bindValue(value, sqlite);
}

QVariant FetchedValue(const QVariant &raw, TFieldType type, int scale)
{
    return columnValue(raw, type, scale);
}

// Only "SQLite" (QSQLITE) and "MSSQL" (QODBC through FreeTDS) are accepted; any other name answers
// nullptr.
std::unique_ptr<TSqlEngine> CreateQtSqlEngine(const QString &driverName)
{
    if (driverName == QLatin1String("SQLite") || driverName == QLatin1String("MSSQL"))
        return std::make_unique<QtSqlEngine>(driverName);
    return nullptr;
}

} // namespace platform
