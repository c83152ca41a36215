/*
 * Checks the cell-format (XF) table and the XF record codec. The table interns edited copies of
 * formats, so equal formats share one index. When a file is read it keeps file order with
 * duplicates, and it finds the default format or appends it. XFDataToRecord and RecordToXFData are
 * traced field by field, through round trips, and against a workbook written by xlwt. Colour
 * indexes appear in records as file numbers, the index plus seven, so 3 is written as 10 and 57 as
 * 64.
 */
#include "BiffTestBytes.h"
#include "SheetModelTestSupport.h"
#include "TVirtualXFTable.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace bifftest;
using namespace sheettest;

namespace {

// Every edit goes through the buffer. LoadXFToBuffer copies an entry out and the change is made
// through the returned pointer. SaveChangedBuffer then answers the index of an equal entry, or
// appends a new one. Traced: the default plus centre is new entry 1, and that plus wrap is new
// entry 2. Entry 2 without wrap equals entry 1 again, and entry 1 back to general equals the
// default 0. So only three entries ever exist.
TEST(TVirtualXFTable, InternsChangedFormats)
{
    TVirtualXFTable table;
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.DefaultIndex(), 0);
    // The default entry carries colours 57 and 58, the palette's window-text and window-background
    // entries, and is locked.
    const TXFData plain = table.Items(0);
    EXPECT_EQ(plain.VAlign, xlVAlignBottom);
    EXPECT_EQ(plain.FgColor, 57);
    EXPECT_EQ(plain.BgColor, 58);
    EXPECT_EQ(plain.LeftBorderColor, 58);
    EXPECT_TRUE(plain.Locked);

    table.LoadXFToBuffer(0)->HAlign = xlHAlignCenter;
    EXPECT_EQ(table.SaveChangedBuffer(), 1);
    table.LoadXFToBuffer(1)->Wrap = true;
    EXPECT_EQ(table.SaveChangedBuffer(), 2);
    table.LoadXFToBuffer(2)->Wrap = false;
    EXPECT_EQ(table.SaveChangedBuffer(), 1);
    table.LoadXFToBuffer(1)->HAlign = xlHAlignGeneral;
    EXPECT_EQ(table.SaveChangedBuffer(), 0);
    EXPECT_EQ(table.Count(), 3);
    // Index 3 equals Count, one past the last entry, so it is refused.
    EXPECT_THROW(table.LoadXFToBuffer(3), EListError);
}

// After Clear the table has no entries, so the default is absent until UpdateDefaultIndex looks
// for it. When no stored entry equals TXFData(), it appends one and points DefaultIndex there,
// which is index 2 after the two saved records.
TEST(TVirtualXFTable, DefaultIndexAfterAFileWasRead)
{
    TVirtualXFTable table;
    table.Clear();
    // A file's records in file order, duplicates kept; none is the default format.
    PXFData xf = table.ClearBuffer();
    xf->FontIndex = 1;
    table.SaveChangedBufferWithDuplicates();
    // The same buffer is saved a second time; this call stores it again as entry 1 rather than
    // answering index 0.
    table.SaveChangedBufferWithDuplicates();
    ASSERT_EQ(table.Count(), 2);
    table.UpdateDefaultIndex();
    EXPECT_EQ(table.DefaultIndex(), 2);
    EXPECT_EQ(table.Items(2).Key(), TXFData().Key());

    // When the file holds it, that entry is the default.
    table.Clear();
    table.ClearBuffer()->Locked = false;
    table.SaveChangedBufferWithDuplicates();
    table.ClearBuffer();
    table.SaveChangedBufferWithDuplicates();
    // Entry 1 equals TXFData(), so nothing is appended and the count stays 2.
    table.UpdateDefaultIndex();
    EXPECT_EQ(table.DefaultIndex(), 1);
    EXPECT_EQ(table.Count(), 2);
}

