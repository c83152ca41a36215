// The pop-up form's formatted workbook, read back by the spreadsheet library and by
// xlrd, and the import of sheets LibreOffice wrote through the real import panel.

// The card table's helpers come before the controls' headers, whose "ftInteger" of the
// button edit would make the dataset's ambiguous in them.
#include "GridTestSupport.h"

#include "K_OyRxDBGridGenelU.h"

#include "Abort.h"
#include "HelperOyException.h"
#include "AppTestSupport.h"
#include "GridWorkbookTestSupport.h"
#include "GridWorkbookWriter.h"
#include "HelperOyUtils.h"
#include "OYRXDBGrid.h"
#include "OyDetailGrids.h"
#include "OyExcel.h"
#include "OyGenelU.h"
#include "OyRxDBGridPopup.h"
#include "spreadsheet/CFileTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>

using namespace platform;

namespace {

// The integers keep red in the low byte and blue in the high byte. So 0x0000FFFF has red FF, green
// FF and blue 00, which xlrd reads back as the RGB fill [255,255,0] of the Kod title, and kRed
// comes back as [255,0,0].
constexpr qint32 kYellow = 0x0000FFFF;  // $00BBGGRR
constexpr qint32 kRed = 0x000000FF;
constexpr qint32 kBlue = 0x00FF0000;

/// Records the files the desktop was asked to open instead of opening them.
class OpenRecorder : public QObject
{
    Q_OBJECT
public:
    // Local paths of the file URLs handed to the desktop, in the order they came; the menu-command
    // test expects exactly the one workbook it wrote.
    QStringList opened;
public slots:
    // setUrlHandler names this slot by the string "open", so it must stay a slot with this name
    // and signature, and the class needs Q_OBJECT and the moc include at the end of the file.
    void open(const QUrl &url) { opened << url.toLocalFile(); }
};

// A general component whose messages a hook answers, the pop-up component and form, and
// grids on a host form.
class ExcelFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        // The general component is built inside the temporary directory, so its program folder and
        // the TEMP folder under it are removed with the directory.
        genel = gridtest::MakeGenel<TOyGenelCmp>(dir);
        // Every message text the general component raises is appended to messages, which is how
        // the tests see the form's errors and its completion message.
        gridtest::CollectMessages(*genel, messages);
        component = std::make_unique<TOyRxDBGridPopup>();
        // The popup component is wired to the general component before the form is fetched.
        component->SetComponent(genel.get());
        form = K_OyRxDBGridGenelF();
        // The form is only watched through a QPointer, so the fixture asserts that it exists and
        // does not own it.
        ASSERT_TRUE(form);
        host = std::make_unique<QWidget>();
        host->setObjectName(QStringLiteral("ListeForm"));
        host->resize(600, 400);
        // With this handler, QDesktopServices::openUrl on a local file lands in OpenRecorder::open
        // instead of starting a program, so the export's "open it" step can be checked without a
        // spreadsheet running.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    }
    void TearDown() override
    {
        // The handler is removed before the recorder member is destroyed with the fixture.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Host goes before the popup component, taking the grids and data sources parented to it.
        host.reset();
        component.reset();
    }

