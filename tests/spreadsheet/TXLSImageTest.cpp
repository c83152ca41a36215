/*
 * Exercises the picture list and single pictures: where a picture sits (by cells, by a cell plus
 * pixel offsets, or stretched to a pixel size), how much of a source stream becomes its data, how
 * its kind is found from a file or from data, which errors an unreadable picture gives, how it
 * saves itself and what a copy keeps. File-based pictures read real files that WritePicture puts
 * into a temporary directory, so detection and saving run against the file system. Each case table
 * is checked under SCOPED_TRACE, so a failure names its row.
 */
#include "TXLSImage.h"

#include "DrawingTestSupport.h"
#include "TMSOData.h"
#include "XLSError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using drawingtest::MakePicture;

namespace {

// Writes the bytes to name inside dir and gives back the full path. A failed write is only a
// non-fatal expectation failure, so the path is still returned and the assertions that read it
// report what follows.
QString WritePicture(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(cfiletest::WriteFileBytes(path, bytes));
    return path;
}

} // namespace

TEST(TXLSImages, PlacesPicturesByCellsOrByPixels)
{
    TXLSImages images;
    // One stream feeds both stream-based additions below. Each asks for position 0 and count 0,
    // and a count of 0 copies the whole stream (see the next test), so both get the full picture.
    TEasyStream stream(MakePicture("PNG", 4, 4));
    // Add places the picture by its top-left cell only (left column 2, top row 3); the table below
    // expects -1 for the far corner and zeros for offsets and sizes.
    const TXLSImage &own = images.Add(QStringLiteral("a.png"), 2, 3);
    const TXLSImage &stretched = images.AddStretch(QStringLiteral("b.png"), 1, 1, 4, 6);
    const TXLSImage &byPixels = images.AddPx(QStringLiteral("c.png"), 5, 7, 10, 12);
    const TXLSImage &sized = images.AddStretchPx(QStringLiteral("d.png"), 5, 7, 10, 12, 300, 200);
    // The stream forms take position and count first and the placement after, so 8 and 9 become
    // left column and top row; AddStretchFromStreamPx then adds pixel offsets 1 and 2 and a target
    // size of 30 by 40.
    const TXLSImage &fromStream = images.AddFromStream(stream, 0, 0, 8, 9);
    const TXLSImage &fromStreamPx = images.AddStretchFromStreamPx(stream, 0, 0, 8, 9, 1, 2, 30, 40);
    // Each row refers to one added picture and lists what its getters must give; right and bottom
    // of -1 mark a picture anchored by one cell, and only the stream-based pictures hold data in
    // memory.
    const struct
    {
        const char *what;
        const TXLSImage &image;
        QString fileName;
        qint32 left, top, right, bottom, offsetX, offsetY, width, height;
        bool hasData;
    } cases[] = {
        {"own size", own, QStringLiteral("a.png"), 2, 3, -1, -1, 0, 0, 0, 0, false},
        {"stretched over cells", stretched, QStringLiteral("b.png"), 1, 1, 4, 6, 0, 0, 0, 0, false},
        {"by pixels", byPixels, QStringLiteral("c.png"), 5, 7, -1, -1, 10, 12, 0, 0, false},
        {"by pixels at a size", sized, QStringLiteral("d.png"), 5, 7, -1, -1, 10, 12, 300, 200, false},
        {"from a stream", fromStream, QString(), 8, 9, -1, -1, 0, 0, 0, 0, true},
        {"from a stream by pixels", fromStreamPx, QString(), 8, 9, -1, -1, 1, 2, 30, 40, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.image.FileName(), c.fileName);
        EXPECT_EQ(c.image.LeftColumn(), c.left);
        EXPECT_EQ(c.image.TopRow(), c.top);
        EXPECT_EQ(c.image.RightColumn(), c.right);
        EXPECT_EQ(c.image.BottomRow(), c.bottom);
        EXPECT_EQ(c.image.LeftColumnOffsetPx(), c.offsetX);
        EXPECT_EQ(c.image.TopRowOffsetPx(), c.offsetY);
        EXPECT_EQ(c.image.StretchToWidthPx(), c.width);
        EXPECT_EQ(c.image.StretchToHeightPx(), c.height);
        EXPECT_EQ(c.image.ImageData() != nullptr, c.hasData);
        EXPECT_EQ(c.image.BLIPType(), 0); // nothing detected yet
    }
    // Count covers all six additions, whichever Add form made them.
    EXPECT_EQ(images.Count(), 6);
}

