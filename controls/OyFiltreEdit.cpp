/*
 * Turns the values of filter widgets into SQL conditions or into filter-service criteria. Each
 * widget's GetFilterCode first checks that its filter group equals the requested one and picks the
 * given field name or its own. It returns a fragment to append to a WHERE clause, usually starting
 * with " AND ", or empty when there is nothing to filter. Text values go through BuildTextFilter,
 * which splits them at a separator into terms built from the template tables. GetFilterCodeEx
 * returns criteria instead; the date, time and number widgets derive theirs from their SQL text as
 * ftSQLCode. A user-supplied SQL code is filled by FillSQLCode, which places the typed value by
 * whether it lands inside or outside a literal.
 */
#include "OyFiltreEdit.h"

#include "ConvertErrors.h"
#include "SerialDate.h"
#include "SqlText.h"

#include <QKeyEvent>
#include <QRegularExpression>

#include <array>
#include <cmath>

namespace {

// Indexed by TFilterType: six comparisons, the two LIKE pairs, then the null, not-null and empty
// tests. [|v1|] is the field and [|v2|] the value between apostrophes. FillFilterTemplate fills
// [|v3|] with nothing and [|v4|] with a blank for the upper-case types.
const std::array<const char16_t *, 13> kStrTemplates = {
    u"[|v1|]=[|v3|]'[|v2|]'[|v4|]",
    u"[|v1|]<[|v3|]'[|v2|]'[|v4|]",
    u"[|v1|]>[|v3|]'[|v2|]'[|v4|]",
    u"[|v1|]<>[|v3|]'[|v2|]'[|v4|]",
    u"[|v1|]<=[|v3|]'[|v2|]'[|v4|]",
    u"[|v1|]>=[|v3|]'[|v2|]'[|v4|]",
    u"[|v1|] LIKE [|v3|]'[|v2|]%#004 #004'[|v4|]",
    u"([|v1|] NOT STARTING WITH [|v3|]'[|v2|]#004 #004'[|v4|] OR [|v1|] IS NULL)",
    u"[|v1|] LIKE [|v3|]'%[|v2|]%'[|v4|]",
    u"([|v1|] NOT LIKE [|v3|]'%[|v2|]%'[|v4|] OR [|v1|] IS NULL)",
    u"[|v1|] IS NULL",
    u"[|v1|] IS NOT NULL",
    u"COALESCE([|v1|],'') = ''",
};

// Same order as kStrTemplates; the first %s takes the field and the second the value, which
// BuildFilterTerm passes as a number or as a literal.
const std::array<const char *, 13> kIntTemplates = {
    "%s=%s", "%s<%s", "%s>%s", "%s<>%s", "%s<=%s", "%s>=%s", "%s LIKE %s", "%s NOT LIKE %s",
    "%s LIKE %s", "%s NOT LIKE %s", "[|v1|] IS NULL", "[|v1|] IS NOT NULL", "COALESCE([|v1|],'') = ''",
};

// The operators of the first six filter types, in their order; the date, time and number widgets
// share them through DateOperator.
const std::array<const char *, 6> kOperators = {"=", "<", ">", "<>", "<=", ">="};

// Every placeholder of templ replaced by its value in one pass: a placed value is never
// read again for placeholders.
QString ReplaceOnce(const QString &templ, const QList<std::pair<QString, QString>> &pairs,
                    Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    QString out;
    out.reserve(templ.size() + 32);
    int i = 0;
    while (i < templ.size()) {
        bool placed = false;
        // At each position the first matching key in list order wins; the scan then jumps past the
        // key and never rereads the placed value. A value that holds "[|v1|]" therefore stays
        // text.
        for (const auto &[key, value] : pairs) {
            if (QStringView(templ).mid(i).startsWith(key, cs)) {
                out += value;
                i += int(key.size());
                placed = true;
                break;
            }
        }
        if (!placed)
            out += templ[i++];
    }
    return out;
}

// Both "%s" of an integer template filled in order.
QString FormatInt(const QString &templ, const QString &field, const QString &value)
{
    // "%s<>%s" with field F and value 5 gives first 0 and second 4, and builds "F<>5". Without two
    // %s markers, as in the null templates, the template comes back unchanged.
    const int first = int(templ.indexOf(QStringLiteral("%s")));
    const int second = int(templ.indexOf(QStringLiteral("%s"), first + 2));
    if (first < 0 || second < 0)
        return templ;
    return templ.left(first) + field + templ.mid(first + 2, second - first - 2) + value + templ.mid(second + 2);
}

bool IsIntegerText(const QString &value)
{
    // Accepts an optional sign and digits only: "12" and "-3" pass, "1.5" and "12a" do not.
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    return re.match(value).hasMatch();
}

bool GroupMatches(const QString &own, const QString &requested)
{
    // Exact, case-sensitive comparison, so an empty group matches only an empty request.
    return own == requested;
}

QString EffectiveField(const QString &given, const QString &own)
{
    return given.isEmpty() ? own : given;
}

QString DateOperator(TDateFilterType type)
{
    // Types 0 to 5 give a comparison operator; the null tests and any other type give an empty
    // string.
    return int(type) >= 0 && int(type) < 6 ? QString::fromLatin1(kOperators[size_t(type)]) : QString();
}

// The null tests of the date, time and number filters; empty for the comparisons.
// emptyIsNull: Firebird refuses COALESCE of a date with 0, so "empty" asks for NULL.
QString NullCondition(TDateFilterType type, const QString &field, bool emptyIsNull)
{
    switch (type) {
    case dftIsNull:
        return QStringLiteral(" AND ") + field + QStringLiteral(" IS NULL");
    case dftIsNotNull:
        return QStringLiteral(" AND ") + field + QStringLiteral(" IS NOT NULL");
    case dftEmpty:
        if (emptyIsNull)
            return QStringLiteral(" AND ") + field + QStringLiteral(" IS NULL");
        // Without emptyIsNull, COALESCE(field,0)=0 matches both NULL and zero.
        return QStringLiteral(" AND COALESCE(") + field + QStringLiteral(",0)=0");
    default:
        return QString();
    }
}

std::unique_ptr<TOyFilterServiceCriteria> CriteriaOfCode(const QString &code)
{
    // A blank code gives no criteria; otherwise the code loses its first four characters, the "
    // AND " lead of a GetFilterCode result, and becomes an ftSQLCode criterion.
    if (code.trimmed().isEmpty())
        return nullptr;
    return BuildFilterCriteria(QString(), code.mid(4), QString(), ftSQLCode);
}

} // namespace

