/*
 * Tests reading BIFF8 workbooks: helpers assemble record lists, WriteBook stores them as the
 * Workbook stream of a compound file (enciphered after an inserted FILEPASS when a password is
 * given), and the ReaderTest fixture reads that file into its workbook. Table-driven cases check
 * cell values and date serials, rich text, formulas, sheet settings, malformed or cut records that
 * must give an error code or a log note, encryption and protection, and data that must survive our
 * writer and a second read. Some tests compare with xlrd or use files made by xlwt or LibreOffice,
 * and depend on those being installed; the compact-cells tests compare a sheet read for printing
 * with one read whole.
 */
#include "TXLSReader.h"
#include "XLSErrorValue.h"

#include "BiffTestBytes.h"
#include "DrawingTestSupport.h"
#include "FormulaTestSupport.h"
#include "TCFile.h"
#include "TCellComment.h"
#include "TCellValidation.h"
#include "TWorkbook.h"
#include "TXLSFile.h"
#include "TXLSImage.h"
#include "TXLSWriter.h"
#include "TXLSWriterTXT.h"
#include "XLSCompactCells.h"
#include "XLSHyperlink.h"
#include "XLSRecords.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using bifftest::DWord;
using bifftest::Word;
using formulatest::BiffRecord;
using Records = std::vector<BiffRecord>;

// Joins the parts in the order given; every record body below is built this way, so the field
// order of a body is the order of its list.
QByteArray Bytes(std::initializer_list<QByteArray> parts)
{
    QByteArray all;
    for (const QByteArray &part : parts)
        all += part;
    return all;
}

// Eight little-endian bytes of an IEEE double, the form that NUMBER bodies and cached formula
// results take.
QByteArray Double(double value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A BOF of BIFF8 version 0x0600 with the given substream kind and twelve zero bytes; Book uses
// kind 0x0005 for the globals and 0x0010 for a sheet.
BiffRecord Bof(quint16 kind) { return {0x0809, Bytes({Word(0x0600), Word(kind), QByteArray(12, '\0')})}; }
BiffRecord Eof() { return {0x000A, {}}; }
// Stream position 0, the options word, a one-byte name length, a zero flag for 8-bit characters,
// then the name. The position is never filled in, so the reader must pair sheets with the
// substreams in their order, which SheetsHeaderPaletteAndWindow checks.
BiffRecord BoundSheet(const QByteArray &latin1Name, quint16 options = 0)
{
    return {0x0085, Bytes({DWord(0), Word(options), QByteArray(1, char(latin1Name.size())), QByteArray(1, '\0'), latin1Name})};
}
// Row, column and XF index are the three leading words every cell record shares; the kind-specific
// rest follows.
BiffRecord Cell(quint16 num, quint16 row, quint16 column, quint16 xf, const QByteArray &rest)
{
    return {num, Bytes({Word(row), Word(column), Word(xf), rest})};
}
// A NUMBER record: the cell header followed by the eight-byte double; xf defaults to 0, a plain
// format.
BiffRecord Number(quint16 row, quint16 column, double value, quint16 xf = 0)
{
    return Cell(0x0203, row, column, xf, Double(value));
}
/// XF 0 plain, XF 1 with the built-in date format 14.
Records PlainAndDateXFs()
{
    // Each XF body is 20 bytes; the second begins with font 0 and format 14 and leaves the rest
    // zero.
    return {{0x00E0, QByteArray(20, '\0')}, {0x00E0, Bytes({Word(0), Word(14), QByteArray(16, '\0')})}};
}

/// A workbook of one sheet "Sheet1": the globals, then the sheet's records.
Records Book(const Records &globals, const Records &sheet)
{
    Records all{Bof(0x0005)};
    all.insert(all.end(), globals.begin(), globals.end());
    all.push_back(BoundSheet("Sheet1"));
    all.push_back(Eof());
    all.push_back(Bof(0x0010));
    all.insert(all.end(), sheet.begin(), sheet.end());
    all.push_back(Eof());
    return all;
}

/// The records written as a file's "Workbook" stream; everything after FILEPASS
/// enciphered with the password when one is given.
void WriteBook(const QString &path, Records records, const QString *password = nullptr)
{
    TCFile file(cfCreateNew, path);
    TCFileStream *stream = file.Root()->AddNewStream("Workbook");
    TMD5Digest digest;
    if (password) {
        TBIFF8Block salt, verifier, hash;
        // The salt, verifier and hash go into the FILEPASS body, and the digest filled in here is
        // what EncryptBIFF8WorkbookStream uses afterwards, so both must come from this one call.
        MakeBIFF8Verifier(*password, salt, verifier, hash, digest);
        auto block = [](const TBIFF8Block &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), 16); };
        // FILEPASS goes right after the globals' BOF, at index 1, so everything from the next
        // record on is enciphered; its body is three words and then the three 16-byte blocks.
        records.insert(records.begin() + 1, BiffRecord{0x002F, Bytes({Word(1), Word(1), Word(1), block(salt), block(verifier), block(hash)})});
    }
    TBIFFStream biff(stream);
    for (const BiffRecord &record : records) {
        biff.BIFFRecord().SetRecNum(record.num);
        biff.BIFFRecord().Data().SetData(record.body);
        biff.WriteBIFFRecord();
    }
    // Flushes the last record; the stream must be complete before it is enciphered below.
    biff.WriteBIFFRecordFinal();
    if (password)
        EncryptBIFF8WorkbookStream(*stream, digest);
    // Closing writes the compound file out; every read of path in the tests happens after this.
    file.Close();
}

// Each test gets a fresh temporary directory and an empty workbook. ReadRecords always writes
// book.xls and reads it into the same workbook, so loops that call it once per case rely on each
// read replacing what the previous one left.
class ReaderTest : public ::testing::Test
{
protected:
    QString PathOf(const QString &name) const { return dir.filePath(name); }

    /// Writes the records and reads them into the test's workbook.
    void ReadRecords(const Records &records, const TReaderOptions &options = {}, const QString &password = {})
    {
        const QString path = PathOf(QStringLiteral("book.xls"));
        WriteBook(path, records);
        // The file itself is written without a password; a password given here only reaches the
        // reader.
        TXLSReader(workbook).ReadFromFile(path, password, options);
    }

    /// The code of the EXLSError reading the records throws; EXLS_NOERROR when none.
    TXLSErrorCode ReadError(const Records &records, const TReaderOptions &options = {})
    {
        // Only EXLSError becomes a code; any other exception escapes and fails the test, so a case
        // cannot pass by throwing a different type.
        try {
            ReadRecords(records, options);
        } catch (const EXLSError &e) {
            return e.ErrorCode();
        }
        return EXLS_NOERROR;
    }

    // A missing cell gives a variant holding nullptr, which differs from the invalid value of a
    // cell that exists but is empty; cases compare with it to mean no cell at all.
    QVariant ValueAt(quint16 row, quint16 column, int sheet = 0)
    {
        TCell *cell = workbook.Sheets().Items(sheet).Cells().FindCell(row, column);
        return cell ? cell->Value() : QVariant::fromValue(nullptr);
    }

    QTemporaryDir dir;
    TWorkbook workbook;
};

// --- values from records --------------------------------------------------------------

struct ValueCase
{
    const char *what;
    Records globals;
    Records sheet;
    QVariant expected; // null: no cell
};

/// A whole day is a date, a day with a time of day a date and time.
QVariant Date(int y, int m, int d, int h = 0, int min = 0)
{
    return h == 0 && min == 0 ? QVariant(QDate(y, m, d)) : QVariant(QDateTime(QDate(y, m, d), QTime(h, min)));
}

// Both the total and the unique count are the number of strings given; each string must arrive
// with its own count and flag bytes already in front of it.
QByteArray Sst(std::initializer_list<QByteArray> strings)
{
    QByteArray body = Bytes({DWord(quint32(strings.size())), DWord(quint32(strings.size()))});
    for (const QByteArray &s : strings)
        body += s;
    return body;
}

QByteArray Rk(quint32 rk) { return DWord(rk); }

std::vector<ValueCase> ValueCases()
{
    // Six 8-bit characters, two of them above 0x7F, so a reader that took them as UTF-8 would not
    // give the Latin-1 text expected.
    const QByteArray latin = QByteArray("caf\xE9 \xFE", 6);
    std::vector<ValueCase> cases;
    cases.push_back({"number", {}, {Number(0, 0, -2.5)}, -2.5});
    cases.push_back({"compressed LABEL characters are Latin-1",
                     {}, {Cell(0x0204, 0, 0, 0, Bytes({Word(6), QByteArray(1, '\0'), latin}))},
                     QString::fromLatin1(latin)});
    // The body ends right after a count of 0 with no flag byte; the reader must give an empty,
    // non-null string instead of failing on the byte that is not there.
    cases.push_back({"empty LABEL is an empty text", {}, {Cell(0x0204, 0, 0, 0, Word(0))}, QString(QLatin1String(""))});
    // A compressed SST entry whose four bytes all lie above 0x7F, reached through LABELSST index
    // 0.
    cases.push_back({"compressed SST entry is Latin-1",
                     {{0x00FC, Sst({Bytes({Word(4), QByteArray(1, '\0'), QByteArray("\xE7\xF0\xFD\xFE", 4)})})}},
                     {Cell(0x00FD, 0, 0, 0, DWord(0))}, QString::fromLatin1("\xE7\xF0\xFD\xFE")});
    // "ab" in the SST, "\u011F\u0131" in a CONTINUE that switches to 16-bit characters
    cases.push_back({"SST string continued in 16 bits is one wide string",
                     {{0x00FC, Sst({Bytes({Word(4), QByteArray(1, '\0'), "ab"})})},
                      {0x003C, Bytes({QByteArray(1, '\1'), bifftest::Utf16(QStringLiteral(u"\u011F\u0131"))})}},
                     {Cell(0x00FD, 0, 0, 0, DWord(0))}, QStringLiteral(u"ab\u011F\u0131")});
    // An RK value keeps two flag bits below the number: (123 << 2) | 2 sets the integer bit, so
    // the reader shifts the 123 back out and gives 123.0.
    cases.push_back({"RK integer", {}, {Cell(0x027E, 0, 0, 0, Rk((123u << 2) | 2))}, 123.0});
    // Setting bit 0 as well asks for division by 100, so -12345 comes back as -123.45.
    cases.push_back({"RK integer in hundredths", {}, {Cell(0x027E, 0, 0, 0, Rk((-12345u << 2) | 3))}, -123.45});
    // Row 0, first column 0, then an XF word and RK value for column 0 (7) and column 1 (9),
    // closed by last column 1; A1 gets the first pair's 7.
    cases.push_back({"MULRK second column",
                     {}, {{0x00BD, Bytes({Word(0), Word(0), Word(0), Rk((7u << 2) | 2), Word(0), Rk((9u << 2) | 2), Word(1)})}, Number(0, 5, 1)},
                     7.0});
    // Value byte 1 with flag byte 0 makes a Boolean true.
    cases.push_back({"BOOLERR true", {}, {Cell(0x0205, 0, 0, 0, Bytes({QByteArray(1, '\1'), QByteArray(1, '\0')}))}, true});
    // Flag byte 1 turns the value byte into an error code, 0x07 here, which the cell keeps as a
    // TXLSErrorValue instead of a number.
    cases.push_back({"BOOLERR holding an error is that error value",
                     {}, {Cell(0x0205, 0, 0, 0, Bytes({QByteArray(1, '\x07'), QByteArray(1, '\1')}))},
                     QVariant::fromValue(TXLSErrorValue{0x07})});
    // The eight result bytes end in 0xFFFF, so they are no double; their third byte, 0x2A, becomes
    // the cell's error value. The options word, the reserved DWord, the token length 1 and the
    // token follow; the case checks the value only.
    cases.push_back({"formula error result is that error value",
                     {}, {Cell(0x0006, 0, 0, 0, Bytes({QByteArray("\x02\x00\x2A\x00\x00\x00\xFF\xFF", 8), Word(2), DWord(0),
                                                       Word(1), bifftest::Hex("1D")}))},
                     QVariant::fromValue(TXLSErrorValue{0x2A})});
    // Compare the 45351.75 case below, whose fraction is exactly 18 hours and so does become a
    // date-time.
    cases.push_back({"a time of day no date-time holds to the bit stays the number", PlainAndDateXFs(),
                     {Number(0, 0, 0.999, 1)}, 0.999});
    cases.push_back({"serial 59 is 28 February 1900", PlainAndDateXFs(), {Number(0, 0, 59, 1)}, Date(1900, 2, 28)});
    // Serial 60 stands for 29 February 1900, a day the calendar lacks; the reader gives 1 March
    // for it, the same date 61 gives.
    cases.push_back({"serial 60 is 1 March 1900", PlainAndDateXFs(), {Number(0, 0, 60, 1)}, Date(1900, 3, 1)});
    cases.push_back({"serial 61 is 1 March 1900", PlainAndDateXFs(), {Number(0, 0, 61, 1)}, Date(1900, 3, 1)});
    // Three quarters of a day is 18 hours, so 45351.75 becomes 18:00 on 29 February 2024.
    cases.push_back({"a date with its time", PlainAndDateXFs(), {Number(0, 0, 45351.75, 1)}, Date(2024, 2, 29, 18)});
    Records dates1904 = PlainAndDateXFs();
    // A record 0x0022 holding 1 switches the workbook to counting from 1904.
    dates1904.push_back({0x0022, Word(1)});
    // 43889 in the 1904 count is the day 45351 names in the 1900 count, 1462 days later: both are
    // 29 February 2024.
    cases.push_back({"a 1904 workbook keeps its dates", dates1904, {Number(0, 0, 43889, 1)}, Date(2024, 2, 29)});
    // A time alone, 0.25 of a day, gives 06:00 on 31 December 1899, the day serial 0 gives in the
    // 1900 count (see EdgeSerialsRenderAsTheCountSays), not a day in 1904.
    cases.push_back({"a 1904 workbook keeps its times of day", dates1904, {Number(0, 0, 0.25, 1)},
                     Date(1899, 12, 31, 6)});
    // A number in a format of its own (XF 2): a span of time's code ([h], [mm], [ss] in
    // either case) keeps it a number, other codes in brackets do not.
    const auto withFormat = [](const char *format) {
        Records records = PlainAndDateXFs();
        records.push_back({0x041E, Bytes({Word(164), Word(quint16(qstrlen(format))), QByteArray(1, '\0'), format})});
        records.push_back({0x00E0, Bytes({Word(0), Word(164), QByteArray(16, '\0')})});
        return records;
    };
    // Bracketed h, m or s codes in either case mark elapsed time, also after a date part, and keep
    // serial 61 a plain number.
    for (const char *format : {"[h]:mm:ss", "[HH]:MM", "[mm]:ss", "[Ss]", "dd.mm.yyyy [hh]"})
        cases.push_back({format, withFormat(format), {Number(0, 0, 61, 2)}, 61.0});
    // A colour, a locale, [hm] and an unclosed bracket are not elapsed codes, so the date format
    // wins and 61 reads as 1 March 1900.
    for (const char *format : {"[Red]yyyy-mm-dd", "[$-41F]dd.mm.yyyy", "[hm]yyyy-mm-dd", "yyyy-mm-dd [h"})
        cases.push_back({format, withFormat(format), {Number(0, 0, 61, 2)}, Date(1900, 3, 1)});
    // A first byte of 0 with 0xFFFF at the end marks a text result whose characters come in the
    // STRING record (0x0207) right after the formula.
    const QByteArray stringResult = Bytes({QByteArray(6, '\0'), QByteArray("\xFF\xFF", 2)});
    cases.push_back({"formula string result from STRING",
                     {}, {Cell(0x0006, 0, 0, 0, Bytes({stringResult, Word(2), DWord(0), Word(3), bifftest::Hex("1E0100")})),
                          {0x0207, Bytes({Word(3), QByteArray(1, '\0'), "abc"})}},
                     QStringLiteral("abc")});
    // First byte 1 marks a Boolean result, and the third byte, 1, is its value.
    const QByteArray boolResult = bifftest::Hex("010001000000FFFF");
    cases.push_back({"formula Boolean result",
                     {}, {Cell(0x0006, 0, 0, 0, Bytes({boolResult, Word(2), DWord(0), Word(1), bifftest::Hex("1D")}))},
                     true});
    return cases;
}

