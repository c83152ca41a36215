#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The Windows faces the family's forms and language files name ("Tahoma"), asked for
// on a machine that seldom has them: each comes with the installed faces closest to
// its width, so that texts laid out for it still fit.

namespace platform {

/// The families to ask for a face, in order: the face itself, then the faces of about
/// its metrics that Linux desktops carry ("Tahoma": "Liberation Sans", "DejaVu Sans").
/// A face not known here comes alone; a blank face gives no family.
QStringList FaceFamilies(const QString &face);

/// Sets font's families to FaceFamilies(face), keeping its size and style.
void SetFace(QFont &font, const QString &face);

/// The application's default font with the families of face.
QFont FaceFont(const QString &face);

} // namespace platform
