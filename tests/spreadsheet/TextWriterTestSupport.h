#pragma once

// For the HTML and delimited-text writer tests: a locale put in place for one test's
// life, and the hand-written golden files beside these tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

namespace textwritertest {

/// Sets LC_ALL until the end of the scope, then puts the old value back.
class ScopedLocale
{
public:
    explicit ScopedLocale(const char *name)
    {
        if (const char *old = std::getenv("LC_ALL"))
            m_old = old;
        ::setenv("LC_ALL", name, 1);
    }
    ~ScopedLocale()
    {
        if (m_old)
            ::setenv("LC_ALL", m_old->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

    /// Whether the system has the locale at all.
    static bool Available(const char *name)
    {
        const locale_t locale = newlocale(LC_CTYPE_MASK, name, locale_t(nullptr));
        if (!locale)
            return false;
        freelocale(locale);
        return true;
    }

private:
    std::optional<std::string> m_old;
};

/// A golden file's bytes with every line ended by a carriage return and a line feed
/// (the files are kept with plain line feeds); empty when it cannot be read.
inline QByteArray GoldenText(const QString &name)
{
    const QString folder = QStringLiteral(NUVATO_TESTS_DIR "/spreadsheet/golden");
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    text.replace("\r\n", "\n");
    text.replace("\n", "\r\n");
    return text;
}

} // namespace textwritertest
