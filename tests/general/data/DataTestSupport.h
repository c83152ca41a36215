#pragma once

// Fixtures of the data-layer tests on the embedded Firebird fixture database
// (FirebirdTestSupport.h): a fresh database per test with a connection open on it,
// and the same with a family query on that connection. A test skips with the reason
// when Firebird is not installed.

#include "AppTestSupport.h"
#include "FirebirdTestSupport.h"
#include "OyAdQuery.h"
#include "SqlConnection.h"

#include <gtest/gtest.h>

namespace testsupport {

/// A fixture database and a connection of class TConnection open on it.
template <class TConnection = platform::TADConnection>
class FirebirdConnectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Application();
        if (!db.Ok())
            FIREBIRD_FIXTURE_FAILED(db.Error());
        connection.SetParams(db.EngineParams());
        connection.Open();
    }

    FirebirdTestDatabase db;
    TConnection connection;
};

/// The same with a TOyAdQuery on the connection.
template <class TConnection = platform::TADConnection>
class FirebirdQueryTest : public FirebirdConnectionTest<TConnection>
{
protected:
    void SetUp() override
    {
        FirebirdConnectionTest<TConnection>::SetUp();
        query.SetConnection(&this->connection);
    }

    TOyAdQuery query;
};

} // namespace testsupport
