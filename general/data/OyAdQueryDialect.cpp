#include "OyAdQueryDialect.h"

#include "SqlText.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <optional>

namespace OyAdQueryDialect {

namespace {

std::atomic<bool> unicodeSwitch{false};

const QString kMSSQL = QStringLiteral("MSSQL");

// A text as the lines a string list makes of it (CR, LF and CR LF all end a line; a
// final line break adds no empty line), written back with CR LF.
struct Lines
{
    QStringList lines;
    bool trailingBreak = false;

    explicit Lines(const QString &text)
    {
        qsizetype start = 0;
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text.at(i);
            if (c == u'\r' || c == u'\n') {
                lines << text.mid(start, i - start);
                if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                    ++i;
                start = i + 1;
            }
        }
        if (start < n)
            lines << text.mid(start);
        trailingBreak = n > 0 && start == n;
    }

    // Line i becomes line, with the statements standing before it in their order.
    void Replace(qsizetype i, const QString &line, const QStringList &statements)
    {
        lines[i] = line;
        for (qsizetype k = statements.size() - 1; k >= 0; --k)
            lines.insert(i, statements.at(k));
    }

    QString Text() const
    {
        QString text = lines.join(QStringLiteral("\r\n"));
        if (trailingBreak)
            text += QStringLiteral("\r\n");
        return text;
    }
};

// The index of the parenthesis that closes one already open before start; -1 when the
// text ends first.
qsizetype MatchingParen(const QString &text, qsizetype start)
{
    int depth = 1;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text.at(i) == u'(')
            ++depth;
        else if (text.at(i) == u')' && --depth == 0)
            return i;
    }
    return -1;
}

void ReplaceFirst(QString &text, const QString &what, const QString &with)
{
    const qsizetype p = text.indexOf(what);
    if (p >= 0)
        text.replace(p, what.size(), with);
}

// --- SQL Server ------------------------------------------------------------------------

// Generator calls of INSERT lines become SP_GEN_ID calls into variables run before
// the INSERT, one variable per prefix ("#3GEN_ID(" uses the third).
QString MSSQLGenerators(const QString &text)
{
    Lines l(text);
    if (!text.startsWith(QLatin1String("DECLARE")))
        l.lines.prepend(QStringLiteral("DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT"));
    const QString genId = QStringLiteral("GEN_ID(");
    for (qsizetype i = l.lines.size() - 1; i >= 0; --i) {
        QString line = l.lines.at(i);
        if (!line.trimmed().startsWith(QLatin1String("INSERT INTO")))
            continue;
        QStringList statements;
        qsizetype p;
        while ((p = line.indexOf(genId)) >= 0) {
            int n = 2;
            if (p >= 2 && line.at(p - 2) == u'#' && line.at(p - 1).isDigit())
                n = line.at(p - 1).digitValue();
            const bool rowWise = p >= 1 && line.at(p - 1) == u'!';
            const qsizetype close = line.indexOf(u')', p);
            if (close < 0)
                break;
            const QString call = line.mid(p, close - p + 1);
            const QString variable = QStringLiteral("@GEN_VALUE") + QString::number(n);
            QString find = call;
            if (n > 2)
                find.prepend(u'#' + QString::number(n));
            if (rowWise)
                find.prepend(u'!');
            QString with = variable;
            if (rowWise)
                with.prepend(QStringLiteral("ROW_NUMBER() OVER (ORDER BY (SELECT TOP 1 DATABASE_ID FROM SYS.DATABASES)) + "));
            line.replace(find, with);

            const QString arguments = call.mid(genId.size(), call.size() - genId.size() - 1);
            const qsizetype comma = arguments.indexOf(u',');
            const QString name = comma < 0 ? arguments : arguments.left(comma);
            const QString step = comma < 0 ? QString() : arguments.mid(comma + 1);
            statements.prepend(QStringLiteral("EXECUTE SP_GEN_ID @GEN_NAME=%1,@INCREMENT=%2,@GEN_VALUE=%3 OUTPUT")
                                   .arg(name, step, variable));
        }
        l.Replace(i, line, statements);
    }
    return l.Text();
}