    /// A grid on the host over table, one column per field named in fields.
    TOYRXDBGrid *MakeGrid(TDataSet *table, const QStringList &fields, const QString &name)
    {
        // The source and grid are children of host and die with it, but the table is not: the
        // caller keeps it alive for as long as the grid is used.
        auto *source = new TDataSource(host.get());
        source->SetDataSet(table);
        auto *grid = new TOYRXDBGrid(host.get());
        grid->setObjectName(name);
        for (const QString &field : fields) {
            TColumn *column = grid->Columns().Add();
            column->SetFieldName(field);
            // The first letter is kept and the rest lowercased, e.g. "KOD" gives "Kod" and "TUTAR"
            // gives "Tutar"; the tests read these captions back as the title cells.
            column->Title().Caption = field.left(1) + field.mid(1).toLower();
        }
        grid->SetDataSource(source);
        return grid;
    }
    // Workbooks go into the test's temporary directory and disappear with it.
    QString XlsFile(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    std::unique_ptr<TOyGenelCmp> genel;
    // Message texts in the order the hook received them.
    QStringList messages;
    std::unique_ptr<TOyRxDBGridPopup> component;
    // Goes null if the form is deleted.
    QPointer<TK_OyRxDBGridGenelF> form;
    std::unique_ptr<QWidget> host;
    OpenRecorder recorder;
};

// Builds an in-memory table. String fields get size 40 and other types size 0, and each row's
// values go in field order. An empty rows list gives a dataset with fields and no records. The
// cursor is left on the first record so a grid over it starts at the top.
std::unique_ptr<TOyMemoryData> MakeTable(const QList<QPair<QString, TFieldType>> &fields, const QList<QVariantList> &rows)
{
    auto table = std::make_unique<TOyMemoryData>();
    for (const auto &[name, type] : fields)
        table->FieldDefs().Add(name, type, type == platform::ftString ? 40 : 0);
    table->CreateDataSet();
    for (const QVariantList &row : rows)
        table->AppendRecord(row);
    table->First();
    return table;
}

/// A sheet of a workbook as the spreadsheet library reads it (TOyExcel over TXLSFile);
/// columns and rows from 1.
class SheetReader
{
public:
    // Opens the sheet as the MSExcel kind, i.e. through the spreadsheet library and not through
    // LibreOffice; the sheet number counts from 1.
    SheetReader(const QString &file, int sheet) { m_excel.OpenFile(file, QString(), sheet, nullptr, TOyExcel::MSExcel); }
    // Column comes before row, both from 1: At(2, 1) is column B of the title row.
    QString At(int column, int row) { return m_excel.GetStrValue(column, row); }
    int Rows() { return m_excel.UsedRows(); }
    int Columns() { return m_excel.UsedColums(); }

private:
    TOyExcel m_excel;
};

// --- the formatted workbook ----------------------------------------------------------------

TEST_F(ExcelFormTest, CellsCarryTheGridsDecimalsColoursAndFonts)
{
    // Covers the kinds the writer formats: an integer, a string with a leading zero, two floats, a
    // memo holding a line break, and a field that is hidden below.
    auto table = MakeTable({{QStringLiteral("ID"), platform::ftInteger},
                            {QStringLiteral("KOD"), platform::ftString},
                            {QStringLiteral("TUTAR"), platform::ftFloat},
                            {QStringLiteral("ORAN"), platform::ftFloat},
                            {QStringLiteral("NOT"), platform::ftMemo},
                            {QStringLiteral("GIZLI"), platform::ftString}},
                           {{7, QStringLiteral("0123"), 1234.5, 0.25, QStringLiteral("çok\r\nsatır"), QStringLiteral("x")},
                            {-3, QStringLiteral("B"), -2.125, 1.5, QString(), QStringLiteral("y")}});
    // Two decimals with a thousands separator; xlrd is expected to report the Excel format "0.00"
    // on TUTAR's cells.
    qobject_cast<TFloatField *>(table->FieldByName(QStringLiteral("TUTAR")))->SetDisplayFormat(QStringLiteral("#,##0.00;-#,##0.00"));
    // Ten characters between the point and the semicolon name no format of the nine.
    qobject_cast<TFloatField *>(table->FieldByName(QStringLiteral("ORAN")))->SetDisplayFormat(QStringLiteral("0.0000000000;-0"));
    TOYRXDBGrid *grid = MakeGrid(table.get(), {"ID", "KOD", "TUTAR", "ORAN", "NOT", "GIZLI"}, QStringLiteral("Grid1"));
    // GIZLI (index 5) is hidden, so the sheet has five used columns, not six.
    grid->Columns()[5]->SetVisible(false);
    TColumn *kod = grid->Columns()[1];
    kod->Title().Color = kYellow;
    kod->Title().Font.Color = kRed;
    kod->Title().Font.Font.setBold(true);
    kod->Title().Font.Font.setFamily(QStringLiteral("Courier New"));
    kod->Font().Font.setBold(true);  // the cells drop the column font's bold
    kod->SetColor(kBlue);
    grid->Columns()[2]->SetColor(qint32(0x00FFFFFF));  // clWhite: no fill
    // Negative amounts are painted red and bold by the form's handler.
    grid->SetOnGetCellParams([](QObject *, TField *field, TDBGridFont &font, qint32 &background, bool highlight) {
        // The writer asks for cell parameters without highlight.
        EXPECT_FALSE(highlight);
        if (field->FieldName() == QStringLiteral("TUTAR") && field->AsFloat() < 0) {
            background = kRed;
            font.Font.setBold(true);
        }
    });

    const QString file = XlsFile("formatted.xls");
    // False asks for the plain export, without detail grids.
    TK_OyRxDBGridGenelF::WriteFormattedWorkbook(grid, false, file);
    // After writing, the dataset is past its last record and its controls are enabled again.
    EXPECT_TRUE(table->Eof()) << "the dataset is left past its last record";
    EXPECT_FALSE(table->ControlsDisabled());

    SheetReader read(file, 1);
    // Three rows: the title row and the two records.
    EXPECT_EQ(read.Rows(), 3);
    EXPECT_EQ(read.Columns(), 5) << "a hidden column is left out";
    EXPECT_EQ(read.At(2, 1), QStringLiteral("Kod"));
    EXPECT_EQ(read.At(2, 2), QStringLiteral("0123"));
    // The memo comes back with its CR LF intact.
    EXPECT_EQ(read.At(5, 2), QStringLiteral("çok\r\nsatır"));

    // The xlrd part runs only where python3 has xlrd; otherwise the test ends skipped after the
    // library checks above have already passed.
    const auto sheets = gridtest::XlrdSheets(file);
    if (!sheets)
        GTEST_SKIP() << "python3 with xlrd is not installed";
    // xlrd counts sheets, rows and columns from 0, unlike SheetReader: CellKey(0, 1) is the cell
    // At(2, 1) read above.
    const auto &cells = sheets->at(0);
    using gridtest::CellKey;
    struct Expect
    {
        int row, col;
        const char *value;
        const char *format;
        bool bold;
        QJsonValue fill;
    };
    // Integers come back from xlrd as floats such as "7.0" with format "0". TUTAR takes "0.00"
    // from "#,##0.00;-#,##0.00", while ORAN's ten decimals leave General. Only the negative amount
    // carries the handler's bold and red fill.
    const Expect expected[] = {
        {0, 0, "Id", "General", false, QJsonValue::Null},                            // clBtnFace: no fill
        {0, 1, "Kod", "General", true, QJsonArray{255, 255, 0}},                     // the title's colour
        {1, 0, "7.0", "0", false, QJsonValue::Null},
        {2, 0, "-3.0", "0", false, QJsonValue::Null},
        {1, 1, "0123", "General", false, QJsonArray{0, 0, 255}},                     // the column's colour
        {1, 2, "1234.5", "0.00", false, QJsonValue::Null},                           // clWhite: no fill
        {2, 2, "-2.125", "0.00", true, QJsonArray{255, 0, 0}},                       // the handler's
        {1, 3, "0.25", "General", false, QJsonValue::Null},                          // d = 10 keeps General
        {2, 3, "1.5", "General", false, QJsonValue::Null},
    };
    // Each expectation reports its cell key when it fails.
    for (const Expect &e : expected) {
        const QJsonObject cell = cells.value(CellKey(e.row, e.col));
        const QString where = CellKey(e.row, e.col);
        EXPECT_EQ(cell[QStringLiteral("v")].toString(), QString::fromUtf8(e.value)) << qPrintable(where);
        EXPECT_EQ(cell[QStringLiteral("fmt")].toString(), QString::fromUtf8(e.format)) << qPrintable(where);
        EXPECT_EQ(cell[QStringLiteral("bold")].toBool(), e.bold) << qPrintable(where);
        EXPECT_EQ(cell[QStringLiteral("fill")], e.fill) << qPrintable(where);
    }
    // The title keeps the column title's font family, and its font colour kRed comes back as RGB
    // [255,0,0].
    EXPECT_EQ(cells.value(CellKey(0, 1))[QStringLiteral("font")].toString(), QStringLiteral("Courier New"));
    EXPECT_EQ(cells.value(CellKey(0, 1))[QStringLiteral("colour")].toArray(), (QJsonArray{255, 0, 0}));
    // The "@rows" entry holds the sheet's row count as text: one title row plus two records.
    EXPECT_EQ(cells.value(QStringLiteral("@rows"))[QStringLiteral("v")].toString(), QStringLiteral("3"));
}

TEST_F(ExcelFormTest, DetailGridsGoUnderTheirMasterRecordAndTheOthersAroundIt)
{
    // The detail table is linked by MID to the master's ID, so record 1 has two lines, record 2
    // none and record 3 one.
    auto master = MakeTable({{QStringLiteral("ID"), platform::ftInteger}, {QStringLiteral("AD"), platform::ftString}},
                            {{1, QStringLiteral("bir")}, {2, QStringLiteral("iki")}, {3, QStringLiteral("üç")}});
    auto detail = MakeTable({{QStringLiteral("MID"), platform::ftInteger}, {QStringLiteral("KALEM"), platform::ftString}},
                            {{1, QStringLiteral("1a")}, {1, QStringLiteral("1b")}, {3, QStringLiteral("3a")}});
    auto header = MakeTable({{QStringLiteral("BASLIK"), platform::ftString}}, {{QStringLiteral("Rapor")}});
    auto total = MakeTable({{QStringLiteral("TOPLAM"), platform::ftString}}, {{QStringLiteral("Genel")}});
    TOYRXDBGrid *masterGrid = MakeGrid(master.get(), {"ID", "AD"}, QStringLiteral("GridMaster"));
    // The detail follows the master grid's data source, so it shows only the lines of the current
    // master record.
    detail->SetMasterSource(masterGrid->DataSource());
    detail->SetMasterFields(QStringLiteral("ID"));
    detail->SetDetailFields(QStringLiteral("MID"));
    TOYRXDBGrid *detailGrid = MakeGrid(detail.get(), {"KALEM"}, QStringLiteral("GridDetay"));
    TOYRXDBGrid *headerGrid = MakeGrid(header.get(), {"BASLIK"}, QStringLiteral("GridBaslik"));
    TOYRXDBGrid *totalGrid = MakeGrid(total.get(), {"TOPLAM"}, QStringLiteral("GridToplam"));
    // The list order is subtotal, detail, header, which differs from the sheet order. The expected
    // layout puts the header above, each detail under its own master record and the subtotal at
    // the end.
    const struct { TOYRXDBGrid *grid; TOYDBGridDGType type; } items[] = {
        {totalGrid, dgtSubTotal}, {detailGrid, dgtDetail}, {headerGrid, dgtHeader},
        {masterGrid, dgtDetail},  // listed under itself: written once, not without end
    };
    for (const auto &item : items) {
        // Each Add appends a TDetailGrid entry to the master grid's list.
        TDetailGrid &entry = masterGrid->OY_DetailGrid().Add();
        entry.SetGrid(item.grid);
        entry.SetGridType(item.type);
    }

    // What each row holds, column by column ("" for none), with the detailed export and without.
    const QList<QStringList> detailed = {
        {"Baslik"}, {"Rapor"}, {},
        {"Id", "Ad"},
        {"1", "bir"}, {"", "Kalem"}, {"", "1a"}, {"", "1b"}, {},
        {"2", "iki"},  // no detail record: not even its title
        {"3", "üç"}, {"", "Kalem"}, {"", "3a"}, {},
        {},
        {"Toplam"}, {"Genel"},
    };
    const QList<QStringList> plain = {{"Id", "Ad"}, {"1", "bir"}, {"2", "iki"}, {"3", "üç"}};
    // The same master grid is written twice. The plain export holds only its own title and three
    // records.
    for (const bool detayli : {true, false}) {
        const QString file = XlsFile(detayli ? "detayli.xls" : "duz.xls");
        TK_OyRxDBGridGenelF::WriteFormattedWorkbook(masterGrid, detayli, file);
        SheetReader read(file, 1);
        const QList<QStringList> &expected = detayli ? detailed : plain;
        // Two rows past the expected end are read as well; expected.value returns an empty list
        // there, so those rows must be empty.
        for (int r = 0; r < expected.size() + 2; ++r) {
            QStringList row;
            // Only columns A to C are compared; detail titles and lines sit one column in, in
            // column B.
            for (int c = 1; c <= 3; ++c)
                row << read.At(c, r + 1);
            // Trailing empty cells are dropped, so a row with only column A compares equal to a
            // one-item list and a blank row compares equal to {}.
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
            EXPECT_EQ(row, expected.value(r)) << (detayli ? "detailed" : "plain") << ", row " << r;
        }
    }
}

TEST_F(ExcelFormTest, AnEmptyDatasetGivesAWorkbookWithoutRows)
{
    // A table with its field and no records.
    auto table = MakeTable({{QStringLiteral("ID"), platform::ftInteger}}, {});
    TOYRXDBGrid *grid = MakeGrid(table.get(), {"ID"}, QStringLiteral("Grid1"));
    const QString file = XlsFile("empty.xls");
    // Detailed is asked for but there are no detail grids, so the result depends only on the empty
    // master.
    TK_OyRxDBGridGenelF::WriteFormattedWorkbook(grid, true, file);
    SheetReader read(file, 1);
    EXPECT_EQ(read.Rows(), 0) << "no title row either";
    const auto sheets = gridtest::XlrdSheets(file);
    if (!sheets)
        GTEST_SKIP() << "python3 with xlrd is not installed";
    // xlrd sees the sheet with zero rows.
    EXPECT_EQ(sheets->at(0).value(QStringLiteral("@rows"))[QStringLiteral("v")].toString(), QStringLiteral("0"));
}

TEST_F(ExcelFormTest, SeventyThousandRowsGoOnInASecondSheetUnderTheTitles)
{
    auto table = MakeTable({{QStringLiteral("NO"), platform::ftInteger}, {QStringLiteral("TUTAR"), platform::ftFloat}}, {});
    qobject_cast<TFloatField *>(table->FieldByName(QStringLiteral("TUTAR")))->SetDisplayFormat(QStringLiteral("0.0;-0.0"));
    // More records than one sheet's SheetRows can hold.
    constexpr int rows = 70000;
    for (int n = 1; n <= rows; ++n)
        table->AppendRecord({n, n / 2.0});
    TOYRXDBGrid *grid = MakeGrid(table.get(), {"NO", "TUTAR"}, QStringLiteral("Grid1"));
    const QString file = XlsFile("big.xls");
    TK_OyRxDBGridGenelF::WriteFormattedWorkbook(grid, false, file);

    // The first sheet holds the title row plus SheetRows - 1 records. Record SheetRows starts the
    // second sheet at its row 2, under a repeated title.
    const int firstSheetRecords = TGridWorkbookWriter::SheetRows - 1;
    SheetReader first(file, 1);
    SheetReader second(file, 2);
    EXPECT_EQ(first.Rows(), TGridWorkbookWriter::SheetRows);
    EXPECT_EQ(first.At(1, 2), QStringLiteral("1")) << "the first rows are not overwritten";
    EXPECT_EQ(first.At(1, firstSheetRecords + 1), QString::number(firstSheetRecords));
    EXPECT_EQ(second.At(2, 1), QStringLiteral("Tutar"));
    EXPECT_EQ(second.At(1, 2), QString::number(firstSheetRecords + 1));
    // The second sheet holds a title row plus the remaining rows - (SheetRows - 1) records.
    EXPECT_EQ(second.Rows(), rows - firstSheetRecords + 1);

    const auto sheets = gridtest::XlrdSheets(file);
    if (!sheets)
        GTEST_SKIP() << "python3 with xlrd is not installed";
    ASSERT_EQ(sheets->size(), 2);
    EXPECT_EQ(sheets->at(0).value(QStringLiteral("@rows"))[QStringLiteral("v")].toString(),
              QString::number(TGridWorkbookWriter::SheetRows));
    const int secondRows = rows - firstSheetRecords + 1;
    EXPECT_EQ(sheets->at(1).value(QStringLiteral("@rows"))[QStringLiteral("v")].toString(), QString::number(secondRows));
    // The last record lands on the second sheet's last row, and xlrd reports its NO of 70000 as
    // "70000.0".
    EXPECT_EQ(sheets->at(1).value(gridtest::CellKey(secondRows - 1, 0))[QStringLiteral("v")].toString(),
              QString::number(rows) + QStringLiteral(".0"));
    // The "0.0;-0.0" display format gives the Excel format "0.0" on the second sheet too.
    EXPECT_EQ(sheets->at(1).value(gridtest::CellKey(1, 1))[QStringLiteral("fmt")].toString(), QStringLiteral("0.0"));
}

TEST_F(ExcelFormTest, TheMenuCommandWritesTheNextFreeTempFileAndOpensIt)
{
    auto table = MakeTable({{QStringLiteral("ID"), platform::ftInteger}}, {{1}, {2}});
    TOYRXDBGrid *grid = MakeGrid(table.get(), {"ID"}, QStringLiteral("Grid1"));
    // The grid becomes the popup component the menu commands work on.
    form->SetPopupComponent(grid);
    // The command writes under the program folder's TEMP folder, which is created here so the lock
    // file can be put in it.
    const QString temp = genel->ProgramDizini() + QStringLiteral("TEMP/");
    QDir().mkpath(temp);
    // Temp1.XLS is held by a spreadsheet (its lock file is there).
    ASSERT_TRUE(cfiletest::WriteFileBytes(temp + QStringLiteral(".~lock.Temp1.XLS#"), "x"));
    // Returns the path it wrote; false asks for the plain export.
    const QString written = form->ExceleFormatliAktar(false);
    EXPECT_EQ(written, temp + QStringLiteral("Temp2.XLS"));
    // The workbook is handed to the desktop once, which the recorder caught.
    EXPECT_EQ(recorder.opened, QStringList{written});
    // Row 3 of column A is the second record, under the title and record 1.
    EXPECT_EQ(SheetReader(written, 1).At(1, 3), QStringLiteral("2"));

    form->SetPopupComponent(nullptr);
    // Without a grid the command returns an empty string.
    EXPECT_EQ(form->ExceleFormatliAktar(false), QString()) << "nothing without a grid";
}

// A TEMP folder that takes no file stops the export at once with the file and the
// cause, and leaves nothing; a read-only Temp1.XLS only moves it on to Temp2.XLS; where
// the workbook library cannot create the file, its own text gets the file and the cause.
TEST_F(ExcelFormTest, AFailedExportNamesTheFileAndTheCause)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders and files";
    auto table = MakeTable({{QStringLiteral("ID"), platform::ftInteger}}, {{1}, {2}});
    TOYRXDBGrid *grid = MakeGrid(table.get(), {"ID"}, QStringLiteral("Grid1"));
    form->SetPopupComponent(grid);
    const QString temp = genel->ProgramDizini() + QStringLiteral("TEMP");
    ASSERT_TRUE(QDir().mkpath(temp));
    // Hidden files are listed too, so a leftover lock or partial file would also show up.
    const auto files = [&] { return QDir(temp).entryList(QDir::Files | QDir::Hidden, QDir::Name); };
    // Toggles only the owner's write bit on TEMP; read and execute stay, so the folder can still
    // be listed.
    const auto writable = [&](bool yes) {
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::ExeOwner | (yes ? QFile::WriteOwner : QFile::Permissions()));
    };

    // With TEMP read-only, the menu command throws EOyException with the native path of Temp1.XLS
    // and the cause, and the desktop is not asked to open anything.
    writable(false);
    QString message;
    try {
        form->ExceleFormatliAktar(false);
    } catch (const EOyException &e) {
        message = QString::fromStdString(e.what());
    }
    EXPECT_EQ(message, QStringLiteral("Dosya yazılamadı: %1\nBu klasöre yazma izniniz yok.")
                           .arg(QDir::toNativeSeparators(temp + QStringLiteral("/Temp1.XLS"))));
    EXPECT_TRUE(recorder.opened.isEmpty());

    message.clear();
    // Called directly, the writer raises the workbook library's own "Can not create a file" text,
    // with the same cause in parentheses; it is caught as std::exception.
    try {
        TK_OyRxDBGridGenelF::WriteFormattedWorkbook(grid, false, temp + QStringLiteral("/Liste.XLS"));
    } catch (const std::exception &e) {
        message = QString::fromStdString(e.what());
    }
    EXPECT_EQ(message, QStringLiteral("Can not create a file: %1 (Bu klasöre yazma izniniz yok.)")
                           .arg(QDir::toNativeSeparators(temp + QStringLiteral("/Liste.XLS"))));
    // Write permission is restored before the listing and before the next step creates Temp1.XLS.
    writable(true);
    EXPECT_EQ(files(), QStringList()) << "a failed export left a file";

    // An existing, read-only Temp1.XLS is passed over for Temp2.XLS and is left in place.
    ASSERT_TRUE(cfiletest::WriteFileBytes(temp + QStringLiteral("/Temp1.XLS"), "eski"));
    QFile::setPermissions(temp + QStringLiteral("/Temp1.XLS"), QFile::ReadOwner);
    EXPECT_EQ(form->ExceleFormatliAktar(false), temp + QStringLiteral("/Temp2.XLS"));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("Temp1.XLS"), QStringLiteral("Temp2.XLS")}));
    form->SetPopupComponent(nullptr);
}

