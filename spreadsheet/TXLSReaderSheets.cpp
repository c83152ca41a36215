// The workbook reader's handlers of a sheet's records: page setup, rows, columns,
// cell records, merged areas, window, hyperlinks and validations.

#include "TXLSReader.h"
#include "TXLSReaderRecords.h"

#include "TCellValidation.h"
#include "TWorkbook.h"
#include "XLSCompactCells.h"
#include "XLSErrorValue.h"
#include "XLSHyperlink.h"
#include "XLSRecords.h"

#include <QtEndian>

#include <cstring>
#include <new>

using namespace xlsreader;

namespace {

// Expands an RK number into a double, using its two low bits as flags and its upper 30 bits as the
// value. Example: 0x193 has bits 0 and 1 set, so 0x193 >> 2 = 100, which divided by 100 gives 1.0.
double RKToDouble(quint32 rk)
{
    double value;
    if (rk & 0x02) {
        // Bit 1 set: the upper 30 bits are a signed integer, which the shift of the signed value
        // brings down with its sign.
        value = double(qint32(rk) >> 2);
    } else {
        // Bit 1 clear: the upper 30 bits become the top of a double whose lower 34 bits are zero.
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    // Bit 0 set means the value was stored times 100.
    return (rk & 0x01) ? value / 100 : value;
}

// The text after the first "&" + code up to the next of the two other section codes.
void TakeSection(const QString &text, QChar code, QChar other1, QChar other2, QString &target)
{
    // Only the first occurrence of the code counts. The section runs from just after the two
    // characters to the earliest later occurrence of either other code, or to the end of the text.
    // Example: "&LA&CB&RC" with code C gives "B". When the code is absent, target keeps its
    // earlier value.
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

} // namespace

// --- sheets ---------------------------------------------------------------------------

void TXLSReader::ReadHeaderFooter(const QByteArray &body, bool header)
{
    // An empty body leaves the page setup as it was.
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
    // One section code is enough to split the text into left, centre and right parts. A part whose
    // code is absent keeps the value it had before.
    const bool sectioned = text.contains(QLatin1String("&L")) || text.contains(QLatin1String("&C"))
                           || text.contains(QLatin1String("&R"));
    if (!sectioned) {
        // a text without section codes is printed in the middle
        (header ? setup.HeaderText : setup.FooterText) = text;
        return;
    }
    TakeSection(text, u'L', u'C', u'R', header ? setup.HeaderTextLeft : setup.FooterTextLeft);
    // The centre part goes into HeaderText or FooterText, the same field a text without sections
    // fills.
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
    // Only the low byte of the paper size word is kept.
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
    // Unless flag 0x80 is set, the start page number read above is replaced by 65535.
    if (!(options & 0x80))
        setup.StartPageNum = 65535;
    // Four bytes lie between the options and the header and footer margins, which are 8-byte
    // doubles.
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
    // Only the last column is clamped to 255. A first column past 255 then gives first > last, and
    // the record changes nothing.
    const quint16 last = qMin<quint16>(reader.Word(), 255);
    const quint16 width = reader.Word();
    const quint16 xf = reader.Word();
    const quint16 options = reader.Word();
    if (first > last)
        return;
    // Every column in the range gets the same width and hidden flag. It gets the XF only when that
    // index exists in the workbook's XF table.
    for (int c = first; c <= last; ++c) {
        TColumn &column = sheet->Columns().Items(quint16(c));
        column.SetWidth(ColumnWidthToChars(width));
        column.SetHidden(options & 0x0001);
        if (xf < m_workbook.XFTable().Count())
            column.SetXFTableIndex(xf);
    }
    // The outline level is in bits 8 to 10, and GroupColumns is called once per level: a level of
    // 2 groups the range twice. ReadRow does the same with the low three bits.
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
    // Four bytes are skipped after the row index and four after the height.
    reader.Skip(4);
    const quint16 height = reader.Word();
    reader.Skip(4);
    const quint16 options = reader.Word();
    // Only the low 12 bits of the last word are the XF index.
    const quint16 xf = reader.Word() & 0x0FFF;
    TRow &row = sheet->Rows().Items(index);
    // The low 15 bits give the height in twentieths of a point, e.g. 300 gives 15.0. The writer
    // multiplies by 20 again.
    row.SetHeight((height & 0x7FFF) / 20.0);
    row.SetHidden(options & 0x20);
    // When flag 0x40 is clear, the height was not set by hand and the row is auto-fitted.
    if (!(options & 0x40))
        row.AutoFit();
    // The XF is applied only when flag 0x80 is set and the index exists.
    if ((options & 0x80) && xf < m_workbook.XFTable().Count())
        row.SetXFTableIndex(xf);
    for (int level = options & 0x07; level > 0; --level)
        sheet->GroupRows(index, index);
}

void TXLSReader::ReadBlank(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 row = reader.Word();
    // A column past 255 makes RequireColumn throw EXLS_BADROWCOL, which fails the read.
    const quint8 column = RequireColumn(reader.Word());
    const quint16 xf = reader.Word();
    TSheet *sheet = CurrentSheet();
    // A blank record makes a cell only when its XF exists and is not a plain one. A blank with
    // plain formatting adds nothing.
    if (sheet && xf < m_workbook.XFTable().Count() && !IsPlainXF(m_workbook.XFTable().Items(xf)))
        sheet->Cells().Items(row, column).SetXFTableIndex(xf);
}

void TXLSReader::ReadMulBlank(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    const quint16 row = reader.Word();
    quint32 column = reader.Word();
    TSheet *sheet = CurrentSheet();
    // After the row and first column, each 2-byte XF word stands for the next column. The trailing
    // 2-byte last-column word is left unread. Example: 3 XF words give columns first, first + 1
    // and first + 2.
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
    // TakeCompact may take the value; only when it declines is a full TCell set. The other value
    // records follow the same order.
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
    // Each entry is 6 bytes (an XF word and an RK dword). Requiring more than 6 bytes leaves the
    // trailing last-column word unread.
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
    // A zero count gives an empty text without reading any further bytes.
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
    // An index past the shared string table fails the read.
    if (index >= quint32(m_sst.Count()))
        throw EXLSError(EXLS_BADCELLVALUE);
    // Strings with runs are few: most cells find none here.
    const QString richFormat = m_sstRichFormats.isEmpty() ? QString() : m_sstRichFormats.value(qsizetype(index));
    // Only a string without runs can go to compact storage, by its table index. A string with runs
    // needs a full cell, so active compact storage is moved out first.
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
    // A nonzero second byte marks the first byte as an error code; otherwise the first byte is a
    // boolean.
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
    // When the last two result bytes are 0xFF, byte 0 gives the kind: 0 is a string that a
    // following STRING record carries, 1 is a boolean in byte 2, and 2 is an error code in byte 2.
    // Any other kind leaves the value null. Otherwise the 8 bytes are the double result.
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
    // The two option bytes are kept and the next four are skipped. WriteCells writes four zero
    // bytes in their place.
    const QByteArray options = reader.Bytes(2);
    reader.Skip(4);
    QByteArray tokens;
    // Without ReadFormulas the cell keeps only its cached result, and no formula bytes are stored.
    if (m_options.ReadFormulas) {
        // the length word, the tokens and what follows them (array constants)
        const QByteArray length = reader.Bytes(2);
        // The declared token length must fit in the remaining bytes. Everything left, including
        // array constants, is kept after the length word.
        if (qFromLittleEndian<quint16>(length.constData()) > reader.ReadableSize())
            throw EXLSError(EXLS_NOTENOUGHBUFFER);
        tokens = length + reader.Bytes(reader.ReadableSize());
    }

    TCell &cell = SetCell(row, column, xf, value);
    if (m_options.ReadFormulas) {
        m_formulas.append(options + tokens);
        // The formula text is for now the index of the bytes in m_formulas, which DecodeFormulas
        // later replaces.
        cell.SetFormula(QString::number(m_formulas.size() - 1));
        m_lastFormulaKey = TSheet::FileFormulaKey(row, column);
        // Tail holds options, length, tokens and trailing data, which is what WriteCells writes
        // back for an unchanged formula. m_lastFormulaKey lets a following SHRFMLA or ARRAY record
        // be attached to this entry.
        RequireSheet().FileFormulas()[m_lastFormulaKey].Tail = options + tokens;
    }
    // These remember the cell for the STRING record that should follow; -1 means no string is
    // expected.
    m_row = waitsForString ? row : -1;
    m_column = waitsForString ? column : -1;
    m_xfIndex = waitsForString ? xf : -1;
}

void TXLSReader::ReadString()
{
    // A STRING record that does not follow a string formula is consumed and ignored.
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
    // The pending cell is cleared before the value is set, so a second STRING record is ignored.
    m_row = m_column = m_xfIndex = -1;
    // An empty string leaves the null value that ReadFormula set.
    if (!value.Text.isEmpty())
        SetCell(row, column, xf, value.Text);
}

void TXLSReader::ReadMergeCells(const QByteArray &body)
{
    TSheet *sheet = CurrentSheet();
    if (!sheet)
        return;
    TBodyReader reader(body, EXLS_NOTENOUGHBUFFER);
    // The first word is skipped; each rectangle after it takes 8 bytes.
    reader.Skip(2);
    while (reader.ReadableSize() > 7) {
        const quint16 rowFrom = reader.Word();
        const quint16 rowTo = reader.Word();
        const quint8 columnFrom = RequireColumn(reader.Word());
        // The first column must be at most 255, or the read fails; the last column is clamped to
        // 255 instead.
        const quint8 columnTo = quint8(qMin<quint16>(reader.Word(), 255));
        TRange &range = sheet->Ranges().Add();
        const qint64 cells = qint64(rowTo - rowFrom + 1) * (columnTo - columnFrom + 1);
        // A reversed rectangle is added as it stands, with no charge to the budget.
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
            // Past the budget, only the top-left cell is marked merged.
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
    // Each display flag is one bit of the options word. The writer sets the same bits through its
    // Window2 constants.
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
    // A link with an empty target is dropped.
    if (link.Target.isEmpty())
        return;
    // The first column must be at most 255, or the read fails; the last column is clamped.
    const quint8 columnFrom = RequireColumn(link.FirstColumn);
    const quint8 columnTo = quint8(qMin<quint16>(link.LastColumn, 255));
    if (link.LastRow < link.FirstRow || columnTo < columnFrom)
        return;
    const qint64 cells = qint64(link.LastRow - link.FirstRow + 1) * (columnTo - columnFrom + 1);
    // Within the budget every cell of the area gets the link. Otherwise only the first cell does:
    // a link over 26 columns and 60000 rows (1,560,000 cells) with a smaller budget lands on the
    // area's top-left cell alone. Merges spend from the same budget.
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
    // Only EXLS_UNKNOWNFORMULA is passed on. Any other EXLSError is logged and drops just this
    // validation, and other exception types are not caught here.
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
