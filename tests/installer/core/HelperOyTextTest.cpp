// TUtils on texts, bytes and numbers; the JSON member walk and the log entry points.
#include "CodePage.h"
#include "CompactJson.h"
#include "ConvertErrors.h"
#include "FileTestSupport.h"
#include "HelperOyUtils.h"
#include "PythonTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <memory>
#include <string>

namespace {

/// Turkish for Qt and the C library, restored afterwards: dotted and dotless i, decimal
/// commas.
class TurkishLocale
{
public:
    // The current C locale name is copied into a std::string because the buffer setlocale returns
    // may be overwritten by the next setlocale call.
    TurkishLocale() : m_previousCLocale(std::setlocale(LC_ALL, nullptr))
    {
        // If the locale is missing, setlocale returns null and the C library keeps its locale;
        // only Qt's default then changes.
        std::setlocale(LC_ALL, "tr_TR.UTF-8"); // where installed (Debian locales-all)
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    }
    ~TurkishLocale()
    {
        // Restores the C library locale captured in the constructor; Qt's default is set to
        // QLocale::c().
        std::setlocale(LC_ALL, m_previousCLocale.c_str());
        QLocale::setDefault(QLocale::c());
    }
private:
    std::string m_previousCLocale;
};

// --- texts ---------------------------------------------------------------------------

TEST(HelperOyText, SmallTextOperations)
{
    EXPECT_EQ(TUtils::BoolToStr(true, QStringLiteral("Evet"), QStringLiteral("Hayır")), QStringLiteral("Evet"));
    EXPECT_EQ(TUtils::BoolToStr(false, QStringLiteral("Evet"), QStringLiteral("Hayır")), QStringLiteral("Hayır"));
    EXPECT_EQ(TUtils::MakeStr(u'ı', 3), QStringLiteral("ııı"));
    // A zero or negative count gives an empty string rather than failing.
    EXPECT_EQ(TUtils::MakeStr(u'-', 0), QString());
    EXPECT_EQ(TUtils::MakeStr(u'-', -4), QString());

    struct Case
    {
        const char *what;
        QString text, delimiters, last;
    };
    // ExtractLast returns what follows the last occurrence of any delimiter character: the whole
    // text if none occurs, and an empty string if the text ends with one.
    const Case cases[] = {
        {"after the last slash", QStringLiteral("a/b/setup.zip"), QStringLiteral("/"), QStringLiteral("setup.zip")},
        {"no delimiter: the whole text", QStringLiteral("setup.zip"), QStringLiteral("/"), QStringLiteral("setup.zip")},
        {"any of several delimiters", QStringLiteral("C:\\x/y\\z.exe"), QStringLiteral("/\\"), QStringLiteral("z.exe")},
        {"a delimiter at the end", QStringLiteral("a/b/"), QStringLiteral("/"), QString()},
        {"no delimiters given", QStringLiteral("a/b"), QString(), QStringLiteral("a/b")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TUtils::ExtractLast(c.text, c.delimiters), c.last);
    }
}

TEST(HelperOyText, DigitsKeptRemovedAndRead)
{
    struct Case
    {
        const char *what;
        QString text;
        QString digits, rest;
        qint64 number; // StrToNumber with default 9
    };
    // Traced rows: "T-12.5" keeps the digits 125 and the rest "T-."; qint64 max parses exactly,
    // and one above it overflows and falls back to the default 9, as does text with no digits.
    const Case cases[] = {
        {"a decimal number", QStringLiteral("T-12.5"), QStringLiteral("125"), QStringLiteral("T-."), 125},
        {"no digits", QStringLiteral("abc"), QString(), QStringLiteral("abc"), 9},
        {"empty", QString(), QString(), QString(), 9},
        {"leading zeros", QStringLiteral("No: 007"), QStringLiteral("007"), QStringLiteral("No: "), 7},
        {"other scripts' digits count", QStringLiteral("x٣٤"), QStringLiteral("٣٤"), QStringLiteral("x"), 34},
        {"the largest 64-bit number", QStringLiteral("9223372036854775807"), QStringLiteral("9223372036854775807"),
         QString(), std::numeric_limits<qint64>::max()},
        {"one more does not fit", QStringLiteral("9223372036854775808"), QStringLiteral("9223372036854775808"),
         QString(), 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TUtils::StrRemoveNonNumber(c.text), c.digits);
        EXPECT_EQ(TUtils::StrRemoveNumber(c.text), c.rest);
        EXPECT_EQ(TUtils::StrToNumber(c.text, 9), c.number);
    }
}

TEST(HelperOyText, HexadecimalTexts)
{
    struct Case
    {
        const char *what;
        QString text, hex;
    };
    // Each character is written as its code in hex: 'A' is 41 and '\n' is 0A, two digits each,
    // while 'ğ' is 11F, three digits, so "Ağ" becomes "4111F".
    const Case cases[] = {
        {"two digits each", QStringLiteral("A\n"), QStringLiteral("410A")},
        {"a code above 255 takes what it needs", QStringLiteral("Ağ"), QStringLiteral("4111F")},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TUtils::StringToHex(c.text), c.hex);
    }
    // Below 256 the two are inverses, whatever the locale's case rules.
    TurkishLocale turkish;
    QString latin1;
    for (int code = 0; code < 256; ++code)
        latin1 += QChar(code);
    EXPECT_EQ(TUtils::HexToString(TUtils::StringToHex(latin1)), latin1);
    EXPECT_EQ(TUtils::HexToString(TUtils::StringToHex(latin1).toLower()), latin1);

