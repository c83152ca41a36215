#pragma once

#include "DataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The link of a data-aware control to one field of the dataset behind a data source:
// it tells the control when the field's value or the dataset's editing state changed,
// and asks it to write its contents into the field when the record is updated.

namespace platform {

class TFieldDataLink : public QObject
{
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    /// control is the data-aware control the link serves (not owned).
    explicit TFieldDataLink(QObject *control = nullptr);
    ~TFieldDataLink() override;

    QObject *Control() const { return m_control; }
    void SetControl(QObject *control) { m_control = control; }

    /// The data source (not owned); a data source that is destroyed drops out.
    TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource *source);
    /// The field's name (any case).
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);

    /// The dataset of the data source; nullptr without one.
    TDataSet *DataSet() const;
    /// The linked field while the dataset is open; nullptr otherwise or when the
    /// dataset has no field of that name.
    TField *Field() const;
    /// Whether the dataset is open.
    bool Active() const;
    /// Whether the dataset is in edit or insert state and the link is not read-only.
    bool Editing() const { return m_editing; }

    /// A read-only link never edits the dataset.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    /// Whether the field can take a value now or after Edit: a field, not read-only
    /// (link, field or dataset).
    bool CanModify() const;

    /// Puts the dataset into edit state (through the data source, which honours its
    /// AutoEdit) when the field can be modified; answers Editing().
    bool Edit();
    /// The control's contents changed: the next UpdateRecord writes them.
    void Modified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    /// Drops the control's changes and shows the field's value again.
    void Reset();
    /// Writes a modified control's contents into the field (OnUpdateData) now.
    void UpdateRecord();

    /// The field's value changed (or the whole record, the field or the dataset).
    TNotifyEvent OnDataChange() const { return m_onDataChange; }
    void SetOnDataChange(TNotifyEvent h) { m_onDataChange = std::move(h); }
    /// Editing() changed.
    TNotifyEvent OnEditingChange() const { return m_onEditingChange; }
    void SetOnEditingChange(TNotifyEvent h) { m_onEditingChange = std::move(h); }
    /// The control writes its contents into Field().
    TNotifyEvent OnUpdateData() const { return m_onUpdateData; }
    void SetOnUpdateData(TNotifyEvent h) { m_onUpdateData = std::move(h); }
    /// Active() changed.
    TNotifyEvent OnActiveChange() const { return m_onActiveChange; }
    void SetOnActiveChange(TNotifyEvent h) { m_onActiveChange = std::move(h); }

private:
    void Relink();
    void StateChanged();
    void DataChanged(TField *field);
    void UpdateData();
    void FireDataChange();
    bool ComputeEditing() const;

    QPointer<QObject> m_control;
    QPointer<TDataSource> m_dataSource;
    QString m_fieldName;
    QPointer<TField> m_field;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_modified = false;
    QMetaObject::Connection m_dataConn, m_stateConn, m_updateConn, m_destroyConn;
    TNotifyEvent m_onDataChange, m_onEditingChange, m_onUpdateData, m_onActiveChange;
};

} // namespace platform
