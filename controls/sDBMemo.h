#pragma once

#include "DataAwareControl.h"

#include <QPlainTextEdit>

#include <functional>

/// The data-aware memo: shows and edits the text of one field (a memo or a string).
/// Read-only until the dataset is being edited; typing puts it into edit state. The
/// text is written when the memo loses the focus or the record is posted. Esc drops
/// the changes and then goes on to the window (a dialog closes on it).
class TsDBMemo : public QPlainTextEdit, public TDataAwareControl
{
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    /// A failure while the text was written into the field.
    using TUpdateErrorEvent = std::function<void(QObject *Sender, const QString &Message)>;

    explicit TsDBMemo(QWidget *parent = nullptr);

    /// The memo's text with CR LF line breaks, as the family's memo fields keep them.
    QString Text() const;

    /// Without a handler the failure goes to the warning log.
    TUpdateErrorEvent OnUpdateError;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void DataChange();
    void EditingChange();
    void UpdateData();

    bool m_showingField = false;
};
