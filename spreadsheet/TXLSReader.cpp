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
    case BIFF_HEADER:
    case BIFF_FOOTER:
    case BIFF_SETUP:
    case BIFF_TOPMARGIN:
    case BIFF_BOTTOMMARGIN:
    case BIFF_LEFTMARGIN:
    case BIFF_RIGHTMARGIN:
    case BIFF_HCENTER:
    case BIFF_VCENTER:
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
        if (stream.BIFFRecord().RecNum() != BIFF_FILEPASS)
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
        if (recNum == BIFF_BOF)
            ++m_bofEofCounter;
        else if (recNum == BIFF_EOF && --m_bofEofCounter == m_skipEndDepth)
            m_skippingSubstream = false;
        return;
    }
    const QByteArray body = m_record->Data().Data();
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    if (CompactActive() && TouchesCells(recNum, body))
        MoveCompactCells();

    // Records that look ahead consume (or hand back) their records themselves.
    switch (recNum) {
    case BIFF_SST:
        ReadSST();
        return;
    case BIFF_STRING:
        ReadString();
        return;
    case BIFF_MSODRAWINGGROUP:
        if (m_options.ReadDrawings) {
            ReadDrawingGroup();
            return;
        }
        break;
    case BIFF_OBJ:
        if (m_options.ReadDrawings) {
            ReadObject();
            return;
        }
        break;
    case BIFF_TXO:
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
    case BIFF_BOF:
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
    case BIFF_EOF:
        m_inCustomView = false;
        if (--m_bofEofCounter == 0 && !m_globalSubstreamRead)
            m_globalSubstreamRead = true;
        break;
    case BIFF_FILEPASS:
        ReadFilePass(body);
        break;
    case BIFF_USERSVIEWBEGIN:
        m_inCustomView = true;
        break;
    case BIFF_USERSVIEWEND:
        m_inCustomView = false;
        break;
    case BIFF_BOUNDSHEET:
        ReadBoundSheet(body);
        break;
    case BIFF_FONT:
        ReadFont(body);
        break;
    case BIFF_FORMAT:
        ReadFormat(body);
        break;
    case BIFF_XF:
        ReadXF(body);
        break;
    case BIFF_PALETTE:
        ReadPalette(body);
        break;
    case BIFF_DATEMODE:
        m_dateMode1904 = reader.Word() == 1;
        break;
    case BIFF_NAME:
        m_workbook.LinkTable().AddName(body);
        break;
    case BIFF_EXTERNSHEET:
        m_workbook.LinkTable().AddExternsheet(body);
        break;
    case BIFF_EXTERNNAME:
        m_workbook.LinkTable().AddExternname(body);
        break;
    case BIFF_SUPBOOK:
        m_workbook.LinkTable().AddSupbook(body);
        break;
    case BIFF_PROTECT:
        // PROTECT 0 says the sheet is not protected, whatever PASSWORD holds
        if (!m_globalSubstreamRead)
            m_workbookProtectRead = body.size() < 2 || reader.Word() != 0;
        else if (sheet && (body.size() < 2 || reader.Word() != 0))
            m_protectedSheets.push_back(sheet);
        break;
    case BIFF_PASSWORD:
        if (!m_globalSubstreamRead)
            m_workbookPasswordHash = reader.Word();
        else if (sheet)
            sheet->SetKeptPasswordHash(reader.Word()); // protection is settled after reading
        break;
    case BIFF_SHEETPROTECTION:
        if (sheet && body.size() > 20) {
            reader.Seek(19);
            sheet->SetProtectMode(reader.Word());
        }
        break;
    case BIFF_SETUP:
        ReadSetup(body);
        break;
    case BIFF_WSBOOL:
        if (sheet) {
            const quint16 options = reader.Word();
            sheet->PageSetup().RowGroupAtTop = !(options & 0x40);
            sheet->PageSetup().ColumnGroupAtLeft = !(options & 0x80);
            sheet->PageSetup().Zoom = !(options & 0x100);
        }
        break;
    case BIFF_PRINTHEADERS:
        if (sheet)
            sheet->PageSetup().PrintRowColLabels = reader.Word() == 1;
        break;
    case BIFF_PRINTGRIDLINES:
        if (sheet)
            sheet->PageSetup().PrintGrid = reader.Word() == 1;
        break;
    case BIFF_HCENTER:
        if (sheet)
            sheet->PageSetup().CenterHorizontally = reader.Word() == 1;
        break;
    case BIFF_VCENTER:
        if (sheet)
            sheet->PageSetup().CenterVertically = reader.Word() == 1;
        break;
    case BIFF_TOPMARGIN:
        if (sheet)
            sheet->PageSetup().TopMargin = ReadDouble(reader);
        break;
    case BIFF_BOTTOMMARGIN:
        if (sheet)
            sheet->PageSetup().BottomMargin = ReadDouble(reader);
        break;
    case BIFF_LEFTMARGIN:
        if (sheet)
            sheet->PageSetup().LeftMargin = ReadDouble(reader);
        break;
    case BIFF_RIGHTMARGIN:
        if (sheet)
            sheet->PageSetup().RightMargin = ReadDouble(reader);
        break;
    case BIFF_HEADER:
    case BIFF_FOOTER:
        ReadHeaderFooter(body, recNum == BIFF_HEADER);
        break;
    case BIFF_COLINFO:
        if (m_options.ReadColumnFormats)
            ReadColInfo(body);
        break;
    case BIFF_ROW:
        if (m_options.ReadRowFormats)
            ReadRow(body);
        break;
    case BIFF_BLANK:
        if (m_options.ReadEmptyCells)
            ReadBlank(body);
        break;
    case BIFF_MULBLANK:
        if (m_options.ReadEmptyCells)
            ReadMulBlank(body);
        break;
    case BIFF_NUMBER:
        ReadNumber(body);
        break;
    case BIFF_RK:
        ReadRK(body);
        break;
    case BIFF_MULRK:
        ReadMulRK(body);
        break;
    case BIFF_LABEL:
        ReadLabel(body);
        break;
    case BIFF_LABELSST:
        ReadLabelSST(body);
        break;
    case BIFF_BOOLERR:
        ReadBoolErr(body);
        break;
    case BIFF_FORMULA:
        ReadFormula(body);
        break;
    case BIFF_SHRFMLA:
        if (m_options.ReadFormulas) {
            m_ptgParser->SharedFormulas().AddSharedFormula(quint16(m_currentSheetIndex), body);
            KeepWithLastFormula(body, true);
        }
        break;
    case BIFF_ARRAY:
        if (m_options.ReadFormulas)
            KeepWithLastFormula(body, false);
        break;
    case BIFF_MERGECELLS:
        ReadMergeCells(body);
        break;
    case BIFF_DIMENSIONS:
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
    case BIFF_WINDOW2:
        ReadWindow2(body);
        break;
    case BIFF_SCL:
        if (sheet) {
            const quint16 numerator = reader.Word();
            const quint16 denominator = reader.Word();
            if (denominator != 0)
                sheet->WindowOptions.ZoomPercent = quint8(qMin(255, numerator * 100 / denominator));
        }
        break;
    case BIFF_PANE:
        if (sheet) {
            const quint16 column = reader.Word();
            const quint16 row = reader.Word();
            sheet->Freeze(row, quint8(column & 0xFF));
        }
        break;
    case BIFF_HLINK:
        ReadHyperlink(body);
        break;
    case BIFF_DV:
        ReadValidation(body);
        break;
    case BIFF_MSODRAWING:
        if (m_options.ReadDrawings)
            ReadDrawingPart(m_currentSheetIndex, [&] {
                TEasyStream stream(body);
                m_msoData->AddMSODrawingData(stream, m_currentSheetIndex);
            });
        break;
    case BIFF_NOTE:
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
