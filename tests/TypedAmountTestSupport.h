#pragma once

// Amounts as clerks type them under the Turkish and the US English locale, for every
// road a typed amount takes (a field's SetAsString, Locate by text, the number filter
// edit): each is read as the locale reads it, or refused.

#include <QLocale>
#include <QString>

#include <ostream>

namespace testsupport {

struct TypedAmountCase
{
    const char *what;
    QLocale::Language language; // Turkish (tr_TR) or English (en_US)
    const char *typed;
    const char *exact; // the value's digits with "."; nullptr: refused
};

inline std::ostream &operator<<(std::ostream &os, const TypedAmountCase &c) { return os << c.what; }

inline QLocale LocaleOf(const TypedAmountCase &c)
{
    return c.language == QLocale::Turkish ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                          : QLocale(QLocale::English, QLocale::UnitedStates);
}

inline constexpr TypedAmountCase kTypedAmounts[] = {
    {"tr_grouped_thousand", QLocale::Turkish, "1.234", "1234"},
    {"tr_grouped_with_decimals", QLocale::Turkish, "1.234,5", "1234.5"},
    {"tr_grouped_millions", QLocale::Turkish, "-12.345.678,25", "-12345678.25"},
    {"tr_decimal_comma", QLocale::Turkish, "1234,5", "1234.5"},
    {"tr_no_separator", QLocale::Turkish, "4000", "4000"},
    {"tr_program_point_two_decimals", QLocale::Turkish, "12.50", "12.5"},
    {"tr_program_point_long_whole", QLocale::Turkish, "1234.5678", "1234.5678"},
    {"tr_four_digit_group", QLocale::Turkish, "1.2345", nullptr},
    {"tr_two_separators_together", QLocale::Turkish, "1..5", nullptr},
    {"tr_short_middle_group", QLocale::Turkish, "1.23.456", nullptr},
    {"tr_long_first_group", QLocale::Turkish, "1234.567", nullptr},
    {"tr_group_after_the_comma", QLocale::Turkish, "1,234.5", nullptr},
    {"tr_two_commas", QLocale::Turkish, "1,2,5", nullptr},
    {"tr_minus_at_the_end", QLocale::Turkish, "4000-", nullptr},
    {"en_grouped_thousand", QLocale::English, "1,234", "1234"},
    {"en_grouped_with_decimals", QLocale::English, "1,234.5", "1234.5"},
    {"en_point_four_decimals", QLocale::English, "1.2345", "1.2345"},
    {"en_grouped_millions", QLocale::English, "-12,345,678.25", "-12345678.25"},
    {"en_comma_as_decimal", QLocale::English, "1,5", nullptr},
    {"en_five_digit_group", QLocale::English, "1,2345", nullptr},
    {"en_two_separators_together", QLocale::English, "1,,5", nullptr},
    {"en_group_after_the_point", QLocale::English, "1.234,5", nullptr},
};

} // namespace testsupport
