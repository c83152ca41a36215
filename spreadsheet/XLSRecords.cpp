/*
 * Builds and parses the bodies of BIFF8 workbook records, and frames them into a byte stream. The
 * anonymous helpers append integers and doubles in little-endian order whatever the host's order,
 * and Reader gives every Read function a TBodyReader whose failure code is EXLS_NOTENOUGHBUFFER.
 * TBIFFRecordWriter writes a record in one of two ways: Begin, then field appends, then End to
 * patch the length, or whole through Record. Each record struct's Read takes fields in the same
 * order its Body writes them. The file also splits long strings and SST entries across CONTINUE
 * records, converts header and footer text, and converts date serials.
 */
#include "XLSRecords.h"

#include "XLSErrorValue.h"

#include "TFormatStrings.h"
#include "XLSError.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void PutWord(QByteArray &out, quint16 value)
{
    char b[2];
    qToLittleEndian(value, b);
    out.append(b, 2);
}

void PutDWord(QByteArray &out, quint32 value)
{
    char b[4];
    qToLittleEndian(value, b);
    out.append(b, 4);
}

void PutDouble(QByteArray &out, double value)
{
    // memcpy copies the double's bit pattern into an integer so it can be byte-swapped, without
    // reading one type through a pointer to another.
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}

double GetDouble(TBodyReader &reader)
{
    // Takes exactly 8 bytes and reverses PutDouble's packing, so a double read back has the same
    // bits that were written.
    const QByteArray b = reader.Bytes(8);
    const quint64 bits = qFromLittleEndian<quint64>(b.constData());
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

TBodyReader Reader(const QByteArray &body)
{
    // Every Read below uses a reader built here, so a body shorter than its fields fails with
    // EXLS_NOTENOUGHBUFFER.
    return TBodyReader(body, EXLS_NOTENOUGHBUFFER);
}

} // namespace

// --- writer --------------------------------------------------------------------------------

void CheckRecordBodySize(quint16 recNum, qint64 bodySize)
{
    // The message prints the record number as four zero-padded hex digits, for example 0x00fc for
    // SST.
    if (bodySize > MaxRecordBodySize)
        throw EXLSError::CreateWithText(
            EXLS_NOTENOUGHBUFFER, QStringLiteral("Record 0x%1 would hold %2 bytes; at most %3 fit.")
                                      .arg(recNum, 4, 16, QChar(u'0'))
                                      .arg(bodySize)
                                      .arg(MaxRecordBodySize));
}

void TBIFFRecordWriter::Begin(quint16 recNum)
{
    // The header goes in with a length of 0, and End patches it later. m_bodyStart marks where the
    // body begins so that BodySize can measure what has been appended since.
    m_headerStart = m_data.size();
    PutWord(m_data, recNum);
    PutWord(m_data, 0);
    m_bodyStart = m_data.size();
}

void TBIFFRecordWriter::End()
{
    const qint64 size = BodySize();
    // The record number is read back from the header only so the size error can name it.
    const quint16 recNum = qFromLittleEndian<quint16>(m_data.constData() + m_headerStart);
    CheckRecordBodySize(recNum, size);
    // The length is narrowed to 16 bits only after the check has thrown for any body over 8224
    // bytes, so the cast cannot wrap.
    qToLittleEndian(quint16(size), m_data.data() + m_headerStart + 2);
    m_headerStart = -1;
}

void TBIFFRecordWriter::Word(quint16 value)
{
    PutWord(m_data, value);
}

void TBIFFRecordWriter::DWord(quint32 value)
{
    PutDWord(m_data, value);
}

void TBIFFRecordWriter::Double(double value)
{
    PutDouble(m_data, value);
}

void TBIFFRecordWriter::Record(quint16 recNum, const QByteArray &body)
{
    // The size is checked before anything is appended, so a throw leaves no partial record in the
    // buffer.
    CheckRecordBodySize(recNum, body.size());
    PutWord(m_data, recNum);
    PutWord(m_data, quint16(body.size()));
    m_data.append(body);
}

// Writes no size check because the body is always 2 bytes.
void TBIFFRecordWriter::WordRecord(quint16 recNum, quint16 value)
{
    PutWord(m_data, recNum);
    PutWord(m_data, 2);
    PutWord(m_data, value);
}

void TBIFFRecordWriter::Continued(quint16 recNum, const QByteArray &body)
{
    qsizetype at = 0;
    // A do-while loop, so an empty body still yields one record. A 20000-byte body becomes 8224
    // bytes under recNum, then CONTINUE records of 8224 and 3552 bytes.
    do {
        const qsizetype n = std::min<qsizetype>(MaxRecordBodySize, body.size() - at);
        Record(at == 0 ? recNum : quint16(BIFF_CONTINUE), body.mid(at, n));
        at += n;
    } while (at < body.size());
}

