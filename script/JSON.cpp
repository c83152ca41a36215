/*
 * Implements the script JSON tree: parsing text into nodes, writing nodes back as text, typed
 * setters and getters, and child lookup by index or by lower-cased key. Every node, and every
 * character of its key and value, is counted against the script memory bound. The constructor,
 * keepText and the destructor must therefore stay balanced. Parsing is a recursive descent in
 * ParseValue that makes children with NewChild, which enforces the depth limit and polls for a
 * stop of the run. Writing is a recursive WriteJsonText into a bounded text.
 */
#include "JSON.h"

#include "CodePage.h"

#include "HandleTable.h"
#include "PasBoundedText.h"
#include "PasFileRead.h"
#include "PasRuntime.h"
#include "WholeFileWrite.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// What the characters of a key or a value cost beside their node.
size_t textBytes(qsizetype length)
{
    // For example, a 10-character key costs 20 bytes, since a QChar is two bytes.
    return static_cast<size_t>(length) * sizeof(QChar);
}

QString quoted(const QString &text, bool raw)
{
    // Raw texts were read from JSON with their escapes kept, so they are only wrapped in quotes;
    // others are escaped by nlohmann's dump.
    if (raw)
        return QLatin1Char('"') + text + QLatin1Char('"');
    // its UTF-8 copy, the escaped copy and the answer count while they are made
    pas::MemoryReservation work(textBytes(text.size()) * 3);
    // toStdString gives UTF-8, dump quotes and escapes it, and fromStdString decodes the UTF-8
    // back.
    return QString::fromStdString(nlohmann::ordered_json(text.toStdString()).dump());
}

[[noreturn]] void parseError(const QString &rest)
{
    throw EJSONError(QStringLiteral("JSON parsing error \"%1\" is a bullshit").arg(rest));
}

// What a node costs: itself, its place in its parent's list and the allocator's share.
constexpr size_t kNodeBytes = sizeof(TJSON) + sizeof(void *) + 16;

[[noreturn]] void tooDeep()
{
    throw EJSONError(QStringLiteral("JSON: nesting too deep (more than %1 levels)").arg(TJSON::kMaxDepth));
}

[[noreturn]] void cutError()
{
    throw EJSONError(QStringLiteral("JSON parsing error: the text ends where a value is expected"));
}

} // namespace

TJSON::TJSON()
{
    // The fixed cost taken here is given back in the destructor, together with the key and value
    // text still held then.
    pas::memoryTake(kNodeBytes);
}

TJSON::~TJSON()
{
    // a deep tree is taken apart level by level: a recursive free would end the stack
    std::vector<std::unique_ptr<TJSON>> pending = std::move(fChild);
    while (!pending.empty()) {
        std::unique_ptr<TJSON> n = std::move(pending.back());
        pending.pop_back();
        if (!n)
            continue;
        // Each popped node hands its children to the list before it is destroyed at the end of the
        // pass. Its own destructor therefore finds fChild empty and only settles its own
        // accounting.
        for (auto &c : n->fChild)
            pending.push_back(std::move(c));
        n->fChild.clear();
        n->fParent = nullptr;
    }
    // a script still holding this node gets an error, not freed memory
    pas::ForgetObject(this);
    // Key and value are still held here, so the amount given back matches what keepText last took
    // for them.
    pas::memoryGive(kNodeBytes + textBytes(fKey.size() + fValue.size()));
}

void TJSON::keepText(QString &slot, const QString &text, qsizetype from, qsizetype length)
{
    pas::memoryTake(textBytes(length));   // before the part is copied
    // The old text's cost is returned only after the new one was accepted, so a failed take leaves
    // both slot and the count as they were.
    pas::memoryGive(textBytes(slot.size()));
    slot = text.mid(from, length);
}