TEST_F(ReaderTest, ValuesOfRecords)
{
    // Every case writes and reads book.xls afresh into the fixture's workbook and checks A1 only.
    for (const ValueCase &c : ValueCases()) {
        SCOPED_TRACE(c.what);
        ReadRecords(Book(c.globals, c.sheet));
        EXPECT_EQ(ValueAt(0, 0), c.expected);
    }
}

TEST_F(ReaderTest, OnlySharedStringsWithRunsGiveCellsRichFormats)
{
    // The middle of three shared strings has a run from its second character on, in
    // a bold font; the cells of the other two stay plain.
    const Records globals{
        {0x0031, Bytes({Word(200), Word(0), Word(0x7FFF), Word(400), Word(0), Word(0), QByteArray(1, '\x05'),
                        QByteArray(1, '\0'), "Arial"})},
        {0x0031, Bytes({Word(200), Word(0), Word(0x7FFF), Word(700), Word(0), Word(0), QByteArray(1, '\x05'),
                        QByteArray(1, '\0'), "Arial"})},
        {0x00FC, Sst({Bytes({Word(2), QByteArray(1, '\0'), "ab"}),
                      Bytes({Word(2), QByteArray(1, '\x08'), Word(1), "cd", Word(1), Word(1)}),
                      Bytes({Word(2), QByteArray(1, '\0'), "ef"})})}};
    // Fonts 0 and 1 are both Arial, the second with weight 700. The middle SST entry has flag 0x08
    // and one run starting at character 1 in font 1. A1, B1 and C1 show the three entries, and A2
    // shows the middle one again.
    ReadRecords(Book(globals, {Cell(0x00FD, 0, 0, 0, DWord(0)), Cell(0x00FD, 0, 1, 0, DWord(1)),
                               Cell(0x00FD, 0, 2, 0, DWord(2)), Cell(0x00FD, 1, 0, 0, DWord(1))}));
    TCells &cells = workbook.Sheets().Items(0).Cells();
    EXPECT_EQ(ValueAt(0, 0), QStringLiteral("ab"));
    EXPECT_EQ(ValueAt(0, 1), QStringLiteral("cd"));
    EXPECT_EQ(ValueAt(0, 2), QStringLiteral("ef"));
    EXPECT_EQ(cells.FindCell(0, 0)->RichFormat(), QString());
    EXPECT_FALSE(cells.FindCell(0, 1)->RichFormat().isEmpty());
    EXPECT_EQ(cells.FindCell(0, 2)->RichFormat(), QString());
    // Two cells of the same SST entry get the same rich format, so the runs come from the entry
    // and not from the cell.
    EXPECT_EQ(cells.FindCell(1, 0)->RichFormat(), cells.FindCell(0, 1)->RichFormat());
}

TEST_F(ReaderTest, FormulasAreDecodedOrDroppedByOption)
{
    // A1's formula is one area token, decoded as $B$1:$B$3, with cached result 7; A2's token FFFF
    // is one the reader does not know, with cached result 8.
    const Records sheet{
        Cell(0x0006, 0, 0, 0, Bytes({Double(7), Word(2), DWord(0), Word(9), formulatest::Area(0x25, 0, 2, 1, 1, 0)})),
        Cell(0x0006, 1, 0, 0, Bytes({Double(8), Word(2), DWord(0), Word(2), bifftest::Hex("FFFF")}))};
    const Records book = Book({}, sheet);
    struct Case
    {
        const char *what;
        bool readFormulas;
        QString first;
    } cases[] = {{"decoded", true, QStringLiteral("$B$1:$B$3")}, {"off", false, QString()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TReaderOptions options;
        // With ReadFormulas off only the formula text is dropped; the cached results still become
        // the values.
        options.ReadFormulas = c.readFormulas;
        ReadRecords(book, options);
        TCells &cells = workbook.Sheets().Items(0).Cells();
        EXPECT_EQ(cells.FindCell(0, 0)->Formula(), c.first);
        EXPECT_EQ(cells.FindCell(0, 0)->Value(), QVariant(7.0));
        EXPECT_EQ(cells.FindCell(1, 0)->Formula(), QString()) << "the unknown token is dropped";
        EXPECT_EQ(cells.FindCell(1, 0)->Value(), QVariant(8.0));
    }
    // The same unknown token becomes EXLS_UNKNOWNFORMULA once RaiseErrorOnReadUnknownFormula is
    // set.
    TReaderOptions raise;
    raise.RaiseErrorOnReadUnknownFormula = true;
    EXPECT_EQ(ReadError(book, raise), EXLS_UNKNOWNFORMULA);
}

TEST_F(ReaderTest, SheetsHeaderPaletteAndWindow)
{
    // A palette of 56 entries, entry k holding red k, green 0x22, blue 0x33 and a zero fourth
    // byte.
    QByteArray palette = Word(56);
    for (int k = 0; k < 56; ++k)
        palette += Bytes({QByteArray(1, char(k)), QByteArray(1, char(0x22)), QByteArray(1, char(0x33)), QByteArray(1, '\0')});
    // Three sheets with options 0 (visible), 1 (hidden) and 2 (very hidden); two names carry
    // Latin-1 bytes above 0x7F.
    Records all{Bof(5), {0x0092, palette}, BoundSheet("Sayfa\xFD"), BoundSheet("Gizli", 1), BoundSheet("\xC7ok", 2), Eof()};
    // The header count 19 covers its three sections, 5 + 9 + 5 bytes; the footer has no section
    // codes at all.
    const Records first{{0x0014, Bytes({Word(19), QByteArray(1, '\0'), "&LSol&CMerkez\xE7&RSa\xF0"})},
                        {0x0015, Bytes({Word(5), QByteArray(1, '\0'), "plain"})},
                        {0x023E, Bytes({Word(0x0200 | 0x0010 | 0x0004), QByteArray(16, '\0')})},
                        {0x00A0, Bytes({Word(3), Word(2)})},
                        {0x0041, Bytes({Word(2), Word(4), Word(4), Word(2), Word(0)})},
                        Number(0, 0, 1)};
    // Three sheet substreams in order, only the first carrying the settings; each A1 differs, so
    // the checks can tell which substream filled which sheet.
    for (const Records &sheet : {first, Records{Number(0, 0, 2)}, Records{Number(0, 0, 3)}}) {
        all.push_back(Bof(0x10));
        all.insert(all.end(), sheet.begin(), sheet.end());
        all.push_back(Eof());
    }
    ReadRecords(all);

    TSheets &sheets = workbook.Sheets();
    ASSERT_EQ(sheets.Count(), 3);
    EXPECT_EQ(sheets.Items(0).Name(), QString::fromLatin1("Sayfa\xFD"));
    EXPECT_EQ(sheets.Items(2).Name(), QString::fromLatin1("\xC7ok"));
    EXPECT_TRUE(sheets.Items(0).Visible());
    EXPECT_FALSE(sheets.Items(1).Visible());
    EXPECT_TRUE(sheets.Items(2).Visible()) << "a very hidden sheet reads as visible";
    EXPECT_EQ(ValueAt(0, 0, 2), QVariant(3.0)) << "sheets follow the substreams";

    const TPageSetup &setup = sheets.Items(0).PageSetup();
    EXPECT_EQ(setup.HeaderTextLeft, QStringLiteral("Sol"));
    EXPECT_EQ(setup.HeaderText, QString::fromLatin1("Merkez\xE7"));
    EXPECT_EQ(setup.HeaderTextRight, QString::fromLatin1("Sa\xF0"));
    EXPECT_EQ(setup.FooterText, QStringLiteral("plain")) << "a text without sections is the middle part";
    EXPECT_EQ(setup.FooterTextLeft, QString());

    const TSheetWindowOptions &window = sheets.Items(0).WindowOptions;
    EXPECT_FALSE(window.DisplayGrids);
    EXPECT_TRUE(window.DisplayRowColHeaders);
    EXPECT_TRUE(sheets.Items(0).Selected());
    // The zoom record holds 3 and 2, giving 3 / 2 = 150 percent.
    EXPECT_EQ(window.ZoomPercent, 150);
    // The pane record's first word, 2, becomes the frozen column and its second, 4, the frozen
    // row.
    EXPECT_EQ(window.FreezePoint.Row, 4);
    EXPECT_EQ(window.FreezePoint.Column, 2);

    // Colours read as 0x00BBGGRR: entry 0 (red 0, green 0x22, blue 0x33) is 0x00332200, and entry
    // 9 is 0x00332209.
    EXPECT_EQ(workbook.Palette().Colors(0), TColor(0x00332200));
    EXPECT_EQ(workbook.Palette().Colors(9), TColor(0x00332209));
    EXPECT_EQ(TWorkbook().Palette().Colors(0), StandardColorOfIndex(1)) << "another workbook keeps its colours";
    WriteBook(PathOf(QStringLiteral("plain.xls")), Book({}, {Number(0, 0, 1)}));
    TXLSReader(workbook).ReadFromFile(PathOf(QStringLiteral("plain.xls")), {}, {});
    EXPECT_EQ(workbook.Palette().Colors(0), StandardColorOfIndex(1)) << "a new read starts from the standard colours";
}

// --- hostile files --------------------------------------------------------------------

struct HostileCase
{
    const char *what;
    Records globals;
    Records sheet;
    TXLSErrorCode expected;
};

TEST_F(ReaderTest, HostileRecordsGiveErrors)
{
    // One malformed record per case: SST index 5 against a one-entry table, a MULRK of three
    // bytes, MULRK and MULBLANK whose last column comes out at 256, a NUMBER at column 300, a
    // NUMBER of nine bytes instead of fourteen, a formula claiming 400 token bytes with one
    // present, and an HLINK of 18 bytes. The last case shows the helpers themselves make a
    // readable file.
    const HostileCase cases[] = {
        {"SST index past the table", {{0x00FC, Sst({Bytes({Word(1), QByteArray(1, '\0'), "a"})})}},
         {Cell(0x00FD, 0, 0, 0, DWord(5))}, EXLS_BADCELLVALUE},
        {"MULRK shorter than its header", {}, {{0x00BD, Bytes({Word(0), QByteArray(1, '\0')})}}, EXLS_NOTENOUGHBUFFER},
        {"MULRK running past column IV", {}, {{0x00BD, Bytes({Word(0), Word(255), Word(0), Rk(2), Word(0), Rk(2), Word(256)})}},
         EXLS_BADROWCOL},
        {"MULBLANK running past column IV", {}, {{0x00BE, Bytes({Word(0), Word(254), Word(0), Word(0), Word(0), Word(256)})}},
         EXLS_BADROWCOL},
        {"NUMBER in column 300", {}, {Number(0, 300, 1)}, EXLS_BADROWCOL},
        {"NUMBER cut short", {}, {{0x0203, Bytes({Word(0), Word(0), Word(0), QByteArray(3, '\0')})}}, EXLS_NOTENOUGHBUFFER},
        {"FORMULA tokens longer than the record", {}, {Cell(0x0006, 0, 0, 0, Bytes({Double(1), Word(0), DWord(0), Word(400), "\x1E"}))},
         EXLS_NOTENOUGHBUFFER},
        {"HLINK body cut short", {}, {{0x01B8, Bytes({Word(0), Word(0), Word(0), Word(0), QByteArray(10, '\0')})}}, EXLS_INVALIDHLINK},
        {"well-formed records", {}, {Number(0, 0, 1)}, EXLS_NOERROR},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.what);
        // ReadError catches EXLSError only, so each case must fail with that type and exactly its
        // code.
        EXPECT_EQ(ReadError(Book(c.globals, c.sheet)), c.expected);
    }
}

TEST_F(ReaderTest, WholeSheetRectanglesKeepTheirRectanglesWithoutMakingEveryCell)
{
    // Each MERGEDCELLS record holds 1024 rectangles, every one spanning rows 0 to 65535 and
    // columns 0 to 255, the whole sheet.
    QByteArray merges = Word(1024);
    for (int i = 0; i < 1024; ++i)
        merges += Bytes({Word(0), Word(65535), Word(0), Word(255)});
    // A link over all 65536 rows of column 3.
    QByteArray link = Bytes({Word(0), Word(65535), Word(3), Word(3), HyperlinkToRecordData(QStringLiteral("http://example.com/"), hltURL)});
    Records sheet{Number(0, 0, 1), {0x01B8, link}};
    // Twenty such records make 20 × 1024 = 20480 merged ranges; a cell per covered position would
    // mean 65536 × 256 = 16777216 cells for each rectangle, which the count check below rules out.
    for (int i = 0; i < 20; ++i)
        sheet.push_back({0x00E5, merges});
    ReadRecords(Book({}, sheet));

    TSheet &read = workbook.Sheets().Items(0);
    ASSERT_EQ(read.Ranges().RangesCount(), 20 * 1024);
    EXPECT_TRUE(read.Ranges().Items(0).Merged());
    EXPECT_EQ(read.Ranges().Items(20 * 1024 - 1).Rects(0), (TRangeRect{0, 65535, 0, 255, 0}));
    EXPECT_LT(read.Cells().Count(), 100000) << "no cell per covered position";
    // The link still reaches D1 as a cell, and A1, which exists through its NUMBER, is still
    // marked merged.
    EXPECT_EQ(read.Cells().FindCell(0, 3)->Hyperlink(), QStringLiteral("http://example.com/"));
    EXPECT_TRUE(read.Cells().FindCell(0, 0)->Merged());
}

TEST_F(ReaderTest, SmallRectanglesReachEveryCell)
{
    const QByteArray link = Bytes({Word(1), Word(2), Word(1), Word(2), HyperlinkToRecordData(QStringLiteral("Sheet1!A1"), hltCurrentWorkbook)});
    // A merge count of 1 with rows 4 to 5 and columns 0 to 1; the link covers rows 1 to 2 and
    // columns 1 to 2. At these sizes every covered position becomes a cell carrying the flag or
    // the link.
    ReadRecords(Book({}, {{0x00E5, Bytes({Word(1), Word(4), Word(5), Word(0), Word(1)})}, {0x01B8, link}}));
    TSheet &read = workbook.Sheets().Items(0);
    TRangeRect merged;
    // The lookup takes row then column: row 5, column 1 lies inside the merge.
    EXPECT_TRUE(read.FindMergedRectContainingCellCoord(5, 1, merged));
    for (int row = 4; row <= 5; ++row)
        for (int column = 0; column <= 1; ++column)
            EXPECT_TRUE(read.Cells().FindCell(quint16(row), quint16(column))->Merged()) << row << "," << column;
    for (int row = 1; row <= 2; ++row)
        for (int column = 1; column <= 2; ++column)
            EXPECT_EQ(read.Cells().FindCell(quint16(row), quint16(column))->Hyperlink(), QStringLiteral("Sheet1!A1"));
}

TEST_F(ReaderTest, StreamEndingMidRecordKeepsWhatWasRead)
{
    const QString path = PathOf(QStringLiteral("cut.xls"));
    Records records = Book({}, {Number(0, 0, 1), Number(1, 0, 2)});
    records.pop_back(); // no EOF: the stream ends after the cells
    WriteBook(path, records);
    TCFile file(cfCreateFromFile, path);
    // The stream is read back raw so that bytes can be appended after its last record.
    QByteArray stream = cfiletest::ReadAll(*static_cast<TCFileStream *>(file.Root()->FindItem("Workbook")));
    stream += bifftest::Hex("030214000000"); // a NUMBER whose body is missing
    const QString cutPath = PathOf(QStringLiteral("cut2.xls"));
    {
        TCFile cut(cfCreateNew, cutPath);
        TCFileStream *s = cut.Root()->AddNewStream("Workbook");
        s->WriteBytes(stream.constData(), stream.size());
        cut.Close();
    }
    // The read must not throw, and both cells read before the cut are kept, row 1 included.
    TXLSReader(workbook).ReadFromFile(cutPath, {}, {});
    EXPECT_EQ(ValueAt(1, 0), QVariant(2.0));
}

// --- probes and encryption ------------------------------------------------------------

