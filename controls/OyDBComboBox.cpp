/*
 * Binds a combo box to a dataset field through TDataAwareControl, whose callbacks run DataChange
 * to show the field and WriteField to store the choice. m_showing is raised while a value is shown
 * or written, so the combo's own Change notice does not write back what was just displayed, and
 * m_destroying stops both directions during destruction. Keys, typing in the inner line edit and
 * opening the list put the record into edit state before anything changes, and losing focus calls
 * UpdateRecord. With OutItemControl, a value found in no item is drawn in m_color:
 * UpdateTextColour recolours the line edit, and paintEvent draws it on the closed drop-down list.
 */
#include "OyDBComboBox.h"

#include "DataSet.h"
#include "FieldDataLink.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

TOyDBComboBox::TOyDBComboBox(QWidget *parent)
    : TsComboBox(parent)
    , TDataAwareControl(this, [this] { DataChange(); }, nullptr, nullptr, [this] { WriteField(); })
{
    // The inner line edit exists only for the typed styles and can be replaced when the style
    // changes, so SetStyle watches it again.
    WatchLineEdit();
}

void TOyDBComboBox::SetStyle(TComboBoxStyle style)
{
    TsComboBox::SetStyle(style);
    WatchLineEdit();
}

// Typed styles: the keys go to the inner line edit, which must put the record into
// edit state before it changes the text.
void TOyDBComboBox::WatchLineEdit()
{
    if (lineEdit())
        lineEdit()->installEventFilter(this);
}

bool TOyDBComboBox::eventFilter(QObject *watched, QEvent *event)
{
    // The filter does not consume the key; it only puts the record into edit state before the line
    // edit changes the text.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress)
        EditForKey(static_cast<QKeyEvent *>(event));
    if (watched == lineEdit() && event->type() == QEvent::FocusOut)
        m_link->UpdateRecord();
    return TsComboBox::eventFilter(watched, event);
}

TOyDBComboBox::~TOyDBComboBox()
{
    // Set first, so that change notices raised while the widget is torn down neither show nor
    // write a value.
    m_destroying = true;
}

void TOyDBComboBox::SetValues(const QStringList &values)
{
    m_values = values;
    RefreshData();
}

void TOyDBComboBox::SetEnableValues(bool on)
{
    m_enableValues = on;
    // Values is matched by item index, which only the list style keeps meaningful, so enabling it
    // forces csDropDownList.
    if (on)
        SetStyle(csDropDownList);
    RefreshData();
}

void TOyDBComboBox::SetOutItemColor(const QColor &color)
{
    m_outItemColor = color;
    update();
}

void TOyDBComboBox::SetOutItemControl(bool on)
{
    m_outItemControl = on;
    UpdateTextColour();
    update();
}

bool TOyDBComboBox::ItemState() const
{
    return ItemIndex() >= 0 && !GetComboValue().trimmed().isEmpty();
}

QString TOyDBComboBox::GetComboValue() const
{
    // In the list style the value comes from the selected index: the Values entry at that index
    // when EnableValues is on (empty when Values is shorter than the list), otherwise the item
    // text.
    if (Style() == csDropDownList) {
        const int i = ItemIndex();
        if (i < 0)
            return QString();
        if (m_enableValues)
            return i < m_values.size() ? m_values[i] : QString();
        return i < count() ? itemText(i) : QString();
    }
    return Text();
}

