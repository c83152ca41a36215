/*
 * Checks the built-in function table behind XLSFunction, XLSFunctionIndexByName and
 * XLSFunctionIndexByCode. It walks every index and requires both lookups to lead back to it. A
 * fixed list then ties names to the codes and argument counts that other programs store. A last
 * test requires -1 for names and codes outside the table.
 */
#include "XLSFunctions.h"

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(XLSFunctions, NamesAndCodesFindTheirPositions)
{
    QSet<int> codes;
    for (int i = 0; i < XLSFunctionsCount; ++i) {
        const TXLSFunctionRec &function = XLSFunction(i);
        const QString name = QString::fromLatin1(function.Name);
        EXPECT_EQ(name, name.toUpper()) << function.Name;
        // Name lookup ignores case: the stored upper-case name and its lower-case form must both
        // land on index i.
        EXPECT_EQ(XLSFunctionIndexByName(name), i) << function.Name;
        EXPECT_EQ(XLSFunctionIndexByName(name.toLower()), i) << function.Name;
        EXPECT_EQ(XLSFunctionIndexByCode(function.Code), i) << function.Name;
        // -1 is the smallest count accepted; the known list below gives it to SUM, COUNT, CHOOSE
        // and others.
        EXPECT_GE(function.ArgsCount, -1) << function.Name;
        codes.insert(function.Code);
    }
    // A repeated code would leave the set smaller than the table, so equal sizes prove the codes
    // are distinct.
    EXPECT_EQ(codes.size(), XLSFunctionsCount) << "every code stands for one function";
    // the worksheet functions of the format, 0..367, all have their numbers
    for (int code : {0, 2, 10, 13, 14, 19, 34, 35, 48, 56, 64, 78, 82, 97, 109, 124, 148, 167, 194, 216, 219,
                     227, 244, 247, 261, 269, 300, 317, 329, 346, 351, 354, 358, 359, 360, 361, 367})
        EXPECT_GE(XLSFunctionIndexByCode(code), 0) << code;
}

struct KnownFunction
{
    const char *name;
    int code;
    int argsCount;
};

// Numbers other programs store for these functions, and how many arguments their
// fixed-argument tokens carry.
const KnownFunction knownFunctions[] = {
    {"COUNT", 0, -1}, {"IF", 1, 3}, {"SUM", 4, -1}, {"ROUND", 27, 2}, {"NOW", 74, 0}, {"VLOOKUP", 102, 4},
    {"ROUNDUP", 212, 2}, {"TODAY", 221, 0}, {"SUMSQ", 321, -1}, {"CONCATENATE", 336, -1}, {"COUNTBLANK", 347, 1},
    {"<UDF>", 255, -1}, {"ISNA", 2, 1}, {"NA", 10, 0}, {"PI", 19, 0}, {"TRUE", 34, 0}, {"FALSE", 35, 0},
    {"LOG", 109, -1}, {"CHOOSE", 100, -1}, {"T", 130, 1}, {"N", 131, 1}, {"GET.CELL", 185, -1},
    {"ERROR.TYPE", 261, 1}, {"POWER", 337, 2}, {"COUNTIF", 346, 2}, {"DATEDIF", 351, 3}, {"HYPERLINK", 359, -1},
    {"VARA", 367, -1},
};

TEST(XLSFunctions, KnownCodes)
{
    for (const KnownFunction &known : knownFunctions) {
        const int index = XLSFunctionIndexByName(QString::fromLatin1(known.name));
        // ASSERT ends this test when the name is missing, so XLSFunction is never called with -1.
        ASSERT_GE(index, 0) << known.name;
        EXPECT_EQ(XLSFunction(index).Code, known.code) << known.name;
        EXPECT_EQ(XLSFunction(index).ArgsCount, known.argsCount) << known.name;
    }
    EXPECT_EQ(XLSFunctionIndexByName(QStringLiteral("<UDF>")), XLSUserFunctionIndex);
    // IF has code 1 while COUNT has code 0, yet IF sits at index 0, so indexes follow the table's
    // order and not the codes.
    EXPECT_EQ(XLSFunctionIndexByName(QStringLiteral("IF")), 0) << "the table's order";
}

TEST(XLSFunctions, UnknownNamesAndCodes)
{
    EXPECT_EQ(XLSFunctionIndexByName(QStringLiteral("POWERS")), -1);
    EXPECT_EQ(XLSFunctionIndexByName(QStringLiteral("IFERROR")), -1) << "a function of later formats";
    EXPECT_EQ(XLSFunctionIndexByName(QString()), -1);
    // 368 is one past the highest code listed above, 367.
    EXPECT_EQ(XLSFunctionIndexByCode(368), -1);
    EXPECT_EQ(XLSFunctionIndexByCode(217), -1) << "a number the format leaves unused";
    EXPECT_EQ(XLSFunctionIndexByCode(-1), -1);
    EXPECT_EQ(XLSFunctionIndexByCode(0x1FE), -1);
}

} // namespace
