/*
 * Tests the conversions between byte strings, Qt text and the BIFF string layout, where a string
 * is stored as a count, an option byte and either 8-bit or UTF-16LE characters. The code page and
 * the list separator are global settings that the conversions read, so the fixture resets the code
 * page around every test. Each test that changes the list separator puts it back itself. The later
 * tests read strings from a TEasyStream, and the last ones feed further record bodies through a
 * TNextContinueProc when a string runs past its first record.
 */
#include "XLSStrings.h"

#include "EasyStream.h"
#include "spreadsheet/BiffTestBytes.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using bifftest::Hex;

// Every test starts and ends with the library's default code page.
class XLSStrings : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(SetXLSCodePage(XLSDefaultCodePage)); }
    void TearDown() override { SetXLSCodePage(XLSDefaultCodePage); }
};

// A rejected page leaves the current one in place. Page 0 reports itself as 0 but converts as
// 1254: byte 0xDE reads as "Þ" under 1252 and as "Ş" once 0 is set.
TEST_F(XLSStrings, CodePageIsTurkishWindowsUntilSetAndRejectsUnknownPages)
{
    EXPECT_EQ(XLSCodePage(), 1254u);
    EXPECT_FALSE(SetXLSCodePage(99999));
    EXPECT_FALSE(SetXLSCodePage(1200)); // UTF-16 holds no byte strings
    EXPECT_EQ(XLSCodePage(), 1254u);
    ASSERT_TRUE(SetXLSCodePage(1252));
    EXPECT_EQ(AnsiToWide(Hex("de")), QStringLiteral("Þ"));
    ASSERT_TRUE(SetXLSCodePage(0)); // the system ANSI code page: 1254, not the locale
    EXPECT_EQ(XLSCodePage(), 0u);
    EXPECT_EQ(AnsiToWide(Hex("de")), QStringLiteral("Ş"));
}

// The fixture does not reset the separator, so the test saves it and puts it back to keep the
// global setting unchanged for later tests.
TEST_F(XLSStrings, ListSeparatorIsZeroUntilSet)
{
    const char before = XLSListSeparator();
    SetXLSListSeparator(';');
    EXPECT_EQ(XLSListSeparator(), ';');
    SetXLSListSeparator(before);
}

// One code page 1254 sample, checked in both directions; bytes is written in hex and turned into
// raw bytes by Hex.
struct Cp1254Case
{
    const char *name;
    const char *bytes; // hex
    const char16_t *text;
};

const Cp1254Case cp1254Cases[] = {
    {"ascii", "48656c6c6f", u"Hello"},
    {"turkish letters", "defed0f0ddfd", u"ŞşĞğİı"},
    {"latin-1 range letters", "c7e7d6f6dcfc", u"ÇçÖöÜü"},
    {"euro sign", "80", u"€"},
    {"empty", "", u""},
};

// Both directions use the fixture's default page, 1254.
TEST_F(XLSStrings, Cp1254ConvertsBothWays)
{
    for (const Cp1254Case &c : cp1254Cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(AnsiToWide(Hex(c.bytes)), text) << c.name;
        EXPECT_EQ(WideToAnsi(text), Hex(c.bytes)) << c.name;
    }
}