QString MSSQLExtract(QString text)
{
    const QString extract = QStringLiteral("EXTRACT(");
    qsizetype from = 0;
    qsizetype p;
    while ((p = text.indexOf(extract, from)) >= 0) {
        const qsizetype close = text.indexOf(u')', p);
        const qsizetype fromWord = text.indexOf(QLatin1String("FROM"), p + extract.size());
        if (close < 0 || fromWord < 0 || fromWord > close) {
            // Not the EXTRACT(part FROM expression) form: left as it stands.
            from = p + extract.size();
            continue;
        }
        const QString part = text.mid(p + extract.size(), fromWord - p - extract.size()).trimmed().toUpper();
        const QString expression = text.mid(fromWord + 4, close - fromWord - 4).trimmed();
        QString with;
        if (part == u"DAY" || part == u"MONTH" || part == u"YEAR")
            with = part + u'(' + expression + u')';
        else if (part == u"HOUR" || part == u"WEEKDAY" || part == u"MINUTE")
            with = QStringLiteral("DATEPART(%1, %2)").arg(part, expression);
        text.replace(p, close - p + 1, with);
        from = p;
    }
    return text;
}

QString MSSQLSubstring(QString text)
{
    const QString substring = QStringLiteral("SUBSTRING(");
    qsizetype from = 0;
    qsizetype p;
    while ((p = text.indexOf(substring, from)) >= 0) {
        const qsizetype open = p + substring.size() - 1;
        qsizetype close = MatchingParen(text, open + 1);
        if (close < 0)
            break;
        // The last FROM of the call's own level; a parenthesis on the way back means the
        // call has a form this rewrite does not know, and it stays.
        qsizetype fromWord = -1;
        for (qsizetype i = close; i - 1 >= open; --i) {
            if (i >= 4 && QStringView(text).mid(i - 4, 4) == u"FROM") {
                fromWord = i - 4;
                break;
            }
            const QChar c = text.at(i - 1);
            if (c == u'(' || c == u')')
                break;
        }
        if (fromWord > open) {
            QString tail = text.mid(fromWord, close - fromWord);
            ReplaceFirst(tail, QStringLiteral("FROM "), QStringLiteral(","));
            ReplaceFirst(tail, QStringLiteral("FOR "), QStringLiteral(","));
            text.replace(fromWord, close - fromWord, tail);
            close = fromWord + tail.size();
        }
        from = close + 1;
    }
    return text;
}

// Document-number calls become FISNO_URET runs into one variable before their line.
QString MSSQLDocumentNumbers(const QString &text)
{
    if (!text.contains(QLatin1String("GM_FISNOURET")))
        return text;
    Lines l(text);
    if (!text.contains(QLatin1String("DECLARE @GM_FISNO"))) {
        l.lines.prepend(QString());
        l.lines.prepend(QStringLiteral("DECLARE @GM_FISNO BIGINT;"));
    }
    const QString call = QStringLiteral("GM_FISNOURET(");
    for (qsizetype i = l.lines.size() - 1; i >= 0; --i) {
        QString line = l.lines.at(i);
        QStringList statements;
        qsizetype from = 0;
        qsizetype p;
        while ((p = line.indexOf(call, from)) >= 0) {
            const qsizetype close = MatchingParen(line, p + call.size());
            if (close < 0)
                break;
            const QString argument = line.mid(p + call.size(), close - p - call.size());
            line.replace(p, close - p + 1, QStringLiteral("@GM_FISNO"));
            statements.prepend(QStringLiteral("EXECUTE FISNO_URET @FISTIPI=%1,@FIS_NO=@GM_FISNO OUTPUT").arg(argument));
            from = p;
        }
        if (!statements.isEmpty())
            l.Replace(i, line, statements);
    }
    return l.Text();
}

