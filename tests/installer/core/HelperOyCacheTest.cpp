// The caches, the settings cache file and the variant types it writes.
#include "HelperOyCache.h"
#include "HelperOyUtils.h"
#include "FileTestSupport.h"
#include "ThreadTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <limits>
#include <stdexcept>

namespace {

using testsupport::FolderEntries;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// The UTF-8 byte order mark that every settings file written by the cache starts with.
const QByteArray kMark("\xEF\xBB\xBF");

/// The bytes of a settings file holding json.
QByteArray FileOf(const QByteArray &json)
{
    // Mark, one line of JSON and CRLF: the exact bytes SaveFile writes, so the tests compare files
    // byte for byte.
    return kMark + json + "\r\n";
}

/// Collects the warnings logged while it lives.
class WarningCatcher
{
public:
    // The list is static because the handler is a lambda without captures, which is what lets it
    // convert to a QtMessageHandler function pointer. A new catcher clears the list, and only
    // warning-level messages are kept.
    WarningCatcher()
    {
        s_warnings.clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg)
                s_warnings.append(text);
        });
    }
    // Restores whatever handler was installed before, so warnings outside the catcher's life go
    // where they went before.
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    const QStringList &Warnings() const { return s_warnings; }

private:
    static inline QStringList s_warnings;
    QtMessageHandler m_previous;
};

// Each test gets its own temporary folder, so settings files, ".bad" files and folder listings
// from one test never reach another.
class CacheTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QStringList Entries() const { return FolderEntries(m_dir.path()); }

    /// A variant cache backed by file in the temporary folder.
    std::shared_ptr<TCacheVariant> NewCache(const QString &file = QStringLiteral("settings.json"), bool autoSave = false)
    {
        // Auto-save is off unless a test asks for it, so a cache released at the end of a test
        // writes nothing by itself.
        auto cache = std::make_shared<TCacheVariant>(autoSave);
        cache->SetConfigFile(Path(file));
        return cache;
    }

    QTemporaryDir m_dir;
};

// --- entries and callbacks ----------------------------------------------------------------

TEST_F(CacheTest, GetAnswersTheDefaultForAnAbsentKeyAndAddsNothing)
{
    auto cache = NewCache();
    // With a default given, Get answers 7 but does not store it: a plain Get afterwards is invalid
    // and Count stays 0.
    EXPECT_EQ(cache->Get(QStringLiteral("k"), 7), QVariant(7));
    EXPECT_FALSE(cache->Get(QStringLiteral("k")).isValid());
    EXPECT_EQ(cache->Count(), 0);
    // AddOrSet returns the cache, so calls can be chained.
    cache->AddOrSet(QStringLiteral("k"), 1).AddOrSet(QStringLiteral("j"), 2);
    EXPECT_EQ(cache->Get(QStringLiteral("k"), 7), QVariant(1));
    EXPECT_EQ(cache->Count(), 2);
}

TEST_F(CacheTest, KeysCompareExactlyWithCase)
{
    auto cache = NewCache();
    cache->AddOrSet(QStringLiteral("Debug"), true);
    cache->AddOrSet(QStringLiteral("debug"), false);
    EXPECT_EQ(cache->Count(), 2);
    EXPECT_EQ(cache->Get(QStringLiteral("Debug")), QVariant(true));
    EXPECT_EQ(cache->Get(QStringLiteral("debug")), QVariant(false));
}

TEST_F(CacheTest, GetOrAddAnswersAPresentValueWithoutCallbacksElseAddsWithCallbacks)
{
    auto cache = NewCache();
    QVariantList seen;
    cache->RegisterEvent(QStringLiteral("n"), QStringLiteral("k"), [&](const QVariant &value) { seen.append(value); });

    // On an absent key GetOrAdd stores the value and runs the key's callback with it.
    EXPECT_EQ(cache->GetOrAdd(QStringLiteral("k"), 2), QVariant(2));
    EXPECT_EQ(seen, QVariantList{2});
    EXPECT_EQ(cache->Get(QStringLiteral("k")), QVariant(2));

    // Inserting through Dic() bypasses the callbacks and gives the key a value. GetOrAdd then
    // answers 1, ignores 3 and calls nothing.
    cache->Dic().insert(QStringLiteral("k"), 1);
    seen.clear();
    EXPECT_EQ(cache->GetOrAdd(QStringLiteral("k"), 3), QVariant(1));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(cache->Get(QStringLiteral("k")), QVariant(1));
}

TEST_F(CacheTest, TryAddKeepsAnExistingValueAndRunsNoCallback)
{
    auto cache = NewCache();
    int calls = 0;
    cache->RegisterEvent(QStringLiteral("n"), QStringLiteral("k"), [&](const QVariant &) { ++calls; });
    // TryAdd succeeds only on an absent key, and even then no callback runs, so calls stays 0.
    EXPECT_TRUE(cache->TryAdd(QStringLiteral("k"), 1));
    EXPECT_FALSE(cache->TryAdd(QStringLiteral("k"), 2));
    EXPECT_EQ(cache->Get(QStringLiteral("k")), QVariant(1));
    EXPECT_EQ(calls, 0);
}

TEST_F(CacheTest, ARegistrationOfTheSameNameReplacesAndAnotherNameAdds)
{
    auto cache = NewCache();
    QStringList calls;
    cache->RegisterEvent(QStringLiteral("n"), QStringLiteral("k"), [&](const QVariant &) { calls << QStringLiteral("p1"); });
    // A second registration under the same name "n" for the same key replaces the first, so only
    // p2 runs.
    cache->RegisterEvent(QStringLiteral("n"), QStringLiteral("k"), [&](const QVariant &) { calls << QStringLiteral("p2"); });
    cache->AddOrSet(QStringLiteral("k"), 1);
    EXPECT_EQ(calls, QStringList{QStringLiteral("p2")});

    calls.clear();
    // A registration under another name adds to the key's callbacks, and both run in the order
    // they were registered: p2, then p3.
    cache->RegisterEvent(QStringLiteral("m"), QStringLiteral("k"), [&](const QVariant &) { calls << QStringLiteral("p3"); });
    cache->AddOrSet(QStringLiteral("k"), 2);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("p2"), QStringLiteral("p3")}));

    calls.clear();
    // Callbacks belong to their key: setting "other" runs none of them.
    cache->AddOrSet(QStringLiteral("other"), 3);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(CacheTest, ACallbackRunsBeforeTheValueIsStoredAndMayUseTheCache)
{
    auto cache = NewCache();
    cache->AddOrSet(QStringLiteral("k"), 1);
    QVariant before;
    // Inside the callback, Get still sees the old value 1, and a nested AddOrSet on the same cache
    // from the same thread works, so the callback may both read and change the cache.
    cache->RegisterEvent(QStringLiteral("n"), QStringLiteral("k"), [&](const QVariant &value) {
        before = cache->Get(QStringLiteral("k"));
        cache->AddOrSet(QStringLiteral("echo"), value);
    });
    cache->AddOrSet(QStringLiteral("k"), 2);
    EXPECT_EQ(before, QVariant(1));
    EXPECT_EQ(cache->Get(QStringLiteral("k")), QVariant(2));
    EXPECT_EQ(cache->Get(QStringLiteral("echo")), QVariant(2));
}

