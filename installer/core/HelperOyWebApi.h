#pragma once

#include "CompactJson.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace platform { class HttpClient; }

/// The failure of one web-service call: its number and text. Number 0: no failure.
///
/// -100 "Çözümleme Hatası": the deciphered reply is no JSON object;
/// -101 "Yetkisiz istek !": the reply's request_id is not the one sent;
/// -102 the reply's error_message: the server reports a failure (success false or
///      absent), or answered something other than a reply (an HTML page, a status
///      other than 200 below 400);
/// -201 the server answered an HTTP error status (400 and above);
/// -202 no connection: refused, reset, name not resolved, or no answer in time;
/// -203 TLS: untrusted or mismatched certificate, protocol older than TLS 1.2;
/// -999 anything else (a cancelled call among them).
/// -200 (the TLS library missing) cannot happen here: OpenSSL is linked in.
struct TNuvatoApiError
{
    int ErrorNo = 0;
    QString Message;
};

/// What one call answers: the reply object, when one could be read, and the call's
/// failure.
struct TNuvatoApiResult
{
    /// The deciphered reply object; none when the call failed before a reply could be
    /// read.
    std::optional<CompactJson::Json> Reply;
    TNuvatoApiError Error;

    /// A reply came and its "success" is true.
    bool Success() const;
};

/// The envelope both ends of the web-service protocol write and read; the demo web
/// service (tools/demowebapi) answers with the same code. Everything is enciphered
/// under TUtils::WebServiceKey().
namespace NuvatoApiWire {

/// The request body {"reqdata":"C"}: C is the base64 cipher text of the command
/// object's compact JSON, inserted as it stands.
QByteArray RequestBody(const CompactJson::Json &command);

/// The command object of a request body; none when the body is no such envelope or
/// its text does not decipher to a JSON object.
std::optional<CompactJson::Json> ReadRequest(const QByteArray &body);

/// The reply body: the base64 cipher text of the reply object's compact JSON.
QByteArray ReplyBody(const CompactJson::Json &reply);

/// The reply object of a (trimmed) reply body; none when it does not decipher to a
/// JSON object.
std::optional<CompactJson::Json> ReadReply(const QString &body);

} // namespace NuvatoApiWire

/// The client of the customer web service and of the local control-panel service. Both
/// take a JSON command object ("KOMUT" names the command) enciphered with the text
/// cipher (CryptoUtils.h) under the web-service key, in the envelope {"reqdata":"..."},
/// by HTTP POST; the reply is the enciphered reply object.
///
/// No call throws: each answers a TNuvatoApiResult, and the client also keeps the
/// failure of its own last call (LastError), so concurrent clients never see each
/// other's failures. A client is used by one thread at a time; Cancel may come from any.
///
/// The web service's address is BaseUrl() + "/api/NuvatoApi/v1"; see DefaultBaseUrl
/// for the setting. The certificate authorities trusted are those of
/// platform::HttpClient (the system's store, or NUVATO_CA_BUNDLE); certificates are
/// always verified. On the main thread the exchange runs on a worker task while the
/// window keeps processing its events.
class TNuvatoApiClient
{
public:
    /// The path of the customer web service below its address.
    static const QString kApiPath;
    /// The settings cache key that holds the web service's address.
    static const QString kUrlSettingKey;

    TNuvatoApiClient();
    ~TNuvatoApiClient();
    TNuvatoApiClient(const TNuvatoApiClient &) = delete;
    TNuvatoApiClient &operator=(const TNuvatoApiClient &) = delete;

    /// The web service's address (scheme, host and port, no trailing "/"): the
    /// environment variable NUVATO_WEBAPI_URL when set, else the settings cache's
    /// "WebApi.URL", else the maker's address.
    static QString DefaultBaseUrl();

    QString BaseUrl() const { return m_baseUrl; }
    void SetBaseUrl(const QString &url);

