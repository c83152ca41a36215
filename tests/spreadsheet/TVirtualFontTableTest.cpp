/*
 * Tests the font side of the sheet model. TVirtualFontTable keeps a list of TFontData whose first
 * entry is a default font and lends a buffer filled from an entry by LoadFontToBuffer;
 * SaveChangedBuffer then returns the index of a matching entry or appends a new one. Fonts are
 * compared by Key. FontDataToRecord and RecordToFontData turn a font into record bytes and back;
 * they are checked field by field, round-tripped, and run on a workbook written by a Python
 * library. MeasureText is checked against a fixed measurer at two screen resolutions.
 */
#include "BiffTestBytes.h"
#include "SheetModelTestSupport.h"
#include "TVirtualFontTable.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace bifftest;
using namespace sheettest;

namespace {

TEST(TVirtualFontTable, InternsChangedFonts)
{
    TVirtualFontTable fonts;
    ASSERT_EQ(fonts.Count(), 1);
    EXPECT_EQ(fonts.Items(0).NameText(), QStringLiteral("Arial"));
    EXPECT_EQ(int(fonts.Items(0).Height), 10);
    EXPECT_EQ(fonts.Items(0).ColorIndex, 57);

    // Loading fills the buffer, and saving it unchanged finds entry 0 again, so nothing is added.
    fonts.LoadFontToBuffer(0);
    EXPECT_EQ(fonts.SaveChangedBuffer(), 0); // unchanged
    // LoadFontToBuffer returns the buffer itself, so a field set on it is seen by the next save:
    // bold Arial matches no entry and becomes entry 1.
    fonts.LoadFontToBuffer(0)->Bold = true;
    EXPECT_EQ(fonts.SaveChangedBuffer(), 1);
    // Loading entry 1 and clearing bold gives the default font back, so the search finds entry 0
    // first.
    fonts.LoadFontToBuffer(1)->Bold = false;
    EXPECT_EQ(fonts.SaveChangedBuffer(), 0); // back to the default entry
    fonts.LoadFontToBuffer(0)->Bold = true;
    EXPECT_EQ(fonts.SaveChangedBuffer(), 1); // found, not added again
    EXPECT_EQ(fonts.Count(), 2);

    // Entry 0 is loaded afresh, so bold is off and the only change is the lowercase name.
    fonts.LoadFontToBuffer(0)->SetName(QStringLiteral("arial"));
    EXPECT_EQ(fonts.SaveChangedBuffer(), 2); // names are compared case-sensitively
    fonts.LoadFontToBuffer(0);
    // The duplicates variant appends without searching, so an unchanged copy of entry 0 becomes
    // entry 3 with the same Key.
    EXPECT_EQ(fonts.SaveChangedBufferWithDuplicates(), 3);
    EXPECT_EQ(fonts.Items(3).Key(), fonts.Items(0).Key());
    // Valid indexes run from 0 to Count-1, so both 4 and -1 throw EListError.
    EXPECT_THROW(fonts.LoadFontToBuffer(4), EListError);
    EXPECT_THROW(fonts.Items(-1), EListError);
}

TEST(TVirtualFontTable, ClearEmptiesEverything)
{
    TVirtualFontTable fonts;
    // Clear removes even the default entry, so index 0 can no longer be loaded.
    fonts.Clear();
    EXPECT_EQ(fonts.Count(), 0);
    EXPECT_THROW(fonts.LoadFontToBuffer(0), EListError);
    // ClearBuffer resets the buffer to the default font without reading the table; saving it then
    // adds it as the only entry, index 0.
    PFontData buffer = fonts.ClearBuffer();
    EXPECT_EQ(buffer->NameText(), QStringLiteral("Arial"));
    EXPECT_EQ(fonts.SaveChangedBuffer(), 0);
    EXPECT_EQ(fonts.Count(), 1);
}

TEST(TFontData, NameAreaIsZeroFilled)
{
    TFontData font;
    // A shorter name after a longer one must give the same Key as a fresh default font, so the
    // name area past the new name has to be zeroed.
    font.SetName(QStringLiteral("Times New Roman"));
    font.SetName(QStringLiteral("Arial"));
    EXPECT_EQ(font.Key(), TFontData().Key()); // no trace of the longer name
    // A 150-character name is cut to 99 characters.
    font.SetName(QString(150, u'x'));
    EXPECT_EQ(font.NameText().size(), 99);
    // A name is never cut between the halves of a surrogate pair.
    font.SetName(QString(98, u'x') + QString::fromUcs4(U"\U0001F600"));
    // 98 x's plus a two-unit UTF-16 pair make 100 units; cutting at 99 would split the pair, so
    // the pair is dropped whole.
    EXPECT_EQ(font.NameText(), QString(98, u'x'));
    // FromKey on a five-byte array gives a font with the default Key.
    EXPECT_EQ(TFontData::FromKey(QByteArray("short")).Key(), TFontData().Key());
}

TEST(FontRecords, WrittenFieldByField)
{
    TFontData font;
    font.Italic = true;
    font.StrikeOut = true;
    font.Bold = true;
    font.ColorIndex = 3;
    font.Height = 12;
    font.SSStyle = xlFontSSSub;
    font.UnderlineStyle = xlFontUnderlineDoubleAcc;
    font.Underline = true;
    font.SetName(QStringLiteral("Tahoma"));
    // Height goes out in twentieths of a point, so 12 points is 240; bold is written as weight
    // 700, and the name ends the record as UTF-16 text.
    const QByteArray expected = Word(240) + Word(0x0A) + Word(10) + Word(700) + Word(2) + Hex("22000100") + Hex("0601")
        + Utf16(QStringLiteral("Tahoma"));
    EXPECT_EQ(FontDataToRecord(font).toHex(), expected.toHex());
}

TEST(FontRecords, UnderlineByte)
{
    const struct
    {
        bool underline;
        TXLFontUnderlineStyle style;
        char byte;
    } cases[] = {
        {false, xlFontUnderlineNone, 0x00},     {true, xlFontUnderlineNone, 0x01},
        {true, xlFontUnderlineSingle, 0x01},    {true, xlFontUnderlineDouble, 0x02},
        {true, xlFontUnderlineSingleAcc, 0x21}, {true, xlFontUnderlineDoubleAcc, 0x22},
    };
    for (const auto &c : cases) {
        TFontData font;
        font.Underline = c.underline;
        font.UnderlineStyle = c.style;
        // Byte 10 holds the underline. With Underline false it is 0 whatever the style, and a true
        // flag with style None still writes the single value.
        EXPECT_EQ(FontDataToRecord(font).at(10), c.byte) << int(c.style);
    }
}

// Lays out a record body in the order the reader expects. For a wide name the length byte is half
// the byte count, so the 14 bytes of Utf16("Çalışma") write 7.
QByteArray FontBody(quint16 height, quint16 options, quint16 color, quint16 weight, quint16 escapement,
                    quint8 underline, const QByteArray &name, bool wide)
{
    QByteArray body = Word(height) + Word(options) + Word(color) + Word(weight) + Word(escapement);
    body += char(underline);
    body += Hex("000100");
    body += char(wide ? name.size() / 2 : name.size());
    body += char(wide ? 1 : 0);
    return body + name;
}

TEST(FontRecords, ReadFieldByField)
{
    // Heights round half to even (9.5 and 10.5 both give 10, 11.5 gives 12), and weight 800 does
    // not count as bold. File colours read 7 lower (8 reads 1, 12 reads 5, 64 reads 57), while
    // 0x7FFF reads 1.
    const struct
    {
        QByteArray body;
        quint16 height;
        bool bold, italic, strikeOut, underline;
        TXLFontUnderlineStyle style;
        TXLFontSSStyle script;
        TXLColorIndex color;
        QString name;
        const char *what;
    } cases[] = {
        {FontBody(200, 0, 8, 400, 0, 0, "Arial", false), 10, false, false, false, false, xlFontUnderlineNone,
         xlFontSSNone, 1, QStringLiteral("Arial"), "plain, 8-bit name"},
        {FontBody(190, 2, 64, 700, 1, 0x01, Utf16(QStringLiteral("Çalışma")), true), 10, true, true, false, true,
         xlFontUnderlineSingle, xlFontSSSuper, 57, QStringLiteral("Çalışma"), "9.5 points round to 10, UTF-16 name"},
        {FontBody(210, 8, 0x7FFF, 800, 2, 0x22, "Courier", false), 10, false, false, true, true,
         xlFontUnderlineDoubleAcc, xlFontSSSub, 1, QStringLiteral("Courier"),
         "10.5 points round to 10; weight 800 is not bold; automatic colour reads 1"},
        {FontBody(230, 0, 12, 400, 0, 0x02, "\xC7", false), 12, false, false, false, true, xlFontUnderlineDouble,
         xlFontSSNone, 5, QStringLiteral("\u00C7"), "11.5 points round to 12; bytes widen as Latin-1"},
        {Word(200), 10, false, false, false, false, xlFontUnderlineNone, xlFontSSNone, 1, QStringLiteral("Arial"),
         "a short body keeps the defaults"},
    };
    for (const auto &c : cases) {
        const TFontData font = RecordToFontData(c.body);
        EXPECT_EQ(int(font.Height), c.height) << c.what;
        EXPECT_EQ(font.Bold, c.bold) << c.what;
        EXPECT_EQ(font.Italic, c.italic) << c.what;
        EXPECT_EQ(font.StrikeOut, c.strikeOut) << c.what;
        EXPECT_EQ(font.Underline, c.underline) << c.what;
        EXPECT_EQ(font.UnderlineStyle, c.style) << c.what;
        EXPECT_EQ(font.SSStyle, c.script) << c.what;
        EXPECT_EQ(font.ColorIndex, c.color) << c.what;
        EXPECT_EQ(font.NameText(), c.name) << c.what;
    }
}

TEST(FontRecords, RoundTrip)
{
    TFontData font;
    font.Bold = true;
    font.Underline = true;
    font.UnderlineStyle = xlFontUnderlineSingleAcc;
    font.SSStyle = xlFontSSSuper;
    font.ColorIndex = 10;
    font.Height = 14;
    font.SetName(QStringLiteral("Segoe UI Ğ"));
    // Writing then reading must give back an equal Key, covering accented underline, superscript,
    // colour, height and a name outside Latin-1.
    EXPECT_EQ(RecordToFontData(FontDataToRecord(font)).Key(), font.Key());
}

TEST(FontRecords, ReadsWhatXlwtWrites)
{
    CFILE_REQUIRE_PYTHON_MODULE("xlwt");
    CFILE_REQUIRE_PYTHON_MODULE("olefile");
    QTemporaryDir dir;
    QString why;
    // A Python script writes the workbook to a temporary file, and the records of the type given
    // are returned; why holds the reason shown when too few come back.
    const QList<QByteArray> records = XlwtWorkbookRecords(QStringLiteral(R"PY(
import sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet("S")
styles = [
    "font: name Verdana, height 240, bold on, italic on, colour red",
    "font: name Courier New, height 180, struck_out on, underline single, escapement subscript",
    "font: name Tahoma, height 200, underline double, colour blue, escapement superscript",
]
for r, s in enumerate(styles):
    ws.write(r, 0, r, xlwt.easyxf(s))
wb.save(sys.argv[1])
)PY"),
                                                          dir.filePath(QStringLiteral("fonts.xls")), 0x0031, &why);
    ASSERT_GE(records.size(), 3) << why.toStdString();

    // xlwt writes the styles' fonts after its default ones, in order of first use.
    const TFontData verdana = RecordToFontData(records.at(records.size() - 3));
    EXPECT_EQ(verdana.NameText(), QStringLiteral("Verdana"));
    // Height 240 in the script reads as 12 points, and 180 as 9.
    EXPECT_EQ(int(verdana.Height), 12);
    EXPECT_TRUE(verdana.Bold);
    EXPECT_TRUE(verdana.Italic);
    EXPECT_EQ(verdana.ColorIndex, 3); // red, file colour 10

    const TFontData courier = RecordToFontData(records.at(records.size() - 2));
    EXPECT_EQ(courier.NameText(), QStringLiteral("Courier New"));
    EXPECT_EQ(int(courier.Height), 9);
    EXPECT_TRUE(courier.StrikeOut);
    EXPECT_TRUE(courier.Underline);
    EXPECT_EQ(courier.UnderlineStyle, xlFontUnderlineSingle);
    EXPECT_EQ(courier.SSStyle, xlFontSSSub);
    EXPECT_FALSE(courier.Bold);

    const TFontData tahoma = RecordToFontData(records.at(records.size() - 1));
    EXPECT_EQ(tahoma.UnderlineStyle, xlFontUnderlineDouble);
    EXPECT_EQ(tahoma.SSStyle, xlFontSSSuper);
    EXPECT_EQ(tahoma.ColorIndex, 5); // blue, file colour 12
}

TEST(MeasureText, UsesTheFontAtTheScreensResolution)
{
    TVirtualFontTable fonts;
    PFontData bold = fonts.LoadFontToBuffer(0);
    bold->Bold = true;
    bold->Height = 12;
    bold->SetName(QStringLiteral("Verdana"));
    // The bold 12-point Verdana becomes entry 1, passed below as boldIndex.
    const qsizetype boldIndex = fonts.SaveChangedBuffer();

    const struct
    {
        int ppi;
        int defaultPixels; // 10 points
        int boldPixels;    // 12 points
    } screens[] = {{96, 13, 16}, {120, 17, 20}};
    for (const auto &s : screens) {
        // Pixel sizes follow points × ppi / 72, rounded: 10 pt at 96 ppi is 13.33, so 13, and 12
        // pt at 120 ppi is 20.
        const ScopedMeasurer screen(s.ppi);
        EXPECT_EQ(MeasureText(QString(), 0, fonts), QSize(0, 0));
        EXPECT_TRUE(screen.Asked().isEmpty()); // an empty text is not measured
        const QSize plain = MeasureText(QStringLiteral("abcd"), 0, fonts);
        const QSize wide = MeasureText(QStringLiteral("abcd"), boldIndex, fonts);
        ASSERT_EQ(screen.Asked().size(), 2);
        EXPECT_EQ(screen.Asked().at(0).second, (TScreenFont{QStringLiteral("Arial"), s.defaultPixels}));
        EXPECT_EQ(screen.Asked().at(1).second,
                  (TScreenFont{QStringLiteral("Verdana"), s.boldPixels, true, false, false, false}));
        // Every character gets one fixed width per font, so four characters measure four times
        // that width.
        EXPECT_EQ(plain.width(), 4 * FixedMeasurer::CharWidth(screen.Asked().at(0).second));
        EXPECT_GT(wide.width(), plain.width());
    }
    // Index 5 is past the table's two entries, so the font lookup throws EListError.
    EXPECT_THROW(MeasureText(QStringLiteral("x"), 5, fonts), EListError);
}

} // namespace
