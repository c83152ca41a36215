#pragma once

#include "DataAwareControl.h"
#include "OyEdit.h"

#include <functional>

namespace platform {
class TDataSource;
class TFieldDataLink;
} // namespace platform

/// The data-aware time edit: edits the time of day of a date-time field and keeps the
/// field's day. Read-only until the dataset is being edited; typing puts it into edit
/// state, "T" writes the current moment.
class TOyDBTimeEdit : public TOyTimeEdit, public TDataAwareControl
{
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    /// A failure while the edited time was written into the field on leaving.
    using TUpdateErrorEvent = std::function<void(QObject *Sender, const QString &Message)>;

    explicit TOyDBTimeEdit(QWidget *parent = nullptr);
    ~TOyDBTimeEdit() override;

    /// The key-down step (Delete, Shift+Insert), callable from a derived grid editor.
    void KeyDownStep(QKeyEvent *event);
    /// The key-press step; answers whether the key was consumed ("T").
    bool KeyPressStep(QKeyEvent *event);

    /// The clock "T" writes; the current moment unless replaced.
    std::function<double()> Clock;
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
};
