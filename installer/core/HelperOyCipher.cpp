// The cipher string list, the stream and text ciphers and the password cipher of TUtils.
#include "HelperOyCipher.h"
#include "HelperOyUtils.h"

#include "CodePage.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileDevice>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

// Builds the error rather than throwing it, so each caller writes "throw StreamError(...)"; the
// device's own errorString follows the given text after ": ".
std::runtime_error StreamError(const char *what, const QIODevice &stream)
{
    return std::runtime_error(std::string(what) + ": " + stream.errorString().toStdString());
}

/// Reads the rest of the stream; throws when the device reports a read failure.
QByteArray ReadRest(QIODevice &stream)
{
    // A write-only or closed device is refused here, before readAll, which would otherwise answer
    // empty bytes as if the stream were empty.
    if (!stream.isReadable())
        throw StreamError("Stream is not readable", stream);
    QByteArray data = stream.readAll();
    // readAll gives no failure signal of its own, so file devices are checked through error();
    // other devices, such as a QBuffer, are taken as read.
    if (const auto *file = qobject_cast<const QFileDevice *>(&stream); file && file->error() != QFileDevice::NoError)
        throw StreamError("Cannot read stream", stream);
    return data;
}

void WriteAll(QIODevice &stream, const QByteArray &data)
{
    // A short write counts as a failure, so a partly written stream always ends in an exception.
    if (stream.write(data) != data.size())
        throw StreamError("Cannot write stream", stream);
}

bool IsBlank(const QString &text)
{
    // Every character at or below the space code counts as blank, line breaks included, and an
    // empty text is blank too; Save uses this so it never writes a file down to nothing.
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() <= u' '; });
}

} // namespace

// --- TStringsCipher ------------------------------------------------------------------

TStringsCipher::TStringsCipher() = default;

// LoadFromFile is virtual, but inside a constructor the call resolves to this class's own version;
// it does nothing when the file is missing.
TStringsCipher::TStringsCipher(const QString &fileName, bool cipher) : FCipher(cipher)
{
    LoadFromFile(fileName, QStringConverter::Utf8);
}

TStringsCipher::~TStringsCipher() = default;

QString TStringsCipher::Text() const
{
    // Each line, the last included, gets CR LF, so ["a", "b"] gives "a\r\nb\r\n" and an empty list
    // gives an empty text.
    QString text;
    for (const QString &line : *this)
        text += line + QLatin1String("\r\n");
    return text;
}

void TStringsCipher::SetText(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    // Every CR or LF closes the line before it; for example, "a\r\nb\n" gives ["a", "b"], and
    // "a\r\r" gives ["a", ""].
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch != u'\r' && ch != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // A CR directly followed by LF is one break, not two; the LF is skipped.
        if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is a line of its own; when the text ends in a break, there is
    // nothing left and no empty line is added.
    if (start < text.size())
        lines.append(text.mid(start));
    // The list is replaced only after the whole text is split, so it never holds a mix of old and
    // new lines.
    QStringList::operator=(std::move(lines));
}

void TStringsCipher::LoadFromFile(const QString &fileName)
{
    if (QFile::exists(fileName))
        LoadFromFile(fileName, QStringConverter::Utf8);
}

void TStringsCipher::LoadFromFile(const QString &fileName, QStringConverter::Encoding encoding)
{
    if (QFile::exists(fileName))
        LoadExisting(fileName, encoding);
}

bool TStringsCipher::LoadExisting(const QString &fileName, QStringConverter::Encoding encoding)
{
    // Any std::exception from opening, reading or decoding ends here as a warning and false;
    // FLastLoadFile is set only after a complete load.
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw StreamError("Cannot open", file);
        LoadFromStream(file, encoding);
        FLastLoadFile = fileName;
        return true;
    } catch (const std::exception &error) {
        qWarning().noquote() << "TStringsCipher: cannot load" << fileName << '-' << error.what();
        return false;
    }
}

