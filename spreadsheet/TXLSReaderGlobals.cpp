// The workbook reader's handlers of the globals' records: encryption, sheets, fonts,
// formats, XFs, palette, shared strings and the drawing records.

#include "TXLSReader.h"
#include "TXLSReaderRecords.h"

#include "TMSOData.h"
#include "TWorkbook.h"
#include "XLSRecords.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

using namespace xlsreader;

namespace {

// How many CONTINUE records a TXO may have before the next one is taken as drawing data.
constexpr int maxTextObjectParts = 255;

} // namespace

// --- globals --------------------------------------------------------------------------

void TXLSReader::ReadFilePass(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    if (reader.Word() != 1)
        throw std::runtime_error("Error: data is protected, and this encryption type not supported.");
    reader.Word(); // major version
    if (reader.Word() != 1)
        throw std::runtime_error("Error: strong encryption not supported.");
    TBIFF8Block salt, verifier, verifierHash;
    for (TBIFF8Block *block : {&salt, &verifier, &verifierHash}) {
        const QByteArray bytes = reader.Bytes(16);
        std::memcpy(block->data(), bytes.constData(), 16);
    }
    TMD5Digest digest;
    if (!CheckBIFF8Password(m_password, salt, verifier, verifierHash, digest)
        && !CheckBIFF8Password(DefaultPassword(), salt, verifier, verifierHash, digest))
        throw std::runtime_error("Error: file is protected, and password is invalid!");
    m_workbookStream->SetBIFF8Encryption(digest);
}

void TXLSReader::ReadBoundSheet(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    reader.Skip(4);
    const quint16 options = reader.Word();
    const quint8 length = reader.Byte();
    const QString name = ReadCharacters(reader, length, [&] {
        return QStringLiteral("The name of sheet %1").arg(m_substreamSheets.size() + 1);
    });
    const quint8 kind = quint8(options >> 8);
    if (kind != 0) {
        // Chart sheets, macro sheets and modules have no cells of their own: left
        // out, with the formulas and names that count sheets moved past them.
        m_skippedSheets.push_back(quint16(m_substreamSheets.size()));
        m_substreamSheets.push_back(-1);
        m_log.append(QStringLiteral("The %1 \"%2\" was left out: only worksheets are read.")
                         .arg(kind == 2 ? QStringLiteral("chart sheet")
                              : kind == 6 ? QStringLiteral("Visual Basic module")
                                          : QStringLiteral("macro sheet"),
                              name));
        return;
    }
    m_substreamSheets.push_back(int(m_workbook.Sheets().Count()));
    TSheet &sheet = m_workbook.Sheets().Add(name);
    m_workbook.LinkTable().LocalDocument()->AddSheetName(name);
    sheet.SetVisible(!(options & 0x0001));
}

void TXLSReader::ReadFont(const QByteArray &body)
{
    TVirtualFontTable &fonts = m_workbook.FontTable();
    if (!m_fontRecordsExist) {
        m_fontRecordsExist = true;
        fonts.Clear();
    }
    *fonts.ClearBuffer() = RecordToFontData(body);
    fonts.SaveChangedBufferWithDuplicates();
}

void TXLSReader::ReadFormat(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 ifmt = reader.Word();
    const quint16 count = reader.Word();
    const QString text = ReadCharacters(reader, count, [&] { return QStringLiteral("The number format %1").arg(ifmt); });
    m_workbook.FormatStrings().AddFormatAndIfmt(text, ifmt);
}

