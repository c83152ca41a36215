/*
 * Tests how hyperlink record bodies are classified, written and read. HyperlinkKindOf picks a kind
 * from the target text. HyperlinkToRecordData writes a body without the leading cell range, while
 * RecordDataToHyperlink reads a body that begins with that range, so round trips prepend eight
 * range bytes. Helpers build bodies by hand, including layouts from other programs, to pin the
 * byte layout; truncated, oversized and randomly damaged bodies may fail only with
 * EXLS_INVALIDHLINK. The file ends with the tagged byte strings, where SetTaggedValue adds,
 * replaces or removes one tag's value and GetTaggedValue reads it.
 */
#include "XLSHyperlink.h"

#include "XLSError.h"
#include "XLSStrings.h"
#include "spreadsheet/BiffTestBytes.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using namespace bifftest;

// A hyperlink string: character count with the closing NUL, then the characters.
QByteArray LinkString(const QString &text)
{
    // For "Tıkla" this gives a count of 6, ten bytes of characters and two zero bytes.
    return DWord(quint32(text.size() + 1)) + Utf16(text) + QByteArray(2, '\0');
}

// Eight zero bytes read as the cell range; tests prepend them before calling RecordDataToHyperlink
// because HyperlinkToRecordData leaves the range out.
const QByteArray rangeA1 = Hex("0000000000000000");
const QByteArray standardClass = Hex("d0c9ea79f9bace118c8200aa004ba90b");
const QByteArray urlClass = Hex("e0c9ea79f9bace118c8200aa004ba90b");
const QByteArray fileClass = Hex("0303000000000000c000000000000046");

// Opens every hand-built body: standardClass, the number 2 that the kind test expects at offset
// 16, then the flag word, 24 bytes in all.
QByteArray Beginning(quint32 flags)
{
    return rangeA1 + standardClass + DWord(2) + DWord(flags);
}

QByteArray UrlMoniker(const QString &url)
{
    // The size field counts bytes including the terminator: "abc" gives 3*2+2 = 8, the 08000000
    // expected in the URL body test.
    return urlClass + DWord(quint32(url.size() * 2 + 2)) + Utf16(url) + QByteArray(2, '\0');
}

quint32 FlagsOf(const QByteArray &bodyWithoutRange)
{
    // Offset 20 is the 16 bytes of standardClass plus the 4-byte number 2; whatever follows the
    // flags starts at offset 24.
    return qFromLittleEndian<quint32>(bodyWithoutRange.constData() + 20);
}

struct KindCase
{
    const char *name;
    const char16_t *target;
    TCellHyperlinkType kind;
    quint32 flags;
};

const KindCase kindCases[] = {
    {"place in this workbook", u"Sheet2!B5", hltCurrentWorkbook, 0x008},
    {"UNC path", u"\\\\server\\share\\a.xls", hltUNC, 0x103},
    {"web address", u"http://example.com/a", hltURL, 0x003},
    {"secure web address", u"HTTPS://example.com", hltURL, 0x003},
    {"e-mail address", u"ali@example.com", hltURL, 0x003},
    {"absolute file", u"C:\\dir\\a.xls", hltFile, 0x003},
    {"relative file", u"dir\\a.xls", hltFile, 0x001},
    {"plain word", u"readme", hltURL, 0x003},
    {"ftp address is a URL, not a file", u"ftp://files.example.com/a.txt", hltURL, 0x003},
    {"file URL", u"file:///home/a.xls", hltURL, 0x003},
    {"mailto link", u"mailto:ali@example.com", hltURL, 0x003},
    {"URL with ! is not a place", u"http://example.com/#!/page", hltURL, 0x003},
    {"path with @ is a file", u"C:\\mail\\ali@example.xls", hltFile, 0x003},
};

