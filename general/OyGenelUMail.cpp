// Mail and SMS services of the general-services component: one mail through an SMTP
// server (libcurl), and the checks and clean-ups of mobile numbers, SMS texts and
// address lists.

#include "OyGenelU.h"

#include "CodePage.h"
#include "CurlLibrary.h"
#include "DataSet.h"
#include "HttpClient.h"
#include "LazyLibrary.h"
#include "Process.h"

#include <QDateTime>
#include <QDir>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUrl>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace {

const QString kNoNumber = QStringLiteral("????????????");

// The ASCII digits of a number as typed ("0532 123-45 67").
QString DigitsOf(const QString &number)
{
    // Keeps only the characters '0' to '9', so blanks, dashes, brackets and a leading '+' all fall
    // away, as do digits of other scripts; "0532 123-45 67" gives "05321234567", and a text with
    // no ASCII digit gives an empty string.
    QString digits;
    for (const QChar c : number) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

// Frees only what was made through Curl(), which then cannot fail.
struct CurlFree
{
    void operator()(CURL *curl) const { platform::Curl().easy_cleanup(curl); }
    void operator()(curl_mime *mime) const { platform::Curl().mime_free(mime); }
    void operator()(curl_slist *list) const { platform::Curl().slist_free_all(list); }
};

// A line break in a header value would start a header of its own: it becomes a blank.
QString OneLine(const QString &value)
{
    // Works on a copy, so each CR and each LF becomes its own blank: "a\r\nb" turns into "a  b"
    // with two blanks.
    QString line = value;
    for (QChar &c : line) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return line;
}

// Calls `take` with the UTF-8 bytes of each whole character of `text` in turn.
template <typename Take>
void ForEachCharacter(const QString &text, Take take)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate takes the next unit with it so an emoji's two UTF-16 units stay one
        // character; a high surrogate at the very end goes alone as one unit.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        take(text.mid(i, len).toUtf8());
        // Together with the loop's ++i this steps past both units of a pair.
        i += len - 1;
    }
}

// A header value as RFC 2047 words when it is not plain ASCII; each word holds whole
// characters and stays within the 75 characters a word may have.
QByteArray HeaderText(const QString &value)
{
    const QString line = OneLine(value);
    bool ascii = true;
    for (const QChar c : line)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii)
        return line.toLatin1();
    QByteArray out;
    QByteArray chunk;
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    ForEachCharacter(line, [&](const QByteArray &bytes) {
        // 45 bytes make 60 base64 characters, and with "=?UTF-8?B?" (10) and "?=" (2) a word has
        // 72 characters, under the 75 allowed; a character that would cross 45 bytes starts the
        // next word.
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
    });
    // Writes out the last, partly filled chunk; an empty line leaves out empty.
    flush();
    return out;
}

QByteArray QuotedString(QByteArray text)
{
    // Backslashes are doubled first; swapping the order would double the backslashes just added in
    // front of the quotes.
    text.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + text + '"';
}

// A display name as a quoted string (ASCII) or encoded words.
QByteArray DisplayName(const QString &name)
{
    const QByteArray text = HeaderText(name.trimmed());
    // Only an encoded result starts with "=?", and encoded words may not sit inside quotes, so
    // they go bare while ASCII names are quoted.
    return text.startsWith("=?") ? text : QuotedString(text);
}

// The Content-Disposition of an attachment. A plain ASCII name goes as a quoted string;
// any other name as RFC 2231 (filename*=UTF-8''..., continued over lines when long),
// with RFC 2047 words in a quoted filename= before it for clients that know only that.
QByteArray AttachmentDisposition(const QString &fileName)
{
    const QByteArray fallback = HeaderText(fileName);
    QByteArray header = "Content-Disposition: attachment; filename=" + QuotedString(fallback);
    // Plain ASCII names stop here with the filename= parameter alone.
    if (!fallback.startsWith("=?"))
        return header;
    // A character's bytes stay in one piece, so that each piece decodes on its own; the
    // attr-chars of RFC 2231 stay as they are.
    QByteArrayList pieces{QByteArray()};
    ForEachCharacter(OneLine(fileName), [&](const QByteArray &bytes) {
        // Besides letters, digits and "-._~", which stay as they are anyway, the listed attr-chars
        // are left unencoded; a three-byte character becomes nine characters such as "%XX%XX%XX".
        const QByteArray encoded = bytes.toPercentEncoding("!#$&+^`|");
        // A piece is closed before it would pass 60 encoded characters, so a name of 150 such
        // characters gives three pieces filename*0*, filename*1* and filename*2*, with the charset
        // only on the first.
        if (pieces.last().size() + encoded.size() > 60)
            pieces.append(QByteArray());
        pieces.last() += encoded;
    });
    // A short name needs no numbering and goes as the single filename* parameter.
    if (pieces.size() == 1)
        return header + ";\r\n filename*=UTF-8''" + pieces.first();
    for (qsizetype n = 0; n < pieces.size(); ++n)
        header += ";\r\n filename*" + QByteArray::number(n) + "*=" + (n == 0 ? "UTF-8''" : "") + pieces.at(n);
    return header;
}

