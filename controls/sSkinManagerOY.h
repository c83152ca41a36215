#pragma once

#include "SkinManager.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

class IOyGenelServices;

/// The skin manager of the family's applications: drives the program's
/// platform::SkinManager and keeps its settings per computer in
/// "<IniDizini>Skin_<computer>.ini" (section "SKIN"), with a settings form (Customize).
class TsSkinManagerOY : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString IniDizini READ IniDizini WRITE SetIniDizini)
    Q_PROPERTY(bool DefaultActive READ DefaultActive WRITE SetDefaultActive)
    Q_PROPERTY(QString SkinDirectory READ SkinDirectory WRITE SetSkinDirectory)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(int HueOffset READ HueOffset WRITE SetHueOffset)
    Q_PROPERTY(int Saturation READ Saturation WRITE SetSaturation)
    Q_PROPERTY(bool ExtendedBorders READ ExtendedBorders WRITE SetExtendedBorders)

public:
    using Animation = platform::SkinManager::Animation;

    explicit TsSkinManagerOY(QObject *owner = nullptr);

    /// The folder of the settings file; assigning it loads the settings at once.
    QString IniDizini() const { return m_iniDizini; }
    void SetIniDizini(const QString &folder);

    /// Whether skinning is on when there is no settings file.
    bool DefaultActive() const { return m_defaultActive; }
    void SetDefaultActive(bool on) { m_defaultActive = on; }

    /// The general-services component that translates the settings form; not owned,
    /// may be empty.
    IOyGenelServices *OyGenel1 = nullptr;

    // The program's skin, as this manager shows it.
    QString SkinDirectory() const { return Skin().SkinDirectory(); }
    void SetSkinDirectory(const QString &folder) { Skin().SetSkinDirectory(folder); }
    QString SkinName() const { return Skin().SkinName(); }
    void SetSkinName(const QString &name) { Skin().SetSkinName(name); }
    bool Active() const { return Skin().Active(); }
    /// Switches skinning; a skin file that cannot be loaded leaves it off.
    void SetActive(bool on);
    int HueOffset() const { return Skin().HueOffset(); }
    void SetHueOffset(int degrees) { Skin().SetHueOffset(degrees); }
    int Saturation() const { return Skin().Saturation(); }
    void SetSaturation(int value) { Skin().SetSaturation(value); }
    bool ExtendedBorders() const { return Skin().ExtendedBorders(); }
    void SetExtendedBorders(bool on) { Skin().SetExtendedBorders(on); }
    bool AnimationActive(Animation which) const { return Skin().AnimationActive(which); }
    void SetAnimationActive(Animation which, bool on) { Skin().SetAnimationActive(which, on); }
    /// The four window animations (form and dialog, show and hide) at once.
    void SetWindowAnimations(bool on);

    /// The settings file: IniDizini (with a trailing delimiter) + "Skin_" + the
    /// computer's name + ".ini".
    Q_INVOKABLE QString GetFileName() const;

    /// Loads the settings. Without a file: Active := DefaultActive, the family's skin
    /// folder and the built-in skin. A file that cannot be read is logged ("Error.Log"
    /// in IniDizini) and read as missing.
    Q_INVOKABLE void AyarYukle();

    /// Shows the settings form modally.
    Q_INVOKABLE void Customize();

private:
    static platform::SkinManager &Skin() { return platform::SkinManager::Instance(); }

    QString m_iniDizini;
    bool m_defaultActive = false;
};

/// Asks a general-services component to open a skin manager's settings form; the
/// manager may be gone when the event arrives, and then nothing opens.
class TOySkinCustomizeEvent : public QEvent
{
public:
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 5144);

    explicit TOySkinCustomizeEvent(TsSkinManagerOY *manager) : QEvent(kType), Manager(manager) {}

    QPointer<TsSkinManagerOY> Manager;
};

/// Writes an error line to the error log of folder ("Error.Log"); the debug output
/// when that cannot be written.
void OyLogSettingsError(const QString &folder, const QString &text);
