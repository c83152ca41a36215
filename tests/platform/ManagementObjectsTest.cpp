/*
 * Checks platform::ManagementObjects, which takes a management class name, plain or as a "SELECT *
 * FROM" query, and answers a list of property maps. The maps are built from system files under a
 * root folder. The fixture writes a fake machine's firmware, /proc and /etc files beneath a
 * temporary root and passes that root, so each test controls exactly what is readable; the last
 * test reads the real machine. An unknown class answers no value at all, while a known class with
 * nothing readable answers objects whose properties are empty.
 */
#include "ManagementObjects.h"

#include "FileTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::ManagementObjects;
using testsupport::WriteFileBytes;

namespace {

// A machine's system files under a temporary folder.
class MachineFiles : public ::testing::Test
{
protected:
    // Fails at once if the temporary root could not be made, since every path below lies in it.
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }

    // Makes any missing folders first, because the root starts empty and paths like
    // sys/class/dmi/id are several levels deep.
    void Write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_root.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(WriteFileBytes(path, bytes));
    }

    void WriteDmi(const char *name, const QByteArray &value)
    {
        // Each firmware file ends with a line feed as the kernel's files do; the expected values
        // have none, so the reader must strip it.
        Write(QStringLiteral("sys/class/dmi/id/") + QLatin1String(name), value + '\n');
    }

    QList<QVariantMap> Objects(const char *className)
    {
        // A missing result is reported as a failure but answered as an empty list, so callers
        // still go on to report their own size mismatch.
        const std::optional<QList<QVariantMap>> objects = ManagementObjects(QString::fromLatin1(className), m_root.path());
        EXPECT_TRUE(objects.has_value()) << className;
        return objects.value_or(QList<QVariantMap>());
    }

    QTemporaryDir m_root;
};

struct PropertyCase
{
    const char *className;
    const char *property;
    const char *expected;
};

// A board whose serial only root may read: that file is absent here.
TEST_F(MachineFiles, FirmwareTablesGiveTheBoardAndSystem)
{
    WriteDmi("board_vendor", "ASUSTeK COMPUTER INC.");
    WriteDmi("board_name", "PRIME B450M-A");
    WriteDmi("board_version", "Rev X.0x");
    WriteDmi("sys_vendor", "System manufacturer");
    WriteDmi("product_name", "System Product Name");
    WriteDmi("product_serial", "SYS-12345");
    WriteDmi("product_uuid", "a1b2c3d4-0000-1111-2222-333344445555");
    WriteDmi("bios_vendor", "American Megatrends Inc.");
    WriteDmi("bios_version", "3211");
    WriteDmi("bios_date", "08/10/2021");
    Write(QStringLiteral("proc/sys/kernel/hostname"), "muhasebe-pc\n");

    // Class names match without regard to case and also in query form. The board serial, with no
    // file, is present but empty. The product UUID comes back upper-cased. The computer system's
    // Name is the host name, and the BIOS serial repeats product_serial.
    const PropertyCase cases[] = {
        {"Win32_BaseBoard", "Manufacturer", "ASUSTeK COMPUTER INC."},
        {"Win32_BaseBoard", "Product", "PRIME B450M-A"},
        {"Win32_BaseBoard", "Version", "Rev X.0x"},
        {"Win32_BaseBoard", "SerialNumber", ""},
        {"win32_baseboard", "Product", "PRIME B450M-A"},
        {"SELECT * FROM Win32_BaseBoard", "Product", "PRIME B450M-A"},
        {"Win32_ComputerSystemProduct", "Name", "System Product Name"},
        {"Win32_ComputerSystemProduct", "Vendor", "System manufacturer"},
        {"Win32_ComputerSystemProduct", "IdentifyingNumber", "SYS-12345"},
        {"Win32_ComputerSystemProduct", "UUID", "A1B2C3D4-0000-1111-2222-333344445555"},
        {"Win32_ComputerSystem", "Name", "muhasebe-pc"},
        {"Win32_ComputerSystem", "Manufacturer", "System manufacturer"},
        {"Win32_ComputerSystem", "Model", "System Product Name"},
        {"Win32_BIOS", "Manufacturer", "American Megatrends Inc."},
        {"Win32_BIOS", "SMBIOSBIOSVersion", "3211"},
        {"Win32_BIOS", "SerialNumber", "SYS-12345"},
    };
    for (const PropertyCase &c : cases) {
        const QList<QVariantMap> objects = Objects(c.className);
        ASSERT_EQ(objects.size(), 1) << c.className;
        // Checks presence first, since value() of an absent key would also give an empty string
        // and hide the difference from the empty-serial case.
        ASSERT_TRUE(objects.front().contains(QLatin1String(c.property))) << c.className << "." << c.property;
        EXPECT_EQ(objects.front().value(QLatin1String(c.property)).toString(), QString::fromUtf8(c.expected))
            << c.className << "." << c.property;
    }
}