TEST(HyperlinkKind, AutoKindFollowsTheTarget)
{
    for (const KindCase &c : kindCases) {
        const QString target = QString::fromUtf16(c.target);
        // The same target is classified on its own and written with hltAuto. The flag word of the
        // written body must equal the case's value, so writing follows the kind derived from the
        // text.
        EXPECT_EQ(HyperlinkKindOf(target), c.kind) << c.name;
        const QByteArray body = HyperlinkToRecordData(target, hltAuto);
        EXPECT_EQ(body.left(16), standardClass) << c.name;
        EXPECT_EQ(qFromLittleEndian<quint32>(body.constData() + 16), 2u) << c.name;
        EXPECT_EQ(FlagsOf(body), c.flags) << c.name;
    }
}

TEST(HyperlinkBody, UrlMonikerHoldsTheTextWithItsTerminator)
{
    const QByteArray body = HyperlinkToRecordData(QStringLiteral("abc"), hltURL);
    // Bytes 24..39 hold the moniker class right after the 24-byte beginning; the rest is the byte
    // count, the UTF-16 text and the two-byte terminator.
    EXPECT_EQ(body.mid(24, 16), urlClass);
    EXPECT_EQ(body.mid(40).toHex(), QByteArray("08000000610062006300" "0000"));
}

TEST(HyperlinkBody, FileMonikerLayout)
{
    const QByteArray body = HyperlinkToRecordData(QStringLiteral("a.xls"), hltFile);
    // A name without drive or folder gets the same flags, 0x001, as the relative-file kind case.
    EXPECT_EQ(FlagsOf(body), 0x001u);
    EXPECT_EQ(body.mid(24, 16), fileClass);
    EXPECT_EQ(body.mid(40).toHex(),
              QByteArray("0000" "0100000000" "ffffadde" "0000000000000000000000000000000000000000"
                         "10000000" "0a000000" "0300" "61002e0078006c007300"));
}

TEST(HyperlinkBody, BareEmailAddressBecomesMailto)
{
    for (const TCellHyperlinkType kind : {hltAuto, hltURL}) {
        const QByteArray body = HyperlinkToRecordData(QStringLiteral("ali@example.com"), kind);
        // Both kinds store a bare address with a mailto: prefix, so the text read back differs
        // from the text written.
        EXPECT_EQ(RecordDataToHyperlink(rangeA1 + body).Target, QStringLiteral("mailto:ali@example.com"));
    }
}

TEST(HyperlinkBody, UnknownKindWritesTheBeginningAlone)
{
    // With a kind outside the listed ones, only the 24-byte beginning is written, and its flag
    // word is 0x002.
    const QByteArray body = HyperlinkToRecordData(QStringLiteral("x"), TCellHyperlinkType(9));
    EXPECT_EQ(body.size(), 24);
    EXPECT_EQ(FlagsOf(body), 0x002u);
}

struct RoundTripCase
{
    const char *name;
    const char16_t *target;
    TCellHyperlinkType written;
    TCellHyperlinkType read;
};

const RoundTripCase roundTripCases[] = {
    {"URL", u"http://example.com/ara?q=şğ", hltAuto, hltURL},
    {"ftp URL", u"ftp://files.example.com/a.txt", hltAuto, hltURL},
    {"absolute file, read from its UTF-16 path", u"C:\\Belgeler\\Çizelge.xls", hltAuto, hltFile},
    {"relative file", u"alt\\b.xls", hltAuto, hltFile},
    {"UNC path", u"\\\\sunucu\\paylaşım\\c.xls", hltAuto, hltUNC},
    {"place in this workbook", u"'Sayfa 2'!B5", hltAuto, hltCurrentWorkbook},
    {"explicit kind wins", u"Sheet1!A1", hltURL, hltURL},
};

