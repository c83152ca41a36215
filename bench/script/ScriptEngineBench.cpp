// The engine beside lua5.4 on the same algorithms: an integer loop of 10^8 terms, a
// recursive Fibonacci, building a text of 10^6 pieces, building one of 10^6 numbers with
// separators (s := s + IntToStr(i mod 97) + ',' against table.concat), sorting 10^6
// integers, and a floating-point loop of 10^7 terms on Double variables, with and
// without a Sqrt each turn. The Sqrt row multiplies by Double(1.5): a bare 1.5 is a
// Single literal, which makes i * 1.5 and its root Single's in Pascal, not what lua
// computes. FloatLoop's 1.0000001 is an Extended literal: its product is an Extended's,
// rounded to a Double when stored, so its sum differs from lua's in the last digits but
// truncates alike.
// Both sides time only the algorithm by the same clock, the processor time of the
// process (Lua with os.clock inside the script, run as a whole process; the engine
// around the call). Start-up has rows of their own, each side a whole process by the
// wall clock, run alone (/usr/bin/time around it would double lua's start): pasrun on
// an empty script beside lua5.4 on an empty chunk, and on a plain script (a sorted
// string list, a date and a formatted number, with the date and system units imported)
// beside lua5.4 doing the same with its own library.

#include "ScriptEngine.h"

#include "BenchSupport.h"

#include <QStandardPaths>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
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

function FloatLoop(n: Integer): Int64;
var i: Integer; x, s: Double;
begin
  s := 0;
  x := 0.5;
  for i := 1 to n do
  begin
    x := x * 1.0000001 + 0.25;
    s := s + x / (i + 1.0);
  end;
  Result := Trunc(s);
end;

function FloatSqrt(n: Integer): Int64;
var i: Integer; s: Double;
begin
  s := 0;
  for i := 1 to n do
    s := s + Sqrt(i * Double(1.5));
  Result := Trunc(s);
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
local function FloatLoop(n)
  local s, x = 0.0, 0.5
  for i = 1, n do x = x * 1.0000001 + 0.25; s = s + x / (i + 1.0) end
  return math.floor(s)
end
local function FloatSqrt(n)
  local s, sqrt = 0.0, math.sqrt
  for i = 1, n do s = s + sqrt(i * 1.5) end
  return math.floor(s)
end
local function SortNumbers(n)
  local a = {}
  local x = 12345
  for i = 0, n - 1 do x = (x * 1103515245 + 12345) % 2147483648; a[i] = x end
  QSort(a, 0, n - 1)
  return a[n // 2]
end
local which, n = arg[1], tonumber(arg[2])
local f = ({SumLoop = SumLoop, Fib = Fib, BuildText = BuildText, BuildList = BuildList, SortNumbers = SortNumbers,
           FloatLoop = FloatLoop, FloatSqrt = FloatSqrt})[which]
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
    {"FloatLoop", 10000000},
    {"FloatSqrt", 10000000},
};

// A start-up row: the script each side runs as a whole process.
struct StartUp {
    const char *work;
    const char *file;
    const char *pascal;
    const char *imports;   ///< pasrun's --import, empty for none
    const char *lua;
};
const StartUp kStartUps[] = {
    // an empty file, as lua's empty chunk: only the main block pasrun adds runs
    {"start-up (empty script)", "empty.pas", "", "", ""},
    {"start-up (plain script)", "plain.pas",
     "procedure Main;\n"
     "var L: TStringList;\n"
     "begin\n"
     "  L := TStringList.Create;\n"
     "  L.Sorted := True;\n"
     "  L.CommaText := 'pear,apple,fig';\n"
     "  WriteLn(L.CommaText, ' ', FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 2, 29)), ' ', Format('%.2f', [2.5]));\n"
     "  L.Free;\n"
     "end;\n",
     "sysutils,dateutils",
     "local t = {'pear', 'apple', 'fig'} table.sort(t) "
     "print(table.concat(t, ',') .. ' ' .. os.date('%Y-%m-%d', os.time{year = 2024, month = 2, day = 29}) .. ' ' .. "
     "string.format('%.2f', 2.5))"},
};

// The processor time of this process so far, the clock os.clock reads.
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    using benchsupport::Run;
    const QString lua = QStandardPaths::findExecutable(QStringLiteral("lua5.4"));
    for (const Workload &w : kWorkloads) {
        const std::string work = std::string(w.name) + "(" + std::to_string(w.n) + ")";
        if (lua.isEmpty()) {
            benchsupport::Skip(work, "script engine", "lua5.4", "lua5.4 is not installed (setup.sh installs it)");
            continue;
        }
        QString engineResult, luaResult;
        benchsupport::Compare(
            work, "script engine",
            [&](Run &run) {
                pas::ScriptMethod m = engine().GetProcMethod(QString::fromLatin1(w.name));
                const double start = processSeconds();
                const QVariant result = m.Call({w.n});
                run.AddSeconds(processSeconds() - start);
                engineResult = result.toString();
            },
            "lua5.4", [&](Run &run) {
                luaResult = QString::fromUtf8(benchsupport::RunSelfTimedProcess(
                    run, lua,
                    {QStringLiteral("-e"), QString::fromUtf8(kLua), QStringLiteral("-"), QString::fromLatin1(w.name),
                     QString::number(w.n)}));
                // Both answer the same, once both have run.
                if (!engineResult.isEmpty() && luaResult != engineResult)
                    run.Fail("lua5.4 answered " + luaResult.toStdString() + ", the engine " + engineResult.toStdString());
            });
    }
    // start-up: a whole runner process on a short script
    const QString pasrun = QStringLiteral(PASRUN);
    QTemporaryDir dir;
    for (const StartUp &s : kStartUps) {
        const QString path = dir.filePath(QString::fromLatin1(s.file));
        QFile file(path);
        if (lua.isEmpty()) {
            benchsupport::Skip(s.work, "pasrun", "lua5.4", "lua5.4 is not installed (setup.sh installs it)");
            continue;
        }
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(s.pascal) < 0) {
            benchsupport::Skip(s.work, "pasrun", "lua5.4", "no temporary file for the script");
            continue;
        }
        file.close();
        QStringList args{path};
        if (*s.imports)
            args << QStringLiteral("--import") << QString::fromLatin1(s.imports);
        benchsupport::Compare(
            s.work, "pasrun", [&](Run &run) { benchsupport::RunProcessAlone(run, pasrun, args); },
            "lua5.4", [&](Run &run) { benchsupport::RunProcessAlone(run, lua, {QStringLiteral("-e"), QString::fromUtf8(s.lua)}); });
    }
    return benchsupport::ExitCode();
}
