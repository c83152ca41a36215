#pragma once

// The built-in functions formulas may call, shared by the formula compiler and the
// decoder: their names, the numbers the file format stores for them, and the
// argument counts of the fixed-argument tokens. The table holds every function the
// Excel 97-2003 format numbers (0..367), those of macro sheets included.

#include <QString>

/// One built-in function.
struct TXLSFunctionRec
{
    const char *Name;  ///< upper case
    int Code;          ///< the number function tokens carry
    int ArgsCount;     ///< arguments of a fixed-argument token; -1 for a variable count
};

/// How many functions the table holds (the add-in carrier included).
constexpr int XLSFunctionsCount = 357;
/// The position of the carrier of add-in function calls, "<UDF>" with code 255.
constexpr int XLSUserFunctionIndex = 78;

/// The function at a position of the table; index must lie in 0..XLSFunctionsCount-1.
const TXLSFunctionRec &XLSFunction(int index);
/// The position of the function of that name, any case; -1 when there is none.
int XLSFunctionIndexByName(const QString &name);
/// The position of the function stored with that code; -1 when there is none.
int XLSFunctionIndexByCode(int code);
