// The grid's exports: the tab-separated text a spreadsheet opens, XML, HTML and the
// HTML of a mail body, over the visible columns of every record of the dataset.

#include "OYRXDBGrid.h"

#include "ExportFiles.h"
#include "FamilyColor.h"
#include "GridWorkbookWriter.h"
#include "HelperOyException.h"
#include "HelperOyUtils.h"
#include "OYProgress.h"
#include "OyGenelU.h"
#include "Process.h"
#include "SerialDate.h"
#include "StatusBarPanels.h"
#include "SystemMessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringEncoder>

using namespace platform;

namespace {

// Joins the lines of every exported text file, and each line, including the last, ends with this
// pair.
const QString kCrLf = QStringLiteral("\r\n");
// Highest number tried for a free "Temp<n>.txt" before the export gives up.
constexpr int kMaxTextFileNumber = 999;

// Without an OyGenel1 the text comes back unchanged, so exports still work with no translator
// attached.
QString Translated(const TOYRXDBGrid &grid, const QString &text)
{
    return grid.OyGenel1() ? grid.OyGenel1()->_(text) : text;
}

// Keeps the grid's column order, index 0 upwards, and leaves hidden columns out. Every export
// takes its header and its cells from this one list, so they always line up.
QList<TColumn *> VisibleColumns(TOYRXDBGrid &grid)
{
    QList<TColumn *> out;
    for (int i = 0; i < grid.Columns().Count(); ++i)
        if (grid.Columns().Items(i)->Visible())
            out << grid.Columns().Items(i);
    return out;
}

// A column with an empty title caption is headed by its field name instead.
QString Caption(const TColumn *column)
{
    return column->Title().Caption.isEmpty() ? column->FieldName() : column->Title().Caption;
}

// Only a TSQLTimeStampField whose field name does not contain "OZELALANTANIM_" is answered; any
// other field gives nullptr. A non-null answer means the text export gives the field two columns,
// one for the date and one for the time.
TSQLTimeStampField *SplitTimeStamp(TField *field)
{
    auto *stamp = qobject_cast<TSQLTimeStampField *>(field);
    return stamp && !stamp->FieldName().contains(QLatin1String("OZELALANTANIM_")) ? stamp : nullptr;
}

// Only these four character types count, so a leading zero on a number field is never quoted by
// the text export.
bool IsStringField(const TField *field)
{
    switch (field->DataType()) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar:
        return true;
    default:
        return false;
    }
}

/// The markup form of a cell: display text, a memo's or blob's full text, TABs as blanks.
QString MarkupText(const TColumn *column)
{
    // A column with no field gives an empty cell rather than failing.
    const TField *field = column->Field();
    if (!field)
        return QString();
    // A blob or memo would show only a placeholder as display text, so its full string is taken
    // instead. Tabs become blanks so that no cell can split into two cells of the tab-separated
    // text.
    QString text = field->IsBlob() ? field->AsString() : field->DisplayText();
    return text.replace(QLatin1Char('\t'), QLatin1Char(' '));
}

/// The text form: a split timestamp gives its date and time as two cells.
QString PlainText(const TColumn *column)
{
    // A column with no field gives one empty cell.
    TField *field = column->Field();
    if (!field)
        return QString();
    if (SplitTimeStamp(field)) {
        const double value = field->AsDateTime();
        // A value of zero, a negative value or NaN gives a lone TAB, which is two empty cells.
        // This keeps the record in step with the two header cells the column has.
        if (!(value > 0))
            return QStringLiteral("\t");
        const QDateTime dt = SerialDate::ToDateTime(value);
        // The default QLocale formats both parts, so the order of day, month and year follows the
        // user's settings.
        const QLocale locale;
        return locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char('\t')
               + locale.toString(dt.time(), QLocale::ShortFormat);
    }
    return MarkupText(column);
}

