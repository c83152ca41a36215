// Workbooks our writer did not make (LibreOffice, xlwt, the samples other readers
// ship) are opened and saved again; xlrd and LibreOffice must see the same workbook
// in the copy as in the original.

#include "TXLSFile.h"
#include "TWorkbook.h"
#include "TXLSReader.h"

#include "CFileTestSupport.h"
#include "FormulaTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// A flat OpenDocument workbook with what a round trip must keep: formulas on other
// sheets and through names, global and sheet-level names, print titles, error
// values, 1904 dates, elapsed times, headers and footers, a protected sheet.
const char *const corpusFods = R"FODS(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:date-style style:name="N1"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
 <number:time-style style:name="N2" number:truncate-on-overflow="false"><number:hours/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
 <number:number-style style:name="N3"><number:number number:decimal-places="3" number:min-integer-digits="1"/></number:number-style>
 <style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N1"/>
 <style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N2"/>
 <style:style style:name="ce3" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N3"/>
 <style:page-layout style:name="pm1"/>
</office:automatic-styles>
<office:master-styles>
 <style:master-page style:name="Default" style:page-layout-name="pm1">
  <style:header><style:region-left><text:p>Left head</text:p></style:region-left><style:region-center><text:p>Middle head</text:p></style:region-center></style:header>
  <style:footer><style:region-right><text:p>Right foot</text:p></style:region-right></style:footer>
 </style:master-page>
</office:master-styles>
<office:body><office:spreadsheet>
<table:calculation-settings><table:null-date table:date-value="1904-01-01"/></table:calculation-settings>
<table:table table:name="Data" table:protected="true">
 <table:table-column table:number-columns-repeated="6"/>
 <table:table-header-rows>
 <table:table-row><table:table-cell office:value-type="float" office:value="1"/><table:table-cell table:style-name="ce3" office:value-type="float" office:value="0.999"/><table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="2024-02-29"/><table:table-cell table:style-name="ce2" office:value-type="float" office:value="0"/><table:table-cell table:formula="of:=1/0"/><table:table-cell office:value-type="string"><text:p>çğış text</text:p></table:table-cell></table:table-row>
 </table:table-header-rows>
 <table:table-row><table:table-cell office:value-type="float" office:value="2"/><table:table-cell office:value-type="float" office:value="0.1"/><table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="1904-01-02"/><table:table-cell table:style-name="ce2" office:value-type="float" office:value="0.5"/><table:table-cell table:formula="of:=NA()"/></table:table-row>
 <table:table-row><table:table-cell office:value-type="float" office:value="3"/><table:table-cell office:value-type="float" office:value="1E+300"/><table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="1999-12-31"/><table:table-cell table:style-name="ce2" office:value-type="float" office:value="1.5"/><table:table-cell table:formula="of:=[.A1]+&quot;x&quot;"/></table:table-row>
 <table:table-row><table:table-cell office:value-type="float" office:value="4"/><table:table-cell table:formula="of:=[.A1]*2"/><table:table-cell table:formula="of:=[.A1]*2"/><table:table-cell table:style-name="ce2" office:value-type="float" office:value="60.5"/></table:table-row>
 <table:table-row><table:table-cell table:formula="of:=[.A1]+[.A2]"/><table:table-cell table:formula="of:=[.B1]+[.B2]"/><table:table-cell table:formula="of:=[.C1]+[.C2]"/></table:table-row>
 <table:table-row><table:table-cell table:formula="of:=[.A2]+[.A3]"/><table:table-cell table:formula="of:=[.B2]+[.B3]"/><table:table-cell table:formula="of:=[.C2]+[.C3]"/></table:table-row>
 <table:named-expressions><table:named-range table:name="LocalRange" table:base-cell-address="$Data.$A$1" table:cell-range-address="$Data.$A$1:.$A$2"/></table:named-expressions>
</table:table>
<table:table table:name="Other Sheet">
 <table:table-row><table:table-cell office:value-type="float" office:value="10"/><table:table-cell table:formula="of:=SUM(LocalRange)"/></table:table-row>
 <table:named-expressions><table:named-range table:name="LocalRange" table:base-cell-address="$'Other Sheet'.$A$1" table:cell-range-address="$'Other Sheet'.$A$1:.$B$1"/></table:named-expressions>
