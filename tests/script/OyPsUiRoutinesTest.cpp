/*
 * Tests for the user-interface routines a script can call, run through a fixed Pascal script that
 * the fixture compiles on a bare engine bound to the general component. Each test calls script
 * wrappers by name with Call, passing widgets wrapped by Obj and reading objects back with
 * ObjectOf. Dialogs the routines raise are answered by DialogAnswerer or a guard timer, so no test
 * waits on a user. The script globals Reached and Clicks keep their values between calls within a
 * test. Settings put on genel (balloon hint, message kind, message hook) shape how the routines
 * behave.
 */
#include "BalloonHint.h"
#include "GenelRoutineTestSupport.h"
#include "OYRXDBGrid.h"
#include "OyFormBaseU.h"
#include "OyPascalScriptU.h"
#include "StBarCode.h"
#include "SystemMessageBox.h"
#include "controls/ControlsTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using testsupport::DialogAnswerer;

// The user-interface routines run through a script on a bare engine bound to a general
// component; objects reach the script as arguments.
class UiRoutines : public testsupport::GenelRoutineTest
{
protected:
    // Each wrapper forwards its arguments to one routine so a test can reach it by name. InfoExit
    // sets Reached to 0 before MesajBilgiExit and to 1 after it, so GetReached tells whether the
    // script went on past the exit step. OnButton has a Sender parameter and adds 1. NoSender has
    // no parameter and adds 100, so a handler wired to it would show as a jump of 100.
    // ShortCaptions and ShortWidths pass arrays shorter than the two field names.
    QString Routines() const override
    {
        return QStringLiteral(R"(
var Reached, Clicks: Integer;
function GetReached: Integer; begin Result := Reached; end;
function GetClicks: Integer; begin Result := Clicks; end;
procedure Info(const S: string; C: TControl); begin MesajBilgi(S, C); end;
procedure InfoExit(B: Boolean; const S: string; C: TControl); begin Reached := 0; MesajBilgiExit(B, S, C); Reached := 1; end;
function Ask(const S: string; P, I: Integer): Integer; begin Result := MesajYESNO(S, P, I); end;
function Box(const T, C: string; F: Integer): Integer; begin Result := MessageBox(T, C, F); end;
function Sms(const F, A, M: string): string; begin Result := OtomatikSMSGonder(F, A, M); end;
function Panel(P: TObject; const T: string; O, H: Boolean): Integer; begin Result := PanelFormGoster(P, T, O, H); end;
procedure Focus(C: TControl); begin SetFocus(C); end;
function Monitor: Integer; begin Result := GetActiveMonitorNumber; end;
function AddButton(Bar: TObject; const M, C: string): TObject; begin Result := ToolButtonAdd(Bar, M, C); end;
procedure OnButton(Sender: TObject); begin Clicks := Clicks + 1; end;
procedure NoSender; begin Clicks := Clicks + 100; end;
function HasColumn(G: TObject; const F: string): Boolean; begin Result := GriddeAlanBulCol(TDBGrid(G), F) <> nil; end;
function AddColumn(G: TObject; const F, C: string; W: Integer): Boolean; begin Result := GridColumnAdd(G, F, C, W) <> nil; end;
procedure TwoColumns(G: TObject); begin GridColumnsCreate(G, ['KOD', 'ADI'], ['Kod', 'Adı'], [40, 120]); end;
procedure ShortCaptions(G: TObject); begin GridColumnsCreate(G, ['KOD', 'ADI'], ['Kod'], [40, 120]); end;
procedure ShortWidths(G: TObject); begin GridColumnsCreate(G, ['KOD', 'ADI'], ['Kod', 'Adı'], [40]); end;
function FindForm(const N: string; S: Integer): TObject; begin Result := GetFindForm(N, S); end;
procedure Paint(B: TControl; I: TWinControl); begin BarcodePaintQrImage(B, I); end;
function Clip: TObject; begin Result := Clipboard; end;
)");
    }
};