// --- import from a sheet ----------------------------------------------------------------------

/// A sheet LibreOffice wrote from CSV lines (UTF-8, comma-separated, English numbers) in
/// the type of extension.
QString SheetFromLibreOffice(const QString &folder, const QString &name, const QStringList &lines, QString *why,
                             const QString &extension = QStringLiteral("xls"))
{
    // The CSV is written next to the converted sheet, one line per entry and a newline after the
    // last.
    const QString csv = folder + QLatin1Char('/') + name + QStringLiteral(".csv");
    if (!cfiletest::WriteFileBytes(csv, lines.join(QLatin1Char('\n')).toUtf8() + '\n')) {
        *why = QStringLiteral("can't write the CSV");
        return QString();
    }
    // LibreOffice runs with its own profile folder under folder. On failure RunSoffice fills why
    // and an empty path comes back, which callers turn into a skip.
    if (!cfiletest::RunSoffice(folder + QStringLiteral("/profile"),
                               {QStringLiteral("--infilter=CSV:44,34,76,1,,1033"), QStringLiteral("--convert-to"),
                                extension, QStringLiteral("--outdir"), folder, csv},
                               why))
        return QString();
    // The converted file keeps the CSV's base name with the new extension, in folder.
    return folder + QLatin1Char('/') + name + QLatin1Char('.') + extension;
}

