#pragma once

#include "CompactJson.h"

#include <QByteArray>
#include <QString>

namespace httplib { class Server; }

/// A stand-in for the control-panel server of a customer's network: it serves a folder
/// of setup packages by plain HTTP, as the family's control-panel server does.
/// - GET "/setupfiles.json": the folder's own "setupfiles.json" when it has one (kept
///   as it stands, member order included), else the list built from the folder
///   (SetupFiles);
/// - GET "/<file>": a file of the folder (no subfolders), with byte ranges;
/// - POST "/api": the local control-panel service in the family's envelope (no request
///   id): it answers every command with success and "data" holding the command's KOMUT
///   and PARAMS.
class TDemoControlPanel
{
public:
    explicit TDemoControlPanel(QString folder);

    QString Folder() const { return m_folder; }

    /// One member per "*.exe" file of folder, by file name: the name without ".exe"
    /// and the version, read from a file of the same name with ".version" in place of
    /// ".exe" when there is one, else from the file's own version resource. Files
    /// without a version are left out.
    static CompactJson::Json SetupFiles(const QString &folder);

    /// What GET "/setupfiles.json" answers.
    QByteArray SetupFilesJson() const;

    /// Adds the server's routes to server.
    void Mount(httplib::Server &server);

private:
    QString m_folder;
};
