#pragma once

// The workbook's font table: font records interned by their bytes, the FONT record
// body, and measuring text drawn in a font of the table.

#include "TVirtualRecordTable.h"
#include "TXLPalette.h"
#include "XLSMetrics.h"

#include <QByteArray>
#include <QSize>
#include <QString>

enum TXLFontUnderlineStyle : quint8 {
    xlFontUnderlineNone = 0,
    xlFontUnderlineSingle = 1,
    xlFontUnderlineDouble = 2,
    xlFontUnderlineSingleAcc = 3,
    xlFontUnderlineDoubleAcc = 4,
};

enum TXLFontSSStyle : quint8 {
    xlFontSSNone = 0,
    xlFontSSSuper = 1,
    xlFontSSSub = 2,
};

/// The longest face name a font record holds; longer names are cut.
constexpr int FontNameMaxLength = 99;

#pragma pack(push, 1)
/// One font. The table's key is exactly these 209 bytes, so two fonts are one entry
/// when every field and the name, unit for unit, are equal. A default-made record is
/// the default font: Arial 10, automatic colour, no styles.
struct TFontData
{
    bool Bold = false;
    bool Italic = false;
    bool Underline = false; ///< underlined at all
    bool StrikeOut = false;
    TXLFontUnderlineStyle UnderlineStyle = xlFontUnderlineNone;
    TXLFontSSStyle SSStyle = xlFontSSNone;
    TXLColorIndex ColorIndex = XLColorAutoForeground;
    quint16 Height = 10; ///< points
    char16_t Name[FontNameMaxLength + 1] = {u'A', u'r', u'i', u'a', u'l'}; ///< zero-filled after the name

    /// The name up to its first zero unit.
    QString NameText() const;
    /// Zero-fills the name area and copies name in, cut to 99 units (never between
    /// the two halves of a surrogate pair).
    void SetName(const QString &name);

    /// The record's bytes, the table's key.
    QByteArray Key() const { return RecordKey(*this); }
    /// The record of a key; a key of another size gives the default font.
    static TFontData FromKey(const QByteArray &key) { return RecordFromKey<TFontData>(key); }
};
#pragma pack(pop)
static_assert(sizeof(TFontData) == 209, "the font key is the packed record");

using PFontData = TFontData *;

/// Every distinct font of a workbook once; a font's position is its index. A fresh
/// table holds the default font at index 0.
class TVirtualFontTable : public TVirtualRecordTable<TFontData>
{
public:
    /// The font at index, into the working buffer; EListError outside the table.
    PFontData LoadFontToBuffer(qsizetype index) { return LoadToBuffer(index); }
};

/// The FONT record body of a font: height in twentieths, options, colour number,
/// weight, escapement, underline, family 0, character set 1, and the name in UTF-16.
QByteArray FontDataToRecord(const TFontData &font);
/// The font of a FONT record body, from the default font; a short body leaves the
/// fields it lacks at their defaults, a long name is cut to 99 units.
TFontData RecordToFontData(const QByteArray &body);

/// The screen font a font record is drawn with at the screen's resolution.
TScreenFont ScreenFontOf(const TFontData &font);
/// Width and height in screen pixels of text in the table's font at fontIndex; an
/// empty text measures 0 x 0. EListError for an index outside the table.
QSize MeasureText(const QString &text, qsizetype fontIndex, const TVirtualFontTable &fonts);