void TStringsCipher::LoadFromStream(QIODevice &stream, QStringConverter::Encoding encoding)
{
    QByteArray data = ReadRest(stream);
    // Deciphering comes before decoding, so the byte-order mark and the encoding check see the
    // plain bytes.
    if (FCipher)
        TUtils::CipherBytes(data, false);
    QStringDecoder decoder(encoding); // skips a leading byte-order mark
    QString text = decoder.decode(data);
    // A text that does not decode (a wrong key, another encoding) would come back with
    // replacement characters and a later save would write them over the file.
    if (decoder.hasError())
        throw std::runtime_error("The stream's bytes are not text in the expected encoding");
    SetText(text);
    // The hook runs after the new lines are in place.
    DOEvent(true);
}

void TStringsCipher::SaveToStream(QIODevice &stream, QStringConverter::Encoding encoding)
{
    // The hook runs before Text() is taken, so lines it changes are the ones written.
    DOEvent(false);
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    const QByteArray data = encoder.encode(Text());
    if (encoder.hasError())
        throw std::runtime_error("The list holds text that the encoding cannot hold");
    WriteAll(stream, data);
    // StreamCipher rereads the device from position 0, so anything already on the stream before
    // this save would be enciphered with it.
    if (FCipher)
        TUtils::StreamCipher(stream, true);
}

void TStringsCipher::SaveToFile(const QString &fileName, QStringConverter::Encoding encoding)
{
    // Everything is built in memory first, so an encoding or cipher failure throws before the
    // target file is opened; QSaveFile then replaces the file only on commit.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    SaveToStream(buffer, encoding);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.size() || !file.commit())
        throw StreamError(("Cannot write " + fileName.toStdString()).c_str(), file);
}

bool TStringsCipher::LoadFile(const QString &fileName)
{
    // The existence check short-circuits, so a missing file answers false without a warning.
    return QFile::exists(fileName) && LoadExisting(fileName, QStringConverter::Utf8);
}

bool TStringsCipher::Save(bool create)
{
    // With no file loaded yet there is nowhere to save, even with create.
    if (FLastLoadFile.isEmpty())
        return false;
    // Without create, a blank list is not saved; for example, one loaded from an empty file is
    // never written back.
    if (!create && (!QFile::exists(FLastLoadFile) || IsBlank(Text())))
        return false;
    try {
        SaveToFile(FLastLoadFile);
        return true;
    } catch (const std::exception &error) {
        qWarning().noquote() << "TStringsCipher: cannot save" << FLastLoadFile << '-' << error.what();
        return false;
    }
}

void TStringsCipher::DOEvent(bool) {}

// --- TUtils: stream and text ciphers ---------------------------------------------------

void TUtils::StreamCipher(QIODevice &stream, bool encode)
{
    // The whole stream is read from its start, transformed in memory and written back from its
    // start, so the device must be seekable as well as readable and writable.
    if (!stream.seek(0))
        throw StreamError("Cannot go to the stream's start", stream);
    QByteArray data = ReadRest(stream);
    CipherBytes(data, encode);
    if (!stream.seek(0))
        throw StreamError("Cannot go to the stream's start", stream);
    WriteAll(stream, data);
}

