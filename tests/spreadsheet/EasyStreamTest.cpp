/*
 * Checks the in-memory byte stream and the record-body reader built on the same kind of data. The
 * stream reads and writes little-endian values at a movable position; its reads fail without
 * touching the output or the position; writing past the end pads with zeros; Overwrite replaces
 * the whole content; and file saving and loading round-trip. The body reader throws EXLSError
 * carrying the code it was constructed with whenever a read, skip or seek would leave the body,
 * and it decodes BIFF strings.
 */
#include "EasyStream.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

TEST(TEasyStream, WritesAndReadsLittleEndianValues)
{
    TEasyStream stream;
    EXPECT_EQ(stream.WriteByte(0xAB), 1);
    EXPECT_EQ(stream.WriteWord(0x1234), 2);
    EXPECT_EQ(stream.WriteDWord(0xDEADBEEF), 4);
    EXPECT_EQ(stream.WriteBytes(QByteArray("xyz")), 3);
    // The bytes show little-endian order: ab, then 3412 for 0x1234, efbeadde for 0xDEADBEEF, then
    // the raw text.
    EXPECT_EQ(stream.Data().toHex(), QByteArray("ab3412efbeadde78797a"));

    stream.SetPosition(0);
    quint8 b = 0;
    quint16 w = 0;
    quint32 d = 0;
    QByteArray s;
    ASSERT_TRUE(stream.ReadByte(b));
    ASSERT_TRUE(stream.ReadWord(w));
    ASSERT_TRUE(stream.ReadDWord(d));
    ASSERT_TRUE(stream.ReadString(s, 3));
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(d, 0xDEADBEEFu);
    EXPECT_EQ(s, QByteArray("xyz"));
    EXPECT_EQ(stream.ReadableSize(), 0);

    // Offset 3 is where the DWord starts (one byte plus one word), so ReadInt rereads the same
    // four bytes as a signed value.
    stream.SetPosition(3);
    qint32 i = 0;
    ASSERT_TRUE(stream.ReadInt(i));
    EXPECT_EQ(i, qint32(0xDEADBEEF));
}

TEST(TEasyStream, ShortReadsAnswerFalseAndReadNothing)
{
    // At position 1 only one byte is left, so every multi-byte read must fail and leave both its
    // target and the position as they were.
    TEasyStream stream(QByteArray::fromHex("0102"));
    stream.SetPosition(1);
    quint16 w = 7;
    quint32 d = 7;
    qint32 i = 7;
    QByteArray s = "kept";
    char buffer[4] = {};
    EXPECT_FALSE(stream.ReadWord(w));
    EXPECT_FALSE(stream.ReadDWord(d));
    EXPECT_FALSE(stream.ReadInt(i));
    EXPECT_FALSE(stream.ReadBytes(buffer, 2));
    EXPECT_FALSE(stream.ReadString(s, 2));
    // A negative length fails as well instead of reading backwards.
    EXPECT_FALSE(stream.ReadString(s, -1));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(s, QByteArray("kept"));
    EXPECT_EQ(stream.Position(), 1);
    quint8 b = 0;
    EXPECT_TRUE(stream.ReadByte(b));
    EXPECT_EQ(b, 2);
    EXPECT_FALSE(stream.ReadByte(b));
}

TEST(TEasyStream, SkipStaysInsideTheData)
{
    TEasyStream stream(QByteArray(10, 'x'));
    EXPECT_TRUE(stream.SkipBytes(10));
    EXPECT_EQ(stream.ReadableSize(), 0);
    EXPECT_FALSE(stream.SkipBytes(1));
    EXPECT_EQ(stream.Position(), 10);
    // Negative skips move back: 10 - 4 = 6, while 6 - 7 = -1 would leave the data, so it fails and
    // the position stays at 6.
    EXPECT_TRUE(stream.SkipBytes(-4));
    EXPECT_EQ(stream.Position(), 6);
    EXPECT_FALSE(stream.SkipBytes(-7));
    EXPECT_EQ(stream.Position(), 6);
}

TEST(TEasyStream, WritingPastTheEndFillsTheGapWithZeros)
{
    TEasyStream stream;
    // A position past the end gives a readable size of 0, not a negative one.
    stream.SetPosition(3);
    EXPECT_EQ(stream.ReadableSize(), 0);
    stream.WriteByte(0x7F);
    EXPECT_EQ(stream.Data().toHex(), QByteArray("0000007f"));
    stream.SetPosition(1);
    stream.WriteWord(0xFFFF); // overwrites in place
    EXPECT_EQ(stream.Data().toHex(), QByteArray("00ffff7f"));
    // Shrinking below the position pulls the position back to the new end.
    stream.SetSize(2);
    EXPECT_EQ(stream.Position(), 2);
    EXPECT_EQ(stream.Size(), 2);
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
}

