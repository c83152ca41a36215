#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <stdexcept>
#include <vector>

// An INI file held in memory: "[Section]" lines and "key=value" lines below them, read
// from and written back to one file. It stands in for the Windows INI file classes of
// the family's programs, so its files stay readable by them, and it changes only what
// it is asked to change: the order of sections and keys, comments, blank lines, lines
// it does not understand, other sections and keys, the byte-order mark or its absence,
// and each line's ending (CR LF or LF) survive a load and save unchanged.
//
// - Text is UTF-8. A file that is not valid UTF-8 is refused rather than decoded with
//   losses, because saving it again would damage what it held.
// - Section and key names match without regard to case, folded the same way whatever
//   the locale (under a Turkish locale "installtype" still finds "INSTALLTYPE").
// - Names and values are read with the characters up to U+0020 (spaces, tabs) around
//   them removed, as every INI reader of the family does. A key is the text before the
//   line's first "="; lines starting with ";" are comments. Of a key written twice in a
//   section, the first counts.
// - Keys before the first section header are kept but belong to no section; the
//   empty-named section "[]" is a section like any other (section name "").
// - New lines take the ending of the file's first line (CR LF for a new file); a new
//   file gets a byte-order mark, as the family's Windows programs write one.
//
// Not thread-safe: one thread at a time, like the classes it stands for.

namespace platform {

/// A file that exists but cannot be read or decoded, or cannot be written.
class IniFileError : public std::runtime_error
{
public:
    explicit IniFileError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

class IniFile
{
public:
    /// An empty INI file without a file name.
    IniFile() = default;

    /// The INI file loaded from fileName (see load()).
    explicit IniFile(const QString &fileName) { load(fileName); }

    /// Replaces the content with the file's. A missing file gives an empty INI file that
    /// save() creates. Throws IniFileError, leaving the content as it was, when the file
    /// exists but cannot be read or is not UTF-8.
    void load(const QString &fileName);

    /// Writes the content to fileName() (see save(const QString &)).
    void save() const { save(m_fileName); }

    /// Writes the content to fileName, replacing the file atomically (a temporary file
    /// in the same folder, then renamed): a crash never leaves a half-written file.
    /// The folder must exist. Throws IniFileError when the file cannot be written.
    void save(const QString &fileName) const;

    /// The file loaded or to be written; empty for an INI file made in memory.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    /// The bytes save() writes.
    QByteArray toBytes() const;

    /// Whether the file starts with a UTF-8 byte-order mark (true for a new file).
    bool hasByteOrderMark() const { return m_byteOrderMark; }
    void setByteOrderMark(bool on) { m_byteOrderMark = on; }

    /// Whether new lines end with CR LF (else LF): the first line's ending, or CR LF.
    bool newLinesCrLf() const { return m_newLinesCrLf; }
    void setNewLinesCrLf(bool on) { m_newLinesCrLf = on; }

    // --- reading -------------------------------------------------------------------

    bool sectionExists(QStringView section) const;
    bool valueExists(QStringView section, QStringView key) const;

    /// The section names in file order, each once (as first spelled).
    QStringList sections() const;

    /// The key names of the section in file order, each once (as first spelled).
    QStringList keys(QStringView section) const;

    /// The section's lines as "key=value", in file order.
    QStringList sectionValues(QStringView section) const;

    /// The key's value, or defaultValue when the section has no such key.
    QString readString(QStringView section, QStringView key, const QString &defaultValue = QString()) const;

    /// The key's value as a whole number (decimal, or hexadecimal after "$" or "0x");
    /// defaultValue when the key is missing or its value is no number.
    int readInteger(QStringView section, QStringView key, int defaultValue) const;

    /// The key's value as a truth value: a number other than 0 is true; defaultValue
    /// when the key is missing or its value is no number.
    bool readBool(QStringView section, QStringView key, bool defaultValue) const;

    // --- writing -------------------------------------------------------------------

    /// Sets the key's value: in place when the key exists (keeping its spelling and the
    /// spaces around "="), else as a new line after the section's last key, else in a
    /// new section at the end. Throws std::invalid_argument for a name that could not be
    /// found again (empty, "=" in a key, "]" in a section, blanks around it, a line
    /// break) and for a value that canWriteValue() refuses.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    /// Writes "1" or "0".
    void writeBool(const QString &section, const QString &key, bool value);

    /// Removes the key's line; nothing when there is none.
    void deleteKey(QStringView section, QStringView key);

    /// Removes the section's header and every line below it up to the next section.
    void eraseSection(QStringView section);

    /// Whether value fits on its line: no line break, no NUL and no unpaired surrogate
    /// (which UTF-8 cannot hold).
    static bool canWriteValue(QStringView value);

    /// Whether value reads back exactly as written: canWriteValue() and no character up
    /// to U+0020 at either end.
    static bool readsBackUnchanged(QStringView value);

private:
    enum class Kind { Other, Section, Key };
    enum class Ending { None, Lf, CrLf };
    struct Line
    {
        QString text;
        Ending ending = Ending::None;
        Kind kind = Kind::Other;
        qsizetype nameAt = 0;     // Section or Key: the name, trimmed, inside text
        qsizetype nameLength = 0;
        qsizetype valueAt = 0;    // Key: where the value starts
        QStringView name() const { return QStringView(text).sliced(nameAt, nameLength); }
    };

    // Where the names are, built on the first look-up after a change of the lines, so
    // that reading a file of many sections costs one pass, not one per look-up. A
    // section's keys are indexed when one of them is first asked for.
    struct SectionKeys
    {
        QHash<QString, qsizetype> first; // folded key name: its first line
        QStringList names;               // first spelling of each, in order
    };
    struct Index
    {
        QHash<QString, std::vector<qsizetype>> headers; // folded section name: its header lines
        QStringList sectionNames;                       // first spelling of each, in order
        mutable QHash<QString, std::shared_ptr<const SectionKeys>> keys;
    };

    static Line parseLine(QString text, Ending ending);
    qsizetype findKey(QStringView section, QStringView key) const;
    qsizetype findSection(QStringView section) const;
    void insertLine(qsizetype at, const QString &text);
    Ending newEnding() const { return m_newLinesCrLf ? Ending::CrLf : Ending::Lf; }
    const Index &index() const;
    const SectionKeys &sectionKeys(QStringView section) const;
    void linesChanged() { m_index.reset(); }

    QString m_fileName;
    std::vector<Line> m_lines;
    bool m_byteOrderMark = true;
    bool m_newLinesCrLf = true;
    mutable std::shared_ptr<const Index> m_index;
};

/// A part of a settings file name made from text a user or a form gave (a report name,
/// a field name): it stays a plain name inside its folder ("/", "\\" and NUL become
/// "_", and so does a part that is "." or "..").
QString FileNamePart(QString text);

} // namespace platform
