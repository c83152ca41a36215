// Routines of shared libraries declared in scripts with "external": loaded with dlopen
// and called through libffi, with the arguments laid out from the declaration.

#include "PasExecutorImpl.h"

#include <dlfcn.h>
#include <ffi.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace pas {

namespace {

struct DllState {
    std::mutex mutex;
    std::map<std::string, void *> libraries;   // by the name the script gave
    int lastError = 0;
};

DllState &dllState()
{
    static DllState s;
    return s;
}


ffi_type *ffiTypeOf(const Type *t, bool byRef)
{
    if (byRef)
        return &ffi_type_pointer;
    switch (t->kind) {
    case Kind::U8: case Kind::Char: return &ffi_type_uint8;
    case Kind::S8: return &ffi_type_sint8;
    case Kind::U16: case Kind::WideChar: return &ffi_type_uint16;
    case Kind::S16: return &ffi_type_sint16;
    case Kind::U32: return &ffi_type_uint32;
    case Kind::S32: return &ffi_type_sint32;
    case Kind::S64: case Kind::Currency: return &ffi_type_sint64;
    case Kind::Single: return &ffi_type_float;
    case Kind::Double: return &ffi_type_double;
    case Kind::Extended: return &ffi_type_longdouble;
    case Kind::Enum: return t->size == 1 ? &ffi_type_uint8 : t->size == 2 ? &ffi_type_uint16 : &ffi_type_sint32;
    case Kind::AnsiString: case Kind::PChar: case Kind::WideString: case Kind::UnicodeString: case Kind::Pointer:
    case Kind::Class:
        return &ffi_type_pointer;
    default:
        return nullptr;
    }
}

void *openLibrary(const std::string &name, std::string &error)
{
    DllState &s = dllState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.libraries.find(name);
    if (it != s.libraries.end())
        return it->second;
    void *h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char *e = dlerror();
        error = "Cannot load library '" + name + "': " + (e ? e : "unknown error");
        return nullptr;
    }
    s.libraries[name] = h;
    return h;
}

struct DllRoutine {
    std::string library;
    std::string symbol;
    const Signature *sig = nullptr;
    void *fn = nullptr;
    ffi_cif cif;
    std::vector<ffi_type *> types;
    ffi_type *resultType = &ffi_type_void;
};

} // namespace

bool Executor::Impl::bindDll(const ExternalRef &e, Binding &b, std::string &error)
{
    auto routine = std::make_shared<DllRoutine>();
    routine->library = e.dllName;
    routine->symbol = e.dllSymbol.empty() ? e.name : e.dllSymbol;
    routine->sig = e.sig;
    for (const Param &p : e.sig->params) {
        ffi_type *t = p.openArray ? nullptr : ffiTypeOf(p.type, p.byRef);
        if (!t) {
            error = "Parameter '" + p.name + "' of library routine '" + e.name + "' has a type a library cannot take";
            return false;
        }
        routine->types.push_back(t);
    }
    if (e.sig->result) {
        routine->resultType = ffiTypeOf(e.sig->result, false);
        if (!routine->resultType || e.sig->result->isWide() || e.sig->result->kind == Kind::Class) {
            error = "The result of library routine '" + e.name + "' has a type a library cannot give";
            return false;
        }
    }
    if (ffi_prep_cif(&routine->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(routine->types.size()), routine->resultType,
                     routine->types.empty() ? nullptr : routine->types.data()) != FFI_OK) {
        error = "Cannot prepare the call of library routine '" + e.name + "'";
        return false;
    }
    auto resolve = [routine](std::string &err) -> bool {
        if (routine->fn)
            return true;
        void *lib = openLibrary(routine->library, err);
        if (!lib)
            return false;
        dlerror();
        routine->fn = dlsym(lib, routine->symbol.c_str());
        if (!routine->fn) {
            err = "Library '" + routine->library + "' has no routine '" + routine->symbol + "'";
            return false;
        }
        return true;
    };
    if (!e.delayLoad && !resolve(error))
        return false;
    b.owned = [routine, resolve](HostCall &c) {
        std::string err;
        if (!resolve(err))
            raiseError("EDllError", err);
        const Signature &sig = *routine->sig;
        size_t n = sig.params.size();
        std::vector<uint64_t> storage(n * 2 + 2, 0);
        std::vector<void *> values(n);
        std::vector<std::string> ansi(n);
        std::vector<std::u16string> wide(n);
        for (size_t i = 0; i < n; ++i) {
            const Param &p = sig.params[i];
            void *cell = &storage[i * 2];
            int idx = static_cast<int>(i);
            if (p.byRef) {
                void *ptr = c.Data(idx);
                std::memcpy(cell, &ptr, sizeof ptr);
            } else {
                switch (p.type->kind) {
                case Kind::AnsiString: case Kind::PChar: {
                    ansi[i] = c.Ansi(idx);
                    const char *s = ansi[i].c_str();
                    std::memcpy(cell, &s, sizeof s);
                    break;
                }
                case Kind::WideString: case Kind::UnicodeString: {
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
            values[i] = cell;
        }
        uint64_t result[2] = {0, 0};
        errno = 0;
        ffi_call(&routine->cif, FFI_FN(routine->fn), result, values.empty() ? nullptr : values.data());
        dllState().lastError = errno;
        if (!sig.result)
            return;
        const Type *rt = sig.result;
        switch (rt->kind) {
        case Kind::AnsiString: case Kind::PChar: {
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
            c.Return(rt->size == 1 ? rd<uint8_t>(result) : rt->size == 2 ? rd<uint16_t>(result) : rd<int32_t>(result));
            break;
        default: c.Return(rd<int64_t>(result)); break;
        }
    };
    b.fn = &b.owned;
    return true;
}

void declareDllRoutines(Compiler &c)
{
    c.AddFunction("function UnloadDll(const Name: string): Boolean;");
    c.AddFunction("function DllGetLastError: LongInt;");
}

void bindDllRoutines(Executor &x)
{
    x.RegisterDelphiFunction("UnloadDll", [](HostCall &c) {
        DllState &s = dllState();
        std::lock_guard<std::mutex> lock(s.mutex);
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
    x.RegisterDelphiFunction("DllGetLastError", [](HostCall &c) { c.Return(dllState().lastError); });
}

} // namespace pas
