#pragma once

#include <QStringList>

#include <initializer_list>

namespace platform {

/// Exit status of a program given an option it does not know (EX_USAGE).
constexpr int kExitUsage = 64;

/// An option a program takes on its command line: its name ("--data") and whether a
/// value follows it.
struct ProgramOption {
    const char *name;
    bool takesValue;
};

/// Checks a program's command line once its application object has taken Qt's own
/// options (-platform, -style, ...) off it; arguments are QCoreApplication::arguments(),
/// the program's name first. Answers -1 when every argument is one of options or the
/// value that follows one. "--help" or "-h" prints usage on standard output and answers
/// 0; any other argument, or an option whose value is missing, is named on standard
/// error with usage after it, and the answer is kExitUsage.
int CheckProgramOptions(const QStringList &arguments, std::initializer_list<ProgramOption> options,
                        const char *usage);

} // namespace platform
