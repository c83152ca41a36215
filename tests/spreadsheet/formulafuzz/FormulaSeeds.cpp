// Writes the seed inputs of the formula fuzz target into the folder given:
//   FormulaSeeds <folder>
// each seed formula once as text and once compiled (plain and as a shared formula).

#include "FormulaFuzzSupport.h"
#include "TXLSFormulaParser.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: FormulaSeeds <folder>\n");
        return 64;
    }
    SetXLSListSeparator(',');
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    TXLSLinkTable linkTable;
    formulafuzz::FillLinkTable(linkTable);
    TXLSFormulaParser compiler(linkTable);
    int n = 0;
    auto write = [&folder, &n](const QByteArray &input) {
        QFile file(folder.filePath(QStringLiteral("seed-%1").arg(++n, 3, 10, QLatin1Char('0'))));
        return file.open(QIODevice::WriteOnly) && file.write(input) == input.size();
    };
    for (const char *formula : formulafuzz::seedFormulas) {
        bool ok = write(formulafuzz::Input(formulafuzz::modeCompile, 4, 2, formula));
        ok = ok && write(formulafuzz::Input(0, 4, 2, compiler.Parse(QString::fromUtf8(formula))));
        ok = ok && write(formulafuzz::Input(formulafuzz::modeShared, 4, 2,
                                            compiler.ParseForSharedFormula(QString::fromUtf8(formula), 4, 2)));
        if (!ok) {
            std::fprintf(stderr, "FormulaSeeds: can't write into %s\n", argv[1]);
            return 1;
        }
    }
    return 0;
}
