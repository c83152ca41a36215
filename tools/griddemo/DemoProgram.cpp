#include "DemoProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cstdio>

namespace griddemo {

QString ArgumentAfter(const QStringList &arguments, const QString &name)
{
    const qsizetype i = arguments.indexOf(name);
    return i >= 0 && i + 1 < arguments.size() ? arguments[i + 1] : QString();
}

QString DataFolderArgument(const QStringList &arguments, const QString &fallback)
{
    QString folder = ArgumentAfter(arguments, QStringLiteral("--data"));
    if (folder.isEmpty())
        folder = fallback;
    return QDir(folder).absolutePath() + u'/';
}

void Settle()
{
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

bool SavePicture(const QImage &image, const QString &folder, const char *name)
{
    const QString file = QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png"));
    const bool saved = !image.isNull() && image.save(file);
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "cannot save", qPrintable(file));
    return saved;
}

} // namespace griddemo
