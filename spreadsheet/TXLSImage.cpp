/*
 * Keeps a sheet's pictures, each taken either from a file or from bytes held in memory, and placed
 * either over a rectangle of cells or at a pixel offset from a cell with a size in pixels. The
 * factory functions fill one placement form and leave the other at its marker values: right and
 * bottom -1, stretch sizes 0. A picture's bytes are fetched on demand, from the held stream or by
 * reading the file again on each call. Its kind is detected from the first 10 bytes and cached
 * only once it is recognised. TXLSImages owns the pictures and sends every Add call through
 * AddItem; the stream variants first copy the requested part of the caller's stream into a stream
 * of their own.
 */
#include "TXLSImage.h"

#include "TMSOData.h"

#include <stdexcept>

namespace {

// Thrown both for a short read of a caller's stream and for picture data of fewer than 10 bytes.
[[noreturn]] void StreamReadError()
{
    throw std::runtime_error("Stream read error");
}

// bytesToRead bytes of the caller's stream from position (0 bytes: all of it).
std::unique_ptr<TEasyStream> CopyStreamPart(TEasyStream &stream, qint64 position, qint64 bytesToRead)
{
    // With a count of 0 the position is ignored and the new stream holds the whole data of the
    // caller's stream.
    if (bytesToRead == 0)
        return std::make_unique<TEasyStream>(stream.Data());
    // Moves the caller's stream, so its position is not the same after the call.
    stream.SetPosition(position);
    QByteArray bytes;
    // Fails, and so throws, when fewer than bytesToRead bytes remain after position.
    if (!stream.ReadString(bytes, bytesToRead))
        StreamReadError();
    return std::make_unique<TEasyStream>(bytes);
}

} // namespace

TXLSImage::TXLSImage(const QString &fileName, qint32 leftColumn, qint32 topRow, qint32 rightColumn,
                     qint32 bottomRow)
    : m_fileName(fileName), m_leftColumn(leftColumn), m_topRow(topRow), m_rightColumn(rightColumn),
      m_bottomRow(bottomRow)
{
}

std::unique_ptr<TXLSImage> TXLSImage::CreateFromStream(std::unique_ptr<TEasyStream> stream, qint32 leftColumn,
                                                       qint32 topRow, qint32 rightColumn, qint32 bottomRow)
{
    // The empty file name marks a picture held in memory; Bytes looks at the held stream first in
    // any case.
    auto image = std::make_unique<TXLSImage>(QString(), leftColumn, topRow, rightColumn, bottomRow);
    image->m_imageData = std::move(stream);
    return image;
}

std::unique_ptr<TXLSImage> TXLSImage::CreatePx(const QString &fileName, qint32 leftColumn, qint32 topRow,
                                               qint32 leftColumnOffsetPx, qint32 topRowOffsetPx,
                                               qint32 stretchToWidthPx, qint32 stretchToHeightPx)
{
    // Right and bottom -1 mark a picture placed by pixels, not stretched over cells.
    auto image = std::make_unique<TXLSImage>(fileName, leftColumn, topRow, -1, -1);
    image->m_leftColumnOffsetPx = leftColumnOffsetPx;
    image->m_topRowOffsetPx = topRowOffsetPx;
    image->m_stretchToWidthPx = stretchToWidthPx;
    image->m_stretchToHeightPx = stretchToHeightPx;
    return image;
}

std::unique_ptr<TXLSImage> TXLSImage::CreateFromStreamPx(std::unique_ptr<TEasyStream> stream, qint32 leftColumn,
                                                         qint32 topRow, qint32 leftColumnOffsetPx,
                                                         qint32 topRowOffsetPx, qint32 stretchToWidthPx,
                                                         qint32 stretchToHeightPx)
{
    auto image = CreatePx(QString(), leftColumn, topRow, leftColumnOffsetPx, topRowOffsetPx, stretchToWidthPx,
                          stretchToHeightPx);
    // Attached after CreatePx, which only knows file pictures, so both factory paths set the pixel
    // fields the same way.
    image->m_imageData = std::move(stream);
    return image;
}

QByteArray TXLSImage::Bytes() const
{
    if (m_imageData) {
        // Rewinds the held stream before its data are taken.
        m_imageData->SetPosition(0);
        return m_imageData->Data();
    }
    // A file picture is read again on every call; nothing of it is cached.
    return ReadPictureFile(m_fileName);
}

TXLSImageType TXLSImage::ImageType() const
{
    // Only a recognised kind is cached; xlimgNone sends every later call through detection again,
    // reading the bytes once more.
    if (m_imageType != xlimgNone)
        return m_imageType;
    const QByteArray bytes = Bytes();
    if (bytes.size() < 10)
        StreamReadError();
    // Also keeps the OfficeArt type, which SaveAs passes to SaveBLIPToFile.
    m_blipType = DetectBLIPType(bytes.left(10));
    switch (m_blipType) {
    case msoblipDIB: m_imageType = xlimgBMP; break;
    case msoblipJPEG: m_imageType = xlimgJPG; break;
    case msoblipPNG: m_imageType = xlimgPNG; break;
    case msoblipWMF: m_imageType = xlimgWMF; break;
    case msoblipEMF: m_imageType = xlimgEMF; break;
    default: m_imageType = xlimgNone; break;
    }
    return m_imageType;
}