void TXLSReader::ReadXF(const QByteArray &body)
{
    TVirtualXFTable &xfs = m_workbook.XFTable();
    if (!m_xfRecordsExist) {
        m_xfRecordsExist = true;
        xfs.Clear();
    }
    TXFData xf = RecordToXFData(body);
    if (xf.FontIndex > 3)
        --xf.FontIndex;
    if (xf.FontIndex >= m_workbook.FontTable().Count())
        xf.FontIndex = 0;
    // A format number without a FORMAT record (a built-in of another language's
    // Excel) is kept by its number, so that it is written back as read.
    TFormatStrings &formats = m_workbook.FormatStrings();
    qsizetype format = formats.IndexOfIfmt(xf.FormatIndex);
    if (format < 0)
        format = formats.AddFormatAndIfmt(QString(), xf.FormatIndex);
    xf.FormatIndex = quint16(format);
    *xfs.ClearBuffer() = xf;
    xfs.SaveChangedBufferWithDuplicates();
    m_dateXFs.clear();
}

void TXLSReader::ReadPalette(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 count = reader.Word();
    TXLPalette &palette = m_workbook.Palette();
    for (int k = 0; k < count && reader.ReadableSize() >= 4; ++k) {
        const quint32 color = reader.DWord() & 0x00FFFFFFu; // red, green, blue: 0x00BBGGRR
        if (k < palette.ColorCount())
            palette.SetColors(k, color);
    }
}

QString TXLSReader::ReadCharacters(TBodyReader &reader, qint64 count, const std::function<QString()> &what)
{
    qint64 missing = 0;
    const QString text = reader.BIFFCharactersPresent(count, missing);
    if (missing > 0)
        m_log.append(QStringLiteral("%1 was cut short: its record holds %2 of its %3 characters.")
                         .arg(what())
                         .arg(count - missing)
                         .arg(count));
    return text;
}

bool TXLSReader::ReadContinuedString(TEasyStream &stream, TBIFFRichString &value)
{
    m_lookAheadHandedBack = false;
    return ReadBIFFRichString(stream, value, [this](TEasyStream &next) {
        if (!FetchNextRecord())
            return false;
        if (m_record->RecNum() != BIFF_CONTINUE) {
            m_lookAheadHandedBack = true; // left unconsumed: the loop dispatches it next
            return false;
        }
        next.SetData(m_record->Data().Data());
        return true;
    });
}

void TXLSReader::ReadSST()
{
    m_lookAheadHandedBack = false;
    TEasyStream stream(m_record->Data().Data());
    if (!stream.SkipBytes(8)) {
        Consume();
        throw EXLSError(EXLS_NOTENOUGHBUFFER);
    }
    // room for the strings the table announces, no more than the rest of the stream
    // can hold (a string takes at least 3 bytes)
    const quint32 unique = qFromLittleEndian<quint32>(m_record->Data().Data().constData() + 4);
    const qint64 left = m_workbookStream->Size() - m_workbookStream->Position() + m_record->Size();
    m_sst.Reserve(m_sst.Count() + qsizetype(std::min<qint64>(unique, left / 3)));
    for (;;) {
        if (m_recordProcessed)
            break; // a look-ahead met the end of the stream
        if (m_lookAheadHandedBack)
            return;
        if (stream.ReadableSize() == 0) {
            if (!FetchNextRecord())
                break;
            if (m_record->RecNum() != BIFF_CONTINUE)
                return;
            stream.SetData(m_record->Data().Data());
            continue;
        }
        TBIFFRichString value;
        ReadContinuedString(stream, value);
        if (!value.Runs.isEmpty())
            m_sstRichFormats.insert(m_sst.Count(),
                                    RunsToRichFormat(value.Runs, 4, int(value.Text.size()), m_workbook));
        m_sst.Append(value.Text);
    }
    Consume();
}

void TXLSReader::ReadDrawingGroup()
{
    QByteArray data = m_record->Data().Data();
    while (FetchNextRecord()) {
        const int recNum = m_record->RecNum();
        if (recNum != BIFF_CONTINUE && recNum != BIFF_MSODRAWINGGROUP) {
            ReadDrawingPart(-1, [&] {
                TEasyStream stream(data);
                m_msoData->AddMSODrawingGroupData(stream);
            });
            return; // the record after the group is handed back
        }
        data += m_record->Data().Data();
    }
    ReadDrawingPart(-1, [&] {
        TEasyStream stream(data);
        m_msoData->AddMSODrawingGroupData(stream);
    });
}

