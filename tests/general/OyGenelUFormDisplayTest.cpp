/*
 * Exercises TOyGenelCmp's form handling inside a real main window with an MDI area. FormGoster
 * creates, reuses, numbers, translates and decorates child forms, and the tests also cover the
 * helpers for closing forms, finding components, panel pop-ups and the administrator store. The
 * form classes declared here are small fixtures whose children carry the object names the
 * component looks for, and they record the form messages they receive, so tests can check the
 * order of preparing and showing. Each test gets a fresh fixture that points the program folder
 * into a temporary directory and registers the shown main window before any form is opened.
 * TearDown deletes every sub-window and unregisters the main window.
 */
#include "OyGenelU.h"

#include "Abort.h"
#include "ActionList.h"
#include "FileSearch.h"
#include "FormClass.h"
#include "FormMessages.h"
#include "FormStorage.h"
#include "HelperOyUtils.h"
#include "IniFile.h"
#include "MainForm.h"
#include "OYFormHeader.h"
#include "StandInDataGrid.h"
#include "OyGridColumns.h"
#include "OyMdiForms.h"
#include "OyMemoryData.h"
#include "OyAdminUserU.h"
#include "TFrame.h"
#include "ImageList.h"
#include "TsDBNavigator.h"
#include "controls/ControlsTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A data grid that records what the form display sets on it.
class RecordingGrid : public TStandInDataGrid<QWidget>
{
public:
    using TStandInDataGrid<QWidget>::TStandInDataGrid;
    // Records the component handed to the grid, so a test can check that FormGoster wired the grid
    // to the same TOyGenelCmp instance that showed the form.
    void SetOyGenel1(TOyGenelCmp *OyGenel) override { oyGenel = OyGenel; }
    void SetKeyVK_END(bool Value) override { keyVkEnd = Value; }
    // Stays null until SetOyGenel1 is called, so a null value after showing means the grid was
    // never wired.
    TOyGenelCmp *oyGenel = nullptr;
    bool keyVkEnd = false;
};

} // namespace

// A card form: title bar, a label to translate, three tab pages, a grid, the record
// buttons, its action list and a placement store. It writes down the form messages.
class TK_CariF : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int FormDurumKodu MEMBER FormDurumKodu)

public:
    // Builds the children in the order the tests index them: header, label, tabs, grid, then the
    // four navigator buttons in first, prior, next, last order, so buttons[k] lines up with
    // navigator hint k.
    Q_INVOKABLE explicit TK_CariF(QWidget *owner = nullptr) : QWidget(owner)
    {
        setObjectName(QStringLiteral("K_CariF"));
        resize(420, 320);
        auto *layout = new QVBoxLayout(this);
        header = new TOYFormHeader(this);
        header->setObjectName(QStringLiteral("OyFormHeader1"));
        // The header title is the text the tests expect as the window caption, and multiple
        // instances see it numbered with "(n)".
        header->SetTitle(QStringLiteral("Cari Kart"));
        layout->addWidget(header);
        label = new QLabel(QStringLiteral("Müşteri"), this);
        label->setObjectName(QStringLiteral("LabelMusteri"));
        layout->addWidget(label);
        tabs = new QTabWidget(this);
        tabs->setObjectName(QStringLiteral("PageControl1"));
        // Each page gets one line edit, so the Ctrl+Tab test has a focusable control on the first
        // page; the names Edit_0 to Edit_2 come from the tab count taken before each addTab.
        for (const char *caption : {"Genel", "Görünüm", "Adres"}) {
            auto *page = new QWidget;
            auto *edit = new QLineEdit(page);
            edit->setObjectName(QStringLiteral("Edit_%1").arg(tabs->count()));
            tabs->addTab(page, QString::fromUtf8(caption));
        }
        layout->addWidget(tabs);
        grid = new RecordingGrid(this);
        grid->setObjectName(QStringLiteral("Grid1"));
        layout->addWidget(grid);
        auto *row = new QHBoxLayout;
        layout->addLayout(row);
        // The buttons start bold and with fixed widths so the navigator test can see the bold
        // cleared and the style chosen by width: BtnFirst is 100 pixels wide, the other three 60.
        for (const char *name : {"BtnFirst", "BtnPrior", "BtnNext", "BtnLast"}) {
            auto *button = new QToolButton(this);
            row->addWidget(button);
            button->setObjectName(QString::fromLatin1(name));
            QFont font = button->font();
            font.setBold(true);
            button->setFont(font);
            button->setFixedSize(std::string_view(name) == "BtnFirst" ? 100 : 60, 24);
            buttons << button;
        }
        actions = new platform::TActionList(this);
        actions->setObjectName(QStringLiteral("ActionKS"));
        // The KAYIT_SAYISI action is the one the first test expects to end up hidden and disabled.
        recordCount = actions->AddAction(QStringLiteral("KAYIT_SAYISI"));
        // Placement store whose restored geometry and storage path the placement test checks.
        storage = new platform::TJvFormStorage(this);
    }

    // Exposed as a Qt property; -1 means no state code, and the reuse tests read it back to see
    // the code passed to FormGoster.
    int FormDurumKodu = -1;
    TOYFormHeader *header;
    QLabel *label;
    QTabWidget *tabs;
    RecordingGrid *grid;
    QList<QToolButton *> buttons;
    platform::TActionList *actions;
    QAction *recordCount;
    platform::TJvFormStorage *storage;
    // Holds only the three form message numbers tested in customEvent, in the order they arrive.
    QList<int> messages;
    // When set, closeEvent ignores the close, so ChildFormClose can be shown stopping at this form
    // while the others still close.
    bool refuseClose = false;

