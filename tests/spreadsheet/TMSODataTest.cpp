/*
 * Checks TMSOData, which collects pictures and shapes (placed images and cell comments) per sheet,
 * gives them identifiers, writes them as a workbook drawing group plus each sheet's BIFF records,
 * and reads such records back. Writing goes AddBLIPData, then AddShapeImage or AddShapeComment,
 * then PrepareWriteMSOData before WriteMSODataGlobal or WriteMSODataSheet. Reading feeds the
 * drawing group first, then the sheet records, then DeleteUnconfirmedShapes drops shapes whose
 * records did not confirm them. Local helpers build OfficeArt records (an 8-byte header and data)
 * and BIFF bodies by hand, so tests can check written bytes at fixed offsets and feed crafted, cut
 * or inconsistent input. Further groups cover picture type detection, saving a stored picture to a
 * file, pixel and anchor-fraction conversion, and round trips through LibreOffice and the Python
 * xlwt and xlrd modules.
 */
#include "TMSOData.h"

#include "BiffTestBytes.h"
#include "DrawingTestSupport.h"
#include "TBIFFStream.h"
#include "TCFile.h"
#include "XLSError.h"
#include "XLSStrings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <set>

using namespace drawingtest;
using bifftest::DWord;
using bifftest::Word;

namespace {

/// An OfficeArt record: header and data.
QByteArray Art(quint16 versionInstance, quint16 type, const QByteArray &data)
{
    // The header is the version/instance word, the record type and the data length as a 32-bit
    // count. Callers put the version in the low four bits of the first word and the instance above
    // it, as ShapeBody does with shapeType << 4 | 2. The length is taken from data, so a record
    // agrees with itself unless a caller appends bytes after it, which some refusal cases do to
    // make lengths disagree.
    return Word(versionInstance) + Word(type) + DWord(quint32(data.size())) + data;
}

// The first word 0x000F is version nibble 0xF with instance 0. The length covers every child's
// header and data, so nested ContainerOf calls give lengths that add up level by level.
QByteArray ContainerOf(quint16 type, const QByteArray &children)
{
    return Art(0x000F, type, children);
}

// Every caller here has already called PrepareWriteMSOData on data, so identifiers and clusters
// are assigned before the group is written.
QByteArray WriteGlobal(const TMSOData &data)
{
    TEasyStream stream;
    data.WriteMSODataGlobal(stream);
    return stream.Data();
}

// Returns one sheet's MSODRAWING, OBJ, TXO, CONTINUE and NOTE records as full BIFF records,
// headers included, which SplitRecords takes apart again. Data with no shapes at all gives an
// empty result.
QByteArray WriteSheet(const TMSOData &data, qint32 sheet)
{
    TEasyStream stream;
    data.WriteMSODataSheet(stream, sheet);
    return stream.Data();
}

/// The records of a body (an MSODRAWING, OBJ, TXO, NOTE) under their BIFF header.
QByteArray RecordOf(quint16 number, const QByteArray &body)
{
    // The length field is a single 16-bit word, which is why WithDrawings cuts the drawing group
    // into pieces of at most 8224 bytes before wrapping them.
    return Word(number) + Word(quint16(body.size())) + body;
}

/// Reads the written drawing group and sheets back into a fresh drawing data.
void ReadBack(const TMSOData &written, TMSOData &read, qint32 sheets)
{
    // Reads the group once, then sheets 0 to sheets - 1 in order, each from that sheet's own
    // written records split back into BIFF records, so every shape keeps its sheet index.
    TEasyStream group(WriteGlobal(written));
    read.AddMSODrawingGroupData(group);
    for (qint32 sheet = 0; sheet < sheets; ++sheet)
        FeedSheetRecords(read, SplitRecords(WriteSheet(written, sheet)), sheet);
}

QString TempPath(const QTemporaryDir &dir, const char *name)
{
    return dir.filePath(QString::fromLatin1(name));
}

void AddComment(TMSOData &data, qint32 sheet, qint32 row, qint32 column, const QString &text,
                const QByteArray &runs = {})
{
    // Adds a comment on cell (row, column) by author Ann, with optional runs. The eight trailing
    // numbers come from the cell: column + 1, row, column + 3 and row + 4, each followed by an
    // offset of 0. For cell (4, 4) that gives 5, 4, 7 and 8.
    data.AddShapeComment(sheet, row, column, text, QStringLiteral("Ann"), runs, column + 1, 0, row, 0, column + 3,
                         0, row + 4, 0);
}

void ExpectInvalidDrawing(const std::function<void()> &action)
{
    // Passes only if action throws EXLSError with code EXLS_INVALIDDRAWING and the fixed
    // drawing-stream message. Returning normally is a failure, and any other exception type is not
    // caught here.
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_INVALIDDRAWING);
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid data. Error in drawing stream."));
    }
}

} // namespace

// --- picture types ------------------------------------------------------------------------

TEST(DetectBLIPType, TellsPicturesByTheirFirstBytes)
{
    // Each case pairs leading bytes with the expected picture type. A metafile marker is eight
    // 0xFF bytes, a marker byte and 0xFF, ten bytes in all. Of the markers tried, 0x02 and 0x03
    // are recognised and 0x05 is not. The labelled Exif JPEG and the GIF give msoblipERROR, and
    // the last case shows that input shorter than ten bytes is refused even when it starts like a
    // bitmap.
    const struct
    {
        const char *what;
        QByteArray bytes;
        quint8 type;
    } cases[] = {
        {"EMF marker", QByteArray(8, char(0xFF)) + QByteArray("\x02\xFF", 2), msoblipEMF},
        {"WMF marker", QByteArray(8, char(0xFF)) + QByteArray("\x03\xFF", 2), msoblipWMF},
        {"PNG", MakePicture("PNG", 4, 4), msoblipPNG},
        {"JPEG with JFIF", MakePicture("JPG", 4, 4), msoblipJPEG},
        {"BMP", MakePicture("BMP", 4, 4), msoblipDIB},
        {"Exif JPEG", QByteArray::fromHex("FFD8FFE1001845786966000049492A00"), msoblipERROR},
        {"other marker byte", QByteArray(8, char(0xFF)) + QByteArray("\x05\xFF", 2), msoblipERROR},
        {"GIF", QByteArray("GIF89a\x01\x00\x01\x00", 10), msoblipERROR},
        {"fewer than 10 bytes", QByteArray("BM\x10\x00", 4), msoblipERROR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DetectBLIPType(c.bytes), c.type);
    }
}

// --- adding pictures ----------------------------------------------------------------------

TEST(TMSOData, AddsPicturesInStoredFormWithTheirSize)
{
    QTemporaryDir dir;
    // storedFrom is the offset in the file where the stored bytes begin: 0 for PNG and JPEG, which
    // are kept whole, and 14 for BMP, the length of its file header.
    const struct
    {
        const char *format;
        int width;
        int height;
        quint8 type;
        qsizetype storedFrom; // the stored form drops a BMP's file header
    } cases[] = {
        {"PNG", 37, 21, msoblipPNG, 0},
        {"JPG", 50, 30, msoblipJPEG, 0},
        {"BMP", 19, 11, msoblipDIB, 14},
    };
    TMSOData data;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        const QByteArray picture = MakePicture(c.format, c.width, c.height);
        const QString path = dir.filePath(QStringLiteral("picture.") + QLatin1String(c.format));
        ASSERT_TRUE(cfiletest::WriteFileBytes(path, picture));
        // fileId starts at -2 so the checks see AddBLIPData overwrite it. width and height start
        // at 0 and receive the picture's pixel size.
        qint32 fileId = -2, width = 0, height = 0;
        data.AddBLIPData(path, nullptr, fileId, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Besides the image data, the stored entry keeps the file name it came from and the
        // original width in pixels.
        const TMSOBLIP &blip = data.BLIPs(fileId);
        EXPECT_EQ(blip.BLIPType, c.type);
        EXPECT_EQ(blip.ImageData().Data(), picture.mid(c.storedFrom));
        EXPECT_EQ(blip.FileName, path);
        EXPECT_EQ(blip.OriginalWidthPx, c.width);

        // a stream of the same bytes, taken from its start, finds the stored picture
        TEasyStream stream(picture);
        stream.SetPosition(5);
        qint32 streamId = -2;
        // width and height are reset so the values checked below must come from this call, even
        // though it stores nothing new and only finds the existing entry.
        width = height = 0;
        data.AddBLIPData(QString(), &stream, streamId, width, height);
        EXPECT_EQ(streamId, fileId);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    // Three formats, each added once by file and once by stream, leave three entries, one per
    // distinct picture.
    EXPECT_EQ(data.BLIPCount(), 3);
}

TEST(TMSOData, TakesAJpegSizeFromItsFrameHeaderOnly)
{
    const QByteArray jpeg = MakePicture("JPG", 50, 30);
    // The generated JPEG must have its APP0 segment marker at offset 2, because the splice point
    // below is computed from that segment's length.
    ASSERT_EQ(jpeg.mid(2, 2), QByteArray("\xFF\xE0", 2));
    // The segment length at offset 4 is big-endian and counts its own two bytes, so 4 plus that
    // length is the offset just past APP0, where the extra segments are spliced in.
    const qsizetype afterApp0 = 4 + qFromBigEndian<quint16>(jpeg.constData() + 4);
    // a comment holding frame-header bytes and a table segment (FF C4) before the frame
    const QByteArray comment = QByteArray::fromHex("FFFE000BFFC000110800050007");
    const QByteArray table = QByteArray::fromHex("FFC40006FFC00001");
    // The real frame header still follows the inserted segments. The size must come from walking
    // segment lengths up to it, not from the first matching byte pair, which lies inside the
    // comment.
    const QByteArray crafted = jpeg.left(afterApp0) + comment + table + jpeg.mid(afterApp0);
    TMSOData data;
    TEasyStream stream(crafted);
    qint32 id = 0, width = 0, height = 0;
    data.AddBLIPData(QString(), &stream, id, width, height);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 30);
    // The picture is stored exactly as given, inserted segments included. Only the size is parsed
    // from it.
    EXPECT_EQ(data.BLIPs(id).ImageData().Data(), crafted);
}