// ---- messages ---------------------------------------------------------------------------------

TEST_F(UiRoutines, MesajBilgiShowsTheMessageWithTheGeneralComponentsKind)
{
    testsupport::TestWindow window;
    auto *edit = window.Add(new QLineEdit);
    ASSERT_TRUE(window.ShowActive());
    // The balloon is a local of this test, so it is unhooked from genel again before it is
    // destroyed.
    platform::BalloonHint balloon;
    genel->SetBalloonHint(&balloon);
    struct Row
    {
        const char *what;
        int kind;
        bool balloonShown;
    } rows[] = {{"kind 0: a balloon at the control", 0, true}, {"kind 1: a message box", 1, false}};
    for (const Row &r : rows) {
        genel->SetMesajTipi(r.kind);
        QString boxText;
        // boxText stays empty unless a box actually appeared, which lets the last check tell the
        // two kinds apart.
        const auto answerBox = [&](QMessageBox *box) {
            boxText = box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            return true;
        };
        if (r.balloonShown) {
            // A box that should not come is closed so that the test fails instead of hanging.
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [&] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    answerBox(box);
            });
            // A five-second wait is long enough for a box that should not come, yet the test still
            // finishes if one does.
            guard.start(5000);
            Call("Info", {QStringLiteral("Kayıt bulunamadı"), Obj(edit)});
            EXPECT_TRUE(balloon.Active()) << r.what;
            EXPECT_EQ(balloon.Text(), QStringLiteral("Kayıt bulunamadı")) << r.what;
            // The balloon is cancelled so that the next row starts with no active hint.
            balloon.CancelHint();
        } else {
            DialogAnswerer<QMessageBox> answer(answerBox);
            Call("Info", {QStringLiteral("Kayıt bulunamadı"), Obj(edit)});
            EXPECT_TRUE(answer.Done()) << r.what;
            EXPECT_FALSE(balloon.Active()) << r.what;
        }
        // The text is empty exactly for the balloon row, so a stray box in that row is caught even
        // though the guard closed it.
        EXPECT_EQ(boxText.isEmpty(), r.balloonShown) << r.what;
    }
    genel->SetBalloonHint(nullptr);
}

