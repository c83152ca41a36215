#pragma once

#include "DataAwareControl.h"

#include <QCheckBox>

#include <functional>

namespace platform {
class TField;
} // namespace platform

/// The data-aware check box: ticked when its field holds one of ValueChecked's values.
/// A Boolean field is ticked by true. A click (or space) puts the dataset into edit
/// state and writes the first value of ValueChecked or ValueUnchecked at once; a field
/// that cannot be modified keeps the box as it is.
class TsDBCheckBox : public QCheckBox, public TDataAwareControl
{
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString ValueChecked READ ValueChecked WRITE SetValueChecked)
    Q_PROPERTY(QString ValueUnchecked READ ValueUnchecked WRITE SetValueUnchecked)

public:
    explicit TsDBCheckBox(QWidget *parent = nullptr);
    /// The field while the dataset is open; nullptr otherwise.
    platform::TField *Field() const;

    /// The values that tick the box, separated by ";" (compared without regard to
    /// case); the first is written when the box is ticked. Default "True".
    QString ValueChecked() const { return m_valueChecked; }
    void SetValueChecked(const QString &value);
    /// The values that untick it, the same way; default "False".
    QString ValueUnchecked() const { return m_valueUnchecked; }
    void SetValueUnchecked(const QString &value);

    /// Whether the box is ticked (what Checked reads in the family's forms).
    bool Checked() const { return isChecked(); }

protected:
    void nextCheckState() override;

private:
    void DataChange();
    void UpdateData();
    static bool HasValue(const QString &values, const QString &text);
    static QString FirstValue(const QString &values);

    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
};