TEST(TMSOData, RefusesPicturesItCannotTake)
{
    // A shared prefix for the two JPEG cases, which differ only in what follows it, as their
    // labels state.
    const QByteArray jfifHeader = QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000");
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"random bytes", cfiletest::RandomBytes(64, 7), "Unsupported image file format"},
        {"an Exif JPEG", QByteArray::fromHex("FFD8FFE1001845786966000049492A00") + QByteArray(40, '\0'),
         "Unsupported image file format"},
        {"a JPEG without a frame header", jfifHeader + QByteArray::fromHex("FFD9"), "Invalid JPEG file format"},
        {"a JPEG cut inside its frame header", jfifHeader + QByteArray::fromHex("FFC00011"),
         "Invalid JPEG file format"},
        {"a PNG cut before its size", MakePicture("PNG", 5, 5).left(16), "Unsupported image file format"},
        {"an empty stream", QByteArray(), "Unsupported image file format"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMSOData data;
        TEasyStream stream(c.bytes);
        // id, width and height start at 5 so the checks after each case show that a refusal resets
        // id to -1 and width to 0 rather than leaving them untouched.
        qint32 id = 5, width = 5, height = 5;
        try {
            data.AddBLIPData(QString(), &stream, id, width, height);
            ADD_FAILURE() << "accepted";
        } catch (const EXLSError &) {
            ADD_FAILURE() << "a drawing error";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // A refused picture leaves no entry in the store.
        EXPECT_EQ(data.BLIPCount(), 0);
        EXPECT_EQ(id, -1);
        EXPECT_EQ(width, 0);
    }
    TMSOData data;
    qint32 id = 0, width = 0, height = 0;
    // A path that cannot be opened also throws std::runtime_error. Its message is not checked.
    EXPECT_THROW(data.AddBLIPData(QStringLiteral("/nonexistent/picture.png"), nullptr, id, width, height),
                 std::runtime_error);
}

TEST(TMSOData, StoresTheSamePictureOnceAndCountsItsUses)
{
    QTemporaryDir dir;
    const QString path = TempPath(dir, "a.png");
    ASSERT_TRUE(cfiletest::WriteFileBytes(path, MakePicture("PNG", 8, 8, 1)));
    TMSOData data;
    qint32 first = 0, second = 0, third = 0, fourth = 0, width = 0, height = 0;
    data.AddBLIPData(path, nullptr, first, width, height);
    data.AddBLIPData(path, nullptr, second, width, height);
    // same and again hold identical bytes. other has the same 9 by 9 size but differs in
    // MakePicture's last argument and is expected to be stored separately, so equal size alone
    // does not make two pictures one.
    TEasyStream same(MakePicture("PNG", 9, 9, 2));
    TEasyStream again(same.Data());
    TEasyStream other(MakePicture("PNG", 9, 9, 3));
    data.AddBLIPData(QString(), &same, third, width, height);
    data.AddBLIPData(QString(), &again, fourth, width, height);
    // Repeated adds of one file, or of equal bytes, return the same id, and the duplicate add
    // still reports the picture's width of 9.
    EXPECT_EQ(first, second);
    EXPECT_EQ(third, fourth);
    EXPECT_EQ(width, 9);
    data.AddBLIPData(QString(), &other, fourth, width, height);
    // Three distinct pictures remain: the 8 by 8 file, the shared 9 by 9 bytes and the other 9 by
    // 9 bytes.
    EXPECT_EQ(data.BLIPCount(), 3);
    data.AddShapeImage(0, first, 0, 0, 0, 0, 2, 0, 2, 0);
    data.AddShapeImage(1, second, 0, 0, 0, 0, 2, 0, 2, 0);
    // RefCount counts AddShapeImage placements, across sheets too. first was placed on sheet 0,
    // and again on sheet 1 through second, which is the same id. AddBLIPData alone does not count,
    // as the unplaced third shows with 0.
    EXPECT_EQ(data.BLIPs(first).RefCount, 2);
    EXPECT_EQ(data.BLIPs(third).RefCount, 0);
}

// --- numbering and the drawing group --------------------------------------------------------

TEST(TMSOData, NumbersShapesInIdentifierBlocksPerDrawing)
{
    TMSOData data;
    TEasyStream png(MakePicture("PNG", 4, 4));
    qint32 id = 0, width = 0, height = 0;
    data.AddBLIPData(QString(), &png, id, width, height);
    data.AddShapeImage(0, id, 0, 0, 0, 0, 1, 0, 1, 0);
    data.AddShapeImage(0, id, 2, 0, 2, 0, 3, 0, 3, 0);
    AddComment(data, 2, 4, 4, QStringLiteral("note"));
    // The identifiers and object numbers checked below are read only after this call.
    data.PrepareWriteMSOData();

    // sheet 1 has no drawing: sheet 2's block follows sheet 0's directly
    EXPECT_EQ(data.Shapes(0).SPID, 1025);
    // Each drawing gets a block of 1024 identifiers whose first goes to the sheet's group shape.
    // Sheet 0 gets block 1: 1024 for its group shape, 1025 and 1026 for the pictures. Sheet 2 gets
    // block 2, so its comment is 2 * 1024 + 1 = 2049. ObjectID instead starts again at 1 on every
    // sheet.
    EXPECT_EQ(data.Shapes(1).SPID, 1026);
    EXPECT_EQ(data.Shapes(2).SPID, 2049);
    EXPECT_EQ(data.Shapes(0).ObjectID, 1);
    EXPECT_EQ(data.Shapes(1).ObjectID, 2);
    EXPECT_EQ(data.Shapes(2).ObjectID, 1);
    const TMSOShapeMap &map = data.ShapeMap();
    EXPECT_EQ(map.MaxSPID(), 2049);
    EXPECT_EQ(map.MaxSheetIndex(), 2);
    // There are two clusters. Sheet 0's uses 3 identifiers (group shape plus two pictures) and
    // sheet 2's uses 2. Here a cluster's DrawingID equals the sheet index plus one (1 and 3), not
    // the block's position.
    EXPECT_EQ(map.ClustersCount(), 2);
    ASSERT_EQ(map.IdClusters().size(), 2);
    EXPECT_EQ(map.IdClusters()[0].DrawingID, 1);
    EXPECT_EQ(map.IdClusters()[0].IdsUsed, 3);
    EXPECT_EQ(map.IdClusters()[1].DrawingID, 3);
    EXPECT_EQ(map.IdClusters()[1].IdsUsed, 2);

    // The written group starts with the outer container, then the record read here as fdgg: 16
    // fixed bytes followed by one 8-byte pair per cluster.
    const QList<ArtRecord> group = ArtRecords(WriteGlobal(data));
    ASSERT_GE(group.size(), 2);
    EXPECT_EQ(group[0].type, 0xF000);
    const ArtRecord &fdgg = group[1];
    ASSERT_EQ(fdgg.type, 0xF006);
    ASSERT_EQ(fdgg.data.size(), 32);
    EXPECT_EQ(DWordAt(fdgg.data, 0), 2049u); // largest identifier
    EXPECT_EQ(DWordAt(fdgg.data, 4), 3u);    // blocks + 1
    EXPECT_EQ(DWordAt(fdgg.data, 8), 5u);    // shapes and group shapes
    EXPECT_EQ(DWordAt(fdgg.data, 12), 2u);   // drawings
    // Each cluster pair is its DrawingID then its IdsUsed: (1, 3) for sheet 0 and (3, 2) for sheet
    // 2. These give the 16 bytes after the fixed fields, 32 in all.
    EXPECT_EQ(fdgg.data.mid(16), DWord(1) + DWord(3) + DWord(3) + DWord(2));
}

