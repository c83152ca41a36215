#pragma once

#include "EasyStream.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

class TCFileStream;

/// An MD5 result as four words; stored as 16 bytes in the byte order of RFC 1321.
struct TMD5Digest
{
    quint32 A = 0;
    quint32 B = 0;
    quint32 C = 0;
    quint32 D = 0;

    std::array<quint8, 16> Bytes() const;
    static TMD5Digest FromBytes(const quint8 *bytes);
    bool operator==(const TMD5Digest &other) const = default;
};

/// The RC4 state of one block. Each block gets a fresh key schedule.
class TRC4Key
{
public:
    /// Starts the key stream of a 16-byte key.
    void Schedule(const std::array<quint8, 16> &key);
    /// Runs the next len key-stream bytes over source into target (may be the same).
    void Apply(const quint8 *source, quint8 *target, qsizetype len);

private:
    std::array<quint8, 256> m_state{};
    quint8 m_i = 0;
    quint8 m_j = 0;
};

using TBIFF8Block = std::array<quint8, 16>;

/// The current record of a record stream: its number, its body length and its body.
class TBIFFRecord
{
public:
    qint32 RecNum() const { return m_recNum; }
    void SetRecNum(qint32 recNum) { m_recNum = recNum; }
    qint32 Size() const { return m_size; }
    void SetSize(qint32 size) { m_size = size; }
    /// The body; positioned at 0 after a read. Writing takes all of it.
    TEasyStream &Data() { return m_data; }
    const TEasyStream &Data() const { return m_data; }

private:
    qint32 m_recNum = 0;
    qint32 m_size = 0;
    TEasyStream m_data;
};

/// Reads and writes the BIFF8 records of a workbook stream in blocks of 1024 bytes,
/// deciphering or enciphering the record bodies of an encrypted workbook. It neither
/// splits nor joins records; reading and writing start at position 0 and go forward.
class TBIFFStream
{
public:
    /// The compound-file stream is not owned.
    explicit TBIFFStream(TCFileStream *cfileStream);
    ~TBIFFStream();
    TBIFFStream(const TBIFFStream &) = delete;
    TBIFFStream &operator=(const TBIFFStream &) = delete;

    /// Moves the compound-file stream to its start.
    void Reset();

    /// Loads the next record into BIFFRecord(). False at the end of the stream: no
    /// more bytes, a record number of 0 (the padding after the last record), or too
    /// few bytes left for a header. Throws std::runtime_error when a record's body
    /// runs past the end of the stream.
    bool ReadBIFFRecord();

    /// Reading: deciphers from here on with the file digest, the rest of the block
    /// already loaded included.
    void SetBIFF8Encryption(const TMD5Digest &digest);
    /// Writing: enciphers the bodies written from here on.
    void SetBIFF8EncryptionForWrite(const TMD5Digest &digest);

    /// Writes BIFFRecord(): its number and the whole of its data. Throws
    /// std::runtime_error for a body over 65535 bytes or a stream that refuses bytes.
    void WriteBIFFRecord();
    /// Writes out the part of the last block that holds records.
    void WriteBIFFRecordFinal();

    TBIFFRecord &BIFFRecord() { return *m_record; }
    qint64 Size() const;
    qint64 Position() const;

private:
    static constexpr int kBlockSize = 1024;

    bool LoadBlock();
    /// Copies up to len bytes, plain or deciphered, crossing into the next blocks;
    /// answers how many arrived.
    qint64 Take(quint8 *target, qint64 len, bool plain);
    void Put(const quint8 *source, qint64 len, bool plain);
    void FlushBlock(int len);

    TCFileStream *m_cfileStream;
    std::unique_ptr<TBIFFRecord> m_record;
    bool m_encryption = false;
    TMD5Digest m_digest;
    TRC4Key m_key;
    bool m_blockInProcess = false;
    int m_blockFill = 0; // bytes of the loaded block that came from the stream
    std::array<quint8, kBlockSize> m_rawBlock{};
    std::array<quint8, kBlockSize> m_cryptBlock{};
    std::array<quint8, kBlockSize> m_maskBlock{};
    qint32 m_blockNum = -1;
    qint32 m_offsetInBlock = 0;
};

/// Whether a record's body stays plain in an encrypted workbook stream: the first
/// plainBytes bytes of it do (all of a BOF or FILEPASS, the sheet position of a
/// BOUNDSHEET, none of most records).
qint64 BIFF8PlainBodyBytes(int recNum, qint64 bodySize);

/// The 16-bit hash of a sheet or workbook protection password (0 to 15 code-page
/// characters). Throws std::runtime_error "Sheet protection password must have 0-15
/// characters." for a longer one.
quint16 BIFF8PasswordHash(const QByteArray &password);

/// Whether password opens a file with this salt and verifier; digest gets the file
/// key digest either way. Throws std::runtime_error "File protection password must
/// have 0-15 characters." for a longer password.
bool CheckBIFF8Password(const QString &password, const TBIFF8Block &salt,
                        const TBIFF8Block &encryptedVerifier,
                        const TBIFF8Block &encryptedVerifierHash, TMD5Digest &digest);

/// A fresh random salt and verifier for a new file encrypted with password, and
/// the file key digest for the encryption pass. Same password limit as above.
void MakeBIFF8Verifier(const QString &password, TBIFF8Block &salt,
                       TBIFF8Block &encryptedVerifier, TBIFF8Block &encryptedVerifierHash,
                       TMD5Digest &digest);

/// Enciphers or deciphers (the same operation) 1024 bytes with the key of block
/// blockNum under digest.
void CryptBIFF8Block(const quint8 *source, quint8 *target, qint32 blockNum,
                     const TMD5Digest &digest, TRC4Key &key);

/// Encrypts a finished, plain workbook stream in place: every body after the
/// FILEPASS record is enciphered except those the format keeps plain; headers stay
/// plain and the stream keeps its size. Throws std::runtime_error when a record runs
/// past the end of the stream.
void EncryptBIFF8WorkbookStream(TCFileStream &stream, const TMD5Digest &digest);
