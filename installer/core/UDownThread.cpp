#include "UDownThread.h"

#include "CompactJson.h"
#include "HelperOyUtils.h"
#include "HttpClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <filesystem>
#include <limits>
#include <stdexcept>

using platform::HttpBodySink;
using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

// A failed try that is not a transport error: an error status, a short body, a disk
// that refuses the bytes. A try that failed for want of disk space says so: a download
// that ends on one leaves no partial file to hold the disk.
class DownloadFailure : public std::runtime_error
{
public:
    explicit DownloadFailure(const QString &message, bool noSpace = false)
        : std::runtime_error(message.toStdString()), m_noSpace(noSpace)
    {
    }
    bool NoSpace() const { return m_noSpace; }

private:
    bool m_noSpace;
};

// Space a download always leaves free on the disk it writes to, so that it never fills
// the disk for the system and the programs that share it.
constexpr qint64 kDiskReserve = 64LL << 20;

// Bytes that may still be written in folder without going below the reserve; negative
// when the disk is below it already. Unknown free space allows everything.
qint64 SpaceAboveReserve(const QString &folder)
{
    const QStorageInfo storage(folder);
    if (!storage.isValid() || storage.bytesAvailable() < 0)
        return std::numeric_limits<qint64>::max();
    return storage.bytesAvailable() - kDiskReserve;
}

QString ReserveText()
{
    return QStringLiteral("%1 MiB kept free").arg(kDiskReserve >> 20);
}

// The validator an answer gives its body by: a strong ETag, else Last-Modified; empty
// when it gives none. A weak ETag cannot vouch for bytes, so it is never used.
QString ValidatorOf(const HttpResponse &head)
{
    const QByteArray etag = head.header("ETag").trimmed();
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return QString::fromLatin1(etag);
    return QString::fromLatin1(head.header("Last-Modified").trimmed());
}

// How often the resume record follows the partial file during a transfer.
constexpr std::chrono::seconds kRecordInterval{1};

// Refetches from byte 0 within one try before the server's range answers count as a
// failure of their own.
constexpr int kMaxRefetches = 2;

std::atomic<int> defaultRetryDelay{5000};

int percentOf(qint64 bytes, qint64 total)
{
    return total > 0 ? int(qMin<qint64>(100, bytes * 100 / total)) : -1;
}

} // namespace

const char *const TDownloadThread::UserAgent =
    "Mozilla/5.0 (Windows NT 10.0; WOW64; rv:42.0) Gecko/20100101 Firefox/42.0";

// One try: exchanges with the server until the partial file holds the whole file (a
// range answer that covers only a part is followed by the next request at once).
class TDownloadThread::Transfer
{
public:
    explicit Transfer(TDownloadThread &owner) : m_owner(owner), m_file(owner.FDownloadFileName) {}

    // True when the partial file holds the whole file. Throws for a failed try.
    bool Run()
    {
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            throw DownloadFailure(QStringLiteral("Cannot open %1: %2").arg(m_file.fileName(), m_file.errorString()));
        // What the file really holds bounds what counts as stored.
        qint64 offset = qMin(m_owner.BytesRead(), m_file.size());
        Truncate(offset);
        int refetches = 0;
        for (;;) {
            switch (Exchange(offset)) {
            case Outcome::Complete:
                return true;
            case Outcome::Continue:
                offset = m_owner.BytesRead();
                break;
            case Outcome::Refetch:
                if (++refetches > kMaxRefetches)
                    throw DownloadFailure(QStringLiteral("The server's range answers do not fit %1").arg(m_owner.FURL));
                offset = 0;
                Truncate(0);
                break;
            }
        }
    }

private:
    enum class Outcome { Complete, Continue, Refetch };

    void Truncate(qint64 size)
    {
        if (m_file.size() != size && !m_file.resize(size))
            throw DownloadFailure(QStringLiteral("Cannot truncate %1: %2").arg(m_file.fileName(), m_file.errorString()));
        m_owner.SetStored(size, -1, false);
    }

