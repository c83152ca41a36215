/*
 * Tests TXLSLinkTable, which holds link documents (the local workbook, external books and
 * add-ins), their sheet and defined names, and the extern-sheet items that point into them.
 * Records enter through AddSupbook, AddExternname, AddExternsheet and AddName, and leave through
 * the Get…Data methods. ParseLinkText turns reference text into link parameters, adding documents,
 * sheets, names and items when they are missing; CompileLinkText turns an item or name index back
 * into text. A new table holds only the local document at index 0, which a local supbook read
 * later can move. The file also covers built-in name codes and stored document names, and checks
 * that damaged records throw only EXLS_INVALIDLINKTABLE.
 */
#include "XLSLinkTable.h"

#include "XLSError.h"
#include "XLSStrings.h"
#include "spreadsheet/BiffTestBytes.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using namespace bifftest;

// A string of a SUPBOOK: 2-byte count, option byte, characters.
QByteArray WideString(const QString &text)
{
    // The option byte 1 goes with UTF-16 characters; the decoding test uses 0 for one-byte
    // characters.
    return Word(quint16(text.size())) + '\x01' + Utf16(text);
}

QByteArray ExternalSupbook(const QString &storedName, const QStringList &sheets)
{
    // Sheet count first, then the stored document name, then each sheet name. storedName must
    // already be in stored form, such as "\x01A.xls".
    QByteArray body = Word(quint16(sheets.size())) + WideString(storedName);
    for (const QString &sheet : sheets)
        body += WideString(sheet);
    return body;
}

template <typename F>
TXLSErrorCode ErrorOf(F &&call)
{
    try {
        call();
    } catch (const EXLSError &e) {
        return e.ErrorCode();
    }
    return EXLS_NOERROR;
}

TEST(BuiltInNames, CodesAndTexts)
{
    EXPECT_EQ(BuiltInNameToCode(binConsolidateArea), 0);
    EXPECT_EQ(BuiltInNameToCode(binFilterDatabase), 13);
    EXPECT_EQ(BuiltInNameToCode(binNoName), 255);
    // Any value past the named ones maps to 255, the same code as binNoName.
    EXPECT_EQ(BuiltInNameToCode(15), 255);
    EXPECT_EQ(BuiltInNameToCode(0x80 | binPrintArea), 6); // the top bit is masked off
    EXPECT_EQ(CodeToBuiltInName(6), binPrintArea);
    EXPECT_EQ(CodeToBuiltInName(13), binFilterDatabase);
    // Code 14 has no built-in name and maps back to binNoName.
    EXPECT_EQ(CodeToBuiltInName(14), binNoName);
    EXPECT_EQ(BuiltInNameText(binPrintArea), QStringLiteral("Print_Area"));
    EXPECT_EQ(BuiltInNameText(binDataForm), QStringLiteral("Data_From"));
    EXPECT_EQ(BuiltInNameText(0x80 | binAutoOpen), QStringLiteral("Auto_Open"));
    EXPECT_EQ(BuiltInNameText(binNoName), QString());
    // binNoName and values past the list both give empty text.
    EXPECT_EQ(BuiltInNameText(20), QString());
}

struct DocumentNameCase
{
    const char *name;
    const char16_t *path;
    const char16_t *stored;
};

// Each path must encode to the stored form and decode back. The stored forms show two \x01 before
// a drive letter, @ before a UNC server, a single \x01 before a bare file name, and \x03 between
// parts.
const DocumentNameCase documentNameCases[] = {
    {"drive path", u"C:\\dir\\Book.xls", u"\x01\x01" u"Cdir\x03" u"Book.xls"},
    {"UNC path", u"\\\\server\\share\\b.xls", u"\x01\x01@server\x03share\x03" u"b.xls"},
    {"file alone", u"Book.xls", u"\x01" u"Book.xls"},
    {"Turkish letters", u"D:\\Ödev\\Çizelge.xls", u"\x01\x01" u"DÖdev\x03" u"Çizelge.xls"},
    {"with a bar", u"app|topic", u"app\x03topic"},
};

TEST(DocumentNames, EncodeAndDecode)
{
    for (const DocumentNameCase &c : documentNameCases) {
        const QString path = QString::fromUtf16(c.path);
        const QString stored = QString::fromUtf16(c.stored);
        EXPECT_EQ(EncodeDocumentName(path), stored) << c.name;
        EXPECT_EQ(DecodeDocumentName(stored), path) << c.name;
    }
    // Blanks around the path are trimmed before encoding.
    EXPECT_EQ(EncodeDocumentName(QStringLiteral("  C:\\a.xls ")), QString::fromUtf16(u"\x01\x01" u"Ca.xls"));
    EXPECT_EQ(DecodeDocumentName(QString()), QString());
    // \x01\x02 decodes to a leading backslash instead of a drive.
    EXPECT_EQ(DecodeDocumentName(QString::fromUtf16(u"\x01\x02" u"dir\x03" u"a.xls")), QStringLiteral("\\dir\\a.xls"));
    // A trailing \x03 adds no trailing backslash.
    EXPECT_EQ(DecodeDocumentName(QString::fromUtf16(u"\x01\x01" u"Cdir\x03")), QStringLiteral("C:\\dir"));
    EXPECT_EQ(DecodeDocumentName(QString::fromUtf16(u"\x01\x01" u"C")), QStringLiteral("C:"));
}

