#pragma once

// Small Windows metafiles made byte by byte for the picture tests: width × height
// logical units holding a red rectangle over the top-left quarter and a blue one over
// the bottom-right quarter, each outlined by the default black pen.

#include <QByteArray>
#include <QtEndian>

#include <initializer_list>

namespace testsupport {

namespace detail {

inline void AppendWord(QByteArray &out, quint16 word)
{
    char bytes[2];
    qToLittleEndian(word, bytes);
    out.append(bytes, 2);
}

inline void AppendDword(QByteArray &out, quint32 dword)
{
    char bytes[4];
    qToLittleEndian(dword, bytes);
    out.append(bytes, 4);
}

// One record: its size in words, its function number, its parameters.
inline void AppendRecord(QByteArray &out, quint16 function, std::initializer_list<qint16> parameters)
{
    AppendDword(out, quint32(3 + parameters.size()));
    AppendWord(out, function);
    for (const qint16 p : parameters)
        AppendWord(out, quint16(p));
}

// CreateBrushIndirect: a solid brush of colour $00BBGGRR.
inline void AppendBrush(QByteArray &out, quint32 colour)
{
    AppendDword(out, 7);
    AppendWord(out, 0x02FC);
    AppendWord(out, 0);
    AppendDword(out, colour);
    AppendWord(out, 0);
}

} // namespace detail

/// The metafile, with a placeable header giving its size at unitsPerInch when placeable.
inline QByteArray WindowsMetafile(qint16 width, qint16 height, bool placeable = true, quint16 unitsPerInch = 96)
{
    using namespace detail;
    QByteArray records;
    AppendRecord(records, 0x020B, {0, 0});              // SetWindowOrg
    AppendRecord(records, 0x020C, {height, width});     // SetWindowExt
    AppendBrush(records, 0x000000FF);                   // red
    AppendRecord(records, 0x012D, {0});                 // SelectObject
    AppendRecord(records, 0x041B, {qint16(height / 2), qint16(width / 2), 0, 0}); // Rectangle
    AppendBrush(records, 0x00FF0000);                   // blue
    AppendRecord(records, 0x012D, {1});
    AppendRecord(records, 0x041B, {height, width, qint16(height / 2), qint16(width / 2)});
    AppendRecord(records, 0x0000, {});                  // end of file
    QByteArray out;
    if (placeable) {
        QByteArray header;
        AppendDword(header, 0x9AC6CDD7);
        for (const quint16 word : {quint16(0), quint16(0), quint16(0), quint16(width), quint16(height), unitsPerInch})
            AppendWord(header, word);
        AppendDword(header, 0);
        quint16 checksum = 0;
        for (qsizetype i = 0; i < header.size(); i += 2)
            checksum ^= qFromLittleEndian<quint16>(header.constData() + i);
        AppendWord(header, checksum);
        out += header;
    }
    AppendWord(out, 1);                                     // in memory
    AppendWord(out, 9);                                     // header words
    AppendWord(out, 0x0300);                                // version
    AppendDword(out, quint32((18 + records.size()) / 2));   // size in words
    AppendWord(out, 2);                                     // objects
    AppendDword(out, 7);                                    // largest record
    AppendWord(out, 0);
    return out + records;
}

} // namespace testsupport
