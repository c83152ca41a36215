/*
 * Tests the number-format list and the text a value shows under a format. TFormatStrings starts
 * with 36 built-in entries and hands out user numbers from 164 for added codes. Free functions
 * classify codes, give the regional text of built-in numbers and format a value, with
 * ScopedRegionalSettings pinning English settings so the expected strings are fixed. The last test
 * builds an .xls grid of formats by values with Python's xlwt and has LibreOffice export it as
 * CSV. It then parses that CSV and compares each cell with FormatValue, and KnownDifferences lists
 * the cells that must still differ.
 */
#include "CFileTestSupport.h"
#include "SheetModelTestSupport.h"
#include "TFormatStrings.h"
#include "XLSError.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;
using namespace sheettest;

namespace {

TEST(TFormatStrings, BuiltInList)
{
    const TFormatStrings list;
    // There are 36 entries by position, with format numbers up to 49. Position and number differ,
    // as position 4 holding number 5 shows.
    ASSERT_EQ(list.FormatsCount(), 36);
    EXPECT_EQ(list.MaxIfmt(), 49);
    EXPECT_EQ(list.GetFormat(0).FormatString, u"General"_s);
    EXPECT_EQ(list.GetFormat(4).ifmt, 5);
    EXPECT_EQ(list.GetFormat(13).FormatString, u"mm/dd/yy"_s);
    EXPECT_EQ(list.GetFormat(22).FormatString, u"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"_s);
    EXPECT_EQ(list.GetFormat(35).FormatString, u"@"_s);
    // IndexOfIfmt maps a format number to a position, or to -1 when no built-in carries it, as for
    // 23.
    EXPECT_EQ(list.IndexOfIfmt(4), 26);
    EXPECT_EQ(list.IndexOfIfmt(23), -1);
    EXPECT_THROW(list.GetFormat(36), EListError);
    // BuiltInFormatPosition must turn every entry's number back into its position.
    for (qsizetype p = 0; p < list.FormatsCount(); ++p)
        EXPECT_EQ(BuiltInFormatPosition(list.GetFormat(p).ifmt), p);
    EXPECT_EQ(BuiltInFormatPosition(23), -1);
}

TEST(TFormatStrings, AddedFormatsGetUserNumbers)
{
    TFormatStrings list;
    // Added codes take positions after the built-ins and numbers from 164 upward.
    EXPECT_EQ(list.AddFormat(u"0.0"_s), 36);
    EXPECT_EQ(list.GetFormat(36).ifmt, 164);
    EXPECT_EQ(list.AddFormat(u"0.0"_s), 37); // equal codes are not looked for
    EXPECT_EQ(list.GetFormat(37).ifmt, 165);
    // AddOrFindFormat returns the first position holding the code, built-in or added, and adds a
    // new entry only when none does.
    EXPECT_EQ(list.AddOrFindFormat(u"0.0"_s), 36);
    EXPECT_EQ(list.AddOrFindFormat(u"0.00"_s), 2); // built-ins too
    EXPECT_EQ(list.AddOrFindFormat(u"0.000"_s), 38);

    // A built-in number replaces that entry's code in place and returns its position, 4 for number
    // 5.
    EXPECT_EQ(list.AddFormatAndIfmt(u"0.000"_s, 5), 4); // a file's code for a built-in number
    EXPECT_EQ(list.GetFormat(4).FormatString, u"0.000"_s);
    // An explicit user number above the highest raises MaxIfmt, and the next AddFormat continues
    // from it: 200, then 201.
    EXPECT_EQ(list.AddFormatAndIfmt(u"x"_s, 200), 39);
    EXPECT_EQ(list.MaxIfmt(), 200);
    EXPECT_EQ(list.GetFormat(list.AddFormat(u"y"_s)).ifmt, 201);
    // "z" goes to position 41, after "y" at 40. Because 170 is below 201, the highest number is
    // unchanged.
    EXPECT_EQ(list.AddFormatAndIfmt(u"z"_s, 170), 41);
    EXPECT_EQ(list.MaxIfmt(), 201); // a lower number leaves the highest as it is
}

TEST(FormatKind, Table)
{
    const struct
    {
        QString format;
        QString kind;
    } cases[] = {
        {u""_s, u"general"_s},         {u"General"_s, u"general"_s},       {u"GENERAL"_s, u"general"_s},
        {u"@"_s, u"text"_s},           {u"yyyy-mm-dd"_s, u"date"_s},        {u"mm:ss.0"_s, u"date"_s},
        {u"[h]:mm:ss"_s, u"date"_s},   {u"h:mm AM/PM"_s, u"date"_s},        {u"0"_s, u"integer"_s},
        {u"0.00"_s, u"double"_s},      {u"#,##0"_s, u"double"_s},           {u"[$-41F]0.00"_s, u"double"_s},
        {u"[$-41F]#,##0"_s, u"double"_s}, {u"[$-41F]dd.mm.yyyy"_s, u"date"_s},
        // no date or time codes: not dates
        {u"\"Yes\";\"No\""_s, u"integer"_s}, {u";;;"_s, u"integer"_s}, {u"General;[Red]-General"_s, u"integer"_s},
    };
    // FormatKind ignores case for General. Codes whose sections hold only literal text or nothing
    // count as integer.
    for (const auto &c : cases)
        EXPECT_EQ(FormatKind(c.format), c.kind) << c.format.toStdString();
}

TEST(BuiltInFormatKind, Table)
{
    // Keys are the kinds each built-in number should report. The empty kind collects numbers that
    // have no built-in kind, 164 among them.
    const std::map<QString, QList<int>> kinds = {
        {u"general"_s, {0}},
        {u"double"_s, {1, 2, 3, 4, 5, 8, 9, 12, 13, 37, 40, 41, 44, 48}},
        {u"date"_s, {14, 17, 18, 22, 45, 46, 47}},
        {u"text"_s, {49}},
        {u""_s, {23, 36, 50, 164}},
    };
    for (const auto &[kind, numbers] : kinds)
        for (const int ifmt : numbers)
            EXPECT_EQ(BuiltInFormatKind(quint16(ifmt)), kind) << ifmt;
    // User numbers start at 164.
    EXPECT_FALSE(IsUserFormat(163));
    EXPECT_TRUE(IsUserFormat(164));
}

TEST(BuiltInFormatText, FollowsTheRegionalSettings)
{
    const ScopedRegionalSettings english; // "$" before the number, negatives in parentheses
    const struct
    {
        quint16 ifmt;
        QString text;
    } cases[] = {
        {0, u"General"_s},
        {4, u"#,##0.00"_s},
        {5, u"\"$\"#,##0_;(\"$\"#,##0)"_s},
        {8, u"\"$\"#,##0.00_;(\"$\"#,##0.00)"_s},
        {41, u"_(\"$\"#,##0_);(\"$\"#,##0)"_s},
        {44, u"_(\"$\"#,##0.00_);(\"$\"#,##0.00)"_s},
        {37, u"(#,##0_);(#,##0)"_s},
        {40, u"(#,##0.00_);(#,##0.00)"_s},
        {14, u"m/d/yyyy"_s},
        {15, u"dd/mmm/yy"_s},
        {22, u"m/d/yyyy h:nn AMPM"_s},
        {45, u"mm:ss"_s},
        {49, u"@"_s},
        {23, u""_s},
        {164, u""_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuiltInFormatText(c.ifmt), c.text) << c.ifmt;
}

TEST(BuiltInFormatText, CurrencyLayouts)
{
    // Only the currency symbol and decimals are set here; the loop sets the two layout fields
    // before each pin.
    TRegionalSettings s;
    s.CurrencyString = u"€"_s;
    s.CurrencyDecimals = 1;
    const QString sym = u"\"€\""_s;
    const QString num = u"#,##0.0"_s;
    // The sixteen negative layouts in NegCurrFormat order 0 to 15, built from the quoted symbol
    // and #,##0.0.
    const QString negatives[16] = {
        u"("_s + sym + num + u")"_s, u"-"_s + sym + num,      sym + u"-"_s + num,        sym + num + u"-"_s,
        u"("_s + num + sym + u")"_s, u"-"_s + num + sym,      num + u"-"_s + sym,        num + sym + u"-"_s,
        u"-"_s + num + u" "_s + sym, u"-"_s + sym + u" "_s + num, num + u" "_s + sym + u"-"_s, sym + u" "_s + num + u"-"_s,
        sym + u" -"_s + num,         num + u"- "_s + sym,     u"("_s + sym + u" "_s + num + u")"_s,
        u"("_s + num + u" "_s + sym + u")"_s,
    };
    // The four positive layouts in CurrencyFormat order.
    const QString positives[4] = {sym + num, num + sym, sym + u" "_s + num, num + u" "_s + sym};
    for (int positive = 0; positive < 4; ++positive) {
        for (int negative = 0; negative < 16; ++negative) {
            s.CurrencyFormat = positive;
            s.NegCurrFormat = negative;
            // The settings are pinned inside the loop, so each pass formats under its own pair and
            // the pin is undone at the end of that pass.
            const ScopedRegionalSettings pinned(s);
            // Built-in 7 is the positive layout, then "_;", then the negative layout.
            EXPECT_EQ(BuiltInFormatText(7), positives[positive] + u"_;"_s + negatives[negative])
                << positive << "/" << negative;
        }
    }
    // Layout 8 puts the minus before the number and the symbol after a blank, with no parentheses.
    s.NegCurrFormat = 8;
    const ScopedRegionalSettings pinned(s);
    // Without parentheses the grouped forms write their minus.
    EXPECT_EQ(BuiltInFormatText(39), u"#,##0.0_;-#,##0.0"_s);
    EXPECT_EQ(BuiltInFormatText(41), u"#,##0 \"€\"_;-#,##0 \"€\""_s);
}

// One FormatValue case: the value, a format number, a code text that may be empty, the expected
// text, and a label for failures.
struct ValueCase
{
    QVariant value;
    quint16 ifmt;
    // When this is empty, the built-in code of ifmt applies. When it is given, it wins over the
    // number.
    QString formatText;
    QString text;
    const char *what;
};

TEST(FormatValue, Table)
{
    const ScopedRegionalSettings english;
    // Empty and null values give an empty text, and text values pass through. Booleans ignore the
    // format. QDate, QDateTime and QTime values come out as dates and times whatever the number
    // format.
    const ValueCase cases[] = {
        {QVariant(), 2, u"0.00"_s, u""_s, "empty"},
        {QVariant::fromValue(nullptr), 2, u"0.00"_s, u""_s, "null"},
        {u"abc"_s, 2, u"0.00"_s, u"abc"_s, "a text shows itself"},
        {QByteArray("\xC7" "ay"), 0, u""_s, u"Çay"_s, "code-page text"},
        {true, 2, u"0.00"_s, u"TRUE"_s, "Booleans whatever the format"},
        {false, 0, u""_s, u"FALSE"_s, "false"},
        {1234.5, 0, u""_s, u"1234.5"_s, "General"},
        {1234.5, 4, u""_s, u"1,234.50"_s, "built-in 4"},
        {0.25, 9, u""_s, u"25%"_s, "percent"},
        {-1234, 5, u""_s, u"($1,234)"_s, "regional currency, negative"},
        {1234, 5, u""_s, u"$1,234 "_s, "regional currency, positive: the trailing spacing code, one blank"},
        {u"abc"_s, 44, u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"_s, u" abc "_s,
         "a text in a file's accounting format: its text section"},
        {u"abc"_s, 164, u"\"Name: \"@"_s, u"Name: abc"_s, "a text section of the file's code"},
        {1234.5, 164, u"[$$-409]#,##0.00"_s, u"$1,234.50"_s, "a currency symbol in a locale part stays"},
        {-1234, 37, u""_s, u"(1,234)"_s, "grouped negative"},
        {45000.5, 14, u""_s, u"3/15/2023"_s, "short date"},
        {45000.5, 22, u""_s, u"3/15/2023 12:00 PM"_s, "short date and time"},
        {45000.5, 164, u"[$-409]dd-mmm-yyyy"_s, u"15-Mar-2023"_s, "locale part dropped"},
        {QDate(2024, 1, 5), 2, u""_s, u"1/5/2024"_s, "a date in a number format shows the short date"},
        {QDateTime(QDate(2024, 1, 5), QTime(13, 30)), 22, u""_s, u"1/5/2024 1:30 PM"_s, "a date-time"},
        {QTime(6, 15), 20, u""_s, u"6:15"_s, "a time"},
        {5, 49, u""_s, u"5"_s, "a number in a text format"},
        {7, 0, u"0.00"_s, u"7.00"_s, "the given code wins"},
        {qint64(1) << 40, 3, u""_s, u"1,099,511,627,776"_s, "a 64-bit integer"},
        {-1.5, 164, u"General;[Red]-General"_s, u"-1.5"_s, "a General section"},
        {1.75, 12, u""_s, u"1 3/4"_s, "a fraction, whole part truncated"},
    };
    for (const ValueCase &c : cases)
        EXPECT_EQ(FormatValue(c.value, c.ifmt, c.formatText), c.text) << c.what;
}

// ---- the same grid rendered here and by LibreOffice --------------------------------------

// Where LibreOffice shows something else, and why. Every other cell must match, and every
// cell listed here must still differ (else it comes off the list).
struct KnownDifference
{
    // The format codes this difference applies to.
    QStringList formats;
    // The values it applies to. A cell counts as listed only when both its format and its value
    // appear in the same entry.
    QList<double> values;
    const char *reason;
};

// Eighteen digits, beyond 2^53, the range in which a double holds every integer exactly.
constexpr double big = 123456789012345678.0;

const QList<KnownDifference> &KnownDifferences()
{
    // A function-local static built once, on first use.
    static const QList<KnownDifference> list = {
        {{u"General"_s, u"General;[Red]-General"_s, u"@"_s},
         {1e20, 1e-7, big},
         "General text is scientific from 16 digits or below 0.0001 and writes exponents as E20 and E-7; "
         "LibreOffice writes E+020 and shows 0.0000001"},
        {{u"# ?/?"_s},
         {0, 1, -1, 0.001, -0.001, 1e20, 1e-7, 58, 59, 60, 61, big},
         "a value without a fraction leaves no room for the ? places and shows no 0 for a zero whole part; "
         "LibreOffice pads with blanks (and shows #FMT past 15 digits)"},
        {{u"# ?\?/??"_s},
         {0, 1, -1, 1.5, -1.75, 0.25, 2.5, 0.001, -0.001, 1e20, 1e-7, 58, 59, 60, 61, 59.75, big},
         "as # ?/?: LibreOffice also pads a one-digit fraction to the two places"},
        {{u"($#,##0_);($#,##0)"_s},
         {0, 1, 1.5, 0.25, 2.5, 1234.5678, 0.001, 1e20, 1e-7, 58, 59, 60, 61, 59.75, 45000.5678, big},
         "an unmatched \"(\" is dropped and _) leaves no room; LibreOffice shows \"($1 \""},
        {{u"mm/dd/yy"_s, u"dd-mmm-yy"_s, u"h:mm AM/PM"_s, u"h:mm:ss"_s, u"yyyy-mm-dd hh:mm:ss"_s,
          u"dddd, mmmm d, yyyy"_s},
         {-1.75, -1234.5678, -0.001},
         "a negative day count is its whole day plus the time counted forward (-1.75 is 1899-12-29 18:00); "
         "LibreOffice counts back from day zero (1899-12-28 06:00)"},
        {{u"mm:ss"_s, u"mm:ss.0"_s}, {-1234.5678, -0.001}, "as the dates above"},
        {{u"[h]:mm:ss"_s},
         {1234.5678, -1234.5678, 45000.5678},
         "seconds are cut after the time is rounded to the millisecond; LibreOffice rounds elapsed seconds"},
        {{u"mm/dd/yy"_s, u"dd-mmm-yy"_s, u"h:mm AM/PM"_s, u"h:mm:ss"_s, u"[h]:mm:ss"_s, u"mm:ss"_s, u"mm:ss.0"_s,
          u"yyyy-mm-dd hh:mm:ss"_s, u"dddd, mmmm d, yyyy"_s},
         {1e20, big},
         "past year 9999 a date format shows the number; LibreOffice shows #FMT or the time of day"},
    };
    return list;
}

// Returns the first entry whose formats and values both contain the pair, compared by exact double
// equality, or nullptr. The pointer refers into the static list, so it stays valid.
const KnownDifference *FindDifference(const QString &format, double value)
{
    for (const KnownDifference &d : KnownDifferences())
        if (d.formats.contains(format) && d.values.contains(value))
            return &d;
    return nullptr;
}

TEST(FormatValue, MatchesLibreOfficeAsShown)
{
    // The test is skipped unless the xlwt module and the soffice program are both available.
    CFILE_REQUIRE_PYTHON_MODULE("xlwt");
    if (cfiletest::FindProgram(u"soffice"_s).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed (Debian libreoffice-calc-nogui)";

    // One spreadsheet column per format code.
    const QStringList formats = {
        u"General"_s, u"0"_s, u"0.00"_s, u"#,##0"_s, u"#,##0.00"_s, u"0%"_s, u"0.00%"_s, u"0.00E+00"_s,
        u"##0.0E+0"_s, u"# ?/?"_s, u"# ?\?/??"_s, u"mm/dd/yy"_s, u"dd-mmm-yy"_s, u"h:mm AM/PM"_s, u"h:mm:ss"_s,
        u"[h]:mm:ss"_s, u"mm:ss"_s, u"mm:ss.0"_s, u"0;(0)"_s, u"\"Yes\";\"No\""_s, u";;;"_s,
        u"General;[Red]-General"_s, u"0.##"_s, u"#.##"_s, u"\"$\"#,##0.00"_s, u"yyyy-mm-dd hh:mm:ss"_s,
        u"dddd, mmmm d, yyyy"_s, u"@"_s, u"0.0\"x\""_s, u"000-0000"_s, u"#,##0.00;[Red]-#,##0.00"_s,
        u"0.0%;[Red]-0.0%"_s, u"($#,##0_);($#,##0)"_s,
        u"_(* #,##0.0_);_(* (#,##0.0);_(* \"-\"?_);_(@_)"_s, u"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"_s,
        u"[$$-409]#,##0.00"_s, u"0.0??"_s, u"0_)"_s,
    };
    // One row per value. The same list drives both the xls file and the comparison, so its order
    // fixes the row order.
    const QList<double> values = {0,    1,     -1,   1.5,  -1.75, 0.25,   2.5,  1234.5678, -1234.5678, 0.001,
                                  -0.001, 1e20, 1e-7, 58,   59,    60,     61,   59.75,     45000.5678,
                                  big};

    // The temporary directory holds the JSON request, the xls file, the LibreOffice profile and
    // the CSV, and it is removed when it goes out of scope.
    QTemporaryDir dir;
    const QString xls = dir.filePath(u"grid.xls"_s);
    QJsonObject request;
    request[u"formats"_s] = QJsonArray::fromStringList(formats);
    QJsonArray jsonValues;
    for (const double v : values)
        jsonValues.append(v);
    request[u"values"_s] = jsonValues;
    const QString specPath = dir.filePath(u"grid.json"_s);
    ASSERT_TRUE(cfiletest::WriteFileBytes(specPath, QJsonDocument(request).toJson()));
    // The script takes the JSON path and the xls path as arguments and writes each value at row r,
    // column c, using the format of column c.
    const cfiletest::ProcessResult made = cfiletest::RunPython(uR"PY(
import json, sys, xlwt
request = json.load(open(sys.argv[1]))
wb = xlwt.Workbook()
ws = wb.add_sheet("Grid")
for c, f in enumerate(request["formats"]):
    style = xlwt.easyxf(num_format_str=f)
    for r, v in enumerate(request["values"]):
        ws.write(r, c, v, style)
wb.save(sys.argv[2])
)PY"_s,
                                                               {specPath, xls});
    ASSERT_TRUE(made.finished && made.exitCode == 0) << made.err.constData();

    QString why;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s); // LibreOffice's en-US, as the pinned settings
    // Comma-separated, quoted, UTF-8, cells as shown.
    ASSERT_TRUE(cfiletest::RunSoffice(dir.filePath(u"profile"_s),
                                      {u"--convert-to"_s, u"csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,true,false,true"_s,
                                       u"--outdir"_s, dir.path(), xls},
                                      &why, env))
        << why.toStdString();
    // LibreOffice names the output after the input, so grid.xls becomes grid.csv.
    const QString csv = QString::fromUtf8(cfiletest::ReadFileBytes(dir.filePath(u"grid.csv"_s)));
    QList<QStringList> shown;
    // Lines are split on \n with empty ones skipped. Each line is then read one character at a
    // time, tracking whether it is inside quotes.
    for (const QString &line : csv.split(u'\n', Qt::SkipEmptyParts)) {
        QStringList fields;
        QString field;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar ch = line.at(i);
            if (quoted) {
                // Inside quotes, a doubled quote is one literal quote and the index skips its
                // second half, while a single quote closes the quoted part.
                if (ch == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"')
                    field += line.at(++i);
                else if (ch == u'"')
                    quoted = false;
                else
                    field += ch;
            } else if (ch == u'"') {
                quoted = true;
            } else if (ch == u',') {
                fields.append(field);
                field.clear();
            } else if (ch != u'\r') {
                // Outside quotes, a \r left over from CRLF line ends is dropped.
                field += ch;
            }
        }
        // The last field has no comma after it, so it is added here.
        fields.append(field);
        shown.append(fields);
    }
    // The whole CSV is printed if its row count differs from the number of values.
    ASSERT_EQ(shown.size(), values.size()) << csv.toStdString();

    // Pinned after the export, so FormatValue runs with the English settings that match
    // LibreOffice's en-US.
    const ScopedRegionalSettings english;
    for (qsizetype r = 0; r < values.size(); ++r) {
        for (qsizetype c = 0; c < formats.size(); ++c) {
            // FirstUserFormatNumber makes FormatValue use the code text rather than a built-in
            // code.
            const QString ours = FormatValue(values[r], FirstUserFormatNumber, formats[c]);
            // A missing trailing field counts as empty text.
            const QString theirs = c < shown[r].size() ? shown[r][c] : QString();
            if (const KnownDifference *known = FindDifference(formats[c], values[r]))
                EXPECT_NE(ours, theirs) << formats[c].toStdString() << " of " << values[r]
                                        << " matches now; take it off the list (" << known->reason << ")";
            else
                EXPECT_EQ(ours, theirs) << formats[c].toStdString() << " of " << values[r];
        }
    }
}

} // namespace
