#pragma once

// Window programs started as on a machine without a display: an environment holding
// nothing but a home folder (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM), or one
// naming an X display that nobody serves.

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace testsupport {

/// An X display name (":<n>") that no X server serves here: neither its socket file nor
/// its abstract socket exists. Servers that pick a free number themselves (xvfb-run -a)
/// start at 99 and go up; these numbers lie far above.
inline QString UnservedXDisplay()
{
    QFile sockets(QStringLiteral("/proc/net/unix"));
    const QByteArray listed = sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
    for (int n = 4700; n < 4800; ++n) {
        const QString path = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (!QFileInfo::exists(path) && !listed.contains(("@" + path + "\n").toUtf8()))
            return QStringLiteral(":%1").arg(n);
    }
    return QStringLiteral(":4799");
}

/// The environment of a program started without a display: HOME alone, and DISPLAY when
/// display is given.
inline QProcessEnvironment NoDisplayEnvironment(const QString &home, const std::optional<QString> &display)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home);
    if (display)
        environment.insert(QStringLiteral("DISPLAY"), *display);
    return environment;
}

} // namespace testsupport
