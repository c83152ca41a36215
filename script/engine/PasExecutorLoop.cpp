// The executor's dispatch loop over the register code, and the conversions between the
// register forms of values that its CONV instruction makes.

#include "HandleTable.h"
#include "PasExecutorImpl.h"
#include "PasFormat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pas {

namespace {

// A currency product or quotient back in 64 bits, or the overflow the type raises.
int64_t checkedCurrency(__int128 v)
{
    // Currency values are 64-bit integers scaled by 10000. A product or quotient computed in 128
    // bits that no longer fits in int64 is reported through floatOverflow instead of being
    // wrapped.
    if (v > INT64_MAX || v < INT64_MIN)
        floatOverflow();
    return static_cast<int64_t>(v);
}

// A float division by zero: 0/0 (or NaN/0) is an invalid operation, anything else over
// zero a division by zero.
[[noreturn]] void zeroDivisor(long double dividend)
{
    // NaN is tested on its own because it compares unequal to zero. So 0/0 and NaN/0 give
    // EInvalidOp, while 5/0 or -5/0 give EZeroDivide. Callers test the divisor first and come here
    // only when it is zero.
    if (dividend == 0 || std::isnan(dividend))
        raiseError("EInvalidOp", "Invalid floating point operation");
    raiseError("EZeroDivide", "Floating point division by zero");
}

} // namespace

// ---- the dispatch loop -----------------------------------------------------------------------------------