QString TUtils::StrCipher1(const QString &value, bool encode, bool base64)
{
    QString result;
    if (encode) {
        // Text is turned into platform ANSI bytes before ciphering; on output, base64 keeps the
        // ciphered bytes printable, else they are turned back into ANSI text.
        QByteArray bytes = platform::ToAnsi(value);
        CipherBytes(bytes, true);
        result = base64 ? QString::fromLatin1(bytes.toBase64()) : platform::FromAnsi(bytes);
    } else {
        QByteArray bytes;
        if (base64) {
            // Line breaks are dropped so that wrapped base64 still decodes; any other invalid
            // character makes the strict decoder fail and the answer empty.
            QByteArray coded = value.toLatin1();
            coded.replace('\r', QByteArray()).replace('\n', QByteArray());
            auto decoded = QByteArray::fromBase64Encoding(coded, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return QString();
            bytes = std::move(*decoded);
        } else {
            bytes = platform::ToAnsi(value);
        }
        CipherBytes(bytes, false);
        result = platform::FromAnsi(bytes);
    }
    // The "|^13|" and "|^10|" markers become CR and LF in both directions.
    return result.replace(QLatin1String("|^13|"), QLatin1String("\r")).replace(QLatin1String("|^10|"), QLatin1String("\n"));
}

// --- TUtils: password cipher ---------------------------------------------------------

namespace {

// The password cipher's text form, base64 of:
//   version (1 byte) | salt (16) | nonce (12) | cipher text | GCM tag (16)
// The key is PBKDF2-HMAC-SHA256 of the password's UTF-8 bytes with the salt.
constexpr char kPasswordCipherVersion = 1;
constexpr int kSaltSize = 16;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr int kCipherKeySize = 32;
constexpr int kKeyIterations = 200000;
// Cap on derived keys; once 64 are held, the next new derivation empties both maps, so a password
// dropped this way gets a fresh salt when next used for enciphering.
constexpr size_t kMaxCachedKeys = 64;

using EvpContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

/// Keys derived from passwords, kept for the process: deriving one on purpose takes
/// long (a tenth of a second), and a caller enciphering many cells or messages under
/// one password should pay that once. Enciphering reuses one salt per password; every
/// text still gets its own random nonce.
class PasswordKeys
{
public:
    static PasswordKeys &Instance()
    {
        // A function-local static is initialised once, even with concurrent first calls.
        static PasswordKeys keys;
        return keys;
    }

    /// The salt to encipher under password, with its key.
    std::optional<std::pair<QByteArray, QByteArray>> ForEnciphering(const QByteArray &password)
    {
        std::lock_guard lock(m_mutex);
        // at() relies on the invariant that every password in m_saltOf also has its key in m_keys:
        // the salt is recorded only after its key is stored, and both maps are cleared together.
        if (const auto it = m_saltOf.find(password); it != m_saltOf.end())
            return std::pair(it->second, m_keys.at({password, it->second}));
        // A new password gets a random salt; if the random source fails, the answer is nullopt.
        QByteArray salt(kSaltSize, Qt::Uninitialized);
        if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltSize) != 1)
            return std::nullopt;
        const std::optional<QByteArray> key = DeriveLocked(password, salt);
        if (!key)
            return std::nullopt;
        m_saltOf[password] = salt;
        return std::pair(salt, *key);
    }

    std::optional<QByteArray> ForDeciphering(const QByteArray &password, const QByteArray &salt)
    {
        std::lock_guard lock(m_mutex);
        // The salt comes from the text being deciphered, so texts made under different salts each
        // need their own derivation, cached by the password and salt pair.
        return DeriveLocked(password, salt);
    }

private:
    std::optional<QByteArray> DeriveLocked(const QByteArray &password, const QByteArray &salt)
    {
        if (const auto it = m_keys.find({password, salt}); it != m_keys.end())
            return it->second;
        QByteArray key(kCipherKeySize, Qt::Uninitialized);
        // PBKDF2 with SHA-256 over 200000 iterations yields 32 bytes, the key size of AES-256.
        if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                              reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                              kKeyIterations, EVP_sha256(), kCipherKeySize, reinterpret_cast<unsigned char *>(key.data()))
            != 1)
            return std::nullopt;
        // Both maps are emptied together to keep the invariant ForEnciphering depends on.
        if (m_keys.size() >= kMaxCachedKeys) {
            m_keys.clear();
            m_saltOf.clear();
        }
        m_keys[{password, salt}] = key;
        return key;
    }

    std::mutex m_mutex;
    std::map<std::pair<QByteArray, QByteArray>, QByteArray> m_keys;
    std::map<QByteArray, QByteArray> m_saltOf;
};

unsigned char *Bytes(QByteArray &data) { return reinterpret_cast<unsigned char *>(data.data()); }
const unsigned char *Bytes(const QByteArray &data) { return reinterpret_cast<const unsigned char *>(data.constData()); }

} // namespace

