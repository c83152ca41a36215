#pragma once

#include <QString>

class QObject;
class QWidget;
class TF_CCMenuF;
namespace platform {
class IniFile;
}

/// The per-control appearance menu: every edit of a form the library shows gets one
/// shared pop-up menu with the edit commands and "Görünüm Ayarı", with which the user
/// gives that control a background colour and a font. Looks are kept in the per-user
/// "InputStyle.ini", one section "<form class>_<control name>" each; "[STYLE_STATE]
/// ENABLED=0" switches the menu off. Main thread only.
class TCustomContextMenu
{
public:
    TCustomContextMenu() = delete;

    /// Sets up the shared menu form and opens the appearance file; true only when this
    /// call created the form. False without a process-wide general component.
    static bool Initalize();

    /// Frees the shared form and the appearance file.
    static void Finalize();

    /// Gives the edits of AComponent (a form: its descendant line, text and plain text
    /// edits, less those inside combo and spin boxes or inside a nested form) that have
    /// no menu of their own the shared menu and their stored look.
    static void AddComponentContextMenu(QObject *AComponent);

    /// Applies the control's stored look.
    static void LoadCompStyle(QWidget *ACustomEdit);

    /// The shared form; nullptr before Initalize and after Finalize.
    static TF_CCMenuF *MenuForm();

    /// Whether the appearance menu is on ("STYLE_STATE" "ENABLED").
    static bool Enabled();

    /// The open appearance file; nullptr before it is opened.
    static platform::IniFile *StyleIni();

    /// Writes the appearance file; false (logged, the file left as it is) when it could
    /// not be read when it was opened or cannot be written.
    static bool SaveStyleIni();

    /// The section of a control: its owner form's class name, "_" and its name.
    static QString SectionOf(const QWidget *control);

    /// The form that owns control: the nearest base form, MDI sub-window's widget or
    /// window above it.
    static QWidget *OwnerForm(const QWidget *control);
};