TEST(TXLSLinkTable, StartsWithTheLocalDocument)
{
    TXLSLinkTable table;
    // A new table already holds the local document at index 0 and has no extern-sheet items.
    EXPECT_EQ(table.DocumentsCount(), 1);
    EXPECT_EQ(table.LocalDocumentIndex(), 0);
    EXPECT_TRUE(table.LocalDocument()->IsLocal());
    EXPECT_FALSE(table.LocalDocument()->IsExternal());
    EXPECT_EQ(table.ItemsCount(), 0);
    // Documents and Items check their index and throw EListError past the end.
    EXPECT_THROW(table.Documents(1), EListError);
    EXPECT_THROW(table.Items(0), EListError);
}

TEST(TXLSLinkTable, LocalSupbookTakesItsPosition)
{
    TXLSLinkTable table;
    table.AddSupbook(ExternalSupbook(QString::fromUtf16(u"\x01" u"A.xls"), {QStringLiteral("S1")}));
    table.AddSupbook(ExternalSupbook(QString::fromUtf16(u"\x01" u"B.xls"), {QStringLiteral("S1")}));
    // This body is read as the local document's supbook; it stays at index 2 after the two
    // external books rather than moving to 0.
    table.AddSupbook(Hex("02000104"));
    ASSERT_EQ(table.DocumentsCount(), 3);
    EXPECT_EQ(table.LocalDocumentIndex(), 2);
    EXPECT_EQ(table.Documents(0)->DocumentName(), QStringLiteral("A.xls"));
    EXPECT_EQ(table.Documents(1)->DocumentName(), QStringLiteral("B.xls"));
}

TEST(TXLSLinkTable, ExternalSupbookIsDecoded)
{
    SetXLSCodePage(1251); // compressed names are Latin-1, whatever the code page
    TXLSLinkTable table;
    const QByteArray body = Word(2) + WideString(QString::fromUtf16(u"\x01\x01" u"Cdir\x03" u"Book.xls"))
        + Word(2) + '\0' + QByteArray("\xc7z", 2) + WideString(QStringLiteral("Sayfa ğ"));
    table.AddSupbook(body);
    // Restored right after AddSupbook, so only the decoding runs under code page 1251.
    SetXLSCodePage(XLSDefaultCodePage);
    const TXLSLinkDocument &document = *table.Documents(1);
    EXPECT_TRUE(document.IsExternal());
    EXPECT_EQ(document.DocumentName(), QStringLiteral("C:\\dir\\Book.xls"));
    ASSERT_EQ(document.SheetsCount(), 2);
    EXPECT_EQ(document.SheetNames(0), QStringLiteral("Çz"));
    EXPECT_EQ(document.SheetNames(1), QStringLiteral("Sayfa ğ"));
    // Sheet lookup is case-sensitive and answers 0xFFFF when no name matches.
    EXPECT_EQ(document.GetSheetIndex(QStringLiteral("Sayfa ğ")), 1);
    EXPECT_EQ(document.GetSheetIndex(QStringLiteral("sayfa ğ")), 0xFFFF);
    // RawData keeps exactly the bytes passed to AddSupbook.
    EXPECT_EQ(document.RawData(), body);
    EXPECT_EQ(table.GetSupbookData(1), body); // written back unchanged
}

TEST(TXLSLinkTable, AddinSupbook)
{
    TXLSLinkTable table;
    table.AddSupbook(Hex("0100013a"));
    // This body makes an add-in document: it has no document name, and the same four bytes are
    // written back.
    EXPECT_TRUE(table.Documents(1)->IsAddin());
    EXPECT_EQ(table.Documents(1)->DocumentName(), QString());
    EXPECT_EQ(table.GetSupbookData(1).toHex(), QByteArray("0100013a"));
}

TEST(TXLSLinkTable, TruncatedSupbooksAreErrors)
{
    const QByteArray full = ExternalSupbook(QString::fromUtf16(u"\x01" u"A.xls"), {QStringLiteral("Sheet")});
    // Sheet count 2, then 3 bytes of count and option, then six UTF-16 characters of "\x01A.xls",
    // 12 bytes: 17 in all.
    const qsizetype nameEnd = 2 + 3 + 2 * 6;
    // Every other prefix, including the empty one, must fail with the link-table code.
    for (qsizetype size = 0; size < full.size(); ++size) {
        if (size == nameEnd)
            continue; // a document without sheets is whole
        TXLSLinkTable table;
        EXPECT_EQ(ErrorOf([&] { table.AddSupbook(full.left(size)); }), EXLS_INVALIDLINKTABLE) << size;
    }
    TXLSLinkTable table;
    // The name claims 65535 characters but only one follows.
    const QByteArray huge = Word(1) + Hex("ffff01") + Utf16(QStringLiteral("a"));
    EXPECT_EQ(ErrorOf([&] { table.AddSupbook(huge); }), EXLS_INVALIDLINKTABLE);
}

TEST(TXLSLinkTable, ExternnameBelongsToTheLastDocument)
{
    TXLSLinkTable table;
    const QByteArray body = Hex("0000" "0500" "0000") + '\x04' + '\x01' + Utf16(QStringLiteral("Oran")) + Hex("02001c17");
    // The local document alone is not enough: an external name needs a supbook to have been read
    // before it.
    EXPECT_EQ(ErrorOf([&] { table.AddExternname(body); }), EXLS_INVALIDLINKTABLE);
    table.AddSupbook(Hex("0100013a"));
    table.AddExternname(body);
    // A second name, three one-byte characters with option 0 and nothing after them, is also
    // accepted.
    table.AddExternname(Hex("0000" "0000" "0000") + '\x03' + '\0' + "abc");
    const TXLSLinkDocument &addin = *table.Documents(1);
    ASSERT_EQ(addin.NamesCount(), 2);
    EXPECT_EQ(addin.Names(0)->Name(), QStringLiteral("Oran"));
    // The second header word becomes SheetIndex, 5 here.
    EXPECT_EQ(addin.Names(0)->SheetIndex(), 5);
    EXPECT_EQ(addin.Names(1)->Name(), QStringLiteral("abc"));
    EXPECT_EQ(addin.GetNameIndex(QStringLiteral("abc")), 1);
    // GetExternalNameData(document, name) returns the body as it was read.
    EXPECT_EQ(table.GetExternalNameData(1, 0), body);
    // Six header bytes, count and option 2, and four UTF-16 characters 8 end the name at 16, so
    // every cut up to its last byte must fail.
    for (qsizetype size = 0; size < 8 + 8; ++size)
        EXPECT_EQ(ErrorOf([&] { table.AddExternname(body.left(size)); }), EXLS_INVALIDLINKTABLE) << size;
}

