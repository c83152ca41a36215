#pragma once

#include <functional>

// A request from outside to end (SIGTERM from a session's end or a service manager,
// SIGINT from a terminal, SIGHUP when the terminal goes away) ends a program of the
// family as its close does, with status 0, whatever it is doing at that moment.
//
// The signal handler only writes a byte to two pipes. The event loop reads one of them
// and runs the program's close: the open boxes and menus are closed, then every window,
// then the main event loop ends with 0. A watcher thread reads the other: when the
// program has not ended a few seconds later (its main thread is busy making a database,
// or waits on a server that no longer answers), or a second signal comes, it runs the
// routines registered with RunAtForcedEnd (the database client's shutdown) and ends
// the process with status 0.
//
// Firebird's client puts handlers of its own for SIGINT and SIGTERM in place on its
// first call; they shut its connections down from a thread of theirs, behind the
// program's back. The data layer calls ReclaimTerminationSignals after such calls, so
// that these handlers stay the process's, and registers the client's shutdown here.

namespace platform {

/// Takes this process's SIGTERM, SIGINT and SIGHUP from the first line of main, before
/// the application object exists: a signal that comes before OwnTerminationSignals ends
/// the process at once with status 0 (there is no window to close yet). Calling it again
/// changes nothing. Answers whether the signals are owned now.
bool OwnTerminationSignalsAtStart();

/// Makes this process's SIGTERM, SIGINT and SIGHUP end it as described above, taking them
/// first where OwnTerminationSignalsAtStart did not. Needs an application object (the
/// event loop's part is its child); calling it again changes nothing. Answers whether the
/// signals are owned now.
bool OwnTerminationSignals();

/// Whether OwnTerminationSignals has taken the signals.
bool TerminationSignalsOwned();

/// Whether a termination signal has come. Long work on the main thread may look at it
/// to stop early; a program asks it after a start-up step that a box or the close
/// interrupted, to end with 0 instead of going on.
bool TerminationRequested();

/// Puts this process's handlers back for the three signals where another library has
/// replaced them. Nothing when the signals are not owned. Safe from any thread.
void ReclaimTerminationSignals();

/// Adds a routine that a forced end runs, from the watcher thread, before the process
/// ends (in the order added); each is given about a second in all. Safe from any thread.
void RunAtForcedEnd(void (*routine)());

/// Replaces the close the event loop runs on a termination signal. The default closes
/// the open modal boxes and pop-ups, then every visible top-level window, and ends the
/// main event loop with 0. A program whose window quits the loop itself once its close
/// went through (the installer) gives one that only closes.
void SetTerminationClose(std::function<void()> close);

/// The default close: closes the open modal boxes and pop-ups, innermost first, then
/// every visible top-level window. Answers whether nothing modal was left open.
bool CloseOpenWindows();

} // namespace platform
