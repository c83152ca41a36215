// The administrator settings editor, opened the way a user opens it: the short cut,
// the password typed into the real prompt, values changed in the pop-ups of the grid.

#include "AppTestSupport.h"
#include "FileTestSupport.h"
#include "GridTestSupport.h"

#include "CalcEdit.h"
#include "DataSet.h"
#include "HelperOyUtils.h"
#include "OYRXDBGrid.h"
#include "OyAdminUserStoreListU.h"
#include "OyAdminUserU.h"
#include "OyGenelU.h"
#include "OyMemoryData.h"
#include "OyPopupU.h"
#include "PopupFormU.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The variables the settings store is bound to by address in SetUp. Their starting values are what
// the editor must show at first, and what a fresh store reads back when nothing was saved over
// them.
struct Settings
{
    QString baslik = QStringLiteral("Eski başlık");
    bool logAcik = false;
    qint32 sayi = 3;
    double oran = 0.25;
    QString gizli = QStringLiteral("kalır");
};

// Pumps the event loop in slices of at most 20 ms until the condition holds or ms milliseconds
// pass, so timers, repaints and queued slots of the code under test get to run. The last call to
// condition decides the result, so a condition that turns true just as the deadline expires still
// counts.
bool WaitFor(const std::function<bool()> &condition, int ms = 10000)
{
    const QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Saves a picture of the widget when the run asks for pictures (SHOTS_DIR).
void Shot(QWidget *widget, const char *name)
{
    // Without SHOTS_DIR nothing is saved. The grab is of the top-level window that holds the
    // widget, not of the widget alone.
    const QString folder = qEnvironmentVariable("SHOTS_DIR");
    if (!folder.isEmpty())
        widget->window()->grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// The titles of the editor's visible columns that do not stand whole in the grid's view.
QStringList ColumnsOutOfView(TK_AdminUserStoreListF *editor)
{
    // A column counts as out of view when its header section starts left of the viewport (a
    // negative position) or ends past its right edge. With a viewport 400 wide, a section at 350
    // that is 80 wide ends at 430 and is listed. Hidden columns are skipped but still use up their
    // index i.
    QTableView *grid = editor->Grid();
    QStringList out;
    for (int i = 0; i < editor->Grid()->Columns().Count(); ++i) {
        const TColumn *column = editor->Grid()->Columns().Items(i);
        if (!column->Visible())
            continue;
        // The model's columns are the grid's columns, in order.
        const int left = grid->horizontalHeader()->sectionViewportPosition(i);
        const int right = left + grid->horizontalHeader()->sectionSize(i);
        if (left < 0 || right > grid->viewport()->width())
            out << column->Title().Caption;
    }
    return out;
}

// Each test gets a temporary program folder, a fresh general component and a settings store of
// five entries bound to the fields of s, saved to its file before the test starts. s is declared
// before admin, so admin, which holds addresses into s, is destroyed first. m_dir, declared first,
// outlives everything that wrote into it.
class AdminEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        // Points the program's own folder into the temporary directory, so each test starts from a
        // folder of its own.
        TUtils::Folder()->SetExePath(m_dir.path() + QStringLiteral("/program"));
        genel = std::make_unique<TOyGenelCmp>();
        TK_AdminUserStoreListF::Register();
        admin = std::make_unique<TOyAdminUser>();
        admin->Add(QStringLiteral("Baslik"), QStringLiteral("Pencere başlığı"), &s.baslik, auVtString);
        admin->Add(QStringLiteral("LogAcik"), QStringLiteral("Açılış süreleri yazılsın"), &s.logAcik, auVtBoolean);
        admin->Add(QStringLiteral("Sayi"), QStringLiteral("Deneme sayısı"), &s.sayi, auVtInteger);
        admin->Add(QStringLiteral("Oran"), QStringLiteral("Oran"), &s.oran, auVtExtended);
        // Added with a trailing false; the editor still lists it, as GIZLI=kalır in the first test
        // shows.
        admin->Add(QStringLiteral("Gizli"), QStringLiteral("Dosyaya yazılmaz"), &s.gizli, auVtString, false);
        genel->SetOyAdminUser(admin.get());
        // Writes the store's file now, so the defaults test finds a file to delete and the second
        // test's reread opens the same file name.
        admin->SaveStore();
    }

    // Replaces the admin user editor factory with an empty function after every test.
    void TearDown() override { SetAdminUserEditorFactory({}); }

    // Presses the short cut and types the password; editorSteps then runs with the
    // editor open.
    void OpenEditor(const std::function<void(TK_AdminUserStoreListF *)> &editorSteps)
    {
        // The short cut needs a shown window to receive it; processEvents lets the window get
        // mapped before the key press.
        QWidget window;
        window.resize(200, 100);
        window.show();
        QCoreApplication::processEvents();
        bool done = false;
        // Polls every 10 ms for the active modal widget. At the password prompt it types the
        // password and presses Enter; once the editor itself is modal it runs editorSteps, rejects
        // the editor if the steps left it open and sets done. In any other state, such as no modal
        // widget yet, it just schedules the next poll. The lambda reschedules itself through step,
        // captured by reference.
        std::function<void()> step = [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *prompt = qobject_cast<QInputDialog *>(modal)) {
                auto *edit = prompt->findChild<QLineEdit *>();
                QTest::keyClicks(edit, QStringLiteral("KESTROVIL"));
                QTest::keyClick(edit, Qt::Key_Return);
            } else if (auto *editor = qobject_cast<TK_AdminUserStoreListF *>(modal)) {
                editorSteps(editor);
                if (editor->isVisible())
                    editor->reject();
                done = true;
                return;
            }
            QTimer::singleShot(10, step);
        };
        // Queued before the key press, so the first poll fires inside the modal loop the short cut
        // opens rather than after that loop has returned.
        QTimer::singleShot(0, step);
        QTest::keyClick(&window, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        // The ASSERT ends only OpenEditor itself; it fails the test when the steps did not run
        // within WaitFor's ten seconds.
        ASSERT_TRUE(WaitFor([&] { return done; }));
    }

    // Makes the row of the setting current with its value column selected.
    static void GoTo(TK_AdminUserStoreListF *editor, const QString &name)
    {
        // Locate moves the editor's dataset to the row whose NAME matches. The loop then selects
        // the column bound to VALUE, and the grid gets focus so that later key clicks on it reach
        // it.
        ASSERT_TRUE(editor->Ayar_M()->Locate(QStringLiteral("NAME"), name));
        for (int i = 0; i < editor->Grid()->Columns().Count(); ++i)
            if (editor->Grid()->Columns().Items(i)->FieldName() == u"VALUE")
                editor->Grid()->SetSelectedIndex(i);
        editor->Grid()->setFocus();
    }

    static QString Value(TK_AdminUserStoreListF *editor, const QString &name)
    {
        // Moves the current row as a side effect. The value is the dataset's text, so Booleans
        // read True or False and a double uses the locale's decimal separator.
        editor->Ayar_M()->Locate(QStringLiteral("NAME"), name);
        return editor->Ayar_M()->FieldByName(QStringLiteral("VALUE"))->AsString();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TOyGenelCmp> genel;
    Settings s;
    std::unique_ptr<TOyAdminUser> admin;
};

TEST_F(AdminEditorTest, RowsAreTheSettingsSortedByName)
{
    // The rows come upper-cased and sorted by name, though the store added them in the order
    // Baslik, LogAcik, Sayi, Oran, Gizli. Each row is built as NAME=VALUE/VARTYPE_STR.
    OpenEditor([&](TK_AdminUserStoreListF *editor) {
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("VELMORAN Admin Ayarları"));
        EXPECT_EQ(editor->Ayar_M()->RecNo(), 1) << "the first row is current";
        Shot(editor, "admin_editor");
        QStringList rows;
        // First rewinds, since the walk must start at the top whatever row was left current.
        editor->Ayar_M()->First();
        while (!editor->Ayar_M()->Eof()) {
            rows << editor->Ayar_M()->FieldByName(QStringLiteral("NAME"))->AsString() + u'=' +
                        editor->Ayar_M()->FieldByName(QStringLiteral("VALUE"))->AsString() + u'/' +
                        editor->Ayar_M()->FieldByName(QStringLiteral("VARTYPE_STR"))->AsString();
            editor->Ayar_M()->Next();
        }
        EXPECT_EQ(rows, (QStringList{QStringLiteral("BASLIK=Eski başlık/String"), QStringLiteral("GIZLI=kalır/String"),
                                     QStringLiteral("LOGACIK=False/Boolean"),
                                     // the value column writes the locale's decimal separator
                                     QStringLiteral("ORAN=0") + QLocale().decimalPoint() + QStringLiteral("25/Extended"),
                                     QStringLiteral("SAYI=3/Integer")}));
        // The OK button takes half of the bottom panel's width.
        EXPECT_EQ(editor->BtnTamam->width(), editor->PanelBottom->width() / 2);
    });
    // The password typed into the prompt leaves the store logged in after the editor closes.
    EXPECT_TRUE(admin->LoginState());
}

