/*
 * Provides one process-wide, modeless, stay-on-top dialog that looks for the typed text in the
 * string cells of a grid's dataset, moving record by record forwards or backwards from the
 * selected column. Instance creates it when needed and registers its deletion for when the
 * application ends. SetDBGrid points it at a grid and watches for that grid's destruction. Search
 * walks the dataset with its controls disabled and its AfterScroll handler detached, and it
 * processes events between records so that Kapat or Esc can stop it. A single-shot timer then
 * gives focus back to the main form and after that to the grid's form.
 */
#include "OYDG_FindDialogU.h"

#include "DataSet.h"
#include "MainForm.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"
#include "OyMdiForms.h"
#include "SystemMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace platform;

namespace {

// A QPointer turns null once the dialog is deleted, and Instance and Created rely on that.
QPointer<TOYDG_FindDialogF> g_findDialog;

void FreeFindDialog()
{
    // Runs as a Qt post routine when the application object is destroyed. If the dialog is already
    // gone, data() is null and deleting null does nothing.
    delete g_findDialog.data();
}

// The form a grid stands on: the widget of its MDI sub-window, else its window.
QWidget *GridForm(QWidget *grid)
{
    // The first ancestor whose parent is a QMdiSubWindow is the form shown inside that sub-window.
    for (QWidget *w = grid; w; w = w->parentWidget())
        if (qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            return w;
    return grid->window();
}

} // namespace

TOYDG_FindDialogF *TOYDG_FindDialogF::Instance()
{
    // A new dialog is made on first use and again after the previous one was deleted, because the
    // QPointer then reads null.
    if (!g_findDialog) {
        // It has no parent, so the dialog is its own top-level window and lives until the post
        // routine or another delete.
        g_findDialog = new TOYDG_FindDialogF;
        qAddPostRoutine(FreeFindDialog);
    }
    return g_findDialog;
}

bool TOYDG_FindDialogF::Created()
{
    return !g_findDialog.isNull();
}

TOYDG_FindDialogF::TOYDG_FindDialogF(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("OYDG_FindDialogF"));
    setModal(false);
    setWindowTitle(QStringLiteral("Metin Ara"));
    m_label = new QLabel(QStringLiteral("Aranacak Kelime"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("EditFIND"));
    m_label->setBuddy(m_edit);

    m_findPrior = new QAction(QStringLiteral("Öncekini Bul"), this);
    m_findPrior->setObjectName(QStringLiteral("FindPrior"));
    m_findPrior->setShortcut(Qt::Key_F2);
    m_findNext = new QAction(QStringLiteral("Sonrakini Bul"), this);
    m_findNext->setObjectName(QStringLiteral("FindNext"));
    m_findNext->setShortcut(Qt::Key_F3);
    m_kapat = new QAction(QStringLiteral("Kapat"), this);
    m_kapat->setObjectName(QStringLiteral("Kapat"));
    m_kapat->setShortcut(Qt::Key_Escape);
    // WindowShortcut context makes F2, F3 and Esc work anywhere in the dialog. The tool buttons
    // only show these actions.
    for (QAction *a : {m_findPrior, m_findNext, m_kapat}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    auto makeButton = [this](QAction *a) {
        auto *b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(90);
        return b;
    };
    m_btnPrior = makeButton(m_findPrior);
    m_btnNext = makeButton(m_findNext);
    m_btnKapat = makeButton(m_kapat);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // Search starts it with 10 ms after a match and with 2000 ms after the not-found message.
    // TimerTick stops it again in either case.
    m_timer->setSingleShot(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnPrior);
    buttons->addWidget(m_btnNext);
    buttons->addWidget(m_btnKapat);
    layout->addLayout(buttons);

    connect(m_edit, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    // Return only searches when Find Next is enabled, that is when the text holds a non-blank
    // character and no search is running.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (m_findNext->isEnabled())
            m_findNext->trigger();
    });
    connect(m_findNext, &QAction::triggered, this, [this] { Search(true); });
    connect(m_findPrior, &QAction::triggered, this, [this] { Search(false); });
    connect(m_kapat, &QAction::triggered, this, [this] { KapatExecute(); });
    connect(m_timer, &QTimer::timeout, this, [this] { TimerTick(); });
    // Disables both find actions while the edit is still empty.
    TextChanged();
}

TOYRXDBGrid *TOYDG_FindDialogF::DBGrid() const
{
    return m_grid;
}

void TOYDG_FindDialogF::SetDBGrid(TOYRXDBGrid *v)
{
    // Setting the same grid again keeps the existing destroyed connection.
    if (m_grid == v)
        return;
    // Drops the watch on the previous grid, so only the current grid's destruction stops a search
    // and closes the dialog.
    disconnect(m_gridGone);
    m_grid = v;
    if (v)
        m_gridGone = connect(v, &QObject::destroyed, this, [this] {
            // A search running over the grid stops at its next record.
            m_isStop = true;
            if (isVisible())
                close();
        });
}

TOyGenelCmp *TOYDG_FindDialogF::Genel() const
{
    // Null when no grid is set, so Tr then returns the text untranslated.
    return m_grid ? m_grid->OyGenel1() : nullptr;
}

QString TOYDG_FindDialogF::Tr(const QString &text) const
{
    TOyGenelCmp *genel = Genel();
    return genel ? genel->_(text) : text;
}

void TOYDG_FindDialogF::showEvent(QShowEvent *e)
{
    // Each showing starts fresh: empty text, no last match, and the next search begins at the
    // first record.
    m_findFirst = true;
    m_finding = false;
    m_lastFoundIndex = -1;
    setWindowTitle(Tr(QStringLiteral("Metin Ara")));
    m_edit->clear();
    TextChanged();
    if (QWidget *main = platform::MainForm(); main && main != this) {
        // adjustSize comes first so that rect() has its final size when the dialog is centred on
        // the main form's frame.
        adjustSize();
        move(main->frameGeometry().center() - rect().center());
    }
    QDialog::showEvent(e);
    m_edit->setFocus(Qt::OtherFocusReason);
}

void TOYDG_FindDialogF::closeEvent(QCloseEvent *e)
{
    // While Search is looping, closing only asks it to stop. The zero-delay retry may run during
    // the search's own processEvents; it then lands here again and schedules another try, until
    // the search has ended.
    if (m_finding) {
        // The search ends first; the window closes after it.
        m_isStop = true;
        e->ignore();
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    if (TOyGenelCmp *genel = Genel(); genel && genel->BalloonHint())
        genel->BalloonHint()->CancelHint();
    QDialog::closeEvent(e);
}

void TOYDG_FindDialogF::reject()
{
    // Esc and Kapat during a search only set the stop flag, which the loop checks before each
    // record.
    if (m_finding)
        m_isStop = true;
    else
        QDialog::reject();
}

void TOYDG_FindDialogF::KapatExecute()
{
    reject();
}

void TOYDG_FindDialogF::TextChanged()
{
    const bool any = !m_edit->text().trimmed().isEmpty();
    m_findNext->setEnabled(any);
    m_findPrior->setEnabled(any);
    // Any edit of the text sends the next search back to the first record.
    m_findFirst = true;
    m_lastFoundIndex = -1;
}

void TOYDG_FindDialogF::EnableControls(bool on)
{
    m_edit->setEnabled(on);
    // When turned back on, the find actions again follow the text, not simply the flag.
    const bool any = on && !m_edit->text().trimmed().isEmpty();
    m_findNext->setEnabled(any);
    m_findPrior->setEnabled(any);
}

bool TOYDG_FindDialogF::Matches(int col, const QString &needle) const
{
    const TColumn *column = m_grid->Columns()[col];
    // Hidden columns and non-string fields never match.
    if (!column->Visible())
        return false;
    TField *field = column->Field();
    if (!dynamic_cast<TStringField *>(field))
        return false;
    // Substring test on the upper-cased display text. Search has already upper-cased the needle,
    // but it does not trim it.
    return TOyGenelCmp::OyUpperCase(field->DisplayText()).contains(needle);
}

void TOYDG_FindDialogF::Search(bool forward)
{
    // Guards against re-entry, because processEvents inside the loop can deliver another F2 or F3.
    if (m_finding || !m_grid)
        return;
    // A QPointer lets the loop notice that the dataset was deleted by events processed during the
    // search.
    QPointer<TDataSet> ds = m_grid->DataSet();
    if (!ds || !ds->Active())
        return;
    m_finding = true;
    m_isStop = false;
    m_kapat->setText(Tr(QStringLiteral("Dur")));
    const QString needle = TOyGenelCmp::OyUpperCase(m_edit->text());
    // Position to return to if nothing is found.
    TBookmark mark = ds->GetBookmark();
    // The grid does not repaint on every MoveBy. AfterScroll does not fire for each record passed:
    // it is restored afterwards and called once on a match.
    ds->DisableControls();
    const TDataSet::TDataSetNotifyEvent afterScroll = ds->AfterScroll();
    ds->SetAfterScroll({});
    EnableControls(false);

    int found = -1;
    const int selected = m_grid->SelectedIndex();
    // Whether the grid and its dataset are still there after the events of a record.
    auto alive = [&] { return m_grid && ds && ds->Active(); };
    if (forward) {
        // A first search jumps to the first record but still starts on it from the selected
        // column. A later search continues in the current record one column past the selection;
        // for example, with column 2 selected it starts at column 3.
        int col = selected < 0 ? 0 : selected;
        if (m_findFirst)
            ds->First();
        else
            ++col;
        while (!m_isStop && !ds->IsEmpty()) {
            const int count = m_grid->Columns().Count();
            for (; col < count && found < 0; ++col)
                if (Matches(col, needle))
                    found = col;
            // MoveBy returning 0 means the last record was reached, so the search stops there
            // without wrapping.
            if (found >= 0 || ds->MoveBy(1) == 0)
                break;
            // Records after the first one are scanned from column 0.
            col = 0;
            // Lets stop requests and grid or dataset destruction happen, and alive() is checked
            // right after.
            QCoreApplication::processEvents();
            if (!alive())
                break;
        }
    } else {
        // Backwards never jumps to the first record. It starts one column left of the selection,
        // or at the last column when nothing is selected. With column 0 selected, col is -1, so it
        // moves straight to the previous record.
        int col = selected < 0 ? m_grid->Columns().Count() - 1 : selected - 1;
        while (!m_isStop && !ds->IsEmpty()) {
            for (; col >= 0 && found < 0; --col)
                if (Matches(col, needle))
                    found = col;
            if (found >= 0 || ds->MoveBy(-1) == 0)
                break;
            // The previous record is scanned from its last column.
            col = m_grid->Columns().Count() - 1;
            QCoreApplication::processEvents();
            if (!alive())
                break;
        }
    }

    if (ds) {
        // On a miss the dataset returns to the saved record. On a match it stays on the record
        // that matched.
        if (found < 0 && ds->Active() && ds->BookmarkValid(mark))
            ds->GotoBookmark(mark);
        ds->SetAfterScroll(afterScroll);
        ds->EnableControls();
    }
    if (found >= 0 && alive()) {
        m_grid->SetSelectedIndex(found);
        m_lastFoundIndex = found;
        // The handler detached during the loop runs once for the record where the match was found.
        if (afterScroll)
            afterScroll(ds);
    } else {
        found = -1;
        m_lastFoundIndex = -1;
    }
    EnableControls(true);
    m_kapat->setText(Tr(QStringLiteral("Kapat")));
    m_isStop = false;
    m_finding = false;
    // From now on the search continues from the current record until the text changes or the
    // dialog is shown again.
    m_findFirst = false;

    if (found >= 0) {
        m_timer->start(10);
        return;
    }
    // m_grid is a QPointer, so it is null here if the grid was destroyed while events were
    // processed.
    if (!m_grid) { // the grid went during the search: nothing to report on
        hide();
        return;
    }
    const QString message = Tr(QStringLiteral("Aranan kelime bulunamadı."));
    // The message goes through the general component when the grid has one, otherwise through a
    // system message box.
    if (TOyGenelCmp *genel = Genel())
        genel->MesajBilgi(message, 2, this);
    else
        SystemMessageBox(message, Tr(QStringLiteral("Bilgi")), MbOk | MbIconInformation);
    m_timer->start(2000);
}

void TOYDG_FindDialogF::TimerTick()
{
    m_timer->stop();
    // Nothing to do if the dialog was hidden or the grid destroyed since the timer was started.
    if (!isVisible() || !m_grid)
        return;
    if (QWidget *main = platform::MainForm()) {
        main->activateWindow();
        main->setFocus(Qt::OtherFocusReason);
    }
    QWidget *form = GridForm(m_grid);
    // A form inside an MDI sub-window is activated through PostActivate. Any other form is
    // activated directly.
    if (oymdi::SubWindowOf(form))
        oymdi::PostActivate(form);
    else
        form->activateWindow();
}
