#include "HelperOyCache.h"

#include "CompactJson.h"
#include "ErrorLog.h"
#include "HelperOyUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtDebug>

#include <charconv>
#include <limits>
#include <mutex>
#include <vector>

using CompactJson::Json;

// --- TCacheBase ----------------------------------------------------------------------

template <typename V>
TCacheBase<V>::TCacheBase(bool autoSave)
    : FAutoSave(autoSave)
{
    const QString exe = TUtils::Folder()->ExeFileName();
    if (!exe.isEmpty())
        FFileName = exe + QLatin1String(".json");
}

template <typename V>
TCacheBase<V>::~TCacheBase()
{
    SaveOnDestruction();
}

template <typename V>
std::shared_ptr<ICache<V>> TCacheBase<V>::New()
{
    return std::make_shared<TCacheBase<V>>(false);
}

template <typename V>
V TCacheBase<V>::Get(const QString &key, const V &defaultValue) const
{
    LockableReadGuard guard(Lock());
    const V *value = FDic.find(key);
    return value ? *value : defaultValue;
}

template <typename V>
bool TCacheBase<V>::ContainsKey(const QString &key) const
{
    LockableReadGuard guard(Lock());
    return FDic.contains(key);
}

template <typename V>
bool TCacheBase<V>::ContainsValue(const V &value) const
{
    LockableReadGuard guard(Lock());
    for (const V &stored : FDic.values()) {
        if (stored == value)
            return true;
    }
    return false;
}

template <typename V>
int TCacheBase<V>::Count() const
{
    LockableReadGuard guard(Lock());
    return int(FDic.size());
}

template <typename V>
ICache<V> &TCacheBase<V>::AddOrSet(const QString &key, const V &value)
{
    LockableWriteGuard guard(*this);
    const auto callbacks = FDicEvent.constFind(key);
    if (callbacks != FDicEvent.cend()) {
        // A copy: a callback may register further callbacks for this key.
        const auto procs = *callbacks;
        for (const auto &named : procs)
            named.second(value);
    }
    FDic.insert(key, value);
    return *this;
}

template <typename V>
V TCacheBase<V>::GetOrAdd(const QString &key, const V &value)
{
    V stored;
    if (TryGetValue(key, stored))
        return stored;
    AddOrSet(key, value);
    return value;
}

template <typename V>
ICache<V> &TCacheBase<V>::Remove(const QString &key)
{
    LockableWriteGuard guard(*this);
    FDic.remove(key);
    return *this;
}

template <typename V>
std::pair<QString, V> TCacheBase<V>::ExtractPair(const QString &key)
{
    LockableWriteGuard guard(*this);
    const V *value = FDic.find(key);
    std::pair<QString, V> pair(key, value ? *value : V());
    FDic.remove(key);
    return pair;
}

template <typename V>
bool TCacheBase<V>::TryGetValue(const QString &key, V &value) const
{
    value = V();
    LockableReadGuard guard(Lock());
    const V *stored = FDic.find(key);
    if (!stored)
        return false;
    value = *stored;
    return true;
}

template <typename V>
bool TCacheBase<V>::TryAdd(const QString &key, const V &value)
{
    LockableWriteGuard guard(*this);
    if (FDic.contains(key))
        return false;
    FDic.insert(key, value);
    return true;
}

template <typename V>
ICache<V> &TCacheBase<V>::Clear()
{
    LockableWriteGuard guard(*this);
    FDic.clear();
    if (FAutoSave)
        SaveFile();
    return *this;
}

template <typename V>
void TCacheBase<V>::RegisterEvent(const QString &name, const QString &configName, Callback proc)
{
    LockableWriteGuard guard(*this);
    auto &procs = FDicEvent[configName];
    for (auto &named : procs) {
        if (named.first == name) {
            named.second = std::move(proc);
            return;
        }
    }
    procs.emplace_back(name, std::move(proc));
}

template <typename V>
void TCacheBase<V>::SaveFile(const QString &, const QString &)
{
    throw AbstractMethodError();
}

template <typename V>
void TCacheBase<V>::SaveFile()
{
    if (FFileName.isEmpty())
        throw InvalidOperationError(QStringLiteral("Dosya Adı Belirlenmemiş."));
    SaveFile(FFileName, FPathName);
}

