// The sort order, operators, custom criteria and criteria sets a list form keeps per
// user, on real forms with real filter controls and real files.

#include "AppTestSupport.h"
#include "CollationTestSupport.h"
#include "FileTestSupport.h"
#include "PythonTestSupport.h"

#include "Abort.h"
#include "DataSet.h"
#include "FR_FiltreSiralamaU.h"
#include "FormClass.h"
#include "HelperOyUtils.h"
#include "IniFile.h"
#include "KeyPressEvent.h"
#include "OyAdQuery.h"
#include "OyFiltreEdit.h"
#include "OyGenelU.h"
#include "OyLangComboBox.h"
#include "OyMemoryData.h"
#include "SerialDate.h"
#include "SqlConnection.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// A list form as the family's programs make one: filters, the sort page, a clear action.
class TListeTestF : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool NesneOzellestirmeYuklendi MEMBER NesneOzellestirmeYuklendi)
    Q_PROPERTY(QString FormPrefix MEMBER FormPrefix)

public:
    // Only controls with F_Customized set have their operators saved, which is why Sehir is left
    // without it. The Temizle action counts each clear in TemizleSayisi, so tests can see that
    // loading a criteria set clears the form first.
    explicit TListeTestF(TOyGenelCmp &genel, QWidget *parent = nullptr) : QWidget(parent)
    {
        resize(420, 320);
        Ad = new TOyFiltreEdit(this);
        Ad->setObjectName(QStringLiteral("EditADI"));
        Ad->F_Customized = true;
        Durum = new TOyFiltreComboBox(this);
        Durum->setObjectName(QStringLiteral("ComboDURUM"));
        Durum->setEditable(false);
        Durum->addItems({QStringLiteral("Hepsi"), QStringLiteral("Açık"), QStringLiteral("Kapalı")});
        Durum->F_Customized = true;
        Sehir = new TOyFiltreComboBox(this);
        Sehir->setObjectName(QStringLiteral("ComboSEHIR"));
        Sehir->setEditable(true);
        Tutar = new TOyFiltreCalcEdit(this);
        Tutar->setObjectName(QStringLiteral("CalcTUTAR"));
        Tutar->F_Customized = true;
        Tarih = new TOyFiltreDateEdit(this);
        Tarih->setObjectName(QStringLiteral("DateTARIH"));
        Tarih->F_Customized = true;
        Page = new QTabWidget(this);
        Page->setObjectName(QStringLiteral("PageFiltre"));
        Page->setGeometry(0, 120, 300, 200);
        Page->addTab(new QWidget, QStringLiteral("Genel"));
        // With -1 the sort tab goes after "Genel". The screenshot step later selects tab 1 to show
        // it.
        genel.CreateFilterSortPage(Page, -1, {});
        Temizle = new QAction(this);
        Temizle->setObjectName(QStringLiteral("TemizleA"));
        // Clears the three controls that hold values in the criteria tests; the number and date
        // controls are left as they are.
        connect(Temizle, &QAction::triggered, this, [this] {
            ++TemizleSayisi;
            Ad->clear();
            Durum->setCurrentIndex(0);
            Sehir->setEditText(QString());
        });
    }

    // Finds the sort frame by the name the page gives it. Combo(i) and Check(i) are zero-based,
    // while the control names are one-based (ComboSIRA(2) is "ComboSIRA3").
    TFR_FiltreSiralama *Frame() const { return findChild<TFR_FiltreSiralama *>(QStringLiteral("FR_FilterSort1")); }
    TOyLangComboBox *Combo(int i) const { return Frame()->ComboSIRA(i); }
    QCheckBox *Check(int i) const { return Frame()->CheckTERS(i); }
    // The five combos in sort-key order; the same order is passed to every fill, save and load
    // call.
    QList<QObject *> Combos() const
    {
        QList<QObject *> list;
        for (int i = 0; i < 5; ++i)
            list << Combo(i);
        return list;
    }
    QList<QObject *> Checks() const
    {
        QList<QObject *> list;
        for (int i = 0; i < 5; ++i)
            list << Check(i);
        return list;
    }
    // Selects the combo entry whose origin matches. An empty origin picks entry 0, the empty
    // choice. An unknown origin fails the test and returns early.
    void Choose(int i, const QString &origin, bool descending)
    {
        const qsizetype at = Combo(i)->FieldList().indexOf(origin);
        ASSERT_GE(at, 0) << origin.toStdString();
        Combo(i)->setCurrentIndex(int(at));
        Check(i)->setChecked(descending);
    }

    // Both properties are declared with Q_PROPERTY MEMBER. FormPrefix becomes part of a set's
    // section name ("TListeTestF_S|Şubat"), and loading a set makes NesneOzellestirmeYuklendi
    // true.
    bool NesneOzellestirmeYuklendi = false;
    QString FormPrefix;
    int TemizleSayisi = 0;
    TOyFiltreEdit *Ad;
    TOyFiltreComboBox *Durum;
    TOyFiltreComboBox *Sehir;
    TOyFiltreCalcEdit *Tutar;
    TOyFiltreDateEdit *Tarih;
    QTabWidget *Page;
    QAction *Temizle;
};

