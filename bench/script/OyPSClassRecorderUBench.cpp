// 10^6 reads of a string and an integer property: through the class catalogue's generic
// accessors (the member found by the name of the running host call), through a property
// registered on the engine by hand (the bare host property), and in C++. One run each;
// the nanoseconds a read and the ratios are printed after the table.

#include "OyPSClassRecorderU.h"
#include "OyXMLClass.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

namespace {

constexpr int kReads = 1000000;

// Each loop reads the property once a turn and keeps what it read, so that a read
// cannot be dropped; the empty loop is timed too and taken off. The same loop runs on the
// catalogue's class and on the bare one.
QString pascalText()
{
    const QString loop = QStringLiteral(
        "function %1%2(n: Integer): Integer;\n"
        "var o: %3; i, k: Integer; s: string;\n"
        "begin\n"
        "  o := %4; k := 0;\n"
        "  for i := 1 to n do %5\n"
        "  Result := k;\n"
        "end;\n");
    QString text;
    for (const auto &[prefix, type, source] : {std::tuple{"Catalogue", "TOyXMLNode", "Node"}, std::tuple{"Bare", "TBareNode", "Bare"}}) {
        text += loop.arg(QString::fromLatin1(prefix), QStringLiteral("String"), QString::fromLatin1(type), QString::fromLatin1(source),
                         QStringLiteral("begin s := o.NodeName; k := k + Length(s); end;"));
        text += loop.arg(QString::fromLatin1(prefix), QStringLiteral("Integer"), QString::fromLatin1(type), QString::fromLatin1(source),
                         QStringLiteral("k := k + o.Index;"));
    }
    return text + QStringLiteral("function EmptyLoop(n: Integer): Integer;\nvar i, k: Integer;\nbegin\n  k := 0;\n"
                                 "  for i := 1 to n do k := k + 1;\n  Result := k;\nend;\n");
}

TOyXMLNode &node()
{
    static TOyXMLNode n;
    n.NodeName = QStringLiteral("Satir");
    n.Index = 3;
    return n;
}

pas::ScriptEngine &engine()
{
    static pas::ScriptEngine *e = [] {
        auto *eng = new pas::ScriptEngine;
        oyps::RegisterProgramClasses();
        eng->OnCompImport = [](pas::ScriptEngine &, pas::Compiler &c) {
            pas::ClassDecl *bare = c.AddClassN(c.FindClass("TOBJECT"), "TBareNode");
            c.RegisterProperty(bare, "NodeName", "string", pas::Access::Read);
            c.RegisterProperty(bare, "Index", "Integer", pas::Access::Read);
            c.AddFunction("function Node: TOyXMLNode;");
            c.AddFunction("function Bare: TBareNode;");
        };
        eng->OnExecImport = [](pas::ScriptEngine &, pas::Executor &x) {
            pas::RuntimeClass *bare = x.AddClass("TBareNode");
            bare->RegisterPropertyHelper("NodeName", [](pas::HostCall &c) { c.ReturnStr(c.SelfAs<TOyXMLNode>()->NodeName); }, {});
            bare->RegisterPropertyHelper("Index", [](pas::HostCall &c) { c.Return(c.SelfAs<TOyXMLNode>()->Index); }, {});
            x.RegisterDelphiFunction("Node", [](pas::HostCall &c) { c.ReturnVar(QVariant::fromValue(oyps::ScriptRef(c.Exec(), &node()))); });
            x.RegisterDelphiFunction("Bare", [](pas::HostCall &c) { c.ReturnObj({&node(), c.Exec().FindClass("TBareNode")}); });
        };
        oyps::InstallImporter(*eng);
        eng->Script() << pascalText() << QStringLiteral("begin end.");
        if (!eng->Compile() || !eng->Execute()) {
            std::fprintf(stderr, "benchmark script fails: %s %s\n", qPrintable(eng->CompilerErrorText()), qPrintable(eng->ExecErrorText()));
            std::abort();
        }
        return eng;
    }();
    return *e;
}

std::map<std::string, double> &nsByName()
{
    static std::map<std::string, double> m;
    return m;
}

void BM_Script(benchmark::State &state, const char *proc)
{
    pas::ScriptMethod m = engine().GetProcMethod(QString::fromLatin1(proc));
    QVariant result;
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        result = m.Call({kReads});
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    nsByName()[proc] = total * 1e9 / kReads / static_cast<double>(state.iterations());
    state.SetLabel(result.toString().toStdString());
}

// The same reads in C++: the member itself, kept so that the compiler cannot drop it.
template <class Read> void timeCpp(benchmark::State &state, const char *name, Read read)
{
    const TOyXMLNode &n = node();
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        qsizetype k = 0;
        for (int i = 0; i < kReads; ++i)
            k += read(n);
        benchmark::DoNotOptimize(k);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    nsByName()[name] = total * 1e9 / kReads / static_cast<double>(state.iterations());
}

void BM_CppString(benchmark::State &state)
{
    timeCpp(state, "CppString", [](const TOyXMLNode &n) {
        QString s = n.NodeName;
        benchmark::DoNotOptimize(s);
        return s.size();
    });
}

void BM_CppInteger(benchmark::State &state)
{
    timeCpp(state, "CppInteger", [](const TOyXMLNode &n) {
        int v = n.Index;
        benchmark::DoNotOptimize(v);
        return qsizetype(v);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const char *p : {"EmptyLoop", "CatalogueString", "CatalogueInteger", "BareString", "BareInteger"})
        benchmark::RegisterBenchmark((std::string("Script/") + p).c_str(), BM_Script, p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("Cpp/String", BM_CppString)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("Cpp/Integer", BM_CppInteger)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto &m = nsByName();
    const double loop = m["EmptyLoop"];
    std::printf("\nns a read (the empty loop's %.1f ns a turn taken off; aim: catalogue under 300)\n", loop);
    std::printf("%-8s %10s %10s %10s %14s %14s\n", "property", "catalogue", "bare host", "C++", "catalogue/C++", "catalogue/bare");
    for (const char *kind : {"String", "Integer"}) {
        const double cat = m[std::string("Catalogue") + kind] - loop;
        const double bare = m[std::string("Bare") + kind] - loop;
        const double cpp = m[std::string("Cpp") + kind];
        std::printf("%-8s %10.1f %10.1f %10.2f %14.1f %14.2f\n", kind, cat, bare, cpp, cpp > 0 ? cat / cpp : 0.0, bare > 0 ? cat / bare : 0.0);
    }
    return 0;
}