template <typename V>
bool TCacheBase<V>::LoadFile(const QString &, const QString &)
{
    throw AbstractMethodError();
}

template <typename V>
bool TCacheBase<V>::LoadFile()
{
    return LoadFile(FFileName, FPathName);
}

template <typename V>
void TCacheBase<V>::SaveOnDestruction() noexcept
{
    if (!FAutoSave)
        return;
    FAutoSave = false;
    try {
        SaveFile();
    } catch (const std::exception &error) {
        qWarning("Cache file \"%s\" not saved: %s", qPrintable(FFileName), error.what());
    } catch (...) {
        qWarning("Cache file \"%s\" not saved: unknown error", qPrintable(FFileName));
    }
}

template class TCacheBase<QVariant>;
template class TCacheBase<QObject *>;

// --- TCacheVariant: the JSON file ---------------------------------------------------

namespace {

/// How deep a settings file may nest its objects and arrays. The programs write a few
/// levels (dotted keys such as "ABK.FINServer"); a file nested deeper is not theirs and
/// is handled as an unreadable one, read no further than this.
constexpr std::size_t kMaxSettingsDepth = 64;

/// How large a settings file may be. The programs write a few kilobytes; a file this
/// large is damaged or not theirs, and reading it whole (text, then its JSON) could take
/// the memory the program needs, so it is handled as an unreadable one, unread.
constexpr qint64 kMaxSettingsFileBytes = qint64(64) << 20;

/// The member at the dotted path inside object, created (as an object) where missing;
/// a member on the way that is no object is replaced by one.
Json &MemberAtPath(Json &object, const QString &dottedPath)
{
    Json *node = &object;
    for (const QString &part : dottedPath.split(u'.')) {
        if (!node->is_object())
            *node = Json::object();
        node = &(*node)[part.toStdString()];
    }
    return *node;
}

/// The object at the dotted path inside document; nullptr when a part is absent or the
/// value found is no object.
const Json *ObjectAtPath(const Json &document, const QString &dottedPath)
{
    const Json *node = &document;
    if (!dottedPath.isEmpty()) {
        for (const QString &part : dottedPath.split(u'.')) {
            if (!node->is_object())
                return nullptr;
            const auto found = node->find(part.toStdString());
            if (found == node->end())
                return nullptr;
            node = &*found;
        }
    }
    return node->is_object() ? node : nullptr;
}

[[noreturn]] void ThrowUnwritable(const QVariant &value)
{
    throw Json::type_error::create(302, std::string("a value of type ") + (value.typeName() ? value.typeName() : "?")
                                            + " cannot be written as JSON", nullptr);
}

Json ToJson(const QVariant &value)
{
    const int type = value.typeId();
    if (type == qMetaTypeId<TCurrency>())
        return CompactJson::NumberText(value.value<TCurrency>().ToString().toStdString());
    if (type == qMetaTypeId<TDateTimeValue>())
        return Json(value.value<TDateTimeValue>().ToMSecsSinceEpoch());

    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return Json(nullptr);
    case QMetaType::Bool:
        return Json(value.toBool());
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Json(value.toLongLong());
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
        // Unsigned integers of up to 32 bits only, as the file format has always had.
        if (value.metaType().sizeOf() > 4)
            ThrowUnwritable(value);
        return Json(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return Json(value.toDouble());
    case QMetaType::QString:
        return Json(value.toString().toStdString());
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        return dateTime.isValid() ? Json(dateTime.toMSecsSinceEpoch()) : Json(nullptr);
    }
    default:
        ThrowUnwritable(value);
    }
}

/// The variant of a number kept as text: currency for one to four decimals without an
/// exponent, else double.
QVariant NumberTextToVariant(std::string_view text)
{
    const auto point = text.find('.');
    const bool exponent = text.find_first_of("eE") != std::string_view::npos;
    if (point != std::string_view::npos && !exponent && text.size() - point - 1 <= 4) {
        if (const auto amount = TCurrency::FromString(QString::fromLatin1(text.data(), qsizetype(text.size()))))
            return QVariant::fromValue(*amount);
    }
    double number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return QVariant(number);
}

