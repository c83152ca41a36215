// FormGoster of a list form (60 controls, three tab pages, a grid of 200 rows, a status
// bar) up to its first paint, beside the same form put into the MDI area and shown
// plainly: the difference is what the form display's preparation costs. Closing the
// form after each run is not timed.

#include "OyGenelU.h"

#include "ActionList.h"
#include "HelperOyUtils.h"
#include "MainForm.h"
#include "OyGridColumns.h"
#include "OyMdiForms.h"

#include "../controls/BenchApplication.h"
#include "BenchSupport.h"
#include "../../tests/general/StandInDataGrid.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// A table view standing for the family's grid, as the form display sees one.
class BenchGrid : public TStandInDataGrid<QTableView>
{
public:
    explicit BenchGrid(QWidget *parent) : TStandInDataGrid<QTableView>(parent)
    {
        model.setRowCount(200);
        model.setColumnCount(8);
        for (int r = 0; r < 200; ++r)
            for (int c = 0; c < 8; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("Satır %1 / %2").arg(r).arg(c)));
        setModel(&model);
    }
    int ColumnCount() const override { return 8; }
    QStandardItemModel model;
};

// Notes the first paint of the form it watches.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace

class Tf_BenchListeF : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Tf_BenchListeF(QWidget *owner = nullptr) : QWidget(owner)
    {
        setObjectName(QStringLiteral("f_BenchListe"));
        resize(900, 600);
        auto *layout = new QVBoxLayout(this);
        auto *tabs = new QTabWidget(this);
        layout->addWidget(tabs);
        for (int page = 0; page < 3; ++page) {
            auto *sheet = new QWidget;
            auto *fields = new QGridLayout(sheet);
            // 10 labelled edits a page: 60 controls.
            for (int i = 0; i < 10; ++i) {
                fields->addWidget(new QLabel(QStringLiteral("Alan %1").arg(i), sheet), i / 2, (i % 2) * 2);
                fields->addWidget(new QLineEdit(sheet), i / 2, (i % 2) * 2 + 1);
            }
            tabs->addTab(sheet, QStringLiteral("Sayfa %1").arg(page));
        }
        layout->addWidget(new BenchGrid(this), 1);
        layout->addWidget(new QStatusBar(this));
        (new platform::TActionList(this))->setObjectName(QStringLiteral("ActionKS"));
    }
};

namespace {

using benchsupport::Run;

// Runs the event loop until watch saw the form paint.
void UntilPainted(const PaintWatch &watch)
{
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Closes the form shown by a run, and checks that it was one of the MDI area's.
void CloseForm(Run &run, QWidget *form)
{
    QMdiSubWindow *window = form ? oymdi::SubWindowOf(form) : nullptr;
    if (!window)
        run.Fail("the form was not shown in the MDI area");
    delete window;
}

} // namespace

int main()
{
    BenchApplication app;
    QTemporaryDir dir;
    TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program/prog")));
    QMainWindow main;
    main.setCentralWidget(new QMdiArea);
    main.resize(1200, 800);
    platform::SetMainForm(&main);
    main.show();
    QCoreApplication::processEvents();
    TOyGenelCmp genel;

    benchsupport::Compare(
        "show a list form of 60 controls to its first paint", "TOyGenelCmp::FormGoster",
        [&](Run &run) {
            PaintWatch watch;
            QWidget *form = nullptr;
            run.Time([&] {
                genel.FormGoster(&Tf_BenchListeF::staticMetaObject, form, true, true, {}, {}, nullptr, false, false,
                                 nullptr, -1, false, nullptr, [&watch](QWidget *Form, TOyGenelCmp::TStepState stage) {
                                     if (stage == TOyGenelCmp::ssAfterCreate)
                                         Form->installEventFilter(&watch);
                                 });
                UntilPainted(watch);
            });
            CloseForm(run, form);
        },
        "QMdiArea::addSubWindow and show", [&](Run &run) {
            PaintWatch watch;
            QWidget *form = nullptr;
            run.Time([&] {
                form = new Tf_BenchListeF;
                form->installEventFilter(&watch);
                oymdi::AddMdiForm(form)->show();
                UntilPainted(watch);
            });
            CloseForm(run, form);
        });
    platform::SetMainForm(nullptr);
    return benchsupport::ExitCode();
}

#include "OyGenelUFormDisplayBench.moc"
