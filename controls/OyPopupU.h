#pragma once

#include "OyAlign.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>

class QAbstractItemView;
class QLayout;
class QWidget;
class TPopupForm;

/// What happens to a form that closes; the pop-up form is always discarded.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

/// Shows an existing control of a form in a pop-up window beside another control, at a
/// screen point or under a view's current cell, and puts it back where it was (parent,
/// layout place, geometry, visibility) when the pop-up closes.
class TOyPopup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool EscPopupClose MEMBER EscPopupClose)

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;
    using TCloseEvent = std::function<void(QObject *Sender, TCloseAction &Action)>;

    explicit TOyPopup(QObject *owner = nullptr);
    ~TOyPopup() override;

    bool EscPopupClose = true;
    /// The window unrolls from the PopupAlign side when shown.
    bool Animate = false;
    /// While true, another window becoming active does not close the pop-up.
    bool NotClosePopup = false;
    /// The side asked for by the last call beside a control.
    TAlign PopupAlign = alNone;
    /// The side actually used after flipping.
    TAlign ControlPositionAlign = alNone;
    /// From the start of a close until the next showing.
    bool Kapatiliyor = false;
    /// The pop-up form takes the focus when shown.
    bool SetFocus = true;

    TNotifyEvent OnPopupShow;
    TCloseEvent OnPopupClose;
    /// Runs with the form right after showing; the pop-up does not close meanwhile.
    TNotifyEvent OnPopupActive;
    /// Runs with the new form before it shows.
    TNotifyEvent OnPopupCreate;

    /// Shows the control with its top-left corner at a screen point.
    void ShowPopup(QWidget *APopupControl, QPoint APoint);
    /// Shows the control beside APositionControl on the side AAlign (top, bottom, left,
    /// right), flipped when the screen has no room and kept on the screen.
    void ShowPopup(QWidget *APopupControl, QWidget *APositionControl, TAlign AAlign);
    /// Shows the control under (or, without room, over) the view's current cell;
    /// AHucreKonum moves it one row further down.
    void ShowPopup(QWidget *APopupControl, QAbstractItemView *ADbGrid, bool AHucreKonum);

    /// The screen point beside the position control; sets ControlPositionAlign.
    QPoint ControlPositionAyarla(QWidget *APopupControl, QWidget *APositionControl, TAlign AAlign);
    /// P moved so that the control fits on the screen.
    QPoint PositionTasmaAyarla(QPoint P, QWidget *APopupControl) const;

    /// Ends the pop-up now: the control goes back, the form is discarded.
    void FormPopupClose();
    /// Controls whose click does not close the pop-up; an empty list changes nothing.
    void NotCloseControls(const QList<QWidget *> &AControls);
    const QList<QPointer<QWidget>> &NotClosingControls() const { return m_notClosing; }

    QWidget *PopupControl() const { return m_control; }
    TPopupForm *PopupForm() const { return m_form; }

    /// The screen rectangle the figures are taken from: the screen holding the
    /// position control, else the primary one.
    QRect ScreenRect() const;

private:
    struct Placement
    {
        QPointer<QWidget> parent;
        QPointer<QLayout> layout;
        int index = -1;
        int row = -1, column = -1, rowSpan = 1, columnSpan = 1;
        int stretch = 0;
        Qt::Alignment alignment;
        bool visible = false;
        QRect geometry;
    };

    void SavePlacement(QWidget *control);
    void RestorePlacement();
    void AnimateIn();

    QPointer<TPopupForm> m_form;
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_positionControl;
    QList<QPointer<QWidget>> m_notClosing;
    Placement m_saved;
    QList<QMetaObject::Connection> m_watch;
};
