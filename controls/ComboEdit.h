#pragma once

#include "MaskEdit.h"

#include <QPointer>

class QToolButton;

/// The skinned combo edit: a masked edit with a button at its right edge and, for the
/// controls that have one, a drop-down window under it. The button (or Alt+Down, or F4)
/// runs OnButtonClick when one is set, else drops the window down.
class TsCustomComboEdit : public TsMaskEdit
{
    Q_OBJECT
    Q_PROPERTY(bool DirectInput READ DirectInput WRITE SetDirectInput)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool ButtonVisible READ ButtonVisible WRITE SetButtonVisible)

public:
    explicit TsCustomComboEdit(QWidget *parent = nullptr);

    /// Whether the text can be typed; without direct input a click drops the window
    /// down instead.
    bool DirectInput() const { return m_directInput; }
    void SetDirectInput(bool on) { m_directInput = on; }

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }

    bool ButtonVisible() const { return m_buttonVisible; }
    void SetButtonVisible(bool visible);

    /// The button's width when the button is shown, else 0.
    int ButtonWidth() const { return m_buttonVisible ? m_buttonWidth : 0; }
    /// The width the button has when shown.
    void SetButtonWidth(int width);

    /// The button at the right edge.
    QToolButton *Button() const { return m_button; }

    /// Runs when the button is pressed; without one the button drops the window down.
    TNotifyEvent OnButtonClick() const { return m_onButtonClick; }
    void SetOnButtonClick(TNotifyEvent handler) { m_onButtonClick = std::move(handler); }
    /// Runs after the drop-down window closed.
    TNotifyEvent OnCloseUp() const { return m_onCloseUp; }
    void SetOnCloseUp(TNotifyEvent handler) { m_onCloseUp = std::move(handler); }

    /// Whether the drop-down window is shown.
    bool DroppedDown() const;

    /// Shows the drop-down window under the edit; nothing for an edit without one.
    virtual void DropDown();
    /// Hides the drop-down window and runs OnCloseUp.
    virtual void CloseUp();

protected:
    /// The drop-down window, created on first use; null for an edit without one. The
    /// window is a pop-up (Qt::Popup) owned by the edit.
    virtual QWidget *PopupWindow() { return nullptr; }
    /// The button was pressed.
    virtual void ButtonClick();

    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PlaceButton();

    QToolButton *m_button = nullptr;
    int m_buttonWidth = 21;
    bool m_buttonVisible = true;
    bool m_directInput = true;
    TNotifyEvent m_onButtonClick;
    TNotifyEvent m_onCloseUp;
    QPointer<QWidget> m_watchedPopup;
};

/// The published form of the skinned combo edit.
class TsComboEdit : public TsCustomComboEdit
{
    Q_OBJECT

public:
    using TsCustomComboEdit::TsCustomComboEdit;
};
