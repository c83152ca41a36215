/*
 * Customises a grid's columns in a dialog. Fill copies the grid's columns into a hidden working
 * grid and lists each one as a checkable "caption-fieldname" item. Each list row, the entry at the
 * same index in m_fieldNames and the working column at that index describe the same column, and
 * MoveItem moves all three together. Drag and drop in the list reaches MoveItem through
 * ItemDropped, so the view never reorders items on its own. Font and colour edits change only the
 * working columns. accept copies the names and ticks into the working columns, assigns them to the
 * grid, then applies the fixed column count and the row height.
 */
#include "DBGCustomize.h"

#include "FamilyColor.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"
#include "SystemMessageBox.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDropEvent>
#include "ItemRowHeight.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace platform;

TCustomizeCheckList::TCustomizeCheckList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("CheckListBox1"));
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    // Qt's own edge scrolling moves the list while an item is dragged above or below it.
    setAutoScroll(true);
    KeepMarksAboveCapitals(this);
}

void TCustomizeCheckList::mousePressEvent(QMouseEvent *e)
{
    // The press position is kept because the drop event only tells where the item lands, not which
    // row was picked; a press on empty space stores -1, so the later drop is ignored.
    const QModelIndex at = indexAt(e->position().toPoint());
    m_movingIndex = at.isValid() ? at.row() : -1;
    QListWidget::mousePressEvent(e);
}

void TCustomizeCheckList::dropEvent(QDropEvent *e)
{
    // The dialog moves the item itself, so the view's own move must not happen too.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    const QModelIndex at = indexAt(e->position().toPoint());
    // A drag from another widget, or a drop beside the items, is accepted but emits nothing, so
    // nothing moves.
    if (e->source() == this && at.isValid() && m_movingIndex >= 0)
        emit ItemDropped(m_movingIndex, at.row());
}

