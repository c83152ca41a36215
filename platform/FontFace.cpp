/*
 * Maps a Windows face name to a family list for QFont. FaceFamilies trims the name, puts it first
 * and adds the two fallbacks of the first kFallbacks row matching it case-insensitively. SetFace
 * applies that list only when it is non-empty, and FaceFont applies it to a default QFont.
 */
#include "FontFace.h"

namespace platform {

namespace {

struct FaceFallback
{
    const char *face;
    const char *fallbacks[2];
};

// Sans faces fall back to the metric-compatible Liberation face where there is one,
// else to the wider DejaVu; the serif and fixed faces likewise.
const FaceFallback kFallbacks[] = {
    {"Tahoma", {"Liberation Sans", "DejaVu Sans"}},
    {"Verdana", {"DejaVu Sans", "Liberation Sans"}},
    {"Arial", {"Liberation Sans", "DejaVu Sans"}},
    {"Microsoft Sans Serif", {"Liberation Sans", "DejaVu Sans"}},
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans"}},
    {"Segoe UI", {"Liberation Sans", "DejaVu Sans"}},
    {"Calibri", {"Carlito", "Liberation Sans"}},
    {"Times New Roman", {"Liberation Serif", "DejaVu Serif"}},
    {"Courier New", {"Liberation Mono", "DejaVu Sans Mono"}},
};

} // namespace

QStringList FaceFamilies(const QString &face)
{
    const QString name = face.trimmed();
    if (name.isEmpty())
        return {};
    QStringList families{name};
    for (const FaceFallback &row : kFallbacks) {
        // The trimmed name keeps its own spelling, so " arial " gives "arial", "Liberation Sans",
        // "DejaVu Sans"; a name in no row comes back alone.
        if (name.compare(QLatin1String(row.face), Qt::CaseInsensitive) != 0)
            continue;
        for (const char *fallback : row.fallbacks)
            families << QString::fromLatin1(fallback);
        break;
    }
    return families;
}

void SetFace(QFont &font, const QString &face)
{
    const QStringList families = FaceFamilies(face);
    // A blank face leaves the font's families as they were rather than clearing them.
    if (!families.isEmpty())
        font.setFamilies(families);
}

QFont FaceFont(const QString &face)
{
    QFont font;
    SetFace(font, face);
    return font;
}

} // namespace platform
