/*
 * Keeps one shared state behind State(): the menu form, the loaded appearance file, the folder it
 * came from and the enabled flag. Initalize, or the first AddComponentContextMenu, creates the
 * form and loads InputStyle.ini from the services' ini folder. The file is loaded again whenever
 * that folder differs from the one it was loaded from. AddComponentContextMenu hooks a form's
 * plain edits to the shared form's PopupFor and applies each edit's stored look through
 * LoadCompStyle. SaveStyleIni refuses to write a file that failed to load.
 */
#include "CustomContextMenuU.h"

#include "F_CCMenuU.h"
#include "FamilyColor.h"
#include "IniFile.h"
#include "OYRTDesigner.h"
#include "OyFormBaseU.h"
#include "OyGenelServices.h"
#include "sSkinManagerOY.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <memory>

namespace {

// The unit's state: the shared form, the open appearance file and its folder.
struct MenuState
{
    TF_CCMenuF *form = nullptr;
    std::unique_ptr<platform::IniFile> styleIni;
    bool styleReadable = true;
    bool enabled = true;
    QString folder;
};

MenuState &State()
{
    // A function-local static, made on first use.
    static MenuState state;
    return state;
}

// Dynamic property that marks an edit already hooked, so running over the same form again connects
// nothing twice.
const char *const kOurMenu = "OyCCMenu";

void LoadStyleFile()
{
    MenuState &state = State();
    // Reset first, so a new folder without ENABLED=0 turns the menu back on.
    state.enabled = true;
    const QString folder = OyGenelServices()->IniDizini();
    const QString fileName = QDir::cleanPath(folder + QStringLiteral("/InputStyle.ini"));
    // A fresh object each load drops any unsaved entries of the previous file.
    state.styleIni = std::make_unique<platform::IniFile>();
    state.styleReadable = true;
    try {
        state.styleIni->load(fileName);
    } catch (const platform::IniFileError &error) {
        // Read as empty, but never written: saving would lose the looks it holds.
        state.styleReadable = false;
        // The name is kept even on failure, so SaveStyleIni can name the file in its log.
        state.styleIni->setFileName(fileName);
        OyLogSettingsError(folder, error.message());
    }
    state.folder = folder;
    // Off only when the section exists and ENABLED reads 0; a missing key reads as the default 1.
    if (state.styleIni->sectionExists(u"STYLE_STATE") && state.styleIni->readInteger(u"STYLE_STATE", u"ENABLED", 1) == 0)
        state.enabled = false;
}

bool IsFormLike(const QWidget *widget)
{
    // A widget whose parent is an MDI sub-window counts as the form itself.
    return widget->isWindow() || qobject_cast<const TOyFormBaseF *>(widget) ||
           qobject_cast<const QMdiSubWindow *>(widget->parentWidget());
}

bool IsEdit(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget);
}

// A line edit that is part of a combo or spin box, below form.
bool InsideCompound(const QWidget *edit, const QWidget *form)
{
    // The walk stops at form, so a combo or spin box above the form does not count.
    for (const QWidget *w = edit->parentWidget(); w && w != form; w = w->parentWidget())
        if (qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
            return true;
    return false;
}

} // namespace

