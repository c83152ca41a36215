#include "DemoProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace griddemo {

namespace {

// The handler may only write: the event loop reads the pipe and does the closing.
int g_signalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

bool PrintUsageWhenAsked(const QStringList &arguments, const char *usage)
{
    if (!arguments.contains(QStringLiteral("--help")) && !arguments.contains(QStringLiteral("-h")))
        return false;
    std::fputs(usage, stdout);
    return true;
}

void CloseOnTerminationSignals(QWidget *window)
{
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        std::perror("socketpair");
        return;
    }
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, asked = 0]() mutable {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        // A form that refuses to close (unsaved changes) is left at the next signal.
        if (++asked > 1)
            QCoreApplication::exit(1);
        else
            window->close();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

QString ArgumentAfter(const QStringList &arguments, const QString &name)
{
    const qsizetype i = arguments.indexOf(name);
    return i >= 0 && i + 1 < arguments.size() ? arguments[i + 1] : QString();
}

QString DataFolderArgument(const QStringList &arguments, const QString &fallback)
{
    QString folder = ArgumentAfter(arguments, QStringLiteral("--data"));
    if (folder.isEmpty())
        folder = fallback;
    return QDir(folder).absolutePath() + u'/';
}

void Settle()
{
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

bool SavePicture(const QImage &image, const QString &folder, const char *name)
{
    const QString file = QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png"));
    const bool saved = !image.isNull() && image.save(file);
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "cannot save", qPrintable(file));
    return saved;
}

} // namespace griddemo
