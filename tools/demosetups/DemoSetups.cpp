/*
 * Builds demo setup packages. SetupScript writes a POSIX shell script that logs its arguments and
 * then does one of three things: it installs a small Windows executable, it writes an entry to a
 * registry store, or, for the installer's own code, it only prints a line. WritePlainPackage
 * stores that script as an executable file. WriteZipPackage wraps it as "setup.exe" in a zip made
 * by WriteZip, and RecordedArguments reads back the argument log a script left. MakeDemoFolder
 * ties these together from the two fixed offer lists, writing a "cp" folder with plain packages
 * and setupfiles.json and a "web" folder with zip packages and versions.json.
 */
#include "DemoSetups.h"

#include "CompactJson.h"
#include "HelperOyUtils.h"
#include "OyAppInfo.h"
#include "PeFixture.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace DemoSetups {

namespace {

// A text as one shell word in single quotes.
QByteArray shellQuoted(const QString &text)
{
    // Each single quote becomes '\'' (close, escaped quote, reopen), so "it's" turns into
    // 'it'\''s'; every other byte stays literal inside the surrounding single quotes.
    QByteArray bytes = text.toUtf8();
    bytes.replace('\'', "'\\''");
    return '\'' + bytes + '\'';
}

// The product's executable: a Windows program whose version resource names the version.
QByteArray productExecutable(const QString &name, const QString &version)
{
    // The fixture gets one string table whose two version entries both carry version, so the
    // executable a setup installs reports the setup's version.
    PeFixture::Options options;
    options.tables = {PeFixture::StringTable{QStringLiteral("040904B0"),
                                             {{QStringLiteral("ProductVersion"), version},
                                              {QStringLiteral("FileVersion"), version},
                                              {QStringLiteral("ProductName"), QStringLiteral("Nuvato ") + name}}}};
    return PeFixture::build(options).bytes;
}

bool writeBytes(const QString &fileName, const QByteArray &bytes, QString *error)
{
    // Parent folders are created first; a failing mkpath shows up as the open failure below.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    // A short write counts as a failure, just like a failed open; the error text then comes from
    // the file's last error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

struct ZipDiscard
{
    // Deleter for the archive handle: an archive still owned on an early return is discarded
    // without being written.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

} // namespace

QString SetupBaseName(const QString &code)
{
    return code.toLower() + QStringLiteral("setup");
}

QByteArray SetupScript(const QString &code, const QString &version, const SetupOptions &options)
{
    // The product's own names, from a record of the product table kept out of the
    // process-wide list.
    const TAppInfo product(code, 9);
    // A code the product table does not know yields an empty _Code(), and name and folder then
    // fall back to the upper-case code; exe is non-empty only when _ExeName() is.
    const bool known = !product._Code().isEmpty();
    const QString upperCode = code.toUpper();
    const QString name = known ? product._NameOrg() : upperCode;
    const QString folder = known ? product._FolderName() : upperCode;
    QString exe = product._ExeName();
    if (!exe.isEmpty())
        exe += QStringLiteral(".exe");
    // The "QAL" code takes the installer branch below even when it has an executable name, and exe
    // is then written into the script as empty.
    const bool isInstaller = upperCode == QLatin1String("QAL");

    QByteArray script;
    script += "#!/bin/sh\n";
    script += "# Demo setup of Nuvato " + name.toUtf8() + ' ' + version.toUtf8() + ".\n";
    script += "set -eu\n";
    script += "code=" + shellQuoted(upperCode) + " folder=" + shellQuoted(folder) + " exe="
              + shellQuoted(isInstaller ? QString() : exe) + '\n';
    script += "name=" + shellQuoted(name) + " version=" + shellQuoted(version) + '\n';
    script += "dir=" + shellQuoted(options.defaultDir) + '\n';
    // In the shell part, a /DIR= argument overrides the default folder (the last one wins), and
    // one trailing slash is dropped. The arguments go to a .part file that is then renamed into
    // place, so a reader never sees a half-written log. The log folder is NUVATO_DEMO_SETUP_LOG,
    // else dir/SetupLogs, else nothing is logged.
    script += R"(for arg in "$@"; do
  case $arg in
    /DIR=*) dir=${arg#/DIR=} ;;
  esac
done
dir=${dir%/}
log=${NUVATO_DEMO_SETUP_LOG:-}
if [ -z "$log" ] && [ -n "$dir" ]; then log=$dir/SetupLogs; fi
if [ -n "$log" ]; then
  mkdir -p "$log"
  : > "$log/$code.args.part"
  for arg in "$@"; do printf '%s\n' "$arg" >> "$log/$code.args.part"; done
  mv -f "$log/$code.args.part" "$log/$code.args"
fi
case $dir in
  ?:\\*) echo "setup: /DIR=$dir is a Windows folder; this setup installs into a folder of this computer" >&2; exit 2 ;;
esac
)";
    // Exactly one ending follows: the installer's code only prints a line, a product with an
    // executable unpacks it from a here-document, and any other product writes DisplayVersion
    // under the registry store when NUVATO_REGISTRY is set.
    if (isInstaller) {
        script += "echo \"Nuvato $name $version: the installer replaces itself here\"\nexit 0\n";
    } else if (!exe.isEmpty()) {
        script += R"(if [ -z "$dir" ]; then echo "setup: no /DIR= given" >&2; exit 2; fi
mkdir -p "$dir/$folder"
base64 -d > "$dir/$folder/$exe.part" <<'PRODUCT'
)";
        // The quoted PRODUCT delimiter keeps the shell from expanding the base64 text; CR LF pairs
        // become LF so each encoded line ends plainly for base64 -d.
        script += TUtils::EncodeBase64(productExecutable(name, version)).toLatin1().replace("\r\n", "\n");
        script += R"(
PRODUCT
mv -f "$dir/$folder/$exe.part" "$dir/$folder/$exe"
echo "Nuvato $name $version installed into $dir/$folder"
exit 0
)";
    } else {
        script += R"(if [ -n "${NUVATO_REGISTRY:-}" ]; then
  key="$NUVATO_REGISTRY/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/VELMORAN Nuvato $name 9_is1"
  mkdir -p "$key"
  printf '%s' "$version" > "$key/DisplayVersion.value"
fi
echo "Nuvato $name $version registered"
exit 0
)";
    }
    // Comment lines after the end make a package as large as asked; their numbers make
    // every line differ, so that a wrongly joined download shows.
    for (qint64 line = 0; script.size() < options.paddingBytes; ++line) {
        QByteArray text = "# " + QByteArray::number(line) + ' ';
        text += QByteArray(qMax<qint64>(0, 120 - text.size()), char('a' + line % 26));
        script += text + '\n';
    }
    return script;
}

