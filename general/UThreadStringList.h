#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <mutex>
#include <stdexcept>

class QIODevice;

/// What a sorted string list does with a string it already holds.
enum TDuplicates { dupIgnore, dupAccept, dupError };

/// A misuse of a string list: an index outside it, a duplicate refused, an insert into
/// a sorted list.
class EStringListError : public std::runtime_error
{
public:
    explicit EStringListError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

/// An ordered list of strings with the behaviour the library's code relies on:
///
/// - Sorted keeps the strings in order; then Add puts a string at its place, Find
///   searches by halves, and Duplicates decides what happens to a string already there
///   (dupIgnore: nothing, Add answers the existing index; dupAccept: added again;
///   dupError: EStringListError). Unsorted, Add always appends, whatever Duplicates.
/// - Strings compare without regard to case unless CaseSensitive, by Unicode case
///   folding and code point order, never by the locale (a Turkish locale does not make
///   "i" and "I" different).
/// - "name=value" strings: Names, Values, ValueFromIndex, IndexOfName; the separator is
///   NameValueSeparator ("=").
/// - Text is the strings each followed by CR LF; setting it splits at CR LF, LF or CR.
///   DelimitedText and CommaText join the strings with Delimiter (","), quoting with
///   QuoteChar ('"') any string that is empty or holds the delimiter, the quote or,
///   unless StrictDelimiter, a character up to U+0020; reading them back gives the same
///   strings.
/// - Loading (text, file, stream) builds the new content aside and takes it over only
///   when all of it was read and accepted, so a failed load leaves the list as it was.
///   Files are written atomically.
///
/// - Each string carries an object (a QVariant, invalid unless set) that moves with it
///   when the list is sorted, exchanged or inserted into; loading text clears them.
///
/// Not thread-safe on its own; TThreadStringList shares one between threads.
class TStringList
{
public:
    TStringList() = default;

    int Count() const { return int(FItems.size()); }
    int Capacity() const { return int(FItems.capacity()); }
    /// Throws EStringListError for a capacity below Count.
    void SetCapacity(int value);

    /// The string at index; throws EStringListError outside the list.
    QString Strings(int index) const;
    QString operator[](int index) const { return Strings(index); }
    /// Replaces the string at index; not allowed while Sorted.
    void SetStrings(int index, const QString &value);
    QStringList ToStringList() const { return FItems; }

    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }
    bool Sorted() const { return FSorted; }
    /// Switching it on sorts the list.
    void SetSorted(bool value);
    bool CaseSensitive() const { return FCaseSensitive; }
    /// Re-sorts a sorted list under the new comparison.
    void SetCaseSensitive(bool value);

    /// Adds s (see the class comment for sorted lists); answers its index.
    int Add(const QString &s);
    void AddStrings(const QStringList &strings);
    void AddStrings(const TStringList &strings) { AddStrings(strings.FItems); }
    /// Inserts s before index (0..Count); not allowed while Sorted.
    void Insert(int index, const QString &s);

    /// The object of the string at index; throws EStringListError outside the list.
    QVariant Objects(int index) const;
    void SetObjects(int index, const QVariant &value);
    /// Add and Insert with the string's object.
    int AddObject(const QString &s, const QVariant &object);
    void InsertObject(int index, const QString &s, const QVariant &object);
    /// The index of the first string whose object equals object, or -1.
    int IndexOfObject(const QVariant &object) const;
    void Delete(int index);
    void Clear()
    {
        FItems.clear();
        FObjects.clear();
    }
    void Exchange(int index1, int index2);
    /// Sorts the strings (a stable sort: equal strings keep their order).
    void Sort();

    /// Whether s is in the list; index gets its position, or where it would be added.
    /// Sorted lists are searched by halves (the first of equal strings is found);
    /// unsorted ones from the start (index is Count when s is missing).
    bool Find(const QString &s, int &index) const;
    /// The index of the first string equal to s, or -1.
    int IndexOf(const QString &s) const;

