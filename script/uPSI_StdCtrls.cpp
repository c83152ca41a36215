/*
 * Adds the stdctrls, extctrls, comctrls and menus classes to the host class catalogue, on top of
 * Qt widgets and actions. Each property is a pair of getter and setter lambdas on the raw object
 * pointer. RegisterStdCtrlsClasses first makes the classes unit's types exist, then looks up
 * TStrings so that every list property (combo items, memo lines, list-box items) can hand the
 * script a TStringsView whose reads and writes go straight to the widget. It ends by giving each
 * newly registered host class its script class. The compiler and executor hooks only forward to
 * the classes unit.
 */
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

// Type kinds the member definitions below report; Boolean properties are described with the
// enumeration kind.
constexpr TTypeKind kStr = TTypeKind::tkUString;
constexpr TTypeKind kInt = TTypeKind::tkInteger;
constexpr TTypeKind kBool = TTypeKind::tkEnumeration;

// Raises the script-side EStringListError with the bad index in its message, as a list index out
// of range does; it never returns.
[[noreturn]] void indexError(int index)
{
    throw pas::ScriptException(QStringLiteral("EStringListError"), QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Builds a TStrings-typed property. The getter hands the script the view that viewOf makes for the
// object. The setter replaces all of its lines at once with the lines read from the assigned
// value. Setting cls ties the property to the TStrings class the caller found.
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

void RegisterStdCtrlsClasses()
{
    // Guards the body, so a second call adds no duplicate properties or script classes.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The classes unit must be registered first, otherwise the TStrings lookup below has nothing
    // to find.
    RegisterClassesClasses();
    const TOyClassType *strings = FindHostClass(QStringLiteral("TStrings"));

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
                // The shown text is kept across the refill: indexOf gives -1 when it is no longer
                // among the new items, and index -1 leaves nothing selected.
                const QString text = cb->currentText();
                cb->clear();
                cb->addItems(l);
                cb->setCurrentIndex(static_cast<int>(l.indexOf(text)));
            });
    };
    // TComboBox is only looked up here, not registered, so Items is added only where that class
    // already exists.
    if (combo)
        combo->properties.push_back(stringsMember("Items", strings, comboItems));

    TOyClassType *memo = RegisterHostClass(QStringLiteral("TMemo"), QStringLiteral("TWinControl"), QStringLiteral("StdCtrls"),
                                           &QPlainTextEdit::staticMetaObject);
    // Lines are split from, and joined back into, the whole plain text with line feeds, so each
    // write of Lines rebuilds the entire document.
    auto memoLines = [](QObject *o) {
        auto *m = static_cast<QPlainTextEdit *>(o);
        return TStringsView::Of(
            m, QStringLiteral("Lines"), [m] { return LinesOfText(m->toPlainText()); },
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
                // The items are replaced as a whole; unlike the combo box, no current entry is
                // carried over.
                lw->clear();
                lw->addItems(l);
            });
    };
    list->properties.push_back(stringsMember("Items", strings, listItems));
    list->properties.push_back(MemberDef("ItemIndex", "Integer", kInt, [](void *o) { return QVariant(QObjectAs<QListWidget>(o)->currentRow()); },
                                      [](void *o, const QVariant &v) {
                                          const int i = v.toInt();
                                          // Accepts -1 (no row) through count-1; with three items,
                                          // 3 raises 'List index out of bounds (3)' and -2 raises
                                          // the same message with -2.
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
                                              // QAction ignores setChecked while it is not
                                              // checkable, so a write of Checked makes it
                                              // checkable first.
                                              QObjectAs<QAction>(o)->setCheckable(true);
                                              QObjectAs<QAction>(o)->setChecked(v.toBool());
                                          }));
    menuItem->properties.push_back(MemberDef("Enabled", "Boolean", kBool, [](void *o) { return QVariant(QObjectAs<QAction>(o)->isEnabled()); },
                                          [](void *o, const QVariant &v) { QObjectAs<QAction>(o)->setEnabled(v.toBool()); }));
    menuItem->properties.push_back(MemberDef("Visible", "Boolean", kBool, [](void *o) { return QVariant(QObjectAs<QAction>(o)->isVisible()); },
                                          [](void *o, const QVariant &v) { QObjectAs<QAction>(o)->setVisible(v.toBool()); }));
    // Click fires the action as a user's choice would, running whatever is connected to it.
    menuItem->methods.push_back({QStringLiteral("procedure Click;"), [](pas::HostCall &c) { c.SelfAs<QAction>()->trigger(); }});

    // Each of these classes gets its script class only if it has none yet; TComboBox is not in the
    // list because it is not registered in this function.
    for (const char *n : {"TMemo", "TListBox", "TPanel", "TToolBar", "TToolButton", "TMenuItem"})
        if (TOyClassType *t = FindHostClass(QString::fromLatin1(n)); t && !FindScriptClass(t))
            AddScriptClasses({t}, true);
}

// Both hooks only forward to the classes unit; the stdctrls members live in the catalogue filled
// above.
void RegisterStdCtrls_C(pas::Compiler &c)
{
    RegisterClasses_C(c);
}

void RegisterStdCtrls_R(pas::Executor &x)
{
    RegisterClasses_R(x);
}

} // namespace oyps
