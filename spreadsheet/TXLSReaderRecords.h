#pragma once

// The record numbers the workbook reader knows and the small field readers its parts
// (TXLSReader*.cpp) share; private to the reader.

#include "EasyStream.h"
#include "TWorkbook.h"
#include "XLSError.h"
#include "XLSRichText.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace xlsreader {

enum : quint16 {
    recFormula = 0x0006,
    recEOF = 0x000A,
    recProtect = 0x0012,
    recPassword = 0x0013,
    recHeader = 0x0014,
    recFooter = 0x0015,
    recExternSheet = 0x0017,
    recName = 0x0018,
    recNote = 0x001C,
    recDateMode = 0x0022,
    recExternName = 0x0023,
    recLeftMargin = 0x0026,
    recRightMargin = 0x0027,
    recTopMargin = 0x0028,
    recBottomMargin = 0x0029,
    recPrintHeaders = 0x002A,
    recPrintGridLines = 0x002B,
    recFilePass = 0x002F,
    recFont = 0x0031,
    recContinue = 0x003C,
    recPane = 0x0041,
    recObj = 0x005D,
    recColInfo = 0x007D,
    recWSBool = 0x0081,
    recHCenter = 0x0083,
    recVCenter = 0x0084,
    recBoundSheet = 0x0085,
    recPalette = 0x0092,
    recScl = 0x00A0,
    recSetup = 0x00A1,
    recMulRK = 0x00BD,
    recMulBlank = 0x00BE,
    recXF = 0x00E0,
    recMergeCells = 0x00E5,
    recMSODrawingGroup = 0x00EB,
    recMSODrawing = 0x00EC,
    recSST = 0x00FC,
    recLabelSST = 0x00FD,
    recUsersViewBegin = 0x01AA,
    recUsersViewEnd = 0x01AB,
    recSupBook = 0x01AE,
    recTxo = 0x01B6,
    recHLink = 0x01B8,
    recDV = 0x01BE,
    recBlank = 0x0201,
    recNumber = 0x0203,
    recLabel = 0x0204,
    recBoolErr = 0x0205,
    recString = 0x0207,
    recArray = 0x0221,
    recRow = 0x0208,
    recWindow2 = 0x023E,
    recRK = 0x027E,
    recFormat = 0x041E,
    recShrFmla = 0x04BC,
    recDimensions = 0x0200,
    recBOF = 0x0809,
    recSheetProtection = 0x0867,
};

/// The password Excel enciphers a workbook with when it is protected without one.
inline const QString &DefaultPassword()
{
    static const QString password = QStringLiteral("VelvetSweatshop");
    return password;
}

/// A column number of a cell record; past column IV the record is refused.
inline quint8 RequireColumn(quint32 column)
{
    if (column > 255)
        throw EXLSError(EXLS_BADROWCOL);
    return quint8(column);
}

inline double ReadDouble(TBodyReader &reader)
{
    const QByteArray bytes = reader.Bytes(8);
    return qFromLittleEndian<double>(bytes.constData());
}

// Rich-format text of formatting runs of runSize bytes (first character, font), each
// run reaching to the next one's first character and the last one to lastEnd.
inline QString RunsToRichFormat(const QByteArray &runs, int runSize, int lastEnd, TWorkbook &workbook)
{
    QString richFormat;
    const qsizetype count = runs.size() / runSize;
    auto word = [&](qsizetype at) { return int(qFromLittleEndian<quint16>(runs.constData() + at)); };
    for (qsizetype k = 0; k < count; ++k) {
        const int first = word(k * runSize);
        int font = word(k * runSize + 2);
        if (font > 3)
            --font;
        const int end = k + 1 < count ? word((k + 1) * runSize) : lastEnd;
        if (font == 0 || end < first + 1)
            continue;
        richFormat += FontToRichRun(first + 1, end, font, workbook.FontTable(), workbook.Palette());
    }
    return richFormat;
}

} // namespace xlsreader