TEST(HyperlinkBody, WrittenBodiesReadBack)
{
    for (const RoundTripCase &c : roundTripCases) {
        const QString target = QString::fromUtf16(c.target);
        // The eight leading bytes are read as little-endian words: first row 3, last row 4, first
        // column 1, last column 2, as the checks below require.
        const QByteArray body = Hex("0300040001000200") + HyperlinkToRecordData(target, c.written);
        const THyperlinkRecord link = RecordDataToHyperlink(body);
        EXPECT_EQ(link.Target, target) << c.name;
        // hltAuto bodies read back as the kind derived from the text, while an explicit hltURL is
        // kept even for a text that looks like a place in the workbook.
        EXPECT_EQ(link.Kind, c.read) << c.name;
        EXPECT_EQ(link.FirstRow, 3) << c.name;
        EXPECT_EQ(link.LastRow, 4) << c.name;
        EXPECT_EQ(link.FirstColumn, 1) << c.name;
        EXPECT_EQ(link.LastColumn, 2) << c.name;
        // None of these bodies carries a display name, so none may be read.
        EXPECT_TRUE(link.DisplayName.isEmpty()) << c.name;
    }
}

struct DisplayNameCase
{
    const char *name;
    quint32 flags;
};

TEST(HyperlinkBody, DisplayNameIsReadWheneverItsFlagIsSet)
{
    // with and without "the site gave the display name", and with a frame name
    const DisplayNameCase cases[] = {
        {"display name given by the site", 0x017},
        {"display name alone", 0x013},
        {"display and frame names", 0x093},
    };
    for (const DisplayNameCase &c : cases) {
        QByteArray body = Beginning(c.flags) + LinkString(QStringLiteral("Tıkla"));
        // The frame-name string sits between the display name and the moniker, and only when its
        // flag is set.
        if (c.flags & HLinkHasFrameName)
            body += LinkString(QStringLiteral("_blank"));
        body += UrlMoniker(QStringLiteral("https://example.com/"));
        const THyperlinkRecord link = RecordDataToHyperlink(body);
        EXPECT_EQ(link.DisplayName, QStringLiteral("Tıkla")) << c.name;
        EXPECT_EQ(link.Target, QStringLiteral("https://example.com/")) << c.name;
        EXPECT_EQ(link.Kind, hltURL) << c.name;
    }
}

TEST(HyperlinkBody, DisplayNamedLinksOfEveryKind)
{
    const QByteArray display = LinkString(QStringLiteral("Aç"));
    // The display name follows the beginning directly; the place and UNC targets come next as
    // plain link strings, not monikers.
    const QByteArray place = Beginning(0x01C) + display + LinkString(QStringLiteral("Sheet2!C3"));
    const QByteArray unc = Beginning(0x117) + display + LinkString(QStringLiteral("\\\\s\\p\\a.xls"));
    const QByteArray mail = Beginning(0x017) + display + UrlMoniker(QStringLiteral("mailto:a@b.com"));
    EXPECT_EQ(RecordDataToHyperlink(place).Target, QStringLiteral("Sheet2!C3"));
    EXPECT_EQ(RecordDataToHyperlink(place).Kind, hltCurrentWorkbook);
    EXPECT_EQ(RecordDataToHyperlink(unc).Target, QStringLiteral("\\\\s\\p\\a.xls"));
    EXPECT_EQ(RecordDataToHyperlink(unc).Kind, hltUNC);
    EXPECT_EQ(RecordDataToHyperlink(mail).Target, QStringLiteral("mailto:a@b.com"));
    for (const QByteArray &body : {place, unc, mail})
        EXPECT_EQ(RecordDataToHyperlink(body).DisplayName, QStringLiteral("Aç"));
}

