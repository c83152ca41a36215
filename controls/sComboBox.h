#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <functional>

/// The skinned combo box: a combo box whose Style chooses between a typed text with a
/// list (csDropDown) and a choice from the list only (csDropDownList).
class TsComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(TComboBoxStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)

public:
    enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
    Q_ENUM(TComboBoxStyle)
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TsComboBox(QWidget *parent = nullptr);

    TComboBoxStyle Style() const { return m_style; }
    /// csDropDownList makes the box non-editable, every other style editable.
    virtual void SetStyle(TComboBoxStyle style);

    /// The selected item, -1 for none.
    int ItemIndex() const { return currentIndex(); }
    virtual void SetItemIndex(int index);
    /// The shown text: the typed text when editable, else the selected item.
    QString Text() const { return currentText(); }
    void SetText(const QString &text);
    QStringList Items() const;
    void SetItems(const QStringList &items);

    /// Runs after every change of the text or the selection, by the user or the program.
    TNotifyEvent OnChange() const { return m_onChange; }
    void SetOnChange(TNotifyEvent handler) { m_onChange = std::move(handler); }
    /// Runs when the user chooses an item.
    TNotifyEvent OnClick() const { return m_onClick; }
    void SetOnClick(TNotifyEvent handler) { m_onClick = std::move(handler); }
    /// Runs before the list drops down.
    TNotifyEvent OnDropDown() const { return m_onDropDown; }
    void SetOnDropDown(TNotifyEvent handler) { m_onDropDown = std::move(handler); }

    /// Whether the list is open.
    bool DroppedDown() const { return m_droppedDown; }

    void showPopup() override;
    void hidePopup() override;

protected:
    /// Runs after every change; the base runs OnChange.
    virtual void Change();
    /// The user chose an item; the base runs OnClick.
    virtual void Click();

private:
    TComboBoxStyle m_style = csDropDown;
    TNotifyEvent m_onChange, m_onClick, m_onDropDown;
    bool m_droppedDown = false;
    bool m_inChange = false;
};

using TComboBoxStyle = TsComboBox::TComboBoxStyle;
using enum TsComboBox::TComboBoxStyle;
