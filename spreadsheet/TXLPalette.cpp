/*
 * Maps colours between the library's 1-based colour indexes, a fixed standard table and each
 * workbook's own palette. Colours are held as 0x00BBGGRR: FromRGB converts the file-order 0xRRGGBB
 * constants to that layout, and ColorToRGB resolves system colours before any comparison or store.
 * The standard table is built at compile time. TXLPalette starts from that table's first 57
 * entries, and entries can then be replaced. Nearest-colour lookups on both go through NearestOf,
 * which measures Euclidean RGB distance and returns a 1-based index.
 */
#include "TXLPalette.h"

#include "XLSError.h"
#include "XLSMetrics.h"

#include <array>
#include <cmath>

namespace {

// The BIFF8 default palette (colour numbers 8..63) as 0xRRGGBB, in file order.
constexpr std::array<quint32, 56> defaultPaletteRGB = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

// Windows' standard system colours, COLOR_SCROLLBAR (0) to COLOR_MENUBAR (30), 0xRRGGBB.
constexpr std::array<quint32, 31> systemColorsRGB = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

constexpr TColor FromRGB(quint32 rgb)
{
    // Swaps the outer bytes, so 0xFF8000 becomes 0x0080FF.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

constexpr std::array<TColor, StandardColorCount> MakeStandardTable()
{
    // Positions 0..55 are filled from the 56 file-order colours; value-initialisation leaves the
    // rest at zero.
    std::array<TColor, StandardColorCount> table{};
    for (size_t i = 0; i < defaultPaletteRGB.size(); ++i)
        table[i] = FromRGB(defaultPaletteRGB[i]);
    return table; // entries 57 and 58 stay black
}

constexpr std::array<TColor, StandardColorCount> standardTable = MakeStandardTable();

int ColorDistance(TColor a, TColor b)
{
    const int dr = int(a & 0xFF) - int(b & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    // Black to white is sqrt(3 × 255²) ≈ 441.67, which rounds to 442.
    return int(XLSRound(std::sqrt(double(dr * dr + dg * dg + db * db))));
}

// The 1-based position of the nearest of count colours; the first of equals wins.
template <typename Colors>
TXLColorIndex NearestOf(const Colors &colors, qsizetype count, TColor color)
{
    // System colours are resolved first, so they compare by the colour they stand for.
    const TColor rgb = ColorToRGB(color);
    // This start is above any possible distance (at most 442), so the first colour always becomes
    // the best.
    int best = 16777215;
    qsizetype bestPosition = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const int distance = ColorDistance(rgb, colors[i]);
        if (distance < best) {
            best = distance;
            bestPosition = i;
        }
    }
    return TXLColorIndex(bestPosition + 1);
}

} // namespace

TColor ColorToRGB(TColor color)
{
    // Any top byte other than 0xFF marks a plain colour: 0x12345678 yields 0x345678.
    if ((color & 0xFF000000) != 0xFF000000)
        return color & 0x00FFFFFF;
    const quint32 number = color & 0xFF;
    // System colour numbers past the 31-entry table resolve to 0.
    return number < systemColorsRGB.size() ? FromRGB(systemColorsRGB[number]) : 0;
}

TColor StandardColorOfIndex(int index)
{
    // The high bit is ignored: 0x81 reads entry 1, and 0 or 59..127 give 0.
    const int entry = index & 0x7F;
    return entry >= 1 && entry <= StandardColorCount ? standardTable[entry - 1] : 0;
}

TXLColorIndex NearestStandardColorIndex(TColor color)
{
    return NearestOf(standardTable, StandardColorCount, color);
}

int ColorIndexToBIFF(int index)
{
    return (index & 0x7F) + 7;
}

TXLColorIndex BIFFToColorIndex(int biffColor)
{
    // Numbers 8..65 map back to 1..58, the inverse of ColorIndexToBIFF for those indexes; anything
    // else falls back to index 1.
    return biffColor >= 8 && biffColor <= 65 ? TXLColorIndex(biffColor - 7) : 1;
}

void TXLPalette::SetDefault()
{
    m_palette.clear();
    // Only 57 entries are copied; the last standard entry (index 58) is left out.
    for (int i = 0; i < StandardColorCount - 1; ++i)
        m_palette.append(standardTable[i]);
}

TColor TXLPalette::Colors(int position) const
{
    CheckListIndex(position, m_palette.size());
    return m_palette.at(position);
}

void TXLPalette::SetColors(int position, TColor color)
{
    CheckListIndex(position, m_palette.size());
    // The colour is stored after resolution, so a system colour is kept as its current RGB, not as
    // its system number.
    m_palette[position] = ColorToRGB(color);
}

TXLColorIndex TXLPalette::ColorToXLSColorIndex(TColor color) const
{
    return NearestOf(m_palette, m_palette.size(), color);
}

TColor TXLPalette::XLSColorIndexToColorRGB(TXLColorIndex index) const
{
    // The high bit is masked off, so both 0 and 128 give -1 and throw.
    const int position = (index & 0x7F) - 1;
    if (position < 0)
        throw EListError(position);
    // Index 58 and above have no entry among the 57 and read as white.
    return position < m_palette.size() ? m_palette.at(position) : 0x00FFFFFF;
}
