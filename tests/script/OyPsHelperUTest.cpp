// Events by their original names on real widgets offscreen: a script handler set through
// Events(...) runs when QTest drives the widget, one handler an event (setting it again
// replaces it), and a timer's OnTimer fires from the event loop.

#include "ImporterTestSupport.h"
#include "OyPsHelperU.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Events : ::testing::Test {
    // Members initialize in declaration order, so the QApplication exists before any widget is
    // built. The line edits, combo and timer have the form as their Qt parent, so destroying the
    // fixture's form at the end of each test deletes them too.
    QApplication &app = testsupport::Application();
    QWidget form;
    QLineEdit *edit = new QLineEdit(&form);
    QLineEdit *other = new QLineEdit(&form);
    QComboBox *combo = new QComboBox(&form);
    QTimer *timer = new QTimer(&form);
    // Handler('Name') makes a script procedure an event handler
    testsupport::ImporterScript script{
        &form, "TComponent", [](pas::Compiler &c) { c.AddFunction("function Handler(const AName: string): TOyCalcHelperEvent;"); },
        [this](pas::Executor &x) {
            // The script's Handler(name) looks up the script procedure called by the first
            // argument and wraps it as a ScriptEventHandler. It returns that wrapper to the script
            // as an object of the executor's TOyCalcHelperEvent class, so Bind can assign it to an
            // event.
            x.RegisterDelphiFunction("Handler", [this](pas::HostCall &c) {
                c.ReturnObj({oyps::ScriptEventHandler(script.engine.GetProcMethod(c.Str(0))), c.Exec().FindClass("TOyCalcHelperEvent")});
            });
        }};

    void SetUp() override
    {
        // These object names are what Bind passes to FindComponent, so each event row's object
        // column must match one of them.
        edit->setObjectName(QStringLiteral("Edit1"));
        other->setObjectName(QStringLiteral("Edit2"));
        combo->setObjectName(QStringLiteral("ComboBox1"));
        combo->addItems({QStringLiteral("bir"), QStringLiteral("iki")});
        timer->setObjectName(QStringLiteral("Timer1"));
        // Log gathers sender names. Note appends "Name;", Other appends "other;" and Quiet appends
        // nothing. Bind reaches the named component from Root and sets its event through OyHelper.
        // TakeLog returns Log and empties it, so every check sees only what happened since the
        // previous TakeLog.
        ASSERT_TRUE(script.Compile(QStringLiteral(
            "var Log: string;\n"
            "procedure Note(Sender: TObject); begin Log := Log + TComponent(Sender).Name + ';'; end;\n"
            "procedure Other(Sender: TObject); begin Log := Log + 'other;'; end;\n"
            "procedure Quiet(Sender: TObject); begin end;\n"
            "procedure Bind(const AObj, AEvent, AProc: string);\n"
            "var c: TComponent; h: THelper;\n"
            "begin c := Root; c := c.FindComponent(AObj); h := c.OyHelper; h.Events(AEvent).AsObject := Handler(AProc); end;\n"
            "function TakeLog: string; begin Result := Log; Log := ''; end;")));
        form.resize(300, 200);
        edit->setGeometry(0, 0, 100, 24);
        other->setGeometry(0, 30, 100, 24);
        combo->setGeometry(0, 60, 100, 24);
    }
    QVariant call(const char *proc, const QVariantList &args = {})
    {
        return script.Call(proc, args);
    }
    // Without a procedure name the handler is Note. For example, bind("Edit1", "OnChange") makes
    // the next change of Edit1 log "Edit1;".
    void bind(const char *obj, const char *event, const char *proc = "Note")
    {
        call("Bind", {QString::fromLatin1(obj), QString::fromLatin1(event), QString::fromLatin1(proc)});
    }
    QString takeLog() { return call("TakeLog").toString(); }
};

// One table row: the event name, the component name Bind looks up, the action that should raise
// the event, and the exact text Log should hold afterwards.
struct EventCase {
    const char *event;
    const char *object;
    std::function<void(Events &)> drive;
    const char *log;
};

