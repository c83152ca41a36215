// The importer on real objects: a form with a button, an edit, a check box and a combo
// box driven offscreen, and fixture classes for the catalogue's rules.

#include "AppTestSupport.h"
#include "OYAlphaControl.h"
#include "OyFormBaseU.h"
#include "OyPSClassRecorderU.h"
#include "OyPsHelperU.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace {

// A QObject registered with scripts as TFixture, with TComponent as its parent class and FixtureU
// as its unit. Its meta-object gives the catalogue one example of each case: an enumeration
// starting at 0 and one starting at 1, a flag set, overloaded invokable methods, a 64-bit property
// whose setter throws, a text property and a colour property.
class TFixture : public QObject
{
    Q_OBJECT
public:
    // Starts at 0, so the catalogue offers it to scripts as kdNone,kdSome,kdAll, and Ord(kdAll) is
    // 2.
    enum TKind { kdNone, kdSome, kdAll };
    Q_ENUM(TKind)
    enum TFromOne { foA = 1, foB, foC };
    // This enumeration starts at 1 (foA = 1), and the catalogue leaves both it and the FromOne
    // property out.
    Q_ENUM(TFromOne)
    enum TOption { opRead = 1, opWrite = 2, opShare = 4 };
    // A flag set: the script set [opRead, opShare] reaches the host as 1 | 4.
    Q_DECLARE_FLAGS(TOptions, TOption)
    Q_FLAG(TOptions)

