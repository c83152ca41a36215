/*
 * Drives HttpClient against a local httplib server that each test starts afresh. The tests cover
 * request headers, POST bodies, redirects and refused schemes, connect and stall time-outs,
 * cancelling from another thread, streaming into an HttpBodySink, Content-Range parsing and TLS
 * verification. addRoutes installs the handlers, and each recording handler copies chosen request
 * headers into Seen under its mutex, which tests lock before reading. The stall routes block on
 * the release event, which TearDown sets so the server can stop. TearDown also clears the
 * process-wide CA bundle so one test's trust setting does not reach the next.
 */
#include "HttpClient.h"

#include "FileTestSupport.h"
#include "HttpTestSupport.h"
#include "LazyLibraryTestSupport.h"
#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

using platform::HttpBodySink;
using platform::HttpClient;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using testsupport::TestHttpServer;

namespace {

using Clock = std::chrono::steady_clock;

// The bytes of a large body: made from their offset, so both ends compute them.
char patternByte(qint64 offset)
{
    // Because each value depends only on its offset, the server's provider and the test's expected
    // hash can produce identical bytes while cutting the body into pieces of different sizes.
    return char((offset * 131 + (offset >> 11)) & 0xff);
}

void fillPattern(char *out, qint64 offset, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        out[i] = patternByte(offset + qint64(i));
}

// What the server saw of the last request.
struct Seen
{
    // Handlers run on server threads while the test thread reads these fields, so both sides hold
    // this lock.
    std::mutex mutex;
    std::string range;
    std::string acceptEncoding;
    std::string userAgent;
    std::string custom;

    // A header the request lacks is recorded as an empty string, which tests compare with "" for
    // headers the client must not send by default.
    void record(const httplib::Request &request)
    {
        std::lock_guard lock(mutex);
        range = request.get_header_value("Range");
        acceptEncoding = request.get_header_value("Accept-Encoding");
        userAgent = request.get_header_value("User-Agent");
        // The custom test header the client is asked to add.
        custom = request.get_header_value("X-Nuvato-Test");
    }
};

// Routes shared by the plain and the TLS server.
void addRoutes(httplib::Server &server, Seen &seen, testsupport::Event &stallEntered, testsupport::Event &release)
{
    server.Get("/hello", [&seen](const httplib::Request &request, httplib::Response &response) {
        seen.record(request);
        response.set_header("X-Answer", "42");
        response.set_content("hello, world", "text/plain");
    });
    server.Post("/echo", [&seen](const httplib::Request &request, httplib::Response &response) {
        seen.record(request);
        // The content type and the body are joined by a bar, so one comparison checks both.
        response.set_content(request.get_header_value("Content-Type") + "|" + request.body, "text/plain");
    });
    server.Get("/missing", [](const httplib::Request &, httplib::Response &response) {
        response.status = 404;
        response.set_content("<html>no such page</html>", "text/html");
    });
    server.Get("/redirect", [](const httplib::Request &, httplib::Response &response) {
        response.set_redirect("/hello");
    });
    server.Get("/redirect-to", [](const httplib::Request &request, httplib::Response &response) {
        // The redirect target comes straight from the query, which lets tests aim a redirect at
        // any scheme.
        response.set_redirect(request.get_param_value("target"));
    });
    server.Get("/large", [](const httplib::Request &request, httplib::Response &response) {
        const size_t size = std::stoull(request.get_param_value("size"));
        // The provider is called again with a larger offset until size bytes have been written.
        response.set_content_provider(size, "application/octet-stream",
                                      [](size_t offset, size_t length, httplib::DataSink &sink) {
                                          // At most 64 KiB per call, however much the server asks
                                          // for.
                                          std::string piece(std::min<size_t>(length, 64 * 1024), '\0');
                                          fillPattern(piece.data(), qint64(offset), piece.size());
                                          return sink.write(piece.data(), piece.size());
                                      });
    });
    // Sends its headers, then nothing until the test releases it.
    server.Get("/silent", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(1000, "application/octet-stream",
                                      [&](size_t, size_t, httplib::DataSink &) {
                                          stallEntered.Set();
                                          release.WaitFor();
                                          // Returning false ends the response after the release,
                                          // so no body bytes ever reach the client.
                                          return false;
                                      });
    });
    // Sends a few bytes, then nothing until the test releases it.
    server.Get("/stall", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(1000, "application/octet-stream",
                                      [&](size_t offset, size_t, httplib::DataSink &sink) {
                                          // The first call writes four bytes and returns true to
                                          // be called again; the second call blocks until release.
                                          if (offset == 0) {
                                              sink.write("abcd", 4);
                                              stallEntered.Set();
                                              return true;
                                          }
                                          release.WaitFor();
                                          return false;
                                      });
    });
}

