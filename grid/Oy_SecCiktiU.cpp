/*
 * Turns the fields a user picks from a grid's dataset into a printable list. The selection dialog
 * fills its left list with the dataset fields not yet chosen and takes per-field character widths
 * from the grid's columns. Preview reads every record through FromDataSet into a TOyListReport of
 * captions and text rows. A TOyListReportPreview then shows it, with the preview widget drawing
 * through Print on a shared printer. The same report is written out as PDF, CSV or aligned plain
 * text, and each save replaces the target file only with complete content.
 */
#include "Oy_SecCiktiU.h"

#include "Collation.h"
#include "DataSet.h"
#include "ExportFiles.h"
#include "FileWriteErrors.h"
#include "WholeFileWrite.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "OYAlphaControl.h"
#include "OYRXDBGrid.h"
#include "OyGenelU.h"

#include <QAction>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryFile>

#include <cerrno>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

using namespace platform;

namespace {

// Ends every CSV and plain-text line, the last one included, and is also the first pattern OneLine
// removes.
const QString kCrLf = QStringLiteral("\r\n");

/// The text a report cell shows of the field: a memo's whole text, else the display text.
QString CellText(const TField *field)
{
    // Memo types take AsString and every other type takes DisplayText.
    switch (field->DataType()) {
    case ftMemo: case ftWideMemo: case ftFmtMemo:
        return field->AsString();
    default:
        return field->DisplayText();
    }
}

/// A printed or padded cell stays on its line.
QString OneLine(QString text)
{
    // The CR-LF pair is replaced before the lone characters so it becomes one space, not two:
    // "a\r\nb" gives "a b" and "a\rb" gives "a b".
    return text.replace(kCrLf, QStringLiteral(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

/// Writes bytes as the whole of fileName: a file is replaced only by a complete new one,
/// so a failed save leaves the old file as it was; a device is written into. false, with
/// the cause in cause, when it fails.
bool SaveWhole(const QString &fileName, const QByteArray &bytes, QString *cause)
{
    // WriteWholeFile reports a message and an error number; both go to FileWriteCause to build the
    // text placed in cause.
    QString error;
    int errorNumber = 0;
    if (platform::WriteWholeFile(fileName, bytes, error, &errorNumber))
        return true;
    // A null cause is allowed: the failure is then reported only by the false result.
    if (cause)
        *cause = platform::FileWriteCause(errorNumber, error);
    return false;
}

bool WriteUtf8WithBom(const QString &fileName, const QString &text, QString *cause)
{
    // The report text is written as UTF-8 behind a UTF-8 byte-order mark. A failure reports the
    // same way as SaveWhole.
    return SaveWhole(fileName, QByteArray("\xEF\xBB\xBF") + text.toUtf8(), cause);
}

/// Reads every record without the scroll handler and puts the dataset back on the
/// record it stood on, however the reading ends.
class KeepPosition
{
public:
    // The handler and the bookmark are saved before the handler is cleared, so walking the records
    // does not fire the scroll handler once per record.
    explicit KeepPosition(TDataSet *dataSet)
        : m_dataSet(dataSet), m_afterScroll(dataSet->AfterScroll()), m_bookmark(dataSet->GetBookmark())
    {
        m_dataSet->SetAfterScroll(nullptr);
    }
    ~KeepPosition()
    {
        // The saved position is restored only for a non-empty bookmark that the dataset still
        // accepts. Any exception is swallowed so the destructor never throws.
        try {
            if (!m_bookmark.isEmpty() && m_dataSet->BookmarkValid(m_bookmark))
                m_dataSet->GotoBookmark(m_bookmark);
        } catch (...) {
            // The record went meanwhile: the dataset stays where the reading left it.
        }
        // The handler comes back after GotoBookmark, so the return jump does not fire it either.
        m_dataSet->SetAfterScroll(m_afterScroll);
    }
    // Copying is deleted so the position and handler are restored exactly once.
    KeepPosition(const KeepPosition &) = delete;
    KeepPosition &operator=(const KeepPosition &) = delete;

private:
    TDataSet *m_dataSet;
    TDataSet::TDataSetNotifyEvent m_afterScroll;
    TBookmark m_bookmark;
};

} // namespace

// --- the report --------------------------------------------------------------------------

TOyListReport TOyListReport::FromDataSet(TDataSet *DataSet, const QStringList &FieldNames,
                                         const QHash<QString, int> &Widths, const QString &Title)
{
    TOyListReport report;
    report.Title = Title;
    // A null dataset gives a report with a title but no columns and no rows.
    if (!DataSet)
        return report;
    QList<TField *> fields;
    // Names the dataset cannot find are skipped. The columns keep the order of FieldNames.
    for (const QString &name : FieldNames) {
        TField *field = DataSet->FindField(name);
        if (!field)
            continue;
        fields << field;
        TOyListReportColumn column;
        column.FieldName = field->FieldName();
        column.Caption = field->DisplayLabel();
        // The Widths entry for the field's own name wins; otherwise the field's DisplayWidth is
        // used, and the result is at least 1. For example, an entry of 0 gives 1.
        column.DisplayWidth = qMax(1, Widths.value(field->FieldName(), field->DisplayWidth()));
        // Numeric fields are right-aligned and all other fields are left-aligned.
        column.Alignment = qobject_cast<TNumericField *>(field) ? Qt::AlignRight : Qt::AlignLeft;
        report.Columns << column;
    }
    // An inactive dataset, or no field found, still gives the caption columns but no rows.
    if (!DataSet->Active() || fields.isEmpty())
        return report;
    // Declared before First, so the position and scroll handler are restored when the function
    // returns, even after an exception in the loop.
    KeepPosition keep(DataSet);
    DataSet->First();
    while (!DataSet->Eof()) {
        QStringList row;
        for (const TField *field : fields)
            row << CellText(field);
        report.Rows << row;
        DataSet->Next();
    }
    return report;
}

struct TOyListReport::Geometry
{
    QFont font, bold, title;
    QList<double> widths;
    double pad = 0, line = 0, titleHeight = 0, pageWidth = 0, pageHeight = 0;
    /// First row and row count of each page.
    QList<QPair<int, int>> pages;
};

TOyListReport::Geometry TOyListReport::Layout(QPrinter *printer) const
{
    // Every font is Arial at FontSize; the title is bold and 6 points larger.
    Geometry g;
    g.font = QFont(QStringLiteral("Arial"), FontSize);
    g.bold = g.font;
    g.bold.setBold(true);
    g.title = g.bold;
    g.title.setPointSize(FontSize + 6);
    const QFontMetricsF fm(g.font, printer);
    const double average = fm.averageCharWidth();
    // Half an average character of padding on each side of every cell.
    g.pad = average / 2;
    g.line = fm.height() * 1.25;
    g.titleHeight = QFontMetricsF(g.title, printer).height() * 1.8;
    g.pageWidth = printer->width();
    g.pageHeight = printer->height();
    double total = 0;
    for (const TOyListReportColumn &column : Columns) {
        // Each column takes DisplayWidth average characters plus both paddings. With an average of
        // 10 dots, DisplayWidth 8 gives 80 + 10 = 90 dots.
        g.widths << column.DisplayWidth * average + 2 * g.pad;
        total += g.widths.last();
    }
    // Columns wider than the page narrow in proportion instead of running off it.
    if (total > g.pageWidth && total > 0)
        for (double &w : g.widths)
            w *= g.pageWidth / total;
    int row = 0;
    bool first = true;
    do {
        const double room = g.pageHeight - (first ? g.titleHeight : 0) - g.line * 1.5;
        const int count = qMin<int>(qMax(1, int(std::floor(room / g.line))), int(Rows.size()) - row);
        g.pages << qMakePair(row, qMax(0, count));
        row += qMax(0, count);
        first = false;
    } while (row < Rows.size());
    return g;
}

void TOyListReport::SetupPrinter(QPrinter *Printer) const
{
    // Portrait is set first so the printer width compared below is the portrait width.
    Printer->setPageOrientation(QPageLayout::Portrait);
    const QFontMetricsF fm(QFont(QStringLiteral("Arial"), FontSize), Printer);
    double total = 0;
    for (const TOyListReportColumn &column : Columns)
        total += (column.DisplayWidth + 1) * fm.averageCharWidth();
    // Landscape is chosen when the columns, each counted one character wider than DisplayWidth,
    // exceed the portrait width.
    if (total > Printer->width())
        Printer->setPageOrientation(QPageLayout::Landscape);
}

int TOyListReport::PageCount(QPrinter *Printer) const
{
    // The layout is computed again on each call, for the given printer's metrics.
    return int(Layout(Printer).pages.size());
}

bool TOyListReport::Print(QPrinter *Printer) const
{
    QPainter painter;
    // A painter that cannot start on the printer gives false and prints nothing.
    if (!painter.begin(Printer))
        return false;
    const Geometry g = Layout(Printer);
    // The caption rule spans the sum of the column widths after any narrowing, not the whole page
    // width.
    const double width = [&] {
        double w = 0;
        for (double c : g.widths)
            w += c;
        return w;
    }();
    for (int page = 0; page < g.pages.size(); ++page) {
        // A new page is started before every page but the first; a failure stops printing with
        // false.
        if (page > 0 && !Printer->newPage())
            return false;
        double y = 0;
        if (page == 0) {
            painter.setFont(g.title);
            painter.drawText(QRectF(0, 0, g.pageWidth, g.titleHeight), Qt::AlignHCenter | Qt::AlignTop, Title);
            y = g.titleHeight;
        }
        // Each cell is inset by the padding, flattened to one line and elided on the right to fit.
        // A row with fewer texts than columns leaves the extra cells empty. y advances one line
        // per row.
        const auto drawRow = [&](const QStringList &texts, const QFont &font) {
            painter.setFont(font);
            const QFontMetricsF fm(font, Printer);
            double x = 0;
            for (int c = 0; c < Columns.size(); ++c) {
                const QRectF cell(x + g.pad, y, qMax(0.0, g.widths[c] - 2 * g.pad), g.line);
                const QString text = fm.elidedText(OneLine(texts.value(c)), Qt::ElideRight, cell.width());
                painter.drawText(cell, Columns[c].Alignment | Qt::AlignVCenter, text);
                x += g.widths[c];
            }
            y += g.line;
        };
        QStringList captions;
        for (const TOyListReportColumn &column : Columns)
            captions << column.Caption;
        // The bold captions, the rule and the half-line gap repeat on every page; they are the 1.5
        // lines the layout keeps free.
        drawRow(captions, g.bold);
        painter.drawLine(QPointF(0, y), QPointF(width, y));
        y += g.line / 2;
        const auto [firstRow, count] = g.pages[page];
        for (int r = firstRow; r < firstRow + count; ++r)
            drawRow(Rows[r], g.font);
    }
    // The result of ending the painter is the result of the whole print.
    return painter.end();
}

QString TOyListReport::CsvText(QChar Separator) const
{
    // A cell is quoted only when it holds the separator, a quote, CR or LF, and its quotes are
    // doubled. For example, a"b becomes "a""b".
    const auto quoted = [Separator](const QString &text) {
        if (!text.contains(Separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r'))
            && !text.contains(QLatin1Char('\n')))
            return text;
        return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    };
    const auto line = [&](const QStringList &texts) {
        QStringList cells;
        for (const QString &text : texts)
            cells << quoted(text);
        return cells.join(Separator) + kCrLf;
    };
    QStringList captions;
    for (const TOyListReportColumn &column : Columns)
        captions << column.Caption;
    QString out = line(captions);
    for (const QStringList &row : Rows)
        out += line(row);
    return out;
}

// Each column is as wide as the largest of DisplayWidth, the caption length and the longest
// one-line cell.
QString TOyListReport::PlainText() const
{
    QList<int> widths;
    for (int c = 0; c < Columns.size(); ++c) {
        int w = qMax(Columns[c].DisplayWidth, int(Columns[c].Caption.size()));
        for (const QStringList &row : Rows)
            w = qMax(w, int(OneLine(row.value(c)).size()));
        widths << w;
    }
    const auto line = [&](const QStringList &texts) {
        QStringList cells;
        for (int c = 0; c < Columns.size(); ++c) {
            const QString text = OneLine(texts.value(c));
            // Right-aligned columns are padded on the left, all others on the right, to the column
            // width.
            cells << (Columns[c].Alignment & Qt::AlignRight ? text.rightJustified(widths[c])
                                                             : text.leftJustified(widths[c]));
        }
        QString joined = cells.join(QLatin1Char(' '));
        // Trailing spaces are trimmed, so a short last left-aligned cell adds no padding.
        while (joined.endsWith(QLatin1Char(' ')))
            joined.chop(1);
        return joined + kCrLf;
    };
    QStringList captions, rules;
    for (int c = 0; c < Columns.size(); ++c) {
        captions << Columns[c].Caption;
        rules << QString(widths[c], QLatin1Char('-'));
    }
    // Title, a blank line, the captions, then a dash rule as wide as each column.
    QString out = Title + kCrLf + kCrLf + line(captions) + line(rules);
    for (const QStringList &row : Rows)
        out += line(row);
    return out;
}

bool TOyListReport::SaveCsv(const QString &FileName, QString *Cause) const
{
    return WriteUtf8WithBom(FileName, CsvText(), Cause);
}

bool TOyListReport::SavePlainText(const QString &FileName, QString *Cause) const
{
    return WriteUtf8WithBom(FileName, PlainText(), Cause);
}

bool TOyListReport::SavePdf(const QString &FileName, const QPageLayout &Layout, QString *Cause) const
{
    // The pages go to a file of their own first; the chosen file is replaced only by a
    // whole document.
    QTemporaryFile pages;
    // errno is cleared so the cause reflects only what failed in this call.
    errno = 0;
    if (!pages.open()) {
        if (Cause)
            *Cause = platform::FileWriteCause(errno, pages.errorString());
        return false;
    }
    // Closed so the printer can write to the temporary path. The file itself stays until pages is
    // destroyed.
    pages.close();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pages.fileName());
    printer.setPageLayout(Layout);
    printer.setDocName(Title);
    const bool printed = Print(&printer);
    errno = 0;
    // Reopened to read back what the printer wrote.
    if (!printed || !pages.open()) {
        if (Cause)
            *Cause = platform::FileWriteCause(errno, pages.errorString());
        return false;
    }
    // The chosen file is replaced only with the fully printed document.
    return SaveWhole(FileName, pages.readAll(), Cause);
}

// --- the preview ------------------------------------------------------------------------

TOyListReportPreview::TOyListReportPreview(TOyListReport Report, TOyGenelCmp *OyGenel, QWidget *parent)
    : QDialog(parent), m_report(std::move(Report)), m_oyGenel(OyGenel), m_printer(QPrinter::HighResolution)
{
    setWindowTitle(m_report.Title);
    m_printer.setDocName(m_report.Title);
    // The orientation is fixed from the column widths before the preview lays out its pages.
    m_report.SetupPrinter(&m_printer);
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("Preview"));
    // The preview draws by printing the report onto its own printer, which is m_printer.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) { m_report.Print(printer); });

    auto *bar = new QToolBar(this);
    // Each action's text goes through Tr. The object name is the untranslated key and stays the
    // same in every language.
    const auto add = [&](const QString &name, const QString &text, const QKeySequence &key) {
        QAction *action = bar->addAction(Tr(text));
        action->setObjectName(name);
        action->setShortcut(key);
        return action;
    };
    m_print = add(QStringLiteral("Yazdir"), QStringLiteral("Yazdır"), QKeySequence::Print);
    m_pdf = add(QStringLiteral("PdfKaydet"), QStringLiteral("PDF Kaydet"), QKeySequence());
    m_csv = add(QStringLiteral("CsvKaydet"), QStringLiteral("CSV Kaydet"), QKeySequence());
    m_text = add(QStringLiteral("MetinKaydet"), QStringLiteral("Metin Kaydet"), QKeySequence::Save);
    bar->addSeparator();
    m_zoomIn = add(QStringLiteral("Buyut"), QStringLiteral("Büyüt"), QKeySequence::ZoomIn);
    m_zoomOut = add(QStringLiteral("Kucult"), QStringLiteral("Küçült"), QKeySequence::ZoomOut);
    m_fit = add(QStringLiteral("SayfayaSigdir"), QStringLiteral("Sayfaya Sığdır"), QKeySequence());
    bar->addSeparator();
    m_prior = add(QStringLiteral("OncekiSayfa"), QStringLiteral("Önceki Sayfa"), QKeySequence(Qt::Key_PageUp));
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("SayfaNo"));
    bar->addWidget(m_pageLabel);
    m_next = add(QStringLiteral("SonrakiSayfa"), QStringLiteral("Sonraki Sayfa"), QKeySequence(Qt::Key_PageDown));
    bar->addSeparator();
    m_close = add(QStringLiteral("Kapat"), QStringLiteral("Kapat"), QKeySequence(Qt::Key_Escape));

    // Prints on the same printer the preview uses. A failed print reports the printer name in
    // place of a file name.
    connect(m_print, &QAction::triggered, this, [this] {
        QPrintDialog dialog(&m_printer, this);
        if (dialog.exec() == QDialog::Accepted && !m_report.Print(&m_printer))
            Failed(m_printer.printerName());
    });
    // The PDF takes the preview printer's page layout, so its orientation matches the preview.
    connect(m_pdf, &QAction::triggered, this, [this] {
        Save(QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"),
             [this](const QString &name, QString *cause) { return m_report.SavePdf(name, m_printer.pageLayout(), cause); });
    });
    connect(m_csv, &QAction::triggered, this, [this] {
        Save(Tr(QStringLiteral("Virgülle ayrılmış metin")) + QStringLiteral(" (*.csv)"), QStringLiteral("csv"),
             [this](const QString &name, QString *cause) { return m_report.SaveCsv(name, cause); });
    });
    connect(m_text, &QAction::triggered, this, [this] {
        Save(Tr(QStringLiteral("Metin dosyası")) + QStringLiteral(" (*.txt)"), QStringLiteral("txt"),
             [this](const QString &name, QString *cause) { return m_report.SavePlainText(name, cause); });
    });
    connect(m_zoomIn, &QAction::triggered, m_preview, [this] { m_preview->zoomIn(); });
    connect(m_zoomOut, &QAction::triggered, m_preview, [this] { m_preview->zoomOut(); });
    connect(m_fit, &QAction::triggered, m_preview, &QPrintPreviewWidget::fitToWidth);
    // Paging moves one page either way. UpdatePage disables these actions at the first and last
    // page.
    connect(m_prior, &QAction::triggered, this, [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); });
    connect(m_next, &QAction::triggered, this, [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); });
    connect(m_close, &QAction::triggered, this, &QDialog::accept);
    // Every preview change refreshes the page label and the paging actions.
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &TOyListReportPreview::UpdatePage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);
    resize(1000, 760);
    // The preview is built before UpdatePage, so the label shows real page counts at once.
    m_preview->updatePreview();
    UpdatePage();
}

