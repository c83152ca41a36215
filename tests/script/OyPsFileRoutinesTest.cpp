/*
 * Tests for the routines that scripts use to reach folders, text files, folder trees, paths,
 * external programs and desktop addresses. A fixture compiles the one-line wrappers from
 * Routines() into a script. Tests run them by name with Call and then check the files in the
 * fixture's temporary folder `dir`. Some tests redirect HOME, XDG_DATA_HOME, the current folder or
 * the desktop URL handlers. They restore each one before the test ends, because later tests in the
 * same process rely on them.
 */
#include "FileTestSupport.h"
#include "GenelRoutineTestSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Turns a QString into a std::string for gtest's failure messages, which cannot print a QString
// directly.
std::string str(const QString &s) { return s.toStdString(); }

// The file routines run through a script on a bare engine bound to a general component
// whose program folder lies in a temporary folder.
class FileRoutines : public testsupport::GenelRoutineTest
{
protected:
    // Each wrapper passes its arguments unchanged to one routine, so a test calls a routine
    // through the wrapper's name. For example, Call("Head", {path, 2}) runs
    // PathExtractPathDepth(path, 2).
    QString Routines() const override
    {
        return QStringLiteral(R"(
function Copy(const A, B: string): Boolean; begin Result := CopyDirectory(A, B); end;
function Move(const A, B: string): Boolean; begin Result := MoveDirectory(A, B); end;
function Del(const A: string; Bin: Boolean): Boolean; begin Result := DeleteDirectory(A, Bin); end;
function CopyFile(const A, B: string; R: Boolean): Boolean; begin Result := FileCopy(A, B, R); end;
function Depth(const A: string): Integer; begin Result := PathGetDepth(A); end;
function Head(const A: string; D: Integer): string; begin Result := PathExtractPathDepth(A, D); end;
procedure SaveUtf8(const S, F: string); begin StringSaveToFileUTF8(S, F); end;
procedure Save(const S, F: string); begin StringSaveToFile(S, F); end;
function Run2(const F, P: string; Show: Integer): Boolean; begin Result := ShellExec2(F, P, Show); end;
function Run(const F, P: string): Boolean; begin Result := ShellExec(F, P); end;
function RunWait(const F, P: string): Boolean; begin Result := ShellExecAndWait(F, P); end;
function RunWait2(const F, P: string; Show: Integer): Boolean; begin Result := ShellExecAndWait2(F, P, Show); end;
procedure Web(const A: string); begin WebTo(A); end;
procedure Mail(const A: string); begin MailTo(A); end;
function Machine: string; begin Result := GetMachine; end;
)");
    }

    // Every name is relative to the temporary folder, so no test touches files outside it.
    QString Path(const QString &name) const { return dir.filePath(name); }
    bool Write(const QString &name, const QByteArray &bytes)
    {
        // The parent folders are created first, so a deep name such as "src/sub/deep/b.txt" needs
        // only one call. The result is that of the write itself.
        QDir().mkpath(QFileInfo(Path(name)).absolutePath());
        return WriteFileBytes(Path(name), bytes);
    }
};

// ---- folders of the program ------------------------------------------------------------------

