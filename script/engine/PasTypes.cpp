#include "PasTypes.h"

namespace pas {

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

RegClass Type::regClass() const
{
    switch (kind) {
    case Kind::U8: case Kind::S8: case Kind::U16: case Kind::S16: case Kind::S32:
    case Kind::Char: case Kind::WideChar: case Kind::Enum:
        return RegClass::I32;
    case Kind::U32: case Kind::S64:
        return RegClass::I64;
    case Kind::Single: case Kind::Double: case Kind::Extended:
        return RegClass::F64;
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
    default:
        break;
    }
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
    return static_cast<BaseType>(kind);
}

bool ClassDecl::inheritsFrom(const ClassDecl *other) const
{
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
    default: return "type";
    }
}

} // namespace pas
