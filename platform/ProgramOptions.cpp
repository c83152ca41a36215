/*
 * Checks a command line against a list of known options: help prints usage and ends, and the first
 * unknown argument or missing value is reported on standard error with usage. Otherwise it answers
 * -1 so the program goes on.
 */
#include "ProgramOptions.h"

#include <QFileInfo>

#include <cstdio>

namespace platform {

int CheckProgramOptions(const QStringList &arguments, std::initializer_list<ProgramOption> options,
                        const char *usage)
{
    // Messages name only the file part of the program path, e.g. "/usr/bin/tool" shows as "tool".
    const QByteArray program = QFileInfo(arguments.value(0)).fileName().toLocal8Bit();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            std::fputs(usage, stdout);
            return 0;
        }
        const ProgramOption *known = nullptr;
        for (const ProgramOption &option : options)
            if (argument == QLatin1String(option.name))
                known = &option;
        const char *problem = nullptr;
        if (!known)
            problem = argument.startsWith(u'-') ? "unknown option" : "unexpected argument";
        else if (known->takesValue && i + 1 >= arguments.size())
            problem = "no value after the option";
        if (problem) {
            std::fprintf(stderr, "%s: %s %s\n", program.constData(), problem, argument.toLocal8Bit().constData());
            std::fputs(usage, stderr);
            return kExitUsage;
        }
        // Steps over the option's value so it is not checked as an argument; the check above
        // guarantees that the value exists.
        if (known->takesValue)
            ++i;
    }
    return -1;
}

} // namespace platform
