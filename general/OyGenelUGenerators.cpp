// Generators, new codes and record counts of the general-services component. Codes and
// generator values are 64-bit throughout; -1 still means that drawing a code failed.

#include "OyGenelU.h"

#include "FbClient.h"
#include "OyAdConnection.h"
#include "OyAdQuery.h"
#include "OyDebugViewerLib.h"
#include "OyIBQuery.h"
#include "SqlText.h"

#include <QRegularExpression>

#include <memory>

using namespace platform;

namespace {

QString quotedText(const QString &text)
{
    // Generator names that are passed as procedure arguments or compared in WHERE clauses are
    // written as string literals through SqlText.
    return platform::SqlText::Literal(text);
}

// A value that came back as text or a number as a 64-bit integer; fallback when it is
// neither.
qint64 toInt64(const QVariant &value, qint64 fallback)
{
    // An invalid or null value gives the fallback. Text such as "12" parses directly. "12.7" fails
    // as an integer and is truncated by the double path to 12.
    if (!value.isValid() || value.isNull())
        return fallback;
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (ok)
        return n;
    const double d = value.toDouble(&ok);
    return ok ? qint64(d) : fallback;
}

// Replaces the first line by the count, or adds it when there are no lines.
void replaceFirstLine(QStringList &lines, const QString &first)
{
    if (lines.isEmpty())
        lines << first;
    else
        lines[0] = first;
}

} // namespace

qint64 TOyGenelCmp::NewKodu(TADConnection *Connection, const QString &GeneratorName, int Step)
{
    switch (DatabaseType()) {
    case dbtFirebird:
        return NewKoduFB(Connection, Step, GeneratorName);
    case dbtSQLServer:
        return NewKoduMSSQL(Connection, Step, GeneratorName);
    }
    // A database type other than the two handled gives 0 rather than the -1 of a failed draw.
    return 0;
}

qint64 TOyGenelCmp::NewKoduFB(TADConnection *Connection, int Step, const QString &GenName)
{
    try {
        // GEN_ID advances the generator by Step and returns the new value; a Step of 0 reads it
        // without changing it. The name is spliced in unquoted as an identifier. An empty or null
        // result gives -1 through toInt64.
        return toInt64(SQLCalistir1(Connection,
                                    QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(GenName).arg(Step),
                                    -1),
                       -1);
    } catch (const std::exception &e) {
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("NewKoduFB"));
        return -1;
    }
}

qint64 TOyGenelCmp::NewKoduMSSQL(TADConnection *Connection, int Step, const QString &GenName)
{
    try {
        // In this SQL Server form the name is a procedure parameter, so it is quoted as a literal.
        // The new value comes back through the output variable selected at the end.
        return toInt64(SQLCalistir1(Connection,
                                    QStringLiteral("DECLARE @GEN_VALUE2 BIGINT EXECUTE SP_GEN_ID @GEN_NAME=%1,@INCREMENT=%2,"
                                                   "@GEN_VALUE=@GEN_VALUE2 OUTPUT SELECT @GEN_VALUE2")
                                        .arg(quotedText(GenName))
                                        .arg(Step),
                                    -1),
                       -1);
    } catch (const std::exception &e) {
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("NewKoduMSSQL"));
        return -1;
    }
}

qint64 TOyGenelCmp::NewKoduFBIB(TFbDatabase *DataBase, TFbTransaction *Transaction, int Step, const QString &GenName)
{
    if (!DataBase || !Transaction)
        return -1;
    // A transaction is started and committed here only when none was active. An open transaction
    // belonging to the caller is left open.
    const bool wasActive = Transaction->Active();
    qint64 result = -1;
    try {
        if (!wasActive)
            Transaction->StartTransaction();
        TFbSQL statement;
        statement.SetDatabase(DataBase);
        statement.SetTransaction(Transaction);
        statement.SetSQL(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(GenName).arg(Step));
        statement.ExecQuery();
        result = toInt64(statement.Field(0), -1);
        statement.Close();
    } catch (const std::exception &e) {
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("NewKoduFBIB"));
        // A failed draw is logged and gives -1. A transaction started here is still committed
        // afterwards.
        result = -1;
    }
    if (!wasActive) {
        try {
            // A commit failure is only logged, and the value already drawn is still returned.
            if (Transaction->Active())
                Transaction->Commit();
        } catch (const std::exception &e) {
            DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("NewKoduFBIB"));
        }
    }
    return result;
}

void TOyGenelCmp::NewKoduField(TADConnection *Connection, TField *Field, const QString &GeneratorName)
{
    // Only an empty field is filled, with a step of 1. A failed draw writes -1 into the field.
    if (Field && Field->IsNull())
        Field->SetAsFloat(double(NewKodu(Connection, GeneratorName, 1)));
}