TEST_F(FileRoutines, FolderFunctionsAnswerTheGeneralComponentsFolders)
{
    // Pairs each routine's name with the TOyGenelCmp member function that gives the same folder,
    // so the script's answer can be checked against the component's own.
    struct Row
    {
        const char *name;
        QString (TOyGenelCmp::*folder)() const;
    } rows[] = {
        {"ProgramDizini", &TOyGenelCmp::ProgramDizini},   {"DataDizini", &TOyGenelCmp::DataDizini},
        {"WindowsTempDizini", &TOyGenelCmp::WindowsTempDizini}, {"TempDizini", &TOyGenelCmp::TempDizini},
        {"TempFileDizini", &TOyGenelCmp::TempFileDizini}, {"IniDizini", &TOyGenelCmp::IniDizini},
        {"UtilsDizini", &TOyGenelCmp::UtilsDizini},       {"FormAyarDizini", &TOyGenelCmp::FormAyarDizini},
        {"KisayolDizini", &TOyGenelCmp::KisayolDizini},   {"RaporDizini", &TOyGenelCmp::RaporDizini},
        {"GridDizini", &TOyGenelCmp::GridDizini},         {"RaporIniDizini", &TOyGenelCmp::RaporIniDizini},
        {"DefDizaynDizini", &TOyGenelCmp::DefDizaynDizini},
    };
    // A second script, separate from the fixture's, bound to the same general component.
    testsupport::RoutineScript folders(genel.get());
    QString text;
    // Builds one function per row, T_<name>, that returns the bare routine call. For example,
    // T_DataDizini returns DataDizini.
    for (const Row &r : rows)
        text += QStringLiteral("function T_%1: string; begin Result := %1; end;\n").arg(QLatin1String(r.name));
    ASSERT_TRUE(folders.Compile(text));
    for (const Row &r : rows) {
        const QString expected = (genel.get()->*r.folder)();
        // Every folder must end in '/', so callers can append a file name directly.
        EXPECT_TRUE(expected.endsWith(u'/')) << r.name;
        EXPECT_EQ(folders.Call(("T_" + std::string(r.name)).c_str()).toString(), expected) << r.name;
    }
}

TEST(FileRoutinesWithoutGeneral, FolderFunctionIsAScriptErrorWithoutAGeneralComponent)
{
    // No general component is given, so the folder routine has nothing to answer from.
    testsupport::RoutineScript script(nullptr);
    ASSERT_TRUE(script.Compile(QStringLiteral("function F: string; begin Result := ProgramDizini; end;")));
    EXPECT_THROW(script.Call("F"), pas::ScriptException);
}

// ---- saving texts ---------------------------------------------------------------------------

TEST_F(FileRoutines, StringSaveToFileUtf8WritesBomAndCrLfLines)
{
    // Each text and the exact bytes the file must hold: the UTF-8 mark, then every line ended with
    // CR LF, including the last.
    struct Row
    {
        const char *what;
        QString text;
        QByteArray bytes;
    } rows[] = {
        {"CR LF lines", QStringLiteral("a\r\nb"), "\xEF\xBB\xBF" "a\r\nb\r\n"},
        {"LF lines with a final break", QStringLiteral("a\nb\n"), "\xEF\xBB\xBF" "a\r\nb\r\n"},
        {"a lone CR", QStringLiteral("x\ry"), "\xEF\xBB\xBF" "x\r\ny\r\n"},
        {"an empty line kept", QStringLiteral("a\n\nb"), "\xEF\xBB\xBF" "a\r\n\r\nb\r\n"},
        {"empty text: the mark only", QString(), "\xEF\xBB\xBF"},
        {"Turkish letters in UTF-8", QStringLiteral("ğüşİ"), "\xEF\xBB\xBF\xC4\x9F\xC3\xBC\xC5\x9F\xC4\xB0\r\n"},
    };
    for (const Row &r : rows) {
        // The same file is used for every row, so each save must replace what the previous row
        // wrote.
        const QString file = Path(QStringLiteral("u.txt"));
        Call("SaveUtf8", {r.text, file});
        EXPECT_EQ(ReadFileBytes(file), r.bytes) << r.what;
    }
}

TEST_F(FileRoutines, StringSaveToFileWritesWhatTheGeneralComponentWrites)
{
    const QString text = QStringLiteral("Satır 1\nçğ\r\nson");
    Call("Save", {text, Path(QStringLiteral("script.txt"))});
    // The check is against the component's own static writer rather than fixed bytes.
    TOyGenelCmp::StringSaveToFile(text, Path(QStringLiteral("direct.txt")));
    // Without this check, two empty files would also compare equal.
    EXPECT_FALSE(ReadFileBytes(Path(QStringLiteral("direct.txt"))).isEmpty());
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("script.txt"))), ReadFileBytes(Path(QStringLiteral("direct.txt"))));
}

TEST_F(FileRoutines, SavingIntoAMissingFolderIsAScriptError)
{
    const QString file = Path(QStringLiteral("missing/u.txt"));
    EXPECT_THROW(Call("SaveUtf8", {QStringLiteral("x"), file}), pas::ScriptException);
    EXPECT_THROW(Call("Save", {QStringLiteral("x"), file}), pas::ScriptException);
    // Neither routine creates the missing folder, so the file never appears.
    EXPECT_FALSE(QFileInfo::exists(file));
}