void TBIFFRecordWriter::ContinuedString(quint16 recNum, const QByteArray &head, const QString &text)
{
    const QByteArray chars = WideToUTF16Bytes(text);
    Begin(recNum);
    Bytes(head);
    Byte(BIFFStrUnicode);
    qsizetype at = 0;
    for (;;) {
        // Room is rounded down to an even count so that no UTF-16 character is split. After
        // Begin(CONTINUE) and the option byte, the body holds 1 byte, so room is 8223 & ~1 = 8222
        // bytes, which is 4111 characters.
        const qsizetype room = (MaxRecordBodySize - BodySize()) & ~qsizetype(1);
        const qsizetype n = std::min<qsizetype>(room, chars.size() - at);
        m_data.append(chars.constData() + at, n);
        at += n;
        // End runs for every piece, including the first, and so checks each piece's size. With
        // empty text, n is 0 and a single record holding only head and the option byte is written.
        End();
        if (at >= chars.size())
            break;
        // Each CONTINUE piece repeats the option byte before its characters.
        Begin(BIFF_CONTINUE);
        Byte(BIFFStrUnicode);
    }
}

void TBIFFRecordWriter::PatchDWord(qint64 offset, quint32 value)
{
    qToLittleEndian(value, m_data.data() + offset);
}

QByteArray MakeWideBIFFString(const QString &text, int countSize)
{
    // The limit is the largest count the count field can hold: 255 for a 1-byte count, 65535 for a
    // 2-byte count. Text of 256 characters with countSize 1 throws rather than being cut.
    const qsizetype limit = countSize == 1 ? 255 : 65535;
    if (text.size() > limit)
        throw EXLSError::CreateWithText(EXLS_NOTENOUGHBUFFER,
                                        QStringLiteral("A text of %1 characters does not fit its record.").arg(text.size()));
    QByteArray out;
    // For "abc" with countSize 2 the result is 03 00, 01, then 6 character bytes: 9 bytes in all.
    out.reserve(countSize + 1 + text.size() * 2);
    if (countSize == 1)
        out.append(char(text.size()));
    else
        PutWord(out, quint16(text.size()));
    out.append(char(BIFFStrUnicode));
    out.append(WideToUTF16Bytes(text));
    return out;
}

// --- globals -------------------------------------------------------------------------------

QByteArray TBOFRecord::Body() const
{
    QByteArray b;
    PutWord(b, Version);
    PutWord(b, Type);
    PutWord(b, Build);
    PutWord(b, Year);
    PutDWord(b, HistoryFlags);
    PutDWord(b, LowestVersion);
    return b;
}

TBOFRecord TBOFRecord::Read(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    TBOFRecord bof;
    bof.Version = r.Word();
    bof.Type = r.Word();
    // Build, Year and the two DWords are read only while enough bytes remain. A 4-byte body leaves
    // all four fields at 0, not at the struct's defaults.
    bof.Build = r.ReadableSize() >= 2 ? r.Word() : 0;
    bof.Year = r.ReadableSize() >= 2 ? r.Word() : 0;
    bof.HistoryFlags = r.ReadableSize() >= 4 ? r.DWord() : 0;
    bof.LowestVersion = r.ReadableSize() >= 4 ? r.DWord() : 0;
    return bof;
}

QByteArray TWindow1Record::Body() const
{
    QByteArray b;
    for (quint16 v : {X, Y, Width, Height, Options, SelectedSheet, FirstVisibleTab, SelectedCount, TabRatio})
        PutWord(b, v);
    return b;
}

TWindow1Record TWindow1Record::Read(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    TWindow1Record w;
    // The pointers must list the fields in the order Body writes them. Each field is one 16-bit
    // word, 18 bytes in all.
    for (quint16 *v : {&w.X, &w.Y, &w.Width, &w.Height, &w.Options, &w.SelectedSheet, &w.FirstVisibleTab,
                       &w.SelectedCount, &w.TabRatio})
        *v = r.Word();
    return w;
}

QByteArray TFormatRecord::Body() const
{
    QByteArray b;
    PutWord(b, Ifmt);
    b.append(MakeWideBIFFString(Text, 2));
    return b;
}

TFormatRecord TFormatRecord::Read(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    TFormatRecord f;
    f.Ifmt = r.Word();
    f.Text = r.BIFFString(2);
    return f;
}