TEST(TMSOData, GivesMoreThan1023ShapesOfASheetFurtherBlocks)
{
    TMSOData data;
    for (int i = 0; i < 1100; ++i)
        AddComment(data, 0, i, 0, QStringLiteral("c%1").arg(i));
    for (int i = 0; i < 3; ++i)
        AddComment(data, 1, i, 0, QStringLiteral("d%1").arg(i));
    // Sheet 0 holds 1100 comments plus its group shape, 1101 identifiers, more than one block of
    // 1024. Sheet 1 holds 3 comments.
    data.PrepareWriteMSOData();

    std::set<qint32> ids;
    for (qint32 i = 0; i < data.ShapesCount(); ++i)
        ids.insert(data.Shapes(i).SPID);
    // No identifier repeats: the set keeps as many values as there are shapes.
    EXPECT_EQ(qsizetype(ids.size()), data.ShapesCount());
    // Sheet 0's shapes run on from 1025 without a gap across the block boundary. Its last comment,
    // index 1099, gets 1024 + 1100 = 2124, which lies in the second block (2048 to 3071).
    EXPECT_EQ(data.Shapes(1099).SPID, 1024 + 1100);
    EXPECT_EQ(data.Shapes(1100).SPID, 3 * 1024 + 1); // after sheet 0's two blocks and its group shape
    const QList<TMSOIdCluster> &clusters = data.ShapeMap().IdClusters();
    // Sheet 0's first cluster is full at 1024 identifiers (1024 to 2047), and its second holds
    // 2048 to 2124, 77 identifiers; both carry DrawingID 1. Sheet 1's cluster holds its group
    // shape and 3 comments, 4 identifiers.
    ASSERT_EQ(clusters.size(), 3);
    EXPECT_EQ(clusters[0].DrawingID, 1);
    EXPECT_EQ(clusters[0].IdsUsed, 1024);
    EXPECT_EQ(clusters[1].DrawingID, 1);
    EXPECT_EQ(clusters[1].IdsUsed, 77);
    EXPECT_EQ(clusters[2].DrawingID, 2);
    EXPECT_EQ(clusters[2].IdsUsed, 4);

    // each sheet's drawing names its own drawing id, shape count and last identifier
    const struct
    {
        qint32 sheet;
        quint16 drawingId;
        // shapes counts the group shape too: 1100 + 1 for sheet 0 and 3 + 1 for sheet 1.
        quint32 shapes;
        quint32 lastId;
    } sheets[] = {{0, 1, 1101, 1024 + 1100}, {1, 2, 4, 3 * 1024 + 3}};
    for (const auto &s : sheets) {
        SCOPED_TRACE(s.sheet);
        QByteArray drawing;
        for (const Record &r : SplitRecords(WriteSheet(data, s.sheet))) {
            // No record body may exceed 8224 bytes. The MSODRAWING bodies are joined before
            // parsing because OfficeArt records run on across BIFF record boundaries.
            EXPECT_LE(r.body.size(), 8224);
            if (r.number == rtMsoDrawing)
                drawing += r.body;
        }
        const QList<ArtRecord> art = ArtRecords(drawing);
        ASSERT_GE(art.size(), 2);
        // art[0] is the sheet's outer container. art[1] is the 0xF008 record, whose instance is
        // the drawing id and whose data hold the shape count, then the last identifier.
        ASSERT_EQ(art[1].type, 0xF008);
        EXPECT_EQ(art[1].instance, s.drawingId);
        EXPECT_EQ(DWordAt(art[1].data, 0), s.shapes);
        EXPECT_EQ(DWordAt(art[1].data, 4), s.lastId);
    }
}

TEST(TMSOData, WritesThePictureStoreOnlyWithPictures)
{
    TMSOData comments;
    AddComment(comments, 0, 1, 1, QStringLiteral("x"));
    comments.PrepareWriteMSOData();
    QList<quint16> types;
    for (const ArtRecord &r : ArtRecords(WriteGlobal(comments)))
        types.append(r.type);
    // Comments without pictures give the outer container and three further records, but no picture
    // store (0xF001).
    EXPECT_EQ(types, (QList<quint16>{0xF000, 0xF006, 0xF00B, 0xF11E}));

    TMSOData none;
    none.PrepareWriteMSOData();
    // With no shapes and no pictures nothing is written at all, not even an empty container.
    EXPECT_TRUE(WriteGlobal(none).isEmpty());
    EXPECT_TRUE(WriteSheet(none, 0).isEmpty());

    TMSOData pictures;
    const QByteArray png = MakePicture("PNG", 6, 6);
    const QByteArray bmp = MakePicture("BMP", 6, 6);
    qint32 pngId = 0, bmpId = 0, width = 0, height = 0;
    TEasyStream pngStream(png), bmpStream(bmp);
    pictures.AddBLIPData(QString(), &pngStream, pngId, width, height);
    pictures.AddBLIPData(QString(), &bmpStream, bmpId, width, height);
    // The PNG is placed twice and the BMP once, so the store entries must report reference counts
    // 2 and 1.
    pictures.AddShapeImage(0, pngId, 0, 0, 0, 0, 1, 0, 1, 0);
    pictures.AddShapeImage(0, pngId, 0, 0, 0, 0, 1, 0, 1, 0);
    pictures.AddShapeImage(0, bmpId, 0, 0, 0, 0, 1, 0, 1, 0);
    pictures.PrepareWriteMSOData();
    const QByteArray global = WriteGlobal(pictures);
    const QList<ArtRecord> art = ArtRecords(global);
    // The group's outer length covers everything after its own 8-byte header.
    EXPECT_EQ(DWordAt(global, 4), quint32(global.size() - 8));
    ASSERT_GE(art.size(), 3);
    EXPECT_EQ(art[2].type, 0xF001);
    // The picture store's instance is its entry count, 2 here.
    EXPECT_EQ(art[2].instance, 2);
    const struct
    {
        // stored is what each entry must hold: the whole PNG, and the BMP without its 14-byte file
        // header.
        quint8 type;
        QByteArray stored;
        quint32 refs;
        quint16 blipInstance;
    } entries[] = {{msoblipPNG, png, 2, 0x6E0}, {msoblipDIB, bmp.mid(14), 1, 0x7A8}};
    // Entries follow the store's 8-byte header back to back. at walks them, advancing by each
    // entry's 8-byte header plus its length.
    qsizetype at = art[2].offset + 8;
    for (const auto &e : entries) {
        SCOPED_TRACE(e.type);
        const ArtRecord entry = ArtRecords(global.mid(at)).first();
        EXPECT_EQ(entry.type, 0xF007);
        EXPECT_EQ(entry.instance, e.type);
        // The entry's first two bytes both repeat the picture type. The DWord at 20 is the size of
        // the nested picture record and the DWord at 24 is the reference count.
        EXPECT_EQ(quint8(entry.data[0]), e.type);
        EXPECT_EQ(quint8(entry.data[1]), e.type);
        // The nested picture record is an 8-byte header, 17 bytes before the image, and the stored
        // image. An image of n bytes therefore gives n + 25.
        EXPECT_EQ(DWordAt(entry.data, 20), quint32(e.stored.size() + 25));
        EXPECT_EQ(DWordAt(entry.data, 24), e.refs);
        // The nested picture record starts 36 bytes into the entry's data, after the fixed entry
        // fields, and its type is 0xF018 plus the picture type.
        const ArtRecord blip = ArtRecords(entry.data.mid(36)).first();
        EXPECT_EQ(blip.instance, e.blipInstance);
        EXPECT_EQ(blip.type, 0xF018 + e.type);
        EXPECT_EQ(blip.data.mid(17), e.stored);
        at += 8 + entry.length;
    }
}

// --- the sheet's records, written and read back -------------------------------------------

TEST(TMSOData, ReadsBackThePicturesAndCommentsItWrites)
{
    QTemporaryDir dir;
    const QByteArray png = MakePicture("PNG", 37, 21);
    const QByteArray jpeg = MakePicture("JPG", 40, 25);
    const QByteArray bmp = MakePicture("BMP", 13, 7, 4);
    const QString pngPath = TempPath(dir, "chart \u00e7.png");
    ASSERT_TRUE(cfiletest::WriteFileBytes(pngPath, png));

    TMSOData written;
    qint32 pngId = 0, jpegId = 0, bmpId = 0, width = 0, height = 0;
    TEasyStream jpegStream(jpeg), bmpStream(bmp);
    written.AddBLIPData(pngPath, nullptr, pngId, width, height);
    written.AddBLIPData(QString(), &jpegStream, jpegId, width, height);
    written.AddBLIPData(QString(), &bmpStream, bmpId, width, height);
    // Sheet 0 gets a picture with nonzero offsets in every anchor field, plus a comment with its
    // own author and two runs. Sheet 1 gets three pictures, reusing the file's PNG, so every
    // stored picture is placed at least once.
    written.AddShapeImage(0, pngId, 1, 100, 2, 50, 4, 200, 9, 10);
    const QString text = QStringLiteral("Ann:\nsay \u011f\u00fcl");
    // Two 8-byte runs, at character 0 and at character 5, with their other bytes zero. They read
    // back unchanged, followed by the closing run added on writing.
    const QByteArray runs = QByteArray::fromHex("0000050000000000") + QByteArray::fromHex("0500000000000000");
    written.AddShapeComment(0, 3, 7, text, QStringLiteral("Ann \u015e"), runs, 8, 0, 2, 10, 10, 0, 6, 20);
    written.AddShapeImage(1, jpegId, 0, 0, 0, 0, 3, 0, 5, 0);
    written.AddShapeImage(1, bmpId, 5, 0, 5, 0, 6, 0, 6, 0);
    written.AddShapeImage(1, pngId, 7, 0, 7, 0, 8, 0, 8, 0);
    written.PrepareWriteMSOData();

    TMSOData read;
    ReadBack(written, read, 2);
    // Reading keeps every shape until this call. None of the shapes written whole may be dropped,
    // as the count check below shows.
    read.DeleteUnconfirmedShapes();

    // Pictures read back sit at the same positions as the ids AddBLIPData returned when writing.
    ASSERT_EQ(read.BLIPCount(), 3);
    EXPECT_EQ(read.BLIPs(pngId).ImageData().Data(), png);
    EXPECT_EQ(read.BLIPs(jpegId).ImageData().Data(), jpeg);
    EXPECT_EQ(read.BLIPs(bmpId).ImageData().Data(), bmp); // the file header made whole again
    EXPECT_EQ(read.BLIPs(pngId).BLIPType, msoblipPNG);
    ASSERT_EQ(read.ShapesCount(), written.ShapesCount());
    for (qint32 i = 0; i < read.ShapesCount(); ++i) {
        SCOPED_TRACE(i);
        const TMSOShape &in = written.Shapes(i);
        const TMSOShape &out = read.Shapes(i);
        EXPECT_EQ(out.SheetIndex, in.SheetIndex);
        EXPECT_EQ(out.Anchor, in.Anchor);
        EXPECT_EQ(out.ObjectID, in.ObjectID);
        EXPECT_EQ(out.SPID, in.SPID);
        if (const auto *image = dynamic_cast<const TMSOShapeImage *>(&in)) {
            const auto *outImage = dynamic_cast<const TMSOShapeImage *>(&out);
            ASSERT_NE(outImage, nullptr);
            EXPECT_EQ(outImage->BLIPID, image->BLIPID + 1); // the file numbers pictures from 1
        }
    }
    // Shape 1 is the comment, the second shape added.
    const auto *comment = dynamic_cast<const TMSOShapeComment *>(&read.Shapes(1));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Text, text);
    EXPECT_EQ(comment->Author, QStringLiteral("Ann \u015e"));
    EXPECT_EQ(comment->LinkedToRow, 3);
    EXPECT_EQ(comment->LinkedToColumn, 7);
    // Writing appended a closing run: 8 bytes whose first word is the text length and whose other
    // bytes are zero. RichFormat therefore reads back as the given runs followed by it.
    QByteArray closing(8, '\0');
    qToLittleEndian<quint16>(quint16(text.size()), closing.data());
    EXPECT_EQ(comment->RichFormat, runs + closing);
}

