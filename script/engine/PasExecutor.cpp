// The executor: frames on a byte stack, try handlers as a stack of records, host
// routines behind the CALLX instruction, runs and calls from the host. The dispatch loop
// over the register code is in PasExecutorLoop.cpp.

#include "HandleTable.h"
#include "PasExecutorImpl.h"
#include "PasFormat.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pas {

namespace {

// While an executor runs on this thread: its memory bound, for the allocations of the
// run time, and its stop request, for host routines that run long (CheckStop).
thread_local const std::atomic<bool> *t_stopRequested = nullptr;

// Installs the executor's memory bound and stop flag as this thread's current ones for the
// lifetime of the object, and puts back the values that were current before when it ends. A call
// from the host into a script that is already running therefore sees its own settings, and the
// outer run gets its own settings back on every exit path, exceptions included.
class RunScope {
public:
    RunScope(int64_t bytes, const std::atomic<bool> &stopRequested)
        : m_savedLimit(memoryLimit()), m_savedStop(t_stopRequested)
    {
        setMemoryLimit(bytes);
        t_stopRequested = &stopRequested;
    }
    ~RunScope()
    {
        setMemoryLimit(m_savedLimit);
        t_stopRequested = m_savedStop;
    }
    // A copy would restore the saved limit and stop pointer a second time, so copying is refused.
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

private:
    int64_t m_savedLimit;
    const std::atomic<bool> *m_savedStop;
};


// The host routine running on this thread: a pointer, so that a call saves and restores
// it without copying its names (CurrentExternalCall makes them on demand).
thread_local const ExternalRef *g_currentCall = nullptr;
// Set by SetReportHostErrors and reset to true by callExternal after every host routine. While it
// is false, an error thrown by the running host routine is swallowed instead of raised in the
// script.
thread_local bool g_reportHostErrors = true;

// Built again on each call, by converting the wide prefix from ScriptErrorPrefix to the 8-bit code
// page.
std::string hostErrorPrefix8()
{
    // the prefix in the engine's 8-bit code page
    return wideToAnsi(ScriptErrorPrefix().toStdU16String());
}

// A parameter's default value as the host would have passed it.
QVariant defaultArgument(const ConstValue &v, const Type *target)
{
    // The constant's own type wins over the parameter's type. A constant with no type and no
    // target type, or a nil type, gives an invalid QVariant, the same as a missing argument.
    const Type *t = v.type ? v.type : target;
    if (!t || t->kind == Kind::Nil)
        return QVariant();
    if (t->kind == Kind::Set) {
        // Each set bit i becomes the element i. For example, bytes {0x05} give the list [0, 2].
        QVariantList list;
        for (size_t i = 0; i < v.bytes.size() * 8; ++i)
            if ((static_cast<unsigned char>(v.bytes[i / 8]) >> (i % 8)) & 1)
                list << QVariant(static_cast<int>(i));
        return list;
    }
    if (t->isString() || t->kind == Kind::PChar)
        return QString::fromStdU16String(v.w);
    if (t->isFloat())
        return static_cast<double>(v.d);
    // Currency is kept as an integer scaled by 10000, so i = 12345 gives 1.2345.
    if (t->kind == Kind::Currency)
        return static_cast<double>(v.i) / 10000.0;
    return static_cast<qlonglong>(v.i);
}

} // namespace

QString ScriptErrorPrefix()
{
    // The 8-bit form that hostErrorPrefix8 makes, and that callExternal checks messages against,
    // includes this trailing CRLF.
    return QString::fromUtf8(kScriptErrorPrefix) + QStringLiteral("\r\n");
}

const ExternalCallInfo &CurrentExternalCall()
{
    // One record per thread, refilled on every call, so a reference kept from an earlier call
    // shows the current host routine. Both names are empty when no host routine is running.
    thread_local ExternalCallInfo info;
    info.name = g_currentCall ? g_currentCall->name : std::string();
    info.sourceClass = g_currentCall ? g_currentCall->className : std::string();
    return info;
}

void SetReportHostErrors(bool report)
{
    g_reportHostErrors = report;
}

bool ReportHostErrors()
{
    return g_reportHostErrors;
}

ScriptException::ScriptException(QString className, QString message)
    : m_className(std::move(className)), m_message(std::move(message)), m_what(m_message.toStdString())
{
}

ScriptRuntimeError::ScriptRuntimeError(QString text)
    : m_text(std::move(text)), m_what(m_text.toStdString())
{
}

void RuntimeClass::RegisterMethod(const std::string &n, HostFunction fn)
{
    // Names are keyed in upper case, so later lookups ignore case. Registering the same name again
    // replaces the earlier function.
    methods[upperName(n)] = std::move(fn);
}

void RuntimeClass::RegisterConstructor(const std::string &n, HostFunction fn)
{
    constructors[upperName(n)] = std::move(fn);
}

void RuntimeClass::RegisterPropertyHelper(const std::string &n, HostFunction read, HostFunction write)
{
    // Either side may be empty. load treats an empty side as missing and keeps looking in the
    // parent classes.
    properties[upperName(n)] = {std::move(read), std::move(write)};
}

bool RuntimeClass::InheritsFrom(const RuntimeClass *other) const
{
    // Walks from this class up through its parents, itself included, and matches by pointer or by
    // class id. A null other never matches.
    for (const RuntimeClass *c = this; c; c = c->parent)
        if (c == other || (other && c->classId == other->classId))
            return true;
    return false;
}

// ---- executor ----------------------------------------------------------------------------------

Executor::Executor(std::shared_ptr<Program> program, ScriptEngine *engine)
    : d(std::make_unique<Impl>(*this, *program)), m_prog(std::move(program)), m_engine(engine)
{
    // The classes are registered before the globals get their initial values.
    d->registerBuiltinClasses();
    d->initGlobals();
}

