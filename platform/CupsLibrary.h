#pragma once

#include <cups/cups.h>

// The functions of libcups that printing uses, from the library opened on their first
// use (LazyLibrary): a program that prints nothing never loads libcups and the 19
// libraries it needs. cups/cups.h serves for its types and constants only; its
// functions are called through Cups().

namespace platform {

/// libcups' functions, each named after the library's own without "cups" (the http and
/// ipp ones with their prefix capitalised).
struct CupsLibrary
{
    decltype(&cupsServer) Server = nullptr;
    decltype(&cupsEncryption) Encryption = nullptr;
    decltype(&cupsGetNamedDest) GetNamedDest = nullptr;
    decltype(&cupsFreeDests) FreeDests = nullptr;
    decltype(&cupsAddOption) AddOption = nullptr;
    decltype(&cupsFreeOptions) FreeOptions = nullptr;
    decltype(&cupsPrintFile2) PrintFile2 = nullptr;
    decltype(&cupsLastError) LastError = nullptr;
    decltype(&httpConnect2) HttpConnect2 = nullptr;
    decltype(&httpClose) HttpClose = nullptr;
    decltype(&ippPort) IppPort = nullptr;
};

/// libcups' functions, the library opened by the first call (thread-safe). Throws
/// LazyLibraryError naming libcups, or the function missing from it, when the library
/// cannot serve; a later call asks again, but a library that could not be opened is
/// not opened again.
const CupsLibrary &Cups();

} // namespace platform
