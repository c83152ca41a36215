/*
 * Answers queries for a few Windows management classes by reading system files under a root
 * folder, "/" by default. ManagementObjects strips an optional "SELECT * FROM", lowercases the
 * class name and picks a builder. Each builder reads through SystemFiles, which resolves paths
 * against the root and yields empty text or bytes for unreadable files. The builders return maps
 * keyed by the Windows property names. An unknown class gives std::nullopt, while each known class
 * gives a list, holding empty strings for values that could not be read.
 */
#include "ManagementObjects.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSysInfo>

namespace platform {

namespace {

class SystemFiles
{
public:
    // An empty root means "/"; any other root reads the same relative paths under that folder.
    explicit SystemFiles(const QString &root) : m_root(QDir(root.isEmpty() ? QStringLiteral("/") : root)) {}

    QString Path(const QString &relative) const { return m_root.filePath(relative); }

    /// The first line of a file, trimmed; empty when it cannot be read.
    QString Line(const QString &relative) const
    {
        QFile file(Path(relative));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readLine(4096)).trimmed();
    }

    // The DMI attribute files under sys/class/dmi/id; serial and UUID files there are often
    // readable only by root, and then the value is empty.
    QString Dmi(const char *name) const { return Line(QStringLiteral("sys/class/dmi/id/") + QLatin1String(name)); }

    QByteArray All(const QString &relative) const
    {
        QFile file(Path(relative));
        // At most 1 MiB (1 << 20 bytes) is read; a longer file is cut at that size.
        return file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray();
    }

private:
    QDir m_root;
};

QVariantMap BaseBoard(const SystemFiles &files)
{
    return {{QStringLiteral("Manufacturer"), files.Dmi("board_vendor")},
            {QStringLiteral("Product"), files.Dmi("board_name")},
            {QStringLiteral("SerialNumber"), files.Dmi("board_serial")},
            {QStringLiteral("Version"), files.Dmi("board_version")},
            {QStringLiteral("Tag"), QStringLiteral("Base Board")}};
}

QVariantMap Bios(const SystemFiles &files)
{
    return {{QStringLiteral("Manufacturer"), files.Dmi("bios_vendor")},
            {QStringLiteral("SMBIOSBIOSVersion"), files.Dmi("bios_version")},
            {QStringLiteral("Version"), files.Dmi("bios_version")},
            {QStringLiteral("ReleaseDate"), files.Dmi("bios_date")},
            {QStringLiteral("SerialNumber"), files.Dmi("product_serial")}};
}

// Both ComputerSystem's Name and OperatingSystem's CSName come from the kernel's host name file.
QString HostName(const SystemFiles &files)
{
    return files.Line(QStringLiteral("proc/sys/kernel/hostname"));
}

QVariantMap ComputerSystem(const SystemFiles &files)
{
    return {{QStringLiteral("Name"), HostName(files)},
            {QStringLiteral("Manufacturer"), files.Dmi("sys_vendor")},
            {QStringLiteral("Model"), files.Dmi("product_name")},
            {QStringLiteral("SystemFamily"), files.Dmi("product_family")}};
}

QVariantMap ComputerSystemProduct(const SystemFiles &files)
{
    return {{QStringLiteral("Name"), files.Dmi("product_name")},
            {QStringLiteral("Vendor"), files.Dmi("sys_vendor")},
            {QStringLiteral("Version"), files.Dmi("product_version")},
            {QStringLiteral("IdentifyingNumber"), files.Dmi("product_serial")},
            {QStringLiteral("UUID"), files.Dmi("product_uuid").toUpper()}};
}

/// One object per processor package ("physical id"); the logical processors of a
/// package are its lines' blocks.
QList<QVariantMap> Processors(const SystemFiles &files)
{
    struct Package
    {
        QString name, vendor, cores;
        int logical = 0;
    };
    QMap<int, Package> packages;
    // Blank lines end each logical processor's block; the loop gathers a block's "key: value"
    // lines into fields.
    const QList<QByteArray> blocks = files.All(QStringLiteral("proc/cpuinfo")).split('\n');
    QMap<QString, QString> fields;
    const auto flush = [&] {
        if (fields.isEmpty())
            return;
        bool numbered = false;
        // Blocks without a numeric physical id all count toward package 0, so a cpuinfo lacking
        // that field gives one processor holding every logical processor.
        const int id = fields.value(QStringLiteral("physical id")).toInt(&numbered);
        Package &package = packages[numbered ? id : 0];
        ++package.logical;
        // Name, vendor and core count come from a package's first block; later blocks only add to
        // its logical count.
        if (package.name.isEmpty())
            package.name = fields.value(QStringLiteral("model name"));
        if (package.vendor.isEmpty())
            package.vendor = fields.value(QStringLiteral("vendor_id"));
        if (package.cores.isEmpty())
            package.cores = fields.value(QStringLiteral("cpu cores"));
        fields.clear();
    };
    for (const QByteArray &line : blocks) {
        const qsizetype colon = line.indexOf(':');
        if (line.trimmed().isEmpty()) {
            flush();
        } else if (colon > 0) {
            // Splits at the first colon; lines whose colon is missing or comes first are ignored.
            fields.insert(QString::fromUtf8(line.left(colon)).trimmed(), QString::fromUtf8(line.mid(colon + 1)).trimmed());
        }
    }
    // Flushes the last block when the file does not end with a blank line.
    flush();
    // An unreadable file still gives the one processor every machine has.
    if (packages.isEmpty())
        packages.insert(0, Package{});

    QList<QVariantMap> objects;
    int index = 0;
    // QMap iterates in ascending physical id, and DeviceIDs are renumbered from 0 without gaps:
    // ids 0 and 3 give CPU0 and CPU1. A missing count becomes an empty string rather than 0.
    for (const Package &package : std::as_const(packages)) {
        objects << QVariantMap{{QStringLiteral("DeviceID"), QStringLiteral("CPU%1").arg(index++)},
                               {QStringLiteral("Name"), package.name},
                               {QStringLiteral("Manufacturer"), package.vendor},
                               {QStringLiteral("NumberOfCores"), package.cores.isEmpty() ? QVariant(QString())
                                                                                         : QVariant(package.cores.toInt())},
                               {QStringLiteral("NumberOfLogicalProcessors"),
                                package.logical > 0 ? QVariant(package.logical) : QVariant(QString())}};
    }
    return objects;
}

/// A value of /etc/os-release, its quotes removed.
QString OsRelease(const SystemFiles &files, const QString &key)
{
    for (const QByteArray &line : files.All(QStringLiteral("etc/os-release")).split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        // Only an exact "KEY=" at the start of a line matches, so NAME never matches a PRETTY_NAME
        // line.
        if (!text.startsWith(key + u'='))
            continue;
        QString value = text.mid(key.size() + 1);
        // Matching quotes at both ends are removed; anything escaped inside is left as written.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return QString();
}

QVariantMap OperatingSystem(const SystemFiles &files)
{
    // The machine's identity is written once, when the system is installed.
    QString serial;
    QString installDate;
    // The first readable machine-id file supplies the serial number and, from its file times, the
    // install date.
    for (const char *name : {"etc/machine-id", "var/lib/dbus/machine-id"}) {
        const QString id = files.Line(QLatin1String(name));
        if (id.isEmpty())
            continue;
        serial = id;
        const QFileInfo info(files.Path(QLatin1String(name)));
        QDateTime when = info.birthTime();
        // Falls back to the modification time where no birth time is available. The offset is
        // written as a sign and three-digit minutes, so UTC+1 gives +060 and UTC−5 gives -300.
        if (!when.isValid())
            when = info.lastModified();
        // The management interface's date form: yyyymmddhhnnss.ffffff+zzz (UTC offset in minutes).
        if (when.isValid())
            installDate = when.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".000000")
                          + QStringLiteral("%1%2")
                                .arg(QChar(when.offsetFromUtc() < 0 ? u'-' : u'+'))
                                .arg(qAbs(when.offsetFromUtc()) / 60, 3, 10, QLatin1Char('0'));
        break;
    }
    // PRETTY_NAME is preferred, and NAME is used when PRETTY_NAME is missing or empty.
    QString caption = OsRelease(files, QStringLiteral("PRETTY_NAME"));
    if (caption.isEmpty())
        caption = OsRelease(files, QStringLiteral("NAME"));
    // OSArchitecture is "64-bit" when Qt's CPU architecture name contains "64", as x86_64 or arm64
    // do.
    return {{QStringLiteral("Caption"), caption},
            {QStringLiteral("Version"), files.Line(QStringLiteral("proc/sys/kernel/osrelease"))},
            {QStringLiteral("SerialNumber"), serial},
            {QStringLiteral("InstallDate"), installDate},
            {QStringLiteral("CSName"), HostName(files)},
            {QStringLiteral("OSArchitecture"),
             QSysInfo::currentCpuArchitecture().contains(QLatin1String("64")) ? QStringLiteral("64-bit")
                                                                               : QStringLiteral("32-bit")}};
}

} // namespace