void Executor::Impl::initGlobals()
{
    // Each initial value is written in the width its kind stores. Kinds not listed here keep the
    // zero bytes that calloc gave the block.
    for (const GlobalInit &g : prog.globalInits) {
        uint8_t *p = globals + g.offset;
        const Type *t = g.type;
        switch (t->kind) {
        case Kind::U8: case Kind::S8: case Kind::Char: wr<uint8_t>(p, static_cast<uint8_t>(g.i)); break;
        case Kind::U16: case Kind::S16: case Kind::WideChar: wr<uint16_t>(p, static_cast<uint16_t>(g.i)); break;
        case Kind::S32: case Kind::U32: wr<uint32_t>(p, static_cast<uint32_t>(g.i)); break;
        case Kind::Enum:
            // The width of an enum follows its size: 1 byte, 2 bytes, or else 4 bytes.
            if (t->size == 1)
                wr<uint8_t>(p, static_cast<uint8_t>(g.i));
            else if (t->size == 2)
                wr<uint16_t>(p, static_cast<uint16_t>(g.i));
            else
                wr<uint32_t>(p, static_cast<uint32_t>(g.i));
            break;
        case Kind::S64: case Kind::Currency: wr<int64_t>(p, g.i); break;
        case Kind::Single: wr<float>(p, static_cast<float>(g.d)); break;
        case Kind::Double: wr<double>(p, static_cast<double>(g.d)); break;
        case Kind::Extended: writeExtended(p, g.d); break;
        // Any string already in the slot is released first, then a new record is stored. Ansi
        // values are converted from the wide text to the 8-bit code page.
        case Kind::AnsiString: case Kind::PChar: strAssign(reinterpret_cast<StrRec **>(p), nullptr); *reinterpret_cast<StrRec **>(p) = ansiMake(wideToAnsi(g.w)); break;
        case Kind::WideString: case Kind::UnicodeString: strAssign(reinterpret_cast<StrRec **>(p), nullptr); *reinterpret_cast<StrRec **>(p) = wideMake(g.w); break;
        case Kind::Set: {
            std::string b = g.bytes;
            // The constant's bytes are padded with zeros, or cut, to the set's size. A 1-byte
            // constant for a 4-byte set writes that byte followed by three zero bytes.
            b.resize(t->size, '\0');
            std::memcpy(p, b.data(), t->size);
            break;
        }
        default:
            break;
        }
    }
}

Executor::~Executor()
{
    d->shutdown();
}

Executor::Impl::Impl(Executor &owner, Program &program)
    : x(owner), prog(program)
{
    // The script stack is a fixed 32 MiB block. Frames are laid upward in it, each starting at
    // stackTop().
    stackSize = size_t(32) << 20;
    calls.reserve(256);
    stack = static_cast<uint8_t *>(std::calloc(1, stackSize));
    // At least 8 bytes, so that a program without globals still gets a block that is not null and
    // does not fail the check below.
    globals = static_cast<uint8_t *>(std::calloc(1, std::max<uint32_t>(prog.globalsSize, 8)));
    if (!stack || !globals)
        throw std::bad_alloc();
    // Only the globals stored in place are listed here, sorted by offset for the binary search in
    // checkedAddress. Indirect globals are checked through their data blocks.
    for (const GlobalVar &g : prog.globals)
        if (!g.indirect)
            globalVars.push_back({g.offset, g.type});
    std::sort(globalVars.begin(), globalVars.end(), [](const FrameVar &a, const FrameVar &b) { return a.offset < b.offset; });
}

// A pointer into the script stack is kept as a mark bit, the serial of the call whose
// frame holds the variable and the offset in the stack: the address alone would lead,
// once that call returned, into whatever routine runs there later.
constexpr uintptr_t kStackPointerMark = uintptr_t(1) << 63;

uint8_t *Executor::Impl::tagAddress(uint8_t *p)
{
    // Addresses outside the part of the script stack in use are returned unchanged.
    if (p < stack || p >= stackTop())
        return p;
    // Frames are pushed at increasing addresses, so upper_bound finds the first frame that starts
    // above p, and the frame before it holds p. An address below the first frame is left untagged.
    auto it = std::upper_bound(calls.begin(), calls.end(), p, [](const uint8_t *a, const CallInfo &c) { return a < c.fp; });
    if (it == calls.begin())
        return p;
    --it;
    if (!it->serial) {
        // Serials are given only when first needed. They cycle through 1 to 0x7FFFFFFF and never
        // take 0, because 0 means no serial: 0x7FFFFFFF % 0x7FFFFFFF + 1 = 1.
        nextSerial = nextSerial % 0x7FFFFFFFu + 1;
        it->serial = nextSerial;
    }
    uintptr_t offset = static_cast<uintptr_t>(p - stack);
    // Bit 63 marks the value, bits 32 to 62 hold the serial and the low 32 bits the offset, which
    // the 32 MiB stack always fits. Serial 5 at offset 0x100 gives 0x8000000500000100.
    return reinterpret_cast<uint8_t *>(kStackPointerMark | (static_cast<uintptr_t>(it->serial) << 32) | offset);
}

