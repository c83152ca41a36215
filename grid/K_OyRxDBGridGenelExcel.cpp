// The pop-up form's workbook commands: the formatted export of a grid (with its header,
// detail and subtotal grids) and the import of a sheet into a grid's dataset.

#include "K_OyRxDBGridGenelU.h"

#include "Abort.h"
#include "ExportFiles.h"
#include "FamilyColor.h"
#include "GridWorkbookWriter.h"
#include "IniFile.h"
#include "ItemRowHeight.h"
#include "OYRXDBGrid.h"
#include "OyDetailGrids.h"
#include "OyExcel.h"
#include "OyGenelU.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

using namespace platform;

namespace {

// Upper bound for numbered export files; it is handed to FreeNumberedExportFile and also shown in
// the "no free name" message as the range 1..999.
constexpr int kMaxExportFileNumber = 999;
using platform::kClWhite;
using platform::kClWindow;
using platform::kClBtnFace;
using platform::kClNone;
using platform::kClDefault;
constexpr qsizetype kIntegerFormat = 1;  // the built-in "0"

// The one section both ExceldenAktar and sBitBtnOY6Click use, so the import choices are read back
// from the place they are written to.
const QString kIniSection;
// Holds 1 when the Open Office button was chosen and 0 otherwise; ExceldenAktar treats any value
// other than 1 as Microsoft Excel.
const QString kKeyTuru = QStringLiteral("EXCELDEN_AKTARIM_TURU");
const QString kKeyBaslik = QStringLiteral("EXCELDEN_AKTARIM_BASLIK_DURUMU");

// Without a general component the text is used untranslated.
QString Translated(TOyGenelCmp *genel, const QString &text)
{
    return genel ? genel->_(text) : text;
}

/// A colour that paints nothing of its own leaves the cell without a fill.
bool PaintsFill(qint32 color)
{
    return color != kClNone && color != kClDefault;
}

// The font colour is always converted; a fill is set only when the caller asks for one and the
// colour really paints. Only boldness and the family are taken from the font, so italics and size
// are dropped.
TGridWorkbookStyle StyleOf(const TDBGridFont &font, bool filled, qint32 background)
{
    TGridWorkbookStyle style;
    style.FontColor = quint32(FamilyColorToRGB(font.Color));
    style.Filled = filled && PaintsFill(background);
    if (style.Filled)
        style.FillColor = quint32(FamilyColorToRGB(background));
    style.Bold = font.Font.bold();
    style.FontName = font.Font.family();
    return style;
}

/// Writes grids into one workbook, the row counter shared by all of them.
class FormattedExport
{
public:
    // detayli also writes the header, detail and subtotal grids listed in each grid's
    // OY_DetailGrid, through WriteGrid again.
    FormattedExport(TGridWorkbookWriter &writer, bool detayli) : m_writer(writer), m_detayli(detayli) {}

