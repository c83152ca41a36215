/*
 * Holds a sheet's cells and strings in compact form. TSharedStrings keeps strings as UTF-8 in
 * fixed-size blocks with one packed end for each string; when a string won't fit there, it moves
 * everything to a QString list for good. TCompactSheetCells encodes cells, taken in row-major
 * order, as variable-length records in aligned chunks, each record a head byte with the kind and
 * flags, then varints and the value. Cursor decodes the records in the same order, keeping the
 * same XF state for each column, and MoveTo copies them into a TCells.
 */
#include "XLSCompactCells.h"

#include "TCell.h"
#include "XLSErrorValue.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include <sys/mman.h>

void TSharedStrings::Reserve(qsizetype count)
{
    // Reserves room in whichever store is in use.
    if (m_pooled)
        m_ends.reserve(count);
    else
        m_strings.reserve(count);
}

namespace {

// Whether UTF-8 carries the text as it is: it can't carry a surrogate without its pair.
bool Utf8Carries(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (!QChar::isSurrogate(ch))
            continue;
        // A high surrogate followed by a low one is a pair and both are skipped; a lone low one,
        // or a high one at the end or not followed by a low one, fails.
        if (!QChar::isHighSurrogate(ch) || i + 1 == text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
            return false;
        ++i;
    }
    return true;
}

} // namespace

void TSharedStrings::Append(const QString &text)
{
    if (m_pooled) {
        // An empty byte array means either an empty text or one UTF-8 can't carry; carried tells
        // the two apart, and an empty text is pooled as zero bytes, its end equal to the one
        // before.
        const QByteArray utf8 = Utf8Carries(text) ? text.toUtf8() : QByteArray();
        const bool carried = utf8.size() > 0 || text.isEmpty();
        // An end must stay below the block's size: a new block when the last one is full.
        if (carried && (m_blocks.isEmpty() || m_blocks.last().size() + utf8.size() >= blockBytes)
            && m_blocks.size() < maxBlocks) {
            m_blocks.append(QByteArray());
            m_blocks.last().reserve(blockBytes); // untouched until filled: resident as it fills
        }
        // This is checked again because a string longer than a block, or one arriving after
        // maxBlocks is reached, still doesn't fit.
        if (carried && !m_blocks.isEmpty() && m_blocks.last().size() + utf8.size() < blockBytes) {
            QByteArray &block = m_blocks.last();
            block.append(utf8);
            // The end packs the block's number above blockBits and the offset just past the
            // string's last byte below it: 5 bytes added to block 2 at size 10 give (2 <<
            // blockBits) | 15.
            m_ends.append(quint32((m_blocks.size() - 1) << blockBits) | quint32(block.size()));
            return;
        }
        Shared(); // past what the blocks can hold, or not for UTF-8: strings of their own from here
    }
    m_strings.append(text);
}

QByteArrayView TSharedStrings::Bytes(qsizetype index) const
{
    const quint32 end = m_ends.at(index);
    const quint32 block = end >> blockBits;
    const quint32 previous = index > 0 ? m_ends.at(index - 1) : 0;
    // A string never spans blocks, so it starts at the previous end only when that end lies in the
    // same block, else at 0: a previous end in block 2 at 10 and this end in block 2 at 15 give
    // bytes 10 to 15.
    const qsizetype start = index > 0 && previous >> blockBits == block ? qsizetype(previous & (blockBytes - 1)) : 0;
    return QByteArrayView(m_blocks.at(block)).sliced(start, qsizetype(end & (blockBytes - 1)) - start);
}

qsizetype TSharedStrings::Length(qsizetype index) const
{
    if (!m_pooled)
        return m_strings.at(index).size();
    // A UTF-16 unit for each character, two for one of four bytes.
    qsizetype length = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted, while a lead byte of
    // 0xF0 or above counts twice: a two-byte character and a four-byte one give 1 + 2 = 3.
    for (const char byte : Bytes(index)) {
        length += (uchar(byte) & 0xC0) != 0x80;
        length += uchar(byte) >= 0xF0;
    }
    return length;
}

QString TSharedStrings::At(qsizetype index) const
{
    if (!m_pooled)
        return m_strings.at(index);
    return QString::fromUtf8(Bytes(index));
}

const QList<QString> &TSharedStrings::Shared()
{
    // The conversion happens once: the pooled storage is released, and every later call and Append
    // uses m_strings.
    if (m_pooled) {
        m_strings.reserve(m_ends.size());
        for (qsizetype i = 0; i < m_ends.size(); ++i)
            m_strings.append(At(i));
        m_pooled = false;
        m_blocks = QList<QByteArray>();
        m_ends = QList<quint32>();
    }
    return m_strings;
}