TEST_F(CacheTest, AThrowingCallbackAbortsAddOrSetAndReleasesTheLock)
{
    auto cache = NewCache();
    bool laterRan = false;
    // The first callback throws, so AddOrSet passes the exception on, stores nothing and never
    // reaches callback "b".
    cache->RegisterEvent(QStringLiteral("a"), QStringLiteral("k"), [](const QVariant &) { throw std::runtime_error("refused"); });
    cache->RegisterEvent(QStringLiteral("b"), QStringLiteral("k"), [&](const QVariant &) { laterRan = true; });
    EXPECT_THROW(cache->AddOrSet(QStringLiteral("k"), 1), std::runtime_error);
    EXPECT_FALSE(cache->ContainsKey(QStringLiteral("k")));
    EXPECT_FALSE(laterRan);

    // Another thread can take the write lock now.
    testsupport::ThreadGroup other;
    // The other thread's AddOrSet can only finish if the throw released the write lock.
    other.Start([&] { cache->AddOrSet(QStringLiteral("x"), 1); });
    other.JoinWithin();
    EXPECT_EQ(cache->Get(QStringLiteral("x")), QVariant(1));
}

TEST_F(CacheTest, RemoveExtractPairAndTryGetValue)
{
    auto cache = NewCache();
    cache->AddOrSet(QStringLiteral("a"), 1).AddOrSet(QStringLiteral("b"), QStringLiteral("x"));

    // The variable starts at 99, so the test can see that a miss clears it rather than leaving it
    // alone.
    QVariant value = 99;
    EXPECT_FALSE(cache->TryGetValue(QStringLiteral("none"), value));
    EXPECT_FALSE(value.isValid()) << "the result is cleared first";
    EXPECT_TRUE(cache->TryGetValue(QStringLiteral("b"), value));
    EXPECT_EQ(value, QVariant(QStringLiteral("x")));

    // ExtractPair removes the entry and returns its key and value. For an absent key it returns
    // the key with an invalid variant.
    EXPECT_EQ(cache->ExtractPair(QStringLiteral("b")), std::make_pair(QStringLiteral("b"), QVariant(QStringLiteral("x"))));
    EXPECT_FALSE(cache->ContainsKey(QStringLiteral("b")));
    const auto absent = cache->ExtractPair(QStringLiteral("none"));
    EXPECT_EQ(absent.first, QStringLiteral("none"));
    EXPECT_FALSE(absent.second.isValid());

    // Removing an absent key is no error and still chains.
    cache->Remove(QStringLiteral("none")).Remove(QStringLiteral("a"));
    EXPECT_EQ(cache->Count(), 0);
}

TEST_F(CacheTest, ContainsValueComparesVariantsByValue)
{
    auto cache = NewCache();
    cache->AddOrSet(QStringLiteral("a"), QStringLiteral("x"));
    cache->AddOrSet(QStringLiteral("b"), 5);
    EXPECT_TRUE(cache->ContainsValue(QStringLiteral("x")));
    // The stored int 5 is found with a qint64 5, so values are compared by value across number
    // types.
    EXPECT_TRUE(cache->ContainsValue(qint64(5)));
    EXPECT_FALSE(cache->ContainsValue(QStringLiteral("y")));
}

TEST_F(CacheTest, ClearKeepsCallbacks)
{
    auto cache = NewCache();
    int calls = 0;
    cache->RegisterEvent(QStringLiteral("n"), QStringLiteral("k"), [&](const QVariant &) { ++calls; });
    // Clear removes the entries but keeps the registrations: the callback ran twice, for 1 and
    // then for 2.
    cache->AddOrSet(QStringLiteral("k"), 1).Clear();
    EXPECT_EQ(cache->Count(), 0);
    cache->AddOrSet(QStringLiteral("k"), 2);
    EXPECT_EQ(calls, 2);
}

TEST_F(CacheTest, TheDefaultFileIsTheExecutablesFullNameWithJson)
{
    // A cache made without a file gets the executable's full file name plus ".json", no path name
    // and no auto-save.
    TCacheVariant cache;
    EXPECT_EQ(cache.ConfigFile(), TUtils::Folder()->ExeFileName() + QStringLiteral(".json"));
    EXPECT_TRUE(cache.PathName().isEmpty());
    EXPECT_FALSE(cache.AutoSave());
}

// --- the object cache and the base kind -----------------------------------------------

TEST_F(CacheTest, TheObjectCacheHoldsReferencesAndComparesThemByIdentity)
{
    QObject first;
    QObject second;
    {
        // The object cache stores QObject pointers: ContainsValue compares addresses, and setting
        // a key again replaces the pointer.
        auto cache = std::make_shared<TCacheObject>();
        cache->AddOrSet(QStringLiteral("_sys0"), &first);
        EXPECT_TRUE(cache->ContainsValue(&first));
        EXPECT_FALSE(cache->ContainsValue(&second));
        cache->AddOrSet(QStringLiteral("_sys0"), &second);
        EXPECT_EQ(cache->Get(QStringLiteral("_sys0")), &second);
        EXPECT_EQ(cache->ExtractPair(QStringLiteral("none")).second, nullptr);

        QObject *seen = nullptr;
        cache->ExecRead(QStringLiteral("_sys0"), [&](QObject *object) { seen = object; });
        EXPECT_EQ(seen, &second);
        seen = nullptr;
        // The ExecWrite callback receives the stored object and may add to the cache itself.
        // ExecRead on an absent key never runs its callback.
        cache->ExecWrite(QStringLiteral("_sys0"), [&](QObject *object) {
            seen = object;
            cache->AddOrSet(QStringLiteral("_sys1"), &first);
        });
        EXPECT_EQ(seen, &second);
        EXPECT_EQ(cache->Get(QStringLiteral("_sys1")), &first);
        bool ran = false;
        cache->ExecRead(QStringLiteral("none"), [&](QObject *) { ran = true; });
        EXPECT_FALSE(ran);
        cache->Remove(QStringLiteral("_sys1"));
    }
    // The objects outlive the cache: it never owned them.
    first.setObjectName(QStringLiteral("still here"));
    EXPECT_EQ(first.objectName(), QStringLiteral("still here"));
}

