/*
 * Wraps a compound document (a tree of storages and streams from the cfb layer) for the
 * spreadsheet code. TCFile opens an existing file under an exclusive lock, or creates a new file
 * to be written through QSaveFile, or works on an in-memory copy kept in m_lockBytes. It then
 * builds a tree of TCFileStorage items whose TCFileStream leaves read and write at their own
 * positions through cfb stream handles. Failures become ECFileError, logged in lcCFile first. A
 * new file reaches disk only in Close, which the destructor calls unless an exception is
 * unwinding. In-memory documents are serialized by CommitToLockBytes and copied out by
 * SaveLockBytesToStream.
 */
#include "TCFile.h"

#include "FileWriteErrors.h"
#include "XLSError.h"
#include "XLSStrings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <exception>

#include <sys/file.h>

// With QtWarningMsg as the default level, the qCDebug lines in this file stay silent unless the
// category is switched on.
Q_LOGGING_CATEGORY(lcCFile, "nuvato.spreadsheet.cfile", QtWarningMsg)

namespace {

// Streams are copied in steps of this many bytes through one buffer.
constexpr qint64 kCopyStep = 100000;
// Deeper nesting than this is taken for a damaged file, not a real one.
constexpr int kMaxStorageDepth = 64;

// Logs the code's message and the reason at debug level, then throws with the code's message
// alone, so the reason does not reach the caller.
[[noreturn]] void Fail(TCFileErrorCode code, const char *why)
{
    qCDebug(lcCFile) << ECFileError::MessageOf(code) << "-" << why;
    throw ECFileError(code);
}

/// A file that could not be created or written: the message names it and the cause
/// (errorNumber, the errno of the failed call, or the device's own text).
[[noreturn]] void FailOnFile(TCFileErrorCode code, const QString &fileName, int errorNumber, const QFileDevice &device)
{
    // The exception text reads "name (cause)", with the file name in native separators.
    const QString cause = platform::FileWriteCause(errorNumber, device.errorString());
    qCDebug(lcCFile) << ECFileError::MessageOf(code) << "-" << fileName << cause;
    throw ECFileError(code, QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(fileName), cause));
}

/// Copies the whole of source, from its first byte, into target.
bool CopyWholeDevice(QIODevice &source, QByteArray &target)
{
    // A sequential device cannot seek, so it is read from where it stands.
    if (!source.isSequential() && !source.seek(0))
        return false;
    target.clear();
    // Reads in kCopyStep chunks until read returns 0; a negative result fails the whole copy, and
    // target then holds only part of the data.
    QByteArray buffer(kCopyStep, '\0');
    for (;;) {
        const qint64 got = source.read(buffer.data(), kCopyStep);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        target.append(buffer.constData(), got);
    }
}

} // namespace

// ---------------------------------------------------------------------------------

ECFileError::ECFileError(TCFileErrorCode code)
    : std::runtime_error(MessageOf(code).toStdString()), m_errorCode(code)
{}

// The message becomes "<code message>: <detail>".
ECFileError::ECFileError(TCFileErrorCode code, const QString &detail)
    : std::runtime_error((MessageOf(code) + QStringLiteral(": ") + detail).toStdString()), m_errorCode(code)
{}

QString ECFileError::MessageOf(TCFileErrorCode code)
{
    switch (code) {
    case ECFILE_CREATE_DOCFILE: return QStringLiteral("Can not create a file");
    case ECFILE_CREATE_STREAM: return QStringLiteral("Can not create a stream");
    case ECFILE_CREATE_STORAGE: return QStringLiteral("Can not create a storage");
    case ECFILE_OPEN_DOCFILE:
        return QStringLiteral("Can not open a file (probably it is already opened or does not exist)");
    case ECFILE_OPEN_STREAM: return QStringLiteral("Can not open a stream");
    case ECFILE_OPEN_STORAGE: return QStringLiteral("Can not open a storage");
    case ECFILE_STREAM_SETPOSITION: return QStringLiteral("Can not set stream position");
    case ECFILE_COMMIT_STORAGE: return QStringLiteral("Can not commit a storage");
    }
    // A code missing from the switch gives an empty message.
    return {};
}

// ---------------------------------------------------------------------------------

TCFileStream::TCFileStream(const QByteArray &name, std::unique_ptr<cfb::StreamHandle> stream)
    : TCFileItem(name), m_stream(std::move(stream))
{}

qint64 TCFileStream::Read(void *buffer, qint64 count)
{
    if (!buffer || count <= 0)
        return 0;
    // The position moves on by what actually arrived, so a short read near the end leaves it at
    // the end.
    const qint64 got = m_stream->ReadAt(m_position, static_cast<char *>(buffer), count);
    m_position += got;
    return got;
}

