// The formatting record and its defaults per locale.
#include "HelperOyFormat.h"

#include <gtest/gtest.h>

namespace {

// The C locale is used so that only the fields that do not depend on a locale are pinned here. A
// NUL TextQuote means no quote character is set by default.
TEST(HelperOyFormat, FixedDefaults)
{
    const TOyFormat format = TOyFormat::Defaults(QLocale::c());
    EXPECT_EQ(format.oyTrue, QStringLiteral("true"));
    EXPECT_EQ(format.oyFalse, QStringLiteral("false"));
    EXPECT_EQ(format.oyNullString, QStringLiteral("null"));
    EXPECT_EQ(format.oyFloatFormat, QStringLiteral("#,###,##0.00"));
    EXPECT_EQ(format.oyIntegerFormat, QStringLiteral("#,###,##0"));
    EXPECT_EQ(format.oyNewLineFormat, QStringLiteral("\r\n"));
    EXPECT_EQ(format.TextQuote, QChar(0));
    EXPECT_FALSE(format.DateIsFloatingPoint);
    EXPECT_FALSE(format.DateTimeIsISO8601);
    EXPECT_FALSE(format.DateInputIsUTC);
    EXPECT_TRUE(format.EmptyStringAsNull);
}

TEST(HelperOyFormat, LocaleDefaults)
{
    struct Case
    {
        const char *what;
        QLocale locale;
        QString currencyFormat;
        QChar decimal, thousand, date, time;
    };
    // The currency symbol sits before or after the number as the locale places it: German gives
    // "#,###,##0.00 €" with a blank, Turkish puts "₺" first. The C locale has no symbol, so its
    // currency format falls back to the float format, and its date separator is expected to be a
    // blank.
    const Case cases[] = {
        {"Turkish: symbol first, decimal comma", QLocale(QLocale::Turkish, QLocale::Turkey),
         QStringLiteral("₺#,###,##0.00"), u',', u'.', u'.', u':'},
        {"American: symbol first, slashes", QLocale(QLocale::English, QLocale::UnitedStates),
         QStringLiteral("$#,###,##0.00"), u'.', u',', u'/', u':'},
        {"German: symbol last after a blank", QLocale(QLocale::German, QLocale::Germany),
         QStringLiteral("#,###,##0.00 €"), u',', u'.', u'.', u':'},
        {"no currency symbol: the float format", QLocale::c(), QStringLiteral("#,###,##0.00"), u'.', u',', u' ', u':'},
    };
    for (const Case &c : cases) {
        // Labels any failure below with the case's description.
        SCOPED_TRACE(c.what);
        const TOyFormat format = TOyFormat::Defaults(c.locale);
        EXPECT_EQ(format.oyCurrencyFormat, c.currencyFormat);
        EXPECT_EQ(format.oyDecimalSeparator, c.decimal);
        EXPECT_EQ(format.oyThousandSeparator, c.thousand);
        EXPECT_EQ(format.oyDateSeparator, c.date);
        EXPECT_EQ(format.oyTimeSeparator, c.time);
        // Date and time formats are the locale's short ones, but the combined date-time joins the
        // short date and the long time with a blank.
        EXPECT_EQ(format.oyDateFormat, c.locale.dateFormat(QLocale::ShortFormat));
        EXPECT_EQ(format.oyTimeFormat, c.locale.timeFormat(QLocale::ShortFormat));
        EXPECT_EQ(format.oyDateTimeFormat,
                  c.locale.dateFormat(QLocale::ShortFormat) + u' ' + c.locale.timeFormat(QLocale::LongFormat));
    }
}

TEST(HelperOyFormat, TheProcessKeepsOneRecord)
{
    // OyFormat hands out a reference to one record for the whole process. A change made through
    // one reference must show through a fresh call.
    TOyFormat &format = OyFormat();
    EXPECT_EQ(&format, &OyFormat());
    const QString previous = format.oyNullString;
    format.oyNullString = QStringLiteral("NULL");
    EXPECT_EQ(OyFormat().oyNullString, QStringLiteral("NULL"));
    // The old value goes back so that later tests in the same process see the default null string.
    format.oyNullString = previous;
}

} // namespace
