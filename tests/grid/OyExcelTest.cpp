/*
 * Tests TOyExcel, a workbook component of two kinds: MSExcel writes xls files through a
 * spreadsheet library, and OOExcel drives a headless office process. Helpers that need no workbook
 * come first: cell names, URLs, colours, an inactive component's errors and style copying. Writing
 * tests fill a workbook with FillSample, save it and run an xlrd script in Python on the file,
 * whose JSON ExpectSample checks, so both kinds must produce the same cells, formats, merges,
 * outline and widths. Reading tests build their input with xlwt. Tests skip when the Python module
 * or the office is missing, and office tests check through OfficeProcessId and the process group
 * that the office ends.
 */
#include "OyExcel.h"
#include "OyExcelBackend.h"

#include "AppTestSupport.h"
#include "FileTestSupport.h"
#include "HelperOyStr.h"
#include "OyGenelU.h"
#include "PythonTestSupport.h"
#include "QStringPrinting.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <ostream>

namespace {

// xlrd, an independent reader, dumps what a workbook holds: sheet names, every cell
// with its value, number format, font, fill and alignment, merged ranges, row outline
// levels and column widths.
const char *const kXlrdDump = R"(
import sys, json, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
def rgb(i):
    v = b.colour_map.get(i)
    return None if v is None else "%02X%02X%02X" % v
out = []
for sh in b.sheets():
    cells = {}
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            xf = b.xf_list[cell.xf_index]
            font = b.font_list[xf.font_index]
            cells["%d,%d" % (c + 1, r + 1)] = {
                "value": cell.value, "text": cell.ctype == xlrd.XL_CELL_TEXT,
                "format": b.format_map[xf.format_key].format_str,
                "bold": font.weight >= 700, "italic": bool(font.italic), "underline": font.underline_type != 0,
                "font": font.name, "size": font.height / 20.0, "color": rgb(font.colour_index),
                "back": rgb(xf.background.pattern_colour_index) if xf.background.fill_pattern else None,
                "align": xf.alignment.hor_align}
    out.append({"name": sh.name, "cells": cells,
                "merged": [[c1 + 1, r1 + 1, c2, r2] for (r1, r2, c1, c2) in sh.merged_cells],
                "outline": {str(r + 1): ri.outline_level for r, ri in sh.rowinfo_map.items() if ri.outline_level},
                "widths": {str(c + 1): ci.width for c, ci in sh.colinfo_map.items()}})
print(json.dumps(out))
)";

// Needs both a Python interpreter and an importable xlrd; RunPython yields no value when the run
// fails.
bool HasXlrd()
{
    return testsupport::HasPython() && testsupport::RunPython(QStringLiteral("import xlrd")).has_value();
}

// The file reaches the script as sys.argv[1]. A failed run gives an empty array rather than an
// error.
QJsonArray XlrdSheets(const QString &fileName)
{
    const auto out = testsupport::RunPython(QString::fromLatin1(kXlrdDump), {}, {fileName});
    if (!out)
        return {};
    return QJsonDocument::fromJson(*out).array();
}

// Keys are "column,row", both counted from 1, as the script writes them: XlrdCell(sheet, 2, 3)
// reads "2,3", column B of row 3. An absent cell gives an empty object, whose fields read as
// empty, false or 0.
QJsonObject XlrdCell(const QJsonObject &sheet, int sutun, int satir)
{
    return sheet[QStringLiteral("cells")].toObject()[QStringLiteral("%1,%2").arg(sutun).arg(satir)].toObject();
}

// A format code without case, escapes and the language tag Calc gives the codes it
// made in another language than the document's ("[$-409]dd-mm-yyyy").
QString Lower(const QJsonValue &value)
{
    // Example: "[$-409]DD\-MM\-YYYY" lowers to "[$-409]dd\-mm\-yyyy", loses its backslashes and
    // then everything up to the first ']', leaving "dd-mm-yyyy".
    QString code = value.toString().toLower().remove(QLatin1Char('\\')).remove(QLatin1Char('"'));
    if (code.startsWith(QLatin1String("[$-")) && code.indexOf(QLatin1Char(']')) > 0)
        code.remove(0, code.indexOf(QLatin1Char(']')) + 1);
    return code;
}

bool HasOffice()
{
    // Looks at this one fixed path only.
    return QFileInfo::exists(QStringLiteral("/usr/lib/libreoffice/program/soffice"));
}

// Whether any process of the office's process group is still there.
bool OfficeGroupAlive(qint64 pid)
{
    // Signal 0 sent to the negative pid probes the whole group without touching it. A failure
    // other than ESRCH, such as a denied permission, still means a member exists. pid must be
    // above 0, since kill with 0 would probe this test's own group.
    return pid > 0 && (::kill(-pid_t(pid), 0) == 0 || errno != ESRCH);
}