TEST(HyperlinkBody, FileMonikerOfAnotherProgram)
{
    // The 8-bit path is decoded with the current code page, so the expected text below depends on
    // this setting.
    SetXLSCodePage(XLSDefaultCodePage);
    // one step up, an 8-bit path in the code page, no UTF-16 path
    const QByteArray relative = Beginning(0x001) + fileClass + Hex("0100") + DWord(6) + Hex("de2e786c7300")
        + Hex("ffffadde") + QByteArray(20, '\0') + DWord(0);
    const THyperlinkRecord link = RecordDataToHyperlink(relative);
    EXPECT_EQ(link.Kind, hltFile);
    EXPECT_EQ(link.Target, QStringLiteral("..\\Ş.xls"));

    // both paths: the longer one is taken
    const QByteArray both = Beginning(0x003) + fileClass + Hex("0000") + DWord(9) + QByteArray("C:\\a.xls\0", 9)
        + Hex("ffffadde") + QByteArray(20, '\0') + DWord(6 + 20) + DWord(20) + Hex("0300")
        + Utf16(QStringLiteral("C:\\ağ.xlsx"));
    // The UTF-16 path is ten characters, 20 bytes; the 26 before it counts those 20 plus the
    // 4-byte length and 2-byte word that precede them. That path is longer than "C:\a.xls", so it
    // is taken.
    EXPECT_EQ(RecordDataToHyperlink(both).Target, QStringLiteral("C:\\ağ.xlsx"));
}

TEST(HyperlinkBody, PlaceWithoutLocationFlagHasNoTarget)
{
    // With flags 0, the string after the beginning is not taken as a target: the kind is the
    // current workbook and the target stays empty.
    const THyperlinkRecord link = RecordDataToHyperlink(Beginning(0x000) + LinkString(QStringLiteral("x")));
    EXPECT_EQ(link.Kind, hltCurrentWorkbook);
    EXPECT_TRUE(link.Target.isEmpty());
}

TEST(HyperlinkBody, UnknownMonikerClassIsAnError)
{
    // Sixteen bytes that match none of the three classes above.
    const QByteArray body = Beginning(0x003) + Hex("00112233445566778899aabbccddeeff") + DWord(0);
    try {
        RecordDataToHyperlink(body);
        FAIL() << "accepted an unknown moniker";
    } catch (const EXLSError &e) {
        EXPECT_EQ(e.ErrorCode(), EXLS_INVALIDHLINK);
    }
}

TEST(HyperlinkBody, EveryTruncationIsAnError)
{
    const QByteArray display = LinkString(QStringLiteral("Ad"));
    const QByteArray bodies[] = {
        Beginning(0x017) + display + UrlMoniker(QStringLiteral("http://a.b/")),
        rangeA1 + HyperlinkToRecordData(QStringLiteral("C:\\a.xls"), hltFile),
        rangeA1 + HyperlinkToRecordData(QStringLiteral("\\\\s\\a.xls"), hltUNC),
        rangeA1 + HyperlinkToRecordData(QStringLiteral("Sheet1!A1"), hltCurrentWorkbook),
    };
    for (const QByteArray &body : bodies) {
        // Each full body must parse first; then every shorter prefix, down to zero bytes, must
        // throw, so no field is read past the end.
        ASSERT_NO_THROW(RecordDataToHyperlink(body));
        for (qsizetype size = 0; size < body.size(); ++size)
            EXPECT_THROW(RecordDataToHyperlink(body.left(size)), EXLSError) << "size " << size << " of " << body.size();
    }
}

TEST(HyperlinkBody, HugeCountsAreErrorsNotReads)
{
    const QByteArray bodies[] = {
        Beginning(0x008) + DWord(0xFFFFFFFF),
        Beginning(0x013) + DWord(0x80000000),
        Beginning(0x003) + urlClass + DWord(0xFFFFFFF0),
        Beginning(0x003) + fileClass + Hex("0000") + DWord(0xFFFFFFFF),
    };
    for (const QByteArray &body : bodies)
        EXPECT_THROW(RecordDataToHyperlink(body), EXLSError);
}

