/*
 * Makes and locates the demo's order database. Fill creates the ORDERS table with a Turkish
 * collation on its text columns and inserts kOrderCount rows drawn from a seeded generator.
 * EnsureDatabase passes Fill to the shared helper, which runs it only when it makes the file. The
 * path and connection helpers all derive from the folder, so the same orders.fdb is checked,
 * filled and connected to.
 */
#include "OrderDatabase.h"

#include "DemoDatabase.h"

#include "FbClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <iterator>

using namespace platform;

namespace listformdemo {

namespace {

// Customer and city are picked by a draw of Next(n) used as an index into these n-entry tables;
// the form's city filter lists the same six cities.
const char *const kCustomers[] = {"Akdeniz Gıda A.Ş.", "Boğaziçi Tekstil Ltd.", "Çınar Yapı Malzemeleri",
                                  "Doğu Lojistik",     "Ege Zeytincilik",       "Güneş Kırtasiye",
                                  "Işık Elektrik",     "Kardeşler Mobilya",     "Öz Anadolu Nakliyat",
                                  "Şimşek Kargo",      "Uludağ Kayak Evi",      "Zirve İnşaat"};
const char *const kCities[] = {"Adana", "Ankara", "Bursa", "İstanbul", "İzmir", "Trabzon"};

// The text columns sort as Turkish where the database orders them (see griddemo's).
const QString kSchema = QStringLiteral(
    "CREATE COLLATION UNICODE_TR FOR UTF8 FROM UNICODE 'LOCALE=tr_TR';\n"
    "COMMIT;\n"
    "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, ORDER_TIME TIMESTAMP NOT NULL, "
    "CUSTOMER VARCHAR(60) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE_TR, "
    "CITY VARCHAR(20) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE_TR, QUANTITY INTEGER NOT NULL, "
    "AMOUNT DOUBLE PRECISION NOT NULL, PAID SMALLINT DEFAULT 0 NOT NULL);\n"
    "CREATE INDEX ORDERS_TIME ON ORDERS (ORDER_TIME);\n"
    "CREATE INDEX ORDERS_CUSTOMER ON ORDERS (CUSTOMER);\n");

// The table, then the orders from a fixed generator: the same rows on every machine.
void Fill(const QString &path)
{
    // The fixed seed makes the draws, and so every row, repeat from one start to the next.
    griddemo::FixedRandom random(20261212);
    const QDateTime first(QDate(2026, 1, 1), QTime(8, 0));
    // The row callback gets each id. The day offset is id * 360 / kOrderCount with integer
    // division, so with 2000 orders ids up to 5 fall on the first day and id 1000 on day 180. A
    // minute draw is then added to the start time, so a draw of 90 adds 90 minutes.
    griddemo::FillDatabase(
        path, kSchema, QStringLiteral("ORDERS"),
        {QStringLiteral("ID"), QStringLiteral("ORDER_TIME"), QStringLiteral("CUSTOMER"), QStringLiteral("CITY"),
         QStringLiteral("QUANTITY"), QStringLiteral("AMOUNT"), QStringLiteral("PAID")},
        kOrderCount, [&](TFbSQL &insert, int id) {
            // Orders in working hours, a few a day through the year.
            const QDateTime at = first.addDays((id * 360) / kOrderCount).addSecs(qint64(random.Next(10 * 60)) * 60);
            insert.SetParam(QStringLiteral("ID"), id);
            insert.SetParam(QStringLiteral("ORDER_TIME"), at);
            insert.SetParam(QStringLiteral("CUSTOMER"),
                            QString::fromUtf8(kCustomers[random.Next(quint32(std::size(kCustomers)))]));
            insert.SetParam(QStringLiteral("CITY"), QString::fromUtf8(kCities[random.Next(quint32(std::size(kCities)))]));
            insert.SetParam(QStringLiteral("QUANTITY"), int(random.Next(50)) + 1);
            // Drawn in hundredths: a draw of 0 gives 5.00 and a draw of 100 gives 6.00.
            insert.SetParam(QStringLiteral("AMOUNT"), (random.Next(500000) + 500) / 100.0);
            // PAID is 0 for one of Next(3)'s three results and 1 otherwise, so it only holds 0 or
            // 1; the summary's SUM(1 - O.PAID) counts unpaid orders on that basis.
            insert.SetParam(QStringLiteral("PAID"), random.Next(3) == 0 ? 0 : 1);
        });
}

} // namespace

// Appends the demo's own subfolder, ending in a slash, to the platform's writable generic data
// folder.
QString DefaultDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/nuvato/listformdemo/");
}

QString DatabasePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("orders.fdb"));
}

// Database names the same file that DatabasePath answers, and CharacterSet=UTF8 matches the UTF8
// text columns of the schema.
QStringList ConnectionParams(const QString &folder)
{
    return {QStringLiteral("DriverId=IB"), QStringLiteral("Database=") + DatabasePath(folder),
            QStringLiteral("User_Name=SYSDBA"), QStringLiteral("CharacterSet=UTF8")};
}

// The made flag and the error text come straight from the helper.
QString EnsureDatabase(const QString &folder, bool *made)
{
    return griddemo::EnsureDatabaseFile(DatabasePath(folder), Fill, made);
}

} // namespace listformdemo
