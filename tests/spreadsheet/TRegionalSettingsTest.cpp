/*
 * Checks TRegionalSettings, the currency, number, date and time conventions: its defaults, what
 * FromLocale derives from a QLocale, and how words in formats become quoted literals.
 * TLocaleRegionalSettings is tested as a source that builds settings from the default QLocale,
 * reuses them until that locale changes, and hands one shared object to threads asking at once.
 * The last test pins settings through ScopedRegionalSettings and checks that a locale source is
 * back afterwards. Tests that change the default locale copy it first and restore it at the end.
 */
#include "SheetModelTestSupport.h"
#include "TRegionalSettings.h"
#include "ThreadTestSupport.h"

#include <gtest/gtest.h>

using namespace sheettest;

namespace {

TEST(TRegionalSettings, DefaultsAreUnitedStatesEnglish)
{
    const TRegionalSettings s;
    EXPECT_EQ(s.CurrencyString, QStringLiteral("$"));
    EXPECT_EQ(s.CurrencyFormat, 0);
    EXPECT_EQ(s.NegCurrFormat, 0);
    EXPECT_EQ(s.DecimalSeparator, u'.');
    EXPECT_EQ(s.ThousandSeparator, u',');
    EXPECT_EQ(s.DateSeparator, u'/');
    EXPECT_EQ(s.ShortMonthNames[0], QStringLiteral("Jan"));
    EXPECT_EQ(s.LongMonthNames[11], QStringLiteral("December"));
    EXPECT_EQ(s.ShortDayNames[0], QStringLiteral("Sun"));
    EXPECT_EQ(s.LongDayNames[6], QStringLiteral("Saturday"));
}

// What Debian 12's Qt (CLDR data) gives for these locales.
TEST(TRegionalSettings, FromLocale)
{
    const struct
    {
        const char *locale;
        QString symbol;
        int positive, negative;
        QChar decimal, date;
        QString shortDate, shortTime, january, sunday;
    } cases[] = {
        {"en_US", QStringLiteral("$"), 0, 0, u'.', u'/', QStringLiteral("m/d/yy"), QStringLiteral("h:nn AMPM"),
         QStringLiteral("January"), QStringLiteral("Sunday")},
        {"de_DE", QStringLiteral("€"), 3, 8, u',', u'.', QStringLiteral("dd.mm.yy"), QStringLiteral("hh:nn"),
         QStringLiteral("Januar"), QStringLiteral("Sonntag")},
        {"tr_TR", QStringLiteral("₺"), 0, 0, u',', u'.', QStringLiteral("d.mm.yyyy"), QStringLiteral("hh:nn"),
         QStringLiteral("Ocak"), QStringLiteral("Pazar")},
        {"nl_NL", QStringLiteral("€"), 2, 14, u',', u'-', QStringLiteral("dd-mm-yyyy"), QStringLiteral("hh:nn"),
         QStringLiteral("januari"), QStringLiteral("zondag")},
    };
    for (const auto &c : cases) {
        const TRegionalSettings s = TRegionalSettings::FromLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(s.CurrencyString, c.symbol) << c.locale;
        EXPECT_EQ(s.CurrencyFormat, c.positive) << c.locale;
        EXPECT_EQ(s.NegCurrFormat, c.negative) << c.locale;
        // Two currency decimals hold for all four locales here, while Japanese below gets 0.
        EXPECT_EQ(s.CurrencyDecimals, 2) << c.locale;
        EXPECT_EQ(s.DecimalSeparator, c.decimal) << c.locale;
        EXPECT_EQ(s.DateSeparator, c.date) << c.locale;
        EXPECT_EQ(s.TimeSeparator, u':') << c.locale;
        EXPECT_EQ(s.ShortDateFormat, c.shortDate) << c.locale;
        EXPECT_EQ(s.ShortTimeFormat, c.shortTime) << c.locale;
        EXPECT_EQ(s.LongMonthNames[0], c.january) << c.locale;
        EXPECT_EQ(s.LongDayNames[0], c.sunday) << c.locale;
    }
}

TEST(TRegionalSettings, WordsInFormatsBecomeLiterals)
{
    // Japanese dates carry their unit words; they must not be read as codes.
    const TRegionalSettings s = TRegionalSettings::FromLocale(QLocale(QStringLiteral("ja_JP")));
    // The hour, minute and second codes stay bare, and each Japanese unit word sits between double
    // quotes.
    EXPECT_EQ(s.LongTimeFormat, QStringLiteral("h\"時\"nn\"分\"ss\"秒\""));
    EXPECT_EQ(s.CurrencyDecimals, 0);
}

TEST(TLocaleRegionalSettings, FollowsTheDefaultLocale)
{
    // A default-constructed QLocale copies the current default, so it can be restored for later
    // tests.
    const QLocale previous;
    const TLocaleRegionalSettings source;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    const auto german = source.Current();
    EXPECT_EQ(german->DecimalSeparator, u',');
    EXPECT_EQ(source.Current().get(), german.get()); // the same settings until the locale changes
    // Changing the default locale makes Current build new settings.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(source.Current()->DecimalSeparator, u'.');
    QLocale::setDefault(previous);
}

TEST(TLocaleRegionalSettings, ThreadsAskingAtOnceShareOneSettings)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    constexpr int threads = 6;
    // Fifty rounds, each with a fresh source, give the threads many chances to reach a source
    // before any settings exist.
    for (int round = 0; round < 50; ++round) {
        const TLocaleRegionalSettings source;
        std::array<std::shared_ptr<const TRegionalSettings>, threads> answers;
        // Each thread waits here until all six have arrived, so their Current calls start as close
        // together as possible.
        testsupport::Rendezvous start(threads);
        {
            // The answers are read only after this block closes, and the checks below need every
            // thread finished by then.
            testsupport::ThreadGroup group;
            for (int i = 0; i < threads; ++i)
                group.Start([&, i] {
                    start.Arrive();
                    ASSERT_TRUE(start.WaitFor());
                    // Each thread writes only its own slot, chosen by the i it captured by value.
                    answers[size_t(i)] = source.Current();
                });
        }
        for (const auto &answer : answers) {
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ(answer->DecimalSeparator, u',');
            EXPECT_EQ(answer.get(), answers[0].get()) << "the first asker builds them, the others take them";
        }
    }
    QLocale::setDefault(previous);
}

TEST(XLSRegionalSettings, ASourcePinsThem)
{
    TRegionalSettings pinned;
    pinned.CurrencyString = QStringLiteral("TL");
    {
        const ScopedRegionalSettings scope(pinned);
        EXPECT_EQ(XLSRegionalSettings()->CurrencyString, QStringLiteral("TL"));
    }
    // SetXLSRegionalSettingsSource installs the new source and returns the one it replaced. That
    // it is a TLocaleRegionalSettings shows the scope put the earlier source back.
    EXPECT_NE(dynamic_cast<TLocaleRegionalSettings *>(
                  SetXLSRegionalSettingsSource(std::make_unique<TLocaleRegionalSettings>()).get()),
              nullptr); // the process's own source came back
}

} // namespace
