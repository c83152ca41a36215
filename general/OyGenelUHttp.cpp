// HTTP, web and network helpers of the general-services component, on the one HTTP
// client of the code base (platform::HttpClient).

#include "OyGenelU.h"
#include "HttpText.h"
#include "OYSurumKontrol.h"

#include "CodePage.h"
#include "CompactJson.h"
#include "ConvertErrors.h"
#include "HelperOyUtils.h"
#include "HttpClient.h"
#include "NetworkAddresses.h"
#include "UThreadStringList.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMimeDatabase>
#include <QMutex>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUrl>
#include <QWidget>

#include <cctype>
#include <chrono>
#include <iterator>
#include <memory>


using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

/// The connection time-out of uploads and virtual-PBX calls.
constexpr std::chrono::milliseconds kServiceConnectTimeout{10000};

/// The helpers' common request: no caching on the way.
HttpRequest baseRequest(const QString &url, const QByteArray &method)
{
    // The request starts as a GET and the method is then overwritten, so one builder serves both
    // GET and POST.
    HttpRequest request = HttpRequest::Get(url);
    request.method = method;
    request.AddHeader("Pragma", "no-cache");
    request.AddHeader("Cache-Control", "no-cache");
    return request;
}

/// A field name or file name inside a quoted Content-Disposition parameter.
QByteArray quotedParameter(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    // Percent-escaping quotes, CR and LF keeps a name from closing the quoted parameter or
    // breaking the header line.
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

/// The multipart form of the name=value items; a boundary that the content cannot hold
/// by chance.
QByteArray multipartBody(const QStringList &items, QByteArray &contentType)
{
    // Two random 64-bit numbers in hex make up the boundary.
    const QByteArray boundary =
        "----OyFormBoundary" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    contentType = "multipart/form-data; boundary=" + boundary;
    QByteArray body;
    const QMimeDatabase mimeTypes;
    for (const QString &item : items) {
        // An item without '=' gets an empty name and is sent whole as the value.
        const qsizetype eq = item.indexOf(u'=');
        const QString name = eq < 0 ? QString() : item.left(eq);
        const QString value = eq < 0 ? item : item.mid(eq + 1);
        // Any name containing "file_" is read as a path to upload. A path that is not a file is
        // skipped silently, while a file that cannot be opened throws, which PostDataToServer
        // turns into an error answer.
        if (name.contains(QStringLiteral("file_"))) {
            const QFileInfo info(value);
            if (!info.isFile())
                continue;
            QFile file(info.absoluteFilePath());
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(value, file.errorString()).toStdString());
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quotedParameter(name)
                    + "\"; filename=\"" + quotedParameter(info.fileName()) + "\"\r\nContent-Type: "
                    + mimeTypes.mimeTypeForFile(info).name().toLatin1() + "\r\n\r\n" + file.readAll() + "\r\n";
        } else {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quotedParameter(name)
                    + "\"\r\n\r\n" + value.toUtf8() + "\r\n";
        }
    }
    // The closing boundary ends in "--" after the last part.
    body += "--" + boundary + "--\r\n";
    return body;
}

QString &kobikomHost()
{
    // A function-local static is built on first use; the mutex below guards every read and write
    // of it.
    static QString host = QStringLiteral("kobikom.com.tr");
    return host;
}
QMutex kobikomHostLock;

/// The window that owns what the helpers show: the main window, else the active one.
QWidget *mainForm()
{
    // Returns null when the application has no widgets, so no window is looked up.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The first QMainWindow among the top-level windows is taken, else whichever window is
        // active.
        if (qobject_cast<QMainWindow *>(widget))
            return widget;
    }
    return QApplication::activeWindow();
}

} // namespace

QString TOyGenelCmp::HTTPGetData(const QString &AUrl, bool ATLS, int ATimeOut) const
{
    // https always runs over verified TLS, so the flag has nothing left to switch on.
    Q_UNUSED(ATLS);
    HttpRequest request = baseRequest(AUrl, "GET");
    HttpText::ApplyTimeout(request, ATimeOut);
    return HttpText::SendForText(request);
}

