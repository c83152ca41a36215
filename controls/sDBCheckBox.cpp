/*
 * Ties a check box to one field through the link that TDataAwareControl provides. DataChange reads
 * the field into the tick state, UpdateData writes the tick back, and nextCheckState turns a user
 * click into edit state, a modified mark and an immediate record update. Boolean fields use true
 * and false directly; other fields are compared as text against the ';'-separated value lists.
 */
#include "sDBCheckBox.h"

#include "DataSet.h"
#include "FieldDataLink.h"

#include <algorithm>

TsDBCheckBox::TsDBCheckBox(QWidget *parent)
    : QCheckBox(parent)
    , TDataAwareControl(this, [this] { DataChange(); }, nullptr, [this] { DataChange(); }, [this] { UpdateData(); })
{
}

platform::TField *TsDBCheckBox::Field() const
{
    return m_link->Field();
}

void TsDBCheckBox::SetValueChecked(const QString &value)
{
    m_valueChecked = value;
    // Re-reading the field makes the tick follow the new list at once.
    DataChange();
}

void TsDBCheckBox::SetValueUnchecked(const QString &value)
{
    m_valueUnchecked = value;
    DataChange();
}

bool TsDBCheckBox::HasValue(const QString &values, const QString &text)
{
    // Example: ValueChecked "Y;Yes" ticks the box for "yes" but not for "Ye".
    const QStringList parts = values.split(u';');
    return std::any_of(parts.begin(), parts.end(),
                       [&text](const QString &part) { return part.compare(text, Qt::CaseInsensitive) == 0; });
}

QString TsDBCheckBox::FirstValue(const QString &values)
{
    // Only the first value is written: "Y;Yes" writes "Y", and an empty list gives an empty
    // string.
    return values.section(u';', 0, 0);
}

void TsDBCheckBox::DataChange()
{
    platform::TField *field = m_link->Field();
    // A missing or null field leaves the box unticked.
    bool ticked = false;
    if (field && !field->IsNull()) {
        if (field->DataType() == platform::ftBoolean)
            ticked = field->AsBoolean();
        else
            ticked = HasValue(m_valueChecked, field->AsString());
    }
    setChecked(ticked);
}

void TsDBCheckBox::UpdateData()
{
    platform::TField *field = m_link->Field();
    if (!field)
        return;
    const bool ticked = isChecked();
    if (field->DataType() == platform::ftBoolean) {
        field->SetAsBoolean(ticked);
        return;
    }
    const QString value = FirstValue(ticked ? m_valueChecked : m_valueUnchecked);
    // An empty first value clears the field instead of writing an empty string.
    if (value.isEmpty())
        field->Clear();
    else
        field->SetAsString(value);
}

void TsDBCheckBox::nextCheckState()
{
    // Without a field to write to, a bound box does not change under the user's hand.
    if (!m_link->DataSource() && m_link->FieldName().isEmpty()) {
        QCheckBox::nextCheckState();
        return;
    }
    // When Edit returns false, the click changes nothing.
    if (!m_link->Edit())
        return;
    QCheckBox::nextCheckState();
    // The tick changes first, so what the record update writes is the new state.
    m_link->Modified();
    m_link->UpdateRecord();
}
