#pragma once

// A workbook's link table with a few sheets and names, and the compiler and decoder
// working on it; the list separator pinned for a test's life.

#include "SheetModelTestSupport.h"
#include "TBIFFStream.h"
#include "TCFile.h"
#include "TPtgParser.h"
#include "TXLSFormulaParser.h"
#include "XLSLinkTable.h"
#include "XLSStrings.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace formulatest {

// Tokens of parsed expressions, built byte by byte.

/// A number token.
inline QByteArray Num(double value)
{
    QByteArray bytes(9, '\x1F');
    qToLittleEndian(value, bytes.data() + 1);
    return bytes;
}

/// An integer token.
inline QByteArray Int(quint16 value)
{
    return QByteArray("\x1E", 1) + char(value & 0xFF) + char(value >> 8);
}

/// A cell token: ptg, row, column, flags (0x80 row relative, 0x40 column relative).
inline QByteArray Cell(quint8 ptg, quint16 row, quint8 column, quint8 flags)
{
    return QByteArray(1, char(ptg)) + char(row & 0xFF) + char(row >> 8) + char(column) + char(flags);
}

/// An area token whose corners share their flags.
inline QByteArray Area(quint8 ptg, quint16 rowFrom, quint16 rowTo, quint8 columnFrom, quint8 columnTo,
                       quint8 flags = 0xC0)
{
    return QByteArray(1, char(ptg)) + char(rowFrom & 0xFF) + char(rowFrom >> 8) + char(rowTo & 0xFF)
           + char(rowTo >> 8) + char(columnFrom) + char(flags) + char(columnTo) + char(flags);
}

/// A call with a variable argument count, in value class.
inline QByteArray Func(quint8 argc, quint16 code)
{
    return QByteArray("\x42", 1) + char(argc) + char(code & 0xFF) + char(code >> 8);
}

/// Pins the library's list separator until the end of the scope.
class ScopedListSeparator
{
public:
    explicit ScopedListSeparator(char separator) : m_previous(XLSListSeparator()) { SetXLSListSeparator(separator); }
    ~ScopedListSeparator() { SetXLSListSeparator(m_previous); }
    ScopedListSeparator(const ScopedListSeparator &) = delete;
    ScopedListSeparator &operator=(const ScopedListSeparator &) = delete;

private:
    char m_previous;
};

/// The sheets "Sheet1", "Sheet2" and "My Sheet" and the defined names "Total" (on
/// Sheet1) and "Rates" (on Sheet2), with a compiler and a decoder of that workbook;
/// United States number formatting.
class FormulaWorkbook
{
public:
    explicit FormulaWorkbook(char listSeparator = ',')
        : m_separator(listSeparator)
    {
        for (const char *sheet : {"Sheet1", "Sheet2", "My Sheet"})
            linkTable.LocalDocument()->AddSheetName(QString::fromLatin1(sheet));
        TRangeRects total;
        total.AddRect(0, 9, 0, 0);
        linkTable.LocalDocument()->AddName(QStringLiteral("Total"), &total, binNoName, 0);
        TRangeRects rates;
        rates.AddRect(0, 4, 1, 2);
        linkTable.LocalDocument()->AddName(QStringLiteral("Rates"), &rates, binNoName, 1);
    }

    /// The formula compiled and decoded again as the formula of cell (row, column).
    QString RoundTrip(const QString &formula, quint16 row = 0, quint8 column = 0)
    {
        const QByteArray bytes = compiler.Parse(formula);
        EXPECT_EQ(decoder.Parse(0, row, column, 0, bytes), 0) << formula.toStdString();
        return decoder.Expression();
    }

    /// The text of bytes decoded as the formula of cell (row, column); "<error>"
    /// when the decoder does not accept them.
    QString Decode(const QByteArray &bytes, quint16 row = 0, quint8 column = 0, quint16 options = 0)
    {
        return decoder.Parse(0, row, column, options, bytes) == 0 ? decoder.Expression() : QStringLiteral("<error>");
    }

private:
    ScopedListSeparator m_separator;
    sheettest::ScopedRegionalSettings m_regional;

public:
    TXLSLinkTable linkTable;
    TXLSFormulaParser compiler{linkTable};
    TPtgParser decoder{linkTable};
};

