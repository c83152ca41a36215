// Text nested deeper than the stack holds ends pasrun with a compile error, not a signal,
// whatever the stack size limit it runs under: the parser's bound follows the limit, so
// a larger stack takes proportionally deeper text.

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "../CorpusRunSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(PasrunStack, NestingBoundFollowsTheStackLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int depth = 200000;
    QFile script(dir.filePath(QStringLiteral("deep.pas")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("procedure Main; var x: Integer; begin x := " + QByteArray(depth, '(') + "1" + QByteArray(depth, ')') +
                 "; WriteLn(x); end;\n");
    script.close();

    // the limits in KB: the main thread's own bounds below 128 MB, the thread library's above
    const int limits[] = {1024, 8192, 65536, 262144};
    std::vector<int> reached;
    for (int kb : limits) {
        SCOPED_TRACE(kb);
        const corpussupport::RunResult run = corpussupport::Run(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("ulimit -s %1 && exec \"$0\" \"$@\"").arg(kb), QStringLiteral(PASRUN),
             script.fileName()});
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.exitCode, 1) << run.err.toStdString();
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^1:(\\d+): Nesting too deep")).match(run.err);
        ASSERT_TRUE(m.hasMatch()) << run.err.toStdString();
        reached.push_back(m.captured(1).toInt());
    }
    // a quarter of the stack (at least 256 KB) stays free below the bound: the depth reached
    // grows with the usable part of the limit
    EXPECT_GT(reached[0], 20);
    EXPECT_GT(reached[1], 4 * reached[0]);
    EXPECT_GT(reached[2], 6 * reached[1]);
    EXPECT_GT(reached[3], 3 * reached[2]);
}

} // namespace
