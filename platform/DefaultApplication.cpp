/*
 * Finds the command of the desktop's default program for a file extension. The extension becomes a
 * MIME type through Qt's database, `xdg-mime query default` names the desktop entry for it,
 * QStandardPaths finds that file in the applications folders, and the Exec value of its main group
 * is read. DefaultApplicationCommand calls DefaultDesktopEntry and then ExecLine. Each step
 * answers an empty string when it fails, and the next step turns that empty input into an empty
 * answer.
 */
#include "DefaultApplication.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>

namespace platform {

namespace {

// The Exec value of the entry's [Desktop Entry] group.
QString ExecLine(const QString &desktopFile)
{
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    bool mainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // A group header switches mainGroup, so an Exec= key under any other group, such as a
        // desktop action, is skipped.
        if (line.startsWith(u'['))
            mainGroup = line == QLatin1String("[Desktop Entry]");
        else if (mainGroup && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5).trimmed();
    }
    return QString();
}

} // namespace

QString DefaultDesktopEntry(const QString &mimeType)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty() || mimeType.isEmpty())
        return QString();
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // A query that runs past ten seconds or fails is killed and given one more second before the
    // empty answer.
    if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        query.waitForFinished(1000);
        return QString();
    }
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

QString DefaultApplicationCommand(const QString &extension)
{
    QString suffix = extension.trimmed();
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    if (suffix.isEmpty())
        return QString();
    // The made-up name "x." plus the suffix lets the database match by extension alone: "pdf" is
    // looked up as "x.pdf".
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.") + suffix);
    if (types.isEmpty())
        return QString();
    const QString entry = DefaultDesktopEntry(types.first().name());
    // An entry name holds no folder; anything else is not looked up.
    if (entry.isEmpty() || entry.contains(u'/'))
        return QString();
    const QString desktopFile =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry, QStandardPaths::LocateFile);
    QString exec = ExecLine(desktopFile);
    // For Exec="/opt/my app/run" %f the answer is /opt/my app/run; with no closing quote,
    // everything after the opening one is kept.
    if (exec.startsWith(u'"')) {
        const qsizetype close = exec.indexOf(u'"', 1);
        return close < 0 ? exec.mid(1) : exec.mid(1, close - 1);
    }
    // Each field code, with the blanks before it, is removed: "viewer %U" gives "viewer".
    static const QRegularExpression fieldCode(QStringLiteral("\\s*%[fFuUdDnNickvm]"));
    return exec.remove(fieldCode).trimmed();
}

} // namespace platform
