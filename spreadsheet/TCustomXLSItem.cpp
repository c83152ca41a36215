/*
 * Implements the shared formatting properties of cells, rows and columns, and the storage
 * bookkeeping of their collections. A format setter usually goes through ChangeFormat, which runs
 * an edit on this item and then passes the same edit to PropagateFormatChange. EditOwnXF and
 * EditOwnFont load the item's XF or font record into its table's buffer, let a small lambda change
 * one field, and save the result to get an interned index. ItemChanged forwards to the collection,
 * whose StoreItem moves only the current temporary item into the list. RemoveStored and
 * RemoveStoredWhere delete stored items.
 */
#include "TCustomXLSItem.h"

namespace {

// Writes value only when it differs and reports whether it wrote. The edit lambdas return this, so
// an unchanged value saves no record and stores nothing.
template <typename T>
bool Assign(T &field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Calls visit(colour, style) for the edge's fields, or for all four.
template <typename Visit>
void ForEdges(TXFData &xf, TCellBorderIndex edge, Visit visit)
{
    // Each test also accepts xlBorderAll, so for it visit runs four times: left, right, top,
    // bottom. An edge value that matches none of the tests calls visit not at all.
    if (edge == xlBorderLeft || edge == xlBorderAll)
        visit(xf.LeftBorderColor, xf.LeftBorderStyle);
    if (edge == xlBorderRight || edge == xlBorderAll)
        visit(xf.RightBorderColor, xf.RightBorderStyle);
    if (edge == xlBorderTop || edge == xlBorderAll)
        visit(xf.TopBorderColor, xf.TopBorderStyle);
    if (edge == xlBorderBottom || edge == xlBorderAll)
        visit(xf.BottomBorderColor, xf.BottomBorderStyle);
}

} // namespace

// ---- TCustomXLSItem ------------------------------------------------------------------

TCustomXLSItem::TCustomXLSItem(TCustomXLSItems *owner)
    : m_owner(owner), m_xfIndex(qint32(owner->CommonCellData().XFTable.DefaultIndex()))
{
}

TCommonWorkbookCellData &TCustomXLSItem::CommonCellData() const
{
    return m_owner->CommonCellData();
}

TXFData TCustomXLSItem::XF() const
{
    // Returns the record by value, so later changes to the table leave the returned copy as it
    // was.
    return CommonCellData().XFTable.Items(m_xfIndex);
}

qsizetype TCustomXLSItem::FormatStringIndex() const
{
    return CommonCellData().XFTable.FormatIndexOf(m_xfIndex);
}

TFontData TCustomXLSItem::Font() const
{
    // Looks up the XF record first, then the font it names. The font getters in the header repeat
    // both lookups on each call.
    return CommonCellData().FontTable.Items(XF().FontIndex);
}

void TCustomXLSItem::PropagateFormatChange(const TFormatChange &)
{
}

void TCustomXLSItem::ItemChanged()
{
    m_owner->ItemChanged(*this);
}

template <typename Change>
void TCustomXLSItem::ChangeFormat(Change change)
{
    // The item's own record changes first. Rows and columns can then apply the same lambda to
    // their stored cells; the base PropagateFormatChange does nothing.
    change(*this);
    PropagateFormatChange(change);
}

template <typename Edit>
void TCustomXLSItem::EditOwnXF(Edit edit, bool storesItem)
{
    TVirtualXFTable &table = CommonCellData().XFTable;
    // When edit returns false, the buffer is not saved and m_xfIndex keeps its value.
    if (!edit(*table.LoadXFToBuffer(m_xfIndex)))
        return;
    // SaveChangedBuffer returns the index of the interned record. That can be an existing record
    // equal to the edited buffer, which other items already share.
    m_xfIndex = qint32(table.SaveChangedBuffer());
    // storesItem is false for a default value, so a temporary item set back to the default stays
    // unstored. A stored item still takes the new index above.
    if (storesItem)
        ItemChanged();
}

template <typename Edit>
void TCustomXLSItem::EditOwnFont(Edit edit)
{
    TCommonWorkbookCellData &data = CommonCellData();
    if (!edit(*data.FontTable.LoadFontToBuffer(XF().FontIndex)))
        return;
    // The XF save below stores the item only for a font index other than 0.
    const qsizetype font = data.FontTable.SaveChangedBuffer();
    EditOwnXF(
        [font](TXFData &xf) {
            if (xf.FontIndex == font)
                return false;
            xf.FontIndex = quint16(font);
            return true;
        },
        font != 0);
    // Runs for every font change that gets this far, so a temporary item is stored even when the
    // new font index is 0.
    ItemChanged();
}

void TCustomXLSItem::SetFillPatternBGColorIndex(TXLColorIndex value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        // The automatic background colour counts as the default and does not store a temporary
        // item.
        item.EditOwnXF([value](TXFData &xf) { return Assign(xf.BgColor, value); }, value != XLColorAutoBackground);
    });
}