QByteArray DefaultXFBody(int index)
{
    // Style XFs 0..14 and the default cell XF 15 use font 0 and "General"; 16..20 are
    // the styles of the currency, comma and percent formats on font 1.
    static const quint16 numberStyleFormats[5] = {44, 42, 9, 43, 41};
    // The record starts as 20 zero bytes. Only the font, format, type/protection, alignment,
    // used-attribute and last two bytes are set.
    QByteArray b(20, '\0');
    quint16 font = 0;
    quint16 format = 0;
    quint16 typeProt = 0xFFF5; // a style XF, locked
    quint8 usedAttributes = 0;
    // Index 15 gets only the cell-XF type/protection word, and indices 16..20 get font 1 and a
    // format. Every other index, including anything outside 0..20, keeps the style-XF defaults, so
    // numberStyleFormats is indexed only with 0..4.
    if (index == 15) {
        typeProt = 0x0001;
    } else if (index >= 16 && index <= 20) {
        font = 1;
        format = numberStyleFormats[index - 16];
        usedAttributes = 0xF8;
    }
    qToLittleEndian(font, b.data());
    qToLittleEndian(format, b.data() + 2);
    qToLittleEndian(typeProt, b.data() + 4);
    b[6] = char(0x20); // bottom-aligned
    b[9] = char(usedAttributes);
    b[18] = char(0xC0);
    b[19] = char(0x20);
    return b;
}

QByteArray TStyleRecord::Body() const
{
    QByteArray b;
    // The top bit marks a built-in style. Read masks XF to 12 bits and takes the flag from that
    // top bit.
    PutWord(b, quint16(XF | (BuiltIn ? 0x8000 : 0)));
    if (BuiltIn) {
        b.append(char(BuiltInStyle));
        b.append(char(Level));
    } else {
        b.append(MakeWideBIFFString(Name, 2));
    }
    return b;
}

TStyleRecord TStyleRecord::Read(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    TStyleRecord s;
    const quint16 xf = r.Word();
    s.XF = xf & 0x0FFF;
    s.BuiltIn = xf & 0x8000;
    // A built-in style has two single bytes after the word, and a user style has a name with a
    // 2-byte count. Which form is read depends only on the top bit.
    if (s.BuiltIn) {
        s.BuiltInStyle = r.Byte();
        s.Level = r.Byte();
    } else {
        s.Name = r.BIFFString(2);
    }
    return s;
}

QList<TStyleRecord> DefaultStyles()
{
    // Pairs each XF with a built-in style by position: XF 0 Normal, 16 Currency, 17 Currency [0],
    // 18 Percent, 19 Comma, 20 Comma [0]. BuiltIn stays true and Level stays 0xFF.
    const quint16 xfs[6] = {16, 17, 0, 18, 19, 20};
    const quint8 styles[6] = {4, 7, 0, 5, 3, 6};
    QList<TStyleRecord> result;
    for (int i = 0; i < 6; ++i) {
        TStyleRecord s;
        s.XF = xfs[i];
        s.BuiltInStyle = styles[i];
        result.append(s);
    }
    return result;
}

QByteArray TPaletteRecord::Body() const
{
    QByteArray b;
    PutWord(b, quint16(Colors.size()));
    // 0x00BBGGRR is written byte by byte as red, green, blue, then a zero byte. For example,
    // 0x00336699 gives 99 66 33 00.
    for (quint32 c : Colors) {
        b.append(char(c & 0xFF));
        b.append(char((c >> 8) & 0xFF));
        b.append(char((c >> 16) & 0xFF));
        b.append('\0');
    }
    return b;
}

TPaletteRecord TPaletteRecord::Read(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    TPaletteRecord p;
    const quint16 count = r.Word();
    // The count is checked against the remaining bytes before the loop, so a count of 56 needs 224
    // bytes, and a large count in a short body fails before any colour is read.
    if (qint64(count) * 4 > r.ReadableSize())
        r.Fail();
    for (int i = 0; i < count; ++i) {
        const quint32 rgba = r.DWord();
        // The fourth byte is dropped, so colours read back always have a zero top byte.
        p.Colors.append(rgba & 0x00FFFFFF);
    }
    return p;
}

QByteArray TBoundSheetRecord::Body() const
{
    QByteArray b;
    // Position is the first field, which matches PositionOffset 0.
    PutDWord(b, Position);
    b.append(char(Visibility));
    b.append(char(SheetType));
    b.append(MakeWideBIFFString(Name, 1));
    return b;
}

TBoundSheetRecord TBoundSheetRecord::Read(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    TBoundSheetRecord s;
    s.Position = r.DWord();
    s.Visibility = r.Byte();
    s.SheetType = r.Byte();
    s.Name = r.BIFFString(1);
    return s;
}

QByteArray RecalcIdBody()
{
    QByteArray b;
    // The body opens by repeating its own record number, followed by a zero word.
    PutWord(b, BIFF_RECALCID);
    PutWord(b, 0);
    PutDWord(b, 92512);
    return b;
}

