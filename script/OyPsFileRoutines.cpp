#include "OyPsRoutinesU.h"

#include "HelperOyUtils.h"
#include "OyGenelU.h"
#include "Process.h"
#include "WholeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringConverter>
#include <QTemporaryFile>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace oyps {

namespace {

namespace fs = std::filesystem;

fs::path toPath(const QString &name)
{
    return fs::path(QFile::encodeName(name).toStdString());
}

QString fromPath(const fs::path &p)
{
    return QFile::decodeName(QByteArray::fromStdString(p.string()));
}

/// The path made absolute with "." and ".." resolved, links left as they are.
QString cleanAbsolute(const QString &name)
{
    return QDir::cleanPath(QDir(name).absolutePath());
}

/// Whether a folder must never be removed as a whole: the root and the home folder, by
/// name or through links.
bool isProtectedFolder(const QString &name)
{
    if (name.trimmed().isEmpty())
        return true;
    const QString clean = cleanAbsolute(name);
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString homeCanonical = QDir(home).canonicalPath();
    if (clean == QLatin1String("/") || clean == home || (!homeCanonical.isEmpty() && clean == homeCanonical))
        return true;
    // "." or a link that leads to one of them counts as it; a link itself is removed only
    // when it is the path (then it is not followed), so only a real folder is checked here.
    if (!QFileInfo(clean).isSymLink()) {
        const QString canonical = QFileInfo(clean).canonicalFilePath();
        if (canonical == QLatin1String("/") || (!homeCanonical.isEmpty() && canonical == homeCanonical))
            return true;
    }
    return false;
}

/// Whether `inner` is `outer` or lies below it (both resolved through links as far as
/// they exist).
bool isSameOrInside(const QString &outer, const QString &inner)
{
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(toPath(cleanAbsolute(outer)), ec);
    if (ec)
        return true;   // cannot tell: refuse
    const fs::path b = fs::weakly_canonical(toPath(cleanAbsolute(inner)), ec);
    if (ec)
        return true;
    const QString sa = fromPath(a), sb = fromPath(b);
    return sb == sa || sb.startsWith(sa.endsWith(QLatin1Char('/')) ? sa : sa + QLatin1Char('/'));
}

bool removeNonFolder(const fs::path &p)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(p, ec);
    if (ec || !fs::exists(st))
        return true;
    if (fs::is_directory(st))
        return false;   // a real folder is never replaced by something else
    return fs::remove(p, ec) && !ec;
}

/// Copies one entry, a folder with everything below it; links are copied as links (never
/// followed), existing files are replaced. False when anything failed.
bool copyEntry(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(from, ec);
    if (ec)
        return false;
    if (fs::is_symlink(st)) {
        const fs::path target = fs::read_symlink(from, ec);
        if (ec || !removeNonFolder(to))
            return false;
        fs::create_symlink(target, to, ec);
        return !ec;
    }
    if (fs::is_directory(st)) {
        const fs::file_status dst = fs::symlink_status(to, ec);
        if (fs::exists(dst) && !fs::is_directory(dst) && !removeNonFolder(to))
            return false;
        fs::create_directory(to, ec);
        if (ec)
            return false;
        bool ok = true;
        fs::directory_iterator it(from, ec);
        if (ec)
            return false;
        for (const fs::directory_entry &e : it)
            ok = copyEntry(e.path(), to / e.path().filename()) && ok;
        return ok;
    }
    if (fs::is_regular_file(st)) {
        // A link at the target is replaced, not written through.
        if (!removeNonFolder(to))
            return false;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        return !ec;
    }
    return false;   // sockets, pipes and devices are not copied
}

bool copyDirectory(const QString &source, const QString &target)
{
    if (source.trimmed().isEmpty() || target.trimmed().isEmpty() || !QFileInfo(source).isDir())
        return false;
    if (isSameOrInside(source, target))
        return false;   // the copy would grow into itself
    std::error_code ec;
    const fs::path to = toPath(cleanAbsolute(target));
    fs::create_directories(to, ec);
    if (ec || !fs::is_directory(to))
        return false;
    fs::directory_iterator it(toPath(cleanAbsolute(source)), ec);
    if (ec)
        return false;
    bool ok = true;
    for (const fs::directory_entry &e : it)
        ok = copyEntry(e.path(), to / e.path().filename()) && ok;
    return ok;
}

