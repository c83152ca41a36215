#include "HelperOyWebApi.h"

#include "CryptoUtils.h"
#include "HelperOyCache.h"
#include "HelperOyUtils.h"

#include "DemoControlPanel.h"
#include "DemoWebApi.h"
#include "HttpClient.h"

#include "AppTestSupport.h"
#include "HttpTestSupport.h"
#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

namespace {

using Json = CompactJson::Json;
using namespace std::chrono_literals;

const QString kOpenssl = QStringLiteral("/usr/bin/openssl");

QByteArray utf16Le(const QString &text)
{
    // The cipher works on the UTF-16LE bytes of the text, so the oracle is fed the same bytes. The
    // default encoder flags write no byte-order mark.
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return encoder.encode(text);
}

// OpenSSL's command-line tool as the independent oracle of the cipher.
std::optional<QByteArray> openssl(const QStringList &arguments, const QByteArray &input)
{
    // Each wait is at most 20 s. A failure to start, a crash or a non-zero exit gives nullopt, so
    // the caller fails its assertion instead of comparing partial output.
    QProcess process;
    process.start(kOpenssl, arguments);
    if (!process.waitForStarted(20000))
        return std::nullopt;
    process.write(input);
    // Closing stdin tells openssl its input is complete. Without it the tool waits for more and
    // the finish wait times out.
    process.closeWriteChannel();
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// The base64 cipher text of text under password, as the openssl tool computes it: the
// key is the first 16 bytes of SHA-256 over the password's UTF-16LE bytes.
std::optional<QString> opensslEncrypt(const QString &text, const QString &password)
{
    const std::optional<QByteArray> digest = openssl({QStringLiteral("dgst"), QStringLiteral("-sha256"),
                                                      QStringLiteral("-binary")},
                                                     utf16Le(password));
    // A SHA-256 digest is 32 bytes, so any other size means the output was not the raw digest.
    if (!digest || digest->size() != 32)
        return std::nullopt;
    // -K and -iv take hex, so the key is the first 16 digest bytes as 32 hex digits. The IV is a
    // fixed run of zero digits, which makes the result repeatable. -a -A gives base64 on one line,
    // and trimmed drops the trailing newline.
    const std::optional<QByteArray> cipher =
        openssl({QStringLiteral("enc"), QStringLiteral("-aes-128-cbc"), QStringLiteral("-K"),
                 QString::fromLatin1(digest->left(16).toHex()), QStringLiteral("-iv"), QString(32, u'0'),
                 QStringLiteral("-a"), QStringLiteral("-A")},
                utf16Le(text));
    if (!cipher)
        return std::nullopt;
    return QString::fromLatin1(cipher->trimmed());
}

class HelperOyWebApiCipherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(kOpenssl))
            GTEST_SKIP() << "the openssl program (Debian package openssl) is not installed";
    }
};

struct CipherCase
{
    const char *what;
    QString text;
    QString password;
    int base64Length; // -1: not checked
};

TEST_F(HelperOyWebApiCipherTest, EncipheringAgreesWithOpenssl)
{
    // The lengths follow from block padding of UTF-16LE input. A is 2 bytes, padded to one 16-byte
    // block, which is 24 base64 characters. 12345678 is exactly 16 bytes, so a whole extra block
    // is added: 32 bytes, 44 characters.
    const CipherCase cases[] = {
        {"one character: one block", QStringLiteral("A"), QStringLiteral("key"), 24},
        {"16 plain bytes: a whole block of padding", QStringLiteral("12345678"), QStringLiteral("key"), 44},
        {"Turkish letters as UTF-16", QStringLiteral("Çözümleme Hatası"), QStringLiteral("Şifre"), -1},
        {"compact JSON command", QStringLiteral(R"({"KOMUT":"VERSIYON_LISTESI","REQUEST_ID":"{A}"})"),
         TUtils::WebServiceKey(), -1},
        {"long text", QString(1000, u'x'), QStringLiteral("p"), -1},
    };
    for (const CipherCase &c : cases) {
        const std::optional<QString> expected = opensslEncrypt(c.text, c.password);
        ASSERT_TRUE(expected) << c.what;
        const QString cipher = EncryptText(c.text, c.password);
        EXPECT_EQ(cipher, *expected) << c.what;
        if (c.base64Length >= 0)
            EXPECT_EQ(cipher.size(), c.base64Length) << c.what;
        EXPECT_EQ(EncryptText(c.text, c.password), cipher) << c.what << ": the fixed vector makes it repeatable";
        EXPECT_EQ(DecryptText(cipher, c.password), c.text) << c.what;
        // The TUtils wrappers and the hex pair are checked only as round trips, not against
        // openssl.
        EXPECT_EQ(TUtils::AES128_Decrypt(TUtils::AES128_Encrypt(c.text, c.password), c.password), c.text) << c.what;
        EXPECT_EQ(DecryptTextFromHex(EncryptTextToHex(c.text, c.password), c.password), c.text) << c.what;
    }
}

