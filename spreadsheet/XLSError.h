#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

/// What went wrong in the spreadsheet library; each code has one fixed English message.
enum TXLSErrorCode : quint8 {
    EXLS_NOERROR = 0,
    EXLS_NOTENOUGHBUFFER = 1,
    EXLS_STREAMNOTFOUND = 2,
    EXLS_BADCELLVALUE = 3,
    EXLS_BADCELLPROPERTY = 4,
    EXLS_BADROWCOL = 5,
    EXLS_BADSHEETNAME = 6,
    EXLS_BADSHEETNAMELENGTH = 7,
    EXLS_BADFORMULA = 8,
    EXLS_BADFORMULAFUNCTION = 9,
    EXLS_FMLASTRINGTOOLONG = 10,
    EXLS_INVALIDNAME = 11,
    EXLS_NOSHEETS = 12,
    EXLS_UNKNOWNFORMULA = 13,
    EXLS_INVALIDLINKTABLE = 14,
    EXLS_INVALIDDRAWING = 15,
    EXLS_INVALIDHLINK = 16,
};

/// The spreadsheet library's exception: an error code and its message.
class EXLSError : public std::runtime_error
{
public:
    /// The code's table text as it stands (a "%s" in it stays literal).
    explicit EXLSError(TXLSErrorCode code);

    /// The code's table text with each "%s" replaced by the next argument.
    static EXLSError CreateFmt(TXLSErrorCode code, const QStringList &args);
    static EXLSError CreateFmt(TXLSErrorCode code, const QString &arg) { return CreateFmt(code, QStringList{arg}); }

    /// The code's table text, one blank, then text (a formula that failed, for one).
    static EXLSError CreateWithText(TXLSErrorCode code, const QString &text);

    TXLSErrorCode ErrorCode() const { return m_errorCode; }
    QString Message() const { return QString::fromUtf8(what()); }

    /// The fixed message of a code; empty for EXLS_NOERROR and unknown codes.
    static QString MessageOf(TXLSErrorCode code);

private:
    EXLSError(TXLSErrorCode code, const QString &message);
    TXLSErrorCode m_errorCode;
};

/// The index error of the library's lists: "List index (7) out of bounds".
class EListError : public std::out_of_range
{
public:
    explicit EListError(qsizetype index);
};

/// Throws EListError unless 0 <= index < count.
inline void CheckListIndex(qsizetype index, qsizetype count)
{
    if (index < 0 || index >= count)
        throw EListError(index);
}

/// Whether a row number fits a sheet (0..65535).
inline bool IsValidRow(int row) { return row >= 0 && row <= 65535; }
/// Whether a column number fits a sheet (0..255).
inline bool IsValidCol(int col) { return col >= 0 && col <= 255; }
