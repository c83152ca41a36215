#include "UDownThread.h"

#include "AppTestSupport.h"
#include "CompactJson.h"
#include "FileTestSupport.h"
#include "HelperOyUtils.h"
#include "HttpClient.h"
#include "HttpTestSupport.h"
#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <random>

using testsupport::Event;
using testsupport::ReadFileBytes;
using testsupport::TestHttpServer;
using testsupport::WriteFileBytes;

namespace {

using Clock = std::chrono::steady_clock;

QByteArray randomBytes(qsizetype size, unsigned seed)
{
    std::mt19937 generator(seed);
    QByteArray bytes(size, '\0');
    for (char &byte : bytes)
        byte = char(generator() & 0xff);
    return bytes;
}

// How the server answers one request for the file.
struct Plan
{
    enum Kind {
        Normal,      // honours the range (206), the whole file (200) without one
        IgnoreRange, // 200 with the whole file whatever was asked
        EarlyStart,  // 206 starting `amount` bytes before the asked offset
        LateStart,   // 206 starting `amount` bytes after it
        Short206,    // 206 of only `amount` bytes from the asked offset
        NoRange206,  // 206 without Content-Range
        Status416,   // 416 with "bytes */<amount>"
        Error500,    // an HTML error page
        Announce,    // 200 announcing `amount` bytes (zeros), sent only when read
        Unannounced, // 200 of zeros without a length, never ending
    };
    Kind kind = Normal;
    qint64 amount = 0;
    /// The connection is dropped once this absolute file offset has been sent.
    qint64 cutAt = -1;
    /// With cutAt: the sender first stops there and waits for the test's release.
    bool holdAtCut = false;
    /// With holdAtCut: after the release the rest is sent instead of dropping.
    bool goOnAfterHold = false;
};

// What the server says identifies its file by; an empty text is not sent.
struct Validators
{
    std::string etag;
    std::string lastModified;
};

// A file served at "/file.bin" by answers the test plans request by request (normal
// answers when no plan is left), with every Range header seen kept in order.
class PlannedFileServer
{
public:
    explicit PlannedFileServer(const QByteArray &data, const testsupport::TestCertificates *certificates = nullptr)
        : m_data(data),
          m_server(certificates ? std::make_unique<TestHttpServer>(*certificates) : std::make_unique<TestHttpServer>())
    {
        m_server->server().Get("/file.bin", [this](const httplib::Request &request, httplib::Response &response) {
            answer(request, response);
        });
        m_server->Start();
    }

    QString Url() const { return m_server->Url(QStringLiteral("/file.bin")); }
    TestHttpServer &server() { return *m_server; }