bool WriteZip(const QString &fileName, const ZipEntries &entries, QString *error)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    int code = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        if (error)
            *error = QStringLiteral("cannot create %1 (libzip error %2)").arg(fileName).arg(code);
        return false;
    }
    for (const auto &[name, bytes] : entries) {
        // libzip reads the buffers when the archive is closed: keep copies until then.
        void *copy = malloc(size_t(qMax<qsizetype>(1, bytes.size())));
        memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t *source = zip_source_buffer(archive.get(), copy, zip_uint64_t(bytes.size()), 1);
        if (!source || zip_file_add(archive.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // When the source exists it owns copy and frees it, so only a failed source leaves
            // copy to be freed here; the archive itself is discarded by its deleter on this
            // return.
            if (source)
                zip_source_free(source);
            else
                free(copy);
            if (error)
                *error = QStringLiteral("cannot add %1 to %2").arg(name, fileName);
            return false;
        }
    }
    // The archive is written here; on failure it stays owned and is discarded by ZipDiscard after
    // zip_strerror has read its error.
    if (zip_close(archive.get()) != 0) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(fileName, QString::fromUtf8(zip_strerror(archive.get())));
        return false;
    }
    // A successful zip_close has already freed the handle, so ownership is dropped to keep the
    // deleter from touching it.
    archive.release();
    return true;
}

