/*
 * Builds the timestamped line, encodes it with the system codec, creates the folder and appends
 * the bytes; a short write counts as failure.
 */
#include "ErrorLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace platform {

bool AppendErrorLog(const QString &fileName, const QString &text)
{
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm : ")) + text + QStringLiteral("\r\n");
    QStringEncoder encoder(QStringEncoder::System);
    const QByteArray bytes = encoder.encode(line);
    // The result of mkpath is not checked; a folder that cannot be made shows up as an open
    // failure.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size())
        return true;
    qWarning("%s cannot be written: %s (%s)", qUtf8Printable(fileName), qUtf8Printable(file.errorString()),
             qUtf8Printable(text));
    return false;
}

} // namespace platform
