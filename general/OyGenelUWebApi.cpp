// The ERP server's web API: a login that hands out a transfer password, documents sent
// as XML, balances asked for, and a logout. Requests and replies travel as base64.

#include "OyGenelU.h"

#include "HelperOyUtils.h"
#include "HttpClient.h"

#include <chrono>

namespace {

// Sent as devCode in every login request.
const QString kDeveloperCode = QStringLiteral("KX73958");

// The document requests share one layout; the XML goes out on one line.
QString DocumentRequest(const char *command, const QString &password, const QString &company, const QString &year,
                        const QString &xml)
{
    // The multi-argument arg fills every placeholder in one pass, so a "%1" inside the XML or a
    // password is not replaced again. Only CRLF pairs become spaces; a lone CR or LF stays in the
    // XML.
    return QStringLiteral("&tpwd=%1&command=%2&sirketKodu=%3&calismaYili=%4&xmlValue=%5&")
        .arg(password, QLatin1String(command), company, year, QString(xml).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
}

// Base64 inside a form value or a query: "+", "/" and "=" percent-encoded so that the
// server reads the text back unchanged.
QByteArray FormValue(const QByteArray &base64)
{
    // Letters, digits and "-._~" pass unchanged, so "+", "/" and "=" become %2B, %2F and %3D.
    return base64.toPercentEncoding();
}

} // namespace

QString TOyGenelCmp::_SDK_GetLinkOrj(TMessageType AMessageType) const
{
    // A GET request appends "getdata.html?", and the encoded data then forms the whole query with
    // no field name. A POST request goes to the bare address.
    const QString address = QStringLiteral("http://%1:%2/").arg(KPServer(), Server_UpdatePort);
    return AMessageType == HTTP_GET ? address + QStringLiteral("getdata.html?") : address;
}

QString TOyGenelCmp::_SDK_GetLoginUrl() const
{
    // A stored password of 32 characters is a digest already.
    const QString password =
        LoginUserPass.size() == 32 ? LoginUserPass : TUtils::MD5(LoginUserPass).toUpper();
    // Selector 0 takes the first password, 1 the second, and anything else the third. A list too
    // short for the index gives empty text through value().
    const QString devPass = FSDK_DevPasswords.value(FSDK_DevPassSelector == 0 ? 0 : FSDK_DevPassSelector == 1 ? 1 : 2);
    return QStringLiteral("command=wlogin&username=%1&password=%2&devCode=%3&devPass=%4")
        .arg(LoginUserName(), password, kDeveloperCode, devPass);
}

QString TOyGenelCmp::_SDK_HttpMessage(platform::HttpClient &IdHttp, const QString &AData, TMessageType AMessageType,
                                      int ATimeOut)
{
    // The error text is cleared first, so SDK_LastError describes only this exchange.
    FSDK_LastError.clear();
    const QByteArray encoded = AData.toUtf8().toBase64();
    platform::HttpRequest request;
    if (AMessageType == HTTP_GET) {
        request = platform::HttpRequest::Get(_SDK_GetLinkOrj(HTTP_GET) + QString::fromLatin1(FormValue(encoded)));
    } else {
        request = platform::HttpRequest::Post(_SDK_GetLinkOrj(HTTP_POST), "DATA=" + FormValue(encoded),
                                              "application/x-www-form-urlencoded");
    }
    // A timeout of zero or less becomes 1 second. The same span serves both as the connect timeout
    // and as the period of the low-speed limit.
    const auto seconds = std::chrono::seconds(std::max(1, ATimeOut));
    request.connectTimeout = seconds;
    request.lowSpeedTime = seconds;
    request.lowSpeedBytes = 1;
    try {
        const platform::HttpResponse response = IdHttp.Send(request);
        // A status outside 2xx gives empty text, with an error such as "HTTP 500 Internal Server
        // Error".
        if (response.status < 200 || response.status > 299) {
            FSDK_LastError = QStringLiteral("HTTP %1 %2").arg(response.status).arg(QString::fromLatin1(response.reason));
            return QString();
        }
        QByteArray reply = response.body;
        // Line breaks are removed so that a line-wrapped base64 reply still decodes; any other
        // character outside base64 makes decoding fail.
        reply.replace("\r", "").replace("\n", "");
        const auto decoded = QByteArray::fromBase64Encoding(reply, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            FSDK_LastError = QStringLiteral("The reply is no base64 text");
            return QString();
        }
        return QString::fromUtf8(*decoded);
    } catch (const platform::HttpError &error) {
        FSDK_LastError = QString::fromUtf8(error.what());
        return QString();
    }
}

QString TOyGenelCmp::SDK_Login(platform::HttpClient &IdHttp)
{
    const QString reply = _SDK_HttpMessage(IdHttp, _SDK_GetLoginUrl(), HTTP_POST, 10);
    // A successful reply starts with "1". The transfer password begins at the third character,
    // after the "1" and the one character that follows it. Any other reply, including the empty
    // text of a failed exchange, gives empty text.
    if (!reply.startsWith(u'1'))
        return QString();
    return reply.mid(2);
}

QString TOyGenelCmp::SDK_Logout(platform::HttpClient &IdHttp, const QString &ATrsfPass)
{
    // Returns the decoded reply unchanged, with a 10-second timeout.
    return _SDK_HttpMessage(IdHttp, QStringLiteral("command=wlogout&tPwd=%1").arg(ATrsfPass), HTTP_POST, 10);
}

// Each expansion defines one document method that posts the same request layout with its own
// command name and a 20-second timeout.
#define OY_SDK_DOCUMENT(Method, command)                                                                              \
    QString TOyGenelCmp::Method(platform::HttpClient &IdHttp, const QString &ATrsfPass, const QString &AXML,          \
                                const QString &AAktifSirketKodu, const QString &AAktifCalismaYili)                    \
    {                                                                                                                  \
        return _SDK_HttpMessage(IdHttp, DocumentRequest(command, ATrsfPass, AAktifSirketKodu, AAktifCalismaYili, AXML), \
                                HTTP_POST, 20);                                                                        \
    }

OY_SDK_DOCUMENT(SDK_FaturaKaydet, "postxml_fatura")
OY_SDK_DOCUMENT(SDK_FaturaIptal, "postxml_faturaiptal")
OY_SDK_DOCUMENT(SDK_SiparisKaydet, "postxml_siparis")
OY_SDK_DOCUMENT(SDK_StokKaydet, "postxml_stok")
OY_SDK_DOCUMENT(SDK_IrsaliyeKaydet, "postxml_irsaliye")
OY_SDK_DOCUMENT(SDK_IrsaliyeIptal, "postxml_irsaliyeiptal")
OY_SDK_DOCUMENT(SDK_CariKaydet, "postxml_cari")
OY_SDK_DOCUMENT(SDK_CariHrKaydet, "postxml_carihrk")
OY_SDK_DOCUMENT(SDK_CariHrkIptal, "postxml_carihrkiptal")
OY_SDK_DOCUMENT(SDK_TeklifKaydet, "postxml_teklif")

#undef OY_SDK_DOCUMENT

QString TOyGenelCmp::SDK_CariBakiyeleri(platform::HttpClient &IdHttp, const QString &ATrsfPass,
                                        const QString &AAktifSirketKodu, const QString &AAktifCalismaYili,
                                        const QString &AEkSart, const QString &AField)
{
    // The extra condition and the field list are passed unchanged, and XMLCData=1 is always sent.
    return _SDK_HttpMessage(
        IdHttp,
        QStringLiteral("&tpwd=%1&command=get_caribakiyeler&sirketKodu=%2&calismaYili=%3&ekSart=%4&fieldList=%5&XMLCData=1&")
            .arg(ATrsfPass, AAktifSirketKodu, AAktifCalismaYili, AEkSart, AField),
        HTTP_POST, 20);
}
