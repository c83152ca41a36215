#pragma once
// A small JSON document tree for scripts: each node holds a key, a kind, a value text
// and children. Values are kept as text; texts read from JSON stay as they were written
// (escapes included) and write back unchanged, texts set by a program are escaped when
// written.

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace pas {
class BoundedText;
}

enum class JDType { dtValue, dtObject, dtArray, dtUnset };
enum class JVType { vtText, vtNumber, vtBoolean, vtNull };

class EJSONError : public std::runtime_error
{
public:
    explicit EJSONError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

class TJSON
{
public:
    /// Deepest nesting a tree may have: deeper texts, and children made deeper, are the
    /// error "nesting too deep" (walks over a tree stay within the native stack).
    static constexpr int kMaxDepth = 1000;

    /// A node counts its bytes against the script memory bound of the thread making it
    /// (EOutOfMemory "Out of memory" past it).
    TJSON();
    /// Frees the children without recursion.
    ~TJSON();
    TJSON(const TJSON &) = delete;
    TJSON &operator=(const TJSON &) = delete;

    /// Frees a node the way a script's Free does: a child leaves its parent first.
    static void Free(TJSON *n);

    void Clear();
    int Count() const { return static_cast<int>(fChild.size()); }
    void Remove(int n);
    /// Reads the file, each line trimmed and the lines joined, as UTF-8 with utf, else in
    /// the ANSI code page. Throws EJSONError.
    void LoadFromFile(const QString &filename, bool utf);
    /// Writes Code in the ANSI code page, without a line break. Throws EJSONError.
    void SaveToFile(const QString &filename) const;

    // setters and getters accept a missing node (null): setters do nothing, getters
    // answer their default
    static void setInt64(TJSON *n, qint64 value);
    static void setInt(TJSON *n, int value) { setInt64(n, value); }
    static void setNum(TJSON *n, double value);
    static void setStr(TJSON *n, const QString &value);
    static void setBool(TJSON *n, bool value);
    static void setNull(TJSON *n);
    static void setType(TJSON *n, JDType type);
    /// Makes the node an array of at least newLength items (EOutOfMemory when that many
    /// nodes do not fit the memory bound).
    void setArray(int newLength);
    static int getInt(const TJSON *n, int def);
    static qint64 getInt64(const TJSON *n, qint64 def);
    static double getNum(const TJSON *n, double def);
    static QString getStr(const TJSON *n, const QString &def);
    static bool getBool(const TJSON *n, bool def);
    static JDType getType(const TJSON *n, JDType def);
    static QString getJSON(const TJSON *n);
    static bool isNull(const TJSON *n);

    QString Name() const { return fKey; }
    /// The node's JSON text with its key.
    static QString Code(const TJSON *n);
    /// Clears the node and parses text into it. Throws EJSONError.
    void SetCode(const QString &text);
    /// The child with that key (lower-cased), made when missing; the node becomes an object.
    static TJSON *Item(TJSON *n, const QString &key);
    /// Child i; an array grows to hold it (EOutOfMemory as setArray).
    TJSON *Value(int i);
    QString Key(int i) const;
    bool Has(const QString &key) const;

private:
    enum class KeyMode { None, IfSet, Always };
    QString ToJsonText(KeyMode key) const;
    /// Appends the node's JSON text to out.
    void WriteJsonText(pas::BoundedText &out, KeyMode key) const;
    int ParseValue(const QString &text, int pos);
    /// A new child one level below this node; "nesting too deep" below the deepest level.
    std::unique_ptr<TJSON> NewChild() const;
    /// Room for count more children: EOutOfMemory when their bytes exceed the bound.
    static void CheckRoom(int64_t count);
    static int SkipBlanks(const QString &text, int pos);
    /// Keeps a part of text (all of it by default) in the node's key or value, its
    /// characters counted against the memory bound before the part is copied
    /// (EOutOfMemory, the old text kept, past it); the node gives them back when freed.
    static void keepText(QString &slot, const QString &text, qsizetype from, qsizetype length);
    static void keepText(QString &slot, const QString &text) { keepText(slot, text, 0, text.size()); }
    double readNumber(bool &ok) const;

    int fDepth = 0;
    TJSON *fParent = nullptr;   // the node whose child this is
    QString fKey;
    bool fKeyRaw = true;           // parsed keys are written as read
    JDType fType = JDType::dtValue;
    JVType fValType = JVType::vtText;
    QString fValue;
    bool fValueRaw = true;         // parsed texts are written as read
    std::vector<std::unique_ptr<TJSON>> fChild;
};