// --- LibreOffice as the oracle ------------------------------------------------------

/// Converts files with LibreOffice Calc in one run, in the order given, so that a
/// file made by one step can be the source of a later one. The target's extension
/// picks the format: ".xls" (Excel 97) or ".fods" (flat OpenDocument). Answers false
/// and the reason when soffice is missing or a target was not made.
inline bool ConvertWithLibreOffice(const QString &workDir, const QList<std::pair<QString, QString>> &conversions,
                                   QString *why)
{
    const char *macro = R"PY(
import os, uno
from com.sun.star.beans import PropertyValue

FILTERS = {".xls": "MS Excel 97", ".fods": "OpenDocument Spreadsheet Flat XML"}

def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p

def convert(*args):
    desktop = XSCRIPTCONTEXT.getDesktop()
    with open(os.environ["FT_CONVERSIONS"], encoding="utf-8") as listing:
        for line in listing.read().splitlines():
            source, target = line.split("\t")
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0,
                                               (prop("Hidden", True),))
            doc.storeToURL(uno.systemPathToFileUrl(target),
                           (prop("FilterName", FILTERS[os.path.splitext(target)[1]]),))
            doc.close(True)
)PY";
    const QString profile = workDir + QStringLiteral("/profile");
    const QString scripts = profile + QStringLiteral("/user/Scripts/python");
    QString listing;
    for (const auto &[source, target] : conversions)
        listing += source + u'\t' + target + u'\n';
    const QString listingPath = workDir + QStringLiteral("/conversions.txt");
    if (!QDir().mkpath(scripts) || !cfiletest::WriteFileBytes(scripts + QStringLiteral("/ftconvert.py"), macro)
        || !cfiletest::WriteFileBytes(listingPath, listing.toUtf8())) {
        *why = QStringLiteral("can't write the macro");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FT_CONVERSIONS"), listingPath);
    if (!cfiletest::RunSoffice(profile, {QStringLiteral("vnd.sun.star.script:ftconvert.py$convert?language=Python&location=user")},
                               why, env))
        return false;
    for (const auto &conversion : conversions) {
        if (!QFileInfo::exists(conversion.second)) {
            *why = QStringLiteral("LibreOffice made no ") + conversion.second
                   + QStringLiteral(" (is libreoffice-script-provider-python installed?)");
            return false;
        }
    }
    return true;
}

/// A record of a workbook stream.
struct BiffRecord
{
    quint16 num = 0;
    QByteArray body;
};

/// The records of a file's "Workbook" stream, walked with the record stream.
inline std::vector<BiffRecord> ReadWorkbookRecords(const QString &path)
{
    TCFile file(cfCreateFromFile, path);
    auto *stream = static_cast<TCFileStream *>(file.Root()->FindItem("Workbook"));
    std::vector<BiffRecord> records;
    if (!stream)
        return records;
    TBIFFStream biff(stream);
    biff.Reset();
    while (biff.ReadBIFFRecord())
        records.push_back({quint16(biff.BIFFRecord().RecNum()), biff.BIFFRecord().Data().Data()});
    return records;
}

/// A compound file holding the records as its "Workbook" stream.
inline void WriteWorkbookRecords(const QString &path, const std::vector<BiffRecord> &records)
{
    TCFile file(cfCreateNew, path);
    TBIFFStream biff(file.Root()->AddNewStream("Workbook"));
    for (const BiffRecord &record : records) {
        biff.BIFFRecord().SetRecNum(record.num);
        biff.BIFFRecord().Data().SetData(record.body);
        biff.WriteBIFFRecord();
    }
    biff.WriteBIFFRecordFinal();
    file.Close();
}

