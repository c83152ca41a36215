#include "MessageBox.h"

#include "SystemMessageBox.h"
#include "TerminationSignals.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace platform {

bool HasDisplay()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QString name = QGuiApplication::platformName();
    return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
}

void ShowMessageBox(const QString &text, const QString &caption)
{
    // Without a display, or once the program is told to end, nobody reads a box.
    if (!HasDisplay() || TerminationRequested()) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        std::fflush(stderr);
        return;
    }
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok);
    FitCaption(box);
    box.exec();
}

} // namespace platform