// Nothing readable: every property is there, empty, and the one processor still shows.
TEST_F(MachineFiles, UnreadableSourcesGiveEmptyProperties)
{
    // With nothing written under the root, each of these classes still answers exactly one object.
    for (const char *className : {"Win32_BaseBoard", "Win32_BIOS", "Win32_ComputerSystem",
                                  "Win32_ComputerSystemProduct", "Win32_Processor", "CIM_OperatingSystem"}) {
        const QList<QVariantMap> objects = Objects(className);
        ASSERT_EQ(objects.size(), 1) << className;
        for (auto it = objects.front().cbegin(); it != objects.front().cend(); ++it) {
            if (it.key() == QLatin1String("OSArchitecture") || it.key() == QLatin1String("DeviceID")
                || it.key() == QLatin1String("Tag"))
                continue; // known without reading anything
            EXPECT_EQ(it.value().toString(), QString()) << className << "." << it.key().toStdString();
        }
    }
}

TEST_F(MachineFiles, UnknownClassesFailAsTheQueryWould)
{
    // An empty name, a near-miss name and a query with no class must all answer an empty optional,
    // not an empty list.
    for (const char *className : {"Win32_DiskDrive", "", "Win32_BaseBoardX", "SELECT * FROM"})
        EXPECT_FALSE(ManagementObjects(QString::fromLatin1(className), m_root.path()).has_value()) << className;
}

TEST_F(MachineFiles, ProcessorsArePackagesOfCpuinfo)
{
    QByteArray cpuinfo;
    // Four logical processors on physical ids 0, 0, 1, 1 with two cores each, so the result must
    // be two packages, CPU0 and CPU1, each with 2 cores and 2 logical processors.
    for (int processor = 0; processor < 4; ++processor) {
        cpuinfo += "processor\t: " + QByteArray::number(processor) + "\nvendor_id\t: GenuineIntel\n"
                   "model name\t: Intel(R) Xeon(R) CPU E5-2620 v4 @ 2.10GHz\nphysical id\t: "
                   + QByteArray::number(processor / 2) + "\ncpu cores\t: 2\nflags\t\t: fpu vme\n\n";
    }
    Write(QStringLiteral("proc/cpuinfo"), cpuinfo);
    const QList<QVariantMap> processors = Objects("Win32_Processor");
    ASSERT_EQ(processors.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(processors[i].value(QStringLiteral("DeviceID")).toString(), QStringLiteral("CPU%1").arg(i));
        EXPECT_EQ(processors[i].value(QStringLiteral("Name")).toString(),
                  QStringLiteral("Intel(R) Xeon(R) CPU E5-2620 v4 @ 2.10GHz"));
        EXPECT_EQ(processors[i].value(QStringLiteral("Manufacturer")).toString(), QStringLiteral("GenuineIntel"));
        EXPECT_EQ(processors[i].value(QStringLiteral("NumberOfCores")).toInt(), 2);
        EXPECT_EQ(processors[i].value(QStringLiteral("NumberOfLogicalProcessors")).toInt(), 2);
    }

    // A virtual machine's processors without package numbers are one package.
    Write(QStringLiteral("proc/cpuinfo"), "processor\t: 0\nmodel name\t: QEMU Virtual CPU\n\n"
                                          "processor\t: 1\nmodel name\t: QEMU Virtual CPU\n");
    // The second call must see the rewritten file, so results come from the files as they are at
    // each call.
    const QList<QVariantMap> one = Objects("Win32_Processor");
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.front().value(QStringLiteral("Name")).toString(), QStringLiteral("QEMU Virtual CPU"));
    EXPECT_EQ(one.front().value(QStringLiteral("NumberOfLogicalProcessors")).toInt(), 2);
}

