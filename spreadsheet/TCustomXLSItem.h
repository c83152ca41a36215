#pragma once

// The base of cells, rows and columns and of their collections: the formatting
// properties all three share, kept as an index into the workbook's interned XF table,
// and the temporary-item protocol of the collections.
//
// An item asked for at a position where none is stored is handed out as the
// collection's one temporary item. It joins the collection (ItemChanged) only when a
// value or a format other than the default is set on it, and it is freed by the next
// miss on the same collection: hold it only while nothing else reads that collection,
// or ask again (a stored item is then found). Callers never free items.

#include "TFormatStrings.h"
#include "TVirtualFontTable.h"
#include "TVirtualXFTable.h"
#include "TXLPalette.h"
#include "XLSContainers.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

enum TXLSProcessingState : quint8 {
    psNothing = 0,      ///< built in memory
    psReading = 1,      ///< being filled by the reader, which sets formats itself
    psDataFromFile = 2, ///< read from a file: format codes are the file's own
};

/// The formatting tables of one workbook, shared by its sheets' cells, rows and
/// columns. The workbook owns one for its life; collections keep its address.
struct TCommonWorkbookCellData
{
    TVirtualFontTable FontTable;
    TVirtualXFTable XFTable;
    TFormatStrings FormatStringsTable;
    TXLPalette Palette;
    TXLSProcessingState ProcessingState = psNothing;
};
using PCommonWorkbookCellData = TCommonWorkbookCellData *;

class TCells;
class TRows;
class TColumns;
class TCustomXLSItems;

/// What the collections of one sheet need of it: one another (cells inherit the
/// formats of rows and columns; rows and columns pass format changes to their cells).
class TSheetItemsOwner
{
public:
    virtual TCells &Cells() = 0;
    virtual TRows &Rows() = 0;
    virtual TColumns &Columns() = 0;

protected:
    ~TSheetItemsOwner() = default;
};

/// A cell, row or column. Every format property reads the item's current XF record
/// (and its font); every setter loads that record, changes one field and interns it
/// again, so items that look alike share one record. A setter that finds the value
/// already there changes nothing. Setting a value other than the default stores a
/// temporary item; setting the default back changes a stored item's format only.
class TCustomXLSItem
{
public:
    virtual ~TCustomXLSItem() = default;
    TCustomXLSItem(const TCustomXLSItem &) = delete;
    TCustomXLSItem &operator=(const TCustomXLSItem &) = delete;

    /// Whether the item belongs to its collection (false for the temporary item).
    bool Stored() const { return m_stored; }
    TCustomXLSItems &Owner() const { return *m_owner; }
    TCommonWorkbookCellData &CommonCellData() const;

    TXLColorIndex FillPatternBGColorIndex() const { return XF().BgColor; }
    void SetFillPatternBGColorIndex(TXLColorIndex value);
    TXLColorIndex FillPatternFGColorIndex() const { return XF().FgColor; }
    void SetFillPatternFGColorIndex(TXLColorIndex value);
    /// The palette colour of the index (0x00BBGGRR).
    TColor FillPatternBGColorRGB() const;
    /// Sets the nearest palette entry.
    void SetFillPatternBGColorRGB(TColor value);
    TColor FillPatternFGColorRGB() const;
    void SetFillPatternFGColorRGB(TColor value);
    TXLPattern FillPattern() const { return XF().FillPattern; }
    void SetFillPattern(TXLPattern value);
    TCellHAlignment HAlign() const { return XF().HAlign; }
    void SetHAlign(TCellHAlignment value);
    TCellVAlignment VAlign() const { return XF().VAlign; }
    void SetVAlign(TCellVAlignment value);
    /// Part of a merged area; a row or column sets only its own flag.
    bool Merged() const { return XF().Merge; }
    void SetMerged(bool value);
    bool Wrap() const { return XF().Wrap; }
    void SetWrap(bool value);
    quint8 Rotation() const { return XF().Rotation; }
    void SetRotation(quint8 value);
    quint8 Indent() const { return XF().Indent; }
    /// Values above 15 are kept as 15.
    void SetIndent(quint8 value);
    /// A row or column sets only its own flag.
    bool Locked() const { return XF().Locked; }
    void SetLocked(bool value);

    /// The colour index of an edge; 58 for xlBorderAll.
    TXLColorIndex GetBorderColorIndex(TCellBorderIndex edge) const;
    TColor GetBorderColorRGB(TCellBorderIndex edge) const;
    /// The style of an edge; bsNone for xlBorderAll.
    TXLBorderStyle GetBorderStyle(TCellBorderIndex edge) const;
    /// Sets one edge's colour, or all four for xlBorderAll; stores the item always.
    void SetBorderColorIndex(TCellBorderIndex edge, TXLColorIndex index);
    void SetBorderColorRGB(TCellBorderIndex edge, TColor color);
    /// Sets one edge's style, or all four; an edge still in the automatic background
    /// colour takes the automatic foreground, so that the border shows. Stores the
    /// item always.
    void SetBorderStyle(TCellBorderIndex edge, TXLBorderStyle style);

    /// Position in the workbook's number formats (0 "General", 13 "mm/dd/yy").
    qsizetype FormatStringIndex() const;
    /// EListError ("List index (n) out of bounds") outside the list, nothing changed.
    void SetFormatStringIndex(qsizetype value);

