/*
 * Keeps the grid's column collection and its multi-select bookmark list in step with the view.
 * Every column setter goes through TColumn::Changed to the collection's Changed, which calls the
 * grid's LayoutChanged at once. Between BeginUpdate and EndUpdate it only marks a pending change,
 * and the outermost EndUpdate delivers that change once. A column finds its field by name in the
 * dataset on each call and does not keep a field pointer. The bookmark list edits its bookmarks,
 * then has the grid rebuild the view's selection from them.
 */
#include "DBGridBaseColumns.h"

#include "DBGridBase.h"

#include <algorithm>

using platform::TBookmark;
using platform::TDataSet;
using platform::TField;
using platform::TRecordPeek;

// --- columns ----------------------------------------------------------------------------

TColumn::TColumn(TDBGridBase *grid) : m_grid(grid)
{
    // The grid's font is copied here, so a later change to the grid's font does not reach existing
    // columns.
    m_font.Font = grid->font();
    m_title.Font.Font = grid->font();
}

void TColumn::Changed()
{
    m_grid->m_columns.Changed();
}

void TColumn::SetFieldName(const QString &v)
{
    m_fieldName = v;
    Changed();
}

TField *TColumn::Field() const
{
    TDataSet *ds = m_grid->DataSet();
    // The lookup runs on every call, so the column follows whatever fields the dataset holds at
    // the time; an empty name skips it.
    return ds && !m_fieldName.isEmpty() ? ds->FindField(m_fieldName) : nullptr;
}

void TColumn::SetVisible(bool v)
{
    m_visible = v;
    Changed();
}

void TColumn::SetWidth(int v)
{
    m_width = v;
    Changed();
}

void TColumn::SetColor(qint32 v)
{
    m_color = v;
    Changed();
}

TDBGridFont TColumn::DefaultFont() const
{
    TDBGridFont f;
    f.Font = m_grid->font();
    return f;
}

Qt::Alignment TColumn::Alignment() const
{
    if (m_alignmentAssigned)
        return m_alignment;
    // Worked out on each call while no alignment is assigned, so it follows the field's kind and
    // always adds vertical centring.
    return FieldAlignment(Field()) | Qt::AlignVCenter;
}

void TColumn::SetAlignment(Qt::Alignment v)
{
    m_alignment = v;
    m_alignmentAssigned = true;
    Changed();
}

void TColumn::RestoreDefaultAlignment()
{
    m_alignmentAssigned = false;
    Changed();
}

int TColumn::Index() const
{
    const auto &items = m_grid->m_columns.m_items;
    // A linear search by pointer identity, so its cost grows with the column count.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this)
            return int(i);
    return -1;
}

void TColumn::SetIndex(int v)
{
    // Move ignores an out-of-range target and the column's own position, so SetIndex(Count())
    // leaves the column where it is.
    m_grid->m_columns.Move(Index(), v);
}

void TColumn::Assign(const TColumn &other)
{
    m_fieldName = other.m_fieldName;
    m_visible = other.m_visible;
    m_readOnly = other.m_readOnly;
    m_width = other.m_width;
    m_dropDownRows = other.m_dropDownRows;
    m_color = other.m_color;
    m_font = other.m_font;
    m_buttonStyle = other.m_buttonStyle;
    m_alignment = other.m_alignment;
    // The assigned flag is copied with the alignment, so a copy of a column that follows its
    // field's kind keeps doing so; m_grid is not copied.
    m_alignmentAssigned = other.m_alignmentAssigned;
    m_pickList = other.m_pickList;
    m_title = other.m_title;
    Changed();
}

TColumn *TDBGridColumns::Add()
{
    m_items.push_back(std::unique_ptr<TColumn>(new TColumn(m_grid)));
    Changed();
    return m_items.back().get();
}

void TDBGridColumns::Delete(int i)
{
    if (i < 0 || i >= Count())
        return;
    // The unique_ptr destroys the column, so any TColumn pointer held for it is left dangling.
    m_items.erase(m_items.begin() + i);
    Changed();
}

void TDBGridColumns::Clear()
{
    m_items.clear();
    Changed();
}

