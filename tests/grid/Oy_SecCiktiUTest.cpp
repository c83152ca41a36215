/*
 * Tests the selected-output dialog TOy_SecCiktiF and the list report, preview and file saves it
 * leads to. The SelectedOutput fixture builds a 120-record in-memory card table with awkward
 * texts, shows it in a grid with a TOyGenelCmp, and deletes ROW_NO's grid column so one field has
 * no column. Modal dialogs block in their own event loops, so tests queue zero-delay timers that
 * find the modal window on top and answer it from inside that loop. Buttons accept one click per
 * half second, so clicks go through a fake clock. Written CSV, text and PDF files are read back
 * with Python's csv module and poppler's pdftotext and pdfinfo, and those checks are skipped when
 * the tools are absent.
 */
#include "Oy_SecCiktiU.h"

#include "CollationTestSupport.h"
#include "FileTestSupport.h"
#include "GridTestSupport.h"
#include "HelperOyUtils.h"
#include "MainForm.h"
#include "OYAlphaControl.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"
#include "ProgramTestSupport.h"
#include "PythonTestSupport.h"

#include <QAction>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPageLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <unistd.h>

using namespace platform;

namespace {

// A card table with a memo and a float; ROW_NO has no grid column.
struct Card
{
    // One record of the card table: code, name, memo and amount. ROW_NO is not kept here because
    // MakeTable numbers it.
    QString kod, adi, aciklama;
    double tutar;
};

// Row i gets code "K" plus i padded to three digits and amount i * 1.5, so i = 7 gives "K007" and
// 10.5. The overrides below index rows 1 to 4, so count must be at least 5.
QList<Card> MakeRows(int count)
{
    QList<Card> rows;
    for (int i = 1; i <= count; ++i)
        rows << Card{QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Ürün %1").arg(i),
                     QStringLiteral("satır %1").arg(i), i * 1.5};
    // Texts a list must carry whole: separators, quotes, line breaks, Turkish letters, length.
    rows[1].adi = QStringLiteral("Elma, Armut \"İri\"");
    // A CR LF inside a memo: CSV must keep it inside one quoted field, and the plain-text check
    // expects it as a space.
    rows[2].aciklama = QStringLiteral("birinci satır\r\nikinci satır");
    // 23 + 60 + 4 = 87 characters, far wider than the 30-character columns used elsewhere, so
    // cutting the text would show.
    rows[3].aciklama = QStringLiteral("Çok uzun bir açıklama: ") + QString(60, QLatin1Char('x')) + QStringLiteral(" SON");
    // Upper- and lower-case Turkish letters, searched for whole in the PDF text at the end of the
    // preview test.
    rows[4].adi = QStringLiteral("ĞÜŞİÖÇ ğüşıöç");
    return rows;
}

// ROW_NO is defined first so it becomes grid column 0, which the fixture then deletes. The display
// labels become the CSV header and the captions. First() leaves the cursor on record 1.
std::unique_ptr<TOyMemoryData> MakeTable(const QList<Card> &rows)
{
    auto table = std::make_unique<TOyMemoryData>();
    table->FieldDefs().Add(QStringLiteral("ROW_NO"), platform::ftInteger);
    table->FieldDefs().Add(QStringLiteral("KOD"), platform::ftString, 20);
    table->FieldDefs().Add(QStringLiteral("ADI"), platform::ftString, 40);
    table->FieldDefs().Add(QStringLiteral("ACIKLAMA"), platform::ftMemo);
    table->FieldDefs().Add(QStringLiteral("TUTAR"), platform::ftFloat);
    table->CreateDataSet();
    table->FieldByName(QStringLiteral("KOD"))->SetDisplayLabel(QStringLiteral("Kod"));
    table->FieldByName(QStringLiteral("ADI"))->SetDisplayLabel(QStringLiteral("Adı"));
    table->FieldByName(QStringLiteral("ACIKLAMA"))->SetDisplayLabel(QStringLiteral("Açıklama"));
    table->FieldByName(QStringLiteral("TUTAR"))->SetDisplayLabel(QStringLiteral("Tutar"));
    int n = 0;
    for (const Card &r : rows)
        table->AppendRecord({++n, r.kod, r.adi, r.aciklama, r.tutar});
    table->First();
    return table;
}

// The list's texts in display order, for whole-list comparisons.
QStringList Items(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

/// The modal window on top when it is a T; otherwise a failure, and the window closes so
/// that the test does not hang in its loop.
template <typename T> T *Modal()
{
    // During a dialog's exec() this is that dialog, so a timer callback can find it.
    QWidget *w = QApplication::activeModalWidget();
    auto *t = qobject_cast<T *>(w);
    if (!t) {
        ADD_FAILURE() << "expected a modal " << T::staticMetaObject.className() << ", found "
                      << (w ? w->metaObject()->className() : "none");
        // Closing it ends its exec() loop, so the code that opened it returns and the test moves
        // on.
        if (w)
            w->close();
    }
    return t;
}

/// Answers the save dialog that the next step opens with fileName.
void AnswerSaveDialog(const QString &fileName)
{
    // A zero-delay timer fires at the next event-loop turn. The action triggered next opens the
    // dialog and runs its loop, so the callback finds the dialog already there.
    QTimer::singleShot(0, [fileName] {
        if (auto *dialog = Modal<QFileDialog>()) {
            dialog->selectFile(fileName);
            static_cast<QDialog *>(dialog)->accept();  // QFileDialog hides it
        }
    });
}

// Runs pdfinfo and reads its "Pages:" line, so "Pages:   3" gives 3. It returns -1 when the tool
// fails or prints no such line.
int PdfPages(const QString &fileName)
{
    const auto info = testsupport::RunTool(QStringLiteral("pdfinfo"), {fileName});
    if (!info)
        return -1;
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(*info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Members start in declaration order. The application exists before any widget, previousExe is
// read before SetUp, and rows comes before the table built from it.
struct SelectedOutput : ::testing::Test
{
    QApplication &app = testsupport::Application();
    QTemporaryDir dir;
    QString previousExe = TUtils::Folder()->ExeFileName();
    QList<Card> rows = MakeRows(120);
    std::unique_ptr<TOyMemoryData> table = MakeTable(rows);
    TDataSource source;
    std::unique_ptr<TOYRXDBGrid> grid = std::make_unique<TOYRXDBGrid>();
    std::unique_ptr<TOyGenelCmp> genel;
    QStringList messages;
    // The fake clock that Click hands to buttons; it is shared, so it keeps growing across every
    // click in a test.
    quint32 ticks = 0;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The helper receives genel and messages. Later assertions read the texts shown to the
        // user from messages.
        ASSERT_TRUE(gridtest::ShowGridWithGenel(dir, *grid, source, table.get(), genel, messages));
        // ROW_NO keeps its field but loses its column.
        ASSERT_EQ(grid->Columns()[0]->FieldName(), QStringLiteral("ROW_NO"));
        // ROW_NO keeps its field but has no column: the dialog must still list it, and its width
        // must come from the field itself.
        grid->Columns().Delete(0);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, which would destroy genel before the grid.
        // Resetting here destroys the grid first, while genel, the source and the table still
        // exist.
        grid.reset();
        // Puts back the exe path recorded at construction, so a path changed during the test does
        // not carry into the next one.
        TUtils::Folder()->SetExePath(previousExe);
    }

    // Buttons take one click per half second; the test's clock moves a second a click.
    void Click(TsBitBtnOY *button)
    {
        // Each read adds 1000, so successive clicks see ticks 1000, 2000 and so on, always past
        // the half-second limit.
        button->SetTickSource([this] { return ticks += 1000; });
        button->Click();
    }
    void Select(QListWidget *list, const QStringList &names)
    {
        // Cleared first, so nothing stays selected from earlier. Names missing from the list are
        // ignored, and an empty list selects nothing.
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(names.contains(list->item(i)->text()));
    }
    /// What the report shows of each record for the fields, read from the table itself.
    QList<QStringList> Expected(const QStringList &fields)
    {
        // Walks every record from First to Eof, so the cursor ends past the last record. Callers
        // who need a cursor position must set it afterwards.
        QList<QStringList> out;
        for (table->First(); !table->Eof(); table->Next()) {
            QStringList row;
            for (const QString &name : fields) {
                TField *f = table->FieldByName(name);
                // Memo fields give their full text and other fields their display text, so TUTAR
                // appears formatted as on screen.
                row << (f->DataType() == platform::ftMemo ? f->AsString() : f->DisplayText());
            }
            out << row;
        }
        return out;
    }
};

TEST_F(SelectedOutput, ListsEveryFieldSortedAndMovesThemByClicks)
{
    // The grid and the general component are set before show(); the checks below find the lists
    // already filled.
    TOy_SecCiktiF form;
    form.SetGrid(grid.get());
    form.SetOyGenel(genel.get());
    form.show();
    EXPECT_EQ(Items(form.SrcList()), QStringList({"ACIKLAMA", "ADI", "KOD", "ROW_NO", "TUTAR"}))
        << "every field, a field without a column too, sorted";
    EXPECT_TRUE(form.DstList()->count() == 0);
    EXPECT_TRUE(form.IncludeBtn()->isEnabled());
    EXPECT_TRUE(form.IncAllBtn()->isEnabled());
    EXPECT_FALSE(form.ExcludeBtn()->isEnabled()) << "the chosen list is empty";
    EXPECT_FALSE(form.ExAllBtn()->isEnabled());

    Select(form.SrcList(), {"KOD", "ADI"});
    // Clicks go through Click so the fake clock lets every click past the rate limit.
    Click(form.IncludeBtn());
    EXPECT_EQ(Items(form.DstList()), QStringList({"ADI", "KOD"})) << "in the source's order";
    EXPECT_EQ(Items(form.SrcList()), QStringList({"ACIKLAMA", "ROW_NO", "TUTAR"}));
    // The source was ACIKLAMA, ADI, KOD, ROW_NO, TUTAR. ADI sat at row 1, and after the move
    // ROW_NO sits there.
    EXPECT_EQ(form.SrcList()->currentRow(), 1) << "the item now at the first moved one's place";
    EXPECT_TRUE(form.SrcList()->item(1)->isSelected());

    Select(form.SrcList(), {"TUTAR"});
    Click(form.IncludeBtn());
    EXPECT_EQ(Items(form.DstList()), QStringList({"ADI", "KOD", "TUTAR"})) << "appended after the chosen ones";
    // TUTAR was row 2 of three, the last. Two items remain, so the current row falls back to 1,
    // the new last.
    EXPECT_EQ(form.SrcList()->currentRow(), 1) << "the last item when the moved one was last";

    Select(form.DstList(), {"ADI"});
    Click(form.ExcludeBtn());
    // ADI goes back between ACIKLAMA and ROW_NO by sort order; it is not appended at the end.
    EXPECT_EQ(Items(form.SrcList()), QStringList({"ACIKLAMA", "ADI", "ROW_NO"})) << "back in sorted place";
    // ChosenFields reads the destination list in its order.
    EXPECT_EQ(form.ChosenFields(), QStringList({"KOD", "TUTAR"}));

    Click(form.IncAllBtn());
    EXPECT_EQ(form.SrcList()->count(), 0);
    EXPECT_FALSE(form.IncludeBtn()->isEnabled());
    EXPECT_FALSE(form.IncAllBtn()->isEnabled());
    EXPECT_EQ(form.DstList()->count(), 5);
    Click(form.ExAllBtn());
    EXPECT_EQ(Items(form.SrcList()), QStringList({"ACIKLAMA", "ADI", "KOD", "ROW_NO", "TUTAR"}));
    EXPECT_FALSE(form.ExAllBtn()->isEnabled());

    Select(form.SrcList(), {});
    Click(form.IncludeBtn());
    EXPECT_EQ(form.DstList()->count(), 0) << "nothing selected moves nothing";

    // Esc is sent to the form itself.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible()) << "Esc closes the dialog";
}

// Fields named like the collation table's names: the source list shows them in the
// user's language order, and a field moved back finds its place in that order.
class SelectedOutputCollation : public collationtest::CollationTest
{
};

TEST_P(SelectedOutputCollation, SourceListFollowsTheLocalesOrder)
{
    // Creates the shared QApplication before any widget.
    testsupport::Application();
    TOyMemoryData table;
    // The fields are added in shuffled order, so a correct list can only come from sorting, not
    // from insertion order.
    const QStringList names = collationtest::Shuffled();
    for (const QString &name : names)
        table.FieldDefs().Add(name, platform::ftInteger);
    table.CreateDataSet();
    TDataSource source;
    TOYRXDBGrid grid;
    ASSERT_TRUE(gridtest::ShowGrid(grid, source, &table));
    TOy_SecCiktiF form;
    form.SetGrid(&grid);
    form.show();
    const QStringList expected = GetParam().Expected();
    // Each list is joined into one string, so a failure prints the whole order at once.
    EXPECT_EQ(collationtest::Joined(Items(form.SrcList())), collationtest::Joined(expected));

    // Buttons take one click per half second; this clock moves a second a click.
    quint32 ticks = 0;
    // The same fake clock as the fixture's Click, set up here because this suite has no fixture.
    for (TsBitBtnOY *button : {form.IncludeBtn(), form.ExcludeBtn()})
        button->SetTickSource([&ticks] { return ticks += 1000; });
    // Every other entry goes over and comes back one by one, last first.
    QStringList moving;
    // Takes expected entries 0, 2, 4 and so on. Each one taken back must land between entries that
    // stayed.
    for (int i = 0; i < expected.size(); i += 2)
        moving << expected.at(i);
    for (int i = 0; i < form.SrcList()->count(); ++i)
        form.SrcList()->item(i)->setSelected(moving.contains(form.SrcList()->item(i)->text()));
    form.IncludeBtn()->Click();
    ASSERT_EQ(form.DstList()->count(), moving.size());
    // Going back one by one, last first, each return is placed among entries that are already
    // back, not only among the ones that never left.
    for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
        form.DstList()->clearSelection();
        for (int i = 0; i < form.DstList()->count(); ++i)
            form.DstList()->item(i)->setSelected(form.DstList()->item(i)->text() == *it);
        form.ExcludeBtn()->Click();
    }
    EXPECT_EQ(collationtest::Joined(Items(form.SrcList())), collationtest::Joined(expected));
}

// One instance per locale, with each named by LocaleName.
INSTANTIATE_TEST_SUITE_P(Locales, SelectedOutputCollation, ::testing::ValuesIn(collationtest::Locales()),
                         collationtest::LocaleName);

TEST_F(SelectedOutput, TakesTheMainFormsCaption)
{
    QWidget main;
    main.setWindowTitle(QStringLiteral("Muhasebe - Stok Kartları"));
    // The main form is set before show() and cleared right after. The later check therefore shows
    // that the title is taken at show time.
    SetMainForm(&main);
    TOy_SecCiktiF form;
    form.SetGrid(grid.get());
    form.show();
    SetMainForm(nullptr);
    EXPECT_EQ(form.windowTitle(), main.windowTitle());
    // A form with no grid and no main form falls back to its default caption.
    TOy_SecCiktiF alone;
    alone.show();
    EXPECT_EQ(alone.windowTitle(), QStringLiteral("Seçili Çıktı")) << "without a main form";
}

TEST_F(SelectedOutput, WidthsFollowTheGridColumnsInCharacters)
{
    // Widths are set in pixels from the grid font's average character width. An average above 2
    // gives the half-width term at least one pixel.
    const int average = QFontMetrics(grid->font()).averageCharWidth();
    ASSERT_GT(average, 2);
    // A width of n characters is n * average + 3 - average / 2 pixels; a pixel less is n - 1.
    struct Case
    {
        const char *field;
        int chars;
        int minus;  ///< pixels taken off the exact width
        int expected;
    };
    // With an average of 7: KOD is 12*7 + 3 - 3 = 84 pixels, read back as 12. ACIKLAMA is 209 - 1
    // = 209 pixels, read back as 29. TUTAR is 7 - 2 = 5 pixels and still gives 1.
    const Case cases[] = {
        {"KOD", 12, 0, 12},
        {"ADI", 30, 0, 30},
        {"ACIKLAMA", 30, 1, 29},
        {"TUTAR", 1, 2, 1},  // a narrower column still gives one character
    };
    for (const Case &c : cases)
        grid->Columns().ColumnByFieldName(QString::fromLatin1(c.field))->SetWidth(c.chars * average + 3 - average / 2
                                                                                   - c.minus);
    TOy_SecCiktiF form;
    form.SetGrid(grid.get());
    form.show();
    for (const Case &c : cases)
        EXPECT_EQ(form.DisplayWidths().value(QString::fromLatin1(c.field)), c.expected) << c.field;
    // A field without a grid column gets no entry in the map.
    EXPECT_FALSE(form.DisplayWidths().contains(QStringLiteral("ROW_NO"))) << "no column, the field's own width";

    // FromDataSet takes KOD's width from the map (12). ROW_NO is absent from the map, so it falls
    // back to the field's own DisplayWidth.
    const TOyListReport report = TOyListReport::FromDataSet(table.get(), {"KOD", "ROW_NO"}, form.DisplayWidths(),
                                                            QStringLiteral("Liste"));
    ASSERT_EQ(report.Columns.size(), 2);
    EXPECT_EQ(report.Columns[0].DisplayWidth, 12);
    EXPECT_EQ(report.Columns[1].DisplayWidth, table->FieldByName(QStringLiteral("ROW_NO"))->DisplayWidth());
    // An integer field is aligned right.
    EXPECT_EQ(report.Columns[1].Alignment, Qt::AlignRight) << "numbers keep to the right";
}

TEST_F(SelectedOutput, PreviewWithoutAChosenFieldTellsTheUser)
{
    TOy_SecCiktiF form;
    form.SetGrid(grid.get());
    form.SetOyGenel(genel.get());
    form.show();
    // No field has been chosen, so the preview must not open.
    Click(form.OnIzlemeBtn());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Seçili çıktı için en az 1 alan seçilmelidir")});
    // The failed preview must not leave the dataset's controls disabled.
    EXPECT_FALSE(table->ControlsDisabled());
}

TEST_F(SelectedOutput, NothingWithoutADataSource)
{
    TOYRXDBGrid bare;
    bool opened = false;
    // If SeciliCikti opened a modal, this callback would find it, record it and close it.
    QTimer::singleShot(0, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            opened = true;
            w->close();
        }
    });
    bare.SeciliCikti();
    // When no modal loop ran, the timer fires only here, so a false flag means SeciliCikti opened
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

TEST_F(SelectedOutput, TheGridsDialogPreviewsAndSavesCsvTextAndPdf)
{
    const QStringList fields{"KOD", "ADI", "ACIKLAMA", "TUTAR"};
    // Computed before SetRecNo, because Expected walks the cursor to the end.
    const QList<QStringList> expected = Expected(fields);
    table->SetRecNo(7);
    int scrolls = 0;
    // Counts scroll events, so the test can show the report read the records without firing the
    // handler.
    table->SetAfterScroll([&](TDataSet *) { ++scrolls; });
    const QString csv = dir.filePath(QStringLiteral("liste.csv"));
    const QString txt = dir.filePath(QStringLiteral("liste.txt"));
    const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
    bool dialogSeen = false, previewSeen = false, disabledMeanwhile = false;
    int previewPages = 0;
    QString caption, pageText;

    // This fires inside the dialog's exec() started by SeciliCikti below. The nested timer is
    // queued before the preview click and fires inside the preview's own loop.
    QTimer::singleShot(0, [&] {
        auto *form = Modal<TOy_SecCiktiF>();
        if (!form)
            return;
        dialogSeen = true;
        // Fields are moved one at a time so they are appended in fields order. Moving all four at
        // once would follow the source's sorted order instead: ACIKLAMA, ADI, KOD, TUTAR.
        for (const QString &name : fields) {
            Select(form->SrcList(), {name});
            Click(form->IncludeBtn());
        }
        QTimer::singleShot(0, [&] {
            auto *preview = Modal<TOyListReportPreview>();
            if (!preview)
                return;
            previewSeen = true;
            // Read while the preview is open, when the controls should be off.
            disabledMeanwhile = table->ControlsDisabled();
            caption = preview->windowTitle();
            previewPages = preview->PreviewWidget()->pageCount();
            pageText = preview->PageLabel()->text().trimmed();
            // Each answer is queued just before the action that opens its save dialog.
            AnswerSaveDialog(csv);
            preview->CsvAction()->trigger();
            AnswerSaveDialog(txt);
            preview->TextAction()->trigger();
            AnswerSaveDialog(pdf);
            preview->PdfAction()->trigger();
            // Closing the preview returns control to the OnIzlemeBtn click. KapatBtn then closes
            // the form, and SeciliCikti returns.
            preview->CloseAction()->trigger();
        });
        Click(form->OnIzlemeBtn());
        Click(form->KapatBtn());
    });
    grid->SeciliCikti();
    // A false flag means Modal found another window on top, failed and closed it.
    ASSERT_TRUE(dialogSeen);
    ASSERT_TRUE(previewSeen);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(disabledMeanwhile) << "the dataset's controls are off while the report is shown";
    EXPECT_FALSE(table->ControlsDisabled());
    EXPECT_EQ(table->RecNo(), 7) << "the record the user stood on";
    EXPECT_EQ(scrolls, 0) << "reading the records runs no scroll handler";
    EXPECT_EQ(caption, QStringLiteral("Liste"));
    EXPECT_GT(previewPages, 1) << "120 records at size 8 take more than a page";
    // The page label reads "1 / n", with n matching the preview's page count.
    EXPECT_EQ(pageText, QStringLiteral("1 / %1").arg(previewPages));

    // Comma-separated, read back by Python's csv module.
    if (!testsupport::HasPython())
        GTEST_SKIP() << "python3 is not installed";
    // 'utf-8-sig' drops a leading BOM. newline='' lets csv keep the quoted CR LF inside the memo
    // field.
    const auto parsed = testsupport::RunPython(
        QStringLiteral("import csv,json,sys\n"
                       "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                       "print(json.dumps(rows))\n"),
        {}, {csv});
    ASSERT_TRUE(parsed.has_value());
    const QJsonArray csvRows = QJsonDocument::fromJson(*parsed).array();
    // One extra row for the header of display labels.
    ASSERT_EQ(csvRows.size(), expected.size() + 1);
    EXPECT_EQ(csvRows[0].toVariant().toStringList(), QStringList({"Kod", "Adı", "Açıklama", "Tutar"}));
    for (int r = 0; r < expected.size(); ++r)
        EXPECT_EQ(csvRows[r + 1].toVariant().toStringList(), expected[r]) << "record " << r;

    // Plain text: every text whole, each column at one place on every line.
    const QString text = QString::fromUtf8(testsupport::ReadFileBytes(txt)).remove(QChar(0xFEFF));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // A CR LF after the last line leaves an empty final piece after split, and it is dropped here.
    ASSERT_EQ(lines.takeLast(), QString()) << "the last line ends with CR LF too";
    // The title is at 0, the captions at 2, and the records start at 4, so four lines come before
    // the records.
    ASSERT_EQ(lines.size(), expected.size() + 4);
    EXPECT_EQ(lines[0], QStringLiteral("Liste"));
    // The column where the "Adı" caption starts; every record's name must start at that same
    // offset.
    const int adiAt = lines[2].indexOf(QStringLiteral("Adı"));
    ASSERT_GT(adiAt, 0);
    for (int r = 0; r < expected.size(); ++r) {
        const QString &line = lines[r + 4];
        EXPECT_TRUE(line.startsWith(expected[r][0])) << line.toStdString();
        EXPECT_EQ(line.indexOf(expected[r][1]), adiAt) << line.toStdString();
        // The memo's CR LF appears as a single space on the record's one line.
        EXPECT_TRUE(line.contains(QString(expected[r][2]).replace(QStringLiteral("\r\n"), QStringLiteral(" "))))
            << line.toStdString();
        EXPECT_TRUE(line.endsWith(expected[r][3])) << line.toStdString();
        // Every line has the same length because the last column is right-aligned and padded.
        EXPECT_EQ(line.size(), lines[4].size()) << "the right-aligned amounts end together";
    }

    // PDF, read back by poppler: every record once, as many pages as the preview showed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    EXPECT_EQ(PdfPages(pdf), previewPages);
    const auto pdfText =
        testsupport::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdfText.has_value());
    EXPECT_TRUE(pdfText->contains(QStringLiteral("Liste")));
    // The count is case-sensitive, so the lowercase memo words do not count. Only captions
    // repeated on each page match.
    EXPECT_EQ(pdfText->count(QStringLiteral("Açıklama")), previewPages) << "the captions head every page";
    for (int r = 0; r < expected.size(); ++r)
        EXPECT_EQ(pdfText->count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(expected[r][0]))), 1)
            << expected[r][0].toStdString();
    EXPECT_TRUE(pdfText->contains(QStringLiteral("ĞÜŞİÖÇ ğüşıöç")));
}

