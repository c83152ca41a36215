#pragma once

// The installer's surroundings for its tests and benchmark: a family folder with the
// installer's folder in it, the demo web service (HTTPS, with an authority made for the
// run), a demo control-panel server with plain setup programs and a file server with
// zip packages, all on 127.0.0.1, and the process pointed at them.

#include "App.Global.h"
#include "HelperOyUtils.h"
#include "HttpClient.h"
#include "Installer.h"
#include "OyStorage.h"

#include "DemoControlPanel.h"
#include "DemoSetups.h"
#include "DemoWebApi.h"

#include "AppTestSupport.h"
#include "FileTestSupport.h"
#include "HttpTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace installertest {

/// Writes the install kind and the control-panel server's address into the installer's
/// settings file (the other settings keep their stored values or defaults).
inline void WriteInstallerSettings(const QString &file, int installType, const QString &kpIp, int kpPort)
{
    TOyStorage storage;
    AddInstallerStoredValues(*storage.StoredValues());
    storage.SetFileName(file);
    storage.WriteStoredValue(QStringLiteral("INSTALLTYPE"), QString::number(installType));
    storage.WriteStoredValue(QStringLiteral("KPIP"), kpIp);
    storage.WriteStoredValue(QStringLiteral("KPGUNCELLEMEPORT"), QString::number(kpPort));
    storage.SaveValues();
}

class DemoEnvironment
{
public:
    /// Makes the folders and starts the servers: the web service offers the demo's zip
    /// packages, the control-panel server its plain setup programs. The installer's
    /// record is the running program's, the row list empty. False with *error when
    /// something cannot be set up.
    bool StartDemo(QString *error)
    {
        testsupport::Application();
        if (!m_dir.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        m_family = m_dir.path() + QStringLiteral("/Nuvato9/");
        m_exeFolder = m_family + QStringLiteral("Installer/");
        m_temp = m_exeFolder + QStringLiteral("Temp/");
        m_logs = m_dir.path() + QStringLiteral("/logs");
        m_packages = m_dir.path() + QStringLiteral("/packages");
        QDir().mkpath(m_exeFolder);
        TUtils::Folder()->SetExePath(m_exeFolder + QStringLiteral("ninstl"));
        qputenv("NUVATO_REGISTRY", (m_dir.path() + QStringLiteral("/Registry")).toUtf8());

        static TNuvatoApp *application = new TNuvatoApp(QStringLiteral("QAL"), 9);
        Q_UNUSED(application);
        SelfApp()->SetIsSelf(true);
        TAppInfoList::Global().SetIsLoadLastVersions(false);
        InstallerList().List.clear();
        InstallerList().FDownloadMode = false;
        InstallerList().Iptal = false;

        m_certificates = testsupport::MakeCertificates(m_dir.path());
        platform::HttpClient::SetCaBundle(m_certificates.caFile);
        m_webServer = std::make_unique<testsupport::TestHttpServer>(m_certificates);
        m_webService.Mount(m_webServer->server());
        m_webServer->Start();
        qputenv("NUVATO_WEBAPI_URL", m_webServer->Url(QString()).toUtf8());

        m_files = std::make_unique<TDemoControlPanel>(m_packages + QStringLiteral("/web"));
        m_fileServer = std::make_unique<testsupport::TestHttpServer>();
        m_files->Mount(m_fileServer->server());
        m_fileServer->Start();
        m_panel = std::make_unique<TDemoControlPanel>(m_packages + QStringLiteral("/cp"));
        m_panelServer = std::make_unique<testsupport::TestHttpServer>();
        m_panel->Mount(m_panelServer->server());
        m_panelServer->Start();

        if (!DemoSetups::MakeDemoFolder(m_packages, m_fileServer->Url(QString()), QString(), error))
            return false;
        const std::optional<CompactJson::Json> versions = CompactJson::Parse(
            testsupport::ReadFileBytes(m_packages + QStringLiteral("/web/versions.json")).toStdString());
        if (!versions) {
            *error = QStringLiteral("the demo's versions.json does not read");
            return false;
        }
        m_webService.SetVersions(*versions);
        return true;
    }

    /// Stops the servers and points the process back at nothing of this run.
    void StopDemo()
    {
        InstallerList().List.clear();
        qunsetenv("NUVATO_WEBAPI_URL");
        m_webServer.reset();
        m_fileServer.reset();
        m_panelServer.reset();
        platform::HttpClient::SetCaBundle(QString());
        TAppInfoList::Global().SetIsLoadLastVersions(false);
    }

    QString SettingsFile() const { return m_exeFolder + QStringLiteral("settings.ini"); }

    /// Writes settings.ini beside the installer: the install kind and the control-panel
    /// server (this run's) unless told otherwise.
    void WriteSettings(int installType, const QString &kpIp = QStringLiteral("127.0.0.1"), int kpPort = -1)
    {
        WriteInstallerSettings(SettingsFile(), installType, kpIp, kpPort < 0 ? m_panelServer->port() : kpPort);
    }

    QTemporaryDir m_dir;
    QString m_family;
    QString m_exeFolder;
    QString m_temp;
    QString m_logs;
    QString m_packages;
    testsupport::TestCertificates m_certificates;
    TDemoWebApi m_webService;
    std::unique_ptr<testsupport::TestHttpServer> m_webServer;
    std::unique_ptr<TDemoControlPanel> m_files;
    std::unique_ptr<testsupport::TestHttpServer> m_fileServer;
    std::unique_ptr<TDemoControlPanel> m_panel;
    std::unique_ptr<testsupport::TestHttpServer> m_panelServer;
};

// A control-panel server whose version list never comes (until released) and whose
// package sends its first bytes, then stalls (until released).
class StallingPanel
{
public:
    StallingPanel()
    {
        m_server.server().Get("/setupfiles.json", [this](const httplib::Request &, httplib::Response &response) {
            if (m_silent) {
                ++m_listAsked;
                // The program is told (through a file) that its request has arrived.
                if (!m_askedMarker.isEmpty())
                    QFile(m_askedMarker).open(QIODevice::WriteOnly);
                WaitForRelease();
            }
            response.set_content("{\"qcrsetup\":\"26.03.01\"}", "application/json");
        });
        m_server.server().Get("/qcrsetup.exe", [this](const httplib::Request &, httplib::Response &response) {
            response.set_content_provider(kSize, "application/octet-stream",
                                          [this](size_t offset, size_t length, httplib::DataSink &sink) {
                                              if (offset >= kFirstBytes) {
                                                  WaitForRelease();
                                                  return false;
                                              }
                                              const std::string bytes(std::min(length, kFirstBytes - offset), 'x');
                                              return sink.write(bytes.data(), bytes.size());
                                          });
        });
        m_server.Start();
    }

    ~StallingPanel()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

    int port() const { return m_server.port(); }
    void SetSilent(bool silent) { m_silent = silent; }
    /// A file made when the version list is asked (set before the program starts).
    void SetAskedMarker(const QString &path) { m_askedMarker = path; }
    int ListAsked() const { return m_listAsked; }

private:
    static constexpr size_t kSize = 4 * 1024 * 1024;
    static constexpr size_t kFirstBytes = 64 * 1024;

    void WaitForRelease()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_released; });
    }

    testsupport::TestHttpServer m_server;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_listAsked{0};
    QString m_askedMarker;
};

} // namespace installertest