void TXLSImage::SaveAs(const QString &fileName, bool autoExtension) const
{
    // ImageType may read the bytes a second time when the kind is not cached yet; for a file
    // picture that means two reads.
    const TEasyStream picture(Bytes());
    const TXLSImageType type = ImageType();
    QString target = fileName;
    if (autoExtension) {
        // Indexed by the TXLSImageType value, so the order must follow the enum: xlimgPNG is 3,
        // which picks ".png", and xlimgNone gives no extension.
        static const char *const extensions[] = {"", ".bmp", ".jpg", ".png", ".wmz", ".emz"};
        target += QLatin1String(extensions[type]);
    }
    // ImageType was called just above, so m_blipType holds this picture's detected type.
    SaveBLIPToFile(picture, target, quint8(m_blipType));
}

std::unique_ptr<TXLSImage> TXLSImage::Copy() const
{
    // The cached kind and OfficeArt type are not copied; the copy detects them again on first
    // need.
    auto copy = std::make_unique<TXLSImage>(m_fileName, m_leftColumn, m_topRow, m_rightColumn, m_bottomRow);
    copy->m_stretchToWidthPx = m_stretchToWidthPx;
    copy->m_stretchToHeightPx = m_stretchToHeightPx;
    copy->m_leftColumnOffsetPx = m_leftColumnOffsetPx;
    copy->m_topRowOffsetPx = m_topRowOffsetPx;
    if (m_imageData)
        copy->m_imageData = std::make_unique<TEasyStream>(m_imageData->Data());
    return copy;
}

// --- TXLSImages ---------------------------------------------------------------------------

TXLSImage &TXLSImages::Add(const QString &fileName, qint32 leftColumn, qint32 topRow)
{
    // -1 for right and bottom keeps the picture at its own size from the top-left cell.
    return AddStretch(fileName, leftColumn, topRow, -1, -1);
}

TXLSImage &TXLSImages::AddStretch(const QString &fileName, qint32 leftColumn, qint32 topRow, qint32 rightColumn,
                                  qint32 bottomRow)
{
    return AddItem(std::make_unique<TXLSImage>(fileName, leftColumn, topRow, rightColumn, bottomRow));
}

TXLSImage &TXLSImages::AddFromStream(TEasyStream &stream, qint64 streamPositionFrom, qint64 streamBytesToRead,
                                     qint32 leftColumn, qint32 topRow)
{
    return AddStretchFromStream(stream, streamPositionFrom, streamBytesToRead, leftColumn, topRow, -1, -1);
}

TXLSImage &TXLSImages::AddStretchFromStream(TEasyStream &stream, qint64 streamPositionFrom,
                                            qint64 streamBytesToRead, qint32 leftColumn, qint32 topRow,
                                            qint32 rightColumn, qint32 bottomRow)
{
    return AddItem(TXLSImage::CreateFromStream(CopyStreamPart(stream, streamPositionFrom, streamBytesToRead),
                                               leftColumn, topRow, rightColumn, bottomRow));
}

TXLSImage &TXLSImages::AddPx(const QString &fileName, qint32 leftColumn, qint32 topRow, qint32 leftColumnOffsetPx,
                             qint32 topRowOffsetPx)
{
    // Stretch sizes 0 give the picture its own size in pixels.
    return AddStretchPx(fileName, leftColumn, topRow, leftColumnOffsetPx, topRowOffsetPx, 0, 0);
}

TXLSImage &TXLSImages::AddStretchPx(const QString &fileName, qint32 leftColumn, qint32 topRow,
                                    qint32 leftColumnOffsetPx, qint32 topRowOffsetPx, qint32 stretchToWidthPx,
                                    qint32 stretchToHeightPx)
{
    return AddItem(TXLSImage::CreatePx(fileName, leftColumn, topRow, leftColumnOffsetPx, topRowOffsetPx,
                                       stretchToWidthPx, stretchToHeightPx));
}

TXLSImage &TXLSImages::AddFromStreamPx(TEasyStream &stream, qint64 streamPositionFrom, qint64 streamBytesToRead,
                                       qint32 leftColumn, qint32 topRow, qint32 leftColumnOffsetPx,
                                       qint32 topRowOffsetPx)
{
    return AddStretchFromStreamPx(stream, streamPositionFrom, streamBytesToRead, leftColumn, topRow,
                                  leftColumnOffsetPx, topRowOffsetPx, 0, 0);
}

TXLSImage &TXLSImages::AddStretchFromStreamPx(TEasyStream &stream, qint64 streamPositionFrom,
                                              qint64 streamBytesToRead, qint32 leftColumn, qint32 topRow,
                                              qint32 leftColumnOffsetPx, qint32 topRowOffsetPx,
                                              qint32 stretchToWidthPx, qint32 stretchToHeightPx)
{
    return AddItem(TXLSImage::CreateFromStreamPx(CopyStreamPart(stream, streamPositionFrom, streamBytesToRead),
                                                 leftColumn, topRow, leftColumnOffsetPx, topRowOffsetPx,
                                                 stretchToWidthPx, stretchToHeightPx));
}

TXLSImage &TXLSImages::AddItem(std::unique_ptr<TXLSImage> image)
{
    // The picture sits on the heap, so the returned reference stays valid as the vector grows,
    // until Delete or Clear removes it.
    m_items.push_back(std::move(image));
    return *m_items.back();
}

void TXLSImages::Delete(qsizetype index)
{
    // Throws for an index outside 0 to Count() - 1 before the vector is touched.
    CheckListIndex(index, Count());
    // Frees the picture; any reference to it taken from an Add call or from Items is no longer
    // valid.
    m_items.erase(m_items.begin() + index);
}

TXLSImage &TXLSImages::Items(qsizetype index) const
{
    CheckListIndex(index, Count());
    return *m_items[size_t(index)];
}
