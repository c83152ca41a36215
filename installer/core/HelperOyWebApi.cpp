// The customer web-service client, the HTTP GET of TUtils and the JSON cipher helpers.
#include "HelperOyWebApi.h"

#include "CryptoUtils.h"
#include "HelperOyCache.h"
#include "HelperOyException.h"
#include "HelperOyUtils.h"
#include "OyTask.h"

#include "HttpClient.h"
#include "MessageBox.h"

#include <QCoreApplication>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace {

using Json = CompactJson::Json;
using namespace std::chrono_literals;

const QString kParseError = QStringLiteral("Çözümleme Hatası");
const QString kUnauthorized = QStringLiteral("Yetkisiz istek !");
const QString kNoCommand = QStringLiteral("Komut Bulunamadı.");

// An answer whose status is no success, with the status for the user's text.
class HttpStatusFailure : public std::runtime_error
{
public:
    // The status is kept apart from the message so RequestFailureText can put the bare code into
    // the user's text.
    HttpStatusFailure(int code, const QString &message) : std::runtime_error(message.toStdString()), status(code) {}
    int status;
};

// The maker's address is not ours to know: an address that never resolves, until the
// setting names the real one.
const QString kDefaultBaseUrl = QStringLiteral("https://webapi.velmoran.invalid");

// These are the limits for StrGetHttp and the starting limits of every TNuvatoApiClient until
// SetTimeouts changes them.
constexpr std::chrono::milliseconds kConnectTimeout = 15s;
constexpr std::chrono::milliseconds kReplyTimeout = 60s;

// Builds the cipher key from computed characters. TUtils::WebServiceKey calls it once and keeps
// the result. Every envelope function and every Json_ helper given an empty key encrypts or
// decrypts with it, so any change here changes all of those bodies.
QString buildWebServiceKey()
{
    QString key;
    for (int i = 0; i < 10; ++i)
        key += QChar(u'A' + (i * 11 + 5) % 26);
    key.insert(3, QString::number(0x51f * 7, 16));
    key += QChar(u'ş');
    key += QString::number(2600 + 0x2f);
    return key;
}

/// Shows text in a message box on the main thread. A worker never shows a window: it
/// hands the box to the main thread and goes on.
void showMessage(const QString &text)
{
    const QString caption = QCoreApplication::applicationName();
    QCoreApplication *app = QCoreApplication::instance();
    // On a worker thread the text is logged first and the box is queued to the application object.
    // The box therefore opens only once the main event loop runs, and the worker does not wait for
    // it.
    if (app && QThread::currentThread() != app->thread()) {
        qWarning("%s", qUtf8Printable(text));
        QMetaObject::invokeMethod(app, [text, caption] { platform::ShowMessageBox(text, caption); },
                                  Qt::QueuedConnection);
        return;
    }
    platform::ShowMessageBox(text, caption);
}

/// Sends request with http. On the main thread the exchange runs on a worker task
/// while the window keeps processing its events; anywhere else it runs in place. When
/// the wait is given up (the application quits) the exchange is cancelled.
platform::HttpResponse sendAwayFromWindow(const std::shared_ptr<platform::HttpClient> &http,
                                          const platform::HttpRequest &request)
{
    QCoreApplication *app = QCoreApplication::instance();
    // With no application, or off the main thread, there is no window to keep alive, so the call
    // blocks right here.
    if (!app || QThread::currentThread() != app->thread())
        return http->Send(request);

    // The worker and this waiter share the outcome through shared_ptr, so it stays valid even if
    // the task outlives this call. The finished flag is atomic because it is written on the worker
    // and read here.
    struct Outcome
    {
        std::optional<platform::HttpResponse> response;
        std::exception_ptr error;
        std::atomic<bool> finished{false};
    };
    auto outcome = std::make_shared<Outcome>();
    // The lambda holds its own copy of http, so the cancel hooked up below reaches the same client
    // that the worker is sending on.
    TOyTask *task = TOyTask::Run([http, request, outcome](TOyTask &) {
        try {
            outcome->response = http->Send(request);
        } catch (...) {
            outcome->error = std::current_exception();
        }
        outcome->finished.store(true);
    });
    task->SetName(QStringLiteral("HTTP ") + QString::fromLatin1(request.method));
    // DirectConnection runs the cancel at once, in whichever thread asks for termination, without
    // waiting for the task's thread to process events.
    QObject::connect(task, &TOyTask::TerminateRequested, task, [http] { http->Cancel(); }, Qt::DirectConnection);
    {
        // While this object lives, the task is listed for CancelWaitingRequests. The scope ends
        // before the outcome is checked, so the task is off the list by then.
        const WaitingRequest waiting(task);
        task->StartWait(true);
    }
    // If finished is still false, the wait ended before the worker did. That is reported as
    // Cancelled, which StrGetHttp shows no message for.
    if (!outcome->finished.load())
        throw platform::HttpError(platform::HttpError::Kind::Cancelled, QStringLiteral("The request was cancelled"));
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    // Here finished is true and no error was caught, so the worker assigned the response.
    return std::move(*outcome->response);
}

