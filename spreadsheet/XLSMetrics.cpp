#include "XLSMetrics.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QtDebug>

#include <cmath>

qint64 XLSRound(double value)
{
    // nearbyint follows the current rounding mode, which is to nearest, ties to even.
    return qint64(std::nearbyint(value));
}

TScreenMetrics TScreenMetrics::ForPixelsPerInch(int pixelsPerInch)
{
    TScreenMetrics metrics;
    metrics.PixelsPerInch = pixelsPerInch;
    if (pixelsPerInch != 96) {
        metrics.CharWidthPx = 9;
        metrics.ColumnPaddingPx = 7;
        metrics.NarrowColumnFactor = 0.0626;
        metrics.PointsPerPixel = 0.6;
        metrics.DefaultColumnWidthPx = 80;
        metrics.DefaultRowHeightPx = 22;
    }
    metrics.DefaultCommentWidthPx = 2 * metrics.DefaultColumnWidthPx;
    metrics.DefaultCommentHeightPx = 5 * metrics.DefaultRowHeightPx - 10;
    return metrics;
}

namespace {

bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

void WarnNoGuiOnce()
{
    static bool warned = false;
    if (!warned) {
        warned = true;
        qWarning("spreadsheet: no QGuiApplication: the screen counts as 96 pixels per inch, text sizes are estimated");
    }
}

struct MeasuringState
{
    std::unique_ptr<TTextMeasurer> measurer = std::make_unique<TQtTextMeasurer>();
    std::unique_ptr<TScreenMetrics> metrics;
};

MeasuringState &State()
{
    static MeasuringState state;
    return state;
}

} // namespace

int TQtTextMeasurer::PixelsPerInch() const
{
    if (!HasGuiApplication()) {
        WarnNoGuiOnce();
        return 96;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? int(XLSRound(screen->logicalDotsPerInchY())) : 96;
}

QSize TQtTextMeasurer::TextExtent(const QString &text, const TScreenFont &font) const
{
    const int em = std::max(1, font.PixelHeight);
    if (!HasGuiApplication()) {
        WarnNoGuiOnce();
        return QSize(int(XLSRound(text.size() * em * 0.5)), int(XLSRound(em * 1.15)));
    }
    QFont qfont(font.Name);
    qfont.setPixelSize(em);
    qfont.setBold(font.Bold);
    qfont.setItalic(font.Italic);
    qfont.setUnderline(font.Underline);
    qfont.setStrikeOut(font.StrikeOut);
    const QFontMetrics metrics(qfont);
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

TTextMeasurer &XLSTextMeasurer()
{
    return *State().measurer;
}

std::unique_ptr<TTextMeasurer> SetXLSTextMeasurer(std::unique_ptr<TTextMeasurer> measurer)
{
    MeasuringState &state = State();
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
    return pixels > 11 ? (pixels - m.ColumnPaddingPx) / m.CharWidthPx : pixels * m.NarrowColumnFactor;
}

double CharsToPixels(double chars)
{
    const TScreenMetrics &m = XLSScreenMetrics();
    return chars >= 1 ? chars * m.CharWidthPx + m.ColumnPaddingPx : chars / m.NarrowColumnFactor;
}

int CharsToColumnWidth(double chars)
{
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
