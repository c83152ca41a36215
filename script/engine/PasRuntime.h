#pragma once
// Run-time values of the script language: reference-counted 8-bit and UTF-16 strings,
// dynamic arrays, variants, and the type-driven copy and release of managed values.

#include "PasTypes.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace pas {

/// An error the executor turns into a script exception of the named class.
struct ScriptError {
    std::string className;   // "EDivByZero", "ERangeError", ...
    std::string message;     // 8-bit text
};

[[noreturn]] void raiseError(const char *className, std::string message);

/// Raises EOverflow: a float or currency result past the largest value of its type.
[[noreturn]] void floatOverflow();

/// `r`, a float result computed from `from`, or EOverflow when it came out infinite from
/// finite values (an infinity a script already holds stays one).
template <class R, class... From> inline R checkedFloat(R r, From... from);

// Whether |r| >= limit (a positive limit; NaN too): for a Double a compare of its bits
// in an integer register, which keeps constants and loads off the float path.
inline bool atLeast(double r, double limit)
{
    return (std::bit_cast<uint64_t>(r) << 1) >= (std::bit_cast<uint64_t>(limit) << 1);
}
inline bool atLeast(long double r, long double limit)
{
    return !(std::fabs(r) < limit);
}

// The dispatch loop's checks of float results. The common case pays one compare of the
// result, kept in its register; the rest (whether the values it came from were finite,
// the error) is out of line, so that no operand or result is kept in memory for it.
template <class T, class FromFinite> [[gnu::noinline, gnu::cold]] T resultPastRange(T r, FromFinite fromFinite)
{
    if (std::isfinite(r) || fromFinite())
        floatOverflow();
    return r;
}

/// `r`, or EOverflow when it came out infinite though `fromFinite()` says the values it
/// came from were finite.
template <class R, class FromFinite> inline R checkedResult(R r, FromFinite fromFinite)
{
    if (__builtin_expect(atLeast(r, std::numeric_limits<R>::infinity()), 0) && std::isinf(r))
        return resultPastRange(r, fromFinite);
    return r;
}

/// Stores `r` rounded to a Double at `to` (`storeNarrowedToDouble`), or answers it
/// rounded to a Single (`narrowedToSingle`), raising EOverflow when it is past that type's
/// range, as checkedResult: the compare is with the least wide value that rounds past the
/// type's largest. The Double is stored on each path apart, so that an 80-bit result goes
/// to memory once.
template <class T, class FromFinite> [[gnu::noinline, gnu::cold]] void storePastDouble(void *to, T r, FromFinite fromFinite)
{
    const double d = static_cast<double>(resultPastRange(r, fromFinite));
    std::memcpy(to, &d, sizeof d);
}
template <class T, class FromFinite> inline void storeNarrowedToDouble(void *to, T r, FromFinite fromFinite)
{
    if (__builtin_expect(atLeast(r, static_cast<T>(0x1.fffffffffffff8p1023L)), 0) && !std::isnan(r)) {
        storePastDouble(to, r, fromFinite);
        return;
    }
    const double d = static_cast<double>(r);
    std::memcpy(to, &d, sizeof d);
}
template <class T, class FromFinite> inline float narrowedToSingle(T r, FromFinite fromFinite)
{
    if (__builtin_expect(atLeast(r, static_cast<T>(0x1.ffffffp127L)), 0) && !std::isnan(r))
        return static_cast<float>(resultPastRange(r, fromFinite));
    return static_cast<float>(r);
}

template <class R, class... From> inline R checkedFloat(R r, From... from)
{
    return checkedResult(r, [&] { return (std::isfinite(from) && ...); });
}

/// Whether the Double or Extended at `p` is finite (for the `fromFinite` of the checks).
bool finiteAt(const double *p);
bool finiteExtendedAt(const void *p);

/// `Power` and `Exp` of the run time: EOverflow past an Extended's range (a zero to a
/// negative power stays the infinity of its pole).
long double checkedPower(long double base, long double exponent);
long double checkedExp(long double x);

