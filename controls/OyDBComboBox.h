#pragma once

#include "DataAwareControl.h"
#include "sComboBox.h"

#include <QColor>
#include <QStringList>

#include <functional>

namespace platform {
class TDataSource;
class TFieldDataLink;
} // namespace platform

/// The data-aware combo box: shows a field's value and writes the choice into it; with
/// EnableValues the field holds the Values entry of the chosen item rather than the
/// item's text. A field value found in neither list can be shown in a colour of its own.
class TOyDBComboBox : public TsComboBox, public TDataAwareControl
{
    Q_OBJECT
    Q_PROPERTY(QString About READ About WRITE SetAbout)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QStringList Values READ Values WRITE SetValues)
    Q_PROPERTY(bool EnableValues READ EnableValues WRITE SetEnableValues)
    Q_PROPERTY(QColor OutItemColor READ OutItemColor WRITE SetOutItemColor)
    Q_PROPERTY(bool OutItemControl READ OutItemControl WRITE SetOutItemControl)
    Q_PROPERTY(bool ItemState READ ItemState)

public:
    /// May change the shown value and its colour for a value outside the lists.
    using TOutValueControlEvent = std::function<void(QString &AValue, QColor &AColor)>;

    explicit TOyDBComboBox(QWidget *parent = nullptr);
    ~TOyDBComboBox() override;

    QString About() const { return QStringLiteral("s1.02"); }
    void SetAbout(const QString &) {}


    QStringList Values() const { return m_values; }
    /// Copies the list and shows the field again.
    void SetValues(const QStringList &values);
    bool EnableValues() const { return m_enableValues; }
    /// On switches the style to csDropDownList.
    void SetEnableValues(bool on);
    QColor OutItemColor() const { return m_outItemColor; }
    void SetOutItemColor(const QColor &color);
    bool OutItemControl() const { return m_outItemControl; }
    void SetOutItemControl(bool on);
    TOutValueControlEvent OutValueControl;
    TNotifyEvent OnDataChange;

    /// An item is selected and the shown value is not blank.
    bool ItemState() const;
    /// The shown value as the field takes it.
    QString GetComboValue() const;
    /// Shows a field value: selects its item (by Values with EnableValues) or, for the
    /// typed styles, sets the text.
    void SetComboValue(const QString &value);
    /// Shows the field's current value again.
    void RefreshData();
    /// The value and colour drawn for a value outside the lists.
    QString OutValue() const { return m_value; }
    QColor OutColor() const { return m_color; }

    /// The redraw switch: while off, item-index changes are ignored (a list being
    /// rebuilt cannot move the selection).
    void SetRedraw(bool on);
    void LockDrawing() { SetRedraw(false); }
    void UnlockDrawing() { SetRedraw(true); }
    void SetItemIndex(int index) override;

    /// The key-press step, callable from a derived grid editor.
    void KeyPressStep(QKeyEvent *event);

    /// Opening the list puts the record into edit state, so that a choice is written.
    void showPopup() override;
    void SetStyle(TComboBoxStyle style) override;

protected:
    void Change() override;
    void Click() override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void WatchLineEdit();
    /// Puts the record into edit state for a key that changes the value.
    void EditForKey(QKeyEvent *event);
    void DataChange();
    void WriteField();
    void UpdateTextColour();

    QStringList m_values;
    bool m_enableValues = false;
    QColor m_outItemColor = QColor(255, 0, 0);
    bool m_outItemControl = false;
    QString m_value;
    QColor m_color = QColor(255, 0, 0);
    bool m_setChange = true;
    bool m_showing = false;
    bool m_destroying = false;
};