QString TUtils::MadSifrele(const QString &dataStr, const QString &passwordStr)
{
    const auto salted = PasswordKeys::Instance().ForEnciphering(passwordStr.toUtf8());
    if (!salted) {
        qWarning("MadSifrele: no key could be derived");
        return QString();
    }
    const auto &[salt, key] = *salted;
    // A new random nonce is drawn for every text, even when the salt and key are reused.
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    const QByteArray plain = dataStr.toUtf8();
    // GCM ciphers without padding, so the cipher text is exactly as long as the plain text, and
    // the final step writes nothing more.
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(kTagSize, Qt::Uninitialized);
    EvpContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int written = 0;
    int last = 0;
    // The chain stops at the first step that fails; any failure gives a warning and an empty
    // string.
    const bool ok = ctx && RAND_bytes(Bytes(nonce), kNonceSize) == 1
        && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), Bytes(nonce)) == 1
        && EVP_EncryptUpdate(ctx.get(), Bytes(cipher), &written, Bytes(plain), int(plain.size())) == 1
        && EVP_EncryptFinal_ex(ctx.get(), Bytes(cipher) + written, &last) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    if (!ok) {
        qWarning("MadSifrele: enciphering failed");
        return QString();
    }
    // For example, an empty data string gives 1 + 16 + 12 + 0 + 16 = 45 bytes, which is 60 base64
    // characters.
    const QByteArray whole = QByteArray(1, kPasswordCipherVersion) + salt + nonce + cipher + tag;
    return QString::fromLatin1(whole.toBase64());
}

QString TUtils::MadSifreCoz(const QString &dataStr, const QString &passwordStr)
{
    // Surrounding whitespace is trimmed; any other character outside base64 makes the decode fail.
    const auto decoded = QByteArray::fromBase64Encoding(dataStr.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QString();
    const QByteArray &whole = decoded.decoded;
    // 45 bytes is the shortest valid text, which holds an empty cipher text; a text of another
    // version byte is refused.
    if (whole.size() < 1 + kSaltSize + kNonceSize + kTagSize || whole.at(0) != kPasswordCipherVersion)
        return QString();
    const QByteArray salt = whole.mid(1, kSaltSize);
    const QByteArray nonce = whole.mid(1 + kSaltSize, kNonceSize);
    // The cipher text is whatever lies between the nonce and the final 16-byte tag.
    const QByteArray cipher = whole.mid(1 + kSaltSize + kNonceSize, whole.size() - 1 - kSaltSize - kNonceSize - kTagSize);
    // Not const, because the tag-setting control call takes a non-const pointer.
    QByteArray tag = whole.right(kTagSize);
    const std::optional<QByteArray> key = PasswordKeys::Instance().ForDeciphering(passwordStr.toUtf8(), salt);
    if (!key)
        return QString();
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    EvpContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int written = 0;
    int last = 0;
    // The tag check in the final step fails for a wrong password or a damaged text.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, Bytes(*key), Bytes(nonce)) == 1
        && EVP_DecryptUpdate(ctx.get(), Bytes(plain), &written, Bytes(cipher), int(cipher.size())) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx.get(), Bytes(plain) + written, &last) == 1;
    // Every failure answers an empty string, which cannot be told apart from a correctly
    // deciphered empty text.
    return ok ? QString::fromUtf8(plain) : QString();
}

// --- string-list extensions ------------------------------------------------------------

namespace StringListExtensions {

QStringList &AddPair(QStringList &list, const QString &name, const QString &value, QChar separator)
{
    // No check for an existing name, so a repeated name gives a second entry that IndexOfName
    // never finds first.
    list.append(name + separator + value);
    return list;
}

qsizetype IndexOfName(const QStringList &list, const QString &name, QChar separator)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The name is the text before the first separator, so in "a=b=c" the name is "a"; entries
        // without a separator are skipped.
        const qsizetype at = list[i].indexOf(separator);
        if (at >= 0 && QStringView(list[i]).left(at).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList &RemoveName(QStringList &list, const QString &name, QChar separator)
{
    // Only the first matching entry is removed; any later entries with the same name stay.
    if (const qsizetype i = IndexOfName(list, name, separator); i >= 0)
        list.removeAt(i);
    return list;
}

} // namespace StringListExtensions