void Executor::Impl::runLoop(size_t baseDepth)
{
    // Dispatch uses the labels-as-values extension. The table maps each opcode number to the
    // address of its handler label, in the order PAS_OPCODES lists them, so DISPATCH jumps
    // straight to the handler of the opcode at ip.
    static void *const labels[OP_COUNT] = {
#define PAS_OP_LABEL(name, n) &&L_##name,
        PAS_OPCODES(PAS_OP_LABEL)
#undef PAS_OP_LABEL
    };
    const uint32_t *const code = prog.code.data();
    // The loop starts in the frame on top of the call stack, which is pushed before runLoop is
    // entered. ip begins at that routine's entry, not at a saved return point.
    uint8_t *fp = calls.back().fp;
    const uint32_t *ip = code + prog.procs[static_cast<size_t>(calls.back().proc)].entry;
    uint8_t *const G = globals;
    // This is a reference, so each check reads the flag that another thread may set through
    // StopControl::request. A relaxed load is enough because only the flag itself is tested here.
    const std::atomic<bool> &stopRequested = stop->requested;
    // the constant tables, which do not change while the code runs
    const int64_t *const K64 = prog.constants.data();
    const long double *const XK = prog.extendedConstants.data();

// Each instruction is an opcode word followed by its operands. A(n) is operand n as a raw word and
// RP(n) is the address of the register at frame offset ip[n]. I32, I64, F64, PTR, STR and VAR view
// that register as the named type, in place through casts. Data reached through a pointer or in
// the global area goes through rd and wr instead.
#define A(n) ip[n]
#define RP(n) (fp + ip[n])
#define I32(n) (*reinterpret_cast<int32_t *>(fp + ip[n]))
#define I64(n) (*reinterpret_cast<int64_t *>(fp + ip[n]))
#define F64(n) (*reinterpret_cast<double *>(fp + ip[n]))
// KF reads a 64-bit constant-table entry as the bits of a Double, so Double constants share one
// table with the integer constants loaded by LDL.
#define KF(n) (std::bit_cast<double>(K64[ip[n]]))
#define PTR(n) (*reinterpret_cast<uint8_t **>(fp + ip[n]))
#define STR(n) (*reinterpret_cast<StrRec **>(fp + ip[n]))
#define VAR(n) (reinterpret_cast<Variant *>(fp + ip[n]))
#define DISPATCH() goto *labels[*ip]
// NEXT(n) steps over the opcode and its n operands. Every handler must pass its exact operand
// count, or the next opcode is read from the middle of an operand list.
#define NEXT(n)   \
    do {          \
        ip += (n) + 1; \
        DISPATCH(); \
    } while (0)
// Jumps poll the stop flag, and so do calls. Every loop has to jump back, so a host stop reaches
// even a tight endless loop, while straight-line code pays nothing for it.
#define JUMP(t)              \
    do {                     \
        ip = code + (t);     \
        STOPCHECK();         \
        DISPATCH();          \
    } while (0)
// A stop is thrown as RunUnwind, which the catch below handles apart from script exceptions. No
// try/except or finally of the script can take it.
#define STOPCHECK()                                                        \
    do {                                                                   \
        if (__builtin_expect(stopRequested.load(std::memory_order_relaxed), 0)) \
            throw RunUnwind{true};                                         \
    } while (0)

    // The try sits inside an endless loop. When a handler of this run takes an exception,
    // dispatchException moves fp and ip to that handler, and the next round re-enters the try and
    // dispatches from there. Only an exception that no handler takes, or a RunUnwind, leaves the
    // loop.
    for (;;) {
        try {
            DISPATCH();

        L_NOP: NEXT(0);
        L_MOV4: std::memcpy(RP(1), RP(2), 4); NEXT(2);
        L_MOV8: std::memcpy(RP(1), RP(2), 8); NEXT(2);
        // MOV16 and MOVN use memmove, so their source and destination ranges may overlap. The
        // block size of MOVN is the raw operand A(3).
        L_MOV16: std::memmove(RP(1), RP(2), 16); NEXT(2);
        L_MOVN: std::memmove(RP(1), RP(2), A(3)); NEXT(3);
        // LDI takes a 32-bit immediate straight from the code. A 64-bit constant comes from the
        // constant table through LDL, with A(2) as its index.
        L_LDI: I32(1) = static_cast<int32_t>(A(2)); NEXT(2);
        L_LDL: I64(1) = K64[A(2)]; NEXT(2);

        // These loads read through a pointer register plus the byte offset A(3). The signed forms
        // sign-extend into the 32-bit register and the unsigned forms zero-extend, so a byte 0xFF
        // loads as -1 with LD_S8 and as 255 with LD_U8.
        L_LD_S8: I32(1) = static_cast<int8_t>(PTR(2)[A(3)]); NEXT(3);
        L_LD_U8: I32(1) = PTR(2)[A(3)]; NEXT(3);
        L_LD_S16: I32(1) = rd<int16_t>(PTR(2) + A(3)); NEXT(3);
        L_LD_U16: I32(1) = rd<uint16_t>(PTR(2) + A(3)); NEXT(3);
        L_LD_S32: I32(1) = rd<int32_t>(PTR(2) + A(3)); NEXT(3);
        // An unsigned 32-bit value goes into a 64-bit register, so 4294967295 keeps its value.
        // LD_F32 widens a Single into a Double register.
        L_LD_U32: I64(1) = rd<uint32_t>(PTR(2) + A(3)); NEXT(3);
        L_LD_64: I64(1) = rd<int64_t>(PTR(2) + A(3)); NEXT(3);
        L_LD_F32: F64(1) = rd<float>(PTR(2) + A(3)); NEXT(3);
        // Stores keep only the low bits of the register: ST_8 writes 300 as 44.
        L_ST_8: PTR(1)[A(2)] = static_cast<uint8_t>(I32(3)); NEXT(3);
        L_ST_16: wr<uint16_t>(PTR(1) + A(2), static_cast<uint16_t>(I32(3))); NEXT(3);
        L_ST_32: wr<int32_t>(PTR(1) + A(2), I32(3)); NEXT(3);
        L_ST_64: wr<int64_t>(PTR(1) + A(2), I64(3)); NEXT(3);
        // Singles are held in Double registers, so storing one narrows it. The lambda reports
        // whether the source register held a finite value.
        L_ST_F32: wr<float>(PTR(1) + A(2), narrowedToSingle(F64(3), [&] { return finiteAt(&F64(3)); })); NEXT(3);

        // The global loads and stores mirror the pointer forms, with the global area as base and
        // the operand after the register as the offset.
        L_GLD_S8: I32(1) = static_cast<int8_t>(G[A(2)]); NEXT(2);
        L_GLD_U8: I32(1) = G[A(2)]; NEXT(2);
        L_GLD_S16: I32(1) = rd<int16_t>(G + A(2)); NEXT(2);
        L_GLD_U16: I32(1) = rd<uint16_t>(G + A(2)); NEXT(2);
        L_GLD_S32: I32(1) = rd<int32_t>(G + A(2)); NEXT(2);
        L_GLD_U32: I64(1) = rd<uint32_t>(G + A(2)); NEXT(2);
        L_GLD_64: I64(1) = rd<int64_t>(G + A(2)); NEXT(2);
        L_GLD_F32: F64(1) = rd<float>(G + A(2)); NEXT(2);
        L_GST_8: G[A(1)] = static_cast<uint8_t>(I32(2)); NEXT(2);
        L_GST_16: wr<uint16_t>(G + A(1), static_cast<uint16_t>(I32(2))); NEXT(2);
        L_GST_32: wr<int32_t>(G + A(1), I32(2)); NEXT(2);
        L_GST_64: wr<int64_t>(G + A(1), I64(2)); NEXT(2);
        L_GST_F32: wr<float>(G + A(1), narrowedToSingle(F64(2), [&] { return finiteAt(&F64(2)); })); NEXT(2);

        // FADDR gives the address of a register or local of the current frame. That address is
        // valid only while this frame is live.
        L_FADDR: PTR(1) = fp + A(2); NEXT(2);
        L_GADDR: PTR(1) = G + A(2); NEXT(2);
        // This reaches a variable of an enclosing routine. The first eight bytes of a frame hold
        // the link to the enclosing frame, and that link is followed A(2) times: A(2) = 2 reaches
        // the frame two nesting levels out. A(3) is then added as the offset.
        L_UPADDR: {
            uint8_t *p = fp;
            for (uint32_t k = 0; k < A(2); ++k)
                p = rd<uint8_t *>(p);
            PTR(1) = p + A(3);
            NEXT(3);
        }
        L_PADD: PTR(1) = PTR(2) + A(3); NEXT(3);
        // LINK yields the frame pointer found after A(2) hops, with no offset added.
        L_LINK: {
            uint8_t *p = fp;
            for (uint32_t k = 0; k < A(2); ++k)
                p = rd<uint8_t *>(p);
            PTR(1) = p;
            NEXT(2);
        }
        // The global slot holds the address of host data bound to a script variable. A slot that
        // is still null raises EAccessViolation, so later loads never get a null base.
        L_GPTR: {
            uint8_t *p = rd<uint8_t *>(G + A(2));
            if (!p)
                raiseError("EAccessViolation", "Access violation: the host variable is not bound to data");
            PTR(1) = p;
            NEXT(2);
        }

        // I2L sign-extends and L2I keeps the low 32 bits, so 4294967297 becomes 1.
        L_I2L: I64(1) = I32(2); NEXT(2);
        L_L2I: I32(1) = static_cast<int32_t>(I64(2)); NEXT(2);
        L_I2F: F64(1) = I32(2); NEXT(2);
        L_L2F: F64(1) = static_cast<double>(I64(2)); NEXT(2);
        // These are range truncations: TRUNC_U8 of 300 gives 44, and TRUNC_S8 of 200 gives -56.
        L_TRUNC_U8: I32(1) = I32(2) & 0xFF; NEXT(2);
        L_TRUNC_S8: I32(1) = static_cast<int8_t>(I32(2)); NEXT(2);
        L_TRUNC_U16: I32(1) = I32(2) & 0xFFFF; NEXT(2);
        L_TRUNC_S16: I32(1) = static_cast<int16_t>(I32(2)); NEXT(2);
        L_L2U32: I64(1) = static_cast<uint32_t>(I64(2)); NEXT(2);
        // Currency is the integer times 10000, so 3 becomes 30000. C2F divides back, so 12345
        // becomes 1.2345.
        L_I2C: I64(1) = static_cast<int64_t>(I32(2)) * 10000; NEXT(2);
        L_L2C: I64(1) = CurrencyFromInt(I64(2)); NEXT(2);
        L_F2C: I64(1) = CurrencyFromDouble(F64(2)); NEXT(2);
        L_C2F: F64(1) = static_cast<double>(I64(2)) / 10000.0; NEXT(2);
        L_CONV: convert(fp, A(1), A(2), A(3), A(4)); NEXT(4);

// Both operands are read before the result is written, so the destination may be one of them.
// Sums, differences, products and shifts are computed in the unsigned type, so overflow wraps
// instead of being undefined: 2147483647 + 1 gives -2147483648. Shift counts are masked, so a
// shift by 33 shifts by 1. The sizeof only keeps U used in the bitwise forms.
#define INT_OP(name, T, expr)                          \
    L_##name: {                                        \
        using U = std::make_unsigned_t<T>;             \
        T a = *reinterpret_cast<T *>(fp + ip[2]);      \
        T b = *reinterpret_cast<T *>(fp + ip[3]);      \
        (void)sizeof(U);                               \
        *reinterpret_cast<T *>(fp + ip[1]) = (expr);   \
        NEXT(3);                                       \
    }
        INT_OP(ADD_I, int32_t, static_cast<int32_t>(static_cast<U>(a) + static_cast<U>(b)))
        INT_OP(SUB_I, int32_t, static_cast<int32_t>(static_cast<U>(a) - static_cast<U>(b)))
        INT_OP(MUL_I, int32_t, static_cast<int32_t>(static_cast<U>(a) * static_cast<U>(b)))
        INT_OP(AND_I, int32_t, a & b)
        INT_OP(OR_I, int32_t, a | b)
        INT_OP(XOR_I, int32_t, a ^ b)
        INT_OP(SHL_I, int32_t, static_cast<int32_t>(static_cast<U>(a) << (b & 31)))
        INT_OP(SHR_I, int32_t, static_cast<int32_t>(static_cast<U>(a) >> (b & 31)))
        INT_OP(ADD_L, int64_t, static_cast<int64_t>(static_cast<U>(a) + static_cast<U>(b)))
        INT_OP(SUB_L, int64_t, static_cast<int64_t>(static_cast<U>(a) - static_cast<U>(b)))
        INT_OP(MUL_L, int64_t, static_cast<int64_t>(static_cast<U>(a) * static_cast<U>(b)))
        INT_OP(AND_L, int64_t, a & b)
        INT_OP(OR_L, int64_t, a | b)
        INT_OP(XOR_L, int64_t, a ^ b)
        INT_OP(SHL_L, int64_t, static_cast<int64_t>(static_cast<U>(a) << (b & 63)))
        INT_OP(SHR_L, int64_t, static_cast<int64_t>(static_cast<U>(a) >> (b & 63)))
#undef INT_OP
        L_DIV_I: {
            // Division by -1 is done as an unsigned negation, because -2147483648 / -1 does not
            // fit. It wraps back to -2147483648 instead of trapping. Other quotients truncate
            // toward zero: -7 / 2 is -3.
            int32_t a = I32(2), b = I32(3);
            if (b == 0)
                raiseError("EDivByZero", "Division by zero");
            I32(1) = b == -1 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a / b;
            NEXT(3);
        }
        L_MOD_I: {
            // Any value mod -1 is set to 0 directly, so -2147483648 mod -1 is never evaluated.
            // Otherwise the sign follows the dividend: -7 mod 2 is -1.
            int32_t a = I32(2), b = I32(3);
            if (b == 0)
                raiseError("EDivByZero", "Division by zero");
            I32(1) = b == -1 ? 0 : a % b;
            NEXT(3);
        }
        // DIV_L and MOD_L below follow the same rules as the 32-bit forms, on int64.
        L_DIV_L: {
            int64_t a = I64(2), b = I64(3);
            if (b == 0)
                raiseError("EDivByZero", "Division by zero");
            I64(1) = b == -1 ? static_cast<int64_t>(0u - static_cast<uint64_t>(a)) : a / b;
            NEXT(3);
        }
        L_MOD_L: {
            int64_t a = I64(2), b = I64(3);
            if (b == 0)
                raiseError("EDivByZero", "Division by zero");
            I64(1) = b == -1 ? 0 : a % b;
            NEXT(3);
        }
        // A(3) is a raw 32-bit word added with wraparound, so 0xFFFFFFFF adds -1.
        L_ADDK_I: I32(1) = static_cast<int32_t>(static_cast<uint32_t>(I32(2)) + A(3)); NEXT(3);
        L_NEG_I: I32(1) = static_cast<int32_t>(0u - static_cast<uint32_t>(I32(2))); NEXT(2);
        L_NOT_I: I32(1) = ~I32(2); NEXT(2);
        // NOTB is a boolean not: any nonzero value gives 0 and zero gives 1. NOT_I above is the
        // bitwise complement.
        L_NOTB: I32(1) = I32(2) == 0 ? 1 : 0; NEXT(2);
        // The 64-bit form sign-extends the 32-bit constant first, so 0xFFFFFFFF adds -1 rather
        // than 4294967295.
        L_ADDK_L: I64(1) = static_cast<int64_t>(static_cast<uint64_t>(I64(2)) + static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(A(3))))); NEXT(3);
        L_NEG_L: I64(1) = static_cast<int64_t>(0u - static_cast<uint64_t>(I64(2))); NEXT(2);
        L_NOT_L: I64(1) = ~I64(2); NEXT(2);
        // Double arithmetic passes the raw result to checkedResult, together with a lambda that
        // reports whether the operands were finite.
        L_ADD_F: F64(1) = checkedResult(F64(2) + F64(3), [&] { return finiteAt(&F64(2)) && finiteAt(&F64(3)); }); NEXT(3);
        L_SUB_F: F64(1) = checkedResult(F64(2) - F64(3), [&] { return finiteAt(&F64(2)) && finiteAt(&F64(3)); }); NEXT(3);
        L_MUL_F: F64(1) = checkedResult(F64(2) * F64(3), [&] { return finiteAt(&F64(2)) && finiteAt(&F64(3)); }); NEXT(3);
        // The divisor is tested before the division, so a zero raises through zeroDivisor instead
        // of producing an infinity or NaN.
        L_DIV_F: {
            double b = F64(3);
            if (b == 0)
                zeroDivisor(F64(2));
            F64(1) = checkedResult(F64(2) / b, [&] { return finiteAt(&F64(2)); });
            NEXT(3);
        }
        // a Double with a constant of the code's table (a divisor is never zero)
        // an Extended, or a Double widened, times a constant plus a constant, in one
        L_MADD_XKK: {
            // This computes a * k1 + k2 in long double, with both constants from the Extended
            // table. MADD_FXKK takes a Double register as a. The forms ending in F narrow the
            // result into a Double register instead of writing ten Extended bytes.
            const long double a = readExtended(RP(2));
            writeExtended(RP(1), checkedResult(a * XK[A(3)] + XK[A(4)], [&] { return finiteExtendedAt(RP(2)); }));
            NEXT(4);
        }
        L_MADD_FXKK: writeExtended(RP(1), checkedResult(F64(2) * XK[A(3)] + XK[A(4)], [&] { return finiteAt(&F64(2)); })); NEXT(4);
        L_MADD_XKKF: {
            const long double a = readExtended(RP(2));
            storeNarrowedToDouble(RP(1), a * XK[A(3)] + XK[A(4)], [&] { return finiteExtendedAt(RP(2)); });
            NEXT(4);
        }
        L_MADD_FXKKF: storeNarrowedToDouble(RP(1), F64(2) * XK[A(3)] + XK[A(4)], [&] { return finiteAt(&F64(2)); }); NEXT(4);
        // The FK forms take their second operand, a Double, from the constant table by index A(3).
        L_ADD_FK: F64(1) = checkedResult(F64(2) + KF(3), [&] { return finiteAt(&F64(2)); }); NEXT(3);
        L_SUB_FK: F64(1) = checkedResult(F64(2) - KF(3), [&] { return finiteAt(&F64(2)); }); NEXT(3);
        L_MUL_FK: F64(1) = checkedResult(F64(2) * KF(3), [&] { return finiteAt(&F64(2)); }); NEXT(3);
        L_DIV_FK: F64(1) = checkedResult(F64(2) / KF(3), [&] { return finiteAt(&F64(2)); }); NEXT(3);
        // Single arithmetic: each result rounded to a Single's 24 bits (a Double holds the
        // operands and the exact result well enough that the rounding is the Single's own)
        L_ADD_S: F64(1) = narrowedToSingle(F64(2) + F64(3), [&] { return finiteAt(&F64(2)) && finiteAt(&F64(3)); }); NEXT(3);
        L_SUB_S: F64(1) = narrowedToSingle(F64(2) - F64(3), [&] { return finiteAt(&F64(2)) && finiteAt(&F64(3)); }); NEXT(3);
        L_MUL_S: F64(1) = narrowedToSingle(F64(2) * F64(3), [&] { return finiteAt(&F64(2)) && finiteAt(&F64(3)); }); NEXT(3);
        // This uses the same zero test as DIV_F, and the quotient is then rounded to Single.
        L_DIV_S: {
            double b = F64(3);
            if (b == 0)
                zeroDivisor(F64(2));
            F64(1) = narrowedToSingle(F64(2) / b, [&] { return finiteAt(&F64(2)); });
            NEXT(3);
        }
        L_ADD_SK: F64(1) = narrowedToSingle(F64(2) + KF(3), [&] { return finiteAt(&F64(2)); }); NEXT(3);
        L_SUB_SK: F64(1) = narrowedToSingle(F64(2) - KF(3), [&] { return finiteAt(&F64(2)); }); NEXT(3);
        L_MUL_SK: F64(1) = narrowedToSingle(F64(2) * KF(3), [&] { return finiteAt(&F64(2)); }); NEXT(3);
        L_DIV_SK: F64(1) = narrowedToSingle(F64(2) / KF(3), [&] { return finiteAt(&F64(2)); }); NEXT(3);
        L_SQRT_F: {
            // The root of a negative number is NaN and is raised as EInvalidOp. The root of -0.0
            // is -0.0, which passes.
            const double r = std::sqrt(F64(2));
            if (std::isnan(r))
                raiseError("EInvalidOp", "Invalid floating point operation");
            F64(1) = r;
            NEXT(2);
        }
        L_SQRT_S: {
            // The root is rounded to Single before the NaN test and stored back widened to Double.
            const float r = static_cast<float>(std::sqrt(F64(2)));
            if (std::isnan(r))
                raiseError("EInvalidOp", "Invalid floating point operation");
            F64(1) = r;
            NEXT(2);
        }
        L_SQRT_X: {
            const long double r = std::sqrt(readExtended(RP(2)));
            if (std::isnan(r))
                raiseError("EInvalidOp", "Invalid floating point operation");
            writeExtended(RP(1), r);
            NEXT(2);
        }
        // Integers are converted through float, so the register holds the Single value: 16777217
        // becomes 16777216.
        L_I2S: F64(1) = static_cast<float>(I32(2)); NEXT(2);
        L_L2S: F64(1) = static_cast<float>(I64(2)); NEXT(2);
        L_NEG_F: F64(1) = -F64(2); NEXT(2);
        L_MUL_C: {
            // The product of two values scaled by 10000 is scaled by 10^8, so it is divided by
            // 10000 and rounded half to even. For 1.5 * 0.0001, 15000 * 1 gives q = 1 and rem =
            // 5000; that is a tie with q odd, so q becomes 2, which is 0.0002. For 2.5 * 0.0001, q
            // = 2 is already even and stays. The negative branch mirrors this, since division
            // truncates toward zero and rem takes the sign of the product.
            __int128 r = static_cast<__int128>(I64(2)) * I64(3);
            __int128 q = r / 10000, rem = r % 10000;
            if (rem * 2 > 10000 || (rem * 2 == 10000 && (q & 1)))
                ++q;
            else if (rem * 2 < -10000 || (rem * 2 == -10000 && (q & 1)))
                --q;
            I64(1) = checkedCurrency(q);
            NEXT(3);
        }
        L_ADD_C: {
            int64_t r;
            // Currency sums and differences need no rescaling. Only 64-bit overflow is checked,
            // and it is raised through floatOverflow like the other Currency results.
            if (__builtin_add_overflow(I64(2), I64(3), &r))
                floatOverflow();
            I64(1) = r;
            NEXT(3);
        }
        L_SUB_C: {
            int64_t r;
            if (__builtin_sub_overflow(I64(2), I64(3), &r))
                floatOverflow();
            I64(1) = r;
            NEXT(3);
        }
        L_DIV_C: {
            int64_t b = I64(3);
            // A Currency divisor of zero raises EZeroDivide, whatever the dividend.
            if (b == 0)
                raiseError("EZeroDivide", "Floating point division by zero");
            // The dividend is scaled up by 10000 first, so the quotient keeps four decimals.
            // Rounding is half to even on magnitudes, and the quotient moves away from zero:
            // downward when dividend and divisor differ in sign. For 0.0003 / 2, 30000 / 20000
            // gives q = 1 and rem = 10000; that is a tie with q odd, so q becomes 2, which is
            // 0.0002. For 0.0001 / 2, q = 0 is even and stays.
            __int128 r = static_cast<__int128>(I64(2)) * 10000;
            __int128 q = r / b, rem = r % b;
            __int128 ab = b < 0 ? -static_cast<__int128>(b) : b;
            __int128 ar = rem < 0 ? -rem : rem;
            if (ar * 2 > ab || (ar * 2 == ab && (q & 1)))
                q += ((rem < 0) != (b < 0)) ? -1 : 1;
            I64(1) = checkedCurrency(q);
            NEXT(3);
        }

