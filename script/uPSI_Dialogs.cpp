/*
 * Gives scripts dialog, font, cursor, screen and application members built on Qt widgets.
 * RegisterDialogClasses puts TFont, the file, colour and font dialogs, TScreen and TApplication
 * into the host-class catalogue once. It also adds Font and Cursor to TControl when that class is
 * already there. RegisterDialogs_C declares the free functions to the compiler, and
 * RegisterDialogs_R binds them by the same names at run time. Every modal dialog runs through
 * execDialog, so a script stop ends it as a cancel. Colours cross as TColor integers with red in
 * the low byte, and fonts cross as TFontView objects that write each change straight back to their
 * holder.
 */
#include "uPSI_Dialogs.h"

#include "OyPsClassesU.h"
#include "OyPsDeclTablesU.h"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace oyps {

namespace {

QWidget *dialogParent()
{
    // Dialogs take the active window as parent, or none when no window of this application is
    // active, in which case they open as top-level windows.
    return QApplication::activeWindow();
}

int toTColor(const QColor &c)
{
    // Red goes in the low byte, green in the next and blue above it, and alpha is dropped: pure
    // red is 255 and pure blue is 255 << 16 = 16711680.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// A dialog's modal loop that a stop of the script (its time limit, the host's Stop)
// ends as a cancel; the script then ends as the stop says.
int execDialog(pas::HostCall &c, QDialog &d)
{
    // The callback holds a QPointer rather than the raw address, so it sees a destroyed dialog as
    // null instead of a dangling pointer.
    QPointer<QDialog> dialog(&d);
    // The wake-up is registered before the stop test, which leaves no gap. A stop that lands after
    // the test but before exec posts its queued done(Rejected), and the modal loop delivers it as
    // soon as it starts. waking is held until this function returns.
    std::shared_ptr<void> waking = c.Exec().WakeOnStop([dialog] {
        // Queued, so done runs inside the dialog's own event loop and not from wherever the stop
        // was raised.
        QMetaObject::invokeMethod(dialog, "done", Qt::QueuedConnection, Q_ARG(int, QDialog::Rejected));
    });
    // If a stop was already requested, the dialog never opens, and callers see Rejected exactly as
    // for a cancel.
    if (c.Exec().StopRequested())
        return QDialog::Rejected;
    return d.exec();
}

QColor fromTColor(int v)
{
    // This is the inverse of toTColor, and bits above the low 24 are ignored: 16711680 gives back
    // (0, 0, 255).
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// "Metin|*.txt|Hepsi|*.*" as Qt writes it: "Metin (*.txt);;Hepsi (*.*)"
QString qtFilter(const QString &filter)
{
    // Names and patterns alternate, and an odd last part (a name with no pattern) is dropped. An
    // empty filter splits into one empty part and gives an empty Qt filter.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return out.join(QStringLiteral(";;"));
}

// The standard button of each TMsgDlgBtn by ordinal (mbAll has none: a button of its own).
const QMessageBox::StandardButton kStandardButtons[] = {
    QMessageBox::Yes,    QMessageBox::No,       QMessageBox::Ok,       QMessageBox::Cancel,   QMessageBox::Abort, QMessageBox::Retry,
    QMessageBox::Ignore, QMessageBox::NoButton, QMessageBox::NoToAll, QMessageBox::YesToAll, QMessageBox::Help,
};

int messageDlg(pas::HostCall &c, const QString &text, int type, const QVariantList &buttons)
{
    // Indexed by the TMsgDlgType ordinal passed as type; callers in this file pass 4 for no icon.
    static const QMessageBox::Icon kIcons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                               QMessageBox::Question, QMessageBox::NoIcon};
    // The caption is always the application name, which TApplication.Title sets. Any type outside
    // 0..4 also shows no icon.
    QMessageBox box(type >= 0 && type < 5 ? kIcons[type] : QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                    QMessageBox::NoButton, dialogParent());
    // Maps each added button to the modal result the script receives, because QMessageBox only
    // reports which button object was clicked.
    std::map<QAbstractButton *, int> result;
    for (const QVariant &b : buttons) {
        const int ordinal = b.toInt();
        // Ordinals outside the 11 entries of kStandardButtons are skipped rather than used as an
        // index.
        if (ordinal < 0 || ordinal >= 11)
            continue;
        // The one ordinal with no standard button (index 7) gets a text button with the accept
        // role.
        QAbstractButton *button = kStandardButtons[ordinal] != QMessageBox::NoButton
                                      ? box.addButton(kStandardButtons[ordinal])
                                      : box.addButton(QStringLiteral("Tümü"), QMessageBox::AcceptRole);
        result[button] = ModalResultOfMsgDlgBtn(ordinal);
    }
    // An empty button set still gets one Ok button mapped to 1, so the box can be answered by a
    // click.
    if (result.empty())
        result[box.addButton(QMessageBox::Ok)] = 1;
    // The exec result is not used. The answer comes from clickedButton, which is null when a stop
    // cancelled the box or it was closed without a button.
    execDialog(c, box);
    auto it = result.find(box.clickedButton());
    return it == result.end() ? 2 : it->second; // closed without a button: mrCancel
}

bool inputQuery(pas::HostCall &c, const QString &caption, const QString &prompt, QString &value)
{
    QInputDialog d(dialogParent());
    d.setWindowTitle(caption);
    d.setLabelText(prompt);
    d.setTextValue(value);
    // value is both the initial text and, only on acceptance, the answer. A cancel or stop returns
    // false and leaves value as it was.
    if (execDialog(c, d) != QDialog::Accepted)
        return false;
    value = d.textValue();
    return true;
}

QFileDialog *fileDialog(void *o)
{
    return QObjectAs<QFileDialog>(o);
}

// A dialog a script creates: owned by its owner's window when there is one, else freed
// by the script.
template <class D> void createDialog(pas::HostCall &c, std::function<void(D *)> setUp = {})
{
    // Argument 0 is AOwner. A nil or non-widget owner gives no parent; a widget owner lends its
    // top-level window rather than itself, so the dialog stays a window of its own.
    auto *owner = static_cast<QObject *>(c.Obj(0).object);
    QWidget *parent = owner && owner->isWidgetType() ? static_cast<QWidget *>(owner)->window() : nullptr;
    auto *d = new D(parent);
    // setUp runs before the object is handed back, so the script never sees an unconfigured
    // dialog.
    if (setUp)
        setUp(d);
    c.ReturnObj({d, c.SelfClass()});
    WatchObject(d);
}

// Its address is the object the Screen function returns; TScreen's members ignore their object
// pointer and read the application's screens instead.
struct ScreenTag {
} screenTag;

// Screen.Cursor as the original's cursor numbers over Qt's shapes.
struct CursorShape {
    // Numbers are all negative and -5 is absent, so -5, 0 and any positive number match no shape.
    int number;
    Qt::CursorShape shape;
};
// WaitCursor is shared by -11 and -17, and ForbiddenCursor by -13 and -18. Reading a shape back
// finds the first entry, so a widget set to -17 reads back -11.
const CursorShape kCursorShapes[] = {
    {-1, Qt::BlankCursor},      {-2, Qt::ArrowCursor},     {-3, Qt::CrossCursor},   {-4, Qt::IBeamCursor},
    {-6, Qt::SizeBDiagCursor},  {-7, Qt::SizeVerCursor},   {-8, Qt::SizeFDiagCursor}, {-9, Qt::SizeHorCursor},
    {-10, Qt::UpArrowCursor},   {-11, Qt::WaitCursor},     {-12, Qt::DragMoveCursor}, {-13, Qt::ForbiddenCursor},
    {-14, Qt::SplitHCursor},    {-15, Qt::SplitVCursor},   {-16, Qt::DragCopyCursor}, {-17, Qt::WaitCursor},
    {-18, Qt::ForbiddenCursor}, {-19, Qt::BusyCursor},     {-20, Qt::WhatsThisCursor}, {-21, Qt::PointingHandCursor},
    {-22, Qt::SizeAllCursor},
};

// The number last applied by setScreenCursor, or 0 while none of this file's override cursors is
// on Qt's stack.
int screenCursor = 0;

void setScreenCursor(int number)
{
    // Qt keeps override cursors on a stack. Popping the previous one first keeps at most one of
    // ours there, so repeated sets do not pile up.
    if (screenCursor != 0)
        QGuiApplication::restoreOverrideCursor();
    screenCursor = 0;
    // Setting -11 pushes WaitCursor and stores -11; setting 0 afterwards pops it and stores 0. An
    // unknown number leaves no override, and Screen.Cursor then reads 0.
    for (const CursorShape &s : kCursorShapes)
        if (s.number == number) {
            QGuiApplication::setOverrideCursor(QCursor(s.shape));
            screenCursor = number;
        }
}

} // namespace

TFontView *makeFontView(QObject *holder)
{
    // Reuses a view already among the holder's children, which keeps one view per holder and lets
    // the font dialog's view be found again. A new view starts with empty accessors for its caller
    // to fill.
    for (QObject *c : holder->children())
        if (auto *v = qobject_cast<TFontView *>(c))
            return v;
    return new TFontView(holder);
}

TFontView *TFontView::OfWidget(QObject *o)
{
    TFontView *v = makeFontView(o);
    // Only a fresh view gets widget accessors, so a view already wired elsewhere keeps its own.
    if (!v->font) {
        // The holder is taken to be a widget with an unchecked cast, so callers pass only widgets.
        auto *w = static_cast<QWidget *>(o);
        v->font = [w] { return w->font(); };
        v->setFont = [w](const QFont &f) { w->setFont(f); };
        // Text colour is the palette's foreground-role colour; setting it rewrites just that role
        // on a copy of the palette.
        v->color = [w] { return w->palette().color(w->foregroundRole()); };
        v->setColor = [w](const QColor &c) {
            QPalette p = w->palette();
            p.setColor(w->foregroundRole(), c);
            w->setPalette(p);
        };
    }
    return v;
}

void RegisterDialogClasses()
{
    // Registration runs only on the first call; later calls return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString dialogs = QStringLiteral("Dialogs");
    constexpr TTypeKind kStr = TTypeKind::tkUString;
    constexpr TTypeKind kInt = TTypeKind::tkInteger;

    TOyClassType *font = RegisterHostClass(QStringLiteral("TFont"), QStringLiteral("TObject"), QStringLiteral("Graphics"),
                                           &TFontView::staticMetaObject);
    font->types.push_back({QStringLiteral("TFontStyle"), QStringLiteral("(fsBold, fsItalic, fsUnderline, fsStrikeOut)")});
    font->types.push_back({QStringLiteral("TFontStyles"), QStringLiteral("set of TFontStyle")});
    // Read-modify-write through the view: each setter changes one aspect of a copy and writes the
    // whole font back, so the holder sees the change at once.
    auto edit = [](void *o, const std::function<void(QFont &)> &change) {
        TFontView *v = QObjectAs<TFontView>(o);
        QFont f = v->font();
        change(f);
        v->setFont(f);
    };
    font->properties.push_back(MemberDef("Name", "string", kStr, [](void *o) { return QVariant(QObjectAs<TFontView>(o)->font().family()); },
                                      [edit](void *o, const QVariant &v) { edit(o, [&](QFont &f) { f.setFamily(v.toString()); }); }));
    font->properties.push_back(MemberDef("Size", "Integer", kInt, [](void *o) { return QVariant(QObjectAs<TFontView>(o)->font().pointSize()); },
                                      [edit](void *o, const QVariant &v) {
                                          // Zero and negative sizes are refused with an exception
                                          // before the font is touched.
                                          if (v.toInt() <= 0)
                                              throw std::invalid_argument("TFont.Size must be positive");
                                          edit(o, [&](QFont &f) { f.setPointSize(v.toInt()); });
                                      }));
    font->properties.push_back(MemberDef("Color", "TColor", kInt, [](void *o) { return QVariant(toTColor(QObjectAs<TFontView>(o)->color())); },
                                      [](void *o, const QVariant &v) { QObjectAs<TFontView>(o)->setColor(fromTColor(v.toInt())); }));
    font->properties.push_back(MemberDef("Style", "TFontStyles", TTypeKind::tkSet,
                                      [](void *o) {
                                          const QFont f = QObjectAs<TFontView>(o)->font();
                                          QVariantList bits;
                                          // Style travels as a list of TFontStyle ordinals in
                                          // declaration order, so a bold, underlined font reads as
                                          // [0, 2].
                                          const bool on[] = {f.bold(), f.italic(), f.underline(), f.strikeOut()};
                                          for (int i = 0; i < 4; ++i)
                                              if (on[i])
                                                  bits << i;
                                          return QVariant(bits);
                                      },
                                      [edit](void *o, const QVariant &v) {
                                          // Setting replaces the whole style. Ordinals outside
                                          // 0..3 are ignored and any style not listed is cleared,
                                          // so an empty set gives a plain font.
                                          bool on[4] = {};
                                          for (const QVariant &b : v.toList())
                                              if (b.toInt() >= 0 && b.toInt() < 4)
                                                  on[b.toInt()] = true;
                                          edit(o, [&](QFont &f) {
                                              f.setBold(on[0]);
                                              f.setItalic(on[1]);
                                              f.setUnderline(on[2]);
                                              f.setStrikeOut(on[3]);
                                          });
                                      }));
    font->properties.back().kind = TTypeKind::tkSet;
    // Font and Cursor reach TControl only if it is already in the catalogue, so controls must be
    // registered before this runs for them to get these members.
    if (TOyClassType *control = FindHostClass(QStringLiteral("TControl"))) {
        control->properties.push_back(MemberDef("Font", "TFont", TTypeKind::tkClass,
                                             [](void *o) { return QVariant::fromValue(static_cast<QObject *>(TFontView::OfWidget(QObjectAs<QObject>(o)))); }));
        control->properties.back().cls = font;
        control->properties.push_back(MemberDef("Cursor", "Integer", kInt,
                                             [](void *o) {
                                                 // A shape missing from the table reads as 0, and a
                                                 // shared shape reads as its first number in the
                                                 // table.
                                                 const Qt::CursorShape shape = QObjectAs<QWidget>(o)->cursor().shape();
                                                 for (const CursorShape &s : kCursorShapes)
                                                     if (s.shape == shape)
                                                         return QVariant(s.number);
                                                 return QVariant(0);
                                             },
                                             [](void *o, const QVariant &v) {
                                                 for (const CursorShape &s : kCursorShapes)
                                                     if (s.number == v.toInt()) {
                                                         QObjectAs<QWidget>(o)->setCursor(s.shape);
                                                         return;
                                                     }
                                                 // An unknown number removes the widget's own cursor,
                                                 // so the widget shows its parent's.
                                                 QObjectAs<QWidget>(o)->unsetCursor();
                                             }));
    }

    TOyClassType *open = RegisterHostClass(QStringLiteral("TOpenDialog"), QStringLiteral("TComponent"), dialogs, &QFileDialog::staticMetaObject);
    // TSaveDialog has no constructor of its own and inherits this one. SelfClass tells the two
    // apart: a save dialog accepts any name, while an open dialog needs an existing file.
    open->methods.push_back({QStringLiteral("constructor Create(AOwner: TComponent);"),
                             [](pas::HostCall &c) {
                                 createDialog<QFileDialog>(c, [&c](QFileDialog *d) {
                                     d->setOption(QFileDialog::DontUseNativeDialog);
                                     const bool save = c.SelfClass() && c.SelfClass()->name == "TSaveDialog";
                                     d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
                                     d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
                                 });
                             },
                             true});
    open->methods.push_back({QStringLiteral("function Execute: Boolean;"),
                             [](pas::HostCall &c) { c.ReturnBool(execDialog(c, *c.SelfAs<QFileDialog>()) == QDialog::Accepted); }});
    // Reads the first selected file, or an empty string when nothing is selected.
    open->properties.push_back(MemberDef("FileName", "string", kStr,
                                      [](void *o) { return QVariant(fileDialog(o)->selectedFiles().value(0)); },
                                      [](void *o, const QVariant &v) { fileDialog(o)->selectFile(v.toString()); }));
    open->properties.push_back(MemberDef("Filter", "string", kStr, [](void *o) { return QVariant(fileDialog(o)->property("OyFilter").toString()); },
                                      [](void *o, const QVariant &v) {
                                          // The script's pipe form is kept in the OyFilter dynamic
                                          // property, so reading Filter returns the text as set
                                          // rather than Qt's converted form.
                                          fileDialog(o)->setProperty("OyFilter", v.toString());
                                          fileDialog(o)->setNameFilter(qtFilter(v.toString()));
                                      }));
    open->properties.push_back(MemberDef("InitialDir", "string", kStr, [](void *o) { return QVariant(fileDialog(o)->directory().path()); },
                                      [](void *o, const QVariant &v) { fileDialog(o)->setDirectory(v.toString()); }));
    open->properties.push_back(MemberDef("Title", "string", kStr, [](void *o) { return QVariant(fileDialog(o)->windowTitle()); },
                                      [](void *o, const QVariant &v) { fileDialog(o)->setWindowTitle(v.toString()); }));
    open->properties.push_back(MemberDef("DefaultExt", "string", kStr, [](void *o) { return QVariant(fileDialog(o)->defaultSuffix()); },
                                      [](void *o, const QVariant &v) { fileDialog(o)->setDefaultSuffix(v.toString()); }));
    // No metaobject and no members of its own: it inherits TOpenDialog's, and the constructor
    // switches on this class name.
    RegisterHostClass(QStringLiteral("TSaveDialog"), QStringLiteral("TOpenDialog"), dialogs);

    TOyClassType *colour = RegisterHostClass(QStringLiteral("TColorDialog"), QStringLiteral("TComponent"), dialogs, &QColorDialog::staticMetaObject);
    colour->methods.push_back({QStringLiteral("constructor Create(AOwner: TComponent);"),
                               [](pas::HostCall &c) {
                                   createDialog<QColorDialog>(c, [](QColorDialog *d) { d->setOption(QColorDialog::DontUseNativeDialog); });
                               },
                               true});
    colour->methods.push_back({QStringLiteral("function Execute: Boolean;"),
                               [](pas::HostCall &c) { c.ReturnBool(execDialog(c, *c.SelfAs<QColorDialog>()) == QDialog::Accepted); }});
    // Color crosses as a TColor integer through toTColor and fromTColor.
    colour->properties.push_back(MemberDef("Color", "TColor", kInt, [](void *o) { return QVariant(toTColor(QObjectAs<QColorDialog>(o)->currentColor())); },
                                        [](void *o, const QVariant &v) { QObjectAs<QColorDialog>(o)->setCurrentColor(fromTColor(v.toInt())); }));

    TOyClassType *fontDialog = RegisterHostClass(QStringLiteral("TFontDialog"), QStringLiteral("TComponent"), dialogs, &QFontDialog::staticMetaObject);
    fontDialog->methods.push_back({QStringLiteral("constructor Create(AOwner: TComponent);"),
                                   [](pas::HostCall &c) {
                                       createDialog<QFontDialog>(c, [](QFontDialog *d) {
                                           d->setOption(QFontDialog::DontUseNativeDialog);
                                           // This view is the one the Font property below finds
                                           // again through makeFontView, so editing Font edits the
                                           // dialog's current font.
                                           TFontView *v = makeFontView(d);
                                           v->font = [d] { return d->currentFont(); };
                                           v->setFont = [d](const QFont &f) { d->setCurrentFont(f); };
                                           // the dialog picks no colour: the view keeps the one set
                                           v->color = [v] { return v->property("OyColor").value<QColor>(); };
                                           v->setColor = [v](const QColor &c) { v->setProperty("OyColor", c); };
                                           // Starts black, so Font.Color reads black until a
                                           // script sets another colour.
                                           v->setProperty("OyColor", QColor(Qt::black));
                                       });
                                   },
                                   true});
    fontDialog->methods.push_back({QStringLiteral("function Execute: Boolean;"),
                                   [](pas::HostCall &c) { c.ReturnBool(execDialog(c, *c.SelfAs<QFontDialog>()) == QDialog::Accepted); }});
    fontDialog->properties.push_back(MemberDef("Font", "TFont", TTypeKind::tkClass,
                                            [](void *o) { return QVariant::fromValue(static_cast<QObject *>(makeFontView(QObjectAs<QObject>(o)))); }));
    fontDialog->properties.back().cls = font;

    // Screen: one for the process; its members read the application's screens
    TOyClassType *screen = RegisterHostClass(QStringLiteral("TScreen"), QStringLiteral("TObject"), QStringLiteral("Forms"));
    screen->properties.push_back(MemberDef("Cursor", "Integer", kInt, [](void *) { return QVariant(screenCursor); },
                                        [](void *, const QVariant &v) { setScreenCursor(v.toInt()); }));
    screen->properties.push_back(MemberDef("Width", "Integer", kInt, [](void *) {
        // Width and Height are those of the primary screen only, and 0 when there is none.
        return QVariant(QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().width() : 0);
    }));
    screen->properties.push_back(MemberDef("Height", "Integer", kInt, [](void *) {
        return QVariant(QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().height() : 0);
    }));
    screen->properties.push_back(MemberDef("FormCount", "Integer", kInt, [](void *) {
        int n = 0;
        // Counts every visible top-level widget, dialogs included, not only forms.
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->isVisible() ? 1 : 0;
        return QVariant(n);
    }));
    screen->destroy = [](void *) {}; // the process's Screen is not the script's to free

    TOyClassType *app = RegisterHostClass(QStringLiteral("TApplication"), QStringLiteral("TComponent"), QStringLiteral("Forms"),
                                          &QApplication::staticMetaObject);
    // Title is the application name, which is also the caption of every message box in this file.
    app->properties.push_back(MemberDef("Title", "string", kStr, [](void *) { return QVariant(QCoreApplication::applicationName()); },
                                     [](void *, const QVariant &v) { QCoreApplication::setApplicationName(v.toString()); }));
    app->properties.push_back(MemberDef("ExeName", "string", kStr, [](void *) { return QVariant(QCoreApplication::applicationFilePath()); }));
    // Handles pending events once, so a script in a long loop can let the interface repaint and
    // respond.
    app->methods.push_back({QStringLiteral("procedure ProcessMessages;"), [](pas::HostCall &) { QCoreApplication::processEvents(); }});
    app->methods.push_back({QStringLiteral("function MessageBox(const Text, Caption: string; Flags: Longint): Integer;"), [](pas::HostCall &c) {
                                // MB_OK .. MB_RETRYCANCEL in the low bits
                                static const std::vector<int> kButtons[] = {{2}, {2, 3}, {4, 5, 6}, {0, 1, 3}, {0, 1}, {5, 3}};
                                // The low four bits of Flags pick a row of TMsgDlgBtn ordinals,
                                // and values 6..15 fall back to row 0. Flags 4 gives row 4, the
                                // Yes and No buttons, and so does 0x24, since the upper bits are
                                // ignored.
                                const int kind = static_cast<int>(c.Int(2) & 0xF);
                                QVariantList buttons;
                                for (int b : kButtons[kind >= 0 && kind < 6 ? kind : 0])
                                    buttons << b;
                                // Shown with no icon. The return is the clicked button's modal
                                // result, or 2 when no button was clicked.
                                c.Return(messageDlg(c, c.Str(0), 4, buttons));
                            }});

    // Each class is offered to scripts once; a class already present is not added again.
    for (const char *n : {"TFont", "TOpenDialog", "TSaveDialog", "TColorDialog", "TFontDialog", "TScreen", "TApplication"})
        if (TOyClassType *t = FindHostClass(QString::fromLatin1(n)); t && !FindScriptClass(t))
            AddScriptClasses({t}, true);
}

void RegisterDialogs_C(pas::Compiler &c)
{
    // Each function declared here has a handler of the same name in RegisterDialogs_R.
    c.AddTypeCopyN("TCursor", "SmallInt");
    c.AddFunction("procedure ShowMessage(const Msg: string);");
    c.AddFunction("function MessageDlg(const Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Longint): Integer;");
    c.AddFunction("function InputBox(const ACaption, APrompt, ADefault: string): string;");
    c.AddFunction("function InputQuery(const ACaption, APrompt: string; var Value: string): Boolean;");
    c.AddFunction("function Screen: TScreen;");
    c.AddFunction("function Application: TApplication;");
    c.AddFunction("function CreateOleObject(const ClassName: string): Variant;");
}

void RegisterDialogs_R(pas::Executor &x)
{
    // A box with no icon and only Ok (ordinal 2); its result is discarded.
    x.RegisterDelphiFunction("ShowMessage", [](pas::HostCall &c) { messageDlg(c, c.Str(0), 4, {2}); });
    x.RegisterDelphiFunction("MessageDlg", [](pas::HostCall &c) {
        // The Buttons set arrives as a list of TMsgDlgBtn ordinals, the form messageDlg expects.
        c.Return(messageDlg(c, c.Str(0), static_cast<int>(c.Int(1)), c.Var(2).toList()));
    });
    x.RegisterDelphiFunction("InputBox", [](pas::HostCall &c) {
        QString value = c.Str(2);
        // A cancel or stop returns ADefault unchanged.
        c.ReturnStr(inputQuery(c, c.Str(0), c.Str(1), value) ? value : c.Str(2));
    });
    x.RegisterDelphiFunction("InputQuery", [](pas::HostCall &c) {
        QString value = c.Str(2);
        const bool ok = inputQuery(c, c.Str(0), c.Str(1), value);
        // The var parameter is written back only on acceptance, so a cancelled query leaves the
        // script's variable as it was.
        if (ok)
            c.SetStr(2, value);
        c.ReturnBool(ok);
    });
    // Every call returns the same object, tagged with the TScreen class, whose destroy does
    // nothing.
    x.RegisterDelphiFunction("Screen", [](pas::HostCall &c) { c.ReturnObj({&screenTag, c.Exec().FindClass("TScreen")}); });
    x.RegisterDelphiFunction("Application", [](pas::HostCall &c) {
        // The application object goes back as a ScriptRef variant rather than as an object
        // reference.
        c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), QCoreApplication::instance())));
    });
    // there are no COM servers on this system: a script learns it by name
    x.RegisterDelphiFunction("CreateOleObject", [](pas::HostCall &c) {
        // Every call fails with EOleSysError, and the message carries the requested class name.
        throw pas::ScriptException(QStringLiteral("EOleSysError"),
                                   QStringLiteral("CreateOleObject('%1'): OLE/COM nesneleri bu sistemde yok").arg(c.Str(0)));
    });
}

} // namespace oyps