TEST_F(UiRoutines, MesajBilgiExitEndsTheScriptQuietlyWhenTheConditionHolds)
{
    QStringList messages;
    // The information itself is answered here; the exit step is left to the routine.
    genel->SetOnMessageHook([&messages](bool &accept, TMesajHookType kind, const QString &text, int &) {
        messages << text;
        accept = kind != mhtMesajBilgiExit;
    });
    // A null QVariant passes nil as the control. With the condition true, the script stops before
    // Reached := 1.
    Call("InfoExit", {true, QStringLiteral("Tutar girilmeli"), QVariant()});
    EXPECT_EQ(Call("GetReached").toInt(), 0);
    // The hook sees the same text twice for one true call.
    EXPECT_EQ(messages, QStringList({QStringLiteral("Tutar girilmeli"), QStringLiteral("Tutar girilmeli")}));
    // With the condition false, nothing reaches the hook and the script runs to its end, so
    // Reached becomes 1 and the list keeps its two entries.
    Call("InfoExit", {false, QStringLiteral("Tutar girilmeli"), QVariant()});
    EXPECT_EQ(Call("GetReached").toInt(), 1);
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(UiRoutines, MesajYESNOAsksOnTheRealDialogWithItsDefaults)
{
    struct Row
    {
        const char *what;
        int pos, icon;
        QMessageBox::Icon shownIcon;
        QMessageBox::StandardButton defaultButton, press;
        int answer;
    } rows[] = {
        {"zeros: second button, question", 0, 0, QMessageBox::Question, QMessageBox::No, QMessageBox::Yes, platform::IdYes},
        {"negatives: the same", -3, -1, QMessageBox::Question, QMessageBox::No, QMessageBox::No, platform::IdNo},
        {"given ones kept", platform::MbDefButton2, platform::MbIconWarning, QMessageBox::Warning, QMessageBox::No,
         QMessageBox::Yes, platform::IdYes},
        {"information icon", platform::MbDefButton2, platform::MbIconInformation, QMessageBox::Information,
         QMessageBox::No, QMessageBox::No, platform::IdNo},
    };
    for (const Row &r : rows) {
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool defaultOk = false;
        DialogAnswerer<QMessageBox> answer([&](QMessageBox *box) {
            text = box->text();
            icon = box->icon();
            // The non-null check makes sure a real default exists, so a box with no default cannot
            // pass by comparing two null pointers.
            defaultOk = box->defaultButton() && box->defaultButton() == box->button(r.defaultButton);
            QTest::mouseClick(box->button(r.press), Qt::LeftButton);
            return true;
        });
        // The return value is the platform Id constant for the pressed button. Pressing Yes gives
        // IdYes and pressing No gives IdNo.
        EXPECT_EQ(Call("Ask", {QStringLiteral("Silinsin mi?"), r.pos, r.icon}).toInt(), r.answer) << r.what;
        EXPECT_TRUE(answer.Done()) << r.what;
        EXPECT_EQ(text, QStringLiteral("Silinsin mi?")) << r.what;
        EXPECT_EQ(icon, r.shownIcon) << r.what;
        EXPECT_TRUE(defaultOk) << r.what;
    }
}

TEST_F(UiRoutines, MessageBoxUsesTheFlagNumbers)
{
    struct Row
    {
        const char *what;
        int flags;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton defaultButton, press;
        int answer;
    } rows[] = {
        {"yes/no/cancel, warning, third default", platform::MbYesNoCancel | platform::MbIconWarning | platform::MbDefButton3,
         QMessageBox::Warning, QMessageBox::Cancel, QMessageBox::No, platform::IdNo},
        {"ok/cancel, plain", platform::MbOkCancel, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Cancel, platform::IdCancel},
        {"retry/cancel, error", platform::MbRetryCancel | platform::MbIconError, QMessageBox::Critical, QMessageBox::Retry,
         QMessageBox::Retry, platform::IdRetry},
    };
    for (const Row &r : rows) {
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool defaultOk = false;
        DialogAnswerer<QMessageBox> answer([&](QMessageBox *box) {
            caption = box->windowTitle();
            icon = box->icon();
            defaultOk = box->defaultButton() == box->button(r.defaultButton);
            QTest::mouseClick(box->button(r.press), Qt::LeftButton);
            return true;
        });
        // Box takes the text first and the caption second. The caption is checked as the window
        // title.
        EXPECT_EQ(Call("Box", {QStringLiteral("Metin"), QStringLiteral("Başlık"), r.flags}).toInt(), r.answer) << r.what;
        EXPECT_TRUE(answer.Done()) << r.what;
        EXPECT_EQ(caption, QStringLiteral("Başlık")) << r.what;
        EXPECT_EQ(icon, r.icon) << r.what;
        EXPECT_TRUE(defaultOk) << r.what;
    }
}

TEST_F(UiRoutines, OtomatikSMSGonderAnswersTheGeneralComponentsReason)
{
    const QString folder = dir.filePath(QStringLiteral("sms"));
    // The reference answer comes from calling the component directly with the same arguments. It
    // is checked as non-empty so the comparison is not between two empty strings.
    const QString expected = genel->OtomatikSMSGonder(folder, QStringLiteral("12"), QStringLiteral("Merhaba"));
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(Call("Sms", {folder, QStringLiteral("12"), QStringLiteral("Merhaba")}).toString(), expected);
}

// ---- forms and controls ------------------------------------------------------------------------

TEST_F(UiRoutines, PanelFormGosterShowsThePanelAloneAndGivesItBack)
{
    testsupport::TestWindow window;
    auto *panel = window.Add(new QFrame);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->resize(200, 100);
    // The panel starts inside the test window. The routine must move it into a dialog and return
    // it afterwards.
    ASSERT_TRUE(window.ShowActive());
    struct Row
    {
        const char *what;
        bool accept;
        int result;
    } rows[] = {{"accepted", true, QDialog::Accepted}, {"cancelled", false, QDialog::Rejected}};
    for (const Row &r : rows) {
        bool panelInDialog = false;
        DialogAnswerer<QDialog> answer([&](QDialog *dialog) {
            // This runs while the dialog is open, the only moment the panel can be seen inside it.
            panelInDialog = panel->window() == dialog && panel->isVisible();
            r.accept ? dialog->accept() : dialog->reject();
            return true;
        });
        // The routine's result is the dialog's result code: Accepted after accept() and Rejected
        // after reject().
        EXPECT_EQ(Call("Panel", {Obj(panel), QStringLiteral("Seçim"), true, true}).toInt(), r.result) << r.what;
        EXPECT_TRUE(answer.Done()) << r.what;
        EXPECT_TRUE(panelInDialog) << r.what;
        // After each row the panel is a child of the window again, so the second row can show the
        // same panel once more.
        EXPECT_EQ(panel->parentWidget(), &window) << r.what;
    }
}

TEST_F(UiRoutines, SetFocusFocusesTheControl)
{
    testsupport::TestWindow window;
    window.Add(new QLineEdit);
    // Only the second edit is checked, since showing the window may have focused the first.
    auto *second = window.Add(new QLineEdit);
    ASSERT_TRUE(window.ShowActive());
    Call("Focus", {Obj(second)});
    // Focus can change through the event loop, so the check waits for it instead of reading it at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([second] { return second->hasFocus(); }, 5000));
}

TEST_F(UiRoutines, GetActiveMonitorNumberIsTheScreenNearestThePointer)
{
    // This makes sure an application object exists before the screen list is read.
    testsupport::Application();
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_FALSE(screens.isEmpty());
    for (int i = 0; i < screens.size(); ++i) {
        // The expected number is the screen's index in QGuiApplication::screens().
        QCursor::setPos(screens[i]->geometry().center());
        if (QCursor::pos() != screens[i]->geometry().center())
            GTEST_SKIP() << "the platform does not move the pointer";
        EXPECT_EQ(Call("Monitor").toInt(), i);
    }
    // far off every screen: the nearest one, the first here (screens lie right of x = -100000)
    QCursor::setPos(-100000, screens[0]->geometry().center().y());
    // With the pointer far to the left, the nearest screen is the one whose left edge is smallest.
    // For example, with screens at left 0 and 1920, index 0 is chosen.
    int nearest = 0;
    for (int i = 1; i < screens.size(); ++i)
        if (screens[i]->geometry().left() < screens[nearest]->geometry().left())
            nearest = i;
    EXPECT_EQ(Call("Monitor").toInt(), nearest);
}

TEST_F(UiRoutines, ToolButtonAddPlacesAButtonWhoseClickRunsTheProcedure)
{
    testsupport::TestWindow window;
    auto *bar = window.Add(new QToolBar);
    window.resize(800, 200);   // room for every button, none in the overflow menu
    ASSERT_TRUE(window.ShowActive());
    // The procedure is named "onbutton" while the script declares OnButton, so the lookup must
    // match names regardless of case. The caption becomes the button text.
    QObject *button = ObjectOf(Call("AddButton", {Obj(bar), QStringLiteral("onbutton"), QStringLiteral("Yeni")}));
    auto *tool = qobject_cast<QToolButton *>(button);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->parent(), bar);
    EXPECT_EQ(tool->text(), QStringLiteral("Yeni"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The tool bar lays out its buttons through the event loop, so the test waits until the button
    // can be clicked.
    ASSERT_TRUE(QTest::qWaitFor([tool] { return tool->isVisible(); }, 5000));
    QTest::mouseClick(tool, Qt::LeftButton);
    EXPECT_EQ(Call("GetClicks").toInt(), 1);

    // Blank, unknown and unfitting procedures leave the button without a handler.
    for (const char *name : {"", "NoSuchProc", "NoSender"}) {
        auto *plain = qobject_cast<QToolButton *>(ObjectOf(Call("AddButton", {Obj(bar), QString::fromLatin1(name), QStringLiteral("B")})));
        ASSERT_NE(plain, nullptr) << name;
        ASSERT_TRUE(QTest::qWaitFor([plain] { return plain->isVisible(); }, 5000));
        QTest::mouseClick(plain, Qt::LeftButton);
        EXPECT_EQ(Call("GetClicks").toInt(), 1) << name;
    }
}

TEST_F(UiRoutines, ToolButtonAddOnAPanelAnswersNilAndCreatesNothing)
{
    testsupport::TestWindow window;
    auto *panel = window.Add(new QFrame);
    // Children are counted first to prove that a refused call leaves none behind, not even a
    // hidden button.
    const int before = panel->findChildren<QObject *>().size();
    // A frame is not a tool bar, and a nil bar is refused the same way; both calls answer nil.
    EXPECT_EQ(ObjectOf(Call("AddButton", {Obj(panel), QStringLiteral("OnButton"), QStringLiteral("Yeni")})), nullptr);
    EXPECT_EQ(ObjectOf(Call("AddButton", {QVariant(), QStringLiteral("OnButton"), QStringLiteral("Yeni")})), nullptr);
    EXPECT_EQ(panel->findChildren<QObject *>().size(), before);
    EXPECT_TRUE(window.findChildren<QToolButton *>().isEmpty());
}

// A tool button's handler belongs to the host whose script made it: its error reaches that
// host's exception handler, not only the debug output, even when no handler was ever set
// with SetEventMethod in the process.
TEST_F(UiRoutines, AToolButtonHandlersErrorGoesToItsHost)
{
    testsupport::TestWindow window;
    auto *bar = window.Add(new QToolBar);
    window.resize(400, 100);
    ASSERT_TRUE(window.ShowActive());
    // A second script host, owned by the window and bound to the same component. Its OnException
    // collects the error texts that reach it.
    auto *host = new oyps::TOyPascalScript(&window);
    host->SetComponent(genel.get(), &window);
    QStringList errors;
    host->OnException = [&errors](const QString &text) { errors << text; };
    const oyps::TCompileResult r = host->Compile(QStringLiteral(
        "procedure Fails(Sender: TObject); begin raise Exception.Create('arac dugmesi hatasi'); end;\n"
        "procedure Stops(Sender: TObject); begin Abort; end;\n"
        "function Add(Bar: TObject; const M: string): TObject; begin Result := ToolButtonAdd(Bar, M, M); end;\n"));
    ASSERT_TRUE(r.Compile) << r.HataMsg.toStdString();
    // Calls the host's own Add, passing the bar as a reference in that host's executor. The
    // procedure name is also used as the caption.
    auto add = [&](const char *proc) {
        pas::Executor &x = *host->PSScript().Exec();
        const QVariant v = host->PSScript().GetProcMethod(QStringLiteral("Add")).Call(
            {QVariant::fromValue(oyps::ScriptRef(x, bar)), QString::fromLatin1(proc)});
        return qobject_cast<QToolButton *>(ObjectOf(v));
    };
    QToolButton *failing = add("Fails");
    QToolButton *stopping = add("Stops");
    ASSERT_NE(failing, nullptr);
    ASSERT_NE(stopping, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failing->isVisible() && stopping->isVisible(); }, 5000));

    QTest::mouseClick(stopping, Qt::LeftButton);   // the silent abort ends the handler quietly
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    QTest::mouseClick(failing, Qt::LeftButton);
    // Exactly one error arrives: the raised exception, and nothing from the earlier Abort.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QLatin1String("arac dugmesi hatasi"))) << errors[0].toStdString();
}

