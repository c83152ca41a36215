/*
 * Writes a TWorkbook as a BIFF8 workbook stream inside a compound file. The constructor first
 * readies the link table: it sets the sheet names, makes names from ranges, print areas and print
 * titles, and compiles every formula and validation so that the references they use are
 * registered. MakeWorkbookStream then builds the shared strings and the drawings, writes the
 * globals, and writes each sheet in order. As each sheet starts, its BOUNDSHEET position is
 * patched, and the stream is padded at the end. SaveAs and SaveToStream place these bytes as a
 * "Workbook" stream and encrypt them when a password is given. Formulas read from a file go back
 * as read while unchanged.
 */
#include "TXLSWriter.h"

#include "TCFile.h"
#include "TCellComment.h"
#include "TCellValidation.h"
#include "TMSOData.h"
#include "TWorkbook.h"
#include "TXLSFile.h"
#include "TXLSFormulaParser.h"
#include "XLSError.h"
#include "XLSErrorValue.h"
#include "XLSMetrics.h"
#include "XLSRecords.h"
#include "XLSRichText.h"

#include <QHash>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <tuple>
#include <vector>
#include <cmath>

namespace {

/// The password the format uses to encrypt a protected workbook that opens without
/// asking for one.
const QString DefaultFilePassword = QStringLiteral("VelvetSweatshop");

/// A file numbers its fonts 0, 1, 2, 3, 5, ...: there is no font 4.
quint16 FileFontIndex(qsizetype fontIndex)
{
    // Examples: 3 stays 3, 4 becomes 5, 6 becomes 7.
    return quint16(fontIndex >= 4 ? fontIndex + 1 : fontIndex);
}

bool IsStringValue(const QVariant &value)
{
    // A QByteArray counts as a string. StringOf turns it from 8-bit text, and BuildSST stores it
    // as not wide.
    const int type = value.typeId();
    return type == QMetaType::QString || type == QMetaType::QByteArray;
}

QString StringOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QByteArray ? AnsiToWide(value.toByteArray()) : value.toString();
}

bool IsNumberValue(const QVariant &value)
{
    // Booleans, dates and error values are not numbers here; WriteCells handles each of them
    // separately.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double: return true;
    default: return false;
    }
}

int RowHeightPx(TSheet &sheet, int row)
{
    if (TRow *stored = sheet.Rows().FindItem(quint16(row)))
        return stored->VisibleHeightPx();
    return sheet.Rows().Items(quint16(row)).VisibleHeightPx();
}

int ColumnWidthPx(TSheet &sheet, int column)
{
    if (TColumn *stored = sheet.Columns().FindItem(quint16(column)))
        return stored->VisibleWidthPx();
    return sheet.Columns().Items(quint16(column)).VisibleWidthPx();
}

/// The row (column) in which a pixel offset from the start of row (column) start
/// falls, and its fraction of that row in 1/scale; past the sheet's last row
/// (column) the last one with the full fraction.
void AnchorOf(TSheet &sheet, bool rows, int start, qint64 offsetPx, qint32 &cell, qint32 &fraction)
{
    // Example: with 64 px columns, start 0 and offset 80, column 0 ends at 64, so the result is
    // column 1 with fraction round(16 * 1024 / 64) = 256.
    const int last = rows ? 65535 : 255;
    const int scale = rows ? 256 : 1024;
    qint64 above = 0;
    // A negative start counts as 0. The offset is measured from the start cell, not from the
    // top-left of the sheet.
    for (int i = std::max(start, 0); i <= last; ++i) {
        const int size = rows ? RowHeightPx(sheet, i) : ColumnWidthPx(sheet, i);
        if (above + size > offsetPx) {
            cell = i;
            // A cell of zero size gets fraction 0, which avoids dividing by zero.
            fraction = size == 0 ? 0 : qint32(std::lround(double(offsetPx - above) * scale / size));
            return;
        }
        above += size;
    }
    cell = last;
    fraction = scale;
}

/// Pads the stream to a multiple of 512 bytes. Readers that walk records to the
/// end of the stream read the padding as records of number 0: when it is not a
/// whole number of 4-byte headers it becomes one such record with a body, so that
/// no header is cut short.
void PadWorkbookStream(QByteArray &stream)
{
    // Example: a stream of 1030 bytes has 1030 % 512 = 6 and gap 506, which is not a multiple of
    // 4. A record header with length 502 and 502 zero bytes fills it: 4 + 502 = 506.
    qsizetype gap = (512 - stream.size() % 512) % 512;
    if (gap % 4 == 0) {
        stream.append(gap, '\0');
        return;
    }
    // A gap of 1 to 3 bytes cannot hold a header, so another 512 bytes are added: a gap of 2
    // becomes 514.
    if (gap < 4)
        gap += 512;
    // Record number 0 as two zero bytes, then the little-endian body length.
    stream.append(2, '\0');
    stream.append(char((gap - 4) & 0xFF));
    stream.append(char((gap - 4) >> 8));
    stream.append(gap - 4, '\0');
}

QString CellName(quint16 row, quint16 column)
{
    return ColumnIndexToLetters(column) + QString::number(row + 1);
}

// A file's formula can be written as read unless it is a member of a shared or array
// formula whose first cell (which carries the SHRFMLA or ARRAY record) is gone or
// has another formula now.
bool FileFormulaUsable(TSheet &sheet, const TSheet::TFileFormula &formula)
{
    const QByteArray &tail = formula.Tail;
    // Tail is two option bytes, the length word, then the tokens from offset 4. A first token byte
    // of 0x01 followed by a row word and a column word points to the first cell of a shared or
    // array formula. Any other tail stands alone.
    if (tail.size() < 9 || quint8(tail[4]) != 0x01)
        return true;
    const quint16 row = qFromLittleEndian<quint16>(tail.constData() + 5);
    const quint16 column = qFromLittleEndian<quint16>(tail.constData() + 7);
    const auto anchor = sheet.FileFormulas().constFind(TSheet::FileFormulaKey(row, column));
    // That first cell must still carry its SHRFMLA or ARRAY body.
    if (anchor == sheet.FileFormulas().constEnd() || (anchor->Shared.isEmpty() && anchor->Array.isEmpty()))
        return false;
    // That first cell's current formula must also equal the text decoded on reading. A column of
    // 256 or more cannot name a cell.
    const TCell *cell = column < 256 ? sheet.Cells().FindCell(row, column) : nullptr;
    return cell && cell->Formula() == anchor->Text;
}

} // namespace