QByteArray TabIdBody(int count)
{
    QByteArray b;
    // One word per sheet. A count of 3 gives 00 00 01 00 02 00, and a count of 0 gives an empty
    // body.
    for (int i = 0; i < count; ++i)
        PutWord(b, quint16(i));
    return b;
}

// --- shared strings ------------------------------------------------------------------------

QList<TBIFFRichString> ReadSSTStrings(const QByteArray &sstBody, const QList<QByteArray> &continueBodies)
{
    TEasyStream stream(sstBody);
    quint32 total = 0;
    quint32 unique = 0;
    QList<TBIFFRichString> result;
    // If either count word is missing, an empty list is returned. total is read only to reach the
    // unique count.
    if (!stream.ReadDWord(total) || !stream.ReadDWord(unique))
        return result;
    qsizetype nextContinue = 0;
    // Swaps the stream's data for the next CONTINUE body and returns false once every body has
    // been used. The same callback lets ReadBIFFRichString cross record ends mid-string.
    const TNextContinueProc next = [&](TEasyStream &s) {
        if (nextContinue >= continueBodies.size())
            return false;
        s.SetData(continueBodies[nextContinue++]);
        return true;
    };
    for (quint32 i = 0; i < unique; ++i) {
        // A string never starts in an exhausted body. The loop moves to the next CONTINUE first,
        // and stops when none is left.
        if (stream.ReadableSize() == 0 && !next(stream))
            break;
        TBIFFRichString value;
        // The first string that cannot be read ends the loop, and the strings already read are
        // kept.
        if (!ReadBIFFRichString(stream, value, next))
            break;
        result.append(std::move(value));
    }
    return result;
}

void WriteSST(TBIFFRecordWriter &writer, const QList<QByteArray> &keys)
{
    writer.Begin(BIFF_SST);
    // The total and unique counts are both written as the number of keys, since the keys are
    // treated as distinct.
    writer.DWord(quint32(keys.size()));
    writer.DWord(quint32(keys.size()));
    const auto room = [&writer] { return MaxRecordBodySize - writer.BodySize(); };
    const auto newContinue = [&writer] {
        writer.End();
        writer.Begin(BIFF_CONTINUE);
    };
    for (const QByteArray &key : keys) {
        // Each key starts with a 16-bit character count at offset 0 and the option byte at offset
        // 2. A 2-byte run count follows if the entry is rich, and a 4-byte phonetic size if it has
        // phonetic data.
        const quint8 options = quint8(key[2]);
        const bool wide = options & BIFFStrUnicode;
        const qsizetype headSize = 3 + ((options & BIFFStrRich) ? 2 : 0) + ((options & BIFFStrPhonetic) ? 4 : 0);
        const qsizetype count = qFromLittleEndian<quint16>(key.constData());
        const qsizetype charBytes = count * (wide ? 2 : 1);
        const int unit = wide ? 2 : 1;
        // The header is never split.
        if (room() < headSize)
            newContinue();
        writer.Bytes(key.left(headSize));
        qsizetype at = headSize;
        const qsizetype charsEnd = headSize + charBytes;
        while (at < charsEnd) {
            if (room() < unit) {
                newContinue();
                // The repeated option byte keeps only the Unicode bit, so it is 0x01 or 0x00
                // whatever rich or phonetic flags the key has.
                writer.Byte(options & BIFFStrUnicode);
            }
            // Takes whole characters only. A wide key with 7 bytes of room moves 6 bytes, which is
            // 3 characters, and the next character waits for the new CONTINUE.
            const qsizetype n = std::min<qsizetype>(charsEnd - at, room() / unit * unit);
            writer.Data().append(key.constData() + at, n);
            at += n;
        }
        // Runs and phonetic data go on without an option byte, runs kept whole.
        while (at < key.size()) {
            if (room() < 4)
                newContinue();
            // Run and phonetic bytes go in multiples of 4 while more remain, so a 4-byte
            // formatting run never straddles two records.
            const qsizetype n = std::min<qsizetype>(key.size() - at, room() / 4 * 4);
            writer.Data().append(key.constData() + at, n);
            at += n;
        }
    }
    writer.End();
    // EXTSST is written with a single zero word as its body.
    writer.WordRecord(BIFF_EXTSST, 0);
}

// --- sheet ---------------------------------------------------------------------------------

QByteArray TSetupRecord::Body() const
{
    QByteArray b;
    // The body is 8 words, then the two margins as doubles, then Copies: 34 bytes. Read takes the
    // fields in the same order.
    for (quint16 v : {PaperSize, Scale, StartPageNum, FitWidth, FitHeight, Options, HRes, VRes})
        PutWord(b, v);
    PutDouble(b, HeaderMargin);
    PutDouble(b, FooterMargin);
    PutWord(b, Copies);
    return b;
}

