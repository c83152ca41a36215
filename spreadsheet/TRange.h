#pragma once

// Ranges of a sheet: rectangles of cells that carry a name or a merged flag and take
// values and formats for all their cells at once.

#include "RangeRects.h"
#include "TVirtualFontTable.h"
#include "TVirtualXFTable.h"
#include "XLSHyperlink.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TCell;
class TSheet;

/// Rectangles of one sheet's cells. Its setters set the cell property of the same
/// name on every cell of every rectangle, walked rectangle by rectangle, row by row
/// (cells are created as needed and stored when a setter stores them); a rectangle
/// whose last row or column lies before its first is passed over. Setters pass the
/// cells' errors on.
class TRange : public TRangeRects
{
public:
    explicit TRange(TSheet *sheet);
    /// A range of the rectangles of an A1 list ("A1:B2" and more joined by the
    /// library's list separator). Throws EXLSError EXLS_BADROWCOL for a piece that is
    /// no cell or area.
    static std::unique_ptr<TRange> CreateFromA1Ref(TSheet *sheet, const QString &rangeA1Ref);

    TSheet *Sheet() const { return m_sheet; }
    /// Empty for an unnamed range.
    QString Name() const { return m_name; }
    /// Throws EXLSError EXLS_INVALIDNAME ("Invalid range name: ...") for a name with a
    /// space, keeping the old one.
    void SetName(const QString &name);
    /// Takes a name as a file holds it, unchecked: programs' imports write names with
    /// blanks ("Excel_BuiltIn__FilterDatabase_1 1") that must read and save back.
    void SetNameAsRead(const QString &name) { m_name = name; }
    /// Changed by MergeCells and UnMergeCells.
    bool Merged() const { return m_merged; }
    /// Whether the range has no rectangle.
    bool Empty() const { return RectsCount() == 0; }

    /// Value, formula and hyperlink go to every cell, or to the first cell only (the
    /// top-left cell of the first rectangle) when the range is merged.
    void SetValue(const QVariant &value);
    void SetFormula(const QString &formula);
    void SetHyperlink(const QString &hyperlink);
    void SetHyperlinkType(TCellHyperlinkType type);

    void SetFillPatternBGColorIndex(TXLColorIndex value);
    void SetFillPatternFGColorIndex(TXLColorIndex value);
    void SetFillPatternBGColorRGB(TColor value);
    void SetFillPatternFGColorRGB(TColor value);
    void SetFillPattern(TXLPattern value);
    void SetHAlign(TCellHAlignment value);
    void SetVAlign(TCellVAlignment value);
    void SetWrap(bool value);
    void SetLocked(bool value);
    void SetRotation(quint8 value);
    void SetIndent(quint8 value);
    void SetFormatStringIndex(qsizetype value);
    void SetFontBold(bool value);
    void SetFontItalic(bool value);
    void SetFontUnderline(bool value);
    void SetFontStrikeOut(bool value);
    void SetFontUnderlineStyle(TXLFontUnderlineStyle value);
    void SetFontSSStyle(TXLFontSSStyle value);
    void SetFontName(const QString &value);
    void SetFontColorIndex(TXLColorIndex value);
    void SetFontColorRGB(TColor value);
    void SetFontHeight(quint16 value);

    /// Removes the range's stored cells; rectangles, name and merged flag stay.
    void Clear();
    /// Takes the source's name and merged flag and appends its rectangles.
    void AssignFrom(const TRange &source);
    /// Marks the range and all its cells merged.
    void MergeCells();
    void UnMergeCells();
    /// Gives the outer edges of each rectangle the style, then the colour.
    void BordersOutline(TXLColorIndex colorIndex, TXLBorderStyle style);
    /// The same with the palette entry nearest to the colour.
    void BordersOutlineRGB(TColor color, TXLBorderStyle style);
    /// Gives one edge of each rectangle (the cells along it) the style, then the
    /// colour; xlBorderAll is BordersOutline.
    void BordersEdge(TXLColorIndex colorIndex, TXLBorderStyle style, TCellBorderIndex edge);
    void BordersEdgeRGB(TColor color, TXLBorderStyle style, TCellBorderIndex edge);

private:
    /// Calls set on the cells walked; with firstOnly on the first cell alone.
    void ForEachCell(const std::function<void(TCell &)> &set, bool firstOnly = false);
    TXLColorIndex NearestColorIndex(TColor color) const;

    TSheet *m_sheet;
    QString m_name;
    bool m_merged = false;
};

/// The ranges of a sheet, owned.
class TRanges
{
public:
    explicit TRanges(TSheet *sheet) : m_sheet(sheet) {}
    TRanges(const TRanges &) = delete;
    TRanges &operator=(const TRanges &) = delete;

    /// Appends a new empty range of the sheet.
    TRange &Add();
    /// Appends the range of an A1 list; EXLSError EXLS_BADROWCOL for a bad one, adding
    /// nothing.
    TRange &AddFromA1Ref(const QString &rangeA1Ref);
    /// The range at index; EListError outside 0..RangesCount-1.
    TRange &Items(qsizetype index) const;
    qsizetype RangesCount() const { return qsizetype(m_items.size()); }
    TSheet *Sheet() const { return m_sheet; }

private:
    TSheet *m_sheet;
    std::vector<std::unique_ptr<TRange>> m_items;
};
