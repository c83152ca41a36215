#pragma once

// The records of a BIFF8 "Workbook" stream: their numbers, a writer that frames them
// (header, length patch, CONTINUE splitting), and the bodies of the records with a
// fixed layout, each as a struct that makes its body (Body) and reads one back (Read).
// The writer and the reader of workbooks share these, so that a field means the same
// in both directions.
//
// Reading: every Read takes a whole record body and throws EXLSError
// EXLS_NOTENOUGHBUFFER when the body is shorter than its fields; longer bodies are
// accepted (later versions of the format add fields). Strings are read in both of the
// format's forms: "compressed" (one Latin-1 byte a character) and UTF-16LE.
// Writing: strings are written with 16-bit characters.

#include "EasyStream.h"
#include "RangeRects.h"
#include "TPageSetup.h"
#include "XLSStrings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// --- record numbers --------------------------------------------------------------------

enum TBIFFRecordNumber : quint16 {
    BIFF_FORMULA = 0x0006,
    BIFF_EOF = 0x000A,
    BIFF_CALCCOUNT = 0x000C,
    BIFF_PROTECT = 0x0012,
    BIFF_PASSWORD = 0x0013,
    BIFF_HEADER = 0x0014,
    BIFF_FOOTER = 0x0015,
    BIFF_EXTERNSHEET = 0x0017,
    BIFF_NAME = 0x0018,
    BIFF_WINDOWPROTECT = 0x0019,
    BIFF_VERTICALPAGEBREAKS = 0x001A,
    BIFF_HORIZONTALPAGEBREAKS = 0x001B,
    BIFF_NOTE = 0x001C,
    BIFF_DATEMODE = 0x0022,
    BIFF_EXTERNNAME = 0x0023,
    BIFF_LEFTMARGIN = 0x0026,
    BIFF_RIGHTMARGIN = 0x0027,
    BIFF_TOPMARGIN = 0x0028,
    BIFF_BOTTOMMARGIN = 0x0029,
    BIFF_PRINTHEADERS = 0x002A,
    BIFF_PRINTGRIDLINES = 0x002B,
    BIFF_FILEPASS = 0x002F,
    BIFF_FONT = 0x0031,
    BIFF_CONTINUE = 0x003C,
    BIFF_WINDOW1 = 0x003D,
    BIFF_PANE = 0x0041,
    BIFF_CODEPAGE = 0x0042,
    BIFF_OBJ = 0x005D,
    BIFF_OBJPROTECT = 0x0063,
    BIFF_COLINFO = 0x007D,
    BIFF_GUTS = 0x0080,
    BIFF_WSBOOL = 0x0081,
    BIFF_HCENTER = 0x0083,
    BIFF_VCENTER = 0x0084,
    BIFF_BOUNDSHEET = 0x0085,
    BIFF_COUNTRY = 0x008C,
    BIFF_HIDEOBJ = 0x008D,
    BIFF_PALETTE = 0x0092,
    BIFF_SCL = 0x00A0,
    BIFF_SETUP = 0x00A1,
    BIFF_MMS = 0x00C1,
    BIFF_MULRK = 0x00BD,
    BIFF_MULBLANK = 0x00BE,
    BIFF_RSTRING = 0x00D6,
    BIFF_SCENPROTECT = 0x00DD,
    BIFF_INTERFACEHDR = 0x00E1,
    BIFF_INTERFACEEND = 0x00E2,
    BIFF_XF = 0x00E0,
    BIFF_MERGECELLS = 0x00E5,
    BIFF_MSODRAWINGGROUP = 0x00EB,
    BIFF_MSODRAWING = 0x00EC,
    BIFF_SST = 0x00FC,
    BIFF_LABELSST = 0x00FD,
    BIFF_EXTSST = 0x00FF,
    BIFF_TABID = 0x013D,
    BIFF_DSF = 0x0161,
    BIFF_USERSVIEWBEGIN = 0x01AA,
    BIFF_USERSVIEWEND = 0x01AB,
    BIFF_SUPBOOK = 0x01AE,
    BIFF_DVAL = 0x01B2,
    BIFF_TXO = 0x01B6,
    BIFF_HLINK = 0x01B8,
    BIFF_DV = 0x01BE,
    BIFF_EXCEL9FILE = 0x01C0,
    BIFF_RECALCID = 0x01C1,
    BIFF_DIMENSIONS = 0x0200,
    BIFF_BLANK = 0x0201,
    BIFF_NUMBER = 0x0203,
    BIFF_LABEL = 0x0204,
    BIFF_BOOLERR = 0x0205,
    BIFF_STRING = 0x0207,
    BIFF_ROW = 0x0208,
    BIFF_INDEX = 0x020B,
    BIFF_DEFAULTROWHEIGHT = 0x0225,
    BIFF_WINDOW2 = 0x023E,
    BIFF_RK = 0x027E,
    BIFF_STYLE = 0x0293,
    BIFF_FORMAT = 0x041E,
    BIFF_SHRFMLA = 0x04BC,
    BIFF_ARRAY = 0x0221,
    BIFF_BOF = 0x0809,
    BIFF_SHEETPROTECTION = 0x0867,
};