protected:
    // Compares each custom event against the three message numbers, appends the one that matches,
    // then passes the event to the base class so normal handling still runs.
    void customEvent(QEvent *event) override
    {
        for (const int number : {platform::FormPreparedMessage, platform::FormReactivatedMessage,
                                 platform::FormShownMessage})
            if (platform::IsFormMessage(event, number))
                messages << number;
        QWidget::customEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (refuseClose)
            event->ignore();
        else
            QWidget::closeEvent(event);
    }
};

// A subclass with a class name of its own, used to show that instance numbering and
// ChildFormCloseB go by the exact class, while FindFormClass also accepts subclasses.
class TK_CariDetayF : public TK_CariF
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TK_CariDetayF(QWidget *owner = nullptr) : TK_CariF(owner) {}
};

// A list form: its name begins with "f_", a status bar for the filter options button.
class Tf_CariListeF : public QWidget
{
    Q_OBJECT

public:
    // The f_ prefix of the object name is what marks this as a list form; the status bar is where
    // the filter options button must land, and its fixed height keeps the bar's geometry steady
    // for the button position checks.
    Q_INVOKABLE explicit Tf_CariListeF(QWidget *owner = nullptr) : QWidget(owner)
    {
        setObjectName(QStringLiteral("f_CariListe"));
        resize(500, 300);
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        grid = new RecordingGrid(this);
        layout->addWidget(grid);
        bar = new QStatusBar(this);
        bar->setFixedHeight(24);
        bar->showMessage(QStringLiteral("Kayıt sayısı: 0"));
        layout->addWidget(bar);
        actions = new platform::TActionList(this);
        actions->setObjectName(QStringLiteral("ActionKS"));
    }

    QLineEdit *edit;
    RecordingGrid *grid;
    QStatusBar *bar;
    platform::TActionList *actions;
};

// A card form without a maximise button.
class TK_SabitF : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TK_SabitF(QWidget *owner = nullptr) : QWidget(owner)
    {
        // Leaving out Qt::WindowMaximizeButtonHint is what makes this the form without a maximise
        // button.
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        resize(300, 200);
    }
};

// A plain object: no form class.
class TNoForm : public QObject
{
    Q_OBJECT

public:
    // Has a meta-object but is no widget, so FormGoster must reject it with std::invalid_argument.
    Q_INVOKABLE explicit TNoForm(QObject *owner = nullptr) : QObject(owner) {}
};

namespace {

class FormDisplayTest : public ::testing::Test
{
protected:
    // The program path lies inside the temporary directory, so folders the component derives from
    // it, such as ProgramDizini and its TEMP folder, are created there and removed with the
    // directory.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program/prog")));
        area = new QMdiArea;
        main.setCentralWidget(area);
        main.resize(1000, 700);
        // Registered before showing so the component can find the main window whose MDI area takes
        // the child forms.
        platform::SetMainForm(&main);
        main.show();
        // Waiting for exposure makes the later geometry, grab and key tests act on a mapped
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    void TearDown() override
    {
        // Deleting a sub-window also deletes the form it holds, so no form outlives the fixture's
        // main window or component.
        for (QMdiSubWindow *sub : area->subWindowList())
            delete sub;
        platform::SetMainForm(nullptr);
    }

    // Calls FormGoster with defaults apart from the existing form, the multi flag and the state
    // code. FormGoster writes the shown form back through the reference, and qobject_cast turns a
    // null or wrongly typed result into nullptr.
    template <typename Form>
    Form *Show(QWidget *existing = nullptr, bool multi = false, qint16 code = -1)
    {
        QWidget *form = existing;
        genel.FormGoster(&Form::staticMetaObject, form, true, multi, {}, {}, nullptr, false, false, nullptr, code);
        return qobject_cast<Form *>(form);
    }

    // Counts only visible sub-windows, since the close tests measure what is still shown rather
    // than what is still listed.
    int VisibleChildren() const
    {
        int n = 0;
        for (QMdiSubWindow *sub : area->subWindowList())
            n += sub->isVisible() ? 1 : 0;
        return n;
    }

    // Declared first so the application exists before the temporary directory, main window and
    // component are built, and is destroyed after them.
    testsupport::ApplicationFirst app;
    QTemporaryDir dir;
    QMainWindow main;
    QMdiArea *area = nullptr;
    // Declared after main, so it is destroyed before the main window it works with.
    TOyGenelCmp genel;
};

} // namespace

TEST_F(FormDisplayTest, ANewFormIsCreatedPreparedAndReportedStageByStage)
{
    QStringList stages;
    QList<int> messagesAtCompleted;
    QWidget *form = nullptr;
    TOYFormHeader *assigned = nullptr;
    // Passes a header callback and a step callback: the step callback records each stage number
    // with the class name, and at the completed stage it copies the form's messages to show which
    // ones had already arrived synchronously.
    genel.FormGoster(
        &TK_CariF::staticMetaObject, form, true, false, {}, [&assigned](QObject *h) {
            assigned = qobject_cast<TOYFormHeader *>(h);
        },
        nullptr, true, true, nullptr, -1, false, nullptr, [&](QWidget *f, TOyGenelCmp::TStepState s) {
            // Stage 0 comes before the form exists, so f is null there and is written as nil.
            stages << QStringLiteral("%1:%2").arg(int(s)).arg(f ? platform::FormClassName(f) : QStringLiteral("nil"));
            if (s == TOyGenelCmp::ssCompleted)
                messagesAtCompleted = qobject_cast<TK_CariF *>(f)->messages;
        });
    auto *cari = qobject_cast<TK_CariF *>(form);
    ASSERT_NE(cari, nullptr);
    EXPECT_EQ(stages, (QStringList{"0:nil", "1:TK_CariF", "2:TK_CariF", "3:TK_CariF"}));
    EXPECT_EQ(assigned, cari->header);
    EXPECT_EQ(messagesAtCompleted, QList<int>{platform::FormPreparedMessage}) << "5120 is sent, 5142 posted";
    // Delivering the form's posted events lets the shown message arrive, after the prepared
    // message.
    QCoreApplication::sendPostedEvents(cari);
    EXPECT_EQ(cari->messages, (QList<int>{platform::FormPreparedMessage, platform::FormShownMessage}));

    QMdiSubWindow *sub = oymdi::SubWindowOf(cari);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->mdiArea(), area);
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(cari->windowTitle(), QStringLiteral("Cari Kart"));
    // Grid wiring: the grid must point at this component and have the END key switch turned on.
    EXPECT_EQ(cari->grid->oyGenel, &genel);
    EXPECT_TRUE(cari->grid->keyVkEnd);
    EXPECT_FALSE(cari->grid->Oy_ExportGraphics()) << "no list form";
    EXPECT_FALSE(cari->recordCount->isVisible()) << "Performans_KSY hides the record count";
    EXPECT_FALSE(cari->recordCount->isEnabled());
}