QString FilterStrTemplate(TFilterType type)
{
    // A type past the table, such as ftSQLCode, gives an empty template.
    return int(type) < int(kStrTemplates.size()) ? QString::fromUtf16(kStrTemplates[size_t(type)]) : QString();
}

QString FilterIntTemplate(TFilterType type)
{
    return int(type) < int(kIntTemplates.size()) ? QString::fromLatin1(kIntTemplates[size_t(type)]) : QString();
}

QString FilterMonthName(int month)
{
    static const char *names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Month names are fixed English abbreviations for date literals: 3 gives "Mar", and anything
    // outside 1 to 12 gives an empty string.
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

QStringList &FilterWildcardChars()
{
    // Starts empty and is filled by the application; FillFilterTemplate reads it on every call, so
    // an empty list means no wildcard replacement.
    static QStringList list;
    return list;
}

QStringList &FilterCharGroups()
{
    // Each entry is a comma-separated group of strings that FillFilterTemplate treats alike in
    // LIKE terms for database type 1.
    static QStringList list;
    return list;
}

bool IsNumericText(const QString &text)
{
    bool ok = false;
    // Only the success flag of the conversion is used: "1.5" and "1e3" pass, while empty text
    // fails.
    text.toDouble(&ok);
    return ok;
}

QString FilterQuoted(const QString &text)
{
    return platform::SqlText::Literal(text);
}

QString FilterDateText(double date)
{
    const QDate d = platform::SerialDate::ToDate(date);
    if (!d.isValid())
        return QString();
    // Day 5 of month 3 gives "5.Mar." followed by the year; the day is not padded.
    return QStringLiteral("%1.%2.%3").arg(d.day()).arg(FilterMonthName(d.month())).arg(d.year());
}

QString FilterTimeText(double time, int databaseType)
{
    // 1.0 is the time edit's empty value and gives no text.
    if (time == 1.0)
        return QString();
    const QTime t = platform::SerialDate::ToTime(time);
    // Database type 0 separates with '.', any other with ':'. The parts are not padded, so 9:05:00
    // gives "9.5.0" for type 0.
    const QChar sep = databaseType == 0 ? QLatin1Char('.') : QLatin1Char(':');
    return QStringLiteral("%1%2%3%4%5").arg(t.hour()).arg(sep).arg(t.minute()).arg(sep).arg(t.second());
}

QString FilterNumberText(double value)
{
    // Up to 15 significant digits in 'g' form: 2.5 gives "2.5" and 1e20 gives "1e+20".
    return QString::number(value, 'g', 15);
}

QString FillFilterTemplate(const QString &field, const QString &value, const TextFilterSettings &settings)
{
    QString v = value;
    // Each configured wildcard string becomes '_', the single-character LIKE wildcard.
    for (const QString &w : FilterWildcardChars())
        if (!w.isEmpty())
            v.replace(w, QStringLiteral("_"));
    const bool like = settings.filterType >= ftLike1 && settings.filterType <= ftNotLike2;
    if (settings.databaseType == 1 && like) {
        const QStringList &groups = FilterCharGroups();
        // Two passes: first each member becomes an index marker "[i]", then each marker becomes
        // "[" plus the whole group text plus "]". With the single group "a,b", "cab" goes to
        // "c[0][0]" and then to "c[a,b][a,b]". Members written in the second pass are therefore
        // never matched again by another group.
        for (int i = 0; i < groups.size(); ++i)
            for (const QString &member : groups[i].split(u','))
                if (!member.isEmpty())
                    v.replace(member, u'[' + QString::number(i) + u']');
        for (int i = 0; i < groups.size(); ++i)
            v.replace(u'[' + QString::number(i) + u']', u'[' + groups[i] + u']');
    }
    // The value stands between the template's apostrophes: it stays a text there,
    // whatever quotes or markers it holds.
    v = platform::SqlText::LiteralBody(v);
    // Only sutSART and sutVTSART put a single blank into [|v4|]; every other upper type leaves it
    // empty.
    const QString upper =
        (settings.upperType == sutSART || settings.upperType == sutVTSART) ? QStringLiteral(" ") : QString();
    return ReplaceOnce(FilterStrTemplate(settings.filterType), {{QStringLiteral("[|v1|]"), field},
                                                             {QStringLiteral("[|v2|]"), v},
                                                             {QStringLiteral("[|v3|]"), QString()},
                                                             {QStringLiteral("[|v4|]"), upper}});
}

QString BuildFilterTerm(const QString &field, const QString &value, const TextFilterSettings &settings)
{
    const TFilterType t = settings.filterType;
    // Integer fields use the %s templates: comparisons take a number as it is, and the LIKE types
    // wrap the value in '%' and pass it as a literal.
    if (settings.fieldType == ftInteger) {
        const QString templ = FilterIntTemplate(t);
        if (t >= ftEsit && t <= ftBuyukEsit)
            // A number goes in as it is; anything else only as a string literal.
            return FormatInt(templ, field, IsIntegerText(value) ? value : FilterQuoted(value));
        if (t == ftLike1 || t == ftNotLike1)
            return FormatInt(templ, field, FilterQuoted(value + u'%'));
        if (t == ftLike2 || t == ftNotLike2)
            return FormatInt(templ, field, FilterQuoted(u'%' + value + u'%'));
        // The null tests and ftSQLCode give no term here; BuildTextFilter handles the null tests
        // before it calls this.
        return QString();
    }
    // String fields use the placeholder templates for ftEsit to ftNotLike2.
    if (t >= ftEsit && t <= ftNotLike2)
        return FillFilterTemplate(field, value, settings);
    return QString();
}

QString BuildTextFilter(const QString &field, const QString &text, const TextFilterSettings &settings)
{
    if (field.trimmed().isEmpty())
        return QString();
    const TFilterType t = settings.filterType;
    // The null tests ignore the text and need only the field.
    if (t == ftIsNull || t == ftIsNotNull || t == ftEmpty)
        return QStringLiteral(" AND ") +
               ReplaceOnce(FilterStrTemplate(t), {{QStringLiteral("[|v1|]"), field}});
    QStringList terms;
    QString rest = text;
    while (!rest.isEmpty()) {
        // A null separator makes the whole text one value. With ',' the text "a, b,,c" gives the
        // terms for "a", "b" and "c"; the empty piece is skipped.
        const int at = settings.separator.isNull() ? -1 : int(rest.indexOf(settings.separator));
        const QString part = (at < 0 ? rest : rest.left(at)).trimmed();
        rest = at < 0 ? QString() : rest.mid(at + 1);
        if (part.isEmpty())
            continue;
        const QString term = BuildFilterTerm(field, part, settings);
        if (!term.isEmpty()) // a value without a term adds nothing
            terms << term;
    }
    if (terms.isEmpty())
        return QString();
    if (terms.size() == 1)
        return QStringLiteral(" AND ") + terms.front();
    // Negative types join with AND so that every value is excluded; the others join with OR. For
    // example ftEsit with "a,b" gives " AND (F='a' OR F='b')", the values written as literals.
    const bool negative = t == ftEsitDegil || t == ftNotLike1 || t == ftNotLike2;
    return QStringLiteral(" AND (") + terms.join(negative ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) +
           u')';
}

std::unique_ptr<TOyFilterServiceCriteria> BuildFilterCriteria(const QString &field, const QString &text,
                                                              const QString &separator, TFilterType type)
{
    // Only ftSQLCode criteria may come without a field.
    if (field.trimmed().isEmpty() && type != ftSQLCode)
        return nullptr;
    QString all = text;
    // The separator and every kind of line break become '\n'; each non-blank line then becomes one
    // value, kept untrimmed.
    if (!separator.isEmpty())
        all.replace(separator, QStringLiteral("\n"));
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList kept;
    if (type != ftIsNull && type != ftIsNotNull)
        for (const QString &line : all.split(u'\n'))
            if (!line.trimmed().isEmpty())
                kept << line;
    // The null tests yield criteria with no values; any other type with no values yields none.
    if (kept.isEmpty() && type != ftIsNull && type != ftIsNotNull)
        return nullptr;
    // Maps each TFilterType to its operator by position, with ftSQLCode as the last entry.
    static const TOyFilterServiceCompOperator ops[] = {
        afcoEqual, afcoLess, afcoGreater, afcoNotEqual, afcoLessAndEqual, afcoGreaterAndEqual, afcoLike1,
        afcoNotLike1, afcoLike2, afcoNotLike2, afcoIsNull, afcoIsNotNull, afcoEmpty, afcoSQLCode};
    auto c = std::make_unique<TOyFilterServiceCriteria>();
    c->FieldName = field;
    c->CompOperator = ops[int(type)];
    c->Values = kept;
    return c;
}

QString FillSQLCode(const QString &templ, const QString &collate, const QString &value, bool replaceCollate)
{
    // Inside the template's literals the value is text between its apostrophes; where the
    // template has it outside one, a number goes in as it is and anything else as a
    // literal of its own, so that what a clerk typed never becomes SQL.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    const QString inLiteral = platform::SqlText::LiteralBody(value);
    // A plain or decimal number such as "12" or "-3.5" goes into code as it is; "1e3" or "12,"
    // becomes a literal.
    const QString inCode = number.match(value).hasMatch() ? value : platform::SqlText::Literal(value);
    QString out;
    // Parts splits the template into literal and non-literal pieces by offsets; each piece is
    // filled on its own, so %v takes the literal body inside apostrophes and the number or full
    // literal outside them.
    for (const platform::SqlText::Part &part : platform::SqlText::Parts(templ)) {
        const bool literal = part.kind == platform::SqlText::PartKind::Literal;
        QList<std::pair<QString, QString>> pairs{{QStringLiteral("%v"), literal ? inLiteral : inCode}};
        // With replaceCollate, %c becomes " COLLATE " plus the collation; without it, %c stays in
        // the text.
        if (replaceCollate)
            pairs.prepend({QStringLiteral("%c"), QStringLiteral(" COLLATE ") + collate});
        // Keys match case-insensitively, so "%V" and "%C" are replaced as well.
        out += ReplaceOnce(templ.mid(part.begin, part.end - part.begin), pairs, Qt::CaseInsensitive);
    }
    return out;
}

// --- text filter ---------------------------------------------------------------------

TOyFiltreEdit::TOyFiltreEdit(QWidget *parent)
    : TOyBtnEdit(parent)
{
    // The text filter hides the edit's button.
    SetButtonVisible(false);
}

QString TOyFiltreEdit::GetTanim() const
{
    return QStringLiteral("Nuvato filter edit");
}

QString TOyFiltreEdit::GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) const
{
    if (!GroupMatches(F_FiltreGrubu, FiltreGrubu))
        return QString();
    const QString text = Text();
    // A set SQL code with non-blank text replaces the template-driven filter; this fragment begins
    // with a single blank, not " AND ".
    if (!F_SQLCode.trimmed().isEmpty() && !text.trimmed().isEmpty())
        return u' ' + FillSQLCode(F_SQLCode, F_Collate, text, true);
    // The text is trimmed before splitting. The settings are, in order: separator, database type,
    // upper type, filter type and field type.
    return BuildTextFilter(EffectiveField(FieldName, F_FieldName), text.trimmed(),
                           {F_Ayirac, DatabaseType, F_UpperType, F_FilterType, F_FieldType});
}

