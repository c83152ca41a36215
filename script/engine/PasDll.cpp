// Routines of shared libraries declared in scripts with "external": loaded with dlopen
// and called through libffi, with the arguments laid out from the declaration. libffi
// itself is opened when the first such routine is prepared: scripts without one (most)
// never map it.

#include "PasExecutorImpl.h"

#include <dlfcn.h>
#include <ffi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace pas {

namespace {

// Process-wide registry of libraries opened for external routines, shared by every executor and
// guarded by its mutex; lastError holds the errno left by the most recent library call.
struct DllState {
    std::mutex mutex;
    // Keys are compared as exact strings, so two spellings of one library get two handles from
    // dlopen.
    std::map<std::string, void *> libraries;   // by the name the script gave
    int lastError = 0;
};

// Function-local static, so it is built on first use and shared by all callers.
DllState &dllState()
{
    static DllState s;
    return s;
}

// The parts of libffi the calls use, looked up when the first library routine is prepared.
struct Ffi {
    // Filled from dlsym in ffi(); call being non-null marks the table as loaded.
    ffi_status (*prepCif)(ffi_cif *, ffi_abi, unsigned, ffi_type *, ffi_type **) = nullptr;
    void (*call)(ffi_cif *, void (*)(void), void *, void **) = nullptr;
    ffi_type *voidType = nullptr, *u8 = nullptr, *s8 = nullptr, *u16 = nullptr, *s16 = nullptr, *u32 = nullptr,
             *s32 = nullptr, *s64 = nullptr, *single = nullptr, *dbl = nullptr, *ext = nullptr, *pointer = nullptr;
};

// The name libffi is opened by can be changed at run time through setFfiLibrary; openedName lets
// ffi() notice such a change.
struct FfiState {
    std::mutex mutex;
    std::string name = "libffi.so.8";   // the one to open
    std::string openedName;             // the one api holds
    Ffi api;
};

FfiState &ffiState()
{
    static FfiState s;
    return s;
}

// libffi's entry points, or null with the reason in `error`. A failed open is tried again
// at the next routine (the library may have been installed meanwhile).
const Ffi *ffi(std::string &error)
{
    // The whole lookup runs under the mutex, so concurrent first calls open libffi once.
    FfiState &s = ffiState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const std::string &name = s.name;
    // A loaded table is reused only while the configured name still matches the one it came from;
    // after setFfiLibrary the next call opens the new name.
    if (s.api.call && s.openedName == name)
        return &s.api;
    // RTLD_NOW resolves every symbol at open time, so a broken libffi fails here rather than in
    // the middle of a call.
    void *h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *e = dlerror();
        error = "Library routines need libffi, which cannot be loaded ('" + name + "': " + (e ? e : "unknown error") + ")";
        return nullptr;
    }
    // Symbols go into a local table first, so a partly resolved library never replaces the shared
    // one.
    Ffi next;
    bool complete = true;
    // Looks up one symbol and clears complete if it is absent; every lookup still runs, and the
    // check comes afterwards.
    auto look = [&](const char *symbol) {
        void *p = dlsym(h, symbol);
        complete = complete && p;
        return p;
    };
    next.prepCif = reinterpret_cast<decltype(next.prepCif)>(look("ffi_prep_cif"));
    next.call = reinterpret_cast<decltype(next.call)>(look("ffi_call"));
    // Pairs each field of Ffi with its libffi symbol, so the loop below fills all twelve type
    // pointers the same way.
    static const std::pair<ffi_type *Ffi::*, const char *> kTypes[] = {
        {&Ffi::voidType, "ffi_type_void"}, {&Ffi::u8, "ffi_type_uint8"},      {&Ffi::s8, "ffi_type_sint8"},
        {&Ffi::u16, "ffi_type_uint16"},    {&Ffi::s16, "ffi_type_sint16"},    {&Ffi::u32, "ffi_type_uint32"},
        {&Ffi::s32, "ffi_type_sint32"},    {&Ffi::s64, "ffi_type_sint64"},    {&Ffi::single, "ffi_type_float"},
        {&Ffi::dbl, "ffi_type_double"},    {&Ffi::ext, "ffi_type_longdouble"}, {&Ffi::pointer, "ffi_type_pointer"}};
    for (const auto &[field, symbol] : kTypes)
        next.*field = static_cast<ffi_type *>(look(symbol));
    // A library missing any one symbol is closed again, and nothing is cached, so the next routine
    // tries once more.
    if (!complete) {
        dlclose(h);
        error = "Library routines need libffi, and '" + name + "' lacks its routines";
        return nullptr;
    }
    s.api = next;
    s.openedName = name;
    return &s.api;
}