// --- Firebird and the others -------------------------------------------------------------

QString FirebirdDocumentNumbers(QString text)
{
    const QString call = QStringLiteral("GM_FISNOURET(");
    qsizetype from = 0;
    qsizetype p;
    while ((p = text.indexOf(call, from)) >= 0) {
        const qsizetype close = MatchingParen(text, p + call.size());
        if (close < 0)
            break;
        text.insert(close + 1, u')');
        text.replace(p, call.size(), QStringLiteral("(SELECT FIS_NO FROM FISNO_URET("));
        from = p;
    }
    return text;
}

// GEN_ID(name, step) becomes a select of the SP_GEN_ID procedure; a call rewritten
// before (standing after "SP_") is passed over, so a second rewrite changes nothing.
QString FirebirdGenerators(QString text)
{
    const QString genId = QStringLiteral("GEN_ID(");
    const QString select = QStringLiteral("(SELECT GEN_VALUE FROM SP_");
    qsizetype from = 0;
    qsizetype p;
    while ((p = text.indexOf(genId, from)) >= 0) {
        const qsizetype open = p + genId.size() - 1;
        const qsizetype close = MatchingParen(text, open + 1);
        if (close < 0)
            break;
        const qsizetype comma = text.indexOf(u',', open + 1);
        // The name goes between apostrophes: a name that holds a literal of its own is
        // no generator's name, and the call stays as it is.
        if ((p >= 3 && QStringView(text).mid(p - 3, 3) == u"SP_") || comma < 0 || comma > close
            || QStringView(text).mid(open + 1, comma - open - 1).contains(u'\'')) {
            from = close + 1;
            continue;
        }
        text.insert(close, u')');
        text.insert(comma, u'\'');
        text.insert(open + 1, u'\'');
        text.insert(p, select);
        from = close + 4 + select.size();
    }
    return text;
}

// --- marker blocks ------------------------------------------------------------------

const char *const kMarkers[] = {"#001", "#002", "#003", "#004", "#005"};

QString MarkerText(int kind, const QString &content, bool mssql)
{
    switch (kind) {
    case 0:
        return mssql ? QStringLiteral("DATEADD(DAY,DATEDIFF(DAY,0,%1),0)").arg(content)
                     : QStringLiteral("CAST(CAST(%1 AS DATE) AS TIMESTAMP)").arg(content);
    case 1:
        return content;
    case 2:
        return QString();
    case 3:
        return mssql ? QStringLiteral("%") : QString();
    default:
        return QStringLiteral("CAST(%1 AS TIME)").arg(content);
    }
}

QString MarkerBlocks(QString text, bool mssql)
{
    for (int kind = 0; kind < 5; ++kind) {
        const QString marker = QLatin1String(kMarkers[kind]);
        const QString bodyMark = u'!' + marker.mid(1);
        qsizetype p;
        while ((p = text.indexOf(marker)) >= 0) {
            text.remove(p, marker.size());
            QString content;
            const qsizetype q = text.indexOf(marker, p);
            if (q >= 0) {
                content = text.mid(p, q - p);
                text.remove(p, q - p + marker.size());
            }
            QString with;
            if (content.startsWith(u'#')) {
                // A reference to a body defined elsewhere as "!001!NAME ... !001": the
                // definition keeps its body in place and the reference gets a copy.
                const QString name = content.mid(1);
                const QString head = bodyMark + u'!' + name;
                const qsizetype d = text.indexOf(head);
                if (d >= 0) {
                    text.remove(d, head.size());
                    if (d < p)
                        p -= head.size();
                    const qsizetype e = text.indexOf(bodyMark, d);
                    if (e >= 0) {
                        with = text.mid(d, e - d);
                        text.remove(e, bodyMark.size());
                        if (e < p)
                            p -= bodyMark.size();
                    }
                } else {
                    with = name;
                }
            } else {
                with = MarkerText(kind, content, mssql);
            }
            text.insert(p, with);
        }
    }
    return text;
}