TEST_F(AdminEditorTest, ValuesChangedInThePopupsAreStored)
{
    OpenEditor([&](TK_AdminUserStoreListF *editor) {
        // A double click on the value opens the text pop-up.
        GoTo(editor, QStringLiteral("BASLIK"));
        // The centre of the VALUE cell that GoTo made current.
        const QRect cell = editor->Grid()->visualRect(editor->Grid()->currentIndex());
        QTest::mouseDClick(editor->Grid()->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_TRUE(WaitFor([&] { return editor->PanelString->isVisible(); }));
        EXPECT_EQ(editor->MemoString->toPlainText(), QStringLiteral("Eski başlık"));
        Shot(editor->PanelString, "admin_editor_text_popup");
        // selectAll followed by typing replaces the old text. Return in the memo adds a line break
        // rather than closing the pop-up, so the value becomes two lines.
        editor->MemoString->selectAll();
        QTest::keyClicks(editor->MemoString, QStringLiteral("Yeni"));
        QTest::keyClick(editor->MemoString, Qt::Key_Return);
        QTest::keyClicks(editor->MemoString, QStringLiteral("satir"));
        QTest::mouseClick(editor->BtnStringTamam, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !editor->PanelString->isVisible(); }));
        EXPECT_EQ(Value(editor, QStringLiteral("BASLIK")), QStringLiteral("Yeni\nsatir"));

        // Enter on a Boolean opens the choice; a click writes it at once.
        GoTo(editor, QStringLiteral("LOGACIK"));
        QTest::keyClick(editor->Grid(), Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return editor->PanelBoolean->isVisible(); }));
        // The choice opens on the current value, False.
        EXPECT_TRUE(editor->RadioFalse->isChecked());
        Shot(editor->PanelBoolean, "admin_editor_boolean_popup");
        QTest::mouseClick(editor->RadioTrue, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !editor->PanelBoolean->isVisible(); }));
        EXPECT_EQ(Value(editor, QStringLiteral("LOGACIK")), QStringLiteral("True"));

        // A typed digit starts the number with itself; Enter closes the calculator.
        GoTo(editor, QStringLiteral("SAYI"));
        // The digit pressed on the grid both opens the calculator and becomes its first digit; the
        // 7 typed next is appended, giving 57.
        QTest::keyClick(editor->Grid(), Qt::Key_5);
        ASSERT_TRUE(WaitFor([&] { return editor->PanelNumber->isVisible(); }));
        EXPECT_EQ(editor->CalcNumber->text(), QStringLiteral("5"));
        Shot(editor->PanelNumber, "admin_editor_number_popup");
        QTest::keyClick(editor->CalcNumber, Qt::Key_7);
        QTest::keyClick(editor->CalcNumber, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return !editor->PanelNumber->isVisible(); }));
        EXPECT_EQ(Value(editor, QStringLiteral("SAYI")), QStringLiteral("57"));

        // Accepting the editor writes the new values into the fields of s, which are checked after
        // OpenEditor returns.
        QTest::mouseClick(editor->BtnTamam, Qt::LeftButton);
        EXPECT_EQ(editor->result(), QDialog::Accepted);
    });
    EXPECT_EQ(s.baslik, QStringLiteral("Yeni\nsatir"));
    EXPECT_TRUE(s.logAcik);
    EXPECT_EQ(s.sayi, 57);

    // A second store, holding only three of the entries and bound to a fresh Settings, reads the
    // saved file once SetFileName points it there. Its fields start at the old defaults, so the
    // new values can only have come from the file.
    Settings fresh;
    TOyAdminUser again;
    again.Add(QStringLiteral("Baslik"), QString(), &fresh.baslik, auVtString);
    again.Add(QStringLiteral("LogAcik"), QString(), &fresh.logAcik, auVtBoolean);
    again.Add(QStringLiteral("Sayi"), QString(), &fresh.sayi, auVtInteger);
    again.SetFileName(admin->FileName());
    EXPECT_EQ(fresh.baslik, QStringLiteral("Yeni\r\nsatir")) << "a line break is stored as a line break";
    EXPECT_TRUE(fresh.logAcik);
    EXPECT_EQ(fresh.sayi, 57);
}

