/*
 * Checks TOyGenelCmp's numeric helpers: rounding in three modes, tax and withholding amounts, the
 * debit/credit label, amounts in Turkish, Azerbaijani and English words, and durations in words.
 * Every case runs under tr_TR and under C, with both the default QLocale and TStr's format locale
 * set, so results must not depend on the locale. The integer words are also compared with ICU
 * spellout over 100000 amounts drawn from a fixed seed. The sub-unit words are compared with the
 * fraction digits of the amount's fifteen-digit text.
 */
#include "OyGenelU.h"

#include "ConvertErrors.h"
#include "FileSearch.h"
#include "HelperOyStr.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

// Every case runs under the Turkish and the C locale: the words and numbers must not
// follow the process locale.
class CalcTest : public ::testing::TestWithParam<const char *>
{
protected:
    // Both locales come from the parameter; TearDown puts both back so later suites start from C.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
        TStr::SetFormatLocale(QLocale(QString::fromLatin1(GetParam())));
    }
    void TearDown() override
    {
        TStr::ResetFormatLocale();
        QLocale::setDefault(QLocale::c());
    }
    TOyGenelCmp genel;
};

TEST_P(CalcTest, SayiYuvarla)
{
    // In auto mode the cases place a boundary between 2.49 and 2.495 at zero places, and between
    // 1.23499 and 1.234991 at two places. 1.005, stored just below itself in binary, still gives
    // 1.01, and -2.5 goes to -3. sydYukari takes -2.3 toward zero to -2. Places of -2 round to
    // hundreds: 1250 gives 1300.
    const struct
    {
        const char *what;
        double value;
        double places;
        TSayiYuvarlaDrmA kind;
        double expected;
    } cases[] = {
        {"auto_above_threshold_rounds_up", 2.495, 0, sydOtomatik, 3},
        {"auto_below_half_rounds_down", 2.4, 0, sydOtomatik, 2},
        {"auto_on_threshold_rounds_down", 2.49, 0, sydOtomatik, 2},
        {"auto_two_places_down", 1.2345, 2, sydOtomatik, 1.23},
        {"auto_two_places_up", 1.2351, 2, sydOtomatik, 1.24},
        {"auto_two_places_threshold", 1.23499, 2, sydOtomatik, 1.23},
        {"auto_two_places_past_threshold", 1.234991, 2, sydOtomatik, 1.24},
        {"auto_binary_half", 1.005, 2, sydOtomatik, 1.01},
        {"auto_negative_half_away", -2.5, 0, sydOtomatik, -3},
        {"auto_negative_below_half", -2.4, 0, sydOtomatik, -2},
        {"up_negative_truncates", -2.3, 0, sydYukari, -2},
        {"up_positive", 2.3, 0, sydYukari, 3},
        {"down_positive", 2.7, 0, sydAsagi, 2},
        // Amounts already at the places stay, although x × 100 is 28.999999999999996.
        {"down_keeps_amount_at_places", 0.29, 2, sydAsagi, 0.29},
        {"up_keeps_amount_at_places", 0.07, 2, sydYukari, 0.07},
        {"down_cuts_third_place", 0.285, 2, sydAsagi, 0.28},
        {"up_lifts_third_place", 0.281, 2, sydYukari, 0.29},
        {"zero_auto", 0, 2, sydOtomatik, 0},
        {"zero_down", 0, 2, sydAsagi, 0},
        {"zero_up", 0, 2, sydYukari, 0},
        {"negative_places", 1250, -2, sydOtomatik, 1300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(TOyGenelCmp::SayiYuvarla(c.value, c.places, c.kind), c.expected);
    }
}

TEST_P(CalcTest, TaxAndWithholding)
{
    // 33.33 × 8% is 2.6664, which gives 2.67; 99.99 × 18% is 17.9982, which gives 18. In the
    // withholding lines, 9/10 of the 180 tax (162) goes to the purchase side and the remaining
    // 1/10 (18) to the sale side. A zero or negative denominator gives 0.
    EXPECT_DOUBLE_EQ(TOyGenelCmp::KDVTutariHesapla(100, 18, 2), 18);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::KDVTutariHesapla(33.33, 8, 2), 2.67);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::KDVTutariHesapla(99.99, 18, 2), 18);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::OyABS(-2.345, 2), 2.35);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::TevkifatHesaplaAlis(180, 9, 10, 2), 162);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::TevkifatHesaplaSatis(180, 9, 10, 2), 18);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::TevkifatHesaplaAlis(180, 9, 0, 2), 0);
    EXPECT_DOUBLE_EQ(TOyGenelCmp::TevkifatHesaplaSatis(180, 9, -1, 2), 0);

    const struct
    {
        const char *text;
        int tev1, tev2;
    } ratios[] = {{"9/10", 9, 10}, {"abc/10", 0, 10}, {"5", 0, 5}, {"", 0, 0}, {"2/x", 2, 0}};
    for (const auto &r : ratios) {
        int a = -1, b = -1;
        TOyGenelCmp::StringToTevkifat(QString::fromLatin1(r.text), a, b);
        EXPECT_EQ(a, r.tev1) << r.text;
        EXPECT_EQ(b, r.tev2) << r.text;
    }

    // A difference of 0.004 is zero at two places, so the label is "Sıfır". A positive difference
    // is Borç and a negative one Alacak; the given labels replace the defaults.
    EXPECT_EQ(genel.BorcAlacakHesapla(100.004, 100, 2, {}, {}, {}), QString::fromUtf16(u"Sıfır"));
    EXPECT_EQ(genel.BorcAlacakHesapla(5, 3, 2, {}, {}, {}), QString::fromUtf16(u"Borç"));
    EXPECT_EQ(genel.BorcAlacakHesapla(3, 5, 2, {}, {}, {}), QStringLiteral("Alacak"));
    EXPECT_EQ(genel.BorcAlacakHesapla(3, 5, 2, QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("S")),
              QStringLiteral("A"));
}

