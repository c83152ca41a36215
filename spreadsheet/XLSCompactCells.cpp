#include "XLSCompactCells.h"

#include "TCell.h"
#include "XLSErrorValue.h"

#include <QDate>

#include <cstdlib>
#include <new>

#include <sys/mman.h>

void TCompactSheetCells::FreeChunk::operator()(Cell *chunk) const
{
    std::free(chunk);
}

TCompactSheetCells::TCompactSheetCells() = default;
TCompactSheetCells::~TCompactSheetCells() = default;

bool TCompactSheetCells::Take(quint16 row, quint8 column, qint32 xf, const QVariant &value, qint32 sharedString)
{
    if (m_count > 0 && (row < m_lastRow || (row == m_lastRow && column <= At(m_count - 1).column)))
        return false;
    Cell cell;
    cell.row = row;
    cell.column = column;
    cell.xf = xf;
    if (sharedString >= 0) {
        cell.kind = SharedString;
        cell.index = quint32(sharedString);
    } else {
        switch (value.typeId()) {
        case QMetaType::Double:
            cell.kind = Number;
            cell.number = *static_cast<const double *>(value.constData());
            break;
        case QMetaType::QDate:
            cell.kind = Date;
            cell.day = static_cast<const QDate *>(value.constData())->toJulianDay();
            break;
        case QMetaType::Bool:
            cell.kind = Bool;
            cell.index = *static_cast<const bool *>(value.constData()) ? 1 : 0;
            break;
        default:
            if (IsXLSErrorValue(value)) {
                cell.kind = Error;
                cell.index = value.value<TXLSErrorValue>().Code;
            } else {
                cell.kind = Other;
                cell.index = quint32(m_others.size());
                m_others.append(value);
            }
            break;
        }
    }
    if (m_count % chunkSize == 0) {
        void *memory = std::aligned_alloc(size_t(chunkBytes), size_t(chunkBytes));
        if (!memory)
            throw std::bad_alloc();
        // Huge pages from the second chunk on: a small sheet keeps to the pages it fills.
        if (!m_chunks.empty())
            madvise(memory, size_t(chunkBytes), MADV_HUGEPAGE); // a hint: without it, small pages
        m_chunks.emplace_back(static_cast<Cell *>(memory));
    }
    m_chunks.back().get()[m_count % chunkSize] = cell;
    ++m_count;
    m_lastRow = row;
    m_lastColumn = std::max(m_lastColumn, column);
    return true;
}

QVariant TCompactSheetCells::Value(qsizetype index) const
{
    const Cell &cell = At(index);
    switch (cell.kind) {
    case Number: return cell.number;
    case Date: return QDate::fromJulianDay(cell.day);
    case Bool: return cell.index != 0;
    case Error: return QVariant::fromValue(TXLSErrorValue{quint8(cell.index)});
    case SharedString: return m_sharedStrings.at(qsizetype(cell.index));
    case Other: return m_others.at(qsizetype(cell.index));
    }
    return {};
}

void TCompactSheetCells::MoveTo(TCells &cells)
{
    for (qsizetype i = 0; i < m_count; ++i) {
        TCell &cell = cells.Items(Row(i), Column(i));
        cell.SetXFTableIndex(XF(i));
        cell.SetValue(Value(i));
    }
    m_chunks.clear();
    m_others.clear();
    m_count = 0;
    m_lastRow = 0;
    m_lastColumn = 0;
}