std::unique_ptr<TOyFilterServiceCriteria> TOyFiltreEdit::GetFilterCodeEx(const QString &FieldName,
                                                                         const QString &FilterGroup)
{
    if (!GroupMatches(F_FiltreGrubu, FilterGroup))
        return nullptr;
    const QString text = Text();
    if (!F_SQLCode.trimmed().isEmpty() && !text.trimmed().isEmpty())
        return BuildFilterCriteria(QString(), FillSQLCode(F_SQLCode, QString(), text.toLower(), false), QString(),
                                   ftSQLCode);
    // The text goes in untrimmed; BuildFilterCriteria drops blank lines.
    return BuildFilterCriteria(EffectiveField(FieldName, F_FieldName), text, QString(F_Ayirac), F_FilterType);
}

void TOyFiltreEdit::Change()
{
    TOyBtnEdit::Change();
    // Copies the text only when it differs, so two edits linked to each other stop after one
    // round.
    if (m_syncEdit && m_syncEdit != this && m_syncEdit->Text() != Text())
        m_syncEdit->SetText(Text());
}

void TOyFiltreEdit::keyPressEvent(QKeyEvent *event)
{
    // For integer fields, only digits, Backspace, Return, Enter and keys without printable text
    // reach the base edit; other printable keys, a minus sign included, are dropped.
    if (F_FieldType == ftInteger) {
        const QString t = event->text();
        const bool passes = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Return ||
                            event->key() == Qt::Key_Enter || t.isEmpty() || !t[0].isPrint() ||
                            (t.size() == 1 && t[0] >= u'0' && t[0] <= u'9');
        if (!passes)
            return;
    }
    TOyBtnEdit::keyPressEvent(event);
}

