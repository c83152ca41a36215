/*
 * Tests how a script host (TOyPascalScript) placed on a form binds script procedures to widget
 * events, runs script code by name, from one-shot timers and from messages to its hidden window,
 * passes messages between hosts, and shares one key store across the process. Each test gets a
 * fresh application-backed fixture: a temporary folder holds the executable path, and a form holds
 * a button and a host named First whose exception texts are collected. A test compiles script text
 * into a host, calls its procedures through the host's engine and reads its globals back. Clicks
 * are simulated with QTest, and deferred work is awaited with qWaitFor up to a fixed deadline.
 */
#include "OyPascalScriptU.h"

#include "Abort.h"
#include "AppTestSupport.h"
#include "OyGenelU.h"
#include "OyPsClassesU.h"
#include "OyPsHelperU.h"
#include "HelperOyUtils.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using oyps::TCompileResult;
using oyps::TOyPascalScript;

namespace {

// Upper bound in milliseconds that each qWaitFor gives deferred timer, message or deletion work
// before the test fails.
constexpr int kDeadlineMs = 5000;

// Hosts on a form with the test's general component; errors that reach a host's
// exception handler are collected.
class HostEventsTest : public ::testing::Test
{
protected:
    // The order matters: the application object must exist before any widget is made, and the
    // executable path is set before a host is made so that any Error.Log a host writes lands under
    // dir, where errorLogs looks.
    void SetUp() override
    {
        testsupport::Application();
        // An ASSERT in SetUp ends the test before any host exists if the temporary folder could
        // not be made.
        ASSERT_TRUE(dir.isValid());
        // The path names a file "program" inside an "app" subfolder of the temporary folder.
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("app/program")));
        genel = std::make_unique<TOyGenelCmp>();
        form = std::make_unique<QWidget>();
        form->setObjectName(QStringLiteral("MainF"));
        // Parented to the form, so the form frees it; the raw pointer is only borrowed.
        button = new QPushButton(QStringLiteral("Tamam"), form.get());
        // The default host's ID is "First"; other hosts receive it upper-cased as the sender name
        // in SendScriptMessage.
        host = newHost(QStringLiteral("First"));
    }

    // Makes a host that is a child of the form, tied to the shared general component, and that
    // appends its exception texts to errors; a test may replace OnException afterwards.
    TOyPascalScript *newHost(const QString &id)
    {
        auto *h = new TOyPascalScript(form.get());
        h->SetComponent(genel.get(), form.get());
        h->SetUniqueID(id);
        // Captures the fixture, which outlives every host because the form is freed with the
        // fixture.
        h->OnException = [this](const QString &text) { errors << text; };
        return h;
    }

    // ASSERT_TRUE in a helper returns only from the helper, so a failed compile is reported with
    // the engine's message while the calling test keeps running.
    static void compile(TOyPascalScript *h, const QString &text)
    {
        const TCompileResult r = h->Compile(text);
        ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    }
    void compile(const QString &text) { compile(host, text); }

    // Looks the procedure up by name in the host's engine and calls it with the given arguments;
    // the script's result comes back as a QVariant.
    static QVariant call(TOyPascalScript *h, const char *proc, const QVariantList &args = {})
    {
        return h->PSScript().GetProcMethod(QString::fromLatin1(proc)).Call(args);
    }
    QVariant call(const char *proc, const QVariantList &args = {}) { return call(host, proc, args); }
    // Reads a script global by name from the host's running engine; after a recompile it reads the
    // new compile's globals.
    static QVariant var(TOyPascalScript *h, const char *name)
    {
        return h->PSScript().Exec()->GetVariable(name);
    }
    QVariant var(const char *name) { return var(host, name); }
    // Every "Error.Log" written below the test's folder, joined.
    QString errorLogs() const
    {
        // Walks dir and all its subfolders for files named exactly "Error.Log" and concatenates
        // their UTF-8 text; files that fail to open are skipped, and with no log the result is
        // empty.
        QString log;
        for (QDirIterator it(dir.path(), {QStringLiteral("Error.Log")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                log += QString::fromUtf8(f.readAll());
        }
        return log;
    }
    // Wraps a Qt object as a script reference of the default host's engine so it can be passed as
    // a TObject argument; a second host needs a reference built against its own engine.
    QVariant ref(QObject *o) { return QVariant::fromValue(oyps::ScriptRef(*host->PSScript().Exec(), o)); }
    // The number the default host's engine hands out for the object, used in tests as a window
    // handle for Send and PostTo.
    qint64 handleOf(QObject *o) { return host->PSScript().Exec()->HandleOf(oyps::ScriptRef(*host->PSScript().Exec(), o)); }

    // Members are destroyed in reverse order of declaration, so the form and every host parented
    // to it go before genel and the temporary folder.
    QTemporaryDir dir;
    std::unique_ptr<TOyGenelCmp> genel;
    std::unique_ptr<QWidget> form;
    QPushButton *button = nullptr;
    TOyPascalScript *host = nullptr;   // owned by the form
    // Exception texts of every host made by newHost, unless a test replaces its OnException.
    QStringList errors;
};

// Clicks, Other and SenderWasNil start at zero or false, which is what a refused binding leaves
// behind. TwoParams and AFunction set Clicks to 100, so a wrongly accepted binding shows as 100
// rather than 0.
const char *const kClickScript = "var Clicks, Other: Integer; SenderWasNil: Boolean;\n"
                                 "procedure Clicked(Sender: TObject); begin Clicks := Clicks + 1; SenderWasNil := Sender = nil; end;\n"
                                 "procedure OtherClick(Sender: TObject); begin Other := Other + 1; end;\n"
                                 "procedure TwoParams(Sender: TObject; X: Integer); begin Clicks := 100; end;\n"
                                 "function AFunction(Sender: TObject): Integer; begin Clicks := 100; Result := 0; end;\n"
                                 "procedure Bind(B: TObject; E, M: string); begin SetEventMethod(B, E, M); end;\n";

// A button's click handler kept and put back.
const char *const kSaveRestoreScript = "var Saved: TObject;\n"
                                       "procedure Save(B: TObject); begin Saved := GetEvent(B, 'OnClick'); end;\n"
                                       "procedure Restore; begin RestoreEvent(Saved); end;\n";

// ---- SetEventMethod --------------------------------------------------------------------

struct BindCase {
    // Label printed when a case fails.
    const char *what;
    const char *event;
    const char *method;
    // Clicks expected after one click: 1 when the binding took, 0 when it was refused.
    int clicksAfterOneClick;
};

// Reuses the fixture and adds one BindCase per instantiation.
class SetEventMethodTest : public HostEventsTest, public ::testing::WithParamInterface<BindCase> {};

// Each case binds through the script's Bind, clicks once and compares Clicks.
TEST_P(SetEventMethodTest, BindsOnlyAProcedureThatFitsAnExistingEvent)
{
    compile(QString::fromLatin1(kClickScript));
    call("Bind", {ref(button), QString::fromLatin1(GetParam().event), QString::fromLatin1(GetParam().method)});
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(var("Clicks").toInt(), GetParam().clicksAfterOneClick) << GetParam().what;
}

// Only the first two cases bind, which shows that event and procedure names match whatever their
// case. A wrong signature, a missing procedure, an event the button lacks, an empty event name or
// a procedure name of only a space all leave the button unbound.
const BindCase kBindCases[] = {
    {"a notify procedure on OnClick", "OnClick", "Clicked", 1},
    {"names in any case", "onclick", "CLICKED", 1},
    {"a procedure with a parameter too many", "OnClick", "TwoParams", 0},
    {"a function", "OnClick", "AFunction", 0},
    {"a procedure the script lacks", "OnClick", "Missing", 0},
    {"an event the button lacks", "OnTimer", "Clicked", 0},
    {"a blank event name", "", "Clicked", 0},
    {"a blank procedure name", "OnClick", " ", 0},
};
// Instantiated under the prefix Cases, one test per entry.
INSTANTIATE_TEST_SUITE_P(Cases, SetEventMethodTest, ::testing::ValuesIn(kBindCases));

// Two hosts run the same script, each bound to a different button. Each click's error must reach
// only the host whose script holds the handler. The script alternates: an odd N raises an
// Exception and an even N calls Add on a nil list, so both kinds of failure are covered.
TEST_F(HostEventsTest, AHandlersErrorGoesToTheHostWhoseScriptItIs)
{
    TOyPascalScript *second = newHost(QStringLiteral("Second"));
    QStringList firstErrors, secondErrors;
    // Each host gets its own list so the test can tell where each error went.
    host->OnException = [&](const QString &text) { firstErrors << text; };
    second->OnException = [&](const QString &text) { secondErrors << text; };
    auto *other = new QPushButton(QStringLiteral("Diğer"), form.get());
    // a run error and a raised exception take different roads out of the engine
    const char *script = "var N: Integer;\n"
                         "procedure Fails(Sender: TObject); var L: TStringList; begin N := N + 1;\n"
                         "  if Odd(N) then raise Exception.Create('tiklama hatasi'); L := nil; L.Add('x'); end;\n"
                         "procedure Bind(B: TObject); begin SetEventMethod(B, 'OnClick', 'Fails'); end;\n";
    compile(QString::fromLatin1(script));
    compile(second, QString::fromLatin1(script));
    call("Bind", {ref(button)});
    // ref builds against the default host's engine, so the reference for the second host is built
    // against its own engine here.
    call(second, "Bind", {QVariant::fromValue(oyps::ScriptRef(*second->PSScript().Exec(), other))});

    // Traced: in the second host N becomes 1, which is odd, so the raise arrives there alone; the
    // next click makes N 2 and the nil list fails, giving two errors. Then the first host's button
    // makes its own N 1, giving it one error.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_TRUE(firstErrors.isEmpty()) << firstErrors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(secondErrors.size(), 1);
    EXPECT_TRUE(secondErrors[0].contains(QLatin1String("tiklama hatasi"))) << secondErrors[0].toStdString();
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_EQ(secondErrors.size(), 2);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(firstErrors.size(), 1);
    EXPECT_EQ(secondErrors.size(), 2);
}

// Binding and then recompiling leaves a handler that no longer runs: the click changes nothing in
// the new compile and reports no error.
TEST_F(HostEventsTest, AHandlerOfARecompiledScriptDoesNothing)
{
    compile(QString::fromLatin1(kClickScript));
    call("Bind", {ref(button), QStringLiteral("OnClick"), QStringLiteral("Clicked")});
    compile(QString::fromLatin1(kClickScript));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(var("Clicks").toInt(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The handler outlives its host; a click after the host is freed must not run script code. SUCCEED
// records that the test reached its end without a crash.
TEST_F(HostEventsTest, AHandlerOfAGoneHostDoesNothing)
{
    compile(QString::fromLatin1(kClickScript));
    call("Bind", {ref(button), QStringLiteral("OnClick"), QStringLiteral("Clicked")});
    // Deleting a QObject child takes it out of the form's children, so the form will not free it
    // again; clearing the field keeps later code from touching it.
    delete host;
    host = nullptr;
    QTest::mouseClick(button, Qt::LeftButton);   // must not reach the freed script
    SUCCEED();
}

// GetEvent returns the current handler as an object that RestoreEvent puts back. GetEvent yields
// nil for an event with no handler, and for a nil object with an unknown name.
TEST_F(HostEventsTest, GetEventSavesTheHandlerAndRestoreEventPutsItBack)
{
    compile(QString::fromLatin1(kClickScript) + QString::fromLatin1(kSaveRestoreScript) + QStringLiteral(
                "function NoHandler(B: TObject): Boolean; begin Result := GetEvent(B, 'OnChange') = nil; end;\n"
                "function NoProc: Boolean; begin Result := GetEvent(nil, 'Missing') = nil; end;\n"));
    call("Bind", {ref(button), QStringLiteral("OnClick"), QStringLiteral("Clicked")});
    call("Save", {ref(button)});
    // After the save the button is rebound to OtherClick, so the click counts in Other (1) and not
    // in Clicks (0). Restore then brings Clicked back, so the next click makes Clicks 1 and leaves
    // Other at 1.
    call("Bind", {ref(button), QStringLiteral("OnClick"), QStringLiteral("OtherClick")});
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(var("Clicks").toInt(), 0);
    EXPECT_EQ(var("Other").toInt(), 1);
    call("Restore");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(var("Clicks").toInt(), 1);
    EXPECT_EQ(var("Other").toInt(), 1);
    EXPECT_TRUE(call("NoHandler", {ref(button)}).toBool());
    EXPECT_TRUE(call("NoProc").toBool());
}

TEST_F(HostEventsTest, RestoreEventPutsBackAHandlerThatIsAnotherObjectsEvent)
{
    // The button's click runs the other button's click handler (set through the member
    // access of the bindings, not as a script procedure of its own).
    auto *other = new QPushButton(QStringLiteral("Diğer"), form.get());
    compile(QString::fromLatin1(kClickScript) + QString::fromLatin1(kSaveRestoreScript));
    call("Bind", {ref(other), QStringLiteral("OnClick"), QStringLiteral("OtherClick")});
    // The record points the button's OnClick at the other button's OnClick member, typed as an
    // event rather than as a script procedure.
    oyps::TOyCalcHelperEvent forward;
    forward.Obj = other;
    forward.HType = oyps::TValType::vtEvent;
    forward.MName = QStringLiteral("OnClick");
    // SetEventHandler returns false when it cannot install the record, which would make the rest
    // of the test meaningless.
    ASSERT_TRUE(oyps::SetEventHandler(button, QStringLiteral("OnClick"), &forward));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(var("Other").toInt(), 1);

    // Traced: the forwarded click made Other 1; after Save and rebinding to Clicked, a click makes
    // Clicks 1. Restore puts the forwarding back, so the last click reaches OtherClick again and
    // makes Other 2.
    call("Save", {ref(button)});
    call("Bind", {ref(button), QStringLiteral("OnClick"), QStringLiteral("Clicked")});
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(var("Clicks").toInt(), 1);
    EXPECT_EQ(var("Other").toInt(), 1);
    call("Restore");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(var("Clicks").toInt(), 1);
    EXPECT_EQ(var("Other").toInt(), 2);
}

// ExecNotifyEvent is true for an event the object has, even with no handler assigned, and false
// for an event it lacks. A bound handler runs with the host as Sender, so SenderWasNil stays
// false.
TEST_F(HostEventsTest, ExecNotifyEventRunsTheHandlerWithTheHostAsSender)
{
    compile(QString::fromLatin1(kClickScript) + QStringLiteral(
                "function Notify(B: TObject; E: string): Boolean; begin Result := ExecNotifyEvent(B, E); end;\n"));
    EXPECT_TRUE(call("Notify", {ref(button), QStringLiteral("OnClick")}).toBool());   // no handler yet
    EXPECT_EQ(var("Clicks").toInt(), 0);
    call("Bind", {ref(button), QStringLiteral("OnClick"), QStringLiteral("Clicked")});
    EXPECT_TRUE(call("Notify", {ref(button), QStringLiteral("OnClick")}).toBool());
    EXPECT_EQ(var("Clicks").toInt(), 1);
    EXPECT_FALSE(var("SenderWasNil").toBool());
    EXPECT_FALSE(call("Notify", {ref(button), QStringLiteral("OnNothing")}).toBool());
}

// ---- calls by name -------------------------------------------------------------------

TEST_F(HostEventsTest, ExecEventCallsProceduresSavedHandlersAndSwallowsTheirErrors)
{
    // With a nil object, ExecEvent calls a script routine by name with an open-array argument
    // list. A missing routine or one that raises gives Empty instead of reporting the error. A
    // saved event object from GetEvent can be called with a blank name and is freed afterwards.
    // With an object and an event name, ExecEvent runs the bound handler. Traced: Sum gives 2+3=5,
    // and the saved Sum gives 40+2=42.
    compile(QString::fromLatin1(kClickScript) + QStringLiteral(
                "function Sum(A, B: Integer): Integer; begin Result := A + B; end;\n"
                "function Fails(A: Integer): Integer; begin raise Exception.Create('kaput'); end;\n"
                "function CallSum: Variant; begin Result := ExecEvent(nil, 'Sum', [2, 3]); end;\n"
                "function CallMissing: Boolean; begin Result := VarIsEmpty(ExecEvent(nil, 'Missing', [])); end;\n"
                "function CallFails: Boolean; begin Result := VarIsEmpty(ExecEvent(nil, 'Fails', [1])); end;\n"
                "function CallSaved: Variant; var E: TObject; begin E := GetEvent(nil, 'Sum');\n"
                "  Result := ExecEvent(E, '', [40, 2]); E.Free; end;\n"
                "procedure CallButtonEvent(B: TObject); begin ExecEvent(B, 'OnClick', []); end;\n"));
    EXPECT_EQ(call("CallSum").toInt(), 5);
    EXPECT_TRUE(call("CallMissing").toBool());
    EXPECT_TRUE(call("CallFails").toBool());
    EXPECT_EQ(call("CallSaved").toInt(), 42);
    call("Bind", {ref(button), QStringLiteral("OnClick"), QStringLiteral("Clicked")});
    call("CallButtonEvent", {ref(button)});
    EXPECT_EQ(var("Clicks").toInt(), 1);
    // No entry here shows that the Fails raise was swallowed rather than passed to OnException.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// _Pobject turns the button into an integer wrapper number. When that number goes through
// ExecEvent, Take receives the button itself, and the wrapper is released after the call.
TEST_F(HostEventsTest, ExecEventHandsAWrappedObjectOverAsTheObjectAndUsesTheWrapperUp)
{
    compile(QStringLiteral("var Seen: TObject;\n"
                           "procedure Take(O: TObject); begin Seen := O; end;\n"
                           "function Pass(B: TObject): Integer; begin Result := _Pobject(B); ExecEvent(nil, 'Take', [Result]); end;\n"
                           "function SeenIs(B: TObject): Boolean; begin Result := Seen = B; end;\n"));
    const int wrapper = call("Pass", {ref(button)}).toInt();
    EXPECT_TRUE(call("SeenIs", {ref(button)}).toBool());
    // the wrapper is gone: its number stands for nothing now
    void *o = nullptr;
    uint32_t classId = 0;
    // find on the process-wide handle table returns false once the number is released.
    EXPECT_FALSE(pas::HandleTable::instance().find(static_cast<uint32_t>(wrapper), o, classId));
}

struct KindCase {
    int typeKind;   // ordinal of the script's TTypeKind
    pas::ReturnKind expected;
};

// ReturnKindOfTypeKind maps a type-kind ordinal to the kind in which ExecEvent1 reads a result.
// Several ordinals share String or Boolean, and 0, 12 and 13 all fall to Variant.
TEST(ExecEvent1Kinds, TypeKindsMapOntoResultKinds)
{
    const KindCase cases[] = {
        {1, pas::ReturnKind::Integer},  {16, pas::ReturnKind::Int64},  {4, pas::ReturnKind::Float},
        {2, pas::ReturnKind::String},   {5, pas::ReturnKind::String},  {10, pas::ReturnKind::String},
        {11, pas::ReturnKind::String},  {18, pas::ReturnKind::String}, {9, pas::ReturnKind::String},
        {7, pas::ReturnKind::Object},   {3, pas::ReturnKind::Boolean}, {22, pas::ReturnKind::Boolean},
        {12, pas::ReturnKind::Variant}, {0, pas::ReturnKind::Variant}, {13, pas::ReturnKind::Variant},
    };
    // Each failure prints the ordinal, so one loop covers every pair.
    for (const KindCase &k : cases)
        EXPECT_EQ(TOyPascalScript::ReturnKindOfTypeKind(k.typeKind), k.expected) << "kind " << k.typeKind;
}

// ExecEvent1 reads the called function's result in the kind given by its last argument; a Boolean,
// a text and a float are each checked to come back unchanged.
TEST_F(HostEventsTest, ExecEvent1ReadsTheResultInTheKindAsked)
{
    compile(QStringLiteral("function Flag: Boolean; begin Result := True; end;\n"
                           "function Text: string; begin Result := 'metin'; end;\n"
                           "function Half: Extended; begin Result := 2.5; end;\n"
                           "function AsBool: Boolean; begin Result := ExecEvent1(nil, 'Flag', [], tkBoolean); end;\n"
                           "function AsText: string; begin Result := ExecEvent1(nil, 'Text', [], tkUString); end;\n"
                           "function AsFloat: Extended; begin Result := ExecEvent1(nil, 'Half', [], tkFloat); end;\n"));
    EXPECT_TRUE(call("AsBool").toBool());
    EXPECT_EQ(call("AsText").toString(), QStringLiteral("metin"));
    EXPECT_DOUBLE_EQ(call("AsFloat").toDouble(), 2.5);
}

// ---- timers ----------------------------------------------------------------------------

const char *const kTimerScript = "var Ticks, Other: Integer;\n"
                                 "procedure Tick; begin Ticks := Ticks + 1; end;\n"
                                 "procedure Fails; begin raise Exception.Create('zamanlayici hatasi'); end;\n"
                                 "procedure Quiet; begin Abort; end;\n"
                                 "procedure Start(N: Integer; P: string); begin ExecTimerEvent(N, P); end;\n";

// ExecTimerEvent makes a QTimer child of the host that fires once after N ms, runs the named
// procedure and is then freed. The last check shows no second firing.
TEST_F(HostEventsTest, ATimerFiresOnceAndIsFreed)
{
    compile(QString::fromLatin1(kTimerScript));
    call("Start", {5, QStringLiteral("Tick")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return var("Ticks").toInt() == 1; }, kDeadlineMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->findChildren<QTimer *>().isEmpty(); }, kDeadlineMs));
    EXPECT_EQ(var("Ticks").toInt(), 1);
}

// A timer for a name the script lacks is still created at once, is freed after it fires and
// reports nothing.
TEST_F(HostEventsTest, ATimerForAMissingProcedureFiresOnceAndIsFreed)
{
    compile(QString::fromLatin1(kTimerScript));
    call("Start", {0, QStringLiteral("Missing")});
    ASSERT_EQ(host->findChildren<QTimer *>().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->findChildren<QTimer *>().isEmpty(); }, kDeadlineMs));
    EXPECT_TRUE(errors.isEmpty());
}

// A timer cannot fire before qWaitFor runs the event loop, so the recompile comes first. A result
// of 10 proves that the new compile's Tick ran against its own Ticks, which starts at zero.
TEST_F(HostEventsTest, ATimerLooksItsProcedureUpWhenItFires)
{
    compile(QString::fromLatin1(kTimerScript));
    call("Start", {5, QStringLiteral("Tick")});
    compile(QStringLiteral("var Ticks: Integer;\nprocedure Tick; begin Ticks := Ticks + 10; end;"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return var("Ticks").toInt() == 10; }, kDeadlineMs));
}

