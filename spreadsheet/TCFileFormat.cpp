/*
 * Reads and writes compound files. An OpenedDocument parses a file's header, allocation table and
 * directory in its constructor, reading from a ByteSource that wraps a device or a byte array, and
 * hands out read-only ChainStream handles that follow each stream's chain of sectors or mini
 * sectors. A NewDocument keeps a tree of nodes holding byte arrays and hands out MemoryStream
 * handles that write into them. Save lays that tree out as a version 3 file with 512-byte sectors
 * in one pass. CompareNames and IsValidElementName supply the name order and name rules used both
 * for sibling lookup and for the directory's red-black trees.
 */
#include "TCFileFormat.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace cfb {

namespace {

// Allocation table markers. kEndOfChain ends a chain, kFreeSector marks an unused sector, and
// kFatSector and kDifatSector mark sectors that hold the table or its index. Sector counts are
// capped at kMaxRegularSector, so no marker passes a range check as a sector number. kNoStream is
// the empty link in directory trees.
constexpr quint32 kEndOfChain = 0xFFFFFFFEu;
constexpr quint32 kFreeSector = 0xFFFFFFFFu;
constexpr quint32 kFatSector = 0xFFFFFFFDu;
constexpr quint32 kDifatSector = 0xFFFFFFFCu;
constexpr quint32 kMaxRegularSector = 0xFFFFFFFAu;
constexpr quint32 kNoStream = 0xFFFFFFFFu;

// Directory entry type bytes. The reader turns any other type into kTypeEmpty, and Children leaves
// such entries out of its result.
constexpr quint8 kTypeEmpty = 0;
constexpr quint8 kTypeStorage = 1;
constexpr quint8 kTypeStream = 2;
constexpr quint8 kTypeRoot = 5;
constexpr quint8 kRed = 0;
constexpr quint8 kBlack = 1;

// The header takes one 512-byte block and lists the first 109 allocation table sectors. Streams
// shorter than kMiniCutoff bytes are kept in 64-byte mini sectors inside the mini stream.
// ParseHeaderAndTables refuses a file that does not begin with the eight kSignature bytes.
constexpr int kHeaderSize = 512;
constexpr int kEntrySize = 128;
constexpr int kHeaderFatEntries = 109;
constexpr quint32 kMiniSectorSize = 64;
constexpr quint32 kMiniCutoff = 4096;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Version 3 files hold at most 2 GB; we only ever write that version.
constexpr qint64 kMaxWrittenFileSize = Q_INT64_C(0x7FFFFFFF);

// Little-endian field access at a raw pointer; the caller must make sure the whole field lies
// inside the buffer.
quint16 Le16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 Le32(const char *p) { return qFromLittleEndian<quint32>(p); }
quint64 Le64(const char *p) { return qFromLittleEndian<quint64>(p); }
void Put16(char *p, quint16 v) { qToLittleEndian<quint16>(v, p); }
void Put32(char *p, quint32 v) { qToLittleEndian<quint32>(v, p); }
void Put64(char *p, quint64 v) { qToLittleEndian<quint64>(v, p); }

// Rounds up, e.g. CeilDiv(1000, 512) = 2 and CeilDiv(0, 512) = 0.
quint64 CeilDiv(quint64 a, quint64 b) { return (a + b - 1) / b; }

// Reads through the device's own position and does not own the device, so the device must stay
// open while the source is in use.
class DeviceSource final : public ByteSource
{
public:
    explicit DeviceSource(QIODevice *device) : m_device(device) {}
    qint64 Size() const override { return m_device->size(); }
    // Answers 0 for a negative offset, an empty request, a failed seek or a read error; otherwise
    // answers what the device delivered, which may be short.
    qint64 ReadAt(qint64 offset, char *data, qint64 len) override
    {
        // Streams are mostly read in order: a seek where the device already stands
        // would cost a system call and the device's read buffer.
        if (offset < 0 || len <= 0 || (m_device->pos() != offset && !m_device->seek(offset)))
            return 0;
        const qint64 got = m_device->read(data, len);
        return got < 0 ? 0 : got;
    }

private:
    QIODevice *m_device;
};

// Keeps its own byte array. A read past the end answers 0, and a read across the end is cut at the
// end.
class MemorySource final : public ByteSource
{
public:
    explicit MemorySource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 Size() const override { return m_bytes.size(); }
    qint64 ReadAt(qint64 offset, char *data, qint64 len) override
    {
        if (offset < 0 || len <= 0 || offset >= m_bytes.size())
            return 0;
        const qint64 n = std::min<qint64>(len, m_bytes.size() - offset);
        std::memcpy(data, m_bytes.constData() + offset, size_t(n));
        return n;
    }

private:
    const QByteArray m_bytes;
};

/// A stream whose bytes lie in a chain of equal units (sectors of the file or mini
/// sectors of the mini stream). Runs of consecutive units are read in one call.
class ChainStream final : public StreamHandle
{
public:
    // chain lists the stream's units in stream order. leadingUnits is added to each unit number
    // before scaling: 1 for file sectors, because the header fills the first sector-sized slot,
    // and 0 for mini sectors.
    ChainStream(ByteSource *source, std::vector<quint32> chain, quint64 size, quint32 unit,
                quint32 leadingUnits)
        : m_source(source), m_chain(std::move(chain)), m_size(qint64(size)), m_unit(unit),
          m_leading(leadingUnits)
    {}

