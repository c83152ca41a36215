/*
 * Tests how the grid's columns come from custom field definitions and how other code reaches the
 * grid through IOyDataGrid. One test stores two definitions of module STOK in SQLite. It has the
 * general component add them to the table and the grid as columns, then checks their captions,
 * pick lists and widths, and the data shown. The other test casts the grid to the interface and
 * checks each interface call against the grid's own state. This covers adding, reading, hiding and
 * deleting columns, the data source and data set, the filter properties, the export option, the
 * End key setting and the general component.
 */
#include "OYRXDBGrid.h"

#include "GridTestSupport.h"
#include "HelperOyUtils.h"
#include "OyGenelU.h"
#include "OyGridColumns.h"
#include "SqlConnection.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace platform;

namespace {

// Custom field definitions of module "STOK" in a SQLite file, a memory table with the
// fields ID and KOD, and the grid over it with their two columns.
class GridColumnsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The application must exist before any widget is made, so this runs first.
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        // The grid's layout files go below the program folder.
        TUtils::Folder()->SetExePath(dir.filePath(QStringLiteral("app/program")));
        connection.SetDriverName(QStringLiteral("SQLite"));
        connection.SetParams({QStringLiteral("Database=") + dir.filePath(QStringLiteral("ozel.db"))});
        connection.Open();
        // Groups map a group code to a module. Definitions point at their group through
        // BLGRUPKODU, and their BLKODU names the field.
        connection.ExecSQL(QStringLiteral("CREATE TABLE OZELALANGRUP (BLKODU INTEGER, MODUL VARCHAR(30))"));
        connection.ExecSQL(QStringLiteral("CREATE TABLE OZELALANTANIM (BLKODU INTEGER, BLGRUPKODU INTEGER, "
                                          "UZUNLUK INTEGER, VERITIPI INTEGER, BASLIK VARCHAR(40), SECENEKLER VARCHAR(200))"));
        connection.ExecSQL(QStringLiteral("INSERT INTO OZELALANGRUP VALUES (1, 'STOK')"));
        // Definition 7 has length 20 and type 1. Its CRLF-separated options become the column's
        // pick list.
        connection.ExecSQL(QStringLiteral("INSERT INTO OZELALANTANIM VALUES (7, 1, 20, 1, 'Renk', 'Kırmızı\r\nMavi')"));
        // Definition 8 has type 4 and length 0, and the test expects its column to be 70 wide.
        connection.ExecSQL(QStringLiteral("INSERT INTO OZELALANTANIM VALUES (8, 1, 0, 4, 'Son Tarih', '')"));
        for (const auto &[name, integer] : {std::pair{"ID", true}, std::pair{"KOD", false}}) {
            // The static_cast gives both branches of the conditional the common type TField *.
            TField *field = integer ? static_cast<TField *>(new TIntegerField(&table)) : new TStringField(&table);
            field->SetFieldName(QString::fromLatin1(name));
            if (!integer)
                field->SetSize(10);
            // Attaching the field after its name and size are set registers it with the table
            // fully formed.
            field->SetDataSet(&table);
        }
        source.SetDataSet(&table);
        grid = std::make_unique<TOYRXDBGrid>();
        grid->SetDataSource(&source);
        // Only ID and KOD get columns here, so the two custom columns land at indexes 2 and 3.
        for (const char *name : {"ID", "KOD"})
            grid->Columns().Add()->SetFieldName(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    TADConnection connection;
    TOyGenelCmp genel;
    TOyMemoryData table;
    TDataSource source;
    std::unique_ptr<TOYRXDBGrid> grid; // made once the application exists
};

TEST_F(GridColumnsTest, ACustomFieldBecomesAColumnOfTheGrid)
{
    // Adds one column per definition of the STOK group: 2 existing plus 2 custom gives 4.
    genel.OzelAlanTanimCreate(&connection, &table, QStringLiteral("STOK"), grid.get());
    ASSERT_EQ(grid->Columns().Count(), 4);
    TColumn *colour = grid->Columns()[2];
    // The field name is the prefix OZELALANTANIM_ followed by the definition's BLKODU, 7.
    EXPECT_EQ(colour->FieldName(), QStringLiteral("OZELALANTANIM_7"));
    EXPECT_EQ(colour->Title().Caption, QStringLiteral("Renk"));
    EXPECT_EQ(colour->PickList(), (QStringList{QStringLiteral("Kırmızı"), QStringLiteral("Mavi")}));
    EXPECT_EQ(grid->Columns()[3]->Width(), 70);

    // The table is opened only after the custom fields are created, so OZELALANTANIM_7 exists as a
    // field to be written.
    table.Open();
    table.Append();
    table.FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
    table.FieldByName(QStringLiteral("OZELALANTANIM_7"))->SetAsString(QStringLiteral("Mavi"));
    table.Post();
    grid->resize(500, 200);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    // The column binds to the field of the same name once the grid is shown over the open table.
    EXPECT_EQ(colour->Field(), table.FieldByName(QStringLiteral("OZELALANTANIM_7")));
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Renk"));
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), QStringLiteral("Mavi"));
}

