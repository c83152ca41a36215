// TUtils::ZipUnpack on libzip.
//
// An archive is checked as a whole before anything is written: an entry whose name
// would leave the target folder, or that is a link or another special file, makes the
// whole archive refused. Each file is written to a temporary name beside its target
// and renamed only when its data and CRC checked out, so a failed entry never leaves a
// half-written file or destroys the file it was to replace. Large archives are
// extracted by several workers, each with its own handle on the archive.
#include "HelperOyUtils.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

// The first failure's ZIP_ER_* code, kept by whichever worker meets it first.
struct ZipFailure
{
    std::atomic<int> code = ZIP_ER_OK;
    std::mutex mutex;
    QString cause; // the first failure's cause, as the trace got it
    void Set(int error)
    {
        int none = ZIP_ER_OK;
        code.compare_exchange_strong(none, error == ZIP_ER_OK ? ZIP_ER_INTERNAL : error);
    }
    // Tells the trace why the unpacking stops, and keeps the first such cause for the
    // caller's error log.
    void Note(const QString &text)
    {
        qWarning().noquote() << "ZipUnpack:" << text;
        std::lock_guard lock(mutex);
        if (cause.isEmpty())
            cause = text;
    }
};

ZipHandle OpenArchive(const QString &zipFile, int flags, const QByteArray &password = QByteArray(),
                      ZipFailure *failure = nullptr)
{
    int error = 0;
    ZipHandle archive(zip_open(QFile::encodeName(zipFile).constData(), flags, &error));
    if (archive && !password.isEmpty())
        zip_set_default_password(archive.get(), password.constData());
    if (!archive) {
        if (failure)
            failure->Set(error);
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        const QString text = QStringLiteral("cannot open %1 - %2").arg(zipFile, QString::fromUtf8(zip_error_strerror(&details)));
        if (failure)
            failure->Note(text);
        else
            qWarning().noquote() << "ZipUnpack:" << text;
        zip_error_fini(&details);
    }
    return archive;
}

/// The entry's path split into its folder-relative parts (backslashes count as
/// separators, "." parts are dropped); nothing when the path is absolute, names a
/// drive, or climbs with "..".
std::optional<QStringList> SafeEntryParts(const QString &name)
{
    QString path = name;
    path.replace(u'\\', u'/');
    if (path.startsWith(u'/') || path.contains(QChar(0)))
        return std::nullopt;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(path).hasMatch())
        return std::nullopt;
    QStringList parts;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return std::nullopt;
        parts.append(part);
    }
    return parts;
}

enum class EntryKind { File, Folder, Refused };

/// Regular files and folders only: links, devices and pipes are never created.
EntryKind KindOf(zip_t *archive, zip_uint64_t index, const QString &name)
{
    const bool folderName = name.endsWith(u'/') || name.endsWith(u'\\');
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
        const mode_t type = (attributes >> 16) & S_IFMT;
        if (type == S_IFDIR)
            return EntryKind::Folder;
        if (type != 0 && type != S_IFREG)
            return EntryKind::Refused;
    }
    return folderName ? EntryKind::Folder : EntryKind::File;
}

bool IsExecutableEntry(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    return zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0
        && system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IXUSR);
}

/// The comma-separated masks; a mask with a folder part matches the entry's whole
/// path, one without matches its file name. Case never matters, as on the systems the
/// packages come from, and "*.*" also matches names without a dot.
class MaskSet
{
public:
    explicit MaskSet(const QString &extractType)
    {
        for (QString mask : extractType.split(u',', Qt::SkipEmptyParts)) {
            mask = mask.trimmed().replace(u'\\', u'/');
            if (mask.isEmpty())
                continue;
            if (mask == QLatin1String("*.*") || mask == QLatin1String("*")) {
                m_all = true;
                continue;
            }
            const QRegularExpression pattern(
                QRegularExpression::wildcardToRegularExpression(mask),
                QRegularExpression::CaseInsensitiveOption);
            (mask.contains(u'/') ? m_pathMasks : m_nameMasks).append(pattern);
        }
        if (m_pathMasks.isEmpty() && m_nameMasks.isEmpty())
            m_all = true;
    }

