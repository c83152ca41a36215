// What pasrun loads: a plain script (no forms, no data) runs on the engine, the classes
// unit and the date and system routines, over Qt's core alone. The libraries of windows,
// databases, charts, printing, metafiles and the office bridge are never mapped, neither
// at the start nor while the script runs; the dynamic loader's own record shows it.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "../CorpusRunSupport.h"

#include <gtest/gtest.h>

namespace {

// None of a plain script's routines needs them.
const char *const kNotForPlainScripts[] = {
    "libQt6Gui", "libQt6Widgets", "libQt6Sql", "libQt6Network", "libQt6Charts", "libQt6PrintSupport",
    "libQt6OpenGL", "libfbclient", "libsqlite3", "libuno_", "libwmf", "libzip", "libpugixml", "libcrypto",
    "libcurl", "libcups", "libX11", "libxcb", "libfontconfig", "libfreetype", "libjpeg", "libpng",
    // opened by the first routine of a shared library a script declares
    "libffi"};

struct PlainScript {
    const char *name;
    const char *what;
    const char *text;
    const char *imports;   ///< pasrun's --import, empty for none
    const char *output;
};

const PlainScript kPlainScripts[] = {
    {"Empty", "an empty script", "", "", ""},
    {"UnitsOfAPlainScript", "string lists, dates, numbers and files",
     "procedure Main;\n"
     "var L: TStringList;\n"
     "begin\n"
     "  L := TStringList.Create;\n"
     "  L.Sorted := True;\n"
     "  L.CommaText := 'pear,apple,\"fig tree\"';\n"
     "  WriteLn(L.CommaText, ' ', L.Count);\n"
     "  WriteLn(FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 2, 29)));\n"
     "  WriteLn(Format('%.2f|%d', [2.5, 42]), ' ', FileExists('/no/such/file'));\n"
     "  L.Free;\n"
     "end;\n",
     "sysutils,dateutils",
     "apple,\"fig tree\",pear 3\n2024-02-29\n2.50|42 FALSE\n"},
};

void PrintTo(const PlainScript &c, std::ostream *os)
{
    *os << c.what;
}

class PasrunStart : public ::testing::TestWithParam<PlainScript> {
};

TEST_P(PasrunStart, LoadsNoLibraryOfWindowsDataChartsPrintingOrOffice)
{
    const PlainScript &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile script(dir.filePath(QStringLiteral("plain.pas")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(c.text);
    script.close();
    QStringList args{script.fileName()};
    if (*c.imports)
        args << QStringLiteral("--import") << QString::fromLatin1(c.imports);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), dir.filePath(QStringLiteral("loader")));
    const corpussupport::RunResult run = corpussupport::Run(QStringLiteral(PASRUN), args, 60000, dir.path(), env);
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QString::fromUtf8(c.output));

    // The loader writes one file per process: loader.<pid>.
    QByteArray record;
    for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("loader.*")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        record += file.readAll();
    }
    ASSERT_TRUE(record.contains("file=libQt6Core.so.6")) << "the loader's record holds the libraries loaded";
    for (const QByteArray &line : record.split('\n'))
        for (const char *library : kNotForPlainScripts)
            EXPECT_FALSE(line.contains(library)) << c.what << ": " << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(PlainScripts, PasrunStart, ::testing::ValuesIn(kPlainScripts),
                         [](const ::testing::TestParamInfo<PlainScript> &info) { return std::string(info.param.name); });

} // namespace
