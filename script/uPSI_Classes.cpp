/*
 * Gives scripts the TStrings and TStringList classes, built on TStringsView. A view either owns
 * its lines, when made by NewList (m_list set, with object handles and memory counting), or fronts
 * a holder's string-list property through get and set closures. For a holder, every method reads a
 * fresh copy through items() and ends in written(), which sends the whole list back through set.
 * RegisterClassesClasses fills the host class tables with property and method lambdas.
 * RegisterClasses_C declares types and indexed properties to the compiler, after building those
 * tables. RegisterClasses_R adds the error classes and the indexed property helpers to the
 * executor.
 */
#include "uPSI_Classes.h"

#include "OyPSClassRecorderU.h"
#include "OyPsClassesU.h"

#include "HandleTable.h"
#include "PasFileRead.h"
#include "PasFormat.h"
#include "PasRuntime.h"
#include "PasTypes.h"
#include "WholeFileWrite.h"

#include <QStringDecoder>

#include <algorithm>

namespace oyps {

namespace {

constexpr TTypeKind kStr = TTypeKind::tkUString;
constexpr TTypeKind kInt = TTypeKind::tkInteger;
// Boolean members are given the enumeration kind, the same kind the Duplicates property uses.
constexpr TTypeKind kBool = TTypeKind::tkEnumeration;
constexpr TTypeKind kChar = TTypeKind::tkWChar;

// The lists' errors are the engine's own, as the run-time library raises them: their
// messages reach the script as they are.
[[noreturn]] void raiseAs(const char *className, const QString &message)
{
    // The UTF-16 message is converted to the engine's 8-bit string before it is raised, under the
    // given class name.
    pas::raiseError(className, pas::wideToAnsi(message.toStdU16String()));
}

[[noreturn]] void listError(const QString &message)
{
    raiseAs("EStringListError", message);
}

[[noreturn]] void indexError(int index)
{
    // The bad index appears in the message: Get(5) on a three-line list raises "List index out of
    // bounds (5)".
    listError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

std::u16string wide(const QString &s)
{
    return s.toStdU16String();
}

TStringsView *view(pas::HostCall &c)
{
    return c.SelfAs<TStringsView>();
}

TStringsView *viewOf(void *o)
{
    return QObjectAs<TStringsView>(o);
}

// A nil argument gives null, so callers can tell nil apart from a wrong class. Any other object
// that is not a TStringsView raises EConvertError naming that object's class.
TStringsView *otherView(pas::HostCall &c, int i)
{
    auto *o = static_cast<QObject *>(c.Obj(i).object);
    auto *other = qobject_cast<TStringsView *>(o);
    if (o && !other)
        throw pas::ScriptException(QStringLiteral("EConvertError"),
                                   QStringLiteral("Cannot assign a %1 to a TStrings").arg(QString::fromLatin1(o->metaObject()->className())));
    return other;
}

// Lines store objects as handle numbers from the shared table, not as pointers. Nil becomes 0,
// which is also what a line without an object holds.
uint32_t handleOf(const pas::ObjectRef &ref)
{
    return ref ? pas::HandleTable::instance().acquire(ref.object, ref.cls ? ref.cls->classId : 0) : 0;
}

void returnObject(pas::HostCall &c, uint32_t handle)
{
    c.ReturnObj(c.Exec().ObjectOf(handle));
}

QChar charArg(pas::HostCall &c, int i)
{
    const QString s = c.Str(i);
    return s.isEmpty() ? QChar() : s.at(0);
}

// Doubles each quote inside the text and wraps the whole text in quotes. With quote " the text a"b
// becomes "a""b".
QString quoted(const QString &s, QChar quote)
{
    QString r = s;
    r.replace(quote, QString(2, quote));
    return quote + r + quote;
}

int toIndex(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

// ---- the lines ------------------------------------------------------------------------------

namespace {

// Hands each line of a text, split at CR LF, LF or CR, to `line`; a last line break adds
// no empty line. A stop of the script is noticed every few thousand characters, also
// inside one long line.
template <class Line>
void forEachLine(const QString &text, Line line)
{
    uint32_t steps = 0;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        pas::CheckStopEvery(steps);
        const QChar ch = text[i];
        if (ch != QLatin1Char('\n') && ch != QLatin1Char('\r'))
            continue;
        line(text.mid(start, i - start));
        // A CR followed by LF counts as one break, and the LF is skipped so it yields no empty
        // line. "a\r\nb" gives a and b, while "a\r\rb" gives a, an empty line and b.
        if (ch == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last break forms a line of its own. "a\n" gives only a.
    if (start < n)
        line(text.mid(start));
}

} // namespace

// Collects forEachLine's lines in order; an empty text gives an empty list.
QStringList LinesOfText(const QString &text)
{
    QStringList lines;
    forEachLine(text, [&](const QString &l) { lines << l; });
    return lines;
}

// A value holding a TStringsView object returns that view's lines through its get. Every other
// value, including a nil object, goes to QVariant's toStringList conversion.
QStringList StringsOfScript(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<pas::ObjectRef>())
        if (auto *o = static_cast<QObject *>(v.value<pas::ObjectRef>().object))
            if (auto *other = qobject_cast<TStringsView *>(o))
                return other->get();
    return v.toStringList();
}

// Views are cached as children of the holder, marked by the OyKey property. A second request for
// the same key returns the first view with its first get and set, and drops the new closures. The
// holder owns each view through Qt's parent.
TStringsView *TStringsView::Of(QObject *holder, const QString &key, std::function<QStringList()> get,
                               std::function<void(const QStringList &)> set)
{
    for (QObject *c : holder->children())
        if (auto *v = qobject_cast<TStringsView *>(c); v && v->property("OyKey").toString() == key)
            return v;
    auto *v = new TStringsView(holder);
    v->setProperty("OyKey", key);
    v->get = std::move(get);
    v->set = std::move(set);
    return v;
}

// The view is keyed by the property's name. Writing back raises a script Exception when
// QMetaProperty::write refuses the list, for example on a property with no setter.
TStringsView *TStringsView::OfProperty(QObject *holder, const QMetaProperty &p)
{
    return Of(
        holder, QString::fromLatin1(p.name()), [holder, p] { return p.read(holder).toStringList(); },
        [holder, p](const QStringList &l) {
            if (!p.write(holder, l))
                throw pas::ScriptException(QStringLiteral("Exception"),
                                           QStringLiteral("%1: the property refused the lines").arg(QString::fromLatin1(p.name())));
        });
}

// Makes a list the script owns. A fresh parentless QObject holds the view, and the TStringList
// destroy hook deletes that holder, which also deletes the view. With m_list set, get and set only
// copy to or from m_items.
TStringsView *TStringsView::NewList()
{
    auto *holder = new QObject;
    TStringsView *v = new TStringListView(holder);
    v->setProperty("OyKey", QStringLiteral("Lines"));
    v->m_list = true;
    // Copies only the texts; the object handles stay in m_items.
    v->get = [v] {
        QStringList l;
        l.reserve(static_cast<qsizetype>(v->m_items.size()));
        for (const Item &i : v->m_items)
            l << i.text;
        return l;
    };
    // Refills through Add, so a sorted list places each line in order and the duplicate rule
    // applies.
    v->set = [v](const QStringList &l) { v->replaceLines(l); };
    return v;
}

namespace {

// A line's cost: its slot in the list (32 bytes, and while the list grows its slots are
// moved to a block twice as large, so up to three slots a line for a moment) and its
// text's block (a header of 16 bytes, the characters and their end, 32 bytes at least),
// so that a list of short lines stays within 1.5 times what it counts.
size_t lineBytes(const QString &text)
{
    // A 10-character line counts 64 + 10 * 2 = 84 bytes.
    return 64 + static_cast<size_t>(text.size()) * sizeof(QChar);
}

} // namespace

// Gives back whatever the lines still count against the memory bound, so a freed list leaves
// nothing counted.
TStringsView::~TStringsView()
{
    if (m_bytes)
        pas::memoryGive(m_bytes);
}

// Only own lists count their lines. m_bytes grows only after memoryTake returns, so it holds
// exactly what was taken.
void TStringsView::take(const QString &text)
{
    if (!m_list)
        return;
    pas::memoryTake(lineBytes(text));
    m_bytes += lineBytes(text);
}

void TStringsView::give(const QString &text)
{
    if (!m_list)
        return;
    pas::memoryGive(lineBytes(text));
    m_bytes -= lineBytes(text);
}

// Returns the whole count at once instead of line by line. Used before a list is refilled or
// cleared.
void TStringsView::dropAll()
{
    m_items.clear();
    if (m_bytes)
        pas::memoryGive(m_bytes);
    m_bytes = 0;
}

// For a holder's view, each call re-reads the lines through get, with no object handles. The
// result is a fresh copy that only written() sends back. For an own list, it is the stored vector
// itself.
std::vector<TStringsView::Item> &TStringsView::items()
{
    if (!m_list) {
        const QStringList l = get();
        m_items.assign(static_cast<size_t>(l.size()), Item{});
        for (qsizetype i = 0; i < l.size(); ++i)
            m_items[static_cast<size_t>(i)].text = l[i];
    }
    return m_items;
}

// Every changing method ends here. A holder's view sends the whole list back through set. An own
// list was already changed in place, so nothing happens.
void TStringsView::written()
{
    if (!m_list) {
        QStringList l;
        l.reserve(static_cast<qsizetype>(m_items.size()));
        for (const Item &i : m_items)
            l << i.text;
        set(l);
    }
}

void TStringsView::replaceLines(const QStringList &lines)
{
    if (!m_list) {
        set(lines);
        return;
    }
    dropAll();
    for (const QString &l : lines)
        Add(l);
}

// Locale-aware comparison, either case-sensitive or not depending on m_caseSensitive. Sorting,
// Find, IndexOf and IndexOfName all use it, so they agree on which lines are equal.
int TStringsView::compare(const QString &a, const QString &b) const
{
    return m_caseSensitive ? pas::LocaleCompareStr(wide(a), wide(b)) : pas::LocaleCompareText(wide(a), wide(b));
}

void TStringsView::checkIndex(const std::vector<Item> &v, int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= v.size())
        indexError(index);
}

// index gets the slot where s is or would go. For [a, b, b, c] and s = b with Accept: mid 1
// matches, so hi becomes 0; then mid 0 gives a < b, so lo becomes 1, the first b. For s = bb the
// result is 3, the slot before c.
bool TStringsView::findIn(const std::vector<Item> &v, const QString &s, int &index) const
{
    // binary search; with duplicates accepted the first equal line is found
    int lo = 0, hi = static_cast<int>(v.size()) - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int r = compare(s, v[static_cast<size_t>(mid)].text);
        if (r > 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (r == 0) {
                found = true;
                // Without Accept, setting lo to mid puts lo above hi, so the loop ends on this
                // match.
                if (DuplicateRule != Duplicates::Accept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

int TStringsView::Count()
{
    return static_cast<int>(items().size());
}

QString TStringsView::Get(int Index)
{
    auto &v = items();
    checkIndex(v, Index);
    return v[static_cast<size_t>(Index)].text;
}

// Sorted lists refuse direct writes, because the new text could break their order. take runs
// before give, so a refused take leaves the old line and its count unchanged.
void TStringsView::Put(int Index, const QString &S)
{
    if (m_sorted)
        listError(QStringLiteral("Operation not allowed on sorted list"));
    auto &v = items();
    checkIndex(v, Index);
    take(S);
    give(v[static_cast<size_t>(Index)].text);
    v[static_cast<size_t>(Index)].text = S;
    written();
}

uint32_t TStringsView::GetObject(int Index)
{
    auto &v = items();
    checkIndex(v, Index);
    return v[static_cast<size_t>(Index)].object;
}

// Only own lists keep objects. On a holder's view the handle is dropped, since items() rebuilds
// lines without handles.
void TStringsView::PutObject(int Index, uint32_t Object)
{
    auto &v = items();
    checkIndex(v, Index);
    if (m_list)
        v[static_cast<size_t>(Index)].object = Object;
}

// at starts at the end of the list. On a sorted list findIn moves it to the sorted slot, so adding
// b to [a, c] returns 1. Ignore returns the index of the equal line without adding anything.
// Accept inserts before the first equal line.
int TStringsView::Add(const QString &S, uint32_t Object)
{
    auto &v = items();
    int at = static_cast<int>(v.size());
    if (m_sorted && findIn(v, S, at)) {
        if (DuplicateRule == Duplicates::Ignore)
            return at;
        if (DuplicateRule == Duplicates::Error)
            listError(QStringLiteral("String list does not allow duplicates"));
    }
    take(S);
    v.insert(v.begin() + at, Item{S, m_list ? Object : 0});
    written();
    return at;
}

// Index may equal Count, which appends; anything beyond that raises.
void TStringsView::Insert(int Index, const QString &S, uint32_t Object)
{
    if (m_sorted)
        listError(QStringLiteral("Operation not allowed on sorted list"));
    auto &v = items();
    if (Index < 0 || static_cast<size_t>(Index) > v.size())
        indexError(Index);
    take(S);
    v.insert(v.begin() + Index, Item{S, m_list ? Object : 0});
    written();
}

void TStringsView::Delete(int Index)
{
    auto &v = items();
    checkIndex(v, Index);
    give(v[static_cast<size_t>(Index)].text);
    v.erase(v.begin() + Index);
    written();
}

void TStringsView::Clear()
{
    dropAll();
    written();
}

void TStringsView::Exchange(int Index1, int Index2)
{
    auto &v = items();
    checkIndex(v, Index1);
    checkIndex(v, Index2);
    std::swap(v[static_cast<size_t>(Index1)], v[static_cast<size_t>(Index2)]);
    written();
}

// NewIndex is checked against the list without the moved line, so with three lines the largest
// valid NewIndex is 2. If the check fails, the erased line's bytes are given back and the
// shortened list is written before the error is raised.
void TStringsView::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    auto &v = items();
    checkIndex(v, CurIndex);
    // taken out, then inserted: a sorted list refuses the insertion with the line gone
    const Item moved = v[static_cast<size_t>(CurIndex)];
    v.erase(v.begin() + CurIndex);
    if (m_sorted || NewIndex < 0 || static_cast<size_t>(NewIndex) > v.size()) {
        give(moved.text);
        written();
        if (m_sorted)
            listError(QStringLiteral("Operation not allowed on sorted list"));
        indexError(NewIndex);
    }
    v.insert(v.begin() + NewIndex, moved);
    written();
}

// A sorted list uses the binary search. Otherwise lines are scanned from the start, with stop
// checks. Both return -1 when no line is equal.
int TStringsView::IndexOf(const QString &S)
{
    auto &v = items();
    if (m_sorted) {
        int at = -1;
        return findIn(v, S, at) ? at : -1;
    }
    uint32_t steps = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        pas::CheckStopEvery(steps);
        if (compare(v[i].text, S) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// A line has a name only if it contains the separator. The name is the text before the first
// separator, so with = the line a=b=c has the name a. Names are compared with the list's case
// rule.
int TStringsView::IndexOfName(const QString &Name)
{
    auto &v = items();
    for (size_t i = 0; i < v.size(); ++i) {
        const qsizetype at = v[i].text.indexOf(NameValueSeparator);
        if (at >= 0 && compare(Name, v[i].text.left(at)) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int TStringsView::IndexOfObject(uint32_t Object)
{
    auto &v = items();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].object == Object)
            return static_cast<int>(i);
    return -1;
}

// Raises EListError on an unsorted list. Index receives the insertion slot even when the line is
// not found.
bool TStringsView::Find(const QString &S, int &Index)
{
    if (!m_sorted)
        raiseAs("EListError", QStringLiteral("Cannot use find on unsorted list"));
    return findIn(items(), S, Index);
}

// Only own lists are sorted; a holder's lines keep their order. The sort is stable, so lines that
// compare equal keep their relative order.
void TStringsView::Sort()
{
    if (!m_list)
        return;
    // stable_sort's buffer: half the items at most
    pas::MemoryReservation sortMemory(m_items.size() / 2 * sizeof(Item));
    uint32_t steps = 0;
    std::stable_sort(m_items.begin(), m_items.end(), [this, &steps](const Item &a, const Item &b) {
        pas::CheckStopEvery(steps);
        return compare(a.text, b.text) < 0;
    });
}

// Turning sorting on sorts the lines first. Turning it off keeps the current order.
void TStringsView::SetSorted(bool Value)
{
    if (!m_list || Value == m_sorted)
        return;
    if (Value)
        Sort();
    m_sorted = Value;
}

// A sorted list is sorted again, because the new rule can order lines differently, for example B
// and a.
void TStringsView::SetCaseSensitive(bool Value)
{
    if (!m_list || Value == m_caseSensitive)
        return;
    m_caseSensitive = Value;
    if (m_sorted)
        Sort();
}

QString TStringsView::Name(int Index)
{
    const QString s = Get(Index);
    const qsizetype at = s.indexOf(NameValueSeparator);
    return at >= 0 ? s.left(at) : QString();
}

// A line without the separator is all value: abc gives abc, and a=b gives b.
QString TStringsView::ValueFromIndex(int Index)
{
    const QString s = Get(Index);
    const qsizetype at = s.indexOf(NameValueSeparator);
    return at >= 0 ? s.mid(at + 1) : s;
}

// An empty Value deletes the line. A negative Index first adds an empty line, which has no name,
// so that line becomes =Value.
void TStringsView::SetValueFromIndex(int Index, const QString &Value)
{
    if (Value.isEmpty()) {
        Delete(Index);
        return;
    }
    if (Index < 0)
        Index = Add(QString());
    Put(Index, Name(Index) + NameValueSeparator + Value);
}

QString TStringsView::Value(const QString &Name)
{
    const int i = IndexOfName(Name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

// With no line of that name, Name=Value is appended. Otherwise the first such line is rewritten.
// An empty Value keeps the line as Name=, unlike in SetValueFromIndex.
void TStringsView::SetValue(const QString &Name, const QString &Value)
{
    const int i = IndexOfName(Name);
    if (i < 0)
        Add(Name + NameValueSeparator + Value);
    else
        Put(i, Name + NameValueSeparator + Value);
}

// With , and " and Strict off, the lines [a b, c] give "a b",c.
QString TStringsView::DelimitedText(QChar Delim, QChar Quote, bool Strict)
{
    auto &v = items();
    size_t length = 0;
    for (const Item &i : v)
        length += static_cast<size_t>(i.text.size()) + 1;
    // the text without quotes counts against the memory bound before it is built
    pas::MemoryReservation textMemory(length * sizeof(QChar));
    QString r;
    uint32_t steps = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        pas::CheckStopEvery(steps);
        const QString &s = v[i].text;
        // a line holding a space, a control character, the quote or the delimiter is quoted
        const bool quote = std::any_of(s.begin(), s.end(), [&](QChar ch) {
            // In strict mode only the quote, the delimiter and NUL force quoting. Otherwise any
            // character up to space also does.
            return ch == Quote || ch == Delim || ch.unicode() == 0 || (!Strict && ch.unicode() <= ' ');
        });
        r += quote && !Quote.isNull() ? quoted(s, Quote) : s;
        if (i + 1 < v.size())
            r += Delim;
    }
    // A single empty line would otherwise give an empty text, which reads back as no lines. Two
    // quotes read back as one empty line.
    if (r.isEmpty() && v.size() == 1 && !Quote.isNull())
        r = QString(2, Quote);
    return r;
}

// With , and " and Strict off, the text a, "b""c",,d gives the parts a, b"c, an empty part and d.
void TStringsView::SetDelimitedText(const QString &Text, QChar Delim, QChar Quote, bool Strict)
{
    // a list takes each part as it is read; a holder's parts count against the memory
    // bound until it has them
    QStringList parts;
    pas::MemoryReservation partsMemory;
    uint32_t steps = 0;
    // An own list is cleared at once. A holder's list is replaced only after the whole text is
    // parsed, through set at the end.
    if (m_list)
        dropAll();
    auto part = [&](const QString &p) {
        pas::CheckStopEvery(steps);
        if (m_list) {
            Add(p);
        } else {
            partsMemory.grow(lineBytes(p));
            parts << p;
        }
    };
    const qsizetype len = Text.size();
    qsizetype i = 0;
    bool notFirst = false;
    auto skipSpaces = [&] {
        if (!Strict)
            while (i < len && Text[i].unicode() <= ' ')
                ++i;
    };
    while (i < len) {
        if (notFirst && Text[i] == Delim)
            ++i;
        skipSpaces();
        // A delimiter at the very end adds one more, empty, part: a, gives a and an empty line.
        if (i >= len) {
            if (notFirst)
                part(QString());
        } else if (Text[i] == Quote && !Quote.isNull()) {
            // a quoted part ends at a quote not doubled; doubled quotes stand for one
            qsizetype j = i + 1;
            while (j < len && (Text[j] != Quote || (j + 1 < len && Text[j + 1] == Quote)))
                j += Text[j] == Quote ? 2 : 1;
            part(Text.mid(i + 1, j - i - 1).replace(QString(2, Quote), QString(Quote)));
            i = j + 1;
        } else {
            qsizetype j = i;
            // Outside strict mode, a space or control character also ends an unquoted part, so a b
            // gives the two parts a and b.
            while (j < len && (Strict || Text[j].unicode() > ' ') && Text[j] != Delim)
                ++j;
            part(Text.mid(i, j - i));
            i = j;
        }
        skipSpaces();
        notFirst = true;
    }
    if (!m_list)
        set(parts);
}

// Every line is followed by CR LF, the last one included. [a, b] gives a CR LF b CR LF, for which
// 6 characters are reserved. An empty list gives an empty text.
QString TStringsView::Text()
{
    const auto &v = items();
    size_t length = 0;
    for (const Item &i : v)
        length += static_cast<size_t>(i.text.size()) + 2;
    pas::MemoryReservation textMemory(length * sizeof(QChar));
    QString t;
    t.reserve(static_cast<qsizetype>(length));
    uint32_t steps = 0;
    for (const Item &i : v) {
        pas::CheckStopEvery(steps);
        t += i.text;
        t += QStringLiteral("\r\n");
    }
    return t;
}

// Lines are split as in LinesOfText. A holder gets the whole list once through set. An own list is
// refilled line by line through Add, so sorting and the duplicate rule apply.
void TStringsView::SetText(const QString &Text)
{
    if (!m_list) {
        pas::MemoryReservation linesMemory;
        QStringList lines;
        forEachLine(Text, [&](const QString &l) {
            linesMemory.grow(lineBytes(l));
            lines << l;
        });
        set(lines);
        return;
    }
    dropAll();
    forEachLine(Text, [&](const QString &l) { Add(l); });
}

// Each line goes through Add, so this list's sorting and duplicate rule apply. Objects carry over
// only between own lists.
void TStringsView::AddStrings(TStringsView &Other)
{
    // a copy first: a list may add itself
    pas::MemoryReservation copyMemory(Other.items().size() * sizeof(Item));
    const std::vector<Item> from = Other.items();
    uint32_t steps = 0;
    for (const Item &i : from) {
        pas::CheckStopEvery(steps);
        Add(i.text, i.object);
    }
}

// Copies the delimiter, the quote and the separator, but not StrictDelimiter, Sorted,
// CaseSensitive or the duplicate rule. Assigning a list to itself does nothing. A holder's view
// receives only the texts.
void TStringsView::Assign(TStringsView &Other)
{
    if (&Other == this)
        return;
    Delimiter = Other.Delimiter;
    QuoteChar = Other.QuoteChar;
    NameValueSeparator = Other.NameValueSeparator;
    pas::MemoryReservation copyMemory(Other.items().size() * sizeof(Item));
    const std::vector<Item> from = Other.items();
    uint32_t steps = 0;
    if (m_list) {
        dropAll();
        for (const Item &i : from) {
            pas::CheckStopEvery(steps);
            Add(i.text, i.object);
        }
    } else {
        QStringList l;
        for (const Item &i : from)
            l << i.text;
        set(l);
    }
}

void TStringsView::LoadFromFile(const QString &FileName)
{
    // the text and its memory outlive the file's bytes, which go before the lines are made
    QString text;
    pas::MemoryReservation textMemory;
    {
        QByteArray bytes;
        pas::MemoryReservation bytesMemory;
        QString why;
        if (!pas::ReadWholeFile(FileName, bytes, bytesMemory, why))
            raiseAs("EFOpenError", QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, why));
        // A UTF-8 byte order mark is dropped, so it does not become the first character of the
        // first line.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        if (!pas::DecodeUtf8(bytes, text, textMemory)) {
            // not UTF-8: the family's files are in the 8-bit code page
            text.clear();
            text.reserve(bytes.size());
            uint32_t steps = 0;
            for (const char ch : std::as_const(bytes)) {
                pas::CheckStopEvery(steps);
                text += QChar(pas::ansiCharToWide(static_cast<unsigned char>(ch)));
            }
        }
    }
    SetText(text);
}

// Writes Text as UTF-8 without a byte order mark, with CR LF after every line. A failed write
// raises EFCreateError with the platform's reason.
void TStringsView::SaveToFile(const QString &FileName)
{
    QString error;
    if (!platform::WriteWholeFile(FileName, Text().toUtf8(), error))
        raiseAs("EFCreateError", QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, error));
}

// ---- the classes as scripts see them ---------------------------------------------------------

void RegisterClassesClasses()
{
    // The tables are built once per process, however many compilers or executors call in.
    static bool done = false;
    if (done)
        return;
    done = true;
    TOyClassType *strings = RegisterHostClass(QStringLiteral("TStrings"), QStringLiteral("TObject"), QStringLiteral("Classes"),
                                              &TStringsView::staticMetaObject);
    auto &props = strings->properties;
    props.push_back(MemberDef("Count", "Integer", kInt, [](void *o) { return QVariant(viewOf(o)->Count()); }));
    props.push_back(MemberDef("Text", "string", kStr, [](void *o) { return QVariant(viewOf(o)->Text()); },
                              [](void *o, const QVariant &v) { viewOf(o)->SetText(v.toString()); }));
    // Reading always uses , and " and treats Strict as off. Writing uses , and " with the view's
    // StrictDelimiter.
    props.push_back(MemberDef(
        "CommaText", "string", kStr, [](void *o) { return QVariant(viewOf(o)->DelimitedText(QLatin1Char(','), QLatin1Char('"'), false)); },
        [](void *o, const QVariant &v) { viewOf(o)->SetDelimitedText(v.toString(), QLatin1Char(','), QLatin1Char('"'), viewOf(o)->StrictDelimiter); }));
    props.push_back(MemberDef(
        "DelimitedText", "string", kStr, [](void *o) {
            TStringsView *s = viewOf(o);
            return QVariant(s->DelimitedText(s->Delimiter, s->QuoteChar, s->StrictDelimiter));
        },
        [](void *o, const QVariant &v) {
            TStringsView *s = viewOf(o);
            s->SetDelimitedText(v.toString(), s->Delimiter, s->QuoteChar, s->StrictDelimiter);
        }));
    // An empty string stores a NUL character. For QuoteChar that turns quoting off, since both
    // delimited-text methods skip quoting when the quote is NUL.
    auto charMember = [](const char *name, QChar TStringsView::*field) {
        return MemberDef(name, "Char", kChar, [field](void *o) { return QVariant(QString(viewOf(o)->*field)); },
                         [field](void *o, const QVariant &v) {
                             const QString s = v.toString();
                             viewOf(o)->*field = s.isEmpty() ? QChar() : s.at(0);
                         });
    };
    props.push_back(charMember("Delimiter", &TStringsView::Delimiter));
    props.push_back(charMember("QuoteChar", &TStringsView::QuoteChar));
    props.push_back(charMember("NameValueSeparator", &TStringsView::NameValueSeparator));
    props.push_back(MemberDef("StrictDelimiter", "Boolean", kBool, [](void *o) { return QVariant(viewOf(o)->StrictDelimiter); },
                              [](void *o, const QVariant &v) { viewOf(o)->StrictDelimiter = v.toBool(); }));

    auto &methods = strings->methods;
    methods.push_back({QStringLiteral("function Add(const S: string): Integer;"), [](pas::HostCall &c) { c.Return(view(c)->Add(c.Str(0))); }});
    methods.push_back({QStringLiteral("function AddObject(const S: string; AObject: TObject): Integer;"), [](pas::HostCall &c) {
                           c.Return(view(c)->Add(c.Str(0), handleOf(c.Obj(1))));
                       }});
    methods.push_back({QStringLiteral("procedure Append(const S: string);"), [](pas::HostCall &c) { view(c)->Add(c.Str(0)); }});
    methods.push_back({QStringLiteral("procedure AddStrings(Strings: TStrings);"), [](pas::HostCall &c) {
                           if (TStringsView *other = otherView(c, 0))
                               view(c)->AddStrings(*other);
                       }});
    methods.push_back({QStringLiteral("procedure Assign(Source: TStrings);"), [](pas::HostCall &c) {
                           if (TStringsView *other = otherView(c, 0))
                               view(c)->Assign(*other);
                           else
                               view(c)->Clear();
                       }});
    methods.push_back({QStringLiteral("procedure Clear;"), [](pas::HostCall &c) { view(c)->Clear(); }});
    methods.push_back({QStringLiteral("procedure Delete(Index: Integer);"), [](pas::HostCall &c) { view(c)->Delete(toIndex(c.Int(0))); }});
    methods.push_back({QStringLiteral("procedure Insert(Index: Integer; const S: string);"), [](pas::HostCall &c) {
                           view(c)->Insert(toIndex(c.Int(0)), c.Str(1));
                       }});
    methods.push_back({QStringLiteral("procedure InsertObject(Index: Integer; const S: string; AObject: TObject);"), [](pas::HostCall &c) {
                           view(c)->Insert(toIndex(c.Int(0)), c.Str(1), handleOf(c.Obj(2)));
                       }});
    methods.push_back({QStringLiteral("procedure Exchange(Index1, Index2: Integer);"), [](pas::HostCall &c) {
                           view(c)->Exchange(toIndex(c.Int(0)), toIndex(c.Int(1)));
                       }});
    methods.push_back({QStringLiteral("procedure Move(CurIndex, NewIndex: Integer);"), [](pas::HostCall &c) {
                           view(c)->Move(toIndex(c.Int(0)), toIndex(c.Int(1)));
                       }});
    methods.push_back({QStringLiteral("function IndexOf(const S: string): Integer;"), [](pas::HostCall &c) { c.Return(view(c)->IndexOf(c.Str(0))); }});
    methods.push_back({QStringLiteral("function IndexOfName(const Name: string): Integer;"), [](pas::HostCall &c) {
                           c.Return(view(c)->IndexOfName(c.Str(0)));
                       }});
    methods.push_back({QStringLiteral("function IndexOfObject(AObject: TObject): Integer;"), [](pas::HostCall &c) {
                           // Looks up the object's existing handle without acquiring a new one.
                           // Nil searches for handle 0, meaning the first line with no object.
                           const pas::ObjectRef ref = c.Obj(0);
                           c.Return(ref ? view(c)->IndexOfObject(pas::HandleTable::instance().handleOf(ref.object)) : view(c)->IndexOfObject(0));
                       }});
    methods.push_back({QStringLiteral("procedure BeginUpdate;"), [](pas::HostCall &c) { ++view(c)->UpdateCount; }});
    // EndUpdate stops at zero, so extra calls leave the count at 0.
    methods.push_back({QStringLiteral("procedure EndUpdate;"), [](pas::HostCall &c) {
                           if (view(c)->UpdateCount > 0)
                               --view(c)->UpdateCount;
                       }});
    methods.push_back({QStringLiteral("procedure LoadFromFile(const FileName: string);"), [](pas::HostCall &c) { view(c)->LoadFromFile(c.Str(0)); }});
    methods.push_back({QStringLiteral("procedure SaveToFile(const FileName: string);"), [](pas::HostCall &c) { view(c)->SaveToFile(c.Str(0)); }});

    // a string list of the script's own: freeing it frees its holder
    TOyClassType *list = RegisterHostClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"), QStringLiteral("Classes"),
                                           &TStringListView::staticMetaObject);
    // The object is forgotten by the engine first. Deleting the holder then deletes the view,
    // which is its child.
    list->destroy = [](void *p) {
        auto *v = static_cast<QObject *>(p);
        pas::ForgetObject(v);
        delete v->parent();
    };
    list->methods.push_back({QStringLiteral("constructor Create;"), [](pas::HostCall &c) {
                                 // The class comes from SelfClass, so a script subclass keeps its
                                 // own class. It falls back to TStringList when there is none.
                                 c.ReturnObj({TStringsView::NewList(), c.SelfClass() ? c.SelfClass() : c.Exec().FindClass("TStringList")});
                             }, true});
    list->methods.push_back({QStringLiteral("procedure Sort;"), [](pas::HostCall &c) { view(c)->Sort(); }});
    // Index is set even when the line is not found, so the script receives the insertion slot.
    list->methods.push_back({QStringLiteral("function Find(const S: string; var Index: Integer): Boolean;"), [](pas::HostCall &c) {
                                 int at = -1;
                                 const bool found = view(c)->Find(c.Str(0), at);
                                 c.SetInt(1, at);
                                 c.ReturnBool(found);
                             }});
    list->properties.push_back(MemberDef("Sorted", "Boolean", kBool, [](void *o) { return QVariant(viewOf(o)->Sorted()); },
                                         [](void *o, const QVariant &v) { viewOf(o)->SetSorted(v.toBool()); }));
    list->properties.push_back(MemberDef("CaseSensitive", "Boolean", kBool, [](void *o) { return QVariant(viewOf(o)->CaseSensitive()); },
                                         [](void *o, const QVariant &v) { viewOf(o)->SetCaseSensitive(v.toBool()); }));
    list->properties.push_back(MemberDef(
        "Duplicates", "TDuplicates", TTypeKind::tkEnumeration, [](void *o) { return QVariant(static_cast<int>(viewOf(o)->DuplicateRule)); },
        [](void *o, const QVariant &v) {
            // The script's ordinal is clamped to 0..2, so 5 is stored as 2 and -1 as 0.
            viewOf(o)->DuplicateRule = static_cast<TStringsView::Duplicates>(std::clamp(v.toInt(), 0, 2));
        }));

    // A class is added to the script classes only if it is not already there.
    for (TOyClassType *t : {strings, list})
        if (!FindScriptClass(t))
            AddScriptClasses({t}, true);
}

// The host tables are built first, because the recording below reads them. TDuplicates is declared
// before the classes, so the Duplicates property has a known type.
void RegisterClasses_C(pas::Compiler &c)
{
    RegisterClassesClasses();
    if (!c.FindType("TDuplicates"))
        c.AddTypeS("TDuplicates", "(dupIgnore, dupAccept, dupError)");
    for (const char *name : {"TStrings", "TStringList"})
        if (!c.FindType(name))
            RecordClass_C(c, FindHostClass(QString::fromLatin1(name)), true);
    // a catalogue that recorded TStringList before TDuplicates was known left it out
    if (pas::ClassDecl *list = c.FindClass("TStringList"))
        if (std::none_of(list->properties.begin(), list->properties.end(), [](const auto &p) { return p->key == "DUPLICATES"; }))
            c.RegisterProperty(list, "Duplicates", "TDuplicates", pas::Access::ReadWrite);
    pas::ClassDecl *strings = c.FindClass("TStrings");
    if (!strings)
        return;
    // Strings becomes the default property only if it was registered, so list[i] means
    // list.Strings[i].
    if (c.RegisterProperty(strings, "Strings", "string Integer", pas::Access::ReadWrite))
        c.SetDefaultProperty(strings, "Strings");
    c.RegisterProperty(strings, "Objects", "TObject Integer", pas::Access::ReadWrite);
    c.RegisterProperty(strings, "Names", "string Integer", pas::Access::Read);
    c.RegisterProperty(strings, "Values", "string string", pas::Access::ReadWrite);
    c.RegisterProperty(strings, "ValueFromIndex", "string Integer", pas::Access::ReadWrite);
}

// Each parent comes before its children in the list, so EStreamError exists before
// EFileStreamError, which exists before EFOpenError.
void RegisterClasses_R(pas::Executor &x)
{
    // the errors the lists raise, under the run-time library's names
    for (const auto &[name, parent] : std::initializer_list<std::pair<const char *, const char *>>{
             {"EListError", "Exception"}, {"EStringListError", "Exception"}, {"EStreamError", "Exception"},
             {"EFileStreamError", "EStreamError"}, {"EFOpenError", "EFileStreamError"}, {"EFCreateError", "EFileStreamError"}})
        if (!x.FindClass(name))
            x.AddClass(name, parent);
    for (const char *name : {"TStrings", "TStringList"})
        if (!x.FindClass(name))
            RecordClass_R(x, FindHostClass(QString::fromLatin1(name)), true);
    pas::RuntimeClass *strings = x.FindClass("TStrings");
    if (!strings)
        return;
    // the value written is an indexed property's last argument
    auto value = [](pas::HostCall &c) { return c.Str(c.Count() - 1); };
    strings->RegisterPropertyHelper(
        "Strings", [](pas::HostCall &c) { c.ReturnStr(view(c)->Get(toIndex(c.Int(0)))); },
        [value](pas::HostCall &c) { view(c)->Put(toIndex(c.Int(0)), value(c)); });
    strings->RegisterPropertyHelper(
        "Objects", [](pas::HostCall &c) { returnObject(c, view(c)->GetObject(toIndex(c.Int(0)))); },
        [](pas::HostCall &c) { view(c)->PutObject(toIndex(c.Int(0)), handleOf(c.Obj(c.Count() - 1))); });
    // Names has no writer, matching its read-only declaration to the compiler.
    strings->RegisterPropertyHelper("Names", [](pas::HostCall &c) { c.ReturnStr(view(c)->Name(toIndex(c.Int(0)))); }, {});
    strings->RegisterPropertyHelper(
        "Values", [](pas::HostCall &c) { c.ReturnStr(view(c)->Value(c.Str(0))); },
        [value](pas::HostCall &c) { view(c)->SetValue(c.Str(0), value(c)); });
    strings->RegisterPropertyHelper(
        "ValueFromIndex", [](pas::HostCall &c) { c.ReturnStr(view(c)->ValueFromIndex(toIndex(c.Int(0)))); },
        [value](pas::HostCall &c) { view(c)->SetValueFromIndex(toIndex(c.Int(0)), value(c)); });
}

} // namespace oyps
