#include "DBGridBase.h"

#include "Abort.h"
#include "FamilyColor.h"
#include "FormClass.h"
#include "MessageBox.h"
#include "OyGenelU.h"

#include <QApplication>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <optional>

using platform::TBookmark;
using platform::TDataSet;
using platform::TField;
using platform::TRecordPeek;

QString FitNumberText(const QFontMetrics &fm, const QString &text, int width)
{
    if (fm.horizontalAdvance(text) <= width)
        return text;
    const int hash = qMax(1, fm.horizontalAdvance(QLatin1Char('#')));
    return QString(qMax(1, width / hash), QLatin1Char('#'));
}

bool IsNumericField(const TField *field)
{
    return field && field->inherits("platform::TNumericField");
}

Qt::Alignment FieldAlignment(const TField *field)
{
    return IsNumericField(field) ? Qt::AlignRight : Qt::AlignLeft;
}

namespace {

using platform::kClNone;

QColor ToQColor(qint32 family, const QColor &fallback)
{
    const QColor c = platform::FamilyColorToQColor(family);
    return c.isValid() ? c : fallback;
}

// The scroll bar of a header for a viewport of the given length: in items, the number
// of sections that fit when scrolled to the end; in pixels, the header's overhang.
void FitScrollBar(QScrollBar *bar, const QHeaderView *header, int length, bool perItem)
{
    if (!perItem) {
        bar->setPageStep(length);
        bar->setRange(0, qMax(0, header->length() - length));
        return;
    }
    int fit = 0;
    int used = 0;
    for (int visual = header->count() - 1; visual >= 0; --visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        used += header->sectionSize(logical);
        if (used > length)
            break;
        ++fit;
    }
    const int shown = header->count() - header->hiddenSectionCount();
    bar->setPageStep(qMax(1, fit));
    bar->setRange(0, qMax(0, shown - fit));
}

} // namespace

// --- the delegate and the headers -----------------------------------------------------

/// Paints every data cell (the grid's cell parameters, then its DrawColumnCell step) and
/// makes the grid's in-place editor.
class TDBGridDelegate : public QStyledItemDelegate
{
public:
    explicit TDBGridDelegate(TDBGridBase *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return m_grid->CreateInplaceEditor(parent, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &) const override
    {
        if (editor == m_grid->m_editor)
            m_grid->ReloadEditor();
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *edit = qobject_cast<TDBGridInplaceEdit *>(editor);
        if (!edit || !edit->Modified())
            return;
        if (model->setData(index, edit->text(), Qt::EditRole))
            m_grid->ReloadEditor();
        else
            m_grid->m_commitFailed = true;
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (editor == m_grid->m_editor)
            m_grid->m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    // The grid decides what the editor's keys and focus changes do.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (m_grid->m_editor && object == m_grid->m_editor)
            return m_grid->InplaceEditorEvent(event);
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() >= m_grid->m_columns.Count())
            return;
        TColumn *column = m_grid->m_columns.Items(index.column());
        TDBGridFont font;
        qint32 background = 0;
        bool highlight = false;
        m_grid->CellParams(index.row(), index.column(), font, background, highlight);
        QString text;
        if (TDataSet *ds = m_grid->DataSet(); ds && ds->Active()) {
            TRecordPeek peek(ds, index.row());
            if (TField *f = column->Field())
                text = f->DisplayText();
        }
        m_grid->DrawColumnCell(painter, option.rect, index.column(), column, font, background, text);
    }

private:
    TDBGridBase *m_grid;
};

/// The title row: each column's title caption, font and colour, and the sort marker.
class TDBGridTitleHeader : public QHeaderView
{
public:
    explicit TDBGridTitleHeader(TDBGridBase *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        connect(this, &QHeaderView::sectionClicked, this, [this](int section) {
            if (section >= 0 && section < m_grid->m_columns.Count())
                m_grid->TitleClick(m_grid->m_columns.Items(section));
        });
        // A title dragged to another place (when sections may move) moves its column in
        // the collection; the view keeps showing the columns in collection order.
        connect(this, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
            {
                const QSignalBlocker block(this);
                moveSection(to, from);
            }
            if (from >= 0 && from < m_grid->m_columns.Count() && to >= 0 && to < m_grid->m_columns.Count())
                m_grid->m_columns.Items(from)->SetIndex(to);
        });
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (logicalIndex >= m_grid->m_columns.Count())
            return;
        const TColumn *column = m_grid->m_columns.Items(logicalIndex);
        const TColumnTitle &title = column->Title();
        painter->save();
        painter->fillRect(rect, ToQColor(title.Color, palette().button().color()));
        painter->setPen(palette().mid().color());
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->setFont(title.Font.Font);
        painter->setPen(ToQColor(title.Font.Color, palette().buttonText().color()));
        QRect textRect = rect.adjusted(3, 0, -3, 0);
        TField *field = column->Field();
        const bool marked = field && field == m_grid->m_sortedField && m_grid->m_sortMarker != smNone;
        if (marked)
            textRect.setRight(textRect.right() - 12);
        painter->drawText(textRect, Qt::AlignVCenter | (column->Alignment() & Qt::AlignHorizontal_Mask),
                          title.Caption.isEmpty() ? column->FieldName() : title.Caption);
        if (marked) {
            // A small triangle: pointing up for ascending, down for descending.
            const QPointF c(rect.right() - 9, rect.center().y());
            QPainterPath path;
            if (m_grid->m_sortMarker == smUp) {
                path.moveTo(c.x() - 4, c.y() + 2);
                path.lineTo(c.x() + 4, c.y() + 2);
                path.lineTo(c.x(), c.y() - 3);
            } else {
                path.moveTo(c.x() - 4, c.y() - 2);
                path.lineTo(c.x() + 4, c.y() - 2);
                path.lineTo(c.x(), c.y() + 3);
            }
            path.closeSubpath();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(path, palette().buttonText());
        }
        painter->restore();
    }

