// A 5,000-line script compiled and run once through the form host, with every class of
// the catalogue imported and the routine library declared, beside the bare engine as
// pasrun drives it (the same text with an empty main block, no imports). The ratio of
// the two is printed after the table; the host aims at no more than twice the engine.

#include "../controls/BenchApplication.h"

#include "HelperOyUtils.h"
#include "OyGenelU.h"
#include "OyPascalScriptU.h"
#include "ScriptEngine.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// 250 functions of 20 lines each: loops, conditions, case, strings and calls.
QString bigScript()
{
    QStringList lines;
    for (int f = 1; f <= 250; ++f) {
        const QString n = QString::number(f);
        lines << QStringLiteral("function F%1(n: Integer): Integer;").arg(n)
              << QStringLiteral("var i, s: Integer; t: string;") << QStringLiteral("begin") << QStringLiteral("  s := %1;").arg(n)
              << QStringLiteral("  t := '';") << QStringLiteral("  for i := 1 to n do") << QStringLiteral("  begin")
              << QStringLiteral("    s := s + i * %1;").arg(n) << QStringLiteral("    if s > 100000 then s := s mod 977;")
              << QStringLiteral("    t := t + IntToStr(i);") << QStringLiteral("  end;")
              << QStringLiteral("  if Length(t) > 10 then s := s + Length(t) else s := s - 1;")
              << QStringLiteral("  case s mod 3 of") << QStringLiteral("    0: s := s + 1;") << QStringLiteral("    1: s := s + 2;")
              << QStringLiteral("  end;")
              << (f > 1 ? QStringLiteral("  if n > 1000 then s := s + F%1(n - 1);").arg(f - 1) : QStringLiteral("  s := s + 0;"))
              << QStringLiteral("  Result := s;") << QStringLiteral("end;") << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

double &hostSeconds()
{
    static double s = 0;
    return s;
}
double &engineSeconds()
{
    static double s = 0;
    return s;
}

void BM_Host(benchmark::State &state)
{
    BenchApplication();
    QTemporaryDir dir;
    TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("program")));
    TOyGenelCmp genel;
    oyps::TOyPascalScript host;
    host.SetComponent(&genel, nullptr);
    host.SetRegisterAllClass(true);
    const QString text = bigScript();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const oyps::TCompileResult r = host.Compile(text);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!r.Compile) {
            state.SkipWithError(qPrintable(r.HataMsg));
            return;
        }
        state.SetIterationTime(s);
        total += s;
    }
    hostSeconds() = total / static_cast<double>(state.iterations());
}

void BM_BareEngine(benchmark::State &state)
{
    const QString text = bigScript();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        pas::ScriptEngine engine;
        engine.Script() << text << QStringLiteral("BEGIN") << QStringLiteral("END.");
        const bool ok = engine.Compile() && engine.Execute();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok) {
            state.SkipWithError(qPrintable(engine.CompilerErrorText()));
            return;
        }
        state.SetIterationTime(s);
        total += s;
    }
    engineSeconds() = total / static_cast<double>(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("Host/5000 lines, all classes", BM_Host)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("BareEngine/5000 lines", BM_BareEngine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (hostSeconds() > 0 && engineSeconds() > 0)
        std::printf("\n%-28s %10.1f ms\n%-28s %10.1f ms\n%-28s %10.2f (aim: at most 2)\n", "host, every class imported",
                    hostSeconds() * 1000, "bare engine (pasrun)", engineSeconds() * 1000, "ratio host / engine",
                    hostSeconds() / engineSeconds());
    return 0;
}
