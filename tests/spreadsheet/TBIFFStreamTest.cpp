/*
 * Tests the BIFF record reader and writer over compound-file streams, and the BIFF8 RC4 password
 * helpers. Framed lays records out as the expected bytes, WriteThroughBIFFStream writes them back
 * through TBIFFStream, and ReadRecords reads them, turning deciphering on when it meets a FILEPASS
 * whose password checks. Where Python with xlwt, olefile or msoffcrypto-tool (and LibreOffice) is
 * present, workbooks made by those tools are walked both by the reader and by a short Python
 * script. The two lists of number, length and SHA-1 lines must then match.
 */
#include "CFileTestSupport.h"

#include "TBIFFStream.h"
#include "TCFile.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace cfiletest;

namespace {

// Record numbers the tests write or look for; each is the first 16-bit field of a record header.
constexpr int kBOF = 0x0809;
constexpr int kEOF = 0x000A;
constexpr int kFILEPASS = 0x002F;
constexpr int kINTERFACEHDR = 0x00E1;
constexpr int kWRITEACCESS = 0x005C;
constexpr int kBOUNDSHEET = 0x0085;
constexpr int kPASSWORD = 0x0013;
constexpr int kFILELOCK = 0x0195;
constexpr int kUSREXCL = 0x0194;
constexpr int kRRDINFO = 0x0196;
constexpr int kRRDHEAD = 0x0138;

// One record as the tests see it: its number and its body without the 4-byte header; the defaulted
// == lets whole record lists be compared with EXPECT_EQ.
struct Record
{
    int num = 0;
    QByteArray body;
    bool operator==(const Record &o) const = default;
};

// Lets gtest print a Record in failure messages as its number in hex and its body length, instead
// of raw bytes.
void PrintTo(const Record &r, std::ostream *os)
{
    *os << "record 0x" << std::hex << r.num << std::dec << " of " << r.body.size() << " bytes";
}

// Lays records end to end, each as a header of two little-endian 16-bit values (number, then body
// length) followed by the body. For example, {0x0809, 16 bytes} becomes 09 08 10 00 and the 16
// bytes, 20 bytes in all; this is the image the writer must give for a plain stream.
QByteArray Framed(const std::vector<Record> &records)
{
    QByteArray bytes;
    for (const Record &r : records) {
        char header[4];
        qToLittleEndian<quint16>(quint16(r.num), header);
        qToLittleEndian<quint16>(quint16(r.body.size()), header + 2);
        bytes.append(header, 4).append(r.body);
    }
    return bytes;
}

/// A FILEPASS body (RC4, version 1.1) for password; digest gets the file key.
QByteArray MakeFilePass(const QString &password, TMD5Digest &digest)
{
    TBIFF8Block salt, verifier, verifierHash;
    MakeBIFF8Verifier(password, salt, verifier, verifierHash, digest);
    // Six header bytes come first, then salt, verifier and verifier hash of 16 bytes each, so the
    // body is 6 + 48 = 54 bytes with the blocks at offsets 6, 22 and 38, where ReadRecords takes
    // them back out.
    QByteArray body("\x01\x00\x01\x00\x01\x00", 6);
    body.append(reinterpret_cast<const char *>(salt.data()), 16);
    body.append(reinterpret_cast<const char *>(verifier.data()), 16);
    body.append(reinterpret_cast<const char *>(verifierHash.data()), 16);
    return body;
}

// Copies 16 bytes of body from offset at into a block; the caller must make sure at + 16 does not
// pass the end.
TBIFF8Block BlockAt(const QByteArray &body, int at)
{
    TBIFF8Block b{};
    std::memcpy(b.data(), body.constData() + at, 16);
    return b;
}

/// Every record of a workbook stream as our reader gives it; a FILEPASS switches
/// deciphering on with password (failing the test when it does not open), unless
/// the stream is known to be plain.
std::vector<Record> ReadRecords(TCFileStream &stream, const QString &password = {}, bool decipher = true)
{
    std::vector<Record> records;
    TBIFFStream biff(&stream);
    biff.Reset();
    while (biff.ReadBIFFRecord()) {
        TBIFFRecord &r = biff.BIFFRecord();
        // Each record is handed over with its data positioned at the start and sized to its
        // header's length.
        EXPECT_EQ(r.Data().Position(), 0);
        EXPECT_EQ(r.Size(), r.Data().Size());
        records.push_back({r.RecNum(), r.Data().Data()});
        // decipher is false for streams that hold a FILEPASS but were written without enciphering,
        // so their plain bytes are not deciphered.
        if (r.RecNum() == kFILEPASS && decipher) {
            const QByteArray &body = r.Data().Data();
            EXPECT_EQ(body.size(), 54);
            TMD5Digest digest;
            const bool opens = CheckBIFF8Password(password, BlockAt(body, 6), BlockAt(body, 22),
                                                  BlockAt(body, 38), digest);
            EXPECT_TRUE(opens) << "the password does not open the stream";
            // From here on the reader deciphers the following records with the key the password
            // check put into digest; the FILEPASS itself was read plain.
            biff.SetBIFF8Encryption(digest);
        }
    }
    return records;
}

/// (number, length, SHA-1 of body) lines of a workbook stream walked by a short
/// Python script over olefile's (or, with a password, msoffcrypto-tool's) bytes.
QByteArray PythonRecordWalk(const QString &path, const QString &password, QString *why)
{
    // The script stops at a header of number 0 and length 0, so zero padding after the last record
    // is not listed, and it stops when fewer than 4 bytes are left; each line is number, length
    // and the SHA-1 hex of the body.
    const char *script = R"PY(
import sys, io, struct, hashlib, olefile
path, password = sys.argv[1], sys.argv[2]
if password:
    import msoffcrypto
    office = msoffcrypto.OfficeFile(open(path, "rb"))
    office.load_key(password=password)
    out = io.BytesIO()
    office.decrypt(out)
    out.seek(0)
    data = olefile.OleFileIO(out).openstream("Workbook").read()
else:
    data = olefile.OleFileIO(path).openstream("Workbook").read()
pos = 0
while pos + 4 <= len(data):
    num, size = struct.unpack_from("<HH", data, pos)
    if num == 0 and size == 0:
        break
    print(num, size, hashlib.sha1(data[pos + 4:pos + 4 + size]).hexdigest())
    pos += 4 + size
)PY";
    const ProcessResult r = RunPython(QString::fromLatin1(script), {path, password});
    // why is written only when the script fails or does not finish, so callers pass it empty and
    // check that it stays empty.
    if (!r.finished || r.exitCode != 0)
        *why = QString::fromUtf8(r.err);
    return r.out;
}