// Expected words, in order: font, then format, then the protection word with the locked bit. Next
// is the alignment byte 0x1B, packing right alignment, wrap and centre, with rotation 0x2D = 45
// above it. Then the word with indent 3 in its low nibble, and the border styles with left in the
// lowest nibble and top in the third. The colours follow as file numbers: left 3 becomes 10 and
// right is 0. Top 5 becomes 12, bottom is 0, and the fill pattern starts at bit 26. Foreground 4
// becomes 11, beside background 2 as 9 shifted by 7.
TEST(XFRecords, WrittenFieldByField)
{
    TXFData xf;
    xf.FontIndex = 5;
    xf.FormatIndex = 164;
    xf.HAlign = xlHAlignRight;
    xf.Wrap = true;
    xf.VAlign = xlVAlignCenter;
    xf.Rotation = 45;
    xf.Indent = 3;
    xf.Merge = true;
    xf.LeftBorderStyle = bsThin;
    xf.LeftBorderColor = 3;
    xf.TopBorderStyle = bsDouble;
    xf.TopBorderColor = 5;
    xf.BottomBorderColor = 6; // no style on that edge: colour 0
    xf.FillPattern = xlPatternGray25;
    xf.FgColor = 4;
    xf.BgColor = 2;
    const QByteArray expected = Word(5) + Word(164) + Word(0x0001) + Word(0x2D1B) + Word(0x0423) + Word(0x0601)
        + Word(10) + DWord(12 | (quint32(xlPatternGray25) << 26)) + Word(11 | (9 << 7));
    EXPECT_EQ(XFDataToRecord(xf).toHex(), expected.toHex());
}

// A solid fill is written with the model's BgColor in the pattern-colour field, where 6 becomes
// 13, and the automatic 64 in the other field. Reading it back swaps them again, so the model's
// colours survive the round trip.
TEST(XFRecords, SolidFillsShowTheBackgroundColour)
{
    TXFData xf;
    xf.FillPattern = xlPatternSolid;
    xf.BgColor = 6; // yellow
    const QByteArray body = XFDataToRecord(xf);
    // Bytes 18 and 19 hold the two fill colours, seven bits each.
    const quint16 colours = qFromLittleEndian<quint16>(body.constData() + 18);
    EXPECT_EQ(colours & 0x7F, 13);        // the pattern colour is the yellow
    EXPECT_EQ((colours >> 7) & 0x7F, 64); // the background the automatic foreground
    const TXFData back = RecordToXFData(body);
    EXPECT_EQ(back.BgColor, 6);
    EXPECT_EQ(back.FgColor, 57);
}

// Fields are set near their upper ranges, indent 15 and rotation 255, so the round trip shows none
// of them is cut short.
TEST(XFRecords, ReadBack)
{
    TXFData xf;
    xf.StyleXF = true;
    xf.Locked = false;
    xf.HAlign = xlHAlignCenterAcrossSelection;
    xf.VAlign = xlVAlignJustify;
    xf.Rotation = 255;
    xf.Indent = 15;
    xf.Merge = true;
    xf.RightBorderStyle = bsSlantedDashDot;
    xf.RightBorderColor = 20;
    xf.BottomBorderStyle = bsHair;
    xf.BottomBorderColor = 57;
    xf.FillPattern = xlPatternGray8;
    xf.FgColor = 9;
    xf.BgColor = 10;
    const QByteArray body = XFDataToRecord(xf);
    EXPECT_EQ(qFromLittleEndian<quint16>(body.constData() + 4), 0xFFF4); // a style XF, no parent
    const TXFData back = RecordToXFData(body);
    EXPECT_FALSE(back.Merge); // merged areas have records of their own
    EXPECT_EQ(back.LeftBorderColor, 1); // an edge without style carries colour 0
    TXFData expected = xf;
    expected.Merge = false;
    // Left and top have no style, so they were written as colour 0, which BIFFToColorIndex reads
    // as index 1.
    expected.LeftBorderColor = expected.TopBorderColor = 1;
    EXPECT_EQ(back.Key().toHex(), expected.Key().toHex());
    EXPECT_EQ(RecordToXFData(QByteArray()).Locked, false); // a short body reads as zeros
}