// ---- Extended --------------------------------------------------------------------------
// An Extended is the machine's 80-bit long double: ten bytes in memory (records and arrays
// hold no more), a 16-byte slot as a register whose last six bytes are never read.
constexpr size_t kExtendedBytes = 10;
// Everything below (the ten bytes, the 80-bit loads and stores, the 64-bit significand the
// formatting and rounding rely on) holds only for the x87 format; elsewhere do not build.
static_assert(std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384 &&
                  sizeof(long double) >= kExtendedBytes,
              "Extended needs long double to be the 80-bit x87 extended type");
// Read and written in place by the floating-point unit's own 80-bit loads and stores,
// which touch exactly ten bytes at any alignment (a copy through memcpy would stall
// each following load).
typedef long double UnalignedExtended __attribute__((aligned(1), may_alias));
inline long double readExtended(const void *p)
{
    return *static_cast<const UnalignedExtended *>(p);
}
inline void writeExtended(void *p, long double v)
{
    *static_cast<UnalignedExtended *>(p) = v;
}

// ---- strings ------------------------------------------------------------------------
// A string slot holds a StrRec pointer, nullptr for the empty string. Literals have a
// negative count and are never freed while their program lives.
struct StrRec {
    int32_t refs;
    int32_t length;      // in characters
    int32_t capacity;
    int32_t pad;
};

template <class C> inline C *strData(StrRec *r) { return reinterpret_cast<C *>(r + 1); }
template <class C> inline const C *strData(const StrRec *r) { return reinterpret_cast<const C *>(r + 1); }
inline int32_t strLength(const StrRec *r) { return r ? r->length : 0; }

inline void strAddRef(StrRec *r)
{
    if (r && r->refs > 0)
        ++r->refs;
}
void strFree(StrRec *r);
inline void strRelease(StrRec *r)
{
    if (r && r->refs > 0 && --r->refs == 0)
        strFree(r);
}
inline void strAssign(StrRec **dst, StrRec *src)
{
    strAddRef(src);
    StrRec *old = *dst;
    *dst = src;
    strRelease(old);
}

template <class C> StrRec *strMake(const C *data, size_t length);
StrRec *strConstant(const void *data, size_t length, size_t charSize);   // never freed by counting
template <class C> void strAppend(StrRec **dst, const C *data, size_t length);
template <class C> StrRec *strConcat(const StrRec *a, const StrRec *b);
template <class C> int strCompare(const StrRec *a, const StrRec *b);
template <class C> C *strUnique(StrRec **s);   // the slot's own copy, for writing one character
template <class C> void strSetLength(StrRec **s, int64_t length);

inline std::string ansiOf(const StrRec *r)
{
    return r ? std::string(strData<char>(r), static_cast<size_t>(r->length)) : std::string();
}
inline std::u16string wideOf(const StrRec *r)
{
    return r ? std::u16string(strData<char16_t>(r), static_cast<size_t>(r->length)) : std::u16string();
}
inline StrRec *ansiMake(const std::string &s) { return strMake<char>(s.data(), s.size()); }
inline StrRec *wideMake(const std::u16string &s) { return strMake<char16_t>(s.data(), s.size()); }

// ---- code page of the 8-bit strings ------------------------------------------------
/// Sets the code page of the engine's 8-bit strings (1254 unless the host says otherwise).
void setAnsiCodePage(int codePage);
int ansiCodePage();
std::u16string ansiToWide(const char *data, size_t length);
inline std::u16string ansiToWide(const std::string &s) { return ansiToWide(s.data(), s.size()); }
std::string wideToAnsi(const char16_t *data, size_t length);
inline std::string wideToAnsi(const std::u16string &s) { return wideToAnsi(s.data(), s.size()); }
/// A string of the other width, converted straight into its block: no working copy that
/// the memory bound would not see.
StrRec *ansiToWideRec(const StrRec *r);
StrRec *wideToAnsiRec(const StrRec *r);
char16_t ansiCharToWide(unsigned char c);
unsigned char wideCharToAnsi(char16_t c);

