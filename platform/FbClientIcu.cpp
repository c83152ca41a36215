#include "FbClientIcu.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <link.h>

namespace platform {

namespace {

// Set once by EnsureFbClientFindsIcu and never freed: every dlopen of the process reads it.
std::atomic<const QByteArray *> g_icuFolder{nullptr};
std::atomic<int> g_icuLookups{0};

// The two names the engine asks for: "libicuuc.so." and "libicui18n.so." with a version.
bool IsIcuLibraryName(const char *name)
{
    if (std::strchr(name, '/'))
        return false;
    static const char *const prefixes[] = {"libicuuc.so.", "libicui18n.so."};
    for (const char *prefix : prefixes) {
        const size_t length = std::strlen(prefix);
        if (std::strncmp(name, prefix, length) == 0 && name[length] != '\0')
            return true;
    }
    return false;
}

QByteArray FolderOfFile(const char *file)
{
    const char *slash = file ? std::strrchr(file, '/') : nullptr;
    return slash && slash != file ? QByteArray(file, slash - file) : QByteArray();
}

// The folder of the ICU this process has loaded already (Qt's), else empty.
QByteArray LoadedIcuFolder()
{
    QByteArray folder;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const char *name = info->dlpi_name;
            const char *slash = name ? std::strrchr(name, '/') : nullptr;
            if (!slash || std::strncmp(slash + 1, "libicuuc.so.", 12) != 0)
                return 0;
            *static_cast<QByteArray *>(data) = FolderOfFile(name);
            return 1;
        },
        &folder);
    return folder;
}

// The ICU file for a name the engine asked for, looked up in the one folder.
__attribute__((noinline)) void *OpenIcuLibrary(void *(*open)(const char *, int) noexcept, const char *name, int mode,
                                               const QByteArray &folder)
{
    char path[PATH_MAX];
    if (std::snprintf(path, sizeof path, "%s/%s", folder.constData(), name) >= int(sizeof path))
        return open(name, mode);
    g_icuLookups.fetch_add(1, std::memory_order_relaxed);
    return open(path, mode);
}

} // namespace

QByteArray IcuLibraryLookupName(const QByteArray &name, const QByteArray &folder)
{
    if (folder.isEmpty() || !IsIcuLibraryName(name.constData()))
        return name;
    return folder + '/' + name;
}

void EnsureFbClientFindsIcu()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char *libraryPath = std::getenv("LD_LIBRARY_PATH");
        if (libraryPath && *libraryPath)
            return;
        QByteArray folder = LoadedIcuFolder();
        if (folder.isEmpty()) {
            // Debian installs ICU beside the client library. It is found by name: a
            // program that never attaches (whose dlopen still comes here) does not load it.
            Dl_info info{};
            if (void *client = dlsym(RTLD_DEFAULT, "isc_attach_database"); client && dladdr(client, &info))
                folder = FolderOfFile(info.dli_fname);
        }
        if (!folder.isEmpty())
            g_icuFolder.store(new QByteArray(folder), std::memory_order_release);
    });
}

QByteArray FbClientIcuFolder()
{
    const QByteArray *folder = g_icuFolder.load(std::memory_order_acquire);
    return folder ? *folder : QByteArray();
}

int FbClientIcuLookups()
{
    return g_icuLookups.load(std::memory_order_relaxed);
}

} // namespace platform

// Every dlopen of the process comes here first (a definition in the program takes
// precedence over the C library's). Any other name goes on unchanged, as a sibling
// call, so that the C library still sees the original caller (whose run path it
// searches).
extern "C" __attribute__((visibility("default"))) void *dlopen(const char *file, int mode) noexcept
{
    // Declared not to throw, as the C library's is, so that the call can be a sibling call.
    using Open = void *(*)(const char *, int) noexcept;
    static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    const QByteArray *folder = platform::g_icuFolder.load(std::memory_order_acquire);
    if (folder && file && platform::IsIcuLibraryName(file))
        return platform::OpenIcuLibrary(next, file, mode, *folder);
    return next(file, mode);
}
