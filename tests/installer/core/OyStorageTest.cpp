/*
 * Tests TOyStorage, a store of named values that it keeps in the [OyStored] section of an INI
 * file. The fixture builds a store holding the installer's four values, points it at a file in a
 * fresh temporary folder, and calls Loaded so the file is read. WriteStoredValue and
 * ReadStoredValue work only on the values in memory. SaveValues and RestoreValues move them to and
 * from the file. The cases cover defaults, matching names without regard to case (also in a child
 * process with a Turkish system locale), values stored complemented, refused line breaks, keeping
 * other content, unreadable files, inactive stores and the list operations.
 */
#include "OyStorage.h"

#include "IniFile.h"

#include "FileTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>

using platform::IniFileError;
using testsupport::FolderEntries;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// The UTF-8 byte order mark. A file the store creates itself starts with it, while a file it only
// updates is saved back without one.
const QByteArray kMark("\xEF\xBB\xBF");

// Set in the child process that runs the round trip under a Turkish system locale.
constexpr char kTurkishChildVariable[] = "OYSTORAGE_TURKISH_CHILD";

// Every test gets its own temporary folder, which is removed together with the fixture.
class OyStorageTest : public ::testing::Test
{
protected:
    // The file does not exist until a test writes it or a save creates it.
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

    // A store with the installer's four values, reading settingsFile().
    std::unique_ptr<TOyStorage> installerStorage(const QString &fileName)
    {
        // The values are added before the file name is set and Loaded runs, so the first read
        // already knows which names to take from the file.
        auto storage = std::make_unique<TOyStorage>();
        AddInstallerStoredValues(*storage->StoredValues());
        storage->SetFileName(fileName);
        // Loaded is the step that reads the file. The first test checks that the file's folder
        // exists right after it.
        storage->Loaded();
        return storage;
    }

    // A name the store does not hold reads as an empty text and is not added.
    QString readText(TOyStorage &storage, const char *name) { return storage.ReadStoredValue(name).toString(); }

    // Appends a value marked Encode to the store.
    static TStoredValue *addEncoded(TOyStorage &storage, const QString &name)
    {
        // Add appends, so the new value's index is Count() - 1. Encode is set before any write, so
        // the first write already stores the complement.
        TStoredValue *value = storage.StoredValues()->Add();
        value->SetName(name);
        value->SetEncode(true);
        return value;
    }

    QTemporaryDir m_dir;
};

// A missing file leaves every value at its default from kInstallerStoredValues.
TEST_F(OyStorageTest, AMissingFileKeepsTheDefaultsAndTheFirstSaveCreatesIt)
{
    const QString file = m_dir.filePath(QStringLiteral("sub/folder/settings.ini"));
    auto storage = installerStorage(file);
    for (const TInstallerStoredValue &setting : kInstallerStoredValues)
        EXPECT_EQ(storage->ReadStoredValue(QString::fromUtf16(setting.name)).toString(),
                  QString::fromUtf16(setting.defaultValue));
    EXPECT_TRUE(QFileInfo(QFileInfo(file).absolutePath()).isDir()); // the folder is made on opening
    EXPECT_FALSE(QFileInfo::exists(file));                           // the file only on saving

    storage->SaveValues();
    // A file the store creates gets the byte order mark, CR LF line ends, and the keys in the
    // list's order.
    EXPECT_EQ(ReadFileBytes(file),
              kMark + "[OyStored]\r\nINSTALLTYPE=-1\r\nKPIP=192.168.1.100\r\nKPGUNCELLEMEPORT=3056\r\nSURUCU=C\r\n");
}

TEST_F(OyStorageTest, RestoreTakesTheFilesValuesAndKeepsDefaultsForMissingKeys)
{
    // The key is lower case, the value has blanks around it, and KPIP sits under another section.
    // The restore matches the name without regard to case, trims the blanks and reads only
    // [OyStored].
    ASSERT_TRUE(WriteFileBytes(settingsFile(), "[OyStored]\ninstalltype=3\nSURUCU = D \n[Other]\nKPIP=10.9.9.9\n"));
    auto storage = installerStorage(settingsFile());
    EXPECT_EQ(readText(*storage, "INSTALLTYPE"), "3");
    EXPECT_EQ(readText(*storage, "SURUCU"), "D");
    EXPECT_EQ(readText(*storage, "KPIP"), "192.168.1.100"); // another section's key is not ours
    EXPECT_EQ(readText(*storage, "KPGUNCELLEMEPORT"), "3056");
}

