// The engine as a host uses it: host routines and classes from declaration texts,
// script routines called by name, method pointers with variants, the exception rules,
// compile messages, host variables, handles, the preprocessor and library routines.

#include "HandleTable.h"
#include "PasFormat.h"
#include "PasRuntime.h"
#include "ScriptEngine.h"
#include "ThreadTestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QString>

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// "Script Hatası :" and a line break, written out byte by byte (UTF-8 of the dotless i).
const QByteArray kPrefixBytes("Script Hatas\xC4\xB1 :\r\n");
// The QString form of the prefix; script and host exception messages in these tests are expected
// to begin with exactly this text.
const QString kPrefix = QString::fromUtf8(kPrefixBytes);

// A host object the tests hand to scripts.
struct Counter {
    // Set by the constructor from its first argument; Describe, Tagged and the Name property read
    // it.
    QString name;
    // Starts at 0 and is changed by Increment, the Value property's setter and Stepped, so a fresh
    // counter's Stepped with its default gives 10.
    int value = 0;
    // The storage behind the indexed Items property; only indexes 0 to 2 are valid, and the
    // accessors raise ERangeError for any other.
    std::vector<int> items{10, 20, 30};
    // Counts destructor calls across every Counter the scripts free; it is static, so a test that
    // checks it resets it first.
    static int destroyed;
};
int Counter::destroyed = 0;

// Registers TCounter with a constructor, methods, properties and a destructor. Some tests call
// AddClass("TCounter") again after this to add methods, and their scripts then use both sets of
// members on one object.
void addCounterClass(pas::ScriptEngine &engine)
{
    engine.AddClass("TCounter")
        .Constructor("constructor Create(const AName: string);",
                     [](pas::HostCall &c) {
                         // The host allocates the object and the script holds it; it is deleted
                         // only by the Destructor below, when the script calls Free.
                         auto *obj = new Counter;
                         // Str(0) is the constructor's first declared parameter, AName.
                         obj->name = c.Str(0);
                         // Pairs the new object with the class the script called Create on, which
                         // is how later calls find their methods for it.
                         c.ReturnObj({obj, c.SelfClass()});
                     })
        .Method("procedure Increment(By: Integer);", [](pas::HostCall &c) { c.SelfAs<Counter>()->value += static_cast<int>(c.Int(0)); })
        .Method("function Describe: string;",
                [](pas::HostCall &c) {
                    // SelfAs casts the object the method was called on; it is only correct for
                    // objects this class's constructor made.
                    auto *o = c.SelfAs<Counter>();
                    // Joins the name and the value with '=', e.g. name 'hits' and value 8 give
                    // "hits=8".
                    c.ReturnStr(o->name + QLatin1Char('=') + QString::number(o->value));
                })
        .Method("function Where: string;",
                [](pas::HostCall &c) {
                    // Reports which declared class and method the engine is dispatching at this
                    // moment; for this method the test expects "TCounter.Where".
                    const pas::ExternalCallInfo &call = pas::CurrentExternalCall();
                    c.ReturnStr(QString::fromStdString(call.sourceClass + "." + call.name));
                })
        .Property("Value", "Integer", [](pas::HostCall &c) { c.Return(c.SelfAs<Counter>()->value); },
                  [](pas::HostCall &c) { c.SelfAs<Counter>()->value = static_cast<int>(c.Int(0)); })
        .Property("Name", "string", [](pas::HostCall &c) { c.ReturnStr(c.SelfAs<Counter>()->name); })
        .Property("Items", "Integer Integer",
                  [](pas::HostCall &c) {
                      // Getter of Items, and of c[i] through the default property.
                      auto *o = c.SelfAs<Counter>();
                      // The cast to size_t turns a negative script index into a huge number, so
                      // the single check below rejects negatives as well as indexes past the end.
                      size_t i = static_cast<size_t>(c.Int(0));
                      if (i >= o->items.size())
                          throw pas::ScriptException(QStringLiteral("ERangeError"), QStringLiteral("List index out of bounds"));
                      // Return converts the stored int to the property's declared Integer.
                      c.Return(o->items[i]);
                  },
                  [](pas::HostCall &c) {
                      // Setter of Items: for an indexed property the index arrives first and the
                      // new value after it.
                      auto *o = c.SelfAs<Counter>();
                      size_t i = static_cast<size_t>(c.Int(0));
                      // The same bound check as the getter, so a write never grows or corrupts the
                      // vector.
                      if (i >= o->items.size())
                          throw pas::ScriptException(QStringLiteral("ERangeError"), QStringLiteral("List index out of bounds"));
                      // Int(1) is the value being assigned, e.g. c[1] := 40 stores 40 in items[1].
                      o->items[i] = static_cast<int>(c.Int(1));
                  })
        .DefaultProperty("Items")
        .Destructor([](pas::HostCall &c) {
            // Counted before the delete, so HostClassPropertiesMethodsAndDefaultProperty can see
            // that Free reached the host exactly once.
            ++Counter::destroyed;
            // After this the script's reference is dangling; the script must not use the object
            // once it has called Free.
            delete c.SelfAs<Counter>();
        });
}

// Replaces the whole script text, so one engine can be compiled again with new declarations, and
// adds the empty main block the host always supplies. A script with its own main block then has
// two and fails to compile. The result is Compile's; the messages are read from CompilerErrorText.
bool compileScript(pas::ScriptEngine &engine, const QString &declarations)
{
    // Without the clear, the new text would follow the previous script and its BEGIN END. lines.
    engine.Script().clear();
    // Each << adds one line, so the declarations keep their own row numbers and the main block
    // comes after them.
    engine.Script() << declarations << QStringLiteral("BEGIN") << QStringLiteral("END.");
    return engine.Compile();
}

// Compiles the declarations with an empty main block, runs it, then calls the script's
// function Run; a compile or run error fails the test and gives an empty text.
QString runScript(pas::ScriptEngine &engine, const QString &declarations)
{
    // The failure is recorded but the helper returns normally, so the caller's comparison with an
    // empty text fails as well and names the expected output.
    if (!compileScript(engine, declarations)) {
        ADD_FAILURE() << engine.CompilerErrorText().toStdString();
        return {};
    }
    // Execute runs the main block, which also initialises the script's global variables before Run
    // is called.
    if (!engine.Execute()) {
        ADD_FAILURE() << engine.ExecErrorText().toStdString();
        return {};
    }
    // The result is converted to text whatever Run's declared type.
    return engine.GetProcMethod(QStringLiteral("Run")).Call({}).toString();
}

// Calls the script's Run(Which) for Which = 0, 1, ... in order (a case may build on the
// one before) and compares each result with its expected text.
void expectRunCases(pas::ScriptEngine &engine, std::initializer_list<const char *> expected)
{
    // Looked up once and reused, so every case runs in the same executor and script globals carry
    // over from one case to the next.
    pas::ScriptMethod run = engine.GetProcMethod(QStringLiteral("Run"));
    int which = 0;
    for (const char *e : expected) {
        // The case number is the only argument, e.g. Run(3) for the fourth expected text.
        EXPECT_EQ(run.Call({which}).toString(), QString::fromLatin1(e)) << "case " << which;
        ++which;
    }
}

// Host routines are declared from a Pascal heading and implemented by a lambda that reads its
// arguments by position.
TEST(ScriptEngineTest, HostFunctionFromDeclarationText)
{
    pas::ScriptEngine engine;
    // Int(0) and Int(1) are A and B in the order the heading declares them.
    engine.AddFunction("function AddTwo(A, B: Integer): Integer;", [](pas::HostCall &c) { c.Return(c.Int(0) + c.Int(1)); });
    // Greet('Ana', 2) gives "hi " twice and then the name: "hi hi Ana".
    engine.AddFunction("function Greet(const Name: string; Times: Byte): string;",
                       [](pas::HostCall &c) { c.ReturnStr(QStringLiteral("hi ").repeated(static_cast<int>(c.Int(1))) + c.Str(0)); });
    // SetInt writes back through the var parameter, so the script's x goes from 21 to 42.
    engine.AddFunction("procedure Twice(var X: Int64);", [](pas::HostCall &c) { c.SetInt(0, c.Int(0) * 2); });
    ASSERT_TRUE(compileScript(engine, QStringLiteral(
        "function Run: string;\n"
        "var x: Int64;\n"
        "begin\n"
        "  x := 21; Twice(x);\n"
        "  Result := Greet('Ana', 2) + ' ' + IntToStr(AddTwo(40, 2)) + ' ' + IntToStr(x);\n"
        "end;")))
        << engine.CompilerErrorText().toStdString();
    ASSERT_TRUE(engine.Execute());
    // The routine is declared as Run but looked up as "run": the lookup ignores case.
    EXPECT_EQ(engine.GetProcMethod(QStringLiteral("run")).Call({}).toString(), QStringLiteral("hi hi Ana 42 42"));
}

