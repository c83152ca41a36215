// The program's classes under the names scripts know: Qt's widgets stand for the
// classes, controls and stdctrls units (their own Qt properties are not offered: they
// would clash), our own QObject classes are read from their meta-objects.

#include "FormClass.h"
#include "OYAlphaControl.h"
#include "OyFormBaseU.h"
#include "OyGenelU.h"
#include "OyPsClassesU.h"
#include "OyPsDeclTablesU.h"
#include "OyPsHelperU.h"
#include "OyXML.h"
#include "OyXMLClass.h"
#include "UThreadStringList.h"
#include "uPSI_DB.h"
#include "uPSI_Dialogs.h"
#include "uPSI_StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace oyps {

namespace {

// An unchecked cast: each accessor below assumes its object has the type it names.
template <class T> T *as(void *p)
{
    return static_cast<T *>(p);
}

// A property whose setter is left empty is read-only; SetPropValue rejects writes to it.
TOyMemberDef prop(const char *name, const char *type, TTypeKind kind, std::function<QVariant(void *)> get,
                  std::function<void(void *, const QVariant &)> set = {})
{
    return MemberDef(name, type, kind, std::move(get), std::move(set));
}

constexpr TTypeKind kInt = TTypeKind::tkInteger;
constexpr TTypeKind kStr = TTypeKind::tkUString;
// Script Booleans are enumeration-kind values, so Boolean properties use this kind.
constexpr TTypeKind kBool = TTypeKind::tkEnumeration;

// For an edit inside a group box inside a form this gives the form, not the group box; a top-level
// window and any non-widget give their QObject parent, which may be null.
QObject *ownerOf(QObject *o)
{
    // a widget's owner is its form, any other object's its parent
    if (o->isWidgetType() && !static_cast<QWidget *>(o)->isWindow())
        return static_cast<QWidget *>(o)->window();
    return o->parent();
}

} // namespace