TSetupRecord TSetupRecord::Read(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    TSetupRecord s;
    for (quint16 *v : {&s.PaperSize, &s.Scale, &s.StartPageNum, &s.FitWidth, &s.FitHeight, &s.Options, &s.HRes,
                       &s.VRes})
        *v = r.Word();
    s.HeaderMargin = GetDouble(r);
    s.FooterMargin = GetDouble(r);
    s.Copies = r.Word();
    return s;
}

TSetupRecord TSetupRecord::FromPageSetup(const TPageSetupOptions &setup)
{
    TSetupRecord s;
    s.PaperSize = setup.PaperSize;
    s.Scale = setup.Scale;
    s.StartPageNum = setup.StartPageNum;
    // With Zoom set, both fit counts are written as 1 rather than the setup's values.
    s.FitWidth = setup.Zoom ? 1 : setup.FitPagesWidth;
    s.FitHeight = setup.Zoom ? 1 : setup.FitPagesHeight;
    // Options starts from 0, so SetupNoPrinterData is never set here, and HRes, VRes and Copies
    // keep the struct's zero defaults.
    s.Options = 0;
    if (setup.PrintPagesOrder == xlOverDown)
        s.Options |= SetupOverDown;
    if (setup.Orientation == xlPortrait)
        s.Options |= SetupPortrait;
    if (setup.BlackAndWhite)
        s.Options |= SetupBlackAndWhite;
    if (setup.Draft)
        s.Options |= SetupDraft;
    // 65535 stands for no fixed start page. Only another value sets SetupUseStartPage, and
    // ToPageSetup maps the flag back the same way.
    if (setup.StartPageNum != 65535)
        s.Options |= SetupUseStartPage;
    s.HeaderMargin = setup.HeaderMargin;
    s.FooterMargin = setup.FooterMargin;
    return s;
}

void TSetupRecord::ToPageSetup(TPageSetupOptions &setup) const
{
    // Without printer data (0x04) paper, scale and orientation are not the sheet's.
    if (!(Options & SetupNoPrinterData)) {
        // A paper number past xlPaperFanfoldLegalGerman becomes xlPaperDefault rather than an enum
        // value with no name.
        setup.PaperSize = PaperSize <= xlPaperFanfoldLegalGerman ? TXLPaperSize(PaperSize) : xlPaperDefault;
        setup.Scale = Scale;
        // With the portrait bit clear the orientation is landscape.
        setup.Orientation = (Options & SetupPortrait) ? xlPortrait : xlLandscape;
    }
    setup.StartPageNum = (Options & SetupUseStartPage) ? StartPageNum : 65535;
    setup.FitPagesWidth = FitWidth;
    setup.FitPagesHeight = FitHeight;
    setup.PrintPagesOrder = (Options & SetupOverDown) ? xlOverDown : xlDownOver;
    setup.BlackAndWhite = Options & SetupBlackAndWhite;
    setup.Draft = Options & SetupDraft;
    setup.HeaderMargin = HeaderMargin;
    setup.FooterMargin = FooterMargin;
}

quint16 WSBoolOf(const TPageSetupOptions &setup)
{
    // ShowOutline is always set. The other three flags are set when Zoom, RowGroupAtTop or
    // ColumnGroupAtLeft is false.
    quint16 v = WSBoolShowOutline;
    if (!setup.Zoom)
        v |= WSBoolFitToPage;
    if (!setup.RowGroupAtTop)
        v |= WSBoolRowSumsBelow;
    if (!setup.ColumnGroupAtLeft)
        v |= WSBoolColSumsRight;
    return v;
}

QString MakeHeaderFooterText(const QString &left, const QString &centre, const QString &right)
{
    QString text;
    // Empty sections get no code. Left "A" and right "B" give "&LA&RB", and three empty sections
    // give an empty text.
    if (!left.isEmpty())
        text += QStringLiteral("&L") + left;
    if (!centre.isEmpty())
        text += QStringLiteral("&C") + centre;
    if (!right.isEmpty())
        text += QStringLiteral("&R") + right;
    return text;
}

void SplitHeaderFooterText(const QString &text, QString &left, QString &centre, QString &right)
{
    left.clear();
    centre.clear();
    right.clear();
    // Text before any section code goes to the centre, and each of left, centre and right is
    // cleared first.
    QString *section = &centre;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'&' && i + 1 < text.size()) {
            const QChar code = text[i + 1].toUpper();
            // Section codes are matched case-insensitively, so "&l" selects the left section too.
            if (code == u'L' || code == u'C' || code == u'R') {
                section = code == u'L' ? &left : code == u'C' ? &centre : &right;
                ++i;
                continue;
            }
            // Any other code ("&&", "&P", ...) belongs to the text.
            section->append(c);
            // The '&' and its code are copied together, so in "&&L" the L is text rather than a
            // section switch. A lone '&' at the end is copied as a plain character.
            section->append(text[++i]);
            continue;
        }
        section->append(c);
    }
}