TEST_F(CacheTest, CachesWithoutAFileFormatCannotBeSavedOrLoaded)
{
    // The object cache and the bare base kind have no file format: saving and loading throw
    // AbstractMethodError, and no file appears in the folder.
    auto objects = std::make_shared<TCacheObject>();
    objects->SetConfigFile(Path(QStringLiteral("o.json")));
    EXPECT_THROW(objects->SaveFile(), AbstractMethodError);
    EXPECT_THROW(objects->LoadFile(), AbstractMethodError);

    auto base = TCacheBase<QVariant>::New();
    EXPECT_FALSE(base->AutoSave());
    base->SetConfigFile(Path(QStringLiteral("b.json")));
    base->AddOrSet(QStringLiteral("a"), 1);
    EXPECT_THROW(base->SaveFile(), AbstractMethodError);
    EXPECT_THROW(base->LoadFile(Path(QStringLiteral("b.json")), QString()), AbstractMethodError);
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(CacheTest, SavingWithoutAFileNameIsAnInvalidOperation)
{
    auto cache = NewCache();
    // An empty file name makes SaveFile throw InvalidOperationError with this message. With
    // auto-save on, Clear throws the same error, so a Clear on an auto-saving cache goes through a
    // save.
    cache->SetConfigFile(QString());
    try {
        cache->SaveFile();
        FAIL() << "no exception";
    } catch (const InvalidOperationError &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Dosya Adı Belirlenmemiş."));
    }
    cache->SetAutoSave(true);
    EXPECT_THROW(cache->Clear(), InvalidOperationError);
    // Auto-save is switched off again so that releasing the cache at the end of the test does not
    // try to save without a file name.
    cache->SetAutoSave(false);
}

TEST(OyExceptionTest, CarriesItsMessageAndErrorCode)
{
    try {
        throw EOyException(QStringLiteral("Bağlantı yok"), -201);
    } catch (const EOyException &error) {
        EXPECT_EQ(error.ErrorCode, -201);
        EXPECT_EQ(error.Message(), QStringLiteral("Bağlantı yok"));
    }
}

// --- the settings file: bytes -----------------------------------------------------------

TEST_F(CacheTest, ASavedFileIsMarkOneLineOfCompactJsonAndCrLf)
{
    auto cache = NewCache();
    // A dotted key is written as nested objects: "a.b" becomes {"a":{"b":"x"}}. Loading flattens
    // it back to "a.b", and the keys come back in file order.
    cache->AddOrSet(QStringLiteral("a.b"), QStringLiteral("x"));
    cache->AddOrSet(QStringLiteral("debug"), false);
    cache->SaveFile();
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("settings.json"))), FileOf(R"({"a":{"b":"x"},"debug":false})"));

    auto loaded = NewCache();
    EXPECT_TRUE(loaded->LoadFile());
    EXPECT_EQ(loaded->Dic().keys(), (QStringList{QStringLiteral("a.b"), QStringLiteral("debug")}));
    EXPECT_EQ(loaded->Get(QStringLiteral("a.b")), QVariant(QStringLiteral("x")));
    EXPECT_EQ(loaded->Get(QStringLiteral("debug")), QVariant(false));
}

TEST_F(CacheTest, StringsAndNamesAreWrittenWithTheFamilysEscapes)
{
    const struct
    {
        const char *what;
        QString value;
        QByteArray json;
    } cases[] = {
        {"non-ASCII and slash", QStringLiteral("A\u011f/1"), R"("A\u011f\/1")"},
        {"short escapes", QStringLiteral("\b\t\n\f\r"), R"("\b\t\n\f\r")"},
        {"quote and backslash", QStringLiteral("\"\\"), R"("\"\\")"},
        {"other control characters", QString(QChar(1)) + QChar(0x1f), R"("\u0001\u001f")"},
        {"DEL stays as it is", QString(QChar(0x7f)), "\"\x7f\""},
        {"Latin-1 letters", QStringLiteral("\u00e9\u00c7"), R"("\u00e9\u00c7")"},
        {"a character beyond 16 bits as two code units", QString::fromUcs4(U"\U0001F600", 1), R"("\ud83d\ude00")"},
        {"empty", QString(""), R"("")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto cache = NewCache();
        cache->AddOrSet(QStringLiteral("k"), c.value);
        cache->SaveFile();
        EXPECT_EQ(ReadFileBytes(cache->ConfigFile()), FileOf("{\"k\":" + c.json + "}"));
        auto loaded = NewCache();
        loaded->LoadFile();
        EXPECT_EQ(loaded->Get(QStringLiteral("k")), QVariant(c.value));
    }

    // Member names get the same escapes as values.
    auto cache = NewCache(QStringLiteral("names.json"));
    cache->AddOrSet(QStringLiteral("yol/\u00e7"), 1);
    cache->SaveFile();
    EXPECT_EQ(ReadFileBytes(cache->ConfigFile()), FileOf(R"({"yol\/\u00e7":1})"));
}

TEST_F(CacheTest, MemberOrderIsTheOrderKeysWereFirstAddedAndSurvivesARoundTrip)
{
    auto cache = NewCache();
    cache->AddOrSet(QStringLiteral("z"), 1);
    cache->AddOrSet(QStringLiteral("a.y"), 2);
    cache->AddOrSet(QStringLiteral("m"), 3);
    cache->AddOrSet(QStringLiteral("a.b"), 4);
    // After this, the keys in order of first add are z, a.y, m, a.b.
    cache->AddOrSet(QStringLiteral("z"), 5); // replacing keeps the place
    cache->SaveFile();
    const QByteArray first = ReadFileBytes(cache->ConfigFile());
    // All "a." keys are grouped into one object, placed where the first of them was added, so
    // "a.b" is written before "m" even though it was added after it.
    EXPECT_EQ(first, FileOf(R"({"z":5,"a":{"y":2,"b":4},"m":3})"));

    auto loaded = NewCache();
    loaded->LoadFile();
    // Loading flattens the file in its own order (z, a.y, a.b, m), so a second save gives the same
    // bytes.
    EXPECT_EQ(loaded->Dic().keys(),
              (QStringList{QStringLiteral("z"), QStringLiteral("a.y"), QStringLiteral("a.b"), QStringLiteral("m")}));
    loaded->SaveFile();
    EXPECT_EQ(ReadFileBytes(cache->ConfigFile()), first);
}

TEST_F(CacheTest, LoadingKeepsTheFilesOrderAndSavingItAgainIsByteIdentical)
{
    // A file using every value kind the cache reads: 1.5 and 0.1 come back as amounts and -12 as
    // an integer, and all are written back unchanged, escapes included.
    const QByteArray file = FileOf(R"({"w":{"k":"v\/\u00e7","c":true},"b":-12,"n":1.5,"d":0.1,"s":"x"})");
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("settings.json")), file));
    auto cache = NewCache();
    ASSERT_TRUE(cache->LoadFile());
    EXPECT_EQ(cache->Dic().keys(), (QStringList{QStringLiteral("w.k"), QStringLiteral("w.c"), QStringLiteral("b"),
                                                QStringLiteral("n"), QStringLiteral("d"), QStringLiteral("s")}));
    cache->SaveFile();
    EXPECT_EQ(ReadFileBytes(cache->ConfigFile()), file);
}

TEST_F(CacheTest, SavingUnderAPathKeepsOtherMembersNumbersAsWritten)
{
    // Members outside the path "P" are kept exactly as written: exponents, trailing zeros, -0.0,
    // an integer too big for 64 bits, and numbers inside arrays.
    const QByteArray others = R"("e":1e5,"f":1.50000,"g":-0.0,"big":123456789012345678901234567890,"list":[1.0,{"x":2E-3}])";
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("settings.json")), FileOf("{" + others + "}")));
    auto cache = NewCache();
    cache->SetPathName(QStringLiteral("P"));
    cache->AddOrSet(QStringLiteral("a"), 1);
    cache->SaveFile();
    EXPECT_EQ(ReadFileBytes(cache->ConfigFile()), FileOf("{" + others + R"(,"P":{"a":1}})"));
}