TEST_F(ReaderTest, FileVersionAndProtection)
{
    const QString plain = PathOf(QStringLiteral("plain.xls"));
    const QString byDefault = PathOf(QStringLiteral("default.xls"));
    const QString secret = PathOf(QStringLiteral("secret.xls"));
    const QString text = PathOf(QStringLiteral("text.xls"));
    const QString other = PathOf(QStringLiteral("other.xls"));
    const Records book = Book({}, {Number(0, 0, 42)});
    const QString velvet = QStringLiteral("VelvetSweatshop"), password = QStringLiteral("gizli");
    WriteBook(plain, book);
    // VelvetSweatshop is the password the reader falls back on when given none, so this enciphered
    // file reads without one and reports protection 0 like the plain file.
    WriteBook(byDefault, book, &velvet);
    WriteBook(secret, book, &password);
    // Not a compound file at all; the next block makes a compound file with no Workbook stream.
    ASSERT_TRUE(cfiletest::WriteFileBytes(text, "a,b\n1,2\n"));
    {
        TCFile file(cfCreateNew, other);
        file.Root()->AddNewStream("Book");
        file.Close();
    }
    struct Case
    {
        QString path;
        int version;
        int protection;
    } cases[] = {{plain, 8, 0}, {byDefault, 8, 0}, {secret, 8, 10}, {text, 0, 99}, {other, 0, 98}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(TXLSReader::GetFileVersion(c.path), c.version);
        if (c.protection == 99)
            EXPECT_THROW(TXLSReader::GetFileProtectionMethod(c.path), ECFileError);
        else if (c.protection == 98)
            EXPECT_THROW(TXLSReader::GetFileProtectionMethod(c.path), EXLSError);
        else
            EXPECT_EQ(TXLSReader::GetFileProtectionMethod(c.path), c.protection);
    }

    TXLSReader(workbook).ReadFromFile(byDefault, {}, {});
    EXPECT_EQ(ValueAt(0, 0), QVariant(42.0)) << "the default password opens without one";
    TXLSReader(workbook).ReadFromFile(secret, password, {});
    EXPECT_EQ(ValueAt(0, 0), QVariant(42.0));

    struct Failure
    {
        QString password;
        const char *message;
    } failures[] = {{QStringLiteral("wrong"), "Error: file is protected, and password is invalid!"},
                    {QStringLiteral("0123456789abcdef"), "File protection password must have 0-15 characters."}};
    for (const Failure &f : failures) {
        try {
            TXLSReader(workbook).ReadFromFile(secret, f.password, {});
            ADD_FAILURE() << "no error for " << f.message;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), f.message);
        }
    }
    try {
        TXLSReader(workbook).ReadFromFile(other, {}, {});
        ADD_FAILURE() << "no error without a Workbook stream";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Stream not found: Workbook. File format is not Excel 97 or higher."));
    }
}

TEST_F(ReaderTest, OtherEncryptionIsRefused)
{
    struct Case
    {
        QByteArray filePass;
        int protection;
        const char *message;
    } cases[] = {
        {Bytes({Word(0), Word(0x1234), Word(0x5678)}), -1, "Error: data is protected, and this encryption type not supported."},
        {Bytes({Word(1), Word(2), Word(2), QByteArray(48, '\0')}), -1, "Error: strong encryption not supported."},
    };
    for (const Case &c : cases) {
        Records records = Book({}, {Number(0, 0, 1)});
        // FILEPASS is inserted after the globals' BOF without enciphering what follows, so the
        // reader must refuse from the header alone. Type 0, and type 1 with version words 2 and 2,
        // both report protection -1 and fail with their own messages.
        records.insert(records.begin() + 1, BiffRecord{0x002F, c.filePass});
        const QString path = PathOf(QStringLiteral("strong.xls"));
        WriteBook(path, records);
        EXPECT_EQ(TXLSReader::GetFileProtectionMethod(path), c.protection);
        try {
            TXLSReader(workbook).ReadFromFile(path, {}, {});
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(ReaderTest, ProgressRunsToTheEnd)
{
    WriteBook(PathOf(QStringLiteral("p.xls")), Book({}, {Number(0, 0, 1), Number(1, 0, 2)}));
    QList<double> seen;
    TXLSReader reader(workbook);
    reader.SetOnProgress([&](double rate) { seen.append(rate); });
    reader.ReadFromFile(PathOf(QStringLiteral("p.xls")), {}, {});
    ASSERT_FALSE(seen.isEmpty());
    // Reported rates never decrease, and the last one exceeds 0.9.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.last(), 0.9);
}

// --- files of other programs, against xlrd ---------------------------------------------

/// The cells of every sheet as xlrd reads them: [sheet, row, column, type, value], a
/// date as [y, m, d, h, min, s]; and each sheet's name and visibility.
QJsonObject ReadWithXlrd(const QString &path, QString *why)
{
    // xlrd cell types 1, 2 and 4 (text, number, Boolean) are dumped as they are; type 3, a date,
    // goes through xldate_as_tuple with the book's date mode. Empty cells are left out.
    const char *script = R"PY(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = {"sheets": [], "cells": []}
for s, sheet in enumerate(book.sheets()):
    out["sheets"].append([sheet.name, sheet.visibility])
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (1, 2, 4):
                out["cells"].append([s, r, c, cell.ctype, cell.value])
            elif cell.ctype == 3:
                out["cells"].append([s, r, c, 3, list(xlrd.xldate_as_tuple(cell.value, book.datemode))])
json.dump(out, sys.stdout)
)PY";
    const cfiletest::ProcessResult r = cfiletest::RunPython(QString::fromLatin1(script), {path});
    // On a failed start or a non-zero exit the error output goes to why and an empty object comes
    // back, which callers test with isEmpty.
    if (!r.finished || r.exitCode != 0) {
        *why = QString::fromUtf8(r.err);
        return {};
    }
    return QJsonDocument::fromJson(r.out).object();
}

/// Every value cell xlrd sees has our value, and we hold no other values.
void ExpectSameAsXlrd(TWorkbook &workbook, const QJsonObject &xlrd)
{
    // Sheet names must match, and our Visible must be true exactly when xlrd's visibility is 0.
    const QJsonArray sheets = xlrd[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(workbook.Sheets().Count(), sheets.size());
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        EXPECT_EQ(workbook.Sheets().Items(s).Name(), sheets[s].toArray()[0].toString());
        EXPECT_EQ(workbook.Sheets().Items(s).Visible(), sheets[s].toArray()[1].toInt() == 0);
    }
    // Counts our cells holding a value, leaving out empty texts, to compare with xlrd's list
    // filtered the same way below.
    qsizetype valueCells = 0;
    for (qsizetype s = 0; s < workbook.Sheets().Count(); ++s) {
        TCells &cells = workbook.Sheets().Items(s).Cells();
        for (qsizetype i = 0; i < cells.Count(); ++i) {
            const QVariant &v = cells.ItemByIndex(i).Value();
            valueCells += v.isValid() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty());
        }
    }
    // an empty text (a formula's empty result) is no value on either side
    QJsonArray cells;
    for (const QJsonValue &entry : xlrd[QStringLiteral("cells")].toArray())
        if (!(entry.toArray()[3].toInt() == 1 && entry.toArray()[4].toString().isEmpty()))
            cells.append(entry);
    EXPECT_EQ(valueCells, cells.size());
    for (const QJsonValue &entry : cells) {
        const QJsonArray c = entry.toArray();
        const int s = c[0].toInt(), row = c[1].toInt(), column = c[2].toInt(), type = c[3].toInt();
        SCOPED_TRACE(QStringLiteral("sheet %1 row %2 column %3").arg(s).arg(row).arg(column).toStdString());
        TCell *cell = workbook.Sheets().Items(s).Cells().FindCell(quint16(row), quint16(column));
        ASSERT_NE(cell, nullptr);
        const QVariant &v = cell->Value();
        switch (type) {
        case 1:
            EXPECT_EQ(v.toString(), c[4].toString());
            break;
        case 2:
            EXPECT_EQ(v.toDouble(), c[4].toDouble());
            break;
        case 4:
            EXPECT_EQ(v, QVariant(c[4].toInt() != 0));
            break;
        case 3: {
            const QJsonArray t = c[4].toArray();
            QDate date = QDate(t[0].toInt(), t[1].toInt(), t[2].toInt());
            if (t[0].toInt() == 0) // a time alone: xlrd gives no date
                date = v.toDateTime().date();
            // Seconds are compared too: t[5] is xlrd's second field.
            const QDateTime expected(date, QTime(t[3].toInt(), t[4].toInt(), t[5].toInt()));
            EXPECT_EQ(v.toDateTime(), expected);
            break;
        }
        }
    }
}

TEST_F(ReaderTest, XlwtWorkbookReadsAsXlrdReadsIt)
{
    // Both modules must be present: xlwt writes the files and xlrd reads them as the reference.
    CFILE_REQUIRE_PYTHON_MODULE("xlwt");
    CFILE_REQUIRE_PYTHON_MODULE("xlrd");
    const char *script = R"PY(
import sys, datetime, xlwt
for path, epoch in ((sys.argv[1], False), (sys.argv[2], True)):
    wb = xlwt.Workbook()
    wb.dates_1904 = epoch
    ws = wb.add_sheet("Veriler")
    date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    stamp = xlwt.easyxf(num_format_str="DD.MM.YYYY HH:MM")
    bold = xlwt.easyxf("font: bold on")
    for r, v in enumerate([1.5, -3, 1e20, 123456789, 0.1]):
        ws.write(r, 0, v)
    for r, v in enumerate(["\u0130\u015f\u00e7i \u011f\u00fc\u015f", "caf\u00e9 na\u00efve", "\u041f\u0440\u0438\u0432\u0435\u0442",
                           "\u6f22\u5b57", "plain"]):
        ws.write(r, 1, v, bold if r == 4 else xlwt.Style.default_style)
    ws.write(0, 2, datetime.date(2024, 2, 29), date)
    ws.write(1, 2, datetime.datetime(1999, 12, 31, 23, 59), stamp)
    ws.write(2, 2, datetime.date(1904, 3, 1), date)
    ws.write(0, 3, True)
    ws.write(1, 3, False)
    ws.write(0, 4, xlwt.Formula("SUM(A1:A2)"))
    ws.write_merge(6, 7, 0, 2, "merged")
    ws.col(0).width = 5000
    hidden = wb.add_sheet("Gizli")
    hidden.visibility = 1
    for r in range(300):
        hidden.write(r, 0, "row %d \u00e7" % r)
        hidden.write(r, 1, r * 7)
    wb.save(path)
)PY";
    // The script writes the same workbook twice, once in the 1900 count and once with dates_1904
    // set, so both date systems are compared.
    const QString path = PathOf(QStringLiteral("xlwt.xls")), path1904 = PathOf(QStringLiteral("xlwt1904.xls"));
    const cfiletest::ProcessResult made = cfiletest::RunPython(QString::fromLatin1(script), {path, path1904});
    ASSERT_TRUE(made.finished && made.exitCode == 0) << made.err.toStdString();
    for (const QString &file : {path, path1904}) {
        SCOPED_TRACE(file.toStdString());
        QString why;
        const QJsonObject xlrd = ReadWithXlrd(file, &why);
        ASSERT_FALSE(xlrd.isEmpty()) << why.toStdString();
        // Each file is read into the fixture's workbook, replacing the previous file's contents.
        TXLSReader(workbook).ReadFromFile(file, {}, {});
        ExpectSameAsXlrd(workbook, xlrd);

        TSheet &sheet = workbook.Sheets().Items(0);
        EXPECT_EQ(sheet.Cells().FindCell(0, 4)->Formula(), QStringLiteral("SUM(A1:A2)"));
        EXPECT_TRUE(sheet.Cells().FindCell(4, 1)->FontBold());
        EXPECT_EQ(sheet.Cells().FindCell(0, 2)->ValueAsString(), QStringLiteral("2024-02-29"));
        TRangeRect merged;
        ASSERT_TRUE(sheet.FindMergedRectContainingCellCoord(7, 1, merged));
        EXPECT_EQ(merged, (TRangeRect{6, 7, 0, 2, 0}));
        // Column width 5000 in the file's units, converted by ColumnWidthToChars, must match to
        // within rounding.
        EXPECT_NEAR(sheet.Columns().FindItem(0)->Width(), ColumnWidthToChars(5000), 1e-9);
    }
}

TEST_F(ReaderTest, LibreOfficeWorkbooksReadAsXlrdReadsThem)
{
    CFILE_REQUIRE_PYTHON_MODULE("xlrd");
    const QString plain = PathOf(QStringLiteral("lo.xls")), secret = PathOf(QStringLiteral("lo-secret.xls"));
    QString why;
    // Either workbook failing to be made skips the test with the reason; the second is made with a
    // password.
    if (!cfiletest::MakeLibreOfficeWorkbook(dir.path(), plain, 2000, {}, &why)
        || !cfiletest::MakeLibreOfficeWorkbook(dir.path(), secret, 2000, QStringLiteral("parola"), &why))
        GTEST_SKIP() << why.toStdString();
    const QJsonObject xlrd = ReadWithXlrd(plain, &why);
    ASSERT_FALSE(xlrd.isEmpty()) << why.toStdString();
    TXLSReader(workbook).ReadFromFile(plain, {}, {});
    ExpectSameAsXlrd(workbook, xlrd);

    // The enciphered copy reports protection 10 and, once read with its password, must match the
    // plain copy's xlrd result.
    EXPECT_EQ(TXLSReader::GetFileProtectionMethod(secret), 10);
    TWorkbook decrypted;
    TXLSReader(decrypted).ReadFromFile(secret, QStringLiteral("parola"), {});
    ExpectSameAsXlrd(decrypted, xlrd);
}

} // namespace

// --- what our writer saves, our reader gives back ------------------------------------

