/*
 * Provides TStr, a chainable string holder with a one-based cursor, together with the TCharSet
 * constructor and the file-local helpers both use. Each method that changes the text builds a new
 * QString and passes it to SetValue, which replaces the value, recomputes FSize, clears FError and
 * puts the cursor back on position 1, so no cursor position survives a change. The const query
 * methods return a new QString and leave the object as it is. The walk methods move the cursor
 * through MoveTo and hand each position, character or piece to a callback. Public positions count
 * from 1 and the helpers count from 0. Case changes map one UTF-16 unit to one unit, so lengths
 * never shift.
 */
#include "HelperOyStr.h"

#include <algorithm>
#include <stdexcept>

namespace {

// One code unit to one: QString::toUpper may turn "ß" into "SS" and shift every later
// position, which the cursor and the positions callers hold cannot survive.
QString MapUnits(const QString &text, QChar (*map)(QChar))
{
    QString out = text;
    for (QChar &c : out)
        c = map(c);
    return out;
}

QChar LowerUnit(QChar c)
{
    // QChar keeps "İ" because its full lower case has two units; its one-unit lower case
    // is "i", which is what Turkish text needs.
    return c == QChar(0x0130) ? QChar(u'i') : c.toLower();
}

QChar UpperUnit(QChar c)
{
    return c.toUpper();
}

// Compares the upper-case forms, so 'a' matches 'A'. Find uses it when ignoreCase is set.
bool SameIgnoringCase(QChar a, QChar b)
{
    return a == b || a.toUpper() == b.toUpper();
}

// The position (from 0) of needle in text at or after from; -1 when it does not occur or
// is empty. Compares only within the text, whatever from and the lengths are.
qsizetype Find(const QString &text, const QString &needle, qsizetype from, bool ignoreCase)
{
    // Example: Find("abcabc", "bc", 2, false) begins at index 2 and returns 4.
    const qsizetype n = text.size();
    const qsizetype m = needle.size();
    if (m == 0 || from < 0 || m > n)
        return -1;
    for (qsizetype i = from; i <= n - m; ++i) {
        qsizetype j = 0;
        while (j < m && (ignoreCase ? SameIgnoringCase(text.at(i + j), needle.at(j)) : text.at(i + j) == needle.at(j)))
            ++j;
        if (j == m)
            return i;
    }
    return -1;
}

QString ReplaceText(const QString &text, const QString &search, const QString &replacement, bool all,
                    bool ignoreCase)
{
    QString out;
    qsizetype from = 0;
    qsizetype at;
    // The search resumes after the end of each match in the original text. Matches never overlap
    // and a replacement is never searched again, so replacing "aa" by "b" in "aaa" gives "ba". An
    // empty search finds nothing and the text comes back unchanged.
    while ((at = Find(text, search, from, ignoreCase)) >= 0) {
        out += QStringView(text).mid(from, at - from);
        out += replacement;
        from = at + search.size();
        if (!all)
            break;
    }
    out += QStringView(text).mid(from);
    return out;
}

// Letters A to Z lowered, nothing else: the comparison of ContainsStrs must not depend on
// the locale.
QString LowerAsciiLetters(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

QString KeepWhere(const QString &text, const std::function<bool(QChar)> &keep)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (keep(c))
            out += c;
    return out;
}

QString MapWhere(const QString &text, const std::function<bool(QChar)> &pick, QChar replacement)
{
    QString out = text;
    for (QChar &c : out)
        if (pick(c))
            c = replacement;
    return out;
}

qsizetype LeadingCount(const QString &text, const std::function<bool(QChar)> &pick)
{
    qsizetype i = 0;
    while (i < text.size() && pick(text.at(i)))
        ++i;
    return i;
}

qsizetype TrailingCount(const QString &text, const std::function<bool(QChar)> &pick)
{
    qsizetype i = 0;
    // Counts from the end and stops at the first unit that does not match. With whitespace as the
    // test, "  ab  " gives 2 and an all-whitespace text gives its whole length.
    while (i < text.size() && pick(text.at(text.size() - 1 - i)))
        ++i;
    return i;
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    // -1 marks a non-hex unit. EscapedToString stops reading digits there.
    return -1;
}

bool IsOctalDigit(QChar c)
{
    return c >= u'0' && c <= u'7';
}

} // namespace