// The timer is a child of the host, so deleting the host deletes it at once. Processing events
// afterwards checks that no firing is left pending.
TEST_F(HostEventsTest, ATimerDiesWithItsHost)
{
    compile(QString::fromLatin1(kTimerScript));
    call("Start", {0, QStringLiteral("Tick")});
    QPointer<QTimer> timer = host->findChild<QTimer *>();
    ASSERT_TRUE(timer);
    delete host;
    host = nullptr;
    EXPECT_FALSE(timer);
    QCoreApplication::processEvents();
}

// Quiet calls Abort, Fails raises and Tick counts; Tick, started last, serves as a marker. One
// error text is expected, from Fails, and the Abort adds none.
TEST_F(HostEventsTest, ATimerErrorGoesToOnExceptionAndAnAbortIsSilent)
{
    compile(QString::fromLatin1(kTimerScript));
    call("Start", {0, QStringLiteral("Quiet")});
    call("Start", {0, QStringLiteral("Fails")});
    call("Start", {0, QStringLiteral("Tick")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return var("Ticks").toInt() == 1; }, kDeadlineMs));
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("zamanlayici hatasi")));
}

// With OnException cleared, the error text is written to an Error.Log below the temporary folder
// instead.
TEST_F(HostEventsTest, WithoutAnExceptionHandlerATimerErrorIsLoggedToErrorLog)
{
    host->OnException = nullptr;
    compile(QString::fromLatin1(kTimerScript));
    call("Start", {0, QStringLiteral("Fails")});
    call("Start", {0, QStringLiteral("Tick")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return var("Ticks").toInt() == 1; }, kDeadlineMs));
    const QString log = errorLogs();
    EXPECT_TRUE(log.contains(QStringLiteral("zamanlayici hatasi"))) << log.toStdString();
}