// Each expected log counts how often the action raises the event. OnKeyPress types "ab", so two
// key presses give "Edit1;Edit1;". OnExit first focuses Edit1 and then moves focus to Edit2, so
// Edit1 is the one that exits.
const EventCase kEvents[] = {
    {"OnShow", "Edit1", [](Events &t) { t.edit->hide(); t.edit->show(); }, "Edit1;"},
    {"OnEnter", "Edit2", [](Events &t) { t.other->setFocus(Qt::TabFocusReason); }, "Edit2;"},
    {"OnExit", "Edit1", [](Events &t) { t.edit->setFocus(); t.other->setFocus(Qt::TabFocusReason); }, "Edit1;"},
    {"OnKeyPress", "Edit1", [](Events &t) { QTest::keyClicks(t.edit, QStringLiteral("ab")); }, "Edit1;Edit1;"},
    {"OnKeyDown", "Edit1", [](Events &t) { QTest::keyClick(t.edit, Qt::Key_F2); }, "Edit1;"},
    {"OnChange", "Edit1", [](Events &t) { QTest::keyClicks(t.edit, QStringLiteral("x")); }, "Edit1;"},
    {"OnChange", "ComboBox1", [](Events &t) { t.combo->setCurrentIndex(1); }, "ComboBox1;"},
    {"OnClose", "Edit1", [](Events &t) { t.edit->close(); }, "Edit1;"},
};

TEST_F(Events, EachEventRunsItsHandlerWhenTheWidgetIsDriven)
{
    form.show();
    // Focus, key and enter/exit events reach the widgets only once the window is exposed and
    // active, so both waits are asserted before any row runs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (const EventCase &e : kEvents) {
        SCOPED_TRACE(std::string(e.event) + " " + e.object);
        // Each row starts from the same state: Edit1 is visible again after an OnShow or OnClose
        // row hid it, and Edit1 has focus. Pending events are flushed, and the log they caused is
        // thrown away before the handler is bound.
        edit->show();
        edit->setFocus();
        QCoreApplication::processEvents();
        takeLog();
        bind(e.object, e.event);
        e.drive(*this);
        // Events queued by the action are delivered before the log is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(takeLog(), QString::fromLatin1(e.log));
        // the event's one handler is replaced by one that logs nothing
        bind(e.object, e.event, "Quiet");
    }
}

// Binding OnChange twice leaves one handler, Other. Typing one "z" changes Edit1 once, so the log
// is "other;" with no "Edit1;".
TEST_F(Events, SettingAHandlerAgainReplacesTheFirst)
{
    form.show();
    bind("Edit1", "OnChange");
    bind("Edit1", "OnChange", "Other");
    QTest::keyClicks(edit, QStringLiteral("z"));
    EXPECT_EQ(takeLog(), QStringLiteral("other;"));
}

TEST_F(Events, OnTimerFiresFromTheEventLoop)
{
    // With a 1 ms interval, QTRY_VERIFY_WITH_TIMEOUT keeps running the event loop between checks
    // for up to 5000 ms. Each takeLog clears Log, so the local string collects every piece until
    // "Timer1;" appears.
    timer->setInterval(1);
    bind("Timer1", "OnTimer");
    timer->start();
    QString log;
    QTRY_VERIFY_WITH_TIMEOUT((log += takeLog()).contains(QStringLiteral("Timer1;")), 5000);
    timer->stop();
}

} // namespace

namespace {

// AsInterface reads a member as an interface: an object as itself, nil as nil; a text is
// no interface and the read fails.
TEST(HelperValue, AsInterfaceReadsObjectsAndNil)
{
    testsupport::Application();
    QWidget form;
    form.setObjectName(QStringLiteral("Form1"));
    auto *edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("Edit1"));
    testsupport::ImporterScript script{&form, "TComponent"};
    ASSERT_TRUE(script.Compile(QStringLiteral(
        "function OwnerIsSet(const AObj: string): Boolean;\n"
        "var c: TComponent; i: IInterface;\n"
        "begin c := Root; if AObj <> '' then c := c.FindComponent(AObj); i := c.OyHelper.Propertys('Owner').AsInterface; Result := i <> nil; end;\n"
        "function NameAsInterface: string;\n"
        "var i: IInterface;\n"
        "begin\n"
        "  try i := Root.OyHelper.Propertys('Name').AsInterface; Result := 'read'; except on E: Exception do Result := 'refused'; end;\n"
        "end;")));
    // Edit1 has the form as its owner, so reading Owner as an interface gives a non-nil value.
    // With an empty name the script reads the form itself, whose owner is nil, so the result is
    // false.
    EXPECT_EQ(script.Call("OwnerIsSet", {QStringLiteral("Edit1")}).toBool(), true);
    EXPECT_EQ(script.Call("OwnerIsSet", {QString()}).toBool(), false);
    // Name holds text, so AsInterface raises. The script's except branch turns that into
    // "refused".
    EXPECT_EQ(script.Call("NameAsInterface").toString(), QStringLiteral("refused"));
}

} // namespace
