/*
 * Tests the BIFF record layer: the fixed body lengths, the writer's framing, round trips through
 * Read, refusal of short or oversized data, and the splitting of long strings and the shared
 * string table over CONTINUE records. Date serials, formula results, header and footer text and RK
 * numbers are also covered. SplitRecords walks the writer's output as 4-byte headers, a
 * little-endian record number and body length, each followed by its body, so later checks can look
 * at each record. Reads of bad bodies are expected to throw EXLSError with EXLS_NOTENOUGHBUFFER.
 */
#include "XLSRecords.h"

#include "XLSError.h"
#include "XLSFormatRender.h"

#include <QDate>
#include <QtEndian>

#include <functional>

#include <gtest/gtest.h>

namespace {

// One framed record: its number and its body without the header.
struct RecordBytes
{
    quint16 Number;
    QByteArray Body;
};

/// The records framed in bytes, checking that every length fits.
QList<RecordBytes> SplitRecords(const QByteArray &data)
{
    QList<RecordBytes> records;
    qsizetype at = 0;
    // The walk stops when fewer than four bytes remain; any leftover bytes are then caught by the
    // check that it ended exactly at the end.
    while (at + 4 <= data.size()) {
        const quint16 number = qFromLittleEndian<quint16>(data.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(data.constData() + at + 2);
        // A length past the data is reported but the walk goes on, and mid then returns only the
        // bytes that exist.
        EXPECT_LE(at + 4 + length, data.size());
        records.append({number, data.mid(at + 4, length)});
        at += 4 + length;
    }
    EXPECT_EQ(at, data.size());
    return records;
}

struct LengthCase
{
    const char *name;
    QByteArray body;
    int length;
};

TEST(XLSRecordsTest, BodiesHaveTheirFixedLengths)
{
    TPageSetupOptions setup;
    // Each body is built from default or small inputs, and the variable sizes are written as
    // header plus content: 2 + 4 per palette colour, 8 + 6 for a three-character sheet name, 5 + 8
    // for a four-character format, and 2 + 16 for two merge rectangles.
    const LengthCase cases[] = {
        {"BOF", TBOFRecord().Body(), 16},
        {"WINDOW1", TWindow1Record().Body(), 18},
        {"COLINFO", TColInfoRecord().Body(), 11},
        {"SHEETPROTECTION", SheetProtectionBody(0x4400), 23},
        {"SETUP", TSetupRecord::FromPageSetup(setup).Body(), 34},
        {"DIMENSIONS", TDimensionsRecord().Body(), 14},
        {"ROW", TRowRecord().Body(), 16},
        {"WINDOW2", TWindow2Record().Body(), 18},
        {"PANE", TPaneRecord().Body(), 10},
        {"INDEX", IndexBody(), 16},
        {"GUTS", TGutsRecord().Body(), 8},
        {"RECALCID", RecalcIdBody(), 8},
        {"DVAL", DValBody(3), 18},
        {"default XF", DefaultXFBody(20), 20},
        {"STYLE", DefaultStyles().first().Body(), 4},
        {"PALETTE of 56", TPaletteRecord{QList<quint32>(56, 0x123456)}.Body(), 2 + 4 * 56},
        {"BOUNDSHEET of 3", TBoundSheetRecord{0, 1, 0, QStringLiteral("Şey")}.Body(), 8 + 6},
        {"FORMAT of 4", TFormatRecord{164, QStringLiteral("0.00")}.Body(), 5 + 8},
        {"MERGECELLS of 2", MergeCellsBody({TRangeRect{0, 1, 0, 1, 0}, TRangeRect{3, 4, 2, 2, 0}}), 2 + 16},
    };
    for (const LengthCase &c : cases)
        EXPECT_EQ(c.body.size(), c.length) << c.name;
}

TEST(XLSRecordsTest, WriterPatchesLengthsAndFramesEmptyRecords)
{
    // Empty frames a record with no body, Begin and End bracket a body built piece by piece with
    // End filling in its length, and Record frames a finished body. Three words and a double give
    // the 14 bytes checked below.
    TBIFFRecordWriter w;
    w.Empty(BIFF_MMS);
    w.Begin(BIFF_NUMBER);
    w.Word(1);
    w.Word(2);
    w.Word(21);
    w.Double(2.5);
    w.End();
    w.Record(BIFF_COLINFO, TColInfoRecord().Body());
    const QList<RecordBytes> records = SplitRecords(w.Data());
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].Number, BIFF_MMS);
    EXPECT_TRUE(records[0].Body.isEmpty());
    EXPECT_EQ(records[1].Body.size(), 14);
    EXPECT_EQ(records[2].Body.size(), 11);
}

