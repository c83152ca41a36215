#pragma once
// The data classes under the names scripts know: datasets and their fields (DB), the
// SQL connection, query and transaction, the memory tables and the program's own query;
// TFieldType and TDataSetState as the enumerations of the DB unit.

namespace oyps {

/// Declares the data classes to the catalogue once and offers them to scripts.
void RegisterDBClasses();

} // namespace oyps
