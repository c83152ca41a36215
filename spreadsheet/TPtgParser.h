#pragma once

// The formula decoder: parsed-expression bytes of a FORMULA record (its own or
// those of the shared formula it belongs to), a NAME or a DV record back to
// formula text, without "=". Names, other sheets and other documents are named
// through the workbook's link table.

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

class TXLSLinkTable;

enum TPtgTokenType : quint8 {
    ptgOperator = 0,
    ptgFunction = 1,
    ptgUDF = 2, ///< an add-in call: its first argument is the function's name
    ptgOperand = 3,
};

/// One token read from the bytes.
struct TPtgToken
{
    TPtgTokenType TokenType = ptgOperand;
    quint8 Ptg = 0;          ///< the token's first byte
    QByteArray BinaryData;   ///< the bytes after it
    QString Expression;      ///< the token's text
    int ArgsCount = 0;
    bool IgnoreToken = false;
};

/// The tokens of one shared formula (a SHRFMLA record) and the cells it serves.
struct TXLSSharedFormula
{
    quint16 SheetIndex = 0;
    quint16 rwFirst = 0;
    quint16 rwLast = 0;
    quint8 colFirst = 0;
    quint8 colLast = 0;
    QByteArray BinaryData;
};

/// The shared formulas read from a workbook.
class TXLSSharedFormulas
{
public:
    /// Takes a SHRFMLA body: rows and columns from bytes 0..5, the token bytes
    /// (as many as its length word at bytes 8..9 gives, at most what follows) from
    /// byte 10 on. A body shorter than 10 bytes is passed over.
    void AddSharedFormula(quint16 sheetIndex, const QByteArray &binaryData);
    /// The token bytes of the first shared formula (in order of addition) of that
    /// sheet whose rows and columns hold the cell; empty when none does.
    QByteArray GetSharedFormulaData(quint16 sheetIndex, quint16 row, quint8 column) const;
    qsizetype Count() const { return m_items.size(); }
    /// The shared formula at index; EListError outside the list.
    const TXLSSharedFormula &Items(qsizetype index) const;
    void Clear() { m_items.clear(); }

private:
    QList<TXLSSharedFormula> m_items;
};

class TPtgParser
{
public:
    /// A decoder for the workbook of linkTable (not owned; it must outlive the
    /// decoder).
    explicit TPtgParser(TXLSLinkTable &linkTable);

    /// Decodes the bytes of the formula of cell (row, column): relative N-form
    /// references count from that cell. With bit 3 (8) of options (the FORMULA
    /// record's "part of a shared formula") the bytes of the sheet's shared formula
    /// that holds the cell are decoded, or binaryData when none does. Answers 0 with
    /// the text in Expression(), or -1 with an empty Expression() for bytes that are
    /// no formula of the grammar: an unknown token, attribute or function, a token cut
    /// short, a result other than one expression. A name, sheet or document index the
    /// link table lacks throws EXLSError EXLS_INVALIDLINKTABLE; an operator or function
    /// short of operands throws EListError.
    int Parse(quint16 sheetIndex, quint16 row, quint8 column, quint16 options, const QByteArray &binaryData);
    /// Forgets the tokens and the text of the last decoding.
    void Clear();

    /// The text of the last successful decoding.
    QString Expression() const { return m_expression; }
    /// The shared formulas the reader fills from SHRFMLA records.
    TXLSSharedFormulas &SharedFormulas() { return m_sharedFormulas; }
    /// The tokens of the last decoding, dropped ones excluded.
    qsizetype TokensCount() const { return qsizetype(m_tokens.size()); }
    const TPtgToken &Tokens(qsizetype index) const;

private:
    bool ReadTokens();
    bool ReadToken(qsizetype &at);
    QString CellText(const QByteArray &data, int offset, bool relativeToBase) const;
    QString LinkText(int type, quint16 externSheet, quint16 nameIndex) const;
    void Evaluate();

    int m_error = 0;
    QByteArray m_binaryData;
    quint16 m_baseRow = 0;
    quint8 m_baseColumn = 0;
    QString m_expression;
    std::vector<TPtgToken> m_tokens;
    TXLSSharedFormulas m_sharedFormulas;
    TXLSLinkTable &m_linkTable;
    QChar m_listSeparator;
    QChar m_decimalSeparator;
};

/// The text of a number in a formula: general format with 15 significant digits and
/// the regional decimal separator (1.5, 1E+20, 2.5E-07).
QString FormulaNumberText(double value, QChar decimalSeparator);
