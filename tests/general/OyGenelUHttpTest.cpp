/*
 * Checks the HTTP, coding, JSON and small lookup helpers of TOyGenelCmp, most of them against a
 * local httplib server that testsupport::TestHttpServer runs on its own threads. The
 * HttpHelpersTest fixture first makes the application object and points the program path into a
 * temporary folder. It then installs a message hook that collects every text the component would
 * show, registers all routes and only then starts the server. Recording handlers copy the request
 * into the shared Seen record under its mutex, and tests read that record after the helper
 * returns. TearDown wakes the stalling route before stopping the server, so a handler still
 * waiting there can finish.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "CodePage.h"
#include "ConvertErrors.h"
#include "FileTestSupport.h"
#include "HelperOyUtils.h"
#include "HttpClient.h"
#include "HttpTestSupport.h"

#include <QDesktopServices>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace {

/// Records the addresses handed to the desktop instead of opening them.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // QDesktopServices::setUrlHandler calls this by name, so it must be invokable through the
    // meta-object; each address is kept in arrival order for the final comparison.
    Q_INVOKABLE void open(const QUrl &url) { opened.append(url); }
    QList<QUrl> opened;
};

// gtest's streaming messages take std::string, so QString values are converted before being
// printed.
std::string str(const QString &text) { return text.toStdString(); }

/// What the server saw of the last request.
struct Seen
{
    // Handlers run on server threads, so this mutex guards the fields below while a request is
    // copied in.
    std::mutex lock;
    // A multimap keeps repeated header names, and Header() returns one of them. It uses the
    // default comparator, so a lookup is case-sensitive, unlike httplib's own header map, and must
    // use the spelling the client sent.
    std::multimap<std::string, std::string> headers;
    // Holds query parameters and, for a form-coded POST, the fields httplib parsed from the body.
    std::map<std::string, std::string> params;
    std::string body;
    std::string method;
};

// A server on 127.0.0.1 with the routes the helpers are tried against, and the message
// hook recording what the component would show.
class HttpHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes sure an application object exists before any component or network code runs.
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        // Puts the program path inside the temporary folder, so anything the component derives
        // from it lands there and is removed with the folder.
        TUtils::Folder()->SetExePath(m_dir.filePath(QStringLiteral("program")));
        // Each shown text is appended to messages; the virtual PBX tests compare that list with
        // the exact Turkish texts expected.
        genel.SetOnMessageHook([this](bool &accept, TMesajHookType, const QString &text, int &) {
            accept = true;
            messages << text;
        });
        // Routes must be registered before Start, because the server begins answering as soon as
        // it starts.
        Routes(m_server.server());
        m_server.Start();
    }
    void TearDown() override
    {
        // Sets the release flag first so a /stall handler stops waiting before the server is asked
        // to stop.
        Release();
        m_server.Stop();
    }

    void Routes(httplib::Server &s)
    {
        // Each call replaces the whole record, so seen always holds the last request of a
        // recording route. Routes without record (bom, latin5, missing and others) leave it
        // untouched.
        auto record = [this](const httplib::Request &req) {
            std::lock_guard<std::mutex> guard(seen.lock);
            seen.headers = {req.headers.begin(), req.headers.end()};
            seen.params = {req.params.begin(), req.params.end()};
            seen.body = req.body;
            seen.method = req.method;
        };
        s.Get("/text", [record](const httplib::Request &req, httplib::Response &res) {
            record(req);
            // A UTF-8 body that declares its charset.
            res.set_content("Merhaba dünya", "text/plain; charset=utf-8");
        });
        s.Get("/bom", [](const httplib::Request &, httplib::Response &res) {
            // The body begins with the UTF-8 byte order mark and declares no charset; the test
            // expects only the three letters after the mark.
            res.set_content("\xEF\xBB\xBFilk", "text/plain");
        });
        s.Get("/latin5", [](const httplib::Request &, httplib::Response &res) {
            // A body in the charset named in the header; the test expects HTTPGetData to decode by
            // that charset rather than as UTF-8.
            res.set_content("a\xF0\xFD", "text/plain; charset=ISO-8859-9");
        });
        // Answers with a redirect to /text; HTTPGetData is expected to follow it and return that
        // body.
        s.Get("/moved", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/text"); });
        s.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            // A 404 that still carries a body; the helpers must report the status and not return
            // the body.
            res.status = 404;
            res.set_content("yok", "text/plain");
        });
        s.Post("/echo", [record](const httplib::Request &req, httplib::Response &res) {
            record(req);
            // Echoes the raw body behind a fixed prefix, so the test sees the exact bytes that
            // arrived.
            res.set_content("alındı:" + req.body, "text/plain; charset=utf-8");
        });
        // Waits until Release sets m_released, or at most 20 seconds. The client's 1000 ms timeout
        // fires long before that.
        s.Get("/stall", [this](const httplib::Request &, httplib::Response &res) {
            std::unique_lock<std::mutex> guard(m_stallLock);
            m_stallWake.wait_for(guard, std::chrono::seconds(20), [this] { return m_released; });
            res.set_content("late", "text/plain");
        });
        s.Post("/upload", [record](const httplib::Request &req, httplib::Response &res) {
            record(req);
            std::string answer;
            // httplib keeps form parts in a multimap ordered by field name, so parts come back
            // sorted by name. The empty name sorts first, then ad, then file_1, which gives the
            // order the upload test expects.
            for (const auto &[name, part] : req.files)
                answer += (answer.empty() ? "" : "<br>") + name + "|" + part.filename + "|" + part.content;
            res.set_content(answer, "text/plain; charset=utf-8");
        });
        s.Get("/pbx/ok", [record](const httplib::Request &req, httplib::Response &res) {
            record(req);
            // A success answer with a call id, which SanalSantralCagri returns.
            res.set_content(R"({"status":"ok","uniqueId":"1700-5"})", "application/json");
        });
        s.Get("/pbx/unknown", [](const httplib::Request &, httplib::Response &res) {
            // The id "<unknown>" makes SanalSantralCagri answer empty while still showing the
            // "sent" text.
            res.set_content(R"({"uniqueId":"<unknown>"})", "application/json");
        });
        s.Get("/pbx/none", [](const httplib::Request &, httplib::Response &res) {
            // No uniqueId at all counts as a failed connection.
            res.set_content(R"({"status":"queued"})", "application/json");
        });
        s.Get("/pbx/broken", [](const httplib::Request &, httplib::Response &res) {
            // A server error, which must give the same failure text as a missing id.
            res.status = 500;
            res.set_content("hata", "text/plain");
        });
        // The path carries the name later set as the special API host, so the link built from it
        // contains that name and takes the keyed POST route.
        s.Post("/kobikom.test/call", [record](const httplib::Request &req, httplib::Response &res) {
            record(req);
            res.set_content(R"({"uniqueId":"K-9"})", "application/json");
        });
    }

    // The flag is set under the lock and the notification follows. The predicate in the waiting
    // handler sees the flag even if it starts waiting after notify_all.
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(m_stallLock);
            m_released = true;
        }
        m_stallWake.notify_all();
    }

    // The server's base address with the given path appended.
    QString Url(const char *path) const { return m_server.Url(QString::fromLatin1(path)); }
    std::string Header(const char *name)
    {
        std::lock_guard<std::mutex> guard(seen.lock);
        const auto it = seen.headers.find(name);
        return it == seen.headers.end() ? std::string("<none>") : it->second;
    }

    QTemporaryDir m_dir;
    TOyGenelCmp genel;
    QStringList messages;
    Seen seen;
    testsupport::TestHttpServer m_server;
    std::mutex m_stallLock;
    std::condition_variable m_stallWake;
    // Guarded by m_stallLock; once set it stays set, so any later /stall request answers at once.
    bool m_released = false;
};

// --- GET and POST -------------------------------------------------------------------------

TEST_F(HttpHelpersTest, HTTPGetDataAnswersTheBodyAsText)
{
    EXPECT_EQ(genel.HTTPGetData(Url("/text"), false, 5000), QStringLiteral("Merhaba dünya"));
    EXPECT_EQ(Header("Pragma"), "no-cache");
    EXPECT_EQ(Header("Cache-Control"), "no-cache");
    // The redirect is followed to /text. The redirect route records nothing, so only the final
    // request is seen.
    EXPECT_EQ(genel.HTTPGetData(Url("/moved"), false, 5000), QStringLiteral("Merhaba dünya"));
    EXPECT_EQ(genel.HTTPGetData(Url("/bom"), false, 5000), QStringLiteral("ilk"));
    // The body in the declared Latin-5 charset decodes to Turkish letters, not to Latin-1 or
    // UTF-8.
    EXPECT_EQ(genel.HTTPGetData(Url("/latin5"), false, 5000), QStringLiteral("ağı"));
}

TEST_F(HttpHelpersTest, HTTPGetDataRaisesForErrorsAndTimeOuts)
{
    // An error status raises HttpError of kind Protocol, with the status line as its message.
    try {
        genel.HTTPGetData(Url("/missing"), false, 5000);
        ADD_FAILURE() << "no exception for 404";
    } catch (const platform::HttpError &error) {
        EXPECT_EQ(error.kind(), platform::HttpError::Kind::Protocol);
        EXPECT_EQ(error.message(), QStringLiteral("HTTP/1.1 404 Not Found"));
    }
    try {
        // The 1000 ms limit expires while /stall waits, so the error kind must be Timeout; the
        // message is printed if it is not.
        genel.HTTPGetData(Url("/stall"), false, 1000);
        ADD_FAILURE() << "no exception for a server that does not answer";
    } catch (const platform::HttpError &error) {
        EXPECT_EQ(error.kind(), platform::HttpError::Kind::Timeout) << str(error.message());
    }
}

TEST_F(HttpHelpersTest, HTTPPostDataSendsUtf8WithoutAContentType)
{
    // The body goes out as UTF-8 without change, and no Content-Type header is added.
    EXPECT_EQ(genel.HTTPPostData(Url("/echo"), QStringLiteral("ad=Şükrü"), false, 5000),
              QStringLiteral("alındı:ad=Şükrü"));
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, "ad=Şükrü");
    EXPECT_EQ(Header("Content-Type"), "<none>");
    EXPECT_EQ(Header("Pragma"), "no-cache");
    // An error status raises even when the body sent is empty.
    EXPECT_THROW(genel.HTTPPostData(Url("/missing"), QString(), false, 5000), platform::HttpError);
}

// The server uses certificates from a freshly made test authority. Verification fails until
// SetCaBundle points at that authority's file. The bundle is static, so it is cleared at the end
// for the other tests.
TEST(HttpHelpersTls, HttpsIsVerifiedAgainstTheTrustedAuthority)
{
    testsupport::Application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const testsupport::TestCertificates certificates = testsupport::MakeCertificates(dir.path());
    testsupport::TestHttpServer server(certificates);
    server.server().Get("/", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("gizli", "text/plain");
    });
    server.Start();
    TOyGenelCmp genel;
    // Nothing trusts the test authority yet, so the HTTPS request must fail.
    EXPECT_THROW(genel.HTTPGetData(server.Url(), true, 5000), platform::HttpError);
    platform::HttpClient::SetCaBundle(certificates.caFile);
    EXPECT_EQ(genel.HTTPGetData(server.Url(), true, 5000), QStringLiteral("gizli"));
    platform::HttpClient::SetCaBundle(QString());
}

// --- form upload -----------------------------------------------------------------------------

TEST_F(HttpHelpersTest, PostDataToServerSendsFieldsAndExistingFiles)
{
    // Entries are "name=value" and are split at the first '=', so the field named ad keeps a value
    // that itself holds '='. The file_1 entry names an existing file and goes out as a file part
    // with its base name. The file_2 entry names a missing file and is left out of the answer
    // entirely. An entry without '=' goes out with an empty name.
    const QString file = m_dir.filePath(QStringLiteral("rapor.txt"));
    ASSERT_TRUE(testsupport::WriteFileBytes(file, "dosya içeriği"));
    const QString answer = genel.PostDataToServer(
        Url("/upload"),
        {QStringLiteral("ad=Ali=Veli"), QStringLiteral("file_1=") + file,
         QStringLiteral("file_2=") + m_dir.filePath(QStringLiteral("yok.txt")), QStringLiteral("duz metin")},
        false);
    // The server lists the parts by name, separated by "<br>", which comes back as CR LF.
    EXPECT_EQ(answer, QStringLiteral("||duz metin\r\nad||Ali=Veli\r\nfile_1|rapor.txt|dosya içeriği"));
    // rfind(prefix, 0) == 0 checks that the header starts with the multipart type and a boundary.
    EXPECT_EQ(Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
}

TEST_F(HttpHelpersTest, PostDataToServerAnswersConnectionErrors)
{
    // The server is started only to get a free port and is then stopped, so nothing listens there
    // and the upload cannot connect.
    testsupport::TestHttpServer closed;
    closed.Start();
    const QString address = closed.Url(QStringLiteral("/upload"));
    closed.Stop();
    // A failed connection does not throw; the answer starts with CONNECTIONERROR.
    EXPECT_TRUE(genel.PostDataToServer(address, {QStringLiteral("a=1")}, false).startsWith(QStringLiteral("CONNECTIONERROR")));
    const QString notFound = genel.PostDataToServer(Url("/missing"), {QStringLiteral("a=1")}, false);
    // For an error status the answer is CONNECTIONERROR followed directly by the status line.
    EXPECT_EQ(notFound, QStringLiteral("CONNECTIONERRORHTTP/1.1 404 Not Found"));
}

// --- virtual PBX ---------------------------------------------------------------------------

TEST_F(HttpHelpersTest, SanalSantralCagriAsksTheGenericExchange)
{
    const QString sent = QStringLiteral("Telefon çağrısı isteği gönderildi.\r\n"
                                        "Çağrı başlatılmadı ise ayarlarını kontrol ediniz ya da tekrar deneyiniz.");
    // [PHONE] is replaced by the number's digits alone, with '+', blanks, brackets and dashes
    // dropped. The parameter check below shows the exact digits that were sent.
    EXPECT_EQ(genel.SanalSantralCagri(Url("/pbx/ok?number=[PHONE]&x=1"), QStringLiteral("+90 (555) 111-22 33")),
              QStringLiteral("1700-5"));
    EXPECT_EQ(seen.params["number"], "905551112233");
    EXPECT_EQ(messages, QStringList(sent));

    messages.clear();
    // An id of "<unknown>" answers an empty string but still shows the "sent" text.
    EXPECT_EQ(genel.SanalSantralCagri(Url("/pbx/unknown?n=[PHONE]"), QStringLiteral("1")), QString());
    EXPECT_EQ(messages, QStringList(sent));
}

TEST_F(HttpHelpersTest, SanalSantralCagriReportsFailuresAndAnswersNoCallId)
{
    const QString failed =
        QStringLiteral("Sanal santral bağlantısı yapılamadı. API linkinin doğruluğunu kontrol ediniz.\r\n");
    // Both a missing uniqueId and a 500 answer give an empty result and exactly one message that
    // starts with the failure text.
    const char *paths[] = {"/pbx/none?n=[PHONE]", "/pbx/broken?n=[PHONE]"};
    for (const char *path : paths) {
        messages.clear();
        EXPECT_EQ(genel.SanalSantralCagri(Url(path), QStringLiteral("5551112233")), QString()) << path;
        ASSERT_EQ(messages.size(), 1) << path;
        EXPECT_TRUE(messages.at(0).startsWith(failed)) << path << " " << str(messages.at(0));
    }
}

TEST_F(HttpHelpersTest, SanalSantralCagriPostsKobikomRequestsWithTheKeyAsHeader)
{
    // The API host is a static setting, so it is saved here and restored at the end.
    const QString previous = TOyGenelCmp::KobikomApiHost();
    TOyGenelCmp::SetKobikomApiHost(QStringLiteral("kobikom.test"));
    // The link is an address followed by a JSON object. ApiKey becomes the API header and does not
    // appear in the body. The other fields arrive as request parameters, with [PHONE] replaced by
    // the digits, leading zero kept.
    const QString link = Url("/kobikom.test/call")
                         + QStringLiteral(R"({"ApiKey":"K1","phone":"[PHONE]","caller":"Ali Veli"})");
    EXPECT_EQ(genel.SanalSantralCagri(link, QStringLiteral("0555 111 22 33")), QStringLiteral("K-9"));
    EXPECT_EQ(Header("API"), "K1");
    EXPECT_EQ(seen.params, (std::map<std::string, std::string>{{"phone", "05551112233"}, {"caller", "Ali Veli"}}));
    EXPECT_EQ(seen.body.find("ApiKey"), std::string::npos);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("Kobikom telefon çağrısı isteği gönderildi.\r\n")));
    TOyGenelCmp::SetKobikomApiHost(previous);
}

// --- codings and small answers ---------------------------------------------------------------

TEST(HttpCodings, UrlAndFormCodings)
{
    // Sets code page 1254, which HttpEncode uses for non-ASCII letters: "ğİ" gives the two bytes
    // "%f0%dd" in lowercase hex. UrlEncode instead writes UTF-8 in uppercase hex.
    platform::SetAnsiCodePage(1254);
    struct Case
    {
        const char *what;
        const char16_t *text;
        const char *http;
        const char *url;
    } const cases[] = {
        {"a blank", u"a b", "a+b", "a%20b"},
        {"Turkish letters", u"ğİ", "%f0%dd", "%C4%9F%C4%B0"},
        {"the form coding's own characters", u"!$'()*-.@_", "!$'()*-.@_", "%21%24%27%28%29%2A%2D.%40%5F"},
        {"reserved characters", u"a/b?c=d&e", "a%2fb%3fc%3dd%26e", "a%2Fb%3Fc%3Dd%26e"},
        {"a percent sign", u"100%", "100%25", "100%25"},
        {"a decimal number", u"1.5", "1.5", "1.5"},
    };
    // Each case checks both encoders and that each decoder restores the original text.
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(TOyGenelCmp::HttpEncode(text), QLatin1String(c.http)) << c.what;
        EXPECT_EQ(TOyGenelCmp::UrlEncode(text), QLatin1String(c.url)) << c.what;
        EXPECT_EQ(TOyGenelCmp::HttpDecode(TOyGenelCmp::HttpEncode(text)), text) << c.what;
        EXPECT_EQ(TOyGenelCmp::UrlDecode(TOyGenelCmp::UrlEncode(text)), text) << c.what;
    }
    // HttpDecode turns '+' into a blank and reads "%%" as one '%'.
    EXPECT_EQ(TOyGenelCmp::HttpDecode(QStringLiteral("a+b%%c")), QStringLiteral("a b%c"));
    EXPECT_EQ(TOyGenelCmp::UrlDecode(QStringLiteral("a+b%20c")), QStringLiteral("a b c"));
    // Bytes that are not valid UTF-8 are decoded through the code page set above.
    EXPECT_EQ(TOyGenelCmp::UrlDecode(QStringLiteral("%F0%FD")), QStringLiteral("ğı")) << "not UTF-8: code page";
    // UrlDecode keeps a lone or malformed percent sequence as it stands, where HttpDecode raises.
    EXPECT_EQ(TOyGenelCmp::UrlDecode(QStringLiteral("100%")), QStringLiteral("100%"));
    EXPECT_EQ(TOyGenelCmp::UrlDecode(QStringLiteral("%zz")), QStringLiteral("%zz"));
}

// Positions count from zero and point at the '%'. A sequence cut short gives the "Error decoding"
// text; two characters that are not hex digits give "Invalid URL encoded character" quoting the
// three characters.
TEST(HttpCodings, HttpDecodeRaisesForBadSequences)
{
    struct Case
    {
        const char *text;
        const char *message;
    } const cases[] = {
        {"abc%4", "Error decoding URL style (%XX) encoded string at position 3"},
        {"%", "Error decoding URL style (%XX) encoded string at position 0"},
        {"a%zz", "Invalid URL encoded character (%zz) at position 1"},
        {"%4g", "Invalid URL encoded character (%4g) at position 0"},
    };
    for (const auto &c : cases) {
        try {
            TOyGenelCmp::HttpDecode(QLatin1String(c.text));
            ADD_FAILURE() << c.text;
        } catch (const platform::ConvertError &error) {
            EXPECT_EQ(error.Message(), QLatin1String(c.message)) << c.text;
        }
    }
}

TEST(JsonHelpers, ParseSimpleJsonAndJsonValue)
{
    // A flat object becomes "name=value" entries in the object's order.
    EXPECT_EQ(TOyGenelCmp::ParseSimpleJson(QStringLiteral(R"({"a":"1","b":"2"})")),
              QStringList({QStringLiteral("a=1"), QStringLiteral("b=2")}));
    // Paths use '.' for members and [i] for array items. Numbers come back as written, so "12.50"
    // keeps its zero; true comes back as "true". null, a missing member, an index past the end and
    // a step into a string all give an empty string. An object comes back as compact JSON text.
    const QString json = QStringLiteral(R"({"a":{"b":[1,{"c":"x"}]},"n":12.50,"t":true,"z":null,"s":"Şişli"})");
    struct Case
    {
        const char *name;
        const char16_t *value;
    } const cases[] = {
        {"s", u"Şişli"},     {"n", u"12.50"},  {"t", u"true"},      {"z", u""},
        {"a.b[1].c", u"x"},  {"a.b[0]", u"1"}, {"a.b[2]", u""},     {"a", u"{\"b\":[1,{\"c\":\"x\"}]}"},
        {"missing", u""},    {"s.x", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TOyGenelCmp::JsonValue(json, QLatin1String(c.name)), QString::fromUtf16(c.value)) << c.name;
    // Text that is not valid JSON gives an empty string rather than an error.
    EXPECT_EQ(TOyGenelCmp::JsonValue(QStringLiteral("{bozuk"), QStringLiteral("a")), QString());
}

TEST(SmallAnswers, IntegratorCodesAndServerHost)
{
    // Indexes 0 to 5 map to these codes, with 0 mapping to the empty code; any other index answers
    // the second argument unchanged.
    const char *codes[] = {"", "DTP", "EDM", "IZIBIZ", "QNB", "SUPER"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(TOyGenelCmp::EDevletEntegratorStr(i, QStringLiteral("önceki")), QLatin1String(codes[i])) << i;
    EXPECT_EQ(TOyGenelCmp::EDevletEntegratorStr(6, QStringLiteral("önceki")), QStringLiteral("önceki"));
    EXPECT_EQ(TOyGenelCmp::EDevletEntegratorStr(-1, QStringLiteral("önceki")), QStringLiteral("önceki"));

    testsupport::Application();
    TOyGenelCmp genel;
    const struct
    {
        const char *server;
        const char *host;
    } servers[] = {{"SERVER\\SQLEXPRESS", "SERVER"}, {"SERVER", "SERVER"}, {"", ""}, {"10.0.0.5\\A\\B", "10.0.0.5"}};
    for (const auto &c : servers) {
        genel.SetDBServer(QLatin1String(c.server));
        EXPECT_EQ(genel.KPServer(), QLatin1String(c.host)) << c.server;
    }
}

TEST(NetworkFacts, LocalAddressAgreesWithTheResolver)
{
    QProcess getent;
    // getent ahostsv4 lists the IPv4 addresses the resolver gives for the host name. The first
    // field of its last line is the expected address. waitForFinished also answers false when the
    // tool cannot be started, and the test is then skipped.
    getent.start(QStringLiteral("getent"), {QStringLiteral("ahostsv4"), QSysInfo::machineHostName()});
    if (!getent.waitForFinished(15000))
        GTEST_SKIP() << "getent is not available";
    const QStringList lines = QString::fromLocal8Bit(getent.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QString expected = lines.isEmpty() ? QString() : lines.last().section(u' ', 0, 0);
    EXPECT_EQ(TOyGenelCmp::GetLocalIP(), expected);

    // An empty MAC address is accepted. Otherwise it must be lowercase hex pairs joined by '-',
    // and it must equal the hardware address of one listed adapter written the same way.
    const QString mac = TOyGenelCmp::GetMACAddress();
    if (!mac.isEmpty()) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9a-f]{2}-){5}[0-9a-f]{2}$")).match(mac).hasMatch()) << str(mac);
        bool listed = false;
        for (const QNetworkInterface &adapter : QNetworkInterface::allInterfaces())
            listed = listed || adapter.hardwareAddress().toLower().replace(u':', u'-') == mac;
        EXPECT_TRUE(listed);
    }
}

TEST(WebTo, HandsTheAddressToTheDesktopsBrowser)
{
    testsupport::Application();
    UrlRecorder recorder;
    // Both schemes are routed to the recorder, so nothing is opened. The handlers are removed at
    // the end because they point at this local object.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    EXPECT_TRUE(TOyGenelCmp::WebTo(QStringLiteral("https://example.org/a?b=1")));
    EXPECT_TRUE(TOyGenelCmp::WebTo(QStringLiteral("www.example.org")));
    EXPECT_EQ(recorder.opened, QList<QUrl>({QUrl(QStringLiteral("https://example.org/a?b=1")),
                                            QUrl(QStringLiteral("http://www.example.org"))}));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

} // namespace

#include "OyGenelUHttpTest.moc"