template <typename Call>
QString ErrorOf(Call call)
{
    // Only EOyExcelError is caught and turned into its message; any other exception leaves the
    // test, and a call that throws nothing gives an empty string.
    try {
        call();
    } catch (const EOyExcelError &error) {
        return error.Message();
    }
    return QString();
}

// What the kinds share: every writing, styling and layout call on a fresh workbook.
void FillSample(TOyExcel &excel)
{
    // Colours are given with red in the low byte: ExpectSample reads 0x0000FF back as FF0000 and
    // 0x00FFFF as FFFF00, the byte order that CalcColor swaps.
    excel.SetDeger(1, 1, QStringLiteral("Başlık ğüşiöç"), hfMetin, 14, QStringLiteral("Arial"), 0x0000FF, 0x00FFFF,
                   hhCenter, 1, 0, 1);
    // "0123" is written as text and keeps its leading zero.
    excel.SetDeger3(1, 2, QStringLiteral("0123"));
    excel.SetDegerExt(2, 2, 1234.5, QStringLiteral("#,##0.00"));
    // With no format code, the number gets "0.00" in the file.
    excel.SetDegerExt(3, 2, -7.25, QString());
    excel.SetDeger3(1, 3, QStringLiteral("sağa"));
    excel.SetHucreHiza(1, 3, hhRight);
    excel.SetFontItalic(1, 3, true);
    excel.SetDegerExt(2, 3, 45000, QString());
    excel.SetHucreFormati(2, 3, hfTarih);
    excel.SetDeger3(1, 4, QStringLiteral("grup"));
    excel.SetDeger3(1, 5, QStringLiteral("grup"));
    // Rows 4 and 5 become outline level 1; the range is given as row numbers in strings.
    excel.SatirGruplandir(QStringLiteral("4"), QStringLiteral("5"));
    excel.SetHucreBirlestir(QStringLiteral("A1"), QStringLiteral("C1"));
    excel.SetColumsWidth(1, 75);
    // The furthest cell, column 4 of row 6, is what UsedRows 6 and UsedColums 4 report in the
    // writing tests.
    excel.SetDeger3(4, 6, QStringLiteral("Otomatik genişlik alan uzun bir sütun metni"));
    excel.SetColumsAutoWidth(4);
}

// What FillSample wrote, as xlrd reads it back.
void ExpectSample(const QJsonObject &sheet)
{
    const QJsonObject title = XlrdCell(sheet, 1, 1);
    EXPECT_EQ(title[QStringLiteral("value")].toString(), QStringLiteral("Başlık ğüşiöç"));
    EXPECT_TRUE(title[QStringLiteral("bold")].toBool()) << QJsonDocument(title).toJson().toStdString();
    EXPECT_FALSE(title[QStringLiteral("italic")].toBool());
    EXPECT_TRUE(title[QStringLiteral("underline")].toBool());
    EXPECT_EQ(title[QStringLiteral("font")].toString(), QStringLiteral("Arial"));
    EXPECT_EQ(title[QStringLiteral("size")].toDouble(), 14.0);
    EXPECT_EQ(title[QStringLiteral("color")].toString(), QStringLiteral("FF0000"));
    EXPECT_EQ(title[QStringLiteral("back")].toString(), QStringLiteral("FFFF00")) << QJsonDocument(title).toJson().toStdString();
    // These are xlrd's horizontal alignment codes: 2 is centred, and 3, below, is right.
    EXPECT_EQ(title[QStringLiteral("align")].toInt(), 2);
    EXPECT_EQ(Lower(title[QStringLiteral("format")]), QStringLiteral("@"));

    const QJsonObject zero = XlrdCell(sheet, 1, 2);
    EXPECT_TRUE(zero[QStringLiteral("text")].toBool());
    EXPECT_EQ(zero[QStringLiteral("value")].toString(), QStringLiteral("0123"));
    EXPECT_EQ(XlrdCell(sheet, 2, 2)[QStringLiteral("value")].toDouble(), 1234.5);
    EXPECT_EQ(Lower(XlrdCell(sheet, 2, 2)[QStringLiteral("format")]), QStringLiteral("#,##0.00"));
    EXPECT_EQ(XlrdCell(sheet, 3, 2)[QStringLiteral("value")].toDouble(), -7.25);
    EXPECT_EQ(Lower(XlrdCell(sheet, 3, 2)[QStringLiteral("format")]), QStringLiteral("0.00"));

    const QJsonObject right = XlrdCell(sheet, 1, 3);
    EXPECT_EQ(right[QStringLiteral("align")].toInt(), 3);
    EXPECT_TRUE(right[QStringLiteral("italic")].toBool());
    EXPECT_EQ(Lower(XlrdCell(sheet, 2, 3)[QStringLiteral("format")]), QStringLiteral("dd-mm-yyyy"));
    EXPECT_EQ(XlrdCell(sheet, 2, 3)[QStringLiteral("value")].toDouble(), 45000.0);

    // xlrd's merged ranges end one past the last row and column, so the script's c2 and r2 are
    // already the 1-based last ones: A1:C1 becomes [1,1,3,1].
    EXPECT_EQ(sheet[QStringLiteral("merged")].toArray(), (QJsonArray{QJsonArray{1, 1, 3, 1}}));
    EXPECT_EQ(sheet[QStringLiteral("outline")].toObject(), (QJsonObject{{QStringLiteral("4"), 1}, {QStringLiteral("5"), 1}}));
    // 75 pixels are ten characters; the file's width in 1/256 characters also holds
    // the cell's padding of 5 pixels of the 7-pixel digit.
    const double width = sheet[QStringLiteral("widths")].toObject()[QStringLiteral("1")].toDouble();
    // Ten characters plus 5/7 is about 10.71, so the file should hold about 2743 units.
    EXPECT_NEAR(width / 256 - 5.0 / 7, 10.0, 0.25) << width;
    // The fitted column holds its 44 characters.
    EXPECT_GT(sheet[QStringLiteral("widths")].toObject()[QStringLiteral("4")].toDouble() / 256, 30.0);
}

