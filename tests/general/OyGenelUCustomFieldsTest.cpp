/*
 * Tests OzelAlanTanimCreate, which reads the custom-field definitions of one module's group and
 * adds a field named OZELALANTANIM_ plus the definition key to a dataset, and a matching column
 * when a grid sink is given. The definitions live in a temporary SQLite file: group 1 belongs to
 * module STOK'LAR and group 2 to CARI. The module name contains a quote, so the lookup is tested
 * with a quote inside the value. The debug trace is collected so the test can check that unknown
 * type codes are reported.
 */
#include "OyGenelU.h"

#include "AppTestSupport.h"
#include "OyDebugViewerLib.h"
#include "OyGridColumns.h"
#include "OyMemoryData.h"
#include "SqlConnection.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

using namespace platform;

namespace {

// The data grid is not here yet: this one keeps the columns it is given.
class RecordingGrid : public IOyGridColumns
{
public:
    // Columns are kept in arrival order, so index i is compared with case i.
    void AddColumn(const TOyGridColumnDef &Column) override { columns.push_back(Column); }
    std::vector<TOyGridColumnDef> columns;
};

// Definitions of two modules in a SQLite file; the debug trace is collected.
class CustomFieldsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        connection.SetDriverName(QStringLiteral("SQLite"));
        connection.SetParams({QStringLiteral("Database=") + m_dir.filePath(QStringLiteral("ozel.db"))});
        connection.Open();
        connection.ExecSQL(QStringLiteral("CREATE TABLE OZELALANGRUP (BLKODU INTEGER, MODUL VARCHAR(30), BASLIK VARCHAR(30))"));
        connection.ExecSQL(QStringLiteral("CREATE TABLE OZELALANTANIM (BLKODU INTEGER, BLGRUPKODU INTEGER, UZUNLUK INTEGER, "
                                          "VERITIPI INTEGER, BASLIK VARCHAR(40), SECENEKLER VARCHAR(200))"));
        // The doubled quote is SQL escaping, so the stored module name is STOK'LAR, which matches
        // the name passed to OzelAlanTanimCreate.
        connection.ExecSQL(QStringLiteral("INSERT INTO OZELALANGRUP VALUES (1, 'STOK''LAR', 'G1'), (2, 'CARI', 'G2')"));
        SetDebugTraceOn(true);
        // The lambda captures this, so TearDown detaches it and turns the trace off before the
        // fixture is destroyed.
        SetDebugOutput([this](const QString &line) { trace << line; });
    }

    void TearDown() override
    {
        SetDebugOutput(nullptr);
        SetDebugTraceOn(false);
    }

    // Adds one definition row: key, group, length, type code, caption and choice text.
    void Define(int key, int group, int length, int type, const QString &caption, const QString &choices = QString())
    {
        connection.ExecSQL(QStringLiteral("INSERT INTO OZELALANTANIM VALUES (:K, :G, :U, :V, :B, :S)"),
                           {key, group, length, type, caption, choices});
    }

    QTemporaryDir m_dir;
    TADConnection connection;
    TOyGenelCmp genel;
    QStringList trace;
};