QByteArray HeaderFooterBody(const QString &text)
{
    // Empty text gives an empty body, and ReadHeaderFooter reads an empty body back as empty text.
    return text.isEmpty() ? QByteArray() : MakeWideBIFFString(text, 2);
}

QString ReadHeaderFooter(const QByteArray &body)
{
    if (body.isEmpty())
        return {};
    TBodyReader r = Reader(body);
    return r.BIFFString(2);
}

QByteArray DoubleBody(double value)
{
    QByteArray b;
    PutDouble(b, value);
    return b;
}

double ReadDouble(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    return GetDouble(r);
}

quint16 ReadWordBody(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    return r.Word();
}

QByteArray PageBreaksBody(const QList<quint16> &positions, bool rows)
{
    QByteArray b;
    PutWord(b, quint16(positions.size()));
    for (quint16 p : positions) {
        // Each break is 6 bytes: the position, a first index of 0, and a last index of 255 (the
        // last column, for row breaks) or 65535 (the last row, for column breaks). Rows {10} give
        // 01 00, then 0A 00 00 00 FF 00.
        PutWord(b, p);
        PutWord(b, 0);
        PutWord(b, rows ? 255 : 65535);
    }
    return b;
}

QList<quint16> ReadPageBreaks(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    const quint16 count = r.Word();
    // The count is checked against 6 bytes per break before the loop. Each break's 4 span bytes
    // are skipped on reading.
    if (qint64(count) * 6 > r.ReadableSize())
        r.Fail();
    QList<quint16> result;
    for (int i = 0; i < count; ++i) {
        result.append(r.Word());
        r.Skip(4);
    }
    return result;
}

QByteArray TGutsRecord::Body() const
{
    QByteArray b;
    // Gutter sizes are 29 per level. The level counts are stored as level plus one, or 0 when
    // there is no outline.
    PutWord(b, quint16(29 * RowLevel));
    PutWord(b, quint16(29 * ColumnLevel));
    PutWord(b, RowLevel ? RowLevel + 1 : 0);
    PutWord(b, ColumnLevel ? ColumnLevel + 1 : 0);
    return b;
}

TGutsRecord TGutsRecord::Read(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    r.Skip(4);
    TGutsRecord g;
    const quint16 rows = r.Word();
    const quint16 cols = r.Word();
    // Reverses Body's plus-one and caps the level at 7. A stored 3 gives level 2, a stored 12
    // gives 7, and 0 gives 0.
    g.RowLevel = quint8(rows > 0 ? std::min<int>(rows - 1, 7) : 0);
    g.ColumnLevel = quint8(cols > 0 ? std::min<int>(cols - 1, 7) : 0);
    return g;
}

QByteArray SheetProtectionBody(quint16 protectMode)
{
    QByteArray b;
    // The first word repeats the record number. protectMode ends up at byte offset 19 of the
    // 23-byte body, which is where ReadSheetProtectionMode looks.
    PutWord(b, BIFF_SHEETPROTECTION);
    PutWord(b, 0);
    b.append(8, '\0');
    PutWord(b, 0x0002);
    b.append('\x01');
    PutDWord(b, 0xFFFFFFFF);
    PutWord(b, protectMode);
    PutWord(b, 0);
    return b;
}

quint16 ReadSheetProtectionMode(const QByteArray &body)
{
    // Reading needs 21 bytes to hold the word at offset 19. A shorter body gets the default mode
    // instead of failing.
    if (body.size() < 21)
        return 0x4400;
    return qFromLittleEndian<quint16>(body.constData() + 19);
}

QByteArray TColInfoRecord::Body() const
{
    QByteArray b;
    for (quint16 v : {First, Last, Width, XF, Options})
        PutWord(b, v);
    // One trailing zero byte makes the body 11 bytes. Read takes only the first 10.
    b.append('\0');
    return b;
}

TColInfoRecord TColInfoRecord::Read(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    TColInfoRecord c;
    for (quint16 *v : {&c.First, &c.Last, &c.Width, &c.XF, &c.Options})
        *v = r.Word();
    return c;
}

QByteArray TDimensionsRecord::Body() const
{
    QByteArray b;
    // Rows are 32-bit and columns 16-bit, with the last of each stored one past the end. A zero
    // word closes the 14-byte body.
    PutDWord(b, FirstRow);
    PutDWord(b, LastRowPlus1);
    PutWord(b, FirstColumn);
    PutWord(b, LastColumnPlus1);
    PutWord(b, 0);
    return b;
}