TEST_F(MachineFiles, OperatingSystemFromOsReleaseAndTheMachineIdentity)
{
    Write(QStringLiteral("etc/os-release"), "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                                            "VERSION_ID=\"12\"\n");
    Write(QStringLiteral("etc/machine-id"), "0123456789abcdef0123456789abcdef\n");
    Write(QStringLiteral("proc/sys/kernel/osrelease"), "6.1.0-18-amd64\n");
    // InstallDate is expected to be machine-id's modification time, so that time is read here for
    // the comparison.
    const QDateTime written = QFileInfo(m_root.filePath(QStringLiteral("etc/machine-id"))).lastModified();
    // Both class names must give the same object.
    for (const char *className : {"CIM_OperatingSystem", "Win32_OperatingSystem"}) {
        const QList<QVariantMap> objects = Objects(className);
        ASSERT_EQ(objects.size(), 1);
        const QVariantMap &os = objects.front();
        EXPECT_EQ(os.value(QStringLiteral("Caption")).toString(), QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
        EXPECT_EQ(os.value(QStringLiteral("Version")).toString(), QStringLiteral("6.1.0-18-amd64"));
        // Caption is PRETTY_NAME without its quotes, Version the kernel release, and SerialNumber
        // the machine id as written.
        EXPECT_EQ(os.value(QStringLiteral("SerialNumber")).toString(), QStringLiteral("0123456789abcdef0123456789abcdef"));
        // The management interface's date form: yyyymmddhhnnss.ffffff and the UTC offset.
        const QString installed = os.value(QStringLiteral("InstallDate")).toString();
        // 25 characters: 14 for date and time, a point, six fraction digits, then a sign and three
        // digits of UTC offset in minutes.
        ASSERT_EQ(installed.size(), 25) << installed.toStdString();
        const QDateTime when = QDateTime::fromString(installed.left(14), QStringLiteral("yyyyMMddHHmmss"));
        // Allows one second, since the fraction is written as zeros while the file time may carry
        // a sub-second part.
        EXPECT_LE(qAbs(when.secsTo(written)), 1) << installed.toStdString();
        EXPECT_EQ(installed.mid(14, 7), QStringLiteral(".000000"));
    }
}

// The real machine: the processor's name is the first "model name" of /proc/cpuinfo.
TEST(ManagementObjectsTest, ThisMachinesProcessor)
{
    // Reads the real file to find the expected name, skipping where /proc/cpuinfo cannot be
    // opened.
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no /proc/cpuinfo";
    QString name;
    for (const QByteArray &line : cpuinfo.readAll().split('\n')) {
        if (line.startsWith("model name")) {
            name = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
            break;
        }
    }
    // Called without a root folder, unlike the fixture tests, so it reads this machine.
    const std::optional<QList<QVariantMap>> processors = ManagementObjects(QStringLiteral("Win32_Processor"));
    ASSERT_TRUE(processors.has_value());
    ASSERT_FALSE(processors->isEmpty());
    EXPECT_EQ(processors->front().value(QStringLiteral("Name")).toString(), name);
}

} // namespace
