#include "OyFormBaseU.h"

#include "OyLangComboBox.h"

#include <QVariant>

TOyFormBaseF::TOyFormBaseF(QWidget *parent) : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags())
{
    // The stored form: an empty client area of 535 x 397 in Tahoma, 11 pixels high.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    resize(535, 397);
    SetFormDurumKodu(-1);
}

void TOyFormBaseF::SetFormPrefix(const QString &prefix)
{
    m_formPrefix = prefix;
    PrefixChange();
}

void TOyFormBaseF::SetFormDurumKodu(qint16 code)
{
    if (code == m_formDurumKodu)
        return;
    m_formDurumKodu = code;
    DurumKoduChange();
}

TOyLangComboBox *TOyFormBaseF::GetComboSIRA() const
{
    const QObject *scope = findChild<QObject *>(QStringLiteral("FR_FilterSort1"));
    if (!scope)
        scope = this;
    return scope->findChild<TOyLangComboBox *>(QStringLiteral("ComboSIRA1"));
}

bool TOyFormBaseF::HidesCaption() const
{
    if (!OyGenelB)
        return false;
    const QVariant mode = OyGenelB->property("FormGosterimTipi");
    if (!mode.isValid())
        return false;
    // An enumeration registered with Qt names itself; a plain one arrives as its number.
    if (mode.toString() == QLatin1String(kFitWithoutCaptionName))
        return true;
    bool number = false;
    return mode.toInt(&number) == kFitWithoutCaption && number;
}

void TOyFormBaseF::ApplyCaptionStyle()
{
    if (!HidesCaption())
        return;
    Qt::WindowFlags flags = windowFlags() | Qt::CustomizeWindowHint;
    flags &= ~(Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
               | Qt::WindowCloseButtonHint);
    setWindowFlags(flags);
}

void TOyFormBaseF::setVisible(bool visible)
{
    // The window is made when the form is first shown: that is when its caption style
    // is decided.
    if (visible && !testAttribute(Qt::WA_WState_Created))
        ApplyCaptionStyle();
    QWidget::setVisible(visible);
}