// An address fit for the envelope and the headers of a 7-bit message: printable ASCII
// without blanks, brackets or separators. An address with other letters would need
// SMTPUTF8, which the message does not ask for, so it is refused before anything is sent.
bool PlainAddress(const QString &address)
{
    if (address.isEmpty())
        return false;
    for (const QChar c : address) {
        // Anything from the blank down covers controls and spaces; the other characters would
        // break the angle-bracketed envelope address or the header lists built from these
        // addresses.
        if (c.unicode() <= u' ' || c.unicode() >= 0x7F || c == u'<' || c == u'>' || c == u',' || c == u';'
            || c == u'"')
            return false;
    }
    return true;
}

QByteArray CrLfUtf8(const QString &text)
{
    QString lines = text;
    // CRLF is folded to LF first, then lone CRs; if lone CRs were done first, each "\r\n" would
    // become two line breaks. Only then does every LF become CRLF.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(u'\n', QStringLiteral("\r\n"));
    return lines.toUtf8();
}

void AddTextPart(curl_mime *container, const QByteArray &data, const char *type)
{
    const platform::CurlLibrary &curl = platform::Curl();
    curl_mimepart *part = curl.mime_addpart(container);
    curl.mime_data(part, data.constData(), size_t(data.size()));
    curl.mime_type(part, type);
    // Quoted-printable keeps the UTF-8 text within 7 bits and short lines.
    curl.mime_encoder(part, "quoted-printable");
}

} // namespace