// ---- grid columns ---------------------------------------------------------------------------------

TEST_F(UiRoutines, GridColumnsAddFindAndCreate)
{
    TOYRXDBGrid grid;
    // AddColumn is true when GridColumnAdd returns a column, which is then checked for its field
    // name, caption and width.
    EXPECT_TRUE(Call("AddColumn", {Obj(&grid), QStringLiteral("TUTAR"), QStringLiteral("Tutar"), 90}).toBool());
    ASSERT_EQ(grid.Columns().Count(), 1);
    EXPECT_EQ(grid.Columns()[0]->FieldName(), QStringLiteral("TUTAR"));
    EXPECT_EQ(grid.Columns()[0]->Title().Caption, QStringLiteral("Tutar"));
    EXPECT_EQ(grid.Columns()[0]->Width(), 90);
    EXPECT_TRUE(Call("HasColumn", {Obj(&grid), QStringLiteral("TUTAR")}).toBool());
    EXPECT_FALSE(Call("HasColumn", {Obj(&grid), QStringLiteral("YOK")}).toBool());
    // The script form answers a column or nil, while the C++ form answers an index, which is
    // negative when nothing is found. Both must agree.
    EXPECT_EQ(Call("HasColumn", {Obj(&grid), QStringLiteral("TUTAR")}).toBool(),
              TOyGenelCmp::GriddeAlanBulCol(&grid, QStringLiteral("TUTAR")) >= 0);

    // GridColumnsCreate replaces the existing columns: the count becomes 2 and TUTAR is gone
    // afterwards.
    Call("TwoColumns", {Obj(&grid)});
    ASSERT_EQ(grid.Columns().Count(), 2);
    struct Row
    {
        const char *field, *caption;
        int width;
    } rows[] = {{"KOD", "Kod", 40}, {"ADI", "Adı", 120}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(grid.Columns()[i]->FieldName(), QString::fromUtf8(rows[i].field));
        EXPECT_EQ(grid.Columns()[i]->Title().Caption, QString::fromUtf8(rows[i].caption));
        EXPECT_EQ(grid.Columns()[i]->Width(), rows[i].width);
    }
    EXPECT_FALSE(Call("HasColumn", {Obj(&grid), QStringLiteral("TUTAR")}).toBool());
}

