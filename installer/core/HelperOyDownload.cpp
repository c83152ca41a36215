// TUtils::DownloadFile: one resumable download thread per call.

#include "HelperOyUtils.h"
#include "UDownThread.h"

#include <QCoreApplication>

bool TUtils::DownloadFile(const QString &url, const QString &saveFile,
                          const std::function<void(qint64 bytesRead, qint64 totalBytes, int percent)> &proc)
{
    TDownloadThread download(url, saveFile);
    if (proc) {
        download.SetProgress([proc](qint64 bytesRead, qint64 totalBytes, int percent, TDownloadStatus, const QString &) {
            proc(bytesRead, totalBytes, percent);
        });
    }
    return download.StartWait() == dsCompleted;
}

bool TUtils::DownloadFile(const QString &url, const QString &saveFile, bool wait)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (wait || !application || QThread::currentThread() != application->thread())
        return DownloadFile(url, saveFile, std::function<void(qint64, qint64, int)>());
    // The application object owns it: its end stops the download and waits for the
    // thread; a download that ends first frees itself.
    auto *download = new TDownloadThread(url, saveFile, application);
    QObject::connect(download, &QThread::finished, download, &QObject::deleteLater);
    download->start();
    return true;
}
