#pragma once

// One spreadsheet workbook and one current sheet of it, opened or created, read,
// filled, formatted and saved. Two kinds do the work: MSExcel keeps the workbook in
// memory through the spreadsheet library (".xls" files only); OOExcel drives a headless
// LibreOffice Calc of this process through UNO (".xls", ".ods", ".xlsx", ...).

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class TOyExcelBackend;

/// What a cell is formatted as.
enum THucreFormati { hfNone, hfMetin, hfTarih, hfPara, hfSayi, hfGenel };
/// The horizontal alignment of a cell.
enum THucreHiza { hhNone, hhLeft, hhCenter, hhRight };

/// Font style bits of THucreFontRec::Style.
enum THucreFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

/// A cell's font; colours are the family's $00BBGGRR integers (negative: a system
/// colour such as clWindow).
struct THucreFontRec
{
    QString Name;
    qint32 Size = 0;
    qint32 BackColor = 0;
    qint32 Color = 0;
    int Style = 0;  ///< THucreFontStyle bits
};

/// A cell style as a record.
struct THucreOzellikRec
{
    THucreFormati Format = hfNone;
    THucreHiza Hiza = hhNone;
    THucreFontRec Font;
};

/// A cell style as an object; the font is owned.
class THucreOzellikClass
{
public:
    THucreFormati HucreFormati = hfGenel;
    THucreHiza HucreHiza = hhNone;
    qint32 Color = -16777211;  ///< background, clWindow
    QFont Font;                ///< Tahoma, 10 points after create
    qint32 FontColor = 0;      ///< $00BBGGRR

    THucreOzellikClass();
};

/// The error the component raises: the messages of the component itself
/// ("Baglanti Kurulmadı...") and the workbook's or the office's own failures.
class EOyExcelError : public std::runtime_error
{
public:
    explicit EOyExcelError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

class TOyExcel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TExcelTuru ExcelTuru READ ExcelTuru WRITE SetExcelTuru)
    Q_PROPERTY(QString DosyaAdi READ DosyaAdi WRITE SetDosyaAdi)
    Q_PROPERTY(qint32 SayfaNo READ SayfaNo WRITE SetSayfaNo)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString VeriSifre READ VeriSifre WRITE SetVeriSifre)