qint64 TCFileStream::Write(const void *buffer, qint64 count)
{
    if (!buffer || count <= 0)
        return 0;
    const qint64 written = m_stream->WriteAt(m_position, static_cast<const char *>(buffer), count);
    m_position += written;
    return written;
}

// origin follows the usual set/current/end convention (0, 1, 2). Any other origin, or a target
// below 0, leaves the position as it was and returns it. A target past the end is accepted.
qint64 TCFileStream::Seek(qint64 offset, int origin)
{
    qint64 base = 0;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = m_position; break;
    case 2: base = m_stream->Size(); break;
    default: return m_position;
    }
    const qint64 target = base + offset;
    if (target >= 0)
        m_position = target;
    return m_position;
}

qint64 TCFileStream::Size() const
{
    return m_stream->Size();
}

void TCFileStream::SetPosition(qint64 position)
{
    // Seek reports the position actually reached, so asking for -1 returns the old position and
    // throws here.
    if (Seek(position, 0) != position)
        throw ECFileError(ECFILE_STREAM_SETPOSITION);
}

bool TCFileStream::WriteByte(quint8 value)
{
    return Write(&value, 1) == 1;
}

bool TCFileStream::WriteWord(quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    return Write(bytes, 2) == 2;
}

bool TCFileStream::WriteDWord(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return Write(bytes, 4) == 4;
}

bool TCFileStream::WriteBytes(const void *buffer, qint64 size)
{
    return buffer && Write(buffer, size) == size;
}

bool TCFileStream::AssignBytes(QByteArray bytes)
{
    const qint64 size = bytes.size();
    // Replaces the stream's whole contents; on success the position sits at the new end, ready to
    // append.
    if (!m_stream->Assign(std::move(bytes)))
        return false;
    m_position = size;
    return true;
}

bool TCFileStream::ReadWord(quint16 &value)
{
    // value is set even after a short read, from the zero-filled bytes, so check the returned
    // flag.
    char bytes[2] = {};
    const bool ok = Read(bytes, 2) == 2;
    value = qFromLittleEndian<quint16>(bytes);
    return ok;
}

bool TCFileStream::ReadDWord(quint32 &value)
{
    char bytes[4] = {};
    const bool ok = Read(bytes, 4) == 4;
    value = qFromLittleEndian<quint32>(bytes);
    return ok;
}

bool TCFileStream::ReadBytes(void *buffer, qint64 size)
{
    if (!buffer || size < 0)
        return false;
    const qint64 got = Read(buffer, size);
    // The missing tail is zeroed, so the caller's buffer never holds stale bytes.
    if (got < size)
        std::memset(static_cast<char *>(buffer) + got, 0, size_t(size - got));
    return got == size;
}

// ---------------------------------------------------------------------------------

TCFileStorage::~TCFileStorage()
{
    m_items.clear();
}

void TCFileStorage::FillFromIStorage(cfb::Document *document, cfb::EntryId storage)
{
    // Only the root gets m_file from TCFile, so damaged streams are skipped only when the fill
    // starts from a storage whose file asked for it.
    const bool skip = m_file && m_file->m_skipDamagedStreams;
    Fill(document, storage, 0, skip ? &m_file->m_damagedStreams : nullptr, QString());
}

void TCFileStorage::Fill(cfb::Document *document, cfb::EntryId storage, int depth, QStringList *damaged,
                         const QString &path)
{
    // A refill drops the previous children first; a null document leaves the storage empty.
    m_items.clear();
    m_document = document;
    m_storage = storage;
    if (!document)
        return;
    // The depth check bounds the recursion for a file whose storages form a cycle or an endless
    // chain.
    if (depth > kMaxStorageDepth)
        Fail(ECFILE_OPEN_STORAGE, "storages nest too deeply");
    std::vector<cfb::Element> elements;
    try {
        elements = document->Children(storage);
    } catch (const cfb::Malformed &e) {
        Fail(ECFILE_OPEN_STORAGE, e.what());
    }
    for (const cfb::Element &element : elements) {
        const QByteArray name = WideToAnsi(element.name);
        if (element.isStorage) {
            auto child = std::make_unique<TCFileStorage>(name);
            TCFileStorage *raw = child.get();
            // The child joins the list before its own Fill, so it is owned even when that fill
            // throws.
            m_items.push_back(std::move(child));
            raw->Fill(document, element.id, depth + 1, damaged, path + element.name + u'/');
        } else {
            std::unique_ptr<cfb::StreamHandle> stream;
            try {
                stream = document->OpenStream(element.id);
            } catch (const cfb::Malformed &e) {
                // Without a damaged list the first unreadable stream aborts the fill. With one,
                // its path (for example "Sub/Name: reason") is recorded and the stream is left out
                // of the tree.
                if (!damaged)
                    Fail(ECFILE_OPEN_STREAM, e.what());
                damaged->append(path + element.name + QStringLiteral(": ") + QString::fromUtf8(e.what()));
                continue;
            }
            m_items.push_back(std::make_unique<TCFileStream>(name, std::move(stream)));
        }
    }
}