private:
    TDBGridBase *m_grid;
};

/// The indicator column: a mark on the current record (an arrow browsing, a bar while
/// editing, a star on a new record).
class TDBGridIndicator : public QHeaderView
{
public:
    explicit TDBGridIndicator(TDBGridBase *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setSectionsClickable(false);
    }

    QSize sizeHint() const override { return QSize(12, QHeaderView::sizeHint().height()); }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();
        painter->fillRect(rect, palette().button());
        painter->setPen(palette().mid().color());
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        TDataSet *ds = m_grid->DataSet();
        if (ds && ds->Active() && ds->RecNo() == logicalIndex + 1) {
            const QPointF c = QRectF(rect).center();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(palette().buttonText().color());
            if (ds->State() == platform::dsEdit) {
                painter->drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
            } else {
                QPainterPath arrow;
                arrow.moveTo(c.x() - 2, c.y() - 4);
                arrow.lineTo(c.x() + 2, c.y());
                arrow.lineTo(c.x() - 2, c.y() + 4);
                arrow.closeSubpath();
                painter->fillPath(arrow, palette().buttonText());
            }
        }
        painter->restore();
    }

private:
    TDBGridBase *m_grid;
};

/// The fixed columns: a second view over the grid's model and selection, laid over the
/// grid's left edge and scrolled up and down with it.
class TDBGridFrozenView : public QTableView
{
public:
    explicit TDBGridFrozenView(TDBGridBase *grid) : QTableView(grid), m_grid(grid)
    {
        setHorizontalHeader(new TDBGridTitleHeader(grid));
        setModel(grid->model());
        setSelectionModel(grid->selectionModel());
        setItemDelegate(grid->itemDelegate());
        verticalHeader()->hide();
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setVerticalScrollMode(grid->verticalScrollMode());
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(), &QScrollBar::setValue);
        connect(horizontalHeader(), &QHeaderView::sectionResized, grid,
                [grid](int logicalIndex, int, int newSize) { grid->FrozenSectionResized(logicalIndex, newSize); });
    }

    /// Takes over the grid's row height, options and the fixed columns' widths.
    void Follow()
    {
        verticalHeader()->setDefaultSectionSize(m_grid->verticalHeader()->defaultSectionSize());
        setSelectionMode(m_grid->selectionMode());
        setSelectionBehavior(m_grid->selectionBehavior());
        setShowGrid(m_grid->showGrid());
        horizontalHeader()->setVisible(m_grid->horizontalHeader()->isVisible());
        horizontalHeader()->setFixedHeight(m_grid->horizontalHeader()->height());
        for (int i = 0; i < model()->columnCount(); ++i) {
            const bool frozen = i < m_grid->FixedCols();
            const QScopedValueRollback<bool> syncing(m_grid->m_syncingWidths, true);
            setColumnHidden(i, !frozen || m_grid->isColumnHidden(i));
            if (frozen)
                setColumnWidth(i, m_grid->columnWidth(i));
        }
    }

    /// Puts the rows where the grid's stand. Each view works out the pixel offset of its
    /// scroll position on its own, and at the end of the list that offset depends on the
    /// rows' area: the grid's is cut by its footer and margins, this view's (hidden) row
    /// header has another height, so the rows would stand apart by part of a row.
    void FollowOffset()
    {
        const int offset = m_grid->verticalHeader()->offset();
        if (verticalHeader()->offset() == offset)
            return;
        verticalHeader()->setOffset(offset);
        viewport()->update();
    }

protected:
    void scrollContentsBy(int dx, int dy) override
    {
        QTableView::scrollContentsBy(dx, dy);
        FollowOffset();
    }

    void updateGeometries() override
    {
        QTableView::updateGeometries();
        FollowOffset();
    }

    // A click on another row stores the grid's record first, as the grid's own clicks do.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!m_grid->PrepareMove(indexAt(event->position().toPoint()))) {
            event->accept();
            return;
        }
        QTableView::mousePressEvent(event);
    }