// --- combo filter ---------------------------------------------------------------------

TOyFiltreComboBox::TOyFiltreComboBox(QWidget *parent)
    : TsComboBox(parent)
{
}

void TOyFiltreComboBox::SetValues(const QStringList &values)
{
    m_values = values;
    // Objects are trimmed so they are never more than the values; fewer are allowed.
    while (m_objects.size() > m_values.size())
        m_objects.removeLast();
}

QObject *TOyFiltreComboBox::ValueObject(int index) const
{
    return index >= 0 && index < m_objects.size() ? m_objects[index].data() : nullptr;
}

void TOyFiltreComboBox::SetValueObject(int index, QObject *object)
{
    if (index < 0 || index >= m_values.size())
        return;
    // Grows the object list with nulls up to index, which SetValues and the check above keep
    // within the values.
    while (m_objects.size() <= index)
        m_objects.append(nullptr);
    m_objects[index] = object;
}

QString TOyFiltreComboBox::GetTanim() const
{
    return QStringLiteral("Nuvato filter combo box");
}

QString TOyFiltreComboBox::GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) const
{
    if (!GroupMatches(F_FiltreGrubu, FiltreGrubu))
        return QString();
    // In SQL-code mode the selected item's value is a ready condition placed after " AND "; no
    // selection or a blank value gives nothing.
    if (F_SQLCode) {
        const int i = ItemIndex();
        if (i >= 0 && i < m_values.size() && !m_values[i].trimmed().isEmpty())
            return QStringLiteral(" AND ") + m_values[i];
        return QString();
    }
    return BuildTextFilter(EffectiveField(FieldName, F_FieldName), Text(),
                           {F_Ayirac, 0, F_UpperType, F_FilterType, FtString});
}

