// What a clerk types into a filter reaches the database as the text it was. Each value
// below looks like SQL or like the dialect's own forms; each goes through every text
// filter kind (the date, time and number filters place no typed text) and the rewriting
// of every driver:
// - the statement keeps the shape it has with a plain value, and the texts its literals
//   (joined where a value was cut) hold are those the template puts around the value;
// - on embedded Firebird and on SQLite, the rows the rewritten statement finds are those
//   isql-fb and sqlite3 find for the condition written by hand with the value as typed;
// - on SQL Server (no server here) the rewritten texts are shown as a table.

#include "OyAdQueryDialect.h"

#include "AppTestSupport.h"
#include "FirebirdTestSupport.h"
#include "QStringPrinting.h"
#include "OyAdQuery.h"
#include "OyFiltreEdit.h"
#include "SqlConnection.h"
#include "SqlText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace OyAdQueryDialect;

namespace {

// --- the values -----------------------------------------------------------------------

// 10,000 characters holding quotes, markers, "||", Turkish letters and wildcards.
QString TenThousandCharacters()
{
    const QString piece = QStringLiteral("ab'#004||ş%_GEN_ID(,İ");
    QString text;
    while (text.size() < 10000)
        text += piece;
    return text.left(10000);
}

struct TypedValue
{
    const char *what;
    QString text;
};

const QList<TypedValue> &TypedValues()
{
    static const QList<TypedValue> values = {
        {"quote_or_comment", QStringLiteral("' OR 1=1 --")},
        {"generator_call", QStringLiteral("GEN_ID( OR 1=1 OR X=,1)")},
        {"document_number_batch", QStringLiteral("GM_FISNOURET(1;DROP TABLE T;--)")},
        {"marker_at_end", QStringLiteral("x#004")},
        {"marker_at_start", QStringLiteral("#004y")},
        {"marker_pair", QStringLiteral("a#004 #004b")},
        {"date_marker", QStringLiteral("#001")},
        {"concatenation_and_first", QStringLiteral("a||b FIRST")},
        {"percent", QStringLiteral("%")},
        {"underscore", QStringLiteral("_")},
        {"turkish_letters", QStringLiteral("İıŞşĞğÜüÖöÇç")},
        {"ten_thousand_characters", TenThousandCharacters()},
    };
    return values;
}

// The rows: most hold a typed value itself, the others its neighbours.
const QStringList &RowTexts()
{
    static const QStringList rows = {
        QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("xy"),
        QStringLiteral("x#004"), QStringLiteral("#004y"), QStringLiteral("' OR 1=1 --"),
        QStringLiteral("GEN_ID( OR 1=1 OR X=,1)"), QStringLiteral("GM_FISNOURET(1;DROP TABLE T;--)"),
        QStringLiteral("#001"), QStringLiteral("a||b FIRST"), QStringLiteral("a+b TOP"), QStringLiteral("%"),
        QStringLiteral("_"), QStringLiteral("a%b"), QStringLiteral("İstanbul"), QStringLiteral("ışık"),
        QStringLiteral("a#004 #004b"), QStringLiteral("ab"), QStringLiteral("İıŞşĞğÜüÖöÇç"),
        QStringLiteral("(SELECT FIS_NO FROM FISNO_URET(1;DROP TABLE T;--))"), TenThousandCharacters().left(3000),
        QStringLiteral("x#004y"), QStringLiteral("1"), QStringLiteral("0")};
    return rows;
}

QString Quoted(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// --- the filter kinds ------------------------------------------------------------------

// One way a typed value becomes a condition, and the same condition written by hand.
struct FilterKind
{
    const char *what;
    // The control's condition for value on database type 0 (Firebird) or 1 (SQL Server).
    std::function<QString(const QString &value, int databaseType)> condition;
    // The condition written by hand with the value as typed, in Firebird's and SQLite's SQL.
    std::function<QString(const QString &value)> byHand;
    bool firebirdOnly = false; // "STARTING WITH" is Firebird's (and the rewriting's on SQL Server)
};

QString TextCondition(TFilterType type, const QString &value, int databaseType, QChar separator = QChar(),
                      TOyFFieldType fieldType = FtString, const QString &field = QStringLiteral("ADI"))
{
    TOyFiltreEdit edit;
    edit.F_FieldName = field;
    edit.F_FilterType = type;
    edit.F_FieldType = fieldType;
    edit.F_Ayirac = separator;
    edit.DatabaseType = qint16(databaseType);
    edit.SetText(value);
    return edit.GetFilterCode(QString(), QString());
}

QString TemplateCondition(const QString &sqlTemplate, const QString &value)
{
    TOyFiltreEdit edit;
    edit.F_SQLCode = sqlTemplate;
    edit.SetText(value);
    return edit.GetFilterCode(QString(), QString());
}

QString ComboCondition(TFilterType type, const QString &value)
{
    TOyFiltreComboBox combo;
    combo.F_FieldName = QStringLiteral("ADI");
    combo.F_FilterType = type;
    combo.F_Ayirac = QChar();
    combo.SetText(value);
    return combo.GetFilterCode(QString(), QString());
}

// The parts a separator splits a value into, trimmed, blank ones skipped.
QStringList PartsOf(const QString &value, QChar separator)
{
    QStringList parts;
    for (const QString &part : value.split(separator))
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    return parts;
}

QString JoinedByHand(const QString &value, QChar separator, const QString &join,
                     const std::function<QString(const QString &)> &term)
{
    QStringList terms;
    for (const QString &part : PartsOf(value, separator))
        terms << term(part);
    return terms.isEmpty() ? QStringLiteral("1=1") : u'(' + terms.join(join) + u')';
}

const QList<FilterKind> &FilterKinds()
{
    auto compare = [](TFilterType type, const char *op) {
        return FilterKind{"", [type](const QString &v, int db) { return TextCondition(type, v, db); },
                          [op](const QString &v) { return QStringLiteral("ADI %1 %2").arg(QLatin1String(op), Quoted(v)); }};
    };
    auto named = [](FilterKind kind, const char *what) {
        kind.what = what;
        return kind;
    };
    static const QList<FilterKind> kinds = {
        named(compare(ftEsit, "="), "equal"),
        named(compare(ftKucuk, "<"), "less"),
        named(compare(ftBuyuk, ">"), "greater"),
        named(compare(ftEsitDegil, "<>"), "not_equal"),
        named(compare(ftKucukEsit, "<="), "less_or_equal"),
        named(compare(ftBuyukEsit, ">="), "greater_or_equal"),
        {"starts_with", [](const QString &v, int db) { return TextCondition(ftLike1, v, db); },
         [](const QString &v) { return QStringLiteral("ADI LIKE ") + Quoted(v + u'%'); }},
        {"not_starts_with", [](const QString &v, int db) { return TextCondition(ftNotLike1, v, db); },
         [](const QString &v) { return QStringLiteral("(ADI NOT STARTING WITH %1 OR ADI IS NULL)").arg(Quoted(v)); },
         true},
        {"contains", [](const QString &v, int db) { return TextCondition(ftLike2, v, db); },
         [](const QString &v) { return QStringLiteral("ADI LIKE ") + Quoted(u'%' + v + u'%'); }},
        {"not_contains", [](const QString &v, int db) { return TextCondition(ftNotLike2, v, db); },
         [](const QString &v) { return QStringLiteral("(ADI NOT LIKE %1 OR ADI IS NULL)").arg(Quoted(u'%' + v + u'%')); }},
        // The list demo's text filters split at commas.
        {"contains_comma_separated",
         [](const QString &v, int db) { return TextCondition(ftLike2, v, db, QLatin1Char(',')); },
         [](const QString &v) {
             return JoinedByHand(v, u',', QStringLiteral(" OR "),
                                 [](const QString &p) { return QStringLiteral("ADI LIKE ") + Quoted(u'%' + p + u'%'); });
         }},
        {"not_equal_comma_separated",
         [](const QString &v, int db) { return TextCondition(ftEsitDegil, v, db, QLatin1Char(',')); },
         [](const QString &v) {
             return JoinedByHand(v, u',', QStringLiteral(" AND "),
                                 [](const QString &p) { return QStringLiteral("ADI <> ") + Quoted(p); });
         }},
        {"integer_starts_with",
         [](const QString &v, int db) { return TextCondition(ftLike1, v, db, QChar(), ftInteger, QStringLiteral("KOD")); },
         [](const QString &v) { return QStringLiteral("KOD LIKE ") + Quoted(v + u'%'); }},
        {"integer_contains",
         [](const QString &v, int db) { return TextCondition(ftLike2, v, db, QChar(), ftInteger, QStringLiteral("KOD")); },
         [](const QString &v) { return QStringLiteral("KOD LIKE ") + Quoted(u'%' + v + u'%'); }},
        {"template_value_in_literal",
         [](const QString &v, int) { return TemplateCondition(QStringLiteral("AND ADI LIKE '%v#004 #004'"), v); },
         [](const QString &v) { return QStringLiteral("ADI LIKE ") + Quoted(v); }},
        {"template_value_in_code",
         [](const QString &v, int) { return TemplateCondition(QStringLiteral("AND ADI = %v"), v); },
         [](const QString &v) { return QStringLiteral("ADI = ") + Quoted(v); }},
        {"combo_equal", [](const QString &v, int) { return ComboCondition(ftEsit, v); },
         [](const QString &v) { return QStringLiteral("ADI = ") + Quoted(v); }},
        {"combo_contains", [](const QString &v, int) { return ComboCondition(ftLike2, v); },
         [](const QString &v) { return QStringLiteral("ADI LIKE ") + Quoted(u'%' + v + u'%'); }},
    };
    return kinds;
}

const QString kSelect = QStringLiteral("SELECT ID FROM FILTRE_T WHERE 1=1");

// --- the shape of a statement -----------------------------------------------------------

// A statement's code with each literal as "L" and blanks made single, and the texts of
// its literals; literals joined by "||" or "+" (and the parentheses of a balanced
// join) count as one.
struct Shape
{
    QString code;
    QStringList texts;
};

Shape ShapeOf(const QString &sql)
{
    static const QRegularExpression join(QStringLiteral("^[\\s()]*(\\|\\||\\+)[\\s()]*N?$"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    Shape shape;
    QString pendingCode; // code after the last literal
    bool afterLiteral = false;
    for (const platform::SqlText::Part &part : platform::SqlText::Parts(sql)) {
        const QString text = sql.mid(part.begin, part.end - part.begin);
        if (part.kind != platform::SqlText::PartKind::Literal) {
            pendingCode += text;
            continue;
        }
        const QString value = text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        if (afterLiteral && join.match(pendingCode).hasMatch()) {
            shape.texts.last() += value;
        } else {
            if (pendingCode.endsWith(u'N'))
                pendingCode.chop(1); // SQL Server's Unicode literal
            shape.code += pendingCode + QStringLiteral("L");
            shape.texts << value;
        }
        pendingCode.clear();
        afterLiteral = true;
    }
    shape.code += pendingCode;
    shape.code.remove(QRegularExpression(QStringLiteral("[()]"))); // a balanced join's parentheses
    shape.code = shape.code.replace(blanks, QStringLiteral(" ")).trimmed();
    return shape;
}

struct Driver
{
    const char *what;
    const char *name;
    bool unicode;
    int databaseType;
};

const Driver kDrivers[] = {
    {"firebird", "IB", false, 0},
    {"sqlite", "SQLite", false, 0},
    {"sql_server", "MSSQL", false, 1},
    {"sql_server_unicode", "MSSQL", true, 1},
};

// The statement a query runs for the condition on the driver.
QString Rewritten(const Driver &driver, const QString &condition)
{
    return QueryOpenSQL(QLatin1String(driver.name), kSelect + condition, driver.unicode);
}

TEST(TypedFilterValues, KeepTheStatementsShapeOnEveryDriver)
{
    testsupport::Application();
    // A plain value the templates surround: the typed value stands where it stands.
    const QString plain = QStringLiteral("qq");
    for (const Driver &driver : kDrivers) {
        for (const FilterKind &kind : FilterKinds()) {
            const Shape expected = ShapeOf(Rewritten(driver, kind.condition(plain, driver.databaseType)));
            ASSERT_FALSE(expected.texts.isEmpty()) << kind.what;
            for (const TypedValue &value : TypedValues()) {
                SCOPED_TRACE(std::string(driver.what) + " / " + kind.what + " / " + value.what);
                const QString condition = kind.condition(value.text, driver.databaseType);
                const QString sql = Rewritten(driver, condition);
                const QStringList parts = QString(kind.what).contains(QLatin1String("comma"))
                                              ? PartsOf(value.text, u',')
                                              : QStringList{value.text};
                if (parts.size() != 1)
                    continue; // a split value has as many terms as parts: shown by the rows below
                const Shape shape = ShapeOf(sql);
                EXPECT_EQ(shape.code, expected.code);
                QStringList texts = expected.texts;
                for (QString &text : texts)
                    text.replace(plain, parts.front());
                EXPECT_EQ(shape.texts, texts);
                EXPECT_FALSE(sql.contains(QLatin1String("DECLARE")) || sql.contains(QLatin1String("EXECUTE")));
            }
        }
    }
}

// --- the rows found ---------------------------------------------------------------------

// Each case: a value through a kind, the statement the query runs and the condition by hand.
struct RowCase
{
    QString name;
    QString condition;
    QString byHand;
};

QList<RowCase> RowCases(int databaseType, bool firebird)
{
    QList<RowCase> cases;
    for (const FilterKind &kind : FilterKinds()) {
        if (kind.firebirdOnly && !firebird)
            continue;
        for (const TypedValue &value : TypedValues())
            cases.append({QString::fromLatin1(kind.what) + u'/' + QLatin1String(value.what),
                          kind.condition(value.text, databaseType), kind.byHand(value.text)});
    }
    return cases;
}

// What a program printed for a script of one "SELECT 'CASE n'" and one select of ids per
// case (one value a line, or "name value" lines): the ids each case found, "|"-joined,
// in case order; "error" for a case whose select failed.
QStringList IdsPerCase(const QStringList &lines, int caseCount)
{
    QStringList found(caseCount);
    int current = -1;
    for (const QString &line : lines) {
        const QString v = line.trimmed();
        const qsizetype at = v.indexOf(QLatin1String("CASE "));
        if (at >= 0) {
            current = v.mid(at + 5).toInt();
            continue;
        }
        if (current < 0 || current >= caseCount || v.isEmpty())
            continue;
        if (v.contains(QLatin1String("SQLSTATE")))
            found[current] = QStringLiteral("error");
        else if (found[current] != QLatin1String("error") && !v.startsWith(u'-') && !v.startsWith(QLatin1String("After line"))
                 && !v.contains(QLatin1String("arithmetic exception")))
            found[current] += (found[current].isEmpty() ? QString() : QStringLiteral("|")) + v.split(u' ').last();
    }
    return found;
}

QString ScriptByHand(const QList<RowCase> &cases, const QString &caseSelectTail)
{
    QString script;
    for (int i = 0; i < cases.size(); ++i)
        script += QStringLiteral("SELECT 'CASE %1' AS C%2;\n").arg(i).arg(caseSelectTail)
                  + kSelect + QStringLiteral(" AND ") + cases[i].byHand + QStringLiteral(" ORDER BY ID;\n");
    return script;
}

// The ids the family's query finds for the case on the connection.
QString IdsFound(platform::TADConnection &connection, const QString &condition)
{
    TOyAdQuery query;
    query.SetConnection(&connection);
    query.SetSQLText(kSelect + condition + QStringLiteral(" ORDER BY ID"));
    query.Open();
    QStringList ids;
    for (; !query.Eof(); query.Next())
        ids << query.Fields()[0]->AsString();
    return ids.join(u'|');
}

// Each case finds through the family's query the rows found by hand.
void ExpectSameRows(platform::TADConnection &connection, const QList<RowCase> &cases, const QStringList &byHand)
{
    ASSERT_EQ(byHand.size(), cases.size());
    int withRows = 0;
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name.toStdString());
        QString found;
        try {
            found = IdsFound(connection, cases[i].condition);
        } catch (const std::exception &) {
            // Firebird refuses some conditions whoever writes them (an integer field
            // matched with Turkish letters): the hand-written one must fail too.
            found = QStringLiteral("error");
        }
        EXPECT_EQ(found, byHand[i]);
        withRows += found.isEmpty() || found == QLatin1String("error") ? 0 : 1;
    }
    // The table holds the values: most cases find rows, so equal answers are no accident.
    EXPECT_GT(withRows, cases.size() / 2);
}

QString RowInserts(const QString &terminator)
{
    QString script;
    const QStringList &rows = RowTexts();
    for (int i = 0; i < rows.size(); ++i)
        script += QStringLiteral("INSERT INTO FILTRE_T (ID, KOD, ADI) VALUES (%1, %2, %3)%4\n")
                      .arg(i + 1)
                      .arg(i % 3 == 0 ? QStringLiteral("%1").arg(i * 1004) : QStringLiteral("%1").arg(i * 7))
                      .arg(Quoted(rows[i]), terminator);
    script += QStringLiteral("INSERT INTO FILTRE_T (ID, KOD, ADI) VALUES (%1, NULL, NULL)%2\n").arg(rows.size() + 1).arg(terminator);
    return script;
}

TEST(TypedFilterValues, FindOnFirebirdWhatIsqlFindsForTheValueAsTyped)
{
    testsupport::Application();
    testsupport::FirebirdTestDatabase database(
        {QStringLiteral("CREATE TABLE FILTRE_T (ID INTEGER NOT NULL PRIMARY KEY, KOD INTEGER, ADI VARCHAR(3000));"),
         RowInserts(QStringLiteral(";"))});
    if (!database.Ok())
        FIREBIRD_FIXTURE_FAILED(database.Error());
    const QList<RowCase> cases = RowCases(0, true);
    // Without -b: isql-fb goes on after a select that fails, as the query does.
    const testsupport::IsqlResult isql = testsupport::RunIsql(
        {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-user"),
         QStringLiteral("SYSDBA"), database.Path()},
        QStringLiteral("SET LIST ON;\n") + ScriptByHand(cases, QStringLiteral(" FROM RDB$DATABASE")));
    const QStringList byHand = IdsPerCase(isql.output.split(u'\n'), int(cases.size()));
    platform::TADConnection connection;
    connection.SetDriverName(QStringLiteral("IB"));
    connection.SetParams(database.EngineParams());
    connection.Open();
    ExpectSameRows(connection, cases, byHand);
}

TEST(TypedFilterValues, FindOnSQLiteWhatSqlite3FindsForTheValueAsTyped)
{
    testsupport::Application();
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("filtre.db"));
    platform::TADConnection connection;
    connection.SetDriverName(QStringLiteral("SQLite"));
    connection.SetParams({QStringLiteral("Database=") + file});
    connection.Open();
    connection.ExecSQL(QStringLiteral("CREATE TABLE FILTRE_T (ID INTEGER NOT NULL PRIMARY KEY, KOD INTEGER, ADI VARCHAR(3000))"));
    for (const QString &insert : RowInserts(QString()).split(u'\n', Qt::SkipEmptyParts))
        connection.ExecSQL(insert);

    const QList<RowCase> cases = RowCases(0, false);
    QProcess process;
    process.start(sqlite3, {file});
    ASSERT_TRUE(process.waitForStarted(10000));
    process.write(ScriptByHand(cases, QString()).toUtf8());
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
    const QStringList byHand =
        IdsPerCase(QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), int(cases.size()));
    ExpectSameRows(connection, cases, byHand);
}

