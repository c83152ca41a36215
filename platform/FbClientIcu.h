#pragma once

#include <QByteArray>

// Where the embedded Firebird engine finds ICU.
//
// The engine has no setting for its ICU: on its first attachment it asks the dynamic
// loader for "libicuuc.so.<version>" under some 470 version spellings (5.2, then 4.19
// down to 4.0, 5.19 down, 6.19 down, ...) until one loads, 72 on Debian 12. Each bare
// name the loader cannot find costs a search of four library folders and a mapping and
// unmapping of the loader's cache (/etc/ld.so.cache), and an unmapping in a process
// with threads interrupts every core that runs one of them: about half of a demo's
// start went there. From the first attachment on, the engine's ICU names are looked up
// in the one folder of the ICU this program already uses (Qt's), so an absent version
// fails at a single file look-up and the installed one is found as before.

namespace platform {

/// Points the engine's ICU look-ups at the folder of the ICU loaded in this process (or,
/// when none is, of the Firebird client library). Call it before the first Firebird call
/// of the process (the data layer does, before each attachment); later calls change
/// nothing. An LD_LIBRARY_PATH set for the process is left to do its work: then nothing
/// is redirected.
void EnsureFbClientFindsIcu();

/// The folder the engine's ICU look-ups go to; empty before EnsureFbClientFindsIcu, or
/// when they are left to the dynamic loader.
QByteArray FbClientIcuFolder();

/// How many look-ups of an ICU library were sent to that folder in this process.
int FbClientIcuLookups();

/// The file the dynamic loader is asked for when a library of this process opens name:
/// folder/name for a bare ICU library name ("libicuuc.so.72", "libicui18n.so.5_2")
/// when folder is not empty, else name as it is.
QByteArray IcuLibraryLookupName(const QByteArray &name, const QByteArray &folder);

} // namespace platform