// Each comparison stores 1 or 0 in a 32-bit register. With a NaN operand, every Double comparison
// except NE gives 0.
#define CMP_OP(name, T, op) L_##name: I32(1) = (*reinterpret_cast<T *>(fp + ip[2]) op *reinterpret_cast<T *>(fp + ip[3])) ? 1 : 0; NEXT(3);
        CMP_OP(EQ_I, int32_t, ==) CMP_OP(NE_I, int32_t, !=) CMP_OP(LT_I, int32_t, <) CMP_OP(LE_I, int32_t, <=) CMP_OP(GT_I, int32_t, >) CMP_OP(GE_I, int32_t, >=)
        CMP_OP(EQ_L, int64_t, ==) CMP_OP(NE_L, int64_t, !=) CMP_OP(LT_L, int64_t, <) CMP_OP(LE_L, int64_t, <=) CMP_OP(GT_L, int64_t, >) CMP_OP(GE_L, int64_t, >=)
        CMP_OP(EQ_F, double, ==) CMP_OP(NE_F, double, !=) CMP_OP(LT_F, double, <) CMP_OP(LE_F, double, <=) CMP_OP(GT_F, double, >) CMP_OP(GE_F, double, >=)
#undef CMP_OP

        L_JMP: JUMP(A(1));
        // JT and JF test a 32-bit register for nonzero, and jump to A(2), which is an index into
        // the code.
        L_JT: if (I32(1)) JUMP(A(2)); NEXT(2);
        L_JF: if (!I32(1)) JUMP(A(2)); NEXT(2);
// These forms fuse a comparison with its jump, so no boolean register is written. The K forms
// below read A(2) as a signed 32-bit constant.
#define JCMP(name, T, op) L_##name: if (*reinterpret_cast<T *>(fp + ip[1]) op *reinterpret_cast<T *>(fp + ip[2])) JUMP(A(3)); NEXT(3);
        JCMP(JEQ_I, int32_t, ==) JCMP(JNE_I, int32_t, !=) JCMP(JLT_I, int32_t, <) JCMP(JLE_I, int32_t, <=) JCMP(JGT_I, int32_t, >) JCMP(JGE_I, int32_t, >=)
        JCMP(JEQ_L, int64_t, ==) JCMP(JNE_L, int64_t, !=) JCMP(JLT_L, int64_t, <) JCMP(JLE_L, int64_t, <=) JCMP(JGT_L, int64_t, >) JCMP(JGE_L, int64_t, >=)
        JCMP(JEQ_F, double, ==) JCMP(JNE_F, double, !=) JCMP(JLT_F, double, <) JCMP(JLE_F, double, <=) JCMP(JGT_F, double, >) JCMP(JGE_F, double, >=)
#undef JCMP
#define JCMPK(name, op) L_##name: if (I32(1) op static_cast<int32_t>(A(2))) JUMP(A(3)); NEXT(3);
        JCMPK(JEQ_IK, ==) JCMPK(JNE_IK, !=) JCMPK(JLT_IK, <) JCMPK(JLE_IK, <=) JCMPK(JGT_IK, >) JCMPK(JGE_IK, >=)