TEST(XLSRecordsTest, BodiesReadBackAsWritten)
{
    // The name mixes Cyrillic, Latin and CJK characters, so it cannot be stored one byte per
    // character.
    TBoundSheetRecord bound{1234, 1, 0, QStringLiteral("Лист ç 表")};
    const TBoundSheetRecord boundBack = TBoundSheetRecord::Read(bound.Body());
    EXPECT_EQ(boundBack.Position, 1234u);
    EXPECT_EQ(boundBack.Visibility, 1);
    EXPECT_EQ(boundBack.Name, bound.Name);

    TRowRecord row;
    row.Row = 7;
    row.Height = 600;
    // Options is chosen so that the custom-height flag and outline level 2 are expected to read
    // back.
    row.Options = 0x01C2;
    row.XF = 30;
    const TRowRecord rowBack = TRowRecord::Read(row.Body());
    EXPECT_EQ(rowBack.Row, 7);
    EXPECT_EQ(rowBack.Height, 600);
    EXPECT_TRUE(rowBack.CustomHeight());
    EXPECT_EQ(rowBack.OutlineLevel(), 2);
    EXPECT_EQ(rowBack.XF, 30);

    TPageSetupOptions setup;
    setup.PaperSize = xlPaperA4;
    setup.Orientation = xlLandscape;
    setup.StartPageNum = 3;
    setup.HeaderMargin = 0.25;
    TPageSetupOptions back;
    // A round trip: FromPageSetup builds the body, Read parses it, and ToPageSetup writes the
    // fields back into another options struct.
    TSetupRecord::Read(TSetupRecord::FromPageSetup(setup).Body()).ToPageSetup(back);
    EXPECT_EQ(back.PaperSize, xlPaperA4);
    EXPECT_EQ(back.Orientation, xlLandscape);
    EXPECT_EQ(back.StartPageNum, 3);
    EXPECT_DOUBLE_EQ(back.HeaderMargin, 0.25);

    const TPaletteRecord palette{{0x0000FF, 0x00FF00, 0xABCDEF}};
    EXPECT_EQ(TPaletteRecord::Read(palette.Body()).Colors, palette.Colors);
}

TEST(XLSRecordsTest, SetupWithoutStartPageLeavesItsFlagOff)
{
    TPageSetupOptions setup;
    // 65535 means no start page here: the flag is off for it and on for 2.
    setup.StartPageNum = 65535;
    EXPECT_FALSE(TSetupRecord::FromPageSetup(setup).Options & SetupUseStartPage);
    setup.StartPageNum = 2;
    EXPECT_TRUE(TSetupRecord::FromPageSetup(setup).Options & SetupUseStartPage);
}

TEST(XLSRecordsTest, CompressedStringsReadAsLatin1)
{
    // A BOUNDSHEET whose name is stored with one byte a character: 0xE7 is "ç" in
    // Latin-1 whatever the code page.
    QByteArray body("\x00\x00\x00\x00\x00\x00\x03\x00" "a\xE7z", 11);
    EXPECT_EQ(TBoundSheetRecord::Read(body).Name, QString::fromUtf8("açz"));
    // FORMAT text stored one byte per character is read the same way.
    QByteArray format("\xA4\x00\x02\x00\x00\xFC\xDF", 7);
    EXPECT_EQ(TFormatRecord::Read(format).Text, QString::fromUtf8("üß"));
}

struct ShortCase
{
    const char *name;
    std::function<void()> read;
};

