/*
 * Makes, finds and opens the grid demo's embedded Firebird invoice database.
 * PrepareEmbeddedFirebird points the FIREBIRD and FIREBIRD_LOCK environment variables at a root
 * under the data folder, so it must run before the process's first Firebird call. EnsureDatabase
 * hands the database path and Fill to EnsureDatabaseFile. That function fills a ".part" file and
 * renames it only when it is full. Fill passes the schema and a row callback driven by FixedRandom
 * to FillDatabase, which creates the database, runs the schema script and inserts every row in one
 * transaction.
 */
#include "DemoDatabase.h"

#include "FbClient.h"
#include "FbClientScript.h"
#include "TerminationSignals.h"

#include "FirebirdTestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <stdexcept>

using namespace platform;

namespace griddemo {

namespace {

// The list holds 26 names; each row picks one with random.Next(26).
const char *const kCustomers[] = {
    "Akdeniz Gıda A.Ş.",        "Boğaziçi Tekstil Ltd.",   "Çınar Yapı Malzemeleri", "Doğu Lojistik",
    "Ege Zeytincilik",          "Fırat Enerji A.Ş.",       "Güneş Kırtasiye",        "Hisar Otomotiv",
    "Işık Elektrik",            "İpek Yolu Turizm",        "Kardeşler Mobilya",      "Levent Danışmanlık",
    "Marmara Su Ürünleri",      "Nehir Tarım Kooperatifi", "Orman Kereste",          "Öz Anadolu Nakliyat",
    "Pınar Eczanesi",           "Rüzgâr Yazılım",          "Sahil Restoran",         "Şimşek Kargo",
    "Toros Çimento",            "Uludağ Kayak Evi",        "Ünal Matbaacılık",       "Vadi Bahçe Market",
    "Yıldız Bilişim",           "Zirve İnşaat"};

// The text columns sort as Turkish (C Ç … I İ … O Ö … S Ş … U Ü) where the database
// orders them: a collation with the Turkish locale on the engine's Unicode collation.
const QString kSchema = QStringLiteral(
    "CREATE COLLATION UNICODE_TR FOR UTF8 FROM UNICODE 'LOCALE=tr_TR';\n"
    "COMMIT;\n"
    "CREATE TABLE INVOICES (ID INTEGER NOT NULL PRIMARY KEY, INVOICE_DATE DATE NOT NULL, "
    "CUSTOMER VARCHAR(60) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE_TR, AMOUNT NUMERIC(15,2) NOT NULL, VAT NUMERIC(15,2) NOT NULL, "
    "PAID SMALLINT DEFAULT 0 NOT NULL);\n"
    "CREATE INDEX INVOICES_DATE ON INVOICES (INVOICE_DATE);\n"
    "CREATE INDEX INVOICES_CUSTOMER ON INVOICES (CUSTOMER);\n"
    "CREATE INDEX INVOICES_AMOUNT ON INVOICES (AMOUNT);\n");

// Fills the new database at path: the table, then the invoices with a fixed generator
// (the same rows on every machine).
void Fill(const QString &path)
{
    // A fixed seed gives the same rows on every machine. The order of Next calls in the row
    // callback matters just as much: amount, rate, customer, then paid. Reordering them changes
    // every row.
    FixedRandom random(20260212);
    const QDate first(2025, 1, 1);
    const int customers = int(std::size(kCustomers));
    // 0.20 fills three of the five slots, so Next(5) picks a 20% rate three times in five, and 10%
    // or 1% one time in five each.
    const double rates[] = {0.20, 0.20, 0.20, 0.10, 0.01};
    FillDatabase(path, kSchema, QStringLiteral("INVOICES"),
                 {QStringLiteral("ID"), QStringLiteral("INVOICE_DATE"), QStringLiteral("CUSTOMER"),
                  QStringLiteral("AMOUNT"), QStringLiteral("VAT"), QStringLiteral("PAID")},
                 kInvoiceCount, [&](TFbSQL &insert, int id) {
                     // Next(2500000) gives 0 to 2499999; adding 1000 and dividing by 100 spreads
                     // amounts from 10.00 to 25009.99.
                     const double amount = (random.Next(2500000) + 1000) / 100.0;
                     // VAT is rounded to cents, for example 123.45 at 0.20 gives 2469 hundredths,
                     // so 24.69.
                     const double vat = std::round(amount * rates[random.Next(5)] * 100) / 100;
                     insert.SetParam(QStringLiteral("ID"), id);
                     // The dates spread evenly over the year by integer division: id 1 gives 0
                     // days (2025-01-01), id 5000 gives 182, and id 10000 gives 365 (2026-01-01).
                     insert.SetParam(QStringLiteral("INVOICE_DATE"), first.addDays((id * 365) / kInvoiceCount));
                     insert.SetParam(QStringLiteral("CUSTOMER"),
                                     QString::fromUtf8(kCustomers[random.Next(quint32(customers))]));
                     insert.SetParam(QStringLiteral("AMOUNT"), amount);
                     insert.SetParam(QStringLiteral("VAT"), vat);
                     // Next(3) is 0 about one time in three, so roughly a third of the invoices
                     // are unpaid.
                     insert.SetParam(QStringLiteral("PAID"), random.Next(3) == 0 ? 0 : 1);
                 });
}

} // namespace

QString DefaultDataFolder()
{
    // GenericDataLocation has no trailing slash, so the suffix both adds the demo's subfolder and
    // ends the path with "/".
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/nuvato/griddemo/");
}

QString PrepareEmbeddedFirebird(const QString &folder)
{
    // A non-empty answer says why the engine cannot run here and is passed on unchanged.
    const QString missing = testsupport::FirebirdMissing();
    if (!missing.isEmpty())
        return missing;
    const QString root = QDir(folder).filePath(QStringLiteral("firebird"));
    // The root is made before the environment points at it, so a failure leaves the variables
    // untouched.
    if (!testsupport::MakeFirebirdRoot(root, {QStringLiteral("ServerMode = SuperClassic")}))
        return QStringLiteral("cannot make the Firebird root %1").arg(root);
    // These variables affect only this process and only a Firebird client that reads them
    // afterwards, hence the rule to call this first.
    qputenv("FIREBIRD", QFile::encodeName(root));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(root + QStringLiteral("/lock")));
    return QString();
}

