#include "XLSFunctions.h"

#include <QHash>

namespace {

// The order matters: a name's position is what the compiler looks up.
const TXLSFunctionRec functions[XLSFunctionsCount] = {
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
};

const QHash<QString, int> &IndexByName()
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> byName;
        for (int i = 0; i < XLSFunctionsCount; ++i)
            byName.insert(QString::fromLatin1(functions[i].Name), i);
        return byName;
    }();
    return index;
}

} // namespace

const TXLSFunctionRec &XLSFunction(int index)
{
    return functions[index];
}

int XLSFunctionIndexByName(const QString &name)
{
    const QHash<QString, int> &byName = IndexByName();
    auto found = byName.constFind(name);
    if (found == byName.cend()) {
        const QString upper = name.toUpper();
        if (upper != name)
            found = byName.constFind(upper);
    }
    return found == byName.cend() ? -1 : *found;
}

int XLSFunctionIndexByCode(int code)
{
    for (int i = 0; i < XLSFunctionsCount; ++i)
        if (functions[i].Code == code)
            return i;
    return -1;
}