// Overwrite(n) drops the old content, returns room for max(n, 0) bytes and rewinds to 0; a copy
// taken earlier through Data() must keep its own bytes.
TEST(TEasyStream, OverwriteGivesRoomOfTheSizeAndLeavesCopiesHeldElsewhereAlone)
{
    TEasyStream stream(QByteArray("first body"));
    stream.SetPosition(3);
    const QByteArray kept = stream.Data();
    struct Case
    {
        qint64 size;
        char fill;
    } cases[] = {{4, 'a'}, {300, 'b'}, {0, 'c'}, {7, 'd'}, {-5, 'e'}, {300, 'f'}};
    for (const Case &c : cases) {
        const qint64 size = std::max<qint64>(c.size, 0);
        char *bytes = stream.Overwrite(c.size);
        if (size > 0)
            std::memset(bytes, c.fill, size_t(size));
        EXPECT_EQ(stream.Data(), QByteArray(size, c.fill)) << c.size;
        EXPECT_EQ(stream.Size(), size);
        EXPECT_EQ(stream.Position(), 0);
        const QByteArray copy = stream.Data(); // held while the next size comes in
        // Two calls with the same size in a row must still give writable room, and the second
        // one's bytes are what remain.
        stream.Overwrite(3);
        std::memcpy(stream.Overwrite(3), "xyz", 3);
        EXPECT_EQ(copy, QByteArray(size, c.fill)) << c.size;
        EXPECT_EQ(stream.Data(), QByteArray("xyz"));
    }
    EXPECT_EQ(kept, QByteArray("first body"));
}

TEST(TEasyStream, SavesAndLoadsFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("image.bin"));
    // The length is given explicitly because the literal contains a NUL byte.
    TEasyStream out(QByteArray("\x00\x01\xff data", 8));
    ASSERT_TRUE(out.SaveToFile(fileName));
    TEasyStream in;
    in.WriteByte(1);
    // Loading replaces the byte written earlier and rewinds; a failed load leaves the loaded data
    // in place.
    ASSERT_TRUE(in.LoadFromFile(fileName));
    EXPECT_EQ(in.Data(), out.Data());
    EXPECT_EQ(in.Position(), 0);
    EXPECT_FALSE(in.LoadFromFile(dir.filePath(QStringLiteral("missing.bin"))));
    EXPECT_EQ(in.Data(), out.Data());
}

TEST(TBodyReader, ThrowsItsCodeWhenTheBodyEnds)
{
    // The code given here, not a fixed one, is the code each thrown error carries.
    TBodyReader reader(QByteArray::fromHex("0102030405"), EXLS_INVALIDHLINK);
    EXPECT_EQ(reader.Byte(), 1);
    EXPECT_EQ(reader.Word(), 0x0302);
    try {
        reader.DWord();
        FAIL() << "read past the end";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_INVALIDHLINK);
    }
    // The failed DWord consumed nothing, so the position stays at 3 (one byte plus one word).
    EXPECT_EQ(reader.Position(), 3);
    EXPECT_THROW(reader.Skip(3), EXLSError);
    EXPECT_THROW(reader.Skip(-1), EXLSError);
    EXPECT_THROW(reader.Bytes(-1), EXLSError);
    // Seeking to the size (5) is allowed and lands at the end; one byte beyond it throws.
    EXPECT_THROW(reader.Seek(6), EXLSError);
    reader.Seek(5);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(TBodyReader, ReadsBIFFStrings)
{
    // The data holds a two-character string stored with 16-bit characters, then three 8-bit
    // characters, then a single byte, which is too little for the last BIFFString call.
    TBodyReader reader(QByteArray::fromHex("0200015f016100" "00616263" "01"), EXLS_INVALIDLINKTABLE);
    EXPECT_EQ(reader.BIFFString(2), QStringLiteral("şa"));
    EXPECT_EQ(reader.BIFFCharacters(3), QStringLiteral("abc"));
    EXPECT_THROW(reader.BIFFString(1), EXLSError);
    // After the flag byte only three bytes remain, one short of the four that two 16-bit
    // characters need.
    TBodyReader cut(QByteArray::fromHex("01410000"), EXLS_INVALIDLINKTABLE);
    EXPECT_THROW(cut.BIFFCharacters(2), EXLSError);
}

} // namespace