    qint64 Size() const override { return m_size; }

    // Merges runs of consecutive units into one source read. With unit 512, chain {7,8,9,20}, pos
    // 600 and len 1200: first is 1 and offset 88, the run grows to unit 9, and 936 bytes are read
    // at (8+1)*512+88 = 4696. The remaining 264 bytes are read at (20+1)*512 = 10752. The chain
    // must cover m_size; OpenStream and LoadMiniStream ensure this by asking FollowChain for
    // exactly that many units.
    qint64 ReadAt(qint64 pos, char *data, qint64 len) override
    {
        if (pos < 0 || len <= 0 || pos >= m_size)
            return 0;
        len = std::min(len, m_size - pos);
        qint64 done = 0;
        while (done < len) {
            const qint64 at = pos + done;
            const size_t first = size_t(at / m_unit);
            const qint64 offset = at % m_unit;
            size_t last = first;
            while (last + 1 < m_chain.size() && m_chain[last + 1] == m_chain[last] + 1
                   && qint64(last + 1 - first) * m_unit - offset < len - done)
                ++last;
            const qint64 n = std::min(qint64(last - first + 1) * m_unit - offset, len - done);
            const qint64 fileOffset = (qint64(m_chain[first]) + m_leading) * m_unit + offset;
            const qint64 got = m_source->ReadAt(fileOffset, data + done, n);
            // Only the file's last sector can be cut short; what is missing reads as zeros.
            if (got < n)
                std::memset(data + done + got, 0, size_t(n - got));
            done += n;
        }
        // Answers the clamped length even when the source came up short, since the shortfall was
        // zero-filled.
        return len;
    }

    // Handles from an opened file are read-only, so a write transfers nothing.
    qint64 WriteAt(qint64, const char *, qint64) override { return 0; }

private:
    ByteSource *m_source;
    std::vector<quint32> m_chain;
    qint64 m_size;
    quint32 m_unit;
    quint32 m_leading;
};

// ---------------------------------------------------------------------------------
// An existing file, read-only.

class OpenedDocument final : public Document
{
public:
    // Parses everything but the mini stream at once, so a malformed file throws Malformed here,
    // before any element is listed.
    explicit OpenedDocument(std::unique_ptr<ByteSource> source);

    std::vector<Element> Children(EntryId storage) override;
    std::unique_ptr<StreamHandle> OpenStream(EntryId stream) override;
    // The document is read-only: creation answers nullptr or NoEntry, and Save answers false.
    std::unique_ptr<StreamHandle> CreateStream(EntryId, const QString &) override { return nullptr; }
    EntryId CreateStorage(EntryId, const QString &) override { return NoEntry; }
    bool IsWritable() const override { return false; }
    bool Save(QIODevice &) override { return false; }

private:
    // The name is decoded from UTF-16. left and right are the entry's siblings in its storage's
    // tree, and child is the root of its own children's tree.
    struct Entry
    {
        QString name;
        quint8 type = kTypeEmpty;
        quint32 left = kNoStream;
        quint32 right = kNoStream;
        quint32 child = kNoStream;
        quint32 start = kEndOfChain;
        quint64 size = 0;
    };

    // Sector id lies at (id+1)*sectorSize, e.g. id 3 with 512-byte sectors at 2048. A short read
    // leaves the tail as zeros.
    QByteArray ReadSector(quint32 id);
    // Concatenates the 32-bit entries of the given sectors in order; each 512-byte sector adds 128
    // entries.
    std::vector<quint32> ReadTable(const std::vector<quint32> &sectors);
    // Follows a chain through table; wanted == 0 follows it to its end marker. A unit
    // met twice (a loop) or outside 0..unitCount-1 makes the file malformed.
    std::vector<quint32> FollowChain(const std::vector<quint32> &table, quint32 start,
                                     quint64 unitCount, quint64 wanted);
    void ParseHeaderAndTables();
    void ParseDirectory(quint32 firstDirSector);
    void LoadMiniStream();

    std::unique_ptr<ByteSource> m_source;
    quint32 m_sectorSize = 512;
    // The number of sectors after the header, counting a partial last one.
    quint64 m_sectorCount = 0;
    quint32 m_miniCutoff = kMiniCutoff;
    quint32 m_firstMiniFatSector = kEndOfChain;
    std::vector<quint32> m_fat;
    std::vector<Entry> m_entries;
    // The storage that listed each entry, so that an entry reachable from two
    // storages (or from itself) is refused instead of being walked forever.
    std::vector<EntryId> m_owner;
    // An entry whose mark equals m_walk was already met in the current Children walk.
    std::vector<quint32> m_seen;
    quint32 m_walk = 0;
    // The same per-walk marks, by unit, for FollowChain.
    std::vector<quint32> m_chainMarks;
    quint32 m_chainWalk = 0;

