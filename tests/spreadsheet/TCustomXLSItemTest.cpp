/*
 * Tests the format properties that cells, rows and columns share through TCustomXLSItem. It covers
 * which setters store an item, how equal looks share one XF record and font entry, range limits,
 * borders, palette colours and font names, then how the cell collection orders, keys and holds
 * back stored items. FormatProperties drives one table-based test, giving each property a
 * non-default setter, a check for it and a setter back to the default. Each test works on a fresh
 * TestSheet, whose data member exposes the font, XF, format-string and palette tables that items
 * point into.
 */
#include "SheetModelTestSupport.h"
#include "TCustomRowCol.h"
#include "XLSError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Sheet = sheettest::TestSheet;

// One format property: a value other than the default, and the default.
struct FormatProperty
{
    // Used only in failure messages.
    const char *name;
    // Sets a value that differs from the default, so the item must be stored.
    std::function<void(TCustomXLSItem &)> setOther;
    // True only while the value from setOther is in place.
    std::function<bool(const TCustomXLSItem &)> hasOther;
    // Sets the value a fresh item already has. Locked defaults to true, so its pair runs the other
    // way round.
    std::function<void(TCustomXLSItem &)> setDefault;
};

const QList<FormatProperty> &FormatProperties()
{
    // A function-local static builds the table once, on first use, and keeps it for the rest of
    // the run.
    static const QList<FormatProperty> list = {
        {"FillPatternBGColorIndex", [](TCustomXLSItem &i) { i.SetFillPatternBGColorIndex(6); },
         [](const TCustomXLSItem &i) { return i.FillPatternBGColorIndex() == 6; },
         [](TCustomXLSItem &i) { i.SetFillPatternBGColorIndex(58); }},
        {"FillPatternFGColorIndex", [](TCustomXLSItem &i) { i.SetFillPatternFGColorIndex(3); },
         [](const TCustomXLSItem &i) { return i.FillPatternFGColorIndex() == 3; },
         [](TCustomXLSItem &i) { i.SetFillPatternFGColorIndex(57); }},
        {"FillPattern", [](TCustomXLSItem &i) { i.SetFillPattern(xlPatternSolid); },
         [](const TCustomXLSItem &i) { return i.FillPattern() == xlPatternSolid; },
         [](TCustomXLSItem &i) { i.SetFillPattern(xlPatternNone); }},
        {"HAlign", [](TCustomXLSItem &i) { i.SetHAlign(xlHAlignCenter); },
         [](const TCustomXLSItem &i) { return i.HAlign() == xlHAlignCenter; },
         [](TCustomXLSItem &i) { i.SetHAlign(xlHAlignGeneral); }},
        {"VAlign", [](TCustomXLSItem &i) { i.SetVAlign(xlVAlignTop); },
         [](const TCustomXLSItem &i) { return i.VAlign() == xlVAlignTop; },
         [](TCustomXLSItem &i) { i.SetVAlign(xlVAlignBottom); }},
        {"Merged", [](TCustomXLSItem &i) { i.SetMerged(true); }, [](const TCustomXLSItem &i) { return i.Merged(); },
         [](TCustomXLSItem &i) { i.SetMerged(false); }},
        {"Wrap", [](TCustomXLSItem &i) { i.SetWrap(true); }, [](const TCustomXLSItem &i) { return i.Wrap(); },
         [](TCustomXLSItem &i) { i.SetWrap(false); }},
        {"Rotation", [](TCustomXLSItem &i) { i.SetRotation(45); },
         [](const TCustomXLSItem &i) { return i.Rotation() == 45; }, [](TCustomXLSItem &i) { i.SetRotation(0); }},
        {"Indent", [](TCustomXLSItem &i) { i.SetIndent(2); }, [](const TCustomXLSItem &i) { return i.Indent() == 2; },
         [](TCustomXLSItem &i) { i.SetIndent(0); }},
        {"Locked", [](TCustomXLSItem &i) { i.SetLocked(false); }, [](const TCustomXLSItem &i) { return !i.Locked(); },
         [](TCustomXLSItem &i) { i.SetLocked(true); }},
        {"FontBold", [](TCustomXLSItem &i) { i.SetFontBold(true); }, [](const TCustomXLSItem &i) { return i.FontBold(); },
         [](TCustomXLSItem &i) { i.SetFontBold(false); }},
        {"FontItalic", [](TCustomXLSItem &i) { i.SetFontItalic(true); },
         [](const TCustomXLSItem &i) { return i.FontItalic(); }, [](TCustomXLSItem &i) { i.SetFontItalic(false); }},
        {"FontUnderline", [](TCustomXLSItem &i) { i.SetFontUnderline(true); },
         [](const TCustomXLSItem &i) { return i.FontUnderline(); },
         [](TCustomXLSItem &i) { i.SetFontUnderline(false); }},
        {"FontStrikeOut", [](TCustomXLSItem &i) { i.SetFontStrikeOut(true); },
         [](const TCustomXLSItem &i) { return i.FontStrikeOut(); },
         [](TCustomXLSItem &i) { i.SetFontStrikeOut(false); }},
        {"FontUnderlineStyle", [](TCustomXLSItem &i) { i.SetFontUnderlineStyle(xlFontUnderlineDouble); },
         [](const TCustomXLSItem &i) { return i.FontUnderlineStyle() == xlFontUnderlineDouble; },
         [](TCustomXLSItem &i) { i.SetFontUnderlineStyle(xlFontUnderlineNone); }},
        {"FontSSStyle", [](TCustomXLSItem &i) { i.SetFontSSStyle(xlFontSSSub); },
         [](const TCustomXLSItem &i) { return i.FontSSStyle() == xlFontSSSub; },
         [](TCustomXLSItem &i) { i.SetFontSSStyle(xlFontSSNone); }},
        {"FontName", [](TCustomXLSItem &i) { i.SetFontName(u"Tahoma"_s); },
         [](const TCustomXLSItem &i) { return i.FontName() == u"Tahoma"_s; },
         [](TCustomXLSItem &i) { i.SetFontName(u"Arial"_s); }},
        {"FontColorIndex", [](TCustomXLSItem &i) { i.SetFontColorIndex(5); },
         [](const TCustomXLSItem &i) { return i.FontColorIndex() == 5; },
         [](TCustomXLSItem &i) { i.SetFontColorIndex(57); }},
        {"FontHeight", [](TCustomXLSItem &i) { i.SetFontHeight(14); },
         [](const TCustomXLSItem &i) { return i.FontHeight() == 14; }, [](TCustomXLSItem &i) { i.SetFontHeight(10); }},
        {"FormatStringIndex", [](TCustomXLSItem &i) { i.SetFormatStringIndex(2); },
         [](const TCustomXLSItem &i) { return i.FormatStringIndex() == 2; },
         [](TCustomXLSItem &i) { i.SetFormatStringIndex(0); }},
    };
    return list;
}