    void Add(const Plan &plan)
    {
        std::lock_guard lock(m_mutex);
        m_plans.push_back(plan);
    }
    std::vector<std::string> Ranges()
    {
        std::lock_guard lock(m_mutex);
        return m_ranges;
    }
    /// The If-Range header of every request, in order ("" when none came).
    std::vector<std::string> IfRanges()
    {
        std::lock_guard lock(m_mutex);
        return m_ifRanges;
    }
    /// Serves other bytes from now on, under the validators given; a range asked with
    /// an If-Range that names none of them is answered with the whole file.
    void SetFile(const QByteArray &data, const Validators &validators)
    {
        std::lock_guard lock(m_mutex);
        m_data = data;
        m_validators = validators;
    }
    /// Set when a held answer has reached its cut; Release lets it drop the connection.
    Event &AtCut() { return *m_atCut; }
    void Release() { m_release->Set(); }
    /// A new pair of cut events for the next held answer.
    void ResetCut()
    {
        m_atCut = std::make_shared<Event>();
        m_release = std::make_shared<Event>();
    }
    ~PlannedFileServer() { m_release->Set(); }

private:
    void answer(const httplib::Request &request, httplib::Response &response)
    {
        // We answer ranges ourselves, exactly as each plan says.
        const_cast<httplib::Request &>(request).ranges.clear();
        Plan plan;
        const std::string rangeHeader = request.get_header_value("Range");
        const std::string ifRange = request.get_header_value("If-Range");
        QByteArray data;
        Validators validators;
        {
            std::lock_guard lock(m_mutex);
            m_ranges.push_back(rangeHeader);
            m_ifRanges.push_back(ifRange);
            if (!m_plans.empty()) {
                plan = m_plans.front();
                m_plans.pop_front();
            }
            data = m_data;
            validators = m_validators;
        }
        if (!validators.etag.empty())
            response.set_header("ETag", validators.etag);
        if (!validators.lastModified.empty())
            response.set_header("Last-Modified", validators.lastModified);
        const qint64 size = data.size();
        std::optional<qint64> from;
        // A range of a file that changed since the If-Range's answer is not sent.
        const bool stillSame = ifRange.empty() || ifRange == validators.lastModified
                               || (ifRange == validators.etag && ifRange.rfind("W/", 0) != 0);
        if (rangeHeader.rfind("bytes=", 0) == 0 && stillSame)
            from = std::stoll(rangeHeader.substr(6));

        if (plan.kind == Plan::Announce || plan.kind == Plan::Unannounced) {
            const auto zeros = std::make_shared<std::string>(64 * 1024, '\0');
            const auto provider = [zeros](size_t, httplib::DataSink &sink) {
                return sink.write(zeros->data(), zeros->size());
            };
            if (plan.kind == Plan::Unannounced)
                response.set_chunked_content_provider("application/octet-stream", provider);
            else
                response.set_content_provider(size_t(plan.amount), "application/octet-stream",
                                              [provider](size_t, size_t, httplib::DataSink &sink) { return provider(0, sink); });
            return;
        }

        qint64 first = 0;
        qint64 last = size - 1;
        bool partial = false;
        bool withContentRange = true;
        switch (plan.kind) {
        case Plan::Error500:
            response.status = 500;
            response.set_content("<!DOCTYPE html><html><body>Internal error</body></html>", "text/html");
            return;
        case Plan::Status416:
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(plan.amount));
            return;
        case Plan::IgnoreRange:
            break;
        case Plan::Normal:
            if (from && *from >= size) {
                response.status = 416;
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
            partial = from.has_value();
            first = from.value_or(0);
            break;
        case Plan::EarlyStart:
            partial = true;
            first = std::max<qint64>(0, from.value_or(0) - plan.amount);
            break;
        case Plan::LateStart:
            partial = true;
            first = std::min<qint64>(size - 1, from.value_or(0) + plan.amount);
            break;
        case Plan::Short206:
            partial = true;
            first = from.value_or(0);
            last = std::min<qint64>(size - 1, first + plan.amount - 1);
            break;
        case Plan::NoRange206:
            partial = true;
            withContentRange = false;
            first = from.value_or(0);
            break;
        }
        if (partial) {
            response.status = 206;
            if (withContentRange)
                response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/"
                                                         + std::to_string(size));
        }
        const auto atCut = m_atCut;
        const auto release = m_release;
        response.set_content_provider(
            size_t(last - first + 1), "application/octet-stream",
            [data, first, plan, atCut, release, held = false](size_t offset, size_t length,
                                                              httplib::DataSink &sink) mutable {
                const qint64 position = first + qint64(offset);
                qint64 piece = std::min<qint64>(qint64(length), 32 * 1024);
                if (plan.cutAt >= 0 && !held) {
                    if (position >= plan.cutAt) {
                        if (plan.holdAtCut) {
                            atCut->Set();
                            release->WaitFor();
                        }
                        if (!plan.goOnAfterHold)
                            return false;
                        held = true;
                    } else {
                        piece = std::min(piece, plan.cutAt - position);
                    }
                }
                return sink.write(data.constData() + position, size_t(piece));
            });
    }

    QByteArray m_data;
    Validators m_validators;
    std::unique_ptr<TestHttpServer> m_server;
    std::mutex m_mutex;
    std::deque<Plan> m_plans;
    std::vector<std::string> m_ranges;
    std::vector<std::string> m_ifRanges;
    std::shared_ptr<Event> m_atCut = std::make_shared<Event>();
    std::shared_ptr<Event> m_release = std::make_shared<Event>();
};

struct Report
{
    qint64 bytesRead;
    qint64 totalBytes;
    int percent;
    TDownloadStatus status;
    QString errorMsg;
};

// The resume record as the download thread left it.
struct DownInfo
{
    QString url;
    QString fileName;
    qint64 bytesRead = -1;
};

std::optional<DownInfo> readDownInfo(const QString &target)
{
    const auto text = TUtils::ReadFileText(target + QStringLiteral(".downinfo"));
    if (!text)
        return std::nullopt;
    const auto json = CompactJson::Parse(text->trimmed().toStdString());
    if (!json || !json->is_object())
        return std::nullopt;
    return DownInfo{QString::fromStdString((*json)["URL"].get<std::string>()),
                    QString::fromStdString((*json)["FileName"].get<std::string>()), (*json)["BytesRead"].get<qint64>()};
}

void writeDownInfo(const QString &target, const QString &url, const QString &fileName, qint64 bytesRead)
{
    CompactJson::Json record = CompactJson::Json::object();
    record["URL"] = url.toStdString();
    record["FileName"] = fileName.toStdString();
    record["BytesRead"] = bytesRead;
    TUtils::StrToFile(target + QStringLiteral(".downinfo"), QString::fromStdString(CompactJson::Write(record)));
}

class DownloadTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        m_target = m_dir.filePath(QStringLiteral("package.zip"));
        if (GetParam())
            m_certificates = testsupport::MakeCertificates(m_dir.path());
        platform::HttpClient::SetCaBundle(GetParam() ? m_certificates.caFile : QString());
    }
    void TearDown() override { platform::HttpClient::SetCaBundle(QString()); }

    std::unique_ptr<PlannedFileServer> startServer(const QByteArray &data)
    {
        return std::make_unique<PlannedFileServer>(data, GetParam() ? &m_certificates : nullptr);
    }

    // A download thread that reports into m_reports and pauses no time between tries.
    std::unique_ptr<TDownloadThread> makeDownload(const QString &url, const QString &target = QString())
    {
        auto download = std::make_unique<TDownloadThread>(url, target.isEmpty() ? m_target : target);
        download->SetRetryDelay(0);
        download->SetProgress([this](qint64 bytesRead, qint64 totalBytes, int percent, TDownloadStatus status,
                                     const QString &errorMsg) {
            m_reports.push_back({bytesRead, totalBytes, percent, status, errorMsg});
        });
        return download;
    }

    // Downloads url to the end and answers the final status.
    TDownloadStatus download(const QString &url)
    {
        return makeDownload(url)->StartWait();
    }

    QTemporaryDir m_dir;
    QString m_target;
    testsupport::TestCertificates m_certificates;
    std::vector<Report> m_reports;
};

TEST_P(DownloadTest, FreshDownloadReportsEachWholePercentAndRenames)
{
    const QByteArray data = randomBytes(1500 * 1000 + 7, 1);
    auto server = startServer(data);
    ASSERT_TRUE(WriteFileBytes(m_target, "an older file in the way"));

    EXPECT_EQ(download(server->Url()), dsCompleted);
    EXPECT_EQ(ReadFileBytes(m_target), data);
    EXPECT_FALSE(QFileInfo::exists(m_target + QStringLiteral(".down")));
    EXPECT_FALSE(QFileInfo::exists(m_target + QStringLiteral(".downinfo")));
    EXPECT_EQ(server->Ranges(), std::vector<std::string>{""}) << "no range without a partial file";

    ASSERT_FALSE(m_reports.empty());
    EXPECT_EQ(m_reports.back().status, dsCompleted);
    EXPECT_EQ(m_reports.back().bytesRead, data.size());
    EXPECT_EQ(m_reports.back().totalBytes, data.size());
    int lastPercent = -1;
    for (const Report &report : m_reports) {
        if (report.status != dsDownloading || report.percent < 0)
            continue;
        EXPECT_GT(report.percent, lastPercent) << "one report per whole percent";
        EXPECT_EQ(report.percent, int(report.bytesRead * 100 / data.size()));
        lastPercent = report.percent;
    }
    EXPECT_EQ(lastPercent, 100);
    EXPECT_LE(m_reports.size(), 103u);
}

// One row per way a resume can go; each ends byte-identical to the source.
struct ResumeCase
{
    const char *what;
    qint64 goodBytes;       // correct bytes in the partial file
    QByteArray junk;        // bytes after them
    enum Record { Matching, OtherUrl, OtherTarget, NotJson, None } record;
    qint64 recordedBytes;   // BytesRead of a matching record; -1: goodBytes
    std::vector<Plan> plans;
    std::vector<std::string> expectedRanges; // "%" is replaced by the file's size
};