void TOyGenelCmp::NewKoduFieldIB(TFbTransaction *Transaction, TField *Field, const QString &GeneratorName)
{
    // The generator is read through the transaction's default database. As in NewKoduField, -1 is
    // stored when the draw fails.
    if (Field && Transaction && Field->IsNull())
        Field->SetAsLargeInt(NewKoduFBIB(Transaction->DefaultDatabase(), Transaction, 1, GeneratorName));
}

QString TOyGenelCmp::NumaraUret(double Numara, int BasSay)
{
    // Formats with 15 significant digits, so 42.0 gives "42", which a BasSay of 5 pads to "00042".
    // Text already as long as BasSay or longer is left unchanged.
    QString text = QString::number(Numara, 'g', 15);
    if (BasSay > 0 && text.size() < BasSay)
        text = QString(BasSay - text.size(), u'0') + text;
    return text;
}

qint64 TOyGenelCmp::GeneratorGetValue(TADConnection *aConnection, const QString &aGenName)
{
    if (DatabaseType() == dbtSQLServer) {
        // The result of this first call is discarded. The value is read by the next statement:
        // from sys.sequences on engines newer than 2008, otherwise from GEN_IDT. Both give 0 when
        // nothing comes back.
        SQLCalistir1(aConnection,
                     QStringLiteral("DECLARE @GEN_VALUE2 BIGINT; EXEC SP_GEN_ID %1, 0, @GEN_VALUE = @GEN_VALUE2 OUTPUT")
                         .arg(quotedText(aGenName)),
                     0, true);
        if (GetMSSQLEngineVersion(aConnection) > msDBEngVrs2008)
            return toInt64(SQLCalistir1(aConnection,
                                        QStringLiteral("SELECT CAST(CURRENT_VALUE AS BIGINT) FROM sys.sequences WHERE NAME=%1")
                                            .arg(quotedText(aGenName)),
                                        0, true),
                           0);
        return toInt64(SQLCalistir1(aConnection,
                                    QStringLiteral("SELECT GEN_VALUE FROM GEN_IDT WHERE GEN_NAME=%1").arg(quotedText(aGenName)),
                                    0, true),
                       0);
    }
    // On Firebird the selectable procedure is called with an increment of 0, and an empty result
    // gives 0.
    return toInt64(SQLCalistir1(aConnection,
                                QStringLiteral("SELECT GEN_VALUE FROM SP_GEN_ID(%1, 0)").arg(quotedText(aGenName)), 0,
                                true),
                   0);
}

void TOyGenelCmp::GeneratorSetValue(TADConnection *aConnection, const QString &aGenName, const QString &aNewValue)
{
    // The value goes into the statement's text: only a whole number may.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]{1,19}$"));
    // The input is trimmed first, so " 42 " is accepted. A 19-digit value beyond the qint64 range,
    // such as 9999999999999999999, matches the pattern but makes toLongLong fail, so it throws.
    // The error message shows the untrimmed input.
    const QString value = aNewValue.trimmed();
    bool ok = integer.match(value).hasMatch();
    const qint64 number = ok ? value.toLongLong(&ok) : 0;
    if (!ok)
        throw EDatabaseError(QStringLiteral("Geçersiz generator değeri: \"%1\"").arg(aNewValue));
    // The value is rewritten from the parsed number, so "+007" goes into the SQL as "7".
    const QString newValue = QString::number(number);
    if (DatabaseType() == dbtSQLServer) {
        SQLCalistir1(aConnection,
                     QStringLiteral("DECLARE @GEN_VALUE2 BIGINT; EXEC SP_GEN_ID %1, 0, @GEN_VALUE = @GEN_VALUE2 OUTPUT")
                         .arg(quotedText(aGenName)),
                     0, true);
        if (GetMSSQLEngineVersion(aConnection) > msDBEngVrs2008)
            SQLCalistir1(aConnection,
                         QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2; SELECT NEXT VALUE FOR %1").arg(aGenName, newValue),
                         0, true);
        else
            SQLCalistir1(aConnection,
                         QStringLiteral("UPDATE GEN_IDT SET GEN_VALUE=%1 WHERE GEN_NAME=%2").arg(newValue, quotedText(aGenName)),
                         0, true);
        return;
    }
    SQLCalistir1(aConnection, QStringLiteral("SELECT GEN_VALUE FROM SP_GEN_ID(%1)").arg(quotedText(aGenName)), 0, true);
    // SET GENERATOR takes the name as an identifier, so it is not quoted here.
    SQLCalistir1(aConnection, QStringLiteral("SET GENERATOR %1 TO %2").arg(aGenName, newValue), 0, true);
}