void TXLSReader::ReadDrawingPart(qint32 sheetIndex, const std::function<void()> &part)
{
    if (m_leftOutDrawings.contains(sheetIndex))
        return;
    try {
        part();
    } catch (const std::bad_alloc &) {
        throw; // no drawing's fault
    } catch (const std::exception &e) {
        // A drawing this reader cannot follow costs only itself: the sheet's pictures
        // and comments (or, for the group, every picture) are left out, the cells stay.
        m_leftOutDrawings.insert(sheetIndex);
        QString where;
        if (sheetIndex < 0) {
            m_msoData->ClearBLIPs();
            where = QStringLiteral("The pictures of the workbook were");
        } else {
            m_msoData->DeleteSheetShapes(sheetIndex);
            const TSheet *sheet = sheetIndex < m_workbook.Sheets().Count() ? &m_workbook.Sheets().Items(sheetIndex)
                                                                            : nullptr;
            where = QStringLiteral("The pictures and comments of the sheet \"%1\" were")
                        .arg(sheet ? sheet->Name() : QString::number(sheetIndex + 1));
        }
        m_log.append(QStringLiteral("%1 left out: the drawing records could not be read (%2).")
                         .arg(where, QString::fromUtf8(e.what())));
    }
}

void TXLSReader::ReadObject()
{
    ReadDrawingPart(m_currentSheetIndex, [&] {
        TEasyStream stream(m_record->Data().Data());
        m_msoData->AddDescribesObjectData(stream, m_currentSheetIndex);
    });
    if (FetchNextRecord() && m_record->RecNum() == BIFF_CONTINUE)
        m_record->SetRecNum(BIFF_MSODRAWING);
}

void TXLSReader::ReadTextObject()
{
    ReadDrawingPart(m_currentSheetIndex, [&] {
        TEasyStream stream(m_record->Data().Data());
        m_msoData->AddTextObjectData(stream, m_currentSheetIndex, 0);
    });
    // The text and then its formatting runs follow in CONTINUE records; a text longer
    // than one record takes several. Once the characters and run bytes the TXO announced
    // are all read, a further CONTINUE holds the next shape's drawing data (Excel writes
    // it so when a sheet's drawing outgrows one record) and is handed back as such; a
    // piece shorter than a drawing record's header still belongs to the TXO (an empty
    // text's flag byte and empty runs).
    const QByteArray &header = m_record->Data().Data();
    const bool announced = header.size() >= 14;
    qint64 charsLeft = announced ? qFromLittleEndian<quint16>(header.constData() + 10) : 0;
    qint64 runBytesLeft = announced ? qFromLittleEndian<quint16>(header.constData() + 12) : 0;
    constexpr qint64 drawingRecordHeader = 8;
    for (int part = 1; FetchNextRecord() && m_record->RecNum() == BIFF_CONTINUE; ++part) {
        const QByteArray &piece = m_record->Data().Data();
        const bool complete = announced && charsLeft <= 0 && runBytesLeft <= 0;
        if (part > maxTextObjectParts || (complete && piece.size() >= drawingRecordHeader)) {
            m_record->SetRecNum(BIFF_MSODRAWING);
            return;
        }
        if (charsLeft > 0 && !piece.isEmpty()) {
            const bool wide = piece[0] != 0;
            charsLeft -= wide ? (piece.size() - 1) / 2 : piece.size() - 1;
        } else if (charsLeft <= 0 && part > 1) {
            runBytesLeft -= piece.size();
        }
        ReadDrawingPart(m_currentSheetIndex, [&] {
            TEasyStream continued(m_record->Data().Data());
            m_msoData->AddTextObjectData(continued, m_currentSheetIndex, quint8(part));
        });
    }
}