/// The most body bytes one record carries; longer data go on in CONTINUE records
/// where the format allows it.
constexpr int MaxRecordBodySize = 8224;

/// The XF records every workbook built in memory starts with (15 style XFs, the
/// default cell XF, 5 number style XFs); its own XFs follow them.
constexpr int DefaultXFCount = 21;

// --- writing -----------------------------------------------------------------------------

/// Frames records into a growing byte buffer: a record is begun, its fields appended
/// and ended (which patches the length), or written whole. A body over 8224 bytes in
/// a record that may not be continued throws EXLSError EXLS_NOTENOUGHBUFFER (with
/// the record number) rather than be written corrupt.
class TBIFFRecordWriter
{
public:
    /// Offset of the next byte: where the next record begins.
    qint64 Position() const { return m_data.size(); }
    const QByteArray &Data() const { return m_data; }
    QByteArray &Data() { return m_data; }
    void Reserve(qint64 size) { m_data.reserve(size); }

    void Begin(quint16 recNum);
    /// Patches the length of the record begun; throws for a body over 8224 bytes.
    void End();
    /// Bytes of the body of the record begun so far.
    qint64 BodySize() const { return m_data.size() - m_bodyStart; }

    void Byte(quint8 value) { m_data.append(char(value)); }
    void Word(quint16 value);
    void DWord(quint32 value);
    void Double(double value);
    void Bytes(const QByteArray &bytes) { m_data.append(bytes); }
    void Zeros(qint64 count) { m_data.append(count, '\0'); }

    /// A whole record; throws for a body over 8224 bytes.
    void Record(quint16 recNum, const QByteArray &body);
    /// A record with no body.
    void Empty(quint16 recNum) { Record(recNum, {}); }
    /// A record whose 16-bit body is value.
    void WordRecord(quint16 recNum, quint16 value);
    /// A record whose body may run on: the first 8224 bytes in recNum, each further
    /// 8224 in a CONTINUE record (MSODRAWINGGROUP).
    void Continued(quint16 recNum, const QByteArray &body);
    /// A record of head followed by a string's characters (option byte 0x01, UTF-16):
    /// characters past 8224 bytes go on in CONTINUE records, each starting with the
    /// option byte again and never splitting a character (STRING).
    void ContinuedString(quint16 recNum, const QByteArray &head, const QString &text);

    /// Overwrites 4 bytes at an absolute offset (substream positions).
    void PatchDWord(qint64 offset, quint32 value);

private:
    QByteArray m_data;
    qint64 m_headerStart = -1;
    qint64 m_bodyStart = 0;
};

/// Throws EXLSError EXLS_NOTENOUGHBUFFER naming the record when a body is too long
/// for one record.
void CheckRecordBodySize(quint16 recNum, qint64 bodySize);

// --- strings -------------------------------------------------------------------------

/// A string as records written here store it: count (countSize bytes: 1 or 2), option
/// byte 0x01, UTF-16LE characters. Throws EXLSError EXLS_NOTENOUGHBUFFER when the
/// text is longer than the count can say (never cut or wrapped silently).
QByteArray MakeWideBIFFString(const QString &text, int countSize);

