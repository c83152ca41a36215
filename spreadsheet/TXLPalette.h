#pragma once

// Colours: the library's colour index, the standard colour table and a workbook's
// palette, and how indexes map to the colour numbers of a file.

#include <QList>
#include <QtGlobal>

/// A colour as 0x00BBGGRR (red in the low byte). A value whose top byte is 0xFF is
/// a system colour (its low byte the system colour number), resolved by ColorToRGB.
using TColor = quint32;

/// The library's colour index, 1..58: index i is the file's colour number i + 7.
/// 57 is the automatic foreground (window text), 58 the automatic background
/// (window background).
using TXLColorIndex = quint8;

constexpr TXLColorIndex XLColorAutoForeground = 57;
constexpr TXLColorIndex XLColorAutoBackground = 58;
constexpr int StandardColorCount = 58;

/// The colour a system colour stands for (Windows' standard system colours: window
/// text black, window background white, ...); any other colour as it is.
TColor ColorToRGB(TColor color);

/// The standard colour table's entry (index and 0x7F): the default BIFF8 palette in
/// 1..56, black in 57 and 58; 0 for an entry outside 1..58. The table never changes:
/// a file's own colours go into its workbook's palette.
TColor StandardColorOfIndex(int index);
/// The standard entry nearest to color (ties to the lowest index).
TXLColorIndex NearestStandardColorIndex(TColor color);

/// The file's colour number of an index: (index and 0x7F) + 7.
int ColorIndexToBIFF(int index);
/// The index of a file's colour number: number - 7 for 8..65, else 1.
TXLColorIndex BIFFToColorIndex(int biffColor);

/// The colours of one workbook: 57 entries, position p holding the colour of index
/// p + 1. A file's PALETTE record replaces entries here, never in another workbook.
class TXLPalette
{
public:
    TXLPalette() { SetDefault(); }

    /// Back to the standard table's first 57 entries.
    void SetDefault();
    int ColorCount() const { return int(m_palette.size()); }
    /// The colour at a position; EListError outside 0..ColorCount-1.
    TColor Colors(int position) const;
    /// Replaces the colour at a position; EListError outside 0..ColorCount-1.
    void SetColors(int position, TColor color);

    /// The index of the entry nearest to color (ties to the lowest position).
    TXLColorIndex ColorToXLSColorIndex(TColor color) const;
    /// The colour of an index; EListError for 0. Indexes past the entries (58 and
    /// up) stand for the window background, white.
    TColor XLSColorIndexToColorRGB(TXLColorIndex index) const;

private:
    QList<TColor> m_palette;
};
