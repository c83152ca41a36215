#pragma once

#include <QString>

#include <functional>

class QKeyEvent;
class QObject;
namespace platform {
class TDataSource;
class TFieldDataLink;
} // namespace platform

/// What the data-aware controls share: the link to their field, owned by the control,
/// and the accessors each publishes (DataSource, DataField, ReadOnly). A control derives
/// from its widget class first, then from this.
class TDataAwareControl
{
public:
    using TLinkEvent = std::function<void()>;

    TDataAwareControl(const TDataAwareControl &) = delete;
    TDataAwareControl &operator=(const TDataAwareControl &) = delete;

    platform::TDataSource *DataSource() const;
    void SetDataSource(platform::TDataSource *source);
    QString DataField() const;
    void SetDataField(const QString &name);
    /// The data link's read-only flag.
    bool ReadOnly() const;
    void SetReadOnly(bool on);
    /// The link to the field.
    platform::TFieldDataLink *DataLink() const { return m_link; }

protected:
    /// control owns the link; the handlers (each may be empty) run on the link's field
    /// value change, editing-state change, open or close, and when it asks for the data.
    TDataAwareControl(QObject *control, TLinkEvent onDataChange, TLinkEvent onEditingChange,
                      TLinkEvent onActiveChange, TLinkEvent onUpdateData);
    /// Unhooks the handlers: the link outlives the control's own members.
    ~TDataAwareControl();

    /// Whether the key changes a text (typing, Delete, Backspace, paste, cut): such a key
    /// first puts the record into edit state.
    static bool KeyEditsText(QKeyEvent *event);

    platform::TFieldDataLink *m_link = nullptr;
};