QString TOyGenelCmp::HTTPPostData(const QString &AUrl, const QString &ABody, bool ATLS, int ATimeOut) const
{
    Q_UNUSED(ATLS);
    HttpRequest request = baseRequest(AUrl, "POST");
    request.body = ABody.toUtf8();
    // An empty header value keeps the client from adding a content type of its own.
    request.AddHeader("Content-Type", QByteArray());
    HttpText::ApplyTimeout(request, ATimeOut);
    return HttpText::SendForText(request);
}

QString TOyGenelCmp::PostDataToServer(const QString &AAdres, const QStringList &AItems, bool ATLS) const
{
    Q_UNUSED(ATLS);
    QString answer;
    try {
        HttpRequest request = baseRequest(AAdres, "POST");
        // multipartBody fills contentType with the boundary it chose, so both must come from the
        // same call.
        QByteArray contentType;
        request.body = multipartBody(AItems, contentType);
        request.AddHeader("Content-Type", contentType);
        HttpText::ApplyTimeout(request, 0);
        request.connectTimeout = kServiceConnectTimeout;
        answer = HttpText::SendForText(request);
    } catch (const std::exception &error) {
        // Instead of throwing, a failure comes back as text starting with "CONNECTIONERROR"
        // followed by the error message.
        answer = QStringLiteral("CONNECTIONERROR") + QString::fromUtf8(error.what());
    }
    // In both the success and the error answer, "<br>" becomes CRLF.
    return answer.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"));
}

QString TOyGenelCmp::JsonValue(const QString &AJsonValue, const QString &AName)
{
    const std::optional<CompactJson::Json> document = CompactJson::Parse(AJsonValue.toStdString());
    // Text that does not parse gives an empty result.
    if (!document)
        return QString();
    const CompactJson::Json *value = &*document;
    // "a.b[1].c": member names separated by ".", array positions in brackets.
    QString path = AName;
    // "a.b[1].c" becomes "a.b.[1.c", which splits into a, b, [1 and c; a step starting with '[' is
    // an array position.
    path.replace(u'[', QStringLiteral(".[")).replace(u']', QString());
    for (const QString &step : path.split(u'.', Qt::SkipEmptyParts)) {
        if (step.startsWith(u'[')) {
            bool ok = false;
            const qsizetype index = step.mid(1).toLongLong(&ok);
            // A non-numeric, negative or out-of-range position, or a position applied to a
            // non-array, gives an empty result, as does a missing member.
            if (!ok || !value->is_array() || index < 0 || size_t(index) >= value->size())
                return QString();
            value = &(*value)[size_t(index)];
        } else {
            if (!value->is_object())
                return QString();
            const auto member = value->find(step.toStdString());
            if (member == value->end())
                return QString();
            value = &*member;
        }
    }
    // Strings come back unquoted, null as empty, and numbers as their text. Objects and arrays
    // come back serialised as JSON.
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    if (value->is_null())
        return QString();
    if (CompactJson::IsNumberText(*value))
        return QString::fromStdString(std::string(CompactJson::NumberTextOf(*value)));
    return QString::fromStdString(CompactJson::Write(*value));
}

QStringList TOyGenelCmp::ParseSimpleJson(const QString &JsonStr)
{
    QString text = JsonStr;
    // This is a flat strip-and-split rather than a parser: {"a":"1","b":"2"} gives "a=1" and
    // "b=2".
    text.remove(u'{').remove(u'}').remove(u'"');
    text.replace(u':', u'=');
    return text.split(u',');
}

QString TOyGenelCmp::HttpEncode(const QString &Text)
{
    // Encodes the text's ANSI bytes, unlike UrlEncode, which encodes UTF-8.
    return HttpText::PercentEncode(platform::ToAnsi(Text), "!$'()*-.@_", true, false);
}

QString TOyGenelCmp::HttpDecode(const QString &Text)
{
    const QByteArray source = platform::ToAnsi(Text);
    QByteArray bytes;
    bytes.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const char c = source.at(i);
        if (c == '+') {
            bytes += ' ';
        } else if (c != '%') {
            bytes += c;
        } else if (i + 1 < source.size() && source.at(i + 1) == '%') {
            bytes += '%';
            ++i;
        } else {
            // A '%' with fewer than two characters after it throws, and so do two characters that
            // are not both hex digits.
            if (i + 2 >= source.size())
                throw platform::ConvertError(
                    QStringLiteral("Error decoding URL style (%XX) encoded string at position %1").arg(i));
            bool ok = false;
            const int value = source.mid(i + 1, 2).toInt(&ok, 16);
            if (!ok || !isxdigit(uchar(source.at(i + 1))) || !isxdigit(uchar(source.at(i + 2))))
                throw platform::ConvertError(QStringLiteral("Invalid URL encoded character (%1) at position %2")
                                                 .arg(platform::FromAnsi(source.mid(i, 3)))
                                                 .arg(i));
            bytes += char(value);
            i += 2;
        }
    }
    return platform::FromAnsi(bytes);
}

