#pragma once

// Office drawing data of a workbook: the pictures of the drawing group, one drawing
// per sheet with a shape for every picture and cell comment, and the OBJ, TXO and
// NOTE records that go with the shapes. Also the picture-type detection, the picture
// export and the conversions between pixels and anchor fractions.
//
// A picture "in file form" is what a picture file holds: a JPEG or PNG file as it
// is; a BMP as a 14-byte file header and the bitmap from its information header on;
// an EMF or WMF as ten marker bytes (eight FF, the type, FF) followed by the stored
// metafile record data (16-byte identifier, 34-byte metafile header, compressed
// data). The picture store holds the "stored form": JPEG and PNG unchanged, a BMP
// without its file header, a metafile without its marker bytes.

#include "EasyStream.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

/// The header of an OfficeArt record.
struct TMSORecordHeader
{
    quint8 Version = 0;
    quint16 Instance = 0;
    quint16 FBT = 0; ///< the record type
    qint32 Length = 0;
};

/// Where a shape lies: 0-based cells and fractions of them (a column addition in
/// 1/1024 of the column's width, a row addition in 1/256 of the row's height).
struct TMSOClientAnchor
{
    qint32 ColumnFrom = 0;
    qint32 ColumnFromAddition = 0;
    qint32 RowFrom = 0;
    qint32 RowFromAddition = 0;
    qint32 ColumnTo = 0;
    qint32 ColumnToAddition = 0;
    qint32 RowTo = 0;
    qint32 RowToAddition = 0;

    friend bool operator==(const TMSOClientAnchor &, const TMSOClientAnchor &) = default;
};

/// A shape of a sheet's drawing; the kinds the library does not keep stay plain.
class TMSOShape
{
public:
    virtual ~TMSOShape() = default;

    qint32 SheetIndex = 0;
    TMSOClientAnchor Anchor;
    /// The OBJ record's object id; -1 until an OBJ record confirms a shape read.
    qint32 ObjectID = -1;
    /// The shape identifier.
    qint32 SPID = 0;
};

/// A picture frame.
class TMSOShapeImage : public TMSOShape
{
public:
    /// The picture: its 0-based position for shapes added for writing, the file's
    /// 1-based picture number for shapes read.
    qint32 BLIPID = 0;
};

/// The text box of a cell comment.
class TMSOShapeComment : public TMSOShape
{
public:
    qint32 LinkedToRow = 0;
    qint32 LinkedToColumn = 0;
    QString Text;
    QString Author;
    /// Formatting runs of the text as a TXO record holds them, 8 bytes per run.
    QByteArray RichFormat;
};

/// OfficeArt picture types (the BLIP types of the drawing format).
enum : quint8 {
    msoblipERROR = 0, ///< not a picture the library takes
    msoblipEMF = 2,
    msoblipWMF = 3,
    msoblipJPEG = 5,
    msoblipPNG = 6,
    msoblipDIB = 7,
};

/// One picture of the drawing group.
class TMSOBLIP
{
public:
    /// The picture: in stored form when added for writing, in file form when read.
    TEasyStream &ImageData() { return m_imageData; }
    const TEasyStream &ImageData() const { return m_imageData; }

    /// The file it came from; empty for a picture given as a stream.
    QString FileName;
    /// Image shapes that use it.
    qint32 RefCount = 0;
    qint32 OriginalWidthPx = 0;
    qint32 OriginalHeightPx = 0;
    quint8 BLIPType = msoblipERROR;
    /// The file's store entry had no data.
    bool IsEmpty = false;

private:
    TEasyStream m_imageData;
};

/// One block of 1024 shape identifiers and the drawing that uses it.
struct TMSOIdCluster
{
    qint32 DrawingID = 0;
    /// Identifiers of the block in use.
    qint32 IdsUsed = 0;
};

/// The numbering of shapes for writing. Each sheet with shapes is one drawing
/// whose identifiers come in whole blocks of 1024, one block after another in sheet
/// order: the group shape takes the first identifier of the drawing's first block,
/// its shapes the ones after it, running on into further blocks past 1,023 shapes.
class TMSOShapeMap
{
public:
    /// Forgets every list.
    void Clear();
    /// Appends a shape to its sheet's list; answers the list's new length.
    qint32 Add(TMSOShape *shape);
    /// Numbers the shapes of all lists: identifiers, object ids and blocks.
    void Number();