void TJSON::Free(TJSON *n)
{
    if (!n)
        return;
    // A child is owned by its parent's unique_ptr, so it is erased from that list; deleting it
    // directly would leave the parent holding a freed pointer.
    if (TJSON *p = n->fParent) {
        auto it = std::find_if(p->fChild.begin(), p->fChild.end(), [n](const auto &c) { return c.get() == n; });
        if (it != p->fChild.end()) {
            p->fChild.erase(it);   // frees n
            return;
        }
    }
    // A root node, or one not found in its parent's list, is deleted directly.
    delete n;
}

std::unique_ptr<TJSON> TJSON::NewChild() const
{
    if (fDepth >= kMaxDepth)
        tooDeep();
    // a long parse or setArray notices a stop of the run between nodes
    thread_local uint32_t made = 0;
    pas::CheckStopEvery(made);
    auto c = std::make_unique<TJSON>();
    // Depth grows by one per level, which is what NewChild checks against kMaxDepth.
    c->fDepth = fDepth + 1;
    c->fParent = const_cast<TJSON *>(this);
    return c;
}

void TJSON::CheckRoom(int64_t count)
{
    const int64_t limit = pas::memoryLimit();
    // A limit of zero or less means no bound. Dividing the free bytes by the node cost, instead of
    // multiplying count, keeps a huge count from overflowing. For example, with 6400 bytes free
    // and a 64-byte node, up to 100 more children pass.
    if (count > 0 && limit > 0 && count > (limit - pas::memoryInUse()) / static_cast<int64_t>(kNodeBytes))
        pas::raiseError("EOutOfMemory", "Out of memory");
}

void TJSON::Clear()
{
    // Children are freed through their destructors, which give their memory back.
    fChild.clear();
}

void TJSON::Remove(int n)
{
    // An index outside 0..Count()-1 is ignored.
    if (n >= 0 && n < Count())
        fChild.erase(fChild.begin() + n);
}

