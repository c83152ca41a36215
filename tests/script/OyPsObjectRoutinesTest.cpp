// The object routines from scripts on real objects: forms found from their controls,
// properties by name (enumerations by their names too), objects carried through integers
// only as live handles (a made-up or stale number is a script error, never followed),
// component lists, freeing, the silent abort and the general component's answer.

#include "RoutineTestSupport.h"

#include "OyFormBaseU.h"
#include "OyGenelU.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Tests the object routines that scripts call, using a real widget tree. The tree is a top-level
// window holding an embedded form that owns Edit1, plus Edit2, Button1 and a QObject that carries
// properties. SetUp builds the tree and compiles one script made of small functions, each wrapping
// a routine, so that every test calls a function by name through script.Call and checks the result
// against the C++ objects. The script finds components by name through Root, so the window's
// children are what it sees. Each refused input must surface as pas::ScriptException rather than a
// crash. A separate test checks YetkilimiFunc against a general component.
class TPropFixture : public QObject
{
    Q_OBJECT
public:
    // Q_ENUM registers the enumerator names with the meta-object, which is what lets "kdAll" be
    // set and "kdSome" be read back by name.
    enum TKind { kdNone, kdSome, kdAll };
    Q_ENUM(TKind)
    Q_PROPERTY(TKind Kind MEMBER m_kind)
    Q_PROPERTY(QString Caption MEMBER m_caption)
    Q_PROPERTY(int Count READ Count)

    int Count() const { return 7; }
    // Starts at kdNone, so any later kdAll or kdSome can only come from a script write.
    TKind m_kind = kdNone;
    QString m_caption;
};

class ObjectRoutines : public ::testing::Test {
protected:
    // Runs before each test, so every test gets a fresh tree and a freshly compiled script.
    void SetUp() override
    {
        testsupport::Application();
        window.setObjectName(QStringLiteral("Window"));
        // The form is a child of the window and Edit1 is a child of the form, so Edit1's nearest
        // form and its outermost form differ.
        embedded = new TOyFormBaseF(&window);
        embedded->setObjectName(QStringLiteral("Embedded"));
        edit = new QLineEdit(embedded);
        edit->setObjectName(QStringLiteral("Edit1"));
        other = new QLineEdit(&window);
        other->setObjectName(QStringLiteral("Edit2"));
        button = new QPushButton(&window);
        button->setObjectName(QStringLiteral("Button1"));
        // Created without a parent and then parented, so it becomes the window's fourth and last
        // child, after Embedded, Edit2 and Button1.
        fixture = new TPropFixture;
        fixture->setParent(&window);
        fixture->setObjectName(QStringLiteral("Fixture"));
        // ASSERT inside SetUp stops the test body when compilation fails, so no later Call runs
        // against an uncompiled script.
        ASSERT_TRUE(script.Compile(QStringLiteral(
            "function W: TComponent; begin Result := Root; end;\n"
            "function C(const N: string): TComponent; begin Result := W.FindComponent(N); end;\n"
            "function FormOf(const N: string; Top: Boolean): string;\n"
            "var F: TObject;\n"
            "begin F := GetParentForm(TControl(C(N)), Top); if F = nil then Result := 'nil' else Result := TComponent(F).Name; end;\n"
            "procedure SetP(const N, P: string; V: Variant); begin SetPropValue(C(N), P, V); end;\n"
            "function GetP(const N, P: string; S: Boolean): Variant; begin Result := GetPropValue(C(N), P, S); end;\n"
            "function Wrap(const N: string): Integer; begin Result := _Pobject(C(N)); end;\n"
            "function Unwrap(H: Integer): string;\n"
            "var O: TObject;\n"
            "begin O := _PobjectToObj(H); if O = nil then Result := 'nil' else Result := TComponent(O).Name; end;\n"
            "procedure FreeWrap(H: Integer); begin _PobjectFree(H); end;\n"
            "function Num(const N: string): Integer; begin Result := _Integer(C(N)); end;\n"
            "function Back(H: Integer): string;\n"
            "var O: TObject;\n"
            "begin O := _IntegerToObject(H); if O = nil then Result := 'nil' else Result := TComponent(O).Name; end;\n"
            "function Listed(const Cls: string; I: Integer): string;\n"
            "var L: TList;\n"
            "begin L := FindClassToCompList(W, Cls);\n"
            "  try Result := IntToStr(L.Count); if I >= 0 then Result := Result + ':' + TComponent(CollItem(L, I)).Name;\n"
            "  finally L.Free; end; end;\n"
            "procedure ItemOfNoList; begin CollItem(W, 0); end;\n"
            "procedure FreeIt(const N: string); begin FreeAndNil(C(N)); end;\n"
            "function HelperText(const N: string): string; begin Result := Helper(C(N)).Propertys('Text').AsString; end;\n"
            "var Reached: Boolean;\n"
            "procedure Stop; begin Abort; Reached := True; end;\n"
            "function WasReached: Boolean; begin Result := Reached; end;\n"
            "function Bound(const N: string): string; begin Result := ComponentToGlobalVariable(C(N), N).Name; end;")));
    }