TEST_F(HelperOyWebApiCipherTest, DecipheringTrimsBlanksAndControlCharacters)
{
    // Blanks, a tab, a control character and CR LF sit on both sides. All of them vanish on
    // deciphering, so edge whitespace never survives a round trip.
    const QString padded = QStringLiteral(" \t\x01text\r\n ");
    const std::optional<QString> cipher = opensslEncrypt(padded, QStringLiteral("key"));
    ASSERT_TRUE(cipher);
    EXPECT_EQ(DecryptText(*cipher, QStringLiteral("key")), QStringLiteral("text"));
}

TEST(HelperOyWebApiCipher, FailuresOfTheCipher)
{
    const QString cipher = EncryptText(QStringLiteral("secret text"), QStringLiteral("right"));
    // Another key almost never leaves valid padding; when it does, the text is garbage.
    try {
        EXPECT_NE(DecryptText(cipher, QStringLiteral("wrong")), QStringLiteral("secret text"));
    } catch (const ECryptoError &) {
    }
    // Unlike DecryptText, the TUtils wrapper does not throw. For a wrong key it is only checked
    // for not giving the plain text, and for bad base64 it answers empty text.
    EXPECT_NE(TUtils::AES128_Decrypt(cipher, QStringLiteral("wrong")), QStringLiteral("secret text"));
    EXPECT_THROW(DecryptText(QStringLiteral("no base64!"), QStringLiteral("key")), ECryptoError);
    EXPECT_EQ(TUtils::AES128_Decrypt(QStringLiteral("no base64!"), QStringLiteral("key")), QString());
    // Ten base64 characters decode to fewer than 16 bytes, not a whole block, so deciphering
    // throws.
    EXPECT_THROW(DecryptText(cipher.left(10), QStringLiteral("right")), ECryptoError);

    // An empty password throws std::invalid_argument, whose message is checked word for word. The
    // empty-text cases after it show that empty input gives empty output without error.
    try {
        EncryptText(QStringLiteral("x"), QString());
        ADD_FAILURE() << "an empty password was accepted";
    } catch (const std::invalid_argument &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Şifre Boş Olamaz"));
    }
    EXPECT_THROW(DecryptText(cipher, QString()), std::invalid_argument);
    EXPECT_EQ(EncryptText(QString(), QStringLiteral("key")), QString());
    EXPECT_EQ(DecryptText(QString(), QStringLiteral("key")), QString());
}

TEST(HelperOyWebApiCipher, HexAndBase64)
{
    EXPECT_EQ(TextToHex(QStringLiteral("A")), QStringLiteral("41"));
    // Hex is read in pairs, and a lone trailing digit becomes a character of its own: 414 gives A
    // followed by code 4.
    EXPECT_EQ(HexToText(QStringLiteral("414")), QStringLiteral("A") + QChar(4));
    // The length is given because the bytes include a zero, where construction from the pointer
    // alone would stop.
    const QByteArray bytes("\x00\xff\x10 binary", 10);
    EXPECT_EQ(BytesToBase64(bytes), QString::fromLatin1(bytes.toBase64()));
    EXPECT_EQ(Base64ToBytes(BytesToBase64(bytes)), bytes);
    // A non-ASCII character is not base64 and raises ECryptoError.
    EXPECT_THROW(Base64ToBytes(QStringLiteral("Ağ==")), ECryptoError);
    // The key: 16 bytes, the same for the same password.
    EXPECT_EQ(DeriveAesKey(QStringLiteral("p")).size(), 16);
    EXPECT_EQ(DeriveAesKey(QStringLiteral("p")), DeriveAesKey(QStringLiteral("p")));
    EXPECT_NE(DeriveAesKey(QStringLiteral("p")), DeriveAesKey(QStringLiteral("q")));
}