TOyListReportPreview::~TOyListReportPreview() = default;

QString TOyListReportPreview::Tr(const QString &text) const
{
    // Without an OyGenel the text is shown untranslated.
    return m_oyGenel ? m_oyGenel->_(text) : text;
}

void TOyListReportPreview::UpdatePage()
{
    // Shows the current page and the page count, as " current / total ".
    m_pageLabel->setText(QStringLiteral(" %1 / %2 ").arg(m_preview->currentPage()).arg(m_preview->pageCount()));
    m_prior->setEnabled(m_preview->currentPage() > 1);
    m_next->setEnabled(m_preview->currentPage() < m_preview->pageCount());
}

QString TOyListReportPreview::AskFileName(const QString &filter, const QString &suffix)
{
    QFileDialog dialog(this, Tr(QStringLiteral("Kaydet")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    // The suggested name is the report title plus the suffix.
    dialog.selectFile(m_report.Title + QLatin1Char('.') + suffix);
    // A cancelled dialog, or one with no file selected, gives an empty name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void TOyListReportPreview::Save(const QString &filter, const QString &suffix,
                                const std::function<bool(const QString &, QString *)> &write)
{
    const QString fileName = AskFileName(filter, suffix);
    QString cause;
    // An empty name means the user cancelled: nothing is written and no message is shown.
    if (!fileName.isEmpty() && !write(fileName, &cause))
        Failed(fileName, cause);
}

void TOyListReportPreview::Failed(const QString &fileName, const QString &cause)
{
    const QString text = FileFailureMessage(fileName, cause, m_oyGenel);
    // The failure message goes through OyGenel when there is one, else to a plain message box
    // titled like this dialog.
    if (m_oyGenel)
        m_oyGenel->MesajBilgi(text, 1);
    else
        ShowMessageBox(text, windowTitle());
}

// --- the dialog ---------------------------------------------------------------------------

TOy_SecCiktiF::TOy_SecCiktiF(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Seçili Çıktı"));
    auto *titlePanel = new QFrame(this);
    titlePanel->setObjectName(QStringLiteral("PanelBaslik"));
    titlePanel->setFrameShape(QFrame::StyledPanel);
    auto *title = new QLabel(QStringLiteral("Seçili Çıktı"), titlePanel);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    title->setFont(bold);
    auto *titleLayout = new QHBoxLayout(titlePanel);
    titleLayout->addWidget(title);

    m_src = new QListWidget(this);
    m_src->setObjectName(QStringLiteral("SrcList"));
    m_dst = new QListWidget(this);
    m_dst->setObjectName(QStringLiteral("DstList"));
    // Both lists allow multi-selection so several fields can move in one click.
    for (QListWidget *list : {m_src, m_dst})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const auto button = [this](const QString &name, const QString &text, const QString &hint) {
        auto *b = new TsBitBtnOY(text, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        return b;
    };
    m_include = button(QStringLiteral("IncludeBtn"), QStringLiteral(">"), QStringLiteral("Seçili alanı sağ tarafa aktar"));
    m_incAll = button(QStringLiteral("IncAllBtn"), QStringLiteral(">>"), QStringLiteral("Tüm kayıtları sağ tarafa aktar"));
    m_exclude = button(QStringLiteral("ExcludeBtn"), QStringLiteral("<"), QStringLiteral("Seçili alanı sol tarafa aktar"));
    m_exAll = button(QStringLiteral("ExAllBtn"), QStringLiteral("<<"), QStringLiteral("Tüm kayıtları sol tarafa aktar"));
    m_closeBtn = button(QStringLiteral("KapatBtn"), QStringLiteral("Kapat"), QString());
    // The close button ends the dialog as accepted and is the default button.
    m_closeBtn->SetModalResult(QDialog::Accepted);
    m_closeBtn->setDefault(true);
    m_previewBtn = button(QStringLiteral("OnIzlemeBtn"), QStringLiteral("Ön İzleme"), QString());
    // Not auto-default, so Enter does not open the preview.
    m_previewBtn->setAutoDefault(false);

    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Mevcut Alanlar"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Seçilen alanlar"), this), 0, 2);
    lists->addWidget(m_src, 1, 0);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    for (TsBitBtnOY *b : {m_include, m_incAll, m_exclude, m_exAll})
        middle->addWidget(b);
    middle->addStretch();
    lists->addLayout(middle, 1, 1);
    lists->addWidget(m_dst, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_previewBtn);
    buttons->addWidget(m_closeBtn);
    auto *note = new QLabel(QStringLiteral("  Not Alan Uzunlukları, Tabloda ayarlanan uzunluktan ") + QLatin1Char('\n')
                                + QStringLiteral("  otomatik olarak alınır."),
                            this);
    note->setObjectName(QStringLiteral("LabelNot"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(titlePanel);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    layout->addWidget(note);
    resize(460, 420);

    // The moves and the preview run on ClickAccepted rather than on a plain click.
    connect(m_include, &TsBitBtnOY::ClickAccepted, this, [this] { MoveSelected(m_src, m_dst); });
    connect(m_incAll, &TsBitBtnOY::ClickAccepted, this, [this] { MoveAll(m_src, m_dst); });
    connect(m_exclude, &TsBitBtnOY::ClickAccepted, this, [this] { MoveSelected(m_dst, m_src); });
    connect(m_exAll, &TsBitBtnOY::ClickAccepted, this, [this] { MoveAll(m_dst, m_src); });
    connect(m_previewBtn, &TsBitBtnOY::ClickAccepted, this, [this] { Preview(); });
    SetButtons();
}

TOy_SecCiktiF::~TOy_SecCiktiF() = default;

TOYRXDBGrid *TOy_SecCiktiF::Grid() const
{
    return m_grid;
}

void TOy_SecCiktiF::SetGrid(TOYRXDBGrid *v)
{
    m_grid = v;
}

TOyGenelCmp *TOy_SecCiktiF::OyGenel() const
{
    return m_oyGenel;
}

void TOy_SecCiktiF::SetOyGenel(TOyGenelCmp *v)
{
    m_oyGenel = v;
}

void TOy_SecCiktiF::showEvent(QShowEvent *e)
{
    // Translations are loaded into the dialog's controls on every show.
    if (m_oyGenel)
        m_oyGenel->ControlDilYukle(this);
    if (QWidget *main = MainForm(); main && main != this)
        setWindowTitle(main->windowTitle());
    // The left list is rebuilt on each show from the dataset's fields, leaving out those already
    // chosen. The chosen list is kept from earlier shows.
    m_src->clear();
    m_widths.clear();
    if (m_grid) {
        const QStringList chosen = ChosenFields();
        if (TDataSet *ds = m_grid->DataSet()) {
            for (int i = 0; i < ds->FieldCount(); ++i) {
                const QString name = ds->Fields()[i]->FieldName();
                if (!chosen.contains(name))
                    AddItem(m_src, name);
            }
        }
        // The width a column shows, in characters of the grid's font, less the cell's margin.
        const QFontMetrics fm(m_grid->font());
        const int average = qMax(1, fm.averageCharWidth());
        for (int i = 0; i < m_grid->Columns().Count(); ++i) {
            const TColumn *column = m_grid->Columns().Items(i);
            if (column->FieldName().isEmpty())
                continue;
            // Width in characters is floor((pixels + average/2 - 3) / average), using integer
            // average/2. For a 100-pixel column with an average of 7: (100 + 3 - 3) / 7 = 14.28,
            // giving 14. The result is at least 1.
            const int chars = int(std::floor(double(column->Width() + average / 2 - 3) / average));
            m_widths.insert(column->FieldName(), qMax(1, chars));
        }
    }
    // The move buttons are refreshed after the lists are refilled.
    SetButtons();
    QDialog::showEvent(e);
}

QStringList TOy_SecCiktiF::ChosenFields() const
{
    QStringList names;
    for (int i = 0; i < m_dst->count(); ++i)
        names << m_dst->item(i)->text();
    return names;
}

void TOy_SecCiktiF::SetButtons()
{
    // A move button is enabled only while the list it takes items from is non-empty.
    m_include->setEnabled(m_src->count() > 0);
    m_incAll->setEnabled(m_src->count() > 0);
    m_exclude->setEnabled(m_dst->count() > 0);
    m_exAll->setEnabled(m_dst->count() > 0);
}

void TOy_SecCiktiF::AddItem(QListWidget *list, const QString &text)
{
    // The left list is kept in collation order, ignoring case. Items go into the right list at the
    // end, in the order they were moved.
    int at = list->count();
    if (list == m_src)
        for (int i = 0; i < list->count(); ++i)
            if (platform::CollateCompare(text, list->item(i)->text(), Qt::CaseInsensitive) < 0) {
                at = i;
                break;
            }
    list->insertItem(at, text);
}

void TOy_SecCiktiF::MoveSelected(QListWidget *from, QListWidget *to)
{
    int first = -1;
    // i does not advance after a removal because the next item moves into position i.
    for (int i = 0; i < from->count();) {
        if (from->item(i)->isSelected()) {
            if (first < 0)
                first = i;
            const QString text = from->item(i)->text();
            delete from->takeItem(i);
            AddItem(to, text);
        } else {
            ++i;
        }
    }
    // After the move, the item that now sits where the first moved item was, or the last item,
    // becomes current and selected.
    if (first >= 0 && from->count() > 0) {
        const int at = qMin(first, from->count() - 1);
        from->clearSelection();
        from->setCurrentRow(at);
        from->item(at)->setSelected(true);
    }
    SetButtons();
}

void TOy_SecCiktiF::MoveAll(QListWidget *from, QListWidget *to)
{
    // Everything is selected first so MoveSelected moves the whole list.
    for (int i = 0; i < from->count(); ++i)
        from->item(i)->setSelected(true);
    MoveSelected(from, to);
}

void TOy_SecCiktiF::Preview()
{
    const QStringList chosen = ChosenFields();
    // At least one chosen field is required; otherwise a message is shown, translated when there
    // is an OyGenel.
    if (chosen.isEmpty()) {
        const QString text = QStringLiteral("Seçili çıktı için en az 1 alan seçilmelidir");
        if (m_oyGenel)
            m_oyGenel->MesajBilgi(m_oyGenel->_(text), 1);
        else
            ShowMessageBox(text, windowTitle());
        return;
    }
    TDataSet *ds = m_grid ? m_grid->DataSet() : nullptr;
    // Without a grid or a dataset, the preview does nothing.
    if (!ds)
        return;
    // Controls stay disabled while the records are read and while the preview is open. Enable
    // re-enables them on any exit from this function, including an exception.
    ds->DisableControls();
    struct Enable
    {
        TDataSet *ds;
        ~Enable() { ds->EnableControls(); }
    } enable{ds};
    // The report is built from the chosen fields in their list order, with the widths taken from
    // the grid, and titled "Liste".
    TOyListReportPreview preview(TOyListReport::FromDataSet(ds, chosen, m_widths, QStringLiteral("Liste")), m_oyGenel,
                                 this);
    preview.exec();
}