uint8_t *Executor::Impl::checkedAddress(uint8_t *p, const Type *u) const
{
    // Decodes a tagged pointer back to a real address and accepts it only if it lies inside a live
    // variable whose type allows a read as u. The result is the real address, never the tagged
    // form.
    if (!p)
        raiseError("EAccessViolation", "Access violation: dereference of a nil pointer");
    uint32_t serial = 0;
    if (reinterpret_cast<uintptr_t>(p) & kStackPointerMark) {
        uintptr_t v = reinterpret_cast<uintptr_t>(p);
        serial = static_cast<uint32_t>((v >> 32) & 0x7FFFFFFFu);
        p = stack + (v & 0xFFFFFFFFu);
    }
    // Takes the variable with the greatest offset not above rel, then requires rel to fall inside
    // that variable and overlayAllowed to accept type u at that offset.
    auto inVariable = [&](const std::vector<FrameVar> &vars, const uint8_t *base) {
        size_t rel = static_cast<size_t>(p - base);
        auto it = std::upper_bound(vars.begin(), vars.end(), rel, [](size_t r, const FrameVar &v) { return r < v.offset; });
        if (it == vars.begin())
            return false;
        --it;
        return rel - it->offset < it->type->size && overlayAllowed(it->type, static_cast<uint32_t>(rel - it->offset), u);
    };
    bool ok = false;
    if (p >= globals && p < globals + prog.globalsSize) {
        ok = inVariable(globalVars, globals);
    } else if (p >= stack && p < stackTop()) {
        // the frame that holds the address now: a pointer that outlived its routine meets
        // the variables of whatever routine runs there today, and is checked against them
        auto it = std::upper_bound(calls.begin(), calls.end(), p, [](const uint8_t *a, const CallInfo &c) { return a < c.fp; });
        if (it != calls.begin()) {
            --it;
            // The frame now at this address is not the one that was tagged, so the routine the
            // pointer came from has returned.
            if (serial && it->serial != serial)
                raiseError("EAccessViolation", "Access violation: the routine that had the variable has returned");
            const ProcInfo &pi = prog.procs[static_cast<size_t>(it->proc)];
            // Addresses above the frame's own size, for example an outgoing argument area, are
            // refused.
            ok = p < it->fp + pi.frameSize && inVariable(pi.variables, it->fp);
        }
    } else if (serial) {
        // A tagged pointer whose offset now lies above the stack in use points into a frame that
        // has been popped.
        raiseError("EAccessViolation", "Access violation: the routine that had the variable has returned");
    } else {
        // Any other address must lie inside the data block of an indirect global.
        for (const GlobalVar &g : prog.globals) {
            if (!g.indirect)
                continue;
            const uint8_t *data = rd<uint8_t *>(globals + g.offset);
            if (data && p >= data && p < data + g.type->size && overlayAllowed(g.type, static_cast<uint32_t>(p - data), u)) {
                ok = true;
                break;
            }
        }
    }
    if (!ok)
        raiseError("EAccessViolation", "Access violation: the pointer does not lead to a variable of type '" + typeDisplayName(u) + "'");
    return p;
}

void Executor::Impl::shutdown()
{
    // Exception objects still pending are freed first. Managed globals are then finalized before
    // the two blocks are freed and the pointers cleared.
    for (uint32_t h : excStack)
        x.FreeObject(h);
    excStack.clear();
    if (globals) {
        for (const ManagedPart &m : prog.globalManaged)
            finalizeValue(m.type, globals + m.offset);
    }
    std::free(stack);
    std::free(globals);
    stack = nullptr;
    globals = nullptr;
}

void Executor::RegisterDelphiFunction(const std::string &name, HostFunction fn)
{
    // Keyed in upper case; a second registration under the same name replaces the first.
    d->functions[upperName(name)] = std::move(fn);
}

RuntimeClass *Executor::AddClass(const std::string &name, const std::string &parentName)
{
    // A name already registered returns the existing class, and the parent given this time is
    // ignored.
    std::string key = upperName(name);
    auto it = d->classByKey.find(key);
    if (it != d->classByKey.end())
        return it->second;
    auto c = std::make_unique<RuntimeClass>();
    c->name = name;
    c->key = key;
    c->classId = classIdOf(key);
    // An unknown parent, or a class naming itself as parent, leaves the class without a parent.
    if (!parentName.empty() && upperName(parentName) != key) {
        auto p = d->classByKey.find(upperName(parentName));
        c->parent = p == d->classByKey.end() ? nullptr : p->second;
    }
    RuntimeClass *raw = c.get();
    d->classes.push_back(std::move(c));
    d->classByKey[key] = raw;
    // The table is indexed by class id and grows as needed. Ids with no class in the gap stay
    // null.
    if (d->byClassId.size() <= raw->classId)
        d->byClassId.resize(raw->classId + 1, nullptr);
    d->byClassId[raw->classId] = raw;
    return raw;
}

RuntimeClass *Executor::FindClass(const std::string &name) const
{
    auto it = d->classByKey.find(upperName(name));
    return it == d->classByKey.end() ? nullptr : it->second;
}

const RuntimeClass *Executor::classForId(uint32_t classId) const
{
    // An id outside the table gives null.
    return classId < d->byClassId.size() ? d->byClassId[classId] : nullptr;
}

RuntimeClass *Executor::exceptionClass(const std::string &name) const
{
    RuntimeClass *c = FindClass(name);
    // An unknown exception class name falls back to the class "Exception".
    return c ? c : FindClass("Exception");
}

uint32_t Executor::newException(const std::string &className, const std::string &message, bool engineError)
{
    // engineError marks errors the engine raised itself. recordError counts these as not raised by
    // the script.
    auto *e = new ExceptionObject;
    e->message = message;
    e->engineError = engineError;
    RuntimeClass *c = exceptionClass(className);
    return HandleTable::instance().acquire(e, c->classId);
}

uint32_t Executor::HandleOf(ObjectRef obj)
{
    if (!obj.object)
        return 0;
    // A nil object has handle 0. An object given without a class is filed under TOBJECT's id.
    uint32_t id = obj.cls ? obj.cls->classId : classIdOf("TOBJECT");
    return HandleTable::instance().acquire(obj.object, id);
}

