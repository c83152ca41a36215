/*
 * Wraps message numbers in TFormMessage events: Send delivers at once and reports acceptance; Post
 * hands a heap event to Qt's queue, which owns it.
 */
#include "FormMessages.h"

#include <QCoreApplication>

namespace platform {

bool SendFormMessage(QObject *receiver, int number, qint64 wParam, qint64 lParam)
{
    if (!receiver)
        return false;
    TFormMessage message(number, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &message);
    return message.isAccepted();
}

void PostFormMessage(QObject *receiver, int number, qint64 wParam, qint64 lParam)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new TFormMessage(number, wParam, lParam));
}

} // namespace platform
