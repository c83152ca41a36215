#pragma once

// Rich text: the formatting runs of a cell's or comment's text, kept as one text
// beside it, a sequence of runs
//     From "-" To "(" Key ":" Value ";" ... ")" ";"
// with 1-based inclusive character positions and the keys "style:" (letters b, i, u),
// "color:" (hexadecimal 0xBBGGRR, "$" optional), "size:" (points), "font:" (face
// name) and "script:" ("sub" or "super"). Keys a run leaves out keep the base font's
// value: "1-3(style:b;color:0000FF;size:10;font:Arial;);" makes characters 1 to 3
// bold red Arial 10. Fonts are looked up and added in the workbook's font table,
// colours matched against the workbook's palette.

#include "TVirtualFontTable.h"

#include <QByteArray>
#include <QList>
#include <QString>

/// One run: its characters and the text after its "(" (the closing ")" included).
struct TRichRun
{
    int From = 0;
    int To = 0;
    QString Block;
};

/// The runs of a rich format in text order. Throws std::invalid_argument when a
/// position is not an integer.
QList<TRichRun> ParseRichFormat(const QString &richFormat);

/// The index of baseFont changed by a run's block (added to the table when new);
/// baseFont itself when the block names no key. Throws std::invalid_argument for a
/// size or colour that is not a number.
qsizetype RichBlockToFont(const QString &block, qsizetype baseFont, TVirtualFontTable &fonts,
                          const TXLPalette &palette);
/// The run that gives characters from..to the font at fontIndex; empty for an index
/// outside the table.
QString FontToRichRun(int from, int to, qsizetype fontIndex, const TVirtualFontTable &fonts,
                      const TXLPalette &palette);

/// The formatting runs of a shared string: for each run a 4-byte entry (first
/// character, 0-based; font) and one returning to the base font after its last
/// character. Font indexes above 3 are raised by one, as a file numbers them.
QByteArray RichFormatToSSTRuns(const QString &richFormat, qsizetype baseFont, TVirtualFontTable &fonts,
                               const TXLPalette &palette);
/// The same runs as a comment's text runs, 8 bytes each; a return to the base font is
/// left out when the next run starts right there.
QByteArray RichFormatToTXORuns(const QString &richFormat, qsizetype baseFont, TVirtualFontTable &fonts,
                               const TXLPalette &palette);

/// The pixel width a column needs for text drawn with its runs at a rotation (the
/// file's value: 0..90 degrees counterclockwise, 91..180 clockwise by value - 90,
/// 255 stacked); at least 12 for a text that is not empty, 0 for an empty one.
int MeasureRichText(const QString &text, int rotation, const QString &richFormat, qsizetype baseFont,
                    TVirtualFontTable &fonts, const TXLPalette &palette);

/// The same runs with offset added to every position (text put before or after).
QString ShiftRichFormat(const QString &richFormat, int offset);