class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Routes must be installed before Start.
        addRoutes(m_server.server(), m_seen, m_stallEntered, m_release);
        m_server.Start();
    }
    void TearDown() override
    {
        // Unblocks any provider still waiting. m_server is declared after the events, so it is
        // destroyed before them and its handlers never outlive the events they reference.
        m_release.Set();
        // The CA bundle is process-wide, so it is reset after every test.
        HttpClient::SetCaBundle(QString());
    }

    QTemporaryDir m_dir;
    Seen m_seen;
    testsupport::Event m_stallEntered;
    testsupport::Event m_release;
    TestHttpServer m_server;
};

// The kind of error request ends with; fails the test when it succeeds.
HttpError::Kind failureKind(HttpClient &client, const HttpRequest &request, QString *message = nullptr)
{
    try {
        client.Send(request);
    } catch (const HttpError &error) {
        if (message)
            *message = error.message();
        return error.kind();
    }
    ADD_FAILURE() << "the exchange with " << request.url.toStdString() << " succeeded";
    // Other is only a placeholder after the failure is already recorded.
    return HttpError::Kind::Other;
}

TEST_F(HttpClientTest, GetCollectsBodyStatusAndHeaders)
{
    HttpClient client;
    HttpRequest request = HttpRequest::Get(m_server.Url(QStringLiteral("/hello")));
    request.AddHeader("X-Nuvato-Test", "yes");
    request.userAgent = "NuvatoTest/1";
    const HttpResponse response = client.Send(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, QByteArray("hello, world"));
    // The lookup ignores case: "x-answer" finds the X-Answer header.
    EXPECT_EQ(response.header("x-answer"), QByteArray("42"));
    // "hello, world" is 12 bytes.
    EXPECT_EQ(response.contentLength(), std::optional<qint64>(12));
    EXPECT_FALSE(response.contentRange().has_value());
    std::lock_guard lock(m_seen.mutex);
    EXPECT_EQ(m_seen.custom, "yes");
    EXPECT_EQ(m_seen.userAgent, "NuvatoTest/1");
    EXPECT_EQ(m_seen.range, "");
    // By default the client sends neither a Range nor an Accept-Encoding header.
    EXPECT_EQ(m_seen.acceptEncoding, "");
}

TEST_F(HttpClientTest, PostSendsBodyAndContentType)
{
    HttpClient client;
    // About 300 KB, large enough to cover a body that is not sent in one piece.
    const QByteArray body = QByteArray("{\"reqdata\":\"") + QByteArray(300000, 'x') + "\"}";
    const HttpResponse response =
        client.Send(HttpRequest::Post(m_server.Url(QStringLiteral("/echo")), body, "application/json"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "application/json|" + body);
}

TEST_F(HttpClientTest, RangeAndIdentityEncodingAreSent)
{
    HttpClient client;
    HttpRequest request = HttpRequest::Get(m_server.Url(QStringLiteral("/hello")));
    request.rangeFrom = 1000;
    request.identityEncoding = true;
    client.Send(request);
    std::lock_guard lock(m_seen.mutex);
    // A start offset of 1000 with no end gives the open-ended range "bytes=1000-".
    EXPECT_EQ(m_seen.range, "bytes=1000-");
    EXPECT_EQ(m_seen.acceptEncoding, "identity");
}

TEST_F(HttpClientTest, ErrorStatusIsAnAnswerNotAnError)
{
    HttpClient client;
    const HttpResponse response = client.Send(HttpRequest::Get(m_server.Url(QStringLiteral("/missing"))));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.reason, QByteArray("Not Found"));
    EXPECT_EQ(response.body, QByteArray("<html>no such page</html>"));
    // Send returns a 404 as a normal answer, but GetBody turns it into an error.
    EXPECT_THROW(HttpClient::GetBody(m_server.Url(QStringLiteral("/missing"))), HttpError);
}