TEST(TXLSLinkTable, ExternsheetCountMustFit)
{
    TXLSLinkTable table;
    table.AddExternsheet(Hex("00"));
    // A body shorter than the count word and a count of zero both add nothing and do not throw.
    table.AddExternsheet(Hex("0000"));
    EXPECT_EQ(table.ItemsCount(), 0);
    // Each entry takes six bytes. Count 1 with four bytes and count 65535 with one entry are both
    // rejected before anything is stored, so ItemsCount stays 0.
    EXPECT_EQ(ErrorOf([&] { table.AddExternsheet(Hex("0100" "00000000")); }), EXLS_INVALIDLINKTABLE);
    EXPECT_EQ(ErrorOf([&] { table.AddExternsheet(Hex("ffff" "000000000000")); }), EXLS_INVALIDLINKTABLE);
    EXPECT_EQ(table.ItemsCount(), 0);
    // Two entries of three words: document, first sheet, last sheet.
    table.AddExternsheet(Hex("0200" "000001000200" "0100fefffeff"));
    ASSERT_EQ(table.ItemsCount(), 2);
    EXPECT_EQ(table.Items(0), (TXLSExternSheet{0, 1, 2}));
    EXPECT_EQ(table.Items(1), (TXLSExternSheet{1, 0xFFFE, 0xFFFE}));
    // Written back as the count followed by the entries, byte for byte.
    EXPECT_EQ(table.GetExternsheetData().toHex(), QByteArray("0200000001000200" "0100fefffeff"));
}

TEST(TXLSLinkTable, FileWithoutItsOwnSupbookKeepsDocumentNumbersRight)
{
    TXLSLinkTable table;
    table.AddSupbook(ExternalSupbook(QString::fromUtf16(u"\x01" u"Dış.xls"), {QStringLiteral("Veri")}));
    // With no local supbook the local document stays at index 0, so the stored document number 0
    // refers to the first supbook read, which sits at index 1.
    table.AddExternsheet(Hex("0100" "000000000000"));
    ASSERT_EQ(table.LocalDocumentIndex(), 0);
    EXPECT_EQ(table.Items(0).DocumentIndex, 1);
    TXLSLinkParameters link;
    link.LinkType = tlSheet;
    link.ExternSheetIndex = 0;
    table.CompileLinkText(link);
    EXPECT_EQ(link.LinkText, QStringLiteral("'[Dış.xls]Veri'"));
}

// A NAME body: header, name part, formula.
QByteArray NameBody(quint16 options, const QByteArray &namePart, int length, const QByteArray &formula)
{
    // A 14-byte header: options word, zero byte, name length in characters, formula size word and
    // eight zero bytes. "Bölge" has length 5 but a name part of 11 bytes.
    return Word(options) + '\0' + char(length) + Word(quint16(formula.size())) + Hex("0000" "0000" "00000000")
        + namePart + formula;
}

QByteArray Area3d(quint16 externSheet, quint16 rowFrom, quint16 rowTo, quint16 columnFrom, quint16 columnTo)
{
    // One token byte and five words make 11 bytes, the formula size the built-in name test
    // expects.
    return QByteArray(1, '\x3b') + Word(externSheet) + Word(rowFrom) + Word(rowTo) + Word(columnFrom) + Word(columnTo);
}

class NamesTest : public testing::Test
{
protected:
    NamesTest()
    {
        table.LocalDocument()->AddSheetName(QStringLiteral("Sheet1"));
        table.LocalDocument()->AddSheetName(QStringLiteral("Sheet2"));
        table.AddLocalSheetIndexes();
    }
    TXLSLinkTable table;
};

TEST_F(NamesTest, LocalSheetIndexes)
{
    ASSERT_EQ(table.ItemsCount(), 2);
    EXPECT_EQ(table.Items(1), (TXLSExternSheet{0, 1, 1}));
    // A second call adds nothing once the items exist.
    table.AddLocalSheetIndexes();
    EXPECT_EQ(table.ItemsCount(), 2);
}

TEST_F(NamesTest, HiddenBuiltInNameIsNotParsed)
{
    // With these options the name is kept only as raw data: no text, no area and sheet index 0.
    const QByteArray body = NameBody(0x21, Hex("0006"), 1, Area3d(1, 0, 9, 0, 3));
    table.AddName(body);
    const TXLSLinkName &name = *table.LocalDocument()->Names(0);
    EXPECT_EQ(name.RawData(), body);
    EXPECT_EQ(name.SheetIndex(), 0);
    EXPECT_EQ(name.Name(), QString());
    EXPECT_EQ(name.Area().RectsCount(), 0);
}