// Clicks and keys as the window system delivers them: the modal editor's modality
// drops those of any window that is not its own.
void ClickThroughWindow(QWidget *w)
{
    // Sends the click to the window handle at the widget's centre, mapped into window coordinates,
    // so it passes the same modality checks as a real click instead of going straight to the
    // widget.
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
}

void TypeThroughWindow(QWidget *w, const char *text)
{
    // One key click per character, each delivered to the window that holds w, so focus decides
    // which child gets it.
    for (const char *c = text; *c; ++c)
        QTest::keyClick(w->window()->windowHandle(), *c);
}

// The pop-ups over the running modal editor take the user's clicks and keys.
TEST_F(AdminEditorTest, ThePopupsOverTheModalEditorTakeClicksAndKeys)
{
    OpenEditor([&](TK_AdminUserStoreListF *editor) {
        // The editor must be the modal widget, because the pop-ups are tested over its running
        // modal loop.
        ASSERT_EQ(QApplication::activeModalWidget(), editor);
        // The first window a program shows becomes active a moment later: keys before it
        // would go nowhere.
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        GoTo(editor, QStringLiteral("LOGACIK"));
        // The key goes to the editor's window and reaches the grid that GoTo focused.
        QTest::keyClick(editor->windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return editor->PanelBoolean->isVisible(); }));
        // The pop-up's own window must be active before clicks and keys sent through the window
        // system can reach it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor->PanelBoolean->window()));
        ClickThroughWindow(editor->RadioTrue);
        ASSERT_TRUE(WaitFor([&] { return !editor->PanelBoolean->isVisible(); }));
        EXPECT_EQ(Value(editor, QStringLiteral("LOGACIK")), QStringLiteral("True"));

        GoTo(editor, QStringLiteral("BASLIK"));
        QTest::keyClick(editor->windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return editor->PanelString->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor->PanelString->window()));
        editor->MemoString->selectAll();
        TypeThroughWindow(editor->MemoString, "Yeni");
        // Read right after typing: the keys reached the memo in the pop-up's window despite the
        // editor's modality.
        EXPECT_EQ(editor->MemoString->toPlainText(), QStringLiteral("Yeni"));
        ClickThroughWindow(editor->BtnStringTamam);
        ASSERT_TRUE(WaitFor([&] { return !editor->PanelString->isVisible(); }));
        EXPECT_EQ(Value(editor, QStringLiteral("BASLIK")), QStringLiteral("Yeni"));

        // Esc closes a pop-up and leaves the value as it was.
        GoTo(editor, QStringLiteral("SAYI"));
        QTest::keyClick(editor->windowHandle(), Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return editor->PanelNumber->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor->PanelNumber->window()));
        QTest::keyClick(editor->PanelNumber->window()->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return !editor->PanelNumber->isVisible(); }));
        EXPECT_TRUE(editor->isVisible()) << "Esc in the pop-up closed the editor";
        EXPECT_EQ(Value(editor, QStringLiteral("SAYI")), QStringLiteral("3"));
        Shot(editor, "admin_editor_after_popups");
        // OK is clicked through the window, so the values checked below come from an accepted
        // editor; SAYI stays 3 because Esc changed nothing.
        ClickThroughWindow(editor->BtnTamam);
    });
    EXPECT_EQ(s.baslik, QStringLiteral("Yeni"));
    EXPECT_TRUE(s.logAcik);
    EXPECT_EQ(s.sayi, 3);
}