// Prints records in the same line format as the Python script, so the two outputs compare byte for
// byte.
QByteArray OurRecordWalk(const std::vector<Record> &records, bool blankFilePass)
{
    QByteArray out;
    for (const Record &r : records) {
        // msoffcrypto-tool hands back the FILEPASS as a record 0 of zeros.
        const bool blank = blankFilePass && r.num == kFILEPASS;
        // With blankFilePass, the FILEPASS is listed as number 0 with a zero body of its own
        // length, to match the deciphered copy.
        const QByteArray body = blank ? QByteArray(r.body.size(), '\0') : r.body;
        out += QByteArray::number(blank ? 0 : r.num) + ' ' + QByteArray::number(body.size()) + ' '
               + QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex() + '\n';
    }
    return out;
}

TCFileStream *WorkbookOf(TCFile &file)
{
    // The Workbook item is taken to be a stream; when it is missing, the test is failed and
    // nullptr is returned.
    auto *stream = static_cast<TCFileStream *>(file.Root()->FindItem("Workbook"));
    EXPECT_NE(stream, nullptr);
    return stream;
}

/// A record sequence shaped like a workbook: plain-kept records, a BOUNDSHEET, bodies
/// of many sizes, an empty body, and a header that straddles a block border.
std::vector<Record> SampleRecords(const QByteArray &filePass)
{
    std::vector<Record> records;
    // Each added body gets the next seed, so bodies differ from one another yet are the same on
    // every run.
    quint32 seed = 10;
    auto add = [&](int num, int size) { records.push_back({num, RandomBytes(size, seed++)}); };
    add(kBOF, 16);
    records.push_back({kFILEPASS, filePass});
    add(kINTERFACEHDR, 2);
    add(kWRITEACCESS, 112);
    add(kBOUNDSHEET, 14);
    add(kBOUNDSHEET, 20);
    add(kUSREXCL, 20);
    add(kFILELOCK, 30);
    add(kRRDINFO, 12);
    add(kRRDHEAD, 40);
    add(0x00FC, 0); // an empty body
    // A filler that leaves the next header at offset 1022 of its block.
    const qint64 used = Framed(records).size();
    // The filler's body starts at used + 4 and the next header follows it. Its size makes that
    // header start at 1022 mod 1024, leaving two header bytes on each side of the border. For
    // example, used = 300 gives (1022 - 304 + 1024) % 1024 = 718, and 300 + 4 + 718 = 1022.
    add(0x003C, int((1022 - (used + 4) % 1024 + 1024) % 1024));
    add(0x0203, 14);
    QRandomGenerator gen(99);
    // Sixty more records numbered 0x0200 to 0x0263; for i = 0, 7, ..., 56 a body may be up to 8223
    // bytes long, and the others stay under 300.
    for (int i = 0; i < 60; ++i)
        add(0x0200 + int(gen.bounded(100)), int(gen.bounded(i % 7 == 0 ? 8224 : 300)));
    add(kBOF, 16);
    add(0x0208, 16);
    // Two EOFs, one for each of the two BOFs written.
    add(kEOF, 0);
    add(kEOF, 0);
    return records;
}