// --- workbook globals ------------------------------------------------------------------

enum : quint16 {
    BOFWorkbookGlobals = 0x0005,
    BOFWorksheet = 0x0010,
    BOFChart = 0x0020,
    BOFMacroSheet = 0x0040,
    BIFF8Version = 0x0600,
};

struct TBOFRecord
{
    quint16 Version = BIFF8Version;
    quint16 Type = BOFWorkbookGlobals;
    quint16 Build = 0x1846;
    quint16 Year = 0x07CD;
    quint32 HistoryFlags = 0x40C1;
    quint32 LowestVersion = 0x0106;

    QByteArray Body() const;
    /// Reads the first 4 bytes at least (older versions wrote only those).
    static TBOFRecord Read(const QByteArray &body);
};

struct TWindow1Record
{
    quint16 X = 360;
    quint16 Y = 15;
    quint16 Width = 11340;
    quint16 Height = 6795;
    quint16 Options = 0x0038;
    quint16 SelectedSheet = 0;
    quint16 FirstVisibleTab = 0;
    quint16 SelectedCount = 1;
    quint16 TabRatio = 600;

    QByteArray Body() const;
    static TWindow1Record Read(const QByteArray &body);
};

/// A FONT body: FontDataToRecord (TVirtualFontTable.h). A FORMAT body:
struct TFormatRecord
{
    quint16 Ifmt = 0;
    QString Text;

    QByteArray Body() const;
    static TFormatRecord Read(const QByteArray &body);
};

/// The 20-byte bodies of the default XF records, index 0..20.
QByteArray DefaultXFBody(int index);

struct TStyleRecord
{
    quint16 XF = 0;          ///< without the built-in flag
    bool BuiltIn = true;
    quint8 BuiltInStyle = 0; ///< 0 Normal, 3 Comma, 4 Currency, 5 Percent, 6 Comma [0], 7 Currency [0]
    quint8 Level = 0xFF;
    QString Name;            ///< a user style's name

    QByteArray Body() const;
    static TStyleRecord Read(const QByteArray &body);
};

/// The six built-in styles, in the order written, on the default XFs.
QList<TStyleRecord> DefaultStyles();

/// The colours of a PALETTE, 0x00BBGGRR each.
struct TPaletteRecord
{
    QList<quint32> Colors;

    QByteArray Body() const;
    /// The count is checked against the bytes that follow.
    static TPaletteRecord Read(const QByteArray &body);
};

/// The number of colours a PALETTE holds (file colour numbers 8..63).
constexpr int PaletteRecordColors = 56;

struct TBoundSheetRecord
{
    quint32 Position = 0;   ///< offset of the sheet's BOF in the stream
    quint8 Visibility = 0;  ///< 0 visible, 1 hidden, 2 very hidden
    quint8 SheetType = 0;   ///< 0 worksheet, 2 chart, 6 Visual Basic module
    QString Name;

    QByteArray Body() const;
    static TBoundSheetRecord Read(const QByteArray &body);
    /// The offset of the Position field inside the body.
    static constexpr int PositionOffset = 0;
};

/// The RECALCID body.
QByteArray RecalcIdBody();
/// TABID: 0, 1, 2 ... for count sheets.
QByteArray TabIdBody(int count);

/// The strings of an SST and its CONTINUE records, read from the SST body and the
/// bodies of the CONTINUE records that followed it. Stops early (answering what was
/// read) when the data end before the count the SST announces; never reserves more
/// entries than the bytes can hold.
QList<TBIFFRichString> ReadSSTStrings(const QByteArray &sstBody, const QList<QByteArray> &continueBodies);

/// Writes the SST (with CONTINUE records) and EXTSST of keys: each key a complete
/// shared-string entry (MakeBIFFRichString). A key's characters are split only
/// between characters, and a CONTINUE that starts inside them begins with the
/// key's option byte (0x01 or 0x00).
void WriteSST(TBIFFRecordWriter &writer, const QList<QByteArray> &keys);

