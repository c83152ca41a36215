/*
 * IniFile keeps an INI file as a vector of parsed lines, each holding its own text and line
 * ending, so a save writes every untouched line back exactly as it was read. load decodes UTF-8
 * and splits the lines. parseLine marks each line as a section header, a key or neither. Reads go
 * through a cached index of section headers and per-section tables of first keys, both built on
 * first use. Writes check names and values so that they parse back the same, and every change to
 * the set or order of lines is followed by linesChanged before the next look-up.
 */
#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <limits>
#include <optional>

namespace platform {

namespace {

// The UTF-8 byte-order mark. load strips it, and toBytes puts it back only when the file had it or
// the file was missing.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Tabs and every other control character count as blanks, like the space.
bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

// The result is a view into the same storage as text, which is what lets parseLine turn it into
// offsets.
QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Names compare by Unicode case folding, never by the locale's rules, so a Turkish
// locale does not make "i" and "I" different letters.
bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The form of a name that matches as sameName does, for look-ups by hash.
QString folded(QStringView name)
{
    return name.toString().toCaseFolded();
}

// A refused name is a caller error, so this throws std::invalid_argument rather than IniFileError.
[[noreturn]] void refuseName(const char *what, const QString &name, const char *why)
{
    throw std::invalid_argument(QStringLiteral("The %1 name \"%2\" cannot be written to an INI file: %3")
                                    .arg(QLatin1String(what), name, QLatin1String(why))
                                    .toStdString());
}

bool hasLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

void checkSectionName(const QString &section)
{
    // "[]" is a section of its own: some family files keep their keys in it.
    if (section.isEmpty())
        return;
    // parseLine trims names, so "[ x]" would read back as "x"; such names are refused rather than
    // changed.
    if (trimmed(section).isEmpty())
        refuseName("section", section, "it is blank");
    if (trimmed(section).size() != section.size())
        refuseName("section", section, "it has blanks around it");
    // A "]" would end the name early when read back.
    if (section.contains(u']') || hasLineBreak(section))
        refuseName("section", section, "it holds \"]\" or a line break");
}

void checkKeyName(const QString &key)
{
    if (trimmed(key).isEmpty())
        refuseName("key", key, "it is empty");
    if (trimmed(key).size() != key.size())
        refuseName("key", key, "it has blanks around it");
    // Each of these would read back differently: "=" splits at its first occurrence, a leading "["
    // makes a section header, and a leading ";" makes a comment.
    if (key.contains(u'=') || hasLineBreak(key) || key.startsWith(u'[') || key.startsWith(u';'))
        refuseName("key", key, "it holds \"=\" or a line break, or starts with \"[\" or \";\"");
}

// Accepts one optional sign, then "$" or "0x" for hexadecimal, else decimal. For example "-$10"
// gives -16, "3000000000" gives nullopt, and "0x100000000" gives nullopt because it is out of
// range.
std::optional<int> parseInteger(QStringView text)
{
    text = trimmed(text);
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.startsWith(u'-');
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith(u'$')) {
        base = 16;
        text = text.sliced(1);
    } else if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        text = text.sliced(2);
    }
    // A second sign is refused here because toLongLong would accept it ("+-5"). A bare "$" or "0x"
    // leaves nothing to parse.
    if (text.isEmpty() || text.startsWith(u'-') || text.startsWith(u'+'))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, base);
    const qlonglong signedValue = negative ? -value : value;
    // Hexadecimal texts name the bit pattern of a 32-bit number ("$FFFFFFFF" is -1).
    if (ok && base == 16 && !negative && value <= 0xFFFFFFFFLL)
        return int(quint32(value));
    if (!ok || signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(signedValue);
}

} // namespace

