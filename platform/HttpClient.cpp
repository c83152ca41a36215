/*
 * Performs HTTP and HTTPS exchanges with a libcurl easy handle driven through a multi handle so
 * that Cancel can interrupt the wait. Perform resets the reused easy handle, sets options from the
 * HttpRequest and points the header and body callbacks at an Exchange that gathers the final
 * answer's status, headers and body. The body either grows in memory up to maxBodyBytes or goes to
 * an HttpBodySink, whose onHead may decline it. Errors and exceptions from the callbacks are
 * stored in the Exchange and turned into an HttpError or a rethrow only after the transfer has
 * left the multi handle. A process-wide CA bundle setting guarded by a mutex applies to every
 * client.
 */
#include "HttpClient.h"

#include "CurlLibrary.h"
#include "LazyLibrary.h"

#include <exception>
#include <mutex>

namespace platform {

namespace {

// Pieces handed to the write callback in one go; larger than curl's default so that a
// big download costs fewer calls.
constexpr long kBufferSize = 256 * 1024;

// Function-local statics are created on first use, so the setting needs no global initialisation
// order.
std::mutex &caMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString &caSetting()
{
    static QString setting;
    return setting;
}

// Groups curl's result codes into the kinds callers act on; any code not listed, such as out of
// memory, is Other.
HttpError::Kind kindOf(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpError::Kind::Resolve;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return HttpError::Kind::Connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return HttpError::Kind::Tls;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Kind::Timeout;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpError::Kind::Cancelled;
    case CURLE_WRITE_ERROR:
        return HttpError::Kind::Write;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_RANGE_ERROR:
        return HttpError::Kind::Protocol;
    default:
        return HttpError::Kind::Other;
    }
}

bool startsWithNoCase(const QByteArray &text, const char *prefix)
{
    // Compares only the first strlen(prefix) bytes, so a shorter text never matches a longer
    // prefix.
    return text.left(qsizetype(qstrlen(prefix))).compare(prefix, Qt::CaseInsensitive) == 0;
}

// "HTTP/1.1 404 Not Found" -> reason "Not Found".
QByteArray reasonOf(const QByteArray &statusLine)
{
    const QList<QByteArray> parts = statusLine.trimmed().split(' ');
    // The reason starts after the version, the code and their two spaces: "HTTP/1.1 404 Not Found"
    // cuts at 8 + 3 + 2 = 13. "HTTP/2 200" has only two parts and gives an empty reason.
    return parts.size() > 2 ? statusLine.trimmed().mid(parts[0].size() + parts[1].size() + 2) : QByteArray();
}

bool parseNumber(const QByteArray &text, qint64 &value)
{
    if (text.isEmpty())
        return false;
    // Digits only, so signs, spaces and an empty text are refused; a value too large for qint64
    // fails in toLongLong.
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}

} // namespace

// --- HttpError ------------------------------------------------------------------------

HttpError::HttpError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind)
{
}

const char *HttpError::KindName(Kind kind)
{
    switch (kind) {
    case Kind::Resolve: return "resolve";
    case Kind::Connect: return "connect";
    case Kind::Tls: return "TLS";
    case Kind::Timeout: return "time-out";
    case Kind::Cancelled: return "cancelled";
    case Kind::Protocol: return "protocol";
    case Kind::Write: return "write";
    case Kind::Other: return "other";
    }
    // Reached only for a value outside the enumerators.
    return "other";
}

// --- HttpRequest, HttpResponse ----------------------------------------------------------