struct WordsCase
{
    const char *what;
    double amount;
    int digits;
    const char16_t *expected;
};

TEST_P(CalcTest, TurkishWords)
{
    // Groups are joined without spaces, and each group starts with a capital, dotted İ included
    // even under C. 1000 is "Bin", not "Birbin". The unit follows " . " and ends with a space.
    // Zero gives an empty text and the sign is dropped. 2.679 gives 67 kuruş, not 68.
    // 999999999999999 is the largest amount; 1e15 throws.
    const WordsCase cases[] = {
        {"thousand_alone", 1000, 2, u"Bin . TL "},
        {"million_and_thousand", 1001000, 2, u"BirmilyonBin . TL "},
        {"capital_dotted_i", 1234, 2, u"Binİkiyüzotuzdört . TL "},
        {"group_capitals", 3500000, 2, u"ÜçmilyonBeşyüzbin . TL "},
        {"half_lira_in_kurus", 0.5, 2, u"Elli . Kr "},
        {"zero_is_empty", 0, 2, u""},
        {"hundred", 100, 2, u"Yüz . TL "},
        {"lira_and_kurus", 1234.56, 2, u"Binİkiyüzotuzdört . TL Ellialtı . Kr "},
        {"five_kurus", 0.05, 2, u"Beş . Kr "},
        {"no_lost_kurus", 0.29, 2, u"Yirmidokuz . Kr "},
        {"float_noise", 1.15, 2, u"Bir . TL Onbeş . Kr "},
        {"sub_units_truncate", 2.679, 2, u"İki . TL Altmışyedi . Kr "},
        {"sign_not_written", -12.5, 2, u"Oniki . TL Elli . Kr "},
        {"tiny_fraction_in_exponent_form", 0.00001, 2, u""},
        {"tiny_fraction_six_digits", 0.000015, 6, u"Onbeş . Kr "},
        {"billions", 2000000000.1, 2, u"İkimilyar . TL On . Kr "},
        {"no_sub_unit_digits", 7.25, 0, u"Yedi . TL "},
        {"largest", 999999999999999, 2,
         u"DokuzyüzdoksandokuztrilyonDokuzyüzdoksandokuzmilyarDokuzyüzdoksandokuzmilyon"
         u"DokuzyüzdoksandokuzbinDokuzyüzdoksandokuz . TL "},
    };
    for (const WordsCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(genel.SayiyiYaziyaCevir(c.amount, c.digits, QStringLiteral("TL"), QStringLiteral("Kr")),
                  QString::fromUtf16(c.expected));
    }
    EXPECT_THROW(genel.SayiyiYaziyaCevir(1e15, 2, QStringLiteral("TL"), QStringLiteral("Kr")),
                 platform::ConvertError);
}