    // start is the sheet column of the grid's first column. Header and subtotal grids use the same
    // start, and details use start + 1, so each detail level is indented one column: a detail of a
    // detail begins at column 2.
    void WriteGrid(TOYRXDBGrid *grid, int start)
    {
        TDataSet *dataSet = grid ? grid->DataSet() : nullptr;
        // A closed or empty dataset writes nothing at all, including its header and subtotal
        // grids.
        if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
            return;
        // A grid listed among its own details would be written without end.
        if (!m_writing.insert(grid).second)
            return;
        // The guard removes the grid even when writing throws, so the same detail grid can be
        // written again for the next master record.
        const auto done = qScopeGuard([&] { m_writing.erase(grid); });

        // Header grids come above this grid's column titles.
        if (m_detayli)
            WriteDetails(grid, dgtHeader, start);

        // Only visible columns with a field are written, and they take consecutive sheet columns,
        // so hidden columns leave no gaps.
        QList<TColumn *> columns;
        for (int i = 0; i < grid->Columns().Count(); ++i)
            if (TColumn *column = grid->Columns()[i]; column->Visible() && column->Field())
                columns << column;

        // Only grids written from the first column mark their title row; this includes the top
        // grid's header and subtotal grids, but never details.
        if (start == 0)
            m_writer.KeepRowAsTitle();
        for (int i = 0; i < columns.size(); ++i) {
            const TColumnTitle &title = columns[i]->Title();
            // A title gets a fill only when its colour is not kClBtnFace.
            m_writer.SetCell(start + i, title.Caption, StyleOf(title.Font, title.Color != kClBtnFace, title.Color));
        }
        m_writer.NextRow();

        // Checked once before the loop; detail entries without a grid do not trigger the
        // per-record toggling below.
        const bool details = m_detayli && HasKind(grid, dgtDetail);
        dataSet->DisableControls();
        // EnableControls runs on every way out, so an exception cannot leave the dataset's
        // controls disabled.
        const auto enable = qScopeGuard([dataSet] { dataSet->EnableControls(); });
        dataSet->First();
        while (!dataSet->Eof()) {
            for (int i = 0; i < columns.size(); ++i)
                WriteCell(grid, columns[i], start + i);
            m_writer.NextRow();
            if (details) {
                // Detail datasets follow their master only through its notifications,
                // which disabled controls hold back: let this record's through.
                dataSet->EnableControls();
                dataSet->DisableControls();
                // Each record's details go directly under its row, one column further right.
                WriteDetails(grid, dgtDetail, start + 1);
            }
            dataSet->Next();
        }
        // An empty row closes the records before the subtotal grids or the next grid's output.
        m_writer.NextRow();
        if (m_detayli)
            WriteDetails(grid, dgtSubTotal, start);
    }

private:
    // Entries without a grid are not counted.
    static bool HasKind(TOYRXDBGrid *grid, TOYDBGridDGType kind)
    {
        const TDetailGrids &list = grid->OY_DetailGrid();
        for (int i = 0; i < list.Count(); ++i)
            if (list.Items(i).GridType() == kind && list.Items(i).Grid())
                return true;
        return false;
    }

    // Entries without a grid pass nullptr, and WriteGrid's null check ignores it.
    void WriteDetails(TOYRXDBGrid *grid, TOYDBGridDGType kind, int start)
    {
        const TDetailGrids &list = grid->OY_DetailGrid();
        for (int i = 0; i < list.Count(); ++i)
            if (list.Items(i).GridType() == kind)
                WriteGrid(list.Items(i).Grid(), start);
    }

    // Bold is cleared before the cell handler runs, so a cell is bold only if OnGetCellParams
    // makes it so; the handler is called with highlight false. A fill is written only for
    // backgrounds other than kClWhite and kClWindow.
    void WriteCell(TOYRXDBGrid *grid, TColumn *column, int col)
    {
        TField *field = column->Field();
        qint32 background = column->Color();
        TDBGridFont font = column->Font();
        font.Font.setBold(false);
        if (const auto &handler = grid->OnGetCellParams())
            handler(grid, field, font, background, false);
        TGridWorkbookStyle style = StyleOf(font, background != kClWhite && background != kClWindow, background);

        QVariant value;
        // A float field keeps its numeric value, with a number format chosen from its
        // DisplayFormat; a null value stays an empty cell that still carries the format.
        if (const auto *number = qobject_cast<const TFloatField *>(field)) {
            style.FormatIndex = TGridWorkbookWriter::DecimalFormatIndex(number->DisplayFormat());
            if (!field->IsNull())
                value = field->AsFloat();
        } else if ((qobject_cast<const TIntegerField *>(field) || qobject_cast<const TLargeintField *>(field)) &&
                   !field->OnGetText()) {
            // An integer field with an OnGetText handler falls through to its display text
            // instead, so the sheet shows what the handler gives.
            style.FormatIndex = kIntegerFormat;
            if (!field->IsNull())
                value = field->AsLargeInt();
        } else if (qobject_cast<const TMemoField *>(field)) {
            // A memo field is written as its full string rather than its display text.
            value = field->AsString();
        } else {
            value = field->DisplayText();
        }
        // An empty string becomes an empty value, so the cell is left blank just like a null
        // number.
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            value = QVariant();
        m_writer.SetCell(col, value, style);
    }

