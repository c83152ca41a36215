#pragma once

#include <QFlags>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <memory>

/// The reference-counted holder TStr::New hands out. The original had its own interface
/// with GetObj/SetObj and an interlocked count; std::shared_ptr gives the same: the
/// count is atomic, get() answers the held object, reset() replaces it, and the last
/// reference frees it.
template <class T>
using IShared = std::shared_ptr<T>;

/// A set of characters, given as the characters it holds. Where the position of a
/// character in the set matters (TStr::Replace with a list of replacements), it is the
/// position of its first occurrence in the order given.
class TCharSet
{
public:
    TCharSet() = default;
    TCharSet(std::initializer_list<QChar> chars);
    explicit TCharSet(QStringView chars) : m_chars(chars.toString()) {}

    bool Contains(QChar c) const { return m_chars.contains(c); }
    /// The position (from 0) of c in the order given; -1 when c is not in the set.
    qsizetype IndexOf(QChar c) const { return m_chars.indexOf(c); }

private:
    QString m_chars;
};

enum class TReplaceFlag { ReplaceAll = 0x1, IgnoreCase = 0x2 };
Q_DECLARE_FLAGS(TReplaceFlags, TReplaceFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TReplaceFlags)

/// A fluent text object: one text with a cursor on one of its characters.
///
/// Positions count UTF-16 code units from 1. Every transforming operation stores its
/// result through SetValue, which puts the cursor on the first character, and answers
/// the object itself so that calls chain: TStr::New(s)->Trim().Upper().Value().
/// Queries answer a piece of text and leave the value alone.
///
/// Case maps one UTF-16 code unit to one (QChar::toUpper/toLower, and "İ" lowers to
/// "i"), so no operation changes the length of a text by raising or lowering it ("ß"
/// stays "ß"). A digit is
/// what QChar::isDigit says; white space is codes 9 to 13 and the blank. Numbers and
/// dates follow FormatLocale().
///
/// Not for sharing between threads; only the holder's count is thread-safe.
class TStr
{
public:
    using TCharFunc = std::function<bool(int position, QChar c)>;
    using TIndexProc = std::function<void(int position)>;
    using TTextProc = std::function<void(const QString &piece)>;

    /// The original's Create(S).
    explicit TStr(const QString &value = QString());

    /// A new object in a shared holder that frees it with the last reference.
    static IShared<TStr> New(const QString &value);

    // --- value and cursor --------------------------------------------------------

    const QString &Value() const { return FValue; }
    /// Stores the text and puts the cursor on its first character (position 0 and
    /// character 0 for an empty text).
    TStr &SetValue(const QString &value);
    int Size() const { return FSize; }
    int Position() const { return FPosition; }
    /// The character at the cursor; QChar(0) outside 1..Size.
    QChar C() const { return FChar; }

    TStr &First();
    TStr &Last();
    /// Moves the cursor one forward (back) and answers the character there.
    QChar Next();
    QChar Prior();
    /// Whether the cursor stands past the end (or the text is empty).
    bool Eof() const;
    /// Whether the cursor stands before the start (or the text is empty).
    bool Bof() const;

    // --- walks -------------------------------------------------------------------

    /// Calls func(i, character i) for i = 1..Size until it answers true. The cursor
    /// does not move.
    TStr &Eof(const TCharFunc &func);
    /// Calls proc(i) for every i from start to stop inclusive (downwards when stop is
    /// below start), both first clamped to 0..Size with values below 1 becoming 0. The
    /// cursor stands on i during the call, so C() is character i or QChar(0) at 0; after
    /// the walk it stands one step past stop.
    TStr &EofRange(int start, int stop, const TIndexProc &proc);
    /// Calls proc with each piece that ends with sep (sep included), then with the rest
    /// after the last sep when there is one. An empty text gives no call. The cursor
    /// stands past the end afterwards.
    TStr &Eof(QChar sep, const TTextProc &proc);
    /// New(text)->Eof(sep, proc); answers 1.
    static int Eof(const QString &text, QChar sep, const TTextProc &proc);

