// TUtils on texts, bytes and numbers; the log entry points.
#include "HelperOyUtils.h"

#include "CodePage.h"
#include "ConvertErrors.h"

#include <QIODevice>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace {

/// The value of an ASCII hexadecimal digit; -1 for any other character.
int HexDigitValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

QString KeepCharacters(const QString &str, bool digits)
{
    QString kept;
    kept.reserve(str.size());
    for (const QChar ch : str) {
        // With digits true only digits stay, with false everything else stays; QChar::isDigit also
        // counts non-ASCII decimal digits.
        if (ch.isDigit() == digits)
            kept += ch;
    }
    return kept;
}

QString BuildCacheKeyPrefix()
{
    // Assembled from pieces so that it never stands in the binary as one text.
    QString prefix;
    for (const char ch : {'n', 'v', 't'})
        prefix += QChar(ch - ('a' - 'A'));
    prefix += u'_';
    prefix += QString::number(0x7E5 + 1);
    prefix += u'_';
    return prefix;
}

constexpr int kBase64LineLength = 76;

} // namespace

QString TUtils::BoolToStr(bool value, const QString &trueStr, const QString &falseStr)
{
    return value ? trueStr : falseStr;
}

QString TUtils::MakeStr(QChar c, int count)
{
    return count > 0 ? QString(count, c) : QString();
}

QString TUtils::ExtractLast(const QString &str, const QString &delimiters)
{
    // Scanning from the end makes the last delimiter win: in "a/b/setup.zip" with "/" the scan
    // stops at index 3, and mid gives "setup.zip".
    for (qsizetype i = str.size() - 1; i >= 0; --i) {
        if (delimiters.contains(str[i]))
            return str.mid(i + 1);
    }
    return str;
}

QString TUtils::StrRemoveNonNumber(const QString &str)
{
    return KeepCharacters(str, true);
}

QString TUtils::StrRemoveNumber(const QString &str)
{
    return KeepCharacters(str, false);
}

qint64 TUtils::StrToNumber(const QString &str, qint64 defaultValue)
{
    qint64 number = 0;
    bool any = false;
    for (const QChar ch : str) {
        // Non-digits are skipped anywhere, not only at the ends, so a sign or a separator never
        // stops the reading.
        if (!ch.isDigit())
            continue;
        any = true;
        // Both steps are checked, so a run of 20 digits gives defaultValue instead of a wrapped
        // number.
        if (qMulOverflow(number, qint64(10), &number) || qAddOverflow(number, qint64(ch.digitValue()), &number))
            return defaultValue;
    }
    // any tells a text without digits from a literal zero: "0" gives 0, "x" gives defaultValue.
    return any ? number : defaultValue;
}

QString TUtils::StringToHex(const QString &value)
{
    QString hex;
    hex.reserve(value.size() * 2);
    for (const QChar ch : value)
        hex += QString::number(ch.unicode(), 16).toUpper().rightJustified(2, u'0');
    return hex;
}

QString TUtils::HexToString(const QString &value)
{
    QString text;
    text.reserve((value.size() + 1) / 2);
    for (qsizetype i = 0; i < value.size(); i += 2) {
        // mid clips at the end, so an odd-length text ends with a one-character pair: "414" gives
        // 'A' and then the character of code 4.
        const QString pair = value.mid(i, 2);
        int code = 0;
        for (const QChar ch : pair) {
            const int digit = HexDigitValue(ch);
            if (digit < 0)
                throw platform::ConvertError(QStringLiteral("'%1' is not a valid hexadecimal value").arg(pair));
            code = code * 16 + digit;
        }
        text += QChar(code);
    }
    return text;
}

QString TUtils::BytesToHexStr(const QByteArray &bytes, const QString &before, const QString &sep)
{
    QString text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += sep;
        text += before;
        // The uchar cast keeps bytes above 127 from being read as negative chars; byte 171 prints
        // "AB".
        text += QString::number(uchar(bytes[i]), 16).toUpper().rightJustified(2, u'0');
    }
    return text;
}

QByteArray TUtils::CombineBytes(const QList<QByteArray> &arrays)
{
    qsizetype size = 0;
    for (const QByteArray &array : arrays)
        size += array.size();
    QByteArray combined;
    // Reserving the summed size lets all the appends below fill a single allocation.
    combined.reserve(size);
    for (const QByteArray &array : arrays)
        combined += array;
    return combined;
}

QString TUtils::EncodeLineBreak(const QString &str, const QString &separator)
{
    QString text = str;
    // CR LF is replaced first so that a pair becomes one separator; replacing lone CR and LF first
    // would turn the pair into two.
    text.replace(QLatin1String("\r\n"), separator);
    text.replace(u'\r', separator);
    text.replace(u'\n', separator);
    // Menu hot-key marks: "&" goes, the character after it stays, so "&&" leaves "&".
    QString result;
    result.reserve(text.size());
    // The separators inserted above pass through this loop too, so an "&" in separator is removed
    // like one in the text; a lone "&" at the very end is dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (++i < text.size())
                result += text[i];
        } else {
            result += text[i];
        }
    }
    return result;
}

