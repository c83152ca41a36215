#pragma once

#include "TCFileFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;
class QFile;
class QSaveFile;
class TCFile;

enum TCFileCreateMode : int {
    cfCreateNew = 0,         ///< a new compound file on disk, replacing one of that name
    cfCreateFromFile = 1,    ///< an existing file on disk, opened read-only
    cfCreateNewInMemory = 2, ///< a new compound file in memory
};

enum TCFileErrorCode : quint8 {
    ECFILE_CREATE_DOCFILE = 0,
    ECFILE_CREATE_STREAM = 1,
    ECFILE_CREATE_STORAGE = 2,
    ECFILE_OPEN_DOCFILE = 3,
    ECFILE_OPEN_STREAM = 4,
    ECFILE_OPEN_STORAGE = 5,
    ECFILE_STREAM_SETPOSITION = 6,
    ECFILE_COMMIT_STORAGE = 7,
};

/// A compound file could not be created, opened, read or written; the message is
/// fixed per code.
class ECFileError : public std::runtime_error
{
public:
    explicit ECFileError(TCFileErrorCode code);
    /// The code's message followed by what it concerns (the file and the cause).
    ECFileError(TCFileErrorCode code, const QString &detail);
    TCFileErrorCode ErrorCode() const { return m_errorCode; }
    QString Message() const { return QString::fromUtf8(what()); }
    static QString MessageOf(TCFileErrorCode code);

private:
    TCFileErrorCode m_errorCode;
};

/// An element of a compound file: a storage or a stream.
class TCFileItem
{
public:
    virtual ~TCFileItem() = default;
    TCFileItem(const TCFileItem &) = delete;
    TCFileItem &operator=(const TCFileItem &) = delete;

    /// The element's name in the library's code page.
    const QByteArray &Name() const { return m_name; }
    void SetName(const QByteArray &name) { m_name = name; }

    virtual bool IsStorage() const = 0;

protected:
    explicit TCFileItem(const QByteArray &name = {}) : m_name(name) {}

private:
    QByteArray m_name;
};

/// A stream element: bytes with a position. Streams of a file opened from disk or
/// from a copy of a stream are read-only (writes transfer nothing).
class TCFileStream : public TCFileItem
{
public:
    TCFileStream(const QByteArray &name, std::unique_ptr<cfb::StreamHandle> stream);
    bool IsStorage() const override { return false; }

    /// Reads up to count bytes at the position; answers how many arrived.
    qint64 Read(void *buffer, qint64 count);
    /// Writes count bytes at the position; answers how many were written.
    qint64 Write(const void *buffer, qint64 count);
    /// Moves the position: origin 0 from the start, 1 from the position, 2 from the
    /// end. A target before the start leaves the position alone. Answers the position.
    qint64 Seek(qint64 offset, int origin);
    qint64 Size() const;
    qint64 Position() const { return m_position; }
    /// Throws ECFileError ECFILE_STREAM_SETPOSITION when the position can't be taken.
    void SetPosition(qint64 position);

    bool WriteByte(quint8 value);
    bool WriteWord(quint16 value);
    bool WriteDWord(quint32 value);
    /// False for a null buffer or when fewer than size bytes were written.
    bool WriteBytes(const void *buffer, qint64 size);
    /// Makes bytes the whole stream and moves to its end, as writing them to an empty
    /// stream would, without a copy of them (a workbook stream is tens of megabytes);
    /// false, changing nothing, for a read-only stream.
    bool AssignBytes(QByteArray bytes);
    bool ReadWord(quint16 &value);
    bool ReadDWord(quint32 &value);
    /// False for a null buffer or when fewer than size bytes remain; the part of the
    /// buffer that received nothing is zero-filled.
    bool ReadBytes(void *buffer, qint64 size);

private:
    std::unique_ptr<cfb::StreamHandle> m_stream;
    qint64 m_position = 0;
};

/// A storage element (a folder) and the items found or created in it, in the order
/// they were enumerated or created.
class TCFileStorage : public TCFileItem
{
public:
    TCFileStorage() = default;
    /// A storage item with a name and no storage behind it yet.
    explicit TCFileStorage(const QByteArray &name) : TCFileItem(name) {}
    ~TCFileStorage() override;
    bool IsStorage() const override { return true; }

    /// Frees the current children, takes the storage and lists its elements into new
    /// children (sub-storages recursively). Throws ECFILE_OPEN_STORAGE or
    /// ECFILE_OPEN_STREAM for an element that can't be opened.
    void FillFromIStorage(cfb::Document *document, cfb::EntryId storage);