/// The variant a member loads as; invalid for members that are skipped.
QVariant ToVariant(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::boolean:
        return QVariant(value.get<bool>());
    case Json::value_t::number_integer:
        return QVariant(qint64(value.get<std::int64_t>()));
    case Json::value_t::number_unsigned: {
        const std::uint64_t number = value.get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return QVariant(qint64(number));
        return QVariant(double(number));
    }
    case Json::value_t::number_float:
        return QVariant(value.get<double>());
    case Json::value_t::binary:
        return CompactJson::IsNumberText(value) ? NumberTextToVariant(CompactJson::NumberTextOf(value)) : QVariant();
    case Json::value_t::string:
        return QVariant(QString::fromStdString(value.get_ref<const std::string &>()));
    default:
        return QVariant();
    }
}

/// What a settings file holds, as far as it may be read.
struct SettingsFile
{
    enum State { Missing, Unreadable, Empty, Read } state = Missing;
    QString cause;                  ///< why it is Unreadable
    Json document = Json::object(); ///< the object a Read file holds
};

/// Reads a settings file for a load or a save. It is unreadable when it is larger than
/// the bound, no regular file, no UTF-8 text, or holds no JSON object (or one nested
/// deeper than the bound).
SettingsFile ReadSettingsFile(const QString &fileName)
{
    SettingsFile file;
    if (!QFileInfo::exists(fileName))
        return file;
    file.state = SettingsFile::Unreadable;
    if (TUtils::FileLargerThan(fileName, kMaxSettingsFileBytes)) {
        file.cause = QStringLiteral("is larger than %1 bytes").arg(kMaxSettingsFileBytes);
        return file;
    }
    // The file is ASCII after its mark; bytes that are no UTF-8 are no settings of ours,
    // and a save must not write over them.
    const std::optional<QString> text = TUtils::ReadFileText(fileName, false, true);
    if (!text) {
        file.cause = QFileInfo(fileName).isFile() ? QStringLiteral("cannot be read as UTF-8 text")
                                                  : QStringLiteral("is no regular file");
        return file;
    }
    if (text->trimmed().isEmpty()) {
        file.state = SettingsFile::Empty;
        return file;
    }
    std::optional<Json> document = CompactJson::Parse(text->toStdString(), kMaxSettingsDepth);
    if (!document || !document->is_object()) {
        file.cause = QStringLiteral("holds no JSON object, or one nested deeper than %1 levels").arg(kMaxSettingsDepth);
        return file;
    }
    file.state = SettingsFile::Read;
    file.document = std::move(*document);
    return file;
}

/// Tells the trace and the program's error log (in the per-user settings folder of a
/// program without a login user) that a cache file cannot be read; once per file for
/// the process, however often it is loaded or saved.
void ReportUnreadable(const QString &fileName, const QString &cause)
{
    static std::mutex mutex;
    static QSet<QString> reported;
    {
        std::lock_guard lock(mutex);
        if (reported.contains(fileName))
            return;
        reported.insert(fileName);
    }
    const QString text = QStringLiteral("Settings file \"%1\" %2: its settings are not used, and it is kept aside "
                                        "with the ending \".bad\" when the settings are saved")
                             .arg(fileName, cause);
    qWarning("%s", qUtf8Printable(text));
    platform::AppendErrorLog(TUtils::Folder()->ExeFolder() + QLatin1String("Settings/Ini/Error.Log"), text);
}

/// Moves a file that a save is about to replace, but could not read, out of the way.
void KeepAside(const QString &fileName)
{
    ReportUnreadable(fileName, QStringLiteral("cannot be read"));
    QString aside = fileName + QLatin1String(".bad");
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = fileName + QLatin1String(".bad.") + QString::number(n);
    if (!QFile::rename(fileName, aside))
        throw std::runtime_error("Cannot keep the unreadable file " + fileName.toStdString() + " aside");
}

} // namespace

TCacheVariant::TCacheVariant(bool autoSave)
    : TCacheBase(autoSave)
{
    RegisterOyVariantTypes();
}

TCacheVariant::~TCacheVariant()
{
    SaveOnDestruction();
}

