// The dialogs, forms and comobj units from scripts, offscreen: each dialog a script opens
// is answered the way a user would (its buttons clicked, its fields filled) and the
// script's result checked; TFont views write through to the widget; Screen.Cursor maps
// onto Qt's cursor shapes; CreateOleObject is a clear script error.

#include "ImporterTestSupport.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers the next modal dialog once it is shown: polled from the event loop the dialog
// runs, given up after the deadline (the script's call then never returns, and the test
// fails on the answered flag).
class DialogAnswer
{
public:
    // Must be created before the call that opens the dialog, because the timer only fires inside
    // the dialog's own event loop. It polls every 5 ms. On the first tick that finds a visible
    // modal widget it stops and answers, so each instance answers exactly one dialog. After 1000
    // empty ticks, about five seconds, it gives up.
    explicit DialogAnswer(std::function<void(QWidget *)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible()) {
                m_timer.stop();
                // The answered dialog's class name is kept for seen().
                m_seen = modal->metaObject()->className();
                m_answer(modal);
                // This is set only after the answer has returned, so a true flag means the
                // callback ran to its end.
                answered = true;
            } else if (++m_ticks > 1000) {
                m_timer.stop();
            }
        });
        m_timer.start();
    }
    bool answered = false;
    QString seen() const { return m_seen; }

private:
    std::function<void(QWidget *)> m_answer;
    QTimer m_timer;
    int m_ticks = 0;
    QString m_seen;
};

// Fixture: a window holding one line edit named Edit1 is the script's Root, typed TWinControl, so
// scripts reach the edit through FindComponent('Edit1').
struct Scripts : ::testing::Test {
    QApplication &app = testsupport::Application();
    QWidget window;
    QLineEdit *edit = new QLineEdit(&window);
    testsupport::ImporterScript script{&window, "TWinControl"};

    void SetUp() override { edit->setObjectName(QStringLiteral("Edit1")); }
    void compile(const char *text) { ASSERT_TRUE(script.Compile(QString::fromUtf8(text))); }
    QVariant call(const char *proc, const QVariantList &args = {}) { return script.Call(proc, args); }
};

// Clicks one standard button of a message box. The ASSERTs leave the helper early, with nothing
// clicked, if the widget is not a message box or has no such button.
void clickStandard(QWidget *w, QMessageBox::StandardButton which)
{
    auto *box = qobject_cast<QMessageBox *>(w);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->button(which), nullptr);
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

struct MessageCase {
    const char *name;
    const char *buttons;
    QMessageBox::StandardButton click;
    int result;
    int buttonCount;
};

// Each row gives the script's button set, the button to click, the number MessageDlg must return
// for it, and how many buttons the box must show. For example, mbYesAllNoAllCancel shows five.
const MessageCase kMessages[] = {
    {"yes/no answered no", "[mbYes, mbNo]", QMessageBox::No, 7, 2},
    {"yes/no answered yes", "[mbYes, mbNo]", QMessageBox::Yes, 6, 2},
    {"OK/cancel answered cancel", "mbOKCancel", QMessageBox::Cancel, 2, 2},
    {"abort/retry/ignore answered retry", "mbAbortRetryIgnore", QMessageBox::Retry, 4, 3},
    {"yes to all", "mbYesAllNoAllCancel", QMessageBox::YesToAll, 14, 5},
};

TEST_F(Scripts, MessageDlgAnswersTheModalResultOfTheButtonClicked)
{
    for (const MessageCase &m : kMessages) {
        SCOPED_TRACE(m.name);
        // The button set is part of the script text, so each row builds and compiles its own
        // script.
        const QByteArray text = QByteArray("function Ask: Integer; begin Result := MessageDlg('Kaydedilsin mi?', mtConfirmation, ") + m.buttons
                                + ", 0); end;";
        compile(text.constData());
        QString shown;
        int count = 0;
        // Each row gets a fresh answer. It records the box's text and button count before
        // clicking, since the box closes on the click.
        DialogAnswer answer([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            shown = box ? box->text() : QString();
            count = box ? static_cast<int>(box->buttons().size()) : 0;
            clickStandard(w, m.click);
        });
        EXPECT_EQ(call("Ask").toInt(), m.result);
        EXPECT_TRUE(answer.answered);
        EXPECT_EQ(shown, QStringLiteral("Kaydedilsin mi?"));
        EXPECT_EQ(count, m.buttonCount);
    }
}

