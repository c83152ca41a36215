/*
 * Builds two tables, one holding each opcode's operand count and one holding its name, from the
 * same opcode list that defines the Op enum, so an opcode value indexes both. Program owns its
 * types and frees its literal strings when destroyed. positionOf and procOf map a code index back
 * to a source position and to a routine. disassemble steps through the single code array by the
 * operand counts, one instruction a line.
 */
#include "PasProgram.h"

#include <algorithm>

namespace pas {

// Expanding PAS_OPCODES in the enum's order keeps entry i equal to the operand count of opcode i.
const uint8_t kOperandCount[OP_COUNT] = {
#define PAS_OP_COUNT(name, n) n,
    PAS_OPCODES(PAS_OP_COUNT)
#undef PAS_OP_COUNT
};

const char *const kOpNames[OP_COUNT] = {
#define PAS_OP_NAME(name, n) #name,
    PAS_OPCODES(PAS_OP_NAME)
#undef PAS_OP_NAME
};

Program::Program() = default;

Program::~Program()
{
    // A literal whose pad is 0 is freed without giving bytes back to the thread's memory budget.
    for (StrRec *s : literals)
        strFree(s);
}

Type *Program::newType(Kind kind, uint32_t size, const std::string &name)
{
    auto t = std::make_unique<Type>();
    t->kind = kind;
    t->size = size;
    t->name = name;
    // The id is the type's index in types, so types[t->id] finds the type again.
    t->id = static_cast<uint32_t>(types.size());
    types.push_back(std::move(t));
    return types.back().get();
}

SourcePos Program::positionOf(uint32_t pc) const
{
    // Needs lines sorted by pc. upper_bound finds the first entry past pc, and the entry before it
    // holds pc. E.g. entries at 0, 10 and 25 give the entry at 10 for pc 12.
    auto it = std::upper_bound(lines.begin(), lines.end(), pc,
                               [](uint32_t p, const LineEntry &e) { return p < e.pc; });
    // A pc before the first entry gets the default position: offset 0, row 1, column 1.
    if (it == lines.begin())
        return {};
    return std::prev(it)->where;
}

int Program::procOf(uint32_t pc) const
{
    // Scans every routine because procs need not be ordered by entry. It keeps the largest entry
    // not above pc and gives -1 when no routine starts at or before pc.
    int best = -1;
    uint32_t bestEntry = 0;
    for (size_t i = 0; i < procs.size(); ++i)
        if (procs[i].entry <= pc && procs[i].entry >= bestEntry) {
            best = static_cast<int>(i);
            bestEntry = procs[i].entry;
        }
    return best;
}

} // namespace pas

namespace pas {

std::string disassemble(const Program &prog)
{
    std::string out;
    for (size_t p = 0; p < prog.procs.size(); ++p) {
        const ProcInfo &pi = prog.procs[p];
        out += "proc " + std::to_string(p) + " " + pi.name + " entry " + std::to_string(pi.entry) + " frame " + std::to_string(pi.frameSize)
               + " zeroFrom " + std::to_string(pi.zeroFrom) + " finalize";
        for (const ManagedPart &m : pi.finalize)
            out += " " + std::to_string(m.offset);
        out += "\n";
    }
    size_t pc = 0;
    while (pc < prog.code.size()) {
        uint32_t op = prog.code[pc];
        // An unknown opcode word prints as '?' and advances one word.
        if (op >= OP_COUNT) {
            out += std::to_string(pc) + ": ?\n";
            ++pc;
            continue;
        }
        out += std::to_string(pc) + ": " + kOpNames[op];
        // Stops at the end of code, so a cut-off last instruction is never read past the array.
        // Operands print as signed.
        for (uint32_t k = 1; k <= kOperandCount[op] && pc + k < prog.code.size(); ++k)
            out += " " + std::to_string(static_cast<int32_t>(prog.code[pc + k]));
        out += "\n";
        pc += 1 + kOperandCount[op];
    }
    return out;
}

} // namespace pas