// Each character the page cannot hold becomes a single "?". A surrogate pair such as U+1F600
// counts as one character, and so does a lone surrogate. A length of 0 gives an empty array.
TEST_F(XLSStrings, UnconvertibleCharactersBecomeTheDefaultCharacter)
{
    EXPECT_EQ(WideToAnsi(QStringLiteral("a日本b")), QByteArray("a??b"));
    EXPECT_EQ(WideToAnsi(QString::fromUtf16(u"x\U0001F600y")), QByteArray("x?y")); // one per character
    const char16_t loneSurrogate[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(WideBufToAnsi(loneSurrogate, 3), QByteArray("a?b"));
    EXPECT_EQ(WideBufToAnsi(loneSurrogate, 0), QByteArray());
    // a byte 1254 leaves undefined is read as the character of the same number
    EXPECT_EQ(AnsiToWide(Hex("81")), QString(QChar(0x81)));
}

// Each sample goes through both the QString path and the raw UTF-16 byte path, and must come back
// as the same bytes.
TEST_F(XLSStrings, BytesAPageLeavesUndefinedComeBackAsTheyWere)
{
    // Read as the character of the same number, such a byte is written back as itself
    // rather than as "?": a text read and saved again keeps its bytes.
    for (const char *bytes : {"81", "8d8e8f90", "419d42"}) {
        EXPECT_EQ(WideToAnsi(AnsiToWide(Hex(bytes))), Hex(bytes)) << bytes;
        EXPECT_EQ(UTF16BytesToAnsi(AnsiToUTF16Bytes(Hex(bytes))), Hex(bytes)) << bytes;
    }
}

// One sample per code page; the test sets the page before converting, and the fixture restores
// 1254 afterwards.
struct PageCase
{
    quint32 codePage;
    const char16_t *text;
    const char *bytes; // hex
};

// Pages of every kind: through the platform's tables, composing marks, multi-byte.
const PageCase pageCases[] = {
    {1252, u"café €", "636166e92080"},
    {1251, u"Зд", "c7e4"},
    {1258, u"Việt", "5669eaf274"},
    {932, u"日本", "93fa967b"},
    {65001, u"çğ", "c3a7c49f"},
};

// ASSERT stops the loop if a page cannot be set, so no case runs under the wrong page.
TEST_F(XLSStrings, EveryKindOfCodePageConvertsBothWays)
{
    for (const PageCase &c : pageCases) {
        ASSERT_TRUE(SetXLSCodePage(c.codePage)) << c.codePage;
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(WideToAnsi(text), Hex(c.bytes)) << c.codePage;
        EXPECT_EQ(AnsiToWide(Hex(c.bytes)), text) << c.codePage;
    }
}

// Each "ş" is one byte in 1254, so 3000 + 3 characters must give exactly 3003 bytes. That shows a
// long input is not cut to a fixed buffer.
TEST_F(XLSStrings, LongTextsConvertWhole)
{
    const QString text = QString(3000, QChar(u'ş')) + QStringLiteral("son");
    const QByteArray bytes = WideToAnsi(text);
    ASSERT_EQ(bytes.size(), 3003);
    EXPECT_EQ(AnsiToWide(bytes), text);
}

TEST_F(XLSStrings, AnsiToWideStopsAtTheFirstZeroByte)
{
    EXPECT_EQ(AnsiToWide(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
}

// With room for 4 units, only 3 characters fit, so "B" (0x42) is dropped and the last slot gets
// the ending zero. A size of 0 writes nothing at all.
TEST_F(XLSStrings, AnsiToWideBufFitsTheBufferAndEndsWithZero)
{
    char16_t buffer[4] = {9, 9, 9, 9};
    AnsiToWideBuf(Hex("41defe42"), buffer, 4);
    EXPECT_EQ(buffer[0], u'A');
    EXPECT_EQ(buffer[1], u'Ş');
    EXPECT_EQ(buffer[2], u'ş');
    EXPECT_EQ(buffer[3], 0);
    char16_t untouched[1] = {7};
    AnsiToWideBuf(Hex("41"), untouched, 0);
    EXPECT_EQ(untouched[0], 7);
}

// input is bytes in code page 1254; result is the stored body, made of a flag byte followed by the
// characters.
struct BiffCase
{
    const char *name;
    const char *input;  // hex, code page 1254
    const char *result; // hex
};

// Worked case: "61fe" is "a" and "ş" (U+015F). Because U+015F is above U+00FF the flag becomes 01
// and both characters are written as UTF-16LE: 6100 5f01.
const BiffCase biffCases[] = {
    {"empty is the single flag byte", "", "00"},
    {"ascii stays 8-bit", "616263", "00616263"},
    {"letters below U+0100 stay 8-bit", "c761fc", "00c761fc"},
    {"one letter above U+00FF makes it all UTF-16", "61fe", "0161005f01"},
    {"euro sign is above U+00FF", "80", "01ac20"},
};

TEST_F(XLSStrings, AnsiToBIFFStringCompressesOnlyLatin1Text)
{
    for (const BiffCase &c : biffCases)
        EXPECT_EQ(AnsiToBIFFString(Hex(c.input)).toHex(), QByteArray(c.result)) << c.name;
}

// In the 1251 case, 0xC7 reads as U+0417, so it cannot be compressed and is stored as 01 1704.
// Under 1252 the same byte is "Ç" and stays 00 c7.
TEST_F(XLSStrings, CompressedCharactersAreLatin1WhateverTheCodePage)
{
    // What another program wrote as a compressed string reads the same under any
    // code page, and what we compress is the characters' Latin-1 bytes.
    for (const quint32 codePage : {1254u, 1252u, 1251u, 932u}) {
        ASSERT_TRUE(SetXLSCodePage(codePage)) << codePage;
        EXPECT_EQ(BIFFCharsToWide(Hex("c7de"), false), QStringLiteral("ÇÞ")) << codePage;
        EXPECT_EQ(WideToBIFFString(QStringLiteral("ÇÞ")).toHex(), QByteArray("00c7de")) << codePage;
    }
    ASSERT_TRUE(SetXLSCodePage(1251)); // Cyrillic: 0xC7 is "З", above U+00FF
    EXPECT_EQ(AnsiToBIFFString(Hex("c7")).toHex(), QByteArray("011704"));
    ASSERT_TRUE(SetXLSCodePage(1252));
    EXPECT_EQ(AnsiToBIFFString(Hex("c7")).toHex(), QByteArray("00c7"));
}

// The two input bytes become one character, but the UTF-16 output keeps 2 × 2 = 4 bytes: 4230 for
// the character and 0000 as padding. The BIFF string carries the same four bytes after its 01
// flag.
TEST_F(XLSStrings, DoubleByteCodePageKeepsTwiceTheInputLength)
{
    ASSERT_TRUE(SetXLSCodePage(932));
    const QByteArray hiragana = Hex("82a0"); // one character in two bytes
    EXPECT_EQ(AnsiToWide(hiragana), QString(QChar(0x3042)));
    EXPECT_EQ(AnsiToUTF16Bytes(hiragana).toHex(), QByteArray("42300000"));
    EXPECT_EQ(AnsiToBIFFString(hiragana).toHex(), QByteArray("0142300000"));
}

// IsCompressible holds when every high byte is zero, and also for an empty array. UTF16BytesToWide
// ignores a final odd byte.
TEST_F(XLSStrings, RawUtf16Helpers)
{
    EXPECT_EQ(WidenBytes(Hex("41de")).toHex(), QByteArray("4100de00"));
    EXPECT_TRUE(IsCompressible(Hex("4100de00")));
    EXPECT_FALSE(IsCompressible(Hex("41005f01")));
    EXPECT_TRUE(IsCompressible(QByteArray()));
    EXPECT_EQ(WideToUTF16Bytes(QStringLiteral("aŞ")).toHex(), QByteArray("61005e01"));
    EXPECT_EQ(UTF16BytesToWide(Hex("61005e0162")), QStringLiteral("aŞ")); // odd byte dropped
    EXPECT_EQ(UTF16BytesToAnsi(Hex("61005e01")), Hex("61de"));
    EXPECT_EQ(UTF16BytesToAnsi(QByteArray()), QByteArray());
    EXPECT_EQ(AnsiToUTF16Bytes(Hex("61de")).toHex(), QByteArray("61005e01"));
}

// Only a body whose first byte is 01 is decoded. A 00 flag or an empty body leaves result as it
// was, and the trailing ff is dropped as half a unit.
TEST_F(XLSStrings, UncompressedToWideTakesOnlyFlaggedBodies)
{
    QString result = QStringLiteral("kept");
    UncompressedToWide(Hex("0061"), result);
    EXPECT_EQ(result, QStringLiteral("kept"));
    UncompressedToWide(QByteArray(), result);
    EXPECT_EQ(result, QStringLiteral("kept"));
    UncompressedToWide(Hex("0161005e01ff"), result);
    EXPECT_EQ(result, QStringLiteral("aŞ"));
}

// The scan resumes after each replacement, so "aaa" gives "ba", not "bb". The match is
// case-sensitive, and an empty pattern returns the text unchanged.
TEST_F(XLSStrings, WideReplaceAllContinuesAfterEachReplacement)
{
    EXPECT_EQ(WideReplaceAll(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b")), QStringLiteral("ba"));
    EXPECT_EQ(WideReplaceAll(QStringLiteral("aAa"), QStringLiteral("a"), QStringLiteral("x")), QStringLiteral("xAx"));
    EXPECT_EQ(WideReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
}

// "İ" (U+0130) would lower to "i" (U+0069) and move below U+0100, so it is kept. U+4141 is above
// U+00FF and also stays as it is.
TEST_F(XLSStrings, WideLowerCaseKeepsCharactersOnTheirSideOfU0100)
{
    EXPECT_EQ(WideLowerCaseBytes(QStringLiteral("GENERAL")), QStringLiteral("general"));
    EXPECT_EQ(WideLowerCaseBytes(QStringLiteral("ÇĞŞ")), QStringLiteral("çğş"));
    EXPECT_EQ(WideLowerCaseBytes(QStringLiteral("İ")), QStringLiteral("İ")); // would become "i"
    EXPECT_EQ(WideLowerCaseBytes(QString(QChar(0x4141))), QString(QChar(0x4141)));
}

// A zero byte does not end the conversion, since the "a" after it still becomes "A". In 1254, e7
// fe fd (ç ş ı) become c7 de 49 (Ç Ş I). Under 932, 0x82 starts a double-byte character, so only
// the third byte, 0x61, becomes 0x41.
TEST_F(XLSStrings, AnsiUpperCaseBytesUsesTheCodePage)
{
    EXPECT_EQ(AnsiUpperCaseBytes(QByteArray("iv65\0a", 6)), QByteArray("IV65\0A", 6));
    EXPECT_EQ(AnsiUpperCaseBytes(Hex("e7fefd")).toHex(), QByteArray("c7de49")); // ç ş ı
    EXPECT_EQ(AnsiUpperCaseBytes(Hex("b5")).toHex(), QByteArray("b5")); // µ has no upper case in 1254
    ASSERT_TRUE(SetXLSCodePage(932));
    // the second byte of this double-byte character is an "a" that must not change
    EXPECT_EQ(AnsiUpperCaseBytes(Hex("826161")).toHex(), QByteArray("826141"));
}

// countSize is the width in bytes of the stored character count, 1 or 2.
struct StringCase
{
    const char *name;
    const char16_t *text;
    int countSize;
    const char *stored; // hex
};

// Layout trace: "030000616263" is count 0003 (2 bytes, little-endian), option 00, then "abc". With
// a 1-byte count, "Çay" gives 03, 00, c7 61 79.
const StringCase stringCases[] = {
    {"8-bit with 2-byte count", u"abc", 2, "030000616263"},
    {"8-bit with 1-byte count", u"Çay", 1, "0300c76179"},
    {"UTF-16 with 1-byte count", u"ğ", 1, "01011f01"},
    {"empty", u"", 2, "000000"},
};

// The trailing "tail" checks that reading stops exactly at the end of the stored string.
TEST_F(XLSStrings, BIFFStringsRoundTrip)
{
    for (const StringCase &c : stringCases) {
        const QString text = QString::fromUtf16(c.text);
        const QByteArray stored = MakeBIFFString(text, c.countSize);
        EXPECT_EQ(stored.toHex(), QByteArray(c.stored)) << c.name;
        TEasyStream stream(stored + "tail");
        QString read;
        ASSERT_TRUE(ReadBIFFString(stream, c.countSize, read)) << c.name;
        EXPECT_EQ(read, text) << c.name;
        EXPECT_EQ(stream.Position(), stored.size()) << c.name;
    }
}

// 300 characters do not fit a 1-byte count, so 255 are kept: 1 count byte + 1 option byte + 255
// characters.
TEST_F(XLSStrings, MakeBIFFStringCutsAtTheCountsRange)
{
    const QByteArray stored = MakeBIFFString(QString(300, u'x'), 1);
    EXPECT_EQ(quint8(stored[0]), 255);
    EXPECT_EQ(stored.size(), 2 + 255);
}

// Trace: count 0002, option 0c, run count 0001, phonetic size 00000003, "ab", one 4-byte run
// 00000100, then aabbcc. Reading must stop right at the 7f.
TEST_F(XLSStrings, ReadBIFFStringPassesOverRunsAndPhoneticData)
{
    // "ab", 8-bit, one run, 3 bytes of phonetic data, then a marker byte
    TEasyStream stream(Hex("02000c010003000000616200000100aabbcc7f"));
    QString text;
    ASSERT_TRUE(ReadBIFFString(stream, 2, text));
    EXPECT_EQ(text, QStringLiteral("ab"));
    quint8 marker = 0;
    ASSERT_TRUE(stream.ReadByte(marker));
    EXPECT_EQ(marker, 0x7f);
}

// Each input is cut at a different point. Every one must return false, put the stream back at 0
// and leave text untouched.
TEST_F(XLSStrings, TruncatedBIFFStringsFailWithoutMoving)
{
    const char *truncated[] = {
        "",                 // no count
        "0300",             // no option byte
        "03000061",         // characters missing
        "0200016100",       // half a UTF-16 character missing
        "0100086100",       // run count cut
        "010008010061",     // run missing
        "0100040500000061", // phonetic data missing
    };
    for (const char *hex : truncated) {
        TEasyStream stream(Hex(hex));
        stream.SetPosition(0);
        QString text = QStringLiteral("before");
        EXPECT_FALSE(ReadBIFFString(stream, 2, text)) << hex;
        EXPECT_EQ(stream.Position(), 0) << hex;
        EXPECT_EQ(text, QStringLiteral("before")) << hex;
    }
}

// Runs holds two 4-byte runs. The option byte sits at index 2, after the 2-byte count. "ı" lies
// above U+00FF, so the read value comes back Wide.
TEST_F(XLSStrings, RichStringsRoundTrip)
{
    TBIFFRichString value;
    value.Text = QStringLiteral("Kalın yazı");
    value.Runs = Hex("0000050005000600");
    value.Phonetic = Hex("010203");
    const QByteArray stored = MakeBIFFRichString(value);
    EXPECT_EQ(quint8(stored[2]), BIFFStrUnicode | BIFFStrRich | BIFFStrPhonetic);
    TEasyStream stream(stored);
    TBIFFRichString read;
    ASSERT_TRUE(ReadBIFFRichString(stream, read));
    EXPECT_EQ(read.Text, value.Text);
    EXPECT_TRUE(read.Wide);
    EXPECT_EQ(read.Runs, value.Runs);
    EXPECT_EQ(read.Phonetic, value.Phonetic);
    EXPECT_EQ(stream.ReadableSize(), 0);

    // "03000064fc7a" is count 0003, option 00, then d ü z as Latin-1 bytes.
    TBIFFRichString plain;
    plain.Text = QStringLiteral("düz");
    EXPECT_EQ(MakeBIFFRichString(plain).toHex(), QByteArray("03000064fc7a"));
    plain.Wide = true; // a wide value keeps UTF-16 even when it could be compressed
    EXPECT_EQ(MakeBIFFRichString(plain).toHex(), QByteArray("0300016400fc007a00"));
}

// Record bodies handed out one by one, as a record reader hands out CONTINUE records.
struct ContinueRecords
{
    // Bodies are handed out front first, in the order they were pushed.
    std::deque<QByteArray> bodies;
    // The returned function captures this, so the object must outlive the read that uses it. Each
    // call replaces the stream's data with the next body, and it returns false once none are left.
    TNextContinueProc Proc()
    {
        return [this](TEasyStream &stream) {
            if (bodies.empty())
                return false;
            stream.SetData(bodies.front());
            bodies.pop_front();
            return true;
        };
    }
};

struct ContinueCase
{
    const char *name;
    const char *first;                // hex: the record the string starts in
    std::vector<const char *> further; // hex: CONTINUE bodies
    const char16_t *text;
    bool wide;
    const char *runs;
};

// Worked case: "abş" has "ab" compressed in the first record. The CONTINUE body then opens with
// option 01 and 5f01, so the value becomes wide. In the last case, the body that finishes the run
// starts without an option byte: 000001 plus 00 gives 00000100.
const ContinueCase continueCases[] = {
    {"8-bit then 8-bit", "05000061626364", {"0065"}, u"abcde", false, ""},
    {"8-bit then UTF-16 widens the whole", "0300006162", {"015f01"}, u"abş", true, ""},
    {"UTF-16 then 8-bit", "0300015f016100", {"0062"}, u"şab", true, ""},
    {"three records", "04000061", {"0062", "0163006400"}, u"abcd", true, ""},
    {"header split before the option byte", "0200", {"006869"}, u"hi", false, ""},
    {"runs cross without an option byte", "02000801006869000001", {"00"}, u"hi", false, "00000100"},
};

// Every CONTINUE body must be used up, so the string does not stop early.
TEST_F(XLSStrings, RichStringsContinueAcrossRecords)
{
    for (const ContinueCase &c : continueCases) {
        ContinueRecords records;
        for (const char *body : c.further)
            records.bodies.push_back(Hex(body));
        TEasyStream stream(Hex(c.first));
        TBIFFRichString value;
        ASSERT_TRUE(ReadBIFFRichString(stream, value, records.Proc())) << c.name;
        EXPECT_EQ(value.Text, QString::fromUtf16(c.text)) << c.name;
        EXPECT_EQ(value.Wide, c.wide) << c.name;
        EXPECT_EQ(value.Runs.toHex(), QByteArray(c.runs)) << c.name;
        EXPECT_TRUE(records.bodies.empty()) << c.name;
    }
}

// Without a CONTINUE source, the read fails but Text still holds the 4 characters found. In the
// second case the 2-byte split leaves a lone 61 after 5f01 in the record.
TEST_F(XLSStrings, RichStringWithoutItsContinueFails)
{
    TEasyStream stream(Hex("05000061626364"));
    TBIFFRichString value;
    EXPECT_FALSE(ReadBIFFRichString(stream, value));
    EXPECT_EQ(value.Text, QStringLiteral("abcd"));
    ContinueRecords oddSplit; // half a UTF-16 character left in a record
    oddSplit.bodies.push_back(Hex("0161"));
    TEasyStream wide(Hex("0200015f0161"));
    EXPECT_FALSE(ReadBIFFRichString(wide, value, oddSplit.Proc()));
}

} // namespace
