// The cipher string list, the stream and text ciphers, the password cipher and the
// string-list extensions.
#include "HelperOyCipher.h"
#include "HelperOyUtils.h"
#include "FileTestSupport.h"

#include "CodePage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::FolderEntries;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// CipherBytes works on the array in place, with false meaning decipher; taking the bytes by value
// leaves the caller's array as it was.
QByteArray Deciphered(QByteArray bytes)
{
    TUtils::CipherBytes(bytes, false);
    return bytes;
}

/// The file key's first byte: what a zero byte enciphers to.
uchar FirstKeyByte()
{
    // Enciphering one zero byte exposes the key's first byte. The saved-file test uses it to
    // predict a file's first enciphered byte.
    QByteArray zero(1, '\0');
    TUtils::CipherBytes(zero, true);
    return uchar(zero[0]);
}

// Each test gets its own temporary folder. SetUp stops the test if the folder could not be made,
// and Path names files inside it.
class StringsCipherTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// --- TStringsCipher --------------------------------------------------------------------

TEST_F(StringsCipherTest, SetTextSplitsAtEveryKindOfLineBreakAndTextJoinsWithCrLf)
{
    // Each case holds the text given to SetText, the lines it must split into, and what Text must
    // give back. Text ends every line with CR LF, so an empty list gives an empty text and a
    // single empty line gives one CR LF.
    const struct
    {
        const char *what;
        QString text;
        QStringList lines;
        QString joined;
    } cases[] = {
        {"CR LF", QStringLiteral("a\r\nb"), {"a", "b"}, QStringLiteral("a\r\nb\r\n")},
        {"lone CR and LF", QStringLiteral("a\rb\nc"), {"a", "b", "c"}, QStringLiteral("a\r\nb\r\nc\r\n")},
        {"a final break adds no line", QStringLiteral("a\n"), {"a"}, QStringLiteral("a\r\n")},
        {"empty lines kept", QStringLiteral("a\n\n\r\nb"), {"a", "", "", "b"}, QStringLiteral("a\r\n\r\n\r\nb\r\n")},
        {"only a break", QStringLiteral("\n"), {""}, QStringLiteral("\r\n")},
        {"nothing", QString(), {}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TStringsCipher list;
        // The stale "old" line shows that SetText replaces the list's content instead of adding to
        // it.
        list.append(QStringLiteral("old"));
        list.SetText(c.text);
        // The cast compares only the QStringList part, through QStringList's own equality.
        EXPECT_EQ(static_cast<const QStringList &>(list), c.lines);
        EXPECT_EQ(list.Text(), c.joined);
    }
}

TEST_F(StringsCipherTest, SavedFilesAreTheMarkAndCrLfLinesEncipheredAsAWholeWhenCipherIsOn)
{
    const QStringList lines{QStringLiteral("Kullanıcı=Ağ"), QString(), QStringLiteral("son")};
    // The expected file is the mark, then each line in UTF-8 ending in CR LF, including the empty
    // middle line.
    const QByteArray plain = "\xEF\xBB\xBF" "Kullan\xC4\xB1" "c\xC4\xB1=A\xC4\x9F\r\n\r\nson\r\n";
    for (const bool cipher : {true, false}) {
        SCOPED_TRACE(cipher ? "enciphered" : "plain");
        TStringsCipher list;
        // Enciphering is on by default, so SetCipher(false) is what turns it off.
        EXPECT_TRUE(list.Cipher()) << "a new list enciphers";
        list.SetCipher(cipher);
        list.append(lines);
        const QString file = Path(QStringLiteral("list.txt"));
        list.SaveToFile(file);

        const QByteArray bytes = ReadFileBytes(file);
        if (cipher) {
            ASSERT_FALSE(bytes.isEmpty());
            // The first stored byte is the mark's first byte 0xEF plus the first key byte, wrapped
            // to 8 bits by uchar. This shows that the mark itself is enciphered and that the key
            // starts at the file's first byte.
            EXPECT_EQ(uchar(bytes[0]), uchar(0xEF + FirstKeyByte()));
            EXPECT_EQ(Deciphered(bytes), plain);
        } else {
            EXPECT_EQ(bytes, plain);
        }

        // Reading back with the same cipher flag restores the lines and records the file as
        // LastLoadFile.
        TStringsCipher loaded(file, cipher);
        EXPECT_EQ(static_cast<const QStringList &>(loaded), lines);
        EXPECT_EQ(loaded.LastLoadFile(), file);
        // Only list.txt is left in the folder, so saving leaves no temporary or backup file beside
        // it.
        EXPECT_EQ(FolderEntries(m_dir.path()), QStringList{QStringLiteral("list.txt")});
    }
}

TEST_F(StringsCipherTest, LoadingAMissingFileChangesNothingAndLoadFileSaysSo)
{
    // A missing file leaves the list empty and LastLoadFile empty. With nothing loaded, even
    // Save(true) has no file to write to: it returns false and creates nothing.
    TStringsCipher list(Path(QStringLiteral("missing.txt")), true);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.LastLoadFile(), QString());
    EXPECT_FALSE(list.LoadFile(Path(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(list.Save(true));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("missing.txt"))));
}