private:
    TDBGridBase *m_grid;
};

// --- model -------------------------------------------------------------------------------

TDBGridModel::TDBGridModel(TDBGridBase *grid) : QAbstractTableModel(grid), m_grid(grid) {}

int TDBGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // The rows the view was told of: another reader may have fetched more meanwhile,
    // and those join when the view asks for more or the dataset's next change.
    TDataSet *ds = m_grid->DataSet();
    return ds ? std::clamp(m_grid->m_shapeRows, 0, ds->FetchedRecordCount()) : 0;
}

int TDBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid->m_columns.Count();
}

QVariant TDBGridModel::data(const QModelIndex &index, int role) const
{
    TDataSet *ds = m_grid->DataSet();
    if (!index.isValid() || !ds || !ds->Active() || index.column() >= m_grid->m_columns.Count())
        return {};
    TField *field = m_grid->m_columns.Items(index.column())->Field();
    if (!field)
        return {};
    TRecordPeek peek(ds, index.row());
    switch (role) {
    case Qt::DisplayRole:
        return field->DisplayText();
    case Qt::EditRole:
        return field->Value();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_grid->m_columns.Items(index.column())->Alignment());
    default:
        return {};
    }
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < m_grid->m_columns.Count())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TDBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    try {
        return m_grid->WriteFieldText(index, value.toString());
    } catch (const platform::EAbort &) {
        return false;
    } catch (const std::exception &e) {
        m_grid->EditError(UserErrorText(e));
        return false;
    }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= m_grid->m_columns.Count())
        return {};
    const TColumn *c = m_grid->m_columns.Items(section);
    return c->Title().Caption.isEmpty() ? c->FieldName() : c->Title().Caption;
}

bool TDBGridModel::canFetchMore(const QModelIndex &parent) const
{
    TDataSet *ds = m_grid->DataSet();
    return !parent.isValid() && ds && ds->Active()
           && (!ds->SourceEof() || m_grid->m_shapeRows < ds->FetchedRecordCount());
}

void TDBGridModel::fetchMore(const QModelIndex &parent)
{
    TDataSet *ds = m_grid->DataSet();
    if (parent.isValid() || !ds || !ds->Active())
        return;
    // Rows fetched by another reader are shown before the source is asked for more.
    if (m_grid->m_shapeRows >= ds->FetchedRecordCount())
        ds->FetchNextRowset();
    AppendFetched();
}

void TDBGridModel::AppendFetched()
{
    TDataSet *ds = m_grid->DataSet();
    const int before = std::max(m_grid->m_shapeRows, 0);
    const int after = ds ? ds->FetchedRecordCount() : 0;
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_grid->m_shapeRows = after;
        endInsertRows();
    }
}

void TDBGridModel::Reset()
{
    beginResetModel();
    TDataSet *ds = m_grid->DataSet();
    m_grid->m_shapeRows = ds ? ds->FetchedRecordCount() : 0;
    m_grid->m_shapeVersion = ds ? ds->ViewVersion() : 0;
    endResetModel();
}

// --- grid ----------------------------------------------------------------------------------

// The rest of a list being fetched before a jump to its end, and the form that waits.
struct TDBGridBase::RestFetch
{
    QTimer timer;
    QPointer<TDataSet> dataSet;
    QPointer<QWidget> form;
    bool formWasEnabled = true;
    bool gridHadFocus = false;
    int key = Qt::Key_End;
    Qt::KeyboardModifiers modifiers;
};