// --- sheet substream -----------------------------------------------------------------

/// The sheet's print settings as SETUP, WSBOOL and the small records around them.
struct TSetupRecord
{
    quint16 PaperSize = 0;
    quint16 Scale = 100;
    quint16 StartPageNum = 1;
    quint16 FitWidth = 1;
    quint16 FitHeight = 1;
    quint16 Options = 0;
    quint16 HRes = 0;
    quint16 VRes = 0;
    double HeaderMargin = 0.5;
    double FooterMargin = 0.5;
    quint16 Copies = 0;

    QByteArray Body() const;
    static TSetupRecord Read(const QByteArray &body);

    /// The record of a page setup.
    static TSetupRecord FromPageSetup(const TPageSetupOptions &setup);
    /// Puts the record's fields into a page setup (WSBOOL's fit-to-page flag is read
    /// apart: Zoom is left alone).
    void ToPageSetup(TPageSetupOptions &setup) const;
};

enum : quint16 {
    SetupOverDown = 0x0001,
    SetupPortrait = 0x0002,
    SetupNoPrinterData = 0x0004,
    SetupBlackAndWhite = 0x0008,
    SetupDraft = 0x0010,
    SetupUseStartPage = 0x0080,
};

enum : quint16 {
    WSBoolRowSumsBelow = 0x0040,
    WSBoolColSumsRight = 0x0080,
    WSBoolFitToPage = 0x0100,
    WSBoolShowOutline = 0x0400,
};
quint16 WSBoolOf(const TPageSetupOptions &setup);

/// The text of HEADER or FOOTER from its three sections ("&L", "&C", "&R" before
/// each that is not empty), and the sections of such a text. Text before any
/// section code belongs to the centre.
QString MakeHeaderFooterText(const QString &left, const QString &centre, const QString &right);
void SplitHeaderFooterText(const QString &text, QString &left, QString &centre, QString &right);
/// A HEADER or FOOTER body (empty text: an empty body, as older writers leave it).
QByteArray HeaderFooterBody(const QString &text);
QString ReadHeaderFooter(const QByteArray &body);

/// A double record (margins).
QByteArray DoubleBody(double value);
double ReadDouble(const QByteArray &body);
/// A record of one 16-bit word.
quint16 ReadWordBody(const QByteArray &body);

/// HORIZONTALPAGEBREAKS (rows) or VERTICALPAGEBREAKS (columns): one break before each
/// position.
QByteArray PageBreaksBody(const QList<quint16> &positions, bool rows);
QList<quint16> ReadPageBreaks(const QByteArray &body);

struct TGutsRecord
{
    quint8 RowLevel = 0;    ///< highest row outline level
    quint8 ColumnLevel = 0;

    QByteArray Body() const;
    static TGutsRecord Read(const QByteArray &body);
};

QByteArray SheetProtectionBody(quint16 protectMode);
/// The option bits of a SHEETPROTECTION body; DefaultSheetProtectMode for one too short.
quint16 ReadSheetProtectionMode(const QByteArray &body);

struct TColInfoRecord
{
    quint16 First = 0;
    quint16 Last = 0;
    quint16 Width = 0; ///< 1/256 of a character
    quint16 XF = 0;
    quint16 Options = 0; ///< 0x0001 hidden, outline level in bits 8-10

    bool Hidden() const { return Options & 0x0001; }
    quint8 OutlineLevel() const { return quint8((Options >> 8) & 7); }
    QByteArray Body() const;
    static TColInfoRecord Read(const QByteArray &body);
};

struct TDimensionsRecord
{
    quint32 FirstRow = 0;
    quint32 LastRowPlus1 = 0;
    quint16 FirstColumn = 0;
    quint16 LastColumnPlus1 = 0;

    QByteArray Body() const;
    static TDimensionsRecord Read(const QByteArray &body);
};

QByteArray IndexBody();
QByteArray DefaultRowHeightBody();