TEST(HelperOyWebApiCipher, JsonEncryptAndDecrypt)
{
    const QString value = QStringLiteral(R"({"a":"Ağ","b":[1,2]})");
    // Json_Encrypt wraps the cipher text in an object under data, enciphered with the web-service
    // key when no key is given.
    const QString envelope = TUtils::Json_Encrypt(value);
    const std::optional<Json> parsed = CompactJson::Parse(envelope.toStdString());
    ASSERT_TRUE(parsed && parsed->is_object() && parsed->contains("data"));
    EXPECT_EQ(DecryptText(QString::fromStdString((*parsed)["data"].get<std::string>()), TUtils::WebServiceKey()), value);
    // Decrypt answers the JSON in compact form, so the expected value is the input rewritten by
    // CompactJson. A wrong key, an object without data, or text that is not JSON each give empty
    // text.
    EXPECT_EQ(TUtils::Json_Decrypt(envelope), QString::fromStdString(CompactJson::Write(*CompactJson::Parse(value.toStdString()))));
    EXPECT_EQ(TUtils::Json_Decrypt(TUtils::Json_Encrypt(value, QStringLiteral("own")), QStringLiteral("own")),
              TUtils::Json_Decrypt(envelope));
    EXPECT_EQ(TUtils::Json_Decrypt(envelope, QStringLiteral("other")), QString());
    EXPECT_EQ(TUtils::Json_Decrypt(QStringLiteral("{}")), QString());
    EXPECT_EQ(TUtils::Json_Decrypt(QStringLiteral("no json")), QString());
}

TEST(HelperOyWebApiWire, TheRequestBodyIsTheEnvelopeOfTheEncipheredCommand)
{
    // A command whose cipher text holds "/" shows that base64 goes in unescaped.
    Json command = Json{{"KOMUT", "VERSIYON_LISTESI"}};
    QByteArray body;
    // A counter field is changed until a body contains a slash, at most 64 tries. The assertion
    // below fails if none ever appears.
    for (int i = 0; i < 64 && !body.contains('/'); ++i) {
        command["N"] = i;
        body = NuvatoApiWire::RequestBody(command);
    }
    ASSERT_TRUE(body.contains('/'));
    ASSERT_TRUE(body.startsWith("{\"reqdata\":\"") && body.endsWith("\"}"));
    // 12 is the length of the {"reqdata":" prefix, and 14 adds the closing quote and brace,
    // leaving only the base64 text.
    const QString cipher = QString::fromLatin1(body.mid(12, body.size() - 14));
    EXPECT_EQ(DecryptText(cipher, TUtils::WebServiceKey()), QString::fromStdString(CompactJson::Write(command)));
    EXPECT_EQ(NuvatoApiWire::ReadRequest(body), command);
    EXPECT_EQ(NuvatoApiWire::ReadReply(QString::fromLatin1(NuvatoApiWire::ReplyBody(command))), command);
    // An envelope whose data does not decipher, and text that is not JSON, both read as no
    // request.
    EXPECT_FALSE(NuvatoApiWire::ReadRequest("{\"reqdata\":\"AAAA\"}"));
    EXPECT_FALSE(NuvatoApiWire::ReadRequest("not json"));
}

// --- the client against the demo web service ---------------------------------------------

// The demo web service on 127.0.0.1 over HTTPS with a certificate authority made for
// the test, which the client trusts.
class HelperOyWebApiTest : public testing::Test
{
protected:
    // The CA bundle is set before any client is made, and the service is mounted before the server
    // starts, so every request finds its routes.
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        m_certificates = testsupport::MakeCertificates(m_dir.path());
        platform::HttpClient::SetCaBundle(m_certificates.caFile);
        m_server = std::make_unique<testsupport::TestHttpServer>(m_certificates);
        m_service.Mount(m_server->server());
        m_server->Start();
    }

    void TearDown() override
    {
        m_service.SetFault(TDemoWebApi::Fault::None); // lets a held request go
        m_server.reset();
        // The bundle is process-wide, so it is cleared here rather than left for later tests.
        platform::HttpClient::SetCaBundle(QString());
    }

    std::unique_ptr<TNuvatoApiClient> client() const
    {
        auto result = std::make_unique<TNuvatoApiClient>();
        result->SetBaseUrl(m_server->Url(QString()));
        // The fault test lowers the second value to one second so that a held request ends
        // quickly.
        result->SetTimeouts(10s, 20s);
        return result;
    }

    QTemporaryDir m_dir;
    testsupport::TestCertificates m_certificates;
    TDemoWebApi m_service;
    std::unique_ptr<testsupport::TestHttpServer> m_server;
};

