/*
 * Converts a cell hyperlink between its target text and the binary object of an HLINK record, and
 * edits the tagged byte strings in which a cell keeps extra values. HyperlinkKindOf sorts a target
 * by its text, and HyperlinkToRecordData writes the object for that kind. RecordDataToHyperlink
 * reads a whole body back, taking the kind from the flags and then from the moniker's class
 * identifier. The writer lays each moniker out in the order the reader consumes it, so the
 * reader's counts and skips land on the fields the writer put there. GetTaggedValue and
 * SetTaggedValue share one entry layout: separator, tag byte, separator, value, separator.
 */
#include "XLSHyperlink.h"

#include "EasyStream.h"
#include "XLSStrings.h"

#include <QtEndian>

namespace {

// Class identifiers for the object and for its URL or file moniker; RecordDataToHyperlink compares
// the 16 bytes it reads at the moniker against the last two.
const QByteArray standardLinkClass = QByteArray::fromHex("d0c9ea79f9bace118c8200aa004ba90b");
const QByteArray urlMonikerClass = QByteArray::fromHex("e0c9ea79f9bace118c8200aa004ba90b");
const QByteArray fileMonikerClass = QByteArray::fromHex("0303000000000000c000000000000046");

// Appends value low byte first, so 2 becomes 02 00 00 00.
void AppendDWord(QByteArray &bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

bool HasUrlScheme(const QString &lower)
{
    // "ftp://", "https://", "file://"...: a scheme of two or more characters, so that
    // a drive letter ("c://") is not taken for one
    const qsizetype end = lower.indexOf(QLatin1String("://"));
    if (end < 2 || !lower[0].isLetter())
        return false;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = lower[i];
        if (!(c.isLetterOrNumber() || c == u'+' || c == u'.' || c == u'-'))
            return false;
    }
    return true;
}

// local@domain with nothing around it that belongs to a path or a URL
bool IsBareEmailAddress(const QString &text)
{
    const qsizetype at = text.indexOf(u'@');
    // Exactly one '@', neither first nor last: "a@b" passes, while "@b", "a@" and "a@b@c" fail.
    if (at <= 0 || at == text.size() - 1 || text.indexOf(u'@', at + 1) >= 0)
        return false;
    // Any space, slash, backslash or colon rejects the text, so "mailto:a@b" and "c:\a@b" are left
    // to the other tests.
    for (const QChar c : text)
        if (c.isSpace() || c == u'/' || c == u'\\' || c == u':')
            return false;
    return true;
}

bool IsUrl(const QString &lower)
{
    return lower.startsWith(QLatin1String("http")) || lower.startsWith(QLatin1String("mailto:"))
        || HasUrlScheme(lower) || IsBareEmailAddress(lower);
}

// A counted string of the hyperlink object; unitBytes is 0 for a count of bytes,
// else the bytes of one character (1 or 2).
QByteArray ReadCountedBytes(TBodyReader &reader, int unitBytes)
{
    // The count is a DWord; with unitBytes 2, a count of 5 reads 10 bytes.
    const qint64 count = reader.DWord();
    return reader.Bytes(unitBytes == 0 ? count : count * unitBytes);
}

QString CutAtNul(const QString &text)
{
    // Stored strings count their terminating NUL, so the text ends at the first NUL.
    const qsizetype end = text.indexOf(QChar(0));
    return end < 0 ? text : text.left(end);
}

QString ReadHyperlinkString(TBodyReader &reader)
{
    return CutAtNul(UTF16BytesToWide(ReadCountedBytes(reader, 2)));
}

QString ReadFileMoniker(TBodyReader &reader)
{
    // Field order is parent-folder count, counted 8-bit path, 24 bytes passed over, then a DWord
    // that is zero when no UTF-16 path follows.
    const quint16 parentSteps = reader.Word();
    QString ansiPath = AnsiToWide(ReadCountedBytes(reader, 1));
    reader.Skip(24);
    QString path = ansiPath;
    if (reader.DWord() != 0) {
        const qint64 byteCount = reader.DWord();
        reader.Skip(2);
        const QString unicodePath = UTF16BytesToWide(reader.Bytes(byteCount));
        // The UTF-16 path wins unless it is shorter than the 8-bit one.
        if (unicodePath.size() >= ansiPath.size())
            path = unicodePath;
    }
    // a relative link keeps the folders it climbs
    QString prefix;
    // Two steps turn "a.xls" into "..\..\a.xls".
    for (quint16 i = 0; i < parentSteps; ++i)
        prefix += QLatin1String("..\\");
    return prefix + path;
}

} // namespace

TCellHyperlinkType HyperlinkKindOf(const QString &target)
{
    const QString lower = target.toLower();
    if (IsUrl(lower))
        return hltURL;
    if (lower.contains(u'!'))
        return hltCurrentWorkbook;
    if (lower.startsWith(QLatin1String("\\\\")))
        return hltUNC;
    if (lower.contains(u':') || lower.contains(u'\\'))
        return hltFile;
    return hltURL;
}

