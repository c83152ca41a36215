/*
 * Integration tests of TOyGenelCmp's web API calls against a local HTTP server. The fixture's
 * handler stores each request's Content-Type and decoded DATA field under a mutex. It replies with
 * the status the test chose and either the encoded reply text or, when m_rawReply is set, that raw
 * body. SetUp gives the component the server's port and a user name, so login and document calls
 * build their address and body from these. A hold flag freezes the handler to force a time-out,
 * and TearDown releases it.
 */
#include "OyGenelU.h"

#include "HttpClient.h"
#include "HttpTestSupport.h"
#include "PythonTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// An ERP server on 127.0.0.1: records every decoded request and answers the base64 of
// the reply the test set.
class WebApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler runs on the server's thread, so every shared member it touches is guarded by
        // m_mutex.
        m_server.server().Post("/", [this](const httplib::Request &req, httplib::Response &res) {
            std::unique_lock lock(m_mutex);
            m_contentTypes << QString::fromStdString(req.get_header_value("Content-Type"));
            m_requests << QString::fromUtf8(QByteArray::fromBase64(QByteArray::fromStdString(req.get_param_value("DATA"))));
            if (m_hold) {
                // While held, the handler waits without setting a response; the wait releases the
                // mutex, so Release can take it and clear m_hold.
                m_released.wait(lock, [this] { return !m_hold; });
                return;
            }
            res.status = m_status;
            res.set_content(m_rawReply.isEmpty() ? m_reply.toUtf8().toBase64().toStdString() : m_rawReply.toStdString(),
                            "text/plain");
        });
        m_server.Start();
        // The instance name after the backslash does not reach the address (see the Addresses
        // test); the port comes from Server_UpdatePort.
        genel.SetDBServer(QStringLiteral("127.0.0.1\\SQLEXPRESS"));
        genel.Server_UpdatePort = QString::number(m_server.port());
        genel.SetLoginUserName(QStringLiteral("ayse"));
    }
    // Releasing a held handler before teardown keeps the server from being stopped while a thread
    // is still blocked on m_released.
    void TearDown() override { Release(); }

    void Reply(const QString &text, int status = 200)
    {
        std::lock_guard lock(m_mutex);
        m_reply = text;
        m_status = status;
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_hold = false;
        }
        // Notifies after the lock is dropped; the waiting handler rechecks m_hold under the mutex,
        // so the order cannot lose the wake-up.
        m_released.notify_all();
    }
    QStringList Requests()
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy, so the caller can read it while the server thread may still append.
        return m_requests;
    }

    testsupport::TestHttpServer m_server;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_hold = false;
    QStringList m_requests, m_contentTypes;
    QString m_reply;
    QByteArray m_rawReply;
    int m_status = 200;
    platform::HttpClient http;
    TOyGenelCmp genel;
};