    Q_PROPERTY(double Amount MEMBER m_amount)
    Q_PROPERTY(TKind Kind MEMBER m_kind)
    Q_PROPERTY(TFromOne FromOne MEMBER m_fromOne)
    Q_PROPERTY(TOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(qlonglong Big READ Big WRITE SetBig)
    Q_PROPERTY(QString Label MEMBER m_label)
    Q_PROPERTY(QColor Shade MEMBER m_shade)

    Q_INVOKABLE explicit TFixture(QObject *parent = nullptr) : QObject(parent) {}
    // The one-argument overload keeps the name Join in the catalogue.
    Q_INVOKABLE QString Join(const QString &a) const { return a; }
    // The second overload is offered to scripts as Join1, with two string parameters.
    Q_INVOKABLE QString Join(const QString &a, const QString &b) const { return a + b; }

    TOptions Options() const { return m_options; }
    void SetOptions(TOptions o) { m_options = o; }
    qlonglong Big() const { return m_big; }
    // Throws before assigning, so a failed write leaves m_big unchanged; the script receives the
    // message with the script error prefix.
    void SetBig(qlonglong v)
    {
        if (v < 0)
            throw std::runtime_error("Big must not be negative");
        m_big = v;
    }

    // Public so the tests can read each stored value directly and check that writes from scripts
    // are exact, such as 0.1 + 0.2.
    double m_amount = 0;
    TKind m_kind = kdNone;
    TFromOne m_fromOne = foA;
    TOptions m_options;
    qlonglong m_big = 0;
    QString m_label;
    // Starts as a default-constructed QColor until a script or test writes a value.
    QColor m_shade;
};

// A script engine whose scripts reach a root object through Root and can turn a script procedure
// into an event handler through Handler. Class registrations are process-wide, so later harnesses
// reuse what the first one registered.
struct Harness {
    pas::ScriptEngine engine;
    QObject *root = nullptr;
    explicit Harness(QObject *rootObject) : root(rootObject)
    {
        oyps::RegisterProgramClasses();
        // Registers TFixture only once in the process; later harnesses find it already there.
        if (!oyps::FindHostClass(QStringLiteral("TFixture"))) {
            oyps::RegisterHostClass(QStringLiteral("TFixture"), QStringLiteral("TComponent"), QStringLiteral("FixtureU"),
                                    &TFixture::staticMetaObject);
            oyps::AddScriptClasses({oyps::FindHostClass(QStringLiteral("TFixture"))}, true);
        }
        // Copies the root pointer into a local, so Root's lambda captures the pointer itself
        // rather than the harness.
        QObject *r = root;
        engine.OnCompImport = [](pas::ScriptEngine &, pas::Compiler &c) {
            c.AddFunction("function Root: TComponent;");
            c.AddFunction("function Handler(const AName: string): TOyCalcHelperEvent;");
        };
        // The Handler lambda captures this to reach engine, so the harness must stay at one
        // address and outlive every script call that uses Handler.
        engine.OnExecImport = [r, this](pas::ScriptEngine &, pas::Executor &x) {
            x.RegisterDelphiFunction("Root", [r](pas::HostCall &c) { c.ReturnVar(QVariant::fromValue(oyps::ScriptRef(c.Exec(), r))); });
            x.RegisterDelphiFunction("Handler", [this](pas::HostCall &c) {
                // Wraps the script procedure named by the first argument as an object of the
                // script class TOyCalcHelperEvent, which scripts can assign to an event.
                c.ReturnObj({oyps::ScriptEventHandler(engine.GetProcMethod(c.Str(0))), c.Exec().FindClass("TOyCalcHelperEvent")});
            });
        };
        // the importer's declarations come first, then the hooks above
        oyps::InstallImporter(engine);
    }
    // Splits the text into lines, adds an empty main block and runs it. It returns false if
    // compiling or running fails, and the error texts stay in the engine for the test's message.
    bool compile(const QString &text)
    {
        engine.Script() = text.split(QLatin1Char('\n'));
        engine.Script() << QStringLiteral("begin end.");
        return engine.Compile() && engine.Execute();
    }
    QVariant call(const char *proc, const QVariantList &args = {})
    {
        return engine.GetProcMethod(QString::fromLatin1(proc)).Call(args);
    }
};

// Members are built in declaration order: the application first, then the form, then the four
// controls. The form is each control's parent, so the controls are destroyed with it.
struct FormFixture : ::testing::Test {
    QApplication &app = testsupport::Application();
    TOyFormBaseF form;
    TsBitBtnOY *button = new TsBitBtnOY(QStringLiteral("Tamam"), &form);
    QLineEdit *edit = new QLineEdit(&form);
    QCheckBox *check = new QCheckBox(QStringLiteral("Onay"), &form);
    QComboBox *combo = new QComboBox(&form);
    // A fake clock in milliseconds, advanced only by the button's tick source.
    quint32 tick = 1000;
    void SetUp() override
    {
        // Scripts look controls up by these names. The lookup of 'button1' in the first test finds
        // Button1, so case does not matter.
        button->setObjectName(QStringLiteral("Button1"));
        edit->setObjectName(QStringLiteral("Edit1"));
        check->setObjectName(QStringLiteral("CheckBox1"));
        combo->setObjectName(QStringLiteral("ComboBox1"));
        // Index 2 is "üç", the text the first test expects after ItemIndex := 2.
        combo->addItems({QStringLiteral("bir"), QStringLiteral("iki"), QStringLiteral("üç")});
        // each test click comes a second after the last: the button's gate lets it through
        button->SetTickSource([this] { return tick += 1000; });
        button->setGeometry(10, 10, 80, 24);
        form.resize(300, 200);
        // Shown so that the mouse clicks in the tests reach the button.
        form.show();
    }
};

TEST_F(FormFixture, PropertiesReadAndSetDirectly)
{
    Harness h(&form);
    ASSERT_TRUE(h.compile(QStringLiteral(
        "function Run: string;\n"
        "var f: TOyFormBaseF; b: TsBitBtnOY; e: TEdit; k: TCheckBox; c: TComboBox;\n"
        "begin\n"
        "  f := TOyFormBaseF(Root);\n"
        "  b := TsBitBtnOY(f.FindComponent('button1'));\n"
        "  e := TEdit(f.FindComponent('Edit1'));\n"
        "  k := TCheckBox(f.FindComponent('CheckBox1'));\n"
        "  c := TComboBox(f.FindComponent('ComboBox1'));\n"
        "  b.Caption := 'Kaydet'; b.ModalResult := 6;\n"
        "  e.Text := 'merhaba'; k.Checked := True; c.ItemIndex := 2;\n"
        "  f.FormPrefix := 'STK'; f.FormDurumKodu := -1;\n"
        "  Result := b.Caption + '|' + IntToStr(b.ModalResult) + '|' + e.Text + '|' + BoolToStr(k.Checked, True) + '|' + c.Text\n"
        "    + '|' + f.FormPrefix + '|' + IntToStr(f.FormDurumKodu) + '|' + b.Owner.Name + '|' + IntToStr(b.Width);\n"
        "end;")))
        << h.engine.CompilerErrorText().toStdString() << h.engine.ExecErrorText().toStdString();
    // Named after compiling but before the call; b.Owner.Name reads the name at call time.
    form.setObjectName(QStringLiteral("FormStok"));
    // The fields in order: caption, modal result, edit text, check state, combo text, form prefix,
    // status code, owner name, and the button width of 80 from SetUp.
    EXPECT_EQ(h.call("Run").toString(), QStringLiteral("Kaydet|6|merhaba|True|üç|STK|-1|FormStok|80"));
    EXPECT_EQ(button->text(), QStringLiteral("Kaydet"));
    EXPECT_EQ(button->ModalResult(), 6);
    EXPECT_EQ(edit->text(), QStringLiteral("merhaba"));
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(form.FormDurumKodu(), -1);
}

TEST_F(FormFixture, PathsReadAssignAndCall)
{
    Harness h(&form);
    ASSERT_TRUE(h.compile(QStringLiteral(
        "function P(const S: string): Variant; begin Result := Root.OyHelper.CallcPascal(S); end;\n"
        "function IsEmpty(const S: string): Boolean; begin Result := VarIsEmpty(Root.OyHelper.CallcPascal(S)); end;")))
        << h.engine.CompilerErrorText().toStdString();
    // ":=" before "(": the whole quoted text is assigned
    EXPECT_TRUE(h.call("IsEmpty", {QStringLiteral("Button1.Caption := 'Net (KDV)'")}).toBool());
    // The parentheses inside the quoted text did not turn the path into a call.
    EXPECT_EQ(button->text(), QStringLiteral("Net (KDV)"));
    // The lowercase path reads the same property, so path lookup ignores case.
    EXPECT_EQ(h.call("P", {QStringLiteral("button1.caption")}).toString(), QStringLiteral("Net (KDV)"));
    // a Boolean result is no Variant value of the path
    EXPECT_TRUE(h.call("IsEmpty", {QStringLiteral("Button1.Enabled")}).toBool());
    // a quoted "," stays in its argument; "-5" reaches an Integer parameter
    h.call("P", {QStringLiteral("Edit1.setText('a, b')")});
    // The quoted comma stayed inside the single argument.
    EXPECT_EQ(edit->text(), QStringLiteral("a, b"));
    h.call("P", {QStringLiteral("ComboBox1.setCurrentIndex(2)")});
    EXPECT_EQ(combo->currentIndex(), 2);
    h.call("P", {QStringLiteral("Button1.Left := -5")});
    // Assigning Left moves the widget's x to -5.
    EXPECT_EQ(button->x(), -5);
    // an argument that does not convert is the script's error
    EXPECT_THROW(h.call("P", {QStringLiteral("ComboBox1.setCurrentIndex('many')")}), pas::ScriptException);
    // a call before ")." must give an object: the form has no sort combo
    EXPECT_THROW(h.call("P", {QStringLiteral("GetComboSIRA().Text")}), pas::ScriptException);
}

TEST_F(FormFixture, OnClickHandlerRunsOnMouseClickAndAButtonMayFreeItself)
{
    Harness h(&form);
    ASSERT_TRUE(h.compile(QStringLiteral(
        "var Clicks: Integer;\n"
        "procedure Clicked(Sender: TObject);\n"
        "begin Clicks := Clicks + 1; TsBitBtnOY(Sender).Caption := 'tık ' + IntToStr(Clicks); end;\n"
        "procedure FreeMe(Sender: TObject); begin Sender.Free; end;\n"
        "procedure Bind(const AName: string);\n"
        "var b: TComponent;\n"
        "begin b := Root.FindComponent('Button1'); b.OyHelper.Events('OnClick').AsObject := Handler(AName); end;\n"
        "function Exists: Boolean; begin Result := Root.FindComponent('Button1').OyHelper.Events('OnClick').Exists; end;\n"
        "function FieldExists: Boolean; begin Result := Root.FindComponent('Button1').OyHelper.Fields('OnClick').Exists; end;\n"
        "function Count: Integer; begin Result := Clicks; end;")))
        << h.engine.CompilerErrorText().toStdString();
    // OnClick is known as an event but not as a field.
    EXPECT_TRUE(h.call("Exists").toBool());
    EXPECT_FALSE(h.call("FieldExists").toBool());
    h.call("Bind", {QStringLiteral("Clicked")});
    // Both clicks pass, because the tick source puts them one second apart.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(h.call("Count").toInt(), 2);
    // The handler ran once per click: the counter is 2, and the handler wrote the caption from the
    // Sender it was given.
    EXPECT_EQ(button->text(), QStringLiteral("tık 2"));

    h.call("Bind", {QStringLiteral("FreeMe")});
    // Watches the button so the test can see it being freed without touching a dangling pointer.
    QPointer<TsBitBtnOY> watch(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(watch); // still alive until the event loop deletes it
    // Processes events for up to 5 seconds, until the button's deferred deletion has run.
    QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 5000);
    // the script's handle of the freed button is dead: using it is an error, not a crash
    EXPECT_THROW(h.call("Exists"), std::exception);
}

TEST_F(FormFixture, DateAndSystemRoutinesReachTheFormsControls)
{
    struct Case {
        const char *expression;
        const char *expected;
    } cases[] = {
        // date routines
        {"FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 2, 29))", "2024-02-29"},
        {"IntToStr(DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1)))", "29"},
        {"IntToStr(YearOf(IncDay(EncodeDate(2024, 12, 31), 1)))", "2025"},
        {"IntToStr(DaysInMonth(EncodeDate(2023, 2, 10)))", "28"},
        // system routines, dates among them
        {"FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 1, 31), 1))", "2024-02-29"},
        {"BoolToStr(IsLeapYear(2000), True) + BoolToStr(IsLeapYear(1900), True)", "TrueFalse"},
        {"ExtractFileName('rapor\\2024\\ocak.txt')", "ocak.txt"},
        {"ChangeFileExt('a/b.pas', '.txt')", "a/b.txt"},
        {"IncludeTrailingPathDelimiter('/tmp') + PathDelim", "/tmp//"},
    };
    // Builds one Pascal case statement, so a single compile serves every expression. Branch i
    // assigns expression i to the edit's Text.
    QString script = QStringLiteral("procedure Show(Which: Integer);\nvar e: TEdit;\nbegin\n"
                                    "  e := TEdit(Root.FindComponent('Edit1'));\n  case Which of\n");
    // For example, i = 0 adds "    0: e.Text := FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 2,
    // 29));".
    for (size_t i = 0; i < std::size(cases); ++i)
        script += QStringLiteral("    %1: e.Text := %2;\n").arg(i).arg(QString::fromUtf8(cases[i].expression));
    script += QStringLiteral("  end;\nend;");
    Harness h(&form);
    ASSERT_TRUE(h.compile(script)) << h.engine.CompilerErrorText().toStdString() << h.engine.ExecErrorText().toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].expression);
        // Cleared so a branch that writes nothing cannot pass by showing the previous case's text.
        edit->clear();
        h.call("Show", {static_cast<int>(i)});
        EXPECT_EQ(edit->text(), QString::fromUtf8(cases[i].expected));
    }
}