    /// Time allowed to connect (TLS handshake included), and for the whole exchange.
    std::chrono::milliseconds ConnectTimeout() const { return m_connectTimeout; }
    std::chrono::milliseconds ReplyTimeout() const { return m_replyTimeout; }
    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds reply);

    /// Ends the running call, and every later call of this client, with failure -999.
    /// Thread-safe.
    void Cancel();

    /// Sends json (its "KOMUT" set) to the customer web service with a new REQUEST_ID
    /// and, when params holds any, PARAMS built from it (names and values taking turns:
    /// texts, numbers, Booleans). Checks the reply's success and request_id. Without a
    /// KOMUT nothing is sent: the user sees "Komut Bulunamadı." and no reply comes.
    TNuvatoApiResult NuvatoApiV1(CompactJson::Json json, const QVariantList &params = {});

    /// The same protocol to any address, without REQUEST_ID and without the reply
    /// checks. When the reply cannot be read, an answer object gets success false and
    /// the failure's error_id and error_message.
    TNuvatoApiResult NuvatoApiBase(const QString &url, CompactJson::Json json, const QVariantList &params = {});

    /// "VERSIYON_LISTESI": the offered versions of the family's products ("data").
    TNuvatoApiResult NuvatoApiAppVersiyonlar();

    /// "KONTOR_KONTROL" with VERGI_NO, PROGRAM_KODU and SURUM_NO, and the parameter
    /// CACHE_TEMIZLE.
    TNuvatoApiResult NuvatoApiKontor(const QString &vergiNo, const QString &programKod, const QString &surumNo,
                                     bool cacheTemizle);

    /// A command to the local control-panel service: plain HTTP to 127.0.0.1 at port,
    /// path "/api", through NuvatoApiBase.
    TNuvatoApiResult KpApi(const QString &komut, const QVariantList &params, quint16 port);

    /// The failure of this client's last call; number 0 when it succeeded.
    TNuvatoApiError LastError() const;

private:
    /// Records the failure of the running call; with raise, leaves the call's normal
    /// path as EOyException carrying it.
    void MakeError(const QString &message, int errorNo, bool raise);
    void ClearError();
    /// Posts the envelope of json to url; the trimmed reply body when it is a reply to
    /// read, none (with the failure recorded) otherwise. Throws for transport failures.
    std::optional<QString> Post(const QString &url, const CompactJson::Json &json);
    /// The reply object of a reply body; records -100 and throws when it is none.
    CompactJson::Json ReadReplyOrFail(const QString &body);
    /// Records the failure that an exception from the exchange stands for.
    void RecordException(std::exception_ptr error);

    QString m_baseUrl;
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_replyTimeout;
    mutable std::mutex m_mutex;
    TNuvatoApiError m_lastError;
    std::shared_ptr<platform::HttpClient> m_http;
};

class TOyTask;

/// Cancels every web request the main thread waits for now (the version list, an HTTP
/// GET of TUtils::StrGetHttp): used when the window closes while its list loads, so
/// that a server that never answers cannot hold the program. A cancelled request fails
/// without a message.
void CancelWaitingRequests();

/// Marks a worker task as a request the main thread waits for while it lives, so that
/// CancelWaitingRequests reaches it. Main thread only.
class WaitingRequest
{
public:
    explicit WaitingRequest(TOyTask *task);
    ~WaitingRequest();
    WaitingRequest(const WaitingRequest &) = delete;
    WaitingRequest &operator=(const WaitingRequest &) = delete;

private:
    TOyTask *m_task;
};

/// The technical cause of the last failed request of TUtils::StrGetHttp or of the
/// version list (for the trace and the error log), taken: the next call answers empty
/// until another request fails.
QString TakeRequestFailure();

/// Records the technical cause of a failed request (LastRequestFailure) and traces it.
void RecordRequestFailure(const QString &cause);

/// What a failure of an HTTP exchange says to the user, in Turkish: no connection, no
/// answer in time, an untrusted certificate, an error status.
QString RequestFailureText(const std::exception &error);