// Whether libffi passes values of this type (a pointer for every var parameter).
bool ffiPasses(const Type *t, bool byRef)
{
    // A var parameter always travels as a pointer to the script's storage, whatever its type.
    if (byRef)
        return true;
    // Strings, PChar, Pointer and Class are passed as pointers; records, sets, arrays and the
    // other kinds fall to default and are refused.
    switch (t->kind) {
    case Kind::U8: case Kind::Char: case Kind::S8: case Kind::U16: case Kind::WideChar: case Kind::S16:
    case Kind::U32: case Kind::S32: case Kind::S64: case Kind::Currency: case Kind::Single: case Kind::Double:
    case Kind::Extended: case Kind::Enum: case Kind::AnsiString: case Kind::PChar: case Kind::WideString:
    case Kind::UnicodeString: case Kind::Pointer: case Kind::Class:
        return true;
    default:
        return false;
    }
}

// libffi's description of a type ffiPasses accepts.
ffi_type *ffiTypeOf(const Ffi &f, const Type *t, bool byRef)
{
    // Must agree with ffiPasses: every kind it accepts has a case here or falls to the pointer
    // default.
    if (byRef)
        return f.pointer;
    switch (t->kind) {
    case Kind::U8: case Kind::Char: return f.u8;
    case Kind::S8: return f.s8;
    case Kind::U16: case Kind::WideChar: return f.u16;
    case Kind::S16: return f.s16;
    case Kind::U32: return f.u32;
    case Kind::S32: return f.s32;
    case Kind::S64: case Kind::Currency: return f.s64;
    case Kind::Single: return f.single;
    case Kind::Double: return f.dbl;
    case Kind::Extended: return f.ext;
    // An enum is described by its storage size: 1 byte gives uint8, 2 gives uint16, any other size
    // (such as 4) gives sint32.
    case Kind::Enum: return t->size == 1 ? f.u8 : t->size == 2 ? f.u16 : f.s32;
    default:
        return f.pointer;
    }
}

// Returns the cached handle for name or opens it and caches it; on failure returns null with the
// dlerror text in error, and caches nothing.
void *openLibrary(const std::string &name, std::string &error)
{
    DllState &s = dllState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.libraries.find(name);
    if (it != s.libraries.end())
        return it->second;
    // The lock is held across dlopen, so two threads asking for one new name open it only once.
    void *h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *e = dlerror();
        error = "Cannot load library '" + name + "': " + (e ? e : "unknown error");
        return nullptr;
    }
    s.libraries[name] = h;
    return h;
}

// Everything a bound routine needs across calls; it is shared by the resolve and call lambdas
// through a shared_ptr.
struct DllRoutine {
    std::string library;
    std::string symbol;
    std::string name;   // the script's
    const Signature *sig = nullptr;
    void *fn = nullptr;
    // Set only after prepCif succeeds, so a non-null ffi means cif and types are ready.
    const Ffi *ffi = nullptr;   // set with cif when the call is first prepared
    // Described by types; the vector must not change after prepCif, since libffi keeps a pointer
    // into its data.
    ffi_cif cif;
    std::vector<ffi_type *> types;
};

} // namespace