TEST_F(NamesTest, BuiltInNamesTakeTheirTexts)
{
    table.AddName(NameBody(0x20, Hex("0006"), 1, Area3d(1, 0, 9, 0, 3)));
    table.AddName(NameBody(0x20, Hex("0009"), 1, Area3d(0, 0, 0, 0, 0)));
    const TXLSLinkName &printArea = *table.LocalDocument()->Names(0);
    EXPECT_EQ(printArea.BuiltInName(), binPrintArea);
    EXPECT_EQ(printArea.Name(), QStringLiteral("Print_Area"));
    // SheetIndex comes from the formula: Area3d uses item 1, which points at local sheet 1.
    EXPECT_EQ(printArea.SheetIndex(), 1);
    ASSERT_EQ(printArea.Area().RectsCount(), 1);
    // TRangeRect holds row from, row to, column from, column to, then 0.
    EXPECT_EQ(printArea.Area().Rects(0), (TRangeRect{0, 9, 0, 3, 0}));
    EXPECT_EQ(table.LocalDocument()->Names(1)->Name(), QStringLiteral("Data_From"));
}

TEST_F(NamesTest, UserNameWithAreasAndReferences)
{
    // 29, length, area, 3D reference (column with relative flags), union
    const QByteArray inner = Area3d(1, 2, 4, 1, 2) + Hex("3a" "0100" "0700" "05c0") + Hex("10");
    const QByteArray formula = Hex("29") + Word(quint16(inner.size())) + inner;
    TXLSLinkName name;
    name.SetRawData(NameBody(0, '\x01' + Utf16(QStringLiteral("Bölge")), 5, formula));
    ASSERT_TRUE(table.ParseNameData(name));
    EXPECT_EQ(name.Name(), QStringLiteral("Bölge"));
    EXPECT_EQ(name.BuiltInName(), binNoName);
    EXPECT_EQ(name.SheetIndex(), 1);
    ASSERT_EQ(name.Area().RectsCount(), 2);
    EXPECT_EQ(name.Area().Rects(0), (TRangeRect{2, 4, 1, 2, 0}));
    // The column word 0xC005 gives column 5; the flag bits do not become part of the column.
    EXPECT_EQ(name.Area().Rects(1), (TRangeRect{7, 7, 5, 5, 0}));
}

TEST_F(NamesTest, NameWithoutReferencesIsNotParsed)
{
    TXLSLinkName constant;
    constant.SetRawData(NameBody(0, Hex("00") + "Pi", 2, Hex("1f" "182d4454fb210940")));
    // A constant formula makes ParseNameData return false, yet the name text is read, and
    // SheetIndex is 0xFFFF.
    EXPECT_FALSE(table.ParseNameData(constant));
    EXPECT_EQ(constant.Name(), QStringLiteral("Pi"));
    EXPECT_EQ(constant.SheetIndex(), 0xFFFF);
    TXLSLinkName empty;
    empty.SetRawData(NameBody(0, Hex("00") + "E", 1, QByteArray()));
    EXPECT_FALSE(table.ParseNameData(empty));
    TXLSLinkName none;
    // A name with no raw data returns false rather than throwing.
    EXPECT_FALSE(table.ParseNameData(none));
}

TEST_F(NamesTest, BadNameBodiesAreErrors)
{
    TXLSLinkName badSheet;
    // The fixture has only items 0 and 1, so a reference to item 2 is an error.
    badSheet.SetRawData(NameBody(0, Hex("00") + "X", 1, Area3d(2, 0, 0, 0, 0)));
    EXPECT_EQ(ErrorOf([&] { table.ParseNameData(badSheet); }), EXLS_INVALIDLINKTABLE);
    const QByteArray full = NameBody(0, '\x01' + Utf16(QStringLiteral("Ad")), 2, Area3d(0, 0, 0, 0, 0));
    // Size 0 is left out because a name without data returns false instead of failing.
    for (qsizetype size = 1; size < full.size(); ++size) {
        TXLSLinkName name;
        name.SetRawData(full.left(size));
        EXPECT_EQ(ErrorOf([&] { table.ParseNameData(name); }), EXLS_INVALIDLINKTABLE) << size;
    }
}

TEST_F(NamesTest, WrittenNamesCarryTheirAreas)
{
    TRangeRects three;
    three.AddRect(0, 1, 0, 1);
    three.AddRect(2, 3, 2, 3);
    three.AddRect(4, 5, 4, 5);
    table.LocalDocument()->AddName(QStringLiteral("Üç"), &three, binNoName, 1);
    const QByteArray body = table.GetNameData(0);
    // The writer emits the first area, then each further area followed by token 10, so three rects
    // give area, area, 10, area, 10. Sheet 1 selects item 1.
    const QByteArray inner = Area3d(1, 0, 1, 0, 1) + Area3d(1, 2, 3, 2, 3) + Hex("10") + Area3d(1, 4, 5, 4, 5) + Hex("10");
    const QByteArray formula = Hex("29") + Word(quint16(inner.size())) + inner;
    EXPECT_EQ(body.toHex(), NameBody(0, '\x01' + Utf16(QStringLiteral("Üç")), 2, formula).toHex());

    TRangeRects one;
    one.AddRect(0, 9, 0, 3);
    table.LocalDocument()->AddName(QString(), &one, binPrintArea, 0);
    const QByteArray builtIn = table.GetNameData(1);
    EXPECT_EQ(builtIn.toHex(),
              (Word(0x20) + '\0' + '\x01' + Word(11) + Word(1) + Word(1) + Hex("00000000") + Hex("0006")
               + Area3d(0, 0, 9, 0, 3)).toHex());

    // and they read back
    TXLSLinkName read;
    read.SetRawData(body);
    ASSERT_TRUE(table.ParseNameData(read));
    EXPECT_EQ(read.Name(), QStringLiteral("Üç"));
    EXPECT_EQ(read.SheetIndex(), 1);
    ASSERT_EQ(read.Area().RectsCount(), 3);
    EXPECT_EQ(read.Area().Rects(2), (TRangeRect{4, 5, 4, 5, 0}));
    TXLSLinkName readBuiltIn;
    readBuiltIn.SetRawData(builtIn);
    ASSERT_TRUE(table.ParseNameData(readBuiltIn));
    EXPECT_EQ(readBuiltIn.BuiltInName(), binPrintArea);
    EXPECT_EQ(readBuiltIn.SheetIndex(), 0);
}

