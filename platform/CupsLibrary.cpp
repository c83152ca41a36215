/*
 * Binds libcups' functions into one CupsLibrary table on first use. BoundCups opens the library
 * through a function-local LazyLibrary and binds each symbol. Cups keeps the filled table in a
 * static, so binding runs once per process unless it throws.
 */
#include "CupsLibrary.h"

#include "LazyLibrary.h"

namespace platform {

namespace {

CupsLibrary BoundCups()
{
    static LazyLibrary library(QByteArrayLiteral("libcups.so.2"));
    CupsLibrary f;
    library.Bind(f.Server, "cupsServer");
    library.Bind(f.Encryption, "cupsEncryption");
    library.Bind(f.GetNamedDest, "cupsGetNamedDest");
    library.Bind(f.FreeDests, "cupsFreeDests");
    library.Bind(f.AddOption, "cupsAddOption");
    library.Bind(f.FreeOptions, "cupsFreeOptions");
    library.Bind(f.PrintFile2, "cupsPrintFile2");
    library.Bind(f.LastError, "cupsLastError");
    library.Bind(f.HttpConnect2, "httpConnect2");
    library.Bind(f.HttpClose, "httpClose");
    library.Bind(f.IppPort, "ippPort");
    return f;
}

} // namespace

const CupsLibrary &Cups()
{
    // An initialiser that throws leaves the static to the next call.
    static const CupsLibrary functions = BoundCups();
    return functions;
}

} // namespace platform
