/*
 * Checks helpers that treat QObject classes as form classes: class names without a namespace,
 * inheritance tests on meta-objects, construction by meta-object with an owner, a depth-first list
 * of a form's components with lookup by exact name, the form a widget belongs to, and one integer
 * Tag per object. The formtest classes supply meta-objects with and without Q_INVOKABLE
 * constructors, taking a QWidget or a QObject owner. Because they declare Q_OBJECT in this .cpp,
 * the file includes its own moc output at the end.
 */
#include "FormClass.h"

#include "AppTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace formtest {

class TK_BaseF : public QWidget
{
    Q_OBJECT

public:
    // Q_INVOKABLE lets QMetaObject::newInstance build it from the meta-object alone, passing the
    // owner as the one argument.
    Q_INVOKABLE explicit TK_BaseF(QWidget *owner = nullptr) : QWidget(owner) {}
};

class TK_DerivedF : public TK_BaseF
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TK_DerivedF(QWidget *owner = nullptr) : TK_BaseF(owner) {}
};

// A non-widget class whose constructor takes a QObject owner.
class TPlainComponent : public QObject
{
    Q_OBJECT

public:
    // Its owner parameter is QObject *, so a non-widget owner can be passed.
    Q_INVOKABLE explicit TPlainComponent(QObject *owner = nullptr) : QObject(owner) {}
};

// No invokable constructor: cannot be made by class.
class TNoFactoryF : public QWidget
{
    Q_OBJECT
};

} // namespace formtest