    // Filled on the first small stream opened, by LoadMiniStream.
    bool m_miniLoaded = false;
    std::vector<quint32> m_miniFat;
    quint64 m_miniSectorCount = 0;
    std::unique_ptr<ByteSource> m_miniSource;
};

OpenedDocument::OpenedDocument(std::unique_ptr<ByteSource> source) : m_source(std::move(source))
{
    ParseHeaderAndTables();
}

QByteArray OpenedDocument::ReadSector(quint32 id)
{
    QByteArray sector(m_sectorSize, '\0');
    m_source->ReadAt((qint64(id) + 1) * m_sectorSize, sector.data(), m_sectorSize);
    return sector;
}

std::vector<quint32> OpenedDocument::ReadTable(const std::vector<quint32> &sectors)
{
    const quint32 perSector = m_sectorSize / 4;
    std::vector<quint32> table;
    table.reserve(sectors.size() * perSector);
    for (quint32 id : sectors) {
        const QByteArray sector = ReadSector(id);
        for (quint32 i = 0; i < perSector; ++i)
            table.push_back(Le32(sector.constData() + 4 * i));
    }
    return table;
}

std::vector<quint32> OpenedDocument::FollowChain(const std::vector<quint32> &table, quint32 start,
                                                 quint64 unitCount, quint64 wanted)
{
    // A chain longer than the available units would have to repeat a unit, so it is refused before
    // the walk.
    if (wanted > unitCount)
        throw Malformed("a chain is longer than the file");
    // Marks of this walk, by unit; a new walk number spares clearing them.
    if (m_chainMarks.size() < table.size())
        m_chainMarks.resize(table.size(), 0);
    ++m_chainWalk;
    std::vector<quint32> chain;
    quint32 current = start;
    // With wanted given, the walk stops after exactly that many units and does not look for the
    // end marker; with wanted 0 it stops at the marker.
    while (wanted ? chain.size() < wanted : current != kEndOfChain) {
        if (current >= unitCount || current >= table.size())
            throw Malformed("a chain points outside the file");
        if (m_chainMarks[current] == m_chainWalk)
            throw Malformed("a chain runs in a loop");
        m_chainMarks[current] = m_chainWalk;
        chain.push_back(current);
        current = table[current];
    }
    return chain;
}

void OpenedDocument::ParseHeaderAndTables()
{
    const qint64 fileSize = m_source->Size();
    if (fileSize < kHeaderSize)
        throw Malformed("shorter than a header");
    char header[kHeaderSize];
    if (m_source->ReadAt(0, header, kHeaderSize) != kHeaderSize)
        throw Malformed("header can't be read");
    if (std::memcmp(header, kSignature, sizeof kSignature) != 0)
        throw Malformed("no compound file signature");
    if (Le16(header + 0x1C) != 0xFFFE)
        throw Malformed("unknown byte order");
    const quint16 sectorShift = Le16(header + 0x1E);
    if (sectorShift != 9 && sectorShift != 12)
        throw Malformed("unsupported sector size");
    if (Le16(header + 0x20) != 6)
        throw Malformed("unsupported mini sector size");
    m_sectorSize = 1u << sectorShift;
    // e.g. a 5000-byte file with 512-byte sectors has CeilDiv(4488, 512) = 9 sectors. The partial
    // last one counts, and ChainStream zero-fills what it lacks.
    m_sectorCount = fileSize > m_sectorSize ? CeilDiv(quint64(fileSize - m_sectorSize), m_sectorSize) : 0;
    m_sectorCount = std::min<quint64>(m_sectorCount, kMaxRegularSector);

    const quint32 fatCount = Le32(header + 0x2C);
    const quint32 firstDirSector = Le32(header + 0x30);
    m_miniCutoff = Le32(header + 0x38);
    m_firstMiniFatSector = Le32(header + 0x3C);
    quint32 nextDifat = Le32(header + 0x44);
    if (fatCount > m_sectorCount)
        throw Malformed("more allocation table sectors than the file has");

    std::vector<quint32> fatSectors;
    fatSectors.reserve(fatCount);
    // The first up to 109 table sector numbers come from the header at 0x4C.
    for (int i = 0; i < kHeaderFatEntries && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(Le32(header + 0x4C + 4 * i));
    std::unordered_set<quint32> difatSeen;
    // The rest come from the index chain. In each index sector all slots but the last hold sector
    // numbers (127 for 512-byte sectors), and the last slot links to the next index sector.
    // difatSeen catches a chain that loops.
    while (fatSectors.size() < fatCount) {
        if (nextDifat >= m_sectorCount || !difatSeen.insert(nextDifat).second)
            throw Malformed("the allocation table index leaves the file or loops");
        const QByteArray sector = ReadSector(nextDifat);
        const quint32 perSector = m_sectorSize / 4 - 1;
        for (quint32 i = 0; i < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(Le32(sector.constData() + 4 * i));
        nextDifat = Le32(sector.constData() + 4 * perSector);
    }
    // Each table sector is checked before reading, so ReadTable never reads outside the counted
    // sectors.
    for (quint32 id : fatSectors)
        if (id >= m_sectorCount)
            throw Malformed("an allocation table sector lies outside the file");
    m_fat = ReadTable(fatSectors);
    ParseDirectory(firstDirSector);
}

void OpenedDocument::ParseDirectory(quint32 firstDirSector)
{
    // The directory chain is followed to its end marker. A 512-byte sector holds 4 entries and a
    // 4096-byte sector holds 32.
    const std::vector<quint32> chain = FollowChain(m_fat, firstDirSector, m_sectorCount, 0);
    const quint32 perSector = m_sectorSize / kEntrySize;
    const bool version3 = m_sectorSize == 512;
    m_entries.reserve(chain.size() * perSector);
    for (quint32 id : chain) {
        const QByteArray sector = ReadSector(id);
        for (quint32 i = 0; i < perSector; ++i) {
            const char *p = sector.constData() + i * kEntrySize;
            Entry e;
            // The length field counts bytes including the terminator and is clamped to 64 bytes,
            // i.e. at most 32 UTF-16 units. Decoding also stops at the first zero unit.
            const int units = std::min<int>(Le16(p + 64), 64) / 2;
            for (int u = 0; u < units; ++u) {
                const quint16 c = Le16(p + 2 * u);
                if (c == 0)
                    break;
                e.name.append(QChar(c));
            }
            e.type = quint8(p[66]);
            if (e.type != kTypeStorage && e.type != kTypeStream && e.type != kTypeRoot)
                e.type = kTypeEmpty;
            e.left = Le32(p + 68);
            e.right = Le32(p + 72);
            e.child = Le32(p + 76);
            e.start = Le32(p + 116);
            // Version 3 writers may leave garbage in the high half of the size.
            e.size = version3 ? (Le64(p + 120) & 0xFFFFFFFFu) : Le64(p + 120);
            m_entries.push_back(e);
        }
    }
    // Entry 0 must be the root, since Children and LoadMiniStream rely on that index.
    if (m_entries.empty() || m_entries[0].type != kTypeRoot)
        throw Malformed("no root entry");
    // m_owner outlives single walks; m_seen is only compared against the walk number.
    m_owner.assign(m_entries.size(), NoEntry);
    m_seen.assign(m_entries.size(), 0);
}

// Walks the storage's sibling tree in order, without recursion, using an explicit stack. The
// result comes in tree order, and empty entries are skipped while their links are still followed.
std::vector<Element> OpenedDocument::Children(EntryId storage)
{
    if (storage >= m_entries.size()
        || (m_entries[storage].type != kTypeStorage && m_entries[storage].type != kTypeRoot))
        throw Malformed("not a storage");
    // In-order walk of the storage's tree; every entry may be met once per walk and
    // may belong to one storage only.
    ++m_walk;
    std::vector<Element> result;
    std::vector<quint32> stack;
    quint32 node = m_entries[storage].child;
    while (node != kNoStream || !stack.empty()) {
        while (node != kNoStream) {
            // Entry 0 is the root and can't be anyone's child. Meeting a node twice in one walk
            // means the links form a loop.
            if (node >= m_entries.size() || node == 0 || m_seen[node] == m_walk)
                throw Malformed("a directory tree link is out of range or loops");
            // An owner recorded by an earlier call stays set, so a later storage that reaches the
            // same entry is refused.
            if (m_owner[node] != NoEntry && m_owner[node] != storage)
                throw Malformed("a directory entry belongs to two storages");
            m_seen[node] = m_walk;
            m_owner[node] = storage;
            stack.push_back(node);
            node = m_entries[node].left;
        }
        node = stack.back();
        stack.pop_back();
        const Entry &e = m_entries[node];
        if (e.type == kTypeStorage || e.type == kTypeStream)
            result.push_back({e.name, e.type == kTypeStorage, node});
        node = e.right;
    }
    return result;
}

// The root entry's start and size describe the mini stream, which is kept in ordinary sectors. It
// is read into memory in full, and its mini sectors are then addressed through the mini allocation
// table. If this throws, m_miniLoaded stays false and the next small stream tries again.
void OpenedDocument::LoadMiniStream()
{
    if (m_miniLoaded)
        return;
    const quint64 size = m_entries[0].size;
    if (size > m_sectorCount * m_sectorSize)
        throw Malformed("the mini stream is larger than the file");
    const std::vector<quint32> chain =
        FollowChain(m_fat, m_entries[0].start, m_sectorCount, CeilDiv(size, m_sectorSize));
    QByteArray bytes(qsizetype(size), '\0');
    ChainStream(m_source.get(), chain, size, m_sectorSize, 1).ReadAt(0, bytes.data(), qint64(size));
    // The header's end marker means no mini table; every small stream's chain then fails
    // FollowChain's range check.
    const std::vector<quint32> miniFatChain =
        m_firstMiniFatSector == kEndOfChain ? std::vector<quint32>()
                                            : FollowChain(m_fat, m_firstMiniFatSector, m_sectorCount, 0);
    m_miniFat = ReadTable(miniFatChain);
    // e.g. a 200-byte mini stream gives CeilDiv(200, 64) = 4 mini sectors.
    m_miniSectorCount = CeilDiv(quint64(bytes.size()), kMiniSectorSize);
    m_miniSource = MakeMemorySource(std::move(bytes));
    m_miniLoaded = true;
}

// The handle points at a source owned by the document, so it must not outlive the document.
std::unique_ptr<StreamHandle> OpenedDocument::OpenStream(EntryId stream)
{
    if (stream >= m_entries.size() || m_entries[stream].type != kTypeStream)
        throw Malformed("not a stream");
    const Entry &e = m_entries[stream];
    if (e.size > m_sectorCount * m_sectorSize)
        throw Malformed("a stream is larger than the file");
    // The cutoff is the header's value, not kMiniCutoff, so a file may set its own.
    if (e.size < m_miniCutoff) {
        LoadMiniStream();
        auto chain = FollowChain(m_miniFat, e.start, m_miniSectorCount, CeilDiv(e.size, kMiniSectorSize));
        return std::make_unique<ChainStream>(m_miniSource.get(), std::move(chain), e.size,
                                             kMiniSectorSize, 0);
    }
    auto chain = FollowChain(m_fat, e.start, m_sectorCount, CeilDiv(e.size, m_sectorSize));
    return std::make_unique<ChainStream>(m_source.get(), std::move(chain), e.size, m_sectorSize, 1);
}

// ---------------------------------------------------------------------------------
// A new file, built in memory.

class NewDocument final : public Document
{
public:
    // Node 0 is the root storage. Ids are indexes into m_nodes, and nodes are never removed.
    NewDocument() { m_nodes.push_back({QStringLiteral("Root Entry"), true, {}, {}}); }

    std::vector<Element> Children(EntryId storage) override;
    std::unique_ptr<StreamHandle> OpenStream(EntryId stream) override;
    std::unique_ptr<StreamHandle> CreateStream(EntryId storage, const QString &name) override;
    EntryId CreateStorage(EntryId storage, const QString &name) override;
    bool IsWritable() const override { return true; }
    bool Save(QIODevice &out) override;

private:
    // children stays in creation order. data holds a stream's bytes and stays empty for a storage.
    struct Node
    {
        QString name;
        bool storage = false;
        QByteArray data;
        std::vector<EntryId> children;
    };

    class MemoryStream;
    EntryId AddNode(EntryId parent, const QString &name, bool storage);

    std::vector<Node> m_nodes;
};

// Reaches its node by document and index on each call rather than by a reference to the node, so
// it stays valid when m_nodes grows and reallocates.
class NewDocument::MemoryStream final : public StreamHandle
{
public:
    MemoryStream(NewDocument *doc, EntryId id) : m_doc(doc), m_id(id) {}
    qint64 Size() const override { return m_doc->m_nodes[m_id].data.size(); }
    qint64 ReadAt(qint64 pos, char *data, qint64 len) override
    {
        const QByteArray &bytes = m_doc->m_nodes[m_id].data;
        if (pos < 0 || len <= 0 || pos >= bytes.size())
            return 0;
        const qint64 n = std::min<qint64>(len, bytes.size() - pos);
        std::memcpy(data, bytes.constData() + pos, size_t(n));
        return n;
    }
    // Writes are capped at kMaxWrittenFileSize. Writing at the end appends. Writing beyond the end
    // zero-fills the gap, e.g. size 10 with pos 20 and len 5 resizes to 25 and leaves bytes 10..19
    // zero.
    qint64 WriteAt(qint64 pos, const char *data, qint64 len) override
    {
        QByteArray &bytes = m_doc->m_nodes[m_id].data;
        if (pos < 0 || len <= 0 || pos >= kMaxWrittenFileSize)
            return 0;
        len = std::min(len, kMaxWrittenFileSize - pos);
        if (pos == bytes.size()) {
            bytes.append(data, len);
            return len;
        }
        if (pos + len > bytes.size())
            bytes.resize(pos + len, '\0');
        std::memcpy(bytes.data() + pos, data, size_t(len));
        return len;
    }
    // Takes the array without copying; above the limit it answers false and leaves the stream as
    // it was.
    bool Assign(QByteArray bytes) override
    {
        if (bytes.size() > kMaxWrittenFileSize)
            return false;
        m_doc->m_nodes[m_id].data = std::move(bytes);
        return true;
    }

private:
    NewDocument *m_doc;
    EntryId m_id;
};

// Lists children in creation order, unlike an opened file, which lists them in tree order.
std::vector<Element> NewDocument::Children(EntryId storage)
{
    std::vector<Element> result;
    if (storage >= m_nodes.size() || !m_nodes[storage].storage)
        throw Malformed("not a storage");
    for (EntryId id : m_nodes[storage].children)
        result.push_back({m_nodes[id].name, m_nodes[id].storage, id});
    return result;
}

std::unique_ptr<StreamHandle> NewDocument::OpenStream(EntryId stream)
{
    if (stream >= m_nodes.size() || m_nodes[stream].storage)
        throw Malformed("not a stream");
    return std::make_unique<MemoryStream>(this, stream);
}

// Answers NoEntry for a parent that isn't a storage, a name IsValidElementName refuses, or a name
// equal to a sibling's under CompareNames, which ignores case.
EntryId NewDocument::AddNode(EntryId parent, const QString &name, bool storage)
{
    if (parent >= m_nodes.size() || !m_nodes[parent].storage || !IsValidElementName(name))
        return NoEntry;
    for (EntryId sibling : m_nodes[parent].children)
        if (CompareNames(m_nodes[sibling].name, name) == 0)
            return NoEntry;
    const EntryId id = EntryId(m_nodes.size());
    m_nodes.push_back({name, storage, {}, {}});
    m_nodes[parent].children.push_back(id);
    return id;
}

std::unique_ptr<StreamHandle> NewDocument::CreateStream(EntryId storage, const QString &name)
{
    const EntryId id = AddNode(storage, name, false);
    if (id == NoEntry)
        return nullptr;
    return std::make_unique<MemoryStream>(this, id);
}

EntryId NewDocument::CreateStorage(EntryId storage, const QString &name)
{
    return AddNode(storage, name, true);
}

/// Lays the sectors out in one pass, in file order: big streams, the mini stream,
/// the mini allocation table, the directory, the allocation table and its index.
bool NewDocument::Save(QIODevice &out)
{
    // Only 512-byte sectors are written, which keeps files to version 3.
    constexpr quint32 ss = 512;
    constexpr quint32 perFat = ss / 4;

    // Directory order: the root first, then depth first.
    std::vector<EntryId> order;
    std::vector<quint32> dirIndex(m_nodes.size(), kNoStream);
    std::vector<EntryId> pending{0};
    while (!pending.empty()) {
        const EntryId id = pending.back();
        pending.pop_back();
        dirIndex[id] = quint32(order.size());
        order.push_back(id);
        const auto &children = m_nodes[id].children;
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }

    // An empty stream gets the end marker, a small one consecutive mini sectors, and a large one
    // consecutive file sectors. e.g. a 150-byte stream with 5 mini sectors already used starts at
    // 5 and pushes 6, 7 and the end marker at indexes 5 to 7.
    std::vector<quint32> start(m_nodes.size(), 0);
    std::vector<quint32> miniFat;
    quint64 miniSectors = 0;
    quint64 cursor = 0;
    // Each region is one chain of consecutive sectors, linked later in the allocation table.
    std::vector<std::pair<quint64, quint64>> regions; // first sector, sector count
    for (EntryId id : order) {
        const Node &n = m_nodes[id];
        if (n.storage)
            continue;
        const quint64 size = quint64(n.data.size());
        if (size == 0) {
            start[id] = kEndOfChain;
        } else if (size < kMiniCutoff) {
            const quint64 count = CeilDiv(size, kMiniSectorSize);
            start[id] = quint32(miniSectors);
            for (quint64 i = 1; i < count; ++i)
                miniFat.push_back(quint32(miniSectors + i));
            miniFat.push_back(kEndOfChain);
            miniSectors += count;
        } else {
            const quint64 count = CeilDiv(size, ss);
            start[id] = quint32(cursor);
            regions.push_back({cursor, count});
            cursor += count;
        }
    }
    const quint64 miniStreamSize = miniSectors * kMiniSectorSize;
    const quint64 miniStreamStart = cursor;
    const quint64 miniStreamSectors = CeilDiv(miniStreamSize, ss);
    if (miniStreamSectors)
        regions.push_back({cursor, miniStreamSectors});
    cursor += miniStreamSectors;
    const quint64 miniFatStart = cursor;
    const quint64 miniFatSectors = CeilDiv(miniFat.size(), perFat);
    if (miniFatSectors)
        regions.push_back({cursor, miniFatSectors});
    cursor += miniFatSectors;
    const quint64 dirStart = cursor;
    const quint64 dirSectors = CeilDiv(order.size(), ss / kEntrySize);
    regions.push_back({cursor, dirSectors});
    cursor += dirSectors;

    // The allocation table covers itself and its index sectors.
    quint64 fatSectors = CeilDiv(cursor, perFat);
    quint64 difatSectors = 0;
    for (;;) {
        // Table sectors beyond the header's 109 are listed in index sectors of 127 numbers each.
        difatSectors = fatSectors <= quint64(kHeaderFatEntries)
                           ? 0 : CeilDiv(fatSectors - kHeaderFatEntries, perFat - 1);
        if (cursor + fatSectors + difatSectors <= fatSectors * perFat)
            break;
        ++fatSectors;
    }
    const quint64 fatStart = cursor;
    const quint64 difatStart = fatStart + fatSectors;
    const quint64 total = difatStart + difatSectors;
    // The + 1 counts the header block.
    if (qint64(total + 1) * ss > kMaxWrittenFileSize)
        return false;

    std::vector<quint32> fat(size_t(fatSectors * perFat), kFreeSector);
    // Links each region's sectors in sequence and ends it with the end marker.
    for (const auto &[first, count] : regions) {
        for (quint64 i = 0; i + 1 < count; ++i)
            fat[first + i] = quint32(first + i + 1);
        fat[first + count - 1] = kEndOfChain;
    }
    for (quint64 i = 0; i < fatSectors; ++i)
        fat[fatStart + i] = kFatSector;
    for (quint64 i = 0; i < difatSectors; ++i)
        fat[difatStart + i] = kDifatSector;

    // Directory entries, with every storage's children in a red-black tree.
    QByteArray dir(qsizetype(dirSectors * ss), '\0');
    auto entry = [&](quint32 index) { return dir.data() + index * kEntrySize; };
    // Unused slots past the last entry keep type zero (empty) and get empty links.
    for (quint32 i = quint32(order.size()); i < dirSectors * (ss / kEntrySize); ++i) {
        Put32(entry(i) + 68, kNoStream);
        Put32(entry(i) + 72, kNoStream);
        Put32(entry(i) + 76, kNoStream);
    }
    std::vector<quint32> childTree(m_nodes.size(), kNoStream);
    for (EntryId id : order) {
        const Node &n = m_nodes[id];
        if (!n.storage)
            continue;
        std::vector<EntryId> sorted = n.children;
        // Siblings are sorted by CompareNames (shorter names first, then case-insensitive), the
        // order the reader's trees expect.
        std::sort(sorted.begin(), sorted.end(), [&](EntryId a, EntryId b) {
            return CompareNames(m_nodes[a].name, m_nodes[b].name) < 0;
        });
        const size_t count = sorted.size();
        // A tree built from midpoints has all its empty links on the last two levels;
        // colouring the deepest level red (unless it is full) keeps every path's
        // black count equal.
        int height = 0;
        while ((size_t(2) << height) <= count)
            ++height;
        const bool full = ((count + 1) & count) == 0;
        // Takes the midpoint of each range as the subtree root, so both halves differ in size by
        // at most one.
        auto build = [&](auto &&self, size_t lo, size_t hi, int depth) -> quint32 {
            if (lo >= hi)
                return kNoStream;
            const size_t mid = lo + (hi - lo) / 2;
            const quint32 index = dirIndex[sorted[mid]];
            char *p = entry(index);
            p[67] = char(!full && depth == height ? kRed : kBlack);
            Put32(p + 68, self(self, lo, mid, depth + 1));
            Put32(p + 72, self(self, mid + 1, hi, depth + 1));
            return index;
        };
        childTree[id] = build(build, 0, count, 0);
    }
    // Names are written as UTF-16 units, with the length in bytes including the terminator: "Book"
    // gives 10. IsValidElementName's limit of 31 keeps the name inside the 64-byte field.
    for (EntryId id : order) {
        const Node &n = m_nodes[id];
        char *p = entry(dirIndex[id]);
        for (qsizetype u = 0; u < n.name.size(); ++u)
            Put16(p + 2 * u, n.name.at(u).unicode());
        Put16(p + 64, quint16((n.name.size() + 1) * 2));
        p[66] = char(id == 0 ? kTypeRoot : n.storage ? kTypeStorage : kTypeStream);
        // The root has no siblings and is black.
        if (id == 0) {
            p[67] = char(kBlack);
            Put32(p + 68, kNoStream);
            Put32(p + 72, kNoStream);
        }
        Put32(p + 76, n.storage ? childTree[id] : kNoStream);
        // The root entry's start and size describe the mini stream; a file without small streams
        // gets the end marker and size 0.
        if (id == 0) {
            Put32(p + 116, miniStreamSectors ? quint32(miniStreamStart) : kEndOfChain);
            Put64(p + 120, miniStreamSize);
        } else if (!n.storage) {
            Put32(p + 116, start[id]);
            Put64(p + 120, quint64(n.data.size()));
        }
    }

    QByteArray header(kHeaderSize, '\0');
    char *h = header.data();
    std::memcpy(h, kSignature, sizeof kSignature);
    Put16(h + 0x18, 0x003E);
    Put16(h + 0x1A, 3);
    Put16(h + 0x1C, 0xFFFE);
    Put16(h + 0x1E, 9);
    Put16(h + 0x20, 6);
    Put32(h + 0x2C, quint32(fatSectors));
    Put32(h + 0x30, quint32(dirStart));
    Put32(h + 0x38, kMiniCutoff);
    Put32(h + 0x3C, miniFatSectors ? quint32(miniFatStart) : kEndOfChain);
    Put32(h + 0x40, quint32(miniFatSectors));
    Put32(h + 0x44, difatSectors ? quint32(difatStart) : kEndOfChain);
    Put32(h + 0x48, quint32(difatSectors));
    // Lists the first 109 table sectors and marks the rest of the slots free.
    for (int i = 0; i < kHeaderFatEntries; ++i)
        Put32(h + 0x4C + 4 * i, quint64(i) < fatSectors ? quint32(fatStart + i) : kFreeSector);

    // ok holds the first write failure, and each later write is skipped.
    bool ok = true;
    auto write = [&](const char *data, qint64 len) {
        if (ok && len > 0)
            ok = out.write(data, len) == len;
    };
    const QByteArray zeros(ss, '\0');
    // Pads to the next multiple of unit, e.g. 600 written with unit 512 gives 424 zeros; an exact
    // multiple gives none.
    auto pad = [&](qint64 written, qint64 unit) {
        const qint64 rest = (unit - written % unit) % unit;
        write(zeros.constData(), rest);
    };
    write(header.constData(), header.size());
    // Large streams are written in the same order as their sectors were assigned, so each start
    // matches its place in the file.
    for (EntryId id : order) {
        const Node &n = m_nodes[id];
        if (!n.storage && n.data.size() >= qsizetype(kMiniCutoff)) {
            write(n.data.constData(), n.data.size());
            pad(n.data.size(), ss);
        }
    }
    // Small streams are written padded to 64 bytes in their mini sector order, forming the mini
    // stream, which is then padded to a whole sector.
    for (EntryId id : order) {
        const Node &n = m_nodes[id];
        if (!n.storage && n.data.size() > 0 && n.data.size() < qsizetype(kMiniCutoff)) {
            write(n.data.constData(), n.data.size());
            pad(n.data.size(), kMiniSectorSize);
        }
    }
    pad(qint64(miniStreamSize), ss);

    // Fills all sectors of the table, with filler after the entries.
    auto writeTable = [&](const std::vector<quint32> &table, quint64 sectors, quint32 filler) {
        QByteArray bytes(qsizetype(sectors * ss), '\0');
        for (quint64 i = 0; i < sectors * perFat; ++i)
            Put32(bytes.data() + 4 * i, i < table.size() ? table[i] : filler);
        write(bytes.constData(), bytes.size());
    };
    writeTable(miniFat, miniFatSectors, kFreeSector);
    write(dir.constData(), dir.size());
    writeTable(fat, fatSectors, kFreeSector);
    // Each index sector lists 127 table sectors, counting from the 110th, and ends with a link to
    // the next index sector or the end marker.
    if (difatSectors) {
        std::vector<quint32> difat;
        for (quint64 s = 0; s < difatSectors; ++s) {
            for (quint64 i = 0; i < perFat - 1; ++i) {
                const quint64 fatIndex = kHeaderFatEntries + s * (perFat - 1) + i;
                difat.push_back(fatIndex < fatSectors ? quint32(fatStart + fatIndex) : kFreeSector);
            }
            difat.push_back(s + 1 < difatSectors ? quint32(difatStart + s + 1) : kEndOfChain);
        }
        writeTable(difat, difatSectors, kFreeSector);
    }
    return ok;
}

} // namespace

std::unique_ptr<ByteSource> MakeDeviceSource(QIODevice *device)
{
    return std::make_unique<DeviceSource>(device);
}

std::unique_ptr<ByteSource> MakeMemorySource(QByteArray bytes)
{
    return std::make_unique<MemorySource>(std::move(bytes));
}

// Shorter names sort first; names of equal length are compared unit by unit after upper-casing. So
// "Zz" sorts before "abc", and "Book" equals "BOOK".
int CompareNames(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a.at(i).toUpper().unicode();
        const char16_t y = b.at(i).toUpper().unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Accepts 1 to 31 UTF-16 units without '/', '\\', ':', '!' or NUL.
bool IsValidElementName(const QString &name)
{
    if (name.isEmpty() || name.size() > 31)
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c.unicode() == 0)
            return false;
    return true;
}

// The constructor parses at once, so a malformed source throws Malformed here.
std::unique_ptr<Document> Document::Open(std::unique_ptr<ByteSource> source)
{
    return std::make_unique<OpenedDocument>(std::move(source));
}

std::unique_ptr<Document> Document::CreateNew()
{
    return std::make_unique<NewDocument>();
}

} // namespace cfb