void TCustomXLSItem::SetFillPatternFGColorIndex(TXLColorIndex value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnXF([value](TXFData &xf) { return Assign(xf.FgColor, value); }, value != XLColorAutoForeground);
    });
}

TColor TCustomXLSItem::FillPatternBGColorRGB() const
{
    return CommonCellData().Palette.XLSColorIndexToColorRGB(FillPatternBGColorIndex());
}

void TCustomXLSItem::SetFillPatternBGColorRGB(TColor value)
{
    // The RGB value becomes a palette index, so reading the RGB back gives the palette colour,
    // which may differ from value.
    SetFillPatternBGColorIndex(CommonCellData().Palette.ColorToXLSColorIndex(value));
}

TColor TCustomXLSItem::FillPatternFGColorRGB() const
{
    return CommonCellData().Palette.XLSColorIndexToColorRGB(FillPatternFGColorIndex());
}

void TCustomXLSItem::SetFillPatternFGColorRGB(TColor value)
{
    SetFillPatternFGColorIndex(CommonCellData().Palette.ColorToXLSColorIndex(value));
}

void TCustomXLSItem::SetFillPattern(TXLPattern value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnXF([value](TXFData &xf) { return Assign(xf.FillPattern, value); }, value != xlPatternNone);
    });
}

void TCustomXLSItem::SetHAlign(TCellHAlignment value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnXF([value](TXFData &xf) { return Assign(xf.HAlign, value); }, value != xlHAlignGeneral);
    });
}

void TCustomXLSItem::SetVAlign(TCellVAlignment value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnXF([value](TXFData &xf) { return Assign(xf.VAlign, value); }, value != xlVAlignBottom);
    });
}

void TCustomXLSItem::SetMerged(bool value)
{
    // This setter skips ChangeFormat, so a row's or column's stored cells keep their own flag.
    // Only true stores a temporary item.
    EditOwnXF([value](TXFData &xf) { return Assign(xf.Merge, value); }, value);
}

void TCustomXLSItem::SetWrap(bool value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnXF([value](TXFData &xf) { return Assign(xf.Wrap, value); }, value);
    });
}

void TCustomXLSItem::SetRotation(quint8 value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnXF([value](TXFData &xf) { return Assign(xf.Rotation, value); }, value != 0);
    });
}

void TCustomXLSItem::SetIndent(quint8 value)
{
    // Clamps before comparing. Setting 20 stores 15, and setting 20 on an item already at 15
    // changes nothing. A value of 0 does not store a temporary item.
    const quint8 indent = std::min<quint8>(value, 15);
    ChangeFormat([indent](TCustomXLSItem &item) {
        item.EditOwnXF([indent](TXFData &xf) { return Assign(xf.Indent, indent); }, indent != 0);
    });
}

void TCustomXLSItem::SetLocked(bool value)
{
    // Also bypasses ChangeFormat. Storing follows !value, so only false stores a temporary item.
    EditOwnXF([value](TXFData &xf) { return Assign(xf.Locked, value); }, !value);
}

TXLColorIndex TCustomXLSItem::GetBorderColorIndex(TCellBorderIndex edge) const
{
    // xlBorderAll has no single answer, so it returns the automatic background index without
    // reading the record.
    if (edge == xlBorderAll)
        return XLColorAutoBackground;
    TXFData xf = XF();
    TXLColorIndex color = XLColorAutoBackground;
    ForEdges(xf, edge, [&](TXLColorIndex &edgeColor, TXLBorderStyle &) { color = edgeColor; });
    return color;
}

