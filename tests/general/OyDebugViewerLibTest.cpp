/*
 * Checks the debug trace. DebugTrace writes texts of up to 500 UTF-16 units as one line and splits
 * longer ones into numbered chunks tagged OYPARSESTR, OYPARSECON and OYPARSEEND, all sharing one
 * 32-hex-digit identifier. Capture replaces the output sink through SetDebugOutput for the life of
 * each case, and ParseChunk splits the lines back into fields. Switching is tested through
 * SetDebugTraceOn, events posted to any main-thread object, and USR1/USR2 signals sent from
 * another process. SetUp turns the trace on with the second switch off; TearDown turns it off.
 */
#include "OyDebugViewerLib.h"

#include "ThreadTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <mutex>

#include <unistd.h>

namespace {

// Collects what the trace writes, from any thread.
class Capture
{
public:
    // The sink appends under the mutex because traces arrive from worker threads. Each case makes
    // its own Capture, so it never sees lines from earlier cases; the destructor removes the sink.
    Capture()
    {
        SetDebugOutput([this](const QString &line) {
            std::lock_guard lock(m_mutex);
            m_lines.append(line);
        });
    }
    ~Capture() { SetDebugOutput(nullptr); }

    // Returns a copy taken under the lock, so callers can read it while threads keep writing.
    QStringList Lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

struct Chunk
{
    QString tag;
    int number = 0;
    QString identifier;
    QString text;
};

// Splits a written line into its chunk fields; a line without them gives no tag.
Chunk ParseChunk(const QString &line)
{
    // Fields are separated by the literal "|*_*|". For example,
    // "OYPARSESTR|*_*|1|*_*|<id>|*_*|abc" gives tag OYPARSESTR, number 1 and text "abc"; the
    // identifier cannot contain '|'.
    static const QRegularExpression format(QStringLiteral("^(OYPARSE[A-Z]{3})\\|\\*_\\*\\|(\\d+)\\|\\*_\\*\\|([^|]*)\\|\\*_\\*\\|"));
    const QRegularExpressionMatch match = format.match(line);
    // A line that is not a chunk gives an empty tag, number 0 and the whole line as text.
    if (!match.hasMatch())
        return {QString(), 0, QString(), line};
    return {match.captured(1), match.captured(2).toInt(), match.captured(3), line.mid(match.capturedEnd())};
}

class OyDebugViewerLibTest : public ::testing::Test
{
protected:
    // Made once and never deleted, since only one application object may exist and the event tests
    // need it. argc and argv are static because QCoreApplication keeps references to them.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "OyDebugViewerLibTest";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            application = new QCoreApplication(argc, argv);
    }
    void SetUp() override
    {
        SetDebugTraceOn(true);
        SetDebugTraceSecondSwitch(false);
    }
    void TearDown() override { SetDebugTraceOn(false); }

    // Runs the event loop until condition holds or the deadline passes.
    static bool ProcessEventsUntil(const std::function<bool()> &condition)
    {
        // testsupport::kDeadline converted to milliseconds for QDeadlineTimer.
        QDeadlineTimer deadline(std::chrono::duration_cast<std::chrono::milliseconds>(testsupport::kDeadline));
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }

    static inline QCoreApplication *application = nullptr; // lives for the whole run
};

TEST_F(OyDebugViewerLibTest, LongTextsGoOutInNumberedChunksOfOneGroup)
{
    struct Case
    {
        // A length of 500 still fits one line. 501 splits as 500+1, and 2001 as four full chunks
        // plus one unit.
        int length;
        QList<int> chunkLengths; // empty: written as it is
    } cases[] = {
        {1, {}}, {499, {}}, {500, {}}, {501, {500, 1}}, {1000, {500, 500}}, {1200, {500, 500, 200}}, {2001, {500, 500, 500, 500, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        QString text;
        // Letters a..z repeating, so a chunk out of order or lost changes the joined text.
        for (int i = 0; i < c.length; ++i)
            text += QChar(u'a' + i % 26);
        Capture capture;
        DebugTrace(text);
        const QStringList lines = capture.Lines();
        if (c.chunkLengths.isEmpty()) {
            EXPECT_EQ(lines, QStringList{text});
            continue;
        }
        ASSERT_EQ(lines.size(), c.chunkLengths.size());
        QString joined;
        QString identifier;
        for (int i = 0; i < lines.size(); ++i) {
            const Chunk chunk = ParseChunk(lines[i]);
            // The first chunk is STR, the last END, and any between CON; two chunks have no CON.
            const char *tag = i == 0 ? "OYPARSESTR" : i == lines.size() - 1 ? "OYPARSEEND" : "OYPARSECON";
            EXPECT_EQ(chunk.tag, tag);
            EXPECT_EQ(chunk.number, i + 1);
            EXPECT_EQ(chunk.text.size(), c.chunkLengths[i]);
            EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(chunk.identifier).hasMatch()) << chunk.identifier.toStdString();
            if (i == 0)
                identifier = chunk.identifier;
            EXPECT_EQ(chunk.identifier, identifier);
            joined += chunk.text;
        }
        EXPECT_EQ(joined, text);
    }
}

TEST_F(OyDebugViewerLibTest, EachLongTextGetsItsOwnIdentifier)
{
    Capture capture;
    DebugTrace(QString(600, u'x'));
    DebugTrace(QString(600, u'y'));
    const QStringList lines = capture.Lines();
    // 600 units each give two chunks per text. Identifiers match within a text and differ between
    // the texts.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(ParseChunk(lines[0]).identifier, ParseChunk(lines[1]).identifier);
    EXPECT_EQ(ParseChunk(lines[2]).identifier, ParseChunk(lines[3]).identifier);
    EXPECT_NE(ParseChunk(lines[0]).identifier, ParseChunk(lines[2]).identifier);
}

TEST_F(OyDebugViewerLibTest, AChunkNeverEndsInsideASurrogatePair)
{
    const QString smile = QString::fromUtf16(u"\U0001F600");
    // A surrogate pair is two UTF-16 units. With 499 'a' the pair would straddle the cut at 500,
    // so the first chunk stops at 499 and the second holds the pair plus 100 b, 102 units. With
    // 999 'a' the second chunk would end on the high surrogate at unit 999, so it stops after 499
    // units and the third takes 12.
    struct Case
    {
        const char *what;
        QString text;
        QList<int> chunkLengths;
    } cases[] = {
        {"pair across the first cut", QString(499, u'a') + smile + QString(100, u'b'), {499, 102}},
        {"pair right before the cut", QString(498, u'a') + smile + QString(100, u'b'), {500, 100}},
        {"pairs only", QString(smile).repeated(300), {500, 100}},
        {"pair across the second cut", QString(999, u'a') + smile + QString(10, u'b'), {500, 499, 12}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Capture capture;
        DebugTrace(c.text);
        const QStringList lines = capture.Lines();
        ASSERT_EQ(lines.size(), c.chunkLengths.size());
        QString joined;
        for (int i = 0; i < lines.size(); ++i) {
            const Chunk chunk = ParseChunk(lines[i]);
            EXPECT_EQ(chunk.text.size(), c.chunkLengths[i]);
            EXPECT_FALSE(chunk.text.back().isHighSurrogate());
            EXPECT_FALSE(chunk.text.front().isLowSurrogate());
            EXPECT_EQ(chunk.tag, i == 0 ? "OYPARSESTR" : i == lines.size() - 1 ? "OYPARSEEND" : "OYPARSECON");
            joined += chunk.text;
        }
        EXPECT_EQ(joined, c.text);
    }
}

TEST_F(OyDebugViewerLibTest, NamesPrefixTheTextUnlessBlank)
{
    // A name that is blank after trimming is left out. Otherwise the name and a colon go before
    // the text, even before an empty text; an empty text with no name writes nothing.
    struct Case
    {
        QString text;
        QString name;
        QStringList written;
    } cases[] = {
        {"SELECT 1", "", {"SELECT 1"}},
        {"SELECT 1", "  \t", {"SELECT 1"}},
        {"SELECT 1", "Sorgu", {"Sorgu:SELECT 1"}},
        {"", "Sorgu", {"Sorgu:"}},
        {"", "", {}}, // an empty text writes nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + u'|' + c.text).toStdString());
        Capture capture;
        DebugTrace(c.text, c.name);
        EXPECT_EQ(capture.Lines(), c.written);
    }
}

TEST_F(OyDebugViewerLibTest, NothingIsWrittenWhileTheTraceIsOff)
{
    Capture capture;
    // While off, neither a short nor a chunked text is written; once back on, writing resumes.
    SetDebugTraceOn(false);
    DebugTrace("short", "Name");
    DebugTrace(QString(1500, u'z'));
    EXPECT_TRUE(capture.Lines().isEmpty());
    SetDebugTraceOn(true);
    DebugTrace("short");
    EXPECT_EQ(capture.Lines(), QStringList{"short"});
}

// The switch events work whichever object of the main thread they are posted to, as
// the window messages did whichever window they went to.
TEST_F(OyDebugViewerLibTest, PostedEventsSwitchTheTrace)
{
    // The watcher is a child of the application. Each receiver gets all four event types in turn,
    // and each event must change only its own flag.
    ASSERT_NE(OyApplicationEvents(), nullptr);
    ASSERT_EQ(OyApplicationEvents()->parent(), QCoreApplication::instance());
    QObject someObject;
    QObject *receivers[] = {OyApplicationEvents(), &someObject, QCoreApplication::instance()};
    for (QObject *receiver : receivers) {
        SCOPED_TRACE(receiver->metaObject()->className());
        SetDebugTraceOn(false);
        QCoreApplication::postEvent(receiver, new QEvent(QEvent::Type(DebugTraceOnEvent)));
        EXPECT_TRUE(ProcessEventsUntil(DebugTraceOn));
        QCoreApplication::postEvent(receiver, new QEvent(QEvent::Type(DebugTraceSecondSwitchSetEvent)));
        EXPECT_TRUE(ProcessEventsUntil(DebugTraceSecondSwitch));
        EXPECT_TRUE(DebugTraceOn());
        QCoreApplication::postEvent(receiver, new QEvent(QEvent::Type(DebugTraceOffEvent)));
        EXPECT_TRUE(ProcessEventsUntil([] { return !DebugTraceOn(); }));
        EXPECT_TRUE(DebugTraceSecondSwitch());
        QCoreApplication::postEvent(receiver, new QEvent(QEvent::Type(DebugTraceSecondSwitchClearEvent)));
        EXPECT_TRUE(ProcessEventsUntil([] { return !DebugTraceSecondSwitch(); }));
    }
    // An event posted from a worker thread reaches the watcher on the main thread.
    SetDebugTraceOn(false);
    // The event is posted from a worker thread, and the thread is joined before processing, so it
    // can only be delivered by the main thread's loop.
    std::thread([] { QCoreApplication::postEvent(OyApplicationEvents(), new QEvent(QEvent::Type(DebugTraceOnEvent))); }).join();
    EXPECT_TRUE(ProcessEventsUntil(DebugTraceOn));
}

// Another process (the shell's own kill) switches the trace with kill -USR1 / -USR2.
TEST_F(OyDebugViewerLibTest, SignalsFromAnotherProcessSwitchTheTrace)
{
    const QString pid = QString::number(::getpid());
    struct Step
    {
        const char *signal;
        bool on;
    } steps[] = {{"-USR1", true}, {"-USR2", false}, {"-USR1", true}, {"-USR1", true}, {"-USR2", false}};
    SetDebugTraceOn(false);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.signal);
        QProcess kill;
        // The shell's kill sends the signal from a separate process.
        kill.start("/bin/sh", {"-c", QStringLiteral("kill %1 %2").arg(QLatin1String(step.signal), pid)});
        ASSERT_TRUE(kill.waitForFinished(30000));
        ASSERT_EQ(kill.exitCode(), 0);
        // Polled, because the signal takes effect asynchronously.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return DebugTraceOn() == step.on; }));
    }
    // The last step turned the trace off, so nothing is captured.
    Capture capture;
    DebugTrace("after the signals");
    EXPECT_TRUE(capture.Lines().isEmpty());
}

TEST_F(OyDebugViewerLibTest, TracesFromManyThreadsStayWhole)
{
    constexpr int threads = 6;
    constexpr int perThread = 20;
    Capture capture;
    {
        testsupport::ThreadGroup group;
        for (int t = 0; t < threads; ++t)
            group.Start([t] {
                for (int i = 0; i < perThread; ++i)
                    DebugTrace(QString(1100, QChar(u'A' + t)), QStringLiteral("T%1").arg(t));
            });
    }
    // Chunks of different texts interleave; grouped by identifier, each text is whole.
    QMap<QString, QList<Chunk>> groups;
    for (const QString &line : capture.Lines()) {
        const Chunk chunk = ParseChunk(line);
        groups[chunk.identifier].append(chunk);
    }
    // 6 × 20 = 120 distinct identifiers, one per text, even across threads.
    ASSERT_EQ(groups.size(), threads * perThread);
    for (const QList<Chunk> &chunks : std::as_const(groups)) {
        ASSERT_EQ(chunks.size(), 3);
        QString joined;
        for (int i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].number, i + 1);
            joined += chunks[i].text;
        }
        // Character 1 of the joined text is the digit after "T"; this works because t stays below
        // 10.
        const int t = joined.mid(1, 1).toInt();
        EXPECT_EQ(joined, QStringLiteral("T%1:").arg(t) + QString(1100, QChar(u'A' + t)));
    }
}