// ---------------------------------------------------------------------------------
// Helpers without a workbook.

struct CellNameCase
{
    // One ParseCellName case: a label for failure messages, the text, whether it parses, and the
    // column and row it must give.
    const char *what;
    const char *name;
    bool ok;
    int sutun;
    int satir;
};

class CellName : public ::testing::TestWithParam<CellNameCase> {};

TEST_P(CellName, ReadsColumnLettersAndRow)
{
    const CellNameCase &c = GetParam();
    qint32 sutun = 0, satir = 0;
    // Column and row are checked only for names that parse.
    ASSERT_EQ(ParseCellName(QString::fromLatin1(c.name), sutun, satir), c.ok) << c.what;
    if (c.ok) {
        EXPECT_EQ(sutun, c.sutun) << c.what;
        EXPECT_EQ(satir, c.satir) << c.what;
    }
}

// "AB3" gives column 28, with A counting 26 and B 2 more. Blanks around the name, lower case and $
// signs are accepted; a missing row or column, row 0 or text after the row is refused.
INSTANTIATE_TEST_SUITE_P(Cases, CellName,
                         ::testing::Values(CellNameCase{"first cell", "A1", true, 1, 1},
                                           CellNameCase{"lower case and blanks", " c12 ", true, 3, 12},
                                           CellNameCase{"two letters", "AB3", true, 28, 3},
                                           CellNameCase{"absolute", "$B$2", true, 2, 2},
                                           CellNameCase{"no row", "AB", false, 0, 0},
                                           CellNameCase{"no column", "12", false, 0, 0},
                                           CellNameCase{"row zero", "A0", false, 0, 0},
                                           CellNameCase{"junk after the row", "A1x", false, 0, 0}));

TEST(OyExcelCalcUrl, LocalPathsBecomeFileUrlsAndNamedUrlsOnlyTurnBackSlashes)
{
    // A local path is cleaned of ".." and percent-encoded into a file URL; a string that already
    // names a file URL only has its backslashes turned into slashes.
    EXPECT_EQ(TOyExcel::CalcUrl(QStringLiteral("/data/a b.ods")), QStringLiteral("file:///data/a%20b.ods"));
    EXPECT_EQ(TOyExcel::CalcUrl(QStringLiteral("/data/../x/a.ods")), QStringLiteral("file:///x/a.ods"));
    EXPECT_EQ(TOyExcel::CalcUrl(QStringLiteral("file:///C:\\Data\\a.ods")), QStringLiteral("file:///C:/Data/a.ods"));
}

TEST(OyExcelCalcColor, SwapsRedAndBlue)
{
    // The low and high bytes trade places and the middle byte stays: 0x123456 becomes 0x563412.
    EXPECT_EQ(TOyExcel::CalcColor(0x0000FF), 0xFF0000);
    EXPECT_EQ(TOyExcel::CalcColor(0x123456), 0x563412);
    EXPECT_EQ(TOyExcel::CalcColor(0x00FF00), 0x00FF00);
}

TEST(OyExcelState, InactiveComponentRaisesItsMessages)
{
    TOyExcel excel;
    EXPECT_FALSE(excel.Active());
    // A fresh component starts on sheet 1 of the MSExcel kind.
    EXPECT_EQ(excel.SayfaNo(), 1);
    EXPECT_EQ(excel.ExcelTuru(), TOyExcel::MSExcel);
    EXPECT_EQ(ErrorOf([&] { excel.GetStrValue(1, 1); }), QStringLiteral("Baglanti Kurulmadı..."));
    EXPECT_EQ(ErrorOf([&] { excel.UsedRows(); }), QStringLiteral("Baglanti Kurulmadı..."));
    EXPECT_EQ(ErrorOf([&] { excel.UsedColums(); }), QStringLiteral("Baglanti Kurulmadı..."));
    EXPECT_EQ(ErrorOf([&] { excel.SetDeger3(1, 1, QStringLiteral("x")); }), QStringLiteral("Baglanti Kurulmadı..."));
    // IsActive's message is spelled differently from the one the data calls raise, and each is
    // compared exactly.
    EXPECT_EQ(ErrorOf([&] { excel.IsActive(); }), QStringLiteral("Bağlantı Kurulamadı..."));
}

