/*
 * Holds the process's one text measurer and the screen metrics taken from its resolution in a
 * function-local static, and converts column widths and sizes through those metrics. The metrics
 * are built on first use and dropped whenever SetXLSTextMeasurer installs another measurer, so
 * every conversion follows the current measurer's pixels per inch.
 */
#include "XLSMetrics.h"

#include <QtDebug>

#include <cmath>

TScreenMetrics TScreenMetrics::ForPixelsPerInch(int pixelsPerInch)
{
    TScreenMetrics metrics;
    metrics.PixelsPerInch = pixelsPerInch;
    // Any resolution but exactly 96 gets the second set: 120 and 144 both get 9-pixel characters
    // and 80 x 22 defaults.
    if (pixelsPerInch != 96) {
        metrics.CharWidthPx = 9;
        metrics.ColumnPaddingPx = 7;
        metrics.NarrowColumnFactor = 0.0626;
        metrics.PointsPerPixel = 0.6;
        metrics.DefaultColumnWidthPx = 80;
        metrics.DefaultRowHeightPx = 22;
    }
    // Set after the choice so they follow whichever default cell size applies: 96 gives 128 x 75,
    // any other resolution 160 x 100.
    metrics.DefaultCommentWidthPx = 2 * metrics.DefaultColumnWidthPx;
    metrics.DefaultCommentHeightPx = 5 * metrics.DefaultRowHeightPx - 10;
    return metrics;
}

namespace {

void WarnEstimatedOnce()
{
    static bool warned = false;
    if (!warned) {
        warned = true;
        qWarning("spreadsheet: no QGuiApplication: the screen counts as 96 pixels per inch, text sizes are estimated");
    }
}

struct MeasuringState
{
    std::unique_ptr<TTextMeasurer> measurer = MakeProcessTextMeasurer();
    std::unique_ptr<TScreenMetrics> metrics;
};

MeasuringState &State()
{
    static MeasuringState state;
    return state;
}

} // namespace

int TEstimatedTextMeasurer::PixelsPerInch() const
{
    WarnEstimatedOnce();
    return 96;
}

QSize TEstimatedTextMeasurer::TextExtent(const QString &text, const TScreenFont &font) const
{
    WarnEstimatedOnce();
    const int em = std::max(1, font.PixelHeight);
    // A 10-character text at 16 pixels is 80 wide and 18 high (18.4 rounds to 18); a zero height
    // counts as 1.
    return QSize(int(XLSRound(text.size() * em * 0.5)), int(XLSRound(em * 1.15)));
}

TTextMeasurer &XLSTextMeasurer()
{
    return *State().measurer;
}

std::unique_ptr<TTextMeasurer> SetXLSTextMeasurer(std::unique_ptr<TTextMeasurer> measurer)
{
    MeasuringState &state = State();
    // The swap leaves the previous measurer in the parameter for the caller; the metrics reset
    // makes the next use read the new resolution.
    std::swap(state.measurer, measurer);
    state.metrics.reset();
    return measurer;
}

const TScreenMetrics &XLSScreenMetrics()
{
    MeasuringState &state = State();
    if (!state.metrics)
        state.metrics = std::make_unique<TScreenMetrics>(TScreenMetrics::ForPixelsPerInch(state.measurer->PixelsPerInch()));
    return *state.metrics;
}

double PixelsToChars(double pixels)
{
    const TScreenMetrics &m = XLSScreenMetrics();
    // At 96, 12 pixels give (12 - 5) / 7 = 1 character, while 11 pixels scale linearly to about
    // 0.92.
    return pixels > 11 ? (pixels - m.ColumnPaddingPx) / m.CharWidthPx : pixels * m.NarrowColumnFactor;
}

double CharsToPixels(double chars)
{
    const TScreenMetrics &m = XLSScreenMetrics();
    return chars >= 1 ? chars * m.CharWidthPx + m.ColumnPaddingPx : chars / m.NarrowColumnFactor;
}

int CharsToColumnWidth(double chars)
{
    // The file unit is 1/256 of CharWidthPx pixels: 8.43 characters at 96 is 64.01 pixels, 64.01 /
    // 7 * 256 = 2340.9, stored as 2341.
    return int(XLSRound(CharsToPixels(chars) / XLSScreenMetrics().CharWidthPx * 256));
}

double ColumnWidthToChars(int width)
{
    return PixelsToChars(width / 256.0 * XLSScreenMetrics().CharWidthPx);
}

double PixelsToPoints(double pixels)
{
    return pixels * XLSScreenMetrics().PointsPerPixel;
}

double PointsToPixels(double points)
{
    return points / XLSScreenMetrics().PointsPerPixel;
}