    TGridWorkbookWriter &m_writer;
    bool m_detayli;
    std::set<TOYRXDBGrid *> m_writing;
};

/// text with its first "%d" replaced by a and its second by b.
QString TwoNumbers(QString text, int a, int b)
{
    // For example "Satır : %d - Sütun : %d" with 5 and 3 gives "Satır : 5 - Sütun : 3". If there
    // is only one "%d", b is dropped, and text without any is returned unchanged.
    for (const int n : {a, b})
        if (const qsizetype at = text.indexOf(QStringLiteral("%d")); at >= 0)
            text.replace(at, 2, QString::number(n));
    return text;
}

} // namespace

// --- formatted workbook ------------------------------------------------------------------

void TK_OyRxDBGridGenelF::WriteFormattedWorkbook(TOYRXDBGrid *Grid, bool Detayli, const QString &FileName)
{
    TGridWorkbookWriter writer;
    // The decimal formats are added before any cell is written, and AutoFit runs only after every
    // grid has been written.
    writer.AddDecimalFormats();
    FormattedExport(writer, Detayli).WriteGrid(Grid, 0);
    writer.AutoFit();
    writer.SaveAs(FileName);
}

QString TK_OyRxDBGridGenelF::FreeExportFileName(const QString &Base, const QString &Extension, TOyGenelCmp *genel)
{
    return FreeNumberedExportFile(Base, Extension, kMaxExportFileNumber, genel);
}

// Returns the file that was written and opened, or an empty string when there is no grid, no
// general component or no free name. The guard pairs FFormFiltreBitir with FFormFiltreBasla even
// when writing throws.
QString TK_OyRxDBGridGenelF::ExceleFormatliAktar(bool Detayli)
{
    TOYRXDBGrid *grid = GetOyRxDbGrid();
    TOyGenelCmp *genel = OyGenel();
    if (!grid || !genel)
        return QString();
    genel->FFormFiltreBasla(this);
    const auto waitEnds = qScopeGuard([&] { genel->FFormFiltreBitir(this); });
    const QString base = genel->ProgramDizini() + QStringLiteral("TEMP/Temp");
    const QString fileName = FreeExportFileName(base, QStringLiteral(".XLS"), genel);
    if (fileName.isEmpty()) {
        // The message names the searched range with native separators, e.g.
        // "…TEMP\Temp1..999.XLS".
        genel->MesajBilgi(Translated(genel, QStringLiteral("Dışa aktarım için boş dosya adı bulunamadı: %1"))
                              .arg(QDir::toNativeSeparators(base + QStringLiteral("1..%1.XLS").arg(kMaxExportFileNumber))),
                          1);
        return QString();
    }
    WriteFormattedWorkbook(grid, Detayli, fileName);
    genel->ShellExec(fileName);
    return fileName;
}

// --- import from a sheet ------------------------------------------------------------------

