/*
 * Gives a push button a click gate and a click pipeline. Every QAbstractButton::clicked signal
 * reaches HandleClicked, which reads the tick source and drops any click closer than
 * kClickInterval to the last accepted one. Accepted clicks go to DoClick, which runs the action,
 * then OnClick, then ClickAccepted, then the dialog result, in that order. The glyph comes from a
 * guarded image list and index, and a bound action's state is mirrored onto the button.
 */
#include "OYAlphaControl.h"

#include "ImageList.h"

#include <QAction>
#include <QDialog>

#include <chrono>

TsBitBtnOY::TsBitBtnOY(QWidget *parent) : TsBitBtnOY(QString(), parent) {}

TsBitBtnOY::TsBitBtnOY(const QString &text, QWidget *parent) : QPushButton(text, parent), m_tickSource(&SystemTickCount)
{
    connect(this, &QAbstractButton::clicked, this, &TsBitBtnOY::HandleClicked);
}

quint32 TsBitBtnOY::SystemTickCount()
{
    using namespace std::chrono;
    // Cut to 32 bits, the count wraps after about 49.7 days; the unsigned difference in
    // HandleClicked copes with that.
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TsBitBtnOY::SetTickSource(TTickSource source)
{
    // An empty function falls back to the system clock, so m_tickSource can always be called.
    m_tickSource = source ? std::move(source) : TTickSource(&SystemTickCount);
}

void TsBitBtnOY::HandleClicked()
{
    const quint32 now = m_tickSource();
    // Unsigned difference: still right when the counter has wrapped round.
    if (quint32(now - LatestClickTime) < kClickInterval)
        return;
    // Only accepted clicks move the stamp. With LatestClickTime at 1000, a click at 1300 is
    // dropped (300 < 500) and one at 1600 is accepted.
    LatestClickTime = now;
    DoClick();
}

void TsBitBtnOY::DoClick()
{
    // The action or OnClick may delete the button, and the guarded pointer notices that, so
    // nothing after them touches a destroyed object.
    const QPointer<TsBitBtnOY> self(this);
    if (m_action)
        m_action->trigger();
    if (self && m_onClick)
        m_onClick(this);
    if (!self)
        return;
    emit ClickAccepted();
    if (self && m_modalResult != 0) {
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(m_modalResult);
    }
}

void TsBitBtnOY::SetImages(TImageList *images)
{
    if (m_images)
        disconnect(m_images, nullptr, this, nullptr);
    m_images = images;
    if (images) {
        connect(images, &TImageList::Change, this, &TsBitBtnOY::UpdateGlyph);
        // The connection is queued, so UpdateGlyph runs once the list is gone and m_images reads
        // null, leaving an empty icon.
        connect(images, &QObject::destroyed, this, &TsBitBtnOY::UpdateGlyph, Qt::QueuedConnection);
        setIconSize(QSize(images->Width(), images->Height()));
    }
    UpdateGlyph();
}

void TsBitBtnOY::SetImageIndex(int index)
{
    m_imageIndex = index;
    UpdateGlyph();
}

void TsBitBtnOY::UpdateGlyph()
{
    setIcon(m_images ? m_images->Icon(m_imageIndex) : QIcon());
}

void TsBitBtnOY::SetAction(QAction *action)
{
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (action) {
        connect(action, &QAction::changed, this, &TsBitBtnOY::ActionChanged);
        // Copies the action's current state at once rather than waiting for its next changed
        // signal.
        ActionChanged();
    }
}

void TsBitBtnOY::ActionChanged()
{
    if (!m_action)
        return;
    setText(m_action->text());
    setToolTip(m_action->toolTip());
    setStatusTip(m_action->statusTip());
    setEnabled(m_action->isEnabled());
    setVisible(m_action->isVisible());
    setCheckable(m_action->isCheckable());
    setChecked(m_action->isChecked());
}