/// The lowest native stack address this thread's recursive work (the parser, re-entries of
/// the executor) may reach: a quarter of the stack, at least 256 KB, stays free below it
/// for host routines. Null when the thread's stack is unknown.
const char *nativeStackFloor();

/// The libffi that routines of shared libraries ("external") are called through, opened
/// when the first such routine is prepared (default "libffi.so.8").
void setFfiLibrary(const std::string &soname);

// ---- memory budget -------------------------------------------------------------------
/// Bounds the bytes of strings and dynamic arrays that scripts of this thread hold at
/// once (0: no bound); past it an allocation is the script error "Out of memory".
void setMemoryLimit(int64_t bytes);
int64_t memoryLimit();
int64_t memoryInUse();
void memoryTake(size_t bytes);   // raises EOutOfMemory past the bound
void memoryGive(size_t bytes);

/// Working memory of a host routine, counted against the bound while the routine holds it:
/// taken before the routine grows a buffer, so that nothing is allocated past the bound.
class MemoryReservation {
public:
    MemoryReservation() = default;
    explicit MemoryReservation(size_t bytes) { grow(bytes); }
    ~MemoryReservation() { memoryGive(m_bytes); }
    MemoryReservation(const MemoryReservation &) = delete;
    MemoryReservation &operator=(const MemoryReservation &) = delete;
    /// Takes `bytes` more (EOutOfMemory past the bound, nothing taken then).
    void grow(size_t bytes)
    {
        memoryTake(bytes);
        m_bytes += bytes;
    }
    /// Gives back `bytes` of what it holds (a buffer that went).
    void shrink(size_t bytes)
    {
        bytes = bytes < m_bytes ? bytes : m_bytes;
        memoryGive(bytes);
        m_bytes -= bytes;
    }

private:
    size_t m_bytes = 0;
};

// ---- stopping inside host routines -------------------------------------------------------
/// Ends the run here when its host asked the script to stop (ScriptEngine::Stop, a time
/// limit); nothing when no script runs on this thread. Host routines whose work grows with
/// their arguments call it every few thousand steps, so that a stop is noticed at once.
void CheckStop();
/// CheckStop every 4096th call with the same counter.
inline void CheckStopEvery(uint32_t &counter)
{
    if ((++counter & 4095) == 0)
        CheckStop();
}

// ---- dynamic arrays ------------------------------------------------------------------
struct DynRec {
    int32_t refs;
    int32_t pad;
    int64_t length;
};
inline uint8_t *dynData(DynRec *r) { return reinterpret_cast<uint8_t *>(r + 1); }
inline int64_t dynLength(const DynRec *r) { return r ? r->length : 0; }
void dynRelease(DynRec *r, const Type *elem);
inline void dynAddRef(DynRec *r)
{
    if (r)
        ++r->refs;
}
void dynSetLength(DynRec **slot, int64_t length, const Type *elem);
DynRec *dynCopy(const DynRec *src, int64_t from, int64_t count, const Type *elem);

// ---- variants --------------------------------------------------------------------------
enum VarType : uint16_t {
    varEmpty = 0, varNull = 1, varSmallint = 2, varInteger = 3, varSingle = 4, varDouble = 5,
    varCurrency = 6, varDate = 7, varOleStr = 8, varError = 10, varBoolean = 11,
    varShortInt = 16, varByte = 17, varWord = 18, varLongWord = 19, varInt64 = 20,
    varString = 0x100, varUString = 0x102, varArray = 0x2000,
    // ours: an Extended element of an `array of const`, all 80 bits kept (the significand in
    // `i`, sign and exponent in reserved[0]); everywhere else it reads as a Double
    varExtendedArg = 0x0F,
};

struct VarArrayRec;
struct Variant {
    uint16_t vt;
    uint16_t reserved[3];
    union {
        int64_t i;
        double d;
        StrRec *s;
        VarArrayRec *a;
        void *p;
    };
};
static_assert(sizeof(Variant) == 16, "variants are two machine words");

