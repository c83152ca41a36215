/*
 * Tests TLocaleTextEncoder, which picks its character set either from the current locale or from a
 * name given by the caller. An unknown name falls back to UTF-8. Characters the set cannot hold
 * become "?", one per character, even for a surrogate pair. The tests also check that
 * WriteOutputBytes throws std::runtime_error when the device takes nothing.
 */
#include "XLSTextOutput.h"

#include "TextWriterTestSupport.h"

#include <QBuffer>

#include <gtest/gtest.h>

using textwritertest::ScopedLocale;

namespace {

// One locale case: the expected charset name and the bytes the text must encode to.
struct EncodeCase
{
    const char *name;
    const char *locale;
    QByteArray charset;
    QString text;
    QByteArray bytes;
};

class LocaleTextEncoderTest : public testing::TestWithParam<EncodeCase>
{
};

// Locales missing on the machine are skipped, not failed, and ScopedLocale switches the locale
// only for this test.
TEST_P(LocaleTextEncoderTest, WritesTheLocalesCharacterSet)
{
    const EncodeCase &c = GetParam();
    if (!ScopedLocale::Available(c.locale))
        GTEST_SKIP() << "the locale " << c.locale << " is not installed";
    const ScopedLocale locale(c.locale);
    const TLocaleTextEncoder encoder;
    EXPECT_EQ(encoder.CharsetName(), c.charset);
    EXPECT_EQ(encoder.Encode(c.text), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleTextEncoderTest,
    testing::Values(
        EncodeCase{"Utf8", "C.UTF-8", "UTF-8", QStringLiteral("ğ Ж 日"), QByteArray("\xC4\x9F \xD0\x96 \xE6\x97\xA5")},
        EncodeCase{"PlainCIsAsciiWithAQuestionMarkPerCharacter", "C", "ANSI_X3.4-1968",
                   QStringLiteral("aç") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b"), QByteArray("a??b")},
        EncodeCase{"Turkish", "tr_TR.ISO-8859-9", "ISO-8859-9", QStringLiteral("ğıŞ Ж"),
                   QByteArray("\xF0\xFD\xDE ?")}),
    [](const testing::TestParamInfo<EncodeCase> &info) { return std::string(info.param.name); });

// The named set wins over the "C" locale; "Ж" is not in ISO-8859-9 and becomes "?".
TEST(TLocaleTextEncoder, WritesASetTheCallerNamesWhateverTheLocale)
{
    const ScopedLocale locale("C");
    EXPECT_EQ(TLocaleTextEncoder("UTF-8").Encode(QStringLiteral("ğ")), QByteArray("\xC4\x9F"));
    EXPECT_EQ(TLocaleTextEncoder("ISO-8859-9").Encode(QStringLiteral("ğЖ")), QByteArray("\xF0?"));
    const TLocaleTextEncoder unknown("NO-SUCH-SET");
    EXPECT_EQ(unknown.CharsetName(), QByteArray("UTF-8"));
    EXPECT_EQ(unknown.Encode(QStringLiteral("ğ")), QByteArray("\xC4\x9F"));
}

// A buffer opened read-only rejects the write. The test fails both if nothing is thrown and if the
// message differs.
TEST(WriteOutputBytes, ReportsADeviceThatTakesNothing)
{
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    try {
        WriteOutputBytes(readOnly, "abc");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Stream write error");
    }
}

} // namespace
