#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

/// Writes small Windows executables for tests: a minimal valid PE32 (or PE32+) image
/// with a ".text" section (one "return 0") and a ".rsrc" section holding a manifest
/// and, when asked, a version resource (VS_VERSIONINFO) with the given string values,
/// in one or more languages. Built from scratch here, so that tests need no binary
/// from elsewhere.
namespace PeFixture {

/// One StringTable of the version resource: a language and its strings.
struct StringTable
{
    /// The table's key: language and code page as eight hex digits ("040904B0" is US
    /// English, Unicode; "041F04B0" Turkish).
    QString language = QStringLiteral("040904B0");
    /// Name and text of each string, in order ("ProductVersion", "26.02.01").
    QList<std::pair<QString, QString>> strings;
};

/// Which resources the image carries.
enum class Resources {
    Version,       ///< a manifest and the version resource
    ManifestOnly,  ///< a manifest only: a resource section without version resource
    None,          ///< no resource section at all
};

struct Options
{
    /// The StringTables of the version resource, in file order (the first is the
    /// "first language" that readers take).
    QList<StringTable> tables;
    Resources resources = Resources::Version;
    bool pe32Plus = false;  ///< PE32+ (x86-64) instead of PE32 (i386)
};

/// A built image and where its version resource lies in it.
struct Image
{
    QByteArray bytes;
    qsizetype versionOffset = -1;  ///< file offset of the VS_VERSIONINFO; -1 without one
    qsizetype versionSize = 0;
};

/// The VS_VERSIONINFO block for the tables: a VS_FIXEDFILEINFO (numbers taken from a
/// dotted "FileVersion" and "ProductVersion" of the first table when they parse), a
/// StringFileInfo with the tables in order, and a VarFileInfo translation list.
QByteArray versionInfo(const QList<StringTable> &tables);

/// The whole executable image.
Image build(const Options &options);

/// Writes build(options) to fileName; false (with *error) when that fails.
bool write(const QString &fileName, const Options &options, QString *error = nullptr);

/// Options from command-line style arguments: "Name=Value" adds a string to the current
/// table; "--lang=041F04B0" starts a new table; "--no-version" and "--no-resources" choose
/// the resources; "--pe32+" a PE32+ image. False (with *error) for an unknown argument.
bool parseArguments(const QStringList &arguments, Options &options, QString *error = nullptr);

} // namespace PeFixture
