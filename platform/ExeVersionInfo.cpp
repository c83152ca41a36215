#include "ExeVersionInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <optional>

namespace platform {

namespace {

// A read-only window on a file's bytes: every read says whether it fitted, so a
// malformed file can only make a lookup fail, never read past the data.
class Bytes
{
public:
    Bytes() = default;
    Bytes(const uchar *data, quint64 size) : m_data(data), m_size(size) {}

    quint64 size() const { return m_size; }
    const uchar *data() const { return m_data; }

    bool has(quint64 offset, quint64 length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }

    // The part [offset, offset + length); nullopt when it does not lie inside.
    std::optional<Bytes> slice(quint64 offset, quint64 length) const
    {
        if (!has(offset, length))
            return std::nullopt;
        return Bytes(m_data + offset, length);
    }

    template<typename T>
    std::optional<T> read(quint64 offset, bool bigEndian = false) const
    {
        if (!has(offset, sizeof(T)))
            return std::nullopt;
        return bigEndian ? qFromBigEndian<T>(m_data + offset) : qFromLittleEndian<T>(m_data + offset);
    }

    bool startsWith(const char *magic, quint64 length) const
    {
        return has(0, length) && std::memcmp(m_data, magic, length) == 0;
    }

private:
    const uchar *m_data = nullptr;
    quint64 m_size = 0;
};

constexpr quint64 alignUp(quint64 value, quint64 alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

struct Parsed
{
    ExeVersionInfo::Format format = ExeVersionInfo::Format::Unknown;
    QString language;
    QList<ExeVersionInfo::Entry> entries;
};

// --- PE: headers, resource directory, VS_VERSIONINFO ---------------------------------

constexpr quint32 kResourceTypeVersion = 16;
constexpr quint32 kVersionResourceName = 1;  // VS_VERSION_INFO
constexpr quint32 kResourceSubdirectory = 0x80000000u;

struct PeSection
{
    quint32 virtualAddress = 0;
    quint32 rawSize = 0;
    quint32 rawOffset = 0;
};

class PeImage
{
public:
    explicit PeImage(Bytes file) : m_file(file) {}

    // Reads the headers; false when they are not those of a PE image.
    bool readHeaders()
    {
        const auto peOffset = m_file.read<quint32>(0x3C);
        if (!peOffset || !m_file.has(*peOffset, 4) || std::memcmp(m_file.data() + *peOffset, "PE\0\0", 4) != 0)
            return false;
        const quint64 coff = quint64(*peOffset) + 4;
        const auto sectionCount = m_file.read<quint16>(coff + 2);
        const auto optionalSize = m_file.read<quint16>(coff + 16);
        const quint64 optional = coff + 20;
        const auto magic = m_file.read<quint16>(optional);
        if (!sectionCount || !optionalSize || !magic)
            return false;

        quint64 rvaCountAt = 0;
        quint64 directoriesAt = 0;
        if (*magic == 0x10B) {         // PE32
            rvaCountAt = 92;
            directoriesAt = 96;
        } else if (*magic == 0x20B) {  // PE32+
            rvaCountAt = 108;
            directoriesAt = 112;
        } else {
            return false;
        }
        const auto rvaCount = m_file.read<quint32>(optional + rvaCountAt);
        constexpr quint32 resourceDirectory = 2;
        if (!rvaCount || *rvaCount <= resourceDirectory
            || *optionalSize < directoriesAt + (resourceDirectory + 1) * 8)
            return false;
        const auto resourceRva = m_file.read<quint32>(optional + directoriesAt + resourceDirectory * 8);
        if (!resourceRva)
            return false;
        m_resourceRva = *resourceRva;

        const quint64 table = optional + *optionalSize;
        if (!m_file.has(table, quint64(*sectionCount) * 40))
            return false;
        m_sections.reserve(*sectionCount);
        for (quint64 i = 0; i < *sectionCount; ++i) {
            const quint64 at = table + i * 40;
            m_sections.append({*m_file.read<quint32>(at + 12), *m_file.read<quint32>(at + 16),
                               *m_file.read<quint32>(at + 20)});
        }
        return true;
    }

    // The file bytes from the address rva to the end of its section's raw data;
    // nullopt when no section holds it in the file.
    std::optional<Bytes> fromAddress(quint32 rva) const
    {
        for (const PeSection &s : m_sections) {
            if (rva < s.virtualAddress || rva - s.virtualAddress >= s.rawSize)
                continue;
            const quint64 inSection = rva - s.virtualAddress;
            const quint64 offset = quint64(s.rawOffset) + inSection;
            const quint64 length = s.rawSize - inSection;
            // A truncated file ends the section early: what is missing cannot be read.
            if (offset > m_file.size())
                return std::nullopt;
            return m_file.slice(offset, qMin(length, m_file.size() - offset));
        }
        return std::nullopt;
    }

    // The data of the version resource: type 16, name 1 (else the first name), first
    // language.
    std::optional<Bytes> versionResource() const
    {
        if (m_resourceRva == 0)
            return std::nullopt;
        const auto tree = fromAddress(m_resourceRva);
        if (!tree)
            return std::nullopt;
        const auto names = findEntry(*tree, 0, kResourceTypeVersion, false);
        if (!names || !(*names & kResourceSubdirectory))
            return std::nullopt;
        auto languages = findEntry(*tree, *names & ~kResourceSubdirectory, kVersionResourceName, true);
        if (!languages || !(*languages & kResourceSubdirectory))
            return std::nullopt;
        const auto data = findEntry(*tree, *languages & ~kResourceSubdirectory, std::nullopt, true);
        if (!data || (*data & kResourceSubdirectory))
            return std::nullopt;

        const auto dataRva = tree->read<quint32>(*data);
        const auto dataSize = tree->read<quint32>(*data + 4);
        if (!dataRva || !dataSize)
            return std::nullopt;
        const auto bytes = fromAddress(*dataRva);
        if (!bytes || bytes->size() < *dataSize)
            return std::nullopt;
        return bytes->slice(0, *dataSize);
    }

private:
    // In the resource directory at offset directory: the OffsetToData of the entry with
    // the numeric id (or, when orFirst, of the first entry when none has it; with no id,
    // the first entry).
    static std::optional<quint32> findEntry(Bytes tree, quint64 directory, std::optional<quint32> id,
                                            bool orFirst)
    {
        const auto named = tree.read<quint16>(directory + 12);
        const auto numbered = tree.read<quint16>(directory + 14);
        if (!named || !numbered)
            return std::nullopt;
        const quint64 count = quint64(*named) + *numbered;
        const quint64 entries = directory + 16;
        if (count == 0 || !tree.has(entries, count * 8))
            return std::nullopt;
        const auto offsetAt = [&](quint64 i) { return *tree.read<quint32>(entries + i * 8 + 4); };
        if (id) {
            for (quint64 i = 0; i < count; ++i) {
                const quint32 name = *tree.read<quint32>(entries + i * 8);
                if (name == *id)  // a named entry has the top bit set and never matches
                    return offsetAt(i);
            }
            if (!orFirst)
                return std::nullopt;
        }
        return offsetAt(0);
    }

    Bytes m_file;
    quint32 m_resourceRva = 0;
    QList<PeSection> m_sections;
};

// One block of the VS_VERSIONINFO tree: wLength, wValueLength, wType, the key in UTF-16
// up to its zero, padding to 32 bits, the value, padding, the children. Offsets are
// relative to the start of the resource, to which the padding refers too.
struct VersionBlock
{
    quint64 end = 0;          // after the block (wLength), within its parent
    quint64 next = 0;         // where the next sibling starts
    quint16 valueLength = 0;  // in words for text values, in bytes for binary ones
    quint16 type = 0;         // 1 text, 0 binary
    QString key;
    quint64 valueStart = 0;
    quint64 childrenStart = 0;
};

std::optional<VersionBlock> readVersionBlock(Bytes res, quint64 at, quint64 limit)
{
    const auto length = res.read<quint16>(at);
    const auto valueLength = res.read<quint16>(at + 2);
    const auto type = res.read<quint16>(at + 4);
    if (!length || !valueLength || !type || *length < 6 || at + 6 > limit)
        return std::nullopt;

    VersionBlock block;
    block.next = alignUp(at + *length, 4);
    block.end = qMin<quint64>(at + *length, limit);
    block.valueLength = *valueLength;
    block.type = *type;

    quint64 pos = at + 6;
    for (;; pos += 2) {
        const auto unit = res.read<quint16>(pos);
        if (!unit || pos + 2 > block.end)
            return std::nullopt;
        if (*unit == 0)
            break;
        block.key.append(QChar(*unit));
    }
    block.valueStart = qMin(alignUp(pos + 2, 4), block.end);
    const quint64 valueBytes = block.type == 1 ? quint64(block.valueLength) * 2 : block.valueLength;
    block.childrenStart = qMin(alignUp(block.valueStart + valueBytes, 4), block.end);
    return block;
}

// Calls visit(child) for each child block of parent, in order, until it answers false.
template<typename Visit>
void forEachChild(Bytes res, const VersionBlock &parent, Visit visit)
{
    for (quint64 at = parent.childrenStart; at + 6 <= parent.end;) {
        const auto child = readVersionBlock(res, at, parent.end);
        if (!child || !visit(*child))
            return;
        at = child->next;
    }
}

// The text of a String block: UTF-16 from its value to its zero (or the block's end).
// wValueLength is not trusted for the length: compilers disagree on its unit.
QString stringValue(Bytes res, const VersionBlock &block)
{
    QString text;
    if (block.valueLength == 0)
        return text;
    for (quint64 pos = block.valueStart; pos + 2 <= block.end; pos += 2) {
        const quint16 unit = *res.read<quint16>(pos);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

Parsed readVersionInfo(Bytes res)
{
    Parsed parsed;
    parsed.format = ExeVersionInfo::Format::Pe;
    const auto root = readVersionBlock(res, 0, res.size());
    if (!root || root->key.compare(u"VS_VERSION_INFO", Qt::CaseInsensitive) != 0)
        return parsed;

    std::optional<VersionBlock> stringFileInfo;
    forEachChild(res, *root, [&](const VersionBlock &child) {
        if (child.key.compare(u"StringFileInfo", Qt::CaseInsensitive) != 0)
            return true;
        stringFileInfo = child;
        return false;
    });
    if (!stringFileInfo)
        return parsed;

    // The first language: the first StringTable.
    forEachChild(res, *stringFileInfo, [&](const VersionBlock &table) {
        parsed.language = table.key;
        forEachChild(res, table, [&](const VersionBlock &string) {
            parsed.entries.append({string.key, stringValue(res, string)});
            return true;
        });
        return false;
    });
    return parsed;
}

Parsed readPe(Bytes file)
{
    Parsed parsed;
    parsed.format = ExeVersionInfo::Format::Pe;
    PeImage image(file);
    if (!image.readHeaders())
        return parsed;
    const auto resource = image.versionResource();
    if (!resource)
        return parsed;
    return readVersionInfo(*resource);
}

// --- ELF: the version note ----------------------------------------------------------

constexpr quint32 kElfNoteSection = 7;  // SHT_NOTE
constexpr quint32 kElfNoteSegment = 4;  // PT_NOTE
constexpr char kNoteOwner[] = "Nuvato";
constexpr quint32 kNoteTypeVersion = 1;

class ElfImage
{
public:
    explicit ElfImage(Bytes file) : m_file(file) {}

    bool readHeader()
    {
        const auto fileClass = m_file.read<quint8>(4);
        const auto encoding = m_file.read<quint8>(5);
        if (!fileClass || !encoding || (*fileClass != 1 && *fileClass != 2) || (*encoding != 1 && *encoding != 2))
            return false;
        m_is64 = *fileClass == 2;
        m_bigEndian = *encoding == 2;
        return true;
    }

    // The description of the version note; nullopt when the file has none.
    std::optional<Bytes> versionNote() const
    {
        if (auto note = findInSections())
            return note;
        return findInSegments();
    }

private:
    std::optional<quint64> address(quint64 at) const
    {
        if (m_is64)
            return m_file.read<quint64>(at, m_bigEndian);
        const auto value = m_file.read<quint32>(at, m_bigEndian);
        return value ? std::optional<quint64>(*value) : std::nullopt;
    }
    template<typename T>
    std::optional<T> read(quint64 at) const { return m_file.read<T>(at, m_bigEndian); }

    // Entry count bounded by what the file can hold, so a forged count costs nothing.
    quint64 boundedCount(quint64 table, quint64 count, quint64 entrySize) const
    {
        if (table >= m_file.size())
            return 0;
        return qMin(count, (m_file.size() - table) / entrySize);
    }

    std::optional<Bytes> findInSections() const
    {
        const auto table = address(m_is64 ? 0x28 : 0x20);
        const auto entrySize = read<quint16>(m_is64 ? 0x3A : 0x2E);
        const auto count16 = read<quint16>(m_is64 ? 0x3C : 0x30);
        const quint64 minimumSize = m_is64 ? 0x40 : 0x28;
        if (!table || *table == 0 || !entrySize || *entrySize < minimumSize || !count16)
            return std::nullopt;
        quint64 count = *count16;
        if (count == 0) {  // more than 0xff00 sections: the count is section 0's sh_size
            const auto real = address(*table + (m_is64 ? 0x20 : 0x14));
            count = real ? *real : 0;
        }
        count = boundedCount(*table, count, *entrySize);
        for (quint64 i = 0; i < count; ++i) {
            const quint64 at = *table + i * *entrySize;
            if (read<quint32>(at + 4) != kElfNoteSection)
                continue;
            const auto offset = address(at + (m_is64 ? 0x18 : 0x10));
            const auto size = address(at + (m_is64 ? 0x20 : 0x14));
            const auto alignment = address(at + (m_is64 ? 0x30 : 0x20));
            if (!offset || !size || !alignment)
                continue;
            if (auto note = findNote(*offset, *size, *alignment))
                return note;
        }
        return std::nullopt;
    }

    std::optional<Bytes> findInSegments() const
    {
        const auto table = address(m_is64 ? 0x20 : 0x1C);
        const auto entrySize = read<quint16>(m_is64 ? 0x36 : 0x2A);
        const auto count16 = read<quint16>(m_is64 ? 0x38 : 0x2C);
        const quint64 minimumSize = m_is64 ? 0x38 : 0x20;
        if (!table || *table == 0 || !entrySize || *entrySize < minimumSize || !count16)
            return std::nullopt;
        const quint64 count = boundedCount(*table, *count16, *entrySize);
        for (quint64 i = 0; i < count; ++i) {
            const quint64 at = *table + i * *entrySize;
            if (read<quint32>(at) != kElfNoteSegment)
                continue;
            const auto offset = address(at + (m_is64 ? 0x08 : 0x04));
            const auto size = address(at + (m_is64 ? 0x20 : 0x10));
            const auto alignment = address(at + (m_is64 ? 0x30 : 0x1C));
            if (!offset || !size || !alignment)
                continue;
            if (auto note = findNote(*offset, *size, *alignment))
                return note;
            // Some linkers (mold) put 4-aligned notes into the one 8-aligned segment too.
            if (*alignment == 8)
                if (auto note = findNote(*offset, *size, 4))
                    return note;
        }
        return std::nullopt;
    }

    // Walks the notes in [offset, offset + size): namesz, descsz, type, the name and the
    // description, each padded to the notes' alignment (4, or 8 for 8-aligned notes).
    std::optional<Bytes> findNote(quint64 offset, quint64 size, quint64 alignment) const
    {
        const auto notes = m_file.slice(offset, size);
        if (!notes)
            return std::nullopt;
        const quint64 padding = alignment == 8 ? 8 : 4;
        for (quint64 at = 0; notes->has(at, 12);) {
            const quint64 nameSize = *notes->read<quint32>(at, m_bigEndian);
            const quint64 descSize = *notes->read<quint32>(at + 4, m_bigEndian);
            const quint32 type = *notes->read<quint32>(at + 8, m_bigEndian);
            const quint64 name = at + 12;
            const quint64 desc = name + alignUp(nameSize, padding);
            if (!notes->has(name, nameSize) || !notes->has(desc, descSize))
                return std::nullopt;
            if (type == kNoteTypeVersion && nameSize == sizeof(kNoteOwner)
                && std::memcmp(notes->data() + name, kNoteOwner, sizeof(kNoteOwner)) == 0)
                return notes->slice(desc, descSize);
            at = desc + alignUp(descSize, padding);
        }
        return std::nullopt;
    }

    Bytes m_file;
    bool m_is64 = false;
    bool m_bigEndian = false;
};

Parsed readElf(Bytes file)
{
    Parsed parsed;
    parsed.format = ExeVersionInfo::Format::Elf;
    ElfImage image(file);
    if (!image.readHeader())
        return parsed;
    const auto note = image.versionNote();
    if (!note)
        return parsed;

    QByteArray text(reinterpret_cast<const char *>(note->data()), qsizetype(note->size()));
    if (const qsizetype zero = text.indexOf('\0'); zero >= 0)
        text.truncate(zero);
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        parsed.entries.append({QString::fromUtf8(line.first(equals)), QString::fromUtf8(line.sliced(equals + 1))});
    }
    return parsed;
}

Parsed parse(Bytes file)
{
    if (file.startsWith("MZ", 2))
        return readPe(file);
    if (file.startsWith("\x7f" "ELF", 4))
        return readElf(file);
    return {};
}

} // namespace

ExeVersionInfo ExeVersionInfo::fromData(QByteArrayView data)
{
    Parsed parsed = parse(Bytes(reinterpret_cast<const uchar *>(data.data()), quint64(data.size())));
    ExeVersionInfo info;
    info.m_format = parsed.format;
    info.m_language = std::move(parsed.language);
    info.m_entries = std::move(parsed.entries);
    return info;
}

ExeVersionInfo ExeVersionInfo::fromFile(const QString &fileName)
{
    // Only regular files: opening a FIFO or a device could block or never end.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return {};
    if (const uchar *mapped = file.map(0, file.size()))
        return fromData(QByteArrayView(mapped, file.size()));
    // Some file systems cannot map; then read it, up to a size that a version lookup
    // may reasonably cost.
    constexpr qint64 readLimit = qint64(256) << 20;
    if (file.size() > readLimit)
        return {};
    const QByteArray bytes = file.readAll();
    return fromData(bytes);
}

const ExeVersionInfo::Entry *ExeVersionInfo::find(QStringView name) const
{
    for (const Entry &entry : m_entries) {
        if (QStringView(entry.first).compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

QString ExeVersionInfo::value(QStringView name) const
{
    const Entry *entry = find(name);
    return entry ? entry->second : QString();
}

bool ExeVersionInfo::contains(QStringView name) const
{
    return find(name) != nullptr;
}

} // namespace platform
