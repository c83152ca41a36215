/*
 * Reads and writes one workbook through a backend chosen by the workbook kind, and offers cell
 * values, styles, merges, sheets and saving on top of it. OpenFile records the file name, sheet,
 * kind and data password, then SetActive connects. Every cell call goes through Backend(), which
 * throws EOyExcelError until a connection exists. Text can pass through the data password's cipher
 * when written and is deciphered when read. A failed save disconnects, so the object must be
 * opened again before further use.
 */
#include "OyExcel.h"

#include "OyExcelBackend.h"

#include "FamilyColor.h"
#include "HelperOyStr.h"
#include "OyGenelU.h"

#include <QDir>
#include <QUrl>

namespace {

const QString kNotConnected = QStringLiteral("Baglanti Kurulmadı...");
const QString kNotActive = QStringLiteral("Bağlantı Kurulamadı...");

// The office's number format of each kind, as an Excel format code: the Calc kind
// finds or adds the same code in the document, so both kinds agree.
QString FormatCode(THucreFormati format)
{
    switch (format) {
    case hfTarih: return QStringLiteral("dd-mm-yyyy");
    case hfPara: return QStringLiteral("#,##0.00");
    case hfSayi: return QStringLiteral("0.00");
    case hfNone:
    case hfMetin:
    case hfGenel: break;
    }
    return QStringLiteral("@");
}

THucreOzellikRec RecordOf(const THucreOzellikClass &style)
{
    THucreOzellikRec rec;
    rec.Format = style.HucreFormati;
    rec.Hiza = style.HucreHiza;
    rec.Font.Name = style.Font.family();
    rec.Font.Size = style.Font.pointSize();
    rec.Font.BackColor = style.Color;
    rec.Font.Color = style.FontColor;
    // Each set font attribute adds its flag bit, so a bold underlined font yields fsBold |
    // fsUnderline.
    rec.Font.Style = (style.Font.bold() ? fsBold : 0) | (style.Font.italic() ? fsItalic : 0)
        | (style.Font.underline() ? fsUnderline : 0) | (style.Font.strikeOut() ? fsStrikeOut : 0);
    return rec;
}

qint32 RowNumber(const QString &text)
{
    bool ok = false;
    // Surrounding blanks are allowed, e.g. " 7 " gives 7. "0", a negative number or non-numeric
    // text throws.
    const qint32 row = text.trimmed().toInt(&ok);
    if (!ok || row < 1)
        throw EOyExcelError(QStringLiteral("Geçersiz satır: \"%1\"").arg(text));
    return row;
}

} // namespace

QString OyExcelValueText(const QVariant &value)
{
    // Null and invalid values both give an empty string.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: return TStr::FormatLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        // A date-time at exactly midnight is shown as a date only.
        return at.time() == QTime(0, 0) ? TStr::FormatLocale().toString(at.date(), QLocale::ShortFormat)
                                        : TStr::FormatLocale().toString(at, QLocale::ShortFormat);
    }
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        // Up to 15 significant digits, with the point swapped for the locale's separator, e.g.
        // 1234.5 becomes "1234,5" when the separator is a comma.
        QString text = QString::number(value.toDouble(), 'g', 15);
        return text.replace(QLatin1Char('.'), TStr::DecimalSeparator());
    }
    default: return value.toString();
    }
}

namespace {

QString Extension(const QString &fileName)
{
    // Either slash kind counts. A dot inside a folder name, as in "dir.v/file", gives no
    // extension, and the result is lowercased, so "A.XLS" gives ".xls".
    const int slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? fileName.mid(dot).toLower() : QString();
}

[[noreturn]] void RefuseType(const QString &extension, const QString &kind)
{
    throw EOyExcelError(QStringLiteral("\"%1\" türündeki dosyalar %2 ile açılamaz ve yazılamaz.")
                            .arg(extension.isEmpty() ? QStringLiteral("uzantısız") : extension, kind));
}

} // namespace

void CheckXlsFileName(const QString &fileName)
{
    const QString extension = Extension(fileName);
    if (extension != QLatin1String(".xls"))
        RefuseType(extension, QStringLiteral("MSExcel (yalnız \".xls\")"));
}

QString CalcFilterOf(const QString &fileName)
{
    const QString extension = Extension(fileName);
    if (extension == QLatin1String(".xls"))
        return QStringLiteral("MS Excel 97");
    if (extension == QLatin1String(".ods"))
        return QStringLiteral("calc8");
    if (extension == QLatin1String(".xlsx"))
        return QStringLiteral("Calc MS Excel 2007 XML");
    if (extension == QLatin1String(".csv"))
        return QStringLiteral("Text - txt - csv (StarCalc)");
    // RefuseType never returns, so every other extension ends here with an exception.
    RefuseType(extension, QStringLiteral("OOExcel"));
}