TEST_F(HelperOyWebApiTest, VersionListRoundTrip)
{
    const auto api = client();
    const TNuvatoApiResult result = api->NuvatoApiAppVersiyonlar();
    ASSERT_TRUE(result.Reply);
    EXPECT_TRUE(result.Success());
    EXPECT_EQ(result.Error.ErrorNo, 0);
    EXPECT_EQ((*result.Reply)["data"], m_service.Versions());
    // The service echoes the request's identifier: a GUID in registry form.
    const QString requestId = QString::fromStdString((*result.Reply)["request_id"].get<std::string>());
    // This matches uppercase hex groups of 8-4-4-4-12 inside braces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                    .match(requestId)
                    .hasMatch())
        << qPrintable(requestId);
    EXPECT_EQ(api->LastError().ErrorNo, 0);
    // Each call has its own identifier.
    const TNuvatoApiResult again = api->NuvatoApiAppVersiyonlar();
    ASSERT_TRUE(again.Success());
    // The identifiers are compared as JSON values, so two calls must not share one.
    EXPECT_NE((*again.Reply)["request_id"], (*result.Reply)["request_id"]);
}

TEST_F(HelperOyWebApiTest, CommandFieldsAndParametersReachTheService)
{
    const TNuvatoApiResult result =
        client()->NuvatoApiKontor(QStringLiteral("1234567890"), QStringLiteral("QCR9"), QStringLiteral("26.02.01"), true);
    ASSERT_TRUE(result.Success()) << qPrintable(result.Error.Message);
    const Json &data = (*result.Reply)["data"];
    EXPECT_EQ(data["VERGI_NO"], "1234567890");
    EXPECT_EQ(data["PROGRAM_KODU"], "QCR9");
    EXPECT_EQ(data["SURUM_NO"], "26.02.01");
}

struct FaultCase
{
    const char *what;
    TDemoWebApi::Fault fault;
    int errorNo;
    bool hasReply;
    const char *message; // nullptr: not checked
};

// gtest uses this to print a parameter in failure reports; without it the struct would print as
// raw bytes.
void PrintTo(const FaultCase &c, std::ostream *out)
{
    *out << c.what;
}

class HelperOyWebApiFaultTest : public HelperOyWebApiTest, public testing::WithParamInterface<FaultCase>
{
};

TEST_P(HelperOyWebApiFaultTest, EveryFailureReplyGivesItsNumber)
{
    const FaultCase &c = GetParam();
    m_service.SetFault(c.fault);
    const auto api = client();
    // With a one-second second timeout, the NoAnswer case ends as -202 without waiting twenty
    // seconds.
    api->SetTimeouts(10s, 1s);
    const TNuvatoApiResult result = api->NuvatoApiAppVersiyonlar();
    EXPECT_EQ(result.Error.ErrorNo, c.errorNo);
    EXPECT_EQ(api->LastError().ErrorNo, c.errorNo);
    EXPECT_EQ(api->LastError().Message, result.Error.Message);
    // hasReply separates failures found before any readable reply, where Reply is empty, from
    // failure replies the service did send.
    EXPECT_EQ(result.Reply.has_value(), c.hasReply);
    EXPECT_FALSE(result.Success());
    if (c.message)
        EXPECT_EQ(result.Error.Message, QString::fromUtf8(c.message));
    if (result.Reply) {
        EXPECT_EQ((*result.Reply)["success"], false);
        if (c.message)
            EXPECT_EQ(QString::fromStdString((*result.Reply).value("error_message", std::string())),
                      QString::fromUtf8(c.message));
    }
}

