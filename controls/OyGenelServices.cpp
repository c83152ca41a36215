/*
 * Keeps one process-wide services pointer in an atomic: the first constructed implementer claims
 * it, and only that same object clears it when destroyed.
 */
#include "OyGenelServices.h"

#include <atomic>

namespace {
std::atomic<IOyGenelServices *> g_services{nullptr};
}

IOyGenelServices::IOyGenelServices()
{
    IOyGenelServices *expected = nullptr;
    g_services.compare_exchange_strong(expected, this);
}

IOyGenelServices::~IOyGenelServices()
{
    IOyGenelServices *expected = this;
    g_services.compare_exchange_strong(expected, nullptr);
}

IOyGenelServices *OyGenelServices()
{
    return g_services.load();
}