TEST_F(UiRoutines, GridColumnsCreateWithShortArraysIsAScriptErrorAndChangesNothing)
{
    TOYRXDBGrid grid;
    // One column is added first, so the checks below can show that a failed create did not clear
    // or add any columns.
    ASSERT_TRUE(Call("AddColumn", {Obj(&grid), QStringLiteral("TUTAR"), QStringLiteral("Tutar"), 90}).toBool());
    for (const char *proc : {"ShortCaptions", "ShortWidths"}) {
        // The arrays are checked before the grid is touched. A short caption list or a short width
        // list both raise a script error and leave the single TUTAR column.
        EXPECT_THROW(Call(proc, {Obj(&grid)}), pas::ScriptException) << proc;
        ASSERT_EQ(grid.Columns().Count(), 1) << proc;
        EXPECT_EQ(grid.Columns()[0]->FieldName(), QStringLiteral("TUTAR")) << proc;
    }
}

TEST_F(UiRoutines, GridRoutinesOnAnythingButAGridAreScriptErrors)
{
    QFrame panel;
    // A frame is no grid, and nil is none either. Each grid routine raises a script error for
    // them.
    EXPECT_THROW(Call("AddColumn", {Obj(&panel), QStringLiteral("A"), QStringLiteral("A"), 10}), pas::ScriptException);
    EXPECT_THROW(Call("TwoColumns", {Obj(&panel)}), pas::ScriptException);
    EXPECT_THROW(Call("HasColumn", {QVariant(), QStringLiteral("A")}), pas::ScriptException);
}