TXLSWriter::TXLSWriter(TXLSFile &xlsFile)
    : TXLSWriter(xlsFile.Workbook(), xlsFile.DataFromFile())
{
}

// m_defaultXFCount is added to every XF index written for cells, rows and columns. A workbook read
// from a file writes none of the DefaultXFBody records.
TXLSWriter::TXLSWriter(TWorkbook &workbook, bool dataFromFile)
    : m_workbook(workbook),
      m_defaultXFCount(dataFromFile ? 0 : DefaultXFCount),
      m_formulaParser(std::make_unique<TXLSFormulaParser>(workbook.LinkTable()))
{
    // Runs during construction, so a formula that fails to compile, with no usable file bytes
    // behind it, throws from the constructor.
    PrepareLinkTable();
}

// The link table stays as it is: names and sheet entries read from a file keep their
// positions, which the formulas and names kept as read count on, for the next save.
TXLSWriter::~TXLSWriter() = default;

void TXLSWriter::PrepareLinkTable()
{
    TXLSLinkTable &links = m_workbook.LinkTable();
    TSheets &sheets = m_workbook.Sheets();
    QStringList sheetNames;
    for (qsizetype i = 0; i < sheets.Count(); ++i)
        sheetNames.append(sheets.Items(i).Name());
    // The sheet names are set first, so the names and formulas handled below can refer to sheets
    // by index.
    links.LocalDocument()->SetSheetNames(sheetNames);
    links.AddLocalSheetIndexes();
    // A name already in the table (read from a file, or made by an earlier save)
    // is kept, its body too while its area is unchanged.
    auto addName = [&links](const QString &text, const TRangeRects &area, TXLSBuiltInName kind, quint16 sheet) {
        TXLSLinkDocument &local = *links.LocalDocument();
        // A name is looked up by text, kind and sheet. A new one is appended, so the names read
        // from a file keep their positions.
        const qsizetype found = local.FindName(text, kind, sheet);
        if (found < 0) {
            local.AddName(text, &area, kind, sheet);
            return;
        }
        TXLSLinkName &name = *local.Names(found);
        // the same rectangles in any order (a file may list title columns first)
        auto corners = [](const TRangeRects &rects) {
            std::vector<std::tuple<int, int, int, int>> list;
            for (qsizetype i = 0; i < rects.RectsCount(); ++i) {
                const TRangeRect r = rects.Rects(i);
                list.emplace_back(r.RowFrom, r.RowTo, r.ColumnFrom, r.ColumnTo);
            }
            std::sort(list.begin(), list.end());
            return list;
        };
        // The areas are compared as sorted corner lists, so the same title rows and columns listed
        // in the other order count as unchanged.
        const bool same = corners(name.Area()) == corners(area);
        if (!same) {
            name.Area() = TRangeRects();
            name.Area().AddRangeRects(area);
            // The old rectangles and the raw body read with them are discarded together, so a kept
            // body never belongs to a different area.
            name.SetRawData(QByteArray());
        }
    };

    // Names go in the order of their sheets' names, as the 8-bit list sorts them.
    QList<qsizetype> order;
    for (qsizetype i = 0; i < sheets.Count(); ++i)
        order.append(i);
    // The sort is stable, so sheets whose 8-bit names are equal keep their workbook order.
    std::stable_sort(order.begin(), order.end(), [&sheets](qsizetype a, qsizetype b) {
        return WideToAnsi(sheets.Items(a).Name()) < WideToAnsi(sheets.Items(b).Name());
    });
    for (qsizetype index : order) {
        TSheet &sheet = sheets.Items(index);
        // When ByName finds another sheet first under this name (a duplicate name), this sheet
        // makes no names at all.
        if (sheets.ByName(sheet.Name()) != &sheet)
            continue;
        const quint16 sheetIndex = quint16(index);
        for (qsizetype r = 0; r < sheet.Ranges().RangesCount(); ++r) {
            const TRange &range = sheet.Ranges().Items(r);
            if (!range.Name().isEmpty())
                addName(range.Name(), range, binNoName, sheetIndex);
        }
        const TPageSetup &setup = sheet.PageSetup();
        if (!setup.PrintArea().Empty())
            addName(QString(), setup.PrintArea(), binPrintArea, sheetIndex);
        TRangeRects titles;
        // -1 marks an unset end; both ends of a title range are needed before it is added.
        if (setup.PrintRowsOnEachPageFrom() != -1 && setup.PrintRowsOnEachPageTo() != -1)
            titles.AddRect(quint16(setup.PrintRowsOnEachPageFrom()), quint16(setup.PrintRowsOnEachPageTo()), 0, 255);
        if (setup.PrintColumnsOnEachPageFrom() != -1 && setup.PrintColumnsOnEachPageTo() != -1)
            titles.AddRect(0, 65535, quint8(setup.PrintColumnsOnEachPageFrom()),
                           quint8(setup.PrintColumnsOnEachPageTo()));
        if (titles.RectsCount() > 0)
            addName(QString(), titles, binPrintTitles, sheetIndex);
    }

    // Compiling registers the documents, sheets and names the formulas use, so that
    // the link table is complete before the globals are written.
    for (qsizetype i = 0; i < sheets.Count(); ++i) {
        TSheet &sheet = sheets.Items(i);
        TCells &cells = sheet.Cells();
        for (qsizetype c = 0; c < cells.Count(); ++c) {
            const TCell &cell = cells.ItemByIndex(c);
            const QString formula = cell.Formula();
            if (formula.isEmpty())
                continue;
            // a formula read from a file and not changed since is written as read
            const auto read = sheet.FileFormulas().constFind(TSheet::FileFormulaKey(cell.Row(), cell.Col()));
            // Compiling is skipped only when the bytes read can still be used and the text is
            // unchanged.
            const bool readUsable = read != sheet.FileFormulas().constEnd() && FileFormulaUsable(sheet, *read);
            if (readUsable && read->Text == formula)
                continue;
            try {
                m_formulaParser->Parse(formula);
            } catch (const EXLSError &) {
                // the cell's bytes from the file stand in for it (WriteCells says so
                // in the log); one formula never fails the whole save of a read file
                if (!readUsable)
                    throw;
            }
        }
        TCellValidations &validations = sheet.CellValidations();
        // Validations are compiled here only for the references they register; the records are
        // made again in WriteSheetTail.
        for (qsizetype v = 0; v < validations.Count(); ++v)
            ValidationToRecord(validations.Items(v), *m_formulaParser);
    }
}