TColor TCustomXLSItem::GetBorderColorRGB(TCellBorderIndex edge) const
{
    return CommonCellData().Palette.XLSColorIndexToColorRGB(GetBorderColorIndex(edge));
}

TXLBorderStyle TCustomXLSItem::GetBorderStyle(TCellBorderIndex edge) const
{
    if (edge == xlBorderAll)
        return bsNone;
    TXFData xf = XF();
    TXLBorderStyle style = bsNone;
    ForEdges(xf, edge, [&](TXLColorIndex &, TXLBorderStyle &edgeStyle) { style = edgeStyle; });
    return style;
}

void TCustomXLSItem::SetBorderColorIndex(TCellBorderIndex edge, TXLColorIndex index)
{
    ChangeFormat([edge, index](TCustomXLSItem &item) {
        item.EditOwnXF(
            [edge, index](TXFData &xf) {
                // The edit always reports a change, so the record is saved and the item stored
                // even when the edge already had this colour.
                ForEdges(xf, edge, [index](TXLColorIndex &color, TXLBorderStyle &) { color = index; });
                return true;
            },
            true);
    });
}

void TCustomXLSItem::SetBorderColorRGB(TCellBorderIndex edge, TColor color)
{
    SetBorderColorIndex(edge, CommonCellData().Palette.ColorToXLSColorIndex(color));
}

void TCustomXLSItem::SetBorderStyle(TCellBorderIndex edge, TXLBorderStyle style)
{
    ChangeFormat([edge, style](TCustomXLSItem &item) {
        item.EditOwnXF(
            [edge, style](TXFData &xf) {
                // The colour adjustment runs per edge. With xlBorderAll, a left edge with a set
                // colour keeps it, while edges still in the automatic background take the
                // automatic foreground.
                ForEdges(xf, edge, [style](TXLColorIndex &color, TXLBorderStyle &edgeStyle) {
                    edgeStyle = style;
                    // A border in the window's background colour would not show.
                    if (style != bsNone && color == XLColorAutoBackground)
                        color = XLColorAutoForeground;
                });
                // Always true, so even setting bsNone stores a temporary item.
                return true;
            },
            true);
    });
}

void TCustomXLSItem::SetFormatStringIndex(qsizetype value)
{
    // Throws before ChangeFormat runs, so a value outside the format list leaves this item and any
    // cells untouched.
    CheckListIndex(value, CommonCellData().FormatStringsTable.FormatsCount());
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnXF(
            [value](TXFData &xf) {
                if (xf.FormatIndex == value)
                    return false;
                xf.FormatIndex = quint16(value);
                return true;
            },
            true);
    });
}

void TCustomXLSItem::SetFontBold(bool value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnFont([value](TFontData &font) { return Assign(font.Bold, value); });
    });
}

void TCustomXLSItem::SetFontItalic(bool value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnFont([value](TFontData &font) { return Assign(font.Italic, value); });
    });
}

void TCustomXLSItem::SetFontUnderline(bool value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnFont([value](TFontData &font) { return Assign(font.Underline, value); });
    });
}

void TCustomXLSItem::SetFontStrikeOut(bool value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnFont([value](TFontData &font) { return Assign(font.StrikeOut, value); });
    });
}

void TCustomXLSItem::SetFontUnderlineStyle(TXLFontUnderlineStyle value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnFont([value](TFontData &font) { return Assign(font.UnderlineStyle, value); });
    });
}

void TCustomXLSItem::SetFontSSStyle(TXLFontSSStyle value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnFont([value](TFontData &font) { return Assign(font.SSStyle, value); });
    });
}

void TCustomXLSItem::SetFontName(const QString &value)
{
    TFontData named;
    named.SetName(value);
    // A scratch TFontData gives the name exactly as SetName keeps it, including the length cut.
    // Setting the same over-long name again therefore compares equal and changes nothing.
    const QString name = named.NameText();
    ChangeFormat([name](TCustomXLSItem &item) {
        item.EditOwnFont([&name](TFontData &font) {
            if (font.NameText() == name)
                return false;
            font.SetName(name);
            return true;
        });
    });
}