TEST(TMSOData, GivesEveryCommentTheTextRunsOtherProgramsRequire)
{
    // A run is 8 bytes: the index of its first character, a font index and four zero bytes.
    const auto run = [](quint16 first, quint16 font) {
        return Word(first) + Word(font) + DWord(0);
    };
    const struct
    {
        // Each case gives the text, the runs passed in and the runs expected in the second
        // CONTINUE after the TXO. For "abcdef" with one run at 2, a leading run at 0 and a closing
        // run at 6 are added. Runs starting past the text are dropped, and so is a trailing
        // fragment shorter than 8 bytes. No closing run is added when one at the text length
        // already exists, and empty text gets no runs.
        const char *what;
        QString text;
        QByteArray runs;
        QByteArray expected;
    } cases[] = {
        {"no runs", QStringLiteral("abc"), {}, run(0, 0) + run(3, 0)},
        {"a run from the third character", QStringLiteral("abcdef"), run(2, 5), run(0, 0) + run(2, 5) + run(6, 0)},
        {"runs past the text dropped", QStringLiteral("ab"), run(0, 6) + run(2, 0) + run(9, 7),
         run(0, 6) + run(2, 0)},
        {"a cut run entry dropped", QStringLiteral("abcd"), run(0, 6) + QByteArray("\x02\x00", 2),
         run(0, 6) + run(4, 0)},
        {"no text", QString(), run(0, 6), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMSOData data;
        AddComment(data, 0, 0, 0, c.text, c.runs);
        data.PrepareWriteMSOData();
        const QList<Record> records = SplitRecords(WriteSheet(data, 0));
        // The index of the last TXO is kept. Each case writes one comment, so there is exactly
        // one.
        qsizetype txo = -1;
        for (qsizetype i = 0; i < records.size(); ++i)
            if (records[i].number == rtTxo)
                txo = i;
        ASSERT_GE(txo, 0);
        // In the TXO body, the word at 10 is the text length in characters and the word at 12 is
        // the byte length of the runs, 8 per run.
        EXPECT_EQ(WordAt(records[txo].body, 10), quint16(c.text.size()));
        EXPECT_EQ(WordAt(records[txo].body, 12), quint16(c.expected.size()));
        if (c.text.isEmpty()) {
            EXPECT_NE(records[txo + 1].number, rtContinue); // no characters, no CONTINUE records
            continue;
        }
        // After the TXO come the MSODRAWING-free CONTINUE with the characters and then the
        // CONTINUE with the runs, hence txo + 2.
        ASSERT_EQ(records[txo + 2].number, rtContinue);
        EXPECT_EQ(records[txo + 2].body, c.expected);
    }
}

TEST(TMSOData, SplitsALongCommentTextOverContinueRecords)
{
    QString text;
    for (int i = 0; i < 10000; ++i)
        text += QChar(u'a' + i % 26);
    // One character beyond Latin-1 sits in the middle of 10000 Latin letters. The round trip
    // checks both the split across CONTINUE records and that this character survives.
    text[5000] = QChar(0x011F);
    TMSOData written;
    AddComment(written, 0, 1, 1, text);
    written.PrepareWriteMSOData();
    const QList<Record> records = SplitRecords(WriteSheet(written, 0));
    int continues = 0;
    for (const Record &r : records) {
        // Every record body stays within the 8224-byte limit, which forces the text into several
        // CONTINUE records.
        EXPECT_LE(r.body.size(), 8224);
        continues += r.number == rtContinue;
    }
    EXPECT_EQ(continues, 3 + 1); // three parts of text, one of runs

    TMSOData read;
    FeedSheetRecords(read, records, 0);
    read.DeleteUnconfirmedShapes();
    ASSERT_EQ(read.ShapesCount(), 1);
    EXPECT_EQ(static_cast<TMSOShapeComment &>(read.Shapes(0)).Text, text);
    // Only the added opening and closing runs remain, 2 * 8 = 16 bytes.
    EXPECT_EQ(static_cast<TMSOShapeComment &>(read.Shapes(0)).RichFormat.size(), 16);
}

TEST(TMSOData, SheetDrawingContainersCountTheirShapes)
{
    TMSOData data;
    TEasyStream png(MakePicture("PNG", 4, 4));
    qint32 id = 0, width = 0, height = 0;
    data.AddBLIPData(QString(), &png, id, width, height);
    data.AddShapeImage(0, id, 0, 0, 0, 0, 1, 0, 1, 0);
    AddComment(data, 0, 2, 2, QStringLiteral("one"));
    AddComment(data, 0, 3, 3, QStringLiteral("two"));
    data.PrepareWriteMSOData();
    const QList<Record> records = SplitRecords(WriteSheet(data, 0));
    QByteArray drawing;
    QList<quint16> numbers;
    for (const Record &r : records) {
        numbers.append(r.number);
        if (r.number == rtMsoDrawing)
            drawing += r.body;
    }
    // Each shape writes its MSODRAWING and then its OBJ. A comment adds a second MSODRAWING, its
    // TXO and two CONTINUE records (characters, then runs). The NOTE records of both comments come
    // after all shapes.
    EXPECT_EQ(numbers, (QList<quint16>{rtMsoDrawing, rtObj,                                  // picture
                                       rtMsoDrawing, rtObj, rtMsoDrawing, rtTxo, rtContinue, rtContinue,
                                       rtMsoDrawing, rtObj, rtMsoDrawing, rtTxo, rtContinue, rtContinue,
                                       rtNote, rtNote}));
    const QList<ArtRecord> art = ArtRecords(drawing);
    EXPECT_EQ(art[0].type, 0xF002);
    // The outer 0xF002 container's length is the whole joined drawing minus its own header, so it
    // counts shapes written in later MSODRAWING records too.
    EXPECT_EQ(art[0].length, quint32(drawing.size() - 8));
    EXPECT_EQ(art[2].type, 0xF003);
    // The 0xF003 container starts after the outer header (8) and the 16-byte record before it. Its
    // length leaves out those and its own header: size - 8 - 16 - 8.
    EXPECT_EQ(art[2].length, quint32(drawing.size() - 8 - 16 - 8));
    // every shape container, the group shape's included, holds what follows it up to the next one
    QList<qsizetype> starts;
    for (const ArtRecord &r : art)
        if (r.type == 0xF004)
            starts.append(r.offset);
    starts.append(drawing.size());
    // Four shape containers (the group shape, the picture and two comments) plus the end of the
    // data give five positions.
    ASSERT_EQ(starts.size(), 5);
    // Each container's length field at offset 4 must equal the distance to the next start minus
    // its own 8-byte header.
    for (qsizetype i = 0; i + 1 < starts.size(); ++i)
        EXPECT_EQ(DWordAt(drawing, starts[i] + 4), quint32(starts[i + 1] - starts[i] - 8));
}

// --- reading other programs' records --------------------------------------------------------

namespace {

/// An MSODRAWING body with a shape of a type, its properties and an anchor.
QByteArray ShapeBody(quint16 shapeType, const QByteArray &properties = {}, quint16 propertyCount = 0,
                     bool withAnchor = true)
{
    // The shape record carries the shape type in its instance, with version 2, then identifier
    // 1025 and a second DWord. The properties record is added only when propertyCount is nonzero
    // and carries the count in its instance, with version 3.
    QByteArray children = Art(quint16(shapeType << 4 | 2), 0xF00A, DWord(1025) + DWord(0xA00));
    if (propertyCount)
        children += Art(quint16(propertyCount << 4 | 3), 0xF00B, properties);
    if (withAnchor)
        children += Art(0, 0xF010, Word(2) + Word(1) + Word(2) + Word(3) + Word(4) + Word(5) + Word(6) + Word(7) +
                                       Word(8));
    return ContainerOf(0xF004, children);
}

QByteArray ObjBody(quint16 objectType, quint16 id)
{
    // The object type sits at byte 4 and the object id at byte 6; the other words are fixed. The
    // cases pair type 8 with picture shapes and 25 with comment shapes, except where a mismatch is
    // what a case tests.
    return Word(0x15) + Word(0x12) + Word(objectType) + Word(id) + Word(0x4011) + QByteArray(12, '\0') +
           DWord(0);
}

QByteArray PictureProperty(quint32 number)
{
    // A simple property: the property word, then its 32-bit value, here a picture number. The
    // reader counts pictures from 1, so 0 and numbers past the store do not name a picture.
    return Word(0x4104) + DWord(number);
}

/// A picture store with one PNG entry.
QByteArray StoreWithPng(const QByteArray &png, quint16 blipInstance = 0x6E0, quint8 nameLength = 0)
{
    // An odd instance makes the picture record carry 32 identifier bytes instead of 16. The reader
    // must use the instance to find where the image starts.
    const int identifiers = (blipInstance & 1) ? 32 : 16;
    const QByteArray blip = Art(quint16(blipInstance << 4), 0xF01E,
                                QByteArray(identifiers, '\x11') + QByteArray(1, '\xFF') + png);
    const QByteArray name(nameLength, 'n');
    // The entry data hold two type bytes, 16 zero bytes, a word, the picture record's size, a
    // reference count of 1, a zero DWord, a zero byte, the name length byte and two zero bytes.
    // That makes 36 bytes before the optional name and the picture record.
    const QByteArray entry = Art(0x62, 0xF007,
                                 QByteArray("\x06\x06", 2) + QByteArray(16, '\0') + Word(0xFF) +
                                     DWord(quint32(blip.size())) + DWord(1) + DWord(0) + QByteArray(1, '\0') +
                                     QByteArray(1, char(nameLength)) + QByteArray(2, '\0') + name + blip);
    // The entry sits in a 0xF001 store inside a 0xF000 container, the same nesting the writer
    // produces.
    return ContainerOf(0xF000, ContainerOf(0xF001, entry));
}

} // namespace

TEST(TMSOData, ReadsPictureStoreEntries)
{
    const QByteArray png = MakePicture("PNG", 3, 3);
    const struct
    {
        const char *what;
        QByteArray group;
        bool empty;
    } cases[] = {
        {"one identifier", StoreWithPng(png), false},
        {"two identifiers", StoreWithPng(png, 0x6E1), false},
        {"a name before the picture", StoreWithPng(png, 0x6E0, 6), false},
        {"an entry cut short", StoreWithPng(png).left(png.size() + 40), true},
    };
    // Cutting the group at png.size() + 40 leaves the image incomplete, because 85 bytes precede
    // the PNG: three 8-byte headers, 36 entry bytes, the picture header and its 17 bytes. Such an
    // entry is kept and marked empty rather than dropped.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMSOData data;
        TEasyStream group(c.group);
        data.AddMSODrawingGroupData(group);
        ASSERT_EQ(data.BLIPCount(), 1);
        EXPECT_EQ(data.BLIPs(0).IsEmpty, c.empty);
        EXPECT_EQ(data.BLIPs(0).BLIPType, msoblipPNG);
        EXPECT_EQ(data.BLIPs(0).ImageData().Data(), c.empty ? QByteArray() : png);
    }
    // an entry whose picture is not stored
    TMSOData data;
    // An entry of 36 zero bytes with nothing after it is still counted, as an empty entry.
    TEasyStream group(ContainerOf(0xF001, Art(0x62, 0xF007, QByteArray(36, '\0'))));
    data.AddMSODrawingGroupData(group);
    ASSERT_EQ(data.BLIPCount(), 1);
    EXPECT_TRUE(data.BLIPs(0).IsEmpty);
}