// ---- copying, moving and deleting folders --------------------------------------------------------

TEST_F(FileRoutines, CopyDirectoryCopiesTheTreeReplacingFilesAndKeepingLinksAsLinks)
{
    // Covers the cases that matter: a file dst already has (a.txt), a deep path, a hidden name,
    // and a relative link that leads out of the tree. dst also holds keep.txt, which src does not
    // have.
    ASSERT_TRUE(Write(QStringLiteral("src/a.txt"), "new a"));
    ASSERT_TRUE(Write(QStringLiteral("src/sub/deep/b.txt"), "b"));
    ASSERT_TRUE(Write(QStringLiteral("src/.hidden"), "h"));
    ASSERT_TRUE(Write(QStringLiteral("outside/secret.txt"), "s"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../outside"), Path(QStringLiteral("src/out"))));
    ASSERT_TRUE(Write(QStringLiteral("dst/a.txt"), "old a"));
    ASSERT_TRUE(Write(QStringLiteral("dst/keep.txt"), "k"));

    EXPECT_TRUE(Call("Copy", {Path(QStringLiteral("src")), Path(QStringLiteral("dst"))}).toBool());
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("dst/a.txt"))), "new a");
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("dst/sub/deep/b.txt"))), "b");
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("dst/.hidden"))), "h");
    // Files only in the target are kept: the copy merges into dst.
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("dst/keep.txt"))), "k");
    const QFileInfo link(Path(QStringLiteral("dst/out")));
    EXPECT_TRUE(link.isSymLink());
    // The copy is still a link, not a copy of the folder it leads to. Its target, ../outside,
    // resolves from dst to the same outside folder.
    EXPECT_EQ(QFile::symLinkTarget(link.filePath()), Path(QStringLiteral("outside")));
    // The source is not changed by the copy.
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("src/a.txt"))), "new a");
}

TEST_F(FileRoutines, CopyDirectoryIntoANewFolderCreatesIt)
{
    ASSERT_TRUE(Write(QStringLiteral("src/a.txt"), "a"));
    // Both missing levels above dst are created.
    EXPECT_TRUE(Call("Copy", {Path(QStringLiteral("src")), Path(QStringLiteral("new/level/dst"))}).toBool());
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("new/level/dst/a.txt"))), "a");
}

TEST_F(FileRoutines, CopyDirectoryAnswersFalse)
{
    ASSERT_TRUE(Write(QStringLiteral("src/a.txt"), "a"));
    ASSERT_TRUE(Write(QStringLiteral("src/z.txt"), "z"));
    // Each row gives a source and target that the copy must refuse, and the paths that must not
    // exist afterwards.
    struct Row
    {
        const char *what;
        QString source, target;
        QStringList mustNotExist;
    } rows[] = {
        {"a target inside the source", Path(QStringLiteral("src")), Path(QStringLiteral("src/inner")), {Path(QStringLiteral("src/inner"))}},
        {"the source itself", Path(QStringLiteral("src")), Path(QStringLiteral("src/../src")), {}},
        {"a missing source", Path(QStringLiteral("nothing")), Path(QStringLiteral("t1")), {Path(QStringLiteral("t1"))}},
        {"an empty source", QString(), Path(QStringLiteral("t2")), {Path(QStringLiteral("t2"))}},
        {"a file as source", Path(QStringLiteral("src/a.txt")), Path(QStringLiteral("t3")), {Path(QStringLiteral("t3"))}},
    };
    for (const Row &r : rows) {
        EXPECT_FALSE(Call("Copy", {r.source, r.target}).toBool()) << r.what;
        for (const QString &p : r.mustNotExist)
            EXPECT_FALSE(QFileInfo::exists(p)) << r.what << ": " << str(p);
    }
    // None of the refused copies left anything in src, including the inner folder from the first
    // row.
    EXPECT_EQ(testsupport::FolderEntries(Path(QStringLiteral("src"))), QStringList({"a.txt", "z.txt"}));
}

