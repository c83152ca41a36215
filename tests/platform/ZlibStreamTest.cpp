/*
 * Tests InflateZlib against streams made by zlib's compress2. A whole stream must inflate to the
 * original bytes, and a cut, headerless or empty stream must fail with a reason.
 */
#include "ZlibStream.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <zlib.h>

namespace {

QByteArray Deflated(const QByteArray &data)
{
    // compressBound gives the most space compress2 can need, so the buffer is never too small; it
    // is then cut to the size compress2 reports.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                        reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 9),
              Z_OK);
    out.resize(qsizetype(size));
    return out;
}

// Data longer than one inflate block, partly incompressible.
QByteArray Sample()
{
    // The repeated text compresses well while the random bytes hardly do; the fixed seed 7 keeps
    // the sample the same on every run.
    QByteArray data = QByteArray("satır ").repeated(20000);
    QRandomGenerator random(7);
    for (int i = 0; i < 30000; ++i)
        data.append(char(random.bounded(256)));
    return data;
}

TEST(ZlibStream, AWholeStreamInflates)
{
    const QByteArray data = Sample();
    QByteArray out;
    QString reason;
    EXPECT_TRUE(platform::InflateZlib(Deflated(data), out, &reason)) << reason.toStdString();
    EXPECT_EQ(out, data);
    // Deflating an empty array still gives a whole stream, which must inflate to nothing. out is
    // reused from the call above, so it must be emptied rather than keep the earlier data.
    EXPECT_TRUE(platform::InflateZlib(Deflated(QByteArray()), out));
    EXPECT_TRUE(out.isEmpty());
}

TEST(ZlibStream, WhatIsNoWholeStreamFailsWithItsReason)
{
    const QByteArray whole = Deflated(Sample());
    struct Case
    {
        const char *what;
        QByteArray stream;
    } const cases[] = {
        {"cut short", whole.left(whole.size() / 2)},
        {"its check sum missing", whole.left(whole.size() - 2)},
        {"no zlib header", QByteArray("plain text, not compressed")},
        {"nothing", QByteArray()},
    };
    // Every case must return false with a non-empty reason. "its check sum missing" drops two
    // bytes of the four-byte Adler-32 trailer.
    for (const Case &c : cases) {
        QByteArray out;
        QString reason;
        EXPECT_FALSE(platform::InflateZlib(c.stream, out, &reason)) << c.what;
        EXPECT_FALSE(reason.isEmpty()) << c.what;
    }
}

} // namespace
