#pragma once

#include <QString>

class QObject;
class QWidget;

/// What the library's controls call of the general-services component, which lives in
/// a library above them: translation, the translator and the folder layout. The
/// component implements it; the first object of an implementing class becomes the
/// process-wide one (OyGenelServices) until it is destroyed.
class IOyGenelServices
{
public:
    IOyGenelServices();
    virtual ~IOyGenelServices();
    IOyGenelServices(const IOyGenelServices &) = delete;
    IOyGenelServices &operator=(const IOyGenelServices &) = delete;

    /// The translation of a Turkish source text.
    virtual QString _(const QString &Value) const = 0;
    /// Translates a control and its descendants; nothing without a translator.
    virtual void ControlDilYukle(QWidget *Control) const = 0;
    /// The attached translator; nullptr when none.
    virtual QObject *Translator() const = 0;
    /// Folders of the layout, each with a trailing path delimiter.
    virtual QString ProgramDizini() const = 0;
    virtual QString IniDizini() const = 0;
    virtual QString FormAyarDizini() const = 0;
    virtual QString TempDizini() const = 0;
    /// The shortcut folder, with a trailing path delimiter; empty when there is none.
    virtual QString KisayolDizini() const { return QString(); }
    /// A menu caption without its accelerator marks ("&").
    virtual QString AccellTemizle(const QString &MenuCaption) const { return QString(MenuCaption).remove(u'&'); }
    /// Upper case with Turkish letters mapped to their English base letters (FUPEng).
    virtual QString FUPEngText(const QString &Value) const { return Value.toUpper(); }
    /// Upper case by the user's locale (OyUpperCase).
    virtual QString OyUpperCaseText(const QString &Value) const { return Value.toUpper(); }
    /// Shows Panel alone in a modal dialog titled Title and gives it back to its parent
    /// afterwards (PanelFormGoster); answers the dialog's result. A component without
    /// dialogs shows nothing and answers 0 (Cancel).
    virtual int PanelFormGoster(QWidget *Panel, const QString &Title, bool OldWH, bool FormHeaderVisible,
                                bool AInvaliDate)
    {
        Q_UNUSED(Panel) Q_UNUSED(Title) Q_UNUSED(OldWH) Q_UNUSED(FormHeaderVisible) Q_UNUSED(AInvaliDate)
        return 0;
    }
    /// An information message (MesajBilgi; kind 1 always as a message box); the debug
    /// output for a component without dialogs.
    virtual void MesajBilgi(const QString &Mesaj, int MesajTipiA, QWidget *Control)
    {
        Q_UNUSED(MesajTipiA) Q_UNUSED(Control)
        qInfo("%s", qUtf8Printable(Mesaj));
    }
};

/// The process-wide general-services component for the controls; nullptr while none
/// exists.
IOyGenelServices *OyGenelServices();