TEST(ScriptEngineTest, HostClassPropertiesMethodsAndDefaultProperty)
{
    // Reset because other tests free counters too and the count is static.
    Counter::destroyed = 0;
    pas::ScriptEngine engine;
    addCounterClass(engine);
    // Trace: Value := 5 and Increment(3) make 8; items start {10, 20, 30}, so c[1] := c[0] +
    // c.Items[2] stores 10 + 30 = 40; Describe then gives "hits=8".
    EXPECT_EQ(runScript(engine, QStringLiteral(
        "function Run: string;\n"
        "var c: TCounter;\n"
        "begin\n"
        "  c := TCounter.Create('hits');\n"
        "  try\n"
        "    c.Value := 5;\n"
        "    c.Increment(3);\n"
        "    c[1] := c[0] + c.Items[2];\n"
        "    Result := c.Describe + ' ' + c.Name + ' ' + IntToStr(c[1]) + ' ' + c.Where;\n"
        "  finally\n"
        "    c.Free;\n"
        "  end;\n"
        "end;")), QStringLiteral("hits=8 hits 40 TCounter.Where"));
    // The single c.Free in the finally block reached the host's destructor exactly once.
    EXPECT_EQ(Counter::destroyed, 1);
}

// Host calls into a script routine by name, with arguments of several types and with var and out
// parameters.
TEST(ScriptEngineTest, ScriptRoutineCalledByNameWithArgumentsAndResult)
{
    pas::ScriptEngine engine;
    ASSERT_TRUE(compileScript(engine, QStringLiteral(
        "var Calls: Integer;\n"
        "function Combine(A: Integer; const S: string; X: Double; Flag: Boolean): string;\n"
        "begin\n"
        "  Inc(Calls);\n"
        "  if Flag then Result := S + IntToStr(A) + Format('%.1f', [X]) else Result := 'off';\n"
        "end;\n"
        "procedure Bump(var N: Integer; out Doubled: Integer);\n"
        "begin\n"
        "  N := N + 1; Doubled := N * 2;\n"
        "end;")));
    ASSERT_TRUE(engine.Execute());
    // A ScriptMethod found by name can be called any number of times while the executor holds the
    // compiled script.
    pas::ScriptMethod m = engine.GetProcMethod(QStringLiteral("Combine"));
    ASSERT_TRUE(m.IsAssigned());
    // Format writes the locale's decimal separator
    EXPECT_EQ(m.Call({7, QStringLiteral("n="), 2.25, true}).toString(),
              QStringLiteral("n=72") + QChar(pas::ScriptFormatSettings().DecimalSeparator) + u'3');
    EXPECT_EQ(m.Call({7, QStringLiteral("n="), 2.25, false}).toString(), QStringLiteral("off"));
    // Calls is raised on both calls, whatever Flag was, so it reads 2.
    EXPECT_EQ(engine.Exec()->GetVariable("Calls").toInt(), 2);
    // The list is passed by reference: the var and out parameters are written back into it.
    QVariantList args{41, 0};
    // ReturnKind::None because Bump is a procedure; Bump(41) makes N 42 and Doubled 84.
    engine.GetProcMethod(QStringLiteral("Bump")).Call(args, pas::ReturnKind::None);
    EXPECT_EQ(args[0].toInt(), 42);
    EXPECT_EQ(args[1].toInt(), 84);
    // A name that does not exist gives an unassigned method rather than an exception.
    EXPECT_FALSE(engine.GetProcMethod(QStringLiteral("Missing")).IsAssigned());
}

// Variant parameters take whatever the host passes, and the return kind asks for the result
// converted to a given type.
TEST(ScriptEngineTest, MethodPointerWithVariantArgumentsAndReturnKinds)
{
    pas::ScriptEngine engine;
    ASSERT_TRUE(compileScript(engine, QStringLiteral(
        "function Sum3(A, B, C: Variant): Variant;\n"
        "begin\n"
        "  Result := A + B + C;\n"
        "end;\n"
        "function IsBig(V: Variant): Boolean;\n"
        "begin\n"
        "  Result := V > 100;\n"
        "end;")));
    ASSERT_TRUE(engine.Execute());
    pas::ScriptMethod sum = engine.GetProcMethod(QStringLiteral("Sum3"));
    // 1 + 2.5 is 3.5, and adding the text '3' to that number converts it, giving 6.5.
    EXPECT_DOUBLE_EQ(sum.Call({1, 2.5, QStringLiteral("3")}).toDouble(), 6.5);
    // With only texts the same + joins them: "abc".
    EXPECT_EQ(sum.Call({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}).toString(), QStringLiteral("abc"));
    // The sum is 6 and ReturnKind::String converts it to "6".
    EXPECT_EQ(sum.Call({1, 2, 3}, pas::ReturnKind::String).toString(), QStringLiteral("6"));
    pas::ScriptMethod big = engine.GetProcMethod(QStringLiteral("IsBig"));
    // ReturnKind::Boolean gives a bool QVariant, so the comparison is with QVariant(true) itself.
    EXPECT_EQ(big.Call({500}, pas::ReturnKind::Boolean), QVariant(true));
    EXPECT_EQ(big.Call({5}, pas::ReturnKind::Boolean), QVariant(false));
}

TEST(ScriptEngineTest, HostExceptionReachesScriptWithPrefixAndItsClass)
{
    pas::ScriptEngine engine;
    // Kind 1 throws an exception of a named script class; any other kind throws a plain C++
    // exception.
    engine.AddFunction("procedure Fail(Kind: Integer);", [](pas::HostCall &c) {
        if (c.Int(0) == 1)
            throw pas::ScriptException(QStringLiteral("EConvertError"), QStringLiteral("bad number"));
        // A std::runtime_error has no script class, so the script sees it as Exception (see the
        // second expectation below).
        throw std::runtime_error("disk full");
    });
    ASSERT_TRUE(compileScript(engine, QStringLiteral(
        "function Try1(Kind: Integer): string;\n"
        "begin\n"
        "  try\n"
        "    Fail(Kind);\n"
        "    Result := 'no error';\n"
        "  except\n"
        "    on E: EConvertError do Result := 'convert|' + E.Message;\n"
        "    on E: Exception do Result := E.ClassName + '|' + E.Message;\n"
        "  end;\n"
        "end;")));
    ASSERT_TRUE(engine.Execute());
    pas::ScriptMethod m = engine.GetProcMethod(QStringLiteral("Try1"));
    // The handler for EConvertError is chosen, and even this named exception's message carries the
    // prefix.
    EXPECT_EQ(m.Call({1}).toString(), QStringLiteral("convert|") + kPrefix + QStringLiteral("bad number"));
    EXPECT_EQ(m.Call({2}).toString(), QStringLiteral("Exception|") + kPrefix + QStringLiteral("disk full"));
}

// SetReportHostErrors switches off the report of the host exception thrown by the current call
// only.
TEST(ScriptEngineTest, SwitchDropsTheHostErrorOfOneCall)
{
    pas::ScriptEngine engine;
    engine.AddFunction("function Quiet(Drop: Boolean): Integer;", [](pas::HostCall &c) {
        // Quiet(True) switches reporting off before its throw, so that throw is dropped and the
        // script goes on; Quiet(False) leaves it on and the script catches it.
        pas::SetReportHostErrors(!c.Bool(0));
        throw std::runtime_error("ignored or not");
    });
    EXPECT_EQ(runScript(engine, QStringLiteral(
        "function Run: string;\n"
        "begin\n"
        "  Quiet(True);\n"
        "  Result := 'went on';\n"
        "  try Quiet(False); except on E: Exception do Result := Result + ', then caught'; end;\n"
        "end;")), QStringLiteral("went on, then caught"));
    // After the calls the switch is on again: dropping lasts for one call.
    EXPECT_TRUE(pas::ReportHostErrors());
}

TEST(ScriptEngineTest, MethodPointerErrorRules)
{
    pas::ScriptEngine engine;
    // Throws from a host routine; CallsHost reaches it from script code.
    engine.AddFunction("procedure HostFails;", [](pas::HostCall &) { throw std::runtime_error("host says no"); });
    addCounterClass(engine);
    // One routine per way a script call can end: a raised exception, Abort, an engine error, a
    // host error and a call on nil.
    ASSERT_TRUE(compileScript(engine, QStringLiteral(
        "procedure Raises; begin raise Exception.Create('scripted'); end;\n"
        "procedure Aborts; begin Abort; end;\n"
        "procedure Divides; var z: Integer; begin z := 0; z := 5 div z; end;\n"
        "procedure CallsHost; begin HostFails; end;\n"
        "procedure UsesNil; var c: TCounter; begin c := nil; c.Increment(1); end;")));
    ASSERT_TRUE(engine.Execute());
    // a raised exception comes back to the host with the prefix
    try {
        // A script exception not handled inside the script comes out of Call as a ScriptException.
        engine.GetProcMethod(QStringLiteral("Raises")).Call({});
        ADD_FAILURE() << "no exception";
    } catch (const pas::ScriptException &e) {
        EXPECT_EQ(e.message(), kPrefix + QStringLiteral("scripted"));
        EXPECT_EQ(e.className(), QStringLiteral("Exception"));
    }
    // a host exception already has its prefix: it is not given a second one
    try {
        // The host's error passed through the script and back out, still with a single prefix.
        engine.GetProcMethod(QStringLiteral("CallsHost")).Call({});
        ADD_FAILURE() << "no exception";
    } catch (const pas::ScriptException &e) {
        EXPECT_EQ(e.message(), kPrefix + QStringLiteral("host says no"));
    }
    // the abort ends silently
    EXPECT_NO_THROW(engine.GetProcMethod(QStringLiteral("Aborts")).Call({}));
    // engine errors: the engine's exception without a handler, the handler with one
    EXPECT_THROW(engine.GetProcMethod(QStringLiteral("Divides")).Call({}), pas::ScriptRuntimeError);
    QStringList seen;
    // Once a handler is set, engine errors go to it as text and Call returns normally.
    engine.OnException = [&](const QString &text) { seen << text; };
    EXPECT_NO_THROW(engine.GetProcMethod(QStringLiteral("Divides")).Call({}));
    EXPECT_NO_THROW(engine.GetProcMethod(QStringLiteral("UsesNil")).Call({}));
    // Exactly one report per failed call: division by zero and the call on nil.
    ASSERT_EQ(seen.size(), 2);
    // The handler's text has no prefix; the prefix belongs to exceptions raised by the script or
    // the host.
    EXPECT_EQ(seen[0], QStringLiteral("Division by zero"));
    EXPECT_TRUE(seen[1].contains(QStringLiteral("nil"))) << seen[1].toStdString();
}

