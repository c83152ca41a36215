#include "SqlText.h"

#include <QStringList>

#include <functional>

namespace platform::SqlText {

namespace {

// Just past the first closing mark at or after from; a doubled mark (a quote written
// twice inside) does not close when doubling is on. -1 when none is found.
qsizetype CloseAfter(QStringView sql, qsizetype from, QChar mark, bool doubling)
{
    const qsizetype n = sql.size();
    for (qsizetype j = from; j < n; ++j) {
        if (sql[j] != mark)
            continue;
        if (doubling && j + 1 < n && sql[j + 1] == mark) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return -1;
}

// Just past what starts at i (see SkipQuoted); -1 when it is not closed, i when nothing
// starts there.
qsizetype QuotedEnd(QStringView sql, qsizetype i)
{
    const qsizetype n = sql.size();
    if (i >= n)
        return i;
    const QChar c = sql[i];
    const QChar next = i + 1 < n ? sql[i + 1] : QChar();
    if (c == u'\'' || c == u'"')
        return CloseAfter(sql, i + 1, c, true);
    if (c == u'[')
        return CloseAfter(sql, i + 1, u']', false);
    if (c == u'-' && next == u'-') {
        qsizetype end = i + 2;
        while (end < n && sql[end] != u'\r' && sql[end] != u'\n')
            ++end;
        return end;
    }
    if (c == u'/' && next == u'*') {
        const qsizetype end = sql.indexOf(u"*/", i + 2);
        return end < 0 ? -1 : end + 2;
    }
    return i;
}

} // namespace

qsizetype SkipQuoted(QStringView sql, qsizetype i)
{
    const qsizetype end = QuotedEnd(sql, i);
    return end < 0 ? sql.size() : end;
}

QList<Part> Parts(QStringView sql)
{
    QList<Part> parts;
    const qsizetype n = sql.size();
    qsizetype code = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype quotedEnd = QuotedEnd(sql, i);
        if (quotedEnd == i) {
            ++i;
            continue;
        }
        if (i > code)
            parts.append({PartKind::Code, code, i, true});
        const QChar c = sql[i];
        Part part;
        part.kind = c == u'\'' ? PartKind::Literal
                    : c == u'"' || c == u'[' ? PartKind::QuotedName
                                              : PartKind::Comment;
        part.begin = i;
        part.end = quotedEnd < 0 ? n : quotedEnd;
        part.closed = quotedEnd >= 0;
        parts.append(part);
        code = i = part.end;
    }
    if (code < n)
        parts.append({PartKind::Code, code, n, true});
    return parts;
}

QString LiteralBody(const QString &text)
{
    QString body = text;
    body.replace(u'\'', QStringLiteral("''"));
    // "#" ends one literal and "004" opens the next: no literal holds the marker whole.
    const QStringView marker(kLiteralMarker);
    QStringList pieces;
    qsizetype from = 0;
    qsizetype p;
    while ((p = body.indexOf(marker, from)) >= 0) {
        pieces << body.mid(from, p + 1 - from);
        from = p + 1;
    }
    if (pieces.isEmpty())
        return body;
    pieces << body.mid(from);
    // The first and last pieces continue the literal the caller opens and closes; the
    // ones between are joined as a balanced tree, so that a value holding thousands of
    // markers stays within the engines' limits on expression depth.
    const std::function<QString(qsizetype, qsizetype)> tree = [&](qsizetype begin, qsizetype end) -> QString {
        if (end - begin == 1)
            return u'\'' + pieces.at(begin) + u'\'';
        const qsizetype middle = begin + (end - begin) / 2;
        return u'(' + tree(begin, middle) + QStringLiteral(" || ") + tree(middle, end) + u')';
    };
    QString out = pieces.first() + QStringLiteral("' || ");
    if (pieces.size() > 2)
        out += tree(1, pieces.size() - 1) + QStringLiteral(" || ");
    return out + u'\'' + pieces.last();
}

QString Literal(const QString &text)
{
    return u'\'' + LiteralBody(text) + u'\'';
}

} // namespace platform::SqlText