TEST_F(WebApiTest, LoginRepliesAndPasswordForms)
{
    // The result is the text after "1|". A refusal, a bare 1, "1|" or an empty reply all give
    // empty text while SDK_LastError stays empty, so these count as answers, not transport
    // failures.
    const struct
    {
        const char *what;
        const char16_t *reply;
        const char16_t *expected;
    } replies[] = {
        {"accepted", u"1|TRS-9ğ", u"TRS-9ğ"},
        {"one_alone", u"1", u""},
        {"one_and_separator", u"1|", u""},
        {"refused", u"0|Kullanıcı yok", u""},
        {"empty", u"", u""},
    };
    genel.LoginUserPass = QStringLiteral("parola");
    for (const auto &c : replies) {
        SCOPED_TRACE(c.what);
        Reply(QString::fromUtf16(c.reply));
        EXPECT_EQ(genel.SDK_Login(http), QString::fromUtf16(c.expected));
        EXPECT_TRUE(genel.SDK_LastError().isEmpty());
    }
    ASSERT_FALSE(Requests().isEmpty());
    EXPECT_EQ(m_contentTypes.first(), QStringLiteral("application/x-www-form-urlencoded"));

    // The password's MD5 over its code page 1254 bytes, upper-case; 32 characters go as they are.
    ASSERT_TRUE(testsupport::HasPython());
    // Python's hashlib computes the expected digests on its own: the first word is for the cp1254
    // password, the second for the empty one.
    const auto md5 = testsupport::RunPython(QStringLiteral(
        "import hashlib,sys; print(hashlib.md5('şifre'.encode('cp1254')).hexdigest().upper(), "
        "hashlib.md5(b'').hexdigest().upper())"));
    ASSERT_TRUE(md5);
    const QStringList digests = QString::fromLatin1(*md5).trimmed().split(u' ');
    const struct
    {
        QString password;
        QString sent;
        quint8 selector;
        const char *devPass;
    } logins[] = {
        {QString::fromUtf16(u"şifre"), digests.value(0), 0, "4E9A2"},
        {QString(), digests.value(1), 1, "B71C5"},
        {QStringLiteral("0123456789abcdef&=0123456789ABCD"), QStringLiteral("0123456789abcdef&=0123456789ABCD"), 7,
         "0D3F8"},
    };
    // Each login changes the password and the dev-pass selector. The body must carry the digest,
    // or the 32-character password exactly as typed, with & and = left unescaped in the decoded
    // text.
    for (const auto &c : logins) {
        genel.LoginUserPass = c.password;
        genel.SetSDK_DevPassSelector(c.selector);
        Reply(QStringLiteral("1|x"));
        genel.SDK_Login(http);
        EXPECT_EQ(Requests().last(), QStringLiteral("command=wlogin&username=ayse&password=%1&devCode=KX73958&devPass=%2")
                                         .arg(c.sent, QLatin1String(c.devPass)));
    }
}

TEST_F(WebApiTest, DocumentRequestsAndReplies)
{
    // CRLF pairs in the XML become a single blank, while a lone LF or CR and the characters & and
    // = are sent unchanged.
    const QString xml = QString::fromUtf16(u"<Fatura>\r\n<Ad>A&B=Çİ</Ad>\n<X/>\r</Fatura>");
    Reply(QString::fromUtf16(u"Kayıt tamam"));
    using Call = QString (TOyGenelCmp::*)(platform::HttpClient &, const QString &, const QString &, const QString &,
                                          const QString &);
    // All ten document calls share one signature, so a table of member pointers drives them
    // through the same checks.
    const struct
    {
        Call call;
        const char *command;
    } documents[] = {
        {&TOyGenelCmp::SDK_FaturaKaydet, "postxml_fatura"},   {&TOyGenelCmp::SDK_FaturaIptal, "postxml_faturaiptal"},
        {&TOyGenelCmp::SDK_SiparisKaydet, "postxml_siparis"}, {&TOyGenelCmp::SDK_StokKaydet, "postxml_stok"},
        {&TOyGenelCmp::SDK_IrsaliyeKaydet, "postxml_irsaliye"},
        {&TOyGenelCmp::SDK_IrsaliyeIptal, "postxml_irsaliyeiptal"},
        {&TOyGenelCmp::SDK_CariKaydet, "postxml_cari"},       {&TOyGenelCmp::SDK_CariHrKaydet, "postxml_carihrk"},
        {&TOyGenelCmp::SDK_CariHrkIptal, "postxml_carihrkiptal"}, {&TOyGenelCmp::SDK_TeklifKaydet, "postxml_teklif"},
    };
    for (const auto &d : documents) {
        SCOPED_TRACE(d.command);
        EXPECT_EQ((genel.*d.call)(http, QStringLiteral("T1"), xml, QStringLiteral("01"), QStringLiteral("2026")),
                  QString::fromUtf16(u"Kayıt tamam"));
        EXPECT_EQ(Requests().last(),
                  QStringLiteral("&tpwd=T1&command=%1&sirketKodu=01&calismaYili=2026&xmlValue=%2&")
                      .arg(QLatin1String(d.command), QString::fromUtf16(u"<Fatura> <Ad>A&B=Çİ</Ad>\n<X/>\r</Fatura>")));
    }
    // The balance query adds the filter, the field list and XMLCData=1. Logout sends tPwd with a
    // capital P, while document requests send tpwd.
    EXPECT_EQ(genel.SDK_CariBakiyeleri(http, QStringLiteral("T1"), QStringLiteral("01"), QStringLiteral("2026"),
                                       QStringLiteral("BAKIYE>0"), QStringLiteral("KOD,ADI")),
              QString::fromUtf16(u"Kayıt tamam"));
    EXPECT_EQ(Requests().last(), QStringLiteral("&tpwd=T1&command=get_caribakiyeler&sirketKodu=01&calismaYili=2026"
                                                "&ekSart=BAKIYE>0&fieldList=KOD,ADI&XMLCData=1&"));
    Reply(QStringLiteral("bye"));
    EXPECT_EQ(genel.SDK_Logout(http, QStringLiteral("T1")), QStringLiteral("bye"));
    EXPECT_EQ(Requests().last(), QStringLiteral("command=wlogout&tPwd=T1"));
}

