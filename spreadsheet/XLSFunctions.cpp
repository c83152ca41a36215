/*
 * Holds the table of built-in functions and answers three lookups on it: by position, by name and
 * by the code stored in files. Positions are the table's own order, so callers keep indices such
 * as XLSUserFunctionIndex (78, the "<UDF>" row, reached after 78 rows of the first block). The
 * name and code lookups each go through an index built from the table on first use and kept in a
 * function-local static, so it is built once and then only read. XLSFunction reads the table
 * directly, with no index in between.
 */
#include "XLSFunctions.h"

#include <QHash>

#include <array>
#include <iterator>

namespace {

// The order matters: a name's position is what the compiler looks up. The first 79
// keep the positions callers have always known; the rest of the format's table follows.
const TXLSFunctionRec functions[] = {
    {"IF", 1, 3},           {"ISERROR", 3, 1},     {"AND", 36, -1},        {"OR", 37, -1},
    {"NOT", 38, 1},         {"COUNT", 0, -1},      {"SUM", 4, -1},         {"AVERAGE", 5, -1},
    {"MIN", 6, -1},         {"MAX", 7, -1},        {"ROW", 8, -1},         {"COLUMN", 9, -1},
    {"NPV", 11, -1},        {"STDEV", 12, -1},     {"STDEVP", 193, -1},    {"PRODUCT", 183, -1},
    {"SUMPRODUCT", 228, -1}, {"FREQUENCY", 252, 2}, {"SUMSQ", 321, -1},    {"SUMX2MY2", 304, 2},
    {"SUMX2PY2", 305, 2},   {"SUMXMY2", 303, 2},   {"SUMIF", 345, -1},     {"SIN", 15, 1},
    {"COS", 16, 1},         {"TAN", 17, 1},        {"ATAN", 18, 1},        {"SQRT", 20, 1},
    {"EXP", 21, 1},         {"LN", 22, 1},         {"LOG10", 23, 1},       {"ABS", 24, 1},
    {"INT", 25, 1},         {"SIGN", 26, 1},       {"ROUND", 27, 2},       {"LOOKUP", 28, -1},
    {"INDEX", 29, -1},      {"REPT", 30, 2},       {"MID", 31, 3},         {"LEN", 32, 1},
    {"VALUE", 33, 1},       {"MOD", 39, 2},        {"DSUM", 41, 3},        {"VAR", 46, -1},
    {"DATE", 65, 3},        {"TIME", 66, 3},       {"DAY", 67, 1},         {"MONTH", 68, 1},
    {"YEAR", 69, 1},        {"WEEKDAY", 70, 1},    {"HOUR", 71, 1},        {"MINUTE", 72, 1},
    {"SECOND", 73, 1},      {"NOW", 74, 0},        {"HLOOKUP", 101, 4},    {"VLOOKUP", 102, 4},
    {"LOWER", 112, 1},      {"UPPER", 113, 1},     {"PROPER", 114, 1},     {"LEFT", 115, 2},
    {"RIGHT", 116, 2},      {"TRIM", 118, 1},      {"REPLACE", 119, 4},    {"SUBSTITUTE", 120, 4},
    {"ISERR", 126, 1},      {"ISTEXT", 127, 1},    {"ISNUMBER", 128, 1},   {"ISBLANK", 129, 1},
    {"COUNTA", 169, -1},    {"TRUNC", 197, 1},     {"ROUNDUP", 212, 2},    {"ROUNDDOWN", 213, 2},
    {"TODAY", 221, 0},      {"FLOOR", 285, 2},     {"CEILING", 288, 2},    {"CONCATENATE", 336, -1},
    {"SUBTOTAL", 344, 2},   {"COUNTBLANK", 347, 1}, {"<UDF>", 255, -1},
    // the rest of the worksheet functions, by number
    {"ISNA", 2, 1}, {"NA", 10, 0}, {"DOLLAR", 13, -1}, {"FIXED", 14, -1}, {"PI", 19, 0}, {"TRUE", 34, 0},
    {"FALSE", 35, 0}, {"DCOUNT", 40, 3}, {"DAVERAGE", 42, 3}, {"DMIN", 43, 3}, {"DMAX", 44, 3}, {"DSTDEV", 45, 3},
    {"DVAR", 47, 3}, {"TEXT", 48, 2}, {"LINEST", 49, -1}, {"TREND", 50, -1}, {"LOGEST", 51, -1},
    {"GROWTH", 52, -1}, {"PV", 56, -1}, {"FV", 57, -1}, {"NPER", 58, -1}, {"PMT", 59, -1}, {"RATE", 60, -1},
    {"MIRR", 61, 3}, {"IRR", 62, -1}, {"RAND", 63, 0}, {"MATCH", 64, -1}, {"AREAS", 75, 1}, {"ROWS", 76, 1},
    {"COLUMNS", 77, 1}, {"OFFSET", 78, -1}, {"SEARCH", 82, -1}, {"TRANSPOSE", 83, 1}, {"TYPE", 86, 1},
    {"ATAN2", 97, 2}, {"ASIN", 98, 1}, {"ACOS", 99, 1}, {"CHOOSE", 100, -1}, {"ISREF", 105, 1}, {"LOG", 109, -1},
    {"CHAR", 111, 1}, {"EXACT", 117, 2}, {"CODE", 121, 1}, {"FIND", 124, -1}, {"CELL", 125, -1}, {"T", 130, 1},
    {"N", 131, 1}, {"DATEVALUE", 140, 1}, {"TIMEVALUE", 141, 1}, {"SLN", 142, 3}, {"SYD", 143, 4},
    {"DDB", 144, -1}, {"INDIRECT", 148, -1}, {"CLEAN", 162, 1}, {"MDETERM", 163, 1}, {"MINVERSE", 164, 1},
    {"MMULT", 165, 2}, {"IPMT", 167, -1}, {"PPMT", 168, -1}, {"FACT", 184, 1}, {"DPRODUCT", 189, 3},
    {"ISNONTEXT", 190, 1}, {"VARP", 194, -1}, {"DSTDEVP", 195, 3}, {"DVARP", 196, 3}, {"ISLOGICAL", 198, 1},
    {"DCOUNTA", 199, 3}, {"USDOLLAR", 204, -1}, {"FINDB", 205, -1}, {"SEARCHB", 206, -1}, {"REPLACEB", 207, 4},
    {"LEFTB", 208, -1}, {"RIGHTB", 209, -1}, {"MIDB", 210, 3}, {"LENB", 211, 1}, {"ASC", 214, 1}, {"DBCS", 215, 1},
    {"RANK", 216, -1}, {"ADDRESS", 219, -1}, {"DAYS360", 220, -1}, {"VDB", 222, -1}, {"MEDIAN", 227, -1},
    {"SINH", 229, 1}, {"COSH", 230, 1}, {"TANH", 231, 1}, {"ASINH", 232, 1}, {"ACOSH", 233, 1}, {"ATANH", 234, 1},
    {"DGET", 235, 3}, {"INFO", 244, 1}, {"DB", 247, -1}, {"ERROR.TYPE", 261, 1}, {"AVEDEV", 269, -1},
    {"BETADIST", 270, -1}, {"GAMMALN", 271, 1}, {"BETAINV", 272, -1}, {"BINOMDIST", 273, 4}, {"CHIDIST", 274, 2},
    {"CHIINV", 275, 2}, {"COMBIN", 276, 2}, {"CONFIDENCE", 277, 3}, {"CRITBINOM", 278, 3}, {"EVEN", 279, 1},
    {"EXPONDIST", 280, 3}, {"FDIST", 281, 3}, {"FINV", 282, 3}, {"FISHER", 283, 1}, {"FISHERINV", 284, 1},
    {"GAMMADIST", 286, 4}, {"GAMMAINV", 287, 3}, {"HYPGEOMDIST", 289, 4}, {"LOGNORMDIST", 290, 3},
    {"LOGINV", 291, 3}, {"NEGBINOMDIST", 292, 3}, {"NORMDIST", 293, 4}, {"NORMSDIST", 294, 1}, {"NORMINV", 295, 3},
    {"NORMSINV", 296, 1}, {"STANDARDIZE", 297, 3}, {"ODD", 298, 1}, {"PERMUT", 299, 2}, {"POISSON", 300, 3},
    {"TDIST", 301, 3}, {"WEIBULL", 302, 4}, {"CHITEST", 306, 2}, {"CORREL", 307, 2}, {"COVAR", 308, 2},
    {"FORECAST", 309, 3}, {"FTEST", 310, 2}, {"INTERCEPT", 311, 2}, {"PEARSON", 312, 2}, {"RSQ", 313, 2},
    {"STEYX", 314, 2}, {"SLOPE", 315, 2}, {"TTEST", 316, 4}, {"PROB", 317, -1}, {"DEVSQ", 318, -1},
    {"GEOMEAN", 319, -1}, {"HARMEAN", 320, -1}, {"KURT", 322, -1}, {"SKEW", 323, -1}, {"ZTEST", 324, -1},
    {"LARGE", 325, 2}, {"SMALL", 326, 2}, {"QUARTILE", 327, 2}, {"PERCENTILE", 328, 2}, {"PERCENTRANK", 329, -1},
    {"MODE", 330, -1}, {"TRIMMEAN", 331, 2}, {"TINV", 332, 2}, {"POWER", 337, 2}, {"RADIANS", 342, 1},
    {"DEGREES", 343, 1}, {"COUNTIF", 346, 2}, {"ISPMT", 350, 4}, {"DATEDIF", 351, 3}, {"DATESTRING", 352, 1},
    {"NUMBERSTRING", 353, 2}, {"ROMAN", 354, -1}, {"GETPIVOTDATA", 358, -1}, {"HYPERLINK", 359, -1},
    {"PHONETIC", 360, 1}, {"AVERAGEA", 361, -1}, {"MAXA", 362, -1}, {"MINA", 363, -1}, {"STDEVPA", 364, -1},
    {"VARPA", 365, -1}, {"STDEVA", 366, -1}, {"VARA", 367, -1},
    // functions of macro sheets: their argument counts vary or are not relied on
    {"GOTO", 53, -1}, {"HALT", 54, -1}, {"RETURN", 55, -1}, {"ABSREF", 79, -1}, {"RELREF", 80, -1},
    {"ARGUMENT", 81, -1}, {"ERROR", 84, -1}, {"STEP", 85, -1}, {"ECHO", 87, -1}, {"SET.NAME", 88, -1},
    {"CALLER", 89, -1}, {"DEREF", 90, -1}, {"WINDOWS", 91, -1}, {"SERIES", 92, -1}, {"DOCUMENTS", 93, -1},
    {"ACTIVE.CELL", 94, -1}, {"SELECTION", 95, -1}, {"RESULT", 96, -1}, {"LINKS", 103, -1}, {"INPUT", 104, -1},
    {"GET.FORMULA", 106, -1}, {"GET.NAME", 107, -1}, {"SET.VALUE", 108, -1}, {"EXEC", 110, -1}, {"NAMES", 122, -1},
    {"DIRECTORY", 123, -1}, {"FOPEN", 132, -1}, {"FCLOSE", 133, -1}, {"FSIZE", 134, -1}, {"FREADLN", 135, -1},
    {"FREAD", 136, -1}, {"FWRITELN", 137, -1}, {"FWRITE", 138, -1}, {"FPOS", 139, -1}, {"GET.DEF", 145, -1},
    {"REFTEXT", 146, -1}, {"TEXTREF", 147, -1}, {"REGISTER", 149, -1}, {"CALL", 150, -1}, {"ADD.BAR", 151, -1},
    {"ADD.MENU", 152, -1}, {"ADD.COMMAND", 153, -1}, {"ENABLE.COMMAND", 154, -1}, {"CHECK.COMMAND", 155, -1},
    {"RENAME.COMMAND", 156, -1}, {"SHOW.BAR", 157, -1}, {"DELETE.MENU", 158, -1}, {"DELETE.COMMAND", 159, -1},
    {"GET.CHART.ITEM", 160, -1}, {"DIALOG.BOX", 161, -1}, {"FILES", 166, -1}, {"CANCEL.KEY", 170, -1},
    {"FOR", 171, -1}, {"WHILE", 172, -1}, {"BREAK", 173, -1}, {"NEXT", 174, -1}, {"INITIATE", 175, -1},
    {"REQUEST", 176, -1}, {"POKE", 177, -1}, {"EXECUTE", 178, -1}, {"TERMINATE", 179, -1}, {"RESTART", 180, -1},
    {"HELP", 181, -1}, {"GET.BAR", 182, -1}, {"GET.CELL", 185, -1}, {"GET.WORKSPACE", 186, -1},
    {"GET.WINDOW", 187, -1}, {"GET.DOCUMENT", 188, -1}, {"GET.NOTE", 191, -1}, {"NOTE", 192, -1},
    {"DELETE.BAR", 200, -1}, {"UNREGISTER", 201, -1}, {"CREATE.OBJECT", 236, -1}, {"VOLATILE", 237, -1},
    {"LAST.ERROR", 238, -1}, {"CUSTOM.UNDO", 239, -1}, {"CUSTOM.REPEAT", 240, -1}, {"FORMULA.CONVERT", 241, -1},
    {"GET.LINK.INFO", 242, -1}, {"TEXT.BOX", 243, -1}, {"GROUP", 245, -1}, {"GET.OBJECT", 246, -1},
    {"PAUSE", 248, -1}, {"RESUME", 251, -1}, {"ADD.TOOLBAR", 253, -1}, {"DELETE.TOOLBAR", 254, -1},
    {"RESET.TOOLBAR", 256, -1}, {"EVALUATE", 257, -1}, {"GET.TOOLBAR", 258, -1}, {"GET.TOOL", 259, -1},
    {"SPELLING.CHECK", 260, -1}, {"APP.TITLE", 262, -1}, {"WINDOW.TITLE", 263, -1}, {"SAVE.TOOLBAR", 264, -1},
    {"ENABLE.TOOL", 265, -1}, {"PRESS.TOOL", 266, -1}, {"REGISTER.ID", 267, -1}, {"GET.WORKBOOK", 268, -1},
    {"MOVIE.COMMAND", 334, -1}, {"GET.MOVIE", 335, -1}, {"PIVOT.ADD.DATA", 338, -1}, {"GET.PIVOT.TABLE", 339, -1},
    {"GET.PIVOT.FIELD", 340, -1}, {"GET.PIVOT.ITEM", 341, -1}, {"SCENARIO.GET", 348, -1},
    {"OPTIONS.LISTS.GET", 349, -1}, {"OPEN.DIALOG", 355, -1}, {"SAVE.DIALOG", 356, -1}, {"VIEW.GET", 357, -1},
};

// Ties the array length to the count declared in the header: a row added or removed without
// changing XLSFunctionsCount stops the build. The index-building loops below and the bound stated
// for XLSFunction rely on the two agreeing.
static_assert(std::size(functions) == XLSFunctionsCount);

// The name index maps each stored name, always upper case, to its position. Only an exact,
// case-sensitive match is found here, so XLSFunctionIndexByName does the case folding itself.
const QHash<QString, int> &IndexByName()
{
    // A function-local static is initialised once, even when several threads make the first call
    // at the same time, and is never changed afterwards.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> byName;
        // Names are plain ASCII, so reading them as Latin-1 gives the same text. If a name
        // appeared twice, QHash::insert would overwrite it, and the later position would win.
        for (int i = 0; i < XLSFunctionsCount; ++i)
            byName.insert(QString::fromLatin1(functions[i].Name), i);
        return byName;
    }();
    return index;
}

