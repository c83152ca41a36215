/*
 * Converts a cell format to and from the 20-byte XF record body and keeps the table's default
 * index. XFDataToRecord packs fields into little-endian words at fixed offsets; RecordToXFData
 * reads the same offsets back and clamps each enumerated field to its enum's range. Both swap the
 * fill colours for a solid pattern, so a round trip returns the colours it was given.
 */
#include "TVirtualXFTable.h"

#include <QtEndian>

void TVirtualXFTable::UpdateDefaultIndex()
{
    // Find compares all 23 bytes, so only an entry equal in every field, StyleXF and colours
    // included, counts as the default.
    m_defaultIndex = Find(TXFData());
    if (m_defaultIndex < 0) {
        // The reset matters because the buffer may still hold a record loaded earlier; saving
        // without it would intern that record instead of the default.
        ClearBuffer();
        m_defaultIndex = SaveChangedBuffer();
    }
}

namespace {

quint32 EdgeColor(TXLBorderStyle style, TXLColorIndex color)
{
    // The 0x7F mask keeps the colour inside its 7-bit field so it cannot spill into the next
    // edge's bits.
    return style == bsNone ? 0 : quint32(ColorIndexToBIFF(color)) & 0x7F;
}

quint32 Bits(quint32 value, int shift, quint32 mask)
{
    return (value >> shift) & mask;
}

} // namespace

QByteArray XFDataToRecord(const TXFData &xf)
{
    QByteArray body(20, '\0');
    char *p = body.data();
    qToLittleEndian<quint16>(xf.FontIndex, p);
    qToLittleEndian<quint16>(xf.FormatIndex, p + 2);
    // Bit 0x0001 is the lock; a style record sets 0xFFF4, which includes the 0x0004 flag the
    // reader tests.
    qToLittleEndian<quint16>(quint16((xf.Locked ? 0x0001 : 0) | (xf.StyleXF ? 0xFFF4 : 0)), p + 4);
    // Example: centred (2), wrapped, bottom-aligned (2), rotation 0 gives 2 | 0x08 | 0x20 =
    // 0x002A.
    qToLittleEndian<quint16>(quint16((xf.HAlign & 0x07) | (xf.Wrap ? 0x08 : 0) | ((xf.VAlign & 0x07) << 4)
                                     | (xf.Rotation << 8)),
                             p + 6);
    qToLittleEndian<quint16>(quint16((xf.Indent & 0x0F) | (xf.Merge ? 0x20 : 0) | 0x0400), p + 8);
    qToLittleEndian<quint16>(quint16((xf.LeftBorderStyle & 0x0F) | ((xf.RightBorderStyle & 0x0F) << 4)
                                     | ((xf.TopBorderStyle & 0x0F) << 8) | ((xf.BottomBorderStyle & 0x0F) << 12)),
                             p + 10);
    // Left and right take bits 0-6 and 7-13 of the word at offset 12, top and bottom bits 16-22
    // and 23-29, so top and bottom lie in bytes 14 and 15.
    const quint32 colors = EdgeColor(xf.LeftBorderStyle, xf.LeftBorderColor)
        | (EdgeColor(xf.RightBorderStyle, xf.RightBorderColor) << 7)
        | (EdgeColor(xf.TopBorderStyle, xf.TopBorderColor) << 16)
        | (EdgeColor(xf.BottomBorderStyle, xf.BottomBorderColor) << 23);
    qToLittleEndian<quint32>(colors, p + 12);
    // The pattern shares its double word with the top and bottom colours.
    const quint32 patternWord = qFromLittleEndian<quint32>(p + 14) | (quint32(xf.FillPattern & 0x3F) << 26);
    qToLittleEndian<quint32>(patternWord, p + 14);
    // A solid fill shows its pattern colour: the library keeps that in BgColor.
    const bool solid = xf.FillPattern == xlPatternSolid;
    const quint32 patternColor = quint32(ColorIndexToBIFF(solid ? xf.BgColor : xf.FgColor)) & 0x7F;
    const quint32 patternBack = quint32(ColorIndexToBIFF(solid ? xf.FgColor : xf.BgColor)) & 0x7F;
    qToLittleEndian<quint16>(quint16(patternColor | (patternBack << 7)), p + 18);
    return body;
}