TEST(ClassCatalogue, HashLinesChooseTheRecordedClasses)
{
    TFixture root;
    Harness unused(&root); // registers the fixture class among the global ones
    // The hash of the class name as decimal text: the form of line the catalogue reads.
    const QString fixture = QString::number(oyps::ClassNameHash(QStringLiteral("TFixture")));
    // Each case gives the lines handed to both recording passes, whether TFixture and TOyXMLClass
    // end up declared, and whether debug mode is on.
    struct Case {
        const char *name;
        QStringList lines;
        bool fixtureKnown;
        bool otherKnown; // a global class no listed class leads to
        bool debug = false;
    } cases[] = {
        {"empty list: all global classes", {}, true, true},
        {"blank lines only: all global classes", {QString(), QStringLiteral("  "), QStringLiteral("\t")}, true, true},
        {"the class's hash", {fixture}, true, false},
        {"leading blanks are read", {QStringLiteral("   ") + fixture}, true, false},
        {"trailing blanks make no number", {fixture + QStringLiteral(" ")}, false, false},
        {"blank lines between", {QString(), fixture, QStringLiteral(" ")}, true, false},
        {"only the low 32 bits count", {QString::number(fixture.toLongLong() + (qint64(1) << 32))}, true, false},
        {"no number", {QStringLiteral("TFixture")}, false, false},
        {"a hash of no class", {QStringLiteral("12345")}, false, false},
        {"debug mode: all global classes whatever the list", {QStringLiteral("12345")}, true, true, true},
    };
    // A fresh engine for each case, so each case records its classes from nothing.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        pas::ScriptEngine engine;
        bool fixtureKnown = false, otherKnown = false;
        engine.OnCompImport = [&](pas::ScriptEngine &, pas::Compiler &c) {
            // Records the classes the lines choose. The check right after sees only what this pass
            // declared.
            oyps::RecordAllClasses_C(c, k.lines, k.debug);
            fixtureKnown = c.FindClass("TFixture") != nullptr;
            otherKnown = c.FindClass("TOyXMLClass") != nullptr;
            c.AddFunction("function Root: TObject;");
        };
        engine.OnExecImport = [&](pas::ScriptEngine &, pas::Executor &x) {
            // The run-time side gets the same lines and flag as the compile side.
            oyps::RecordAllClasses_R(x, k.lines, k.debug);
            x.RegisterDelphiFunction("Root", [&root](pas::HostCall &c) { c.ReturnVar(QVariant::fromValue(oyps::ScriptRef(c.Exec(), &root))); });
        };
        // every list brings TObject's OyHelper along
        engine.Script() = QStringList{QStringLiteral("function Run: string; begin Result := Root.OyHelper.ClassName; end;"),
                                      QStringLiteral("begin end.")};
        ASSERT_TRUE(engine.Compile()) << engine.CompilerErrorText().toStdString();
        ASSERT_TRUE(engine.Execute()) << engine.ExecErrorText().toStdString();
        // an object of a class left out is seen as the nearest class the script knows
        EXPECT_EQ(engine.GetProcMethod(QStringLiteral("Run")).Call({}).toString(),
                  k.fixtureKnown ? QStringLiteral("TFixture") : QStringLiteral("TObject"));
        // In the "only the low 32 bits count" case, the hash plus 2^32 still chooses TFixture.
        EXPECT_EQ(fixtureKnown, k.fixtureKnown);
        EXPECT_EQ(otherKnown, k.otherKnown);
    }
}