// Codes are below 512; a table lookup keeps decoding cheap.
const std::array<qint16, 512> &IndexByCode()
{
    // The code index is a flat 512-slot array rather than a hash, so decoding a token costs a
    // single array read.
    static const std::array<qint16, 512> index = [] {
        std::array<qint16, 512> byCode;
        // Slots that no function fills stay at -1. That value is the "none" answer
        // XLSFunctionIndexByCode passes straight back, for example for code 511, which no row
        // uses.
        byCode.fill(-1);
        // Each code is used as an array index without a check, so every code in the table must lie
        // in 0..511; the largest shown is 367. qint16 holds every position up to 356. If a code
        // appeared twice, the later row would take the slot.
        for (int i = 0; i < XLSFunctionsCount; ++i)
            byCode[size_t(functions[i].Code)] = qint16(i);
        return byCode;
    }();
    return index;
}

} // namespace

// There is no bounds check: an index outside 0..XLSFunctionsCount-1 reads past the array.
// Positions come from the two lookups below or from the header's constants.
const TXLSFunctionRec &XLSFunction(int index)
{
    return functions[index];
}

// Tries the name as given first, which avoids making an upper-case copy in the common case where
// the caller already uses the stored spelling. For example, "SUM" is found at once at position 6.
int XLSFunctionIndexByName(const QString &name)
{
    const QHash<QString, int> &byName = IndexByName();
    auto found = byName.constFind(name);
    if (found == byName.cend()) {
        // Only on a miss is the name folded to upper case. For example, "sum" misses, becomes
        // "SUM" and then gives 6; "Vlookup" becomes "VLOOKUP".
        const QString upper = name.toUpper();
        // When folding changes nothing, as with "FOO", a second lookup would miss again, so it is
        // skipped.
        if (upper != name)
            found = byName.constFind(upper);
    }
    // The result is -1 when neither spelling is in the table. That covers unknown names and also
    // names that only match after some other kind of normalisation.
    return found == byName.cend() ? -1 : *found;
}

int XLSFunctionIndexByCode(int code)
{
    // Rejects codes the array cannot hold before indexing it, so a negative code or one such as
    // 600 gives -1 rather than a read outside the array.
    if (code < 0 || code >= 512)
        return -1;
    // Codes in range but unused come back as -1 from the filled array. Used codes give their
    // position, for example 255 gives 78, the add-in carrier.
    return IndexByCode()[size_t(code)];
}
