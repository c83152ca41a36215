#pragma once

// Workbooks of every cell kind for the writer and facade tests, and what xlrd sees
// in a file, as JSON.

#include "CFileTestSupport.h"
#include "DrawingTestSupport.h"
#include "TCellComment.h"
#include "TCellValidation.h"
#include "TWorkbook.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace workbookfiletest {

/// Texts in Turkish, Cyrillic and CJK.
inline const QStringList &SampleTexts()
{
    static const QStringList texts{QStringLiteral("Çalışma ğüşıöç İ"), QStringLiteral("Привет, мир"),
                                   QStringLiteral("漢字かな交じり"), QStringLiteral("plain ascii")};
    return texts;
}

/// Fills a workbook (which must have at least one sheet) with numbers, texts, dates,
/// Booleans, a formula, formats, a merged area, a column width, a comment, a
/// picture (written to pictureDir), a hyperlink, a validation, and a second, hidden
/// sheet.
inline void FillSampleWorkbook(TWorkbook &workbook, const QString &pictureDir)
{
    TSheet &sheet = workbook.Sheets().Items(0);
    sheet.SetName(QStringLiteral("Veri"));
    TCells &cells = sheet.Cells();
    for (int i = 0; i < SampleTexts().size(); ++i)
        cells.Items(quint16(i), 0).SetValue(SampleTexts()[i]);
    cells.Items(0, 1).SetValue(2.5);
    cells.Items(1, 1).SetValue(-1234567);
    cells.Items(2, 1).SetValue(1e-3);
    cells.Items(3, 1).SetValue(QDate(2024, 2, 29));
    cells.Items(3, 1).SetFormatStringIndex(workbook.FormatStrings().AddOrFindFormat(QStringLiteral("yyyy-mm-dd")));
    cells.Items(0, 2).SetValue(true);
    cells.Items(1, 2).SetValue(false);
    cells.Items(2, 2).SetValue(1234.5);
    cells.Items(2, 2).SetFormatStringIndex(workbook.FormatStrings().AddOrFindFormat(QStringLiteral("#,##0.00")));
    cells.Items(2, 2).SetFontBold(true);
    TCell &formula = cells.Items(4, 1);
    formula.SetFormula(QStringLiteral("SUM(B1:B3)"));
    formula.SetValue(2.5 - 1234567 + 1e-3);
    TCell &textFormula = cells.Items(4, 2);
    textFormula.SetFormula(QStringLiteral("A1&\"!\""));
    textFormula.SetValue(SampleTexts()[0] + u'!');
    TCell &link = cells.Items(5, 0);
    link.SetValue(QStringLiteral("site"));
    link.SetHyperlink(QStringLiteral("https://example.com/yol"));
    cells.Items(6, 0).SetValue(QStringLiteral("merged"));
    sheet.Ranges().AddFromA1Ref(QStringLiteral("A7:B8")).MergeCells();
    sheet.Columns().Items(0).SetWidth(24);
    sheet.CellComments().Items(0, 1).Assign(QStringLiteral("Not: ğ"), QStringLiteral("Yazar"), QString(), false);
    sheet.CellValidations().AddValidation(cvtIsInteger, cvoBetween, QStringLiteral("1"), QStringLiteral("10"), true,
                                          true, true, cveStop, QString(), QString(), QString(), QString(), 9, 9, 0, 0);
    const QString picture = pictureDir + QStringLiteral("/picture.png");
    cfiletest::WriteFileBytes(picture, drawingtest::MakePicture("PNG", 20, 10));
    sheet.Images().Add(picture, 4, 1);

    TSheet &second = workbook.Sheets().Add(QStringLiteral("Gizli"));
    second.SetVisible(false);
    second.Cells().Items(0, 0).SetValue(QStringLiteral("ikinci"));
    second.Cells().Items(1, 0).SetValue(QByteArray("code page \xFD\xF0", 12)); // "ığ" in 1254
}

/// What xlrd (formatting_info on) reads from a file: per sheet its name, visibility,
/// cells (row, column, xlrd type, value, format string, bold) and merged areas; dates as
/// "YYYY-MM-DD".
inline QJsonObject ReadWithXlrd(const QString &path, QString *why)
{
    const char *script = R"PY(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = {"sheets": []}
for sh in book.sheets():
    cells = []
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            value = cell.value
            if cell.ctype == xlrd.XL_CELL_DATE:
                value = "%04d-%02d-%02d" % xlrd.xldate_as_tuple(value, book.datemode)[:3]
            fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
            bold = book.font_list[book.xf_list[cell.xf_index].font_index].weight >= 700
            cells.append([r, c, cell.ctype, value, fmt, bold])
    out["sheets"].append({"name": sh.name, "hidden": sh.visibility, "cells": cells,
                          "merged": [list(m) for m in sh.merged_cells],
                          "width0": sh.colinfo_map[0].width if 0 in sh.colinfo_map else None})
print(json.dumps(out))
)PY";
    const cfiletest::ProcessResult r = cfiletest::RunPython(QString::fromLatin1(script), {path});
    if (!r.finished || r.exitCode != 0) {
        *why = QString::fromUtf8(r.err);
        return {};
    }
    return QJsonDocument::fromJson(r.out).object();
}

/// The cell [row, column, type, value, format, bold] of an xlrd sheet; empty when
/// xlrd saw none there.
inline QJsonArray XlrdCell(const QJsonObject &sheet, int row, int column)
{
    for (const QJsonValue &cell : sheet[QStringLiteral("cells")].toArray()) {
        const QJsonArray a = cell.toArray();
        if (a[0].toInt() == row && a[1].toInt() == column)
            return a;
    }
    return {};
}

} // namespace workbookfiletest
