/*
 * Implements the demo web service. Handlers on the server's threads count each request and wait
 * while the fault is NoAnswer. They then either answer faults that need no request directly, or
 * decode the envelope, build a reply with Answer and distort it for the two reply faults.
 * Versions, fault, ending flag and request count are shared under one mutex, and the condition
 * variable wakes held handlers when SetFault or the destructor changes them.
 */
#include "DemoWebApi.h"

#include "HelperOyWebApi.h"

#include <httplib.h>

namespace {

using Json = CompactJson::Json;

std::string memberText(const Json &object, const char *name)
{
    // A missing member yields an empty string, and a non-string member yields its JSON text (a
    // number 5 gives "5"), so callers always get text.
    const auto it = object.find(name);
    if (it == object.end())
        return {};
    return it->is_string() ? it->get<std::string>() : CompactJson::Write(*it);
}

Json versionRow(const char *code, const char *version, const QString &url)
{
    Json row = Json::object();
    row["PROG_KODU"] = code;
    row["VERSIYON"] = version;
    row["DOWNLOAD_URL"] = url.toStdString();
    return row;
}

} // namespace

TDemoWebApi::TDemoWebApi() : m_versions(DefaultVersions()) {}

TDemoWebApi::~TDemoWebApi()
{
    // Setting m_ending under the lock and waking all waiters lets handlers held by NoAnswer leave
    // their wait.
    std::lock_guard lock(m_mutex);
    m_ending = true;
    m_faultChanged.notify_all();
}

Json TDemoWebApi::DefaultVersions(const QString &baseUrl)
{
    Json list = Json::array();
    list.push_back(versionRow("QAL", "26.02.01", baseUrl + QStringLiteral("/qalsetup.exe")));
    list.push_back(versionRow("QCR", "26.03.01", baseUrl + QStringLiteral("/qcrsetup.exe")));
    list.push_back(versionRow("QDM", "26.02.05", baseUrl + QStringLiteral("/qdmsetup.exe")));
    list.push_back(versionRow("QLM", "26.04.01", baseUrl + QStringLiteral("/qlmsetup.exe")));
    return list;
}

void TDemoWebApi::SetVersions(Json versions)
{
    std::lock_guard lock(m_mutex);
    m_versions = std::move(versions);
}

Json TDemoWebApi::Versions() const
{
    std::lock_guard lock(m_mutex);
    return m_versions;
}

void TDemoWebApi::SetFault(Fault fault)
{
    std::lock_guard lock(m_mutex);
    m_fault = fault;
    m_faultChanged.notify_all();
}

std::optional<TDemoWebApi::Fault> TDemoWebApi::FaultNamed(const QString &name)
{
    // Names match exactly, case included, so "Html" gives none.
    static const std::pair<const char *, Fault> names[] = {
        {"none", Fault::None},           {"html", Fault::HtmlPage},   {"500", Fault::ServerError},
        {"base64", Fault::BadBase64},    {"request-id", Fault::WrongRequestId},
        {"failure", Fault::Failure},     {"silent", Fault::NoAnswer},
    };
    for (const auto &[text, fault] : names) {
        if (name == QLatin1String(text))
            return fault;
    }
    return std::nullopt;
}

Json TDemoWebApi::Answer(const Json &command) const
{
    const std::string komut = memberText(command, "KOMUT");
    Json reply = Json::object();
    if (komut == "VERSIYON_LISTESI") {
        reply["success"] = true;
        reply["request_id"] = memberText(command, "REQUEST_ID");
        // Versions() takes m_mutex itself, so Answer must be called without holding it.
        reply["data"] = Versions();
    } else if (komut == "KONTOR_KONTROL") {
        Json data = Json::object();
        // The three fields are echoed as text, with missing ones as empty strings, beside a fixed
        // credit count of 100.
        for (const char *name : {"VERGI_NO", "PROGRAM_KODU", "SURUM_NO"})
            data[name] = memberText(command, name);
        data["KONTOR"] = 100;
        reply["success"] = true;
        reply["request_id"] = memberText(command, "REQUEST_ID");
        reply["data"] = std::move(data);
    } else {
        // An unknown or missing KOMUT gets no request_id.
        reply["success"] = false;
        reply["error_message"] = "Unknown command";
    }
    return reply;
}

int TDemoWebApi::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void TDemoWebApi::Mount(httplib::Server &server)
{
    server.Post(TNuvatoApiClient::kApiPath.toStdString(), [this](const httplib::Request &request,
                                                                 httplib::Response &response) {
        Fault fault;
        {
            std::unique_lock lock(m_mutex);
            // Every request is counted, including ones that are later held, faulted or rejected as
            // bad.
            ++m_requests;
            // Waits while the fault is NoAnswer; once the service is ending, the handler goes on
            // with NoAnswer still set, which falls through to a normal answer below.
            m_faultChanged.wait(lock, [this] { return m_fault != Fault::NoAnswer || m_ending; });
            // The fault is copied under the lock, so a change after this point does not affect
            // this request.
            fault = m_fault;
        }
        switch (fault) {
        case Fault::HtmlPage:
            response.set_content("<!DOCTYPE html><html><body>Service Unavailable</body></html>", "text/html");
            return;
        case Fault::ServerError:
            response.status = 500;
            response.set_content("Internal Server Error", "text/plain");
            return;
        case Fault::BadBase64:
            response.set_content("this is *not* base64!", "text/plain");
            return;
        default:
            break;
        }
        // Only the fault-free path and the two reply faults reach decoding; a body the envelope
        // cannot read gets a 400 answer.
        const std::optional<Json> command =
            NuvatoApiWire::ReadRequest(QByteArray::fromStdString(request.body));
        if (!command) {
            response.status = 400;
            response.set_content("Bad request", "text/plain");
            return;
        }
        Json reply = Answer(*command);
        if (fault == Fault::WrongRequestId)
            reply["request_id"] = "{00000000-0000-0000-0000-000000000000}";
        else if (fault == Fault::Failure)
            reply = Json{{"success", false}};
        response.set_content(NuvatoApiWire::ReplyBody(reply).toStdString(), "text/plain");
    });
}