TEST(XLSRecordsTest, ShortOrLyingBodiesAreRefused)
{
    // Each body is cut short, or states a count or length larger than the bytes after it.
    const ShortCase cases[] = {
        {"BOF", [] { TBOFRecord::Read(QByteArray(3, '\0')); }},
        {"ROW", [] { TRowRecord::Read(QByteArray(10, '\0')); }},
        {"PALETTE count past the body", [] { TPaletteRecord::Read(QByteArray("\x38\x00\x00\x00\x00\x00", 6)); }},
        {"MERGECELLS count past the body", [] { ReadMergeCells(QByteArray("\xFF\xFF", 2)); }},
        {"MERGECELLS column past IV",
         [] { ReadMergeCells(MergeCellsBody({}).replace(0, 2, QByteArray("\x01\x00", 2)) +
                             QByteArray("\x00\x00\x01\x00\x00\x00\x00\x01", 8)); }},
        {"BOUNDSHEET name past the body", [] { TBoundSheetRecord::Read(QByteArray("\0\0\0\0\0\0\x09\x00ab", 10)); }},
        {"page breaks past the body", [] { ReadPageBreaks(QByteArray("\x10\x00", 2)); }},
    };
    // Every read must throw EXLSError with EXLS_NOTENOUGHBUFFER; one that returns is reported by
    // name, and any other exception type escapes and fails the test.
    for (const ShortCase &c : cases) {
        try {
            c.read();
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const EXLSError &e) {
            EXPECT_EQ(e.ErrorCode(), EXLS_NOTENOUGHBUFFER) << c.name;
        }
    }
}

TEST(XLSRecordsTest, OversizedRecordsAreRefusedNotWritten)
{
    TBIFFRecordWriter w;
    // A body one byte over MaxRecordBodySize throws before anything is written, so Data stays
    // empty.
    EXPECT_THROW(w.Record(BIFF_HEADER, QByteArray(MaxRecordBodySize + 1, 'x')), EXLSError);
    EXPECT_TRUE(w.Data().isEmpty());
    // 256 characters throw and 255 do not, so 255 is the longest string accepted.
    EXPECT_THROW(MakeWideBIFFString(QString(256, u'a'), 1), EXLSError);
    EXPECT_NO_THROW(MakeWideBIFFString(QString(255, u'a'), 1));
}

TEST(XLSRecordsTest, LongStringResultRunsOnInContinueRecords)
{
    TBIFFRecordWriter w;
    // 6000 two-byte characters give 12000 bytes, more than one record holds, so the text runs on
    // into one CONTINUE.
    const QString text(6000, QChar(u'Ж'));
    w.ContinuedString(BIFF_STRING, QByteArray("\x70\x17", 2), text);
    const QList<RecordBytes> records = SplitRecords(w.Data());
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].Number, BIFF_STRING);
    EXPECT_EQ(records[1].Number, BIFF_CONTINUE);
    // The CONTINUE body starts with a flag byte followed only by characters, and 0x01 is expected
    // there for these 16-bit characters.
    EXPECT_EQ(quint8(records[1].Body[0]), 0x01);
    // The STRING body holds 3 bytes before its characters and the CONTINUE holds 1 flag byte, so
    // the remaining bytes sum to the 12000 bytes of text. An even first part shows that no
    // character was split.
    EXPECT_EQ(records[0].Body.size() - 3 + records[1].Body.size() - 1, 12000);
    EXPECT_EQ((records[0].Body.size() - 3) % 2, 0);
}

struct SSTCase
{
    const char *name;
    QList<TBIFFRichString> strings;
};

