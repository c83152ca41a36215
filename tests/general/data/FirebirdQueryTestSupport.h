#pragma once

// A family query on the embedded Firebird fixture database (FirebirdTestSupport.h),
// attached through a database with its own default transaction; for tests and
// benchmarks alike (no test framework needed).

#include "FbClient.h"
#include "FirebirdTestSupport.h"
#include "OyIBQuery.h"

#include <QString>

namespace testsupport {

/// Attaches database to the test database, transaction as its default one, and opens it.
inline void OpenWithDefaultTransaction(const FirebirdTestDatabase &db, platform::TFbDatabase &database,
                                       platform::TFbTransaction &transaction)
{
    database.SetDatabaseName(db.Path());
    database.SetParams(db.Params());
    transaction.SetDefaultDatabase(&database);
    database.SetDefaultTransaction(&transaction);
    database.Open();
}

/// A test database attached with its default transaction, and a query of it not yet opened.
struct FirebirdQuery
{
    FirebirdQuery(const FirebirdTestDatabase &db, const QString &select)
    {
        OpenWithDefaultTransaction(db, database, transaction);
        query.SetDatabase(&database);
        query.SetSQLText(select);
    }
    platform::TFbDatabase database;
    platform::TFbTransaction transaction;
    TOyIBQuery query;
};

} // namespace testsupport