/// Fills a link table from the globals of a workbook: sheet names, SUPBOOK,
/// EXTERNNAME, EXTERNSHEET and NAME records, as the reader will.
inline void FillLinkTable(const std::vector<BiffRecord> &records, TXLSLinkTable &linkTable)
{
    for (const BiffRecord &record : records) {
        switch (record.num) {
        case 0x0085: { // BOUNDSHEET: position (4), state, kind, name (1-byte count)
            const quint8 length = quint8(record.body[6]);
            linkTable.LocalDocument()->AddSheetName(BIFFCharsToWide(record.body.mid(8), record.body[7] & 1).left(length));
            break;
        }
        case 0x01AE:
            linkTable.AddSupbook(record.body);
            break;
        case 0x0023:
            linkTable.AddExternname(record.body);
            break;
        case 0x0017:
            linkTable.AddExternsheet(record.body);
            break;
        case 0x0018:
            linkTable.AddName(record.body);
            break;
        }
    }
}

/// A cell of a workbook: sheet, row, column (all 0-based).
using SheetCell = std::tuple<int, int, int>;

/// What LibreOffice wrote into a flat OpenDocument file: each cell's formula
/// attribute and content validation name, and each validation's attributes.
struct FodsContent
{
    std::map<SheetCell, QString> formulas;
    std::map<SheetCell, QString> validationNames;
    std::map<QString, std::map<QString, QString>> validations; // name -> attribute -> value
};

inline FodsContent ReadFods(const QString &path)
{
    const QString table = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
    FodsContent content;
    QXmlStreamReader xml(cfiletest::ReadFileBytes(path));
    int sheet = -1, row = 0, column = 0, rowRepeat = 1;
    QString validation;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("table-row") && xml.namespaceUri() == table)
            row += rowRepeat;
        if (!xml.isStartElement() || xml.namespaceUri() != table)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringView name = xml.name();
        if (name == QLatin1String("table")) {
            ++sheet;
            row = 0;
        } else if (name == QLatin1String("table-row")) {
            column = 0;
            const QString repeat = attributes.value(table, QStringLiteral("number-rows-repeated")).toString();
            rowRepeat = repeat.isEmpty() ? 1 : repeat.toInt();
        } else if (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell")) {
            const QString repeat = attributes.value(table, QStringLiteral("number-columns-repeated")).toString();
            const int count = repeat.isEmpty() ? 1 : repeat.toInt();
            const QString formula = attributes.value(table, QStringLiteral("formula")).toString();
            const QString validationName = attributes.value(table, QStringLiteral("content-validation-name")).toString();
            // An empty cell repeated over a whole sheet (a million rows, a thousand
            // columns) records nothing: walk the repeats only for a cell that has content.
            for (int r = 0; r < rowRepeat && (!formula.isEmpty() || !validationName.isEmpty()); ++r) {
                for (int c = 0; c < count; ++c) {
                    if (!formula.isEmpty())
                        content.formulas[{sheet, row + r, column + c}] = formula;
                    if (!validationName.isEmpty())
                        content.validationNames[{sheet, row + r, column + c}] = validationName;
                }
            }
            column += count;
        } else if (name == QLatin1String("content-validation")) {
            validation = attributes.value(table, QStringLiteral("name")).toString();
            for (const QXmlStreamAttribute &attribute : attributes)
                content.validations[validation][attribute.name().toString()] = attribute.value().toString();
        } else if (name == QLatin1String("help-message") || name == QLatin1String("error-message")) {
            const QString prefix = name.toString() + u'-';
            for (const QXmlStreamAttribute &attribute : attributes)
                content.validations[validation][prefix + attribute.name().toString()] = attribute.value().toString();
            content.validations[validation][prefix + QStringLiteral("text")] = xml.readElementText(
                QXmlStreamReader::IncludeChildElements);
        }
    }
    return content;
}