// Compiling goes on after the first error, so both routines' errors are reported with their own
// positions.
TEST(ScriptEngineTest, TwoCompileErrorsWithRowsAndColumns)
{
    pas::ScriptEngine engine;
    // One string with embedded line breaks: procedure A takes rows 1 to 5 and procedure B rows 6
    // to 9.
    engine.Script() << QStringLiteral("procedure A;\nvar x: Integer;\nbegin\n  x := 'text';\nend;\n"
                                      "procedure B;\nbegin\n  y := 1;\nend;")
                    << QStringLiteral("BEGIN") << QStringLiteral("END.");
    EXPECT_FALSE(engine.Compile());
    std::vector<pas::CompilerMessage> errors;
    // Only errors are counted; warnings or hints in CompilerMessages would not change the count.
    for (const pas::CompilerMessage &m : engine.CompilerMessages())
        if (m.severity == pas::CompilerMessage::Severity::Error)
            errors.push_back(m);
    ASSERT_EQ(errors.size(), 2u) << engine.CompilerErrorText().toStdString();
    // Row 4 is "  x := 'text';" and column 5 is where ':=' begins, so the type error is placed at
    // the assignment.
    EXPECT_EQ(errors[0].where.row, 4u);
    EXPECT_EQ(errors[0].where.col, 5u);
    // Row 8 is "  y := 1;" and column 3 is the unknown y itself.
    EXPECT_EQ(errors[1].where.row, 8u);
    EXPECT_EQ(errors[1].where.col, 3u);
    EXPECT_NE(errors[1].text.find("Unknown identifier 'y'"), std::string::npos);
    // The two error texts are joined by a single CR LF, with none after the last.
    EXPECT_EQ(engine.CompilerErrorText().count(QStringLiteral("\r\n")), 1);
}

TEST(ScriptEngineTest, ScriptWithItsOwnMainBlockFailsBecauseTheHostAddsOne)
{
    pas::ScriptEngine engine;
    // The script ends with "end." and the helper adds BEGIN END. after it, so the compile must
    // fail.
    EXPECT_FALSE(compileScript(engine, QStringLiteral("var x: Integer;\nbegin\n  x := 1;\nend.")));
}

TEST(ScriptEngineTest, HostVariablesAndPointersToHostData)
{
    pas::ScriptEngine engine;
    // Bound below as the storage of the script's Shared, so script writes land in this variable.
    int32_t hostCounter = 40;
    // OnCompile declares the names when the script is compiled; OnExecute gives them their values
    // or storage before the run, so the compile must come first.
    engine.OnCompile = [](pas::ScriptEngine &, pas::Compiler &c) {
        c.AddRegisteredVariable("Greeting", "String");
        // A PTR variable has no storage of its own in the script; it reads and writes host memory
        // bound at execution.
        c.AddRegisteredPTRVariable("Shared", "Integer");
    };
    engine.OnExecute = [&](pas::ScriptEngine &, pas::Executor &x) {
        x.SetVariable("Greeting", QStringLiteral("merhaba"));
        // The base type must match the declared Integer; S32 matches int32_t.
        x.SetPointerToData("Shared", &hostCounter, pas::BaseType::S32);
    };
    ASSERT_TRUE(compileScript(engine, QStringLiteral(
        "var Seen: string;\n"
        "procedure Touch; begin Shared := Shared + 2; Seen := Greeting + '!'; end;")));
    ASSERT_TRUE(engine.Execute());
    // Touch adds 2 to Shared, which is hostCounter, so 40 becomes 42.
    engine.GetProcMethod(QStringLiteral("Touch")).Call({});
    EXPECT_EQ(hostCounter, 42);
    EXPECT_EQ(engine.Exec()->GetVariable("Seen").toString(), QStringLiteral("merhaba!"));
    // the base type must match the declared one
    EXPECT_FALSE(engine.Exec()->SetPointerToData("Shared", &hostCounter, pas::BaseType::Double));
}

TEST(ScriptEngineTest, ObjectsInIntegersUseHandlesAndStaleOnesAreErrors)
{
    pas::ScriptEngine engine;
    addCounterClass(engine);
    // The test owns the object; the script only borrows it through HostCounter.
    auto owned = std::make_unique<Counter>();
    owned->name = QStringLiteral("host");
    Counter *raw = owned.get();
    engine.AddFunction("function HostCounter: TCounter;", [raw](pas::HostCall &c) {
        // The class is found through the executor, because the object was not created by a script
        // constructor.
        c.ReturnObj({raw, c.Exec().FindClass("TCounter")});
    });
    // Integer(HostCounter) turns the object into a number, and TCounter(i) turns the number back
    // into the object.
    ASSERT_TRUE(compileScript(engine, QStringLiteral(
        "function Through(n: Integer): string;\n"
        "var i: Integer;\n"
        "begin\n"
        "  if n = 0 then i := Integer(HostCounter) else i := n;\n"
        "  Result := TCounter(i).Name;\n"
        "end;\n"
        "function Handle: Integer; begin Result := Integer(HostCounter); end;")))
        << engine.CompilerErrorText().toStdString();
    ASSERT_TRUE(engine.Execute());
    pas::ScriptMethod through = engine.GetProcMethod(QStringLiteral("Through"));
    EXPECT_EQ(through.Call({0}).toString(), QStringLiteral("host"));
    // The number the script saw is a handle greater than zero, which the host can pass back in.
    int handle = engine.GetProcMethod(QStringLiteral("Handle")).Call({}).toInt();
    EXPECT_GT(handle, 0);
    // A handle that came back from the host still reaches the same object.
    EXPECT_EQ(through.Call({handle}).toString(), QStringLiteral("host"));
    // a made-up number and a forgotten object are errors of the script, not crashes
    EXPECT_THROW(through.Call({handle + 100000}), pas::ScriptRuntimeError);
    // ForgetObject drops the object from the handle table, so its old handle is stale even though
    // the object still exists.
    pas::ForgetObject(raw);
    EXPECT_THROW(through.Call({handle}), pas::ScriptRuntimeError);
}

TEST(ScriptEngineTest, PreprocessorDefinesAndBranches)
{
    // Each row gives the host's defines and the result expected from Run.
    struct Row {
        const char *name;
        std::set<std::string> defines;
        const char *expected;
    } rows[] = {
        {"nothing defined", {}, "no-debug,beta"},
        {"DEBUG from the host", {"DEBUG"}, "debug,beta"},
    };
    for (const Row &row : rows) {
        // A fresh engine per row, so a define from one row cannot reach the next.
        pas::ScriptEngine engine;
        // The host's defines are set before the compile, where the preprocessor reads them.
        engine.Defines() = row.defines;
        // BETA is defined in the script and undefined before the last IFDEF, so the text in that
        // branch is never compiled and cannot fail.
        ASSERT_TRUE(compileScript(engine, QStringLiteral(
            "{$DEFINE BETA}\n"
            "function Run: string;\n"
            "begin\n"
            "  {$IFDEF DEBUG} Result := 'debug'; {$ELSE} Result := 'no-debug'; {$ENDIF}\n"
            "  {$IFNDEF BETA} Result := Result + ',release'; {$ELSE} Result := Result + ',beta'; {$ENDIF}\n"
            "  {$UNDEF BETA}\n"
            "  {$IFDEF BETA} this is not compiled at all {$ENDIF}\n"
            "end;")))
            << row.name;
        ASSERT_TRUE(engine.Execute());
        EXPECT_EQ(engine.GetProcMethod(QStringLiteral("Run")).Call({}).toString(), QString::fromLatin1(row.expected)) << row.name;
    }
}

// nameHash rotates the hash left by 7 bits and adds each byte upper-cased; an empty name gives 0.
TEST(ScriptEngineTest, NameHashRotatesAndAddsUpperCasedBytes)
{
    // Each row pairs a name with its expected hash, worked out from the rule.
    struct Row {
        const char *name;
        uint32_t hash;
    } rows[] = {
        {"", 0u},
        {"A", 65u},
        {"ab", (65u << 7) + 66u},
        {"ABC", (((65u << 7) + 66u) << 7) + 67u},
        // five letters: the first byte has rotated past bit 31 and come round
        {"AAAAA", 0x183060C5u},
        {"aaaaa", 0x183060C5u},
    };
    // Trace for AAAAA: after four letters the hash is 0x083060C1; rotating it left by 7 moves its
    // top bits (0x4) to the bottom, giving 0x18306084, and adding 0x41 gives 0x183060C5.
    for (const Row &r : rows)
        EXPECT_EQ(pas::nameHash(r.name), r.hash) << r.name;
    // Names that differ only in case hash alike, since the bytes are upper-cased.
    EXPECT_EQ(pas::nameHash("TObject"), pas::nameHash("TOBJECT"));
}

