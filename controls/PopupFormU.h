#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QAction;
class TOyPopup;

/// The window that hosts a borrowed control for TOyPopup: frameless, on top of the
/// others, a tool window (so that clicking elsewhere does not swallow the click as a
/// Qt::Popup would). It closes on Esc and when another window becomes active. Over a
/// modal window it is that window's child, which the modality lets take input.
class TPopupForm : public QWidget
{
    Q_OBJECT

public:
    /// A form for owner's pop-up, a tool window of host (none: a window of its own).
    explicit TPopupForm(TOyPopup *owner, QWidget *host = nullptr);
    ~TPopupForm() override;

    /// Set when the form closes because it lost the activation.
    bool Deactivate = false;
    /// Set once the close handling ran.
    bool CloseCall = false;
    /// True while a close started by Esc is handled.
    bool CancelState = false;
    QPointer<TOyPopup> OyPopup;

    /// The Esc action (enabled exactly while EscPopupClose is on).
    QAction *AFormClose = nullptr;
    /// Re-checks closing once the activation change has settled.
    QTimer TimerClose;

    /// Whether the pop-up should close now (see the .cpp).
    bool CloseTest() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormShow();
    void FocusChanged(QWidget *old, QWidget *now);
};