TEST(TCustomXLSItem, DefaultsNeverStoreOthersDo)
{
    // A new sheet for each property keeps one property's stored cells and table entries out of the
    // next.
    for (const FormatProperty &p : FormatProperties()) {
        Sheet sheet;
        // Items(1, 1) returns an unstored cell, and setting the default must not store it.
        p.setDefault(sheet.Cells().Items(1, 1));
        EXPECT_EQ(sheet.Cells().Count(), 0) << p.name << ": the default stored a cell";

        TCell &cell = sheet.Cells().Items(1, 1);
        p.setOther(cell);
        ASSERT_EQ(sheet.Cells().Count(), 1) << p.name;
        EXPECT_TRUE(cell.Stored()) << p.name;
        EXPECT_TRUE(p.hasOther(*sheet.Cells().FindCell(1, 1))) << p.name;
        // A non-default look needs an XF record other than 0, which a fresh sheet uses for the
        // default.
        EXPECT_NE(cell.XFTableIndex(), 0) << p.name;

        // Back to the default: the look is the default one again, the cell stays.
        p.setDefault(cell);
        EXPECT_FALSE(p.hasOther(cell)) << p.name;
        // Returning to the default points the cell back at XF record 0, and the cell stays stored.
        EXPECT_EQ(cell.XFTableIndex(), 0) << p.name;
        EXPECT_EQ(sheet.Cells().Count(), 1) << p.name;
    }
}

TEST(TCustomXLSItem, EqualLooksShareOneRecord)
{
    Sheet sheet;
    // Bold and right alignment are set in two calls, so a record for bold alone is made on the
    // way.
    for (int row = 0; row < 3; ++row) {
        TCell &cell = sheet.Cells().Items(quint16(row), 0);
        cell.SetFontBold(true);
        sheet.Cells().Items(quint16(row), 0).SetHAlign(xlHAlignRight);
    }
    EXPECT_EQ(sheet.Cells().Count(), 3);
    // Cells with the same look end on the same XF index instead of each adding one.
    EXPECT_EQ(sheet.Cells().ItemByIndex(0).XFTableIndex(), sheet.Cells().ItemByIndex(2).XFTableIndex());
    // Two fonts: the default and one bold entry, shared by all three cells.
    EXPECT_EQ(sheet.data.FontTable.Count(), 2);
    EXPECT_EQ(sheet.data.XFTable.Count(), 3); // default, bold, bold and right-aligned
    // The order of setting does not matter.
    TCell &other = sheet.Cells().Items(5, 5);
    // Right alignment is set first and bold second, and the resulting record is found again rather
    // than added.
    other.SetHAlign(xlHAlignRight);
    sheet.Cells().Items(5, 5).SetFontBold(true);
    EXPECT_EQ(sheet.Cells().FindCell(5, 5)->XFTableIndex(), sheet.Cells().ItemByIndex(0).XFTableIndex());
}