void TXLSWriter::Progress(double rate)
{
    // m_progressRate keeps the unclamped value, to which WriteCells adds one step per cell.
    m_progressRate = rate;
    if (m_onProgress)
        m_onProgress(std::clamp(rate, 0.0, 1.0));
}

void TXLSWriter::SaveAs(const QString &fileName)
{
    // A protected workbook is encrypted with the default password, so it opens without asking for
    // one; any other workbook is not encrypted.
    SaveAsProtected(fileName, m_workbook.IsProtected() ? DefaultFilePassword : QString());
}

void TXLSWriter::SaveAsProtected(const QString &fileName, const QString &password)
{
    TMD5Digest digest;
    QByteArray stream = MakeWorkbookStream(password, &digest);
    TCFile file(cfCreateNew, fileName);
    TCFileStream *workbook = file.Root()->AddNewStream(QByteArrayLiteral("Workbook"));
    if (!workbook->AssignBytes(std::move(stream)))
        throw ECFileError(ECFILE_CREATE_STREAM);
    // Encryption runs on the stream already placed in the file. It uses the digest that
    // WriteGlobals filled when it wrote FILEPASS for the same password.
    if (!password.isEmpty())
        EncryptBIFF8WorkbookStream(*workbook, digest);
    file.Close();
}

void TXLSWriter::SaveToStream(QIODevice &stream)
{
    // Unlike SaveAs, this never encrypts, even when the workbook is protected.
    SaveToStreamProtected(stream, QString());
}

void TXLSWriter::SaveToStreamProtected(QIODevice &stream, const QString &password)
{
    TMD5Digest digest;
    QByteArray bytes = MakeWorkbookStream(password, &digest);
    TCFile file(cfCreateNewInMemory, QString());
    TCFileStream *workbook = file.Root()->AddNewStream(QByteArrayLiteral("Workbook"));
    if (!workbook->AssignBytes(std::move(bytes)))
        throw ECFileError(ECFILE_CREATE_STREAM);
    if (!password.isEmpty())
        EncryptBIFF8WorkbookStream(*workbook, digest);
    // The whole in-memory compound file is written to the device.
    file.SaveLockBytesToStream(stream);
}

QByteArray TXLSWriter::MakeWorkbookStream(const QString &password, TMD5Digest *digest)
{
    // Each save starts a fresh log.
    m_log.clear();
    Progress(0);
    TSheets &sheets = m_workbook.Sheets();
    if (sheets.Count() == 0)
        throw EXLSError(EXLS_NOSHEETS);
    // At least one sheet must be selected. If none is, the first sheet becomes selected in the
    // workbook itself, not only in the file.
    bool anySelected = false;
    for (qsizetype i = 0; i < sheets.Count(); ++i)
        anySelected = anySelected || sheets.Items(i).Selected();
    if (!anySelected)
        sheets.Items(0).SetSelected(true);

    // The destructor releases the string table, the per-cell string indexes and the drawing data
    // on every way out of this function, exceptions included.
    struct Cleanup
    {
        TXLSWriter *writer;
        ~Cleanup()
        {
            writer->m_sstKeys.clear();
            writer->m_sstIndex.clear();
            writer->m_msoData.reset();
        }
    } cleanup{this};

    TBIFFRecordWriter w;
    // BuildSST must come before WriteGlobals, which writes the table, and before WriteCells, which
    // uses its indexes. BuildDrawings must come before the drawing group in the globals and the
    // drawings of each sheet.
    BuildSST();
    Progress(0.05);
    BuildDrawings();
    Progress(0.06);
    qsizetype cellCount = 0;
    for (qsizetype i = 0; i < sheets.Count(); ++i)
        cellCount += sheets.Items(i).Cells().Count();
    // The stream is built in one buffer: room for every cell record and the shared
    // strings up front spares a copy of a buffer that has nearly reached its size.
    qsizetype sstBytes = 0;
    for (const QByteArray &key : m_sstKeys)
        sstBytes += key.size();
    // Example: 1000 cells and 10000 bytes of strings reserve 4096 + 18000 + 10000 + 156 = 32252
    // bytes.
    w.Reserve(4096 + cellCount * 18 + sstBytes + sstBytes / 64);
    TMD5Digest localDigest;
    WriteGlobals(w, password, digest ? digest : &localDigest);
    Progress(0.1);
    // Progress from 0.1 to 0.9 is shared evenly among all cells: 400 cells give 0.002 each.
    m_progressForOneCell = cellCount > 0 ? (0.9 - 0.1) / double(cellCount) : 0;
    for (qsizetype i = 0; i < sheets.Count(); ++i)
        WriteSheet(w, sheets.Items(i), i);
    QByteArray stream = std::move(w.Data());
    PadWorkbookStream(stream);
    Progress(1.0);
    return stream;
}

// --- preparation ---------------------------------------------------------------------------

void TXLSWriter::BuildSST()
{
    m_sstKeys.clear();
    m_sstIndex.clear();
    QHash<QByteArray, quint32> positions;
    TSheets &sheets = m_workbook.Sheets();
    for (qsizetype s = 0; s < sheets.Count(); ++s) {
        TCells &cells = sheets.Items(s).Cells();
        // Each sheet has one entry per cell position, 0 for cells that hold no string. WriteCells
        // reads it by the same position, so the order of cells must not change between BuildSST
        // and WriteCells.
        QList<quint32> index(cells.Count(), 0);
        for (qsizetype c = 0; c < cells.Count(); ++c) {
            const TCell &cell = cells.ItemByIndex(c);
            if (!IsStringValue(cell.Value()))
                continue;
            TBIFFRichString value;
            value.Text = StringOf(cell.Value());
            value.Wide = cell.Value().typeId() == QMetaType::QString;
            const QString rich = cell.RichFormat();
            if (!rich.isEmpty())
                value.Runs = RichFormatToSSTRuns(rich, cell.FontTableIndex(), m_workbook.FontTable(),
                                                 m_workbook.Palette());
            // The key is the whole serialized string with its runs and width. Equal keys share one
            // table index, while the same text with other runs or width gets its own entry.
            // Example: "a" in two plain cells gives both cells index 0.
            const QByteArray key = MakeBIFFRichString(value);
            auto it = positions.constFind(key);
            if (it == positions.constEnd()) {
                it = positions.insert(key, quint32(m_sstKeys.size()));
                m_sstKeys.append(key);
            }
            index[c] = it.value();
        }
        m_sstIndex.append(std::move(index));
    }
}

