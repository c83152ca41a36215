#include "TXLSReader.h"

#include "TCFile.h"
#include "TCellComment.h"
#include "TCellValidation.h"
#include "TMSOData.h"
#include "TPtgParser.h"
#include "TWorkbook.h"
#include "XLSCompactCells.h"
#include "XLSErrorValue.h"
#include "XLSFormatRender.h"
#include "XLSMetrics.h"
#include "XLSRecords.h"
#include "XLSRichText.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

/// The letter of a span-of-time code (h, m or s, in either case; the long s reads as s),
/// else 0.
char16_t ElapsedLetter(QChar ch)
{
    switch (ch.unicode()) {
    case u'h': case u'H': return u'h';
    case u'm': case u'M': return u'm';
    case u's': case u'S': case u'\u017F': return u's';
    default: return 0;
    }
}

/// Whether format holds a code of a span of time: one letter repeated in brackets, as
/// in [h]:mm:ss, [mm] or [SS].
bool HasElapsedTimeCode(const QString &format)
{
    for (qsizetype open = format.indexOf(u'['); open >= 0; open = format.indexOf(u'[', open + 1)) {
        const char16_t letter = open + 1 < format.size() ? ElapsedLetter(format.at(open + 1)) : 0;
        if (!letter)
            continue;
        qsizetype at = open + 2;
        while (at < format.size() && ElapsedLetter(format.at(at)) == letter)
            ++at;
        if (at < format.size() && format.at(at) == u']')
            return true;
    }
    return false;
}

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

const QString defaultPassword = QStringLiteral("VelvetSweatshop");

// Merged areas and hyperlinks are put on every cell they cover; beyond this many cells
// in one read only their top-left cells get them (the rectangle itself is kept), so a
// file full of whole-sheet rectangles can't make the reader create millions of cells.
constexpr qint64 cellWalkBudget = 1 << 20;

// How many CONTINUE records a TXO may have before the next one is taken as drawing data.
constexpr int maxTextObjectParts = 255;

double ReadDouble(TBodyReader &reader)
{
    const QByteArray bytes = reader.Bytes(8);
    return qFromLittleEndian<double>(bytes.constData());
}