// A string comes back without quotes and null comes back empty. Any other value becomes compact
// JSON text, so the number 5 gives "5".
QString jsonText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QString();
    return QString::fromStdString(CompactJson::Write(value));
}

// A non-object or a missing member gives an empty string, the same as an empty value. The KOMUT
// checks rely on this to treat all three alike.
QString memberText(const Json &object, const char *name)
{
    if (!object.is_object())
        return QString();
    const auto it = object.find(name);
    return it == object.end() ? QString() : jsonText(*it);
}

/// PARAMS from names and values taking turns; a last name without a value gets null.
Json paramsObject(const QVariantList &params)
{
    // For example {"CACHE_TEMIZLE", true} gives {"CACHE_TEMIZLE": true}, and {"A", 1, "B"} gives
    // {"A": 1, "B": null}. If a name repeats, the later value replaces the earlier one. Any type
    // not listed is sent as its toString text.
    Json object = Json::object();
    for (qsizetype i = 0; i < params.size(); i += 2) {
        const std::string name = params.at(i).toString().toStdString();
        if (i + 1 >= params.size()) {
            object[name] = nullptr;
            break;
        }
        const QVariant &value = params.at(i + 1);
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            object[name] = value.toBool();
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
            object[name] = value.toLongLong();
            break;
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
            object[name] = value.toULongLong();
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            object[name] = value.toDouble();
            break;
        default:
            object[name] = value.toString().toStdString();
        }
    }
    return object;
}

// Name, connection and timeout failures share -202 and TLS gets -203. Every other kind, Cancelled
// included, gets -999.
int failureNumberOf(platform::HttpError::Kind kind)
{
    switch (kind) {
    case platform::HttpError::Kind::Resolve:
    case platform::HttpError::Kind::Connect:
    case platform::HttpError::Kind::Timeout:
        return -202;
    case platform::HttpError::Kind::Tls:
        return -203;
    default:
        return -999;
    }
}

} // namespace

// --- requests the window waits for ------------------------------------------------------

namespace {

// Holds the tasks that the main thread is currently waiting on in sendAwayFromWindow, in the order
// they were registered.
std::vector<TOyTask *> &waitingTasks()
{
    static std::vector<TOyTask *> tasks;
    return tasks;
}

// StrGetHttp can record failures from any thread, so lastFailure is only touched under this mutex.
std::mutex failureMutex;
QString lastFailure;

} // namespace

WaitingRequest::WaitingRequest(TOyTask *task)
    : m_task(task)
{
    waitingTasks().push_back(task);
}

WaitingRequest::~WaitingRequest()
{
    auto &tasks = waitingTasks();
    // Erase-remove drops every entry equal to this task, not just the first.
    tasks.erase(std::remove(tasks.begin(), tasks.end(), m_task), tasks.end());
}

void CancelWaitingRequests()
{
    // Terminate ends the exchange and the wait; the waiter then leaves the task.
    for (TOyTask *task : std::vector<TOyTask *>(waitingTasks()))
        task->Terminate();
}

