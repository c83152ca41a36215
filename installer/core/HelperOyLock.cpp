/*
 * Forwards the four lock operations to the owned reader-writer lock while the object is
 * thread-safe; otherwise each call does nothing.
 */
#include "HelperOyLock.h"

// Each object gets its own lock, created here once.
TAbstractLockable::TAbstractLockable()
    : FSyncReaderWriter(std::make_unique<platform::MultiReadExclusiveWrite>())
{
}

TAbstractLockable::~TAbstractLockable() = default;

void TAbstractLockable::BeginRead()
{
    if (FThreadSafe)
        FSyncReaderWriter->BeginRead();
}

void TAbstractLockable::EndRead()
{
    if (FThreadSafe)
        FSyncReaderWriter->EndRead();
}

void TAbstractLockable::BeginWrite()
{
    if (FThreadSafe)
        FSyncReaderWriter->BeginWrite();
}

void TAbstractLockable::EndWrite()
{
    if (FThreadSafe)
        FSyncReaderWriter->EndWrite();
}