</table:table>
<table:table table:name="Calc">
 <table:table-column/>
 <table:table-header-columns><table:table-column table:number-columns-repeated="2"/></table:table-header-columns>
 <table:table-column table:number-columns-repeated="2"/>
 <table:table-row><table:table-cell table:formula="of:=[Data.A2]*2"/><table:table-cell table:formula="of:=SUM([Data.A1:.A3])"/><table:table-cell table:formula="of:=SUM(myrange)"/><table:table-cell table:formula="of:=['Other Sheet'.A1]+1"/><table:table-cell table:formula="of:=2^3"/></table:table-row>
 <table:table-row><table:table-cell table:formula="of:=LOG(100;10)"/><table:table-cell table:formula="of:=TRUE()"/><table:table-cell table:formula="of:=DATEDIF([Data.C2];[Data.C1];&quot;d&quot;)"/><table:table-cell table:formula="of:=IF([Data.A1]&gt;0;&quot;yes&quot;;&quot;no&quot;)"/><table:table-cell table:formula="of:=ISERROR([Data.E1])"/></table:table-row>
</table:table>
<table:named-expressions><table:named-range table:name="myrange" table:base-cell-address="$Data.$A$1" table:cell-range-address="$Data.$A$1:.$A$3"/></table:named-expressions>
</office:spreadsheet></office:body></office:document>
)FODS";

// xlwt's own workbook: formulas across sheets, dates, a protected sheet.
const char *const xlwtScript = R"PY(
import sys, datetime, xlwt
wb = xlwt.Workbook()
a = wb.add_sheet("First")
b = wb.add_sheet("Second Sheet")
dates = xlwt.easyxf(num_format_str="yyyy-mm-dd")
elapsed = xlwt.easyxf(num_format_str="[h]:mm:ss")
for r in range(5):
    a.write(r, 0, r * 0.1)
    a.write(r, 1, datetime.date(2000 + r, 2, 28), dates)
    a.write(r, 2, r + 0.25, elapsed)
    b.write(r, 0, "text %d" % r)
b.write(0, 1, xlwt.Formula("First!A2*2"))
b.write(1, 1, xlwt.Formula("SUM(First!A1:A5)"))
b.write(2, 1, xlwt.Formula("ROUND(First!A3, 1)+LEN(A1)"))
b.write(3, 1, True)
b.header_str = b"&LLeft&CCentre"
b.footer_str = b"Page &P"
b.protect = True
b.password = "secret"
wb.save(sys.argv[1])
)PY";

// What xlrd sees in a file: per sheet its name and cells (kind, value or calendar
// date, number format), and the names with their scope and definition.
const char *const xlrdDump = R"PY(
import re, sys, json, xlrd
out = {}
for path in sys.argv[1:]:
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        cells = []
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype in (0, 6): # empty, or blank with a format only
                    continue
                fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str or ""
                if cell.ctype == 3 and re.search(r"\[(h+|m+|s+)\]", fmt, re.I):
                    value = repr(cell.value) # a span of time: no calendar date in either system
                elif cell.ctype == 3:
                    try:
                        value = list(xlrd.xldate_as_tuple(cell.value, book.datemode))
                    except xlrd.xldate.XLDateError:
                        value = repr(cell.value) # a time span past a day: no calendar date
                elif cell.ctype == 2:
                    value = repr(cell.value)
                else:
                    value = cell.value
                cells.append([r, c, cell.ctype, value, fmt])
        sheets.append({"name": sheet.name, "cells": cells})
    names = []
    for name in book.name_obj_list:
        text = getattr(name.result, "text", "") if name.result is not None else ""
        names.append([name.name, name.scope, text])
    out[path] = {"sheets": sheets, "names": sorted(names)}
json.dump(out, sys.stdout)
)PY";

