/*
 * Checks whether bytes hold a Windows metafile and draws one into a QImage through libwmf's gd
 * device. The steps run in a fixed order: create the API, check for PNG support, open the bytes,
 * scan for bounds, size the picture at 96 dpi (scaled down when too large), then point the device
 * at an in-memory stream and play. The device writes its PNG only when the API is destroyed, so
 * the stream is read after that and decoded into the image.
 */
#include "WindowsMetafile.h"

#include <QtEndian>

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

constexpr double kDotsPerInch = 96.0;
// Cap on either side of the picture in pixels.
constexpr unsigned kMaxSide = 4096;

// Deleter that lets every early return destroy the libwmf API.
struct ApiFree
{
    void operator()(wmfAPI *api) const { wmf_api_destroy(api); }
};

// libwmf writes its PNG to a stdio stream; this one grows in memory.
class MemoryStream
{
public:
    // open_memstream fills m_data and m_size and returns null on failure, which callers check
    // through File.
    MemoryStream() : m_file(open_memstream(&m_data, &m_size)) {}
    ~MemoryStream()
    {
        if (m_file)
            std::fclose(m_file);
        // The stream allocates the buffer with malloc; free comes after fclose, and a null pointer
        // is harmless.
        std::free(m_data);
    }
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;

    FILE *File() const { return m_file; }
    /// What was written; the stream is closed first.
    QByteArray Bytes()
    {
        if (m_file) {
            std::fclose(m_file);
            m_file = nullptr;
        }
        // The buffer and size are only final after fclose, which is why the stream is closed
        // first; QByteArray copies the bytes, and the destructor still frees the buffer.
        return QByteArray(m_data, qsizetype(m_size));
    }

private:
    char *m_data = nullptr;
    size_t m_size = 0;
    FILE *m_file = nullptr;
};

QImage failed(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return QImage();
}

} // namespace

bool isWindowsMetafile(const QByteArray &bytes)
{
    // Anything shorter than a header of nine words (18 bytes) is refused before any field is read.
    if (bytes.size() < 18)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    if (qFromLittleEndian<quint32>(data) == 0x9AC6CDD7u)
        return true;
    // Plain header fields, little-endian at offsets 0, 2 and 4.
    const quint16 type = qFromLittleEndian<quint16>(data);
    const quint16 headerWords = qFromLittleEndian<quint16>(data + 2);
    const quint16 version = qFromLittleEndian<quint16>(data + 4);
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

QImage readWindowsMetafile(const QByteArray &bytes, QString *error)
{
    if (!isWindowsMetafile(bytes))
        return failed(error, QStringLiteral("not a Windows metafile"));
    // Value-initialized, so only the field named by WMF_OPT_FUNCTION is set.
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    wmfAPI *created = nullptr;
    // Non-fatal problems are ignored, and libwmf prints neither errors nor debug output.
    if (wmf_api_create(&created, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG,
                       &options)
        != wmf_E_None)
        return failed(error, QStringLiteral("libwmf cannot start"));
    std::unique_ptr<wmfAPI, ApiFree> api(created);
    wmf_gd_t *device = WMF_GD_GetData(api.get());
    if (!(device->flags & WMF_GD_SUPPORTS_PNG))
        return failed(error, QStringLiteral("libwmf was built without PNG"));

    // libwmf reads the buffer in place and never writes to it.
    QByteArray data = bytes;
    if (wmf_mem_open(api.get(), reinterpret_cast<unsigned char *>(data.data()), long(data.size())) != wmf_E_None)
        return failed(error, QStringLiteral("libwmf cannot open the metafile"));
    wmfD_Rect bounds{};
    // The bounds found here become the device's bounding box and the region that is played.
    if (wmf_scan(api.get(), 0, &bounds) != wmf_E_None)
        return failed(error, QStringLiteral("the metafile's records cannot be read"));
    unsigned width = 0;
    unsigned height = 0;
    // A metafile whose size comes out as 0 by N is refused.
    if (wmf_display_size(api.get(), &width, &height, kDotsPerInch, kDotsPerInch) != wmf_E_None || !width || !height)
        return failed(error, QStringLiteral("the metafile has no size"));
    if (std::max(width, height) > kMaxSide) {
        // A size of 8192 by 2048 at 96 dpi gives 96 × 4096 / 8192 = 48 dpi, so about 4096 by 1024;
        // the clamps hold rounding within 1 to 4096.
        const double dpi = kDotsPerInch * kMaxSide / std::max(width, height);
        wmf_display_size(api.get(), &width, &height, dpi, dpi);
        width = std::clamp(width, 1u, kMaxSide);
        height = std::clamp(height, 1u, kMaxSide);
    }

    MemoryStream png;
    if (!png.File())
        return failed(error, QStringLiteral("no memory for the picture"));
    // The device draws a PNG into the memory stream at the computed size.
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_FILE;
    device->file = png.File();
    device->bbox = bounds;
    device->width = width;
    device->height = height;
    const wmf_error_t played = wmf_play(api.get(), 0, &bounds);
    // The memory source is closed before the API that owns it is destroyed.
    wmf_mem_close(api.get());
    api.reset(); // the device writes its picture as it closes
    if (played != wmf_E_None)
        return failed(error, QStringLiteral("the metafile cannot be drawn"));
    QImage image;
    // Bytes closes the stream, so everything the device wrote is present.
    if (!image.loadFromData(png.Bytes(), "PNG"))
        return failed(error, QStringLiteral("libwmf drew no picture"));
    return image;
}

} // namespace platform