    Outcome Exchange(qint64 offset)
    {
        HttpRequest request = HttpRequest::Get(m_owner.FURL);
        request.userAgent = UserAgent;
        // Offsets must count the bytes of the file, not of a compressed stream.
        request.identityEncoding = true;
        if (offset > 0)
            request.rangeFrom = offset;
        m_owner.WriteDownInfo(offset);

        // Only bytes the first answer vouched for are resumed: a server whose file has
        // changed since then sends the whole new file instead of its range.
        if (offset > 0 && !m_owner.m_validator.isEmpty())
            request.AddHeader("If-Range", m_owner.m_validator.toLatin1());

        enum class Answer { None, Body, Complete, Refetch, Refused, NoSpace } answer = Answer::None;
        qint64 writePos = 0;
        qint64 rangeEnd = -1;
        qint64 total = -1;
        int status = 0;
        QString noSpace;
        // Bytes that may still be written before the disk would fall below its reserve;
        // looked up again only when they are used up.
        qint64 allowance = 0;

        HttpBodySink sink;
        sink.onHead = [&](const HttpResponse &head) {
            status = head.status;
            if (head.status == 200) {
                // The whole file, whatever was asked: it starts again from byte 0.
                if (offset > 0) {
                    offset = 0;
                    Truncate(0);
                }
                total = head.contentLength().value_or(-1);
                rangeEnd = total;
                writePos = 0;
            } else if (head.status == 206) {
                const auto range = head.contentRange();
                // Taken only from where the file has every byte before it, and only
                // with a known total, so that "finished" can be told.
                if (!range || range->first < 0 || range->total < 0 || range->first > offset) {
                    answer = Answer::Refetch;
                    return false;
                }
                writePos = range->first;
                rangeEnd = range->last + 1;
                total = range->total;
            } else if (head.status == 416) {
                const auto range = head.contentRange();
                answer = (offset > 0 && range && range->first < 0 && range->total == offset) ? Answer::Complete
                                                                                             : Answer::Refetch;
                return false;
            } else {
                // An error page never lands in the partial file.
                answer = Answer::Refused;
                return false;
            }
            // An announced length is refused before its first byte when it does not
            // fit; only the bytes beyond what the file holds take new space.
            allowance = SpaceAboveReserve(QFileInfo(m_file.fileName()).absolutePath());
            if (rangeEnd >= 0 && rangeEnd - qMax(writePos, m_file.size()) > allowance) {
                noSpace = QStringLiteral("%1 announces %2 bytes, more than the disk of %3 holds with %4")
                              .arg(m_owner.FURL)
                              .arg(rangeEnd - writePos)
                              .arg(m_file.fileName(), ReserveText());
                answer = Answer::NoSpace;
                return false;
            }
            if (!m_file.seek(writePos))
                throw DownloadFailure(QStringLiteral("Cannot seek in %1: %2").arg(m_file.fileName(), m_file.errorString()));
            m_owner.m_validator = ValidatorOf(head);
            answer = Answer::Body;
            m_owner.SetStored(qMax(offset, writePos), total, true);
            return true;
        };
        sink.onData = [&](const char *data, size_t size) {
            if (rangeEnd >= 0 && writePos + qint64(size) > rangeEnd)
                throw DownloadFailure(QStringLiteral("%1 sent more bytes than it announced").arg(m_owner.FURL));
            if (qint64(size) > allowance) {
                allowance = SpaceAboveReserve(QFileInfo(m_file.fileName()).absolutePath());
                if (qint64(size) > allowance)
                    throw DownloadFailure(QStringLiteral("Cannot write %1: the disk would have less than %2")
                                              .arg(m_file.fileName(), ReserveText()),
                                          true);
            }
            Write(data, qint64(size));
            allowance -= qint64(size);
            writePos += qint64(size);
            m_owner.Work(qMax(offset, writePos));
        };

        const HttpResponse response = m_owner.FIdHTTP->Send(request, sink);
        switch (answer) {
        case Answer::Complete:
            return Outcome::Complete;
        case Answer::Refetch:
            return Outcome::Refetch;
        case Answer::NoSpace:
            throw DownloadFailure(noSpace, true);
        case Answer::Refused:
        case Answer::None:
            throw DownloadFailure(QStringLiteral("HTTP %1 %2").arg(status).arg(QString::fromLatin1(response.reason)).trimmed());
        case Answer::Body:
            break;
        }
        const qint64 stored = qMax(offset, writePos);
        // Without an announced size the end of the transfer is the end of the file.
        if (total < 0 || stored == total)
            return Outcome::Complete;
        // The server sent the whole range it promised, but the range was only a part.
        if (status == 206 && writePos == rangeEnd && stored > offset)
            return Outcome::Continue;
        throw DownloadFailure(QStringLiteral("Incomplete download: %1 of %2 bytes").arg(stored).arg(total));
    }