void TOyDBComboBox::SetComboValue(const QString &value)
{
    // The previous flag is restored rather than cleared, so a call nested inside another show or
    // write keeps the guard raised.
    const bool was = m_showing;
    m_showing = true;
    if (Style() == csDropDownList) {
        const QStringList &list = m_enableValues ? m_values : Items();
        int found = -1;
        for (int i = 0; i < list.size(); ++i)
            if (list[i].compare(value, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        setCurrentIndex(found >= 0 && found < count() ? found : -1);
    } else if (currentText() != value) {
        // The same text again keeps the user's selection and caret.
        setEditText(value);
    }
    m_value = value;
    // The colour is reset to OutItemColor on each show before OutValueControl may change the value
    // or the colour drawn.
    m_color = m_outItemColor;
    if (OutValueControl)
        OutValueControl(m_value, m_color);
    m_showing = was;
    UpdateTextColour();
    update();
}

void TOyDBComboBox::RefreshData()
{
    DataChange();
}

void TOyDBComboBox::DataChange()
{
    // The field is not shown again while the list is open, so the user's choice is not overwritten
    // under the cursor.
    if (m_destroying || DroppedDown())
        return;
    platform::TField *field = m_link->Field();
    if (field && m_link->Active())
        SetComboValue(field->IsNull() ? QString() : field->AsString());
    else
        SetComboValue(QString());
}

void TOyDBComboBox::WriteField()
{
    // Nothing is written while a value is being shown, which would put the shown value straight
    // back into the field.
    if (m_showing)
        return;
    platform::TField *field = m_link->Field();
    platform::TDataSet *ds = m_link->DataSet();
    if (!field || m_link->ReadOnly() || field->ReadOnly() || !ds ||
        (ds->State() != platform::dsEdit && ds->State() != platform::dsInsert))
        return;
    const QString value = GetComboValue();
    m_showing = true;  // the field's change notice must not re-show what is being written
    try {
        // A blank choice clears the field to null instead of storing an empty string.
        if (value.isEmpty())
            field->Clear();
        else
            field->SetAsString(value);
    } catch (...) {
        // The guard is lowered before rethrowing, or a failed write would block every later write.
        m_showing = false;
        throw;
    }
    m_showing = false;
    // The typed styles keep m_value equal to the written text, so the outside-value colour follows
    // what was typed.
    if (Style() != csDropDownList)
        m_value = value;
    if (OnDataChange)
        OnDataChange(this);
}

void TOyDBComboBox::Change()
{
    TsComboBox::Change();
    if (!m_showing && !m_destroying)
        WriteField();
    UpdateTextColour();
}

void TOyDBComboBox::Click()
{
    TsComboBox::Click();
}

void TOyDBComboBox::SetRedraw(bool on)
{
    // While off, SetItemIndex is ignored and the widget does not repaint.
    m_setChange = on;
    setUpdatesEnabled(on);
}

void TOyDBComboBox::SetItemIndex(int index)
{
    if (!m_setChange)
        return;
    TsComboBox::SetItemIndex(index);
}

void TOyDBComboBox::KeyPressStep(QKeyEvent *event)
{
    // The typed styles write the field after each key that carries text.
    if (Style() != csDropDownList)
        WriteField();
    (void)event;
}

void TOyDBComboBox::EditForKey(QKeyEvent *event)
{
    const QString t = event->text();
    // A printable character, Backspace, Delete, or a navigation key that can move the selection
    // counts as an edit.
    const bool edits = (!t.isEmpty() && t.front().isPrint()) || event->key() == Qt::Key_Backspace ||
                       event->key() == Qt::Key_Delete || event->key() == Qt::Key_Up ||
                       event->key() == Qt::Key_Down || event->key() == Qt::Key_PageUp ||
                       event->key() == Qt::Key_PageDown || event->key() == Qt::Key_Home ||
                       event->key() == Qt::Key_End;
    if (edits)
        m_link->Edit();
}

void TOyDBComboBox::keyPressEvent(QKeyEvent *event)
{
    // A key that changes the value puts the record into edit state first.
    EditForKey(event);
    TsComboBox::keyPressEvent(event);
    if (!event->text().isEmpty())
        KeyPressStep(event);
}

void TOyDBComboBox::showPopup()
{
    m_link->Edit();
    TsComboBox::showPopup();
}

void TOyDBComboBox::focusOutEvent(QFocusEvent *event)
{
    if (parent() && DataSource() && m_link)
        m_link->UpdateRecord();
    TsComboBox::focusOutEvent(event);
}

void TOyDBComboBox::UpdateTextColour()
{
    if (!isEditable() || !lineEdit())
        return;
    QPalette pal = lineEdit()->palette();
    // A value counts as outside when control is on, no item is selected or the value is blank, the
    // value is not empty, and no item has that text; for example, a field holding "X9" with items
    // "A" and "B".
    const bool out = m_outItemControl && !ItemState() && !m_value.isEmpty() && findText(m_value) < 0;
    pal.setColor(QPalette::Text, out ? m_color : palette().color(QPalette::Text));
    lineEdit()->setPalette(pal);
}

void TOyDBComboBox::paintEvent(QPaintEvent *event)
{
    // Only a closed, non-editable combo with no selected item and control on gets the custom face;
    // every other case uses the default painting.
    if (DroppedDown() || ItemState() || !m_outItemControl || isEditable()) {
        TsComboBox::paintEvent(event);
        return;
    }
    // The closed face with the out-of-list value in its own colour.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the frame and an empty label, and the outside value is then drawn over the
    // edit-field rectangle, inset by 2 pixels on each side.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    QRect r = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    r.adjust(2, 0, -2, 0);
    painter.setPen(m_color);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextExpandTabs |
                            Qt::TextDontClip, m_value);
}
