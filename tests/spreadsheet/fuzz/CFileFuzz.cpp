// libFuzzer target: any bytes, taken both as a compound file (every storage listed,
// every stream read and walked as BIFF records) and as a bare workbook stream.

#include "TBIFFStream.h"
#include "TCFile.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

// Reads at most 100000 records, which bounds the work done on looping input. A 0x002F record of at
// least 54 bytes holds three 16-byte blocks at offsets 6, 22 and 38, and 38 + 16 = 54 keeps the
// last copy in range. The digest derived from them with a fixed password switches on decryption
// for the records that follow.
void WalkRecords(TCFileStream &stream)
{
    TBIFFStream biff(&stream);
    biff.Reset();
    int records = 0;
    while (biff.ReadBIFFRecord() && ++records < 100000) {
        TBIFFRecord &r = biff.BIFFRecord();
        if (r.RecNum() == 0x002F && r.Size() >= 54) {
            const QByteArray &body = r.Data().Data();
            TBIFF8Block salt, verifier, hash;
            std::memcpy(salt.data(), body.constData() + 6, 16);
            std::memcpy(verifier.data(), body.constData() + 22, 16);
            std::memcpy(hash.data(), body.constData() + 38, 16);
            TMD5Digest digest;
            CheckBIFF8Password(QStringLiteral("VelvetSweatshop"), salt, verifier, hash, digest);
            biff.SetBIFF8Encryption(digest);
        }
    }
}

// Recurses into every storage, looks each item up again by its name, and reads every stream whole.
// A short read stops the run with a trap.
void Visit(TCFileStorage &storage)
{
    for (int i = 0; i < storage.Count(); ++i) {
        TCFileItem *item = storage.Items(i);
        storage.FindItem(item->Name());
        if (item->IsStorage()) {
            Visit(*static_cast<TCFileStorage *>(item));
            continue;
        }
        auto &stream = *static_cast<TCFileStream *>(item);
        QByteArray bytes(stream.Size(), '\0');
        stream.SetPosition(0);
        if (stream.Read(bytes.data(), bytes.size()) != bytes.size())
            __builtin_trap();
        WalkRecords(stream);
    }
}

} // namespace

// The same bytes are tried twice. First they are opened as a compound file. Then they are placed
// as the "Workbook" stream of a new in-memory file, so record walking is fuzzed even when the file
// header is invalid.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const auto file = TCFile::CreateFromStream(buffer);
        Visit(*file->Root());
    } catch (const std::runtime_error &) {
        // ECFileError and the record stream's errors are the expected answers.
    }
    try {
        TCFile file(cfCreateNewInMemory, QString());
        TCFileStream *stream = file.Root()->AddNewStream("Workbook");
        stream->WriteBytes(bytes.constData(), bytes.size());
        WalkRecords(*stream);
    } catch (const std::runtime_error &) {
    }
    return 0;
}