TEST_F(HostEventsTest, AnAbortOfAHostRoutineInATimerEndsItSilently)
{
    QStringList shown;
    // the message is taken by the hook; the exit check itself goes on to its abort
    genel->SetOnMessageHook([&](bool &accept, TMesajHookType kind, const QString &text, int &) {
        // Only calls whose kind is not mhtMesajBilgiExit are accepted and recorded; the test
        // expects exactly one such call, carrying the message text.
        accept = kind != mhtMesajBilgiExit;
        if (accept)
            shown << text;
    });
    // Ticks := 99 never runs because the abort ends Stops. Ticks reaches 1 only through Tick, and
    // the abort reports no error.
    compile(QString::fromLatin1(kTimerScript) + QStringLiteral(
                "procedure Stops; begin MesajBilgiExit(True, 'Kayıt seçiniz.', nil); Ticks := 99; end;\n"));
    call("Start", {0, QStringLiteral("Stops")});
    call("Start", {0, QStringLiteral("Tick")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return var("Ticks").toInt() == 1; }, kDeadlineMs)) << var("Ticks").toInt();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Kayıt seçiniz.")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// ---- the hidden window's messages ------------------------------------------------------

const char *const kMessageScript = "var Calls: Integer; Senders: string;\n"
                                   "procedure Deferred(Sender: TObject); begin Calls := Calls + 1;\n"
                                   "  if Sender = nil then Senders := Senders + 'nil;' else Senders := Senders + 'obj;'; end;\n"
                                   "procedure Post(P: string; S: TObject); begin PostMessageCalcEvent(P, S); end;\n"
                                   "function Win: Integer; begin Result := Handle; end;\n"
                                   "function Send(H, M, W, L: Integer): Integer; begin Result := SendMessage(H, M, W, L); end;\n"
                                   "function PostTo(H, M, W, L: Integer): Integer; begin Result := PostMessage(H, M, W, L); end;\n"
                                   "procedure FreeBase; begin FreeMessageBaseComponent; end;\n";