TEST(ClassCatalogue, ClassesReadFromTheirMetaObjectAreCreatedByCreate)
{
    QApplication &app = testsupport::Application();
    (void)app;
    TFixture root;
    Harness h(&root);
    struct Case {
        const char *cls;
    } const cases[] = {{"TFixture"}, {"TOyXMLClass"}, {"TOyMemoryData"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.cls);
        // Both %1 markers take the class name, once in the variable's type and once in the
        // constructor call.
        const QString text = QStringLiteral("function Run: string; var o: %1; begin o := %1.Create(nil);"
                                            " try Result := o.ClassName; finally o.Free; end; end;")
                                 .arg(QLatin1String(k.cls));
        // The same harness compiles each text in turn; compile replaces the earlier script.
        ASSERT_TRUE(h.compile(text)) << h.engine.CompilerErrorText().toStdString() << h.engine.ExecErrorText().toStdString();
        EXPECT_EQ(h.call("Run").toString(), QLatin1String(k.cls));
    }
}

TEST(ClassCatalogue, OverloadsEnumerationsFlagsAndTheHelperClasses)
{
    TFixture root;
    Harness h(&root);
    const oyps::TOyClassType *fx = oyps::FindHostClass(QStringLiteral("TFixture"));
    // Builds the catalogue entry read from TFixture's meta-object, which the checks below query by
    // name.
    oyps::TClassInfo *info = oyps::BuildClassInfo(fx, true);
    ASSERT_NE(info->FindMethod(QStringLiteral("Join")), nullptr);
    ASSERT_NE(info->FindMethod(QStringLiteral("Join1")), nullptr);
    // Join keeps only the one-parameter overload, while the two-parameter one moves to Join1.
    EXPECT_EQ(info->FindMethod(QStringLiteral("Join"))->ParamsCount, 1);
    EXPECT_EQ(info->FindMethod(QStringLiteral("Join1"))->MethodFullName,
              QStringLiteral("function Join1(a: string; b: string): string;"));
    // an enumeration from 1 is not offered, nor the property of its type
    EXPECT_EQ(info->FindEnum(QStringLiteral("TFromOne")), nullptr);
    EXPECT_EQ(info->FindPropertys(QStringLiteral("FromOne")), nullptr);
    ASSERT_NE(info->FindEnum(QStringLiteral("TKind")), nullptr);
    // The enumeration's names in their declared order, as one comma-separated list.
    EXPECT_EQ(info->FindEnum(QStringLiteral("TKind"))->EnumList, QStringLiteral("kdNone,kdSome,kdAll"));

    ASSERT_TRUE(h.compile(QStringLiteral(
        "function Run: string;\n"
        "var f: TFixture; o: TOptions; tenth, fifth: Double;\n"
        "begin\n"
        "  f := TFixture(Root);\n"
        "  tenth := 0.1; fifth := 0.2;\n"
        "  f.Kind := kdAll; f.Options := [opRead, opShare]; f.Amount := tenth + fifth;\n"
        "  o := f.Options;\n"
        "  Result := IntToStr(Ord(f.Kind)) + ' ' + BoolToStr(opShare in o, True) + BoolToStr(opWrite in o, True)\n"
        "    + ' ' + f.Join('a') + f.Join1('b', 'c') + ' ' + f.OyHelper.ClassName + ' ' + f.OyHelper.UnitName;\n"
        "end;\n"
        "function Amount: Double; begin Result := TFixture(Root).Amount; end;")))
        << h.engine.CompilerErrorText().toStdString() << h.engine.ExecErrorText().toStdString();
    // 2 is Ord(kdAll); "TrueFalse" means opShare is in the set and opWrite is not; "abc" joins
    // Join('a') and Join1('b', 'c'); the class and unit names come from the registration.
    EXPECT_EQ(h.call("Run").toString(), QStringLiteral("2 TrueFalse abc TFixture FixtureU"));
    EXPECT_EQ(root.m_kind, TFixture::kdAll);
    // The set [opRead, opShare] arrives as the flags 1 | 4.
    EXPECT_EQ(root.m_options, TFixture::TOptions(TFixture::opRead | TFixture::opShare));
    // written exactly: no detour through text or a narrower type
    EXPECT_EQ(root.m_amount, 0.1 + 0.2);
    // Reading the property gives back the exact double that was written.
    EXPECT_EQ(h.call("Amount").toDouble(), 0.1 + 0.2);
}

