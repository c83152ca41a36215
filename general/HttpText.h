#pragma once

#include <QByteArray>
#include <QString>

namespace platform { struct HttpRequest; }

/// Text exchanges of the general-services helpers over platform::HttpClient.
namespace HttpText {

/// The wait when a caller gives no time-out of its own, in ms.
inline constexpr int kDefaultTimeoutMs = 30000;

/// Limits the request's connection and every wait for data to timeoutMs milliseconds
/// (kDefaultTimeoutMs when not above 0; waits for data count in whole seconds).
void ApplyTimeout(platform::HttpRequest &request, int timeoutMs);

/// Sends the request and answers the body as text: decoded in the charset the answer's
/// Content-Type names (UTF-8 when it names none or one we do not know), a byte-order
/// mark dropped. Throws platform::HttpError when no answer comes, and also (kind
/// Protocol, message "HTTP/1.1 404 Not Found") for a status outside 200..299.
QString SendForText(const platform::HttpRequest &request);

/// Every byte but ASCII letters, digits and the characters of keep as "%" and two hex
/// digits (upper-case when upperHex); with spaceAsPlus a blank becomes "+".
QString PercentEncode(const QByteArray &bytes, const char *keep, bool spaceAsPlus, bool upperHex);

} // namespace HttpText
