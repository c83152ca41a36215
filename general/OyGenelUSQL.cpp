// SQL text builders of the general-services component: values as SQL literals for the
// engine in use, a few statements, and list queries rewritten to be summed.

#include "OyGenelU.h"

#include "ConvertErrors.h"
#include "DataSet.h"
#include "HelperOyDateTime.h"
#include "HelperOyStr.h"
#include "HelperOyStrConvert.h"
#include "HelperOyUtils.h"
#include "NumberText.h"
#include "OyAdQueryDialect.h"
#include "OyIBQuery.h"
#include "SqlConnection.h"
#include "SqlText.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// Q(x): x in single quotes, inner quotes doubled; a value the rewriting would read a
// marker in is written so that it stays the text it was.
QString Quoted(const QString &value)
{
    return platform::SqlText::Literal(value);
}

// The last line of the sort that begins with the ORDER BY line at order: the sort goes
// on over the lines that continue its list or carry its direction ("ORDER BY A" then
// "DESC", or "ORDER BY A," then "B," then "C DESC"). A line that opens a condition or
// another clause ends the sort, so that a filter such as "AND ADI LIKE '%DESC%'" is
// never taken for part of it.
qsizetype SortLastLine(const QStringList &lines, qsizetype order)
{
    static const QRegularExpression direction(QStringLiteral("^(ASC|ASCENDING|DESC|DESCENDING|NULLS|COLLATE)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression clause(
        QStringLiteral("^(WHERE|AND|OR|NOT|GROUP|HAVING|UNION|ORDER|ROWS|FOR|PLAN|FETCH|OFFSET|LIMIT|SELECT|FROM|"
                       "JOIN|INNER|LEFT|RIGHT|FULL|CROSS|\\))\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QString previous = lines.at(order).trimmed();
    qsizetype last = order;
    for (qsizetype i = order + 1; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const bool listGoesOn = previous.endsWith(u',') || previous.endsWith(QLatin1String("BY"), Qt::CaseInsensitive);
        if (clause.match(line).hasMatch() || !(listGoesOn || direction.match(line).hasMatch()))
            break;
        last = i;
        previous = line;
    }
    return last;
}

const char *const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

// Whole numbers and decimals with "." only: what an IN list may hold unquoted.
bool IsPlainNumber(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return plain.match(text).hasMatch();
}

// "h.m.s" or "h:m:s" of the value's time of day, without leading zeros or milliseconds.
QString TimeText(double value, TDatabaseType engine)
{
    const QTime time = DaySerial::ToTime(value);
    if (!time.isValid())
        return QString();
    const QChar separator = engine == dbtSQLServer ? u':' : u'.';
    return QString::number(time.hour()) + separator + QString::number(time.minute()) + separator
        + QString::number(time.second());
}

// Back to the remembered record (an empty dataset has none) and controls enabled.
void ReturnTo(platform::TDataSet *ds, const platform::TBookmark &position)
{
    try {
        if (!position.isEmpty())
            ds->GotoBookmark(position);
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

} // namespace

void TOyGenelCmp::SetDBIsUnicode(bool value)
{
    FDBIsUnicode = value;
    OyAdQueryDialect::SetUnicodeSwitch(value);
}

QString TOyGenelCmp::SQLSaatCevir1(double Saat) const
{
    return Saat == 1.0 ? QString() : TimeText(Saat, FDatabaseType);
}

QString TOyGenelCmp::SQLTarihCevir(double Tarih, const QString &NullValue, TOyGenelDateType FilterType) const
{
    if (!(Tarih > 0))
        return NullValue;
    const QString date = TUtils::SQLConvertDate(Tarih, NullValue);
    const bool withTime = FilterType == odtTimeStamp || (FilterType == odtDefault && DBDateType == dtTimeStamp);
    if (!withTime || date == NullValue)
        return date;
    // Midnight is written as 0.0.0 too: the date says there is a time part.
    return date + u' ' + TimeText(Tarih, FDatabaseType);
}

QString TOyGenelCmp::SQLTarihCevirQ(double Tarih, TOyGenelDateType FilterType) const
{
    const QString text = SQLTarihCevir(Tarih, QStringLiteral("NULL"), FilterType);
    return text == u"NULL" ? text : Quoted(text);
}

QString TOyGenelCmp::SQLSaatCevir2(const platform::TTimeField *Field) const
{
    return Field->IsNull() ? QStringLiteral("NULL") : SQLSaatCevir1(Field->AsDateTime());
}

QString TOyGenelCmp::SQLSaatCevirIns1(const platform::TTimeField *Field) const
{
    return Field->IsNull() ? QStringLiteral("NULL") : Quoted(SQLSaatCevir1(Field->AsDateTime()));
}

QString TOyGenelCmp::SQLSaatCevirIns2(double Saat) const
{
    return Saat == 1.0 ? QString() : Quoted(SQLSaatCevir1(Saat));
}

QString TOyGenelCmp::SQLSayiCevir(double Value)
{
    return OyStrConvert::FloatToText(Value, u'.');
}

QString TOyGenelCmp::SQLSayiCevirIns(double Value, const QString &DefaultValue)
{
    return Value == 0 ? DefaultValue : Quoted(SQLSayiCevir(Value));
}

double TOyGenelCmp::SQLdenSayiCevir(const QString &Value, double DefaultValue)
{
    const QChar decimal = TStr::DecimalSeparator();
    QString text = Value;
    text.replace(u'.', decimal);
    return OyStrConvert::TextToFloat(text, decimal).value_or(DefaultValue);
}

double TOyGenelCmp::SQLDateStrToDate(const QString &Tarih)
{
    QString text = Tarih.toLower();
    for (int m = 0; m < 12; ++m)
        text.replace(QLatin1String(kMonths[m]), QString::number(m + 1));
    // The literal is always day, month, year: it is read in that order whatever the
    // user's date format, so that 5.Jan.2020 never turns into the 1st of May.
    static const QRegularExpression literal(QStringLiteral(
        "^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{1,4})(?:\\s+(\\d{1,2})[.:](\\d{1,2})(?:[.:](\\d{1,2})(?:[.:](\\d{1,3}))?)?)?\\s*$"));
    const QRegularExpressionMatch m = literal.match(text);
    std::optional<double> date;
    std::optional<double> time = 0.0;
    if (m.hasMatch()) {
        date = DaySerial::TryEncodeDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (m.hasCaptured(4))
            time = DaySerial::TryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                                            m.captured(7).toInt());
    }
    if (!date || !time)
        throw platform::ConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Tarih));
    return DaySerial::Combine(*date, *time);
}

QString TOyGenelCmp::SQLSubStr(const QString &SQLCode, int Start, int Count, bool AddQuoted) const
{
    const QString code = AddQuoted ? Quoted(SQLCode) : SQLCode;
    if (FDatabaseType == dbtSQLServer)
        return QStringLiteral("SUBSTRING(%1,%2,%3)").arg(code).arg(Start).arg(Count);
    return QStringLiteral("SUBSTRING(%1 FROM %2 FOR %3)").arg(code).arg(Start).arg(Count);
}

QString TOyGenelCmp::SQLGetStr(const QString &Value, bool TirnakEkle, const QString &DefaultValue)
{
    if (Value.trimmed().isEmpty() || Value.toUpper() == u"NULL")
        return DefaultValue;
    return TirnakEkle ? Quoted(Value) : Value;
}

QString TOyGenelCmp::SQLInOlustur(const QString &AValue, QChar ASeperator)
{
    if (AValue.trimmed().isEmpty())
        return QStringLiteral("''");
    QStringList items = AValue.split(ASeperator);
    // A final separator ends the last item rather than opening an empty one.
    if (items.size() > 1 && items.last().isEmpty())
        items.removeLast();
    for (QString &item : items)
        item = Quoted(item);
    return items.join(u',');
}

void TOyGenelCmp::SQLInsertEkle(QStringList &List, const QString &TableName, const QStringList &Fields,
                                const QStringList &Values)
{
    List << QStringLiteral("INSERT INTO ") + TableName + u'(' + Fields.join(u',') + QStringLiteral(") VALUES(")
            + Values.join(u',') + QStringLiteral(");");
}

platform::TParam &TOyGenelCmp::ParamByName(platform::TADQuery *Proc, const QString &ParamName) const
{
    return Proc->Params().ParamByName(FDatabaseType == dbtSQLServer ? u'@' + ParamName : ParamName);
}

QString TOyGenelCmp::QueryMathAyarlaBase(QStringList &SQLList) const
{
    const QString text = SQLList.join(QStringLiteral("\r\n"));
    const bool limited = FDatabaseType == dbtSQLServer
        ? text.contains(QLatin1String("TOP "))
        : text.contains(QLatin1String("FIRST ")) || text.contains(QLatin1String("ROWS "));
    auto firstStarting = [&SQLList](QLatin1String head) {
        for (qsizetype i = 0; i < SQLList.size(); ++i)
            if (SQLList.at(i).startsWith(head))
                return i;
        return qsizetype(-1);
    };
    if (!limited) {
        const qsizetype order = firstStarting(QLatin1String("ORDER BY"));
        const qsizetype group = firstStarting(QLatin1String("GROUP BY"));
        QList<qsizetype> gone;
        if (order >= 0)
            for (qsizetype i = order, last = SortLastLine(SQLList, order); i <= last; ++i)
                gone << i;
        if (group >= 0 && !gone.contains(group))
            gone << group;
        std::sort(gone.begin(), gone.end(), std::greater<>());
        for (const qsizetype i : gone)
            SQLList.removeAt(i);
    } else {
        SQLList.prepend(QStringLiteral("( "));
        SQLList.prepend(QStringLiteral("SELECT * FROM "));
        if (FDatabaseType == dbtSQLServer && SQLList.last().startsWith(QLatin1String("ORDER BY")))
            SQLList.removeLast();
        SQLList << QStringLiteral(") MTH");
    }
    QString result;
    for (const QString &line : std::as_const(SQLList))
        result += line + QStringLiteral("\r\n");
    return result;
}

namespace {

// The summing rewrite of a query's text, for either query class.
template <class Query>
void QueryMath(const TOyGenelCmp &genel, Query *query)
{
    QStringList lines = query->SQL();
    genel.QueryMathAyarlaBase(lines);
    query->SetSQL(lines);
}

template <class Query>
void SumQuery(const TOyGenelCmp &genel, Query *SumQ, Query *FilterQ, const QString &SelectSQL, const QString &EkSQL)
{
    SumQ->Close();
    SumQ->SetSQL(FilterQ->SQL());
    QueryMath(genel, SumQ);
    QStringList lines = SumQ->SQL();
    if (lines.isEmpty())
        lines << SelectSQL;
    else
        lines[0] = SelectSQL;
    if (!EkSQL.trimmed().isEmpty())
        lines << EkSQL;
    SumQ->SetSQL(lines);
    SumQ->Params().AssignValues(FilterQ->Params());
    SumQ->Open();
}

} // namespace

void TOyGenelCmp::QueryMathAyarla(platform::TADQuery *Query) const
{
    QueryMath(*this, Query);
}

void TOyGenelCmp::QueryMathAyarlaIB(TOyIBQuery *Query) const
{
    QueryMath(*this, Query);
}

void TOyGenelCmp::SQLSUM(platform::TADQuery *SumQ, platform::TADQuery *FilterQ, const QString &SelectSQL,
                         const QString &EkSQL) const
{
    SumQuery(*this, SumQ, FilterQ, SelectSQL, EkSQL);
}

void TOyGenelCmp::SQLSUMIB(TOyIBQuery *SumQ, TOyIBQuery *FilterQ, const QString &SelectSQL, const QString &EkSQL) const
{
    SumQuery(*this, SumQ, FilterQ, SelectSQL, EkSQL);
}

QString TOyGenelCmp::GetQuerySelectSQL(const platform::TDataSet *aQuery)
{
    QString result;
    for (int i = 0; i < aQuery->FieldCount(); ++i) {
        const platform::TField *field = aQuery->Fields()[i];
        if (field->FieldKind() != platform::fkData || field->Origin().trimmed().isEmpty())
            continue;
        const QString origin = field->Origin();
        result += origin;
        const qsizetype dot = origin.indexOf(u'.');
        if (origin.mid(dot + 1) != field->FieldName())
            result += QStringLiteral(" AS ") + field->FieldName();
        result += u',';
    }
    result.chop(1);
    return result;
}

QString TOyGenelCmp::OySQLListFunc(platform::TDataSet *Ds, const QString &FieldName, bool AddQuoted)
{
    platform::TField *field = Ds->FieldByName(FieldName);
    const platform::TBookmark position = Ds->GetBookmark();
    Ds->DisableControls();
    QSet<QString> seen; // in lower case by the locale's casing, as OyLowerCase writes it
    QStringList values;
    try {
        Ds->First();
        while (!Ds->Eof() && values.size() <= 1299) {
            // A fractional number is written with "." whatever the locale: a "," would
            // split it in two inside the list.
            const bool fractional = qobject_cast<platform::TFloatField *>(field) && !field->IsNull();
            const QString text = fractional ? SQLSayiCevir(field->AsFloat()) : field->AsString();
            const QString key = OyLowerCase(text);
            if (!text.isEmpty() && !seen.contains(key)) {
                seen.insert(key);
                values << (AddQuoted || !IsPlainNumber(text) ? Quoted(text) : text);
            }
            Ds->Next();
        }
    } catch (...) {
        ReturnTo(Ds, position);
        throw;
    }
    ReturnTo(Ds, position);
    if (values.isEmpty())
        return AddQuoted ? Quoted(QStringLiteral("-1")) : QStringLiteral("-1");
    return values.join(u',');
}

QString TOyGenelCmp::StringToDataSetReplace(const QString &AText, const platform::TDataSet *ADataSet)
{
    QString result = AText;
    qsizetype from = result.size() - 1;
    while (from >= 0) {
        const qsizetype close = result.lastIndexOf(u']', from);
        if (close < 0)
            break;
        const qsizetype open = close > 0 ? result.lastIndexOf(u'[', close - 1) : -1;
        if (open < 0)
            break;
        from = open - 1;
        const QString content = result.mid(open + 1, close - open - 1).trimmed();
        if (content.isEmpty())
            continue;
        QString format;
        QString name = content;
        if (content.startsWith(u'#')) {
            const qsizetype semicolon = content.indexOf(u';');
            format = content.mid(1, semicolon < 0 ? -1 : semicolon - 1).trimmed();
            name = semicolon < 0 ? QString() : content.mid(semicolon + 1).trimmed();
        }
        const platform::TField *field = ADataSet->FindField(name);
        if (!field)
            continue;
        QString with;
        if (!format.isEmpty())
            with = platform::FormatFloat(format, field->AsFloat());
        else if (field->IsBlob())
            with = field->AsString();
        else
            with = field->DisplayText();
        result.replace(open, close - open + 1, with);
    }
    return result;
}
