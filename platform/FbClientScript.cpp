/*
 * Splits a Firebird script into statements and runs them one at a time. SplitSqlScript walks the
 * text once, stepping over literals, quoted names and comments through SqlText::SkipQuoted, and
 * cuts at each occurrence of the current terminator; a SET TERM statement changes that terminator
 * mid-scan and is not returned. TFbScript::ExecuteScript joins the lines with newlines, splits
 * them, and runs each statement through its own TFbSQL on one transaction. COMMIT and ROLLBACK end
 * that transaction and start it again, and a set of SET commands is skipped. A failure goes to the
 * OnError handler when one is set, and the handler decides whether the run goes on.
 */
#include "FbClientScript.h"

#include "SqlText.h"

#include <QRegularExpression>

namespace platform {

namespace {

// The position just past the literal, quoted name or comment at i; i when none starts there.
int SkipQuotedOrComment(const QString &s, int i)
{
    return int(SqlText::SkipQuoted(s, i));
}

// Whether the text is nothing but blanks and comments.
bool OnlyComments(const QString &s)
{
    int i = 0;
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        const int j = SkipQuotedOrComment(s, i);
        // A literal, a quoted name or a "[" name is stepped over just like a comment, so the
        // checks on its opening character are what make it count as content. Only blanks and
        // comments are left to make a piece empty.
        if (j == i || s[i] == u'\'' || s[i] == u'"' || s[i] == u'[')
            return false;
        i = j;
    }
    return true;
}

} // namespace

std::vector<FbScriptStatement> SplitSqlScript(const QString &script, const QString &terminator)
{
    // It matches the whole trimmed statement. For example "SET TERM ^ ;" is cut at ";" and trimmed
    // to "SET TERM ^", which captures "^"; later "SET TERM ; ^" is cut at "^" and restores ";".
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    std::vector<FbScriptStatement> statements;
    // An empty terminator falls back to ";". Otherwise startsWith would match at every position.
    QString term = terminator.isEmpty() ? QStringLiteral(";") : terminator;
    const int n = script.size();
    int start = 0;
    int line = 1;
    int startLine = 1;
    int i = 0;
    // It counts the newlines inside a skipped literal or comment, so that line stays in step with
    // i.
    auto lineAt = [&](int from, int to) {
        for (int k = from; k < to; ++k)
            if (script[k] == u'\n')
                ++line;
    };
    auto take = [&](int end) {
        const QString raw = script.mid(start, end - start);
        // The statement starts on the line of its first character that is no blank.
        int first = 0;
        while (first < raw.size() && raw[first].isSpace())
            ++first;
        const int firstLine = startLine + int(raw.left(first).count(u'\n'));
        // A piece holding only comments or blanks yields no statement, for example a closing
        // comment after the last terminator.
        if (!OnlyComments(raw)) {
            const QString text = raw.trimmed();
            const QRegularExpressionMatch m = setTerm.match(text);
            if (m.hasMatch())
                term = m.captured(1);
            else
                statements.push_back({text, firstLine});
        }
    };
    while (i < n) {
        const int skipped = SkipQuotedOrComment(script, i);
        if (skipped != i) {
            lineAt(i, skipped);
            i = skipped;
            continue;
        }
        // The test comes after the skip, so a terminator inside a literal or comment never cuts.
        // It compares case-sensitively.
        if (QStringView(script).mid(i).startsWith(term)) {
            take(i);
            i += int(term.size());
            start = i;
            startLine = line;
            continue;
        }
        if (script[i] == u'\n')
            ++line;
        ++i;
    }
    // Text after the last terminator still becomes a statement. When the script ends right at a
    // terminator, start equals n and nothing more is taken.
    if (start < n)
        take(n);
    return statements;
}

TFbScript::TFbScript(QObject *parent) : QObject(parent)
{
}

TFbTransaction *TFbScript::Transaction() const
{
    if (m_transaction)
        return m_transaction;
    return m_database ? m_database->DefaultTransaction() : nullptr;
}

bool TFbScript::ExecuteScript()
{
    // It is anchored at the start only, with a word boundary, so "SET NAMES UTF8" and "SET SQL
    // DIALECT 3" are skipped while "SET NAMESX" is not.
    static const QRegularExpression ignored(
        QStringLiteral("^SET\\s+(AUTODDL|NAMES|SQL\\s+DIALECT|STATS|PLAN|ECHO|LIST|COUNT|HEADING|WARNINGS|BAIL)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // It is anchored at both ends, so "COMMIT WORK" ends the transaction here, while "COMMIT
    // RETAIN" is sent to the server as SQL.
    static const QRegularExpression commit(QStringLiteral("^(COMMIT|ROLLBACK)(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // It is cleared on each run, so FailedStatement only reports a failure of the latest run.
    m_failed = FbScriptStatement();
    if (!m_database)
        throw EFbError(QStringLiteral("The script has no database"));
    TFbTransaction *tr = Transaction();
    if (!tr)
        throw EFbError(QStringLiteral("The script has no transaction"));
    if (!tr->Active())
        tr->StartTransaction();
    bool allRan = true;
    // Joining with '\n' keeps each statement's line number equal to its 1-based index in the
    // Script lines.
    for (const FbScriptStatement &statement : SplitSqlScript(m_script.join(u'\n'), m_terminator)) {
        try {
            if (ignored.match(statement.text).hasMatch())
                continue;
            const QRegularExpressionMatch m = commit.match(statement.text);
            if (m.hasMatch()) {
                if (m.captured(1).compare(QStringLiteral("COMMIT"), Qt::CaseInsensitive) == 0)
                    tr->Commit();
                else
                    tr->Rollback();
                // The transaction is started again at once, because the next statements run
                // through TFbSQL, which refuses a transaction that is not active.
                tr->StartTransaction();
                continue;
            }
            // A fresh TFbSQL serves each statement. Its destructor unprepares it at the end of the
            // iteration, freeing the server statement.
            TFbSQL sql;
            sql.SetDatabase(m_database);
            sql.SetTransaction(tr);
            sql.SetSQL(statement.text);
            sql.ExecQuery();
            sql.Close();
        } catch (const EDatabaseError &error) {
            m_failed = statement;
            // Without a handler the error is raised again, with m_failed already naming the
            // statement.
            if (!m_onError)
                throw;
            bool ignore = false;
            m_onError(this, error, statement, ignore);
            if (!ignore)
                return false;
            // The run goes on with the next statement, but the answer becomes false.
            allRan = false;
        }
    }
    return allRan;
}

} // namespace platform