TEST(ClassCatalogue, FailedWritesOfEveryTypeReachTheScriptWithThePrefix)
{
    TFixture root;
    Harness h(&root);
    ASSERT_TRUE(h.compile(QStringLiteral(
        "function SetBig(V: Int64): string;\n"
        "begin\n"
        "  try TFixture(Root).Big := V; Result := 'ok'; except on E: Exception do Result := E.Message; end;\n"
        "end;\n"
        "function SetKind(V: Integer): string;\n"
        "begin\n"
        "  try Root.OyHelper.Propertys('Kind').AsInteger := V; Result := 'ok'; except on E: Exception do Result := E.Message; end;\n"
        "end;")))
        << h.engine.CompilerErrorText().toStdString();
    // The qlonglong argument fills the script's Int64 parameter.
    EXPECT_EQ(h.call("SetBig", {qlonglong(7)}).toString(), QStringLiteral("ok"));
    EXPECT_EQ(root.m_big, 7);
    QString failed = h.call("SetBig", {qlonglong(-1)}).toString();
    EXPECT_TRUE(failed.startsWith(pas::ScriptErrorPrefix())) << failed.toStdString();
    EXPECT_TRUE(failed.contains(QStringLiteral("negative"))) << failed.toStdString();
    // Still 7: the setter threw before it assigned anything.
    EXPECT_EQ(root.m_big, 7);
    // 9 is outside TKind's values 0 to 2, so the write through Propertys fails, and the message
    // has the prefix as well.
    QString badKind = h.call("SetKind", {9}).toString();
    EXPECT_TRUE(badKind.startsWith(pas::ScriptErrorPrefix())) << badKind.toStdString();
}

