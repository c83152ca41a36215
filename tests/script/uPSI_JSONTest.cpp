// The JSON tree from scripts: deep texts, deep trees, huge arrays and freed children end
// as script errors the script can catch, never as a crash of the program.

#include "ImporterTestSupport.h"
#include "MemoryPeakSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ScriptJSON : ::testing::Test {
    QApplication &app = testsupport::Application();
    QObject root;
    testsupport::ImporterScript script{&root, "TObject"};

    void SetUp() override
    {
        script.engine.SetMemoryLimit(64 * 1024 * 1024);
        ASSERT_TRUE(script.Compile(QStringLiteral(
            "function Guarded(Which: Integer; const Path: string): string;\n"
            "var J, C: TJSON; i: Integer; S: string;\n"
            "begin\n"
            "  Result := 'no error';\n"
            "  J := TJSON.Create;\n"
            "  try\n"
            "    try\n"
            "      case Which of\n"
            "        0: J.Code := StringOfChar('[', 1000000) + StringOfChar(']', 1000000);\n"
            "        1: begin C := J; for i := 1 to 2000 do C := C.Item['k']; end;\n"
            "        2: J.setArray(2000000000);\n"
            "        3: begin J.setArray(1); C := J.Value[1999999999]; end;\n"
            "        4: begin J.Code := '{\"\":1,\"a\":{\"\":2}}'; Result := J.Code; end;\n"
            "        5: begin C := J.Item['child']; C.Free; J.Item['other'].setInt(1); Result := J.Code; end;\n"
            "        6: begin J.LoadFromFile(Path, True); Result := IntToStr(J.Count); end;\n"
            "        7: begin S := StringOfChar('x', 4000000); for i := 1 to 100 do J.Item[IntToStr(i)].setStr(S); end;\n"
            "        8: begin S := StringOfChar('x', 4000000); for i := 1 to 100 do J.Item[S + IntToStr(i)].setInt(i); end;\n"
            "        9: begin S := StringOfChar('x', 2000000); for i := 1 to 10 do J.Item[IntToStr(i)].setStr(S);\n"
            "             S := ''; for i := 1 to 4 do Result := J.Code; end;\n"
            "        10: begin J.setArray(2000); for i := 0 to 1999 do J.Value[i].setStr('x'); Result := IntToStr(Length(J.Code)); end;\n"
            "      end;\n"
            "    except\n"
            "      on E: Exception do Result := E.ClassName + ': ' + E.Message;\n"
            "    end;\n"
            "  finally\n"
            "    J.Free;\n"
            "  end;\n"
            "end;")));
    }
};

TEST_F(ScriptJSON, HostileInputEndsAsACatchableScriptError)
{
    struct Case {
        int which;
        const char *result;
    };
    const Case cases[] = {
        // the tree's errors are host errors, with the host's prefix
        {0, "Exception: Script Hatası :\r\nJSON parsing error: nesting too deep at position 1001"},
        {1, "Exception: Script Hatası :\r\nJSON: nesting too deep (more than 1000 levels)"},
        {2, "EOutOfMemory: Out of memory"},
        {3, "EOutOfMemory: Out of memory"},
        {4, R"({"":1,"a":{"":2}})"},
        {5, R"({"other":1})"},
        // the texts a tree keeps count against the bound, and so does the text it writes
        {7, "EOutOfMemory: Out of memory"},
        {8, "EOutOfMemory: Out of memory"},
        {9, "EOutOfMemory: Out of memory"},
        {10, "8001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.which);
        EXPECT_EQ(script.Call("Guarded", {c.which, QString()}).toString().toStdString(), c.result);
    }
}

// Files read into the tree count against the bound before they are read: a file whose
// text is past the bound, one whose tree is, and an endless device end with "Out of
// memory" that the script's own handler catches, and the process's peak stays within 1.5
// times the bound above where it stood before the call.
TEST_F(ScriptJSON, LoadingHugeFilesHoldsTheBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto arrayFile = [&](const QString &name, qint64 bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // an indented line per element, so that the lines are trimmed and joined
        const QByteArray element("  1,\n");
        f.write("[\n");
        f.write(element.repeated(bytes / element.size()));
        f.write("  1\n]\n");
        return f.fileName();
    };
    struct Case {
        const char *what;
        QString path;
        const char *result;
    };
    const Case cases[] = {
        {"text past the bound", arrayFile(QStringLiteral("fifty.json"), 50LL << 20), "EOutOfMemory: Out of memory"},
        {"tree past the bound", arrayFile(QStringLiteral("twelve.json"), 12LL << 20), "EOutOfMemory: Out of memory"},
        {"endless device", QStringLiteral("/dev/zero"), "EOutOfMemory: Out of memory"},
        {"within the bound", arrayFile(QStringLiteral("small.json"), 2000), "401"},
        {"missing file", dir.filePath(QStringLiteral("none.json")),
         "Exception: Script Hatası :\r\nJSON: Failed to load "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::MemoryPeak peak;
        const std::string result = script.Call("Guarded", {6, c.path}).toString().toStdString();
        const long above = peak.aboveKb();
        EXPECT_EQ(result.substr(0, std::string(c.result).size()), c.result);
        ASSERT_GT(peak.beforeKb(), 0);
        EXPECT_LE(above, 64 * 1024 * 3 / 2) << "peak " << above << " KB above " << peak.beforeKb() << " KB";
        std::printf("%-20s peak %ld KB above %ld KB\n", c.what, above, peak.beforeKb());
    }
}

// A stop (a host's Stop button, the time limit) ends a file read that waits for a pipe's
// data: the script's handler does not run and the call returns as stopped.
TEST_F(ScriptJSON, AStopEndsALoadWaitingForAPipe)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray pipe = dir.filePath(QStringLiteral("pipe")).toLocal8Bit();
    ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
    std::thread writer([&] {
        // the open returns once the script has the pipe open for reading
        const int fd = ::open(pipe.constData(), O_WRONLY | O_CLOEXEC);
        script.engine.Stop();
        // nothing is written; should the stop be missed, the end of the pipe ends the wait
        std::unique_lock<std::mutex> lock(mutex);
        done.wait_for(lock, std::chrono::seconds(30), [&] { return returned; });
        if (fd >= 0)
            ::close(fd);
    });
    const QVariant result = script.Call("Guarded", {6, QString::fromLocal8Bit(pipe)});
    {
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
    }
    done.notify_all();
    // should the script have returned without opening the pipe, a reader of our own
    // lets the writer's open return instead of leaving the test waiting on it
    const int reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (reader >= 0)
        ::close(reader);
    EXPECT_FALSE(result.isValid()) << result.toString().toStdString();
}

} // namespace
