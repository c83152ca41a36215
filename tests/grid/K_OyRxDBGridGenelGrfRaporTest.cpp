/*
 * Tests the pop-up form's graph-report menu on a list form's invoice grid: designing a new report,
 * the checks on OK, renaming, deleting and previewing. The fixture builds a six-record table,
 * binds a grid over it to the form, and answers every message through a hook that takes its Yes/No
 * answers from a queue. Each test triggers a menu item through Run, which polls the event loop so
 * a callback works each modal window as it appears. Results are read from the INI file the form
 * names for the grid, which the tests also write directly with IniFile.
 */
#include "K_OyRxDBGridGenelU.h"

#include "AppTestSupport.h"
#include "FamilyColor.h"
#include "GridTestSupport.h"
#include "IniFile.h"
#include "OYRXDBGrid.h"
#include "OyFiltreEdit.h"
#include "OyGenelU.h"
#include "OyGrafikU.h"
#include "OyGridGrfRapor.h"
#include "OyMemoryData.h"
#include "OyPopupU.h"
#include "PopupFormU.h"
#include "OyRxDBGridPopup.h"
#include "SerialDate.h"
#include "HelperOyUtils.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QLabel>
#include <QAbstractButton>
#include <QTimer>

#include <functional>
#include <memory>

using namespace platform;

namespace {

// A list form "F_Fatura" with an invoice grid offering graph reports, the pop-up form
// bound to it, and every message answered by the hook.
class GrfDesignerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::Application();
        ASSERT_TRUE(dir.isValid());
        genel = gridtest::MakeGenel<TOyGenelCmp>(dir);
        // Every text is recorded. For yes/no and confirm messages the hook takes the next queued
        // answer, or 7 when the queue is empty.
        genel->SetOnMessageHook([this](bool &accept, TMesajHookType kind, const QString &text, int &result) {
            messages << text;
            if (kind == mhtMesajYesNo || kind == mhtMesajOnay)
                result = answers.isEmpty() ? 7 : answers.takeFirst();
            accept = true;
        });
        component = std::make_unique<TOyRxDBGridPopup>();
        component->SetComponent(genel.get());
        form = K_OyRxDBGridGenelF();
        ASSERT_TRUE(form);
        form->ConnectGrafikRaporMenu();
        form->ConnectGrafikRaporMenu(); // a second call connects nothing twice

        table = std::make_unique<TOyMemoryData>();
        table->FieldDefs().Add(QStringLiteral("ID"), platform::ftInteger);
        table->FieldDefs().Add(QStringLiteral("TARIH"), platform::ftDateTime);
        table->FieldDefs().Add(QStringLiteral("CARI"), platform::ftString, 20);
        table->FieldDefs().Add(QStringLiteral("TUTAR"), platform::ftFloat);
        table->CreateDataSet();
        for (int i = 1; i <= 6; ++i)
            table->AppendRecord({i, *DaySerial::TryEncodeDate(2025, i, 10), QStringLiteral("C%1").arg(i % 2), i * 10.0});
        table->First();