QString TOyGenelCmp::OtmMailGonder(const QString &MailSunucu, const QString &GoruntuAdi, const QString &MailAdresi,
                                   const QString &KullaniciAdi, const QString &KullaniciPwd, const QString &Alici,
                                   const QString &Konu, const QString &Mesaj, int Port, bool SSL,
                                   const QStringList &AAttachments)
{
    // Every failure text has the same shape, e.g. "Hata : 05.03.2024:14:07 " followed by the
    // reason, with "Hata" translated.
    const auto failure = [this](const QString &reason) {
        return _(QStringLiteral("Hata")) + QStringLiteral(" : ")
            + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy:hh:mm ")) + reason;
    };
    const QString sender = MailAdresi.trimmed();
    if (!PlainAddress(sender))
        return failure(_(QStringLiteral("Geçersiz gönderen adresi: ")) + OneLine(MailAdresi));
    QStringList recipients;
    for (QString address : QString(Alici).replace(u',', u';').split(u';')) {
        address = address.trimmed();
        if (address.isEmpty())
            continue;
        if (!PlainAddress(address))
            return failure(_(QStringLiteral("Geçersiz alıcı adresi: ")) + OneLine(address));
        recipients << address;
    }
    if (recipients.isEmpty())
        return failure(_(QStringLiteral("Alıcı adresi yok")));
    // The attachments are checked before libcurl is loaded, so a missing file fails without any
    // connection.
    for (const QString &file : AAttachments) {
        if (!QFileInfo(file).isFile())
            return failure(_(QStringLiteral("Ek dosya bulunamadı: ")) + file);
    }

    QString why;
    const platform::CurlLibrary *loaded = platform::LoadedOrWhy(platform::Curl, &why);
    if (!loaded)
        return failure(_(QStringLiteral("Posta istemcisi başlatılamadı: ")) + why);
    const platform::CurlLibrary &curl = *loaded;
    // The easy handle is declared before the lists and the MIME tree, so it is cleaned up after
    // them when the function returns.
    std::unique_ptr<CURL, CurlFree> handle(curl.easy_init());
    if (!handle)
        return failure(_(QStringLiteral("Posta istemcisi başlatılamadı")));
    CURL *easy = handle.get();

    const QByteArray url = QStringLiteral("smtp://%1:%2").arg(MailSunucu.trimmed()).arg(Port).toUtf8();
    curl.easy_setopt(easy, CURLOPT_URL, url.constData());
    const QByteArray user = KullaniciAdi.toUtf8();
    const QByteArray password = KullaniciPwd.toUtf8();
    const QByteArray caBundle = QFile::encodeName(platform::HttpClient::CaBundle());
    // Without SSL, no user name or password is set at all.
    if (SSL) {
        // STARTTLS is required and the server's certificate verified; only then the login.
        curl.easy_setopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caBundle.isEmpty())
            curl.easy_setopt(easy, CURLOPT_CAINFO, caBundle.constData());
        curl.easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl.easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    } else {
        curl.easy_setopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
    }
    // At most 30 s to connect and 300 s for the whole exchange; NOSIGNAL keeps libcurl from using
    // signals for those timeouts.
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
    curl.easy_setopt(easy, CURLOPT_TIMEOUT, 300L);
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);

    const QByteArray from = "<" + sender.toUtf8() + ">";
    curl.easy_setopt(easy, CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, CurlFree> rcpt;
    for (const QString &address : recipients)
        rcpt.reset(curl.slist_append(rcpt.release(), ("<" + address.toUtf8() + ">").constData()));
    curl.easy_setopt(easy, CURLOPT_MAIL_RCPT, rcpt.get());

    QList<QByteArray> headerLines;
    // The local time in RFC 2822 form, which is ASCII, so toLatin1 loses nothing.
    headerLines << "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1();
    // Without a display name the From header holds the bare address; with one it is "name
    // <address>".
    headerLines << "From: "
            + (GoruntuAdi.trimmed().isEmpty() ? sender.toUtf8() : DisplayName(GoruntuAdi) + " <" + sender.toUtf8() + ">");
    headerLines << "Reply-To: " + sender.toUtf8();
    headerLines << "To: " + recipients.join(QStringLiteral(", ")).toUtf8();
    headerLines << "Subject: " + HeaderText(Konu);
    headerLines << "X-Priority: 3";
    std::unique_ptr<curl_slist, CurlFree> headers;
    for (const QByteArray &line : headerLines)
        headers.reset(curl.slist_append(headers.release(), line.constData()));
    // With MIME mail, libcurl sends the lines set as CURLOPT_HTTPHEADER as the message's top-level
    // headers.
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());

    // mixed { related { alternative { text parts } }, attachments }
    std::unique_ptr<curl_mime, CurlFree> mixed(curl.mime_init(easy));
    // alternative and related are raw pointers because mime_subparts gives each one to its part;
    // only mixed is freed directly, and it frees the tree below it.
    curl_mime *alternative = curl.mime_init(easy);
    // Any "<html>" in any case marks the message as HTML, so the HTML goes as the second
    // alternative after a short plain-text part.
    const bool html = Mesaj.toLower().contains(QStringLiteral("<html>"));
    if (html) {
        AddTextPart(alternative, "HTML MESSAGE", "text/plain; charset=utf-8");
        AddTextPart(alternative, CrLfUtf8(Mesaj), "text/html; charset=utf-8");
    } else {
        AddTextPart(alternative, CrLfUtf8(Mesaj), "text/plain; charset=utf-8");
    }
    curl_mime *related = curl.mime_init(easy);
    curl_mimepart *alternativePart = curl.mime_addpart(related);
    curl.mime_subparts(alternativePart, alternative); // owned by the part from here
    curl.mime_type(alternativePart, "multipart/alternative");
    // The related container becomes the first part of mixed; the attachments follow it.
    curl_mimepart *relatedPart = curl.mime_addpart(mixed.get());
    curl.mime_subparts(relatedPart, related);
    curl.mime_type(relatedPart, "multipart/related; type=\"multipart/alternative\"");
    const QMimeDatabase types;
    for (const QString &file : AAttachments) {
        curl_mimepart *part = curl.mime_addpart(mixed.get());
        // On this early return, mixed and the other owners free what has been built up to here.
        if (curl.mime_filedata(part, QFile::encodeName(file).constData()) != CURLE_OK)
            return failure(_(QStringLiteral("Ek dosya bulunamadı: ")) + file);
        // Our own disposition header: libcurl would write the name's raw UTF-8 bytes.
        curl.mime_filename(part, nullptr);
        std::unique_ptr<curl_slist, CurlFree> partHeaders(
            curl.slist_append(nullptr, AttachmentDisposition(QFileInfo(file).fileName()).constData()));
        // The flag 1 makes the part own the list, which is why it is released from partHeaders.
        curl.mime_headers(part, partHeaders.release(), 1);
        // The MIME type is taken from the file's name and content, not from any header.
        curl.mime_type(part, types.mimeTypeForFile(file).name().toLatin1().constData());
        curl.mime_encoder(part, "base64");
    }
    curl.easy_setopt(easy, CURLOPT_MIMEPOST, mixed.get());

    char errorText[CURL_ERROR_SIZE] = {};
    curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode result = curl.easy_perform(easy);
    if (result != CURLE_OK)
        return failure(QString::fromUtf8(errorText[0] ? errorText : curl.easy_strerror(result)));
    return QString();
}

