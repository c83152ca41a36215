#include "SqlText.h"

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
    const QStringView marker(kLiteralMarker);
    // "#" ends one literal and "004" opens the next: no literal holds the marker whole.
    body.replace(marker.toString(), QStringLiteral("#' || '") + marker.mid(1).toString());
    return body;
}

QString Literal(const QString &text)
{
    return u'\'' + LiteralBody(text) + u'\'';
}

} // namespace platform::SqlText
