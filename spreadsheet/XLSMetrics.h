#pragma once

// The screen facts behind column widths and row heights, the text measurer that
// column auto-fit and rich texts use, and the library's one rounding rule.

#include <QSize>
#include <QString>

#include <cmath>
#include <memory>

/// Rounds to the nearest integer, a half to the even neighbour (2.5 gives 2, 3.5
/// gives 4): every rounding of the library follows this rule (nearbyint follows the
/// current rounding mode, which is to nearest, ties to even).
inline qint64 XLSRound(double value)
{
    return qint64(std::nearbyint(value));
}

/// The sizes that depend on the screen's vertical pixels per logical inch. A screen
/// of exactly 96 has one set, every other screen the other.
struct TScreenMetrics
{
    int PixelsPerInch = 96;
    int CharWidthPx = 7;             ///< width of one character unit of a column
    int ColumnPaddingPx = 5;         ///< added to a column from one character on
    double NarrowColumnFactor = 0.0834; ///< characters per pixel up to 11 pixels
    double PointsPerPixel = 0.75;
    int DefaultColumnWidthPx = 64;
    int DefaultRowHeightPx = 17;
    int DefaultCommentWidthPx = 128;  ///< a new comment: two default columns
    int DefaultCommentHeightPx = 75;  ///< five default rows less 10 pixels

    static TScreenMetrics ForPixelsPerInch(int pixelsPerInch);
};

/// A font as the screen draws it: face name, em height in pixels and styles.
struct TScreenFont
{
    QString Name;
    int PixelHeight = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    friend bool operator==(const TScreenFont &, const TScreenFont &) = default;
};

/// Where the library learns the screen's resolution and the size of drawn text.
/// The process holds one (XLSTextMeasurer); a program or test may put another in.
class TTextMeasurer
{
public:
    virtual ~TTextMeasurer() = default;
    /// The screen's vertical pixels per logical inch.
    virtual int PixelsPerInch() const = 0;
    /// Width (the advance of the whole text) and line height of text drawn in font,
    /// in pixels.
    virtual QSize TextExtent(const QString &text, const TScreenFont &font) const = 0;
};

/// Measures without a screen: the screen counts as 96 pixels per inch and a text as
/// half an em per character and 1.15 em high; says so once, as a warning.
class TEstimatedTextMeasurer : public TTextMeasurer
{
public:
    int PixelsPerInch() const override;
    QSize TextExtent(const QString &text, const TScreenFont &font) const override;
};

/// Measures with Qt's font metrics on the primary screen; fontconfig stands in the
/// metric-compatible Liberation fonts for Arial, Times New Roman and Courier New.
/// Fonts need a QGuiApplication: without one it estimates as TEstimatedTextMeasurer.
/// (XLSMetricsQt.cpp: the library's one user of Qt's GUI module.)
class TQtTextMeasurer : public TTextMeasurer
{
public:
    int PixelsPerInch() const override;
    QSize TextExtent(const QString &text, const TScreenFont &font) const override;
};

/// The measurer the process starts with: a TQtTextMeasurer. A program that never
/// has a screen may define this function in a source of its own, answering a
/// TEstimatedTextMeasurer: the library's definition is then not linked in, and Qt's
/// GUI module with its libraries is not loaded (a second of start-up on a busy machine).
std::unique_ptr<TTextMeasurer> MakeProcessTextMeasurer();

/// The process's measurer: MakeProcessTextMeasurer()'s until another is set.
TTextMeasurer &XLSTextMeasurer();
/// Puts measurer in place of the process's one and answers the previous one; the
/// screen metrics are taken again from the new measurer's resolution.
std::unique_ptr<TTextMeasurer> SetXLSTextMeasurer(std::unique_ptr<TTextMeasurer> measurer);
/// The process's screen metrics, taken from the measurer on first use.
const TScreenMetrics &XLSScreenMetrics();

// Conversions between a column's width in characters, pixels and the file's 1/256
// character units, and between pixels and points. All use XLSScreenMetrics().

double PixelsToChars(double pixels);
double CharsToPixels(double chars);
/// The width stored in a file: 1/256 of a character.
int CharsToColumnWidth(double chars);
double ColumnWidthToChars(int width);
double PixelsToPoints(double pixels);
double PointsToPixels(double points);