    // An odd-length text takes its final digit alone, so "414" is 0x41 followed by 0x04.
    EXPECT_EQ(TUtils::HexToString(QStringLiteral("414")), QStringLiteral("A\x04"));
    // A non-hex letter, a blank, a 0x prefix and a minus sign all throw ConvertError instead of
    // being skipped.
    for (const QString &bad : {QStringLiteral("4G"), QStringLiteral("41 2"), QStringLiteral("0x41"), QStringLiteral("-1")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(TUtils::HexToString(bad), platform::ConvertError);
    }
}

TEST(HelperOyText, BytesAsHexadecimalAndCombined)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString before, sep, text;
    };
    // The prefix goes before every byte and the separator only between bytes; digits are uppercase
    // and two per byte.
    const Case cases[] = {
        {"prefix and separator", QByteArray("\x01\xAB", 2), QStringLiteral("0x"), QStringLiteral(", "),
         QStringLiteral("0x01, 0xAB")},
        {"bare", QByteArray("\x00\xFF\x10", 3), QString(), QString(), QStringLiteral("00FF10")},
        {"one byte: no separator", QByteArray("\x7F", 1), QStringLiteral("$"), QStringLiteral(" "), QStringLiteral("$7F")},
        {"no bytes", QByteArray(), QStringLiteral("0x"), QStringLiteral(", "), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TUtils::BytesToHexStr(c.bytes, c.before, c.sep), c.text);
    }
    // Parts are joined in order, an empty part adds nothing, and the embedded NUL survives because
    // its length is given explicitly.
    EXPECT_EQ(TUtils::CombineBytes({QByteArray("ab"), QByteArray(), QByteArray("\0c", 2)}), QByteArray("ab\0c", 4));
    EXPECT_EQ(TUtils::CombineBytes({}), QByteArray());
}

