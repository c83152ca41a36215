#pragma once
// The classes unit scripts know: TStrings, the lines of any holder (a memo, a list box,
// a QStringList property) or of a list of the script's own, and TStringList, such a list
// with its sorting, duplicate and case rules. Both follow the Pascal run-time library's
// string lists: sorted insertion and Find, name=value pairs, quoted delimited texts.
// pasrun and the host offer the same classes; host routines taking a TStringList read and
// write the lines through `get` and `set`.

#include "ScriptEngine.h"

#include <QMetaProperty>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace oyps {

/// A script's TStrings. A holder's view reads its lines from the holder on every use and
/// writes them back after every change (one view per holder and key, living as the
/// holder's child); a string list of the script's own keeps its lines and their objects.
class TStringsView : public QObject
{
    Q_OBJECT
public:
    /// The order of the script type TDuplicates.
    enum class Duplicates { Ignore, Accept, Error };
    /// A list's lines give their bytes back to the script memory bound.
    ~TStringsView() override;

    /// The lines as they are; setting them clears the list and adds each line (a sorted
    /// list sorts them and applies its duplicate rule).
    std::function<QStringList()> get;
    std::function<void(const QStringList &)> set;

    // the characters of name=value pairs and delimited texts
    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');
    QChar NameValueSeparator = QLatin1Char('=');
    bool StrictDelimiter = false;
    int UpdateCount = 0;
    Duplicates DuplicateRule = Duplicates::Ignore;   ///< a sorted list's rule

    /// The view of `key` on holder; `get` and `set` are given when it is made.
    static TStringsView *Of(QObject *holder, const QString &key, std::function<QStringList()> get,
                            std::function<void(const QStringList &)> set);
    /// The view of a QStringList property of a QObject.
    static TStringsView *OfProperty(QObject *holder, const QMetaProperty &property);
    /// A new string list a script owns, the only child of a holder of its own: freeing
    /// the holder frees the list.
    static TStringsView *NewList();

    bool IsList() const { return m_list; }
    bool Sorted() const { return m_sorted; }
    bool CaseSensitive() const { return m_caseSensitive; }

    int Count();
    /// Line Index; EStringListError "List index out of bounds (Index)" outside the list.
    QString Get(int Index);
    /// Replaces line Index; refused on a sorted list.
    void Put(int Index, const QString &S);
    /// The object handle of line Index (0 for none; a holder's lines have none).
    uint32_t GetObject(int Index);
    void PutObject(int Index, uint32_t Object);
    /// Adds a line: at the end, or in a sorted list at its place, where the duplicate
    /// rule may ignore it (answering the existing line) or refuse it.
    int Add(const QString &S, uint32_t Object = 0);
    void Insert(int Index, const QString &S, uint32_t Object = 0);
    void Delete(int Index);
    void Clear();
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    int IndexOf(const QString &S);
    int IndexOfName(const QString &Name);
    int IndexOfObject(uint32_t Object);
    /// Binary search of a sorted list (EListError on an unsorted one): true when found,
    /// Index the line or the place it would take.
    bool Find(const QString &S, int &Index);
    void Sort();
    void SetSorted(bool Value);
    void SetCaseSensitive(bool Value);

    QString Name(int Index);
    /// The part after the separator; a line without one is all value.
    QString ValueFromIndex(int Index);
    void SetValueFromIndex(int Index, const QString &Value);
    QString Value(const QString &Name);
    void SetValue(const QString &Name, const QString &Value);

    /// The lines joined by Delim; a line with Quote, Delim or (unless Strict) a blank or
    /// a control character is quoted, its quotes doubled.
    QString DelimitedText(QChar Delim, QChar Quote, bool Strict);
    /// Splits at Delim (and, unless Strict, at blanks), quoted parts taken whole.
    void SetDelimitedText(const QString &Text, QChar Delim, QChar Quote, bool Strict);
    QString Text();
    void SetText(const QString &Text);
    void AddStrings(TStringsView &Other);
    /// The other list's lines, objects and characters (not its sorting rules).
    void Assign(TStringsView &Other);
    /// The lines of a file (UTF-8, else the 8-bit code page); EFOpenError when unreadable.
    void LoadFromFile(const QString &FileName);
    /// The lines as UTF-8, each ended by a line break; EFCreateError when unwritable.
    void SaveToFile(const QString &FileName);

protected:
    using QObject::QObject;

private:
    struct Item {
        QString text;
        uint32_t object = 0;
    };
    /// The lines, read again from a holder.
    std::vector<Item> &items();
    /// Hands a holder its changed lines.
    void written();
    int compare(const QString &a, const QString &b) const;
    bool findIn(const std::vector<Item> &v, const QString &s, int &index) const;
    void checkIndex(const std::vector<Item> &v, int index) const;
    void replaceLines(const QStringList &lines);
    /// A list's lines count against the script memory bound of the thread (EOutOfMemory
    /// "Out of memory" past it): taken when a line comes, given back when it goes.
    void take(const QString &text);
    void give(const QString &text);
    void dropAll();

    std::vector<Item> m_items;
    size_t m_bytes = 0;
    bool m_list = false;
    bool m_sorted = false;
    bool m_caseSensitive = false;
};

/// A string list of the script's own: a class of its own, so that the class catalogue
/// finds TStringList's members (Sorted, Duplicates, ...) on it.
class TStringListView : public TStringsView
{
    Q_OBJECT
public:
    explicit TStringListView(QObject *holder) : TStringsView(holder) {}
};

/// The lines a script gives a TStrings property: another TStrings' lines, or a list.
QStringList StringsOfScript(const QVariant &scriptValue);
/// The lines of a text split at CR LF, LF or CR; a last line break adds no empty line.
QStringList LinesOfText(const QString &text);

/// Declares TStrings and TStringList to the catalogue once.
void RegisterClassesClasses();
/// The classes unit for a compiler: TDuplicates, TStrings and TStringList with their
/// indexed properties (Strings, the default one, Objects, Names, Values, ValueFromIndex).
void RegisterClasses_C(pas::Compiler &compiler);
void RegisterClasses_R(pas::Executor &exec);

} // namespace oyps
