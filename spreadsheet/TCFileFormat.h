#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;

/// The compound file format itself: the sector allocation tables, the directory with
/// its red-black trees, and the placement of big and small streams. TCFile and its
/// items sit on top of this and never touch raw sectors.
namespace cfb {

/// Entry ids in one document: directory entry indexes of an opened file, node indexes
/// of a new one. The root is always 0.
using EntryId = quint32;
constexpr EntryId NoEntry = 0xFFFFFFFFu;

/// The file's bytes are not a usable compound file (or one element of it is not).
/// TCFile turns this into the ECFileError code that fits the operation.
class Malformed : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Random access to the bytes of an opened compound file.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual qint64 Size() const = 0;
    /// Reads up to len bytes at offset; returns how many arrived (0 past the end).
    virtual qint64 ReadAt(qint64 offset, char *data, qint64 len) = 0;
};

/// Reads from an already opened device that supports seeking (a QFile).
std::unique_ptr<ByteSource> MakeDeviceSource(QIODevice *device);
/// Reads from its own (shared, never modified) copy of the bytes.
std::unique_ptr<ByteSource> MakeMemorySource(QByteArray bytes);

/// One open stream element.
class StreamHandle
{
public:
    virtual ~StreamHandle() = default;
    virtual qint64 Size() const = 0;
    /// Copies up to len bytes from pos; returns the count (0 at or after the end).
    virtual qint64 ReadAt(qint64 pos, char *data, qint64 len) = 0;
    /// Writes len bytes at pos, growing the stream (a gap reads as zeros); returns the
    /// count written, 0 for a stream that is read-only.
    virtual qint64 WriteAt(qint64 pos, const char *data, qint64 len) = 0;
    /// Makes bytes the whole stream, sharing them rather than copying; false for a
    /// stream that is read-only or can't hold that many.
    virtual bool Assign(QByteArray bytes)
    {
        Q_UNUSED(bytes);
        return false;
    }
};

struct Element
{
    QString name;
    bool isStorage = false;
    EntryId id = NoEntry;
};

/// Orders sibling names the way the directory's trees must be sorted: shorter names
/// first, names of equal length by their upper-cased UTF-16 units.
int CompareNames(const QString &a, const QString &b);

/// Whether a name may be stored as an element name (1..31 units, none of / \ : !).
bool IsValidElementName(const QString &name);

/// A compound file: either opened from existing bytes (read-only) or new (built in
/// memory and written out in one piece by Save).
class Document
{
public:
    virtual ~Document() = default;

    /// Parses the header, the allocation tables and the directory; throws Malformed.
    static std::unique_ptr<Document> Open(std::unique_ptr<ByteSource> source);
    static std::unique_ptr<Document> CreateNew();

    /// The elements of a storage, in directory order. Throws Malformed when the
    /// storage's tree is damaged (loops, shared entries, links out of range).
    virtual std::vector<Element> Children(EntryId storage) = 0;
    /// Throws Malformed when the stream's sectors can't be followed.
    virtual std::unique_ptr<StreamHandle> OpenStream(EntryId stream) = 0;
    /// A new empty stream; nullptr when the document is read-only, the name is not
    /// allowed or an element of that name exists.
    virtual std::unique_ptr<StreamHandle> CreateStream(EntryId storage, const QString &name) = 0;
    /// A new sub-storage; NoEntry for the same reasons as CreateStream.
    virtual EntryId CreateStorage(EntryId storage, const QString &name) = 0;
    virtual bool IsWritable() const = 0;
    /// Writes the whole compound file to the device; false when the document is
    /// read-only, too large or the device refused a write.
    virtual bool Save(QIODevice &out) = 0;
};

} // namespace cfb
