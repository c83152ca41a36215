#pragma once

#include "HelperOyException.h"
#include "HelperOyLock.h"
#include "OyVariant.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

/// A string-keyed hash dictionary that remembers the order in which its keys were first
/// added; a replaced value keeps its key's place. Not locked: the cache that owns it
/// locks.
template <typename V>
class OrderedDictionary
{
public:
    qsizetype size() const { return m_values.size(); }
    bool contains(const QString &key) const { return m_values.contains(key); }

    /// The stored value, or nullptr when key is absent.
    const V *find(const QString &key) const
    {
        const auto it = m_values.constFind(key);
        return it == m_values.cend() ? nullptr : &*it;
    }

    /// Adds key at the end, or replaces its value in place.
    void insert(const QString &key, const V &value)
    {
        auto it = m_values.find(key);
        if (it != m_values.end()) {
            *it = value;
        } else {
            m_values.insert(key, value);
            m_order.append(key);
        }
    }

    /// Removes key; whether it was there.
    bool remove(const QString &key)
    {
        if (!m_values.remove(key))
            return false;
        m_order.removeOne(key);
        return true;
    }

    void clear()
    {
        m_values.clear();
        m_order.clear();
    }

    /// The keys in the order they were first added.
    const QStringList &keys() const { return m_order; }

    /// Every value, in no particular order.
    const QHash<QString, V> &values() const { return m_values; }

private:
    QHash<QString, V> m_values;
    QStringList m_order;
};

/// The cache interface: a lockable dictionary from text keys (compared exactly, case
/// included) to values of type V, with per-key change callbacks and an optional backing
/// file. Hold caches through std::shared_ptr<ICache<V>>.
template <typename V>
class ICache
{
public:
    /// A change callback: called with the new value, inside the cache's write lock,
    /// before the value is stored.
    using Callback = std::function<void(const V &)>;

    virtual ~ICache() = default;

    /// The stored value, or defaultValue when key is absent; adds nothing.
    virtual V Get(const QString &key, const V &defaultValue = V()) const = 0;
    virtual bool ContainsKey(const QString &key) const = 0;
    /// Whether some entry holds value (objects compared by identity, variants by value).
    virtual bool ContainsValue(const V &value) const = 0;
    virtual int Count() const = 0;

    /// Runs every callback registered for key with value, then stores value under key.
    /// Does not save, even with auto-save on. A callback that throws ends the call with
    /// its exception (the lock released, the value not stored, later callbacks not run).
    virtual ICache &AddOrSet(const QString &key, const V &value) = 0;

    /// The stored value when key is present (nothing changes, no callback runs); else
    /// AddOrSet(key, value) and value. Not atomic: lookup and addition lock separately.
    virtual V GetOrAdd(const QString &key, const V &value) = 0;

    /// Removes key when present; no callbacks, no error when absent.
    virtual ICache &Remove(const QString &key) = 0;

    /// Removes key and answers it with its value; for an absent key, the key and an
    /// empty value.
    virtual std::pair<QString, V> ExtractPair(const QString &key) = 0;

    /// Whether key is present; value gets the stored value, or an empty one.
    virtual bool TryGetValue(const QString &key, V &value) const = 0;

    /// Stores value when key is absent and answers true; else changes nothing and
    /// answers false. No callbacks.
    virtual bool TryAdd(const QString &key, const V &value) = 0;

    /// Removes every entry (callbacks stay registered); then, with auto-save on, saves.
    virtual ICache &Clear() = 0;

    /// Registers proc as the callback called name for the key configName; a second
    /// registration of one name for one key replaces the first. Callbacks cannot be
    /// unregistered; they live as long as the cache.
    virtual void RegisterEvent(const QString &name, const QString &configName, Callback proc) = 0;

    /// Writes the entries to fileName, at the dotted path inside it (empty: the whole
    /// file). Throws AbstractMethodError for a cache kind without a file format.
    virtual void SaveFile(const QString &fileName, const QString &path) = 0;
    /// SaveFile(ConfigFile(), PathName()); throws InvalidOperationError
    /// ("Dosya Adı Belirlenmemiş.") when ConfigFile() is empty.
    virtual void SaveFile() = 0;
    /// Adds the entries of fileName at the dotted path (through AddOrSet, so callbacks
    /// run); answers whether the file was there and its path held an object. Throws
    /// AbstractMethodError for a cache kind without a file format.
    virtual bool LoadFile(const QString &fileName, const QString &path) = 0;
    /// LoadFile(ConfigFile(), PathName()).
    virtual bool LoadFile() = 0;

    /// The backing file; by default the executable's full file name followed by ".json".
    /// ConfigFile, PathName and AutoSave are plain fields, not locked.
    virtual void SetConfigFile(const QString &fileName) = 0;
    virtual QString ConfigFile() const = 0;
    /// The dotted path of the cache's object inside the file; empty by default.
    virtual void SetPathName(const QString &path) = 0;
    virtual QString PathName() const = 0;
    /// Whether Clear and destruction save the file.
    virtual bool AutoSave() const = 0;
    virtual void SetAutoSave(bool autoSave) = 0;

    /// The underlying dictionary, without any lock: the caller's own risk.
    virtual OrderedDictionary<V> &Dic() = 0;
};

/// The cache itself. Every entry operation takes the object's lock (reads the read lock,
/// changes the write lock; the lock is re-entrant, so a callback may use the same
/// cache). Saving and loading belong to the kinds below: on this base kind they throw
/// AbstractMethodError. Instantiated for QVariant and QObject *.
template <typename V>
class TCacheBase : public TAbstractLockable, public ICache<V>
{
public:
    using typename ICache<V>::Callback;