// The default QLocale is set to Turkish to show that name matching does not follow that locale's
// case rules. The previous locale is put back at the end.
TEST_F(OyStorageTest, NamesMatchWithoutRegardToCaseUnderATurkishLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    TOyStorage storage;
    AddInstallerStoredValues(*storage.StoredValues());
    storage.WriteStoredValue("installtype", 2);
    // The count stays at 4 because "installtype" found INSTALLTYPE.
    EXPECT_EQ(storage.StoredValues()->Count(), 4); // changed, not added
    EXPECT_EQ(storage.ReadStoredValue("installtype").toString(), "2");
    EXPECT_EQ(storage.StoredValue1("InstallType").toString(), "2");
    // SURUCU is the fourth installer value, so its index is 3.
    EXPECT_EQ(storage.StoredValues()->IndexOf("surucu"), 3);
    EXPECT_EQ(storage.StoredValues()->IndexOf("ınstalltype"), -1); // dotless ı is another letter
    // An unknown name reads as an empty text.
    EXPECT_EQ(storage.ReadStoredValue("YOK").toString(), "");
    QLocale::setDefault(previous);
}

// The settings round trip, run here and again in a child process whose system locale
// is Turkish (LANG=tr_TR.UTF-8), where "i" and "I" are not each other's case.
TEST_F(OyStorageTest, RoundTripUnderTheSystemLocale)
{
    // Only in the child: setlocale with "" takes the locale from LANG and LC_ALL. towupper('i')
    // giving U+0130, the dotted capital I, proves that the C library really uses Turkish rules.
    if (qEnvironmentVariableIsSet(kTurkishChildVariable)) {
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
        ASSERT_EQ(std::towupper(L'i'), wint_t(0x130)) << "the child's locale is not Turkish";
        ASSERT_EQ(QLocale::system().language(), QLocale::Turkish);
    }
    // The file has a comment line, a lower-case key, a blank line and another section with a
    // non-ASCII key. All of these must survive the save untouched.
    ASSERT_TRUE(WriteFileBytes(settingsFile(), "; family settings\n[OyStored]\ninstalltype=1\n\n[Dil]\nDİL=Türkçe\n"));
    {
        auto storage = installerStorage(settingsFile());
        ASSERT_EQ(readText(*storage, "INSTALLTYPE"), "1");
        // Each name is written in a different case from the one the store holds. "ŞİFRE" is
        // unknown, so it is appended as the fifth value.
        storage->WriteStoredValue("InstallType", 3);
        storage->WriteStoredValue("surucu", "Ç");
        storage->WriteStoredValue("ŞİFRE", "İğdır ıı");
        // The value is found by a name in yet another case and marked Encode. Only the next write
        // is then stored complemented.
        storage->StoredValues()->Items(storage->StoredValues()->IndexOf("şİfre"))->SetEncode(true);
        storage->WriteStoredValue("şİfre", "Parola İ1");
        storage->SaveValues();
    }
    // The existing key keeps its lower-case spelling and its place. The missing keys follow it in
    // list order. The file keeps LF line ends and no byte order mark. ŞİFRE holds EnDeCrypt of its
    // text, written as UTF-8.
    EXPECT_EQ(ReadFileBytes(settingsFile()),
              "; family settings\n[OyStored]\ninstalltype=3\nKPIP=192.168.1.100\nKPGUNCELLEMEPORT=3056\nSURUCU=Ç\n"
              "ŞİFRE=" + TStoredValue::EnDeCrypt("Parola İ1").toUtf8() + "\n\n[Dil]\nDİL=Türkçe\n");

    // The encoded value must be added before RestoreValues, or the restore would take the
    // complemented text as it stands.
    auto back = installerStorage(settingsFile());
    addEncoded(*back, "şİFRE");
    back->RestoreValues();
    EXPECT_EQ(readText(*back, "INSTALLTYPE"), "3");
    EXPECT_EQ(readText(*back, "SURUCU"), "Ç");
    EXPECT_EQ(readText(*back, "ŞİFRE"), "Parola İ1");
}