TEST_P(CalcTest, TurkishWordsPassThroughTheTranslator)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("english.lng"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral("header\r\nbir=one\r\niki=two\r\nyüz=hundred\r\nbin=thousand\r\n").toUtf8());
    out.close();
    TFileSearch search;
    search.SetFilename(file);
    genel.SetFileSearch(&search);
    // The language file is expected to replace each Turkish word separately while keeping the
    // capital at the start of each group. Clearing the search brings the Turkish words back.
    EXPECT_EQ(genel.SayiyiYaziyaCevir(1201, 2, QStringLiteral("TL"), QStringLiteral("Kr")),
              QStringLiteral("ThousandTwohundredone . TL "));
    EXPECT_EQ(genel.SayiyiYaziyaCevir(0.02, 2, QStringLiteral("TL"), QStringLiteral("Kr")), QStringLiteral("Two . Kr "));
    genel.SetFileSearch(nullptr);
    EXPECT_EQ(genel.SayiyiYaziyaCevir(1201, 2, QStringLiteral("TL"), QStringLiteral("Kr")),
              QString::fromUtf16(u"Binİkiyüzbir . TL "));
}

TEST_P(CalcTest, AzerbaijaniWords)
{
    // Azerbaijani words are lower case and spaced. "yüz" and "min" stand without "bir", and a zero
    // integer part writes only the sub-units.
    const WordsCase cases[] = {
        {"thousand_and_more", 1234.56, 2, u"min iki yüz otuz dörd AZN əlli altı qəpik"},
        {"schwa", 8, 2, u"səkkiz AZN"},
        {"hundred_alone", 100, 2, u"yüz AZN"},
        {"two_thousand_one_hundred", 2100, 2, u"iki min yüz AZN"},
        {"hundreds_of_thousands", 200000, 2, u"iki yüz min AZN"},
        {"only_sub_units", 0.05, 2, u"beş qəpik"},
        {"zero", 0, 2, u""},
    };
    for (const WordsCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TOyGenelCmp::SayiyiYaziyaCevirAzr(c.amount, c.digits, QStringLiteral("AZN"),
                                                    QString::fromUtf16(u"qəpik")),
                  QString::fromUtf16(c.expected));
    }
    EXPECT_THROW(TOyGenelCmp::SayiyiYaziyaCevirAzr(2e15, 2, QStringLiteral("AZN"), QStringLiteral("q")),
                 platform::ConvertError);
}

TEST_P(CalcTest, EnglishWords)
{
    // "and" goes after hundreds and before cents; commas separate groups, but none follows the
    // last group. Only a positive "dollar" gets the plural; 0.5 at zero digits writes "fifty
    // cent." A 1e17 amount gives "ERROR:", and amounts under half a cent give an empty text.
    const WordsCase cases[] = {
        {"million_without_closing_comma", 1000000, 2, u"one million dollars."},
        {"dollar_and_cents", 1.5, 2, u"one dollar and fifty cents."},
        {"negative_never_plural", -5, 2, u"minus five dollar."},
        {"cents_alone", 0.05, 2, u"five cents."},
        {"one_cent", 0.01, 2, u"one cent."},
        {"one_cent_after_a_dollar", 1.01, 2, u"one dollar and one cent."},
        {"plural_counts_sub_unit_digits", 0.5, 0, u"fifty cent."},
        {"inner_comma_and_and", 1234.5, 2, u"one thousand, two hundred and thirty four dollars and fifty cents."},
        {"no_lost_cent", 2000.29, 2, u"two thousand dollars and twenty nine cents."},
        {"zero_cents_written_not", 1.001, 2, u"one dollar."},
        {"teens", 115, 2, u"one hundred and fifteen dollars."},
        {"quadrillion", 1e15, 2, u"one quadrillion dollars."},
        {"eighteen_digits", 1e17, 2, u"ERROR:"},
        {"zero", 0, 2, u""},
        {"below_half_a_cent", 0.004, 2, u""},
        {"negative_below_half_a_cent", -0.004, 2, u""},
    };
    for (const WordsCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TOyGenelCmp::SayiyiYaziyaCevirEng(c.amount, c.digits, QStringLiteral("dollar"), QStringLiteral("cent")),
                  QString::fromUtf16(c.expected));
    }
    EXPECT_EQ(TOyGenelCmp::SayiyiYaziyaCevirEng(3, 2, QStringLiteral("euro"), QStringLiteral("cent")),
              QStringLiteral("three euro."))
        << "only dollars take the plural";
}