TEST_F(StringsCipherTest, AFailedLoadLeavesTheListAndItsFileAsTheyWere)
{
    const QString good = Path(QStringLiteral("good.txt"));
    // StrToFile's true flag writes good.txt enciphered. The last case relies on this by reading it
    // as plain text.
    TUtils::StrToFile(good, QStringLiteral("one\ntwo"), true);
    const QByteArray goodBytes = ReadFileBytes(good);

    const QString notText = Path(QStringLiteral("not-text.txt"));
    // The same bytes are stored once plain and once enciphered: a mark and one valid line, then
    // bytes that are not valid UTF-8. The load therefore fails partway through, after some lines
    // could already have been read.
    ASSERT_TRUE(WriteFileBytes(notText, "\xEF\xBB\xBF" "ok\r\n\xFF\xFE\xC0 broken\r\n"));
    QByteArray enciphered = "\xEF\xBB\xBF" "ok\r\n\xFF\xFE\xC0 broken\r\n";
    TUtils::CipherBytes(enciphered, true);
    const QString notTextEnciphered = Path(QStringLiteral("not-text-enciphered.txt"));
    ASSERT_TRUE(WriteFileBytes(notTextEnciphered, enciphered));
    const QString folder = Path(QStringLiteral("a-folder"));
    ASSERT_TRUE(QDir().mkpath(folder));

    const struct
    {
        const char *what;
        QString file;
        bool cipher;
    } cases[] = {
        {"bytes that are no UTF-8", notText, false},
        {"enciphered bytes that are no UTF-8", notTextEnciphered, true},
        {"a folder, which cannot be read", folder, true},
        {"an enciphered file read as plain", good, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TStringsCipher list;
        // Loading good first gives the list lines and a LastLoadFile that the failed load must not
        // disturb.
        ASSERT_TRUE(list.LoadFile(good));
        list.SetCipher(c.cipher);
        const QByteArray before = ReadFileBytes(c.file);

        // LoadFromFile reports nothing, and LoadFile reports false. Neither may replace the lines
        // or LastLoadFile.
        list.LoadFromFile(c.file);
        EXPECT_FALSE(list.LoadFile(c.file));
        EXPECT_EQ(static_cast<const QStringList &>(list), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        EXPECT_EQ(list.LastLoadFile(), good);

        // The save that follows goes to the file the list came from, never over the
        // one that failed to load.
        list.SetCipher(true);
        // Save goes back to good, and with enciphering on again the bytes match the first write.
        // The same text therefore enciphers to the same bytes each time.
        EXPECT_TRUE(list.Save(true));
        EXPECT_EQ(ReadFileBytes(good), goodBytes);
        EXPECT_EQ(ReadFileBytes(c.file), before);
    }
}

TEST_F(StringsCipherTest, SaveWritesBackOnlyWhenItShould)
{
    const QString file = Path(QStringLiteral("back.txt"));
    // Each case sets whether the file is loaded first, whether it is deleted before saving, the
    // new text, Save's create flag and the expected result. Together they show the rules: nothing
    // is written when nothing was loaded. With create, the text is written even over a deleted
    // file or when it is blank. Without create, it is written only over an existing file and only
    // when the text is not blank, where whitespace alone counts as blank.
    const struct
    {
        const char *what;
        bool loadFirst;
        bool removeFile;
        QString text;
        bool create;
        bool saved;
    } cases[] = {
        {"nothing loaded", false, false, QStringLiteral("x"), true, false},
        {"create: written", true, false, QStringLiteral("new"), true, true},
        {"create: written again after the file went", true, true, QStringLiteral("new"), true, true},
        {"no create: written over the existing file", true, false, QStringLiteral("new"), false, true},
        {"no create: not when the file went", true, true, QStringLiteral("new"), false, false},
        {"no create: not a blank text", true, false, QStringLiteral(" \t\n"), false, false},
        {"create: even a blank text", true, false, QStringLiteral(" \t\n"), true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round rewrites the file, since the round before may have changed or deleted it.
        TUtils::StrToFile(file, QStringLiteral("old"), true);
        TStringsCipher list;
        if (c.loadFirst)
            ASSERT_TRUE(list.LoadFile(file));
        if (c.removeFile)
            ASSERT_TRUE(QFile::remove(file));
        list.SetText(c.text);
        EXPECT_EQ(list.Save(c.create), c.saved);
        // A successful save leaves the list's Text in the file. Otherwise the file still reads as
        // "old" with a CR LF, or stays absent if the round deleted it.
        if (c.saved)
            EXPECT_EQ(TUtils::FileToStr(file, true), list.Text());
        else if (!c.removeFile)
            EXPECT_EQ(TUtils::FileToStr(file, true), QStringLiteral("old\r\n"));
        else
            EXPECT_FALSE(QFile::exists(file));
    }
}

/// A descendant that records its hook's calls and adds a line before every save.
class StampedList : public TStringsCipher
{
public:
    // Records each hook call as load or save, with the list's size at that moment.
    QStringList calls;

protected:
    // On save the hook appends a line. That line reaching the file proves the hook runs before the
    // lines are written.
    void DOEvent(bool isLoad) override
    {
        calls.append(QStringLiteral("%1 with %2 lines").arg(isLoad ? "load" : "save").arg(size()));
        if (!isLoad)
            append(QStringLiteral("stamp"));
    }
};

// The loaded list's hook saw 2 lines, so the load hook runs after reading. The saved file holds
// the stamp, so the save hook runs before writing.
TEST_F(StringsCipherTest, DOEventFollowsEveryStreamLoadAndPrecedesEverySave)
{
    StampedList list;
    list.append(QStringLiteral("a"));
    const QString file = Path(QStringLiteral("stamped.txt"));
    list.SaveToFile(file);
    EXPECT_EQ(TUtils::FileToStr(file, true), QStringLiteral("a\r\nstamp\r\n"));

    StampedList loaded;
    ASSERT_TRUE(loaded.LoadFile(file));
    EXPECT_EQ(list.calls, QStringList{QStringLiteral("save with 1 lines")});
    EXPECT_EQ(loaded.calls, QStringList{QStringLiteral("load with 2 lines")});
}

TEST_F(StringsCipherTest, StreamsEncipherFromTheirStartAndLoadTheirRest)
{
    TStringsCipher list;
    list.append(QStringLiteral("x"));
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    // SaveToStream enciphers from the buffer's start. Deciphering the whole buffer gives the mark
    // and "x" followed by CR LF.
    list.SaveToStream(buffer, QStringConverter::Utf8);
    EXPECT_EQ(Deciphered(buffer.data()), QByteArray("\xEF\xBB\xBF" "x\r\n"));

    // Loading reads from the current position; the key starts over there.
    QByteArray rest = "\xEF\xBB\xBF" "y\r\nz";
    TUtils::CipherBytes(rest, true);
    QBuffer prefixed;
    // Four plain bytes precede the enciphered data, and the seek puts the load past them. The data
    // deciphers only because the key restarts at the current position. The final "z" without a
    // break still becomes a line, and the earlier "x" is replaced.
    prefixed.setData("skip" + rest);
    ASSERT_TRUE(prefixed.open(QIODevice::ReadOnly));
    ASSERT_TRUE(prefixed.seek(4));
    list.LoadFromStream(prefixed, QStringConverter::Utf8);
    EXPECT_EQ(static_cast<const QStringList &>(list), (QStringList{QStringLiteral("y"), QStringLiteral("z")}));
}

// --- StreamCipher and StrCipher1 --------------------------------------------------------

TEST(StreamCipherTest, EnciphersTheWholeStreamInPlaceAndBack)
{
    // Fills 1000 bytes with i*31 cut to a char, so many different byte values appear.
    QByteArray data;
    for (int i = 0; i < 1000; ++i)
        data += char(i * 31);
    QBuffer buffer;
    buffer.setData(data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    // The position is moved to 500 first, yet the whole buffer is enciphered from byte 0 and the
    // position ends at the end.
    ASSERT_TRUE(buffer.seek(500));
    TUtils::StreamCipher(buffer, true);
    EXPECT_EQ(buffer.pos(), data.size());
    EXPECT_EQ(Deciphered(buffer.data()), data);
    TUtils::StreamCipher(buffer, false);
    EXPECT_EQ(buffer.data(), data);

    QBuffer writeOnly;
    ASSERT_TRUE(writeOnly.open(QIODevice::WriteOnly));
    // A write-only device cannot be read, and StreamCipher reports this by throwing
    // std::runtime_error.
    EXPECT_THROW(TUtils::StreamCipher(writeOnly, true), std::runtime_error);
}

TEST(StrCipher1Test, EnciphersTheAnsiBytesOfTheText)
{
    // The expected bytes hold only in code page 1254; the assertion stops the test anywhere else.
    ASSERT_EQ(platform::AnsiCodePage(), 1254);
    // ğ ş ı İ are F0 FE FD DD in code page 1254.
    const QString text = QStringLiteral("ğşıİ");
    // With base64 on, the result is base64 of the enciphered ANSI bytes. With it off, the
    // enciphered bytes come back as ANSI text, which ToAnsi turns back into the same bytes.
    const QString coded = TUtils::StrCipher1(text, true, true);
    EXPECT_EQ(Deciphered(QByteArray::fromBase64(coded.toLatin1())), QByteArray("\xF0\xFE\xFD\xDD"));
    EXPECT_EQ(Deciphered(platform::ToAnsi(TUtils::StrCipher1(text, true, false))), QByteArray("\xF0\xFE\xFD\xDD"));
}

TEST(StrCipher1Test, RoundTripsAndTurnsTheLineBreakMarkersIntoBreaks)
{
    QString everyCharacter;
    // Collects the character for each ANSI byte from 1 to 255, leaving out the zero byte.
    for (int byte = 1; byte < 256; ++byte)
        everyCharacter += platform::FromAnsi(QByteArray(1, char(byte)));
    const struct
    {
        const char *what;
        QString text;
        QString back;
    } cases[] = {
        {"plain ASCII", QStringLiteral("Nuvato 2024"), QStringLiteral("Nuvato 2024")},
        {"Turkish letters", QStringLiteral("İşçi ğöz ÇÜ"), QStringLiteral("İşçi ğöz ÇÜ")},
        {"every character of the code page", everyCharacter, everyCharacter},
        {"markers become CR and LF", QStringLiteral("a|^13||^10|b|^10|"), QStringLiteral("a\r\nb\n")},
        {"a character the code page lacks", QStringLiteral("a\u65e5b"), QStringLiteral("a?b")},
        {"empty", QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool base64 : {true, false}) {
            const QString coded = TUtils::StrCipher1(c.text, true, base64);
            // Every case must come back the same in both output forms: "|^13|" becomes CR, "|^10|"
            // becomes LF, and a character missing from the code page becomes "?".
            EXPECT_EQ(TUtils::StrCipher1(coded, false, base64), c.back) << (base64 ? "base64" : "bytes as text");
        }
    }
}

TEST(StrCipher1Test, AcceptsWrappedBase64AndAnswersEmptyTextForBadBase64)
{
    const QString text(200, u'x');
    // 200 characters give more than 152 base64 characters. The later break is inserted first so
    // that position 76 still points at the same character. The decoder must skip the breaks, and
    // text that is not base64 deciphers to an empty string.
    QString coded = TUtils::StrCipher1(text, true, true);
    ASSERT_GT(coded.size(), 152);
    coded.insert(152, QStringLiteral("\r\n")).insert(76, QStringLiteral("\r\n"));
    EXPECT_EQ(TUtils::StrCipher1(coded, false, true), text);
    EXPECT_EQ(TUtils::StrCipher1(QStringLiteral("not*base64!"), false, true), QString());
}

// --- MadSifrele and MadSifreCoz ---------------------------------------------------------

TEST(PasswordCipherTest, RoundTripsUnderTheSamePasswordAndNeverEnciphersTwiceAlike)
{
    // Ten thousand copies of one letter plus "son" give a long text whose end is easy to check.
    const QString longText = QString(10000, u'ş') + QStringLiteral("son");
    const struct
    {
        const char *what;
        QString text;
        QString password;
    } cases[] = {
        {"a short text", QStringLiteral("merhaba"), QStringLiteral("gizli")},
        {"Turkish letters and a character outside code page 1254",
         QStringLiteral("İşçi \u65e5 ğüz\r\nikinci"), QStringLiteral("şifre")},
        {"a long text", longText, QStringLiteral("gizli")},
        {"empty text", QString(), QStringLiteral("gizli")},
        {"empty password", QStringLiteral("merhaba"), QString()},
    };
    // Anchored base64 with "=" padding only at the end. The "+" also requires non-empty output, so
    // even an empty text enciphers to something.
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]+=*$"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString first = TUtils::MadSifrele(c.text, c.password);
        const QString second = TUtils::MadSifrele(c.text, c.password);
        EXPECT_TRUE(base64.match(first).hasMatch()) << first.toStdString();
        // Two calls with the same text and password must differ, yet both decipher. The output
        // therefore varies between calls while staying readable under the same password.
        EXPECT_NE(first, second);
        EXPECT_EQ(TUtils::MadSifreCoz(first, c.password), c.text);
        EXPECT_EQ(TUtils::MadSifreCoz(second, c.password), c.text);
    }
}

TEST(PasswordCipherTest, AWrongPasswordOrADamagedTextGivesEmptyText)
{
    const QString coded = TUtils::MadSifrele(QStringLiteral("hesap"), QStringLiteral("doğru"));
    // Flips the lowest bit of the byte 20 from the end of the decoded data, then base64-encodes it
    // again, so only the content is damaged and the encoding stays valid.
    QByteArray damaged = QByteArray::fromBase64(coded.toLatin1());
    damaged[damaged.size() - 20] = char(damaged[damaged.size() - 20] ^ 1);
    const struct
    {
        const char *what;
        QString text;
        QString password;
    } cases[] = {
        {"a wrong password", coded, QStringLiteral("yanlış")},
        {"a password differing in case", coded, QStringLiteral("DOĞRU")},
        {"a damaged text", QString::fromLatin1(damaged.toBase64()), QStringLiteral("doğru")},
        {"a cut text", coded.left(coded.size() / 2), QStringLiteral("doğru")},
        {"no base64", QStringLiteral("%%%"), QStringLiteral("doğru")},
        {"empty text", QString(), QStringLiteral("doğru")},
    };
    // A wrong password, one differing only in case, a damaged or cut text, text that is not base64
    // and an empty text all decipher to an empty string. The password check is therefore
    // case-sensitive.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TUtils::MadSifreCoz(c.text, c.password), QString());
    }
}

// --- string-list extensions -------------------------------------------------------------

TEST(StringListExtensionsTest, PairsAreAddedFoundAndRemovedByNameWithoutRegardToCase)
{
    // Under a Turkish locale "i" upper-cases to "İ"; names still match the invariant way.
    const QLocale previous;
    // A Turkish default locale is set so that any locale-aware case folding would break the
    // matches. The previous locale is restored at the end.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QStringList list{QStringLiteral("plain line")};
    StringListExtensions::AddPair(list, QStringLiteral("INSTALLTYPE"), QStringLiteral("1"));
    // AddPair returns the list, so calls chain. Each pair is appended as name, separator, value,
    // with "=" unless a separator is given.
    StringListExtensions::AddPair(StringListExtensions::AddPair(list, QStringLiteral("Path"), QStringLiteral("/opt")),
                                  QStringLiteral("installtype"), QStringLiteral("2"), u':');
    EXPECT_EQ(list, (QStringList{QStringLiteral("plain line"), QStringLiteral("INSTALLTYPE=1"), QStringLiteral("Path=/opt"),
                                 QStringLiteral("installtype:2")}));

    const struct
    {
        const char *name;
        QChar separator;
        qsizetype index;
    } cases[] = {
        {"installtype", u'=', 1}, {"PATH", u'=', 2}, {"INSTALLTYPE", u':', 3},
        {"plain line", u'=', -1}, {"install", u'=', -1}, {"", u'=', -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A name matches when the text before the separator is equal ignoring case. "INSTALLTYPE"
        // with ":" therefore finds the third pair, not the first. A prefix such as "install", a
        // line without the separator and an empty name all give -1.
        EXPECT_EQ(StringListExtensions::IndexOfName(list, QString::fromLatin1(c.name), c.separator), c.index);
    }

    // RemoveName with the default separator drops "INSTALLTYPE=1" whatever the case, while
    // "installtype:2" stays because its separator differs. A name that is absent changes nothing.
    StringListExtensions::RemoveName(StringListExtensions::RemoveName(list, QStringLiteral("installType")),
                                     QStringLiteral("absent"));
    EXPECT_EQ(list, (QStringList{QStringLiteral("plain line"), QStringLiteral("Path=/opt"), QStringLiteral("installtype:2")}));
    QLocale::setDefault(previous);
}

} // namespace