// A header needs a "]" after the "[". "[]" gives the empty section name, text after "]" is
// ignored, and "[x" without "]" is neither kind. A key line splits at its first "="; "=x" has an
// empty name and is no key. valueAt skips the blanks after "=". All offsets count into text.
IniFile::Line IniFile::parseLine(QString text, Ending ending)
{
    Line line;
    line.ending = ending;
    const QStringView content = trimmed(text);
    const auto setName = [&line, &text](QStringView name) {
        line.nameAt = name.data() - text.constData();
        line.nameLength = name.size();
    };
    if (content.startsWith(u'[')) {
        const qsizetype close = content.indexOf(u']');
        if (close > 0) {
            line.kind = Kind::Section;
            setName(trimmed(content.sliced(1, close - 1)));
        }
    } else if (!content.startsWith(u';')) {
        const qsizetype equals = text.indexOf(u'=');
        if (equals >= 0) {
            const QStringView name = trimmed(QStringView(text).first(equals));
            if (!name.isEmpty()) {
                line.kind = Kind::Key;
                setName(name);
                qsizetype at = equals + 1;
                while (at < text.size() && isBlank(text[at]))
                    ++at;
                line.valueAt = at;
            }
        }
    }
    line.text = std::move(text);
    return line;
}

void IniFile::load(const QString &fileName)
{
    std::vector<Line> lines;
    bool byteOrderMark = true;
    // A missing file starts with the mark and CRLF line endings.
    bool newLinesCrLf = true;

    // A missing file is an empty one; anything else that stops the read is an error,
    // so that a save never replaces a file whose content we did not see.
    if (QFileInfo::exists(fileName) || QFileInfo(fileName).isSymLink()) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw IniFileError(QStringLiteral("Cannot read the INI file \"%1\": %2").arg(fileName, file.errorString()));
        QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw IniFileError(QStringLiteral("Cannot read the INI file \"%1\": %2").arg(fileName, file.errorString()));

        byteOrderMark = data.startsWith(kUtf8Mark);
        if (byteOrderMark)
            data.remove(0, 3);
        // With ConvertInitialBom, a second mark after the stripped one stays in the text as a
        // character and is written back.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QString text = decoder(data);
        if (decoder.hasError())
            throw IniFileError(QStringLiteral("The INI file \"%1\" is not UTF-8 text").arg(fileName));

        // The first line ending found decides newLinesCrLf. A lone CR not followed by LF stays
        // part of the line text. A final "\n" yields no empty last line, because the loop stops
        // when start reaches the end; a last line without one gets Ending::None.
        lines.reserve(size_t(text.count(u'\n')) + 1);
        bool endingSeen = false;
        qsizetype start = 0;
        while (start < text.size()) {
            const qsizetype lf = text.indexOf(u'\n', start);
            if (lf < 0) {
                lines.push_back(parseLine(text.sliced(start), Ending::None));
                break;
            }
            const bool crlf = lf > start && text[lf - 1] == u'\r';
            if (!endingSeen) {
                newLinesCrLf = crlf;
                endingSeen = true;
            }
            lines.push_back(parseLine(text.sliced(start, lf - start - (crlf ? 1 : 0)), crlf ? Ending::CrLf : Ending::Lf));
            start = lf + 1;
        }
    }

    // Members change only after the whole read succeeded, so a throwing load leaves the previous
    // content in place.
    m_fileName = fileName;
    m_lines = std::move(lines);
    linesChanged();
    m_byteOrderMark = byteOrderMark;
    m_newLinesCrLf = newLinesCrLf;
}

QByteArray IniFile::toBytes() const
{
    QString text;
    for (const Line &line : m_lines) {
        text += line.text;
        if (line.ending == Ending::CrLf)
            text += u"\r\n";
        else if (line.ending == Ending::Lf)
            text += u'\n';
    }
    QByteArray data = text.toUtf8();
    if (m_byteOrderMark)
        data.prepend(kUtf8Mark);
    return data;
}

