/*
 * Ties a control to one named field of a data source's data set. It follows the source's data,
 * state, update and destroyed signals, looks the field up again by name, tracks whether the set is
 * active and editing, and calls the control's callbacks when these change. Control edits are
 * written back through the update callback only while m_modified is set, and each redisplay clears
 * that flag.
 */
#include "FieldDataLink.h"

namespace platform {

TFieldDataLink::TFieldDataLink(QObject *control)
    : m_control(control)
{
}

TFieldDataLink::~TFieldDataLink()
{
    for (const auto &c : {m_dataConn, m_stateConn, m_updateConn, m_destroyConn})
        QObject::disconnect(c);
}

void TFieldDataLink::SetDataSource(TDataSource *source)
{
    if (source == m_dataSource)
        return;
    // The old source's connections are dropped first, so its signals no longer reach this link.
    for (const auto &c : {m_dataConn, m_stateConn, m_updateConn, m_destroyConn})
        QObject::disconnect(c);
    m_dataSource = source;
    if (source) {
        m_dataConn = connect(source, &TDataSource::dataChanged, this, [this](TField *f) { DataChanged(f); });
        m_stateConn = connect(source, &TDataSource::stateChanged, this, [this] { StateChanged(); });
        m_updateConn = connect(source, &TDataSource::updateData, this, [this] { UpdateData(); });
        // A data source destroyed while linked: forget it and tell the control.
        m_destroyConn = connect(source, &QObject::destroyed, this, [this] {
            m_dataSource = nullptr;
            StateChanged();
        });
    }
    // This runs with or without a new source, so the field, the flags and the control follow the
    // change at once.
    StateChanged();
}

void TFieldDataLink::SetFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    Relink();
    FireDataChange();
}

TDataSet *TFieldDataLink::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

TField *TFieldDataLink::Field() const
{
    // While inactive, this answers null even if m_field still points to a field.
    return m_active ? m_field.data() : nullptr;
}

bool TFieldDataLink::Active() const
{
    const TDataSet *ds = DataSet();
    return ds && ds->Active();
}

void TFieldDataLink::SetReadOnly(bool on)
{
    m_readOnly = on;
    StateChanged();
}

bool TFieldDataLink::CanModify() const
{
    const TField *f = Field();
    const TDataSet *ds = DataSet();
    return !m_readOnly && f && !f->ReadOnly() && ds && ds->CanModify();
}

bool TFieldDataLink::Edit()
{
    if (CanModify() && m_dataSource)
        m_dataSource->Edit();
    // Edit answers the editing flag, which only StateChanged updates.
    return m_editing;
}

void TFieldDataLink::Reset()
{
    FireDataChange();
    m_modified = false;
}

void TFieldDataLink::UpdateRecord()
{
    UpdateData();
}

void TFieldDataLink::Relink()
{
    TDataSet *ds = DataSet();
    m_field = (ds && ds->Active() && !m_fieldName.isEmpty()) ? ds->FindField(m_fieldName) : nullptr;
}

bool TFieldDataLink::ComputeEditing() const
{
    const TDataSet *ds = DataSet();
    // dsSetKey counts as editing, along with edit and insert.
    return !m_readOnly && ds && (ds->State() == dsEdit || ds->State() == dsInsert || ds->State() == dsSetKey);
}

void TFieldDataLink::StateChanged()
{
    const bool active = Active();
    Relink();
    const bool activeChanged = active != m_active;
    m_active = active;
    const bool editing = ComputeEditing();
    const bool editingChanged = editing != m_editing;
    m_editing = editing;
    if (activeChanged && m_onActiveChange)
        m_onActiveChange(m_control);
    if (editingChanged && m_onEditingChange)
        m_onEditingChange(m_control);
    // Only a change of activity redisplays the field; a change of editing alone keeps the shown
    // value and m_modified.
    if (activeChanged) {
        FireDataChange();
        m_modified = false;
    }
}

void TFieldDataLink::DataChanged(TField *field)
{
    // A change to another field is ignored. A null field means the whole record changed, so the
    // field is looked up again.
    if (field && field != m_field)
        return;
    if (!field)
        Relink();
    // The control shows the field again, which is no change of its own.
    FireDataChange();
    m_modified = false;
}

void TFieldDataLink::UpdateData()
{
    if (!m_modified)
        return;
    // Without a field the pending edit is discarded, because m_modified is cleared anyway.
    if (Field() && m_onUpdateData)
        m_onUpdateData(m_control);
    m_modified = false;
}

void TFieldDataLink::FireDataChange()
{
    if (m_onDataChange)
        m_onDataChange(m_control);
}

} // namespace platform