double RKToDouble(quint32 rk)
{
    double value;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

quint8 RequireColumn(quint32 column)
{
    if (column > 255)
        throw EXLSError(EXLS_BADROWCOL);
    return quint8(column);
}

// The text after the first "&" + code up to the next of the two other section codes.
void TakeSection(const QString &text, QChar code, QChar other1, QChar other2, QString &target)
{
    const qsizetype at = text.indexOf(QString(u'&') + code);
    if (at < 0)
        return;
    const qsizetype start = at + 2;
    qsizetype end = text.size();
    for (QChar other : {other1, other2}) {
        const qsizetype next = text.indexOf(QString(u'&') + other, start);
        if (next >= 0 && next < end)
            end = next;
    }
    target = text.mid(start, end - start);
}

// Rich-format text of formatting runs of runSize bytes (first character, font), each
// run reaching to the next one's first character and the last one to lastEnd.
QString RunsToRichFormat(const QByteArray &runs, int runSize, int lastEnd, TWorkbook &workbook)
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

// Pixel positions of the starts of rows and columns of one sheet, for placing shapes.
struct SheetGrid
{
    std::vector<qint64> RowStart;    // 65537 entries
    std::vector<qint64> ColumnStart; // 257 entries

    explicit SheetGrid(TSheet &sheet)
        : RowStart(65537, 0), ColumnStart(257, 0)
    {
        const TRow defaultRow(&sheet.Rows(), 0);
        for (int r = 0; r < 65536; ++r) {
            const TRow *row = sheet.Rows().FindItem(quint16(r));
            RowStart[r + 1] = RowStart[r] + (row ? row->VisibleHeightPx() : defaultRow.VisibleHeightPx());
        }
        const TColumn defaultColumn(&sheet.Columns(), 0);
        for (int c = 0; c < 256; ++c) {
            const TColumn *column = sheet.Columns().FindItem(quint16(c));
            ColumnStart[c + 1] = ColumnStart[c] + (column ? column->VisibleWidthPx() : defaultColumn.VisibleWidthPx());
        }
    }

    qint32 RowPx(int row) const { return qint32(RowStart[row + 1] - RowStart[row]); }
    qint32 ColumnPx(int column) const { return qint32(ColumnStart[column + 1] - ColumnStart[column]); }

    /// Offset, width and height in pixels of an anchor whose cells are valid.
    void Place(const TMSOClientAnchor &a, qint32 &left, qint32 &top, qint32 &width, qint32 &height) const
    {
        left = ColumnAdditionToPx(a.ColumnFromAddition, ColumnPx(a.ColumnFrom));
        top = RowAdditionToPx(a.RowFromAddition, RowPx(a.RowFrom));
        const qint64 columnsBetween = a.ColumnTo > a.ColumnFrom ? ColumnStart[a.ColumnTo] - ColumnStart[a.ColumnFrom] : 0;
        const qint64 rowsBetween = a.RowTo > a.RowFrom ? RowStart[a.RowTo] - RowStart[a.RowFrom] : 0;
        const qint64 w = ColumnAdditionToPx(a.ColumnToAddition, ColumnPx(a.ColumnTo)) - left + columnsBetween;
        const qint64 h = RowAdditionToPx(a.RowToAddition, RowPx(a.RowTo)) - top + rowsBetween;
        width = qint32(std::clamp<qint64>(w, 1, 65535));
        height = qint32(std::clamp<qint64>(h, 1, 65535));
    }
};

// Brings an anchor's cells and offsets into their ranges: Excel itself writes offsets
// beyond a cell's 1024 (columns) or 256 (rows) parts, and a shape placed a little
// off is better than a comment lost with its text.
void ClampAnchor(TMSOClientAnchor &a)
{
    for (qint32 *row : {&a.RowFrom, &a.RowTo})
        *row = std::clamp(*row, 0, 65535);
    for (qint32 *column : {&a.ColumnFrom, &a.ColumnTo})
        *column = std::clamp(*column, 0, 255);
    for (qint32 *fraction : {&a.ColumnFromAddition, &a.ColumnToAddition})
        *fraction = std::clamp(*fraction, 0, 1024);
    for (qint32 *fraction : {&a.RowFromAddition, &a.RowToAddition})
        *fraction = std::clamp(*fraction, 0, 256);
}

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
        return CheckBIFF8Password(defaultPassword, salt, verifier, verifierHash, digest) ? 0 : 10;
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
        && !CheckBIFF8Password(defaultPassword, salt, verifier, verifierHash, digest))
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
        if (m_record->RecNum() != recContinue) {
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
            if (m_record->RecNum() != recContinue)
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
        if (recNum != recContinue && recNum != recMSODrawingGroup) {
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
    if (FetchNextRecord() && m_record->RecNum() == recContinue)
        m_record->SetRecNum(recMSODrawing);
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
    for (int part = 1; FetchNextRecord() && m_record->RecNum() == recContinue; ++part) {
        const QByteArray &piece = m_record->Data().Data();
        const bool complete = announced && charsLeft <= 0 && runBytesLeft <= 0;
        if (part > maxTextObjectParts || (complete && piece.size() >= drawingRecordHeader)) {
            m_record->SetRecNum(recMSODrawing);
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

// --- sheets ---------------------------------------------------------------------------

void TXLSReader::ReadHeaderFooter(const QByteArray &body, bool header)
{
    TSheet *sheet = CurrentSheet();
    if (!sheet || body.isEmpty())
        return;
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    // Some writers (Quattro Pro) give an empty text as a bare zero count, without the
    // option byte: no character is missing then.
    const quint16 count = reader.Word();
    const QString text = ReadCharacters(reader, count, [&] {
        return QStringLiteral("The %1 of sheet \"%2\"").arg(header ? QStringLiteral("header") : QStringLiteral("footer"), sheet->Name());
    });
    TPageSetup &setup = sheet->PageSetup();
    const bool sectioned = text.contains(QLatin1String("&L")) || text.contains(QLatin1String("&C"))
                           || text.contains(QLatin1String("&R"));
    if (!sectioned) {
        // a text without section codes is printed in the middle
        (header ? setup.HeaderText : setup.FooterText) = text;
        return;
    }
    TakeSection(text, u'L', u'C', u'R', header ? setup.HeaderTextLeft : setup.FooterTextLeft);
    TakeSection(text, u'C', u'L', u'R', header ? setup.HeaderText : setup.FooterText);
    TakeSection(text, u'R', u'L', u'C', header ? setup.HeaderTextRight : setup.FooterTextRight);
}

void TXLSReader::ReadSetup(const QByteArray &body)
{
    TSheet *sheet = CurrentSheet();
    if (!sheet)
        return;
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    TPageSetup &setup = sheet->PageSetup();
    setup.PaperSize = TXLPaperSize(reader.Word() & 0xFF);
    setup.Scale = reader.Word();
    setup.StartPageNum = reader.Word();
    setup.FitPagesWidth = reader.Word();
    setup.FitPagesHeight = reader.Word();
    const quint16 options = reader.Word();
    setup.PrintPagesOrder = (options & 0x01) ? xlOverDown : xlDownOver;
    setup.Orientation = (options & 0x02) ? xlPortrait : xlLandscape;
    setup.BlackAndWhite = options & 0x08;
    setup.Draft = options & 0x10;
    if (!(options & 0x80))
        setup.StartPageNum = 65535;
    reader.Skip(4);
    setup.HeaderMargin = ReadDouble(reader);
    setup.FooterMargin = ReadDouble(reader);
}

void TXLSReader::ReadColInfo(const QByteArray &body)
{
    TSheet *sheet = CurrentSheet();
    if (!sheet)
        return;
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 first = reader.Word();
    const quint16 last = qMin<quint16>(reader.Word(), 255);
    const quint16 width = reader.Word();
    const quint16 xf = reader.Word();
    const quint16 options = reader.Word();
    if (first > last)
        return;
    for (int c = first; c <= last; ++c) {
        TColumn &column = sheet->Columns().Items(quint16(c));
        column.SetWidth(ColumnWidthToChars(width));
        column.SetHidden(options & 0x0001);
        if (xf < m_workbook.XFTable().Count())
            column.SetXFTableIndex(xf);
    }
    for (int level = (options >> 8) & 0x07; level > 0; --level)
        sheet->GroupColumns(quint8(first), quint8(last));
}

void TXLSReader::ReadRow(const QByteArray &body)
{
    TSheet *sheet = CurrentSheet();
    if (!sheet)
        return;
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 index = reader.Word();
    reader.Skip(4);
    const quint16 height = reader.Word();
    reader.Skip(4);
    const quint16 options = reader.Word();
    const quint16 xf = reader.Word() & 0x0FFF;
    TRow &row = sheet->Rows().Items(index);
    row.SetHeight((height & 0x7FFF) / 20.0);
    row.SetHidden(options & 0x20);
    if (!(options & 0x40))
        row.AutoFit();
    if ((options & 0x80) && xf < m_workbook.XFTable().Count())
        row.SetXFTableIndex(xf);
    for (int level = options & 0x07; level > 0; --level)
        sheet->GroupRows(index, index);
}

void TXLSReader::ReadBlank(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 row = reader.Word();
    const quint8 column = RequireColumn(reader.Word());
    const quint16 xf = reader.Word();
    TSheet *sheet = CurrentSheet();
    if (sheet && xf < m_workbook.XFTable().Count() && !IsPlainXF(m_workbook.XFTable().Items(xf)))
        sheet->Cells().Items(row, column).SetXFTableIndex(xf);
}

void TXLSReader::ReadMulBlank(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 row = reader.Word();
    quint32 column = reader.Word();
    TSheet *sheet = CurrentSheet();
    for (; reader.ReadableSize() > 2; ++column) {
        const quint16 xf = reader.Word();
        const quint8 at = RequireColumn(column);
        if (sheet && xf < m_workbook.XFTable().Count() && !IsPlainXF(m_workbook.XFTable().Items(xf)))
            sheet->Cells().Items(row, at).SetXFTableIndex(xf);
    }
}

void TXLSReader::ReadNumber(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 row = reader.Word();
    const quint16 column = reader.Word();
    const quint16 xf = reader.Word();
    const double value = ReadDouble(reader);
    if (!TakeCompact(row, column, xf, value))
        SetCell(row, column, xf, value);
}

void TXLSReader::ReadRK(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 row = reader.Word();
    const quint16 column = reader.Word();
    const quint16 xf = reader.Word();
    const double value = RKToDouble(reader.DWord());
    if (!TakeCompact(row, column, xf, value))
        SetCell(row, column, xf, value);
}

void TXLSReader::ReadMulRK(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 row = reader.Word();
    quint32 column = reader.Word();
    for (; reader.ReadableSize() > 6; ++column) {
        const quint16 xf = reader.Word();
        const quint8 at = RequireColumn(column);
        const double value = RKToDouble(reader.DWord());
        if (!TakeCompact(row, at, xf, value))
            SetCell(row, at, xf, value);
    }
}

void TXLSReader::ReadLabel(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 row = reader.Word();
    const quint16 column = reader.Word();
    const quint16 xf = reader.Word();
    const quint16 count = reader.Word();
    const QString text = count == 0 ? QStringLiteral("")
                                    : ReadCharacters(reader, count, [&] {
                                          return QStringLiteral("The text of the cell at row %1, column %2 of sheet %3")
                                              .arg(row + 1)
                                              .arg(column + 1)
                                              .arg(m_currentSheetIndex + 1);
                                      });
    if (!TakeCompact(row, column, xf, text))
        SetCell(row, column, xf, text);
}

void TXLSReader::ReadLabelSST(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 row = reader.Word();
    const quint16 column = reader.Word();
    const quint16 xf = reader.Word();
    const quint32 index = reader.DWord();
    if (index >= quint32(m_sst.Count()))
        throw EXLSError(EXLS_BADCELLVALUE);
    // Strings with runs are few: most cells find none here.
    const QString richFormat = m_sstRichFormats.isEmpty() ? QString() : m_sstRichFormats.value(qsizetype(index));
    if (richFormat.isEmpty() && TakeCompact(row, column, xf, QVariant(), qint32(index)))
        return;
    if (CompactActive())
        MoveCompactCells();
    TCell &cell = SetCell(row, column, xf, m_sst.Shared()[qsizetype(index)]);
    if (!richFormat.isEmpty())
        cell.SetRichFormat(richFormat);
}

void TXLSReader::ReadBoolErr(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 row = reader.Word();
    const quint16 column = reader.Word();
    const quint16 xf = reader.Word();
    const quint8 value = reader.Byte();
    const bool isError = reader.Byte() != 0;
    const QVariant cellValue = isError ? QVariant::fromValue(TXLSErrorValue{value}) : QVariant(value != 0);
    if (!TakeCompact(row, column, xf, cellValue))
        SetCell(row, column, xf, cellValue);
}

void TXLSReader::ReadFormula(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 row = reader.Word();
    const quint16 column = reader.Word();
    const quint16 xf = reader.Word();
    const QByteArray result = reader.Bytes(8);
    QVariant value;
    bool waitsForString = false;
    if (quint8(result[6]) == 0xFF && quint8(result[7]) == 0xFF) {
        if (result[0] == 0)
            waitsForString = true;
        else if (result[0] == 1)
            value = result[2] == 1;
        else if (result[0] == 2)
            value = QVariant::fromValue(TXLSErrorValue{quint8(result[2])});
    } else {
        value = qFromLittleEndian<double>(result.constData());
    }
    const QByteArray options = reader.Bytes(2);
    reader.Skip(4);
    QByteArray tokens;
    if (m_options.ReadFormulas) {
        // the length word, the tokens and what follows them (array constants)
        const QByteArray length = reader.Bytes(2);
        if (qFromLittleEndian<quint16>(length.constData()) > reader.ReadableSize())
            throw EXLSError(EXLS_NOTENOUGHBUFFER);
        tokens = length + reader.Bytes(reader.ReadableSize());
    }

    TCell &cell = SetCell(row, column, xf, value);
    if (m_options.ReadFormulas) {
        m_formulas.append(options + tokens);
        cell.SetFormula(QString::number(m_formulas.size() - 1));
        m_lastFormulaKey = TSheet::FileFormulaKey(row, column);
        RequireSheet().FileFormulas()[m_lastFormulaKey].Tail = options + tokens;
    }
    m_row = waitsForString ? row : -1;
    m_column = waitsForString ? column : -1;
    m_xfIndex = waitsForString ? xf : -1;
}

void TXLSReader::ReadString()
{
    if (m_row < 0) {
        Consume();
        return;
    }
    TEasyStream stream(m_record->Data().Data());
    TBIFFRichString value;
    ReadContinuedString(stream, value);
    if (!m_lookAheadHandedBack)
        Consume();
    const quint16 row = quint16(m_row), column = quint16(m_column), xf = quint16(m_xfIndex);
    m_row = m_column = m_xfIndex = -1;
    if (!value.Text.isEmpty())
        SetCell(row, column, xf, value.Text);
}

void TXLSReader::ReadMergeCells(const QByteArray &body)
{
    TSheet *sheet = CurrentSheet();
    if (!sheet)
        return;
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    reader.Skip(2);
    while (reader.ReadableSize() > 7) {
        const quint16 rowFrom = reader.Word();
        const quint16 rowTo = reader.Word();
        const quint8 columnFrom = RequireColumn(reader.Word());
        const quint8 columnTo = quint8(qMin<quint16>(reader.Word(), 255));
        TRange &range = sheet->Ranges().Add();
        const qint64 cells = qint64(rowTo - rowFrom + 1) * (columnTo - columnFrom + 1);
        if (rowTo < rowFrom || columnTo < columnFrom) {
            range.AddRect(rowFrom, rowTo, columnFrom, columnTo);
            range.MergeCells();
        } else if (cells <= m_cellWalkBudget) {
            m_cellWalkBudget -= cells;
            range.AddRect(rowFrom, rowTo, columnFrom, columnTo);
            range.MergeCells();
        } else {
            range.MergeCells(); // marks the range, walking no cell yet
            range.AddRect(rowFrom, rowTo, columnFrom, columnTo);
            sheet->Cells().Items(rowFrom, columnFrom).SetMerged(true);
        }
    }
}

void TXLSReader::ReadWindow2(const QByteArray &body)
{
    TSheet *sheet = CurrentSheet();
    if (!sheet)
        return;
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 options = reader.Word();
    TSheetWindowOptions &window = sheet->WindowOptions;
    window.DisplayGrids = options & 0x0002;
    window.DisplayRowColHeaders = options & 0x0004;
    window.DisplayZero = options & 0x0010;
    window.DisplayRightToLeft = options & 0x0040;
    window.PageBreakPreview = options & 0x0800;
    sheet->SetSelected(options & 0x0200);
}

void TXLSReader::ReadHyperlink(const QByteArray &body)
{
    TSheet *sheet = CurrentSheet();
    if (!sheet)
        return;
    const THyperlinkRecord link = RecordDataToHyperlink(body);
    if (link.Target.isEmpty())
        return;
    const quint8 columnFrom = RequireColumn(link.FirstColumn);
    const quint8 columnTo = quint8(qMin<quint16>(link.LastColumn, 255));
    if (link.LastRow < link.FirstRow || columnTo < columnFrom)
        return;
    const qint64 cells = qint64(link.LastRow - link.FirstRow + 1) * (columnTo - columnFrom + 1);
    const bool everyCell = cells <= m_cellWalkBudget;
    if (everyCell)
        m_cellWalkBudget -= cells;
    const int rowTo = everyCell ? link.LastRow : link.FirstRow;
    const int lastColumn = everyCell ? columnTo : columnFrom;
    for (int row = link.FirstRow; row <= rowTo; ++row) {
        for (int column = columnFrom; column <= lastColumn; ++column) {
            // the link alone: the cell keeps the look and the value the file gave it
            sheet->Cells().Items(quint16(row), quint16(column)).SetHyperlinkAsRead(link.Target, link.Kind);
        }
    }
}

void TXLSReader::ReadValidation(const QByteArray &body)
{
    TSheet *sheet = CurrentSheet();
    if (!sheet)
        return;
    auto validation = std::make_unique<TCellValidation>();
    try {
        RecordToValidation(body, *validation, *m_ptgParser, m_options.RaiseErrorOnReadUnknownFormula,
                           quint16(m_currentSheetIndex));
    } catch (const EXLSError &e) {
        if (e.ErrorCode() == EXLS_UNKNOWNFORMULA)
            throw;
        // One validation that cannot be followed does not cost the workbook.
        m_log.append(QStringLiteral("A data validation of the sheet \"%1\" was left out: its record could not be "
                                    "read (%2).")
                         .arg(sheet->Name(), QString::fromUtf8(e.what())));
        return;
    }
    sheet->CellValidations().AddItem(std::move(validation));
}

// --- cells ----------------------------------------------------------------------------

TCell &TXLSReader::SetCell(quint16 row, quint16 column, quint16 xf, const QVariant &value)
{
    TCell &cell = RequireSheet().Cells().Items(row, RequireColumn(column));
    ApplyXF(cell, xf);
    const bool numeric = value.typeId() == QMetaType::Double;
    cell.SetValue(numeric && IsDateXF(xf) ? SerialToDate(value.toDouble()) : value);
    return cell;
}

bool TXLSReader::TakeCompact(quint16 row, quint16 column, quint16 xf, const QVariant &value, qint32 sharedString)
{
    if (!CompactActive())
        return false;
    const quint8 at = RequireColumn(column);
    // The compact cells hold all of a sheet's cells or none (a file may have stored
    // some before the sheet's substream, from its globals).
    if (m_compact->Count() == 0 && RequireSheet().Cells().Count() > 0) {
        MoveCompactCells();
        return false;
    }
    // The XF and the value a new stored cell would get from SetCell.
    const TVirtualXFTable &xfs = m_workbook.XFTable();
    const qint32 cellXF = xf < xfs.Count() ? qint32(xf) : qint32(xfs.DefaultIndex());
    if (sharedString >= 0) { // a text too long is refused: the sheet's cells see to it
        if (m_sst.Length(sharedString) <= 65535 && m_compact->Take(row, at, cellXF, QVariant(), sharedString))
            return true;
        MoveCompactCells();
        return false;
    }
    const QVariant cellValue = value.typeId() == QMetaType::Double && IsDateXF(xf) ? SerialToDate(value.toDouble()) : value;
    // A date in a "General" cell changes the cell's format, a text too long is
    // refused: the sheet's cells see to both.
    const bool plain = !(IsDateValue(cellValue) && xfs.FormatIndexOf(cellXF) == 0)
                       && !(cellValue.typeId() == QMetaType::QString && cellValue.toString().size() > 65535);
    if (plain && m_compact->Take(row, at, cellXF, cellValue, -1))
        return true;
    MoveCompactCells();
    return false;
}

bool TXLSReader::TouchesCells(int recNum, const QByteArray &body) const
{
    // The value records take their own way (TakeCompact); of the rest, these reach
    // stored cells. A handler that starts to reach them belongs here.
    switch (recNum) {
    case recBlank:
    case recMulBlank:
    case recFormula:
    case recString:
    case recMergeCells:
    case recHLink:
    case recDV:
    case recMSODrawing:
    case recMSODrawingGroup:
    case recNote:
    case recObj:
    case recTxo:
        return true;
    case recColInfo:
        // a column's format goes to its stored cells
        return m_compact->Count() > 0;
    case recRow:
        // a row's format and height go by its stored cells: fine for a row not reached yet
        return m_compact->Count() > 0
               && (body.size() < 2 || qFromLittleEndian<quint16>(body.constData()) <= m_compact->LastRow());
    default:
        return false;
    }
}

void TXLSReader::MoveCompactCells()
{
    if (!m_compact)
        return;
    m_sst.Shared(); // once, here: the stored cells share the strings with the rest of the sheets
    m_compact->SetSharedStrings(m_sst);
    if (m_compactSheet >= 0 && m_compactSheet < m_workbook.Sheets().Count())
        m_compact->MoveTo(m_workbook.Sheets().Items(m_compactSheet).Cells());
    m_compact = nullptr;
}

void TXLSReader::ApplyXF(TCell &cell, quint16 xf)
{
    if (xf < m_workbook.XFTable().Count())
        cell.SetXFTableIndex(xf);
}

bool TXLSReader::IsDateXF(quint16 xf)
{
    // Cells alternate between a few XFs: each one's format is looked at once.
    if (xf < m_dateXFs.size() && m_dateXFs[xf] >= 0)
        return m_dateXFs[xf] != 0;
    bool isDate = false;
    if (xf < m_workbook.XFTable().Count()) {
        const TNumberFormat format = m_workbook.FormatStrings().GetFormat(m_workbook.XFTable().Items(xf).FormatIndex);
        QString kind = BuiltInFormatKind(format.ifmt);
        if (kind.isEmpty())
            kind = FormatKind(format.FormatString);
        // A span of time ([h]:mm:ss) is a number of days, not a day of the calendar:
        // it stays a number, and moves with no change of date system.
        isDate = kind == QLatin1String("date") && !HasElapsedTimeCode(format.FormatString);
    }
    if (xf >= m_dateXFs.size())
        m_dateXFs.resize(size_t(xf) + 1, -1);
    m_dateXFs[xf] = isDate ? 1 : 0;
    return isDate;
}

QVariant TXLSReader::SerialToDate(double serial) const
{
    // A workbook counting from 1904 keeps its dates: its serials are 1,462 days
    // (four years and a day) behind the 1900 count. A time of day (no whole day)
    // keeps its value: it names no day of either calendar.
    const double serial1900 = m_dateMode1904 && serial >= 1 ? serial + 1462 : serial;
    const double days = SerialToDays(serial1900, false);
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return serial;
    // A whole day stays a date: no time of day (and no time zone) to carry.
    if (days == std::floor(days)) {
        const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
        return date.isValid() && date.year() >= 1 && date.year() <= 9999 ? QVariant(date) : QVariant(serial);
    }
    const QDateTime date = XLSDaysToDateTime(days);
    if (!date.isValid())
        return serial;
    // A time of day the date-time can't hold to the bit (0.999 is no whole
    // millisecond) stays the number, so that it is written back unchanged.
    if (DateValueToSerial(date) != serial1900)
        return serial1900;
    return date;
}

// --- after the records ----------------------------------------------------------------

void TXLSReader::ResolveNames()
{
    // The names stay in the link table as the file listed them (formulas and other
    // names count them by position); the writer finds them again for the ranges,
    // print areas and print titles made from them here.
    TXLSLinkDocument *local = m_workbook.LinkTable().LocalDocument();
    for (qsizetype i = 0; i < local->NamesCount(); ++i) {
        const TXLSLinkName &name = *local->Names(i);
        const bool onSheet = name.SheetIndex() < m_workbook.Sheets().Count();
        if (!onSheet || name.Area().RectsCount() == 0)
            continue;
        TSheet &sheet = m_workbook.Sheets().Items(name.SheetIndex());
        switch (name.BuiltInName()) {
        case binPrintArea:
            sheet.PageSetup().PrintArea().AddRangeRects(name.Area());
            break;
        case binPrintTitles:
            // rows to repeat span every column, columns to repeat every row; either
            // may come alone
            for (qsizetype r = 0; r < name.Area().RectsCount(); ++r) {
                const TRangeRect rect = name.Area().Rects(r);
                if (rect.ColumnFrom == 0 && rect.ColumnTo == 255) {
                    sheet.PageSetup().SetPrintRowsOnEachPageFrom(rect.RowFrom);
                    sheet.PageSetup().SetPrintRowsOnEachPageTo(rect.RowTo);
                } else if (rect.RowFrom == 0 && rect.RowTo == 65535) {
                    sheet.PageSetup().SetPrintColumnsOnEachPageFrom(rect.ColumnFrom);
                    sheet.PageSetup().SetPrintColumnsOnEachPageTo(rect.ColumnTo);
                }
            }
            break;
        case binNoName: {
            TRange &range = sheet.Ranges().Add();
            range.AddRangeRects(name.Area());
            range.SetNameAsRead(name.Name());
            break;
        }
        default:
            break;
        }
    }
}

void TXLSReader::KeepWithLastFormula(const QByteArray &body, bool shared)
{
    TSheet *sheet = CurrentSheet();
    if (!sheet)
        return;
    auto found = sheet->FileFormulas().find(m_lastFormulaKey);
    if (found == sheet->FileFormulas().end())
        return;
    (shared ? found->Shared : found->Array) = body;
}

void TXLSReader::DecodeFormulas()
{
    TSheets &sheets = m_workbook.Sheets();
    for (qsizetype s = 0; s < sheets.Count(); ++s) {
        TSheet &sheet = sheets.Items(s);
        TCells &cells = sheet.Cells();
        for (qsizetype i = 0; i < cells.Count(); ++i) {
            TCell &cell = cells.ItemByIndex(i);
            const QString stored = cell.Formula();
            if (stored.isEmpty())
                continue;
            bool known = false;
            const qsizetype index = stored.toLongLong(&known);
            int result = -1;
            if (known && index >= 0 && index < m_formulas.size()) {
                const QByteArray &entry = m_formulas[index];
                const quint16 options = qFromLittleEndian<quint16>(entry.constData());
                const quint16 length = qFromLittleEndian<quint16>(entry.constData() + 2);
                try {
                    result = m_ptgParser->Parse(quint16(s), cell.Row(), quint8(cell.Col()), options,
                                                entry.mid(4, length));
                } catch (const std::exception &) {
                    result = -1;
                }
            }
            const QString text = result == 0 ? m_ptgParser->Expression() : QString();
            const quint32 key = TSheet::FileFormulaKey(cell.Row(), cell.Col());
            if (auto found = sheet.FileFormulas().find(key); found != sheet.FileFormulas().end())
                found->Text = text;
            if (result == 0) {
                cell.SetFormula(text);
                continue;
            }
            if (m_options.RaiseErrorOnReadUnknownFormula)
                throw EXLSError(EXLS_UNKNOWNFORMULA);
            // The parsed bytes stay with the sheet and are written back as they were.
            cell.SetFormula(QString());
            m_log.append(QStringLiteral("The formula of %1!%2 could not be decoded; it is kept as it was read.")
                             .arg(sheet.Name(), ColumnIndexToLetters(cell.Col()) + QString::number(cell.Row() + 1)));
        }
    }
}

void TXLSReader::PlaceDrawings()
{
    m_msoData->DeleteUnconfirmedShapes();
    TSheets &sheets = m_workbook.Sheets();
    std::vector<std::unique_ptr<SheetGrid>> grids(size_t(sheets.Count()));
    auto gridOf = [&](qint32 sheetIndex) -> const SheetGrid & {
        auto &grid = grids[size_t(sheetIndex)];
        if (!grid)
            grid = std::make_unique<SheetGrid>(sheets.Items(sheetIndex));
        return *grid;
    };
    // A shape that does not hold together is left out with a note; the others stay.
    auto leaveOut = [this, &sheets](const TMSOShape &shape) {
        const QString sheetName = shape.SheetIndex >= 0 && shape.SheetIndex < sheets.Count()
                                      ? sheets.Items(shape.SheetIndex).Name()
                                      : QString::number(shape.SheetIndex + 1);
        m_log.append(QStringLiteral("A %1 of the sheet \"%2\" was left out: its drawing data do not hold together.")
                         .arg(dynamic_cast<const TMSOShapeImage *>(&shape) ? QStringLiteral("picture")
                                                                            : QStringLiteral("comment"),
                              sheetName));
    };
    for (qint32 i = 0; i < m_msoData->ShapesCount(); ++i) {
        TMSOShape &shape = m_msoData->Shapes(i);
        if (shape.SheetIndex < 0 || shape.SheetIndex >= sheets.Count()) {
            leaveOut(shape);
            continue;
        }
        ClampAnchor(shape.Anchor);
        TSheet &sheet = sheets.Items(shape.SheetIndex);
        qint32 left, top, width, height;
        gridOf(shape.SheetIndex).Place(shape.Anchor, left, top, width, height);
        if (auto *image = dynamic_cast<TMSOShapeImage *>(&shape)) {
            if (image->BLIPID < 1 || image->BLIPID > m_msoData->BLIPCount()) {
                leaveOut(shape);
                continue;
            }
            TEasyStream data(m_msoData->BLIPs(image->BLIPID - 1).ImageData().Data());
            sheet.Images().AddStretchFromStreamPx(data, 0, data.Size(), shape.Anchor.ColumnFrom, shape.Anchor.RowFrom,
                                                  left, top, width, height);
        } else if (auto *comment = dynamic_cast<TMSOShapeComment *>(&shape)) {
            if (comment->LinkedToRow < 0 || comment->LinkedToRow > 65535 || comment->LinkedToColumn < 0
                || comment->LinkedToColumn > 255) {
                leaveOut(shape);
                continue;
            }
            TCellComment &target =
                sheet.CellComments().Items(quint16(comment->LinkedToRow), quint16(comment->LinkedToColumn));
            target.SetText(comment->Text);
            target.SetAuthor(comment->Author);
            target.SetWidthPx(quint16(width));
            target.SetHeightPx(quint16(height));
            const QString richFormat =
                RunsToRichFormat(comment->RichFormat, 8, int(comment->Text.size()) + 1, m_workbook);
            if (!richFormat.isEmpty())
                target.SetRichFormat(richFormat);
        }
    }
}
