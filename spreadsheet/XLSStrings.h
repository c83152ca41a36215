#pragma once

// The library's two string kinds and their conversions. A byte string (QByteArray)
// holds text in the library's code page or raw bytes; a wide string (QString) holds
// UTF-16. "Raw UTF-16 bytes" are UTF-16LE code units, two bytes each.

#include <QByteArray>
#include <QString>

#include <functional>

class TEasyStream;

// --- process-wide settings ---------------------------------------------------------

/// The code page the family's Windows programs use; it stands for "the system's
/// ANSI code page" (code page 0) here, whatever the locale.
constexpr quint32 XLSDefaultCodePage = 1254;

/// The library's code page, used by every conversion between byte strings and UTF-16.
/// One value for the process; 1254 until set.
quint32 XLSCodePage();
/// Sets the library's code page; 0 means the system's ANSI code page (1254). Answers
/// false, changing nothing, for a code page this system cannot convert.
bool SetXLSCodePage(quint32 codePage);

/// The list separator of A1 area lists, formulas and validation lists; '\0' until set.
char XLSListSeparator();
void SetXLSListSeparator(char separator);

// --- code-page conversions (never throw; unconvertible characters become '?') -------

/// Converts text into at most bufferUnits - 1 units of buffer and ends them with a
/// zero unit; answers buffer.
char16_t *AnsiToWideBuf(const QByteArray &text, char16_t *buffer, int bufferUnits);
/// The count units converted to the library's code page.
QByteArray WideBufToAnsi(const char16_t *units, qsizetype count);
/// The text converted to the library's code page.
QByteArray WideToAnsi(const QString &text);
/// The byte string up to its first zero byte, converted from the library's code page.
QString AnsiToWide(const QByteArray &text);
/// Each byte as one code unit (the byte, then a zero byte): Latin-1 widened.
QByteArray WidenBytes(const QByteArray &bytes);
/// Whether every code unit of raw UTF-16 bytes is below 256.
bool IsCompressible(const QByteArray &utf16Bytes);
/// A BIFF string body (option byte and characters) of a code-page text: 00 and the
/// Latin-1 bytes of its characters when all are below U+0100, else 01 and UTF-16LE
/// bytes, twice the input's length (zero units pad a shorter conversion).
QByteArray AnsiToBIFFString(const QByteArray &text);
QByteArray WideToUTF16Bytes(const QString &text);
/// The characters of a BIFF string body whose option byte is 1 into result; any
/// other body leaves result as it is.
void UncompressedToWide(const QByteArray &body, QString &result);
/// text converted to raw UTF-16 bytes, always twice its length (zero-padded).
QByteArray AnsiToUTF16Bytes(const QByteArray &text);
QByteArray UTF16BytesToAnsi(const QByteArray &bytes);
QString UTF16BytesToWide(const QByteArray &bytes);
/// Every occurrence of pattern replaced, left to right, case-sensitive; an empty
/// pattern changes nothing.
QString WideReplaceAll(const QString &text, const QString &pattern, const QString &replacement);
/// The text lower-cased character by character; characters below U+0100 stay below
/// it and the others stay at or above it (such a character is left as it is).
QString WideLowerCaseBytes(const QString &text);
/// Every non-zero byte upper-cased as a character of the library's code page; bytes
/// whose upper-case form the code page lacks stay as they are.
QByteArray AnsiUpperCaseBytes(const QByteArray &text);

// --- BIFF8 strings -------------------------------------------------------------------

/// Bits of a BIFF8 string's option byte.
enum : quint8 {
    BIFFStrUnicode = 0x01,  ///< characters are UTF-16LE, not Latin-1 bytes
    BIFFStrPhonetic = 0x04, ///< phonetic data follows the characters
    BIFFStrRich = 0x08,     ///< formatting runs follow the characters
};

/// The option byte and characters of text: 00 and one byte a character when every
/// unit is below U+0100 (the Latin-1 "compressed" form), else 01 and UTF-16LE.
QByteArray WideToBIFFString(const QString &text);
/// Characters of a BIFF string: UTF-16LE when wide, else one Latin-1 byte each (the
/// code page plays no part: that is what another program's file means).
QString BIFFCharsToWide(const QByteArray &chars, bool wide);

/// The count (countSize bytes: 1 or 2), option byte and characters of text. Text
/// beyond the count's range (255 or 65535 units) is cut.
QByteArray MakeBIFFString(const QString &text, int countSize);

/// A BIFF8 rich string: its text, whether it was or is to be stored in UTF-16,
/// its 4-byte formatting runs (character index, font index) and its phonetic block.
struct TBIFFRichString
{
    QString Text;
    bool Wide = false;
    QByteArray Runs;
    QByteArray Phonetic;
};

/// The stored form of a rich string: count (2 bytes), option byte, the run count
/// (when there are runs), the phonetic size (when there is phonetic data), the
/// characters, the runs and the phonetic data. Characters are UTF-16 when Wide is
/// set or some unit is U+0100 or above.
QByteArray MakeBIFFRichString(const TBIFFRichString &value);

/// Called when a string runs past the end of its record: fills the stream with the
/// next record's body (position 0) when that record is a CONTINUE, else answers false.
using TNextContinueProc = std::function<bool(TEasyStream &)>;

/// Reads a rich string (2-byte count) at the stream's position. Characters that run
/// past the record continue in the next CONTINUE record, which starts with an option
/// byte of its own; header, runs and phonetic data continue without one. Answers
/// false when the data end before the string does (value then holds what was read).
bool ReadBIFFRichString(TEasyStream &stream, TBIFFRichString &value,
                        const TNextContinueProc &nextContinue = {});

/// Reads a string with a count of countSize bytes (1 or 2) that lies wholly in the
/// stream; formatting runs and phonetic data are passed over. Answers false, leaving
/// the position as it was, when the stream ends before the string.
bool ReadBIFFString(TEasyStream &stream, int countSize, QString &text);
