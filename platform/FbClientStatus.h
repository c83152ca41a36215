#pragma once

// The client library's status vectors, for the Firebird classes' own sources.

#include "FbClient.h"

#include <ibase.h>

namespace platform::fbstatus {

/// Whether a call of the client failed.
inline bool Failed(const ISC_STATUS *status)
{
    return status[0] == 1 && status[1] != 0;
}

/// The error of a failed call.
inline EFbError StatusError(const ISC_STATUS *status)
{
    return FbStatusError(status);
}

/// Raises the error of a failed call.
inline void Check(const ISC_STATUS *status)
{
    if (Failed(status))
        throw StatusError(status);
}

} // namespace platform::fbstatus
