/*
 * Keeps the table of engine factories by driver name and reads SQL text for the engines. codeOnly
 * produces a same-length copy with literals, comments and quoted names masked, so offsets found in
 * it index the original sql. ParamMarkers, FirstTableAfterFrom and psqlStart all scan that copy,
 * using words for keywords and their parenthesis depth.
 */
#include "SqlEngine.h"

#include "QtSqlEngine.h"

#include <QMap>

#include <limits>

namespace platform {

// ---------------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------------

namespace {

QMap<QString, TSqlEngineFactory> &registry()
{
    // Built once on first use with the three built-in drivers. Later RegisterSqlEngine calls add
    // to or overwrite this same map.
    static QMap<QString, TSqlEngineFactory> engines = [] {
        QMap<QString, TSqlEngineFactory> m;
        m.insert(QStringLiteral("SQLite"), [] { return CreateQtSqlEngine(QStringLiteral("SQLite")); });
        m.insert(QStringLiteral("MSSQL"), [] { return CreateQtSqlEngine(QStringLiteral("MSSQL")); });
        m.insert(QStringLiteral("IB"), [] { return CreateFbEngine(); });
        return m;
    }();
    return engines;
}

} // namespace

void RegisterSqlEngine(const QString &driverName, TSqlEngineFactory factory)
{
    // QMap::insert replaces an existing factory of the same case-sensitive name.
    registry().insert(driverName, std::move(factory));
}

std::unique_ptr<TSqlEngine> CreateSqlEngine(const QString &driverName)
{
    // The iterator is kept so that the map is searched only once.
    const auto it = registry().constFind(driverName);
    if (it == registry().constEnd())
        throw EDatabaseError(QStringLiteral("Unknown database driver \"%1\"").arg(driverName));
    // Each call runs the factory, so every caller gets its own new engine.
    return it.value()();
}

QStringList RegisteredSqlEngines()
{
    // QMap keeps its keys sorted, so the names come back in sorted order, not registration order.
    return registry().keys();
}

QString ParamValue(const QStringList &params, const QString &name)
{
    for (const QString &line : params) {
        // Only the first '=' splits a line, so a value may contain '='; a line without one is
        // skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The name is trimmed and compared ignoring case, so " database = x" matches "Database".
        if (line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

// ---------------------------------------------------------------------------------
// Reading SQL text
// ---------------------------------------------------------------------------------

namespace {

// sql with string literals and comments blanked and quoted names turned into runs of
// '"' (so that keywords and markers are found only in code), lengths unchanged.
QString codeOnly(const QString &sql)
{
    QString out = sql;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A doubled '' inside a literal does not close it. A literal the text never closes is
        // blanked to the end.
        if (c == QLatin1Char('\'')) {
            int j = i + 1;
            for (; j < n; ++j) {
                if (sql[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && sql[j + 1] == QLatin1Char('\'')) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            for (int k = i; k <= j && k < n; ++k)
                out[k] = QLatin1Char(' ');
            i = j + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            // An unclosed quoted name is masked to the end of the text. It becomes '"' rather than
            // spaces so that FirstTableAfterFrom can still see a name there.
            const QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            int j = sql.indexOf(close, i + 1);
            if (j < 0)
                j = n - 1;
            for (int k = i; k <= j; ++k)
                out[k] = QLatin1Char('"');
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = i;
            // The newline itself is kept, so line structure survives.
            while (j < n && sql[j] != QLatin1Char('\n'))
                out[j++] = QLatin1Char(' ');
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment is blanked to the end of the text.
            j = j < 0 ? n : j + 2;
            for (int k = i; k < j; ++k)
                out[k] = QLatin1Char(' ');
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

struct Word
{
    QString text;  // upper case
    int start;
    int end;
    int depth;     // parentheses open before it
};

QList<Word> words(const QString &code, int limit = -1)
{
    QList<Word> out;
    int depth = 0;
    const int n = int(code.size());
    for (int i = 0; i < n;) {
        const QChar c = code[i];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = std::max(0, depth - 1);
        // A word may not follow ':', so the name of a ":NAME" marker is never read as a keyword.
        if (isWordChar(c) && (i == 0 || (!isWordChar(code[i - 1]) && code[i - 1] != QLatin1Char(':')))) {
            int j = i;
            while (j < n && isWordChar(code[j]))
                ++j;
            out.append({code.mid(i, j - i).toUpper(), i, j, depth});
            // With a positive limit the scan stops after that many words; -1 scans the whole text.
            if (limit > 0 && out.size() >= limit)
                return out;
            i = j;
            continue;
        }
        ++i;
    }
    return out;
}

// Where PSQL starts in the statement: 0 for a whole module definition, the position of
// the AS of an EXECUTE BLOCK, or -1 when the statement is plain SQL.
int psqlStart(const QString &code)
{
    const QList<Word> head = words(code, 5);
    if (head.isEmpty())
        return -1;
    const QString &first = head[0].text;
    if (first == QLatin1String("CREATE") || first == QLatin1String("ALTER") || first == QLatin1String("RECREATE")) {
        int k = 1;
        // Skips "OR ALTER", so CREATE OR ALTER PROCEDURE still finds PROCEDURE at word 3, within
        // the five words read.
        if (k + 1 < head.size() && head[k].text == QLatin1String("OR") && head[k + 1].text == QLatin1String("ALTER"))
            k += 2;
        if (k < head.size()) {
            const QString &what = head[k].text;
            if (what == QLatin1String("PROCEDURE") || what == QLatin1String("TRIGGER") ||
                what == QLatin1String("FUNCTION") || what == QLatin1String("PACKAGE"))
                return 0;
        }
        return -1;
    }
    if (first == QLatin1String("EXECUTE") && head.size() > 1 && head[1].text == QLatin1String("BLOCK")) {
        // Only an AS at depth 0 counts. Markers in EXECUTE BLOCK's parenthesised input list
        // therefore stay before the returned position and are still found.
        for (const Word &w : words(code))
            if (w.depth == 0 && w.text == QLatin1String("AS"))
                return w.start;
        // With no top-level AS the whole block is treated as PSQL.
        return 0;
    }
    return -1;
}

} // namespace

QVector<TParamMarker> ParamMarkers(const QString &sql)
{
    QVector<TParamMarker> out;
    const QString code = codeOnly(sql);
    int end = int(code.size());
    const int psql = psqlStart(code);
    if (psql >= 0)
        end = psql;
    for (int i = 0; i < end; ++i) {
        if (code[i] != QLatin1Char(':'))
            continue;
        // Both colons of "::" are stepped over, so ":: x" yields no marker.
        if (i + 1 < end && code[i + 1] == QLatin1Char(':')) {
            ++i;  // "::" is a cast, not a marker
            continue;
        }
        if (i > 0 && code[i - 1] == QLatin1Char(':'))
            continue;
        int j = i + 1;
        // A name must begin with a letter or '_', so ":1" is not a marker.
        if (j >= end || !(code[j].isLetter() || code[j] == QLatin1Char('_')))
            continue;
        while (j < end && isWordChar(code[j]))
            ++j;
        // Example: in "SELECT * FROM T WHERE ID = :ID" the marker is Name "ID", Offset 27, Length
        // 3.
        out.append({sql.mid(i + 1, j - i - 1), i, j - i});
        i = j - 1;
    }
    return out;
}

QString ReplaceParamMarkers(const QString &sql, const QVector<TParamMarker> &markers)
{
    QString out;
    int pos = 0;
    for (const TParamMarker &m : markers) {
        // The markers must be in ascending, non-overlapping order, as ParamMarkers returns them.
        out += QStringView(sql).mid(pos, m.Offset - pos);
        out += QLatin1Char('?');
        pos = m.Offset + m.Length;
    }
    out += QStringView(sql).mid(pos);
    return out;
}

QString FirstTableAfterFrom(const QString &sql)
{
    const QString code = codeOnly(sql);
    // The statement's own FROM, not one of a sub-select in its column list.
    const QList<Word> all = words(code);
    // The smallest depth of any FROM is taken. In "SELECT (SELECT MAX(X) FROM B) FROM A" that is
    // depth 0, so the result is A.
    int topDepth = std::numeric_limits<int>::max();
    for (const Word &w : all)
        if (w.text == QLatin1String("FROM"))
            topDepth = std::min(topDepth, w.depth);
    for (const Word &w : all) {
        if (w.text != QLatin1String("FROM") || w.depth != topDepth)
            continue;
        int i = w.end;
        while (i < code.size() && code[i].isSpace())
            ++i;
        // A FROM followed by '(' introduces a derived table, so there is no table name to return.
        if (i >= code.size() || code[i] == QLatin1Char('('))
            return {};
        QString name;
        while (i < code.size()) {
            if (code[i] == QLatin1Char('"')) {
                int j = i;
                while (j < code.size() && code[j] == QLatin1Char('"'))
                    ++j;
                // The original text between the quotes (or brackets).
                name += sql.mid(i + 1, j - i - 2);
                i = j;
            } else if (isWordChar(code[i]) || code[i] == QLatin1Char('.')) {
                name += sql[i];
                ++i;
            } else {
                break;
            }
        }
        return name;
    }
    return {};
}

} // namespace platform
