/*
 * Builds the library's exception messages from a fixed English table indexed by error code. The
 * messages are stored in std::runtime_error as UTF-8, and Message() decodes them back. CreateFmt
 * fills each "%s" with the next argument through FormatMessage. CreateWithText appends a blank and
 * the caller's text. EListError formats an index into its own message.
 */
#include "XLSError.h"

namespace {

const char *const errorMessages[] = {
    "Buffer size is too small.",
    "Stream not found: %s. File format is not Excel 97 or higher.",
    "Invalid cell value or type.",
    "Invalid cell property value.",
    "Invalid row or column number.",
    "Invalid or duplicated sheet name.",
    "Sheet name must have a length 1..255.",
    "Invalid formula.",
    "Invalid function in formula: %s.",
    "String constants in formula must have a length 0..255.",
    "Invalid range name: %s.",
    "There are no sheets in the workbook.",
    "Formula not recognized.",
    "Invalid data. Error in link table.",
    "Invalid data. Error in drawing stream.",
    "Invalid data. Error in hyperlink.",
};

// "%s" takes the next argument, "%%" is a percent sign; anything else stays as it is.
QString FormatMessage(const QString &pattern, const QStringList &args)
{
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // A '%' at the very end of the pattern has no following character, so it is copied as it
        // is.
        if (pattern[i] == u'%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == u's') {
                // Surplus "%s" markers are dropped. For example, "Invalid range name: %s." with no
                // arguments gives "Invalid range name: .". Surplus arguments are ignored.
                if (next < args.size())
                    result += args[next++];
                ++i;
                continue;
            }
            if (pattern[i + 1] == u'%') {
                result += u'%';
                ++i;
                continue;
            }
        }
        result += pattern[i];
    }
    return result;
}

} // namespace

EXLSError::EXLSError(TXLSErrorCode code)
    : EXLSError(code, MessageOf(code))
{
}

EXLSError::EXLSError(TXLSErrorCode code, const QString &message)
    : std::runtime_error(message.toStdString()), m_errorCode(code)
{
}

EXLSError EXLSError::CreateFmt(TXLSErrorCode code, const QStringList &args)
{
    return EXLSError(code, FormatMessage(MessageOf(code), args));
}

EXLSError EXLSError::CreateWithText(TXLSErrorCode code, const QString &text)
{
    // For EXLS_BADFORMULA with text "=A1+" the message is "Invalid formula. =A1+".
    return EXLSError(code, MessageOf(code) + u' ' + text);
}

QString EXLSError::MessageOf(TXLSErrorCode code)
{
    // Codes start at 1, so EXLS_NOTENOUGHBUFFER (1) maps to index 0. EXLS_NOERROR maps to -1 and
    // yields an empty message.
    const int index = int(code) - 1;
    if (index < 0 || index >= int(std::size(errorMessages)))
        return {};
    return QString::fromLatin1(errorMessages[index]);
}

EListError::EListError(qsizetype index)
    : std::out_of_range("List index (" + std::to_string(index) + ") out of bounds")
{
}