QString TOyGenelCmp::GeneratorSetValueStr(TOyAdConnection *aConnection, const QString &aTable, const QString &aBlKodu,
                                          const QString &aGenName)
{
    // Only SQL Server older than 2012 gets a statement, which sets GEN_IDT to the largest aBlKodu
    // in aTable, counting nulls as 0. Every other case gets an empty string.
    if (DatabaseType() == dbtSQLServer && GetMSSQLEngineVersion(aConnection) < msDBEngVrs2012)
        return QStringLiteral("UPDATE GEN_IDT SET GEN_VALUE=(SELECT MAX(COALESCE(%1,0)) FROM %2) WHERE GEN_NAME=%3")
            .arg(aBlKodu, aTable, quotedText(aGenName));
    return QString();
}

bool TOyGenelCmp::IsSQLFirst(const QString &SQLStr)
{
    // These are plain case-sensitive substring tests. " FIRST " and " TOP " need spaces on both
    // sides, while "ROWS " needs only a trailing space.
    return SQLStr.contains(QLatin1String(" FIRST ")) || SQLStr.contains(QLatin1String(" TOP "))
           || SQLStr.contains(QLatin1String("ROWS "));
}

qint64 TOyGenelCmp::KayitSayisiAl1(TOyAdQuery *Ds, const QString &TableName, const QString &Kod)
{
    if (!Ds)
        return -1;
    // The unique_ptr deletes the count query on every return path.
    std::unique_ptr<TOyAdQuery> query(QueryCreate(Ds->Connection(), QString(), false, this));
    query->SetSQL(Ds->SQL());
    QueryMathAyarla(query.get());
    QString table = TableName, code = Kod;
    // When the statement limits rows, the table name is dropped and COUNT(*) is used. The first
    // line then ends in a bare "FROM ", so the remaining lines must supply the source.
    if (IsSQLFirst(query->SQLText())) {
        table.clear();
        code = QStringLiteral("*");
    }
    QStringList lines = query->SQL();
    replaceFirstLine(lines, QStringLiteral("SELECT COUNT(") + code + QStringLiteral(") FROM ") + table);
    query->SetSQL(lines);
    // Parameters are matched by name and copied with their type and value. Names that the count
    // query lacks are skipped.
    TParams &from = Ds->Params();
    for (int i = 0; i < from.Count(); ++i)
        if (TParam *p = query->FindParam(from[i].Name())) {
            p->SetDataType(from[i].DataType());
            p->SetValue(from[i].Value());
        }
    qint64 result = -1;
    try {
        query->Open();
        // Gives -1 when the query throws, has no field or returns no row. Errors are logged, not
        // rethrown.
        if (query->FieldCount() > 0 && !query->IsEmpty())
            result = toInt64(query->Fields()[0]->Value(), -1);
    } catch (const std::exception &e) {
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("KayitSayisiAl1"));
    }
    return result;
}

namespace {

QString countStatement(const QString &TableName, const QString &BlKoduName, const QString &Sart)
{
    // WHERE is prefixed only when the condition is non-blank and does not already start with
    // "where" in any case. For example, table T, code BLKODU and "ID>5" give "SELECT COUNT(BLKODU)
    // FROM T WHERE ID>5". An empty condition leaves a trailing space.
    const QString prefix = !Sart.trimmed().isEmpty() && Sart.left(5).toLower() != QLatin1String("where")
                               ? QStringLiteral("WHERE ")
                               : QString();
    return QStringLiteral("SELECT COUNT(%1) FROM %2 %3%4").arg(BlKoduName, TableName, prefix, Sart);
}

} // namespace

qint64 TOyGenelCmp::KayitSayisiAl2(TADConnection *Connection, const QString &TableName, const QString &BlKoduName,
                                   const QString &Sart, qint64 ResultDefault)
{
    return toInt64(SQLCalistir1(Connection, countStatement(TableName, BlKoduName, Sart), ResultDefault), ResultDefault);
}

qint64 TOyGenelCmp::KayitSayisiAlIB2(TFbSQL *IBSQL, const QString &TableName, const QString &BlKoduName,
                                     const QString &Sart, qint64 ResultDefault)
{
    // Same count statement as KayitSayisiAl2, but run through the given IBSQL object.
    return toInt64(SQLCalistirIB1(IBSQL, countStatement(TableName, BlKoduName, Sart), ResultDefault, true, false),
                   ResultDefault);
}