void TXLSWriter::BuildDrawings()
{
    m_msoData = std::make_unique<TMSOData>();
    TSheets &sheets = m_workbook.Sheets();
    for (qsizetype s = 0; s < sheets.Count(); ++s) {
        TSheet &sheet = sheets.Items(s);
        TXLSImages &images = sheet.Images();
        for (qsizetype i = 0; i < images.Count(); ++i) {
            TXLSImage &image = images.Items(i);
            qint32 blipId = 0, widthPx = 0, heightPx = 0;
            if (TEasyStream *data = image.ImageData()) {
                data->SetPosition(0);
                try {
                    // AddBLIPData gives the BLIP number and the picture's natural size in pixels.
                    m_msoData->AddBLIPData(QString(), data, blipId, widthPx, heightPx);
                } catch (const std::runtime_error &e) {
                    // A picture in memory (read from a file, say) never fails the save: a
                    // JPEG keeps its bytes, anything else is left out with a note.
                    if (!m_msoData->AddJPEGAsRead(data->Data(), blipId, widthPx, heightPx)) {
                        m_log.append(QStringLiteral("Picture %1 of the sheet \"%2\" was left out: %3.")
                                         .arg(i + 1)
                                         .arg(sheet.Name(), QString::fromUtf8(e.what())));
                        continue;
                    }
                }
            } else {
                // A picture given only by file name has no fallback: an exception here ends the
                // save.
                m_msoData->AddBLIPData(image.FileName(), nullptr, blipId, widthPx, heightPx);
            }
            TMSOClientAnchor a;
            // The start cell is the image's cell plus its pixel offset, so an offset larger than
            // that cell moves the anchor into a later cell.
            AnchorOf(sheet, false, image.LeftColumn(), image.LeftColumnOffsetPx(), a.ColumnFrom, a.ColumnFromAddition);
            AnchorOf(sheet, true, image.TopRow(), image.TopRowOffsetPx(), a.RowFrom, a.RowFromAddition);
            // With no end cell given, the end is found from the stretch size when it is positive,
            // or else from the natural size. Example: 64 px columns, column 0, offset 10 and width
            // 100 end in column 1 at 46 px.
            if (image.RightColumn() == -1 && image.BottomRow() == -1) {
                const qint32 w = image.StretchToWidthPx() > 0 ? image.StretchToWidthPx() : widthPx;
                const qint32 h = image.StretchToHeightPx() > 0 ? image.StretchToHeightPx() : heightPx;
                AnchorOf(sheet, false, image.LeftColumn(), qint64(image.LeftColumnOffsetPx()) + w, a.ColumnTo,
                         a.ColumnToAddition);
                AnchorOf(sheet, true, image.TopRow(), qint64(image.TopRowOffsetPx()) + h, a.RowTo, a.RowToAddition);
            } else {
                // With end cells given, the anchor ends one past the right column and the bottom
                // row, clamped to the sheet; the end fractions are not set here.
                a.ColumnTo = std::min(image.RightColumn() + 1, 255);
                a.RowTo = std::min(image.BottomRow() + 1, 65535);
            }
            m_msoData->AddShapeImage(qint32(s), blipId, a.ColumnFrom, a.ColumnFromAddition, a.RowFrom,
                                     a.RowFromAddition, a.ColumnTo, a.ColumnToAddition, a.RowTo, a.RowToAddition);
        }
    }
    for (qsizetype s = 0; s < sheets.Count(); ++s) {
        TSheet &sheet = sheets.Items(s);
        TCellComments &comments = sheet.CellComments();
        for (qsizetype i = 0; i < comments.Count(); ++i) {
            TCellComment &comment = comments.ItemByIndex(i);
            // The box goes one row above and one column to the right of its cell, moved back near
            // the sheet's edges. Examples: row 0 stays 0, row 5 gives 4, row 65530 gives 65520;
            // column 3 gives 4, column 252 gives 246.
            int row = comment.Row() == 0 ? 0 : comment.Row() >= 65527 ? comment.Row() - 10 : comment.Row() - 1;
            int column = comment.Column() > 250 ? comment.Column() - 6 : comment.Column() + 1;
            TMSOClientAnchor a;
            // The box starts 15 px right and 10 px down inside that cell, and its end is found
            // from the comment's own width and height.
            AnchorOf(sheet, false, column, 15, a.ColumnFrom, a.ColumnFromAddition);
            AnchorOf(sheet, true, row, 10, a.RowFrom, a.RowFromAddition);
            AnchorOf(sheet, false, column, qint64(comment.WidthPx()) + 15, a.ColumnTo, a.ColumnToAddition);
            AnchorOf(sheet, true, row, qint64(comment.HeightPx()) + 10, a.RowTo, a.RowToAddition);
            QByteArray runs = RichFormatToTXORuns(comment.RichFormat(), 0, m_workbook.FontTable(),
                                                  m_workbook.Palette());
            const QString text = comment.Text();
            // Runs for a non-empty text end in an 8-byte closing run whose first word is the text
            // length. It is appended only when the runs do not already end with it.
            if (!text.isEmpty() && !runs.isEmpty()) {
                QByteArray closing(8, '\0');
                closing[0] = char(text.size() & 0xFF);
                closing[1] = char((text.size() >> 8) & 0xFF);
                if (!runs.endsWith(closing))
                    runs.append(closing);
            }
            m_msoData->AddShapeComment(qint32(s), comment.Row(), comment.Column(), text, comment.Author(), runs,
                                       a.ColumnFrom, a.ColumnFromAddition, a.RowFrom, a.RowFromAddition, a.ColumnTo,
                                       a.ColumnToAddition, a.RowTo, a.RowToAddition);
        }
    }
    // This must run after every shape is added and before WriteMSODataGlobal and
    // WriteMSODataSheet.
    m_msoData->PrepareWriteMSOData();
}

