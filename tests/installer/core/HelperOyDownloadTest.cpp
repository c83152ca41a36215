/*
 * Checks TUtils::DownloadFile against a local HTTP test server that serves a 700,000-byte payload
 * at one path and a 404 HTML page at another. For each test the fixture starts the server and sets
 * TDownloadThread's default retry delay to zero, and TearDown puts the saved value back so other
 * tests get the usual delay. The tests cover three cases. A blocking fetch must report its
 * progress on the application thread. A failed fetch must leave neither the target nor the stored
 * error page. A fetch that does not wait must run in a thread object that deletes itself.
 */
#include "HelperOyUtils.h"

#include "AppTestSupport.h"
#include "FileTestSupport.h"
#include "HelperOyEventWait.h"
#include "HttpTestSupport.h"
#include "UDownThread.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

using testsupport::ReadFileBytes;

namespace {

class DownloadFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Called first so that qApp exists, since the tests use it to check the callback's thread
        // and to find leftover TDownloadThread children.
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        // Each byte depends on its index, so a copy that drops, repeats or shifts a block differs
        // from m_data, which a constant buffer would not show.
        m_data = QByteArray(700 * 1000, '\0');
        for (qsizetype i = 0; i < m_data.size(); ++i)
            m_data[i] = char((i * 7919) >> 3);
        // Serves the buffer filled above, so the downloaded file can be compared with it byte for
        // byte.
        m_server.server().Get("/setup.exe", [this](const httplib::Request &, httplib::Response &response) {
            response.set_content(m_data.constData(), size_t(m_data.size()), "application/octet-stream");
        });
        m_server.server().Get("/missing.exe", [](const httplib::Request &, httplib::Response &response) {
            response.status = 404;
            response.set_content("<html>not here</html>", "text/html");
        });
        m_server.Start();
        // Saved before zeroing so TearDown can restore it, and a zero delay keeps any retries
        // after the 404 from slowing the test.
        m_retryDelay = TDownloadThread::DefaultRetryDelay();
        TDownloadThread::SetDefaultRetryDelay(0);
    }
    void TearDown() override { TDownloadThread::SetDefaultRetryDelay(m_retryDelay); }

    QTemporaryDir m_dir;
    QByteArray m_data;
    testsupport::TestHttpServer m_server;
    int m_retryDelay = 0;
};

TEST_F(DownloadFileTest, FetchesTheFileAndReportsProgressInTheCallingThread)
{
    const QString target = m_dir.filePath(QStringLiteral("Temp/setup.exe"));
    std::vector<int> percents;
    qint64 lastBytes = -1;
    qint64 lastTotal = -1;
    const bool fetched = TUtils::DownloadFile(m_server.Url(QStringLiteral("/setup.exe")), target,
                                              [&](qint64 bytesRead, qint64 totalBytes, int percent) {
                                                  // Each progress call must arrive on the application
                                                  // thread, the one that called DownloadFile.
                                                  EXPECT_EQ(QThread::currentThread(), qApp->thread());
                                                  percents.push_back(percent);
                                                  lastBytes = bytesRead;
                                                  lastTotal = totalBytes;
                                              });
    EXPECT_TRUE(fetched);
    EXPECT_EQ(ReadFileBytes(target), m_data);
    ASSERT_FALSE(percents.empty());
    // The last report must be 100 percent, with bytes read and total both equal to the payload
    // size.
    EXPECT_EQ(percents.back(), 100);
    EXPECT_EQ(lastBytes, m_data.size());
    EXPECT_EQ(lastTotal, m_data.size());
}

TEST_F(DownloadFileTest, FailureAnswersFalseAndLeavesNoTarget)
{
    const QString target = m_dir.filePath(QStringLiteral("setup.exe"));
    EXPECT_FALSE(TUtils::DownloadFile(m_server.Url(QStringLiteral("/missing.exe")), target));
    EXPECT_FALSE(QFileInfo::exists(target));
    // The partial file, named as the target with .down appended, must hold none of the 404 page's
    // body.
    EXPECT_EQ(ReadFileBytes(target + QStringLiteral(".down")), QByteArray()) << "the error page was not stored";
}

TEST_F(DownloadFileTest, WithoutWaitTheDownloadRunsInTheBackground)
{
    const QString target = m_dir.filePath(QStringLiteral("background.exe"));
    // false means the call does not wait: it answers at once while the thread still runs, so the
    // checks below poll.
    ASSERT_TRUE(TUtils::DownloadFile(m_server.Url(QStringLiteral("/setup.exe")), target, false));
    // The thread frees itself through the event loop once it has ended.
    const bool done = helperoy::WaitWithEvents(20000, [&] {
        // Done only when the target exists and no TDownloadThread remains among qApp's children,
        // meaning the thread has also been deleted, within 20000 ms.
        return QFileInfo::exists(target) && qApp->findChildren<TDownloadThread *>().isEmpty();
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(ReadFileBytes(target), m_data);
}

} // namespace
