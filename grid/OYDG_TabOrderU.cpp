/*
 * Builds a dialog that puts a grid's fields in the order the Enter key should visit them.
 * showEvent rebuilds the left list from the grid's visible columns, leaving out names already in
 * the right list, and sets the check box from the grid's custom-order flag. The check box enables
 * the list group. The arrow buttons move items between the lists or reorder the right list, and
 * each move ends in SetButtons so that every button follows the lists' counts, selection and
 * current row. Nothing in this file writes the chosen order back to the grid.
 */
#include "OYDG_TabOrderU.h"

#include "OYAlphaControl.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QShortcut>
#include <QVBoxLayout>

TOYDG_TabOrderF::TOYDG_TabOrderF(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Tab Sıralaması"));
    auto *info = new QLabel(
        QStringLiteral("Bu bölümde; Tabloda Enter tuşuna basıldığında hangi alana konumlanılacağı tanımlanır."), this);
    info->setWordWrap(true);
    m_group = new QGroupBox(this);
    m_group->setObjectName(QStringLiteral("GroupLIST"));
    m_source = new QListWidget(m_group);
    m_source->setObjectName(QStringLiteral("ListKaynak"));
    m_target = new QListWidget(m_group);
    m_target->setObjectName(QStringLiteral("ListHedef"));
    for (QListWidget *list : {m_source, m_target})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_inc = new TsBitBtnOY(QStringLiteral(">"), m_group);
    m_incAll = new TsBitBtnOY(QStringLiteral(">>"), m_group);
    m_excl = new TsBitBtnOY(QStringLiteral("<"), m_group);
    m_exclAll = new TsBitBtnOY(QStringLiteral("<<"), m_group);
    m_up = new TsBitBtnOY(QStringLiteral("▲"), m_group);
    m_down = new TsBitBtnOY(QStringLiteral("▼"), m_group);
    m_custom = new QCheckBox(QStringLiteral("Tab Sıralamasını Özelleştir"), this);
    m_ok = new TsBitBtnOY(QStringLiteral("Tamam"), this);
    m_ok->SetModalResult(QDialog::Accepted);
    m_cancel = new TsBitBtnOY(QStringLiteral("İptal"), this);
    m_cancel->SetModalResult(QDialog::Rejected);

    auto *grid = new QGridLayout(m_group);
    grid->addWidget(new QLabel(QStringLiteral("Geçerli Alanlar"), m_group), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Sıralanmış alanlar"), m_group), 0, 2);
    grid->addWidget(m_source, 1, 0);
    auto *middle = new QVBoxLayout;
    for (QWidget *b : {static_cast<QWidget *>(m_inc), static_cast<QWidget *>(m_incAll),
                       static_cast<QWidget *>(m_excl), static_cast<QWidget *>(m_exclAll)})
        middle->addWidget(b);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_target, 1, 2);
    auto *updown = new QVBoxLayout;
    updown->addWidget(m_up);
    updown->addWidget(m_down);
    updown->addStretch();
    grid->addLayout(updown, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_custom);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(m_group);
    layout->addLayout(buttons);

    connect(m_inc, &TsBitBtnOY::ClickAccepted, this, [this] { MoveSelected(m_source, m_target); });
    connect(m_incAll, &TsBitBtnOY::ClickAccepted, this, [this] { MoveAll(m_source, m_target); });
    connect(m_excl, &TsBitBtnOY::ClickAccepted, this, [this] { MoveSelected(m_target, m_source); });
    connect(m_exclAll, &TsBitBtnOY::ClickAccepted, this, [this] { MoveAll(m_target, m_source); });
    connect(m_up, &TsBitBtnOY::ClickAccepted, this, [this] { MoveTarget(-1); });
    connect(m_down, &TsBitBtnOY::ClickAccepted, this, [this] { MoveTarget(1); });
    connect(m_custom, &QCheckBox::clicked, this, [this] { CustomClicked(); });
    for (QListWidget *list : {m_source, m_target}) {
        connect(list, &QListWidget::itemSelectionChanged, this, [this] { SetButtons(); });
        connect(list, &QListWidget::currentRowChanged, this, [this] { SetButtons(); });
    }
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc rejects the dialog like Cancel.
    connect(close, &QShortcut::activated, this, &QDialog::reject);
}