TEST_F(FileRoutines, CopyDirectoryAnswersFalseWhenOneEntryFailsButCopiesTheRest)
{
    ASSERT_TRUE(Write(QStringLiteral("src/a.txt"), "a"));
    ASSERT_TRUE(Write(QStringLiteral("src/z.txt"), "z"));
    // a folder where the source has a file: never replaced
    ASSERT_TRUE(Write(QStringLiteral("dst/a.txt/inner.txt"), "i"));
    EXPECT_FALSE(Call("Copy", {Path(QStringLiteral("src")), Path(QStringLiteral("dst"))}).toBool());
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("dst/z.txt"))), "z");
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("dst/a.txt/inner.txt"))), "i");
}

TEST_F(FileRoutines, MoveDirectoryRenamesTheTree)
{
    ASSERT_TRUE(Write(QStringLiteral("src/sub/b.txt"), "b"));
    // The target's parent folder "moved" does not exist yet; the move still succeeds.
    EXPECT_TRUE(Call("Move", {Path(QStringLiteral("src")), Path(QStringLiteral("moved/here"))}).toBool());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("src"))));
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("moved/here/sub/b.txt"))), "b");
}

TEST_F(FileRoutines, MoveDirectoryOntoAnExistingFolderMergesThenRemovesTheSource)
{
    ASSERT_TRUE(Write(QStringLiteral("src/a.txt"), "new"));
    ASSERT_TRUE(Write(QStringLiteral("dst/a.txt"), "old"));
    ASSERT_TRUE(Write(QStringLiteral("dst/other.txt"), "o"));
    // When the target exists, the source is merged into it: a.txt is replaced and other.txt is
    // kept. The source is removed only after that.
    EXPECT_TRUE(Call("Move", {Path(QStringLiteral("src")), Path(QStringLiteral("dst"))}).toBool());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("src"))));
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("dst/a.txt"))), "new");
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("dst/other.txt"))), "o");
}

TEST_F(FileRoutines, MoveDirectoryKeepsTheSourceWhenTheCopyIsIncomplete)
{
    ASSERT_TRUE(Write(QStringLiteral("src/a.txt"), "a"));
    ASSERT_TRUE(Write(QStringLiteral("src/z.txt"), "z"));
    // The same conflict as in the copy test above. Since not every entry was copied, the source
    // must stay complete.
    ASSERT_TRUE(Write(QStringLiteral("dst/a.txt/inner.txt"), "i"));
    EXPECT_FALSE(Call("Move", {Path(QStringLiteral("src")), Path(QStringLiteral("dst"))}).toBool());
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("src/a.txt"))), "a");
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("src/z.txt"))), "z");
}

TEST_F(FileRoutines, MoveDirectoryRefusesATargetInsideTheSource)
{
    ASSERT_TRUE(Write(QStringLiteral("src/a.txt"), "a"));
    // Moving into its own subfolder is refused and leaves the source as it was.
    EXPECT_FALSE(Call("Move", {Path(QStringLiteral("src")), Path(QStringLiteral("src/inner"))}).toBool());
    EXPECT_EQ(testsupport::FolderEntries(Path(QStringLiteral("src"))), QStringList({"a.txt"}));
}

TEST_F(FileRoutines, DeleteDirectoryRemovesLinksWithoutFollowingThem)
{
    ASSERT_TRUE(Write(QStringLiteral("tree/sub/a.txt"), "a"));
    ASSERT_TRUE(Write(QStringLiteral("outside/keep.txt"), "k"));
    // One link inside the tree and one link on its own, both leading to the outside folder.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("outside")), Path(QStringLiteral("tree/sub/link"))));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("outside")), Path(QStringLiteral("linkToOutside"))));

    // The tree is removed, link included, while outside/keep.txt stays; this is checked below.
    EXPECT_TRUE(Call("Del", {Path(QStringLiteral("tree")), false}).toBool());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("tree"))));
    // a link given as the folder goes itself; what it leads to stays
    EXPECT_TRUE(Call("Del", {Path(QStringLiteral("linkToOutside")), false}).toBool());
    // The link is gone. isSymLink is used because QFileInfo::exists would follow the link.
    EXPECT_FALSE(QFileInfo(Path(QStringLiteral("linkToOutside"))).isSymLink());
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("outside/keep.txt"))), "k");
}