TEST(TMSOData, DropsShapesReadingDidNotComplete)
{
    const QByteArray png = MakePicture("PNG", 3, 3);
    const struct
    {
        // Each case gives one shape's drawing, the OBJ type that follows (0 for none), whether the
        // store's only picture is empty, and whether the shape survives DeleteUnconfirmedShapes. A
        // type 75 picture survives only with an OBJ, a simple picture property naming stored
        // picture 1, and a non-empty picture. Type 201 never survives; a type 202 comment with an
        // OBJ does.
        const char *what;
        QByteArray drawing;
        quint16 objectType;
        bool emptyPicture;
        bool kept;
    } cases[] = {
        {"a confirmed picture", ShapeBody(75, PictureProperty(1), 1), 8, false, true},
        {"a picture without an OBJ", ShapeBody(75, PictureProperty(1), 1), 0, false, false},
        {"picture number 0", ShapeBody(75, PictureProperty(0), 1), 8, false, false},
        {"a picture number past the store", ShapeBody(75, PictureProperty(2), 1), 8, false, false},
        {"a complex picture property", ShapeBody(75, Word(0xC104) + DWord(1), 1), 8, false, false},
        {"an empty picture", ShapeBody(75, PictureProperty(1), 1), 8, true, false},
        {"a shape of type 201", ShapeBody(201), 8, false, false},
        {"a comment", ShapeBody(202), 25, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMSOData data;
        // For the empty-picture case, a store with one empty entry replaces the PNG store.
        TEasyStream group(c.emptyPicture ? ContainerOf(0xF001, Art(0x62, 0xF007, QByteArray(36, '\0')))
                                         : StoreWithPng(png));
        data.AddMSODrawingGroupData(group);
        QList<Record> records{{rtMsoDrawing, ContainerOf(0xF002, ContainerOf(0xF003, c.drawing))}};
        if (c.objectType)
            records.append({rtObj, ObjBody(c.objectType, 4)});
        FeedSheetRecords(data, records, 0);
        // Before deletion every shape is present, with its anchor read, whatever its fate.
        ASSERT_EQ(data.ShapesCount(), 1);
        EXPECT_EQ(data.Shapes(0).Anchor, (TMSOClientAnchor{1, 2, 3, 4, 5, 6, 7, 8}));
        data.DeleteUnconfirmedShapes();
        EXPECT_EQ(data.ShapesCount(), c.kept ? 1 : 0);
    }
}

TEST(TMSOData, ReadsCompressedCommentTextsAsLatin1)
{
    ASSERT_EQ(XLSCodePage(), 1254u); // where 0xFD is not U+00FD
    TMSOData data;
    // A TXO for 3 characters and 16 bytes of runs. Its first CONTINUE holds a zero flag byte and
    // three single bytes, which must be read as Latin-1, not through the code page.
    const QByteArray txo = Word(0x212) + Word(0) + QByteArray(6, '\0') + Word(3) + Word(16) + DWord(0);
    // The NOTE body is row 4, column 2, a zero word, object id 9 (matching the OBJ) and author
    // length 2, followed by a zero flag byte and the author's two bytes.
    FeedSheetRecords(data,
                     {{rtMsoDrawing, ShapeBody(202)},
                      {rtObj, ObjBody(25, 9)},
                      {rtTxo, txo},
                      {rtContinue, QByteArray("\x00\xFD\xE7z", 4)},
                      {rtContinue, Word(0) + Word(0) + DWord(0) + Word(3) + Word(0) + DWord(0)},
                      {rtNote, Word(4) + Word(2) + Word(0) + Word(9) + Word(2) + QByteArray("\x00\xFD\xF0", 3)}},
                     0);
    data.DeleteUnconfirmedShapes();
    ASSERT_EQ(data.ShapesCount(), 1);
    const auto &comment = static_cast<const TMSOShapeComment &>(data.Shapes(0));
    EXPECT_EQ(comment.Text, QStringLiteral("\u00fd\u00e7z"));
    EXPECT_EQ(comment.Author, QStringLiteral("\u00fd\u00f0"));
    EXPECT_EQ(comment.LinkedToRow, 4);
    EXPECT_EQ(comment.LinkedToColumn, 2);
    // The runs CONTINUE holds two 8-byte runs, kept as 16 bytes.
    EXPECT_EQ(comment.RichFormat.size(), 16);
}

TEST(TMSOData, RefusesDrawingDataThatDoNotHoldTogether)
{
    // A shape container whose anchor record claims 18 bytes but is followed by only 9.
    const QByteArray shortAnchor = ContainerOf(0xF004, Art(0xCA2, 0xF00A, DWord(1025) + DWord(0xA00)) +
                                                           Word(0) + Word(0xF010) + DWord(18) + QByteArray(9, '\0'));
    // A TXO for 1 character with no runs. Following a picture shape, it is refused.
    const QByteArray txo = Word(0x212) + Word(0) + QByteArray(6, '\0') + Word(1) + Word(0) + DWord(0);
    const struct
    {
        const char *what;
        QList<Record> records;
    } cases[] = {
        {"an anchor cut short", {{rtMsoDrawing, shortAnchor}}},
        {"a record longer than the data", {{rtMsoDrawing, ShapeBody(202) + Word(0) + Word(0xF011) + DWord(99)}}},
        {"properties longer than the data", {{rtMsoDrawing, Word(0x13) + Word(0xF00B) + DWord(60) + DWord(0)}}},
        {"a short common object", {{rtMsoDrawing, ShapeBody(202)}, {rtObj, Word(0x15) + Word(2) + Word(25)}}},
        {"a text for a picture",
         {{rtMsoDrawing, ShapeBody(75)}, {rtObj, ObjBody(25, 1)}, {rtTxo, txo}, {rtContinue, QByteArray("\x00x", 2)}}},
        {"a short note", {{rtMsoDrawing, ShapeBody(202)}, {rtObj, ObjBody(25, 1)}, {rtNote, QByteArray(9, '\0')}}},
        {"a note of no comment",
         {{rtMsoDrawing, ShapeBody(202)}, {rtObj, ObjBody(25, 1)}, {rtNote, Word(0) + Word(0) + Word(0) + Word(7) + Word(0)}}},
        {"a note of a picture",
         {{rtMsoDrawing, ShapeBody(75)}, {rtObj, ObjBody(8, 1)}, {rtNote, Word(0) + Word(0) + Word(0) + Word(1) + Word(0)}}},
        {"a note whose author runs past its end",
         {{rtMsoDrawing, ShapeBody(202)}, {rtObj, ObjBody(25, 1)}, {rtNote, Word(0) + Word(0) + Word(0) + Word(1) + Word(5) + QByteArray("\x00ab", 3)}}},
    };
    // Each case must be refused as a whole with the drawing error. The causes are a length that
    // overruns the data, a record that is too short, a TXO after a picture, or a NOTE that names
    // an object that is not a comment or an author longer than the body.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TMSOData data;
        ExpectInvalidDrawing([&] { FeedSheetRecords(data, c.records, 0); });
    }
}