    bool FontBold() const { return Font().Bold; }
    void SetFontBold(bool value);
    bool FontItalic() const { return Font().Italic; }
    void SetFontItalic(bool value);
    bool FontUnderline() const { return Font().Underline; }
    void SetFontUnderline(bool value);
    bool FontStrikeOut() const { return Font().StrikeOut; }
    void SetFontStrikeOut(bool value);
    TXLFontUnderlineStyle FontUnderlineStyle() const { return Font().UnderlineStyle; }
    void SetFontUnderlineStyle(TXLFontUnderlineStyle value);
    TXLFontSSStyle FontSSStyle() const { return Font().SSStyle; }
    void SetFontSSStyle(TXLFontSSStyle value);
    QString FontName() const { return Font().NameText(); }
    /// Compared case-sensitively; cut to 99 characters.
    void SetFontName(const QString &value);
    TXLColorIndex FontColorIndex() const { return Font().ColorIndex; }
    void SetFontColorIndex(TXLColorIndex value);
    TColor FontColorRGB() const;
    /// Sets the nearest palette entry and stores the item.
    void SetFontColorRGB(TColor value);
    /// Points.
    quint16 FontHeight() const { return Font().Height; }
    void SetFontHeight(quint16 value);
    qsizetype FontTableIndex() const { return XF().FontIndex; }

    /// The item's entry in the XF table.
    qint32 XFTableIndex() const { return m_xfIndex; }
    /// Takes another entry and stores the item, when it differs.
    void SetXFTableIndex(qint32 value);
    qint32 FormatIndex() const { return m_xfIndex; }
    void SetFormatIndex(qint32 value) { SetXFTableIndex(value); }

protected:
    explicit TCustomXLSItem(TCustomXLSItems *owner);

    using TFormatChange = std::function<void(TCustomXLSItem &)>;
    /// Passes a format change on to the items that follow this one's format: a row's
    /// or column's stored cells. Nothing for a cell.
    virtual void PropagateFormatChange(const TFormatChange &change);
    /// Stores the item in its collection (unless the collection holds stores back).
    void ItemChanged();
    TXFData XF() const;
    TFontData Font() const;
    /// Takes the XF index as it stands, storing nothing (new items, copies).
    void SetXFIndexQuietly(qint32 value) { m_xfIndex = value; }

private:
    friend class TCustomXLSItems;

    template <typename Change>
    void ChangeFormat(Change change);
    template <typename Edit>
    void EditOwnXF(Edit edit, bool storesItem);
    template <typename Edit>
    void EditOwnFont(Edit edit);

    TCustomXLSItems *m_owner;
    qint32 m_xfIndex;
    bool m_stored = false;
};

/// A collection of stored items in insertion order, found by key through a hash table
/// that starts at 131,071 buckets and doubles as it fills, and its one temporary item.
/// It owns them all.
class TCustomXLSItems
{
public:
    virtual ~TCustomXLSItems();
    TCustomXLSItems(const TCustomXLSItems &) = delete;
    TCustomXLSItems &operator=(const TCustomXLSItems &) = delete;

    /// Stored items.
    qsizetype Count() const { return m_items.Count(); }
    /// The stored item at a position in insertion order; EListError outside.
    TCustomXLSItem &ItemByIndex(qsizetype index) const { return *m_items.Items(index); }
    /// Stores item when it is not yet stored, unless stores are held back.
    void ItemChanged(TCustomXLSItem &item);
    /// The key an item is found by.
    virtual QByteArray ItemKey(const TCustomXLSItem &item) const = 0;
    /// The position of the stored item with the item's key; -1 when none.
    qsizetype IndexOfItem(const TCustomXLSItem &item);
    /// Appends the temporary item to the stored ones.
    void StoreItem(TCustomXLSItem &item);
    /// Makes room for count stored items in all (a hint: storing more still works).
    void ReserveItems(qsizetype count) { m_items.Reserve(count); }

    /// While set, ItemChanged stores nothing (a new cell taking over formats).
    bool PreventStoreItems() const { return m_preventStoreItems; }
    void SetPreventStoreItems(bool value) { m_preventStoreItems = value; }

    TSheetItemsOwner &Sheet() const { return *m_sheet; }
    TCommonWorkbookCellData &CommonCellData() const { return *m_commonCellData; }

protected:
    TCustomXLSItems(TSheetItemsOwner *sheet, PCommonWorkbookCellData commonCellData);

    /// The stored item of a key; nullptr when none.
    TCustomXLSItem *FindByKey(const QByteArray &key) { return m_items.ItemByKey(key); }
    /// Makes item the temporary item; the previous one is freed.
    template <typename T>
    T &KeepTemporary(std::unique_ptr<T> item)
    {
        T &kept = *item;
        m_tmpItem = std::move(item);
        return kept;
    }
    /// Takes a stored item out and frees it; the temporary item is left alone.
    void RemoveStored(TCustomXLSItem &item);
    /// Takes every stored item for which remove answers true out, keeping the order
    /// of the others, and frees them.
    void RemoveStoredWhere(const std::function<bool(const TCustomXLSItem &)> &remove);
    /// Refiles the stored item at index after its key changed from oldKey.
    void StoredKeyChanged(qsizetype index, const QByteArray &oldKey) { m_items.ItemKeyChanged(index, oldKey); }

private:
    TSheetItemsOwner *m_sheet;
    PCommonWorkbookCellData m_commonCellData;
    THashedList<TCustomXLSItem> m_items; // owns what it points at
    std::unique_ptr<TCustomXLSItem> m_tmpItem;
    bool m_preventStoreItems = false;
};
