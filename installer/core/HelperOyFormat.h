#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

/// How values are written as text: the unit's formatting record. The process keeps
/// one, filled with a locale's defaults; the family's programs that exchange values as
/// text read it. Date and time formats are in QLocale's notation.
struct TOyFormat
{
    QString oyTrue = QStringLiteral("true");
    QString oyFalse = QStringLiteral("false");
    QString oyNullString = QStringLiteral("null");
    QString oyFloatFormat = QStringLiteral("#,###,##0.00");
    QString oyCurrencyFormat;
    QString oyIntegerFormat = QStringLiteral("#,###,##0");
    QString oyTimeFormat;
    QString oyDateFormat;
    QString oyDateTimeFormat;
    QString oyNewLineFormat = QStringLiteral("\r\n");
    QChar TextQuote = QChar(0);
    QChar oyDecimalSeparator;
    QChar oyThousandSeparator;
    QChar oyDateSeparator;
    QChar oyTimeSeparator;
    bool DateIsFloatingPoint = false;
    bool DateTimeIsISO8601 = false;
    bool DateInputIsUTC = false;
    bool EmptyStringAsNull = true;

    /// The record with the defaults of locale: its separators, its short date and time
    /// formats, and the currency symbol placed as the locale places it (before or after
    /// the float format, with or without a blank).
    static TOyFormat Defaults(const QLocale &locale = QLocale());
};

/// The process-wide record, filled with the defaults of the locale in force when it is
/// first asked for.
TOyFormat &OyFormat();