// ---- forms by class ---------------------------------------------------------------------------------

TEST_F(UiRoutines, GetFindFormFindsOpenFormsByClassAndStateCode)
{
    // A window holding an embedded form, then two forms of their own, shown in this order.
    testsupport::TestWindow host;
    auto *embedded = host.Add(new TOyFormBaseF);
    embedded->SetFormDurumKodu(7);
    ASSERT_TRUE(host.ShowActive());
    // hidden gets a state code but is never shown, so it must never be found.
    TOyFormBaseF first, second, hidden;
    first.SetFormDurumKodu(3);
    second.SetFormDurumKodu(5);
    hidden.SetFormDurumKodu(9);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));

    // A state of -1 matches any state. Class names match regardless of case, and among several
    // matches the first in showing order wins.
    struct Row
    {
        const char *what;
        const char *className;
        int state;
        QWidget *expected;
    } rows[] = {
        {"any state: the first in order", "toyformbasef", -1, embedded},
        {"a state code", "TOyFormBaseF", 5, &second},
        {"another state code", "TOYFORMBASEF", 3, &first},
        {"an embedded form's state code", "TOyFormBaseF", 7, embedded},
        {"a form never shown is not open", "TOyFormBaseF", 9, nullptr},
        {"no form with that code", "TOyFormBaseF", 4, nullptr},
        {"no form of that class", "TNoSuchForm", -1, nullptr},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ObjectOf(Call("FindForm", {QString::fromLatin1(r.className), r.state})), r.expected) << r.what;

    // Hiding and deleting the embedded form removes it from the open forms. The next form in
    // order, first, is then found for any state.
    embedded->hide();
    host.hide();
    delete embedded;
    EXPECT_EQ(ObjectOf(Call("FindForm", {QStringLiteral("TOyFormBaseF"), -1})), &first);
}

