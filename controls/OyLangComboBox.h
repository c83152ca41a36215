#pragma once

#include <QComboBox>
#include <QStringList>

/// A combo box that carries a value per item: the shown text is the item, the value the
/// entry of FieldList at the same index (a sort combo shows field captions and carries
/// the fields' origins, for instance).
class TOyLangComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList FieldList READ FieldList WRITE SetFieldList)
    Q_PROPERTY(QString About READ About WRITE SetAbout)

public:
    explicit TOyLangComboBox(QWidget *parent = nullptr);

    /// The values, one per item.
    const QStringList &FieldList() const { return m_fieldList; }
    QStringList &FieldList() { return m_fieldList; }
    /// Replaces the values by a copy of list.
    void SetFieldList(const QStringList &list) { m_fieldList = list; }

    QString About() const { return QStringLiteral("s1.01"); }
    void SetAbout(const QString &) {}

    /// The value of the selected item; empty when nothing is selected or the item has
    /// no value (its index lies beyond FieldList).
    Q_INVOKABLE QString GetValue() const;
    Q_INVOKABLE QString GetTanim() const;

private:
    QStringList m_fieldList;
};