TDBGridBase::TDBGridBase(QWidget *parent)
    : QTableView(parent), m_columns(this), m_selectedRows(this), m_model(new TDBGridModel(this))
{
    setHorizontalHeader(new TDBGridTitleHeader(this));
    setVerticalHeader(new TDBGridIndicator(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setModel(m_model);
    setItemDelegate(new TDBGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // F2 and a typed character open the in-place editor; edit() decides whether it may.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { ViewCurrentChanged(current); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ViewSelectionChanged(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logicalIndex, int, int newSize) { SectionResized(logicalIndex, newSize); });
    SetOptions(m_options);
}

TDBGridBase::~TDBGridBase()
{
    // The frozen view asks the model for titles while it is hidden, and the model
    // answers from the columns, which go before the view's children.
    delete m_frozenView;
    if (m_restFetch) {
        QGuiApplication::restoreOverrideCursor();
        // The form may be the one freeing this grid: it gets its input back from the
        // event loop, which drops the call when the form goes too.
        if (QWidget *form = m_restFetch->form; form && m_restFetch->formWasEnabled)
            QMetaObject::invokeMethod(form, [form] { form->setEnabled(true); }, Qt::QueuedConnection);
    }
    disconnect(m_dataLink);
    disconnect(m_stateLink);
    disconnect(m_updateLink);
}

TDataSet *TDBGridBase::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

void TDBGridBase::SetDataSource(platform::TDataSource *v)
{
    if (v == m_dataSource)
        return;
    disconnect(m_dataLink);
    disconnect(m_stateLink);
    disconnect(m_updateLink);
    m_dataSource = v;
    if (v) {
        m_dataLink = connect(v, &platform::TDataSource::dataChanged, this, [this](TField *f) { DataChanged(f); });
        m_stateLink = connect(v, &platform::TDataSource::stateChanged, this, [this] { StateChanged(); });
        m_updateLink = connect(v, &platform::TDataSource::updateData, this, [this] { UpdateData(); });
    }
    m_selectedRows.m_items.clear();
    StateChanged();
}

void TDBGridBase::SetOptions(TDBGridOptions v)
{
    m_options = v;
    horizontalHeader()->setVisible(v & dgTitles);
    verticalHeader()->setVisible(v & dgIndicator);
    setShowGrid(v & (dgColLines | dgRowLines));
    horizontalHeader()->setSectionResizeMode((v & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    if (v & dgMultiSelect) {
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
    } else {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior((v & dgRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        m_selectedRows.m_items.clear();
    }
    if (m_frozenView)
        static_cast<TDBGridFrozenView *>(m_frozenView)->Follow();
    viewport()->update();
    if (m_editor && (!(v & dgEditing) || (v & dgRowSelect)))
        HideEditor();
    else if ((v & dgAlwaysShowEditor) && FocusWithin())
        ShowEditor();
}

void TDBGridBase::SetReadOnly(bool v)
{
    m_readOnly = v;
    if (v && m_editor)
        HideEditor();
}

void TDBGridBase::SetReadOnlyColor(qint32 v)
{
    m_readOnlyColor = v;
    viewport()->update();
}

int TDBGridBase::SelectedIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : -1;
}

void TDBGridBase::SetSelectedIndex(int v)
{
    if (v < 0 || v >= m_columns.Count())
        return;
    const int row = currentIndex().isValid() ? currentIndex().row() : (DataSet() ? DataSet()->RecNo() - 1 : -1);
    if (row >= 0)
        selectionModel()->setCurrentIndex(m_model->index(row, v), QItemSelectionModel::NoUpdate);
}

TField *TDBGridBase::SelectedField() const
{
    const int i = SelectedIndex();
    return i >= 0 && i < m_columns.Count() ? m_columns.Items(i)->Field() : nullptr;
}

void TDBGridBase::SetSortedField(TField *v)
{
    m_sortedField = v;
    horizontalHeader()->viewport()->update();
}

void TDBGridBase::SetSortMarker(TSortMarker v)
{
    m_sortMarker = v;
    horizontalHeader()->viewport()->update();
}

bool TDBGridBase::CanEditCell(TField *field)
{
    bool allow = true;
    if (m_onCanEditCell)
        m_onCanEditCell(this, field, allow);
    return allow;
}

int TDBGridBase::RowOfBookmark(const TBookmark &bm) const
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || bm.isEmpty())
        return -1;
    const int n = ds->FetchedRecordCount();
    for (int row = 0; row < n; ++row) {
        TRecordPeek peek(ds, row);
        if (ds->GetBookmark() == bm)
            return row;
    }
    return -1;
}

void TDBGridBase::CellParams(int row, int column, TDBGridFont &font, qint32 &background, bool &highlight)
{
    TColumn *c = m_columns.Items(column);
    font = c->Font();
    background = c->Color();
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    const int currentRecNo = ds->RecNo(); // while a row is read in place, RecNo answers for it
    TRecordPeek peek(ds, row);
    TField *field = c->Field();
    if (m_options & dgMultiSelect)
        highlight = m_selectedRows.m_items.contains(ds->GetBookmark());
    else
        highlight = currentRecNo == row + 1 && (column == SelectedIndex() || (m_options & dgRowSelect));
    if (m_readOnlyColor != kClNone && !CanEditCell(field))
        background = m_readOnlyColor;
    GetCellParams(field, font, background, highlight);
}

void TDBGridBase::GetCellParams(TField *field, TDBGridFont &font, qint32 &background, bool highlight)
{
    if (m_onGetCellParams)
        m_onGetCellParams(this, field, font, background, highlight);
}

void TDBGridBase::DrawColumnCell(QPainter *painter, const QRect &rect, int, TColumn *column, const TDBGridFont &font,
                                 qint32 background, const QString &text)
{
    painter->save();
    painter->fillRect(rect, ToQColor(background, palette().base().color()));
    painter->setFont(font.Font);
    painter->setPen(ToQColor(font.Color, palette().text().color()));
    const QRect textRect = rect.adjusted(2, 0, -2, 0);
    painter->drawText(textRect, int(column->Alignment()) | Qt::AlignVCenter,
                      ShownCellText(painter->fontMetrics(), column, text, textRect.width()));
    painter->restore();
}

QString TDBGridBase::ShownCellText(const QFontMetrics &fm, const TColumn *column, const QString &text, int width)
{
    if (IsNumericField(column->Field()))
        return FitNumberText(fm, text, width);
    return fm.elidedText(text, Qt::ElideRight, width);
}

QString TDBGridBase::CutCellText(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() >= m_columns.Count())
        return {};
    TDataSet *ds = DataSet();
    TColumn *column = m_columns.Items(index.column());
    TField *field = column->Field();
    if (!ds || !ds->Active() || !field)
        return {};
    QString text;
    {
        TRecordPeek peek(ds, index.row());
        text = field->DisplayText();
    }
    const QFontMetrics fm(column->Font().Font);
    const int width = visualRect(index).width() - 4;
    return ShownCellText(fm, column, text, width) == text ? QString() : text;
}

bool TDBGridBase::viewportEvent(QEvent *event)
{
    // A cell too narrow for its text shows the whole text as its tooltip.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString whole = CutCellText(indexAt(help->pos()));
        if (!whole.isEmpty()) {
            QToolTip::showText(help->globalPos(), whole, viewport(), visualRect(indexAt(help->pos())));
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

void TDBGridBase::TitleClick(TColumn *column)
{
    TField *field = column->Field();
    if (field) {
        if (field == m_sortedField)
            m_sortMarker = m_sortMarker == smUp ? smDown : smUp;
        else {
            m_sortedField = field;
            m_sortMarker = smUp;
        }
        horizontalHeader()->viewport()->update();
    }
    if (m_onTitleClick)
        m_onTitleClick(column);
}

void TDBGridBase::LinkActive(bool value)
{
    if (value && m_columns.Count() == 0)
        m_columns.RebuildFromFields();
}

void TDBGridBase::LayoutChanged()
{
    {
        // The widths the view passes through while it is rebuilt are none of the user's.
        const QScopedValueRollback<bool> applying(m_syncingWidths, true);
        m_model->Reset();
        ApplyColumnLayout();
    }
    SyncCurrentFromDataSet();
    SyncSelectionFromBookmarks();
    NotifyTopLeft();
}

void TDBGridBase::ApplyColumnLayout()
{
    for (int i = 0; i < m_columns.Count(); ++i) {
        const TColumn *c = m_columns.Items(i);
        setColumnHidden(i, !c->Visible());
        setColumnWidth(i, c->Width());
    }
    if (m_frozenView) {
        static_cast<TDBGridFrozenView *>(m_frozenView)->Follow();
        PlaceFrozenView();
    }
}

void TDBGridBase::SetFixedCols(int v)
{
    v = qMax(0, v);
    if (v == m_fixedCols)
        return;
    m_fixedCols = v;
    if (v == 0) {
        delete m_frozenView;
        m_frozenView = nullptr;
        setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    } else {
        // Pixel scrolling lets the scrolling columns pass under the fixed ones.
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        if (!m_frozenView) {
            m_frozenView = new TDBGridFrozenView(this);
            m_frozenView->show();
        }
    }
    ApplyColumnLayout();
    updateGeometries();
    viewport()->update();
}

void TDBGridBase::SectionResized(int logicalIndex, int newSize)
{
    if (m_syncingWidths || logicalIndex < 0 || logicalIndex >= m_columns.Count() || newSize <= 0
        || horizontalHeader()->isSectionHidden(logicalIndex))
        return;
    // The column keeps what the user sees, so that the next layout pass and the layout
    // file have it too.
    m_columns.Items(logicalIndex)->m_width = newSize;
    if (m_frozenView && logicalIndex < m_fixedCols) {
        {
            const QScopedValueRollback<bool> syncing(m_syncingWidths, true);
            m_frozenView->setColumnWidth(logicalIndex, newSize);
        }
        PlaceFrozenView();
    }
}

void TDBGridBase::FrozenSectionResized(int logicalIndex, int newSize)
{
    if (m_syncingWidths || logicalIndex < 0 || logicalIndex >= m_fixedCols || newSize <= 0
        || m_frozenView->horizontalHeader()->isSectionHidden(logicalIndex))
        return;
    setColumnWidth(logicalIndex, newSize);
}

void TDBGridBase::PlaceFrozenView()
{
    if (!m_frozenView)
        return;
    int width = 0;
    for (int i = 0; i < qMin(m_fixedCols, m_model->columnCount()); ++i)
        if (!isColumnHidden(i))
            width += columnWidth(i);
    const int left = frameWidth() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
    const int header = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    // the titles get their height only once the grid is laid out: rows line up only
    // when both title rows are as high
    m_frozenView->horizontalHeader()->setVisible(header > 0);
    m_frozenView->horizontalHeader()->setFixedHeight(header);
    m_frozenView->setGeometry(left, frameWidth(), width, viewport()->height() + header);
    m_frozenView->verticalScrollBar()->setRange(verticalScrollBar()->minimum(), verticalScrollBar()->maximum());
    m_frozenView->verticalScrollBar()->setValue(verticalScrollBar()->value());
    static_cast<TDBGridFrozenView *>(m_frozenView)->FollowOffset();
    m_frozenView->setVisible(width > 0);
}

int TDBGridBase::RowsHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TDBGridBase::SetRowsHeight(int v)
{
    if (v <= 0)
        return;
    verticalHeader()->setDefaultSectionSize(v);
    if (m_frozenView)
        static_cast<TDBGridFrozenView *>(m_frozenView)->Follow();
}

void TDBGridBase::SetAutoSizeRows(bool v)
{
    m_autoSizeRows = v;
    if (v)
        SetRowsHeight(fontMetrics().height() + 4);
}

QPoint TDBGridBase::TopLeft() const
{
    const int x = m_frozenView && m_frozenView->isVisible() ? m_frozenView->width() : 0;
    return QPoint(columnAt(x + 1), rowAt(1));
}

void TDBGridBase::NotifyTopLeft()
{
    const QPoint now = TopLeft();
    if (now == m_lastTopLeft)
        return;
    m_lastTopLeft = now;
    TopLeftChanged();
}

void TDBGridBase::UpdateScrollBarPolicies()
{
    bool horizontal = true;
    bool vertical = true;
    ScrollBarsWanted(horizontal, vertical);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

bool TDBGridBase::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(e);
        key->ignore();
        ShortcutOverride(key);
        if (key->isAccepted())
            return true;
    }
    return QTableView::event(e);
}

void TDBGridBase::focusOutEvent(QFocusEvent *e)
{
    QTableView::focusOutEvent(e);
    // A menu, another window or a control inside the grid (an in-cell editor) is no
    // leaving of the grid.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (QWidget *now = QApplication::focusWidget(); now && isAncestorOf(now))
        return;
    FocusExit();
}

void TDBGridBase::FocusExit()
{
    TDataSet *ds = DataSet();
    if ((m_options & dgCancelOnExit) && ds && ds->State() == platform::dsInsert && !ds->Modified())
        ds->Cancel();
}

void TDBGridBase::updateGeometries()
{
    // Changing the margins resizes the viewport, which lays the view out again.
    if (m_inGeometries)
        return;
    m_inGeometries = true;
    // The view's own step sets the bars' ranges for its whole area first, which may cut
    // their positions; only the final ranges may do so.
    const int verticalBefore = verticalScrollBar()->value();
    const int horizontalBefore = horizontalScrollBar()->value();
    QTableView::updateGeometries();
    const int width = viewport()->width();
    const int height = viewport()->height();
    int usableWidth = width;
    int usableHeight = height;
    UsableArea(usableWidth, usableHeight);
    usableWidth = qBound(0, usableWidth, width);
    usableHeight = qBound(0, usableHeight, height);
    if (usableWidth != width || usableHeight != height) {
        // The bars get their ranges for the smaller area before the margins lay the
        // children out: laid out on the view's own ranges, a bar the smaller area needs
        // would hide, show again through its queued range signal, resize the viewport
        // and start this over, for ever.
        const auto fitBars = [this](int barWidth, int barHeight) {
            FitScrollBar(verticalScrollBar(), verticalHeader(), barHeight, verticalScrollMode() == ScrollPerItem);
            FitScrollBar(horizontalScrollBar(), horizontalHeader(), barWidth, horizontalScrollMode() == ScrollPerItem);
        };
        fitBars(usableWidth, usableHeight);
        const QMargins m = viewportMargins();
        setViewportMargins(m.left(), m.top(), m.right() + width - usableWidth, m.bottom() + height - usableHeight);
        const QRect vg = viewport()->geometry();
        if (verticalHeader()->isVisible())
            verticalHeader()->setGeometry(verticalHeader()->x(), vg.top(), verticalHeader()->width(), vg.height());
        if (horizontalHeader()->isVisible())
            horizontalHeader()->setGeometry(vg.left(), horizontalHeader()->y(), vg.width(), horizontalHeader()->height());
        if (vg.width() != usableWidth || vg.height() != usableHeight)
            fitBars(vg.width(), vg.height());
    }
    verticalScrollBar()->setValue(qMin(verticalBefore, verticalScrollBar()->maximum()));
    horizontalScrollBar()->setValue(qMin(horizontalBefore, horizontalScrollBar()->maximum()));
    PlaceFrozenView();
    m_inGeometries = false;
    NotifyTopLeft();
}

void TDBGridBase::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (m_frozenView)
        static_cast<TDBGridFrozenView *>(m_frozenView)->FollowOffset();
    NotifyTopLeft();
}

void TDBGridBase::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    // A scrolling column must not stay hidden under the fixed ones.
    if (!m_frozenView || !m_frozenView->isVisible() || !index.isValid() || index.column() < m_fixedCols)
        return;
    const QRect r = visualRect(index);
    const int covered = m_frozenView->width() - r.left();
    if (covered > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
}

void TDBGridBase::StateChanged()
{
    TDataSet *ds = DataSet();
    const bool active = ds && ds->Active();
    if (active != m_wasActive) {
        m_wasActive = active;
        if (!active)
            m_selectedRows.m_items.clear();
        LinkActive(active);
        LayoutChanged();
        return;
    }
    verticalHeader()->viewport()->update();
}

void TDBGridBase::DataChanged(TField *field)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active()) {
        if (m_wasActive)
            StateChanged();
        return;
    }
    if (!m_wasActive) {
        StateChanged();
        return;
    }
    if (field) {
        // Another change of the edited field shows in the editor unless the user typed.
        if (m_editor && !m_editor->m_modified && !m_writingField && m_editorIndex.isValid()
            && m_editorIndex.column() < m_columns.Count() && m_columns.Items(m_editorIndex.column())->Field() == field)
            ReloadEditor();
        viewport()->update();
        return;
    }
    // A new record state (edit, cancel, post, scroll) shows in the editor.
    if (m_editor && !m_enteringEdit && !m_writingField)
        ReloadEditor();
    // A new order or a changed set of rows needs a new shape; a scroll only repaints.
    if (ds->ViewVersion() == m_shapeVersion && ds->FetchedRecordCount() > m_shapeRows) {
        // Only rows fetched at the end: the rows shown keep their places.
        m_model->AppendFetched();
    } else if (ds->FetchedRecordCount() != m_shapeRows) {
        m_model->Reset();
        ApplyColumnLayout();
    }
    m_shapeVersion = ds->ViewVersion();
    SyncCurrentFromDataSet();
    // The picked records may sit on other rows after a new order.
    if (!m_selectedRows.m_items.isEmpty())
        SyncSelectionFromBookmarks();
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void TDBGridBase::SyncCurrentFromDataSet()
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || m_syncing)
        return;
    const int row = ds->RecNo() - 1;
    if (row < 0 || row >= m_model->rowCount())
        return;
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0)
        for (int i = 0; i < m_columns.Count() && column < 0; ++i)
            if (m_columns.Items(i)->Visible())
                column = i;
    if (column < 0)
        return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(m_model->index(row, column),
                                      (m_options & dgMultiSelect) ? QItemSelectionModel::NoUpdate
                                                                  : QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    scrollTo(m_model->index(row, column));
}