void TJSON::LoadFromFile(const QString &filename, bool utf)
{
    Clear();
    // the text and its memory outlive the file's bytes, which go before the tree is made
    QString text;
    pas::MemoryReservation textMemory;
    {
        QByteArray bytes;
        pas::MemoryReservation bytesMemory;
        QString why;
        if (!pas::ReadWholeFile(filename, bytes, bytesMemory, why))
            throw EJSONError(QStringLiteral("JSON: Failed to load %1").arg(filename));
        // each line trimmed and joined to the one before, in place
        auto blank = [](char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
        char *data = bytes.data();
        const qsizetype size = bytes.size();
        qsizetype joined = 0;
        uint32_t steps = 0;
        // `start <= size` runs the last line, even one without a newline, and an empty file
        // exactly once. For example, "  {\r\n  \"a\": 1 }" becomes "{\"a\": 1 }". The lines are
        // joined with no separator.
        for (qsizetype start = 0; start <= size;) {
            pas::CheckStopEvery(steps);
            const char *newline = static_cast<const char *>(std::memchr(data + start, '\n', static_cast<size_t>(size - start)));
            const qsizetype end = newline ? newline - data : size;
            qsizetype from = start, to = end;
            while (from < to && blank(data[from]))
                ++from;
            while (to > from && blank(data[to - 1]))
                --to;
            // memmove, because the ranges may overlap; joined never passes from, so no unread byte
            // is overwritten.
            std::memmove(data + joined, data + from, static_cast<size_t>(to - from));
            joined += to - from;
            start = end + 1;
        }
        bytes.truncate(joined);
        if (utf) {
            pas::DecodeUtf8(bytes, text, textMemory);
        } else {
            // In the ANSI case, the decoded text's cost (two bytes per input byte) is reserved
            // before converting.
            textMemory.grow(static_cast<size_t>(bytes.size()) * sizeof(QChar));
            text = platform::FromAnsi(bytes);
        }
    }
    // The bytes and their reservation are released when the block ends, so only the text's cost is
    // held while the tree is parsed.
    SetCode(text);
}

void TJSON::SaveToFile(const QString &filename) const
{
    QString error;
    // Code includes the node's key when one is set.
    if (!platform::WriteWholeFile(filename, platform::ToAnsi(Code(this)), error))
        throw EJSONError(QStringLiteral("JSON: Failed to save %1").arg(filename));
}

void TJSON::setInt64(TJSON *n, qint64 value)
{
    if (!n)
        return;
    setType(n, JDType::dtValue);
    // Numbers, booleans and null are written as their stored text, so the raw flag only matters
    // for text values.
    n->fValType = JVType::vtNumber;
    keepText(n->fValue, QString::number(value));
    n->fValueRaw = true;
}

void TJSON::setNum(TJSON *n, double value)
{
    if (!n)
        return;
    setType(n, JDType::dtValue);
    n->fValType = JVType::vtNumber;
    // always with a point, whatever the user's decimal separator
    keepText(n->fValue, std::isfinite(value) ? QString::number(value, 'g', 15) : QStringLiteral("0"));
    n->fValueRaw = true;
}

void TJSON::setStr(TJSON *n, const QString &value)
{
    if (!n)
        return;
    setType(n, JDType::dtValue);
    n->fValType = JVType::vtText;
    keepText(n->fValue, value);
    // Program-set text is not raw, so quotes and backslashes in it are escaped when written.
    n->fValueRaw = false;
}

void TJSON::setBool(TJSON *n, bool value)
{
    if (!n)
        return;
    setType(n, JDType::dtValue);
    n->fValType = JVType::vtBoolean;
    keepText(n->fValue, value ? QStringLiteral("true") : QStringLiteral("false"));
    n->fValueRaw = true;
}

void TJSON::setNull(TJSON *n)
{
    if (!n)
        return;
    setType(n, JDType::dtValue);
    n->fValType = JVType::vtNull;
    keepText(n->fValue, QStringLiteral("null"));
    n->fValueRaw = true;
}

void TJSON::setType(TJSON *n, JDType type)
{
    if (!n)
        return;
    // Turning a container into a value drops its children and sets the value kind to text.
    if (type == JDType::dtValue && n->fType != JDType::dtValue) {
        n->fChild.clear();
        n->fValType = JVType::vtText;
    }
    // Leaving the value state gives back the value text's memory.
    if (n->fType == JDType::dtValue && type != JDType::dtValue)
        keepText(n->fValue, QString());
    // An array turned object gets keys from positions: children 0, 1 and 2 get keys "0", "1" and
    // "2", marked raw since digits need no escaping.
    if (n->fType == JDType::dtArray && type == JDType::dtObject)
        for (size_t i = 0; i < n->fChild.size(); ++i)
            if (n->fChild[i]) {
                keepText(n->fChild[i]->fKey, QString::number(i));
                n->fChild[i]->fKeyRaw = true;
            }
    // An object turned array loses its keys, as array members are written without them.
    if (n->fType == JDType::dtObject && type == JDType::dtArray)
        for (auto &c : n->fChild)
            if (c)
                keepText(c->fKey, QString());
    n->fType = type;
}

void TJSON::setArray(int newLength)
{
    setType(this, JDType::dtArray);
    // Only the shortfall is checked. A newLength at or below Count() keeps every existing item, so
    // the array never shrinks here.
    CheckRoom(static_cast<int64_t>(newLength) - Count());
    if (newLength > Count())
        fChild.reserve(static_cast<size_t>(newLength));
    while (Count() < newLength)
        fChild.push_back(NewChild());
}

double TJSON::readNumber(bool &ok) const
{
    ok = false;
    // Booleans read as 1 and 0, so getInt and getNum accept them.
    if (fValue == QLatin1String("true")) {
        ok = true;
        return 1;
    }
    if (fValue == QLatin1String("false")) {
        ok = true;
        return 0;
    }
    // the texts are JSON's: a point, whatever the user's decimal separator
    double v = fValue.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

int TJSON::getInt(const TJSON *n, int def)
{
    return static_cast<int>(getInt64(n, def));
}

qint64 TJSON::getInt64(const TJSON *n, qint64 def)
{
    if (!n || n->fType != JDType::dtValue)
        return def;
    bool ok = false;
    double v = n->readNumber(ok);
    // Truncates toward zero: "-2.7" gives -2.
    return ok ? static_cast<qint64>(std::trunc(v)) : def;
}

double TJSON::getNum(const TJSON *n, double def)
{
    if (!n || n->fType != JDType::dtValue)
        return def;
    bool ok = false;
    double v = n->readNumber(ok);
    return ok ? v : def;
}

QString TJSON::getStr(const TJSON *n, const QString &def)
{
    // The stored text is returned as is, so a string parsed from JSON still holds its escapes.
    return n && n->fType == JDType::dtValue ? n->fValue : def;
}

bool TJSON::getBool(const TJSON *n, bool def)
{
    if (!n || n->fType != JDType::dtValue || n->fValue.isEmpty())
        return def;
    if (n->fValue.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (n->fValue.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    double v = n->readNumber(ok);
    // A number is true only above zero, so "-1" is false. An unreadable text falls back to def.
    return (ok ? v : (def ? 1 : 0)) > 0;
}

JDType TJSON::getType(const TJSON *n, JDType def)
{
    return n ? n->fType : def;
}

bool TJSON::isNull(const TJSON *n)
{
    return n && n->fType == JDType::dtValue && n->fValType == JVType::vtNull;
}

QString TJSON::getJSON(const TJSON *n)
{
    // Without the key, so a member gives its value alone; Code below keeps a set key.
    return n ? n->ToJsonText(KeyMode::None) : QStringLiteral("\"\"");
}

QString TJSON::Code(const TJSON *n)
{
    return n ? n->ToJsonText(KeyMode::IfSet) : QStringLiteral("\"\"");
}

QString TJSON::ToJsonText(KeyMode key) const
{
    pas::BoundedText out;
    WriteJsonText(out, key);
    return out.text();
}

void TJSON::WriteJsonText(pas::BoundedText &out, KeyMode key) const
{
    // a member of an object always has its key, "" as well; a node alone only a set one
    if (key == KeyMode::Always || (key == KeyMode::IfSet && !fKey.isEmpty())) {
        out.append(quoted(fKey, fKeyRaw));
        out.append(u":");
    }
    switch (fType) {
    case JDType::dtObject:
    case JDType::dtArray: {
        const bool object = fType == JDType::dtObject;
        out.append(object ? u"{" : u"[");
        for (size_t i = 0; i < fChild.size(); ++i) {
            if (i)
                out.append(u",");
            // A null slot is written as an empty text, so the list stays well formed.
            if (fChild[i])
                fChild[i]->WriteJsonText(out, object ? KeyMode::Always : KeyMode::None);
            else
                out.append(u"\"\"");
        }
        out.append(object ? u"}" : u"]");
        break;
    }
    case JDType::dtUnset:
        out.append(u"\"\"");
        break;
    case JDType::dtValue:
        out.append(fValType == JVType::vtText ? quoted(fValue, fValueRaw) : fValue);
        break;
    }
}

int TJSON::SkipBlanks(const QString &text, int pos)
{
    // Only JSON's four blank characters are skipped.
    while (pos < text.size() && (text[pos] == u'\t' || text[pos] == u'\n' || text[pos] == u'\r' || text[pos] == u' '))
        ++pos;
    return pos;
}

void TJSON::SetCode(const QString &text)
{
    // The old tree is freed first, so its memory is given back before the new text is parsed.
    Clear();
    fType = JDType::dtValue;
    fValType = JVType::vtText;
    keepText(fValue, QString());
    fValueRaw = true;
    if (SkipBlanks(text, 0) >= text.size())
        throw EJSONError(QStringLiteral("JSON parsing error: empty text"));
    try {
        // The position returned by ParseValue is dropped, so nothing after the first value is
        // examined.
        ParseValue(text, 0);
    } catch (const pas::ScriptError &) {
        // out of memory: what was made goes, so that the script's handler has room to run
        Clear();
        throw;
    }
}

int TJSON::ParseValue(const QString &text, int pos)
{
    pos = SkipBlanks(text, pos);
    if (pos >= text.size())
        cutError();
    const QChar c = text[pos];
    // Matched case-insensitively ("TRUE" is accepted) but stored in lower case.
    auto word = [&](const char *w, JVType kind) {
        QString ww = QString::fromLatin1(w);
        if (text.mid(pos, ww.size()).compare(ww, Qt::CaseInsensitive) != 0)
            parseError(text.mid(pos));
        setType(this, JDType::dtValue);
        fValType = kind;
        keepText(fValue, ww);
        fValueRaw = true;
        return pos + static_cast<int>(ww.size());
    };
    if (c == u'"') {
        int i = pos + 1;
        // A backslash skips the next character, so an escaped quote does not end the text. The
        // characters between the quotes are kept, escapes included, as raw text.
        while (i < text.size() && text[i] != u'"')
            i += text[i] == u'\\' ? 2 : 1;
        if (i >= text.size())
            cutError();
        setType(this, JDType::dtValue);
        fValType = JVType::vtText;
        keepText(fValue, text, pos + 1, i - pos - 1);
        fValueRaw = true;
        return i + 1;
    }
    // Takes an optional sign (a plus too), then digits with an optional fraction, needing at least
    // one digit in all. So "-.5" and "5." pass, but "-" alone fails.
    if (c == u'+' || c == u'-' || c.isDigit()) {
        int i = pos;
        if (text[i] == u'+' || text[i] == u'-')
            ++i;
        auto digits = [&] {
            int from = i;
            while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
                ++i;
            return i - from;
        };
        int n = digits();
        if (i < text.size() && text[i] == u'.') {
            ++i;
            n += digits();
        }
        if (n == 0)
            parseError(text.mid(pos));
        if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
            int save = i++;
            if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
                ++i;
            // An exponent without digits is left out: "1e" takes only "1", and the 'e' is then met
            // by the caller.
            if (digits() == 0)
                i = save;
        }
        setType(this, JDType::dtValue);
        fValType = JVType::vtNumber;
        keepText(fValue, text, pos, i - pos);
        fValueRaw = true;
        return i;
    }
    if (c == u't' || c == u'T')
        return word("true", JVType::vtBoolean);
    if (c == u'f' || c == u'F')
        return word("false", JVType::vtBoolean);
    if (c == u'n' || c == u'N')
        return word("null", JVType::vtNull);
    if ((c == u'[' || c == u'{') && fDepth >= kMaxDepth)
        throw EJSONError(QStringLiteral("JSON parsing error: nesting too deep at position %1").arg(pos + 1));
    if (c == u'[') {
        pos = SkipBlanks(text, pos + 1);
        setType(this, JDType::dtArray);
        // index counts commas, and a child is made for each position reached. "[1,,2]" gives three
        // items, the middle one an empty text value; a trailing comma adds none.
        int index = 0;
        while (true) {
            if (pos >= text.size())
                cutError();
            if (text[pos] == u']')
                return pos + 1;
            while (static_cast<int>(fChild.size()) <= index)
                fChild.push_back(NewChild());
            if (text[pos] != u',')
                pos = fChild[static_cast<size_t>(index)]->ParseValue(text, pos);
            pos = SkipBlanks(text, pos);
            bool comma = false;
            while (pos < text.size() && text[pos] == u',') {
                comma = true;
                pos = SkipBlanks(text, pos + 1);
                ++index;
                // two commas in a row leave an empty text between them
                while (static_cast<int>(fChild.size()) <= index - 1)
                    fChild.push_back(NewChild());
                if (pos < text.size() && text[pos] == u',')
                    continue;
                break;
            }
            if (!comma && pos < text.size() && text[pos] != u']')
                parseError(text.mid(pos));
        }
    }
    if (c == u'{') {
        pos = SkipBlanks(text, pos + 1);
        setType(this, JDType::dtObject);
        while (true) {
            if (pos >= text.size())
                cutError();
            if (text[pos] == u'}')
                return pos + 1;
            if (text[pos] != u'"')
                parseError(text.mid(pos));
            // The key runs to the first colon after its opening quote, and that colon must follow
            // a quote directly. A key cannot hold a colon, and no blank may stand before the
            // colon.
            int colon = static_cast<int>(text.indexOf(u':', pos));
            if (colon < 0)
                cutError();
            if (colon < pos + 2 || text[colon - 1] != u'"')
                parseError(text.mid(pos));
            // For example, {"A":1,"a":2} yields one member "a" whose value is parsed again in
            // place and ends as 2.
            QString key = text.mid(pos + 1, colon - pos - 2).toLower();
            TJSON *child = nullptr;
            uint32_t steps = 0;
            for (auto &ch : fChild) {
                pas::CheckStopEvery(steps);
                if (ch && ch->fKey.toLower() == key)
                    child = ch.get();
            }
            if (!child) {
                fChild.push_back(NewChild());
                child = fChild.back().get();
                keepText(child->fKey, key);
                child->fKeyRaw = true;
            }
            pos = child->ParseValue(text, colon + 1);
            pos = SkipBlanks(text, pos);
            bool comma = false;
            // Several commas in a row are accepted; a member followed by anything other than a
            // comma or '}' is an error.
            while (pos < text.size() && text[pos] == u',') {
                comma = true;
                pos = SkipBlanks(text, pos + 1);
            }
            if (!comma && pos < text.size() && text[pos] != u'}')
                parseError(text.mid(pos));
        }
    }
    // No value form starts with this character.
    parseError(text.mid(pos));
}

TJSON *TJSON::Item(TJSON *n, const QString &key)
{
    if (!n)
        return nullptr;
    // A non-object node is made an object first: a value loses its text, and an array's items get
    // keys from their positions.
    if (n->fType != JDType::dtObject)
        setType(n, JDType::dtObject);
    const QString k = key.toLower();
    uint32_t steps = 0;
    for (auto &c : n->fChild) {
        pas::CheckStopEvery(steps);
        if (c && c->fKey.toLower() == k)
            return c.get();
    }
    // A missing key gets a new child with the lower-cased key, not raw, so it is escaped when
    // written.
    n->fChild.push_back(n->NewChild());
    keepText(n->fChild.back()->fKey, k);
    n->fChild.back()->fKeyRaw = false;
    return n->fChild.back().get();
}

TJSON *TJSON::Value(int i)
{
    if (i < 0 || fType == JDType::dtValue || fType == JDType::dtUnset)
        return nullptr;
    // An object is indexed without growing. The only other state left here is an array, which
    // grows below.
    if (fType == JDType::dtObject)
        return i < Count() ? fChild[static_cast<size_t>(i)].get() : nullptr;
    // The array grows with null slots, and trailing nulls are then filled from the end down. With
    // 2 items, Value(4) makes items 2, 3 and 4.
    if (Count() < i + 1) {
        CheckRoom(static_cast<int64_t>(i) + 1 - Count());
        fChild.resize(static_cast<size_t>(i) + 1);
    }
    for (int k = Count() - 1; k >= 0 && !fChild[static_cast<size_t>(k)]; --k)
        fChild[static_cast<size_t>(k)] = NewChild();
    return fChild[static_cast<size_t>(i)].get();
}

QString TJSON::Key(int i) const
{
    return i >= 0 && i < Count() && fChild[static_cast<size_t>(i)] ? fChild[static_cast<size_t>(i)]->fKey : QString();
}

bool TJSON::Has(const QString &key) const
{
    const QString k = key.toLower();
    // The stored key is compared as is; keys made by parsing or by Item are lower case, and keys
    // from an array turned object are digits.
    for (const auto &c : fChild)
        if (c && c->fKey == k)
            return true;
    return false;
}