    // Writes all of data at the file's position; a failure names the system's reason
    // (a short write is retried, so that the failing one says why).
    void Write(const char *data, qint64 size)
    {
        while (size > 0) {
            const qint64 written = m_file.write(data, size);
            if (written <= 0) {
                const bool full = m_file.error() == QFileDevice::ResourceError;
                throw DownloadFailure(QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()),
                                      full);
            }
            data += written;
            size -= written;
        }
    }

    TDownloadThread &m_owner;
    QFile m_file;
};

TDownloadThread::TDownloadThread(const QString &AURL, const QString &AFileName, QObject *parent)
    : QThread(parent),
      FURL(AURL),
      FOriginalFileName(QFileInfo(AFileName).absoluteFilePath()),
      FDownloadFileName(FOriginalFileName + QStringLiteral(".down")),
      FDownInfoFileName(FOriginalFileName + QStringLiteral(".downinfo")),
      FIdHTTP(std::make_unique<HttpClient>()),
      m_retryDelayMs(DefaultRetryDelay())
{
}

int TDownloadThread::DefaultRetryDelay()
{
    return defaultRetryDelay.load();
}

void TDownloadThread::SetDefaultRetryDelay(int milliseconds)
{
    defaultRetryDelay.store(qMax(0, milliseconds));
}

TDownloadThread::~TDownloadThread()
{
    Stop();
    wait();
}

TDownloadThread &TDownloadThread::SetProgress(const TDownloadProgressAnonEvent &proc)
{
    SetOnProgressAnon(proc);
    return *this;
}

TDownloadProgressEvent TDownloadThread::OnProgress() const
{
    return Locked(FOnProgress);
}

void TDownloadThread::SetOnProgress(const TDownloadProgressEvent &handler)
{
    SetLocked(FOnProgress, handler);
}

TDownloadProgressAnonEvent TDownloadThread::OnProgressAnon() const
{
    return Locked(FOnProgressAnon);
}

void TDownloadThread::SetOnProgressAnon(const TDownloadProgressAnonEvent &handler)
{
    SetLocked(FOnProgressAnon, handler);
}

TDownloadStatus TDownloadThread::Status() const
{
    return Locked(FStatus);
}

qint64 TDownloadThread::BytesRead() const
{
    return Locked(FBytesRead);
}

qint64 TDownloadThread::TotalBytes() const
{
    return Locked(FTotalBytes);
}

int TDownloadThread::ProgressPercent() const
{
    return Locked(FProgressPercent);
}

QString TDownloadThread::ErrorMsg() const
{
    return Locked(FErrorMsg);
}

TDownloadStatus TDownloadThread::StartWait(const bool &AStop)
{
    start();
    bool stopped = false;
    while (!wait(QDeadlineTimer(10))) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        else
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (AStop && !stopped) {
            Stop();
            stopped = true;
        }
    }
    // The last reports were queued just before the end.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return Status();
}