public:
    enum TExcelTuru { MSExcel, OOExcel };
    Q_ENUM(TExcelTuru)

    /// Raised by the style-record forms of SetValue before a cell is written: the
    /// handler may change the style and the value, or say aYazilsin = false.
    using TOnSetValue = std::function<void(qint32 aSutun, qint32 aSatir, THucreOzellikRec &aHucreOzellik,
                                           QString &aValue, bool &aYazilsin)>;
    using TOnSetExtValue = std::function<void(qint32 aSutun, qint32 aSatir, THucreOzellikRec &aHucreOzellik,
                                              double &aValue, bool &aYazilsin)>;

    explicit TOyExcel(QObject *parent = nullptr);
    /// Deactivates first; an office document still open is closed unsaved.
    ~TOyExcel() override;

    TExcelTuru ExcelTuru() const { return FExcelTuru; }
    void SetExcelTuru(TExcelTuru value) { FExcelTuru = value; }
    QString DosyaAdi() const { return FDosyaAdi; }
    void SetDosyaAdi(const QString &value) { FDosyaAdi = value; }
    /// The current sheet, counted from 1.
    qint32 SayfaNo() const { return FSayfaNo; }
    void SetSayfaNo(qint32 value) { FSayfaNo = value; }
    bool Active() const { return FActive; }
    /// true opens DosyaAdi (a missing file gives a new workbook) at sheet SayfaNo;
    /// false closes it unsaved. A failure to open leaves the component inactive and
    /// raises EOyExcelError with the workbook's or the office's message.
    void SetActive(bool value);
    /// The data password; blank: values are written and read as they stand.
    QString VeriSifre() const { return FVeriSifre; }
    void SetVeriSifre(const QString &value) { FVeriSifre = value; }
    THucreOzellikClass &HucreOzellik() { return FHucreOzellik; }
    const TOnSetValue &OnSetValue() const { return FOnSetValue; }
    void SetOnSetValue(TOnSetValue handler) { FOnSetValue = std::move(handler); }
    const TOnSetExtValue &OnSetExtValue() const { return FOnSetExtValue; }
    void SetOnSetExtValue(TOnSetExtValue handler) { FOnSetExtValue = std::move(handler); }

    /// The general-services component whose cipher the data password uses.
    QPointer<QObject> OyGenel;

    /// Closes, takes the new parameters and opens again.
    void OpenFile(const QString &FileName, const QString &DataPassword, qint32 PageNumber, QObject *AOyGenel,
                  TExcelTuru ExcelType);
    /// true when active, else raises "Bağlantı Kurulamadı...".
    bool IsActive() const;

    // Reading; columns and rows count from 1. Each raises "Baglanti Kurulmadı..."
    // while inactive.
    /// The cell's value as text (numbers with the current decimal separator),
    /// deciphered when a data password is set; empty for an empty cell.
    QString GetStrValue(qint32 Sutun, qint32 Satir);
    /// The digits of the cell's text from its start (decimal separators skipped, the
    /// scan stops at any other character), 0 when there are none.
    qint32 GetIntValue(qint32 Sutun, qint32 Satir);
    /// The cell's text reduced to "-", digits and the decimal separator, as a number;
    /// 0 when that is no number.
    double GetExtValue(qint32 Sutun, qint32 Satir);
    /// The last used row and column of the current sheet (0 for an empty sheet).
    qint32 UsedRows();
    qint32 UsedColums();

    // Writing values.
    void SetDeger2(qint32 Sutun, qint32 Satir, const QString &Value);  ///< enciphered
    void SetDeger3(qint32 Sutun, qint32 Satir, const QString &Value);  ///< plain
    void SetValueEncrypt(qint32 Sutun, qint32 Satir, const QString &Value);
    /// A number with an Excel number format code (MSExcel applies it; empty: "0.00").
    void SetDegerExt(qint32 Sutun, qint32 Satir, double Value, const QString &DisplayFormat);
    /// HucreOzellik applied, the value written plain, unless OnSetValue says no.
    void SetValue(qint32 Sutun, qint32 Satir, const QString &Value);
    /// The value written enciphered, then the style, unless OnSetValue says no.
    void SetValue(qint32 Sutun, qint32 Satir, const QString &Value, const THucreOzellikRec &AHucreOzellik);
    /// The value enciphered, then each style part that is given: format unless hfNone,
    /// size >= 0, name not empty, colours > 0, alignment unless hhNone, and bold,
    /// italic, underline >= 0 (1 on, other values off).
    void SetDeger(qint32 Sutun, qint32 Satir, const QString &Deger, THucreFormati HucreFormati = hfNone,
                  qint32 FontSize = -1, const QString &FontName = QString(), qint32 FontColor = -1,
                  qint32 Backcolor = -1, THucreHiza HucreHiza = hhNone, qint32 FontBold = -1,
                  qint32 FontItalic = -1, qint32 FontUnderline = -1);

    // Styling one cell.
    void SetHucreFormati(qint32 Sutun, qint32 Satir, THucreFormati Value);
    void SetHucreHiza(qint32 Sutun, qint32 Satir, THucreHiza Value);
    void SetFontName(qint32 Sutun, qint32 Satir, const QString &Value);
    void SetFontSize(qint32 Sutun, qint32 Satir, qint32 Value);
    void SetFontColor(qint32 Sutun, qint32 Satir, qint32 Value);
    void SetBackColor(qint32 Sutun, qint32 Satir, qint32 Value);
    void SetFontBold(qint32 Sutun, qint32 Satir, bool Value);
    void SetFontItalic(qint32 Sutun, qint32 Satir, bool Value);
    void SetFontUnderline(qint32 Sutun, qint32 Satir, bool Value);
    /// The given parts of the record (as SetDeger), then bold, italic, underline.
    void SetHucreOzellikleri(qint32 Sutun, qint32 Satir, const THucreOzellikRec &Value);
    /// Every part of the object.
    void SetHucreOzellikleri(qint32 Sutun, qint32 Satir, const THucreOzellikClass &Value);
    /// The record of HucreOzellik.
    void AssignHucreOzellikleri(THucreOzellikRec &Target) const;
    static void AssignHucreOzellikleri(const THucreOzellikClass &Source, THucreOzellikClass &Target);
    static void AssignHucreOzellikleri(const THucreOzellikRec &Source, THucreOzellikClass &Target);

    // Layout and sheets.
    void SetColumsWidth(qint32 Sutun, qint32 Boyut);  ///< pixels
    void SetRowsHeight(qint32 Satir, qint32 Boyut);   ///< pixels
    void SetColumsAutoWidth(qint32 Sutun);
    /// Fits every used column from the first.
    void SetAutoWidth();
    /// Selects rows IlkSatir..Sonsatir ("3", "7"); MSExcel has no view to select in
    /// and raises.
    void SelectRows(const QString &IlkSatir, const QString &Sonsatir);
    void SatirGruplandir(const QString &IlkSatir, const QString &Sonsatir);
    /// Merges the cells IlkHucre..SonHucre ("A1", "C2").
    void SetHucreBirlestir(const QString &IlkHucre, const QString &SonHucre);
    /// Makes the named sheet the current one.
    void SayfaSec(const QString &SayfaAdi);
    /// Inserts a sheet before the current one and makes it current.
    void AddSheet(const QString &SheetName);
    /// Deletes sheet SheetIndex (from 1); the first sheet becomes current.
    void DeleteSheet(qint32 SheetIndex);
    /// Writes the workbook to DosyaAdi. A failure closes the workbook, leaves the
    /// component inactive and raises the writer's or the office's message.
    void Save();
    /// Writes the workbook to DosyaAdi (in the type its extension names) and keeps
    /// that name; a failure as Save.
    void SaveAs(const QString &DosyaAdi);

    /// The process id of the office this process started for OOExcel, 0 when none
    /// runs. The office ends with its last open document or with the program.
    static qint64 OfficeProcessId();

    /// The URL of a file name for the office: a local path through its file URL; a
    /// name holding "file:///" with every back slash turned.
    static QString CalcUrl(const QString &fileName);
    /// $00BBGGRR as the office's $RRGGBB.
    static qint32 CalcColor(qint32 color);

private:
    void Connect();
    void Disconnect();
    void CheckReadable() const;
    TOyExcelBackend &Backend() const;
    QString Encipher(const QString &value) const;
    QString Decipher(const QString &value) const;
    [[noreturn]] void FailSave(const std::exception &error);
    /// Raises OnSetValue; whether the cell is to be written.
    bool AskSetValue(qint32 Sutun, qint32 Satir, THucreOzellikRec &style, QString &value);

    TExcelTuru FExcelTuru = MSExcel;
    QString FDosyaAdi;
    qint32 FSayfaNo = 1;
    bool FActive = false;
    QString FVeriSifre;
    THucreOzellikClass FHucreOzellik;
    TOnSetValue FOnSetValue;
    TOnSetExtValue FOnSetExtValue;
    std::unique_ptr<TOyExcelBackend> FBackend;
};