/// An exponent written without its leading zeros: programs differ only there
/// (1.5E+020, 1.5E+20).
inline QString WithPlainExponents(QString text)
{
    static const QRegularExpression exponent(QStringLiteral("(\\d)E([+-]?)0+(\\d)"));
    return text.replace(exponent, QStringLiteral("\\1E\\2\\3"));
}

/// OpenDocument formula text ("of:=SUM([.A1];[$Sheet2.B2])") in this library's
/// syntax ("SUM(A1,'Sheet2'!B2)") with the list separator given.
inline QString OdfFormulaText(const QString &odf, QChar listSeparator)
{
    QString text = odf;
    if (text.startsWith(QLatin1String("of:")))
        text.remove(0, 3);
    if (text.startsWith(u'='))
        text.remove(0, 1);
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            const qsizetype end = text.indexOf(u'"', i + 1);
            qsizetype close = end;
            while (close >= 0 && close + 1 < text.size() && text[close + 1] == u'"')
                close = text.indexOf(u'"', close + 2);
            result += text.mid(i, close - i + 1);
            i = close;
        } else if (c == u'[') {
            const qsizetype close = text.indexOf(u']', i);
            QString sheet;
            QStringList cells;
            for (QString part : text.mid(i + 1, close - i - 1).split(u':')) {
                const qsizetype dot = part.lastIndexOf(u'.');
                QString partSheet = part.left(dot).remove(u'$');
                if (partSheet.startsWith(u'\'') && partSheet.endsWith(u'\''))
                    partSheet = partSheet.mid(1, partSheet.size() - 2);
                if (sheet.isEmpty())
                    sheet = partSheet;
                cells << part.mid(dot + 1);
            }
            if (!sheet.isEmpty()) {
                // Calc shows a sheet name in apostrophes only when it needs them
                bool plain = !sheet.front().isDigit();
                for (const QChar ch : sheet)
                    plain = plain && (ch.isLetterOrNumber() || ch == u'_' || ch == u'.');
                plain = plain && !QRegularExpression(QStringLiteral("^[A-Za-z]{1,3}[0-9]+$")).match(sheet).hasMatch();
                result += plain ? sheet + u'!' : u'\'' + sheet + QStringLiteral("'!");
            }
            result += cells.join(u':');
            i = close;
        } else if (c == u';') {
            result += listSeparator;
        } else {
            result += c;
        }
    }
    result.replace(QStringLiteral("TRUE()"), QStringLiteral("TRUE")).replace(QStringLiteral("FALSE()"), QStringLiteral("FALSE"));
    return WithPlainExponents(result);
}

/// A flat OpenDocument spreadsheet: each sheet a name and rows of cells, each cell
/// the XML of its attributes (a formula, a value, a validation name).
inline QByteArray MakeFods(const QList<std::pair<QString, QList<QStringList>>> &sheets,
                           const QString &validationsXml = QString(), const QString &namedRangesXml = QString())
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\n"
        "<office:body><office:spreadsheet>\n");
    if (!validationsXml.isEmpty())
        xml += QStringLiteral("<table:content-validations>") + validationsXml + QStringLiteral("</table:content-validations>\n");
    for (const auto &[name, rows] : sheets) {
        xml += QStringLiteral("<table:table table:name=\"%1\">\n").arg(name.toHtmlEscaped());
        for (const QStringList &row : rows) {
            xml += QStringLiteral("<table:table-row>");
            for (const QString &cell : row)
                xml += QStringLiteral("<table:table-cell ") + cell + QStringLiteral("/>");
            xml += QStringLiteral("</table:table-row>\n");
        }
        xml += QStringLiteral("</table:table>\n");
    }
    if (!namedRangesXml.isEmpty())
        xml += QStringLiteral("<table:named-expressions>") + namedRangesXml + QStringLiteral("</table:named-expressions>\n");
    xml += QStringLiteral("</office:spreadsheet></office:body></office:document>\n");
    return xml.toUtf8();
}

} // namespace formulatest