// --- picture export -------------------------------------------------------------------------

namespace {

QByteArray Zlib(const QByteArray &data)
{
    // Compresses with zlib's one-shot compress into a buffer of compressBound size, then trims it
    // to the length compress reports.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
             uLong(data.size()));
    out.resize(qsizetype(size));
    return out;
}

/// A metafile picture in file form: marker, identifier, header and the saved data.
QByteArray MetafilePicture(quint8 type, const QByteArray &metafile, bool compressed)
{
    // The file form is eight 0xFF bytes, the type and 0xFF, 16 identifier bytes, the uncompressed
    // size, 16 zero bytes, two DWords of 100 and the saved size. Then come a byte that is 0 when
    // compressed and 0xFE when not, a 0xFE byte and the saved data. The header is 60 bytes.
    const QByteArray saved = compressed ? Zlib(metafile) : metafile;
    return QByteArray(8, char(0xFF)) + char(type) + char(0xFF) + QByteArray(16, '\x22') +
           DWord(quint32(metafile.size())) + QByteArray(16, '\0') + DWord(100) + DWord(100) +
           DWord(quint32(saved.size())) + char(compressed ? 0 : 0xFE) + char(0xFE) + saved;
}

QByteArray Gunzip(const QString &path, QString *why)
{
    // Decompresses the file with Python's gzip module. On a failed run, why receives the error
    // output, and the returned bytes are whatever was printed.
    const cfiletest::ProcessResult r = cfiletest::RunPython(
        QStringLiteral("import gzip, sys; sys.stdout.buffer.write(gzip.open(sys.argv[1]).read())"), {path});
    if (!r.finished || r.exitCode != 0)
        *why = QString::fromUtf8(r.err);
    return r.out;
}

} // namespace

namespace {

/// A bitmap file with a 40-byte information header and what follows it (colour table
/// or masks) before the pixels.
QByteArray HandMadeBmp(int width, int height, quint16 bitCount, quint32 compression, quint32 colorsUsed,
                       const QByteArray &tableOrMasks, const QByteArray &pixels)
{
    // The 40-byte information header holds its size, width, height, one plane, the bit count, the
    // compression, the image size, two resolution fields of 2835, the colours used and a zero
    // field. The colour table or masks follow, then the pixels.
    const QByteArray dib = DWord(40) + DWord(quint32(width)) + DWord(quint32(height)) + Word(1) + Word(bitCount) +
                           DWord(compression) + DWord(quint32(pixels.size())) + DWord(2835) + DWord(2835) +
                           DWord(colorsUsed) + DWord(0) + tableOrMasks + pixels;
    // The 14-byte file header is "BM", the total file size, a zero reserved DWord and the pixel
    // offset: 14 + 40 = 54 plus the table or masks.
    return QByteArray("BM") + DWord(quint32(14 + dib.size())) + DWord(0) + DWord(quint32(54 + tableOrMasks.size())) +
           dib;
}

} // namespace