std::unique_ptr<TOyFilterServiceCriteria> TOyFiltreComboBox::GetFilterCodeEx(const QString &FieldName,
                                                                             const QString &FilterGroup)
{
    if (!GroupMatches(F_FiltreGrubu, FilterGroup))
        return nullptr;
    if (F_SQLCode) {
        const int i = ItemIndex();
        if (i < 0 || i >= m_values.size())
            return nullptr;
        // The whole item value becomes the code; a blank value gets no criteria from
        // BuildFilterCriteria.
        return BuildFilterCriteria(QString(), m_values[i], QString(), ftSQLCode);
    }
    return BuildFilterCriteria(EffectiveField(FieldName, F_FieldName), Text(), QString(F_Ayirac), F_FilterType);
}

// --- date filter ------------------------------------------------------------------------

TOyFiltreDateEdit::TOyFiltreDateEdit(QWidget *parent)
    : TsDateEdit(parent)
{
}

QString TOyFiltreDateEdit::GetTanim() const
{
    return QStringLiteral("Nuvato filter date edit");
}

QString TOyFiltreDateEdit::GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) const
{
    const QString own = EffectiveField(FieldName, F_FieldName);
    if (!GroupMatches(F_FiltreGrubu, FiltreGrubu) || own.trimmed().isEmpty())
        return QString();
    // A time takes part only when a linked time edit holds a readable, non-empty time.
    const double time = m_timeEdit ? m_timeEdit->FilterTime() : 1.0;
    const bool withTime = time != 1.0;
    QString field = own;
    // Without a time, a timestamp field is cut to its day by an expression for database types 0
    // and 1, so a comparison matches whole days.
    if (!withTime && F_FieldType == dtTimeStamp) {
        if (DatabaseType == 0)
            field = QStringLiteral("CAST(CAST(%1 AS DATE) AS TIMESTAMP)").arg(own);
        else if (DatabaseType == 1)
            field = QStringLiteral("DATEADD(DAY,DATEDIFF(DAY,0,%1),0)").arg(own);
    }
    // The null tests need no date; database type 0 asks IS NULL for the empty test.
    if (F_FilterType >= dftIsNull)
        return NullCondition(F_FilterType, field, DatabaseType == 0);
    const double date = Date();
    // A date of zero or less gives no filter.
    if (!(date > 0))
        return QString();
    // With a time the uncut field is compared to one literal of date and time, e.g. " AND F
    // >='5.Mar.<year> 9.30.0'".
    if (withTime)
        return QStringLiteral(" AND %1 %2'%3 %4'")
            .arg(own, DateOperator(F_FilterType), FilterDateText(date), FilterTimeText(time, DatabaseType));
    return QStringLiteral(" AND ") + field + DateOperator(F_FilterType) + u'\'' + FilterDateText(date) + u'\'';
}

