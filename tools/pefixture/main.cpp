// make-pe-fixture: writes a small Windows executable with a version resource, for tests
// and for trying the installer's version reading by hand.
//
//   make-pe-fixture out.exe ProductVersion=26.02.01 FileVersion=26.02.01.7
//   make-pe-fixture out.exe --lang=041F04B0 ProductVersion=1.0 --lang=040904B0 ProductVersion=2.0
//   make-pe-fixture out.exe --no-version        (a resource section without version resource)
//   make-pe-fixture out.exe --no-resources --pe32+
#include "PeFixture.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty() || arguments.first().startsWith(u"-")) {
        std::fprintf(stderr,
                     "usage: make-pe-fixture <out.exe> [--pe32+] [--no-version | --no-resources]\n"
                     "                       [--lang=040904B0] [Name=Value ...] [--lang=... Name=Value ...]\n");
        return 64;
    }
    const QString output = arguments.takeFirst();
    PeFixture::Options options;
    QString error;
    if (!PeFixture::parseArguments(arguments, options, &error) || !PeFixture::write(output, options, &error)) {
        std::fprintf(stderr, "make-pe-fixture: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
