/*
 * Loads skin settings from a per-computer INI file, Skin_<computer name>.ini in IniDizini, and
 * applies them through the manager's setters; setting the folder reloads at once. A missing file
 * falls back to the default skin folder, the internal skin and m_defaultActive, and so does one
 * that fails to load, after its error is logged to Error.Log beside it. Customize opens the
 * settings form on this manager.
 */
#include "sSkinManagerOY.h"

#include "ComputerName.h"
#include "ErrorLog.h"
#include "IniFile.h"
#include "OyGenelServices.h"
#include "OySkinSetting.h"

#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("SKIN");

} // namespace

void OyLogSettingsError(const QString &folder, const QString &text)
{
    // When the log cannot be appended to, the text goes to Qt's warning output instead.
    if (!platform::AppendErrorLog(folder + QStringLiteral("Error.Log"), text))
        qWarning("%s", qUtf8Printable(text));
}

TsSkinManagerOY::TsSkinManagerOY(QObject *owner) : QObject(owner) {}

void TsSkinManagerOY::SetIniDizini(const QString &folder)
{
    m_iniDizini = folder;
    AyarYukle();
}

void TsSkinManagerOY::SetActive(bool on)
{
    // A failed switch-off is not reported; a failed switch-on warns with the skin's last error.
    if (!Skin().SetActive(on) && on)
        qWarning("Skin \"%s\" not applied: %s", qUtf8Printable(SkinName()), qUtf8Printable(Skin().LastError()));
}

void TsSkinManagerOY::SetWindowAnimations(bool on)
{
    // One flag drives all four window animations.
    for (Animation which : {Animation::FormShow, Animation::FormHide, Animation::DialogShow, Animation::DialogHide})
        SetAnimationActive(which, on);
}

QString TsSkinManagerOY::GetFileName() const
{
    QString folder = m_iniDizini;
    // Example: folder "/data/oy" on computer PC1 gives "/data/oy/Skin_PC1.ini"; an empty folder
    // gives a bare name, resolved against the working directory.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return QStringLiteral("%1Skin_%2.ini").arg(folder, platform::ComputerName());
}

void TsSkinManagerOY::AyarYukle()
{
    const QString fileName = GetFileName();
    platform::IniFile ini;
    bool readable = QFileInfo::exists(fileName);
    if (readable) {
        try {
            ini.load(fileName);
        } catch (const platform::IniFileError &error) {
            // The error goes to Error.Log in the INI file's own folder.
            OyLogSettingsError(QFileInfo(fileName).path() + u'/', error.message());
            readable = false;
        }
    }
    if (!readable) {
        // Folder and skin first, so that a default of "on" shows the built-in skin.
        SetSkinDirectory(platform::SkinManager::DefaultSkinDirectory());
        SetSkinName(platform::SkinManager::InternalSkinName());
        SetActive(m_defaultActive);
        return;
    }
    // Folder and name are read before ACTIVE, so activation applies the skin just read.
    SetSkinDirectory(ini.readString(kSection, u"SKINDIR", platform::SkinManager::DefaultSkinDirectory()));
    SetSkinName(ini.readString(kSection, u"NAME", platform::SkinManager::InternalSkinName()));
    // Within a file, a missing ACTIVE key means off; only a missing or unreadable file uses
    // m_defaultActive.
    SetActive(ini.readBool(kSection, u"ACTIVE", false));
    SetHueOffset(ini.readInteger(kSection, u"HUE", 0));
    SetSaturation(ini.readInteger(kSection, u"SATURATION", 0));
    SetExtendedBorders(ini.readBool(kSection, u"EXTENDEDBORDERS", false));
    SetWindowAnimations(ini.readBool(kSection, u"WINDOWANIMATION", false));
}

void TsSkinManagerOY::Customize()
{
    TOySkinSettingF form;
    form.SkinManager = this;
    // The form's texts are loaded only when the general services object exists.
    if (OyGenel1)
        OyGenel1->ControlDilYukle(&form);
    form.exec();
}