TEST_F(CacheTest, ASavedValueOfEachKind)
{
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 30, 15, 250), Qt::LocalTime);
    const struct
    {
        const char *what;
        QVariant value;
        QByteArray json;
    } cases[] = {
        {"bool", true, "true"},
        {"int", -7, "-7"},
        {"qint64", qint64(-9007199254740993), "-9007199254740993"},
        {"short", QVariant::fromValue(short(-3)), "-3"},
        {"uchar", QVariant::fromValue(uchar(200)), "200"},
        {"quint32", QVariant::fromValue(quint32(4000000000u)), "4000000000"},
        {"double", 2.5, "2.5"},
        {"double, whole", 3.0, "3"},
        {"double, shortest form", 0.1, "0.1"},
        {"float", QVariant::fromValue(1.5f), "1.5"},
        {"not finite", std::numeric_limits<double>::infinity(), "null"},
        {"currency", QVariant::fromValue(TCurrency{123450}), "12.345"},
        {"currency, negative", QVariant::fromValue(TCurrency{-5}), "-0.0005"},
        {"currency, whole", QVariant::fromValue(TCurrency{30000}), "3"},
        {"date-time", QVariant::fromValue(TDateTimeValue::FromDateTime(local)),
         QByteArray::number(local.toMSecsSinceEpoch())},
        {"QDateTime", local, QByteArray::number(local.toMSecsSinceEpoch())},
        {"string", QStringLiteral("s"), R"("s")"},
        {"empty variant", QVariant(), "null"},
        {"nullptr", QVariant::fromValue(nullptr), "null"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto cache = NewCache();
        cache->AddOrSet(QStringLiteral("v"), c.value);
        cache->SaveFile();
        EXPECT_EQ(ReadFileBytes(cache->ConfigFile()), FileOf("{\"v\":" + c.json + "}"));
    }
}

TEST_F(CacheTest, AValueWithoutAJsonFormFailsTheSaveAndLeavesTheFile)
{
    const struct
    {
        const char *what;
        QVariant value;
    } cases[] = {
        {"quint64", QVariant::fromValue(quint64(1))},
        {"list", QVariantList{1, 2}},
        {"byte array", QByteArray("x")},
    };
    // The old file is written once before the loop, and every failing case must leave it
    // unchanged, so a failed save never replaces the file.
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("settings.json")), FileOf(R"({"old":1})")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto cache = NewCache();
        cache->AddOrSet(QStringLiteral("ok"), 1);
        cache->AddOrSet(QStringLiteral("v"), c.value);
        // quint64, lists and byte arrays have no JSON form: the save throws the JSON library's
        // type_error.
        EXPECT_THROW(cache->SaveFile(), nlohmann::ordered_json::type_error);
        EXPECT_EQ(ReadFileBytes(cache->ConfigFile()), FileOf(R"({"old":1})"));
    }
}

// --- the settings file: reading ----------------------------------------------------------

TEST_F(CacheTest, LoadedMembersBecomeTheseVariants)
{
    // Integers load as qint64, except one beyond qint64's range, which loads as a double. One to
    // four decimals load as an amount (1.5 gives 15000), while five decimals or an exponent load
    // as a double.
    const struct
    {
        const char *what;
        QByteArray json;
        QVariant value;
    } cases[] = {
        {"integer", "42", QVariant(qint64(42))},
        {"negative integer", "-42", QVariant(qint64(-42))},
        {"largest unsigned", "18446744073709551615", QVariant(18446744073709551615.0)},
        {"one decimal", "1.5", QVariant::fromValue(TCurrency{15000})},
        {"four decimals", "-1.2345", QVariant::fromValue(TCurrency{-12345})},
        {"five decimals", "1.23456", QVariant(1.23456)},
        {"exponent", "1e2", QVariant(100.0)},
        {"fraction and exponent", "1.5E1", QVariant(15.0)},
        {"true", "true", QVariant(true)},
        {"string", R"("A\u011f\/1")", QVariant(QStringLiteral("A\u011f/1"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("settings.json")), FileOf("{\"v\":" + c.json + "}")));
        auto cache = NewCache();
        ASSERT_TRUE(cache->LoadFile());
        const QVariant value = cache->Get(QStringLiteral("v"));
        // The type is compared as well as the value, since QVariant equality alone would let 42 as
        // a double pass for qint64 42.
        EXPECT_EQ(value.metaType(), c.value.metaType()) << value.typeName();
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(CacheTest, ArraysAndNullsAreSkippedAndObjectsDescended)
{
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("settings.json")),
                               FileOf(R"({"list":[1,2],"none":null,"a":{"b":{"c":1},"e":[]},"x":"y"})")));
    auto cache = NewCache();
    ASSERT_TRUE(cache->LoadFile());
    // Arrays, nulls and empty arrays are skipped, and objects are flattened into dotted keys. The
    // file's "a.e" is an empty array, so it gives no key.
    EXPECT_EQ(cache->Dic().keys(), (QStringList{QStringLiteral("a.b.c"), QStringLiteral("x")}));
}

TEST_F(CacheTest, LoadingRunsCallbacksAndNeverRemoves)
{
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("settings.json")), FileOf(R"({"k":2})")));
    auto cache = NewCache();
    cache->AddOrSet(QStringLiteral("mine"), 1);
    QVariantList seen;
    cache->RegisterEvent(QStringLiteral("n"), QStringLiteral("k"), [&](const QVariant &value) { seen.append(value); });
    ASSERT_TRUE(cache->LoadFile());
    // Loading runs the key's callback with the loaded value (qint64 2), and keys that are not in
    // the file, such as "mine", stay.
    EXPECT_EQ(seen, QVariantList{qint64(2)});
    EXPECT_EQ(cache->Get(QStringLiteral("mine")), QVariant(1));
}

TEST_F(CacheTest, AMissingOrBrokenFileLoadsNothing)
{
    const struct
    {
        const char *what;
        // An empty byte array here means the file is removed and none is written.
        QByteArray bytes; // empty: no file at all
        QString path;
    } cases[] = {
        {"no file", QByteArray(), QString()},
        {"not JSON", FileOf("{\"a\":"), QString()},
        {"text after the value", FileOf("{\"a\":1} x"), QString()},
        {"not an object", FileOf("[1]"), QString()},
        {"path absent", FileOf(R"({"Q":{"a":1}})"), QStringLiteral("R")},
        {"path not an object", FileOf(R"({"Q":5})"), QStringLiteral("Q")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Path(QStringLiteral("settings.json")));
        if (!c.bytes.isEmpty())
            ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("settings.json")), c.bytes));
        auto cache = NewCache();
        // A path that is absent from the file, or that names a member which is no object, loads
        // nothing, just like a missing or broken file.
        cache->SetPathName(c.path);
        EXPECT_FALSE(cache->LoadFile());
        EXPECT_EQ(cache->Count(), 0);
    }
}

TEST_F(CacheTest, DateTimeComesBackAsIntegerMilliseconds)
{
    const QDateTime local(QDate(2025, 11, 30), QTime(8, 0, 1, 5), Qt::LocalTime);
    auto cache = NewCache();
    cache->AddOrSet(QStringLiteral("t"), QVariant::fromValue(TDateTimeValue::FromDateTime(local)));
    cache->SaveFile();
    auto loaded = NewCache();
    loaded->LoadFile();
    const QVariant value = loaded->Get(QStringLiteral("t"));
    // A date-time comes back as a plain qint64 of milliseconds, not as the date-time type it was
    // saved as.
    EXPECT_EQ(value.metaType(), QMetaType::fromType<qint64>());
    EXPECT_EQ(value.toLongLong(), local.toMSecsSinceEpoch());
}

