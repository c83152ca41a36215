#pragma once

#include "ImageList.h"

#include <QPointer>
#include <QPushButton>

#include <functional>

class QAction;

/// The library's skinned bit button. It ignores a click that comes less than 500 ms
/// after the previous accepted one, so that a double click, or a key held down, does
/// not run a command twice.
///
/// Every click, by mouse, keyboard, default-button Enter or Click(), passes that gate;
/// the accepted ones run the button's action, OnClick and ClickAccepted() and then close
/// a dialog with ModalResult. Listen to those, not to QAbstractButton::clicked.
class TsBitBtnOY : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;
    /// A monotonic clock in milliseconds that may wrap around at 2^32.
    using TTickSource = std::function<quint32()>;

    /// The shortest time between two accepted clicks.
    static constexpr quint32 kClickInterval = 500;

    explicit TsBitBtnOY(QWidget *parent = nullptr);
    explicit TsBitBtnOY(const QString &text, QWidget *parent = nullptr);

    /// The tick count of the last accepted click; 0 until the first.
    quint32 LatestClickTime = 0;

    /// The system's monotonic clock in milliseconds, cut to 32 bits.
    static quint32 SystemTickCount();

    /// The clock the gate reads; SystemTickCount unless replaced (tests drive their own).
    TTickSource TickSource() const { return m_tickSource; }
    void SetTickSource(TTickSource source);

    TNotifyEvent OnClick() const { return m_onClick; }
    void SetOnClick(TNotifyEvent handler) { m_onClick = std::move(handler); }

    /// The result that an accepted click gives the dialog the button is on (0: none;
    /// the dialog stays open).
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result) { m_modalResult = result; }

    /// The image list and index of the button's glyph; the button's own, whatever action
    /// it is given.
    TImageList *Images() const { return m_images; }
    void SetImages(TImageList *images);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);

    /// The action that an accepted click triggers; its caption, hint, enabled and
    /// checked states follow onto the button, its image does not.
    QAction *Action() const { return m_action; }
    void SetAction(QAction *action);

    /// A click, through the same gate as the user's.
    Q_INVOKABLE void Click() { click(); }

signals:
    /// A click passed the gate.
    void ClickAccepted();

protected:
    /// Runs an accepted click: the action, OnClick, ClickAccepted(), the modal result.
    virtual void DoClick();

private:
    void HandleClicked();
    void UpdateGlyph();
    void ActionChanged();

    TTickSource m_tickSource;
    TNotifyEvent m_onClick;
    int m_modalResult = 0;
    QPointer<TImageList> m_images;
    int m_imageIndex = -1;
    QPointer<QAction> m_action;
};