TEST(TXLSImages, CopiesThePartOfAStreamAskedFor)
{
    const QByteArray bytes = cfiletest::RandomBytes(100, 3);
    // Three ways to take part of a 100-byte stream: 20 bytes from 10, the last 40 bytes from 60
    // (60 + 40 ends exactly at the stream's end), and a count of 0, which ignores the position and
    // takes everything.
    const struct
    {
        const char *what;
        qint64 position;
        qint64 count;
        QByteArray expected;
    } cases[] = {
        {"a part", 10, 20, bytes.mid(10, 20)},
        {"the rest", 60, 40, bytes.mid(60)},
        {"a count of 0: the whole stream, whatever the position", 50, 0, bytes},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TXLSImages images;
        TEasyStream stream(bytes);
        // Each case uses a fresh list and a fresh stream, so no case depends on what an earlier
        // one did to either.
        TXLSImage &image = images.AddFromStreamPx(stream, c.position, c.count, 0, 0, 0, 0);
        ASSERT_NE(image.ImageData(), nullptr);
        EXPECT_EQ(image.ImageData()->Data(), c.expected);
    }
    TXLSImages images;
    TEasyStream stream(bytes);
    // From position 90, 20 bytes would end at 110, past the 100 the stream holds: the add throws a
    // read error and, as the count check after it shows, leaves no picture in the list.
    try {
        images.AddFromStream(stream, 90, 20, 0, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    EXPECT_EQ(images.Count(), 0);
}

TEST(TXLSImage, DetectsItsTypeFromFileOrData)
{
    QTemporaryDir dir;
    // Each kind is checked once from a file and once from a stream. The WMF and EMF data share
    // eight 0xFF bytes and differ only in the byte after them; the last case, at 13 bytes, is long
    // enough to read (the next test needs at least 10) but matches no kind, giving xlimgNone and
    // msoblipERROR.
    const struct
    {
        const char *what;
        QByteArray bytes;
        TXLSImageType type;
        qint32 blipType;
    } cases[] = {
        {"PNG", MakePicture("PNG", 3, 3), xlimgPNG, msoblipPNG},
        {"JPEG", MakePicture("JPG", 3, 3), xlimgJPG, msoblipJPEG},
        {"BMP", MakePicture("BMP", 3, 3), xlimgBMP, msoblipDIB},
        {"WMF", QByteArray(8, char(0xFF)) + QByteArray("\x03\xFFrest", 6), xlimgWMF, msoblipWMF},
        {"EMF", QByteArray(8, char(0xFF)) + QByteArray("\x02\xFFrest", 6), xlimgEMF, msoblipEMF},
        {"something else", QByteArray("0123456789abc"), xlimgNone, msoblipERROR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases reuse the name p.bin, so each write replaces the previous case's picture
        // before this object reads it.
        const TXLSImage fromFile(WritePicture(dir, QStringLiteral("p.bin"), c.bytes), 0, 0, -1, -1);
        EXPECT_EQ(fromFile.ImageType(), c.type);
        EXPECT_EQ(fromFile.BLIPType(), c.blipType);
        auto stream = std::make_unique<TEasyStream>(c.bytes);
        // The stream is moved off its start before creation, yet the kind still comes out right
        // and the position afterwards is 0: detection looks at the data from its beginning and
        // leaves the stream rewound.
        stream->SetPosition(4);
        TEasyStream *data = stream.get();
        const auto fromData = TXLSImage::CreateFromStream(std::move(stream), 0, 0, -1, -1);
        EXPECT_EQ(fromData->ImageType(), c.type);
        EXPECT_EQ(data->Position(), 0);
    }

    // a type found is kept; none found is looked for again
    const QString path = WritePicture(dir, QStringLiteral("later.png"), QByteArray("not yet a picture"));
    const TXLSImage image(path, 0, 0, -1, -1);
    EXPECT_EQ(image.ImageType(), xlimgNone);
    // The same const object re-reads the file at each call while no kind is known, so the rewrite
    // to a PNG changes its answer; once PNG is known, the BMP written next is never looked at.
    WritePicture(dir, QStringLiteral("later.png"), MakePicture("PNG", 2, 2));
    EXPECT_EQ(image.ImageType(), xlimgPNG);
    WritePicture(dir, QStringLiteral("later.png"), MakePicture("BMP", 2, 2));
    EXPECT_EQ(image.ImageType(), xlimgPNG);
}

TEST(TXLSImage, ReportsPicturesItCannotRead)
{
    QTemporaryDir dir;
    const struct
    {
        const char *what;
        QString path;
        const char *message;
    } cases[] = {
        {"a missing file", dir.filePath(QStringLiteral("missing.png")), "Cannot open file"},
        {"fewer than 10 bytes", WritePicture(dir, QStringLiteral("short.png"), QByteArray("\x89PNG", 4)),
         "Stream read error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Construction does not throw: the error surfaces only when ImageType first needs the
        // bytes. Only the start of the message is compared, since more text may follow it.
        const TXLSImage image(c.path, 0, 0, -1, -1);
        try {
            image.ImageType();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QLatin1String(c.message))) << e.what();
        }
        // SaveAs on the same unreadable picture throws too.
        EXPECT_THROW(image.SaveAs(dir.filePath(QStringLiteral("out")), true), std::runtime_error);
    }
}

TEST(TXLSImage, SavesItselfWithTheExtensionOfItsType)
{
    QTemporaryDir dir;
    const QByteArray png = MakePicture("PNG", 6, 5);
    const QByteArray bmp = MakePicture("BMP", 6, 5);
    const QByteArray other("0123456789abcdef");
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool fromStream;
        bool autoExtension;
        const char *savedAs;
    } cases[] = {
        {"a PNG file", png, false, true, "out.png"},
        {"a PNG stream", png, true, true, "out.png"},
        {"without the extension", png, true, false, "out"},
        {"a BMP", bmp, false, true, "out.bmp"},
        {"an unknown kind keeps the name", other, true, true, "out"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new output directory per case, so the file read back can only come from this case's
        // save; each case saves under the bare name out and expects either the extension its kind
        // adds or none.
        QTemporaryDir out;
        // File cases all write to the name source in the shared directory, replacing the previous
        // case's bytes.
        std::unique_ptr<TXLSImage> image =
            c.fromStream ? TXLSImage::CreateFromStream(std::make_unique<TEasyStream>(c.bytes), 0, 0, -1, -1)
                         : std::make_unique<TXLSImage>(WritePicture(dir, QStringLiteral("source"), c.bytes), 0, 0, -1, -1);
        image->SaveAs(out.filePath(QStringLiteral("out")), c.autoExtension);
        // The saved bytes must equal the source byte for byte, for file and stream pictures alike.
        EXPECT_EQ(cfiletest::ReadFileBytes(out.filePath(QLatin1String(c.savedAs))), c.bytes);
    }
}

TEST(TXLSImage, CopiesCarryDataAndPlacement)
{
    // Left column 3, top row 4, pixel offsets 5 and 6, stretched to 70 by 80; the picture takes
    // ownership of the stream it is given.
    auto original = TXLSImage::CreateFromStreamPx(std::make_unique<TEasyStream>(QByteArray("picture bytes")), 3, 4,
                                                  5, 6, 70, 80);
    const std::unique_ptr<TXLSImage> copy = original->Copy();
    // Overwriting the original's data after copying leaves the copy's bytes as they were, so Copy
    // gives the copy data of its own rather than a share of the original's stream.
    original->ImageData()->WriteBytes(QByteArray("changed"));
    ASSERT_NE(copy->ImageData(), nullptr);
    EXPECT_EQ(copy->ImageData()->Data(), QByteArray("picture bytes"));
    EXPECT_EQ(copy->LeftColumn(), 3);
    EXPECT_EQ(copy->TopRow(), 4);
    EXPECT_EQ(copy->LeftColumnOffsetPx(), 5);
    EXPECT_EQ(copy->TopRowOffsetPx(), 6);
    EXPECT_EQ(copy->StretchToWidthPx(), 70);
    EXPECT_EQ(copy->StretchToHeightPx(), 80);
    EXPECT_EQ(copy->RightColumn(), -1);

    // A file-based picture copies its name and all four corners but has no data to copy.
    const TXLSImage fromFile(QStringLiteral("f.png"), 1, 2, 3, 4);
    const std::unique_ptr<TXLSImage> fileCopy = fromFile.Copy();
    EXPECT_EQ(fileCopy->FileName(), QStringLiteral("f.png"));
    EXPECT_EQ(fileCopy->ImageData(), nullptr);
    EXPECT_EQ(fileCopy->BottomRow(), 4);
}

TEST(TXLSImages, DeletesAndClears)
{
    TXLSImages images;
    images.Add(QStringLiteral("a"), 0, 0);
    images.Add(QStringLiteral("b"), 1, 1);
    images.AddItem(std::make_unique<TXLSImage>(QStringLiteral("c"), 2, 2, -1, -1));
    // Deleting index 1 removes b, and c moves down to index 1; with two items left, 2 and -1 are
    // both out of range and throw EListError.
    images.Delete(1);
    ASSERT_EQ(images.Count(), 2);
    EXPECT_EQ(images.Items(1).FileName(), QStringLiteral("c"));
    EXPECT_THROW(images.Delete(2), EListError);
    EXPECT_THROW(images.Items(-1), EListError);
    images.Clear();
    EXPECT_EQ(images.Count(), 0);
}
