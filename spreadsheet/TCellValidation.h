#pragma once

// A sheet's data validations (what a cell accepts, with the messages shown on input
// and on error), and the body of the DV record that carries one in a file.

#include "RangeRects.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TPtgParser;
class TXLSFormulaParser;

enum TCellValidationType : quint8 {
    cvtNone = 0,
    cvtIsInteger,
    cvtIsNumber,
    cvtInList,          ///< the values of a range, Expression1 being its formula
    cvtInExplicitList,  ///< the values given in Expression1, separated by the list separator
    cvtIsDate,
    cvtIsTime,
    cvtTextLength,
    cvtCustomFormula,
};

enum TCellValidationOperation : quint8 {
    cvoNone = 0,
    cvoBetween,
    cvoNotBetween,
    cvoEqual,
    cvoNotEqual,
    cvoGT,
    cvoLT,
    cvoGTE,
    cvoLTE,
};

enum TCellValidationErrorStyle : quint8 {
    cveStop = 0,
    cveWarning,
    cveInfo,
};

/// One validation and the cells it covers.
class TCellValidation
{
public:
    TCellValidationType ValidationType() const { return m_validationType; }
    void SetValidationType(TCellValidationType value) { m_validationType = value; }
    TCellValidationOperation ValidationOperation() const { return m_validationOperation; }
    void SetValidationOperation(TCellValidationOperation value) { m_validationOperation = value; }
    TCellValidationErrorStyle ErrorStyle() const { return m_errorStyle; }
    void SetErrorStyle(TCellValidationErrorStyle value) { m_errorStyle = value; }
    bool ShowInputMessage() const { return m_showInputMessage; }
    void SetShowInputMessage(bool value) { m_showInputMessage = value; }
    bool ShowErrorMessage() const { return m_showErrorMessage; }
    void SetShowErrorMessage(bool value) { m_showErrorMessage = value; }
    bool AllowBlank() const { return m_allowBlank; }
    void SetAllowBlank(bool value) { m_allowBlank = value; }
    bool InCellDropdown() const { return m_inCellDropdown; }
    void SetInCellDropdown(bool value) { m_inCellDropdown = value; }
    QString InputTitle() const { return m_inputTitle; }
    void SetInputTitle(const QString &value) { m_inputTitle = value; }
    QString InputMessage() const { return m_inputMessage; }
    void SetInputMessage(const QString &value) { m_inputMessage = value; }
    QString ErrorTitle() const { return m_errorTitle; }
    void SetErrorTitle(const QString &value) { m_errorTitle = value; }
    QString ErrorMessage() const { return m_errorMessage; }
    void SetErrorMessage(const QString &value) { m_errorMessage = value; }
    /// Formula text of the condition (without "="); for cvtInList the formula of the
    /// range, for cvtInExplicitList the values joined by the library's list separator.
    QString Expression1() const { return m_expression1; }
    void SetExpression1(const QString &value) { m_expression1 = value; }
    QString Expression2() const { return m_expression2; }
    void SetExpression2(const QString &value) { m_expression2 = value; }
    /// The cells the validation covers.
    TRangeRects &Rects() { return m_rects; }
    const TRangeRects &Rects() const { return m_rects; }

private:
    TCellValidationType m_validationType = cvtNone;
    TCellValidationOperation m_validationOperation = cvoNone;
    TCellValidationErrorStyle m_errorStyle = cveStop;
    bool m_showInputMessage = true;
    bool m_showErrorMessage = true;
    bool m_allowBlank = true;
    bool m_inCellDropdown = true;
    QString m_inputTitle;
    QString m_inputMessage;
    QString m_errorTitle;
    QString m_errorMessage;
    QString m_expression1;
    QString m_expression2;
    TRangeRects m_rects;
};

/// The validations of one sheet, in the order they were added; owned.
class TCellValidations
{
public:
    /// A validation of one of the kinds that compare a value (not a list). Throws
    /// std::runtime_error "Use AddListValidation method for list validations." for
    /// cvtInList and "Use AddExplicitListValidation method for list validations."
    /// for cvtInExplicitList.
    TCellValidation &AddValidation(TCellValidationType validationType, TCellValidationOperation operation,
                                   const QString &expression1, const QString &expression2, bool allowBlank,
                                   bool showInputMessage, bool showErrorMessage, TCellValidationErrorStyle errorStyle,
                                   const QString &inputTitle, const QString &inputMessage, const QString &errorTitle,
                                   const QString &errorMessage, quint16 areaRowFrom, quint16 areaRowTo,
                                   quint8 areaColumnFrom, quint8 areaColumnTo);
    /// A list whose values are the cells of listAreaFormula (such as $A$1:$A$5).
    TCellValidation &AddListValidation(const QString &listAreaFormula, bool allowBlank, bool inCellDropdown,
                                       bool showInputMessage, bool showErrorMessage,
                                       TCellValidationErrorStyle errorStyle, const QString &inputTitle,
                                       const QString &inputMessage, const QString &errorTitle,
                                       const QString &errorMessage, quint16 areaRowFrom, quint16 areaRowTo,
                                       quint8 areaColumnFrom, quint8 areaColumnTo);
    /// A list of the values in listValues, separated there by listSeparator; they are
    /// kept joined by the library's list separator.
    TCellValidation &AddExplicitListValidation(const QString &listValues, QChar listSeparator, bool allowBlank,
                                               bool inCellDropdown, bool showInputMessage, bool showErrorMessage,
                                               TCellValidationErrorStyle errorStyle, const QString &inputTitle,
                                               const QString &inputMessage, const QString &errorTitle,
                                               const QString &errorMessage, quint16 areaRowFrom, quint16 areaRowTo,
                                               quint8 areaColumnFrom, quint8 areaColumnTo);
    /// Appends a ready validation (the reader's way).
    TCellValidation &AddItem(std::unique_ptr<TCellValidation> validation);

    qsizetype Count() const { return qsizetype(m_validations.size()); }
    /// The validation at index; EListError outside the list.
    TCellValidation &Items(qsizetype index) const;

private:
    std::vector<std::unique_ptr<TCellValidation>> m_validations;
};

/// The body of the DV record of a validation. Its formulas are compiled with
/// compiler relative to the first cell of the first area. An explicit list is written
/// as one string whose values are separated by NUL characters, as the format has it.
/// Throws EXLSError EXLS_BADFORMULA for a formula that does not compile.
QByteArray ValidationToRecord(const TCellValidation &validation, TXLSFormulaParser &compiler);

/// Fills validation from a DV body; its formulas are decoded with decoder for the
/// sheet at sheetIndex. A formula that does not decode is left empty, or raises
/// EXLSError EXLS_UNKNOWNFORMULA when raiseErrorOnReadUnknownFormula is set. A body
/// shorter than its fields throws EXLSError EXLS_NOTENOUGHBUFFER.
void RecordToValidation(const QByteArray &body, TCellValidation &validation, TPtgParser &decoder,
                        bool raiseErrorOnReadUnknownFormula, quint16 sheetIndex);
