/*
 * Sends HTTP requests and hands back their bodies as text, and percent-encodes bytes. A caller
 * sets limits on a request with ApplyTimeout, then SendForText sends it through a new
 * platform::HttpClient. SendForText throws for any status outside 200..299, then decodes the body
 * with the charset named in Content-Type. PercentEncode stands alone.
 */
#include "HttpText.h"

#include "HttpClient.h"

#include <QStringDecoder>

#include <cstring>

namespace HttpText {

namespace {

/// The charset parameter of a Content-Type value; empty when there is none.
QByteArray charsetOf(const QByteArray &contentType)
{
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.toLower().startsWith("charset="))
            return item.mid(8).trimmed().replace('"', QByteArray());
    }
    return QByteArray();
}

} // namespace

void ApplyTimeout(platform::HttpRequest &request, int timeoutMs)
{
    // 0 or a negative value falls back to kDefaultTimeoutMs.
    const int ms = timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs;
    request.connectTimeout = std::chrono::milliseconds(ms);
    request.lowSpeedBytes = 1;
    // Rounds up to whole seconds: 1500 ms gives 2 s and 30000 ms gives 30 s.
    request.lowSpeedTime = std::chrono::seconds((ms + 999) / 1000);
}

QString SendForText(const platform::HttpRequest &request)
{
    platform::HttpClient http;
    const platform::HttpResponse response = http.Send(request);
    if (response.status < 200 || response.status > 299)
        throw platform::HttpError(platform::HttpError::Kind::Protocol,
                                  QStringLiteral("HTTP/1.1 %1 %2").arg(response.status).arg(QString::fromLatin1(response.reason)).trimmed());
    QStringDecoder decoder(charsetOf(response.header("Content-Type")).constData());
    // A charset name the decoder does not know leaves it invalid, and UTF-8 is used instead.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder.decode(response.body);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString PercentEncode(const QByteArray &bytes, const char *keep, bool spaceAsPlus, bool upperHex)
{
    const char *digits = upperHex ? "0123456789ABCDEF" : "0123456789abcdef";
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const uchar b = uchar(c);
        // The NUL test is needed because strchr also finds the terminating NUL, so without it byte
        // 0 would be copied unescaped.
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || (b && std::strchr(keep, c))) {
            out += QLatin1Char(c);
        } else if (b == ' ' && spaceAsPlus) {
            out += u'+';
        } else {
            out += u'%';
            // The high nibble comes first: 0x20 gives "%20" and 0xE7 gives "%E7" or "%e7".
            out += QLatin1Char(digits[b >> 4]);
            out += QLatin1Char(digits[b & 15]);
        }
    }
    return out;
}

} // namespace HttpText