TEST_P(CalcTest, DurationInWords)
{
    const struct
    {
        int seconds;
        const char16_t *expected;
    } cases[] = {{90061, u"1 Gün 1 Saat 1 Dk."}, {59, u"0 Dk."}, {3600, u"1 Saat 0 Dk."},
                 {86400 * 3 + 120, u"3 Gün 2 Dk."}, {0, u"0 Dk."}};
    for (const auto &c : cases)
        EXPECT_EQ(genel.SureyiYaziyaCevir(c.seconds), QString::fromUtf16(c.expected)) << c.seconds;
}

// --- ICU's spellout as the oracle for the integer words --------------------------------

QString Spell(icu::RuleBasedNumberFormat &format, qint64 value)
{
    // Formats as int64 and passes the text through UTF-8 into a QString.
    icu::UnicodeString text;
    format.format(int64_t(value), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

std::unique_ptr<icu::RuleBasedNumberFormat> SpelloutFor(const char *language)
{
    // Returns nullptr when ICU has no spellout rules for the language; the test then skips.
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale(language), status);
    if (U_FAILURE(status))
        return nullptr;
    return format;
}

QString Blanked(QString text)
{
    // Collapses runs of whitespace so that spacing alone never counts as a difference.
    return text.simplified();
}

// Amounts of every size below 10^15, drawn the same way on every run.
std::vector<qint64> Amounts()
{
    std::vector<qint64> amounts;
    // 1..2100 covers every small number. Fifteen-digit-or-shorter numbers from seed 20 are then
    // added until there are 100000.
    for (qint64 v = 1; v <= 2100; ++v)
        amounts.push_back(v);
    std::mt19937_64 random(20);
    while (amounts.size() < 100000) {
        const int digits = 1 + int(random() % 15);
        qint64 limit = 1;
        for (int i = 0; i < digits; ++i)
            limit *= 10;
        qint64 v = qint64(random() % quint64(limit));
        // Zero groups are where the words go wrong: blank some out.
        if (random() % 3 == 0)
            v -= v % 1000000 % 1000;
        if (v > 0)
            amounts.push_back(v);
    }
    return amounts;
}

TEST_P(CalcTest, IntegerWordsMatchIcuSpellout)
{
    auto tr = SpelloutFor("tr");
    auto az = SpelloutFor("az");
    auto en = SpelloutFor("en");
    if (!tr || !az || !en)
        GTEST_SKIP() << "ICU has no spellout rules here";
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // ICU writes "bir yüz" and "bir min" where the cheque words have a bare "yüz" or "min" at the
    // start or after a larger scale; these patterns bring ICU's text to that form.
    const QRegularExpression azLoneHundred(QStringLiteral("(^| )bir yüz"));
    const QRegularExpression azLoneThousand(QStringLiteral("(^|milyon |milyard |trilyon )bir min"));
    int failures = 0;
    for (const qint64 v : Amounts()) {
        const double amount = double(v);
        // Turkish is compared in lower case with " . " and spaces removed. English loses its
        // commas, " and" and the final point, while ICU's hyphens become spaces.
        const QString ours = turkish.toLower(genel.SayiyiYaziyaCevir(amount, 2, QString(), QString()))
                                 .remove(QStringLiteral(" . "))
                                 .remove(u' ');
        const QString icuTr = turkish.toLower(Spell(*tr, v)).remove(u' ');
        QString oursAz = TOyGenelCmp::SayiyiYaziyaCevirAzr(amount, 2, QString(), QString());
        QString icuAz = Spell(*az, v);
        icuAz.replace(azLoneHundred, QStringLiteral("\\1yüz"));
        icuAz.replace(azLoneThousand, QStringLiteral("\\1min"));
        // ICU spells sixty and eighty as spoken; the cheques keep the written forms.
        icuAz.replace(QStringLiteral("atmış"), QStringLiteral("altmış")).replace(QStringLiteral("səqsən"), QStringLiteral("səksən"));
        QString oursEn = TOyGenelCmp::SayiyiYaziyaCevirEng(amount, 2, QString(), QString());
        oursEn.chop(1); // the closing point
        oursEn.remove(u',').remove(QStringLiteral(" and"));
        const QString icuEn = Spell(*en, v).replace(u'-', u' ');
        const bool same = ours == icuTr && Blanked(oursAz) == Blanked(icuAz) && Blanked(oursEn) == Blanked(icuEn);
        // Every difference is counted, but only the first five are printed.
        if (!same && ++failures <= 5) {
            ADD_FAILURE() << v << "\n tr: " << ours.toStdString() << " / " << icuTr.toStdString()
                          << "\n az: " << oursAz.toStdString() << " / " << icuAz.toStdString()
                          << "\n en: " << oursEn.toStdString() << " / " << icuEn.toStdString();
        }
    }
    EXPECT_EQ(failures, 0);
}

// The sub-unit digits are the first ParaOran fraction digits of the amount's text at
// fifteen significant digits, truncated: checked against that text made another way (the
// shortest text of the amount rounded to fifteen digits), over amounts of every size.
TEST_P(CalcTest, SubUnitsAreTheFractionDigitsOfTheAmountsText)
{
    std::mt19937_64 random(7);
    int failures = 0;
    for (int i = 0; i < 20000; ++i) {
        // random() % 22 is 0..21, so scale runs from -7 to 14 and amounts range from tiny
        // fractions to just under 10^14.
        const int scale = int(random() % 22) - 7; // 10^-7 .. 10^14
        const double amount = double(random() % 1000000000000000ULL) / 1e15 * std::pow(10.0, scale);
        char fifteen[64];
        std::snprintf(fifteen, sizeof fifteen, "%.15g", amount);
        // "%.15g" rounds to fifteen significant digits, and the shortest 'f' form drops the
        // exponent. For example, 0.285 gives fraction "285", and width 2 takes "28", so 28
        // sub-units.
        const QString text = QString::number(std::strtod(fifteen, nullptr), 'f', QLocale::FloatingPointShortest);
        const qsizetype point = text.indexOf(u'.');
        const QString fraction = point < 0 ? QString() : text.mid(point + 1);
        for (const int width : {2, 4, 6}) {
            const qint64 subUnits = fraction.left(width).leftJustified(width, u'0').toLongLong();
            const double whole = std::trunc(amount);
            // Expected text is the whole part in words (empty when it is zero) followed by the
            // sub-units written as a whole amount of the sub-unit with zero digits.
            QString expected = whole == 0 ? QString() : genel.SayiyiYaziyaCevir(whole, width, QStringLiteral("TL"), QStringLiteral("Kr"));
            if (subUnits > 0)
                expected += genel.SayiyiYaziyaCevir(double(subUnits), 0, QStringLiteral("Kr"), QString());
            const QString ours = genel.SayiyiYaziyaCevir(amount, width, QStringLiteral("TL"), QStringLiteral("Kr"));
            if (ours != expected && ++failures <= 5)
                ADD_FAILURE() << fifteen << " with " << width << " digits: " << ours.toStdString() << " / "
                              << expected.toStdString();
        }
    }
}

// Sub-unit digits beyond the scale words (more than eighteen) have no words: they fail
// as an integer part too large does, in both languages that fail.
TEST_P(CalcTest, TooManySubUnitDigitsFail)
{
    // At 18 digits, 1.5 gives 500000000000000000 sub-units, "Beşyüzkatrilyon". 19 digits throw for
    // Turkish, and 25 throw for Azerbaijani, while English at 25 still writes fifty cents.
    EXPECT_EQ(genel.SayiyiYaziyaCevir(1.5, 18, QStringLiteral("TL"), QStringLiteral("Kr")),
              QString::fromUtf16(u"Bir . TL Beşyüzkatrilyon . Kr "));
    EXPECT_THROW(genel.SayiyiYaziyaCevir(1.5, 19, QStringLiteral("TL"), QStringLiteral("Kr")), platform::ConvertError);
    EXPECT_THROW(TOyGenelCmp::SayiyiYaziyaCevirAzr(1.5, 25, QStringLiteral("AZN"), QStringLiteral("q")),
                 platform::ConvertError);
    EXPECT_EQ(TOyGenelCmp::SayiyiYaziyaCevirEng(1.5, 25, QStringLiteral("dollar"), QStringLiteral("cent")),
              QStringLiteral("one dollar and fifty cents."));
}

INSTANTIATE_TEST_SUITE_P(Locales, CalcTest, ::testing::Values("tr_TR", "C"));

} // namespace