TEST_F(FormDisplayTest, AFormWithoutTitleBarGetsAnEmptyCaptionAndAClassWithoutFormFails)
{
    QWidget *form = nullptr;
    // A list form has no TOYFormHeader, so its caption stays empty; a class that is no widget
    // throws and leaves the out pointer at null.
    genel.FormGoster(&Tf_CariListeF::staticMetaObject, form);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->windowTitle().isEmpty());
    QWidget *none = nullptr;
    EXPECT_THROW(genel.FormGoster(&TNoForm::staticMetaObject, none), std::invalid_argument);
    EXPECT_EQ(none, nullptr);
}

TEST_F(FormDisplayTest, ARefusedRightsCheckDoesNothing)
{
    QWidget *form = nullptr;
    int stages = 0;
    const QMetaObject *asked = nullptr;
    qint16 askedCode = 0;
    // The rights callback receives the class and the state code 7; returning false must stop
    // everything before creation: no form, no stage callback and no sub-window.
    genel.FormGoster(
        &TK_CariF::staticMetaObject, form, true, true,
        [&](const QMetaObject *cls, qint16 code) {
            asked = cls;
            askedCode = code;
            return false;
        },
        {}, nullptr, false, false, nullptr, 7, false, nullptr, [&stages](QWidget *, TOyGenelCmp::TStepState) { ++stages; });
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(asked, &TK_CariF::staticMetaObject);
    EXPECT_EQ(askedCode, 7);
    EXPECT_EQ(stages, 0);
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

TEST_F(FormDisplayTest, MultiCreateWithoutStateCodeMakesNumberedInstances)
{
    // With multi set and the default state code -1, each call makes a new instance, and header
    // titles are numbered per class starting at 1.
    TK_CariF *first = Show<TK_CariF>(nullptr, true);
    // Passing first as the existing form still yields a new instance, because multi is set and
    // there is no state code.
    TK_CariF *second = Show<TK_CariF>(first, true);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->header->Title(), QStringLiteral("Cari Kart (1)"));
    EXPECT_EQ(second->header->Title(), QStringLiteral("Cari Kart (2)"));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Cari Kart (2)"));
    // The subclass is numbered on its own, starting again at 1, although its title text is the
    // same.
    TK_CariDetayF *derived = Show<TK_CariDetayF>(nullptr, true);
    EXPECT_EQ(derived->header->Title(), QStringLiteral("Cari Kart (1)")) << "only the exact class counts";
    EXPECT_EQ(area->subWindowList().size(), 3);
}

TEST_F(FormDisplayTest, AnOpenFormWithTheStateCodeIsBroughtBackNotCreated)
{
    // Two instances with state codes 5 and 6. Asking again for code 5 must hand back the first
    // one, restore it from minimised, activate it and send it only the reactivated message.
    TK_CariF *first = Show<TK_CariF>(nullptr, true, 5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->FormDurumKodu, 5);
    TK_CariF *other = Show<TK_CariF>(nullptr, true, 6);
    ASSERT_NE(other, first);
    QMdiSubWindow *sub = oymdi::SubWindowOf(first);
    sub->showMinimized();
    ASSERT_TRUE(sub->isMinimized());
    // Flushing posted events and then clearing the list leaves only the messages caused by the
    // next FormGoster call.
    QCoreApplication::sendPostedEvents();
    first->messages.clear();

    QStringList stages;
    QWidget *form = nullptr;
    genel.FormGoster(&TK_CariF::staticMetaObject, form, true, true, {}, {}, nullptr, false, false, nullptr, 5, false,
                     nullptr, [&stages](QWidget *, TOyGenelCmp::TStepState s) { stages << QString::number(s); });
    EXPECT_EQ(form, first);
    EXPECT_EQ(stages, QStringList{QStringLiteral("3")}) << "only the completed stage";
    EXPECT_EQ(area->subWindowList().size(), 2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(sub->isMinimized()) << "a minimised form is restored";
    EXPECT_EQ(area->activeSubWindow(), sub);
    EXPECT_EQ(first->messages, QList<int>{platform::FormReactivatedMessage});

    QWidget *unlimited = nullptr;
    // The argument after the state code is set to true here; with it the same code 5 yields a new
    // form.
    genel.FormGoster(&TK_CariF::staticMetaObject, unlimited, true, true, {}, {}, nullptr, false, false, nullptr, 5,
                     true);
    EXPECT_NE(unlimited, first) << "unlimited instances never reuse one";
}

TEST_F(FormDisplayTest, TheFormIsTranslated)
{
    // Writes a language file whose [Language] section maps source texts to English and hands it to
    // the component through a TFileSearch; the label is expected to show the English text after
    // the form is shown.
    const QString file = dir.filePath(QStringLiteral("english.lng"));
    TUtils::StrToFile(file, QStringLiteral("[Language]\nMüşteri=Customer\nCari Kart=Account Card\n"));
    TFileSearch search;
    search.SetFilename(file);
    genel.SetFileSearch(&search);
    TK_CariF *form = Show<TK_CariF>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->label->text(), QStringLiteral("Customer"));
}

