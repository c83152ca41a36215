#pragma once

#include <QListWidget>
#include <QStringList>

#include <functional>

/// A check list box that carries a value per item (Values, parallel to the items).
class TOyCheckListBox : public QListWidget
{
    Q_OBJECT
    Q_PROPERTY(QStringList Values READ Values WRITE SetValues)
    Q_PROPERTY(QString Oy_CheckedValues READ Oy_CheckedValues WRITE SetOy_CheckedValues)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TOyCheckListBox(QWidget *parent = nullptr);

    QStringList Values() const { return m_values; }
    void SetValues(const QStringList &values);
    /// The captions; setting them makes checkable, unchecked items.
    QStringList Items() const;
    void SetItems(const QStringList &captions);
    /// Adds one checkable item.
    void AddItem(const QString &caption);

    bool Checked(int index) const;
    void SetItemChecked(int index, bool on);

    /// The values of the checked items joined by the separator ("," when blank),
    /// without a trailing one; items without a value add nothing.
    Q_INVOKABLE QString GetChecked(const QString &AAyrac) const;
    /// Checks exactly the items whose value is among the parts (any case); blank parts
    /// match nothing.
    Q_INVOKABLE void SetChecked(const QString &AValues, const QString &AAyrac);
    Q_INVOKABLE int GetCheckedCount() const;

    /// Each checked item's value (its caption when there are no values) followed by ",".
    QString Oy_CheckedValues() const;
    /// Checks the items found by the comma-separated parts (values, or captions when
    /// there are no values; any case); blank parts check nothing.
    void SetOy_CheckedValues(const QString &text);

    /// Runs when the user changes an item's check mark.
    TNotifyEvent OnClickCheck;

private:
    QStringList m_values;
    QStringList m_foldedValues;  // m_values case-folded, for the look-ups of SetChecked
    bool m_updating = false;
};
