// TUtils: the folder picker and the search for a named component.
#include "HelperOyUtils.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

QString TUtils::SelectFolder(const QString &title, const QString &initialDir, int options)
{
    // QFileDialog needs a QApplication: under a QCoreApplication, or with no application object,
    // qobject_cast gives null and no picker is shown.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("SelectFolder: there is no widget application to show the folder picker");
        return QString();
    }
    const QFileDialog::Options dialogOptions =
        QFileDialog::Options::fromInt(options) | QFileDialog::ShowDirsOnly;
    const QString folder =
        QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, initialDir, dialogOptions);
    // The chosen path is checked once more, so a path that is not an existing folder also gives
    // empty text.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    return folder;
}

QObject *TUtils::FindComponentRecursive(QObject *owner, const QString &name)
{
    if (!owner || name.isEmpty())
        return nullptr;
    // Every direct child is compared before any descent, so a match at this level wins over a
    // deeper one.
    const QObjectList &children = owner->children();
    for (QObject *child : children)
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    // Only widget children are searched into; the children of non-widget objects are never
    // compared.
    for (QObject *child : children)
        if (child->isWidgetType())
            if (QObject *found = FindComponentRecursive(child, name))
                return found;
    return nullptr;
}