QString TOyGenelCmp::UrlEncode(const QString &Text)
{
    return HttpText::PercentEncode(Text.toUtf8(), ".", false, true);
}

QString TOyGenelCmp::UrlDecode(const QString &Text)
{
    const QByteArray source = Text.toUtf8();
    QByteArray bytes;
    bytes.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const char c = source.at(i);
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < source.size() && isxdigit(uchar(source.at(i + 1)))
                   && isxdigit(uchar(source.at(i + 2)))) {
            bytes += char(source.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            bytes += c;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 are read as ANSI instead.
    return utf8.hasError() ? platform::FromAnsi(bytes) : text;
}

QString TOyGenelCmp::KobikomApiHost()
{
    QMutexLocker lock(&kobikomHostLock);
    return kobikomHost();
}

void TOyGenelCmp::SetKobikomApiHost(const QString &Host)
{
    QMutexLocker lock(&kobikomHostLock);
    kobikomHost() = Host;
}

QString TOyGenelCmp::SanalSantralCagri(const QString &ApiUrl, const QString &Numara, QWidget *HintCtrl)
{
    QString digits;
    // Only the digits of the number are kept, so "+90 (212) 555" becomes "90212555", which
    // replaces [PHONE].
    for (const QChar c : Numara) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    const QString host = KobikomApiHost();
    // An empty host never matches, so every URL then takes the GET path.
    const bool kobikom = !host.isEmpty() && ApiUrl.contains(host, Qt::CaseInsensitive);
    const QString errorText = kobikom
        ? _(QStringLiteral("Kobikom Sanal santral bağlantısı yapılamadı. API linkinin doğruluğunu kontrol ediniz."))
        : _(QStringLiteral("Sanal santral bağlantısı yapılamadı. API linkinin doğruluğunu kontrol ediniz."));
    QString callId;
    try {
        HttpRequest request;
        if (kobikom) {
            // For Kobikom, the text before the first '{' is the address, and the brace part is
            // read with ParseSimpleJson as the form fields.
            const qsizetype brace = ApiUrl.indexOf(u'{');
            const QString address = brace < 0 ? ApiUrl : ApiUrl.left(brace);
            QStringList fields =
                brace < 0 ? QStringList() : ParseSimpleJson(ApiUrl.mid(brace).replace(QStringLiteral("[PHONE]"), digits));
            request = baseRequest(address, "POST");
            // The key travels as a header, never as a form field.
            QByteArray form;
            for (const QString &field : fields) {
                const qsizetype eq = field.indexOf(u'=');
                const QString name = eq < 0 ? field : field.left(eq);
                const QString value = eq < 0 ? QString() : field.mid(eq + 1);
                // The ApiKey field is matched without regard to case and leaves the form.
                if (name.compare(QStringLiteral("ApiKey"), Qt::CaseInsensitive) == 0) {
                    request.AddHeader("API", value.toUtf8());
                    continue;
                }
                if (!form.isEmpty())
                    form += '&';
                form += HttpText::PercentEncode(name.toUtf8(), "!$'()*-.@_", true, true).toLatin1() + '='
                        + HttpText::PercentEncode(value.toUtf8(), "!$'()*-.@_", true, true).toLatin1();
            }
            request.body = form;
            request.AddHeader("Content-Type", "application/x-www-form-urlencoded");
        } else {
            // Other exchanges are a plain GET on the URL with the phone digits in place.
            request = baseRequest(QString(ApiUrl).replace(QStringLiteral("[PHONE]"), digits), "GET");
        }
        HttpText::ApplyTimeout(request, 0);
        request.connectTimeout = kServiceConnectTimeout;
        TStringList answer;
        answer.AddStrings(ParseSimpleJson(HttpText::SendForText(request)));
        // A reply without a call id is no sign that the exchange took the call.
        if (answer.IndexOfName(QStringLiteral("uniqueId")) < 0)
            throw std::runtime_error("The answer carries no call id (uniqueId).");
        callId = answer.Values(QStringLiteral("uniqueId"));
        // The reply "<unknown>" counts as a call with no id, and an empty id is returned.
        if (callId == u"<unknown>")
            callId.clear();
    } catch (const std::exception &error) {
        // Every failure, including a missing uniqueId, is shown as message type 1 and gives an
        // empty result.
        MesajBilgi(errorText + QStringLiteral("\r\n") + QString::fromUtf8(error.what()), 1);
        return QString();
    }
    const QString sent = kobikom ? _(QStringLiteral("Kobikom telefon çağrısı isteği gönderildi."))
                                 : _(QStringLiteral("Telefon çağrısı isteği gönderildi."));
    // On success, a type 2 message is shown at HintCtrl.
    MesajBilgi(sent + QStringLiteral("\r\n")
                   + _(QStringLiteral("Çağrı başlatılmadı ise ayarlarını kontrol ediniz ya da tekrar deneyiniz.")),
               2, HintCtrl);
    return callId;
}

QString TOyGenelCmp::EDevletEntegratorStr(int AIntegratorIndex, const QString &AUnchanged)
{
    static const char *const codes[] = {"", "DTP", "EDM", "IZIBIZ", "QNB", "SUPER"};
    // Index 0 gives an empty text, and an index outside 0 to 5 returns AUnchanged.
    if (AIntegratorIndex < 0 || AIntegratorIndex >= int(std::size(codes)))
        return AUnchanged;
    return QString::fromLatin1(codes[AIntegratorIndex]);
}

QString TOyGenelCmp::GetLocalIP()
{
    const QStringList addresses = platform::HostIPv4Addresses();
    // The last IPv4 address listed is taken; with none, the result is empty.
    return addresses.isEmpty() ? QString() : addresses.last();
}

QString TOyGenelCmp::GetMACAddress()
{
    // The first wired or wireless adapter in the system's order.
    const platform::NetworkInterfaceInfo *first = nullptr;
    const QList<platform::NetworkInterfaceInfo> interfaces = platform::NetworkInterfaces();
    for (const platform::NetworkInterfaceInfo &adapter : interfaces) {
        const bool lan = adapter.kind == platform::NetworkInterfaceKind::Ethernet
                         || adapter.kind == platform::NetworkInterfaceKind::Wifi;
        // Adapters that are neither wired nor wireless, or that have an empty or all-zero hardware
        // address, are ignored.
        if (!lan || adapter.hardwareAddress.isEmpty() || adapter.hardwareAddress == u"00:00:00:00:00:00")
            continue;
        // The adapter with the lowest index wins, and its address is returned in lower case with
        // '-' between the pairs.
        if (!first || adapter.index < first->index)
            first = &adapter;
    }
    return first ? first->hardwareAddress.toLower().replace(u':', u'-') : QString();
}

QString TOyGenelCmp::KPServer() const
{
    // Returns the part before the first backslash, so "SRV\INST" gives "SRV", and a name without a
    // backslash comes back whole.
    return DBServer().section(u'\\', 0, 0);
}

bool TOyGenelCmp::WebTo(const QString &Adress)
{
    // An address, never a program: a bare name becomes an http address.
    const QUrl url = QUrl::fromUserInput(Adress.trimmed());
    // An address that does not parse is not opened and gives false.
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

bool TOyGenelCmp::WebdeSurumKontrol(const QString &aProgKodu, const QString &aProgAdi, const QString &aVersiyon)
{
    QWidget *form = mainForm();
    // The check is parented to the main window when there is one, else to the component, and its
    // caption is the window's title.
    TOYSurumKontrol check(form ? static_cast<QObject *>(form) : this);
    check.OyGenel = this;
    check.SetCaption(form ? form->windowTitle() : QString());
    // The check's save file lives in the ini directory.
    check.SetSaveFileName(IniDizini() + QStringLiteral("Vers.oyk"));
    check.SetProgName(aProgAdi);
    check.SetProgKod(aProgKodu);
    check.SetProgVers(aVersiyon);
    return check.Execute(true);
}