namespace {

void PutVarint(uchar *&out, quint64 value)
{
    // Seven bits go in each byte, lowest first, with the high bit set on every byte but the last:
    // 300 (0x12C) becomes 0xAC 0x02.
    while (value >= 0x80) {
        *out++ = uchar(value | 0x80);
        value >>= 7;
    }
    *out++ = uchar(value);
}

quint64 GetVarint(const uchar *&in)
{
    quint64 value = 0;
    // Reads bytes until one lacks the high bit: 0xAC 0x02 gives 0x2C | 2 << 7 = 300.
    for (int shift = 0;; shift += 7) {
        const uchar byte = *in++;
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
    }
}

quint64 ZigZag(qint64 value)
{
    // Maps signed to unsigned so that small magnitudes stay small: 0, -1, 1 and -2 become 0, 1, 2
    // and 3.
    return (quint64(value) << 1) ^ quint64(value >> 63);
}

qint64 UnZigZag(quint64 value)
{
    // The inverse of ZigZag: 3 gives -2.
    return qint64(value >> 1) ^ -qint64(value & 1);
}

} // namespace

void TCompactSheetCells::FreeChunk::operator()(uchar *chunk) const
{
    // Chunks come from std::aligned_alloc, and std::free releases them.
    std::free(chunk);
}

TCompactSheetCells::TCompactSheetCells() = default;
TCompactSheetCells::~TCompactSheetCells() = default;

bool TCompactSheetCells::Take(quint16 row, quint8 column, qint32 xf, const QVariant &value, qint32 sharedString)
{
    // A cell must come strictly after the last one taken, by row and then by column; a cell out of
    // order or repeated is refused with false, and nothing is stored.
    if (m_count > 0 && (row < m_lastRow || (row == m_lastRow && int(column) <= m_lastTakenColumn)))
        return false;
    Kind kind = Other;
    quint64 bits = 0;
    // A shared-string index wins over the value and is stored as a varint.
    if (sharedString >= 0) {
        kind = SharedString;
        bits = quint32(sharedString);
    } else {
        switch (value.typeId()) {
        case QMetaType::Double: {
            const double number = *static_cast<const double *>(value.constData());
            // Whole numbers and those a float holds take fewer bytes; -0 keeps its sign.
            if (number >= -2147483648.0 && number < 2147483648.0 && number == double(qint32(number))
                && !(number == 0 && std::signbit(number))) {
                kind = Integer;
                bits = ZigZag(qint32(number));
            } else if (const float single = float(number); double(single) == number) {
                kind = Single;
                quint32 singleBits;
                std::memcpy(&singleBits, &single, sizeof singleBits);
                bits = singleBits;
            } else {
                kind = Number;
                std::memcpy(&bits, &number, sizeof bits);
            }
            break;
        }
        case QMetaType::QDate:
            kind = Date;
            // A date is stored as its zigzagged Julian day number.
            bits = ZigZag(static_cast<const QDate *>(value.constData())->toJulianDay());
            break;
        case QMetaType::Bool:
            kind = Bool;
            bits = *static_cast<const bool *>(value.constData()) ? 1 : 0;
            break;
        default:
            if (IsXLSErrorValue(value)) {
                kind = Error;
                bits = value.value<TXLSErrorValue>().Code;
            } else {
                // Any other value is kept in m_others, and the record holds its index.
                bits = quint64(m_others.size());
                m_others.append(value);
            }
            break;
        }
    }
    // A new chunk starts when fewer than maxCellBytes remain, so no record is split across chunks;
    // Cursor relies on this when it moves on to the next chunk.
    if (m_chunks.empty() || m_used.back() > chunkBytes - maxCellBytes) {
        // The size equals the alignment, as aligned_alloc needs a size that is a multiple of it.
        void *memory = std::aligned_alloc(size_t(chunkBytes), size_t(chunkBytes));
        if (!memory)
            throw std::bad_alloc();
        // Huge pages from the second chunk on: a small sheet keeps to the pages it fills.
        if (!m_chunks.empty())
            madvise(memory, size_t(chunkBytes), MADV_HUGEPAGE); // a hint: without it, small pages
        m_chunks.emplace_back(static_cast<uchar *>(memory));
        m_used.push_back(0);
    }
    uchar *const start = m_chunks.back().get() + m_used.back();
    // Room for the head byte is left first; the head is written last, once its flags are known.
    uchar *out = start + 1;
    quint8 head = kind;
    // For cells (5,2), (5,3) and (7,0), the second sets nextColumnBit and has no position bytes,
    // while the third stores a row delta of 2 and column 0.
    if (row == m_lastRow && int(column) == m_lastTakenColumn + 1) {
        head |= nextColumnBit;
    } else {
        PutVarint(out, quint64(row - m_lastRow));
        *out++ = column;
    }
    // Each column remembers its last XF, and a cell that repeats it stores none; Cursor keeps the
    // same table while reading, so records can only be decoded in order from the first.
    if (m_columnXF[column] == xf) {
        head |= sameXFBit;
    } else {
        // A negative XF goes out as its 32-bit pattern, so -1 becomes 0xFFFFFFFF in five bytes;
        // Cursor casts it back.
        PutVarint(out, quint32(xf));
        m_columnXF[column] = xf;
    }
    // The payload is 4 bytes for Single, 8 for Number, one for Bool and Error, and a varint for
    // the other kinds.
    switch (kind) {
    case Single: {
        const quint32 singleBits = quint32(bits);
        std::memcpy(out, &singleBits, 4);
        out += 4;
        break;
    }
    case Number: std::memcpy(out, &bits, 8); out += 8; break;
    case Bool:
    case Error: *out++ = uchar(bits); break;
    default: PutVarint(out, bits); break;
    }
    *start = head;
    m_used.back() += out - start;
    ++m_count;
    m_lastRow = row;
    m_lastTakenColumn = column;
    m_lastColumn = std::max(m_lastColumn, column);
    return true;
}

