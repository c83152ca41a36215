// 100,000 formulas of a sheet (references, functions, strings, other sheets and
// names) compiled to parsed-expression bytes, then decoded back to text, which must
// be the text compiled. Reports the median time of each half over alternated runs,
// per formula.
//   FormulaBench [google benchmark options]

#include "RatioReporter.h"
#include "TPtgParser.h"
#include "TXLSFormulaParser.h"
#include "XLSLinkTable.h"
#include "XLSStrings.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int formulaCount = 100000;

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Formulas as a sheet of accounts has them: %1 is a row, %2 another. They are
// written as the decoder writes them back, as spreadsheets show formulas: a sheet
// name in apostrophes only where it needs them ("Sheet 3", not Sheet2).
const char *const templates[] = {
    "SUM(A%1:F%1)*1.18",
    "IF(B%1>0,C%1/B%1,0)",
    "ROUND(AVERAGE($D$2:$D$%2),2)+Sheet2!E%1",
    "VLOOKUP(A%1,'Sheet 3'!$A$1:$C$500,3,FALSE)",
    "CONCATENATE(\"No \",A%1,\" - \",UPPER(LEFT(B%1,3)))",
    "IF(AND(C%1>=10,D%1<>\"\"),MAX(C%1,D%1)-MIN(E%1:G%1),-1)",
    "Rates*G%1+Total/COUNT(A1:A%2)",
    "-(H%1+I%1)&\"TL\"",
};

std::vector<QString> MakeFormulas()
{
    std::vector<QString> formulas;
    formulas.reserve(formulaCount);
    for (int i = 0; i < formulaCount; ++i) {
        const int row = i % 60000 + 1;
        formulas.push_back(QString::fromLatin1(templates[i % std::size(templates)])
                               .replace(QLatin1String("%1"), QString::number(row))
                               .replace(QLatin1String("%2"), QString::number(row + 7)));
    }
    return formulas;
}

void BM_HundredThousandFormulas(benchmark::State &state)
{
    SetXLSListSeparator(',');
    const std::vector<QString> formulas = MakeFormulas();
    for (auto _ : state) {
        TXLSLinkTable linkTable;
        for (const char *sheet : {"Sheet1", "Sheet2", "Sheet 3"})
            linkTable.LocalDocument()->AddSheetName(QString::fromLatin1(sheet));
        TRangeRects area;
        area.AddRect(0, 99, 0, 0);
        linkTable.LocalDocument()->AddName(QStringLiteral("Total"), &area, binNoName, 0);
        linkTable.LocalDocument()->AddName(QStringLiteral("Rates"), &area, binNoName, 1);
        TXLSFormulaParser compiler(linkTable);
        TPtgParser decoder(linkTable);

        std::vector<QByteArray> compiled;
        compiled.reserve(formulas.size());
        const auto compileStart = std::chrono::steady_clock::now();
        for (const QString &formula : formulas)
            compiled.push_back(compiler.Parse(formula));
        const double compileMs = Milliseconds(compileStart);

        qsizetype same = 0;
        const auto decodeStart = std::chrono::steady_clock::now();
        for (size_t i = 0; i < compiled.size(); ++i) {
            decoder.Parse(0, 0, 0, 0, compiled[i]);
            same += decoder.Expression() == formulas[i] ? 1 : 0;
        }
        const double decodeMs = Milliseconds(decodeStart);
        if (same != formulaCount)
            state.SkipWithError("the formulas did not decode to their text");

        state.counters["compile_ms"] = compileMs;
        state.counters["decode_ms"] = decodeMs;
        state.counters["compile_us_per_formula"] = compileMs * 1e3 / formulaCount;
        state.counters["decode_us_per_formula"] = decodeMs * 1e3 / formulaCount;
    }
}

} // namespace

BENCHMARK(BM_HundredThousandFormulas)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchsupport::AlternatedRunArgs args(argc, argv);
    benchmark::Initialize(&args.Argc(), args.Argv());
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *counter : {"compile_us_per_formula", "decode_us_per_formula"})
        std::printf("median %s: %.3f\n", counter, reporter.Counter("BM_HundredThousandFormulas", counter));
    benchmark::Shutdown();
    return 0;
}