// At 100, 125 and 150 % text size the editor's titles and every setting's name,
// description and value show whole.
TEST_F(AdminEditorTest, ColumnsFitTheirTextsAtEveryScale)
{
    // Each pass keeps its text scale for as long as font lives, and opens and closes the editor
    // under it.
    for (const double scale : gridtest::kTextScales) {
        const gridtest::ScaledFont font(scale);
        bool opened = false;
        OpenEditor([&](TK_AdminUserStoreListF *editor) {
            // opened shows that the checks really ran at this scale.
            opened = true;
            EXPECT_EQ(gridtest::CutTexts(*editor->Grid(), true), QStringList()) << "at " << scale;
            EXPECT_EQ(ColumnsOutOfView(editor), QStringList()) << "at " << scale;
            // Any scale other than 1.0 and 1.25 saves under the 150 name.
            Shot(editor, scale == 1.0 ? "admin_editor_100" : scale == 1.25 ? "admin_editor_125" : "admin_editor_150");
        });
        EXPECT_TRUE(opened);
    }
}

// The description column takes what a wider or narrower window gives or takes, so the
// four columns fill the grid's width and none runs out of view.
TEST_F(AdminEditorTest, TheDescriptionColumnFollowsTheWindowsWidth)
{
    OpenEditor([&](TK_AdminUserStoreListF *editor) {
        // The editor is widened by 240 and then narrowed by 120; each time the header's total
        // length must equal the viewport width. A description column 300 wide before must be 540
        // after the first change and 420 after the second, that is before + 120, so the whole
        // change fell to that column.
        QTableView *grid = editor->Grid();
        TColumn *description = editor->Grid()->Columns().ColumnByFieldName(QStringLiteral("ACIKLAMA"));
        ASSERT_NE(description, nullptr);
        const int before = description->Width();
        for (const int change : {+240, -120}) {
            const int viewport = grid->viewport()->width();
            editor->resize(editor->width() + change, editor->height());
            // The new size reaches the grid's viewport through events, so the check waits for its
            // width to change.
            ASSERT_TRUE(WaitFor([&] { return grid->viewport()->width() != viewport; }));
            EXPECT_EQ(grid->horizontalHeader()->length(), grid->viewport()->width()) << "after " << change;
            EXPECT_EQ(ColumnsOutOfView(editor), QStringList()) << "after " << change;
        }
        EXPECT_EQ(description->Width(), before + 120);
    });
}