QString TOyGenelCmp::OtomatikSMSGonder(const QString &SMSAppFolder, const QString &Alici, const QString &Mesaj)
{
    // CepTelKontrol marks any number it cannot use with question marks, so one '?' is enough to
    // refuse it.
    if (CepTelKontrol(Alici).contains(u'?'))
        return _(QStringLiteral("Cep telefonu numarası girilmemiş veya hatalı")) + QStringLiteral(" - ") + Alici;
    QString message = Mesaj;
    // The request is read line by line, so line breaks in the message become blanks.
    message.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');

    const QDir tools(SMSAppFolder);
    const QString folder = tools.filePath(QStringLiteral("SMS"));
    const QString okMarker = QDir(folder).filePath(QStringLiteral("smsok.txt"));
    const QString errorMarker = QDir(folder).filePath(QStringLiteral("smserror.txt"));
    const auto removeMarkers = [&] {
        QFile::remove(okMarker);
        QFile::remove(errorMarker);
    };
    const QString requestName =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) + QStringLiteral(".txt");
    const QString requestPath = QDir(folder).filePath(requestName);
    // The sender is a Windows program of the family: its request is in code page 1254.
    const QByteArray request = platform::SingleByteCodePage::Find(1254)->Encode(
        CepTelHarfDuzelt(message) + QStringLiteral("\r\n") + Alici + u'|' + Alici + QStringLiteral("|\r\n"));
    QSaveFile file(requestPath);
    errno = 0;
    // QSaveFile makes the file appear only on commit, so the sender never sees half a request;
    // errno is cleared first so that a failure which sets none reports EIO.
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(request) != request.size()
        || !file.commit())
        throw std::system_error(errno ? errno : EIO, std::generic_category(),
                                ("Cannot write " + requestPath).toStdString());
    // Markers left from an earlier run are removed so that only this run's answer is read.
    removeMarkers();

    // The name without an extension is tried first, then "smsserver.exe".
    QString sender = tools.filePath(QStringLiteral("smsserver"));
    if (!QFileInfo(sender).isFile())
        sender = tools.filePath(QStringLiteral("smsserver.exe"));
    if (!QFileInfo(sender).isFile()) {
        removeMarkers();
        return _(QStringLiteral("SmsServer.exe programı bulunamadı. Bu programı Cd nizdeki OY_ARAC klasöründen veya "
                                "internet sitemizden edinebilirsiniz."));
    }
    // Our own child is waited for, and only it is killed when it hangs: 2 s and twenty
    // half-second polls, as long as the sender was ever given.
    const platform::WaitResult run = platform::StartAndWait(
        sender, {QStringLiteral("TOPLUSMS_SILENT"), requestName}, SMSAppFolder, 2000 + 20 * 500);
    // A time-out is not logged, and in every case the markers are still read, since the sender may
    // have done its work before it hung.
    if (!run.finished() && run.status != platform::WaitResult::Status::TimedOut)
        AddError(QStringLiteral("OtomatikSMSGonder: ") + run.error);

    QString answer;
    // The ok marker wins over an error marker if both exist.
    if (QFileInfo::exists(okMarker))
        answer = QString();
    else if (QFileInfo::exists(errorMarker))
        answer = FileLoadToString(errorMarker, QStringLiteral("DESCRIPTION"));
    // An error marker without a description must not read as success.
    if (answer.isEmpty() && !QFileInfo::exists(okMarker))
        answer = _(QStringLiteral("Mesaj gönderilemedi."));
    // The markers are removed again so that they cannot answer the next request.
    removeMarkers();
    return answer;
}