TEST_F(CacheTest, CurrencyRoundTrips)
{
    const qint64 amounts[] = {1, -1, 15000, 123456789, -987654321, 922337203685477, std::numeric_limits<qint64>::min() + 1};
    // Multiplying by 10 and adding 1 makes the last decimal digit 1, so no amount is whole and
    // each is written with a point. For example, 15000 becomes 150001, which is written as
    // "15.0001" and comes back as an amount.
    for (const qint64 scaled : amounts) {
        SCOPED_TRACE(scaled);
        auto cache = NewCache();
        // A whole amount is written without point, so it comes back as an integer.
        cache->AddOrSet(QStringLiteral("c"), QVariant::fromValue(TCurrency{scaled * 10 + 1}));
        cache->SaveFile();
        auto loaded = NewCache();
        loaded->LoadFile();
        const QVariant value = loaded->Get(QStringLiteral("c"));
        ASSERT_EQ(value.metaType(), QMetaType::fromType<TCurrency>());
        EXPECT_EQ(value.value<TCurrency>().scaled, scaled * 10 + 1);
    }
}

// --- the settings file: path, Clear and safety --------------------------------------

TEST_F(CacheTest, WithAPathTheRestOfTheFileIsKept)
{
    // With a path set, only the member of that name is written: "Q" stays first and "P" is added
    // after it.
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("settings.json")), FileOf(R"({"Q":1})")));
    auto cache = NewCache();
    cache->SetPathName(QStringLiteral("P"));
    cache->AddOrSet(QStringLiteral("a"), 1);
    cache->SaveFile();
    EXPECT_EQ(ReadFileBytes(cache->ConfigFile()), FileOf(R"({"Q":1,"P":{"a":1}})"));

    auto other = NewCache();
    other->SetPathName(QStringLiteral("R"));
    // A path that is not in the file loads nothing.
    EXPECT_FALSE(other->LoadFile());
    EXPECT_EQ(other->Count(), 0);

    // A dotted path; what stood at the path is replaced in its place.
    auto nested = NewCache();
    // A dotted path makes nested objects, Installer then Cache, and the cache's key "x.y" is
    // nested below them in turn.
    nested->SetPathName(QStringLiteral("Installer.Cache"));
    nested->AddOrSet(QStringLiteral("x.y"), QStringLiteral("z"));
    nested->SaveFile();
    // The first cache's next save replaces "P" where it stood and keeps the "Installer" member
    // that the other cache added.
    cache->AddOrSet(QStringLiteral("b"), 2);
    cache->SaveFile();
    EXPECT_EQ(ReadFileBytes(cache->ConfigFile()),
              FileOf(R"({"Q":1,"P":{"a":1,"b":2},"Installer":{"Cache":{"x":{"y":"z"}}}})"));

    auto reader = NewCache();
    reader->SetPathName(QStringLiteral("Installer.Cache"));
    EXPECT_TRUE(reader->LoadFile());
    EXPECT_EQ(reader->Dic().keys(), QStringList{QStringLiteral("x.y")});
}

TEST_F(CacheTest, AnEmptyCacheWritesNothing)
{
    auto cache = NewCache();
    // Saving an empty cache creates no file.
    cache->SaveFile();
    EXPECT_TRUE(Entries().isEmpty());

    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("settings.json")), FileOf(R"({"keep":1})")));
    // Saving an empty cache also leaves an existing file untouched.
    cache->SaveFile();
    EXPECT_EQ(ReadFileBytes(cache->ConfigFile()), FileOf(R"({"keep":1})"));
}

TEST_F(CacheTest, ClearingAnAutoSavingCacheLeavesTheFileAsItWas)
{
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("settings.json")), FileOf(R"({"a":1})")));
    // The auto-saving cache loads {"a":1}, then Clear empties it. Neither the Clear nor the
    // release writes an empty object over the file, since an empty cache writes nothing.
    auto cache = NewCache(QStringLiteral("settings.json"), true);
    cache->LoadFile();
    cache->AddOrSet(QStringLiteral("b"), 2);
    cache->Clear();
    EXPECT_EQ(cache->Count(), 0);
    EXPECT_EQ(ReadFileBytes(cache->ConfigFile()), FileOf(R"({"a":1})"));
    cache.reset();
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("settings.json"))), FileOf(R"({"a":1})"));
}

TEST_F(CacheTest, AnAutoSavingCacheSavesWhenReleased)
{
    // Releasing an auto-saving cache saves it, and the save makes the missing "sub" folder.
    auto cache = NewCache(QStringLiteral("sub/settings.json"), true);
    cache->AddOrSet(QStringLiteral("a"), 1);
    cache.reset();
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("sub/settings.json"))), FileOf(R"({"a":1})"));
}

TEST_F(CacheTest, ASaveReplacesTheFileWithoutLeavingATemporaryFile)
{
    auto cache = NewCache();
    for (int i = 0; i < 5; ++i) {
        cache->AddOrSet(QStringLiteral("i"), i);
        cache->SaveFile();
    }
    // After five saves only settings.json is in the folder, so no temporary file is left beside
    // it.
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("settings.json")});
    EXPECT_EQ(ReadFileBytes(cache->ConfigFile()), FileOf(R"({"i":4})"));
}

TEST_F(CacheTest, AnUnreadableFileIsKeptAsideBeforeItIsReplaced)
{
    const QByteArray broken = "{\"precious\": 1, oops";
    // The broken file has no mark: the failed load warns once, and the save then moves the file to
    // ".bad" untouched before writing the new one.
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("settings.json")), broken));
    auto cache = NewCache();
    WarningCatcher warnings;
    EXPECT_FALSE(cache->LoadFile());
    cache->AddOrSet(QStringLiteral("a"), 1);
    cache->SaveFile();
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("settings.json"))), FileOf(R"({"a":1})"));
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("settings.json.bad"))), broken);
    EXPECT_EQ(warnings.Warnings().size(), 1) << "reported when loaded, not again when set aside";

    // Again, with a path: the second broken file gets the next free name.
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("settings.json")), "[1,2]"));
    cache->SetPathName(QStringLiteral("P"));
    cache->SaveFile();
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("settings.json"))), FileOf(R"({"P":{"a":1}})"));
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("settings.json.bad.1"))), "[1,2]");
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("settings.json"), QStringLiteral("settings.json.bad"),
                                      QStringLiteral("settings.json.bad.1")}));

    // A good or empty file is simply replaced.
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("settings.json")), kMark));
    cache->SaveFile();
    EXPECT_EQ(Entries().size(), 3);
}