namespace {

TEST_F(ReaderTest, WrittenCommentsValidationsPicturesAndLinksReadBack)
{
    const QString picture = PathOf(QStringLiteral("picture.png"));
    const QByteArray pictureBytes = drawingtest::MakePicture("PNG", 24, 12);
    ASSERT_TRUE(cfiletest::WriteFileBytes(picture, pictureBytes));
    // The whole round trip runs twice, once saved plain and once saved under a password.
    const QString password[] = {QString(), QStringLiteral("parola")};
    for (const QString &pw : password) {
        SCOPED_TRACE(pw.isEmpty() ? "plain" : "encrypted");
        TWorkbook source(1);
        TSheet &out = source.Sheets().Items(0);
        out.Cells().Items(0, 0).SetValue(1.0);
        out.Cells().Items(3, 2).SetValue(QStringLiteral("site"));
        out.Cells().Items(3, 2).SetHyperlink(QStringLiteral("https://example.com/yol?a=1"));
        // A comment text with characters beyond Latin-1, so wide text must survive writing and
        // reading.
        out.CellComments().Items(0, 1).Assign(QStringLiteral("Not: ğüş 漢字"), QStringLiteral("Yazar"), QString(), false);
        out.CellComments().Items(5, 3).Assign(QStringLiteral("ikinci"), QStringLiteral("Biri"), QString(), false);
        // An integer between 1 and 10 with input and error titles and messages; the last four
        // arguments are rows 9 to 12 and columns 1 to 2, the rectangle checked below.
        out.CellValidations().AddValidation(cvtIsInteger, cvoBetween, QStringLiteral("1"), QStringLiteral("10"), true,
                                            true, true, cveWarning, QStringLiteral("Giriş"), QStringLiteral("1-10 arası"),
                                            QStringLiteral("Hata"), QStringLiteral("Olmaz"), 9, 12, 1, 2);
        // The picture file anchored at left column 4, top row 1.
        out.Images().Add(picture, 4, 1);
        const QString path = PathOf(QStringLiteral("written.xls"));
        {
            // The writer lives only in this block, so it is gone before the file is read.
            TXLSWriter writer(source, false);
            writer.SaveAsProtected(path, pw);
        }

        TWorkbook back;
        TXLSReader(back).ReadFromFile(path, pw, {});
        ASSERT_EQ(back.Sheets().Count(), 1);
        TSheet &in = back.Sheets().Items(0);
        EXPECT_EQ(in.Cells().Items(3, 2).Hyperlink(), QStringLiteral("https://example.com/yol?a=1"));
        ASSERT_EQ(in.CellComments().Count(), 2);
        for (qsizetype i = 0; i < 2; ++i) {
            const TCellComment &expected = out.CellComments().ItemByIndex(i);
            // Comments are matched by the source's row and column, so the order of the read list
            // does not matter.
            const TCellComment &got = in.CellComments().Items(expected.Row(), expected.Column());
            EXPECT_EQ(got.Text(), expected.Text());
            EXPECT_EQ(got.Author(), expected.Author());
        }
        ASSERT_EQ(in.CellValidations().Count(), 1);
        const TCellValidation &v = in.CellValidations().Items(0);
        EXPECT_EQ(v.ValidationType(), cvtIsInteger);
        EXPECT_EQ(v.ValidationOperation(), cvoBetween);
        EXPECT_EQ(v.ErrorStyle(), cveWarning);
        EXPECT_EQ(v.Expression1(), QStringLiteral("1"));
        EXPECT_EQ(v.Expression2(), QStringLiteral("10"));
        EXPECT_EQ(v.InputTitle(), QStringLiteral("Giriş"));
        EXPECT_EQ(v.InputMessage(), QStringLiteral("1-10 arası"));
        EXPECT_EQ(v.ErrorTitle(), QStringLiteral("Hata"));
        EXPECT_EQ(v.ErrorMessage(), QStringLiteral("Olmaz"));
        EXPECT_TRUE(v.AllowBlank() && v.ShowInputMessage() && v.ShowErrorMessage());
        ASSERT_EQ(v.Rects().RectsCount(), 1);
        EXPECT_EQ(v.Rects().Rects(0), (TRangeRect{9, 12, 1, 2, 0}));
        ASSERT_EQ(in.Images().Count(), 1);
        const TXLSImage &image = in.Images().Items(0);
        EXPECT_EQ(image.LeftColumn(), 4);
        EXPECT_EQ(image.TopRow(), 1);
        EXPECT_EQ(image.ImageType(), xlimgPNG);
        const QString saved = PathOf(QStringLiteral("back.png"));
        // SaveAs without adding an extension, so the bytes land in back.png as named and must
        // equal the original PNG.
        image.SaveAs(saved, false);
        EXPECT_EQ(cfiletest::ReadFileBytes(saved), pictureBytes);
    }
}

TEST_F(ReaderTest, SharedFormulasOfLibreOfficeSurviveOurWriter)
{
    if (cfiletest::FindProgram(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
    QList<QStringList> rows;
    for (int i = 0; i < 6; ++i) // a column of one formula, which Calc saves as a shared formula
        rows << QStringList{QStringLiteral("office:value-type=\"float\" office:value=\"%1\"").arg(i + 1),
                            QStringLiteral("table:formula=\"of:=[.A%1]*2+[.$A$1]\"").arg(i + 1)};
    const QString source = PathOf(QStringLiteral("shared.fods")), xls = PathOf(QStringLiteral("shared.xls"));
    ASSERT_TRUE(cfiletest::WriteFileBytes(source, formulatest::MakeFods({{QStringLiteral("Sheet1"), rows}})));
    QString why;
    // LibreOffice converts the flat ODS into xls; the check after it makes sure the file really
    // holds a SHRFMLA record, since otherwise the shared-formula path would go untested.
    ASSERT_TRUE(formulatest::ConvertWithLibreOffice(dir.path(), {{source, xls}}, &why)) << why.toStdString();
    const std::vector<formulatest::BiffRecord> records = formulatest::ReadWorkbookRecords(xls);
    ASSERT_TRUE(std::any_of(records.begin(), records.end(),
                            [](const formulatest::BiffRecord &r) { return r.num == BIFF_SHRFMLA; }))
        << "Calc wrote no shared formula";

    const QString resaved = PathOf(QStringLiteral("resaved.xls"));
    TXLSReader(workbook).ReadFromFile(xls, {}, {});
    {
        // Calc's file is read and saved again through our writer; both files are then read fresh.
        TXLSWriter writer(workbook, true);
        writer.SaveAs(resaved);
    }
    for (const QString &file : {xls, resaved}) {
        SCOPED_TRACE(file.toStdString());
        TWorkbook read;
        TXLSReader(read).ReadFromFile(file, {}, {});
        for (int i = 0; i < 6; ++i) {
            const TCell *cell = read.Sheets().Items(0).Cells().FindCell(quint16(i), 1);
            ASSERT_NE(cell, nullptr) << "row " << i;
            // Row i holds A(i+1)*2+$A$1 with A(i+1) = i + 1: row 0 gives 1 × 2 + 1 = 3.
            EXPECT_EQ(cell->Formula(), QStringLiteral("A%1*2+$A$1").arg(i + 1)) << "row " << i;
            EXPECT_EQ(cell->Value().toDouble(), (i + 1) * 2 + 1) << "row " << i;
        }
    }
}

// Spans of time in elapsed formats, in workbooks of both date systems made by Calc:
// each shows its total hours, minutes or seconds, read and after our own save.
TEST_F(ReaderTest, ElapsedTimesShowTheirTotals)
{
    if (cfiletest::FindProgram(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
    struct Format
    {
        const char *xml; // the time style's parts
        const char *shown[4]; // for 0, 0.5, 1.5 and 60.5 days
    };
    // Colons between the parts become number:text elements, since the format XML above holds plain
    // colons between tags.
    const QString colon = QStringLiteral("<number:text>:</number:text>");
    const Format formats[] = {
        {"<number:hours/>:<number:minutes number:style=\"long\"/>:<number:seconds number:style=\"long\"/>",
         {"0:00:00", "12:00:00", "36:00:00", "1452:00:00"}},
        {"<number:minutes number:style=\"long\"/>:<number:seconds number:style=\"long\"/>",
         {"0:00", "720:00", "2160:00", "87120:00"}},
        {"<number:seconds number:style=\"long\"/>", {"0", "43200", "129600", "5227200"}},
        {"<number:hours/>:<number:minutes number:style=\"long\"/>", {"0:00", "12:00", "36:00", "1452:00"}},
    };
    // Each value is written as whole hours, int(day × 24): 60.5 days is 1452 hours, shown as
    // 1452:00:00, as 87120 minutes and as 5227200 seconds.
    const double days[] = {0, 0.5, 1.5, 60.5};
    QString styles, rows;
    for (int f = 0; f < int(std::size(formats)); ++f)
        styles += QStringLiteral("<number:time-style style:name=\"N%1\" number:truncate-on-overflow=\"false\">%2"
                                 "</number:time-style><style:style style:name=\"ce%1\" style:family=\"table-cell\" "
                                 "style:data-style-name=\"N%1\"/>")
                      .arg(f)
                      .arg(QString::fromLatin1(formats[f].xml).replace(QStringLiteral(">:<"), u'>' + colon + u'<'));
    for (const double day : days) {
        rows += QStringLiteral("<table:table-row>");
        for (int f = 0; f < int(std::size(formats)); ++f)
            rows += QStringLiteral("<table:table-cell table:style-name=\"ce%1\" office:value-type=\"time\" "
                                   "office:time-value=\"PT%2H0M0S\"/>").arg(f).arg(int(day * 24));
        rows += QStringLiteral("</table:table-row>");
    }
    QList<std::pair<QString, QString>> conversions;
    // Two files, one per null date, 1899-12-30 and 1904-01-01, both converted in one LibreOffice
    // run.
    for (const char *nullDate : {"1899-12-30", "1904-01-01"}) {
        const QString name = QStringLiteral("elapsed%1").arg(conversions.size());
        const QString fods = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
            "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
            "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
            "<office:automatic-styles>%1</office:automatic-styles><office:body><office:spreadsheet>"
            "<table:calculation-settings><table:null-date table:date-value=\"%2\"/></table:calculation-settings>"
            "<table:table table:name=\"S\">%3</table:table></office:spreadsheet></office:body></office:document>")
                                 .arg(styles, QString::fromLatin1(nullDate), rows);
        ASSERT_TRUE(cfiletest::WriteFileBytes(PathOf(name + QStringLiteral(".fods")), fods.toUtf8()));
        conversions.append({PathOf(name + QStringLiteral(".fods")), PathOf(name + QStringLiteral(".xls"))});
    }
    QString why;
    ASSERT_TRUE(formulatest::ConvertWithLibreOffice(dir.path(), conversions, &why)) << why.toStdString();
    for (const auto &conversion : conversions) {
        const QString resaved = conversion.second + QStringLiteral(".resaved.xls");
        {
            TWorkbook read;
            TXLSReader(read).ReadFromFile(conversion.second, {}, {});
            TXLSWriter writer(read, true);
            writer.SaveAs(resaved);
        }
        for (const QString &file : {conversion.second, resaved}) {
            SCOPED_TRACE(file.toStdString());
            TWorkbook read;
            TXLSReader(read).ReadFromFile(file, {}, {});
            for (int d = 0; d < int(std::size(days)); ++d) {
                for (int f = 0; f < int(std::size(formats)); ++f) {
                    const TCell *cell = read.Sheets().Items(0).Cells().FindCell(quint16(d), quint16(f));
                    ASSERT_NE(cell, nullptr);
                    EXPECT_EQ(cell->ValueAsString(), QString::fromLatin1(formats[f].shown[d])) << days[d] << " days";
                    EXPECT_EQ(cell->Value(), QVariant(days[d])) << "a span stays its number of days";
                }
            }
        }
    }
}

} // namespace

namespace {

// A chart sheet between two worksheets: its cached numbers make no cells, the
// reader says it left it out, and a formula on the sheet after it still points
// there (the file counts the chart sheet among its sheets).
TEST_F(ReaderTest, ChartSheetIsLeftOutWithANote)
{
    // A SUPBOOK naming three sheets of this workbook, the chart sheet among them.
    const QByteArray supbook = Bytes({Word(3), QByteArray("\x01\x04", 2)});
    const QByteArray externsheet = Bytes({Word(1), Word(0), Word(2), Word(2)}); // the third sheet, "After"
    // A 3-D reference token through EXTERNSHEET entry 0 to row 0, column 0.
    const QByteArray ref3d = Bytes({QByteArray(1, '\x3A'), Word(0), Word(0), Word(0xC000)});
    // Option 0x0200 on the second BOUNDSHEET marks the chart sheet, whose own substream (BOF kind
    // 0x20) holds a NUMBER at D4 that must make no cell anywhere.
    const Records records{
        Bof(5), BoundSheet("Before"), BoundSheet("Chart1", 0x0200), BoundSheet("After"),
        {0x01AE, supbook}, {0x0017, externsheet}, Eof(),
        Bof(0x10), Cell(0x0006, 0, 0, 0, Bytes({Double(5), Word(2), DWord(0), Word(quint16(ref3d.size())), ref3d})), Eof(),
        Bof(0x20), Number(3, 3, 99), Eof(),
        Bof(0x10), Number(0, 0, 5), Eof(),
    };
    const QString path = PathOf(QStringLiteral("chart.xls"));
    WriteBook(path, records);
    TXLSReader reader(workbook);
    reader.ReadFromFile(path, {}, {});
    // Two worksheets remain; the formula's sheet 2, counted with the chart sheet, still resolves
    // to After, which is now index 1.
    ASSERT_EQ(workbook.Sheets().Count(), 2);
    EXPECT_EQ(workbook.Sheets().Items(1).Name(), QStringLiteral("After"));
    EXPECT_EQ(ValueAt(0, 0, 1), QVariant(5.0)) << "the last substream fills the last worksheet";
    EXPECT_EQ(ValueAt(3, 3, 1), QVariant::fromValue(nullptr)) << "no cell from the chart's cache";
    EXPECT_EQ(workbook.Sheets().Items(0).Cells().FindCell(0, 0)->Formula(), QStringLiteral("After!A1"));
    // Exactly one log line, naming the left-out chart sheet.
    ASSERT_EQ(reader.Log().size(), 1);
    EXPECT_TRUE(reader.Log().first().contains(QStringLiteral("Chart1")));
}

struct StreamDamage
{
    const char *what;
    const char *stream;
    int offset;      // in the stream's directory entry
    quint32 value;   // written there
    // Whether the read must succeed with the side stream left out, or throw ECFileError because
    // the Workbook stream itself is damaged.
    bool workbookReads;
};

// One damaged stream of the file: a side stream is left out with a note in the log
// and the workbook reads; a damaged workbook stream still fails the open.
TEST_F(ReaderTest, DamagedSideStreamIsLeftOutWithANote)
{
    // Offset 120 of a directory entry holds the stream's size and offset 116 its starting sector,
    // so each case writes a size or a start the file cannot satisfy.
    const StreamDamage damages[] = {
        {"side stream larger than the file", "\x05SummaryInformation", 120, 0x7FFFFFF0, true},
        {"side stream starting outside the file", "\x05SummaryInformation", 116, 0x00FFFFFF, true},
        {"small side stream starting outside the mini stream", "Small", 116, 0x00FFFFFF, true},
        {"workbook stream starting outside the file", "Workbook", 116, 0x00FFFFFF, false},
    };
    for (const StreamDamage &damage : damages) {
        SCOPED_TRACE(damage.what);
        const QString path = PathOf(QStringLiteral("side.xls"));
        {
            TCFile file(cfCreateNew, path);
            TBIFFStream biff(file.Root()->AddNewStream("Workbook"));
            for (const BiffRecord &record : Records{Bof(5), BoundSheet("Sheet1"), Eof(), Bof(0x10), Number(0, 0, 42),
                                                    Eof()}) {
                biff.BIFFRecord().SetRecNum(record.num);
                biff.BIFFRecord().Data().SetData(record.body);
                biff.WriteBIFFRecord();
            }
            biff.WriteBIFFRecordFinal();
            const QByteArray big(9000, 'S'); // beyond the mini stream's limit
            file.Root()->AddNewStream("\x05SummaryInformation")->WriteBytes(big.constData(), big.size());
            // Five bytes, small enough to live in the mini stream, unlike SummaryInformation.
            file.Root()->AddNewStream("Small")->WriteBytes("small", 5);
            file.Close();
        }
        QByteArray bytes = cfiletest::ReadFileBytes(path);
        const QByteArray name = bifftest::Utf16(QString::fromLatin1(damage.stream));
        // The entry is found by its UTF-16 name plus a two-byte terminator; damage.offset counts
        // from where the name starts, the entry's first byte.
        const qsizetype entry = bytes.indexOf(name + QByteArray(2, '\0'));
        ASSERT_GE(entry, 0);
        qToLittleEndian(damage.value, bytes.data() + entry + damage.offset);
        ASSERT_TRUE(cfiletest::WriteFileBytes(path, bytes));

        TWorkbook read;
        TXLSReader reader(read);
        if (!damage.workbookReads) {
            // A damaged Workbook stream is not left out: the open fails with the compound-file
            // error.
            EXPECT_THROW(reader.ReadFromFile(path, {}, {}), ECFileError);
            continue;
        }
        reader.ReadFromFile(path, {}, {});
        ASSERT_EQ(read.Sheets().Count(), 1);
        EXPECT_EQ(read.Sheets().Items(0).Cells().FindCell(0, 0)->Value(), QVariant(42.0));
        // The one log line names the damaged stream.
        ASSERT_EQ(reader.Log().size(), 1);
        EXPECT_TRUE(reader.Log().first().contains(QString::fromLatin1(damage.stream))) << reader.Log().first().toStdString();

        QFile device(path); // the same from a stream
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        TWorkbook fromStream;
        TXLSReader streamReader(fromStream);
        // Reading from an open device must give the same cell and the same log as reading the
        // path.
        streamReader.ReadFromStream(&device, {}, {});
        EXPECT_EQ(fromStream.Sheets().Items(0).Cells().FindCell(0, 0)->Value(), QVariant(42.0));
        EXPECT_EQ(streamReader.Log(), reader.Log());
        EXPECT_THROW(TCFile(cfCreateFromFile, path), ECFileError) << "opening strictly still fails";
    }
}

struct PasswordCase
{
    const char *what;
    int protect;       // the PROTECT record's value; -1 for no record
    quint16 password;  // the PASSWORD record's hash; 0 for no record
    // Whether the sheet reads as protected.
    bool protectedSheet;
    quint16 hash;      // the sheet's protection hash once read
    quint16 writtenPassword; // the PASSWORD record written back; 0 for none
};

// A sheet's PROTECT and PASSWORD records: the sheet is protected when PROTECT says
// so, and every PASSWORD record comes back on save, of an unprotected sheet too.
TEST_F(ReaderTest, SheetPasswordRecordsAreKept)
{
    // Hash of the empty password: a protected sheet without a PASSWORD record reads with it and
    // writes it back.
    const quint16 empty = BIFF8PasswordHash(QByteArray());
    const PasswordCase cases[] = {
        {"protected with a password", 1, 0xCC3D, true, 0xCC3D, 0xCC3D},
        {"protected without a password", 1, 0, true, empty, empty},
        {"unprotected, its password kept", 0, 0xCC3D, false, 0, 0xCC3D},
        {"a password record alone", -1, 0xCC3D, false, 0, 0xCC3D},
        {"neither", -1, 0, false, 0, 0},
    };
    for (const PasswordCase &c : cases) {
        SCOPED_TRACE(c.what);
        // PROTECT and PASSWORD come right after the sheet's BOF, ahead of its one cell.
        Records sheetRecords{Bof(0x10)};
        if (c.protect >= 0)
            sheetRecords.push_back({0x0012, Word(quint16(c.protect))});
        if (c.password)
            sheetRecords.push_back({0x0013, Word(c.password)});
        sheetRecords.push_back(Number(0, 0, 1));
        sheetRecords.push_back(Eof());
        Records records{Bof(5), BoundSheet("Sheet1"), Eof()};
        records.insert(records.end(), sheetRecords.begin(), sheetRecords.end());
        TWorkbook read;
        const QString path = PathOf(QStringLiteral("password.xls"));
        WriteBook(path, records);
        TXLSReader(read).ReadFromFile(path, {}, {});
        const TSheet &sheet = read.Sheets().Items(0);
        EXPECT_EQ(sheet.IsProtected(), c.protectedSheet);
        EXPECT_EQ(sheet.ProtectPasswordHash(), c.hash);

        const QString saved = PathOf(QStringLiteral("password-saved.xls"));
        {
            TXLSWriter writer(read, true);
            writer.SaveAs(saved);
        }
        // Counts BOFs in the saved file: the globals' BOF makes index 0, so index 1 is the sheet's
        // substream.
        int sheetIndex = -1;
        QList<quint16> passwords, protects;
        for (const formulatest::BiffRecord &record : formulatest::ReadWorkbookRecords(saved)) {
            if (record.num == 0x0809)
                ++sheetIndex;
            if (sheetIndex == 1 && record.num == 0x0013)
                passwords.append(qFromLittleEndian<quint16>(record.body.constData()));
            if (sheetIndex == 1 && record.num == 0x0012)
                protects.append(qFromLittleEndian<quint16>(record.body.constData()));
        }
        // The saved sheet has exactly the expected PASSWORD record, or none.
        EXPECT_EQ(passwords, c.writtenPassword ? QList<quint16>{c.writtenPassword} : QList<quint16>{});
        EXPECT_EQ(protects.contains(1), c.protectedSheet);
        TWorkbook again;
        TXLSReader(again).ReadFromFile(saved, {}, {});
        EXPECT_EQ(again.Sheets().Items(0).ProtectPasswordHash(), c.hash) << "the second read";
        // An unprotected sheet keeps its password hash apart from ProtectPasswordHash; a protected
        // one has nothing kept.
        EXPECT_EQ(again.Sheets().Items(0).KeptPasswordHash(), c.protectedSheet ? 0 : c.writtenPassword);
    }
}

// The workbook's own PROTECT and PASSWORD records: PROTECT decides; a PASSWORD alone
// protects nothing, so saving it again writes a plain, unenciphered file.
TEST_F(ReaderTest, WorkbookProtectionFollowsItsProtectRecord)
{
    const quint16 empty = BIFF8PasswordHash(QByteArray());
    // The same cases for the workbook's own records in the globals; writtenPassword is 0
    // throughout, as the save is checked through FILEPASS instead.
    const PasswordCase cases[] = {
        {"protected with a password", 1, 0xCC3D, true, 0xCC3D, 0},
        {"protected without a password", 1, 0, true, empty, 0},
        {"unprotected with a password", 0, 0xCC3D, false, 0, 0},
        {"a password record alone", -1, 0xCC3D, false, 0, 0},
        {"neither", -1, 0, false, 0, 0},
    };
    for (const PasswordCase &c : cases) {
        SCOPED_TRACE(c.what);
        Records records{Bof(5)};
        if (c.protect >= 0)
            records.push_back({0x0012, Word(quint16(c.protect))});
        if (c.password)
            records.push_back({0x0013, Word(c.password)});
        for (const BiffRecord &record : Records{BoundSheet("Sheet1"), Eof(), Bof(0x10), Number(0, 0, 1), Eof()})
            records.push_back(record);
        TWorkbook read;
        const QString path = PathOf(QStringLiteral("book-password.xls"));
        WriteBook(path, records);
        TXLSReader(read).ReadFromFile(path, {}, {});
        EXPECT_EQ(read.IsProtected(), c.protectedSheet);
        EXPECT_EQ(read.ProtectPasswordHash(), c.hash);

        const QString saved = PathOf(QStringLiteral("book-password-saved.xls"));
        {
            TXLSWriter writer(read, true);
            writer.SaveAs(saved);
        }
        bool enciphered = false;
        // A FILEPASS (0x002F) anywhere in the saved stream means the writer enciphered it.
        for (const formulatest::BiffRecord &record : formulatest::ReadWorkbookRecords(saved))
            enciphered = enciphered || record.num == 0x002F;
        EXPECT_EQ(enciphered, c.protectedSheet)
            << "only a protected workbook is written enciphered under the default password";
        TWorkbook again;
        TXLSReader(again).ReadFromFile(saved, {}, {});
        EXPECT_EQ(again.ProtectPasswordHash(), c.hash) << "the second read";
    }
}

// Print titles of columns only, and a sheet protected without a password.
TEST_F(ReaderTest, PrintTitleColumnsAloneAndProtectionWithoutPassword)
{
    // A SUPBOOK of one sheet and an EXTERNSHEET entry pointing at sheet 0 on both ends.
    const QByteArray supbook = Bytes({Word(1), QByteArray("\x01\x04", 2)});
    const QByteArray externsheet = Bytes({Word(1), Word(0), Word(0), Word(0)});
    // An area over rows 0 to 65535 and columns 1 to 2: every row, so only the columns repeat on
    // each page.
    const QByteArray area = Bytes({QByteArray(1, '\x3B'), Word(0), Word(0), Word(65535), Word(1), Word(2)});
    // A NAME with options 0x0020, a one-character name and the area as its formula.
    const QByteArray name = Bytes({Word(0x0020), QByteArray(1, '\0'), QByteArray(1, '\1'), Word(quint16(area.size())),
                                   Word(0), Word(1), DWord(0), QByteArray(1, '\0'), QByteArray(1, '\x07'), area});
    // The sheet has PROTECT 1 and no PASSWORD record.
    ReadRecords({Bof(5), BoundSheet("Sheet1"), {0x01AE, supbook}, {0x0017, externsheet}, {0x0018, name}, Eof(),
                 Bof(0x10), {0x0012, Word(1)}, Number(0, 0, 1), Eof()});
    const TPageSetup &setup = workbook.Sheets().Items(0).PageSetup();
    EXPECT_EQ(setup.PrintColumnsOnEachPageFrom(), 1);
    EXPECT_EQ(setup.PrintColumnsOnEachPageTo(), 2);
    EXPECT_EQ(setup.PrintRowsOnEachPageFrom(), -1) << "no rows to repeat";
    EXPECT_TRUE(workbook.Sheets().Items(0).IsProtected());
}

} // namespace

namespace {

// A LABEL of 8-bit characters at (row, column) with XF 0.
BiffRecord Label(quint16 row, quint16 column, const QByteArray &latin1)
{
    return Cell(0x0204, row, column, 0, Bytes({Word(quint16(latin1.size())), QByteArray(1, '\0'), latin1}));
}

// How many records of each number a file's workbook stream holds.
std::map<quint16, int> CountRecords(const QString &path)
{
    std::map<quint16, int> counts;
    for (const BiffRecord &record : formulatest::ReadWorkbookRecords(path))
        ++counts[record.num];
    return counts;
}

// A chart embedded in a sheet brings its own substream (BOF..EOF) inside the
// sheet's, with NUMBER and LABEL records of its data: none of them reaches the
// sheet's cells, the sheet after it still gets its own substream, and a save writes
// the sheet's cells as they were.
TEST_F(ReaderTest, ChartInsideASheetNeverTouchesItsCells)
{
    // Every chart cell lands where the sheet has or checks a cell: A1, A2 and A3 would overwrite
    // the sheet's own values, and B1 and H8 would add cells.
    const Records chart{Bof(0x0020), Number(0, 0, 40091), Label(1, 0, "chart label"), Number(7, 7, 3),
                        {0x1002, QByteArray(16, '\0')}, // a chart record
                        Bof(0x0020), Number(2, 0, 5), Eof(), // nested once more
                        Number(0, 1, 6), Eof()};
    Records records{Bof(5), BoundSheet("Data"), BoundSheet("Next"), Eof(), Bof(0x10),
                    Label(0, 0, "The University of Chicago Graduate School"), Number(1, 0, 2)};
    records.insert(records.end(), chart.begin(), chart.end());
    records.push_back(Number(2, 0, 7)); // after the chart: the sheet's own again
    records.push_back(Eof());
    records.push_back(Bof(0x10));
    records.push_back(Label(0, 0, "Canada Games"));
    records.push_back(Eof());
    const QString path = PathOf(QStringLiteral("embedded.xls"));
    WriteBook(path, records);
    TXLSReader reader(workbook);
    reader.ReadFromFile(path, {}, {});
    ASSERT_EQ(workbook.Sheets().Count(), 2);
    EXPECT_EQ(ValueAt(0, 0), QVariant(QStringLiteral("The University of Chicago Graduate School")));
    EXPECT_EQ(ValueAt(1, 0), QVariant(2.0));
    EXPECT_EQ(ValueAt(2, 0), QVariant(7.0));
    EXPECT_EQ(ValueAt(0, 1), QVariant::fromValue(nullptr)) << "no cell from the chart";
    EXPECT_EQ(ValueAt(7, 7), QVariant::fromValue(nullptr)) << "no cell from the chart";
    // Three cells, A1, A2 and A3, all the sheet's own.
    EXPECT_EQ(workbook.Sheets().Items(0).Cells().Count(), 3);
    EXPECT_EQ(ValueAt(0, 0, 1), QVariant(QStringLiteral("Canada Games")));
    EXPECT_EQ(workbook.Sheets().Items(1).Cells().Count(), 1);
    // One log line, mentioning the chart and the sheet Data it sat in.
    ASSERT_EQ(reader.Log().size(), 1);
    EXPECT_TRUE(reader.Log().first().contains(QStringLiteral("chart"))) << reader.Log().first().toStdString();
    EXPECT_TRUE(reader.Log().first().contains(QStringLiteral("Data"))) << reader.Log().first().toStdString();

    const QString saved = PathOf(QStringLiteral("saved.xls"));
    // Saving and reading again keeps the same three cells and the second sheet's label.
    TXLSWriter(workbook, true).SaveAs(saved);
    TWorkbook again;
    TXLSReader(again).ReadFromFile(saved, {}, {});
    EXPECT_EQ(again.Sheets().Items(0).Cells().FindCell(0, 0)->Value(),
              QVariant(QStringLiteral("The University of Chicago Graduate School")));
    EXPECT_EQ(again.Sheets().Items(0).Cells().Count(), 3);
    EXPECT_EQ(again.Sheets().Items(1).Cells().FindCell(0, 0)->Value(), QVariant(QStringLiteral("Canada Games")));
}

// A drawing the reader cannot follow (its records cut in the middle) leaves that
// sheet's pictures out with a note; the cells and the other sheet's picture stay.
TEST_F(ReaderTest, DrawingCutInTheMiddleIsLeftOutWithANote)
{
    const QString written = PathOf(QStringLiteral("pictures.xls"));
    {
        // Two sheets, each with a value in A1 and one PNG taken from a stream and anchored at
        // column 2, row 2.
        TWorkbook source(2);
        for (int s = 0; s < 2; ++s) {
            TSheet &sheet = source.Sheets().Items(s);
            sheet.Cells().Items(0, 0).SetValue(double(s + 1));
            auto picture = std::make_unique<TEasyStream>(drawingtest::MakePicture("PNG", 8, 6, s + 1));
            sheet.Images().AddItem(TXLSImage::CreateFromStream(std::move(picture), 2, 2, -1, -1));
        }
        TXLSWriter(source, false).SaveAs(written);
    }
    Records records = formulatest::ReadWorkbookRecords(written);
    // the first sheet's first MSODRAWING ends inside its anchor record
    const auto drawing = std::find_if(records.begin(), records.end(), [](const BiffRecord &r) { return r.num == 0x00EC; });
    ASSERT_NE(drawing, records.end());
    qsizetype anchorAt = -1;
    // The loop keeps the last anchor (type 0xF010) found in that record.
    for (const drawingtest::ArtRecord &art : drawingtest::ArtRecords(drawing->body))
        if (art.type == 0xF010)
            anchorAt = art.offset;
    ASSERT_GE(anchorAt, 0);
    // The body now ends 14 bytes after the anchor starts, its eight-byte header and six bytes of
    // body; the length field at offset 4 of that header is set to 6 to agree.
    drawing->body.truncate(anchorAt + 8 + 6);
    qToLittleEndian<quint32>(6, drawing->body.data() + anchorAt + 4);
    const QString cut = PathOf(QStringLiteral("cut.xls"));
    WriteBook(cut, records);

    TXLSReader reader(workbook);
    // The read must not throw; it drops only the first sheet's pictures.
    ASSERT_NO_THROW(reader.ReadFromFile(cut, {}, {}));
    ASSERT_EQ(workbook.Sheets().Count(), 2);
    EXPECT_EQ(ValueAt(0, 0, 0), QVariant(1.0));
    EXPECT_EQ(ValueAt(0, 0, 1), QVariant(2.0));
    EXPECT_EQ(workbook.Sheets().Items(0).Images().Count(), 0) << "the cut drawing is left out";
    EXPECT_EQ(workbook.Sheets().Items(1).Images().Count(), 1) << "the other sheet's picture stays";
    ASSERT_EQ(reader.Log().size(), 1);
    // The one log line names the sheet whose drawing was left out.
    EXPECT_TRUE(reader.Log().first().contains(QStringLiteral("Sheet1"))) << reader.Log().first().toStdString();

    // what was read saves whole
    const QString saved = PathOf(QStringLiteral("saved.xls"));
    TXLSWriter(workbook, true).SaveAs(saved);
    TWorkbook again;
    TXLSReader(again).ReadFromFile(saved, {}, {});
    EXPECT_EQ(again.Sheets().Items(1).Images().Count(), 1);
}

// Names as other programs' imports write them: a user name with a blank after a
// built-in name's prefix, and a hidden one with a blank. They read, make their
// range, and are written back byte for byte.
TEST_F(ReaderTest, BuiltInFilterNameWithItsSuffixReadsAndSavesBack)
{
    const QByteArray supbook = Bytes({Word(1), QByteArray("\x01\x04", 2)});
    const QByteArray externsheet = Bytes({Word(1), Word(0), Word(0), Word(0)});
    const QByteArray area = Bytes({QByteArray(1, '\x3B'), Word(0), Word(0), Word(9), Word(0), Word(3)});
    // NAME body: options, a zero shortcut byte, name length, formula size, the fixed fields, a
    // flag byte 0 for 8-bit characters, the name, then the area A1:D10.
    auto nameBody = [&](quint16 options, const QByteArray &text) {
        return Bytes({Word(options), QByteArray(1, '\0'), QByteArray(1, char(text.size())), Word(quint16(area.size())),
                      Word(0), Word(1), DWord(0), QByteArray(1, '\0'), text, area});
    };
    const QByteArray filter = nameBody(0, "Excel_BuiltIn__FilterDatabase_1 1");
    // Options 0x0001 mark this name hidden.
    const QByteArray hidden = nameBody(0x0001, "_FilterDatabase 1");
    const Records records{Bof(5), BoundSheet("Sheet1"), {0x01AE, supbook}, {0x0017, externsheet}, {0x0018, filter},
                          {0x0018, hidden}, Eof(), Bof(0x10), Number(0, 0, 1), Eof()};
    ASSERT_NO_THROW(ReadRecords(records));
    const TRanges &ranges = workbook.Sheets().Items(0).Ranges();
    // Only the visible name becomes a range.
    ASSERT_EQ(ranges.RangesCount(), 1);
    EXPECT_EQ(ranges.Items(0).Name(), QStringLiteral("Excel_BuiltIn__FilterDatabase_1 1"));
    ASSERT_EQ(ranges.Items(0).RectsCount(), 1);
    EXPECT_EQ(ranges.Items(0).Rects(0).RowTo, 9);
    EXPECT_EQ(ranges.Items(0).Rects(0).ColumnTo, 3);
    // a caller's own name is still checked
    TRange other(&workbook.Sheets().Items(0));
    // Names with blanks are taken only as read from a file; SetName still throws for one.
    EXPECT_THROW(other.SetName(QStringLiteral("My Range")), EXLSError);

    const QString saved = PathOf(QStringLiteral("saved.xls"));
    TXLSWriter(workbook, true).SaveAs(saved);
    QList<QByteArray> names;
    for (const BiffRecord &record : formulatest::ReadWorkbookRecords(saved))
        if (record.num == 0x0018)
            names.append(record.body);
    // Both NAME bodies come back byte for byte and in their order.
    EXPECT_EQ(names, (QList<QByteArray>{filter, hidden}));
    TWorkbook again;
    TXLSReader(again).ReadFromFile(saved, {}, {});
    ASSERT_EQ(again.Sheets().Items(0).Ranges().RangesCount(), 1);
    EXPECT_EQ(again.Sheets().Items(0).Ranges().Items(0).Name(), QStringLiteral("Excel_BuiltIn__FilterDatabase_1 1"));
}

// A merged block whose top-left cell holds text, linked as a whole by one HLINK as
// Excel writes it: its other cells stay empty in the model and in the file written
// from it.
TEST_F(ReaderTest, MergedBlockKeepsItsEmptyCellsOnSave)
{
    const QByteArray merge = Bytes({Word(1), Word(2), Word(6), Word(1), Word(5)}); // B3:F7, 25 cells
    const QByteArray link = Bytes({Word(2), Word(6), Word(1), Word(5),
                                   HyperlinkToRecordData(QStringLiteral("https://example.com/title"), hltURL)});
    // The title is at B3 (row 2, column 1) and a number at A1 outside the block; the loop adds 24
    // blanks, 4 in row 2 after the title and 5 in each of rows 3 to 6.
    Records sheet{Label(2, 1, "Title"), Number(0, 0, 1)};
    for (quint16 row = 2; row <= 6; ++row) // Excel writes the covered cells as blanks of the block's format
        for (quint16 column = row == 2 ? 2 : 1; column <= 5; ++column)
            sheet.push_back(Cell(0x0201, row, column, 1, {}));
    sheet.push_back({0x00E5, merge});
    sheet.push_back({0x01B8, link});
    ReadRecords(Book(PlainAndDateXFs(), sheet)); // XF 1 carries a format: the blanks become cells
    EXPECT_EQ(ValueAt(2, 1), QVariant(QStringLiteral("Title")));
    for (quint16 row = 2; row <= 6; ++row)
        for (quint16 column = 1; column <= 5; ++column)
            if (row != 2 || column != 1)
                EXPECT_FALSE(ValueAt(row, column).isValid() && !ValueAt(row, column).isNull())
                    << "row " << row << " column " << column;

    const QString saved = PathOf(QStringLiteral("saved.xls"));
    TXLSWriter(workbook, true).SaveAs(saved);
    const std::map<quint16, int> counts = CountRecords(saved);
    EXPECT_EQ(counts.count(0x00FD) ? counts.at(0x00FD) : 0, 1) << "one LABELSST: the title";
    // Exactly one MERGEDCELLS, while the HLINK over the 25 cells is split into one record per
    // cell.
    EXPECT_EQ(counts.count(0x00E5) ? counts.at(0x00E5) : 0, 1);
    EXPECT_EQ(counts.count(0x01B8) ? counts.at(0x01B8) : 0, 25) << "one HLINK per linked cell";
    TWorkbook again;
    TXLSReader(again).ReadFromFile(saved, {}, {});
    const TCells &cells = again.Sheets().Items(0).Cells();
    for (qsizetype i = 0; i < cells.Count(); ++i) {
        const TCell &cell = cells.ItemByIndex(i);
        // A1 and the title are the only cells with values; every other cell must read back empty.
        if ((cell.Row() == 2 && cell.Col() == 1) || (cell.Row() == 0 && cell.Col() == 0))
            continue;
        EXPECT_TRUE(cell.Value().isNull() || !cell.Value().isValid())
            << "row " << cell.Row() << " column " << cell.Col() << ": " << cell.Value().toString().toStdString();
    }
    ASSERT_EQ(again.Sheets().Items(0).Ranges().RangesCount(), 1);
    EXPECT_TRUE(again.Sheets().Items(0).Ranges().Items(0).Merged());
}

// Two hyperlinks over ranges: every cell of each range is linked, and a save writes
// one HLINK per linked cell.
TEST_F(ReaderTest, HyperlinksOverRangesAreWrittenOncePerCell)
{
    const QByteArray web = Bytes({Word(0), Word(1), Word(0), Word(1), // A1:B2
                                  HyperlinkToRecordData(QStringLiteral("https://example.com/a"), hltURL)});
    const QByteArray place = Bytes({Word(4), Word(6), Word(2), Word(2), // C5:C7
                                    HyperlinkToRecordData(QStringLiteral("Sheet1!A1"), hltCurrentWorkbook)});
    // Labels sit only in the top-left cells of both ranges; the other five linked cells have no
    // record of their own.
    ReadRecords(Book({}, {Label(0, 0, "site"), Label(4, 2, "back"), {0x01B8, web}, {0x01B8, place}}));
    const QString saved = PathOf(QStringLiteral("saved.xls"));
    TXLSWriter(workbook, true).SaveAs(saved);
    std::map<std::pair<int, int>, QString> links;
    for (const BiffRecord &record : formulatest::ReadWorkbookRecords(saved)) {
        if (record.num != 0x01B8)
            continue;
        const THyperlinkRecord link = RecordDataToHyperlink(record.body);
        EXPECT_EQ(link.FirstRow, link.LastRow);
        EXPECT_EQ(link.FirstColumn, link.LastColumn);
        // A second HLINK for the same cell would make emplace fail.
        EXPECT_TRUE(links.emplace(std::pair<int, int>(link.FirstRow, link.FirstColumn), link.Target).second)
            << "one HLINK per cell";
    }
    const std::map<std::pair<int, int>, QString> expected{
        {{0, 0}, QStringLiteral("https://example.com/a")}, {{0, 1}, QStringLiteral("https://example.com/a")},
        {{1, 0}, QStringLiteral("https://example.com/a")}, {{1, 1}, QStringLiteral("https://example.com/a")},
        {{4, 2}, QStringLiteral("Sheet1!A1")},             {{5, 2}, QStringLiteral("Sheet1!A1")},
        {{6, 2}, QStringLiteral("Sheet1!A1")}};
    // Four cells of A1:B2 plus three of C5:C7: seven single-cell links.
    EXPECT_EQ(links, expected);
    EXPECT_EQ(ValueAt(0, 0), QVariant(QStringLiteral("site")));
    EXPECT_EQ(ValueAt(4, 2), QVariant(QStringLiteral("back")));
    // the linked cells without a value stay without one, and keep the file's look
    for (const auto &[row, column] : {std::pair<quint16, quint16>(0, 1), {1, 0}, {1, 1}, {5, 2}, {6, 2}}) {
        const TCell *cell = workbook.Sheets().Items(0).Cells().FindCell(row, column);
        ASSERT_NE(cell, nullptr);
        EXPECT_FALSE(cell->Value().isValid()) << "row " << row << " column " << column;
        EXPECT_FALSE(cell->FontUnderline()) << "row " << row << " column " << column;
        EXPECT_EQ(cell->Hyperlink().isEmpty(), false);
    }
    // C5 keeps the in-workbook link type and does not turn into a URL.
    EXPECT_EQ(workbook.Sheets().Items(0).Cells().FindCell(4, 2)->HyperlinkType(), hltCurrentWorkbook);
}

struct SerialCase
{
    double serial;
    const char *shown; // with the format yyyy-mm-dd (no separator of the locale's)
};

// Day serials at the edges of the 1900 count, as a date-formatted cell renders them.
TEST_F(ReaderTest, EdgeSerialsRenderAsTheCountSays)
{
    // The 1900 count from both ends: serial 0 is 31 December 1899, 59 and 60 straddle the missing
    // 29 February, and 2958465 is the last day of 9999.
    const SerialCase cases[] = {
        {0, "1899-12-31"},  {1, "1900-01-01"},  {2, "1900-01-02"},  {59, "1900-02-28"},
        {60, "1900-03-01"}, {61, "1900-03-01"}, {62, "1900-03-02"}, {45351, "2024-02-29"},
        {2958465, "9999-12-31"},
    };
    // Format 164 of ten 8-bit characters, used by XF 1; serial i goes to row i of column A.
    const QByteArray format = Bytes({Word(164), Word(10), QByteArray(1, '\0'), "yyyy-mm-dd"});
    Records globals{{0x041E, format}, {0x00E0, QByteArray(20, '\0')}, {0x00E0, Bytes({Word(0), Word(164), QByteArray(16, '\0')})}};
    Records sheet;
    for (size_t i = 0; i < std::size(cases); ++i)
        sheet.push_back(Number(quint16(i), 0, cases[i].serial, 1));
    ReadRecords(Book(globals, sheet));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCell *cell = workbook.Sheets().Items(0).Cells().FindCell(quint16(i), 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->ValueAsString(), QString::fromLatin1(cases[i].shown)) << "serial " << cases[i].serial;
    }
}

// A sheet read for printing only, through compact cells, as tools/xls2txt does it:
// the CSV it gives is the one the sheet's stored cells give.
QByteArray SheetCsv(TWorkbook &workbook, int sheetIndex, const TCompactSheetCells *values)
{
    TSheet &sheet = workbook.Sheets().Items(sheetIndex);
    TRangeRect used;
    // With compact values the used area ends at their last row and column; without them the
    // sheet's used rect decides, and no used rect means an empty CSV.
    if (values && values->Count() > 0) {
        used.RowTo = values->LastRow();
        used.ColumnTo = values->LastColumn();
    } else if (!sheet.GetUsedRect(used)) {
        return {};
    }
    // The area always starts at A1, so both ways print the same leading empty rows and columns.
    used.RowFrom = 0;
    used.ColumnFrom = 0;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TXLSWriterTXT writer(&sheet);
    writer.SetCharset("UTF-8");
    // The compact overload prints from values instead of from the sheet's cells.
    if (values && values->Count() > 0)
        writer.SaveToStream(buffer, txtCSV, used, *values);
    else
        writer.SaveToStream(buffer, txtCSV, used);
    return buffer.data();
}

struct CompactCase
{
    const char *what;
    Records globals;
    Records sheet;
    bool held; // the compact cells keep the sheet's values to the end
    int sheetIndex = 1; // the sheet read into compact cells, of two
};

std::vector<CompactCase> CompactCases()
{
    // Two SST entries, the second holding double quotes for the CSV to carry.
    const Records sst{{0x00FC, Sst({Bytes({Word(3), QByteArray(1, '\0'), "one"}), Bytes({Word(5), QByteArray(1, '\0'), "t\"wo\""})})}};
    Records withDates = PlainAndDateXFs();
    withDates.insert(withDates.end(), sst.begin(), sst.end());
    // One record of each kind, in increasing row and column order: NUMBER, LABEL, empty LABEL,
    // LABELSST, RK with the date XF, MULRK over row 1, BOOLERR true and error, date NUMBERs, and a
    // NUMBER of XF 60.
    const Records everyKind{
        {0x0208, Bytes({Word(0), Word(0), Word(3), Word(0), Word(0), Word(0), Word(0), Word(0x0100)})}, // a ROW first
        Number(0, 0, -2.5), Cell(0x0204, 0, 1, 0, Bytes({Word(3), QByteArray(1, '\0'), "lab"})),
        Cell(0x0204, 0, 2, 0, Word(0)), Cell(0x00FD, 0, 3, 0, DWord(1)), Cell(0x027E, 0, 4, 1, Rk((40000u << 2) | 2)),
        {0x00BD, Bytes({Word(1), Word(0), Word(0), Rk((7u << 2) | 2), Word(1), Rk((45351u << 2) | 2), Word(1)})},
        Cell(0x0205, 1, 3, 0, Bytes({QByteArray(1, '\1'), QByteArray(1, '\0')})),
        Cell(0x0205, 1, 4, 0, Bytes({QByteArray(1, '\x07'), QByteArray(1, '\1')})),
        Number(1, 5, 45351.75, 1), Number(3, 7, 0.999, 1), Number(4, 0, 5, 60)}; // XF 60: past the table
    const QByteArray link = Bytes({Word(4), Word(4), Word(1), Word(1), HyperlinkToRecordData(QStringLiteral("https://example.com/"), hltURL)});
    const QByteArray stringResult = Bytes({QByteArray(6, '\0'), QByteArray("\xFF\xFF", 2)});
    // everyKind with the extra records added at the end, or ahead of the cells when before is
    // true.
    auto with = [&](Records extra, bool before = false) {
        Records all = everyKind;
        all.insert(before ? all.begin() : all.end(), extra.begin(), extra.end());
        return all;
    };
    // held is true when the compact cells keep the values to the end; in the other cases the
    // reader must move them into the sheet partway, and the sheet must then hold what a whole read
    // gives.
    return {
        {"values of every kind in order", withDates, everyKind, true},
        {"a chart nested in the sheet", withDates, with({Bof(0x0020), Number(9, 9, 1), Eof(), Number(5, 0, 2)}), true},
        {"a column format before the cells", withDates,
         with({{0x007D, Bytes({Word(0), Word(3), Word(2000), Word(1), Word(0), Word(0)})}}, true), true},
        {"a ROW of a row still to come", withDates,
         with({{0x0208, Bytes({Word(6), Word(0), Word(3), Word(0), Word(0), Word(0), Word(0x80), Word(1)})}, Number(6, 0, 3)}), true},
        {"a cell before the last one", withDates, with({Number(2, 0, 8)}), false},
        {"the same cell twice", withDates, with({Number(4, 0, 6), Number(4, 0, 7, 1)}), false},
        {"a ROW of a row already read", withDates,
         with({{0x0208, Bytes({Word(1), Word(0), Word(3), Word(0), Word(0), Word(0), Word(0x80), Word(1)})}}), false},
        {"a column format after the cells", withDates,
         with({{0x007D, Bytes({Word(0), Word(3), Word(2000), Word(1), Word(0), Word(0)})}}), false},
        {"a formatted BLANK over a value", withDates, with({Cell(0x0201, 0, 0, 1, {}), Number(7, 1, 1)}), false},
        {"a formula and its STRING", withDates,
         with({Cell(0x0006, 5, 0, 0, Bytes({stringResult, Word(2), DWord(0), Word(3), bifftest::Hex("1E0100")})),
               {0x0207, Bytes({Word(3), QByteArray(1, '\0'), "abc"})}, Number(5, 1, 1)}), false},
        {"merged cells", withDates, with({{0x00E5, Bytes({Word(1), Word(5), Word(5), Word(0), Word(2)})}}), false},
        {"a hyperlink", withDates, with({{0x01B8, link}}), false},
        {"the first sheet", withDates, everyKind, true, 0},
        {"the first sheet with a drawing group in the globals",
         [&] {
             Records globals = withDates;
             globals.push_back({0x00EB, QByteArray(8, '\0')});
             return globals;
         }(),
         everyKind, true, 0},
        {"the first sheet with a cell in the globals",
         [&] {
             Records globals = withDates;
             globals.push_back(Number(7, 1, 9));
             return globals;
         }(),
         everyKind, false, 0},
    };
}

// Reading a sheet into compact cells gives the sheet the CSV, the cells, their
// formats and their order that reading it whole gives, also when the file makes
// the compact cells move into the sheet halfway.
TEST_F(ReaderTest, CompactSheetPrintsAsTheStoredCellsDo)
{
    for (const CompactCase &c : CompactCases()) {
        SCOPED_TRACE(c.what);
        // the values on one sheet, the other with a cell of its own
        Records records{Bof(0x0005), BoundSheet("First"), BoundSheet("Second")};
        records.insert(records.end(), c.globals.begin(), c.globals.end());
        records.push_back(Eof());
        for (int s = 0; s < 2; ++s) {
            records.push_back(Bof(0x0010));
            if (s == c.sheetIndex)
                records.insert(records.end(), c.sheet.begin(), c.sheet.end());
            else
                records.push_back(Number(0, 0, 1));
            records.push_back(Eof());
        }
        const QString path = PathOf(QStringLiteral("compact.xls"));
        WriteBook(path, records);
        // A plain read of the same file gives the reference cells.
        TXLSReader(workbook).ReadFromFile(path, {}, {});
        TWorkbook compactBook;
        TCompactSheetCells values;
        {
            TXLSReader reader(compactBook);
            // Only sheet sheetIndex goes into values; the reader is gone before values is looked
            // at.
            reader.SetCompactSheet(c.sheetIndex, &values);
            reader.ReadFromFile(path, {}, {});
        }
        EXPECT_EQ(values.Count() > 0, c.held);
        const TCells &whole = workbook.Sheets().Items(c.sheetIndex).Cells();
        const TCells &compact = compactBook.Sheets().Items(c.sheetIndex).Cells();
        EXPECT_EQ(compact.Count(), c.held ? 0 : whole.Count()) << "the sheet holds the cells when the compact cells do not";
        if (!c.held) {
            for (qsizetype i = 0; i < std::min(whole.Count(), compact.Count()); ++i) {
                const TCell &a = whole.ItemByIndex(i);
                const TCell &b = compact.ItemByIndex(i);
                // Cells must match in order as well as in position, XF index and value.
                EXPECT_EQ(std::tuple(a.Row(), a.Col(), a.XFTableIndex(), a.Value()),
                          std::tuple(b.Row(), b.Col(), b.XFTableIndex(), b.Value()))
                    << "cell " << i;
            }
        }
        EXPECT_EQ(compactBook.Sheets().Items(1 - c.sheetIndex).Cells().Count(), 1) << "the other sheet is read as ever";
        const QByteArray expected = SheetCsv(workbook, c.sheetIndex, nullptr);
        EXPECT_FALSE(expected.isEmpty());
        // The CSV printed from compact values must equal that of the whole read.
        EXPECT_EQ(SheetCsv(compactBook, c.sheetIndex, &values), expected);
    }
}

} // namespace

// --- records as other writers lay them out ---------------------------------------------

namespace {

// Record numbers for OBJ, TXO, CONTINUE and MSODRAWING.
constexpr quint16 recordObj = 0x005D;
constexpr quint16 recordTxo = 0x01B6;
constexpr quint16 recordContinue = 0x003C;
constexpr quint16 recordDrawing = 0x00EC;

/// Comments at (row, column) with their texts and authors, written by our writer.
Records CommentBook(const QString &path, int count)
{
    TWorkbook source(1);
    TSheet &out = source.Sheets().Items(0);
    out.Cells().Items(0, 0).SetValue(1.0);
    // Comment i goes to row 2i + 1 and column i mod 5: for 12 comments, rows 1 to 23 and columns
    // cycling 0 to 4.
    for (int i = 0; i < count; ++i)
        out.CellComments().Items(quint16(2 * i + 1), quint16(i % 5))
            .Assign(QStringLiteral("Not %1: ğüş").arg(i), QStringLiteral("Yazar %1").arg(i), QString(), false);
    TXLSWriter(source, false).SaveAs(path);
    // The records of the written file, for tests to rearrange and write again.
    return formulatest::ReadWorkbookRecords(path);
}

void ExpectComments(TWorkbook &book, int count)
{
    const TCellComments &comments = book.Sheets().Items(0).CellComments();
    ASSERT_EQ(comments.Count(), count);
    for (int i = 0; i < count; ++i) {
        // Items is non-const, hence the cast; the positions are those CommentBook used.
        const TCellComment &got = const_cast<TCellComments &>(comments).Items(quint16(2 * i + 1), quint16(i % 5));
        EXPECT_EQ(got.Text(), QStringLiteral("Not %1: ğüş").arg(i));
        EXPECT_EQ(got.Author(), QStringLiteral("Yazar %1").arg(i));
    }
}

// Excel puts the drawing data that follows an OBJ, or a TXO with its text and runs, in
// CONTINUE records once a sheet's drawing outgrows one record. Every comment is read,
// and saved again.
TEST_F(ReaderTest, DrawingDataInContinueRecordsKeepsEveryComment)
{
    constexpr int count = 12;
    Records records = CommentBook(PathOf(QStringLiteral("ours.xls")), count);
    int moved = 0;
    // Starts at 3 because each record is compared with up to three before it: an MSODRAWING after
    // an OBJ, or after a TXO and its two CONTINUEs, is renumbered CONTINUE.
    for (size_t i = 3; i < records.size(); ++i) {
        const bool afterObj = records[i - 1].num == recordObj;
        const bool afterText = records[i - 3].num == recordTxo && records[i - 2].num == recordContinue
                               && records[i - 1].num == recordContinue;
        if (records[i].num == recordDrawing && (afterObj || afterText)) {
            records[i].num = recordContinue;
            ++moved;
        }
    }
    // 12 text boxes plus 11 later shapes: 2 × 12 − 1 = 23 records renumbered.
    ASSERT_EQ(moved, 2 * count - 1) << "each comment's text box, and each shape after the first, moved";
    const QString excel = PathOf(QStringLiteral("excel.xls"));
    WriteBook(excel, records);

    TXLSReader reader(workbook);
    ASSERT_NO_THROW(reader.ReadFromFile(excel, {}, {}));
    // No log line: nothing is left out.
    EXPECT_TRUE(reader.Log().isEmpty()) << reader.Log().join(u'\n').toStdString();
    ExpectComments(workbook, count);

    const QString saved = PathOf(QStringLiteral("saved.xls"));
    TXLSWriter(workbook, true).SaveAs(saved);
    TWorkbook again;
    TXLSReader(again).ReadFromFile(saved, {}, {});
    ExpectComments(again, count);
}

// Excel writes anchor offsets beyond a cell's 1024 parts (1473 seen); the comment,
// its text and author stay, its box placed within the cell.
TEST_F(ReaderTest, AnchorOffsetsBeyondTheirRangeKeepTheComment)
{
    Records records = CommentBook(PathOf(QStringLiteral("ours.xls")), 2);
    int patched = 0;
    for (BiffRecord &record : records) {
        if (record.num != recordDrawing)
            continue;
        for (const drawingtest::ArtRecord &art : drawingtest::ArtRecords(record.body))
            if (art.type == 0xF010) {
                // flags, then column from and its offset, row from and its offset ...
                qToLittleEndian<quint16>(1473, record.body.data() + art.offset + 8 + 4);
                // The row offset, four bytes after the column offset written as 1473 above,
                // becomes 300; every anchor gets both.
                qToLittleEndian<quint16>(300, record.body.data() + art.offset + 8 + 8);
                ++patched;
            }
    }
    // One anchor per comment, two in all.
    ASSERT_EQ(patched, 2);
    const QString path = PathOf(QStringLiteral("offsets.xls"));
    WriteBook(path, records);
    TXLSReader reader(workbook);
    reader.ReadFromFile(path, {}, {});
    EXPECT_TRUE(reader.Log().isEmpty()) << reader.Log().join(u'\n').toStdString();
    ExpectComments(workbook, 2);
    const QString saved = PathOf(QStringLiteral("saved.xls"));
    TXLSWriter(workbook, true).SaveAs(saved);
    TWorkbook again;
    TXLSReader(again).ReadFromFile(saved, {}, {});
    ExpectComments(again, 2);
}

// A count of 1, flag 0 and one zero character: the title or message each of the four slots gets.
QByteArray DvText() { return Bytes({Word(1), QByteArray(1, '\0'), QByteArray(1, '\0')}); }

/// A list validation over A1:A10 whose formula is an array constant {"Yes","No"}, its
/// values after the tokens as Gnumeric writes them; cut short by cut bytes.
BiffRecord ArrayListValidation(int cut = 0)
{
    // The formula's eight token bytes; the array values follow them outside the token count.
    const QByteArray tokens = Bytes({QByteArray(1, char(0x60)), QByteArray(7, '\0')});
    const QByteArray values = Bytes({QByteArray(1, '\x01'), Word(0), // two columns, one row
                                     QByteArray(1, '\x02'), Word(3), QByteArray(1, '\0'), "Yes",
                                     QByteArray(1, '\x02'), Word(2), QByteArray(1, '\0'), "No"});
    // Options, four texts, the formula size and its tokens plus values, an empty second formula,
    // then one rectangle: rows 0 to 9, column 0.
    QByteArray body = Bytes({DWord(0x00000103), DvText(), DvText(), DvText(), DvText(),
                             Word(quint16(tokens.size())), Word(0), tokens, values,
                             Word(0), Word(0),
                             Word(1), Word(0), Word(9), Word(0), Word(0)});
    // cut = 12 removes the 10 bytes of the rectangle list and the last two bytes of the second
    // formula's header.
    body.chop(cut);
    return {0x01BE, body};
}

// A validation whose array constant follows its tokens reads with its cells and type
// (the constant itself is no formula of ours and reads as empty); a validation record
// that cannot be read is left out with a note, the workbook opened.
TEST_F(ReaderTest, ValidationsWithArrayConstantsOpenTheWorkbook)
{
    {
        TWorkbook book;
        TXLSReader reader(book);
        const QString path = PathOf(QStringLiteral("array.xls"));
        // An 18-byte record 0x01B2 of zeros comes before the validation; A12 after it checks that
        // reading goes on.
        WriteBook(path, Book({}, {Number(0, 0, 5), {0x01B2, QByteArray(18, '\0')}, ArrayListValidation(),
                                  Number(11, 0, 6)}));
        ASSERT_NO_THROW(reader.ReadFromFile(path, {}, {}));
        ASSERT_EQ(book.Sheets().Items(0).CellValidations().Count(), 1);
        const TCellValidation &v = book.Sheets().Items(0).CellValidations().Items(0);
        EXPECT_EQ(v.ValidationType(), cvtInList);
        ASSERT_EQ(v.Rects().RectsCount(), 1);
        EXPECT_EQ(v.Rects().Rects(0), (TRangeRect{0, 9, 0, 0, 0}));
        EXPECT_TRUE(v.Expression1().isEmpty());
        EXPECT_TRUE(reader.Log().isEmpty()) << reader.Log().join(u'\n').toStdString();
        EXPECT_EQ(book.Sheets().Items(0).Cells().FindCell(11, 0)->Value(), QVariant(6.0));
    }
    {
        TWorkbook book;
        TXLSReader reader(book);
        const QString path = PathOf(QStringLiteral("cut.xls"));
        WriteBook(path, Book({}, {Number(0, 0, 5), ArrayListValidation(12), Number(11, 0, 6)}));
        ASSERT_NO_THROW(reader.ReadFromFile(path, {}, {}));
        // The cut record is dropped whole with one log line, and A12 still reads.
        EXPECT_EQ(book.Sheets().Items(0).CellValidations().Count(), 0);
        ASSERT_EQ(reader.Log().size(), 1);
        EXPECT_TRUE(reader.Log().first().contains(QStringLiteral("validation"))) << reader.Log().first().toStdString();
        EXPECT_EQ(book.Sheets().Items(0).Cells().FindCell(11, 0)->Value(), QVariant(6.0));
    }
}

// Quattro Pro writes an empty header or footer as a bare zero count.
TEST_F(ReaderTest, HeaderAndFooterOfABareZeroCountReadEmpty)
{
    ReadRecords(Book({}, {{0x0014, Word(0)}, {0x0015, Word(0)}, Number(0, 0, 5)}));
    EXPECT_TRUE(workbook.Sheets().Items(0).PageSetup().HeaderText.isEmpty());
    EXPECT_TRUE(workbook.Sheets().Items(0).PageSetup().FooterText.isEmpty());
    EXPECT_EQ(ValueAt(0, 0), QVariant(5.0));
}

// --- a save keeps every value ----------------------------------------------------------

/// Row → value of the NUMBER records of the saved file's first sheet.
std::map<quint16, double> WrittenNumbers(const QString &path)
{
    // Bodies under 14 bytes are skipped; the row is at byte 0 and the double at byte 6, after row,
    // column and XF.
    std::map<quint16, double> numbers;
    for (const BiffRecord &record : formulatest::ReadWorkbookRecords(path))
        if (record.num == 0x0203 && record.body.size() >= 14)
            numbers[qFromLittleEndian<quint16>(record.body.constData())] = qFromLittleEndian<double>(record.body.constData() + 6);
    return numbers;
}

// Serials in a date format read as dates and are saved as the serials they were,
// days before 1900 included; serial 60 (29 February 1900, a day that never was) is
// read as 1 March and saved as 61 (60.5 has no date-time that saves as it: it stays
// a number).
TEST_F(ReaderTest, DaySerialsSurviveReadSaveAndRead)
{
    // Serial s goes to row s + 1000, so row 999 holds -1 and row 1000 holds 0.
    std::vector<double> serials;
    for (int serial = -1000; serial <= 1000; ++serial)
        serials.push_back(serial);
    // Fractions around the edges; 60.5 among them stays a number.
    for (double serial : {-1.25, -0.5, 0.25, 59.5, 60.5, 61.75, 45351.5})
        serials.push_back(serial);
    const QByteArray format = Bytes({Word(164), Word(16), QByteArray(1, '\0'), "yyyy-mm-dd hh:mm"});
    Records globals{{0x041E, format}, {0x00E0, QByteArray(20, '\0')}, {0x00E0, Bytes({Word(0), Word(164), QByteArray(16, '\0')})}};
    Records sheet;
    for (size_t i = 0; i < serials.size(); ++i)
        sheet.push_back(Number(quint16(i), 0, serials[i], 1));
    ReadRecords(Book(globals, sheet));
    EXPECT_EQ(ValueAt(999, 0), QVariant(QDate(1899, 12, 30))) << "serial -1";
    EXPECT_EQ(ValueAt(1000, 0), QVariant(QDate(1899, 12, 31))) << "serial 0";

    const QString saved = PathOf(QStringLiteral("saved.xls"));
    TXLSWriter(workbook, true).SaveAs(saved);
    const std::map<quint16, double> written = WrittenNumbers(saved);
    TWorkbook again;
    TXLSReader(again).ReadFromFile(saved, {}, {});
    for (size_t i = 0; i < serials.size(); ++i) {
        const quint16 row = quint16(i);
        // 60 reads as 1 March and so saves as 61; every other serial saves as itself.
        const double expected = serials[i] == 60 ? 61 : serials[i];
        ASSERT_TRUE(written.count(row)) << "serial " << serials[i];
        EXPECT_EQ(written.at(row), expected) << "serial " << serials[i];
        const TCell *cell = again.Sheets().Items(0).Cells().FindCell(row, 0);
        ASSERT_NE(cell, nullptr) << "serial " << serials[i];
        // The second read must give each cell the value the first read gave.
        EXPECT_EQ(cell->Value(), ValueAt(row, 0)) << "serial " << serials[i];
    }

    // A time of day alone is no day: it is written as its fraction.
    TWorkbook times;
    TSheet &timeSheet = times.Sheets().Add(QStringLiteral("Times"));
    timeSheet.Cells().Items(0, 0).SetValue(QTime(6, 0));
    timeSheet.Cells().Items(1, 0).SetValue(QTime(18, 0));
    timeSheet.Cells().Items(2, 0).SetValue(QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    const QString timesPath = PathOf(QStringLiteral("times.xls"));
    TXLSWriter(times, false).SaveAs(timesPath);
    const std::map<quint16, double> timeSerials = WrittenNumbers(timesPath);
    ASSERT_EQ(timeSerials.size(), 3u);
    // 6:00 is a quarter of a day and 18:00 three quarters.
    EXPECT_EQ(timeSerials.at(0), 0.25);
    EXPECT_EQ(timeSerials.at(1), 0.75);
    EXPECT_EQ(timeSerials.at(2), -0.5) << "noon of the day before serial 0";
}

// --- strings cut short ---------------------------------------------------------------

struct ShortStringCase
{
    const char *what;
    Records globals;
    Records sheet;
    std::function<QString(TWorkbook &)> text; // the string as read
    QString expected;
    // Text the single log line must include, naming where the string was.
    const char *logMentions;
};

// A string whose count runs past its record reads the characters the record holds,
// with a line in the log; the rest of the workbook reads as ever.
TEST_F(ReaderTest, StringsCutShortReadTheCharactersPresent)
{
    // Reads column A's text at the given row, or a marker when no cell was made.
    auto cellText = [](quint16 row) {
        return [row](TWorkbook &book) {
            const TCell *cell = book.Sheets().Items(0).Cells().FindCell(row, 0);
            return cell ? cell->Value().toString() : QStringLiteral("<no cell>");
        };
    };
    // Each count exceeds its bytes: FORMAT 11 for 10 characters, LABEL 900 for 3, HEADER 40 for
    // 13, FOOTER 9 for 5, and a sheet name of 0x50 for 2; the 16-bit FORMAT and LABEL end inside a
    // character.
    const ShortStringCase cases[] = {
        {"FORMAT one character past its body",
         {{0x041E, Bytes({Word(164), Word(11), QByteArray(1, '\0'), "yyyy-mm-dd"})},
          {0x00E0, QByteArray(20, '\0')},
          {0x00E0, Bytes({Word(0), Word(164), QByteArray(16, '\0')})}},
         {Number(5, 0, 45351, 1)},
         [](TWorkbook &book) { return book.Sheets().Items(0).Cells().FindCell(5, 0)->ValueAsString(); },
         QStringLiteral("2024-02-29"), "number format 164"},
        {"FORMAT of 16-bit characters ending inside one",
         {{0x041E, Bytes({Word(165), Word(4), QByteArray(1, '\1'), bifftest::Utf16(QStringLiteral("0.0")), QByteArray(1, '0')})}},
         {},
         [](TWorkbook &book) {
             const TFormatStrings &formats = book.FormatStrings();
             return formats.GetFormat(formats.IndexOfIfmt(165)).FormatString;
         },
         QStringLiteral("0.0"), "number format 165"},
        {"FORMAT with no option byte", {{0x041E, Bytes({Word(166), Word(3)})}}, {},
         [](TWorkbook &book) {
             const TFormatStrings &formats = book.FormatStrings();
             return formats.IndexOfIfmt(166) < 0 ? QStringLiteral("<none>") : formats.GetFormat(formats.IndexOfIfmt(166)).FormatString;
         },
         QString(), "number format 166"},
        {"LABEL count past the record", {}, {Cell(0x0204, 0, 0, 0, Bytes({Word(900), QByteArray(1, '\0'), "abc"}))},
         cellText(0), QStringLiteral("abc"), "row 1, column 1"},
        {"LABEL of 16-bit characters with half a character", {},
         {Cell(0x0204, 2, 0, 0, Bytes({Word(3), QByteArray(1, '\1'), bifftest::Utf16(QStringLiteral("\u0130\u015f")), QByteArray(1, 'c')}))},
         cellText(2), QStringLiteral("\u0130\u015f"), "row 3, column 1"},
        {"HEADER count past the record", {}, {{0x0014, Bytes({Word(40), QByteArray(1, '\0'), "&LSol&CMerkez"})}},
         [](TWorkbook &book) { return book.Sheets().Items(0).PageSetup().HeaderTextLeft + u'|' + book.Sheets().Items(0).PageSetup().HeaderText; },
         QStringLiteral("Sol|Merkez"), "header of sheet \"Sheet1\""},
        {"FOOTER count past the record", {}, {{0x0015, Bytes({Word(9), QByteArray(1, '\0'), "Sayfa"})}},
         [](TWorkbook &book) { return book.Sheets().Items(0).PageSetup().FooterText; }, QStringLiteral("Sayfa"),
         "footer of sheet \"Sheet1\""},
        {"BOUNDSHEET name longer than the record",
         {{0x0085, Bytes({DWord(0), Word(0), QByteArray(1, '\x50'), QByteArray(1, '\0'), "ab"})}},
         {},
         [](TWorkbook &book) { return book.Sheets().Count() == 2 ? book.Sheets().Items(0).Name() : QStringLiteral("<sheets>"); },
         QStringLiteral("ab"), "name of sheet 1"},
    };
    for (const ShortStringCase &c : cases) {
        SCOPED_TRACE(c.what);
        Records sheet = c.sheet;
        // H8 after the string shows the records after it are still read.
        sheet.push_back(Number(7, 7, 42));
        const QString path = PathOf(QStringLiteral("short.xls"));
        WriteBook(path, Book(c.globals, sheet));
        TWorkbook book;
        TXLSReader reader(book);
        ASSERT_NO_THROW(reader.ReadFromFile(path, {}, {}));
        EXPECT_EQ(c.text(book), c.expected);
        ASSERT_NE(book.Sheets().Items(0).Cells().FindCell(7, 7), nullptr) << "the records after the string read";
        EXPECT_EQ(book.Sheets().Items(0).Cells().FindCell(7, 7)->Value(), QVariant(42.0));
        // One log line per file, with the place and the words cut short.
        ASSERT_EQ(reader.Log().size(), 1);
        EXPECT_TRUE(reader.Log().first().contains(QString::fromUtf8(c.logMentions))) << reader.Log().first().toStdString();
        EXPECT_TRUE(reader.Log().first().contains(QStringLiteral("cut short"))) << reader.Log().first().toStdString();
    }
}

// --- records that end too early ------------------------------------------------------

struct EarlyEndCase
{
    const char *what;
    QByteArray stream; // the "Workbook" stream as it stands
    std::vector<std::pair<int, double>> values; // sheet index, value of A1
};

// Writes each record as number, length and body with no splitting, so a length can be made to
// disagree with its body.
QByteArray RecordBytes(const Records &records)
{
    QByteArray bytes;
    for (const BiffRecord &record : records)
        bytes += Bytes({Word(record.num), Word(quint16(record.body.size())), record.body});
    return bytes;
}

// Records that end before the globals' EOF leave no sheet read: the open fails as
// other damaged files do. A stream that ends inside a sheet keeps what was read, each
// sheet's cells on their own sheet.
TEST_F(ReaderTest, StreamEndingBeforeItsSheetsIsAnError)
{
    // A FONT body of 21 bytes: seven words, length 5, a flag byte and Arial.
    const QByteArray font = Bytes({Word(200), Word(0), Word(0x7FFF), Word(400), Word(0), Word(0), Word(0), QByteArray(1, '\5'), QByteArray(1, '\0'), "Arial"});
    const QByteArray globalsStart = RecordBytes({Bof(0x0005), {0x0031, font}});
    // The FONT header claims 178 bytes though 21 follow and only 64 more are in the stream, so it
    // runs past the end, taking every record after it.
    QByteArray fontTooLong = RecordBytes({Bof(0x0005)}) + Bytes({Word(0x0031), Word(178), font})
                             + RecordBytes({BoundSheet("Sheet1"), Eof(), Bof(0x0010), Number(0, 0, 1), Eof()});
    // Globals and one whole sheet, then a second sheet with no EOF.
    const QByteArray twoSheets = RecordBytes({Bof(0x0005), BoundSheet("Bir"), BoundSheet("Iki"), Eof(), Bof(0x0010), Number(0, 0, 1), Eof(),
                                              Bof(0x0010), Number(0, 0, 2), Number(1, 0, 3)});
    const EarlyEndCase cases[] = {
        {"an empty stream", {}, {}},
        {"globals without their EOF", globalsStart + RecordBytes({BoundSheet("Sheet1")}), {}},
        {"a FONT length running past the sheets", fontTooLong, {}},
        {"the stream ending inside the second sheet", twoSheets, {{0, 1.0}, {1, 2.0}}},
        {"the stream ending inside a record of the second sheet", twoSheets + bifftest::Hex("0302140000"), {{0, 1.0}, {1, 2.0}}},
    };
    for (const EarlyEndCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = PathOf(QStringLiteral("early.xls"));
        // The same path serves each case, so it is removed first and every case starts without a
        // file.
        QFile::remove(path);
        {
            TCFile file(cfCreateNew, path);
            TCFileStream *stream = file.Root()->AddNewStream("Workbook");
            if (!c.stream.isEmpty())
                stream->WriteBytes(c.stream.constData(), c.stream.size());
            file.Close();
        }
        TXLSFile xls;
        if (c.values.empty()) {
            try {
                // EXLSError is caught first so a failure of that type counts as wrong; only
                // another runtime_error with this message passes.
                xls.OpenFile(path);
                ADD_FAILURE() << "read as a workbook of " << xls.Workbook().Sheets().Count() << " sheets";
            } catch (const EXLSError &e) {
                ADD_FAILURE() << "an EXLSError: " << e.what();
            } catch (const std::runtime_error &e) {
                EXPECT_STREQ(e.what(), "Error: the workbook stream ends before its sheets.");
            }
            // A failed open leaves DataFromFile false.
            EXPECT_FALSE(xls.DataFromFile());
            continue;
        }
        ASSERT_NO_THROW(xls.OpenFile(path));
        EXPECT_TRUE(xls.DataFromFile());
        ASSERT_EQ(xls.Workbook().Sheets().Count(), 2);
        for (const auto &[sheetIndex, value] : c.values) {
            const TCell *cell = xls.Workbook().Sheets().Items(sheetIndex).Cells().FindCell(0, 0);
            ASSERT_NE(cell, nullptr) << "sheet " << sheetIndex;
            EXPECT_EQ(cell->Value(), QVariant(value)) << "sheet " << sheetIndex;
        }
    }
}

// --- custom views ---------------------------------------------------------------------

// A custom view keeps a page setup of its own between USERSVIEWBEGIN and
// USERSVIEWEND: the sheet's header, footer, setup, margins and centring stay the
// sheet's, through a save too.
TEST_F(ReaderTest, CustomViewPageSetupLeavesTheSheetsOwn)
{
    // A header or footer record of 8-bit characters.
    auto text = [](quint16 num, const QByteArray &latin1) {
        return BiffRecord{num, Bytes({Word(quint16(latin1.size())), QByteArray(1, '\0'), latin1})};
    };
    // A SETUP record with scale as its second word and the header and footer margins as its two
    // doubles.
    auto setup = [](quint16 scale, double margin) {
        return BiffRecord{0x00A1, Bytes({Word(9), Word(scale), Word(1), Word(1), Word(1), Word(0x0082), Word(600), Word(600),
                                         Double(margin), Double(margin), Word(1)})};
    };
    // The four margin records, 0x0026 to 0x0029, all set to value.
    auto margins = [](double value) {
        return Records{{0x0026, Double(value)}, {0x0027, Double(value)}, {0x0028, Double(value)}, {0x0029, Double(value)}};
    };
    // The sheet's own settings: left header, scale 80, header margin 0.3, margins 0.75, centred
    // horizontally only.
    Records sheet{text(0x0014, "&LBa\xFEl\xFDk"), setup(80, 0.3)};
    for (const BiffRecord &r : margins(0.75))
        sheet.push_back(r);
    sheet.push_back({0x0083, Word(1)});
    sheet.push_back({0x0084, Word(0)});
    sheet.push_back(Number(0, 0, 1));
    sheet.push_back({0x01AA, QByteArray(64, '\0')}); // USERSVIEWBEGIN
    // Inside the view: a centred header, a footer, scale 50, margin 1.5, the opposite centring and
    // margins of 2.5, none of which may reach the sheet.
    for (const BiffRecord &r : Records{text(0x0014, "&CG\xF6r\xFCn\xFCm"), text(0x0015, "&L&D  &F&C&F"), setup(50, 1.5),
                                       {0x0083, Word(0)}, {0x0084, Word(1)}})
        sheet.push_back(r);
    for (const BiffRecord &r : margins(2.5))
        sheet.push_back(r);
    sheet.push_back({0x01AB, Word(0)}); // USERSVIEWEND
    sheet.push_back(text(0x0015, "&L&G&C&F")); // after the view: the sheet's own again
    ReadRecords(Book({}, sheet));

    const QString saved = PathOf(QStringLiteral("saved.xls"));
    TXLSWriter(workbook, true).SaveAs(saved);
    TWorkbook again;
    TXLSReader(again).ReadFromFile(saved, {}, {});
    for (TWorkbook *book : {&workbook, &again}) {
        SCOPED_TRACE(book == &workbook ? "as read" : "saved and read back");
        const TPageSetup &page = book->Sheets().Items(0).PageSetup();
        EXPECT_EQ(page.HeaderTextLeft, QString::fromLatin1("Ba\xFEl\xFDk"));
        // The view's centred header must not fill the sheet's empty middle section.
        EXPECT_EQ(page.HeaderText, QString());
        EXPECT_EQ(page.FooterTextLeft, QStringLiteral("&G"));
        EXPECT_EQ(page.FooterText, QStringLiteral("&F"));
        EXPECT_EQ(page.Scale, 80);
        EXPECT_EQ(page.HeaderMargin, 0.3);
        for (double margin : {page.LeftMargin, page.RightMargin, page.TopMargin, page.BottomMargin})
            EXPECT_EQ(margin, 0.75);
        EXPECT_TRUE(page.CenterHorizontally);
        EXPECT_FALSE(page.CenterVertically);
    }
}

// --- names the writer writes back -----------------------------------------------------

// A NAME body shorter than its fixed part is no NAME others can read: it is not
// written back as it came, and the names after it keep their positions, which the
// formulas count.
TEST_F(ReaderTest, NameShorterThanItsFixedPartIsNotWrittenBackRaw)
{
    const QByteArray formula = Bytes({QByteArray(1, '\x3B'), Word(0), Word(0), Word(0), Word(0), Word(0)}); // Sheet1!$A$1
    const QByteArray total = Bytes({Word(0), QByteArray(1, '\0'), QByteArray(1, '\5'), Word(quint16(formula.size())), Word(0), Word(0),
                                    DWord(0), QByteArray(1, '\0'), "Total", formula});
    const Records globals{{0x01AE, Bytes({Word(1), Word(0x0401)})},               // SUPBOOK of this workbook
                          {0x0017, Bytes({Word(1), Word(0), Word(0), Word(0)})}, // EXTERNSHEET
                          {0x0018, Bytes({Word(2), QByteArray(1, '\0'), QByteArray(1, '\5'), Word(7), Word(0)})}, // 8 bytes
                          {0x0018, QByteArray(10, '\0')},
                          {0x0018, total}};
    const Records sheet{Number(0, 0, 7),
                        Cell(0x0006, 1, 0, 0, Bytes({Double(7), Word(0), DWord(0), Word(5), QByteArray(1, '\x23'), Word(3), Word(0)}))};
    // Three NAME records: 8 bytes and 10 bytes, both shorter than the 14-byte fixed part, then
    // Total; the formula at A2 names the third by position.
    ReadRecords(Book(globals, sheet));
    const TCell *cell = workbook.Sheets().Items(0).Cells().FindCell(1, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Formula(), QStringLiteral("Total"));

    const QString saved = PathOf(QStringLiteral("saved.xls"));
    TXLSWriter(workbook, true).SaveAs(saved);
    std::vector<QByteArray> names;
    for (const BiffRecord &record : formulatest::ReadWorkbookRecords(saved))
        if (record.num == 0x0018)
            names.push_back(record.body);
    // Three names are still written, so Total stays third for the formula.
    ASSERT_EQ(names.size(), 3u);
    for (const QByteArray &body : names) {
        ASSERT_GE(body.size(), 14);
        const int length = quint8(body[3]);
        const int formulaSize = qFromLittleEndian<quint16>(body.constData() + 4);
        // A readable NAME body is 14 fixed bytes, a flag byte, the name at 1 or 2 bytes per
        // character and the formula: Total gives 14 + 1 + 5 + 11 = 31.
        EXPECT_EQ(body.size(), 14 + 1 + length * ((body[14] & 1) ? 2 : 1) + formulaSize) << body.toHex().toStdString();
    }
    EXPECT_EQ(names[2], total) << "the third name stays the third";

    TWorkbook again;
    TXLSReader(again).ReadFromFile(saved, {}, {});
    EXPECT_EQ(again.Sheets().Items(0).Cells().FindCell(1, 0)->Formula(), QStringLiteral("Total"));
    EXPECT_EQ(again.Sheets().Items(0).Cells().FindCell(1, 0)->Value(), QVariant(7.0));

    QString why;
    const QJsonObject xlrd = ReadWithXlrd(saved, &why);
    // Without xlrd the last check is skipped; any other xlrd failure fails it.
    if (xlrd.isEmpty() && why.contains(QLatin1String("No module named")))
        GTEST_SKIP() << "xlrd is not installed";
    EXPECT_FALSE(xlrd.isEmpty()) << "xlrd reads the saved file: " << why.toStdString();
}

} // namespace
