// The single-byte Windows code pages and the process's ANSI code page.
#include "CodePage.h"
#include "PythonTestSupport.h"
#include "ThreadTestSupport.h"

#include <QList>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using platform::SingleByteCodePage;

/// Puts the ANSI code page back to the default after each test.
class AnsiCodePageTest : public ::testing::Test
{
protected:
    // Tests change a process-wide setting, and later tests expect AnsiCodePage() to be 1254 again.
    // SetAnsiCodePage is checked because a refused page would leave the next test on the wrong
    // one.
    void TearDown() override { EXPECT_TRUE(platform::SetAnsiCodePage(1254)); }
};

/// What Python's codec reads each byte as: the character's number, or -1 where the
/// codec leaves the byte undefined.
std::optional<QList<int>> PythonDecodeTable(int codePage)
{
    // Python prints one number per line for bytes 0 to 255. A UnicodeDecodeError gives -1, so the
    // table always has one entry per byte.
    const auto out = testsupport::RunPython(QStringLiteral(
        "import sys\n"
        "cp = 'cp' + sys.argv[1]\n"
        "for b in range(256):\n"
        "    try: print(ord(bytes([b]).decode(cp)))\n"
        "    except UnicodeDecodeError: print(-1)\n"), {}, {QString::number(codePage)});
    // RunPython gives no value when the script could not run. The caller then fails on
    // has_value().
    if (!out)
        return std::nullopt;
    QList<int> table;
    // trimmed() drops the final newline, so splitting leaves no empty last line to be counted as a
    // 257th entry.
    for (const QByteArray &line : out->trimmed().split('\n'))
        table.append(line.toInt());
    return table;
}

/// text's bytes by Python's codec, "?" for each character the page lacks.
std::optional<QByteArray> PythonEncode(const QString &text, int codePage)
{
    // surrogatepass lets lone surrogates in the UTF-8 input reach the encoder. The 'replace'
    // handler writes one '?' for each character the page cannot hold, which is the rule ToAnsi is
    // compared against.
    return testsupport::RunPython(QStringLiteral(
        "import sys\n"
        "text = sys.stdin.buffer.read().decode('utf-8', 'surrogatepass')\n"
        "sys.stdout.buffer.write(text.encode('cp' + sys.argv[1], 'replace'))\n"),
        text.toUtf8(), {QString::number(codePage)});
}

// The parameter is the code page number handed to SingleByteCodePage::Find and to Python's codec.
class WindowsCodePages : public ::testing::TestWithParam<int>
{
};

TEST_P(WindowsCodePages, ReadsEveryByteAsPythonsCodecAndWritesItBack)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "/usr/bin/python3 is not installed";
    const int number = GetParam();
    const auto page = SingleByteCodePage::Find(number);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Number(), number);
    const auto table = PythonDecodeTable(number);
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->size(), 256);

    // Holds every byte value from 0 to 255 in order, so decoding it maps the whole page at once.
    QByteArray every(256, '\0');
    for (int b = 0; b < 256; ++b)
        every[b] = char(b);
    const QString decoded = page->Decode(every);
    ASSERT_EQ(decoded.size(), 256);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // A byte the page leaves undefined reads as the character of its own number.
        const int expected = (*table)[b] < 0 ? b : (*table)[b];
        EXPECT_EQ(decoded[b].unicode(), expected);
    }
    // Because undefined bytes decode to the character of their own number, the full round trip
    // gives back all 256 bytes unchanged.
    EXPECT_EQ(page->Encode(decoded), every);
}

// Range is half-open, so this covers pages 1250 to 1258, nine pages in all.
INSTANTIATE_TEST_SUITE_P(CodePage, WindowsCodePages, ::testing::Range(1250, 1259));

TEST(CodePage, FindRefusesWhatIsNoSingleByteCodePage)
{
    struct Case
    {
        const char *what;
        int number;
    };
    // Double-byte and multibyte pages, zero, a negative number and an unknown number all have to
    // come back as nullptr.
    const Case cases[] = {
        {"Japanese, double-byte", 932},
        {"Chinese, double-byte", 936},
        {"UTF-8", 65001},
        {"zero", 0},
        {"negative", -1254},
        {"unknown number", 123457},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SingleByteCodePage::Find(c.number), nullptr);
    }
}

TEST(CodePage, FindBuildsEachPageOnce)
{
    // Both calls give the same pointer, so a page is built once and then reused.
    EXPECT_EQ(SingleByteCodePage::Find(1252), SingleByteCodePage::Find(1252));
}

