/*
 * Helpers the grid demos share: command-line reading, start-failure reports, hooks that let an
 * outside program time a start, and picture saving. The first-rows hooks create a
 * FirstRowsWatcher, which the view owns. It filters the viewport's paint events and queues its
 * callback once, after the first paint while the model holds rows, then deletes itself. The
 * record-count helpers read the grid's dataset and listen to its summary footer's PassFinished
 * signal. ExitAfterCountWhenAsked also checks once at the first event-loop turn, in case counting
 * is already over.
 */
#include "DemoProgram.h"

#include "OYRXDBGrid.h"
#include "OySummaryFooter.h"
#include "TerminationSignals.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

namespace griddemo {

namespace {

// Watches a view's viewport for the first paint with rows.
class FirstRowsWatcher : public QObject
{
public:
    // Parenting to the view destroys the watcher along with the view if no rows are ever painted.
    FirstRowsWatcher(QAbstractItemView *view, std::function<void()> then)
        : QObject(view), m_view(view), m_then(std::move(then))
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A paint with no model, or with zero rows, passes without firing.
        if (event->type() == QEvent::Paint && m_view->model() && m_view->model()->rowCount() > 0) {
            // The filter is removed at once so later paints cannot queue a second call.
            watched->removeEventFilter(this);
            // After this paint, which is delivered once the filter has seen it.
            QMetaObject::invokeMethod(
                this, [this] {
                    // The callback is moved out before deleteLater, so it runs only once and holds
                    // nothing that belongs to the watcher.
                    const std::function<void()> then = std::move(m_then);
                    deleteLater();
                    then();
                },
                Qt::QueuedConnection);
        }
        // Returning false lets every paint, including the one that fired, reach the viewport.
        return false;
    }

private:
    QAbstractItemView *m_view;
    std::function<void()> m_then;
};

} // namespace

void WhenFirstRowsPainted(QAbstractItemView *view, std::function<void()> then)
{
    // No pointer is kept: the view owns the watcher, and the watcher deletes itself after firing.
    new FirstRowsWatcher(view, std::move(then));
}

bool ExitAfterFirstRowsWhenAsked(const QStringList &arguments, QAbstractItemView *view)
{
    if (!arguments.contains(QStringLiteral("--exit-after-first-rows")))
        return false;
    // The exit is requested from the queued callback, so the first rows are already on screen when
    // the program ends.
    WhenFirstRowsPainted(view, [] { QCoreApplication::exit(0); });
    return true;
}

bool SayFirstRowsWhenAsked(const QStringList &arguments, QAbstractItemView *view)
{
    if (!arguments.contains(QStringLiteral("--say-first-rows")))
        return false;
    WhenFirstRowsPainted(view, [] {
        std::fputs("first rows shown\n", stdout);
        std::fflush(stdout);
    });
    return true;
}

bool PrintUsageWhenAsked(const QStringList &arguments, const char *usage)
{
    // Either option counts anywhere on the command line, not only first.
    if (!arguments.contains(QStringLiteral("--help")) && !arguments.contains(QStringLiteral("-h")))
        return false;
    std::fputs(usage, stdout);
    return true;
}

QString StartFailureText()
{
    return QStringLiteral("Program başlatılamadı: veritabanı ya da örnek dosyalar hazırlanamadı veya açılamadı. "
                          "Ayrıntılar aşağıdadır.");
}

int FailedStart(const char *program, const QString &text, int code, bool showBox)
{
    // When the program has been told to end, nothing is printed and 0 is answered.
    if (platform::TerminationRequested())
        return 0;
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(text));
    if (showBox) {
        // The person reads the program's title and why in Turkish; the cause as it came
        // (often the database client's English) is behind the details button.
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), StartFailureText(),
                        QMessageBox::Ok);
        box.setDetailedText(text);
        box.exec();
    }
    // Checked again because a termination request can arrive while the box is open.
    return platform::TerminationRequested() ? 0 : code;
}

QString ArgumentAfter(const QStringList &arguments, const QString &name)
{
    const qsizetype i = arguments.indexOf(name);
    // Only the first occurrence counts: for ["prog", "--data"] the answer is empty, and for
    // ["prog", "--data", "x"] it is "x".
    return i >= 0 && i + 1 < arguments.size() ? arguments[i + 1] : QString();
}

QString DataFolderArgument(const QStringList &arguments, const QString &fallback)
{
    QString folder = ArgumentAfter(arguments, QStringLiteral("--data"));
    if (folder.isEmpty())
        folder = fallback;
    // A relative folder resolves against the current directory, for example "demo" in /home/u
    // gives "/home/u/demo/"; the fallback goes through the same step.
    return QDir(folder).absolutePath() + u'/';
}

void Settle()
{
    // A fixed 50 rounds, so an event that posts itself again cannot keep this loop running.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

bool SavePicture(const QImage &image, const QString &folder, const char *name)
{
    const QString file = QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png"));
    // A null image is never handed to save and is reported as "cannot save".
    const bool saved = !image.isNull() && image.save(file);
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "cannot save", qPrintable(file));
    return saved;
}

QString RecordCountText(const TOYRXDBGrid *grid)
{
    const platform::TDataSet *ds = grid->DataSet();
    if (!ds || !ds->Active())
        return QString();
    // SourceEof is false while rows remain unfetched, so a partial count is never shown.
    if (!ds->SourceEof())
        return QStringLiteral("kayıtlar sayılıyor…");
    // The count uses the locale's grouping, for example 10000 shows as "10.000 kayıt" under a
    // Turkish locale.
    return QStringLiteral("%1 kayıt").arg(QLocale().toString(ds->FetchedRecordCount()));
}

void WhenRecordsCounted(TOYRXDBGrid *grid, QObject *context, std::function<void()> onChange)
{
    // A grid without a footer connects nothing, so onChange is never called.
    if (TOySummaryFooter *footer = grid->SummaryFooter())
        QObject::connect(footer, &TOySummaryFooter::PassFinished, context, std::move(onChange));
}

bool ExitAfterCountWhenAsked(const QStringList &arguments, TOYRXDBGrid *grid)
{
    if (!arguments.contains(QStringLiteral("--exit-after-count")))
        return false;
    // The program ends only when the dataset is open, fully read and no footer pass is still
    // running.
    const auto exitWhenCounted = [grid] {
        const platform::TDataSet *ds = grid->DataSet();
        const TOySummaryFooter *footer = grid->SummaryFooter();
        if (ds && ds->Active() && ds->SourceEof() && !(footer && footer->PassRunning()))
            QCoreApplication::exit(0);
    };
    // Queued: a pass may end before the event loop runs, when exit would be lost.
    if (TOySummaryFooter *footer = grid->SummaryFooter())
        QObject::connect(footer, &TOySummaryFooter::PassFinished, grid, exitWhenCounted, Qt::QueuedConnection);
    // This one check covers a list that was counted before the loop started, when no further
    // PassFinished will come.
    QTimer::singleShot(0, grid, exitWhenCounted);
    return true;
}

} // namespace griddemo