QString TakeRequestFailure()
{
    std::lock_guard lock(failureMutex);
    // Returns the failure and clears it, so each failure is taken once. A second call with no new
    // failure gets an empty string.
    return std::exchange(lastFailure, QString());
}

void RecordRequestFailure(const QString &cause)
{
    qWarning("Request failed: %s", qUtf8Printable(cause));
    std::lock_guard lock(failureMutex);
    lastFailure = cause;
}

QString RequestFailureText(const std::exception &error)
{
    // The status check comes first. Any exception that is neither kind, such as an unreadable
    // body, gets the generic text.
    if (const auto *status = dynamic_cast<const HttpStatusFailure *>(&error))
        return QStringLiteral("Sunucu isteği yanıtlamadı (HTTP %1).").arg(status->status);
    const auto *http = dynamic_cast<const platform::HttpError *>(&error);
    if (!http)
        return QStringLiteral("Sunucudan gelen yanıt okunamadı.");
    switch (http->kind()) {
    case platform::HttpError::Kind::Resolve:
        return QStringLiteral("Sunucunun adresi bulunamadı.");
    case platform::HttpError::Kind::Connect:
        return QStringLiteral("Sunucuya bağlanılamadı.");
    case platform::HttpError::Kind::Timeout:
        return QStringLiteral("Sunucu zamanında yanıt vermedi.");
    case platform::HttpError::Kind::Tls:
        return QStringLiteral("Sunucunun güvenlik sertifikası doğrulanamadı.");
    case platform::HttpError::Kind::Cancelled:
        return QStringLiteral("İstek iptal edildi.");
    case platform::HttpError::Kind::Write:
        return QStringLiteral("Sunucudan gelen veri kaydedilemedi.");
    default:
        return QStringLiteral("Sunucudan gelen yanıt okunamadı.");
    }
}

// --- TUtils ----------------------------------------------------------------------------

QString TUtils::WebServiceKey()
{
    // A function-local static is built once, on first use, even if several threads call this at
    // the same time.
    static const QString key = buildWebServiceKey();
    return key;
}

