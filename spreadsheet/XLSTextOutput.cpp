/*
 * Turns text into the bytes of a character set through iconv, and creates and writes output files
 * that throw std::runtime_error when they fail. The encoder settles its set once, in the
 * constructor: an empty name means the environment's locale set, and a UTF-8 name or a set iconv
 * rejects leaves it with no converter, so Encode returns plain UTF-8. Otherwise Encode feeds UTF-8
 * to iconv, grows the buffer when it fills, and writes one '?' for each sequence it cannot
 * convert.
 */
#include "XLSTextOutput.h"

#include <QFile>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <stdexcept>

namespace {

// The character set of the environment's locale, read without touching the
// process's own locale; "C" when the environment names no usable locale.
QByteArray EnvironmentCharset()
{
    // The "" name reads LC_ALL, LC_CTYPE or LANG from the environment without calling setlocale;
    // failing that it tries "C", then falls back to the ASCII set's name.
    locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
    if (!locale)
        locale = newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
    if (!locale)
        return QByteArrayLiteral("ANSI_X3.4-1968");
    const QByteArray charset(nl_langinfo_l(CODESET, locale));
    freelocale(locale);
    return charset;
}

bool IsUtf8Name(const QByteArray &charset)
{
    // "utf-8", "UTF_8" and "utf8" all become "UTF8".
    const QByteArray name = charset.toUpper().replace('-', QByteArray()).replace('_', QByteArray());
    return name == "UTF8";
}

// The length of the UTF-8 sequence a lead byte opens.
int SequenceLength(unsigned char lead)
{
    // A continuation byte (0x80–0xBF) counts as 1, so a broken sequence is passed over one byte at
    // a time.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

TLocaleTextEncoder::TLocaleTextEncoder(const QByteArray &charset)
    : m_charset(charset.isEmpty() ? EnvironmentCharset() : charset)
{
    if (IsUtf8Name(m_charset))
        return;
    const iconv_t converter = iconv_open(m_charset.constData(), "UTF-8");
    if (converter == iconv_t(-1)) {
        // A set iconv does not know cannot be written; UTF-8 is what Linux reads best.
        m_charset = QByteArrayLiteral("UTF-8");
        return;
    }
    m_converter = converter;
}

TLocaleTextEncoder::~TLocaleTextEncoder()
{
    if (m_converter)
        iconv_close(iconv_t(m_converter));
}

QByteArray TLocaleTextEncoder::Encode(QStringView text) const
{
    QByteArray utf8 = text.toUtf8();
    if (!m_converter)
        return utf8;
    const iconv_t converter = iconv_t(m_converter);
    // Resets the shift state so that each call starts fresh, whatever the last call left.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    QByteArray out(utf8.size() + 16, Qt::Uninitialized);
    char *in = utf8.data();
    size_t inLeft = size_t(utf8.size());
    size_t written = 0;
    while (inLeft > 0) {
        char *outPtr = out.data() + written;
        size_t outLeft = size_t(out.size()) - written;
        const size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        // Updated before the checks, so output converted before an error is kept.
        written = size_t(outPtr - out.data());
        if (result != size_t(-1))
            break;
        // The output is full: the buffer grows and the loop resumes with the input not yet
        // converted; any other error takes the '?' branch.
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 16);
        } else {
            // A character the set lacks (or a broken sequence): one "?" for it.
            const size_t skip = qMin(size_t(SequenceLength(static_cast<unsigned char>(*in))), inLeft);
            in += skip;
            inLeft -= skip;
            // iconv may have filled the buffer exactly, leaving no room for the '?'.
            if (written >= size_t(out.size()))
                out.resize(out.size() * 2 + 16);
            out[qsizetype(written++)] = '?';
        }
    }
    out.resize(qsizetype(written));
    return out;
}

std::unique_ptr<QFile> CreateOutputFile(const QString &fileName)
{
    auto file = std::make_unique<QFile>(fileName);
    // An empty name throws as well, and an existing file loses its contents.
    if (fileName.isEmpty() || !file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2")
                                     .arg(fileName, file->errorString())
                                     .toStdString());
    return file;
}

void WriteOutputBytes(QIODevice &stream, const QByteArray &bytes)
{
    // A short write counts as failure, as does -1.
    if (stream.write(bytes) != bytes.size())
        throw std::runtime_error("Stream write error");
}
