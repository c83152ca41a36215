/*
 * Renders TStBarCode codes to PNG files and reads them back with the external zbarimg scanner,
 * which must decode exactly the text that was set. The first symbol and the symbol count show how
 * characters are encoded: 104 and 105 are the start symbols the case comment names. For example,
 * "AB1234567C" is start, A, B, then 1 alone, a switch, three digit pairs, a switch back, C, and
 * three more symbols for start, check and stop. Texts outside printable ASCII, or empty, are
 * invalid and render as a plain white field.
 */
#include "StBarCode.h"

#include "AppTestSupport.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// What zbarimg reads from the picture; none when it reads nothing.
std::optional<QString> Scan(const QString &png)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), png});
    // A timeout of 30 seconds or a non-zero exit gives no result, so the comparison fails instead
    // of hanging.
    if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0)
        return std::nullopt;
    // Trimming drops the newline that follows the raw output.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

TEST(TStBarCodeTest, ScannerReadsEveryKindOfCode)
{
    testsupport::Application();
    // The test needs the scanner binary and skips, rather than fails, when it is absent.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    QTemporaryDir dir;
    const struct
    {
        const char *what;
        const char *code;
        int start; // 104 set B, 105 set C
        int symbols;
    } cases[] = {
        {"letters_set_b", "ABC-abc", 104, 7 + 3},
        {"even_digits_set_c", "12345678", 105, 4 + 3},
        {"odd_digits_start_b", "123", 104, 3 + 3},
        {"digit_run_switches_to_c", "AB1234567C", 104, 2 + 1 + 1 + 3 + 1 + 1 + 3},
        {"punctuation", "Fatura #2026/17 ~ OK!", 104, 1 + 8 + 1 + 2 + 1 + 1 + 2 + 6 + 2},
        {"leading_digits_then_text", "0042X", 105, 2 + 1 + 1 + 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TStBarCode bar;
        bar.resize(420, 120);
        bar.SetCode(QString::fromLatin1(c.code));
        ASSERT_TRUE(bar.IsValid());
        EXPECT_EQ(bar.Symbols().first(), c.start);
        EXPECT_EQ(bar.Symbols().size(), c.symbols);
        QImage image(bar.size(), QImage::Format_RGB32);
        bar.render(&image);
        const QString png = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".png"));
        ASSERT_TRUE(image.save(png));
        EXPECT_EQ(Scan(png), QString::fromLatin1(c.code));
    }
}

TEST(TStBarCodeTest, CodesOutsidePrintableAsciiAreNotDrawn)
{
    testsupport::Application();
    // The three inputs are a non-ASCII letter, an empty text and a control character; each must
    // make the code invalid.
    for (const char16_t *text : {u"Çay", u"", u"tab\there"}) {
        TStBarCode bar;
        bar.SetCode(QString::fromUtf16(text));
        EXPECT_FALSE(bar.IsValid());
        bar.resize(200, 80);
        QImage image(bar.size(), QImage::Format_RGB32);
        bar.render(&image);
        EXPECT_EQ(image.pixelColor(100, 40), QColor(Qt::white)) << "an empty white field";
    }
}

} // namespace
