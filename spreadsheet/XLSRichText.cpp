/*
 * Turns the rich-format run text into workbook fonts and into the binary formatting-run arrays of
 * shared strings and comment text, writes a font back as run text, measures rich text for column
 * widths and shifts run positions. ParseRichFormat splits the text into runs, and RichBlockToFont
 * builds each run's font from the base font through the font table's buffer. The run encoders and
 * the measurer both go through these two. Font indexes pass through FileFontIndex before they are
 * written.
 */
#include "XLSRichText.h"

#include "XLSMetrics.h"

#include <QtEndian>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

// Characters up to the blank at both ends go, as control characters do.
QString TrimControls(const QString &text)
{
    // Units below 33 (the blank and every control character) are dropped from both ends; a text
    // made only of them gives an empty string.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() < 33)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() < 33)
        --end;
    return text.mid(begin, end - begin);
}

// A whole number: decimal with an optional sign, or hexadecimal after "$".
int ToInteger(const QString &text)
{
    const QString trimmed = TrimControls(text);
    bool ok = false;
    // "$FF" gives 255 and " -12 " gives -12; an empty text fails toInt and throws.
    const int value = trimmed.startsWith(u'$') ? trimmed.mid(1).toInt(&ok, 16) : trimmed.toInt(&ok, 10);
    // toInt would take a sign after "$", so "$-1", "$+1" and a bare "$" are rejected here.
    if (!ok || (trimmed.startsWith(u'$') && (trimmed.size() < 2 || trimmed.at(1) == u'-' || trimmed.at(1) == u'+')))
        throw std::invalid_argument(("'" + text + "' is not a valid integer value").toStdString());
    return value;
}

// The value after key up to the next ";"; false when the key is absent.
bool FindKeyValue(const QString &block, const QString &key, QString &value)
{
    // Only the first occurrence counts, and a value without a following ";" runs to the end of the
    // block.
    const qsizetype at = block.indexOf(key);
    if (at < 0)
        return false;
    const qsizetype start = at + key.size();
    const qsizetype end = block.indexOf(u';', start);
    value = block.mid(start, end < 0 ? -1 : end - start);
    return true;
}

// Position and font go out as little-endian 16-bit values, cut to 16 bits; with padding, four zero
// bytes follow to make an 8-byte entry.
void AppendEntry(QByteArray &runs, int position, qsizetype font, bool withPadding)
{
    char bytes[8] = {};
    qToLittleEndian(quint16(position), bytes);
    qToLittleEndian(quint16(font), bytes + 2);
    runs.append(bytes, withPadding ? 8 : 4);
}

// A file has no font 4: indexes above 3 are one higher there.
qsizetype FileFontIndex(qsizetype index)
{
    // Index 3 stays 3, index 4 becomes 5.
    return index > 3 ? index + 1 : index;
}

} // namespace

QList<TRichRun> ParseRichFormat(const QString &richFormat)
{
    QList<TRichRun> runs;
    // The added ";" lets a last run written without its own ";" still end in ");". Text after the
    // last ");" is ignored.
    QString rest = TrimControls(richFormat) + u';';
    for (qsizetype end = rest.indexOf(u");"); end >= 0; end = rest.indexOf(u");")) {
        const QString run = rest.left(end + 1);
        rest = rest.mid(end + 2);
        const qsizetype open = run.indexOf(u'(');
        const QString head = open < 0 ? run : run.left(open);
        const qsizetype dash = head.indexOf(u'-');
        TRichRun parsed;
        // A head without "-" hands ToInteger an empty From, which throws, so each run needs both
        // positions.
        parsed.From = ToInteger(dash < 0 ? QString() : head.left(dash));
        parsed.To = ToInteger(dash < 0 ? head : head.mid(dash + 1));
        // For "1-3(style:b;);" this gives From 1, To 3 and Block "style:b;)".
        parsed.Block = open < 0 ? QString() : run.mid(open + 1);
        runs.append(parsed);
    }
    return runs;
}

qsizetype RichBlockToFont(const QString &block, qsizetype baseFont, TVirtualFontTable &fonts,
                          const TXLPalette &palette)
{
    // Style letters can only turn flags on, never off. When a script value holds both words, the
    // later "super" check wins.
    PFontData font = fonts.LoadFontToBuffer(baseFont);
    QString text = block;
    text.remove(u'(').remove(u')');
    text = TrimControls(text) + u';';

    bool found = false;
    QString value;
    if (FindKeyValue(text, QStringLiteral("style:"), value)) {
        found = true;
        value = TrimControls(value.toLower());
        font->Bold = font->Bold || value.contains(u'b');
        font->Italic = font->Italic || value.contains(u'i');
        font->Underline = font->Underline || value.contains(u'u');
    }
    if (FindKeyValue(text, QStringLiteral("script:"), value)) {
        found = true;
        value = TrimControls(value.toLower());
        if (value.contains(u"sub"))
            font->SSStyle = xlFontSSSub;
        if (value.contains(u"super"))
            font->SSStyle = xlFontSSSuper;
    }
    if (FindKeyValue(text, QStringLiteral("color:"), value)) {
        found = true;
        value = TrimControls(value.toLower());
        if (!value.startsWith(u'$'))
            value.prepend(u'$');
        // A colour is always read as hexadecimal and cut to 24 bits before it is matched to the
        // palette.
        font->ColorIndex = palette.ColorToXLSColorIndex(TColor(ToInteger(value)) & 0x00FFFFFF);
    }
    if (FindKeyValue(text, QStringLiteral("size:"), value)) {
        found = true;
        font->Height = quint16(ToInteger(value.toLower()));
    }
    if (FindKeyValue(text, QStringLiteral("font:"), value)) {
        found = true;
        font->SetName(TrimControls(value));
    }
    // The buffer is saved, and so may add a font, only when at least one key was present.
    return found ? fonts.SaveChangedBuffer() : baseFont;
}

