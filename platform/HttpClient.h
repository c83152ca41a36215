#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// The one HTTP client of the code base, on libcurl. Every HTTP or HTTPS exchange of the
// programs goes through it, so the rules below hold everywhere:
// - certificates are always verified, against the system's certificate store or, when
//   one is configured, against a certificate-authority bundle: HttpClient::SetCaBundle
//   (process-wide) or, when that was never called, the environment variable
//   NUVATO_CA_BUNDLE (a PEM file). Verification cannot be switched off;
// - TLS 1.2 or later;
// - only the http and https schemes, for the address asked and for every redirect;
// - a connect time-out and a stall time-out (the transfer fails when less than
//   lowSpeedBytes per second arrive for lowSpeedTime), and an optional overall one;
// - Cancel from any thread ends a running exchange promptly;
// - every failure is an HttpError with a kind and a readable message. An HTTP status
//   of 400 or above is no failure here: the caller reads HttpResponse::status.
//
//   platform::HttpClient http;
//   platform::HttpResponse r = http.Send(platform::HttpRequest::Get(url));
//   if (r.status == 200) use(r.body);

namespace platform {

/// A failed exchange: no complete answer came (the HTTP status of an answer that did
/// come is in HttpResponse::status instead).
class HttpError : public std::runtime_error
{
public:
    enum class Kind {
        Resolve,   ///< the host name could not be resolved
        Connect,   ///< no connection, or the connection broke during the exchange
        Tls,       ///< TLS handshake failed: untrusted or mismatched certificate, old protocol
        Timeout,   ///< connect time-out, stalled transfer, or the overall limit
        Cancelled, ///< HttpClient::Cancel was called
        Protocol,  ///< bad address or scheme, refused redirect, malformed or short answer
        Write,     ///< the body sink failed or the body exceeded maxBodyBytes
        Other,     ///< anything else libcurl reports
    };

    HttpError(Kind kind, const QString &message);

    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromUtf8(what()); }

    /// "resolve", "connect", "TLS", "time-out", "cancelled", "protocol", "write", "other".
    static const char *KindName(Kind kind);

private:
    Kind m_kind;
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

/// One request. Start from Get/Post and adjust the members.
struct HttpRequest
{
    QString url;
    /// "GET", "POST", "HEAD", or any other method name.
    QByteArray method = "GET";
    /// Extra request headers, sent as given ("Content-Type", "application/json").
    HttpHeaders headers;
    /// The request body (sent with POST and other methods that carry one).
    QByteArray body;
    /// When set, asks for the bytes from this offset on: "Range: bytes=<from>-".
    std::optional<qint64> rangeFrom;
    /// Sends "Accept-Encoding: identity", so that the body arrives as stored and
    /// offsets count the bytes of the file. Otherwise no Accept-Encoding is sent and
    /// nothing is decoded.
    bool identityEncoding = false;
    QByteArray userAgent = "Nuvato";

    bool followRedirects = true;
    int maxRedirects = 10;

    /// Time allowed to resolve and connect (TLS handshake included).
    std::chrono::milliseconds connectTimeout{15000};
    /// The transfer fails when fewer than lowSpeedBytes per second arrive during
    /// lowSpeedTime (whole seconds, at least 1): a silent server never freezes a caller.
    long lowSpeedBytes = 1;
    std::chrono::seconds lowSpeedTime{30};
    /// Limit for the whole exchange; zero for none (a download may take long).
    std::chrono::milliseconds totalTimeout{0};

    /// Largest body Send collects in memory (Send with a sink has no limit).
    qint64 maxBodyBytes = 256LL * 1024 * 1024;

    /// Appends a request header (name and value as sent).
    void AddHeader(const QByteArray &name, const QByteArray &value) { headers.append(qMakePair(name, value)); }

    static HttpRequest Get(const QString &url);
    /// A POST of body with the given Content-Type.
    static HttpRequest Post(const QString &url, const QByteArray &body, const QByteArray &contentType);
};

/// The byte range of a 206 answer, from its Content-Range header.
struct HttpContentRange
{
    qint64 first = -1;
    qint64 last = -1;
    qint64 total = -1; ///< -1 when the server gives "*"
};

/// The final answer (after redirects).
struct HttpResponse
{
    int status = 0;        ///< 200, 206, 404, ...
    QByteArray reason;     ///< the status line's text ("Not Found"); may be empty
    HttpHeaders headers;   ///< the final answer's headers, in order
    QByteArray body;       ///< collected body (Send without a sink)
    QString effectiveUrl;  ///< the address that answered, after redirects
    /// True when the sink's onHead declined the body: the exchange was stopped after
    /// the headers and body holds nothing.
    bool bodyDeclined = false;

    /// The value of the last header of that name (case ignored); empty when none.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    /// Content-Length, when present and a valid number.
    std::optional<qint64> contentLength() const;
    /// Content-Range "bytes first-last/total" or "bytes */total" (first and last -1
    /// then), when present and well formed.
    std::optional<HttpContentRange> contentRange() const;
};

/// Where a streamed body goes.
struct HttpBodySink
{
    /// Called once per exchange with the final answer's status and headers: before the
    /// first body byte, or at the end when there was no body. Answer false to refuse
    /// the body (an error page, an answer of the wrong kind): the exchange stops there,
    /// without error, and HttpResponse::bodyDeclined is set. May be empty.
    std::function<bool(const HttpResponse &head)> onHead;
    /// Called with each piece of the body, in order. An exception thrown here stops
    /// the exchange and is thrown again from Send.
    std::function<void(const char *data, size_t size)> onData;
};

/// An HTTP client: one curl handle, used for one exchange at a time (Send is not
/// re-entrant; use one object per thread). Cancel may be called from any thread.
/// Connections are kept between exchanges of the same object.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    /// Performs the exchange and collects the body into the answer. Throws HttpError
    /// when no complete answer came.
    HttpResponse Send(const HttpRequest &request);

    /// Performs the exchange and streams the body to sink; the answer's body stays
    /// empty. Throws HttpError, or what the sink threw.
    HttpResponse Send(const HttpRequest &request, const HttpBodySink &sink);

    /// Ends the running exchange promptly with HttpError Cancelled, and makes every
    /// later Send on this object fail the same way until ResetCancel. Thread-safe;
    /// touches nothing but a flag and the waiting handle.
    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(); }
    /// Allows exchanges again after Cancel. Call it from the thread that calls Send.
    void ResetCancel() { m_cancelled.store(false); }

    /// The certificate-authority bundle (a PEM file) that every client of the process
    /// trusts instead of the system's store. Empty text clears the setting
    /// (NUVATO_CA_BUNDLE, or the system's store, again). A bundle that cannot be read
    /// makes every HTTPS exchange fail with kind Tls; it never turns verification off.
    /// Thread-safe; applies to exchanges that start afterwards.
    static void SetCaBundle(const QString &pemFile);
    /// The bundle in force: the one set, else NUVATO_CA_BUNDLE, else empty (the
    /// system's store).
    static QString CaBundle();

    /// The body of a GET of url when the answer is 200; throws HttpError for a failed
    /// exchange and for any other status (kind Protocol, message with the status).
    static QByteArray GetBody(const QString &url);

private:
    struct Exchange;
    HttpResponse Perform(const HttpRequest &request, const HttpBodySink *sink);

    void *m_easy = nullptr;   // CURL *
    void *m_multi = nullptr;  // CURLM *, waited on so that Cancel can wake it
    std::atomic<bool> m_cancelled{false};
};

} // namespace platform
