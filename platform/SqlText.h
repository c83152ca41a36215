#pragma once

#include <QList>
#include <QString>
#include <QStringView>

/// Reading and writing SQL texts as the family's programs write them: where string
/// literals, quoted names and comments stand, and how a value becomes a literal that
/// the database receives exactly as it was.
namespace platform::SqlText {

/// What a stretch of an SQL text is.
enum class PartKind { Code, Literal, QuotedName, Comment };

/// One stretch of an SQL text: [begin, end) of the text. A literal, quoted name or
/// comment that the text ends before closing is marked not closed.
struct Part
{
    PartKind kind = PartKind::Code;
    qsizetype begin = 0;
    qsizetype end = 0;
    bool closed = true;
};

/// Just past the literal ('...' with '' inside), quoted name ("..." or [...]) or
/// comment (-- to the end of the line, /* */) that starts at i; i when none starts
/// there; the text's end when it is not closed.
qsizetype SkipQuoted(QStringView sql, qsizetype i);

/// The text cut into code, literals, quoted names and comments, in order; together
/// they cover it.
QList<Part> Parts(QStringView sql);

/// The marker whose blocks the dialect rewriting resolves inside string literals too:
/// the filters' prefix templates end their pattern with "#004 #004", which becomes the
/// "%" that LIKE needs on SQL Server and nothing on Firebird.
inline constexpr char16_t kLiteralMarker[] = u"#004";

/// What to put between a literal's apostrophes so that the database receives text as
/// it stands: its apostrophes doubled, and every "#004" cut in two ("#' || '004") so
/// that the rewriting never reads a marker in it. A literal holding a cut value is a
/// concatenation of literals, which Firebird, SQLite and (after the rewriting's "||"
/// to "+") SQL Server all evaluate to the text; many cuts are joined in a balanced
/// tree ("'a#' || ('004b#' || '004c#') || '004d'").
QString LiteralBody(const QString &text);

/// text as a whole string literal: LiteralBody between apostrophes.
QString Literal(const QString &text);

} // namespace platform::SqlText
