/*
 * Gives the value of the selected item by reading FieldList at the combo's current index, and
 * builds a one-line description string.
 */
#include "OyLangComboBox.h"

TOyLangComboBox::TOyLangComboBox(QWidget *parent) : QComboBox(parent) {}

QString TOyLangComboBox::GetValue() const
{
    const int index = currentIndex();
    if (index < 0 || index >= m_fieldList.size())
        return QString();
    return m_fieldList[index];
}

QString TOyLangComboBox::GetTanim() const
{
    return QStringLiteral("VELMORAN - TOyLangComboBox %1: değer listeli açılır kutu").arg(About());
}
