#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform { class HttpClient; }

/// The states of a download.
enum TDownloadStatus : int {
    dsIdle = 0,
    dsDownloading = 1,
    dsPaused = 2,
    dsCompleted = 3,
    dsError = 4,
};

class TDownloadThread;

/// Progress of a download, given the state at the moment of the report. ATotalBytes is
/// 0 while the size is not known, AProgressPercent -1 then.
using TDownloadProgressAnonEvent = std::function<void(qint64 ABytesRead, qint64 ATotalBytes, int AProgressPercent,
                                                      TDownloadStatus AStatus, const QString &AErrorMsg)>;
/// The same with the reporting thread object in front.
using TDownloadProgressEvent = std::function<void(TDownloadThread *Sender, qint64 ABytesRead, qint64 ATotalBytes,
                                                  int AProgressPercent, TDownloadStatus AStatus,
                                                  const QString &AErrorMsg)>;

/// Downloads one file over HTTP or HTTPS in a thread of its own, resumably.
///
/// The body goes to a partial file beside the target (the target's name + ".down");
/// a resume record (the target's name + ".downinfo": compact JSON with URL, FileName,
/// BytesRead and, when the server gave one, the Validator of the bytes) says how much of
/// it is good; a record claiming more than the partial file holds restarts from byte 0. A later download of the same address
/// into the same target continues from there with a range request; a record for
/// another address or target is thrown away together with its partial file. A failed
/// try is repeated up to MaxTries tries in all, RetryDelay apart, each resuming from
/// the bytes stored. The partial file becomes the target (replacing it) only when it
/// holds exactly the size the server announced.
///
/// A download never takes the disk below 64 MiB free: an announced length that does not
/// fit is refused before its first byte, a body of unannounced length fails where it
/// would. A download that ends on such a failure (or on a full disk) removes its partial
/// file and record; other failures keep them for the next run.
///
/// Only the thread touches the partial file and the record. Stop and Cancel only ask;
/// the thread winds up by itself, promptly, also during the pause between tries. The
/// object belongs to its creator, whose thread receives the progress reports (queued
/// calls, delivered while that thread runs its events: StartWait does). Destroying the
/// object stops the download and waits for the thread: one object, one run.
class TDownloadThread : public QThread
{
    Q_OBJECT
public:
    /// Tries in all before a download ends with dsError.
    static constexpr int MaxTries = 3;
    /// The user agent sent with every request.
    static const char *const UserAgent;

    TDownloadThread(const QString &AURL, const QString &AFileName, QObject *parent = nullptr);
    ~TDownloadThread() override;

    /// Sets OnProgressAnon; answers the thread, for chaining.
    TDownloadThread &SetProgress(const TDownloadProgressAnonEvent &proc);

    TDownloadProgressEvent OnProgress() const;
    void SetOnProgress(const TDownloadProgressEvent &handler);
    TDownloadProgressAnonEvent OnProgressAnon() const;
    void SetOnProgressAnon(const TDownloadProgressAnonEvent &handler);

    /// Starts the download and waits for its end while the calling thread's events keep
    /// running (progress reports arrive then). Call it from the thread that created the
    /// object. When AStop turns true meanwhile (set by an
    /// event handler: a cancel button), the download is stopped and the wait goes on
    /// until the thread has wound up. Answers the final status; every progress report
    /// has been delivered by then.
    TDownloadStatus StartWait(const bool &AStop);
    TDownloadStatus StartWait();

    /// Pauses the download: the transfer ends, the partial file and the resume record
    /// stay for a later resume, the status becomes dsPaused. Thread-safe; only asks.
    /// Before the start it makes the run end at once without touching any file.
    void Stop();
    /// Ends the download: the status becomes dsIdle, and with DeleteFilesOnCancel the
    /// partial file and the record are deleted. Thread-safe; only asks.
    void Cancel();

    TDownloadStatus Status() const;
    /// Bytes of the file stored so far.
    qint64 BytesRead() const;
    /// Size of the whole file; 0 while not known.
    qint64 TotalBytes() const;
    /// Last whole percentage reported; -1 while the size is not known.
    int ProgressPercent() const;
    /// Message of the last error.
    QString ErrorMsg() const;

    QString URL() const { return FURL; }
    /// The target file.
    QString OriginalFileName() const { return FOriginalFileName; }
    /// The file written: the partial file.
    QString FileName() const { return FDownloadFileName; }
    QString DownloadFileName() const { return FDownloadFileName; }
    QString DownInfoFileName() const { return FDownInfoFileName; }

    bool DeleteFilesOnCancel() const { return FDeleteFilesOnCancel.load(); }
    void SetDeleteFilesOnCancel(bool value) { FDeleteFilesOnCancel.store(value); }

    /// Pause between tries in milliseconds (DefaultRetryDelay unless set).
    int RetryDelay() const { return m_retryDelayMs.load(); }
    void SetRetryDelay(int milliseconds) { m_retryDelayMs.store(qMax(0, milliseconds)); }

    /// The pause new download threads start with: 5000 ms unless set (tests shorten
    /// it for downloads made deep inside other operations). Thread-safe.
    static int DefaultRetryDelay();
    static void SetDefaultRetryDelay(int milliseconds);

protected:
    void run() override;

private:
    struct Snapshot
    {
        qint64 bytesRead;
        qint64 totalBytes;
        int percent;
        TDownloadStatus status;
        QString errorMsg;
    };
    class Transfer;

    bool StopAsked() const { return m_stopAsked.load() || m_cancelAsked.load(); }
    void SetStatus(TDownloadStatus status, const QString &errorMsg = QString());
    // The bytes stored; when a transfer begins also the total, and a report goes out.
    void SetStored(qint64 bytesRead, qint64 totalBytes, bool transferBegins);
    // More bytes stored: reports (and records) each new whole percentage.
    void Work(qint64 bytesRead);
    void ReportProgress();
    void Deliver(const Snapshot &snapshot);
    void WriteDownInfo(qint64 bytesRead);
    qint64 TakeOverPartialFile();
    void Finish();
    void WindUp();

    const QString FURL;
    const QString FOriginalFileName;
    const QString FDownloadFileName;
    const QString FDownInfoFileName;
    std::unique_ptr<platform::HttpClient> FIdHTTP;

    mutable std::mutex m_lock;  // status, counters, error text, handlers

    // A field guarded by m_lock, read or written under it.
    template <class T>
    T Locked(const T &field) const
    {
        std::lock_guard lock(m_lock);
        return field;
    }
    template <class T>
    void SetLocked(T &field, const T &value)
    {
        std::lock_guard lock(m_lock);
        field = value;
    }
    std::condition_variable m_wake;
    TDownloadStatus FStatus = dsIdle;
    qint64 FBytesRead = 0;
    qint64 FTotalBytes = 0;
    int FProgressPercent = -1;
    QString FErrorMsg;
    TDownloadProgressEvent FOnProgress;
    TDownloadProgressAnonEvent FOnProgressAnon;

    std::atomic<bool> m_stopAsked{false};
    std::atomic<bool> m_cancelAsked{false};
    std::atomic<bool> FDeleteFilesOnCancel{false};
    std::atomic<int> m_retryDelayMs;
    std::chrono::steady_clock::time_point m_lastRecordWrite;  // the worker's own
    // What the server's answer said identifies the bytes stored (a strong ETag or
    // Last-Modified); empty when it said nothing. The worker's own.
    QString m_validator;
};