TEST_F(AdminEditorTest, DefaultsDeleteTheFileAfterYes)
{
    ASSERT_TRUE(QFile::exists(admin->FileName()));
    // Runs twice, with the yes/no answer 7 and then 6. With 7 the editor stays open and the file
    // stays. With 6 the editor closes, the file is deleted and the last message asks for a
    // restart.
    for (const int answer : {7, 6}) {
        QStringList told;
        // The hook stands in for each message box: it records the text, marks the message handled
        // and, for a yes/no question, returns this pass's answer. Each pass installs a new hook in
        // place of the last.
        genel->SetOnMessageHook([&](bool &accept, TMesajHookType kind, const QString &text, int &result) {
            told << text;
            accept = true;
            if (kind == mhtMesajYesNo)
                result = answer;
        });
        OpenEditor([&](TK_AdminUserStoreListF *editor) {
            QTest::mouseClick(editor->BtnVarsayilan, Qt::LeftButton);
            EXPECT_EQ(editor->isVisible(), answer == 7);
        });
        EXPECT_EQ(QFile::exists(admin->FileName()), answer == 7);
        // With both answers the defaults message comes first.
        ASSERT_FALSE(told.isEmpty());
        EXPECT_TRUE(told.first().startsWith(QStringLiteral("Varsayılan değerler yüklenecektir.")));
        if (answer == 6)
            EXPECT_EQ(told.last(), QStringLiteral("Ayarların geçerli olabilmesi için programı yeniden başlatınız."));
    }
    EXPECT_EQ(s.sayi, 3) << "the variables keep their values until the program starts again";
}

} // namespace