TEST_F(NamesTest, OverlongNamesAreRejected)
{
    // The name length is stored in one byte, so 256 characters are accepted by AddName but fail
    // when the record is written.
    table.LocalDocument()->AddName(QString(256, u'n'), nullptr, binNoName, 0);
    EXPECT_EQ(ErrorOf([&] { table.GetNameData(0); }), EXLS_INVALIDNAME);
}

struct LinkCase
{
    const char *name;
    const char16_t *text;
    TXLSLinkType type;
    quint16 rowFrom, rowTo;
    quint8 columnFrom, columnTo;
    int absolute; // bits: column from, row from, column to, row to
    int externSheet; // -1: not set
    quint16 nameIndex;
};

// Items 0..2 are the fixture's local sheets, and the sheet range adds item 3. NameIndex counts
// from 1 here: Toplam is the first local name and My Range the second. For example, absolute 12 =
// 4 + 8 sets only the "to" flags of A1:$C$4.
const LinkCase linkCases[] = {
    {"local cell", u"B3", tlLocalRef, 2, 2, 1, 1, 0, -1, 0},
    {"absolute cell", u"$B$3", tlLocalRef, 2, 2, 1, 1, 15, -1, 0},
    {"local area", u"A1:$C$4", tlLocalRect, 0, 3, 0, 2, 12, -1, 0},
    {"other sheet", u"Sheet2!C5", tl3dRef, 4, 4, 2, 2, 0, 1, 0},
    {"quoted sheet with a blank", u"'Ana Sayfa'!A1:B2", tl3dRect, 0, 1, 0, 1, 0, 2, 0},
    {"sheet range", u"Sheet1:Sheet2!A1", tl3dRefMsheet, 0, 0, 0, 0, 0, 3, 0},
    {"sheet range area", u"'Sheet1:Sheet2'!A1:A2", tl3dRect, 0, 1, 0, 0, 0, 3, 0},
    {"defined name", u"Toplam", tlName, 0, 0, 0, 0, 0, -1, 1},
    {"quoted defined name", u"'My Range'", tlName, 0, 0, 0, 0, 0, -1, 2},
};

class LinkTextTest : public testing::Test
{
protected:
    LinkTextTest()
    {
        // Three sheets give items 0..2, then two names without areas.
        for (const char *sheet : {"Sheet1", "Sheet2", "Ana Sayfa"})
            table.LocalDocument()->AddSheetName(QString::fromUtf8(sheet));
        table.AddLocalSheetIndexes();
        table.LocalDocument()->AddName(QStringLiteral("Toplam"), nullptr, binNoName, 0);
        table.LocalDocument()->AddName(QStringLiteral("My Range"), nullptr, binNoName, 0);
    }
    TXLSLinkTable table;
};

TEST_F(LinkTextTest, ReferencesAndNamesOfThisWorkbook)
{
    for (const LinkCase &c : linkCases) {
        TXLSLinkParameters link;
        link.LinkText = QString::fromUtf16(c.text);
        ASSERT_TRUE(table.ParseLinkText(link)) << c.name;
        EXPECT_EQ(link.LinkType, c.type) << c.name;
        EXPECT_EQ(link.RowFrom, c.rowFrom) << c.name;
        EXPECT_EQ(link.RowTo, c.rowTo) << c.name;
        EXPECT_EQ(link.ColumnFrom, c.columnFrom) << c.name;
        EXPECT_EQ(link.ColumnTo, c.columnTo) << c.name;
        EXPECT_EQ(link.ColumnFromIsAbsolute, bool(c.absolute & 1)) << c.name;
        EXPECT_EQ(link.RowFromIsAbsolute, bool(c.absolute & 2)) << c.name;
        EXPECT_EQ(link.ColumnToIsAbsolute, bool(c.absolute & 4)) << c.name;
        EXPECT_EQ(link.RowToIsAbsolute, bool(c.absolute & 8)) << c.name;
        if (c.externSheet >= 0)
            EXPECT_EQ(link.ExternSheetIndex, c.externSheet) << c.name;
        EXPECT_EQ(link.NameIndex, c.nameIndex) << c.name;
    }
    // Local references add no document, and only the sheet range adds an item, {0, 0, 1}.
    EXPECT_EQ(table.DocumentsCount(), 1);
    ASSERT_EQ(table.ItemsCount(), 4);
    EXPECT_EQ(table.Items(3), (TXLSExternSheet{0, 0, 1}));
}