std::optional<QList<QVariantMap>> ManagementObjects(const QString &className, const QString &root)
{
    // simplified() collapses inner whitespace, so "select  *  from Win32_BIOS" still matches the
    // prefix and yields "win32_bios".
    QString name = className.simplified();
    const QString select = QStringLiteral("SELECT * FROM ");
    if (name.startsWith(select, Qt::CaseInsensitive))
        name = name.mid(select.size()).trimmed();
    name = name.toLower();
    const SystemFiles files(root);
    if (name == QLatin1String("win32_baseboard"))
        return QList<QVariantMap>{BaseBoard(files)};
    if (name == QLatin1String("win32_bios"))
        return QList<QVariantMap>{Bios(files)};
    if (name == QLatin1String("win32_computersystem"))
        return QList<QVariantMap>{ComputerSystem(files)};
    if (name == QLatin1String("win32_computersystemproduct"))
        return QList<QVariantMap>{ComputerSystemProduct(files)};
    if (name == QLatin1String("win32_processor"))
        return Processors(files);
    // Both class names give the same object.
    if (name == QLatin1String("win32_operatingsystem") || name == QLatin1String("cim_operatingsystem"))
        return QList<QVariantMap>{OperatingSystem(files)};
    // nullopt keeps an unknown class apart from a known one whose values are empty.
    return std::nullopt;
}

} // namespace platform