TEST_F(FileRoutines, DeleteDirectoryRefusesEmptyPathsHomeAndFiles)
{
    // The home folder is a temporary one here, so that a fault cannot cost the real one.
    const QByteArray oldHome = qgetenv("HOME");
    // The home folder and a file are made inside the temporary folder, before HOME is pointed at
    // that home folder.
    const QString home = Path(QStringLiteral("home"));
    ASSERT_TRUE(Write(QStringLiteral("home/.profile"), "p"));
    ASSERT_TRUE(Write(QStringLiteral("file.txt"), "f"));
    qputenv("HOME", QFile::encodeName(home));
    const QString oldCurrent = QDir::currentPath();
    // "." then means the home folder, which is the case in the sixth row.
    QDir::setCurrent(home);
    struct Row
    {
        const char *what;
        QString path;
    } rows[] = {
        {"an empty path", QString()},
        {"blanks", QStringLiteral("   ")},
        {"the home folder", home},
        {"the home folder with a trailing slash", home + u'/'},
        {"the home folder through ..", home + QStringLiteral("/sub/..")},
        {"the current folder when it is home", QStringLiteral(".")},
        {"a file", Path(QStringLiteral("file.txt"))},
        {"a missing folder", Path(QStringLiteral("missing"))},
    };
    // Each path must be refused both for direct deletion and for deletion to the recycle bin.
    for (const Row &r : rows) {
        EXPECT_FALSE(Call("Del", {r.path, false}).toBool()) << r.what;
        EXPECT_FALSE(Call("Del", {r.path, true}).toBool()) << r.what;
    }
    // Restored before the checks below, so later tests see the real current folder and HOME again.
    QDir::setCurrent(oldCurrent);
    qputenv("HOME", oldHome);
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("home/.profile"))), "p");
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("file.txt"))), "f");
}

TEST_F(FileRoutines, DeleteDirectoryToTheRecycleBinKeepsTheTreeInTheTrash)
{
    // XDG_DATA_HOME is pointed into the temporary folder, so the home trash lands in data/Trash
    // under `dir` rather than in the real user's trash.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("data"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(Path(QStringLiteral("data"))));
    ASSERT_TRUE(Write(QStringLiteral("bin-me/sub/a.txt"), "a"));
    const bool deleted = Call("Del", {Path(QStringLiteral("bin-me")), true}).toBool();
    // Restored before the ASSERT, so a failed deletion cannot leave the variable changed.
    qputenv("XDG_DATA_HOME", oldData);
    ASSERT_TRUE(deleted);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("bin-me"))));
    // The trash of the home's volume, or the one at the top of the folder's volume.
    const QString top = QStorageInfo(dir.path()).rootPath();
    // The freedesktop trash places: the home trash under XDG_DATA_HOME, then the per-user trash
    // folders at the top of the volume that holds `dir`.
    const QStringList trashes = {Path(QStringLiteral("data/Trash/files")),
                                 top + QStringLiteral("/.Trash-%1/files").arg(::getuid()),
                                 top + QStringLiteral("/.Trash/%1/files").arg(::getuid())};
    QString found;
    for (const QString &t : trashes)
        for (const QString &name : QDir(t).entryList({QStringLiteral("bin-me*")}, QDir::Dirs))
            if (ReadFileBytes(t + u'/' + name + QStringLiteral("/sub/a.txt")) == "a")
                found = t + u'/' + name;
    EXPECT_FALSE(found.isEmpty());
    // A copy found outside the temporary folder is removed here, because removing the temporary
    // folder would not reach it.
    if (!found.isEmpty() && !found.startsWith(dir.path()))
        QDir(found).removeRecursively();
}

// ---- paths and files --------------------------------------------------------------------------