// A wrong request id gives -101 even though a reply arrived. An HTML page and a failure reply
// without text share -102, an error status gives -201, and no answer in time gives -202.
INSTANTIATE_TEST_SUITE_P(
    Faults, HelperOyWebApiFaultTest,
    testing::Values(FaultCase{"HtmlPage", TDemoWebApi::Fault::HtmlPage, -102, false, nullptr},
                    FaultCase{"ServerError", TDemoWebApi::Fault::ServerError, -201, false, nullptr},
                    FaultCase{"BadBase64", TDemoWebApi::Fault::BadBase64, -100, false, "Çözümleme Hatası"},
                    FaultCase{"WrongRequestId", TDemoWebApi::Fault::WrongRequestId, -101, true, "Yetkisiz istek !"},
                    FaultCase{"FailureWithoutText", TDemoWebApi::Fault::Failure, -102, true, ""},
                    FaultCase{"NoAnswerInTime", TDemoWebApi::Fault::NoAnswer, -202, false, nullptr}),
    [](const testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.what); });

TEST_F(HelperOyWebApiTest, AnUntrustedCertificateIsATlsFailure)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // This server's certificate comes from a different authority. The handshake fails before any
    // request reaches its service, so its RequestCount stays 0.
    testsupport::TestHttpServer stranger(testsupport::MakeCertificates(other.path(), QStringLiteral("stranger")));
    TDemoWebApi strangeService;
    strangeService.Mount(stranger.server());
    stranger.Start();
    const auto api = client();
    api->SetBaseUrl(stranger.Url(QString()));
    const TNuvatoApiResult result = api->NuvatoApiAppVersiyonlar();
    EXPECT_EQ(result.Error.ErrorNo, -203) << qPrintable(result.Error.Message);
    EXPECT_FALSE(result.Reply);
    EXPECT_EQ(strangeService.RequestCount(), 0);
}

TEST_F(HelperOyWebApiTest, NoServerIsAConnectionFailure)
{
    // The port comes from a server that has already been stopped, so nothing answers there.
    int port;
    {
        testsupport::TestHttpServer gone;
        gone.Start();
        port = gone.port();
    }
    const auto api = client();
    api->SetBaseUrl(QStringLiteral("https://127.0.0.1:%1").arg(port));
    const TNuvatoApiResult result = api->NuvatoApiAppVersiyonlar();
    EXPECT_EQ(result.Error.ErrorNo, -202) << qPrintable(result.Error.Message);
    EXPECT_FALSE(result.Reply);
}

TEST_F(HelperOyWebApiTest, WithoutKomutNothingIsSent)
{
    const auto api = client();
    // A command without KOMUT is refused before sending: no reply, no error number and no request
    // at the service.
    const TNuvatoApiResult result = api->NuvatoApiV1(Json{{"VERGI_NO", "1"}});
    EXPECT_FALSE(result.Reply);
    EXPECT_EQ(result.Error.ErrorNo, 0);
    EXPECT_EQ(m_service.RequestCount(), 0);
}

TEST_F(HelperOyWebApiTest, EachClientKeepsItsOwnLastFailure)
{
    // Two clients on two threads at once: one fails, one succeeds; neither sees the
    // other's outcome.
    const auto failing = client();
    // An unknown path under the working server answers an error status (-201), while the other
    // client's call succeeds.
    failing->SetBaseUrl(m_server->Url(QString()) + QStringLiteral("/nowhere"));
    const auto working = client();
    TNuvatoApiResult failed;
    TNuvatoApiResult succeeded;
    {
        testsupport::ThreadGroup threads;
        threads.Start([&] { failed = failing->NuvatoApiAppVersiyonlar(); });
        threads.Start([&] { succeeded = working->NuvatoApiAppVersiyonlar(); });
    }
    // The results are read only after the thread group has gone out of scope.
    EXPECT_EQ(failed.Error.ErrorNo, -201);
    EXPECT_EQ(failing->LastError().ErrorNo, -201);
    EXPECT_TRUE(succeeded.Success());
    EXPECT_EQ(working->LastError().ErrorNo, 0);
}

TEST_F(HelperOyWebApiTest, TheWindowKeepsProcessingEventsDuringACall)
{
    m_service.SetFault(TDemoWebApi::Fault::NoAnswer);
    bool timerFired = false;
    // The timer lets the held request go: only a main thread that serves its events
    // while it waits gets the answer.
    QTimer::singleShot(50, [&] {
        timerFired = true;
        m_service.SetFault(TDemoWebApi::Fault::None);
    });
    const TNuvatoApiResult result = client()->NuvatoApiAppVersiyonlar();
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(result.Success()) << qPrintable(result.Error.Message);
}