/// The records written through TBIFFStream into a new stream, enciphered after the
/// FILEPASS when a digest is given.
QByteArray WriteThroughBIFFStream(const std::vector<Record> &records, const TMD5Digest *digest)
{
    TCFile file(cfCreateNewInMemory, QString());
    TCFileStream *stream = file.Root()->AddNewStream("Workbook");
    TBIFFStream biff(stream);
    for (const Record &r : records) {
        // The one record slot is reused: for each record in turn, the number and body are set and
        // then written.
        biff.BIFFRecord().SetRecNum(r.num);
        biff.BIFFRecord().Data().SetData(r.body);
        biff.WriteBIFFRecord();
        // Enciphering starts only after the FILEPASS itself is written, so the FILEPASS and every
        // record before it stay plain.
        if (digest && r.num == kFILEPASS)
            biff.SetBIFF8EncryptionForWrite(*digest);
    }
    // Called once after the last record, and before the stream is read back.
    biff.WriteBIFFRecordFinal();
    return ReadAll(*stream);
}

// Reads bytes as the Workbook stream of a fresh in-memory file, with the same password and
// decipher rules as ReadRecords.
std::vector<Record> ReadBytes(const QByteArray &bytes, const QString &password = {}, bool decipher = true)
{
    TCFile file(cfCreateNewInMemory, QString());
    TCFileStream *stream = file.Root()->AddNewStream("Workbook");
    stream->WriteBytes(bytes.constData(), bytes.size());
    return ReadRecords(*stream, password, decipher);
}

} // namespace

