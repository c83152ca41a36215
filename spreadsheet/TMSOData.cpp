/*
 * Keeps a workbook's drawing data and moves it between memory and OfficeArt and BIFF records: the
 * stored pictures (BLIPs), and the image and comment shapes placed on sheets. Writing has a fixed
 * order: shapes are added, then PrepareWriteMSOData groups them by sheet in a TMSOShapeMap and
 * numbers them, then WriteMSODataGlobal writes the drawing group with its picture store, and
 * WriteMSODataSheet writes each sheet's drawing, OBJ, TXO, CONTINUE and NOTE records. Reading goes
 * the other way. Drawing-group data fill the picture list and sheet drawing data add shapes. OBJ,
 * TXO and NOTE data then complete the most recent shape through the shared m_record, m_lastMSOOBJ
 * and m_txo members, and DeleteUnconfirmedShapes drops shapes that never got an object identifier
 * or a picture. Pictures can also be saved to files, and anchor offsets convert between cell
 * fractions and pixels.
 */
#include "TMSOData.h"

#include "XLSMetrics.h"
#include "XLSStrings.h"
#include "ZlibStream.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace {

// OfficeArt record types
constexpr quint16 ftDggContainer = 0xF000;
constexpr quint16 ftBStoreContainer = 0xF001;
constexpr quint16 ftDgContainer = 0xF002;
constexpr quint16 ftSpgrContainer = 0xF003;
constexpr quint16 ftSpContainer = 0xF004;
// The readers treat every type from ftDggContainer through ftLastContainer as a container: they
// read its header and step into its data instead of skipping it.
constexpr quint16 ftLastContainer = 0xF005;
constexpr quint16 ftFDGG = 0xF006;
constexpr quint16 ftFBSE = 0xF007;
constexpr quint16 ftFDG = 0xF008;
constexpr quint16 ftFSPGR = 0xF009;
constexpr quint16 ftFSP = 0xF00A;
constexpr quint16 ftFOPT = 0xF00B;
constexpr quint16 ftClientTextbox = 0xF00D;
constexpr quint16 ftClientAnchor = 0xF010;
constexpr quint16 ftClientData = 0xF011;
constexpr quint16 ftFirstBLIP = 0xF018;
constexpr quint16 ftSplitMenuColors = 0xF11E;

// BIFF records the sheet drawing writes
constexpr quint16 rtNote = 0x001C;
constexpr quint16 rtContinue = 0x003C;
constexpr quint16 rtObj = 0x005D;
constexpr quint16 rtMsoDrawing = 0x00EC;
constexpr quint16 rtTxo = 0x01B6;

// The largest body one BIFF record gets here. Comment text, text runs and the NOTE author are cut
// so that each record stays within it.
constexpr int maxRecordBody = 8224;
// These shape types go in the instance field of an FSP header. On reading, the same values choose
// which shape class is created.
constexpr quint16 shapeTypePictureFrame = 75;
constexpr quint16 shapeTypeTextBox = 202;
constexpr quint16 objTypePicture = 8;
constexpr quint16 objTypeComment = 25;

// Each sheet's shape identifiers start at a multiple of this. A sheet whose shapes and group shape
// need more identifiers than one cluster holds takes further clusters.
constexpr qint32 idsPerCluster = 1024;
constexpr qint64 metafileMarkerSize = 10;
// A metafile held in memory starts with the 10-byte marker, then a 16-byte identifier, then a
// 34-byte header, so its saved data begin at byte 60.
constexpr qint64 metafileHeaderEnd = metafileMarkerSize + 16 + 34; // marker, identifier, header
constexpr qint64 bitmapFileHeaderSize = 14;

// Every malformed-drawing error raises the same EXLSError code, so callers cannot tell which check
// failed.
[[noreturn]] void InvalidDrawing()
{
    throw EXLSError(EXLS_INVALIDDRAWING);
}

// Eight 0xFF bytes, the BLIP type and a closing 0xFF: ten bytes, matching metafileMarkerSize.
// DetectBLIPType compares a file's first ten bytes against it, and ReadBStoreEntry puts it in
// front of a metafile it reads.
QByteArray MetafileMarker(quint8 type)
{
    QByteArray marker(8, char(0xFF));
    marker.append(char(type));
    marker.append(char(0xFF));
    return marker;
}

