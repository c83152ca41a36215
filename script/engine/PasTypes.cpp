/*
 * Answers questions about type descriptors (ordinal and integer tests, guarded references,
 * register class, slot size, base-type code) and compares storage layouts. referenceLeaves
 * flattens a value into the offsets and types of its guarded references inside a byte range,
 * descending through records and static arrays. sameLeaves compares two such lists, and
 * sameReferenceLayout, overlayAllowed and signatureShape's text are all built on that pair.
 */
#include "PasTypes.h"

#include <algorithm>
#include <utility>

namespace pas {

namespace {

using Leaf = std::pair<uint64_t, const Type *>;

// The references inside a value of type `t` at `base`, those overlapping [from, to).
void referenceLeaves(const Type *t, uint64_t base, uint64_t from, uint64_t to, std::vector<Leaf> &out)
{
    // A value wholly outside [from, to), or holding no guarded reference, adds nothing; with from
    // 12, a 4-byte value at base 8 ends at 12 and is skipped.
    if (base >= to || base + t->size <= from || !t->guarded())
        return;
    switch (t->kind) {
    case Kind::Record:
        for (const Field &f : t->fields)
            referenceLeaves(f.type, base + f.offset, from, to, out);
        return;
    case Kind::StaticArray: {
        uint64_t size = t->base->size;
        if (size == 0)
            return;
        uint64_t count = t->size / size;
        // Starts at the element containing `from`: with base 0, element size 8 and from 20, first
        // is 2, the element at 16..24. The loop ends at the first element starting at or past
        // `to`.
        uint64_t first = from > base ? (from - base) / size : 0;
        for (uint64_t i = first; i < count && base + i * size < to; ++i)
            referenceLeaves(t->base, base + i * size, from, to, out);
        return;
    }
    default:
        // Any other guarded kind is one leaf at its absolute offset, listed whole even when it
        // only partly overlaps the range.
        out.emplace_back(base, t);
    }
}

// Groups the kinds the comparisons treat as one: AnsiString with PChar, WideString with
// UnicodeString. Every unlisted kind, OpenArray among them, shares 7.
int referenceKind(const Type *t)
{
    switch (t->kind) {
    case Kind::AnsiString: case Kind::PChar: return 1;
    case Kind::WideString: case Kind::UnicodeString: return 2;
    case Kind::Variant: return 3;
    case Kind::DynArray: return 4;
    case Kind::ClassRef: return 5;
    case Kind::ProcPtr: return 6;
    default: return 7;
    }
}

// Lists match when they have equal length and, pair by pair, the same offset, kind group and size.
// Offsets are compared as given, so both lists must be taken against the same base.
bool sameLeaves(const std::vector<Leaf> &a, const std::vector<Leaf> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const Type *x = a[i].second, *y = b[i].second;
        if (a[i].first != b[i].first || referenceKind(x) != referenceKind(y) || x->size != y->size)
            return false;
        // the elements of a dynamic array are laid out by its element type
        if ((x->kind == Kind::DynArray || x->kind == Kind::OpenArray)
            && (x->base->size != y->base->size || !sameReferenceLayout(x->base, y->base)))
            return false;
    }
    return true;
}

} // namespace

bool Type::isOrdinal() const
{
    switch (kind) {
    case Kind::U8: case Kind::S8: case Kind::U16: case Kind::S16: case Kind::U32:
    case Kind::S32: case Kind::S64: case Kind::Char: case Kind::WideChar: case Kind::Enum:
        return true;
    default:
        return false;
    }
}

bool Type::isInteger() const
{
    switch (kind) {
    case Kind::U8: case Kind::S8: case Kind::U16: case Kind::S16: case Kind::U32:
    case Kind::S32: case Kind::S64:
        return true;
    default:
        return false;
    }
}

bool Type::guarded() const
{
    switch (kind) {
    case Kind::AnsiString: case Kind::WideString: case Kind::UnicodeString: case Kind::PChar:
    case Kind::Variant: case Kind::DynArray: case Kind::ClassRef: case Kind::OpenArray:
        return true;
    case Kind::ProcPtr:
        return ofObject;
    case Kind::StaticArray:
        return base && base->guarded();
    case Kind::Record:
        for (const Field &f : fields)
            if (f.type->guarded())
                return true;
        return false;
    default:
        return false;
    }
}

RegClass Type::regClass() const
{
    switch (kind) {
    case Kind::U8: case Kind::S8: case Kind::U16: case Kind::S16: case Kind::S32:
    case Kind::Char: case Kind::WideChar: case Kind::Enum:
        return RegClass::I32;
    // U32 shares I64 with S64 rather than I32 with the smaller ordinals, so a U32 is computed in
    // 64 bits.
    case Kind::U32: case Kind::S64:
        return RegClass::I64;
    case Kind::Single: case Kind::Double:
        return RegClass::F64;
    case Kind::Extended:
        return RegClass::F80;
    case Kind::Currency:
        return RegClass::Cur;
    case Kind::AnsiString:
        return RegClass::Str;
    case Kind::WideString: case Kind::UnicodeString:
        return RegClass::WStr;
    case Kind::Variant:
        return RegClass::Var;
    case Kind::Class: case Kind::Interface: case Kind::Nil:
        return RegClass::Obj;
    case Kind::PChar:
        return RegClass::Str;
    case Kind::Pointer: case Kind::ClassRef:
        return RegClass::Ptr;
    case Kind::ProcPtr:
        return ofObject ? RegClass::Method : RegClass::Proc;
    case Kind::DynArray:
        return RegClass::Dyn;
    case Kind::Set:
        return RegClass::Set;
    case Kind::Record: case Kind::StaticArray:
        return RegClass::Block;
    case Kind::OpenArray:
        return RegClass::Open;
    }
    return RegClass::None;
}

