// 100,000 formulas of a sheet (references, functions, strings, other sheets and names)
// compiled to parsed-expression bytes, beside python3-xlwt's formula compiler on the
// same texts (its own clock inside the process; xlwt knows no defined names, so there
// the names stand as the cells they name). Each run of ours also decodes the bytes back
// and checks that every formula reads as its text (not timed).

#include "TPtgParser.h"
#include "TXLSFormulaParser.h"
#include "XLSLinkTable.h"
#include "XLSStrings.h"

#include "BenchSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace {

using benchsupport::Run;

constexpr int formulaCount = 100000;

// Formulas as a sheet of accounts has them: %1 is a row, %2 another. They are
// written as the decoder writes them back, as spreadsheets show formulas: a sheet
// name in apostrophes only where it needs them ("Sheet 3", not Sheet2).
const char *const templates[] = {
    "SUM(A%1:F%1)*1.18",
    "IF(B%1>0,C%1/B%1,0)",
    "ROUND(AVERAGE($D$2:$D$%2),2)+Sheet2!E%1",
    "VLOOKUP(A%1,'Sheet 3'!$A$1:$C$500,3,FALSE)",
    "CONCATENATE(\"No \",A%1,\" - \",UPPER(LEFT(B%1,3)))",
    "IF(AND(C%1>=10,D%1<>\"\"),MAX(C%1,D%1)-MIN(E%1:G%1),-1)",
    "Rates*G%1+Total/COUNT(A1:A%2)",
    "-(H%1+I%1)&\"TL\"",
};

std::vector<QString> MakeFormulas()
{
    std::vector<QString> formulas;
    formulas.reserve(formulaCount);
    for (int i = 0; i < formulaCount; ++i) {
        const int row = i % 60000 + 1;
        formulas.push_back(QString::fromLatin1(templates[i % std::size(templates)])
                               .replace(QLatin1String("%1"), QString::number(row))
                               .replace(QLatin1String("%2"), QString::number(row + 7)));
    }
    return formulas;
}

// Compiles every formula (timed), decodes every one back and counts those that read as
// their text.
void CompileAndCheck(Run &run, const std::vector<QString> &formulas)
{
    TXLSLinkTable linkTable;
    for (const char *sheet : {"Sheet1", "Sheet2", "Sheet 3"})
        linkTable.LocalDocument()->AddSheetName(QString::fromLatin1(sheet));
    TRangeRects area;
    area.AddRect(0, 99, 0, 0);
    linkTable.LocalDocument()->AddName(QStringLiteral("Total"), &area, binNoName, 0);
    linkTable.LocalDocument()->AddName(QStringLiteral("Rates"), &area, binNoName, 1);
    TXLSFormulaParser compiler(linkTable);
    TPtgParser decoder(linkTable);

    std::vector<QByteArray> compiled;
    compiled.reserve(formulas.size());
    run.Time([&] {
        for (const QString &formula : formulas)
            compiled.push_back(compiler.Parse(formula));
    });
    qsizetype same = 0;
    QString firstDifferent;
    for (size_t i = 0; i < compiled.size(); ++i) {
        decoder.Parse(0, 0, 0, 0, compiled[i]);
        if (decoder.Expression() == formulas[i])
            ++same;
        else if (firstDifferent.isEmpty())
            firstDifferent = formulas[i] + QStringLiteral(" decodes as ") + decoder.Expression();
    }
    if (same != formulaCount)
        run.Fail(std::to_string(formulaCount - same) + " formulas did not decode to their text, e.g. "
                 + firstDifferent.toStdString());
}

const char *const kXlwtScript = R"PY(
import sys, time, xlwt
texts = open(sys.argv[1], encoding="utf-8").read().split("\n")
start = time.perf_counter()
for text in texts:
    xlwt.Formula(text)
print("%.6f" % (time.perf_counter() - start))
)PY";

} // namespace

int main()
{
    SetXLSListSeparator(',');
    const std::vector<QString> formulas = MakeFormulas();
    const char *const work = "compile 100,000 formulas";
    const char *const ours = "TXLSFormulaParser", *const anchor = "python3-xlwt xlwt.Formula";
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(python)) {
        benchsupport::Skip(work, ours, anchor, "/usr/bin/python3 is not installed");
        return 0;
    }
    QTemporaryDir dir;
    const QString texts = dir.filePath(QStringLiteral("formulas.txt"));
    {
        QStringList lines;
        for (const QString &formula : formulas)
            lines << QString(formula).replace(QLatin1String("Rates"), QLatin1String("$A$1"))
                         .replace(QLatin1String("Total"), QLatin1String("$A$2"));
        QFile file(texts);
        file.open(QIODevice::WriteOnly);
        file.write(lines.join(u'\n').toUtf8());
    }
    benchsupport::Compare(
        work, ours, [&](Run &run) { CompileAndCheck(run, formulas); }, anchor,
        [&](Run &run) {
            benchsupport::RunSelfTimedProcess(run, python, {QStringLiteral("-c"), QString::fromUtf8(kXlwtScript), texts});
        });
    return benchsupport::ExitCode();
}
