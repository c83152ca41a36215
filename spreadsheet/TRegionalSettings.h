#pragma once

// The regional settings numbers and dates are shown with: taken from QLocale, or
// fixed by a program or test through the process's settings source.

#include <QLocale>
#include <QString>

#include <array>
#include <memory>
#include <mutex>

/// Separators, date and time formats, names and the currency layout. Date and time
/// formats use the renderer's letters (d, m, y, h, n for minutes, s, AMPM); the
/// members' defaults are those of United States English.
struct TRegionalSettings
{
    QString CurrencyString = QStringLiteral("$");
    /// Where the symbol goes in an amount: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int CurrencyFormat = 0;
    /// The layout of a negative amount, 0..15 (0 "($1)", 1 "-$1", ..., 8 "-1 $").
    int NegCurrFormat = 0;
    int CurrencyDecimals = 2;
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("m/d/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString ShortTimeFormat = QStringLiteral("h:nn AMPM");
    QString LongTimeFormat = QStringLiteral("h:nn:ss AMPM");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames; ///< Sunday first
    std::array<QString, 7> LongDayNames;  ///< Sunday first

    /// United States English.
    TRegionalSettings();

    /// The settings of a locale: its separators, formats and names, and the currency
    /// layouts of its own currency amounts.
    static TRegionalSettings FromLocale(const QLocale &locale);
};

/// Where the renderer gets the regional settings; it asks at every rendering.
class TRegionalSettingsSource
{
public:
    virtual ~TRegionalSettingsSource() = default;
    virtual std::shared_ptr<const TRegionalSettings> Current() const = 0;
};

/// The settings of the default QLocale, taken again whenever it changes.
class TLocaleRegionalSettings : public TRegionalSettingsSource
{
public:
    std::shared_ptr<const TRegionalSettings> Current() const override;

private:
    // workbooks render from several threads at once: the cache is shared
    mutable std::mutex m_mutex;
    mutable QLocale m_locale;
    mutable std::shared_ptr<const TRegionalSettings> m_settings;
};

/// The same settings always.
class TFixedRegionalSettings : public TRegionalSettingsSource
{
public:
    explicit TFixedRegionalSettings(const TRegionalSettings &settings)
        : m_settings(std::make_shared<const TRegionalSettings>(settings))
    {
    }
    std::shared_ptr<const TRegionalSettings> Current() const override { return m_settings; }

private:
    std::shared_ptr<const TRegionalSettings> m_settings;
};

/// The process's current regional settings (from a TLocaleRegionalSettings until
/// another source is set).
std::shared_ptr<const TRegionalSettings> XLSRegionalSettings();
/// Puts source in place of the process's one and answers the previous one.
std::unique_ptr<TRegionalSettingsSource> SetXLSRegionalSettingsSource(std::unique_ptr<TRegionalSettingsSource> source);
