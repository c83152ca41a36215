#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

// The skin of the family's windows: one skin manager for the whole program, switched on
// with a skin file (the installer's is "QAL.oyz" beside the executable). Widgets name
// the part of the skin they are drawn with, their skin section ("TOOLBAR" for title
// bars, "DRAGBAR" and "SELECTION" for busy rows of the installer, ...); the manager
// gives them that section's look through their palette, which their children inherit,
// and gives the whole application the skin's general colours through the application
// palette. (No style sheet: an application style sheet stops palettes from passing to
// children, which the sections and the program's own coloured labels rely on.) Without
// an active skin the program keeps the desktop style's look, and the sections that mark
// a state (DRAGBAR, SELECTION) still get a look of their own taken from that style's
// highlight colours.
//
// A skin file is an INI text in UTF-8 (read with platform::IniFile):
//
//   ; Any line starting with ";" is a comment.
//   [SKIN]
//   Name=QAL                     ; shown nowhere; names the skin for people
//   [GLOBAL]                     ; the application's general colours
//   Color=#EEF2F7                ; window and panel background
//   FontColor=#1F2D3D            ; text colour of windows and panels; the default
//                                ; text colour of every section without its own
//   ButtonColor=#D9E3EE          ; push buttons (optional, with ButtonFontColor)
//   ButtonFontColor=#1F2D3D
//   EditColor=#FFFFFF            ; entry fields, lists (optional, with EditFontColor)
//   EditFontColor=#000000
//   SelectionColor=#3D6FA8       ; selected text and items (optional,
//   SelectionFontColor=#FFFFFF   ; with SelectionFontColor)
//   [TOOLBAR]                    ; a section: title bars of forms
//   Color=#3D6FA8                ; background
//   GradientColor=#6F97C6        ; optional: background runs from Color at the top
//                                ; to GradientColor at the bottom
//   FontColor=#FFFFFF            ; text colour; "none" (or #FF00FF) for no colour
//   [DRAGBAR] ...                ; a product row while it downloads
//   [SELECTION] ...              ; a product row while it installs
//
// Colours are written "#RRGGBB"; "none" and "#FF00FF" both mean "no colour", the
// skins' own value for it. Section and key names match without regard to case.

namespace platform {

/// The colours of one skin section as the skin file gives them.
struct SkinSectionColors
{
    QColor color;          ///< background; invalid when not given
    QColor gradientColor;  ///< end of a vertical background gradient; invalid when not given
    QColor fontColor;      ///< text colour; invalid when not given
};

class SkinManager : public QObject
{
    Q_OBJECT

public:
    /// The skin's value for "no colour": magenta, $00FF00FF in the family's notation.
    static QColor NoColor() { return QColor(255, 0, 255); }

    /// The name of the dynamic property that holds a widget's skin section.
    static constexpr const char *kSectionProperty = "SkinSection";

    /// The program's skin manager, created on first use; inactive until switched on.
    static SkinManager &Instance();

    QString SkinDirectory() const { return m_skinDirectory; }
    void SetSkinDirectory(const QString &folder) { m_skinDirectory = folder; }
    QString SkinName() const { return m_skinName; }
    void SetSkinName(const QString &name) { m_skinName = name; }

    /// The skin file: SkinName in SkinDirectory.
    QString SkinFile() const;

    bool Active() const { return m_active; }

    /// Switches the skin on (reading SkinFile()) or off; answers whether it is on. A file
    /// that is missing or cannot be read changes nothing (the skin before, or none,
    /// stays), answers false and is noted in LastError() and the warning trace. Every
    /// change re-applies the look of the application and of every widget given a
    /// section, then emits SkinChanged().
    bool SetActive(bool active);

    /// The installer's start-up step: when the skin is not on yet and folder holds the
    /// file name, that file becomes the skin and the skin is switched on. Answers
    /// whether the skin is on afterwards.
    bool ActivateIfPresent(const QString &folder, const QString &name);