QString DatabasePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("invoices.fdb"));
}

QStringList ConnectionParams(const QString &folder)
{
    // The data layer's connection lines name SYSDBA with no password, as FillDatabase does with
    // the client's own parameter keys.
    return {QStringLiteral("DriverId=IB"), QStringLiteral("Database=") + DatabasePath(folder),
            QStringLiteral("User_Name=SYSDBA"), QStringLiteral("CharacterSet=UTF8")};
}

void FillDatabase(const QString &path, const QString &schema, const QString &table, const QStringList &columns,
                  int count, const std::function<void(TFbSQL &insert, int id)> &row)
{
    TFbDatabase db;
    db.SetDatabaseName(path);
    db.SetParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=UTF8")});
    db.CreateDatabase();
    TFbTransaction transaction;
    transaction.SetDefaultDatabase(&db);
    TFbScript script;
    script.SetDatabase(&db);
    script.SetTransaction(&transaction);
    // Each line of the schema is one statement; the COMMIT line in the script makes the collation
    // exist before the table that names it.
    script.SetScript(schema.split(u'\n'));
    script.ExecuteScript();
    // The schema is committed on its own before a new transaction is started for the rows.
    transaction.Commit();

    transaction.StartTransaction();
    TFbSQL insert;
    insert.SetDatabase(&db);
    insert.SetTransaction(&transaction);
    QStringList names;
    // Each parameter takes its column's name, for example columns ID and CUSTOMER give "INSERT
    // INTO INVOICES (ID, CUSTOMER) VALUES (:ID, :CUSTOMER)", so the row callback sets parameters
    // by column name.
    for (const QString &column : columns)
        names << u':' + column;
    insert.SetSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")),
                                                                        names.join(QStringLiteral(", "))));
    // Prepared once and executed count times; ids run from 1 to count inclusive.
    insert.Prepare();
    for (int id = 1; id <= count; ++id) {
        // Told to end: the half-made database is given up (its part file removed).
        if (platform::TerminationRequested())
            throw std::runtime_error("told to end while the database was made");
        // A throw here leaves the rows uncommitted; EnsureDatabaseFile catches it and removes the
        // part file.
        row(insert, id);
        insert.ExecQuery();
    }
    // All rows become visible together with this one commit.
    transaction.Commit();
    db.Close();
}

QString EnsureDatabaseFile(const QString &path, const std::function<void(const QString &part)> &fill, bool *made)
{
    // Cleared first so every early return, including errors, reports that nothing was made.
    if (made)
        *made = false;
    // Any existing file counts as finished; its contents are not checked.
    if (QFileInfo::exists(path))
        return QString();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make the folder %1").arg(folder);
    const QString part = path + QStringLiteral(".part");
    // A part file left by an earlier run that was cut short is removed before filling starts
    // again.
    QFile::remove(part);
    try {
        fill(part);
    } catch (const std::exception &e) {
        QFile::remove(part);
        return QString::fromUtf8(e.what());
    }
    // QFile::rename does not overwrite, so the rename fails if a file appeared at path while this
    // one was filled.
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        return QStringLiteral("cannot rename %1").arg(part);
    }
    if (made)
        *made = true;
    return QString();
}

QString EnsureDatabase(const QString &folder, bool *made)
{
    // Fill matches the fill signature: it receives the part path, not the final one.
    return EnsureDatabaseFile(DatabasePath(folder), Fill, made);
}

} // namespace griddemo