TEST_F(Scripts, ShowMessageAndApplicationMessageBoxWaitForTheUser)
{
    compile("procedure Tell(const S: string); begin ShowMessage(S); end;\n"
            "function Box: Integer; var a: TApplication; begin a := Application; Result := a.MessageBox('Devam?', 'Soru', MB_YESNO); end;");
    QString shown;
    DialogAnswer ok([&](QWidget *w) {
        shown = qobject_cast<QMessageBox *>(w)->text();
        clickStandard(w, QMessageBox::Ok);
    });
    // ShowMessage returns only after its box has been clicked, which the answered check then
    // confirms.
    call("Tell", {QStringLiteral("Kayıt tamam")});
    EXPECT_TRUE(ok.answered);
    EXPECT_EQ(shown, QStringLiteral("Kayıt tamam"));
    // A new answer is needed for the second dialog because the first one stopped after answering.
    // Application.MessageBox with MB_YESNO turns the No click into 7.
    DialogAnswer no([&](QWidget *w) { clickStandard(w, QMessageBox::No); });
    EXPECT_EQ(call("Box").toInt(), 7); // IDNO
}

// A stop while a dialog waits for the user (a host's Stop button, the time limit) closes
// the dialog and ends the script there: what follows the dialog does not run.
TEST_F(Scripts, AStopClosesAnOpenDialogAndEndsTheScript)
{
    // Reached is a script global that keeps its value between calls, so Where reads what the
    // stopped procedure last wrote.
    compile("var Reached: Integer;\n"
            "procedure Tell; begin Reached := 1; ShowMessage('bekle'); Reached := 2; end;\n"
            "procedure Ask; var s: string; begin Reached := 1; s := InputBox('Soru', 'Ad', 'x'); Reached := 2; end;\n"
            "function Where: Integer; begin Result := Reached; end;");
    for (const char *proc : {"Tell", "Ask"}) {
        SCOPED_TRACE(proc);
        QPointer<QWidget> open;
        // Stop is called from inside the dialog's event loop while the script is still waiting on
        // the dialog.
        DialogAnswer stop([&](QWidget *w) {
            open = w;
            script.engine.Stop();
        });
        call(proc);
        EXPECT_TRUE(stop.answered);
        // The QPointer becomes null if the dialog was deleted, so a dialog that was deleted and
        // one that was only hidden both pass.
        EXPECT_TRUE(open.isNull() || !open->isVisible());
        // A value of 1 shows that the assignment after the dialog never ran.
        EXPECT_EQ(call("Where").toInt(), 1);
    }
}

