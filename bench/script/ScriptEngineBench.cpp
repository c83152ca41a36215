// The engine beside lua5.4 on the same five algorithms: an integer loop of 10^8 terms,
// a recursive Fibonacci, building a text of 10^6 pieces, building one of 10^6 numbers
// with separators (s := s + IntToStr(i mod 97) + ',' against table.concat) and sorting
// 10^6 integers.
// Both sides time only the algorithm (Lua with os.clock inside the script, the engine
// around the call); the ratios are printed after the table.

#include "ScriptEngine.h"

#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

const char *const kPascal = R"(
function SumLoop(n: Integer): Int64;
var i: Integer; s: Int64;
begin
  s := 0;
  for i := 1 to n do s := s + i;
  Result := s;
end;

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

function BuildText(n: Integer): Integer;
var i: Integer; s: string;
begin
  s := '';
  for i := 1 to n do s := s + 'ab';
  Result := Length(s);
end;

function BuildList(n: Integer): Integer;
var i: Integer; s: string;
begin
  s := '';
  for i := 1 to n do s := s + IntToStr(i mod 97) + ',';
  Result := Length(s);
end;

procedure QSort(var a: array of Integer; lo, hi: Integer);
var i, j, p, t: Integer;
begin
  while lo < hi do
  begin
    p := a[(lo + hi) div 2];
    i := lo;
    j := hi;
    repeat
      while a[i] < p do Inc(i);
      while a[j] > p do Dec(j);
      if i <= j then
      begin
        t := a[i]; a[i] := a[j]; a[j] := t;
        Inc(i); Dec(j);
      end;
    until i > j;
    if j - lo < hi - i then
    begin
      QSort(a, lo, j);
      lo := i;
    end
    else
    begin
      QSort(a, i, hi);
      hi := j;
    end;
  end;
end;

function SortNumbers(n: Integer): Integer;
var a: array of Integer; i: Integer; x: Int64;
begin
  SetLength(a, n);
  x := 12345;
  for i := 0 to n - 1 do
  begin
    x := (x * 1103515245 + 12345) mod 2147483648;
    a[i] := x;
  end;
  QSort(a, 0, n - 1);
  Result := a[n div 2];
end;
)";

const char *const kLua = R"(
local function SumLoop(n) local s = 0 for i = 1, n do s = s + i end return s end
local function Fib(n) if n < 2 then return n end return Fib(n - 1) + Fib(n - 2) end
local function BuildText(n) local t = {} for i = 1, n do t[i] = 'ab' end return #table.concat(t) end
local function BuildList(n) local t = {} for i = 1, n do t[#t + 1] = tostring(i % 97); t[#t + 1] = ',' end return #table.concat(t) end
local function QSort(a, lo, hi)
  while lo < hi do
    local p = a[(lo + hi) // 2]
    local i, j = lo, hi
    repeat
      while a[i] < p do i = i + 1 end
      while a[j] > p do j = j - 1 end
      if i <= j then a[i], a[j] = a[j], a[i]; i = i + 1; j = j - 1 end
    until i > j
    if j - lo < hi - i then QSort(a, lo, j); lo = i else QSort(a, i, hi); hi = j end
  end
end
local function SortNumbers(n)
  local a = {}
  local x = 12345
  for i = 0, n - 1 do x = (x * 1103515245 + 12345) % 2147483648; a[i] = x end
  QSort(a, 0, n - 1)
  return a[n // 2]
end
local which, n = arg[1], tonumber(arg[2])
local f = ({SumLoop = SumLoop, Fib = Fib, BuildText = BuildText, BuildList = BuildList, SortNumbers = SortNumbers})[which]
local t0 = os.clock()
local r = f(n)
io.write(string.format('%.6f %s\n', os.clock() - t0, tostring(r)))
)";

struct Workload {
    const char *name;
    int n;
};
const Workload kWorkloads[] = {
    {"SumLoop", 100000000},
    {"Fib", 30},
    {"BuildText", 1000000},
    {"BuildList", 1000000},
    {"SortNumbers", 1000000},
};

std::map<std::string, double> &secondsByName()
{
    static std::map<std::string, double> m;
    return m;
}

pas::ScriptEngine &engine()
{
    static pas::ScriptEngine *e = [] {
        auto *eng = new pas::ScriptEngine;
        eng->Script() << QString::fromUtf8(kPascal) << QStringLiteral("BEGIN END.");
        if (!eng->Compile() || !eng->Execute()) {
            std::fprintf(stderr, "benchmark script does not compile: %s\n", qPrintable(eng->CompilerErrorText()));
            std::abort();
        }
        return eng;
    }();
    return *e;
}

void BM_Engine(benchmark::State &state, Workload w)
{
    pas::ScriptMethod m = engine().GetProcMethod(QString::fromLatin1(w.name));
    QVariant result;
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        result = m.Call({w.n});
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    secondsByName()[std::string("engine ") + w.name] = total / static_cast<double>(state.iterations());
    state.SetLabel(result.toString().toStdString());
}

void BM_Lua(benchmark::State &state, Workload w)
{
    QString lua = QStandardPaths::findExecutable(QStringLiteral("lua5.4"));
    if (lua.isEmpty()) {
        state.SkipWithError("lua5.4 is not installed (setup.sh installs it)");
        return;
    }
    double total = 0;
    QString label;
    for (auto _ : state) {
        QProcess p;
        p.start(lua, {QStringLiteral("-e"), QString::fromUtf8(kLua), QStringLiteral("-"), QString::fromLatin1(w.name), QString::number(w.n)});
        // the script itself is given with -e; "-" would read stdin, so close it at once
        p.closeWriteChannel();
        if (!p.waitForFinished(600000)) {
            state.SkipWithError("lua5.4 did not finish");
            return;
        }
        QStringList parts = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        double s = parts.value(0).toDouble();
        label = parts.value(1);
        state.SetIterationTime(s);
        total += s;
    }
    secondsByName()[std::string("lua ") + w.name] = total / static_cast<double>(state.iterations());
    state.SetLabel(label.toStdString());
}

} // namespace

int main(int argc, char **argv)
{
    for (const Workload &w : kWorkloads) {
        benchmark::RegisterBenchmark((std::string("Engine/") + w.name).c_str(), BM_Engine, w)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark((std::string("Lua/") + w.name).c_str(), BM_Lua, w)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-12s %12s %12s %8s\n", "workload", "engine ms", "lua5.4 ms", "ratio");
    for (const Workload &w : kWorkloads) {
        auto &m = secondsByName();
        auto e = m.find(std::string("engine ") + w.name), l = m.find(std::string("lua ") + w.name);
        if (e == m.end() || l == m.end())
            continue;
        std::printf("%-12s %12.1f %12.1f %8.2f\n", w.name, e->second * 1000, l->second * 1000, e->second / l->second);
    }
    return 0;
}