// Checks each PASSWORD record xlwt wrote into its sheets against BIFF8PasswordHash of the same
// password, converted by WideToAnsi, in sheet order.
TEST(TBIFFStreamTest, PasswordHashEqualsTheHashXlwtWrites)
{
    CFILE_REQUIRE_PYTHON_MODULE("xlwt");
    // Letters, digits, signs, Latin-1 letters (one byte in the code page) and the
    // longest allowed length.
    const QStringList passwords{QStringLiteral("a"), QStringLiteral("abc"), QStringLiteral("password"),
                                QStringLiteral("Secret123"), QStringLiteral("!@#$%^&*()"),
                                QStringLiteral("zzzzzzzzzzzzzzz"), QStringLiteral("\u00e7\u00f6\u00fc\u00c7"),
                                QStringLiteral("VelvetSweatshop"), QStringLiteral("~")};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("protected.xls"));
    QString why;
    ASSERT_TRUE(MakeXlwtWorkbook(path, 5, passwords, &why)) << why.toStdString();
    TCFile file(cfCreateFromFile, path);
    std::vector<quint16> hashes;
    // Starts at -1 so the first BOF gives 0; PASSWORD records are taken only from the substreams
    // that begin with later BOFs.
    int substream = -1;
    for (const Record &r : ReadRecords(*WorkbookOf(file))) {
        substream += r.num == kBOF;
        if (r.num == kPASSWORD && substream >= 1)
            hashes.push_back(qFromLittleEndian<quint16>(r.body.constData()));
    }
    ASSERT_EQ(hashes.size(), size_t(passwords.size()));
    for (qsizetype i = 0; i < passwords.size(); ++i)
        EXPECT_EQ(BIFF8PasswordHash(WideToAnsi(passwords[i])), hashes[size_t(i)]) << passwords[i].toStdString();
}

// A 16-character password makes each of the three helpers throw runtime_error with its exact
// message, while 15 characters are still accepted by the sheet hash.
TEST(TBIFFStreamTest, PasswordLimits)
{
    EXPECT_EQ(BIFF8PasswordHash(QByteArray()), 0xCE4B);
    const struct
    {
        std::function<void()> action;
        const char *message;
    } cases[] = {
        {[] { BIFF8PasswordHash(QByteArray(16, 'x')); }, "Sheet protection password must have 0-15 characters."},
        {[] {
             TBIFF8Block s, v, h;
             TMD5Digest d;
             MakeBIFF8Verifier(QString(16, u'x'), s, v, h, d);
         }, "File protection password must have 0-15 characters."},
        {[] {
             TBIFF8Block b{};
             TMD5Digest d;
             CheckBIFF8Password(QString(16, u'x'), b, b, b, d);
         }, "File protection password must have 0-15 characters."},
    };
    for (const auto &c : cases) {
        try {
            c.action();
            // Reached only when the action returned without throwing.
            ADD_FAILURE() << "no exception: " << c.message;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_NO_THROW(BIFF8PasswordHash(QByteArray(15, 'x')));
}

// For each password, a new verifier must open with that password and give the same key, and must
// refuse a password one character off. Where msoffcrypto-tool is installed, its verifypw must
// accept it as well.
TEST(TBIFFStreamTest, VerifiersOpenWithTheirPasswordOnlyAlsoInMsoffcrypto)
{
    const QStringList passwords{QString(), QStringLiteral("a"), QStringLiteral("secret"),
                                QStringLiteral("\u015eifre \u0130\u011f\u00fc"), QString(15, u'Z')};
    const bool oracle = HasPythonModule(QStringLiteral("msoffcrypto"));
    TBIFF8Block lastSalt{};
    for (const QString &password : passwords) {
        SCOPED_TRACE(password.toStdString());
        TBIFF8Block salt, verifier, verifierHash;
        TMD5Digest made, checked;
        MakeBIFF8Verifier(password, salt, verifier, verifierHash, made);
        // Each salt is compared only with the salt made for the previous password.
        EXPECT_NE(salt, lastSalt) << "salts must not repeat";
        lastSalt = salt;
        EXPECT_TRUE(CheckBIFF8Password(password, salt, verifier, verifierHash, checked));
        EXPECT_EQ(checked, made);
        // The wrong password keeps the length and turns the last character into '?', e.g. "secret"
        // becomes "secre?"; the empty password is tried against "x".
        const QString wrong = password.isEmpty() ? QStringLiteral("x") : password.left(password.size() - 1) + u'?';
        EXPECT_FALSE(CheckBIFF8Password(wrong, salt, verifier, verifierHash, checked));
        if (!oracle)
            continue;
        // Each block goes to the script as 32 hex digits and is turned back into bytes there by
        // bytes.fromhex.
        auto hex = [](const TBIFF8Block &b) { return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(b.data()), 16).toHex()); };
        const ProcessResult r = RunPython(
            QStringLiteral("import sys\nfrom msoffcrypto.method.rc4 import DocumentRC4\n"
                           "b = [bytes.fromhex(x) for x in sys.argv[2:5]]\n"
                           "print(DocumentRC4.verifypw(sys.argv[1], *b))"),
            {password, hex(salt), hex(verifier), hex(verifierHash)});
        EXPECT_EQ(r.out.trimmed(), QByteArray("True")) << r.err.toStdString();
    }
}