// PostMessageCalcEvent queues a call to the named procedure with the given sender. Two posts for
// Deferred run twice, in posting order, each with its own sender, giving "obj;nil;"; the post for
// Missing runs nothing.
TEST_F(HostEventsTest, PostMessageCalcEventTwiceCallsTwiceEachWithItsSender)
{
    compile(QString::fromLatin1(kMessageScript));
    call("Post", {QStringLiteral("Deferred"), ref(button)});
    call("Post", {QStringLiteral("Deferred"), QVariant()});
    call("Post", {QStringLiteral("Missing"), ref(button)});
    EXPECT_EQ(var("Calls").toInt(), 0);   // after the current event only
    ASSERT_TRUE(QTest::qWaitFor([&] { return var("Calls").toInt() == 2; }, kDeadlineMs));
    EXPECT_EQ(var("Senders").toString(), QStringLiteral("obj;nil;"));
}

// Handle returns the host's hidden window number, the same on every call.
TEST_F(HostEventsTest, AForgedCallMessageDoesNothing)
{
    compile(QString::fromLatin1(kMessageScript));
    const int win = call("Win").toInt();
    ASSERT_GT(win, 0);
    EXPECT_EQ(call("Win").toInt(), win);
    // kind 2 with ids the host never handed out
    for (int id : {0, 1, 7, 0x7fffffff, -1})
        call("Send", {win, 5142, id, 2});
    QCoreApplication::processEvents();
    EXPECT_EQ(var("Calls").toInt(), 0);
    EXPECT_TRUE(errors.isEmpty());
}