TEST_F(FileRoutines, PathDepths)
{
    // Each path with its expected depth, and the head expected for a given number of segments to
    // take.
    struct Row
    {
        const char *path;
        int depth;          // PathGetDepth
        int take;
        const char *head;   // PathExtractPathDepth(path, take)
    } rows[] = {
        {"/home/user/docs/", 3, 2, "/home/user"},
        {"/home/user/docs/a.txt", 4, 4, "/home/user/docs/a.txt"},
        {"relative/dir", 2, 1, "relative"},
        {"a//b", 2, 2, "a/b"},
        {"/usr", 1, 5, "/usr"},
        {"/usr/lib", 2, 0, ""},
        {"/usr/lib", 2, -1, ""},
        {"/", 0, 1, ""},
        {"", 0, 1, ""},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(Call("Depth", {QString::fromUtf8(r.path)}).toInt(), r.depth) << r.path;
        EXPECT_EQ(Call("Head", {QString::fromUtf8(r.path), r.take}).toString(), QString::fromUtf8(r.head))
            << r.path << " " << r.take;
    }
}

TEST_F(FileRoutines, FileCopyCases)
{
    // Each row copies src.txt to one target with the given replace flag. The last field is the
    // content the target must hold afterwards; empty means nothing readable.
    struct Row
    {
        const char *what;
        QString target;
        bool replace;
        bool result;
        QByteArray targetAfter;
    } rows[] = {
        {"a new file", QStringLiteral("new.txt"), false, true, "source"},
        {"an existing file kept without replace", QStringLiteral("old.txt"), false, false, "old"},
        {"an existing file replaced", QStringLiteral("old2.txt"), true, true, "source"},
        {"the source onto itself", QStringLiteral("src.txt"), true, false, "source"},
        {"the source onto itself through another name", QStringLiteral("./sub/../src.txt"), true, false, "source"},
        {"a folder as target", QStringLiteral("folder"), true, false, {}},
        {"a missing folder of the target", QStringLiteral("none/t.txt"), true, false, {}},
    };
    ASSERT_TRUE(Write(QStringLiteral("src.txt"), "source"));
    ASSERT_TRUE(Write(QStringLiteral("old.txt"), "old"));
    ASSERT_TRUE(Write(QStringLiteral("old2.txt"), "old"));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("folder"))));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("sub"))));
    // The rows run in order against the same folder. They do not depend on each other, because
    // each row uses its own target name.
    for (const Row &r : rows) {
        EXPECT_EQ(Call("CopyFile", {Path(QStringLiteral("src.txt")), Path(r.target), r.replace}).toBool(), r.result) << r.what;
        EXPECT_EQ(ReadFileBytes(Path(r.target)), r.targetAfter) << r.what;
        EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("src.txt"))), "source") << r.what;
    }
    EXPECT_FALSE(Call("CopyFile", {Path(QStringLiteral("missing.txt")), Path(QStringLiteral("t.txt")), true}).toBool());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("t.txt"))));
    // no half copies are left beside the targets
    EXPECT_EQ(testsupport::FolderEntries(dir.path()),
              QStringList({"folder", "new.txt", "old.txt", "old2.txt", "src.txt", "sub"}));
}

TEST_F(FileRoutines, FileCopyReplacesALinkItselfNotTheFileItLeadsTo)
{
    ASSERT_TRUE(Write(QStringLiteral("src.txt"), "source"));
    ASSERT_TRUE(Write(QStringLiteral("elsewhere.txt"), "elsewhere"));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("elsewhere.txt")), Path(QStringLiteral("link.txt"))));
    // The target is a link. With replace set, the copy must replace the link itself.
    EXPECT_TRUE(Call("CopyFile", {Path(QStringLiteral("src.txt")), Path(QStringLiteral("link.txt")), true}).toBool());
    EXPECT_FALSE(QFileInfo(Path(QStringLiteral("link.txt"))).isSymLink());
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("link.txt"))), "source");
    // The file the link led to keeps its own content.
    EXPECT_EQ(ReadFileBytes(Path(QStringLiteral("elsewhere.txt"))), "elsewhere");
}

// ---- programs ---------------------------------------------------------------------------------