void IniFile::save(const QString &fileName) const
{
    if (fileName.isEmpty())
        throw IniFileError(QStringLiteral("Cannot write an INI file without a file name"));
    const QByteArray data = toBytes();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw IniFileError(QStringLiteral("Cannot write the INI file \"%1\": %2").arg(fileName, file.errorString()));
}

// A section may appear in several blocks. headers lists each block's header line in file order
// under the folded name, and sectionNames keeps the spelling of the first block.
const IniFile::Index &IniFile::index() const
{
    if (m_index)
        return *m_index;
    auto built = std::make_shared<Index>();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.kind != Kind::Section)
            continue;
        std::vector<qsizetype> &headers = built->headers[folded(line.name())];
        if (headers.empty())
            built->sectionNames.append(line.name().toString());
        headers.push_back(qsizetype(i));
    }
    m_index = std::move(built);
    return *m_index;
}

// Scans every block of the section in order and keeps only the first line of each key. With "[a]
// x=1" followed later by "[a] x=2", reads give 1 and writeString edits the first line.
const IniFile::SectionKeys &IniFile::sectionKeys(QStringView section) const
{
    const Index &all = index();
    const QString name = folded(section);
    auto &keys = all.keys[name];
    if (keys)
        return *keys;
    auto built = std::make_shared<SectionKeys>();
    for (const qsizetype header : all.headers.value(name)) {
        for (size_t i = size_t(header) + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i) {
            const Line &line = m_lines[i];
            if (line.kind != Kind::Key)
                continue;
            QString key = folded(line.name());
            if (!built->first.contains(key)) {
                built->first.insert(std::move(key), qsizetype(i));
                built->names.append(line.name().toString());
            }
        }
    }
    keys = std::move(built);
    return *keys;
}

qsizetype IniFile::findSection(QStringView section) const
{
    const auto found = index().headers.constFind(folded(section));
    // The first block's header stands for the section.
    return found == index().headers.cend() ? -1 : found->front();
}

qsizetype IniFile::findKey(QStringView section, QStringView key) const
{
    return sectionKeys(section).first.value(folded(key), -1);
}

