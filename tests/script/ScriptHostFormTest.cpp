// Two script hosts on one real form, offscreen: form variables, a button handler clicked
// with the mouse, JSON and XML files, a timer, deferred calls, host messages, messages
// between the hosts and the shared store, as an application uses them together.

#include "OyPascalScriptU.h"

#include "AppTestSupport.h"
#include "FileTestSupport.h"
#include "HelperOyUtils.h"
#include "OYAlphaControl.h"
#include "OyFormBaseU.h"
#include "OyGenelU.h"
#include "OyXMLClass.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <memory>

using oyps::TCompileResult;
using oyps::TOyPascalScript;

namespace {

// The first host's script. The CompFinder lines bind Edit1, OkBtn (under the name Ok) and Xml1 of
// the form MainF to script variables. Clicks, Fired, Log and Got are read back only through
// Counters, joined as "Clicks,Fired,Log,Got", so the tests can see script state only by calling
// routines.
const char *const kFormScript = R"(var
  {$CompFinder MainF, Edit1, TEdit}
  {$CompFinder MainF, OkBtn, TsBitBtnOY, Ok}
  {$CompFinder MainF, Xml1, TOyXMLClass}
  Clicks, Fired: Integer;
  Got, Log: string;

procedure OkClick(Sender: TObject);
begin
  Clicks := Clicks + 1;
  edit1.Text := 'tıklandı ' + IntToStr(Clicks);
end;

procedure BindButton;
begin
  SetEventMethod(Ok, 'OnClick', 'OkClick');
end;

function ReadByPath: string;
begin
  Result := Helper(Form).CallcPascal('Edit1.Text');
end;

procedure WriteByPath(S: string);
begin
  Helper(Form).CallcPascal('Edit1.Text := ''' + S + '''');
end;

function ReadByVariable: string;
begin
  Result := edit1.Text + '/' + Ok.Caption;
end;

procedure TimerFired;
begin
  Fired := Fired + 1;
end;

procedure StartTimer;
begin
  ExecTimerEvent(20, 'TimerFired');
end;

procedure Deferred(Sender: TObject);
begin
  Log := Log + TComponent(Sender).Name + ';';
end;

procedure PostTwice;
begin
  PostMessageCalcEvent('Deferred', edit1);
  PostMessageCalcEvent('Deferred', Ok);
end;

function ForgedCall: Integer;
begin
  Result := PostMessage(Handle, 5142, 123456, 2);
end;

function Kind3(V: Integer): Integer;
begin
  Result := SendMessage(Handle, 5142, V, 3);
end;

function BadHandle: Integer;
begin
  Result := SendMessage(987654, 5142, 1, 3) + PostMessage(0, 5142, 1, 3);
end;

procedure ScriptMessage(ASenderClassName: string; AMessage: string; AParam: Int64; AObject: TObject);
begin
  Got := Got + ASenderClassName + '>' + AMessage + ':' + IntToStr(AParam) + ';';
end;

function SendTo(AReceiver, AMessage: string): Integer;
begin
  Result := SendScriptMessage(AReceiver, AMessage, 7, nil);
end;

procedure Store(V: string);
begin
  GlobalStoreAdd('ortak', V, nil);
end;

function Stored: string;
begin
  Result := GlobalStoreGetValue('ortak');
end;

function JsonEdit(AFileName: string): string;
var J, K: TJSON;
begin
  J := TJSON.Create;
  try
    J.Code := '{"ad":"Ali","adet":2}';
    J.Item['adet'].setInt(J.Item['adet'].getInt(0) + 1);
    J.Item['sehir'].setStr('Izmir');
    J.SaveToFile(AFileName);
  finally
    J.Free;
  end;
  K := TJSON.Create;
  try
    K.LoadFromFile(AFileName, False);
    Result := K.Item['ad'].getStr('') + ',' + IntToStr(K.Item['adet'].getInt(0)) + ',' + K.Item['sehir'].getStr('');
  finally
    K.Free;
  end;
end;

function XmlEdit(AFileName: string): string;
var X: TOyXMLClass;
begin
  X := xml1;
  try
    X.LoadFromText('<fatura><tutar>10</tutar></fatura>');
    X.RootNode.FindNode('tutar').NodeValue := '25';
    X.RootNode.AddChild1('musteri', 'Ayşe');
    X.SaveToFile(AFileName);
    X.LoadFromFile(AFileName);
    Result := X.RootNode.FindNode('tutar').NodeValue + ',' + X.RootNode.FindNode('musteri').NodeValue;
  finally
    X.Clear;
  end;
end;

function Counters: string;
begin
  Result := IntToStr(Clicks) + ',' + IntToStr(Fired) + ',' + Log + ',' + Got;
end;
)";

// The second host's script has no form variables. Its ScriptMessage makes it a receiver for other
// hosts' messages, and Seen and Stored report what it got and what the shared store holds.
const char *const kListenerScript = R"(var Got: string;
procedure ScriptMessage(ASenderClassName: string; AMessage: string; AParam: Int64; AObject: TObject);
begin
  Got := Got + ASenderClassName + '>' + AMessage + ':' + IntToStr(AParam) + ';';
end;
function Seen: string; begin Result := Got; end;
function Stored: string; begin Result := GlobalStoreGetValue('ortak'); end;
)";

// Both hosts sit on one form and share one general component. Only the first host gets the Form
// variable, and only its script touches the controls.
class ScriptHostForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A Qt application object has to exist before any widget below is created.
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        // The executable path points inside the temporary directory, so the program folder the
        // tests write into and the folder {$FilePath} reports go away with it.
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program/app")));
        genel = std::make_unique<TOyGenelCmp>();
        // The macros test writes ayar.ini into this folder, so it has to exist first.
        QDir().mkpath(genel->ProgramDizini());
        // Collects the text of each message raised through the general component and sets accept
        // to true.
        genel->SetOnMessageHook([this](bool &accept, TMesajHookType, const QString &text, int &) {
            messages << text;
            accept = true;
        });

        form = std::make_unique<TOyFormBaseF>();
        // The object names MainF, Edit1, OkBtn and Xml1 must match the CompFinder lines of
        // kFormScript. Renaming one changes what the script's variables find.
        form->setObjectName(QStringLiteral("MainF"));
        form->resize(320, 200);
        edit = new QLineEdit(form.get());
        edit->setObjectName(QStringLiteral("Edit1"));
        edit->setGeometry(10, 10, 200, 24);
        // ReadByVariable returns this caption after the slash.
        button = new TsBitBtnOY(QStringLiteral("Tamam"), form.get());
        button->setObjectName(QStringLiteral("OkBtn"));
        button->setGeometry(10, 50, 100, 30);
        xml = new TOyXMLClass(form.get());
        xml->setObjectName(QStringLiteral("Xml1"));

        // Both hosts are children of the form, so form.reset() in TearDown frees them. second is
        // never deleted in any other place.
        for (TOyPascalScript **h : {&first, &second}) {
            *h = new TOyPascalScript(form.get());
            (*h)->SetComponent(genel.get(), form.get());
            (*h)->SetRegisterAllClass(true);
        }
        // As the unique-id test shows, the id reads back in upper case ("FATURAA") and "listeb"
        // still finds "listeB".
        first->SetUniqueID(QStringLiteral("faturaA"));
        second->SetUniqueID(QStringLiteral("listeB"));
        // ReadByPath and WriteByPath reach the form through this Form variable, via Helper(Form).
        first->AddVariableObject(QStringLiteral("Form"), QStringLiteral("TOyFormBaseF"), form.get());
    }

    void TearDown() override
    {
        // Freeing the form first destroys both hosts and all the controls before the probe script
        // runs.
        form.reset();
        // the store outlives the hosts: leave it empty for the next test
        oyps::TOyPascalScript probe;
        // The probe host shares the same general component but has no form. If its one-line script
        // fails to compile, the store is left as it is.
        probe.SetComponent(genel.get(), nullptr);
        if (probe.Compile(QStringLiteral("procedure Clear; begin GlobalStoreClear; end;")).Compile)
            probe.PSScript().GetProcMethod(QStringLiteral("Clear")).Call();
    }

    // Finds the routine by name in the host's latest compile and calls it with args, returning its
    // result as a QVariant.
    QVariant call(TOyPascalScript *h, const char *proc, const QVariantList &args = {})
    {
        return h->PSScript().GetProcMethod(QString::fromLatin1(proc)).Call(args);
    }

    void compileBoth()
    {
        TCompileResult r = first->Compile(QString::fromUtf8(kFormScript));
        ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
        // Runs after Compile, so the form is exposed under its object name MainF to the program
        // that was just compiled.
        first->ComponentToGlobalVariable(form.get(), form->objectName());
        r = second->Compile(QString::fromUtf8(kListenerScript));
        ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    }

    QTemporaryDir dir;
    std::unique_ptr<TOyGenelCmp> genel;
    std::unique_ptr<TOyFormBaseF> form;
    QLineEdit *edit = nullptr;
    TsBitBtnOY *button = nullptr;
    TOyXMLClass *xml = nullptr;
    TOyPascalScript *first = nullptr;    // owned by the form
    TOyPascalScript *second = nullptr;
    QStringList messages;
};

TEST_F(ScriptHostForm, FormVariablesReadAndSetControlsByVariableAndByPath)
{
    compileBoth();
    edit->setText(QStringLiteral("ilk"));
    EXPECT_EQ(call(first, "ReadByVariable").toString(), QStringLiteral("ilk/Tamam"));
    EXPECT_EQ(call(first, "ReadByPath").toString(), QStringLiteral("ilk"));
    // The text is wrapped in quotes inside an assignment string that the path call runs. The
    // widget's own text shows that the write went through.
    call(first, "WriteByPath", {QStringLiteral("yolla yazıldı")});
    EXPECT_EQ(edit->text(), QStringLiteral("yolla yazıldı"));
}

TEST_F(ScriptHostForm, AButtonBoundWithSetEventMethodRunsItsHandlerOnAClick)
{
    compileBoth();
    form->show();
    // Mouse clicks only reach a shown, exposed window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // the button's own gate drops a click within 500 ms of the last: a second apart here
    quint32 now = 10000;
    // Tick 10000, then 11000 for the second click: the gap of 1000 ms is over the 500 ms gate, so
    // both clicks count. Clicks becomes 2, and Counters starts with "2,".
    button->SetTickSource([&now] { return now; });
    call(first, "BindButton");
    QTest::mouseClick(button, Qt::LeftButton);
    now += 1000;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("tıklandı 2"));
    EXPECT_TRUE(call(first, "Counters").toString().startsWith(QStringLiteral("2,")));

    // a recompiled script's handler does nothing any more
    ASSERT_TRUE(first->Compile(QStringLiteral("procedure Other; begin end;")).Compile);
    // Another 1000 ms passes the gate, so an unchanged text can only come from the handler being
    // gone, not from a dropped click.
    now += 1000;
    EXPECT_NO_THROW(QTest::mouseClick(button, Qt::LeftButton));
    EXPECT_EQ(edit->text(), QStringLiteral("tıklandı 2"));
}

TEST_F(ScriptHostForm, JsonAndXmlAreParsedEditedAndSaved)
{
    compileBoth();
    const QString jsonFile = dir.filePath(QStringLiteral("kayit.json"));
    // "adet" goes from 2 to 3 and "sehir" is added. The script reads these back from a second
    // TJSON loaded from the file.
    EXPECT_EQ(call(first, "JsonEdit", {jsonFile}).toString(), QStringLiteral("Ali,3,Izmir"));
    // The saved file is parsed on its own with nlohmann, so the check covers what was written to
    // disk and not only what the script read back.
    const nlohmann::ordered_json saved = nlohmann::ordered_json::parse(testsupport::ReadFileBytes(jsonFile).toStdString());
    EXPECT_EQ(saved["ad"], "Ali");
    EXPECT_EQ(saved["adet"], 3);
    EXPECT_EQ(saved["sehir"], "Izmir");

    const QString xmlFile = dir.filePath(QStringLiteral("fatura.xml"));
    // "tutar" goes from 10 to 25 and "musteri" is added. XmlEdit clears xml1 at the end instead of
    // freeing it, because the form owns it.
    EXPECT_EQ(call(first, "XmlEdit", {xmlFile}).toString(), QStringLiteral("25,Ayşe"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(xmlFile.toLocal8Bit().constData()));
    EXPECT_STREQ(doc.child("fatura").child_value("tutar"), "25");
    // The non-ASCII value is compared after UTF-8 decoding, which checks that it survived the
    // save.
    EXPECT_EQ(QString::fromUtf8(doc.child("fatura").child_value("musteri")), QStringLiteral("Ayşe"));
}

TEST_F(ScriptHostForm, AOneShotTimerFiresOnceAndDiesWithItsHost)
{
    compileBoth();
    call(first, "StartTimer");
    // "0,1," means Clicks is still 0 and Fired is 1 once the 20 ms timer has run. The wait gives
    // up after 5000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return call(first, "Counters").toString().startsWith(QStringLiteral("0,1,")); }, 5000));
    // a timer of a host freed before it fires dies with the host
    call(first, "StartTimer");
    // A QPointer becomes null when its QTimer is destroyed, so the check below never touches freed
    // memory.
    QList<QPointer<QTimer>> timers;
    for (QTimer *t : first->findChildren<QTimer *>())
        timers << t;
    ASSERT_FALSE(timers.isEmpty());
    // first is set to null at once so that nothing later uses the freed host.
    delete first;
    first = nullptr;
    for (const QPointer<QTimer> &t : timers)
        EXPECT_TRUE(t.isNull());
    // Only second is still a live host.
    EXPECT_EQ(TOyPascalScript::Hosts().size(), 1u);
}

TEST_F(ScriptHostForm, DeferredCallsHostMessagesAndBadHandles)
{
    compileBoth();
    QList<int> kind3;
    // Records each value that a kind-3 SendMessage delivers to the host.
    first->WMessage = [&](int v) { kind3 << v; };
    call(first, "PostTwice");
    // Right after posting, Log and Got are both empty, so Counters reads "0,0,,", which contains
    // ",,".
    EXPECT_TRUE(call(first, "Counters").toString().contains(QStringLiteral(",,")));   // nothing ran yet
    // The deferred calls run from the event loop in the order posted, so Log becomes
    // "Edit1;OkBtn;".
    ASSERT_TRUE(QTest::qWaitFor([&] { return call(first, "Counters").toString().contains(QStringLiteral("Edit1;OkBtn;")); }, 5000))
        << call(first, "Counters").toString().toStdString();

    // a forged call record id does nothing
    call(first, "ForgedCall");
    QCoreApplication::processEvents();
    // Log is exactly "Edit1;OkBtn;" with an empty Got after it, so the forged post added nothing.
    EXPECT_TRUE(call(first, "Counters").toString().contains(QStringLiteral(",Edit1;OkBtn;,")));

    call(first, "Kind3", {77});
    // SendMessage is synchronous: the handler has already seen 77 when Kind3 returns.
    EXPECT_EQ(kind3, QList<int>{77});
    // Sends to an unknown handle and posts to handle 0; the two results add up to 0.
    EXPECT_EQ(call(first, "BadHandle").toInt(), 0);
}

TEST_F(ScriptHostForm, HostsMessageEachOtherByUniqueIdAndToAllAndShareTheStore)
{
    compileBoth();
    EXPECT_EQ(first->UniqueID(), QStringLiteral("FATURAA"));
    // SendTo returns how many hosts received the message. The id is matched regardless of case.
    EXPECT_EQ(call(first, "SendTo", {QStringLiteral("listeb"), QStringLiteral("selam")}).toInt(), 1);
    // The sender's unique id arrives as ASenderClassName, and 7 is the parameter SendTo passes.
    EXPECT_EQ(call(second, "Seen").toString(), QStringLiteral("FATURAA>selam:7;"));
    EXPECT_EQ(call(first, "SendTo", {QStringLiteral("nobody"), QStringLiteral("kayıp")}).toInt(), 0);
    // to all: every other host with a ScriptMessage, never the sender
    EXPECT_EQ(call(first, "SendTo", {QString(), QStringLiteral("herkese")}).toInt(), 1);
    EXPECT_EQ(call(second, "Seen").toString(), QStringLiteral("FATURAA>selam:7;FATURAA>herkese:7;"));
    EXPECT_FALSE(call(first, "Counters").toString().contains(QStringLiteral("herkese")));

    // Written by one host and read by both, so the store is shared between hosts. TearDown clears
    // it.
    call(first, "Store", {QStringLiteral("paylaşılan")});
    EXPECT_EQ(call(second, "Stored").toString(), QStringLiteral("paylaşılan"));
    EXPECT_EQ(call(first, "Stored").toString(), QStringLiteral("paylaşılan"));
}

TEST_F(ScriptHostForm, MacrosMarkerFileAndCompileErrorsInATemporaryProgramFolder)
{
    // The ini file is written before Compile so that the {$fileexists(ayar.ini)} macro finds it.
    ASSERT_TRUE(testsupport::WriteFileBytes(genel->ProgramDizini() + QStringLiteral("ayar.ini"), QByteArray("[a]")));
    TCompileResult r = first->Compile(QStringLiteral(
        "function Folder: string; begin Result := '{$FilePath}'; end;\n"
        "function HasIni: Boolean; begin Result := {$fileexists(ayar.ini)} and not {$fileexists({$FilePath}yok.ini)}; end;"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    // {$FilePath} expands to the executable folder set in SetUp.
    EXPECT_EQ(call(first, "Folder").toString(), TUtils::Folder()->ExeFolder());
    EXPECT_TRUE(call(first, "HasIni").toBool());

    r = first->Compile(QStringLiteral("procedure A;\nbegin\n  Bilinmeyen1;\nend;\nprocedure B;\nbegin\n  Bilinmeyen2;\nend;"));
    EXPECT_FALSE(r.Compile);
    EXPECT_EQ(r.HataMsg.split(QStringLiteral("\r\n")).size(), 2) << r.HataMsg.toStdString();
    EXPECT_EQ(r.Row, 7u);

    ASSERT_TRUE(first->Compile(QStringLiteral("function Folder: string; begin Result := 'eski'; end;")).Compile);
    // With notcompile.txt in the program folder, Compile fails with an empty message. The routines
    // of the previous successful compile ('eski') stay callable.
    ASSERT_TRUE(testsupport::WriteFileBytes(genel->ProgramDizini() + QStringLiteral("notcompile.txt"), QByteArray()));
    r = first->Compile(QStringLiteral("function Folder: string; begin Result := 'yeni'; end;"));
    EXPECT_FALSE(r.Compile);
    EXPECT_TRUE(r.HataMsg.isEmpty());
    EXPECT_EQ(call(first, "Folder").toString(), QStringLiteral("eski"));
}

} // namespace
