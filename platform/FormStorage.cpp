/*
 * Saves and restores a form's geometry and window state in an INI section through an event filter
 * on the form and, once it has one, on its MDI sub-window. RestoreFormPlacement reads the values
 * into m_pending and ApplyPending puts them on the frame, where the frame is the sub-window or the
 * form itself. A pending placement stays until a sub-window has received it, because the MDI area
 * places a new sub-window itself when it shows. Placement is saved on Hide or Close, and Move or
 * Resize events record the normal geometry for maximised frames.
 */
#include "FormStorage.h"

#include "IniFile.h"

#include <QEvent>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QWidget>

namespace platform {

namespace {

// A child form is placed through its sub-window.
QWidget *FrameOf(QWidget *form)
{
    // The widget() check matters during ParentChange: the sub-window is already the parent but
    // does not yet show the form, so the form itself is returned then.
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    return sub && sub->widget() == form ? sub : form;
}

int WindowStateCode(const QWidget *frame)
{
    if (frame->isMinimized())
        return 1;
    return frame->isMaximized() ? 2 : 0;
}

} // namespace

TJvAppIniFileStorage::TJvAppIniFileStorage(QObject *owner) : QObject(owner) {}

// The filter is installed only when the owner is a widget at construction; a storage made without
// an owner never saves on close.
TJvFormStorage::TJvFormStorage(QObject *owner) : QObject(owner)
{
    if (QWidget *form = Form())
        form->installEventFilter(this);
}

QWidget *TJvFormStorage::Form() const
{
    return qobject_cast<QWidget *>(parent());
}

QString TJvFormStorage::SectionName() const
{
    // Every trailing separator goes, so "Forms\TK_FaturaF\\" gives "Forms\TK_FaturaF".
    QString section = m_path;
    while (section.endsWith(u'\\') || section.endsWith(u'/'))
        section.chop(1);
    return section;
}

bool TJvFormStorage::RestoreFormPlacement()
{
    QWidget *form = Form();
    if (!form || !m_storage || m_storage->FileName().isEmpty() || !QFileInfo::exists(m_storage->FileName()))
        return false;
    try {
        const IniFile ini(m_storage->FileName());
        const QString section = SectionName();
        // Width and Height must both be stored, while Left, Top and WindowState default to 0 when
        // absent.
        if (!ini.valueExists(section, u"Width") || !ini.valueExists(section, u"Height"))
            return false;
        Placement placement;
        placement.Geometry = QRect(ini.readInteger(section, u"Left", 0), ini.readInteger(section, u"Top", 0),
                                   ini.readInteger(section, u"Width", 0), ini.readInteger(section, u"Height", 0));
        placement.WindowState = ini.readInteger(section, u"WindowState", 0);
        // A zero or negative size counts as no placement, leaving the form as laid out.
        if (placement.Geometry.width() <= 0 || placement.Geometry.height() <= 0)
            return false;
        m_pending = placement;
    } catch (const IniFileError &e) {
        qWarning("form placement not read: %s", qUtf8Printable(e.message()));
        return false;
    }
    // Applied outside the try, so only reading the file can end up in the warning.
    ApplyPending();
    return true;
}

void TJvFormStorage::ApplyPending()
{
    QWidget *form = Form();
    if (!form || !m_pending)
        return;
    QWidget *frame = FrameOf(form);
    frame->setGeometry(m_pending->Geometry);
    // Only state 2 is restored; a stored 1 (minimised) brings back the geometry alone.
    if (m_pending->WindowState == 2)
        frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
    // Kept until the form has its sub-window: the sub-window is what gets placed.
    if (frame != form)
        m_pending.reset();
}

void TJvFormStorage::SaveFormPlacement()
{
    QWidget *form = Form();
    if (!form || !m_storage || m_storage->FileName().isEmpty())
        return;
    QWidget *frame = FrameOf(form);
    const int state = WindowStateCode(frame);
    // A minimised or maximised frame keeps the size it comes back to.
    QRect geometry = frame->geometry();
    // For a minimised or maximised frame the geometry saved is the last normal one the filter saw,
    // else Qt's normalGeometry, so the frame reopens at its normal size.
    if (state != 0)
        geometry = m_normalGeometry.isValid() ? m_normalGeometry : frame->normalGeometry();
    try {
        IniFile ini;
        // The existing file is loaded first so the other forms' sections survive the save.
        if (QFileInfo::exists(m_storage->FileName()))
            ini.load(m_storage->FileName());
        const QString section = SectionName();
        ini.writeInteger(section, QStringLiteral("Left"), geometry.left());
        ini.writeInteger(section, QStringLiteral("Top"), geometry.top());
        ini.writeInteger(section, QStringLiteral("Width"), geometry.width());
        ini.writeInteger(section, QStringLiteral("Height"), geometry.height());
        ini.writeInteger(section, QStringLiteral("WindowState"), state);
        ini.save(m_storage->FileName());
    } catch (const IniFileError &e) {
        qWarning("form placement not written: %s", qUtf8Printable(e.message()));
    }
}

bool TJvFormStorage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Form()) {
        switch (event->type()) {
        case QEvent::ParentChange:
            // The MDI area sizes and places a new sub-window itself: the placement is
            // applied once the sub-window shows. (The sub-window takes the form as its
            // parent before it names it its widget.)
            if (auto *sub = qobject_cast<QMdiSubWindow *>(Form()->parentWidget())) {
                sub->installEventFilter(this);
                if (sub->isVisible())
                    ApplyPending();
            }
            break;
        case QEvent::Close:
        case QEvent::Hide:
            // A Close on an already hidden form saves nothing, since its Hide saved the placement.
            if (Form()->isVisible() || event->type() == QEvent::Hide)
                SaveFormPlacement();
            break;
        default:
            break;
        }
    }
    QWidget *form = Form();
    if (form && watched == FrameOf(form)) {
        auto *frame = static_cast<QWidget *>(watched);
        // This is where a placement waiting for a new sub-window is applied, since the sub-window
        // is placed on its first Show.
        if (event->type() == QEvent::Show && m_pending && frame != form)
            ApplyPending();
        // A maximised sub-window does not tell the size it comes back to: keep it.
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && WindowStateCode(frame) == 0)
            m_normalGeometry = frame->geometry();
    }
    // Events are only watched, never consumed.
    return QObject::eventFilter(watched, event);
}

} // namespace platform
