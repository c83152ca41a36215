/*
 * Binds the message, focus, toolbar, grid-column, form-search, bar code, monitor and clipboard
 * routines for scripts. Each binding reads its arguments from the HostCall. Object arguments are
 * turned into QObjects or widgets only when the script reference's class says it holds a QObject.
 * Each binding then either hands the call to the general component, through the binder's Genel,
 * which raises a script error when none is set, or works on Qt directly. Grid columns are handed
 * out as raw pointers recorded in a per-grid ColumnWatch, so script references to them are
 * forgotten when the grid dies or its columns are rebuilt.
 */
#include "OyPsRoutinesU.h"

#include "DBGridBase.h"
#include "FormClass.h"
#include "OyFormBaseU.h"
#include "OyGenelU.h"
#include "OyPsClassesU.h"
#include "OyPsHelperU.h"
#include "PasProgram.h"
#include "StBarCode.h"
#include "SystemMessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <memory>
#include <set>

namespace oyps {

namespace {

// className becomes the script-visible exception class, for example EInvalidCast or ERangeError.
[[noreturn]] void fail(const char *className, const QString &message)
{
    throw pas::ScriptException(QString::fromLatin1(className), message);
}

// Gives null for nil, for a reference with no known class, and for classes that are no QObject.
// The static_cast is reached only after the class confirms a QObject, so a handle such as a
// TColumn is never cast.
QObject *qobjectArg(const pas::HostCall &c, int i)
{
    const pas::ObjectRef r = c.Obj(i);
    const TOyClassType *k = r ? ClassOfObject(r) : nullptr;
    return k && k->IsQObject() ? static_cast<QObject *>(r.object) : nullptr;
}

// A QObject that is no widget, such as the clipboard, yields null. Routines like MesajBilgi and
// SetFocus then receive no control.
QWidget *widgetArg(const pas::HostCall &c, int i)
{
    QObject *o = qobjectArg(c, i);
    return o && o->isWidgetType() ? static_cast<QWidget *>(o) : nullptr;
}

void returnObject(pas::HostCall &c, QObject *o)
{
    c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), o)));
}

// ---- grid columns ----------------------------------------------------------------------------
// A column is no QObject: scripts hold it by handle. The grid's watcher forgets the columns
// handed out when the grid goes, so a script holding one gets an error, not freed memory.

class ColumnWatch : public QObject
{
public:
    // The watch is a child of the grid, so Qt deletes it together with the grid, and its
    // destructor forgets every column it recorded.
    explicit ColumnWatch(QObject *grid) : QObject(grid) { setObjectName(QStringLiteral("qt_script_column_watch")); }
    ~ColumnWatch() override { ForgetAll(); }
    // The set keeps each column once, however often a script fetches it.
    void Add(const TColumn *column) { m_columns.insert(column); }
    void ForgetAll()
    {
        for (const TColumn *c : m_columns)
            pas::ForgetObject(c);
        m_columns.clear();
    }

private:
    std::set<const TColumn *> m_columns;
};

// Searches the grid's direct children for an existing watch, so each grid gets at most one,
// created the first time a column is handed out or the columns are rebuilt.
ColumnWatch *watchOf(TDBGridBase *grid)
{
    for (QObject *child : grid->children())
        if (auto *w = dynamic_cast<ColumnWatch *>(child))
            return w;
    return new ColumnWatch(grid);
}

// A nil reference or a non-grid object raises EInvalidCast named after the calling routine, for
// example "GridColumnAdd: the object is no data grid".
TDBGridBase *gridArg(const pas::HostCall &c, int i)
{
    auto *grid = dynamic_cast<TDBGridBase *>(widgetArg(c, i));
    if (!grid)
        fail("EInvalidCast", QStringLiteral("%1: the object is no data grid").arg(QString::fromStdString(c.Name())));
    return grid;
}

void returnColumn(pas::HostCall &c, TDBGridBase *grid, TColumn *column)
{
    // A missing column returns nil without creating a watch.
    if (!column) {
        c.ReturnObj({});
        return;
    }
    watchOf(grid)->Add(column);
    // If the executor has no TColumn class registered, the reference is typed as TObject, so the
    // script still receives a usable handle.
    const pas::RuntimeClass *cls = c.Exec().FindClass("TColumn");
    c.ReturnObj({column, cls ? cls : c.Exec().FindClass("TObject")});
}

// When called from GridColumnsCreate, this BeginUpdate/EndUpdate pair nests inside that routine's
// outer pair.
TColumn *addColumn(TDBGridBase *grid, const QString &fieldName, const QString &caption, int width)
{
    TDBGridColumns &columns = grid->Columns();
    columns.BeginUpdate();
    TColumn *column = columns.Add();
    column->SetFieldName(fieldName);
    column->Title().Caption = caption;
    column->SetWidth(width);
    columns.EndUpdate();
    return column;
}