namespace {

using namespace formtest;

TEST(FormClassTest, ClassNameDropsTheNamespace)
{
    EXPECT_EQ(platform::FormClassName(&TK_DerivedF::staticMetaObject), QStringLiteral("TK_DerivedF"));
    EXPECT_EQ(QString::fromLatin1(TK_DerivedF::staticMetaObject.className()), QStringLiteral("formtest::TK_DerivedF"));
    EXPECT_EQ(platform::FormClassName(&QWidget::staticMetaObject), QStringLiteral("QWidget"));
    // The cast picks the meta-object overload; a null meta-object gives an empty string.
    EXPECT_EQ(platform::FormClassName(static_cast<const QMetaObject *>(nullptr)), QString());
    testsupport::Application();
    TK_DerivedF form;
    const QObject *asBase = &form;
    // Through a base pointer the object's own meta-object is used, not the one of the static type.
    EXPECT_EQ(platform::FormClassName(asBase), QStringLiteral("TK_DerivedF")) << "the most derived class counts";
}

TEST(FormClassTest, InheritsIsDerivedFrom)
{
    testsupport::Application();
    TK_DerivedF derived;
    TK_BaseF base;
    EXPECT_TRUE(platform::IsInstanceOf(&derived, &TK_BaseF::staticMetaObject));
    EXPECT_TRUE(platform::IsInstanceOf(&derived, &TK_DerivedF::staticMetaObject));
    // Only the object's class and its ancestors match, so a base object is no instance of a
    // derived class, and a null object matches nothing.
    EXPECT_FALSE(platform::IsInstanceOf(&base, &TK_DerivedF::staticMetaObject));
    EXPECT_FALSE(platform::IsInstanceOf(nullptr, &TK_BaseF::staticMetaObject));
}

TEST(FormClassTest, NewInstanceByClassIsOwnedByTheOwner)
{
    testsupport::Application();
    auto owner = std::make_unique<QWidget>();
    QObject *made = platform::NewFormInstance(&TK_DerivedF::staticMetaObject, owner.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(platform::FormClassName(made), QStringLiteral("TK_DerivedF"));
    EXPECT_EQ(made->parent(), owner.get());
    // QPointer turns null when its object is deleted, which shows that deleting the owner took the
    // form with it.
    QPointer<QObject> guard(made);
    owner.reset();
    EXPECT_TRUE(guard.isNull()) << "freeing the owner frees the form";

    // With no owner nothing else deletes the instance, so unique_ptr does.
    std::unique_ptr<QObject> noOwner(platform::NewFormInstance(&TK_BaseF::staticMetaObject, nullptr));
    ASSERT_NE(noOwner, nullptr);
    EXPECT_EQ(noOwner->parent(), nullptr);

    QObject plainOwner;
    QObject *plain = platform::NewFormInstance(&TPlainComponent::staticMetaObject, &plainOwner);
    ASSERT_NE(plain, nullptr) << "a QObject owner reaches a constructor taking QObject *";
    EXPECT_EQ(plain->parent(), &plainOwner);

    // No invokable constructor, or no meta-object, gives null instead of an object.
    EXPECT_EQ(platform::NewFormInstance(&TNoFactoryF::staticMetaObject, nullptr), nullptr);
    EXPECT_EQ(platform::NewFormInstance(nullptr, nullptr), nullptr);
}

QStringList Names(const QList<QObject *> &objects)
{
    QStringList names;
    for (QObject *o : objects)
        names << o->objectName();
    return names;
}

// Names the object and returns the same pointer, so creation and naming fit in one expression;
// callers cast back to the real type.
QObject *Named(QObject *o, const char *name)
{
    o->setObjectName(QString::fromLatin1(name));
    return o;
}

TEST(FormClassTest, ComponentsComeDepthFirstInOrderWithoutQtParts)
{
    testsupport::Application();
    QWidget form;
    auto *layout = new QVBoxLayout(&form); // a layout: never a component
    auto *panel = static_cast<QWidget *>(Named(new QWidget(&form), "Panel1"));
    layout->addWidget(panel);
    Named(new QLineEdit(panel), "Edit1");
    Named(new QLabel(panel), "Label1");
    auto *tabs = static_cast<QTabWidget *>(Named(new QTabWidget(&form), "PageControl1"));
    // Made without a parent; addTab reparents it into the tab widget, and the expected list puts
    // it right after PageControl1 with none of the tab widget's own children in between.
    auto *sheet = Named(new QWidget, "TabSheet1");
    tabs->addTab(static_cast<QWidget *>(sheet), QStringLiteral("A"));
    Named(new QLineEdit(static_cast<QWidget *>(sheet)), "Edit2");
    auto *scroll = static_cast<QScrollArea *>(Named(new QScrollArea(&form), "ScrollBox1"));
    // setWidget places it inside the scroll area's viewport, yet the expected order lists it
    // directly after ScrollBox1.
    auto *inner = static_cast<QWidget *>(Named(new QWidget, "ScrollInner"));
    scroll->setWidget(inner);
    Named(new QLineEdit(inner), "Edit3");
    Named(new QAction(&form), "Action1");

    const QStringList names = Names(platform::ComponentsInOrder(&form));
    // Children come in creation order, each followed by its own descendants, and the layout,
    // though a child of the form, is absent.
    EXPECT_EQ(names, (QStringList{"Panel1", "Edit1", "Label1", "PageControl1", "TabSheet1", "Edit2", "ScrollBox1",
                                  "ScrollInner", "Edit3", "Action1"}))
        << names.join(u',').toStdString();
}

TEST(FormClassTest, FindComponentIsExactAndFirstInOrder)
{
    testsupport::Application();
    QWidget form;
    auto *panel = Named(new QWidget(&form), "Panel1");
    auto *deep = Named(new QLineEdit(static_cast<QWidget *>(panel)), "Edit1");
    Named(new QLineEdit(&form), "Edit1"); // later in order: not found first
    // The Edit1 in Panel1 is reached first because Panel1's children are visited before the form's
    // later children.
    EXPECT_EQ(platform::FindComponentInOrder(&form, QStringLiteral("Edit1")), deep);
    EXPECT_EQ(platform::FindComponentInOrder(&form, QStringLiteral("edit1")), nullptr) << "names match exactly";
    EXPECT_EQ(platform::FindComponentInOrder(&form, QStringLiteral("Missing")), nullptr);
    EXPECT_EQ(platform::FindComponentInOrder(nullptr, QStringLiteral("Edit1")), nullptr);
}

// A control's form: its window, or the child form an MDI sub-window shows (not the
// sub-window, nor the main window around the MDI area).
TEST(FormClassTest, TheFormOfAWidgetIsItsWindowOrItsChildForm)
{
    testsupport::Application();
    QWidget window;
    auto *panel = new QWidget(&window);
    auto *edit = new QLineEdit(panel);
    auto *area = new QMdiArea(&window);
    auto *child = new QWidget;
    auto *childPanel = new QWidget(child);
    auto *childEdit = new QLineEdit(childPanel);
    // addSubWindow wraps the child in a sub-window, which the expected forms skip.
    area->addSubWindow(child);
    const struct
    {
        const char *what;
        QWidget *widget, *form;
    } cases[] = {
        {"a control on the window", edit, &window},
        {"the window itself", &window, &window},
        {"a control on a child form", childEdit, child},
        {"the child form itself", child, child},
        {"none", nullptr, nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::FormOfWidget(c.widget), c.form) << c.what;
}

TEST(FormClassTest, TagIsOneIntegerPerComponent)
{
    testsupport::Application();
    QWidget box;
    EXPECT_EQ(platform::Tag(&box), 0) << "no tag reads 0";
    platform::SetTag(&box, 1111);
    EXPECT_EQ(platform::Tag(&box), 1111);
    // SetTag stores the value as the dynamic property Tag, which other code can read by name.
    EXPECT_EQ(box.property("Tag").toInt(), 1111) << "the property scripts and settings read";
    platform::SetTag(&box, -5);
    EXPECT_EQ(platform::Tag(&box), -5);
    EXPECT_EQ(platform::Tag(nullptr), 0);
    platform::SetTag(nullptr, 3); // ignored, no crash
}

} // namespace

#include "FormClassTest.moc"