bool WritePlainPackage(const QString &fileName, const QString &code, const QString &version,
                       const SetupOptions &options, QString *error)
{
    if (!writeBytes(fileName, SetupScript(code, version, options), error))
        return false;
    // Execute bits for owner, group and others are added to whatever permissions the new file got;
    // a failure of this step is not reported.
    QFile::setPermissions(fileName, QFile::permissions(fileName) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return true;
}

bool WriteZipPackage(const QString &fileName, const QString &code, const QString &version,
                     const SetupOptions &options, QString *error)
{
    return WriteZip(fileName,
                    {{QStringLiteral("setup.exe"), SetupScript(code, version, options)},
                     {QStringLiteral("setup.exe.config"), "<configuration/>\n"},
                     {QStringLiteral("readme.txt"), "Nuvato demo package " + version.toUtf8() + "\n"}},
                    error);
}

std::optional<QStringList> RecordedArguments(const QString &logFolder, const QString &code)
{
    QFile file(QDir(logFolder).filePath(code.toUpper() + QStringLiteral(".args")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A trailing newline leaves one empty last element, which is removed here: "a\nb\n" gives
    // ["a","b"], and an empty file gives an empty list rather than none.
    QStringList arguments = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!arguments.isEmpty() && arguments.last().isEmpty())
        arguments.removeLast();
    return arguments;
}

const QList<Offer> &ControlPanelOffers()
{
    // Not in code order: the installer's rows follow the server's list.
    static const QList<Offer> offers = {
        {"QCR", "26.03.01"}, {"QJK", "26.02.03"}, {"QST", "26.02.02"}, {"QBE", "26.02.01"}, {"QLM", "26.04.01"},
    };
    return offers;
}

const QList<Offer> &WebServiceOffers()
{
    static const QList<Offer> offers = {
        {"QAL", "26.02.01"}, {"QBE", "26.02.01"}, {"QCR", "26.03.01"}, {"QDM", "26.02.05"},
        {"QJK", "26.02.03"}, {"QRS", "26.02.04"}, {"QLM", "26.04.01"},
    };
    return offers;
}

bool MakeDemoFolder(const QString &folder, const QString &webPackagesUrl, const QString &defaultDir,
                    QString *error)
{
    SetupOptions options;
    options.defaultDir = defaultDir;

    const QString cp = QDir(folder).filePath(QStringLiteral("cp"));
    CompactJson::Json setupFiles = CompactJson::Json::object();
    // The first failing package stops the run, and the files written before it stay.
    for (const Offer &offer : ControlPanelOffers()) {
        const QString code = QString::fromLatin1(offer.code);
        const QString base = SetupBaseName(code);
        if (!WritePlainPackage(QDir(cp).filePath(base + QStringLiteral(".exe")), code,
                               QString::fromLatin1(offer.version), options, error))
            return false;
        // setupfiles.json maps each base name to its version, for example "qcrsetup" to
        // "26.03.01".
        setupFiles[base.toStdString()] = offer.version;
    }
    if (!writeBytes(QDir(cp).filePath(QStringLiteral("setupfiles.json")),
                    QByteArray::fromStdString(CompactJson::Write(setupFiles)), error))
        return false;

    const QString web = QDir(folder).filePath(QStringLiteral("web"));
    CompactJson::Json versions = CompactJson::Json::array();
    for (const Offer &offer : WebServiceOffers()) {
        const QString code = QString::fromLatin1(offer.code);
        // Web packages share the base name with the cp ones but end in ".zip"; each versions.json
        // row points at webPackagesUrl + "/" + that name, for example ".../qcrsetup.zip".
        const QString package = SetupBaseName(code) + QStringLiteral(".zip");
        if (!WriteZipPackage(QDir(web).filePath(package), code, QString::fromLatin1(offer.version), options, error))
            return false;
        CompactJson::Json row = CompactJson::Json::object();
        row["PROG_KODU"] = offer.code;
        row["VERSIYON"] = offer.version;
        row["DOWNLOAD_URL"] = (webPackagesUrl + QLatin1Char('/') + package).toStdString();
        versions.push_back(std::move(row));
    }
    return writeBytes(QDir(web).filePath(QStringLiteral("versions.json")),
                      QByteArray::fromStdString(CompactJson::Write(versions)), error);
}

} // namespace DemoSetups
