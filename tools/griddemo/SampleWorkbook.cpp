/*
 * Makes the sample import workbook: a bold title row with the six column captions, then one row
 * per sample invoice from row 2, with number formats on the numeric and date cells.
 * EnsureSampleWorkbook keeps an existing file. Otherwise it writes under a temporary name and
 * renames that file into place, and any failure removes the temporary file and answers an error
 * text.
 */
#include "SampleWorkbook.h"

#include "DemoDatabase.h"
#include "OyExcel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace griddemo {

QList<SampleInvoice> SampleInvoices()
{
    // Numbers continue after the database's invoices, so a count of N gives the five samples N+1
    // to N+5.
    const int next = kInvoiceCount + 1;
    return {
        {next, QDate(2026, 1, 12), QStringLiteral("Çağlar Gıda Ltd. Şti."), 1234.5, 246.9, 0},
        {next + 1, QDate(2026, 1, 19), QStringLiteral("Işıklar Öğretim Kurumları"), 18750, 3750, 1},
        {next + 2, QDate(2026, 2, 2), QStringLiteral("Güneş Ürün Dağıtım"), 99.99, 19.99, 0},
        {next + 3, QDate(2026, 2, 27), QStringLiteral("İpek Şekerleme"), 560.25, 112.05, 1},
        {next + 4, QDate(2026, 3, 5), QStringLiteral("Zirve İnşaat"), 42000, 8400, 0},
    };
}

QStringList SampleTitles()
{
    // The captions of the list form's columns.
    return {QStringLiteral("Fatura No"), QStringLiteral("Tarih"), QStringLiteral("Müşteri"),
            QStringLiteral("Tutar"), QStringLiteral("KDV"), QStringLiteral("Ödendi")};
}

QString SampleWorkbookPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("ornek-aktarim.xls"));
}

QString EnsureSampleWorkbook(const QString &folder, bool *made)
{
    if (made)
        *made = false;
    const QString path = SampleWorkbookPath(folder);
    if (QFileInfo::exists(path))
        return QString();
    // Written under another name first, so a failure never leaves half a workbook.
    const QString partial = path + QStringLiteral(".part.xls");
    // A temporary file left by an earlier failed run is removed before writing starts.
    QFile::remove(partial);
    try {
        TOyExcel excel;
        excel.SetExcelTuru(TOyExcel::MSExcel);
        excel.SetDosyaAdi(partial);
        excel.SetActive(true);
        const QStringList titles = SampleTitles();
        // Cells are addressed by column, then row, both counted from 1; title c=0 goes to column
        // 1, row 1.
        for (int c = 0; c < titles.size(); ++c) {
            excel.SetDeger3(c + 1, 1, titles[c]);
            excel.SetFontBold(c + 1, 1, true);
        }
        int row = 2;
        for (const SampleInvoice &invoice : SampleInvoices()) {
            excel.SetDegerExt(1, row, invoice.id, QStringLiteral("0"));
            // A real date cell: the import reads it back as the user's short date.
            excel.SetDegerExt(2, row, double(QDate(1899, 12, 30).daysTo(invoice.date)), QStringLiteral("dd.mm.yyyy"));
            excel.SetDeger3(3, row, invoice.customer);
            excel.SetDegerExt(4, row, invoice.amount, QStringLiteral("#,##0.00"));
            excel.SetDegerExt(5, row, invoice.vat, QStringLiteral("#,##0.00"));
            excel.SetDegerExt(6, row, invoice.paid, QStringLiteral("0"));
            ++row;
        }
        excel.SetAutoWidth();
        excel.Save();
        excel.SetActive(false);
    } catch (const std::exception &e) {
        QFile::remove(partial);
        return QStringLiteral("cannot write the sample workbook %1: %2").arg(path, QString::fromUtf8(e.what()));
    }
    // QFile::rename does not overwrite, so a workbook that appeared at the path in the meantime
    // also makes this fail.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return QStringLiteral("cannot write the sample workbook %1").arg(path);
    }
    if (made)
        *made = true;
    return QString();
}

} // namespace griddemo