TCustomizeForm::TCustomizeForm(TOYRXDBGrid *grid, TOyGenelCmp *oyGenel, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_grid(grid), m_oyGenel(oyGenel)
{
    setObjectName(QStringLiteral("CustomizeForm"));
    setWindowTitle(QStringLiteral("Tablo Özelleştirme"));
    m_list = new TCustomizeCheckList(this);
    // Buttons are not auto-default, so focusing one does not take Enter away from OK, the only
    // default button.
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_ok = button(QStringLiteral("Tamam"), "BitBtn1");
    m_ok->setDefault(true);
    m_cancel = button(QStringLiteral("Vazgeç"), "BitBtn2");
    m_up = button(QStringLiteral("Yukarı"), "BitBtn3");
    m_down = button(QStringLiteral("Aşağı"), "BitBtn4");
    m_font = button(QStringLiteral("Font"), "BitBtn5");
    m_color = button(QStringLiteral("Renk"), "BitBtn6");
    // The working grid never takes focus and is never shown; only its Columns collection is used,
    // as the copy being edited.
    m_work = new TOYRXDBGrid(this);
    m_work->setObjectName(QStringLiteral("RxDBGrid1"));
    m_work->setFocusPolicy(Qt::NoFocus);
    m_work->hide();
    m_fixedCols = new QSpinBox(this);
    m_fixedCols->setObjectName(QStringLiteral("RxCalcEdit1"));
    m_fixedCols->setRange(0, 999);
    m_rowHeight = new QSpinBox(this);
    m_rowHeight->setObjectName(QStringLiteral("CalcEditSYukseklik"));
    m_rowHeight->setRange(0, 9999);
    m_all = new QCheckBox(QStringLiteral("Hepsini Kaldır"), this);
    m_all->setObjectName(QStringLiteral("CheckBox1"));
    // The box starts ticked because Fill ticks only visible columns; toggling it overwrites every
    // item's tick at once.
    m_all->setChecked(true);
    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(false);
    auto *countTitle = new QLabel(QStringLiteral("Toplam Sütun Sayısı : "), m_status);
    countTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_countPanel = new QLabel(m_status);
    m_status->addWidget(countTitle, 1);
    m_status->addWidget(m_countPanel);

    auto *side = new QVBoxLayout;
    for (QPushButton *b : {m_ok, m_cancel, m_up, m_down, m_font, m_color})
        side->addWidget(b);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(side);
    auto *edits = new QGridLayout;
    edits->addWidget(new QLabel(QStringLiteral("Sabit Sütun Sayısı"), this), 0, 0);
    edits->addWidget(m_fixedCols, 0, 1);
    edits->addWidget(new QLabel(QStringLiteral("Satır Yüksekliği"), this), 1, 0);
    edits->addWidget(m_rowHeight, 1, 1);
    edits->addWidget(m_all, 2, 0, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(edits);
    layout->addWidget(m_status);

    connect(m_ok, &QPushButton::clicked, this, &TCustomizeForm::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TCustomizeForm::reject);
    // With no current row, currentRow() is -1 and MoveItem rejects the move; on row 0, Up asks for
    // row -1 and is rejected too.
    connect(m_up, &QPushButton::clicked, this, [this] { MoveItem(m_list->currentRow(), m_list->currentRow() - 1); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveItem(m_list->currentRow(), m_list->currentRow() + 1); });
    connect(m_font, &QPushButton::clicked, this, [this] { EditFont(); });
    connect(m_color, &QPushButton::clicked, this, [this] { EditColor(); });
    connect(m_all, &QCheckBox::toggled, this, [this](bool on) { AllToggled(on); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(m_list, &TCustomizeCheckList::ItemDropped, this, [this](int from, int to) { MoveItem(from, to); });
    // currentRowChanged is already connected here, so the row Fill selects also runs
    // UpdateButtons; the explicit call covers an empty list.
    Fill();
    UpdateButtons();
}

TOYRXDBGrid *TCustomizeForm::Grid() const
{
    return m_grid;
}

TOyGenelCmp *TCustomizeForm::OyGenel() const
{
    return m_oyGenel;
}

void TCustomizeForm::Fill()
{
    // Without a grid the list stays empty and only OK and Cancel stay enabled.
    if (!m_grid)
        return;
    m_work->Columns().Assign(m_grid->Columns());
    m_work->SetDataSource(m_grid->DataSource());
    const TField *selected = m_grid->SelectedField();
    int current = 0;
    for (int i = 0; i < m_work->Columns().Count(); ++i) {
        const TColumn *c = m_work->Columns()[i];
        auto *item = new QListWidgetItem(c->Title().Caption + QStringLiteral("-") + c->FieldName(), m_list);
        // Items are checkable and draggable but are not drop targets themselves.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
        item->setCheckState(c->Visible() ? Qt::Checked : Qt::Unchecked);
        m_fieldNames << c->FieldName();
        // The grid's selected field, compared case-insensitively, chooses the starting row; with
        // no selected field or no match, the first row is chosen.
        if (selected && c->FieldName().compare(selected->FieldName(), Qt::CaseInsensitive) == 0)
            current = i;
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(current);
    // The count includes hidden columns, since every column is listed.
    m_countPanel->setText(QString::number(m_work->Columns().Count()));
    m_fixedCols->setValue(m_grid->FixedCols());
    m_rowHeight->setValue(m_grid->RowsHeight());
}

void TCustomizeForm::showEvent(QShowEvent *e)
{
    if (m_oyGenel) {
        // Without m_oyGenel the title and labels keep their Turkish text.
        m_oyGenel->ControlDilYukle(this);
        setWindowTitle(m_oyGenel->_(QStringLiteral("Tablo Özelleştirme")));
    }
    QDialog::showEvent(e);
}

void TCustomizeForm::UpdateButtons()
{
    // Only Up, Down, Font and Colour need a current row.
    const bool any = m_list->currentRow() >= 0;
    for (QPushButton *b : {m_up, m_down, m_font, m_color})
        b->setEnabled(any);
}

void TCustomizeForm::MoveItem(int from, int to)
{
    const int count = m_list->count();
    // Both indexes must lie in [0, count). With 4 items, a move from 3 to 4 is rejected.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    // List, names and working column move in the same way. For A B C D, moving 1 to 3 gives A C D
    // B in all three, so index i still names one column everywhere.
    m_list->insertItem(to, m_list->takeItem(from));
    m_fieldNames.move(from, to);
    m_work->Columns()[from]->SetIndex(to);
    m_list->setCurrentRow(to);
}

void TCustomizeForm::AllToggled(bool on)
{
    // The caption names what the next click does.
    m_all->setText(on ? QStringLiteral("Hepsini Kaldır") : QStringLiteral("Hepsini İşaretle"));
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TCustomizeForm::EditFont()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    TColumn *column = m_work->Columns()[row];
    bool ok = false;
    // A cancelled font dialog leaves ok false and the column's font unchanged.
    const QFont font = QFontDialog::getFont(&ok, column->Font().Font, this);
    if (ok)
        column->Font().Font = font;
}

void TCustomizeForm::EditColor()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    TColumn *column = m_work->Columns()[row];
    // A cancelled colour dialog returns an invalid colour, which leaves the column's colour
    // unchanged.
    const QColor color = QColorDialog::getColor(FamilyColorToQColor(column->Color()), this);
    if (color.isValid())
        column->SetColor(QColorToFamilyColor(color));
}

void TCustomizeForm::accept()
{
    if (!m_grid) {
        reject();
        return;
    }
    bool anyTicked = false;
    // At least one column must stay visible, otherwise the dialog refuses to close.
    for (int i = 0; i < m_list->count(); ++i)
        anyTicked = anyTicked || m_list->item(i)->checkState() == Qt::Checked;
    if (!anyTicked) {
        const QString text = QStringLiteral("En az bir tane alan seçmelisiniz");
        SystemMessageBox(m_oyGenel ? m_oyGenel->_(text) : text,
                         m_oyGenel ? m_oyGenel->_(QStringLiteral("Bilgi")) : QStringLiteral("Bilgi"),
                         MbOk | MbIconInformation);
        return;
    }
    TDBGridColumns &work = m_work->Columns();
    work.BeginUpdate();
    // Working column i takes the field name and tick of list row i; the loop stops at the shorter
    // of the two.
    for (int i = 0; i < work.Count() && i < m_list->count(); ++i) {
        work[i]->SetFieldName(m_fieldNames.value(i));
        work[i]->SetVisible(m_list->item(i)->checkState() == Qt::Checked);
    }
    work.EndUpdate();
    // Until this assignment the grid itself is untouched, so Cancel discards every change.
    m_grid->Columns().Assign(work);
    m_grid->viewport()->update();
    // The fixed columns and the row height are set only when they differ from the grid's current
    // values.
    if (m_fixedCols->value() != m_grid->FixedCols())
        m_grid->SetFixedCols(m_fixedCols->value());
    if (m_rowHeight->value() != m_grid->RowsHeight()) {
        // Auto row sizing is switched off before the chosen height is set, so that a fixed row
        // height stays in force.
        m_grid->SetAutoSizeRows(false);
        m_grid->SetRowsHeight(m_rowHeight->value());
    }
    QDialog::accept();
}
