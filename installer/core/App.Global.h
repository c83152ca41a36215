#pragma once

#include "HelperOyLock.h"
#include "OyAppInfo.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

/// What the family's programs ask of their application object.
class IDefaultApp
{
public:
    virtual ~IDefaultApp() = default;
    virtual QVariant NuvatoVersion() const = 0;
    /// Takes the write lock and releases it at once: every earlier writer is done.
    virtual void WriteBarrier() = 0;
    virtual QObject *GetSystemObject(int index) = 0;
    virtual void SetSystemObject(int index, QObject *object) = 0;
    virtual IDefaultApp *SetSystemObject(QObject *object, int index) = 0;
    virtual QString Translate(const QString &text) = 0;
};

/// The application object of the running program.
class TNuvatoApp : public TAbstractLockable, public IDefaultApp
{
public:
    /// Creates the object for a product code; SelfApp becomes that product's record
    /// (always of family version 9) and the application title its full name.
    TNuvatoApp(const QString &code, quint8 nuvatoVersion);

    /// The start-up check: creates DefaultApp for code, marks SelfApp as the running
    /// program and compares the executable's "ProductVersion" with the built-in
    /// release. On a mismatch shows "Exe versiyonunu kontrol et" and ends the process
    /// with kExitVersionMismatch, writing nothing.
    static TNuvatoApp *SetDefaultApp(const QString &code, quint8 nuvatoVersion);
    /// The same, and version receives the release version's text ("s26.02.01").
    static TNuvatoApp *SetDefaultApp(const QString &code, QString &version, quint8 nuvatoVersion);

    /// Whether the executable at exePath carries a product version equal to the
    /// release version of SelfApp (the beta part does not count).
    static bool ExeVersionMatchesRelease(const QString &exePath);

    static constexpr int kExitVersionMismatch = 3;

    QVariant NuvatoVersion() const override { return GetNuvatoVersion(0); }
    /// Index 0 gives the family version; other indexes give an invalid variant.
    QVariant GetNuvatoVersion(int index) const;
    void WriteBarrier() override;
    QObject *GetSystemObject(int index) override;
    void SetSystemObject(int index, QObject *object) override;
    IDefaultApp *SetSystemObject(QObject *object, int index) override;
    QString Translate(const QString &text) override;

    double ServerTimeOffset() const { return FServerTimeOffset; }
    double ServerTimeLastUpdate() const { return FServerTimeLastUpdate; }

private:
    quint8 FNuvatoVersion = 0;
    double FServerTimeOffset = 0;
    double FServerTimeLastUpdate = 0;
};

/// The application object created by SetDefaultApp; null before.
TNuvatoApp *DefaultApp();

/// The product record of the running program; null before SetDefaultApp.
TAppInfoPtr SelfApp();

/// The text through the process-wide translator, or unchanged without one.
QString TranslateText(const QString &text);
