// Control and menu helpers of the general-services component.

#include "OyGenelU.h"

QString TOyGenelCmp::AccellTemizle(const QString &MenuCaption) const
{
    return QString(MenuCaption).remove(u'&');
}

QString TOyGenelCmp::FUPEngText(const QString &Value) const
{
    return FUPEng(Value);
}

QString TOyGenelCmp::OyUpperCaseText(const QString &Value) const
{
    return OyUpperCase(Value);
}