void TDBGridBase::ViewCurrentChanged(const QModelIndex &current)
{
    TDataSet *ds = DataSet();
    if (m_syncing || !current.isValid() || !ds || !ds->Active())
        return;
    m_syncing = true;
    try {
        if (ds->RecNo() != current.row() + 1)
            ds->SetRecNo(current.row() + 1);
    } catch (...) {
        m_syncing = false;
        throw;
    }
    m_syncing = false;
    verticalHeader()->viewport()->update();
    viewport()->update();
}

void TDBGridBase::ViewSelectionChanged()
{
    TDataSet *ds = DataSet();
    if (m_syncing || !(m_options & dgMultiSelect) || !ds || !ds->Active())
        return;
    // Rows keep their picking order; new picks go to the end.
    QList<TBookmark> now;
    for (const QModelIndex &index : selectionModel()->selectedRows()) {
        TRecordPeek peek(ds, index.row());
        now.append(ds->GetBookmark());
    }
    QList<TBookmark> kept;
    for (const TBookmark &bm : std::as_const(m_selectedRows.m_items))
        if (now.contains(bm))
            kept.append(bm);
    for (const TBookmark &bm : std::as_const(now))
        if (!kept.contains(bm))
            kept.append(bm);
    m_selectedRows.m_items = kept;
    viewport()->update();
}

