// Amounts in words: 10^5 amounts of every size below 10^15 in Turkish, Azerbaijani and
// English, beside ICU's spellout of the same work: each amount's integer part and its
// cents.

#include "OyGenelU.h"

#include "BenchSupport.h"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using benchsupport::Run;

// Both sides spell all 100,000 amounts in each run, so the count sets the work of every
// comparison.
constexpr int kAmounts = 100000;

// Builds the same amounts on every run. A digit count from 1 to 15 is drawn first, and then an
// integer part below 10 to that power plus whole cents. Small amounts are therefore as common as
// large ones. For example, digits 3 gives limit 1000, an integer part from 0 to 999, and cents
// such as 0.37.
std::vector<double> Amounts()
{
    std::vector<double> v;
    v.reserve(kAmounts);
    // The fixed seed keeps the amounts equal between runs and between the two sides.
    std::mt19937_64 random(1);
    for (int i = 0; i < kAmounts; ++i) {
        // The remainder is 0 to 14, so digits runs from 1 to 15 and the largest limit is 10^15,
        // which a double holds exactly.
        const int digits = 1 + int(random() % 15);
        double limit = 1;
        for (int d = 0; d < digits; ++d)
            limit *= 10;
        // The first draw goes modulo the limit, so the integer part stays below 10^digits. The
        // second draw gives 0 to 99 hundredths.
        v.push_back(double(random() % quint64(limit)) + double(random() % 100) / 100);
    }
    return v;
}

// Wraps a callable that turns one amount into words as a side. The amounts are held by reference,
// so the vector must outlive the side, as it does in main. An empty result fails the run for any
// amount but zero.
template <class Words>
benchsupport::Side Spell(const std::vector<double> &amounts, Words words)
{
    return [&amounts, words](Run &run) {
        // Only zero may be said with no words at all.
        for (const double amount : amounts)
            if (words(amount).isEmpty() && amount != 0)
                run.Fail("an amount had no words");
    };
}

// ICU's spellout; empty when ICU has no rules for the language.
std::unique_ptr<icu::RuleBasedNumberFormat> Spellout(const char *language)
{
    UErrorCode status = U_ZERO_ERROR;
    // Construction reports failure through status rather than by throwing, so the status is
    // checked before the formatter is handed out.
    auto format = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale(language), status);
    return U_FAILURE(status) ? nullptr : std::move(format);
}

// Splits each amount as the ours side does: the truncated integer part and the cents, rounded to
// the nearest whole. For 1234.56, whole is 1234 and cents is lround(0.56 × 100), which is 56. The
// formatter is held by reference and must outlive the side.
benchsupport::Side IcuSide(const std::vector<double> &amounts, const icu::RuleBasedNumberFormat &format)
{
    return [&amounts, &format](Run &run) {
        for (const double amount : amounts) {
            const double whole = std::trunc(amount);
            icu::UnicodeString text, cents;
            format.format(int64_t(whole), text);
            format.format(int64_t(std::lround((amount - whole) * 100)), cents);
            if (text.isEmpty() || cents.isEmpty())
                run.Fail("an amount had no words");
            // Only the cents go to KeepValue; the integer text is already read by the empty check
            // above.
            benchsupport::KeepValue(cents);
        }
    };
}

} // namespace

int main()
{
    const std::vector<double> amounts = Amounts();
    // Only the Turkish call goes through an object, which its lambda captures by reference; the
    // other two are static.
    TOyGenelCmp genel;
    const struct
    {
        const char *work, *ours, *language;
        benchsupport::Side side;
    } rows[] = {
        {"10^5 amounts in Turkish words", "TOyGenelCmp::SayiyiYaziyaCevir", "tr",
         Spell(amounts, [&genel](double a) { return genel.SayiyiYaziyaCevir(a, 2, QStringLiteral("TL"), QStringLiteral("Kr")); })},
        {"10^5 amounts in Azerbaijani words", "TOyGenelCmp::SayiyiYaziyaCevirAzr", "az", Spell(amounts, [](double a) {
             return TOyGenelCmp::SayiyiYaziyaCevirAzr(a, 2, QStringLiteral("manat"), QString::fromUtf16(u"qəpik"));
         })},
        {"10^5 amounts in English words", "TOyGenelCmp::SayiyiYaziyaCevirEng", "en", Spell(amounts, [](double a) {
             return TOyGenelCmp::SayiyiYaziyaCevirEng(a, 2, QStringLiteral("dollar"), QStringLiteral("cent"));
         })},
    };
    // Each row names its ICU language, and the formatter is built for that row. Compare runs
    // inside the same iteration, so the reference that IcuSide keeps to the formatter stays valid
    // while it is timed.
    for (const auto &row : rows) {
        const std::string anchor = std::string("ICU spellout, ") + row.language;
        const auto format = Spellout(row.language);
        if (!format)
            benchsupport::Skip(row.work, row.ours, anchor, "ICU has no spellout rules");
        else
            benchsupport::Compare(row.work, row.ours, row.side, anchor, IcuSide(amounts, *format));
    }
    return benchsupport::ExitCode();
}