TEST_F(HelperOyWebApiTest, CancelEndsARunningCall)
{
    m_service.SetFault(TDemoWebApi::Fault::NoAnswer);
    const auto api = client();
    // Cancel runs from the main thread's event loop while the call waits, and the call ends with
    // -999 and no reply.
    QTimer::singleShot(50, [&api] { api->Cancel(); });
    const TNuvatoApiResult result = api->NuvatoApiAppVersiyonlar();
    EXPECT_EQ(result.Error.ErrorNo, -999);
    EXPECT_FALSE(result.Reply);
}

TEST_F(HelperOyWebApiTest, BaseCallMarksAnUnreadableReply)
{
    m_service.SetFault(TDemoWebApi::Fault::BadBase64);
    // NuvatoApiBase takes a full address and the command. An undecipherable reply comes back as a
    // failure object carrying error_id -100 and its message, and the number is also recorded.
    const TNuvatoApiResult result =
        client()->NuvatoApiBase(m_server->Url(TNuvatoApiClient::kApiPath), Json{{"KOMUT", "VERSIYON_LISTESI"}});
    ASSERT_TRUE(result.Reply);
    EXPECT_EQ((*result.Reply)["success"], false);
    EXPECT_EQ((*result.Reply)["error_id"], -100);
    EXPECT_EQ((*result.Reply)["error_message"], "Çözümleme Hatası");
    EXPECT_EQ(result.Error.ErrorNo, -100);
}

TEST_F(HelperOyWebApiTest, BaseCallDoesNotCheckTheReply)
{
    // A failure reply without request id comes back as it is, with no failure recorded.
    const TNuvatoApiResult result =
        client()->NuvatoApiBase(m_server->Url(TNuvatoApiClient::kApiPath), Json{{"KOMUT", "UNKNOWN"}});
    ASSERT_TRUE(result.Reply);
    EXPECT_EQ((*result.Reply)["success"], false);
    EXPECT_EQ((*result.Reply)["error_message"], "Unknown command");
    EXPECT_EQ(result.Error.ErrorNo, 0);
}

TEST(HelperOyWebApiSettings, TheAddressComesFromTheEnvironmentThenTheSettings)
{
    // The variable is saved and put back only if it was set, and the settings entry is removed at
    // the end.
    const QByteArray saved = qgetenv("NUVATO_WEBAPI_URL");
    qunsetenv("NUVATO_WEBAPI_URL");
    SettingsCache()->AddOrSet(TNuvatoApiClient::kUrlSettingKey, QStringLiteral("https://settings.example:1/"));
    // A trailing slash in the setting is dropped from the base address.
    EXPECT_EQ(TNuvatoApiClient::DefaultBaseUrl(), QStringLiteral("https://settings.example:1"));
    qputenv("NUVATO_WEBAPI_URL", "https://env.example:2");
    // The environment wins over the setting, and a new client starts from the same default.
    EXPECT_EQ(TNuvatoApiClient::DefaultBaseUrl(), QStringLiteral("https://env.example:2"));
    EXPECT_EQ(TNuvatoApiClient().BaseUrl(), QStringLiteral("https://env.example:2"));
    SettingsCache()->Remove(TNuvatoApiClient::kUrlSettingKey);
    qunsetenv("NUVATO_WEBAPI_URL");
    // With neither source set, a built-in https address is used.
    EXPECT_TRUE(TNuvatoApiClient::DefaultBaseUrl().startsWith(QStringLiteral("https://")));
    if (!saved.isEmpty())
        qputenv("NUVATO_WEBAPI_URL", saved);
}

// --- the local control-panel service and the plain GET -------------------------------------

TEST(HelperOyWebApiLocal, KpApiSpeaksPlainHttpToTheLocalService)
{
    testsupport::Application();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TDemoControlPanel panel(folder.path());
    testsupport::TestHttpServer server;
    panel.Mount(server.server());
    server.Start();
    TNuvatoApiClient api;
    // Parameters are a flat list of name and value pairs. The last name has no value and reaches
    // the service as null, while text, integer, real and bool keep their JSON types.
    const TNuvatoApiResult result =
        api.KpApi(QStringLiteral("DURUM"),
                  {QStringLiteral("TEXT"), QStringLiteral("Ağ"), QStringLiteral("NUMBER"), 42, QStringLiteral("REAL"),
                   2.5, QStringLiteral("FLAG"), true, QStringLiteral("LONELY")},
                  quint16(server.port()));
    ASSERT_TRUE(result.Success()) << qPrintable(result.Error.Message);
    const Json &data = (*result.Reply)["data"];
    EXPECT_EQ(data["KOMUT"], "DURUM");
    EXPECT_EQ(CompactJson::Write(data["PARAMS"]),
              R"({"TEXT":"A\u011f","NUMBER":42,"REAL":2.5,"FLAG":true,"LONELY":null})");
}

