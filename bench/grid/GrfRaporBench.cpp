// A graph report over 100,000 invoice rows grouped by month and by weekday, summing the
// amount and counting the notes: as the Firebird grouped query the report sends (the
// rows copied into its memory table), as the memory grouping over the same rows already
// in a memory table, each beside the same GROUP BY statement run through Qt's QIBASE
// driver on a connection opened before (every value of its rows read). Both sides run
// in this process on the same embedded database; writing the report's definition is
// not timed.

#include "BenchSupport.h"
#include "FirebirdTestSupport.h"
#include "IniFile.h"
#include "OyAdQuery.h"
#include "OyGenelU.h"
#include "OyGridGrfRapor.h"
#include "OyMemoryData.h"
#include "SqlConnection.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <memory>

using namespace platform;
using benchsupport::Run;

namespace {

constexpr int kRows = 100000;
const char *const kRowsScript = R"(SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= 100000) DO
  BEGIN
    INSERT INTO FATURA VALUES (:I, DATEADD(MINUTE, :I * 37, TIMESTAMP '2024-01-01 00:00:00'),
      MOD(:I, 1000) * 1.5, MOD(:I, 4), 'C' || MOD(:I, 50), IIF(MOD(:I, 3) = 0, NULL, 'n'));
    I = I + 1;
  END
END^
SET TERM ; ^)";

struct Fixture
{
    testsupport::FirebirdTestDatabase db{{QStringLiteral("GrfRaporFixture.sql"), QString::fromLatin1(kRowsScript)}};
    TADConnection connection;
    TOyAdQuery query;
    TOyMemoryData memory;
    TOyGenelCmp genel;
    QTemporaryDir dir;
    QString definitions;

    Fixture()
    {
        if (!db.Ok())
            return;
        connection.SetParams(db.EngineParams());
        connection.Open();
        query.SetConnection(&connection);
        query.SetSQLText(QStringLiteral("SELECT ID, TARIH, TUTAR, ADET, CARI, NOTU FROM FATURA"));
        query.Open();
        memory.CopyFromDataSet(&query);
        definitions = dir.path() + QStringLiteral("/F_Fatura_Grid.ini");
    }

    std::unique_ptr<TOyGridGrfRapor> Report(TDataSet *source, int type)
    {
        TVeri sum, count;
        sum.FieldName = QStringLiteral("TUTAR");
        count.FieldName = QStringLiteral("NOTU");
        count.Islem_Turu = 2;
        IniFile ini(definitions);
        ini.writeString(QString(), QStringLiteral("R"),
                        TOyGridGrfRapor::TanimDegeri(QStringLiteral("R"), QStringLiteral("TARIH"), {sum, count}, type));
        ini.save();
        auto r = std::make_unique<TOyGridGrfRapor>();
        r->GrfShowing = false;
        r->SetComponent(&genel, source, nullptr, definitions);
        r->IniFileYukle(QStringLiteral("R"));
        return r;
    }
};

// The groups a report of type must at least have.
int LeastGroups(int type)
{
    return type == 7 ? 7 : 2;
}

// Our side: the report over source grouped by type, only its preparation timed.
benchsupport::Side ReportSide(Fixture &f, TDataSet *source, int type, bool byQuery)
{
    return [&f, source, type, byQuery](Run &run) {
        auto r = f.Report(source, type);
        run.Time([&] { r->VeriHazirla(); });
        if (byQuery && !r->GroupedByQuery())
            run.Fail("the report did not group in the database");
        if (r->DescDs()->RecordCount() < LeastGroups(type))
            run.Fail("groups missing");
    };
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        Fixture f;
        const struct
        {
            int type;
            const char *work;
        } types[] = {{2, "group 100,000 invoices by month"}, {7, "group 100,000 invoices by weekday"}};
        const char *const anchor = "the same GROUP BY through QIBASE, connection open";
        const std::string query = "TOyGridGrfRapor, grouped query", memory = "TOyGridGrfRapor, memory grouping";
        QString why = f.db.Ok() ? QString() : f.db.Error();
        if (why.isEmpty() && !QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")))
            why = QStringLiteral("Qt's QIBASE driver is not installed (libqt6sql6-ibase)");
        QSqlDatabase qdb;
        if (why.isEmpty()) {
            qdb = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("anchor"));
            qdb.setDatabaseName(f.db.Path());
            qdb.setUserName(QStringLiteral("SYSDBA"));
            qdb.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            if (!qdb.open())
                why = qdb.lastError().text();
        }
        for (const auto &t : types) {
            if (!why.isEmpty()) {
                benchsupport::Skip(t.work, query, anchor, why.toStdString());
                benchsupport::Skip(t.work, memory, anchor, why.toStdString());
                continue;
            }
            // The anchor runs the statement the report sends.
            QString statement;
            {
                auto r = f.Report(&f.query, t.type);
                r->VeriHazirla();
                statement = r->LastStatement();
            }
            const benchsupport::Side qibase = [&qdb, &statement, type = t.type](Run &run) {
                QSqlQuery q(qdb);
                q.setForwardOnly(true);
                if (!q.exec(statement))
                    return run.Fail(q.lastError().text().toStdString());
                int groups = 0;
                while (q.next()) {
                    for (int i = 0; i < q.record().count(); ++i)
                        benchsupport::KeepValue(q.value(i));
                    ++groups;
                }
                if (groups < LeastGroups(type))
                    run.Fail("groups missing");
            };
            benchsupport::Compare(t.work, query, ReportSide(f, &f.query, t.type, true), anchor, qibase);
            benchsupport::Compare(t.work, memory, ReportSide(f, &f.memory, t.type, false), anchor, qibase);
        }
        qdb.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("anchor"));
    return benchsupport::ExitCode();
}