// --- globals -------------------------------------------------------------------------------

void TXLSWriter::WriteGlobals(TBIFFRecordWriter &w, const QString &password, TMD5Digest *digest)
{
    TSheets &sheets = m_workbook.Sheets();
    TBOFRecord bof;
    bof.Type = BOFWorkbookGlobals;
    w.Record(BIFF_BOF, bof.Body());
    // FILEPASS is written only when there is a password. Its body is six fixed bytes, then the
    // salt, verifier and verifier hash, 16 bytes each. MakeBIFF8Verifier also fills the digest
    // that the encryption uses later.
    if (!password.isEmpty()) {
        TBIFF8Block salt, verifier, verifierHash;
        MakeBIFF8Verifier(password, salt, verifier, verifierHash, *digest);
        QByteArray body;
        for (char c : {1, 0, 1, 0, 1, 0})
            body.append(c);
        for (const TBIFF8Block *block : {&salt, &verifier, &verifierHash})
            body.append(reinterpret_cast<const char *>(block->data()), 16);
        w.Record(BIFF_FILEPASS, body);
    }
    w.WordRecord(BIFF_INTERFACEHDR, 0x04B0);
    w.Empty(BIFF_MMS);
    w.Empty(BIFF_INTERFACEEND);
    w.Empty(BIFF_EXCEL9FILE);
    w.WordRecord(BIFF_DSF, 0);
    w.Record(BIFF_TABID, TabIdBody(int(sheets.Count())));
    // Only a protected workbook writes its password hash; the two branches write PROTECT and
    // WINDOWPROTECT in opposite order.
    if (m_workbook.IsProtected()) {
        w.WordRecord(BIFF_PROTECT, 1);
        w.WordRecord(BIFF_WINDOWPROTECT, 0);
        w.WordRecord(BIFF_PASSWORD, m_workbook.ProtectPasswordHash());
    } else {
        w.WordRecord(BIFF_WINDOWPROTECT, 0);
        w.WordRecord(BIFF_PROTECT, 0);
    }
    TWindow1Record window;
    int selected = 0;
    bool firstFound = false;
    // The first selected sheet becomes the active one, and every selected sheet is counted.
    for (qsizetype i = 0; i < sheets.Count(); ++i) {
        if (!sheets.Items(i).Selected())
            continue;
        ++selected;
        if (!firstFound) {
            firstFound = true;
            window.SelectedSheet = quint16(i);
        }
    }
    // The tab bar starts at the active sheet when its index is 10 or more: 12 gives 12, 3 gives 0.
    window.FirstVisibleTab = window.SelectedSheet >= 10 ? window.SelectedSheet : 0;
    // At least one sheet is counted as selected, even when none is marked.
    window.SelectedCount = quint16(std::max(selected, 1));
    w.Record(BIFF_WINDOW1, window.Body());
    w.WordRecord(BIFF_HIDEOBJ, 0);
    w.WordRecord(BIFF_DATEMODE, 0);
    WriteFonts(w);
    TFormatStrings &formats = m_workbook.FormatStrings();
    // A fresh TFormatStrings gives the built-in list. A format equal to the built-in at the same
    // position is not written, and neither is an empty one.
    const TFormatStrings builtIns;
    for (qsizetype i = 0; i < formats.FormatsCount(); ++i) {
        const TNumberFormat format = formats.GetFormat(i);
        // a built-in number whose code a file gave is written with that code
        if ((i < builtIns.FormatsCount() && format.FormatString == builtIns.GetFormat(i).FormatString)
            || format.FormatString.isEmpty())
            continue;
        w.Record(BIFF_FORMAT, TFormatRecord{format.ifmt, format.FormatString}.Body());
    }
    WriteXFs(w);
    for (const TStyleRecord &style : DefaultStyles())
        w.Record(BIFF_STYLE, style.Body());
    TPaletteRecord palette;
    // The palette record takes the workbook's colours first and standard colours for the positions
    // beyond them, looked up with the position plus one.
    for (int i = 0; i < PaletteRecordColors; ++i)
        palette.Colors.append(i < m_workbook.Palette().ColorCount() ? m_workbook.Palette().Colors(i)
                                                                    : StandardColorOfIndex(i + 1));
    w.Record(BIFF_PALETTE, palette.Body());
    m_sheetsOffsets.clear();
    for (qsizetype i = 0; i < sheets.Count(); ++i) {
        const TSheet &sheet = sheets.Items(i);
        TBoundSheetRecord bound;
        bound.Visibility = sheet.Visible() ? 0 : 1;
        bound.Name = sheet.Name();
        // This is the offset of the stream-position field inside the BOUNDSHEET record: the 4-byte
        // header plus PositionOffset. WriteSheet patches it once that sheet's BOF position is
        // known.
        m_sheetsOffsets.append(w.Position() + 4 + TBoundSheetRecord::PositionOffset);
        w.Record(BIFF_BOUNDSHEET, bound.Body());
    }
    w.Record(BIFF_COUNTRY, QByteArray("\x01\x00\x01\x00", 4));
    WriteLinkTable(w);
    TEasyStream group;
    m_msoData->WriteMSODataGlobal(group);
    // The drawing group is written only when some sheet has drawing data.
    if (group.Size() > 0)
        w.Continued(BIFF_MSODRAWINGGROUP, group.Data());
    w.Record(BIFF_RECALCID, RecalcIdBody());
    WriteSST(w, m_sstKeys);
    // The strings are in the stream now; the sheets need only their positions, and
    // the stream grows by the sheets' records while these would sit idle.
    m_sstKeys = QList<QByteArray>();
    w.Empty(BIFF_EOF);
}