void TK_OyRxDBGridGenelF::BuildExcelImport()
{
    // The panel is built once. Every accessor below calls this first and then finds its widget by
    // object name, so those names must stay as they are.
    if (m_panelExcel)
        return;
    m_panelExcel = new QWidget(this);
    m_panelExcel->setObjectName(QStringLiteral("PanelExceldenAktar"));
    m_panelExcel->hide();
    m_panelExcel->resize(420, 380);
    auto *layout = new QVBoxLayout(m_panelExcel);

    auto *fileLabel = new QLabel(QStringLiteral("Excel Dosyası / Sayfası"), m_panelExcel);
    layout->addWidget(fileLabel);
    auto *fileRow = new QHBoxLayout;
    auto *fileEdit = new QLineEdit(m_panelExcel);
    fileEdit->setObjectName(QStringLiteral("FilenameEditExcel"));
    fileEdit->setMaxLength(255);
    auto *browse = new QToolButton(m_panelExcel);
    browse->setObjectName(QStringLiteral("FilenameEditExcelButton"));
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this, fileEdit] {
        // The dialog opens at the edit's current text.
        const QString name = QFileDialog::getOpenFileName(
            m_panelExcel, QString(), fileEdit->text(),
            QStringLiteral("Excel Dosyaları (*.xls *.xlsx *.ods);;All files (*)"));
        if (!name.isEmpty())
            fileEdit->setText(name);
    });
    auto *page = new QSpinBox(m_panelExcel);
    page->setObjectName(QStringLiteral("SpinEditExcelPage"));
    // The page number goes to SetSayfaNo as it is and counts from 1.
    page->setRange(1, 100);
    page->setValue(1);
    fileRow->addWidget(fileEdit, 1);
    fileRow->addWidget(browse);
    fileRow->addWidget(page);
    layout->addLayout(fileRow);

    auto *kind = new QGroupBox(QStringLiteral("Excel Türü"), m_panelExcel);
    kind->setObjectName(QStringLiteral("RadioGroupExcelType"));
    auto *kindLayout = new QHBoxLayout(kind);
    const QString kinds[] = {QStringLiteral("Microsoft Office Excel"), QStringLiteral("Open Office")};
    // Buttons are named RadioGroupExcelType0 and RadioGroupExcelType1; index 1 is Open Office,
    // which is also the value stored under kKeyTuru.
    for (int i = 0; i < 2; ++i) {
        auto *button = new QRadioButton(kinds[i], kind);
        button->setObjectName(QStringLiteral("RadioGroupExcelType%1").arg(i));
        kindLayout->addWidget(button);
        // Only the button being switched on sets the kind, so each change sets it once.
        connect(button, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                OyExcel1()->SetExcelTuru(i == 0 ? TOyExcel::MSExcel : TOyExcel::OOExcel);
        });
    }
    layout->addWidget(kind);

    auto *title = new QCheckBox(QStringLiteral("İlk satır başlıkları içerir"), m_panelExcel);
    title->setObjectName(QStringLiteral("CheckBASLIK"));
    // This default is replaced from the settings each time ExceldenAktar opens the panel.
    title->setChecked(true);
    layout->addWidget(title);

    auto *listGroup = new QGroupBox(QStringLiteral("Aktarım Listesi ve Sırası"), m_panelExcel);
    auto *listLayout = new QVBoxLayout(listGroup);
    auto *list = new QListWidget(listGroup);
    list->setObjectName(QStringLiteral("ListBoxAktarimList"));
    KeepMarksAboveCapitals(list);
    listLayout->addWidget(list);
    layout->addWidget(listGroup, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("Tamam"), m_panelExcel);
    ok->setObjectName(QStringLiteral("sBitBtnOY6"));
    auto *cancel = new QPushButton(QStringLiteral("İptal"), m_panelExcel);
    cancel->setObjectName(QStringLiteral("sBitBtnOY3"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { sBitBtnOY6Click(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto *dialog = qobject_cast<QDialog *>(m_panelExcel->window()))
            dialog->reject();
    });

    // A direct child of the form, so OyExcel1() finds it with FindDirectChildrenOnly.
    auto *excel = new TOyExcel(this);
    excel->setObjectName(QStringLiteral("OyExcel1"));
}

QWidget *TK_OyRxDBGridGenelF::PanelExceldenAktar()
{
    BuildExcelImport();
    return m_panelExcel;
}

QLineEdit *TK_OyRxDBGridGenelF::FilenameEditExcel()
{
    // Each accessor builds the panel first and then looks up the widget by its object name.
    return PanelExceldenAktar()->findChild<QLineEdit *>(QStringLiteral("FilenameEditExcel"));
}

QSpinBox *TK_OyRxDBGridGenelF::SpinEditExcelPage()
{
    return PanelExceldenAktar()->findChild<QSpinBox *>(QStringLiteral("SpinEditExcelPage"));
}

QRadioButton *TK_OyRxDBGridGenelF::RadioGroupExcelType(int Index)
{
    return PanelExceldenAktar()->findChild<QRadioButton *>(QStringLiteral("RadioGroupExcelType%1").arg(Index));
}