TEST_P(DownloadTest, ResumeCasesEndByteIdentical)
{
    const QByteArray data = randomBytes(200 * 1000 + 13, 2);
    const std::string size = std::to_string(data.size());
    const ResumeCase cases[] = {
        {"206 from the recorded offset", 1000, {}, ResumeCase::Matching, -1, {}, {"bytes=1000-"}},
        {"206 starting earlier is written from its own start", 1000, {}, ResumeCase::Matching, -1,
         {{Plan::EarlyStart, 300}}, {"bytes=1000-"}},
        {"short 206 is followed by the next range", 1000, {}, ResumeCase::Matching, -1, {{Plan::Short206, 5000}},
         {"bytes=1000-", "bytes=6000-"}},
        {"200 ignoring the range restarts from 0", 1000, {}, ResumeCase::Matching, -1, {{Plan::IgnoreRange}},
         {"bytes=1000-"}},
        {"416 with the full size means complete", qint64(data.size()), {}, ResumeCase::Matching, -1, {},
         {"bytes=%-"}},
        {"416 with another size fetches again", 1000, {}, ResumeCase::Matching, -1, {{Plan::Status416, 999}},
         {"bytes=1000-", ""}},
        {"206 starting later fetches again", 1000, {}, ResumeCase::Matching, -1, {{Plan::LateStart, 10}},
         {"bytes=1000-", ""}},
        {"206 without Content-Range fetches again", 1000, {}, ResumeCase::Matching, -1, {{Plan::NoRange206}},
         {"bytes=1000-", ""}},
        {"record for another address is thrown away", 1000, QByteArray(500, 'x'), ResumeCase::OtherUrl, -1, {}, {""}},
        {"record for another target is thrown away", 1000, {}, ResumeCase::OtherTarget, -1, {}, {""}},
        {"damaged record is thrown away", 1000, {}, ResumeCase::NotJson, -1, {}, {""}},
        {"partial file without record starts again", 1000, {}, ResumeCase::None, -1, {}, {""}},
        {"record beyond the file restarts from byte 0", 1000, {}, ResumeCase::Matching, 5000, {}, {""}},
        {"record of 10^12 bytes beside 8 other bytes restarts from byte 0", 0, QByteArray("otherbyt"),
         ResumeCase::Matching, 1000000000000, {}, {""}},
        {"file beyond the record resumes at the record", 1000, QByteArray(700, 'x'), ResumeCase::Matching, -1, {},
         {"bytes=1000-"}},
        {"error page never lands in the partial file", 1000, {}, ResumeCase::Matching, -1, {{Plan::Error500}},
         {"bytes=1000-", "bytes=1000-"}},
    };
    for (const ResumeCase &c : cases) {
        SCOPED_TRACE(c.what);
        m_reports.clear();
        QFile::remove(m_target);
        auto server = startServer(data);
        for (const Plan &plan : c.plans)
            server->Add(plan);
        const QString absolute = QFileInfo(m_target).absoluteFilePath();
        ASSERT_TRUE(WriteFileBytes(m_target + QStringLiteral(".down"), data.left(c.goodBytes) + c.junk));
        const qint64 recorded = c.recordedBytes >= 0 ? c.recordedBytes : c.goodBytes;
        switch (c.record) {
        case ResumeCase::Matching:
            writeDownInfo(m_target, server->Url(), absolute, recorded);
            break;
        case ResumeCase::OtherUrl:
            writeDownInfo(m_target, server->Url() + QStringLiteral("?other"), absolute, recorded);
            break;
        case ResumeCase::OtherTarget:
            writeDownInfo(m_target, server->Url(), absolute + QStringLiteral(".other"), recorded);
            break;
        case ResumeCase::NotJson:
            TUtils::StrToFile(m_target + QStringLiteral(".downinfo"), QStringLiteral("{\"URL\":"));
            break;
        case ResumeCase::None:
            break;
        }

        EXPECT_EQ(download(server->Url()), dsCompleted);
        EXPECT_EQ(ReadFileBytes(m_target), data);
        EXPECT_FALSE(QFileInfo::exists(m_target + QStringLiteral(".down")));
        EXPECT_FALSE(QFileInfo::exists(m_target + QStringLiteral(".downinfo")));
        std::vector<std::string> expected = c.expectedRanges;
        for (std::string &range : expected)
            if (const auto at = range.find('%'); at != std::string::npos)
                range.replace(at, 1, size);
        EXPECT_EQ(server->Ranges(), expected);
    }
}

// A resume record past its bound is not read (a sparse one of GBs included): the download
// restarts from byte 0, completes byte-identical, and Error.Log says why. A record padded
// with spaces to one byte past the bound is valid JSON, so reading it would resume.
TEST_P(DownloadTest, AnOversizedResumeRecordRestartsFromByteZero)
{
    const QByteArray data = randomBytes(50 * 1000 + 7, 5);
    const QString previousExe = TUtils::Folder()->ExeFileName();
    TUtils::Folder()->SetExePath(m_dir.filePath(QStringLiteral("app/ninstl")));
    const QString errorLog = TUtils::Folder()->ExeFolder() + QStringLiteral("Settings/Ini/Error.Log");
    const struct
    {
        const char *what;
        qint64 size;
        bool sparse;
    } cases[] = {
        {"a matching record padded one byte past the bound", TUtils::kMaxRecordBytes + 1, false},
        {"a sparse record of 3 GiB", qint64(3) << 30, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(m_target);
        QFile::remove(errorLog);
        auto server = startServer(data);
        const QString info = m_target + QStringLiteral(".downinfo");
        ASSERT_TRUE(WriteFileBytes(m_target + QStringLiteral(".down"), data.left(1000)));
        writeDownInfo(m_target, server->Url(), QFileInfo(m_target).absoluteFilePath(), 1000);
        ASSERT_TRUE(testsupport::GrowFile(info, c.size, c.sparse));
        EXPECT_EQ(download(server->Url()), dsCompleted);
        EXPECT_EQ(ReadFileBytes(m_target), data);
        EXPECT_FALSE(QFileInfo::exists(info));
        EXPECT_EQ(server->Ranges(), std::vector<std::string>{""});
        EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(errorLog))
                        .contains(QStringLiteral("is larger than %1 bytes").arg(TUtils::kMaxRecordBytes)));
    }
    TUtils::Folder()->SetExePath(previousExe);
}