TDimensionsRecord TDimensionsRecord::Read(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    TDimensionsRecord d;
    d.FirstRow = r.DWord();
    d.LastRowPlus1 = r.DWord();
    d.FirstColumn = r.Word();
    d.LastColumnPlus1 = r.Word();
    return d;
}

QByteArray IndexBody()
{
    QByteArray b;
    // The body is four fixed DWords, 16 bytes, and no offsets follow them.
    PutDWord(b, 0);
    PutDWord(b, 0);
    PutDWord(b, 65535);
    PutDWord(b, 0);
    return b;
}

QByteArray DefaultRowHeightBody()
{
    QByteArray b;
    PutWord(b, 0);
    // An options word of 0 and a height of 255, which equals TRowRecord's default Height.
    PutWord(b, 255);
    return b;
}

QByteArray TRowRecord::Body() const
{
    QByteArray b;
    // The two zero words sit at offsets 8..11. Read skips them.
    for (quint16 v : {Row, FirstColumn, LastColumnPlus1, Height, quint16(0), quint16(0), Options, XF})
        PutWord(b, v);
    return b;
}

TRowRecord TRowRecord::Read(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    TRowRecord row;
    row.Row = r.Word();
    row.FirstColumn = r.Word();
    row.LastColumnPlus1 = r.Word();
    // Height is masked to 15 bits and XF to 12 bits, so flag bits above those never reach the
    // fields.
    row.Height = r.Word() & 0x7FFF;
    r.Skip(4);
    row.Options = r.Word();
    row.XF = r.Word() & 0x0FFF;
    return row;
}

TCellHeader TCellHeader::Read(TBodyReader &reader)
{
    TCellHeader h;
    h.Row = reader.Word();
    h.Column = reader.Word();
    h.XF = reader.Word();
    return h;
}

double DecodeRK(quint32 rk)
{
    double value;
    // Bit 1 marks an integer: the top 30 bits are signed, and the arithmetic shift keeps the sign.
    // Otherwise the top 30 bits become the high half of a double with every low bit zero.
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, 8);
    }
    // Bit 0 divides by 100. rk 0x0A has bit 1 set and bit 0 clear, giving 10 >> 2 = 2, while rk
    // 0x0B gives 2 / 100 = 0.02.
    return (rk & 0x01) ? value / 100 : value;
}

QByteArray FormulaResultBytes(const QVariant &value, bool &stringFollows)
{
    stringFollows = false;
    QByteArray b;
    // A non-numeric result has the kind in byte 0, a value in byte 2, and 0xFF in bytes 6 and 7.
    // DecodeFormulaResult tells these apart from a double by those two bytes.
    const auto special = [&b](quint8 kind, quint8 v) {
        b = QByteArray(8, '\0');
        b[0] = char(kind);
        b[2] = char(v);
        b[6] = char(0xFF);
        b[7] = char(0xFF);
    };
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: special(3, 0); break;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // An empty string is stored as an empty result with no STRING record. Only non-empty text
        // sets stringFollows.
        if (value.typeId() == QMetaType::QString ? value.toString().isEmpty() : value.toByteArray().isEmpty()) {
            special(3, 0);
        } else {
            special(0, 0);
            stringFollows = true;
        }
        break;
    case QMetaType::Bool: special(1, value.toBool() ? 1 : 0); break;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime: PutDouble(b, DateValueToSerial(value)); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double: PutDouble(b, value.toDouble()); break;
    // Error values keep their code. Any other type becomes eight zero bytes, which read back as
    // the number 0.0.
    default:
        if (IsXLSErrorValue(value))
            special(2, value.value<TXLSErrorValue>().Code);
        else
            b = QByteArray(8, '\0');
        break;
    }
    return b;
}

TFormulaResultKind DecodeFormulaResult(const QByteArray &bytes8, QVariant &value)
{
    // Fewer than 8 bytes decode as empty rather than failing.
    if (bytes8.size() < 8) {
        value = QVariant();
        return frEmpty;
    }
    const auto *p = reinterpret_cast<const uchar *>(bytes8.constData());
    if (p[6] == 0xFF && p[7] == 0xFF) {
        // A kind other than 0..3 under the 0xFF marker falls through and is read as a double.
        switch (p[0]) {
        // The string itself is not here. value stays null, and the following STRING record holds
        // the text.
        case 0: value = QVariant(); return frString;
        case 1: value = bool(p[2]); return frBoolean;
        case 2: value = QVariant::fromValue(TXLSErrorValue{p[2]}); return frError;
        case 3: value = QVariant(); return frEmpty;
        default: break;
        }
    }
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, 8);
    value = d;
    return frNumber;
}

QString ReadStringRecord(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    return r.BIFFString(2);
}

