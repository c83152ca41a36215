#pragma once

// What the formula fuzz target and its seed maker share: the workbook the formulas
// refer to and the layout of an input.
//
// An input is a mode byte, the formula's cell (row: 2 bytes, column: 1) and a body.
// Mode bit 7 set: the body is formula text (UTF-8) to compile; clear: the body is
// parsed-expression bytes to decode, and with bit 0 set they are the sheet's shared
// formula, reached through the cell's own bytes.

#include "TRegionalSettings.h"
#include "XLSLinkTable.h"
#include "XLSStrings.h"

#include <QByteArray>
#include <QString>

namespace formulafuzz {

constexpr quint8 modeCompile = 0x80;
constexpr quint8 modeShared = 0x01;

/// Three sheets, two defined names, and what these formulas add: an external
/// workbook, a sheet range and an add-in name.
inline void FillLinkTable(TXLSLinkTable &linkTable)
{
    for (const char *sheet : {"Sheet1", "Sheet2", "My Sheet"})
        linkTable.LocalDocument()->AddSheetName(QString::fromLatin1(sheet));
    TRangeRects area;
    area.AddRect(0, 9, 0, 1);
    linkTable.LocalDocument()->AddName(QStringLiteral("Total"), &area, binNoName, 0);
    linkTable.LocalDocument()->AddName(QStringLiteral("Rates"), &area, binNoName, 1);
}

/// The formulas the seeds are made from.
inline const char *const seedFormulas[] = {
    "SUM(A1,B1)*2", "$A$1:B$2", "'Sheet2'!A1+'Sheet1:My Sheet'!B2:C3", "IF(A1>1,\"x\",ROUND(2/3*4,2))",
    "-(A1+1)&\"say \"\"hi\"\"\"", "FOO(1,2)+Total-Rates", "'C:\\dir\\[Book.xls]Data'!A1:B2", "NOW()",
    "IF(A1,,1)", "VLOOKUP(A1,$A$1:$C$9,3,FALSE)", "SUM(INDEX(A1:B2,1):B2)", "1.5E+20<>TRUE",
};

inline QByteArray Input(quint8 mode, quint16 row, quint8 column, const QByteArray &body)
{
    QByteArray input(1, char(mode));
    input += char(row & 0xFF);
    input += char(row >> 8);
    input += char(column);
    return input + body;
}

} // namespace formulafuzz
