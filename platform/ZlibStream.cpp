/*
 * Inflates a whole zlib stream through zlib's inflate API one 16384-byte block at a time. Each
 * block's output is appended to the caller's buffer. On failure the reason is zlib's own message,
 * or a note that the stream was cut short.
 */
#include "ZlibStream.h"

#include <zlib.h>

namespace platform {

bool InflateZlib(const QByteArray &stream, QByteArray &out, QString *reason)
{
    out.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        if (reason)
            *reason = QStringLiteral("zlib could not start");
        return false;
    }
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = uInt(stream.size());
    char block[16384];
    int rc = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef *>(block);
        // Each pass offers the whole block again; the bytes inflate fills are the block size minus
        // avail_out.
        z.avail_out = sizeof block;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        out.append(block, qsizetype(sizeof block - z.avail_out));
        // no progress with the input used up: the stream is cut short
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)
            break;
    } while (rc != Z_STREAM_END);
    if (rc != Z_STREAM_END && reason)
        *reason = z.msg ? QString::fromUtf8(z.msg) : QStringLiteral("the stream ends too early");
    // Reached on every path after a successful inflateInit, so zlib's state is released whether
    // inflation succeeded or failed.
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

} // namespace platform