QString TOyGenelCmp::CepTelKontrol(const QString &CepTel) const
{
    // A blank number is refused before any digits are taken.
    if (CepTel.trimmed().isEmpty())
        return kNoNumber;
    QString digits = DigitsOf(CepTel);
    // Outside the Turkish interface, any digits are accepted unchanged.
    if (!TurkceAraYuz())
        return digits.isEmpty() ? kNoNumber : digits;
    // A number typed without its leading zero gets one: "5321234567" becomes "05321234567".
    if (digits.size() > 5 && digits.startsWith(u'5'))
        digits.prepend(u'0');
    if (digits.size() == 11 && digits.startsWith(QStringLiteral("05")))
        return QStringLiteral("9") + digits.left(1) + u'-' + digits.mid(1, 3) + u'-' + digits.mid(4);
    if (digits.size() == 12 && digits.startsWith(QStringLiteral("905")))
        return digits.left(2) + u'-' + digits.mid(2, 3) + u'-' + digits.mid(5);
    return kNoNumber;
}

QString TOyGenelCmp::CepTelKontrolInt(const QString &aCepTel, const QString &aUlkeKodu)
{
    if (aCepTel.trimmed().isEmpty())
        return aCepTel;
    QString digits = DigitsOf(aCepTel);
    // Only one leading zero goes: "0532 123 45 67" with "+90" gives "+905321234567", while
    // "00532..." keeps one zero.
    if (digits.startsWith(u'0'))
        digits.remove(0, 1);
    return aUlkeKodu + digits;
}

QString TOyGenelCmp::CepTelHarfDuzelt(const QString &AStr)
{
    if (AStr.isEmpty())
        return AStr;
    // The two tables run in parallel, 17 characters each: tab, quotes and angle brackets become
    // blanks, and each Turkish letter becomes its plain letter at the same index.
    static const char16_t *const from = u"\t\"'<>ÇÖÜçöüĞğİıŞş";
    static const char16_t *const to = u"     COUcouGgIiSs";
    QString text = AStr;
    for (QChar &c : text) {
        for (int i = 0; from[i]; ++i) {
            if (c.unicode() == from[i]) {
                c = QChar(to[i]);
                break;
            }
        }
    }
    // An "&#38;" already in the text is hidden behind "^AMP" first, so it is not escaped twice: "a
    // & b &#38;" gives "a &#38; b &#38;".
    text.replace(QStringLiteral("&#38;"), QStringLiteral("^AMP"));
    text.replace(u'&', QStringLiteral("&#38;"));
    text.replace(QStringLiteral("^AMP"), QStringLiteral("&#38;"));
    return text;
}

bool TOyGenelCmp::UzunSmsAktif() const
{
    // Only the exact text "True" turns long messages on; "true" or an empty value does not.
    return FileLoadToString(ProgramDizini() + QStringLiteral("smsayar.txt"), QStringLiteral("KARAKTERSAYISISERBEST"))
        == QStringLiteral("True");
}

QString TOyGenelCmp::SmsMemoLabelCaption(const QString &SmsMesaji, bool IzinLinkiGonder) const
{
    // An allowed link adds 66 characters to the count.
    const int n = int(SmsMesaji.size()) + (IzinLinkiGonder ? 66 : 0);
    if (UzunSmsAktif()) {
        // Rounds up: 216 characters give 1 + 1 = 2 messages, while exactly 320 give 2.
        const int messages = n / 160 + (n % 160 ? 1 : 0);
        return QString::number(n) + u' ' + _(QStringLiteral("karakter")) + u' ' + QString::number(messages) + u' '
            + _(QStringLiteral("SMS"));
    }
    // Outside long mode the remainder goes negative past 160: 216 characters show "-56/160".
    return QString::number(160 - n) + QStringLiteral("/160");
}