QByteArray TWindow2Record::Body() const
{
    QByteArray b;
    // The body is 18 bytes: options, top row and left column, then 8 zero bytes and a zero DWord.
    // Read keeps only the first three words.
    PutWord(b, Options);
    PutWord(b, TopRow);
    PutWord(b, LeftColumn);
    b.append(8, '\0');
    PutDWord(b, 0);
    return b;
}

TWindow2Record TWindow2Record::Read(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    TWindow2Record w;
    w.Options = r.Word();
    w.TopRow = r.Word();
    w.LeftColumn = r.Word();
    return w;
}

QByteArray SclBody(quint16 zoomPercent)
{
    QByteArray b;
    PutWord(b, zoomPercent);
    // The zoom is stored as the fraction zoomPercent/100.
    PutWord(b, 100);
    return b;
}

quint16 ReadScl(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    const quint16 num = r.Word();
    const quint16 den = r.Word();
    // A zero numerator or denominator gives 100. Otherwise num*100/den is clamped to 10..400 in 64
    // bits, so 3/4 gives 75 and 1/20 gives 5, raised to 10.
    if (den == 0 || num == 0)
        return 100;
    return quint16(std::clamp<qint64>(qint64(num) * 100 / den, 10, 400));
}

QByteArray TPaneRecord::Body() const
{
    QByteArray b;
    for (quint16 v : {Column, Row, TopRow, LeftColumn, ActivePane})
        PutWord(b, v);
    return b;
}

TPaneRecord TPaneRecord::Read(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    TPaneRecord p;
    for (quint16 *v : {&p.Column, &p.Row, &p.TopRow, &p.LeftColumn})
        *v = r.Word();
    // ActivePane is optional on reading, so an 8-byte body gives pane 0.
    p.ActivePane = r.ReadableSize() >= 2 ? r.Word() : 0;
    return p;
}

QByteArray MergeCellsBody(const QList<TRangeRect> &rects)
{
    QByteArray b;
    // Every rectangle given goes into this one body. 1024 rectangles take 2 + 8192 = 8194 bytes,
    // which is under 8224.
    PutWord(b, quint16(rects.size()));
    for (const TRangeRect &rect : rects) {
        PutWord(b, rect.RowFrom);
        PutWord(b, rect.RowTo);
        PutWord(b, rect.ColumnFrom);
        PutWord(b, rect.ColumnTo);
    }
    return b;
}

QList<TRangeRect> ReadMergeCells(const QByteArray &body)
{
    TBodyReader r = Reader(body);
    const quint16 count = r.Word();
    if (qint64(count) * 8 > r.ReadableSize())
        r.Fail();
    QList<TRangeRect> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        const quint16 rowFrom = r.Word();
        const quint16 rowTo = r.Word();
        const quint16 colFrom = r.Word();
        const quint16 colTo = r.Word();
        // Columns past 255 or an inverted range make the reader fail. Only after this check are
        // the columns narrowed to 8 bits.
        if (colFrom > 255 || colTo > 255 || rowTo < rowFrom || colTo < colFrom)
            r.Fail();
        TRangeRect rect;
        rect.RowFrom = rowFrom;
        rect.RowTo = rowTo;
        rect.ColumnFrom = quint8(colFrom);
        rect.ColumnTo = quint8(colTo);
        result.append(rect);
    }
    return result;
}

QByteArray DValBody(quint32 dvCount)
{
    QByteArray b;
    PutWord(b, 0x0004);
    PutDWord(b, 0);
    PutDWord(b, 0);
    PutDWord(b, 0xFFFFFFFF);
    // dvCount goes in the final DWord of the 18-byte body.
    PutDWord(b, dvCount);
    return b;
}

QByteArray HLinkHead(quint16 row, quint16 column)
{
    QByteArray b;
    // First and last row are both row, and first and last column are both column, so the range is
    // a single cell.
    PutWord(b, row);
    PutWord(b, row);
    PutWord(b, column);
    PutWord(b, column);
    return b;
}

// --- dates ---------------------------------------------------------------------------------

double DaysToSerial1900(double days)
{
    // Every day before 1 March 1900 (day 61), those before 1900 included, is one
    // less: the inverse of SerialToDays but for serial 60, which has no day.
    return days < 61 ? days - 1 : days;
}

double SerialToDays(double serial, bool date1904)
{
    // In the 1904 system serial 0 is day 1462. Serials 59, 60 and 61 give days 60, 61 and 61.
    if (date1904)
        return serial + 1462;
    // Serials 60 (the 29 February 1900 that never was) and 61 are both 1 March.
    return serial < 61 ? serial + 1 : serial;
}

double DateValueToSerial(const QVariant &value)
{
    const double days = ValueToDouble(value);
    // A QTime skips the shift, since a time fraction under 61 would otherwise lose a day: 0.5
    // would become -0.5.
    return value.typeId() == QMetaType::QTime ? days : DaysToSerial1900(days);
}