TEST_F(FormDisplayTest, TabPagesGetDistinctAccelerators)
{
    // Each page caption gets an & before a letter not yet used by an earlier page of the same
    // form.
    TK_CariF *form = Show<TK_CariF>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->tabs->tabText(0), QStringLiteral("&Genel"));
    EXPECT_EQ(form->tabs->tabText(1), QStringLiteral("Gö&rünüm"));
    EXPECT_EQ(form->tabs->tabText(2), QStringLiteral("A&dres"));
}

TEST(TabSheetAccelerator, Cases)
{
    // Each case starts from a list of used letters, passes it by reference and checks both the
    // caption with its & and the list as TabSheetAccelerator leaves it. For "Ko" with K and o
    // used, no letter qualifies before the last, so & goes before the last letter anyway and o is
    // appended a second time.
    const struct
    {
        const char *what;
        QStringList used;
        const char *caption;
        const char *expected;
        QStringList usedAfter;
    } cases[] = {
        {"the first letter", {}, "Genel", "&Genel", {"G"}},
        {"a used letter, in either case, is skipped", {"g"}, "Genel", "G&enel", {"g", "e"}},
        {"blanks, A and Turkish letters are skipped", {}, "A Çığ Bey", "A Çığ &Bey", {"B"}},
        {"the last letter even when used", {"K", "o"}, "Ko", "K&o", {"K", "o", "o"}},
        {"nothing qualifies: at the end", {}, "Aşı", "Aşı&", {}},
        {"a one-letter caption leaves the list alone", {}, "X", "&X", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList used = c.used;
        EXPECT_EQ(TOyGenelCmp::TabSheetAccelerator(QString::fromUtf8(c.caption), used), QString::fromUtf8(c.expected));
        EXPECT_EQ(used, c.usedAfter);
    }
}

TEST_F(FormDisplayTest, NavigatorButtonsGetTheirCaptions)
{
    // Eight images whose red value grows by 30 per index let the icon check prove which image a
    // button got: with first index 2, button k must show image 2 + k, so the third button shows
    // red 120.
    TImageList images;
    for (int i = 0; i < 8; ++i) {
        QPixmap picture(16, 16);
        picture.fill(QColor(30 * i, 0, 0));
        images.Add(picture);
    }
    TsDBNavigator model;
    model.SetImages(&images);
    model.SetFirstImageIndex(2);
    const QStringList hints{"İlk (Ctrl+Home)", "Önceki (PgUp)", "Sonraki (PgDn)", "Son (Ctrl+End)"};
    model.SetHints(hints);
    // The navigator model is given through FDBNavigator32; its images, first image index and hints
    // are what the form's buttons are expected to take over.
    genel.FDBNavigator32 = &model;
    TK_CariF *form = Show<TK_CariF>();
    ASSERT_NE(form, nullptr);
    const QStringList captions{QStringLiteral("İlk Kayıt"), QStringLiteral("Önceki"), QStringLiteral("Sonraki"),
                               QStringLiteral("Son Kayıt")};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        QToolButton *button = form->buttons[k];
        EXPECT_EQ(button->text(), captions[k]);
        EXPECT_FALSE(button->font().bold());
        // Buttons wider than 84 pixels show text beside the icon, narrower ones the icon only;
        // with widths 100 and 60 only BtnFirst gets text.
        EXPECT_EQ(button->toolButtonStyle(),
                  button->width() > 84 ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        EXPECT_EQ(button->property("ImageIndex").toInt(), 2 + k);
        EXPECT_EQ(button->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(30 * (2 + k), 0, 0));
        EXPECT_EQ(button->toolTip(), hints[k]);
    }
    EXPECT_EQ(form->buttons[0]->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << "100 pixels wide";
    EXPECT_EQ(form->buttons[1]->toolButtonStyle(), Qt::ToolButtonIconOnly) << "60 pixels wide";
}

TEST_F(FormDisplayTest, TheFilterOptionsButtonComesOnlyToListFormsWithABarAndAPopup)
{
    QMenu criteria;
    criteria.addAction(QStringLiteral("Kriterleri Kaydet"));
    // Each case shows a form with or without the criteria pop-up and checks whether a button named
    // Button_FiltreKaydet appears anywhere in it.
    const struct
    {
        const char *what;
        bool withPopup;
        const QMetaObject *cls;
        bool expected;
    } cases[] = {
        {"a list form with a status bar and a pop-up", true, &Tf_CariListeF::staticMetaObject, true},
        {"no pop-up", false, &Tf_CariListeF::staticMetaObject, false},
        {"no list form", true, &TK_CariF::staticMetaObject, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget *form = nullptr;
        // The last argument given here is the filter pop-up; nullptr means none.
        genel.FormGoster(c.cls, form, true, false, {}, {}, nullptr, false, false, c.withPopup ? &criteria : nullptr);
        ASSERT_NE(form, nullptr);
        auto *button = form->findChild<QToolButton *>(QStringLiteral("Button_FiltreKaydet"));
        EXPECT_EQ(button != nullptr, c.expected);
        if (auto *list = qobject_cast<Tf_CariListeF *>(form)) {
            EXPECT_TRUE(list->grid->Oy_ExportGraphics()) << "a grid of a list form exports graphics";
            if (button) {
                EXPECT_EQ(button->parentWidget(), list->bar);
                EXPECT_EQ(button->text(), QStringLiteral("Filtreleme Seçenekleri"));
                EXPECT_EQ(button->toolTip(), QStringLiteral("Filtreleme Seçenekleri (Ctrl+G)"));
                EXPECT_EQ(button->menu(), &criteria);
                // The button is 180 by 17 pixels, 3 pixels from the bar's top, starting 200 pixels
                // left of the bar's right edge, so it ends 20 pixels before that edge.
                EXPECT_EQ(button->geometry(), QRect(list->bar->width() - 200, 3, 180, 17));
                EXPECT_EQ(genel.FOyFFormExtPopup, &criteria);
            }
        }
        // Closes each case's form so the next case starts without that list form open.
        oymdi::CloseForm(form);
    }
}

TEST_F(FormDisplayTest, CtrlGOpensTheCriteriaMenuAndTheButtonKeepsToTheRight)
{
    QMenu criteria;
    criteria.addAction(QStringLiteral("Kriterleri Kaydet"));
    QWidget *form = nullptr;
    genel.FormGoster(&Tf_CariListeF::staticMetaObject, form, true, false, {}, {}, nullptr, false, false, &criteria);
    auto *list = qobject_cast<Tf_CariListeF *>(form);
    ASSERT_NE(list, nullptr);
    auto *button = list->findChild<QToolButton *>(QStringLiteral("Button_FiltreKaydet"));
    ASSERT_NE(button, nullptr);
    // Measures the gap between the button's right edge and the bar's right edge, then resizes the
    // sub-window; after events are processed the gap must be unchanged.
    const int right = list->bar->width() - button->geometry().right();
    oymdi::SubWindowOf(list)->resize(700, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->bar->width() - button->geometry().right(), right);

    area->setActiveSubWindow(oymdi::SubWindowOf(list));
    list->edit->setFocus();
    bool menuSeen = false;
    // The zero timer runs only when events are processed, so it can see the menu only if the
    // Ctrl+G handling opens it in an event loop of its own; closing the menu lets that loop end
    // and keyClick return.
    QTimer::singleShot(0, [&menuSeen, &criteria] {
        menuSeen = criteria.isVisible();
        criteria.close();
    });
    QTest::keyClick(list->edit, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(menuSeen);
}

TEST_F(FormDisplayTest, ThePlacementIsRestoredAndKept)
{
    // The placement goes into the section named after the form's object name, K_CariF, in a file
    // named after its class in the form settings folder; showing restores it and closing writes
    // the moved geometry back.
    const QString file = genel.FormAyarDizini() + QStringLiteral("TK_CariF.ini");
    platform::IniFile ini;
    for (const auto &[key, value] : {std::pair{"Left", 40}, {"Top", 50}, {"Width", 500}, {"Height", 350}})
        ini.writeInteger(QStringLiteral("K_CariF"), QString::fromLatin1(key), value);
    ini.writeInteger(QStringLiteral("K_CariF"), QStringLiteral("WindowState"), 0);
    ini.save(file);

    TK_CariF *form = Show<TK_CariF>();
    ASSERT_NE(form, nullptr);
    QMdiSubWindow *sub = oymdi::SubWindowOf(form);
    EXPECT_EQ(sub->geometry(), QRect(40, 50, 500, 350));
    // The storage path is the section name followed by a backslash.
    EXPECT_EQ(form->storage->AppStoragePath(), QStringLiteral("K_CariF\\"));
    ASSERT_NE(form->storage->AppStorage(), nullptr);
    EXPECT_EQ(form->storage->AppStorage()->objectName(), QStringLiteral("JvAppIniFileStorage1"));

    // Moves and resizes the sub-window before closing, so the saved values differ from the ones
    // written at the start.
    sub->setGeometry(70, 80, 450, 300);
    ASSERT_TRUE(oymdi::CloseForm(form));
    const platform::IniFile saved(file);
    EXPECT_EQ(saved.readInteger(u"K_CariF", u"Left", -1), 70);
    EXPECT_EQ(saved.readInteger(u"K_CariF", u"Top", -1), 80);
    EXPECT_EQ(saved.readInteger(u"K_CariF", u"Width", -1), 450);
    EXPECT_EQ(saved.readInteger(u"K_CariF", u"Height", -1), 300);
    EXPECT_EQ(saved.readInteger(u"K_CariF", u"WindowState", -1), 0);
}

TEST_F(FormDisplayTest, OpeningTimesAreLoggedOneRowPerClass)
{
    // sqlite3 is used only to read the timing database, so the test is skipped when it cannot be
    // found.
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        GTEST_SKIP() << "the sqlite3 program is not installed";
    // Two TK_CariF instances and one list form are opened with timing on, and TK_CariDetayF with
    // timing off, so the log must hold exactly one row for each timed class.
    genel.AU_FormCreateTimeStep = true;
    Show<TK_CariF>(nullptr, true);
    Show<TK_CariF>(nullptr, true);
    Show<Tf_CariListeF>();
    genel.AU_FormCreateTimeStep = false;
    Show<TK_CariDetayF>();

    QProcess query;
    // Each column after the name is a 0/1 test, so a row that passes prints as name|1|1|1; ORDER
    // BY compares bytes, so TK_ sorts before Tf_.
    query.start(sqlite3, {genel.FormCreateTimeDosyasi(),
                          QStringLiteral("SELECT FORM_NAME, START_TIME > 0, END_TIME >= START_TIME, "
                                         "DIFF_TIME = END_TIME - START_TIME FROM FORMCREATE_TIME ORDER BY FORM_NAME")});
    // Waits up to 30 seconds for sqlite3 to finish.
    ASSERT_TRUE(query.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(query.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{"TK_CariF|1|1|1", "Tf_CariListeF|1|1|1"}));
    EXPECT_TRUE(genel.FormCreateTimeDosyasi().startsWith(genel.ProgramDizini() + QStringLiteral("TEMP/")));
}

TEST_F(FormDisplayTest, FindComponentSearchesFramesButNeverAnswersOne)
{
    // A frame named Kutu holds EditAdi, and a separate edit is also named Kutu: the search goes
    // into the frame for its children but never returns the frame itself, matches names by case
    // and answers nullptr for a null owner.
    QWidget form;
    auto *frame = new TFrame(&form);
    frame->setObjectName(QStringLiteral("Kutu"));
    auto *inner = new QLineEdit(frame);
    inner->setObjectName(QStringLiteral("EditAdi"));
    auto *second = new QLineEdit(&form);
    second->setObjectName(QStringLiteral("Kutu"));
    EXPECT_EQ(TOyGenelCmp::FindComponent(&form, QStringLiteral("EditAdi")), inner);
    EXPECT_EQ(TOyGenelCmp::FindComponent(&form, QStringLiteral("Kutu")), second) << "the frame is skipped";
    EXPECT_EQ(TOyGenelCmp::FindComponent(&form, QStringLiteral("editadi")), nullptr) << "case-sensitive";
    EXPECT_EQ(TOyGenelCmp::FindComponent(nullptr, QStringLiteral("Kutu")), nullptr);

    // _FindComponent searches the component's own children, here an object parented to genel.
    auto *own = new QObject(&genel);
    own->setObjectName(QStringLiteral("Sayac"));
    EXPECT_EQ(genel._FindComponent(QStringLiteral("Sayac")), own);
    EXPECT_EQ(genel._FindComponent(QStringLiteral("Yok")), nullptr);
}

TEST_F(FormDisplayTest, FindFormClassTakesDerivedClassesAndTheStateCode)
{
    // With no form open the lookup is null. A subclass instance answers for its base class when
    // the code is -1, a code picks the form with that state, and a base-class form never answers
    // for its subclass.
    EXPECT_EQ(TOyGenelCmp::FindFormClass(&TK_CariF::staticMetaObject, -1), nullptr);
    TK_CariDetayF *derived = Show<TK_CariDetayF>(nullptr, true, 3);
    TK_CariF *plain = Show<TK_CariF>(nullptr, true, 4);
    EXPECT_EQ(TOyGenelCmp::FindFormClass(&TK_CariF::staticMetaObject, -1), derived);
    EXPECT_EQ(TOyGenelCmp::FindFormClass(&TK_CariF::staticMetaObject, 4), plain);
    EXPECT_EQ(TOyGenelCmp::FindFormClass(&TK_CariDetayF::staticMetaObject, 4), nullptr);
    EXPECT_EQ(TOyGenelCmp::FindFormClass(&Tf_CariListeF::staticMetaObject, -1), nullptr);
}

TEST_F(FormDisplayTest, TheCloseQuestionSavesCancelsOrStops)
{
    // Each case edits a one-field memory table from eski to yeni and answers the confirmation
    // through the hook with a fixed number; the table's value, the answer kept by Cevap and the
    // dataset state are then checked.
    const struct
    {
        const char *what;
        int answer;
        bool aborts;
        const char *stored;
    } cases[] = {
        {"yes posts", 6, false, "yeni"},
        {"no cancels", 7, false, "eski"},
        {"cancel stops the close", 2, true, "yeni"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TOyMemoryData table;
        table.FieldDefs().Add(QStringLiteral("ADI"), platform::ftString, 20);
        table.CreateDataSet();
        table.AppendRecord({QStringLiteral("eski")});
        table.Edit();
        table.FieldByName(QStringLiteral("ADI"))->SetAsString(QStringLiteral("yeni"));
        int asked = 0;
        // Setting accept and result answers the question without a message box; the hook must be
        // called exactly once, with the confirmation kind.
        genel.SetOnMessageHook([&](bool &accept, TMesajHookType kind, const QString &, int &result) {
            EXPECT_EQ(kind, mhtMesajOnay);
            ++asked;
            accept = true;
            result = c.answer;
        });
        if (c.aborts)
            EXPECT_THROW(genel.FormClose_DsKontrol(&table), platform::EAbort);
        else
            EXPECT_TRUE(genel.FormClose_DsKontrol(&table));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(genel.Cevap(), c.answer);
        EXPECT_EQ(table.FieldByName(QStringLiteral("ADI"))->AsString(), QString::fromLatin1(c.stored));
        // After the saving and cancelling answers the dataset is back in browse state; after the
        // stopping answer it is still editing.
        EXPECT_EQ(table.State() == platform::dsBrowse, !c.aborts);
    }
    // A dataset in browse state, a null entry and an empty list all pass without the hook being
    // asked.
    TOyMemoryData idle;
    idle.FieldDefs().Add(QStringLiteral("ADI"), platform::ftString, 20);
    idle.CreateDataSet();
    int asked = 0;
    genel.SetOnMessageHook([&asked](bool &accept, TMesajHookType, const QString &, int &) {
        ++asked;
        accept = true;
    });
    EXPECT_TRUE(genel.FormClose_DsKontrolArray({nullptr, &idle}));
    EXPECT_TRUE(genel.FormClose_DsKontrolArray({}));
    EXPECT_EQ(asked, 0) << "a dataset not being edited asks nothing";
}

TEST_F(FormDisplayTest, ChildFormsCloseUntilOneRefuses)
{
    // Three children with the first refusing to close: ChildFormClose returns false yet still
    // closes the other two; once the first accepts, a second call closes it too.
    TK_CariF *a = Show<TK_CariF>(nullptr, true);
    Show<TK_CariF>(nullptr, true);
    Show<Tf_CariListeF>();
    a->refuseClose = true;
    EXPECT_FALSE(genel.ChildFormClose(&main));
    EXPECT_EQ(VisibleChildren(), 1) << "the refusing form stays, the others closed";
    a->refuseClose = false;
    EXPECT_TRUE(genel.ChildFormClose(&main));
    EXPECT_EQ(VisibleChildren(), 0);

    Show<TK_CariF>(nullptr, true);
    Show<TK_CariDetayF>(nullptr, true);
    Show<Tf_CariListeF>();
    // The listed class names are the ones expected to stay open; forms of other classes are
    // closed.
    genel.ChildFormCloseB(&main, {QStringLiteral("TK_CariDetayF"), QStringLiteral("Tf_CariListeF")});
    QStringList left;
    for (QMdiSubWindow *sub : area->subWindowList())
        if (sub->isVisible())
            left << platform::FormClassName(sub->widget());
    left.sort();
    EXPECT_EQ(left, (QStringList{"TK_CariDetayF", "Tf_CariListeF"}));
}

TEST_F(FormDisplayTest, CtrlTabTurnsThePage)
{
    TK_CariF *form = Show<TK_CariF>();
    ASSERT_NE(form, nullptr);
    area->setActiveSubWindow(oymdi::SubWindowOf(form));
    QWidget *edit = form->tabs->widget(0)->findChild<QLineEdit *>();
    edit->setFocus();
    ASSERT_EQ(form->tabs->currentIndex(), 0);
    // Ctrl+Tab moves to the next visible page and wraps around.
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->tabs->currentIndex(), 1);
    // With the third page hidden, Ctrl+Tab from the second page must wrap to the first.
    form->tabs->setTabVisible(2, false);
    // The key goes to the focused control of the form (the page itself when none).
    const auto focused = [form] { return form->focusWidget() ? form->focusWidget() : form->tabs->currentWidget(); };
    QTest::keyClick(focused(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->tabs->currentIndex(), 0) << "a hidden page is passed over";
    QTest::keyClick(focused(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->tabs->currentIndex(), 1) << "Shift goes back";
}

TEST_F(FormDisplayTest, DoubleClickOnTheTitleBarMaximisesAndRestores)
{
    TK_CariF *form = Show<TK_CariF>();
    ASSERT_NE(form, nullptr);
    QMdiSubWindow *sub = oymdi::SubWindowOf(form);
    // A double click on the form's title header maximises its sub-window, and a second one
    // restores it.
    QTest::mouseDClick(form->header, Qt::LeftButton);
    EXPECT_TRUE(sub->isMaximized());
    QTest::mouseDClick(form->header, Qt::LeftButton);
    EXPECT_FALSE(sub->isMaximized());
}

TEST_F(FormDisplayTest, PanelPopupShowsBelowTheControlAndGivesThePanelBack)
{
    QWidget *holder = new QWidget;
    // The panel lives in a holder inside a sub-window; showing the pop-up moves it into a separate
    // pop-up window.
    auto *sub = area->addSubWindow(holder);
    holder->resize(400, 300);
    sub->show();
    auto *panel = new QFrame(holder);
    panel->setObjectName(QStringLiteral("PanelSecim"));
    panel->setFrameShape(QFrame::Box);
    auto *choice = new QLineEdit(QStringLiteral("Ankara şubesi"), panel);
    choice->setGeometry(10, 10, 140, 24);
    panel->resize(160, 90);
    auto *button = new QPushButton(QStringLiteral("Seç"), holder);
    button->setGeometry(20, 20, 80, 24);
    QApplication::processEvents();

    // The fourth argument true asks for a title, so the pop-up's TOYFormHeader is visible with the
    // given caption.
    genel.PanelPopupGoster(panel, button, QStringLiteral("Seçim"), true, false);
    QWidget *popup = genel.FPanelPopup;
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(panel->window(), popup);
    const QPoint corner = button->mapToGlobal(QPoint(0, 0));
    // The pop-up's top left sits one pixel below the button's bottom left: for a button at global
    // y 100 and 24 pixels high, the top is 125.
    EXPECT_EQ(popup->pos(), QPoint(corner.x(), corner.y() + button->height() + 1));
    auto *title = popup->findChild<TOYFormHeader *>();
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->Title(), QStringLiteral("Seçim"));
    // The picture is saved only when OY_SHOT_DIR is set.
    if (const QByteArray folder = qgetenv("OY_SHOT_DIR"); !folder.isEmpty())
        EXPECT_TRUE(popup->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/panelpopupgoster.png")));

    // The guard goes null once the pop-up is deleted, which shows that closing destroys it.
    QPointer<QWidget> guard(popup);
    popup->close();
    // Delivering deferred deletes lets a deleteLater on the pop-up take effect before the panel
    // and guard are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel->parentWidget(), holder);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FormDisplayTest, TheAdministratorStoreGetsTheOpeningTimeSwitch)
{
    // Without an administrator store, AdminUserAyarla must change nothing.
    genel.AdminUserAyarla(); // no store: nothing
    TOyAdminUser store;
    genel.SetOyAdminUser(&store);
    // With a store it sets the file under the ini folder and adds one FORMCREATE_TIMESTEP switch
    // with its description and IniSave off; a second call must not add another.
    genel.AdminUserAyarla();
    EXPECT_EQ(store.FileName(), genel.IniDizini() + QStringLiteral("AdminUser.oyf"));
    TOyStoreCollectionItem *item = store.OyStore().FindItem(QStringLiteral("FORMCREATE_TIMESTEP"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Aciklama(), QStringLiteral("Form Açılış Zamanlarını Hesapla"));
    EXPECT_FALSE(item->IniSave());
    EXPECT_EQ(store.OyStore().Count(), 1);
    genel.AdminUserAyarla();
    EXPECT_EQ(store.OyStore().Count(), 1) << "a second call adds no second switch";
}

TEST_F(FormDisplayTest, PanelPopupNearTheScreensBottomOpensAboveTheControl)
{
    QWidget window;
    const QRect work = window.screen()->availableGeometry();
    // The window stands 80 pixels above the work area's bottom, so a 150-pixel panel cannot fit
    // below the button; the pop-up opens above it instead, its bottom one pixel above the button's
    // top, at the same x.
    window.setGeometry(work.left() + 10, work.bottom() - 80, 300, 60);
    auto *button = new QPushButton(QStringLiteral("Seç"), &window);
    button->setGeometry(10, 20, 80, 24);
    auto *panel = new QFrame(&window);
    panel->resize(200, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The fourth argument false asks for no title, so the header exists but stays hidden and the
    // pop-up takes exactly the panel's size.
    genel.PanelPopupGoster(panel, button, QString(), false, true);
    QWidget *popup = genel.FPanelPopup;
    ASSERT_NE(popup, nullptr);
    const QPoint corner = button->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(popup->y(), corner.y() - popup->height() - 1);
    EXPECT_EQ(popup->x(), corner.x());
    EXPECT_EQ(popup->size(), QSize(200, 150)) << "the panel's size, no title asked for";
    EXPECT_FALSE(popup->findChild<TOYFormHeader *>()->isVisible());
    popup->close();
}

// Wherever the control stands, the panel pop-up opens inside the screen's work area.
TEST_F(FormDisplayTest, PanelPopupStaysOnTheScreen)
{
    // Each case places a frameless 300 by 60 window by offset in the work area and shows a panel
    // that would leave the screen if placed plainly below the button; the whole pop-up must stay
    // inside the work area.
    const struct
    {
        const char *what;
        QPoint window; // from the work area's top left; negative counts from its bottom right
        QSize panel;
        bool title;
    } cases[] = {
        {"a tall panel under a control low on the screen", {10, -90}, {200, 5000}, true},
        {"a tall panel under a control high on the screen", {10, 0}, {200, 5000}, false},
        {"a wide panel at the right edge", {-310, 40}, {900, 120}, true},
        {"a panel taller than the room above and below", {10, 300}, {200, 700}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.setWindowFlags(Qt::FramelessWindowHint);
        const QRect work = window.screen()->availableGeometry();
        // A negative offset counts from the work area's right or bottom edge: {-310, 40} puts the
        // window's left 310 pixels before work.right().
        const int left = c.window.x() >= 0 ? work.left() + c.window.x() : work.right() + c.window.x();
        const int top = c.window.y() >= 0 ? work.top() + c.window.y() : work.bottom() + c.window.y();
        window.setGeometry(left, top, 300, 60);
        auto *button = new QPushButton(QStringLiteral("Seç"), &window);
        button->setGeometry(10, 20, 80, 24);
        auto *panel = new QFrame(&window);
        // Panels are capped at the work area minus 40 pixels each way, so each can fit somewhere;
        // on a work area 1040 pixels tall a 5000-pixel panel becomes 1000 tall.
        panel->resize(c.panel.boundedTo(work.size() - QSize(40, 40)));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        genel.PanelPopupGoster(panel, button, QStringLiteral("Özet"), c.title, false);
        QWidget *popup = genel.FPanelPopup;
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(work.contains(popup->geometry())) << "work area " << work.width() << "x" << work.height()
                                                      << ", pop-up at " << popup->x() << "," << popup->y() << " "
                                                      << popup->width() << "x" << popup->height();
        popup->close();
        // Deletes the closed pop-up before the next case builds its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FormDisplayTest, AFormWithoutMaximiseButtonBringsAMaximisedChildBackToNormal)
{
    // Maximises the first child, then shows a form that lacks a maximise button: the maximised
    // child must return to normal, and the new form must not be maximised.
    TK_CariF *first = Show<TK_CariF>(nullptr, true);
    ASSERT_NE(first, nullptr);
    QMdiSubWindow *sub = oymdi::SubWindowOf(first);
    area->setActiveSubWindow(sub);
    sub->showMaximized();
    auto *fixed = Show<TK_SabitF>();
    ASSERT_NE(fixed, nullptr);
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_FALSE(oymdi::SubWindowOf(fixed)->isMaximized()) << "it cannot be maximised";
}

// The shown forms paint inside the main form's area: the list form's corner is not the
// area's background. With OY_SHOT_DIR set the picture is kept there.
TEST_F(FormDisplayTest, ShownFormsPaintInsideTheArea)
{
    // A list form with the criteria pop-up and a card form are placed apart, so the list form
    // covers the area's top left while the viewport's top right corner stays background; the pixel
    // at 40,60 in the list's sub-window must differ from the one 5 pixels in from the viewport's
    // top right.
    QMenu criteria;
    criteria.addAction(QStringLiteral("Kriterleri Kaydet"));
    QWidget *list = nullptr;
    genel.FormGoster(&Tf_CariListeF::staticMetaObject, list, true, false, {}, {}, nullptr, false, false, &criteria);
    TK_CariF *card = Show<TK_CariF>();
    ASSERT_TRUE(list && card);
    // The list spans x 10 to 570 and the card starts at y 345, so neither reaches the sampled
    // corner of a 1000-pixel-wide main window.
    oymdi::SubWindowOf(list)->setGeometry(10, 10, 560, 320);
    oymdi::SubWindowOf(card)->setGeometry(420, 345, 460, 330);
    QCoreApplication::processEvents();
    const QImage shot = main.grab().toImage();
    const QPoint inList = oymdi::SubWindowOf(list)->mapTo(&main, QPoint(40, 60));
    const QPoint outside = area->viewport()->mapTo(&main, QPoint(area->viewport()->width() - 5, 5));
    EXPECT_NE(shot.pixelColor(inList), shot.pixelColor(outside));
    if (const QByteArray folder = qgetenv("OY_SHOT_DIR"); !folder.isEmpty())
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/formgoster-mdi.png")));
}

#include "OyGenelUFormDisplayTest.moc"