TEST(ScriptEngineTest, DebugModeListsTheTypesTheScriptUses)
{
    pas::ScriptEngine engine;
    addCounterClass(engine);
    // TCounter appears twice in the script, as a variable type and as a parameter type.
    engine.Script() << QStringLiteral("var c: TCounter; n: Integer;\nprocedure P(x: TCounter); begin end;") << QStringLiteral("BEGIN END.");
    // The list already holds Integer, to check that a used type is not added a second time.
    QStringList used{QStringLiteral("Integer")};
    // The second argument of Compile asks for debug mode and receives the names of the types the
    // script uses.
    ASSERT_TRUE(engine.Compile(true, &used));
    EXPECT_TRUE(used.contains(QStringLiteral("TCounter")));
    EXPECT_EQ(used.count(QStringLiteral("Integer")), 1);
}

TEST(ScriptEngineTest, DeepRecursionIsAScriptError)
{
    pas::ScriptEngine engine;
    // Down calls itself with no end.
    ASSERT_TRUE(compileScript(engine, QStringLiteral("function Down(n: Integer): Integer; begin Result := Down(n + 1); end;")));
    ASSERT_TRUE(engine.Execute());
    try {
        // The engine stops the recursion with an error instead of running out of native stack.
        engine.GetProcMethod(QStringLiteral("Down")).Call({0});
        ADD_FAILURE() << "no error";
    } catch (const pas::ScriptRuntimeError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Stack overflow"))) << e.text().toStdString();
    }
}

// external 'symbol@library' binds a C routine; delayload postpones binding until the first call.
TEST(ScriptEngineTest, LibraryRoutinesThroughDlopenAndLibffi)
{
    pas::ScriptEngine engine;
    // abs(-42) is 42, strlen('hello') is 5 and pow(2, 10) is 1024; Missing compiles and the run
    // succeeds only because of delayload.
    EXPECT_EQ(runScript(engine, QStringLiteral(
        "function CAbs(x: Integer): Integer; external 'abs@libc.so.6';\n"
        "function CStrLen(s: PChar): Cardinal; external 'strlen@libc.so.6';\n"
        "function CPow(x, y: Double): Double; external 'pow@libm.so.6';\n"
        "function Missing(x: Integer): Integer; external 'no_such_symbol@libc.so.6' delayload;\n"
        "function Run: string;\n"
        "begin\n"
        "  Result := IntToStr(CAbs(-42)) + ' ' + IntToStr(CStrLen('hello')) + ' ' + Format('%.0f', [CPow(2, 10)]);\n"
        "end;\n"
        "function CallMissing: Integer; begin Result := Missing(1); end;")), QStringLiteral("42 5 1024"));
    QStringList seen;
    engine.OnException = [&](const QString &text) { seen << text; };
    // The unresolved symbol is looked up only now, on the first call, and the failure is reported
    // to OnException.
    engine.GetProcMethod(QStringLiteral("CallMissing")).Call({});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].contains(QStringLiteral("no_such_symbol"))) << seen[0].toStdString();
}

// A script file is read whole, UTF-8 (a byte-order mark dropped) or else the 8-bit code
// page; a missing file and a folder are errors.
TEST(ScriptEngineTest, ReadScriptFileReadsWholeFilesAndRefusesOthers)
{
    // Every file of this test is written in a temporary folder removed at the end of the test.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 20000 copies of an 8-byte line make 160000 bytes, to check that reading does not stop at a
    // buffer's size.
    const QByteArray big = QByteArray("x := 1;\n").repeated(20000);
    struct Case {
        const char *name;
        QByteArray bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"empty.pas", QByteArray(), u""},
        {"utf8.pas", QByteArray("\xEF\xBB\xBFs := '\xC5\x9Fu';"), u"s := '\u015Fu';"},
        {"ansi.pas", QByteArray("s := '\xFEu';"), u"s := '\u015Fu';"},
        {"big.pas", big, QString::fromLatin1(big).toStdU16String()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // Starts as "old" so that a case passes only if the text is replaced, not added to; the
        // empty file must leave it empty.
        std::u16string text = u"old";
        std::string error;
        // Every case is expected to be read; the error text is shown only if one fails.
        ASSERT_TRUE(pas::ReadScriptFile(f.fileName(), text, error)) << error;
        EXPECT_TRUE(text == c.text) << text.size() << " of " << c.text.size();
    }
    std::u16string text;
    std::string error;
    EXPECT_FALSE(pas::ReadScriptFile(dir.filePath(QStringLiteral("missing.pas")), text, error));
    // A missing file gives exactly this message.
    EXPECT_EQ(error, "file not found");
    error.clear();
    // A folder with a script's name must be refused, and the reason is left to the reader.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.pas")));
    EXPECT_FALSE(pas::ReadScriptFile(dir.filePath(QStringLiteral("folder.pas")), text, error));
    EXPECT_FALSE(error.empty());
}

// libffi is opened with the first library routine. Where it cannot be had, a routine bound
// at the load fails the script's compile and one loaded late fails its call, each with a script error
// that names the missing library; once it can be had, the next call goes through.
TEST(ScriptEngineTest, LibraryRoutinesWithoutLibffiAreAScriptError)
{
    struct Case {
        // The name handed to setFfiLibrary in place of libffi's.
        const char *library;   // taken for libffi
        const char *error;     // in the error text
    };
    const Case cases[] = {
        {"libffi-not-installed.so.0", "libffi-not-installed.so.0"},
        {"libc.so.6", "'libc.so.6' lacks its routines"},   // opens, but is no libffi
    };
    // The destructor restores libffi's name even when an ASSERT ends the test early, so later
    // tests open the library again.
    struct Restore {
        ~Restore() { pas::setFfiLibrary("libffi.so.8"); }
    } restore;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.library);
        // Set before the engine is made and compiled, which is when a routine bound at the load
        // opens libffi.
        pas::setFfiLibrary(c.library);
        pas::ScriptEngine engine;
        // Without delayload the routine is bound during the compile, so libffi's absence fails the
        // compile.
        EXPECT_FALSE(compileScript(engine, QStringLiteral(
            "function CAbs(x: Integer): Integer; external 'abs@libc.so.6';\n"
            "function Run: Integer; begin Result := CAbs(-3) + 1; end;")));
        EXPECT_TRUE(engine.CompilerErrorText().contains(QLatin1String(c.error))) << engine.CompilerErrorText().toStdString();

        // The same script with delayload compiles and runs, because nothing is bound before CAbs
        // is called.
        ASSERT_TRUE(compileScript(engine, QStringLiteral(
            "function CAbs(x: Integer): Integer; external 'abs@libc.so.6' delayload;\n"
            "function Run: Integer; begin Result := CAbs(-3) + 1; end;")));
        ASSERT_TRUE(engine.Execute()) << engine.ExecErrorText().toStdString();
        QStringList seen;
        engine.OnException = [&](const QString &text) { seen << text; };
        // The first call of CAbs fails and is reported to the handler.
        engine.GetProcMethod(QStringLiteral("Run")).Call({});
        ASSERT_EQ(seen.size(), 1);
        EXPECT_TRUE(seen[0].contains(QLatin1String(c.error))) << seen[0].toStdString();

        // With libffi's name restored the same engine's next call binds the routine: CAbs(-3) + 1
        // is 4, and no second report appears.
        pas::setFfiLibrary("libffi.so.8");
        EXPECT_EQ(engine.GetProcMethod(QStringLiteral("Run")).Call({}).toInt(), 4);
        EXPECT_EQ(seen.size(), 1);
    }
}

TEST(ScriptEngineTest, DefaultParametersOfHostAndScriptRoutines)
{
    pas::ScriptEngine engine;
    // the host's routine sees every argument: the compiler passes the defaults
    engine.AddFunction("function Pad(const S: string; Width: Integer = 6; Fill: Char = '.'): string;", [](pas::HostCall &c) {
        // Three arguments arrive even when the script wrote only 'ab'.
        EXPECT_EQ(c.Count(), 3);
        // Pad('ab') pads to the default width 6 with '.', giving "ab....".
        c.ReturnStr(c.Str(0).leftJustified(static_cast<int>(c.Int(1)), c.Str(2).at(0)));
    });
    // repeated names are overloads; defaults take part in choosing one
    engine.AddFunction("function Pick(A: Integer; B: Integer = 100): string; overload;",
                       [](pas::HostCall &c) { c.ReturnStr(QStringLiteral("int %1").arg(c.Int(0) + c.Int(1))); });
    // A string argument chooses this overload: Pick('x') gives "str x".
    engine.AddFunction("function Pick(const A: string): string; overload;",
                       [](pas::HostCall &c) { c.ReturnStr(QStringLiteral("str ") + c.Str(0)); });
    addCounterClass(engine);
    // Adds a method with a default to the TCounter declared just above; c.Stepped adds 10 to give
    // 10, then c.Stepped(5) gives 15.
    engine.AddClass("TCounter").Method("function Stepped(By: Integer = 10): Integer;", [](pas::HostCall &c) {
        c.Return(c.SelfAs<Counter>()->value += static_cast<int>(c.Int(0)));
    });
    ASSERT_TRUE(compileScript(engine, QStringLiteral(
        "function Caption(const Name: string; N: Integer = 1; const Suffix: string = '!'): string;\n"
        "begin\n"
        "  Result := Name + IntToStr(N) + Suffix;\n"
        "end;\n"
        "function Run(Which: Integer): string;\n"
        "var c: TCounter;\n"
        "begin\n"
        "  case Which of\n"
        "    0: Result := Pad('ab');\n"
        "    1: Result := Pad('ab', 4);\n"
        "    2: Result := Pad('ab', 5, '-');\n"
        "    3: Result := Pick(1);\n"
        "    4: Result := Pick(1, 2);\n"
        "    5: Result := Pick('x');\n"
        "    6: Result := Caption('n');\n"
        "    7: begin\n"
        "         c := TCounter.Create('c');\n"
        "         try Result := IntToStr(c.Stepped) + ' ' + IntToStr(c.Stepped(5)); finally c.Free; end;\n"
        "       end;\n"
        "  end;\n"
        "end;")))
        << engine.CompilerErrorText().toStdString();
    ASSERT_TRUE(engine.Execute());
    // Caption('n') takes both defaults, giving "n1!".
    expectRunCases(engine, {"ab....", "ab..", "ab---", "int 101", "int 3", "str x", "n1!", "10 15"});
    // the host may leave out trailing arguments that have defaults, too
    pas::ScriptMethod caption = engine.GetProcMethod(QStringLiteral("Caption"));
    // The host call leaves out N and Suffix, which take 1 and '!'.
    EXPECT_EQ(caption.Call({QStringLiteral("a")}).toString(), QStringLiteral("a1!"));
    EXPECT_EQ(caption.Call({QStringLiteral("b"), 7}).toString(), QStringLiteral("b7!"));
    EXPECT_EQ(caption.Call({QStringLiteral("c"), 8, QStringLiteral("?")}).toString(), QStringLiteral("c8?"));
}

