/*
 * Converts font records to and from FONT record bodies and turns them into screen fonts for
 * measuring text. The name lives in a fixed zero-padded array so that the record's bytes can serve
 * as the table key. Reading starts from a default-made record, and each field is overwritten only
 * when the body is long enough to hold it.
 */
#include "TVirtualFontTable.h"

#include "XLSMetrics.h"

#include <QtEndian>

#include <cstring>

QString TFontData::NameText() const
{
    qsizetype length = 0;
    // Stops at the first zero or after 99 units; SetName always leaves the last of the 100 units
    // zero.
    while (length < FontNameMaxLength && Name[length] != 0)
        ++length;
    return QString(reinterpret_cast<const QChar *>(Name), length);
}

void TFontData::SetName(const QString &name)
{
    // Zero-filling the whole array makes equal names give equal key bytes, whatever name was
    // stored before.
    std::memset(Name, 0, sizeof(Name));
    qsizetype length = std::min<qsizetype>(name.size(), FontNameMaxLength);
    // If the cut at 99 units would leave a high surrogate last, that unit is dropped as well,
    // giving 98 units.
    if (length < name.size() && length > 0 && name.at(length - 1).isHighSurrogate())
        --length;
    for (qsizetype i = 0; i < length; ++i)
        Name[i] = name.at(i).unicode();
}

namespace {

constexpr quint8 underlineBytes[] = {0x00, 0x01, 0x02, 0x21, 0x22};

void PutWord(QByteArray &body, qsizetype offset, quint16 value)
{
    qToLittleEndian(value, body.data() + offset);
}

quint16 WordAt(const QByteArray &body, qsizetype offset)
{
    return offset + 2 <= body.size() ? qFromLittleEndian<quint16>(body.constData() + offset) : 0;
}

quint8 ByteAt(const QByteArray &body, qsizetype offset)
{
    return offset < body.size() ? quint8(body.at(offset)) : 0;
}

} // namespace

QByteArray FontDataToRecord(const TFontData &font)
{
    const QString name = font.NameText();
    QByteArray body(16, '\0');
    // Points are stored in twentieths, so 10 pt is written as 200.
    PutWord(body, 0, quint16(font.Height * 20));
    PutWord(body, 2, quint16((font.Italic ? 0x02 : 0) | (font.StrikeOut ? 0x08 : 0)));
    PutWord(body, 4, quint16(ColorIndexToBIFF(font.ColorIndex)));
    PutWord(body, 6, font.Bold ? 700 : 400);
    PutWord(body, 8, font.SSStyle);
    // The style indexes underlineBytes, and a style beyond the table writes 0. An Underline flag
    // with no style still writes 0x01 (single).
    quint8 underline = font.UnderlineStyle <= xlFontUnderlineDoubleAcc ? underlineBytes[font.UnderlineStyle] : 0;
    if (font.Underline && underline == 0)
        underline = 0x01;
    body[10] = char(underline);
    body[12] = 1; // character set
    // The name is at most 99 units, so its length fits in this byte.
    body[14] = char(name.size());
    body[15] = 1; // the name is UTF-16
    // Each UTF-16 unit is written low byte first.
    for (const QChar ch : name) {
        body.append(char(ch.unicode() & 0xFF));
        body.append(char(ch.unicode() >> 8));
    }
    return body;
}

TFontData RecordToFontData(const QByteArray &body)
{
    TFontData font;
    // The height in twentieths is divided back into points, so 200 reads as 10.
    font.Height = quint16(XLSRound(WordAt(body, 0) / 20.0));
    const quint16 options = WordAt(body, 2);
    font.Italic = (options & 0x02) != 0;
    font.StrikeOut = (options & 0x08) != 0;
    font.ColorIndex = BIFFToColorIndex(WordAt(body, 4));
    // Only a weight of exactly 700 counts as bold; any other weight reads as not bold.
    font.Bold = WordAt(body, 6) == 700;
    const quint8 escapement = quint8(WordAt(body, 8) & 0xFF);
    // An escapement above subscript reads as none.
    font.SSStyle = escapement <= xlFontSSSub ? TXLFontSSStyle(escapement) : xlFontSSNone;
    const quint8 underline = ByteAt(body, 10);
    font.UnderlineStyle = xlFontUnderlineNone;
    // A reverse lookup in the same table. An unknown byte leaves the style at none, yet Underline
    // still turns true below.
    for (quint8 style = 0; style < std::size(underlineBytes); ++style)
        if (underlineBytes[style] == underline)
            font.UnderlineStyle = TXLFontUnderlineStyle(style);
    font.Underline = underline != 0;

    if (body.size() <= 14)
        return font; // no name: the default one stays
    const int length = ByteAt(body, 14);
    const bool wide = (ByteAt(body, 15) & 0x01) != 0;
    QString name;
    for (int i = 0; i < length; ++i) {
        // Characters start at offset 16, taking 2 bytes each when wide and 1 byte otherwise.
        const qsizetype at = 16 + (wide ? 2 * i : i);
        // A body cut short ends the name at the last whole character.
        if (at + (wide ? 2 : 1) > body.size())
            break;
        name.append(QChar(wide ? WordAt(body, at) : ByteAt(body, at)));
    }
    font.SetName(name);
    return font;
}

TScreenFont ScreenFontOf(const TFontData &font)
{
    TScreenFont screenFont;
    screenFont.Name = font.NameText();
    // Points are converted to pixels at the screen's resolution; 10 pt at 96 pixels per inch is
    // 13.33 before XLSRound.
    screenFont.PixelHeight = int(XLSRound(XLSScreenMetrics().PixelsPerInch * font.Height / 72.0));
    screenFont.Bold = font.Bold;
    screenFont.Italic = font.Italic;
    screenFont.Underline = font.Underline;
    screenFont.StrikeOut = font.StrikeOut;
    return screenFont;
}

QSize MeasureText(const QString &text, qsizetype fontIndex, const TVirtualFontTable &fonts)
{
    // The font is fetched before the empty check, so an index outside the table fails even for
    // empty text.
    const TFontData font = fonts.Items(fontIndex);
    if (text.isEmpty())
        return QSize(0, 0);
    return XLSTextMeasurer().TextExtent(text, ScreenFontOf(font));
}
