#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The grid demo's sample workbook "ornek-aktarim.xls" beside the database: a title row
// and new invoices, one column per column the list form's grid takes from a sheet
// (number, date, customer, amount, VAT, paid), for its menu's "Excel' den Aktar".

namespace griddemo {

/// One new invoice of the sample workbook.
struct SampleInvoice
{
    int id;
    QDate date;
    QString customer;
    double amount;
    double vat;
    int paid;
};

/// The invoices of the sample workbook; their numbers follow the demo database's.
QList<SampleInvoice> SampleInvoices();

/// The titles of the sample workbook's first row, in the order of its columns.
QStringList SampleTitles();

/// The sample workbook in folder.
QString SampleWorkbookPath(const QString &folder);

/// Writes the sample workbook in folder unless it is there already. Answers the error
/// text, or empty on success (also when the workbook was kept).
QString EnsureSampleWorkbook(const QString &folder, bool *made = nullptr);

} // namespace griddemo
