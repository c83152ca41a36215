/*
 * Finds a free numbered export file name and writes export files, turning each failure into an
 * EOyException. The exception's message names the file with native separators and gives the cause,
 * translated through the optional TOyGenelCmp. FreeNumberedExportFile tries names in order. It
 * skips names that a spreadsheet's lock file marks and existing files that will not open for
 * writing. WriteExportFile hands the whole write to platform::WriteWholeFile.
 */
#include "ExportFiles.h"

#include "FileWriteErrors.h"
#include "HelperOyException.h"
#include "OyGenelU.h"
#include "WholeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

QString FileFailureMessage(const QString &fileName, const QString &cause, TOyGenelCmp *genel)
{
    const auto translated = [genel](const QString &text) { return genel ? genel->_(text) : text; };
    QString message = translated(platform::FileWriteFailureText()) + QDir::toNativeSeparators(fileName);
    if (!cause.isEmpty())
        message += u'\n' + translated(cause);
    return message;
}

QString ExportFileFailure(const QString &fileName, int errorNumber, const QString &systemText, TOyGenelCmp *genel)
{
    return FileFailureMessage(fileName, platform::FileWriteCause(errorNumber, systemText), genel);
}

bool LockedBySpreadsheet(const QString &fileName)
{
    const QFileInfo info(fileName);
    // For /data/out.xls the lock looked for is /data/.~lock.out.xls#, the name a spreadsheet
    // program places beside a file it holds open.
    return QFileInfo::exists(info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#'));
}

QString FreeNumberedExportFile(const QString &base, const QString &extension, int last, TOyGenelCmp *genel)
{
    // The folder is made first so the trial create below meets the folder's permissions rather
    // than a missing path; a failure here shows up as that create failing.
    QDir().mkpath(QFileInfo(base).absolutePath());
    for (int n = 1; n <= last; ++n) {
        const QString name = base + QString::number(n) + extension;
        if (LockedBySpreadsheet(name))
            continue;
        QFile file(name);
        if (QFileInfo(name).exists() || QFileInfo(name).isSymLink()) {
            // Taken when it cannot be written now; opened without truncating, so an
            // old export keeps its rows until it is written again.
            if (!file.open(QIODevice::ReadWrite))
                continue;
            return name;
        }
        // A new name: the folder must take a file; the trial file goes again.
        errno = 0;
        // errno was cleared just before, so the message carries the cause of this open alone;
        // NewOnly refuses a file that appeared since the exists check.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw EOyException(ExportFileFailure(name, errno, file.errorString(), genel), 0);
        file.close();
        // Removing the trial file means the search leaves nothing behind; the export's own write
        // creates the file later.
        file.remove();
        return name;
    }
    return QString();
}

void WriteExportFile(const QString &fileName, const QByteArray &bytes, TOyGenelCmp *genel)
{
    QString systemText;
    int errorNumber = 0;
    if (!platform::WriteWholeFile(fileName, bytes, systemText, &errorNumber))
        throw EOyException(ExportFileFailure(fileName, errorNumber, systemText, genel), 0);
}