THucreOzellikClass::THucreOzellikClass()
    : Font(QStringLiteral("Tahoma"), 10)
{
}

// Dollar signs and case are ignored, so "$b$12" gives column 2, row 12. Letters count in base 26
// from 1, so "AA3" gives column 27. At least one letter and one following character are needed,
// and a column above 100000 or a row below 1 is refused.
bool ParseCellName(const QString &name, qint32 &sutun, qint32 &satir)
{
    const QString text = name.trimmed().toUpper().remove(QLatin1Char('$'));
    int i = 0;
    qint64 column = 0;
    while (i < text.size() && text[i] >= u'A' && text[i] <= u'Z' && column <= 100000)
        column = column * 26 + (text[i++].unicode() - u'A' + 1);
    if (i == 0 || i == text.size())
        return false;
    bool ok = false;
    const qint32 row = text.mid(i).toInt(&ok);
    if (!ok || row < 1 || column > 100000)
        return false;
    sutun = qint32(column);
    satir = row;
    return true;
}

TOyExcel::TOyExcel(QObject *parent)
    : QObject(parent)
{
}

TOyExcel::~TOyExcel()
{
    try {
        SetActive(false);
    } catch (...) {
        // Closing unsaved cannot fail in a way the caller could still act on.
    }
}

void TOyExcel::SetActive(bool value)
{
    // Setting the current state again does nothing.
    if (value == FActive)
        return;
    if (value)
        Connect();
    else
        Disconnect();
}

void TOyExcel::Connect()
{
    try {
        // Any standard exception from the backend is turned into EOyExcelError. FActive becomes
        // true only after a backend was obtained.
        FBackend = FExcelTuru == OOExcel ? OpenCalcBackend(FDosyaAdi, FSayfaNo) : OpenXlsBackend(FDosyaAdi, FSayfaNo);
    } catch (const EOyExcelError &) {
        FBackend.reset();
        FActive = false;
        throw;
    } catch (const std::exception &error) {
        FBackend.reset();
        FActive = false;
        throw EOyExcelError(QString::fromUtf8(error.what()));
    }
    FActive = true;
}

void TOyExcel::Disconnect()
{
    FActive = false;
    FBackend.reset();
}

void TOyExcel::OpenFile(const QString &FileName, const QString &DataPassword, qint32 PageNumber, QObject *AOyGenel,
                        TExcelTuru ExcelType)
{
    // Closes any open workbook first, then stores the settings that Connect reads, so the new
    // workbook opens with them.
    SetActive(false);
    FDosyaAdi = FileName;
    FSayfaNo = PageNumber;
    OyGenel = AOyGenel;
    FExcelTuru = ExcelType;
    FVeriSifre = DataPassword;
    SetActive(true);
}

bool TOyExcel::IsActive() const
{
    // Throws rather than returning false when inactive, so its result is either true or an
    // exception.
    if (!FActive)
        throw EOyExcelError(kNotActive);
    return true;
}

void TOyExcel::CheckReadable() const
{
    if (!FActive || !FBackend)
        throw EOyExcelError(kNotConnected);
}

TOyExcelBackend &TOyExcel::Backend() const
{
    CheckReadable();
    return *FBackend;
}

QString TOyExcel::Encipher(const QString &value) const
{
    // A password of only blanks leaves text unciphered, both here and in Decipher.
    if (FVeriSifre.trimmed().isEmpty())
        return value;
    return TOyGenelCmp::MadSifrele(value, FVeriSifre);
}

QString TOyExcel::Decipher(const QString &value) const
{
    if (FVeriSifre.trimmed().isEmpty())
        return value;
    return TOyGenelCmp::MadSifreCoz(value, FVeriSifre);
}

QString TOyExcel::GetStrValue(qint32 Sutun, qint32 Satir)
{
    return Decipher(Backend().CellText(Sutun, Satir));
}

qint32 TOyExcel::GetIntValue(qint32 Sutun, qint32 Satir)
{
    // Takes the leading digits, passing over decimal separators, and stops at the first other
    // character. With no digits the result is 0.
    const QString text = GetStrValue(Sutun, Satir);
    const QChar separator = TStr::DecimalSeparator();
    QString digits;
    for (const QChar c : text) {
        if (c == separator)
            continue;
        if (c < u'0' || c > u'9')
            break;
        digits += c;
    }
    bool ok = false;
    const qint32 value = digits.toInt(&ok);
    return ok ? value : 0;
}