TXFData RecordToXFData(const QByteArray &body)
{
    // left(20) drops bytes past the body and resize pads a short one with zeros, so every read
    // below stays inside 20 bytes.
    QByteArray padded = body.left(20);
    padded.resize(20, '\0');
    const char *p = padded.constData();
    TXFData xf;
    xf.FontIndex = qFromLittleEndian<quint16>(p);
    xf.FormatIndex = qFromLittleEndian<quint16>(p + 2);
    const quint16 protection = qFromLittleEndian<quint16>(p + 4);
    xf.Locked = (protection & 0x0001) != 0;
    xf.StyleXF = (protection & 0x0004) != 0;
    const quint16 alignment = qFromLittleEndian<quint16>(p + 6);
    // Values past the last enumerator are clamped to it: a horizontal alignment of 7 reads as
    // centre across selection (6); borders and patterns are clamped the same way.
    xf.HAlign = TCellHAlignment(std::min<quint32>(Bits(alignment, 0, 0x07), xlHAlignCenterAcrossSelection));
    xf.Wrap = (alignment & 0x08) != 0;
    xf.VAlign = TCellVAlignment(std::min<quint32>(Bits(alignment, 4, 0x07), xlVAlignJustify));
    xf.Rotation = quint8(alignment >> 8);
    xf.Indent = quint8(qFromLittleEndian<quint16>(p + 8) & 0x0F);
    xf.Merge = false;
    const quint16 styles = qFromLittleEndian<quint16>(p + 10);
    const auto style = [](quint32 value) { return TXLBorderStyle(std::min<quint32>(value, bsSlantedDashDot)); };
    xf.LeftBorderStyle = style(Bits(styles, 0, 0x0F));
    xf.RightBorderStyle = style(Bits(styles, 4, 0x0F));
    xf.TopBorderStyle = style(Bits(styles, 8, 0x0F));
    xf.BottomBorderStyle = style(Bits(styles, 12, 0x0F));
    const quint32 colors = qFromLittleEndian<quint32>(p + 12);
    xf.LeftBorderColor = BIFFToColorIndex(int(Bits(colors, 0, 0x7F)));
    xf.RightBorderColor = BIFFToColorIndex(int(Bits(colors, 7, 0x7F)));
    xf.TopBorderColor = BIFFToColorIndex(int(Bits(colors, 16, 0x7F)));
    xf.BottomBorderColor = BIFFToColorIndex(int(Bits(colors, 23, 0x7F)));
    xf.FillPattern = TXLPattern(std::min<quint32>(Bits(qFromLittleEndian<quint32>(p + 14), 26, 0x3F), xlPatternGray8));
    const quint16 fill = qFromLittleEndian<quint16>(p + 18);
    const TXLColorIndex patternColor = BIFFToColorIndex(int(Bits(fill, 0, 0x7F)));
    const TXLColorIndex patternBack = BIFFToColorIndex(int(Bits(fill, 7, 0x7F)));
    const bool solid = xf.FillPattern == xlPatternSolid;
    // The swap mirrors XFDataToRecord, so a solid fill written with its colour in BgColor reads
    // back into BgColor.
    xf.FgColor = solid ? patternBack : patternColor;
    xf.BgColor = solid ? patternColor : patternBack;
    return xf;
}

bool IsPlainXF(const TXFData &xf)
{
    // Font, alignment, rotation, colours and StyleXF are not compared; Locked must be true, as it
    // is in the default format.
    return xf.FormatIndex == 0 && !xf.Wrap && !xf.Merge && xf.FillPattern == xlPatternNone && xf.Indent == 0
        && xf.Locked && xf.LeftBorderStyle == bsNone && xf.RightBorderStyle == bsNone && xf.TopBorderStyle == bsNone
        && xf.BottomBorderStyle == bsNone;
}