// --- string literals ---------------------------------------------------------------

// While the rules run, every string literal of the text stands aside: its content is
// replaced by a placeholder that no rule reads (noncharacters, which no text holds),
// and put back afterwards. So what a literal holds - a clerk's filter value, a stored
// text - reaches the database as it is, whatever markers, function names or "||" it
// carries. Inside literals only the blocks of SqlText::kLiteralMarker are resolved:
// the program's own prefix templates write their wildcard that way.
class LiteralMask
{
public:
    explicit LiteralMask(const QString &sql)
    {
        m_masked.reserve(sql.size());
        for (const platform::SqlText::Part &part : platform::SqlText::Parts(sql)) {
            const QStringView text = QStringView(sql).mid(part.begin, part.end - part.begin);
            if (part.kind != platform::SqlText::PartKind::Literal) {
                // A placeholder's first character written in the code itself stands
                // aside too, so that putting back never mistakes it for one.
                for (const QChar c : text) {
                    if (c == QChar(kOpen)) {
                        m_contents.append({QString(c), false});
                        m_masked += Placeholder(m_contents.size() - 1);
                    } else {
                        m_masked += c;
                    }
                }
                continue;
            }
            const qsizetype inner = text.size() - (part.closed ? 2 : 1);
            m_contents.append({text.mid(1, inner).toString(), true});
            m_masked += u'\'' + Placeholder(m_contents.size() - 1);
            if (part.closed)
                m_masked += u'\'';
        }
    }

    const QString &Masked() const { return m_masked; }

    // The text with each placeholder replaced by its literal's content, in which each
    // marker block becomes markerText (none resolved without one).
    QString Restore(const QString &masked, const std::optional<QString> &markerText) const
    {
        QString out;
        out.reserve(masked.size() + 64);
        qsizetype i = 0;
        const qsizetype n = masked.size();
        while (i < n) {
            const qsizetype p = masked.indexOf(kOpen, i);
            if (p < 0) {
                out += QStringView(masked).mid(i);
                break;
            }
            out += QStringView(masked).mid(i, p - i);
            qsizetype index = 0;
            qsizetype q = p + 1;
            while (q < n && masked.at(q).unicode() >= kDigit0 && masked.at(q).unicode() < kDigit0 + 16)
                index = index * 16 + (masked.at(q++).unicode() - kDigit0);
            if (q >= n || masked.at(q) != kClose || q == p + 1 || index >= m_contents.size()) {
                out += masked.at(p);
                i = p + 1;
                continue;
            }
            const Content &content = m_contents.at(index);
            out += markerText && content.literal ? ResolveMarkers(content.text, *markerText) : content.text;
            i = q + 1;
        }
        return out;
    }

private:
    static constexpr char16_t kOpen = 0xFDD0;
    static constexpr char16_t kClose = 0xFDD1;
    static constexpr char16_t kDigit0 = 0xFDE0;

    static QString Placeholder(qsizetype index)
    {
        QString digits;
        do {
            digits.prepend(QChar(char16_t(kDigit0 + index % 16)));
            index /= 16;
        } while (index > 0);
        return QChar(kOpen) + digits + QChar(kClose);
    }

    // Each pair of markers with what stands between them becomes with; a marker
    // without a partner stays text.
    static QString ResolveMarkers(QString content, const QString &with)
    {
        const QString marker = QString::fromUtf16(platform::SqlText::kLiteralMarker);
        qsizetype from = 0;
        qsizetype p;
        while ((p = content.indexOf(marker, from)) >= 0) {
            const qsizetype q = content.indexOf(marker, p + marker.size());
            if (q < 0)
                break;
            content.replace(p, q + marker.size() - p, with);
            from = p + with.size();
        }
        return content;
    }

    struct Content
    {
        QString text;
        bool literal = true;
    };

    QString m_masked;
    QList<Content> m_contents;
};

