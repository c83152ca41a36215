// The compiler's host declarations read from their texts. A host hands the same texts to
// every compile: each one must declare the same routine every time, with its type names
// looked up in the compile at hand.

#include "PasCompiler.h"
#include "ScriptEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ok is what AddFunction returned. params and result come from the catalogue and stay empty when
// no routine of that name is listed.
struct Declared {
    bool ok = false;
    std::string params, result;
};

// Declares `text` on a fresh compiler (after `setup`) and reads it back from the catalogue.
template <class Setup> Declared declare(const std::string &text, const std::string &name, Setup setup)
{
    // A fresh Program and Compiler for each call, so each call is a compile of its own, with
    // nothing carried over from earlier ones.
    pas::Program program;
    pas::Compiler comp(program);
    setup(comp);
    Declared d;
    d.ok = comp.AddFunction(text);
    // When two entries share the name, the last one wins. A rejected heading leaves params and
    // result empty, which the failing cases expect.
    for (const auto &r : comp.BuildCatalogue().routines)
        if (r.name == name) {
            d.params = r.params;
            d.result = r.resultType;
        }
    return d;
}

Declared declare(const std::string &text, const std::string &name)
{
    return declare(text, name, [](pas::Compiler &) {});
}

struct HeadingCase {
    const char *text;
    const char *name;
    bool ok;
    const char *params;
    const char *result;
};

// The expected texts show how headings are normalised. var, out and const are dropped, string
// prints as String, array of const as array of Variant, and string[20] as String. Default values,
// stdcall and forward are left out. Out and Object as parameter names, an unknown type, a missing
// type or result, a missing name and a missing procedure or function keyword are all rejected.
const HeadingCase kHeadings[] = {
    {"procedure HcPlain;", "HcPlain", true, "", ""},
    {"function HcTwo(A: Integer; const B: string): Boolean;", "HcTwo", true, "A: Integer; B: String", "Boolean"},
    {"procedure HcModes(var A: Integer; out B: Double; const C, D: string);", "HcModes", true, "A: Integer; B: Double; C: String; D: String", ""},
    {"function HcOpen(const Args: array of const; Names: array of string): Integer;", "HcOpen", true,
     "Args: array of Variant; Names: array of String", "Integer"},
    {"function HcDefault(A: Integer; B: Integer = 5): Integer;", "HcDefault", true, "A: Integer; B: Integer", "Integer"},
    {"function HcShort(A: string[20]): string[10];", "HcShort", true, "A: String", "String"},
    {"procedure HcTail(A: Integer); stdcall; forward;", "HcTail", true, "A: Integer", ""},
    {"function HcNamedOut(Out: Integer; Object: string): Integer;", "HcNamedOut", false, "", ""},
    {"procedure HcUnknown(A: TNoSuchType);", "HcUnknown", false, "", ""},
    {"function HcNoColon(A): Integer;", "HcNoColon", false, "", ""},
    {"function HcNoResult(A: Integer);", "HcNoResult", false, "", ""},
    {"procedure (A: Integer);", "", false, "", ""},
    {"HcNotAHeading(A: Integer);", "HcNotAHeading", false, "", ""},
};

