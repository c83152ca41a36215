// Writes the small seed files of the fuzz corpus into the folder given:
//   MakeSeeds tests/spreadsheet/fuzz/corpus

#include "TBIFFStream.h"
#include "TCFile.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <cstdio>
#include <functional>

namespace {

// Writes a 4-byte header of the record number and the body size, both 16-bit little-endian. The
// size is cast to 16 bits, so a body must stay under 65536 bytes.
QByteArray Record(int num, const QByteArray &body)
{
    char header[4];
    qToLittleEndian<quint16>(quint16(num), header);
    qToLittleEndian<quint16>(quint16(body.size()), header + 2);
    return QByteArray(header, 4) + body;
}

// Two groups of records, each starting with 0x0809 and ending with 0x000A, followed by eight zero
// bytes.
QByteArray PlainWorkbook()
{
    return Record(0x0809, QByteArray(16, '\x06')) + Record(0x00E1, QByteArray(2, '\0'))
           + Record(0x0085, QByteArray("\x40\x00\x00\x00\x00\x00\x06\x00Sheet1", 14))
           + Record(0x00FC, QByteArray()) + Record(0x000A, QByteArray())
           + Record(0x0809, QByteArray(16, '\x10')) + Record(0x0203, QByteArray(14, '\x01'))
           + Record(0x000A, QByteArray()) + QByteArray(8, '\0');
}

// A sheet holding an embedded chart's substream (with cells of its own) and a
// drawing record cut short: what the reader leaves out without failing.
QByteArray WorkbookWithChartAndCutDrawing()
{
    // A 14-byte cell body: six zero bytes, then eight 0x40 bytes.
    const QByteArray number = QByteArray("\x00\x00\x00\x00\x00\x00", 6) + QByteArray(8, '\x40');
    const QByteArray cutDrawing = QByteArray("\x0F\x00\x02\xF0\x40\x00\x00\x00", 8)
                                  + QByteArray("\x00\x00\x10\xF0\x12\x00\x00\x00\x02\x00", 10);
    // A second 0x0809 … 0x000A group is nested inside the sheet's group, and each group has its
    // own cell record.
    return Record(0x0809, QByteArray(16, '\x06')) + Record(0x00E1, QByteArray(2, '\0'))
           + Record(0x0085, QByteArray("\x40\x00\x00\x00\x00\x00\x06\x00Sheet1", 14))
           + Record(0x000A, QByteArray())
           + Record(0x0809, QByteArray("\x00\x06\x10\x00", 4) + QByteArray(12, '\0'))
           + Record(0x0203, number) + Record(0x00EC, cutDrawing)
           + Record(0x0809, QByteArray("\x00\x06\x20\x00", 4) + QByteArray(12, '\0'))
           + Record(0x0203, number) + Record(0x000A, QByteArray())
           + Record(0x000A, QByteArray()) + QByteArray(8, '\0');
}

// The 0x002F body is a 6-byte header plus salt, verifier and hash at 16 bytes each, 54 bytes in
// all. That matches the offsets 6, 22 and 38 the fuzz target reads. It is inserted at offset 20,
// right after the first record (4-byte header + 16-byte body). The stream is then encrypted in
// place and read back whole.
QByteArray EncryptedWorkbook()
{
    TBIFF8Block salt, verifier, hash;
    TMD5Digest digest;
    MakeBIFF8Verifier(QStringLiteral("VelvetSweatshop"), salt, verifier, hash, digest);
    QByteArray filePass("\x01\x00\x01\x00\x01\x00", 6);
    for (const auto *block : {&salt, &verifier, &hash})
        filePass.append(reinterpret_cast<const char *>(block->data()), 16);
    QByteArray stream = PlainWorkbook();
    stream.insert(20, Record(0x002F, filePass));
    TCFile file(cfCreateNewInMemory, QString());
    TCFileStream *s = file.Root()->AddNewStream("Workbook");
    s->WriteBytes(stream.constData(), stream.size());
    EncryptBIFF8WorkbookStream(*s, digest);
    s->SetPosition(0);
    QByteArray out(s->Size(), '\0');
    s->Read(out.data(), out.size());
    return out;
}

// The callback fills the root storage of a new in-memory file, and the whole file is saved into a
// byte array.
QByteArray CompoundFile(const std::function<void(TCFileStorage &)> &fill)
{
    TCFile file(cfCreateNewInMemory, QString());
    fill(*file.Root());
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    file.SaveLockBytesToStream(buffer);
    return out;
}

} // namespace

// Exit code 64 on wrong usage and 1 on a failed write. The seeds cover an empty root, a plain, an
// encrypted and a nested workbook, a 5000-byte stream, and two bare workbook streams.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 64;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QByteArray plain = PlainWorkbook();
    const QByteArray encrypted = EncryptedWorkbook();
    const QByteArray chart = WorkbookWithChartAndCutDrawing();
    const std::pair<const char *, QByteArray> seeds[] = {
        {"empty-root.cfb", CompoundFile([](TCFileStorage &) {})},
        {"plain-workbook.cfb", CompoundFile([&](TCFileStorage &r) {
             r.AddNewStream("Workbook")->WriteBytes(plain.constData(), plain.size());
         })},
        {"encrypted-workbook.cfb", CompoundFile([&](TCFileStorage &r) {
             r.AddNewStream("Workbook")->WriteBytes(encrypted.constData(), encrypted.size());
         })},
        {"nested-and-big.cfb", CompoundFile([](TCFileStorage &r) {
             const QByteArray big(5000, 'b');
             r.AddNewStream("Big")->WriteBytes(big.constData(), big.size());
             TCFileStorage *sub = r.AddNewStorage("Sub");
             sub->AddNewStream("Small")->WriteBytes("small", 5);
             sub->AddNewStorage("Inner")->AddNewStream("x")->WriteBytes("x", 1);
         })},
        {"chart-and-cut-drawing.cfb", CompoundFile([&](TCFileStorage &r) {
             r.AddNewStream("Workbook")->WriteBytes(chart.constData(), chart.size());
         })},
        {"plain-workbook.biff", plain},
        {"encrypted-workbook.biff", encrypted},
    };
    // Each seed is written under its name in the folder given; a short write counts as a failure.
    for (const auto &[name, bytes] : seeds) {
        QFile f(folder + u'/' + QString::fromLatin1(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "can't write %s\n", name);
            return 1;
        }
    }
    return 0;
}