TEST(OyExcelStyle, RecordAndObjectCopyEachOther)
{
    testsupport::Application();
    TOyExcel excel;
    THucreOzellikRec rec;
    excel.AssignHucreOzellikleri(rec);
    EXPECT_EQ(rec.Format, hfGenel);
    EXPECT_EQ(rec.Hiza, hhNone);
    EXPECT_EQ(rec.Font.Name, QStringLiteral("Tahoma"));
    EXPECT_EQ(rec.Font.Size, 10);
    EXPECT_EQ(rec.Font.BackColor, -16777211);  // clWindow
    EXPECT_EQ(rec.Font.Style, 0);

    rec.Font.Style = fsBold | fsUnderline;
    rec.Font.Color = 0x0000FF;
    rec.Hiza = hhRight;
    THucreOzellikClass target;
    // The record's font style flags become the object's font settings; copying between two objects
    // then keeps both font and alignment.
    TOyExcel::AssignHucreOzellikleri(rec, target);
    EXPECT_TRUE(target.Font.bold());
    EXPECT_TRUE(target.Font.underline());
    EXPECT_FALSE(target.Font.italic());
    EXPECT_EQ(target.FontColor, 0x0000FF);
    EXPECT_EQ(target.HucreHiza, hhRight);
    THucreOzellikClass copy;
    TOyExcel::AssignHucreOzellikleri(target, copy);
    EXPECT_EQ(copy.Font, target.Font);
    EXPECT_EQ(copy.HucreHiza, hhRight);
}

// ---------------------------------------------------------------------------------
// The MSExcel kind over the spreadsheet library.