namespace {

// Fields of two tables, one of them a blob, one a memo and one without an origin.
std::unique_ptr<TOyMemoryData> MakeList()
{
    using namespace platform;
    auto table = std::make_unique<TOyMemoryData>();
    table->FieldDefs().Add(QStringLiteral("KOD"), ftString, 20);
    table->FieldDefs().Add(QStringLiteral("ADI"), ftString, 40);
    table->FieldDefs().Add(QStringLiteral("RESIM"), ftBlob);
    table->FieldDefs().Add(QStringLiteral("NOTLAR"), ftMemo);
    table->FieldDefs().Add(QStringLiteral("SEHIR"), ftString, 20);
    table->FieldDefs().Add(QStringLiteral("HESAP"), ftFloat);
    table->CreateDataSet();
    // The quoted origin "S"."KOD" is expected back without quotes, as S.KOD. The ADI origin uses
    // the dotted capital İ, which must survive every save and load.
    table->FieldByName(QStringLiteral("KOD"))->SetOrigin(QStringLiteral("\"S\".\"KOD\""));
    table->FieldByName(QStringLiteral("ADI"))->SetOrigin(QStringLiteral("S.ADİ"));
    table->FieldByName(QStringLiteral("RESIM"))->SetOrigin(QStringLiteral("S.RESIM"));
    table->FieldByName(QStringLiteral("NOTLAR"))->SetOrigin(QStringLiteral("S.NOTLAR"));
    // SEHIR's lower-case alias "aa" makes two aliases, which puts alias suffixes in the captions.
    // HESAP has no origin, and RESIM and NOTLAR are a blob and a memo, so none of them is offered.
    table->FieldByName(QStringLiteral("SEHIR"))->SetOrigin(QStringLiteral("aa.sehir"));
    return table;
}

class FilterSortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        // The restart test's child process reads FILTERSORT_FOLDER to share its parent's folder
        // and files. Otherwise each test uses its own temporary folder.
        const QString folder = qEnvironmentVariable("FILTERSORT_FOLDER", m_dir.path());
        TUtils::Folder()->SetExePath(folder + QStringLiteral("/program"));
        // Made after the program path is set, and before the form, whose constructor calls into
        // it.
        genel = std::make_unique<TOyGenelCmp>();
        form = std::make_unique<TListeTestF>(*genel);
        table = MakeList();
        // Fills the five sort combos up front, so tests can call Choose without preparing them.
        genel->FFormSiralamaComboAktar(table.get(), form->Combos());
    }

    // Despite the ini name, this file holds the fixed-size binary sort records that
    // SortRecordIsTheBytesStructBuilds checks.
    QString SortFile() const { return genel->IniDizini() + QStringLiteral("FilterSort.Ini"); }

    QTemporaryDir m_dir;
    std::unique_ptr<TOyGenelCmp> genel;
    std::unique_ptr<TListeTestF> form;
    std::unique_ptr<TOyMemoryData> table;
};

TEST_F(FilterSortTest, SortPageHoldsTheFrameAndPassesKeysOn)
{
    TListeTestF other(*genel);
    QString typed;
    QTabWidget page;
    page.addTab(new QWidget, QStringLiteral("A"));
    page.addTab(new QWidget, QStringLiteral("B"));
    // Index 0 inserts the sort tab before "A". The handler gets each key typed in the frame's
    // controls, and clearing the key swallows it.
    QWidget *sheet = genel->CreateFilterSortPage(&page, 0, [&](QObject *sender, QChar &key) {
        typed += sender->objectName() + u':' + key + u' ';
        key = QChar();
    });
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), QStringLiteral("TabSIRA"));
    EXPECT_EQ(page.indexOf(sheet), 0);
    EXPECT_EQ(page.tabText(0), QStringLiteral("Sıralama"));
    auto *frame = sheet->findChild<TFR_FiltreSiralama *>(QStringLiteral("FR_FilterSort1"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(platform::IsFrame(frame));
    EXPECT_EQ(frame->size(), QSize(242, 162));
    // Types in the third combo and the fifth check box; the expected text below shows their
    // one-based names.
    QTest::keyClick(frame->ComboSIRA(2), Qt::Key_X);
    QTest::keyClick(frame->CheckTERS(4), Qt::Key_Y);
    EXPECT_EQ(typed, QStringLiteral("ComboSIRA3:x CheckTERS5:y "));
    // The swallowed key leaves the check box as it was.
    EXPECT_FALSE(frame->CheckTERS(4)->isChecked());
}

TEST_F(FilterSortTest, CombosListOriginsSortedAfterTheEmptyChoice)
{
    // Two aliases: every caption names its alias; blobs, memos and fields without an
    // origin are left out; "aa.sehir" sorts among the others without regard to case.
    const QStringList items = [&] {
        QStringList list;
        for (int i = 0; i < form->Combo(0)->count(); ++i)
            list << form->Combo(0)->itemText(i);
        return list;
    }();
    // The empty choice "Yok" stays first. The rest sort without regard to case, so "aa.sehir (aa)"
    // comes before "S.ADİ (S)".
    EXPECT_EQ(items, (QStringList{QStringLiteral("Yok"), QStringLiteral("aa.sehir (aa)"), QStringLiteral("S.ADİ (S)"),
                                  QStringLiteral("S.KOD (S)")}));
    // FieldList runs in step with the captions and holds bare origins, with an empty string for
    // "Yok".
    EXPECT_EQ(form->Combo(0)->FieldList(),
              (QStringList{QString(), QStringLiteral("aa.sehir"), QStringLiteral("S.ADİ"), QStringLiteral("S.KOD")}));
    // A picture of the sort page when the run asks for pictures (SHOTS_DIR).
    if (const QString shots = qEnvironmentVariable("SHOTS_DIR"); !shots.isEmpty()) {
        form->Choose(0, QStringLiteral("S.ADİ"), true);
        form->Choose(1, QStringLiteral("aa.sehir"), false);
        form->Page->setCurrentIndex(1);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->grab().save(shots + QStringLiteral("/criteria_sort_page.png"));
    }
    // All five combos get the same entries in the same order.
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(form->Combo(i)->FieldList(), form->Combo(0)->FieldList());
        EXPECT_EQ(form->Combo(i)->count(), form->Combo(0)->count());
    }

    // One alias: plain captions.
    table->FieldByName(QStringLiteral("SEHIR"))->SetOrigin(QStringLiteral("S.SEHIR"));
    // With SEHIR now under alias S, only one alias is left, so the captions lose their suffixes.
    // The count stays 4: "Yok" and three fields.
    genel->FFormSiralamaComboAktar(table.get(), form->Combos());
    EXPECT_EQ(form->Combo(0)->itemText(3), QStringLiteral("S.SEHIR"));
    EXPECT_EQ(form->Combo(0)->count(), 4);
}

