#pragma once

// The formula compiler: formula text such as =SUM(A1,B1)*2 to the parsed-expression
// bytes (tokens in reverse Polish order) that FORMULA, SHRFMLA, NAME and DV records
// carry. References to other sheets, other documents and names are resolved through
// the workbook's link table, which gains the documents, names and EXTERNSHEET
// entries a formula needs.
//
// The grammar: numbers, strings in double quotes (a doubled quote stands for one),
// TRUE and FALSE, error constants (#N/A, #DIV/0!, ...), cell and area references
// (relative, absolute, other sheets, 3D, other documents), defined and external
// names, the built-in functions of XLSFunctions.h, add-in function calls and calls
// of macro functions through a defined name, "+" and "-" as signs and the operators
// : ^ * / + - & < <= = >= > <> (bound in this order, tightest first; a sign binds
// tighter than "^") with brackets. Arguments are separated by the library's list
// separator. There is no percent, union or intersection operator and no array
// constant.

#include "TRPNParser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TXLSLinkTable;

class TXLSFormulaParser
{
public:
    /// A compiler for the workbook of linkTable (not owned; it must outlive the
    /// compiler). The list separator in force now separates arguments for life.
    explicit TXLSFormulaParser(TXLSLinkTable &linkTable);

    /// The bytes of a formula, with "=" in front or not; empty text gives empty
    /// bytes. Throws EXLSError EXLS_BADFORMULA, "Invalid formula." and the formula
    /// text, for text that is no formula of the grammar, a reference or name the
    /// link table cannot take, a string constant of 256 characters or more.
    QByteArray Parse(const QString &formula);
    /// The same, with relative references written as offsets from the base cell
    /// (the form of shared formulas and validation formulas).
    QByteArray ParseForSharedFormula(const QString &formula, quint16 baseRow, quint8 baseColumn);

    /// The character that separates arguments.
    QChar ListSeparator() const { return m_listSeparator; }

private:
    QByteArray Compile(const QString &formula);
    void ClassifyToken(TToken &token);
    void EmitToken(TToken &token);
    void EmitCell(TToken &token, quint8 ptg, quint8 nPtg);
    void EmitArea(TToken &token);
    void EmitString(TToken &token);
    void PrefixMemoryFunctions();

    TXLSLinkTable &m_linkTable;
    TRPNParser m_parser;
    QStringList m_separators; // the operators other than ":", then the list separator
    QChar m_listSeparator;
    QChar m_decimalSeparator;
    quint16 m_baseRow = 0;
    quint8 m_baseColumn = 0;
    bool m_sharedFormulaParse = false;
    QString m_formula;
};

/// The argument separator of formula text: the library's list separator, a comma
/// while none is set.
QChar FormulaListSeparator();