TEST(XLSRecordsTest, SSTSplitsOnlyBetweenCharactersAndReadsBack)
{
    // Each list aims at a different split. Two strings of 8000 wide bytes each, the second
    // crossing the limit. An 8-bit string of 8210 characters that ends just past it. 900 rich
    // strings with an 8-byte run each. 5000 short strings alternating wide and narrow.
    QList<TBIFFRichString> wideAcross;
    wideAcross.append({QString(4000, QChar(u'ğ')), true, {}, {}});
    wideAcross.append({QString(4000, QChar(u'ж')), true, {}, {}}); // crosses 8224 in the middle
    QList<TBIFFRichString> narrowAcross;
    narrowAcross.append({QString(8210, u'a'), false, {}, {}});
    narrowAcross.append({QString(300, u'b'), false, {}, {}});
    QList<TBIFFRichString> richAcross;
    for (int i = 0; i < 900; ++i)
        richAcross.append({QStringLiteral("run %1").arg(i), false, QByteArray("\x00\x00\x05\x00\x02\x00\x00\x00", 8), {}});
    QList<TBIFFRichString> many;
    for (int i = 0; i < 5000; ++i)
        many.append({QStringLiteral("text %1 ç").arg(i), i % 2 == 0, {}, {}});
    const SSTCase cases[] = {
        {"16-bit string across the limit", wideAcross},
        {"8-bit string across the limit", narrowAcross},
        {"rich strings with runs", richAcross},
        {"many short strings", many},
    };
    for (const SSTCase &c : cases) {
        // MakeBIFFRichString turns each string into its stored bytes, and WriteSST lays that list
        // out over SST, CONTINUE and EXTSST records.
        QList<QByteArray> keys;
        for (const TBIFFRichString &s : c.strings)
            keys.append(MakeBIFFRichString(s));
        TBIFFRecordWriter w;
        WriteSST(w, keys);
        const QList<RecordBytes> records = SplitRecords(w.Data());
        // The output holds at least SST and EXTSST, and every record between them must be a
        // CONTINUE within MaxRecordBodySize.
        ASSERT_GE(records.size(), 2) << c.name;
        EXPECT_EQ(records.first().Number, BIFF_SST) << c.name;
        EXPECT_EQ(records.last().Number, BIFF_EXTSST) << c.name;
        QList<QByteArray> continues;
        for (qsizetype i = 1; i + 1 < records.size(); ++i) {
            EXPECT_EQ(records[i].Number, BIFF_CONTINUE) << c.name;
            EXPECT_LE(records[i].Body.size(), MaxRecordBodySize) << c.name;
            continues.append(records[i].Body);
        }
        // ReadSSTStrings joins the SST body with the CONTINUE bodies, so only a split that keeps
        // characters and runs whole reads back every text and run exactly.
        const QList<TBIFFRichString> back = ReadSSTStrings(records.first().Body, continues);
        ASSERT_EQ(back.size(), c.strings.size()) << c.name;
        for (qsizetype i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].Text, c.strings[i].Text) << c.name << " " << i;
            EXPECT_EQ(back[i].Runs, c.strings[i].Runs) << c.name << " " << i;
        }
    }
}

TEST(XLSRecordsTest, SSTContinueStartsWithTheStringsOwnFlag)
{
    // The first string fills the SST to 4 bytes short of the limit, so the second
    // string's characters start in the SST and go on in a CONTINUE.
    const int firstChars = MaxRecordBodySize - 8 - 3 - 8;
    for (const bool wide : {true, false}) {
        const QList<QByteArray> keys{MakeBIFFRichString({QString(firstChars, u'x'), false, {}, {}}),
                                     MakeBIFFRichString({QString(20, wide ? QChar(u'ş') : QChar(u's')), wide, {}, {}})};
        TBIFFRecordWriter w;
        WriteSST(w, keys);
        const QList<RecordBytes> records = SplitRecords(w.Data());
        ASSERT_EQ(records.size(), 3);
        EXPECT_EQ(records[1].Number, BIFF_CONTINUE);
        // The CONTINUE's first byte must repeat the continued string's own width flag, 0x01 for
        // wide and 0x00 for narrow, and the bytes after it must hold whole characters.
        EXPECT_EQ(quint8(records[1].Body[0]), wide ? 0x01 : 0x00);
        EXPECT_EQ((records[1].Body.size() - 1) % (wide ? 2 : 1), 0);
    }
}

TEST(XLSRecordsTest, SSTReadStopsAtTheDataNotAtTheCount)
{
    // A count of four billion strings over a few bytes reads what is there.
    const QByteArray body = QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) + MakeBIFFRichString({QStringLiteral("a"), false, {}, {}});
    // Only the one string present is returned, and the huge count makes the reader neither run
    // past the data nor throw.
    EXPECT_EQ(ReadSSTStrings(body, {}).size(), 1);
}

struct DateCase
{
    QDate date;
    double serial;
};