#undef JCMPK
        L_FORUP_I: if (I32(1) < I32(2)) { ++I32(1); JUMP(A(3)); } NEXT(3);
        // As in FORUP_I, the counter moves and the jump is taken only while the counter has not
        // reached the limit. A loop up to 2147483647 therefore ends at that value without
        // overflowing; the down forms do the same toward the lower limit.
        L_FORDN_I: if (I32(1) > I32(2)) { --I32(1); JUMP(A(3)); } NEXT(3);
        L_FORUP_L: if (I64(1) < I64(2)) { ++I64(1); JUMP(A(3)); } NEXT(3);
        L_FORDN_L: if (I64(1) > I64(2)) { --I64(1); JUMP(A(3)); } NEXT(3);

        // strings
        L_LDS: strAssign(&STR(1), prog.literals[A(2)]); NEXT(2);
        L_SASSIGN: strAssign(&STR(1), STR(2)); NEXT(2);
        L_SCAT:
        L_WCAT: {
            bool wide = *ip == OP_WCAT;
            // When the destination is the left operand, the right operand is appended in place.
            // Otherwise a new string is built and installed before the old destination is
            // released, so a destination that is also the right operand stays readable while the
            // concatenation runs.
            if (ip[1] == ip[2]) {
                StrRec *b = STR(3);
                if (wide)
                    strAppend<char16_t>(&STR(1), b ? strData<char16_t>(b) : nullptr, static_cast<size_t>(strLength(b)));
                else
                    strAppend<char>(&STR(1), b ? strData<char>(b) : nullptr, static_cast<size_t>(strLength(b)));
            } else {
                StrRec *r = wide ? strConcat<char16_t>(STR(2), STR(3)) : strConcat<char>(STR(2), STR(3));
                StrRec *old = STR(1);
                STR(1) = r;
                strRelease(old);
            }
            NEXT(3);
        }
        L_SCATC:
        L_WCATC: {
            bool wide = *ip == OP_WCATC;
            int32_t c = I32(3);
            // Unless the destination already is the left operand, it first takes the left string.
            // The character code is then cut to 8 or 16 bits and appended.
            if (ip[1] != ip[2])
                strAssign(&STR(1), STR(2));
            if (wide) {
                char16_t ch = static_cast<char16_t>(c);
                strAppend<char16_t>(&STR(1), &ch, 1);
            } else {
                char ch = static_cast<char>(c);
                strAppend<char>(&STR(1), &ch, 1);
            }
            NEXT(3);
        }
        L_SAPP: { StrRec *b = STR(2); strAppend<char>(&STR(1), b ? strData<char>(b) : nullptr, static_cast<size_t>(strLength(b))); NEXT(2); }
        L_WAPP: { StrRec *b = STR(2); strAppend<char16_t>(&STR(1), b ? strData<char16_t>(b) : nullptr, static_cast<size_t>(strLength(b))); NEXT(2); }
        L_SAPPC: { char ch = static_cast<char>(I32(2)); strAppend<char>(&STR(1), &ch, 1); NEXT(2); }
        L_WAPPC: { char16_t ch = static_cast<char16_t>(I32(2)); strAppend<char16_t>(&STR(1), &ch, 1); NEXT(2); }
        L_SCMP: I32(1) = strCompare<char>(STR(2), STR(3)); NEXT(3);
        L_WCMP: I32(1) = strCompare<char16_t>(STR(2), STR(3)); NEXT(3);
        L_SLEN: I32(1) = strLength(STR(2)); NEXT(2);
        L_SIDX: {
            StrRec *s = STR(2);
            int32_t i = I32(3);
            // Indices start at 1: for 'abc', index 4 raises with "out of 1..3". The byte is
            // zero-extended, so characters above 127 read as 128 to 255.
            if (i < 1 || i > strLength(s))
                raiseError("ERangeError", "Range check error: string index " + std::to_string(i) + " out of 1.." + std::to_string(strLength(s)));
            I32(1) = static_cast<unsigned char>(strData<char>(s)[i - 1]);
            NEXT(3);
        }
        L_WIDX: {
            StrRec *s = STR(2);
            int32_t i = I32(3);
            if (i < 1 || i > strLength(s))
                raiseError("ERangeError", "Range check error: string index " + std::to_string(i) + " out of 1.." + std::to_string(strLength(s)));
            I32(1) = strData<char16_t>(s)[i - 1];
            NEXT(3);
        }
        L_PCIDX: {
            StrRec *s = STR(2);
            int32_t i = I32(3);
            // A PChar index starts at 0 and may equal the length. That position reads the
            // terminating 0 without touching the string data: for 'abc', index 3 gives 0 and index
            // 4 raises.
            if (i < 0 || i > strLength(s))
                raiseError("ERangeError", "Range check error: PChar index " + std::to_string(i) + " out of 0.." + std::to_string(strLength(s)));
            I32(1) = i == strLength(s) ? 0 : static_cast<unsigned char>(strData<char>(s)[i]);
            NEXT(3);
        }
        L_SSETC:
        L_WSETC: {
            // The string slot is reached through a pointer register, so a variable, field or
            // element can be changed in place. The index is checked against the current length
            // before strUnique supplies the characters that are written.
            auto **slot = reinterpret_cast<StrRec **>(PTR(1));
            int32_t i = I32(2);
            if (i < 1 || i > strLength(*slot))
                raiseError("ERangeError", "Range check error: string index " + std::to_string(i) + " out of 1.." + std::to_string(strLength(*slot)));
            if (*ip == OP_WSETC)
                strUnique<char16_t>(slot)[i - 1] = static_cast<char16_t>(I32(3));
            else
                strUnique<char>(slot)[i - 1] = static_cast<char>(I32(3));
            NEXT(3);
        }
        L_C2S: { char ch = static_cast<char>(I32(2)); StrRec *r = strMake<char>(&ch, 1); StrRec *old = STR(1); STR(1) = r; strRelease(old); NEXT(2); }
        L_WC2W: { char16_t ch = static_cast<char16_t>(I32(2)); StrRec *r = strMake<char16_t>(&ch, 1); StrRec *old = STR(1); STR(1) = r; strRelease(old); NEXT(2); }
        L_SCOPY: {
            StrRec *s = STR(2);
            // A start below 1 counts as 1, and the count is cut to what remains. A start past the
            // end, or a count of 0 or less, gives the nil string. Copy('hello', 4, 10) cuts n to 5
            // - 4 + 1 = 2 and gives 'lo'. A(5) = 2 selects UTF-16 characters.
            int64_t len = strLength(s), i = I32(3), n = I32(4);
            bool wide = A(5) == 2;
            if (i < 1)
                i = 1;
            StrRec *r = nullptr;
            if (i <= len && n > 0) {
                n = std::min(n, len - i + 1);
                r = wide ? strMake<char16_t>(strData<char16_t>(s) + i - 1, static_cast<size_t>(n))
                         : strMake<char>(strData<char>(s) + i - 1, static_cast<size_t>(n));
            }
            StrRec *old = STR(1);
            STR(1) = r;
            strRelease(old);
            NEXT(5);
        }
        L_SDEL: {
            auto **slot = reinterpret_cast<StrRec **>(PTR(1));
            int64_t len = strLength(*slot), i = I32(2), n = I32(3);
            bool wide = A(4) == 2;
            // Delete leaves the string unchanged when the start lies outside 1..length or the
            // count is 0 or less. Otherwise the count is cut to what remains: Delete('hello', 2,
            // 2) gives 'hlo'. The edit is made on a standard-string copy, and the rebuilt record
            // replaces the one in the slot.
            if (i >= 1 && i <= len && n > 0) {
                n = std::min(n, len - i + 1);
                if (wide) {
                    std::u16string w = wideOf(*slot);
                    w.erase(static_cast<size_t>(i - 1), static_cast<size_t>(n));
                    StrRec *r = wideMake(w);
                    strRelease(*slot);
                    *slot = r;
                } else {
                    std::string a = ansiOf(*slot);
                    a.erase(static_cast<size_t>(i - 1), static_cast<size_t>(n));
                    StrRec *r = ansiMake(a);
                    strRelease(*slot);
                    *slot = r;
                }
            }
            NEXT(4);
        }
        L_SINS: {
            StrRec *sub = STR(1);
            auto **slot = reinterpret_cast<StrRec **>(PTR(2));
            int64_t len = strLength(*slot), i = I32(3);
            bool wide = A(4) == 2;
            // Insert clamps the position into 1..length+1, so inserting 'X' into 'abc' at 10 gives
            // 'abcX'. An empty substring leaves the target untouched.
            if (i < 1)
                i = 1;
            if (i > len + 1)
                i = len + 1;
            if (strLength(sub) > 0) {
                if (wide) {
                    std::u16string w = wideOf(*slot);
                    w.insert(static_cast<size_t>(i - 1), wideOf(sub));
                    StrRec *r = wideMake(w);
                    strRelease(*slot);
                    *slot = r;
                } else {
                    std::string a = ansiOf(*slot);
                    a.insert(static_cast<size_t>(i - 1), ansiOf(sub));
                    StrRec *r = ansiMake(a);
                    strRelease(*slot);
                    *slot = r;
                }
            }
            NEXT(4);
        }
        L_SPOS: {
            StrRec *sub = STR(2), *s = STR(3);
            int32_t r = 0;
            // Pos returns the 1-based start of the first match, or 0. An empty needle, or one
            // longer than the text, gives 0 without searching.
            if (strLength(sub) > 0 && strLength(s) >= strLength(sub)) {
                if (A(4) == 2) {
                    std::u16string hay = wideOf(s), needle = wideOf(sub);
                    size_t at = hay.find(needle);
                    r = at == std::u16string::npos ? 0 : static_cast<int32_t>(at + 1);
                } else {
                    std::string hay = ansiOf(s), needle = ansiOf(sub);
                    size_t at = hay.find(needle);
                    r = at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
                }
            }
            I32(1) = r;
            NEXT(4);
        }
        L_SSETLEN: {
            auto **slot = reinterpret_cast<StrRec **>(PTR(1));
            // A(3) = 2 selects the UTF-16 form, as it does in the other string instructions.
            if (A(3) == 2)
                strSetLength<char16_t>(slot, I32(2));
            else
                strSetLength<char>(slot, I32(2));
            NEXT(3);
        }

        // variants
        L_VASSIGN: varCopy(VAR(1), VAR(2)); NEXT(2);
        L_VOP: {
            // The result is built in an empty temporary first, and only then is the destination
            // cleared and overwritten. The destination may therefore also be an operand. A(4)
            // selects the operation.
            Variant r;
            r.vt = varEmpty;
            r.i = 0;
            varBinary(&r, static_cast<int>(A(4)), VAR(2), VAR(3));
            varClear(VAR(1));
            *VAR(1) = r;
            NEXT(4);
        }
        L_VUN: {
            Variant r;
            r.vt = varEmpty;
            r.i = 0;
            varUnary(&r, static_cast<int>(A(3)), VAR(2));
            varClear(VAR(1));
            *VAR(1) = r;
            NEXT(3);
        }
        L_VCMP: I32(1) = varCompare(VAR(2), VAR(3)); NEXT(3);
        // variant array elements: the indices sit in consecutive 8-byte registers
        L_VIDX: {
            // Indices are taken from the low 32 bits of consecutive 8-byte registers, starting at
            // operand 3. At most 64 of them are read, and further dimensions are not passed on.
            // PTR(2) addresses the variant that holds the array.
            int32_t idx[64];
            uint32_t n = std::min<uint32_t>(A(4), 64);
            for (uint32_t k = 0; k < n; ++k)
                idx[k] = rd<int32_t>(RP(3) + 8 * k);
            varCopy(VAR(1), varArrayElement(reinterpret_cast<Variant *>(PTR(2)), idx, n));
            NEXT(4);
        }
        L_VSETIDX: {
            auto *v = reinterpret_cast<Variant *>(PTR(1));
            int32_t idx[64];
            uint32_t n = std::min<uint32_t>(A(3), 64);
            for (uint32_t k = 0; k < n; ++k)
                idx[k] = rd<int32_t>(RP(2) + 8 * k);
            // The element is found with the same index rules, and register 4's value is stored
            // into it through varArrayStore on the array.
            varArrayStore(v->a, varArrayElement(v, idx, n), VAR(4));
            NEXT(4);
        }

        // sets
        L_SETCLR: std::memset(RP(1), 0, A(2)); NEXT(2);
        L_SETINC:
        L_SETEXC: {
            // An element outside 0..A(3)*8 - 1 raises ERangeError, for Include and Exclude alike.
            int32_t e = I32(2);
            if (e < 0 || static_cast<uint32_t>(e) >= A(3) * 8)
                raiseError("ERangeError", "Range check error: set element " + std::to_string(e));
            uint8_t *s = RP(1);
            if (*ip == OP_SETINC)
                s[e / 8] = static_cast<uint8_t>(s[e / 8] | (1u << (e % 8)));
            else
                s[e / 8] = static_cast<uint8_t>(s[e / 8] & ~(1u << (e % 8)));
            NEXT(3);
        }
        L_SETRNG: {
            int32_t lo = I32(2), hi = I32(3);
            uint8_t *s = RP(1);
            // The bits that fit are set first, and the error is raised afterward if a bound lies
            // outside the set, so [-2..3] sets 0..3 before it raises. A range with lo above hi is
            // empty and raises nothing.
            for (int32_t e = std::max(lo, 0); e <= hi && static_cast<uint32_t>(e) < A(4) * 8; ++e)
                s[e / 8] = static_cast<uint8_t>(s[e / 8] | (1u << (e % 8)));
            if (lo <= hi && (lo < 0 || static_cast<uint32_t>(hi) >= A(4) * 8))
                raiseError("ERangeError", "Range check error: set element out of range");
            NEXT(4);
        }
        L_SETIN: {
            int32_t e = I32(2);
            const uint8_t *s = RP(3);
            // Membership of an out-of-range element is 0, not an error.
            I32(1) = (e >= 0 && static_cast<uint32_t>(e) < A(4) * 8 && ((s[e / 8] >> (e % 8)) & 1)) ? 1 : 0;
            NEXT(4);
        }
        L_SETOP: {
            uint8_t *d = RP(1);
            const uint8_t *a = RP(2), *b = RP(3);
            uint32_t n = A(4);
            Tok op = static_cast<Tok>(A(5));
            // Results go through tmp before the copy, so the destination may be one of the
            // operands. tmp holds 32 bytes, a set of 256 elements. Plus is union, Minus is a
            // without b, and any other operator is intersection.
            uint8_t tmp[32];
            for (uint32_t k = 0; k < n; ++k)
                tmp[k] = static_cast<uint8_t>(op == Tok::Plus ? (a[k] | b[k]) : op == Tok::Minus ? (a[k] & ~b[k]) : (a[k] & b[k]));
            std::memcpy(d, tmp, n);
            NEXT(5);
        }
        L_SETCMP: {
            const uint8_t *a = RP(2), *b = RP(3);
            uint32_t n = A(4);
            Tok op = static_cast<Tok>(A(5));
            bool r = true;
            // Eq and Ne both compare the bytes, and Ne is negated at the end. Le checks that a has
            // no element outside b; any other operator checks that b has no element outside a.
            for (uint32_t k = 0; k < n; ++k) {
                switch (op) {
                case Tok::Eq: r = r && a[k] == b[k]; break;
                case Tok::Ne: r = r && a[k] == b[k]; break;
                case Tok::Le: r = r && (a[k] & ~b[k]) == 0; break;
                default: r = r && (b[k] & ~a[k]) == 0; break;
                }
            }
            I32(1) = (op == Tok::Ne ? !r : r) ? 1 : 0;
            NEXT(5);
        }
        L_LDBLK: std::memcpy(RP(1), prog.blobs[A(2)].data(), A(3)); NEXT(3);

        // dynamic and open arrays
        L_DYNLEN: I32(1) = static_cast<int32_t>(dynLength(rd<DynRec *>(RP(2)))); NEXT(2);
        L_DYNSETLEN: {
            // The array type comes from the program's type table. Its base, the element type, is
            // passed to dynSetLength.
            const Type *t = prog.types[A(3)].get();
            dynSetLength(reinterpret_cast<DynRec **>(PTR(1)), I32(2), t->base);
            NEXT(3);
        }
        L_DYNIDX: {
            DynRec *a = rd<DynRec *>(RP(2));
            int32_t i = I32(3);
            // A nil array is out of range for every index. Indices start at 0, and the message
            // gives the valid range.
            if (!a || i < 0 || i >= a->length)
                raiseError("ERangeError", "Range check error: index " + std::to_string(i) + " out of 0.." + std::to_string(dynLength(a) - 1));
            // This yields the element's address, with A(4) as the element size, so later loads and
            // stores use the pointer forms.
            PTR(1) = dynData(a) + static_cast<int64_t>(i) * A(4);
            NEXT(4);
        }
        // DYNLD_I and DYNST_I work directly on arrays of 4-byte integers, with the same bounds
        // test as DYNIDX.
        L_DYNLD_I: {
            DynRec *a = rd<DynRec *>(RP(2));
            int32_t i = I32(3);
            if (!a || i < 0 || i >= a->length)
                raiseError("ERangeError", "Range check error: index " + std::to_string(i));
            I32(1) = rd<int32_t>(dynData(a) + static_cast<int64_t>(i) * 4);
            NEXT(3);
        }
        L_DYNST_I: {
            DynRec *a = rd<DynRec *>(RP(1));
            int32_t i = I32(2);
            if (!a || i < 0 || i >= a->length)
                raiseError("ERangeError", "Range check error: index " + std::to_string(i));
            wr<int32_t>(dynData(a) + static_cast<int64_t>(i) * 4, I32(3));
            NEXT(3);
        }
        L_DYNCOPY: {
            const Type *t = prog.types[A(5)].get();
            // The copy is made before the destination is finalized, so the source may be the
            // destination's own array, as in a := Copy(a, 1, 2).
            DynRec *r = dynCopy(rd<DynRec *>(RP(2)), I32(3), I32(4), t->base);
            finalizeValue(t, RP(1));
            wr<DynRec *>(RP(1), r);
            NEXT(5);
        }
        L_DYN2OPEN: {
            // An open array is two 8-byte words: the data pointer, then the highest index. A
            // dynamic array of 5 elements gives a high index of 4.
            DynRec *a = rd<DynRec *>(RP(2));
            uint8_t *p = a ? dynData(a) : nullptr;
            int64_t high = dynLength(a) - 1;
            wr<uint8_t *>(RP(1), p);
            wr<int64_t>(RP(1) + 8, high);
            NEXT(2);
        }
        L_ARRIDX: {
            // The bounds lo..hi come from the code. Index i addresses element i - lo, so in
            // array[10..20] index 10 sits at offset 0 and index 20 sits at 10 * A(6).
            int32_t i = I32(3), lo = static_cast<int32_t>(A(4)), hi = static_cast<int32_t>(A(5));
            if (i < lo || i > hi)
                raiseError("ERangeError", "Range check error: index " + std::to_string(i) + " out of " + std::to_string(lo) + ".." + std::to_string(hi));
            PTR(1) = PTR(2) + static_cast<int64_t>(i - lo) * A(6);
            NEXT(6);
        }
        L_OPENIDX: {
            // An open array is indexed from 0 up to its stored high index.
            uint8_t *p = rd<uint8_t *>(RP(2));
            int64_t high = rd<int64_t>(RP(2) + 8);
            int32_t i = I32(3);
            if (i < 0 || i > high)
                raiseError("ERangeError", "Range check error: index " + std::to_string(i) + " out of 0.." + std::to_string(high));
            PTR(1) = p + static_cast<int64_t>(i) * A(4);
            NEXT(4);
        }
        L_OPENMK: {
            uint8_t *p = PTR(2);
            wr<uint8_t *>(RP(1), p);
            // A static array of A(3) elements becomes an open array with high index A(3) - 1.
            wr<int64_t>(RP(1) + 8, static_cast<int64_t>(A(3)) - 1);
            NEXT(3);
        }
        // The length is the stored high index plus one.
        L_OPENLEN: I32(1) = static_cast<int32_t>(rd<int64_t>(RP(2) + 8) + 1); NEXT(2);

        // typed copies
        L_COPYT: copyValue(prog.types[A(3)].get(), RP(1), RP(2)); NEXT(3);
        L_PCOPYT: copyValue(prog.types[A(3)].get(), PTR(1), PTR(2)); NEXT(3);
        // TAKE finalizes the destination and then moves the bytes raw. Managed references in the
        // source pass to the destination without going through copyValue, unlike COPYT and PCOPYT
        // above.
        L_TAKE: {
            const Type *t = prog.types[A(3)].get();
            finalizeValue(t, RP(1));
            std::memcpy(RP(1), RP(2), t->size);
            NEXT(3);
        }
        L_FIN: finalizeValue(prog.types[A(2)].get(), RP(1)); NEXT(2);
        L_PFIN: finalizeValue(prog.types[A(2)].get(), PTR(1)); NEXT(2);
        // LOADT and STORET copy a typed value between a register and a field at a pointer plus
        // offset, through copyValue.
        L_LOADT: copyValue(prog.types[A(4)].get(), RP(1), PTR(2) + A(3)); NEXT(4);
        L_STORET: copyValue(prog.types[A(4)].get(), PTR(1) + A(2), RP(3)); NEXT(4);

        // calls
        L_CALL: {
            // Calls poll the stop flag too, so recursion that never loops still reaches a stop.
            STOPCHECK();
            uint32_t target = A(1);
            uint32_t argOff = A(2);
            const ProcInfo &callee = prog.procs[target];
            const ProcInfo &cur = prog.procs[static_cast<size_t>(calls.back().proc)];
            // The callee's frame starts right after the caller's. The bound is checked against
            // both the end of the script stack and maxDepth before any byte is written.
            uint8_t *nfp = fp + cur.frameSize;
            if (nfp + callee.frameSize > stack + stackSize || calls.size() >= maxDepth)
                raiseError("EStackOverflow", "Stack overflow: recursion too deep");
            // The caller lays the arguments out at argOff in its own frame, and they are copied to
            // the start of the new frame. zeroFrom..zeroTo is cleared so the callee's managed
            // locals start empty.
            std::memcpy(nfp, fp + argOff, callee.sig->argSize);
            std::memset(nfp + callee.zeroFrom, 0, callee.zeroTo - callee.zeroFrom);
            // The return point skips this instruction's opcode and two operands. argOff is kept so
            // RET can put the result back where the caller expects it.
            calls.push_back({static_cast<int>(target), nfp, ip + 3, argOff, false});
            fp = nfp;
            ip = code + callee.entry;
            DISPATCH();
        }
        L_CALLV:
        L_CALLM: {
            STOPCHECK();
            // A procedure variable holds the routine index plus one, as LDPROC and LDMETH store
            // it, so 0 means unassigned. A method pointer has a second 8-byte word naming its
            // executor, and a nonzero reference owned by another executor is refused.
            int64_t ref = rd<int64_t>(RP(1));
            if (*ip == OP_CALLM) {
                auto *data = rd<Executor *>(RP(1) + 8);
                if (ref != 0 && data != &x)
                    raiseError("EAccessViolation", "Access violation: a method of another script was called");
            }
            // Zero, negative and too-large references are all rejected here, before the value is
            // used as an index into the procedure table.
            if (ref <= 0 || static_cast<size_t>(ref) > prog.procs.size())
                raiseError("EAccessViolation", "Access violation: call of an unassigned procedure variable");
            uint32_t target = static_cast<uint32_t>(ref - 1);
            uint32_t argOff = A(2);
            const ProcInfo &callee = prog.procs[target];
            // the arguments were laid out for the variable's type: only a routine of
            // the same shape may read them
            if (callee.shapeId != A(3))
                raiseError("EInvalidCast", "Invalid procedure call: the variable holds '" + callee.name + "', a routine of another kind");
            const ProcInfo &cur = prog.procs[static_cast<size_t>(calls.back().proc)];
            uint8_t *nfp = fp + cur.frameSize;
            if (nfp + callee.frameSize > stack + stackSize || calls.size() >= maxDepth)
                raiseError("EStackOverflow", "Stack overflow: recursion too deep");
            std::memcpy(nfp, fp + argOff, callee.sig->argSize);
            std::memset(nfp + callee.zeroFrom, 0, callee.zeroTo - callee.zeroFrom);
            // This instruction has three operands, so the return point is ip + 4.
            calls.push_back({static_cast<int>(target), nfp, ip + 4, argOff, false});
            fp = nfp;
            ip = code + callee.entry;
            DISPATCH();
        }
        L_CALLX: {
            STOPCHECK();
            // The external routine finds its arguments at fp + A(2). It may run host code for any
            // length of time.
            callExternal(A(1), fp + A(2));
            // a stop that woke the routine ends the run here, not at the next jump
            STOPCHECK();
            NEXT(2);
        }
        L_RET: {
            // The CallInfo is copied because pop_back below would leave a reference to it
            // dangling.
            CallInfo ci = calls.back();
            const ProcInfo &pi = prog.procs[static_cast<size_t>(ci.proc)];
            // Each managed local listed for the routine is finalized before its frame is popped.
            for (const ManagedPart &m : pi.finalize)
                finalizeValue(m.type, ci.fp + m.offset);
            calls.pop_back();
            // Handlers recorded deeper than the new call count belong to the returning routine and
            // are dropped. A later exception then cannot jump into a frame that no longer exists.
            while (!handlers.empty() && handlers.back().depth > calls.size())
                handlers.pop_back();
            // A frame entered from the host, or the frame at this loop's base, returns to whoever
            // called runLoop, without the result copy below.
            if (ci.hostEntry || calls.size() <= baseDepth)
                return;
            fp = calls.back().fp;
            // The result sits at resultOffset in the callee's frame. It goes to the same offset
            // inside the caller's argument area at argOff. The popped frame's bytes are still
            // intact, since nothing has reused them yet.
            if (pi.resultSize == 8)
                std::memcpy(fp + ci.argOff + pi.resultOffset, ci.fp + pi.resultOffset, 8);
            else if (pi.resultSize)
                std::memcpy(fp + ci.argOff + pi.resultOffset, ci.fp + pi.resultOffset, pi.resultSize);
            ip = ci.retIp;
            DISPATCH();
        }
        L_HALT: {
            // HALT cleans up only the current frame and then leaves runLoop, whatever the depth.
            CallInfo ci = calls.back();
            const ProcInfo &pi = prog.procs[static_cast<size_t>(ci.proc)];
            for (const ManagedPart &m : pi.finalize)
                finalizeValue(m.type, ci.fp + m.offset);
            calls.pop_back();
            while (!handlers.empty() && handlers.back().depth > calls.size())
                handlers.pop_back();
            return;
        }

        // exceptions
        L_TRY: handlers.push_back({calls.size(), A(1), A(2), A(3), excStack.size()}); NEXT(3);
        // TRY, above, records the frame depth, the handler address, the kind, the continuation
        // slot and how many exceptions were being handled. ENDTRY drops the innermost record when
        // the protected block completes normally.
        L_ENDTRY: if (!handlers.empty()) handlers.pop_back(); NEXT(0);
        L_RAISE: {
            // Raising nil is itself an error. Otherwise the handle travels as a RaiseObject to the
            // catch below, which looks for a handler.
            uint32_t h = rd<uint32_t>(RP(1));
            if (h == 0)
                raiseError("EAccessViolation", "Access violation: raise of a nil object");
            throw RaiseObject{h};
        }
        L_RERAISE: {
            // Re-raise takes the exception being handled off the stack and raises it again.
            // Outside a handler the stack is empty, and an Exception is raised instead.
            if (excStack.empty())
                raiseError("Exception", "Re-raising an exception only works in an exception handler");
            uint32_t h = excStack.back();
            excStack.pop_back();
            throw RaiseObject{h};
        }
        // EXCOBJ gives the handle of the exception being handled, or 0 outside a handler.
        L_EXCOBJ: wr<uint32_t>(RP(1), excStack.empty() ? 0 : excStack.back()); NEXT(1);
        L_ENDEXC: {
            // Leaving an except block normally frees the handled exception object.
            if (!excStack.empty()) {
                uint32_t h = excStack.back();
                excStack.pop_back();
                x.FreeObject(h);
            }
            NEXT(0);
        }
        L_ENDFIN: {
            // The continuation slot decides what follows the finally block. 0 falls through, and
            // -1 raises the pending exception again. Any other value is a code address to jump to,
            // and that jump also polls for a stop.
            int32_t cont = I32(1);
            if (cont == 0)
                NEXT(1);
            if (cont == -1) {
                // When the slot is -1 but no exception is pending, the block simply falls through.
                if (excStack.empty())
                    NEXT(1);
                uint32_t h = excStack.back();
                excStack.pop_back();
                throw RaiseObject{h};
            }
            JUMP(static_cast<uint32_t>(cont));
        }
        L_EXCIS: NEXT(2);
        L_ISCLS: {
            uint32_t h = rd<uint32_t>(RP(2));
            void *o = nullptr;
            uint32_t id = 0;
            bool is = false;
            // A nil handle, or one the table does not know, is not an instance of any class, so
            // the test gives 0 instead of raising.
            if (h && HandleTable::instance().find(h, o, id)) {
                const RuntimeClass *c = x.classForId(id);
                is = c && c->InheritsFrom(classRefs[A(3)]);
            }
            I32(1) = is ? 1 : 0;
            NEXT(3);
        }
        L_ASCLS: {
            uint32_t h = rd<uint32_t>(RP(2));
            // A nil object passes the cast unchanged. A non-nil object must inherit from the
            // target class, or EInvalidCast is raised.
            if (h) {
                ObjectRef o = x.ObjectOf(h);
                if (!o.cls || !o.cls->InheritsFrom(classRefs[A(3)]))
                    raiseError("EInvalidCast", "Invalid class typecast");
            }
            wr<uint32_t>(RP(1), h);
            NEXT(3);
        }
        L_LDCLS: wr<const RuntimeClass *>(RP(1), classRefs[A(2)]); NEXT(2);
        L_CLSOF: NEXT(2);
        L_INHERITS: NEXT(3);
        L_NILCHK: NEXT(1);
        // The routine index is stored plus one, so routine 0 can still be told apart from an
        // unassigned variable.
        L_LDPROC: I64(1) = static_cast<int64_t>(A(2)) + 1; NEXT(2);
        L_LDMETH: {
            I64(1) = static_cast<int64_t>(A(2)) + 1;
            // The second word ties the method pointer to this executor, which CALLM checks.
            wr<Executor *>(RP(1) + 8, &x);
            NEXT(2);
        }
        L_CHKRANGE: NEXT(3);

        // Extended: 80-bit values in their ten bytes
        L_LDX: writeExtended(RP(1), XK[A(2)]); NEXT(2);
        // Extended values take ten bytes in registers and are only read and written through
        // readExtended and writeExtended, never by cast.
        L_MOVX: writeExtended(RP(1), readExtended(RP(2))); NEXT(2);
        L_I2X: writeExtended(RP(1), I32(2)); NEXT(2);
        L_L2X: writeExtended(RP(1), static_cast<long double>(I64(2))); NEXT(2);
        L_F2X: writeExtended(RP(1), F64(2)); NEXT(2);
        L_X2F: {
            const long double a = readExtended(RP(2));
            storeNarrowedToDouble(RP(1), a, [&] { return finiteExtendedAt(RP(2)); });
            NEXT(2);
        }
        L_X2S: {
            const long double a = readExtended(RP(2));
            F64(1) = narrowedToSingle(a, [&] { return finiteExtendedAt(RP(2)); });
            NEXT(2);
        }
        L_X2C: I64(1) = CurrencyFromExtended(readExtended(RP(2))); NEXT(2);
        // This is the Currency scale in Extended precision: 12345 becomes 1.2345.
        L_C2X: writeExtended(RP(1), static_cast<long double>(I64(2)) / 10000.0L); NEXT(2);
        L_ADD_X: {
            const long double a = readExtended(RP(2)), b = readExtended(RP(3));
            writeExtended(RP(1), checkedResult(a + b, [&] { return finiteExtendedAt(RP(2)) && finiteExtendedAt(RP(3)); }));
            NEXT(3);
        }
        L_SUB_X: {
            const long double a = readExtended(RP(2)), b = readExtended(RP(3));
            writeExtended(RP(1), checkedResult(a - b, [&] { return finiteExtendedAt(RP(2)) && finiteExtendedAt(RP(3)); }));
            NEXT(3);
        }
        L_MUL_X: {
            const long double a = readExtended(RP(2)), b = readExtended(RP(3));
            writeExtended(RP(1), checkedResult(a * b, [&] { return finiteExtendedAt(RP(2)) && finiteExtendedAt(RP(3)); }));
            NEXT(3);
        }
        L_DIV_X: {
            const long double a = readExtended(RP(2)), b = readExtended(RP(3));
            // As for Double, a zero Extended divisor goes to zeroDivisor before the division.
            if (b == 0)
                zeroDivisor(a);
            writeExtended(RP(1), checkedResult(a / b, [&] { return finiteExtendedAt(RP(2)); }));
            NEXT(3);
        }
        L_NEG_X: writeExtended(RP(1), -readExtended(RP(2))); NEXT(2);
        // an Extended, or a Double widened, with a constant (never a zero divisor)
        L_ADD_XK: {
            const long double a = readExtended(RP(2));
            writeExtended(RP(1), checkedResult(a + XK[A(3)], [&] { return finiteExtendedAt(RP(2)); }));
            NEXT(3);
        }
        L_SUB_XK: {
            const long double a = readExtended(RP(2));
            writeExtended(RP(1), checkedResult(a - XK[A(3)], [&] { return finiteExtendedAt(RP(2)); }));
            NEXT(3);
        }
        L_MUL_XK: {
            const long double a = readExtended(RP(2));
            writeExtended(RP(1), checkedResult(a * XK[A(3)], [&] { return finiteExtendedAt(RP(2)); }));
            NEXT(3);
        }
        L_DIV_XK: {
            const long double a = readExtended(RP(2));
            writeExtended(RP(1), checkedResult(a / XK[A(3)], [&] { return finiteExtendedAt(RP(2)); }));
            NEXT(3);
        }
        L_ADD_FXK: writeExtended(RP(1), checkedResult(F64(2) + XK[A(3)], [&] { return finiteAt(&F64(2)); })); NEXT(3);
        L_SUB_FXK: writeExtended(RP(1), checkedResult(F64(2) - XK[A(3)], [&] { return finiteAt(&F64(2)); })); NEXT(3);
        L_MUL_FXK: writeExtended(RP(1), checkedResult(F64(2) * XK[A(3)], [&] { return finiteAt(&F64(2)); })); NEXT(3);
        L_DIV_FXK: writeExtended(RP(1), checkedResult(F64(2) / XK[A(3)], [&] { return finiteAt(&F64(2)); })); NEXT(3);
        // the same with the sum, difference, product or quotient taken straight to a Double
        L_ADD_XKF: {
            const long double a = readExtended(RP(2));
            storeNarrowedToDouble(RP(1), a + XK[A(3)], [&] { return finiteExtendedAt(RP(2)); });
            NEXT(3);
        }
        L_SUB_XKF: {
            const long double a = readExtended(RP(2));
            storeNarrowedToDouble(RP(1), a - XK[A(3)], [&] { return finiteExtendedAt(RP(2)); });
            NEXT(3);
        }
        L_MUL_XKF: {
            const long double a = readExtended(RP(2));
            storeNarrowedToDouble(RP(1), a * XK[A(3)], [&] { return finiteExtendedAt(RP(2)); });
            NEXT(3);
        }
        L_DIV_XKF: {
            const long double a = readExtended(RP(2));
            storeNarrowedToDouble(RP(1), a / XK[A(3)], [&] { return finiteExtendedAt(RP(2)); });
            NEXT(3);
        }
        L_ADD_FXKF: storeNarrowedToDouble(RP(1), F64(2) + XK[A(3)], [&] { return finiteAt(&F64(2)); }); NEXT(3);
        L_SUB_FXKF: storeNarrowedToDouble(RP(1), F64(2) - XK[A(3)], [&] { return finiteAt(&F64(2)); }); NEXT(3);
        L_MUL_FXKF: storeNarrowedToDouble(RP(1), F64(2) * XK[A(3)], [&] { return finiteAt(&F64(2)); }); NEXT(3);
        L_DIV_FXKF: storeNarrowedToDouble(RP(1), F64(2) / XK[A(3)], [&] { return finiteAt(&F64(2)); }); NEXT(3);
        // Each Extended comparison stores its bool result as 1 or 0.
        L_EQ_X: I32(1) = readExtended(RP(2)) == readExtended(RP(3)); NEXT(3);
        L_NE_X: I32(1) = readExtended(RP(2)) != readExtended(RP(3)); NEXT(3);
        L_LT_X: I32(1) = readExtended(RP(2)) < readExtended(RP(3)); NEXT(3);
        L_LE_X: I32(1) = readExtended(RP(2)) <= readExtended(RP(3)); NEXT(3);
        L_GT_X: I32(1) = readExtended(RP(2)) > readExtended(RP(3)); NEXT(3);
        L_GE_X: I32(1) = readExtended(RP(2)) >= readExtended(RP(3)); NEXT(3);
        L_PDEREF: PTR(1) = checkedAddress(PTR(2), prog.types[A(3)].get()); NEXT(3);
        L_DYNSETLENN: {
            struct Levels {
                // This is SetLength over several dimensions. The lengths sit in consecutive 8-byte
                // registers, one per dimension, and every element of a level is itself a
                // dynamic-array slot that gets the next length. With lengths 2 and 3, the outer
                // array gets 2 elements and each of them gets 3.
                static void set(DynRec **slot, const uint8_t *lengths, uint32_t dims, const Type *t)
                {
                    dynSetLength(slot, rd<int32_t>(lengths), t->base);
                    if (dims > 1)
                        for (int64_t i = 0; i < dynLength(*slot); ++i)
                            set(reinterpret_cast<DynRec **>(dynData(*slot) + i * t->base->size), lengths + 8, dims - 1, t->base);
                }
            };
            Levels::set(reinterpret_cast<DynRec **>(PTR(1)), RP(2), A(3), prog.types[A(4)].get());
            NEXT(4);
        }
        L_CLSNAME: {
            // A nil class reference raises. The name is made into a string before the old
            // destination is released.
            const auto *cls = rd<const RuntimeClass *>(RP(2));
            if (!cls)
                raiseError("EAccessViolation", "Access violation: ClassName of a nil class reference");
            StrRec *name = ansiMake(cls->name);
            StrRec *old = STR(1);
            STR(1) = name;
            strRelease(old);
            NEXT(2);
        }
        L_PTAG: PTR(1) = tagAddress(PTR(2)); NEXT(2);
        L_SAPPM: {
            // This appends to a string field at a pointer plus offset. A(4) = 0 appends an 8-bit
            // string, 1 a UTF-16 string, 2 an 8-bit character, and any other value a UTF-16
            // character.
            auto **slot = reinterpret_cast<StrRec **>(PTR(1) + A(2));
            switch (A(4)) {
            case 0: { StrRec *b = STR(3); strAppend<char>(slot, b ? strData<char>(b) : nullptr, static_cast<size_t>(strLength(b))); break; }
            case 1: { StrRec *b = STR(3); strAppend<char16_t>(slot, b ? strData<char16_t>(b) : nullptr, static_cast<size_t>(strLength(b))); break; }
            case 2: { char ch = static_cast<char>(I32(3)); strAppend<char>(slot, &ch, 1); break; }
            default: { char16_t ch = static_cast<char16_t>(I32(3)); strAppend<char16_t>(slot, &ch, 1); break; }
            }
            NEXT(4);
        }
        L_WRFMT: {
            // Formatted output builds text in the buffer register. Bit 0 of A(6) empties the
            // buffer first. A(3) = UINT32_MAX means there is no argument, and a width or precision
            // operand of UINT32_MAX means none was given.
            if (A(6) & 1)
                strAssign(&STR(1), nullptr);
            if (A(3) != UINT32_MAX) {
                bool hasWidth = A(4) != UINT32_MAX, hasPrecision = A(5) != UINT32_MAX;
                std::u16string text = writeArgumentText(prog.types[A(3)].get(), RP(2), hasWidth, hasWidth ? I32(4) : 0,
                                                        hasPrecision, hasPrecision ? I32(5) : 0);
                strAppend<char16_t>(&STR(1), text.data(), text.size());
            }
            NEXT(6);
        }
        L_WROUT: {
            // A nonzero A(2) appends a line break. The text goes to the engine's OnWrite when one
            // is set, and the buffer is emptied in either case.
            if (A(2)) {
                char16_t nl = u'\n';
                strAppend<char16_t>(&STR(1), &nl, 1);
            }
            StrRec *text = STR(1);
            if (text && x.engine() && x.engine()->OnWrite)
                x.engine()->OnWrite(QString(reinterpret_cast<const QChar *>(strData<char16_t>(text)), strLength(text)));
            strAssign(&STR(1), nullptr);
            NEXT(2);
        }
        } catch (const ScriptError &e) {
            // errorIp records the instruction that raised before the exception object is built. If
            // no handler above this loop's base depth takes the exception, it leaves as a
            // PendingScriptException carrying that place.
            errorIp = ip;
            uint32_t h = exceptionFromError(e);
            if (!dispatchException(h, baseDepth, fp, ip))
                throw PendingScriptException{h, errorIp};
        } catch (const RaiseObject &r) {
            errorIp = ip;
            if (!dispatchException(r.handle, baseDepth, fp, ip))
                throw PendingScriptException{r.handle, errorIp};
        } catch (const PendingScriptException &p) {
            // a script error that came back through a host routine
            errorIp = ip;
            // The exception came from a nested run inside a host routine. It is matched against
            // the handlers of this level before it goes further out.
            if (!dispatchException(p.handle, baseDepth, fp, ip))
                throw PendingScriptException{p.handle, errorIp};
        } catch (RunUnwind &u) {
            // no script handler runs: this loop's frames are left and the unwind goes on
            if (!u.ip)
                u.ip = ip;
            // The innermost loop stores its ip in u.ip. Each level then unwinds its own frames
            // down to its base and rethrows.
            unwindTo(baseDepth);
            throw;
        } catch (const std::bad_alloc &) {
            errorIp = ip;
            // Out of memory becomes an EOutOfMemory script exception, which the script's handlers
            // can catch like any other.
            uint32_t h = x.newException("EOutOfMemory", "Out of memory", true);
            if (!dispatchException(h, baseDepth, fp, ip))
                throw PendingScriptException{h, errorIp};
        }
    }
