#include "uPSI_StdCtrls.h"

#include "OyPsClassesU.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace oyps {

namespace {

constexpr TTypeKind kStr = TTypeKind::tkUString;
constexpr TTypeKind kInt = TTypeKind::tkInteger;
constexpr TTypeKind kBool = TTypeKind::tkEnumeration;

[[noreturn]] void indexError(int index)
{
    throw pas::ScriptException(QStringLiteral("EStringListError"), QStringLiteral("List index out of bounds (%1)").arg(index));
}

TStringsView *view(pas::HostCall &c)
{
    return c.SelfAs<TStringsView>();
}

QString textOf(const QStringList &lines)
{
    QString t;
    for (const QString &l : lines)
        t += l + QStringLiteral("\r\n");
    return t;
}

QStringList linesOfText(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')) || t.isEmpty())
        lines.removeLast();
    return lines;
}

TOyMemberDef stringsMember(const char *name, const TOyClassType *strings, std::function<TStringsView *(QObject *)> viewOf)
{
    TOyMemberDef d = MemberDef(name, "TStrings", TTypeKind::tkClass,
                            [viewOf](void *o) { return QVariant::fromValue(static_cast<QObject *>(viewOf(QObjectAs<QObject>(o)))); },
                            [viewOf](void *o, const QVariant &v) {
                                TStringsView *s = viewOf(QObjectAs<QObject>(o));
                                s->set(StringsOfScript(v));
                            });
    d.cls = strings;
    return d;
}

} // namespace

QStringList StringsOfScript(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<pas::ObjectRef>())
        if (auto *o = static_cast<QObject *>(v.value<pas::ObjectRef>().object))
            if (auto *other = qobject_cast<TStringsView *>(o))
                return other->get();
    return v.toStringList();
}

TStringsView *TStringsView::Of(QObject *holder, const QString &key, std::function<QStringList()> get,
                               std::function<void(const QStringList &)> set)
{
    for (QObject *c : holder->children())
        if (auto *v = qobject_cast<TStringsView *>(c); v && v->property("OyKey").toString() == key)
            return v;
    auto *v = new TStringsView(holder);
    v->setProperty("OyKey", key);
    v->get = std::move(get);
    v->set = std::move(set);
    return v;
}

TStringsView *TStringsView::OfProperty(QObject *holder, const QMetaProperty &p)
{
    return Of(
        holder, QString::fromLatin1(p.name()), [holder, p] { return p.read(holder).toStringList(); },
        [holder, p](const QStringList &l) {
            if (!p.write(holder, l))
                throw pas::ScriptException(QStringLiteral("Exception"),
                                           QStringLiteral("%1: the property refused the lines").arg(QString::fromLatin1(p.name())));
        });
}

void RegisterStdCtrlsClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    TOyClassType *strings = RegisterHostClass(QStringLiteral("TStrings"), QStringLiteral("TObject"), QStringLiteral("Classes"),
                                              &TStringsView::staticMetaObject);
    strings->properties.push_back(MemberDef("Count", "Integer", kInt, [](void *o) { return QVariant(static_cast<int>(QObjectAs<TStringsView>(o)->get().size())); }));
    strings->properties.push_back(MemberDef("Text", "string", kStr, [](void *o) { return QVariant(textOf(QObjectAs<TStringsView>(o)->get())); },
                                         [](void *o, const QVariant &v) { QObjectAs<TStringsView>(o)->set(linesOfText(v.toString())); }));
    strings->methods.push_back({QStringLiteral("function Add(const S: string): Integer;"), [](pas::HostCall &c) {
                                    QStringList l = view(c)->get();
                                    l << c.Str(0);
                                    view(c)->set(l);
                                    c.Return(l.size() - 1);
                                }});
    strings->methods.push_back({QStringLiteral("procedure Clear;"), [](pas::HostCall &c) { view(c)->set({}); }});
    strings->methods.push_back({QStringLiteral("procedure Delete(Index: Integer);"), [](pas::HostCall &c) {
                                    QStringList l = view(c)->get();
                                    const int i = static_cast<int>(c.Int(0));
                                    if (i < 0 || i >= l.size())
                                        indexError(i);
                                    l.removeAt(i);
                                    view(c)->set(l);
                                }});
    strings->methods.push_back({QStringLiteral("procedure Insert(Index: Integer; const S: string);"), [](pas::HostCall &c) {
                                    QStringList l = view(c)->get();
                                    const int i = static_cast<int>(c.Int(0));
                                    if (i < 0 || i > l.size())
                                        indexError(i);
                                    l.insert(i, c.Str(1));
                                    view(c)->set(l);
                                }});
    strings->methods.push_back({QStringLiteral("function IndexOf(const S: string): Integer;"), [](pas::HostCall &c) {
                                    const QStringList l = view(c)->get();
                                    for (int i = 0; i < l.size(); ++i)
                                        if (l[i].compare(c.Str(0), Qt::CaseInsensitive) == 0)
                                            return c.Return(i);
                                    c.Return(-1);
                                }});
    strings->methods.push_back({QStringLiteral("procedure Assign(Source: TStrings);"), [](pas::HostCall &c) {
                                    auto *src = qobject_cast<TStringsView *>(static_cast<QObject *>(c.Obj(0).object));
                                    view(c)->set(src ? src->get() : QStringList());
                                }});

    // stdctrls beside the ones every program has
    TOyClassType *combo = FindHostClass(QStringLiteral("TComboBox"));
    auto comboItems = [](QObject *o) {
        auto *cb = static_cast<QComboBox *>(o);
        return TStringsView::Of(
            cb, QStringLiteral("Items"),
            [cb] {
                QStringList l;
                for (int i = 0; i < cb->count(); ++i)
                    l << cb->itemText(i);
                return l;
            },
            [cb](const QStringList &l) {
                const QString text = cb->currentText();
                cb->clear();
                cb->addItems(l);
                cb->setCurrentIndex(static_cast<int>(l.indexOf(text)));
            });
    };
    if (combo)
        combo->properties.push_back(stringsMember("Items", strings, comboItems));

    TOyClassType *memo = RegisterHostClass(QStringLiteral("TMemo"), QStringLiteral("TWinControl"), QStringLiteral("StdCtrls"),
                                           &QPlainTextEdit::staticMetaObject);
    auto memoLines = [](QObject *o) {
        auto *m = static_cast<QPlainTextEdit *>(o);
        return TStringsView::Of(
            m, QStringLiteral("Lines"), [m] { return linesOfText(m->toPlainText()); },
            [m](const QStringList &l) { m->setPlainText(l.join(QLatin1Char('\n'))); });
    };
    memo->properties.push_back(stringsMember("Lines", strings, memoLines));
    memo->properties.push_back(MemberDef("Text", "string", kStr, [](void *o) { return QVariant(QObjectAs<QPlainTextEdit>(o)->toPlainText()); },
                                      [](void *o, const QVariant &v) { QObjectAs<QPlainTextEdit>(o)->setPlainText(v.toString()); }));
    memo->properties.push_back(MemberDef("ReadOnly", "Boolean", kBool, [](void *o) { return QVariant(QObjectAs<QPlainTextEdit>(o)->isReadOnly()); },
                                      [](void *o, const QVariant &v) { QObjectAs<QPlainTextEdit>(o)->setReadOnly(v.toBool()); }));

    TOyClassType *list = RegisterHostClass(QStringLiteral("TListBox"), QStringLiteral("TWinControl"), QStringLiteral("StdCtrls"),
                                           &QListWidget::staticMetaObject);
    auto listItems = [](QObject *o) {
        auto *lw = static_cast<QListWidget *>(o);
        return TStringsView::Of(
            lw, QStringLiteral("Items"),
            [lw] {
                QStringList l;
                for (int i = 0; i < lw->count(); ++i)
                    l << lw->item(i)->text();
                return l;
            },
            [lw](const QStringList &l) {
                lw->clear();
                lw->addItems(l);
            });
    };
    list->properties.push_back(stringsMember("Items", strings, listItems));
    list->properties.push_back(MemberDef("ItemIndex", "Integer", kInt, [](void *o) { return QVariant(QObjectAs<QListWidget>(o)->currentRow()); },
                                      [](void *o, const QVariant &v) {
                                          const int i = v.toInt();
                                          if (i < -1 || i >= QObjectAs<QListWidget>(o)->count())
                                              indexError(i);
                                          QObjectAs<QListWidget>(o)->setCurrentRow(i);
                                      }));

    RegisterHostClass(QStringLiteral("TPanel"), QStringLiteral("TWinControl"), QStringLiteral("ExtCtrls"), &QFrame::staticMetaObject);
    RegisterHostClass(QStringLiteral("TToolBar"), QStringLiteral("TWinControl"), QStringLiteral("ComCtrls"), &QToolBar::staticMetaObject);
    TOyClassType *toolButton = RegisterHostClass(QStringLiteral("TToolButton"), QStringLiteral("TButton"), QStringLiteral("ComCtrls"),
                                                 &QToolButton::staticMetaObject);
    (void)toolButton; // Caption, Click and OnClick come from TButton
    TOyClassType *menuItem = RegisterHostClass(QStringLiteral("TMenuItem"), QStringLiteral("TComponent"), QStringLiteral("Menus"),
                                               &QAction::staticMetaObject);
    menuItem->properties.push_back(MemberDef("Caption", "string", kStr, [](void *o) { return QVariant(QObjectAs<QAction>(o)->text()); },
                                          [](void *o, const QVariant &v) { QObjectAs<QAction>(o)->setText(v.toString()); }));
    menuItem->properties.push_back(MemberDef("Checked", "Boolean", kBool, [](void *o) { return QVariant(QObjectAs<QAction>(o)->isChecked()); },
                                          [](void *o, const QVariant &v) {
                                              QObjectAs<QAction>(o)->setCheckable(true);
                                              QObjectAs<QAction>(o)->setChecked(v.toBool());
                                          }));
    menuItem->properties.push_back(MemberDef("Enabled", "Boolean", kBool, [](void *o) { return QVariant(QObjectAs<QAction>(o)->isEnabled()); },
                                          [](void *o, const QVariant &v) { QObjectAs<QAction>(o)->setEnabled(v.toBool()); }));
    menuItem->properties.push_back(MemberDef("Visible", "Boolean", kBool, [](void *o) { return QVariant(QObjectAs<QAction>(o)->isVisible()); },
                                          [](void *o, const QVariant &v) { QObjectAs<QAction>(o)->setVisible(v.toBool()); }));
    menuItem->methods.push_back({QStringLiteral("procedure Click;"), [](pas::HostCall &c) { c.SelfAs<QAction>()->trigger(); }});

    for (const char *n : {"TStrings", "TMemo", "TListBox", "TPanel", "TToolBar", "TToolButton", "TMenuItem"})
        if (TOyClassType *t = FindHostClass(QString::fromLatin1(n)); t && !FindScriptClass(t))
            AddScriptClasses({t}, true);
}

void RegisterStdCtrls_C(pas::Compiler &c)
{
    if (pas::ClassDecl *strings = c.FindClass("TStrings"))
        if (c.RegisterProperty(strings, "Strings", "string Integer", pas::Access::ReadWrite))
            c.SetDefaultProperty(strings, "Strings");
}

void RegisterStdCtrls_R(pas::Executor &x)
{
    pas::RuntimeClass *strings = x.FindClass("TStrings");
    if (!strings)
        return;
    strings->RegisterPropertyHelper(
        "Strings",
        [](pas::HostCall &c) {
            const QStringList l = view(c)->get();
            const int i = static_cast<int>(c.Int(0));
            if (i < 0 || i >= l.size())
                indexError(i);
            c.ReturnStr(l[i]);
        },
        [](pas::HostCall &c) {
            QStringList l = view(c)->get();
            const int i = static_cast<int>(c.Int(0));
            if (i < 0 || i >= l.size())
                indexError(i);
            l[i] = c.Str(c.Count() - 1);
            view(c)->set(l);
        });
}

} // namespace oyps