QWidget *TCustomContextMenu::OwnerForm(const QWidget *control)
{
    // The walk starts at the parent, so a form-like control is not its own owner; a null control
    // gives null.
    for (QWidget *w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (IsFormLike(w))
            return w;
    return nullptr;
}

QString TCustomContextMenu::SectionOf(const QWidget *control)
{
    // Example: control "EditAd" on a form of class TFooF gives section "TFooF_EditAd".
    return QStringLiteral("%1_%2").arg(OyClassName(OwnerForm(control)), control->objectName());
}

bool TCustomContextMenu::Initalize()
{
    if (!OyGenelServices())
        return false;
    MenuState &state = State();
    // With a form already made, the call only reloads the file and reports false.
    if (state.form) {
        LoadStyleFile();
        return false;
    }
    state.form = new TF_CCMenuF;
    LoadStyleFile();
    return true;
}

void TCustomContextMenu::Finalize()
{
    MenuState &state = State();
    // The hooked edits read State().form at each request, so after this their right-click does
    // nothing.
    delete state.form;
    state.form = nullptr;
    state.styleIni.reset();
    state.folder.clear();
}

TF_CCMenuF *TCustomContextMenu::MenuForm()
{
    return State().form;
}

bool TCustomContextMenu::Enabled()
{
    return State().enabled;
}

platform::IniFile *TCustomContextMenu::StyleIni()
{
    return State().styleIni.get();
}

bool TCustomContextMenu::SaveStyleIni()
{
    MenuState &state = State();
    if (!state.styleIni)
        return false;
    const QString folder = QFileInfo(state.styleIni->fileName()).path() + u'/';
    if (!state.styleReadable) {
        OyLogSettingsError(folder, QStringLiteral("%1 could not be read; not written").arg(state.styleIni->fileName()));
        return false;
    }
    try {
        state.styleIni->save();
    } catch (const platform::IniFileError &error) {
        OyLogSettingsError(folder, error.message());
        return false;
    }
    return true;
}

void TCustomContextMenu::AddComponentContextMenu(QObject *AComponent)
{
    auto *form = qobject_cast<QWidget *>(AComponent);
    if (!OyGenelServices() || !form)
        return;
    MenuState &state = State();
    if (!state.form)
        Initalize();
    // Compared with the folder of the last load, which changes when the services point at another
    // user's folder.
    if (OyGenelServices()->IniDizini() != state.folder)
        LoadStyleFile(); // another user's folder
    if (!state.enabled)
        return;
    // findChildren is recursive; the filter below keeps only edits owned by this form, which
    // leaves out those of nested forms.
    const QList<QWidget *> widgets = form->findChildren<QWidget *>();
    for (QWidget *edit : widgets) {
        if (!IsEdit(edit) || OwnerForm(edit) != form || InsideCompound(edit, form))
            continue;
        const bool ours = edit->property(kOurMenu).toBool();
        // An edit marked as ours skips this check, since its policy is the one set below; re-runs
        // still apply its look.
        if (!ours && edit->contextMenuPolicy() != Qt::DefaultContextMenu)
            continue; // an edit with its own menu keeps it, without a stored look
        if (!ours) {
            edit->setProperty(kOurMenu, true);
            edit->setContextMenuPolicy(Qt::CustomContextMenu);
            // With edit as context object the connection ends with the edit; the form is looked up
            // at each request, not captured.
            QObject::connect(edit, &QWidget::customContextMenuRequested, edit, [edit](const QPoint &pos) {
                if (TF_CCMenuF *menuForm = State().form)
                    menuForm->PopupFor(edit, edit->mapToGlobal(pos));
            });
        }
        LoadCompStyle(edit);
    }
}

void TCustomContextMenu::LoadCompStyle(QWidget *ACustomEdit)
{
    MenuState &state = State();
    if (!ACustomEdit || !state.enabled || !state.styleIni)
        return;
    const QString section = SectionOf(ACustomEdit);
    const platform::IniFile &ini = *state.styleIni;
    // With no section the edit keeps its look.
    if (!ini.sectionExists(section))
        return;
    const TOyEditLook current = TOyEditLook::Of(ACustomEdit);
    TOyEditLook look;
    // Each key falls back to the control's current value, so a section with only some keys changes
    // only those.
    look.color = ini.readInteger(section, u"COLOR", current.color);
    look.fontColor = ini.readInteger(section, u"FONT_COLOR", current.fontColor);
    // The current font is copied so attributes other than size, family and the four style bits
    // stay.
    look.font = current.font;
    look.font.setPointSize(ini.readInteger(section, u"FONT_SIZE", current.font.pointSize()));
    look.font.setFamily(ini.readString(section, u"FONT_NAME", current.font.family()));
    look.SetStyleBits(ini.readInteger(section, u"FONT_STYLE", current.StyleBits()));
    look.ApplyTo(ACustomEdit);
}