    // Declared before window, so the application exists before the QWidget member is constructed.
    QApplication &app = testsupport::Application();
    QWidget window;
    TOyFormBaseF *embedded = nullptr;
    QLineEdit *edit = nullptr;
    QLineEdit *other = nullptr;
    QPushButton *button = nullptr;
    TPropFixture *fixture = nullptr;
    // Built with no general component, and the window is handed to the script; W's Root and
    // FindComponent resolve names against it.
    testsupport::RoutineScript script{nullptr, &window, "TComponent"};
};

TEST_F(ObjectRoutines, GetParentFormFindsTheNearestOrTheOutermostForm)
{
    struct Case {
        const char *control;
        bool top;
        const char *expected;
    } cases[] = {
        {"Edit1", false, "Embedded"},   // inside a form embedded in the window
        {"Edit1", true, "Window"},
        {"Edit2", false, "Window"},
        {"Embedded", false, "Embedded"},   // a form is its own form
    };
    // The streamed control name and flag label the failing case.
    for (const Case &k : cases)
        EXPECT_EQ(script.Call("FormOf", {QString::fromLatin1(k.control), k.top}).toString(), QString::fromLatin1(k.expected))
            << k.control << " top " << k.top;
}

TEST_F(ObjectRoutines, PropertiesByNameAndEnumerationsByTheirNames)
{
    // A string property is set by its name, and the text goes through unchanged.
    script.Call("SetP", {QStringLiteral("Fixture"), QStringLiteral("Caption"), QStringLiteral("Net (KDV)")});
    EXPECT_EQ(fixture->m_caption, QStringLiteral("Net (KDV)"));
    script.Call("SetP", {QStringLiteral("Fixture"), QStringLiteral("Kind"), QStringLiteral("kdAll")});
    EXPECT_EQ(fixture->m_kind, TPropFixture::kdAll);
    // The property name is matched ignoring case ("kind"), and an enumeration also accepts its
    // ordinal: 1 is kdSome.
    script.Call("SetP", {QStringLiteral("Fixture"), QStringLiteral("kind"), 1});
    EXPECT_EQ(fixture->m_kind, TPropFixture::kdSome);
    // With the flag true, GetPropValue returns the enumerator's name; with it false, as on the
    // next line, it returns the ordinal.
    EXPECT_EQ(script.Call("GetP", {QStringLiteral("Fixture"), QStringLiteral("Kind"), true}).toString(), QStringLiteral("kdSome"));
    EXPECT_EQ(script.Call("GetP", {QStringLiteral("Fixture"), QStringLiteral("Kind"), false}).toInt(), 1);
    EXPECT_EQ(script.Call("GetP", {QStringLiteral("Fixture"), QStringLiteral("Count"), false}).toInt(), 7);
    // Owner is a property that holds an object, so the variant carries an engine handle, which
    // ObjectOf turns back into the window.
    const QVariant owner = script.Call("GetP", {QStringLiteral("Edit2"), QStringLiteral("Owner"), false});
    // a variant holds an object by its handle
    EXPECT_EQ(script.engine.Exec()->ObjectOf(owner.toUInt()).object, &window);
    struct Bad {
        const char *object, *property;
        QVariant value;
    } bad[] = {
        {"Fixture", "Yok", 1},                       // no such property
        {"Fixture", "Count", 3},                     // read-only
        {"Fixture", "Kind", QStringLiteral("kdHic")},   // no such name
    };
    // Each entry must be refused: an unknown property, a write to the read-only Count, and an
    // enumerator name that does not exist.
    for (const Bad &k : bad)
        EXPECT_THROW(script.Call("SetP", {QString::fromLatin1(k.object), QString::fromLatin1(k.property), k.value}), pas::ScriptException)
            << k.property;
    EXPECT_THROW(script.Call("GetP", {QStringLiteral("Fixture"), QStringLiteral("Yok"), false}), pas::ScriptException);
}

// _Pobject handles stay valid only while the wrapper lives: an unknown number or a handle that was
// freed throws, while a wrapper whose object was deleted unwraps to nil.
TEST_F(ObjectRoutines, WrappedObjectsGoByLiveHandlesOnly)
{
    const int wrapped = script.Call("Wrap", {QStringLiteral("Edit2")}).toInt();
    EXPECT_NE(wrapped, 0);
    EXPECT_EQ(script.Call("Unwrap", {wrapped}).toString(), QStringLiteral("Edit2"));
    // the handle of an object that is no wrapper unwraps to nil; 0 is nil
    EXPECT_EQ(script.Call("Unwrap", {script.Call("Num", {QStringLiteral("Edit1")})}).toString(), QStringLiteral("nil"));
    EXPECT_EQ(script.Call("Unwrap", {0}).toString(), QStringLiteral("nil"));
    // numbers that are no handle are errors, never addresses
    for (int forged : {123456789, -8, 0x7fffffff})
        EXPECT_THROW(script.Call("Unwrap", {forged}), pas::ScriptException) << forged;
    EXPECT_THROW(script.Call("FreeWrap", {123456789}), pas::ScriptException);
    // freeing a non-wrapper through its handle frees nothing
    script.Call("FreeWrap", {script.Call("Num", {QStringLiteral("Edit1")})});
    EXPECT_EQ(script.Call("Back", {script.Call("Num", {QStringLiteral("Edit1")})}).toString(), QStringLiteral("Edit1"));
    script.Call("FreeWrap", {wrapped});
    // After _PobjectFree the same number is unknown, so it throws rather than reading nil.
    EXPECT_THROW(script.Call("Unwrap", {wrapped}), pas::ScriptException);   // stale now
    // a wrapped object that goes reads back as nil
    const int again = script.Call("Wrap", {QStringLiteral("Button1")}).toInt();
    // The wrapped Button1 is deleted behind the script's back, and the wrapper must notice this
    // and answer nil.
    delete button;
    EXPECT_EQ(script.Call("Unwrap", {again}).toString(), QStringLiteral("nil"));
}

