#pragma once

#include <QEvent>
#include <QObject>
#include <QString>

#include <functional>

// The debug trace: short diagnostic lines written to the system's debug-output channel,
// where a viewer tool reads them. It is off until switched on, costs one Boolean test
// while off, and may be called from any thread.
//
// Channel: syslog(3) (journald or a syslog daemon, priority LOG_DEBUG, facility
// LOG_USER) when the system logger's socket /dev/log exists, otherwise standard error,
// one line per write. Tests and tools may redirect it with SetDebugOutput.
//
// Line format: a line of at most 500 UTF-16 code units is written as it is. A longer
// one is cut into chunks of 500 code units (a chunk ends one unit early rather than
// split a surrogate pair), each written as
//     <tag>|*_*|<number from 1>|*_*|<identifier>|*_*|<chunk>
// with tag "OYPARSESTR" for the first chunk, "OYPARSEEND" for the last and "OYPARSECON"
// between; the identifier, 32 upper-case hexadecimal digits of a new GUID, is the same
// for the chunks of one line, so the viewer can join them again.
//
// Switching, in two ways:
// - Inside the program: the events DebugTraceOnEvent, DebugTraceOffEvent,
//   DebugTraceSecondSwitchSetEvent and DebugTraceSecondSwitchClearEvent, posted to any
//   object of the main thread (OyApplicationEvents() is a convenient receiver). They
//   carry the family's window message numbers 7573 to 7576 offset into Qt's user event
//   range (QEvent::User + 7573 ...), and TOyApplicationEvents, a filter on the
//   application object created with it, sees them whichever object they are posted to.
// - From outside the process: SIGUSR1 switches the trace on, SIGUSR2 off
//   (`kill -USR1 <pid>`). The handlers, installed when this unit is loaded, only store
//   the switch, which is a lock-free atomic: safe inside a signal handler, and effective
//   at once even while the main thread is busy. The second switch has no signal.

/// The switch events; the numbers are the family's window messages above QEvent::User.
enum DebugTraceEventType : int {
    DebugTraceOnEvent = QEvent::User + 7573,
    DebugTraceOffEvent = QEvent::User + 7574,
    DebugTraceSecondSwitchSetEvent = QEvent::User + 7575,
    DebugTraceSecondSwitchClearEvent = QEvent::User + 7576,
};

/// Writes Name, ":" and Text (Text alone when Name is blank after trimming) to the
/// debug-output channel, in chunks as above, when the trace is on. An empty line writes
/// nothing.
void DebugTrace(const QString &Text, const QString &Name = QString());

/// Whether the trace is on (off when the program starts).
bool DebugTraceOn();
void SetDebugTraceOn(bool value);

/// The second switch: set and cleared by its events; nothing in the library reads it.
bool DebugTraceSecondSwitch();
void SetDebugTraceSecondSwitch(bool value);

/// Receives each line or chunk of the trace; called from the tracing thread.
using DebugOutputFunction = std::function<void(const QString &line)>;

/// Sends the trace to output instead of the system's channel; an empty function goes
/// back to the system's channel.
void SetDebugOutput(DebugOutputFunction output);

/// Writes one line to the system's channel (syslog, or standard error without it).
void SystemDebugOutput(const QString &line);

/// Watches the events the application dispatches for the trace's switch events. One is
/// made, owned by the application object, when that is created.
class TOyApplicationEvents : public QObject
{
    Q_OBJECT

public:
    explicit TOyApplicationEvents(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

/// The application's switch-event watcher; nullptr while there is no application
/// object (or after it is gone). Main thread only.
TOyApplicationEvents *OyApplicationEvents();
