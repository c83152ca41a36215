// From the window's creation to its first rows shown, against the demo servers on
// 127.0.0.1: the web service over HTTPS for a server computer, the control-panel
// server for a client. The time includes the window's 150 ms start-up timer; the aim
// is under 300 ms. The anchor is the floor of such a start: a plain window that waits
// the same 150 ms and then shows a scroll area of ten rows.

#include "AnaFormU.h"

#include "installer/InstallerDemoSupport.h"

#include "BenchSupport.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace {

using benchsupport::Run;

benchsupport::Side StartToFirstRows(installertest::DemoEnvironment &demo, int installType)
{
    return [&demo, installType](Run &run) {
        demo.WriteSettings(installType);
        // Every start asks the web service again, as a new program would.
        TAppInfoList::Global().SetIsLoadLastVersions(false);
        std::unique_ptr<TAnaFormF> window;
        bool shown = false;
        run.Time([&] {
            window = std::make_unique<TAnaFormF>();
            window->show();
            shown = QTest::qWaitFor([&window] { return !window->Busy() && window->sScrollBox1->isVisible(); }, 30000);
        });
        if (!shown)
            run.Fail("the rows were not shown");
    };
}

void PlainStart(Run &run)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *rows = new QScrollArea(&window);
    rows->hide();
    layout->addWidget(rows);
    window.show();
    QTimer::singleShot(150, &window, [rows] {
        auto *list = new QWidget;
        auto *lines = new QVBoxLayout(list);
        for (int i = 0; i < 10; ++i)
            lines->addWidget(new QLabel(QStringLiteral("Satır %1").arg(i)));
        rows->setWidget(list);
        rows->show();
    });
    if (!QTest::qWaitFor([rows] { return rows->isVisible(); }, 30000))
        run.Fail("the rows were not shown");
}

} // namespace

int main()
{
    installertest::DemoEnvironment demo;
    QString error;
    if (!demo.StartDemo(&error)) {
        std::fprintf(stderr, "AnaFormUBench: %s\n", qPrintable(error));
        return 1;
    }
    const char *const anchor = "plain window after the same 150 ms (floor)";
    benchsupport::Compare("installer window to its first rows, server computer (HTTPS web service)", "TAnaFormF",
                          StartToFirstRows(demo, itServer), anchor, PlainStart);
    benchsupport::Compare("installer window to its first rows, client computer (control-panel server)", "TAnaFormF",
                          StartToFirstRows(demo, itClient), anchor, PlainStart);
    demo.StopDemo();
    return benchsupport::ExitCode();
}
