// The grid demo's database maker, run as the demo itself ("griddemo --data DIR
// --make-database") against a temporary folder; the database is read back with isql-fb.

#include "FirebirdTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs the grid demo program as a child process with its database-making option against a fresh
// temporary data folder, then reads the resulting invoices database back through isql-fb.
// StartMaker starts the program offscreen and hands back its exit code and merged output. Each
// test looks in that output for the "made" or "kept" line of a file and queries the database
// through IsqlValues. A nonzero exit from the maker is reported through FIREBIRD_FIXTURE_FAILED
// instead of a plain assertion, except on the second start in LaterStartKeepsTheDatabase, which
// must succeed once the first has.
struct MakerRun
{
    int exitCode = -1;
    QString output;
};

MakerRun StartMaker(const QString &folder)
{
    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the demo start its Qt application with no display attached.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    demo.setProcessEnvironment(env);
    // Merged channels put standard output and standard error in one stream, so the "made" and
    // "kept" lines are found whichever channel prints them.
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral(GRIDDEMO_PROGRAM), {QStringLiteral("--data"), folder, QStringLiteral("--make-database")});
    MakerRun run;
    // Three minutes at most; a child still running is killed and reaped, and the run keeps
    // exitCode -1 with a fixed message in place of its output.
    if (!demo.waitForFinished(180000)) {
        demo.kill();
        demo.waitForFinished();
        run.output = QStringLiteral("griddemo did not finish");
        return run;
    }
    // A crash or kill reads as -1, so it can never pass for a clean exit with code 0.
    run.exitCode = demo.exitStatus() == QProcess::NormalExit ? demo.exitCode() : -1;
    run.output = QString::fromUtf8(demo.readAll());
    return run;
}

// The values isql-fb prints for a select, one per row and column, in order.
QStringList IsqlValues(const QString &database, const QString &select)
{
    // isql-fb needs the terminating semicolon, so callers write selects without one.
    return testsupport::IsqlValuesOf(database, select + QStringLiteral(";"));
}

struct DemoDatabaseTest : ::testing::Test
{
    QTemporaryDir dir;
    QString folder, database;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The test's own root for isql-fb; the demo makes its own inside the folder.
        if (testsupport::FirebirdMissing().isEmpty())
            ASSERT_FALSE(testsupport::EmbeddedFirebirdRoot().isEmpty());
        // The data folder is not created here; the maker creates it, except in
        // AnUnfinishedDatabaseIsMadeAgain, which makes it first to plant the ".part" file.
        folder = dir.filePath(QStringLiteral("data"));
        database = QDir(folder).filePath(QStringLiteral("invoices.fdb"));
    }
};

TEST_F(DemoDatabaseTest, FirstStartMakesTenThousandInvoices)
{
    const MakerRun run = StartMaker(folder);
    if (run.exitCode != 0)
        FIREBIRD_FIXTURE_FAILED(run.output);
    EXPECT_TRUE(run.output.contains(QStringLiteral("made ") + database)) << run.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral(".part")));

    // The VAT case allows up to a fifth of the amount plus 0.005 for rounding: an amount of 100
    // allows VAT up to 20.005.
    const QStringList v = IsqlValues(database, QStringLiteral(
        "SELECT COUNT(*), COUNT(DISTINCT ID), MIN(ID), MAX(ID), COUNT(DISTINCT CUSTOMER), "
        "SUM(CASE WHEN AMOUNT > 0 AND VAT >= 0 AND VAT <= AMOUNT * 0.2 + 0.005 THEN 1 ELSE 0 END), "
        "MIN(INVOICE_DATE), MAX(INVOICE_DATE) FROM INVOICES"));
    ASSERT_EQ(v.size(), 8) << v.join(u'|').toStdString();
    EXPECT_EQ(v[0], QStringLiteral("10000"));
    EXPECT_EQ(v[1], QStringLiteral("10000"));
    EXPECT_EQ(v[2], QStringLiteral("1"));
    EXPECT_EQ(v[3], QStringLiteral("10000"));
    EXPECT_EQ(v[4], QStringLiteral("26"));
    EXPECT_EQ(v[5], QStringLiteral("10000")) << "amounts positive, VAT within the rates";
    EXPECT_EQ(v[6], QStringLiteral("2025-01-01"));
    EXPECT_EQ(v[7], QStringLiteral("2026-01-01"));
    // Turkish names arrive whole through the UTF-8 connection.
    EXPECT_GT(IsqlValues(database, QStringLiteral("SELECT COUNT(*) FROM INVOICES WHERE CUSTOMER = 'Şimşek Kargo'"))
                  .value(0)
                  .toInt(),
              0);
}

TEST_F(DemoDatabaseTest, LaterStartKeepsTheDatabase)
{
    const MakerRun first = StartMaker(folder);
    if (first.exitCode != 0)
        FIREBIRD_FIXTURE_FAILED(first.output);
    // Row 10001 is added by hand, so a second start that kept the database shows 10001 rows, while
    // one that rebuilt it would show 10000.
    testsupport::RunIsql({QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                          database},
                         QStringLiteral("INSERT INTO INVOICES (ID, INVOICE_DATE, CUSTOMER, AMOUNT, VAT) "
                                        "VALUES (10001, DATE '2026-02-01', 'Elle eklenen', 1, 0);\nCOMMIT;\n"));
    const MakerRun second = StartMaker(folder);
    ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_TRUE(second.output.contains(QStringLiteral("kept ") + database)) << second.output.toStdString();
    // The sample workbook beside it is made once, then kept.
    const QString workbook = QDir(folder).filePath(QStringLiteral("ornek-aktarim.xls"));
    EXPECT_TRUE(first.output.contains(QStringLiteral("made ") + workbook)) << first.output.toStdString();
    EXPECT_TRUE(second.output.contains(QStringLiteral("kept ") + workbook)) << second.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(workbook + QStringLiteral(".part.xls")));
    EXPECT_EQ(IsqlValues(database, QStringLiteral("SELECT COUNT(*) FROM INVOICES")), QStringList{QStringLiteral("10001")});
}

TEST_F(DemoDatabaseTest, AnUnfinishedDatabaseIsMadeAgain)
{
    // A start cut short leaves only the passing name, which the next start replaces.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile part(database + QStringLiteral(".part"));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    // The leftover holds bytes that are no database, so only a maker that replaces it can end with
    // a readable one.
    part.write("not a database");
    part.close();
    const MakerRun run = StartMaker(folder);
    if (run.exitCode != 0)
        FIREBIRD_FIXTURE_FAILED(run.output);
    EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral(".part")));
    // Exactly 10000 rows shows the database was made whole again rather than built on the
    // leftover.
    EXPECT_EQ(IsqlValues(database, QStringLiteral("SELECT COUNT(*) FROM INVOICES")), QStringList{QStringLiteral("10000")});
}

} // namespace