TColumn *TDBGridColumns::ColumnByFieldName(const QString &name) const
{
    // The first match in display order wins.
    for (const auto &c : m_items)
        if (c->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

void TDBGridColumns::Assign(const TDBGridColumns &other)
{
    BeginUpdate();
    // Each Add inside the update only marks a pending change, which the closing EndUpdate
    // delivers.
    m_items.clear();
    for (const auto &c : other.m_items)
        Add()->Assign(*c);
    EndUpdate();
}

void TDBGridColumns::EndUpdate()
{
    // An EndUpdate with no matching BeginUpdate is ignored; only the outermost one calls Changed,
    // and only when something changed meanwhile.
    if (m_updating > 0 && --m_updating == 0 && m_pending)
        Changed();
}

int TDBGridColumns::TitleWidth(const TColumn &column)
{
    // The title's margins, and room for the sort marker, which shortens a marked title.
    const QString caption = column.Title().Caption.isEmpty() ? column.FieldName() : column.Title().Caption;
    // 6 pixels of margin plus 14 for the sort marker: a caption 50 pixels wide needs 70. An empty
    // caption falls back to the field name.
    return QFontMetrics(column.Title().Font.Font).horizontalAdvance(caption) + 6 + 14;
}

void TDBGridBase::FitColumnWidthsToText(int rowLimit, int maxWidth)
{
    TDataSet *ds = DataSet();
    // Only min(fetched, rowLimit) rows are measured; an inactive dataset leaves only the titles to
    // measure.
    const int rows = ds && ds->Active() ? std::min(ds->FetchedRecordCount(), rowLimit) : 0;
    m_columns.BeginUpdate();
    for (int i = 0; i < m_columns.Count(); ++i) {
        TColumn *c = m_columns.Items(i);
        int width = std::max(c->Width(), TDBGridColumns::TitleWidth(*c));
        if (TField *f = c->Field()) {
            const QFontMetrics fm(c->Font().Font);
            for (int row = 0; row < rows; ++row) {
                // For this scope the peek makes the field read fetched row `row`.
                TRecordPeek peek(ds, row);
                // 8 pixels of cell margin around the text.
                width = std::max(width, fm.horizontalAdvance(f->DisplayText()) + 8);
            }
        }
        // Widens only, capped at maxWidth: with width 64 and text needing 700, the column gets
        // 480; a column already 600 wide stays 600.
        width = std::max(c->Width(), std::min(width, maxWidth));
        // Only a real change calls SetWidth, so unchanged columns do not mark the update as
        // pending.
        if (width != c->Width())
            c->SetWidth(width);
    }
    m_columns.EndUpdate();
}

void TDBGridColumns::RebuildFromFields()
{
    TDataSet *ds = m_grid->DataSet();
    BeginUpdate();
    m_items.clear();
    if (ds) {
        for (TField *f : ds->Fields()) {
            if (!f->Visible())
                continue;
            TColumn *c = Add();
            // Direct member writes skip Changed; m_pending is set below so the layout is
            // re-applied even when no column was added.
            c->m_fieldName = f->FieldName();
            c->m_title.Caption = f->DisplayLabel();
            // Digits are wider than the font's average character: a number or a date of
            // DisplayWidth characters fits whole.
            const QFontMetrics fm = m_grid->fontMetrics();
            if (f->DisplayWidth() > 0)
                c->m_width = f->DisplayWidth() * std::max(fm.averageCharWidth(), fm.horizontalAdvance(u'0')) + 6;
            // Also applies when DisplayWidth is 0, where the default width of 64 stays unless the
            // title is wider.
            c->m_width = std::max(c->m_width, TitleWidth(*c));
        }
    }
    m_pending = true;
    EndUpdate();
}

void TDBGridColumns::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    // Take out, then insert into the shortened list: moving 0 to 2 in [A,B,C,D] gives [B,C,A,D].
    auto item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    Changed();
}

void TDBGridColumns::Changed()
{
    if (m_updating > 0) {
        m_pending = true;
        return;
    }
    // Cleared before LayoutChanged runs.
    m_pending = false;
    m_grid->LayoutChanged();
}

// --- picked rows ------------------------------------------------------------------------

bool TBookmarkList::CurrentRowSelected() const
{
    TDataSet *ds = m_grid->DataSet();
    return ds && ds->Active() && m_items.contains(ds->GetBookmark());
}

void TBookmarkList::SetCurrentRowSelected(bool v)
{
    TDataSet *ds = m_grid->DataSet();
    if (!ds || !ds->Active())
        return;
    const TBookmark bm = ds->GetBookmark();
    // An empty bookmark (no current record) is ignored, and so is a request that matches the
    // current state, which keeps the list free of duplicates.
    if (bm.isEmpty() || m_items.contains(bm) == v)
        return;
    if (v)
        m_items.append(bm);
    else
        m_items.removeAll(bm);
    // The view's row selection is rebuilt from the list after every change.
    m_grid->SyncSelectionFromBookmarks();
}

void TBookmarkList::Clear()
{
    // An empty list needs no view sync.
    if (m_items.isEmpty())
        return;
    m_items.clear();
    m_grid->SyncSelectionFromBookmarks();
}

void TBookmarkList::Refresh()
{
    TDataSet *ds = m_grid->DataSet();
    // Without an active dataset every bookmark is dropped; otherwise only those BookmarkValid
    // rejects.
    m_items.removeIf([ds](const TBookmark &bm) { return !ds || !ds->Active() || !ds->BookmarkValid(bm); });
    m_grid->SyncSelectionFromBookmarks();
}
