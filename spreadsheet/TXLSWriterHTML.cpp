/*
 * Writes a rectangle of a sheet as an HTML page with one CSS class for each distinct cell look.
 * SaveToStream stores the stream, an encoder for the locale and the rectangle for one call, then
 * runs BuildStyles, WriteStyles and WriteTable in that order. BuildStyles turns each cell's look
 * into style text, keeps each distinct text once in m_cssList and records its number for each cell
 * in m_cssCellMap, row by row. WriteStyles prints those texts as classes xl0, xl1 and so on, and
 * WriteTable reads the map back by position to give each td its class. The TSheet exports pick the
 * used rectangle and build a writer for each call.
 */
#include "TXLSWriterHTML.h"

#include "TWorkbook.h"
#include "XLSTextOutput.h"

#include <QFile>

namespace {

// Ends every written line of the page and every style declaration.
const QString LineBreak = QStringLiteral("\r\n");

// "#RRGGBB" of a 0x00BBGGRR colour.
QString CSSColor(TColor color)
{
    // The colour goes through ColorToRGB first, and red is its low byte: 0x00FFCC0A gives R 0x0A,
    // G 0xCC and B 0xFF, so the result is "#0ACCFF" after toUpper.
    const TColor rgb = ColorToRGB(color);
    return QStringLiteral("#%1%2%3")
        .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// A CSS identifier may start with a letter, an underscore or any character above ASCII; digits and
// hyphens may only follow it (IsIdentifierChar).
bool IsIdentifierStart(QChar c)
{
    return c.isLetter() || c == u'_' || c.unicode() >= 0x80;
}

bool IsIdentifierChar(QChar c)
{
    return IsIdentifierStart(c) || (c >= u'0' && c <= u'9') || c == u'-';
}

// A face name as a CSS family: as it is when its words are identifiers (Arial, Times
// New Roman), else quoted with what would end the string or the style block escaped.
QString CSSFontFamily(const QString &name)
{
    bool plain = !name.isEmpty();
    // A name stays bare only if every space-separated word is non-empty, starts as an identifier,
    // doesn't start with "--" and holds only identifier characters. "Times New Roman" stays bare,
    // "Font 2" is quoted because "2" starts with a digit, and an empty name or two spaces in a row
    // give an empty word and force quoting.
    for (const QString &word : name.split(u' ')) {
        if (word.isEmpty() || !IsIdentifierStart(word.front()) || word.startsWith(QStringLiteral("--")))
            plain = false;
        for (const QChar c : word)
            plain = plain && IsIdentifierChar(c);
    }
    if (plain)
        return name;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : name) {
        // Each escaped character becomes a backslash, its code in hex and a space that ends the
        // escape: a quote becomes "\22 " and "<" becomes "\3c ", so the name can't close the
        // string or the style element.
        if (c == u'"' || c == u'\\' || c == u'<' || c == u'>' || c.unicode() < 0x20)
            quoted += QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
        else
            quoted += c;
    }
    return quoted + u'"';
}

QString BorderStyleCSS(TXLBorderStyle style)
{
    // Excel's finer dash patterns fold into CSS's few line kinds; any other style gives "none",
    // which CellStyleText uses to skip that edge.
    switch (style) {
    case bsThin:
    case bsMedium:
    case bsThick:
    case bsHair:
        return QStringLiteral("solid");
    case bsDashed:
    case bsMediumDashed:
    case bsDashDot:
    case bsMediumDashDot:
    case bsSlantedDashDot:
        return QStringLiteral("dashed");
    case bsDotted:
    case bsDashDotDot:
    case bsMediumDashDotDot:
        return QStringLiteral("dotted");
    case bsDouble:
        return QStringLiteral("double");
    default:
        return QStringLiteral("none");
    }
}

int BorderStyleWidthPx(TXLBorderStyle style)
{
    // Only thick, double and the medium dashed kinds get 2 px; every other style draws 1 px.
    switch (style) {
    case bsThick:
    case bsDouble:
    case bsMediumDashed:
    case bsMediumDashDot:
    case bsMediumDashDotDot:
        return 2;
    default:
        return 1;
    }
}

QString HAlignCSS(TCellHAlignment align)
{
    switch (align) {
    case xlHAlignLeft:
        return QStringLiteral("text-align: left;");
    case xlHAlignCenter:
        return QStringLiteral("text-align: center;");
    case xlHAlignRight:
        return QStringLiteral("text-align: right;");
    case xlHAlignJustify:
        return QStringLiteral("text-align: justify;");
    // An alignment not listed gives an empty string, so CellStyleText writes only a line break and
    // no text-align declaration.
    default:
        return QString();
    }
}

// CSS knows no vertical justification; its lines start at the top, so top it is.
QString VAlignCSS(TCellVAlignment align)
{
    switch (align) {
    case xlVAlignTop:
    case xlVAlignJustify:
        return QStringLiteral("vertical-align:top;");
    case xlVAlignCenter:
        return QStringLiteral("vertical-align:middle;");
    // Every value other than top, justify and center gets bottom.
    default:
        return QStringLiteral("vertical-align:bottom;");
    }
}

// "&", quotes, "<" and ">" as entities: for attribute values such as a link.
QString AttributeText(const QString &text)
{
    // Both kinds of quote are escaped, so the result fits inside either kind of attribute quotes:
    // "a&b" becomes "a&amp;b".
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': escaped += QStringLiteral("&amp;"); break;
        case u'"': escaped += QStringLiteral("&quot;"); break;
        case u'\'': escaped += QStringLiteral("&#39;"); break;
        case u'<': escaped += QStringLiteral("&lt;"); break;
        case u'>': escaped += QStringLiteral("&gt;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace

TXLSWriterHTML::TXLSWriterHTML(TSheet *sheet)
    : m_sheet(sheet)
{
}

TXLSWriterHTML::~TXLSWriterHTML() = default;

QString TXLSWriterHTML::CellStyleText(const TCell &cell)
{
    // Declarations are built in a fixed order, so two cells of the same look give identical text,
    // which BuildStyles needs to share one class between them.
    QString style;
    style += QStringLiteral("font-family: ") + CSSFontFamily(cell.FontName()) + u';' + LineBreak;
    // FontHeight is written as it is, with a pt unit.
    style += QStringLiteral("font-size: %1pt;").arg(cell.FontHeight()) + LineBreak;
    style += QStringLiteral("color: ") + CSSColor(cell.FontColorRGB()) + u';' + LineBreak;
    if (cell.FontBold())
        style += QStringLiteral("font-weight: bold;") + LineBreak;
    if (cell.FontItalic())
        style += QStringLiteral("font-style: italic;") + LineBreak;
    // One declaration for both lines: a second text-decoration would replace the first.
    if (cell.FontUnderline() && cell.FontStrikeOut())
        style += QStringLiteral("text-decoration: underline line-through;") + LineBreak;
    else if (cell.FontUnderline())
        style += QStringLiteral("text-decoration: underline;") + LineBreak;
    else if (cell.FontStrikeOut())
        style += QStringLiteral("text-decoration: line-through;") + LineBreak;
    style += HAlignCSS(cell.HAlign()) + LineBreak;
    style += VAlignCSS(cell.VAlign()) + LineBreak;
    // A fill colour is written only when the background index is neither automatic colour;
    // otherwise no background-color is set.
    const TXLColorIndex background = cell.FillPatternBGColorIndex();
    if (background != XLColorAutoForeground && background != XLColorAutoBackground)
        style += QStringLiteral("background-color: ") + CSSColor(cell.FillPatternBGColorRGB()) + u';' + LineBreak;
    static const struct {
        TCellBorderIndex edge;
        const char *name;
    } edges[] = {{xlBorderTop, "top"}, {xlBorderLeft, "left"}, {xlBorderBottom, "bottom"}, {xlBorderRight, "right"}};
    // Each edge with a drawn style gives three declarations: a thick top edge, for example, gives
    // border-top-style solid, its colour and border-top-width 2px.
    for (const auto &edge : edges) {
        const TXLBorderStyle borderStyle = cell.GetBorderStyle(edge.edge);
        if (BorderStyleCSS(borderStyle) == u"none")
            continue;
        const QString prefix = QStringLiteral("border-%1-").arg(QLatin1String(edge.name));
        style += prefix + QStringLiteral("style: ") + BorderStyleCSS(borderStyle) + u';' + LineBreak;
        style += prefix + QStringLiteral("color: ") + CSSColor(cell.GetBorderColorRGB(edge.edge)) + u';' + LineBreak;
        style += prefix + QStringLiteral("width: %1px;").arg(BorderStyleWidthPx(borderStyle)) + LineBreak;
    }
    return style;
}

QString TXLSWriterHTML::CellHTMLText(const QString &text)
{
    // Characters with codes below 33 are trimmed from both ends, so "  a<b\t" becomes "a_b"; text
    // that is empty or only such characters becomes "&nbsp;", so a cell is never empty.
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() < 33)
        ++from;
    while (to > from && text[to - 1].unicode() < 33)
        --to;
    if (from == to)
        return QStringLiteral("&nbsp;");
    QString escaped;
    escaped.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        // Angle brackets are replaced rather than escaped.
        case u'<':
        case u'>': escaped += u'_'; break;
        case u'&': escaped += QStringLiteral("&amp;"); break;
        case u'"': escaped += QStringLiteral("&quot;"); break;
        case u'\'': escaped += QStringLiteral("&#39;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

void TXLSWriterHTML::Save(const QString &fileName, const TRangeRect &rect)
{
    // The file is closed when the unique_ptr goes out of scope, also when a write throws.
    const std::unique_ptr<QFile> file = CreateOutputFile(fileName);
    SaveToStream(*file, rect);
}

void TXLSWriterHTML::SaveToStream(QIODevice &stream, const TRangeRect &rect)
{
    // The encoder lives in this call's frame; m_encoder points at it only until Reset clears the
    // pointer on return.
    const TLocaleTextEncoder encoder;
    m_stream = &stream;
    m_encoder = &encoder;
    m_rect = rect;
    // The style tables live for one document, also when writing fails.
    struct Reset
    {
        TXLSWriterHTML *writer;
        ~Reset()
        {
            // Emptying both tables lets the same writer write another document; without it, the
            // next call's class numbers and map would carry on from this one.
            writer->m_cssList.Clear();
            writer->m_cssCellMap.clear();
            writer->m_stream = nullptr;
            writer->m_encoder = nullptr;
        }
    } reset{this};

    Write(QStringLiteral("<html>") + LineBreak);
    // The meta element names the encoder's character set, so the page declares the encoding its
    // bytes were written in.
    Write(QStringLiteral("<meta charset=\"%1\">").arg(QString::fromLatin1(encoder.CharsetName())) + LineBreak);
    // The order matters: WriteStyles needs every class, and WriteTable reads the m_cssCellMap that
    // BuildStyles fills.
    BuildStyles();
    WriteStyles();
    WriteTable();
    Write(QStringLiteral("</html>"));
}

int TXLSWriterHTML::ColumnCount() const
{
    // The difference is taken in int, so a last column before the first gives a negative count
    // clamped to 0: columns 5 to 3 give 0, columns 3 to 5 give 3.
    return qMax(0, int(m_rect.ColumnTo) - int(m_rect.ColumnFrom) + 1);
}

void TXLSWriterHTML::Write(const QString &text)
{
    // Each text is encoded and written at once; this works only during SaveToStream, while
    // m_stream and m_encoder are set.
    WriteOutputBytes(*m_stream, m_encoder->Encode(text));
}

void TXLSWriterHTML::BuildStyles()
{
    // An empty rectangle leaves the map empty; WriteTable then writes no rows, so it never indexes
    // the map.
    if (ColumnCount() == 0 || m_rect.RowTo < m_rect.RowFrom)
        return;
    TCells &cells = m_sheet->Cells();
    m_cssCellMap.reserve(qsizetype(ColumnCount()) * (m_rect.RowTo - m_rect.RowFrom + 1));
    for (int row = m_rect.RowFrom; row <= m_rect.RowTo; ++row) {
        for (int column = m_rect.ColumnFrom; column <= m_rect.ColumnTo; ++column) {
            // Styles are taken for every cell, also those a merged area hides, so the map stays a
            // full grid even though WriteTable skips those cells.
            const QByteArray style = CellStyleText(cells.Items(quint16(row), quint16(column))).toUtf8();
            // The class number is the style's index in m_cssList: the first new look gets 0, and a
            // look met again reuses its number.
            qsizetype number = m_cssList.IndexByKey(style);
            if (number < 0) {
                m_cssList.Add(style);
                number = m_cssList.Count() - 1;
            }
            m_cssCellMap.append(number);
        }
    }
}

void TXLSWriterHTML::WriteStyles()
{
    // Each class is printed as ".xlN" with a brace block holding its style text and its line
    // breaks; the whole block goes out in one write.
    QString block = QStringLiteral("<style>") + LineBreak;
    for (qsizetype n = 0; n < m_cssList.Count(); ++n) {
        block += QStringLiteral(".xl%1").arg(n) + LineBreak;
        block += QStringLiteral(" {") + QString::fromUtf8(m_cssList.Items(n)) + u'}' + LineBreak;
    }
    block += QStringLiteral("</style>") + LineBreak;
    Write(block);
}

void TXLSWriterHTML::WriteTable()
{
    TCells &cells = m_sheet->Cells();
    TRows &rows = m_sheet->Rows();
    TColumns &columns = m_sheet->Columns();
    const auto columnWidth = [&](int column) { return columns.Items(quint16(column)).VisibleWidthPx(); };
    const auto rowHeight = [&](int row) { return rows.Items(quint16(row)).VisibleHeightPx(); };

    // The table width is 1 plus the pixel widths of the rectangle's columns: columns of 64 and 80
    // px give width=145.
    int tableWidth = 1;
    for (int column = m_rect.ColumnFrom; column <= m_rect.ColumnTo; ++column)
        tableWidth += columnWidth(column);
    Write(QStringLiteral("<table cellpadding=0 cellspacing=0 border=0 width=%1 style=\"border-collapse:collapse\">")
              .arg(tableWidth)
          + LineBreak);

    const int width = ColumnCount();
    // With a column count of zero, no rows are written and the table stays empty.
    for (int row = m_rect.RowFrom; row <= m_rect.RowTo && width > 0; ++row) {
        QString line = QStringLiteral("<tr>") + LineBreak;
        for (int column = m_rect.ColumnFrom; column <= m_rect.ColumnTo; ++column) {
            TRangeRect merged;
            // Inside a merged area only its top-left cell is written; its spans cover the rest of
            // the area.
            const bool inMerged = m_sheet->FindMergedRectContainingCellCoord(quint16(row), quint8(column), merged);
            if (inMerged && (merged.RowFrom != row || merged.ColumnFrom != column))
                continue;
            const TCell *cell = cells.FindCell(quint16(row), quint16(column));
            const QString text = CellHTMLText(cell ? cell->ValueAsString() : QString());
            // The map index is the cell's offset in the rectangle: with 3 columns, row RowFrom+1
            // and column ColumnFrom+2 read entry 1*3+2 = 5.
            const qsizetype number = m_cssCellMap.at(qsizetype(row - m_rect.RowFrom) * width + (column - m_rect.ColumnFrom));
            line += QStringLiteral("<td class=\"xl%1\"").arg(number);
            int cellWidth = 0, cellHeight = 0;
            if (inMerged) {
                line += QStringLiteral(" colspan=%1 rowspan=%2 ")
                            .arg(merged.ColumnTo - merged.ColumnFrom + 1)
                            .arg(merged.RowTo - merged.RowFrom + 1);
                // The size adds one pixel for each column and each row of the merged area, so two
                // 64 px columns give a width of 130.
                for (int c = merged.ColumnFrom; c <= merged.ColumnTo; ++c)
                    cellWidth += columnWidth(c) + 1;
                for (int r = merged.RowFrom; r <= merged.RowTo; ++r)
                    cellHeight += rowHeight(r) + 1;
            } else {
                cellWidth = columnWidth(column) + 1;
                cellHeight = rowHeight(row) + 1;
            }
            line += QStringLiteral(" width=%1 height=%2>").arg(cellWidth).arg(cellHeight);
            // With a hyperlink, the cell's text becomes the anchor's text and the link is escaped
            // for the href attribute.
            const QString link = cell ? cell->Hyperlink() : QString();
            if (!link.isEmpty())
                line += QStringLiteral("<a href=\"") + AttributeText(link) + QStringLiteral("\">") + text
                        + QStringLiteral("</a>");
            else
                line += text;
            line += QStringLiteral("</td>") + LineBreak;
        }
        line += QStringLiteral("</tr>") + LineBreak;
        // Each row goes out in one write.
        Write(line);
    }
    Write(QStringLiteral("</table>") + LineBreak);
}

// ---- the sheet's HTML exports ---------------------------------------------------------------

void TSheet::SaveAsHTML(const QString &fileName)
{
    // Without a used rectangle nothing is written and no file is created.
    TRangeRect rect;
    if (GetUsedRect(rect))
        SaveRectAsHTML(fileName, rect);
}

void TSheet::SaveToStreamAsHTML(QIODevice &stream)
{
    TRangeRect rect;
    if (GetUsedRect(rect))
        SaveRectToStreamAsHTML(stream, rect);
}

void TSheet::SaveRectAsHTML(const QString &fileName, const TRangeRect &rect)
{
    // A temporary writer is built for each call, so its style tables never outlive one export.
    TXLSWriterHTML(this).Save(fileName, rect);
}

void TSheet::SaveRectToStreamAsHTML(QIODevice &stream, const TRangeRect &rect)
{
    TXLSWriterHTML(this).SaveToStream(stream, rect);
}