uint32_t Type::slotSize() const
{
    uint32_t s = size;
    switch (regClass()) {
    case RegClass::I32:
        s = 4;
        break;
    case RegClass::I64:
        s = 8;
        break;
    case RegClass::F64:
        s = kind == Kind::Single ? 4 : 8;
        break;
    case RegClass::F80:
        s = 16;   // a long double; its first ten bytes are the value as memory holds it
        break;
    default:
        break;
    }
    // Rounds up to a multiple of 8: a Single's 4 gives 8, a 10-byte record gives 16, and an
    // Extended's 16 stays 16.
    return (s + 7) & ~7u;
}

BaseType Type::baseType() const
{
    if (kind == Kind::Enum)
        return isBoolean ? BaseType::U8 : BaseType::Enum;
    if (kind == Kind::ClassRef || kind == Kind::Nil)
        return BaseType::Class;
    if (kind == Kind::OpenArray)
        return BaseType::Array;
    // The remaining kinds pass through by number, because their Kind values equal the BaseType
    // codes (DynArray 12 is Array, AnsiString 10 is String).
    return static_cast<BaseType>(kind);
}

namespace {

// Writes the size, then kind@offset for each guarded reference, with a dynamic or open array's
// element shape in brackets. A 16-byte record with an S32 at 0 and an AnsiString at 8 gives
// "16,1@8".
std::string typeShape(const Type *t)
{
    std::string s = std::to_string(t->size);
    std::vector<Leaf> leaves;
    referenceLeaves(t, 0, 0, t->size, leaves);
    for (const Leaf &l : leaves) {
        s += "," + std::to_string(referenceKind(l.second)) + "@" + std::to_string(l.first);
        if (l.second->kind == Kind::DynArray || l.second->kind == Kind::OpenArray)
            s += "[" + typeShape(l.second->base) + "]";
    }
    return s;
}

} // namespace

// Parameter names are left out, so only layout counts. The letter is r for by-reference, else o
// for an open array, else v. A method with a by-value S32 of size 4 at offset 8 and an argument
// area of 12 gives "S(v8:4;)/12".
std::string signatureShape(const Signature &sig)
{
    std::string s = sig.hasSelf ? "S" : "";
    if (sig.hasLink)
        s += "L";
    s += "(";
    for (const Param &p : sig.params) {
        s += p.byRef ? 'r' : p.openArray ? 'o' : 'v';
        s += std::to_string(p.offset) + ":" + typeShape(p.type) + ";";
    }
    s += ")";
    if (sig.result)
        s += std::to_string(sig.resultOffset) + ":" + typeShape(sig.result);
    return s + "/" + std::to_string(sig.argSize);
}

bool sameReferenceLayout(const Type *a, const Type *b)
{
    if (a == b)
        return true;
    std::vector<Leaf> x, y;
    referenceLeaves(a, 0, 0, a->size, x);
    referenceLeaves(b, 0, 0, b->size, y);
    return sameLeaves(x, y);
}

bool overlayAllowed(const Type *t, uint32_t at, const Type *u)
{
    // Summed in 64 bits so a large offset cannot wrap. At 12, an 8-byte u over a 16-byte t gives
    // end 20, which is refused.
    uint64_t end = uint64_t(at) + u->size;
    if (end > t->size)
        return false;
    if (t == u && at == 0)
        return true;
    std::vector<Leaf> x, y;
    // Both lists hold offsets within t, since u is laid at `at`. A reference of t that straddles
    // the range edge finds no partner in u, so the overlay is refused.
    referenceLeaves(t, 0, at, end, x);
    referenceLeaves(u, at, at, end, y);
    return sameLeaves(x, y);
}

// Counts back from the end while parameters have defaults: for (A, B = 1, C = 2) the answer is 1.
// A default placed before a parameter without one is not counted.
size_t Signature::requiredCount() const
{
    size_t n = params.size();
    while (n > 0 && params[n - 1].defaultValue)
        --n;
    return n;
}

bool ClassDecl::inheritsFrom(const ClassDecl *other) const
{
    // Starts with the class itself, so a class inherits from itself; a null `other` gives false.
    for (const ClassDecl *c = this; c; c = c->parent)
        if (c == other)
            return true;
    return false;
}

const PropertyDecl *ClassDecl::findDefaultProperty() const
{
    for (const ClassDecl *c = this; c; c = c->parent)
        if (c->defaultProperty >= 0)
            return c->properties[static_cast<size_t>(c->defaultProperty)].get();
    return nullptr;
}

uint32_t nameHash(const std::string &name8bit)
{
    uint32_t h = 0;
    for (unsigned char c : name8bit) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 32);
        h = ((h << 7) | (h >> 25)) + c;
    }
    return h;
}

std::string typeDisplayName(const Type *t)
{
    if (!t)
        return "untyped";
    if (!t->name.empty())
        return t->name;
    switch (t->kind) {
    case Kind::DynArray: return "array of " + typeDisplayName(t->base);
    case Kind::OpenArray: return "array of " + typeDisplayName(t->base);
    case Kind::StaticArray: return "array[" + std::to_string(t->low) + ".." + std::to_string(t->high) + "] of " + typeDisplayName(t->base);
    case Kind::Set: return "set of " + typeDisplayName(t->base);
    case Kind::Record: return "record";
    case Kind::Nil: return "nil";
    case Kind::ProcPtr: return t->ofObject ? "method pointer" : "procedure pointer";
    case Kind::Enum: return "enumeration";
    case Kind::ClassRef: return t->cls ? "class of " + t->cls->name : "class reference";
    case Kind::Pointer: return t->base ? "^" + typeDisplayName(t->base) : "Pointer";
    default: return "type";
    }
}

} // namespace pas
