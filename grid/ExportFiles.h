#pragma once

#include <QByteArray>
#include <QString>

class TOyGenelCmp;

// The files the grid's exports write: the search for a free numbered name and the
// writing itself, both failing with a message that names the file and the cause.

/// The first of base + 1 .. base + last + extension that an export may write. A name
/// a spreadsheet program holds open (its lock file beside it) and an existing file that
/// cannot be opened for writing (in use, read-only) are passed over; no file is left
/// created. Answers an empty name when every number is taken. Throws EOyException,
/// naming the file and the cause, when no file can be created in the folder.
QString FreeNumberedExportFile(const QString &base, const QString &extension, int last, TOyGenelCmp *genel);

/// Whether a spreadsheet program holds fileName open: LibreOffice's lock file lies
/// beside it.
bool LockedBySpreadsheet(const QString &fileName);

/// Writes bytes as the whole of fileName: a file is replaced only by a complete new one,
/// so a failed write leaves an export that was there as it was; a link to a device is
/// written into. On failure EOyException names the file and the cause.
void WriteExportFile(const QString &fileName, const QByteArray &bytes, TOyGenelCmp *genel);

/// The message of a file that could not be created or written: the file, and on the
/// next line the cause (errorNumber is the errno of the failed call), translated by
/// genel when there is one.
QString ExportFileFailure(const QString &fileName, int errorNumber, const QString &systemText, TOyGenelCmp *genel);
/// The same message for a cause already put in words (platform::FileWriteCause); without
/// a cause it is the first line alone.
QString FileFailureMessage(const QString &fileName, const QString &cause, TOyGenelCmp *genel);
