#include "App.Global.h"

#include "HelperOyCache.h"
#include "HelperOyUtils.h"
#include "Interfaces.h"
#include "MessageBox.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>

namespace {

std::unique_ptr<TNuvatoApp> g_defaultApp;
TAppInfoPtr g_selfApp;

QString systemObjectKey(int index)
{
    return QStringLiteral("_sys") + QString::number(index);
}

} // namespace

TNuvatoApp *DefaultApp()
{
    return g_defaultApp.get();
}

TAppInfoPtr SelfApp()
{
    return g_selfApp;
}

QString TranslateText(const QString &text)
{
    if (ITranslate *translator = GlobalTranslator())
        return translator->Translate(text);
    return text;
}

TNuvatoApp::TNuvatoApp(const QString &code, quint8 nuvatoVersion)
    : FNuvatoVersion(nuvatoVersion)
{
    g_selfApp = TAppInfo::News(code, 9);
    // The application's title is its name: message boxes take it for their captions,
    // while window titles stay as each window sets them (Qt appends a display name to
    // every title, so none is set).
    if (g_selfApp && QCoreApplication::instance())
        QCoreApplication::setApplicationName(g_selfApp->NameFull());
}

TNuvatoApp *TNuvatoApp::SetDefaultApp(const QString &code, quint8 nuvatoVersion)
{
    g_defaultApp = std::make_unique<TNuvatoApp>(code, nuvatoVersion);
    if (g_selfApp)
        g_selfApp->SetIsSelf(true);
    if (!ExeVersionMatchesRelease(TUtils::Folder()->ExeFileName())) {
        platform::ShowMessageBox(QStringLiteral("Exe versiyonunu kontrol et"), QStringLiteral("Bilgi"));
        // Ends at once: no window, and no settings written beside the executable. A box
        // closed by a termination request ends the program as told, with 0.
        std::_Exit(platform::TerminationRequested() ? 0 : kExitVersionMismatch);
    }
    return g_defaultApp.get();
}

TNuvatoApp *TNuvatoApp::SetDefaultApp(const QString &code, QString &version, quint8 nuvatoVersion)
{
    TNuvatoApp *app = SetDefaultApp(code, nuvatoVersion);
    version = g_selfApp ? VersiyonText(*g_selfApp->vRelease()) : QString();
    return app;
}

bool TNuvatoApp::ExeVersionMatchesRelease(const QString &exePath)
{
    if (!g_selfApp)
        return false;
    const QString productVersion = TUtils::ExeVersion(exePath, QStringLiteral("ProductVersion"));
    return CompareVersiyon(*g_selfApp->vRelease(), productVersion) == 0;
}

QVariant TNuvatoApp::GetNuvatoVersion(int index) const
{
    if (index != 0)
        return QVariant();
    auto *self = const_cast<TNuvatoApp *>(this);
    LockableReadGuard guard(*self);
    return QVariant::fromValue<uint>(FNuvatoVersion);
}

void TNuvatoApp::WriteBarrier()
{
    BeginWrite();
    EndWrite();
}

QObject *TNuvatoApp::GetSystemObject(int index)
{
    QObject *object = nullptr;
    ObjectCache()->TryGetValue(systemObjectKey(index), object);
    return object;
}

void TNuvatoApp::SetSystemObject(int index, QObject *object)
{
    ObjectCache()->AddOrSet(systemObjectKey(index), object);
    if (index == 0)
        FServerTimeLastUpdate = 0;
    else if (index == 2 && g_selfApp)
        g_selfApp->TranslateApp();
}

IDefaultApp *TNuvatoApp::SetSystemObject(QObject *object, int index)
{
    SetSystemObject(index, object);
    return this;
}

QString TNuvatoApp::Translate(const QString &text)
{
    return TranslateText(text);
}
