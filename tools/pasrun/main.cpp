// Runs a script the way a host does: the script text with a main block appended,
// Write and WriteLn printing to standard output, then the script's Main when it has one.
//   pasrun SCRIPT.pas [--define NAME]... [--timeout SECONDS] [--max-memory MB] [--import UNITS]
//   --timeout      stops the script after that many seconds (default: no limit)
//   --max-memory   bound of the script's strings and dynamic arrays (default 1024 MB)
//   --import       comma-separated host units to offer the script: dateutils, sysutils
//                  (the classes unit, TStrings and TStringList, is always offered)
//   --help         prints the usage with every option
//   exit 0: ran (or ended by Abort); 1: compile error (row:col: message on stderr);
//   2: run error; 3: stopped at the time limit.

#include "PasLexer.h"
#include "ScriptEngine.h"
#include "uPSC_dateutils.h"
#include "uPSI_Classes.h"
#include "uPSI_SysUtils.h"
#include "uPSR_dateutils.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <unistd.h>

namespace {

void writeText(const QString &s)
{
    QByteArray bytes = s.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

// Stops the engine's script when the time is up, unless the run ended first.
class Watchdog {
public:
    Watchdog(pas::ScriptEngine &engine, double seconds)
    {
        if (seconds <= 0)
            return;
        m_thread = std::thread([this, &engine, seconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_finished; })) {
                m_fired = true;
                engine.Stop(std::make_exception_ptr(TimedOut{}));
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    struct TimedOut {};
    /// The time was up (the script may have ended on its own right after).
    bool fired() const { return m_fired; }

private:
    std::atomic<bool> m_fired{false};
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

const char *const kUsage = "usage: pasrun SCRIPT.pas [--define NAME]... [--timeout SECONDS] [--max-memory MB] [--import UNITS]\n";
const char *const kHelp =
    "Runs a script as a host runs it: its declarations, then a main block pasrun adds,\n"
    "then the script's Main when it declares one. Write and WriteLn print to standard output.\n"
    "  --define NAME        switches NAME on for {$IFDEF NAME}\n"
    "  --timeout SECONDS    stops the script after that many seconds (default: no limit)\n"
    "  --max-memory MB      bound of the script's strings and dynamic arrays (default 1024)\n"
    "  --import UNITS       comma-separated host units to offer: dateutils, sysutils\n"
    "  --help               prints this text\n"
    "Exit status: 0 ran, 1 compile error (row:col: message on standard error), 2 run error,\n"
    "3 stopped at the time limit, 64 wrong arguments or an unreadable script.\n";

// Where the script's own main block begins when it ends in "end." itself: walking back
// from that final end, the begin that closes the count of blocks ended by "end".
std::optional<pas::SourcePos> ownMainBlock(const std::u16string &text, const std::set<std::string> &defines)
{
    pas::Lexer lexer(text, defines);
    std::vector<pas::Token> tokens;
    for (pas::Token t = lexer.next(); t.kind != pas::Tok::Eof; t = lexer.next())
        tokens.push_back(std::move(t));
    if (tokens.size() < 2 || tokens.back().kind != pas::Tok::Dot || tokens[tokens.size() - 2].kind != pas::Tok::End)
        return std::nullopt;
    int open = 0;
    for (size_t i = tokens.size() - 1; i-- > 0;) {
        switch (tokens[i].kind) {
        case pas::Tok::End:
            ++open;
            break;
        case pas::Tok::Case:
        case pas::Tok::Try:
        case pas::Tok::Begin:
            if (--open == 0)
                return tokens[i].kind == pas::Tok::Begin ? std::optional(tokens[i].where) : std::nullopt;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // the C library's number texts stay "." whatever the locale; Qt's locale has the rest
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = app.arguments();
    QString path;
    pas::ScriptEngine engine;
    double timeout = 0;
    double maxMemoryMb = 1024;
    std::vector<std::pair<void (*)(pas::Compiler &), void (*)(pas::Executor &)>> imports;
    auto number = [&](int &i, double &out) {
        bool ok = false;
        out = i + 1 < args.size() ? args[++i].toDouble(&ok) : 0;
        return ok && out >= 0;
    };
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (args[i] == QLatin1String("--define") && i + 1 < args.size()) {
            engine.Defines().insert(args[++i].toStdString());
        } else if (args[i].startsWith(QLatin1String("--define="))) {
            engine.Defines().insert(args[i].mid(9).toStdString());
        } else if (args[i] == QLatin1String("--timeout")) {
            if (!number(i, timeout)) {
                std::fputs(kUsage, stderr);
                return 64;
            }
        } else if (args[i] == QLatin1String("--max-memory")) {
            if (!number(i, maxMemoryMb) || maxMemoryMb <= 0) {
                std::fputs(kUsage, stderr);
                return 64;
            }
        } else if (args[i] == QLatin1String("--import") && i + 1 < args.size()) {
            for (const QString &unit : args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (unit == QLatin1String("dateutils")) {
                    imports.push_back({oyps::RegisterDateTimeLibrary_C, oyps::RegisterDateTimeLibrary_R});
                } else if (unit == QLatin1String("sysutils")) {
                    imports.push_back({oyps::RegisterSysUtils_C, oyps::RegisterSysUtils_R});
                } else {
                    std::fputs(kUsage, stderr);
                    return 64;
                }
            }
        } else if (args[i].startsWith(QLatin1Char('-')) && args[i] != QLatin1String("-")) {
            const bool known = args[i] == QLatin1String("--define") || args[i] == QLatin1String("--import");
            std::fprintf(stderr, "pasrun: %s %s\n", known ? "no value after the option" : "unknown option",
                         qPrintable(args[i]));
            std::fputs(kUsage, stderr);
            return 64;
        } else if (path.isEmpty()) {
            path = args[i];
        } else {
            std::fputs(kUsage, stderr);
            return 64;
        }
    }
    if (path.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 64;
    }
    engine.SetMemoryLimit(static_cast<int64_t>(maxMemoryMb * 1024 * 1024));
    std::u16string script;
    std::string why;
    if (!pas::ReadScriptFile(path, script, why)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 64;
    }
    const QString text = QString::fromStdU16String(script);
    // {$I name} reads beside the script
    engine.SetIncludeFolder(QFileInfo(path).absolutePath());
    engine.OnWrite = writeText;
    // a script that names nothing of the library does not wait for it to be read
    engine.SetDeclareOnFirstUse(true);
    // the classes unit (TStrings, TStringList) is every script's, as in a host
    engine.OnCompImport = [&imports](pas::ScriptEngine &, pas::Compiler &c) {
        oyps::RegisterClasses_C(c);
        for (const auto &unit : imports)
            unit.first(c);
    };
    engine.OnExecImport = [&imports](pas::ScriptEngine &, pas::Executor &x) {
        oyps::RegisterClasses_R(x);
        for (const auto &unit : imports)
            unit.second(x);
    };
    engine.Script() << text << QStringLiteral("BEGIN") << QStringLiteral("END.");
    if (!engine.Compile()) {
        // The main block pasrun adds comes after the script's last line: an error there
        // means the script ended with a main block of its own.
        const uint32_t lastScriptRow = static_cast<uint32_t>(text.count(u'\n')) + 1;
        for (const pas::CompilerMessage &m : engine.CompilerMessages()) {
            if (m.severity != pas::CompilerMessage::Severity::Error || m.where.row <= lastScriptRow)
                continue;
            if (const auto begin = ownMainBlock(script, engine.Defines())) {
                std::fprintf(stderr,
                             "%u:%u: the script has a main block of its own (begin ... end.). A script holds "
                             "declarations only (constants, types, variables, procedures and functions); pasrun "
                             "adds the main block and then runs the script's Main when it declares one: put the "
                             "statements into \"procedure Main;\" instead.\n",
                             begin->row, begin->col);
                return 1;
            }
        }
        for (const pas::CompilerMessage &m : engine.CompilerMessages())
            if (m.severity == pas::CompilerMessage::Severity::Error)
                std::fprintf(stderr, "%u:%u: %s\n", m.where.row, m.where.col,
                             QString::fromStdU16String(pas::ansiToWide(m.text)).toUtf8().constData());
        return 1;
    }
    if (qEnvironmentVariableIsSet("PASRUN_DUMP"))
        std::fputs(pas::disassemble(engine.Exec()->program()).c_str(), stderr);
    auto fail = [&](const QString &text, pas::SourcePos where) {
        std::fflush(stdout);
        // the silent abort ends the run without a message, as it ends a host's call
        auto exec = engine.Exec();
        if (exec && exec->ErrorWasRaised() && exec->ErrorClass().compare(QLatin1String("EAbort"), Qt::CaseInsensitive) == 0)
            return 0;
        std::fprintf(stderr, "%u:%u: %s\n", where.row, where.col, text.toUtf8().constData());
        return 2;
    };
    Watchdog watchdog(engine, timeout);
    auto stopped = [&] {
        std::fflush(stdout);
        pas::SourcePos where = engine.ExecErrorPos();
        std::fprintf(stderr, "%u:%u: stopped after %g seconds\n", where.row, where.col, timeout);
        return 3;
    };
    try {
        if (!engine.Execute())
            return fail(engine.ExecErrorText(), engine.ExecErrorPos());
        pas::ScriptMethod mainProc = engine.GetProcMethod(QStringLiteral("Main"));
        if (mainProc.IsAssigned()) {
            try {
                QVariantList none;
                mainProc.Exec()->CallProc(mainProc.Proc(), none, pas::ReturnKind::None);
            } catch (const Watchdog::TimedOut &) {
                throw;
            } catch (...) {
                auto exec = engine.Exec();
                return fail(exec->ErrorText(), exec->ErrorPos());
            }
        }
    } catch (const Watchdog::TimedOut &) {
        return stopped();
    }
    // a stop that came while the last host routine returned still ends the run as stopped
    if (watchdog.fired())
        return stopped();
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int rc = run(argc, argv);
    // The script, its engine and the application are gone; what remains are the libraries'
    // own destructors, which free memory the process hands back anyway (and cost a page
    // fault each). Sanitizer builds take the usual way out for their reports.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return rc;
#else
    std::fflush(nullptr);
    _exit(rc);
#endif
}