TEST_F(FileRoutines, ShellExecStartsWithoutWaiting)
{
    const QString sh = QStringLiteral("/bin/sh");
    struct Row
    {
        const char *proc;
        const char *file;
    } rows[] = {{"Run2", "started2.txt"}, {"Run", "started.txt"}};
    for (const Row &r : rows) {
        const QString file = Path(QString::fromLatin1(r.file));
        // The shell writes "ok" to the file. The path is in single quotes inside the double-quoted
        // -c argument.
        const QString params = QStringLiteral("-c \"printf ok > '%1'\"").arg(file);
        // Run2 takes a third argument, the show mode; Run takes only the file and the parameters.
        const QVariantList args = std::string(r.proc) == "Run2" ? QVariantList{sh, params, 0} : QVariantList{sh, params};
        EXPECT_TRUE(Call(r.proc, args).toBool()) << r.proc;
        // The routine returns without waiting for the program, so the test polls for up to 10
        // seconds until the file holds "ok".
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFileBytes(file) == "ok"; }, 10000)) << r.proc;
    }
    // A program that does not exist, or an empty file name, gives false.
    EXPECT_FALSE(Call("Run2", {Path(QStringLiteral("no-such-program")), QString(), 1}).toBool());
    EXPECT_FALSE(Call("Run", {QString(), QString()}).toBool());
}

TEST_F(FileRoutines, ShellExecAndWaitReturnsOnceTheProgramHasEnded)
{
    const QString file = Path(QStringLiteral("done.txt"));
    // A program that fails is still one that started.
    EXPECT_TRUE(Call("RunWait", {QStringLiteral("/bin/sh"), QStringLiteral("-c \"printf done > '%1'; exit 3\"").arg(file)}).toBool());
    EXPECT_EQ(ReadFileBytes(file), "done");
    EXPECT_TRUE(Call("RunWait2", {QStringLiteral("/bin/sh"), QStringLiteral("-c \"printf two > '%1'\"").arg(file), 0}).toBool());
    // The file holds "two", so RunWait2 also returned only after the shell had written it.
    EXPECT_EQ(ReadFileBytes(file), "two");
    EXPECT_FALSE(Call("RunWait", {Path(QStringLiteral("no-such-program")), QString()}).toBool());
    EXPECT_FALSE(Call("RunWait2", {QString(), QString(), 1}).toBool());
}

TEST_F(FileRoutines, ShellExecAndWaitKeepsTheEventLoopRunning)
{
    // The child ends only after the parent's timer has written the go file.
    const QString go = Path(QStringLiteral("go")), seen = Path(QStringLiteral("seen"));
    // A 0 ms timer fires only while the event loop processes events. The go file therefore appears
    // only if the waiting routine keeps the event loop running.
    QTimer::singleShot(0, [&] { WriteFileBytes(go, "go"); });
    // The child checks every 0.01 s, at most 1000 times (about 10 s), for the go file. It writes
    // "yes" only if the file appeared, so "yes" proves the timer ran during the wait.
    const QString params =
        QStringLiteral("-c \"i=0; while [ ! -f '%1' ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done; "
                       "[ -f '%1' ] && printf yes > '%2'\"")
            .arg(go, seen);
    EXPECT_TRUE(Call("RunWait", {QStringLiteral("/bin/sh"), params}).toBool());
    EXPECT_EQ(ReadFileBytes(seen), "yes");
}

// Receives the URLs that QDesktopServices hands to the handler registered for a scheme, in the
// order they arrive. Q_INVOKABLE lets setUrlHandler call `open` by name.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void open(const QUrl &url) { opened.append(url); }
    QList<QUrl> opened;
};

TEST_F(FileRoutines, WebToAndMailToHandTheAddressToTheDesktop)
{
    UrlRecorder recorder;
    // The https and mailto handlers are taken over so that no real browser or mail program starts
    // during the test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder, "open");
    Call("Web", {QStringLiteral("https://example.org/x?y=1")});
    Call("Mail", {QStringLiteral("info@example.org")});
    // The handlers are removed before the check, so a failed check cannot leave them installed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    // The bare address given to MailTo must arrive as a mailto: URL.
    EXPECT_EQ(recorder.opened, QList<QUrl>({QUrl(QStringLiteral("https://example.org/x?y=1")),
                                            QUrl(QStringLiteral("mailto:info@example.org"))}));
}

TEST_F(FileRoutines, GetMachineIsTheGeneralComponentsAnswer)
{
    // The value must not be empty, so that an empty answer from both sides cannot pass the
    // comparison below.
    EXPECT_FALSE(genel->GetMachine().isEmpty());
    EXPECT_EQ(Call("Machine").toString(), genel->GetMachine());
}

} // namespace

#include "OyPsFileRoutinesTest.moc"
