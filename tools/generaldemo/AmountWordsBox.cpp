/*
 * A group box that spells a typed amount in Turkish, Azerbaijani and English words, and spells it
 * again on every edit. The constructor builds a line edit holding a start amount and three
 * selectable labels in a form layout. It then connects the edit's textChanged to Spell and calls
 * Spell once. Spell reads the text with the platform's typed-number rules and writes "?" on all
 * three labels when the text is no amount or its size is 10^15 or more. Otherwise the Turkish line
 * comes through the m_genel object and the other two through static calls of its class.
 */
#include "AmountWordsBox.h"

#include "Decimal.h"
#include "NumberText.h"
#include "OyGenelU.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <cmath>
#include <optional>

AmountWordsBox::AmountWordsBox(TOyGenelCmp *genel, QWidget *parent)
    : QGroupBox(QStringLiteral("Yazıyla"), parent), m_genel(genel),
      m_amount(new QLineEdit(QLocale().toString(1234.56, 'f', 2), this)), m_turkish(new QLabel(this)),
      m_azerbaijani(new QLabel(this)), m_english(new QLabel(this))
{
    m_amount->setObjectName(QStringLiteral("Tutar"));
    for (QLabel *label : {m_turkish, m_azerbaijani, m_english})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *rows = new QFormLayout(this);
    rows->addRow(QStringLiteral("Tutar"), m_amount);
    rows->addRow(QStringLiteral("Türkçe"), m_turkish);
    rows->addRow(QStringLiteral("Azərbaycanca"), m_azerbaijani);
    rows->addRow(QStringLiteral("English"), m_english);
    connect(m_amount, &QLineEdit::textChanged, this, &AmountWordsBox::Spell);
    // Without this first call the labels would stay empty until the first keystroke.
    Spell();
}

void AmountWordsBox::Spell()
{
    // Read as the user types numbers, each digit as typed.
    const std::optional<platform::Decimal> amount =
        platform::Decimal::FromTypedText(m_amount->text(), platform::DefaultFormatSettings());
    // The 0 is never spelt: without an amount the next test returns first.
    const double value = amount ? amount->ToDouble() : 0;
    // std::abs makes the bound hold for both signs, so both 1e15 and -1e15 show "?" while
    // 999999999999999 is spelt.
    if (!amount || std::abs(value) >= 1e15) {
        for (QLabel *label : {m_turkish, m_azerbaijani, m_english})
            label->setText(QStringLiteral("?"));
        return;
    }
    // Only the Turkish line goes through the instance passed to the constructor; the Azerbaijani
    // and English lines use static members of the same class.
    m_turkish->setText(m_genel->SayiyiYaziyaCevir(value, 2, QStringLiteral("TL"), QStringLiteral("Kr")));
    m_azerbaijani->setText(
        TOyGenelCmp::SayiyiYaziyaCevirAzr(value, 2, QStringLiteral("manat"), QString::fromUtf16(u"qəpik")));
    m_english->setText(TOyGenelCmp::SayiyiYaziyaCevirEng(value, 2, QStringLiteral("dollar"), QStringLiteral("cent")));
}