TEST(HelperOyText, LineBreaksCodedAndDecoded)
{
    struct Case
    {
        const char *what;
        QString text, separator, encoded;
    };
    // CR LF is one break, LF CR is two, a single & is dropped, and && turns into one &.
    const Case cases[] = {
        {"breaks coded, hot-key marks dropped", QStringLiteral("a\r\nb&c&&d"), QStringLiteral("^M"),
         QStringLiteral("a^Mbc&d")},
        {"CR LF is one break, LF CR two", QStringLiteral("1\r\n2\n\r3\r4"), QStringLiteral("|"),
         QStringLiteral("1|2||3|4")},
        {"a mark at the end goes", QStringLiteral("Save&"), QStringLiteral("^M"), QStringLiteral("Save")},
        {"a mark before a break keeps the break", QStringLiteral("x&\ny"), QStringLiteral("^M"), QStringLiteral("x^My")},
        {"no breaks", QStringLiteral("Çağrı"), QStringLiteral("^M"), QStringLiteral("Çağrı")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TUtils::EncodeLineBreak(c.text, c.separator), c.encoded);
    }
    // Each separator becomes CR LF; an empty separator leaves the text as it is.
    EXPECT_EQ(TUtils::DecodeLineBreak(QStringLiteral("a^Mb^M"), QStringLiteral("^M")), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(TUtils::DecodeLineBreak(QStringLiteral("a^Mb"), QString()), QStringLiteral("a^Mb"));
}

// --- base64 and MD5 ------------------------------------------------------------------

/// base64 by Python, in lines of 76 characters joined by CR LF.
std::optional<QString> PythonBase64Lines(const QByteArray &data)
{
    // Reads raw bytes from stdin, base64-encodes them, and joins 76-character chunks with CR LF,
    // with no break after the last chunk.
    const auto out = testsupport::RunPython(QStringLiteral(
        "import sys, base64\n"
        "e = base64.b64encode(sys.stdin.buffer.read()).decode()\n"
        "sys.stdout.write('\\r\\n'.join(e[i:i + 76] for i in range(0, len(e), 76)))\n"), data);
    // nullopt means Python could not produce output, which the callers turn into a failed
    // assertion.
    return out ? std::optional<QString>(QString::fromLatin1(*out)) : std::nullopt;
}

TEST(HelperOyText, Base64OfTheWholeStreamInLinesOf76)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "/usr/bin/python3 is not installed";
    // 57 bytes fill one line exactly; 58 start a second.
    for (const int size : {0, 1, 2, 3, 56, 57, 58, 114, 200}) {
        SCOPED_TRACE(size);
        QByteArray data(size, '\0');
        for (int i = 0; i < size; ++i)
            data[i] = char(i * 37 + 11);
        const auto expected = PythonBase64Lines(data);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(TUtils::EncodeBase64(data), *expected);

        // From the start, wherever the stream stands.
        QBuffer buffer(&data);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        // The buffer is left at its end, and the expected text is still the whole data, so
        // EncodeBase64 must read from the start.
        buffer.seek(buffer.size());
        EXPECT_EQ(TUtils::EncodeBase64(buffer), *expected);
    }
}

TEST(HelperOyText, Base64OfAFileAndOfAStreamThatCannotBeRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    const QByteArray data = QByteArray("Çağrı listesi\r\n").repeated(20);
    ASSERT_TRUE(testsupport::WriteFileBytes(path, data));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString encoded = TUtils::EncodeBase64(file);
    // CR LF is removed before decoding to check the round trip, then every line is checked to be
    // at most 76 characters.
    EXPECT_EQ(QByteArray::fromBase64(encoded.toLatin1().replace("\r\n", "")), data);
    for (const QString &line : encoded.split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), 76);

    QFile closed(path);
    // A QFile that was never opened cannot be read, and the expected result is an empty string.
    EXPECT_EQ(TUtils::EncodeBase64(closed), QString());
}

/// The MD5 of text's bytes in a code page, by Python.
std::optional<QString> PythonMd5(const QString &text, int codePage)
{
    // Decodes stdin as UTF-8 and encodes it in cp<page> with 'replace', so characters the page
    // lacks become '?'; the digest is lowercase hex.
    const auto out = testsupport::RunPython(QStringLiteral(
        "import sys, hashlib\n"
        "t = sys.stdin.buffer.read().decode('utf-8')\n"
        "sys.stdout.write(hashlib.md5(t.encode('cp' + sys.argv[1], 'replace')).hexdigest())\n"),
        text.toUtf8(), {QString::number(codePage)});
    return out ? std::optional<QString>(QString::fromLatin1(*out)) : std::nullopt;
}

TEST(HelperOyText, Md5OfTheTextsCp1254Bytes)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "/usr/bin/python3 is not installed";
    // The expected digests assume 1254 as the process ANSI code page.
    ASSERT_EQ(platform::AnsiCodePage(), 1254);
    const QString texts[] = {
        QString(),
        QStringLiteral("abc"),
        QStringLiteral("Çağrı İŞLEMİ ığüşöç"),
        QStringLiteral("characters 1254 lacks: ā 😀 ₺"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto expected = PythonMd5(text, 1254);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(TUtils::MD5(text), *expected);
        // MD5(text, true) must equal the MD5 of the text with CacheKeyPrefix appended after it,
        // not placed before it.
        const auto withKey = PythonMd5(text + TUtils::CacheKeyPrefix(), 1254);
        ASSERT_TRUE(withKey.has_value());
        EXPECT_EQ(TUtils::MD5(text, true), *withKey);
    }
    EXPECT_FALSE(TUtils::CacheKeyPrefix().isEmpty());

    // The configured page decides the bytes.
    ASSERT_TRUE(platform::SetAnsiCodePage(1251));
    const auto cyrillic = PythonMd5(QStringLiteral("Жд"), 1251);
    const QString ours = TUtils::MD5(QStringLiteral("Жд"));
    // The page goes back to 1254 before any assertion that could stop the test, so a failure here
    // cannot leave 1251 set for later tests.
    ASSERT_TRUE(platform::SetAnsiCodePage(1254));
    ASSERT_TRUE(cyrillic.has_value());
    EXPECT_EQ(ours, *cyrillic);
}

