/*
 * A two-list chooser dialog. Each TOyDualList drags a payload holding only a token of its own
 * address and accepts a drop only when the token names its Partner, so entries move only between
 * the two paired lists. Every move, whether by arrow button, the Space key or a drop, goes through
 * MoveSelected, which rebuilds the source from the unselected entries, adds the selected ones to
 * the target and sorts it. FormShow fills the lists and captions from OyDualListDialog on the
 * first show. UpdateButtons sets each arrow button from the list counts and selections after each
 * change.
 */
#include "OyDualListBoxU.h"

#include "Collation.h"
#include "MainForm.h"
#include "OYFormHeader.h"
#include "OyDualListDialog.h"
#include "OyGenelServices.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kMime = QStringLiteral("application/x-nuvato-duallist");

QByteArray Token(const TOyDualList *list)
{
    // The token is the list's address as decimal text, so it only matches within the same running
    // process.
    return QByteArray::number(quintptr(list));
}
} // namespace

// --- one side ------------------------------------------------------------------------------

TOyDualList::TOyDualList(TOyDualListBoxF *form)
    : QListWidget(form)
    , m_form(form)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The drop moves the entries itself; the drag must not remove them again.
    setDefaultDropAction(Qt::CopyAction);
}

QStringList TOyDualList::Entries() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list << item(i)->text();
    return list;
}

QStringList TOyDualList::mimeTypes() const
{
    return {kMime};
}

QMimeData *TOyDualList::mimeData(const QList<QListWidgetItem *> &) const
{
    // The dragged items are ignored; the drop moves the source list's current selection, which is
    // what the user dragged.
    return DragData();
}

QMimeData *TOyDualList::DragData() const
{
    auto *data = new QMimeData;
    data->setData(kMime, Token(this));
    return data;
}

bool TOyDualList::FromPartner(const QMimeData *data) const
{
    // Without a Partner nothing is accepted, and a drop back onto the dragging list carries its
    // own token, not the partner's, so it is ignored.
    return Partner && data && data->hasFormat(kMime) && data->data(kMime) == Token(Partner);
}

