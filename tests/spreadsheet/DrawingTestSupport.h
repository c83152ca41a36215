#pragma once

// Helpers of the drawing and picture tests: pictures drawn with Qt, BIFF records cut
// out of a byte run, the records of a sheet's drawing handed to the drawing data the
// way a workbook reader hands them over, and workbooks with pictures and comments
// made by LibreOffice.

#include "CFileTestSupport.h"
#include "TMSOData.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QtEndian>

namespace drawingtest {

/// A picture of width x height in an image format Qt writes ("PNG", "JPG", "BMP"),
/// with a pattern that differs with seed.
inline QByteArray MakePicture(const char *format, int width, int height, int seed = 1)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 9 + seed * 40) % 256, (y * 13 + seed * 7) % 256, ((x ^ y) * 5) % 256));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

struct Record
{
    quint16 number = 0;
    QByteArray body;
};

/// The records (number, length, body) of a byte run, in order.
inline QList<Record> SplitRecords(const QByteArray &bytes)
{
    QList<Record> records;
    for (qsizetype at = 0; at + 4 <= bytes.size();) {
        const quint16 number = qFromLittleEndian<quint16>(bytes.constData() + at);
        const quint16 size = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
        records.append({number, bytes.mid(at + 4, size)});
        at += 4 + size;
    }
    return records;
}

enum : quint16 {
    rtNote = 0x001C,
    rtContinue = 0x003C,
    rtObj = 0x005D,
    rtMsoDrawingGroup = 0x00EB,
    rtMsoDrawing = 0x00EC,
    rtTxo = 0x01B6,
    rtBof = 0x0809,
};

/// Hands a sheet's drawing records to the drawing data as a workbook reader does:
/// MSODRAWING, OBJ, NOTE, and TXO with the CONTINUE records after it numbered 1, 2, ...
inline void FeedSheetRecords(TMSOData &data, const QList<Record> &records, qint32 sheetIndex)
{
    int continueNumber = -1; // after a TXO: the number the next CONTINUE gets
    for (const Record &record : records) {
        TEasyStream body(record.body);
        switch (record.number) {
        case rtMsoDrawing: data.AddMSODrawingData(body, sheetIndex); break;
        case rtObj: data.AddDescribesObjectData(body, sheetIndex); break;
        case rtNote: data.AddCommentData(body, sheetIndex); break;
        case rtTxo:
            data.AddTextObjectData(body, sheetIndex, 0);
            continueNumber = 1;
            continue;
        case rtContinue:
            if (continueNumber > 0) {
                data.AddTextObjectData(body, sheetIndex, quint8(continueNumber++));
                continue;
            }
            break;
        default: break;
        }
        continueNumber = -1;
    }
}

/// Hands a whole workbook stream's drawing records over: the drawing group (with its
/// CONTINUE records joined) and each worksheet's records.
inline void FeedWorkbookRecords(TMSOData &data, const QList<Record> &records)
{
    qint32 sheet = -1;
    QList<Record> sheetRecords;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Record &record = records[i];
        if (record.number == rtBof) {
            if (sheet >= 0)
                FeedSheetRecords(data, sheetRecords, sheet);
            sheetRecords.clear();
            if (record.body.size() >= 4 && qFromLittleEndian<quint16>(record.body.constData() + 2) == 0x0010)
                ++sheet;
            continue;
        }
        if (record.number == rtMsoDrawingGroup) {
            QByteArray joined = record.body;
            while (i + 1 < records.size() && (records[i + 1].number == rtContinue ||
                                              records[i + 1].number == rtMsoDrawingGroup))
                joined += records[++i].body;
            TEasyStream group(joined);
            data.AddMSODrawingGroupData(group);
            continue;
        }
        sheetRecords.append(record);
    }
    if (sheet >= 0)
        FeedSheetRecords(data, sheetRecords, sheet);
}

/// An OfficeArt record header found in a byte run.
struct ArtRecord
{
    qsizetype offset = 0; ///< of the header
    quint8 version = 0;
    quint16 instance = 0;
    quint16 type = 0;
    quint32 length = 0;
    QByteArray data; ///< empty for a container
};

/// Every OfficeArt record of a byte run, containers entered, in order.
inline QList<ArtRecord> ArtRecords(const QByteArray &bytes)
{
    QList<ArtRecord> records;
    for (qsizetype at = 0; at + 8 <= bytes.size();) {
        ArtRecord r;
        r.offset = at;
        const quint16 word = qFromLittleEndian<quint16>(bytes.constData() + at);
        r.version = quint8(word & 0xF);
        r.instance = quint16(word >> 4);
        r.type = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
        r.length = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        at += 8;
        if (r.version != 0xF) {
            r.data = bytes.mid(at, r.length);
            at += r.length;
        }
        records.append(r);
    }
    return records;
}

inline quint32 DWordAt(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

inline quint16 WordAt(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

/// Runs a Python macro function of a module in LibreOffice (a private profile under
/// workDir), with env added to its environment. False and the reason on failure.
inline bool RunLibreOfficeMacro(const QString &workDir, const QByteArray &module, const QString &function,
                                const QMap<QString, QString> &env, QString *why)
{
    const QString profile = workDir + QStringLiteral("/profile");
    const QString scripts = profile + QStringLiteral("/user/Scripts/python");
    if (!QDir().mkpath(scripts) || !cfiletest::WriteFileBytes(scripts + QStringLiteral("/drawingtest.py"), module)) {
        *why = QStringLiteral("can't write the macro");
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it)
        environment.insert(it.key(), it.value());
    return cfiletest::RunSoffice(
        profile, {QStringLiteral("vnd.sun.star.script:drawingtest.py$%1?language=Python&location=user").arg(function)},
        why, environment);
}

} // namespace drawingtest
