#pragma once

// The workbook's font table: font records interned by their bytes, the FONT record
// body, and measuring text drawn in a font of the table.

#include "TXLPalette.h"
#include "XLSContainers.h"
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
    QByteArray Key() const;
    /// The record of a key; a key of another size gives the default font.
    static TFontData FromKey(const QByteArray &key);
};
#pragma pack(pop)
static_assert(sizeof(TFontData) == 209, "the font key is the packed record");

using PFontData = TFontData *;

/// Every distinct font of a workbook once; a font's position is its index. Fonts are
/// changed by load, modify, save: load an entry into the single working buffer,
/// change fields through the pointer answered, save to get the index of the result.
class TVirtualFontTable
{
public:
    /// A table holding the default font at index 0.
    TVirtualFontTable();
    TVirtualFontTable(const TVirtualFontTable &) = delete;
    TVirtualFontTable &operator=(const TVirtualFontTable &) = delete;

    qsizetype Count() const { return m_dataTable.Count(); }
    /// Empties the table, entry 0 included, and resets the buffer.
    void Clear();
    /// The font at index, into the buffer; EListError outside the table.
    PFontData LoadFontToBuffer(qsizetype index);
    /// The buffer reset to the default font, not loaded from any entry.
    PFontData ClearBuffer();
    /// The index of the buffer's font: the entry it was loaded from when unchanged,
    /// else an equal entry or a new one at the end. Entries are never removed.
    qsizetype SaveChangedBuffer();
    /// Appends the buffer as a new entry even when an equal one exists (a file's
    /// fonts keep their positions).
    qsizetype SaveChangedBufferWithDuplicates();
    /// A copy of the font at index, the buffer untouched; EListError outside.
    TFontData Items(qsizetype index) const;

private:
    TVirtualDataTable m_dataTable;
    TFontData m_fontData;
    QByteArray m_buffer; // the key the buffer was loaded from; empty after ClearBuffer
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
