#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QPrinter>
#include <QStringList>

#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QPrintPreviewWidget;
class TOYRXDBGrid;
class TOyGenelCmp;
class TsBitBtnOY;

namespace platform {
class TDataSet;
}

/// One column of a list report: the field, its title, its width in characters and
/// the side its texts keep to.
struct TOyListReportColumn
{
    QString FieldName;
    QString Caption;
    int DisplayWidth = 10;
    Qt::Alignment Alignment = Qt::AlignLeft;
};

/// A list report: a title, the chosen fields as columns and one line of texts per
/// record, read once from the dataset so that the preview, the printer and the saved
/// files all show the same rows.
class TOyListReport
{
public:
    QString Title = QStringLiteral("Liste");
    int FontSize = 8;
    QList<TOyListReportColumn> Columns;
    QList<QStringList> Rows;

    /// The report of the named fields over every record of DataSet (names it lacks are
    /// left out). Widths come from Widths, else from the field's DisplayWidth. The
    /// record the dataset stands on is kept; scroll handlers do not run meanwhile.
    static TOyListReport FromDataSet(platform::TDataSet *DataSet, const QStringList &FieldNames,
                                     const QHash<QString, int> &Widths, const QString &Title);

    /// Portrait when the columns fit across a portrait page, else landscape.
    void SetupPrinter(QPrinter *Printer) const;
    /// Number of pages the report takes on Printer's page.
    int PageCount(QPrinter *Printer) const;
    /// Paints every page on Printer; false when painting cannot start (a file that
    /// cannot be written, a printer that refuses).
    bool Print(QPrinter *Printer) const;

    /// Comma-separated values: the captions, then a line per record; a text holding the
    /// separator, a quote or a line break is quoted, its quotes doubled.
    QString CsvText(QChar Separator = QLatin1Char(',')) const;
    /// Plain text: the title, the captions, a rule, then a line per record, each column
    /// padded to its width (widened to its longest text, so nothing is cut).
    QString PlainText() const;

    /// The texts above as UTF-8 with a byte-order mark and CR LF line ends; false when
    /// the file cannot be written, the cause then in Cause. A file that was there keeps
    /// its content when the save fails.
    bool SaveCsv(const QString &FileName, QString *Cause = nullptr) const;
    bool SavePlainText(const QString &FileName, QString *Cause = nullptr) const;
    /// The pages as a PDF file in Layout's page; false, with the cause, when it cannot
    /// be written, a file that was there keeping its content.
    bool SavePdf(const QString &FileName, const QPageLayout &Layout, QString *Cause = nullptr) const;

private:
    struct Geometry;
    Geometry Layout(QPrinter *printer) const;
};

/// The preview of a list report: the pages on a print preview with zoom and paging,
/// and the commands to print them, save them as PDF, or save the rows as
/// comma-separated or plain text.
class TOyListReportPreview : public QDialog
{
    Q_OBJECT

public:
    TOyListReportPreview(TOyListReport Report, TOyGenelCmp *OyGenel, QWidget *parent = nullptr);
    ~TOyListReportPreview() override;

    const TOyListReport &Report() const { return m_report; }
    QPrinter *Printer() { return &m_printer; }
    QPrintPreviewWidget *PreviewWidget() const { return m_preview; }
    QAction *PrintAction() const { return m_print; }
    QAction *PdfAction() const { return m_pdf; }
    QAction *CsvAction() const { return m_csv; }
    QAction *TextAction() const { return m_text; }
    QAction *ZoomInAction() const { return m_zoomIn; }
    QAction *ZoomOutAction() const { return m_zoomOut; }
    QAction *FitAction() const { return m_fit; }
    QAction *PriorPageAction() const { return m_prior; }
    QAction *NextPageAction() const { return m_next; }
    QAction *CloseAction() const { return m_close; }
    /// "page / pages" of the page in view.
    QLabel *PageLabel() const { return m_pageLabel; }

private:
    QString Tr(const QString &text) const;
    /// Asks where to save (a save dialog with the filter and suffix); empty when cancelled.
    QString AskFileName(const QString &filter, const QString &suffix);
    void Save(const QString &filter, const QString &suffix,
              const std::function<bool(const QString &, QString *)> &write);
    void Failed(const QString &fileName, const QString &cause = QString());
    void UpdatePage();

    TOyListReport m_report;
    QPointer<TOyGenelCmp> m_oyGenel;
    QPrinter m_printer;
    QPrintPreviewWidget *m_preview;
    QAction *m_print, *m_pdf, *m_csv, *m_text, *m_zoomIn, *m_zoomOut, *m_fit, *m_prior, *m_next, *m_close;
    QLabel *m_pageLabel;
};

/// "Seçili Çıktı": the user picks fields of a grid's dataset and previews them as a
/// list report whose column widths follow the grid's columns.
class TOy_SecCiktiF : public QDialog
{
    Q_OBJECT

public:
    explicit TOy_SecCiktiF(QWidget *parent = nullptr);
    ~TOy_SecCiktiF() override;

    TOYRXDBGrid *Grid() const;
    void SetGrid(TOYRXDBGrid *v);
    TOyGenelCmp *OyGenel() const;
    void SetOyGenel(TOyGenelCmp *v);

    QListWidget *SrcList() const { return m_src; }
    QListWidget *DstList() const { return m_dst; }
    TsBitBtnOY *IncludeBtn() const { return m_include; }
    TsBitBtnOY *IncAllBtn() const { return m_incAll; }
    TsBitBtnOY *ExcludeBtn() const { return m_exclude; }
    TsBitBtnOY *ExAllBtn() const { return m_exAll; }
    TsBitBtnOY *KapatBtn() const { return m_closeBtn; }
    TsBitBtnOY *OnIzlemeBtn() const { return m_previewBtn; }

    /// Width in characters of each field a grid column shows: the column's width in the
    /// grid font's average character width, less the cell's margin; filled on show.
    const QHash<QString, int> &DisplayWidths() const { return m_widths; }
    /// The chosen fields in order.
    QStringList ChosenFields() const;
    /// "Ön İzleme": the chosen fields as a list report over the grid's dataset, in a
    /// modal preview; a message when no field is chosen.
    void Preview();
    /// Enables each move button when its source list has items.
    void SetButtons();

protected:
    /// Translates, takes the main form's caption, lists the dataset's fields and the
    /// widths of the grid's columns.
    void showEvent(QShowEvent *e) override;

private:
    void MoveSelected(QListWidget *from, QListWidget *to);
    void MoveAll(QListWidget *from, QListWidget *to);
    /// Adds text to list; in the sorted source, at its place in the user's language order.
    void AddItem(QListWidget *list, const QString &text);

    QPointer<TOYRXDBGrid> m_grid;
    QPointer<TOyGenelCmp> m_oyGenel;
    QListWidget *m_src, *m_dst;
    TsBitBtnOY *m_include, *m_incAll, *m_exclude, *m_exAll, *m_closeBtn, *m_previewBtn;
    QHash<QString, int> m_widths;
};
