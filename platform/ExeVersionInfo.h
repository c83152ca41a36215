#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <utility>

namespace platform {

/// The version strings of an executable file: what Windows keeps in a program's version
/// resource ("ProductVersion", "FileVersion", "CompanyName", ...), read by our own small
/// reader so that it works the same on any platform.
///
/// Two kinds of file are understood, told apart by their content:
/// - a PE file ("MZ"): the first RT_VERSION (16) resource (name 1 when present, else the
///   first name; its first language), its VS_VERSIONINFO tree, and there the first
///   StringTable of the first StringFileInfo block ("the first language"); the strings
///   are UTF-16 and end at their terminating zero;
/// - an ELF file ("\x7fELF", 32 or 64 bit, either byte order): the note of owner "Nuvato"
///   and type 1 that our build embeds in our own executables (cmake/VersionNote.cmake:
///   section ".note.nuvato.version", description UTF-8 "Name=Value" lines), found through
///   the note sections, or through the PT_NOTE segments when the file has no sections.
///
/// Every read is bounded by the file's size: a missing, unreadable, truncated or otherwise
/// malformed file answers empty; nothing here throws or reads past the data.
class ExeVersionInfo
{
public:
    /// What the content was recognised as (even when it held no version strings).
    enum class Format { Unknown, Pe, Elf };

    /// One version string as stored: its name and its text, not trimmed.
    using Entry = std::pair<QString, QString>;

    ExeVersionInfo() = default;

    /// Reads the version strings of the file fileName (memory-mapped, so a large setup
    /// program is not read whole). Empty when the file is missing or unreadable, is no
    /// PE or ELF file, is malformed, or has no version strings.
    static ExeVersionInfo fromFile(const QString &fileName);

    /// Reads the version strings from a file's bytes; as fromFile.
    static ExeVersionInfo fromData(QByteArrayView data);

    /// The kind of file the content was recognised as.
    Format format() const { return m_format; }

    /// Whether no version string was found.
    bool isEmpty() const { return m_entries.isEmpty(); }

    /// The text of the version string called name (compared without regard to case, as
    /// Windows' VerQueryValue does), as stored; empty when there is no such string. Of two
    /// strings of one name the first counts.
    QString value(QStringView name) const;

    /// Whether a version string called name exists (compared without regard to case).
    bool contains(QStringView name) const;

    /// Every version string, in the order of the file.
    const QList<Entry> &entries() const { return m_entries; }

    /// The key of the StringTable the strings came from (PE: eight hex digits, language
    /// and code page, such as "040904B0"); empty for ELF notes.
    QString language() const { return m_language; }

private:
    const Entry *find(QStringView name) const;

    Format m_format = Format::Unknown;
    QString m_language;
    QList<Entry> m_entries;
};

} // namespace platform