// Writes the sample records plain and enciphered through TBIFFStream and checks which bytes are
// enciphered, then reads both back. It also checks that the in-place EncryptBIFF8WorkbookStream
// over the plain bytes gives the same enciphered stream.
TEST(TBIFFStreamTest, RecordsWrittenPlainOrEncipheredReadBack)
{
    TMD5Digest digest;
    const QByteArray filePass = MakeFilePass(QStringLiteral("pw"), digest);
    const std::vector<Record> records = SampleRecords(filePass);
    const QByteArray framed = Framed(records);

    const QByteArray plain = WriteThroughBIFFStream(records, nullptr);
    EXPECT_EQ(plain, framed);
    // The plain stream still holds the FILEPASS, so it is read with deciphering off.
    EXPECT_EQ(ReadBytes(plain, QString(), false), records);

    const QByteArray enciphered = WriteThroughBIFFStream(records, &digest);
    ASSERT_EQ(enciphered.size(), framed.size()) << "the stream keeps its size";
    // Headers and the parts the format keeps plain are plain; other bodies are not.
    qint64 at = 0;
    bool afterFilePass = false;
    for (const Record &r : records) {
        SCOPED_TRACE(r.num);
        EXPECT_EQ(enciphered.mid(at, 4), framed.mid(at, 4));
        // Records up to and including the FILEPASS are plain in full; after it, only the first
        // BIFF8PlainBodyBytes bytes of each body are.
        const qint64 plainBytes = !afterFilePass ? r.body.size() : BIFF8PlainBodyBytes(r.num, r.body.size());
        EXPECT_EQ(enciphered.mid(at + 4, plainBytes), r.body.left(plainBytes));
        // Only remainders of 4 bytes or more must differ, so a short enciphered tail that equals
        // its plain bytes by chance does not fail the test.
        if (r.body.size() - plainBytes >= 4)
            EXPECT_NE(enciphered.mid(at + 4 + plainBytes, r.body.size() - plainBytes), r.body.mid(plainBytes));
        // Set after the checks, so the FILEPASS record itself is still treated as plain.
        afterFilePass = afterFilePass || r.num == kFILEPASS;
        at += 4 + r.body.size();
    }
    EXPECT_EQ(ReadBytes(enciphered, QStringLiteral("pw")), records);

    // The in-place pass over the plain stream gives the same bytes.
    TCFile file(cfCreateNewInMemory, QString());
    TCFileStream *stream = file.Root()->AddNewStream("Workbook");
    stream->WriteBytes(plain.constData(), plain.size());
    EncryptBIFF8WorkbookStream(*stream, digest);
    EXPECT_EQ(ReadAll(*stream), enciphered);
}

TEST(TBIFFStreamTest, ReadingEnds)
{
    // A 20-byte BOF record and a 4-byte empty record, 24 bytes in all, as the start of most cases
    // below.
    const QByteArray two = Framed({{kBOF, QByteArray(16, 'b')}, {0x00FC, QByteArray()}});
    struct Case
    {
        const char *what;
        QByteArray bytes;
        size_t records; // records read before the end
        bool throws;
    } cases[] = {
        {"end of data", two, 2, false},
        {"zero padding", two + QByteArray(4000, '\0'), 2, false},
        {"a header cut short", two + QByteArray("\x09\x08\x10", 3), 2, false},
        {"a body that runs past the end", two + QByteArray("\x09\x08\x10\x00" "abc", 7), 2, true},
        {"a body that runs into a short last block", QByteArray("\x09\x08\xF0\x03", 4) + QByteArray(1000, 'x'), 0, true},
        {"an empty stream", QByteArray(), 0, false},
    };
    // A header cut to 3 bytes ends reading without error. A full header whose length runs past the
    // data throws: 16 bytes wanted with 3 present, or 0x03F0 = 1008 wanted with only 1000 present.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TCFile file(cfCreateNewInMemory, QString());
        TCFileStream *stream = file.Root()->AddNewStream("Workbook");
        stream->WriteBytes(c.bytes.constData(), c.bytes.size());
        TBIFFStream biff(stream);
        biff.Reset();
        size_t read = 0;
        try {
            while (biff.ReadBIFFRecord())
                ++read;
            EXPECT_FALSE(c.throws);
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(c.throws) << e.what();
        }
        EXPECT_EQ(read, c.records);
    }
    // The empty record reads as a record with an empty body.
    const std::vector<Record> back = ReadBytes(two);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].num, 0x00FC);
    EXPECT_TRUE(back[1].body.isEmpty());
}