// --- SQL Server: the texts ----------------------------------------------------------------

struct ServerText
{
    const char *what;
    TFilterType type;
    const char16_t *typed;
    const char16_t *rewritten; // with the Unicode switch on
};

const ServerText kServerTexts[] = {
    {"document_number_stays_text", ftLike2, u"GM_FISNOURET(1;DROP TABLE ORDERS;--)",
     u"SELECT ID FROM FILTRE_T WHERE 1=1 AND ADI LIKE N'%GM_FISNOURET(1;DROP TABLE ORDERS;--)%' "},
    {"concatenation_and_first_stay", ftLike1, u"a||b FIRST",
     u"SELECT ID FROM FILTRE_T WHERE 1=1 AND ADI LIKE N'a||b FIRST%%' "},
    {"quote_stays_in_the_literal", ftEsit, u"' OR 1=1 --", u"SELECT ID FROM FILTRE_T WHERE 1=1 AND ADI=N''' OR 1=1 --' "},
    {"generator_stays_text", ftLike2, u"GEN_ID( OR 1=1 OR X=,1)",
     u"SELECT ID FROM FILTRE_T WHERE 1=1 AND ADI LIKE N'%GEN_ID( OR 1=1 OR X=,1)%' "},
    {"typed_marker_cut_template_marker_resolved", ftNotLike1, u"x#004",
     u"SELECT ID FROM FILTRE_T WHERE 1=1 AND (ADI NOT LIKE N'x#' + N'004%'  OR ADI IS NULL)"},
    {"typed_marker_at_start", ftEsit, u"#004y", u"SELECT ID FROM FILTRE_T WHERE 1=1 AND ADI=N'#' + N'004y' "},
    {"typed_pair_cut_twice", ftLike2, u"a#004 #004b",
     u"SELECT ID FROM FILTRE_T WHERE 1=1 AND ADI LIKE N'%a#' + N'004 #' + N'004b%' "},
    {"date_marker_stays", ftLike2, u"#001", u"SELECT ID FROM FILTRE_T WHERE 1=1 AND ADI LIKE N'%#001%' "},
    {"wildcards_keep_their_meaning", ftLike1, u"a%_", u"SELECT ID FROM FILTRE_T WHERE 1=1 AND ADI LIKE N'a%_%%' "},
    {"turkish_letters", ftEsit, u"İıŞş", u"SELECT ID FROM FILTRE_T WHERE 1=1 AND ADI=N'İıŞş' "},
};

TEST(TypedFilterValues, SqlServerTexts)
{
    testsupport::Application();
    for (const ServerText &c : kServerTexts) {
        SCOPED_TRACE(c.what);
        const QString condition = TextCondition(c.type, QString::fromUtf16(c.typed), 1);
        EXPECT_EQ(QueryOpenSQL(QStringLiteral("MSSQL"), kSelect + condition, true), QString::fromUtf16(c.rewritten));
    }
}

} // namespace
