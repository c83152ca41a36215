#pragma once

// The small field readers the workbook reader's parts (TXLSReader*.cpp) share; private
// to the reader. The record numbers are those of XLSRecords.h.

#include "EasyStream.h"
#include "TWorkbook.h"
#include "XLSError.h"
#include "XLSRecords.h"
#include "XLSRichText.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace xlsreader {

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
