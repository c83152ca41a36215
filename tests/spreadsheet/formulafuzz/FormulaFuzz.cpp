// libFuzzer target of the formula decoder (any bytes as parsed expressions, plain or
// shared) and compiler (any text). Beyond not crashing: what the decoder reads out
// compiles back to bytes that decode to the same text, and what compiles decodes.

#include "FormulaFuzzSupport.h"
#include "TPtgParser.h"
#include "TXLSFormulaParser.h"
#include "XLSError.h"

#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace {

[[noreturn]] void Mismatch(const char *what, const QString &first, const QString &second)
{
    std::fprintf(stderr, "%s:\n  %s\n  %s\n", what, qPrintable(first), qPrintable(second));
    __builtin_trap();
}

// The text compiled and decoded again; false when it does not compile.
bool Recompiled(TXLSFormulaParser &compiler, TPtgParser &decoder, const QString &text, quint16 row, quint8 column,
                QString &result)
{
    QByteArray bytes;
    try {
        bytes = compiler.Parse(text);
    } catch (const EXLSError &) {
        return false;
    }
    try {
        if (decoder.Parse(0, row, column, 0, bytes) != 0)
            Mismatch("compiled bytes do not decode", text, QString::fromLatin1(bytes.toHex(' ')));
    } catch (const std::exception &e) {
        Mismatch("compiled bytes throw when decoded", text, QString::fromUtf8(e.what()));
    }
    result = decoder.Expression();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    static const bool settled = [] {
        SetXLSListSeparator(',');
        SetXLSRegionalSettingsSource(std::make_unique<TFixedRegionalSettings>(TRegionalSettings()));
        return true;
    }();
    (void)settled;
    const quint8 mode = data[0];
    const quint16 row = qFromLittleEndian<quint16>(data + 1);
    const quint8 column = data[3];
    const QByteArray body(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));

    TXLSLinkTable linkTable;
    formulafuzz::FillLinkTable(linkTable);
    TXLSFormulaParser compiler(linkTable);
    TPtgParser decoder(linkTable);

    QString text;
    if (mode & formulafuzz::modeCompile) {
        if (!Recompiled(compiler, decoder, QString::fromUtf8(body), row, column, text))
            return 0;
    } else {
        QByteArray tokens = body;
        quint16 options = 0;
        if (mode & formulafuzz::modeShared) {
            QByteArray shared = QByteArray::fromHex("0000ffff00ff0001");
            shared += char(body.size() & 0xFF);
            shared += char((body.size() >> 8) & 0xFF);
            decoder.SharedFormulas().AddSharedFormula(0, shared + body);
            tokens = QByteArray::fromHex("0100000000");
            options = 0x0008;
        }
        try {
            if (decoder.Parse(0, row, column, options, tokens) != 0)
                return 0;
        } catch (const std::exception &) {
            return 0; // an index the link table lacks, an operator short of operands
        }
        text = decoder.Expression();
        if (!decoder.Expression().isEmpty() && !Recompiled(compiler, decoder, decoder.Expression(), row, column, text))
            return 0;
        if (text != decoder.Expression())
            Mismatch("decoded text changes when compiled again", decoder.Expression(), text);
    }
    QString again;
    if (!Recompiled(compiler, decoder, text, row, column, again))
        Mismatch("decoded text does not compile", text, QString());
    if (again != text)
        Mismatch("decoded text changes when compiled again", text, again);
    return 0;
}
