#include "FbClientVersion.h"

#include <QByteArrayMatcher>
#include <QFile>

#include <dlfcn.h>
#include <ibase.h>

namespace platform {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

// The "n.n.n.n" at data[pos..], four dotted numbers followed by a blank; empty otherwise.
QString dottedVersionAt(const char *data, qsizetype size, qsizetype pos)
{
    const qsizetype start = pos;
    for (int part = 0; part < 4; ++part) {
        const qsizetype digits = pos;
        while (pos < size && isDigit(data[pos]))
            ++pos;
        if (pos == digits || pos >= size)
            return QString();
        if (data[pos] != (part < 3 ? '.' : ' '))
            return QString();
        ++pos;
    }
    return QString::fromLatin1(data + start, pos - 1 - start);
}

} // namespace

QString FbClientLibraryVersionOf(const QString &libraryFile)
{
    QFile file(libraryFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const qsizetype size = file.size();
    const uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    const QByteArray read = mapped ? QByteArray() : file.readAll();
    const char *data = mapped ? reinterpret_cast<const char *>(mapped) : read.constData();
    const qsizetype length = mapped ? size : read.size();
    // "XX-Vn.n.n.n Firebird": two capitals of the platform, V for a release (T for a
    // test build), the four numbers, then the product name.
    static const QByteArrayMatcher product(QByteArrayLiteral(" Firebird"));
    for (qsizetype at = product.indexIn(data, length, 0); at >= 0; at = product.indexIn(data, length, at + 1)) {
        qsizetype begin = at;
        while (begin > 0 && (isDigit(data[begin - 1]) || data[begin - 1] == '.'))
            --begin;
        if (begin < 4 || (data[begin - 1] != 'V' && data[begin - 1] != 'T') || data[begin - 2] != '-'
            || !isUpper(data[begin - 3]) || !isUpper(data[begin - 4]))
            continue;
        // The library also carries an old compatibility number ("V6.3..."): the build
        // string is the one whose numbers begin with the product's "Firebird 3.0".
        qsizetype end = at + product.pattern().size() + 1;
        while (end < length && (isDigit(data[end]) || data[end] == '.'))
            ++end;
        const qsizetype productStart = at + product.pattern().size() + 1;
        const QString productVersion = end > productStart && data[productStart - 1] == ' '
                                           ? QString::fromLatin1(data + productStart, end - productStart)
                                           : QString();
        const QString version = dottedVersionAt(data, length, begin);
        if (!version.isEmpty() && !productVersion.isEmpty() && version.startsWith(productVersion + u'.'))
            return version;
    }
    return QString();
}

QString FbClientLibraryFile()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void *>(&isc_attach_database), &info) || !info.dli_fname)
        return QString();
    return QFile::decodeName(info.dli_fname);
}

QString FbClientLibraryVersion()
{
    const QString file = FbClientLibraryFile();
    return file.isEmpty() ? QString() : FbClientLibraryVersionOf(file);
}

} // namespace platform