TEST_F(HttpClientTest, RedirectIsFollowed)
{
    HttpClient client;
    const HttpResponse response = client.Send(HttpRequest::Get(m_server.Url(QStringLiteral("/redirect"))));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, QByteArray("hello, world"));
    // The response reports the address it finally came from, not the one requested.
    EXPECT_EQ(response.effectiveUrl, m_server.Url(QStringLiteral("/hello")));
    EXPECT_EQ(response.header("X-Answer"), QByteArray("42"));

    HttpRequest notFollowed = HttpRequest::Get(m_server.Url(QStringLiteral("/redirect")));
    notFollowed.followRedirects = false;
    // With following switched off, the redirect itself comes back as a 302.
    EXPECT_EQ(client.Send(notFollowed).status, 302);
}

TEST_F(HttpClientTest, SchemesOtherThanHttpAreRefusedAlsoOnRedirect)
{
    // A local file that a redirect must never reach.
    const QString secret = m_dir.filePath(QStringLiteral("secret.txt"));
    ASSERT_TRUE(testsupport::WriteFileBytes(secret, "secret"));
    struct Case
    {
        const char *what;
        QString url;
    };
    // Each unsupported scheme is tried both directly and as a redirect target, and every case must
    // fail with a Protocol error.
    const Case cases[] = {
        {"file address", QStringLiteral("file://") + secret},
        {"ftp address", QStringLiteral("ftp://127.0.0.1:%1/x").arg(m_server.port())},
        {"redirect to a file", m_server.Url(QStringLiteral("/redirect-to?target=file://") + secret)},
        {"redirect to ftp", m_server.Url(QStringLiteral("/redirect-to?target=ftp://127.0.0.1/x"))},
        {"redirect to gopher", m_server.Url(QStringLiteral("/redirect-to?target=gopher://127.0.0.1/x"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HttpClient client;
        EXPECT_EQ(failureKind(client, HttpRequest::Get(c.url)), HttpError::Kind::Protocol);
    }
}

TEST_F(HttpClientTest, ConnectionRefusedAndUnknownHost)
{
    // A port that was free a moment ago: nothing listens there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the address lets the kernel choose a free port, which getsockname then reports
    // before the socket is closed.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);

    HttpClient client;
    EXPECT_EQ(failureKind(client, HttpRequest::Get(QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(address.sin_port)))),
              HttpError::Kind::Connect);
    // The .invalid top-level domain is reserved and never resolves.
    EXPECT_EQ(failureKind(client, HttpRequest::Get(QStringLiteral("http://no-such-host.invalid/"))),
              HttpError::Kind::Resolve);
}

// On a machine without libcurl the program still starts; a client answers an error that
// names the library, as for any other failure to make one.
TEST(HttpClientWithoutLibcurl, MakingAClientFailsNamingTheLibrary)
{
    // The checks run only where this returns true.
    if (!testsupport::InChildWithoutLibraries({QStringLiteral("libcurl.so.4")}))
        return;
    // Two attempts, so the second client must fail the same way after a failed load.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            HttpClient client;
            ADD_FAILURE() << "a client without libcurl";
        } catch (const HttpError &error) {
            EXPECT_EQ(error.kind(), HttpError::Kind::Other);
            EXPECT_TRUE(error.message().contains(QStringLiteral("Cannot load libcurl.so.4: "))) << error.message().toStdString();
        }
    }
    // The static helper fails with the same error type.
    EXPECT_THROW(HttpClient::GetBody(QStringLiteral("http://127.0.0.1:1/")), HttpError);
}

TEST_F(HttpClientTest, ConnectTimeOut)
{
    // A listening socket whose queue is full: the kernel drops further connection
    // attempts, so a connect neither succeeds nor fails.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
        fillers.push_back(filler);
    }

    HttpClient client;
    HttpRequest request = HttpRequest::Get(QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(address.sin_port)));
    // The 300 ms limit must end the attempt well inside the 10-second bound checked below.
    request.connectTimeout = std::chrono::milliseconds(300);
    const auto start = Clock::now();
    QString message;
    EXPECT_EQ(failureKind(client, request, &message), HttpError::Kind::Timeout) << message.toStdString();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    for (int filler : fillers)
        ::close(filler);
    ::close(listener);
}

