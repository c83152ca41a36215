#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

// A form's placement kept in an INI file: the form storage component sits on the form,
// the INI-file storage names the file. A child form's placement is that of its MDI
// sub-window, so what the user sees comes back the same.

namespace platform {

/// Names the INI file a form storage writes to.
class TJvAppIniFileStorage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)

public:
    enum TLocation { flCustom, flExeFile };
    Q_ENUM(TLocation)

    Q_INVOKABLE explicit TJvAppIniFileStorage(QObject *owner = nullptr);

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    TLocation Location() const { return m_location; }
    void SetLocation(TLocation location) { m_location = location; }

private:
    QString m_fileName;
    TLocation m_location = flExeFile;
};

/// Keeps its form's placement (Left, Top, Width, Height, WindowState: 0 normal,
/// 1 minimised, 2 maximised) in the section AppStoragePath names (its trailing "\"
/// dropped). The form is its owner (parent object); the placement is written when the
/// form closes or hides and read back by RestoreFormPlacement.
class TJvFormStorage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString AppStoragePath READ AppStoragePath WRITE SetAppStoragePath)

public:
    Q_INVOKABLE explicit TJvFormStorage(QObject *owner = nullptr);

    TJvAppIniFileStorage *AppStorage() const { return m_storage; }
    void SetAppStorage(TJvAppIniFileStorage *storage) { m_storage = storage; }
    QString AppStoragePath() const { return m_path; }
    void SetAppStoragePath(const QString &path) { m_path = path; }

    /// The form: the owner when it is a widget.
    QWidget *Form() const;
    /// The INI section of the placement: AppStoragePath without its trailing "\".
    QString SectionName() const;

    /// Reads the placement back onto the form (its sub-window once it has one); a form
    /// without a stored placement keeps its own. Answers whether one was read.
    Q_INVOKABLE bool RestoreFormPlacement();
    /// Writes the form's placement now; a failed write goes to the error log.
    Q_INVOKABLE void SaveFormPlacement();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplyPending();

    QPointer<TJvAppIniFileStorage> m_storage;
    QString m_path;
    struct Placement
    {
        QRect Geometry;
        int WindowState = 0;
    };
    std::optional<Placement> m_pending;
    QRect m_normalGeometry;
};

} // namespace platform
