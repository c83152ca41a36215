#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The silent abort: an operation that the user refused, or that met a blank required
// entry, ends by throwing EAbort. Nobody reports it; it unwinds to the event loop's
// boundary, where it is dropped without a message.
//
// Qt does not let exceptions cross its event loop, so every boundary that dispatches
// events catches it: AbortCatchingApplication does so for every event the application
// delivers (a click handler, a timer, a queued call), and CatchAbort serves code that
// runs an operation by hand (a main loop of its own, a test).

namespace platform {

/// The silent abort of the current operation.
class EAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

/// Throws EAbort.
[[noreturn]] void Abort();

/// Runs operation; answers false when it ended with EAbort (which is dropped), true
/// when it ran to its end. Other exceptions pass on.
bool CatchAbort(const std::function<void()> &operation);

/// An application object whose event delivery drops EAbort: the operation that threw
/// it ends, the program goes on. The family's programs create this one instead of a
/// plain QApplication.
class AbortCatchingApplication : public QApplication
{
    Q_OBJECT

public:
    AbortCatchingApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace platform
