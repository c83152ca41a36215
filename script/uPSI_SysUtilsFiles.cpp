// The file, search and path routines of the system utilities.

#include "uPSI_SysUtils.h"

#include "ExeVersionInfo.h"
#include "SerialDate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <cerrno>
#include <map>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace oyps {

namespace {

// Attribute bits as scripts see them in TSearchRec.Attr and pass to FindFirst. attributesOf never
// sets faSysFile or faVolumeID, so those two only matter inside the exclusion mask of nextMatch.
constexpr int faReadOnly = 1, faHidden = 2, faSysFile = 4, faVolumeID = 8, faDirectory = 16, faArchive = 32, faSymLink = 64;

// File dates stay the family's DOS date-times (two-second steps, local time), the
// number scripts store and compare.
int dosDate(const QDateTime &when)
{
    // An invalid date-time answers -1, the same value as one outside the DOS range.
    if (!when.isValid())
        return -1;
    QDate d = when.date();
    QTime t = when.time();
    // The year has seven bits counted from 1980, so only 1980 to 2107 fit; any other year answers
    // -1 rather than wrapping.
    if (d.year() < 1980 || d.year() > 2107)
        return -1;
    // Year, month and day fill the upper sixteen bits, and hour, minute and half-seconds fill the
    // lower sixteen. Odd seconds are lost: 45 seconds are stored as 22 and read back as 44.
    return static_cast<int>((static_cast<uint32_t>(d.year() - 1980) << 25) | (static_cast<uint32_t>(d.month()) << 21)
                            | (static_cast<uint32_t>(d.day()) << 16) | (static_cast<uint32_t>(t.hour()) << 11)
                            | (static_cast<uint32_t>(t.minute()) << 5) | static_cast<uint32_t>(t.second() / 2));
}

// The fields are taken unchecked. A month or day of 0, or a half-second field above 29, gives an
// invalid QDate or QTime and so an invalid QDateTime, which callers test with isValid.
QDateTime fromDosDate(int value)
{
    auto v = static_cast<uint32_t>(value);
    QDate d(static_cast<int>(v >> 25) + 1980, static_cast<int>((v >> 21) & 15), static_cast<int>((v >> 16) & 31));
    QTime t(static_cast<int>((v >> 11) & 31), static_cast<int>((v >> 5) & 63), static_cast<int>(v & 31) * 2);
    return QDateTime(d, t);
}

// Every entry carries either faDirectory or faArchive. faReadOnly means this process cannot write
// it, and faHidden means a dot name other than "." and "..".
int attributesOf(const QFileInfo &fi)
{
    int a = 0;
    if (fi.isDir())
        a |= faDirectory;
    else
        a |= faArchive;
    if (!fi.isWritable())
        a |= faReadOnly;
    if (fi.fileName().startsWith(u'.') && fi.fileName() != QLatin1String(".") && fi.fileName() != QLatin1String(".."))
        a |= faHidden;
    if (fi.isSymLink())
        a |= faSymLink;
    return a;
}

// The state of one FindFirst: all entries listed up front, the index of the next one to examine,
// and the attribute mask the script asked for.
struct Search {
    QFileInfoList entries;
    qsizetype next = 0;
    int attr = 0;
};

// The files and searches one script opened; handles are never reused in its run.
struct ScriptFiles {
    std::map<int, std::unique_ptr<QFile>> files;
    std::map<int, Search> searches;
    // Files and searches draw from this one counter, so a number names at most one open file or
    // one search, never both.
    int nextHandle = 1;