ObjectRef Executor::ObjectOf(uint32_t handle) const
{
    // Handle 0 is nil; any other handle not in the table raises EAccessViolation instead of
    // returning an empty reference.
    if (handle == 0)
        return {};
    void *o = nullptr;
    uint32_t id = 0;
    if (!HandleTable::instance().find(handle, o, id))
        raiseError("EAccessViolation", "Invalid object reference " + std::to_string(handle) + ": the object does not exist (any more)");
    return {o, classForId(id)};
}

void Executor::FreeObject(uint32_t handle)
{
    void *o = nullptr;
    uint32_t id = 0;
    // An unknown handle, for example one already freed, is ignored, so freeing twice has no
    // further effect.
    if (!HandleTable::instance().find(handle, o, id))
        return;
    // The handle is released before the destructor runs.
    HandleTable::instance().release(handle);
    const RuntimeClass *c = classForId(id);
    // Only the nearest destructor up the class chain is called. A class with none in its chain is
    // just removed from the handle table.
    for (const RuntimeClass *k = c; k; k = k->parent)
        if (k->destructor) {
            static const Signature emptySig;
            // Built once and shared by every call. It names "Free" with an empty signature, and
            // the HostCall below gets no argument block.
            static ExternalRef ref = [] {
                ExternalRef r;
                r.role = ExternalRef::Role::Destructor;
                r.name = "Free";
                r.sig = const_cast<Signature *>(&emptySig);
                return r;
            }();
            HostCall call(*this, nullptr, ref);
            call.setSelf({o, c});
            k->destructor(call);
            return;
        }
}

int Executor::FindProc(const std::string &name) const
{
    std::string key = upperName(name);
    // A linear search that ignores case and takes only defined routines at level 1. The first
    // match wins, and -1 means none.
    for (size_t i = 0; i < m_prog->procs.size(); ++i)
        if (upperName(m_prog->procs[i].name) == key && m_prog->procs[i].defined && m_prog->procs[i].level == 1)
            return static_cast<int>(i);
    return -1;
}

// ---- binding ---------------------------------------------------------------------------------------

bool Executor::Load(std::string &error)
{
    return d->load(error);
}

bool Executor::Impl::load(std::string &error)
{
    // One binding per external, by index. On any failure it returns false with bindings partly
    // filled and loaded still false, so RunMain and CallProc refuse to run.
    bindings.assign(prog.externals.size(), Binding{});
    for (size_t i = 0; i < prog.externals.size(); ++i) {
        const ExternalRef &e = prog.externals[i];
        Binding &b = bindings[i];
        b.ref = &e;
        std::string key = upperName(e.name);
        if (!e.declaration.empty()) {
            // A binding registered for this exact declaration takes precedence over the lookup by
            // name below.
            auto own = byDeclaration.find(declarationKey(e.className, e.declaration));
            if (own != byDeclaration.end()) {
                b.fn = &own->second;
                if (!e.className.empty())
                    b.cls = x.FindClass(e.className);
                continue;
            }
        }
        switch (e.role) {
        case ExternalRef::Role::Function: {
            auto it = functions.find(key);
            if (it == functions.end()) {
                error = "Unknown host routine '" + e.name + "': declared but not bound";
                return false;
            }
            b.fn = &it->second;
            break;
        }
        case ExternalRef::Role::Dll:
            if (!bindDll(e, b, error))
                return false;
            break;
        default: {
            RuntimeClass *c = x.FindClass(e.className);
            if (!c) {
                error = "Unknown class '" + e.className + "' at run time";
                return false;
            }
            b.cls = c;
            // TObject's Free, ClassName and ClassNameIs get the codes 1, 2 and 3, which
            // callExternal serves itself without a host function.
            if (c->key == "TOBJECT" && (key == "FREE" || key == "CLASSNAME" || key == "CLASSNAMEIS")) {
                b.builtin = key == "FREE" ? 1 : key == "CLASSNAME" ? 2 : 3;
                break;
            }
            const HostFunction *fn = nullptr;
            // Searches from the class up through its parents, so the nearest registration wins.
            // For property access, a helper whose read or write side is empty does not count.
            for (const RuntimeClass *k = c; k && !fn; k = k->parent) {
                if (e.role == ExternalRef::Role::Constructor) {
                    auto it = k->constructors.find(key);
                    if (it != k->constructors.end())
                        fn = &it->second;
                } else if (e.role == ExternalRef::Role::PropGet || e.role == ExternalRef::Role::PropSet) {
                    auto it = k->properties.find(key);
                    if (it != k->properties.end()) {
                        const HostFunction &f = e.role == ExternalRef::Role::PropGet ? it->second.read : it->second.write;
                        if (f)
                            fn = &f;
                    }
                } else {
                    auto it = k->methods.find(key);
                    if (it != k->methods.end())
                        fn = &it->second;
                }
            }
            if (!fn) {
                const char *what = e.role == ExternalRef::Role::Constructor ? "constructor"
                                   : e.role == ExternalRef::Role::PropGet    ? "property reader"
                                   : e.role == ExternalRef::Role::PropSet    ? "property writer"
                                                                             : "method";
                error = std::string("Unknown ") + what + " '" + e.className + "." + e.name + "' at run time";
                return false;
            }
            b.fn = fn;
            break;
        }
        }
    }
    // Each class the code refers to must exist by name at run time.
    classRefs.assign(prog.classRefs.size(), nullptr);
    for (size_t i = 0; i < prog.classRefs.size(); ++i) {
        classRefs[i] = x.FindClass(prog.classRefs[i]->name);
        if (!classRefs[i]) {
            error = "Unknown class '" + prog.classRefs[i]->name + "' at run time";
            return false;
        }
    }
    loaded = true;
    return true;
}