// A routine named without parentheses and followed by ".Member(args)" is called first:
// the arguments belong to the member, never to the routine before the dot.
TEST(ScriptEngineTest, CallWithoutParenthesesBeforeAMemberWithArguments)
{
    pas::ScriptEngine engine;
    addCounterClass(engine);
    // Twin returns the same object, not a copy, so Stepped through a Twin chain changes the one
    // counter.
    engine.AddClass("TCounter")
        .Method("function Twin: TCounter;", [](pas::HostCall &c) { c.ReturnObj({c.SelfAs<Counter>(), c.Exec().FindClass("TCounter")}); })
        .Method("function Stepped(By: Integer = 10): Integer;",
                [](pas::HostCall &c) { c.Return(c.SelfAs<Counter>()->value += static_cast<int>(c.Int(0))); })
        .Method("function Tagged(const A, B: string): string;",
                [](pas::HostCall &c) { c.ReturnStr(c.SelfAs<Counter>()->name + c.Str(0) + c.Str(1)); });
    // Shared is a global, made once on the first call and kept, so Stepped adds up across the
    // cases: 5, then 7, 8 and 18.
    ASSERT_TRUE(compileScript(engine, QStringLiteral(
        "var Shared: TCounter;\n"
        "function Current: TCounter; begin Result := Shared; end;\n"
        "function Run(Which: Integer): string;\n"
        "begin\n"
        "  if Shared = nil then Shared := TCounter.Create('k');\n"
        "  case Which of\n"
        "    0: Result := IntToStr(Shared.Twin.Stepped(5));\n"
        "    1: Result := Shared.Twin.Tagged('a', 'b');\n"
        "    2: Result := Current.Tagged('x', 'y');\n"
        "    3: Result := IntToStr(Current.Twin.Twin.Stepped(2));\n"
        "    4: Result := IntToStr(Shared.Twin().Stepped(1));\n"
        "    5: Result := IntToStr(Shared.Twin[1]);\n"
        "    6: Result := IntToStr(Current.Twin.Stepped);\n"
        "  end;\n"
        "end;")))
        << engine.CompilerErrorText().toStdString();
    ASSERT_TRUE(engine.Execute());
    // Case 5 reads items[1] through the default property of the object Twin returns, hence 20.
    expectRunCases(engine, {"5", "kab", "kxy", "7", "8", "20", "18"});
    // the member's arguments are still checked against the member
    EXPECT_FALSE(compileScript(engine, QStringLiteral("function Run: string; var c: TCounter; begin Result := c.Twin.Tagged('a'); end;")));
    // Describe takes no arguments, so passing one must fail.
    EXPECT_FALSE(compileScript(engine, QStringLiteral("function Run: string; var c: TCounter; begin Result := c.Twin.Describe('a'); end;")));
}

TEST(ScriptEngineTest, DefaultValuesThatDoNotFitAreCompileErrors)
{
    struct Row {
        const char *name;
        const char *declaration;
        const char *message;
    } rows[] = {
        {"wrong type", "procedure P(A: Integer = 'text'); begin end;", "Incompatible types"},
        {"default before a plain parameter", "procedure P(A: Integer = 1; B: Integer); begin end;", "Default value required for 'B'"},
        {"var parameter", "procedure P(var A: Integer = 1); begin end;", "Only value and const parameters"},
    };
    // A fresh engine per row, so each compile's messages hold only that row's error.
    for (const Row &r : rows) {
        pas::ScriptEngine engine;
        EXPECT_FALSE(compileScript(engine, QString::fromLatin1(r.declaration))) << r.name;
        EXPECT_TRUE(engine.CompilerErrorText().contains(QString::fromLatin1(r.message))) << r.name << ": " << engine.CompilerErrorText().toStdString();
    }
    // a host declaration that does not fit is refused, nothing is declared
    pas::Program program;
    // A compiler used directly, without an engine, to see what AddFunction accepts.
    pas::Compiler compiler(program);
    EXPECT_FALSE(compiler.AddFunction("procedure Q(A: Integer = 1; B: string);"));
    // The same name is accepted once the defaults fit.
    EXPECT_TRUE(compiler.AddFunction("procedure Q(A: Integer; B: string = '');"));
}

// Host types given as text: an enumeration with explicit ordinals and a record with a variant
// part.
TEST(ScriptEngineTest, HostTypesWithExplicitOrdinalsAndVariantParts)
{
    pas::ScriptEngine engine;
    // OnCompImport declares types and headings at compile; OnExecImport binds the implementations
    // by name at run.
    engine.OnCompImport = [](pas::ScriptEngine &, pas::Compiler &c) {
        // mdWrite follows mdRead = 4 and so is 5; the highest ordinal is 16.
        ASSERT_TRUE(c.AddTypeS("TMode", "(mdNone = 0, mdRead = 4, mdWrite, mdAll = 16)"));
        // AsInt and AsBytes share the same bytes after Kind.
        ASSERT_TRUE(c.AddTypeS("TCell", "record Kind: Byte; case Integer of 0: (AsInt: Integer); 1: (AsBytes: array[0..3] of Byte); end"));
        // references must not share bytes with other fields
        EXPECT_EQ(c.AddTypeS("TBad", "record case Integer of 0: (S: string); 1: (I: Int64); end"), nullptr);
        ASSERT_TRUE(c.AddFunction("function ModeValue(M: TMode): Integer;"));
    };
    engine.OnExecImport = [](pas::ScriptEngine &, pas::Executor &x) {
        // Bound by the name declared in OnCompImport; the enumeration arrives as its ordinal.
        x.RegisterDelphiFunction("ModeValue", [](pas::HostCall &c) { c.Return(c.Int(0)); });
    };
    // 258 is 0x0102: AsBytes[0] reads 2 and AsBytes[1] reads 1, the low byte first as the host
    // stores it.
    EXPECT_EQ(runScript(engine, QStringLiteral(
        "function Run: string;\n"
        "var c: TCell;\n"
        "begin\n"
        "  c.AsInt := 258;\n"
        "  Result := IntToStr(ModeValue(mdWrite)) + ' ' + IntToStr(Ord(High(TMode))) + ' '\n"
        "    + IntToStr(c.AsBytes[0]) + ' ' + IntToStr(c.AsBytes[1]);\n"
        "end;")), QStringLiteral("5 16 2 1"));
}

TEST(ScriptEngineTest, VariantArraysOfTwoDimensionsReachTheHostAsNestedLists)
{
    pas::ScriptEngine engine;
    // Set by the host routine during the script's call, then read by the test.
    QVariant seen;
    // Var(0) gives the variant argument as a QVariant.
    engine.AddFunction("procedure Take(const V: Variant);", [&](pas::HostCall &c) { seen = c.Var(0); });
    // The bounds [1, 2, 0, 2] make rows 1 to 2 and columns 0 to 2, and each cell holds i * 10 + j.
    ASSERT_TRUE(compileScript(engine, QStringLiteral(
        "procedure Run;\n"
        "var v: Variant; i, j: Integer;\n"
        "begin\n"
        "  v := VarArrayCreate([1, 2, 0, 2], varVariant);\n"
        "  for i := 1 to 2 do for j := 0 to 2 do v[i, j] := i * 10 + j;\n"
        "  Take(v);\n"
        "end;")))
        << engine.CompilerErrorText().toStdString();
    ASSERT_TRUE(engine.Execute());
    engine.GetProcMethod(QStringLiteral("Run")).Call({});
    // The host sees a list of rows counted from 0: script row 1 becomes rows[0].
    const QVariantList rows = seen.toList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toList(), (QVariantList{10, 11, 12}));
    EXPECT_EQ(rows[1].toList(), (QVariantList{20, 21, 22}));
}

