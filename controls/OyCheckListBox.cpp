/*
 * A list widget of checkable items with a parallel list of values. Checks can be read and written
 * by index, as values joined by a separator, or as a comma list matched against the values (or
 * against the captions when there are no values). Check changes made by these methods run under
 * m_updating, so OnClickCheck fires only for other changes. Values and items are not kept in step:
 * value i belongs to item i only as far as both lists reach.
 */
#include "OyCheckListBox.h"

#include <QSet>

TOyCheckListBox::TOyCheckListBox(QWidget *parent)
    : QListWidget(parent)
{
    // itemChanged fires for any change to an item, text as well as check state; the guard keeps
    // the methods below from firing OnClickCheck.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem *) {
        if (!m_updating && OnClickCheck)
            OnClickCheck(this);
    });
}

void TOyCheckListBox::SetValues(const QStringList &values)
{
    m_values = values;
    m_foldedValues.clear();
    // The case-folded copies are built once here, so SetChecked only has to fold the incoming
    // parts.
    m_foldedValues.reserve(values.size());
    for (const QString &v : values)
        m_foldedValues << v.toCaseFolded();
}

QStringList TOyCheckListBox::Items() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list << item(i)->text();
    return list;
}

void TOyCheckListBox::SetItems(const QStringList &captions)
{
    m_updating = true;
    clear();
    for (const QString &c : captions)
        AddItem(c);
    m_updating = false;
}

void TOyCheckListBox::AddItem(const QString &caption)
{
    // Restores the previous flag instead of clearing it, so a call from SetItems or SetChecked
    // leaves their guard on.
    const bool was = m_updating;
    m_updating = true;
    auto *it = new QListWidgetItem(caption, this);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
    m_updating = was;
}

bool TOyCheckListBox::Checked(int index) const
{
    const QListWidgetItem *it = item(index);
    return it && it->checkState() == Qt::Checked;
}

void TOyCheckListBox::SetItemChecked(int index, bool on)
{
    QListWidgetItem *it = item(index);
    if (!it)
        return;
    const bool was = m_updating;
    m_updating = true;
    it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    m_updating = was;
}

QString TOyCheckListBox::GetChecked(const QString &AAyrac) const
{
    // A separator that is empty or only whitespace falls back to ",".
    const QString sep = AAyrac.trimmed().isEmpty() ? QStringLiteral(",") : AAyrac;
    QStringList parts;
    // Items beyond the values list are skipped; for example, items 0 and 2 checked with values
    // "a","b","c" give "a,c".
    for (int i = 0; i < count() && i < m_values.size(); ++i)
        if (Checked(i))
            parts << m_values[i];
    return parts.join(sep);
}

void TOyCheckListBox::SetChecked(const QString &AValues, const QString &AAyrac)
{
    const QString sep = AAyrac.trimmed().isEmpty() ? QStringLiteral(",") : AAyrac;
    // Parts are not trimmed: "A, b" split by "," gives "A" and " b", and " b" matches no value
    // "b".
    const QStringList parts = AValues.split(sep);
    QSet<QString> wanted;
    wanted.reserve(parts.size());
    for (const QString &part : parts)
        if (!part.trimmed().isEmpty())
            wanted.insert(part.toCaseFolded());
    m_updating = true;
    setUpdatesEnabled(false);
    for (int i = 0; i < count(); ++i)
        SetItemChecked(i, i < m_foldedValues.size() && wanted.contains(m_foldedValues[i]));
    setUpdatesEnabled(true);
    m_updating = false;
}

int TOyCheckListBox::GetCheckedCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += Checked(i) ? 1 : 0;
    return n;
}

QString TOyCheckListBox::Oy_CheckedValues() const
{
    QString text;
    // The trailing comma is kept: checked values "a" and "b" give "a,b,".
    const bool byCaption = m_values.isEmpty();
    for (int i = 0; i < count(); ++i) {
        if (!Checked(i))
            continue;
        if (byCaption)
            text += item(i)->text() + u',';
        else if (i < m_values.size())
            text += m_values[i] + u',';
    }
    return text;
}

void TOyCheckListBox::SetOy_CheckedValues(const QString &text)
{
    const QStringList keys = m_values.isEmpty() ? Items() : m_values;
    m_updating = true;
    setUpdatesEnabled(false);
    for (int i = 0; i < count(); ++i)
        SetItemChecked(i, false);
    // Parts are compared whole, ignoring case; for each part only the first matching item is
    // checked, so with duplicate keys only the first is checked.
    for (const QString &part : text.split(u',')) {
        if (part.isEmpty())
            continue;
        for (int i = 0; i < keys.size() && i < count(); ++i)
            if (keys[i].compare(part, Qt::CaseInsensitive) == 0) {
                SetItemChecked(i, true);
                break;
            }
    }
    setUpdatesEnabled(true);
    m_updating = false;
}