// Checks that every parameter and the result can cross into C, then installs a host function that
// marshals arguments, calls through libffi and converts the result.
bool Executor::Impl::bindDll(const ExternalRef &e, Binding &b, std::string &error)
{
    auto routine = std::make_shared<DllRoutine>();
    routine->library = e.dllName;
    // With no symbol given, the routine is looked up under the name the script declared it by.
    routine->symbol = e.dllSymbol.empty() ? e.name : e.dllSymbol;
    routine->name = e.name;
    routine->sig = e.sig;
    for (const Param &p : e.sig->params) {
        // Open arrays are refused even though their element type may be passable, since libffi
        // gets no length with them.
        if (p.openArray || !ffiPasses(p.type, p.byRef)) {
            error = "Parameter '" + p.name + "' of library routine '" + e.name + "' has a type a library cannot take";
            return false;
        }
    }
    // Wide strings and class instances can be passed in but not returned: the call below has no
    // case that turns such a pointer back into a script value.
    if (e.sig->result && (!ffiPasses(e.sig->result, false) || e.sig->result->isWide() || e.sig->result->kind == Kind::Class)) {
        error = "The result of library routine '" + e.name + "' has a type a library cannot give";
        return false;
    }
    // libffi, the call's layout, the library and the routine: at the first call of a
    // routine loaded late, else when the script is loaded
    auto resolve = [routine](std::string &err) -> bool {
        // Once the address is known, later calls skip all loading.
        if (routine->fn)
            return true;
        // The call layout is prepared once; if a later step fails, the next attempt goes straight
        // to opening the library.
        if (!routine->ffi) {
            const Ffi *f = ffi(err);
            if (!f)
                return false;
            const Signature &sig = *routine->sig;
            for (const Param &p : sig.params)
                routine->types.push_back(ffiTypeOf(*f, p.type, p.byRef));
            ffi_type *result = sig.result ? ffiTypeOf(*f, sig.result, false) : f->voidType;
            if (f->prepCif(&routine->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(routine->types.size()), result,
                           routine->types.empty() ? nullptr : routine->types.data()) != FFI_OK) {
                // Clearing the types lets a retry rebuild the list instead of appending a second
                // copy to it.
                routine->types.clear();
                err = "Cannot prepare the call of library routine '" + routine->name + "'";
                return false;
            }
            routine->ffi = f;
        }
        void *lib = openLibrary(routine->library, err);
        if (!lib)
            return false;
        // Clears any earlier dlerror state before the lookup.
        dlerror();
        routine->fn = dlsym(lib, routine->symbol.c_str());
        if (!routine->fn) {
            err = "Library '" + routine->library + "' has no routine '" + routine->symbol + "'";
            return false;
        }
        return true;
    };
    // Without delayLoad, any loading failure surfaces at bind time as a bind error; with it, the
    // failure appears at the first call.
    if (!e.delayLoad && !resolve(error))
        return false;
    // Each call passes through resolve, so a delayed routine loads on its first call and any
    // failed load is retried on each later call.
    b.owned = [routine, resolve](HostCall &c) {
        std::string err;
        if (!resolve(err))
            raiseError("EDllError", err);
        const Signature &sig = *routine->sig;
        size_t n = sig.params.size();
        // Each argument gets a 16-byte cell (two uint64 slots) so a long double fits; values[i]
        // points at cell i.
        std::vector<uint64_t> storage(n * 2 + 2, 0);
        std::vector<void *> values(n);
        // Converted strings live in these vectors until the call returns, keeping the pointers
        // placed in the cells valid.
        std::vector<std::string> ansi(n);
        std::vector<std::u16string> wide(n);
        for (size_t i = 0; i < n; ++i) {
            const Param &p = sig.params[i];
            void *cell = &storage[i * 2];
            int idx = static_cast<int>(i);
            // For a var parameter, the address of the script's own storage is passed, so the
            // routine writes straight into the variable.
            if (p.byRef) {
                void *ptr = c.Data(idx);
                std::memcpy(cell, &ptr, sizeof ptr);
            } else {
                switch (p.type->kind) {
                case Kind::AnsiString: case Kind::PChar: {
                    // The C string points into ansi[i], which stays alive for the rest of the
                    // call.
                    ansi[i] = c.Ansi(idx);
                    const char *s = ansi[i].c_str();
                    std::memcpy(cell, &s, sizeof s);
                    break;
                }
                case Kind::WideString: case Kind::UnicodeString: {
                    // UTF-16 text is passed as a pointer to char16_t.
                    wide[i] = c.Str(idx).toStdU16String();
                    const char16_t *s = wide[i].c_str();
                    std::memcpy(cell, &s, sizeof s);
                    break;
                }
                case Kind::Class: {
                    void *o = c.Obj(idx).object;
                    std::memcpy(cell, &o, sizeof o);
                    break;
                }
                case Kind::Single: {
                    float f = static_cast<float>(c.Float(idx));
                    std::memcpy(cell, &f, sizeof f);
                    break;
                }
                case Kind::Double: {
                    double d = c.Float(idx);
                    std::memcpy(cell, &d, sizeof d);
                    break;
                }
                case Kind::Extended: {
                    long double x = c.Extended(idx);
                    std::memcpy(cell, &x, sizeof x);
                    break;
                }
                // Currency and Pointer are copied as their 8 raw bytes from the argument's
                // storage, with no conversion.
                case Kind::Currency:
                    std::memcpy(cell, c.Data(idx), 8);
                    break;
                case Kind::Pointer:
                    std::memcpy(cell, c.Data(idx), 8);
                    break;
                default: {
                    int64_t v = c.Int(idx);
                    // little-endian: the low bytes of the cell are the narrow value
                    std::memcpy(cell, &v, sizeof v);
                    break;
                }
                }
            }
            // libffi takes an array of pointers to argument values, not the values themselves.
            values[i] = cell;
        }
        // Sixteen bytes, large enough for any result type allowed here, long double included.
        uint64_t result[2] = {0, 0};
        // a routine of a wrongly declared library may end the process: what the script
        // printed so far reaches the terminal or the file first
        std::fflush(stdout);
        // errno is reset before the call, so lastError reflects only this routine.
        errno = 0;
        routine->ffi->call(&routine->cif, FFI_FN(routine->fn), result, values.empty() ? nullptr : values.data());
        dllState().lastError = errno;
        // A procedure has no result to convert.
        if (!sig.result)
            return;
        const Type *rt = sig.result;
        switch (rt->kind) {
        case Kind::AnsiString: case Kind::PChar: {
            // The returned C string is copied into a script string; a null pointer becomes the
            // empty string.
            const char *s = rd<const char *>(result);
            c.ReturnAnsi(s ? std::string(s) : std::string());
            break;
        }
        case Kind::Single: c.ReturnFloat(rd<float>(result)); break;
        case Kind::Double: c.ReturnFloat(rd<double>(result)); break;
        case Kind::Extended: c.ReturnExtended(rd<long double>(result)); break;
        case Kind::Currency: std::memcpy(c.ResultData(), result, 8); break;
        case Kind::Pointer: std::memcpy(c.ResultData(), result, 8); break;
        case Kind::S8: c.Return(rd<int8_t>(result)); break;
        case Kind::S16: c.Return(rd<int16_t>(result)); break;
        case Kind::S32: c.Return(rd<int32_t>(result)); break;
        case Kind::U8: case Kind::Char: c.Return(rd<uint8_t>(result)); break;
        case Kind::U16: case Kind::WideChar: c.Return(rd<uint16_t>(result)); break;
        case Kind::U32: c.Return(rd<uint32_t>(result)); break;
        case Kind::Enum:
            // Reads the result with the same width that ffiTypeOf chose for this enum size.
            c.Return(rt->size == 1 ? rd<uint8_t>(result) : rt->size == 2 ? rd<uint16_t>(result) : rd<int32_t>(result));
            break;
        default: c.Return(rd<int64_t>(result)); break;
        }
    };
    // The binding calls through its own stored lambda.
    b.fn = &b.owned;
    return true;
}