TEST(ScriptEngineTest, PointersReachHostDataBoundToAVariableAndNothingElse)
{
    pas::ScriptEngine engine;
    // Bound to Shared below; the script multiplies it by 10.
    int32_t hostValue = 5;
    double hostDouble = 0;
    engine.OnCompile = [](pas::ScriptEngine &, pas::Compiler &c) {
        c.AddRegisteredPTRVariable("Shared", "Integer");
        c.AddRegisteredPTRVariable("Ratio", "Double");
    };
    engine.OnExecute = [&](pas::ScriptEngine &, pas::Executor &x) {
        x.SetPointerToData("Shared", &hostValue, pas::BaseType::S32);
        x.SetPointerToData("Ratio", &hostDouble, pas::BaseType::Double);
    };
    // Returns an address the script never received through a bound variable.
    engine.AddFunction("function HostAddress: Pointer;", [&](pas::HostCall &c) {
        // an address the host never bound to a script variable
        static int32_t unbound = 0;
        // The address goes to the script as a number in a variant, which the script takes as a
        // Pointer.
        c.ReturnVar(QVariant(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(&unbound))));
    });
    ASSERT_TRUE(compileScript(engine, QStringLiteral(
        "procedure Touch;\n"
        "var p: PInteger; d: PDouble;\n"
        "begin\n"
        "  p := @Shared; p^ := p^ * 10;\n"
        "  d := @Ratio; d^ := 0.25;\n"
        "end;\n"
        "procedure Stray;\n"
        "var p: PInteger;\n"
        "begin\n"
        "  p := HostAddress; p^ := 1;\n"
        "end;\n"
        "procedure Mismatch;\n"
        "var p: PInt64;\n"
        "begin\n"
        "  p := @Shared; p^ := 1;\n"
        "end;")))
        << engine.CompilerErrorText().toStdString();
    ASSERT_TRUE(engine.Execute());
    engine.GetProcMethod(QStringLiteral("Touch")).Call({});
    // Touch changed the host's data through @Shared: 5 * 10 is 50.
    EXPECT_EQ(hostValue, 50);
    // The Double was written through the PDouble taken from @Ratio.
    EXPECT_EQ(hostDouble, 0.25);
    struct Row {
        const char *routine;
    } rows[] = {{"Stray"}, {"Mismatch"}};
    for (const Row &r : rows) {
        try {
            engine.GetProcMethod(QString::fromLatin1(r.routine)).Call({});
            ADD_FAILURE() << r.routine << ": no error";
        } catch (const pas::ScriptRuntimeError &e) {
            // Both writes are refused as an access violation rather than touching memory.
            EXPECT_TRUE(e.text().contains(QStringLiteral("Access violation"))) << r.routine << ": " << e.text().toStdString();
        }
    }
    // The refused Mismatch write left the host's value as it was.
    EXPECT_EQ(hostValue, 50);
}

TEST(ScriptEngineTest, DefaultPropertyWithAStringIndex)
{
    pas::ScriptEngine engine;
    // The host data of TBag, made by Create and deleted by the Destructor.
    struct Bag {
        QMap<QString, int> items;
    };
    // The getter lower-cases the key and returns -1 for a key never set; the setter stores under
    // the lower-cased key.
    engine.AddClass("TBag")
        .Constructor("constructor Create;", [](pas::HostCall &c) { c.ReturnObj({new Bag, c.SelfClass()}); })
        .Property("Item", "Integer string",
                  [](pas::HostCall &c) { c.Return(c.SelfAs<Bag>()->items.value(c.Str(0).toLower(), -1)); },
                  [](pas::HostCall &c) { c.SelfAs<Bag>()->items[c.Str(0).toLower()] = static_cast<int>(c.Int(1)); })
        .DefaultProperty("Item")
        .Destructor([](pas::HostCall &c) { delete c.SelfAs<Bag>(); });
    // 'apples' stores 3, b['APPLES'] * 2 stores 6 under 'pears', and 'plums' was never set, hence
    // "6 -1".
    EXPECT_EQ(runScript(engine, QStringLiteral(
        "function Run: string;\n"
        "var b: TBag;\n"
        "begin\n"
        "  b := TBag.Create;\n"
        "  try\n"
        "    b['apples'] := 3;\n"
        "    b.Item['Pears'] := b['APPLES'] * 2;\n"
        "    Result := IntToStr(b['pears']) + ' ' + IntToStr(b['plums']);\n"
        "  finally\n"
        "    b.Free;\n"
        "  end;\n"
        "end;")), QStringLiteral("6 -1"));
}

TEST(ScriptEngineTest, RunErrorOfTheMainBlockHasItsPosition)
{
    pas::ScriptEngine engine;
    // Each << adds one line, so "  a[5] := 1;" is row 4, where the range error is expected.
    engine.Script() << QStringLiteral("var a: array of Integer;") << QStringLiteral("BEGIN") << QStringLiteral("  SetLength(a, 2);")
                    << QStringLiteral("  a[5] := 1;") << QStringLiteral("END.");
    ASSERT_TRUE(engine.Compile());
    // Execute returns false and keeps the error's text and position for the host to read.
    EXPECT_FALSE(engine.Execute());
    EXPECT_TRUE(engine.ExecErrorText().contains(QStringLiteral("Range check error"))) << engine.ExecErrorText().toStdString();
    EXPECT_EQ(engine.ExecErrorPos().row, 4u);
}

TEST(ScriptEngineTest, ErrorPrefixIsOneTextForHostAndScript)
{
    // The host's prefix, written as UTF-8, is exactly the bytes the tests compare against.
    EXPECT_EQ(pas::ScriptErrorPrefix().toUtf8(), kPrefixBytes);
    // the script reads the host's error in its 8-bit code page: the dotless i is 0xFD
    pas::ScriptEngine engine;
    std::string seen;
    engine.AddFunction("procedure HostFails;", [](pas::HostCall &) { throw std::runtime_error("disk full"); });
    // Ansi(0) gives the argument in the 8-bit code page, as the script holds it.
    engine.AddFunction("procedure Keep(const S: string);", [&seen](pas::HostCall &c) { seen = c.Ansi(0); });
    EXPECT_EQ(runScript(engine, QStringLiteral(
        "function Run: string;\n"
        "begin\n"
        "  try HostFails; except on E: Exception do Keep(E.Message); end;\n"
        "  Result := 'done';\n"
        "end;")), QStringLiteral("done"));
    // The host's error text reached the script with the prefix in front of it.
    EXPECT_EQ(seen, std::string("Script Hatas\xFD :\r\ndisk full"));
}

// The native stack's floor leaves a quarter of the stack (at least 256 KB) below it: on the
// main thread, where the engine finds the bounds without the thread library, as on another.
// On the main thread the engine counts the program's arguments and environment at the top
// as stack too, so its floor may lie a quarter of their size higher, never lower.
TEST(ScriptEngineTest, NativeStackFloorIsAQuarterAboveTheStacksBottom)
{
    // Works out the expected floor from the thread library: the stack's lowest address plus a
    // quarter of its size, but at least 256 KB; e.g. an 8 MB stack gives 2 MB above its bottom.
    auto expected = []() -> const char * {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0)
            return nullptr;
        void *addr = nullptr;
        size_t size = 0;
        const int rc = pthread_attr_getstack(&attr, &addr, &size);
        pthread_attr_destroy(&attr);
        // nullptr tells the caller that the stack's bounds could not be read.
        return rc == 0 ? static_cast<const char *>(addr) + std::max<size_t>(size / 4, 256 * 1024) : nullptr;
    };
    const char *mainExpected = expected();
    ASSERT_NE(mainExpected, nullptr);
    const char *mainFloor = pas::nativeStackFloor();
    // On the main thread the engine's floor may lie higher than the library's bound but never
    // lower.
    EXPECT_GE(mainFloor, mainExpected);
    // And less than 64 KB higher.
    EXPECT_LT(mainFloor - mainExpected, 64 * 1024);
    const char *other = nullptr;
    const char *otherExpected = nullptr;
    // A new thread with its own stack, where the engine and the thread library must agree exactly.
    std::thread([&] {
        other = pas::nativeStackFloor();
        otherExpected = expected();
    }).join();
    ASSERT_NE(otherExpected, nullptr);
    EXPECT_EQ(other, otherExpected);
}

// A host routine that calls the script back, which calls the host routine again: the
// re-entries meet the native stack bound long before 100,000 levels and end the run
// with "Stack overflow" where the innermost script was, not with a signal.
TEST(ScriptEngineTest, ReentryThroughTheHostEndsInStackOverflow)
{
    pas::ScriptEngine engine;
    int deepest = 0;
    // Each call of Reenter calls the script's Down again, so host and script frames alternate on
    // the one native stack.
    engine.AddFunction("procedure Reenter(N: Integer);", [&engine, &deepest](pas::HostCall &c) {
        // deepest records how many levels were reached: Reenter(N) is level 100000 - N.
        deepest = std::max(deepest, 100000 - static_cast<int>(c.Int(0)));
        engine.GetProcMethod(QStringLiteral("Down")).Call({static_cast<qlonglong>(c.Int(0))});
    });
    // Each << adds one line, so "    Reenter(N - 1);" is row 4.
    engine.Script() << QStringLiteral("procedure Down(N: Integer);") << QStringLiteral("begin")
                    << QStringLiteral("  if N > 0 then") << QStringLiteral("    Reenter(N - 1);") << QStringLiteral("end;")
                    << QStringLiteral("BEGIN") << QStringLiteral("  Down(100000);") << QStringLiteral("END.");
    ASSERT_TRUE(engine.Compile()) << engine.CompilerErrorText().toStdString();
    EXPECT_FALSE(engine.Execute());
    EXPECT_EQ(engine.ExecErrorText(), QStringLiteral("Stack overflow"));
    EXPECT_EQ(engine.Exec()->ErrorClass(), QStringLiteral("EStackOverflow"));
    // The error is placed at the innermost script call, row 4.
    EXPECT_EQ(engine.ExecErrorPos().row, 4u);
    // More than 100 levels ran before the bound was reached, and the bound came well before
    // 100000.
    EXPECT_GT(deepest, 100);
    EXPECT_LT(deepest, 100000);
    // the executor is whole again: a shallow re-entry runs to its end
    deepest = 0;
    // Trace: Down(50) calls Reenter(49), which records level 99951, down to Reenter(0) at level
    // 100000; then Down(0) ends without a call.
    EXPECT_NO_THROW(engine.GetProcMethod(QStringLiteral("Down")).Call({50}));
    EXPECT_EQ(deepest, 100000);
}