// The program's error log while a test runs: the folders come from a program path in
// the test's temporary folder, and go back to the test program's own afterwards.
class ErrorLogFolder
{
public:
    // The program path is moved into the test's temporary folder, so Error.Log is written there.
    // The destructor restores the previous path even when an assertion ends the test early.
    explicit ErrorLogFolder(const QString &folder) : m_previous(TUtils::Folder()->ExeFileName())
    {
        TUtils::Folder()->SetExePath(folder + QStringLiteral("/app/ninstl"));
    }
    ~ErrorLogFolder() { TUtils::Folder()->SetExePath(m_previous); }
    static QStringList Lines()
    {
        const QString text =
            QString::fromLocal8Bit(ReadFileBytes(TUtils::Folder()->ExeFolder() + QStringLiteral("Settings/Ini/Error.Log")));
        // Log lines end with CRLF, and empty pieces are dropped, so the count is the number of
        // reports.
        return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

private:
    QString m_previous;
};

// A settings file that cannot be read is told once, in the trace and in "Error.Log",
// before it is set aside: however often it is loaded, and also when it was never loaded.
TEST_F(CacheTest, AnUnreadableFileIsReportedOnceInTheTraceAndTheErrorLog)
{
    ErrorLogFolder log(m_dir.path());
    const struct
    {
        const char *what;
        const char *file;
        QByteArray bytes;
        // When false, the file is never loaded, and the first save has to find out for itself that
        // it cannot be read.
        bool load;
        const char *cause;
    } cases[] = {
        {"broken JSON, loaded twice", "broken.json", FileOf("{\"a\":"), true, "holds no JSON object"},
        {"an array, loaded twice", "array.json", FileOf("[1,2]"), true, "holds no JSON object"},
        {"broken JSON, never loaded", "unloaded.json", FileOf("{oops"), false, "cannot be read"},
        {"Windows-1254 bytes, loaded twice", "ansi.json", FileOf("{\"name\":\"\xDE\xFEk\"}"), true,
         "cannot be read as UTF-8 text"},
        {"Windows-1254 bytes, never loaded", "ansi-unloaded.json", FileOf("{\"\xDE\":1}"), false, "cannot be read"},
    };
    int reports = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = QString::fromLatin1(c.file);
        ASSERT_TRUE(WriteFileBytes(Path(file), c.bytes));
        WarningCatcher warnings;
        auto cache = NewCache(file);
        // Loading twice must still give a single warning and a single log line.
        if (c.load) {
            EXPECT_FALSE(cache->LoadFile());
            EXPECT_FALSE(cache->LoadFile());
        }
        cache->AddOrSet(QStringLiteral("a"), 1);
        cache->SaveFile();
        EXPECT_EQ(ReadFileBytes(Path(file + QStringLiteral(".bad"))), c.bytes);
        ASSERT_EQ(warnings.Warnings().size(), 1);
        EXPECT_TRUE(warnings.Warnings().front().contains(Path(file)));
        EXPECT_TRUE(warnings.Warnings().front().contains(QLatin1String(c.cause))) << warnings.Warnings().front().toStdString();
        const QStringList lines = ErrorLogFolder::Lines();
        // Each case adds exactly one line to the shared Error.Log, so the expected count grows by
        // one per case.
        ASSERT_EQ(lines.size(), ++reports);
        EXPECT_TRUE(lines.back().endsWith(warnings.Warnings().front())) << lines.back().toStdString();
        // "dd.MM.yyyy hh:mm" is 16 characters long, so the separator " : " starts at index 16.
        EXPECT_EQ(lines.back().indexOf(QStringLiteral(" : ")), 16) << "dd.MM.yyyy hh:mm : before the text";
    }

    // A missing, an empty and a good file are no fault.
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("empty.json")), kMark));
    ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("good.json")), FileOf(R"({"a":1})")));
    WarningCatcher warnings;
    // A missing file, a file holding only the mark, and a good file give no warning and no new log
    // line.
    for (const char *file : {"missing.json", "empty.json", "good.json"})
        NewCache(QString::fromLatin1(file))->LoadFile();
    EXPECT_TRUE(warnings.Warnings().isEmpty());
    EXPECT_EQ(ErrorLogFolder::Lines().size(), reports);
}

// A settings file that is no regular file (a pipe, a link to a device) is neither
// opened in a way that waits nor read: it loads nothing, is told in the error log, is
// left alone by a save without entries and set aside, as it is, by one with entries.
TEST_F(CacheTest, ASettingsFileThatIsNoRegularFileLoadsNothingAndIsSetAsideWhole)
{
    ErrorLogFolder log(m_dir.path());
    const struct
    {
        const char *what;
        const char *file;
        bool fifo; // else a link to /dev/zero
    } cases[] = {
        {"a pipe without a writer", "fifo.json", true},
        {"a link to /dev/zero", "zero.json", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Path(QString::fromLatin1(c.file));
        // A fifo with no writer is made with mode 0600. On the other pass, a symbolic link to
        // /dev/zero is made instead.
        if (c.fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), file));
        // Checks that the path still is what the test made: for the pipe, something that exists
        // but is neither a link, a file nor a folder; for the link, a link whose target is still
        // /dev/zero.
        const auto isAsMade = [&](const QString &name) {
            const QFileInfo info(name);
            return c.fifo ? !info.isSymLink() && !info.isFile() && !info.isDir() && info.exists()
                          : info.symLinkTarget() == QStringLiteral("/dev/zero");
        };
        WarningCatcher warnings;
        auto cache = NewCache(QString::fromLatin1(c.file));
        // The load fails with one warning saying the path is no regular file, and the same text
        // ends the last Error.Log line.
        EXPECT_FALSE(cache->LoadFile());
        EXPECT_EQ(cache->Count(), 0);
        ASSERT_EQ(warnings.Warnings().size(), 1);
        EXPECT_TRUE(warnings.Warnings().front().contains(QLatin1String("is no regular file")))
            << warnings.Warnings().front().toStdString();
        EXPECT_TRUE(ErrorLogFolder::Lines().back().endsWith(warnings.Warnings().front()));

        cache->SaveFile();
        EXPECT_TRUE(isAsMade(file)) << "a save without entries leaves it alone";
        cache->AddOrSet(QStringLiteral("a"), 1);
        // With an entry, the save renames the special file to ".bad" as it is and writes a regular
        // settings file in its place.
        cache->SaveFile();
        EXPECT_TRUE(isAsMade(file + QStringLiteral(".bad")));
        EXPECT_EQ(ReadFileBytes(file), FileOf(R"({"a":1})"));
    }
}

