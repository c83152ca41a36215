#pragma once

#include <QString>

// The build version of a Firebird client library ("3.0.11.33637"), read from the build
// string the library carries ("LI-V3.0.11.33637 Firebird 3.0"). The client API's own
// version call answers an old compatibility number instead.

namespace platform {

/// The build version in the client library file libraryFile; empty when the file
/// cannot be read or holds no build string.
QString FbClientLibraryVersionOf(const QString &libraryFile);

/// The file of the client library this process uses.
QString FbClientLibraryFile();

/// The build version of the client library this process uses; empty when unknown.
QString FbClientLibraryVersion();

} // namespace platform