void TDBGridBase::SyncSelectionFromBookmarks()
{
    if (!(m_options & dgMultiSelect))
        return;
    QItemSelection selection;
    for (const TBookmark &bm : std::as_const(m_selectedRows.m_items)) {
        const int row = RowOfBookmark(bm);
        if (row >= 0 && m_model->columnCount() > 0)
            selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    }
    m_syncing = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    viewport()->update();
}

void TDBGridBase::keyPressEvent(QKeyEvent *event)
{
    // A key that leaves the editor stores its text first; a rejected text keeps it open.
    if (m_editor && IsGridKey(event) && event->key() != Qt::Key_Escape && !CommitEditor()) {
        event->accept();
        return;
    }
    if (KeyDown(event) || KeyPress(event)) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        if (EscapePressed()) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter opens the editor, and stores and closes it again.
        if (mods != Qt::NoModifier)
            break;
        if (m_editor) {
            if (!(m_options & dgAlwaysShowEditor))
                HideEditor();
            event->accept();
            return;
        }
        if (CanEditShow()) {
            ShowEditor();
            event->accept();
            return;
        }
        break;
    case Qt::Key_F2:
        ShowEditor();
        if (m_editor) {
            m_editor->deselect();
            m_editor->end(false);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    // Ctrl+End goes to the dataset's last record, not to the last one fetched so far:
    // the rest of a long list is fetched first, and the jump follows once it is in.
    if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
        TDataSet *ds = DataSet();
        if (m_restFetch) {
            event->accept();
            return;
        }
        if (ds && ds->Active() && !ds->SourceEof()) {
            StartRestFetch(event);
            event->accept();
            return;
        }
        if (ds && ds->Active())
            m_model->AppendFetched();
    }
    // The cursor move a navigation key asks the view for.
    const auto actionOf = [](int key) -> std::optional<CursorAction> {
        switch (key) {
        case Qt::Key_Up: return MoveUp;
        case Qt::Key_Down: return MoveDown;
        case Qt::Key_Left: return MoveLeft;
        case Qt::Key_Right: return MoveRight;
        case Qt::Key_Home: return MoveHome;
        case Qt::Key_End: return MoveEnd;
        case Qt::Key_PageUp: return MovePageUp;
        case Qt::Key_PageDown: return MovePageDown;
        case Qt::Key_Tab: return MoveNext;
        case Qt::Key_Backtab: return MovePrevious;
        default: return std::nullopt;
        }
    };
    if (const auto action = actionOf(event->key()); action && (m_editor || platform::IsEditing(DataSet()))) {
        const QModelIndex target = moveCursor(*action, event->modifiers());
        if (!PrepareMove(target)) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
    if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier) && currentIndex().isValid()) {
        // The bars took their ranges for the rows just added only now: the last row is
        // brought into the room above the footer once more.
        updateGeometries();
        scrollTo(currentIndex());
    }
    if (m_editor)
        event->accept();
}