TEST_P(DownloadTest, FailingTwiceThenSucceedingIsByteExact)
{
    const QByteArray data = randomBytes(300 * 1000 + 1, 3);
    auto server = startServer(data);
    const qint64 firstCut = 70001;
    const qint64 secondCut = 190003;
    server->Add({Plan::Normal, 0, firstCut});
    server->Add({Plan::Normal, 0, secondCut});

    EXPECT_EQ(download(server->Url()), dsCompleted);
    EXPECT_EQ(ReadFileBytes(m_target), data);
    // Each try asked for exactly the bytes the earlier ones had stored.
    EXPECT_EQ(server->Ranges(), (std::vector<std::string>{"", "bytes=" + std::to_string(firstCut) + "-",
                                                          "bytes=" + std::to_string(secondCut) + "-"}));
    std::vector<qint64> failedAt;
    for (const Report &report : m_reports)
        if (report.status == dsError)
            failedAt.push_back(report.bytesRead);
    EXPECT_EQ(failedAt, (std::vector<qint64>{firstCut, secondCut}));
    EXPECT_EQ(m_reports.back().status, dsCompleted);
    EXPECT_EQ(m_reports.back().bytesRead, data.size());
}

TEST_P(DownloadTest, ThreeFailedTriesEndInErrorAndKeepTheRecord)
{
    const QByteArray data = randomBytes(50 * 1000, 4);
    auto server = startServer(data);
    server->Add({Plan::Normal, 0, 20000});
    for (int i = 0; i < 3; ++i)
        server->Add({Plan::Error500});

    EXPECT_EQ(download(server->Url()), dsError);
    EXPECT_EQ(server->Ranges(), (std::vector<std::string>{"", "bytes=20000-", "bytes=20000-"}));
    EXPECT_FALSE(QFileInfo::exists(m_target));
    EXPECT_EQ(ReadFileBytes(m_target + QStringLiteral(".down")), data.left(20000));
    const auto record = readDownInfo(m_target);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bytesRead, 20000);
    EXPECT_EQ(record->url, server->Url());
    EXPECT_EQ(record->fileName, QFileInfo(m_target).absoluteFilePath());
    EXPECT_EQ(m_reports.back().status, dsError);
    EXPECT_TRUE(m_reports.back().errorMsg.contains(QStringLiteral("500"))) << m_reports.back().errorMsg.toStdString();
}

// Stop and Cancel during the pause between tries: the thread winds up at once.
TEST_P(DownloadTest, StopOrCancelDuringThePauseIsHonoured)
{
    struct Case
    {
        const char *what;
        bool cancel;
        bool deleteFiles;
        TDownloadStatus expected;
        bool filesKept;
    };
    const Case cases[] = {
        {"stop", false, false, dsPaused, true},
        {"cancel", true, false, dsIdle, true},
        {"cancel deleting the files", true, true, dsIdle, false},
    };
    const QByteArray data = randomBytes(40 * 1000, 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto server = startServer(data);
        server->Add({Plan::Normal, 0, 10000});
        auto download = std::make_unique<TDownloadThread>(server->Url(), m_target);
        download->SetRetryDelay(600000);
        download->SetDeleteFilesOnCancel(c.deleteFiles);
        bool stop = false;
        TDownloadThread *thread = download.get();
        download->SetProgress([&](qint64, qint64, int, TDownloadStatus status, const QString &) {
            // The first failure: the thread is now in its pause.
            if (status == dsError) {
                if (c.cancel)
                    thread->Cancel();
                else
                    stop = true;
            }
        });
        const auto start = Clock::now();
        EXPECT_EQ(download->StartWait(stop), c.expected);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(QFileInfo::exists(m_target + QStringLiteral(".down")), c.filesKept);
        EXPECT_EQ(QFileInfo::exists(m_target + QStringLiteral(".downinfo")), c.filesKept);
        if (c.filesKept) {
            EXPECT_EQ(readDownInfo(m_target)->bytesRead, 10000);
            EXPECT_EQ(ReadFileBytes(m_target + QStringLiteral(".down")), data.left(10000));
        }
        EXPECT_EQ(server->Ranges().size(), 1u) << "no further try after the stop";
        QFile::remove(m_target + QStringLiteral(".down"));
        QFile::remove(m_target + QStringLiteral(".downinfo"));
    }
}

TEST_P(DownloadTest, StopBeforeTheStartTouchesNothing)
{
    const QByteArray data = randomBytes(20 * 1000, 9);
    auto server = startServer(data);
    ASSERT_TRUE(WriteFileBytes(m_target + QStringLiteral(".down"), data.left(1000)));
    writeDownInfo(m_target, server->Url(), QFileInfo(m_target).absoluteFilePath(), 1000);
    const QByteArray record = ReadFileBytes(m_target + QStringLiteral(".downinfo"));

    auto stopped = makeDownload(server->Url());
    stopped->Stop();
    EXPECT_EQ(stopped->StartWait(), dsIdle);
    EXPECT_TRUE(server->Ranges().empty());
    EXPECT_EQ(ReadFileBytes(m_target + QStringLiteral(".down")), data.left(1000));
    EXPECT_EQ(ReadFileBytes(m_target + QStringLiteral(".downinfo")), record);

    // The next download takes over where the record says.
    EXPECT_EQ(download(server->Url()), dsCompleted);
    EXPECT_EQ(ReadFileBytes(m_target), data);
    EXPECT_EQ(server->Ranges(), std::vector<std::string>{"bytes=1000-"});
}