TEST_F(AnsiCodePageTest, TurkishTextMatchesPythonsCp1254)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "/usr/bin/python3 is not installed";
    // The text mixes characters the page holds with ones it lacks. A surrogate pair counts as one
    // character, so ToAnsi has to write one '?' for it, just as Python does.
    const QString text = QStringLiteral("Çağrı İŞLEMİ ığüşöç ĞÜŞİÖÇ € 12,5 ₺ ā 😀 漢");
    EXPECT_EQ(platform::AnsiCodePage(), 1254);
    const auto expected = PythonEncode(text, 1254);
    ASSERT_TRUE(expected.has_value());
    // The bytes must match Python's output exactly, including where each '?' falls.
    EXPECT_EQ(platform::ToAnsi(text), *expected);
    // Back again, but for the characters the page lacks.
    const auto withoutMissing = PythonEncode(QStringLiteral("Çağrı İŞLEMİ ığüşöç ĞÜŞİÖÇ €"), 1254);
    ASSERT_TRUE(withoutMissing.has_value());
    EXPECT_EQ(platform::FromAnsi(*withoutMissing), QStringLiteral("Çağrı İŞLEMİ ığüşöç ĞÜŞİÖÇ €"));
}

TEST_F(AnsiCodePageTest, CharactersThePageLacksBecomeOneQuestionMarkEach)
{
    struct Case
    {
        const char *what;
        QString text;
        QByteArray bytes;
    };
    // Each case gives the text and the exact bytes expected. A lone high or low surrogate becomes
    // a single '?', and empty text gives empty bytes.
    const Case cases[] = {
        {"a letter of another script", QStringLiteral("a\u0101b"), "a?b"},
        {"a surrogate pair is one character", QStringLiteral("x\U0001F600y"), "x?y"},
        {"a lone high surrogate", QString(QChar(0xD83D)) + u'z', "?z"},
        {"a lone low surrogate", u'z' + QString(QChar(0xDE00)), "z?"},
        {"empty text", QString(), QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::ToAnsi(c.text), c.bytes);
    }
}

TEST_F(AnsiCodePageTest, SettingThePageChangesTheBytesAndARefusalChangesNothing)
{
    const QString cyrillic = QStringLiteral("Жд");
    const QByteArray in1254 = platform::ToAnsi(cyrillic);
    // Under page 1254 neither Cyrillic letter exists, so each one becomes '?'.
    EXPECT_EQ(in1254, QByteArray("??"));

    // A refused page has to leave both the current page and the bytes ToAnsi writes unchanged.
    EXPECT_FALSE(platform::SetAnsiCodePage(932));
    EXPECT_FALSE(platform::SetAnsiCodePage(65001));
    EXPECT_EQ(platform::AnsiCodePage(), 1254);
    EXPECT_EQ(platform::ToAnsi(cyrillic), in1254);

    // After switching to 1251, ToAnsi matches that page's own Encode. It writes one byte per
    // letter with no '?', and FromAnsi reads the text back.
    ASSERT_TRUE(platform::SetAnsiCodePage(1251));
    EXPECT_EQ(platform::AnsiCodePage(), 1251);
    const QByteArray in1251 = platform::ToAnsi(cyrillic);
    EXPECT_EQ(in1251, SingleByteCodePage::Find(1251)->Encode(cyrillic));
    EXPECT_EQ(in1251.size(), 2);
    EXPECT_FALSE(in1251.contains('?'));
    EXPECT_EQ(platform::FromAnsi(in1251), cyrillic);
}

TEST_F(AnsiCodePageTest, ConversionsWhileThePageChangesUseOneWholePage)
{
    const QString text = QStringLiteral("İstanbul ğüş Ω Ж");
    const QByteArray turkish = SingleByteCodePage::Find(1254)->Encode(text);
    const QByteArray cyrillic = SingleByteCodePage::Find(1251)->Encode(text);
    // The two encodings must differ, or a mixed result could not be told apart from a whole one.
    ASSERT_NE(turkish, cyrillic);

    // Counts results that match neither whole-page encoding, which would mean one conversion used
    // parts of two pages.
    std::atomic<int> mixed{0};
    testsupport::ThreadGroup threads;
    for (int t = 0; t < 4; ++t) {
        threads.Start([&] {
            for (int i = 0; i < 2000; ++i) {
                const QByteArray bytes = platform::ToAnsi(text);
                if (bytes != turkish && bytes != cyrillic)
                    ++mixed;
            }
        });
    }
    // The writer alternates pages 2000 times. The last i is 1999, which is odd, so the page ends
    // on 1251 and TearDown sets 1254 again.
    threads.Start([&] {
        for (int i = 0; i < 2000; ++i)
            platform::SetAnsiCodePage(i % 2 ? 1251 : 1254);
    });
    threads.JoinWithin();
    EXPECT_EQ(mixed, 0);
}

} // namespace