void TOYDG_TabOrderF::showEvent(QShowEvent *e)
{
    // The right list is kept between showings; only the left one is rebuilt.
    m_source->clear();
    if (m_grid) {
        QStringList ordered;
        for (int i = 0; i < m_target->count(); ++i)
            ordered << m_target->item(i)->text();
        for (int i = 0; i < m_grid->Columns().Count(); ++i) {
            const TColumn *c = m_grid->Columns()[i];
            // Comparison is by field name, so a field already placed in the order does not show
            // again on the left.
            if (c->Visible() && !ordered.contains(c->FieldName()))
                m_source->addItem(c->FieldName());
        }
        m_custom->setChecked(m_grid->GetIsCustomTabOrder());
        if (TOyGenelCmp *genel = m_grid->OyGenel1())
            genel->ControlDilYukle(this);
    }
    // Called even when the box did not change, so that the group and the buttons always match the
    // box after showing.
    CustomClicked();
    QDialog::showEvent(e);
}

void TOYDG_TabOrderF::CustomClicked()
{
    TOyGenelCmp::ControlsEnabled(m_group, m_custom->isChecked());
    // The buttons also depend on the box, so they are recomputed here.
    SetButtons();
}

void TOYDG_TabOrderF::SetButtons()
{
    const bool on = m_custom->isChecked();
    m_inc->setEnabled(on && m_source->count() > 0 && !m_source->selectedItems().isEmpty());
    m_incAll->setEnabled(on && m_source->count() > 0);
    m_excl->setEnabled(on && m_target->count() > 0 && !m_target->selectedItems().isEmpty());
    m_exclAll->setEnabled(on && m_target->count() > 0);
    // Up needs a row above the current one, and Down needs a row below it. With 3 items and
    // current row 2, only Up is enabled.
    m_up->setEnabled(on && m_target->currentRow() > 0);
    m_down->setEnabled(on && m_target->currentRow() >= 0 && m_target->currentRow() < m_target->count() - 1);
}

void TOYDG_TabOrderF::MoveSelected(QListWidget *from, QListWidget *to)
{
    int first = -1;
    // i only advances past unselected items, because takeItem shifts the rest up. For A(selected),
    // B(selected), C: A goes at 0, B is now at 0 and goes, then C at 0 is kept.
    for (int i = 0; i < from->count();) {
        if (from->item(i)->isSelected()) {
            if (first < 0)
                first = i;
            // Moved items are appended to the end of the target in their source order, as new
            // items carrying only the text.
            to->addItem(from->takeItem(i)->text());
        } else {
            ++i;
        }
    }
    if (first >= 0 && from->count() > 0) {
        // Selects the item now at the first moved position, or the last item if the moved ones
        // were at the end. With 5 items and rows 3 and 4 moved, 3 remain and row min(3, 2) = 2 is
        // selected.
        const int at = qMin(first, from->count() - 1);
        from->setCurrentRow(at);
        from->item(at)->setSelected(true);
    }
    from->setFocus();
    SetButtons();
}

void TOYDG_TabOrderF::MoveAll(QListWidget *from, QListWidget *to)
{
    // Everything is selected and moved, so the source ends up empty and nothing is reselected in
    // it.
    for (int i = 0; i < from->count(); ++i)
        from->item(i)->setSelected(true);
    MoveSelected(from, to);
}

void TOYDG_TabOrderF::MoveTarget(int by)
{
    const int row = m_target->currentRow();
    const int to = row + by;
    // Does nothing without a current row or when the move would go past either end.
    if (row < 0 || to < 0 || to >= m_target->count())
        return;
    // takeItem removes without deleting, so the same item is reinserted at the new row.
    m_target->insertItem(to, m_target->takeItem(row));
    m_target->clearSelection();
    m_target->setCurrentRow(to);
    SetButtons();
}
