#pragma once
// Private state of the executor, shared by the dispatch loop, the host-call plumbing
// and the standard routines. Not for use outside the engine.

#include "ScriptEngine.h"

#include <atomic>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pas {

// Values in frames and records sit at any alignment: read and written byte-wise.
template <class T> inline T rd(const void *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T> inline void wr(void *p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

/// The object behind every exception that scripts see.
struct ExceptionObject {
    std::string message;      // 8-bit text
    int32_t helpContext = 0;
    bool engineError = false; // raised by the executor itself, not by raise or a host routine
};

struct RaiseObject {
    uint32_t handle;
};

/// A script exception no handler took, on its way out of the dispatch loop.
struct PendingScriptException {
    uint32_t handle;
    const uint32_t *ip;
};

/// CallProc's failure after the error was recorded on the executor.
struct CallFailed {};

/// Ends a whole run, through every re-entry, past the script's own handlers: a stop the
/// host asked for, or re-entry past the depth or native-stack bound. `ip` is where the
/// innermost script was.
struct RunUnwind {
    bool stop;
    const uint32_t *ip = nullptr;
};

/// A host's request to stop the running script, shared by an engine and its executors
/// so that another thread may set it at any time.
struct StopControl {
    std::atomic<bool> requested{false};
    std::mutex mutex;
    std::exception_ptr abort;   // what the host wants thrown instead of the silent abort

    std::condition_variable woken;   // host calls waiting until a stop
    std::map<uint64_t, std::function<void()>> wakers;   // host calls' ways to end a wait early
    uint64_t nextWaker = 0;

    void request(std::exception_ptr hostAbort)
    {
        std::vector<std::function<void()>> toWake;
        {
            std::lock_guard<std::mutex> lock(mutex);
            abort = std::move(hostAbort);
            requested.store(true, std::memory_order_relaxed);
            for (auto &w : wakers)
                toWake.push_back(w.second);
        }
        woken.notify_all();
        for (auto &w : toWake)
            w();
    }
    std::exception_ptr take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        requested.store(false, std::memory_order_relaxed);
        return std::exchange(abort, nullptr);
    }
};

struct Executor::Impl {
    struct Binding {
        const HostFunction *fn = nullptr;
        HostFunction owned;
        const ExternalRef *ref = nullptr;
        const RuntimeClass *cls = nullptr;
        int builtin = 0;
    };
    struct CallInfo {
        int proc;
        uint8_t *fp;
        const uint32_t *retIp;
        uint32_t argOff;
        bool hostEntry;
        uint32_t serial = 0;   // given when an address in the frame is first taken
    };
    struct HandlerRec {
        size_t depth;
        uint32_t handlerPc;
        uint32_t kind;            // 0 except, 1 finally
        uint32_t contSlot;
        size_t excDepth;
    };

    Impl(Executor &owner, Program &program);
    void shutdown();
    void registerBuiltinClasses();
    void initGlobals();
    bool load(std::string &error);
    bool bindDll(const ExternalRef &e, Binding &b, std::string &error);
    void runLoop(size_t baseDepth);
    void callExternal(uint32_t index, uint8_t *args);
    void convert(uint8_t *fp, uint32_t dst, uint32_t src, uint32_t code, uint32_t fromType);
    bool dispatchException(uint32_t handle, size_t baseDepth, uint8_t *&fp, const uint32_t *&ip);
    void unwindTo(size_t depth);
    void recordError(uint32_t handle, const uint32_t *ip);
    uint32_t exceptionFromError(const ScriptError &e);
    uint8_t *stackTop() const;
    /// `p` when it leads to a live variable of the script (or host data bound to one)
    /// that a value of type `u` may be laid over; raises EAccessViolation otherwise.
    uint8_t *checkedAddress(uint8_t *p, const Type *u) const;
    /// An address in the script stack as a pointer value that names the call it belongs
    /// to, so that using it after that call returned is an error; other addresses as they are.
    uint8_t *tagAddress(uint8_t *p);
    /// Checks the bounds of one more entry from the host (depth, script and native stack):
    /// past them a re-entry unwinds the whole run, a first entry is the host's error.
    void checkReentry(bool scriptStackFull);
    /// Ends a run left through RunUnwind at the outermost level: records the error and
    /// throws the host's own abort when it gave one.
    void finishUnwind(const RunUnwind &u);

    Executor &x;
    Program &prog;
    std::unordered_map<std::string, HostFunction> functions;
    // callbacks given with their declaration: overloads of one name keep their own
    // (key: the upper-cased class name, a line break and the declaration text)
    std::unordered_map<std::string, HostFunction> byDeclaration;
    static std::string declarationKey(const std::string &className, const std::string &declaration)
    {
        return upperName(className) + "\n" + declaration;
    }
    std::vector<std::unique_ptr<RuntimeClass>> classes;
    std::unordered_map<std::string, RuntimeClass *> classByKey;
    std::vector<const RuntimeClass *> byClassId;
    std::vector<Binding> bindings;
    std::vector<RuntimeClass *> classRefs;
    uint8_t *stack = nullptr;
    size_t stackSize = 0;
    uint8_t *globals = nullptr;
    std::vector<CallInfo> calls;
    std::vector<HandlerRec> handlers;
    std::vector<uint32_t> excStack;
    const uint32_t *errorIp = nullptr;
    bool loaded = false;
    size_t maxDepth = 100000;
    std::shared_ptr<StopControl> stop = std::make_shared<StopControl>();
    uint32_t nextSerial = 0;
    int64_t memoryLimit = 0;
    std::vector<void *> dllHandles;
    std::vector<FrameVar> globalVars;   // by offset, the global variables in the global area
};

/// The standard routines every script may call without an import: declarations
/// (compile-time half) and bindings (run-time half).
void declareStandardRoutines(Compiler &c);
void bindStandardRoutines(Executor &x);
/// External "dll" routines: UnloadDll and DllGetLastError.
void declareDllRoutines(Compiler &c);
void bindDllRoutines(Executor &x);

} // namespace pas