    /// A new sub-storage; throws ECFILE_CREATE_STORAGE when it can't be made (the
    /// file is read-only, the name is not allowed or already taken).
    TCFileStorage *AddNewStorage(const QByteArray &name);
    /// A new empty stream; throws ECFILE_CREATE_STREAM when it can't be made (also
    /// when an element of that name exists).
    TCFileStream *AddNewStream(const QByteArray &name);
    /// The first direct child whose name equals name, ignoring case; nullptr if none.
    TCFileItem *FindItem(const QByteArray &name) const;
    /// The root of a file in memory writes the file to the file's byte array (throws
    /// ECFILE_COMMIT_STORAGE on failure); other storages are written directly.
    void Commit();

    int Count() const { return int(m_items.size()); }
    /// The child at index; throws EListError for a bad index.
    TCFileItem *Items(int index) const;

private:
    friend class TCFile;
    // damaged, when given, collects the streams that can't be opened ("Sub/Name:
    // reason") instead of failing the whole storage.
    void Fill(cfb::Document *document, cfb::EntryId storage, int depth, QStringList *damaged,
              const QString &path);
    void RequireStorage(TCFileErrorCode code) const;

    cfb::Document *m_document = nullptr;
    cfb::EntryId m_storage = cfb::NoEntry;
    TCFile *m_file = nullptr; // set on the root only
    std::vector<std::unique_ptr<TCFileItem>> m_items;
};

/// A compound file (Excel 97-2003 workbooks are one): opened from disk or from a copy
/// of a stream, or made new on disk or in memory.
///
/// A new file on disk is built in memory and written under a temporary name beside
/// the target, which then replaces the target: an existing file is never lost to a
/// save that fails halfway. Close() does that and reports failure; destroying the
/// object without Close() does it too, except while an exception is unwinding, when
/// the old file is kept.
class TCFile
{
public:
    /// Throws ECFILE_CREATE_DOCFILE when a new file can't be created and
    /// ECFILE_OPEN_DOCFILE when a file can't be opened (missing, not a compound file,
    /// damaged, or held open by another TCFile or program that locks it).
    TCFile(TCFileCreateMode mode, const QString &fileName);
    /// Opens a file whose damaged streams are left out of the tree rather than failing
    /// the open; DamagedStreams() lists them. A damaged directory or table still fails.
    TCFile(TCFileCreateMode mode, const QString &fileName, bool skipDamagedStreams);
    /// An in-memory compound file that is a copy of the whole of stream (from its
    /// first byte, whatever its position), opened read-only. Throws
    /// ECFILE_CREATE_DOCFILE when the bytes are not a usable compound file.
    static std::unique_ptr<TCFile> CreateFromStream(QIODevice &stream, bool skipDamagedStreams = false);
    /// The streams left out when opened with skipDamagedStreams, each "path: reason"
    /// (path "Name" or "Storage/Name").
    const QStringList &DamagedStreams() const { return m_damagedStreams; }
    ~TCFile();
    TCFile(const TCFile &) = delete;
    TCFile &operator=(const TCFile &) = delete;

    const QString &Name() const { return m_name; }
    TCFileStorage *Root() const { return m_root.get(); }
    /// The bytes of an in-memory compound file as last committed; nullptr for a file
    /// on disk.
    const QByteArray *LockBytes() const { return m_lockBytes.get(); }

    /// Replaces the in-memory byte array with the whole of stream (nothing happens for
    /// a file on disk).
    void ReadLockBytesFromStream(QIODevice &stream);
    /// Commits the root and appends the in-memory file's bytes to stream at its
    /// position (nothing happens for a file on disk). Throws ECFILE_COMMIT_STORAGE
    /// when the file can't be written out.
    void SaveLockBytesToStream(QIODevice &stream);

    /// Finishes a new file on disk: writes it and puts it in place of the target.
    /// Throws ECFILE_COMMIT_STORAGE on failure. Does nothing for other files or when
    /// already closed.
    void Close();

private:
    TCFile() = default;
    friend class TCFileStorage;
    void CommitToLockBytes();

    // Declared in the order they depend on each other: the items use the document,
    // which reads from the open file or the byte array.
    QString m_name;
    std::unique_ptr<QByteArray> m_lockBytes;
    std::unique_ptr<QFile> m_openFile;      // held (and locked) while open
    std::unique_ptr<QSaveFile> m_saveFile;  // the temporary file of a new file on disk
    std::unique_ptr<cfb::Document> m_document;
    std::unique_ptr<TCFileStorage> m_root;
    int m_exceptionsAtStart = 0;
    bool m_skipDamagedStreams = false;
    QStringList m_damagedStreams;
};