// The first post belongs to a compile that is then replaced, and the second host's post outlives
// the host itself; neither may run. Only the marker runs, so Calls is exactly 1 and Senders is
// "obj;".
TEST_F(HostEventsTest, PendingCallsOfARecompiledScriptOrAGoneHostDoNothing)
{
    compile(QString::fromLatin1(kMessageScript));
    call("Post", {QStringLiteral("Deferred"), QVariant()});
    compile(QString::fromLatin1(kMessageScript));
    TOyPascalScript *second = newHost(QStringLiteral("Second"));
    compile(second, QString::fromLatin1(kMessageScript));
    call(second, "Post", {QStringLiteral("Deferred"), QVariant()});
    delete second;
    call("Post", {QStringLiteral("Deferred"), ref(button)});   // a marker that runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return var("Calls").toInt() >= 1; }, kDeadlineMs));
    EXPECT_EQ(var("Calls").toInt(), 1);
    EXPECT_EQ(var("Senders").toString(), QStringLiteral("obj;"));
}

// Kind 3 hands the third argument to WMessage. SendMessage returns 1 after the hook has run, and
// PostMessage returns 1 with the hook running later. Kind 9 reaches nothing, so values ends as 77
// and 78.
TEST_F(HostEventsTest, KindThreeReachesWMessageSentOrPostedAndOtherKindsDoNothing)
{
    QList<int> values;
    host->WMessage = [&](int v) { values << v; };
    compile(QString::fromLatin1(kMessageScript));
    const int win = call("Win").toInt();
    EXPECT_EQ(call("Send", {win, 5142, 77, 3}).toInt(), 1);
    EXPECT_EQ(values, QList<int>{77});   // sent: handled before SendMessage returns
    EXPECT_EQ(call("PostTo", {win, 5142, 78, 3}).toInt(), 1);
    call("Send", {win, 5142, 79, 9});
    ASSERT_TRUE(QTest::qWaitFor([&] { return values.size() == 2; }, kDeadlineMs));
    EXPECT_EQ(values, (QList<int>{77, 78}));
}

