// What pasrun says to a person who runs it by hand: its usage on --help, a wrong option,
// and a script written as a whole program (with its own main block), which pasrun cannot
// run because it adds the main block itself.

#include <QFile>
#include <QTemporaryDir>

#include "../CorpusRunSupport.h"

#include <gtest/gtest.h>

namespace {

struct PasrunCase {
    const char *what;
    const char *script;      ///< written to a file that is the first argument; null: none
    const char *args;        ///< further arguments, blank-separated
    int exitCode;
    const char *stdoutStart;
    const char *stderrStart;  ///< standard error starts with this (empty: says nothing)
};

const PasrunCase kCases[] = {
    {"--help prints the usage and every option", nullptr, "--help", 0, "usage: pasrun SCRIPT.pas", ""},
    {"-h as --help", nullptr, "-h", 0, "usage: pasrun SCRIPT.pas", ""},
    {"an unknown option is named, with the usage", nullptr, "--nosuch", 64, "",
     "pasrun: unknown option --nosuch\nusage: pasrun"},
    {"an option without its value", nullptr, "--import", 64, "", "pasrun: no value after the option --import\nusage:"},
    {"a script with a main block of its own: said at its begin",
     "var X: Integer;\nbegin\n  X := 1;\nend.\n", "", 1, "",
     "2:1: the script has a main block of its own (begin ... end.). A script holds declarations only"},
    {"the main block's begin found past routines, case, try and nested blocks",
     "procedure P;\nbegin\nend;\n\n  begin\n  case 1 of 1: begin P; end; end;\n  try P; finally end;\nend.",
     "", 1, "", "5:3: the script has a main block of its own"},
    {"an error inside the script keeps the compiler's own message",
     "procedure Main;\nbegin\n  WriteLn(;\nend;\n", "", 1, "", "3:"},
    {"a script with Main and no main block runs", "procedure Main;\nbegin\n  WriteLn('ok');\nend;\n", "", 0,
     "ok\n", ""},
};

void PrintTo(const PasrunCase &c, std::ostream *os)
{
    *os << c.what;
}

class PasrunMessages : public ::testing::TestWithParam<PasrunCase> {
};

TEST_P(PasrunMessages, SaysWhatHappened)
{
    const PasrunCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList args;
    if (c.script) {
        QFile script(dir.filePath(QStringLiteral("script.pas")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(c.script);
        script.close();
        args << script.fileName();
    }
    args << QString::fromLatin1(c.args).split(u' ', Qt::SkipEmptyParts);
    const corpussupport::RunResult run = corpussupport::Run(QStringLiteral(PASRUN), args, 60000, dir.path());
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    if (*c.stdoutStart)
        EXPECT_TRUE(run.out.startsWith(QString::fromLatin1(c.stdoutStart))) << run.out.toStdString();
    else
        EXPECT_EQ(run.out, QString()) << run.out.toStdString();
    if (*c.stderrStart)
        EXPECT_TRUE(run.err.startsWith(QString::fromLatin1(c.stderrStart))) << run.err.toStdString();
    else
        EXPECT_EQ(run.err, QString()) << run.err.toStdString();
    if (!c.script && c.exitCode == 0) {
        for (const char *option : {"--define", "--timeout", "--max-memory", "--import", "--help"})
            EXPECT_TRUE(run.out.contains(QLatin1String(option))) << option;
    }
    EXPECT_FALSE(run.err.contains(QLatin1String("cannot read"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QLatin1String("Unexpected text after the final"))) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, PasrunMessages, ::testing::ValuesIn(kCases));

} // namespace