QString TOyGenelCmp::KayitSayisiAlBase(const QString &SQLText, const QString &BlKoduField) const
{
    // Splits on CRLF or LF; the result is rejoined with CRLF.
    QStringList lines = SQLText.split(QRegularExpression(QStringLiteral("\r\n|\n")));
    if (SQLText.isEmpty())
        return SQLText;
    // SQL Server refuses an ORDER BY in a derived table without TOP, wherever the line
    // starts: an indented "  ORDER BY" line goes too.
    const bool dropOrder =
        DatabaseType() == dbtFirebird
            ? !SQLText.contains(QLatin1String(" FIRST ")) && !SQLText.contains(QLatin1String(" ROWS "))
                  && SQLText.contains(QLatin1String("ORDER BY"))
            : !SQLText.contains(QLatin1String(" TOP ")) && SQLText.contains(QLatin1String("ORDER BY"));
    if (dropOrder)
        for (int i = lines.size() - 1; i >= 0; --i)
            if (lines[i].trimmed().startsWith(QLatin1String("ORDER BY")))
                lines.removeAt(i);
    if (lines.isEmpty())
        return QString();
    // Only the first line's select list is replaced, and the text from " FROM " onward is kept. If
    // the first line has no " FROM ", nothing follows the field. Example: "SELECT A.BLKODU, A.ADI
    // FROM CARI A" with "A.BLKODU" becomes "SELECT COUNT(CNT.BLKODU) FROM (", "SELECT A.BLKODU
    // FROM CARI A" and ") CNT".
    const int from = lines[0].indexOf(QLatin1String(" FROM "));
    const QString rest = from < 0 ? QString() : lines[0].mid(from + 1);
    lines[0] = QStringLiteral("SELECT %1 %2").arg(BlKoduField, rest);
    const int dot = BlKoduField.indexOf(u'.');
    // The alias before the dot is stripped because the outer query reaches the column through CNT.
    lines.insert(0, QStringLiteral("SELECT COUNT(CNT.%1) FROM (").arg(dot < 0 ? BlKoduField : BlKoduField.mid(dot + 1)));
    lines << QStringLiteral(") CNT");
    return lines.join(QStringLiteral("\r\n"));
}

qint64 TOyGenelCmp::KayitSayisiAlIB1(TDataSet *Ds, const QString &TableName, const QString &Kod)
{
    auto *source = qobject_cast<TFbDataSet *>(Ds);
    // A dataset that is not a Firebird dataset gives -1.
    if (!source)
        return -1;
    std::unique_ptr<TOyIBQuery> query(QueryCreateIB(source->Database(), QString(), false));
    // Detaching from the parent leaves the unique_ptr as the only owner, so the query is not
    // deleted twice.
    query->setParent(nullptr);
    QStringList lines = source->SQL();
    QueryMathAyarlaBase(lines);
    QString table = TableName;
    if (IsSQLFirst(lines.join(u'\n')))
        table.clear();
    // A statement that already contains a derived table is wrapped whole. Otherwise its first line
    // is replaced, as in KayitSayisiAl1.
    if (!lines.join(u'\n').contains(QLatin1String("FROM ("))) {
        replaceFirstLine(lines, QStringLiteral("SELECT COUNT(") + Kod + QStringLiteral(") FROM ") + table);
    } else {
        lines.insert(0, QStringLiteral("SELECT COUNT (%1) FROM (").arg(Kod));
        lines << QStringLiteral(") CNT");
    }
    query->SetSQL(lines);
    // Only a TOyIBQuery source passes its parameters, by name and value only. Other Firebird
    // datasets pass none.
    if (qobject_cast<TOyIBQuery *>(Ds)) {
        TParams &params = source->Params();
        for (int i = 0; i < params.Count(); ++i)
            if (TParam *p = query->Params().FindParam(params[i].Name()))
                p->SetValue(params[i].Value());
    }
    qint64 result = -1;
    try {
        query->Open();
        if (query->FieldCount() > 0 && !query->IsEmpty())
            result = toInt64(query->Fields()[0]->Value(), -1);
    } catch (const std::exception &e) {
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("KayitSayisiAlIB1"));
    }
    return result;
}

qint64 TOyGenelCmp::KayitSayisiAlIB3(TDataSet *Ds, const QString &BlKodu)
{
    auto *source = qobject_cast<TFbDataSet *>(Ds);
    if (!source)
        return -1;
    const QString text = source->SQLText();
    // A blank statement gives -1 without running anything.
    if (text.trimmed().isEmpty())
        return -1;
    try {
        TOyIBQuery query;
        query.SetDatabase(source->Database());
        // The count runs in the source's own transaction and does not start one of its own.
        query.SetTransaction(source->Transaction());
        query.SetSQLText(KayitSayisiAlBase(text, BlKodu));
        if (qobject_cast<TOyIBQuery *>(Ds)) {
            TParams &params = source->Params();
            for (int i = 0; i < params.Count(); ++i)
                if (TParam *p = query.Params().FindParam(params[i].Name()))
                    p->SetValue(params[i].Value());
        }
        query.Open();
        if (query.FieldCount() > 0 && !query.IsEmpty())
            return toInt64(query.Fields()[0]->Value(), -1);
    } catch (const std::exception &e) {
        DebugTrace(QString::fromUtf8(e.what()), QStringLiteral("KayitSayisiAlIB3"));
    }
    // Also reached when the count query returns no field or no row.
    return -1;
}