// --- fetching the rest of the list -------------------------------------------------------

namespace {
// Fetch time per slice: the window repaints between two slices well within a tenth of
// a second.
constexpr int kRestSliceMs = 40;
} // namespace

void TDBGridBase::StartRestFetch(const QKeyEvent *jump)
{
    m_restFetch = std::make_unique<RestFetch>();
    RestFetch &f = *m_restFetch;
    f.dataSet = DataSet();
    f.key = jump->key();
    f.modifiers = jump->modifiers();
    f.gridHadFocus = FocusWithin();
    // The form waits as it does while its list runs: no input, the busy cursor; it
    // still repaints, and may be resized or closed.
    f.form = platform::FormOfWidget(this);
    f.formWasEnabled = f.form->isEnabled();
    f.form->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    f.timer.setInterval(0);
    connect(&f.timer, &QTimer::timeout, this, [this] { FetchRestSlice(); });
    f.timer.start();
}

void TDBGridBase::FetchRestSlice()
{
    TDataSet *ds = DataSet();
    // A closed form, a closed or exchanged list ends the fetch without the jump.
    if (!ds || ds != m_restFetch->dataSet || !ds->Active() || !isVisible()) {
        EndRestFetch(false);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    try {
        while (!ds->SourceEof() && clock.elapsed() < kRestSliceMs)
            ds->FetchNextRowset();
    } catch (const platform::EAbort &) {
        EndRestFetch(false);
        return;
    } catch (const std::exception &e) {
        EndRestFetch(false);
        EditError(UserErrorText(e));
        return;
    }
    if (ds->SourceEof())
        EndRestFetch(true);
}

void TDBGridBase::EndRestFetch(bool completed)
{
    if (!m_restFetch)
        return;
    const std::unique_ptr<RestFetch> f = std::move(m_restFetch);
    f->timer.stop();
    QGuiApplication::restoreOverrideCursor();
    if (f->form && f->formWasEnabled)
        f->form->setEnabled(true);
    if (!completed)
        return;
    if (f->gridHadFocus && isVisible())
        setFocus(Qt::OtherFocusReason);
    // The jump asked for, now that every row is in.
    QKeyEvent jump(QEvent::KeyPress, f->key, f->modifiers);
    keyPressEvent(&jump);
}

void TDBGridBase::mousePressEvent(QMouseEvent *event)
{
    if (!PrepareMove(indexAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void TDBGridBase::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The dataset follows now, so that an editor opened on the new cell reads its record.
    ViewCurrentChanged(current);
    if ((m_options & dgAlwaysShowEditor) && current.isValid() && FocusWithin())
        ShowEditor();
}

void TDBGridBase::focusInEvent(QFocusEvent *e)
{
    QTableView::focusInEvent(e);
    if (m_options & dgAlwaysShowEditor)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if ((m_options & dgAlwaysShowEditor) && hasFocus() && !m_editor)
                    ShowEditor();
            },
            Qt::QueuedConnection);
}
