#pragma once

#include "FbClient.h"

// Firebird's services manager: what a server says about itself (folders, versions,
// attached databases). Attaching checks the user like a database attachment does, so
// a wrong password, a server that is down or still starting raise EFbError with the
// server's text.

namespace platform {

enum class TFbProtocol { Local, TCP };

/// Folders of a server's configuration.
struct TFbConfigParams
{
    QString BaseLocation;            ///< the server's root folder, with a trailing "/"
    QString LockFileLocation;
    QString MessageFileLocation;
    QString SecurityDatabaseLocation;
};

struct TFbVersionInfo
{
    QString ServerVersion;           ///< "LI-V3.0.11.33637 Firebird 3.0"
    QString ServerImplementation;
    int ServiceVersion = 0;
};

struct TFbDatabaseInfo
{
    int NoOfAttachments = 0;
    int NoOfDatabases = 0;
    QStringList DbName;              ///< files with attachments
};

/// The server-properties service. ServerName is "host" or "host/port" for TCP, unused
/// for Local (the embedded engine of this process); Params take "user_name" and
/// "password".
class TFbServerProperties : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ServerName READ ServerName WRITE SetServerName)
    Q_PROPERTY(QStringList Params READ Params WRITE SetParams)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE SetLoginPrompt)

public:
    explicit TFbServerProperties(QObject *parent = nullptr);
    ~TFbServerProperties() override;

    QString ServerName() const { return m_serverName; }
    void SetServerName(const QString &v) { m_serverName = v; }
    TFbProtocol Protocol() const { return m_protocol; }
    void SetProtocol(TFbProtocol v) { m_protocol = v; }
    QStringList Params() const { return m_params; }
    void SetParams(const QStringList &v) { m_params = v; }
    /// Kept for the callers that switch it off; nobody is ever prompted here.
    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool v) { m_loginPrompt = v; }

    bool Active() const { return m_handle != 0; }
    void SetActive(bool value);
    void Attach();
    void Detach();

    TFbConfigParams FetchConfigParams();
    TFbVersionInfo FetchVersionInfo();
    TFbDatabaseInfo FetchDatabaseInfo();

private:
    QByteArray Query(const QByteArray &items);

    QString m_serverName;
    TFbProtocol m_protocol = TFbProtocol::TCP;
    QStringList m_params;
    bool m_loginPrompt = false;
    unsigned int m_handle = 0;
};

} // namespace platform