TEST_F(HttpClientTest, StalledTransferTimesOut)
{
    HttpClient client;
    HttpRequest request = HttpRequest::Get(m_server.Url(QStringLiteral("/silent")));
    // The silent route sends headers and then no body, so one second without data must end the
    // transfer.
    request.lowSpeedTime = std::chrono::seconds(1);
    QString message;
    EXPECT_EQ(failureKind(client, request, &message), HttpError::Kind::Timeout) << message.toStdString();
    // Confirms that the server reached its provider, so the time-out came from the stalled body.
    EXPECT_TRUE(m_stallEntered.IsSet());
}

TEST_F(HttpClientTest, CancelFromAnotherThreadEndsTheTransferPromptly)
{
    HttpClient client;
    HttpError::Kind kind = HttpError::Kind::Other;
    QByteArray received;
    testsupport::ThreadGroup threads;
    const auto start = Clock::now();
    // Send runs on another thread because it blocks in the stall.
    threads.Start([&] {
        HttpBodySink sink;
        sink.onData = [&](const char *data, size_t size) { received.append(data, qsizetype(size)); };
        try {
            client.Send(HttpRequest::Get(m_server.Url(QStringLiteral("/stall"))), sink);
        } catch (const HttpError &error) {
            kind = error.kind();
        }
    });
    // Waits until the first bytes are out, so the cancel lands in the middle of the transfer.
    ASSERT_TRUE(m_stallEntered.WaitFor());
    client.Cancel();
    threads.JoinWithin();
    EXPECT_EQ(kind, HttpError::Kind::Cancelled);
    // Well before the 30 s stall time-out: the cancel ended it.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));

    // The client stays cancelled until it is reset.
    EXPECT_EQ(failureKind(client, HttpRequest::Get(m_server.Url(QStringLiteral("/hello")))), HttpError::Kind::Cancelled);
    client.ResetCancel();
    EXPECT_EQ(client.Send(HttpRequest::Get(m_server.Url(QStringLiteral("/hello")))).body, QByteArray("hello, world"));
}

TEST_F(HttpClientTest, LargeBodyStreamsToTheSink)
{
    // 64 MiB plus 12345 bytes, so the body is not a whole number of 1 MiB pieces and the last
    // expected piece is 12345 bytes long.
    constexpr qint64 size = 64LL * 1024 * 1024 + 12345;
    HttpClient client;
    QCryptographicHash received(QCryptographicHash::Sha256);
    qint64 count = 0;
    int heads = 0;
    HttpBodySink sink;
    sink.onHead = [&](const HttpResponse &head) {
        ++heads;
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.contentLength(), std::optional<qint64>(size));
        // Returning true accepts the body, which then goes to onData.
        return true;
    };
    sink.onData = [&](const char *data, size_t length) {
        received.addData(QByteArrayView(data, qsizetype(length)));
        count += qint64(length);
    };
    const HttpResponse response =
        client.Send(HttpRequest::Get(m_server.Url(QStringLiteral("/large?size=%1").arg(size))), sink);
    EXPECT_EQ(response.status, 200);
    // When a sink takes the data, the response body stays empty.
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(heads, 1);
    EXPECT_EQ(count, size);

    QCryptographicHash expected(QCryptographicHash::Sha256);
    QByteArray piece(1 << 20, '\0');
    // The expected hash is built in 1 MiB pieces, not the server's 64 KiB ones; this works because
    // patternByte depends only on the offset.
    for (qint64 offset = 0; offset < size; offset += piece.size()) {
        const qint64 length = std::min<qint64>(piece.size(), size - offset);
        fillPattern(piece.data(), offset, size_t(length));
        expected.addData(QByteArrayView(piece.constData(), length));
    }
    EXPECT_EQ(received.result(), expected.result());
}

TEST_F(HttpClientTest, SinkCanDeclineTheBodyOrStopWithItsOwnError)
{
    HttpClient client;
    bool dataSeen = false;
    HttpBodySink decline;
    // onHead returning false for the 404 declines the body, so onData is never called and the
    // response is marked as declined.
    decline.onHead = [](const HttpResponse &head) { return head.status == 200; };
    decline.onData = [&](const char *, size_t) { dataSeen = true; };
    const HttpResponse declined = client.Send(HttpRequest::Get(m_server.Url(QStringLiteral("/missing"))), decline);
    EXPECT_EQ(declined.status, 404);
    EXPECT_TRUE(declined.bodyDeclined);
    EXPECT_FALSE(dataSeen);

    HttpBodySink failing;
    // The sink's own exception comes out unchanged, not wrapped in HttpError.
    failing.onData = [](const char *, size_t) { throw std::runtime_error("disk full"); };
    try {
        client.Send(HttpRequest::Get(m_server.Url(QStringLiteral("/hello"))), failing);
        ADD_FAILURE() << "the sink's error did not come through";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "disk full");
    }

    HttpRequest limited = HttpRequest::Get(m_server.Url(QStringLiteral("/large?size=100000")));
    // A 100000-byte body against a 50000-byte limit fails as a Write error.
    limited.maxBodyBytes = 50000;
    EXPECT_EQ(failureKind(client, limited), HttpError::Kind::Write);
}