TCompactSheetCells::Cursor::Cursor(const TCompactSheetCells &cells)
    : m_cells(cells)
{}

bool TCompactSheetCells::Cursor::Next()
{
    // Exactly m_count records are read; after that, Next keeps returning false.
    if (m_index >= m_cells.m_count)
        return false;
    // Reaching a chunk's used size means its records are done, because Take never splits one, so
    // reading goes on at the start of the next chunk.
    if (m_at >= m_cells.m_used[size_t(m_chunk)]) {
        ++m_chunk;
        m_at = 0;
    }
    const uchar *const start = m_cells.m_chunks[size_t(m_chunk)].get() + m_at;
    const uchar *in = start + 1;
    const quint8 head = *start;
    m_kind = Kind(head & 0x07);
    if (head & nextColumnBit) {
        ++m_column;
    } else {
        // The row moves by the stored delta, and the column is read as a whole byte.
        m_row = quint16(m_row + GetVarint(in));
        m_column = *in++;
    }
    if (!(head & sameXFBit))
        m_columnXF[m_column] = qint32(quint32(GetVarint(in)));
    m_xf = m_columnXF[m_column];
    switch (m_kind) {
    case Single: {
        quint32 singleBits;
        std::memcpy(&singleBits, in, 4);
        m_bits = singleBits;
        in += 4;
        break;
    }
    case Number: std::memcpy(&m_bits, in, 8); in += 8; break;
    case Bool:
    case Error: m_bits = *in++; break;
    default: m_bits = GetVarint(in); break;
    }
    m_at += in - start;
    ++m_index;
    return true;
}

QVariant TCompactSheetCells::Cursor::Value() const
{
    switch (m_kind) {
    // Integer and Single come back as double, the type they were taken from.
    case Integer: return double(qint32(UnZigZag(m_bits)));
    case Single: {
        float single;
        const quint32 singleBits = quint32(m_bits);
        std::memcpy(&single, &singleBits, sizeof single);
        return double(single);
    }
    case Number: {
        double number;
        std::memcpy(&number, &m_bits, sizeof number);
        return number;
    }
    case Date: return QDate::fromJulianDay(UnZigZag(m_bits));
    case Bool: return m_bits != 0;
    case Error: return QVariant::fromValue(TXLSErrorValue{quint8(m_bits)});
    // A pooled string is decoded from UTF-8 each time Value is called.
    case SharedString: return m_cells.m_sharedStrings.At(qsizetype(m_bits));
    case Other: return m_cells.m_others.at(qsizetype(m_bits));
    }
    return {};
}

void TCompactSheetCells::MoveTo(TCells &cells)
{
    m_sharedStrings.Shared(); // the cells of one string share its text
    // Records are read in their stored order, and each lands in the cell at its row and column.
    for (Cursor cursor(*this); cursor.Next();) {
        TCell &cell = cells.Items(cursor.Row(), cursor.Column());
        cell.SetXFTableIndex(cursor.XF());
        cell.SetValue(cursor.Value());
    }
    // Storage and position state are reset, so Take accepts a first cell anywhere again; the
    // shared strings stay.
    m_chunks.clear();
    m_used.clear();
    m_others.clear();
    m_count = 0;
    m_lastRow = 0;
    m_lastTakenColumn = -1;
    m_lastColumn = 0;
    std::fill(std::begin(m_columnXF), std::end(m_columnXF), 0);
}