        host = std::make_unique<QWidget>();
        host->setObjectName(QStringLiteral("F_Fatura"));
        host->resize(600, 400);
        source = new TDataSource(host.get());
        source->SetDataSet(table.get());
        grid = new TOYRXDBGrid(host.get());
        grid->setObjectName(QStringLiteral("Grid1"));
        for (const char *field : {"ID", "TARIH", "CARI", "TUTAR"}) {
            TColumn *column = grid->Columns().Add();
            column->SetFieldName(QString::fromLatin1(field));
            column->Title().Caption = QStringLiteral("Baş ") + QString::fromLatin1(field).toLower();
        }
        grid->SetDataSource(source);
        // Export_Graphics enables graph reports on this grid.
        grid->SetOy_Options(Export_Graphics);
        host->show();
        form->SetPopupComponent(grid);
        // The file name is derived from the host and grid names, ending in
        // Graphics/F_Fatura_Grid1.ini.
        file = form->GrafikIniDosyaAdi(grid);
    }
    void TearDown() override
    {
        // The colour hook a test installs is removed before the host goes.
        form->ColorDialog1 = nullptr;
        host.reset();
        component.reset();
    }

    /// Triggers the menu item; step works each modal window shown (its count given).
    int Run(const char *item, const std::function<void(QWidget *modal, int shown)> &step)
    {
        int shown = 0;
        QPointer<QWidget> worked;
        QTimer poll;
        poll.setInterval(0);
        // worked is never cleared here, unlike Import. Each modal window is stepped once, and a
        // second window, such as the designer after the report list, gets the next count.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == worked)
                return;
            worked = modal;
            step(modal, ++shown);
        });
        poll.start();
        // Items are found by object name: GrfEkle, GrfTasarla, GrfSil and GrfOnizleme.
        form->MenuItem(QString::fromLatin1(item))->trigger();
        return shown;
    }

    void Store(const QString &name, const QString &value)
    {
        // Reports live as keys of the unnamed section, saved at once. A value looks like
        // "Name=GROUP,FIELD=op=colour,...,,[ANALIZGUN]=n".
        IniFile ini(file);
        ini.writeString(QString(), name, value);
        ini.save();
    }
    QString Stored(const QString &name) const { return IniFile(file).readString(QString(), name); }

    /// The rows' grid cell of the column captioned caption in row.
    QPoint Cell(int row, const QString &caption)
    {
        TOYRXDBGrid *g = form->OYRXDBGrid1();
        // Columns are matched by header caption, and the centre of the cell in row is returned; an
        // unknown caption fails the test and gives a null point.
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (g->model()->headerData(c, Qt::Horizontal).toString() == caption)
                return g->visualRect(g->model()->index(row, c)).center();
        ADD_FAILURE() << "no column " << caption.toStdString();
        return {};
    }
    void DoubleClick(int row, const QString &caption)
    {
        const QPoint p = Cell(row, caption);
        QTest::mouseDClick(form->OYRXDBGrid1()->viewport(), Qt::LeftButton, {}, p);
    }
    void SetName(const QString &name)
    {
        form->EditGrfAdi()->clear();
        // QTest types ASCII only; other letters go in as the edit's text.
        bool ascii = true;
        for (const QChar c : name)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(form->EditGrfAdi(), name);
        else
            form->EditGrfAdi()->setText(name);
    }
    void ChooseGroup(const QString &stored)
    {
        // The stored field name is mapped to an index through Values(); an unknown name gives -1
        // and clears the selection.
        form->ComboBoxYatayField()->setCurrentIndex(form->ComboBoxYatayField()->Values().indexOf(stored));
    }
    // Reads the current record of the designer's row table.
    QString Row(const char *field) { return form->GrfRapor_M()->FieldByName(QString::fromLatin1(field))->AsString(); }
    /// Adds a row and picks its field from the list that drops down, by double click.
    void AddRow(const QString &caption)
    {
        // GrfKayitEkle appends a row and drops the field list open.
        QTest::mouseClick(form->GrfKayitEkle(), Qt::LeftButton);
        ASSERT_TRUE(form->PanelFieldList()->isVisible()) << "the field list drops down";
        QListWidget *list = form->ListBoxFieldList();
        const QList<QListWidgetItem *> items = list->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << caption.toStdString();
        list->setCurrentItem(items.first());
        // A view takes a double click on the item its press went to.
        const QPoint at = list->visualItemRect(items.first()).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        EXPECT_FALSE(form->PanelFieldList()->isVisible()) << "the list closes";
    }

    QTemporaryDir dir;
    std::unique_ptr<TOyGenelCmp> genel;
    QStringList messages;
    QList<int> answers;
    std::unique_ptr<TOyRxDBGridPopup> component;
    QPointer<TK_OyRxDBGridGenelF> form;
    std::unique_ptr<TOyMemoryData> table;
    std::unique_ptr<QWidget> host;
    TDataSource *source = nullptr;
    TOYRXDBGrid *grid = nullptr;
    QString file;
};

