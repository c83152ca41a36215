/*
 * Checks the phone, SMS text, mail, SMS sending and template helpers of TOyGenelCmp. Phone and
 * text tests use a temporary program folder and an optional smsayar.txt settings file. Mail tests
 * run an aiosmtpd server in a Python child process through SmtpServer, send with OtmMailGonder,
 * and read what arrived back through Python's email package. SMS sending tests copy the built
 * smsserver tool into a tool folder and choose its answer with a mode file. The template test
 * fills markers from two in-memory tables.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "FileSearch.h"
#include "FileTestSupport.h"
#include "HelperOyUtils.h"
#include "HttpClient.h"
#include "MemTable.h"
#include "HttpTestSupport.h"
#include "LazyLibraryTestSupport.h"
#include "PythonTestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

// --- numbers, texts and addresses --------------------------------------------------

class SmsTextTest : public ::testing::Test
{
protected:
    // Points the program path into the temporary folder, where AllowLongMessages also writes
    // smsayar.txt.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        TUtils::Folder()->SetExePath(m_dir.filePath(QStringLiteral("program")));
    }
    // Writes a CR LF settings file with an unrelated first line and KARAKTERSAYISISERBEST set to
    // the given value; only the exact value True turns long messages on.
    void AllowLongMessages(const char *value)
    {
        ASSERT_TRUE(testsupport::WriteFileBytes(m_dir.filePath(QStringLiteral("smsayar.txt")),
                                                QByteArray("X=1\r\nKARAKTERSAYISISERBEST=") + value + "\r\n"));
    }
    QTemporaryDir m_dir;
    TOyGenelCmp genel;
};

// With no language file the interface is Turkish. A mobile number, with or without a leading 0 or
// +90, is formatted as country, operator and subscriber parts joined by '-'. A landline, an empty
// or blank string, or too few or too many digits gives twelve '?'.
TEST_F(SmsTextTest, CepTelKontrolUnderTheTurkishInterface)
{
    const struct
    {
        const char *input;
        const char *expected;
    } cases[] = {
        {"0532 123 45 67", "90-532-1234567"}, {"532-123-4567", "90-532-1234567"},
        {"+90 532 123 45 67", "90-532-1234567"}, {"0212 123 45 67", "????????????"},
        {"", "????????????"},                 {"   ", "????????????"},
        {"05321", "????????????"},            {"0532 123 45 678", "????????????"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(genel.CepTelKontrol(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected)) << c.input;
    // CepTelKontrolInt with a country code gives the same digits without dashes; a blank input
    // comes back unchanged.
    EXPECT_EQ(TOyGenelCmp::CepTelKontrolInt(QStringLiteral("0532 123 45 67"), QStringLiteral("90")),
              QStringLiteral("905321234567"));
    EXPECT_EQ(TOyGenelCmp::CepTelKontrolInt(QStringLiteral("  "), QStringLiteral("90")), QStringLiteral("  "));
}

TEST_F(SmsTextTest, OtherInterfacesKeepTheDigits)
{
    const QString file = m_dir.filePath(QStringLiteral("english.lng"));
    // A language file that maps karakter to characters makes TurkceAraYuz false, and the counter's
    // words are then taken from it.
    ASSERT_TRUE(testsupport::WriteFileBytes(file, "header\r\nkarakter=characters\r\n"));
    TFileSearch search;
    search.SetFilename(file);
    genel.SetFileSearch(&search);
    ASSERT_FALSE(genel.TurkceAraYuz());
    // Outside the Turkish interface only the digits are kept, of any country; text without digits
    // still gives twelve '?'.
    EXPECT_EQ(genel.CepTelKontrol(QStringLiteral("+44 7700 900123")), QStringLiteral("447700900123"));
    EXPECT_EQ(genel.CepTelKontrol(QStringLiteral("abc")), QStringLiteral("????????????"));
    AllowLongMessages("True");
    EXPECT_EQ(genel.SmsMemoLabelCaption(QString(10, u'x'), false), QStringLiteral("10 characters 1 SMS"))
        << "the counter's words are translated";
    // Detaches the local TFileSearch before it goes out of scope.
    genel.SetFileSearch(nullptr);
}

TEST_F(SmsTextTest, CepTelHarfDuzeltAndCounter)
{
    // Turkish letters become ASCII, and double quotes, angle brackets, tabs and apostrophes become
    // blanks. A lone '&' becomes "&#38;", while an existing "&#38;" is left as it is.
    EXPECT_EQ(TOyGenelCmp::CepTelHarfDuzelt(QString::fromUtf16(u"Çağrı \"İŞ\" <a>&#38; & ü\tö'")),
              QStringLiteral("Cagri  IS   a &#38; &#38; u o "));
    EXPECT_EQ(TOyGenelCmp::CepTelHarfDuzelt(QString()), QString());

    const QString text(150, u'x');
    // With the second argument true, the count is 66 more than the text's length. Without long
    // messages, 150 characters are counted as 216 and shown as 160 − 216 = −56.
    EXPECT_EQ(genel.SmsMemoLabelCaption(text, true), QStringLiteral("-56/160")) << "no settings file";
    AllowLongMessages("True");
    EXPECT_TRUE(genel.UzunSmsAktif());
    // With long messages on, the same 216 characters are shown as a count and the number of SMS
    // they need: 2.
    EXPECT_EQ(genel.SmsMemoLabelCaption(text, true), QStringLiteral("216 karakter 2 SMS"));
    // Exactly 160 characters with the second argument false fit in one SMS.
    EXPECT_EQ(genel.SmsMemoLabelCaption(QString(160, u'x'), false), QStringLiteral("160 karakter 1 SMS"));
    AllowLongMessages("true");
    EXPECT_FALSE(genel.UzunSmsAktif()) << "only the exact value True";
}

// Addresses are separated by ';', and one trailing ';' is allowed but an empty item between two is
// not. A one-letter top-level part and a trailing dot pass. Non-ASCII letters, blanks, brackets, a
// second '@', an empty local part or a missing dot all fail.
TEST(OyGenelUMail, ValidateEMail)
{
    const struct
    {
        const char16_t *list;
        bool valid;
    } cases[] = {
        {u"a@b.com;c@d.org", true},   {u"a@b.com;", true},          {u"a@b.com;;c@d.org", false},
        {u"a@b.com.", true},          {u"", false},                 {u"a b@c.com", false},
        {u"@b.com", false},           {u"a@", false},               {u"a@b@c.com", false},
        {u"a@.com", false},           {u"a@com.", false},           {u"a@bcom", false},
        {u"ayşe@b.com", false},       {u"aı@b.com", false},         {u"a@b.com;Ş@c.com", false},
        {u"a(x)@b.com", false},       {u"a@b.c", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TOyGenelCmp::ValidateEMail(QString::fromUtf16(c.list)), c.valid) << QString::fromUtf16(c.list).toStdString();
}

// --- mail through a real SMTP server ---------------------------------------------------

// aiosmtpd on 127.0.0.1: with STARTTLS required and AUTH (user "ali", password
// "parola") or plain with AUTH offered. Each message lands in a file with its envelope.
class SmtpServer
{
public:
    // Starts the Python server and waits up to 20 seconds for its "READY <port>" line; answers
    // false if the line never comes or the port is not positive. The handler writes the envelope
    // JSON, then writes the message to a .tmp file and renames it. So MessageFile exists only once
    // a message arrived complete.
    bool Start(const QString &folder, const testsupport::TestCertificates &certs, bool tls)
    {
        m_out = QDir(folder).filePath(QStringLiteral("message.eml"));
        static const char *script = R"PY(
import asyncio, json, os, socket, ssl, sys
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword
out, cert, key, mode = sys.argv[1:5]
class Handler:
    async def handle_DATA(self, server, session, envelope):
        with open(out + '.json', 'w') as f:
            json.dump({'from': envelope.mail_from, 'rcpt': envelope.rcpt_tos,
                       'auth': bool(session.authenticated), 'tls': session.ssl is not None}, f)
        with open(out + '.tmp', 'wb') as f:
            f.write(envelope.original_content)
        os.rename(out + '.tmp', out)
        return '250 OK'
def check(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login == b'ali' and data.password == b'parola'
    return AuthResult(success=ok, handled=False)
# Held (bound, not listening) until the server listens on it, so that no parallel test's
# bind to port 0 takes it meanwhile; asyncio's server sets SO_REUSEADDR as well.
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', 0)); port = s.getsockname()[1]
ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH); ctx.load_cert_chain(cert, key)
kw = dict(authenticator=check)
if mode == 'tls':
    kw.update(tls_context=ctx, require_starttls=True, auth_require_tls=True)
else:
    kw.update(auth_require_tls=False)
c = Controller(Handler(), hostname='127.0.0.1', port=port, **kw)
c.start()
s.close()
print('READY', port, flush=True)
sys.stdin.read()
c.stop()
)PY";
        m_process = std::make_unique<QProcess>();
        m_process->start(testsupport::PythonPath(),
                         {QStringLiteral("-c"), QString::fromLatin1(script), m_out, certs.certFile, certs.keyFile,
                          tls ? QStringLiteral("tls") : QStringLiteral("plain")});
        QDeadlineTimer deadline(20000);
        QByteArray line;
        // waitForReadyRead answers false on timeout or when the child exits, which ends the wait
        // early.
        while (!deadline.hasExpired() && !line.contains('\n')) {
            if (!m_process->waitForReadyRead(int(deadline.remainingTime())))
                break;
            line += m_process->readAllStandardOutput();
        }
        if (!line.startsWith("READY "))
            return false;
        // The port follows the six characters of "READY ".
        m_port = line.mid(6).trimmed().toInt();
        return m_port > 0;
    }
    ~SmtpServer()
    {
        if (m_process) {
            m_process->closeWriteChannel(); // the server stops at the end of its input
            // If the server does not stop within 10 seconds it is killed, then waited for again.
            if (!m_process->waitForFinished(10000))
                m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    int Port() const { return m_port; }
    QString MessageFile() const { return m_out; }
    // Answers an empty object when no message arrived, because the JSON file is then missing.
    QJsonObject Envelope() const
    {
        return QJsonDocument::fromJson(testsupport::ReadFileBytes(m_out + QStringLiteral(".json"))).object();
    }

private:
    std::unique_ptr<QProcess> m_process;
    QString m_out;
    int m_port = 0;
};

// What Python's email parser makes of the message: headers decoded, the text parts,
// each attachment's name, type and bytes (hex), and the content types in order.
std::optional<QJsonObject> ParsedMail(const QString &file)
{
    // The script prints one JSON object; RunPython answers nothing if Python fails, and the caller
    // then gets std::nullopt. Attachment bytes are hex so binary data survives JSON.
    const auto out = testsupport::RunPython(QStringLiteral(R"PY(
import email, email.policy, json, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
r = {'subject': str(m['subject']), 'from': str(m['from']), 'to': str(m['to']), 'reply': str(m['reply-to']),
     'headers': [k.lower() for k in m.keys()], 'types': [p.get_content_type() for p in m.walk()],
     'plain': [], 'html': [], 'files': []}
for p in m.walk():
    if p.get_filename():
        r['files'].append([p.get_filename(), p.get_content_type(), p.get_payload(decode=True).hex()])
    elif p.get_content_type() == 'text/plain':
        r['plain'].append(p.get_content())
    elif p.get_content_type() == 'text/html':
        r['html'].append(p.get_content())
print(json.dumps(r))
)PY"),
                                            {}, {file});
    if (!out)
        return std::nullopt;
    return QJsonDocument::fromJson(*out).object();
}

class MailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        // Tests are skipped when Python or the aiosmtpd module is missing.
        if (!testsupport::HasPython() || !testsupport::RunPython(QStringLiteral("import aiosmtpd")))
            GTEST_SKIP() << "python3-aiosmtpd is not installed";
        ASSERT_TRUE(m_dir.isValid());
        TUtils::Folder()->SetExePath(m_dir.filePath(QStringLiteral("program")));
        m_certs = testsupport::MakeCertificates(m_dir.path());
        // The test authority is made trusted for the TLS mail tests; TearDown clears it because
        // the setting is static.
        platform::HttpClient::SetCaBundle(m_certs.caFile);
    }
    void TearDown() override { platform::HttpClient::SetCaBundle(QString()); }

    // The recipients mix ';' and ',' and end with a trailing ','; the envelope checks show they
    // split into exactly two addresses. The sender display name holds Turkish letters. The default
    // password is the one the server accepts.
    QString Send(int port, bool ssl, const QString &subject, const QString &body, const QStringList &attachments = {},
                 const QString &password = QStringLiteral("parola"))
    {
        return genel.OtmMailGonder(QStringLiteral("127.0.0.1"), QString::fromUtf16(u"Ayşe Öğretmen"),
                                   QStringLiteral("ayse@example.com"), QStringLiteral("ali"), password,
                                   QStringLiteral("bir@example.com; iki@example.com,"), subject, body, port, ssl,
                                   attachments);
    }

    QTemporaryDir m_dir;
    testsupport::TestCertificates m_certs;
    TOyGenelCmp genel;
};

TEST_F(MailTest, StartTlsLoginTurkishTextAndAttachment)
{
    SmtpServer server;
    ASSERT_TRUE(server.Start(m_dir.path(), m_certs, true));
    // Each byte is (i * 31 + 7) mod 256, which covers every byte value, so the round trip checks
    // binary attachments.
    QByteArray attachment(3000, '\0');
    for (int i = 0; i < attachment.size(); ++i)
        attachment[i] = char(i * 31 + 7);
    const QString file = m_dir.filePath(QString::fromUtf16(u"rapor-ğ.pdf"));
    ASSERT_TRUE(testsupport::WriteFileBytes(file, attachment));
    // A long non-ASCII subject has to be split into several encoded words and still decode to the
    // same text.
    const QString subject = QString::fromUtf16(u"Fatura: ŞIKÇA sorulan çok uzun bir konu satırı ğüşıöç İĞÜŞÖÇ 2026 dönemi");
    const QString body = QString::fromUtf16(u"Merhaba,\nÖdeme alındı: 1.234,56 TL.\nİyi günler.");

    // OtmMailGonder answers an empty string on success and an error text otherwise.
    ASSERT_EQ(Send(server.Port(), true, subject, body, {file}), QString());

    const QJsonObject envelope = server.Envelope();
    EXPECT_TRUE(envelope.value(QStringLiteral("tls")).toBool());
    EXPECT_TRUE(envelope.value(QStringLiteral("auth")).toBool());
    EXPECT_EQ(envelope.value(QStringLiteral("from")).toString(), QStringLiteral("ayse@example.com"));
    EXPECT_EQ(envelope.value(QStringLiteral("rcpt")).toVariant().toStringList(),
              (QStringList{QStringLiteral("bir@example.com"), QStringLiteral("iki@example.com")}));

    const auto mail = ParsedMail(server.MessageFile());
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->value(QStringLiteral("subject")).toString(), subject);
    EXPECT_EQ(mail->value(QStringLiteral("from")).toString(), QString::fromUtf16(u"Ayşe Öğretmen <ayse@example.com>"));
    EXPECT_EQ(mail->value(QStringLiteral("reply")).toString(), QStringLiteral("ayse@example.com"));
    // A plain-text body with one attachment nests as mixed, related, alternative, with only a
    // text/plain part and the PDF.
    EXPECT_EQ(mail->value(QStringLiteral("types")).toVariant().toStringList(),
              (QStringList{QStringLiteral("multipart/mixed"), QStringLiteral("multipart/related"),
                           QStringLiteral("multipart/alternative"), QStringLiteral("text/plain"),
                           QStringLiteral("application/pdf")}));
    const QStringList plain = mail->value(QStringLiteral("plain")).toVariant().toStringList();
    ASSERT_EQ(plain.size(), 1);
    // The parsed text ends with a line break, so it is trimmed before comparing.
    EXPECT_EQ(plain.first().trimmed(), body) << plain.first().toStdString();
    const QVariantList files = mail->value(QStringLiteral("files")).toVariant().toList();
    ASSERT_EQ(files.size(), 1);
    const QStringList only = files.first().toStringList();
    EXPECT_EQ(only.value(0), QString::fromUtf16(u"rapor-ğ.pdf"));
    EXPECT_EQ(only.value(1), QStringLiteral("application/pdf"));
    EXPECT_EQ(only.value(2), QString::fromLatin1(attachment.toHex()));
}

// Each attachment's name as a strict reader takes it from RFC 2231 alone, as an old client
// takes it from the RFC 2047 words of filename=, and as Python's parser answers it; and
// whether the message's bytes are all 7-bit with the subject in encoded words.
std::optional<QJsonObject> AttachmentNames(const QString &file)
{
    // The continuation folds are joined first. The quoted filename= parameter is cut out before
    // the strict parse, so that parse sees only the RFC 2231 filename* parameters, and its answer
    // is None when there are none.
    const auto out = testsupport::RunPython(QStringLiteral(R"PY(
import email, email.header, email.policy, json, re, sys
data = open(sys.argv[1], 'rb').read()
new = email.message_from_bytes(data, policy=email.policy.default)
old = email.message_from_bytes(data)
r = {'ascii': data.isascii(), 'subject': old['subject'], 'from': old['from'], 'files': []}
for p, q in zip(new.walk(), old.walk()):
    if p.get_filename() is None:
        continue
    raw = re.sub(r'\r?\n(?=[ \t])', '', q['content-disposition'])
    plain = re.search(r'(?:^|;)\s*filename="((?:[^"\\]|\\.)*)"', raw)
    words = None
    rest = raw
    if plain:
        words = str(email.header.make_header(email.header.decode_header(re.sub(r'\\(.)', r'\1', plain.group(1)))))
        rest = raw[:plain.start()] + raw[plain.end():]
    strict = email.policy.default.header_factory('content-disposition', rest).params.get('filename')
    r['files'].append({'parsed': p.get_filename(), 'rfc2231': strict, 'rfc2047': words,
                       'dispositions': len(q.get_all('content-disposition')),
                       'continued': 'filename*1*=' in raw, 'bytes': p.get_payload(decode=True).decode()})
print(json.dumps(r))
)PY"),
                                            {}, {file});
    if (!out)
        return std::nullopt;
    return QJsonDocument::fromJson(*out).object();
}

TEST_F(MailTest, AttachmentNamesEncodedForEveryReader)
{
    SmtpServer server;
    ASSERT_TRUE(server.Start(m_dir.path(), m_certs, false));
    // ascii marks a name that needs no extended form. continued marks a name split over numbered
    // filename*1*= parts.
    const struct
    {
        const char *what;
        const char16_t *name;
        bool ascii;
        bool continued;
    } cases[] = {
        {"turkish_letters", u"Fatura Ağustos çğüşİı.txt", false, true},
        {"short_turkish_name_on_one_line", u"Ağustos.txt", false, false},
        {"long_name_continued", u"Şirket yıllık faaliyet raporu ve bağımsız denetçi görüşü İstanbul Ağustos 2026.txt",
         false, true},
        {"outside_the_basic_plane", u"özet 📎.csv", false, false},
        {"separators_and_percent", u"ağ;%'=\"x\".txt", false, false},
        {"ascii_with_quotes", u"rapor \"son\" 1;2.txt", true, false},
    };
    QStringList files;
    for (const auto &c : cases) {
        files << m_dir.filePath(QString::fromUtf16(c.name));
        // Each file holds its case label, so the bytes check ties every part to its case.
        ASSERT_TRUE(testsupport::WriteFileBytes(files.last(), c.what));
    }
    const QString subject = QString::fromUtf16(u"Ağustos faturası");
    ASSERT_EQ(Send(server.Port(), false, subject, QStringLiteral("ekler"), files), QString());

    const auto mail = AttachmentNames(server.MessageFile());
    ASSERT_TRUE(mail);
    EXPECT_TRUE(mail->value(QStringLiteral("ascii")).toBool()) << "every header and part is 7-bit";
    EXPECT_TRUE(mail->value(QStringLiteral("subject")).toString().startsWith(QStringLiteral("=?UTF-8?B?")));
    EXPECT_TRUE(mail->value(QStringLiteral("from")).toString().startsWith(QStringLiteral("=?UTF-8?B?")));
    const QJsonArray found = mail->value(QStringLiteral("files")).toArray();
    // The attachments must come back in the order given.
    ASSERT_EQ(found.size(), std::size(cases));
    for (qsizetype i = 0; i < found.size(); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.what);
        const QString name = QString::fromUtf16(c.name);
        const QJsonObject got = found.at(i).toObject();
        EXPECT_EQ(got.value(QStringLiteral("bytes")).toString(), QLatin1String(c.what));
        EXPECT_EQ(got.value(QStringLiteral("dispositions")).toInt(), 1);
        EXPECT_EQ(got.value(QStringLiteral("parsed")).toString(), name);
        EXPECT_EQ(got.value(QStringLiteral("rfc2047")).toString(), name);
        if (c.ascii)
            EXPECT_TRUE(got.value(QStringLiteral("rfc2231")).isNull()) << "a plain name needs no extended form";
        else
            EXPECT_EQ(got.value(QStringLiteral("rfc2231")).toString(), name);
        EXPECT_EQ(got.value(QStringLiteral("continued")).toBool(), c.continued);
    }
}

TEST_F(MailTest, HtmlMessageAndNoHeaderInjection)
{
    SmtpServer server;
    ASSERT_TRUE(server.Start(m_dir.path(), m_certs, true));
    // Starts with <HTML>, so the body is sent as HTML with the fixed plain alternative "HTML
    // MESSAGE".
    const QString html = QStringLiteral("<HTML><body><b>Kal\u0131n</b></body></html>");
    // CR and LF in the subject each become a blank, giving two blanks and no Bcc header; the
    // envelope keeps its two recipients.
    ASSERT_EQ(Send(server.Port(), true, QStringLiteral("Konu\r\nBcc: kacak@example.com"), html), QString());
    const auto mail = ParsedMail(server.MessageFile());
    ASSERT_TRUE(mail);
    EXPECT_FALSE(mail->value(QStringLiteral("headers")).toVariant().toStringList().contains(QStringLiteral("bcc")));
    EXPECT_EQ(mail->value(QStringLiteral("subject")).toString(), QStringLiteral("Konu  Bcc: kacak@example.com"));
    EXPECT_EQ(mail->value(QStringLiteral("plain")).toVariant().toStringList(), QStringList{QStringLiteral("HTML MESSAGE")});
    EXPECT_EQ(mail->value(QStringLiteral("html")).toVariant().toStringList(), QStringList{html});
    EXPECT_EQ(server.Envelope().value(QStringLiteral("rcpt")).toVariant().toStringList().size(), 2)
        << "the subject adds no recipient";

    // An address holding a line break is refused before anything is sent.
    const QString refused = genel.OtmMailGonder(QStringLiteral("127.0.0.1"), QString(), QStringLiteral("a@example.com"),
                                                QStringLiteral("ali"), QStringLiteral("parola"),
                                                QStringLiteral("x@example.com\r\nBcc: y@example.com"), QStringLiteral("k"),
                                                QStringLiteral("m"), server.Port(), true);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Hata : "))) << refused.toStdString();
}

// An address the 7-bit message cannot carry is refused before anything is sent, with
// the mail routine's error answer in Turkish naming the address: letters outside ASCII
// (which would leave as raw 8-bit text in the envelope and the "To:" header), a line
// break, a blank, brackets.
TEST_F(MailTest, AnAddressOutsidePrintableAsciiIsRefusedInTurkishBeforeSending)
{
    SmtpServer server;
    ASSERT_TRUE(server.Start(m_dir.path(), m_certs, true));
    const struct
    {
        const char *what;
        QString sender;
        QString recipients;
        const char *said;
        QString named;
    } cases[] = {
        {"a recipient with Turkish letters", QStringLiteral("a@example.com"), QStringLiteral("alıcı@örnek.com.tr"),
         "Geçersiz alıcı adresi: ", QStringLiteral("alıcı@örnek.com.tr")},
        {"the second recipient with a non-ASCII letter", QStringLiteral("a@example.com"),
         QStringLiteral("b@example.com; c\u00e9@example.com"), "Geçersiz alıcı adresi: ", QStringLiteral("c\u00e9@example.com")},
        {"a recipient with a blank", QStringLiteral("a@example.com"), QStringLiteral("b c@example.com"),
         "Geçersiz alıcı adresi: ", QStringLiteral("b c@example.com")},
        {"a recipient in brackets", QStringLiteral("a@example.com"), QStringLiteral("<b@example.com>"),
         "Geçersiz alıcı adresi: ", QStringLiteral("<b@example.com>")},
        {"a sender with Turkish letters", QStringLiteral("gönderen@example.com"), QStringLiteral("b@example.com"),
         "Geçersiz gönderen adresi: ", QStringLiteral("gönderen@example.com")},
        {"no recipient", QStringLiteral("a@example.com"), QStringLiteral(" ; "), "Alıcı adresi yok", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString answer = genel.OtmMailGonder(QStringLiteral("127.0.0.1"), QString(), c.sender, QStringLiteral("ali"),
                                                   QStringLiteral("parola"), c.recipients, QStringLiteral("k"),
                                                   QStringLiteral("m"), server.Port(), true);
        // Each error answer starts with "Hata : " and a time stamp of digits, dots and colons,
        // then the Turkish reason with the offending address.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Hata : \\d\\d\\.\\d\\d\\.\\d{4}:\\d\\d:\\d\\d "))
                        .match(answer)
                        .hasMatch())
            << answer.toStdString();
        EXPECT_TRUE(answer.contains(QString::fromUtf8(c.said) + c.named)) << answer.toStdString();
        // The reason is in Turkish, so no English "Invalid" text appears.
        EXPECT_FALSE(answer.contains(QLatin1String("Invalid"))) << answer.toStdString();
    }
    // No case reached the server, so no message file exists.
    EXPECT_FALSE(QFileInfo::exists(server.MessageFile())) << "nothing was sent";
}

TEST_F(MailTest, FailuresAnswerAnErrorText)
{
    SmtpServer server;
    ASSERT_TRUE(server.Start(m_dir.path(), m_certs, true));
    // A wrong password fails the login and answers an error text.
    const QString badLogin = Send(server.Port(), true, QStringLiteral("k"), QStringLiteral("m"), {}, QStringLiteral("yanlis"));
    EXPECT_TRUE(badLogin.startsWith(QStringLiteral("Hata : "))) << badLogin.toStdString();
    // Without SSL the STARTTLS-only server refuses the mail.
    EXPECT_FALSE(Send(server.Port(), false, QStringLiteral("k"), QStringLiteral("m")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(server.MessageFile()));

    // A missing attachment is named in the error, which keeps the usual time stamp form.
    const QString missing = Send(server.Port(), true, QStringLiteral("k"), QStringLiteral("m"),
                                 {m_dir.filePath(QStringLiteral("yok.pdf"))});
    EXPECT_TRUE(missing.contains(QStringLiteral("yok.pdf"))) << missing.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Hata : \\d\\d\\.\\d\\d\\.\\d{4}:\\d\\d:\\d\\d "))
                    .match(missing)
                    .hasMatch())
        << missing.toStdString();
}

// Without libcurl a mail fails with the component's error text, naming the library.
TEST(OyGenelUMailWithoutLibcurl, SendingAnswersAnErrorText)
{
    // The body runs only when this call answers true, in a run where libcurl.so.4 cannot be
    // loaded.
    if (!testsupport::InChildWithoutLibraries({QStringLiteral("libcurl.so.4")}))
        return;
    TOyGenelCmp genel;
    const QString failed = genel.OtmMailGonder(QStringLiteral("127.0.0.1"), QString(), QStringLiteral("a@example.com"),
                                               QString(), QString(), QStringLiteral("b@example.com"),
                                               QStringLiteral("k"), QStringLiteral("m"), 1, false, {});
    EXPECT_TRUE(failed.startsWith(QStringLiteral("Hata : "))) << failed.toStdString();
    // The answer carries the loader's text naming the missing library.
    EXPECT_TRUE(failed.contains(QStringLiteral("Cannot load libcurl.so.4: "))) << failed.toStdString();
}

TEST_F(MailTest, UntrustedCertificateSendsNothing)
{
    SmtpServer server;
    ASSERT_TRUE(server.Start(m_dir.path(), m_certs, true));
    // A certificate from an authority the client does not trust.
    QTemporaryDir other;
    // Only an unrelated authority is trusted now, so the server's certificate fails verification;
    // TearDown clears the bundle.
    platform::HttpClient::SetCaBundle(testsupport::MakeCertificates(other.path(), QStringLiteral("other")).caFile);
    const QString untrusted = Send(server.Port(), true, QStringLiteral("k"), QStringLiteral("m"));
    EXPECT_TRUE(untrusted.startsWith(QStringLiteral("Hata : "))) << untrusted.toStdString();
    EXPECT_FALSE(QFileInfo::exists(server.MessageFile()));
}

TEST_F(MailTest, PlainServerGetsNoLogin)
{
    // Held by pointer so the server can be stopped halfway through the test.
    auto server = std::make_unique<SmtpServer>();
    ASSERT_TRUE(server->Start(m_dir.path(), m_certs, false));
    ASSERT_EQ(Send(server->Port(), false, QStringLiteral("Plain"), QStringLiteral("text")), QString());
    const QJsonObject envelope = server->Envelope();
    EXPECT_FALSE(envelope.value(QStringLiteral("tls")).toBool());
    // The plain server offers AUTH, but the client does not log in without SSL.
    EXPECT_FALSE(envelope.value(QStringLiteral("auth")).toBool()) << "no login without SSL";
    // A dead server: an error text, no exception.
    const int port = server->Port();
    // Destroying the server ends the Python child, so nothing listens on the port afterwards.
    server.reset();
    EXPECT_TRUE(Send(port, false, QStringLiteral("k"), QStringLiteral("m")).startsWith(QStringLiteral("Hata : ")));
}


// --- SMS through the stand-in sender -------------------------------------------------

class SmsSendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifndef SMSSERVER_PATH
        // The tests are skipped when SMSSERVER_PATH was not given at build time.
        GTEST_SKIP() << "the smsserver tool is not built";
#else
        ASSERT_TRUE(m_dir.isValid());
        TUtils::Folder()->SetExePath(m_dir.filePath(QStringLiteral("program")));
        // m_tools ends with '/', so file names are appended to it directly.
        m_tools = m_dir.filePath(QStringLiteral("arac/"));
        ASSERT_TRUE(QDir().mkpath(m_tools));
        ASSERT_TRUE(QFile::copy(QStringLiteral(SMSSERVER_PATH), m_tools + QStringLiteral("smsserver")));
#endif
    }
    // The mode file, in the tool folder unless another is given, chooses how the smsserver tool
    // answers: ok, error with a text, none or hang.
    void Mode(const QByteArray &mode, const QString &folder = QString())
    {
        ASSERT_TRUE(testsupport::WriteFileBytes((folder.isEmpty() ? m_tools : folder) + QStringLiteral("smsserver.mode"),
                                                mode));
    }
    // The requests the sender logged: file name and bytes.
    QList<QPair<QString, QByteArray>> Requests() const
    {
        QList<QPair<QString, QByteArray>> out;
        const QList<QByteArray> lines = testsupport::ReadFileBytes(m_tools + QStringLiteral("SMS/requests.log")).split('\n');
        for (int i = 0; i + 1 < lines.size(); i += 2)
            out.append({QString::fromUtf8(lines[i]), QByteArray::fromHex(lines[i + 1])});
        return out;
    }
    QTemporaryDir m_dir;
    QString m_tools;
    TOyGenelCmp genel;
};

// ok answers empty and error:text answers that text. An empty error text or no answer gives the
// fixed Turkish failure text. The tool's result files are gone after each call.
TEST_F(SmsSendTest, EachAnswerOfTheSender)
{
    const struct
    {
        const char *mode;
        const char16_t *expected;
    } cases[] = {
        {"ok", u""},
        {"error:Bakiye yetersiz", u"Bakiye yetersiz"},
        {"error:", u"Mesaj gönderilemedi."},
        {"none", u"Mesaj gönderilemedi."},
    };
    int sent = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        Mode(c.mode);
        EXPECT_EQ(genel.OtomatikSMSGonder(m_tools, QStringLiteral("0532 123 45 67"), QStringLiteral("Selam")),
                  QString::fromUtf16(c.expected));
        ++sent;
        EXPECT_EQ(Requests().size(), sent) << "the sender ran once";
        EXPECT_FALSE(QFileInfo::exists(m_tools + QStringLiteral("SMS/smsok.txt")));
        EXPECT_FALSE(QFileInfo::exists(m_tools + QStringLiteral("SMS/smserror.txt")));
    }
}

// The tool folder holds a symbolic link. The tool must read its mode and requests beside the link,
// not beside the target, whose mode would answer an error.
TEST_F(SmsSendTest, SenderStartedThroughALinkWorksBesideTheLink)
{
    // As the demo sets it up: the tool folder holds a link to a sender built elsewhere,
    // whose own folder says "error" and has no requests.
    const QString built = m_dir.filePath(QStringLiteral("build/"));
    ASSERT_TRUE(QDir().mkpath(built));
    ASSERT_TRUE(QFile::rename(m_tools + QStringLiteral("smsserver"), built + QStringLiteral("smsserver")));
    ASSERT_TRUE(QFile::link(built + QStringLiteral("smsserver"), m_tools + QStringLiteral("smsserver")));
    Mode("error:wrong folder", built);
    Mode("ok");
    EXPECT_EQ(genel.OtomatikSMSGonder(m_tools, QStringLiteral("0532 123 45 67"), QStringLiteral("Selam")), QString());
    EXPECT_EQ(Requests().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(built + QStringLiteral("SMS"))) << "nothing is looked for beside the target";
}

TEST_F(SmsSendTest, RequestBytesInCodePage1254)
{
    if (!testsupport::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    Mode("ok");
    // The message holds Turkish letters, quotes, '&', CR LF and a lone LF.
    const QString message = QString::fromUtf16(u"Çağrı: \"Kâr\" & ödeme\r\nhazır\nşimdi");
    ASSERT_EQ(genel.OtomatikSMSGonder(m_tools, QStringLiteral("0532 123 45 67"), message), QString());
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1);
    // The request file is named by 17 digits and .txt.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{17}\\.txt$")).match(requests.first().first).hasMatch())
        << requests.first().first.toStdString();
    // Expected bytes: the cleaned text, with each line break as one blank and "â" kept, then CR
    // LF, then the number twice each followed by '|', then CR LF, all in code page 1254.
    const auto expected = testsupport::RunPython(
        QStringLiteral("import sys; sys.stdout.buffer.write('Cagri:  K\\u00e2r  &#38; odeme hazir simdi\\r\\n"
                       "0532 123 45 67|0532 123 45 67|\\r\\n'.encode('cp1254'))"));
    ASSERT_TRUE(expected);
    EXPECT_EQ(requests.first().second, *expected);
}

TEST_F(SmsSendTest, RefusalsBeforeSending)
{
    // A landline is refused with the number in the text, before the tool runs.
    EXPECT_EQ(genel.OtomatikSMSGonder(m_tools, QStringLiteral("0212 123 45 67"), QStringLiteral("x")),
              QString::fromUtf16(u"Cep telefonu numarası girilmemiş veya hatalı - 0212 123 45 67"));
    const QString empty = m_dir.filePath(QStringLiteral("bos/"));
    ASSERT_TRUE(QDir().mkpath(empty));
    // A folder without the tool answers the "not found" text, and the request file written to SMS
    // stays there.
    EXPECT_TRUE(genel.OtomatikSMSGonder(empty, QStringLiteral("05321234567"), QStringLiteral("x"))
                    .startsWith(QStringLiteral("SmsServer.exe programı bulunamadı.")));
    EXPECT_EQ(QDir(empty + QStringLiteral("SMS")).entryList(QDir::Files).size(), 1) << "the request stays";
}

// A second copy of the tool hangs in its own folder. When the call's own tool hangs and is killed,
// the failure text is answered, and the other process must still be running.
TEST_F(SmsSendTest, HangingSenderIsKilledButNoOtherOne)
{
    // Another sender of the same name, hanging in a folder of its own.
    const QString otherFolder = m_dir.filePath(QStringLiteral("baska/"));
    ASSERT_TRUE(QDir().mkpath(otherFolder + QStringLiteral("SMS")));
    ASSERT_TRUE(QFile::copy(m_tools + QStringLiteral("smsserver"), otherFolder + QStringLiteral("smsserver")));
    ASSERT_TRUE(testsupport::WriteFileBytes(otherFolder + QStringLiteral("SMS/r.txt"), "x\r\n"));
    Mode("hang", otherFolder);
    QProcess other;
    other.start(otherFolder + QStringLiteral("smsserver"), {QStringLiteral("TOPLUSMS_SILENT"), QStringLiteral("r.txt")});
    ASSERT_TRUE(other.waitForStarted());

    Mode("hang");
    EXPECT_EQ(genel.OtomatikSMSGonder(m_tools, QStringLiteral("05321234567"), QStringLiteral("x")),
              QString::fromUtf16(u"Mesaj gönderilemedi."));
    EXPECT_EQ(Requests().size(), 1);
    EXPECT_EQ(other.state(), QProcess::Running) << "the other sender lives on";
    other.kill();
    other.waitForFinished();
}


// --- templates -----------------------------------------------------------------------

TEST(OyGenelUMail, MakeMailSMSSablonFillsPlaceholders)
{
    // The names list matches markers case-insensitively: CARI, cari and FIRMA all find their
    // tables.
    platform::TMemTable cari;
    cari.FieldDefs().Add(QStringLiteral("ADI"), platform::ftString, 40);
    cari.FieldDefs().Add(QStringLiteral("BAKIYE"), platform::ftFloat);
    cari.CreateDataSet();
    // A value holding its own placeholder, and one holding another's.
    cari.AppendRecord({QStringLiteral("Ali [CARI.ADI] [FIRMA.UNVAN]"), 12.5});
    platform::TMemTable firma;
    firma.FieldDefs().Add(QStringLiteral("UNVAN"), platform::ftString, 40);
    firma.CreateDataSet();
    firma.AppendRecord({QString::fromUtf16(u"Örnek A.Ş.")});
    TOyGenelCmp genel;
    const QStringList names{QStringLiteral("cari"), QStringLiteral("Firma")};
    const QList<platform::TDataSet *> sets{&cari, &firma};
    const struct
    {
        const char *what;
        const char16_t *sablon;
        bool strict;
        const char16_t *expected;
    } cases[] = {
        {"fields_of_two_tables", u"Sayın [CARI.ADI], bakiye [cari.BAKIYE] - [FIRMA.UNVAN]", false,
         u"Sayın Ali [CARI.ADI] [FIRMA.UNVAN], bakiye %1 - Örnek A.Ş."},
        {"every_occurrence", u"[FIRMA.UNVAN]/[FIRMA.UNVAN]", false, u"Örnek A.Ş./Örnek A.Ş."},
        {"missing_field_is_empty", u"a[CARI.YOK]b", false, u"ab"},
        {"missing_table_is_removed", u"a[STOK.ADI]b", false, u"ab"},
        {"no_dot_means_no_table", u"a[ADI]b", false, u"ab"},
        {"unclosed_marker_dropped", u"Merhaba [CARI.ADI", false, u"Merhaba CARI.ADI"},
        {"no_markers", u"düz metin", true, u"düz metin"},
    };
    // DisplayText follows the current locale, so the expected number is built the same way.
    EXPECT_EQ(cari.FieldByName(QStringLiteral("BAKIYE"))->DisplayText(), QLocale().toString(12.5));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A number comes as its field shows it: "12,5" in Turkish.
        QString expected = QString::fromUtf16(c.expected);
        expected.replace(QStringLiteral("%1"), cari.FieldByName(QStringLiteral("BAKIYE"))->DisplayText());
        // In lenient mode an unknown field, unknown table or marker without a dot is removed. An
        // unclosed marker loses only its opening character.
        EXPECT_EQ(genel.MakeMailSMSSablon(QString::fromUtf16(c.sablon), names, sets, c.strict, u'[', u']'), expected);
    }
    // In strict mode an unknown field or table raises std::runtime_error.
    EXPECT_THROW(genel.MakeMailSMSSablon(QStringLiteral("[CARI.YOK]"), names, sets, true, u'[', u']'), std::runtime_error);
    EXPECT_THROW(genel.MakeMailSMSSablon(QStringLiteral("[STOK.ADI]"), names, sets, true, u'[', u']'), std::runtime_error);
    EXPECT_EQ(genel.MakeMailSMSSablon(QStringLiteral("<<FIRMA.UNVAN>"), names, sets, false, u'<', u'>'), QString())
        << "the inner text holds the second marker: no such table";
}

} // namespace