// Runs the round trip again in a child process whose system locale is Turkish. The test is skipped
// when that locale cannot be set here.
TEST_F(OyStorageTest, RoundTripInAChildProcessWithATurkishSystemLocale)
{
    if (qEnvironmentVariableIsSet(kTurkishChildVariable))
        GTEST_SKIP() << "already the child";
    if (!std::setlocale(LC_ALL, "tr_TR.UTF-8"))
        GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (package locales-all)";
    // The probe changed this process's C locale, so "C" is set back before the tests that follow.
    std::setlocale(LC_ALL, "C");

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LANG", "tr_TR.UTF-8");
    environment.insert("LC_ALL", "tr_TR.UTF-8");
    environment.insert(kTurkishChildVariable, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // /proc/self/exe is this test program, run with a filter that selects only the round trip.
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                {QStringLiteral("--gtest_filter=OyStorageTest.RoundTripUnderTheSystemLocale")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // An exit code of 0 alone would also follow a filter that matched no test, so the output must
    // report one test as passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

TEST_F(OyStorageTest, WritingAnUnknownNameAddsAValueThatSaveWrites)
{
    auto storage = installerStorage(settingsFile());
    // An unknown name is appended as the fifth value, at index 4, with Encode off.
    storage->WriteStoredValue("YENIAYAR", "değer");
    ASSERT_EQ(storage->StoredValues()->Count(), 5);
    const TStoredValue *added = storage->StoredValues()->Items(4);
    EXPECT_EQ(added->Name(), "YENIAYAR");
    EXPECT_FALSE(added->Encode());
    EXPECT_FALSE(QFileInfo::exists(settingsFile())); // nothing reaches the file before SaveValues
    storage->SaveValues();
    EXPECT_EQ(platform::IniFile(settingsFile()).readString(kOyStoredSection, u"YENIAYAR"), "değer");
}

// 'A' is 0x41 and 0xFFFF ^ 0x41 = 0xFFBE, which UTF-8 writes as EF BE BE. The file is new, so its
// lines end in CR LF.
TEST_F(OyStorageTest, EncodedValuesStoreTheComplementOfEachCodeUnit)
{
    auto storage = installerStorage(settingsFile());
    TStoredValue *secret = addEncoded(*storage, "SIFRE");
    storage->WriteStoredValue("SIFRE", "A");
    EXPECT_EQ(secret->Value(), QString(QChar(0xFFBE)));
    storage->SaveValues();
    EXPECT_TRUE(ReadFileBytes(settingsFile()).contains("\r\nSIFRE=\xEF\xBE\xBE\r\n"));

    auto back = installerStorage(settingsFile());
    addEncoded(*back, "SIFRE");
    back->RestoreValues();
    EXPECT_EQ(readText(*back, "sifre"), "A");
}

// The stored cases survive because each complement is an ordinary character. CR and LF become
// 0xFFF2 and 0xFFF5, a blank becomes 0xFFDF, and the pair D83D DE00 becomes 27C2 21FF. The refused
// ones complement to a lone surrogate (0x20AC becomes 0xDF53), to a line feed, or to a trailing
// blank that the restore's trimming would drop.
TEST_F(OyStorageTest, EncodedValuesRoundTripExactlyOrAreRefused)
{
    struct Case
    {
        const char *what;
        QString text;
        bool stored;
    } cases[] = {
        {"ASCII", "Parola1 = x; y", true},
        {"Turkish letters", "ŞşİıĞğÜüÖöÇç", true},
        {"line breaks turn into ordinary characters", "two\r\nlines", true},
        {"blanks at the ends", "  padded  ", true},
        {"a character beyond the BMP", QString::fromUtf16(u"\U0001F600"), true},
        {"empty", "", true},
        {"euro sign: its complement is a lone surrogate", "5 €", false},
        {"U+FFF5: its complement is a line feed", QString(QChar(0xFFF5)), false},
        {"U+FFDF at the end: its complement is a blank", "x" + QString(QChar(0xFFDF)), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a file.
        QFile::remove(settingsFile());
        auto storage = installerStorage(settingsFile());
        TStoredValue *secret = addEncoded(*storage, "SIFRE");
        // A known value, so the case can show that a refused write leaves it in place.
        secret->SetValue("unchanged");
        if (!c.stored) {
            EXPECT_THROW(storage->WriteStoredValue("SIFRE", c.text), std::invalid_argument);
            EXPECT_EQ(secret->Value(), "unchanged");
            // A text put straight into Value is refused by the save, before any write.
            secret->SetValue(TStoredValue::EnDeCrypt(c.text));
            EXPECT_THROW(storage->SaveValues(), std::invalid_argument);
            EXPECT_FALSE(QFileInfo::exists(settingsFile()));
            continue;
        }
        storage->WriteStoredValue("SIFRE", c.text);
        EXPECT_EQ(TStoredValue::EnDeCrypt(secret->Value()), c.text);
        storage->SaveValues();
        // The value in memory is overwritten, so the restore must bring the text back from the
        // file.
        secret->SetValue("forgotten");
        storage->RestoreValues();
        EXPECT_EQ(storage->ReadStoredValue("SIFRE").toString(), c.text);
    }
}

TEST_F(OyStorageTest, PlainValuesWithALineBreakAreRefused)
{
    auto storage = installerStorage(settingsFile());
    // Accepted as is, this text would put a second INSTALLTYPE line into the file. The refusal
    // leaves the old value in place.
    EXPECT_THROW(storage->WriteStoredValue("KPIP", "1.2.3.4\r\nINSTALLTYPE=3"), std::invalid_argument);
    EXPECT_EQ(readText(*storage, "KPIP"), "192.168.1.100");
    EXPECT_THROW(storage->WriteStoredValue("NEW", "a\nb"), std::invalid_argument);
    // The refused write of an unknown name did not add it either.
    EXPECT_EQ(storage->StoredValues()->Count(), 4);
}

TEST_F(OyStorageTest, SavingKeepsWhatOthersWroteAndTheFilesLayout)
{
    ASSERT_TRUE(WriteFileBytes(settingsFile(), "[OyStored]\nINSTALLTYPE=1\n\n; other program\n[Pencere]\nTop=10\n"));
    auto storage = installerStorage(settingsFile());
    // Another program adds a key to our section while we run.
    ASSERT_TRUE(WriteFileBytes(settingsFile(),
                               "[OyStored]\nINSTALLTYPE=1\nDIGER=var\n\n; other program\n[Pencere]\nTop=10\n"));
    // Between the load and this write, the file gained DIGER. The save reads the file again and
    // changes only the store's own keys.
    storage->WriteStoredValue("INSTALLTYPE", 2);
    storage->SaveValues();
    // DIGER stays. The missing keys go after the section's last key, before the blank line and the
    // other program's section.
    EXPECT_EQ(ReadFileBytes(settingsFile()),
              "[OyStored]\nINSTALLTYPE=2\nDIGER=var\nKPIP=192.168.1.100\nKPGUNCELLEMEPORT=3056\nSURUCU=C\n"
              "\n; other program\n[Pencere]\nTop=10\n");
    // The save leaves no other file beside the settings.
    EXPECT_EQ(FolderEntries(m_dir.path()), QStringList{"settings.ini"});
}

// A settings file that exists but cannot be read is reported and never overwritten,
// and the values are not left half read.
TEST_F(OyStorageTest, AnUnreadableFileIsReportedAndNeverOverwritten)
{
    const QByteArray ansi("[OyStored]\nINSTALLTYPE=3\nSURUCU=\xDE\n"); // code page 1254
    ASSERT_TRUE(WriteFileBytes(settingsFile(), "[OyStored]\nINSTALLTYPE=2\n"));
    auto storage = installerStorage(settingsFile());
    ASSERT_EQ(readText(*storage, "INSTALLTYPE"), "2");

    ASSERT_TRUE(WriteFileBytes(settingsFile(), ansi));
    // The restore throws IniFileError and leaves every value as it was, never half read.
    EXPECT_THROW(storage->RestoreValues(), IniFileError);
    EXPECT_EQ(readText(*storage, "INSTALLTYPE"), "2");
    storage->WriteStoredValue("INSTALLTYPE", 1);
    // The save also refuses, so the file's bytes stay exactly as written.
    EXPECT_THROW(storage->SaveValues(), IniFileError);
    EXPECT_EQ(ReadFileBytes(settingsFile()), ansi);

    // A folder in the file's place.
    const QString folder = m_dir.filePath("taken.ini");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A folder in the file's place is refused when the name is set, and every later save throws as
    // well.
    EXPECT_THROW(storage->SetFileName(folder), IniFileError);
    EXPECT_THROW(storage->SaveValues(), IniFileError);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(OyStorageTest, InactiveOrNamelessStoresDoNotOpenTheFile)
{
    // A store without a file name loads and saves nothing and creates no file.
    TOyStorage nameless;
    AddInstallerStoredValues(*nameless.StoredValues());
    nameless.Loaded();
    nameless.SaveValues(); // nothing loaded: nothing to write, no error
    EXPECT_EQ(FolderEntries(m_dir.path()), QStringList{});

    ASSERT_TRUE(WriteFileBytes(settingsFile(), "[OyStored]\nINSTALLTYPE=1\n"));
    auto storage = installerStorage(settingsFile());
    storage->SetActive(false);
    // Inactive, the store keeps the copy it loaded and no longer reads the file...
    ASSERT_TRUE(WriteFileBytes(settingsFile(), "[OyStored]\nINSTALLTYPE=2\n"));
    storage->RestoreValues();
    EXPECT_EQ(readText(*storage, "INSTALLTYPE"), "1");
    // ...and writes into that copy and back to the file it came from.
    storage->WriteStoredValue("SURUCU", "E");
    storage->SaveValues();
    EXPECT_EQ(platform::IniFile(settingsFile()).readString(kOyStoredSection, u"SURUCU"), "E");
    EXPECT_EQ(platform::IniFile(settingsFile()).readString(kOyStoredSection, u"INSTALLTYPE"), "1");

    storage->SetActive(true); // reads the file again
    ASSERT_TRUE(WriteFileBytes(settingsFile(), "[OyStored]\nINSTALLTYPE=3\n"));
    storage->RestoreValues();
    EXPECT_EQ(readText(*storage, "INSTALLTYPE"), "3");
}

TEST_F(OyStorageTest, ChangingTheFileNameReadsTheOtherFile)
{
    const QString other = m_dir.filePath("other/settings.ini");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(other).absolutePath()));
    ASSERT_TRUE(WriteFileBytes(other, "[OyStored]\nKPGUNCELLEMEPORT=4000\n"));
    auto storage = installerStorage(settingsFile());
    // Setting "FileName" through the Qt property system reads the other file at once.
    storage->setProperty("FileName", other); // as the script engine sets it
    EXPECT_EQ(readText(*storage, "KPGUNCELLEMEPORT"), "4000");
    EXPECT_EQ(storage->property("Active").toBool(), true);
    // The StoredValues property hands out the store's own list, not another one.
    EXPECT_EQ(storage->property("StoredValues").value<TStoredValues *>(), storage->StoredValues());
}

TEST_F(OyStorageTest, TheListKeepsOrderAndNamesItsItems)
{
    TOyStorage storage;
    TStoredValues &values = *storage.StoredValues();
    // The list's Owner is the store that holds it.
    EXPECT_EQ(values.Owner(), &storage);
    values.Add()->SetName("B");
    TStoredValue *first = values.Insert(0);
    // A value without a name shows "Item" followed by its index.
    EXPECT_EQ(first->DisplayName(), "Item 0");
    first->SetName("A");
    values.Insert(1)->SetName("AB");
    EXPECT_EQ(first->DisplayName(), "A");
    QStringList names;
    for (int i = 0; i < values.Count(); ++i)
        names << values[i]->Name();
    EXPECT_EQ(names, (QStringList{"A", "AB", "B"}));
    // SetIndex moves "B" from the end to the front, which pushes "AB" back to index 2.
    values[2]->SetIndex(0);
    EXPECT_EQ(values[0]->Name(), "B");
    EXPECT_EQ(values.IndexOf("ab"), 2);

    TOyStorage copy;
    // The other store receives its own copy of the items, so the later Delete and Clear leave it
    // with 3.
    copy.SetStoredValues(&values);
    EXPECT_EQ(copy.StoredValues()->Count(), 3);
    EXPECT_EQ(copy.StoredValues()->Items(2)->Name(), "AB");

    values.Delete(0);
    EXPECT_EQ(values.IndexOf("B"), -1);
    // After the Delete only indexes 0 and 1 remain.
    EXPECT_THROW(values.Items(2), std::out_of_range);
    values.Clear();
    EXPECT_EQ(values.Count(), 0);
    EXPECT_EQ(copy.StoredValues()->Count(), 3);
}

// EnDeCrypt XORs each UTF-16 code unit with 0xFFFF, so the length stays the same and applying it
// twice gives back the text. It refuses nothing, not even "5 €" or a surrogate pair. Refusals
// happen only when writing and saving.
TEST_F(OyStorageTest, EnDeCryptComplementsEachCodeUnitAndIsItsOwnInverse)
{
    const QString texts[] = {"A", "", "Şifre İ", QString::fromUtf16(u"\U0001F600x"), "5 €"};
    for (const QString &text : texts) {
        const QString coded = TStoredValue::EnDeCrypt(text);
        ASSERT_EQ(coded.size(), text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            EXPECT_EQ(coded[i].unicode() ^ text[i].unicode(), 0xFFFF);
        EXPECT_EQ(TStoredValue::EnDeCrypt(coded), text);
    }
}

} // namespace