// ---- errors -----------------------------------------------------------------------------------------

void Executor::Impl::recordError(uint32_t handle, const uint32_t *ip)
{
    // The caller has cleared the error fields. An unknown handle leaves class and text empty and
    // the flag false.
    void *o = nullptr;
    uint32_t id = 0;
    x.m_errorRaised = false;
    if (HandleTable::instance().find(handle, o, id)) {
        const RuntimeClass *c = x.classForId(id);
        x.m_errorClass = c ? QString::fromStdString(c->name) : QStringLiteral("Exception");
        bool isException = false;
        // Only objects of Exception or a descendant carry a message. Any other raised object is
        // reported by its class name and counted as raised by the script.
        for (const RuntimeClass *k = c; k; k = k->parent)
            if (k->key == "EXCEPTION")
                isException = true;
        if (isException) {
            auto *e = static_cast<ExceptionObject *>(o);
            x.m_errorText = QString::fromStdU16String(ansiToWide(e->message));
            x.m_errorRaised = !e->engineError;
        } else {
            x.m_errorText = QStringLiteral("Exception of class ") + x.m_errorClass;
            x.m_errorRaised = true;
        }
    }
    // The position is taken from the offset of ip in the code, when there is an ip.
    if (ip && !prog.code.empty())
        x.m_errorPos = prog.positionOf(static_cast<uint32_t>(ip - prog.code.data()));
}

uint32_t Executor::Impl::exceptionFromError(const ScriptError &e)
{
    return x.newException(e.className, e.message, true);
}

// Unwinds to the innermost handler at or above baseDepth; returns false when none.
bool Executor::Impl::dispatchException(uint32_t handle, size_t baseDepth, uint8_t *&fp, const uint32_t *&ip)
{
    // Handlers whose depth is above the current call count belong to frames that are already gone
    // and are dropped first.
    while (!handlers.empty() && handlers.back().depth > calls.size())
        handlers.pop_back();
    // A handler at or below baseDepth belongs to an outer run. This run unwinds its own frames and
    // lets the caller pass the exception outward.
    if (handlers.empty() || handlers.back().depth <= baseDepth) {
        unwindTo(baseDepth);
        return false;
    }
    HandlerRec h = handlers.back();
    handlers.pop_back();
    unwindTo(h.depth);
    // Exception objects pushed since the handler was installed are freed, all but the one being
    // raised, which becomes the current exception.
    while (excStack.size() > h.excDepth) {
        uint32_t old = excStack.back();
        excStack.pop_back();
        if (old != handle)
            x.FreeObject(old);
    }
    excStack.push_back(handle);
    fp = calls.back().fp;
    // For a handler of kind 1, the frame's continuation slot is set to -1 before control jumps to
    // the handler.
    if (h.kind == 1)
        wr<int32_t>(fp + h.contSlot, -1);
    ip = prog.code.data() + h.handlerPc;
    return true;
}

void Executor::Impl::unwindTo(size_t depth)
{
    // Every frame popped here releases its managed parts, both those listed for a normal exit and
    // those listed for unwinding only. The handlers of popped frames are then dropped.
    while (calls.size() > depth) {
        CallInfo &ci = calls.back();
        const ProcInfo &pi = prog.procs[static_cast<size_t>(ci.proc)];
        for (const ManagedPart &m : pi.finalize)
            finalizeValue(m.type, ci.fp + m.offset);
        for (const ManagedPart &m : pi.finalizeOnUnwind)
            finalizeValue(m.type, ci.fp + m.offset);
        calls.pop_back();
    }
    while (!handlers.empty() && handlers.back().depth > depth)
        handlers.pop_back();
}

// ---- running -----------------------------------------------------------------------------------------

bool Executor::RunMain()
{
    m_errorText.clear();
    m_errorClass.clear();
    m_errorPos = {};
    m_errorRaised = false;
    // Binding must have succeeded first.
    if (!d->loaded) {
        m_errorText = QStringLiteral("The script is not loaded");
        return false;
    }
    const ProcInfo &pi = m_prog->procs[static_cast<size_t>(m_prog->mainProc)];
    uint8_t *fp = d->stackTop();
    // The main frame starts at the current stack top and must fit in the 32 MiB block.
    if (fp + pi.frameSize > d->stack + d->stackSize) {
        m_errorText = QStringLiteral("Stack overflow");
        return false;
    }
    std::memset(fp, 0, pi.frameSize);
    // runLoop runs until the call count falls back to base, that is until the main routine
    // returns.
    size_t base = d->calls.size();
    // Placed after the early returns, so the thread's limit and stop flag change only while code
    // actually runs.
    RunScope runScope(d->memoryLimit, d->stop->requested);
    d->calls.push_back({m_prog->mainProc, fp, nullptr, 0, true});
    try {
        d->runLoop(base);
    } catch (const PendingScriptException &p) {
        // A script exception nobody handled: it is recorded, its object is freed, and the run
        // reports failure.
        d->recordError(p.handle, p.ip);
        FreeObject(p.handle);
        return false;
    } catch (const RunUnwind &u) {
        // Inside a nested run the unwind is passed outward, so that only the outermost run reports
        // it.
        if (base > 0)
            throw;
        d->finishUnwind(u);
        return false;
    }
    return true;
}

void Executor::Stop(std::exception_ptr abort)
{
    // The optional exception is kept with the stop request, and finishUnwind rethrows it to the
    // host once the run has ended.
    d->stop->request(std::move(abort));
}