// Every call that creates an item needs an open document that accepts writes; code names which
// kind of creation failed.
void TCFileStorage::RequireStorage(TCFileErrorCode code) const
{
    if (!m_document || !m_document->IsWritable())
        Fail(code, "the storage is not open for writing");
}

TCFileStorage *TCFileStorage::AddNewStorage(const QByteArray &name)
{
    RequireStorage(ECFILE_CREATE_STORAGE);
    const cfb::EntryId id = m_document->CreateStorage(m_storage, AnsiToWide(name));
    if (id == cfb::NoEntry)
        Fail(ECFILE_CREATE_STORAGE, "name not allowed or taken");
    // The new child shares the document but not m_file, so calling Commit on it has no effect.
    auto child = std::make_unique<TCFileStorage>(name);
    child->m_document = m_document;
    child->m_storage = id;
    m_items.push_back(std::move(child));
    return static_cast<TCFileStorage *>(m_items.back().get());
}

TCFileStream *TCFileStorage::AddNewStream(const QByteArray &name)
{
    RequireStorage(ECFILE_CREATE_STREAM);
    auto stream = m_document->CreateStream(m_storage, AnsiToWide(name));
    if (!stream)
        Fail(ECFILE_CREATE_STREAM, "name not allowed or taken");
    m_items.push_back(std::make_unique<TCFileStream>(name, std::move(stream)));
    return static_cast<TCFileStream *>(m_items.back().get());
}

TCFileItem *TCFileStorage::FindItem(const QByteArray &name) const
{
    // Names are compared in their upper-case forms, so "Workbook" finds "WORKBOOK"; the first
    // match in list order wins.
    const QByteArray wanted = AnsiUpperCaseBytes(name);
    for (const auto &item : m_items)
        if (AnsiUpperCaseBytes(item->Name()) == wanted)
            return item.get();
    return nullptr;
}

void TCFileStorage::Commit()
{
    // Only a storage linked to its file, that is the root, commits, and then only an in-memory
    // document (see CommitToLockBytes).
    if (m_file)
        m_file->CommitToLockBytes();
}

TCFileItem *TCFileStorage::Items(int index) const
{
    CheckListIndex(index, qsizetype(m_items.size()));
    return m_items[size_t(index)].get();
}

// ---------------------------------------------------------------------------------

TCFile::TCFile(TCFileCreateMode mode, const QString &fileName)
    : TCFile(mode, fileName, false)
{
}

TCFile::TCFile(TCFileCreateMode mode, const QString &fileName, bool skipDamagedStreams)
    : m_name(fileName), m_exceptionsAtStart(std::uncaught_exceptions()), m_skipDamagedStreams(skipDamagedStreams)
{
    m_root = std::make_unique<TCFileStorage>(QByteArrayLiteral("Root Entry"));
    m_root->m_file = this;
    switch (mode) {
    case cfCreateNew: {
        m_saveFile = std::make_unique<QSaveFile>(fileName);
        // The QSaveFile exists before the name check, so the destructor sees m_saveFile even when
        // construction fails here.
        if (fileName.isEmpty())
            Fail(ECFILE_CREATE_DOCFILE, "no file name");
        // errno is cleared so that a failure without an errno of its own does not report an older
        // error.
        errno = 0;
        if (!m_saveFile->open(QIODevice::WriteOnly))
            FailOnFile(ECFILE_CREATE_DOCFILE, fileName, errno, *m_saveFile);
        m_document = cfb::Document::CreateNew();
        m_root->m_document = m_document.get();
        m_root->m_storage = 0;
        break;
    }
    case cfCreateFromFile: {
        m_openFile = std::make_unique<QFile>(fileName);
        if (fileName.isEmpty() || !m_openFile->open(QIODevice::ReadOnly))
            Fail(ECFILE_OPEN_DOCFILE, "the file can't be opened");
        // Held exclusively while open, as the family's programs expect of each other.
        if (::flock(m_openFile->handle(), LOCK_EX | LOCK_NB) != 0)
            Fail(ECFILE_OPEN_DOCFILE, "the file is locked by another program");
        try {
            m_document = cfb::Document::Open(cfb::MakeDeviceSource(m_openFile.get()));
        } catch (const cfb::Malformed &e) {
            Fail(ECFILE_OPEN_DOCFILE, e.what());
        }
        m_root->FillFromIStorage(m_document.get(), 0);
        break;
    }
    case cfCreateNewInMemory:
        m_lockBytes = std::make_unique<QByteArray>();
        m_document = cfb::Document::CreateNew();
        m_root->m_document = m_document.get();
        m_root->m_storage = 0;
        break;
    }
}