void TXLSWriter::WriteFonts(TBIFFRecordWriter &w)
{
    // Fonts are written in table order. FileFontIndex maps later table positions past the missing
    // file font 4.
    TVirtualFontTable &fonts = m_workbook.FontTable();
    for (qsizetype i = 0; i < fonts.Count(); ++i)
        w.Record(BIFF_FONT, FontDataToRecord(fonts.Items(i)));
    // The default XFs and styles use fonts 0 and 1: a table with fewer fonts gets
    // copies of its first so that every XF names a font that exists.
    for (qsizetype i = fonts.Count(); i < 4; ++i)
        w.Record(BIFF_FONT, FontDataToRecord(fonts.Count() > 0 ? fonts.Items(0) : TFontData()));
}

void TXLSWriter::WriteXFs(TBIFFRecordWriter &w)
{
    // The default XFs come first, so workbook XF i is numbered i + m_defaultXFCount in every cell,
    // row and column record.
    for (int i = 0; i < m_defaultXFCount; ++i)
        w.Record(BIFF_XF, DefaultXFBody(i));
    TVirtualXFTable &xfs = m_workbook.XFTable();
    TFormatStrings &formats = m_workbook.FormatStrings();
    for (qsizetype i = 0; i < xfs.Count(); ++i) {
        TXFData xf = xfs.Items(i);
        xf.FontIndex = FileFontIndex(xf.FontIndex);
        // The XF's format position in FormatStrings becomes that format's ifmt; a position out of
        // range becomes 0.
        xf.FormatIndex = xf.FormatIndex < formats.FormatsCount() ? formats.GetFormat(xf.FormatIndex).ifmt : 0;
        w.Record(BIFF_XF, XFDataToRecord(xf));
    }
}

void TXLSWriter::WriteLinkTable(TBIFFRecordWriter &w)
{
    TXLSLinkTable &links = m_workbook.LinkTable();
    // NAME bodies first: making one may add the EXTERNSHEET entry of its sheet.
    QList<QByteArray> names;
    if (TXLSLinkDocument *local = links.LocalDocument())
        for (qsizetype i = 0; i < local->NamesCount(); ++i)
            names.append(links.GetNameData(i));
    for (qsizetype d = 0; d < links.DocumentsCount(); ++d) {
        w.Record(BIFF_SUPBOOK, links.GetSupbookData(d));
        TXLSLinkDocument *document = links.Documents(d);
        // The local document writes only its SUPBOOK; its names go out as NAME records after
        // EXTERNSHEET.
        if (document->IsLocal())
            continue;
        for (qsizetype n = 0; n < document->NamesCount(); ++n)
            w.Record(BIFF_EXTERNNAME, links.GetExternalNameData(d, n));
    }
    // EXTERNSHEET follows every SUPBOOK, and it is written after the name bodies have been made,
    // so it holds any entries they added.
    w.Record(BIFF_EXTERNSHEET, links.GetExternsheetData());
    for (const QByteArray &name : names)
        w.Record(BIFF_NAME, name);
}

// --- sheets --------------------------------------------------------------------------------

void TXLSWriter::WriteSheet(TBIFFRecordWriter &w, TSheet &sheet, qsizetype sheetIndex)
{
    // The sheet's BOF position goes into its BOUNDSHEET record. Sheets must therefore be written
    // in the order of their BOUNDSHEET records, as m_sheetsOffsets is indexed by sheet.
    w.PatchDWord(m_sheetsOffsets[sheetIndex], quint32(w.Position()));
    TBOFRecord bof;
    bof.Type = BOFWorksheet;
    w.Record(BIFF_BOF, bof.Body());
    w.Record(BIFF_INDEX, IndexBody());
    WriteSheetSetup(w, sheet);
    WriteRowsAndColumns(w, sheet);
    WriteCells(w, sheet, sheetIndex);
    TEasyStream drawing;
    m_msoData->WriteMSODataSheet(drawing, qint32(sheetIndex));
    // The sheet's drawing data are whole records and are copied in as they are.
    w.Bytes(drawing.Data());
    WriteSheetWindow(w, sheet);
    WriteSheetTail(w, sheet);
    w.Empty(BIFF_EOF);
}

void TXLSWriter::WriteSheetSetup(TBIFFRecordWriter &w, TSheet &sheet)
{
    QList<quint16> rows, columns;
    const TCellCoords &breaks = sheet.PageBreaks();
    for (qsizetype i = 0; i < breaks.ItemsCount(); ++i) {
        // Each break point puts its row into the horizontal list and its column into the vertical
        // list, so every break lands in both records.
        rows.append(breaks.Items(i).Row);
        columns.append(breaks.Items(i).Column);
    }
    w.Record(BIFF_HORIZONTALPAGEBREAKS, PageBreaksBody(rows, true));
    w.Record(BIFF_VERTICALPAGEBREAKS, PageBreaksBody(columns, false));
    const TPageSetup &setup = sheet.PageSetup();
    w.Record(BIFF_SETUP, TSetupRecord::FromPageSetup(setup).Body());
    w.WordRecord(BIFF_WSBOOL, WSBoolOf(setup));
    w.WordRecord(BIFF_PRINTHEADERS, setup.PrintRowColLabels ? 1 : 0);
    w.WordRecord(BIFF_PRINTGRIDLINES, setup.PrintGrid ? 1 : 0);
    TGutsRecord guts;
    // GUTS gets the highest outline level among the stored rows and among the stored columns.
    for (qsizetype i = 0; i < sheet.Rows().Count(); ++i)
        guts.RowLevel = std::max(guts.RowLevel, sheet.Rows().ItemByIndex(i).OutlineLevel());
    for (qsizetype i = 0; i < sheet.Columns().Count(); ++i)
        guts.ColumnLevel = std::max(guts.ColumnLevel, sheet.Columns().ItemByIndex(i).OutlineLevel());
    w.Record(BIFF_GUTS, guts.Body());
    w.Record(BIFF_TOPMARGIN, DoubleBody(setup.TopMargin));
    w.Record(BIFF_BOTTOMMARGIN, DoubleBody(setup.BottomMargin));
    w.Record(BIFF_LEFTMARGIN, DoubleBody(setup.LeftMargin));
    w.Record(BIFF_RIGHTMARGIN, DoubleBody(setup.RightMargin));
    w.WordRecord(BIFF_HCENTER, setup.CenterHorizontally ? 1 : 0);
    w.WordRecord(BIFF_VCENTER, setup.CenterVertically ? 1 : 0);
    const QString header = MakeHeaderFooterText(setup.HeaderTextLeft, setup.HeaderText, setup.HeaderTextRight);
    // An empty header or footer writes no record.
    if (!header.isEmpty())
        w.Record(BIFF_HEADER, HeaderFooterBody(header));
    const QString footer = MakeHeaderFooterText(setup.FooterTextLeft, setup.FooterText, setup.FooterTextRight);
    if (!footer.isEmpty())
        w.Record(BIFF_FOOTER, HeaderFooterBody(footer));
    // A protected sheet writes five records. An unprotected sheet that kept a password hash from a
    // file writes only PASSWORD.
    if (sheet.IsProtected()) {
        w.WordRecord(BIFF_PROTECT, 1);
        w.WordRecord(BIFF_SCENPROTECT, 1);
        w.WordRecord(BIFF_OBJPROTECT, 1);
        w.WordRecord(BIFF_PASSWORD, sheet.ProtectPasswordHash());
        w.Record(BIFF_SHEETPROTECTION, SheetProtectionBody(sheet.ProtectMode()));
    } else if (sheet.KeptPasswordHash() != 0) {
        w.WordRecord(BIFF_PASSWORD, sheet.KeptPasswordHash());
    }
}