// A settings file far larger than the programs write (64 MiB and more: damaged, or no
// cache of ours) is not read at all, so that it cannot take the memory the program
// needs: it loads nothing, is told in the error log and set aside whole by a save.
TEST_F(CacheTest, ASettingsFileLargerThanTheBoundIsNotReadAndIsSetAside)
{
    ErrorLogFolder log(m_dir.path());
    // 64 MiB, that is 67108864 bytes.
    constexpr qint64 kBound = qint64(64) << 20;
    const struct
    {
        const char *what;
        const char *file;
        qint64 size; // a JSON object padded with spaces to this size, or a sparse file of it
        bool sparse;
    } cases[] = {
        {"a good object padded one byte past the bound", "padded.json", kBound + 1, false},
        {"a sparse file of 3 GiB", "sparse.json", qint64(3) << 30, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Path(QString::fromLatin1(c.file));
        // The padded case starts from the mark and a valid object, then grows past the bound by
        // one byte. The sparse case grows an empty file to 3 GiB without writing its data.
        ASSERT_TRUE(WriteFileBytes(file, c.sparse ? QByteArray() : kMark + R"({"a":1})"));
        ASSERT_TRUE(testsupport::GrowFile(file, c.size, c.sparse));
        WarningCatcher warnings;
        auto cache = NewCache(QString::fromLatin1(c.file));
        EXPECT_FALSE(cache->LoadFile());
        EXPECT_EQ(cache->Count(), 0);
        ASSERT_EQ(warnings.Warnings().size(), 1);
        EXPECT_TRUE(warnings.Warnings().front().contains(QStringLiteral("is larger than %1 bytes").arg(kBound)))
            << warnings.Warnings().front().toStdString();
        EXPECT_TRUE(ErrorLogFolder::Lines().back().endsWith(warnings.Warnings().front()));

        cache->AddOrSet(QStringLiteral("b"), 2);
        cache->SaveFile();
        // The ".bad" file keeps the full size, so the oversized file was moved aside whole.
        EXPECT_EQ(QFileInfo(file + QStringLiteral(".bad")).size(), c.size);
        EXPECT_EQ(ReadFileBytes(file), FileOf(R"({"b":2})"));
    }
}

// Settings files nested deeper than the programs write: each is read no further than the
// bound (no crash, no runaway memory), loads nothing, is told in the error log with its
// cause and set aside as ".bad" byte for byte when the settings are saved, and that
// ".bad" file is never overwritten by a later save. A file nested as deep as the bound
// still loads.
namespace {

// NestedObjects(2) gives {"a":{"a":1}}. Each opening "{\"a\":" is 5 bytes and each closing brace
// 1, so depth*6+2 is enough room.
QByteArray NestedObjects(int depth)
{
    QByteArray text;
    text.reserve(depth * 6 + 2);
    for (int i = 0; i < depth; ++i)
        text += "{\"a\":";
    text += '1';
    text += QByteArray(depth, '}');
    return text;
}

// DottedKey(3) gives "a.a.a", the flattened key of the innermost value of NestedObjects(3).
QByteArray DottedKey(int parts)
{
    QByteArray key = "a";
    for (int i = 1; i < parts; ++i)
        key += ".a";
    return key;
}

} // namespace

TEST_F(CacheTest, AFileNestedDeeperThanTheProgramsWriteIsSetAsideAndTheDefaultsStay)
{
    ErrorLogFolder log(m_dir.path());
    const struct
    {
        const char *what;
        QByteArray json;
    } unreadable[] = {
        {"objects nested a million deep (valid JSON)", NestedObjects(1000000)},
        {"arrays nested 100,000 deep in an object", "{\"a\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"},
        {"five million opening brackets", QByteArray(5000000, '[')},
        {"objects one level deeper than the bound", NestedObjects(65)},
    };
    int reports = 0;
    for (const auto &c : unreadable) {
        SCOPED_TRACE(c.what);
        const QString file = QStringLiteral("deep%1.json").arg(reports);
        const QByteArray bytes = FileOf(c.json);
        ASSERT_TRUE(WriteFileBytes(Path(file), bytes));
        WarningCatcher warnings;
        auto cache = NewCache(file);
        // The default is set before the load: the failed load keeps it and adds nothing from the
        // file.
        cache->AddOrSet(QStringLiteral("default"), 7);
        EXPECT_FALSE(cache->LoadFile());
        EXPECT_EQ(cache->Count(), 1) << "the defaults stay, nothing is added";
        EXPECT_EQ(cache->Get(QStringLiteral("default")), QVariant(7));
        // A failed load does not move the file; only a save sets it aside.
        EXPECT_EQ(ReadFileBytes(Path(file)), bytes) << "kept until the settings are saved";
        const QStringList lines = ErrorLogFolder::Lines();
        ASSERT_EQ(lines.size(), ++reports);
        EXPECT_TRUE(lines.back().contains(QLatin1String("nested deeper than 64 levels"))) << lines.back().toStdString();

        cache->SaveFile();
        EXPECT_EQ(ReadFileBytes(Path(file + QStringLiteral(".bad"))), bytes);
        EXPECT_EQ(ReadFileBytes(Path(file)), FileOf(R"({"default":7})"));
        // The next save finds a good file: the set-aside one stays as it was.
        cache->AddOrSet(QStringLiteral("more"), 8);
        cache->SaveFile();
        EXPECT_EQ(ReadFileBytes(Path(file + QStringLiteral(".bad"))), bytes);
        EXPECT_FALSE(QFile::exists(Path(file + QStringLiteral(".bad.1"))));
    }

    // As deep as the bound: read, its value under the dotted key of 63 parts.
    const QString file = QStringLiteral("bound.json");
    ASSERT_TRUE(WriteFileBytes(Path(file), FileOf(NestedObjects(63))));
    auto cache = NewCache(file);
    ASSERT_TRUE(cache->LoadFile());
    // The innermost 1 is stored under a key of 63 dotted parts as a qint64, and no new log line is
    // written.
    EXPECT_EQ(cache->Get(QString::fromLatin1(DottedKey(63))), QVariant(qint64(1)));
    EXPECT_EQ(ErrorLogFolder::Lines().size(), reports);
}

TEST_F(CacheTest, ASaveThatFailsInTheDestructorIsLoggedNotThrown)
{
    WarningCatcher warnings;
    {
        // A file where the folder should be: the folder cannot be made, even by root.
        ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("plain")), "x"));
        // A file named "plain" stands where the folder should be. Releasing this auto-saving cache
        // then fails to save, and the failure comes out as a warning naming the path.
        TCacheVariant cache(true);
        cache.SetConfigFile(Path(QStringLiteral("plain/settings.json")));
        cache.AddOrSet(QStringLiteral("a"), 1);
    }
    {
        TCacheVariant cache(true);
        // With an empty file name, releasing gives the no-file-name message as a warning instead
        // of an exception.
        cache.SetConfigFile(QString());
    }
    {
        // An auto-saving object cache has no file format, so releasing it gives the
        // abstract-method text as a warning.
        TCacheObject objects(true);
    }
    // Three warnings, one from each block, in the order the caches were destroyed.
    ASSERT_EQ(warnings.Warnings().size(), 3);
    EXPECT_TRUE(warnings.Warnings()[0].contains(QStringLiteral("plain/settings.json")));
    EXPECT_TRUE(warnings.Warnings()[1].contains(QStringLiteral("Dosya Adı Belirlenmemiş.")));
    EXPECT_TRUE(warnings.Warnings()[2].contains(QStringLiteral("Abstract Error")));
}

// --- the variant types ------------------------------------------------------------------

