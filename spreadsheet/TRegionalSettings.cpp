/*
 * Builds regional settings, either as fixed United States English defaults or from a QLocale, and
 * serves the process-wide settings through a source that can be replaced. The default source
 * rebuilds and caches a settings object under a mutex whenever the default QLocale differs from
 * the one it last saw. Callers receive a shared_ptr to const, so an object they hold stays alive
 * after a rebuild.
 */
#include "TRegionalSettings.h"

#include "LocaleFormats.h"

TRegionalSettings::TRegionalSettings()
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (int month = 1; month <= 12; ++month) {
        ShortMonthNames[month - 1] = english.monthName(month, QLocale::ShortFormat);
        LongMonthNames[month - 1] = english.monthName(month, QLocale::LongFormat);
    }
    for (int day = 0; day < 7; ++day) {
        // Index 0 (Sunday) asks Qt for day 7, and indices 1 to 6 ask for Monday to Saturday
        // unchanged.
        const int qtDay = day == 0 ? 7 : day; // Qt counts from Monday
        ShortDayNames[day] = english.dayName(qtDay, QLocale::ShortFormat);
        LongDayNames[day] = english.dayName(qtDay, QLocale::LongFormat);
    }
}

TRegionalSettings TRegionalSettings::FromLocale(const QLocale &locale)
{
    // Starts from the US English defaults; every field is then overwritten from the locale.
    TRegionalSettings settings;
    settings.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol);

    const platform::CurrencyLayout layout = platform::CurrencyLayoutOf(locale);
    settings.CurrencyFormat = layout.CurrencyFormat;
    settings.NegCurrFormat = layout.NegCurrFormat;
    settings.CurrencyDecimals = layout.CurrencyDecimals;

    settings.DecimalSeparator = locale.decimalPoint().at(0);
    // A locale with no group separator gets a comma.
    settings.ThousandSeparator = locale.groupSeparator().isEmpty() ? QChar(u',') : locale.groupSeparator().at(0);
    settings.ShortDateFormat = platform::SettingsFormatOfQt(locale.dateFormat(QLocale::ShortFormat));
    settings.LongDateFormat = platform::SettingsFormatOfQt(locale.dateFormat(QLocale::LongFormat));
    settings.ShortTimeFormat = platform::SettingsFormatOfQt(locale.timeFormat(QLocale::ShortFormat));
    settings.LongTimeFormat = platform::SettingsFormatOfQt(locale.timeFormat(QLocale::LongFormat));
    // The separators come from the converted short date format and the long time format, so they
    // agree with the formats stored above.
    settings.DateSeparator = platform::FormatSeparator(settings.ShortDateFormat, u'/');
    settings.TimeSeparator = platform::FormatSeparator(settings.LongTimeFormat, u':');
    settings.TimeAMString = locale.amText();
    settings.TimePMString = locale.pmText();
    for (int month = 1; month <= 12; ++month) {
        settings.ShortMonthNames[month - 1] = locale.monthName(month, QLocale::ShortFormat);
        settings.LongMonthNames[month - 1] = locale.monthName(month, QLocale::LongFormat);
    }
    for (int day = 0; day < 7; ++day) {
        const int qtDay = day == 0 ? 7 : day;
        settings.ShortDayNames[day] = locale.dayName(qtDay, QLocale::ShortFormat);
        settings.LongDayNames[day] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return settings;
}

std::shared_ptr<const TRegionalSettings> TLocaleRegionalSettings::Current() const
{
    const QLocale locale;
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The default locale is read outside the lock, and the settings are rebuilt only when nothing
    // is cached yet or the locale has changed.
    if (!m_settings || !(locale == m_locale)) {
        m_locale = locale;
        m_settings = std::make_shared<const TRegionalSettings>(TRegionalSettings::FromLocale(locale));
    }
    return m_settings;
}

namespace {

std::unique_ptr<TRegionalSettingsSource> &Source()
{
    // A function-local static is initialised once, even when the first calls come from several
    // threads.
    static std::unique_ptr<TRegionalSettingsSource> source = std::make_unique<TLocaleRegionalSettings>();
    return source;
}

} // namespace

std::shared_ptr<const TRegionalSettings> XLSRegionalSettings()
{
    return Source()->Current();
}

std::unique_ptr<TRegionalSettingsSource> SetXLSRegionalSettingsSource(std::unique_ptr<TRegionalSettingsSource> source)
{
    // After the swap, source holds the previous one, which is handed back to the caller.
    std::swap(Source(), source);
    return source;
}