std::unique_ptr<TCFile> TCFile::CreateFromStream(QIODevice &stream, bool skipDamagedStreams)
{
    // The fields are set one by one here because this path bypasses the mode constructor. The
    // whole device is read into m_lockBytes and the document is opened over those bytes.
    std::unique_ptr<TCFile> file(new TCFile());
    file->m_exceptionsAtStart = std::uncaught_exceptions();
    file->m_skipDamagedStreams = skipDamagedStreams;
    file->m_root = std::make_unique<TCFileStorage>(QByteArrayLiteral("Root Entry"));
    file->m_root->m_file = file.get();
    file->m_lockBytes = std::make_unique<QByteArray>();
    if (!CopyWholeDevice(stream, *file->m_lockBytes))
        Fail(ECFILE_CREATE_DOCFILE, "the stream can't be read");
    try {
        file->m_document = cfb::Document::Open(cfb::MakeMemorySource(*file->m_lockBytes));
    } catch (const cfb::Malformed &e) {
        Fail(ECFILE_CREATE_DOCFILE, e.what());
    }
    file->m_root->FillFromIStorage(file->m_document.get(), 0);
    return file;
}

TCFile::~TCFile()
{
    if (m_saveFile) {
        // While unwinding from an exception newer than this object, Close is skipped. The
        // QSaveFile is then destroyed without commit, so nothing is written.
        if (std::uncaught_exceptions() > m_exceptionsAtStart) {
            qCDebug(lcCFile) << "save of" << m_name << "abandoned; the old file stays";
        } else {
            try {
                // Errors from Close are logged and swallowed, because a destructor must not throw.
                Close();
            } catch (const std::exception &e) {
                qCWarning(lcCFile) << "can't write" << m_name << ":" << e.what();
            }
        }
    }
    m_root.reset();
    m_document.reset();
}

void TCFile::Close()
{
    if (!m_saveFile)
        return;
    // Ownership moves out first, so a second Close, or the destructor after a failed Close, finds
    // no save file and returns.
    const std::unique_ptr<QSaveFile> target = std::move(m_saveFile);
    errno = 0;
    if (!m_document->Save(*target)) {
        // errno is saved before cancelWriting, which may change it.
        const int written = errno;
        target->cancelWriting();
        FailOnFile(ECFILE_COMMIT_STORAGE, m_name, written, *target);
    }
    // Only commit replaces the file on disk; until then the old file is untouched.
    if (!target->commit())
        FailOnFile(ECFILE_COMMIT_STORAGE, m_name, errno, *target);
}

void TCFile::CommitToLockBytes()
{
    if (!m_lockBytes || !m_document->IsWritable())
        return;
    // The document is saved to a fresh buffer and replaces m_lockBytes only on success, so a
    // failure keeps the previous bytes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!m_document->Save(buffer))
        Fail(ECFILE_COMMIT_STORAGE, "the file can't be written");
    *m_lockBytes = std::move(bytes);
}

void TCFile::ReadLockBytesFromStream(QIODevice &stream)
{
    if (!m_lockBytes)
        return;
    QByteArray bytes;
    // As above, the held bytes change only after the whole stream has been read.
    if (!CopyWholeDevice(stream, bytes))
        Fail(ECFILE_CREATE_DOCFILE, "the stream can't be read");
    *m_lockBytes = std::move(bytes);
}

void TCFile::SaveLockBytesToStream(QIODevice &stream)
{
    if (!m_lockBytes)
        return;
    // Committing first makes the copied bytes match the document's current state.
    m_root->Commit();
    // Written in kCopyStep pieces: 250000 bytes go out as 100000, 100000 and 50000, and a short
    // write stops the copy with an error.
    for (qint64 offset = 0; offset < m_lockBytes->size(); offset += kCopyStep) {
        const qint64 n = std::min<qint64>(kCopyStep, m_lockBytes->size() - offset);
        if (stream.write(m_lockBytes->constData() + offset, n) != n)
            Fail(ECFILE_COMMIT_STORAGE, "the target stream refused the bytes");
    }
}