TEST_F(FilterSortTest, CustomFieldsShowTheCaptionsTheirDefinitionsGive)
{
    platform::TADConnection connection;
    connection.SetParams({QStringLiteral("DriverId=SQLite"), QStringLiteral("Database=") + m_dir.filePath(QStringLiteral("c.db"))});
    connection.Open();
    connection.ExecSQL(QStringLiteral("CREATE TABLE OZELALANTANIM (BLKODU INTEGER, BASLIK VARCHAR(40))"));
    connection.ExecSQL(QStringLiteral("INSERT INTO OZELALANTANIM VALUES (7, 'Renk Kodu')"));
    TOyAdQuery custom;
    custom.SetConnection(&connection);
    custom.SetSQLText(QStringLiteral("SELECT BLKODU, BASLIK FROM OZELALANTANIM"));
    // Rows of OZELALANTANIM link a number to a caption. The list field OZELALANTANIM_7 matches row
    // 7, while _8 has no row.
    custom.Open();

    TOyMemoryData list;
    list.FieldDefs().Add(QStringLiteral("KOD"), platform::ftString, 20);
    list.FieldDefs().Add(QStringLiteral("OZELALANTANIM_7"), platform::ftString, 20);
    list.FieldDefs().Add(QStringLiteral("OZELALANTANIM_8"), platform::ftString, 20);
    list.CreateDataSet();
    for (const char *name : {"KOD", "OZELALANTANIM_7", "OZELALANTANIM_8"})
        list.FieldByName(QLatin1String(name))->SetOrigin(QStringLiteral("S.") + QLatin1String(name));
    // Refills the combos on every call, so the result reflects the current FOzelAlanQuery.
    const auto items = [&] {
        genel->FFormSiralamaComboAktar(&list, form->Combos());
        QStringList texts;
        for (int i = 0; i < form->Combo(0)->count(); ++i)
            texts << form->Combo(0)->itemText(i) + u'=' + form->Combo(0)->FieldList().value(i);
        return texts;
    };
    // Without the custom-field query the origins show as they are.
    EXPECT_TRUE(items().contains(QStringLiteral("S.OZELALANTANIM_7=S.OZELALANTANIM_7")));
    // With it, a defined field takes its caption and keeps its origin; one the query does
    // not hold stays as it was.
    genel->FOzelAlanQuery = &custom;
    // The caption "Renk Kodu" sorts before "S.KOD" and keeps the origin S.OZELALANTANIM_7, while
    // _8 keeps its origin as caption.
    EXPECT_EQ(items(), (QStringList{QStringLiteral("Yok="), QStringLiteral("Renk Kodu=S.OZELALANTANIM_7"),
                                    QStringLiteral("S.KOD=S.KOD"), QStringLiteral("S.OZELALANTANIM_8=S.OZELALANTANIM_8")}));
    // Cleared before the local query is destroyed, since the component outlives this test.
    genel->FOzelAlanQuery = nullptr;
}