TEST(SaveBLIPToFile, WritesCompleteFilesOfEachKind)
{
    QTemporaryDir dir;
    const QByteArray png = MakePicture("PNG", 5, 4);
    const QByteArray jpeg = MakePicture("JPG", 5, 4);
    const QByteArray palette = QByteArray::fromHex("000000FF" "00FF00FF" "FF0000FF" "FFFFFFFF");
    // Three bitmaps: a generated one; a 3 by 2, 8-bit one with a four-entry palette, whose rows
    // are padded to 4 bytes (8 bytes of pixels); and a 2 by 2, 16-bit one with three colour masks
    // and compression 3.
    const QByteArray bitmaps[] = {
        MakePicture("BMP", 7, 3, 2),
        HandMadeBmp(3, 2, 8, 0, 4, palette, QByteArray::fromHex("00010200" "03020100")),
        HandMadeBmp(2, 2, 16, 3, 0, DWord(0xF800) + DWord(0x07E0) + DWord(0x001F),
                    QByteArray::fromHex("00F8E007" "1F00FFFF")),
    };
    const struct
    {
        const char *what;
        QByteArray picture;
        quint8 type;
        QByteArray expected;
    } cases[] = {
        {"PNG", png, msoblipPNG, png},
        {"JPEG", jpeg, msoblipJPEG, jpeg},
        {"BMP", bitmaps[0], msoblipDIB, bitmaps[0]},
        {"an unknown kind", QByteArray("abc"), msoblipERROR, QByteArray("abc")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = TempPath(dir, "out.bin");
        ASSERT_TRUE(cfiletest::WriteFileBytes(path, "an older file that is replaced"));
        TEasyStream stream(c.picture);
        // Position 3 is inside the picture, yet the expected output is the whole picture, so
        // saving reads the stream from its start. It also replaces the older file at path rather
        // than appending to it.
        stream.SetPosition(3);
        SaveBLIPToFile(stream, path, c.type);
        EXPECT_EQ(cfiletest::ReadFileBytes(path), c.expected);
    }
    // bitmaps read from a file whose header another program left wrong come out whole
    for (const QByteArray &bmp : bitmaps) {
        SCOPED_TRACE(DWordAt(bmp, 10));
        // Keeps the information header and pixels but replaces the file header with "BM", 0x4B and
        // 11 zero bytes, so its size and pixel-offset fields are wrong. The saved file must
        // rebuild them byte for byte, and the offset must count the palette or masks: 70 for the
        // 8-bit bitmap and 66 for the 16-bit one.
        const QByteArray broken = QByteArray("BM\x4B", 3) + QByteArray(11, '\0') + bmp.mid(14);
        const QString path = TempPath(dir, "fixed.bmp");
        SaveBLIPToFile(TEasyStream(broken), path, msoblipDIB);
        EXPECT_EQ(cfiletest::ReadFileBytes(path), bmp);
        const QImage loaded(path);
        EXPECT_FALSE(loaded.isNull());
        // Qt must load the saved file and decode it the same way as the original bytes.
        EXPECT_EQ(loaded, QImage::fromData(bmp));
    }
}

TEST(SaveBLIPToFile, WritesMetafilesAsWholeGzipFiles)
{
    QTemporaryDir dir;
    // 3000 random bytes followed by 5000 repeated ones make an 8000-byte metafile with both
    // incompressible and compressible parts.
    QByteArray metafile = cfiletest::RandomBytes(3000, 5) + QByteArray(5000, 'm');
    const struct
    {
        const char *what;
        quint8 type;
        bool compressed;
    } cases[] = {{"EMF", msoblipEMF, true}, {"WMF", msoblipWMF, true}, {"stored uncompressed", msoblipEMF, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = TempPath(dir, "picture.emz");
        SaveBLIPToFile(TEasyStream(MetafilePicture(c.type, metafile, c.compressed)), path, c.type);
        const QByteArray file = cfiletest::ReadFileBytes(path);
        // Gzip's fixed first bytes: the two magic bytes and the deflate method byte.
        EXPECT_EQ(file.left(3), QByteArray("\x1F\x8B\x08", 3));
        // a gzip file ends with the CRC-32 and the length of what it holds
        EXPECT_EQ(DWordAt(file, file.size() - 4), quint32(metafile.size()));
        EXPECT_EQ(DWordAt(file, file.size() - 8),
                  quint32(crc32(0, reinterpret_cast<const Bytef *>(metafile.constData()), uInt(metafile.size()))));
        // The full decompression check runs only when a Python interpreter is found.
        if (QFileInfo::exists(cfiletest::Python())) {
            QString why;
            EXPECT_EQ(Gunzip(path, &why), metafile) << why.toStdString();
        }
    }
    const QString path = TempPath(dir, "bad.emz");
    // The first 55 bytes end inside the 60-byte header.
    ExpectInvalidDrawing([&] { SaveBLIPToFile(TEasyStream(MetafilePicture(2, metafile, true).left(55)), path, 2); });
    QByteArray corrupt = MetafilePicture(2, metafile, true);
    // The header is 60 bytes and zlib's stream header is 2, so byte 62 is the first deflate byte.
    // Inverting it and cutting the picture to 200 bytes must make decompression fail.
    corrupt[62] = char(~corrupt[62]);
    corrupt.truncate(200);
    ExpectInvalidDrawing([&] { SaveBLIPToFile(TEasyStream(corrupt), path, 2); });
    // Four bytes are too few to hold a bitmap's headers.
    ExpectInvalidDrawing([&] { SaveBLIPToFile(TEasyStream(QByteArray("BM\0\0", 4)), path, msoblipDIB); });
    // None of the three refused pictures leaves a file at path.
    EXPECT_FALSE(QFile::exists(path));
    // A directory that does not exist gives std::runtime_error, not the drawing error.
    EXPECT_THROW(SaveBLIPToFile(TEasyStream(QByteArray("x")), QStringLiteral("/nonexistent/dir/p.png"), 6),
                 std::runtime_error);
}

// --- anchors --------------------------------------------------------------------------------

TEST(TMSOData, ConvertsBetweenPixelsAndAnchorFractions)
{
    // Column fractions are in 1024ths of the width and row fractions in 256ths of the height,
    // rounded half to even. 512 of a 64-pixel column is 32 pixels; 1 and 3 of a 512-pixel column
    // are 0.5 and 1.5, giving 0 and 2. 128 of a 17-pixel row is 8.5, giving 8, and 136 is 9.03,
    // giving 9. A size of 0 turns pixels into 0 instead of dividing by it.
    const struct
    {
        const char *what;
        qint32 (*convert)(qint32, qint32);
        qint32 value;
        qint32 size;
        qint32 expected;
    } cases[] = {
        {"half a column", ColumnAdditionToPx, 512, 64, 32},
        {"a half pixel rounds to even (down)", ColumnAdditionToPx, 1, 512, 0},
        {"a half pixel rounds to even (up)", ColumnAdditionToPx, 3, 512, 2},
        {"pixels to a column fraction", PxToColumnAddition, 16, 64, 256},
        {"a column of no width", PxToColumnAddition, 16, 0, 0},
        {"a row fraction", RowAdditionToPx, 128, 17, 8},
        {"a row fraction rounding up", RowAdditionToPx, 136, 17, 9},
        {"pixels to a row fraction", PxToRowAddition, 5, 20, 64},
        {"a row of no height", PxToRowAddition, 5, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.convert(c.value, c.size), c.expected);
    }
}

// --- a workbook LibreOffice wrote -----------------------------------------------------------

namespace {

// A Python macro for LibreOffice. It opens a hidden Calc document, adds a second sheet and places
// the pictures listed in DT_PICTURES alternately on sheets 0 and 1, each given the same size and a
// position further right per picture. It adds DT_COMMENT as a comment on sheet 1, column 2, row 5,
// and stores the document at DT_TARGET in the Excel 97 format.
const char *const pictureMacro = R"PY(
import os, uno
from com.sun.star.beans import PropertyValue
from com.sun.star.awt import Size, Point
from com.sun.star.table import CellAddress

def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p

def make(*args):
    ctx = XSCRIPTCONTEXT.getComponentContext()
    doc = XSCRIPTCONTEXT.getDesktop().loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                          (prop("Hidden", True),))
    doc.Sheets.insertNewByName("Second", 1)
    provider = ctx.ServiceManager.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", ctx)
    for i, path in enumerate(os.environ["DT_PICTURES"].split(";")):
        sheet = doc.Sheets.getByIndex(i % 2)
        shape = doc.createInstance("com.sun.star.drawing.GraphicObjectShape")
        shape.Graphic = provider.queryGraphic((prop("URL", uno.systemPathToFileUrl(path)),))
        sheet.DrawPage.add(shape)
        shape.setSize(Size(3000, 2000))
        shape.setPosition(Point(1000 + 4000 * i, 1000))
    address = CellAddress()
    address.Sheet, address.Column, address.Row = 1, 2, 5
    doc.Sheets.getByIndex(1).getAnnotations().insertNew(address, os.environ["DT_COMMENT"])
    doc.storeToURL(uno.systemPathToFileUrl(os.environ["DT_TARGET"]), (prop("FilterName", "MS Excel 97"),))
    doc.close(True)
)PY";

/// The records of a file's workbook stream, walked with the record stream.
QList<Record> WorkbookRecords(const QString &path)
{
    // Opens the compound file, takes its Workbook stream and reads every BIFF record through
    // TBIFFStream, keeping each record's number and body. A file without that stream gives an
    // empty list.
    QList<Record> records;
    TCFile file(cfCreateFromFile, path);
    auto *stream = dynamic_cast<TCFileStream *>(file.Root()->FindItem("Workbook"));
    if (!stream)
        return records;
    TBIFFStream biff(stream);
    biff.Reset();
    while (biff.ReadBIFFRecord())
        records.append({quint16(biff.BIFFRecord().RecNum()), biff.BIFFRecord().Data().Data()});
    return records;
}

} // namespace