    bool MatchesAll() const { return m_all; }

    bool Matches(const QStringList &parts) const
    {
        if (m_all)
            return true;
        const QString path = parts.join(u'/');
        const auto matches = [](const QList<QRegularExpression> &masks, const QString &text) {
            return std::any_of(masks.begin(), masks.end(),
                               [&](const QRegularExpression &mask) { return mask.match(text).hasMatch(); });
        };
        return matches(m_pathMasks, path) || matches(m_nameMasks, parts.last());
    }

private:
    bool m_all = false;
    QList<QRegularExpression> m_pathMasks;
    QList<QRegularExpression> m_nameMasks;
};

struct ExtractJob
{
    zip_uint64_t index;
    QString entry;  // the entry's name in the archive, for the messages
    QString target;
    zip_uint64_t size;  // what the archive declares the entry unpacks to
    QDateTime modified;
    bool executable;
};

/// Whether any existing part of path below root is a link: writing through it could
/// land outside root.
bool PassesThroughLink(const QString &root, const QString &path)
{
    QString current = root;
    for (const QStringView part : QStringView(path).mid(root.size()).split(u'/', Qt::SkipEmptyParts)) {
        current += u'/' + part.toString();
        const QFileInfo info(current);
        if (info.isSymLink())
            return true;
        if (!info.exists())
            return false;
    }
    return false;
}

bool ExtractOne(zip_t *archive, const ExtractJob &job, std::vector<char> &buffer, ZipFailure &failure)
{
    ZipFileHandle entry(zip_fopen_index(archive, job.index, 0));
    if (!entry) {
        failure.Set(zip_error_code_zip(zip_get_error(archive)));
        failure.Note(QStringLiteral("cannot read entry for %1 - %2").arg(job.target, QString::fromUtf8(zip_strerror(archive))));
        return false;
    }
    QSaveFile out(job.target);
    if (!out.open(QIODevice::WriteOnly)) {
        failure.Note(QStringLiteral("cannot write %1 - %2").arg(job.target, out.errorString()));
        return false;
    }
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0) {
            failure.Note(QStringLiteral("damaged entry for %1 - %2")
                             .arg(job.target, QString::fromUtf8(zip_error_strerror(zip_file_get_error(entry.get())))));
            failure.Set(zip_error_code_zip(zip_file_get_error(entry.get())));
            out.cancelWriting();
            return false;
        }
        if (got == 0)
            break;
        // The declared size is all the free-space check allowed for: an entry that
        // inflates past it stops before the excess reaches the disk.
        if (zip_uint64_t(got) > job.size - total) {
            failure.Note(QStringLiteral("entry %1 inflates past the %2 bytes it declares; %3 not written")
                             .arg(job.entry)
                             .arg(job.size)
                             .arg(job.target));
            failure.Set(ZIP_ER_INCONS);
            out.cancelWriting();
            return false;
        }
        if (out.write(buffer.data(), got) != got) {
            failure.Note(QStringLiteral("cannot write %1 - %2").arg(job.target, out.errorString()));
            out.cancelWriting();
            return false;
        }
        total += zip_uint64_t(got);
    }
    if (total != job.size) {
        failure.Note(QStringLiteral("entry for %1 is shorter than its header says").arg(job.target));
        failure.Set(ZIP_ER_INCONS);
        out.cancelWriting();
        return false;
    }
    // Written out first: a write after setting the time would set it anew.
    if (!out.flush()) {
        failure.Note(QStringLiteral("cannot write %1 - %2").arg(job.target, out.errorString()));
        out.cancelWriting();
        return false;
    }
    if (job.modified.isValid())
        out.setFileTime(job.modified, QFileDevice::FileModificationTime);
    if (job.executable)
        out.setPermissions(out.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    if (!out.commit()) {
        failure.Note(QStringLiteral("cannot write %1 - %2").arg(job.target, out.errorString()));
        return false;
    }
    return true;
}

