#pragma once
// The script language's types as the compiler and the executor share them: one
// descriptor per type, owned by the compiled program, with the storage layout fixed
// at compile time so that the executor never asks what a value is.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pas {

/// Base-type codes of the engine; the host and the class importer speak in them.
enum class BaseType : uint8_t {
    U8 = 1, S8 = 2, U16 = 3, S16 = 4, U32 = 5, S32 = 6, Single = 7, Double = 8,
    Extended = 9, String = 10, Record = 11, Array = 12, Pointer = 13, PChar = 14,
    ResourcePointer = 15, Variant = 16, S64 = 17, Char = 18, WideString = 19,
    WideChar = 20, ProcPtr = 21, StaticArray = 22, Set = 23, Currency = 24, Class = 25,
    Interface = 26, NotificationVariant = 27, UnicodeString = 28,
    Enum = 129, Type = 130, ExtClass = 131,
};

/// What a type is, for the compiler. The first values coincide with the base-type codes.
enum class Kind : uint8_t {
    U8 = 1, S8 = 2, U16 = 3, S16 = 4, U32 = 5, S32 = 6, Single = 7, Double = 8,
    Extended = 9, AnsiString = 10, Record = 11, DynArray = 12, Pointer = 13, PChar = 14,
    Variant = 16, S64 = 17, Char = 18, WideString = 19, WideChar = 20, ProcPtr = 21,
    StaticArray = 22, Set = 23, Currency = 24, Class = 25, Interface = 26,
    UnicodeString = 28,
    Enum = 129,
    // ours only: never reported as a base-type code
    ClassRef = 200, Nil = 201, OpenArray = 202,
};

/// How a value sits in a frame slot while the executor computes with it.
enum class RegClass : uint8_t {
    None, I32, I64, F64, F80, Cur, Str, WStr, Var, Obj, Ptr, Proc, Method, Dyn, Set, Block, Open,
};

struct Type;
struct ClassDecl;

enum class ParamMode : uint8_t { Value, Const, Var, Out };

/// A value known at compile time: constants, typed-constant initialisers, default
/// parameter values.
struct ConstValue {
    Type *type = nullptr;
    int64_t i = 0;
    long double d = 0;       // floats at the precision of Extended
    std::u16string w;        // strings and characters
    std::string bytes;       // set constants
    std::string decimal;     // a real literal as written, for exact currency values
};

struct Param {
    std::string name;
    Type *type = nullptr;            // element type for open arrays
    ParamMode mode = ParamMode::Value;
    bool openArray = false;
    bool arrayOfConst = false;
    bool byRef = false;              // passed as a pointer (var, out, large const)
    uint32_t offset = 0;             // in the callee's argument area
    /// The value a caller that omits this (trailing) parameter passes.
    std::optional<ConstValue> defaultValue;
};

struct Signature {
    std::vector<Param> params;
    Type *result = nullptr;
    bool hasSelf = false;            // methods: Self (an object handle) at offset 0
    bool hasLink = false;            // nested routines: the outer frame at offset 0
    uint32_t argSize = 0;            // size of the argument area, Result included
    uint32_t resultOffset = 0;

    /// The parameters every call passes: those before the first one with a default value.
    size_t requiredCount() const;
};

struct Field {
    std::string name;
    std::string key;                 // upper-cased
    Type *type = nullptr;
    uint32_t offset = 0;
};

/// A part of a record or static array that needs reference counting.
struct ManagedPart {
    uint32_t offset;
    Type *type;
};

struct Type {
    Kind kind = Kind::S32;
    std::string name;                // as declared; empty for anonymous types
    uint32_t size = 4;
    uint32_t id = 0;                 // index in the program's type table
    // ordinals: the value range; enumerations also their value names
    int64_t low = 0;
    int64_t high = 0;
    bool isBoolean = false;
    std::vector<std::string> enumNames;
    std::vector<int64_t> enumValues;   // the ordinal of each name; empty: 0, 1, 2, ...
    Type *base = nullptr;            // subrange: its host type; set: element; arrays: element
    // static arrays
    Type *indexType = nullptr;
    // records
    std::vector<Field> fields;
    // procedural types
    std::unique_ptr<Signature> sig;
    bool ofObject = false;
    // classes, class references, interfaces
    ClassDecl *cls = nullptr;
    // reference-counted parts; for a record or static array the list of them
    bool managed = false;
    std::vector<ManagedPart> managedParts;
    // type aliases that the run time knows by their own name (TDateTime)
    Type *aliasOf = nullptr;

    bool isOrdinal() const;
    bool isInteger() const;
    bool isFloat() const { return kind == Kind::Single || kind == Kind::Double || kind == Kind::Extended; }
    bool isString() const { return kind == Kind::AnsiString || kind == Kind::WideString || kind == Kind::UnicodeString; }
    bool isWide() const { return kind == Kind::WideString || kind == Kind::UnicodeString; }
    bool isChar() const { return kind == Kind::Char || kind == Kind::WideChar; }
    /// Whether the value holds a reference the engine follows or releases (strings,
    /// variants, dynamic arrays, class references, method pointers, open arrays), so that
    /// other bytes must never be laid over it.
    bool guarded() const;
    RegClass regClass() const;
    /// Bytes of a standalone variable or parameter slot of this type.
    uint32_t slotSize() const;
    BaseType baseType() const;
};

struct MethodDecl {
    enum class Role : uint8_t { Method, Constructor, Destructor, ClassMethod };
    std::string name;
    std::string key;
    Role role = Role::Method;
    std::unique_ptr<Signature> sig;
    std::string declaration;
    int externalIndex = -1;          // filled when a script first calls it
};

struct PropertyDecl {
    std::string name;
    std::string key;
    Type *type = nullptr;
    std::vector<Param> indexParams;
    bool canRead = true;
    bool canWrite = true;
    int getterIndex = -1;
    int setterIndex = -1;
};

struct ClassDecl {
    std::string name;
    std::string key;
    ClassDecl *parent = nullptr;
    bool isInterface = false;
    bool runtimeOnly = false;        // no type for declarations (the run time's exception classes)
    std::vector<std::unique_ptr<MethodDecl>> methods;
    std::vector<std::unique_ptr<PropertyDecl>> properties;
    int defaultProperty = -1;        // index into properties, searched up the parents
    Type *type = nullptr;
    Type *refType = nullptr;         // "class of" this class
    int classRefIndex = -1;          // the program's runtime class table

    bool inheritsFrom(const ClassDecl *other) const;
    const PropertyDecl *findDefaultProperty() const;
};

/// Whether values of the two types hold their references (see Type::guarded) at the
/// same places in the same kinds, so that one may be read as the other.
bool sameReferenceLayout(const Type *a, const Type *b);
/// Whether a value of type `u` may be laid over the bytes at offset `at` of a value of
/// type `t`: it stays inside, and every reference it covers is one of the same kind
/// at the same place in `u`.
bool overlayAllowed(const Type *t, uint32_t at, const Type *u);

/// A text equal for two signatures exactly when a call laid out for one may run the
/// other: the same argument area, with references of the same kinds at the same places.
std::string signatureShape(const Signature &sig);

/// Case-insensitive name hash of the engine: rotate left by 7 and add each byte of
/// the upper-cased 8-bit name.
uint32_t nameHash(const std::string &name8bit);

/// Readable name of a type for messages ("Integer", "array of string").
std::string typeDisplayName(const Type *t);

} // namespace pas
