/*
 * Probes the C library's current case mapping and decimal point and switches LC_CTYPE or
 * LC_NUMERIC only when a probe fails.
 */
#include "NeutralCLocale.h"

#include <QtGlobal>

#include <cctype>
#include <clocale>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

bool PlainAsciiCaseMapping()
{
    // Read through volatile: the compiler folds toupper of a constant by the "C" locale.
    volatile int lower = 'i', upper = 'I';
    return std::toupper(lower) == 'I' && std::tolower(upper) == 'i';
}

bool PlainNumberNotation()
{
    const std::lconv *conv = std::localeconv();
    return std::strcmp(conv->decimal_point, ".") == 0;
}

} // namespace

bool EnsureNeutralCLocale()
{
    // Callers serialise on this mutex, as setlocale changes the whole process.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    bool changed = false;
    if (!PlainAsciiCaseMapping()) {
        // The first locale setlocale accepts wins; the probe then runs again to confirm the
        // mapping.
        for (const char *name : {"C.UTF-8", "C.utf8", "C"})
            if (std::setlocale(LC_CTYPE, name)) {
                changed = true;
                break;
            }
        if (!PlainAsciiCaseMapping())
            qWarning("The C library's case mapping could not be made locale-independent");
    }
    if (!PlainNumberNotation() && std::setlocale(LC_NUMERIC, "C"))
        changed = true;
    return changed;
}

} // namespace platform