    // The lookup uses the truncated number, and the result is then refused when the script's
    // 64-bit value does not fit an int. A value whose low bits match an open handle therefore
    // still answers nullptr.
    QFile *file(int64_t handle)
    {
        auto it = files.find(static_cast<int>(handle));
        return it == files.end() || handle != static_cast<int>(handle) ? nullptr : it->second.get();
    }
    // Takes ownership of the opened QFile; destroying it from the map closes the file.
    int add(std::unique_ptr<QFile> f)
    {
        int h = nextHandle++;
        files[h] = std::move(f);
        return h;
    }
};

// Fills the script's TSearchRec with the next matching entry; false when none is left.
bool nextMatch(Search &s, int handle, pas::HostCall &c, int recordArg)
{
    // Entries already handed out are skipped over for good, because next only moves forward.
    while (s.next < s.entries.size()) {
        const QFileInfo &fi = s.entries[s.next++];
        int a = attributesOf(fi);
        // Hidden, system, volume and directory entries are dropped unless the script asked for
        // their bit. With attr 0, ".profile" and directories are skipped, while plain and
        // read-only files always pass.
        int excluded = ~s.attr & (faHidden | faSysFile | faVolumeID | faDirectory);
        if (a & excluded)
            continue;
        // FindHandle is written into the record so that FindNext and FindClose can find this
        // search again. Size is cut to int, and is 0 for directories.
        c.SetVar(recordArg, QVariantMap{{QStringLiteral("Time"), dosDate(fi.lastModified())},
                                        {QStringLiteral("Size"), static_cast<int>(fi.isDir() ? 0 : fi.size())},
                                        {QStringLiteral("Attr"), a},
                                        {QStringLiteral("Name"), fi.fileName()},
                                        {QStringLiteral("ExcludeAttr"), excluded},
                                        {QStringLiteral("FindHandle"), handle}});
        return true;
    }
    return false;
}

QString withTrailing(const QString &p)
{
    return p.endsWith(u'/') ? p : p + u'/';
}

QString expanded(const QString &p)
{
    // cleanPath drops a trailing "/", so it is put back when the script wrote one. With the
    // current directory "/w", "a/../b/" becomes "/w/b/".
    QString e = QDir::cleanPath(QDir::current().absoluteFilePath(p));
    return p.endsWith(u'/') ? withTrailing(e) : e;
}

QString filePathOf(const QString &p)
{
    // Keeps everything up to and including the last "/". A name without one gives "": lastIndexOf
    // answers -1, and left(0) is empty.
    return p.left(p.lastIndexOf(u'/') + 1);
}

using Fn = pas::HostFunction;

} // namespace