TEST(TCustomXLSItem, IndentAndFormatIndexBounds)
{
    Sheet sheet;
    TCell &cell = sheet.Cells().Items(0, 0);
    // Indent is clamped, so 20 reads back as 15.
    cell.SetIndent(20);
    EXPECT_EQ(cell.Indent(), 15);
    try {
        // The table holds positions 0 to 35, so 36 throws EListError and the index stays at 0.
        cell.SetFormatStringIndex(36);
        FAIL() << "an index past the formats was taken";
    } catch (const EListError &e) {
        EXPECT_STREQ(e.what(), "List index (36) out of bounds");
    }
    EXPECT_EQ(cell.FormatStringIndex(), 0);
    // AddFormat returns the new position 36, which the setter now accepts.
    cell.SetFormatStringIndex(sheet.data.FormatStringsTable.AddFormat(u"0.000"_s));
    EXPECT_EQ(cell.FormatStringIndex(), 36);
    // An XF index past the table throws the same error type.
    EXPECT_THROW(cell.SetXFTableIndex(99), EListError);
}

TEST(TCustomXLSItem, Borders)
{
    Sheet sheet;
    // Border setters store the item every time, even with nothing changed.
    sheet.Cells().Items(0, 0).SetBorderStyle(xlBorderLeft, bsNone);
    // The cell is stored even though bsNone leaves it as it was.
    EXPECT_EQ(sheet.Cells().Count(), 1);

    TCell &cell = sheet.Cells().Items(1, 1);
    // xlBorderAll sets the four edges one by one.
    cell.SetBorderStyle(xlBorderAll, bsThin);
    for (const TCellBorderIndex edge : {xlBorderLeft, xlBorderRight, xlBorderTop, xlBorderBottom}) {
        EXPECT_EQ(cell.GetBorderStyle(edge), bsThin) << int(edge);
        // A border set without a colour shows in the automatic foreground colour.
        EXPECT_EQ(cell.GetBorderColorIndex(edge), 57) << int(edge);
    }
    cell.SetBorderColorIndex(xlBorderTop, 3);
    // Changing the style of an edge that already has a colour keeps that colour.
    cell.SetBorderStyle(xlBorderTop, bsDouble);
    EXPECT_EQ(cell.GetBorderColorIndex(xlBorderTop), 3); // a colour given stays
    // An RGB colour is kept as a palette index: 0xFF0000 maps to 5 and reads back unchanged.
    cell.SetBorderColorRGB(xlBorderBottom, 0xFF0000);
    EXPECT_EQ(cell.GetBorderColorIndex(xlBorderBottom), 5);
    EXPECT_EQ(cell.GetBorderColorRGB(xlBorderBottom), 0xFF0000u);
    // Queried as a whole, xlBorderAll answers bsNone and 58 here, not the values of its edges.
    EXPECT_EQ(cell.GetBorderColorIndex(xlBorderAll), 58);
    EXPECT_EQ(cell.GetBorderStyle(xlBorderAll), bsNone);

    // A colour set before the style is kept.
    TCell &colored = sheet.Cells().Items(2, 2);
    colored.SetBorderColorIndex(xlBorderAll, 10);
    sheet.Cells().Items(2, 2).SetBorderStyle(xlBorderRight, bsMedium);
    // The colour was set through xlBorderAll on an unstored cell before any style.
    EXPECT_EQ(sheet.Cells().FindCell(2, 2)->GetBorderColorIndex(xlBorderRight), 10);
}

