#pragma once

#include <QString>

#include <cerrno>

namespace platform {

/// Why a file could not be created or written, as a clerk reads it: a fixed Turkish
/// text for the causes a person can act on (no right to write into the folder, a
/// read-only disk, a full disk, a folder that is not there), the system's own text
/// for any other cause. errorNumber is the errno of the failed call.
inline QString FileWriteCause(int errorNumber, const QString &systemText)
{
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Bu klasöre yazma izniniz yok.");
    case EROFS:
        return QStringLiteral("Disk yalnızca okunabilir.");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Diskte yer kalmadı.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Klasör bulunamadı.");
    default:
        return systemText;
    }
}

/// The first line of the message of a failed write; the file's name follows it.
inline QString FileWriteFailureText()
{
    return QStringLiteral("Dosya yazılamadı: ");
}

} // namespace platform
