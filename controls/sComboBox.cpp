/*
 * Wraps QComboBox so that Style switches between an editable box and a list-only one, keeping the
 * shown text across the switch and across a reload of Items. Text changes run Change, and through
 * it OnChange, behind a reentrancy guard. A user's choice runs Click, and showPopup and hidePopup
 * keep DroppedDown current, running OnDropDown before the list opens.
 */
#include "sComboBox.h"

#include <QLineEdit>

TsComboBox::TsComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // With NoInsert, a typed text is not added to the list when Enter is pressed.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::currentTextChanged, this, [this] {
        // One change event per change, also when index and text move together.
        if (m_inChange)
            return;
        // A handler that changes the text again would re-enter here; the flag drops those nested
        // notifications.
        m_inChange = true;
        Change();
        m_inChange = false;
    });
    connect(this, &QComboBox::activated, this, [this] { Click(); });
}

void TsComboBox::SetStyle(TComboBoxStyle style)
{
    m_style = style;
    const QString text = currentText();
    // setEditable can change the current text, so the text is taken first and put back when the
    // box stays editable.
    setEditable(style != csDropDownList);
    if (isEditable())
        setEditText(text);
}

void TsComboBox::SetItemIndex(int index)
{
    // An index at or past count() becomes -1, which selects nothing.
    setCurrentIndex(index < count() ? index : -1);
}

void TsComboBox::SetText(const QString &text)
{
    if (isEditable()) {
        setEditText(text);
    } else {
        // A list-only box can show only items; findText gives -1 for an unknown text, which clears
        // the selection.
        setCurrentIndex(findText(text));
    }
}

QStringList TsComboBox::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void TsComboBox::SetItems(const QStringList &items)
{
    const QString text = currentText();
    // clear() drops the shown text, so an editable box gets its old text back and a list-only box
    // starts with no selection.
    clear();
    addItems(items);
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(-1);
}

void TsComboBox::showPopup()
{
    if (m_onDropDown)
        m_onDropDown(this);
    m_droppedDown = true;
    QComboBox::showPopup();
}

void TsComboBox::hidePopup()
{
    QComboBox::hidePopup();
    m_droppedDown = false;
}

void TsComboBox::Change()
{
    if (m_onChange)
        m_onChange(this);
}

void TsComboBox::Click()
{
    if (m_onClick)
        m_onClick(this);
}