/// &, < and > of a cell text as entities, so that the text cannot end a tag or start one.
QString EscapedMarkup(QString text)
{
    // The ampersand has to be replaced first; otherwise the "&" inside the "&lt;" and "&gt;" added
    // here would become "&amp;" a second time.
    return text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

/// The progress of one export on the grid's status bar: the bar goes and the first panel
/// shows again when the export ends, however it ends.
class ExportProgress
{
public:
    // CreateExportProgress gives null when the grid has no status bar. Every later step then
    // checks for the null bar and does nothing.
    ExportProgress(TOYRXDBGrid &grid, const QString &text)
        : m_statusBar(grid.StatusBar()), m_bar(grid.CreateExportProgress(text))
    {
    }
    ~ExportProgress()
    {
        // The QPointer is null if the bar has already been destroyed with its parent, and deleting
        // null does nothing.
        delete m_bar.data();
        if (m_statusBar)
            m_statusBar->RefreshFirstPanel();
    }
    ExportProgress(const ExportProgress &) = delete;
    ExportProgress &operator=(const ExportProgress &) = delete;

    /// One record more; the bar is painted meanwhile (input waits until the export ends).
    void Step()
    {
        if (!m_bar)
            return;
        // The position goes up by one for each record, towards the maximum that
        // CreateExportProgress read from the record-count panel.
        m_bar->SetPosition(m_bar->Position() + 1);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    // Both are QPointers, so the destructor never touches a status bar or progress bar that has
    // already been destroyed.
    QPointer<TStatusBar> m_statusBar;
    QPointer<TOYProgress> m_bar;
};

/// Takes the dataset's AfterScroll handler and controls for the loop and puts them back
/// however it ends; after a finished loop the handler runs once. The mouse shows the
/// busy cursor meanwhile (an export of many records takes seconds).
class RecordLoop
{
public:
    // The handler is stored before it is cleared, so Restore can put the same one back. With it
    // cleared, the First and Next calls of the loop run no AfterScroll code, and DisableControls
    // stops bound controls from repainting on each record.
    explicit RecordLoop(TDataSet *dataSet, ExportProgress *progress = nullptr)
        : m_dataSet(dataSet), m_afterScroll(dataSet->AfterScroll()), m_progress(progress),
          m_busyCursor(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_busyCursor)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_dataSet->SetAfterScroll(nullptr);
        m_dataSet->DisableControls();
    }
    ~RecordLoop() { Restore(); }
    RecordLoop(const RecordLoop &) = delete;
    RecordLoop &operator=(const RecordLoop &) = delete;

    // Calls write once for each record, from First up to Eof; an empty dataset calls it zero
    // times. The progress bar steps after each Next. If write throws, Finish is skipped, and the
    // destructor only restores the dataset without calling the handler.
    template <typename WriteRecord> void Run(WriteRecord &&write)
    {
        m_dataSet->First();
        while (!m_dataSet->Eof()) {
            write();
            m_dataSet->Next();
            if (m_progress)
                m_progress->Step();
        }
        Finish();
    }
    /// For a loop the caller drives itself.
    void Finish()
    {
        // Restore runs before the handler, so the handler sees the controls enabled and itself
        // already set back as AfterScroll.
        Restore();
        if (m_afterScroll)
            m_afterScroll(m_dataSet);
    }

private:
    void Restore()
    {
        // The guard makes a second call do nothing. This matters because the destructor still
        // calls Restore after Finish has already run it.
        if (m_restored)
            return;
        m_restored = true;
        m_dataSet->EnableControls();
        m_dataSet->SetAfterScroll(m_afterScroll);
        if (m_busyCursor)
            QGuiApplication::restoreOverrideCursor();
    }

    TDataSet *m_dataSet;
    TDataSet::TDataSetNotifyEvent m_afterScroll;
    ExportProgress *m_progress;
    bool m_busyCursor;
    bool m_restored = false;
};

QByteArray Utf8WithBom(const QStringList &lines)
{
    // The three bytes are the UTF-8 byte-order mark. For example, the lines {"a","b"} become the
    // mark, then "a\r\nb\r\n".
    return QByteArray("\xEF\xBB\xBF") + (lines.join(kCrLf) + kCrLf).toUtf8();
}

QByteArray Utf16LeWithBom(const QStringList &lines)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    // This is the UTF-16 little-endian mark, followed by the same CRLF-ended text as the UTF-8
    // form. The text export is written this way.
    return QByteArray("\xFF\xFE") + QByteArray(encoder.encode(lines.join(kCrLf) + kCrLf));
}