// A card table (ID, KOD, ADI, TUTAR) whose ID is read-only, shown in a grid the menu
// opened on, and LibreOffice's sheets.
class ImportTest : public ExcelFormTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first, since the cards' grid is put on its host and handed to
        // its form.
        ExcelFormTest::SetUp();
        // One card, 1|A1|Kalem|2.5. Every import expectation starts with this row.
        cards = gridtest::MakeCards({{1, "A1", "Kalem", 2.5}});
        // With ID read-only, it is not offered for import, so sheet columns A to C map to KOD, ADI
        // and TUTAR.
        cards->FieldByName(QStringLiteral("ID"))->SetReadOnly(true);
        grid = MakeGrid(cards.get(), {"ID", "KOD", "ADI", "TUTAR"}, QStringLiteral("Grid1"));
        host->show();
        form->SetPopupComponent(grid);
    }

    /// Runs the import command; step works the shown dialog each time it is shown (and
    /// answers whether it closed it). Answers how often the dialog was shown.
    int Import(const std::function<void(int shown)> &step)
    {
        int shown = 0;
        QPointer<QDialog> worked;
        // Polls the event loop of the dialog; the timer goes with this call.
        QTimer poll;
        // An interval of 0 fires on each pass of whatever event loop is running, including the
        // modal dialog's own loop inside ExceldenAktar.
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // worked only guards against re-entry while step runs. It is cleared afterwards, so a
            // dialog that step leaves open is stepped again with the next count.
            if (!dialog || !dialog->isVisible() || dialog == worked)
                return;
            worked = dialog;
            step(++shown);
            worked = nullptr;
        });
        poll.start();
        // Blocks in the dialog's modal loop until it closes; the poll timer stops when it is
        // destroyed at return.
        form->ExceldenAktar();
        return shown;
    }
    void Choose(const QString &file, int kind, bool titles)
    {
        form->FilenameEditExcel()->setText(file);
        // The Excel type is chosen by clicking its radio button, not by setting a value, so the
        // form's click handling runs.
        QTest::mouseClick(form->RadioGroupExcelType(kind), Qt::LeftButton);
        QCheckBox *box = form->CheckBASLIK();
        if (box->isChecked() != titles) {
            QStyleOptionButton option;
            option.initFrom(box);
            // The click goes to the checkbox indicator's rectangle as the current style lays it
            // out, so it toggles the box under any style.
            const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
        }
        ASSERT_EQ(box->isChecked(), titles);
    }
    QStringList Cards()
    {
        QStringList rows;
        // Rows come out as "ID|KOD|ADI|TUTAR". The amount goes through QString::number, so 2.5
        // gives "2.5" and -4 gives "-4", and an empty ID reads as "".
        for (cards->First(); !cards->Eof(); cards->Next())
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(cards->FieldByName(QStringLiteral("ID"))->AsString(), cards->FieldByName(QStringLiteral("KOD"))->AsString(),
                             cards->FieldByName(QStringLiteral("ADI"))->AsString(),
                             QString::number(cards->FieldByName(QStringLiteral("TUTAR"))->AsFloat()));
        return rows;
    }

    std::unique_ptr<TOyMemoryData> cards;
    TOYRXDBGrid *grid = nullptr;
};

