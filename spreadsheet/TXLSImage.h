#pragma once

// Pictures placed over a sheet's cells: from a file or held in memory, stretched over
// a rectangle of cells or placed by a pixel offset from a cell at a size in pixels.

#include "EasyStream.h"

#include <QString>

#include <memory>
#include <vector>

enum TXLSImageType : quint8 {
    xlimgNone = 0,
    xlimgBMP,
    xlimgJPG,
    xlimgPNG,
    xlimgWMF,
    xlimgEMF,
};

/// One picture of a sheet. Its data are in file form (see TMSOData.h).
class TXLSImage
{
public:
    /// A picture of a file stretched over the cells from the top-left to the
    /// bottom-right cell, both included; right and bottom -1 give the picture its
    /// own size from the top-left cell.
    TXLSImage(const QString &fileName, qint32 leftColumn, qint32 topRow, qint32 rightColumn, qint32 bottomRow);
    /// The same for data in memory; the stream is taken over.
    static std::unique_ptr<TXLSImage> CreateFromStream(std::unique_ptr<TEasyStream> stream, qint32 leftColumn,
                                                       qint32 topRow, qint32 rightColumn, qint32 bottomRow);
    /// A picture of a file placed at a pixel offset from a cell and shown at a size
    /// in pixels (0 for its own size).
    static std::unique_ptr<TXLSImage> CreatePx(const QString &fileName, qint32 leftColumn, qint32 topRow,
                                               qint32 leftColumnOffsetPx, qint32 topRowOffsetPx,
                                               qint32 stretchToWidthPx, qint32 stretchToHeightPx);
    static std::unique_ptr<TXLSImage> CreateFromStreamPx(std::unique_ptr<TEasyStream> stream, qint32 leftColumn,
                                                         qint32 topRow, qint32 leftColumnOffsetPx,
                                                         qint32 topRowOffsetPx, qint32 stretchToWidthPx,
                                                         qint32 stretchToHeightPx);
    TXLSImage(const TXLSImage &) = delete;
    TXLSImage &operator=(const TXLSImage &) = delete;

    /// The picture file; empty for a picture held in memory.
    QString FileName() const { return m_fileName; }
    qint32 LeftColumn() const { return m_leftColumn; }
    qint32 TopRow() const { return m_topRow; }
    /// -1 when the picture keeps its own size or is placed by pixels.
    qint32 RightColumn() const { return m_rightColumn; }
    qint32 BottomRow() const { return m_bottomRow; }
    /// 0 for the picture's own size.
    qint32 StretchToWidthPx() const { return m_stretchToWidthPx; }
    qint32 StretchToHeightPx() const { return m_stretchToHeightPx; }
    qint32 LeftColumnOffsetPx() const { return m_leftColumnOffsetPx; }
    qint32 TopRowOffsetPx() const { return m_topRowOffsetPx; }
    /// The picture held in memory; nullptr for a picture read from its file.
    TEasyStream *ImageData() const { return m_imageData.get(); }
    /// The OfficeArt picture type of the last detection (0 before one).
    qint32 BLIPType() const { return m_blipType; }

    /// The kind of picture, detected from its first bytes on first need (again on
    /// each call while it is not one the library takes). Throws std::runtime_error
    /// when the file cannot be opened or holds fewer than 10 bytes.
    TXLSImageType ImageType() const;
    /// Writes the picture as a file of its kind; with autoExtension ".bmp", ".jpg",
    /// ".png", ".wmz" or ".emz" is appended by its type. Throws as ImageType and as
    /// SaveBLIPToFile.
    void SaveAs(const QString &fileName, bool autoExtension) const;

    /// A picture like this one: the same file or a copy of the data, the same place
    /// and size.
    std::unique_ptr<TXLSImage> Copy() const;

private:
    /// The picture's bytes: its data, or its file's.
    QByteArray Bytes() const;

    QString m_fileName;
    qint32 m_leftColumn = 0;
    qint32 m_topRow = 0;
    qint32 m_rightColumn = -1;
    qint32 m_bottomRow = -1;
    qint32 m_stretchToWidthPx = 0;
    qint32 m_stretchToHeightPx = 0;
    qint32 m_leftColumnOffsetPx = 0;
    qint32 m_topRowOffsetPx = 0;
    std::unique_ptr<TEasyStream> m_imageData;
    mutable TXLSImageType m_imageType = xlimgNone;
    mutable qint32 m_blipType = 0;
};

/// The pictures of a sheet, owned.
class TXLSImages
{
public:
    TXLSImages() = default;
    TXLSImages(const TXLSImages &) = delete;
    TXLSImages &operator=(const TXLSImages &) = delete;

    /// A picture of a file at its own size from a cell.
    TXLSImage &Add(const QString &fileName, qint32 leftColumn, qint32 topRow);
    TXLSImage &AddStretch(const QString &fileName, qint32 leftColumn, qint32 topRow, qint32 rightColumn,
                          qint32 bottomRow);
    /// Pictures of bytesToRead bytes of a caller's stream from streamPositionFrom (0
    /// bytes: the whole stream from its start); the bytes are copied. Throws
    /// std::runtime_error "Stream read error" when the stream holds fewer bytes.
    TXLSImage &AddFromStream(TEasyStream &stream, qint64 streamPositionFrom, qint64 streamBytesToRead,
                             qint32 leftColumn, qint32 topRow);
    TXLSImage &AddStretchFromStream(TEasyStream &stream, qint64 streamPositionFrom, qint64 streamBytesToRead,
                                    qint32 leftColumn, qint32 topRow, qint32 rightColumn, qint32 bottomRow);
    TXLSImage &AddPx(const QString &fileName, qint32 leftColumn, qint32 topRow, qint32 leftColumnOffsetPx,
                     qint32 topRowOffsetPx);
    TXLSImage &AddStretchPx(const QString &fileName, qint32 leftColumn, qint32 topRow, qint32 leftColumnOffsetPx,
                            qint32 topRowOffsetPx, qint32 stretchToWidthPx, qint32 stretchToHeightPx);
    TXLSImage &AddFromStreamPx(TEasyStream &stream, qint64 streamPositionFrom, qint64 streamBytesToRead,
                               qint32 leftColumn, qint32 topRow, qint32 leftColumnOffsetPx, qint32 topRowOffsetPx);
    TXLSImage &AddStretchFromStreamPx(TEasyStream &stream, qint64 streamPositionFrom, qint64 streamBytesToRead,
                                      qint32 leftColumn, qint32 topRow, qint32 leftColumnOffsetPx,
                                      qint32 topRowOffsetPx, qint32 stretchToWidthPx, qint32 stretchToHeightPx);
    /// Appends a picture, taking it over.
    TXLSImage &AddItem(std::unique_ptr<TXLSImage> image);
    /// Frees the picture at index; EListError outside the list.
    void Delete(qsizetype index);
    void Clear() { m_items.clear(); }
    qsizetype Count() const { return qsizetype(m_items.size()); }
    /// The picture at index; EListError outside the list.
    TXLSImage &Items(qsizetype index) const;

private:
    std::vector<std::unique_ptr<TXLSImage>> m_items;
};