// What a marker block inside a literal becomes on the driver.
QString LiteralMarkerText(const QString &DriverName)
{
    return MarkerText(3, QString(), DriverName == kMSSQL);
}

QString DeclareMasked(const QString &Batch)
{
    // "@GEN_VALUE=" alone is SP_GEN_ID's parameter, not a variable: a digit must follow.
    static const QRegularExpression used(QStringLiteral("@(?:GEN_VALUE[0-9]+|GM_FISNO)(?![A-Za-z0-9_@#$])"),
                                         QRegularExpression::CaseInsensitiveOption);
    // A DECLARE list up to and including one name: "DECLARE @A BIGINT, @B INT, @NAME".
    static const QRegularExpression declared(
        QStringLiteral("\\bDECLARE\\s+(?:@[A-Za-z0-9_@#$]+\\s+(?:AS\\s+)?[A-Za-z]+(?:\\s*\\([^)]*\\))?\\s*,\\s*)*"
                       "(@[A-Za-z0-9_@#$]+)(?![A-Za-z0-9_@#$])"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList have;
    for (auto it = declared.globalMatch(Batch); it.hasNext();) {
        // Every name of each DECLARE list counts, not only the last one matched.
        const QRegularExpressionMatch m = it.next();
        static const QRegularExpression name(QStringLiteral("@[A-Za-z0-9_@#$]+"));
        for (auto n = name.globalMatch(m.captured(0)); n.hasNext();)
            have << n.next().captured(0).toUpper();
    }
    QStringList missing;
    for (auto it = used.globalMatch(Batch); it.hasNext();) {
        const QString variable = it.next().captured(0).toUpper();
        if (!have.contains(variable) && !missing.contains(variable))
            missing << variable;
    }
    if (missing.isEmpty())
        return Batch;
    for (QString &variable : missing)
        variable += QStringLiteral(" BIGINT");
    return QStringLiteral("DECLARE ") + missing.join(u',') + QStringLiteral("\r\n") + Batch;
}

QString RewriteMasked(const QString &DriverName, const QString &Sql, bool Unicode)
{
    QString s = Sql;
    if (DriverName == kMSSQL) {
        s.replace(QStringLiteral(" FROM RDB$DATABASE"), QString());
        s.replace(QStringLiteral("SAYIYUVARLA("), QStringLiteral("dbo.SAYIYUVARLA1("));
        s.replace(QStringLiteral("TELEFONDUZENLE("), QStringLiteral("dbo.TELEFONDUZENLE1("));
        s.replace(QStringLiteral(" FIRST"), QStringLiteral(" TOP"));
        s.replace(QStringLiteral("LEFT JOIN1"), QStringLiteral("OUTER APPLY"));
        s.replace(QStringLiteral("||"), QStringLiteral("+"));
        s.replace(QStringLiteral("STARTING WITH"), QStringLiteral("LIKE"));
        s.replace(QStringLiteral("ANALIZGUNBUL("), QStringLiteral("dbo.ANALIZGUNBUL1("));
        s.replace(QStringLiteral("ANALIZGUNBULSIRA("), QStringLiteral("dbo.ANALIZGUNBULSIRA1("));
        s.replace(QStringLiteral("MAXMINVAL("), QStringLiteral("dbo.MAXMINVAL1("));
        s.replace(QStringLiteral("ENDECRYPT("), QStringLiteral("dbo.ENDECRYPT1("));
        s.replace(QStringLiteral("NUMARAURET("), QStringLiteral("dbo.NUMARAURET1("));
        ReplaceFirst(s, QStringLiteral("WITH RECURSIVE "), QStringLiteral("WITH "));
        s.replace(QStringLiteral("POSITION("), QStringLiteral("CHARINDEX("));
        if (s.contains(QLatin1String("INSERT INTO")))
            s = MSSQLGenerators(s);
        if (s.contains(QLatin1String("EXTRACT(")))
            s = MSSQLExtract(s);
        s = MSSQLSubstring(s);
        s.replace(QStringLiteral("PTMP_"), QStringLiteral("##"));
        s.replace(QStringLiteral("EXECUTE PROCEDURE"), QStringLiteral("EXEC"));
        s.replace(QStringLiteral("STRLEN("), QStringLiteral("LEN("));
        s.replace(QStringLiteral("CHAR_LENGTH("), QStringLiteral("LEN("));
        s.replace(QStringLiteral("AS TIMESTAMP)"), QStringLiteral("AS DATETIME)"));
        if (Unicode) {
            s = AddUnicodePrefix(s);
            s.replace(QStringLiteral(" VARCHAR("), QStringLiteral(" NVARCHAR("));
        }
        s = MSSQLDocumentNumbers(s);
        return MarkerBlocks(s, true);
    }
    s.replace(QStringLiteral("LEFT JOIN1"), QStringLiteral("LEFT JOIN"));
    s.replace(QStringLiteral("!GEN_ID("), QStringLiteral("GEN_ID("));
    s.replace(QStringLiteral("#3GEN_ID("), QStringLiteral("GEN_ID("));
    s = FirebirdDocumentNumbers(s);
    s = FirebirdGenerators(s);
    return MarkerBlocks(s, false);
}

QString CleanMasked(const QString &Sql)
{
    QString s = Sql;
    for (int kind = 0; kind < 4; ++kind) {
        const QString marker = QLatin1String(kMarkers[kind]);
        qsizetype p;
        while ((p = s.indexOf(marker)) >= 0) {
            const qsizetype q = s.indexOf(marker, p + marker.size());
            s.remove(p, q < 0 ? marker.size() : q + marker.size() - p);
        }
    }
    return s;
}

} // namespace

bool UnicodeSwitch()
{
    return unicodeSwitch.load();
}

void SetUnicodeSwitch(bool on)
{
    unicodeSwitch.store(on);
}

QString AddUnicodePrefix(const QString &Sql)
{
    QString out;
    out.reserve(Sql.size() + 16);
    for (const platform::SqlText::Part &part : platform::SqlText::Parts(Sql)) {
        // A quote as the text's last character opens nothing worth marking.
        if (part.kind == platform::SqlText::PartKind::Literal && part.begin + 1 < Sql.size()
            && (part.begin == 0 || Sql.at(part.begin - 1) != u'N'))
            out += u'N';
        out += QStringView(Sql).mid(part.begin, part.end - part.begin);
    }
    return out;
}

QString DeclareBatchVariables(const QString &Batch)
{
    const LiteralMask mask(Batch);
    return mask.Restore(DeclareMasked(mask.Masked()), std::nullopt);
}

QString ConvertSQLDialect(const QString &DriverName, const QString &Sql, bool Unicode)
{
    const LiteralMask mask(Sql);
    return mask.Restore(RewriteMasked(DriverName, mask.Masked(), Unicode), LiteralMarkerText(DriverName));
}

QString ConvertSQLDialect(const QString &DriverName, const QString &Sql)
{
    return ConvertSQLDialect(DriverName, Sql, UnicodeSwitch());
}

QString QueryOpenSQL(const QString &DriverName, const QString &Sql, bool Unicode)
{
    const LiteralMask mask(Sql);
    QString s = mask.Masked();
    if (DriverName != kMSSQL)
        s.remove(QStringLiteral("#003"));
    s = RewriteMasked(DriverName, s, Unicode);
    if (DriverName == kMSSQL)
        s = DeclareMasked(s);
    return mask.Restore(s, LiteralMarkerText(DriverName));
}

QString QueryOpenSQL(const QString &DriverName, const QString &Sql)
{
    return QueryOpenSQL(DriverName, Sql, UnicodeSwitch());
}

QString CleanIBMarkers(const QString &Sql)
{
    // Firebird keeps nothing of a block: inside a literal a pair goes with its content.
    const LiteralMask mask(Sql);
    return mask.Restore(CleanMasked(mask.Masked()), QString());
}

} // namespace OyAdQueryDialect