void TCustomXLSItem::SetFontColorIndex(TXLColorIndex value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnFont([value](TFontData &font) { return Assign(font.ColorIndex, value); });
    });
}

TColor TCustomXLSItem::FontColorRGB() const
{
    return CommonCellData().Palette.XLSColorIndexToColorRGB(FontColorIndex());
}

void TCustomXLSItem::SetFontColorRGB(TColor value)
{
    // SetFontColorIndex stores the item only when the font changed. This call stores a temporary
    // item even when the nearest palette index was already set.
    SetFontColorIndex(CommonCellData().Palette.ColorToXLSColorIndex(value));
    ItemChanged();
}

void TCustomXLSItem::SetFontHeight(quint16 value)
{
    ChangeFormat([value](TCustomXLSItem &item) {
        item.EditOwnFont([value](TFontData &font) {
            if (font.Height == value)
                return false;
            font.Height = value;
            return true;
        });
    });
}

void TCustomXLSItem::SetXFTableIndex(qint32 value)
{
    // An equal index returns before the bounds check, so there is no exception and no store.
    if (value == m_xfIndex)
        return;
    // On an out-of-range value, m_xfIndex is untouched. This path skips ChangeFormat, so a row's
    // or column's cells keep their own index.
    CheckListIndex(value, CommonCellData().XFTable.Count());
    m_xfIndex = value;
    ItemChanged();
}

// ---- TCustomXLSItems -----------------------------------------------------------------

namespace {
constexpr quint32 itemBuckets = 0x1FFFF;
}

TCustomXLSItems::TCustomXLSItems(TSheetItemsOwner *sheet, PCommonWorkbookCellData commonCellData)
    : m_sheet(sheet),
      m_commonCellData(commonCellData),
      m_items(itemBuckets, [this](const TCustomXLSItem *item) { return ItemKey(*item); })
{
}

TCustomXLSItems::~TCustomXLSItems()
{
    // Each stored item is wrapped in a unique_ptr that frees it at the end of the loop body. The
    // temporary item is freed by m_tmpItem itself.
    for (qsizetype i = 0; i < m_items.Count(); ++i)
        std::unique_ptr<TCustomXLSItem> owned(m_items.Items(i));
}

void TCustomXLSItems::ItemChanged(TCustomXLSItem &item)
{
    // A stored item returns at once. While m_preventStoreItems is set, even the temporary item
    // stays out of the list.
    if (!m_preventStoreItems && !item.m_stored)
        StoreItem(item);
}

qsizetype TCustomXLSItems::IndexOfItem(const TCustomXLSItem &item)
{
    return m_items.IndexByKey(ItemKey(item));
}

void TCustomXLSItems::StoreItem(TCustomXLSItem &item)
{
    if (item.m_stored || m_tmpItem.get() != &item)
        return; // only the temporary item is ever outside the list
    // Ownership moves from m_tmpItem to the list. m_tmpItem is left empty, so a later
    // KeepTemporary no longer frees this item.
    m_items.Add(m_tmpItem.release());
    item.m_stored = true;
}

void TCustomXLSItems::RemoveStored(TCustomXLSItem &item)
{
    if (!item.m_stored)
        return;
    // The key is read while the item is alive, then the unique_ptr deletes it. The caller's
    // reference must not be used afterwards.
    m_items.RemoveItemByKey(ItemKey(item));
    std::unique_ptr<TCustomXLSItem> owned(&item);
}

void TCustomXLSItems::RemoveStoredWhere(const std::function<bool(const TCustomXLSItem &)> &remove)
{
    QList<TCustomXLSItem *> kept;
    std::vector<std::unique_ptr<TCustomXLSItem>> removed;
    // Removed items go into unique_ptrs and are deleted when the function returns, after the
    // rebuilt list no longer holds them.
    for (qsizetype i = 0; i < m_items.Count(); ++i) {
        TCustomXLSItem *item = m_items.Items(i);
        if (remove(*item))
            removed.emplace_back(item);
        else
            kept.append(item);
    }
    if (removed.empty())
        return;
    // One rebuild costs what a single removal does: every position moves at most once.
    m_items.Clear();
    // Re-adding files each kept item under its key again, in the original order.
    for (TCustomXLSItem *item : kept)
        m_items.Add(item);
}
