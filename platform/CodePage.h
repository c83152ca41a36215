#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>

namespace platform {

/// A single-byte Windows code page ("CP1254" and its kin) as two tables, built once
/// through iconv. Immutable, so one instance serves every thread.
class SingleByteCodePage
{
public:
    /// The code page of that number; nullptr when iconv does not know "CP<number>" or
    /// the page is not single-byte (932, 65001, ...). Pages are built once and kept.
    static std::shared_ptr<const SingleByteCodePage> Find(int number);

    int Number() const { return m_number; }

    /// The text's bytes in this page. A character the page cannot hold becomes "?"
    /// (one per character, a surrogate pair included).
    QByteArray Encode(QStringView text) const;

    /// The bytes' text. A byte the page leaves undefined (0x81 in 1254) becomes the
    /// character of the same number, as Windows reads it, so such bytes round-trip.
    QString Decode(QByteArrayView bytes) const;

    /// Whether the page holds the character.
    bool CanEncode(char16_t ch) const { return m_fromUnicode[ch] != 0; }

private:
    SingleByteCodePage() = default;
    static std::shared_ptr<const SingleByteCodePage> Build(int number);

    int m_number = 0;
    char16_t m_toUnicode[256] = {};
    struct FreeTable
    {
        void operator()(quint16 *table) const;
    };
    // BMP character -> byte + 1 (0: not in the page): a lookup without hashing. Zeroed
    // by the system, only the pages of the page's characters become resident.
    std::unique_ptr<quint16[], FreeTable> m_fromUnicode;
};

/// The code page of the family's "ANSI" texts: the one hashes and enciphered texts are
/// computed on, so that they match what the family's Windows programs compute. 1254
/// (Turkish) unless set otherwise.
int AnsiCodePage();

/// Makes number the process's ANSI code page. Answers false, and changes nothing, for
/// a number that is no single-byte code page iconv knows. Thread-safe; a conversion
/// running meanwhile finishes on the page it started with.
bool SetAnsiCodePage(int number);

/// text in the ANSI code page; characters it cannot hold become "?".
QByteArray ToAnsi(QStringView text);

/// bytes of the ANSI code page as text.
QString FromAnsi(QByteArrayView bytes);

} // namespace platform
