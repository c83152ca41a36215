// TUtils: starting programs and documents, waiting, and what the process is.
#include "HelperOyUtils.h"

#include "HelperOyEventWait.h"
#include "ManagementObjects.h"
#include "Process.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

namespace {

// %NAME% as the family's stored paths write it, and $NAME / ${NAME} as a shell does. A
// variable that is not set stays as written, as the original's expansion leaves it.
QString expandEnvironment(const QString &text)
{
    // The three alternatives fill captures 1, 2 and 3, and the first non-empty capture is the
    // name. With HOME set, "${HOME}/x" and "$HOME/x" both expand, while "%NOPE%" stays as written
    // when NOPE is unset.
    static const QRegularExpression variable(
        QStringLiteral("%([A-Za-z_][A-Za-z0-9_]*)%|\\$\\{([A-Za-z_][A-Za-z0-9_]*)\\}|\\$([A-Za-z_][A-Za-z0-9_]*)"));
    QString result;
    qsizetype last = 0;
    auto it = variable.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString name = match.captured(1);
        if (name.isEmpty())
            name = match.captured(2);
        if (name.isEmpty())
            name = match.captured(3);
        // The text between matches is copied unchanged. last marks the end of the previous match.
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const QByteArray key = name.toLocal8Bit();
        result += qEnvironmentVariableIsSet(key.constData()) ? qEnvironmentVariable(key.constData())
                                                             : match.captured(0);
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

// An address for the desktop's opener: a scheme of two or more letters ("https:",
// "mailto:", "file:"), or a bare "www." name as the Windows shell takes one.
std::optional<QUrl> addressOf(const QString &target)
{
    // The scheme needs two or more characters before the colon, so a drive path such as
    // "C:\setup.exe" is not taken for a URL.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(target).hasMatch()) {
        // A scheme-like text that StrictMode rejects gives nothing, and ShellExecEx goes on to
        // treat it as a file name.
        const QUrl url(target, QUrl::StrictMode);
        if (url.isValid())
            return url;
        return std::nullopt;
    }
    if (target.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("http://") + target, QUrl::StrictMode);
    return std::nullopt;
}

bool openWithDesktop(const QUrl &url)
{
    // QDesktopServices needs a GUI application. A core-only application gets a warning and false.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qWarning("ShellExecEx: %s cannot be opened without a desktop application", qPrintable(url.toString()));
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        qWarning("ShellExecEx: the desktop could not open %s", qPrintable(url.toString()));
        return false;
    }
    return true;
}

bool isProgramFile(const QFileInfo &info)
{
    // A file counts as a program when it has the execute permission or platform::isPeFile accepts
    // its path.
    return info.isFile() && (info.isExecutable() || platform::isPeFile(info.absoluteFilePath()));
}

} // namespace

bool TUtils::ShellExecEx(const QString &fileName, const QString &parameters, const QString &verb, int cmdShow)
{
    // Programs here choose how they show; the mode matters only on Windows.
    Q_UNUSED(cmdShow);
    // An empty verb and "open", "runas" and "explore", in any case, are accepted and handled
    // alike. Any other verb fails before the target is looked at.
    const QString action = verb.trimmed().toLower();
    if (!action.isEmpty() && action != u"open" && action != u"runas" && action != u"explore") {
        qWarning("ShellExecEx: the verb \"%s\" is not supported", qPrintable(verb));
        return false;
    }
    const QString target = expandEnvironment(fileName.trimmed());
    if (target.isEmpty())
        return false;

    // Resolution order: a target that does not exist is first tried as an address, then
    // directories open on the desktop, programs start, bare names go to PATH, and other existing
    // files open with their default handler.
    const QFileInfo info(target);
    if (!info.exists()) {
        if (const std::optional<QUrl> address = addressOf(target))
            return openWithDesktop(*address);
    }
    if (info.isDir())
        return openWithDesktop(QUrl::fromLocalFile(info.absoluteFilePath()));

    QString program;
    if (isProgramFile(info))
        program = info.absoluteFilePath();
    else if (!info.exists() && !target.contains(u'/'))
        program = target;  // a bare name: looked up on PATH
    if (!program.isEmpty()) {
        // The parameters are split with QProcess::splitCommand, so a quoted argument keeps its
        // spaces.
        const platform::StartResult started = platform::Start(program, QProcess::splitCommand(parameters));
        if (!started.started)
            qWarning("ShellExecEx: %s", qPrintable(started.error));
        return started.started;
    }
    // An existing file that is not a program opens with the desktop's default handler for its
    // type.
    if (info.isFile())
        return openWithDesktop(QUrl::fromLocalFile(info.absoluteFilePath()));
    qWarning("ShellExecEx: \"%s\" does not exist", qPrintable(target));
    return false;
}

bool TUtils::StartAndWait(const QString &fileName, const QString &parameters, int *exitCode, QString *error)
{
    // Expands variables as ShellExecEx does, but has no address or desktop fallback. The
    // out-pointers are written whenever they are non-null, even when the start failed.
    const platform::WaitResult result =
        platform::StartAndWait(expandEnvironment(fileName.trimmed()), QProcess::splitCommand(parameters));
    if (exitCode)
        *exitCode = result.exitCode;
    if (error)
        *error = result.error;
    return result.finished();
}

bool TUtils::IsConsole()
{
    return false;
}

bool TUtils::HasConsoleOutput()
{
    // F_GETFD gives -1 when descriptor 1 is not open, so this reports whether a standard output
    // exists at all, not whether it is a terminal.
    return ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

bool TUtils::IsService()
{
    return IsConsole() && !HasConsoleOutput();
}

bool TUtils::IsDebug()
{
    return true;
}

void TUtils::Wait(int seconds)
{
    if (seconds <= 0)
        return;
    // The cap keeps seconds × 1000 within int. The predicate never returns true, so the wait is
    // ended by its timeout alone; Wait(3) passes 3000 ms.
    helperoy::WaitWithEvents(qMin(seconds, INT_MAX / 1000) * 1000, [] { return false; });
}

std::optional<QList<QVariantMap>> TUtils::GetWIN32_WBEM(const QString &table)
{
    return platform::ManagementObjects(table);
}

QString TUtils::ApplicationVersion()
{
    // Reads the ProductVersion entry from the version data of the running executable.
    return ExeVersion(Folder()->ExeFileName(), QStringLiteral("ProductVersion"));
}
