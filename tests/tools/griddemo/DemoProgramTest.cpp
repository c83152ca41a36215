// The demo programs' command line, data folder and saved pictures.

#include "DemoProgram.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

namespace {

struct ArgumentCase
{
    const char *label;
    QStringList arguments;
    QString name, value;
};

class ArgumentAfterTest : public ::testing::TestWithParam<ArgumentCase>
{
};

TEST_P(ArgumentAfterTest, TakesTheValueAfterTheName)
{
    EXPECT_EQ(griddemo::ArgumentAfter(GetParam().arguments, GetParam().name), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentAfterTest,
    ::testing::Values(
        ArgumentCase{"given", {"demo", "--data", "/tmp/x", "--screenshot", "out"}, "--screenshot", "out"},
        ArgumentCase{"first", {"demo", "--data", "/tmp/x", "--screenshot", "out"}, "--data", "/tmp/x"},
        ArgumentCase{"absent", {"demo", "--data", "/tmp/x"}, "--screenshot", ""},
        // A name given last has no value; the program name is no value either.
        ArgumentCase{"last", {"demo", "--make-database", "--data"}, "--data", ""},
        ArgumentCase{"alone", {"demo"}, "--data", ""}),
    [](const ::testing::TestParamInfo<ArgumentCase> &info) { return std::string(info.param.label); });

TEST(DemoProgramTest, DataFolderIsAbsoluteWithATrailingSlash)
{
    const QString here = QDir::currentPath();
    EXPECT_EQ(griddemo::DataFolderArgument({"demo", "--data", "/tmp/x/"}, "/fallback"), QStringLiteral("/tmp/x/"));
    EXPECT_EQ(griddemo::DataFolderArgument({"demo", "--data", "rel/dir"}, "/fallback"), here + QStringLiteral("/rel/dir/"));
    EXPECT_EQ(griddemo::DataFolderArgument({"demo"}, "/home/u/.local/share/nuvato/demo/"),
              QStringLiteral("/home/u/.local/share/nuvato/demo/"));
    EXPECT_EQ(griddemo::DataFolderArgument({"demo", "--data"}, "/fallback"), QStringLiteral("/fallback/"));
}

TEST(DemoProgramTest, SettleRunsQueuedSteps)
{
    testsupport::Application();
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    griddemo::Settle();
    EXPECT_TRUE(ran);
}

TEST(DemoProgramTest, SavePictureWritesAPngOrAnswersFalse)
{
    testsupport::Application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(griddemo::SavePicture(image, dir.path(), "shot"));
    const QImage back(dir.filePath(QStringLiteral("shot.png")));
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(back.pixelColor(3, 3), QColor(Qt::red));

    EXPECT_FALSE(griddemo::SavePicture(QImage(), dir.path(), "empty"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("empty.png"))));
    EXPECT_FALSE(griddemo::SavePicture(image, dir.filePath(QStringLiteral("no/such/folder")), "lost"));
}

} // namespace