    explicit TCacheBase(bool autoSave = false);
    /// With auto-save on, saves first; a failure is logged (qWarning), never thrown.
    ~TCacheBase() override;

    /// A new cache of the base kind (auto-save off); it cannot be saved or loaded.
    static std::shared_ptr<ICache<V>> New();

    V Get(const QString &key, const V &defaultValue = V()) const override;
    bool ContainsKey(const QString &key) const override;
    bool ContainsValue(const V &value) const override;
    int Count() const override;
    ICache<V> &AddOrSet(const QString &key, const V &value) override;
    V GetOrAdd(const QString &key, const V &value) override;
    ICache<V> &Remove(const QString &key) override;
    std::pair<QString, V> ExtractPair(const QString &key) override;
    bool TryGetValue(const QString &key, V &value) const override;
    bool TryAdd(const QString &key, const V &value) override;
    ICache<V> &Clear() override;
    void RegisterEvent(const QString &name, const QString &configName, Callback proc) override;

    void SaveFile(const QString &fileName, const QString &path) override;
    void SaveFile() override;
    bool LoadFile(const QString &fileName, const QString &path) override;
    bool LoadFile() override;

    void SetConfigFile(const QString &fileName) override { FFileName = fileName; }
    QString ConfigFile() const override { return FFileName; }
    void SetPathName(const QString &path) override { FPathName = path; }
    QString PathName() const override { return FPathName; }
    bool AutoSave() const override { return FAutoSave; }
    void SetAutoSave(bool autoSave) override { FAutoSave = autoSave; }

    OrderedDictionary<V> &Dic() override { return FDic; }

protected:
    /// Saves when auto-save is on, once: the first destructor in the chain that calls
    /// it saves through the most derived SaveFile still alive. Logs failures.
    void SaveOnDestruction() noexcept;

    /// The lock belongs to the object, not to its value: const reads may take it.
    ILockable &Lock() const { return const_cast<TCacheBase &>(*this); }

private:
    OrderedDictionary<V> FDic;
    // Per key, its callbacks by name in registration order.
    QHash<QString, std::vector<std::pair<QString, Callback>>> FDicEvent;
    QString FFileName;
    QString FPathName;
    bool FAutoSave = false;
};

extern template class TCacheBase<QVariant>;
extern template class TCacheBase<QObject *>;

/// A cache of variant values that reads and writes its entries as a JSON file. The file:
/// UTF-8 with byte-order mark, one line of compact escaped JSON (see CompactJson::Write),
/// CR LF. Dotted keys are nested objects ("a.b" is member "b" of member "a"); members
/// stand in the order their keys were first added, and loading keeps the file's order.
///
/// Values written: bool; signed integers up to 64 bits and unsigned ones up to 32 bits;
/// float and double; TCurrency as an exact decimal number; TDateTimeValue (and
/// QDateTime) as the integer milliseconds since 1970-01-01 UTC; QString; an invalid or
/// nullptr variant as null. Any other value makes SaveFile throw nlohmann's type_error.
///
/// Values read: booleans; integers as qint64 (larger ones as double); numbers with one to
/// four decimals and no exponent as TCurrency; other numbers as double; strings as
/// QString. Null members and arrays are skipped; objects are descended into.
class TCacheVariant : public TCacheBase<QVariant>
{
public:
    explicit TCacheVariant(bool autoSave = false);
    ~TCacheVariant() override;

    using TCacheBase::LoadFile;
    using TCacheBase::SaveFile;

    /// Nothing happens when the cache is empty (an existing file stays as it is). With a
    /// path, the rest of an existing file is kept. The file is replaced atomically; an
    /// existing file that cannot be read, or is not a JSON object, is first renamed to
    /// "<fileName>.bad" (or ".bad.1", ".bad.2", ...) rather than lost. The entries are
    /// copied under the read lock; the file itself is not locked.
    void SaveFile(const QString &fileName, const QString &path) override;

    /// A missing or unparsable file, or a path that is absent or no object, loads
    /// nothing. Loading never removes entries.
    bool LoadFile(const QString &fileName, const QString &path) override;
};

/// A cache of object references. It does not own them: removing or replacing an entry,
/// or destroying the cache, never frees an object, and a stored object must outlive its
/// entry. It has no file format.
class TCacheObject : public TCacheBase<QObject *>
{
public:
    using ObjectProc = std::function<void(QObject *)>;

    explicit TCacheObject(bool autoSave = false) : TCacheBase(autoSave) {}

    /// When key is present, runs proc with its object while holding the read lock;
    /// else does nothing.
    void ExecRead(const QString &key, const ObjectProc &proc);
    /// The same, holding the write lock.
    void ExecWrite(const QString &key, const ObjectProc &proc);
};

// --- the process-wide caches -------------------------------------------------------
// Each accessor creates its cache on first use and hands out the one instance.

/// The persistent settings: auto-save on, loaded from its file on creation; the file is
/// the executable's full file name with ".json" (tests redirect it with SetConfigFile).
std::shared_ptr<ICache<QVariant>> SettingsCache();
/// Memory-only values (the program's keys); never saved.
std::shared_ptr<ICache<QVariant>> VolatileCache();
/// Object references: the application object's slots.
std::shared_ptr<ICache<QObject *>> ObjectCache();

/// Drops the process-wide reference to the settings cache, so that it is saved when
/// the last holder lets go: at once when nobody else holds it. main() calls this at its
/// end instead of leaving the save to static destruction. A later SettingsCache() makes
/// and loads a new instance.
void ReleaseSettingsCache();