// The owner lets go of a running download: the thread is stopped and waited for, the
// partial file and its record stay consistent.
TEST_P(DownloadTest, DestroyingTheOwnerStopsAndWaits)
{
    const QByteArray data = randomBytes(100 * 1000, 6);
    auto server = startServer(data);
    server->Add({Plan::Normal, 0, 30000, true});
    auto download = makeDownload(server->Url());
    download->start();
    ASSERT_TRUE(server->AtCut().WaitFor());
    download.reset();
    server->Release();
    const QByteArray partial = ReadFileBytes(m_target + QStringLiteral(".down"));
    EXPECT_EQ(partial, data.left(partial.size()));
    const auto record = readDownInfo(m_target);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bytesRead, partial.size());
    EXPECT_LE(record->bytesRead, 30000);
}

// Cut at random points many times, the transfer and the server in turn: every run
// resumes from what the earlier ones stored, and the end is byte-identical.
TEST_P(DownloadTest, CutAtRandomPointsEndsByteIdentical)
{
    const QByteArray data = randomBytes(3 * 1000 * 1000 + 17, 7);
    auto server = startServer(data);
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 generator(seed);
    const auto deadline = Clock::now() + std::chrono::seconds(40);
    constexpr int kCuts = 10;

    qint64 stored = 0;
    for (int cut = 0; cut < kCuts && Clock::now() < deadline; ++cut) {
        const qint64 cutAt = stored + 1 + qint64(generator() % quint64(data.size() - stored - 1));
        const bool killServer = cut % 2 == 1;
        server->ResetCut();
        server->Add({Plan::Normal, 0, cutAt, true});
        m_reports.clear();
        auto download = makeDownload(server->Url());
        TDownloadThread *thread = download.get();
        testsupport::ThreadGroup killer;
        killer.Start([&] {
            ASSERT_TRUE(server->AtCut().WaitFor());
            if (killServer) {
                // The server goes away: no retry gets through, the answer is dropped.
                server->server().StopListening();
                server->Release();
                server->server().Stop();
            } else {
                thread->Stop();
                server->Release();
            }
        });
        const TDownloadStatus status = download->StartWait();
        killer.JoinWithin();
        EXPECT_EQ(status, killServer ? dsError : dsPaused);
        download.reset();
        if (killServer)
            server->server().Start();

        const QByteArray partial = ReadFileBytes(m_target + QStringLiteral(".down"));
        const auto record = readDownInfo(m_target);
        ASSERT_TRUE(record);
        EXPECT_LE(record->bytesRead, partial.size());
        EXPECT_LE(record->bytesRead, cutAt);
        ASSERT_EQ(partial.left(record->bytesRead), data.left(record->bytesRead));
        EXPECT_GE(record->bytesRead, stored) << "a cut never loses what was stored";
        stored = record->bytesRead;
        if (stored >= data.size() - 1)
            break;
    }
    m_reports.clear();
    EXPECT_EQ(download(server->Url()), dsCompleted);
    EXPECT_EQ(ReadFileBytes(m_target), data);
    EXPECT_FALSE(QFileInfo::exists(m_target + QStringLiteral(".downinfo")));
}

TEST_P(DownloadTest, RenameFailureIsAnError)
{
    const QByteArray data = randomBytes(10 * 1000, 8);
    auto server = startServer(data);
    // A folder with files in it where the target should go cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(m_target + QStringLiteral("/inside")));
    EXPECT_EQ(download(server->Url()), dsError);
    EXPECT_EQ(m_reports.back().errorMsg, QStringLiteral("Failed to rename file"));
    EXPECT_EQ(ReadFileBytes(m_target + QStringLiteral(".down")), data);
}

// A resume record claiming fewer bytes than the partial file holds vouches for its own
// count: the download resumes there, and the bytes after it are written over.
TEST_P(DownloadTest, ARecordBelowThePartialFilesSizeResumesFromItsCount)
{
    const QByteArray data = randomBytes(60 * 1000 + 3, 11);
    auto server = startServer(data);
    ASSERT_TRUE(WriteFileBytes(m_target + QStringLiteral(".down"), data.left(4000) + QByteArray(3000, 'x')));
    writeDownInfo(m_target, server->Url(), QFileInfo(m_target).absoluteFilePath(), 4000);
    EXPECT_EQ(download(server->Url()), dsCompleted);
    EXPECT_EQ(ReadFileBytes(m_target), data);
    EXPECT_EQ(server->Ranges(), std::vector<std::string>{"bytes=4000-"});
}