TEST(XLSRecordsTest, DatesBecomeSerialsOfThe1900System)
{
    // The serials every spreadsheet program shows for these days.
    const DateCase cases[] = {
        {QDate(1900, 1, 1), 1}, {QDate(1900, 2, 28), 59}, {QDate(1900, 3, 1), 61}, {QDate(2024, 2, 29), 45351},
        // days before 1900 count on backwards from serial 0 (31 December 1899)
        {QDate(1899, 12, 31), 0}, {QDate(1899, 12, 30), -1}, {QDate(1897, 4, 8), -997},
    };
    // Each date converts both ways, with false selecting the 1900 system. 1900-03-01 is 61
    // although 1900-02-28 is 59, because serial 60 stands for 29 February 1900 in that system.
    for (const DateCase &c : cases) {
        EXPECT_DOUBLE_EQ(DateValueToSerial(c.date), c.serial) << c.date.toString().toStdString();
        EXPECT_DOUBLE_EQ(SerialToDays(c.serial, false), DateToXLSDays(c.date)) << c.date.toString().toStdString();
    }
    // The 1904 system counts from 1 January 1904.
    EXPECT_DOUBLE_EQ(SerialToDays(0, true), DateToXLSDays(QDate(1904, 1, 1)));
}

struct ResultCase
{
    const char *name;
    QVariant value;
    TFormulaResultKind kind;
    bool stringFollows;
};

TEST(XLSRecordsTest, FormulaResultsRoundTrip)
{
    const ResultCase cases[] = {
        {"number", 2.75, frNumber, false},
        {"empty", QVariant(), frEmpty, false},
        {"empty string", QString(), frEmpty, false},
        {"string", QStringLiteral("x"), frString, true},
        {"true", true, frBoolean, false},
        {"false", false, frBoolean, false},
    };
    for (const ResultCase &c : cases) {
        // follows starts opposite to the expected value, so the check proves that
        // FormulaResultBytes sets it rather than leaving it alone.
        bool follows = !c.stringFollows;
        const QByteArray bytes = FormulaResultBytes(c.value, follows);
        // Every result fits in eight bytes, and only the string case sets follows.
        ASSERT_EQ(bytes.size(), 8) << c.name;
        EXPECT_EQ(follows, c.stringFollows) << c.name;
        QVariant back;
        EXPECT_EQ(DecodeFormulaResult(bytes, back), c.kind) << c.name;
        if (c.kind == frNumber || c.kind == frBoolean)
            EXPECT_EQ(back, c.value) << c.name;
    }
    bool follows = false;
    QVariant back;
    // A date result is stored as its 1900 serial, so 1 March 1900 reads back as 61.
    DecodeFormulaResult(FormulaResultBytes(QDate(1900, 3, 1), follows), back);
    EXPECT_DOUBLE_EQ(back.toDouble(), 61);
}

TEST(XLSRecordsTest, HeaderTextSplitsIntoItsSections)
{
    // Sections are prefixed &L, &C and &R, and a code inside a section such as &P stays in that
    // section when split.
    const QString text = MakeHeaderFooterText(QStringLiteral("sol"), QStringLiteral("orta &P"), QStringLiteral("sağ"));
    EXPECT_EQ(text, QStringLiteral("&Lsol&Corta &P&Rsağ"));
    QString left, centre, right;
    SplitHeaderFooterText(ReadHeaderFooter(HeaderFooterBody(text)), left, centre, right);
    EXPECT_EQ(left, QStringLiteral("sol"));
    EXPECT_EQ(centre, QStringLiteral("orta &P"));
    EXPECT_EQ(right, QStringLiteral("sağ"));
    // Empty text gives an empty body.
    EXPECT_TRUE(HeaderFooterBody(QString()).isEmpty());
}

TEST(XLSRecordsTest, RKNumbersDecode)
{
    // The low two bits are flags: by the expected values, 0x02 makes the rest an integer and 0x03
    // an integer divided by 100. With no flag bits the 30 bits are the top of an IEEE double, and
    // 0x3FF00000 is that of 1.0.
    EXPECT_DOUBLE_EQ(DecodeRK((123u << 2) | 0x02), 123);
    EXPECT_DOUBLE_EQ(DecodeRK((12345u << 2) | 0x03), 123.45);
    EXPECT_DOUBLE_EQ(DecodeRK(0x3FF00000), 1.0);
}

} // namespace
