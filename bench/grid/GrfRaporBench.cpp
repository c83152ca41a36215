// A graph report over 100,000 invoice rows grouped by month and by weekday, summing the
// amount and counting the notes: as the Firebird grouped query the report sends (the
// rows copied into its memory table), as the memory grouping over the same rows already
// in a memory table, each beside the same GROUP BY statement run by isql-fb (a whole
// process, its start included). Writing the report's definition is not timed.

#include "BenchSupport.h"
#include "FirebirdTestSupport.h"
#include "IniFile.h"
#include "OyAdQuery.h"
#include "OyGenelU.h"
#include "OyGridGrfRapor.h"
#include "OyMemoryData.h"
#include "SqlConnection.h"

#include <QApplication>
#include <QFile>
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

// Our side: the report over source grouped by type, only its preparation timed.
benchsupport::Side ReportSide(Fixture &f, TDataSet *source, int type, bool byQuery)
{
    return [&f, source, type, byQuery](Run &run) {
        auto r = f.Report(source, type);
        run.Time([&] { r->VeriHazirla(); });
        if (byQuery && !r->GroupedByQuery())
            run.Fail("the report did not group in the database");
        if (r->DescDs()->RecordCount() < (type == 7 ? 7 : 2))
            run.Fail("groups missing");
    };
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fixture f;
    const struct
    {
        int type;
        const char *work;
    } types[] = {{2, "group 100,000 invoices by month"}, {7, "group 100,000 invoices by weekday"}};
    const char *const anchor = "isql-fb GROUP BY";
    for (const auto &t : types) {
        const std::string query = "TOyGridGrfRapor, grouped query", memory = "TOyGridGrfRapor, memory grouping";
        if (!f.db.Ok()) {
            benchsupport::Skip(t.work, query, anchor, f.db.Error().toStdString());
            benchsupport::Skip(t.work, memory, anchor, f.db.Error().toStdString());
            continue;
        }
        // isql-fb runs the statement the report sends, from a file.
        const QString statementFile = f.dir.filePath(QStringLiteral("group-%1.sql").arg(t.type));
        {
            auto r = f.Report(&f.query, t.type);
            r->VeriHazirla();
            QFile file(statementFile);
            file.open(QIODevice::WriteOnly);
            file.write((r->LastStatement() + QStringLiteral(";\n")).toUtf8());
        }
        const benchsupport::Side isql = [&](Run &run) {
            benchsupport::RunProcess(run, testsupport::IsqlProgram(),
                                     {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"),
                                      QStringLiteral("UTF8"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                      QStringLiteral("-i"), statementFile, f.db.Path()});
        };
        benchsupport::Compare(t.work, query, ReportSide(f, &f.query, t.type, true), anchor, isql);
        benchsupport::Compare(t.work, memory, ReportSide(f, &f.memory, t.type, false), anchor, isql);
    }
    return benchsupport::ExitCode();
}