#undef A
#undef RP
#undef I32
#undef I64
#undef F64
#undef KF
#undef PTR
#undef STR
#undef VAR
#undef DISPATCH
#undef NEXT
#undef JUMP
#undef STOPCHECK
}

// ---- conversions -------------------------------------------------------------------------------

void Executor::Impl::convert(uint8_t *fp, uint32_t dst, uint32_t src, uint32_t code, uint32_t fromType)
{
    uint8_t *d = fp + dst;
    uint8_t *s = fp + src;
    // setStr stores the new string before it releases the old one. Because the source is read
    // before setStr runs, a source and destination in the same register still work.
    auto setStr = [&](StrRec *r) {
        StrRec *old = rd<StrRec *>(d);
        wr<StrRec *>(d, r);
        strRelease(old);
    };
    auto *dv = reinterpret_cast<Variant *>(d);
    auto *sv = reinterpret_cast<Variant *>(s);
    switch (code) {
    // Each case reads the register at src and writes the register at dst in the form the code
    // names. Character values arrive as 32-bit codes.
    case CV_S2W: setStr(ansiToWideRec(rd<StrRec *>(s))); break;
    case CV_W2S: setStr(wideToAnsiRec(rd<StrRec *>(s))); break;
    case CV_C2W: { char16_t c = ansiCharToWide(static_cast<unsigned char>(rd<int32_t>(s))); setStr(strMake<char16_t>(&c, 1)); break; }
    case CV_WC2S: { char c = static_cast<char>(wideCharToAnsi(static_cast<char16_t>(rd<int32_t>(s)))); setStr(strMake<char>(&c, 1)); break; }
    case CV_WC2C: wr<int32_t>(d, wideCharToAnsi(static_cast<char16_t>(rd<int32_t>(s)))); break;
    case CV_C2WC: wr<int32_t>(d, ansiCharToWide(static_cast<unsigned char>(rd<int32_t>(s)))); break;
    case CV_I2V: varFromInt(dv, rd<int32_t>(s), varInteger); break;
    case CV_B2V: varFromBool(dv, rd<int32_t>(s) != 0); break;
    // The temporary one-character string is released once the variant has been built from it.
    case CV_C2V: { char c = static_cast<char>(rd<int32_t>(s)); StrRec *r = strMake<char>(&c, 1); varFromAnsi(dv, r); strRelease(r); break; }
    case CV_WC2V: { char16_t c = static_cast<char16_t>(rd<int32_t>(s)); StrRec *r = strMake<char16_t>(&c, 1); varFromWide(dv, r); strRelease(r); break; }
    case CV_L2V: varFromInt(dv, rd<int64_t>(s), varInt64); break;
    // A LongWord is kept in a 64-bit register, so its variant is built from the full 64-bit value.
    case CV_U32V: varFromInt(dv, rd<int64_t>(s), varLongWord); break;
    case CV_F2V: varFromFloat(dv, rd<double>(s), varDouble); break;
    // The Extended is narrowed to Double, and checkedFloat receives both the narrowed value and
    // the original.
    case CV_X2V: varFromFloat(dv, checkedFloat(static_cast<double>(readExtended(s)), readExtended(s)), varDouble); break;
    case CV_X2ARG: varFromExtendedArg(dv, readExtended(s)); break;
    case CV_V2X: writeExtended(d, varToExtended(sv)); break;
    case CV_DT2V: varFromFloat(dv, rd<double>(s), varDate); break;
    case CV_CUR2V: varFromInt(dv, rd<int64_t>(s), varCurrency); break;
    case CV_S2V: varFromAnsi(dv, rd<StrRec *>(s)); break;
    case CV_W2V: varFromWide(dv, rd<StrRec *>(s)); break;
    case CV_V2I: wr<int32_t>(d, static_cast<int32_t>(varToInt(sv))); break;
    case CV_V2L: wr<int64_t>(d, varToInt(sv)); break;
    case CV_V2U32: wr<int64_t>(d, static_cast<uint32_t>(varToInt(sv))); break;
    case CV_V2F: wr<double>(d, varToFloat(sv)); break;
    case CV_V2CUR:
        // A Currency variant already holds the scaled integer and is copied raw. Any other variant
        // goes through Double, so 1.5 becomes 15000.
        if (sv->vt == varCurrency)
            wr<int64_t>(d, sv->i);
        else
            wr<int64_t>(d, CurrencyFromDouble(varToFloat(sv)));
        break;
    case CV_V2S: setStr(ansiMake(varToAnsi(sv))); break;
    case CV_V2W: setStr(wideMake(varToWide(sv))); break;
    case CV_V2B: wr<int32_t>(d, varToBool(sv) ? 1 : 0); break;
    case CV_V2C: {
        // A string variant gives its first character, or 0 when the string is empty. Any other
        // variant keeps the low 8 bits of its integer value, so 321 gives 65.
        if (varIsString(sv)) {
            std::string a = varToAnsi(sv);
            wr<int32_t>(d, a.empty() ? 0 : static_cast<unsigned char>(a[0]));
        } else {
            wr<int32_t>(d, static_cast<int32_t>(varToInt(sv) & 0xFF));
        }
        break;
    }
    case CV_V2WC: {
        if (varIsString(sv)) {
            std::u16string w = varToWide(sv);
            wr<int32_t>(d, w.empty() ? 0 : w[0]);
        } else {
            // A non-string variant keeps the low 16 bits, so 65601 gives 65.
            wr<int32_t>(d, static_cast<int32_t>(varToInt(sv) & 0xFFFF));
        }
        break;
    }
    case CV_TRUNC:
    case CV_ROUND: {
        // fromType decides whether the source register holds ten Extended bytes or a Double. An
        // index outside the type table counts as Double.
        const bool extended = fromType < prog.types.size() && prog.types[fromType]->kind == Kind::Extended;
        const long double v = extended ? readExtended(s) : rd<double>(s);
        // Round uses nearbyint, which follows the current rounding mode. In the default mode
        // halves go to even, so 2.5 gives 2 and 3.5 gives 4; Trunc of -2.7 gives -2.
        const long double r = code == CV_TRUNC ? std::trunc(v) : std::nearbyint(v);
        // The result must lie in [-2^63, 2^63). The negated test also rejects NaN, since every
        // comparison with NaN is false.
        if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L))
            raiseError("EInvalidOp", "Invalid floating point operation");
        wr<int64_t>(d, static_cast<int64_t>(r));
        break;
    }
    default:
        // An unknown conversion code raises EInvalidCast.
        raiseError("EInvalidCast", "Invalid type conversion");
    }
}

} // namespace pas