TEST(HyperlinkBody, DamagedBodiesOnlyEverThrowTheHyperlinkError)
{
    const QByteArray valid[] = {
        Beginning(0x097) + LinkString(QStringLiteral("Ad")) + LinkString(QStringLiteral("_top"))
            + UrlMoniker(QStringLiteral("http://a.b/")),
        rangeA1 + HyperlinkToRecordData(QStringLiteral("C:\\a.xls"), hltFile),
        rangeA1 + HyperlinkToRecordData(QStringLiteral("\\\\s\\a.xls"), hltUNC),
    };
    // A fixed seed makes every run damage the bodies the same way, so a failing round can be
    // repeated.
    QRandomGenerator random(20240611);
    for (const QByteArray &body : valid) {
        for (int round = 0; round < 2000; ++round) {
            QByteArray damaged = body;
            // One to three random bytes are overwritten, then the body is cut at a random length
            // from 0 up to its full size.
            for (int flips = random.bounded(1, 4); flips > 0; --flips)
                damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
            damaged.truncate(random.bounded(int(damaged.size()) + 1));
            // A damaged body may still parse. Only a thrown EXLSError is checked, and any other
            // exception type escapes and fails the test.
            try {
                RecordDataToHyperlink(damaged);
            } catch (const EXLSError &e) {
                EXPECT_EQ(e.ErrorCode(), EXLS_INVALIDHLINK);
            }
        }
    }
}

TEST(TaggedStrings, GetFindsOnlyItsTag)
{
    // SetTaggedValue returns the new bytes; starting from an empty array begins a fresh list.
    QByteArray tagged = SetTaggedValue(QByteArray(), 'F', "=A1+1");
    tagged = SetTaggedValue(tagged, 'H', "link");
    EXPECT_EQ(GetTaggedValue(tagged, 'F'), QByteArray("=A1+1"));
    EXPECT_EQ(GetTaggedValue(tagged, 'H'), QByteArray("link"));
    EXPECT_EQ(GetTaggedValue(tagged, 'R'), QByteArray());
    // Each entry is separator, tag, separator, value, separator, so consecutive entries put two
    // separators between them.
    EXPECT_EQ(tagged, CellTagSeparator + 'F' + CellTagSeparator + "=A1+1" + CellTagSeparator + CellTagSeparator + 'H'
                          + CellTagSeparator + "link" + CellTagSeparator);
}

TEST(TaggedStrings, SetReplacesInPlaceAndEmptyRemoves)
{
    QByteArray tagged = SetTaggedValue(SetTaggedValue(SetTaggedValue({}, 'A', "1"), 'B', "2"), 'C', "3");
    // Replacing B keeps it between A and C instead of moving it to the end.
    const QByteArray replaced = SetTaggedValue(tagged, 'B', "22");
    EXPECT_EQ(replaced, SetTaggedValue(SetTaggedValue(SetTaggedValue({}, 'A', "1"), 'B', "22"), 'C', "3"));
    const QByteArray removed = SetTaggedValue(tagged, 'B', QByteArray());
    EXPECT_EQ(removed, SetTaggedValue(SetTaggedValue({}, 'A', "1"), 'C', "3"));
    // Removing a tag that is absent returns the input unchanged.
    EXPECT_EQ(SetTaggedValue(removed, 'B', QByteArray()), removed);
}

TEST(TaggedStrings, MissingClosingSeparator)
{
    const QByteArray link = SetTaggedValue(QByteArray(), 'H', "link");
    const QByteArray broken = link + CellTagSeparator + 'F' + CellTagSeparator + "=A1";
    // An entry without its closing separator yields no value, even though its text is present.
    EXPECT_EQ(GetTaggedValue(broken, 'F'), QByteArray());
    // The cut-off entry is replaced; the tags before it stay.
    const QByteArray mended = SetTaggedValue(broken, 'F', "=B2");
    EXPECT_EQ(mended, SetTaggedValue(link, 'F', "=B2"));
    EXPECT_EQ(GetTaggedValue(mended, 'H'), QByteArray("link"));
    // Removing F drops the cut-off tail and leaves the H entry exactly as written.
    EXPECT_EQ(SetTaggedValue(broken, 'F', QByteArray()), link);
}

} // namespace
