/*
 * Runtime support for compiled scripts: thrown script errors, checked float helpers,
 * reference-counted 8- and 16-bit strings, single-byte code page conversion, dynamic arrays,
 * variants with their conversions and arithmetic, and copying and finalizing values whose types
 * hold managed parts. String and dynamic array blocks are charged to a per-thread byte budget
 * through memoryTake, which raises EOutOfMemory past the limit. Releasing a block hands the same
 * block size back through memoryGive, so the charged sizes and the sizes given back must match.
 * Records and static arrays reach their strings, arrays and variants only through their type's
 * managedParts list.
 */
#include "PasRuntime.h"
#include "PasFormat.h"
#include "PasLexer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <locale.h>
#include <mutex>
#include <unordered_map>

namespace pas {

void raiseError(const char *className, std::string message)
{
    throw ScriptError{className, std::move(message)};
}

void floatOverflow()
{
    // Float overflow surfaces as a script exception of class EOverflow rather than as an infinite
    // value.
    raiseError("EOverflow", "Floating point overflow");
}

bool finiteAt(const double *p)
{
    return std::isfinite(*p);
}

bool finiteExtendedAt(const void *p)
{
    return std::isfinite(readExtended(p));
}

long double checkedPower(long double base, long double exponent)
{
    // With a zero base the pow result is returned unchecked, e.g. 0 to the power -1 gives
    // infinity. Other results go through checkedFloat with both inputs.
    const long double r = std::pow(base, exponent);
    return base == 0 ? r : checkedFloat(r, base, exponent);
}

long double checkedExp(long double x)
{
    return checkedFloat(std::exp(x), x);
}

// ---- strings ------------------------------------------------------------------------

namespace {

// Upper bound on a string's byte size. Character counts are checked against it divided by the
// character size, so a 16-bit string holds half as many characters, and the int32 length and
// capacity fields cannot overflow.
constexpr int64_t kMaxStringLength = 0x7FFFFFF0;

// The bytes of strings and dynamic arrays the scripts of this thread hold, and their bound.
thread_local int64_t t_memoryInUse = 0;
// Both values are per thread, so a limit set on one thread does not bound scripts on another. A
// limit of 0 means no limit.
thread_local int64_t t_memoryLimit = 0;

size_t strBlockSize(size_t capacity, size_t charSize)
{
    // Header, capacity characters and one terminating zero character. E.g. capacity 5 with 2-byte
    // characters takes sizeof(StrRec) + 12 bytes.
    return sizeof(StrRec) + (capacity + 1) * charSize;
}

StrRec *strAlloc(size_t length, size_t charSize)
{
    // Checked before any size arithmetic so the counts stored below fit their 32-bit fields.
    if (static_cast<int64_t>(length) > kMaxStringLength / static_cast<int64_t>(charSize))
        raiseError("EOutOfMemory", "Out of memory");
    size_t capacity = length;
    // Charged before malloc and refunded if malloc fails, so the budget does not count a block
    // that was not made.
    memoryTake(strBlockSize(capacity, charSize));
    auto *r = static_cast<StrRec *>(std::malloc(strBlockSize(capacity, charSize)));
    if (!r) {
        memoryGive(strBlockSize(capacity, charSize));
        raiseError("EOutOfMemory", "Out of memory");
    }
    r->refs = 1;
    r->length = static_cast<int32_t>(length);
    r->capacity = static_cast<int32_t>(capacity);
    // The stored character size lets strFree recompute the block size. A pad of 0 marks a block
    // that is not charged to the budget.
    r->pad = static_cast<int32_t>(charSize);   // strFree gives the block back to the budget
    // Only the terminating zero is written; the caller fills the length characters.
    std::memset(reinterpret_cast<char *>(r + 1) + length * charSize, 0, charSize);
    return r;
}

} // namespace

void setMemoryLimit(int64_t bytes)
{
    // Zero and negative values both turn the limit off.
    t_memoryLimit = bytes > 0 ? bytes : 0;
}

int64_t memoryLimit()
{
    return t_memoryLimit;
}

int64_t memoryInUse()
{
    return t_memoryInUse;
}

void memoryTake(size_t bytes)
{
    // The first test rejects a single request larger than the whole limit before any sum is
    // formed. Without a limit, usage is still counted.
    if (t_memoryLimit > 0 && (bytes > static_cast<size_t>(t_memoryLimit) || t_memoryInUse + static_cast<int64_t>(bytes) > t_memoryLimit))
        raiseError("EOutOfMemory", "Out of memory");
    t_memoryInUse += static_cast<int64_t>(bytes);
}

void memoryGive(size_t bytes)
{
    t_memoryInUse -= static_cast<int64_t>(bytes);
}

void strFree(StrRec *r)
{
    // Only counted blocks (pad non-zero) are given back to the budget. A null record goes straight
    // to free, which ignores null.
    if (r && r->pad)
        memoryGive(strBlockSize(static_cast<size_t>(r->capacity), static_cast<size_t>(r->pad)));
    std::free(r);
}

template <class C> StrRec *strMake(const C *data, size_t length)
{
    // An empty string is a null pointer here, never a zero-length block.
    if (length == 0)
        return nullptr;
    StrRec *r = strAlloc(length, sizeof(C));
    std::memcpy(strData<C>(r), data, length * sizeof(C));
    return r;
}

StrRec *strConstant(const void *data, size_t length, size_t charSize)
{
    if (length == 0)
        return nullptr;
    StrRec *r = strAlloc(length, charSize);
    std::memcpy(r + 1, data, length * charSize);
    // Count -1 marks the block as owned by the program.
    r->refs = -1;
    // the program owns its constants: they are not the scripts' memory
    memoryGive(strBlockSize(length, charSize));
    // pad 0 tells strFree and strAppend that the block is not counted.
    r->pad = 0;
    return r;
}

template <class C> void strAppend(StrRec **dst, const C *data, size_t length)
{
    if (length == 0)
        return;
    StrRec *r = *dst;
    size_t old = static_cast<size_t>(strLength(r));
    size_t total = old + length;
    if (static_cast<int64_t>(total) > kMaxStringLength / static_cast<int64_t>(sizeof(C)))
        raiseError("EOutOfMemory", "Out of memory");
    // Fast path for a sole owner with room: append in place. memmove is used because data may
    // point into this same string.
    if (r && r->refs == 1 && static_cast<size_t>(r->capacity) >= total) {
        std::memmove(strData<C>(r) + old, data, length * sizeof(C));
        r->length = static_cast<int32_t>(total);
        strData<C>(r)[total] = 0;
        return;
    }
    if (r && r->refs == 1) {
        // Appending to the only reference grows the block geometrically, so that
        // building a text piece by piece stays linear.
        size_t capacity = std::max(total, static_cast<size_t>(r->capacity) * 2);
        // Growth is capped at the longest allowed string.
        capacity = std::min<size_t>(capacity, static_cast<size_t>(kMaxStringLength / static_cast<int64_t>(sizeof(C))));
        // data may lie inside the block about to be reallocated, as in appending a string to
        // itself. Its offset is kept so it can be found again after realloc moves the block.
        bool selfAppend = data >= strData<C>(r) && data < strData<C>(r) + old;
        size_t selfOffset = selfAppend ? static_cast<size_t>(data - strData<C>(r)) : 0;
        // Only the added capacity is charged, since the old capacity was charged already. E.g.
        // growing a char16_t string from capacity 10 to 20 charges 20 bytes.
        size_t grownBy = (capacity - static_cast<size_t>(r->capacity)) * sizeof(C);
        if (!r->pad) {
            // a block from the program (never counted): it is counted from now on
            grownBy = strBlockSize(capacity, sizeof(C));
        }
        // Charged before realloc and refunded if it fails. A failed realloc leaves the old block
        // as it was.
        memoryTake(grownBy);
        auto *grown = static_cast<StrRec *>(std::realloc(r, sizeof(StrRec) + (capacity + 1) * sizeof(C)));
        if (!grown) {
            memoryGive(grownBy);
            raiseError("EOutOfMemory", "Out of memory");
        }
        // The block is counted from now on, so pad must hold the character size even where it was
        // 0.
        grown->pad = sizeof(C);
        if (selfAppend)
            data = strData<C>(grown) + selfOffset;
        grown->capacity = static_cast<int32_t>(capacity);
        std::memmove(strData<C>(grown) + old, data, length * sizeof(C));
        grown->length = static_cast<int32_t>(total);
        strData<C>(grown)[total] = 0;
        *dst = grown;
        return;
    }
    // For a shared or null string, a new block is built and only this reference is dropped, so
    // other holders keep their text.
    StrRec *n = strAlloc(total, sizeof(C));
    if (old)
        std::memcpy(strData<C>(n), strData<C>(r), old * sizeof(C));
    std::memcpy(strData<C>(n) + old, data, length * sizeof(C));
    *dst = n;
    // Released last: data may point into r, and it has been copied by now.
    strRelease(r);
}

template <class C> StrRec *strConcat(const StrRec *a, const StrRec *b)
{
    size_t la = static_cast<size_t>(strLength(a)), lb = static_cast<size_t>(strLength(b));
    if (la + lb == 0)
        return nullptr;
    // Always a new block with count 1; neither operand is changed.
    StrRec *r = strAlloc(la + lb, sizeof(C));
    if (la)
        std::memcpy(strData<C>(r), strData<C>(a), la * sizeof(C));
    if (lb)
        std::memcpy(strData<C>(r) + la, strData<C>(b), lb * sizeof(C));
    return r;
}

template <class C> int strCompare(const StrRec *a, const StrRec *b)
{
    // The same block, or two nulls, compares equal without reading any data.
    if (a == b)
        return 0;
    size_t la = static_cast<size_t>(strLength(a)), lb = static_cast<size_t>(strLength(b));
    size_t n = std::min(la, lb);
    for (size_t i = 0; i < n; ++i) {
        // Characters compare as unsigned, so bytes above 127 sort after ASCII. When the common
        // prefix is equal, the shorter string sorts first, e.g. 'ab' < 'abc'.
        auto ca = static_cast<std::make_unsigned_t<C>>(strData<C>(a)[i]);
        auto cb = static_cast<std::make_unsigned_t<C>>(strData<C>(b)[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

template <class C> C *strUnique(StrRec **s)
{
    StrRec *r = *s;
    if (!r)
        return nullptr;
    // Copy on write: any count other than 1, including a program constant's -1, gets a private
    // copy before the caller writes through the returned pointer. Null stays null.
    if (r->refs != 1) {
        StrRec *n = strMake<C>(strData<C>(r), static_cast<size_t>(r->length));
        strRelease(r);
        *s = n;
        r = n;
    }
    return strData<C>(r);
}

template <class C> void strSetLength(StrRec **s, int64_t length)
{
    // A length of zero or less makes the string empty (null).
    if (length <= 0) {
        strRelease(*s);
        *s = nullptr;
        return;
    }
    if (length > kMaxStringLength / static_cast<int64_t>(sizeof(C)))
        raiseError("EOutOfMemory", "Out of memory");
    StrRec *r = *s;
    size_t old = static_cast<size_t>(strLength(r));
    // Always allocates a new block, even for an unchanged length. Kept characters are copied, and
    // any new ones are zeroed.
    StrRec *n = strAlloc(static_cast<size_t>(length), sizeof(C));
    size_t keep = std::min(old, static_cast<size_t>(length));
    if (keep)
        std::memcpy(strData<C>(n), strData<C>(r), keep * sizeof(C));
    if (static_cast<size_t>(length) > keep)
        std::memset(strData<C>(n) + keep, 0, (static_cast<size_t>(length) - keep) * sizeof(C));
    *s = n;
    // The old block is released only after its kept characters have been read.
    strRelease(r);
}

template StrRec *strMake<char>(const char *, size_t);
template StrRec *strMake<char16_t>(const char16_t *, size_t);
template void strAppend<char>(StrRec **, const char *, size_t);
template void strAppend<char16_t>(StrRec **, const char16_t *, size_t);
template StrRec *strConcat<char>(const StrRec *, const StrRec *);
template StrRec *strConcat<char16_t>(const StrRec *, const StrRec *);
template int strCompare<char>(const StrRec *, const StrRec *);
template int strCompare<char16_t>(const StrRec *, const StrRec *);
template char *strUnique<char>(StrRec **);
template char16_t *strUnique<char16_t>(StrRec **);
template void strSetLength<char>(StrRec **, int64_t);
template void strSetLength<char16_t>(StrRec **, int64_t);

// ---- code page ---------------------------------------------------------------------------

namespace {

struct CodePageTable {
    int codePage = 0;
    // toWide maps each byte to a UTF-16 unit; toAnsi maps units back to bytes.
    char16_t toWide[256];
    std::unordered_map<char16_t, unsigned char> toAnsi;
};

std::mutex &codePageMutex()
{
    static std::mutex m;
    return m;
}

CodePageTable *&currentTable()
{
    static CodePageTable *table = nullptr;
    return table;
}

int &configuredCodePage()
{
    // The configured code page, changed by setAnsiCodePage. table() rebuilds its cache when the
    // two no longer match.
    static int cp = 1254;
    return cp;
}

// The 8-bit code pages are single-byte: one table of 256 characters, built once with
// iconv, turns every conversion into a lookup.
CodePageTable *buildTable(int codePage)
{
    // The table is never freed, so pointers to it stay valid after a rebuild.
    auto *t = new CodePageTable;
    t->codePage = codePage;
    std::string name = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    for (int b = 0; b < 256; ++b) {
        char16_t w = static_cast<char16_t>(b);
        // If iconv cannot open the code page, every byte maps to the same-numbered character.
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            char in = static_cast<char>(b);
            char out[8];
            char *ip = &in, *op = out;
            size_t il = 1, ol = sizeof out;
            // Resets the conversion state before each byte so nothing carries over from the
            // previous one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Only a conversion that yields exactly one little-endian UTF-16 unit (two bytes) is
            // taken. Otherwise bytes below 128 map to themselves and the rest map to '?'.
            if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && op - out == 2)
                w = static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
            else
                w = b < 128 ? static_cast<char16_t>(b) : u'?';
        }
        t->toWide[b] = w;
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd);
    // Walking down from 255 lets the lowest byte win when several bytes map to the same character.
    for (int b = 255; b >= 0; --b)
        t->toAnsi[t->toWide[b]] = static_cast<unsigned char>(b);
    return t;
}

const CodePageTable &table()
{
    CodePageTable *&t = currentTable();
    // The unlocked test skips the mutex when the table already matches. The second test, under the
    // lock, keeps two threads from both building a table.
    if (!t || t->codePage != configuredCodePage()) {
        std::lock_guard<std::mutex> lock(codePageMutex());
        if (!t || t->codePage != configuredCodePage()) {
            // Tables of earlier code pages stay allocated: another thread may still read one.
            t = buildTable(configuredCodePage());
        }
    }
    return *t;
}

} // namespace

void setAnsiCodePage(int codePage)
{
    configuredCodePage() = codePage;
}

int ansiCodePage()
{
    return configuredCodePage();
}

char16_t ansiCharToWide(unsigned char c)
{
    // ASCII passes through without touching the table, so pure ASCII never makes one get built.
    return c < 128 ? c : table().toWide[c];
}

unsigned char wideCharToAnsi(char16_t c)
{
    if (c < 128)
        return static_cast<unsigned char>(c);
    const auto &m = table().toAnsi;
    auto it = m.find(c);
    // Characters with no byte in the code page become '?'.
    return it == m.end() ? '?' : it->second;
}

namespace {

void widen(const char *data, size_t length, char16_t *out)
{
    const CodePageTable &t = table();
    for (size_t i = 0; i < length; ++i)
        out[i] = t.toWide[static_cast<unsigned char>(data[i])];
}

void narrow(const char16_t *data, size_t length, char *out)
{
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<char>(wideCharToAnsi(data[i]));
}

} // namespace

std::u16string ansiToWide(const char *data, size_t length)
{
    // Same length in and out: a single-byte code page gives one UTF-16 unit per byte.
    std::u16string out(length, u'\0');
    widen(data, length, out.data());
    return out;
}

std::string wideToAnsi(const char16_t *data, size_t length)
{
    std::string out(length, '\0');
    narrow(data, length, out.data());
    return out;
}

namespace {

template <class From, class To> StrRec *convertedRec(const StrRec *r, void (*convert)(const From *, size_t, To *))
{
    const size_t length = static_cast<size_t>(strLength(r));
    // Empty input gives null. Otherwise the result is a new block of the target character size,
    // one character for each source character.
    if (length == 0)
        return nullptr;
    StrRec *out = strAlloc(length, sizeof(To));
    convert(strData<From>(r), length, strData<To>(out));
    return out;
}

} // namespace

StrRec *ansiToWideRec(const StrRec *r)
{
    return convertedRec<char, char16_t>(r, widen);
}

StrRec *wideToAnsiRec(const StrRec *r)
{
    return convertedRec<char16_t, char>(r, narrow);
}

// ---- dynamic arrays ----------------------------------------------------------------------

void dynRelease(DynRec *r, const Type *elem)
{
    // Drops one reference. Only the last one finalizes each managed element and frees the block,
    // giving back the header plus length times element size, the amount dynSetLength charged.
    if (!r || --r->refs > 0)
        return;
    if (typeIsManaged(elem)) {
        uint8_t *d = dynData(r);
        for (int64_t i = 0; i < r->length; ++i)
            finalizeValue(elem, d + i * elem->size);
    }
    memoryGive(sizeof(DynRec) + static_cast<size_t>(r->length) * elem->size);
    std::free(r);
}

void dynSetLength(DynRec **slot, int64_t length, const Type *elem)
{
    // A negative length is a range error; zero releases the array and leaves null in the slot.
    if (length < 0)
        raiseError("ERangeError", "Range check error");
    DynRec *r = *slot;
    if (length == 0) {
        dynRelease(r, elem);
        *slot = nullptr;
        return;
    }
    // Keeps the element bytes at or below 2^40. The max with 1 avoids dividing by a zero-size
    // element.
    if (length > (int64_t(1) << 40) / std::max<uint32_t>(elem->size, 1))
        raiseError("EOutOfMemory", "Out of memory");
    size_t bytes = sizeof(DynRec) + static_cast<size_t>(length) * elem->size;
    int64_t old = dynLength(r);
    // For a sole owner the block is resized in place. Elements past the new length are finalized
    // before realloc cuts them off, so their strings and arrays are released.
    if (r && r->refs == 1) {
        if (length < old && typeIsManaged(elem))
            for (int64_t i = length; i < old; ++i)
                finalizeValue(elem, dynData(r) + i * elem->size);
        size_t oldBytes = sizeof(DynRec) + static_cast<size_t>(old) * elem->size;
        // Only growth is charged, before realloc, and it is refunded if realloc fails. Shrinking
        // gives back the difference only after realloc succeeds.
        if (bytes > oldBytes)
            memoryTake(bytes - oldBytes);
        auto *n = static_cast<DynRec *>(std::realloc(r, bytes));
        if (!n) {
            if (bytes > oldBytes)
                memoryGive(bytes - oldBytes);
            raiseError("EOutOfMemory", "Out of memory");
        }
        if (bytes < oldBytes)
            memoryGive(oldBytes - bytes);
        // New elements start as zero bytes, which is a null string or null array for managed
        // element types.
        if (length > old)
            std::memset(dynData(n) + old * elem->size, 0, static_cast<size_t>(length - old) * elem->size);
        n->length = length;
        *slot = n;
        return;
    }
    // For a shared or null array: a new zeroed block, kept elements copied (managed ones through
    // copyValue, adding references), then this reference dropped, so other holders keep the old
    // contents.
    memoryTake(bytes);
    auto *n = static_cast<DynRec *>(std::calloc(1, bytes));
    if (!n) {
        memoryGive(bytes);
        raiseError("EOutOfMemory", "Out of memory");
    }
    n->refs = 1;
    n->length = length;
    int64_t keep = std::min(old, length);
    if (keep) {
        if (typeIsManaged(elem))
            for (int64_t i = 0; i < keep; ++i)
                copyValue(elem, dynData(n) + i * elem->size, dynData(r) + i * elem->size);
        else
            std::memcpy(dynData(n), dynData(r), static_cast<size_t>(keep) * elem->size);
    }
    dynRelease(r, elem);
    *slot = n;
}

DynRec *dynCopy(const DynRec *src, int64_t from, int64_t count, const Type *elem)
{
    int64_t len = dynLength(src);
    // Clamps the range to the array: from is pulled into 0..len and count is cut to what remains.
    // E.g. length 5, from 3, count 10 copies 2 elements. An empty result is null.
    if (from < 0)
        from = 0;
    if (from > len)
        from = len;
    if (count > len - from)
        count = len - from;
    if (count <= 0)
        return nullptr;
    DynRec *n = nullptr;
    // Allocating into a null slot gives zeroed elements, so copyValue assigns over empty
    // destinations.
    dynSetLength(&n, count, elem);
    auto *s = dynData(const_cast<DynRec *>(src)) + from * elem->size;
    if (typeIsManaged(elem))
        for (int64_t i = 0; i < count; ++i)
            copyValue(elem, dynData(n) + i * elem->size, s + i * elem->size);
    else
        std::memcpy(dynData(n), s, static_cast<size_t>(count) * elem->size);
    return n;
}

// ---- variants ----------------------------------------------------------------------------

void varClear(Variant *v)
{
    // Strings drop their reference. Arrays, found by the varArray flag bit whatever their element
    // type, clear each element recursively before the block is freed.
    if (v->vt == varString || v->vt == varUString || v->vt == varOleStr) {
        strRelease(v->s);
    } else if (v->vt & varArray) {
        VarArrayRec *a = v->a;
        if (a) {
            for (int64_t i = 0; i < a->count; ++i)
                varClear(varArrayItems(a) + i);
            std::free(a);
        }
    }
    // Leaves an empty variant with a zero payload, so a second clear does nothing.
    v->vt = varEmpty;
    v->i = 0;
}

void varCopy(Variant *dst, const Variant *src)
{
    if (dst == src)
        return;
    // The copy is built in a temporary and dst is cleared only afterwards, so a src that lives
    // inside dst's own array survives until it has been copied.
    Variant tmp;
    tmp.vt = src->vt;
    // Only the 8-byte payload is copied. The Extended case, which also uses reserved bytes, is
    // turned into a Double just below.
    tmp.i = src->i;
    // an Extended element of an array of const is a Double once it is a variant of its own
    if (src->vt == varExtendedArg) {
        tmp.vt = varDouble;
        tmp.d = varToFloat(src);
    }
    if (src->vt == varString || src->vt == varUString || src->vt == varOleStr) {
        strAddRef(src->s);
    } else if ((src->vt & varArray) && src->a) {
        VarArrayRec *a = src->a;
        // Variant arrays are copied deeply: header and bounds as bytes, each element through
        // varCopy. The two variants do not share an array.
        size_t head = sizeof(VarArrayRec) + static_cast<size_t>(a->dims) * sizeof(VarArrayBound);
        auto *n = static_cast<VarArrayRec *>(std::calloc(1, head + static_cast<size_t>(a->count) * sizeof(Variant)));
        if (!n)
            raiseError("EOutOfMemory", "Out of memory");
        std::memcpy(n, a, head);
        for (int64_t i = 0; i < a->count; ++i)
            varCopy(varArrayItems(n) + i, varArrayItems(a) + i);
        tmp.a = n;
    }
    varClear(dst);
    *dst = tmp;
}

void varFromInt(Variant *v, int64_t i, uint16_t vt)
{
    varClear(v);
    v->vt = vt;
    v->i = i;
}

void varFromFloat(Variant *v, double d, uint16_t vt)
{
    varClear(v);
    v->vt = vt;
    v->d = d;
}

void varFromBool(Variant *v, bool b)
{
    varClear(v);
    v->vt = varBoolean;
    // True is stored as -1, all bits set.
    v->i = b ? -1 : 0;
}

void varFromAnsi(Variant *v, StrRec *s)
{
    // The reference is added before v is cleared, so storing a variant's own string back into it
    // does not free the string first.
    strAddRef(s);
    varClear(v);
    v->vt = varString;
    v->s = s;
}

void varFromWide(Variant *v, StrRec *s)
{
    strAddRef(s);
    varClear(v);
    v->vt = varUString;
    v->s = s;
}

void varMakeArray(Variant *v, int64_t low, int64_t high)
{
    // One dimension of Variant elements with count high - low + 1, e.g. 0..9 gives 10.
    VarArrayBound b{low, high - low + 1};
    varMakeArray(v, &b, 1, varVariant);
}

void varMakeArray(Variant *v, const VarArrayBound *bounds, size_t dims, uint16_t elemType)
{
    // Only these element types are accepted; any other raises EVariantError.
    switch (elemType) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: case varDate:
    case varOleStr: case varBoolean: case varVariant: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varString: case varUString:
        break;
    default:
        raiseError("EVariantError", "Invalid variant array element type " + std::to_string(elemType));
    }
    // Allows 1 to 64 dimensions. Each count must be 0..2^32, and the running product must stay
    // within 2^32, which bounds the allocation.
    if (dims < 1 || dims > 64)
        raiseError("EVariantError", "Invalid variant array bounds");
    int64_t count = 1;
    for (size_t k = 0; k < dims; ++k) {
        if (bounds[k].count < 0 || bounds[k].count > (int64_t(1) << 32) || (bounds[k].count > 0 && count > (int64_t(1) << 32) / bounds[k].count))
            raiseError("EVariantError", "Invalid variant array bounds");
        count *= bounds[k].count;
    }
    size_t head = sizeof(VarArrayRec) + dims * sizeof(VarArrayBound);
    auto *a = static_cast<VarArrayRec *>(std::calloc(1, head + static_cast<size_t>(count) * sizeof(Variant)));
    if (!a)
        raiseError("EOutOfMemory", "Out of memory");
    a->dims = static_cast<int32_t>(dims);
    a->elemType = elemType;
    a->count = count;
    std::memcpy(varArrayBounds(a), bounds, dims * sizeof(VarArrayBound));
    // typed elements start as their type's zero (all bits clear: 0, 0.0, False, '')
    if (elemType != varVariant)
        for (int64_t i = 0; i < count; ++i)
            varArrayItems(a)[i].vt = elemType;
    varClear(v);
    v->vt = varArray | varVariant;
    if (elemType != varVariant)
        v->vt = static_cast<uint16_t>(varArray | elemType);
    v->a = a;
}

Variant *varArrayElement(Variant *array, const int32_t *indices, size_t count)
{
    if (!(array->vt & varArray) || !array->a)
        raiseError("EVariantError", "Variant is not an array");
    VarArrayRec *a = array->a;
    if (count != static_cast<size_t>(a->dims))
        raiseError("EVariantError", "Variant array has " + std::to_string(a->dims) + " dimension(s), indexed with " + std::to_string(count));
    int64_t at = 0;
    // Row-major, with the last index varying fastest. E.g. bounds [1..2][0..2] (counts 2 and 3)
    // and indices (2,1) give at = (0*2+1)*3+1 = 4.
    for (size_t k = 0; k < count; ++k) {
        const VarArrayBound &b = varArrayBounds(a)[k];
        int64_t i = indices[k] - b.low;
        if (i < 0 || i >= b.count)
            raiseError("EVariantError", "Variant array index out of bounds");
        at = at * b.count + i;
    }
    return varArrayItems(a) + at;
}

void varArrayStore(VarArrayRec *a, Variant *element, const Variant *value)
{
    // Converts the value to the array's element type before storing. Integers wrap to the
    // element's width, e.g. 300 stored into a varByte array becomes 44.
    switch (a->elemType) {
    case varVariant: varCopy(element, value); return;
    case varSmallint: varFromInt(element, static_cast<int16_t>(varToInt(value)), varSmallint); return;
    case varShortInt: varFromInt(element, static_cast<int8_t>(varToInt(value)), varShortInt); return;
    case varByte: varFromInt(element, static_cast<uint8_t>(varToInt(value)), varByte); return;
    case varWord: varFromInt(element, static_cast<uint16_t>(varToInt(value)), varWord); return;
    case varInteger: varFromInt(element, static_cast<int32_t>(varToInt(value)), varInteger); return;
    case varLongWord: varFromInt(element, static_cast<uint32_t>(varToInt(value)), varLongWord); return;
    case varInt64: varFromInt(element, varToInt(value), varInt64); return;
    case varSingle: varFromFloat(element, static_cast<float>(varToFloat(value)), varSingle); return;
    case varDouble: case varDate: varFromFloat(element, varToFloat(value), a->elemType); return;
    case varCurrency:
        // A Currency source keeps its scaled integer as is; any other value is converted through a
        // double.
        varFromInt(element, value->vt == varCurrency ? value->i : CurrencyFromDouble(varToFloat(value)), varCurrency);
        return;
    case varBoolean: varFromBool(element, varToBool(value)); return;
    case varOleStr: case varUString: {
        StrRec *r = wideMake(varToWide(value));
        varFromWide(element, r);
        // varFromWide sets varUString, so the element's own type, possibly varOleStr, is put back.
        element->vt = a->elemType;
        // Both r and the element held a reference; releasing r leaves the element the only holder.
        strRelease(r);
        return;
    }
    default: {
        StrRec *r = ansiMake(varToAnsi(value));
        varFromAnsi(element, r);
        strRelease(r);
        return;
    }
    }
}

bool varIsInteger(const Variant *v)
{
    switch (v->vt) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varBoolean:
        return true;
    default:
        return false;
    }
}

bool varIsFloat(const Variant *v)
{
    // Currency counts as float here, so variant arithmetic on it runs in double.
    return v->vt == varSingle || v->vt == varDouble || v->vt == varDate || v->vt == varCurrency || v->vt == varExtendedArg;
}

void varFromExtendedArg(Variant *v, long double x)
{
    varClear(v);
    unsigned char bytes[16] = {};
    // The first 10 bytes of the long double are split between the 8-byte payload and the first two
    // reserved bytes; varToExtended joins them back.
    std::memcpy(bytes, &x, 10);
    v->vt = varExtendedArg;
    std::memcpy(&v->i, bytes, 8);
    std::memcpy(&v->reserved[0], bytes + 8, 2);
}

long double varToExtended(const Variant *v)
{
    if (v->vt != varExtendedArg)
        return varToFloat(v);
    unsigned char bytes[16] = {};
    std::memcpy(bytes, &v->i, 8);
    std::memcpy(bytes + 8, &v->reserved[0], 2);
    long double x;
    // When sizeof x is more than 10, the remaining bytes come from the zeroed buffer.
    std::memcpy(&x, bytes, sizeof x);
    return x;
}

bool varIsString(const Variant *v)
{
    return v->vt == varString || v->vt == varUString || v->vt == varOleStr;
}

namespace {

[[noreturn]] void varCastError(const Variant *v, const char *to)
{
    std::string from;
    switch (v->vt) {
    case varEmpty: from = "Empty"; break;
    case varNull: from = "Null"; break;
    case varString: case varUString: case varOleStr: from = "String"; break;
    default: from = (v->vt & varArray) ? "Array" : "Variant"; break;
    }
    raiseError("EVariantError", "Could not convert variant of type (" + from + ") into type (" + to + ")");
}

bool parseNumber(const std::string &text, double &out, bool &isInt, int64_t &intOut)
{
    // Trims spaces, then tries in order: a decimal integer that uses all the text without
    // overflow, '$' hex, and a C-locale float. E.g. ' 42 ' is the integer 42, '$FF' is 255 and
    // '1.5' is the float 1.5.
    std::string s = text;
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    if (s.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    long long i = std::strtoll(s.c_str(), &end, 10);
    if (end && *end == 0 && errno == 0) {
        isInt = true;
        intOut = i;
        out = static_cast<double>(i);
        return true;
    }
    if (s[0] == '$') {
        unsigned long long h = std::strtoull(s.c_str() + 1, &end, 16);
        if (end && *end == 0 && s.size() > 1) {
            isInt = true;
            // Hex beyond the int64 range wraps, e.g. '$FFFFFFFFFFFFFFFF' gives -1.
            intOut = static_cast<int64_t>(h);
            out = static_cast<double>(intOut);
            return true;
        }
    }
    // A decimal integer too large for strtoll falls through to here and comes back as a float.
    double d = cStrtod(s.c_str(), &end);
    if (end && *end == 0) {
        isInt = false;
        out = d;
        return true;
    }
    return false;
}

} // namespace

namespace {

locale_t cLocale()
{
    // Made once, so '.' is the decimal point whatever the process locale is.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

} // namespace

double cStrtod(const char *text, char **end)
{
    return strtod_l(text, end, cLocale());
}

long double cStrtold(const char *text, char **end)
{
    return strtold_l(text, end, cLocale());
}

int64_t varToInt(const Variant *v)
{
    switch (v->vt) {
    case varEmpty: return 0;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
        return v->i;
    case varBoolean: return v->i ? -1 : 0;
    case varSingle: case varDouble: case varDate: case varExtendedArg: {
        // Rounds to nearest, ties to even in the default rounding mode, e.g. 2.5 gives 2. The
        // negated range test also rejects NaN.
        double r = std::nearbyint(varToFloat(v));
        if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
            raiseError("EVariantError", "Invalid variant operation");
        return static_cast<int64_t>(r);
    }
    case varCurrency: {
        // Currency holds the value times 10000, e.g. 25000 is 2.5, which rounds to 2.
        double r = std::nearbyint(static_cast<double>(v->i) / 10000.0);
        return static_cast<int64_t>(r);
    }
    case varString: case varUString: case varOleStr: {
        std::string s = varToAnsi(v);
        double d;
        bool isInt;
        int64_t i;
        if (parseNumber(s, d, isInt, i)) {
            // Integer text is returned exactly; float text is rounded when it lies inside the
            // int64 range.
            if (isInt)
                return i;
            if (d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)
                return static_cast<int64_t>(std::nearbyint(d));
        }
        // varCastError does not return, so this case never reaches the default.
        varCastError(v, "Integer");
    }
    default:
        varCastError(v, "Integer");
    }
}

double varToFloat(const Variant *v)
{
    switch (v->vt) {
    case varEmpty: return 0;
    case varSingle: case varDouble: case varDate: return v->d;
    case varExtendedArg: return static_cast<double>(varToExtended(v));
    case varCurrency: return static_cast<double>(v->i) / 10000.0;
    case varBoolean: return v->i ? -1 : 0;
    case varString: case varUString: case varOleStr: {
        double d;
        bool isInt;
        int64_t i;
        if (parseNumber(varToAnsi(v), d, isInt, i))
            return d;
        varCastError(v, "Double");
    }
    default:
        if (varIsInteger(v))
            return static_cast<double>(v->i);
        varCastError(v, "Double");
    }
}

bool varToBool(const Variant *v)
{
    switch (v->vt) {
    case varEmpty: return false;
    case varSingle: case varDouble: case varDate: return v->d != 0;
    case varExtendedArg: return varToExtended(v) != 0;
    case varString: case varUString: case varOleStr: {
        // Accepts 'True' or 'False' in any ASCII letter case, otherwise any number, where non-zero
        // means true.
        std::string s = upperName(varToAnsi(v));
        if (s == "TRUE")
            return true;
        if (s == "FALSE")
            return false;
        double d;
        bool isInt;
        int64_t i;
        if (parseNumber(s, d, isInt, i))
            return d != 0;
        varCastError(v, "Boolean");
    }
    default:
        // Integers, Booleans and Currency are true when their payload is non-zero.
        if (varIsInteger(v) || v->vt == varCurrency)
            return v->i != 0;
        varCastError(v, "Boolean");
    }
}

std::string varToAnsi(const Variant *v)
{
    switch (v->vt) {
    case varEmpty: return std::string();
    case varString: return ansiOf(v->s);
    case varUString: case varOleStr: return wideToAnsi(wideOf(v->s));
    case varBoolean: return v->i ? "True" : "False";
    case varSingle: case varDouble: case varDate: case varExtendedArg: return floatToText(varToFloat(v));
    case varCurrency: return floatToText(static_cast<double>(v->i) / 10000.0);
    // LongWord prints as unsigned 32-bit, whatever the upper payload bits hold.
    case varLongWord: return std::to_string(static_cast<uint32_t>(v->i));
    default:
        if (varIsInteger(v))
            return std::to_string(v->i);
        varCastError(v, "String");
    }
}

std::u16string varToWide(const Variant *v)
{
    if (v->vt == varUString || v->vt == varOleStr)
        return wideOf(v->s);
    // Every non-Unicode value goes through its ansi text and is widened with the code page, e.g. a
    // Boolean becomes 'True'.
    return ansiToWide(varToAnsi(v));
}

void varBinary(Variant *dst, int opInt, const Variant *a, const Variant *b)
{
    Tok op = static_cast<Tok>(opInt);
    Variant result;
    result.vt = varEmpty;
    result.i = 0;
    // opInt is a Tok. Null with a comparison raises; any other operation involving Null gives
    // Null.
    if (a->vt == varNull || b->vt == varNull) {
        if (op == Tok::Eq || op == Tok::Ne || op == Tok::Lt || op == Tok::Le || op == Tok::Gt || op == Tok::Ge) {
            raiseError("EVariantError", "Invalid variant operation");
        }
        varClear(dst);
        dst->vt = varNull;
        return;
    }
    bool strings = varIsString(a) && varIsString(b);
    // '+' concatenates when both operands are strings, or when one is a string and the other
    // Empty. Any ansi operand makes the result ansi; otherwise it is Unicode.
    if (op == Tok::Plus && (strings || (varIsString(a) && b->vt == varEmpty) || (a->vt == varEmpty && varIsString(b)))) {
        if (a->vt == varString || b->vt == varString) {
            StrRec *s = ansiMake(varToAnsi(a) + varToAnsi(b));
            result.vt = varString;
            result.s = s;
        } else {
            StrRec *s = wideMake(varToWide(a) + varToWide(b));
            result.vt = varUString;
            result.s = s;
        }
        varClear(dst);
        *dst = result;
        return;
    }
    // A string counts as float unless it parses as an integer. So '2' + 3 adds integers, '2.5' + 3
    // adds doubles, and unparseable text takes the float path and raises in varToFloat.
    auto numericIsFloat = [](const Variant *v) {
        if (varIsFloat(v))
            return true;
        if (varIsString(v)) {
            double d;
            bool isInt;
            int64_t i;
            return !parseNumber(varToAnsi(v), d, isInt, i) || !isInt;
        }
        return false;
    };
    // '/' always divides in double. The integer-only operators force integers even for float
    // operands, which varToInt rounds.
    bool useFloat = op == Tok::Slash || numericIsFloat(a) || numericIsFloat(b);
    if (op == Tok::Div || op == Tok::Mod || op == Tok::And || op == Tok::Or || op == Tok::Xor || op == Tok::Shl || op == Tok::Shr)
        useFloat = false;
    // Two Booleans under and, or or xor give a Boolean. Other operand pairs for these operators
    // are bitwise on integers.
    if (a->vt == varBoolean && b->vt == varBoolean && (op == Tok::And || op == Tok::Or || op == Tok::Xor)) {
        bool x = a->i != 0, y = b->i != 0;
        bool r = op == Tok::And ? (x && y) : op == Tok::Or ? (x || y) : (x != y);
        varFromBool(dst, r);
        return;
    }
    if (useFloat) {
        double x = varToFloat(a), y = varToFloat(b), r = 0;
        switch (op) {
        case Tok::Plus: r = x + y; break;
        case Tok::Minus: r = x - y; break;
        case Tok::Star: r = x * y; break;
        case Tok::Slash:
            // Division by zero raises instead of giving infinity. The other results pass through
            // checkedFloat.
            if (y == 0)
                raiseError("EZeroDivide", "Floating point division by zero");
            r = x / y;
            break;
        default: raiseError("EVariantError", "Invalid variant operation");
        }
        varFromFloat(dst, checkedFloat(r, x, y));
        return;
    }
    int64_t x = varToInt(a), y = varToInt(b), r = 0;
    // Plus, minus and times run in uint64, so overflow wraps.
    auto ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
    switch (op) {
    case Tok::Plus: r = static_cast<int64_t>(ux + uy); break;
    case Tok::Minus: r = static_cast<int64_t>(ux - uy); break;
    case Tok::Star: r = static_cast<int64_t>(ux * uy); break;
    case Tok::Div:
    case Tok::Mod:
        if (y == 0)
            raiseError("EDivByZero", "Division by zero");
        // A divisor of -1 is handled apart: div negates through uint64, so the lowest int64 wraps
        // to itself, and mod gives 0.
        if (y == -1)
            r = op == Tok::Div ? static_cast<int64_t>(0 - ux) : 0;
        else
            r = op == Tok::Div ? x / y : x % y;
        break;
    case Tok::And: r = x & y; break;
    case Tok::Or: r = x | y; break;
    case Tok::Xor: r = x ^ y; break;
    // Only the low 6 bits of the count are used, e.g. shl 65 shifts by 1.
    case Tok::Shl: r = static_cast<int64_t>(ux << (y & 63)); break;
    case Tok::Shr: r = static_cast<int64_t>(ux >> (y & 63)); break;
    default: raiseError("EVariantError", "Invalid variant operation");
    }
    // The result is Integer when neither operand is Int64 and it fits in 32 bits, else Int64. E.g.
    // two Integers summing to 3000000000 give an Int64.
    bool small = a->vt != varInt64 && b->vt != varInt64 && r >= INT32_MIN && r <= INT32_MAX;
    varFromInt(dst, r, small ? varInteger : varInt64);
}

void varUnary(Variant *dst, int opInt, const Variant *a)
{
    Tok op = static_cast<Tok>(opInt);
    if (a->vt == varNull) {
        varClear(dst);
        dst->vt = varNull;
        return;
    }
    if (op == Tok::Not) {
        if (a->vt == varBoolean) {
            varFromBool(dst, a->i == 0);
            return;
        }
        // On a non-Boolean, not is bitwise; an Int64 stays Int64 and anything else becomes
        // Integer.
        varFromInt(dst, ~varToInt(a), a->vt == varInt64 ? varInt64 : varInteger);
        return;
    }
    // Floats and strings holding a fractional number negate in double; whole-number strings negate
    // as integers.
    if (varIsFloat(a) || (varIsString(a) && varToFloat(a) != std::floor(varToFloat(a)))) {
        varFromFloat(dst, -varToFloat(a));
        return;
    }
    int64_t x = varToInt(a);
    // Negating through uint64 makes the lowest int64 wrap to itself.
    varFromInt(dst, static_cast<int64_t>(0 - static_cast<uint64_t>(x)), a->vt == varInt64 ? varInt64 : varInteger);
}

int varCompare(const Variant *a, const Variant *b)
{
    // Returns -1, 0 or 1, or 2 when only one side is Null, marking an unordered pair. Two Nulls
    // compare equal.
    if (a->vt == varNull || b->vt == varNull)
        return (a->vt == varNull && b->vt == varNull) ? 0 : 2;
    if (varIsString(a) && varIsString(b)) {
        // Two ansi strings compare by bytes; a Unicode side makes both compare as UTF-16 units.
        if (a->vt == varString && b->vt == varString)
            return strCompare<char>(a->s, b->s);
        std::u16string x = varToWide(a), y = varToWide(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a->vt == varEmpty && b->vt == varEmpty)
        return 0;
    // A float or a string on either side compares both as doubles, e.g. the string '10' against
    // the integer 9 is greater.
    if (varIsFloat(a) || varIsFloat(b) || varIsString(a) || varIsString(b)) {
        double x = varToFloat(a), y = varToFloat(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    int64_t x = varToInt(a), y = varToInt(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- managed values -----------------------------------------------------------------------

bool typeIsManaged(const Type *t)
{
    // A null type counts as unmanaged.
    return t && t->managed;
}

void finalizeValue(const Type *t, void *p)
{
    // Releases what the slot holds and leaves it null or empty. Records and static arrays recurse
    // only through managedParts; plain bytes are left as they are.
    switch (t->kind) {
    case Kind::AnsiString: case Kind::WideString: case Kind::UnicodeString: case Kind::PChar: {
        auto **s = static_cast<StrRec **>(p);
        strRelease(*s);
        *s = nullptr;
        break;
    }
    case Kind::Variant:
        varClear(static_cast<Variant *>(p));
        break;
    case Kind::DynArray: {
        auto **d = static_cast<DynRec **>(p);
        dynRelease(*d, t->base);
        *d = nullptr;
        break;
    }
    case Kind::Record:
    case Kind::StaticArray:
        for (const ManagedPart &m : t->managedParts)
            finalizeValue(m.type, static_cast<uint8_t *>(p) + m.offset);
        break;
    default:
        break;
    }
}

void copyValue(const Type *t, void *dst, const void *src)
{
    if (dst == src)
        return;
    switch (t->kind) {
    case Kind::AnsiString: case Kind::WideString: case Kind::UnicodeString: case Kind::PChar:
        // Strings and variants are assigned with counting, not copied as bytes.
        strAssign(static_cast<StrRec **>(dst), *static_cast<StrRec *const *>(src));
        break;
    case Kind::Variant:
        varCopy(static_cast<Variant *>(dst), static_cast<const Variant *>(src));
        break;
    case Kind::DynArray: {
        DynRec *s = *static_cast<DynRec *const *>(src);
        // The new reference is added before the old one is released, so assigning an array to a
        // slot that already holds it keeps the block alive.
        dynAddRef(s);
        auto **d = static_cast<DynRec **>(dst);
        DynRec *old = *d;
        *d = s;
        dynRelease(old, t->base);
        break;
    }
    case Kind::Record:
    case Kind::StaticArray:
        if (t->managedParts.empty()) {
            std::memmove(dst, src, t->size);
        } else {
            // Managed parts first (counting), then the plain bytes between them.
            for (const ManagedPart &m : t->managedParts)
                copyValue(m.type, static_cast<uint8_t *>(dst) + m.offset, static_cast<const uint8_t *>(src) + m.offset);
            // pos walks the gaps between managed parts, which must be sorted by offset and must
            // not overlap. E.g. a 24-byte record with an 8-byte string part at offset 8 moves
            // bytes 0..7 and 16..23.
            uint32_t pos = 0;
            for (const ManagedPart &m : t->managedParts) {
                if (m.offset > pos)
                    std::memmove(static_cast<uint8_t *>(dst) + pos, static_cast<const uint8_t *>(src) + pos, m.offset - pos);
                pos = m.offset + m.type->size;
            }
            if (t->size > pos)
                std::memmove(static_cast<uint8_t *>(dst) + pos, static_cast<const uint8_t *>(src) + pos, t->size - pos);
        }
        break;
    default:
        // Types without managed content are copied as plain bytes.
        std::memmove(dst, src, t->size);
        break;
    }
}

} // namespace pas