QString ScriptPath(const QString &path)
{
    // Only a letter followed by ":" at the start is refused; "C" alone or "a:b" in the middle
    // passes unchanged.
    if (path.size() >= 2 && path[1] == u':' && path[0].isLetter())
        throw pas::ScriptException(QStringLiteral("EInOutError"), QStringLiteral("No drive letters on this system: %1").arg(path));
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

void RegisterSysUtilsFiles_R(pas::Executor &x)
{
    // One table per registration, shared by every routine below through the lambdas' copies of the
    // pointer. It lives as long as any of them does.
    auto files = std::make_shared<ScriptFiles>();
    auto path = [](pas::HostCall &c, int i) { return ScriptPath(c.Str(i)); };
    auto bind = [&x](const char *name, Fn fn) { x.RegisterDelphiFunction(name, std::move(fn)); };

    bind("FileOpen", [files, path](pas::HostCall &c) {
        auto f = std::make_unique<QFile>(path(c, 0));
        // Only the low two bits pick the access mode. A value of 3 is read as read-only in both
        // tables.
        const int access = c.Int(1) & 3;
        const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR, O_RDONLY};
        const QIODevice::OpenMode modes[] = {QIODevice::ReadOnly, QIODevice::WriteOnly, QIODevice::ReadWrite, QIODevice::ReadOnly};
        // A plain open of a pipe waits for its other end beyond the time limit and Stop: a
        // pipe opened for reading is taken at once, one opened for writing waits here for
        // its reader, a stop noticed.
        const QByteArray name = QFile::encodeName(f->fileName());
        int fd = -1;
        // Any error other than ENXIO ends the loop at once with fd -1. A stop also ends it, as
        // soon as WaitUnlessStopped answers false.
        while ((fd = ::open(name.constData(), flags[access] | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO
               && c.Exec().WaitUnlessStopped(100)) {
        }
        // Blocking mode is restored so that later reads and writes behave as after a plain open.
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // With AutoCloseHandle the QFile closes fd from then on; if QFile refuses it, the
        // descriptor is closed here so it does not leak.
        if (fd >= 0 && !f->open(fd, modes[access], QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            fd = -1;
        }
        c.Return(fd >= 0 ? files->add(std::move(f)) : -1);
    });
    bind("FileCreate", [files, path](pas::HostCall &c) {
        auto f = std::make_unique<QFile>(path(c, 0));
        // Creates a missing file and empties an existing one; the handle can both read and write.
        c.Return(f->open(QIODevice::ReadWrite | QIODevice::Truncate) ? files->add(std::move(f)) : -1);
    });
    bind("FileSeek", [files](pas::HostCall &c) {
        QFile *f = files->file(c.Int(0));
        int64_t origin = c.Int(2);
        // Origin 0 counts from the start, 1 from the current position and 2 from the end. With the
        // position at 10, origin 1 and offset -4 give 6; a target below 0 answers -1 and leaves
        // the position where it was.
        if (!f || origin < 0 || origin > 2) {
            c.Return(-1);
            return;
        }
        int64_t base = origin == 0 ? 0 : origin == 1 ? f->pos() : f->size();
        int64_t to = base + c.Int(1);
        c.Return(to >= 0 && f->seek(to) ? to : -1);
    });
    // An unknown handle erases nothing; a known one is closed as its QFile is destroyed.
    bind("FileClose", [files](pas::HostCall &c) { files->files.erase(static_cast<int>(c.Int(0))); });
    bind("FileGetDate", [files](pas::HostCall &c) {
        QFile *f = files->file(c.Int(0));
        // The date is read again through the file's name, not from the open descriptor.
        c.Return(f ? dosDate(QFileInfo(f->fileName()).lastModified()) : -1);
    });
    bind("FileSetDate", [path](pas::HostCall &c) {
        QFile f(path(c, 0));
        QDateTime when = fromDosDate(static_cast<int>(c.Int(1)));
        // ExistingOnly keeps a missing file from being created just to set its date; the file must
        // also open for writing.
        bool ok = when.isValid() && f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) && f.setFileTime(when, QFileDevice::FileModificationTime);
        c.Return(ok ? 0 : -1);
    });
    bind("FileAge", [path](pas::HostCall &c) {
        QFileInfo fi(path(c, 0));
        // Directories and missing paths both answer -1.
        c.Return(fi.isFile() ? dosDate(fi.lastModified()) : -1);
    });
    bind("FileDateToDateTime", [](pas::HostCall &c) {
        QDateTime when = fromDosDate(static_cast<int>(c.Int(0)));
        // A value whose fields make no calendar date raises EConvertError instead of answering a
        // number.
        if (!when.isValid())
            throw pas::ScriptException(QStringLiteral("EConvertError"), QStringLiteral("Invalid file date %1").arg(c.Int(0)));
        c.ReturnFloat(DaySerial::FromDateTime(when));
    });
    // A serial before 1980 or after 2107 answers -1, by way of dosDate.
    bind("DateTimeToFileDate", [](pas::HostCall &c) { c.Return(dosDate(DaySerial::ToDateTime(c.Float(0)))); });
    bind("FindFirst", [files, path](pas::HostCall &c) {
        QString p = path(c, 0);
        QFileInfo pattern(p);
        QDir dir(pattern.path());
        Search s;
        s.attr = static_cast<int>(c.Int(1));
        // Hidden and system entries are always listed and then filtered in nextMatch. Directories
        // are only listed when faDirectory is asked for.
        QDir::Filters filters = QDir::Files | QDir::System | QDir::Hidden;
        if (s.attr & faDirectory)
            filters |= QDir::Dirs;
        s.entries = dir.entryInfoList({pattern.fileName()}, filters, QDir::Name);
        // A handle is used up even when nothing matches. The search is kept only after a first
        // match, so an answer of 18 leaves nothing for FindClose.
        int handle = files->nextHandle++;
        if (!nextMatch(s, handle, c, 2)) {
            c.Return(18);   // no more files
            return;
        }
        files->searches[handle] = std::move(s);
        c.Return(0);
    });
    bind("FindNext", [files](pas::HostCall &c) {
        // A record that did not come from FindFirst gives FindHandle 0. No handle is ever 0,
        // because the counter starts at 1, so the answer is 18.
        int handle = c.Var(0).toMap().value(QStringLiteral("FindHandle")).toInt();
        auto it = files->searches.find(handle);
        c.Return(it != files->searches.end() && nextMatch(it->second, handle, c, 0) ? 0 : 18);
    });
    bind("FindClose", [files](pas::HostCall &c) {
        files->searches.erase(c.Var(0).toMap().value(QStringLiteral("FindHandle")).toInt());
    });
    bind("FileExists", [path](pas::HostCall &c) { c.ReturnBool(QFileInfo(path(c, 0)).isFile()); });
    bind("DirectoryExists", [path](pas::HostCall &c) { c.ReturnBool(QFileInfo(path(c, 0)).isDir()); });
    // An empty name answers False before mkpath runs; otherwise every missing parent is created
    // too.
    bind("ForceDirectories", [path](pas::HostCall &c) { c.ReturnBool(!c.Str(0).isEmpty() && QDir().mkpath(path(c, 0))); });
    bind("CreateDir", [path](pas::HostCall &c) { c.ReturnBool(QDir().mkdir(path(c, 0))); });
    bind("RemoveDir", [path](pas::HostCall &c) { c.ReturnBool(QDir().rmdir(path(c, 0))); });
    bind("GetCurrentDir", [](pas::HostCall &c) { c.ReturnStr(QDir::currentPath()); });
    bind("SetCurrentDir", [path](pas::HostCall &c) { c.ReturnBool(QDir::setCurrent(path(c, 0))); });
    // Only regular files are removed; a directory name answers False.
    bind("DeleteFile", [path](pas::HostCall &c) { c.ReturnBool(QFileInfo(path(c, 0)).isFile() && QFile::remove(path(c, 0))); });
    bind("RenameFile", [path](pas::HostCall &c) { c.ReturnBool(QFile::rename(path(c, 0), path(c, 1))); });
    bind("FileIsReadOnly", [path](pas::HostCall &c) {
        QFileInfo fi(path(c, 0));
        c.ReturnBool(fi.exists() && !fi.isWritable());
    });
    bind("FileSetReadOnly", [path](pas::HostCall &c) {
        QFile f(path(c, 0));
        QFileDevice::Permissions write = QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        QFileDevice::Permissions p = f.permissions();
        // Setting read-only clears all four write bits, while clearing it adds back only the owner
        // and user write bits.
        c.ReturnBool(f.exists() && f.setPermissions(c.Bool(1) ? p & ~write : p | QFileDevice::WriteOwner | QFileDevice::WriteUser));
    });
    // drive 0 is the current one; this system has no other drive numbers
    bind("DiskFree", [](pas::HostCall &c) { c.Return(c.Int(0) == 0 ? QStorageInfo(QDir::currentPath()).bytesAvailable() : -1); });
    // Any drive number other than 0 answers -1.
    bind("DiskSize", [](pas::HostCall &c) { c.Return(c.Int(0) == 0 ? QStorageInfo(QDir::currentPath()).bytesTotal() : -1); });
    bind("FileSearch", [path](pas::HostCall &c) {
        QString name = path(c, 0);
        // The empty first entry makes the name as given the first candidate. For "a.txt" and
        // "x;y", the tries are "a.txt", then "x/a.txt", then "y/a.txt".
        QStringList dirs{QString()};
        for (const QString &d : c.Str(1).split(u';', Qt::SkipEmptyParts))
            dirs << ScriptPath(d);
        for (const QString &d : dirs) {
            QString candidate = d.isEmpty() ? name : withTrailing(d) + name;
            if (QFileInfo(candidate).isFile()) {
                c.ReturnStr(candidate);
                return;
            }
        }
        c.ReturnStr(QString());
    });
    bind("GetFileVersion", [path](pas::HostCall &c) {
        const QStringList parts = platform::ExeVersionInfo::fromFile(path(c, 0)).value(u"FileVersion").trimmed().split(u'.');
        bool okMajor = false, okMinor = false;
        uint32_t major = parts.value(0).toUInt(&okMajor), minor = parts.value(1).toUInt(&okMinor);
        c.Return(okMajor && okMinor && major <= 0xFFFF && minor <= 0xFFFF ? (major << 16 | minor) : 0xFFFFFFFFu);
    });

    bind("ChangeFileExt", [path](pas::HostCall &c) {
        QString p = path(c, 0);
        qsizetype dot = p.lastIndexOf(u'.');
        // A dot inside a directory name, or no dot at all (-1), puts the new extension at the end:
        // "d.x/f" with ".txt" gives "d.x/f.txt".
        if (dot <= p.lastIndexOf(u'/'))
            dot = p.size();
        c.ReturnStr(p.left(dot) + c.Str(1));
    });
    bind("ExtractFilePath", [path](pas::HostCall &c) { c.ReturnStr(filePathOf(path(c, 0))); });
    bind("ExtractFileDir", [path](pas::HostCall &c) {
        QString dir = filePathOf(path(c, 0));
        // One trailing "/" is dropped, but a lone "/" stays: "a/b" gives "a", and "/x" gives "/".
        c.ReturnStr(dir.size() > 1 ? dir.left(dir.size() - 1) : dir);
    });
    bind("ExtractFileDrive", [path](pas::HostCall &c) {
        // The path is still checked, so a drive letter raises the same EInOutError here as
        // elsewhere.
        path(c, 0);
        c.ReturnStr(QString());
    });
    bind("ExtractFileName", [path](pas::HostCall &c) {
        QString p = path(c, 0);
        c.ReturnStr(p.mid(p.lastIndexOf(u'/') + 1));
    });
    bind("ExtractFileExt", [path](pas::HostCall &c) {
        QString p = path(c, 0);
        qsizetype dot = p.lastIndexOf(u'.');
        // Only the last extension counts: "a.tar.gz" gives ".gz", and "d.x/f" gives "".
        c.ReturnStr(dot > p.lastIndexOf(u'/') ? p.mid(dot) : QString());
    });
    // With no UNC or short names on this system, all three names simply answer the expanded path.
    Fn expand = [path](pas::HostCall &c) { c.ReturnStr(expanded(path(c, 0))); };
    bind("ExpandFileName", expand);
    bind("ExpandUNCFileName", expand);
    bind("ExtractShortPathName", expand);
    bind("ExpandFileNameCase", [path](pas::HostCall &c) {
        QString full = expanded(path(c, 0));
        QFileInfo fi(full);
        enum { mkNone, mkExactMatch, mkSingleMatch, mkAmbiguous };
        // An existing path is reported as an exact match even if the script's case differs from
        // the one on disk.
        if (fi.exists()) {
            c.SetInt(1, mkExactMatch);
            c.ReturnStr(full);
            return;
        }
        QStringList same;
        for (const QString &n : fi.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (n.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
                same << n;
        c.SetInt(1, same.isEmpty() ? mkNone : same.size() == 1 ? mkSingleMatch : mkAmbiguous);
        // When several names differ only in case, the first one the directory lists is returned,
        // with mkAmbiguous.
        c.ReturnStr(same.isEmpty() ? full : fi.dir().filePath(same.first()));
    });
    bind("ExtractRelativePath", [path](pas::HostCall &c) {
        QString base = filePathOf(expanded(path(c, 0)));
        QString dest = expanded(path(c, 1));
        // The result is relative to the directory part of the first path; when that part is empty,
        // it is taken from "/".
        c.ReturnStr(QDir(base.isEmpty() ? QStringLiteral("/") : base).relativeFilePath(dest));
    });
    bind("IsPathDelimiter", [path](pas::HostCall &c) {
        QString p = path(c, 0);
        int64_t i = c.Int(1);
        // The index counts from 1, as script strings do; 0 or one past the end answers False.
        c.ReturnBool(i >= 1 && i <= p.size() && p[i - 1] == u'/');
    });
    Fn include = [path](pas::HostCall &c) { c.ReturnStr(withTrailing(path(c, 0))); };
    Fn exclude = [path](pas::HostCall &c) {
        QString p = path(c, 0);
        // Only one trailing "/" is removed: "a//" gives "a/".
        c.ReturnStr(p.endsWith(u'/') ? p.chopped(1) : p);
    };
    bind("IncludeTrailingPathDelimiter", include);
    bind("IncludeTrailingBackslash", include);
    bind("ExcludeTrailingPathDelimiter", exclude);
    bind("ExcludeTrailingBackslash", exclude);
    // file names on this system tell case apart
    bind("AnsiCompareFileName", [path](pas::HostCall &c) { c.Return(QString::compare(path(c, 0), path(c, 1)) < 0 ? -1 : QString::compare(path(c, 0), path(c, 1)) > 0 ? 1 : 0); });
    bind("SameFileName", [path](pas::HostCall &c) { c.ReturnBool(path(c, 0) == path(c, 1)); });
    bind("AnsiLowerCaseFileName", [path](pas::HostCall &c) { c.ReturnStr(path(c, 0).toLower()); });
    bind("AnsiUpperCaseFileName", [path](pas::HostCall &c) { c.ReturnStr(path(c, 0).toUpper()); });
}

} // namespace oyps