// Each pair becomes an integer constant of type TColor for the compiler.
void DeclareGraphics_C(pas::Compiler &c)
{
    static const std::pair<const char *, int> kColors[] = {
        {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
        {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    };
    for (const auto &[name, value] : kColors)
        c.AddConstant(name, int64_t(value), "TColor");
}

// The static flag makes every call after the first return at once; helper classes and open-array
// methods are set up before any class, and each class is registered after the one it names as
// parent.
void RegisterProgramClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetOpenArrayMethods(AddOpenArrayMethods);
    RegisterHelperClasses();

    // classes
    TOyClassType *comp = RegisterHostClass(QStringLiteral("TComponent"), QStringLiteral("TObject"), QStringLiteral("Classes"),
                                           &QObject::staticMetaObject);
    comp->properties.push_back(prop("Name", "string", kStr, [](void *o) { return QVariant(as<QObject>(o)->objectName()); },
                                    [](void *o, const QVariant &v) { as<QObject>(o)->setObjectName(v.toString()); }));
    comp->properties.push_back(prop("Owner", "TComponent", TTypeKind::tkClass,
                                    [](void *o) { return QVariant::fromValue(ownerOf(as<QObject>(o))); }));
    // Types the Owner property with the TComponent class itself, so scripts get a class-typed
    // value.
    comp->properties.back().cls = comp;
    comp->properties.push_back(prop("Tag", "Integer", kInt, [](void *o) { return QVariant(platform::Tag(as<QObject>(o))); },
                                    [](void *o, const QVariant &v) { platform::SetTag(as<QObject>(o), v.toInt()); }));
    // Counts every direct QObject child, widget or not.
    comp->properties.push_back(prop("ComponentCount", "Integer", kInt,
                                    [](void *o) { return QVariant(static_cast<int>(as<QObject>(o)->children().size())); }));
    // findChildren searches the whole subtree, not only direct children; the first
    // case-insensitive name match in that order wins, and no match returns nil.
    comp->methods.push_back({QStringLiteral("function FindComponent(const AName: string): TComponent;"), [](pas::HostCall &c) {
                                 QObject *self = c.SelfAs<QObject>();
                                 QObject *found = nullptr;
                                 for (QObject *k : self->findChildren<QObject *>())
                                     if (k->objectName().compare(c.Str(0), Qt::CaseInsensitive) == 0) {
                                         found = k;
                                         break;
                                     }
                                 c.ReturnVar(QVariant::fromValue(ScriptRef(c.Exec(), found)));
                             }});

    // controls
    TOyClassType *control = RegisterHostClass(QStringLiteral("TControl"), QStringLiteral("TComponent"), QStringLiteral("Controls"));
    // The geometry is relative to the parent widget, so Left and Top are parent coordinates.
    auto geom = [](void *o) { return as<QWidget>(o)->geometry(); };
    // Each position or size setter reads the other coordinate from the widget, so setting Left
    // keeps Top and setting Width keeps Height.
    control->properties.push_back(prop("Left", "Integer", kInt, [geom](void *o) { return QVariant(geom(o).x()); },
                                       [](void *o, const QVariant &v) { as<QWidget>(o)->move(v.toInt(), as<QWidget>(o)->y()); }));
    control->properties.push_back(prop("Top", "Integer", kInt, [geom](void *o) { return QVariant(geom(o).y()); },
                                       [](void *o, const QVariant &v) { as<QWidget>(o)->move(as<QWidget>(o)->x(), v.toInt()); }));
    control->properties.push_back(prop("Width", "Integer", kInt, [geom](void *o) { return QVariant(geom(o).width()); },
                                       [](void *o, const QVariant &v) { as<QWidget>(o)->resize(v.toInt(), as<QWidget>(o)->height()); }));
    control->properties.push_back(prop("Height", "Integer", kInt, [geom](void *o) { return QVariant(geom(o).height()); },
                                       [](void *o, const QVariant &v) { as<QWidget>(o)->resize(as<QWidget>(o)->width(), v.toInt()); }));
    // isVisible is false while any ancestor is hidden, so reading Visible right after setting it
    // true can still give false while the form is not shown.
    control->properties.push_back(prop("Visible", "Boolean", kBool, [](void *o) { return QVariant(as<QWidget>(o)->isVisible()); },
                                       [](void *o, const QVariant &v) { as<QWidget>(o)->setVisible(v.toBool()); }));
    control->properties.push_back(prop("Enabled", "Boolean", kBool, [](void *o) { return QVariant(as<QWidget>(o)->isEnabled()); },
                                       [](void *o, const QVariant &v) { as<QWidget>(o)->setEnabled(v.toBool()); }));
    control->properties.push_back(prop("Hint", "string", kStr, [](void *o) { return QVariant(as<QWidget>(o)->toolTip()); },
                                       [](void *o, const QVariant &v) { as<QWidget>(o)->setToolTip(v.toString()); }));
    TOyClassType *win = RegisterHostClass(QStringLiteral("TWinControl"), QStringLiteral("TControl"), QStringLiteral("Controls"),
                                          &QWidget::staticMetaObject);
    win->methods.push_back({QStringLiteral("procedure SetFocus;"), [](pas::HostCall &c) { c.SelfAs<QWidget>()->setFocus(); }});
    TOyClassType *form = RegisterHostClass(QStringLiteral("TForm"), QStringLiteral("TWinControl"), QStringLiteral("Forms"));
    form->properties.push_back(prop("Caption", "string", kStr, [](void *o) { return QVariant(as<QWidget>(o)->windowTitle()); },
                                    [](void *o, const QVariant &v) { as<QWidget>(o)->setWindowTitle(v.toString()); }));
    form->methods.push_back({QStringLiteral("procedure Show;"), [](pas::HostCall &c) { c.SelfAs<QWidget>()->show(); }});
    form->methods.push_back({QStringLiteral("procedure Close;"), [](pas::HostCall &c) { c.SelfAs<QWidget>()->close(); }});

    // stdctrls
    TOyClassType *button = RegisterHostClass(QStringLiteral("TButton"), QStringLiteral("TWinControl"), QStringLiteral("StdCtrls"),
                                             &QAbstractButton::staticMetaObject);
    button->properties.push_back(prop("Caption", "string", kStr, [](void *o) { return QVariant(as<QAbstractButton>(o)->text()); },
                                      [](void *o, const QVariant &v) { as<QAbstractButton>(o)->setText(v.toString()); }));
    button->methods.push_back({QStringLiteral("procedure Click;"), [](pas::HostCall &c) { c.SelfAs<QAbstractButton>()->click(); }});
    TOyClassType *check = RegisterHostClass(QStringLiteral("TCheckBox"), QStringLiteral("TWinControl"), QStringLiteral("StdCtrls"),
                                            &QCheckBox::staticMetaObject);
    check->properties.push_back(prop("Caption", "string", kStr, [](void *o) { return QVariant(as<QCheckBox>(o)->text()); },
                                     [](void *o, const QVariant &v) { as<QCheckBox>(o)->setText(v.toString()); }));
    check->properties.push_back(prop("Checked", "Boolean", kBool, [](void *o) { return QVariant(as<QCheckBox>(o)->isChecked()); },
                                     [](void *o, const QVariant &v) { as<QCheckBox>(o)->setChecked(v.toBool()); }));
    TOyClassType *edit = RegisterHostClass(QStringLiteral("TEdit"), QStringLiteral("TWinControl"), QStringLiteral("StdCtrls"),
                                           &QLineEdit::staticMetaObject);
    edit->properties.push_back(prop("Text", "string", kStr, [](void *o) { return QVariant(as<QLineEdit>(o)->text()); },
                                    [](void *o, const QVariant &v) { as<QLineEdit>(o)->setText(v.toString()); }));
    edit->properties.push_back(prop("ReadOnly", "Boolean", kBool, [](void *o) { return QVariant(as<QLineEdit>(o)->isReadOnly()); },
                                    [](void *o, const QVariant &v) { as<QLineEdit>(o)->setReadOnly(v.toBool()); }));
    edit->properties.push_back(prop("MaxLength", "Integer", kInt, [](void *o) { return QVariant(as<QLineEdit>(o)->maxLength()); },
                                    [](void *o, const QVariant &v) { as<QLineEdit>(o)->setMaxLength(v.toInt()); }));
    TOyClassType *combo = RegisterHostClass(QStringLiteral("TComboBox"), QStringLiteral("TWinControl"), QStringLiteral("StdCtrls"),
                                            &QComboBox::staticMetaObject);
    combo->properties.push_back(prop("Text", "string", kStr, [](void *o) { return QVariant(as<QComboBox>(o)->currentText()); },
                                     [](void *o, const QVariant &v) { as<QComboBox>(o)->setCurrentText(v.toString()); }));
    // Accepted range is -1 to Count-1, with -1 clearing the selection: with three items 2 selects
    // the last, 3 raises EListError, -1 leaves nothing selected.
    combo->properties.push_back(prop("ItemIndex", "Integer", kInt, [](void *o) { return QVariant(as<QComboBox>(o)->currentIndex()); },
                                     [](void *o, const QVariant &v) {
                                         int i = v.toInt();
                                         if (i < -1 || i >= as<QComboBox>(o)->count())
                                             throw pas::ScriptException(QStringLiteral("EListError"),
                                                                        QStringLiteral("List index out of bounds (%1)").arg(i));
                                         as<QComboBox>(o)->setCurrentIndex(i);
                                     }));
    combo->methods.push_back({QStringLiteral("procedure AddItem(const S: string);"),
                              [](pas::HostCall &c) { c.SelfAs<QComboBox>()->addItem(c.Str(0)); }});
    combo->methods.push_back({QStringLiteral("function ItemCount: Integer;"), [](pas::HostCall &c) { c.Return(c.SelfAs<QComboBox>()->count()); }});
    // Registered under TControl, not TWinControl, so SetFocus is not offered on labels.
    TOyClassType *label = RegisterHostClass(QStringLiteral("TLabel"), QStringLiteral("TControl"), QStringLiteral("StdCtrls"),
                                            &QLabel::staticMetaObject);
    label->properties.push_back(prop("Caption", "string", kStr, [](void *o) { return QVariant(as<QLabel>(o)->text()); },
                                     [](void *o, const QVariant &v) { as<QLabel>(o)->setText(v.toString()); }));
    TOyClassType *timer = RegisterHostClass(QStringLiteral("TTimer"), QStringLiteral("TComponent"), QStringLiteral("ExtCtrls"),
                                            &QTimer::staticMetaObject);
    timer->properties.push_back(prop("Interval", "Integer", kInt, [](void *o) { return QVariant(as<QTimer>(o)->interval()); },
                                     [](void *o, const QVariant &v) { as<QTimer>(o)->setInterval(v.toInt()); }));
    // Enabled maps to whether the timer is running; setting it true starts the timer again from
    // zero, false stops it.
    timer->properties.push_back(prop("Enabled", "Boolean", kBool, [](void *o) { return QVariant(as<QTimer>(o)->isActive()); },
                                     [](void *o, const QVariant &v) { v.toBool() ? as<QTimer>(o)->start() : as<QTimer>(o)->stop(); }));

    // the program's own classes, one line each
    RegisterHostClass(QStringLiteral("TOyFormBaseF"), QStringLiteral("TForm"), QStringLiteral("OyFormBaseU"), &TOyFormBaseF::staticMetaObject);
    RegisterHostClass(QStringLiteral("TsBitBtnOY"), QStringLiteral("TButton"), QStringLiteral("OYAlphaControl"), &TsBitBtnOY::staticMetaObject);
    RegisterHostClass(QStringLiteral("TOyGenelCmp"), QStringLiteral("TComponent"), QStringLiteral("OyGenelU"), &TOyGenelCmp::staticMetaObject);
    RegisterHostClass(QStringLiteral("TOyXML"), QStringLiteral("TComponent"), QStringLiteral("OyXML"), &TOyXML::staticMetaObject);
    RegisterHostClass(QStringLiteral("TOyXMLClass"), QStringLiteral("TComponent"), QStringLiteral("OyXMLClass"), &TOyXMLClass::staticMetaObject);
    RegisterHostClass(QStringLiteral("TOyXMLNode"), QStringLiteral("TComponent"), QStringLiteral("OyXMLClass"), &TOyXMLNode::staticMetaObject);

    // The DB, dialog and stdctrls units register their classes after all of the above.
    RegisterDBClasses();
    RegisterDialogClasses();
    RegisterStdCtrlsClasses();

    // the offered list: every class above is global
    for (const char *n : {"TGenelClass", "TComponent", "TControl", "TWinControl", "TForm", "TButton", "TCheckBox", "TEdit",
                          "TComboBox", "TLabel", "TTimer", "TOyFormBaseF", "TsBitBtnOY", "TOyGenelCmp", "TOyXML",
                          "TOyXMLClass", "TOyXMLNode"})
        if (TOyClassType *t = FindHostClass(QString::fromLatin1(n)); t && !FindScriptClass(t))
            AddScriptClasses({t}, true);
}

} // namespace oyps