/// Removes a folder tree; a link is removed, never followed.
bool removeTree(const QString &name)
{
    std::error_code ec;
    fs::remove_all(toPath(cleanAbsolute(name)), ec);
    return !ec;
}

bool deleteDirectory(const QString &name, bool toTrash)
{
    if (isProtectedFolder(name))
        return false;
    const QFileInfo info(cleanAbsolute(name));
    if (!info.isSymLink() && !info.isDir())
        return false;
    if (toTrash)
        return QFile::moveToTrash(info.absoluteFilePath());
    return removeTree(info.absoluteFilePath());
}

bool moveDirectory(const QString &source, const QString &target)
{
    if (isProtectedFolder(source) || target.trimmed().isEmpty() || !QFileInfo(source).isDir())
        return false;
    if (isSameOrInside(source, target))
        return false;
    const fs::path from = toPath(cleanAbsolute(source)), to = toPath(cleanAbsolute(target));
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(to, ec))) {
        fs::create_directories(to.parent_path(), ec);
        ec.clear();
        fs::rename(from, to, ec);
        if (!ec)
            return true;
    }
    // Another file system, or a target that exists: the source goes only after a whole copy.
    if (!copyDirectory(source, target))
        return false;
    return removeTree(source);
}

QStringList pathLevels(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString pathExtractPathDepth(const QString &path, int depth)
{
    const QStringList levels = pathLevels(path);
    if (depth <= 0 || levels.isEmpty())
        return {};
    const QString head = levels.mid(0, depth).join(QLatin1Char('/'));
    return path.startsWith(QLatin1Char('/')) ? QLatin1Char('/') + head : head;
}

bool fileCopy(const QString &source, const QString &target, bool replace)
{
    if (source.trimmed().isEmpty() || target.trimmed().isEmpty() || !QFileInfo(source).isFile())
        return false;
    const fs::path from = toPath(source), to = toPath(cleanAbsolute(target));
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(to, ec);
    if (!fs::exists(st)) {
        fs::copy_file(from, to, fs::copy_options::none, ec);
        return !ec;
    }
    if (!replace || fs::is_directory(st))
        return false;
    if (fs::equivalent(from, to, ec) || ec)
        return false;   // replacing a file with itself would empty it
    // Copied beside the target, then renamed over it: the old file stays until the copy is whole.
    QTemporaryFile part(QFileInfo(cleanAbsolute(target)).absolutePath() + QStringLiteral("/.copy-XXXXXX"));
    if (!part.open())
        return false;
    part.close();
    const fs::path tmp = toPath(part.fileName());
    fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::permissions(tmp, fs::status(from, ec).permissions(), ec);
    if (!ec)
        fs::rename(tmp, to, ec);
    if (ec)
        return false;
    part.setAutoRemove(false);
    return true;
}

/// The text's lines as UTF-8 after a byte-order mark, each ending CR LF.
void stringSaveToFileUtf8(const QString &text, const QString &fileName)
{
    const QByteArray bytes = "\xEF\xBB\xBF" + TOyGenelCmp::CrLfText(text).toUtf8();
    QString error;
    if (!platform::WriteWholeFile(fileName, bytes, error))
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, error).toStdString());
}

/// Starts a program and waits for it with the event loop running; documents, folders and
/// addresses go to the desktop, which gives no process to wait for. True when it started.
bool shellExecAndWait(pas::HostCall &c, const QString &fileName, const QString &params, int showCommand)
{
    const QString target = fileName.trimmed();
    if (target.isEmpty())
        return false;
    const QStringList args = QProcess::splitCommand(params);
    if (!platform::resolveProgram(target, args).ok)
        return TUtils::ShellExecEx(target, params, QStringLiteral("open"), showCommand);
    // a stop of the script (its time limit, the host's Stop) ends the wait and the program
    pas::Executor &exec = c.Exec();
    return platform::StartAndWait(target, args, QString(), -1, [&exec] { return exec.StopRequested(); }).status
           != platform::WaitResult::Status::FailedToStart;
}

