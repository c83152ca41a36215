#pragma once
// The compiled form of a script: one code array of 32-bit words shared by all routines,
// the type table, constants, the host routines the code calls and the line table.

#include "PasLexer.h"
#include "PasRuntime.h"
#include "PasTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace pas {

// Operands: R frame offset of a register, P register holding a pointer, K immediate,
// G offset in the global area, L code index, T type index, X external index.
#define PAS_OPCODES(X) \
    X(NOP, 0) X(MOV4, 2) X(MOV8, 2) X(MOV16, 2) X(MOVN, 3) X(LDI, 2) X(LDL, 2) \
    X(LD_S8, 3) X(LD_U8, 3) X(LD_S16, 3) X(LD_U16, 3) X(LD_S32, 3) X(LD_U32, 3) X(LD_64, 3) X(LD_F32, 3) \
    X(ST_8, 3) X(ST_16, 3) X(ST_32, 3) X(ST_64, 3) X(ST_F32, 3) \
    X(GLD_S8, 2) X(GLD_U8, 2) X(GLD_S16, 2) X(GLD_U16, 2) X(GLD_S32, 2) X(GLD_U32, 2) X(GLD_64, 2) X(GLD_F32, 2) \
    X(GST_8, 2) X(GST_16, 2) X(GST_32, 2) X(GST_64, 2) X(GST_F32, 2) \
    X(FADDR, 2) X(GADDR, 2) X(UPADDR, 3) X(PADD, 3) X(LINK, 2) X(GPTR, 2) \
    X(I2L, 2) X(L2I, 2) X(I2F, 2) X(L2F, 2) X(X2S, 2) X(TRUNC_U8, 2) X(TRUNC_S8, 2) X(TRUNC_U16, 2) X(TRUNC_S16, 2) X(L2U32, 2) \
    X(I2C, 2) X(L2C, 2) X(F2C, 2) X(C2F, 2) X(CONV, 4) \
    X(ADD_I, 3) X(SUB_I, 3) X(MUL_I, 3) X(DIV_I, 3) X(MOD_I, 3) X(AND_I, 3) X(OR_I, 3) X(XOR_I, 3) X(SHL_I, 3) X(SHR_I, 3) \
    X(ADDK_I, 3) X(NEG_I, 2) X(NOT_I, 2) X(NOTB, 2) \
    X(ADD_L, 3) X(SUB_L, 3) X(MUL_L, 3) X(DIV_L, 3) X(MOD_L, 3) X(AND_L, 3) X(OR_L, 3) X(XOR_L, 3) X(SHL_L, 3) X(SHR_L, 3) \
    X(ADDK_L, 3) X(NEG_L, 2) X(NOT_L, 2) \
    X(ADD_F, 3) X(SUB_F, 3) X(MUL_F, 3) X(DIV_F, 3) X(NEG_F, 2) X(MUL_C, 3) X(DIV_C, 3) X(ADD_C, 3) X(SUB_C, 3) \
    X(EQ_I, 3) X(NE_I, 3) X(LT_I, 3) X(LE_I, 3) X(GT_I, 3) X(GE_I, 3) \
    X(EQ_L, 3) X(NE_L, 3) X(LT_L, 3) X(LE_L, 3) X(GT_L, 3) X(GE_L, 3) \
    X(EQ_F, 3) X(NE_F, 3) X(LT_F, 3) X(LE_F, 3) X(GT_F, 3) X(GE_F, 3) \
    X(JMP, 1) X(JT, 2) X(JF, 2) \
    X(JEQ_I, 3) X(JNE_I, 3) X(JLT_I, 3) X(JLE_I, 3) X(JGT_I, 3) X(JGE_I, 3) \
    X(JEQ_L, 3) X(JNE_L, 3) X(JLT_L, 3) X(JLE_L, 3) X(JGT_L, 3) X(JGE_L, 3) \
    X(JEQ_F, 3) X(JNE_F, 3) X(JLT_F, 3) X(JLE_F, 3) X(JGT_F, 3) X(JGE_F, 3) \
    X(JEQ_IK, 3) X(JNE_IK, 3) X(JLT_IK, 3) X(JLE_IK, 3) X(JGT_IK, 3) X(JGE_IK, 3) \
    X(FORUP_I, 3) X(FORDN_I, 3) X(FORUP_L, 3) X(FORDN_L, 3) \
    X(LDS, 2) X(SASSIGN, 2) X(SCAT, 3) X(WCAT, 3) X(SCATC, 3) X(WCATC, 3) X(SAPP, 2) X(WAPP, 2) X(SAPPC, 2) X(WAPPC, 2) \
    X(SCMP, 3) X(WCMP, 3) X(SLEN, 2) X(SIDX, 3) X(WIDX, 3) X(PCIDX, 3) X(SSETC, 3) X(WSETC, 3) X(C2S, 2) X(WC2W, 2) \
    X(SCOPY, 5) X(SDEL, 4) X(SINS, 4) X(SPOS, 4) X(SSETLEN, 3) \
    X(VASSIGN, 2) X(VOP, 4) X(VUN, 3) X(VCMP, 3) X(VIDX, 4) X(VSETIDX, 4) \
    X(SETCLR, 2) X(SETINC, 3) X(SETEXC, 3) X(SETRNG, 4) X(SETIN, 4) X(SETOP, 5) X(SETCMP, 5) X(LDBLK, 3) \
    X(DYNLEN, 2) X(DYNSETLEN, 3) X(DYNIDX, 4) X(DYNLD_I, 3) X(DYNST_I, 3) X(DYNCOPY, 5) X(DYN2OPEN, 2) \
    X(ARRIDX, 6) X(OPENIDX, 4) X(OPENMK, 3) X(OPENLEN, 2) \
    X(COPYT, 3) X(PCOPYT, 3) X(TAKE, 3) X(FIN, 2) X(PFIN, 2) X(LOADT, 4) X(STORET, 4) \
    X(CALL, 2) X(CALLX, 2) X(CALLV, 3) X(CALLM, 3) X(RET, 0) X(HALT, 0) \
    X(TRY, 3) X(ENDTRY, 0) X(RAISE, 1) X(RERAISE, 0) X(EXCOBJ, 1) X(ENDEXC, 0) X(ENDFIN, 1) X(EXCIS, 2) \
    X(ISCLS, 3) X(ASCLS, 3) X(LDCLS, 2) X(CLSOF, 2) X(INHERITS, 3) X(NILCHK, 1) X(LDPROC, 2) X(LDMETH, 2) \
    X(CHKRANGE, 3) X(PDEREF, 3) X(PTAG, 2) X(SAPPM, 4) X(WRFMT, 6) X(WROUT, 2) X(CLSNAME, 2) X(DYNSETLENN, 4) \
    X(LDX, 2) X(MOVX, 2) X(I2X, 2) X(L2X, 2) X(F2X, 2) X(X2F, 2) X(X2C, 2) X(C2X, 2) \
    X(ADD_X, 3) X(SUB_X, 3) X(MUL_X, 3) X(DIV_X, 3) X(NEG_X, 2) \
    X(EQ_X, 3) X(NE_X, 3) X(LT_X, 3) X(LE_X, 3) X(GT_X, 3) X(GE_X, 3) \
    X(ADD_XK, 3) X(SUB_XK, 3) X(MUL_XK, 3) X(DIV_XK, 3) X(ADD_FXK, 3) X(SUB_FXK, 3) X(MUL_FXK, 3) X(DIV_FXK, 3) \
    X(ADD_XKF, 3) X(SUB_XKF, 3) X(MUL_XKF, 3) X(DIV_XKF, 3) X(ADD_FXKF, 3) X(SUB_FXKF, 3) X(MUL_FXKF, 3) X(DIV_FXKF, 3) \
    X(ADD_FK, 3) X(SUB_FK, 3) X(MUL_FK, 3) X(DIV_FK, 3) X(ADD_S, 3) X(SUB_S, 3) X(MUL_S, 3) X(DIV_S, 3) \
    X(ADD_SK, 3) X(SUB_SK, 3) X(MUL_SK, 3) X(DIV_SK, 3) X(I2S, 2) X(L2S, 2) X(SQRT_F, 2) X(SQRT_S, 2) X(SQRT_X, 2) \
    X(MADD_XKK, 4) X(MADD_FXKK, 4) X(MADD_XKKF, 4) X(MADD_FXKKF, 4)

