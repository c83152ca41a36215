#pragma once

#include <QString>
#include <QVariant>

/// The family's constants for the running program: product code, version texts and
/// family version. At most one exists: creating one replaces the previous one.
class TSabitler
{
public:
    TSabitler(const QString &appKod, const QString &versiyon, quint8 nuvatoVersion);
    ~TSabitler();
    TSabitler(const TSabitler &) = delete;
    TSabitler &operator=(const TSabitler &) = delete;

    /// Makes a new instance the process-wide one, freeing the previous one.
    static TSabitler *Create(const QString &appKod, const QString &versiyon, quint8 nuvatoVersion);

    quint8 NuvatoVersion() const { return FNuvatoVersion; }
    void SetNuvatoVersion(quint8 value) { FNuvatoVersion = value; }
    QString Versiyon() const { return FVersiyon; }
    void SetVersiyon(const QString &value);
    QString VersiyonExe() const { return FVersiyonExe; }
    void SetVersiyonExe(const QString &value);
    bool IsLogin() const { return FIsLogin; }
    void SetIsLogin(bool value) { FIsLogin = value; }
    QString AppKod() const { return FAppKod; }

    /// Indexed values: 0 VersiyonInt, 1 VersiyonExeInt, 10 AppKodFull,
    /// 11 ABKFINServer, 12 IsDebug, 13 FolderLog, 14 FolderTemp.
    QVariant GetValue(int index);

    qint32 VersiyonInt() { return GetValue(0).toInt(); }
    qint32 VersiyonExeInt() { return GetValue(1).toInt(); }
    QString AppKodFull() { return GetValue(10).toString(); }
    QString ABKFINServer() { return GetValue(11).toString(); }
    bool IsDebug() { return GetValue(12).toBool(); }
    void SetIsDebug(bool value);
    QString FolderLog() { return GetValue(13).toString(); }
    QString FolderTemp() { return GetValue(14).toString(); }

    /// The object's state as JSON.
    QString ToJson() const;

private:
    quint8 FNuvatoVersion = 0;
    QString FVersiyon;
    QString FVersiyonExe;
    QString FAppKod;
    qint32 FVersiyonInt = 0;
    qint32 FVersiyonExeInt = 0;
    bool FIsLogin = false;
};

/// The process-wide instance, created empty on first use.
TSabitler *Sabitler();