QByteArray HyperlinkToRecordData(const QString &target, TCellHyperlinkType kind)
{
    // hltAuto is resolved here, so it never reaches the switches below.
    if (kind == hltAuto)
        kind = HyperlinkKindOf(target);
    quint32 flags;
    switch (kind) {
    case hltURL: flags = HLinkHasMoniker | HLinkAbsolute; break;
    // A file target with a drive colon is written as absolute, and "..\a.xls" as relative.
    case hltFile: flags = target.contains(u':') ? HLinkHasMoniker | HLinkAbsolute : HLinkHasMoniker; break;
    case hltUNC: flags = HLinkHasMoniker | HLinkAbsolute | HLinkMonikerSavedAsString; break;
    case hltCurrentWorkbook: flags = HLinkHasLocation; break;
    // Other kinds get no moniker or location flag, so RecordDataToHyperlink reads them back as
    // hltCurrentWorkbook with no target.
    default: flags = HLinkAbsolute; break;
    }
    QByteArray body = standardLinkClass;
    // The 2 fills the four bytes the reader skips after the class identifier.
    AppendDWord(body, 2);
    AppendDWord(body, flags);
    switch (kind) {
    case hltURL: {
        const QString url = IsBareEmailAddress(target) ? QLatin1String("mailto:") + target : target;
        const QByteArray text = WideToUTF16Bytes(url);
        body += urlMonikerClass;
        AppendDWord(body, quint32(text.size() + 2));
        body += text;
        body += QByteArray(2, '\0');
        break;
    }
    case hltFile: {
        const QByteArray text = WideToUTF16Bytes(target);
        body += fileMonikerClass;
        body += QByteArray(2, '\0');                 // no parent-folder steps
        body += QByteArray::fromHex("0100000000");   // an empty 8-bit path
        // With the 20 zero bytes after it, these are the 24 bytes ReadFileMoniker skips.
        body += QByteArray::fromHex("ffffadde");
        body += QByteArray(20, '\0');
        // Non-zero, which tells ReadFileMoniker that a UTF-16 path follows; it equals the 4-byte
        // length, the 2 bytes and the text after it.
        AppendDWord(body, quint32(text.size() + 6));
        AppendDWord(body, quint32(text.size()));
        body += QByteArray::fromHex("0300");
        body += text;
        break;
    }
    case hltUNC:
    case hltCurrentWorkbook:
        // Counted in characters with the NUL: "Sheet2!A1" gives 10, which ReadHyperlinkString
        // reads as 20 bytes.
        AppendDWord(body, quint32(target.size() + 1));
        body += WideToUTF16Bytes(target);
        body += QByteArray(2, '\0');
        break;
    default:
        break;
    }
    return body;
}

THyperlinkRecord RecordDataToHyperlink(const QByteArray &body)
{
    TBodyReader reader(body, EXLS_INVALIDHLINK);
    // The 8 range bytes, 20 skipped bytes and 4 flag bytes make the 32 needed to reach the flags.
    if (body.size() < 32)
        reader.Fail();
    THyperlinkRecord link;
    link.FirstRow = reader.Word();
    link.LastRow = reader.Word();
    link.FirstColumn = reader.Word();
    link.LastColumn = reader.Word();
    reader.Skip(20); // class and stream version
    const quint32 flags = reader.DWord();
    // The moniker flag gives a provisional URL; the moniker's class below may turn it into a file.
    link.Kind = (flags & HLinkMonikerSavedAsString) ? hltUNC
              : (flags & HLinkHasMoniker)           ? hltURL
                                                    : hltCurrentWorkbook;
    if (flags & HLinkHasDisplayName)
        link.DisplayName = ReadHyperlinkString(reader);
    // The frame name is read only to move past it.
    if (flags & HLinkHasFrameName)
        ReadHyperlinkString(reader);
    switch (link.Kind) {
    case hltURL: {
        const QByteArray monikerClass = reader.Bytes(16);
        if (monikerClass == fileMonikerClass) {
            link.Kind = hltFile;
            link.Target = ReadFileMoniker(reader);
        } else if (monikerClass == urlMonikerClass) {
            link.Target = CutAtNul(UTF16BytesToWide(ReadCountedBytes(reader, 0)));
        } else {
            reader.Fail();
        }
        break;
    }
    case hltUNC:
        link.Target = ReadHyperlinkString(reader);
        break;
    default:
        if (flags & HLinkHasLocation)
            link.Target = ReadHyperlinkString(reader);
        break;
    }
    return link;
}

QByteArray GetTaggedValue(const QByteArray &tagged, char tag)
{
    // A missing tag and a missing closing separator both give an empty value.
    const QByteArray opening = CellTagSeparator + tag + CellTagSeparator;
    const qsizetype start = tagged.indexOf(opening);
    if (start < 0)
        return {};
    const qsizetype valueStart = start + opening.size();
    const qsizetype end = tagged.indexOf(CellTagSeparator, valueStart);
    return end < 0 ? QByteArray() : tagged.mid(valueStart, end - valueStart);
}

QByteArray SetTaggedValue(const QByteArray &tagged, char tag, const QByteArray &value)
{
    const QByteArray opening = CellTagSeparator + tag + CellTagSeparator;
    // An empty value makes entry empty, so the splices below drop the tag.
    const QByteArray entry = value.isEmpty() ? QByteArray() : opening + value + CellTagSeparator;
    const qsizetype start = tagged.indexOf(opening);
    if (start < 0)
        return tagged + entry;
    const qsizetype end = tagged.indexOf(CellTagSeparator, start + opening.size());
    if (end < 0) // a cut-off entry: only its own broken value goes, the tags before it stay
        return tagged.left(start) + entry;
    // end points at the entry's closing separator; skipping its four bytes keeps the next entry's
    // opening separator.
    return tagged.left(start) + entry + tagged.mid(end + CellTagSeparator.size());
}