/// Runs the jobs on as many workers as the data's size makes worth it; whether every
/// job succeeded. A worker stops taking jobs once any job has failed.
bool ExtractAll(const QString &zipFile, zip_t *archive, const std::vector<ExtractJob> &jobs,
                const QByteArray &password, ZipFailure &failure)
{
    constexpr zip_uint64_t kBytesPerWorker = 8u << 20;
    constexpr size_t kBufferSize = 256u << 10;
    zip_uint64_t totalBytes = 0;
    for (const ExtractJob &job : jobs)
        totalBytes += job.size;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min({cores, size_t(8), jobs.size(), size_t(totalBytes / kBytesPerWorker) + 1});

    std::atomic<size_t> next = 0;
    std::atomic<bool> failed = false;
    const auto work = [&](zip_t *handle) {
        std::vector<char> buffer(kBufferSize);
        while (!failed) {
            const size_t i = next++;
            if (i >= jobs.size())
                break;
            if (!ExtractOne(handle, jobs[i], buffer, failure))
                failed = true;
        }
    };

    std::vector<std::jthread> threads;
    for (size_t w = 1; w < workers; ++w) {
        threads.emplace_back([&] {
            // libzip handles are not shared between threads: each worker opens its own.
            const ZipHandle own = OpenArchive(zipFile, ZIP_RDONLY, password, &failure);
            if (own)
                work(own.get());
            else
                failed = true;
        });
    }
    work(archive);
    threads.clear();
    if (failed)
        failure.Set(ZIP_ER_WRITE); // kept only when no libzip error came first
    return !failed;
}

} // namespace