void CheckStop()
{
    // Does nothing when no executor runs on this thread. When a stop was requested, it throws the
    // unwind that the outermost run turns into EAbort.
    if (t_stopRequested && __builtin_expect(t_stopRequested->load(std::memory_order_relaxed), 0))
        throw RunUnwind{true};
}

bool Executor::StopRequested() const
{
    return d->stop->requested.load(std::memory_order_relaxed);
}

bool Executor::WaitUnlessStopped(int64_t milliseconds)
{
    // The shared copy keeps the stop control alive for the whole wait.
    std::shared_ptr<StopControl> stop = d->stop;
    std::unique_lock<std::mutex> lock(stop->mutex);
    // Negative waits count as 0. Returns true when the full time passed without a stop, and false
    // when a stop was requested, at once if it already had been.
    return !stop->woken.wait_for(lock, std::chrono::milliseconds(std::max<int64_t>(milliseconds, 0)),
                                 [&] { return stop->requested.load(std::memory_order_relaxed); });
}

std::shared_ptr<void> Executor::WakeOnStop(std::function<void()> wake)
{
    std::shared_ptr<StopControl> stop = d->stop;
    uint64_t id = 0;
    bool already = false;
    {
        // The callback is registered under the lock and the stop flag read there too. If a stop
        // was already requested, the callback is called at once, outside the lock.
        std::lock_guard<std::mutex> lock(stop->mutex);
        id = stop->nextWaker++;
        stop->wakers.emplace(id, wake);
        already = stop->requested.load(std::memory_order_relaxed);
    }
    if (already)
        wake();
    // The returned handle owns no object; when its last copy is destroyed, its deleter removes the
    // callback. It also keeps the stop control alive.
    return std::shared_ptr<void>(nullptr, [stop, id](void *) {
        std::lock_guard<std::mutex> lock(stop->mutex);
        stop->wakers.erase(id);
    });
}

void Executor::SetMemoryLimit(int64_t bytes)
{
    // Zero and negative bounds are both stored as 0.
    d->memoryLimit = bytes > 0 ? bytes : 0;
}

int64_t Executor::MemoryLimit() const
{
    return d->memoryLimit;
}

void Executor::Impl::finishUnwind(const RunUnwind &u)
{
    // Every pending exception object is freed, since no handler is left to take it.
    while (!excStack.empty()) {
        x.FreeObject(excStack.back());
        excStack.pop_back();
    }
    x.m_errorPos = u.ip && !prog.code.empty() ? prog.positionOf(static_cast<uint32_t>(u.ip - prog.code.data())) : SourcePos{};
    // An unwind that is not a stop comes from checkReentry, and is reported as a stack overflow
    // not raised by the script.
    if (!u.stop) {
        x.m_errorClass = QStringLiteral("EStackOverflow");
        x.m_errorText = QStringLiteral("Stack overflow");
        x.m_errorRaised = false;
        return;
    }
    x.m_errorClass = QStringLiteral("EAbort");
    x.m_errorText = QStringLiteral("Operation aborted");
    x.m_errorRaised = true;
    // An exception given to Stop reaches the host after the error fields are set.
    if (std::exception_ptr abort = stop->take())
        std::rethrow_exception(abort);
}

namespace {

// The main thread's stack, found without reading the process's memory map as the thread
// library does: the kernel puts the program's file name at the very top of that stack,
// which grows down from there as far as the stack size limit. Below a limit of 128 MB
// nothing else is mapped there (the kernel keeps at least that much free below the stack,
// even for a limit raised after the start); a larger limit or none is left to the thread
// library, which looks for the mapping below. False then, off the main thread, or where
// the frame `here` is not on that stack.
bool mainThreadStack(const char *here, const char *&bottom, size_t &size)
{
    // The process id equals the thread id only on the main thread.
    if (getpid() != gettid())
        return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > (rlim_t{128} << 20))
        return false;
    const char *name = reinterpret_cast<const char *>(getauxval(AT_EXECFN));
    if (!name)
        return false;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // The top is the page boundary at or after the end of the file name plus one pointer. A name
    // at 0x7ffe0000ffe0 of 15 characters ends at 0x7ffe0000fff8, which gives the top
    // 0x7ffe00010000 with 4 KiB pages.
    const uintptr_t end = reinterpret_cast<uintptr_t>(name) + std::strlen(name) + 1 + sizeof(void *);
    const uintptr_t top = (end + page - 1) & ~(page - 1);
    const uintptr_t length = static_cast<uintptr_t>(limit.rlim_cur) & ~(page - 1);
    const uintptr_t at = reinterpret_cast<uintptr_t>(here);
    // The frame must lie below the top and less than one limit below it, otherwise `here` is not
    // on this stack.
    if (at >= top || top - at >= length)
        return false;
    bottom = reinterpret_cast<const char *>(top - length);
    size = length;
    return true;
}

} // namespace

// The lowest native stack address a re-entry may start from: host routines between two
// re-entries need room below it, whatever the thread's stack size.
const char *nativeStackFloor()
{
    // Computed once per thread. Stack bounds that cannot be found give null, and checkReentry then
    // skips the native check.
    thread_local const char *floor = []() -> const char * {
        const char *bottom = nullptr;
        size_t size = 0;
        if (!mainThreadStack(static_cast<const char *>(__builtin_frame_address(0)), bottom, size)) {
            pthread_attr_t attr;
            if (pthread_getattr_np(pthread_self(), &attr) != 0)
                return nullptr;
            void *addr = nullptr;
            int rc = pthread_attr_getstack(&attr, &addr, &size);
            pthread_attr_destroy(&attr);
            if (rc != 0 || !addr)
                return nullptr;
            bottom = static_cast<const char *>(addr);
        }
        // The floor is a quarter of the stack, at least 256 KiB, above the bottom. An 8 MiB stack
        // gives 2 MiB; a 512 KiB stack gives 256 KiB.
        return bottom + std::max<size_t>(size / 4, 256 * 1024);
    }();
    return floor;
}