    /// The shapes of a sheet in order; nullptr for a sheet without shapes.
    const QList<TMSOShape *> *SheetShapes(qint32 sheetIndex) const;
    /// The group shape's identifier of a sheet's drawing (0 for a sheet without one).
    qint32 SheetFirstSPID(qint32 sheetIndex) const;
    /// The drawing id of a sheet: its index plus one.
    static qint32 DrawingID(qint32 sheetIndex) { return sheetIndex + 1; }

    qint32 MaxSPID() const { return m_maxSPID; }
    qint32 MaxSheetIndex() const { return m_maxSheetIndex; }
    /// Sheets that have a shape list: the drawings.
    qint32 ClustersCount() const;
    /// The identifier blocks in identifier order, from the block of 1024 on.
    const QList<TMSOIdCluster> &IdClusters() const { return m_idClusters; }

private:
    struct SheetCluster
    {
        QList<TMSOShape *> Shapes;
        qint32 FirstSPID = 0;
    };
    std::vector<std::unique_ptr<SheetCluster>> m_sheetClusters; // by sheet index
    QList<TMSOIdCluster> m_idClusters;
    qint32 m_maxSPID = 0;
    qint32 m_maxSheetIndex = -1;
};

/// The drawing data of one write or one read of a workbook.
class TMSOData
{
public:
    TMSOData();
    ~TMSOData();
    TMSOData(const TMSOData &) = delete;
    TMSOData &operator=(const TMSOData &) = delete;

    qint32 BLIPCount() const { return qint32(m_blips.size()); }
    qint32 ShapesCount() const { return qint32(m_shapes.size()); }
    /// The picture at a 0-based position; EListError outside.
    TMSOBLIP &BLIPs(qint32 index) const;
    /// The shape at a position in the order added or read; EListError outside.
    TMSOShape &Shapes(qint32 index) const;
    const TMSOShapeMap &ShapeMap() const { return m_shapeMap; }

    // --- writing -------------------------------------------------------------------

    /// Adds the picture of the file fileName (when not empty) or of imageData from
    /// its start, or finds an equal one already added (the same file name, or the
    /// same stored bytes for a stream). blipId gets its 0-based position, the sizes
    /// its pixels (1 x 1 for a metafile). Throws std::runtime_error "Unsupported image
    /// file format" or "Invalid JPEG file format", adding nothing; a file that cannot
    /// be read throws the file error.
    void AddBLIPData(const QString &fileName, TEasyStream *imageData, qint32 &blipId, qint32 &originalWidthPx,
                     qint32 &originalHeightPx);
    /// Adds (or finds) a JPEG as a read file held it, also one that AddBLIPData does
    /// not take (an Exif header where it looks for JFIF), keeping its bytes. False,
    /// adding nothing, when the bytes are no JPEG.
    bool AddJPEGAsRead(const QByteArray &picture, qint32 &blipId, qint32 &originalWidthPx, qint32 &originalHeightPx);
    /// Appends a picture shape and counts one more use of the picture.
    void AddShapeImage(qint32 sheetIndex, qint32 blipId, qint32 columnFrom, qint32 columnFromAddition,
                       qint32 rowFrom, qint32 rowFromAddition, qint32 columnTo, qint32 columnToAddition,
                       qint32 rowTo, qint32 rowToAddition);
    /// Appends a comment shape; richFormat holds the text's runs in the TXO form.
    void AddShapeComment(qint32 sheetIndex, qint32 linkedToRow, qint32 linkedToColumn, const QString &text,
                         const QString &author, const QByteArray &richFormat, qint32 columnFrom,
                         qint32 columnFromAddition, qint32 rowFrom, qint32 rowFromAddition, qint32 columnTo,
                         qint32 columnToAddition, qint32 rowTo, qint32 rowToAddition);
    /// Numbers all shapes; identifiers and object ids are valid after it.
    void PrepareWriteMSOData();
    /// The drawing group body (for MSODRAWINGGROUP and its CONTINUE records);
    /// nothing when there are no shapes.
    void WriteMSODataGlobal(TEasyStream &stream) const;
    /// The sheet's complete MSODRAWING, OBJ, TXO, CONTINUE and NOTE records (number,
    /// length, body each); nothing for a sheet without shapes.
    void WriteMSODataSheet(TEasyStream &stream, qint32 sheetIndex) const;