// A platform::Abort from the hook reports nothing, while a std::runtime_error reaches OnException
// with its text; SendMessage still answers 1 both times.
TEST_F(HostEventsTest, AnErrorOfTheMessageHookGoesToOnExceptionAndAnAbortIsSilent)
{
    host->WMessage = [](int v) {
        if (v == 1)
            platform::Abort();
        throw std::runtime_error("ileti kancasi bozuk");
    };
    compile(QString::fromLatin1(kMessageScript));
    const int win = call("Win").toInt();
    EXPECT_EQ(call("Send", {win, 5142, 1, 3}).toInt(), 1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(call("Send", {win, 5142, 2, 3}).toInt(), 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("ileti kancasi bozuk")));
}

// The host is a child of a separate widget it uses as its base component. FreeBaseComponent leaves
// the widget alive when the call returns and frees it once events run, and the host goes with it
// as a child.
TEST_F(HostEventsTest, KindOneFreesTheBaseComponentLater)
{
    auto *base = new QWidget;
    QPointer<QWidget> watch(base);
    TOyPascalScript *owned = new TOyPascalScript(base);
    QPointer<TOyPascalScript> hostWatch(owned);
    owned->SetComponent(genel.get(), base);
    compile(owned, QString::fromLatin1(kMessageScript));
    call(owned, "FreeBase");
    EXPECT_TRUE(watch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch; }, kDeadlineMs));
    EXPECT_FALSE(hostWatch);
}

// Label, window handle and message number of one case that must be refused.
struct BadHandleCase {
    const char *what;
    qint64 handle;
    int msg;
};

// Both Send and PostTo answer 0 for a nil, negative or never-issued handle, and for messages 64536
// or -1 sent to a valid window.
TEST_F(HostEventsTest, MessagesToUnknownHandlesOrPastTheRangeAnswerZero)
{
    compile(QString::fromLatin1(kMessageScript));
    const int win = call("Win").toInt();
    const BadHandleCase cases[] = {
        {"nil", 0, 5142}, {"negative", -5, 5142}, {"never handed out", 0x7ffffff0, 5142},
        {"a message past 64535", win, 64536}, {"a negative message", win, -1},
    };
    for (const BadHandleCase &c : cases) {
        EXPECT_EQ(call("Send", {c.handle, c.msg, 1, 3}).toInt(), 0) << c.what;
        EXPECT_EQ(call("PostTo", {c.handle, c.msg, 1, 3}).toInt(), 0) << c.what;
    }
}

// Message 16 as used here closes a widget of this process given its handle number. Posted, it
// closes the form later; sent, it closes the other widget before Send returns.
TEST_F(HostEventsTest, CloseMessageClosesAWindowOfThisProcess)
{
    compile(QString::fromLatin1(kMessageScript));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(call("PostTo", {handleOf(form.get()), 16, 0, 0}).toInt(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, kDeadlineMs));
    auto other = std::make_unique<QWidget>();
    other->show();
    EXPECT_EQ(call("Send", {handleOf(other.get()), 16, 0, 0}).toInt(), 1);
    EXPECT_FALSE(other->isVisible());
}

