#pragma once

// A workbook's link table with a few sheets and names, and the compiler and decoder
// working on it; the list separator pinned for a test's life.

#include "SheetModelTestSupport.h"
#include "TPtgParser.h"
#include "TXLSFormulaParser.h"
#include "XLSLinkTable.h"
#include "XLSStrings.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace formulatest {

/// Pins the library's list separator until the end of the scope.
class ScopedListSeparator
{
public:
    explicit ScopedListSeparator(char separator) : m_previous(XLSListSeparator()) { SetXLSListSeparator(separator); }
    ~ScopedListSeparator() { SetXLSListSeparator(m_previous); }
    ScopedListSeparator(const ScopedListSeparator &) = delete;
    ScopedListSeparator &operator=(const ScopedListSeparator &) = delete;

private:
    char m_previous;
};

/// The sheets "Sheet1", "Sheet2" and "My Sheet" and the defined names "Total" (on
/// Sheet1) and "Rates" (on Sheet2), with a compiler and a decoder of that workbook;
/// United States number formatting.
class FormulaWorkbook
{
public:
    explicit FormulaWorkbook(char listSeparator = ',')
        : m_separator(listSeparator)
    {
        for (const char *sheet : {"Sheet1", "Sheet2", "My Sheet"})
            linkTable.LocalDocument()->AddSheetName(QString::fromLatin1(sheet));
        TRangeRects total;
        total.AddRect(0, 9, 0, 0);
        linkTable.LocalDocument()->AddName(QStringLiteral("Total"), &total, binNoName, 0);
        TRangeRects rates;
        rates.AddRect(0, 4, 1, 2);
        linkTable.LocalDocument()->AddName(QStringLiteral("Rates"), &rates, binNoName, 1);
    }

    /// The formula compiled and decoded again as the formula of cell (row, column).
    QString RoundTrip(const QString &formula, quint16 row = 0, quint8 column = 0)
    {
        const QByteArray bytes = compiler.Parse(formula);
        EXPECT_EQ(decoder.Parse(0, row, column, 0, bytes), 0) << formula.toStdString();
        return decoder.Expression();
    }

    /// The text of bytes decoded as the formula of cell (row, column); "<error>"
    /// when the decoder does not accept them.
    QString Decode(const QByteArray &bytes, quint16 row = 0, quint8 column = 0, quint16 options = 0)
    {
        return decoder.Parse(0, row, column, options, bytes) == 0 ? decoder.Expression() : QStringLiteral("<error>");
    }

private:
    ScopedListSeparator m_separator;
    sheettest::ScopedRegionalSettings m_regional;

public:
    TXLSLinkTable linkTable;
    TXLSFormulaParser compiler{linkTable};
    TPtgParser decoder{linkTable};
};

} // namespace formulatest