QCheckBox *TK_OyRxDBGridGenelF::CheckBASLIK()
{
    return PanelExceldenAktar()->findChild<QCheckBox *>(QStringLiteral("CheckBASLIK"));
}

QListWidget *TK_OyRxDBGridGenelF::ListBoxAktarimList()
{
    return PanelExceldenAktar()->findChild<QListWidget *>(QStringLiteral("ListBoxAktarimList"));
}

QPushButton *TK_OyRxDBGridGenelF::sBitBtnOY6()
{
    return PanelExceldenAktar()->findChild<QPushButton *>(QStringLiteral("sBitBtnOY6"));
}

QPushButton *TK_OyRxDBGridGenelF::sBitBtnOY3()
{
    return PanelExceldenAktar()->findChild<QPushButton *>(QStringLiteral("sBitBtnOY3"));
}

TOyExcel *TK_OyRxDBGridGenelF::OyExcel1()
{
    BuildExcelImport();
    return findChild<TOyExcel *>(QStringLiteral("OyExcel1"), Qt::FindDirectChildrenOnly);
}

namespace {

// The same filter that builds the list in ExceldenAktar, so the k-th entry there matches the k-th
// column here and sheet column k.
QList<TColumn *> ImportColumns(TOYRXDBGrid *grid)
{
    QList<TColumn *> columns;
    for (int i = 0; i < grid->Columns().Count(); ++i)
        if (TK_OyRxDBGridGenelF::ImportableColumn(grid->Columns()[i]))
            columns << grid->Columns()[i];
    return columns;
}

} // namespace

void TK_OyRxDBGridGenelF::ExceldenAktar()
{
    TOYRXDBGrid *grid = GetOyRxDbGrid();
    TOyGenelCmp *genel = OyGenel();
    if (!grid || !genel)
        return;
    BuildExcelImport();
    // The OK handler works on this stored grid, not on whichever grid is current when it is
    // clicked.
    m_importGrid = grid;
    // The list is rebuilt every time the panel opens.
    ListBoxAktarimList()->clear();
    if (HasImportableColumn(grid)) {
        for (int i = 0; i < grid->Columns().Count(); ++i)
            if (TColumn *column = grid->Columns()[i]; ImportableColumn(column))
                // The letters name the sheet column the field is read from.
                ListBoxAktarimList()->addItem(QStringLiteral("%1-) %2").arg(
                    TOyGenelCmp::GridCollNameBul(ListBoxAktarimList()->count() + 1), column->Title().Caption));
    }
    // Shows the message when the list is empty; the check below returns either way.
    genel->MesajBilgiExit(ListBoxAktarimList()->count() == 0, genel->_(QStringLiteral("Aktarılacak alan bulunamadı.")));
    if (ListBoxAktarimList()->count() == 0)
        return;  // a message hook answered it
    FilenameEditExcel()->clear();
    SpinEditExcelPage()->setValue(1);
    // The stored kind and title choice become the defaults; a missing kind gives Microsoft Excel,
    // and a missing title flag gives checked.
    const bool calc = GlobalIni().readInteger(kIniSection, kKeyTuru, 0) == 1;
    RadioGroupExcelType(calc ? 1 : 0)->setChecked(true);
    OyExcel1()->SetExcelTuru(calc ? TOyExcel::OOExcel : TOyExcel::MSExcel);
    CheckBASLIK()->setChecked(GlobalIni().readBool(kIniSection, kKeyBaslik, true));
    QString caption = QStringLiteral("Excel' den Aktar");
    // The menu item's text is used as the caption when the item exists.
    if (QAction *item = MenuItem(QStringLiteral("ExceldenAktar1")))
        caption = item->text();
    genel->PanelFormGoster(m_panelExcel, caption, true, true, false);
}