// Without a system logger the trace goes to standard error, one line per write.
TEST_F(OyDebugViewerLibTest, TheSystemChannelIsStandardErrorWithoutALogger)
{
    // Skipped when /dev/log is writable, since the trace is then expected to go to the system
    // logger.
    if (::access("/dev/log", W_OK) == 0)
        GTEST_SKIP() << "a system logger listens on /dev/log: the trace goes there";
    QTemporaryFile sink;
    ASSERT_TRUE(sink.open());
    // Flushed before and after the redirection, so buffered stderr output lands in the right file.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    // Descriptor 2 now points at the temporary file; the saved copy restores it.
    ASSERT_GE(::dup2(sink.handle(), STDERR_FILENO), 0);
    DebugTrace(QString(501, u'q'), "Kanal");
    DebugTrace("ikinci satır");
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    QFile written(sink.fileName());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(written.readAll()).split(u'\n');
    ASSERT_EQ(lines.size(), 4); // three lines and the empty rest after the last break
    // "Kanal:" plus 501 q is 507 units: the first chunk is "Kanal:" with 494 q, and the second
    // holds 7 q.
    EXPECT_EQ(ParseChunk(lines[0]).text, "Kanal:" + QString(494, u'q'));
    EXPECT_EQ(ParseChunk(lines[1]).text, QString(7, u'q'));
    EXPECT_EQ(lines[2], "ikinci satır");
}

} // namespace