TEST_F(CustomFieldsTest, EachTypeCodeMakesItsFieldAndColumn)
{
    const struct
    {
        int type;
        const QMetaObject *onMemory;
        const QMetaObject *onQuery;
        // Type codes 4 and 5 give date and time fields on a memory table but TSQLTimeStampField on
        // a query. Their columns get widths 70 and 55, and code 5 also gets 99 drop-down rows;
        // every other code leaves both at 0.
        int width, dropDownRows;
    } cases[] = {
        {1, &TStringField::staticMetaObject, &TStringField::staticMetaObject, 0, 0},
        {2, &TIntegerField::staticMetaObject, &TIntegerField::staticMetaObject, 0, 0},
        {3, &TFloatField::staticMetaObject, &TFloatField::staticMetaObject, 0, 0},
        {4, &TDateField::staticMetaObject, &TSQLTimeStampField::staticMetaObject, 70, 0},
        {5, &TTimeField::staticMetaObject, &TSQLTimeStampField::staticMetaObject, 55, 99},
        {6, &TSmallintField::staticMetaObject, &TSmallintField::staticMetaObject, 0, 0},
        {7, &TStringField::staticMetaObject, &TStringField::staticMetaObject, 0, 0},
        {8, &TStringField::staticMetaObject, &TStringField::staticMetaObject, 0, 0},
    };
    for (const auto &c : cases)
        Define(10 + c.type, 1, 40, c.type, QStringLiteral("Alan %1").arg(c.type), QStringLiteral("bir\r\niki\nüç\r\n"));
    // This definition belongs to group 2 (module CARI), so the field and column counts below show
    // that it is left out.
    Define(50, 2, 10, 1, QStringLiteral("Başka modül"));

    TOyMemoryData memory;
    TADQuery query;
    query.SetConnection(&connection);
    query.SetSQLText(QStringLiteral("SELECT * FROM OZELALANGRUP"));
    // The same definitions are applied to an unopened memory table and to an unopened query, so
    // both get their fields before either opens.
    for (TDataSet *ds : std::initializer_list<TDataSet *>{&memory, &query}) {
        RecordingGrid grid;
        genel.OzelAlanTanimCreate(&connection, ds, QStringLiteral("STOK'LAR"), &grid);
        ASSERT_EQ(ds->FieldCount(), int(std::size(cases)));
        ASSERT_EQ(grid.columns.size(), std::size(cases));
        for (size_t i = 0; i < std::size(cases); ++i) {
            const auto &c = cases[i];
            const QString name = QStringLiteral("OZELALANTANIM_%1").arg(10 + c.type);
            TField *field = ds->FindField(name);
            ASSERT_NE(field, nullptr) << c.type;
            // The comparison is on the exact class, not on inheritance, so a subclass would fail.
            EXPECT_EQ(field->metaObject(), ds == &memory ? c.onMemory : c.onQuery) << c.type;
            EXPECT_EQ(field->parent(), ds) << c.type;
            EXPECT_EQ(field->DisplayLabel(), QStringLiteral("Alan %1").arg(c.type));
            // The length 40 from Define appears as Size only on string fields.
            if (field->inherits("platform::TStringField"))
                EXPECT_EQ(field->Size(), 40) << c.type;
            const TOyGridColumnDef &column = grid.columns[i];
            EXPECT_EQ(column.FieldName, name);
            EXPECT_EQ(column.Title, field->DisplayLabel());
            EXPECT_EQ(column.Width, c.width) << c.type;
            EXPECT_EQ(column.DropDownRows, c.dropDownRows) << c.type;
            EXPECT_EQ(column.PickList, QStringList({"bir", "iki", "üç"}));
        }
    }
    memory.Open();
    // The memory table opens with the added fields, and the code-4 field reports ftDate.
    EXPECT_EQ(memory.FieldByName(QStringLiteral("OZELALANTANIM_14"))->DataType(), ftDate) << "the table opens with them";
}

TEST_F(CustomFieldsTest, ExistingFieldsAndUnknownCodesAddNothing)
{
    Define(1, 1, 20, 1, QStringLiteral("Var"));
    // Codes 0, 9 and -1 make no field; key 1 already has an integer field, so it is neither
    // replaced nor given a column. Only key 5 adds both a field and a column.
    Define(2, 1, 20, 0, QStringLiteral("Sıfır"));
    Define(3, 1, 20, 9, QStringLiteral("Dokuz"));
    Define(4, 1, 20, -1, QStringLiteral("Eksi"));
    Define(5, 1, 20, 2, QStringLiteral("Yeni"));
    TOyMemoryData memory;
    auto *existing = new TIntegerField(&memory);
    existing->SetFieldName(QStringLiteral("OZELALANTANIM_1"));
    existing->SetDataSet(&memory);
    RecordingGrid grid;
    genel.SetDBIsUnicode(true);
    genel.OzelAlanTanimCreate(&connection, &memory, QStringLiteral("STOK'LAR"), &grid);
    genel.SetDBIsUnicode(false);
    EXPECT_EQ(memory.FieldNames(), QStringList({"OZELALANTANIM_1", "OZELALANTANIM_5"}));
    EXPECT_EQ(memory.FindField(QStringLiteral("OZELALANTANIM_1")), existing);
    ASSERT_EQ(grid.columns.size(), 1u);
    EXPECT_EQ(grid.columns[0].FieldName, QStringLiteral("OZELALANTANIM_5"));
    // Each unknown code leaves exactly one trace line naming it.
    for (const char *code : {"code 0", "code 9", "code -1"})
        EXPECT_EQ(trace.filter(QLatin1String(code)).size(), 1) << code << ": " << trace.join(u'|').toStdString();

    // Without a grid only fields are made; the Unicode switch picks wide text fields.
    Define(6, 1, 30, 7, QStringLiteral("Geniş"));
    TOyMemoryData other;
    genel.SetDBIsUnicode(true);
    // By now keys 1 to 6 are defined; the valid ones are 1, 5 and 6, which gives three fields.
    // Code 7 becomes TWideStringField while the Unicode switch is on, whereas the first test got
    // TStringField with the switch off.
    genel.OzelAlanTanimCreate(&connection, &other, QStringLiteral("STOK'LAR"), nullptr);
    genel.SetDBIsUnicode(false);
    EXPECT_EQ(other.FindField(QStringLiteral("OZELALANTANIM_6"))->metaObject(), &TWideStringField::staticMetaObject);
    EXPECT_EQ(other.FieldCount(), 3);
}

} // namespace
