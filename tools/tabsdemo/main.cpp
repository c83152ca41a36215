// An MDI main window whose child forms show at once in the smart tab bar (with its
// menu search: typing SK finds Stok Kartı by its initials, on top), the chrome strip and
// the tab menu. With "--screenshot DIR" it saves
// pictures of the strips' states to DIR (PNG files) and exits; run it under xvfb-run.

#include "ComboEdit.h"
#include "MainForm.h"
#include "OYFormHeader.h"
#include "OyChromeTabsU.h"
#include "OyGenelU.h"
#include "OyJvTabMenu.h"
#include "OySmartTabsU.h"
#include "ProgramOptions.h"
#include "ProgramStart.h"
#include "WindowSystem.h"
#include "TerminationSignals.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// A main window that stacks the smart tab bar, the chrome strip, the tab menu and the MDI area
// from top to bottom. Only the MDI area takes the extra height, and OpenForm hands each new form
// to all three strips.
class DemoWindow : public QMainWindow
{
public:
    DemoWindow()
    {
        setWindowTitle(QStringLiteral("Sekmeler"));
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        Bar = new TOySmartTabs;
        Chrome = new TOyChromeTabs;
        Menu = new TOyJvTabMenu;
        Area = new QMdiArea;
        layout->addWidget(Bar);
        layout->addWidget(Chrome);
        layout->addWidget(Menu);
        layout->addWidget(Area, 1);
        setCentralWidget(central);
        platform::SetMainForm(this);

        QMenu *stock = menuBar()->addMenu(QStringLiteral("&Stok"));
        QMenu *sales = menuBar()->addMenu(QStringLiteral("&Satış"));
        QMenu *accounts = menuBar()->addMenu(QStringLiteral("&Muhasebe"));
        // Each caption becomes a menu command that opens a form with that caption as its title.
        // The bar is given the filled menu bar below, and its menu search looks through these
        // commands.
        for (const QString &caption : {QStringLiteral("Stok Kartı"), QStringLiteral("Stok Listesi"),
                                       QStringLiteral("Stok Hareketleri"), QStringLiteral("Depo Transferi")})
            Command(stock, caption);
        for (const QString &caption : {QStringLiteral("Satış Faturası"), QStringLiteral("Sipariş Kartı"),
                                       QStringLiteral("Risk Analizi"), QStringLiteral("Servis Kaydı")})
            Command(sales, caption);
        for (const QString &caption : {QStringLiteral("Muhasebe Fişi"), QStringLiteral("Mizan"),
                                       QStringLiteral("Kebir Defteri")})
            Command(accounts, caption);

        Bar->SetOy_MainMenu(menuBar());
        Bar->SetShowButton(true);
        // The add button opens numbered forms: the first click gives "Yeni Form 1" and the next
        // "Yeni Form 2", since m_count only grows.
        Bar->OnAddClick = [this](QObject *) { OpenForm(QStringLiteral("Yeni Form %1").arg(++m_count)); };
        Bar->Loaded();
        Chrome->Loaded();
        Menu->SetActive(true);
        resize(1000, 600);
    }

    void Command(QMenu *menu, const QString &caption)
    {
        QAction *action = menu->addAction(caption);
        // Object names run mnu1, mnu2 and so on across all three menus in the order Command is
        // called. So Stok Kartı is mnu1 and Kebir Defteri, the last of the eleven, is mnu11.
        action->setObjectName(QStringLiteral("mnu%1").arg(++m_commands));
        connect(action, &QAction::triggered, this, [this, caption] { OpenForm(caption); });
    }

    // Builds a form with a header and a label, shows it in the MDI area and adds it to the bar,
    // the chrome strip and the tab menu. With hides true the form lacks WA_DeleteOnClose, so
    // closing it only hides it, as its label says.
    QWidget *OpenForm(const QString &title, bool hides = false)
    {
        auto *form = new QWidget;
        // Form names count every form opened by this window: Form1, Form2, and so on. Each header
        // is named OyFormHeader1 inside its own form.
        form->setObjectName(QStringLiteral("Form%1").arg(++m_forms));
        form->setAttribute(Qt::WA_DeleteOnClose, !hides);
        form->setWindowTitle(title);
        auto *header = new TOYFormHeader(form);
        header->setObjectName(QStringLiteral("OyFormHeader1"));
        header->SetTitle(title);
        auto *label = new QLabel(hides ? QStringLiteral("Kapatınca gizlenir") : QStringLiteral("Kapatınca yok olur"),
                                 form);
        label->move(10, 40);
        form->resize(320, 180);
        oymdi::AddMdiForm(form)->show();
        Bar->AddForm(form);
        Chrome->AddForm(form);
        Menu->MenuOlustur(form);
        return form;
    }

    // The general-services component: the menu search folds Turkish letters and matches
    // initials through it.
    TOyGenelCmp Genel;
    TOySmartTabs *Bar = nullptr;
    TOyChromeTabs *Chrome = nullptr;
    TOyJvTabMenu *Menu = nullptr;
    QMdiArea *Area = nullptr;

private:
    // m_count numbers the add button's forms, m_forms every form, and m_commands the menu actions.
    int m_count = 0;
    int m_forms = 0;
    int m_commands = 0;
};