// --- numbers -------------------------------------------------------------------------

TEST(HelperOyText, FormatBytesInThePowerOf1024BelowTheCount)
{
    struct Case
    {
        const char *what;
        qint64 bytes;
        bool spaced;
        QString text; // "," stands for the locale's decimal separator
    };
    // 1024 is not above 1024 and stays in bytes; 1025 gives 1 KB; 1600/1024 = 1.5625 rounds to 2
    // KB. Kilobytes have no decimals, so 1048576 shows as 1024 KB, while MB and larger show two
    // decimals, as in 3.5 GB or 8,00 EB for qint64 max.
    const Case cases[] = {
        {"nothing", 0, true, QStringLiteral("0 Byte(s)")},
        {"1024 is not above 1024", 1024, true, QStringLiteral("1024 Byte(s)")},
        {"one more is a kilobyte", 1025, true, QStringLiteral("1 KB")},
        {"kilobytes rounded", 1600, true, QStringLiteral("2 KB")},
        {"without the blank", 1600, false, QStringLiteral("2KB")},
        {"a whole megabyte is still kilobytes", 1048576, true, QStringLiteral("1024 KB")},
        {"megabytes with two decimals", 5242880, true, QStringLiteral("5,00 MB")},
        {"gigabytes", qint64(3) * 1024 * 1024 * 1024 + qint64(512) * 1024 * 1024, true, QStringLiteral("3,50 GB")},
        {"the largest count", std::numeric_limits<qint64>::max(), true, QStringLiteral("8,00 EB")},
        {"a negative count stays bytes", -5, true, QStringLiteral("-5 Byte(s)")},
    };
    // Swaps the ',' placeholder in each expected text for the decimal separator of the locale in
    // use.
    const auto check = [&](const QString &decimalPoint) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            QString expected = c.text;
            expected.replace(u',', decimalPoint);
            EXPECT_EQ(TUtils::FormatBytes(c.bytes, c.spaced), expected);
        }
    };
    {
        SCOPED_TRACE("C locale");
        check(QStringLiteral("."));
    }
    // The Turkish locale stays active until the end of the test, when its destructor restores the
    // previous settings.
    TurkishLocale turkish;
    SCOPED_TRACE("Turkish locale");
    check(QStringLiteral(","));
}

TEST(HelperOyText, ProgresCalcIsAPercentageWithinZeroAndHundred)
{
    struct Case
    {
        const char *what;
        qint64 size, position;
        int percent;
    };
    // Halves round to even: 1/8 = 12.5 gives 12, 3/8 = 37.5 gives 38, 1/200 = 0.5 gives 0. A size
    // of zero or less gives 0, and positions outside the range clamp to 0 or 100.
    const Case cases[] = {
        {"half", 100, 50, 50},
        {"12.5 rounds to even", 8, 1, 12},
        {"37.5 rounds to even", 8, 3, 38},
        {"0.5 rounds to even", 200, 1, 0},
        {"1.5 rounds to even", 200, 3, 2},
        {"no size yet", 0, 5, 0},
        {"no size and no position", 0, 0, 0},
        {"a negative size", -10, 5, 0},
        {"past the end", 100, 150, 100},
        {"a negative position", 100, -5, 0},
        {"large counts", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max() / 2, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TUtils::ProgresCalc(c.size, c.position), c.percent);
    }
}

// --- objects -------------------------------------------------------------------------

TEST(HelperOyText, ObjectReferencesInVariants)
{
    QObject object;
    QTimer timer;
    // A pointer stored by ObjectToVariant must come back unchanged, and so must a QTimer pointer
    // wrapped directly by QVariant::fromValue.
    EXPECT_EQ(TUtils::ObjectAsVariant(TUtils::ObjectToVariant(&object)), &object);
    EXPECT_EQ(TUtils::ObjectAsVariant(QVariant::fromValue(&timer)), &timer);
    EXPECT_EQ(TUtils::ObjectAsVariant(TUtils::ObjectToVariant(nullptr)), nullptr);
    for (const QVariant &other : {QVariant(5), QVariant(QStringLiteral("x")), QVariant()}) {
        // typeName() is null for an invalid variant, hence the fallback label.
        SCOPED_TRACE(other.typeName() ? other.typeName() : "invalid");
        EXPECT_THROW(TUtils::ObjectAsVariant(other), platform::VariantTypeError);
    }
}

