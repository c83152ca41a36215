// System information and the program's own process: the general-services component's
// questions to the operating system.

#include "OyGenelU.h"

#include "ComputerName.h"
#include "HelperOyUtils.h"
#include "NuvatoSabitler.h"
#include "Process.h"
#include "RegistryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <pwd.h>
#include <unistd.h>

namespace {

/// The file name part of a program path, Windows paths (wine's command lines) included.
QString programFileName(const QString &path)
{
    const qsizetype cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

/// The first NUL-separated field of a /proc command line.
QString firstArgument(const QByteArray &cmdline)
{
    const qsizetype end = cmdline.indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? cmdline : cmdline.left(end));
}

/// The file names a running process goes by: its executable's (readable for our own
/// processes only) and its first argument's, which is also what wine shows for a
/// Windows program ("C:\Program Files\X\smsserver.exe").
QStringList processImageNames(const QString &procFolder)
{
    QStringList names;
    const QString exe = QFile::symLinkTarget(procFolder + QStringLiteral("/exe"));
    if (!exe.isEmpty())
        names << programFileName(exe);
    QFile cmdline(procFolder + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QString first = firstArgument(cmdline.read(4096));
        if (!first.isEmpty())
            names << programFileName(first);
    }
    return names;
}

/// A remote session: one reached over SSH or through an xrdp desktop.
bool isRemoteSession()
{
    return !qEnvironmentVariableIsEmpty("SSH_CONNECTION") || !qEnvironmentVariableIsEmpty("SSH_CLIENT")
           || !qEnvironmentVariableIsEmpty("XRDP_SESSION");
}

QString ownExecutable() { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); }

/// The arguments this process was started with, its program name left out.
QStringList ownArguments()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    const QList<QByteArray> fields = file.readAll().split('\0');
    // The command line ends with a NUL, which leaves one empty field after the last.
    for (qsizetype i = 1; i + 1 < fields.size(); ++i)
        arguments << QString::fromLocal8Bit(fields.at(i));
    return arguments;
}

} // namespace

QString TOyGenelCmp::GetMachine() const
{
    return platform::ComputerName();
}

QString TOyGenelCmp::GetWindowsCurrentUser()
{
    passwd entry{};
    passwd *result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result)
        return QString::fromLocal8Bit(result->pw_name);
    return qEnvironmentVariable("USER");
}

TOyGenelCmp::TWindowsVersion TOyGenelCmp::WindowsVersionOf(const QString &Version, const QString &Caption)
{
    const qsizetype firstDot = Version.indexOf(u'.');
    const qsizetype secondDot = firstDot < 0 ? -1 : Version.indexOf(u'.', firstDot + 1);
    const QString major = secondDot < 0 ? Version : Version.left(secondDot);
    const bool server = Caption.toLower().contains(QStringLiteral("server"));
    struct Row
    {
        const char *version;
        TWindowsVersion server, workstation;
    };
    static const Row table[] = {
        {"4.0", wvNT40, wvWin95},           {"4.1", wvWin98, wvWin98},
        {"4.9", wvWinME, wvWinME},          {"5.0", wvServer2000, wvServer2000},
        {"5.1", wvWinXP, wvWinXP},          {"5.2", wvServer2003, wvWinXP64},
        {"6.0", wvServer2008, wvVista},     {"6.1", wvServer2008R2, wvWindows7},
        {"6.2", wvServer2012, wvWindows8},  {"6.3", wvServer2012R2, wvWindows81},
        {"10.0", wvServer2019, wvWindows10},
    };
    for (const Row &row : table) {
        if (major == QLatin1String(row.version))
            return server ? row.server : row.workstation;
    }
    bool ok = false;
    const double number = major.toDouble(&ok);
    return ok && number > 10 ? wvNewer : wvOlder;
}