// A stop asked from another thread ends a busy loop that never calls out (the script
// holds its thread, so nothing of that thread could end it); script handlers do not
// take it, and the engine runs again afterwards.
TEST(ScriptEngineTest, StopFromAnotherThreadEndsTheScript)
{
    // A type thrown only through Stop, so that the test can tell its own exception from the
    // engine's.
    struct HostAbort {};
    pas::ScriptEngine engine;
    // A fresh event per case, so a Set left from an earlier case cannot release the next stopper
    // early.
    auto started = std::make_unique<testsupport::Event>();
    // The lambda holds a reference to the unique_ptr, so it always sets the current case's event.
    engine.AddFunction("procedure Started;", [&started](pas::HostCall &) { started->Set(); });
    ASSERT_TRUE(compileScript(engine, QStringLiteral(
        "var Caught: Integer;\n"
        "procedure Spin; begin Started; while True do; end;\n"
        "procedure Guarded;\n"
        "begin\n"
        "  while True do\n"
        "    try\n"
        "      Started;\n"
        "      while True do;\n"
        "    except\n"
        "      Caught := Caught + 1;\n"
        "    end;\n"
        "end;\n"
        "function Twice(N: Integer): Integer; begin Result := 2 * N; end;")));
    ASSERT_TRUE(engine.Execute());
    struct Case {
        const char *routine;
        bool hostAbort;
    };
    for (Case c : {Case{"Spin", false}, Case{"Guarded", false}, Case{"Spin", true}}) {
        SCOPED_TRACE(c.routine);
        started = std::make_unique<testsupport::Event>();
        // Captures the current event when the thread starts, waits for the script to reach
        // Started, and only then asks for the stop.
        std::thread stopper([&, event = started.get()] {
            if (event->WaitFor())
                engine.Stop(c.hostAbort ? std::make_exception_ptr(HostAbort{}) : nullptr);
        });
        if (c.hostAbort) {
            // Stop with an exception pointer makes the call end by throwing that exception.
            EXPECT_THROW(engine.GetProcMethod(QString::fromLatin1(c.routine)).Call({}), HostAbort);
        } else {
            // the silent abort: the call returns quietly
            EXPECT_NO_THROW(engine.GetProcMethod(QString::fromLatin1(c.routine)).Call({}));
            // Without an exception the stop is the silent abort, recorded as EAbort.
            EXPECT_EQ(engine.Exec()->ErrorClass(), QStringLiteral("EAbort"));
        }
        stopper.join();
        // The except block of Guarded never ran: script handlers do not take the stop.
        EXPECT_EQ(engine.Exec()->GetVariable("Caught").toInt(), 0);
        // The engine runs a routine again after the stop.
        EXPECT_EQ(engine.GetProcMethod(QStringLiteral("Twice")).Call({21}).toInt(), 42);
    }
    // the main block is stopped the same way
    engine.Script().clear();
    // The main block spins without ever returning to the host.
    engine.Script() << QStringLiteral("BEGIN Started; while True do; END.");
    ASSERT_TRUE(engine.Compile());
    started = std::make_unique<testsupport::Event>();
    std::thread stopper([&, event = started.get()] {
        if (event->WaitFor())
            engine.Stop();
    });
    // A stopped main block makes Execute return false.
    EXPECT_FALSE(engine.Execute());
    stopper.join();
    EXPECT_EQ(engine.Exec()->ErrorClass(), QStringLiteral("EAbort"));
    // The whole script is one line, so the stop is placed on row 1.
    EXPECT_EQ(engine.ExecErrorPos().row, 1u);
}

