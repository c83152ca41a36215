#pragma once

#include "MultiReadExclusiveWrite.h"

#include <memory>

/// The lock interface of every lockable object.
class ILockable
{
public:
    virtual ~ILockable() = default;
    virtual void BeginRead() = 0;
    virtual void EndRead() = 0;
    virtual void BeginWrite() = 0;
    virtual void EndWrite() = 0;
};

/// Base of the reference-counted objects that carry one multi-reader lock each:
/// caches, product records and lists, the application object. Hold them through
/// std::shared_ptr.
class TAbstractLockable : public ILockable
{
public:
    TAbstractLockable();
    ~TAbstractLockable() override;
    TAbstractLockable(const TAbstractLockable &) = delete;
    TAbstractLockable &operator=(const TAbstractLockable &) = delete;

    /// The four lock operations act only while the object is thread-safe, which it
    /// is from creation on.
    void BeginRead() override;
    void EndRead() override;
    void BeginWrite() override;
    void EndWrite() override;

    bool ThreadSafe() const { return FThreadSafe; }
    platform::MultiReadExclusiveWrite &SyncReaderWriter() const { return *FSyncReaderWriter; }

private:
    bool FThreadSafe = true;
    std::unique_ptr<platform::MultiReadExclusiveWrite> FSyncReaderWriter;
};

/// Scoped read lock on a lockable object.
class LockableReadGuard
{
public:
    explicit LockableReadGuard(ILockable &object) : m_object(object) { m_object.BeginRead(); }
    ~LockableReadGuard() { m_object.EndRead(); }
    LockableReadGuard(const LockableReadGuard &) = delete;
    LockableReadGuard &operator=(const LockableReadGuard &) = delete;

private:
    ILockable &m_object;
};

/// Scoped write lock on a lockable object.
class LockableWriteGuard
{
public:
    explicit LockableWriteGuard(ILockable &object) : m_object(object) { m_object.BeginWrite(); }
    ~LockableWriteGuard() { m_object.EndWrite(); }
    LockableWriteGuard(const LockableWriteGuard &) = delete;
    LockableWriteGuard &operator=(const LockableWriteGuard &) = delete;

private:
    ILockable &m_object;
};