void bindFolder(TRoutineBinder &b, const char *name, QString (TOyGenelCmp::*folder)() const)
{
    b.Bind(name, [&b, folder](pas::HostCall &c) { c.ReturnStr((b.Genel().*folder)()); });
}

} // namespace

void BindFileRoutines(TRoutineBinder &b)
{
    b.Bind("StringSaveToFile", [](pas::HostCall &c) { TOyGenelCmp::StringSaveToFile(c.Str(0), c.Str(1)); });
    b.Bind("StringSaveToFileUTF8", [](pas::HostCall &c) { stringSaveToFileUtf8(c.Str(0), c.Str(1)); });

    bindFolder(b, "ProgramDizini", &TOyGenelCmp::ProgramDizini);
    bindFolder(b, "DataDizini", &TOyGenelCmp::DataDizini);
    bindFolder(b, "WindowsTempDizini", &TOyGenelCmp::WindowsTempDizini);
    bindFolder(b, "TempDizini", &TOyGenelCmp::TempDizini);
    bindFolder(b, "TempFileDizini", &TOyGenelCmp::TempFileDizini);
    bindFolder(b, "IniDizini", &TOyGenelCmp::IniDizini);
    bindFolder(b, "UtilsDizini", &TOyGenelCmp::UtilsDizini);
    bindFolder(b, "FormAyarDizini", &TOyGenelCmp::FormAyarDizini);
    bindFolder(b, "KisayolDizini", &TOyGenelCmp::KisayolDizini);
    bindFolder(b, "RaporDizini", &TOyGenelCmp::RaporDizini);
    bindFolder(b, "GridDizini", &TOyGenelCmp::GridDizini);
    bindFolder(b, "RaporIniDizini", &TOyGenelCmp::RaporIniDizini);
    bindFolder(b, "DefDizaynDizini", &TOyGenelCmp::DefDizaynDizini);

    b.Bind("CopyDirectory", [](pas::HostCall &c) { c.ReturnBool(copyDirectory(c.Str(0), c.Str(1))); });
    b.Bind("MoveDirectory", [](pas::HostCall &c) { c.ReturnBool(moveDirectory(c.Str(0), c.Str(1))); });
    b.Bind("DeleteDirectory", [](pas::HostCall &c) { c.ReturnBool(deleteDirectory(c.Str(0), c.Bool(1))); });
    b.Bind("PathExtractPathDepth", [](pas::HostCall &c) { c.ReturnStr(pathExtractPathDepth(c.Str(0), int(c.Int(1)))); });
    b.Bind("PathGetDepth", [](pas::HostCall &c) { c.Return(pathLevels(c.Str(0)).size()); });
    b.Bind("FileCopy", [](pas::HostCall &c) { c.ReturnBool(fileCopy(c.Str(0), c.Str(1), c.Bool(2))); });

    b.Bind("ShellExec", [&b](pas::HostCall &c) { c.ReturnBool(b.Genel().ShellExec(c.Str(0), c.Str(1))); });
    b.Bind("ShellExec2", [](pas::HostCall &c) {
        c.ReturnBool(TUtils::ShellExecEx(c.Str(0), c.Str(1), QStringLiteral("open"), int(c.Int(2))));
    });
    b.Bind("ShellExecAndWait", [](pas::HostCall &c) { c.ReturnBool(shellExecAndWait(c, c.Str(0), c.Str(1), 0)); });
    b.Bind("ShellExecAndWait2", [](pas::HostCall &c) { c.ReturnBool(shellExecAndWait(c, c.Str(0), c.Str(1), int(c.Int(2)))); });
    b.Bind("WebTo", [](pas::HostCall &c) { TOyGenelCmp::WebTo(c.Str(0)); });
    b.Bind("MailTo", [](pas::HostCall &c) { TOyGenelCmp::MailTo(c.Str(0)); });
    b.Bind("GetMachine", [&b](pas::HostCall &c) { c.ReturnStr(b.Genel().GetMachine()); });
}

} // namespace oyps