// row, column -> kind, value, number format, as compact JSON
std::map<std::pair<int, int>, std::string> CellsByPosition(const QJsonObject &sheet)
{
    // Cells are keyed by (row, column), so two sheets compare cell by cell whatever order the dump
    // listed them in. Kind, value and format are joined into one compact JSON string so that a
    // single EXPECT_EQ compares all three. For example, the dump entry [3, 0, 1, "x", ""] becomes
    // key (3, 0) with the value [1,"x",""].
    std::map<std::pair<int, int>, std::string> cells;
    for (const QJsonValue &cell : sheet[QStringLiteral("cells")].toArray()) {
        const QJsonArray fields = cell.toArray();
        // A later entry at the same position would replace an earlier one; the xlrd dump lists
        // each position of a sheet only once.
        cells[{fields[0].toInt(), fields[1].toInt()}] =
            QJsonDocument(QJsonArray{fields[2], fields[3], fields[4]}).toJson(QJsonDocument::Compact).toStdString();
    }
    return cells;
}

// Counts every record of a workbook by its record number, so that two files can be compared on how
// many records of one kind each holds. A number that never occurs gets no entry.
std::map<quint16, int> RecordCounts(const QString &path)
{
    std::map<quint16, int> counts;
    for (const formulatest::BiffRecord &record : formulatest::ReadWorkbookRecords(path))
        ++counts[record.num];
    return counts;
}

