// Amounts in words: 10^6 amounts of every size below 10^15 in Turkish, Azerbaijani and
// English, beside ICU's spellout of the same integers (one run each).

#include "OyGenelU.h"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kAmounts = 1000000;

const std::vector<double> &Amounts()
{
    static const std::vector<double> amounts = [] {
        std::vector<double> v;
        v.reserve(kAmounts);
        std::mt19937_64 random(1);
        for (int i = 0; i < kAmounts; ++i) {
            const int digits = 1 + int(random() % 15);
            double limit = 1;
            for (int d = 0; d < digits; ++d)
                limit *= 10;
            v.push_back(double(random() % quint64(limit)) + double(random() % 100) / 100);
        }
        return v;
    }();
    return amounts;
}

void BM_SayiyiYaziyaCevir(benchmark::State &state)
{
    TOyGenelCmp genel;
    for (auto _ : state) {
        for (const double amount : Amounts())
            benchmark::DoNotOptimize(genel.SayiyiYaziyaCevir(amount, 2, QStringLiteral("TL"), QStringLiteral("Kr")));
    }
    state.SetItemsProcessed(state.iterations() * kAmounts);
}

void BM_SayiyiYaziyaCevirEng(benchmark::State &state)
{
    for (auto _ : state) {
        for (const double amount : Amounts())
            benchmark::DoNotOptimize(
                TOyGenelCmp::SayiyiYaziyaCevirEng(amount, 2, QStringLiteral("dollar"), QStringLiteral("cent")));
    }
    state.SetItemsProcessed(state.iterations() * kAmounts);
}

void IcuSpellout(benchmark::State &state, const char *language)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::RuleBasedNumberFormat format(icu::URBNF_SPELLOUT, icu::Locale(language), status);
    if (U_FAILURE(status)) {
        state.SkipWithError("ICU has no spellout rules");
        return;
    }
    for (auto _ : state) {
        for (const double amount : Amounts()) {
            icu::UnicodeString text;
            format.format(int64_t(amount), text);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * kAmounts);
}

void BM_IcuSpelloutTurkish(benchmark::State &state) { IcuSpellout(state, "tr"); }
void BM_IcuSpelloutEnglish(benchmark::State &state) { IcuSpellout(state, "en"); }

BENCHMARK(BM_SayiyiYaziyaCevir)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuSpelloutTurkish)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SayiyiYaziyaCevirEng)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuSpelloutEnglish)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
