// The workbook reader: entry points, the record loop and the dispatch of records to
// their handlers (TXLSReaderGlobals.cpp, TXLSReaderSheets.cpp, TXLSReaderCells.cpp;
// what follows the records in TXLSReaderResolve.cpp).

#include "TXLSReader.h"
#include "TXLSReaderRecords.h"

#include "TCFile.h"
#include "TMSOData.h"
#include "TPtgParser.h"
#include "TWorkbook.h"
#include "XLSCompactCells.h"
#include "XLSRecords.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

using namespace xlsreader;

namespace {

// The page setup a custom view keeps of its own between USERSVIEWBEGIN and USERSVIEWEND.
bool IsCustomViewPageSetup(int recNum)
{
    switch (recNum) {
    case recHeader:
    case recFooter:
    case recSetup:
    case recTopMargin:
    case recBottomMargin:
    case recLeftMargin:
    case recRightMargin:
    case recHCenter:
    case recVCenter:
        return true;
    default:
        return false;
    }
}

// Merged areas and hyperlinks are put on every cell they cover; beyond this many cells
// in one read only their top-left cells get them (the rectangle itself is kept), so a
// file full of whole-sheet rectangles can't make the reader create millions of cells.
constexpr qint64 cellWalkBudget = 1 << 20;

} // namespace

TXLSReader::TXLSReader(TWorkbook &workbook)
    : m_workbook(workbook), m_msoData(std::make_unique<TMSOData>())
{
}

TXLSReader::~TXLSReader() = default;

// --- entry points ---------------------------------------------------------------------

void TXLSReader::ReadFromFile(const QString &fileName, const QString &password, const TReaderOptions &options)
{
    m_options = options;
    m_password = password;
    m_workbook.Clear();
    m_workbook.Palette().SetDefault();
    TCFile file(cfCreateFromFile, fileName, true);
    Read(file);
}

void TXLSReader::ReadFromStream(QIODevice *stream, const QString &password, const TReaderOptions &options)
{
    if (!stream)
        return;
    m_options = options;
    m_password = password;
    m_workbook.Clear();
    m_workbook.Palette().SetDefault();
    const std::unique_ptr<TCFile> file = TCFile::CreateFromStream(*stream, true);
    Read(*file);
}