void TK_OyRxDBGridGenelF::sBitBtnOY6Click()
{
    TOyGenelCmp *genel = OyGenel();
    TOYRXDBGrid *grid = m_importGrid;
    TDataSet *dataSet = grid ? grid->DataSet() : nullptr;
    // Returns silently when the grid from ExceldenAktar has no open dataset.
    if (!genel || !dataSet || !dataSet->Active())
        return;
    BuildExcelImport();
    IniFile &ini = GlobalIni();
    // The choices are stored before the file is checked, so they are kept even when no file is
    // chosen.
    ini.writeInteger(kIniSection, kKeyTuru, RadioGroupExcelType(1)->isChecked() ? 1 : 0);
    ini.writeBool(kIniSection, kKeyBaslik, CheckBASLIK()->isChecked());
    // The settings folder is created first; a failed save only logs a warning.
    if (!ini.fileName().isEmpty()) {
        try {
            QDir().mkpath(QFileInfo(ini.fileName()).absolutePath());
            ini.save();
        } catch (const IniFileError &e) {
            qWarning("%s", e.what());
        }
    }
    TOyExcel *excel = OyExcel1();
    // Any earlier workbook is closed before the new name is checked.
    excel->SetActive(false);
    const QString fileName = FilenameEditExcel()->text().trimmed();
    // The name must point to an existing regular file, and the message is tied to the file edit.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        genel->MesajBilgi(genel->_(QStringLiteral("Lütfen excel dosyası seçiniz.")), 0, FilenameEditExcel());
        return;
    }

    const QList<TColumn *> columns = ImportColumns(grid);
    // Declared outside the try block so the error message can report the row and column that were
    // reached; both stay 0 when the failure comes before the first row.
    int r = 0;
    int k = 0;
    // Reading a workbook and posting its rows takes seconds for a large sheet: the busy
    // cursor shows meanwhile, as on exports, and goes before any message.
    const bool busyCursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    try {
        if (busyCursor)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        dataSet->DisableControls();
        // Runs when the try block is left, so it runs before either catch handler.
        const auto finish = qScopeGuard([&] {
            if (busyCursor)
                QGuiApplication::restoreOverrideCursor();
            // A record left half-filled by a failure is dropped; those posted stay.
            if (dataSet->State() == dsInsert || dataSet->State() == dsEdit)
                dataSet->Cancel();
            dataSet->First();
            dataSet->EnableControls();
            try {
                // Caught here because the guard runs during unwinding, and an exception escaping
                // it then would end the program.
                excel->SetActive(false);
            } catch (const std::exception &e) {
                qWarning("%s", e.what());
            }
        });
        dataSet->First();
        excel->SetDosyaAdi(fileName);
        excel->SetSayfaNo(SpinEditExcelPage()->value());
        excel->SetActive(true);
        // Sheet rows count from 1. With titles, reading starts at row 2: if 10 rows are used, that
        // gives 9 records.
        const int h = CheckBASLIK()->isChecked() ? 1 : 0;
        const int used = excel->UsedRows();
        for (r = h + 1; r <= used; ++r) {
            dataSet->Append();
            k = 0;
            // k counts from 1, so sheet column k fills the k-th importable column. A blank cell
            // leaves the field as the new record set it.
            for (TColumn *column : columns) {
                ++k;
                const QString text = excel->GetStrValue(k, r);
                if (!text.trimmed().isEmpty())
                    column->Field()->SetAsString(text);
            }
            dataSet->Post();
        }
    } catch (const EAbort &) {
        // A refusal goes to the caller unchanged, without the error message.
        throw;
    } catch (const std::exception &e) {
        // Reports the row and column being read, e.g. "Satır : 7 - Sütun : 3".
        genel->MesajBilgi(genel->_(QStringLiteral("Programda bir hatayla karşılaşıldı!..")) + QLatin1Char('\n') +
                              QString::fromUtf8(e.what()) + QLatin1Char('\n') +
                              TwoNumbers(genel->_(QStringLiteral("Satır : %d - Sütun : %d")), r, k),
                          1);
        return;
    }
    genel->MesajBilgi(genel->_(QStringLiteral("İşlem tamamlandı.")));
    // The panel's dialog closes only after a successful import, after the completion message.
    if (auto *dialog = qobject_cast<QDialog *>(m_panelExcel->window()))
        dialog->accept();
}
