#include "LazyLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

namespace {

QString LoaderReason()
{
    const char *reason = dlerror();
    return reason ? QString::fromLocal8Bit(reason) : QStringLiteral("unknown reason");
}

} // namespace

LazyLibraryError::LazyLibraryError(const QString &text)
    : std::runtime_error(text.toStdString())
    , m_text(text)
{
}

LazyLibrary::LazyLibrary(QByteArray soname)
    : m_soname(std::move(soname))
{
}

bool LazyLibrary::Load()
{
    std::call_once(m_once, [this] {
        // RTLD_LOCAL: the library's names serve only our look-ups and never stand in for
        // those of a copy that another library of the process (a Qt plugin) loads.
        m_handle = dlopen(m_soname.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            m_loadError = QStringLiteral("Cannot load %1: %2").arg(QString::fromLatin1(m_soname), LoaderReason());
    });
    return m_handle != nullptr;
}

QString LazyLibrary::LoadError()
{
    return Load() ? QString() : m_loadError;
}

void *LazyLibrary::Symbol(const char *name)
{
    if (!Load())
        throw LazyLibraryError(m_loadError);
    void *address = dlsym(m_handle, name);
    if (!address)
        throw LazyLibraryError(QStringLiteral("%1 has no function %2: %3")
                                   .arg(QString::fromLatin1(m_soname), QString::fromLatin1(name), LoaderReason()));
    return address;
}

} // namespace platform
