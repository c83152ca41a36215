// A small program of the family for the termination tests: it starts as every program
// does (StartProgram) and then waits in the state its first argument names, saying on
// standard output when it is there. Every box it shows is reported on standard output
// ("box shown: <text>"), so that a test sees a box that should never appear.
//   ProgramStartChild window MARKER        a window whose close writes MARKER
//   ProgramStartChild box                  a Yes/No box open; prints the box's answer
//   ProgramStartChild embedded DB MARKER   creates the embedded database DB (a Firebird
//                                          call), then a window whose close writes MARKER
//   ProgramStartChild stuck DB PASSWORD    attaches to DB on a server, says "connected",
//                                          reads a line, then runs a statement
//   ProgramStartChild late MARKER          an exit-time clean-up registered after the start
//                                          writes MARKER; the main thread works until it
//                                          sees the request, then returns from main
//   ProgramStartChild busy                 the main thread busy for good, never back in
//                                          its event loop

#include "FbClient.h"
#include "ProgramStart.h"
#include "SystemMessageBox.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void Say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// Reports every box that shows.
class BoxWatcher : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                std::printf("box shown: %s\n", qUtf8Printable(box->text()));
                std::fflush(stdout);
            }
        return false;
    }
};

class MarkedWindow : public QWidget
{
public:
    explicit MarkedWindow(QString marker) : m_marker(std::move(marker)) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        QFile file(m_marker);
        if (file.open(QIODevice::WriteOnly))
            file.write("closed\n");
        event->accept();
    }

private:
    QString m_marker;
};

// The handler the process has for SIGTERM now.
void (*TermHandler())(int)
{
    struct sigaction current = {};
    ::sigaction(SIGTERM, nullptr, &current);
    return current.sa_handler;
}

// Stands for a library loaded after the start whose exit-time clean-up tears it down.
class LateCleanUp
{
public:
    explicit LateCleanUp(QString marker) : m_marker(std::move(marker)) {}
    ~LateCleanUp()
    {
        QFile file(m_marker);
        if (file.open(QIODevice::WriteOnly))
            file.write("cleaned up\n");
    }

private:
    QString m_marker;
};

int ShowWindow(const QString &marker)
{
    MarkedWindow window(marker);
    window.show();
    QTimer::singleShot(0, [] { Say("ready"); });
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const QString mode = arguments.value(1);
    BoxWatcher boxes;
    application.installEventFilter(&boxes);
    // The plain run, without StartProgram, shows what the client does on its own.
    if (mode != QLatin1String("embedded-plain"))
        StartProgram();

    try {
        if (mode == QLatin1String("window"))
            return ShowWindow(arguments.value(2));
        if (mode == QLatin1String("box")) {
            QTimer::singleShot(0, [] { Say("ready"); });
            const int answer = platform::SystemMessageBox(QStringLiteral("Kaydedilsin mi?"), QStringLiteral("Soru"),
                                                          platform::MbYesNo | platform::MbIconQuestion);
            std::printf("answer %d\n", answer);
            std::fflush(stdout);
            // The program goes on as after any box; the request still ends it.
            return ShowWindow(QString());
        }
        if (mode == QLatin1String("embedded") || mode == QLatin1String("embedded-plain")) {
            void (*before)(int) = TermHandler();
            platform::TFbDatabase database;
            database.SetDatabaseName(arguments.value(2));
            database.SetParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=UTF8")});
            database.CreateDatabase();
            Say(TermHandler() == before ? "handler kept" : "handler replaced");
            return ShowWindow(arguments.value(3));
        }
        if (mode == QLatin1String("stuck")) {
            platform::TFbDatabase database;
            database.SetDatabaseName(arguments.value(2));
            database.SetParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + arguments.value(3),
                                QStringLiteral("lc_ctype=UTF8")});
            database.Open();
            platform::TFbTransaction transaction;
            transaction.SetDefaultDatabase(&database);
            transaction.StartTransaction();
            platform::TFbSQL query;
            query.SetDatabase(&database);
            query.SetTransaction(&transaction);
            query.SetSQL(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS"));
            Say("connected");
            std::string line;
            std::getline(std::cin, line);
            Say("querying");
            query.ExecQuery();
            Say("answered");
            return 0;
        }
        if (mode == QLatin1String("late")) {
            static LateCleanUp late(arguments.value(2));
            Say("ready");
            // As a program making its database looks at the request between rows.
            while (!platform::TerminationRequested())
                QThread::msleep(5);
            return 0;
        }
        if (mode == QLatin1String("busy")) {
            Say("ready");
            for (volatile bool busy = true; busy;) {
            }
            return 0;
        }
    } catch (const std::exception &e) {
        // As a program shows a failed step.
        platform::SystemMessageBox(QString::fromUtf8(e.what()), QStringLiteral("ProgramStartChild"),
                                   platform::MbOk | platform::MbIconError);
        return platform::TerminationRequested() ? 0 : 1;
    }
    std::fprintf(stderr, "unknown mode %s\n", qPrintable(mode));
    return 2;
}