void EnsureFolder(const QString &baseName)
{
    // Only the folder part of the path is created, with every missing parent along the way; the
    // file itself is written later.
    QDir().mkpath(QFileInfo(baseName).absolutePath());
}

/// Writes the lines as UTF-8 with a byte-order mark, its folder made first; answers the name.
QString WriteUtf8Export(const QString &fileName, const QStringList &lines, TOyGenelCmp *genel)
{
    EnsureFolder(fileName);
    WriteExportFile(fileName, Utf8WithBom(lines), genel);
    return fileName;
}

/// The Windows language number LibreOffice's text filter takes for the user's locale.
int LocaleLcid()
{
    // The order of the table matters because the first match wins. The British English entry must
    // come before the English entry for any territory, or British users would get the general
    // English number.
    struct Entry { QLocale::Language language; QLocale::Territory territory; int lcid; };
    static const Entry table[] = {
        {QLocale::Turkish, QLocale::AnyTerritory, 1055},     {QLocale::English, QLocale::UnitedKingdom, 2057},
        {QLocale::English, QLocale::AnyTerritory, 1033},     {QLocale::German, QLocale::AnyTerritory, 1031},
        {QLocale::French, QLocale::AnyTerritory, 1036},      {QLocale::Russian, QLocale::AnyTerritory, 1049},
        {QLocale::Azerbaijani, QLocale::AnyTerritory, 1068}, {QLocale::Arabic, QLocale::AnyTerritory, 1025},
    };
    const QLocale locale;
    for (const Entry &e : table)
        if (e.language == locale.language() && (e.territory == QLocale::AnyTerritory || e.territory == locale.territory()))
            return e.lcid;
    // Any locale not in the table falls back to the same number as the English entry for any
    // territory.
    return 1033;
}

} // namespace

QString TOYRXDBGrid::ExportCheckText()
{
    return QStringLiteral("OYKONTRL");
}

QString TOYRXDBGrid::ExportCipherMarker()
{
    return QStringLiteral("OYSIFRELI!");
}

TStatusBar *TOYRXDBGrid::StatusBar() const
{
    return static_cast<TStatusBar *>(m_statusBar.data());
}

void TOYRXDBGrid::SetStatusBar(TStatusBar *v)
{
    m_statusBar = v;
}

TOYProgress *TOYRXDBGrid::CreateExportProgress(const QString &Text)
{
    TStatusBar *bar = StatusBar();
    if (!bar)
        return nullptr;
    auto *progress = new TOYProgress(bar);
    progress->setObjectName(QStringLiteral("ExportProgress"));
    // The bar starts 230 pixels from the left and 2 pixels from the top. Its size is the status
    // bar's size less 232 in width and less 2 in height, and is never below zero.
    progress->setGeometry(230, 2, qMax(0, bar->width() - 232), qMax(0, bar->height() - 2));
    bool number = false;
    // Panel 1 holds the record count as text. For example, " 150 " gives a maximum of 150, while a
    // missing panel or non-numeric text gives 0.
    const TStatusPanel *count = bar->Panels().Items(1);
    const int max = count ? count->Text().trimmed().toInt(&number) : 0;
    progress->SetMax(number ? max : 0);
    progress->SetForeColor(FamilyColorToQColor(0xFF0000));
    progress->SetPosition(0);
    progress->SetStatement(Text);
    progress->show();
    progress->raise();
    return progress;
}

bool TOYRXDBGrid::ExportReady() const
{
    // Every export checks this first and gives an empty result, or does nothing, when there is no
    // data source or the dataset is missing or closed.
    return DataSource() && DataSet() && DataSet()->Active();
}

