/*
 * Reads and writes the record stream of a BIFF8 workbook through a compound-file stream in blocks
 * of 1024 bytes, and computes the keys of its RC4 file encryption. Each block's key is the MD5 of
 * five bytes of the file digest and the block number, and the whole block is run through a fresh
 * key stream. A byte's place in its block therefore picks its key-stream byte, and plain bytes
 * simply take the raw copy in place of the enciphered one. Reading and writing share the block
 * number, the offset and the three block buffers, so one TBIFFStream serves one direction from
 * position 0.
 */
#include "TBIFFStream.h"

#include "TCFile.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtEndian>


#include <cstring>
#include <stdexcept>

namespace {

constexpr int kRecBOF = 0x0809;
constexpr int kRecFILEPASS = 0x002F;
constexpr int kRecINTERFACEHDR = 0x00E1;
constexpr int kRecFILELOCK = 0x0195;
constexpr int kRecUSREXCL = 0x0194;
constexpr int kRecRRDINFO = 0x0196;
constexpr int kRecRRDHEAD = 0x0138;
constexpr int kRecBOUNDSHEET = 0x0085;

// Applies to both file and sheet passwords, counted in characters for a file password and in bytes
// for a sheet password.
constexpr int kMaxPasswordLength = 15;

const char *const kBodyPastEnd = "Error: BIFF record runs past the end of the stream.";

// Returns the 16 raw bytes of the hash, in the order QCryptographicHash produces them.
std::array<quint8, 16> Md5(const void *data, size_t len)
{
    const QByteArray hash = QCryptographicHash::hash(
        QByteArrayView(static_cast<const char *>(data), qsizetype(len)), QCryptographicHash::Md5);
    std::array<quint8, 16> out{};
    std::memcpy(out.data(), hash.constData(), out.size());
    return out;
}

/// Bytes from the system's source, as for any key material.
void FillRandom(TBIFF8Block &block)
{
    // Four 32-bit words give exactly the 16 bytes of a block, so the copy below fills the block
    // completely.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    std::memcpy(block.data(), words.data(), block.size());
}

// The input is 9 bytes: the first 5 digest bytes, then the block number as 4 little-endian bytes.
// Block 0 keys the verifier check, and blocks 0, 1, 2… key the stream's successive 1024-byte
// blocks.
TBIFF8Block BlockKey(const TMD5Digest &digest, qint32 blockNum)
{
    const auto bytes = digest.Bytes();
    quint8 input[9];
    std::memcpy(input, bytes.data(), 5);
    qToLittleEndian<quint32>(quint32(blockNum), input + 5);
    return Md5(input, sizeof input);
}

/// The file key digest: MD5 over 16 copies of (5 bytes of the password's MD5, salt).
TMD5Digest PasswordDigest(const QString &password, const TBIFF8Block &salt)
{
    if (password.size() > kMaxPasswordLength)
        throw std::runtime_error("File protection password must have 0-15 characters.");
    // Each character goes in as two bytes, low byte first, so "ab" hashes the 4 bytes 61 00 62 00.
    QByteArray utf16;
    for (QChar c : password) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    const auto h0 = Md5(utf16.constData(), size_t(utf16.size()));
    // There are 16 rounds of 21 bytes (5 hash bytes, then 16 salt bytes), 336 bytes in all, hashed
    // once.
    quint8 buffer[16 * 21];
    for (int i = 0; i < 16; ++i) {
        std::memcpy(buffer + 21 * i, h0.data(), 5);
        std::memcpy(buffer + 21 * i + 5, salt.data(), 16);
    }
    const auto digest = Md5(buffer, sizeof buffer);
    return TMD5Digest::FromBytes(digest.data());
}

// True for the records whose whole body stays plain in an encrypted stream.
bool IsPlainRecord(int recNum)
{
    switch (recNum) {
    case kRecBOF:
    case kRecFILEPASS:
    case kRecINTERFACEHDR:
    case kRecFILELOCK:
    case kRecUSREXCL:
    case kRecRRDINFO:
    case kRecRRDHEAD:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------------

std::array<quint8, 16> TMD5Digest::Bytes() const
{
    // Each word is stored low byte first, A at bytes 0..3 through D at 12..15; FromBytes reverses
    // this, so FromBytes(x.Bytes()) equals x.
    std::array<quint8, 16> out{};
    qToLittleEndian(A, out.data());
    qToLittleEndian(B, out.data() + 4);
    qToLittleEndian(C, out.data() + 8);
    qToLittleEndian(D, out.data() + 12);
    return out;
}

TMD5Digest TMD5Digest::FromBytes(const quint8 *bytes)
{
    TMD5Digest d;
    d.A = qFromLittleEndian<quint32>(bytes);
    d.B = qFromLittleEndian<quint32>(bytes + 4);
    d.C = qFromLittleEndian<quint32>(bytes + 8);
    d.D = qFromLittleEndian<quint32>(bytes + 12);
    return d;
}

// RC4 is a few lines of our own: OpenSSL keeps it only in its legacy provider, and a
// reader of plain files then need not load libcrypto at all.
void TRC4Key::Schedule(const std::array<quint8, 16> &key)
{
    for (int i = 0; i < 256; ++i)
        m_state[size_t(i)] = quint8(i);
    quint8 j = 0;
    // The key bytes repeat cyclically over the 256 swap steps, with j wrapping at 256 through the
    // quint8 cast.
    for (size_t i = 0; i < 256; ++i) {
        j = quint8(j + m_state[i] + key[i % key.size()]);
        std::swap(m_state[i], m_state[j]);
    }
    m_i = m_j = 0;
}

void TRC4Key::Apply(const quint8 *source, quint8 *target, qsizetype len)
{
    // i and j carry over from the previous call, so two calls to Apply continue one key stream
    // rather than restarting it.
    quint8 i = m_i, j = m_j;
    for (qsizetype n = 0; n < len; ++n) {
        i = quint8(i + 1);
        j = quint8(j + m_state[i]);
        std::swap(m_state[i], m_state[j]);
        target[n] = source[n] ^ m_state[quint8(m_state[i] + m_state[j])];
    }
    m_i = i;
    m_j = j;
}

// Always processes exactly 1024 bytes, so source and target must each hold a full block even when
// fewer bytes came from the stream.
void CryptBIFF8Block(const quint8 *source, quint8 *target, qint32 blockNum,
                     const TMD5Digest &digest, TRC4Key &key)
{
    key.Schedule(BlockKey(digest, blockNum));
    key.Apply(source, target, 1024);
}

quint16 BIFF8PasswordHash(const QByteArray &password)
{
    if (password.size() > kMaxPasswordLength)
        throw std::runtime_error("Sheet protection password must have 0-15 characters.");
    // Each character's bits are rotated within 15 bits: 0xFF at position 15 gives 0x7F8000, whose
    // low 15 bits are 0 and whose top part shifted down is 0xFF.
    quint16 hash = 0;
    for (qsizetype i = 0; i < password.size(); ++i) {
        const int shift = int(i) + 1;
        // The character's 15-bit value rotated left by its 1-based position.
        const quint32 value = quint32(quint8(password[i])) << shift;
        hash ^= quint16((value & 0x7FFF) | (value >> 15));
    }
    // Example: for "A", 0x41 shifted by 1 gives 0x82; 0x82 ^ 1 ^ 0xCE4B gives 0xCEC8.
    return quint16(hash ^ quint16(password.size()) ^ 0xCE4B);
}

bool CheckBIFF8Password(const QString &password, const TBIFF8Block &salt,
                        const TBIFF8Block &encryptedVerifier,
                        const TBIFF8Block &encryptedVerifierHash, TMD5Digest &digest)
{
    digest = PasswordDigest(password, salt);
    TRC4Key key;
    key.Schedule(BlockKey(digest, 0));
    TBIFF8Block verifier{};
    TBIFF8Block verifierHash{};
    // The verifier takes key-stream bytes 0..15 and its hash bytes 16..31, so these two calls must
    // stay in this order and on one key.
    key.Apply(encryptedVerifier.data(), verifier.data(), 16);
    key.Apply(encryptedVerifierHash.data(), verifierHash.data(), 16);
    // The password fits when the MD5 of the deciphered verifier equals the deciphered hash.
    return Md5(verifier.data(), verifier.size()) == verifierHash;
}

void MakeBIFF8Verifier(const QString &password, TBIFF8Block &salt,
                       TBIFF8Block &encryptedVerifier, TBIFF8Block &encryptedVerifierHash,
                       TMD5Digest &digest)
{
    if (password.size() > kMaxPasswordLength)
        throw std::runtime_error("File protection password must have 0-15 characters.");
    TBIFF8Block verifier{};
    // Salt and verifier are drawn fresh on every call, so two files with the same password get
    // different verifiers.
    FillRandom(salt);
    FillRandom(verifier);
    digest = PasswordDigest(password, salt);
    TRC4Key key;
    key.Schedule(BlockKey(digest, 0));
    // Runs in the same order as CheckBIFF8Password, verifier first and its hash second, so that
    // check deciphers both correctly.
    key.Apply(verifier.data(), encryptedVerifier.data(), 16);
    const auto hash = Md5(verifier.data(), verifier.size());
    key.Apply(hash.data(), encryptedVerifierHash.data(), 16);
}

qint64 BIFF8PlainBodyBytes(int recNum, qint64 bodySize)
{
    if (IsPlainRecord(recNum))
        return bodySize;
    // A body shorter than 4 bytes stays wholly plain, for example a 3-byte BOUNDSHEET gives 3.
    if (recNum == kRecBOUNDSHEET)
        return std::min<qint64>(4, bodySize);
    return 0;
}

// ---------------------------------------------------------------------------------

TBIFFStream::TBIFFStream(TCFileStream *cfileStream)
    : m_cfileStream(cfileStream), m_record(std::make_unique<TBIFFRecord>())
{}

TBIFFStream::~TBIFFStream() = default;

void TBIFFStream::Reset()
{
    m_cfileStream->SetPosition(0);
}

qint64 TBIFFStream::Size() const
{
    return m_cfileStream->Size();
}

qint64 TBIFFStream::Position() const
{
    return m_cfileStream->Position();
}

// Loads the next block and, once encryption is on, deciphers all of it under its block number.
// m_blockNum starts at -1, so the first block read is block 0.
bool TBIFFStream::LoadBlock()
{
    // A short block is the stream's last one.
    if (m_blockInProcess && m_blockFill < kBlockSize)
        return false;
    // Zeroing first means the bytes past a short read are zeros, since the decipher step always
    // runs over 1024 bytes.
    m_rawBlock.fill(0);
    const qint64 got = m_cfileStream->Read(m_rawBlock.data(), kBlockSize);
    if (got <= 0)
        return false;
    ++m_blockNum;
    m_offsetInBlock = 0;
    m_blockFill = int(got);
    m_blockInProcess = true;
    if (m_encryption)
        CryptBIFF8Block(m_rawBlock.data(), m_cryptBlock.data(), m_blockNum, m_digest, m_key);
    return true;
}

// The raw block serves plain bytes and the deciphered block serves the rest. When len bytes cannot
// all come, the return value is smaller, and callers treat that as the end of the stream.
qint64 TBIFFStream::Take(quint8 *target, qint64 len, bool plain)
{
    qint64 done = 0;
    while (done < len) {
        if (!m_blockInProcess || m_offsetInBlock >= m_blockFill) {
            if (!LoadBlock())
                break;
        }
        const qint64 n = std::min<qint64>(len - done, m_blockFill - m_offsetInBlock);
        const auto &block = plain || !m_encryption ? m_rawBlock : m_cryptBlock;
        std::memcpy(target + done, block.data() + m_offsetInBlock, size_t(n));
        m_offsetInBlock += int(n);
        done += n;
    }
    return done;
}

bool TBIFFStream::ReadBIFFRecord()
{
    quint8 header[4] = {};
    // Headers are always taken plain, even in an encrypted stream.
    if (Take(header, 4, true) < 4)
        return false;
    const int recNum = qFromLittleEndian<quint16>(header);
    const int length = qFromLittleEndian<quint16>(header + 2);
    // A record number of 0 marks the zero padding after the last record, read here as the end.
    if (recNum == 0)
        return false;
    m_record->SetRecNum(recNum);
    m_record->SetSize(length);
    // The body goes into the previous record's buffer unless a reader kept that
    // record: a stream of small records then costs no allocation each.
    auto *bytes = reinterpret_cast<quint8 *>(m_record->Data().Overwrite(length));
    // The plain part of the body is taken first and the enciphered rest after it, each from the
    // matching buffer.
    const qint64 plain = BIFF8PlainBodyBytes(recNum, length);
    if (Take(bytes, plain, true) < plain
        || Take(bytes + plain, length - plain, false) < length - plain) {
        m_record->Data().Clear();
        throw std::runtime_error(kBodyPastEnd);
    }
    return true;
}

// FILEPASS usually ends in the middle of a block, so the block already loaded is deciphered again
// at once, or its later records would be read raw.
void TBIFFStream::SetBIFF8Encryption(const TMD5Digest &digest)
{
    m_digest = digest;
    m_encryption = true;
    if (m_blockInProcess)
        CryptBIFF8Block(m_rawBlock.data(), m_cryptBlock.data(), m_blockNum, m_digest, m_key);
}

void TBIFFStream::SetBIFF8EncryptionForWrite(const TMD5Digest &digest)
{
    m_digest = digest;
    m_encryption = true;
}

// Fills the raw block and marks plain bytes in the mask, writing a block out each time it fills
// up. Records may straddle blocks.
void TBIFFStream::Put(const quint8 *source, qint64 len, bool plain)
{
    while (len > 0) {
        const qint64 n = std::min<qint64>(len, kBlockSize - m_offsetInBlock);
        std::memcpy(m_rawBlock.data() + m_offsetInBlock, source, size_t(n));
        if (plain || !m_encryption)
            std::memset(m_maskBlock.data() + m_offsetInBlock, 1, size_t(n));
        m_offsetInBlock += int(n);
        source += n;
        len -= n;
        if (m_offsetInBlock == kBlockSize)
            FlushBlock(kBlockSize);
    }
}

// Block numbers count up from -1 exactly as in reading, so the nth block written is enciphered
// under the same key the reader uses for it.
void TBIFFStream::FlushBlock(int len)
{
    ++m_blockNum;
    const quint8 *out = m_rawBlock.data();
    if (m_encryption) {
        CryptBIFF8Block(m_rawBlock.data(), m_cryptBlock.data(), m_blockNum, m_digest, m_key);
        // Bytes marked plain go back over their enciphered copies; the key stream still advanced
        // over them, which keeps later bytes at their positions.
        for (int i = 0; i < len; ++i)
            if (m_maskBlock[i])
                m_cryptBlock[i] = m_rawBlock[i];
        out = m_cryptBlock.data();
    }
    const bool written = m_cfileStream->Write(out, len) == len;
    // All three buffers are cleared before the error check, so the next block starts empty whether
    // or not this write failed.
    m_rawBlock.fill(0);
    m_cryptBlock.fill(0);
    m_maskBlock.fill(0);
    m_offsetInBlock = 0;
    if (!written)
        throw std::runtime_error("Error: BIFF record can not be written.");
}

void TBIFFStream::WriteBIFFRecord()
{
    const QByteArray &body = m_record->Data().Data();
    // The length field in the header has only 16 bits.
    if (body.size() > 0xFFFF)
        throw std::runtime_error("Error: BIFF record is longer than 65535 bytes.");
    const int recNum = m_record->RecNum();
    quint8 header[4];
    qToLittleEndian<quint16>(quint16(recNum), header);
    qToLittleEndian<quint16>(quint16(body.size()), header + 2);
    Put(header, 4, true);
    const auto *bytes = reinterpret_cast<const quint8 *>(body.constData());
    // Matches ReadBIFFRecord's split: the plain part is written first, then the rest, which is
    // enciphered only after FILEPASS.
    const qint64 plain = BIFF8PlainBodyBytes(recNum, body.size());
    Put(bytes, plain, true);
    Put(bytes + plain, body.size() - plain, false);
}

void TBIFFStream::WriteBIFFRecordFinal()
{
    // Only the filled part: the stream keeps the size of what was written.
    if (m_offsetInBlock > 0)
        FlushBlock(m_offsetInBlock);
}

// ---------------------------------------------------------------------------------

void EncryptBIFF8WorkbookStream(TCFileStream &stream, const TMD5Digest &digest)
{
    // Rewrites the stream over itself. The read position stays at or ahead of the write position
    // because each record is read whole before it is written, and blocks are written only once
    // they are full.
    const qint64 size = stream.Size();
    TBIFFStream biff(&stream);
    TBIFFRecord &record = biff.BIFFRecord();
    qint64 readPos = 0;
    qint64 writePos = 0;
    while (readPos < size) {
        stream.SetPosition(readPos);
        quint16 recNum = 0;
        quint16 length = 0;
        // Example: with 2 bytes left, they must both be zero, or the stream ends inside a header.
        if (size - readPos < 4) {
            // Fewer bytes than a header: only padding may be left.
            QByteArray tail(size - readPos, '\0');
            stream.ReadBytes(tail.data(), tail.size());
            if (tail.count('\0') != tail.size())
                throw std::runtime_error(kBodyPastEnd);
            break;
        }
        stream.ReadWord(recNum);
        stream.ReadWord(length);
        QByteArray body(length, '\0');
        if (!stream.ReadBytes(body.data(), length))
            throw std::runtime_error(kBodyPastEnd);
        readPos = stream.Position();
        // The TBIFFStream writes at the stream's current position, so the position is moved back
        // to where the next full block belongs. writePos only moves on when FlushBlock has written
        // a block.
        stream.SetPosition(writePos);
        record.SetRecNum(recNum);
        record.SetSize(length);
        record.Data().SetData(body);
        biff.WriteBIFFRecord();
        writePos = stream.Position();
        // Everything after FILEPASS is enciphered, apart from what the format keeps plain.
        if (recNum == kRecFILEPASS)
            biff.SetBIFF8EncryptionForWrite(digest);
    }
    // The last partly filled block is written out at its place; because it is cut to its fill, the
    // stream keeps its size.
    stream.SetPosition(writePos);
    biff.WriteBIFFRecordFinal();
}