void TOyDualList::dragEnterEvent(QDragEnterEvent *event)
{
    if (FromPartner(event->mimeData())) {
        // The copy action is forced so that the drag does not remove the moved entries a second
        // time.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TOyDualList::dragMoveEvent(QDragMoveEvent *event)
{
    if (FromPartner(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TOyDualList::dropEvent(QDropEvent *event)
{
    if (!FromPartner(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The drop lands on this list, so the partner is the source whose selection moves here.
    m_form->MoveSelected(Partner);
}

void TOyDualList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Space on the left list acts like the ">" button and on the right list like "<".
        QPushButton *button = this == m_form->ListBox1 ? m_form->IncBtn : m_form->ExclBtn;
        if (button->isEnabled())
            button->click();
        // Space is consumed even when the button is disabled, so it never reaches the list's own
        // selection handling.
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// --- the form ------------------------------------------------------------------------------

TOyDualListBoxF::TOyDualListBoxF(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("OyDualListBoxF"));
    resize(419, 320);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    f.setBold(true);
    setFont(f);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 6);
    OYFormHeader1 = new TOYFormHeader(this);
    OYFormHeader1->setObjectName(QStringLiteral("OYFormHeader1"));
    outer->addWidget(OYFormHeader1);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(8, 4, 8, 4);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ListBox1 = new TOyDualList(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox2 = new TOyDualList(this);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox1->Partner = ListBox2;
    ListBox2->Partner = ListBox1;
    const auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCursor(Qt::PointingHandCursor);
        // With auto-default off, Enter goes to the default OK button instead of an arrow button.
        b->setAutoDefault(false);
        return b;
    };
    IncBtn = button("IncBtn", QStringLiteral(">"));
    IncAllBtn = button("IncAllBtn", QStringLiteral(">>"));
    ExclBtn = button("ExclBtn", QStringLiteral("<"));
    ExclAllBtn = button("ExclAllBtn", QStringLiteral("<<"));
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton *b : {IncBtn, IncAllBtn, ExclBtn, ExclAllBtn})
        middle->addWidget(b);
    middle->addStretch();
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 2);
    grid->addWidget(ListBox1, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(ListBox2, 1, 2);
    outer->addLayout(grid, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    OkBtn = new QPushButton(QStringLiteral("Tamam"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("İptal"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    bottom->addWidget(OkBtn);
    bottom->addWidget(CancelBtn);
    bottom->setContentsMargins(8, 0, 8, 0);
    outer->addLayout(bottom);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // IncBtn moves from ListBox1 to ListBox2, and ExclBtn moves back the other way.
    connect(IncBtn, &QPushButton::clicked, this, [this] { MoveSelected(ListBox1); });
    connect(ExclBtn, &QPushButton::clicked, this, [this] { MoveSelected(ListBox2); });
    connect(IncAllBtn, &QPushButton::clicked, this, [this] { MoveAll(ListBox1); });
    connect(ExclAllBtn, &QPushButton::clicked, this, [this] { MoveAll(ListBox2); });
    for (TOyDualList *l : {ListBox1, ListBox2})
        connect(l, &QListWidget::itemSelectionChanged, this, &TOyDualListBoxF::UpdateButtons);
    UpdateButtons();
}

void TOyDualListBoxF::UpdateButtons()
{
    // The single-move buttons need a selection; the move-all buttons need only a non-empty list.
    IncBtn->setEnabled(ListBox1->count() > 0 && !ListBox1->selectedItems().isEmpty());
    IncAllBtn->setEnabled(ListBox1->count() > 0);
    ExclBtn->setEnabled(ListBox2->count() > 0 && !ListBox2->selectedItems().isEmpty());
    ExclAllBtn->setEnabled(ListBox2->count() > 0);
}

void TOyDualListBoxF::MoveSelected(TOyDualList *source)
{
    TOyDualList *target = source->Partner;
    // One pass: what stays is kept in order, the rest goes over at once.
    QStringList moved, kept;
    // Remembers the row of the first moved entry, so the selection can stay near where the user
    // was.
    int firstMoved = -1;
    for (int i = 0; i < source->count(); ++i) {
        QListWidgetItem *it = source->item(i);
        if (it->isSelected()) {
            if (firstMoved < 0)
                firstMoved = i;
            moved << it->text();
        } else {
            kept << it->text();
        }
    }
    if (!moved.isEmpty()) {
        // Signals from the source are blocked while it is cleared and refilled; the target is not
        // blocked.
        const QSignalBlocker blockSource(source);
        // Sorting is switched off while the entries are added and switched back on afterward; only
        // the target is sorted again here.
        source->setSortingEnabled(false);
        source->clear();
        platform::AddCollatedItems(source, kept);
        source->setSortingEnabled(true);
        target->setSortingEnabled(false);
        platform::AddCollatedItems(target, moved);
        target->setSortingEnabled(true);
        target->sortItems();
    }
    if (source->isEnabled())
        source->setFocus();
    if (source->count() > 0) {
        // The first moved row is reselected, clamped to the last row: moving rows 3 and 4 of 5
        // leaves 3 entries, so row min(3, 2) = 2 is selected.
        const int row = firstMoved < 0 ? 0 : qMin(firstMoved, source->count() - 1);
        source->clearSelection();
        source->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    UpdateButtons();
}

void TOyDualListBoxF::MoveAll(TOyDualList *source)
{
    // Selecting all the entries turns move-all into a move of the selection.
    source->selectAll();
    MoveSelected(source);
}

void TOyDualListBoxF::FormShow()
{
    QWidget *main = platform::MainForm();
    // The window title follows the main form, or the application's display name when there is no
    // main form.
    setWindowTitle(main ? main->windowTitle() : QApplication::applicationDisplayName());
    if (TOyDualListDialog *d = OyDualListDialog) {
        OYFormHeader1->SetTitle(d->Title);
        Label1->setText(d->Label1Caption);
        Label2->setText(d->Label2Caption);
        // An empty button caption keeps the caption set in the constructor.
        if (!d->Caption_BtnOK.isEmpty())
            OkBtn->setText(d->Caption_BtnOK);
        if (!d->Caption_BtnCnc.isEmpty())
            CancelBtn->setText(d->Caption_BtnCnc);
        // Both lists are refilled from the dialog's lists and sorted.
        for (auto [list, entries] : {std::pair{ListBox1, d->List1}, std::pair{ListBox2, d->List2}}) {
            list->setSortingEnabled(false);
            list->clear();
            platform::AddCollatedItems(list, entries);
            list->setSortingEnabled(true);
            list->sortItems();
        }
        // The dialog's own services take precedence over the shared ones; with neither, that step
        // is skipped.
        IOyGenelServices *services = d->OyGenel ? d->OyGenel : OyGenelServices();
        if (services)
            services->ControlDilYukle(this);
    }
    UpdateButtons();
}

void TOyDualListBoxF::showEvent(QShowEvent *event)
{
    // FormShow runs only on the first show, so showing the dialog again keeps the lists as the
    // user left them.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}