struct ThrowsWhenFreed
{
    explicit ThrowsWhenFreed(bool *freed) : m_freed(freed) {}
    // Destructors are implicitly noexcept, so noexcept(false) is needed for the throw to reach
    // FreeSafe instead of ending the program through std::terminate.
    ~ThrowsWhenFreed() noexcept(false)
    {
        *m_freed = true;
        throw std::runtime_error("cannot free");
    }
    bool *m_freed;
};

TEST(HelperOyText, FreeSafeFreesAndIgnoresADestructorsError)
{
    bool freed = false;
    auto object = std::make_unique<ThrowsWhenFreed>(&freed);
    // FreeSafe must run the destructor, absorb its exception and leave the pointer null, so a
    // second call has nothing to free.
    EXPECT_NO_THROW(TUtils::FreeSafe(object));
    EXPECT_TRUE(freed);
    EXPECT_EQ(object, nullptr);
    EXPECT_NO_THROW(TUtils::FreeSafe(object)); // nothing left to free
}

// --- JSON members --------------------------------------------------------------------

TEST(HelperOyText, SuperObjForWalksTheMembersInDocumentOrder)
{
    // "zeta" comes before "alfa", so the expected order can only be document order, not sorted
    // order; non-ASCII keys and a null value are included.
    const auto document = CompactJson::Parse(R"({"zeta":1,"alfa":[1,2],"şube":{"x":true},"boş":null})");
    ASSERT_TRUE(document.has_value());
    QStringList keys;
    QList<CompactJson::Json> values;
    TUtils::SuperObjFor(&*document, [&](const CompactJson::Json::const_iterator &it) {
        keys.append(QString::fromStdString(it.key()));
        values.append(it.value());
    });
    EXPECT_EQ(keys, (QStringList{QStringLiteral("zeta"), QStringLiteral("alfa"), QStringLiteral("şube"),
                                 QStringLiteral("boş")}));
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[0], CompactJson::Json(1));
    EXPECT_EQ(values[2], CompactJson::Json::parse(R"({"x":true})"));
    EXPECT_TRUE(values[3].is_null());

    // SuperObjArg must return the same members, in the same order, as a list.
    const auto members = TUtils::SuperObjArg(&*document);
    ASSERT_EQ(members.size(), 4);
    for (qsizetype i = 0; i < members.size(); ++i) {
        EXPECT_EQ(QString::fromStdString(members[i].key()), keys[i]);
        EXPECT_EQ(members[i].value(), values[i]);
    }

    int calls = 0;
    const CompactJson::Json *nil = nullptr;
    const CompactJson::Json array = CompactJson::Json::array({1, 2});
    const CompactJson::Json empty = CompactJson::Json::object();
    // A null pointer, an array and an empty object each give no callback calls.
    for (const CompactJson::Json *none : {nil, &array, &empty})
        TUtils::SuperObjFor(none, [&](const CompactJson::Json::const_iterator &) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(TUtils::SuperObjArg(nil).isEmpty());
}

// --- log entry points ----------------------------------------------------------------

TEST(HelperOyText, LogEntryPointsKeepNoLog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logFile = dir.filePath(QStringLiteral("program.log"));
    // Even with a file name, several types and two messages set, the folder must stay empty, so
    // these entry points write nothing.
    TUtils::xLogSetFileName(logFile);
    TUtils::xLogType({TUtils::etException, TUtils::etError, TUtils::etInfo});
    TUtils::xLog(QStringLiteral("Kurulum başladı"));
    TUtils::xLog(QStringLiteral("%1 of %2"), {3, 7}, TUtils::etError, QStringLiteral("setup"), logFile);
    EXPECT_TRUE(testsupport::FolderEntries(dir.path()).isEmpty());
}

TEST(HelperOyText, IntToFloatPutsTheFractionBehindThePoint)
{
    // The fraction is padded to the given digit count: 5 with 2 digits becomes .05 after 3, 12
    // becomes .12, and 0 leaves 7.0.
    EXPECT_DOUBLE_EQ(TUtils::IntToFloat(5, 2, 3), 3.05);
    EXPECT_DOUBLE_EQ(TUtils::IntToFloat(12, 2, 26), 26.12);
    EXPECT_DOUBLE_EQ(TUtils::IntToFloat(0, 2, 7), 7.0);
}

} // namespace