// There is no bounds check here; callers must already know that two bytes exist at at.
quint16 BigEndianWord(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

quint32 LittleEndianDWord(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The 8-byte OfficeArt record header. length counts only the data after the header.
void WriteHeader(TEasyStream &stream, quint16 versionInstance, quint16 type, quint32 length)
{
    stream.WriteWord(versionInstance);
    stream.WriteWord(type);
    stream.WriteDWord(length);
}

// The low four bits of the first word are the version and the upper twelve bits are the instance.
// For example, 0x0023 gives version 3 and instance 2. The length is signed, so a value above
// 0x7FFFFFFF comes out negative, and callers reject negative lengths.
TMSORecordHeader ReadHeader(TBodyReader &reader)
{
    TMSORecordHeader header;
    const quint16 versionInstance = reader.Word();
    header.Version = quint8(versionInstance & 0x0F);
    header.Instance = quint16(versionInstance >> 4);
    header.FBT = reader.Word();
    header.Length = qint32(reader.DWord());
    return header;
}

// The reader starts where the stream stands; the stream follows it when done.
class StreamReader
{
public:
    explicit StreamReader(TEasyStream &stream)
        : m_stream(stream), m_reader(stream.Data(), EXLS_INVALIDDRAWING)
    {
        // The start is clamped so that a stream positioned past its end gives an empty reader
        // rather than a seek outside the data.
        m_reader.Seek(std::min(stream.Position(), stream.Size()));
    }
    // The reader's position is written back even when a throw leaves the caller, so the stream
    // always reflects what was consumed.
    ~StreamReader() { m_stream.SetPosition(m_reader.Position()); }
    StreamReader(const StreamReader &) = delete;
    StreamReader &operator=(const StreamReader &) = delete;

    TBodyReader *operator->() { return &m_reader; }
    TBodyReader &operator*() { return m_reader; }

private:
    TEasyStream &m_stream;
    TBodyReader m_reader;
};

// Skips a record's data; one longer than the data left is an error.
void SkipRecordData(TBodyReader &reader, const TMSORecordHeader &header)
{
    // A negative length from ReadHeader fails here as well.
    if (header.Length < 0 || header.Length > reader.ReadableSize())
        InvalidDrawing();
    reader.Skip(header.Length);
}

// Where a bitmap's pixels start, counted from its information header: the header,
// the colour masks a 40-byte header with bit fields carries, and the colour table.
// False for data too short to hold an information header.
bool BitmapPixelOffset(const QByteArray &dib, qint64 &offset)
{
    // Sixteen bytes cover both the header size at byte 0 and the core header's bit count at byte
    // 10.
    if (dib.size() < 16)
        return false;
    const quint32 headerSize = LittleEndianDWord(dib, 0);
    if (headerSize == 12) { // OS/2 core header: three-byte colour entries
        const quint16 bitCount = qFromLittleEndian<quint16>(dib.constData() + 10);
        // A core header has three bytes per colour entry. For example, an 8-bit core bitmap has
        // its pixels at 12 + 256 * 3 = 780.
        offset = 12 + (bitCount <= 8 ? (qint64(1) << bitCount) * 3 : 0);
    } else {
        // Twenty bytes are needed to read the compression field at byte 16. The colours-used count
        // at byte 32 is only read when 36 bytes exist.
        if (headerSize < 40 || dib.size() < 20)
            return false;
        const quint16 bitCount = qFromLittleEndian<quint16>(dib.constData() + 14);
        const quint32 compression = LittleEndianDWord(dib, 16);
        const quint32 colorsUsed = dib.size() >= 36 ? LittleEndianDWord(dib, 32) : 0;
        qint64 masks = 0;
        if (headerSize == 40 && compression == 3) // BI_BITFIELDS
            masks = 12;
        else if (headerSize == 40 && compression == 6) // BI_ALPHABITFIELDS
            masks = 16;
        // An explicit colours-used count wins; otherwise a bitmap of up to 8 bits has a full
        // table. For example, a 40-byte header at 8 bits with a zero count gives 40 + 256 * 4 =
        // 1064, and 32 bits with BI_BITFIELDS gives 40 + 12 = 52.
        const qint64 colors = colorsUsed != 0 ? qint64(colorsUsed) : (bitCount <= 8 ? qint64(1) << bitCount : 0);
        offset = qint64(headerSize) + masks + colors * 4;
    }
    // An offset past the data is clamped to the data size, so the file header built from it never
    // points beyond the file.
    offset = std::min<qint64>(offset, dib.size());
    return true;
}

// A bitmap file: the 14-byte file header with the total size and the pixels'
// offset in front of a bitmap that starts at its information header.
QByteArray BitmapFile(const QByteArray &dib, qint64 pixelOffset)
{
    QByteArray header(bitmapFileHeaderSize, '\0');
    header[0] = 'B';
    header[1] = 'M';
    // Both file-header fields are derived. For example, a 2000-byte bitmap with its pixels at 1064
    // gets a total size of 2014 and a pixel offset of 1078.
    qToLittleEndian<quint32>(quint32(dib.size() + bitmapFileHeaderSize), header.data() + 2);
    qToLittleEndian<quint32>(quint32(bitmapFileHeaderSize + pixelOffset), header.data() + 10);
    return header + dib;
}

// The pixel size a JPEG's frame header (SOF marker) gives; false when the marker
// segments end before one.
bool JpegSize(const QByteArray &jpeg, qint32 &width, qint32 &height)
{
    // This walks the marker segments one by one, since the frame header can come after any number
    // of other segments.
    qsizetype at = 2; // after the start-of-image marker
    while (at + 4 <= jpeg.size()) {
        // A byte other than 0xFF where a marker should start means the data cannot be walked, so
        // no size is reported.
        if (quint8(jpeg[at]) != 0xFF)
            return false;
        const quint8 marker = quint8(jpeg[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // TEM, the restart markers and a start-of-image carry no length word, so only their two
        // marker bytes are stepped over.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan
            return false;
        const quint16 length = BigEndianWord(jpeg, at + 2);
        // SOF markers are C0 to CF, except C4 (Huffman tables), C8 and CC (arithmetic
        // conditioning).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > jpeg.size())
                return false;
            // After the marker comes the length word, then the precision byte at at + 4, then
            // height and width as big-endian words. The check above makes sure the width's second
            // byte at at + 8 exists.
            height = BigEndianWord(jpeg, at + 5);
            width = BigEndianWord(jpeg, at + 7);
            return true;
        }
        // The length word counts itself but not the two marker bytes.
        at += 2 + length;
    }
    return false;
}

// The pixel data of a stored metafile: its compressed data inflated, or the data
// as they are when stored uncompressed.
QByteArray MetafileBytes(const QByteArray &fileForm)
{
    if (fileForm.size() < metafileHeaderEnd)
        InvalidDrawing();
    const qint64 headerAt = metafileMarkerSize + 16;
    // Inside the 34-byte header, the saved size is at byte 28 and the compression byte at 32. If
    // the saved size is larger than the data left, mid returns only what remains.
    const quint32 savedSize = LittleEndianDWord(fileForm, headerAt + 28);
    const quint8 compression = quint8(fileForm[headerAt + 32]);
    const QByteArray saved = fileForm.mid(metafileHeaderEnd, qsizetype(savedSize));
    // 0xFE means stored as is and 0 means deflate with a zlib wrapper. Any other value is
    // rejected.
    if (compression == 0xFE)
        return saved;
    if (compression != 0)
        InvalidDrawing();

    QByteArray out;
    if (!platform::InflateZlib(saved, out))
        InvalidDrawing();
    return out;
}

// A complete gzip member (RFC 1952) of data.
QByteArray Gzip(const QByteArray &data)
{
    z_stream z{};
    // Window bits of 15 + 16 ask zlib for a gzip wrapper instead of a zlib one.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("Cannot compress the picture");
    QByteArray out;
    // The buffer is sized from deflateBound with a margin, so a single deflate call with Z_FINISH
    // must finish the stream. Any result other than Z_STREAM_END is treated as failure.
    out.resize(qsizetype(deflateBound(&z, uLong(data.size()))) + 32);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    // total_out is read before deflateEnd releases the stream state.
    const uLong produced = z.total_out;
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        throw std::runtime_error("Cannot compress the picture");
    out.resize(qsizetype(produced));
    return out;
}

void WriteFile(const QString &fileName, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
}

// --- writing a sheet's records -------------------------------------------------------

// A BIFF record whose length is filled in when it is done.
class RecordWriter
{
public:
    // Writes the record number and a placeholder length. The destructor patches the length when
    // the writer goes out of scope, so each record's body is whatever its scope writes. The body
    // must fit in 16 bits.
    RecordWriter(TEasyStream &stream, quint16 number) : m_stream(stream)
    {
        stream.WriteWord(number);
        m_lengthAt = stream.Position();
        stream.WriteWord(0);
    }
    ~RecordWriter()
    {
        const qint64 end = m_stream.Position();
        m_stream.SetPosition(m_lengthAt);
        // The length excludes the length word itself. For example, 22 bytes written after it give
        // a length of 22.
        m_stream.WriteWord(quint16(end - m_lengthAt - 2));
        m_stream.SetPosition(end);
    }
    RecordWriter(const RecordWriter &) = delete;
    RecordWriter &operator=(const RecordWriter &) = delete;

private:
    TEasyStream &m_stream;
    qint64 m_lengthAt;
};

void WriteAnchor(TEasyStream &stream, const TMSOClientAnchor &anchor)
{
    // The anchor body is 18 bytes: a flag word and eight words, each value cut to 16 bits. With
    // its header and the empty ClientData record after it, this is the 26 + 8 bytes the container
    // lengths count.
    WriteHeader(stream, 0x0000, ftClientAnchor, 18);
    stream.WriteWord(0x0002);
    for (const qint32 value : {anchor.ColumnFrom, anchor.ColumnFromAddition, anchor.RowFrom, anchor.RowFromAddition,
                               anchor.ColumnTo, anchor.ColumnToAddition, anchor.RowTo, anchor.RowToAddition})
        stream.WriteWord(quint16(value));
    WriteHeader(stream, 0x0000, ftClientData, 0);
}

// the image shape's picture name property: UTF-16 and a zero unit
QByteArray PictureNameBytes(const QString &fileName)
{
    // The name property's byte length is twice the UTF-16 units plus two. For example, "a.png"
    // takes 12 bytes.
    return WideToUTF16Bytes(fileName) + QByteArray(2, '\0');
}

// Adds up to 120 bytes. The last 8 bytes are the empty ClientTextbox record, which
// WriteCommentRecords writes in its own MSODRAWING record after the OBJ, yet it still belongs
// inside this container.
constexpr qint32 commentContainerLength = 16 + 62 + 26 + 8 + 8; // FSP, FOPT, anchor, data, text box
// 72 bytes. The 48-byte group shape is an 8-byte container header, a 24-byte FSPGR and a 16-byte
// FSP.
constexpr qint32 frameLength = 16 + 8 + 48;                      // FDG, SpgrContainer header, group shape
// One option byte plus 4111 UTF-16 units fills 8223 bytes of a CONTINUE body.
constexpr int textUnitsPerContinue = (maxRecordBody - 1) / 2;
// A NOTE body spends 12 bytes outside the author: four words, the length word, the option byte and
// the padding byte. That leaves 4106 units.
constexpr int maxAuthorUnits = (maxRecordBody - 12) / 2;

qint32 ImageContainerLength(qint32 nameBytes)
{
    // For example, a 12-byte name gives 16 + 8 + 12 + 12 + 26 + 8 = 82.
    return 16 + 8 + 12 + nameBytes + 26 + 8; // FSP, FOPT with its name, anchor, data
}

// The TXO runs a comment's text needs: the runs given that start inside the text,
// in rising order, one at character 0 first, and the closing entry at the text's
// length that other programs expect.
QByteArray CommentTextRuns(const QByteArray &richFormat, qsizetype textLength)
{
    // Each run is 8 bytes, starting with its first character. Only its first four bytes are kept,
    // followed by four zero bytes. For example, for a 10-character text with runs at 3 and 12: the
    // run at 12 is dropped, a zero run goes in for character 0, then the run at 3, then the
    // closing entry at 10, giving 24 bytes.
    if (textLength == 0)
        return {};
    QByteArray runs;
    qint32 previous = -1;
    for (qsizetype at = 0; at + 8 <= richFormat.size(); at += 8) {
        const quint16 first = qFromLittleEndian<quint16>(richFormat.constData() + at);
        // Runs past the text, or not above the previous run, are skipped so that the run positions
        // keep rising.
        if (first >= textLength || qint32(first) <= previous)
            continue;
        if (runs.isEmpty() && first != 0)
            runs += QByteArray(8, '\0');
        runs += richFormat.mid(at, 4) + QByteArray(4, '\0');
        previous = first;
    }
    // A text with no usable runs still gets one run at character 0 before the closing entry.
    if (runs.isEmpty())
        runs = QByteArray(8, '\0');
    QByteArray last(8, '\0');
    qToLittleEndian<quint16>(quint16(textLength), last.data());
    return runs + last;
}

void WriteImageShape(TEasyStream &stream, const TMSOShapeImage &shape, const QByteArray &name)
{
    const qint32 nameBytes = qint32(name.size());
    WriteHeader(stream, 0x000F, ftSpContainer, quint32(ImageContainerLength(nameBytes)));
    // The FSP's instance is the shape type and its version is 2. This matches how
    // AddMSODrawingData picks the shape class.
    WriteHeader(stream, quint16(shapeTypePictureFrame << 4 | 0x2), ftFSP, 8);
    stream.WriteDWord(quint32(shape.SPID));
    stream.WriteDWord(0x00000A00); // has an anchor and a shape type
    // An FOPT's instance is its property count. 0x0023 means two properties, 12 bytes, plus the
    // name bytes that follow.
    WriteHeader(stream, 0x0023, ftFOPT, quint32(12 + nameBytes));
    stream.WriteWord(0x4104); // picture, by number
    // The property counts store entries from 1, so the 0-based list position goes out one higher.
    stream.WriteDWord(quint32(shape.BLIPID + 1));
    // For a complex property the value is the byte length of the name, and the name bytes follow
    // the property table.
    stream.WriteWord(0xC105); // picture name, complex
    stream.WriteDWord(quint32(nameBytes));
    stream.WriteBytes(name);
    WriteAnchor(stream, shape.Anchor);
}

// An OBJ record's first sub-record: the common object data.
void WriteCommonObjectData(TEasyStream &stream, quint16 objectType, qint32 objectId, quint16 flags)
{
    // The sub-record type and an 18-byte length: object type, identifier, flags and 12 reserved
    // bytes. AddDescribesObjectData looks for this same type when reading.
    stream.WriteWord(0x0015);
    stream.WriteWord(0x0012);
    stream.WriteWord(objectType);
    stream.WriteWord(quint16(objectId));
    stream.WriteWord(flags);
    stream.WriteBytes(QByteArray(12, '\0'));
}

void WriteImageObj(TEasyStream &stream, const TMSOShape &shape)
{
    RecordWriter obj(stream, rtObj);
    WriteCommonObjectData(stream, objTypePicture, shape.ObjectID, 0x6011);
    for (const quint16 word : {0x0007, 0x0002, 0xFFFF, 0x0008, 0x0002, 0x0001, 0x0000, 0x0000})
        stream.WriteWord(word);
}

void WriteCommentShape(TEasyStream &stream, const TMSOShapeComment &shape)
{
    WriteHeader(stream, 0x000F, ftSpContainer, commentContainerLength);
    WriteHeader(stream, quint16(shapeTypeTextBox << 4 | 0x2), ftFSP, 8);
    stream.WriteDWord(quint32(shape.SPID));
    stream.WriteDWord(0x00000A00);
    // Instance 9 means nine properties of 6 bytes each, which gives the 54-byte length.
    WriteHeader(stream, 0x0093, ftFOPT, 54);
    static constexpr struct
    {
        quint16 id;
        quint32 value;
    } properties[] = {{0x0080, 0x00ED1AE8}, {0x00BF, 0x00080008}, {0x0158, 0},
                      {0x0181, 0x08000050}, {0x0183, 0x08000050}, {0x01BF, 0x00110010},
                      {0x0201, 0},          {0x023F, 0x00030003}, {0x03BF, 0x000A0002}};
    for (const auto &property : properties) {
        stream.WriteWord(property.id);
        stream.WriteDWord(property.value);
    }
    WriteAnchor(stream, shape.Anchor);
}

void WriteCommentRecords(TEasyStream &stream, const TMSOShapeComment &shape)
{
    {
        RecordWriter obj(stream, rtObj);
        WriteCommonObjectData(stream, objTypeComment, shape.ObjectID, 0x4011);
        stream.WriteWord(0x000D);
        stream.WriteWord(0x0016);
        stream.WriteBytes(QByteArray::fromHex("3898EB79192D9242BE497764E2C418ED000010000000"));
        stream.WriteDWord(0);
    }
    {
        // This MSODRAWING record holds only the empty ClientTextbox that commentContainerLength
        // counts.
        RecordWriter textbox(stream, rtMsoDrawing);
        WriteHeader(stream, 0x0000, ftClientTextbox, 0);
    }
    // The text is cut to 0xFFFF units so that its length fits the TXO's 16-bit field.
    const QString text = shape.Text.left(0xFFFF);
    // The runs are built before the TXO because the TXO carries their byte count.
    const QByteArray runs = CommentTextRuns(shape.RichFormat, text.size());
    {
        RecordWriter txo(stream, rtTxo);
        stream.WriteWord(0x0212); // left, top, text locked
        stream.WriteWord(0);
        stream.WriteBytes(QByteArray(6, '\0'));
        stream.WriteWord(quint16(text.size()));
        stream.WriteWord(quint16(runs.size()));
        stream.WriteDWord(0);
    }
    // a text without characters has no CONTINUE records; a long one takes several,
    // each opening with its own option byte
    for (qsizetype at = 0; at < text.size(); at += textUnitsPerContinue) {
        RecordWriter part(stream, rtContinue);
        stream.WriteByte(BIFFStrUnicode);
        stream.WriteBytes(WideToUTF16Bytes(text.mid(at, textUnitsPerContinue)));
    }
    // The runs go in further CONTINUE records of at most 8224 bytes each, with no option byte.
    for (qsizetype at = 0; at < runs.size(); at += maxRecordBody) {
        RecordWriter part(stream, rtContinue);
        stream.WriteBytes(runs.mid(at, maxRecordBody));
    }
}

void WriteNote(TEasyStream &stream, const TMSOShapeComment &shape)
{
    // The author is cut so that the whole NOTE body stays within maxRecordBody.
    const QString author = shape.Author.left(maxAuthorUnits);
    RecordWriter note(stream, rtNote);
    stream.WriteWord(quint16(shape.LinkedToRow));
    stream.WriteWord(quint16(shape.LinkedToColumn));
    stream.WriteWord(0); // not shown
    stream.WriteWord(quint16(shape.ObjectID));
    stream.WriteWord(quint16(author.size()));
    stream.WriteByte(BIFFStrUnicode);
    stream.WriteBytes(WideToUTF16Bytes(author));
    stream.WriteByte(0); // one padding byte: readers refuse more
}

} // namespace

// --- free-standing operations ---------------------------------------------------------

QByteArray ReadPictureFile(const QString &fileName)
{
    // The whole file is read into memory. Failing to open it raises an error that carries the file
    // name and the system's reason.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
    return file.readAll();
}

quint8 DetectBLIPType(const QByteArray &firstBytes)
{
    // Fewer than ten bytes is reported as an error type. An empty source ends up here too.
    if (firstBytes.size() < 10)
        return msoblipERROR;
    const QByteArray head = firstBytes.left(10);
    if (head == MetafileMarker(msoblipEMF))
        return msoblipEMF;
    if (head == MetafileMarker(msoblipWMF))
        return msoblipWMF;
    // PNG is recognised by bytes 1 to 3 of its signature, and JPEG only by a JFIF identifier at
    // byte 6. AddJPEGAsRead accepts other JPEGs.
    if (head.mid(1, 3) == "PNG")
        return msoblipPNG;
    if (head.mid(6, 4) == "JFIF")
        return msoblipJPEG;
    if (head.startsWith("BM"))
        return msoblipDIB;
    return msoblipERROR;
}

void SaveBLIPToFile(const TEasyStream &data, const QString &fileName, quint8 blipType)
{
    // Metafiles are inflated from their saved form and written gzip-compressed. Bitmaps get a
    // fresh file header whose pixel offset is recomputed from the information header. Every other
    // type is written byte for byte.
    const QByteArray &bytes = data.Data();
    switch (blipType) {
    case msoblipEMF:
    case msoblipWMF:
        WriteFile(fileName, Gzip(MetafileBytes(bytes)));
        break;
    case msoblipDIB: {
        // The stored bytes are assumed to start with a 14-byte file header; it is dropped and
        // rebuilt.
        const QByteArray dib = bytes.mid(bitmapFileHeaderSize);
        qint64 pixelOffset = 0;
        if (!BitmapPixelOffset(dib, pixelOffset))
            InvalidDrawing();
        WriteFile(fileName, BitmapFile(dib, pixelOffset));
        break;
    }
    default:
        WriteFile(fileName, bytes);
        break;
    }
}

// A column addition is in 1024ths of the column width. For example, 512 in a 64-pixel column gives
// 32 pixels, and PxToColumnAddition(32, 64) gives 512 back.
qint32 ColumnAdditionToPx(qint32 addition, qint32 columnWidthPx)
{
    return qint32(XLSRound(double(addition) * columnWidthPx / 1024));
}

qint32 PxToColumnAddition(qint32 pixels, qint32 columnWidthPx)
{
    // A zero width gives 0 rather than dividing by zero. The same holds for rows.
    return columnWidthPx == 0 ? 0 : qint32(XLSRound(double(pixels) * 1024 / columnWidthPx));
}

qint32 RowAdditionToPx(qint32 addition, qint32 rowHeightPx)
{
    // A row addition is in 256ths of the row height. For example, 128 in a 20-pixel row gives 10
    // pixels.
    return qint32(XLSRound(double(addition) * rowHeightPx / 256));
}

qint32 PxToRowAddition(qint32 pixels, qint32 rowHeightPx)
{
    return rowHeightPx == 0 ? 0 : qint32(XLSRound(double(pixels) * 256 / rowHeightPx));
}

// --- TMSOShapeMap -----------------------------------------------------------------------

void TMSOShapeMap::Clear()
{
    // Drops the clusters, but not the shapes they point to; TMSOData's list owns those.
    m_sheetClusters.clear();
    m_idClusters.clear();
    m_maxSPID = 0;
    m_maxSheetIndex = -1;
}

// The pointer is kept without ownership. The sheet index must not be negative, and the cluster
// list grows to reach it. The result is the shape's 1-based position within its sheet.
qint32 TMSOShapeMap::Add(TMSOShape *shape)
{
    const qint32 sheet = shape->SheetIndex;
    if (sheet < 0)
        throw EListError(sheet);
    if (qsizetype(m_sheetClusters.size()) <= sheet)
        m_sheetClusters.resize(size_t(sheet) + 1);
    std::unique_ptr<SheetCluster> &cluster = m_sheetClusters[size_t(sheet)];
    if (!cluster)
        cluster = std::make_unique<SheetCluster>();
    cluster->Shapes.append(shape);
    m_maxSheetIndex = std::max(m_maxSheetIndex, sheet);
    return qint32(cluster->Shapes.size());
}

// For example, with 3 shapes on sheet 0, none on sheet 1 and 1500 on sheet 2: sheet 0 starts at
// 1024, gets 1025 to 1027 and one cluster. Sheet 1 is skipped. Sheet 2 starts at 2048, gets 2049
// to 3548, and takes clusters of 1024 and 477. MaxSPID ends at 3548.
void TMSOShapeMap::Number()
{
    m_idClusters.clear();
    m_maxSPID = 0;
    qint32 nextCluster = 1; // identifiers below 1024 are not given to shapes
    for (size_t sheet = 0; sheet < m_sheetClusters.size(); ++sheet) {
        SheetCluster *cluster = m_sheetClusters[sheet].get();
        if (!cluster)
            continue;
        const qint32 used = qint32(cluster->Shapes.size()) + 1; // the group shape too
        // The first identifier of each sheet's range goes to its group shape, which
        // WriteMSODataSheet writes. Each shape gets a 1-based object number within its sheet.
        cluster->FirstSPID = nextCluster * idsPerCluster;
        for (qint32 n = 1; n < used; ++n) {
            TMSOShape *shape = cluster->Shapes[n - 1];
            shape->SPID = cluster->FirstSPID + n;
            shape->ObjectID = n;
        }
        m_maxSPID = std::max(m_maxSPID, cluster->FirstSPID + used - 1);
        // One cluster entry is added per 1024 identifiers used, and each one moves the next
        // sheet's start along.
        for (qint32 left = used; left > 0; left -= idsPerCluster) {
            m_idClusters.append({DrawingID(qint32(sheet)), std::min(left, idsPerCluster)});
            ++nextCluster;
        }
    }
}

const QList<TMSOShape *> *TMSOShapeMap::SheetShapes(qint32 sheetIndex) const
{
    // Null for a negative index, an index past the list, or a sheet that never had a shape added.
    if (sheetIndex < 0 || size_t(sheetIndex) >= m_sheetClusters.size() || !m_sheetClusters[size_t(sheetIndex)])
        return nullptr;
    return &m_sheetClusters[size_t(sheetIndex)]->Shapes;
}

qint32 TMSOShapeMap::SheetFirstSPID(qint32 sheetIndex) const
{
    if (!SheetShapes(sheetIndex))
        return 0;
    return m_sheetClusters[size_t(sheetIndex)]->FirstSPID;
}

// Only sheets with a cluster count, and each such sheet has one drawing.
qint32 TMSOShapeMap::ClustersCount() const
{
    return qint32(std::count_if(m_sheetClusters.begin(), m_sheetClusters.end(),
                                [](const std::unique_ptr<SheetCluster> &cluster) { return bool(cluster); }));
}

// --- TMSOData ---------------------------------------------------------------------------

TMSOData::TMSOData() = default;
TMSOData::~TMSOData() = default;

TMSOBLIP &TMSOData::BLIPs(qint32 index) const
{
    // The index is checked against the count before the list is touched.
    CheckListIndex(index, BLIPCount());
    return *m_blips[size_t(index)];
}

TMSOShape &TMSOData::Shapes(qint32 index) const
{
    CheckListIndex(index, ShapesCount());
    return *m_shapes[size_t(index)];
}

void TMSOData::AddBLIPData(const QString &fileName, TEasyStream *imageData, qint32 &blipId,
                           qint32 &originalWidthPx, qint32 &originalHeightPx)
{
    blipId = -1;
    originalWidthPx = 0;
    originalHeightPx = 0;
    // A file name takes precedence over imageData. With neither, the source is empty,
    // DetectBLIPType rejects it, and the unsupported error follows.
    const QByteArray source = !fileName.isEmpty() ? ReadPictureFile(fileName)
                              : imageData          ? imageData->Data()
                                                   : QByteArray();
    const quint8 type = DetectBLIPType(source);
    // Made in advance so that every unsupported case throws the same message.
    const std::runtime_error unsupported("Unsupported image file format");
    QByteArray stored;
    qint32 width = 0;
    qint32 height = 0;
    switch (type) {
    case msoblipEMF:
    case msoblipWMF:
        // Metafiles are kept without their marker, and their size is recorded as 1 by 1.
        stored = source.mid(metafileMarkerSize);
        width = 1;
        height = 1;
        break;
    case msoblipPNG:
        if (source.size() < 24)
            throw unsupported;
        // These are the low 16 bits of the IHDR's 32-bit width and height, which start at bytes 16
        // and 20.
        width = BigEndianWord(source, 18);
        height = BigEndianWord(source, 22);
        stored = source;
        break;
    case msoblipDIB:
        if (source.size() < 26)
            throw unsupported;
        // In a bitmap file, the information header's width and height sit at bytes 18 and 22: 14
        // bytes of file header plus 4 and 8.
        width = qAbs(qint32(LittleEndianDWord(source, 18)));
        height = qAbs(qint32(LittleEndianDWord(source, 22))); // negative for a top-down bitmap
        stored = source.mid(bitmapFileHeaderSize);
        break;
    case msoblipJPEG:
        if (!JpegSize(source, width, height))
            throw std::runtime_error("Invalid JPEG file format");
        stored = source;
        break;
    default:
        throw unsupported;
    }
    AddStoredBLIP(fileName, type, stored, width, height, blipId, originalWidthPx, originalHeightPx);
}

bool TMSOData::AddJPEGAsRead(const QByteArray &picture, qint32 &blipId, qint32 &originalWidthPx,
                             qint32 &originalHeightPx)
{
    blipId = -1;
    originalWidthPx = 0;
    originalHeightPx = 0;
    // a JPEG file begins with its start-of-image marker, whatever header follows
    if (!picture.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return false;
    qint32 width = 1, height = 1;
    // A JPEG whose frame header cannot be found is still stored, with a 1-by-1 size.
    if (!JpegSize(picture, width, height))
        width = height = 1;
    AddStoredBLIP(QString(), msoblipJPEG, picture, width, height, blipId, originalWidthPx, originalHeightPx);
    return true;
}

void TMSOData::AddStoredBLIP(const QString &fileName, quint8 type, const QByteArray &stored, qint32 width,
                             qint32 height, qint32 &blipId, qint32 &originalWidthPx, qint32 &originalHeightPx)
{
    for (size_t i = 0; i < m_blips.size(); ++i) {
        const TMSOBLIP &blip = *m_blips[i];
        // A duplicate is found by equal file name when one is given, and otherwise by equal stored
        // bytes. It is reused with the size recorded when it was first added, not the size passed
        // now.
        const bool same = !fileName.isEmpty() ? blip.FileName == fileName : blip.ImageData().Data() == stored;
        if (same) {
            blipId = qint32(i);
            originalWidthPx = blip.OriginalWidthPx;
            originalHeightPx = blip.OriginalHeightPx;
            return;
        }
    }
    auto blip = std::make_unique<TMSOBLIP>();
    blip->BLIPType = type;
    blip->FileName = fileName;
    blip->OriginalWidthPx = width;
    blip->OriginalHeightPx = height;
    blip->ImageData().SetData(stored);
    m_blips.push_back(std::move(blip));
    blipId = qint32(m_blips.size()) - 1;
    originalWidthPx = width;
    originalHeightPx = height;
}

void TMSOData::AddShapeImage(qint32 sheetIndex, qint32 blipId, qint32 columnFrom, qint32 columnFromAddition,
                             qint32 rowFrom, qint32 rowFromAddition, qint32 columnTo, qint32 columnToAddition,
                             qint32 rowTo, qint32 rowToAddition)
{
    // BLIPs checks blipId first, so a bad identifier throws before any shape is created.
    TMSOBLIP &blip = BLIPs(blipId);
    auto shape = std::make_unique<TMSOShapeImage>();
    shape->SheetIndex = sheetIndex;
    shape->BLIPID = blipId;
    shape->Anchor = {columnFrom, columnFromAddition, rowFrom, rowFromAddition,
                     columnTo,   columnToAddition,   rowTo,   rowToAddition};
    m_shapes.push_back(std::move(shape));
    // The reference count is written into the shape's FBSE entry.
    ++blip.RefCount;
}

void TMSOData::AddShapeComment(qint32 sheetIndex, qint32 linkedToRow, qint32 linkedToColumn, const QString &text,
                               const QString &author, const QByteArray &richFormat, qint32 columnFrom,
                               qint32 columnFromAddition, qint32 rowFrom, qint32 rowFromAddition,
                               qint32 columnTo, qint32 columnToAddition, qint32 rowTo, qint32 rowToAddition)
{
    // Nothing is checked here; the sheet index is checked when PrepareWriteMSOData adds the shape
    // to the map.
    auto shape = std::make_unique<TMSOShapeComment>();
    shape->SheetIndex = sheetIndex;
    shape->LinkedToRow = linkedToRow;
    shape->LinkedToColumn = linkedToColumn;
    shape->Text = text;
    shape->Author = author;
    shape->RichFormat = richFormat;
    shape->Anchor = {columnFrom, columnFromAddition, rowFrom, rowFromAddition,
                     columnTo,   columnToAddition,   rowTo,   rowToAddition};
    m_shapes.push_back(std::move(shape));
}

void TMSOData::PrepareWriteMSOData()
{
    // The map is rebuilt from scratch on every call. Both write methods read the identifiers and
    // clusters it assigns, so this must run after the last shape is added and before either of
    // them.
    m_shapeMap.Clear();
    for (const std::unique_ptr<TMSOShape> &shape : m_shapes)
        m_shapeMap.Add(shape.get());
    m_shapeMap.Number();
}

void TMSOData::WriteMSODataGlobal(TEasyStream &stream) const
{
    // With no shapes there is no drawing group at all, even if pictures were added.
    if (m_shapes.empty())
        return;
    const qint64 start = stream.Position();
    // The container length is written as zero and patched once everything inside is written.
    WriteHeader(stream, 0x000F, ftDggContainer, 0);

    const QList<TMSOIdCluster> &clusters = m_shapeMap.IdClusters();
    const qint32 drawings = m_shapeMap.ClustersCount();
    // For example, with the three clusters from the Number example the FDGG data are 8 * 3 + 16 =
    // 40 bytes, and the cluster count written is 4.
    WriteHeader(stream, 0x0000, ftFDGG, quint32(8 * clusters.size() + 16));
    stream.WriteDWord(quint32(m_shapeMap.MaxSPID()));
    stream.WriteDWord(quint32(clusters.size() + 1));
    stream.WriteDWord(quint32(drawings + ShapesCount())); // the shapes and each drawing's group shape
    stream.WriteDWord(quint32(drawings));
    for (const TMSOIdCluster &cluster : clusters) {
        stream.WriteDWord(quint32(cluster.DrawingID));
        stream.WriteDWord(quint32(cluster.IdsUsed));
    }

    if (!m_blips.empty()) {
        // An embedded picture record is its 8-byte header and data. A non-metafile also has a
        // 16-byte identifier and one more byte, giving 25. Each FBSE adds 8 + 36 bytes around
        // that.
        const auto embeddedSize = [](const TMSOBLIP &blip) {
            const bool metafile = blip.BLIPType == msoblipEMF || blip.BLIPType == msoblipWMF;
            return quint32(blip.ImageData().Size() + (metafile ? 8 : 25));
        };
        quint32 storeLength = 0;
        for (const auto &blip : m_blips)
            storeLength += 8 + 36 + embeddedSize(*blip);
        // The store container's instance is its entry count.
        WriteHeader(stream, quint16(m_blips.size() << 4 | 0x0F), ftBStoreContainer, storeLength);
        for (const auto &blip : m_blips) {
            const quint8 type = blip->BLIPType;
            const quint32 size = embeddedSize(*blip);
            WriteHeader(stream, quint16(type << 4 | 0x2), ftFBSE, 36 + size);
            // The type is written twice, followed by a 16-byte identifier left as zeros.
            stream.WriteByte(type);
            stream.WriteByte(type);
            stream.WriteBytes(QByteArray(16, '\0'));
            stream.WriteWord(0x00FF);
            stream.WriteDWord(size);
            stream.WriteDWord(quint32(blip->RefCount));
            stream.WriteDWord(0);
            stream.WriteDWord(0);
            quint16 instance = 0;
            switch (type) {
            case msoblipEMF: instance = 0x3D40; break;
            case msoblipWMF: instance = 0x2160; break;
            case msoblipJPEG: instance = 0x46A0; break;
            case msoblipPNG: instance = 0x6E00; break;
            default: instance = 0x7A80; break;
            }
            // The record type is ftFirstBLIP plus the BLIP type. The length excludes the 8-byte
            // header.
            WriteHeader(stream, instance, quint16(ftFirstBLIP + type), size - 8);
            // These 17 bytes are the difference between 25 and 8 in embeddedSize. ReadBStoreEntry
            // skips them again through identifiers + 1.
            if (type != msoblipEMF && type != msoblipWMF) {
                stream.WriteBytes(QByteArray(16, '\0'));
                stream.WriteByte(0xFF);
            }
            stream.WriteBytes(blip->ImageData().Data());
        }
    }

    // Instance 3 means three properties, 18 bytes.
    WriteHeader(stream, 0x0033, ftFOPT, 18);
    stream.WriteWord(0x00BF);
    stream.WriteDWord(0x00080008);
    stream.WriteWord(0x0181);
    stream.WriteDWord(0x08000041);
    stream.WriteWord(0x01C0);
    stream.WriteDWord(0x08000040);
    WriteHeader(stream, 0x0040, ftSplitMenuColors, 16);
    for (const quint32 color : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u})
        stream.WriteDWord(color);

    const qint64 end = stream.Position();
    // The length at start + 4 covers everything after the container's own 8-byte header.
    stream.SetPosition(start + 4);
    stream.WriteDWord(quint32(end - start - 8));
    stream.SetPosition(end);
}

void TMSOData::WriteMSODataSheet(TEasyStream &stream, qint32 sheetIndex) const
{
    // Shapes neither image nor comment are left out. Lengths are summed in a first pass because
    // the DgContainer and SpgrContainer headers come before the records they span.
    const QList<TMSOShape *> *shapes = m_shapeMap.SheetShapes(sheetIndex);
    if (!shapes || shapes->isEmpty())
        return;

    // the containers of the drawing span all its records: their lengths come first
    QList<TMSOShape *> written;
    // names runs parallel to written, with an empty entry for each comment.
    QList<QByteArray> names;
    qint32 shapeBytes = 0;
    for (TMSOShape *shape : *shapes) {
        if (const auto *image = dynamic_cast<const TMSOShapeImage *>(shape)) {
            names.append(PictureNameBytes(BLIPs(image->BLIPID).FileName));
            shapeBytes += 8 + ImageContainerLength(qint32(names.last().size()));
        } else if (dynamic_cast<const TMSOShapeComment *>(shape)) {
            names.append(QByteArray());
            shapeBytes += 8 + commentContainerLength;
        } else {
            continue;
        }
        written.append(shape);
    }
    if (written.isEmpty())
        return;
    const qint32 firstSPID = m_shapeMap.SheetFirstSPID(sheetIndex);
    // For example, one image with an 82-byte container gives shapeBytes 90, spgrLength 138 and a
    // DgContainer length of 16 + 8 + 138 = 162.
    const qint32 spgrLength = 48 + shapeBytes;

    // Each shape gets its own MSODRAWING record followed by its OBJ, and for comments also the TXO
    // and its CONTINUE records. The first record also opens the drawing and writes the group
    // shape. The OfficeArt lengths run across these BIFF records.
    for (qsizetype i = 0; i < written.size(); ++i) {
        TMSOShape *shape = written[i];
        auto *comment = dynamic_cast<TMSOShapeComment *>(shape);
        {
            RecordWriter drawing(stream, rtMsoDrawing);
            if (i == 0) {
                WriteHeader(stream, 0x000F, ftDgContainer, quint32(frameLength - 48 + spgrLength));
                // The FDG's instance is the drawing identifier. Its data are the shape count
                // including the group shape, and the last identifier used.
                WriteHeader(stream, quint16(TMSOShapeMap::DrawingID(sheetIndex) << 4), ftFDG, 8);
                stream.WriteDWord(quint32(written.size() + 1));
                stream.WriteDWord(quint32(written.last()->SPID));
                WriteHeader(stream, 0x000F, ftSpgrContainer, quint32(spgrLength));
                WriteHeader(stream, 0x000F, ftSpContainer, 40);
                WriteHeader(stream, 0x0001, ftFSPGR, 16);
                stream.WriteBytes(QByteArray(16, '\0'));
                WriteHeader(stream, 0x0002, ftFSP, 8);
                // The group shape takes the sheet's first identifier, the one Number leaves free.
                stream.WriteDWord(quint32(firstSPID));
                stream.WriteDWord(0x00000005); // group, patriarch
            }
            if (comment)
                WriteCommentShape(stream, *comment);
            else
                WriteImageShape(stream, static_cast<TMSOShapeImage &>(*shape), names[i]);
        }
        if (comment)
            WriteCommentRecords(stream, *comment);
        else
            WriteImageObj(stream, *shape);
    }
    // All NOTE records come after every drawing and object record of the sheet.
    for (TMSOShape *shape : written)
        if (const auto *comment = dynamic_cast<const TMSOShapeComment *>(shape))
            WriteNote(stream, *comment);
}

// --- reading ------------------------------------------------------------------------------

void TMSOData::AddMSODrawingGroupData(TEasyStream &stream)
{
    // Containers are entered by reading only their header. Records other than FBSE are skipped,
    // and a length that runs past the data stops reading without an error.
    StreamReader reader(stream);
    while (reader->ReadableSize() >= 8) {
        m_record = ReadHeader(*reader);
        if (m_record.FBT >= ftDggContainer && m_record.FBT <= ftLastContainer)
            continue;
        if (m_record.FBT == ftFBSE) {
            ReadBStoreEntry(*reader, m_record);
            continue;
        }
        if (m_record.Length < 0 || m_record.Length > reader->ReadableSize())
            break;
        reader->Skip(m_record.Length);
    }
}

void TMSOData::ReadBStoreEntry(TBodyReader &reader, const TMSORecordHeader &header)
{
    const qint64 start = reader.Position();
    // A negative length or one past the data is clamped to the end, so the final seek always stays
    // inside.
    const qint64 end = header.Length < 0 ? reader.Size() : std::min(reader.Size(), start + qint64(header.Length));
    auto blip = std::make_unique<TMSOBLIP>();
    blip->BLIPType = quint8(header.Instance);
    QByteArray data;
    if (end - start >= 36) {
        // Twenty bytes in, past the two type bytes, the identifier and a word, is the embedded
        // size. Nine more bytes lead to the name length at 33, and two more complete the 36-byte
        // fixed part.
        reader.Skip(20);
        const qint64 size = reader.DWord();
        reader.Skip(9);
        const quint8 nameLength = reader.Byte();
        reader.Skip(2);
        const qint64 embeddedAt = reader.Position() + nameLength; // the name is not kept
        // a picture that is not all there counts as missing: its shapes are dropped
        if (size >= 8 && embeddedAt + size <= end) {
            reader.Seek(embeddedAt);
            const quint16 versionInstance = reader.Word();
            reader.Skip(6);
            const qint64 identifiers = (versionInstance & 0x10) ? 32 : 16; // odd instances carry two
            const QByteArray rest = reader.Bytes(size - 8);
            switch (blip->BLIPType) {
            case msoblipEMF:
            case msoblipWMF:
                if (rest.size() >= identifiers)
                    data = MetafileMarker(blip->BLIPType) + rest.left(16) + rest.mid(identifiers);
                break;
            case msoblipJPEG:
            case msoblipPNG:
                if (rest.size() >= identifiers + 1)
                    data = rest.mid(identifiers + 1);
                break;
            case msoblipDIB: {
                qint64 pixelOffset = 0;
                if (rest.size() >= identifiers + 1 && BitmapPixelOffset(rest.mid(identifiers + 1), pixelOffset))
                    data = BitmapFile(rest.mid(identifiers + 1), pixelOffset);
                break;
            }
            default:
                data = rest;
                break;
            }
        }
    }
    // Every FBSE adds an entry, even an empty one, so list positions match the 1-based numbers in
    // shapes' picture properties. Empty entries mark their shapes for DeleteUnconfirmedShapes.
    blip->IsEmpty = data.isEmpty();
    blip->ImageData().SetData(data);
    m_blips.push_back(std::move(blip));
    // Seeking to the entry's end keeps the next record aligned, whatever was or was not read
    // above.
    reader.Seek(end);
}

void TMSOData::AddMSODrawingData(TEasyStream &stream, qint32 sheetIndex)
{
    m_currentSheetIndex = sheetIndex;
    StreamReader reader(stream);
    while (reader->ReadableSize() >= 8) {
        m_record = ReadHeader(*reader);
        // Version 0xF records are containers and are entered instead of skipped.
        if (m_record.Version == 0x0F)
            continue;
        switch (m_record.FBT) {
        case ftFSP: {
            const qint64 start = reader->Position();
            SkipRecordData(*reader, m_record);
            std::unique_ptr<TMSOShape> shape;
            // The shape class follows the FSP instance. Other shapes are kept as plain TMSOShape
            // only until DeleteUnconfirmedShapes removes them.
            if (m_record.Instance == shapeTypeTextBox)
                shape = std::make_unique<TMSOShapeComment>();
            else if (m_record.Instance == shapeTypePictureFrame)
                shape = std::make_unique<TMSOShapeImage>();
            else
                shape = std::make_unique<TMSOShape>();
            shape->SheetIndex = m_currentSheetIndex;
            if (m_record.Length >= 4) {
                reader->Seek(start);
                shape->SPID = qint32(reader->DWord());
                reader->Seek(start + m_record.Length);
            }
            m_shapes.push_back(std::move(shape));
            m_currentSpIsParsed = true;
            break;
        }
        case ftFOPT: {
            if (m_record.Length < 0 || m_record.Length > reader->ReadableSize())
                InvalidDrawing();
            const qint64 end = reader->Position() + m_record.Length;
            // At most Instance properties are read, and only while a full 6-byte property remains.
            // Complex data after the table are skipped by the seek to end.
            for (int left = m_record.Instance; left > 0 && end - reader->Position() > 5; --left) {
                const quint16 id = reader->Word();
                const quint32 value = reader->DWord();
                // Only a property 0x0104 with the 0x4000 flag set and no complex flag gives the
                // picture number. It lands on the last shape only if that shape is an image.
                if ((id & 0x3FFF) == 0x0104 && (id & 0x4000) && !(id & 0x8000))
                    if (auto *image = dynamic_cast<TMSOShapeImage *>(LastShape()))
                        image->BLIPID = qint32(value);
            }
            reader->Seek(end);
            break;
        }
        case ftClientAnchor: {
            if (!m_currentSpIsParsed) {
                SkipRecordData(*reader, m_record);
                break;
            }
            TMSOShape *shape = LastShape();
            // An anchor without a shape before it, or with fewer than 18 readable bytes, is an
            // error.
            if (!shape || reader->ReadableSize() <= 17)
                InvalidDrawing();
            const qint64 start = reader->Position();
            reader->Skip(2);
            TMSOClientAnchor &anchor = shape->Anchor;
            for (qint32 *value : {&anchor.ColumnFrom, &anchor.ColumnFromAddition, &anchor.RowFrom,
                                  &anchor.RowFromAddition, &anchor.ColumnTo, &anchor.ColumnToAddition,
                                  &anchor.RowTo, &anchor.RowToAddition})
                *value = reader->Word();
            // A longer anchor record is skipped to its end. A shorter length leaves the reader
            // just past the 18 bytes it read.
            if (m_record.Length > 18 && start + m_record.Length <= reader->Size())
                reader->Seek(start + m_record.Length);
            break;
        }
        default:
            SkipRecordData(*reader, m_record);
            break;
        }
    }
}

void TMSOData::AddDescribesObjectData(TEasyStream &stream, qint32 sheetIndex)
{
    StreamReader reader(stream);
    while (reader->ReadableSize() >= 4) {
        const quint16 type = reader->Word();
        const quint16 length = reader->Word();
        // Other sub-records are skipped by their length. One that runs past the data stops the
        // scan.
        if (type != 0x0015) {
            if (length > reader->ReadableSize())
                break;
            reader->Skip(length);
            continue;
        }
        if (length < 4 || reader->ReadableSize() < 4)
            InvalidDrawing();
        const quint16 objectType = reader->Word();
        const quint16 objectId = reader->Word();
        TMSOShape *shape = LastShape();
        // Only a comment or picture object on the same sheet confirms the last shape. The object
        // type is kept either way, so AddTextObjectData knows whether the TXO belongs to a
        // comment.
        if ((objectType == objTypeComment || objectType == objTypePicture) && shape &&
            shape->SheetIndex == sheetIndex)
            shape->ObjectID = objectId;
        m_lastMSOOBJ = objectType;
        // the common object data come first; what follows describes nothing kept
        break;
    }
}

TMSOShapeComment &TMSOData::LastComment() const
{
    // The TXO data are applied to the newest shape, which must be a comment.
    auto *comment = dynamic_cast<TMSOShapeComment *>(LastShape());
    if (!comment)
        InvalidDrawing();
    return *comment;
}

void TMSOData::AddTextObjectData(TEasyStream &stream, qint32, quint8 continueNumber)
{
    if (m_lastMSOOBJ != objTypeComment)
        return;
    StreamReader reader(stream);
    // Call 0 is the TXO record itself, holding the declared text length at byte 10. A TXO shorter
    // than 12 bytes leaves the length unknown, as -1.
    if (continueNumber == 0) {
        m_txoTextLength = -1;
        if (reader->ReadableSize() >= 12) {
            reader->Skip(10);
            m_txoTextLength = reader->Word();
        }
        m_txoRunsStarted = false;
        return;
    }
    TMSOShapeComment &comment = LastComment();
    // The first CONTINUE always holds text. Later ones are text while the comment is shorter than
    // the declared length and no runs have started. For example, with 5000 declared, the second
    // CONTINUE adds up to 5000 characters and the third then holds runs.
    const bool text = continueNumber == 1 ||
                      (!m_txoRunsStarted && m_txoTextLength >= 0 && comment.Text.size() < m_txoTextLength);
    if (text) {
        if (continueNumber == 1) {
            comment.Text.clear();
            m_txoRunsStarted = false;
        }
        const bool wide = reader->Byte() != 0;
        // In wide text an odd trailing byte is dropped, so only whole UTF-16 units are converted.
        const qint64 size = reader->ReadableSize() - (wide ? reader->ReadableSize() % 2 : 0);
        comment.Text += BIFFCharsToWide(reader->Bytes(size), wide);
        if (m_txoTextLength >= 0 && comment.Text.size() > m_txoTextLength)
            comment.Text.truncate(m_txoTextLength);
        return;
    }
    // The runs are cleared once per TXO, so several run records append in order.
    if (!m_txoRunsStarted)
        comment.RichFormat.clear();
    m_txoRunsStarted = true;
    comment.RichFormat += reader->Bytes(reader->ReadableSize());
}

void TMSOData::AddCommentData(TEasyStream &stream, qint32 sheetIndex)
{
    StreamReader reader(stream);
    // Ten bytes cover the row, column, flags, identifier and author length read below.
    if (reader->ReadableSize() < 10)
        InvalidDrawing();
    const quint16 row = reader->Word();
    const quint16 column = reader->Word();
    reader->Skip(2);
    const quint16 objectId = reader->Word();
    const quint16 authorLength = reader->Word();
    QString author;
    if (authorLength != 0)
        author = reader->BIFFCharacters(authorLength);
    // The newest matching shape is found first. A match that is not a comment, or no match at all,
    // is an error.
    for (auto it = m_shapes.rbegin(); it != m_shapes.rend(); ++it) {
        TMSOShape &shape = **it;
        if (shape.SheetIndex != sheetIndex || shape.ObjectID != objectId)
            continue;
        auto *comment = dynamic_cast<TMSOShapeComment *>(&shape);
        if (!comment)
            break;
        comment->Author = author;
        comment->LinkedToRow = row;
        comment->LinkedToColumn = column;
        comment->SheetIndex = sheetIndex;
        return;
    }
    InvalidDrawing();
}

void TMSOData::DeleteUnconfirmedShapes()
{
    // The loop runs backwards so that erasing does not shift the entries still to visit.
    for (qsizetype i = qsizetype(m_shapes.size()) - 1; i >= 0; --i) {
        const TMSOShape *shape = m_shapes[size_t(i)].get();
        const auto *image = dynamic_cast<const TMSOShapeImage *>(shape);
        const bool kept = image || dynamic_cast<const TMSOShapeComment *>(shape);
        // A shape is removed if it is neither image nor comment, or if its object identifier is
        // still -1 because no OBJ confirmed it.
        bool remove = !kept || shape->ObjectID == -1;
        if (!remove && image)
            remove = image->BLIPID < 1 || image->BLIPID > BLIPCount() || m_blips[size_t(image->BLIPID - 1)]->IsEmpty;
        if (remove)
            m_shapes.erase(m_shapes.begin() + i);
    }
}

void TMSOData::DeleteSheetShapes(qint32 sheetIndex)
{
    // Only shapes go; pictures stay in the store even if no shape uses them any longer.
    std::erase_if(m_shapes, [sheetIndex](const std::unique_ptr<TMSOShape> &shape) {
        return shape->SheetIndex == sheetIndex;
    });
}