TEST_F(LinkTextTest, ExternalWorkbookIsAddedOnDemand)
{
    TXLSLinkParameters link;
    // The book is unknown, so parsing adds document 1 with this sheet and a new item for it.
    link.LinkText = QStringLiteral("[Book.xls]Sheet1!A1");
    ASSERT_TRUE(table.ParseLinkText(link));
    EXPECT_EQ(link.LinkType, tlExternal3dRef);
    ASSERT_EQ(table.DocumentsCount(), 2);
    const TXLSLinkDocument &book = *table.Documents(1);
    EXPECT_EQ(book.DocumentName(), QStringLiteral("Book.xls"));
    ASSERT_EQ(book.SheetsCount(), 1);
    EXPECT_EQ(table.Items(link.ExternSheetIndex), (TXLSExternSheet{1, 0, 0}));
    // Sheet count 1, then a name of 9 characters (\x01 plus the 8 of Book.xls) with option 1, then
    // the sheet name.
    EXPECT_EQ(table.GetSupbookData(1).toHex(),
              (Hex("0100" "0900" "01") + Utf16(QString::fromUtf16(u"\x01" u"Book.xls")) + Hex("0600" "01")
               + Utf16(QStringLiteral("Sheet1"))).toHex());

    TXLSLinkParameters area;
    area.LinkText = QStringLiteral("'[Book.xls]Sheet2:Sheet3'!$A$1:B2");
    ASSERT_TRUE(table.ParseLinkText(area));
    EXPECT_EQ(area.LinkType, tlExternal3dRect);
    EXPECT_EQ(table.DocumentsCount(), 2);
    // Sheet2 and Sheet3 are appended after Sheet1 as 1 and 2; the document itself is reused.
    EXPECT_EQ(book.SheetsCount(), 3);
    EXPECT_EQ(table.Items(area.ExternSheetIndex), (TXLSExternSheet{1, 1, 2}));
    // In $A$1:B2 only the start is absolute.
    EXPECT_TRUE(area.RowFromIsAbsolute);
    EXPECT_FALSE(area.RowToIsAbsolute);
}

TEST_F(LinkTextTest, ExternalNames)
{
    TXLSLinkParameters addin;
    addin.LinkText = QStringLiteral("EUROCONVERT");
    ASSERT_TRUE(table.ParseLinkText(addin));
    // A name that is neither a local name nor a reference becomes an external name of an add-in
    // document created on demand; its item has 0xFFFE for both sheets.
    EXPECT_EQ(addin.LinkType, tlExternalName);
    EXPECT_EQ(addin.NameIndex, 1);
    ASSERT_EQ(table.DocumentsCount(), 2);
    EXPECT_TRUE(table.Documents(1)->IsAddin());
    EXPECT_EQ(table.Items(addin.ExternSheetIndex), (TXLSExternSheet{1, 0xFFFE, 0xFFFE}));

    TXLSLinkParameters again;
    again.LinkText = QStringLiteral("EUROCONVERT");
    ASSERT_TRUE(table.ParseLinkText(again));
    EXPECT_EQ(again.NameIndex, 1);
    // Parsing the same name again reuses its document, name and item.
    EXPECT_EQ(again.ExternSheetIndex, addin.ExternSheetIndex);
    EXPECT_EQ(table.DocumentsCount(), 2);

    TXLSLinkParameters inBook;
    inBook.LinkText = QStringLiteral("'C:\\dir\\Book.xls'!Oran");
    ASSERT_TRUE(table.ParseLinkText(inBook));
    EXPECT_EQ(inBook.LinkType, tlExternalName);
    EXPECT_EQ(table.Documents(2)->DocumentName(), QStringLiteral("C:\\dir\\Book.xls"));
    // A new external name is written with zero header words, length 4, option 1, the name, then a
    // fixed formula tail.
    EXPECT_EQ(table.GetExternalNameData(2, 0).toHex(),
              (Hex("000000000000" "04" "01") + Utf16(QStringLiteral("Oran")) + Hex("00000002001c17")).toHex());

    TXLSLinkParameters noName;
    noName.LinkText = QStringLiteral("Book.xls!");
    // A book with nothing after the ! fails to parse.
    EXPECT_FALSE(table.ParseLinkText(noName));
}

TEST_F(LinkTextTest, ExternalNameWritingDropsOneApostropheAtEachEnd)
{
    TXLSLinkParameters link;
    link.LinkText = QStringLiteral("'Özel Ad'");
    ASSERT_TRUE(table.ParseLinkText(link));
    // Offset 6 holds length 7 and option 1, and the 14 bytes from offset 8 are the seven
    // characters between the apostrophes.
    EXPECT_EQ(table.GetExternalNameData(1, 0).mid(6, 2).toHex(), QByteArray("0701"));
    EXPECT_EQ(UTF16BytesToWide(table.GetExternalNameData(1, 0).mid(8, 14)), QStringLiteral("Özel Ad"));
}

