// The demo programs' command line, data folder and saved pictures.

#include "DemoProgram.h"

#include "AppTestSupport.h"
#include "controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QApplication>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Unit tests for the helpers the demo programs share: command-line parsing, the data folder, event
// settling, saving pictures, the first-rows paint hook, and the failed-start message box.
// ArgumentCase rows feed the parameterized ArgumentAfterTest, each instance named by its label.
// Tests that build widgets or boxes first call testsupport::Application so the application object
// exists. The paint-hook test depends on Settle running queued work, which SettleRunsQueuedSteps
// checks on its own.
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
    // The expected value is empty whenever the name is missing or has nothing after it.
    EXPECT_EQ(griddemo::ArgumentAfter(GetParam().arguments, GetParam().name), GetParam().value);
}

// The name generator turns each label into the instance's suffix, as in
// Cases/ArgumentAfterTest.TakesTheValueAfterTheName/given, so labels must stay letters, digits and
// underscores.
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
    // A relative folder is resolved against the working directory and gets a trailing slash:
    // "rel/dir" run from /work becomes "/work/rel/dir/".
    EXPECT_EQ(griddemo::DataFolderArgument({"demo", "--data", "rel/dir"}, "/fallback"), here + QStringLiteral("/rel/dir/"));
    EXPECT_EQ(griddemo::DataFolderArgument({"demo"}, "/home/u/.local/share/nuvato/demo/"),
              QStringLiteral("/home/u/.local/share/nuvato/demo/"));
    // A "--data" with no value after it falls back, and the fallback gains the trailing slash it
    // lacked.
    EXPECT_EQ(griddemo::DataFolderArgument({"demo", "--data"}, "/fallback"), QStringLiteral("/fallback/"));
}

TEST(DemoProgramTest, SettleRunsQueuedSteps)
{
    testsupport::Application();
    bool ran = false;
    // A zero-delay timer only fires from the event loop, so ran turns true only if Settle
    // processes queued events.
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

    // A null image answers false and leaves no file; a folder that does not exist also answers
    // false, since nothing creates it.
    EXPECT_FALSE(griddemo::SavePicture(QImage(), dir.path(), "empty"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("empty.png"))));
    EXPECT_FALSE(griddemo::SavePicture(image, dir.filePath(QStringLiteral("no/such/folder")), "lost"));
}

// The start benchmark times a demo up to its first rows: a paint of the empty grid does
// not count, the first paint with rows does, once, after that paint.
TEST(DemoProgramTest, WhenFirstRowsPaintedWaitsForAPaintWithRows)
{
    testsupport::Application();
    QStandardItemModel model(0, 2);
    QTableView view;
    view.setModel(&model);
    int calls = 0;
    int rowsAtCall = -1;
    griddemo::WhenFirstRowsPainted(&view, [&] {
        ++calls;
        rowsAtCall = model.rowCount();
    });
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // repaint paints at once, so the empty grid has really been painted before the count is
    // checked.
    view.viewport()->repaint();
    griddemo::Settle();
    EXPECT_EQ(calls, 0) << "an empty view has painted no rows";

    model.appendRow({new QStandardItem(QStringLiteral("1")), new QStandardItem(QStringLiteral("Sahil"))});
    view.viewport()->repaint();
    // repaint is synchronous, so a callback made from inside the paint would already have raised
    // calls to 1; zero shows it is queued.
    EXPECT_EQ(calls, 0) << "called after the paint, not from inside it";
    griddemo::Settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rowsAtCall, 1);

    model.appendRow({new QStandardItem(QStringLiteral("2")), new QStandardItem(QStringLiteral("Toros"))});
    view.viewport()->repaint();
    griddemo::Settle();
    // A later paint with more rows leaves the count at one.
    EXPECT_EQ(calls, 1) << "only the first paint with rows";
}

// Whether the option was given; the demos' smoke test runs them with it to the end.
TEST(DemoProgramTest, ExitAfterFirstRowsOnlyWhenAsked)
{
    testsupport::Application();
    QStandardItemModel model(1, 1);
    QTableView view;
    view.setModel(&model);
    EXPECT_FALSE(griddemo::ExitAfterFirstRowsWhenAsked({"demo", "--data", "/tmp/x"}, &view));
    // The option must match whole; "--exit-after-first" is only a prefix of it and is not taken.
    EXPECT_FALSE(griddemo::ExitAfterFirstRowsWhenAsked({"demo", "--exit-after-first"}, &view));
    EXPECT_TRUE(griddemo::ExitAfterFirstRowsWhenAsked({"demo", "--data", "/tmp/x", "--exit-after-first-rows"}, &view));
}

// The box of a failed start: the program's title, a Turkish text, the cause in its
// details; standard error keeps the file name and the cause.
TEST(FailedStartTest, TheBoxCarriesTheProgramsTitleAndATurkishText)
{
    testsupport::Application();
    // The application name is saved and restored, since the box's title comes from it and later
    // tests expect the old one.
    const QString oldName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Fatura Listesi"));
    QString title, text, details;
    // The answerer reads the box and accepts it, so the modal box closes and FailedStart can
    // return.
    testsupport::DialogAnswerer<QMessageBox> answer([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        details = box->detailedText();
        box->accept();
        return true;
    });
    const QString cause = QStringLiteral("file /tmp/x/invoices.fdb is not a valid database");
    // FailedStart hands back the exit code it was given, here 1.
    EXPECT_EQ(griddemo::FailedStart("griddemo", cause, 1, true), 1);
    QCoreApplication::setApplicationName(oldName);
    EXPECT_EQ(title, QStringLiteral("Fatura Listesi"));
    EXPECT_EQ(text, griddemo::StartFailureText());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Program başlatılamadı"))) << text.toStdString();
    EXPECT_EQ(details, cause);
}

} // namespace