    // --- queries -----------------------------------------------------------------

    /// The first count characters (all when count >= Size, none when count <= 0).
    QString LeftStr(int count) const;
    /// The last count characters.
    QString RightStr(int count) const;
    /// count characters from start (1-based; a start below 1 counts as 1).
    QString MidStr(int start, int count) const;
    /// Characters start..stop inclusive.
    QString CopyIndex(int start, int stop) const;
    /// From character n to the end, n included.
    QString AfterStr(int n) const;
    /// The text after the first occurrence of s (case-sensitive); empty when s does not
    /// occur or is empty.
    QString AfterStr(const QString &s) const;
    /// The text before the first occurrence of s; all of it when s does not occur.
    QString BeforeStr(const QString &s) const;
    /// The characters between the first start and the first stop after it. A start of
    /// several characters counts with its first character only, so that its other
    /// characters begin the answer ("x<<ab>>y" between "<<" and ">>" is "<ab").
    QString BetweenStr(QChar start, QChar stop) const;
    QString BetweenStr(const QString &start, const QString &stop) const;
    /// The text lowered, its first character raised.
    QString ProperStr() const;
    /// CaseSmart(delimiters) as text.
    QString ProperStr(const TCharSet &delimiters) const;
    /// Each character of v as its code in upper-case hexadecimal, at least two digits.
    static QString ToHexStr(const QString &v);
    /// ToDateTime of the value (the value itself stays as it is) written with the Qt
    /// date-time pattern format ("dd.MM.yyyy HH:mm") in FormatLocale().
    QString ToDateTimeStr(const QString &format) const;
    /// Whether the text contains any non-empty entry of strs, letters A to Z compared
    /// without regard to case.
    bool ContainsStrs(const QStringList &strs) const;

    // --- transformations (each stores its result and answers the object) ---------