QStringList TOYRXDBGrid::TextExportLines(const QString &ExcelSifreStr)
{
    if (!ExportReady())
        return {};
    const QList<TColumn *> columns = VisibleColumns(*this);
    QStringList header;
    for (const TColumn *column : columns) {
        header << Caption(column);
        // A split timestamp gets a second header cell, which is the same caption with the
        // translated "Tarihi" replaced by the translated "Saati". If the caption does not contain
        // that word, both header cells show the same caption.
        if (TField *field = column->Field(); field && SplitTimeStamp(field)) {
            QString second = Caption(column);
            const QString date = Translated(*this, QStringLiteral("Tarihi"));
            if (const int at = second.indexOf(date); at >= 0 && !date.isEmpty())
                second.replace(at, date.size(), Translated(*this, QStringLiteral("Saati")));
            header << second;
        }
    }
    // With a key, each data cell and two extra header cells, the result of MadSifrele on
    // ExportCheckText and then ExportCipherMarker, go through MadSifrele with that key.
    const bool cipher = !ExcelSifreStr.isEmpty();
    if (cipher)
        header << TOyGenelCmp::MadSifrele(ExportCheckText(), ExcelSifreStr) << ExportCipherMarker();

    QStringList lines{header.join(QLatin1Char('\t'))};
    ExportProgress progress(*this, Translated(*this, QStringLiteral("Excel e Aktarılıyor... ")));
    RecordLoop loop(DataSet(), &progress);
    loop.Run([&] {
        QStringList cells;
        for (const TColumn *column : columns) {
            QString cell = PlainText(column);
            // A leading zero survives the spreadsheet as a formula of the quoted text.
            if (cell.startsWith(QLatin1Char('0')) && column->Field() && IsStringField(column->Field()))
                cell = QStringLiteral("=||") + cell + QStringLiteral("||");
            if (cipher)
                cell = TOyGenelCmp::MadSifrele(cell, ExcelSifreStr);
            cells << cell;
        }
        QString line = cells.join(QLatin1Char('\t'));
        // Any line break in a cell, CR LF, CR or LF, is one blank: the record stays one line.
        line.replace(kCrLf, QStringLiteral(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Every double quote from the data is removed first. Only then are the "||" markers turned
        // into quotes, so the sole quotes in the line are the ones added for leading zeros.
        line.remove(QLatin1Char('"'));
        line.replace(QStringLiteral("||"), QStringLiteral("\""));
        lines << line;
    });
    // The lira sign is written as "TL". The joined text is split again on every kind of line
    // break, so any break still inside a header caption also becomes a line boundary.
    const QString text = lines.join(kCrLf).replace(QStringLiteral("₺"), QStringLiteral("TL"));
    return text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

QString TOYRXDBGrid::WriteTextExport(const QString &DosyaAdi, const QString &ExcelSifreStr)
{
    if (!ExportReady())
        return QString();
    // All records are encoded before a file name is looked for, so the loop runs even when no free
    // name is found afterwards.
    const QByteArray bytes = Utf16LeWithBom(TextExportLines(ExcelSifreStr));
    const QString fileName = FreeNumberedExportFile(DosyaAdi, QStringLiteral(".txt"), kMaxTextFileNumber, OyGenel1());
    if (!fileName.isEmpty()) {
        WriteExportFile(fileName, bytes, OyGenel1());
        return fileName;
    }
    // The message gives the whole range that was tried. For example, a base name of "Temp" gives
    // "Temp1.txt - Temp999.txt".
    throw EOyException(Translated(*this, QStringLiteral("Yazılabilir dosya adı bulunamadı: "))
                           + QStringLiteral("%1%2.txt - %1%3.txt").arg(DosyaAdi).arg(1).arg(kMaxTextFileNumber),
                       0);
}

bool TOYRXDBGrid::OpenExport(const QString &FileName, const QString &Program, const QString &Params)
{
    // A handler that has been set takes over the whole opening step, and its answer is returned as
    // it is.
    if (m_onExportOpen)
        return m_onExportOpen(FileName, Program, Params);
    // The clerk hears of a file that was written but cannot be shown: no program for its
    // kind, or the program failing to start, would else leave nothing on the screen.
    const QPointer<TOYRXDBGrid> grid(this);
    const auto notOpened = [grid, FileName](const QString &why) {
        if (grid)
            grid->ExportNotOpened(FileName, why);
    };
    if (!Program.isEmpty()) {
        // An explicit program, such as soffice from ExcelAktar, comes first; the file name reaches
        // it only through Params.
        const bool started = TUtils::ShellExecEx(Program, Params, QStringLiteral("open"));
        if (!started)
            notOpened(QStringLiteral("%1 could not be started").arg(Program));
        return started;
    }
    // The desktop's opener says by its exit code whether a program took the file.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // The opener is started under watch with the file as its only argument. Whatever StartWatched
    // answers is the result, and a failed opener is reported through notOpened.
    if (!opener.isEmpty())
        return platform::StartWatched(opener, {FileName}, this, notOpened);
    // This is the last resort when there is no xdg-open: OyGenel1's ShellExec if the grid has one,
    // otherwise the shell "open" verb on the file itself.
    const bool opened =
        OyGenel1() ? OyGenel1()->ShellExec(FileName) : TUtils::ShellExecEx(FileName, QString(), QStringLiteral("open"));
    if (!opened)
        notOpened(QStringLiteral("no opener for the file"));
    return opened;
}

void TOYRXDBGrid::ExportNotOpened(const QString &FileName, const QString &why)
{
    // The reason goes only to the log; the clerk's message names just the file, with the
    // platform's path separators.
    qWarning("Export not opened: %s: %s", qPrintable(FileName), qPrintable(why));
    const QString text = QStringLiteral("Dosya yazıldı ancak açılamadı:\n%1\n\n"
                                        "Bu türde bir dosyayı açacak program bulunamadı ya da başlatılamadı.");
    // With OyGenel1 the template is translated before the file name is filled in, so the
    // translated text must keep its %1.
    if (TOyGenelCmp *genel = OyGenel1())
        genel->MesajBilgi(genel->_(text).arg(QDir::toNativeSeparators(FileName)));
    else
        SystemMessageBox(text.arg(QDir::toNativeSeparators(FileName)), QStringLiteral("Bilgi"), MbOk | MbIconInformation);
}

void TOYRXDBGrid::ExcelAktar(const QString &DosyaAdi, double MMSize, quint16 DosyaDurum, const QString &ExcelSifreStr)
{
    Q_UNUSED(MMSize);
    // Only a DosyaDurum of 1 or 3 takes the tab-separated text path; any other value writes the
    // workbook and opens it with the desktop's opener.
    if (DosyaDurum != 1 && DosyaDurum != 3) {
        const QString fileName = WriteWorkbookExport(DosyaAdi);
        if (!fileName.isEmpty())
            OpenExport(fileName, QString(), QString());
        return;
    }
    const QString fileName = WriteTextExport(DosyaAdi, ExcelSifreStr);
    if (fileName.isEmpty())
        return;
    // Calc reads the tab-separated UTF-16 text with the user's locale for numbers and dates;
    // without it the desktop's opener takes the file.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        OpenExport(fileName, QString(), QString());
        return;
    }
    // The filter options end with the locale number from LocaleLcid, and the file name is quoted
    // so that paths with blanks stay one argument.
    const QString params = QStringLiteral("--calc \"--infilter=Text - txt - csv (StarCalc):9,34,65535,1,,%1\" \"%2\"")
                               .arg(LocaleLcid())
                               .arg(fileName);
    OpenExport(fileName, QStringLiteral("soffice"), params);
}

QString TOYRXDBGrid::WriteWorkbookExport(const QString &DosyaAdi)
{
    if (!ExportReady())
        return QString();
    const QList<TColumn *> columns = VisibleColumns(*this);
    QList<TGridWorkbookColumn> titles;
    for (const TColumn *column : columns) {
        // A numeric column gives its display format to GridWorkbookNumberFormat; every other
        // column has an empty format.
        const auto *number = qobject_cast<const TNumericField *>(column->Field());
        titles << TGridWorkbookColumn{Caption(column), number ? GridWorkbookNumberFormat(number->DisplayFormat()) : QString()};
    }
    EnsureFolder(DosyaAdi);
    // The workbook always gets the fixed name DosyaAdi + "0.XLS", and any earlier file of that
    // name is removed before writing.
    const QString fileName = DosyaAdi + QStringLiteral("0.XLS");
    QFile::remove(fileName);
    ExportProgress progress(*this, Translated(*this, QStringLiteral("Excel e Aktarılıyor... ")));
    // No progress is passed to the loop, because WriteGridWorkbook drives the records itself; the
    // callback steps the bar after each Next.
    RecordLoop loop(DataSet());
    bool first = true;
    // The callback is called once for each row. The first call moves to First and later calls move
    // to Next, and false at Eof ends the sheet, so an empty dataset writes only the titles.
    WriteGridWorkbook(fileName, titles, [&](QVariantList &row) {
        if (first) {
            DataSet()->First();
            first = false;
        } else {
            DataSet()->Next();
            progress.Step();
        }
        if (DataSet()->Eof())
            return false;
        for (const TColumn *column : columns) {
            const TField *field = column->Field();
            if (!field || field->IsNull())
                row << QVariant();
            else if (qobject_cast<const TNumericField *>(field))
                row << field->AsFloat();  // zero and negative values too
            else if (qobject_cast<const TDateTimeField *>(field))
                row << SerialDate::ToDateTime(field->AsDateTime());
            else
                row << (field->IsBlob() ? field->AsString() : field->DisplayText());
        }
        return true;
    });
    // The handler runs only once the whole workbook has been written. If WriteGridWorkbook throws,
    // this line is skipped and the destructor restores the dataset without running the handler.
    loop.Finish();
    return fileName;
}

QStringList TOYRXDBGrid::XMLExportLines()
{
    if (!ExportReady())
        return {};
    const QList<TColumn *> columns = VisibleColumns(*this);
    // Each record becomes a ROW element. Each visible column becomes a child element named after
    // its field, with its text inside a CDATA section.
    QStringList lines{QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"),
                      QStringLiteral("<ROWS>")};
    ExportProgress progress(*this, Translated(*this, QStringLiteral("XML e Aktarılıyor...")));
    RecordLoop loop(DataSet(), &progress);
    loop.Run([&] {
        lines << QStringLiteral("<ROW>");
        for (const TColumn *column : columns) {
            // "]]>" would end the section: it is split over two sections.
            const QString text = MarkupText(column).replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
            lines << QStringLiteral("<%1><![CDATA[%2]]></%1>").arg(column->FieldName(), text);
        }
        lines << QStringLiteral("</ROW>");
    });
    lines << QStringLiteral("</ROWS>");
    return lines;
}

void TOYRXDBGrid::ExportToXML(const QString &DosyaAdi)
{
    if (!ExportReady())
        return;
    // The file is named DosyaAdi + ".xml", is written as UTF-8 with a byte-order mark, and is then
    // opened with no explicit program.
    OpenExport(WriteUtf8Export(DosyaAdi + QStringLiteral(".xml"), XMLExportLines(), OyGenel1()), QString(), QString());
}

QStringList TOYRXDBGrid::HTMLExportLines()
{
    if (!ExportReady())
        return {};
    const QList<TColumn *> columns = VisibleColumns(*this);
    // Blanks become "&nbsp" in captions and cell texts, so the spaces in a cell are kept as they
    // are.
    const auto nbsp = [](QString text) { return text.replace(QLatin1Char(' '), QLatin1String("&nbsp")); };
    QStringList lines{
        QStringLiteral("<HTML>"),
        QStringLiteral("<STYLE TYPE=\"TEXT/CSS\"> TD {HEIGHT:12PX;FONT-FAMILY:TAHOMA;FONT-SIZE:12PX;BORDER-RIGHT:#000000 "
                       "1px Solid;BORDER-BOTTOM:#000000 1px Solid}  .ALIGNRIGHT {TEXT-ALIGN : RIGHT} .ALIGNCENTER "
                       "{TEXT-ALIGN:CENTER} </STYLE>"),
        QStringLiteral("<title>Rapor</title>"),
        QStringLiteral("<BODY>"),
        QStringLiteral("<TABLE BORDER= \"0\" CELLSPACING=\"0\" CELLPADDING=\"3\" style=\"BORDER-LEFT:#000000 1px "
                       "Solid;BORDER-TOP:#000000 1px Solid\">")};
    QString header = QStringLiteral("<TR style=\"BACKGROUND=silver; color:black\">");
    for (const TColumn *column : columns)
        header += QStringLiteral("<TD><strong>") + nbsp(EscapedMarkup(Caption(column))) + QStringLiteral("</strong></TD>");
    lines << header + QStringLiteral("</TR>");
    ExportProgress progress(*this, Translated(*this, QStringLiteral("HTML e Aktarılıyor...")));
    RecordLoop loop(DataSet(), &progress);
    loop.Run([&] {
        QString row = QStringLiteral("<TR>");
        for (const TColumn *column : columns) {
            const QString text = MarkupText(column);
            // Text that is empty or only whitespace gives a bare placeholder cell with no
            // alignment class.
            if (text.trimmed().isEmpty()) {
                row += QStringLiteral("<TD>&nbsp</TD>");
                continue;
            }
            // Masking drops the vertical flags, so for example AlignRight | AlignVCenter still
            // matches AlignRight.
            const Qt::Alignment align = column->Alignment() & Qt::AlignHorizontal_Mask;
            row += align == Qt::AlignRight    ? QStringLiteral("<TD class=ALIGNRIGHT>")
                   : align == Qt::AlignHCenter ? QStringLiteral("<TD class=ALIGNCENTER>")
                                               : QStringLiteral("<TD>");
            row += nbsp(EscapedMarkup(text)) + QStringLiteral("</TD>");
        }
        // Every double quote in the row is removed, both from the data and from the markup built
        // here.
        lines << row.remove(QLatin1Char('"')) + QStringLiteral("</TR>");
    });
    lines << QStringLiteral("</TABLE>") << QStringLiteral("</BODY> </HTML>");
    return lines;
}

void TOYRXDBGrid::HTMLAktar(const QString &DosyaAdi)
{
    if (!ExportReady())
        return;
    // The file is named DosyaAdi + ".html" and goes through the same UTF-8 writing and opening as
    // the XML export.
    OpenExport(WriteUtf8Export(DosyaAdi + QStringLiteral(".html"), HTMLExportLines(), OyGenel1()), QString(), QString());
}

QString TOYRXDBGrid::MailHTMLAktar()
{
    if (!ExportReady())
        return QString();
    const QList<TColumn *> columns = VisibleColumns(*this);
    // The style text ends with the closing quote and ">" of the tag, so it can follow either a
    // plain opening quote or a text-align rule. That is how the aligned cells below share it.
    const QString cellStyle = QStringLiteral("height:12px;font-family:Tahoma;font-size:12px;border-right:#000000 1px "
                                             "solid;border-bottom:#000000 1px solid\">");
    const QString plainCell = QStringLiteral("<td style=\"") + cellStyle;
    QStringList lines{QStringLiteral("<html>"), QStringLiteral("<title>Rapor</title>"), QStringLiteral("<body>"),
                      QStringLiteral("<table border= \"0\" cellspacing=\"0\" cellpadding=\"3\" "
                                     "style=\"border-left:#000000 1px solid;border-top:#000000 1px solid\">")};
    // Unlike HTMLExportLines, the mail form uses inline styles only, without a style block or
    // classes, and keeps both the quotes and the blanks of the text.
    QString header = QStringLiteral("<tr style=\"background: silver; color:black;font-weight: bold\">");
    for (const TColumn *column : columns)
        header += plainCell + EscapedMarkup(Caption(column)) + QStringLiteral("</td>");
    lines << header + QStringLiteral("</tr>");
    ExportProgress progress(*this, Translated(*this, QStringLiteral("HTML e Aktarılıyor...")));
    RecordLoop loop(DataSet(), &progress);
    loop.Run([&] {
        QString row = QStringLiteral("<tr>");
        for (const TColumn *column : columns) {
            const QString text = MarkupText(column);
            if (text.trimmed().isEmpty()) {
                row += plainCell + QStringLiteral(" </td>");
                continue;
            }
            const Qt::Alignment align = column->Alignment() & Qt::AlignHorizontal_Mask;
            row += align == Qt::AlignRight    ? QStringLiteral("<td style=\"text-align:right;") + cellStyle
                   : align == Qt::AlignHCenter ? QStringLiteral("<td style=\"text-align:center;") + cellStyle
                                               : plainCell;
            row += EscapedMarkup(text) + QStringLiteral(" </td>");
        }
        lines << row;
    });
    lines << QStringLiteral("</table></body> </html>");
    // The whole body is answered as one string with a CRLF after every line, including the last;
    // no file is written or opened.
    return lines.join(kCrLf) + kCrLf;
}