// A colour property is a TColor ($00BBGGRR) both ways: the low three bytes of the value
// written (a system colour's high byte is dropped), alpha left out when read.
TEST(ClassCatalogue, ColourPropertiesAreTColorBothWays)
{
    TFixture root;
    Harness h(&root);
    ASSERT_TRUE(h.compile(QStringLiteral(
        "procedure SetShade(V: Integer); begin TFixture(Root).Shade := V; end;\n"
        "function Shade: Integer; begin Result := TFixture(Root).Shade; end;")))
        << h.engine.CompilerErrorText().toStdString() << h.engine.ExecErrorText().toStdString();
    struct Written {
        const char *what;
        int value;
        // TColor is $00BBGGRR, so 0x030201 stores red 1, green 2 and blue 3.
        QColor stored;
    } written[] = {
        {"blue, green and red bytes", 0x030201, QColor(1, 2, 3)},
        {"white", 0xFFFFFF, QColor(255, 255, 255)},
        {"black", 0, QColor(0, 0, 0)},
        {"a system colour ($FF00000F)", int(0xFF00000F), QColor(15, 0, 0)},
    };
    for (const Written &w : written) {
        SCOPED_TRACE(w.what);
        h.call("SetShade", {w.value});
        EXPECT_EQ(root.m_shade, w.stored);
        // Reading back gives only the low three bytes; for example, 0xFF00000F reads as 0x00000F.
        EXPECT_EQ(h.call("Shade").toInt(), w.value & 0xFFFFFF);
    }
    // Alpha 0x80 is dropped on reading, and red 0x12, green 0x34 and blue 0x56 read as 0x563412.
    root.m_shade = QColor(0x12, 0x34, 0x56, 0x80);
    EXPECT_EQ(h.call("Shade").toInt(), 0x563412);
    // A colour given as HSV reads as its RGB value: hue 0 at full saturation and value is pure
    // red, which is 0x0000FF.
    root.m_shade = QColor::fromHsv(0, 255, 255);
    EXPECT_EQ(h.call("Shade").toInt(), 0x0000FF);
}