    TStr &Left(int count);
    TStr &Right(int count);
    TStr &Mid(int start, int count);
    TStr &After(int n);
    TStr &After(const QString &s);
    TStr &Before(const QString &s);
    TStr &Between(QChar start, QChar stop);
    TStr &Between(const QString &start, const QString &stop);
    /// Lowers (raises) the character at charPos (1-based) when it lies in the text.
    TStr &LowerChar(int charPos);
    TStr &UpperChar(int charPos);
    /// Raises each character that follows a delimiter and is no delimiter itself, then
    /// the first character. Nothing is lowered.
    TStr &CaseSmart(const TCharSet &delimiters);
    TStr &Proper();
    TStr &Proper(const TCharSet &delimiters);
    /// c in front of (behind) the text up to len characters.
    TStr &PadLeft(int len, QChar c = QLatin1Char(' '));
    TStr &PadRight(int len, QChar c = QLatin1Char(' '));
    /// (length - Size) div 2 copies of c in front, then c behind up to length.
    TStr &StrCenter(int length, QChar c = QLatin1Char(' '));
    /// c in front unless the text begins with it, behind unless it ends with it; an
    /// empty text stays empty.
    TStr &Quote(QChar c);
    TStr &PrefixAdd(const QString &prefix);
    TStr &SuffixAdd(const QString &suffix);
    TStr &PrefixRemove(const QString &prefix);
    TStr &SuffixRemove(const QString &suffix);
    /// The text count times.
    TStr &StrRepeat(int count);
    /// The text repeated and cut to exactly length characters (empty stays empty).
    TStr &RepeatLength(int length);
    /// Every occurrence of removeStr removed, letters compared without regard to case.
    /// An empty removeStr removes nothing.
    TStr &Remove(const QString &removeStr);
    TStr &Remove(const QStringList &strs);
    TStr &RemoveChars(const TCharSet &chars);
    TStr &KeepChars(const TCharSet &chars);
    TStr &RemoveLeadingChars(const TCharSet &chars);
    TStr &RemoveEndChars(const TCharSet &chars);
    TStr &TrimCharsLeft(const TCharSet &chars);
    TStr &TrimCharsRight(const TCharSet &chars);
    TStr &TrimCharLeft(QChar c);
    TStr &TrimCharRight(QChar c);
    /// The first (last) n characters deleted.
    TStr &RemoveLeft(int n);
    TStr &RemoveRight(int n);
    /// search replaced by replace, left to right without overlap; all occurrences or the
    /// first only; IgnoreCase compares characters after raising them. An empty search on
    /// a non-empty text throws std::invalid_argument("Search string cannot be blank");
    /// on an empty text the value becomes replace.
    TStr &Replace(const QString &search, const QString &replace,
                  TReplaceFlags flags = TReplaceFlag::ReplaceAll);
    /// Every character of chars replaced by replaceStr.
    TStr &Replace(const TCharSet &chars, const QString &replaceStr);
    /// Every character of chars replaced by the entry of replacements at the character's
    /// position in the set; an entry that is the single character 0 removes it, and a
    /// character without an entry stays.
    TStr &Replace(const TCharSet &chars, const QStringList &replacements);
    TStr &ReplaceChar(QChar source, QChar replace);
    TStr &ReplaceChars(const TCharSet &chars, QChar replace);
    TStr &ReplaceButChars(const TCharSet &chars, QChar replace);
    /// Rewrites the text as a number in FormatLocale(): with fix, ".", "," and the
    /// locale's separator first all become decimal. Digits are kept, the rightmost
    /// decimal is the decimal point (the others are dropped as thousands marks), a "-"
    /// right before a digit, a decimal or a blank makes the number negative, and every
    /// other character is dropped ("1.234,50 TL" with ',' gives "1234,5" under a comma
    /// locale). The number is written with up to 15 significant digits; 0 writes
    /// defaultValue instead.
    TStr &FixNumber(QChar decimal, bool fix, double defaultValue);
    TStr &FixNumber(QChar decimal, double defaultValue);

    // --- transform properties (reading one transforms the text) ------------------

    /// A double quotation mark before and after the text (also for an empty text).
    TStr &DoubleQuote();
    TStr &Lower();
    /// C escape sequences decoded (\" \' \? \\ \a \b \f \n \r \t \v, one to three octal
    /// digits, \x with one or two hex digits); anything else stays as it stands.
    TStr &EscapedToString();
    /// Characters in reverse order; a surrogate pair stays one character.
    TStr &Reverse();
    TStr &SingleQuote();
    TStr &ToHex();
    /// One pair of matching outer quotation marks (' or ") removed.
    TStr &TrimQuotes();
    TStr &Upper();
    TStr &TrimLeft();
    TStr &TrimRight();
    TStr &Trim();
    TStr &RemoveNumbers();
    TStr &RemoveNonNumbers();
    /// Only digits, "+", "-" and the locale's decimal separator kept.
    TStr &RemoveNonNumbersMath();

    // --- conversions -------------------------------------------------------------