std::unique_ptr<TOyFilterServiceCriteria> TOyFiltreDateEdit::GetFilterCodeEx(const QString &FieldName,
                                                                             const QString &FilterGroup)
{
    return CriteriaOfCode(GetFilterCode(FieldName, FilterGroup));
}

// --- time filter ------------------------------------------------------------------------

TOyFiltreTimeEdit::TOyFiltreTimeEdit(QWidget *parent)
    : TOyTimeEdit(parent)
{
}

QString TOyFiltreTimeEdit::GetTanim() const
{
    return QStringLiteral("Nuvato filter time edit");
}

double TOyFiltreTimeEdit::FilterTime() const
{
    try {
        // Out-of-range text makes Time throw; that counts as no time here.
        return Time();
    } catch (const platform::ConvertError &) {
        return 1.0;
    }
}

QString TOyFiltreTimeEdit::GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) const
{
    QString field = EffectiveField(FieldName, F_FieldName);
    if (!GroupMatches(F_FiltreGrubu, FiltreGrubu) || field.trimmed().isEmpty())
        return QString();
    // A timestamp field that is not already a CAST or CONVERT expression is wrapped in "#005" on
    // both sides.
    if (F_FieldType == dtTimeStamp && !field.contains(QStringLiteral("CAST")) &&
        !field.contains(QStringLiteral("CONVERT")))
        field = QStringLiteral("#005") + field + QStringLiteral("#005");
    // With a linked date edit this widget adds nothing, and the date edit includes the time in its
    // own condition.
    if (m_dateEdit)
        return QString();
    if (F_FilterType >= dftIsNull)
        return NullCondition(F_FilterType, field, DatabaseType == 0);
    const double time = FilterTime();
    if (time == 1.0)
        return QString();
    return QStringLiteral(" AND ") + field + DateOperator(F_FilterType) + u'\'' +
           FilterTimeText(time, DatabaseType) + u'\'';
}