TEST(HelperOyWebApiLocal, StrGetHttpAnswersTheBodyOrEmptyText)
{
    testsupport::Application();
    testsupport::TestHttpServer server;
    server.server().Get("/text", [](const httplib::Request &, httplib::Response &response) {
        // The body starts with a UTF-8 byte-order mark, which the expected text lacks, so
        // StrGetHttp must strip it.
        response.set_content("\xEF\xBB\xBF{\"qcrsetup\":\"26.03.01\",\"name\":\"A\xC4\x9F\"}", "application/json");
    });
    server.server().Get("/moved", [](const httplib::Request &, httplib::Response &response) {
        response.set_redirect("/text");
    });
    server.Start();
    const QString expected = QStringLiteral("{\"qcrsetup\":\"26.03.01\",\"name\":\"Ağ\"}");
    EXPECT_EQ(TUtils::StrGetHttp(server.Url(QStringLiteral("/text"))), expected);
    // A redirect is followed to the same body, and a 404 gives empty text, not the error page.
    EXPECT_EQ(TUtils::StrGetHttp(server.Url(QStringLiteral("/moved"))), expected);
    EXPECT_EQ(TUtils::StrGetHttp(server.Url(QStringLiteral("/missing"))), QString());
    // From a worker the same, and no window is opened there.
    QString fromWorker = QStringLiteral("unset");
    testsupport::RunInThread([&] { fromWorker = TUtils::StrGetHttp(server.Url(QStringLiteral("/missing"))); });
    EXPECT_EQ(fromWorker, QString());
    testsupport::RunInThread([&] { fromWorker = TUtils::StrGetHttp(server.Url(QStringLiteral("/text"))); });
    EXPECT_EQ(fromWorker, expected);
}

// A failed exchange reaches the user in our Turkish words, whatever libcurl said.
TEST(RequestFailureText, SaysEachFailureInTurkish)
{
    using Kind = platform::HttpError::Kind;
    struct Case
    {
        Kind kind;
        const char *text;
    };
    const Case cases[] = {
        {Kind::Resolve, "Sunucunun adresi bulunamadı."},
        {Kind::Connect, "Sunucuya bağlanılamadı."},
        {Kind::Timeout, "Sunucu zamanında yanıt vermedi."},
        {Kind::Tls, "Sunucunun güvenlik sertifikası doğrulanamadı."},
        {Kind::Cancelled, "İstek iptal edildi."},
        {Kind::Write, "Sunucudan gelen veri kaydedilemedi."},
        {Kind::Protocol, "Sunucudan gelen yanıt okunamadı."},
    };
    // Each kind maps to its own text whatever libcurl message is passed. Any other exception reads
    // as the protocol text.
    for (const Case &c : cases)
        EXPECT_EQ(RequestFailureText(platform::HttpError(c.kind, QStringLiteral("Could not resolve host: x"))),
                  QString::fromUtf8(c.text));
    EXPECT_EQ(RequestFailureText(std::runtime_error("parse error")), QStringLiteral("Sunucudan gelen yanıt okunamadı."));
}

// StrGetHttp of an address that answers 404: empty text, the cause kept for the log.
TEST(RequestFailureText, AnErrorStatusIsRecordedWithItsCause)
{
    testsupport::TestHttpServer server;
    server.Start();
    // This clears any failure left by earlier requests, so the one taken next belongs to this
    // request.
    TakeRequestFailure();
    EXPECT_EQ(TUtils::StrGetHttp(server.Url(QStringLiteral("/missing.json"))), QString());
    const QString cause = TakeRequestFailure();
    EXPECT_TRUE(cause.contains(QStringLiteral("HTTP 404"))) << qPrintable(cause);
    EXPECT_TRUE(cause.contains(QStringLiteral("/missing.json"))) << qPrintable(cause);
    EXPECT_EQ(TakeRequestFailure(), QString()) << "taken once";
}

} // namespace