TEST(TCustomXLSItem, ColoursByRGBUseTheWorkbooksPalette)
{
    Sheet sheet;
    TCell &cell = sheet.Cells().Items(0, 0);
    cell.SetFillPatternBGColorRGB(0x00FFFF); // yellow
    // The RGB setter stores the matching palette index, and the RGB getter maps it back.
    EXPECT_EQ(cell.FillPatternBGColorIndex(), 6);
    EXPECT_EQ(cell.FillPatternBGColorRGB(), 0x00FFFFu);
    cell.SetFillPatternFGColorRGB(0x0000FE);
    EXPECT_EQ(cell.FillPatternFGColorIndex(), 3);
    EXPECT_EQ(sheet.Cells().Items(7, 7).FillPatternBGColorRGB(), 0xFFFFFFu); // the automatic background

    // The RGB getter reads the palette at call time, so after SetColors(2, …) index 3 reports the
    // new colour while the cell stays as it was.
    sheet.data.Palette.SetColors(2, 0x123456);
    EXPECT_EQ(cell.FillPatternFGColorRGB(), 0x123456u);

    // FontColorRGB stores the item whatever the colour.
    Sheet other;
    // Black goes in as font colour index 1 and reads back as RGB 0.
    other.Cells().Items(3, 3).SetFontColorRGB(0x000000);
    ASSERT_EQ(other.Cells().Count(), 1);
    EXPECT_EQ(other.Cells().ItemByIndex(0).FontColorIndex(), 1);
    EXPECT_EQ(other.Cells().ItemByIndex(0).FontColorRGB(), 0u);
}

TEST(TCustomXLSItem, FontNamesAreCaseSensitive)
{
    Sheet sheet;
    TCell &cell = sheet.Cells().Items(0, 0);
    // The name is compared case-sensitively with the default font, so "arial" stores the cell and
    // adds font table entry 1.
    cell.SetFontName(u"arial"_s);
    EXPECT_TRUE(cell.Stored());
    EXPECT_EQ(cell.FontName(), u"arial"_s);
    EXPECT_EQ(cell.FontTableIndex(), 1);
    // A 120-character name is cut to 99 characters.
    cell.SetFontName(QString(120, u'n'));
    EXPECT_EQ(cell.FontName().size(), 99);
}

TEST(TCustomXLSItem, XFTableIndexStoresWhenItChanges)
{
    Sheet sheet;
    // Setting XF index 0, which the unstored cell already has, stores nothing.
    sheet.Cells().Items(0, 0).SetXFTableIndex(0);
    EXPECT_EQ(sheet.Cells().Count(), 0);
    sheet.Cells().Items(0, 0).SetFontItalic(true);
    const qint32 italic = sheet.Cells().FindCell(0, 0)->FormatIndex();
    // A FormatIndex taken from one cell and set on another gives it the same look, italic
    // included, and stores it.
    sheet.Cells().Items(4, 4).SetFormatIndex(italic);
    ASSERT_EQ(sheet.Cells().Count(), 2);
    EXPECT_TRUE(sheet.Cells().FindCell(4, 4)->FontItalic());
}

TEST(TCustomXLSItems, PositionsAndKeys)
{
    Sheet sheet;
    sheet.Cells().Items(3, 1).SetValue(1);
    sheet.Cells().Items(0, 0).SetValue(2);
    // ItemByIndex follows insertion order, not row and column order: the cell at (3, 1) was stored
    // first.
    EXPECT_EQ(sheet.Cells().ItemByIndex(0).Row(), 3); // insertion order
    EXPECT_EQ(sheet.Cells().IndexOfItem(sheet.Cells().Items(0, 0)), 1);
    // Items(9, 9) is not stored, so its index is -1 and the count stays at 2.
    EXPECT_EQ(sheet.Cells().IndexOfItem(sheet.Cells().Items(9, 9)), -1);
    try {
        // Positions run from 0 to Count() − 1, so 2 throws, and the message carries the index.
        sheet.Cells().ItemByIndex(2);
        FAIL() << "position 2 answered an item";
    } catch (const EListError &e) {
        EXPECT_STREQ(e.what(), "List index (2) out of bounds");
    }
    // Keys are the numbers written low byte first: row then column for a cell, and two bytes for a
    // row or column index.
    EXPECT_EQ(TCells::CellKey(0x0102, 0x0003), QByteArray("\x02\x01\x03\x00", 4));
    EXPECT_EQ(TCustomRowCols::IndexKey(0x0102), QByteArray("\x02\x01", 2));

    // While stores are held back, setting things stores nothing.
    sheet.Cells().SetPreventStoreItems(true);
    // While stores are held back, the bold cell is never added, and it stays out after stores are
    // allowed again.
    sheet.Cells().Items(5, 5).SetFontBold(true);
    sheet.Cells().SetPreventStoreItems(false);
    EXPECT_EQ(sheet.Cells().Count(), 2);
}

} // namespace