// --- character sets ---------------------------------------------------------------------

TCharSet::TCharSet(std::initializer_list<QChar> chars)
{
    for (QChar c : chars)
        m_chars += c;
}

// --- value and cursor -------------------------------------------------------------------

TStr::TStr(const QString &value)
{
    SetValue(value);
}

IShared<TStr> TStr::New(const QString &value)
{
    return std::make_shared<TStr>(value);
}

TStr &TStr::SetValue(const QString &value)
{
    FValue = value;
    FSize = int(value.size());
    // Position 0 with FChar 0 is the state of an empty value. Any non-empty value starts with the
    // cursor on its first character.
    FPosition = 0;
    FChar = QChar(0);
    FError.clear();
    if (!value.isEmpty())
        MoveTo(1);
    return *this;
}

void TStr::MoveTo(int position)
{
    FPosition = position;
    // Any position is accepted. Outside 1..FSize the current character reads as QChar(0), which is
    // how Next, Prior and the walks show that the cursor has run off either end.
    FChar = (position >= 1 && position <= FSize) ? FValue.at(position - 1) : QChar(0);
}

TStr &TStr::First()
{
    MoveTo(1);
    return *this;
}

TStr &TStr::Last()
{
    MoveTo(FSize);
    return *this;
}

QChar TStr::Next()
{
    MoveTo(FPosition + 1);
    return FChar;
}

QChar TStr::Prior()
{
    MoveTo(FPosition - 1);
    return FChar;
}

bool TStr::Eof() const
{
    // An empty value counts as both Eof and Bof, whatever the position.
    return FPosition > FSize || FSize == 0;
}

bool TStr::Bof() const
{
    return FPosition < 1 || FSize == 0;
}

// --- walks ------------------------------------------------------------------------------

TStr &TStr::Eof(const TCharFunc &func)
{
    // The size is read again each round: func may change the value.
    for (int i = 1; i <= FSize; ++i)
        if (func(i, FValue.at(i - 1)))
            break;
    // This walk does not move the cursor. func gets each 1-based position with its character and
    // stops the walk by returning true.
    return *this;
}

TStr &TStr::EofRange(int start, int stop, const TIndexProc &proc)
{
    // Positions below 1 become 0 and positions past the end become FSize. Example: with FSize 5,
    // start 7 and stop 2 become 5 and 2.
    const auto clamp = [this](int v) { return v < 1 ? 0 : std::min(v, FSize); };
    const int from = clamp(start);
    const int to = clamp(stop);
    // A stop before the start walks backwards: 5, 4, 3, 2 in the example above.
    const int step = to >= from ? 1 : -1;
    // The cursor carries the character to proc; MoveTo answers 0 outside the text, so a
    // walk that starts at 0 never reads before the first character.
    for (int i = from;; i += step) {
        MoveTo(i);
        proc(i);
        if (i == to)
            break;
    }
    // The cursor ends one step beyond the last position visited. A forward walk over 1..3 leaves
    // it on 4, and a backward walk over 5..2 leaves it on 1.
    MoveTo(to + step);
    return *this;
}

TStr &TStr::Eof(QChar sep, const TTextProc &proc)
{
    // The walk runs over a copy, so proc may change the value without upsetting the split.
    const QString text = FValue;
    const int n = int(text.size());
    int start = 0;
    for (int p = 1; p <= n; ++p) {
        MoveTo(p);
        if (text.at(p - 1) == sep) {
            // Each piece keeps the separator that ends it: "a,b" with ',' gives "a," and then "b".
            // A value ending in the separator gives no empty last piece.
            proc(text.mid(start, p - start));
            start = p;
        }
    }
    if (start < n)
        proc(text.mid(start));
    MoveTo(n + 1);
    return *this;
}

int TStr::Eof(const QString &text, QChar sep, const TTextProc &proc)
{
    New(text)->Eof(sep, proc);
    // Returns 1 whatever the text.
    return 1;
}

// --- queries ----------------------------------------------------------------------------

QString TStr::LeftStr(int count) const
{
    return count <= 0 ? QString() : FValue.left(count);
}

QString TStr::RightStr(int count) const
{
    return count <= 0 ? QString() : FValue.right(count);
}