// The .xls samples of a Debian package of another reader, fetched once into the
// build folder (never into the source tree); none when apt can't fetch it.
QStringList DebianSamples(const QString &package, const QString &folder)
{
    // All samples of one package share this folder under XLS_SAMPLES_DIR. The unpacked subfolder
    // shows that the package was already fetched and extracted, so later runs skip apt-get.
    const QString root = QStringLiteral(XLS_SAMPLES_DIR) + u'/' + package;
    if (!QDir(root + QStringLiteral("/unpacked")).exists()) {
        QDir().mkpath(root);
        // The folder and the package are passed as the shell's $0 and $1 instead of being pasted
        // into the command text, so the shell does not parse spaces or quotes in either.
        const cfiletest::ProcessResult download = cfiletest::RunProgram(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && apt-get download \"$1\""), root, package});
        const QStringList debs = QDir(root).entryList({QStringLiteral("*.deb")});
        // Returning here, before unpacked exists, leaves nothing that marks the package as
        // fetched, so the next run tries apt-get again.
        if (!download.finished || debs.isEmpty())
            return {};
        // dpkg-deb -x writes the package's files under unpacked with their installed paths, which
        // is why callers pass folders such as usr/share/doc/... .
        cfiletest::RunProgram(QStringLiteral("dpkg-deb"),
                              {QStringLiteral("-x"), root + u'/' + debs.first(), root + QStringLiteral("/unpacked")});
    }
    QStringList files;
    // Subfolders are searched too, and a folder that does not exist yields no files.
    QDirIterator it(root + QStringLiteral("/unpacked/") + folder, {QStringLiteral("*.xls")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // Sorting keeps the order of the samples, and so the copyN name each one maps to, the same
    // from run to run.
    files.sort();
    return files;
}

// The test runs in four steps: it makes two workbooks and gathers the samples, opens and saves
// each file with TXLSFile, dumps originals and copies in one xlrd run, and exports both sides
// through LibreOffice. Each original and its copy are then compared on sheet names, cells, names,
// LibreOffice's formulas and record counts.
TEST(TXLSFileCorpus, SavedAgainAsReadThroughXlrdAndLibreOffice)
{
    // Every step needs LibreOffice, xlrd or xlwt, so the whole test is skipped when one of them is
    // missing.
    if (cfiletest::FindProgram(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    if (!cfiletest::HasPythonModule(QStringLiteral("xlrd")) || !cfiletest::HasPythonModule(QStringLiteral("xlwt")))
        GTEST_SKIP() << "python3-xlrd and python3-xlwt are not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The OpenDocument text is written to a file so that LibreOffice can convert it in step 1.
    const QString fods = dir.filePath(QStringLiteral("corpus.fods"));
    ASSERT_TRUE(cfiletest::WriteFileBytes(fods, corpusFods));

    // Index 0 is where LibreOffice will write its workbook and index 1 is where xlwt writes. The
    // checks below read originals[0] as the LibreOffice file, so these two must stay first.
    QStringList originals{dir.filePath(QStringLiteral("libreoffice.xls")), dir.filePath(QStringLiteral("xlwt.xls"))};
    QString why;
    // The script receives the target path as its sys.argv[1].
    const cfiletest::ProcessResult xlwt = cfiletest::RunPython(QString::fromLatin1(xlwtScript), {originals[1]});
    ASSERT_TRUE(xlwt.finished && xlwt.exitCode == 0) << xlwt.err.toStdString();
    for (const QString &sample : DebianSamples(QStringLiteral("libspreadsheet-parseexcel-perl"),
                                               QStringLiteral("usr/share/doc/libspreadsheet-parseexcel-perl")))
        if (TXLSReader::GetFileVersion(sample) == 8) // the BIFF5 samples are no Excel 97 files
            originals.append(sample);
    // Workbooks Excel itself wrote (for Windows and for the Mac), as R's readers and
    // xlrd ship them: long and odd sheet names, 1904 dates, names, Latin-1 texts.
    QStringList excelWritten = DebianSamples(QStringLiteral("r-cran-gdata"), QStringLiteral("usr/lib/R/site-library/gdata/xls"))
                               + DebianSamples(QStringLiteral("r-cran-readxl"),
                                               QStringLiteral("usr/lib/R/site-library/readxl/extdata"));
    // apt may have no package lists (a machine whose packages came preinstalled): the
    // files at hand are still checked, and the test says it ran without Debian's samples.
    const bool debianSamplesFetched = !excelWritten.isEmpty();
    // This file is added after debianSamplesFetched is worked out, so on its own it does not count
    // as Debian's samples being fetched. It does count toward the twelve Excel-written files
    // expected below.
    const QString namesDemo = QStringLiteral("/usr/share/doc/python3-xlrd/examples/namesdemo.xls");
    if (QFileInfo::exists(namesDemo))
        excelWritten.append(namesDemo);
    originals += excelWritten;

    // 1: LibreOffice makes its workbook.
    ASSERT_TRUE(formulatest::ConvertWithLibreOffice(dir.path(), {{fods, originals[0]}}, &why)) << why.toStdString();

    // 2: each file is read and saved again.
    QStringList copies;
    // Each copy is numbered by the index of its original, so originals[i] and copies[i] stay a
    // pair through every later step.
    for (qsizetype i = 0; i < originals.size(); ++i) {
        const QString copy = dir.filePath(QStringLiteral("copy%1.xls").arg(i));
        TXLSFile file;
        // An ASSERT here ends the whole test at the first file that fails to open or save, and the
        // message names that file.
        ASSERT_NO_THROW(file.OpenFile(originals[i])) << originals[i].toStdString();
        ASSERT_NO_THROW(file.SaveAs(copy)) << originals[i].toStdString();
        copies.append(copy);
    }

    // 3: xlrd reads both sides of every pair.
    const cfiletest::ProcessResult dump = cfiletest::RunPython(QString::fromLatin1(xlrdDump), originals + copies);
    ASSERT_TRUE(dump.finished && dump.exitCode == 0) << dump.err.toStdString();
    const QJsonObject seen = QJsonDocument::fromJson(dump.out).object();

    // 4: LibreOffice shows the formulas of both sides of every pair.
    QList<std::pair<QString, QString>> exports;
    // Exports are added in pairs, original first and copy second, so exports[2 * i] and exports[2
    // * i + 1] below both belong to originals[i].
    for (qsizetype i = 0; i < originals.size(); ++i) {
        exports.append({originals[i], dir.filePath(QStringLiteral("original%1.fods").arg(i))});
        exports.append({copies[i], dir.filePath(QStringLiteral("copy%1.fods").arg(i))});
    }
    ASSERT_TRUE(formulatest::ConvertWithLibreOffice(dir.path(), exports, &why)) << why.toStdString();

    // the corpus holds what it is meant to show
    if (debianSamplesFetched) {
        // Besides the two workbooks made here, at least three Debian samples must have come in.
        EXPECT_GE(originals.size(), 5) << "the Debian samples were not fetched";
        EXPECT_GE(excelWritten.size(), 12) << "the Excel-written samples of r-cran-gdata, r-cran-readxl and python3-xlrd";
    }
    const QJsonArray loNames = seen[originals[0]].toObject()[QStringLiteral("names")].toArray();
    EXPECT_GE(loNames.size(), 4) << "myrange, LocalRange twice, the print titles";
    // Indexing the returned map with operator[] gives 0 for a missing record number, so an absent
    // kind fails these floors instead of throwing. They make sure the record comparison further
    // down has records of these kinds to compare.
    EXPECT_GE(RecordCounts(originals[0])[0x0006], 15);
    EXPECT_GE(RecordCounts(originals[0])[0x04BC], 1);

    for (qsizetype i = 0; i < originals.size(); ++i) {
        // Every failure reported for this pair names the original file.
        SCOPED_TRACE(originals[i].toStdString());
        const QJsonObject original = seen[originals[i]].toObject();
        const QJsonObject copy = seen[copies[i]].toObject();
        const QJsonArray originalSheets = original[QStringLiteral("sheets")].toArray();
        const QJsonArray copySheets = copy[QStringLiteral("sheets")].toArray();
        // This is an ASSERT because copySheets[s] below would be read past its end if the copy had
        // fewer sheets.
        ASSERT_EQ(copySheets.size(), originalSheets.size());
        for (qsizetype s = 0; s < originalSheets.size(); ++s) {
            // Sheets are matched by position, so a renamed or reordered sheet shows up as a failed
            // name check.
            const QJsonObject a = originalSheets[s].toObject(), b = copySheets[s].toObject();
            EXPECT_EQ(b[QStringLiteral("name")], a[QStringLiteral("name")]);
            const auto cellsA = CellsByPosition(a), cellsB = CellsByPosition(b);
            for (const auto &[at, cell] : cellsA) {
                const auto found = cellsB.find(at);
                // A cell the copy lost shows as "none" against the original's kind, value and
                // format.
                EXPECT_EQ(found == cellsB.end() ? std::string("none") : found->second, cell)
                    << "sheet " << s << " row " << at.first << " column " << at.second;
            }
            // Since every original cell was found above, equal counts mean the copy has no extra
            // cells either.
            EXPECT_EQ(cellsB.size(), cellsA.size()) << "sheet " << s;
        }
        // The dump sorts the names, so the order in which the writer puts them does not matter;
        // name, scope and definition text must match exactly.
        EXPECT_EQ(QJsonDocument(copy[QStringLiteral("names")].toArray()).toJson(QJsonDocument::Compact).toStdString(),
                  QJsonDocument(original[QStringLiteral("names")].toArray()).toJson(QJsonDocument::Compact).toStdString());

        const formulatest::FodsContent shownA = formulatest::ReadFods(exports[2 * i].second);
        const formulatest::FodsContent shownB = formulatest::ReadFods(exports[2 * i + 1].second);
        // LibreOffice's own export of the copy must show the same formulas as its export of the
        // original.
        EXPECT_EQ(shownB.formulas, shownA.formulas);

        const std::map<quint16, int> countsA = RecordCounts(originals[i]), countsB = RecordCounts(copies[i]);
        for (const quint16 record : {quint16(0x0006), quint16(0x04BC), quint16(0x0221), quint16(0x0018)}) {
            // at() throws for a number that is absent, so a missing kind counts as 0. An original
            // with 3 records of a kind and a copy with none then fails as 0 >= 3.
            const int a = countsA.count(record) ? countsA.at(record) : 0;
            const int b = countsB.count(record) ? countsB.at(record) : 0;
            // The copy may hold more records of a kind than the original, but not fewer.
            EXPECT_GE(b, a) << "record 0x" << std::hex << record;
        }
    }
    // Skipping after all the checks have run marks the result as skipped, so a pass without
    // Debian's samples does not read as a full pass.
    if (!debianSamplesFetched)
        GTEST_SKIP() << "checked without Debian's sample workbooks: apt-get download could not fetch them";
}

} // namespace