namespace {

bool ZipUnpackChecked(const QString &zipFile, const QString &folder, TUtils::ZipExtractOptions options,
                      const QString &extractType, const QByteArray &password, ZipFailure &failure)
{
    // An empty file is no archive (libzip would open it as an empty one): it is what
    // a failed download leaves.
    const QFileInfo zipInfo(zipFile);
    if (!zipInfo.isFile() || zipInfo.size() == 0) {
        failure.Set(zipInfo.isFile() ? ZIP_ER_NOZIP : ZIP_ER_NOENT);
        return false;
    }
    const ZipHandle archive = OpenArchive(zipFile, ZIP_RDONLY | ZIP_CHECKCONS, password, &failure);
    if (!archive)
        return false;

    const bool keepFolders = options & TUtils::ZipKeepFolderNames;
    const MaskSet masks(extractType);

    // Check every entry before writing anything.
    struct Planned
    {
        zip_uint64_t index;
        QString name;
        QStringList parts;
        EntryKind kind;
    };
    std::vector<Planned> planned;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *rawName = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!rawName)
            return false;
        const QString name = QString::fromUtf8(rawName);
        const EntryKind kind = KindOf(archive.get(), zip_uint64_t(i), name);
        const std::optional<QStringList> parts = SafeEntryParts(name);
        if (kind == EntryKind::Refused || !parts || (kind == EntryKind::File && parts->isEmpty())) {
            failure.Note(QStringLiteral("refusing %1 - entry %2 is a link or would leave the target folder")
                             .arg(zipFile, name));
            failure.Set(ZIP_ER_INCONS);
            return false;
        }
        // Folders come along only with the whole archive; a selection brings the
        // folders of the files it picks.
        if (kind == EntryKind::Folder && (!keepFolders || !masks.MatchesAll()))
            continue;
        if (kind == EntryKind::File && !masks.Matches(*parts))
            continue;
        if (!parts->isEmpty())
            planned.push_back({zip_uint64_t(i), name, *parts, kind});
    }

    if (!QDir().mkpath(folder)) {
        failure.Note(QStringLiteral("cannot create %1").arg(folder));
        return false;
    }
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());

    std::vector<ExtractJob> jobs;
    QHash<QString, size_t> jobOfTarget;
    for (const Planned &entry : planned) {
        const QString relative = keepFolders ? entry.parts.join(u'/') : entry.parts.last();
        const QString target = root + u'/' + relative;
        if (PassesThroughLink(root, target)) {
            failure.Note(QStringLiteral("refusing to write through a link at %1").arg(target));
            failure.Set(ZIP_ER_INCONS);
            return false;
        }
        if (entry.kind == EntryKind::Folder) {
            if (!QDir().mkpath(target))
                return false;
            continue;
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), entry.index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return false;
        const QDateTime modified = (stat.valid & ZIP_STAT_MTIME) ? QDateTime::fromSecsSinceEpoch(stat.mtime) : QDateTime();

        // A later entry with the same target replaces an earlier one only when
        // overwriting; otherwise the first one stays, as if extracted in order.
        if (const auto seen = jobOfTarget.constFind(target); seen != jobOfTarget.cend()) {
            if (options & TUtils::ZipOverwrite)
                jobs[*seen] = {entry.index, entry.name, target, stat.size, modified, IsExecutableEntry(archive.get(), entry.index)};
            continue;
        }
        const QFileInfo existing(target);
        if (existing.exists() || existing.isSymLink()) {
            const bool older = modified.isValid() && existing.lastModified() < modified;
            const bool replace = (options & (TUtils::ZipFreshen | TUtils::ZipUpdate)) ? older
                                                                                       : bool(options & TUtils::ZipOverwrite);
            if (!replace)
                continue;
        } else if (options & TUtils::ZipFreshen) {
            continue;
        }
        if (keepFolders && !QDir().mkpath(QFileInfo(target).path()))
            return false;
        jobOfTarget.insert(target, jobs.size());
        jobs.push_back({entry.index, entry.name, target, stat.size, modified, IsExecutableEntry(archive.get(), entry.index)});
    }
    // A package that would not fit is refused before its first byte is written: the
    // sizes its entries declare are what they unpack to (a shorter entry fails anyway).
    // A sum past 2^64 would wrap to a small number: it fits on no disk.
    zip_uint64_t needed = 0;
    for (const ExtractJob &job : jobs) {
        if (job.size > std::numeric_limits<zip_uint64_t>::max() - needed) {
            failure.Note(QStringLiteral("refusing %1 - its entries declare more than %2 bytes in all")
                             .arg(zipFile)
                             .arg(std::numeric_limits<zip_uint64_t>::max()));
            failure.Set(ZIP_ER_WRITE);
            return false;
        }
        needed += job.size;
    }
    const QStorageInfo storage(root);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && needed > zip_uint64_t(storage.bytesAvailable())) {
        failure.Note(QStringLiteral("refusing %1 - it unpacks to %2 bytes, and %3 has %4 bytes free")
                         .arg(zipFile)
                         .arg(needed)
                         .arg(root)
                         .arg(storage.bytesAvailable()));
        failure.Set(ZIP_ER_WRITE);
        return false;
    }
    return ExtractAll(zipFile, archive.get(), jobs, password, failure);
}

} // namespace

bool TUtils::ZipUnpack(const QString &zipFile, const QString &folder, ZipExtractOptions options,
                       const QString &extractType, const QString &password, int *zipError, QString *cause)
{
    ZipFailure failure;
    const bool done = ZipUnpackChecked(zipFile, folder, options, extractType, password.toUtf8(), failure);
    if (!done)
        failure.Set(ZIP_ER_INTERNAL); // a failure no libzip call named (a folder not made)
    if (zipError)
        *zipError = done ? ZIP_ER_OK : failure.code.load();
    if (cause) {
        std::lock_guard lock(failure.mutex);
        *cause = done ? QString()
                      : !failure.cause.isEmpty() ? failure.cause
                                                 : QStringLiteral("cannot unpack %1 (error %2)").arg(zipFile).arg(failure.code.load());
    }
    return done;
}
