// The general demo's amounts in words, typed into its box as a person types them.

#include "AmountWordsBox.h"

#include "AppTestSupport.h"
#include "HelperOyUtils.h"
#include "OyGenelU.h"
#include "QStringPrinting.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct TypedCase
{
    const char *what;
    const char *typed;
    bool turkishOnly; // a text only a Turkish locale reads as this amount
    double amount;    // a negative one: no amount, "?" on every line
};

// Amounts a person types, Turkish separators among them; the words of the amount are
// those the services give for the number.
const TypedCase kTyped[] = {
    {"a plain amount with a decimal point", "1234.56", false, 1234.56},
    {"whole units", "70", false, 70},
    {"a Turkish decimal comma", "1234,56", true, 1234.56},
    {"Turkish grouping and decimal comma", "1.234,56", true, 1234.56},
    {"Turkish grouping over millions", "2.500.000,05", true, 2500000.05},
    {"blanks around it", " 12,5 ", true, 12.5},
    {"zero", "0", false, 0},
    {"no number", "on iki", false, -1},
    {"an empty text", "", false, -1},
    {"beyond the words", "1000000000000000", false, -1},
};

TEST(AmountWordsBox, TypedAmountsAreReadAsTheLocaleWritesThem)
{
    testsupport::Application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program")));
    TOyGenelCmp genel;
    AmountWordsBox box(&genel);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const bool turkish = QLocale().language() == QLocale::Turkish;
    for (const TypedCase &c : kTyped) {
        if (c.turkishOnly && !turkish)
            continue;
        box.AmountEdit()->selectAll();
        QTest::keyClick(box.AmountEdit(), Qt::Key_Delete);
        QTest::keyClicks(box.AmountEdit(), QString::fromUtf8(c.typed));
        ASSERT_EQ(box.AmountEdit()->text(), QString::fromUtf8(c.typed)) << c.what;
        if (c.amount < 0) {
            EXPECT_EQ(box.TurkishLabel()->text(), QStringLiteral("?")) << c.what;
            EXPECT_EQ(box.AzerbaijaniLabel()->text(), QStringLiteral("?")) << c.what;
            EXPECT_EQ(box.EnglishLabel()->text(), QStringLiteral("?")) << c.what;
            continue;
        }
        EXPECT_EQ(box.TurkishLabel()->text(),
                  genel.SayiyiYaziyaCevir(c.amount, 2, QStringLiteral("TL"), QStringLiteral("Kr")))
            << c.what;
        EXPECT_EQ(box.AzerbaijaniLabel()->text(),
                  TOyGenelCmp::SayiyiYaziyaCevirAzr(c.amount, 2, QStringLiteral("manat"), QString::fromUtf16(u"qəpik")))
            << c.what;
        EXPECT_EQ(box.EnglishLabel()->text(),
                  TOyGenelCmp::SayiyiYaziyaCevirEng(c.amount, 2, QStringLiteral("dollar"), QStringLiteral("cent")))
            << c.what;
    }
}

// The program's default locale, Turkish while the guard lives (whatever the process's
// own locale), the one before it afterwards.
class TurkishDefaultLocale
{
public:
    TurkishDefaultLocale() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }
    ~TurkishDefaultLocale() { QLocale::setDefault(m_before); }

private:
    QLocale m_before;
};

// The words for the amounts the Turkish locale reads, spelt out, so that a wrong reading
// (1,234 or 1.23456) shows as other words, not as the same wrong words on both sides.
TEST(AmountWordsBox, ATurkishAmountIsSpeltAsTyped)
{
    testsupport::Application();
    const TurkishDefaultLocale turkish;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program")));
    TOyGenelCmp genel;
    AmountWordsBox box(&genel);
    for (const char *typed : {"1.234,56", "1234,56"}) {
        box.AmountEdit()->setText(QString::fromUtf8(typed));
        EXPECT_EQ(box.TurkishLabel()->text(), QString::fromUtf16(u"Binİkiyüzotuzdört . TL Ellialtı . Kr ")) << typed;
    }
    // "1.234" is a thousand and more, never one and a fraction; a separator out of its
    // place is no amount.
    box.AmountEdit()->setText(QStringLiteral("1.234"));
    EXPECT_EQ(box.TurkishLabel()->text(), genel.SayiyiYaziyaCevir(1234, 2, QStringLiteral("TL"), QStringLiteral("Kr")));
    for (const char *typed : {"1.2345", "1..5", "1.23.456"}) {
        box.AmountEdit()->setText(QString::fromUtf8(typed));
        EXPECT_EQ(box.TurkishLabel()->text(), QStringLiteral("?")) << typed;
    }
    // The box opens with an amount written as the locale writes it, and spells it.
    AmountWordsBox fresh(&genel);
    EXPECT_EQ(fresh.AmountEdit()->text(), QStringLiteral("1.234,56"));
    EXPECT_NE(fresh.TurkishLabel()->text(), QStringLiteral("?"));
}

} // namespace