void Executor::Impl::checkReentry(bool scriptStackFull)
{
    const char *here = static_cast<const char *>(__builtin_frame_address(0));
    const char *floor = nativeStackFloor();
    // The native stack grows down, so a frame below the floor means too little room is left for
    // host routines.
    if (scriptStackFull || calls.size() >= maxDepth || (floor && here < floor)) {
        // With no script call running, no run can catch the unwind, so the host gets the error
        // directly.
        if (calls.empty())
            throw ScriptRuntimeError(QStringLiteral("Stack overflow"));
        throw RunUnwind{false};
    }
}

uint8_t *Executor::Impl::stackTop() const
{
    // The first free byte above the innermost frame, or the start of the stack when nothing runs.
    if (calls.empty())
        return stack;
    const CallInfo &ci = calls.back();
    return ci.fp + prog.procs[static_cast<size_t>(ci.proc)].frameSize;
}

QVariant Executor::CallProc(int proc, QVariantList &args, ReturnKind kind)
{
    m_errorText.clear();
    m_errorClass.clear();
    m_errorRaised = false;
    // A routine index that does not exist, or a script that is not loaded, throws to the host. It
    // does not set the error fields.
    if (!d->loaded || proc < 0 || static_cast<size_t>(proc) >= m_prog->procs.size())
        throw ScriptRuntimeError(QStringLiteral("The script routine does not exist"));
    const ProcInfo &pi = m_prog->procs[static_cast<size_t>(proc)];
    const Signature &sig = *pi.sig;
    uint8_t *fp = d->stackTop();
    // The new frame also starts at the stack top. Overflow of the script stack, the call depth or
    // the native stack throws from here.
    d->checkReentry(fp + pi.frameSize > d->stack + d->stackSize);
    std::memset(fp, 0, pi.frameSize);
    // Arguments the host did not pass take their default value or else zero; var
    // parameters point at scratch cells whose values are handed back afterwards.
    std::vector<std::unique_ptr<uint8_t[]>> cells(sig.params.size());
    for (size_t i = 0; i < sig.params.size(); ++i) {
        const Param &p = sig.params[i];
        // An argument the host passed wins, then the parameter's default, else an invalid QVariant
        // that converts as zero.
        QVariant v = i < static_cast<size_t>(args.size()) ? args[static_cast<qsizetype>(i)]
                     : p.defaultValue                      ? defaultArgument(*p.defaultValue, p.type)
                                                           : QVariant();
        if (p.openArray) {
            // open arrays from the host: a scratch block of elements
            QVariantList list = v.toList();
            size_t n = static_cast<size_t>(list.size());
            // Elements sit in a scratch block of at least 1 byte. The frame gets the pointer and,
            // 8 bytes on, the high index n - 1, so an empty list gives -1.
            cells[i] = std::make_unique<uint8_t[]>(std::max<size_t>(n * p.type->size, 1));
            std::memset(cells[i].get(), 0, std::max<size_t>(n * p.type->size, 1));
            for (size_t k = 0; k < n; ++k)
                valueFromQVariant(*this, p.type, cells[i].get() + k * p.type->size, list[static_cast<qsizetype>(k)], false);
            wr<uint8_t *>(fp + p.offset, cells[i].get());
            wr<int64_t>(fp + p.offset + 8, static_cast<int64_t>(n) - 1);
            continue;
        }
        if (p.byRef) {
            // A var parameter gets a scratch cell of at least 8 bytes, and the frame holds its
            // address.
            cells[i] = std::make_unique<uint8_t[]>(std::max<uint32_t>(p.type->slotSize(), 8));
            std::memset(cells[i].get(), 0, std::max<uint32_t>(p.type->slotSize(), 8));
            valueFromQVariant(*this, p.type, cells[i].get(), v, false);
            wr<uint8_t *>(fp + p.offset, cells[i].get());
        } else {
            valueFromQVariant(*this, p.type, fp + p.offset, v, true);
        }
    }
    size_t base = d->calls.size();
    RunScope runScope(d->memoryLimit, d->stop->requested);
    // On failure only the managed var cells are released; the arguments are not copied back.
    auto releaseCells = [&]() {
        for (size_t i = 0; i < sig.params.size(); ++i)
            if (cells[i] && !sig.params[i].openArray && typeIsManaged(sig.params[i].type))
                finalizeValue(sig.params[i].type, cells[i].get());
    };
    d->calls.push_back({proc, fp, nullptr, 0, true});
    try {
        d->runLoop(base);
    } catch (const PendingScriptException &p) {
        d->recordError(p.handle, p.ip);
        FreeObject(p.handle);
        releaseCells();
        throw CallFailed{};
    } catch (const RunUnwind &u) {
        releaseCells();
        if (base > 0)
            throw;
        d->finishUnwind(u);
        throw CallFailed{};
    }
    QVariant result;
    // The result is copied out before it is finalized in the frame.
    if (sig.result) {
        result = valueToQVariant(*this, sig.result, fp + sig.resultOffset);
        finalizeValue(sig.result, fp + sig.resultOffset);
    }
    for (size_t i = 0; i < sig.params.size(); ++i) {
        const Param &p = sig.params[i];
        if (!cells[i])
            continue;
        // A var argument is copied back only when the host passed it. A value taken from a default
        // has no slot to receive it.
        if (p.byRef && i < static_cast<size_t>(args.size()))
            args[static_cast<qsizetype>(i)] = valueToQVariant(*this, p.type, cells[i].get());
        if (p.openArray) {
            // Managed elements are finalized by the length of the host list, which is empty when
            // the host passed no such argument.
            if (typeIsManaged(p.type)) {
                QVariantList list = (i < static_cast<size_t>(args.size()) ? args[static_cast<qsizetype>(i)] : QVariant()).toList();
                for (qsizetype k = 0; k < list.size(); ++k)
                    finalizeValue(p.type, cells[i].get() + static_cast<size_t>(k) * p.type->size);
            }
        } else if (typeIsManaged(p.type)) {
            finalizeValue(p.type, cells[i].get());
        }
    }
    switch (kind) {
    case ReturnKind::None: return QVariant();
    // Each requested kind converts the result, and an invalid result, as from a procedure, stays
    // invalid.
    case ReturnKind::Boolean: return result.isValid() ? QVariant(result.toBool()) : QVariant();
    case ReturnKind::Integer: return result.isValid() ? QVariant(result.toInt()) : QVariant();
    case ReturnKind::Int64: return result.isValid() ? QVariant(result.toLongLong()) : QVariant();
    case ReturnKind::Float: return result.isValid() ? QVariant(result.toDouble()) : QVariant();
    case ReturnKind::String: return result.isValid() ? QVariant(result.toString()) : QVariant();
    default: return result;
    }
}

