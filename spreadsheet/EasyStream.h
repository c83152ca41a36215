#pragma once

#include "XLSError.h"

#include <QByteArray>
#include <QString>

/// A growable in-memory byte stream with a position and typed little-endian reads
/// and writes. Reads answer false when the stream holds fewer bytes than asked for;
/// they never throw.
class TEasyStream
{
public:
    TEasyStream() = default;
    explicit TEasyStream(const QByteArray &data) : m_data(data) {}

    qint64 Size() const { return m_data.size(); }
    qint64 Position() const { return m_position; }
    /// Moves to an absolute position; a position past the end is allowed (a later
    /// write fills the gap with zeros), a negative one is taken as 0.
    void SetPosition(qint64 position) { m_position = position < 0 ? 0 : position; }
    /// Cuts or zero-extends the data; the position stays unless it lies past the new end.
    void SetSize(qint64 size);
    void Clear();

    const QByteArray &Data() const { return m_data; }
    /// Replaces the data and moves to its start.
    void SetData(const QByteArray &data);
    /// Makes the data size bytes of unspecified content, moves to the start and
    /// answers where to put them. The buffer is reused unless a copy of the data
    /// is still held elsewhere (that copy keeps its bytes).
    char *Overwrite(qint64 size);

    /// Bytes left after the position (0 when the position lies past the end).
    qint64 ReadableSize() const { return m_position < Size() ? Size() - m_position : 0; }

    /// Copies up to size bytes to buffer and answers how many were copied.
    qint64 Read(void *buffer, qint64 size);
    bool ReadByte(quint8 &value);
    bool ReadWord(quint16 &value);
    bool ReadDWord(quint32 &value);
    bool ReadInt(qint32 &value);
    bool ReadBytes(void *buffer, qint64 size);
    /// Exactly size bytes into value; false, reading nothing, when fewer remain.
    bool ReadString(QByteArray &value, qint64 size);
    /// Moves by size bytes (negative moves back); false, not moving, when that would
    /// leave the data.
    bool SkipBytes(qint64 size);

    /// Writes at the position, growing the data, and answers the bytes written.
    qint64 Write(const void *buffer, qint64 size);
    qint64 WriteByte(quint8 value) { return Write(&value, 1); }
    qint64 WriteWord(quint16 value);
    qint64 WriteDWord(quint32 value);
    qint64 WriteBytes(const void *buffer, qint64 size) { return Write(buffer, size); }
    qint64 WriteBytes(const QByteArray &bytes) { return Write(bytes.constData(), bytes.size()); }

    /// Replaces the data with the file's bytes; false when it cannot be read.
    bool LoadFromFile(const QString &fileName);
    /// Writes all the data to the file; false when it cannot be written.
    bool SaveToFile(const QString &fileName) const;

private:
    QByteArray m_data;
    qint64 m_position = 0;
};

/// A bounded reader of one record body: every read that would run past the end
/// throws EXLSError with the code the reader was made with.
class TBodyReader
{
public:
    TBodyReader(const QByteArray &body, TXLSErrorCode errorCode)
        : m_stream(body), m_errorCode(errorCode) {}

    qint64 Size() const { return m_stream.Size(); }
    qint64 Position() const { return m_stream.Position(); }
    qint64 ReadableSize() const { return m_stream.ReadableSize(); }
    bool AtEnd() const { return m_stream.ReadableSize() == 0; }

    quint8 Byte();
    quint16 Word();
    quint32 DWord();
    QByteArray Bytes(qint64 size);
    void Skip(qint64 size);
    /// Moves to an absolute position inside the body (its end included).
    void Seek(qint64 position);

    /// A count of countSize bytes (1 or 2), the option byte and the characters of a
    /// BIFF8 string; rich-text runs and phonetic data are passed over.
    QString BIFFString(int countSize);
    /// count characters after an option byte (bit 0: UTF-16).
    QString BIFFCharacters(qint64 count);
    /// As BIFFCharacters, but as far as the body holds them: missing tells how many of
    /// the count the body lacks (0 when it holds them all). Never fails.
    QString BIFFCharactersPresent(qint64 count, qint64 &missing);

    /// Throws this reader's error.
    [[noreturn]] void Fail() const { throw EXLSError(m_errorCode); }

    TEasyStream &Stream() { return m_stream; }

private:
    void Require(bool ok) const { if (!ok) Fail(); }

    TEasyStream m_stream;
    TXLSErrorCode m_errorCode;
};
