#include "EllipsisText.h"

#include <QFont>
#include <QFontMetrics>

namespace platform {

QString GetEllipsisString(const QFont &font, const QString &text, int width)
{
    const QFontMetrics metrics(font);
    const QString padded = text + QStringLiteral("    ");
    const int room = width - 1;
    if (metrics.horizontalAdvance(padded) <= room)
        return padded;
    const QString dots = QStringLiteral("...");
    // The longest start that fits with the dots; widths grow with length, so halve.
    qsizetype low = 0, high = padded.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(padded.left(mid) + dots) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    // Never split a surrogate pair.
    if (low > 0 && padded.at(low - 1).isHighSurrogate())
        --low;
    return padded.left(low) + dots;
}

} // namespace platform
