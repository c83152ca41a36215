// The build version a Firebird client library carries: made-up library files in a
// temporary folder, and the library this process really uses.

#include "FbClientVersion.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace platform;

namespace {

// Each case writes `bytes` to a file named libfbclient.so and expects FbClientLibraryVersionOf to
// return `expected`; an empty expectation means no build version is found.
struct VersionCase
{
    const char *name;
    // Cases with embedded NUL bytes pass an explicit length to QByteArray, so the bytes after the
    // first NUL are kept instead of ending the data.
    QByteArray bytes;
    const char *expected;
};

class LibraryBytes : public testing::TestWithParam<VersionCase>
{
};

TEST_P(LibraryBytes, FindsTheBuildString)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("libfbclient.so"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(GetParam().bytes);
    out.close();
    EXPECT_EQ(FbClientLibraryVersionOf(file), QString::fromLatin1(GetParam().expected));
}

// The Release case wraps its build string in 4096 bytes of 0x01 on each side, so the string is
// found among non-text bytes rather than at the start of the file.
const QByteArray kPadding(4096, '\x01');

// Read together, the cases expect a build string of four dot-separated numbers after the prefix,
// then a space, the product name and a number; three numbers, no trailing text or no number after
// the product give an empty result, and in the 62-byte case the first of two such strings is
// passed over for 3.0.11.33637.
INSTANTIATE_TEST_SUITE_P(
    Files, LibraryBytes,
    testing::Values(
        VersionCase{"Release", kPadding + QByteArray("\0LI-V3.0.11.33637 Firebird 3.0\0", 32) + kPadding, "3.0.11.33637"},
        VersionCase{"TestBuildOfAnotherPlatform", QByteArray("xxWI-T4.0.0.2496 Firebird 4.0 Release Candidate"),
                    "4.0.0.2496"},
        VersionCase{"SkipsANameWithoutBuildString",
                    QByteArray("Firebird client Firebird 3.0 and later LI-V2.5.9.27139 Firebird 2.5"), "2.5.9.27139"},
        VersionCase{"SkipsTheCompatibilityNumber",
                    QByteArray("LI-V6.3.11.3363737 Firebird 3.0\0\0LI-V3.0.11.33637 Firebird 3.0", 62), "3.0.11.33637"},
        VersionCase{"ProductWithoutNumbers", QByteArray("LI-V3.0.11.33637 Firebird"), ""},
        VersionCase{"ThreeNumbersAreNoBuild", QByteArray("LI-V3.0.11 Firebird 3.0"), ""},
        VersionCase{"CutShortAtTheEnd", QByteArray("LI-V3.0.11.33637"), ""},
        VersionCase{"LowerCasePlatform", QByteArray("li-V3.0.11.33637 Firebird 3.0"), ""},
        VersionCase{"Empty", QByteArray(), ""}),
    [](const testing::TestParamInfo<VersionCase> &info) { return std::string(info.param.name); });

TEST(FbClientVersion, AMissingFileHasNoVersion)
{
    EXPECT_TRUE(FbClientLibraryVersionOf(QStringLiteral("/nonexistent/libfbclient.so")).isEmpty());
}

// The library in use is Debian's libfbclient.so.N -> libfbclient.so.3.0.11: its build
// version starts with the numbers of the real file's name.
TEST(FbClientVersion, TheLibraryInUseMatchesItsFileName)
{
    const QString file = FbClientLibraryFile();
    ASSERT_FALSE(file.isEmpty());
    // canonicalFilePath resolves symlinks, so the numbers come from the real file's name rather
    // than from the link's.
    const QString real = QFileInfo(file).canonicalFilePath();
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("\\.so\\.(\\d+\\.\\d+\\.\\d+)$")).match(real);
    const QString version = FbClientLibraryVersion();
    // The shape is checked before the possible skip, so a malformed version fails even when the
    // file name carries no numbers.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch()) << version.toStdString();
    if (!named.hasMatch())
        GTEST_SKIP() << "the client library's file name carries no version: " << real.toStdString();
    // The trailing dot keeps 3.0.11 from matching a version such as 3.0.110.5.
    EXPECT_TRUE(version.startsWith(named.captured(1) + u'.')) << version.toStdString() << " " << real.toStdString();
}

} // namespace