    // --- name=value strings --------------------------------------------------------

    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar value) { FNameValueSeparator = value; }
    /// The part before the separator of the string at index; empty without separator.
    QString Names(int index) const;
    /// The part after the separator of the string at index.
    QString ValueFromIndex(int index) const;
    /// The index of the first string whose name equals name, or -1.
    int IndexOfName(const QString &name) const;
    /// The value of the first string called name; empty when there is none.
    QString Values(const QString &name) const;
    /// Sets the value of the string called name, adding "name=value" when there is none;
    /// an empty value deletes the string.
    void SetValues(const QString &name, const QString &value);

    // --- whole text ----------------------------------------------------------------

    QString Text() const;
    void SetText(const QString &value);

    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar value) { FDelimiter = value; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar value) { FQuoteChar = value; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool value) { FStrictDelimiter = value; }
    QString DelimitedText() const;
    void SetDelimitedText(const QString &value);
    /// DelimitedText with "," and '"', blanks separating as well.
    QString CommaText() const;
    void SetCommaText(const QString &value);

    /// Reads the file's text (UTF-8, or UTF-16 after its byte-order mark) as the list's
    /// lines. Throws std::runtime_error when the file cannot be read or is not text of
    /// those encodings, EStringListError when a line is refused; the list then stays as
    /// it was.
    void LoadFromFile(const QString &fileName);
    /// Reads the rest of stream as LoadFromFile reads a file.
    void LoadFromStream(QIODevice &stream);
    /// Writes Text in UTF-8 (with a byte-order mark when the list was loaded from text
    /// that had one), replacing the file atomically. Throws std::runtime_error when the
    /// file cannot be written.
    void SaveToFile(const QString &fileName) const;
    void SaveToStream(QIODevice &stream) const;

private:
    int Compare(const QString &a, const QString &b) const;
    void CheckIndex(int index) const;
    void LoadBytes(const QByteArray &data, const QString &origin);
    QByteArray ToBytes() const;
    void Assign(TStringList &&loaded);

    QStringList FItems;
    QList<QVariant> FObjects; // one per string, same order
    TDuplicates FDuplicates = dupIgnore;
    bool FSorted = false;
    bool FCaseSensitive = false;
    bool FStrictDelimiter = false;
    bool FWriteBom = false;
    QChar FNameValueSeparator = u'=';
    QChar FDelimiter = u',';
    QChar FQuoteChar = u'"';
};

/// A string list shared between threads: every operation takes the list's own lock
/// (re-entrant within a thread) for its whole length. Several operations that must
/// happen as one step go between LockList and UnlockList, which the caller pairs.
class TThreadStringList
{
public:
    /// An empty list whose Duplicates is dupIgnore.
    TThreadStringList();
    ~TThreadStringList();
    TThreadStringList(const TThreadStringList &) = delete;
    TThreadStringList &operator=(const TThreadStringList &) = delete;

    /// Takes the lock and answers the inner list; UnlockList gives the lock back.
    TStringList *LockList();
    void UnlockList();

    int Add(const QString &s);
    void AddStrings(const QStringList &strings);
    void AddStrings(const TStringList &strings);
    void Delete(int index);
    void Clear();
    void Exchange(int index1, int index2);
    bool Find(const QString &s, int &index);
    void Insert(int index, const QString &s);
    int IndexOf(const QString &s);
    int IndexOfName(const QString &name);
    void Sort();
    void LoadFromFile(const QString &fileName);
    void LoadFromStream(QIODevice &stream);
    void SaveToFile(const QString &fileName);
    void SaveToStream(QIODevice &stream);

    TDuplicates Duplicates();
    void SetDuplicates(TDuplicates value);
    int Capacity();
    void SetCapacity(int value);
    QString CommaText();
    void SetCommaText(const QString &value);
    int Count();
    QChar Delimiter();
    void SetDelimiter(QChar value);
    QString DelimitedText();
    void SetDelimitedText(const QString &value);
    QString Values(const QString &name);
    QString Text();
    void SetText(const QString &value);

private:
    // Runs operation on the inner list under the lock, released also when it throws.
    template<typename Operation>
    auto Locked(Operation &&operation)
    {
        std::lock_guard lock(FLock);
        return operation(FStringList);
    }

    std::recursive_mutex FLock;
    TStringList FStringList;
};
