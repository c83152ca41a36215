/*
 * Tests SqlText in two ways: Parts cuts SQL text into code, string literals, quoted names and
 * comments, and Literal writes any text as a single-quoted SQL literal. Described turns the output
 * of Parts into short strings, so each table case compares as one list. A second check joins the
 * parts back together to show that they cover the text in order. The last test opens a SQLite
 * database in a temporary folder, runs each literal through it and reads the value back.
 */
#include "SqlText.h"

#include "AppTestSupport.h"
#include "QStringPrinting.h"
#include "SqlConnection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct PartsCase
{
    const char *what;
    const char16_t *sql;
    // Each part as kind letter (C code, L literal, Q quoted name, M comment), its text,
    // and "!" when it is not closed.
    QStringList expected;
};

// Gives each part as its kind letter, a colon and the slice of sql it covers. Any kind other than
// the first three becomes 'M'. A part whose closed flag is false gets a trailing "!", so "A='x"
// gives "C:A=" and "L:'x!".
QStringList Described(const QString &sql)
{
    QStringList out;
    for (const SqlText::Part &part : SqlText::Parts(sql)) {
        const char kind = part.kind == SqlText::PartKind::Code        ? 'C'
                          : part.kind == SqlText::PartKind::Literal    ? 'L'
                          : part.kind == SqlText::PartKind::QuotedName ? 'Q'
                                                                       : 'M';
        // part.end is exclusive, so the slice length is end minus begin.
        out << QString(QLatin1Char(kind)) + u':' + sql.mid(part.begin, part.end - part.begin)
                   + (part.closed ? QString() : QStringLiteral("!"));
    }
    return out;
}

TEST(SqlTextParts, CutATextIntoCodeLiteralsNamesAndComments)
{
    // Only the opening mark of a part counts: a quote inside a comment opens no literal, and
    // comment marks inside a literal stay literal. A doubled quote stays inside its literal, so
    // six apostrophes make one literal while "'' ''" makes two.
    const PartsCase cases[] = {
        {"plain_code", u"SELECT 1", {"C:SELECT 1"}},
        {"literal_with_doubled_quote", u"A='O''NEIL' AND B", {"C:A=", "L:'O''NEIL'", "C: AND B"}},
        {"quote_in_comment_opens_nothing", u"A -- it's\r\nB='x'", {"C:A ", "M:-- it's", "C:\r\nB=", "L:'x'"}},
        {"block_comment", u"A /* 'q' */ B", {"C:A ", "M:/* 'q' */", "C: B"}},
        {"comment_marks_inside_literal", u"'--' || '/*'", {"L:'--'", "C: || ", "L:'/*'"}},
        {"quoted_names", u"\"O'X\" [P'Q] 'y'", {"Q:\"O'X\"", "C: ", "Q:[P'Q]", "C: ", "L:'y'"}},
        {"unclosed_literal", u"A='x", {"C:A=", "L:'x!"}},
        {"unclosed_comment", u"A /* x", {"C:A ", "M:/* x!"}},
        {"empty_literals", u"''''''", {"L:''''''"}},
        {"two_empty_literals", u"'' ''", {"L:''", "C: ", "L:''"}},
    };
    for (const PartsCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Described(QString::fromUtf16(c.sql)), c.expected);
        // The parts cover the text in order.
        QString joined;
        // Joining the slices must rebuild the text exactly, which fails if a part is skipped,
        // repeated or out of order.
        for (const SqlText::Part &part : SqlText::Parts(QString::fromUtf16(c.sql)))
            joined += QString::fromUtf16(c.sql).mid(part.begin, part.end - part.begin);
        EXPECT_EQ(joined, QString::fromUtf16(c.sql));
    }
}

TEST(SqlTextLiteral, WritesTheText)
{
    struct Case
    {
        const char *what;
        const char16_t *text;
        const char16_t *literal;
    };
    // Only "#004" is treated apart: the literal is split right after its '#' and the pieces are
    // joined with "||", while #001, #002, #003 and #005 stay whole. Three cuts give four pieces,
    // and the middle pair is grouped in parentheses.
    const Case cases[] = {
        {"plain", u"abc", u"'abc'"},
        {"apostrophes_doubled", u"O'Neil''", u"'O''Neil'''''"},
        {"marker_cut", u"x#004", u"'x#' || '004'"},
        {"marker_at_start", u"#004y", u"'#' || '004y'"},
        {"other_markers_whole", u"#001#002#003#005", u"'#001#002#003#005'"},
        {"three_markers_balanced", u"a#004b#004c#004d", u"'a#' || ('004b#' || '004c#') || '004d'"},
        {"quote_and_marker", u"'#004'", u"'''#' || '004'''"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SqlText::Literal(QString::fromUtf16(c.text)), QString::fromUtf16(c.literal));
    }
}

// SQLite reads every literal back as the text, also one cut at thousands of markers
// (its expressions may nest 1,000 deep).
TEST(SqlTextLiteral, ReadsBackAsTheTextOnSQLite)
{
    testsupport::Application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TADConnection connection;
    connection.SetDriverName(QStringLiteral("SQLite"));
    connection.SetParams({QStringLiteral("Database=") + dir.filePath(QStringLiteral("t.db"))});
    connection.Open();
    // "#004" repeated 2500 times is cut into 2501 pieces, and "a'#004" repeated 1700 times into
    // 1701, far more joins than the nesting depth the comment above gives.
    const QString texts[] = {
        QStringLiteral("' OR 1=1 --"), QStringLiteral("x#004"), QStringLiteral("#004"), QStringLiteral("#004#004"),
        QStringLiteral("İı'Şş#004Ğğ"), QStringLiteral("#004").repeated(2500), QStringLiteral("a'#004").repeated(1700),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        // The scalar comes back through toString and must equal the original text, including the
        // quote-and-comment text and the non-ASCII letters.
        EXPECT_EQ(connection.ExecSQLScalar(QStringLiteral("SELECT ") + SqlText::Literal(text)).toString(), text);
    }
}

} // namespace
