// The installer's program block with a hand on its window, for InstallerProgramTest: it
// runs as ninstl does and, by $NINSTL_DRIVE, closes the window while the list loads or
// while a package downloads, presses "İptal" on the wait panel, or sends itself SIGTERM
// while the install-kind dialog is open.
#include "AnaFormU.h"
#include "InstallerProgram.h"
#include "K_KurulumTipU.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <csignal>
#include <cstdio>

namespace {

// What the driver did, one word a line on standard output, for the test to read.
void say(const char *word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
}

// The window system's close: the title bar's close button.
void closeWindow(TAnaFormF &window)
{
    window.windowHandle()->close();
}

void drive(TAnaFormF &window)
{
    const QByteArray mode = qgetenv("NINSTL_DRIVE");
    auto *poll = new QTimer(&window);
    poll->setInterval(10);
    auto step = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, mode, poll, step] {
        if (mode == "close-while-loading" || mode == "cancel-while-loading") {
            if (!window.Loading() || !window.PanelWait->isVisible())
                return;
            // Closed only once the server holds the request, so the close really
            // interrupts a waiting load.
            const QString asked = qEnvironmentVariable("NINSTL_LIST_ASKED");
            if (!asked.isEmpty() && !QFile::exists(asked))
                return;
            poll->stop();
            say("loading");
            if (mode == "close-while-loading")
                closeWindow(window);
            else
                window.SpeedButtonConnectCancel->click();
            return;
        }
        if (mode == "terminate-in-kind-dialog") {
            if (!qobject_cast<TK_KurulumTipF *>(QApplication::activeModalWidget()))
                return;
            poll->stop();
            say("kind-dialog");
            std::raise(SIGTERM);
            return;
        }
        if (mode == "close-while-downloading") {
            if (*step == 0) {
                if (window.Busy() || !window.sScrollBox1->isVisible())
                    return;
                *step = 1;
                say("rows");
                // The click returns when the run is over: it runs from a timer of its
                // own, so that this one goes on meanwhile.
                QTimer::singleShot(0, &window, [&window] { window.ButtonIslem->click(); });
                return;
            }
            if (*step == 1) {
                for (QProgressBar *gauge : window.RowsHost->findChildren<QProgressBar *>())
                    if (gauge->isVisible() && gauge->value() > 0) {
                        *step = 2;
                        poll->stop();
                        say("downloading");
                        closeWindow(window);
                        return;
                    }
            }
        }
    });
    poll->start();
}

} // namespace

int main(int argc, char *argv[])
{
    const int code = RunInstallerProgram(argc, argv, drive);
    say("ended");
    return code;
}
