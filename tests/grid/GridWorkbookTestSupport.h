#pragma once

#include "PythonTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// What xlrd, an independent reader, sees in a workbook the grid wrote.
namespace gridtest {

/// One sheet's cells as xlrd reads them (formatting info on), keyed "row,column": the
/// value as text ("v"), xlrd's cell type ("t"), the number format ("fmt"), bold (by the
/// font's weight: BIFF8 leaves the old bold flag unused), the font name, the font colour
/// and a solid fill's colour as [r, g, b] (null when none). Per sheet also "@rows"
/// (nrows in "v"). No value when python3 or xlrd is missing.
inline std::optional<QList<QMap<QString, QJsonObject>>> XlrdSheets(const QString &fileName)
{
    const auto out = testsupport::RunPython(QStringLiteral(R"PY(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheets = []
for s in book.sheets():
    cells = {"@rows": {"v": str(s.nrows)}}
    for r in range(s.nrows):
        for c in range(s.row_len(r)):
            cell = s.cell(r, c)
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            solid = xf.background.fill_pattern == 1
            cells["%d,%d" % (r, c)] = {
                "v": str(cell.value), "t": cell.ctype, "fmt": book.format_map[xf.format_key].format_str,
                "bold": font.weight >= 700, "font": font.name, "colour": book.colour_map.get(font.colour_index),
                "fill": book.colour_map.get(xf.background.pattern_colour_index) if solid else None}
    sheets.append(cells)
print(json.dumps(sheets))
)PY"),
                                            {}, {fileName});
    if (!out)
        return std::nullopt;
    QList<QMap<QString, QJsonObject>> sheets;
    for (const QJsonValue &sheet : QJsonDocument::fromJson(*out).array()) {
        QMap<QString, QJsonObject> cells;
        const QJsonObject object = sheet.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            cells.insert(it.key(), it.value().toObject());
        sheets << cells;
    }
    return sheets;
}

inline QString CellKey(int row, int column)
{
    return QStringLiteral("%1,%2").arg(row).arg(column);
}

} // namespace gridtest
