#include "Abort.h"

namespace platform {

void Abort()
{
    throw EAbort();
}

bool CatchAbort(const std::function<void()> &operation)
{
    try {
        operation();
        return true;
    } catch (const EAbort &) {
        return false;
    }
}

AbortCatchingApplication::AbortCatchingApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool AbortCatchingApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
        // The operation was abandoned on purpose and has said what it had to say.
        return false;
    }
}

} // namespace platform