QString TOyGenelCmp::MakeMailSMSSablon(const QString &Sablon, const QStringList &TableNames,
                                       const QList<platform::TDataSet *> &DataSets, bool Strict, QChar OpenMarker,
                                       QChar CloseMarker) const
{
    // One pass from left to right: what a placeholder brings in is written out and
    // never searched again, so a value holding a placeholder cannot loop.
    QString out;
    qsizetype pos = 0;
    while (pos < Sablon.size()) {
        const qsizetype open = Sablon.indexOf(OpenMarker, pos);
        if (open < 0) {
            out += QStringView(Sablon).mid(pos);
            break;
        }
        out += QStringView(Sablon).mid(pos, open - pos);
        const qsizetype close = Sablon.indexOf(CloseMarker, open + 1);
        if (close < 0) {
            // A marker that closes nowhere is dropped; the rest of the text stays.
            out += QStringView(Sablon).mid(open + 1);
            break;
        }
        // With '[' and ']' as markers, "Dear [CARI.ADI]" gives table "CARI" and field "ADI".
        const QString inner = Sablon.mid(open + 1, close - open - 1);
        const qsizetype dot = inner.indexOf(u'.');
        // Without a dot the table name is empty, so the field is looked up in a dataset paired
        // with an empty name.
        const QString table = dot < 0 ? QString() : inner.left(dot);
        const QString field = dot < 0 ? inner : inner.mid(dot + 1);
        platform::TDataSet *dataSet = nullptr;
        // Names and datasets are paired by index, and only as far as the shorter list goes.
        for (qsizetype i = 0; i < TableNames.size() && i < DataSets.size(); ++i) {
            if (TableNames.at(i).compare(table, Qt::CaseInsensitive) == 0) {
                dataSet = DataSets.at(i);
                break;
            }
        }
        if (dataSet) {
            if (const platform::TField *f = dataSet->FindField(field))
                out += f->DisplayText();
            else if (Strict)
                throw std::runtime_error((_(QStringLiteral("Tanımlanamayan Alan Adı : ")) + QStringLiteral("\r\n") + field)
                                             .toStdString());
        } else if (Strict) {
            throw std::runtime_error((_(QStringLiteral("Tanımlanamayan Tablo Adı : ")) + QStringLiteral("\r\n") + table)
                                         .toStdString());
        }
        // Searching goes on after the closing marker, so inserted text is never scanned.
        pos = close + 1;
    }
    return out;
}

bool TOyGenelCmp::ValidateEMail(const QString &aMail)
{
    QString text = aMail;
    // Newlines and semicolons both separate addresses.
    text.replace(u';', u'\n');
    QStringList lines = text.split(u'\n');
    if (text.endsWith(u'\n'))
        lines.removeLast(); // a closing separator makes no empty last address
    if (text.isEmpty() || lines.isEmpty())
        return false;
    static const QStringList forbidden{QStringLiteral("ä"), QStringLiteral("ö"), QStringLiteral("ü"),
                                       QStringLiteral("ß"), QStringLiteral("ş"), QStringLiteral("ç"),
                                       QStringLiteral("["), QStringLiteral("]"), QStringLiteral("("),
                                       QStringLiteral(")"), QStringLiteral(":"), QStringLiteral("ğ")};
    for (const QString &line : std::as_const(lines)) {
        if (line.trimmed().isEmpty() || line.contains(u' '))
            return false;
        const QString lower = line.toLower();
        for (const QString &bad : forbidden) {
            if (lower.contains(bad))
                return false;
        }
        // Dotless i is checked on the original line, apart from the lowered list.
        if (line.contains(u'ı'))
            return false;
        const qsizetype at = line.indexOf(u'@');
        // The address needs exactly one '@', neither first nor last.
        if (at <= 0 || at == line.size() - 1 || line.indexOf(u'@', at + 1) >= 0)
            return false;
        const QString domain = line.mid(at + 1);
        const qsizetype dot = domain.indexOf(u'.');
        if (domain.size() <= 1 || dot <= 0 || dot == domain.size() - 1)
            return false;
    }
    return true;
}

bool TOyGenelCmp::MailTo(const QString &Adress)
{
    // The result is only whether the desktop took the URL, not whether a mail was sent.
    return QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + Adress));
}
