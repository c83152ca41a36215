/*
 * Keeps a byte array and a position in TEasyStream. Each typed read first checks ReadableSize and
 * answers false without moving when too few bytes remain, while writes grow the array as needed.
 * Multi-byte values go through Qt's little-endian helpers, so the stored byte order does not
 * depend on the host. TBodyReader wraps one stream over a record body and turns each false answer
 * into its error through Require. The BIFF string readers take an option byte whose BIFFStrUnicode
 * bit selects two bytes per character instead of one.
 */
#include "EasyStream.h"

#include "XLSStrings.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

void TEasyStream::SetSize(qint64 size)
{
    // A negative size becomes 0, and growth is filled with zero bytes. The position is pulled back
    // only when it now lies past the end: position 12 followed by SetSize(5) leaves it at 5.
    m_data.resize(size < 0 ? 0 : size, '\0');
    if (m_position > Size())
        m_position = Size();
}

void TEasyStream::Clear()
{
    m_data.clear();
    m_position = 0;
}

void TEasyStream::SetData(const QByteArray &data)
{
    m_data = data;
    m_position = 0;
}

char *TEasyStream::Overwrite(qint64 size)
{
    size = std::max<qint64>(size, 0);
    // isDetached means no other QByteArray shares the buffer, so it is resized in place; otherwise
    // a fresh uninitialized array is made and the sharer's bytes stay as they were.
    if (m_data.isDetached())
        m_data.resize(size);
    else
        m_data = QByteArray(size, Qt::Uninitialized);
    m_position = 0;
    return m_data.data();
}

qint64 TEasyStream::Read(void *buffer, qint64 size)
{
    // A negative size reads nothing, and the count is clamped to what remains: asking for 8 with 3
    // left copies 3.
    const qint64 count = std::min(std::max<qint64>(size, 0), ReadableSize());
    if (count > 0) {
        std::memcpy(buffer, m_data.constData() + m_position, size_t(count));
        m_position += count;
    }
    return count;
}

bool TEasyStream::ReadBytes(void *buffer, qint64 size)
{
    // Checked before reading so a short stream consumes nothing, unlike Read, which takes what is
    // there.
    if (size < 0 || ReadableSize() < size)
        return false;
    return Read(buffer, size) == size;
}

bool TEasyStream::ReadByte(quint8 &value)
{
    return ReadBytes(&value, 1);
}

namespace {

template <typename T>
bool ReadLittleEndian(TEasyStream &stream, T &value)
{
    uchar bytes[sizeof(T)];
    if (!stream.ReadBytes(bytes, sizeof(T)))
        return false;
    value = qFromLittleEndian<T>(bytes);
    return true;
}

} // namespace

bool TEasyStream::ReadWord(quint16 &value)
{
    return ReadLittleEndian(*this, value);
}

bool TEasyStream::ReadDWord(quint32 &value)
{
    return ReadLittleEndian(*this, value);
}

bool TEasyStream::ReadInt(qint32 &value)
{
    return ReadLittleEndian(*this, value);
}

bool TEasyStream::ReadString(QByteArray &value, qint64 size)
{
    if (size < 0 || ReadableSize() < size)
        return false;
    value = m_data.mid(m_position, size);
    m_position += size;
    return true;
}

bool TEasyStream::SkipBytes(qint64 size)
{
    const qint64 target = m_position + size;
    if (target < 0 || target > Size())
        return false;
    m_position = target;
    return true;
}

qint64 TEasyStream::Write(const void *buffer, qint64 size)
{
    if (size <= 0)
        return 0;
    // A position past the end leaves a zero-filled gap: size 4, position 6, writing 2 bytes gives
    // size 8 with bytes 4 and 5 zero.
    if (m_position + size > Size())
        m_data.resize(m_position + size, '\0');
    std::memcpy(m_data.data() + m_position, buffer, size_t(size));
    m_position += size;
    return size;
}

qint64 TEasyStream::WriteWord(quint16 value)
{
    uchar bytes[2];
    qToLittleEndian(value, bytes);
    return Write(bytes, 2);
}

qint64 TEasyStream::WriteDWord(quint32 value)
{
    uchar bytes[4];
    qToLittleEndian(value, bytes);
    return Write(bytes, 4);
}

bool TEasyStream::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    // An empty readAll result could also mean an empty file, so the device error decides; on
    // failure the stream keeps its old data.
    if (file.error() != QFileDevice::NoError)
        return false;
    SetData(data);
    return true;
}

bool TEasyStream::SaveToFile(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(m_data) == m_data.size() && file.flush();
}

quint8 TBodyReader::Byte()
{
    quint8 value;
    Require(m_stream.ReadByte(value));
    return value;
}

quint16 TBodyReader::Word()
{
    quint16 value;
    Require(m_stream.ReadWord(value));
    return value;
}

quint32 TBodyReader::DWord()
{
    quint32 value;
    Require(m_stream.ReadDWord(value));
    return value;
}

QByteArray TBodyReader::Bytes(qint64 size)
{
    QByteArray value;
    Require(m_stream.ReadString(value, size));
    return value;
}

void TBodyReader::Skip(qint64 size)
{
    // Negative sizes are refused here although SkipBytes would move back, so Skip only moves
    // forward.
    Require(size >= 0 && m_stream.SkipBytes(size));
}

void TBodyReader::Seek(qint64 position)
{
    // Checked here because SetPosition alone would accept a position past the end.
    Require(position >= 0 && position <= m_stream.Size());
    m_stream.SetPosition(position);
}

QString TBodyReader::BIFFString(int countSize)
{
    QString text;
    Require(ReadBIFFString(m_stream, countSize, text));
    return text;
}

QString TBodyReader::BIFFCharacters(qint64 count)
{
    const bool wide = Byte() & BIFFStrUnicode;
    return BIFFCharsToWide(Bytes(count * (wide ? 2 : 1)), wide);
}

QString TBodyReader::BIFFCharactersPresent(qint64 count, qint64 &missing)
{
    quint8 options = 0;
    if (count <= 0 || !m_stream.ReadByte(options)) {
        missing = std::max<qint64>(count, 0);
        return QString();
    }
    const bool wide = options & BIFFStrUnicode;
    // A trailing odd byte of a wide string is left unread: count 10, wide, with 7 bytes left gives
    // present 3 and missing 7.
    const qint64 present = std::min(count, m_stream.ReadableSize() / (wide ? 2 : 1));
    missing = count - present;
    return BIFFCharsToWide(Bytes(present * (wide ? 2 : 1)), wide);
}