QString TStr::MidStr(int start, int count) const
{
    if (count <= 0)
        return QString();
    // A start below 1 counts as 1, and a count past the end stops at the end. Example: MidStr(2,
    // 3) of "abcdef" gives "bcd".
    const qsizetype from = std::max(start, 1) - 1;
    if (from >= FValue.size())
        return QString();
    return FValue.mid(from, std::min<qsizetype>(count, FValue.size() - from));
}

QString TStr::CopyIndex(int start, int stop) const
{
    // stop is inclusive: CopyIndex(2, 4) of "abcdef" gives "bcd". A stop before start makes the
    // count ≤ 0 and gives an empty string.
    return MidStr(start, stop - start + 1);
}

QString TStr::AfterStr(int n) const
{
    // n is the first position kept: AfterStr(3) of "abcdef" gives "cdef".
    const qsizetype from = std::max(n, 1) - 1;
    return from >= FValue.size() ? QString() : FValue.mid(from);
}

QString TStr::AfterStr(const QString &s) const
{
    // Uses the first case-sensitive occurrence. A missing s gives an empty string, and so does an
    // empty s, since Find rejects it.
    const qsizetype at = Find(FValue, s, 0, false);
    return at < 0 ? QString() : FValue.mid(at + s.size());
}

QString TStr::BeforeStr(const QString &s) const
{
    const qsizetype at = Find(FValue, s, 0, false);
    // A missing or empty s returns the whole value, unlike AfterStr.
    return at < 0 ? FValue : FValue.left(at);
}

QString TStr::BetweenStr(QChar start, QChar stop) const
{
    return BetweenStr(QString(start), QString(stop));
}

QString TStr::BetweenStr(const QString &start, const QString &stop) const
{
    // With single-character delimiters, "f(ab)" gives a = 1, b = 4 and "ab". Nothing between them
    // ("()"), or a missing stop, gives an empty string. The search for stop begins one unit after
    // where start begins.
    const qsizetype a = Find(FValue, start, 0, false);
    if (a < 0)
        return QString();
    const qsizetype b = Find(FValue, stop, a + 1, false);
    if (b <= a + 1)
        return QString();
    return FValue.mid(a + 1, b - a - 1);
}

QString TStr::ProperStr() const
{
    // Everything is lowered first and only the first unit is raised: "hELLO wORLD" becomes "Hello
    // world".
    QString out = MapUnits(FValue, LowerUnit);
    if (!out.isEmpty())
        out[0] = out.at(0).toUpper();
    return out;
}

QString TStr::ProperStr(const TCharSet &delimiters) const
{
    // Works on a copy, so this object keeps its value and cursor.
    return TStr(FValue).CaseSmart(delimiters).Value();
}