TEST_F(GrfDesignerTest, NewReportIsDesignedAndWritten)
{
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Graphics/F_Fatura_Grid1.ini"))) << file.toStdString();
    // The colour choice is replaced so a double click on Renk yields (1, 2, 3) without a dialog.
    form->ColorDialog1 = [](QColor &c) {
        c = QColor(1, 2, 3);
        return true;
    };
    const int shown = Run("GrfEkle", [&](QWidget *modal, int) {
        EXPECT_EQ(modal->findChild<QWidget *>(QStringLiteral("PanelGrfRaporEkle")), form->PanelGrfRaporEkle());
        SetName(QStringLiteral("Aylık satış"));
        // A text group shows no period panel and a 68-high header. A date group adds the panel and
        // grows the header to 97.
        ChooseGroup(QStringLiteral("CARI"));
        EXPECT_FALSE(form->TrhPanelAnaliz()->isVisibleTo(form->PanelGrfRaporEkle()));
        EXPECT_EQ(form->GrfHeaderPanel()->height(), 68);
        ChooseGroup(QStringLiteral("TARIH"));
        EXPECT_TRUE(form->TrhPanelAnaliz()->isVisibleTo(form->PanelGrfRaporEkle())) << "a date offers periods";
        EXPECT_EQ(form->GrfHeaderPanel()->height(), 97);
        EXPECT_EQ(form->ComboBoxAnlzTipi()->currentText(), QStringLiteral("Yok"));
        // Index 3, "Aylık", is stored as [ANALIZGUN]=2 and read back as AnalizTipi 2.
        form->ComboBoxAnlzTipi()->setCurrentIndex(3);
        EXPECT_EQ(form->ComboBoxAnlzTipi()->currentText(), QStringLiteral("Aylık"));
        // Only numeric fields are offered, captioned by their grid column.
        EXPECT_EQ(form->ListBoxFieldList()->count(), 2);
        AddRow(QStringLiteral("Baş tutar"));
        EXPECT_EQ(Row("FIELD_NAME"), QStringLiteral("TUTAR"));
        EXPECT_EQ(Row("FIELD_NAME_STR"), QStringLiteral("Baş tutar"));
        EXPECT_EQ(Row("ISLEM_TURU_STR"), QStringLiteral("Toplamı"));
        // A new row's colour is random, with each colour byte at most 254 and the top byte zero.
        const int random = form->GrfRapor_M()->FieldByName(QStringLiteral("COLOR"))->AsInteger();
        for (int shift : {0, 8, 16})
            EXPECT_LE((random >> shift) & 0xFF, 254);
        EXPECT_EQ(random >> 24, 0);
        // The row's field cell opens the list on its field; Enter takes the chosen one.
        DoubleClick(0, QStringLiteral("Veri Alanı"));
        ASSERT_TRUE(form->PanelFieldList()->isVisible());
        ASSERT_NE(form->ListBoxFieldList()->currentItem(), nullptr);
        EXPECT_EQ(form->ListBoxFieldList()->currentItem()->text(), QStringLiteral("Baş tutar"));
        QTest::keyClick(form->ListBoxFieldList(), Qt::Key_Return);
        EXPECT_FALSE(form->PanelFieldList()->isVisible());
        EXPECT_EQ(Row("FIELD_NAME"), QStringLiteral("TUTAR"));
        // One double click turns "Toplamı" into "Sayısı"; after three, ISLEM_TURU is "2", which is
        // stored as TUTAR=2.
        DoubleClick(0, QStringLiteral("İşlem"));
        EXPECT_EQ(Row("ISLEM_TURU_STR"), QStringLiteral("Sayısı"));
        DoubleClick(0, QStringLiteral("İşlem"));
        DoubleClick(0, QStringLiteral("İşlem"));
        EXPECT_EQ(Row("ISLEM_TURU"), QStringLiteral("2"));
        DoubleClick(0, QStringLiteral("Renk"));
        EXPECT_EQ(form->GrfRapor_M()->FieldByName(QStringLiteral("COLOR"))->AsInteger(), QColorToFamilyColor(QColor(1, 2, 3)));
        // A second row, whose random colour is checked only by its prefix ID=1=.
        AddRow(QStringLiteral("Baş id"));
        // A look by eye when GRF_SHOTS_DIR names a folder.
        if (const QString shots = qEnvironmentVariable("GRF_SHOTS_DIR"); !shots.isEmpty()) {
            QApplication::processEvents(); // the pending re-layout of the taller header
            EXPECT_TRUE(modal->grab().save(shots + QStringLiteral("/graph-report-designer.png")));
        }
        QTest::mouseClick(form->GrfTamam(), Qt::LeftButton);
    });
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    const int color = QColorToFamilyColor(QColor(1, 2, 3));
    // The stored parts are the name=group pair, one FIELD=op=colour part per row, an empty part,
    // and the period.
    const QStringList parts = Stored(QStringLiteral("Aylık satış")).split(u',');
    ASSERT_EQ(parts.size(), 5) << parts.join(u',').toStdString();
    EXPECT_EQ(parts[0], QStringLiteral("Aylık satış=TARIH"));
    EXPECT_EQ(parts[1], QStringLiteral("TUTAR=2=%1").arg(color));
    EXPECT_TRUE(parts[2].startsWith(QStringLiteral("ID=1="))) << parts[2].toStdString();
    EXPECT_EQ(parts[3], QString());
    EXPECT_EQ(parts[4], QStringLiteral("[ANALIZGUN]=2"));

    // The stored report loads back with what was designed.
    TOyGridGrfRapor rapor;
    // Loading the stored report through TOyGridGrfRapor checks that the written text is read back
    // as designed.
    rapor.SetComponent(genel.get(), table.get(), grid, file);
    rapor.IniFileYukle(QStringLiteral("Aylık satış"));
    EXPECT_EQ(rapor.AnalizTipi, 2);
    ASSERT_EQ(rapor.VerilerList.size(), 2u);
    EXPECT_EQ(rapor.VerilerList[0]->SourceField, table->FieldByName(QStringLiteral("TUTAR")));
}