quint8 TXLSReader::GetFileVersion(const QString &fileName)
{
    try {
        TCFile file(cfCreateFromFile, fileName);
        const TCFileItem *item = file.Root()->FindItem("Workbook");
        return item && !item->IsStorage() ? 8 : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

int TXLSReader::GetFileProtectionMethod(const QString &fileName)
{
    TCFile file(cfCreateFromFile, fileName);
    TCFileItem *item = file.Root()->FindItem("Workbook");
    if (!item || item->IsStorage())
        throw EXLSError::CreateFmt(EXLS_STREAMNOTFOUND, QStringLiteral("Workbook"));
    TBIFFStream stream(static_cast<TCFileStream *>(item));
    stream.Reset();
    for (int i = 0; i < 5; ++i) {
        try {
            if (!stream.ReadBIFFRecord())
                return 0;
        } catch (const std::runtime_error &) {
            return 0;
        }
        if (stream.BIFFRecord().RecNum() != recFilePass)
            continue;
        const QByteArray body = stream.BIFFRecord().Data().Data();
        if (body.size() < 54 || qFromLittleEndian<quint16>(body.constData()) != 1
            || qFromLittleEndian<quint16>(body.constData() + 4) != 1)
            return -1;
        TBIFF8Block salt, verifier, verifierHash;
        std::memcpy(salt.data(), body.constData() + 6, 16);
        std::memcpy(verifier.data(), body.constData() + 22, 16);
        std::memcpy(verifierHash.data(), body.constData() + 38, 16);
        TMD5Digest digest;
        return CheckBIFF8Password(DefaultPassword(), salt, verifier, verifierHash, digest) ? 0 : 10;
    }
    return 0;
}

void TXLSReader::Read(TCFile &file)
{
    // A damaged side stream (summary information, say) costs only itself; a damaged
    // workbook stream fails the open as before.
    for (const QString &damage : file.DamagedStreams()) {
        if (damage.startsWith(QLatin1String("Workbook:")))
            throw ECFileError(ECFILE_OPEN_STREAM);
        m_log.append(QStringLiteral("The damaged stream %1 of the file was left out.").arg(damage));
    }
    TCFileItem *item = file.Root()->FindItem("Workbook");
    if (!item || item->IsStorage())
        throw EXLSError::CreateFmt(EXLS_STREAMNOTFOUND, QStringLiteral("Workbook"));

    m_ptgParser = std::make_unique<TPtgParser>(m_workbook.LinkTable());
    m_workbook.SetProcessingState(psReading);
    m_workbookStream = std::make_unique<TBIFFStream>(static_cast<TCFileStream *>(item));
    m_workbookStream->Reset();
    m_record = &m_workbookStream->BIFFRecord();
    m_recordProcessed = true;
    m_cellWalkBudget = cellWalkBudget;
    try {
        ReadRecords();
    } catch (...) {
        m_workbookStream.reset();
        m_record = nullptr;
        m_workbook.SetProcessingState(psDataFromFile);
        throw;
    }
    m_workbookStream.reset();
    m_record = nullptr;
    m_workbook.SetProcessingState(psDataFromFile);
    // Records that end before the globals' EOF leave no sheet read: a damaged file,
    // not an empty workbook.
    if (!m_globalSubstreamRead)
        throw std::runtime_error("Error: the workbook stream ends before its sheets.");
    if (m_compact)
        m_compact->SetSharedStrings(m_sst);

    if (!m_skippedSheets.empty())
        m_workbook.LinkTable().RemoveLocalSheets(m_skippedSheets);
    // Formulas name sheets and names by the file's own link table: decode them
    // before the names become ranges and print settings.
    if (!m_formulas.isEmpty())
        DecodeFormulas();
    ResolveNames();
    // A protected sheet takes its PASSWORD record's hash; one protected without a
    // password stays protected and opens with an empty one. An unprotected sheet keeps
    // its PASSWORD record to be written back.
    for (TSheet *sheet : m_protectedSheets) {
        const quint16 hash = sheet->KeptPasswordHash();
        sheet->SetProtectPasswordHash(hash != 0 ? hash : BIFF8PasswordHash(QByteArray()));
        sheet->SetKeptPasswordHash(0);
    }
    // The workbook alike, but a PASSWORD without PROTECT protects nothing (written
    // back, it would have enciphered the file).
    if (m_workbookProtectRead)
        m_workbook.SetProtectPasswordHash(m_workbookPasswordHash != 0 ? m_workbookPasswordHash
                                                                      : BIFF8PasswordHash(QByteArray()));

    m_workbook.XFTable().UpdateDefaultIndex();
    if (m_options.ReadDrawings)
        PlaceDrawings();
}

// --- the record loop ------------------------------------------------------------------

bool TXLSReader::FetchRecord()
{
    if (!m_recordProcessed) {
        if (++m_recordFetchCount > 1)
            throw std::runtime_error("Error: BIFF record can not be processed");
        return true;
    }
    try {
        if (!m_workbookStream->ReadBIFFRecord())
            return false;
    } catch (const std::runtime_error &) {
        // A record cut off by the end of the stream ends the read like the end itself.
        return false;
    }
    m_recordProcessed = false;
    m_recordFetchCount = 0;
    if (m_onProgress) {
        const qint64 size = m_workbookStream->Size();
        m_onProgress(size == 0 ? 1.0 : double(m_workbookStream->Position()) / double(size));
    }
    return true;
}

bool TXLSReader::FetchNextRecord()
{
    Consume();
    return FetchRecord();
}

void TXLSReader::ReadRecords()
{
    while (FetchRecord())
        DispatchRecord();
}

TSheet *TXLSReader::CurrentSheet() const
{
    TSheets &sheets = m_workbook.Sheets();
    return m_currentSheetIndex < sheets.Count() ? &sheets.Items(m_currentSheetIndex) : nullptr;
}

TSheet &TXLSReader::RequireSheet() const
{
    TSheet *sheet = CurrentSheet();
    if (!sheet)
        throw EXLSError(EXLS_NOSHEETS);
    return *sheet;
}

void TXLSReader::DispatchRecord()
{
    const int recNum = m_record->RecNum();
    if (m_skippingSubstream) {
        // a chart or macro sheet's records are no worksheet's cells, nor are those of
        // a chart nested in a sheet: everything up to the matching EOF is passed over
        Consume();
        if (recNum == recBOF)
            ++m_bofEofCounter;
        else if (recNum == recEOF && --m_bofEofCounter == m_skipEndDepth)
            m_skippingSubstream = false;
        return;
    }
    const QByteArray body = m_record->Data().Data();
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    if (CompactActive() && TouchesCells(recNum, body))
        MoveCompactCells();

    // Records that look ahead consume (or hand back) their records themselves.
    switch (recNum) {
    case recSST:
        ReadSST();
        return;
    case recString:
        ReadString();
        return;
    case recMSODrawingGroup:
        if (m_options.ReadDrawings) {
            ReadDrawingGroup();
            return;
        }
        break;
    case recObj:
        if (m_options.ReadDrawings) {
            ReadObject();
            return;
        }
        break;
    case recTxo:
        if (m_options.ReadDrawings) {
            ReadTextObject();
            return;
        }
        break;
    default:
        break;
    }

    Consume();
    if (m_inCustomView && IsCustomViewPageSetup(recNum))
        return;
    TSheet *sheet = CurrentSheet();
    switch (recNum) {
    case recBOF:
        m_inCustomView = false;
        if (m_bofEofCounter >= 1 && m_globalSubstreamRead) {
            // A substream inside a sheet's (an embedded chart) holds the chart's own
            // NUMBER and LABEL records: they must not land on the sheet's cells.
            SkipNestedSubstream(body);
            break;
        }
        if (++m_bofEofCounter == 1 && m_globalSubstreamRead) {
            // the sheets' substreams follow in the order of their BOUNDSHEET records
            const qsizetype substream = m_substreamCount++;
            if (substream < qsizetype(m_substreamSheets.size())) {
                m_currentSheetIndex = m_substreamSheets[size_t(substream)];
                if (m_currentSheetIndex < 0) {
                    m_skippingSubstream = true;
                    m_skipEndDepth = 0;
                    m_currentSheetIndex = int(m_workbook.Sheets().Count());
                }
            } else {
                m_currentSheetIndex = int(m_workbook.Sheets().Count());
            }
        }
        break;
    case recEOF:
        m_inCustomView = false;
        if (--m_bofEofCounter == 0 && !m_globalSubstreamRead)
            m_globalSubstreamRead = true;
        break;
    case recFilePass:
        ReadFilePass(body);
        break;
    case recUsersViewBegin:
        m_inCustomView = true;
        break;
    case recUsersViewEnd:
        m_inCustomView = false;
        break;
    case recBoundSheet:
        ReadBoundSheet(body);
        break;
    case recFont:
        ReadFont(body);
        break;
    case recFormat:
        ReadFormat(body);
        break;
    case recXF:
        ReadXF(body);
        break;
    case recPalette:
        ReadPalette(body);
        break;
    case recDateMode:
        m_dateMode1904 = reader.Word() == 1;
        break;
    case recName:
        m_workbook.LinkTable().AddName(body);
        break;
    case recExternSheet:
        m_workbook.LinkTable().AddExternsheet(body);
        break;
    case recExternName:
        m_workbook.LinkTable().AddExternname(body);
        break;
    case recSupBook:
        m_workbook.LinkTable().AddSupbook(body);
        break;
    case recProtect:
        // PROTECT 0 says the sheet is not protected, whatever PASSWORD holds
        if (!m_globalSubstreamRead)
            m_workbookProtectRead = body.size() < 2 || reader.Word() != 0;
        else if (sheet && (body.size() < 2 || reader.Word() != 0))
            m_protectedSheets.push_back(sheet);
        break;
    case recPassword:
        if (!m_globalSubstreamRead)
            m_workbookPasswordHash = reader.Word();
        else if (sheet)
            sheet->SetKeptPasswordHash(reader.Word()); // protection is settled after reading
        break;
    case recSheetProtection:
        if (sheet && body.size() > 20) {
            reader.Seek(19);
            sheet->SetProtectMode(reader.Word());
        }
        break;
    case recSetup:
        ReadSetup(body);
        break;
    case recWSBool:
        if (sheet) {
            const quint16 options = reader.Word();
            sheet->PageSetup().RowGroupAtTop = !(options & 0x40);
            sheet->PageSetup().ColumnGroupAtLeft = !(options & 0x80);
            sheet->PageSetup().Zoom = !(options & 0x100);
        }
        break;
    case recPrintHeaders:
        if (sheet)
            sheet->PageSetup().PrintRowColLabels = reader.Word() == 1;
        break;
    case recPrintGridLines:
        if (sheet)
            sheet->PageSetup().PrintGrid = reader.Word() == 1;
        break;
    case recHCenter:
        if (sheet)
            sheet->PageSetup().CenterHorizontally = reader.Word() == 1;
        break;
    case recVCenter:
        if (sheet)
            sheet->PageSetup().CenterVertically = reader.Word() == 1;
        break;
    case recTopMargin:
        if (sheet)
            sheet->PageSetup().TopMargin = ReadDouble(reader);
        break;
    case recBottomMargin:
        if (sheet)
            sheet->PageSetup().BottomMargin = ReadDouble(reader);
        break;
    case recLeftMargin:
        if (sheet)
            sheet->PageSetup().LeftMargin = ReadDouble(reader);
        break;
    case recRightMargin:
        if (sheet)
            sheet->PageSetup().RightMargin = ReadDouble(reader);
        break;
    case recHeader:
    case recFooter:
        ReadHeaderFooter(body, recNum == recHeader);
        break;
    case recColInfo:
        if (m_options.ReadColumnFormats)
            ReadColInfo(body);
        break;
    case recRow:
        if (m_options.ReadRowFormats)
            ReadRow(body);
        break;
    case recBlank:
        if (m_options.ReadEmptyCells)
            ReadBlank(body);
        break;
    case recMulBlank:
        if (m_options.ReadEmptyCells)
            ReadMulBlank(body);
        break;
    case recNumber:
        ReadNumber(body);
        break;
    case recRK:
        ReadRK(body);
        break;
    case recMulRK:
        ReadMulRK(body);
        break;
    case recLabel:
        ReadLabel(body);
        break;
    case recLabelSST:
        ReadLabelSST(body);
        break;
    case recBoolErr:
        ReadBoolErr(body);
        break;
    case recFormula:
        ReadFormula(body);
        break;
    case recShrFmla:
        if (m_options.ReadFormulas) {
            m_ptgParser->SharedFormulas().AddSharedFormula(quint16(m_currentSheetIndex), body);
            KeepWithLastFormula(body, true);
        }
        break;
    case recArray:
        if (m_options.ReadFormulas)
            KeepWithLastFormula(body, false);
        break;
    case recMergeCells:
        ReadMergeCells(body);
        break;
    case recDimensions:
        if (sheet && body.size() >= 12) {
            // room for the cells the sheet announces, no more than the rest of the
            // stream can hold (a cell takes at least 6 bytes)
            const quint32 rowsEnd = qFromLittleEndian<quint32>(body.constData() + 4);
            const quint16 firstColumn = qFromLittleEndian<quint16>(body.constData() + 8);
            const quint16 columnsEnd = qFromLittleEndian<quint16>(body.constData() + 10);
            const quint32 firstRow = qFromLittleEndian<quint32>(body.constData());
            const qint64 left = m_workbookStream->Size() - m_workbookStream->Position();
            if (rowsEnd > firstRow && columnsEnd > firstColumn && !CompactActive())
                sheet->Cells().ReserveForRead(rowsEnd - firstRow, quint16(columnsEnd - firstColumn), left / 6);
        }
        break;
    case recWindow2:
        ReadWindow2(body);
        break;
    case recScl:
        if (sheet) {
            const quint16 numerator = reader.Word();
            const quint16 denominator = reader.Word();
            if (denominator != 0)
                sheet->WindowOptions.ZoomPercent = quint8(qMin(255, numerator * 100 / denominator));
        }
        break;
    case recPane:
        if (sheet) {
            const quint16 column = reader.Word();
            const quint16 row = reader.Word();
            sheet->Freeze(row, quint8(column & 0xFF));
        }
        break;
    case recHLink:
        ReadHyperlink(body);
        break;
    case recDV:
        ReadValidation(body);
        break;
    case recMSODrawing:
        if (m_options.ReadDrawings)
            ReadDrawingPart(m_currentSheetIndex, [&] {
                TEasyStream stream(body);
                m_msoData->AddMSODrawingData(stream, m_currentSheetIndex);
            });
        break;
    case recNote:
        if (m_options.ReadDrawings)
            ReadDrawingPart(m_currentSheetIndex, [&] {
                TEasyStream stream(body);
                m_msoData->AddCommentData(stream, m_currentSheetIndex);
            });
        break;
    default:
        break;
    }
}

void TXLSReader::SkipNestedSubstream(const QByteArray &bof)
{
    m_skipEndDepth = m_bofEofCounter;
    ++m_bofEofCounter;
    m_skippingSubstream = true;
    const TSheet *sheet = CurrentSheet();
    if (!sheet || m_sheetsWithNestedNote.contains(m_currentSheetIndex))
        return;
    m_sheetsWithNestedNote.insert(m_currentSheetIndex);
    const quint16 kind = bof.size() >= 4 ? qFromLittleEndian<quint16>(bof.constData() + 2) : 0;
    m_log.append(QStringLiteral("The %1 embedded in the sheet \"%2\" was left out: its records are not the "
                                "sheet's cells.")
                     .arg(kind == 0x0020 ? QStringLiteral("chart") : QStringLiteral("substream"), sheet->Name()));
}