HttpRequest HttpRequest::Get(const QString &url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

HttpRequest HttpRequest::Post(const QString &url, const QByteArray &body, const QByteArray &contentType)
{
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.body = body;
    // The content type travels as an ordinary request header.
    request.AddHeader("Content-Type", contentType);
    return request;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    // Searches from the end, so the last of repeated headers wins; hasHeader below only asks
    // whether any exists.
    for (auto it = headers.crbegin(); it != headers.crend(); ++it)
        if (it->first.compare(name, Qt::CaseInsensitive) == 0)
            return it->second;
    return QByteArray();
}

bool HttpResponse::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<qint64> HttpResponse::contentLength() const
{
    qint64 value = 0;
    // A missing or non-numeric Content-Length gives nullopt rather than 0.
    if (!hasHeader("Content-Length") || !parseNumber(header("Content-Length").trimmed(), value))
        return std::nullopt;
    return value;
}

std::optional<HttpContentRange> HttpResponse::contentRange() const
{
    const QByteArray text = header("Content-Range").trimmed();
    if (!startsWithNoCase(text, "bytes "))
        return std::nullopt;
    const QByteArray value = text.mid(6).trimmed();
    const qsizetype slash = value.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    const QByteArray range = value.left(slash).trimmed();
    const QByteArray total = value.mid(slash + 1).trimmed();
    HttpContentRange result;
    if (total != "*" && !parseNumber(total, result.total))
        return std::nullopt;
    if (range == "*")
        return result.total >= 0 ? std::optional(result) : std::nullopt;
    const qsizetype dash = range.indexOf('-');
    if (dash < 0 || !parseNumber(range.left(dash), result.first) || !parseNumber(range.mid(dash + 1), result.last))
        return std::nullopt;
    // Rejects reversed ranges and a last byte at or past a known total, e.g. "bytes 0-1234/1234".
    if (result.last < result.first || (result.total >= 0 && result.last >= result.total))
        return std::nullopt;
    return result;
}

// --- HttpClient -------------------------------------------------------------------------

// What the callbacks of one exchange share.
struct HttpClient::Exchange
{
    // client gives the callbacks the cancel flag, request gives maxBodyBytes, sink is null for an
    // in-memory body, and easy is used to read the answer's info.
    HttpClient *client = nullptr;
    const HttpRequest *request = nullptr;
    const HttpBodySink *sink = nullptr;
    CURL *easy = nullptr;

    // Headers of the answer being received; a new status line starts them again, so
    // that after redirects and interim answers only the final one's remain.
    QByteArray statusLine;
    HttpHeaders headers;

    HttpResponse response;
    // headDelivered makes the head reach the sink once; declined and tooLarge record why onBody
    // stopped, so Perform can tell those cases from a curl failure.
    bool headDelivered = false;
    bool declined = false;
    bool tooLarge = false;
    std::exception_ptr sinkError;

    void fillHead()
    {
        const CurlLibrary &curl = Curl();
        long status = 0;
        // Read when the body starts, so the status and URL are those of the final answer after
        // redirects.
        curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = int(status);
        response.reason = reasonOf(statusLine);
        response.headers = headers;
        char *url = nullptr;
        if (curl.easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
            response.effectiveUrl = QString::fromUtf8(url);
    }

    // Hands the head to the sink once; false when the sink refuses the body.
    bool deliverHead()
    {
        if (headDelivered)
            return !declined;
        headDelivered = true;
        fillHead();
        // A sink without onHead accepts every body.
        if (sink && sink->onHead && !sink->onHead(response)) {
            declined = true;
            response.bodyDeclined = true;
        }
        return !declined;
    }

    static size_t onHeader(char *data, size_t size, size_t count, void *self)
    {
        auto *exchange = static_cast<Exchange *>(self);
        const size_t length = size * count;
        QByteArray line(data, qsizetype(length));
        // Header lines arrive with their CR LF, which are stripped before matching.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("HTTP/")) {
            exchange->statusLine = line;
            exchange->headers.clear();
        } else if (!line.isEmpty()) {
            // A line starting with a space or tab continues the previous header and is joined to
            // it with one space.
            if ((line.startsWith(' ') || line.startsWith('\t')) && !exchange->headers.isEmpty()) {
                exchange->headers.last().second += ' ' + line.trimmed();
            } else {
                const qsizetype colon = line.indexOf(':');
                // Lines without a colon, or with an empty name, are dropped.
                if (colon > 0)
                    exchange->headers.append(qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
            }
        }
        // Curl treats any other return value as an error and aborts the transfer.
        return length;
    }

    static size_t onBody(char *data, size_t size, size_t count, void *self)
    {
        auto *exchange = static_cast<Exchange *>(self);
        const size_t length = size * count;
        // After Cancel not one more byte reaches the caller.
        if (exchange->client->m_cancelled.load())
            return 0;
        try {
            if (!exchange->deliverHead())
                return 0;
            if (exchange->sink) {
                if (exchange->sink->onData)
                    exchange->sink->onData(data, length);
            } else {
                // With maxBodyBytes 1000, a body of 900 and a piece of 200 gives 1100, so the
                // transfer stops and nothing of that piece is kept.
                if (exchange->response.body.size() + qint64(length) > exchange->request->maxBodyBytes) {
                    exchange->tooLarge = true;
                    return 0;
                }
                exchange->response.body.append(data, qsizetype(length));
            }
        } catch (...) {
            // Exceptions must not unwind through curl's C code, so the sink's exception is kept
            // and rethrown by Perform after the handle is removed.
            exchange->sinkError = std::current_exception();
            return 0;
        }
        return length;
    }
};

HttpClient::HttpClient()
{
    QString why;
    // When the library cannot be loaded, its reason goes into the error text.
    const CurlLibrary *loaded = LoadedOrWhy(Curl, &why);
    if (!loaded)
        throw HttpError(HttpError::Kind::Other, QStringLiteral("Cannot create an HTTP client: ") + why);
    const CurlLibrary &curl = *loaded;
    m_easy = curl.easy_init();
    m_multi = curl.multi_init();
    if (!m_easy || !m_multi)
        throw HttpError(HttpError::Kind::Other, QStringLiteral("Cannot create an HTTP client (libcurl)"));
}

// Curl() cannot fail here or below: the constructor loaded the library.
HttpClient::~HttpClient()
{
    const CurlLibrary &curl = Curl();
    // The multi handle is cleaned up before the easy handle that was added to it during transfers.
    curl.multi_cleanup(static_cast<CURLM *>(m_multi));
    curl.easy_cleanup(static_cast<CURL *>(m_easy));
}

void HttpClient::Cancel()
{
    m_cancelled.store(true);
    // Wakes a multi_poll in Perform at once rather than after its 1000 ms wait. Perform does not
    // clear the flag, so later calls on this client throw Cancelled immediately.
    Curl().multi_wakeup(static_cast<CURLM *>(m_multi));
}

void HttpClient::SetCaBundle(const QString &pemFile)
{
    std::lock_guard lock(caMutex());
    caSetting() = pemFile;
}

QString HttpClient::CaBundle()
{
    {
        std::lock_guard lock(caMutex());
        // The lock covers only the shared setting; an empty setting falls back to the environment
        // variable, and both empty leave curl's default CA store.
        if (!caSetting().isEmpty())
            return caSetting();
    }
    return qEnvironmentVariable("NUVATO_CA_BUNDLE");
}

HttpResponse HttpClient::Send(const HttpRequest &request)
{
    return Perform(request, nullptr);
}

HttpResponse HttpClient::Send(const HttpRequest &request, const HttpBodySink &sink)
{
    return Perform(request, &sink);
}

QByteArray HttpClient::GetBody(const QString &url)
{
    // A client of its own per call; any status but 200, even 204 or 206, is an error.
    HttpClient client;
    const HttpResponse response = client.Send(HttpRequest::Get(url));
    if (response.status != 200)
        throw HttpError(HttpError::Kind::Protocol,
                        QStringLiteral("HTTP %1 %2 from %3")
                            .arg(response.status)
                            .arg(QString::fromLatin1(response.reason), url));
    return response.body;
}

HttpResponse HttpClient::Perform(const HttpRequest &request, const HttpBodySink *sink)
{
    if (m_cancelled.load())
        throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("Cancelled: %1").arg(request.url));

    const CurlLibrary &curl = Curl();
    CURL *easy = static_cast<CURL *>(m_easy);
    CURLM *multi = static_cast<CURLM *>(m_multi);
    // The easy handle is reused, so options left from the previous exchange must be cleared first.
    curl.easy_reset(easy);

    Exchange exchange;
    exchange.client = this;
    exchange.request = &request;
    exchange.sink = sink;
    exchange.easy = easy;

    // Curl writes its message here during the transfer, so the buffer lives until Perform has
    // finished reading it.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.url.toUtf8();
    const QByteArray caBundle = CaBundle().toLocal8Bit();
    // rangeFrom 1000 gives "1000-", asking for byte 1000 to the end.
    const QByteArray range = request.rangeFrom ? QByteArray::number(*request.rangeFrom) + '-' : QByteArray();

    curl_slist *headerList = nullptr;
    for (const auto &[name, value] : request.headers)
        headerList = curl.slist_append(headerList, (name + ": " + value).constData());
    // Without this curl waits for "100 Continue" before large bodies, which some
    // servers never send.
    headerList = curl.slist_append(headerList, "Expect:");
    // Frees the header list when Perform leaves, by return or throw, after curl is done with it.
    const std::unique_ptr<curl_slist, decltype(curl.slist_free_all)> headerOwner(headerList, curl.slist_free_all);

    curl.easy_setopt(easy, CURLOPT_URL, url.constData());
    curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    // Keeps curl from using signals for its timeouts, which would disturb other threads.
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects may not switch to other protocols either.
    curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl.easy_setopt(easy, CURLOPT_MAXREDIRS, long(request.maxRedirects));
    curl.easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBundle.isEmpty()) {
        curl.easy_setopt(easy, CURLOPT_CAINFO, caBundle.constData());
        // With a bundle set, it alone is trusted and no CA directory is searched.
        curl.easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeout.count()));
    curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytes);
    // Clamped to at least 1 so the low-speed check stays in effect.
    curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(qMax<qint64>(1, request.lowSpeedTime.count())));
    curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(request.totalTimeout.count()));
    curl.easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl.easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferSize);
    curl.easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.constData());
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    if (request.identityEncoding)
        curl.easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "identity");
    if (!range.isEmpty())
        curl.easy_setopt(easy, CURLOPT_RANGE, range.constData());

    if (request.method == "GET") {
        curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl.easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        // A body is sent with its explicit size, so bytes after a zero byte are kept; PUT with a
        // body gets both the body and the custom method, while DELETE without one gets only the
        // method.
        if (request.method == "POST" || !request.body.isEmpty()) {
            curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            curl.easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.constData());
        }
        if (request.method != "POST")
            curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }

    curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Exchange::onHeader);
    curl.easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Exchange::onBody);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);

    // The multi interface only so that Cancel can wake the wait at once.
    curl.multi_add_handle(multi, easy);
    CURLcode result = CURLE_OK;
    bool cancelled = false;
    for (;;) {
        if (m_cancelled.load()) {
            cancelled = true;
            break;
        }
        int running = 0;
        const CURLMcode performed = curl.multi_perform(multi, &running);
        if (performed != CURLM_OK) {
            // A multi-interface failure is reported through a result code that kindOf maps to
            // Other, with curl's multi message as detail.
            result = CURLE_OUT_OF_MEMORY;
            qstrncpy(errorText, curl.multi_strerror(performed), sizeof errorText);
            break;
        }
        if (running == 0) {
            int left = 0;
            // The DONE message of our handle carries the transfer's own result.
            while (CURLMsg *message = curl.multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                    result = message->data.result;
            }
            break;
        }
        curl.multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    curl.multi_remove_handle(multi, easy);

    // Checked first: a stop from onBody while cancelling shows up as a write error, yet is
    // reported as a cancellation.
    if (cancelled || (result != CURLE_OK && m_cancelled.load()))
        throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("Cancelled: %1").arg(request.url));
    if (exchange.sinkError)
        std::rethrow_exception(exchange.sinkError);
    // A declined body is not an error even though curl reports a write error; the response carries
    // bodyDeclined.
    if (exchange.declined)
        return exchange.response;
    if (exchange.tooLarge)
        throw HttpError(HttpError::Kind::Write, QStringLiteral("The answer from %1 is larger than %2 bytes")
                                                    .arg(request.url)
                                                    .arg(request.maxBodyBytes));
    if (result != CURLE_OK) {
        // Curl's own message is preferred to the generic text for the code.
        const QString detail = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl.easy_strerror(result));
        const HttpError::Kind kind = kindOf(result);
        throw HttpError(kind, QStringLiteral("HTTP %1 error for %2: %3")
                                  .arg(QString::fromLatin1(HttpError::KindName(kind)), request.url, detail));
    }
    // An answer without a body still shows its head to the sink.
    exchange.deliverHead();
    return exchange.response;
}

} // namespace platform