// FindWindowMessage posts the message to a visible window of this process whose title matches. It
// is false while the dialog is still hidden and for a title nothing has; both the dialog and the
// message box are found and later closed.
TEST_F(HostEventsTest, FindWindowMessagePostsToOurVisibleDialogByTitle)
{
    compile(QStringLiteral("function Find(T: string; M: Cardinal): Boolean; begin Result := FindWindowMessage(T, M); end;"));
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Ayarlar"));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Bilgi"), QStringLiteral("Kayıt bitti"));
    box.setModal(false);
    EXPECT_FALSE(call("Find", {QStringLiteral("Ayarlar"), 16}).toBool());   // not shown yet
    dialog.show();
    box.show();
    EXPECT_TRUE(call("Find", {QStringLiteral("Ayarlar"), 16}).toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, kDeadlineMs));
    EXPECT_TRUE(call("Find", {QStringLiteral("Bilgi"), 16}).toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box.isVisible(); }, kDeadlineMs));
    EXPECT_FALSE(call("Find", {QStringLiteral("Yok"), 16}).toBool());
}

// ---- messages between hosts ------------------------------------------------------------

const char *const kReceiver = "var Got: string;\n"
                              "procedure ScriptMessage(ASenderClassName: string; AMessage: string; AParam: Int64; AObject: TObject);\n"
                              "begin Got := Got + ASenderClassName + ':' + AMessage + ':' + IntToStr(AParam) + ';'; end;\n"
                              "function Send(R, M: string; P: Integer): Integer; begin Result := SendScriptMessage(R, M, P, nil); end;\n";

// A named receiver matches by unique ID whatever its case, so "Beta" reaches "beta". An empty name
// reaches every other host that has ScriptMessage, never the sender, and the result counts the
// hosts reached. Traced: First to all gives 2, to Beta gives 1 and to nobody gives 0. Beta to all
// gives 1, because First has no ScriptMessage.
TEST_F(HostEventsTest, SendScriptMessageReachesOtherHostsByUniqueIDOrAll)
{
    compile(QStringLiteral("function Send(R, M: string; P: Integer): Integer; begin Result := SendScriptMessage(R, M, P, nil); end;"));
    TOyPascalScript *beta = newHost(QStringLiteral("beta"));
    TOyPascalScript *gamma = newHost(QStringLiteral("Gamma"));
    compile(beta, QString::fromLatin1(kReceiver));
    compile(gamma, QString::fromLatin1(kReceiver));

    EXPECT_EQ(call("Send", {QString(), QStringLiteral("hepsi"), 5}).toInt(), 2);
    EXPECT_EQ(call("Send", {QStringLiteral("Beta"), QStringLiteral("tek"), 6}).toInt(), 1);
    EXPECT_EQ(call("Send", {QStringLiteral("nobody"), QStringLiteral("yok"), 7}).toInt(), 0);
    EXPECT_EQ(call(beta, "Send", {QString(), QStringLiteral("geri"), 8}).toInt(), 1);   // never to itself; First has none

    EXPECT_EQ(var(beta, "Got").toString(), QStringLiteral("FIRST:hepsi:5;FIRST:tek:6;"));
    EXPECT_EQ(var(gamma, "Got").toString(), QStringLiteral("FIRST:hepsi:5;BETA:geri:8;"));
}

// Beta's receiver sends a kind-3 message whose hook, running synchronously, frees Gamma and makes
// and compiles a host named Late mid-broadcast. The send counts only Beta, skips the freed Gamma
// and never reaches Late.
TEST_F(HostEventsTest, SendScriptMessageSkipsHostsFreedByAReceiver)
{
    compile(QStringLiteral("function Send: Integer; begin Result := SendScriptMessage('', 'x', 1, nil); end;"));
    TOyPascalScript *beta = newHost(QStringLiteral("Beta"));
    QPointer<TOyPascalScript> gamma = newHost(QStringLiteral("Gamma"));
    // Beta's receiver frees Gamma and makes a new host while the message goes round
    compile(beta, QString::fromLatin1(
        "var Got: string;\n"
        "procedure ScriptMessage(ASenderClassName: string; AMessage: string; AParam: Int64; AObject: TObject);\n"
        "begin Got := Got + AMessage; SendMessage(Handle, 5142, 1, 3); end;\n"));
    TOyPascalScript *late = nullptr;
    beta->WMessage = [&](int) {
        delete gamma.data();
        late = newHost(QStringLiteral("Late"));
        compile(late, QString::fromLatin1(kReceiver));
    };
    compile(gamma, QString::fromLatin1(kReceiver));
    EXPECT_EQ(call("Send").toInt(), 1);
    EXPECT_FALSE(gamma);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(var(late, "Got").toString(), QString());
    EXPECT_EQ(var(beta, "Got").toString(), QStringLiteral("x"));
}