TEST_F(SelectedOutput, PrintGoesThroughThePrintDialog)
{
    const TOyListReport report =
        TOyListReport::FromDataSet(table.get(), {"KOD", "TUTAR"}, {}, QStringLiteral("Liste"));
    TOyListReportPreview preview(report, genel.get());
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    // The printer is sent to a PDF file, so the printed output can be counted.
    preview.Printer()->setOutputFormat(QPrinter::PdfFormat);
    preview.Printer()->setOutputFileName(out);
    bool asked = false;
    QTimer::singleShot(0, [&] {
        if (auto *dialog = Modal<QPrintDialog>()) {
            asked = true;
            dialog->accept();
        }
    });
    preview.PrintAction()->trigger();
    ASSERT_TRUE(asked);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    ASSERT_TRUE(QFileInfo::exists(out));
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    // The printed page count must equal the report's own count for that printer.
    EXPECT_EQ(PdfPages(out), report.PageCount(preview.Printer()));
}

TEST_F(SelectedOutput, AFileThatCannotBeWrittenIsReportedNotSkipped)
{
    const TOyListReport report = TOyListReport::FromDataSet(table.get(), {"KOD"}, {}, QStringLiteral("Liste"));
    TOyListReportPreview preview(report, genel.get());
    struct Case
    {
        QAction *action;
        const char *name;
    };
    const Case cases[] = {{preview.CsvAction(), "a.csv"}, {preview.TextAction(), "a.txt"}, {preview.PdfAction(), "a.pdf"}};
    for (const Case &c : cases) {
        messages.clear();
        // A path under dir whose folders do not exist.
        const QString target = dir.filePath(QStringLiteral("missing/folder/")) + QString::fromLatin1(c.name);
        // The callback captures target by reference. It fires inside trigger()'s dialog loop,
        // within the same iteration, so target is still alive.
        QTimer::singleShot(0, [&] {
            if (auto *dialog = Modal<QFileDialog>()) {
                // The dialog cannot enter a folder that is not there: the name is taken as typed.
                dialog->setDirectory(dir.path());
                dialog->selectFile(target);
                static_cast<QDialog *>(dialog)->accept();  // QFileDialog hides it
            }
        });
        c.action->trigger();
        EXPECT_FALSE(QFileInfo::exists(target));
        // The message is the prefix and the path, then a newline and the cause.
        EXPECT_EQ(messages, QStringList{QStringLiteral("Dosya yazılamadı: ") + target + QStringLiteral("\nKlasör bulunamadı.")})
            << c.name;
    }
}