TEST(OyVariantTest, CurrencyTextAndParsing)
{
    const struct
    {
        qint64 scaled;
        const char *text;
    } cases[] = {
        {0, "0"}, {10000, "1"}, {15000, "1.5"}, {1, "0.0001"}, {-1, "-0.0001"}, {-123456, "-12.3456"},
        {std::numeric_limits<qint64>::max(), "922337203685477.5807"},
        {std::numeric_limits<qint64>::min(), "-922337203685477.5808"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TCurrency{c.scaled}.ToString(), QString::fromLatin1(c.text));
        const auto parsed = TCurrency::FromString(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->scaled, c.scaled);
    }
    // Parsing rejects empty text, a bare sign, a missing digit on either side of the point, five
    // decimals, an exponent, a leading plus, two points, a value one past the maximum, and
    // letters.
    for (const char *bad : {"", "-", "1.", ".5", "1.23456", "1e2", "+1", "1.2.3", "922337203685477.5808", "12a"})
        EXPECT_FALSE(TCurrency::FromString(QString::fromLatin1(bad)).has_value()) << bad;
    // FromDouble rounds to four decimals: 1.23456 becomes 12346, that is 1.2346.
    EXPECT_EQ(TCurrency::FromDouble(1.23456).scaled, 12346);
    EXPECT_DOUBLE_EQ(TCurrency{15000}.ToDouble(), 1.5);
}

TEST(OyVariantTest, DateTimeValueCountsDaysFrom1899)
{
    // Days are counted from 1899-12-30 at 0 and the fraction is the time of day: 2.75 is
    // 1900-01-01 at 18:00, and -1.25 is 1899-12-29 at 06:00. Both directions are checked.
    const struct
    {
        double days;
        QDateTime dateTime;
    } cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime)},
        {2.75, QDateTime(QDate(1900, 1, 1), QTime(18, 0), Qt::LocalTime)},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::LocalTime)},
        {45658.5, QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::LocalTime)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(TDateTimeValue{c.days}.ToDateTime(), c.dateTime);
        EXPECT_DOUBLE_EQ(TDateTimeValue::FromDateTime(c.dateTime).days, c.days);
    }
}

TEST(OyVariantTest, VariantsConvertTheTypesToDoubleAndText)
{
    // The types are registered so that QVariant can convert them: an amount turns into 1.5 as a
    // double and as text, and a date-time value into its day count or a QDateTime.
    RegisterOyVariantTypes();
    const QVariant amount = QVariant::fromValue(TCurrency{15000});
    EXPECT_DOUBLE_EQ(amount.toDouble(), 1.5);
    EXPECT_EQ(amount.toString(), QStringLiteral("1.5"));
    const QVariant moment = QVariant::fromValue(TDateTimeValue{2.75});
    EXPECT_DOUBLE_EQ(moment.toDouble(), 2.75);
    EXPECT_EQ(moment.toDateTime(), QDateTime(QDate(1900, 1, 1), QTime(18, 0), Qt::LocalTime));
    // Two variants of the amount type compare by their scaled value: 15000 equals 15000 but not
    // 15001.
    EXPECT_EQ(amount, QVariant::fromValue(TCurrency{15000}));
    EXPECT_NE(amount, QVariant::fromValue(TCurrency{15001}));
}

// --- the process-wide caches --------------------------------------------------------------

TEST_F(CacheTest, TheProcessWideCachesAreOneInstanceEach)
{
    // Each accessor answers the same shared instance every time. Only the settings cache saves by
    // itself; the volatile cache is a separate instance, and the object cache holds objects.
    auto settings = SettingsCache();
    EXPECT_EQ(settings, SettingsCache());
    EXPECT_TRUE(settings->AutoSave());
    EXPECT_NE(std::dynamic_pointer_cast<TCacheVariant>(settings), nullptr);

    auto volatileValues = VolatileCache();
    EXPECT_EQ(volatileValues, VolatileCache());
    EXPECT_FALSE(volatileValues->AutoSave());
    EXPECT_NE(volatileValues, settings);

    auto objects = ObjectCache();
    EXPECT_EQ(objects, ObjectCache());
    EXPECT_FALSE(objects->AutoSave());
    EXPECT_NE(std::dynamic_pointer_cast<TCacheObject>(objects), nullptr);
}

TEST_F(CacheTest, ReleasingTheSettingsCacheSavesItWhenTheLastHolderLetsGo)
{
    auto settings = SettingsCache();
    settings->SetConfigFile(Path(QStringLiteral("ninstl.json")));
    settings->AddOrSet(QStringLiteral("debug"), true);
    // Releasing drops the process-wide reference only; the local pointer still holds the cache, so
    // nothing is written until the last holder lets go.
    ReleaseSettingsCache();
    EXPECT_TRUE(Entries().isEmpty()) << "still held here";
    settings.reset();
    // Resetting the last holder saves it to the file set above.
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("ninstl.json"))), FileOf(R"({"debug":true})"));

    // A new instance loads its own file anew.
    auto again = SettingsCache();
    EXPECT_FALSE(again->ContainsKey(QStringLiteral("debug")));
    again->SetAutoSave(false);
    ReleaseSettingsCache();
}

// --- threads ---------------------------------------------------------------------------

TEST_F(CacheTest, ManyThreadsUseOneCache)
{
    auto cache = NewCache();
    constexpr int kThreads = 8;
    constexpr int kRounds = 400;
    std::atomic<int> callbackCalls{0};
    std::atomic<int> added{0};
    // Every AddOrSet of "shared" runs this callback inside the write lock, and it reads and
    // rewrites "shared.calls". So the final count of 8 × 400 = 3200 holds only if no two threads'
    // updates overlapped.
    cache->RegisterEvent(QStringLiteral("count"), QStringLiteral("shared"), [&](const QVariant &) {
        // Inside the write lock: the same thread may read and change the cache.
        const int calls = cache->Get(QStringLiteral("shared.calls"), 0).toInt();
        cache->AddOrSet(QStringLiteral("shared.calls"), calls + 1);
        ++callbackCalls;
    });

    testsupport::ThreadGroup threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.Start([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const QString own = QStringLiteral("t%1.i%2").arg(t).arg(i % 20);
                cache->AddOrSet(own, i);
                cache->AddOrSet(QStringLiteral("shared"), i);
                // There are fifty keys, once0 to once49, and exactly one TryAdd for each of them
                // succeeds across all threads.
                if (cache->TryAdd(QStringLiteral("once%1").arg(i % 50), t))
                    ++added;
                cache->GetOrAdd(QStringLiteral("lazy%1").arg(i % 10), i);
                (void)cache->Get(QStringLiteral("t%1.i%2").arg((t + 1) % kThreads).arg(i % 20));
                (void)cache->ContainsValue(i);
                (void)cache->Count();
                if (i % 7 == 0)
                    cache->Remove(own);
                if (i % 11 == 0)
                    cache->ExtractPair(QStringLiteral("lazy%1").arg(i % 10));
                if (i % 50 == 0)
                    cache->RegisterEvent(QStringLiteral("t%1").arg(t), QStringLiteral("t%1.i0").arg(t),
                                         [&](const QVariant &) { ++callbackCalls; });
            }
        });
    }
    threads.JoinWithin();

    EXPECT_EQ(added.load(), 50) << "each once-key was added by exactly one thread";
    EXPECT_GE(callbackCalls.load(), kThreads * kRounds);
    EXPECT_EQ(cache->Get(QStringLiteral("shared.calls")), QVariant(kThreads * kRounds)) << "no update was lost";
    EXPECT_TRUE(cache->ContainsKey(QStringLiteral("shared")));
    // The dictionary's key count must equal Count after all the concurrent removes and extracts.
    EXPECT_EQ(cache->Dic().keys().size(), cache->Count());
}

} // namespace
