// 10^6 reads of a string and an integer property in a script loop: through the class
// catalogue's generic accessors (the member found by the name of the running host call)
// beside a property registered on the engine by hand (the bare host property). Both
// sides run the same loop; the aim is under 300 ns a catalogue read.

#include "OyPSClassRecorderU.h"
#include "OyXMLClass.h"

#include <QCoreApplication>

#include "BenchSupport.h"

#include <cstdio>
#include <tuple>

namespace {

constexpr int kReads = 1000000;

// Each loop reads the property once a turn and keeps what it read, so that a read
// cannot be dropped. The same loop runs on the catalogue's class and on the bare one.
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
    return text;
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

// A side calling the script function proc, which must answer expected.
benchsupport::Side ScriptSide(const char *proc, int expected)
{
    return [proc, expected](benchsupport::Run &run) {
        pas::ScriptMethod m = engine().GetProcMethod(QString::fromLatin1(proc));
        QVariant result;
        run.Time([&] { result = m.Call({kReads}); });
        if (result.toInt() != expected)
            run.Fail(std::string(proc) + " read the wrong values");
    };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    engine();
    // "Satir" has five characters; the index is 3.
    benchsupport::Compare("10^6 string property reads in a script", "class catalogue (TOyXMLNode.NodeName)",
                          ScriptSide("CatalogueString", 5 * kReads), "bare host property",
                          ScriptSide("BareString", 5 * kReads));
    benchsupport::Compare("10^6 integer property reads in a script", "class catalogue (TOyXMLNode.Index)",
                          ScriptSide("CatalogueInteger", 3 * kReads), "bare host property",
                          ScriptSide("BareInteger", 3 * kReads));
    return benchsupport::ExitCode();
}