void TXLSWriter::WriteRowsAndColumns(TBIFFRecordWriter &w, TSheet &sheet)
{
    TColumns &columns = sheet.Columns();
    for (qsizetype i = 0; i < columns.Count(); ++i) {
        const TColumn &column = columns.ItemByIndex(i);
        TColInfoRecord info;
        // Each stored column gets its own COLINFO record, with First equal to Last.
        info.First = info.Last = column.Index();
        info.Width = quint16(std::clamp(CharsToColumnWidth(column.Width()), 0, 65535));
        info.XF = quint16(m_defaultXFCount + column.XFTableIndex());
        info.Options = quint16((column.Hidden() ? 0x0001 : 0) | ((column.OutlineLevel() & 7) << 8));
        w.Record(BIFF_COLINFO, info.Body());
    }
    TRangeRect used;
    // DIMENSIONS is written only when the sheet has a used rectangle; its last row and last column
    // are stored plus one.
    if (sheet.GetUsedRect(used)) {
        TDimensionsRecord dimensions;
        dimensions.FirstRow = used.RowFrom;
        dimensions.LastRowPlus1 = quint32(used.RowTo) + 1;
        dimensions.FirstColumn = used.ColumnFrom;
        dimensions.LastColumnPlus1 = quint16(used.ColumnTo + 1);
        w.Record(BIFF_DIMENSIONS, dimensions.Body());
    }
    w.Record(BIFF_DEFAULTROWHEIGHT, DefaultRowHeightBody());
    TRows &rows = sheet.Rows();
    for (qsizetype i = 0; i < rows.Count(); ++i) {
        const TRow &row = rows.ItemByIndex(i);
        TRowRecord record;
        record.Row = row.Index();
        // The height is stored in twentieths of a point and kept to 0..8192: 15 pt gives 300.
        record.Height = quint16(std::clamp<long>(std::lround(row.Height() * 20), 0, 8192));
        // Flag 0x80 is always set, so the reader applies the row's XF. 0x40 is set for a height
        // changed by hand (the reader auto-fits rows without it), 0x20 for hidden, and the outline
        // level takes the low three bits.
        record.Options = quint16(0x0100 | 0x0080 | (row.SizeChanged() ? 0x0040 : 0) | (row.Hidden() ? 0x0020 : 0) |
                                 (row.OutlineLevel() & 7));
        record.XF = quint16(m_defaultXFCount + row.XFTableIndex());
        w.Record(BIFF_ROW, record.Body());
    }
}

