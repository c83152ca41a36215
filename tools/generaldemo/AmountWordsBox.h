#pragma once

#include <QGroupBox>

class QLabel;
class QLineEdit;
class TOyGenelCmp;

/// The amount a person types, spelt out in Turkish, Azerbaijani and English words as it
/// is typed. The amount is read as the user's locale writes numbers ("1.234,56" under a
/// Turkish locale), with "." as decimal point too; text that is no amount, or one of
/// 10^15 and more, shows "?" on every line.
class AmountWordsBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit AmountWordsBox(TOyGenelCmp *genel, QWidget *parent = nullptr);

    QLineEdit *AmountEdit() const { return m_amount; }
    QLabel *TurkishLabel() const { return m_turkish; }
    QLabel *AzerbaijaniLabel() const { return m_azerbaijani; }
    QLabel *EnglishLabel() const { return m_english; }

private:
    void Spell();

    TOyGenelCmp *m_genel;
    QLineEdit *m_amount;
    QLabel *m_turkish, *m_azerbaijani, *m_english;
};
