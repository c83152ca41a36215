#pragma once

// What the HTML and delimited-text writers share: the bytes of text in this machine's
// character set, and an output file that reports its failures.

#include <QByteArray>
#include <QStringView>

#include <memory>

class QFile;
class QIODevice;

/// Turns text into the bytes of the locale's character set (LC_ALL, LC_CTYPE or LANG;
/// UTF-8 on a usual system), the text a user reads on this machine, or of a set named
/// by the caller. A character the set cannot hold becomes "?".
class TLocaleTextEncoder
{
public:
    /// An empty name stands for the locale's set; a set iconv does not know gives UTF-8.
    explicit TLocaleTextEncoder(const QByteArray &charset = QByteArray());
    ~TLocaleTextEncoder();
    TLocaleTextEncoder(const TLocaleTextEncoder &) = delete;
    TLocaleTextEncoder &operator=(const TLocaleTextEncoder &) = delete;

    /// The character set's name as the system gives it ("UTF-8", "ISO-8859-9", ...).
    const QByteArray &CharsetName() const { return m_charset; }
    QByteArray Encode(QStringView text) const;

private:
    QByteArray m_charset;
    void *m_converter = nullptr; // iconv's handle; none for UTF-8
};

/// Creates or truncates a file for writing; std::runtime_error "Cannot create file
/// "NAME". REASON" when that fails.
std::unique_ptr<QFile> CreateOutputFile(const QString &fileName);

/// Writes all the bytes; std::runtime_error "Stream write error" when the device
/// takes fewer.
void WriteOutputBytes(QIODevice &stream, const QByteArray &bytes);