TEST(TBIFFStreamTest, EveryBodyReadsAsWrittenWhetherAnEarlierOneIsKeptOrNot)
{
    // Bodies that grow and shrink across blocks, so that one read into the room of
    // the last shows any byte left over from it.
    const int sizes[] = {8224, 3, 0, 1500, 8224, 1, 700, 2048, 5};
    std::vector<Record> records;
    for (size_t r = 0; r < std::size(sizes); ++r) {
        QByteArray body(sizes[r], '\0');
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = char(r * 31 + i * 7);
        records.push_back({0x0100 + int(r), body});
    }
    TCFile file(cfCreateNewInMemory, QString());
    TCFileStream *stream = file.Root()->AddNewStream("Workbook");
    const QByteArray framed = Framed(records);
    ASSERT_TRUE(stream->WriteBytes(framed.constData(), framed.size()));
    TBIFFStream biff(stream);
    biff.Reset();
    QByteArray kept; // the fourth body, held on as a reader that keeps a record does
    size_t read = 0;
    while (biff.ReadBIFFRecord()) {
        ASSERT_LT(read, records.size());
        const TBIFFRecord &r = biff.BIFFRecord();
        EXPECT_EQ(r.RecNum(), records[read].num);
        EXPECT_EQ(r.Size(), records[read].body.size());
        EXPECT_EQ(r.Data().Position(), 0);
        EXPECT_TRUE(r.Data().Data() == records[read].body) << "record " << read;
        // The copy is taken at the fourth record and checked only after all later records have
        // been read through the same reader.
        if (read == 3)
            kept = r.Data().Data();
        ++read;
    }
    EXPECT_EQ(read, records.size());
    EXPECT_TRUE(kept == records[3].body);
}

// A body of 0x10000 bytes is one more than the 16-bit length field of a header can hold, so
// writing it must throw.
TEST(TBIFFStreamTest, WritingRefusesABodyItCannotFrame)
{
    TCFile file(cfCreateNewInMemory, QString());
    TBIFFStream biff(file.Root()->AddNewStream("Workbook"));
    biff.BIFFRecord().SetRecNum(0x00FC);
    biff.BIFFRecord().Data().SetData(QByteArray(0x10000, 'x'));
    EXPECT_THROW(biff.WriteBIFFRecord(), std::runtime_error);
}

// Walks an xlwt workbook, and a LibreOffice one when soffice is found, with both the reader and
// the olefile script. Each file must have more than 100 records and identical listings.
TEST(TBIFFStreamTest, RecordWalkEqualsOlefileScriptOverXlwtAndLibreOfficeFiles)
{
    CFILE_REQUIRE_PYTHON_MODULE("olefile");
    CFILE_REQUIRE_PYTHON_MODULE("xlwt");
    QTemporaryDir dir;
    QStringList files;
    QString why;
    const QString xlwtPath = dir.filePath(QStringLiteral("xlwt.xls"));
    ASSERT_TRUE(MakeXlwtWorkbook(xlwtPath, 4000, {}, &why)) << why.toStdString();
    files << xlwtPath;
    if (!FindProgram(QStringLiteral("soffice")).isEmpty()) {
        const QString calcPath = dir.filePath(QStringLiteral("calc.xls"));
        ASSERT_TRUE(MakeLibreOfficeWorkbook(dir.path(), calcPath, 3000, QString(), &why)) << why.toStdString();
        files << calcPath;
    }
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray theirs = PythonRecordWalk(path, QString(), &why);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        TCFile file(cfCreateFromFile, path);
        const std::vector<Record> records = ReadRecords(*WorkbookOf(file));
        EXPECT_GT(records.size(), 100u);
        EXPECT_EQ(OurRecordWalk(records, false), theirs);
    }
    // Marks the run as skipped after the walk when soffice was not found, so that the partial
    // coverage shows.
    if (files.size() < 2)
        GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed; only xlwt's file was walked";
}