TEST_F(FilterSortTest, ComboSortKeepsItemsWithTheirValues)
{
    TOyFiltreComboBox combo;
    combo.addItems({QStringLiteral("beta"), QStringLiteral("Alfa/*x"), QStringLiteral("ceviz")});
    combo.SetValues({QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")});
    TOyGenelCmp::FFormSiraComboSirala(&combo);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Alfa/*x"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("beta"));
    EXPECT_EQ(combo.Values(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

// The sort combos list the fields in the user's language order of what they show, each
// with its own origin, after the empty choice; the filter combo's pairs likewise.
class FilterSortCollation : public collationtest::CollationTest
{
protected:
    void SetUp() override
    {
        // The base class goes first; it sets up the locale that the parameter names.
        CollationTest::SetUp();
        testsupport::Application();
        ASSERT_TRUE(m_dir.isValid());
        TUtils::Folder()->SetExePath(m_dir.path() + QStringLiteral("/program"));
        genel = std::make_unique<TOyGenelCmp>();
        form = std::make_unique<TListeTestF>(*genel);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TOyGenelCmp> genel;
    std::unique_ptr<TListeTestF> form;
};

TEST_P(FilterSortCollation, SortCombosFollowTheLocalesOrder)
{
    TOyMemoryData list;
    const QStringList names = collationtest::Shuffled();
    // Field names F0, F1, … keep the names being ordered out of the field names. Only the origins
    // carry them.
    for (int i = 0; i < names.size(); ++i)
        list.FieldDefs().Add(QStringLiteral("F%1").arg(i), platform::ftString, 20);
    list.CreateDataSet();
    // One alias: each combo shows the origin itself (no language file translates it).
    for (int i = 0; i < names.size(); ++i)
        list.Fields()[i]->SetOrigin(QStringLiteral("S.") + names.at(i));
    genel->FFormSiralamaComboAktar(&list, form->Combos());
    QStringList expected{QStringLiteral("Yok")};
    // The caption order the locale requires, each caption with the one alias prefixed.
    for (const QString &name : GetParam().Expected())
        expected << QStringLiteral("S.") + name;
    for (int c = 0; c < 5; ++c) {
        QStringList shown;
        for (int i = 0; i < form->Combo(c)->count(); ++i)
            shown << form->Combo(c)->itemText(i);
        EXPECT_EQ(collationtest::Joined(shown), collationtest::Joined(expected)) << "combo " << c + 1;
        const QStringList origins = form->Combo(c)->FieldList();
        ASSERT_EQ(origins.size(), shown.size());
        EXPECT_TRUE(origins.at(0).isEmpty());
        for (int i = 1; i < shown.size(); ++i)
            EXPECT_EQ(origins.at(i), shown.at(i)) << "each caption keeps its origin";
    }

    TOyFiltreComboBox combo;
    QStringList values;
    // Each value is the item's index in the shuffled list, so after sorting every value can be
    // checked against its own caption.
    for (int i = 0; i < names.size(); ++i)
        values << QString::number(i);
    combo.addItems(names);
    combo.SetValues(values);
    TOyGenelCmp::FFormSiraComboSirala(&combo);
    QStringList shown;
    for (int i = 0; i < combo.count(); ++i) {
        shown << combo.itemText(i);
        EXPECT_EQ(combo.Values().value(i), QString::number(names.indexOf(combo.itemText(i))));
    }
    EXPECT_EQ(collationtest::Joined(shown), collationtest::Joined(GetParam().Expected()));
}

INSTANTIATE_TEST_SUITE_P(Locales, FilterSortCollation, ::testing::ValuesIn(collationtest::Locales()),
                         collationtest::LocaleName);

TEST_F(FilterSortTest, SortRecordIsTheBytesStructBuilds)
{
    // The expected bytes come from Python's struct module, so the test is skipped when python3 is
    // missing.
    if (!testsupport::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    form->Choose(0, QStringLiteral("S.ADİ"), true);
    form->Choose(2, QStringLiteral("aa.sehir"), false);
    form->Choose(4, QStringLiteral("S.KOD"), true);
    // The key is the prefix followed by the form's class name, here "P1TListeTestF".
    genel->FFormSiralamaKaydet(form.get(), form->Combos(), form->Checks(), QStringLiteral("P1"));
    // A second form class appends its own record.
    TFR_FiltreSiralama lone;
    // A form of another class with no combos still appends a record of its own, with every origin
    // empty and every flag zero.
    genel->FFormSiralamaKaydet(&lone, {}, {}, QString());

    const auto expected = testsupport::RunPython(
        QStringLiteral("import struct,sys\n"
                       "def rec(key, origins, flags):\n"
                       "  s=lambda t,n: struct.pack('B%ds' % n, len(t.encode('cp1254')[:n]), t.encode('cp1254')[:n])\n"
                       "  return s(key,30)+b''.join(s(o,100) for o in origins)+struct.pack('5B',*flags)\n"
                       "out=rec('P1TListeTestF',['S.ADİ','','aa.sehir','','S.KOD'],[1,0,0,0,1])\n"
                       "out+=rec('TFR_FiltreSiralama',['']*5,[0]*5)\n"
                       "sys.stdout.buffer.write(out)\n"));
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->size(), 2 * 541);
    EXPECT_EQ(testsupport::ReadFileBytes(SortFile()), *expected);
}

TEST_F(FilterSortTest, SavedOrderComesBackAndIsRewrittenInPlace)
{
    form->Choose(0, QStringLiteral("S.KOD"), true);
    form->Choose(1, QStringLiteral("aa.sehir"), false);
    // Saves under the key "TListeTestF", then under "BTListeTestF", then under the first key
    // again. That third save must overwrite the first record, so the file holds two records.
    genel->FFormSiralamaKaydet(form.get(), form->Combos(), form->Checks(), QString());
    genel->FFormSiralamaKaydet(form.get(), form->Combos(), form->Checks(), QStringLiteral("B"));
    form->Choose(0, QStringLiteral("S.ADİ"), false);
    genel->FFormSiralamaKaydet(form.get(), form->Combos(), form->Checks(), QString());
    EXPECT_EQ(QFileInfo(SortFile()).size(), 2 * 541) << "the first key's record is rewritten, not appended";

    TListeTestF fresh(*genel);
    // The fresh form's combos must be filled before loading, since a stored origin is looked up
    // among the combo entries.
    genel->FFormSiralamaComboAktar(table.get(), fresh.Combos());
    genel->FFormSiralamaYukle(&fresh, fresh.Combos(), fresh.Checks(), QString());
    EXPECT_EQ(fresh.Combo(0)->GetValue(), QStringLiteral("S.ADİ"));
    EXPECT_FALSE(fresh.Check(0)->isChecked());
    EXPECT_EQ(fresh.Combo(1)->GetValue(), QStringLiteral("aa.sehir"));
    EXPECT_EQ(fresh.Combo(2)->currentIndex(), 0);

    // The prefix selects the other record: S.KOD descending.
    genel->FFormSiralamaYukle(&fresh, fresh.Combos(), fresh.Checks(), QStringLiteral("B"));
    EXPECT_EQ(fresh.Combo(0)->GetValue(), QStringLiteral("S.KOD"));
    EXPECT_TRUE(fresh.Check(0)->isChecked());

    // No record: the empty choice everywhere; a stored field the list lost: no choice.
    genel->FFormSiralamaYukle(&fresh, fresh.Combos(), fresh.Checks(), QStringLiteral("none"));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fresh.Combo(i)->currentIndex(), 0);
        EXPECT_FALSE(fresh.Check(i)->isChecked());
    }
    // S.ADİ is no longer offered, so the stored first key matches no entry and combo 0 ends with
    // no selection (-1) rather than "Yok".
    table->FieldByName(QStringLiteral("ADI"))->SetOrigin(QString());
    genel->FFormSiralamaComboAktar(table.get(), fresh.Combos());
    genel->FFormSiralamaYukle(&fresh, fresh.Combos(), fresh.Checks(), QString());
    EXPECT_EQ(fresh.Combo(0)->currentIndex(), -1);
}

TEST_F(FilterSortTest, KeyLongerThanItsFieldFindsItsRecord)
{
    const QString prefix = QStringLiteral("UzunBirOnEkUzunBirOnEk_");
    // 24 prefix characters plus 11 class-name characters is 35, more than the 30-byte key field
    // holds.
    ASSERT_GT((prefix + QStringLiteral("TListeTestF")).size(), 30);
    for (const QString origin : {QStringLiteral("S.KOD"), QStringLiteral("S.ADİ"), QStringLiteral("aa.sehir")}) {
        form->Choose(0, origin, false);
        genel->FFormSiralamaKaydet(form.get(), form->Combos(), form->Checks(), prefix);
    }
    // All three saves rewrite the same record, so the file holds exactly one.
    EXPECT_EQ(QFileInfo(SortFile()).size(), 541);
    form->Combo(0)->setCurrentIndex(0);
    genel->FFormSiralamaYukle(form.get(), form->Combos(), form->Checks(), prefix);
    // The load finds the record under the same cut-off key and gets the last saved origin.
    EXPECT_EQ(form->Combo(0)->GetValue(), QStringLiteral("aa.sehir"));
}

TEST_F(FilterSortTest, SortTextTable)
{
    struct Case
    {
        const char *what;
        QList<std::pair<QString, bool>> choices; // origin ("" = Yok) and descending
        const char *expected;
    };
    const Case cases[] = {
        {"nothing chosen", {}, ""},
        {"one descending, one ascending", {{"S.KOD", true}, {"aa.sehir", false}}, "ORDER BY  S.KOD DESC, aa.sehir"},
        {"a gap between choices", {{"", false}, {"S.ADİ", false}, {"", true}, {"S.KOD", true}},
         "ORDER BY  S.ADİ, S.KOD DESC"},
        {"the same field twice: the first decides", {{"S.KOD", false}, {"S.KOD", true}}, "ORDER BY  S.KOD"},
        {"an origin ending another one is its own field", {{"AS.KOD", false}, {"S.KOD", true}},
         "ORDER BY  AS.KOD, S.KOD DESC"},
    };
    // "AS.KOD" is no field of the list: give the combos one more entry.
    for (int i = 0; i < 5; ++i) {
        // FieldList() is changed in place here. Caption and origin must both be added so that
        // Choose can find "AS.KOD".
        form->Combo(i)->addItem(QStringLiteral("AS.KOD"));
        form->Combo(i)->FieldList().append(QStringLiteral("AS.KOD"));
    }
    for (const Case &c : cases) {
        // Every combo is set on each case; the combos past the case's choices get "Yok" and
        // ascending.
        for (int i = 0; i < 5; ++i)
            form->Choose(i, i < c.choices.size() ? c.choices[i].first : QString(),
                         i < c.choices.size() && c.choices[i].second);
        // A fresh query per case keeps the ORDER BY lines of earlier cases from piling up.
        TOyAdQuery query;
        query.SetSQLText(QStringLiteral("SELECT * FROM STOK S"));
        // Expected results show the clause starts "ORDER BY " with two spaces. "Yok" gaps are
        // skipped, only the first use of a field counts, and "AS.KOD" and "S.KOD" stay apart.
        const QString sql = genel->FFormSiralamaSQLAktar(form.get(), &query, QString());
        EXPECT_EQ(sql, QString::fromUtf8(c.expected)) << c.what;
        // A non-empty clause is added to the query's SQL as a second line; an empty one leaves the
        // SQL unchanged.
        const QStringList expectedLines = sql.isEmpty() ? QStringList{QStringLiteral("SELECT * FROM STOK S")}
                                                        : QStringList{QStringLiteral("SELECT * FROM STOK S"), sql};
        EXPECT_EQ(query.SQL(), expectedLines) << c.what;
    }
}

// --- operators ------------------------------------------------------------------------

TEST_F(FilterSortTest, OperatorsRoundTripAndSkipNonCustomised)
{
    form->Ad->F_FilterType = ftLike1;
    form->Ad->F_Ayirac = u';';
    form->Durum->F_FilterType = ftEsitDegil;
    form->Tutar->F_FilterType = dftBuyukEsit;
    form->Tarih->F_FilterType = dftKucuk;
    form->Sehir->F_FilterType = ftBuyuk; // not customised: its operator stays the program's
    // Writes operators into FilterCustCriterX.ini: section "TListeTestF" for operators and
    // "TListeTestF_Ayirac" for separators.
    genel->FFormOzellestirmeKaydet(form.get(), QStringLiteral("X"));

    TListeTestF fresh(*genel);
    genel->FFormOzellestirmeYukle(&fresh, QStringLiteral("X"));
    EXPECT_EQ(fresh.Ad->F_FilterType, ftLike1);
    EXPECT_EQ(fresh.Ad->F_Ayirac, QChar(u';'));
    EXPECT_EQ(fresh.Durum->F_FilterType, ftEsitDegil);
    EXPECT_EQ(fresh.Tutar->F_FilterType, dftBuyukEsit);
    EXPECT_EQ(fresh.Tarih->F_FilterType, dftKucuk);
    const platform::IniFile ini(genel->IniDizini() + QStringLiteral("FilterCustCriterX.ini"));
    // Sehir is not customised, so it has no operator entry, though its separator is still written.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("TListeTestF"), QStringLiteral("ComboSEHIR")));
    EXPECT_EQ(ini.readString(QStringLiteral("TListeTestF_Ayirac"), QStringLiteral("ComboSEHIR")), QStringLiteral("44"));

    // A form loaded from a criteria set does not overwrite the user's operators.
    form->Ad->F_FilterType = ftEsit;
    // With this property set, the save leaves the stored operators alone, so the reload still
    // gives ftLike1 and not ftEsit.
    form->NesneOzellestirmeYuklendi = true;
    genel->FFormOzellestirmeKaydet(form.get(), QStringLiteral("X"));
    genel->FFormOzellestirmeYukle(&fresh, QStringLiteral("X"));
    EXPECT_EQ(fresh.Ad->F_FilterType, ftLike1);
}

TEST_F(FilterSortTest, StoredOperatorsOutsideTheirKindAreIgnored)
{
    struct Case
    {
        const char *stored;
        bool likeRight;
        TFilterType textExpected;   // the text filter starts at ftBuyuk
        TDateFilterType numberExpected; // the number filter starts at dftKucuk
    };
    // Stored values are taken as operator numbers for each control's kind. Out-of-range, negative,
    // overflowing and non-numeric values leave the starting operator. Whether "8" is kept depends
    // on Yetki_SQLLikeYY.
    const Case cases[] = {
        {"3", true, ftEsitDegil, dftEsitDegil},
        {"8", true, ftLike2, dftKucuk},        // no operator of the number filter
        {"8", false, ftLike1, dftKucuk},       // without the right a contains-search starts
        {"9", false, ftNotLike1, dftKucuk},
        {"10", true, ftBuyuk, dftKucuk},       // null tests are never restored
        {"6", true, ftLike1, dftKucuk},
        {"13", true, ftSQLCode, dftKucuk},
        {"14", true, ftBuyuk, dftKucuk},       // past the last operator
        {"-1", true, ftBuyuk, dftKucuk},
        {"99999999999", true, ftBuyuk, dftKucuk},
        {"abc", true, ftBuyuk, dftKucuk},
    };
    const QString file = genel->IniDizini() + QStringLiteral("FilterCustCriterY.ini");
    for (const Case &c : cases) {
        // A new ini object for each case replaces the whole file, so no case sees an earlier
        // case's entries.
        platform::IniFile ini;
        ini.writeString(QStringLiteral("TListeTestF"), QStringLiteral("EditADI"), QString::fromLatin1(c.stored));
        ini.writeString(QStringLiteral("TListeTestF"), QStringLiteral("CalcTUTAR"), QString::fromLatin1(c.stored));
        ini.save(file);
        // Resets the starting operators so each case checks only what its stored value changes.
        form->Ad->F_FilterType = ftBuyuk;
        form->Tutar->F_FilterType = dftKucuk;
        genel->Yetki_SQLLikeYY = c.likeRight;
        genel->FFormOzellestirmeYukle(form.get(), QStringLiteral("Y"));
        EXPECT_EQ(form->Ad->F_FilterType, c.textExpected) << c.stored << " like right " << c.likeRight;
        EXPECT_EQ(form->Tutar->F_FilterType, c.numberExpected) << c.stored;
    }
}

// --- custom criteria ---------------------------------------------------------------------------

TEST_F(FilterSortTest, CustomCriteriaOfTheScrollBoxComeBackAfterClosing)
{
    auto *scroll = new QScrollArea(form.get());
    scroll->setObjectName(QStringLiteral("SCRL_OZEL"));
    scroll->resize(300, 200);
    // Each call adds a criterion box to the scroll area for a caption, an origin and a type, in
    // group "G". The boxes are counted by their tag.
    genel->FFormOzelFiltreCreate(QStringLiteral("Adı"), QStringLiteral("S.ADİ"), platform::ftString, scroll, {},
                                 QStringLiteral("G"));
    genel->FFormOzelFiltreCreate(QStringLiteral("Hesap"), QStringLiteral("aa.sehir"), platform::ftString, scroll, {},
                                 QStringLiteral("G"));
    const auto boxCount = [](QWidget *f) {
        int n = 0;
        for (QObject *o : platform::ComponentsInOrder(f))
            n += platform::Tag(o) == 1111;
        return n;
    };
    ASSERT_EQ(boxCount(form.get()), 2);
    // Saving the form's settings stores the boxes in FilterCustField.ini, one line per box ending
    // in its origin, and removes them from the form.
    genel->FFormAyarKaydet(form.get(), QString());
    EXPECT_EQ(boxCount(form.get()), 0) << "closing the form's settings removes the boxes";
    const platform::IniFile ini(genel->IniDizini() + QStringLiteral("FilterCustField.ini"));
    const QStringList lines = ini.sectionValues(QStringLiteral("TListeTestF"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("=S.ADİ")));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("=aa.sehir")));

    // The criteria are made again, in the group of their table's alias.
    genel->FFormAyarYukle(form.get(), {QStringLiteral("S"), QStringLiteral("aa")},
                          {QStringLiteral("GS"), QStringLiteral("GA")}, table.get(), {}, QString());
    EXPECT_EQ(boxCount(form.get()), 2);
    QStringList groups;
    for (QObject *o : platform::ComponentsInOrder(form.get()))
        if (platform::Tag(o) == 1112)
            groups << o->property("F_FieldName").toString() + u'/' + o->property("F_FiltreGrubu").toString();
    EXPECT_EQ(groups, (QStringList{QStringLiteral("S.ADİ/GS"), QStringLiteral("aa.sehir/GA")}));
}

TEST_F(FilterSortTest, TheChosenFieldOfTheCustomComboComesBack)
{
    auto *ozel = new TOyLangComboBox(form.get());
    ozel->setObjectName(QStringLiteral("ComboOZEL"));
    int changed = 0;
    QObject::connect(ozel, &QComboBox::currentIndexChanged, ozel, [&] { ++changed; });
    // Loading the settings fills the form's "ComboOZEL" with the list's origins, without the empty
    // choice.
    genel->FFormAyarYukle(form.get(), {}, {}, table.get(), {}, QString());
    ASSERT_EQ(ozel->FieldList(), form->Combo(0)->FieldList().mid(1)) << "the empty choice is not offered";
    ozel->setCurrentIndex(int(ozel->FieldList().indexOf(QStringLiteral("S.KOD"))));
    // Stores the choice made above, so a new form of the same class can restore it.
    genel->FFormOzelKriterKaydet(form.get());

    TListeTestF fresh(*genel);
    auto *again = new TOyLangComboBox(&fresh);
    again->setObjectName(QStringLiteral("ComboOZEL"));
    int changedAgain = 0;
    QObject::connect(again, &QComboBox::currentIndexChanged, again, [&] { ++changedAgain; });
    genel->FFormAyarYukle(&fresh, {}, {}, table.get(), {}, QString());
    EXPECT_EQ(again->GetValue(), QStringLiteral("S.KOD"));
    // The restored choice must raise currentIndexChanged, so handlers on the form see it. The
    // first combo's count includes the change made by filling.
    EXPECT_GE(changedAgain, 1) << "the form hears of the restored choice";
    EXPECT_GE(changed, 1);
}

// --- criteria sets -------------------------------------------------------------------------

// Types name into the next input box and confirms it; runs once the box is modal.
void AnswerInputBox(const QString &name)
{
    // A zero timer runs once the event loop turns, which happens inside the input dialog's own
    // loop. If no modal dialog is up yet, it schedules itself again.
    QTimer::singleShot(0, [name] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            AnswerInputBox(name);
            return;
        }
        auto *edit = dialog->findChild<QLineEdit *>();
        // The key simulator knows ASCII keys only: the rest is put in as a text.
        for (const QChar ch : name) {
            if (ch.unicode() < 0x7F)
                QTest::keyClick(edit, ch.toLatin1());
            else
                edit->insert(QString(ch));
        }
        // Return confirms the dialog, so the save call that opened it can go on.
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

TEST_F(FilterSortTest, CriteriaSetSavedUnderATypedNameComesBack)
{
    const QString file = genel->IniDizini() + QStringLiteral("Kriterler.ini");
    form->FormPrefix = QStringLiteral("_S");
    // Ad, Durum, Tutar and Tarih get values; Sehir gets only blanks, which must not be stored.
    form->Ad->setText(QStringLiteral("Ayşe"));
    form->Durum->setCurrentIndex(2);
    form->Sehir->setEditText(QStringLiteral("   "));
    form->Tutar->SetValue(12.5);
    form->Tarih->SetDate(platform::SerialDate::FromDate(QDate(2024, 2, 29)));
    form->Ad->F_FilterType = ftLike1;
    // The answer is scheduled before the save, because the save opens the name box and waits in
    // it.
    AnswerInputBox(QStringLiteral("Şubat"));
    genel->FFormPopupKriteriKaydet(form.get(), file, QString());

    // The section is the class name, then FormPrefix, then "|", then the typed name.
    const QString section = QStringLiteral("TListeTestF_S|Şubat");
    const platform::IniFile ini(file);
    EXPECT_EQ(ini.readString(section, QStringLiteral("EditADI")), QStringLiteral("Ayşe"));
    // Combos are stored by index, not text.
    EXPECT_EQ(ini.readString(section, QStringLiteral("ComboDURUM")), QStringLiteral("2"));
    EXPECT_FALSE(ini.valueExists(section, QStringLiteral("ComboSEHIR"))) << "blanks are not stored";
    EXPECT_EQ(ini.readString(section, QStringLiteral("CalcTUTAR")), QStringLiteral("12.5"));
    EXPECT_TRUE(QFile::exists(genel->IniDizini() + QStringLiteral("FilterCustCriter2.ini")));

    TListeTestF fresh(*genel);
    fresh.Ad->setText(QStringLiteral("eski"));
    // Loading first triggers the form's clear action once, which wipes "eski", then applies the
    // stored values and operator.
    genel->FFormPopupKriteriYukle(&fresh, file, section);
    EXPECT_EQ(fresh.TemizleSayisi, 1);
    EXPECT_EQ(fresh.Ad->text(), QStringLiteral("Ayşe"));
    EXPECT_EQ(fresh.Durum->currentIndex(), 2);
    EXPECT_DOUBLE_EQ(fresh.Tutar->Value(), 12.5);
    EXPECT_EQ(platform::SerialDate::ToDate(fresh.Tarih->Date()), QDate(2024, 2, 29));
    EXPECT_EQ(fresh.Ad->F_FilterType, ftLike1);
    EXPECT_TRUE(fresh.NesneOzellestirmeYuklendi);
}

TEST_F(FilterSortTest, ZeroNumbersAreNotStoredAndTheDateMarkerIsToday)
{
    const QString file = genel->IniDizini() + QStringLiteral("Kriterler.ini");
    // A zero number is left out of the set.
    form->Tutar->SetValue(0);
    const QChar sep = form->Tarih->Rules().Separator();
    // A date typed as 11, 11, 1111 with the edit's own separator is stored as the marker "Date",
    // which loads as today's date.
    form->Tarih->setText(QStringLiteral("11") + sep + QStringLiteral("11") + sep + QStringLiteral("1111"));
    form->Durum->setCurrentIndex(0);
    int asked = 0;
    // Answers the yes/no question the save asks when given a section name. The test requires it to
    // be asked exactly once, and answering 6 lets the save go on.
    genel->SetOnMessageHook([&](bool &accept, TMesajHookType kind, const QString &, int &result) {
        ++asked;
        EXPECT_EQ(kind, mhtMesajYesNo);
        accept = true;
        result = 6;
    });
    genel->FFormPopupKriteriKaydet(form.get(), file, QStringLiteral("TListeTestF|Bugün"));
    EXPECT_EQ(asked, 1);
    const platform::IniFile ini(file);
    EXPECT_FALSE(ini.valueExists(QStringLiteral("TListeTestF|Bugün"), QStringLiteral("CalcTUTAR")));
    EXPECT_EQ(ini.readString(QStringLiteral("TListeTestF|Bugün"), QStringLiteral("DateTARIH")), QStringLiteral("Date"));
    // A combo at index 0 is still stored, unlike a zero number or blank text.
    EXPECT_EQ(ini.readString(QStringLiteral("TListeTestF|Bugün"), QStringLiteral("ComboDURUM")), QStringLiteral("0"));

    TListeTestF fresh(*genel);
    genel->FFormPopupKriteriYukle(&fresh, file, QStringLiteral("TListeTestF|Bugün"));
    EXPECT_EQ(platform::SerialDate::ToDate(fresh.Tarih->Date()), QDate::currentDate());

    // Answering "No" to the overwrite question keeps the set.
    genel->SetOnMessageHook([](bool &accept, TMesajHookType, const QString &, int &result) {
        accept = true;
        result = 7;
    });
    form->Durum->setCurrentIndex(1);
    // The overwrite question is answered "No", so the stored index stays 0 though the form now
    // shows 1.
    genel->FFormPopupKriteriKaydet(form.get(), file, QStringLiteral("TListeTestF|Bugün"));
    EXPECT_EQ(platform::IniFile(file).readString(QStringLiteral("TListeTestF|Bugün"), QStringLiteral("ComboDURUM")),
              QStringLiteral("0"));
}

TEST_F(FilterSortTest, SetNamesTheFileCouldNotFindAgainAreRefused)
{
    const QString file = genel->IniDizini() + QStringLiteral("Kriterler.ini");
    QStringList told;
    // Collects every message text and marks it handled, so no real message box opens.
    genel->SetOnMessageHook([&](bool &accept, TMesajHookType, const QString &text, int &) {
        told << text;
        accept = true;
    });
    // A blank name, a name with "]" and a bracketed name are each refused with a message. The save
    // then aborts, so the file is never created.
    for (const QString &name : {QStringLiteral("   "), QStringLiteral("a]b"), QStringLiteral("[x]")}) {
        AnswerInputBox(name);
        EXPECT_THROW(genel->FFormPopupKriteriKaydet(form.get(), file, QString()), platform::EAbort) << name.toStdString();
    }
    EXPECT_EQ(told, QStringList(3, QStringLiteral("Geçersiz kayıt adı.")));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(FilterSortTest, DefaultSetsOfThePresetFileApplyInOrder)
{
    // KriterDosyaAdi names the preset file "FFormKriter_<key>.ini" in the settings folder.
    const QString file = genel->KriterDosyaAdi(QStringLiteral("STOK"));
    EXPECT_EQ(file, genel->IniDizini() + QStringLiteral("FFormKriter_STOK.ini"));
    platform::IniFile ini;
    ini.writeString(QStringLiteral("TListeTestF|Bir"), QStringLiteral("DefaultChecked"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("TListeTestF|Bir"), QStringLiteral("EditADI"), QStringLiteral("bir"));
    ini.writeString(QStringLiteral("TListeTestF|Bir"), QStringLiteral("ComboDURUM"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("TListeTestF|Iki"), QStringLiteral("DefaultChecked"), QStringLiteral("0"));
    ini.writeString(QStringLiteral("TListeTestF|Iki"), QStringLiteral("EditADI"), QStringLiteral("iki"));
    ini.writeString(QStringLiteral("TBaskaF|Uc"), QStringLiteral("DefaultChecked"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("TBaskaF|Uc"), QStringLiteral("EditADI"), QStringLiteral("uc"));
    ini.writeString(QStringLiteral("TListeTestF|Dort"), QStringLiteral("DefaultChecked"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("TListeTestF|Dort"), QStringLiteral("EditADI"), QStringLiteral("dort"));
    ini.save(file);
    // Only sets for this form's class with DefaultChecked 1 apply, in file order: Bir, then Dort.
    // Iki is unchecked and TBaskaF belongs to another class.
    genel->VarsayilanKriterleriYukle(form.get(), QStringLiteral("STOK"));
    EXPECT_EQ(form->Ad->text(), QStringLiteral("dort"));
    // Each applied set triggers the clear action first, so Dort wipes the Durum index that Bir
    // set. That makes 2 clears.
    EXPECT_EQ(form->Durum->currentIndex(), 0) << "the later set cleared the form first";
    EXPECT_EQ(form->TemizleSayisi, 2);
}

// --- a restart: one process saves, another loads ---------------------------------------------

// Run only as a child of RestartKeepsEverything, in the folder it names.
TEST_F(FilterSortTest, DISABLED_RestartChild)
{
    const QString step = qEnvironmentVariable("FILTERSORT_STEP");
    QObject popup;
    // The load step uses this object's KriterDosyaKey to find the preset file whose default sets
    // it applies.
    popup.setProperty("KriterDosyaKey", QStringLiteral("LISTE"));
    genel->FOyFFormExtPopup = &popup;
    // The save step sets the sort, an operator and values, and stores them as a set in the preset
    // file. It then marks the set as default.
    if (step == u"save") {
        form->Choose(0, QStringLiteral("S.ADİ"), true);
        form->Choose(1, QStringLiteral("S.KOD"), false);
        form->Ad->F_FilterType = ftKucukEsit;
        form->Durum->setCurrentIndex(1);
        form->Ad->setText(QStringLiteral("Öz"));
        genel->SetOnMessageHook([](bool &accept, TMesajHookType, const QString &, int &result) {
            accept = true;
            result = 6;
        });
        genel->FFormPopupKriteriKaydet(form.get(), genel->KriterDosyaAdi(QStringLiteral("LISTE")),
                                       QStringLiteral("TListeTestF|Açık olanlar"));
        platform::IniFile preset(genel->KriterDosyaAdi(QStringLiteral("LISTE")));
        preset.writeString(QStringLiteral("TListeTestF|Açık olanlar"), QStringLiteral("DefaultChecked"),
                           QStringLiteral("1"));
        preset.save();
        // Ad is cleared before the settings are saved, so "Öz" can come back in the load step only
        // from the default set.
        form->Ad->clear();
        genel->FFormAyarKaydet(form.get(), QString());
    } else {
        TListeTestF fresh(*genel);
        genel->FFormAyarYukle(&fresh, {QStringLiteral("S")}, {QStringLiteral("G")}, table.get(), {}, QString());
        // Prints one line the parent can find in the child's output: sort origins and flag,
        // operator, combo index, the loaded-set flag and text.
        std::printf("RESULT %s|%d|%s|%d|%d|%d|%s\n", qPrintable(fresh.Combo(0)->GetValue()),
                    int(fresh.Check(0)->isChecked()), qPrintable(fresh.Combo(1)->GetValue()),
                    int(fresh.Ad->F_FilterType), fresh.Durum->currentIndex(), int(fresh.NesneOzellestirmeYuklendi),
                    fresh.Ad->text().toUtf8().constData());
    }
}

TEST_F(FilterSortTest, RestartKeepsEverything)
{
    // Runs this same test binary with only the disabled child test. The child gets the shared
    // folder and step through the environment and the offscreen platform, so it needs no display.
    auto run = [&](const char *step) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FILTERSORT_FOLDER"), m_dir.path());
        env.insert(QStringLiteral("FILTERSORT_STEP"), QString::fromLatin1(step));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=FilterSortTest.DISABLED_RestartChild")});
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        return QString::fromUtf8(child.readAllStandardOutput());
    };
    run("save");
    // The save step must leave one 541-byte sort record under Settings/Ini of the shared folder.
    ASSERT_EQ(QFileInfo(m_dir.path() + QStringLiteral("/Settings/Ini/FilterSort.Ini")).size(), 541);
    const QString out = run("load");
    // Finds the RESULT line amid the test framework's output. The 7 skipped below is the length of
    // "RESULT ".
    const qsizetype at = out.indexOf(QStringLiteral("RESULT "));
    ASSERT_GE(at, 0) << out.toStdString();
    // The sort, the operator saved with the form, then the default set (its operator
    // and values) applied on top.
    EXPECT_EQ(out.mid(at + 7).section(u'\n', 0, 0),
              QStringLiteral("S.ADİ|1|S.KOD|%1|1|1|Öz").arg(int(ftKucukEsit)));
}

} // namespace

#include "OyGenelUFilterSortTest.moc"
