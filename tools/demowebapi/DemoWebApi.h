#pragma once

#include "CompactJson.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace httplib { class Server; }

/// A stand-in for the maker's customer web service: it answers POST
/// "/api/NuvatoApi/v1" in the family's envelope (NuvatoApiWire), under the program's
/// web-service key. Commands:
/// - "VERSIYON_LISTESI": success, the request's id, and "data" the version list (an
///   array of objects with PROG_KODU, VERSIYON and DOWNLOAD_URL);
/// - "KONTOR_KONTROL": success and "data" with the VERGI_NO, PROGRAM_KODU and SURUM_NO
///   asked and a credit count;
/// - anything else: success false, error_message "Unknown command".
/// A fault can be set to make it answer wrongly, for trying the client's failure paths.
/// Thread-safe: the server's threads answer while the owner changes the settings.
class TDemoWebApi
{
public:
    enum class Fault {
        None,
        HtmlPage,        ///< 200 with an HTML page
        ServerError,     ///< 500 with a text
        BadBase64,       ///< 200 with a body that is no base64
        WrongRequestId,  ///< a successful reply carrying another request's id
        Failure,         ///< {"success":false} without error_message
        NoAnswer,        ///< no answer until the fault is changed or the service ends
    };

    TDemoWebApi();
    /// Ends every request held by NoAnswer.
    ~TDemoWebApi();
    TDemoWebApi(const TDemoWebApi &) = delete;
    TDemoWebApi &operator=(const TDemoWebApi &) = delete;

    /// A few products' versions, with download addresses below baseUrl.
    static CompactJson::Json DefaultVersions(const QString &baseUrl = QStringLiteral("http://127.0.0.1:8080"));

    void SetVersions(CompactJson::Json versions);
    CompactJson::Json Versions() const;
    /// Sets the fault; leaving NoAnswer ends the requests it holds.
    void SetFault(Fault fault);
    /// The fault named "html", "500", "base64", "request-id", "failure", "silent" or
    /// "none"; none for another name.
    static std::optional<Fault> FaultNamed(const QString &name);

    /// Adds the service's route to server.
    void Mount(httplib::Server &server);

    /// The reply object for one command object (no fault applied).
    CompactJson::Json Answer(const CompactJson::Json &command) const;

    /// How many requests reached the service.
    int RequestCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_faultChanged;
    CompactJson::Json m_versions;
    Fault m_fault = Fault::None;
    bool m_ending = false;
    int m_requests = 0;
};