TEST_F(Scripts, InputBoxAndInputQueryTakeWhatIsTypedAndKeepTheDefaultOnCancel)
{
    compile("function Box: string; begin Result := InputBox('Başlık', 'Adınız:', 'varsayılan'); end;\n"
            "function Query: string; var v: string;\n"
            "begin v := 'eski'; if InputQuery('Başlık', 'Kod:', v) then Result := 'T:' + v else Result := 'F:' + v; end;");
    // Each row gives the procedure to call, whether to accept or cancel, and the text the script
    // must return.
    struct Row {
        const char *name;
        const char *proc;
        bool accept;
        const char *expected;
    } rows[] = {
        {"InputBox typed", "Box", true, "yeni ad"},
        {"InputBox cancelled", "Box", false, "varsayılan"},
        {"InputQuery typed", "Query", true, "T:yeni ad"},
        {"InputQuery cancelled", "Query", false, "F:eski"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        DialogAnswer answer([&](QWidget *w) {
            auto *d = qobject_cast<QInputDialog *>(w);
            ASSERT_NE(d, nullptr);
            QLineEdit *line = d->findChild<QLineEdit *>();
            ASSERT_NE(line, nullptr);
            // selectAll makes the typed text replace the default instead of adding to it. Return
            // accepts and reject cancels. On cancel, InputBox gives back its default, and
            // InputQuery returns False with v left unchanged.
            line->selectAll();
            QTest::keyClicks(line, QStringLiteral("yeni ad"));
            if (r.accept)
                QTest::keyClick(line, Qt::Key_Return);
            else
                d->reject();
        });
        EXPECT_EQ(call(r.proc).toString(), QString::fromUtf8(r.expected));
        EXPECT_TRUE(answer.answered);
    }
}

TEST_F(Scripts, ColourFontAndFileDialogsGiveWhatWasChosen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // PickColour opens on clRed, which the answer records as before, and the answer then picks
    // pure blue.
    compile("function PickColour: Integer; var d: TColorDialog;\n"
            "begin d := TColorDialog.Create(Root); d.Color := clRed; if d.Execute then Result := d.Color else Result := -1; end;\n"
            "function PickFont: string; var d: TFontDialog;\n"
            "begin d := TFontDialog.Create(nil);\n"
            "  if d.Execute then Result := IntToStr(d.Font.Size) + BoolToStr(fsBold in d.Font.Style, True) else Result := 'none';\n"
            "  d.Free; end;\n"
            "function SaveAs(const ADir: string): string; var d: TSaveDialog;\n"
            "begin d := TSaveDialog.Create(Root); d.InitialDir := ADir; d.Filter := 'Metin|*.txt'; d.DefaultExt := 'txt';\n"
            "  if d.Execute then Result := d.FileName else Result := ''; end;");
    QColor before;
    DialogAnswer colour([&](QWidget *w) {
        auto *d = qobject_cast<QColorDialog *>(w);
        ASSERT_NE(d, nullptr);
        before = d->currentColor();
        d->setCurrentColor(QColor(0, 0, 255));
        d->accept();
    });
    // Blue comes back as 0xFF0000 because the script colour keeps red in the low byte and blue in
    // the high byte; clRed reads as 255 the same way.
    EXPECT_EQ(call("PickColour").toInt(), 0xFF0000);
    EXPECT_EQ(before, QColor(255, 0, 0));

    DialogAnswer font([&](QWidget *w) {
        auto *d = qobject_cast<QFontDialog *>(w);
        ASSERT_NE(d, nullptr);
        QFont f = d->currentFont();
        f.setPointSize(17);
        f.setBold(true);
        d->setCurrentFont(f);
        d->accept();
    });
    // The dialog was given size 17 and bold, and the script reads them back through d.Font as
    // '17True'.
    EXPECT_EQ(call("PickFont").toString(), QStringLiteral("17True"));

    // Only 'rapor' is chosen: InitialDir supplies the folder and DefaultExt adds '.txt'. The
    // filter 'Metin|*.txt' must show in the dialog as 'Metin (*.txt)'.
    QStringList filters;
    DialogAnswer file([&](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(d, nullptr);
        filters = d->nameFilters();
        d->selectFile(QStringLiteral("rapor"));
        static_cast<QDialog *>(d)->accept(); // the file dialog's own accept checks the name
    });
    const QString chosen = call("SaveAs", {dir.path()}).toString();
    EXPECT_EQ(chosen, QDir(dir.path()).filePath(QStringLiteral("rapor.txt")));
    EXPECT_EQ(filters, QStringList{QStringLiteral("Metin (*.txt)")});
}

TEST_F(Scripts, AFontViewWritesEachChangeBackToTheWidget)
{
    compile("function Edit1: TEdit; var c: TWinControl; begin c := Root; Result := TEdit(c.FindComponent('Edit1')); end;\n"
            "procedure Style; var e: TEdit;\n"
            "begin e := Edit1;\n"
            "  e.Font.Size := 15; e.Font.Style := [fsBold, fsItalic]; e.Font.Color := clRed; e.Font.Name := 'Serif'; end;\n"
            "function Read: string; var f: TFont;\n"
            "begin f := Edit1.Font;\n"
            "  Result := IntToStr(f.Size) + ' ' + BoolToStr(fsBold in f.Style, True) + BoolToStr(fsUnderline in f.Style, True)\n"
            "    + ' ' + IntToStr(f.Color) + ' ' + f.Name; end;\n"
            "function Bad: string; begin try Edit1.Font.Size := 0; Result := 'ok';\n"
            "  except on E: Exception do Result := E.Message; end; end;");
    // Each font property the script sets must reach the widget at once, with no separate apply
    // step.
    call("Style");
    EXPECT_EQ(edit->font().pointSize(), 15);
    EXPECT_TRUE(edit->font().bold());
    EXPECT_TRUE(edit->font().italic());
    EXPECT_FALSE(edit->font().underline());
    // The font colour goes into the widget palette's foreground role, not into the QFont.
    EXPECT_EQ(edit->palette().color(edit->foregroundRole()), QColor(255, 0, 0));
    EXPECT_EQ(edit->font().family(), QStringLiteral("Serif"));
    // the host's own change is what the script reads next
    QFont f = edit->font();
    f.setUnderline(true);
    f.setPointSize(11);
    edit->setFont(f);
    EXPECT_EQ(call("Read").toString(), QStringLiteral("11 TrueTrue 255 Serif"));
    // A size of 0 is refused as a script error, and the widget keeps its size of 11.
    const QString bad = call("Bad").toString();
    EXPECT_TRUE(bad.startsWith(pas::ScriptErrorPrefix())) << bad.toStdString();
    EXPECT_EQ(edit->font().pointSize(), 11);
}

TEST_F(Scripts, ScreenAndControlCursorsMapOntoQtShapes)
{
    compile("function Edit1: TEdit; var c: TWinControl; begin c := Root; Result := TEdit(c.FindComponent('Edit1')); end;\n"
            "procedure SetScreen(C: Integer); begin Screen.Cursor := C; end;\n"
            "function ScreenCursor: Integer; begin Result := Screen.Cursor; end;\n"
            "procedure SetEdit(C: Integer); begin Edit1.Cursor := C; end;\n"
            "function EditCursor: Integer; begin Result := Edit1.Cursor; end;\n"
            "function Consts: string; begin Result := IntToStr(crHourGlass) + IntToStr(crHandPoint); end;");
    // crHourGlass is -11 and crHandPoint is -21, joined with no separator.
    EXPECT_EQ(call("Consts").toString(), QStringLiteral("-11-21"));
    struct Row {
        int number;
        Qt::CursorShape shape;
    } rows[] = {{-11, Qt::WaitCursor}, {-21, Qt::PointingHandCursor}, {-4, Qt::IBeamCursor}, {-22, Qt::SizeAllCursor}, {-19, Qt::BusyCursor}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.number);
        call("SetScreen", {r.number});
        // Screen.Cursor is checked through the application's override cursor, and the number reads
        // back unchanged.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), r.shape);
        EXPECT_EQ(call("ScreenCursor").toInt(), r.number);
        call("SetEdit", {r.number});
        EXPECT_EQ(edit->cursor().shape(), r.shape);
        EXPECT_EQ(call("EditCursor").toInt(), r.number);
    }
    // crDefault takes the override away again, leaving no stack behind
    call("SetScreen", {0});
    // The loop set the screen cursor five times, yet one crDefault leaves no override cursor. So
    // each setting replaced the previous override instead of pushing another onto Qt's stack.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(call("ScreenCursor").toInt(), 0);
}

TEST_F(Scripts, CreateOleObjectCompilesAndRaisesAClearError)
{
    compile("function Ole: string; var x: Variant;\n"
            "begin try x := CreateOleObject('Excel.Application'); Result := 'created';\n"
            "  except on E: Exception do Result := E.Message; end; end;");
    const QString message = call("Ole").toString();
    // The error message must quote the call with its argument, so the script author can tell which
    // call failed.
    EXPECT_TRUE(message.contains(QStringLiteral("CreateOleObject('Excel.Application')"))) << message.toStdString();
    EXPECT_NE(message, QStringLiteral("created"));
}

} // namespace
