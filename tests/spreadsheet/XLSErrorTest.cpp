/*
 * Checks the error types: each TXLSErrorCode's message comes from a fixed table, CreateFmt fills
 * its placeholder while the plain lookup leaves it literal, and EListError and the row and column
 * checks give their fixed texts and limits.
 */
#include "XLSError.h"

#include <gtest/gtest.h>

namespace {

struct MessageCase
{
    const char *name;
    TXLSErrorCode code;
    const char *message;
};

// Code 17 is past the table and, like EXLS_NOERROR, gives empty text.
const MessageCase messageCases[] = {
    {"none has no text", EXLS_NOERROR, ""},
    {"first entry", EXLS_NOTENOUGHBUFFER, "Buffer size is too small."},
    {"placeholder stays literal", EXLS_STREAMNOTFOUND, "Stream not found: %s. File format is not Excel 97 or higher."},
    {"row or column", EXLS_BADROWCOL, "Invalid row or column number."},
    {"sheet name length", EXLS_BADSHEETNAMELENGTH, "Sheet name must have a length 1..255."},
    {"link table", EXLS_INVALIDLINKTABLE, "Invalid data. Error in link table."},
    {"last entry", EXLS_INVALIDHLINK, "Invalid data. Error in hyperlink."},
    {"beyond the table", TXLSErrorCode(17), ""},
};

class EXLSErrorMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(EXLSErrorMessage, ComesFromTheFixedTable)
{
    const MessageCase &c = GetParam();
    EXPECT_EQ(EXLSError::MessageOf(c.code), QString::fromLatin1(c.message)) << c.name;
    // Only codes with a table entry are made into errors, and what() must give the same text as
    // MessageOf.
    if (c.code != EXLS_NOERROR && int(c.code) <= 16) {
        const EXLSError error(c.code);
        EXPECT_EQ(error.ErrorCode(), c.code);
        EXPECT_STREQ(error.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(AllCodes, EXLSErrorMessage, testing::ValuesIn(messageCases));

TEST(EXLSError, CreateFmtFillsThePlaceholder)
{
    const EXLSError error = EXLSError::CreateFmt(EXLS_INVALIDNAME, QStringLiteral("Bölge 1"));
    EXPECT_EQ(error.ErrorCode(), EXLS_INVALIDNAME);
    EXPECT_EQ(error.Message(), QStringLiteral("Invalid range name: Bölge 1."));
}

TEST(EXLSError, CreateWithTextAppendsAfterOneBlank)
{
    const EXLSError error = EXLSError::CreateWithText(EXLS_BADFORMULA, QStringLiteral("=SUM(A1"));
    EXPECT_EQ(error.Message(), QStringLiteral("Invalid formula. =SUM(A1"));
}

TEST(EXLSError, CanBeCaughtAsStandardException)
{
    try {
        throw EXLSError(EXLS_NOSHEETS);
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "There are no sheets in the workbook.");
    }
}

TEST(EListError, NamesTheIndex)
{
    EXPECT_STREQ(EListError(7).what(), "List index (7) out of bounds");
    EXPECT_STREQ(EListError(-1).what(), "List index (-1) out of bounds");
    // CheckListIndex(index, count) throws when the index is not below the count: 3 of 3 throws, 2
    // of 3 passes.
    EXPECT_THROW(CheckListIndex(3, 3), EListError);
    EXPECT_NO_THROW(CheckListIndex(2, 3));
}

struct RangeCase
{
    int value;
    bool validRow;
    bool validCol;
};

// Rows run from 0 to 65535 and columns from 0 to 255; -1 and 65536 fail both.
TEST(RangeChecks, RowsAndColumnsHaveTheirLimits)
{
    const RangeCase cases[] = {
        {-1, false, false}, {0, true, true}, {255, true, true}, {256, true, false},
        {65535, true, false}, {65536, false, false},
    };
    for (const RangeCase &c : cases) {
        EXPECT_EQ(IsValidRow(c.value), c.validRow) << c.value;
        EXPECT_EQ(IsValidCol(c.value), c.validCol) << c.value;
    }
}

} // namespace