struct TRowRecord
{
    quint16 Row = 0;
    quint16 FirstColumn = 0;
    quint16 LastColumnPlus1 = 0;
    quint16 Height = 255; ///< twips
    quint16 Options = 0x0100;
    quint16 XF = 0;       ///< only when Options has 0x0080

    bool Hidden() const { return Options & 0x0020; }
    bool CustomHeight() const { return Options & 0x0040; }
    bool HasFormat() const { return Options & 0x0080; }
    quint8 OutlineLevel() const { return quint8(Options & 7); }
    QByteArray Body() const;
    static TRowRecord Read(const QByteArray &body);
};

/// Row, column and XF: the start of every cell record.
struct TCellHeader
{
    quint16 Row = 0;
    quint16 Column = 0;
    quint16 XF = 0;

    static TCellHeader Read(TBodyReader &reader);
};

/// The value of an RK number.
double DecodeRK(quint32 rk);

/// The 8-byte cached result of FORMULA for a cell value, and whether a STRING record
/// must follow (a string that is not empty).
QByteArray FormulaResultBytes(const QVariant &value, bool &stringFollows);

/// What a FORMULA's cached result holds.
enum TFormulaResultKind : quint8 {
    frNumber = 0,
    frString,  ///< the STRING record after it holds the text
    frBoolean,
    frError,
    frEmpty,
};
/// The kind and value (a double, a bool or an error code) of 8 result bytes.
TFormulaResultKind DecodeFormulaResult(const QByteArray &bytes8, QVariant &value);

/// A STRING body's text.
QString ReadStringRecord(const QByteArray &body);

enum : quint16 {
    Window2ShowFormulas = 0x0001,
    Window2Grid = 0x0002,
    Window2Headers = 0x0004,
    Window2Frozen = 0x0008,
    Window2Zeros = 0x0010,
    Window2DefaultGridColor = 0x0020,
    Window2RightToLeft = 0x0040,
    Window2Outline = 0x0080,
    Window2FrozenNoSplit = 0x0100,
    Window2Selected = 0x0200,
    Window2Active = 0x0400,
    Window2PageBreakPreview = 0x0800,
};

struct TWindow2Record
{
    quint16 Options = Window2DefaultGridColor | Window2Outline | Window2Active;
    quint16 TopRow = 0;
    quint16 LeftColumn = 0;

    QByteArray Body() const;
    static TWindow2Record Read(const QByteArray &body);
};

QByteArray SclBody(quint16 zoomPercent);
/// The zoom of an SCL body (numerator * 100 / denominator); 100 for a bad one.
quint16 ReadScl(const QByteArray &body);

struct TPaneRecord
{
    quint16 Column = 0; ///< columns frozen
    quint16 Row = 0;    ///< rows frozen
    quint16 TopRow = 0;
    quint16 LeftColumn = 0;
    quint16 ActivePane = 0;

    QByteArray Body() const;
    static TPaneRecord Read(const QByteArray &body);
};

/// The rectangles one MERGECELLS record holds at most.
constexpr int MaxMergeRectsPerRecord = 1024;
QByteArray MergeCellsBody(const QList<TRangeRect> &rects);
/// The rectangles of a MERGECELLS body; the count is checked against the bytes, and
/// columns past 255 or a last row or column before the first are refused.
QList<TRangeRect> ReadMergeCells(const QByteArray &body);

QByteArray DValBody(quint32 dvCount);
/// The cell range that starts every HLINK body.
QByteArray HLinkHead(quint16 row, quint16 column);

// --- dates -----------------------------------------------------------------------------

/// The serial a file stores for a day count from 30 December 1899 (DateToXLSDays):
/// one less before 1 March 1900 (days before 1900 included), since the 1900 date
/// system counts a 29 February 1900 that never was. A time of day alone (a QTime)
/// is no day count: DateValueToSerial writes it as its fraction.
double DaysToSerial1900(double days);
/// The day count from 30 December 1899 of a stored serial in a workbook of the 1900
/// or (date1904) the 1904 date system; serials 60 and 61 are both 1 March 1900.
double SerialToDays(double serial, bool date1904);
/// The serial a date, time or date-time value is written as (1900 system).
double DateValueToSerial(const QVariant &value);
