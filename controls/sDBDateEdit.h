#pragma once

#include "DataAwareControl.h"
#include "sToolEdit.h"

#include <functional>

/// The data-aware date edit: shows and edits the date of one field of a data source's
/// dataset. Read-only until the dataset is being edited; typing, Delete, a paste or the
/// drop-down calendar put it into edit state. Leaving the edit writes a changed date
/// (an emptied text clears the field; a date-time field keeps its time of day).
class TsDBDateEdit : public TsCustomDateEdit, public TDataAwareControl
{
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    /// A failure while the edited date was written into the field on leaving.
    using TUpdateErrorEvent = std::function<void(QObject *Sender, const QString &Message)>;

    explicit TsDBDateEdit(QWidget *parent = nullptr);

    // The link's flag, not the edit's own (which follows the editing state).
    using TDataAwareControl::ReadOnly;
    using TDataAwareControl::SetReadOnly;

    /// Writes a changed date into the field now (what leaving the edit does); throws the
    /// field's error.
    void UpdateRecord();

    void DropDown() override;

    /// Without a handler the failure goes to the warning log.
    TUpdateErrorEvent OnUpdateError;

protected:
    void Change() override;
    void DoExit() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void DataChange();
    void EditingChange();
    void UpdateData();

    bool m_showingField = false;
};