// The cases split this way: lock, number format, wrap, merge, fill, indent and border each make an
// XF non-plain. Font, horizontal alignment, background colour and the style flag leave it plain.
TEST(XFRecords, IsPlainXF)
{
    EXPECT_TRUE(IsPlainXF(TXFData()));
    const struct
    {
        void (*change)(TXFData &);
        bool plain;
        const char *what;
    } cases[] = {
        {[](TXFData &xf) { xf.Locked = false; }, false, "unlocked"},
        {[](TXFData &xf) { xf.FormatIndex = 2; }, false, "a number format"},
        {[](TXFData &xf) { xf.Wrap = true; }, false, "wrapped"},
        {[](TXFData &xf) { xf.Merge = true; }, false, "merged"},
        {[](TXFData &xf) { xf.FillPattern = xlPatternSolid; }, false, "filled"},
        {[](TXFData &xf) { xf.Indent = 1; }, false, "indented"},
        {[](TXFData &xf) { xf.TopBorderStyle = bsThin; }, false, "a border"},
        {[](TXFData &xf) { xf.FontIndex = 3; }, true, "another font"},
        {[](TXFData &xf) { xf.HAlign = xlHAlignRight; }, true, "aligned"},
        {[](TXFData &xf) { xf.BgColor = 3; }, true, "coloured"},
        {[](TXFData &xf) { xf.StyleXF = true; }, true, "a style"},
    };
    // Each case starts from a fresh default TXFData, so only one field differs from the plain one.
    for (const auto &c : cases) {
        TXFData xf;
        c.change(xf);
        EXPECT_EQ(IsPlainXF(xf), c.plain) << c.what;
    }
}

// XlwtWorkbookRecords runs the script with the file path as its argument and collects the bodies
// of records of type 0x00E0. The text left in why is printed when the result is empty or wrong.
TEST(XFRecords, ReadsWhatXlwtWrites)
{
    CFILE_REQUIRE_PYTHON_MODULE("xlwt");
    CFILE_REQUIRE_PYTHON_MODULE("olefile");
    QTemporaryDir dir;
    QString why;
    const QList<QByteArray> records = XlwtWorkbookRecords(QStringLiteral(R"PY(
import sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet("S")
style = xlwt.easyxf("align: horiz right, vert top, wrap on, rotation 30; "
                    "borders: left thin, right medium, top dashed, bottom double, "
                    "left_colour red, right_colour blue, top_colour green, bottom_colour yellow; "
                    "pattern: pattern solid, fore_colour yellow; protection: cell_locked false")
ws.write(0, 0, 1, style)
wb.save(sys.argv[1])
)PY"),
                                                          dir.filePath(QStringLiteral("xf.xls")), 0x00E0, &why);
    ASSERT_FALSE(records.isEmpty()) << why.toStdString();
    const QByteArray last = records.back(); // the cell's XF is the last one
    ASSERT_EQ(last.size(), 20) << why.toStdString();
    const TXFData xf = RecordToXFData(last);
    EXPECT_EQ(xf.HAlign, xlHAlignRight);
    EXPECT_EQ(xf.VAlign, xlVAlignTop);
    EXPECT_TRUE(xf.Wrap);
    EXPECT_EQ(xf.Rotation, 30);
    EXPECT_FALSE(xf.Locked);
    EXPECT_FALSE(xf.StyleXF);
    EXPECT_EQ(xf.LeftBorderStyle, bsThin);
    EXPECT_EQ(xf.RightBorderStyle, bsMedium);
    EXPECT_EQ(xf.TopBorderStyle, bsDashed);
    EXPECT_EQ(xf.BottomBorderStyle, bsDouble);
    // Red, blue and yellow are file colours 10, 12 and 13, which read back as indexes 3, 5 and 6.
    EXPECT_EQ(xf.LeftBorderColor, 3);
    EXPECT_EQ(xf.RightBorderColor, 5);
    EXPECT_EQ(xf.TopBorderColor, 10); // xlwt's green is the dark green, file colour 17
    EXPECT_EQ(xf.BottomBorderColor, 6);
    EXPECT_EQ(xf.FillPattern, xlPatternSolid);
    EXPECT_EQ(xf.BgColor, 6); // the colour a solid fill shows
}

} // namespace