// At 100, 125 and 150 % text size the designer's labels, its grid's titles and the
// field list's captions show whole.
TEST_F(GrfDesignerTest, TextsFitAtEveryScale)
{
    for (const double scale : gridtest::kTextScales) {
        const gridtest::ScaledFont font(scale);
        const int shown = Run("GrfEkle", [&](QWidget *modal, int) {
            QStringList cut;
            for (QLabel *label : modal->findChildren<QLabel *>())
                if (label->isVisible() && label->width() < label->sizeHint().width())
                    cut << label->text();
            for (QAbstractButton *button : modal->findChildren<QAbstractButton *>())
                if (button->isVisible() && button->width() < button->sizeHint().width())
                    cut << button->text();
            EXPECT_EQ(cut, QStringList()) << "at " << scale;
            EXPECT_EQ(gridtest::CutTexts(*form->OYRXDBGrid1(), false), QStringList()) << "at " << scale;
            // The field list is opened so its items can be measured, then closed before Cancel.
            QTest::mouseClick(form->GrfKayitEkle(), Qt::LeftButton);
            EXPECT_EQ(gridtest::CutListItems(*form->ListBoxFieldList()), QStringList()) << "at " << scale;
            form->OyPopup1()->FormPopupClose();
            QTest::mouseClick(form->GrfIptal(), Qt::LeftButton);
        });
        EXPECT_EQ(shown, 1);
    }
}

