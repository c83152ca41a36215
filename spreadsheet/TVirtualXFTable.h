#pragma once

// The workbook's cell formats (XF records): interned by their bytes like fonts, and
// the XF record body.

#include "TVirtualRecordTable.h"
#include "TXLPalette.h"

#include <QByteArray>

#include <cstddef>

enum TCellHAlignment : quint8 {
    xlHAlignGeneral = 0,
    xlHAlignLeft,
    xlHAlignCenter,
    xlHAlignRight,
    xlHAlignFill,
    xlHAlignJustify,
    xlHAlignCenterAcrossSelection,
};

enum TCellVAlignment : quint8 {
    xlVAlignTop = 0,
    xlVAlignCenter,
    xlVAlignBottom,
    xlVAlignJustify,
};

/// The file's fill pattern numbers.
enum TXLPattern : quint8 {
    xlPatternNone = 0,
    xlPatternSolid,
    xlPatternGray50,
    xlPatternGray75,
    xlPatternGray25,
    xlPatternHorizontal,
    xlPatternVertical,
    xlPatternDown,
    xlPatternUp,
    xlPatternCrissCross,
    xlPatternChecker,
    xlPatternLightHorizontal,
    xlPatternLightVertical,
    xlPatternLightDown,
    xlPatternLightUp,
    xlPatternGrid,
    xlPatternSemiGray75,
    xlPatternGray16,
    xlPatternGray8,
};

enum TXLBorderStyle : quint8 {
    bsNone = 0,
    bsThin,
    bsMedium,
    bsDashed,
    bsDotted,
    bsThick,
    bsDouble,
    bsHair,
    bsMediumDashed,
    bsDashDot,
    bsMediumDashDot,
    bsDashDotDot,
    bsMediumDashDotDot,
    bsSlantedDashDot,
};

/// An edge of a cell for the border setters; xlBorderAll sets all four.
enum TCellBorderIndex : quint8 {
    xlBorderLeft = 0,
    xlBorderRight,
    xlBorderTop,
    xlBorderBottom,
    xlBorderAll,
};

#pragma pack(push, 1)
/// One cell format. The table's key is exactly these 23 bytes. A default-made record
/// is the default format: font 0, "General", bottom-aligned, no fill, automatic
/// colours, no borders, locked.
struct TXFData
{
    quint16 FontIndex = 0;
    quint16 FormatIndex = 0; ///< position in the workbook's number formats
    TCellHAlignment HAlign = xlHAlignGeneral;
    TCellVAlignment VAlign = xlVAlignBottom;
    quint8 Rotation = 0; ///< the file's rotation value
    bool Wrap = false;
    TXLPattern FillPattern = xlPatternNone;
    TXLColorIndex FgColor = XLColorAutoForeground;
    TXLColorIndex BgColor = XLColorAutoBackground;
    bool Merge = false;
    quint8 Indent = 0;
    TXLColorIndex LeftBorderColor = XLColorAutoBackground;
    TXLColorIndex RightBorderColor = XLColorAutoBackground;
    TXLColorIndex TopBorderColor = XLColorAutoBackground;
    TXLColorIndex BottomBorderColor = XLColorAutoBackground;
    TXLBorderStyle LeftBorderStyle = bsNone;
    TXLBorderStyle RightBorderStyle = bsNone;
    TXLBorderStyle TopBorderStyle = bsNone;
    TXLBorderStyle BottomBorderStyle = bsNone;
    bool StyleXF = false; ///< a style record rather than a cell's
    bool Locked = true;

    QByteArray Key() const { return RecordKey(*this); }
    /// The record of a key; a key of another size gives the default format.
    static TXFData FromKey(const QByteArray &key) { return RecordFromKey<TXFData>(key); }
};
#pragma pack(pop)
static_assert(sizeof(TXFData) == 23, "the XF key is the packed record");

using PXFData = TXFData *;

/// Every distinct cell format of a workbook once, changed by load, modify, save like
/// the font table. A fresh table holds the default format at index 0, its DefaultIndex.
class TVirtualXFTable : public TVirtualRecordTable<TXFData>
{
public:
    /// The format at index, into the working buffer; EListError outside the table.
    PXFData LoadXFToBuffer(qsizetype index) { return LoadToBuffer(index); }
    /// After a file was read: DefaultIndex becomes the entry equal to the default
    /// format, which is added when the table lacks it.
    void UpdateDefaultIndex();
    qsizetype DefaultIndex() const { return m_defaultIndex; }
    /// The number format of the entry at index, without a copy of the entry (a cell
    /// shown asks for it every time); EListError outside the table.
    quint16 FormatIndexOf(qsizetype index) const
    {
        return FieldAt<quint16>(index, offsetof(TXFData, FormatIndex), TXFData().FormatIndex);
    }

private:
    qsizetype m_defaultIndex = 0;
};

/// The 20-byte XF record body. The caller has put the file's font index and format
/// number into FontIndex and FormatIndex. An edge without a style carries colour 0.
QByteArray XFDataToRecord(const TXFData &xf);
/// The format of an XF record body; FontIndex and FormatIndex as the file has them,
/// Merge always false (merged areas have records of their own). A short body is read
/// as if padded with zero bytes.
TXFData RecordToXFData(const QByteArray &body);

/// Whether a format changes nothing a cell shows but font, alignment and colours:
/// "General", no wrap, no merge, no fill, no indent, locked, no borders.
bool IsPlainXF(const TXFData &xf);
