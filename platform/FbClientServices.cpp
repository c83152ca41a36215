/*
 * Talks to Firebird's services manager through the classic service API. Attach builds a service
 * parameter block from the user name and password in Params and attaches to "service_mgr", with
 * the server name in front for TCP. A nonzero handle marks the object active, and the destructor
 * detaches. Query sends a list of info items and returns the raw answer buffer, and it raises
 * unless attached. Each Fetch method asks for its items and walks the tagged answer into a struct,
 * raising on a tag it did not ask for.
 */
#include "FbClientServices.h"

#include "FbClientIcu.h"
#include "NeutralCLocale.h"

#include <ibase.h>

namespace platform {

namespace {

// It turns a list of info tags into the request bytes that Query sends.
QByteArray Items(std::initializer_list<char> items)
{
    return QByteArray(items.begin(), qsizetype(items.size()));
}

// Reads the answer of an info item: a 2-byte length and the text.
QString TakeString(const QByteArray &buffer, int &pos)
{
    if (pos + 2 > buffer.size())
        throw EFbError(QStringLiteral("Malformed service answer"));
    // isc_vax_integer reads the little-endian length, so bytes 05 00 give 5. Both bounds checks
    // raise instead of reading past the buffer.
    const int len = int(isc_vax_integer(buffer.constData() + pos, 2));
    pos += 2;
    if (pos + len > buffer.size())
        throw EFbError(QStringLiteral("Malformed service answer"));
    const QString text = QString::fromUtf8(buffer.constData() + pos, len);
    pos += len;
    return text;
}

// It reads a 4-byte little-endian integer. Like TakeString, it raises when fewer than four bytes
// remain.
int TakeInt(const QByteArray &buffer, int &pos)
{
    if (pos + 4 > buffer.size())
        throw EFbError(QStringLiteral("Malformed service answer"));
    const int value = int(isc_vax_integer(buffer.constData() + pos, 4));
    pos += 4;
    return value;
}

} // namespace

TFbServerProperties::TFbServerProperties(QObject *parent) : QObject(parent)
{
}

TFbServerProperties::~TFbServerProperties()
{
    Detach();
}

void TFbServerProperties::SetActive(bool value)
{
    // Setting the current state again does nothing, so Active = true on an attached object never
    // attaches twice.
    if (value == Active())
        return;
    if (value)
        Attach();
    else
        Detach();
}

void TFbServerProperties::Attach()
{
    if (Active())
        return;
    // For example, ServerName "dbhost" gives "dbhost:service_mgr"; Local gives the bare
    // "service_mgr" with no host.
    const QString service = m_protocol == TFbProtocol::TCP ? m_serverName + QStringLiteral(":service_mgr")
                                                           : QStringLiteral("service_mgr");
    QByteArray spb;
    spb.append(char(isc_spb_version));
    spb.append(char(isc_spb_current_version));
    // Each entry is a tag, one length byte and the UTF-8 bytes, so a value over 255 bytes cannot
    // be encoded. An empty value leaves its tag out entirely.
    auto add = [&spb](char tag, const QString &value) {
        const QByteArray bytes = value.toUtf8();
        if (bytes.isEmpty())
            return;
        if (bytes.size() > 255)
            throw EFbError(QStringLiteral("Parameter value too long"));
        spb.append(tag);
        spb.append(char(bytes.size()));
        spb.append(bytes);
    };
    add(char(isc_spb_user_name), ParamValue(m_params, QStringLiteral("user_name")));
    add(char(isc_spb_password), ParamValue(m_params, QStringLiteral("password")));
    const QByteArray name = service.toUtf8();
    EnsureNeutralCLocale();
    // The ICU redirection has to be in place before the engine's first ICU look-up, so it is set
    // up before the first Firebird call here.
    EnsureFbClientFindsIcu();
    ISC_STATUS_ARRAY status;
    ClearErrnoForEngine();
    isc_service_attach(status, static_cast<unsigned short>(name.size()), name.constData(), &m_handle,
                       static_cast<unsigned short>(spb.size()), spb.constData());
    KeepTerminationSignals();
    // An error status has 1 in its first slot and a nonzero code in the second. The handle is
    // zeroed so that Active stays false after a failed attach.
    if (status[0] == 1 && status[1] != 0) {
        m_handle = 0;
        throw FbStatusError(status);
    }
}

void TFbServerProperties::Detach()
{
    if (!Active())
        return;
    ISC_STATUS_ARRAY status;
    ClearErrnoForEngine();
    // Detach errors are not checked. The handle is zeroed anyway, so a lost connection still
    // leaves the object inactive and the destructor does not try again.
    isc_service_detach(status, &m_handle);
    m_handle = 0;
}

QByteArray TFbServerProperties::Query(const QByteArray &items)
{
    if (!Active())
        throw EFbError(QStringLiteral("The service is not attached"));
    QByteArray buffer(32000, 0);  // its length travels as 16 bits
    ISC_STATUS_ARRAY status;
    isc_service_query(status, &m_handle, nullptr, 0, nullptr, static_cast<unsigned short>(items.size()),
                      items.constData(), static_cast<unsigned short>(buffer.size()), buffer.data());
    if (status[0] == 1 && status[1] != 0)
        throw FbStatusError(status);
    // The whole buffer comes back, trailing zeros included. The parsers stop at isc_info_end or at
    // the buffer's size.
    return buffer;
}

TFbConfigParams TFbServerProperties::FetchConfigParams()
{
    // The answer repeats a tag byte followed by its value until isc_info_end. An unexpected tag
    // raises, because its value's length could not be known.
    const QByteArray answer = Query(Items({char(isc_info_svc_get_env), char(isc_info_svc_get_env_lock),
                                               char(isc_info_svc_get_env_msg), char(isc_info_svc_user_dbpath)}));
    TFbConfigParams result;
    int pos = 0;
    while (pos < answer.size() && answer[pos] != char(isc_info_end)) {
        const char item = answer[pos++];
        switch (item) {
        case isc_info_svc_get_env: result.BaseLocation = TakeString(answer, pos); break;
        case isc_info_svc_get_env_lock: result.LockFileLocation = TakeString(answer, pos); break;
        case isc_info_svc_get_env_msg: result.MessageFileLocation = TakeString(answer, pos); break;
        case isc_info_svc_user_dbpath: result.SecurityDatabaseLocation = TakeString(answer, pos); break;
        default: throw EFbError(QStringLiteral("Unexpected service answer"));
        }
    }
    // A trailing "/" is added, so "/opt/firebird" becomes "/opt/firebird/". An empty location
    // stays empty.
    if (!result.BaseLocation.isEmpty() && !result.BaseLocation.endsWith(u'/'))
        result.BaseLocation += u'/';
    return result;
}

TFbVersionInfo TFbServerProperties::FetchVersionInfo()
{
    const QByteArray answer = Query(Items({char(isc_info_svc_server_version),
                                               char(isc_info_svc_implementation), char(isc_info_svc_version)}));
    TFbVersionInfo result;
    int pos = 0;
    while (pos < answer.size() && answer[pos] != char(isc_info_end)) {
        const char item = answer[pos++];
        switch (item) {
        case isc_info_svc_server_version: result.ServerVersion = TakeString(answer, pos); break;
        case isc_info_svc_implementation: result.ServerImplementation = TakeString(answer, pos); break;
        // Only the service version comes as a 4-byte integer; the other two are length-prefixed
        // texts.
        case isc_info_svc_version: result.ServiceVersion = TakeInt(answer, pos); break;
        default: throw EFbError(QStringLiteral("Unexpected service answer"));
        }
    }
    return result;
}

TFbDatabaseInfo TFbServerProperties::FetchDatabaseInfo()
{
    // The answer is nested: one isc_info_svc_svr_db_info tag, then counts and names until
    // isc_info_flag_end. A missing outer tag raises.
    const QByteArray answer = Query(Items({char(isc_info_svc_svr_db_info)}));
    TFbDatabaseInfo result;
    int pos = 0;
    if (pos >= answer.size() || answer[pos++] != char(isc_info_svc_svr_db_info))
        throw EFbError(QStringLiteral("Unexpected service answer"));
    while (pos < answer.size() && answer[pos] != char(isc_info_flag_end)) {
        const char item = answer[pos++];
        switch (item) {
        case isc_spb_num_att: result.NoOfAttachments = TakeInt(answer, pos); break;
        case isc_spb_num_db: result.NoOfDatabases = TakeInt(answer, pos); break;
        // Each attached database comes as its own isc_spb_dbname entry, so the names are appended
        // in answer order.
        case isc_spb_dbname: result.DbName << TakeString(answer, pos); break;
        default: throw EFbError(QStringLiteral("Unexpected service answer"));
        }
    }
    return result;
}

} // namespace platform