// ---- forms -----------------------------------------------------------------------------------

/// The windows in the order they were first shown, each followed by the base forms
/// embedded in it (in their tree order).
QList<QWidget *> formsInOrder()
{
    const QWindowList windows = QGuiApplication::allWindows();
    QList<QWidget *> tops;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowHandle())
            tops << w;
    // Qt lists the newest window first.
    std::stable_sort(tops.begin(), tops.end(), [&windows](QWidget *a, QWidget *b) {
        return windows.indexOf(a->windowHandle()) > windows.indexOf(b->windowHandle());
    });
    QList<QWidget *> out;
    for (QWidget *top : tops) {
        out << top;
        // findChildren searches the whole subtree, so nested base forms are listed too.
        for (TOyFormBaseF *f : top->findChildren<TOyFormBaseF *>())
            out << f;
    }
    return out;
}

// Class names are compared without regard to case, and the first match in formsInOrder wins, so
// the oldest window comes first. A negative stateCode accepts any state. Otherwise the form's
// FormDurumKodu property must exist and equal stateCode, and forms without it are skipped.
QWidget *findForm(const QString &className, int stateCode)
{
    for (QWidget *form : formsInOrder()) {
        if (platform::FormClassName(form).compare(className, Qt::CaseInsensitive) != 0)
            continue;
        if (stateCode < 0)
            return form;
        const QVariant code = form->property("FormDurumKodu");
        if (code.isValid() && code.toInt() == stateCode)
            return form;
    }
    return nullptr;
}

// Returns the zero-based index of the screen that contains the cursor, or else the screen nearest
// to it by squared distance from its rectangle; on a tie the lower index is kept. For example,
// with screen 0 at 0..1919 and screen 1 at 1920..3839, a cursor at x=2000 gives d=81² for screen 0
// and 0 for screen 1, so the result is 1. With no screens the result is 0.
int activeMonitorNumber()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const QPoint p = QCursor::pos();
    int best = 0;
    qint64 bestDistance = LLONG_MAX;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect g = screens[i]->geometry();
        const qint64 dx = p.x() < g.left() ? g.left() - p.x() : p.x() > g.right() ? p.x() - g.right() : 0;
        const qint64 dy = p.y() < g.top() ? g.top() - p.y() : p.y() > g.bottom() ? p.y() - g.bottom() : 0;
        const qint64 d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

/// The bar code drawn at the size of the image's client rectangle, so that its bars fill it
/// as they would on the image's own canvas.
QPixmap barcodePicture(const TStBarCode &source, const QSize &size)
{
    // The offscreen copy carries over only the font, the show-code flag and the code.
    // WA_DontShowOnScreen keeps the copy from ever appearing on screen.
    TStBarCode copy;
    copy.setAttribute(Qt::WA_DontShowOnScreen);
    copy.setFont(source.font());
    copy.SetShowCode(source.ShowCode());
    copy.SetCode(source.Code());
    copy.resize(size);
    QPixmap picture(size);
    // The picture starts white, so any area that render leaves unpainted stays white rather than
    // undefined.
    picture.fill(Qt::white);
    copy.render(&picture);
    return picture;
}

/// Binds the button's OnClick to the script procedure, as SetEventMethod does; a name that is
/// no procedure of the running script taking the sender only is left unbound.
void bindOnClick(pas::Executor &exec, QObject *button, const QString &methodName)
{
    // The name is trimmed before the lookup. A name that is not a procedure of the running program
    // returns silently.
    const int proc = exec.FindProc(methodName.trimmed().toStdString());
    if (proc < 0)
        return;
    const pas::ProcInfo &info = exec.program().procs[size_t(proc)];
    // Accepts only a procedure with exactly one parameter, the sender. Functions and other arities
    // leave the button without a handler.
    if (!info.sig || info.sig->result || info.sig->params.size() != 1)
        return;
    // The handler object lives only until this function returns.
    const std::unique_ptr<TOyCalcHelperEvent> handler(ScriptEventHandler(pas::ScriptMethod(exec.shared_from_this(), proc)));
    SetEventHandler(button, QStringLiteral("OnClick"), handler.get());
}

} // namespace