TEST_F(LinkTextTest, CompiledTexts)
{
    TXLSLinkParameters link;
    link.LinkText = QStringLiteral("'C:\\dir\\[Book.xls]Veri'!A1");
    ASSERT_TRUE(table.ParseLinkText(link));
    TXLSLinkParameters name;
    name.LinkText = QStringLiteral("'C:\\dir\\Book.xls'!Oran");
    ASSERT_TRUE(table.ParseLinkText(name));
    TXLSLinkParameters addin;
    addin.LinkText = QStringLiteral("EUROCONVERT");
    ASSERT_TRUE(table.ParseLinkText(addin));

    struct Case
    {
        const char *name;
        TXLSLinkType type;
        quint16 externSheet;
        quint16 nameIndex;
        const char16_t *text;
    };
    const Case cases[] = {
        {"local sheet", tlSheet, 0, 0, u"Sheet1"},
        {"local sheet with a blank", tlSheet, 2, 0, u"'Ana Sayfa'"},
        {"external sheet", tlSheet, link.ExternSheetIndex, 0, u"'C:\\dir\\[Book.xls]Veri'"},
        {"defined name", tlName, 0, 0, u"Toplam"},
        {"defined name with a blank", tlName, 0, 1, u"'My Range'"},
        {"name of an external workbook", tlExternalName, name.ExternSheetIndex, 0, u"'C:\\dir\\Book.xls'!Oran"},
        {"add-in function", tlExternalName, addin.ExternSheetIndex, 0, u"EUROCONVERT"},
        {"other kinds have no text", tlLocalRef, 0, 0, u""},
    };
    TXLSLinkParameters range;
    range.LinkText = QStringLiteral("Sheet1:Sheet2!A1");
    ASSERT_TRUE(table.ParseLinkText(range));
    // tlName counts NameIndex from 0 here (0 is Toplam, 1 is My Range), unlike the 1-based
    // NameIndex that ParseLinkText returns. Local sheets with a blank come out quoted.
    for (const Case &c : cases) {
        TXLSLinkParameters compiled;
        compiled.LinkType = c.type;
        compiled.ExternSheetIndex = c.externSheet;
        compiled.NameIndex = c.nameIndex;
        ASSERT_TRUE(table.CompileLinkText(compiled)) << c.name;
        EXPECT_EQ(compiled.LinkText, QString::fromUtf16(c.text)) << c.name;
    }
    TXLSLinkParameters compiledRange;
    compiledRange.LinkType = tlSheet;
    compiledRange.ExternSheetIndex = range.ExternSheetIndex;
    table.CompileLinkText(compiledRange);
    // A sheet-range item compiles to both names joined by a colon and quoted.
    EXPECT_EQ(compiledRange.LinkText, QStringLiteral("'Sheet1:Sheet2'"));
}

TEST_F(LinkTextTest, CompilingBadIndexesIsAnError)
{
    TXLSLinkParameters addin;
    addin.LinkText = QStringLiteral("F");
    table.ParseLinkText(addin);
    struct Case
    {
        const char *name;
        TXLSLinkType type;
        quint16 externSheet;
        quint16 nameIndex;
    };
    const Case cases[] = {
        {"entry past the list", tlSheet, 99, 0},
        {"name past the list", tlName, 0, 2},
        {"external name past the document's names", tlExternalName, addin.ExternSheetIndex, 1},
        {"sheet of an external-name entry", tlSheet, addin.ExternSheetIndex, 0},
    };
    for (const Case &c : cases) {
        TXLSLinkParameters link;
        link.LinkType = c.type;
        link.ExternSheetIndex = c.externSheet;
        link.NameIndex = c.nameIndex;
        EXPECT_EQ(ErrorOf([&] { table.CompileLinkText(link); }), EXLS_INVALIDLINKTABLE) << c.name;
    }
    TXLSLinkTable broken;
    // An item that points at document 5 in a one-document table must fail with the link-table
    // code, not EListError.
    broken.AddExternsheet(Hex("0100" "050000000000"));
    TXLSLinkParameters link;
    link.LinkType = tlSheet;
    EXPECT_EQ(ErrorOf([&] { broken.CompileLinkText(link); }), EXLS_INVALIDLINKTABLE);
}

TEST_F(LinkTextTest, ReadSupbookIsRebuiltWhenSheetsAreAdded)
{
    const QByteArray body = ExternalSupbook(QString::fromUtf16(u"\x01" u"Book.xls"), {QStringLiteral("S1")});
    table.AddSupbook(body);
    TXLSLinkParameters known;
    known.LinkText = QStringLiteral("[Book.xls]S1!A1");
    ASSERT_TRUE(table.ParseLinkText(known));
    // Parsing a sheet the read supbook already has leaves its data unchanged.
    EXPECT_EQ(table.GetSupbookData(1), body);
    TXLSLinkParameters added;
    added.LinkText = QStringLiteral("[Book.xls]S2!A1");
    ASSERT_TRUE(table.ParseLinkText(added));
    EXPECT_EQ(table.Items(added.ExternSheetIndex), (TXLSExternSheet{1, 1, 1}));
    // Adding S2 rebuilds the supbook from its decoded fields, which equals the hand-built body
    // with both sheets.
    EXPECT_EQ(table.GetSupbookData(1),
              ExternalSupbook(QString::fromUtf16(u"\x01" u"Book.xls"), {QStringLiteral("S1"), QStringLiteral("S2")}));
}