TEST(HttpResponseTest, ContentRangeParsing)
{
    struct Case
    {
        const char *header;
        qint64 first, last, total;
        bool valid;
    };
    // -1 stands for a "*" part. A range whose first byte comes after its last, or whose last byte
    // is not below the total, is invalid. The unit name ignores case.
    const Case cases[] = {
        {"bytes 100-199/1000", 100, 199, 1000, true},
        {"bytes 0-0/1", 0, 0, 1, true},
        {"bytes 100-199/*", 100, 199, -1, true},
        {"bytes */1000", -1, -1, 1000, true},
        {"BYTES 5-9/10", 5, 9, 10, true},
        {"bytes 200-100/1000", 0, 0, 0, false},
        {"bytes 100-1000/1000", 0, 0, 0, false},
        {"bytes */*", 0, 0, 0, false},
        {"bytes -5-9/10", 0, 0, 0, false},
        {"items 1-2/3", 0, 0, 0, false},
        {"bytes 1-2", 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        HttpResponse response;
        // The header is set directly, with no network exchange.
        response.headers.append(qMakePair(QByteArray("Content-Range"), QByteArray(c.header)));
        const auto range = response.contentRange();
        ASSERT_EQ(range.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(range->first, c.first);
            EXPECT_EQ(range->last, c.last);
            EXPECT_EQ(range->total, c.total);
        }
    }
}

// --- HTTPS ------------------------------------------------------------------------------

class HttpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_trusted = testsupport::MakeCertificates(m_dir.path(), QStringLiteral("trusted"));
    }
    void TearDown() override
    {
        HttpClient::SetCaBundle(QString());
        qunsetenv("NUVATO_CA_BUNDLE");
    }

    // An HTTPS server with the given certificate that answers "/hello".
    static std::unique_ptr<TestHttpServer> startServer(const testsupport::TestCertificates &certificates)
    {
        auto server = std::make_unique<TestHttpServer>(certificates);
        server->server().Get("/hello", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("secure hello", "text/plain");
        });
        server->Start();
        return server;
    }

    QTemporaryDir m_dir;
    testsupport::TestCertificates m_trusted;
};

TEST_F(HttpsTest, CertificatesAreVerifiedAgainstTheConfiguredAuthority)
{
    const auto other = testsupport::MakeCertificates(m_dir.path(), QStringLiteral("other"));
    // A certificate for elsewhere.example, while the server is reached as 127.0.0.1.
    const auto wrongName = testsupport::MakeCertificates(m_dir.path(), QStringLiteral("wrongname"), "DNS:elsewhere.example");
    auto trustedServer = startServer(m_trusted);
    auto untrustedServer = startServer(other);
    // Signed by a trusted authority, but for another name.
    auto wrongNameServer = startServer(wrongName);
    // Only the trusted authority is configured, so the server using the other certificates must
    // fail verification.
    HttpClient::SetCaBundle(m_trusted.caFile);

    HttpClient client;
    EXPECT_EQ(client.Send(HttpRequest::Get(trustedServer->Url(QStringLiteral("/hello")))).body, QByteArray("secure hello"));
    QString message;
    EXPECT_EQ(failureKind(client, HttpRequest::Get(untrustedServer->Url(QStringLiteral("/hello"))), &message),
              HttpError::Kind::Tls);
    EXPECT_FALSE(message.isEmpty());

    // wrongName's own authority is trusted here, so only the name can fail.
    HttpClient::SetCaBundle(wrongName.caFile);
    // The authority is switched to wrongName's own, so only the host name check can reject it.
    EXPECT_EQ(failureKind(client, HttpRequest::Get(wrongNameServer->Url(QStringLiteral("/hello")))), HttpError::Kind::Tls);

    // Without our authority the system's store does not know the test servers.
    HttpClient::SetCaBundle(QString());
    EXPECT_EQ(failureKind(client, HttpRequest::Get(trustedServer->Url(QStringLiteral("/hello")))), HttpError::Kind::Tls);

    // A bundle that cannot be read never means "trust anything".
    HttpClient::SetCaBundle(m_dir.filePath(QStringLiteral("no-such-bundle.pem")));
    // An unreadable bundle path must still fail verification.
    EXPECT_EQ(failureKind(client, HttpRequest::Get(trustedServer->Url(QStringLiteral("/hello")))), HttpError::Kind::Tls);
}