// A save of the report's, named by the file it writes.
struct ReportSave
{
    const char *name;
    // Returns success and writes the failure's cause into the second argument.
    std::function<bool(const QString &, QString *)> save;
};

// The report's three saves: CSV, plain text and PDF.
std::vector<ReportSave> ReportSaves(const TOyListReport &report)
{
    // The lambdas hold report by reference, so the vector must not outlive the report.
    return {
        {"Liste.csv", [&report](const QString &f, QString *cause) { return report.SaveCsv(f, cause); }},
        {"Liste.txt", [&report](const QString &f, QString *cause) { return report.SavePlainText(f, cause); }},
        {"Liste.pdf", [&report](const QString &f, QString *cause) { return report.SavePdf(f, QPageLayout(), cause); }},
    };
}

// A file chosen in a folder that takes no new file keeps its old content, and the
// message says why.
TEST_F(SelectedOutput, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    // Root ignores the folder's permission bits, so the save would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const TOyListReport report = TOyListReport::FromDataSet(table.get(), {"KOD"}, {}, QStringLiteral("Liste"));
    const QString folder = dir.filePath(QStringLiteral("kilitli"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const ReportSave &c : ReportSaves(report)) {
        const QString target = folder + u'/' + QLatin1String(c.name);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("eski içerik");
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        QString cause;
        EXPECT_FALSE(c.save(target, &cause)) << c.name;
        EXPECT_EQ(cause, QStringLiteral("Bu klasöre yazma izniniz yok.")) << c.name;
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(kept.readAll()), QStringLiteral("eski içerik")) << c.name;
        // Only the target remains in the folder, hidden files included, so the failed save leaves
        // nothing behind.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QLatin1String(c.name)}) << c.name;
        // Write access is restored so the target can be removed and the next case can create its
        // file.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(target);
    }
}

