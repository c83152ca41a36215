#pragma once

// What TOyExcel asks of a spreadsheet kind. Columns and rows count from 1, colours are
// RGB $00BBGGRR integers, sizes pixels. Every call but the destructor may throw; an
// error of the workbook or the office comes out as EOyExcelError.

#include "OyExcel.h"

#include <QString>
#include <QVariant>

#include <memory>

class TOyExcelBackend
{
public:
    virtual ~TOyExcelBackend() = default;

    virtual QString CellText(qint32 sutun, qint32 satir) = 0;
    virtual qint32 UsedRows() = 0;
    virtual qint32 UsedColumns() = 0;

    virtual void SetText(qint32 sutun, qint32 satir, const QString &text) = 0;
    virtual void SetNumber(qint32 sutun, qint32 satir, double value) = 0;
    /// An Excel number format code ("@", "dd-mm-yyyy", "#,##0.00", "0.00").
    virtual void SetNumberFormat(qint32 sutun, qint32 satir, const QString &formatCode) = 0;
    virtual void SetAlignment(qint32 sutun, qint32 satir, THucreHiza hiza) = 0;
    virtual void SetFontName(qint32 sutun, qint32 satir, const QString &name) = 0;
    virtual void SetFontSize(qint32 sutun, qint32 satir, qint32 points) = 0;
    virtual void SetFontColor(qint32 sutun, qint32 satir, qint32 bgr) = 0;
    virtual void SetBackColor(qint32 sutun, qint32 satir, qint32 bgr) = 0;
    virtual void SetBold(qint32 sutun, qint32 satir, bool on) = 0;
    virtual void SetItalic(qint32 sutun, qint32 satir, bool on) = 0;
    virtual void SetUnderline(qint32 sutun, qint32 satir, bool on) = 0;

    virtual void SetColumnWidth(qint32 sutun, qint32 pixels) = 0;
    virtual void SetRowHeight(qint32 satir, qint32 pixels) = 0;
    virtual void AutoFitColumn(qint32 sutun) = 0;
    virtual void SelectRows(qint32 first, qint32 last) = 0;
    virtual void GroupRows(qint32 first, qint32 last) = 0;
    /// Columns and rows of the two corners, from 1.
    virtual void Merge(qint32 firstSutun, qint32 firstSatir, qint32 lastSutun, qint32 lastSatir) = 0;

    virtual void SelectSheet(const QString &name) = 0;
    /// Inserts before the current sheet and makes the new one current.
    virtual void AddSheet(const QString &name) = 0;
    /// Sheet index from 1; the first sheet becomes current.
    virtual void DeleteSheet(qint32 index) = 0;
    virtual void Save() = 0;
    virtual void SaveAs(const QString &fileName) = 0;
};

/// The workbook fileName (a new one when the file does not exist) at sheet sayfaNo
/// (from 1) through the spreadsheet library.
std::unique_ptr<TOyExcelBackend> OpenXlsBackend(const QString &fileName, qint32 sayfaNo);
/// The same through the office this process starts.
std::unique_ptr<TOyExcelBackend> OpenCalcBackend(const QString &fileName, qint32 sayfaNo);
/// The pid of the office this process started, 0 when none runs.
qint64 CalcOfficeProcessId();

/// A cell value as the kinds read it: a text as it stands, a number with the current
/// decimal separator and no format, a date in the short date form, "True"/"False".
QString OyExcelValueText(const QVariant &value);
/// Raises, naming the type, for a file name the MSExcel kind cannot open or write.
void CheckXlsFileName(const QString &fileName);
/// The office's filter for a file name by its extension (".xls", ".ods", ".xlsx",
/// ".csv"); raises, naming the type, for any other.
QString CalcFilterOf(const QString &fileName);

/// "A1" as column 1, row 1; false for a text that is no cell reference.
bool ParseCellName(const QString &name, qint32 &sutun, qint32 &satir);