TEST(ClassCatalogue, TheAccessHookRefusesSingleReadsAndWrites)
{
    TFixture root;
    root.m_label = QStringLiteral("host");
    Harness h(&root);
    ASSERT_TRUE(h.compile(QStringLiteral(
        "function Read: string; var s: string; begin s := 'unchanged'; s := TFixture(Root).Label; Result := s; end;\n"
        "procedure Write; begin TFixture(Root).Label := 'script'; end;")))
        << h.engine.CompilerErrorText().toStdString();
    struct Row {
        const char *name;
        // The hook is given the member's name as its third argument and sets the last argument to
        // false to refuse the access.
        std::function<void(bool, void *, const QString &, bool &)> hook;
        const char *read;
        const char *afterWrite;
    } rows[] = {
        {"unassigned", nullptr, "host", "script"},
        {"refuses Label", [](bool, void *, const QString &n, bool &a) { a = n.compare(QLatin1String("label"), Qt::CaseInsensitive) != 0; },
         "", "host"},
        {"throws before deciding", [](bool, void *, const QString &, bool &) { throw std::runtime_error("hook"); }, "host", "script"},
        {"refuses, then throws", [](bool, void *, const QString &, bool &a) { a = false; throw std::runtime_error("hook"); }, "", "host"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Reset before every row, so a write left from the last row cannot affect this one.
        root.m_label = QStringLiteral("host");
        // A process-wide hook. It is cleared after the loop so later tests run without it. The
        // rows show that a hook which throws without refusing lets the access go through, while a
        // refusal made before the throw stands.
        oyps::OnMemberAccess = r.hook;
        // refused: the result slot keeps what it had (an empty Result)
        EXPECT_EQ(h.call("Read").toString(), QString::fromUtf8(r.read));
        h.call("Write");
        // A refused write leaves "host"; an allowed one stores "script".
        EXPECT_EQ(root.m_label, QString::fromUtf8(r.afterWrite));
    }
    oyps::OnMemberAccess = nullptr;
}

TEST(ClassCatalogue, HelperValuesAreUsedOnceAndToIntegerIsTheHandle)
{
    TFixture root;
    root.m_label = QStringLiteral("etiket");
    Harness h(&root);
    ASSERT_TRUE(h.compile(QStringLiteral(
        "function Once: string; begin Result := Root.OyHelper.Propertys('Label').AsString; end;\n"
        "function Twice: string; var v: THelperValue;\n"
        "begin v := Root.OyHelper.Propertys('Label'); Result := v.AsString; Result := Result + v.AsString; end;\n"
        "function Handle: Integer; begin Result := Root.OyHelper.ToInteger; end;\n"
        "function Back(i: Integer): string; begin Result := TFixture(i).Label; end;\n"
        "function ExecNum: Variant; begin Result := Root.OyHelper.Methods('Join').Exec([12345]); end;")))
        << h.engine.CompilerErrorText().toStdString();
    // A helper value used once, straight away, reads the label.
    EXPECT_EQ(h.call("Once").toString(), QStringLiteral("etiket"));
    // Reading the same stored THelperValue a second time raises an error.
    EXPECT_THROW(h.call("Twice"), std::exception);
    int handle = h.call("Handle").toInt();
    EXPECT_GT(handle, 0);
    // Casting the handle back to TFixture reaches the same object, so its label reads "etiket".
    EXPECT_EQ(h.call("Back", {handle}).toString(), QStringLiteral("etiket"));
    // an integer that is no live wrapper passes as the integer
    EXPECT_EQ(h.call("ExecNum").toString(), QStringLiteral("12345"));
}

} // namespace

#include "OyPSClassRecorderUTest.moc"