    /// The skin built into the program (a resource), listed in every skin folder.
    static QString InternalSkinName() { return QStringLiteral("Topaz (internal)"); }

    /// The family's skin folder: "SKINS/" in the parent of the executable's folder.
    static QString DefaultSkinDirectory();

    /// The skins one can choose in folder: the built-in skin first, then the folder's
    /// "*.oyz" files by name.
    static QStringList SkinNames(const QString &folder);

    /// Hue rotation in degrees of every colour of the skin (0 none). A change re-applies
    /// an active skin.
    int HueOffset() const { return m_hueOffset; }
    void SetHueOffset(int degrees);

    /// Saturation change of every colour of the skin: -100 grey, 0 as drawn, 100
    /// doubled. A change re-applies an active skin.
    int Saturation() const { return m_saturation; }
    void SetSaturation(int value);

    /// A skin colour with HueOffset() and Saturation() applied; NoColor() and invalid
    /// colours pass unchanged.
    QColor Adjusted(const QColor &color) const;

    /// Shadowed window borders. Kept for the settings; Linux window managers draw the
    /// borders, so it has no effect here.
    bool ExtendedBorders() const { return m_extendedBorders; }
    void SetExtendedBorders(bool on) { m_extendedBorders = on; }

    /// The window animations of the skin. Kept for the settings; they have no effect on
    /// Linux, where the window manager animates windows.
    enum class Animation { FormShow, FormHide, DialogShow, DialogHide, SkinChanging };
    bool AnimationActive(Animation which) const { return m_animations[int(which)]; }
    void SetAnimationActive(Animation which, bool on) { m_animations[int(which)] = on; }

    /// True while a skin is being loaded and applied.
    bool SkinChanging() const { return m_skinChanging; }

    /// Why the last SetActive(true) failed; empty after a success.
    QString LastError() const { return m_lastError; }

    /// Whether the active skin has the section; false without an active skin.
    bool HasSection(const QString &section) const;

    /// The section's colours in the active skin; all invalid when it has no such section.
    SkinSectionColors Section(const QString &section) const;

    /// The skin's colour for window backgrounds ([GLOBAL] Color); the style's window
    /// colour without an active skin.
    QColor GlobalColor() const;

    /// The text colour for the section: its FontColor, or the skin's default text colour
    /// ([GLOBAL] FontColor) when the skin has no such section or it names none.
    /// NoColor() when the skin says "none", or without an active skin.
    QColor SectionFontColor(const QString &section) const;

    /// Gives widget the look of section (an empty text takes any section away) and
    /// keeps it through later skin changes.
    void ApplySection(QWidget *widget, const QString &section);

    /// The section last given to widget; empty when none.
    static QString SectionOf(const QWidget *widget);

    /// The palette that widget gets for section under the current skin, or the
    /// inherited palette (resolve mask 0) when the section has no look of its own.
    QPalette SectionPalette(const QWidget *widget, const QString &section) const;

signals:
    /// The skin went on or off.
    void SkinChanged();

private:
    SkinManager() = default;

    bool Load(const QString &fileName);
    void ApplyToApplication();
    void ApplyToWidget(QWidget *widget, const QString &section);
    QColor GlobalValue(const char *key) const;

    void Reapply();

    QString m_skinDirectory;
    QString m_skinName;
    bool m_active = false;
    int m_hueOffset = 0;
    int m_saturation = 0;
    bool m_extendedBorders = false;
    bool m_animations[5] = {false, false, false, false, true};
    bool m_skinChanging = false;
    QString m_lastError;
    // Upper-cased section name -> upper-cased key -> value as written.
    QHash<QString, QHash<QString, QString>> m_values;
    QList<QPointer<QWidget>> m_sectionWidgets;
    // The application palette before the skin went on.
    bool m_savedApplicationLook = false;
    QPalette m_savedPalette;
};

} // namespace platform
