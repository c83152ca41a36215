#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>
#include <stdexcept>

// A shared library opened on its first use instead of at the program's start.
//
// Every library a program links is mapped, with all it needs, before main runs, whether
// the program calls it or not. A C library that only a few operations use (HTTP and mail
// through libcurl, printing through libcups) is opened by its soname when the first of
// them needs it, and its functions are looked up by name. A library or function that
// cannot be found is an error of that operation, not of the program's start.

namespace platform {

/// A library or one of its functions that could not be found; what() and Text() name it
/// and give the dynamic loader's reason.
class LazyLibraryError : public std::runtime_error
{
public:
    explicit LazyLibraryError(const QString &text);
    QString Text() const { return m_text; }

private:
    QString m_text;
};

/// A shared library opened by its soname on the first call of Load or Symbol, from any
/// thread (later callers wait for the first one's answer). It stays open for the rest of
/// the process: its functions may be running on other threads or registered as handlers.
class LazyLibrary
{
public:
    explicit LazyLibrary(QByteArray soname);
    LazyLibrary(const LazyLibrary &) = delete;
    LazyLibrary &operator=(const LazyLibrary &) = delete;

    QByteArray Soname() const { return m_soname; }

    /// Opens the library once; false when it cannot be opened, then LoadError says why.
    /// A failed open is not tried again.
    bool Load();

    /// Why the library cannot be opened ("Cannot load libx.so.1: <reason>"), opening it
    /// first when that was not tried yet; empty when it is open.
    QString LoadError();

    /// The address of the function name, the library opened first when it is not yet;
    /// throws LazyLibraryError naming the library (and the function, when it is the one
    /// missing) when either cannot be found.
    void *Symbol(const char *name);

    /// Sets pointer to the function name, typed as the caller declared it (Symbol's errors).
    template<typename Function>
    void Bind(Function *&pointer, const char *name)
    {
        pointer = reinterpret_cast<Function *>(Symbol(name));
    }

private:
    const QByteArray m_soname;
    std::once_flag m_once;
    void *m_handle = nullptr;
    QString m_loadError;
};

/// The function table that accessor (Curl, Cups) answers, or nullptr with *why set to
/// the reason its library cannot serve: for a caller that reports that as a failure of
/// its own operation.
template<typename Functions>
const Functions *LoadedOrWhy(const Functions &(*accessor)(), QString *why)
{
    try {
        return &accessor();
    } catch (const LazyLibraryError &error) {
        *why = error.Text();
        return nullptr;
    }
}

} // namespace platform