QString TStr::ToHexStr(const QString &v)
{
    QString out;
    for (QChar c : v)
        out += QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

bool TStr::ContainsStrs(const QStringList &strs) const
{
    // Only ASCII A–Z are folded, so letters such as "Ä" match only their own case. Empty entries
    // in strs never count as found.
    const QString text = LowerAsciiLetters(FValue);
    return std::any_of(strs.begin(), strs.end(), [&text](const QString &s) {
        return !s.isEmpty() && text.contains(LowerAsciiLetters(s));
    });
}

// --- transformations --------------------------------------------------------------------

TStr &TStr::Left(int count)
{
    return SetValue(LeftStr(count));
}

TStr &TStr::Right(int count)
{
    return SetValue(RightStr(count));
}

TStr &TStr::Mid(int start, int count)
{
    return SetValue(MidStr(start, count));
}

TStr &TStr::After(int n)
{
    return SetValue(AfterStr(n));
}

TStr &TStr::After(const QString &s)
{
    return SetValue(AfterStr(s));
}

TStr &TStr::Before(const QString &s)
{
    return SetValue(BeforeStr(s));
}

TStr &TStr::Between(QChar start, QChar stop)
{
    return SetValue(BetweenStr(start, stop));
}

TStr &TStr::Between(const QString &start, const QString &stop)
{
    return SetValue(BetweenStr(start, stop));
}

TStr &TStr::LowerChar(int charPos)
{
    QString out = FValue;
    // A position outside the text leaves the value unchanged, but the cursor is still reset.
    if (charPos >= 1 && charPos <= out.size())
        out[charPos - 1] = LowerUnit(out.at(charPos - 1));
    return SetValue(out);
}

TStr &TStr::UpperChar(int charPos)
{
    QString out = FValue;
    if (charPos >= 1 && charPos <= out.size())
        out[charPos - 1] = out.at(charPos - 1).toUpper();
    return SetValue(out);
}

TStr &TStr::CaseSmart(const TCharSet &delimiters)
{
    QString out = FValue;
    // The delimiter tests read FValue, not out, so each test sees the original characters. Units
    // that do not follow a delimiter keep their case. With '-' and ' ' as delimiters, "ab-cd ef"
    // becomes "Ab-Cd Ef".
    for (qsizetype i = 1; i < FValue.size(); ++i)
        if (delimiters.Contains(FValue.at(i - 1)) && !delimiters.Contains(FValue.at(i)))
            out[i] = FValue.at(i).toUpper();
    if (!out.isEmpty())
        out[0] = out.at(0).toUpper();
    return SetValue(out);
}

TStr &TStr::Proper()
{
    return SetValue(ProperStr());
}

TStr &TStr::Proper(const TCharSet &delimiters)
{
    return CaseSmart(delimiters);
}

TStr &TStr::PadLeft(int len, QChar c)
{
    // Example: "7" padded to 3 with '0' gives "007". A value that is already long enough is left
    // as it is and never cut.
    return SetValue(FSize >= len ? FValue : QString(len - FSize, c) + FValue);
}

TStr &TStr::PadRight(int len, QChar c)
{
    return SetValue(FSize >= len ? FValue : FValue + QString(len - FSize, c));
}

TStr &TStr::StrCenter(int length, QChar c)
{
    if (FSize >= length)
        return SetValue(FValue);
    // The odd extra unit of padding goes on the right: "ab" centred to 5 with '*' gives "*ab**".
    const int front = (length - FSize) / 2;
    return SetValue(QString(front, c) + FValue + QString(length - FSize - front, c));
}

TStr &TStr::Quote(QChar c)
{
    if (FValue.isEmpty())
        return SetValue(FValue);
    QString out = FValue;
    // Only a missing end is added, so "ab" and a value that already starts with c both end up
    // quoted exactly once. A one-character value equal to c counts as both start and end and stays
    // as it is.
    if (!out.startsWith(c))
        out.prepend(c);
    if (!out.endsWith(c))
        out.append(c);
    return SetValue(out);
}

TStr &TStr::PrefixAdd(const QString &prefix)
{
    return SetValue(FValue.startsWith(prefix) ? FValue : prefix + FValue);
}

TStr &TStr::SuffixAdd(const QString &suffix)
{
    return SetValue(FValue.endsWith(suffix) ? FValue : FValue + suffix);
}

TStr &TStr::PrefixRemove(const QString &prefix)
{
    return SetValue(FValue.startsWith(prefix) ? FValue.mid(prefix.size()) : FValue);
}

TStr &TStr::SuffixRemove(const QString &suffix)
{
    return SetValue(FValue.endsWith(suffix) ? FValue.left(FValue.size() - suffix.size()) : FValue);
}

TStr &TStr::StrRepeat(int count)
{
    return SetValue(count <= 0 ? QString() : FValue.repeated(count));
}

TStr &TStr::RepeatLength(int length)
{
    if (FValue.isEmpty() || length <= 0)
        return SetValue(QString());
    // Rounds up: "ab" to length 5 repeats 3 times to "ababab", which is then cut to "ababa".
    const int times = (length + FSize - 1) / FSize;
    return SetValue(FValue.repeated(times).left(length));
}

TStr &TStr::Remove(const QString &removeStr)
{
    // Nothing to look for: an empty text "occurs" everywhere and must not turn the call
    // into an error or a loop.
    if (removeStr.isEmpty())
        return SetValue(FValue);
    // Removes every occurrence, ignoring case.
    return SetValue(ReplaceText(FValue, removeStr, QString(), true, true));
}

TStr &TStr::Remove(const QStringList &strs)
{
    // Each removal works on the result of the one before, so removing "b" and then "ac" from "abc"
    // leaves "".
    for (const QString &s : strs)
        Remove(s);
    return SetValue(FValue);
}

TStr &TStr::RemoveChars(const TCharSet &chars)
{
    return SetValue(KeepWhere(FValue, [&chars](QChar c) { return !chars.Contains(c); }));
}

TStr &TStr::KeepChars(const TCharSet &chars)
{
    return SetValue(KeepWhere(FValue, [&chars](QChar c) { return chars.Contains(c); }));
}

TStr &TStr::RemoveLeadingChars(const TCharSet &chars)
{
    return SetValue(FValue.mid(LeadingCount(FValue, [&chars](QChar c) { return chars.Contains(c); })));
}

TStr &TStr::RemoveEndChars(const TCharSet &chars)
{
    return SetValue(FValue.chopped(TrailingCount(FValue, [&chars](QChar c) { return chars.Contains(c); })));
}

TStr &TStr::TrimCharsLeft(const TCharSet &chars)
{
    return RemoveLeadingChars(chars);
}

TStr &TStr::TrimCharsRight(const TCharSet &chars)
{
    return RemoveEndChars(chars);
}

TStr &TStr::TrimCharLeft(QChar c)
{
    return RemoveLeadingChars(TCharSet{c});
}

TStr &TStr::TrimCharRight(QChar c)
{
    return RemoveEndChars(TCharSet{c});
}

TStr &TStr::RemoveLeft(int n)
{
    return SetValue(n <= 0 ? FValue : FValue.mid(std::min<qsizetype>(n, FValue.size())));
}

TStr &TStr::RemoveRight(int n)
{
    return SetValue(n <= 0 ? FValue : FValue.chopped(std::min<qsizetype>(n, FValue.size())));
}

TStr &TStr::Replace(const QString &search, const QString &replace, TReplaceFlags flags)
{
    // With an empty search, a non-empty value throws std::invalid_argument and an empty value
    // becomes replace.
    if (search.isEmpty()) {
        if (!FValue.isEmpty())
            throw std::invalid_argument("Search string cannot be blank");
        return SetValue(replace);
    }
    // Without ReplaceAll only the first match changes.
    return SetValue(ReplaceText(FValue, search, replace, flags.testFlag(TReplaceFlag::ReplaceAll),
                                flags.testFlag(TReplaceFlag::IgnoreCase)));
}

TStr &TStr::Replace(const TCharSet &chars, const QString &replaceStr)
{
    QString out;
    for (QChar c : FValue) {
        // Each member of the set is replaced by the whole of replaceStr. An empty replaceStr
        // deletes it.
        if (chars.Contains(c))
            out += replaceStr;
        else
            out += c;
    }
    return SetValue(out);
}

TStr &TStr::Replace(const TCharSet &chars, const QStringList &replacements)
{
    // A replacement that is the single character QChar(0) deletes the matched character instead of
    // inserting anything. Example: the set {a, b} with the list {"x", that mark} turns "abc" into
    // "xc".
    const QString removeMark(QChar(0));
    QString out;
    for (QChar c : FValue) {
        const qsizetype index = chars.IndexOf(c);
        // A set longer than its list of replacements keeps the characters that have none.
        if (index < 0 || index >= replacements.size())
            out += c;
        else if (replacements.at(index) != removeMark)
            out += replacements.at(index);
    }
    return SetValue(out);
}

TStr &TStr::ReplaceChar(QChar source, QChar replace)
{
    return SetValue(MapWhere(FValue, [source](QChar c) { return c == source; }, replace));
}

TStr &TStr::ReplaceChars(const TCharSet &chars, QChar replace)
{
    return SetValue(MapWhere(FValue, [&chars](QChar c) { return chars.Contains(c); }, replace));
}

TStr &TStr::ReplaceButChars(const TCharSet &chars, QChar replace)
{
    return SetValue(MapWhere(FValue, [&chars](QChar c) { return !chars.Contains(c); }, replace));
}

// --- transform properties ---------------------------------------------------------------

TStr &TStr::DoubleQuote()
{
    // Always wraps, even text that is already quoted, unlike Quote.
    return SetValue(u'"' + FValue + u'"');
}

TStr &TStr::Lower()
{
    return SetValue(MapUnits(FValue, LowerUnit));
}

TStr &TStr::EscapedToString()
{
    const QString &s = FValue;
    const qsizetype n = s.size();
    QString out;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        // A backslash that is the last character is copied as it is.
        if (c != u'\\' || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const QChar d = s.at(i + 1);
        switch (d.unicode()) {
        case u'"':
        case u'\'':
        case u'?':
        case u'\\': out += d; i += 2; continue;
        case u'a': out += QChar(7); i += 2; continue;
        case u'b': out += QChar(8); i += 2; continue;
        case u'f': out += QChar(12); i += 2; continue;
        case u'n': out += QChar(10); i += 2; continue;
        case u'r': out += QChar(13); i += 2; continue;
        case u't': out += QChar(9); i += 2; continue;
        case u'v': out += QChar(11); i += 2; continue;
        default: break;
        }
        // Reads up to three octal digits: "\101" gives code 65, 'A', and "\0" gives QChar(0).
        if (IsOctalDigit(d)) {
            char16_t code = 0;
            qsizetype j = i + 1;
            while (j < n && j < i + 4 && IsOctalDigit(s.at(j)))
                code = char16_t(code * 8 + (s.at(j++).unicode() - u'0'));
            out += QChar(code);
            i = j;
        } else if (d == u'x' && i + 2 < n && HexDigit(s.at(i + 2)) >= 0) {
            char16_t code = 0;
            qsizetype j = i + 2;
            while (j < n && j < i + 4 && HexDigit(s.at(j)) >= 0)
                code = char16_t(code * 16 + HexDigit(s.at(j++)));
            out += QChar(code);
            i = j;
        } else {
            // Unknown escapes such as "\q", and "\x" with no hex digit, keep both characters.
            out += c;
            out += d;
            i += 2;
        }
    }
    return SetValue(out);
}

TStr &TStr::Reverse()
{
    QString out;
    out.reserve(FValue.size());
    for (qsizetype i = FValue.size() - 1; i >= 0; --i) {
        // A surrogate pair is one character; turned round it would no longer be text.
        if (i > 0 && FValue.at(i).isLowSurrogate() && FValue.at(i - 1).isHighSurrogate()) {
            out += FValue.at(i - 1);
            out += FValue.at(i);
            --i;
        } else {
            out += FValue.at(i);
        }
    }
    return SetValue(out);
}

TStr &TStr::SingleQuote()
{
    return SetValue(u'\'' + FValue + u'\'');
}

TStr &TStr::ToHex()
{
    return SetValue(ToHexStr(FValue));
}

TStr &TStr::TrimQuotes()
{
    // Removes only a matching pair of the same quote character: "'a'" becomes "a", while "'a\""
    // and a lone quote stay unchanged.
    if (FSize >= 2 && FValue.front() == FValue.back() && (FValue.front() == u'\'' || FValue.front() == u'"'))
        return SetValue(FValue.mid(1, FSize - 2));
    return SetValue(FValue);
}

TStr &TStr::Upper()
{
    return SetValue(MapUnits(FValue, UpperUnit));
}

TStr &TStr::TrimLeft()
{
    return SetValue(FValue.mid(LeadingCount(FValue, IsWhiteSpace)));
}

TStr &TStr::TrimRight()
{
    return SetValue(FValue.chopped(TrailingCount(FValue, IsWhiteSpace)));
}

TStr &TStr::Trim()
{
    return SetValue(TrimWhiteSpace(FValue));
}

TStr &TStr::RemoveNumbers()
{
    return SetValue(KeepWhere(FValue, [](QChar c) { return !IsDigit(c); }));
}

TStr &TStr::RemoveNonNumbers()
{
    return SetValue(KeepWhere(FValue, IsDigit));
}

TStr &TStr::RemoveNonNumbersMath()
{
    // DecimalSeparator() supplies the decimal mark. Digits, '+', '-' and that mark are kept, and
    // every other character, grouping marks included, is dropped.
    const QChar decimal = DecimalSeparator();
    return SetValue(KeepWhere(FValue, [decimal](QChar c) {
        return IsDigit(c) || c == u'+' || c == u'-' || c == decimal;
    }));
}

// --- splitting and joining --------------------------------------------------------------

QString TStr::TrimWhiteSpace(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsWhiteSpace(text.at(begin)))
        ++begin;
    while (end > begin && IsWhiteSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Splits on the exact text of sep. Pieces found before a separator are trimmed when allowTrim is
// set and dropped when empty unless allowEmptyString is set.
TStr &TStr::ToStrings(const QString &sep, QStringList &list, bool allowEmptyString, bool allowTrim)
{
    list.clear();
    QString rest = FValue;
    if (!sep.isEmpty()) {
        qsizetype at;
        while ((at = rest.indexOf(sep)) >= 0) {
            QString piece = rest.left(at);
            if (allowTrim)
                piece = TrimWhiteSpace(piece);
            if (!piece.isEmpty() || allowEmptyString)
                list.append(piece);
            rest.remove(0, at + sep.size());
        }
    }
    // The remainder after the last separator is added only when it is non-empty, without trimming
    // and without the allowEmptyString check. An empty sep makes a non-empty value one item.
    // Example: "a, ,b " with ",", trim on and empties off gives "a" and "b ".
    if (!rest.isEmpty())
        list.append(rest);
    return *this;
}

QStringList TStr::Split(const QString &sep, bool allowEmpty, bool allowTrim) const
{
    QStringList pieces;
    TStr(FValue).ToStrings(sep, pieces, allowEmpty, allowTrim);
    for (QString &piece : pieces)
        piece = TrimWhiteSpace(piece);
    return pieces;
}

QStringList TStr::Split(const QString &text, const QString &sep, bool allowEmpty, bool allowTrim)
{
    return TStr(text).Split(sep, allowEmpty, allowTrim);
}

TStr &TStr::Split(const TTextProc &proc, const TCharSet &seps, bool trim, bool keepEmpty)
{
    const QString text = FValue;
    const int n = int(text.size());
    int start = 0;
    for (int p = 1; p <= n; ++p) {
        MoveTo(p);
        // A piece ends at a separator or at the end of the text, and it keeps its closing
        // separator: {','} on "a,b" gives "a," and then "b". Trimming removes only whitespace, so
        // the separator stays.
        if (p < n && !seps.Contains(text.at(p - 1)))
            continue;
        QString piece = text.mid(start, p - start);
        if (trim)
            piece = TrimWhiteSpace(piece);
        if (!piece.isEmpty() || keepEmpty)
            proc(piece);
        start = p;
    }
    MoveTo(n + 1);
    return *this;
}

void TStr::Split(QStringList &result, const TCharSet &seps, bool trim, bool keepEmpty)
{
    QStringList pieces;
    Split([&pieces](const QString &piece) { pieces.append(piece); }, seps, trim, keepEmpty);
    // When no piece is found, result is left untouched and keeps its earlier contents.
    if (!pieces.isEmpty())
        result = pieces;
}

QString TStr::Join(const QStringList &values, const QString &sep, int first, int last)
{
    const int count = int(values.size());
    // A negative last, or one past the end, means through the last item. Example: for three
    // values, Join(values, ",", 1, 9) joins items 1 and 2.
    if (last < 0 || last >= count)
        last = count - 1;
    first = std::max(first, 0);
    QString out;
    for (int i = first; i <= last; ++i) {
        // The separator is left out only while the output is still empty, so {"", "a"} with ","
        // gives "a", but {"a", "", "b"} gives "a,,b".
        if (!out.isEmpty())
            out += sep;
        out += values.at(i);
    }
    return out;
}

// --- line-break and language-key coding ---------------------------------------------------

QString TStr::OyEncodeLineBreak(const QString &v, const QString &separator)
{
    QString out = v;
    // CR LF is replaced first so the pair becomes one separator, not two. Every '&' is removed as
    // well, and OyDecodeLineBreak cannot bring it back.
    out.replace(QStringLiteral("\r\n"), separator);
    out.replace(u'\r', separator);
    out.replace(u'\n', separator);
    out.remove(u'&');
    return out;
}

QString TStr::OyDecodeLineBreak(const QString &v, const QString &separator)
{
    // An empty separator would match everywhere, so the text is returned unchanged.
    if (separator.isEmpty())
        return v;
    return QString(v).replace(separator, QStringLiteral("\r\n"));
}

QString TStr::OyLangStrEncode(const QString &v)
{
    // Line breaks become "^M" and apostrophes become "^T". OyLangStrDecode turns them back into CR
    // LF and "'", so a lone LF comes back as CR LF.
    return OyEncodeLineBreak(v, QStringLiteral("^M")).replace(u'\'', QStringLiteral("^T"));
}

QString TStr::OyLangStrDecode(const QString &v)
{
    return OyDecodeLineBreak(v, QStringLiteral("^M")).replace(QStringLiteral("^T"), QStringLiteral("'"));
}