    // --- reading: record bodies in file order ----------------------------------------
    // Each throws EXLSError EXLS_INVALIDDRAWING for data that do not hold together.

    /// The joined bodies of MSODRAWINGGROUP and its CONTINUE records.
    void AddMSODrawingGroupData(TEasyStream &stream);
    /// One MSODRAWING body of a sheet.
    void AddMSODrawingData(TEasyStream &stream, qint32 sheetIndex);
    /// An OBJ body.
    void AddDescribesObjectData(TEasyStream &stream, qint32 sheetIndex);
    /// A TXO body (continueNumber 0) or the CONTINUE records after it (1, 2, ...):
    /// the text, then the formatting runs. A text longer than one record runs on
    /// into the next CONTINUE records as far as the TXO's character count says.
    void AddTextObjectData(TEasyStream &stream, qint32 sheetIndex, quint8 continueNumber);
    /// A NOTE body.
    void AddCommentData(TEasyStream &stream, qint32 sheetIndex);
    /// Drops the shapes that reading did not complete: other kinds of shapes, shapes
    /// no OBJ record confirmed, pictures that name no stored or a missing picture.
    void DeleteUnconfirmedShapes();
    /// Drops every shape read for a sheet (a drawing that could not be followed).
    void DeleteSheetShapes(qint32 sheetIndex);
    /// Drops every picture read (a drawing group that could not be followed); the
    /// picture shapes that used them go with DeleteUnconfirmedShapes.
    void ClearBLIPs() { m_blips.clear(); }

private:
    void ReadBStoreEntry(TBodyReader &reader, const TMSORecordHeader &header);
    /// Finds a picture equal to this one or appends it.
    void AddStoredBLIP(const QString &fileName, quint8 type, const QByteArray &stored, qint32 width, qint32 height,
                       qint32 &blipId, qint32 &originalWidthPx, qint32 &originalHeightPx);
    TMSOShape *LastShape() const { return m_shapes.empty() ? nullptr : m_shapes.back().get(); }
    TMSOShapeComment &LastComment() const;

    std::vector<std::unique_ptr<TMSOBLIP>> m_blips;
    std::vector<std::unique_ptr<TMSOShape>> m_shapes;
    TMSOShapeMap m_shapeMap;
    TMSORecordHeader m_record;
    qint32 m_currentSheetIndex = 0;
    qint32 m_lastMSOOBJ = -1;
    bool m_currentSpIsParsed = false;
    qint32 m_txoTextLength = -1; // characters the last TXO announced; -1 unknown
    bool m_txoRunsStarted = false;
};

/// The picture type of the first 10 bytes of a picture in file form; msoblipERROR
/// for anything else (and for fewer bytes).
quint8 DetectBLIPType(const QByteArray &firstBytes);

/// Writes a picture in file form to fileName as a complete file of its kind: JPEG
/// and PNG as they are, a BMP with its file header's size and data offset made
/// right, a metafile as a gzip file (.emz, .wmz) of the metafile. Throws EXLSError
/// EXLS_INVALIDDRAWING for a picture too short for its kind or a metafile that does
/// not decompress, and std::runtime_error when the file cannot be written.
void SaveBLIPToFile(const TEasyStream &data, const QString &fileName, quint8 blipType);

/// Pixels of a column addition: addition x column width / 1024, rounded.
qint32 ColumnAdditionToPx(qint32 addition, qint32 columnWidthPx);
/// The column addition of pixels: pixels x 1024 / column width, rounded; 0 for a
/// width of 0.
qint32 PxToColumnAddition(qint32 pixels, qint32 columnWidthPx);
/// Pixels of a row addition: addition x row height / 256, rounded.
qint32 RowAdditionToPx(qint32 addition, qint32 rowHeightPx);
/// The row addition of pixels: pixels x 256 / row height, rounded; 0 for a height of 0.
qint32 PxToRowAddition(qint32 pixels, qint32 rowHeightPx);

/// The bytes of a file; throws std::runtime_error "Cannot open file ..." when it
/// cannot be read.
QByteArray ReadPictureFile(const QString &fileName);
