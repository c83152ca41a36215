// The text measurer that asks Qt's fonts and screen. Kept apart from XLSMetrics.cpp:
// a program that defines its own MakeProcessTextMeasurer() links none of this, and
// so does without Qt's GUI module.

#include "XLSMetrics.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

std::unique_ptr<TTextMeasurer> MakeProcessTextMeasurer()
{
    return std::make_unique<TQtTextMeasurer>();
}

int TQtTextMeasurer::PixelsPerInch() const
{
    if (!HasGuiApplication())
        return TEstimatedTextMeasurer().PixelsPerInch();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? int(XLSRound(screen->logicalDotsPerInchY())) : 96;
}

QSize TQtTextMeasurer::TextExtent(const QString &text, const TScreenFont &font) const
{
    if (!HasGuiApplication())
        return TEstimatedTextMeasurer().TextExtent(text, font);
    QFont qfont(font.Name);
    qfont.setPixelSize(std::max(1, font.PixelHeight));
    qfont.setBold(font.Bold);
    qfont.setItalic(font.Italic);
    qfont.setUnderline(font.Underline);
    qfont.setStrikeOut(font.StrikeOut);
    const QFontMetrics metrics(qfont);
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}
