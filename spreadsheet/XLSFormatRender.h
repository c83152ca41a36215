#pragma once

// Turning numbers and date-times into the text a number format shows: the number
// formatter and the date-time formatter, the fraction text, and the two pipelines
// that first rewrite a spreadsheet format code into what the formatters read.
//
// The number formatter reads up to three sections (positive; negative; zero) of
//   0  a digit            #  a digit, nothing for a leading or trailing zero
//   .  the decimal separator (shown only when fraction digits follow)
//   ,  thousands grouping      E+ E- e+ e-  scientific notation (0s: exponent digits)
//   "text" 'text' \c  literals; any other character stands for itself
// A value is shown rounded to the digits the format has, a half away from zero on
// its 15 significant digits, as spreadsheet programs show it. A minus sign opens the
// text of a negative value in the positive section.
//
// The date-time formatter reads, without regard to case, d dd ddd dddd ddddd
// dddddd, m mm (minutes right after an hour or right before a seconds code, else
// the month) mmm mmmm mmmmm, yy yyyy, h hh (12-hour with an AM/PM code), n nn, s ss
// and s.0 .00 .000 (fractions of a second), z zzz, AM/PM am/pm A/P AMPM, t tt, c,
// [h] [mm] [ss] (elapsed totals), "/" and ":" (the regional separators) and quoted
// literals. Values are days since 1899-12-30, the time of day the fraction; for a
// negative value the time is counted forward from its whole day.

#include "TRegionalSettings.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <array>
#include <unordered_map>

/// What was worked out from a format code, remembered per thread for the codes met
/// lately: a sheet shows all its cells through a handful of codes, so each is read
/// once rather than once per cell.
template <typename Value>
class TFormatCodeCache
{
public:
    /// The value remembered for code, made by make() when there is none.
    template <typename Make>
    Value Get(const QString &code, Make make)
    {
        // A row's cells take turns with a few codes: those found last are checked
        // before the hash of the code is worked out.
        for (Entry *entry : m_recent)
            if (entry && entry->first == code)
                return entry->second;
        const auto it = m_values.find(code);
        if (it != m_values.end()) {
            Remember(&*it);
            return it->second;
        }
        Value value = make();
        Put(code, value);
        return value;
    }
    void Put(const QString &code, const Value &value)
    {
        if (m_values.size() >= maxCodes) { // a workbook of countless codes: start again
            m_values.clear();
            m_recent.fill(nullptr);
        }
        Remember(&*m_values.insert_or_assign(code, value).first);
    }

private:
    static constexpr std::size_t maxCodes = 512;
    struct CodeHash
    {
        std::size_t operator()(const QString &code) const { return qHash(code); }
    };
    using Entry = std::pair<const QString, Value>;
    void Remember(Entry *entry)
    {
        m_recent[m_nextRecent] = entry;
        m_nextRecent = (m_nextRecent + 1) % m_recent.size();
    }

    std::unordered_map<QString, Value, CodeHash> m_values;
    std::array<Entry *, 4> m_recent{}; // entries of m_values (their nodes stay put)
    std::size_t m_nextRecent = 0;
};

/// Days since 1899-12-30 of a date and time of day (the time zone plays no part).
double DateTimeToXLSDays(const QDateTime &dateTime);
double DateToXLSDays(const QDate &date);
/// The date and time of a day count, to the millisecond; invalid outside years 1..9999.
QDateTime XLSDaysToDateTime(double days);

/// The shortest text of x in up to 15 significant digits, scientific ("1.5E20",
/// "1E-5") when its exponent is above 15 or below -4.
QString GeneralNumberText(double x, const TRegionalSettings &settings);

/// The number formatter: x shown by format (general text when format is empty).
QString FormatFloatText(const QString &format, double x, const TRegionalSettings &settings);
/// The date-time formatter: the day count x shown by format; a value outside years
/// 1..9999 shows its general number text.
QString FormatDateTimeText(const QString &format, double x, const TRegionalSettings &settings);

/// The fraction n/d nearest to x (0 <= x): pattern "?", "??" or "???" picks the best
/// denominator up to 9, 99 or 999 (the smaller of equally good ones), any other pattern
/// with a "?" up to 9, a number is the denominator. Empty when n is 0. Throws
/// std::invalid_argument for a pattern that is neither.
QString FractionText(const QString &pattern, double x);

/// A spreadsheet number format code applied to x: the section for the sign (a
/// negative or zero section shows the value without sign), percent, spacing and
/// fill codes, colour and condition prefixes, the word General, and fractions
/// ("# ?/?": the whole part, truncated, and the fraction of the rest).
QString FormatNumberValue(double x, const QString &format, const TRegionalSettings &settings);
/// A text shown by a format code's text section: the fourth section, or else the
/// section with an "@" (which stands for the text); the text as it is when there is
/// neither. Quoted literals, "_x" (one blank) and colours are applied as for numbers.
QString FormatTextValue(const QString &text, const QString &format);
/// The code with each "[$symbol-locale]" replaced by its symbol as a quoted literal
/// ("[$$-409]" is "$", "[$-41F]" nothing).
QString WithCurrencySymbols(const QString &format);
/// A spreadsheet date-time format code (its first section) applied to the day count x.
QString FormatDateTimeValue(double x, const QString &format, const TRegionalSettings &settings);

/// Whether a format code has date or time codes outside its literals and brackets
/// (and no digit placeholders but fractions of a second).
bool HasDateTimeCodes(const QString &format);
