// Any text given to the compiler gives messages or a program, never a crash or a hang:
// the lexer, the conditional directives and the parser with its type checks and code.

#include "PasCompiler.h"
#include "PasExecutorImpl.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    std::u16string text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i)
        text.push_back(static_cast<char16_t>(data[i]));
    pas::Program program;
    pas::Compiler compiler(program);
    pas::declareStandardRoutines(compiler);
    compiler.AddFunction("procedure WriteLn(const S: string);");
    compiler.Compile(text, {"FUZZ"});
    return 0;
}
