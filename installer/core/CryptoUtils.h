#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

/// The text cipher the family's programs and their web services share: AES-128-CBC
/// under a key derived from a password, zero initialisation vector, PKCS#7 padding,
/// over the text's UTF-16LE bytes; the cipher bytes travel as base64.
///
/// The fixed vector makes equal texts encipher alike; the peers rely on it, so it stays.

/// A failed cipher step: bad base64, a wrong key or damaged text (padding that does not
/// check out), or a failure inside OpenSSL.
class ECryptoError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The AES-128 key for password: the first 16 bytes of the SHA-256 digest of the
/// password's UTF-16LE bytes.
QByteArray DeriveAesKey(const QString &password);

/// text enciphered under password, as base64. Empty text answers empty text. Throws
/// std::invalid_argument "Şifre Boş Olamaz" for an empty password, ECryptoError when
/// OpenSSL fails.
QString EncryptText(const QString &text, const QString &password);

/// The text that EncryptText gave base64, trimmed (blanks and control characters at
/// both ends removed). Empty input answers empty text. Throws std::invalid_argument for
/// an empty password and ECryptoError for bad base64, a wrong password or damaged text.
QString DecryptText(const QString &base64, const QString &password);

/// TextToHex(EncryptText(text, password)).
QString EncryptTextToHex(const QString &text, const QString &password);
/// DecryptText(HexToText(hex), password).
QString DecryptTextFromHex(const QString &hex, const QString &password);

/// Each character as its code in upper-case hexadecimal, at least two digits.
QString TextToHex(const QString &text);
/// Each pair of hexadecimal digits as one character; a lone last digit is read alone.
QString HexToText(const QString &hex);

/// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
QString BytesToBase64(const QByteArray &bytes);
/// The bytes of standard base64 text; throws ECryptoError when it is not base64.
QByteArray Base64ToBytes(const QString &base64);