// A chosen file that is a link to a full device: the save is written into the device and
// fails with the full disk's cause; the link and the device stay as they were (a file put
// in the device's place would be a regular file in /dev).
TEST_F(SelectedOutput, ASaveOntoAFullDeviceSaysTheDiskIsFull)
{
    // Writes to /dev/full fail with "no space left on device".
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        GTEST_SKIP() << "no /dev/full here";
    const TOyListReport report = TOyListReport::FromDataSet(table.get(), {"KOD"}, {}, QStringLiteral("Liste"));
    for (const ReportSave &c : ReportSaves(report)) {
        const QString link = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), link)) << c.name;
        QString cause;
        EXPECT_FALSE(c.save(link, &cause)) << c.name;
        EXPECT_EQ(cause, QStringLiteral("Diskte yer kalmadı.")) << c.name;
        // The link must still point at the device; it must not be replaced by a regular file.
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), QStringLiteral("/dev/full")) << c.name;
        EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile()) << c.name;
        QFile::remove(link);
    }
}

TEST(ListReport, OrientationFollowsTheColumnsWidth)
{
    testsupport::Application();
    struct Case
    {
        const char *what;
        int columns, width;
        QPageLayout::Orientation expected;
    };
    const Case cases[] = {
        {"three narrow columns", 3, 10, QPageLayout::Portrait},
        {"one column as wide as a portrait line", 1, 200, QPageLayout::Landscape},
        {"eight columns of forty", 8, 40, QPageLayout::Landscape},
    };
    for (const Case &c : cases) {
        // Each case starts a fresh report with c.columns equal columns of c.width.
        TOyListReport report;
        for (int i = 0; i < c.columns; ++i)
            report.Columns << TOyListReportColumn{QStringLiteral("F%1").arg(i), QStringLiteral("F%1").arg(i), c.width,
                                                  Qt::AlignLeft};
        // SetupPrinter picks the orientation from the columns' total width. Three columns of 10
        // stay portrait, and one column of 200 or eight of 40 go landscape.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        report.SetupPrinter(&printer);
        EXPECT_EQ(printer.pageLayout().orientation(), c.expected) << c.what;
    }
}

TEST(ListReport, AnEmptyReportTakesOnePageAndAFullPageStartsAnother)
{
    testsupport::Application();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    TOyListReport report;
    report.Columns << TOyListReportColumn{QStringLiteral("A"), QStringLiteral("A"), 10, Qt::AlignLeft};
    // With no rows, the title and captions still make one page.
    EXPECT_EQ(report.PageCount(&printer), 1) << "the title and captions alone";
    int first = 0;
    // Rows are added until a second page appears. first then includes the row that opened it.
    while (report.PageCount(&printer) == 1) {
        report.Rows << QStringList{QStringLiteral("x")};
        ++first;
    }
    --first;  // the row that opened the second page
    EXPECT_GT(first, 40) << "an A4 page of size-8 lines holds many rows";
    // Later pages have no title: they hold more rows than the first.
    int second = 1;
    while (report.PageCount(&printer) == 2) {
        report.Rows << QStringList{QStringLiteral("x")};
        ++second;
    }
    // Removes the row that opened page 3 from the count.
    --second;
    EXPECT_GT(second, first);
    // Confirms the loop stopped on a third page and not on some other count.
    EXPECT_EQ(report.PageCount(&printer), 3);
}

} // namespace
