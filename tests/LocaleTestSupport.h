#pragma once

// Locale helpers for the tests that run under tr_TR.UTF-8 as well as C.UTF-8.
//
// Every program takes the C library's locale from the environment once Qt's application
// object exists; a test program does so at start as well, so that a run under
// LANG=tr_TR.UTF-8 (the tests' "tr_TR" label) meets what a user's program meets, also
// in tests that make no application object.

#include <QLocale>
#include <QProcessEnvironment>

#include <cctype>
#include <clocale>

namespace testsupport {

inline const bool kEnvironmentLocaleTaken = std::setlocale(LC_ALL, "") != nullptr;

/// Whether the C library maps "i" and "I" to each other as ASCII does (false under a
/// Turkish LC_CTYPE). Read through volatile: the compiler reasons about toupper by the
/// "C" locale.
inline bool PlainAsciiCaseMapping()
{
    volatile int lower = 'i', upper = 'I';
    return std::toupper(lower) == 'I' && std::tolower(upper) == 'i';
}

/// The environment with a locale-independent C locale, for outside programs such as
/// isql-fb and the Firebird server, which read their options and configuration with
/// the C library's case mapping (a Turkish one breaks them). Their output is parsed,
/// never shown.
inline QProcessEnvironment NeutralLocaleEnvironment(QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

/// Sets the program's locale for one scope and puts the previous one back.
class ScopedDefaultLocale
{
public:
    explicit ScopedDefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~ScopedDefaultLocale() { QLocale::setDefault(m_saved); }
    ScopedDefaultLocale(const ScopedDefaultLocale &) = delete;
    ScopedDefaultLocale &operator=(const ScopedDefaultLocale &) = delete;

private:
    QLocale m_saved;
};

} // namespace testsupport