double TOyExcel::GetExtValue(qint32 Sutun, qint32 Satir)
{
    const QString text = GetStrValue(Sutun, Satir);
    const QChar separator = TStr::DecimalSeparator();
    QString number;
    // Keeps every digit and minus sign and turns each decimal separator into a point. Example with
    // a comma separator: "1.234,5" becomes "1234.5". Unparsable text gives 0.
    for (const QChar c : text) {
        if (c == separator)
            number += QLatin1Char('.');
        else if (c == u'-' || (c >= u'0' && c <= u'9'))
            number += c;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0;
}

qint32 TOyExcel::UsedRows()
{
    return Backend().UsedRows();
}

qint32 TOyExcel::UsedColums()
{
    return Backend().UsedColumns();
}

void TOyExcel::SetDeger2(qint32 Sutun, qint32 Satir, const QString &Value)
{
    Backend().SetText(Sutun, Satir, Encipher(Value));
}

void TOyExcel::SetDeger3(qint32 Sutun, qint32 Satir, const QString &Value)
{
    Backend().SetText(Sutun, Satir, Value);
}

void TOyExcel::SetValueEncrypt(qint32 Sutun, qint32 Satir, const QString &Value)
{
    SetDeger2(Sutun, Satir, Value);
}

void TOyExcel::SetDegerExt(qint32 Sutun, qint32 Satir, double Value, const QString &DisplayFormat)
{
    TOyExcelBackend &backend = Backend();
    backend.SetNumber(Sutun, Satir, Value);
    // Without a display format the number kind's "0.00" is used.
    backend.SetNumberFormat(Sutun, Satir, DisplayFormat.isEmpty() ? FormatCode(hfSayi) : DisplayFormat);
}

bool TOyExcel::AskSetValue(qint32 Sutun, qint32 Satir, THucreOzellikRec &style, QString &value)
{
    // Checks the connection first, so the handler is never called while closed. The handler may
    // change the style and the value, or clear the flag to skip the cell.
    CheckReadable();
    bool yazilsin = true;
    if (FOnSetValue)
        FOnSetValue(Sutun, Satir, style, value, yazilsin);
    return yazilsin;
}

void TOyExcel::SetValue(qint32 Sutun, qint32 Satir, const QString &Value)
{
    // Starts from the object's current cell style, so a handler can adjust it. This overload
    // writes the value without the cipher, after styling the cell.
    THucreOzellikRec style;
    AssignHucreOzellikleri(style);
    QString value = Value;
    if (!AskSetValue(Sutun, Satir, style, value))
        return;
    SetHucreOzellikleri(Sutun, Satir, style);
    SetDeger3(Sutun, Satir, value);
}

void TOyExcel::SetValue(qint32 Sutun, qint32 Satir, const QString &Value, const THucreOzellikRec &AHucreOzellik)
{
    THucreOzellikRec style = AHucreOzellik;
    QString value = Value;
    if (!AskSetValue(Sutun, Satir, style, value))
        return;
    // This overload writes the value through the cipher before styling the cell.
    SetValueEncrypt(Sutun, Satir, value);
    SetHucreOzellikleri(Sutun, Satir, style);
}

void TOyExcel::SetDeger(qint32 Sutun, qint32 Satir, const QString &Deger, THucreFormati HucreFormati,
                        qint32 FontSize, const QString &FontName, qint32 FontColor, qint32 Backcolor,
                        THucreHiza HucreHiza, qint32 FontBold, qint32 FontItalic, qint32 FontUnderline)
{
    SetDeger2(Sutun, Satir, Deger);
    // Sentinels leave a setting untouched: hfNone, a negative size, an empty name, a colour of 0
    // or less, hhNone, and -1 for the font flags. For those flags 1 sets the style and any other
    // value from 0 up clears it.
    if (HucreFormati != hfNone)
        SetHucreFormati(Sutun, Satir, HucreFormati);
    if (FontSize >= 0)
        SetFontSize(Sutun, Satir, FontSize);
    if (!FontName.isEmpty())
        SetFontName(Sutun, Satir, FontName);
    if (FontColor > 0)
        SetFontColor(Sutun, Satir, FontColor);
    if (Backcolor > 0)
        SetBackColor(Sutun, Satir, Backcolor);
    if (HucreHiza != hhNone)
        SetHucreHiza(Sutun, Satir, HucreHiza);
    if (FontBold >= 0)
        SetFontBold(Sutun, Satir, FontBold == 1);
    if (FontItalic >= 0)
        SetFontItalic(Sutun, Satir, FontItalic == 1);
    if (FontUnderline >= 0)
        SetFontUnderline(Sutun, Satir, FontUnderline == 1);
}

void TOyExcel::SetHucreFormati(qint32 Sutun, qint32 Satir, THucreFormati Value)
{
    Backend().SetNumberFormat(Sutun, Satir, FormatCode(Value));
}

void TOyExcel::SetHucreHiza(qint32 Sutun, qint32 Satir, THucreHiza Value)
{
    Backend().SetAlignment(Sutun, Satir, Value);
}

void TOyExcel::SetFontName(qint32 Sutun, qint32 Satir, const QString &Value)
{
    Backend().SetFontName(Sutun, Satir, Value);
}

void TOyExcel::SetFontSize(qint32 Sutun, qint32 Satir, qint32 Value)
{
    Backend().SetFontSize(Sutun, Satir, Value);
}

// System colours (clWindow) come through the object form: they are resolved here so
// that the kinds see plain $00BBGGRR.
void TOyExcel::SetFontColor(qint32 Sutun, qint32 Satir, qint32 Value)
{
    Backend().SetFontColor(Sutun, Satir, platform::FamilyColorToRGB(Value));
}

void TOyExcel::SetBackColor(qint32 Sutun, qint32 Satir, qint32 Value)
{
    Backend().SetBackColor(Sutun, Satir, platform::FamilyColorToRGB(Value));
}

void TOyExcel::SetFontBold(qint32 Sutun, qint32 Satir, bool Value)
{
    Backend().SetBold(Sutun, Satir, Value);
}

void TOyExcel::SetFontItalic(qint32 Sutun, qint32 Satir, bool Value)
{
    Backend().SetItalic(Sutun, Satir, Value);
}

void TOyExcel::SetFontUnderline(qint32 Sutun, qint32 Satir, bool Value)
{
    Backend().SetUnderline(Sutun, Satir, Value);
}

void TOyExcel::SetHucreOzellikleri(qint32 Sutun, qint32 Satir, const THucreOzellikRec &Value)
{
    // Format, size, name, colours and alignment are applied only when set. Bold, italic and
    // underline are applied every time from the style bits.
    if (Value.Format != hfNone)
        SetHucreFormati(Sutun, Satir, Value.Format);
    if (Value.Font.Size >= 0)
        SetFontSize(Sutun, Satir, Value.Font.Size);
    if (!Value.Font.Name.isEmpty())
        SetFontName(Sutun, Satir, Value.Font.Name);
    if (Value.Font.Color > 0)
        SetFontColor(Sutun, Satir, Value.Font.Color);
    if (Value.Font.BackColor > 0)
        SetBackColor(Sutun, Satir, Value.Font.BackColor);
    if (Value.Hiza != hhNone)
        SetHucreHiza(Sutun, Satir, Value.Hiza);
    SetFontBold(Sutun, Satir, Value.Font.Style & fsBold);
    SetFontItalic(Sutun, Satir, Value.Font.Style & fsItalic);
    SetFontUnderline(Sutun, Satir, Value.Font.Style & fsUnderline);
}

void TOyExcel::SetHucreOzellikleri(qint32 Sutun, qint32 Satir, const THucreOzellikClass &Value)
{
    // Unlike the record overload, every property is written, with no sentinel checks.
    SetHucreFormati(Sutun, Satir, Value.HucreFormati);
    SetFontSize(Sutun, Satir, Value.Font.pointSize());
    SetFontName(Sutun, Satir, Value.Font.family());
    SetBackColor(Sutun, Satir, Value.Color);
    SetFontColor(Sutun, Satir, Value.FontColor);
    SetHucreHiza(Sutun, Satir, Value.HucreHiza);
    SetFontBold(Sutun, Satir, Value.Font.bold());
    SetFontItalic(Sutun, Satir, Value.Font.italic());
    SetFontUnderline(Sutun, Satir, Value.Font.underline());
}

void TOyExcel::AssignHucreOzellikleri(THucreOzellikRec &Target) const
{
    Target = RecordOf(FHucreOzellik);
}

void TOyExcel::AssignHucreOzellikleri(const THucreOzellikClass &Source, THucreOzellikClass &Target)
{
    Target = Source;
}

void TOyExcel::AssignHucreOzellikleri(const THucreOzellikRec &Source, THucreOzellikClass &Target)
{
    Target.HucreFormati = Source.Format;
    Target.HucreHiza = Source.Hiza;
    Target.Color = Source.Font.BackColor;
    Target.FontColor = Source.Font.Color;
    Target.Font.setFamily(Source.Font.Name);
    // A size of 0 or less keeps the target's current point size.
    if (Source.Font.Size > 0)
        Target.Font.setPointSize(Source.Font.Size);
    Target.Font.setBold(Source.Font.Style & fsBold);
    Target.Font.setItalic(Source.Font.Style & fsItalic);
    Target.Font.setUnderline(Source.Font.Style & fsUnderline);
    Target.Font.setStrikeOut(Source.Font.Style & fsStrikeOut);
}

void TOyExcel::SetColumsWidth(qint32 Sutun, qint32 Boyut)
{
    Backend().SetColumnWidth(Sutun, Boyut);
}

void TOyExcel::SetRowsHeight(qint32 Satir, qint32 Boyut)
{
    Backend().SetRowHeight(Satir, Boyut);
}

void TOyExcel::SetColumsAutoWidth(qint32 Sutun)
{
    Backend().AutoFitColumn(Sutun);
}

void TOyExcel::SetAutoWidth()
{
    TOyExcelBackend &backend = Backend();
    const qint32 columns = backend.UsedColumns();
    // Columns count from 1, up to the backend's used column count.
    for (qint32 c = 1; c <= columns; ++c)
        backend.AutoFitColumn(c);
}

void TOyExcel::SelectRows(const QString &IlkSatir, const QString &Sonsatir)
{
    Backend().SelectRows(RowNumber(IlkSatir), RowNumber(Sonsatir));
}

void TOyExcel::SatirGruplandir(const QString &IlkSatir, const QString &Sonsatir)
{
    Backend().GroupRows(RowNumber(IlkSatir), RowNumber(Sonsatir));
}

void TOyExcel::SetHucreBirlestir(const QString &IlkHucre, const QString &SonHucre)
{
    TOyExcelBackend &backend = Backend();
    qint32 c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!ParseCellName(IlkHucre, c1, r1) || !ParseCellName(SonHucre, c2, r2))
        throw EOyExcelError(QStringLiteral("Geçersiz hücre aralığı: \"%1:%2\"").arg(IlkHucre, SonHucre));
    // The corners are ordered first, so "C5" and "A1" merge the same block as "A1" and "C5".
    backend.Merge(qMin(c1, c2), qMin(r1, r2), qMax(c1, c2), qMax(r1, r2));
}

