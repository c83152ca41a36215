/*
 * Keeps the process-wide translator in one atomic pointer: registering succeeds only for a
 * non-null translator while none is set, and clearing removes only that same translator.
 */
#include "Interfaces.h"

#include <atomic>

namespace {
std::atomic<ITranslate *> g_translator{nullptr};
}

ITranslate *GlobalTranslator()
{
    return g_translator.load();
}

bool SetGlobalTranslator(ITranslate *translator)
{
    ITranslate *expected = nullptr;
    return translator && g_translator.compare_exchange_strong(expected, translator);
}

void ClearGlobalTranslator(ITranslate *translator)
{
    ITranslate *expected = translator;
    g_translator.compare_exchange_strong(expected, nullptr);
}