TEST_F(GrfDesignerTest, OkChecksInOrderAndKeepTheDialogOpen)
{
    // An existing "Alis" lets the name-clash check be reached.
    Store(QStringLiteral("Alis"), QStringLiteral("Alis=CARI,TUTAR=1=255,,[ANALIZGUN]=-1"));
    const QString missingName = QStringLiteral("Eksik/Geçersiz bilgi girişi : Grafik Rapor Adı");
    struct Step
    {
        const char *what;
        std::function<void()> change;
        QString message;
    };
    // The steps are applied in order and each keeps the earlier changes, so each message is the
    // first check still failing. A comma, "=", a leading "[" or ";" is refused like a blank name.
    // Names compare without case, so "aLIS" clashes with "Alis".
    const std::vector<Step> steps = {
        {"blank name", [] {}, missingName},
        {"comma", [&] { SetName(QStringLiteral("a,b")); }, missingName},
        {"equals", [&] { SetName(QStringLiteral("a=b")); }, missingName},
        {"section", [&] { SetName(QStringLiteral("[a")); }, missingName},
        {"comment", [&] { SetName(QStringLiteral(";a")); }, missingName},
        {"no group", [&] { SetName(QStringLiteral("Yeni")); },
         QStringLiteral("Eksik/Geçersiz bilgi girişi : Gruplanacak Veri Alanı")},
        {"no row", [&] { ChooseGroup(QStringLiteral("CARI")); }, QStringLiteral("En az 1 veri alanı giriniz.")},
        {"another report's name in other letters", [&] {
             AddRow(QStringLiteral("Baş tutar"));
             SetName(QStringLiteral("aLIS"));
         },
         QStringLiteral("Bu isimde bir rapor mevcut.\r\nLütfen rapor adını değiştirin.")},
    };
    Run("GrfEkle", [&](QWidget *modal, int) {
        // The group choice starts unselected.
        EXPECT_EQ(form->ComboBoxYatayField()->currentIndex(), -1);
        for (const Step &s : steps) {
            messages.clear();
            s.change();
            QTest::mouseClick(form->GrfTamam(), Qt::LeftButton);
            EXPECT_EQ(messages, QStringList{s.message}) << s.what;
            EXPECT_TRUE(modal->isVisible()) << s.what;
        }
        // A new row changed but left without a field is refused when posted.
        messages.clear();
        // A row is added and its list closed without a field; changing its operation then forces a
        // post, which is refused while the row stays in insert.
        QTest::mouseClick(form->GrfKayitEkle(), Qt::LeftButton);
        form->OyPopup1()->FormPopupClose();
        form->GrfGridDblClick(QStringLiteral("ISLEM_TURU_STR"));
        EXPECT_EQ(messages, QStringList{QStringLiteral("Veri alanını seçiniz.")});
        EXPECT_EQ(form->GrfRapor_M()->State(), platform::dsInsert);
        QTest::mouseClick(form->GrfIptal(), Qt::LeftButton);
    });
    // Cancel leaves the file as stored.
    EXPECT_EQ(IniFile(file).keys(QString()), QStringList{QStringLiteral("Alis")}) << "cancel writes nothing";
}

TEST_F(GrfDesignerTest, SavedReportIsRenamedOnlyOntoAFreeName)
{
    Store(QStringLiteral("Alis"), QStringLiteral("Alis=CARI,TUTAR=1=255,,[ANALIZGUN]=-1"));
    Store(QStringLiteral("Satis"), QStringLiteral("Satis=TARIH,TUTAR=2=65280,,[ANALIZGUN]=5"));
    // The first window is the report list; picking "Satis" opens the designer as the second
    // window.
    Run("GrfTasarla", [&](QWidget *modal, int shown) {
        if (shown == 1) {
            QListWidget *list = form->ListBoxRaporlar();
            ASSERT_EQ(list->count(), 2);
            EXPECT_EQ(list->item(0)->text(), QStringLiteral("Alis"));
            list->setCurrentRow(1);
            QTest::mouseClick(form->GrfRaporTamam(), Qt::LeftButton);
            return;
        }
        EXPECT_EQ(form->EditGrfAdi()->text(), QStringLiteral("Satis"));
        EXPECT_EQ(form->ComboBoxYatayField()->currentText(), QStringLiteral("Baş tarih"));
        EXPECT_EQ(form->ComboBoxAnlzTipi()->currentText(), QStringLiteral("Yıllık"));
        EXPECT_EQ(Row("ISLEM_TURU_STR"), QStringLiteral("Sayısı"));
        // "ALIS" clashes with the other report and keeps the dialog open. "SATIS" is the report's
        // own name in other letters, so it is saved under the new key, the old key goes, and the
        // value's leading name changes.
        SetName(QStringLiteral("ALIS"));
        QTest::mouseClick(form->GrfTamam(), Qt::LeftButton);
        EXPECT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
        EXPECT_TRUE(modal->isVisible());
        SetName(QStringLiteral("SATIS"));
        QTest::mouseClick(form->GrfTamam(), Qt::LeftButton);
        EXPECT_FALSE(modal->isVisible()) << "its own name in other letters is allowed";
    });
    EXPECT_EQ(IniFile(file).keys(QString()), (QStringList{QStringLiteral("Alis"), QStringLiteral("SATIS")}));
    EXPECT_EQ(Stored(QStringLiteral("SATIS")), QStringLiteral("SATIS=TARIH,TUTAR=2=65280,,[ANALIZGUN]=5"));
}