TOyGenelCmp::TWindowsVersion TOyGenelCmp::GetWindowsVersion() const
{
    // There is no Windows version to ask for here. The family's programs all run on
    // current Windows, which reports itself as a version 10.0 workstation (Windows 11
    // too), so every program's ProgramOSControl already accepts that answer.
    return WindowsVersionOf(QStringLiteral("10.0"), QStringLiteral("Linux"));
}

bool TOyGenelCmp::ProgramOSControl(TWindowsVersion MaxVers, const QString &ProgramAdi)
{
    if (GetWindowsVersion() <= MaxVers)
        return true;
    QString message = _(QStringLiteral("%s kullandığınız işletim sistemini desteklememektedir.^M"
                                       "Lütfen VELMORAN yetkili birimleriyle irtibata geçiniz."));
    const qsizetype at = message.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        message.replace(at, 2, ProgramAdi);
    MesajBilgi(message, 1);
    return false;
}

bool TOyGenelCmp::Is64BitOS()
{
    return QSysInfo::currentCpuArchitecture().contains(QStringLiteral("64"));
}

bool TOyGenelCmp::IsOSNT()
{
    return true;
}

std::optional<QList<QVariantMap>> TOyGenelCmp::GetWIN32_WBEM(const QString &aTable) const
{
    return TUtils::GetWIN32_WBEM(aTable);
}

std::optional<QList<QVariantMap>> TOyGenelCmp::GetWIN32_WBEM_Windows() const
{
    return GetWIN32_WBEM(QStringLiteral("CIM_OperatingSystem"));
}

namespace {

/// A property of the last operating-system object; empty when there is none.
QString operatingSystemProperty(const std::optional<QList<QVariantMap>> &objects, const QString &name)
{
    return objects && !objects->isEmpty() ? objects->last().value(name).toString() : QString();
}

} // namespace

QString TOyGenelCmp::GetWindowsInstallDate() const
{
    const QString date = operatingSystemProperty(GetWIN32_WBEM_Windows(), QStringLiteral("InstallDate"));
    return date.left(date.indexOf(u'.'));
}

QString TOyGenelCmp::GetWindowsSerialNumber() const
{
    return operatingSystemProperty(GetWIN32_WBEM_Windows(), QStringLiteral("SerialNumber"));
}

int TOyGenelCmp::CalisanProgramSay(const QString &ExeName)
{
    if (ExeName.isEmpty())
        return 0;
    const QDir proc(QStringLiteral("/proc"));
    int count = 0;
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        for (const QString &name : processImageNames(proc.filePath(entry))) {
            if (name.compare(ExeName, Qt::CaseInsensitive) == 0) {
                ++count;
                break;
            }
        }
    }
    return count;
}

int TOyGenelCmp::GetTerServExeCount()
{
    if (!isRemoteSession())
        return 0;
    return CalisanProgramSay(programFileName(ownExecutable()).toLower());
}

void TOyGenelCmp::OyDelay(int MSec)
{
    if (MSec < 0)
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(MSec + 1));
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    while (elapsed.elapsed() <= MSec) {
        timer.start(int(MSec + 1 - elapsed.elapsed()));
        loop.exec();
    }
}

void TOyGenelCmp::ApplicationRestart()
{
    const QString program = ownExecutable();
    const platform::StartResult started = platform::Start(program, ownArguments());
    if (!started.started)
        AddError(QStringLiteral("ApplicationRestart: %1").arg(started.error));
    ApplicationTerminate();
}

void TOyGenelCmp::ApplicationTerminate()
{
    // Output already written by this process still reaches its files and pipes.
    std::fflush(nullptr);
    std::_Exit(0);
}

int TOyGenelCmp::GetNuvatoVersion()
{
    return Sabitler()->NuvatoVersion();
}

bool TOyGenelCmp::ShellExec(const QString &FileName, const QString &Params) const
{
    return TUtils::ShellExecEx(FileName, Params, QStringLiteral("open"), 1);
}