// Sends a synthetic mouse move straight to the widget, with buttons as the held buttons. The bar
// then sees hover or a drag without any real pointer; the global position comes from mapToGlobal.
void Move(QWidget *widget, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Writes image to folder/name.png. It prints the path on standard output when the write succeeds,
// and an error on standard error when it fails.
bool Save(const QImage &image, const QString &folder, const char *name)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Handles pending events for 50 rounds, so layout and painting that follow opening forms are done
// before a picture is taken.
void Settle()
{
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

// The point for tab index: the horizontal centre of its outline, 12 pixels below its top.
QPoint TabCentre(TOySmartTabs *bar, int index)
{
    const QRect r = bar->TabOutlineOf(index).boundingRect();
    return QPoint(r.center().x(), r.top() + 12);
}

// Each step builds on the state the one before left behind: four forms, hover on tab 1, tabs 2 and
// 3 pinned, a drag, twelve more forms with scrolling, then the search. It returns 0 only when the
// window became active and every picture was saved.
int Screenshots(const QString &folder)
{
    QDir().mkpath(folder);
    DemoWindow window;
    window.show();
    window.activateWindow();
    bool ok = QTest::qWaitForWindowActive(&window);
    for (const QString &title : {QStringLiteral("Cari Kartı"), QStringLiteral("Stok Listesi"),
                                 QStringLiteral("Satış Faturası")})
        window.OpenForm(title);
    window.OpenForm(QStringLiteral("Gizlenen Form"), true);
    Settle();
    ok &= Save(window.grab().toImage(), folder, "tabsdemo-strips");

    Move(window.Bar, TabCentre(window.Bar, 1), Qt::NoButton);
    ok &= Save(window.Bar->RenderBar(), folder, "tabsdemo-bar-hot");

    window.Bar->PinTab(2);
    window.Bar->PinTab(3);
    // Moves the pointer 200 pixels in from the bar's right edge and 5 down, off the hovered tab.
    Move(window.Bar, QPoint(window.Bar->width() - 200, 5), Qt::NoButton);
    ok &= Save(window.Bar->RenderBar(), folder, "tabsdemo-bar-pinned");

    const QPoint from = TabCentre(window.Bar, 2);
    QTest::mousePress(window.Bar, Qt::LeftButton, {}, from);
    // With the left button held, the pointer moves first 4 pixels, then 90 pixels to the right of
    // the press. The picture is taken before the release at that last point.
    Move(window.Bar, from + QPoint(4, 0), Qt::LeftButton);
    Move(window.Bar, from + QPoint(90, 0), Qt::LeftButton);
    ok &= Save(window.Bar->RenderBar(), folder, "tabsdemo-bar-dragging");
    QTest::mouseRelease(window.Bar, Qt::LeftButton, {}, from + QPoint(90, 0));

    // Twelve more forms ("Rapor 1" to "Rapor 12") make 16 in all and crowd the bar. It is then
    // scrolled two steps.
    for (int i = 0; i < 12; ++i)
        window.OpenForm(QStringLiteral("Rapor %1").arg(i + 1));
    Settle();
    window.Bar->ScrollStep(true);
    window.Bar->ScrollStep(true);
    Move(window.Bar, QPoint(window.Bar->width() - 200, 5), Qt::NoButton);
    ok &= Save(window.Bar->RenderBar(), folder, "tabsdemo-bar-scrolling");
    ok &= Save(window.grab().toImage(), folder, "tabsdemo-strips-many");

    TsComboEdit *box = window.Bar->Oy_AramaBtnEdit();
    QTest::mouseClick(box, Qt::LeftButton);
    // Polls every 2 ms, at most 200 times, until the search box has grown to kSearchOpenWidth, and
    // only then types "sk".
    for (int i = 0; i < 200 && box->width() < TOySmartTabs::kSearchOpenWidth; ++i)
        QTest::qWait(2);
    QTest::keyClicks(box, QStringLiteral("sk"));
    Settle();
    QScreen *screen = window.screen();
    // The grabbed area joins the window's frame with a strip 320 pixels tall starting at the
    // search box's top left. This takes in results that reach below the window.
    const QRect area = window.frameGeometry().united(QRect(box->mapToGlobal(QPoint(0, 0)), QSize(box->width(), 320)));
    ok &= Save(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(), folder,
               "tabsdemo-search-results");
    return ok ? 0 : 1;
}

} // namespace

const char kUsage[] = "usage: tabsdemo [--screenshot DIR]\n"
                      "  --screenshot DIR  saves pictures of its windows to DIR and ends\n";

int main(int argc, char **argv)
{
    // SIGTERM, SIGINT and SIGHUP end the program with 0 from here on, before the
    // application object and the display exist.
    platform::OwnTerminationSignalsAtStart();
    platform::PrepareWindowSystem(argc, argv);
    QApplication app(argc, argv);
    // A non-negative status from the option check ends the program with that status. This covers
    // usage or a bad option before any window is made.
    if (const int status = platform::CheckProgramOptions(app.arguments(), {{"--screenshot", true}}, kUsage); status >= 0)
        return status;
    if (platform::ReportMissingDisplay("tabsdemo"))
        return platform::kExitNoDisplay;
    SetProgramTitle(QStringLiteral("Sekmeler"));
    StartProgram();
    const QStringList arguments = app.arguments();
    const qsizetype screenshot = arguments.indexOf(QStringLiteral("--screenshot"));
    if (screenshot >= 0) {
        return Screenshots(arguments[screenshot + 1]);
    }
    // Without --screenshot: two ordinary forms and one that hides when closed.
    DemoWindow window;
    for (const QString &title : {QStringLiteral("Cari Kartı"), QStringLiteral("Stok Listesi")})
        window.OpenForm(title);
    window.OpenForm(QStringLiteral("Gizlenen Form"), true);
    window.show();
    return app.exec();
}
