#include "OyDebugViewerLib.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>

#include <syslog.h>
#include <unistd.h>

namespace {

constexpr qsizetype kChunkSize = 500;

// Plain switches read without a lock on every call; atomics because the signal
// handlers and other threads write them.
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handlers need a lock-free switch");
std::atomic<bool> traceOn{false};
std::atomic<bool> secondSwitch{false};

std::mutex outputLock;
std::shared_ptr<const DebugOutputFunction> &CustomOutput()
{
    static std::shared_ptr<const DebugOutputFunction> output;
    return output;
}

void Write(const QString &line)
{
    std::shared_ptr<const DebugOutputFunction> output;
    {
        std::lock_guard lock(outputLock);
        output = CustomOutput();
    }
    // Called outside the lock, so an output that traces itself cannot deadlock.
    if (output)
        (*output)(line);
    else
        SystemDebugOutput(line);
}

// Where each chunk of a long line ends: every 500 code units, one earlier where that
// would split a surrogate pair.
QList<qsizetype> ChunkEnds(const QString &line)
{
    QList<qsizetype> ends;
    qsizetype start = 0;
    while (start < line.size()) {
        qsizetype end = std::min(start + kChunkSize, line.size());
        if (end < line.size() && line[end - 1].isHighSurrogate() && line[end].isLowSurrogate())
            --end;
        ends.append(end);
        start = end;
    }
    return ends;
}

extern "C" void OnSwitchSignal(int signalNumber)
{
    traceOn.store(signalNumber == SIGUSR1, std::memory_order_relaxed);
}

// The signal switches are there from the moment the library is loaded, as the
// window-message switch of the family's programs is.
const bool signalsInstalled = [] {
    struct sigaction action = {};
    action.sa_handler = OnSwitchSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGUSR1, &action, nullptr) == 0 && sigaction(SIGUSR2, &action, nullptr) == 0;
}();

QPointer<TOyApplicationEvents> &ApplicationEvents()
{
    static QPointer<TOyApplicationEvents> events;
    return events;
}

void CreateApplicationEvents()
{
    // Reserves the numbers, so that no other part of the program is handed them by
    // QEvent::registerEventType.
    for (int type : {DebugTraceOnEvent, DebugTraceOffEvent, DebugTraceSecondSwitchSetEvent,
                     DebugTraceSecondSwitchClearEvent})
        QEvent::registerEventType(type);
    auto *events = new TOyApplicationEvents(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(events);
    ApplicationEvents() = events;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(CreateApplicationEvents)

void DebugTrace(const QString &Text, const QString &Name)
{
    if (!traceOn.load(std::memory_order_relaxed))
        return;
    const QString line = Name.trimmed().isEmpty() ? Text : Name + u':' + Text;
    if (line.isEmpty())
        return;
    if (line.size() <= kChunkSize) {
        Write(line);
        return;
    }
    const QList<qsizetype> ends = ChunkEnds(line);
    const QString identifier = QUuid::createUuid().toString(QUuid::Id128).toUpper();
    qsizetype start = 0;
    for (qsizetype i = 0; i < ends.size(); ++i) {
        const char *tag = i == 0 ? "OYPARSESTR" : i == ends.size() - 1 ? "OYPARSEEND" : "OYPARSECON";
        Write(QStringLiteral("%1|*_*|%2|*_*|%3|*_*|%4")
                  .arg(QLatin1String(tag))
                  .arg(i + 1)
                  .arg(identifier, line.sliced(start, ends[i] - start)));
        start = ends[i];
    }
}

bool DebugTraceOn()
{
    return traceOn.load(std::memory_order_relaxed);
}

void SetDebugTraceOn(bool value)
{
    traceOn.store(value, std::memory_order_relaxed);
}

bool DebugTraceSecondSwitch()
{
    return secondSwitch.load(std::memory_order_relaxed);
}

void SetDebugTraceSecondSwitch(bool value)
{
    secondSwitch.store(value, std::memory_order_relaxed);
}

void SetDebugOutput(DebugOutputFunction output)
{
    std::lock_guard lock(outputLock);
    CustomOutput() = output ? std::make_shared<const DebugOutputFunction>(std::move(output)) : nullptr;
}

void SystemDebugOutput(const QString &line)
{
    static const bool useSyslog = ::access("/dev/log", W_OK) == 0;
    const QByteArray text = line.toUtf8();
    if (useSyslog)
        ::syslog(LOG_USER | LOG_DEBUG, "%s", text.constData());
    else
        std::fputs((text + '\n').constData(), stderr);
}

TOyApplicationEvents::TOyApplicationEvents(QObject *parent) : QObject(parent) {}

bool TOyApplicationEvents::eventFilter(QObject *watched, QEvent *event)
{
    switch (int(event->type())) {
    case DebugTraceOnEvent:
        SetDebugTraceOn(true);
        break;
    case DebugTraceOffEvent:
        SetDebugTraceOn(false);
        break;
    case DebugTraceSecondSwitchSetEvent:
        SetDebugTraceSecondSwitch(true);
        break;
    case DebugTraceSecondSwitchClearEvent:
        SetDebugTraceSecondSwitch(false);
        break;
    default:
        break;
    }
    // Left to the object it was posted to as well: other code may watch the same numbers.
    return QObject::eventFilter(watched, event);
}

TOyApplicationEvents *OyApplicationEvents()
{
    return ApplicationEvents().data();
}