enum Op : uint32_t {
#define PAS_OP_ENUM(name, n) OP_##name,
    PAS_OPCODES(PAS_OP_ENUM)
#undef PAS_OP_ENUM
    OP_COUNT
};

/// Conversions done by OP_CONV, its third operand.
enum ConvCode : uint32_t {
    CV_S2W, CV_W2S, CV_C2W, CV_WC2S, CV_WC2C, CV_C2WC,
    CV_I2V, CV_B2V, CV_C2V, CV_WC2V, CV_L2V, CV_U32V, CV_F2V, CV_DT2V, CV_CUR2V, CV_S2V, CV_W2V,
    CV_V2I, CV_V2L, CV_V2F, CV_V2CUR, CV_V2S, CV_V2W, CV_V2B, CV_V2C, CV_V2WC,
    CV_TRUNC, CV_ROUND, CV_S2PC, CV_I2ENUM, CV_V2U32,
    CV_X2V, CV_V2X, CV_X2ARG,
};

/// Number of operand words that follow each opcode.
extern const uint8_t kOperandCount[OP_COUNT];
extern const char *const kOpNames[OP_COUNT];

/// A variable of a frame or of the global area, where a typed pointer may lead.
struct FrameVar {
    uint32_t offset;
    Type *type;
};

struct ProcInfo {
    std::string name;
    Signature *sig = nullptr;
    uint32_t entry = 0;
    uint32_t frameSize = 0;
    uint32_t zeroFrom = 0;            // Result and locals start here
    uint32_t zeroTo = 0;              // end of the slots that must start as zero
    uint32_t resultOffset = 0;        // where the Result slot is, and its size (0: no Result),
    uint32_t resultSize = 0;          // copied back to the caller on return
    uint32_t shapeId = UINT32_MAX;    // calls through procedure variables must match it
    std::vector<ManagedPart> finalize;        // parameters, locals and temporaries
    std::vector<ManagedPart> finalizeOnUnwind; // the Result, when the routine fails
    std::vector<FrameVar> variables;          // by offset: parameters by value, Result, locals
    SourcePos where;
    int level = 0;
    bool defined = false;
};

