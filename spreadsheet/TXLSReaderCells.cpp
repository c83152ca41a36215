// How the workbook reader puts a value on a cell: compact cells, the cell's XF and
// serials in date formats.

#include "TXLSReader.h"
#include "TXLSReaderRecords.h"

#include "TWorkbook.h"
#include "XLSCompactCells.h"
#include "XLSFormatRender.h"
#include "XLSRecords.h"

#include <QtEndian>

#include <cmath>

using namespace xlsreader;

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

} // namespace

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
    case BIFF_BLANK:
    case BIFF_MULBLANK:
    case BIFF_FORMULA:
    case BIFF_STRING:
    case BIFF_MERGECELLS:
    case BIFF_HLINK:
    case BIFF_DV:
    case BIFF_MSODRAWING:
    case BIFF_MSODRAWINGGROUP:
    case BIFF_NOTE:
    case BIFF_OBJ:
    case BIFF_TXO:
        return true;
    case BIFF_COLINFO:
        // a column's format goes to its stored cells
        return m_compact->Count() > 0;
    case BIFF_ROW:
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