/// A variant array: the bounds of its dimensions follow the header, then the elements
/// (the last index runs fastest).
struct VarArrayBound {
    int64_t low;
    int64_t count;
};
struct VarArrayRec {
    int32_t dims;
    uint16_t elemType;   // varVariant, or the element type VarArrayCreate was given
    uint16_t pad;
    int64_t count;       // elements of all dimensions
};
constexpr uint16_t varVariant = 12;
inline VarArrayBound *varArrayBounds(VarArrayRec *a) { return reinterpret_cast<VarArrayBound *>(a + 1); }
inline const VarArrayBound *varArrayBounds(const VarArrayRec *a) { return reinterpret_cast<const VarArrayBound *>(a + 1); }
inline Variant *varArrayItems(VarArrayRec *a) { return reinterpret_cast<Variant *>(varArrayBounds(a) + a->dims); }
/// The element at `indices` (one per dimension); a wrong count or an index out of
/// bounds raises EVariantError.
Variant *varArrayElement(Variant *array, const int32_t *indices, size_t count);
/// Stores `value` into an element, converted to the array's element type.
void varArrayStore(VarArrayRec *a, Variant *element, const Variant *value);

void varClear(Variant *v);
void varCopy(Variant *dst, const Variant *src);        // dst holds a value already
void varFromInt(Variant *v, int64_t i, uint16_t vt = varInt64);
void varFromFloat(Variant *v, double d, uint16_t vt = varDouble);
void varFromBool(Variant *v, bool b);
void varFromAnsi(Variant *v, StrRec *s);               // takes a new reference
void varFromWide(Variant *v, StrRec *s);
void varMakeArray(Variant *v, int64_t low, int64_t high);
/// A variant array of one or more dimensions whose elements start as the zero value of
/// `elemType` (varVariant: Empty).
void varMakeArray(Variant *v, const VarArrayBound *bounds, size_t dims, uint16_t elemType);

/// An `array of const` element of an Extended value, and the 80-bit value of a float
/// variant (that of any other variant as varToFloat reads it).
void varFromExtendedArg(Variant *v, long double x);
long double varToExtended(const Variant *v);

bool varIsInteger(const Variant *v);
bool varIsFloat(const Variant *v);
bool varIsString(const Variant *v);
int64_t varToInt(const Variant *v);
double varToFloat(const Variant *v);
bool varToBool(const Variant *v);
std::string varToAnsi(const Variant *v);
std::u16string varToWide(const Variant *v);
/// Binary variant operators; `op` is the token kind of the operator.
void varBinary(Variant *dst, int op, const Variant *a, const Variant *b);
void varUnary(Variant *dst, int op, const Variant *a);
/// -1, 0 or 1; 2 when the values cannot be ordered (Null against a value).
int varCompare(const Variant *a, const Variant *b);

// ---- managed values by type ---------------------------------------------------------------
bool typeIsManaged(const Type *t);
void finalizeValue(const Type *t, void *p);
void copyValue(const Type *t, void *dst, const void *src);

// ---- numbers as text ------------------------------------------------------------------------
/// strtod with "." as the decimal point whatever the C library's locale (a Turkish
/// LC_NUMERIC would stop "7.5" at the point).
double cStrtod(const char *text, char **end);
long double cStrtold(const char *text, char **end);
/// FloatToStr with "." whatever the locale: how variants turn numbers into text.
std::string floatToText(double v, int significant = 15);
/// One argument of Write or WriteLn as Pascal prints it, from its register form at `reg`:
/// integers and strings as they are, Booleans as TRUE or FALSE, enumerations by name,
/// floats in scientific notation unless a precision is given; a width pads on the left.
std::u16string writeArgumentText(const Type *t, const void *reg, bool hasWidth, int64_t width, bool hasPrecision, int64_t precision);

} // namespace pas