QString FontToRichRun(int from, int to, qsizetype fontIndex, const TVirtualFontTable &fonts,
                      const TXLPalette &palette)
{
    if (fontIndex < 0 || fontIndex >= fonts.Count())
        return {};
    const TFontData font = fonts.Items(fontIndex);
    QString block;
    if (font.Bold || font.Italic || font.Underline) {
        block += QStringLiteral("style:");
        if (font.Bold)
            block += u'b';
        if (font.Italic)
            block += u'i';
        if (font.Underline)
            block += u'u';
        block += u';';
    }
    const TColor color = palette.XLSColorIndexToColorRGB(font.ColorIndex);
    // Six upper-case hex digits, so 0xFF becomes "0000FF".
    block += QStringLiteral("color:%1;").arg(QString::number(color & 0x00FFFFFF, 16).rightJustified(6, u'0').toUpper());
    block += QStringLiteral("size:%1;").arg(font.Height);
    block += QStringLiteral("font:%1;").arg(font.NameText());
    if (font.SSStyle == xlFontSSSuper)
        block += QStringLiteral("script:super;");
    else if (font.SSStyle == xlFontSSSub)
        block += QStringLiteral("script:sub;");
    // The block already ends in ";", so the run reads "from-to(...;);".
    return QStringLiteral("%1-%2(%3);").arg(from).arg(to).arg(block);
}

QByteArray RichFormatToSSTRuns(const QString &richFormat, qsizetype baseFont, TVirtualFontTable &fonts,
                               const TXLPalette &palette)
{
    QByteArray runs;
    for (const TRichRun &run : ParseRichFormat(richFormat)) {
        const qsizetype font = RichBlockToFont(run.Block, baseFont, fonts, palette);
        // Run 1-3 gives entries (0, font) and (3, base): 0-based, To is the first character after
        // the run.
        AppendEntry(runs, run.From - 1, FileFontIndex(font), false);
        AppendEntry(runs, run.To, FileFontIndex(baseFont), false);
    }
    return runs;
}

QByteArray RichFormatToTXORuns(const QString &richFormat, qsizetype baseFont, TVirtualFontTable &fonts,
                               const TXLPalette &palette)
{
    QByteArray runs;
    bool pending = false;
    int pendingPosition = 0;
    for (const TRichRun &run : ParseRichFormat(richFormat)) {
        const qsizetype font = RichBlockToFont(run.Block, baseFont, fonts, palette);
        // The return to the base font is dropped only when the next run starts exactly where it
        // would be written. The last one is always written after the loop.
        if (pending && run.From - 1 != pendingPosition)
            AppendEntry(runs, pendingPosition, FileFontIndex(baseFont), true);
        AppendEntry(runs, run.From - 1, FileFontIndex(font), true);
        pending = true;
        pendingPosition = run.To;
    }
    if (pending)
        AppendEntry(runs, pendingPosition, FileFontIndex(baseFont), true);
    return runs;
}

int MeasureRichText(const QString &text, int rotation, const QString &richFormat, qsizetype baseFont,
                    TVirtualFontTable &fonts, const TXLPalette &palette)
{
    if (text.isEmpty())
        return 0;
    double totalWidth = 0;
    int height = 0;
    const auto measure = [&](qsizetype first, qsizetype last, qsizetype font) { // 1-based, inclusive
        // Positions are clamped to the text, so runs reaching past its end measure only the
        // characters that exist.
        first = std::max<qsizetype>(first, 1);
        last = std::min<qsizetype>(last, text.size());
        if (first > last)
            return;
        const QSize extent = MeasureText(text.mid(first - 1, last - first + 1), font, fonts);
        totalWidth += extent.width();
        height = std::max(height, extent.height());
    };
    qsizetype covered = 0;
    for (const TRichRun &run : ParseRichFormat(richFormat)) {
        // Characters between runs are measured in the base font; covered keeps the highest end
        // seen so far.
        measure(covered + 1, run.From - 1, baseFont);
        measure(run.From, run.To, RichBlockToFont(run.Block, baseFont, fonts, palette));
        covered = std::max<qsizetype>(covered, run.To);
    }
    measure(covered + 1, text.size(), baseFont);

    // With totalWidth 100 over 10 characters: 100 × 1.035466 + 100 × 0.6 / 10 = 109.5466 before
    // rounding.
    const double width = double(XLSRound(totalWidth * 1.035466 + totalWidth * 0.6 / text.size()));
    const double lineHeight = double(XLSRound(height * 1.5));
    double result;
    // For 90, 180 and stacked text the column only needs one line's height.
    if (rotation == 90 || rotation == 180 || rotation == 255) {
        result = lineHeight;
    } else if (rotation == 0) {
        result = width;
    } else {
        // Above 90 the file counts clockwise from 90: the angle to the baseline is
        // what widens the column, whichever way the text turns.
        const double degrees = rotation > 90 ? rotation - 90 : rotation;
        const double radians = degrees * std::numbers::pi / 180;
        // Rotation 135 becomes 45 degrees, where cos and sin are both about 0.707.
        result = double(XLSRound(std::abs(std::cos(radians)) * width + std::abs(std::sin(radians)) * lineHeight));
    }
    // Any text that is not empty needs at least 12 pixels.
    return std::max(12, int(result));
}

QString ShiftRichFormat(const QString &richFormat, int offset)
{
    QString shifted;
    for (const TRichRun &run : ParseRichFormat(richFormat))
        shifted += QStringLiteral("%1-%2(%3;").arg(run.From + offset).arg(run.To + offset).arg(run.Block);
    return shifted;
}