TEST(TMSOData, ExtractsThePicturesLibreOfficeStoredByteForByte)
{
    if (cfiletest::FindProgram(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    const QByteArray png = MakePicture("PNG", 37, 21, 1);
    const QByteArray jpeg = MakePicture("JPG", 48, 32, 2);
    const QString pngPath = TempPath(dir, "inserted.png");
    const QString jpegPath = TempPath(dir, "inserted.jpg");
    const QString target = TempPath(dir, "pictures.xls");
    ASSERT_TRUE(cfiletest::WriteFileBytes(pngPath, png));
    ASSERT_TRUE(cfiletest::WriteFileBytes(jpegPath, jpeg));
    const QString commentText = QStringLiteral("r\u00e9sum\u00e9 note");
    QString why;
    // The picture paths are joined by ';', which the macro splits on. They are passed with the
    // comment text and the target path as environment variables, and the macro runs in dir.
    if (!RunLibreOfficeMacro(dir.path(), pictureMacro, QStringLiteral("make"),
                             {{QStringLiteral("DT_PICTURES"), pngPath + u';' + jpegPath},
                              {QStringLiteral("DT_COMMENT"), commentText},
                              {QStringLiteral("DT_TARGET"), target}},
                             &why))
        FAIL() << why.toStdString();

    TMSOData data;
    // The records of every sheet go into one TMSOData, the drawing group among them.
    FeedWorkbookRecords(data, WorkbookRecords(target));
    data.DeleteUnconfirmedShapes();

    QList<QByteArray> pictures;
    QList<qint32> pictureSheets;
    const TMSOShapeComment *comment = nullptr;
    for (qint32 i = 0; i < data.ShapesCount(); ++i) {
        const TMSOShape &shape = data.Shapes(i);
        // Picture numbers read from a file start at 1, hence BLIPID - 1 to index BLIPs. Every
        // other shape is taken as the comment, and the last one seen wins.
        if (const auto *image = dynamic_cast<const TMSOShapeImage *>(&shape)) {
            pictures.append(data.BLIPs(image->BLIPID - 1).ImageData().Data());
            pictureSheets.append(shape.SheetIndex);
        } else {
            comment = dynamic_cast<const TMSOShapeComment *>(&shape);
        }
    }
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_TRUE(pictures[0] == png) << "the PNG differs";
    EXPECT_TRUE(pictures[1] == jpeg) << "the JPEG differs";
    // The macro put picture i on sheet i % 2, so the PNG is on sheet 0 and the JPEG on sheet 1.
    EXPECT_EQ(pictureSheets, (QList<qint32>{0, 1}));
    // The JPEG as LibreOffice stored it is still detected as a JPEG.
    EXPECT_EQ(DetectBLIPType(pictures[1]), msoblipJPEG);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Text, commentText);
    EXPECT_EQ(comment->SheetIndex, 1);
    // Row 5 and column 2 are the cell address set in the macro.
    EXPECT_EQ(comment->LinkedToRow, 5);
    EXPECT_EQ(comment->LinkedToColumn, 2);
}

// --- LibreOffice reads what we write ----------------------------------------------------------

namespace {

/// The records of an xlwt workbook with the drawing group put before its shared
/// strings (split into CONTINUE records past 8224 bytes) and each sheet's drawing
/// records before its window record; the sheets' stream positions follow.
QByteArray WithDrawings(const QList<Record> &records, const TMSOData &data)
{
    QByteArray out;
    QList<qsizetype> sheetStarts;
    QList<qsizetype> positionFields;
    // globals stays true until the drawing group has been inserted. first skips the workbook's own
    // opening BOF, so sheet counts only the BOFs after it, starting at 0.
    bool globals = true;
    bool first = true;
    qint32 sheet = -1;
    for (const Record &record : records) {
        // A sheet's start is the offset of its BOF in the rebuilt stream, taken before the BOF is
        // appended.
        if (record.number == rtBof && !first) {
            ++sheet;
            sheetStarts.append(out.size());
        }
        first = false;
        // The group is inserted once, before the first record numbered 0x00FC or 0x000A met while
        // globals is true. It is cut into 8224-byte pieces, the first under the drawing-group
        // number and the rest as CONTINUE records; a 20000-byte group gives pieces of 8224, 8224
        // and 3552.
        if (globals && (record.number == 0x00FC || record.number == 0x000A)) {
            const QByteArray group = WriteGlobal(data);
            for (qsizetype at = 0; at < group.size(); at += 8224)
                out += RecordOf(at == 0 ? rtMsoDrawingGroup : rtContinue, group.mid(at, 8224));
            globals = false;
        }
        // Each sheet's drawing records go just before its 0x023E record, and only after that
        // sheet's BOF has been counted.
        if (sheet >= 0 && record.number == 0x023E)
            out += WriteSheet(data, sheet);
        // A 0x0085 record holds a stream position in the first four bytes of its body, 4 bytes
        // past the record start. The offset is noted here and filled in after the loop.
        if (record.number == 0x0085)
            positionFields.append(out.size() + 4);
        out += RecordOf(record.number, record.body);
    }
    // Inserted records shift every sheet, so the i-th 0x0085 record gets the offset of the i-th
    // sheet's BOF in the new stream. Surplus entries on either side are left as they are.
    for (qsizetype i = 0; i < positionFields.size() && i < sheetStarts.size(); ++i)
        qToLittleEndian<quint32>(quint32(sheetStarts[i]), out.data() + positionFields[i]);
    return out;
}

void WriteWorkbookFile(const QString &path, const QByteArray &stream)
{
    // Creates a new compound file whose only stream is Workbook, holding stream, and closes it
    // before the caller reads it back. A failed ASSERT_TRUE here ends only this helper.
    TCFile file(cfCreateNew, path);
    ASSERT_TRUE(file.Root()->AddNewStream("Workbook")->WriteBytes(stream.constData(), stream.size()));
    file.Close();
}

} // namespace

/// An xlwt workbook (two sheets) with data's drawings put in, saved as path.
bool MakeWorkbookWithDrawings(const QTemporaryDir &dir, const TMSOData &data, const QString &path, QString *why)
{
    // Builds a base workbook with xlwt in dir, reads its records, inserts data's drawings and
    // writes the result to path. If the base workbook cannot be made, why was handed to
    // MakeXlwtWorkbook and false is returned.
    const QString base = TempPath(dir, "base.xls");
    if (!cfiletest::MakeXlwtWorkbook(base, 5, {}, why))
        return false;
    WriteWorkbookFile(path, WithDrawings(WorkbookRecords(base), data));
    // Success is judged only by a file existing at path.
    return QFileInfo::exists(path);
}

TEST(TMSOData, WritesCommentsXlrdReads)
{
    CFILE_REQUIRE_PYTHON_MODULE("xlwt");
    CFILE_REQUIRE_PYTHON_MODULE("xlrd");
    QTemporaryDir dir;
    TMSOData data;
    const auto run = [](quint16 first, quint16 font) { return Word(first) + Word(font) + DWord(0); };
    // The first comment has two runs, font 1 from character 0 and font 0 from character 5. The
    // second has no runs, and the third, on sheet 1, has an empty author.
    data.AddShapeComment(0, 2, 1, QStringLiteral("Ann:\nbold then plain"), QStringLiteral("Ann \u00c7"),
                         run(0, 1) + run(5, 0), 2, 0, 1, 0, 4, 0, 5, 0);
    data.AddShapeComment(0, 7, 0, QStringLiteral("no runs \u0131"), QStringLiteral("Bob"), {}, 1, 0, 6, 0, 3, 0, 9, 0);
    data.AddShapeComment(1, 0, 3, QStringLiteral("x"), QString(), {}, 4, 0, 0, 0, 6, 0, 3, 0);
    data.PrepareWriteMSOData();
    const QString path = TempPath(dir, "notes.xls");
    QString why;
    ASSERT_TRUE(MakeWorkbookWithDrawings(dir, data, path, &why)) << why.toStdString();

    // The script prints one line per comment: sheet, row, column, author, text, and the runs as
    // first/font pairs, sorted by cell within each sheet.
    const cfiletest::ProcessResult r = cfiletest::RunPython(QStringLiteral(R"PY(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for index, sheet in enumerate(book.sheets()):
    for (row, column), note in sorted(sheet.cell_note_map.items()):
        runs = ",".join("%d/%d" % run for run in note.rich_text_runlist)
        sys.stdout.buffer.write(("%d|%d|%d|%s|%s|%s\n" % (index, row, column, note.author, note.text, runs)).encode("utf-8"))
)PY"),
                                                            {path});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.err.toStdString();
    // A comment written without runs lists only 0/0 here, and the empty author shows as nothing
    // between two bars.
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("0|2|1|Ann \u00c7|Ann:\nbold then plain|0/1,5/0\n"
                                                       "0|7|0|Bob|no runs \u0131|0/0\n"
                                                       "1|0|3||x|0/0\n"));
}

TEST(TMSOData, WritesDrawingsLibreOfficeReads)
{
    if (cfiletest::FindProgram(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    CFILE_REQUIRE_PYTHON_MODULE("xlwt");
    QTemporaryDir dir;
    const QByteArray png = MakePicture("PNG", 37, 21, 3);
    const QByteArray jpeg = MakePicture("JPG", 120, 90, 4);
    TMSOData data;
    qint32 pngId = 0, jpegId = 0, width = 0, height = 0;
    TEasyStream pngStream(png), jpegStream(jpeg);
    data.AddBLIPData(QString(), &pngStream, pngId, width, height);
    data.AddBLIPData(QString(), &jpegStream, jpegId, width, height);
    data.AddShapeImage(0, pngId, 3, 0, 1, 0, 5, 0, 4, 0);
    // more comments than one block of identifiers holds, on the first sheet
    constexpr int comments = 1030;
    for (int i = 0; i < comments; ++i)
        AddComment(data, 0, 10 + i, 1, QStringLiteral("note %1 \u011f").arg(i));
    data.AddShapeImage(1, jpegId, 2, 0, 2, 0, 6, 0, 8, 0);
    data.AddShapeComment(1, 4, 3, QStringLiteral("second sheet"), QStringLiteral("Bob"), {}, 4, 0, 3, 0, 6, 0, 7, 0);
    data.PrepareWriteMSOData();

    const QString ours = TempPath(dir, "ours.xls");
    QString why;
    ASSERT_TRUE(MakeWorkbookWithDrawings(dir, data, ours, &why)) << why.toStdString();
    const QString converted = dir.filePath(QStringLiteral("converted"));
    ASSERT_TRUE(QDir().mkpath(converted));
    // LibreOffice opens our file and writes its own xls copy into converted under the same name,
    // with dir/profile passed as the profile path.
    ASSERT_TRUE(cfiletest::RunSoffice(dir.filePath(QStringLiteral("profile")),
                                      {QStringLiteral("--convert-to"), QStringLiteral("xls"),
                                       QStringLiteral("--outdir"), converted, ours},
                                      &why))
        << why.toStdString();

    // LibreOffice's own file, read back: the pictures and comments came through
    // (LibreOffice keeps no comment authors)
    TMSOData read;
    // The file read here is the one LibreOffice wrote, not ours.
    FeedWorkbookRecords(read, WorkbookRecords(converted + QStringLiteral("/ours.xls")));
    read.DeleteUnconfirmedShapes();
    QList<QByteArray> pictures;
    QMap<QString, QString> notes; // "sheet:row:column" -> text
    for (qint32 i = 0; i < read.ShapesCount(); ++i) {
        const TMSOShape &shape = read.Shapes(i);
        // Picture numbers read from a file count from 1, hence BLIPID - 1.
        if (const auto *image = dynamic_cast<const TMSOShapeImage *>(&shape))
            pictures.append(read.BLIPs(image->BLIPID - 1).ImageData().Data());
        else if (const auto *note = dynamic_cast<const TMSOShapeComment *>(&shape))
            notes.insert(QStringLiteral("%1:%2:%3").arg(note->SheetIndex).arg(note->LinkedToRow).arg(note->LinkedToColumn),
                         note->Text);
    }
    ASSERT_EQ(pictures.size(), 2);
    // The PNG comes back unchanged.
    EXPECT_TRUE(pictures[0] == png);
    // LibreOffice reads 17 bytes more than a JPEG holds, from its own files as well
    EXPECT_TRUE(pictures[1].startsWith(jpeg)) << pictures[1].size() << " bytes for " << jpeg.size();
    // 1030 comments on sheet 0 plus one on sheet 1. Sheet 0's first and last sit at rows 10 and 10
    // + 1029 = 1039, both on column 1.
    EXPECT_EQ(notes.size(), comments + 1);
    EXPECT_EQ(notes.value(QStringLiteral("0:10:1")), QStringLiteral("note 0 \u011f"));
    EXPECT_EQ(notes.value(QStringLiteral("0:1039:1")), QStringLiteral("note 1029 \u011f"));
    EXPECT_EQ(notes.value(QStringLiteral("1:4:3")), QStringLiteral("second sheet"));
}