TDownloadStatus TDownloadThread::StartWait()
{
    const bool never = false;
    return StartWait(never);
}

void TDownloadThread::Stop()
{
    {
        std::lock_guard lock(m_lock);
        m_stopAsked.store(true);
    }
    FIdHTTP->Cancel();
    m_wake.notify_all();
}

void TDownloadThread::Cancel()
{
    {
        std::lock_guard lock(m_lock);
        m_cancelAsked.store(true);
    }
    FIdHTTP->Cancel();
    m_wake.notify_all();
}

void TDownloadThread::SetStatus(TDownloadStatus status, const QString &errorMsg)
{
    std::lock_guard lock(m_lock);
    FStatus = status;
    if (!errorMsg.isNull())
        FErrorMsg = errorMsg;
}

void TDownloadThread::SetStored(qint64 bytesRead, qint64 totalBytes, bool transferBegins)
{
    {
        std::lock_guard lock(m_lock);
        FBytesRead = bytesRead;
        if (!transferBegins)
            return;
        FTotalBytes = qMax<qint64>(0, totalBytes);
        FProgressPercent = -1;
    }
    ReportProgress();
}

void TDownloadThread::Work(qint64 bytesRead)
{
    {
        std::lock_guard lock(m_lock);
        FBytesRead = bytesRead;
        const int percent = percentOf(bytesRead, FTotalBytes);
        if (percent == FProgressPercent)
            return;
        FProgressPercent = percent;
    }
    // The record follows the file in steps, so that even a killed process resumes
    // close to where it stopped; not more often than that, as each write is synced.
    if (std::chrono::steady_clock::now() - m_lastRecordWrite >= kRecordInterval)
        WriteDownInfo(bytesRead);
    ReportProgress();
}

void TDownloadThread::ReportProgress()
{
    Snapshot snapshot;
    {
        std::lock_guard lock(m_lock);
        snapshot = {FBytesRead, FTotalBytes, FProgressPercent, FStatus, FErrorMsg};
    }
    // Delivered in the owner's thread; dropped if the object is gone by then.
    QMetaObject::invokeMethod(this, [this, snapshot] { Deliver(snapshot); }, Qt::QueuedConnection);
}

void TDownloadThread::Deliver(const Snapshot &snapshot)
{
    const TDownloadProgressEvent onProgress = OnProgress();
    const TDownloadProgressAnonEvent onProgressAnon = OnProgressAnon();
    if (onProgress)
        onProgress(this, snapshot.bytesRead, snapshot.totalBytes, snapshot.percent, snapshot.status, snapshot.errorMsg);
    if (onProgressAnon)
        onProgressAnon(snapshot.bytesRead, snapshot.totalBytes, snapshot.percent, snapshot.status, snapshot.errorMsg);
}

void TDownloadThread::WriteDownInfo(qint64 bytesRead)
{
    m_lastRecordWrite = std::chrono::steady_clock::now();
    CompactJson::Json record = CompactJson::Json::object();
    record["URL"] = FURL.toStdString();
    record["FileName"] = FOriginalFileName.toStdString();
    record["BytesRead"] = bytesRead;
    if (!m_validator.isEmpty())
        record["Validator"] = m_validator.toStdString();
    try {
        TUtils::StrToFile(FDownInfoFileName, QString::fromStdString(CompactJson::Write(record)));
    } catch (const std::exception &error) {
        // On a disk below its reserve the record failed for want of space.
        throw DownloadFailure(QString::fromUtf8(error.what()),
                              SpaceAboveReserve(QFileInfo(FDownInfoFileName).absolutePath()) < 0);
    }
}