TEST_F(HttpsTest, EnvironmentVariableNamesTheAuthority)
{
    auto server = startServer(m_trusted);
    qputenv("NUVATO_CA_BUNDLE", m_trusted.caFile.toLocal8Bit());
    // With no process-wide setting, CaBundle reports the environment variable.
    EXPECT_EQ(HttpClient::CaBundle(), m_trusted.caFile);
    HttpClient client;
    EXPECT_EQ(client.Send(HttpRequest::Get(server->Url(QStringLiteral("/hello")))).body, QByteArray("secure hello"));

    // The process-wide setting comes first.
    const auto other = testsupport::MakeCertificates(m_dir.path(), QStringLiteral("other"));
    // Once set, the process-wide bundle overrides the environment, so the same server no longer
    // verifies.
    HttpClient::SetCaBundle(other.caFile);
    EXPECT_EQ(failureKind(client, HttpRequest::Get(server->Url(QStringLiteral("/hello")))), HttpError::Kind::Tls);
}

// Whether a TLS 1.1 handshake with 127.0.0.1:port succeeds: shows that the server
// below really speaks the old protocol, so its refusal is ours.
bool handshakesWithTls11(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    // Security level 0 is needed before OpenSSL will negotiate TLS 1.1; minimum and maximum
    // together pin the client to that version.
    SSL_CTX_set_security_level(context, 0);
    SSL_CTX_set_cipher_list(context, "DEFAULT:@SECLEVEL=0");
    SSL_CTX_set_min_proto_version(context, TLS1_1_VERSION);
    SSL_CTX_set_max_proto_version(context, TLS1_1_VERSION);
    SSL *ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    // Success requires both a completed handshake and TLS 1.1 as the negotiated version.
    const bool ok = SSL_connect(ssl) == 1 && SSL_version(ssl) == TLS1_1_VERSION;
    if (ok)
        SSL_shutdown(ssl);
    SSL_free(ssl);
    SSL_CTX_free(context);
    ::close(fd);
    return ok;
}

TEST_F(HttpsTest, ServerOfferingOnlyTls11IsRefused)
{
    const QByteArray cert = m_trusted.certFile.toLocal8Bit();
    const QByteArray key = m_trusted.keyFile.toLocal8Bit();
    // The server's context is pinned to TLS 1.1 the same way; the callback reports whether the
    // certificate and key loaded.
    TestHttpServer server([&](SSL_CTX &context) {
        SSL_CTX_set_security_level(&context, 0);
        SSL_CTX_set_cipher_list(&context, "DEFAULT:@SECLEVEL=0");
        SSL_CTX_set_min_proto_version(&context, TLS1_1_VERSION);
        SSL_CTX_set_max_proto_version(&context, TLS1_1_VERSION);
        return SSL_CTX_use_certificate_file(&context, cert.constData(), SSL_FILETYPE_PEM) == 1
               && SSL_CTX_use_PrivateKey_file(&context, key.constData(), SSL_FILETYPE_PEM) == 1;
    });
    server.server().Get("/hello", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("old hello", "text/plain");
    });
    server.Start();
    // Proves the server really completes a TLS 1.1 handshake, so the failure below comes from the
    // client refusing it.
    if (!handshakesWithTls11(server.port()))
        GTEST_SKIP() << "this OpenSSL cannot speak TLS 1.1 at all, so there is no such server to refuse";

    HttpClient::SetCaBundle(m_trusted.caFile);
    HttpClient client;
    // The certificate is trusted, so the only reason left for the Tls failure is the protocol
    // version.
    EXPECT_EQ(failureKind(client, HttpRequest::Get(server.Url(QStringLiteral("/hello")))), HttpError::Kind::Tls);
}

} // namespace
