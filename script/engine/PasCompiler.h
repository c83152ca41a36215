#pragma once
// Single-pass compiler: reads declarations and statements and writes register code
// for the executor as it goes, with every type resolved on the way.

#include "PasLexer.h"
#include "PasProgram.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pas {

/// One compiler message: errors stop the script from running, hints and warnings do not.
struct CompilerMessage {
    enum class Severity { Error, Warning, Hint };
    Severity severity = Severity::Error;
    std::string text;
    SourcePos where;
    /// "[Error] (row:col): text", the way the messages are shown to a script's author.
    std::string MessageToString() const;
};

enum class Access { Read, Write, ReadWrite };

class Compiler {
public:
    explicit Compiler(Program &program);
    ~Compiler();

    // ---- what the host declares before the script (compile-time import) ----
    /// Declares a routine from its heading ("function F(A: Integer): string;"). Repeated
    /// names become overloads. False (and nothing declared) when the text cannot be read.
    bool AddFunction(const std::string &declaration, bool delphiOpenArrays = false);
    /// Declares a type from its text ("(a, b)", "record X: Integer; end", "set of Char").
    Type *AddTypeS(const std::string &name, const std::string &declaration);
    /// Declares `name` as a copy of a base type, known to the run time by its own name.
    Type *AddTypeCopyN(const std::string &name, const std::string &baseTypeName);
    Type *FindType(const std::string &name) const;
    Type *FindBaseType(BaseType code) const;
    /// Declares a constant of the named type; false when the type is unknown.
    bool AddConstantN(const std::string &name, const std::string &typeName, const ConstValue &value);
    bool AddConstant(const std::string &name, int64_t value, const std::string &typeName = "Integer");
    bool AddConstant(const std::string &name, double value, const std::string &typeName = "Double");
    bool AddConstant(const std::string &name, const std::u16string &value, const std::string &typeName = "String");
    /// Declares a constant from a Pascal constant expression ("[mbYes, mbNo]").
    bool AddConstantExpr(const std::string &name, const std::string &typeName, const std::string &expression);
    ClassDecl *AddClassN(ClassDecl *parent, const std::string &name);
    ClassDecl *AddInterface(ClassDecl *parent, const std::string &name);
    ClassDecl *FindClass(const std::string &name) const;
    bool RegisterMethod(ClassDecl *cls, const std::string &declaration);
    bool RegisterProperty(ClassDecl *cls, const std::string &name, const std::string &typeText, Access access);
    bool SetDefaultProperty(ClassDecl *cls, const std::string &name);
    /// A global variable the host sets before the main block runs.
    bool AddRegisteredVariable(const std::string &name, const std::string &typeName);
    /// A global variable whose storage is host memory, pointed at before the run.
    bool AddRegisteredPTRVariable(const std::string &name, const std::string &typeName);
    /// The host's handler of "external" declarations (dll routines); default: accept them.
    void SetExternalHandler(std::function<bool(ExternalRef &)> handler) { m_externalHandler = std::move(handler); }

    /// Offers scripts Write and WriteLn (any number of arguments of the basic types, with
    /// widths and precisions); their text goes to the executor's output. A host routine
    /// of either name declared afterwards hides it.
    void DeclareConsoleOutput();

    /// Leaves the declarations `declare` makes until the compile first looks for a name
    /// beyond the script's own (or the catalogue is built): a script that names nothing of
    /// the host's compiles without them. They are made as they would have been before the
    /// script, seeing only what was declared before them, in the order they were given.
    void DeferDeclarations(std::function<void(Compiler &)> declare);
    /// Makes the deferred declarations now, if they are still to be made.
    void DeclareDeferred();

    /// Debug mode: the names of the types the script uses are appended to `usedClasses`.
    void SetDebugClassList(std::vector<std::string> *usedClasses) { m_usedClasses = usedClasses; }

    // ---- the script ----
    /// How {$I name} reads its file; without a reader an include is a compile error.
    void SetIncludeReader(Lexer::IncludeReader reader) { m_includeReader = std::move(reader); }
    bool Compile(const std::u16string &text, const std::set<std::string> &defines);
    const std::vector<CompilerMessage> &Messages() const { return m_messages; }
    bool HasErrors() const;

    /// Called for each declared routine and variable, for the host's catalogue.
    struct Catalogue {
        struct Routine { std::string name; std::string params; std::string resultType; };
        std::vector<Routine> routines;
        std::vector<std::pair<std::string, std::string>> constants;
        std::vector<std::pair<std::string, std::string>> variables;
        std::vector<std::string> types;
    };
    Catalogue BuildCatalogue() const;

private:
    Lexer::IncludeReader m_includeReader;
    struct Impl;
    std::unique_ptr<Impl> d;
    std::vector<CompilerMessage> m_messages;
    std::vector<std::string> *m_usedClasses = nullptr;
    std::function<bool(ExternalRef &)> m_externalHandler;
    std::vector<std::function<void(Compiler &)>> m_deferred;
    friend struct Impl;
};

} // namespace pas