TEST_F(GridColumnsTest, TheGeneralServicesReachTheGridThroughTheInterface)
{
    QWidget *widget = grid.get();
    // The cast from a plain QWidget proves that the grid itself implements the interface.
    IOyDataGrid *face = dynamic_cast<IOyDataGrid *>(widget);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GridWidget(), grid.get());
    // The definition's members are given in order: field name, title, width, drop-down rows and
    // pick list.
    face->AddColumn({QStringLiteral("ADI"), QStringLiteral("Adı"), 120, 12, {QStringLiteral("a")}});
    ASSERT_EQ(face->ColumnCount(), 3);
    const TOyGridColumnDef adi = face->ColumnAt(2);
    EXPECT_EQ(adi.FieldName, QStringLiteral("ADI"));
    EXPECT_EQ(adi.Title, QStringLiteral("Adı"));
    EXPECT_EQ(adi.Width, 120);
    EXPECT_EQ(adi.DropDownRows, 12);
    EXPECT_EQ(adi.PickList, QStringList{QStringLiteral("a")});
    // An index past the last column gives an empty definition rather than failing.
    EXPECT_EQ(face->ColumnAt(9).FieldName, QString());

    face->SetColumnVisible(1, false);
    EXPECT_FALSE(face->ColumnVisible(1));
    EXPECT_TRUE(grid->isColumnHidden(1));
    // A negative index reads as not visible.
    EXPECT_FALSE(face->ColumnVisible(-1));
    // Deleting column 0 shifts KOD into its place.
    face->DeleteColumn(0);
    EXPECT_EQ(face->ColumnAt(0).FieldName, QStringLiteral("KOD"));

    EXPECT_EQ(face->GridDataSource(), &source);
    EXPECT_EQ(face->GridDataSet(), &table);
    grid->SetF_FilterGroup(QStringLiteral("G"));
    grid->SetF_FieldOrigin(QStringLiteral("S.ID"));
    EXPECT_EQ(face->F_FilterGroup(), QStringLiteral("G"));
    EXPECT_EQ(face->F_FieldOrigin(), QStringLiteral("S.ID"));
    // With no filter chosen, the code for any group is empty.
    EXPECT_EQ(face->GetSelectedFilterCode(QStringLiteral("H")), QString());

    face->SetOy_ExportGraphics(true);
    // The interface setter sets and clears the Export_Graphics bit of the grid's Oy_Options.
    EXPECT_TRUE(grid->Oy_Options() & Export_Graphics);
    EXPECT_TRUE(face->Oy_ExportGraphics());
    face->SetOy_ExportGraphics(false);
    EXPECT_FALSE(grid->Oy_Options() & Export_Graphics);
    face->SetKeyVK_END(true);
    EXPECT_TRUE(grid->KeyVK_END());
    face->SetOyGenel1(&genel);
    EXPECT_EQ(grid->OyGenel1(), &genel);
}

} // namespace
