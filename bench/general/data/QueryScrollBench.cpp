// Opening a 100,000-row select and reading every row to the end: through the family's
// query class TOyAdQuery (keeping its rows, and unidirectional) and through our
// Firebird dataset, each beside Qt's QIBASE driver forward-only, on one embedded
// database (aim: TOyAdQuery within 1.5x of QIBASE).

#include "FbClient.h"
#include "FbClientDataSet.h"
#include "OyAdQuery.h"

#include "BenchSupport.h"
#include "FirebirdTestSupport.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <iterator>

using namespace platform;
using benchsupport::Run;

namespace {

constexpr int kRows = 100000;
// The columns are named in this order. ReadToTheEnd finds TUTAR and ADI by name, while the QIBASE
// side reads them by index: 2 for TUTAR and 1 for ADI.
const QString kSelect = QStringLiteral("SELECT ID, ADI, TUTAR, TARIH, ZAMAN FROM SATIR ORDER BY ID");

// Reads every row of a dataset from its first; answers the rows read.
int ReadToTheEnd(TDataSet &ds)
{
    // Expects the dataset open and on its first row. Both fields are looked up once, before the
    // loop. Every ADI in the table is filled, so the count equals the rows read, and the TUTAR sum
    // is passed to KeepValue.
    double sum = 0;
    int rows = 0;
    TField *tutar = ds.FieldByName(QStringLiteral("TUTAR"));
    TField *adi = ds.FieldByName(QStringLiteral("ADI"));
    while (!ds.Eof()) {
        sum += tutar->AsFloat();
        rows += adi->AsString().isEmpty() ? 0 : 1;
        ds.Next();
    }
    benchsupport::KeepValue(sum);
    return rows;
}

// Every row read through a fresh TOyAdQuery on connection.
benchsupport::Side OyAdQuerySide(TADConnection &connection, bool unidirectional)
{
    // The query lives in an inner block, so it is destroyed before the transaction check. A
    // transaction left open is then committed, and the next run starts without it.
    return [&connection, unidirectional](Run &run) {
        int rows = 0;
        {
            TOyAdQuery query;
            query.SetConnection(&connection);
            query.SetUnidirectional(unidirectional);
            query.SetSQLText(kSelect);
            query.Open();
            rows = ReadToTheEnd(query);
        }
        if (rows != kRows)
            run.Fail("not every row was read");
        if (connection.InTransaction())
            connection.Commit();
    };
}

// Every row read through a fresh dataset of ours on database.
benchsupport::Side OurDataSetSide(TFbDatabase &database, TFbTransaction &transaction, bool unidirectional)
{
    // Closes the dataset and commits after each run, so every run opens its select on a new
    // transaction.
    return [&database, &transaction, unidirectional](Run &run) {
        TFbDataSet ds;
        ds.SetDatabase(&database);
        ds.SetUnidirectional(unidirectional);
        ds.SetSQLText(kSelect);
        ds.Open();
        if (ReadToTheEnd(ds) != kRows)
            run.Fail("not every row was read");
        ds.Close();
        transaction.Commit();
    };
}

// The four rows share one anchor. sides[i] below must stay in the same order as rows[i], since
// they are paired by index.
void Compare(const testsupport::FirebirdTestDatabase &db)
{
    const char *const anchor = "QIBASE forward-only";
    const struct
    {
        const char *work, *ours;
    } rows[] = {
        {"read 100,000 rows of a Firebird select", "TOyAdQuery"},
        {"read 100,000 rows of a Firebird select, one way", "TOyAdQuery, unidirectional"},
        {"read 100,000 rows of a Firebird select", "our dataset"},
        {"read 100,000 rows of a Firebird select, one way", "our dataset, unidirectional"},
    };
    // Records the same reason against all four comparisons, so a missing prerequisite still leaves
    // one line per row.
    const auto skipAll = [&](const QString &why) {
        for (const auto &row : rows)
            benchsupport::Skip(row.work, row.ours, anchor, why.toStdString());
    };
    if (!db.Ok())
        return skipAll(db.Error());
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")))
        return skipAll(QStringLiteral("Qt's QIBASE driver is not installed (libqt6sql6-ibase)"));
    // The connection is named so main can remove it after this function returns and qdb is gone.
    QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench"));
    qdb.setDatabaseName(db.Path());
    qdb.setUserName(QStringLiteral("SYSDBA"));
    qdb.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!qdb.open())
        return skipAll(qdb.lastError().text());
    // The anchor reads forward-only, and reads the same two values per row as ReadToTheEnd.
    const benchsupport::Side qibase = [&qdb](Run &run) {
        QSqlQuery q(qdb);
        q.setForwardOnly(true);
        q.exec(kSelect);
        double sum = 0;
        int rows = 0;
        while (q.next()) {
            sum += q.value(2).toDouble();
            rows += q.value(1).toString().isEmpty() ? 0 : 1;
        }
        benchsupport::KeepValue(sum);
        if (rows != kRows)
            run.Fail("not every row was read");
    };

    // Both of our connections are opened once here, so connecting is never timed.
    TADConnection connection;
    connection.SetParams(db.EngineParams());
    connection.Open();
    TFbDatabase database;
    TFbTransaction transaction;
    database.SetDatabaseName(db.Path());
    database.SetParams(db.Params());
    transaction.SetDefaultDatabase(&database);
    database.Open();
    const benchsupport::Side sides[] = {OyAdQuerySide(connection, false), OyAdQuerySide(connection, true),
                                        OurDataSetSide(database, transaction, false),
                                        OurDataSetSide(database, transaction, true)};
    for (size_t i = 0; i < std::size(rows); ++i)
        benchsupport::Compare(rows[i].work, rows[i].ours, sides[i], anchor, qibase);
    qdb.close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    {
        // Fills SATIR with kRows rows in one EXECUTE BLOCK. SET TERM switches the statement end to
        // ^ so the block's own semicolons stay inside it.
        const testsupport::FirebirdTestDatabase db(
            {QStringLiteral("CREATE TABLE SATIR (ID INTEGER NOT NULL PRIMARY KEY, ADI VARCHAR(40), TUTAR NUMERIC(15,2), "
                            "TARIH DATE, ZAMAN TIMESTAMP);\nSET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                            "WHILE (I <= %1) DO BEGIN INSERT INTO SATIR VALUES (:I, 'Satır numarası ' || :I, :I * 1.25, "
                            "DATEADD(MOD(:I, 3000) DAY TO DATE '2020-01-01'), CURRENT_TIMESTAMP); I = I + 1; END END^\n"
                            "SET TERM ; ^")
                 .arg(kRows)});
        Compare(db);
    }
    // Called only after the block has ended and no QSqlDatabase handle on "bench" remains.
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return benchsupport::ExitCode();
}
