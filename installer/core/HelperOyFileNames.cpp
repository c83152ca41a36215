// TUtils: numbered file names and the in-use test.
#include "HelperOyUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace {

/// dateTime written with a Delphi-style format, the form the family's callers pass:
/// y (yy two digits, yyyy four), m/mm month (minutes right after an hour), mmm/mmmm
/// month names, d/dd day, ddd/dddd day names, h/hh, n/nn minutes, s/ss, z/zzz
/// milliseconds, text in quotes as it stands; any other character as it stands.
QString FormatDelphiDateTime(const QDateTime &dateTime, const QString &format)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const QLocale locale;
    QString out;
    bool afterHour = false;
    const auto padded = [](int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); };

    for (qsizetype i = 0; i < format.size();) {
        const QChar ch = format[i];
        if (ch == u'"' || ch == u'\'') {
            const qsizetype end = format.indexOf(ch, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += QStringView(format).mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QChar lower = ch.toLower();
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toLower() == lower)
            ++run;
        const int n = int(run);
        switch (lower.unicode()) {
        case u'y':
            out += n <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case u'm':
            if (afterHour && n <= 2)
                out += padded(time.minute(), n);
            else if (n <= 2)
                out += padded(date.month(), n);
            else
                out += locale.monthName(date.month(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case u'd':
            if (n <= 2)
                out += padded(date.day(), n);
            else
                out += locale.dayName(date.dayOfWeek(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case u'h':
            out += padded(time.hour(), std::min(n, 2));
            break;
        case u'n':
            out += padded(time.minute(), std::min(n, 2));
            break;
        case u's':
            out += padded(time.second(), std::min(n, 2));
            break;
        case u'z':
            out += padded(time.msec(), n >= 3 ? 3 : 1);
            break;
        default:
            out += QStringView(format).mid(i, run);
            break;
        }
        // Separators between the hour and "mm" keep the minute reading ("hh:mm").
        if (lower == u'h')
            afterHour = true;
        else if (lower.isLetter())
            afterHour = false;
        i += run;
    }
    return out;
}

/// The identity of a file: its device and inode, following links.
bool FileIdentity(const QByteArray &path, dev_t &device, ino_t &inode)
{
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return false;
    device = info.st_dev;
    inode = info.st_ino;
    return true;
}

bool IsDigits(const char *name)
{
    if (!*name)
        return false;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

/// Whether some entry of the folder (the links in /proc/<pid>/fd) leads to the file.
bool FolderHasLinkTo(const QByteArray &folder, dev_t device, ino_t inode)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        dev_t d;
        ino_t i;
        if (IsDigits(entry->d_name) && FileIdentity(folder + '/' + entry->d_name, d, i) && d == device && i == inode) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

QString TUtils::NextFileName(const QString &fileName, const QString &format)
{
    if (!QFileInfo::exists(fileName))
        return fileName;
    const QFileInfo info(fileName);
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const QString folder = fileName.left(slash + 1);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    for (qint64 counter = 1;; ++counter) {
        const QString candidate = folder + base + FormatDelphiDateTime(QDateTime::currentDateTime(), format)
            + QString::number(counter) + extension;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool TUtils::IsFileInUse(const QString &fileName)
{
    // Linux lets any number of processes open a file at once, so "in use" is read
    // from /proc: a descriptor of some process, or a running program's image.
    dev_t device;
    ino_t inode;
    if (!FileIdentity(QFile::encodeName(fileName), device, inode))
        return false;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool inUse = false;
    while (const dirent *entry = ::readdir(proc)) {
        if (!IsDigits(entry->d_name))
            continue;
        const QByteArray process = QByteArray("/proc/") + entry->d_name;
        dev_t d;
        ino_t i;
        if ((FileIdentity(process + "/exe", d, i) && d == device && i == inode)
            || FolderHasLinkTo(process + "/fd", device, inode)) {
            inUse = true;
            break;
        }
    }
    ::closedir(proc);
    return inUse;
}