struct LineEntry {
    uint32_t pc;
    SourcePos where;
};

struct ExternalRef {
    enum class Role : uint8_t { Function, Method, Constructor, Destructor, PropGet, PropSet, Dll };
    Role role = Role::Function;
    std::string name;
    std::string className;           // empty for plain routines
    Signature *sig = nullptr;
    std::string declaration;
    // dll routines
    std::string dllName;
    std::string dllSymbol;
    int callingConvention = 0;
    bool delayLoad = false;
};

struct GlobalVar {
    std::string name;
    Type *type = nullptr;
    uint32_t offset = 0;
    bool indirect = false;           // the slot holds a pointer to host data
};

/// A global variable's value before the main block runs (typed constants).
struct GlobalInit {
    uint32_t offset = 0;
    Type *type = nullptr;
    int64_t i = 0;
    long double d = 0;
    std::u16string w;
    std::string bytes;
};

struct Program {
    Program();
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    Type *newType(Kind kind, uint32_t size, const std::string &name = {});

    std::vector<std::unique_ptr<Type>> types;
    std::vector<std::unique_ptr<ClassDecl>> classes;
    std::vector<std::unique_ptr<Signature>> signatures;
    std::vector<uint32_t> code;
    std::vector<ProcInfo> procs;
    std::vector<int64_t> constants;
    std::vector<long double> extendedConstants;   // the values LDX loads
    std::vector<StrRec *> literals;  // owned, count -1
    std::vector<std::string> blobs;  // set constants and other raw blocks
    std::vector<ExternalRef> externals;
    std::vector<ClassDecl *> classRefs;
    std::vector<LineEntry> lines;
    std::vector<GlobalVar> globals;
    std::vector<ManagedPart> globalManaged;
    std::vector<GlobalInit> globalInits;
    uint32_t globalsSize = 0;
    int mainProc = -1;

    /// Position of the statement that holds code index `pc`.
    SourcePos positionOf(uint32_t pc) const;
    int procOf(uint32_t pc) const;
};

/// The code as text, one instruction a line, for looking at what the compiler made.
std::string disassemble(const Program &prog);

} // namespace pas