// Adds a FILEPASS to an xlwt workbook, enciphers it in place, and reads it back with the password.
// msoffcrypto-tool's decryption must then list the same records.
TEST(TBIFFStreamTest, XlwtWorkbookWeEncipherIsDecipheredByMsoffcrypto)
{
    CFILE_REQUIRE_PYTHON_MODULE("olefile");
    CFILE_REQUIRE_PYTHON_MODULE("xlwt");
    CFILE_REQUIRE_PYTHON_MODULE("msoffcrypto");
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("plain.xls"));
    QString why;
    ASSERT_TRUE(MakeXlwtWorkbook(source, 3000, {}, &why)) << why.toStdString();

    // The plain stream with a FILEPASS after the first BOF, as the writer makes it.
    const QString password = QStringLiteral("g\u00fcvenli \u015eifre");
    TMD5Digest digest;
    std::vector<Record> records;
    {
        TCFile plain(cfCreateFromFile, source);
        records = ReadRecords(*WorkbookOf(plain));
    }
    ASSERT_EQ(records.front().num, kBOF);
    // The FILEPASS goes right after the first BOF; digest receives the key that enciphers the
    // records after it.
    records.insert(records.begin() + 1, Record{kFILEPASS, MakeFilePass(password, digest)});
    const QByteArray stream = Framed(records);

    const QString target = dir.filePath(QStringLiteral("encrypted.xls"));
    {
        TCFile file(cfCreateNew, target);
        TCFileStream *workbook = file.Root()->AddNewStream("Workbook");
        ASSERT_TRUE(workbook->WriteBytes(stream.constData(), stream.size()));
        // Enciphers the records after the FILEPASS in place; Close comes before the file is
        // reopened below.
        EncryptBIFF8WorkbookStream(*workbook, digest);
        file.Close();
    }
    {
        TCFile file(cfCreateFromFile, target);
        // The stored bytes must differ from the plain image, yet read back with the password to
        // the same records.
        EXPECT_NE(ReadAll(*WorkbookOf(file)), stream);
        EXPECT_EQ(ReadRecords(*WorkbookOf(file), password), records);
    }
    const QByteArray theirs = PythonRecordWalk(target, password, &why);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    // msoffcrypto-tool lists the FILEPASS blanked, so our side is printed with blankFilePass.
    EXPECT_EQ(theirs, OurRecordWalk(records, true));
}

// Reads a LibreOffice workbook saved with a password. The FILEPASS must be the second record, and
// the deciphered records must list the same as msoffcrypto-tool's decryption.
TEST(TBIFFStreamTest, LibreOfficeEncryptedWorkbookIsDeciphered)
{
    CFILE_REQUIRE_PYTHON_MODULE("olefile");
    CFILE_REQUIRE_PYTHON_MODULE("msoffcrypto");
    if (FindProgram(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("calc-secret.xls"));
    const QString password = QStringLiteral("calc secret");
    QString why;
    ASSERT_TRUE(MakeLibreOfficeWorkbook(dir.path(), path, 3000, password, &why)) << why.toStdString();
    TCFile file(cfCreateFromFile, path);
    const std::vector<Record> records = ReadRecords(*WorkbookOf(file), password);
    ASSERT_GT(records.size(), 100u);
    ASSERT_EQ(records[1].num, kFILEPASS);
    const QByteArray theirs = PythonRecordWalk(path, password, &why);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    EXPECT_EQ(OurRecordWalk(records, true), theirs);
}