QString TUtils::StrGetHttp(const QString &url)
{
    try {
        auto http = std::make_shared<platform::HttpClient>();
        platform::HttpRequest request = platform::HttpRequest::Get(url);
        request.connectTimeout = kConnectTimeout;
        request.totalTimeout = kReplyTimeout;
        const platform::HttpResponse response = sendAwayFromWindow(http, request);
        // Every status outside 200 to 299 that reaches this point becomes a failure carrying the
        // code, the reason and the URL.
        if (response.status < 200 || response.status >= 300)
            throw HttpStatusFailure(response.status, QStringLiteral("HTTP %1 %2: %3")
                                         .arg(response.status)
                                         .arg(QString::fromLatin1(response.reason), url));
        QString text = QString::fromUtf8(response.body);
        // A byte-order mark is no part of the text (a JSON reader would stumble on it).
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    } catch (const std::exception &error) {
        // The full cause, with the URL, is kept for TakeRequestFailure while the user sees only
        // the short text. Every failure path returns an empty string.
        RecordRequestFailure(url + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        // A request given up on purpose (the window closed) needs no word.
        const auto *http = dynamic_cast<const platform::HttpError *>(&error);
        if (!http || http->kind() != platform::HttpError::Kind::Cancelled)
            showMessage(RequestFailureText(error));
    }
    return QString();
}

QString TUtils::AES128_Encrypt(const QString &value, const QString &password)
{
    return EncryptText(value, password);
}

QString TUtils::AES128_Decrypt(const QString &value, const QString &password)
{
    // Any exception from DecryptText becomes an empty string, so callers cannot tell a failed
    // decryption from empty plain text.
    try {
        return DecryptText(value, password);
    } catch (const std::exception &) {
        return QString();
    }
}

QString TUtils::Json_Encrypt(const QString &value, const QString &key)
{
    // An empty key means the shared key. The cipher is placed into the JSON text as it stands,
    // without escaping.
    const QString cipher = AES128_Encrypt(value, key.isEmpty() ? WebServiceKey() : key);
    return QStringLiteral("{\"data\":\"") + cipher + QStringLiteral("\"}");
}

QString TUtils::Json_Decrypt(const QString &json, const QString &key)
{
    // Each failing step gives an empty string: text that is not an object, no string "data", or
    // decrypted text that is not JSON. On success the JSON is rewritten compact.
    const std::optional<Json> envelope = CompactJson::Parse(json.toStdString());
    if (!envelope || !envelope->is_object())
        return QString();
    const auto data = envelope->find("data");
    if (data == envelope->end() || !data->is_string())
        return QString();
    const QString plain = AES128_Decrypt(QString::fromStdString(data->get<std::string>()),
                                         key.isEmpty() ? WebServiceKey() : key);
    const std::optional<Json> value = CompactJson::Parse(plain.toStdString());
    return value ? QString::fromStdString(CompactJson::Write(*value)) : QString();
}

// --- the envelope ----------------------------------------------------------------------

QByteArray NuvatoApiWire::RequestBody(const Json &command)
{
    const QString cipher = EncryptText(QString::fromStdString(CompactJson::Write(command)), TUtils::WebServiceKey());
    // The base64 text goes in as it stands: the peers read "/" unescaped.
    return "{\"reqdata\":\"" + cipher.toLatin1() + "\"}";
}

// This reads the request envelope from the receiving side. The inner text has the same form as a
// reply, so ReadReply decrypts and checks it.
std::optional<Json> NuvatoApiWire::ReadRequest(const QByteArray &body)
{
    const std::optional<Json> envelope = CompactJson::Parse(std::string_view(body.constData(), size_t(body.size())));
    if (!envelope || !envelope->is_object())
        return std::nullopt;
    const auto data = envelope->find("reqdata");
    if (data == envelope->end() || !data->is_string())
        return std::nullopt;
    return ReadReply(QString::fromStdString(data->get<std::string>()));
}

QByteArray NuvatoApiWire::ReplyBody(const Json &reply)
{
    // A reply is the bare cipher text with no envelope around it. ReadReply reads it back.
    return EncryptText(QString::fromStdString(CompactJson::Write(reply)), TUtils::WebServiceKey()).toLatin1();
}

std::optional<Json> NuvatoApiWire::ReadReply(const QString &body)
{
    // Anything that does not decrypt to a JSON object, arrays and plain values included, gives
    // nullopt.
    std::optional<Json> value =
        CompactJson::Parse(TUtils::AES128_Decrypt(body, TUtils::WebServiceKey()).toStdString());
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

// --- TNuvatoApiResult and TNuvatoApiClient ---------------------------------------------

bool TNuvatoApiResult::Success() const
{
    // Only a boolean true counts as success. A string "true" or the number 1 does not.
    if (!Reply || !Reply->is_object())
        return false;
    const auto it = Reply->find("success");
    return it != Reply->end() && it->is_boolean() && it->get<bool>();
}

const QString TNuvatoApiClient::kApiPath = QStringLiteral("/api/NuvatoApi/v1");
const QString TNuvatoApiClient::kUrlSettingKey = QStringLiteral("WebApi.URL");

// Each client owns one HttpClient and uses it for every post, so Cancel reaches whichever request
// is in flight.
TNuvatoApiClient::TNuvatoApiClient()
    : m_baseUrl(DefaultBaseUrl())
    , m_connectTimeout(kConnectTimeout)
    , m_replyTimeout(kReplyTimeout)
    , m_http(std::make_shared<platform::HttpClient>())
{
}

TNuvatoApiClient::~TNuvatoApiClient() = default;

QString TNuvatoApiClient::DefaultBaseUrl()
{
    // The environment variable wins over the setting, and the setting wins over the built-in
    // address.
    QString url = qEnvironmentVariable("NUVATO_WEBAPI_URL");
    if (url.isEmpty())
        url = SettingsCache()->Get(kUrlSettingKey, kDefaultBaseUrl).toString();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url.isEmpty() ? kDefaultBaseUrl : url;
}

void TNuvatoApiClient::SetBaseUrl(const QString &url)
{
    m_baseUrl = url;
    while (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
}

// The new limits apply to requests built after this call. A request already sent keeps its own.
void TNuvatoApiClient::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds reply)
{
    m_connectTimeout = connect;
    m_replyTimeout = reply;
}

void TNuvatoApiClient::Cancel()
{
    m_http->Cancel();
}

TNuvatoApiError TNuvatoApiClient::LastError() const
{
    // The last error is read and written only under m_mutex. It is returned as a copy, so it stays
    // valid after the lock is released.
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

void TNuvatoApiClient::ClearError()
{
    std::lock_guard lock(m_mutex);
    m_lastError = TNuvatoApiError();
}

void TNuvatoApiClient::MakeError(const QString &message, int errorNo, bool raise)
{
    {
        std::lock_guard lock(m_mutex);
        m_lastError = TNuvatoApiError{errorNo, message};
    }
    // Raising throws the same message and number. The catch blocks in NuvatoApiV1 and
    // NuvatoApiBase pass it to RecordException, which stores the same pair again.
    if (raise)
        throw EOyException(message, errorNo);
}

void TNuvatoApiClient::RecordException(std::exception_ptr error)
{
    try {
        // Rethrowing lets the catch clauses sort the error. An EOyException keeps its own code, an
        // HttpError gets its number from failureNumberOf, and anything else gets -999.
        std::rethrow_exception(error);
    } catch (const EOyException &failure) {
        MakeError(failure.Message(), failure.ErrorCode, false);
    } catch (const platform::HttpError &failure) {
        MakeError(failure.message(), failureNumberOf(failure.kind()), false);
    } catch (const std::exception &failure) {
        MakeError(QString::fromUtf8(failure.what()), -999, false);
    } catch (...) {
        MakeError(QStringLiteral("Unknown error"), -999, false);
    }
}

std::optional<QString> TNuvatoApiClient::Post(const QString &url, const Json &json)
{
    platform::HttpRequest request = platform::HttpRequest::Post(url, NuvatoApiWire::RequestBody(json), "application/json");
    // The peers were written against clients that name the body's character set so.
    request.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("UTF-8")));
    request.connectTimeout = m_connectTimeout;
    request.totalTimeout = m_replyTimeout;
    const platform::HttpResponse response = sendAwayFromWindow(m_http, request);
    // A status of 400 or more throws with -201. Other statuses other than 200, such as 204 or a
    // redirect, only record -102 and return nullopt.
    if (response.status >= 400)
        MakeError(QStringLiteral("HTTP %1 %2").arg(response.status).arg(QString::fromLatin1(response.reason)), -201,
                  true);
    const QString text = QString::fromUtf8(response.body).trimmed();
    if (response.status != 200) {
        MakeError(QStringLiteral("Unexpected HTTP status %1").arg(response.status), -102, false);
        return std::nullopt;
    }
    // The check runs on the trimmed text, so leading whitespace before an HTML page does not hide
    // it.
    if (text.startsWith(QStringLiteral("<!DOCTYPE"))) {
        MakeError(QStringLiteral("The server answered an HTML page instead of a reply"), -102, false);
        return std::nullopt;
    }
    return text;
}

CompactJson::Json TNuvatoApiClient::ReadReplyOrFail(const QString &body)
{
    std::optional<Json> value = NuvatoApiWire::ReadReply(body);
    // MakeError with raise set throws, so the dereference below is reached only when parsing
    // produced a value.
    if (!value)
        MakeError(kParseError, -100, true);
    return std::move(*value);
}

TNuvatoApiResult TNuvatoApiClient::NuvatoApiV1(Json json, const QVariantList &params)
{
    ClearError();
    TNuvatoApiResult result;
    // Without KOMUT nothing is sent. Because of ClearError above, the result has no reply and an
    // empty error.
    if (memberText(json, "KOMUT").isEmpty()) {
        showMessage(kNoCommand);
        return result;
    }
    // Each call gets a new, uppercased id with braces. A successful reply must echo it in
    // request_id, which is checked below.
    const QString requestId = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    json["REQUEST_ID"] = requestId.toStdString();
    if (!params.isEmpty())
        json["PARAMS"] = paramsObject(params);
    try {
        // Exceptions from Post, from ReadReplyOrFail and from the MakeError calls below all end up
        // in the catch. When Post returns nullopt, its -102 is already recorded and Reply stays
        // empty.
        const std::optional<QString> body = Post(m_baseUrl + kApiPath, json);
        if (body) {
            result.Reply = ReadReplyOrFail(*body);
            Json &reply = *result.Reply;
            if (result.Success()) {
                if (memberText(reply, "request_id") != requestId) {
                    // The reply is kept but marked as failed, so a caller that reads only Reply
                    // also sees the rejection.
                    reply["success"] = false;
                    reply["error_message"] = kUnauthorized.toStdString();
                    MakeError(kUnauthorized, -101, true);
                }
            } else {
                // A failed reply without error_message is recorded with an empty message under
                // -102.
                MakeError(memberText(reply, "error_message"), -102, true);
            }
        }
    } catch (...) {
        RecordException(std::current_exception());
    }
    result.Error = LastError();
    return result;
}

TNuvatoApiResult TNuvatoApiClient::NuvatoApiBase(const QString &url, Json json, const QVariantList &params)
{
    ClearError();
    TNuvatoApiResult result;
    if (memberText(json, "KOMUT").isEmpty()) {
        showMessage(kNoCommand);
        return result;
    }
    if (!params.isEmpty())
        json["PARAMS"] = paramsObject(params);
    try {
        const std::optional<QString> body = Post(url, json);
        if (body) {
            // A reply that cannot be read still gets an answer that carries the failure.
            result.Reply = Json::object();
            // If ReadReplyOrFail throws, this assignment never happens and the empty object stays
            // in place for the catch to fill.
            result.Reply = ReadReplyOrFail(*body);
        }
    } catch (...) {
        RecordException(std::current_exception());
        // Reply is set only when Post returned a body. A network or status failure leaves it
        // empty, and the caller sees only result.Error.
        if (result.Reply) {
            const TNuvatoApiError error = LastError();
            (*result.Reply)["success"] = false;
            (*result.Reply)["error_id"] = error.ErrorNo;
            (*result.Reply)["error_message"] = error.Message.toStdString();
        }
    }
    result.Error = LastError();
    return result;
}

TNuvatoApiResult TNuvatoApiClient::NuvatoApiAppVersiyonlar()
{
    // This goes through NuvatoApiV1, so the reply must also echo the generated request id.
    return NuvatoApiV1(Json{{"KOMUT", "VERSIYON_LISTESI"}});
}

TNuvatoApiResult TNuvatoApiClient::NuvatoApiKontor(const QString &vergiNo, const QString &programKod,
                                                   const QString &surumNo, bool cacheTemizle)
{
    Json json = Json::object();
    json["KOMUT"] = "KONTOR_KONTROL";
    json["VERGI_NO"] = vergiNo.toStdString();
    json["PROGRAM_KODU"] = programKod.toStdString();
    json["SURUM_NO"] = surumNo.toStdString();
    // The cache flag travels inside PARAMS as a JSON boolean through paramsObject.
    return NuvatoApiV1(std::move(json), QVariantList{QStringLiteral("CACHE_TEMIZLE"), cacheTemizle});
}

TNuvatoApiResult TNuvatoApiClient::KpApi(const QString &komut, const QVariantList &params, quint16 port)
{
    Json json = Json::object();
    json["KOMUT"] = komut.toStdString();
    // The local service is reached over plain HTTP on the loopback address. Because it goes
    // through NuvatoApiBase, no request id is added or checked, and a reply that is not a success
    // is returned as it stands.
    return NuvatoApiBase(QStringLiteral("http://127.0.0.1:%1/api").arg(port), std::move(json), params);
}