// ---- host calls --------------------------------------------------------------------------------------------

void Executor::Impl::callExternal(uint32_t index, uint8_t *args)
{
    const Binding &b = bindings[index];
    const ExternalRef &e = *b.ref;
    const Signature &sig = *e.sig;
    HostCall call(x, args, e);
    // Built-ins take the object handle from the first 4 bytes of the arguments. Free ignores
    // handle 0, and ClassNameIs compares names ignoring case.
    if (b.builtin) {
        uint32_t h = rd<uint32_t>(args);
        if (b.builtin == 1) {
            if (h)
                x.FreeObject(h);
            return;
        }
        ObjectRef self = x.ObjectOf(h);
        if (!self.object)
            raiseError("EAccessViolation", "Access violation: method '" + e.name + "' called on nil");
        std::string cname = self.cls ? self.cls->name : std::string("TObject");
        if (b.builtin == 2)
            call.ReturnStr(QString::fromStdString(cname));
        else
            call.ReturnBool(upperName(call.Ansi(0)) == upperName(cname));
        return;
    }
    // Methods and property helpers need a live object whose class inherits from the bound class,
    // unless that class accepts any object.
    bool hasObject = sig.hasSelf && e.role != ExternalRef::Role::Constructor;
    if (hasObject) {
        uint32_t h = rd<uint32_t>(args);
        ObjectRef self = x.ObjectOf(h);
        if (!self.object)
            raiseError("EAccessViolation", "Access violation: '" + e.className + "." + e.name + "' used on a nil object");
        if (b.cls && self.cls && !b.cls->anyObject && !self.cls->InheritsFrom(b.cls))
            raiseError("EInvalidCast", "Invalid class typecast: a " + self.cls->name + " is no " + b.cls->name);
        call.setSelf(self);
    } else if (e.role == ExternalRef::Role::Constructor) {
        // A constructor's first slot holds a class pointer, which may name a descendant; null
        // falls back to the bound class.
        auto *cls = rd<const RuntimeClass *>(args);
        call.setSelfClass(cls ? cls : b.cls);
    }
    // The previous routine is restored afterwards, so a host routine that re-enters the script and
    // calls another one leaves the outer one current again.
    const ExternalRef *const saved = g_currentCall;
    g_currentCall = &e;
    // Runs on every exit. It re-enables error reporting and releases managed arguments passed by
    // value, which belong to the routine once it is called.
    auto finish = [&]() {
        g_currentCall = saved;
        g_reportHostErrors = true;
        // by-value arguments were given to the routine: release them
        for (const Param &p : sig.params)
            if (!p.byRef && !p.openArray && typeIsManaged(p.type))
                finalizeValue(p.type, args + p.offset);
    };
    try {
        (*b.fn)(call);
    } catch (const RunUnwind &) {
        finish();
        throw;
    } catch (const PendingScriptException &) {
        finish();
        throw;
    } catch (const RaiseObject &) {
        finish();
        throw;
    } catch (const ScriptError &se) {
        // The flag is read before finish resets it to true. A routine that turned reporting off
        // returns normally, with the error swallowed.
        bool report = g_reportHostErrors;
        finish();
        if (!report)
            return;
        throw;
        (void)se;
    } catch (const ScriptException &ex) {
        bool report = g_reportHostErrors;
        finish();
        if (!report)
            return;
        std::string cls = ex.className().toStdString();
        std::string msg = wideToAnsi(ex.message().toStdU16String());
        // The host error prefix is added unless the class is EAbort or the message already starts
        // with it. An unknown class becomes Exception through newException.
        if (upperName(cls) != "EABORT" && msg.rfind(hostErrorPrefix8(), 0) != 0)
            msg = hostErrorPrefix8() + msg;
        throw RaiseObject{x.newException(cls, msg, false)};
    } catch (const std::exception &ex) {
        bool report = g_reportHostErrors;
        finish();
        if (!report)
            return;
        std::string msg = wideToAnsi(QString::fromUtf8(ex.what()).toStdU16String());
        // Any other standard exception becomes an Exception whose message is the prefix followed
        // by the exception's text.
        throw RaiseObject{x.newException("Exception", hostErrorPrefix8() + msg, false)};
    }
    finish();
}

} // namespace pas