TEST(ScriptEngineTest, MemoryLimitRefusesHugeStringsAndArrays)
{
    pas::ScriptEngine engine;
    // A limit of 64 MB, 67108864 bytes.
    engine.SetMemoryLimit(int64_t(64) << 20);
    struct Case {
        const char *what;
        const char *statement;
    };
    // 536870912 Int64s are 4 GB; 4000000 and 8000000 Int64s are 32 MB and 64 MB, too much
    // together.
    const Case cases[] = {
        {"4 GB SetLength", "SetLength(a, 536870912)"},
        {"a second array past the rest", "SetLength(a, 4000000); SetLength(b, 8000000)"},
        {"a string doubled past the limit", "s := 'x'; while True do s := s + s"},
        {"a string built piece by piece", "while True do s := s + '0123456789' + s[1]"},
        {"SetLength of a string", "SetLength(s, 100000000)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must raise EOutOfMemory inside the try, and then a small SetLength must still
        // succeed.
        EXPECT_EQ(runScript(engine, QStringLiteral(
            "function Run: string;\n"
            "var a, b: array of Int64; s: string;\n"
            "begin\n"
            "  s := 'x';\n"
            "  try\n"
            "    %1;\n"
            "    Result := 'allocated';\n"
            "  except\n"
            "    on E: EOutOfMemory do Result := E.ClassName + ': ' + E.Message;\n"
            "  end;\n"
            "  SetLength(a, 1000);\n"
            "  Result := Result + ' then ' + IntToStr(Length(a));\n"
            "end;").arg(QString::fromLatin1(c.statement))),
                  QStringLiteral("EOutOfMemory: Out of memory then 1000"));
    }
    // what the run held was given back: the same run fits again
    EXPECT_EQ(runScript(engine, QStringLiteral(
        "function Run: string; var a: array of Int64; begin SetLength(a, 4000000); Result := IntToStr(Length(a)); end;")),
              QStringLiteral("4000000"));
}

// A pointer to a local kept past its routine's return leads nowhere: writing through it
// is a script error even when another routine's Integer now sits at that address.
TEST(ScriptEngineTest, PointerToAReturnedRoutinesLocalIsAnError)
{
    // The script keeps a pointer to a local after its routine returns.
    pas::ScriptEngine engine;
    // Victim's write through Kept is refused and its n stays 1; in Outer, Kept points at x, which
    // is still alive, so Kept^ := 4 sets it.
    EXPECT_EQ(runScript(engine, QStringLiteral(
        "var Kept: PInteger;\n"
        "procedure Capture; var local: Integer; begin local := 5; Kept := @local; Kept^ := 6; end;\n"
        "procedure Capture2(var v: Integer); begin Kept := @v; end;\n"
        "function Victim: string;\n"
        "var n: Integer;\n"
        "begin\n"
        "  n := 1;\n"
        "  try Kept^ := 77; Result := 'written'; except on E: Exception do Result := E.ClassName; end;\n"
        "  Result := Result + ' n=' + IntToStr(n);\n"
        "end;\n"
        "function Outer: string; var x: Integer; begin x := 3; Capture2(x); Kept^ := 4; Result := IntToStr(x); end;\n"
        "function Run: string;\n"
        "begin\n"
        "  Capture;\n"
        "  Result := Victim + ' / ' + Outer + ' / ' + Victim;\n"
        "end;")),
              QStringLiteral("EAccessViolation n=1 / 4 / EAccessViolation n=1"));
}

TEST(ScriptEngineTest, WriteGoesToTheHostsOutput)
{
    pas::ScriptEngine engine;
    engine.Script() << QStringLiteral("BEGIN WriteLn('x'); END.");
    // Without OnWrite there is no WriteLn to call, so the compile must fail.
    EXPECT_FALSE(engine.Compile()) << "without an output there is no WriteLn";
    QString out;
    // Set before the next compile, since whether WriteLn exists is decided when compiling.
    engine.OnWrite = [&out](const QString &text) { out += text; };
    engine.Script().clear();
    // i:3 pads 7 to "  7", True prints as TRUE, 2.5:0:1 prints 2.5, and the bare WriteLn adds a
    // second line break.
    engine.Script() << QStringLiteral("var i: Integer; BEGIN i := 7; Write('a', i:3, ' '); WriteLn(True, 2.5:0:1); WriteLn; END.");
    ASSERT_TRUE(engine.Compile()) << engine.CompilerErrorText().toStdString();
    ASSERT_TRUE(engine.Execute());
    EXPECT_EQ(out, QStringLiteral("a  7 TRUE2.5\n\n"));
    // a host routine of the same name hides it
    out.clear();
    // The host's WriteLn is declared as a routine of the engine and is chosen over the console
    // output.
    engine.AddFunction("procedure WriteLn(const S: string);", [&out](pas::HostCall &c) { out += QStringLiteral("host:") + c.Str(0); });
    engine.Script().clear();
    engine.Script() << QStringLiteral("BEGIN WriteLn('z'); END.");
    ASSERT_TRUE(engine.Compile()) << engine.CompilerErrorText().toStdString();
    ASSERT_TRUE(engine.Execute());
    EXPECT_EQ(out, QStringLiteral("host:z"));
}

// An engine that declares the library when the script first names something beyond its
// own compiles and runs every script as one that declares it all at once: the same
// messages at the same places, the same output, the same hiding of one name by another;
// and a script that names nothing of the library compiles without the import being read.
TEST(ScriptEngineTest, DeclaringOnFirstUseCompilesAndRunsAsDeclaringAtOnce)
{
    struct Case {
        const char *what;
        const char *script;
        bool namesTheLibrary;
    };
    const Case cases[] = {
        {"an empty script", "", false},
        {"a routine naming only itself", "procedure Main; begin end;\nprocedure Again; begin Main; end;", false},
        {"library routines, types and an imported class",
         "function Run: string; var p: TPair; b: TBox; begin p.A := Twice(20); p.B := 2; b := nil;\n"
         "  Result := IntToStr(p.A + p.B) + ' ' + Format('%.1f', [Sqrt(6.25)]) + ' ' + TBox.ClassName + BoolToStr(Assigned(b), True); end;", true},
        {"a first name in a statement of a routine", "procedure Main; begin WriteLn('first'); WriteLn(IntToStr(Twice(4))); end;", true},
        {"a first name in a type section with a pointer ahead of its type",
         "type PNode = ^TNode; TNode = record Next: PNode; V: Integer; end;\n"
         "function Run: string; var a, b: TNode; begin b.V := 7; a.Next := @b; Result := IntToStr(a.Next^.V); end;", true},
        {"an unknown name first", "procedure Main; begin Nope(1); end;", true},
        {"an unknown type first", "var x: TNope;\nprocedure Main; begin end;", true},
        {"two mistakes", "procedure Main; var i: Integer; begin i := 'text'; Undeclared := 5; end;", true},
        {"a script routine hiding a library one",
         "function IntToStr(X: Integer): string; begin Result := 'own'; end;\n"
         "function Run: string; begin Result := IntToStr(Twice(1)); end;", true},
        {"a script type hiding an imported one",
         "type TPair = record Z: string; end;\nfunction Run: string; var p: TPair; begin p.Z := 'own pair'; Result := p.Z; end;", true},
        {"an imported routine hiding the console output", "procedure Main; begin Write('x'); WriteLn('y'); end;", true},
        {"a script constant named as a type the import's headings use",
         "const Integer = 21;\nfunction Run: string; begin Result := IntToStr(Twice(Integer)); end;", true},
        {"a run error", "procedure Main; var L: array of Integer; begin SetLength(L, 1); L[Twice(2)] := 1; end;", true},
        {"exceptions of the run time", "function Run: string; begin try StrToInt('x'); except on E: EConvertError do Result := E.ClassName; end; end;", true},
    };
    for (const Case &c : cases) {
        struct Outcome {
            bool compiled = false, ran = false;
            QString messages, output, result;
            int imports = 0;
        };
        // Builds a fresh engine for one mode and records what compiling and running it gives, so
        // the two modes can be compared field by field.
        auto outcome = [&c](bool onFirstUse) {
            Outcome o;
            pas::ScriptEngine engine;
            // true declares the library only when the script first names something of it; false
            // declares it before the compile.
            engine.SetDeclareOnFirstUse(onFirstUse);
            engine.OnWrite = [&o](const QString &text) { o.output += text; };
            // Counts how often the library is declared in this engine.
            engine.OnCompImport = [&o](pas::ScriptEngine &, pas::Compiler &comp) {
                ++o.imports;
                comp.AddFunction("function Twice(X: Integer): Integer;");
                comp.AddFunction("procedure Write(const S: string);");
                comp.AddTypeS("TPair", "record A, B: Integer; end");
                comp.AddClassN(comp.FindClass("TObject"), "TBox");
                comp.RegisterMethod(comp.FindClass("TBox"), "function Size: Integer;");
            };
            engine.OnExecImport = [&o](pas::ScriptEngine &, pas::Executor &x) {
                x.RegisterDelphiFunction("Twice", [](pas::HostCall &call) { call.Return(call.Int(0) * 2); });
                // This Write stands in for the console one and marks its output with "host:".
                x.RegisterDelphiFunction("Write", [&o](pas::HostCall &call) { o.output += QStringLiteral("host:") + call.Str(0); });
                x.AddClass("TBox", "TObject");
            };
            // The script's text and the main block the host adds.
            engine.Script() << QString::fromLatin1(c.script) << QStringLiteral("BEGIN END.");
            o.compiled = engine.Compile();
            o.messages = engine.CompilerErrorText();
            // A failed compile ends the outcome there, with its messages.
            if (!o.compiled)
                return o;
            o.ran = engine.Execute();
            // Calls Main and then Run where they exist, and turns a run error into text so it can
            // be compared.
            for (const char *name : {"Main", "Run"}) {
                pas::ScriptMethod m = engine.GetProcMethod(QString::fromLatin1(name));
                if (!m.IsAssigned())
                    continue;
                try {
                    o.result += m.Call({}).toString();
                } catch (const pas::ScriptRuntimeError &e) {
                    o.result += QStringLiteral("error: ") + e.text();
                }
            }
            return o;
        };
        const Outcome atOnce = outcome(false);
        const Outcome onFirstUse = outcome(true);
        EXPECT_EQ(onFirstUse.compiled, atOnce.compiled) << c.what;
        EXPECT_EQ(onFirstUse.messages.toStdString(), atOnce.messages.toStdString()) << c.what;
        EXPECT_EQ(onFirstUse.ran, atOnce.ran) << c.what;
        EXPECT_EQ(onFirstUse.output.toStdString(), atOnce.output.toStdString()) << c.what;
        EXPECT_EQ(onFirstUse.result.toStdString(), atOnce.result.toStdString()) << c.what;
        // Declaring at once reads the import once, every time.
        EXPECT_EQ(atOnce.imports, 1) << c.what;
        // On first use the import is read only when the script names the library.
        EXPECT_EQ(onFirstUse.imports, c.namesTheLibrary ? 1 : 0) << c.what;
    }
}

// What a compile offers is the same whether the script needed the library or not.
TEST(ScriptEngineTest, CatalogueHoldsTheLibraryAlsoWhenTheScriptNamedNothingOfIt)
{
    // Lists what the compile offers as sorted strings, so the two modes can be compared as a
    // whole.
    auto catalogue = [](bool onFirstUse) {
        pas::ScriptEngine engine;
        engine.SetDeclareOnFirstUse(onFirstUse);
        // A routine from the import, to see whether it is listed when the script never used it.
        engine.OnCompImport = [](pas::ScriptEngine &, pas::Compiler &c) { c.AddFunction("function Twice(X: Integer): Integer;"); };
        engine.Script() << QStringLiteral("procedure Main; begin end;") << QStringLiteral("BEGIN END.");
        EXPECT_TRUE(engine.Compile()) << engine.CompilerErrorText().toStdString();
        std::vector<std::string> names;
        const pas::Compiler::Catalogue cat = engine.Catalogue();
        for (const auto &r : cat.routines)
            names.push_back("routine " + r.name + "(" + r.params + "): " + r.resultType);
        for (const auto &[name, type] : cat.constants)
            names.push_back("constant " + name + ": " + type);
        for (const std::string &type : cat.types)
            names.push_back("type " + type);
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> atOnce = catalogue(false);
    EXPECT_EQ(catalogue(true), atOnce);
    // rfind(expected, 0) == 0 checks that a name starts with the expected text, whatever follows.
    for (const std::string expected : {"routine Twice(X: Integer): ", "routine IntToStr(Value: Int64): ", "type Exception", "type TPoint"})
        EXPECT_TRUE(std::any_of(atOnce.begin(), atOnce.end(), [&](const std::string &n) { return n.rfind(expected, 0) == 0; })) << expected;
}

// A program whose C library formats numbers the Turkish way (LC_NUMERIC with a decimal
// comma, as QApplication sets it from LANG) still reads script literals and variant
// texts with their point: 7.5 stays 7.5, not 7.
TEST(ScriptEngineTest, NumbersReadWithAPointUnderATurkishNumericLocale)
{
    // The previous locale name is saved so it can be put back afterwards.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "tr_TR.UTF-8"))
        GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (Debian locales-all)";
    pas::ScriptEngine engine;
    const bool compiled = compileScript(engine, QStringLiteral(
        "function Literal: Double; begin Result := 7.5 + 1.25e1; end;\n"
        "function FromText: Double; var v: Variant; begin v := '2.5'; Result := v * 2; end;"));
    // Routines are called only if compile and run succeeded.
    const bool ran = compiled && engine.Execute();
    const double literal = ran ? engine.GetProcMethod(QStringLiteral("Literal")).Call({}).toDouble() : 0;
    const double fromText = ran ? engine.GetProcMethod(QStringLiteral("FromText")).Call({}).toDouble() : 0;
    // Put back before the assertions, so a failed one does not leave the Turkish locale for later
    // tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    ASSERT_TRUE(ran);
    // 7.5 + 1.25e1 is 7.5 + 12.5, which is 20.
    EXPECT_EQ(literal, 20.0);
    // The text '2.5' is read as 2.5 and doubled to 5.
    EXPECT_EQ(fromText, 5.0);
}

} // namespace