struct XlsFixture : ::testing::Test
{
    QApplication &app = testsupport::Application();  // column widths are measured with fonts
    QTemporaryDir dir;
    // Files go in the fixture's temporary folder and are removed with it.
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

struct RefusedTypeCase
{
    const char *name;
    const char *type;
};

class XlsRefusedType : public XlsFixture, public ::testing::WithParamInterface<RefusedTypeCase> {};

TEST_P(XlsRefusedType, NamesTheTypeAndStaysInactive)
{
    const RefusedTypeCase &c = GetParam();
    TOyExcel excel;
    excel.SetDosyaAdi(Path(c.name));
    // Activating with a name whose type is not xls fails, with the quoted extension in the
    // message; the component stays inactive and no file is created.
    const QString error = ErrorOf([&] { excel.SetActive(true); });
    EXPECT_TRUE(error.contains(QString::fromLatin1(c.type))) << qPrintable(error);
    EXPECT_FALSE(excel.Active());
    EXPECT_FALSE(QFileInfo::exists(Path(c.name)));
}

INSTANTIATE_TEST_SUITE_P(Cases, XlsRefusedType,
                         ::testing::Values(RefusedTypeCase{"a.xlsx", "\".xlsx\""}, RefusedTypeCase{"a.ods", "\".ods\""},
                                           RefusedTypeCase{"a.csv", "\".csv\""}));

TEST_F(XlsFixture, WritesFormatsMergesGroupsAndSavesForXlrd)
{
    if (!HasXlrd())
        GTEST_SKIP() << "python3-xlrd is not installed";
    const QString file = Path("yeni.xls");
    TOyExcel excel;
    excel.OpenFile(file, QString(), 1, nullptr, TOyExcel::MSExcel);
    ASSERT_TRUE(excel.Active());
    EXPECT_FALSE(QFileInfo::exists(file));  // a new workbook is written on save only
    FillSample(excel);
    EXPECT_EQ(excel.UsedRows(), 6);
    EXPECT_EQ(excel.UsedColums(), 4);
    // This kind refuses row selection, while the OOExcel test below runs the same call without
    // error.
    EXPECT_FALSE(ErrorOf([&] { excel.SelectRows(QStringLiteral("1"), QStringLiteral("2")); }).isEmpty());
    excel.Save();

    const QJsonArray sheets = XlrdSheets(file);
    ASSERT_EQ(sheets.size(), 1);
    ExpectSample(sheets[0].toObject());
}

TEST_F(XlsFixture, ReadsTheSheetSayfaNoNamesWhateverSheetIsActive)
{
    if (!HasXlrd())
        GTEST_SKIP() << "python3-xlwt is not installed";
    // xlwt writes a workbook whose first sheet is the active one.
    const QString file = Path("okunan.xls");
    ASSERT_TRUE(testsupport::RunPython(QStringLiteral(R"(
import datetime, sys, xlwt
b = xlwt.Workbook()
s1 = b.add_sheet("Bir"); s1.write(0, 0, "first sheet")
s2 = b.add_sheet("Iki")
s2.write(0, 0, "Kod"); s2.write(0, 1, "Tutar"); s2.write(0, 2, "Miktar")
s2.write(1, 0, "0012"); s2.write(1, 1, 12.5); s2.write(1, 2, "-3 adet")
s2.write(3, 3, "son")
s2.write(2, 3, datetime.date(2024, 3, 15), xlwt.easyxf(num_format_str="DD.MM.YYYY"))
b.save(sys.argv[1])
)"), {}, {file}).has_value());

    // The Turkish format locale gives the decimal comma and the day.month.year date the expected
    // texts show; it is reset before the sheet-3 check.
    TStr::SetFormatLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    TOyExcel excel;
    // Sheet 2 is "Iki", though xlwt saved the first sheet as the active one.
    excel.OpenFile(file, QString(), 2, nullptr, TOyExcel::MSExcel);
    // xlwt's last row and column, 3 counted from 0, give 4 used rows and 4 used columns.
    EXPECT_EQ(excel.UsedRows(), 4);
    EXPECT_EQ(excel.UsedColums(), 4);
    EXPECT_EQ(excel.GetStrValue(1, 1), QStringLiteral("Kod"));
    EXPECT_EQ(excel.GetStrValue(1, 2), QStringLiteral("0012"));
    EXPECT_EQ(excel.GetStrValue(2, 2), QStringLiteral("12,5"));
    EXPECT_EQ(excel.GetExtValue(2, 2), 12.5);
    // The integer reads give 125 for the cell shown as "12,5", 12 for the text "0012" and 0 for
    // "-3 adet", while the floating read of that last text gives -3.
    EXPECT_EQ(excel.GetIntValue(2, 2), 125);
    EXPECT_EQ(excel.GetExtValue(3, 2), -3.0);
    EXPECT_EQ(excel.GetIntValue(3, 2), 0);  // the scan stops at the minus sign
    EXPECT_EQ(excel.GetIntValue(1, 2), 12);
    EXPECT_EQ(excel.GetStrValue(4, 4), QStringLiteral("son"));
    EXPECT_EQ(excel.GetStrValue(4, 3), QStringLiteral("15.03.2024"));  // a date, in the user's short form
    // Cells past the used range read as empty text and 0.
    EXPECT_EQ(excel.GetStrValue(9, 9), QString());
    EXPECT_EQ(excel.GetExtValue(9, 9), 0.0);
    TStr::ResetFormatLocale();

    // The workbook has two sheets, so opening sheet 3 fails with the number in its message and
    // leaves the component closed.
    EXPECT_TRUE(ErrorOf([&] { excel.OpenFile(file, QString(), 3, nullptr, TOyExcel::MSExcel); }).contains(QStringLiteral("3")));
    EXPECT_FALSE(excel.Active());
}

TEST_F(XlsFixture, DataPasswordEnciphersWritesAndDeciphersReads)
{
    if (!HasXlrd())
        GTEST_SKIP() << "python3-xlrd is not installed";
    const QString file = Path("sifreli.xls");
    const QString password = QStringLiteral("gizli");
    {
        TOyExcel excel;
        // With a data password, SetDeger2 enciphers its text, while SetDeger3's cell is stored as
        // given, as the check of column 2 shows.
        excel.OpenFile(file, password, 1, nullptr, TOyExcel::MSExcel);
        excel.SetDeger2(1, 1, QStringLiteral("Müşteri 42"));
        excel.SetDeger3(2, 1, QStringLiteral("açık"));
        // The inner block ends the writing component before the file is read back.
        excel.SaveAs(file);
    }
    // The cipher salts each text: what the file holds deciphers to the value.
    const QJsonObject sheet = XlrdSheets(file)[0].toObject();
    const QString stored = XlrdCell(sheet, 1, 1)[QStringLiteral("value")].toString();
    EXPECT_NE(stored, QStringLiteral("Müşteri 42"));
    EXPECT_EQ(TOyGenelCmp::MadSifreCoz(stored, password), QStringLiteral("Müşteri 42"));
    EXPECT_EQ(XlrdCell(sheet, 2, 1)[QStringLiteral("value")].toString(), QStringLiteral("açık"));

    TOyExcel excel;
    excel.OpenFile(file, password, 1, nullptr, TOyExcel::MSExcel);
    EXPECT_EQ(excel.GetStrValue(1, 1), QStringLiteral("Müşteri 42"));
    // Two blanks count as no password, so the read returns the stored cipher text unchanged.
    excel.SetVeriSifre(QStringLiteral("  "));  // blank: no cipher
    EXPECT_EQ(excel.GetStrValue(1, 1), stored);
}

TEST_F(XlsFixture, OnSetValueMayChangeTheValueOrSkipTheCell)
{
    TOyExcel excel;
    // Nothing is saved and xlrd is not used: the checks read back from the open workbook.
    excel.OpenFile(Path("olay.xls"), QString(), 1, nullptr, TOyExcel::MSExcel);
    QList<QPair<int, int>> asked;
    // The handler runs before each SetValue write with the cell, its style and its value open to
    // change. Clearing yazilsin skips the write, so column 2 stays empty while the other values
    // come out upper-cased.
    excel.SetOnSetValue([&](qint32 sutun, qint32 satir, THucreOzellikRec &style, QString &value, bool &yazilsin) {
        asked << qMakePair(sutun, satir);
        if (sutun == 2)
            yazilsin = false;
        value = value.toUpper();
        style.Font.Style = fsBold;
    });
    excel.SetValue(1, 1, QStringLiteral("ilk"));
    excel.SetValue(2, 1, QStringLiteral("atla"));
    THucreOzellikRec rec;
    excel.SetValue(3, 1, QStringLiteral("kayıt"), rec);
    EXPECT_EQ(asked, (QList<QPair<int, int>>{{1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(excel.GetStrValue(1, 1), QStringLiteral("ilk").toUpper());
    EXPECT_EQ(excel.GetStrValue(2, 1), QString());
    EXPECT_EQ(excel.GetStrValue(3, 1), QStringLiteral("kayıt").toUpper());
}

TEST_F(XlsFixture, SheetsAreAddedBeforeTheCurrentSelectedByNameAndDeleted)
{
    if (!HasXlrd())
        GTEST_SKIP() << "python3-xlrd is not installed";
    const QString file = Path("sayfalar.xls");
    TOyExcel excel;
    excel.OpenFile(file, QString(), 1, nullptr, TOyExcel::MSExcel);
    excel.SetDeger3(1, 1, QStringLiteral("ilk sayfa"));
    // AddSheet puts the new sheet before the current one and makes it current: [Sheet1] becomes
    // [Yeni, Sheet1] and then [Silinecek, Yeni, Sheet1]. DeleteSheet(1) removes the first, leaving
    // [Yeni, Sheet1], the order xlrd reads from the file.
    excel.AddSheet(QStringLiteral("Yeni"));
    excel.SetDeger3(1, 1, QStringLiteral("yeni sayfa"));
    excel.AddSheet(QStringLiteral("Silinecek"));
    excel.SayfaSec(QStringLiteral("Sheet1"));
    EXPECT_EQ(excel.GetStrValue(1, 1), QStringLiteral("ilk sayfa"));
    excel.SayfaSec(QStringLiteral("Yeni"));
    EXPECT_EQ(excel.GetStrValue(1, 1), QStringLiteral("yeni sayfa"));
    // Selecting a sheet name that does not exist throws.
    EXPECT_FALSE(ErrorOf([&] { excel.SayfaSec(QStringLiteral("Yok")); }).isEmpty());
    excel.DeleteSheet(1);  // "Silinecek", inserted before "Yeni"
    EXPECT_EQ(excel.GetStrValue(1, 1), QStringLiteral("yeni sayfa"));  // the first sheet is current now
    excel.Save();

    const QJsonArray sheets = XlrdSheets(file);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Yeni"));
    EXPECT_EQ(sheets[1].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Sheet1"));
    EXPECT_EQ(XlrdCell(sheets[1].toObject(), 1, 1)[QStringLiteral("value")].toString(), QStringLiteral("ilk sayfa"));
}

TEST_F(XlsFixture, FailedSaveLeavesTheComponentInactive)
{
    TOyExcel excel;
    excel.OpenFile(Path("kayit.xls"), QString(), 1, nullptr, TOyExcel::MSExcel);
    excel.SetDeger3(1, 1, QStringLiteral("x"));
    // A name of another type is refused before writing: the workbook stays open.
    EXPECT_TRUE(ErrorOf([&] { excel.SaveAs(Path("kayit.ods")); }).contains(QStringLiteral("\".ods\"")));
    EXPECT_TRUE(excel.Active());
    EXPECT_EQ(excel.DosyaAdi(), Path("kayit.xls"));

    // A plain file named "dosya" makes any path through it unreachable, so the write itself fails.
    ASSERT_TRUE(testsupport::WriteFileBytes(Path("dosya"), "not a folder"));
    const QString unreachable = Path("dosya/kayit.xls");
    EXPECT_FALSE(ErrorOf([&] { excel.SaveAs(unreachable); }).isEmpty());
    // A failed write closes the component: later reads and Save raise the not-connected message.
    EXPECT_FALSE(excel.Active());
    EXPECT_EQ(ErrorOf([&] { excel.GetStrValue(1, 1); }), QStringLiteral("Baglanti Kurulmadı..."));
    EXPECT_EQ(ErrorOf([&] { excel.Save(); }), QStringLiteral("Baglanti Kurulmadı..."));
}

// ---------------------------------------------------------------------------------
// The OOExcel kind against a real headless LibreOffice.

struct CalcFixture : XlsFixture
{
    // GTEST_SKIP in SetUp skips the test body too, so both the office and xlrd must be present.
    void SetUp() override
    {
        if (!HasOffice())
            GTEST_SKIP() << "LibreOffice Calc is not installed";
        if (!HasXlrd())
            GTEST_SKIP() << "python3-xlrd is not installed";
    }
};

TEST_F(CalcFixture, WritesFormatsMergesGroupsAndSavesXlsAndOds)
{
    const QString xls = Path("calc.xls");
    const QString ods = Path("calc.ods");
    qint64 pid = 0;
    {
        TOyExcel excel;
        excel.OpenFile(xls, QString(), 1, nullptr, TOyExcel::OOExcel);
        // OfficeProcessId is static, so the process is looked up without the component.
        pid = TOyExcel::OfficeProcessId();
        ASSERT_GT(pid, 0);
        // A new document is stored under its name at once, as an Excel 97 file.
        EXPECT_EQ(testsupport::ReadFileBytes(xls).left(4), QByteArray::fromHex("d0cf11e0"));
        FillSample(excel);
        EXPECT_EQ(excel.UsedRows(), 6);
        EXPECT_EQ(excel.UsedColums(), 4);
        EXPECT_EQ(excel.GetStrValue(1, 2), QStringLiteral("0123"));
        EXPECT_EQ(excel.GetExtValue(2, 2), 1234.5);
        // Unlike the MSExcel kind, this kind accepts a row selection.
        excel.SelectRows(QStringLiteral("2"), QStringLiteral("3"));
        excel.Save();
        // SaveAs to ods changes DosyaAdi; a name of unknown type is then refused and leaves the
        // document open.
        excel.SaveAs(ods);
        EXPECT_EQ(excel.DosyaAdi(), ods);
        EXPECT_FALSE(ErrorOf([&] { excel.SaveAs(Path("calc.txt")); }).isEmpty());
        EXPECT_TRUE(excel.Active());
    }
    // Leaving the block destroys the component, which ends the office: no process id is reported
    // and no process is left in its group.
    EXPECT_EQ(TOyExcel::OfficeProcessId(), 0);
    EXPECT_FALSE(OfficeGroupAlive(pid));

    const QJsonArray sheets = XlrdSheets(xls);
    ASSERT_EQ(sheets.size(), 1);
    // These are the same ExpectSample checks as for the library kind, so both kinds must write the
    // same cells, formats and layout.
    ExpectSample(sheets[0].toObject());
    // The ODS is an OpenDocument package, not an Excel file under another name.
    EXPECT_EQ(testsupport::ReadFileBytes(ods).mid(30, 8), QByteArrayLiteral("mimetype"));
    EXPECT_TRUE(testsupport::ReadFileBytes(ods).contains("application/vnd.oasis.opendocument.spreadsheet"));

    TOyExcel again;
    again.OpenFile(ods, QString(), 1, nullptr, TOyExcel::OOExcel);
    EXPECT_EQ(again.GetStrValue(1, 1), QStringLiteral("Başlık ğüşiöç"));
    EXPECT_EQ(again.GetStrValue(1, 5), QStringLiteral("grup"));
    EXPECT_EQ(again.UsedRows(), 6);
    // Deactivating ends the office too, as destruction did above.
    again.SetActive(false);
    EXPECT_EQ(TOyExcel::OfficeProcessId(), 0);
}

TEST_F(CalcFixture, ReadsSheetTwoOfAWorkbookAndItsSheetsChange)
{
    const QString file = Path("okunan.xls");
    ASSERT_TRUE(testsupport::RunPython(QStringLiteral(R"(
import datetime, sys, xlwt
b = xlwt.Workbook()
b.add_sheet("Bir").write(0, 0, "first sheet")
s2 = b.add_sheet("Iki")
s2.write(0, 0, "Kod"); s2.write(1, 0, "0012"); s2.write(1, 1, 12.5); s2.write(2, 2, "-3 adet")
s2.write(2, 0, datetime.date(2024, 3, 15), xlwt.easyxf(num_format_str="DD.MM.YYYY"))
b.save(sys.argv[1])
)"), {}, {file}).has_value());
    TStr::SetFormatLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    TOyExcel excel;
    excel.OpenFile(file, QString(), 2, nullptr, TOyExcel::OOExcel);
    // The furthest cells lie in row 3 and column 3, so both used counts are 3.
    EXPECT_EQ(excel.UsedRows(), 3);
    EXPECT_EQ(excel.UsedColums(), 3);
    EXPECT_EQ(excel.GetStrValue(1, 1), QStringLiteral("Kod"));
    EXPECT_EQ(excel.GetStrValue(1, 2), QStringLiteral("0012"));
    EXPECT_EQ(excel.GetStrValue(2, 2), QStringLiteral("12,5"));
    EXPECT_EQ(excel.GetExtValue(3, 3), -3.0);
    EXPECT_EQ(excel.GetIntValue(3, 3), 0);
    EXPECT_EQ(excel.GetStrValue(1, 3), QStringLiteral("15.03.2024"));  // not its day number
    // A write renews what is read.
    excel.SetDeger3(1, 2, QStringLiteral("yeni"));
    EXPECT_EQ(excel.GetStrValue(1, 2), QStringLiteral("yeni"));
    TStr::ResetFormatLocale();

    // The sheets are [Bir, Iki] with Iki current; Eklenen goes before Iki and becomes current,
    // giving [Bir, Eklenen, Iki]. After SayfaSec("Bir"), DeleteSheet(1) removes Bir, and the first
    // sheet, Eklenen, becomes current, as the next read and the saved order show.
    excel.AddSheet(QStringLiteral("Eklenen"));
    excel.SetDeger3(1, 1, QStringLiteral("eklenen sayfa"));
    excel.SayfaSec(QStringLiteral("Bir"));
    EXPECT_EQ(excel.GetStrValue(1, 1), QStringLiteral("first sheet"));
    excel.DeleteSheet(1);
    EXPECT_EQ(excel.GetStrValue(1, 1), QStringLiteral("eklenen sayfa"));
    excel.Save();
    // The office is ended before xlrd reads the saved file.
    excel.SetActive(false);

    const QJsonArray sheets = XlrdSheets(file);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Eklenen"));
    EXPECT_EQ(sheets[1].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Iki"));
    EXPECT_EQ(XlrdCell(sheets[1].toObject(), 1, 2)[QStringLiteral("value")].toString(), QStringLiteral("yeni"));
}

TEST_F(CalcFixture, FailedSaveClosesTheDocumentAndEndsTheOffice)
{
    TOyExcel excel;
    // Opening a name that does not exist yet creates a new ods document, so the office is running.
    excel.OpenFile(Path("kayit.ods"), QString(), 1, nullptr, TOyExcel::OOExcel);
    const qint64 pid = TOyExcel::OfficeProcessId();
    ASSERT_GT(pid, 0);
    excel.SetDeger3(1, 1, QStringLiteral("x"));
    ASSERT_TRUE(testsupport::WriteFileBytes(Path("dosya"), "not a folder"));
    // The failed write closes the document and ends the office process along with its group.
    EXPECT_FALSE(ErrorOf([&] { excel.SaveAs(Path("dosya/kayit.ods")); }).isEmpty());
    EXPECT_FALSE(excel.Active());
    EXPECT_EQ(ErrorOf([&] { excel.GetStrValue(1, 1); }), QStringLiteral("Baglanti Kurulmadı..."));
    EXPECT_EQ(TOyExcel::OfficeProcessId(), 0);
    EXPECT_FALSE(OfficeGroupAlive(pid));
    // An unknown type is refused before any office is started, as the process id staying 0 shows.
    EXPECT_TRUE(ErrorOf([&] { excel.OpenFile(Path("a.txt"), QString(), 1, nullptr, TOyExcel::OOExcel); })
                    .contains(QStringLiteral("\".txt\"")));
    EXPECT_EQ(TOyExcel::OfficeProcessId(), 0);
}

// A workbook left open to the program's end: the office ends with the program.
TEST_F(CalcFixture, OfficeEndsWithTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a fork of this one
    // The child runs this test afresh, with a folder of its own: the names come by the
    // environment it inherits.
    const QString pidFile = Path("office.pid");
    if (qEnvironmentVariableIsEmpty("OYEXCEL_TEST_FOLDER"))  // set by the parent only
        qputenv("OYEXCEL_TEST_FOLDER", dir.path().toUtf8());
    // The child, a fresh run of this test binary, leaks a component with a new document open,
    // writes the office's process id into the parent's folder and exits with 0. EXPECT_EXIT needs
    // only that exit code; the empty pattern accepts any output.
    EXPECT_EXIT(
        {
            const QString folder = QString::fromUtf8(qgetenv("OYEXCEL_TEST_FOLDER"));
            auto *leaked = new TOyExcel;
            leaked->OpenFile(folder + QStringLiteral("/acik.ods"), QString(), 1, nullptr, TOyExcel::OOExcel);
            testsupport::WriteFileBytes(folder + QStringLiteral("/office.pid"),
                                        QByteArray::number(TOyExcel::OfficeProcessId()));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Unset so that later tests in this process run as a parent.
    qunsetenv("OYEXCEL_TEST_FOLDER");
    const qint64 pid = testsupport::ReadFileBytes(pidFile).toLongLong();
    ASSERT_GT(pid, 0);
    // The new document was stored at once, so the file exists even though the child never saved.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("acik.ods"))));
    // With the child gone, no process of the office's group is left.
    EXPECT_FALSE(OfficeGroupAlive(pid));
}

} // namespace