// The file changes on the server between two runs. The first run stores the first
// 20,000 bytes of the old file and the validator its answer gave; the second asks for
// the rest only "If-Range" that validator still holds, and the server, whose file has
// changed, sends the whole new one: the end is the new file, never a mix of both.
TEST_P(DownloadTest, AResumeAfterTheFileChangedOnTheServerStartsFromByteZero)
{
    const QByteArray oldFile = randomBytes(90 * 1000 + 1, 12);
    const QByteArray newFile = randomBytes(90 * 1000 + 1, 13);
    const std::string oldDate = "Sun, 13 Dec 2026 10:00:00 GMT";
    const std::string newDate = "Mon, 14 Dec 2026 09:30:00 GMT";
    const struct
    {
        const char *what;
        Validators before;
        Validators after;
        std::string ifRange; // what the second run sends; "" for none
    } cases[] = {
        {"a strong ETag", {"\"v1\"", oldDate}, {"\"v2\"", newDate}, "\"v1\""},
        {"Last-Modified only", {"", oldDate}, {"", newDate}, oldDate},
        {"a weak ETag is passed over for Last-Modified", {"W/\"v1\"", oldDate}, {"W/\"v2\"", newDate}, oldDate},
        {"a weak ETag alone is never sent", {"W/\"v1\"", ""}, {"W/\"v2\"", ""}, ""},
        {"no validator", {"", ""}, {"", ""}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(m_target);
        m_reports.clear();
        auto server = startServer(oldFile);
        server->SetFile(oldFile, c.before);
        server->Add({Plan::Normal, 0, 20000});
        server->Add({Plan::Error500});
        server->Add({Plan::Error500});
        EXPECT_EQ(download(server->Url()), dsError);
        ASSERT_EQ(ReadFileBytes(m_target + QStringLiteral(".down")), oldFile.left(20000));
        // The validator follows the three members the record always had.
        const QByteArray record = ReadFileBytes(m_target + QStringLiteral(".downinfo"));
        const qsizetype bytesRead = record.indexOf("\"BytesRead\":20000");
        ASSERT_GT(bytesRead, record.indexOf("\"FileName\"")) << record.toStdString();
        ASSERT_GT(record.indexOf("\"FileName\""), record.indexOf("\"URL\"")) << record.toStdString();
        EXPECT_EQ(record.indexOf("\"Validator\""), c.ifRange.empty() ? -1 : bytesRead + 18) << record.toStdString();

        server->SetFile(newFile, c.after);
        const size_t asked = server->Ranges().size();
        EXPECT_EQ(download(server->Url()), dsCompleted);
        ASSERT_EQ(server->Ranges().size(), asked + 1);
        EXPECT_EQ(server->Ranges().back(), "bytes=20000-");
        EXPECT_EQ(server->IfRanges().back(), c.ifRange);
        // Without a validator the resume is taken as it stands.
        EXPECT_EQ(ReadFileBytes(m_target), c.ifRange.empty() ? oldFile.left(20000) + newFile.mid(20000) : newFile);
        EXPECT_FALSE(QFileInfo::exists(m_target + QStringLiteral(".down")));
        EXPECT_FALSE(QFileInfo::exists(m_target + QStringLiteral(".downinfo")));
    }
}

// The room left on a disk of 80 MiB once the download's reserve of 64 MiB is kept free.
constexpr qint64 kSmallDisk = 80LL << 20;
constexpr qint64 kReserve = 64LL << 20;

// The download gave up: nothing of it is left on the disk, which has its space back.
void ExpectLeftAsItWas(const testsupport::SmallDisk &disk, qint64 freeBefore)
{
    EXPECT_TRUE(testsupport::FolderEntries(disk.Path()).isEmpty())
        << testsupport::FolderEntries(disk.Path()).join(u' ').toStdString();
    EXPECT_EQ(disk.FreeBytes(), freeBefore);
}

// An announced length that does not fit the free space less the reserve is refused
// before its first byte, on every try; the download then leaves nothing on the disk.
// One that fits comes in whole.
TEST_P(DownloadTest, AnAnnouncedLengthThatDoesNotFitIsRefusedBeforeItsFirstByte)
{
    testsupport::SmallDisk disk(kSmallDisk);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    const QByteArray fits = randomBytes(8 << 20, 14);
    const QByteArray tooLarge = randomBytes(20 << 20, 15);
    const struct
    {
        const char *what;
        const QByteArray *data;
        qint64 announced; // a Plan::Announce of this many bytes; 0: the data itself
        bool refused;
    } cases[] = {
        {"a length of 1 TB", &fits, 1000000000000LL, true},
        {"20 MiB where 16 MiB are above the reserve", &tooLarge, 0, true},
        {"8 MiB fits", &fits, 0, false},
    };
    const QString target = disk.FilePath(QStringLiteral("package.zip"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_reports.clear();
        QFile::remove(target);
        auto server = startServer(*c.data);
        if (c.announced > 0)
            for (int i = 0; i < TDownloadThread::MaxTries; ++i)
                server->Add({Plan::Announce, c.announced});
        const qint64 freeBefore = disk.FreeBytes();
        auto thread = makeDownload(server->Url(), target);
        const TDownloadStatus status = thread->StartWait();
        if (!c.refused) {
            EXPECT_EQ(status, dsCompleted);
            EXPECT_EQ(ReadFileBytes(target), *c.data);
            EXPECT_EQ(testsupport::FolderEntries(disk.Path()), QStringList{QStringLiteral("package.zip")});
            continue;
        }
        EXPECT_EQ(status, dsError);
        const qint64 announced = c.announced > 0 ? c.announced : c.data->size();
        EXPECT_TRUE(thread->ErrorMsg().contains(QStringLiteral("announces %1 bytes").arg(announced)))
            << thread->ErrorMsg().toStdString();
        EXPECT_TRUE(thread->ErrorMsg().contains(QStringLiteral("64 MiB kept free"))) << thread->ErrorMsg().toStdString();
        EXPECT_EQ(server->Ranges().size(), size_t(TDownloadThread::MaxTries));
        for (const Report &report : m_reports)
            EXPECT_EQ(report.bytesRead, 0) << "not a byte was taken";
        ExpectLeftAsItWas(disk, freeBefore);
    }
}

// A body without an announced length stops where the disk would fall below the
// reserve; the download then gives up what it stored.
TEST_P(DownloadTest, ABodyOfUnknownLengthStopsAtTheReserve)
{
    testsupport::SmallDisk disk(kSmallDisk);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    auto server = startServer(QByteArray());
    for (int i = 0; i < TDownloadThread::MaxTries; ++i)
        server->Add({Plan::Unannounced});
    const QString target = disk.FilePath(QStringLiteral("package.zip"));
    const qint64 freeBefore = disk.FreeBytes();
    auto thread = makeDownload(server->Url(), target);
    EXPECT_EQ(thread->StartWait(), dsError);
    EXPECT_TRUE(thread->ErrorMsg().contains(QStringLiteral("the disk would have less than 64 MiB kept free")))
        << thread->ErrorMsg().toStdString();
    qint64 mostStored = 0;
    for (const Report &report : m_reports)
        mostStored = std::max(mostStored, report.bytesRead);
    EXPECT_GT(mostStored, 0);
    EXPECT_LE(mostStored, freeBefore - kReserve) << "the reserve stays free";
    EXPECT_EQ(server->Ranges().size(), size_t(TDownloadThread::MaxTries));
    ExpectLeftAsItWas(disk, freeBefore);
}

// The disk fills up under a running download (another program took the space): the
// failed write says why in the system's words, the later tries are refused for want
// of space, and the download leaves nothing behind.
TEST_P(DownloadTest, AFullDiskIsNamedAndTheDownloadLeavesNothing)
{
    testsupport::SmallDisk disk(kSmallDisk);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    const QByteArray data = randomBytes(8 << 20, 16);
    auto server = startServer(data);
    server->Add({Plan::Normal, 0, 1 << 20, true, true});
    const QString target = disk.FilePath(QStringLiteral("package.zip"));
    auto thread = makeDownload(server->Url(), target);
    testsupport::ThreadGroup filler;
    filler.Start([&] {
        ASSERT_TRUE(server->AtCut().WaitFor());
        QFile fill(disk.FilePath(QStringLiteral("other program's file")));
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'f');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
        fill.close();
        server->Release();
    });
    EXPECT_EQ(thread->StartWait(), dsError);
    filler.JoinWithin();
    bool named = false;
    for (const Report &report : m_reports)
        named = named || (report.status == dsError && report.errorMsg.contains(QStringLiteral("No space left on device")));
    EXPECT_TRUE(named) << "the first failure names the system's reason; the last was: "
                       << thread->ErrorMsg().toStdString();
    EXPECT_FALSE(thread->ErrorMsg().contains(QStringLiteral("Unknown error"))) << thread->ErrorMsg().toStdString();
    EXPECT_EQ(testsupport::FolderEntries(disk.Path()), QStringList{QStringLiteral("other program's file")});
}

INSTANTIATE_TEST_SUITE_P(Transport, DownloadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Https" : "Http"; });

TEST(DownloadThreadTest, NamesAndDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("a/setup.exe"));
    TDownloadThread download(QStringLiteral("http://127.0.0.1:1/setup.exe"), target);
    EXPECT_EQ(download.Status(), dsIdle);
    EXPECT_EQ(download.OriginalFileName(), target);
    EXPECT_EQ(download.FileName(), target + QStringLiteral(".down"));
    EXPECT_EQ(download.DownInfoFileName(), target + QStringLiteral(".downinfo"));
    EXPECT_EQ(download.ProgressPercent(), -1);
    EXPECT_EQ(download.BytesRead(), 0);
    EXPECT_EQ(download.TotalBytes(), 0);
    EXPECT_FALSE(download.DeleteFilesOnCancel());
    EXPECT_EQ(download.RetryDelay(), 5000);
    EXPECT_STREQ(TDownloadThread::UserAgent,
                 "Mozilla/5.0 (Windows NT 10.0; WOW64; rv:42.0) Gecko/20100101 Firefox/42.0");
}

} // namespace