std::unique_ptr<TOyFilterServiceCriteria> TOyFiltreTimeEdit::GetFilterCodeEx(const QString &FieldName,
                                                                             const QString &FilterGroup)
{
    return CriteriaOfCode(GetFilterCode(FieldName, FilterGroup));
}

// --- number filter ----------------------------------------------------------------------

TOyFiltreCalcEdit::TOyFiltreCalcEdit(QWidget *parent)
    : TJvCalcEdit(parent)
{
}

QString TOyFiltreCalcEdit::GetTanim() const
{
    return QStringLiteral("Nuvato filter number edit");
}

QString TOyFiltreCalcEdit::FiltreKoduBul(const QString &Value) const
{
    const QString op = DateOperator(F_FilterType);
    // Only the six comparison types give an operator; any other type gives an empty string.
    return op.isEmpty() ? QString() : op + Value;
}

QString TOyFiltreCalcEdit::GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) const
{
    const QString field = EffectiveField(FieldName, F_FieldName);
    if (!GroupMatches(F_FiltreGrubu, FiltreGrubu) || field.trimmed().isEmpty())
        return QString();
    if (F_FilterType >= dftIsNull)
        return NullCondition(F_FilterType, field, false);
    const double value = Value();
    // A value of 0 gives no filter, so a comparison with exactly 0 cannot be asked for.
    if (value == 0)
        return QString();
    return QStringLiteral(" AND ") + field + FiltreKoduBul(FilterNumberText(value));
}

std::unique_ptr<TOyFilterServiceCriteria> TOyFiltreCalcEdit::GetFilterCodeEx(const QString &FieldName,
                                                                             const QString &FilterGroup)
{
    return CriteriaOfCode(GetFilterCode(FieldName, FilterGroup));
}

// --- custom filter ----------------------------------------------------------------------

QString TOyFiltreCustom::GetFilterCode(const QString &AFiltreGrubu) const
{
    QString result;
    // The handler fills result by reference; without a handler the result stays empty.
    if (m_filterEvent)
        m_filterEvent(AFiltreGrubu, result);
    return result;
}
