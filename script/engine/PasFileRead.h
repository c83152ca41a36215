#pragma once
// Whole files read for a script's library routines under the run's bounds: the memory
// bound, the time limit and Stop.

#include "PasRuntime.h"

#include <QByteArray>
#include <QString>

namespace pas {

/// Reads the whole file at `path` into `bytes`. Every buffer is counted in `held` before
/// it is taken, so that a file past the memory bound, or an endless device such as
/// /dev/zero, ends with the script error "Out of memory"; a stop of the run is noticed
/// while it reads and while it waits for a pipe's writer or data. False with the system's
/// reason in `why` when the file cannot be opened or read.
bool ReadWholeFile(const QString &path, QByteArray &bytes, MemoryReservation &held, QString &why);

/// Decodes UTF-8 into `text`, its memory counted in `held` first and a stop noticed
/// between pieces; false when the bytes are not valid UTF-8 (`text` then holds them
/// with the invalid sequences replaced).
bool DecodeUtf8(const QByteArray &bytes, QString &text, MemoryReservation &held);

} // namespace pas