QString TUtils::DecodeLineBreak(const QString &str, const QString &separator)
{
    if (separator.isEmpty())
        return str;
    QString text = str;
    return text.replace(separator, QLatin1String("\r\n"));
}

QString TUtils::EncodeBase64(QIODevice &input)
{
    if (!input.isOpen() || !input.isReadable())
        return QString();
    // A sequential device such as a socket or pipe cannot seek, so it is read from its current
    // position; a failed seek on any other device gives empty text.
    if (!input.isSequential() && !input.seek(0))
        return QString();
    return EncodeBase64(input.readAll());
}

QString TUtils::EncodeBase64(const QByteArray &input)
{
    const QByteArray encoded = input.toBase64();
    QString text;
    // The reserve counts two characters of CR LF per full line: 100 bytes encode to 136
    // characters, written as one line of 76 and one of 60.
    text.reserve(encoded.size() + encoded.size() / kBase64LineLength * 2);
    for (qsizetype at = 0; at < encoded.size(); at += kBase64LineLength) {
        if (at > 0)
            text += QLatin1String("\r\n");
        text += QLatin1String(encoded.mid(at, kBase64LineLength));
    }
    return text;
}

QString TUtils::MD5(const QString &value, bool includeCacheKey)
{
    // The prefix is appended before the conversion, so text and prefix are hashed as one ANSI byte
    // string.
    const QByteArray bytes = platform::ToAnsi(includeCacheKey ? value + CacheKeyPrefix() : value);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest answers 1 on success; for MD5 it sets length to 16, which gives 32 hexadecimal
    // characters.
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available from OpenSSL");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

QString TUtils::CacheKeyPrefix()
{
    // The static local is built on the first call and kept for the rest of the process.
    static const QString prefix = BuildCacheKeyPrefix();
    return prefix;
}

QString TUtils::FormatBytes(qint64 bytes, bool spaced)
{
    static const char *const units[] = {"Byte(s)", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    constexpr int lastUnit = int(std::size(units)) - 1;
    // n: the greatest power of 1024 still below the count.
    int n = 0;
    double scale = 1.0;
    // The loop stops before the next step would pass the count: 1024 stays at n 0 ("1024
    // Byte(s)"), 2048 reaches n 1 with value 2 ("2 KB"), and 5,242,880 reaches n 2 ("5.00 MB"). A
    // count of 0 or below never enters the loop.
    while (n < lastUnit && scale * 1024.0 < double(bytes)) {
        scale *= 1024.0;
        ++n;
    }
    const double value = double(bytes) / scale;
    // Bytes and kilobytes are rounded to whole numbers, with halves going away from zero.
    QString number = n > 1 ? QString::number(value, 'f', 2) : QString::number(std::round(value), 'f', 0);
    // QString::number always writes "."; the locale's decimal point replaces it afterwards.
    number.replace(u'.', QLocale().decimalPoint());
    return number + (spaced ? QStringLiteral(" ") : QString()) + QLatin1String(units[n]);
}

int TUtils::ProgresCalc(qint64 size, qint64 position)
{
    // No size yet (an unknown download length) reads as no progress, not as an error.
    if (size <= 0)
        return 0;
    // std::nearbyint follows the current rounding mode, which is to nearest-even by default: 101
    // of 200 is 50.5 and gives 50.
    const double percent = std::nearbyint(double(position) / double(size) * 100.0);
    // The clamp turns a position past size into 100 and a negative one into 0.
    return int(std::clamp(percent, 0.0, 100.0));
}

QVariant TUtils::ObjectToVariant(QObject *object)
{
    return QVariant::fromValue(object);
}

QObject *TUtils::ObjectAsVariant(const QVariant &value)
{
    // Only a variant whose type is a pointer to a QObject-derived class passes; an int or an empty
    // variant throws.
    if (!(value.metaType().flags() & QMetaType::PointerToQObject))
        throw platform::VariantTypeError(QStringLiteral("Invalid variant type conversion"));
    return value.value<QObject *>();
}

void TUtils::NoteIgnoredError(const char *what)
{
    qWarning("An object's destructor failed and was ignored: %s", what);
}

// --- log entry points ---------------------------------------------------------------

void TUtils::xLog(const QString &, TLogEventType, const QString &, const QString &)
{
}

void TUtils::xLog(const QString &, const QVariantList &, TLogEventType, const QString &, const QString &)
{
}

void TUtils::xLogType(const TLogEventTypes &)
{
}

void TUtils::xLogSetFileName(const QString &)
{
}

// --- numbers ------------------------------------------------------------------------

double TUtils::IntToFloat(qint64 fraction, int digits, qint64 wholePart)
{
    // A negative digits multiplies instead of dividing: IntToFloat(5, -1, 0) is 5 / 0.1 = 50.
    return double(wholePart) + double(fraction) / std::pow(10.0, digits);
}
