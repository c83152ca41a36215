// Fuzz target: any bytes, read as an executable, answer some version strings or none,
// without reading past the data.
#include "ExeVersionInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const platform::ExeVersionInfo info = platform::ExeVersionInfo::fromData(QByteArrayView(data, qsizetype(size)));
    for (const auto &[name, text] : info.entries()) {
        if (name.size() + text.size() > qsizetype(size))
            __builtin_trap();  // every character comes from the input
    }
    return 0;
}
