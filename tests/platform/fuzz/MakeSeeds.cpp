// Writes the fuzz seeds into the folder given: PE files of several shapes and this
// program itself (an ELF file with a version note).
#include "PeFixture.h"

#include <QFile>
#include <QString>

#include <cstdio>

// Writes each seed with PeFixture::write, then copies the running program from /proc/self/exe as
// the ELF seed. Any failed write or copy gives exit code 1.
int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeExeVersionSeeds <folder>\n");
        // 64 is the usage-error status EX_USAGE from sysexits.h.
        return 64;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + u'/';
    using PeFixture::Resources;
    // Two string tables under different language and code-page keys give the two-languages seed
    // two version blocks. The last Options value is true only for the pe32plus seed.
    const PeFixture::StringTable english{QStringLiteral("040904B0"),
                                         {{QStringLiteral("FileVersion"), QStringLiteral("26.02.01.7")},
                                          {QStringLiteral("ProductVersion"), QStringLiteral("26.02.01")}}};
    const PeFixture::StringTable turkish{QStringLiteral("041F04B0"), {{QStringLiteral("ProductVersion"), QStringLiteral("9.9")}}};
    const struct
    {
        const char *name;
        PeFixture::Options options;
    } seeds[] = {
        {"two-languages.exe", {{english, turkish}, Resources::Version, false}},
        {"pe32plus.exe", {{english}, Resources::Version, true}},
        {"manifest-only.exe", {{english}, Resources::ManifestOnly, false}},
        {"no-resources.exe", {{}, Resources::None, false}},
    };
    for (const auto &seed : seeds) {
        if (!PeFixture::write(folder + QString::fromLatin1(seed.name), seed.options))
            return 1;
    }
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(folder + QStringLiteral("with-note.elf"));
    return QFile::copy(QStringLiteral("/proc/self/exe"), folder + QStringLiteral("with-note.elf")) ? 0 : 1;
}