// Beta's receiver frees Beta through the hook and then raises. The error goes to an Error.Log, not
// to First's handler.
TEST_F(HostEventsTest, AReceiverThatFreesItsOwnHostAndThenFailsIsReportedWithoutIt)
{
    compile(QStringLiteral("function Send: Integer; begin Result := SendScriptMessage('', 'x', 1, nil); end;"));
    QPointer<TOyPascalScript> beta = newHost(QStringLiteral("Beta"));
    compile(beta, QString::fromLatin1(
        "procedure ScriptMessage(ASenderClassName: string; AMessage: string; AParam: Int64; AObject: TObject);\n"
        "begin SendMessage(Handle, 5142, 1, 3); raise Exception.Create('kendi sahibi gitti'); end;\n"));
    beta->WMessage = [&](int) { delete beta.data(); };
    // with its host gone the error is logged as one of no host (no display: no box)
    EXPECT_EQ(call("Send").toInt(), 1);
    EXPECT_FALSE(beta);
    const QString log = errorLogs();
    EXPECT_TRUE(log.contains(QLatin1String("kendi sahibi gitti"))) << log.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// ---- the shared store ------------------------------------------------------------------

const char *const kStoreScript =
    "function Add(K, V: Variant): Integer; begin Result := GlobalStoreAdd(K, V, nil); end;\n"
    "function AddObj(K: Variant; O: TObject): Integer; begin Result := GlobalStoreAdd(K, 0, O); end;\n"
    "function Has(K: Variant): Boolean; begin Result := GlobalStoreExists(K); end;\n"
    "function Get(K: Variant): Variant; begin Result := GlobalStoreGetValue(K); end;\n"
    "function Missing(K: Variant): Boolean; begin Result := VarIsEmpty(GlobalStoreGetValue(K)); end;\n"
    "function ObjIsNil(K: Variant): Boolean; begin Result := GlobalStoreGetObject(K) = nil; end;\n"
    "function Del(K: Variant): Boolean; begin Result := GlobalStoreDelete(K); end;\n"
    "procedure Clear; begin GlobalStoreClear; end;\n";

// The store lives as long as the process, so each test clears it after compiling the store script
// into the default host.
class SharedStoreTest : public HostEventsTest
{
protected:
    void SetUp() override
    {
        HostEventsTest::SetUp();
        compile(QString::fromLatin1(kStoreScript));
        call("Clear");
    }
};

// GlobalStoreAdd returns the entry's index. Traced: a gets 0 and b gets 1; re-adding a updates
// entry 0 in place; deleting a moves b to 0, so c gets 1.
TEST_F(SharedStoreTest, AddingAnEqualKeyUpdatesTheOneEntry)
{
    EXPECT_EQ(call("Add", {QStringLiteral("a"), 1}).toInt(), 0);
    EXPECT_EQ(call("Add", {QStringLiteral("b"), 2}).toInt(), 1);
    EXPECT_EQ(call("Add", {QStringLiteral("a"), QStringLiteral("ikinci")}).toInt(), 0);
    EXPECT_EQ(call("Get", {QStringLiteral("a")}).toString(), QStringLiteral("ikinci"));
    EXPECT_TRUE(call("Del", {QStringLiteral("a")}).toBool());
    EXPECT_FALSE(call("Has", {QStringLiteral("a")}).toBool());   // one entry only
    EXPECT_EQ(call("Add", {QStringLiteral("c"), 3}).toInt(), 1);  // after b
}

struct KeyCase {
    const char *what;
    QVariant stored, asked;
    bool same;
};

// Keys are compared like the script's variant equality: 7 matches "7" and 7.0, texts that differ
// in case differ, and "abc" does not match 1. The store is cleared before each case.
TEST_F(SharedStoreTest, KeysCompareAsTheScriptsEqualityOnVariants)
{
    const KeyCase cases[] = {
        {"equal integers", 7, 7, true},
        {"an integer and its text", 7, QStringLiteral("7"), true},
        {"an integer and a float of its value", 7, 7.0, true},
        {"texts differing in case", QStringLiteral("Anahtar"), QStringLiteral("anahtar"), false},
        {"a text that is no number and a number", QStringLiteral("abc"), 1, false},
        {"different numbers", 1, 2, false},
    };
    for (const KeyCase &c : cases) {
        call("Clear");
        call("Add", {c.stored, QStringLiteral("v")});
        EXPECT_EQ(call("Has", {c.asked}).toBool(), c.same) << c.what;
    }
}

// A missing key gives false from Has, an Empty value, a nil object and false from Delete, and
// leaves the existing entry alone; Clear then removes every entry.
TEST_F(SharedStoreTest, MissingKeysAnswerNothingAndDeleteLeavesTheStoreAlone)
{
    call("Add", {QStringLiteral("a"), 1});
    EXPECT_FALSE(call("Has", {QStringLiteral("z")}).toBool());
    EXPECT_TRUE(call("Missing", {QStringLiteral("z")}).toBool());
    EXPECT_TRUE(call("ObjIsNil", {QStringLiteral("z")}).toBool());
    EXPECT_FALSE(call("Del", {QStringLiteral("z")}).toBool());
    EXPECT_TRUE(call("Has", {QStringLiteral("a")}).toBool());
    call("Clear");
    EXPECT_FALSE(call("Has", {QStringLiteral("a")}).toBool());
}

// The entry keeps its key after its object is freed, but the object then reads back as nil.
TEST_F(SharedStoreTest, AFreedObjectReadsBackAsNil)
{
    auto *obj = new QWidget;
    call("AddObj", {QStringLiteral("w"), ref(obj)});
    EXPECT_FALSE(call("ObjIsNil", {QStringLiteral("w")}).toBool());
    delete obj;
    EXPECT_TRUE(call("ObjIsNil", {QStringLiteral("w")}).toBool());
    EXPECT_TRUE(call("Has", {QStringLiteral("w")}).toBool());
}

// A value and an object added by one host are read by another, and the value stays after the
// adding host is freed.
TEST_F(SharedStoreTest, TwoHostsShareOneStore)
{
    TOyPascalScript *other = newHost(QStringLiteral("Other"));
    compile(other, QString::fromLatin1(kStoreScript));
    call("Add", {QStringLiteral("ortak"), 42});
    call("AddObj", {QStringLiteral("form"), ref(button)});
    EXPECT_EQ(call(other, "Get", {QStringLiteral("ortak")}).toInt(), 42);
    EXPECT_FALSE(call(other, "ObjIsNil", {QStringLiteral("form")}).toBool());
    delete host;
    host = nullptr;
    EXPECT_EQ(call(other, "Get", {QStringLiteral("ortak")}).toInt(), 42);   // lives as long as the process
}

} // namespace