// Takes effect at the next preparation of a routine, when ffi() sees the name differ from the one
// it opened.
void setFfiLibrary(const std::string &soname)
{
    FfiState &s = ffiState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.name = soname;
}

// Declares the two helper functions to the compiler; bindDllRoutines supplies their bodies.
void declareDllRoutines(Compiler &c)
{
    c.AddFunction("function UnloadDll(const Name: string): Boolean;");
    c.AddFunction("function DllGetLastError: LongInt;");
}

// Registers the host bodies for the helpers declared in declareDllRoutines.
void bindDllRoutines(Executor &x)
{
    x.RegisterDelphiFunction("UnloadDll", [](HostCall &c) {
        DllState &s = dllState();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Looks the name up exactly as the script gave it to openLibrary; any other spelling is
        // not found and gives False.
        auto it = s.libraries.find(c.Ansi(0));
        if (it == s.libraries.end()) {
            c.ReturnBool(false);
            return;
        }
        // Routines already bound keep their addresses: the library stays mapped while
        // any script may still call them, so only the name is forgotten here.
        s.libraries.erase(it);
        c.ReturnBool(true);
    });
    // Reports the errno captured right after the most recent library call in the process.
    x.RegisterDelphiFunction("DllGetLastError", [](HostCall &c) { c.Return(dllState().lastError); });
}

} // namespace pas