qint64 TDownloadThread::TakeOverPartialFile()
{
    // Only a record of this very address and target vouches for the partial file.
    qint64 stored = -1;
    if (const std::optional<QString> text = TUtils::ReadRecordText(FDownInfoFileName)) {
        const auto record = CompactJson::Parse(text->trimmed().toStdString());
        if (record && record->is_object() && record->contains("URL") && record->contains("FileName")
            && record->contains("BytesRead") && (*record)["URL"].is_string() && (*record)["FileName"].is_string()
            && (*record)["BytesRead"].is_number_integer()
            && QString::fromStdString((*record)["URL"].get<std::string>()) == FURL
            && QString::fromStdString((*record)["FileName"].get<std::string>()) == FOriginalFileName) {
            stored = qMax<qint64>(0, (*record)["BytesRead"].get<qint64>());
            if (record->contains("Validator") && (*record)["Validator"].is_string())
                m_validator = QString::fromStdString((*record)["Validator"].get<std::string>());
        }
    }
    // A record claiming more than the partial file holds does not describe that file:
    // nothing of it is trusted. One claiming less vouches for its own count.
    if (stored < 0 || stored > QFileInfo(FDownloadFileName).size()) {
        m_validator.clear();
        QFile::remove(FDownInfoFileName);
        QFile::remove(FDownloadFileName);
        return 0;
    }
    return stored;
}

void TDownloadThread::run()
{
    // Stopped before it began: nothing has been touched, nothing is.
    if (StopAsked())
        return;
    try {
        SetStored(TakeOverPartialFile(), 0, false);
        int failures = 0;
        bool completed = false;
        bool noSpace = false;
        while (!StopAsked()) {
            SetStatus(dsDownloading);
            QString error;
            try {
                completed = Transfer(*this).Run();
            } catch (const DownloadFailure &failure) {
                error = QString::fromUtf8(failure.what());
                noSpace = failure.NoSpace();
            } catch (const std::exception &failure) {
                error = QString::fromUtf8(failure.what());
                noSpace = false;
            }
            if (completed || StopAsked())
                break;
            ++failures;
            SetStatus(dsError, error);
            try {
                WriteDownInfo(BytesRead());
            } catch (const DownloadFailure &failure) {
                // The try's own failure is what the user is told; the record's follows.
                qWarning("%s", failure.what());
                noSpace = noSpace || failure.NoSpace();
            }
            ReportProgress();
            if (failures >= MaxTries) {
                // What no disk space could hold is given up whole: the partial file
                // would only keep the disk full.
                if (noSpace) {
                    QFile::remove(FDownloadFileName);
                    QFile::remove(FDownInfoFileName);
                }
                break;
            }
            std::unique_lock lock(m_lock);
            m_wake.wait_for(lock, std::chrono::milliseconds(m_retryDelayMs.load()), [this] { return StopAsked(); });
        }
        if (completed)
            Finish();
        else if (StopAsked())
            WindUp();
    } catch (const std::exception &error) {
        // Nothing leaves the thread: the record or the disk failed us.
        SetStatus(dsError, QString::fromUtf8(error.what()));
        ReportProgress();
    }
}

void TDownloadThread::Finish()
{
    SetStatus(dsCompleted);
    std::error_code failed;
    // rename replaces an existing target in one step.
    std::filesystem::rename(QFile::encodeName(FDownloadFileName).toStdString(),
                            QFile::encodeName(FOriginalFileName).toStdString(), failed);
    if (failed) {
        SetStatus(dsError, QStringLiteral("Failed to rename file"));
        ReportProgress();
        return;
    }
    QFile::remove(FDownInfoFileName);
    ReportProgress();
}

void TDownloadThread::WindUp()
{
    if (m_cancelAsked.load()) {
        SetStatus(dsIdle);
        if (DeleteFilesOnCancel()) {
            QFile::remove(FDownloadFileName);
            QFile::remove(FDownInfoFileName);
        } else {
            WriteDownInfo(BytesRead());
        }
    } else {
        SetStatus(dsPaused);
        WriteDownInfo(BytesRead());
    }
    ReportProgress();
}