void TXLSWriter::WriteCells(TBIFFRecordWriter &w, TSheet &sheet, qsizetype sheetIndex)
{
    TCells &cells = sheet.Cells();
    const QList<quint32> &sstIndex = m_sstIndex[sheetIndex];
    const QHash<quint32, TSheet::TFileFormula> &fileFormulas = sheet.FileFormulas();
    for (qsizetype c = 0; c < cells.Count(); ++c) {
        const TCell &cell = cells.ItemByIndex(c);
        const QVariant &value = cell.Value();
        const quint16 xf = quint16(m_defaultXFCount + cell.XFTableIndex());
        const auto head = [&](quint16 recNum) {
            w.Begin(recNum);
            w.Word(cell.Row());
            w.Word(cell.Col());
            w.Word(xf);
        };
        const QString formula = cell.Formula();
        const auto fileFormula = fileFormulas.constFind(TSheet::FileFormulaKey(cell.Row(), cell.Col()));
        // A formula is written as read when its file bytes can still be used and its text is
        // unchanged. Otherwise it is compiled anew. If compiling fails, the usable file bytes are
        // written instead, and without them the save fails.
        const bool fromFile = fileFormula != fileFormulas.constEnd() && FileFormulaUsable(sheet, *fileFormula);
        bool asRead = fromFile && fileFormula->Text == formula;
        QByteArray tail;
        if (!asRead && !formula.isEmpty()) {
            try {
                const QByteArray tokens = m_formulaParser->Parse(formula);
                // A new formula's tail is a fixed option word, the token length and the tokens,
                // the same layout Tail has.
                tail = QByteArray("\x02\x00", 2);
                tail += char(tokens.size() & 0xFF);
                tail += char((tokens.size() >> 8) & 0xFF);
                tail += tokens;
            } catch (const EXLSError &) {
                if (!fromFile)
                    throw;
                asRead = true;
                m_log.append(QStringLiteral("The formula %1 of %2!%3 could not be compiled; the formula read from the "
                                            "file is written in its place.")
                                 .arg(formula, sheet.Name(), CellName(cell.Row(), cell.Col())));
            }
        }
        // A cell with an empty formula whose file entry can no longer be used is written as its
        // value alone, with a note in the log.
        if (asRead)
            tail = fileFormula->Tail;
        else if (formula.isEmpty() && fileFormula != fileFormulas.constEnd())
            m_log.append(QStringLiteral("The formula of %1!%2 was lost: the shared or array formula it belongs to "
                                        "was changed; its value is written.")
                             .arg(sheet.Name(), CellName(cell.Row(), cell.Col())));
        if (!tail.isEmpty()) {
            bool stringFollows = false;
            head(BIFF_FORMULA);
            // The cached value becomes the result bytes. A string result sets stringFollows, so
            // that a STRING record follows the formula.
            w.Bytes(FormulaResultBytes(value, stringFollows));
            w.Bytes(tail.left(2));
            // These four zero bytes stand where ReadFormula skipped four bytes.
            w.DWord(0);
            // The rest of the tail is the length word, the tokens and any array constants.
            w.Bytes(tail.mid(2));
            w.End();
            // SHRFMLA and ARRAY go only with a formula written as read, right after its FORMULA
            // record and before any STRING record.
            if (asRead && !fileFormula->Shared.isEmpty())
                w.Record(BIFF_SHRFMLA, fileFormula->Shared);
            if (asRead && !fileFormula->Array.isEmpty())
                w.Record(BIFF_ARRAY, fileFormula->Array);
            if (stringFollows) {
                const QString text = StringOf(value);
                QByteArray count(2, '\0');
                count[0] = char(text.size() & 0xFF);
                count[1] = char((text.size() >> 8) & 0xFF);
                w.ContinuedString(BIFF_STRING, count, text);
            }
        } else {
            // A cell without a formula is written by value type. A value of an unlisted type that
            // is neither a number nor an error writes no record at all.
            switch (value.typeId()) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                head(BIFF_BLANK);
                w.End();
                break;
            case QMetaType::QString:
            case QMetaType::QByteArray:
                head(BIFF_LABELSST);
                // The table index BuildSST found for this cell's position.
                w.DWord(sstIndex[c]);
                w.End();
                break;
            case QMetaType::Bool:
                head(BIFF_BOOLERR);
                w.Byte(value.toBool() ? 1 : 0);
                w.Byte(0);
                w.End();
                break;
            case QMetaType::QDate:
            case QMetaType::QTime:
            case QMetaType::QDateTime:
                head(BIFF_NUMBER);
                // Dates and times are written as serial numbers.
                w.Double(DateValueToSerial(value));
                w.End();
                break;
            default:
                if (IsNumberValue(value)) {
                    head(BIFF_NUMBER);
                    w.Double(value.toDouble());
                    w.End();
                } else if (IsXLSErrorValue(value)) {
                    head(BIFF_BOOLERR);
                    w.Byte(value.value<TXLSErrorValue>().Code);
                    w.Byte(1);
                    w.End();
                }
                break;
            }
        }
        // Progress moves one step per cell written.
        if (m_progressForOneCell > 0)
            Progress(m_progressRate + m_progressForOneCell);
    }
}

void TXLSWriter::WriteSheetWindow(TBIFFRecordWriter &w, TSheet &sheet)
{
    const TSheetWindowOptions &options = sheet.WindowOptions;
    // A freeze point other than row 0, column 0 freezes panes.
    const bool frozen = options.FreezePoint.Row != 0 || options.FreezePoint.Column != 0;
    TWindow2Record window;
    window.Options = Window2DefaultGridColor | Window2Outline | Window2Active;
    if (options.DisplayGrids)
        window.Options |= Window2Grid;
    if (options.DisplayRowColHeaders)
        window.Options |= Window2Headers;
    if (options.DisplayZero)
        window.Options |= Window2Zeros;
    if (options.DisplayRightToLeft)
        window.Options |= Window2RightToLeft;
    if (options.PageBreakPreview)
        window.Options |= Window2PageBreakPreview;
    if (sheet.Selected())
        window.Options |= Window2Selected;
    if (frozen)
        window.Options |= Window2Frozen | Window2FrozenNoSplit;
    w.Record(BIFF_WINDOW2, window.Body());
    // SCL is written only for a zoom other than 100 percent.
    if (options.ZoomPercent != 100)
        w.Record(BIFF_SCL, SclBody(options.ZoomPercent));
    if (frozen) {
        TPaneRecord pane;
        pane.Column = options.FreezePoint.Column;
        pane.Row = options.FreezePoint.Row;
        pane.TopRow = options.FreezePoint.Row;
        pane.LeftColumn = options.FreezePoint.Column;
        // The active pane is 0 when both rows and columns are frozen, 1 when only columns are, and
        // 2 when only rows are.
        pane.ActivePane = pane.Row != 0 && pane.Column != 0 ? 0 : pane.Column != 0 ? 1 : 2;
        w.Record(BIFF_PANE, pane.Body());
    }
}

void TXLSWriter::WriteSheetTail(TBIFFRecordWriter &w, TSheet &sheet)
{
    QList<TRangeRect> merged;
    for (qsizetype r = 0; r < sheet.Ranges().RangesCount(); ++r) {
        const TRange &range = sheet.Ranges().Items(r);
        if (!range.Merged())
            continue;
        for (qsizetype i = 0; i < range.RectsCount(); ++i)
            merged.append(range.Rects(i));
    }
    // The rectangles of all merged ranges are gathered and written at most MaxMergeRectsPerRecord
    // to a record.
    for (qsizetype at = 0; at < merged.size(); at += MaxMergeRectsPerRecord)
        w.Record(BIFF_MERGECELLS, MergeCellsBody(merged.mid(at, MaxMergeRectsPerRecord)));

    TCells &cells = sheet.Cells();
    for (qsizetype c = 0; c < cells.Count(); ++c) {
        const TCell &cell = cells.ItemByIndex(c);
        const QString link = cell.Hyperlink();
        if (link.isEmpty())
            continue;
        const QByteArray body = HyperlinkToRecordData(link, cell.HyperlinkType());
        // A link whose record body comes out empty is not written.
        if (!body.isEmpty())
            w.Record(BIFF_HLINK, HLinkHead(cell.Row(), cell.Col()) + body);
    }

    TCellValidations &validations = sheet.CellValidations();
    if (validations.Count() > 0) {
        // DVAL carries the count, then one DV record follows for each validation, compiled again
        // here.
        w.Record(BIFF_DVAL, DValBody(quint32(validations.Count())));
        for (qsizetype v = 0; v < validations.Count(); ++v)
            w.Record(BIFF_DV, ValidationToRecord(validations.Items(v), *m_formulaParser));
    }
}