TEST_F(GrfDesignerTest, DeleteAsksAndRowsAskToo)
{
    // Without reports, only a message comes and no list is shown.
    Run("GrfSil", [](QWidget *, int) { ADD_FAILURE() << "no list without reports"; });
    EXPECT_EQ(messages, QStringList{QStringLiteral("Kayıtlı grafik rapor yok")});
    Store(QStringLiteral("Alis"), QStringLiteral("Alis=CARI,TUTAR=1=255,ADET=2=3,,[ANALIZGUN]=-1"));
    // Answer 7 keeps the report and 6 removes it, as the valueExists check shows. The stored
    // report has two rows.
    for (const int answer : {7, 6}) {
        messages.clear();
        answers = {answer};
        Run("GrfSil", [&](QWidget *, int) { QTest::mouseClick(form->GrfRaporTamam(), Qt::LeftButton); });
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], QStringLiteral("Grafik raporu silinecek.\r\nDevam etmek istiyor musunuz?"));
        EXPECT_EQ(IniFile(file).valueExists(QString(), QStringLiteral("Alis")), answer == 7) << answer;
    }

    // A row is deleted only on Yes.
    Store(QStringLiteral("Alis"), QStringLiteral("Alis=CARI,TUTAR=1=255,,[ANALIZGUN]=-1"));
    Run("GrfTasarla", [&](QWidget *, int shown) {
        if (shown == 1) {
            QTest::mouseClick(form->GrfRaporTamam(), Qt::LeftButton);
            return;
        }
        // Row deletion asks too: 7 keeps the one row and 6 removes it; Cancel then leaves the
        // stored report unchanged.
        for (const int answer : {7, 6}) {
            answers = {answer};
            QTest::mouseClick(form->GrfKayitSil(), Qt::LeftButton);
            EXPECT_EQ(form->GrfRapor_M()->RecordCount(), answer == 7 ? 1 : 0);
        }
        QTest::mouseClick(form->GrfIptal(), Qt::LeftButton);
    });
    EXPECT_EQ(Stored(QStringLiteral("Alis")), QStringLiteral("Alis=CARI,TUTAR=1=255,,[ANALIZGUN]=-1"));
}

TEST_F(GrfDesignerTest, PreviewShowsTheStoredReport)
{
    // The report groups by CARI with operation 1 on TUTAR.
    Store(QStringLiteral("Aylik"), QStringLiteral("Aylik=CARI,TUTAR=1=255,,[ANALIZGUN]=-1"));
    QStringList labels;
    int series = 0;
    Run("GrfOnizleme", [&](QWidget *modal, int shown) {
        if (shown == 1) {
            QTest::mouseClick(form->GrfRaporTamam(), Qt::LeftButton);
            return;
        }
        auto *chart = qobject_cast<TOyGrafikF *>(modal);
        ASSERT_NE(chart, nullptr);
        series = chart->Series().size();
        if (series)
            for (int i = 0; i < chart->Series().first()->Count(); ++i)
                labels << chart->Series().first()->Label(i) + u'=' + chart->Series().first()->FormatValue(chart->Series().first()->Value(i));
        chart->close();
    });
    EXPECT_EQ(series, 1);
    // Odd IDs 1, 3 and 5 fall under C1, giving 10 + 30 + 50 = 90; even IDs give C0 120. A default
    // TChartSeries formats them as the chart does, and the labels come in order C0, C1.
    double c0 = 0, c1 = 0;
    for (int i = 1; i <= 6; ++i)
        (i % 2 ? c1 : c0) += i * 10.0;
    TChartSeries format;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("C0=") + format.FormatValue(c0), QStringLiteral("C1=") + format.FormatValue(c1)}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

} // namespace