bool IniFile::sectionExists(QStringView section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(QStringView section, QStringView key) const
{
    return findKey(section, key) >= 0;
}

QStringList IniFile::sections() const
{
    return index().sectionNames;
}

QStringList IniFile::keys(QStringView section) const
{
    return sectionKeys(section).names;
}

// One "key=value" entry per distinct key, in the order the keys first appear.
QStringList IniFile::sectionValues(QStringView section) const
{
    QStringList values;
    for (const QString &key : keys(section))
        values.append(key + u'=' + readString(section, key));
    return values;
}

QString IniFile::readString(QStringView section, QStringView key, const QString &defaultValue) const
{
    const qsizetype at = findKey(section, key);
    if (at < 0)
        return defaultValue;
    const Line &line = m_lines[size_t(at)];
    // The value runs from valueAt to the end of the line with trailing blanks dropped, so "k = v
    // " reads as "v".
    return trimmed(QStringView(line.text).sliced(line.valueAt)).toString();
}

int IniFile::readInteger(QStringView section, QStringView key, int defaultValue) const
{
    const qsizetype at = findKey(section, key);
    if (at < 0)
        return defaultValue;
    // A value that is not a number, is out of range or is empty gives defaultValue.
    return parseInteger(readString(section, key)).value_or(defaultValue);
}

bool IniFile::readBool(QStringView section, QStringView key, bool defaultValue) const
{
    // Any non-zero integer is true, and a non-numeric text such as "yes" gives defaultValue.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::insertLine(qsizetype at, const QString &text)
{
    // Example: appending "b=2" to a file "a=1" that has no final break gives "a=1" the new-line
    // ending and "b=2" none.
    Ending ending = newEnding();
    // The new last line takes over the old last line's missing ending, so a file that
    // ended without a line break still does.
    if (at == qsizetype(m_lines.size()) && !m_lines.empty() && m_lines.back().ending == Ending::None) {
        m_lines.back().ending = newEnding();
        ending = Ending::None;
    }
    m_lines.insert(m_lines.begin() + at, parseLine(text, ending));
    linesChanged();
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    checkSectionName(section);
    checkKeyName(key);
    if (!canWriteValue(value))
        throw std::invalid_argument(
            QStringLiteral("The value of \"%1\" in [%2] cannot be written to an INI file: it holds a line break, "
                           "a NUL or an unpaired surrogate")
                .arg(key, section)
                .toStdString());

    const qsizetype existing = findKey(section, key);
    // Keeps everything up to valueAt (name, "=", blanks) and the ending. linesChanged is not
    // needed because the line keeps its position and name: the first "=" lies in the kept part.
    if (existing >= 0) {
        Line &line = m_lines[size_t(existing)];
        line = parseLine(line.text.left(line.valueAt) + value, line.ending);
        return;
    }

    const qsizetype header = findSection(section);
    if (header >= 0) {
        // The new key goes after the last key of the section's first block, so comments and blank
        // lines that trail the block stay after it. With no keys, it goes right after the header.
        qsizetype at = header + 1;
        for (qsizetype i = header + 1; i < qsizetype(m_lines.size()) && m_lines[size_t(i)].kind != Kind::Section; ++i)
            if (m_lines[size_t(i)].kind == Kind::Key)
                at = i + 1;
        insertLine(at, key + u'=' + value);
        return;
    }

    // Separates a new section from non-blank text before it with an empty line.
    if (!m_lines.empty() && !trimmed(m_lines.back().text).isEmpty())
        insertLine(qsizetype(m_lines.size()), QString());
    insertLine(qsizetype(m_lines.size()), u'[' + section + u']');
    insertLine(qsizetype(m_lines.size()), key + u'=' + value);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(QStringView section, QStringView key)
{
    // Only the first line of the key goes, as findKey finds it. If that line was the last one and
    // had no ending, the new last line loses its own, so the file still ends without a break.
    const qsizetype at = findKey(section, key);
    if (at < 0)
        return;
    const bool wasLast = at == qsizetype(m_lines.size()) - 1;
    const Ending ending = m_lines[size_t(at)].ending;
    m_lines.erase(m_lines.begin() + at);
    linesChanged();
    if (wasLast && !m_lines.empty() && ending == Ending::None)
        m_lines.back().ending = Ending::None;
}

void IniFile::eraseSection(QStringView section)
{
    // Every block of the section is removed, from its header up to the next header. Lines before
    // the first header are always kept, because inSection starts false.
    const bool endedWithBreak = m_lines.empty() || m_lines.back().ending != Ending::None;
    std::vector<Line> kept;
    kept.reserve(m_lines.size());
    bool inSection = false;
    for (Line &line : m_lines) {
        if (line.kind == Kind::Section)
            inSection = sameName(line.name(), section);
        if (!inSection)
            kept.push_back(std::move(line));
    }
    m_lines = std::move(kept);
    linesChanged();
    if (!endedWithBreak && !m_lines.empty())
        m_lines.back().ending = Ending::None;
}

// Rejects line breaks and NUL, which would split the line, and any surrogate not in a high-low
// pair.
bool IniFile::canWriteValue(QStringView value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\n' || c == u'\r' || c.isNull())
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= value.size() || !value[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

bool IniFile::readsBackUnchanged(QStringView value)
{
    // readString drops leading and trailing blanks, so a value with blanks around it reads back
    // shorter.
    return canWriteValue(value) && trimmed(value).size() == value.size();
}

QString FileNamePart(QString text)
{
    // Path separators and NUL become "_", and "." or ".." become "_" or "__", so the result is a
    // single name component; empty text stays empty.
    for (QChar &c : text)
        if (c == u'/' || c == u'\\' || c == QChar(0))
            c = u'_';
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        text.fill(u'_');
    return text;
}

} // namespace platform