// _Integer and _IntegerToObject round-trip an object through its handle. 0 gives nil, and numbers
// that are no handle throw.
TEST_F(ObjectRoutines, IntegersOfObjectsAreTheirHandles)
{
    const int h = script.Call("Num", {QStringLiteral("Edit1")}).toInt();
    EXPECT_EQ(script.Call("Back", {h}).toString(), QStringLiteral("Edit1"));
    EXPECT_EQ(script.Call("Back", {0}).toString(), QStringLiteral("nil"));
    for (int forged : {987654321, -1})
        EXPECT_THROW(script.Call("Back", {forged}), pas::ScriptException) << forged;
    // Unlike a wrapper, a plain handle whose object is gone is an error, not nil.
    delete edit;
    EXPECT_THROW(script.Call("Back", {h}), pas::ScriptException);   // the object went
}

// FindClassToCompList lists the window's own components of a class, including subclasses. CollItem
// picks items by index.
TEST_F(ObjectRoutines, ComponentListsByClassAndTheirItems)
{
    struct Case {
        const char *cls;
        int index;
        const char *expected;
    } cases[] = {
        {"TEdit", 0, "1:Edit2"},   // Edit1 belongs to the embedded form, not the window
        {"TButton", 0, "1:Button1"},
        {"TWinControl", -1, "3"},   // the embedded form, Edit2 and Button1
        {"TComponent", 3, "4:Fixture"},
    };
    // The expected counts rely on exactly four children: Embedded, Edit2, Button1 and Fixture, in
    // that order, which is why TComponent index 3 is Fixture.
    ASSERT_EQ(window.children().size(), 4);
    for (const Case &k : cases)
        EXPECT_EQ(script.Call("Listed", {QString::fromLatin1(k.cls), k.index}).toString(), QString::fromLatin1(k.expected)) << k.cls;
    EXPECT_THROW(script.Call("Listed", {QStringLiteral("TYokBoyle"), -1}), pas::ScriptException);
    // The TEdit list has one item, so index 1 is past its end.
    EXPECT_THROW(script.Call("Listed", {QStringLiteral("TEdit"), 1}), pas::ScriptException);   // index past the list
    // CollItem is given the window, which is not a list, and must refuse it.
    EXPECT_THROW(script.Call("ItemOfNoList"), pas::ScriptException);
}

TEST_F(ObjectRoutines, FreeAndNilFreesTheObject)
{
    QPointer<QLineEdit> watched = other;
    script.Call("FreeIt", {QStringLiteral("Edit2")});
    // Deleted-later objects are freed only when deferred deletes are delivered, so these are
    // flushed before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(ObjectRoutines, HelperAbortAndFormVariablesWithoutAHost)
{
    edit->setText(QStringLiteral("merhaba"));
    EXPECT_EQ(script.Call("HelperText", {QStringLiteral("Edit1")}).toString(), QStringLiteral("merhaba"));
    // Abort ends Stop without an exception reaching the caller and skips the assignment after it,
    // which the next line confirms.
    EXPECT_NO_THROW(script.Call("Stop"));   // the silent abort
    EXPECT_FALSE(script.Call("WasReached").toBool());
    // ComponentToGlobalVariable returns the component it binds, so its name comes back unchanged.
    EXPECT_EQ(script.Call("Bound", {QStringLiteral("Embedded")}).toString(), QStringLiteral("Embedded"));
}

// YetkilimiFunc returns whatever the general component holds, and calling it with no general
// component is an error.
TEST(ObjectRoutineGenel, YetkilimiFuncAsksTheGeneralComponent)
{
    testsupport::Application();
    TOyGenelCmp genel;
    testsupport::RoutineScript script(&genel);
    ASSERT_TRUE(script.Compile(QStringLiteral("function Y: Boolean; begin Result := YetkilimiFunc; end;")));
    // Both values are tried so that a constant answer cannot pass.
    for (bool yetkili : {false, true}) {
        genel.SetYetkili(yetkili);
        EXPECT_EQ(script.Call("Y").toBool(), yetkili);
    }
    // Clearing the component after compiling moves the failure to call time.
    script.genel = nullptr;   // no general component: a script error, not a crash
    EXPECT_THROW(script.Call("Y"), pas::ScriptException);
}

} // namespace

#include "OyPsObjectRoutinesTest.moc"