struct KindCase
{
    const char *extension;
    // Index of the radio button in the Excel type group; kind is what OyExcel1 must report after
    // clicking it.
    int button;  ///< of "Excel Türü"
    TOyExcel::TExcelTuru kind;
};

class ImportKindTest : public ImportTest, public testing::WithParamInterface<KindCase>
{
};

TEST_P(ImportKindTest, ASheetLibreOfficeWroteFillsTheImportableColumns)
{
    const KindCase &c = GetParam();
    QString why;
    // The last line has a blank code, which must arrive as an empty KOD. The third line checks
    // that Turkish letters survive.
    const QString sheet = SheetFromLibreOffice(dir.path(), QStringLiteral("kartlar"),
                                               {QStringLiteral("Kod,Adı,Tutar"), QStringLiteral("B2,Defter,10.5"),
                                                QStringLiteral("C3,Çanta ığüşö,-4"), QStringLiteral("  ,Boş kod,7")},
                                               &why, QString::fromLatin1(c.extension));
    if (sheet.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    const int shown = Import([&](int) {
        EXPECT_EQ(form->ListBoxAktarimList()->count(), 3) << "the read-only ID is not offered";
        // Items are lettered by sheet column: A-) Kod, B-) Adı, C-) Tutar.
        EXPECT_EQ(form->ListBoxAktarimList()->item(0)->text(), QStringLiteral("A-) Kod"));
        EXPECT_EQ(form->ListBoxAktarimList()->item(2)->text(), QStringLiteral("C-) Tutar"));
        EXPECT_EQ(form->SpinEditExcelPage()->value(), 1);
        // With titles on, the first sheet row "Kod,Adı,Tutar" is skipped.
        Choose(sheet, c.button, true);
        EXPECT_EQ(form->OyExcel1()->ExcelTuru(), c.kind);
        // sBitBtnOY6 starts the import; on success the dialog closes by itself.
        QTest::mouseClick(form->sBitBtnOY6(), Qt::LeftButton);
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("İşlem tamamlandı.")});
    EXPECT_FALSE(form->OyExcel1()->Active());
    // The new records have an empty ID, since the read-only field is not filled.
    EXPECT_EQ(Cards(), (QStringList{QStringLiteral("1|A1|Kalem|2.5"), QStringLiteral("|B2|Defter|10.5"),
                                    QStringLiteral("|C3|Çanta ığüşö|-4"), QStringLiteral("||Boş kod|7")}));
    // The choices are kept for the next import.
    EXPECT_EQ(form->GlobalIni().readInteger(QString(), QStringLiteral("EXCELDEN_AKTARIM_TURU"), -1), c.button);
    EXPECT_TRUE(form->GlobalIni().readBool(QString(), QStringLiteral("EXCELDEN_AKTARIM_BASLIK_DURUMU"), false));
}

// Test names take the extension, e.g.
// Kinds/ImportKindTest.ASheetLibreOfficeWroteFillsTheImportableColumns/xls.
INSTANTIATE_TEST_SUITE_P(Kinds, ImportKindTest,
                         testing::Values(KindCase{"xls", 0, TOyExcel::MSExcel},  // the spreadsheet library
                                         KindCase{"ods", 1, TOyExcel::OOExcel}), // LibreOffice through UNO
                         [](const testing::TestParamInfo<KindCase> &info) { return std::string(info.param.extension); });

TEST_F(ImportTest, AFailureKeepsThePostedRecordsAndDropsTheHalfFilledOne)
{
    QString why;
    // The third sheet row puts a text into the amount: that record fails half-filled.
    const QString sheet = SheetFromLibreOffice(dir.path(), QStringLiteral("hatali"),
                                               {QStringLiteral("B2,Defter,10"), QStringLiteral("C3,Çanta,yüz")}, &why);
    if (sheet.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    const int shown = Import([&](int) {
        // The guard keeps a second call of step from repeating the scenario.
        if (messages.isEmpty()) {
            // First a missing file: the dialog stays with its message.
            Choose(dir.filePath(QStringLiteral("yok.xls")), 0, false);
            QTest::mouseClick(form->sBitBtnOY6(), Qt::LeftButton);
            ASSERT_EQ(messages, QStringList{QStringLiteral("Lütfen excel dosyası seçiniz.")});
            // This sheet has no title row. The first row posts, the second fails on the text "yüz"
            // in the amount, and the last line of the error names that cell as row 2, column 3.
            Choose(sheet, 0, false);
            QTest::mouseClick(form->sBitBtnOY6(), Qt::LeftButton);
            ASSERT_EQ(messages.size(), 2);
            const QStringList lines = messages[1].split(QLatin1Char('\n'));
            ASSERT_EQ(lines.size(), 3) << qPrintable(messages[1]);
            EXPECT_EQ(lines[0], QStringLiteral("Programda bir hatayla karşılaşıldı!.."));
            EXPECT_EQ(lines[2], QStringLiteral("Satır : 2 - Sütun : 3"));
            EXPECT_TRUE(QApplication::activeModalWidget()) << "the dialog stays open";
            // sBitBtnOY3 closes the dialog without importing again.
            QTest::mouseClick(form->sBitBtnOY3(), Qt::LeftButton);
        }
    });
    EXPECT_EQ(shown, 1);
    // Back in browse state: the half-filled record was dropped while B2 stays posted.
    EXPECT_EQ(cards->State(), dsBrowse);
    EXPECT_EQ(Cards(), (QStringList{QStringLiteral("1|A1|Kalem|2.5"), QStringLiteral("|B2|Defter|10")}));
    EXPECT_FALSE(form->OyExcel1()->Active());
    EXPECT_FALSE(cards->ControlsDisabled());
}

// The busy cursor shows while the rows are read and posted, and is gone for every message:
// the failure's, the closing one, and after the import.
TEST_F(ImportTest, TheBusyCursorShowsWhileRowsArePostedAndNotForMessages)
{
    QString why;
    const QString good = SheetFromLibreOffice(dir.path(), QStringLiteral("iyi"),
                                              {QStringLiteral("B2,Defter,10"), QStringLiteral("C3,Kalem,4")}, &why);
    const QString bad = SheetFromLibreOffice(dir.path(), QStringLiteral("kotu"), {QStringLiteral("B2,Defter,yüz")}, &why);
    if (good.isEmpty() || bad.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    const auto shape = [] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        // -1 stands for no override cursor.
        return cursor ? int(cursor->shape()) : -1;
    };
    QList<int> whilePosting;
    // BeforePost fires once per record posted. The bad sheet fails before posting its only row, so
    // the two entries come from the good sheet's two rows.
    cards->SetBeforePost([&](TDataSet *) { whilePosting << shape(); });
    QList<int> atMessages;
    // Replaces the fixture's hook so that each message also records the cursor shown at that
    // moment.
    genel->SetOnMessageHook([&](bool &accept, auto, const QString &text, int &) {
        messages << text;
        atMessages << shape();
        accept = true;
    });
    Import([&](int) {
        Choose(bad, 0, false);
        QTest::mouseClick(form->sBitBtnOY6(), Qt::LeftButton);
        Choose(good, 0, false);
        QTest::mouseClick(form->sBitBtnOY6(), Qt::LeftButton);
    });
    ASSERT_EQ(messages.size(), 2) << qPrintable(messages.join(u'|'));
    EXPECT_EQ(messages[1], QStringLiteral("İşlem tamamlandı."));
    EXPECT_EQ(atMessages, (QList<int>{-1, -1})) << "messages show the usual cursor";
    EXPECT_EQ(whilePosting, (QList<int>{int(Qt::WaitCursor), int(Qt::WaitCursor)}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor stayed";
}

// At 100, 125 and 150 % text size the column list of the import shows every caption whole.
TEST_F(ImportTest, TheColumnListFitsAtEveryScale)
{
    // A long caption with Turkish letters stresses the column list's width.
    grid->Columns().ColumnByFieldName(QStringLiteral("ADI"))->Title().Caption = QStringLiteral("Müşteri Ödeme Şekli");
    for (const double scale : gridtest::kTextScales) {
        // The scaled text size is held for one pass of the loop.
        const gridtest::ScaledFont font(scale);
        const int shown = Import([&](int) {
            EXPECT_EQ(gridtest::CutListItems(*form->ListBoxAktarimList()), QStringList()) << "at " << scale;
            // The dialog is closed without importing.
            QTest::mouseClick(form->sBitBtnOY3(), Qt::LeftButton);
        });
        EXPECT_EQ(shown, 1);
    }
}

TEST_F(ImportTest, ATitleRowAloneImportsNothingAndAGridWithoutImportableColumnsNoPanel)
{
    QString why;
    const QString sheet = SheetFromLibreOffice(dir.path(), QStringLiteral("baslik"), {QStringLiteral("Kod,Adı,Tutar")}, &why);
    if (sheet.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    Import([&](int) {
        // With titles on, the sheet's only row is the title, so nothing is added, yet the
        // completion message still comes.
        Choose(sheet, 0, true);
        QTest::mouseClick(form->sBitBtnOY6(), Qt::LeftButton);
    });
    EXPECT_EQ(messages, QStringList{QStringLiteral("İşlem tamamlandı.")});
    EXPECT_EQ(Cards(), QStringList{QStringLiteral("1|A1|Kalem|2.5")});

    messages.clear();
    // All columns are made read-only, so no importable field is left.
    for (int i = 0; i < grid->Columns().Count(); ++i)
        grid->Columns()[i]->SetReadOnly(true);
    bool shownPanel = false;
    // Closes a dialog that should not come; the timer goes with the test.
    QTimer closer;
    // Single-shot at 0: it runs once the command's event processing starts and closes whatever
    // modal window is up, recording that one appeared.
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            shownPanel = true;
            modal->close();
        }
    });
    closer.start(0);
    // Without a hook the message ends the command by the silent abort.
    CatchAbort([&] { form->ExceldenAktar(); });
    EXPECT_FALSE(shownPanel);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Aktarılacak alan bulunamadı.")});
}

} // namespace

#include "K_OyRxDBGridGenelExcelTest.moc"