TEST_F(LinkTextTest, WrittenTableReadsBack)
{
    // These texts add an external book, a sheet range of a second book, an add-in name and a name
    // of that second book.
    for (const char *text : {"[Book.xls]Veri!A1", "'D:\\Arşiv\\[Eski.xls]Ocak:Mart'!B2:C3", "EUROCONVERT",
                             "'D:\\Arşiv\\Eski.xls'!Kur"}) {
        TXLSLinkParameters link;
        link.LinkText = QString::fromUtf8(text);
        ASSERT_TRUE(table.ParseLinkText(link)) << text;
    }
    TRangeRects area;
    area.AddRect(0, 4, 0, 0);
    table.LocalDocument()->AddName(QStringLiteral("Liste"), &area, binNoName, 2);

    // the records in the order the writer puts them
    TXLSLinkTable read;
    for (const QString &sheet : {QStringLiteral("Sheet1"), QStringLiteral("Sheet2"), QStringLiteral("Ana Sayfa")})
        read.LocalDocument()->AddSheetName(sheet); // from the sheets' own records
    QList<QByteArray> names;
    // The names are written from the source table before anything is read.
    for (qsizetype n = 0; n < table.LocalDocument()->NamesCount(); ++n)
        names.append(table.GetNameData(n));
    for (qsizetype d = 0; d < table.DocumentsCount(); ++d) {
        read.AddSupbook(table.GetSupbookData(d));
        if (!table.Documents(d)->IsLocal())
            for (qsizetype n = 0; n < table.Documents(d)->NamesCount(); ++n)
                read.AddExternname(table.GetExternalNameData(d, n));
    }
    read.AddExternsheet(table.GetExternsheetData());
    for (const QByteArray &name : names)
        read.AddName(name);

    ASSERT_EQ(read.DocumentsCount(), table.DocumentsCount());
    ASSERT_EQ(read.ItemsCount(), table.ItemsCount());
    EXPECT_EQ(read.LocalDocumentIndex(), 0);
    for (qsizetype i = 0; i < table.ItemsCount(); ++i) {
        EXPECT_EQ(read.Items(i), table.Items(i)) << i;
        const TXLSExternSheet entry = table.Items(i);
        TXLSLinkParameters written, reread;
        // Items whose first sheet is 0xFFFE compile as external names, and the rest as sheets.
        written.LinkType = reread.LinkType = entry.FirstSheet == 0xFFFE ? tlExternalName : tlSheet;
        written.ExternSheetIndex = reread.ExternSheetIndex = quint16(i);
        table.CompileLinkText(written);
        read.CompileLinkText(reread);
        // Equal compiled texts show that each item points at the same document and sheets in both
        // tables.
        EXPECT_EQ(reread.LinkText, written.LinkText) << i;
    }
    EXPECT_EQ(read.Documents(2)->DocumentName(), QStringLiteral("D:\\Arşiv\\Eski.xls"));
    const TXLSLinkName &liste = *read.LocalDocument()->Names(2);
    EXPECT_EQ(liste.Name(), QStringLiteral("Liste"));
    EXPECT_EQ(liste.SheetIndex(), 2);
    ASSERT_EQ(liste.Area().RectsCount(), 1);
    EXPECT_EQ(liste.Area().Rects(0), (TRangeRect{0, 4, 0, 0, 0}));
}

TEST_F(LinkTextTest, ClearingKeepsOrDropsWhatItShould)
{
    TXLSLinkParameters link;
    link.LinkText = QStringLiteral("[Book.xls]Veri!A1");
    ASSERT_TRUE(table.ParseLinkText(link));
    // ClearLocalDocumentData empties the local sheets and names but keeps the other documents and
    // the items: three from the fixture plus one for Book.xls.
    table.ClearLocalDocumentData();
    EXPECT_TRUE(table.LocalDocument()->IsLocal());
    EXPECT_EQ(table.LocalDocument()->SheetsCount(), 0);
    EXPECT_EQ(table.LocalDocument()->NamesCount(), 0);
    EXPECT_EQ(table.DocumentsCount(), 2);
    EXPECT_EQ(table.ItemsCount(), 4);
    // Clear returns the table to its starting state.
    table.Clear();
    EXPECT_EQ(table.DocumentsCount(), 1);
    EXPECT_EQ(table.ItemsCount(), 0);
    EXPECT_TRUE(table.LocalDocument()->IsLocal());
    // The local supbook is written with zero sheets after clearing.
    EXPECT_EQ(table.GetSupbookData(0).toHex(), QByteArray("00000104"));
}

} // namespace

namespace {

TEST(TXLSLinkTable, DamagedRecordsOnlyEverThrowTheLinkTableError)
{
    // Two areas of 11 bytes each plus the one-byte union make 23.
    const QByteArray nameFormula = Hex("29") + Word(23) + Area3d(0, 0, 1, 0, 1) + Area3d(0, 2, 3, 2, 3) + Hex("10");
    const QByteArray supbook = ExternalSupbook(QString::fromUtf16(u"\x01" u"Book.xls"), {QStringLiteral("S1")});
    const QByteArray externname = Hex("000000000000") + '\x02' + '\x01' + Utf16(QStringLiteral("Ad")) + Hex("02001c17");
    const QByteArray externsheet = Hex("0200" "000000000000" "010000000000");
    const QByteArray name = NameBody(0, '\x01' + Utf16(QStringLiteral("Ad")), 2, nameFormula);
    QRandomGenerator random(20240612);
    for (int round = 0; round < 3000; ++round) {
        const QByteArray *bodies[] = {&supbook, &externname, &externsheet, &name};
        QByteArray damaged[4];
        // Each record stays whole or, half the time, gets one byte overwritten and a random cut.
        for (int i = 0; i < 4; ++i) {
            damaged[i] = *bodies[i];
            if (random.bounded(2)) {
                damaged[i][random.bounded(int(damaged[i].size()))] = char(random.bounded(256));
                damaged[i].truncate(random.bounded(int(damaged[i].size()) + 1));
            }
        }
        // A fresh table each round keeps earlier damage from carrying over.
        TXLSLinkTable table;
        try {
            // The local supbook is read first, so the damaged supbook becomes document 1 and the
            // external name attaches to it.
            table.AddSupbook(Hex("01000104"));
            table.AddSupbook(damaged[0]);
            table.AddExternname(damaged[1]);
            table.AddExternsheet(damaged[2]);
            table.AddName(damaged[3]);
            // Writing back and compiling every item run after the reads, so damage that passed
            // reading is exercised there as well.
            for (qsizetype d = 0; d < table.DocumentsCount(); ++d)
                table.GetSupbookData(d);
            for (qsizetype i = 0; i < table.ItemsCount(); ++i) {
                TXLSLinkParameters link;
                link.LinkType = tlSheet;
                link.ExternSheetIndex = quint16(i);
                table.CompileLinkText(link);
            }
        } catch (const EXLSError &e) {
            // Any failure at any stage must carry EXLS_INVALIDLINKTABLE; other exception types
            // escape and fail the test.
            EXPECT_EQ(e.ErrorCode(), EXLS_INVALIDLINKTABLE);
        }
    }
}

} // namespace