class HeadingTest : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(HeadingTest, DeclaresTheSameRoutineOnEveryCompile)
{
    const HeadingCase &c = GetParam();
    // Each heading is declared on three separate compilers. Any result that changed between them
    // would fail here, and SCOPED_TRACE names the compile.
    for (int compile = 1; compile <= 3; ++compile) {
        SCOPED_TRACE(compile);
        Declared d = declare(c.text, c.name);
        EXPECT_EQ(d.ok, c.ok);
        EXPECT_EQ(d.params, c.params);
        EXPECT_EQ(d.result, c.result);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, HeadingTest, ::testing::ValuesIn(kHeadings));

// One text, three compiles that know its type name differently.
TEST(PasCompiler, HeadingTypesAreLookedUpInEachCompile)
{
    // TThing means nothing unless the compile at hand defines it.
    const std::string text = "function HcThing(A: TThing): TThing;";
    Declared asClass = declare(text, "HcThing", [](pas::Compiler &c) { c.AddClassN(nullptr, "TThing"); });
    EXPECT_TRUE(asClass.ok);
    EXPECT_EQ(asClass.params, "A: TThing");
    EXPECT_EQ(asClass.result, "TThing");

    EXPECT_FALSE(declare(text, "HcThing").ok);

    // Declared as a copy of Double, the parameter still prints under the alias name TThing.
    Declared asAlias = declare(text, "HcThing", [](pas::Compiler &c) { c.AddTypeCopyN("TThing", "Double"); });
    EXPECT_TRUE(asAlias.ok);
    EXPECT_EQ(asAlias.params, "A: TThing");

    // a constant of that name is no type
    EXPECT_FALSE(declare(text, "HcThing", [](pas::Compiler &c) { c.AddConstant("TThing", int64_t{1}); }).ok);
}

// Type and constant texts read once still declare their own types in each compile.
TEST(PasCompiler, TypeAndConstantTextsDeclareAlikeOnEveryCompile)
{
    for (int compile = 1; compile <= 3; ++compile) {
        SCOPED_TRACE(compile);
        pas::Program program;
        pas::Compiler comp(program);
        // Each round builds the enum, the set and the constant again on a new compiler. The
        // returned type has to be the one FindType then finds.
        pas::Type *colour = comp.AddTypeS("THcColour", "(hcRed, hcGreen, hcBlue)");
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(comp.FindType("THcColour"), colour);
        ASSERT_NE(comp.AddTypeS("THcColours", "set of THcColour"), nullptr);
        EXPECT_TRUE(comp.AddConstantExpr("HcBoth", "THcColours", "[hcRed, hcBlue]"));
        // hcPurple is not a value of THcColour, so the constant is refused.
        EXPECT_FALSE(comp.AddConstantExpr("HcBad", "THcColours", "[hcRed, hcPurple]"));
        // An unfinished enum text returns null instead of a type.
        EXPECT_EQ(comp.AddTypeS("THcBroken", "(hcA,"), nullptr);
        EXPECT_TRUE(comp.Compile(u"var C: THcColour; begin C := hcBlue; if hcGreen in HcBoth then C := hcRed; end.", {}));
    }
}

// The routines a host declares run with their parameters as declared, compile after compile.
TEST(PasCompiler, HostRoutinesRunAlikeOnEveryCompile)
{
    // One engine compiles three times, so the host routines added once must still bind after each
    // recompile.
    pas::ScriptEngine engine;
    engine.AddFunction("function HcSum(A: Integer; B: Integer = 5): Integer;",
                       [](pas::HostCall &c) { c.Return(c.Int(0) + c.Int(1)); });
    engine.AddFunction("procedure HcSwap(var A, B: string);", [](pas::HostCall &c) {
        // a is copied before slot 0 is overwritten. The var parameters write back, so X='a', Y='b'
        // become "ba".
        const QString a = c.Str(0);
        c.SetStr(0, c.Str(1));
        c.SetStr(1, a);
    });
    engine.AddFunction("function HcJoin(const Parts: array of string; const Sep: string): string;", [](pas::HostCall &c) {
        QStringList parts;
        // The open array arrives as a list of variants: ['p', 'q'] joined with '-' gives "p-q".
        for (const QVariant &v : c.OpenArray(0))
            parts << v.toString();
        c.ReturnStr(parts.join(c.Str(1)));
    });
    engine.Script() << "var R: string;"
                    << "procedure Main;"
                    << "var X, Y: string;"
                    << "begin"
                    << "  X := 'a'; Y := 'b'; HcSwap(X, Y);"
                    << "  R := IntToStr(HcSum(1)) + ',' + IntToStr(HcSum(1, 2)) + ',' + X + Y + ',' + HcJoin(['p', 'q'], '-');"
                    << "end;"
                    << "begin Main; end.";
    for (int compile = 1; compile <= 3; ++compile) {
        SCOPED_TRACE(compile);
        ASSERT_TRUE(engine.Compile()) << engine.CompilerErrorText().toStdString();
        ASSERT_TRUE(engine.Execute()) << engine.ExecErrorText().toStdString();
        EXPECT_EQ(engine.Exec()->GetVariable("R").toString(), QStringLiteral("6,3,ba,p-q"));
    }
}

// The catalogue is of the last compile, also when that compile failed.
TEST(PasCompiler, CatalogueFollowsTheLastCompile)
{
    pas::ScriptEngine engine;
    auto hasRoutine = [&](const std::string &name) {
        for (const auto &r : engine.Catalogue().routines)
            if (r.name == name)
                return true;
        return false;
    };
    // No compile has run yet, so the catalogue is empty.
    EXPECT_TRUE(engine.Catalogue().routines.empty());
    engine.AddFunction("procedure HcFirst;", [](pas::HostCall &) {});
    engine.Script() << "begin end.";
    ASSERT_TRUE(engine.Compile());
    EXPECT_TRUE(hasRoutine("HcFirst"));
    // HcSecond is not added yet at this compile.
    EXPECT_FALSE(hasRoutine("HcSecond"));

    engine.AddFunction("procedure HcSecond;", [](pas::HostCall &) {});
    // Clearing leaves only the failing line in the script.
    engine.Script().clear();
    engine.Script() << "begin HcNone; end.";
    // HcNone is unknown, so this compile fails. The catalogue still shows both routines, including
    // HcSecond, which was added after the first compile.
    EXPECT_FALSE(engine.Compile());
    EXPECT_TRUE(hasRoutine("HcFirst"));
    EXPECT_TRUE(hasRoutine("HcSecond"));
}

} // namespace