// ---- bar code and clipboard -----------------------------------------------------------------------

TEST_F(UiRoutines, BarcodePaintQrImageDrawsTheBarCodeOverTheImagesClientRectangle)
{
    TStBarCode barcode;
    barcode.SetCode(QStringLiteral("ABC-12345678"));
    // The bar code's own size is not the image's. The drawing follows the image.
    barcode.resize(120, 40);
    QLabel image;
    image.setFrameStyle(QFrame::Box | QFrame::Plain);
    image.setLineWidth(2);
    // A 300×90 label with a 2-pixel frame has a 296×86 contents rectangle, which is the size the
    // drawn pixmap must have.
    image.resize(300, 90);
    Call("Paint", {Obj(&barcode), Obj(&image)});
    const QPixmap drawn = image.pixmap();
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.size(), image.contentsRect().size());

    // A fresh bar code with the same code, rendered directly at the contents size, is the
    // reference. Both images are converted to RGB32 so that only the pixels are compared.
    TStBarCode expected;
    expected.SetCode(barcode.Code());
    expected.resize(image.contentsRect().size());
    QPixmap direct(expected.size());
    expected.render(&direct);
    EXPECT_EQ(drawn.toImage().convertToFormat(QImage::Format_RGB32), direct.toImage().convertToFormat(QImage::Format_RGB32));
    // the bars are there: black and white both present
    const QImage img = drawn.toImage();
    bool black = false, white = false;
    // One row at a quarter of the height is scanned. Gray below 50 counts as a bar and above 200
    // as a gap.
    for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, img.height() / 4);
        black = black || qGray(p) < 50;
        white = white || qGray(p) > 200;
    }
    EXPECT_TRUE(black && white);

    QFrame notAnImage;
    // A frame cannot take a pixmap, so painting onto it raises a script error.
    EXPECT_THROW(Call("Paint", {Obj(&barcode), Obj(&notAnImage)}), pas::ScriptException);
}

TEST_F(UiRoutines, ClipboardIsTheApplicationsClipboard)
{
    // The script's Clipboard must be the very object QGuiApplication::clipboard() returns.
    EXPECT_EQ(ObjectOf(Call("Clip")), QGuiApplication::clipboard());
}

} // namespace
