#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

/// Demo setup programs of the family's products, for trying the installer and for its
/// tests. A demo setup is a POSIX shell script, run the way the installer runs a setup:
///
///   qcrsetup.exe /RUN=false [/NOCANCEL /SILENT] [/MERGETASKS=!fbserver] /DIR=<family folder>
///
/// It records its arguments, one a line, in "<code>.args" in the folder named by the
/// environment variable NUVATO_DEMO_SETUP_LOG, else in "<family folder>/SetupLogs/";
/// then it writes the product's executable (a small Windows program whose version
/// resource carries the setup's version, carried inside the script) into
/// "<family folder>/<install folder>/", or, for the product without an executable,
/// records its uninstall entry with "DisplayVersion" in the registry store
/// ($NUVATO_REGISTRY, which the installer sets for every setup it starts). The
/// installer's own setup installs nothing: it would have to replace the running program.
/// A /DIR= that names a Windows drive ("C:\...") is refused with exit code 2.
namespace DemoSetups {

/// What a setup is made with.
struct SetupOptions
{
    /// The family folder used when no /DIR= is given; none: such a run installs nothing.
    QString defaultDir;
    /// Bytes of comment lines added after the script's end, for packages that take a
    /// while to download.
    qint64 paddingBytes = 0;
};

/// The setup package's name without extension: the product code in lower case and
/// "setup" ("qcrsetup").
QString SetupBaseName(const QString &code);

/// The setup program of product code (a code of the product table) at version.
QByteArray SetupScript(const QString &code, const QString &version, const SetupOptions &options = {});

/// Entries of a zip archive: name and content, in order.
using ZipEntries = QList<std::pair<QString, QByteArray>>;

/// Writes a zip archive holding entries (deflated); false with *error when it cannot.
bool WriteZip(const QString &fileName, const ZipEntries &entries, QString *error = nullptr);

/// Writes the setup program itself as a plain package (made executable).
bool WritePlainPackage(const QString &fileName, const QString &code, const QString &version,
                       const SetupOptions &options = {}, QString *error = nullptr);

/// Writes a zip package: "setup.exe", the setup program, beside "setup.exe.config" and
/// "readme.txt", which are never taken for the setup.
bool WriteZipPackage(const QString &fileName, const QString &code, const QString &version,
                     const SetupOptions &options = {}, QString *error = nullptr);

/// The arguments the setup of code recorded in logFolder; none when it has not run.
std::optional<QStringList> RecordedArguments(const QString &logFolder, const QString &code);

/// A product a demo server offers.
struct Offer
{
    const char *code;
    const char *version;
};

/// What the demo control-panel server offers, in its list's order.
const QList<Offer> &ControlPanelOffers();
/// What the demo web service offers.
const QList<Offer> &WebServiceOffers();

/// Fills the demo servers' folders below folder:
/// - "cp/": the control-panel server's plain setup programs ("qcrsetup.exe", ...) and
///   its "setupfiles.json" in ControlPanelOffers' order;
/// - "web/": zip packages ("qcrsetup.zip", ...) and "versions.json", the web service's
///   version list, whose download addresses are webPackagesUrl + "/" + the package.
/// Packages of an earlier run are replaced. defaultDir goes to every setup.
bool MakeDemoFolder(const QString &folder, const QString &webPackagesUrl, const QString &defaultDir,
                    QString *error = nullptr);

} // namespace DemoSetups
