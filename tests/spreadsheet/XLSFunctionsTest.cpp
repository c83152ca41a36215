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
        EXPECT_EQ(XLSFunctionIndexByName(name), i) << function.Name;
        EXPECT_EQ(XLSFunctionIndexByName(name.toLower()), i) << function.Name;
        EXPECT_EQ(XLSFunctionIndexByCode(function.Code), i) << function.Name;
        EXPECT_GE(function.ArgsCount, -1) << function.Name;
        codes.insert(function.Code);
    }
    EXPECT_EQ(codes.size(), XLSFunctionsCount) << "every code stands for one function";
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
    {"<UDF>", 255, -1},
};

TEST(XLSFunctions, KnownCodes)
{
    for (const KnownFunction &known : knownFunctions) {
        const int index = XLSFunctionIndexByName(QString::fromLatin1(known.name));
        ASSERT_GE(index, 0) << known.name;
        EXPECT_EQ(XLSFunction(index).Code, known.code) << known.name;
        EXPECT_EQ(XLSFunction(index).ArgsCount, known.argsCount) << known.name;
    }
    EXPECT_EQ(XLSFunctionIndexByName(QStringLiteral("<UDF>")), XLSUserFunctionIndex);
    EXPECT_EQ(XLSFunctionIndexByName(QStringLiteral("IF")), 0) << "the table's order";
}

TEST(XLSFunctions, UnknownNamesAndCodes)
{
    EXPECT_EQ(XLSFunctionIndexByName(QStringLiteral("POWER")), -1);
    EXPECT_EQ(XLSFunctionIndexByName(QString()), -1);
    EXPECT_EQ(XLSFunctionIndexByCode(2), -1);
    EXPECT_EQ(XLSFunctionIndexByCode(-1), -1);
    EXPECT_EQ(XLSFunctionIndexByCode(0x1FE), -1);
}

} // namespace