    /// The text read as a number in FormatLocale() (blanks around, sign, digits, the
    /// decimal separator, an exponent; no thousands separators). When that fails or
    /// gives exactly -1, the value is rewritten by FixNumber(decimal or the locale's
    /// separator when 0, fix, defaultValue) and read again; defaultValue when that
    /// fails too. Never throws.
    double ToFloat(double defaultValue = 0, QChar decimal = QChar(0), bool fix = false);
    /// ToFloat truncated toward zero; defaultValue when that lies outside 64 bits.
    qint64 ToInt(qint64 defaultValue = 0, QChar decimal = QChar(0), bool fix = false);
    /// RemoveNonNumbers (the value changes and loses its sign), then the digits as a
    /// 64-bit integer; defaultValue when none is left or the number is too large.
    qint64 ToIntMax(qint64 defaultValue = 0);
    /// The date and time found in the text (trimmed first; the value changes), as the
    /// original's date-time: days since 1899-12-30 with the time of day as fraction
    /// (DaySerial). Digit runs are read in groups of three, whatever separates them: a
    /// group with a four-digit year first or last is a date ("2023-01-15", "15.01.2023";
    /// a month above 12 swaps with the day), one whose runs end with ":" is a time,
    /// followed by "AM", "PM" or three digits of milliseconds ("10:20:30 PM",
    /// "10:20:30.123"); "2023-01-15T10:20:30" reads both. 0 when the text holds neither,
    /// or an impossible date or time; a year of 0 counts as no date.
    double ToDateTime();
    /// ToDateTime cut to the day; its fraction of the day.
    double ToDate();
    double ToTime();
    /// The object's fields in order: Value, Size, Char, Position, Error.
    nlohmann::ordered_json ToJson() const;

    // --- splitting and joining ---------------------------------------------------

    /// Cuts the text at every occurrence of sep into list (cleared first). Pieces
    /// are trimmed when allowTrim; empty pieces are kept only when allowEmptyString;
    /// the rest after the last separator is added as it is.
    TStr &ToStrings(const QString &sep, QStringList &list, bool allowEmptyString, bool allowTrim);

    /// ToStrings, then every piece trimmed of white space.
    QStringList Split(const QString &sep, bool allowEmpty = false, bool allowTrim = true) const;
    static QStringList Split(const QString &text, const QString &sep, bool allowEmpty = false,
                             bool allowTrim = true);
    /// Walks the text; at each character of seps, and at the last character, calls proc
    /// with the text from the piece's start up to and including that character (trimmed
    /// when trim) when that text is not empty or keepEmpty. The cursor stands past the
    /// end afterwards.
    TStr &Split(const TTextProc &proc, const TCharSet &seps, bool trim, bool keepEmpty);
    /// The same pieces written into result from its first entry on; result keeps its
    /// entries when there is no piece.
    void Split(QStringList &result, const TCharSet &seps, bool trim, bool keepEmpty);
    /// Entries first..last of values joined with sep (last is the highest index when
    /// negative or beyond it; first below 0 counts as 0). sep goes only between a
    /// non-empty result so far and the next entry; empty when last < first.
    static QString Join(const QStringList &values, const QString &sep, int first = 0, int last = -1);

    // --- line-break and language-key coding ----------------------------------------

    /// CR LF, then CR, then LF replaced by separator; then every "&" removed.
    static QString OyEncodeLineBreak(const QString &v, const QString &separator);
    /// Every separator replaced by CR LF (an empty separator changes nothing).
    static QString OyDecodeLineBreak(const QString &v, const QString &separator);
    /// OyEncodeLineBreak(v, "^M"), then every apostrophe replaced by "^T".
    static QString OyLangStrEncode(const QString &v);
    /// OyDecodeLineBreak(v, "^M"), then every "^T" replaced by an apostrophe.
    static QString OyLangStrDecode(const QString &v);

    // --- character classes and locale ----------------------------------------------

    /// White space of this class: codes 9 to 13 and the blank.
    static bool IsWhiteSpace(QChar c) { return c == u' ' || (c.unicode() >= 9 && c.unicode() <= 13); }
    static bool IsDigit(QChar c) { return c.isDigit(); }
    static QString TrimWhiteSpace(const QString &text);

    /// The locale that number and date conversions follow: the one set with
    /// SetFormatLocale, else the application's default QLocale(). Thread-safe.
    static QLocale FormatLocale();
    static void SetFormatLocale(const QLocale &locale);
    /// Back to the application's default locale.
    static void ResetFormatLocale();
    /// The first character of FormatLocale()'s decimal separator.
    static QChar DecimalSeparator();

private:
    void MoveTo(int position);

    QString FValue;
    int FSize = 0;
    QChar FChar;
    int FPosition = 0;
    QString FError;
};