void TCacheVariant::SaveFile(const QString &fileName, const QString &path)
{
    std::vector<std::pair<QString, QVariant>> entries;
    {
        LockableReadGuard guard(*this);
        entries.reserve(std::size_t(Dic().size()));
        for (const QString &key : Dic().keys())
            entries.emplace_back(key, *Dic().find(key));
    }
    if (entries.empty())
        return;

    Json values = Json::object();
    for (const auto &[key, value] : entries)
        MemberAtPath(values, key) = ToJson(value);

    SettingsFile existing = ReadSettingsFile(fileName);
    Json document;
    if (path.isEmpty()) {
        document = std::move(values);
    } else {
        document = std::move(existing.document);
        MemberAtPath(document, path) = std::move(values);
    }
    const std::string text = CompactJson::Write(document);
    if (existing.state == SettingsFile::Unreadable)
        KeepAside(fileName);
    TUtils::StrToFile(fileName, QString::fromLatin1(text.data(), qsizetype(text.size())), false);
}

bool TCacheVariant::LoadFile(const QString &fileName, const QString &path)
{
    const SettingsFile file = ReadSettingsFile(fileName);
    if (file.state == SettingsFile::Unreadable)
        ReportUnreadable(fileName, file.cause);
    if (file.state != SettingsFile::Read)
        return false; // no file, or nothing stored yet
    const Json *object = ObjectAtPath(file.document, path);
    if (!object)
        return false;

    // Every value below the object under its dotted key, in the file's order: a stack of
    // the objects still to walk, each with its key prefix.
    struct Open
    {
        const Json *node;
        Json::const_iterator next;
        QString prefix;
    };
    std::vector<Open> open{{object, object->begin(), QString()}};
    while (!open.empty()) {
        Open &top = open.back();
        if (top.next == top.node->end()) {
            open.pop_back();
            continue;
        }
        const auto it = top.next++;
        const QString name = QString::fromStdString(it.key());
        QString key = top.prefix.isEmpty() ? name : top.prefix + u'.' + name;
        if (it->is_object())
            open.push_back({&*it, it->begin(), std::move(key)});
        else if (const QVariant value = ToVariant(*it); value.isValid())
            AddOrSet(key, value);
    }
    return true;
}

// --- TCacheObject --------------------------------------------------------------------

void TCacheObject::ExecRead(const QString &key, const ObjectProc &proc)
{
    QObject *object = nullptr;
    if (!TryGetValue(key, object))
        return;
    LockableReadGuard guard(*this);
    proc(object);
}

void TCacheObject::ExecWrite(const QString &key, const ObjectProc &proc)
{
    QObject *object = nullptr;
    if (!TryGetValue(key, object))
        return;
    LockableWriteGuard guard(*this);
    proc(object);
}

// --- the process-wide caches -------------------------------------------------------

namespace {

struct ProcessCaches
{
    std::mutex mutex;
    std::shared_ptr<ICache<QVariant>> settings;
    std::shared_ptr<ICache<QVariant>> volatileValues;
    std::shared_ptr<ICache<QObject *>> objects;
};

ProcessCaches &Caches()
{
    static ProcessCaches caches;
    return caches;
}

} // namespace

std::shared_ptr<ICache<QVariant>> SettingsCache()
{
    ProcessCaches &caches = Caches();
    std::lock_guard lock(caches.mutex);
    if (!caches.settings) {
        auto cache = std::make_shared<TCacheVariant>(true);
        cache->LoadFile();
        caches.settings = std::move(cache);
    }
    return caches.settings;
}

std::shared_ptr<ICache<QVariant>> VolatileCache()
{
    ProcessCaches &caches = Caches();
    std::lock_guard lock(caches.mutex);
    if (!caches.volatileValues)
        caches.volatileValues = std::make_shared<TCacheVariant>(false);
    return caches.volatileValues;
}

std::shared_ptr<ICache<QObject *>> ObjectCache()
{
    ProcessCaches &caches = Caches();
    std::lock_guard lock(caches.mutex);
    if (!caches.objects)
        caches.objects = std::make_shared<TCacheObject>(false);
    return caches.objects;
}

void ReleaseSettingsCache()
{
    std::shared_ptr<ICache<QVariant>> released;
    {
        ProcessCaches &caches = Caches();
        std::lock_guard lock(caches.mutex);
        released = std::move(caches.settings);
    }
    // The reference is dropped here, outside the mutex: a save may take a while.
}