void TOyExcel::SayfaSec(const QString &SayfaAdi)
{
    Backend().SelectSheet(SayfaAdi);
}

void TOyExcel::AddSheet(const QString &SheetName)
{
    Backend().AddSheet(SheetName);
}

void TOyExcel::DeleteSheet(qint32 SheetIndex)
{
    Backend().DeleteSheet(SheetIndex);
}

// Disconnects before rethrowing, so a failed save leaves the object inactive with no workbook.
void TOyExcel::FailSave(const std::exception &error)
{
    const QString message = QString::fromUtf8(error.what());
    Disconnect();
    throw EOyExcelError(message);
}

void TOyExcel::Save()
{
    TOyExcelBackend &backend = Backend();
    try {
        backend.Save();
    } catch (const std::exception &error) {
        FailSave(error);
    }
}

void TOyExcel::SaveAs(const QString &DosyaAdi)
{
    TOyExcelBackend &backend = Backend();
    // A name of the wrong type is refused before anything is written: the workbook
    // stays open.
    if (FExcelTuru == MSExcel)
        CheckXlsFileName(DosyaAdi);
    else
        CalcFilterOf(DosyaAdi);
    try {
        backend.SaveAs(DosyaAdi);
    } catch (const std::exception &error) {
        FailSave(error);
    }
    // The new name is kept only after the save succeeded.
    FDosyaAdi = DosyaAdi;
}

qint64 TOyExcel::OfficeProcessId()
{
    return CalcOfficeProcessId();
}

QString TOyExcel::CalcUrl(const QString &fileName)
{
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes. Text that already holds a file URL passes through; anything else
    // is made absolute and cleaned, then percent-encoded as a file URL.
    if (name.contains(QLatin1String("file:///")))
        return name;
    return QUrl::fromLocalFile(QDir::cleanPath(QDir(name).absolutePath())).toString(QUrl::FullyEncoded);
}

qint32 TOyExcel::CalcColor(qint32 color)
{
    // Swaps the first and third bytes of the low 24 bits and drops the top byte, e.g. 0x123456
    // becomes 0x563412.
    const quint32 c = quint32(color) & 0xFFFFFFu;
    return qint32(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}
