/*
 * Implements TStringList, an ordered list of strings each paired with a QVariant object, and
 * TThreadStringList, which holds one such list behind FLock. FItems and FObjects stay the same
 * length, and each change to one is made to the other at the same index. When FSorted is set,
 * Compare orders the strings, Find and AddObject use binary search, and operations that put a
 * string at a chosen index throw. Text, delimited text and files are parsed into a copy of the
 * list that Assign then takes over, so a failed load leaves the list as it was and loaded strings
 * come with empty objects.
 */
#include "UThreadStringList.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The mark LoadBytes strips before decoding UTF-8 and ToBytes writes back when FWriteBom is set.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Thrown by SetStrings, Exchange and InsertObject on a sorted list, where a string at a chosen
// place would break the order Find's binary search needs.
[[noreturn]] void SortedListError()
{
    throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
}

// Every code unit up to 0x20 counts as blank: space, tab, CR, LF and the other control characters.
bool IsBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

} // namespace

// --- TStringList ---------------------------------------------------------------------

int TStringList::Compare(const QString &a, const QString &b) const
{
    // Case folding and code point order: the same under every locale, so a list
    // sorted under one locale is still searchable under another.
    return a.compare(b, FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// Valid indexes run from 0 to Count-1: with three strings, both 3 and -1 throw.
void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// A value below Count throws; otherwise reserve only grows storage and never changes Count.
void TStringList::SetCapacity(int value)
{
    if (value < Count())
        throw EStringListError(QStringLiteral("List capacity out of bounds (%1)").arg(value));
    FItems.reserve(value);
}

QString TStringList::Strings(int index) const
{
    CheckIndex(index);
    return FItems[index];
}

void TStringList::SetStrings(int index, const QString &value)
{
    if (FSorted)
        SortedListError();
    CheckIndex(index);
    FItems[index] = value;
}

// Turning sorting on sorts first; turning it off keeps the current order.
void TStringList::SetSorted(bool value)
{
    if (value && !FSorted)
        Sort();
    FSorted = value;
}

// A sorted list is sorted again because the order depends on case: case-insensitive ["a","B"]
// becomes ["B","a"] under case-sensitive code point order.
void TStringList::SetCaseSensitive(bool value)
{
    if (FCaseSensitive == value)
        return;
    FCaseSensitive = value;
    if (FSorted)
        Sort();
}

int TStringList::Add(const QString &s)
{
    return AddObject(s, QVariant());
}

// Returns the index where the string ended up. Unsorted lists append whatever the duplicate rule,
// which only sorted lists consult. Sorted lists insert at Find's lower-bound position: ["a","c"]
// plus "b" inserts at 1 and returns 1.
int TStringList::AddObject(const QString &s, const QVariant &object)
{
    if (!FSorted) {
        FItems.append(s);
        FObjects.append(object);
        return Count() - 1;
    }
    int index = 0;
    if (Find(s, index)) {
        // Nothing is inserted and the given object is dropped; the caller gets the index of the
        // equal string.
        if (FDuplicates == dupIgnore)
            return index;
        if (FDuplicates == dupError)
            throw EStringListError(QStringLiteral("String list does not allow duplicates"));
        // Accepted duplicates go after their equals, so equal strings keep the order
        // in which they came.
        while (index < Count() && Compare(FItems[index], s) == 0)
            ++index;
    }
    FItems.insert(index, s);
    FObjects.insert(index, object);
    return index;
}

void TStringList::AddStrings(const QStringList &strings)
{
    for (const QString &s : strings)
        Add(s);
}

void TStringList::Insert(int index, const QString &s)
{
    InsertObject(index, s, QVariant());
}

void TStringList::InsertObject(int index, const QString &s, const QVariant &object)
{
    if (FSorted)
        SortedListError();
    // An index equal to Count is allowed and appends.
    if (index < 0 || index > Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    FItems.insert(index, s);
    FObjects.insert(index, object);
}

QVariant TStringList::Objects(int index) const
{
    CheckIndex(index);
    return FObjects[index];
}

// Allowed on sorted lists, as objects take no part in the order.
void TStringList::SetObjects(int index, const QVariant &value)
{
    CheckIndex(index);
    FObjects[index] = value;
}

// First object equal under QVariant's ==, or -1 when none is.
int TStringList::IndexOfObject(const QVariant &object) const
{
    return int(FObjects.indexOf(object));
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    FItems.removeAt(index);
    FObjects.removeAt(index);
}

void TStringList::Exchange(int index1, int index2)
{
    // Exchanging two strings of a sorted list would break the order its searches
    // rely on.
    if (FSorted)
        SortedListError();
    CheckIndex(index1);
    CheckIndex(index2);
    FItems.swapItemsAt(index1, index2);
    FObjects.swapItemsAt(index1, index2);
}

void TStringList::Sort()
{
    // The objects follow their strings: sort the positions, then rebuild both lists.
    std::vector<int> order(FItems.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort keeps strings that Compare finds equal in their relative order, matching how
    // AddObject places accepted duplicates.
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return Compare(FItems[a], FItems[b]) < 0; });
    QStringList items;
    QList<QVariant> objects;
    items.reserve(FItems.size());
    objects.reserve(FItems.size());
    for (int i : order) {
        items.append(FItems[i]);
        objects.append(FObjects[i]);
    }
    FItems = std::move(items);
    FObjects = std::move(objects);
}

// Unsorted lists are scanned in order and a miss sets index to Count. Sorted lists use binary
// search, where index is the insert position even on a miss: ["a","c"] and "b" give index 1 and
// false.
bool TStringList::Find(const QString &s, int &index) const
{
    if (!FSorted) {
        for (int i = 0; i < Count(); ++i)
            if (Compare(FItems[i], s) == 0) {
                index = i;
                return true;
            }
        index = Count();
        return false;
    }
    // lower_bound needs FItems ordered by this same Compare, which SetSorted and SetCaseSensitive
    // keep by sorting.
    const auto at = std::lower_bound(FItems.begin(), FItems.end(), s,
                                     [this](const QString &item, const QString &key) { return Compare(item, key) < 0; });
    index = int(at - FItems.begin());
    return at != FItems.end() && Compare(*at, s) == 0;
}

// -1 on a miss; Find's insert position is discarded.
int TStringList::IndexOf(const QString &s) const
{
    int index = -1;
    return Find(s, index) ? index : -1;
}

// The name is the text before the first separator, and a string without one has an empty name.
// With separator '=', "KEY=V=W" gives the name "KEY" and ValueFromIndex gives "V=W".
QString TStringList::Names(int index) const
{
    CheckIndex(index);
    const QString &s = FItems[index];
    const qsizetype separator = s.indexOf(FNameValueSeparator);
    return separator < 0 ? QString() : s.left(separator);
}

QString TStringList::ValueFromIndex(int index) const
{
    CheckIndex(index);
    const QString &s = FItems[index];
    const qsizetype separator = s.indexOf(FNameValueSeparator);
    return separator < 0 ? QString() : s.mid(separator + 1);
}

// Matches names through Compare, so case-insensitive lists match names case-insensitively; strings
// without a separator never match.
int TStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const qsizetype separator = FItems[i].indexOf(FNameValueSeparator);
        if (separator >= 0 && Compare(FItems[i].left(separator), name) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Values(const QString &name) const
{
    // A missing name and an empty value both give an empty string.
    const int index = IndexOfName(name);
    return index < 0 ? QString() : ValueFromIndex(index);
}

// An empty value removes the entry, so SetValues(name, "") deletes it. A missing name is appended
// to an unsorted list or added at its sorted place.
void TStringList::SetValues(const QString &name, const QString &value)
{
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    const QString line = name + FNameValueSeparator + value;
    // An unsorted list changes the line in place, keeping its position and object.
    if (index >= 0 && !FSorted) {
        FItems[index] = line;
        return;
    }
    // A sorted list takes the changed string at its new place.
    if (index >= 0)
        Delete(index);
    Add(line);
}

// Every string is followed by CR LF, the last one too: ["a","b"] gives "a\r\nb\r\n", and an empty
// list gives an empty text.
QString TStringList::Text() const
{
    QString text;
    for (const QString &s : FItems) {
        text += s;
        text += u"\r\n";
    }
    return text;
}

// Breaks at CR LF, CR or LF; a final break adds no empty string, so "a\r\nb\n" gives ["a","b"] and
// "a\n\nb" gives ["a","","b"]. The copy keeps the sorting and duplicate settings, so Add applies
// them while loading.
void TStringList::SetText(const QString &value)
{
    TStringList loaded = *this;
    loaded.Clear();
    qsizetype i = 0;
    while (i < value.size()) {
        const qsizetype start = i;
        while (i < value.size() && value[i] != u'\r' && value[i] != u'\n')
            ++i;
        loaded.Add(value.sliced(start, i - start));
        if (i < value.size() && value[i] == u'\r')
            ++i;
        if (i < value.size() && value[i] == u'\n')
            ++i;
    }
    Assign(std::move(loaded));
}

QString TStringList::DelimitedText() const
{
    QStringList parts;
    for (const QString &s : FItems) {
        // With ',' and '"', the string a"b becomes "a""b", an empty string becomes "", and unless
        // the delimiter is strict a string with a blank such as x y is quoted too.
        bool quote = s.isEmpty() || s.contains(FDelimiter) || s.contains(FQuoteChar);
        if (!FStrictDelimiter)
            quote = quote || std::any_of(s.begin(), s.end(), IsBlank);
        if (!quote) {
            parts.append(s);
            continue;
        }
        QString quoted = s;
        quoted.replace(FQuoteChar, QString(2, FQuoteChar));
        parts.append(FQuoteChar + quoted + FQuoteChar);
    }
    return parts.join(FDelimiter);
}

// Quoted items may hold delimiters and doubled quote chars, and text after a closing quote runs on
// until the item ends. Unless strict, blanks both end an item and are skipped around delimiters.
// With ',' and '"' non-strict, a, "b c", gives ["a","b c",""] and a b gives ["a","b"]; empty input
// gives an empty list.
void TStringList::SetDelimitedText(const QString &value)
{
    TStringList loaded = *this;
    loaded.Clear();
    const qsizetype n = value.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        if (!FStrictDelimiter)
            while (i < n && IsBlank(value[i]))
                ++i;
    };
    const auto endsItem = [&](QChar c) { return c == FDelimiter || (!FStrictDelimiter && IsBlank(c)); };

    skipBlanks();
    while (i < n) {
        QString item;
        if (value[i] == FQuoteChar) {
            ++i;
            while (i < n) {
                if (value[i] == FQuoteChar) {
                    if (i + 1 < n && value[i + 1] == FQuoteChar) {
                        item += FQuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += value[i++];
            }
        }
        while (i < n && !endsItem(value[i]))
            item += value[i++];
        loaded.Add(item);
        skipBlanks();
        if (i < n && value[i] == FDelimiter) {
            ++i;
            skipBlanks();
            // A delimiter at the very end still separates an empty last string.
            if (i >= n)
                loaded.Add(QString());
        }
    }
    Assign(std::move(loaded));
}

QString TStringList::CommaText() const
{
    // A default-constructed list supplies the delimiter, quote and strictness, so this list's own
    // settings do not affect the result.
    TStringList comma;
    comma.FItems = FItems;
    return comma.DelimitedText();
}

void TStringList::SetCommaText(const QString &value)
{
    // The copy gets comma, double quote and non-strict parsing; this list keeps its own delimiter
    // settings and FWriteBom.
    TStringList comma = *this;
    comma.FDelimiter = u',';
    comma.FQuoteChar = u'"';
    comma.FStrictDelimiter = false;
    comma.SetDelimitedText(value);
    FItems = std::move(comma.FItems);
    FObjects = std::move(comma.FObjects);
}

// Objects are reset to one empty QVariant per string, keeping both lists the same length;
// FWriteBom comes from the filled copy.
void TStringList::Assign(TStringList &&loaded)
{
    FItems = std::move(loaded.FItems);
    FObjects = QList<QVariant>(FItems.size());
    FWriteBom = loaded.FWriteBom;
}

// A leading mark chooses the encoding and is stripped; without one the data is read as UTF-8. Any
// mark sets FWriteBom, so a later save writes UTF-8 with kUtf8Mark even for UTF-16 input. Data
// that does not decode throws before the list changes.
void TStringList::LoadBytes(const QByteArray &data, const QString &origin)
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype skip = 0;
    if (data.startsWith(kUtf8Mark)) {
        skip = 3;
    } else if (data.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (data.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    }
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder(QByteArrayView(data).sliced(skip));
    if (decoder.hasError())
        throw std::runtime_error(QStringLiteral("%1 is not UTF-8 or UTF-16 text").arg(origin).toStdString());
    TStringList loaded = *this;
    loaded.SetText(text);
    loaded.FWriteBom = skip > 0;
    Assign(std::move(loaded));
}

void TStringList::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    // Open and read failures throw std::runtime_error carrying the file name and Qt's error text.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("Cannot read file \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    LoadBytes(data, QStringLiteral("The file \"%1\"").arg(fileName));
}

void TStringList::LoadFromStream(QIODevice &stream)
{
    if (!stream.isReadable())
        throw std::runtime_error("Cannot read from a stream that is not open for reading");
    // Reads from the stream's current position to its end.
    LoadBytes(stream.readAll(), QStringLiteral("The stream"));
}

QByteArray TStringList::ToBytes() const
{
    QByteArray data = Text().toUtf8();
    if (FWriteBom)
        data.prepend(kUtf8Mark);
    return data;
}

void TStringList::SaveToFile(const QString &fileName) const
{
    const QByteArray data = ToBytes();
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed save
    // leaves the old file in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, file.errorString()).toStdString());
}

void TStringList::SaveToStream(QIODevice &stream) const
{
    const QByteArray data = ToBytes();
    // A short write throws with the stream's error text.
    if (stream.write(data) != data.size())
        throw std::runtime_error(QStringLiteral("Cannot write to the stream: %1").arg(stream.errorString()).toStdString());
}

// --- TThreadStringList ---------------------------------------------------------------

TThreadStringList::TThreadStringList()
{
    // dupIgnore takes effect only once the inner list is sorted, since AddObject checks the rule
    // only then.
    FStringList.SetDuplicates(dupIgnore);
}

TThreadStringList::~TThreadStringList()
{
    // Takes FLock before clearing, so it waits for a caller that still holds the list from
    // LockList.
    std::lock_guard lock(FLock);
    FStringList.Clear();
}

// Returns with FLock held; the pointer may be used only until the matching UnlockList call.
TStringList *TThreadStringList::LockList()
{
    FLock.lock();
    return &FStringList;
}

void TThreadStringList::UnlockList()
{
    FLock.unlock();
}

int TThreadStringList::Add(const QString &s)
{
    return Locked([&](TStringList &list) { return list.Add(s); });
}

void TThreadStringList::AddStrings(const QStringList &strings)
{
    Locked([&](TStringList &list) { list.AddStrings(strings); });
}

void TThreadStringList::AddStrings(const TStringList &strings)
{
    Locked([&](TStringList &list) { list.AddStrings(strings); });
}

void TThreadStringList::Delete(int index)
{
    Locked([&](TStringList &list) { list.Delete(index); });
}

void TThreadStringList::Clear()
{
    Locked([](TStringList &list) { list.Clear(); });
}

void TThreadStringList::Exchange(int index1, int index2)
{
    Locked([&](TStringList &list) { list.Exchange(index1, index2); });
}

bool TThreadStringList::Find(const QString &s, int &index)
{
    return Locked([&](TStringList &list) { return list.Find(s, index); });
}

void TThreadStringList::Insert(int index, const QString &s)
{
    Locked([&](TStringList &list) { list.Insert(index, s); });
}

int TThreadStringList::IndexOf(const QString &s)
{
    return Locked([&](TStringList &list) { return list.IndexOf(s); });
}

int TThreadStringList::IndexOfName(const QString &name)
{
    return Locked([&](TStringList &list) { return list.IndexOfName(name); });
}

void TThreadStringList::Sort()
{
    Locked([](TStringList &list) { list.Sort(); });
}

void TThreadStringList::LoadFromFile(const QString &fileName)
{
    Locked([&](TStringList &list) { list.LoadFromFile(fileName); });
}

void TThreadStringList::LoadFromStream(QIODevice &stream)
{
    Locked([&](TStringList &list) { list.LoadFromStream(stream); });
}

void TThreadStringList::SaveToFile(const QString &fileName)
{
    Locked([&](TStringList &list) { list.SaveToFile(fileName); });
}

void TThreadStringList::SaveToStream(QIODevice &stream)
{
    Locked([&](TStringList &list) { list.SaveToStream(stream); });
}

TDuplicates TThreadStringList::Duplicates()
{
    return Locked([](TStringList &list) { return list.Duplicates(); });
}

void TThreadStringList::SetDuplicates(TDuplicates value)
{
    Locked([&](TStringList &list) { list.SetDuplicates(value); });
}

int TThreadStringList::Capacity()
{
    return Locked([](TStringList &list) { return list.Capacity(); });
}

void TThreadStringList::SetCapacity(int value)
{
    Locked([&](TStringList &list) { list.SetCapacity(value); });
}

QString TThreadStringList::CommaText()
{
    return Locked([](TStringList &list) { return list.CommaText(); });
}

void TThreadStringList::SetCommaText(const QString &value)
{
    Locked([&](TStringList &list) { list.SetCommaText(value); });
}

int TThreadStringList::Count()
{
    return Locked([](TStringList &list) { return list.Count(); });
}

QChar TThreadStringList::Delimiter()
{
    return Locked([](TStringList &list) { return list.Delimiter(); });
}

void TThreadStringList::SetDelimiter(QChar value)
{
    Locked([&](TStringList &list) { list.SetDelimiter(value); });
}

QString TThreadStringList::DelimitedText()
{
    return Locked([](TStringList &list) { return list.DelimitedText(); });
}

void TThreadStringList::SetDelimitedText(const QString &value)
{
    Locked([&](TStringList &list) { list.SetDelimitedText(value); });
}

QString TThreadStringList::Values(const QString &name)
{
    return Locked([&](TStringList &list) { return list.Values(name); });
}

QString TThreadStringList::Text()
{
    return Locked([](TStringList &list) { return list.Text(); });
}

void TThreadStringList::SetText(const QString &value)
{
    Locked([&](TStringList &list) { list.SetText(value); });
}
