/*
 * Implements the shared text cipher, AES-128-CBC over a text's UTF-16LE bytes, along with its hex
 * and base64 wrappers. EncryptText turns text into UTF-16LE bytes, enciphers them under
 * DeriveAesKey(password) with a zero vector, and returns base64. DecryptText runs the same steps
 * in reverse and then trims the result. Both check the password before doing anything else.
 */
#include "CryptoUtils.h"

#include "HelperOyUtils.h"

#include <openssl/evp.h>

#include <QtEndian>

#include <memory>

namespace {

constexpr int kKeySize = 16;
constexpr int kBlockSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const QString kEmptyPassword = QStringLiteral("Şifre Boş Olamaz");

// Each UTF-16 code unit becomes two bytes, low byte first, whatever the host's byte order, so "A"
// gives 41 00.
QByteArray utf16LeBytes(const QString &text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

QString fromUtf16LeBytes(const QByteArray &bytes)
{
    // Halving rounds down, so an odd last byte is dropped.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    return text;
}

/// Blanks and control characters (every code up to the blank) removed at both ends.
QString trimControls(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= u' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

const unsigned char *ucharData(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

// One routine serves both directions, and the encrypt flag picks which one EVP runs.
QByteArray aes128Cbc(const QByteArray &input, const QString &password, bool encrypt)
{
    const QByteArray key = DeriveAesKey(password);
    const unsigned char iv[kBlockSize] = {};
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, ucharData(key), iv, encrypt ? 1 : 0) != 1)
        throw ECryptoError("AES-128-CBC could not be set up");
    // PKCS#7 padding adds 1 to 16 bytes, so a 32-byte input enciphers to 48 bytes. One extra block
    // of room covers both directions.
    QByteArray output(input.size() + kBlockSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &written, ucharData(input), int(input.size())) != 1)
        throw ECryptoError("AES-128-CBC failed");
    // On deciphering, the final step checks the padding. This is where a wrong password or damaged
    // text usually fails.
    if (EVP_CipherFinal_ex(ctx.get(), out + written, &last) != 1)
        throw ECryptoError(encrypt ? "AES-128-CBC failed" : "Bad data: the key or the enciphered text is wrong");
    output.truncate(written + last);
    return output;
}

void requirePassword(const QString &password)
{
    if (password.isEmpty())
        throw std::invalid_argument(kEmptyPassword.toStdString());
}

} // namespace

QByteArray DeriveAesKey(const QString &password)
{
    const QByteArray bytes = utf16LeBytes(password);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        throw ECryptoError("SHA-256 failed");
    // Only the first kKeySize bytes of the 32-byte SHA-256 digest are kept.
    return QByteArray(reinterpret_cast<const char *>(digest), kKeySize);
}

QString EncryptText(const QString &text, const QString &password)
{
    // The password is checked first, so an empty password throws even when the text is empty.
    requirePassword(password);
    // Empty text returns without enciphering and never yields a lone padding block.
    if (text.isEmpty())
        return QString();
    return BytesToBase64(aes128Cbc(utf16LeBytes(text), password, true)).trimmed();
}

QString DecryptText(const QString &base64, const QString &password)
{
    requirePassword(password);
    if (base64.isEmpty())
        return QString();
    return trimControls(fromUtf16LeBytes(aes128Cbc(Base64ToBytes(base64), password, false)));
}

QString EncryptTextToHex(const QString &text, const QString &password)
{
    return TextToHex(EncryptText(text, password));
}

QString DecryptTextFromHex(const QString &hex, const QString &password)
{
    return DecryptText(HexToText(hex), password);
}

QString TextToHex(const QString &text)
{
    return TUtils::StringToHex(text);
}

QString HexToText(const QString &hex)
{
    return TUtils::HexToString(hex);
}

QString BytesToBase64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray Base64ToBytes(const QString &base64)
{
    // A character outside Latin-1 turns into "?", which no base64 text holds.
    auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // With AbortOnBase64DecodingErrors, the result tests false when the input is not base64.
    if (!decoded)
        throw ECryptoError("Invalid base64 text");
    return *decoded;
}