TEST_F(WebApiTest, FailedExchangesAnswerEmptyText)
{
    // An error status, and a reply that is no base64.
    Reply(QStringLiteral("x"), 500);
    // A 500 status must give empty text, with the status code appearing in SDK_LastError.
    EXPECT_EQ(genel.SDK_FaturaKaydet(http, QStringLiteral("T"), QStringLiteral("<x/>"), QStringLiteral("1"),
                                     QStringLiteral("2")),
              QString());
    EXPECT_TRUE(genel.SDK_LastError().contains(QStringLiteral("500"))) << genel.SDK_LastError().toStdString();
    Reply(QString());
    // m_rawReply skips the encoding, so the client receives a body it cannot decode. It is cleared
    // afterwards so later replies are encoded again.
    m_rawReply = "not*base64";
    EXPECT_EQ(genel.SDK_Logout(http, QStringLiteral("T")), QString());
    EXPECT_FALSE(genel.SDK_LastError().isEmpty());
    m_rawReply.clear();

    // A server that does not answer within the time-out.
    {
        std::lock_guard lock(m_mutex);
        m_hold = true;
    }
    // The handler is held, so this direct send with 1 as its last argument gets no answer and must
    // return empty text with an error set.
    EXPECT_EQ(genel._SDK_HttpMessage(http, QStringLiteral("command=x"), HTTP_POST, 1), QString());
    EXPECT_FALSE(genel.SDK_LastError().isEmpty());
    Release();

    // A dead server: never the request's own base64 as a reply.
    m_server.Stop();
    // With the server stopped, login and document calls must return empty text and report an
    // error.
    EXPECT_EQ(genel.SDK_Login(http), QString());
    EXPECT_FALSE(genel.SDK_LastError().isEmpty());
    EXPECT_EQ(genel.SDK_FaturaKaydet(http, QStringLiteral("T"), QStringLiteral("<x/>"), QStringLiteral("1"),
                                     QStringLiteral("2")),
              QString());
    EXPECT_FALSE(genel.SDK_LastError().isEmpty());
}

TEST(OyGenelUWebApi, Addresses)
{
    TOyGenelCmp genel;
    genel.SetDBServer(QStringLiteral("SUNUCU\\SQLEXPRESS"));
    genel.Server_UpdatePort = QStringLiteral("8585");
    // POST goes to the bare root on the host and port; GET goes to getdata.html with a trailing
    // "?" so a query can follow.
    EXPECT_EQ(genel._SDK_GetLinkOrj(HTTP_POST), QStringLiteral("http://SUNUCU:8585/"));
    EXPECT_EQ(genel._SDK_GetLinkOrj(HTTP_GET), QStringLiteral("http://SUNUCU:8585/getdata.html?"));
}

} // namespace