// Each lambda captures b by reference, so the binder must outlive every script call to these
// routines.
void BindUiRoutines(TRoutineBinder &b)
{
    b.Bind("MesajBilgi", [&b](pas::HostCall &c) {
        TOyGenelCmp &g = b.Genel();
        g.MesajBilgi(c.Str(0), g.MesajTipi(), widgetArg(c, 1));
    });
    b.Bind("MesajBilgiExit", [&b](pas::HostCall &c) {
        TOyGenelCmp &g = b.Genel();
        g.MesajBilgiExit(c.Bool(0), c.Str(1), g.MesajTipi(), widgetArg(c, 2));
    });
    b.Bind("MesajYESNO", [&b](pas::HostCall &c) {
        // A zero or negative position or icon is replaced by a default. For example,
        // MesajYESNO('Sil?', 0, 0) uses MbDefButton2 and MbIconQuestion.
        const int pos = int(c.Int(1)), icon = int(c.Int(2));
        c.Return(b.Genel().MesajYESNO(c.Str(0), pos <= 0 ? platform::MbDefButton2 : pos,
                                      icon <= 0 ? platform::MbIconQuestion : icon));
    });
    b.Bind("MessageBox", [](pas::HostCall &c) { c.Return(platform::SystemMessageBox(c.Str(0), c.Str(1), int(c.Int(2)))); });
    b.Bind("OtomatikSMSGonder", [&b](pas::HostCall &c) { c.ReturnStr(b.Genel().OtomatikSMSGonder(c.Str(0), c.Str(1), c.Str(2))); });
    b.Bind("PanelFormGoster", [&b](pas::HostCall &c) {
        // The last argument is always true and is not reachable from scripts.
        c.Return(b.Genel().PanelFormGoster(widgetArg(c, 0), c.Str(1), c.Bool(2), c.Bool(3), true));
    });
    b.Bind("SetFocus", [&b](pas::HostCall &c) { b.Genel().SetFocus(widgetArg(c, 0)); });
    b.Bind("GetActiveMonitorNumber", [](pas::HostCall &c) { c.Return(activeMonitorNumber()); });

    // A first argument that is no toolbar returns nil. The new button is parented to the bar. It
    // is still returned when its method name is blank or does not bind.
    b.Bind("ToolButtonAdd", [](pas::HostCall &c) {
        auto *bar = qobject_cast<QToolBar *>(qobjectArg(c, 0));
        if (!bar) {
            c.ReturnObj({});
            return;
        }
        auto *button = new QToolButton(bar);
        button->setText(c.Str(2));
        bar->addWidget(button);
        if (!c.Str(1).trimmed().isEmpty())
            bindOnClick(c.Exec(), button, c.Str(1));
        returnObject(c, button);
    });

    b.Bind("GriddeAlanBulCol", [](pas::HostCall &c) {
        TDBGridBase *grid = gridArg(c, 0);
        const int index = TOyGenelCmp::GriddeAlanBulCol(grid, c.Str(1));
        // A negative index, meaning the field was not found, returns nil.
        returnColumn(c, grid, index < 0 ? nullptr : grid->Columns().Items(index));
    });
    b.Bind("GridColumnAdd", [](pas::HostCall &c) {
        TDBGridBase *grid = gridArg(c, 0);
        returnColumn(c, grid, addColumn(grid, c.Str(1), c.Str(2), int(c.Int(3))));
    });
    b.Bind("GridColumnsCreate", [](pas::HostCall &c) {
        TDBGridBase *grid = gridArg(c, 0);
        const QVariantList names = c.OpenArray(1), captions = c.OpenArray(2), widths = c.OpenArray(3);
        // Extra captions or widths are ignored. Too few raise ERangeError before any column
        // changes. For example, 3 names with 2 captions report "3 field names need as many
        // captions and widths (2 and 3 given)".
        if (captions.size() < names.size() || widths.size() < names.size())
            fail("ERangeError", QStringLiteral("GridColumnsCreate: %1 field names need as many captions and widths (%2 and %3 given)")
                                    .arg(names.size())
                                    .arg(captions.size())
                                    .arg(widths.size()));
        TDBGridColumns &columns = grid->Columns();
        columns.BeginUpdate();
        // Forgetting before Clear keeps script references from reaching the deleted columns. The
        // grid is rebuilt in full, so an empty name list leaves it with no columns.
        watchOf(grid)->ForgetAll();
        columns.Clear();
        for (qsizetype i = 0; i < names.size(); ++i)
            addColumn(grid, names[i].toString(), captions[i].toString(), widths[i].toInt());
        columns.EndUpdate();
    });

    b.Bind("GetFindForm", [](pas::HostCall &c) { returnObject(c, findForm(c.Str(0), int(c.Int(1)))); });
    b.Bind("BarcodePaintQrImage", [](pas::HostCall &c) {
        auto *barcode = qobject_cast<TStBarCode *>(qobjectArg(c, 0));
        auto *image = qobject_cast<QLabel *>(qobjectArg(c, 1));
        if (!barcode || !image)
            fail("EInvalidCast", QStringLiteral("BarcodePaintQrImage: a bar code and an image control are needed"));
        // contentsRect leaves out the frame. An empty area returns early and keeps whatever
        // picture the image already had.
        const QSize size = image->contentsRect().size();
        if (size.isEmpty())
            return;
        image->setPixmap(barcodePicture(*barcode, size));
    });
    // Hands scripts the application's clipboard object.
    b.Bind("Clipboard", [](pas::HostCall &c) { returnObject(c, QGuiApplication::clipboard()); });
}

} // namespace oyps
