#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// What the family's programs ask the Windows management interface (WMI) about the
// machine, answered from what Linux publishes: the firmware's tables under
// /sys/class/dmi/id, the processors in /proc/cpuinfo, the system in /etc/os-release,
// /etc/machine-id and /proc/sys/kernel. Every property the class has is present; one
// whose source cannot be read (the serial numbers are for root only) is empty text.

namespace platform {

/// The objects of a management class, named as the family's code names it, in any
/// case: "Win32_BaseBoard", "Win32_BIOS", "Win32_ComputerSystem",
/// "Win32_ComputerSystemProduct", "Win32_Processor" (one object per processor package)
/// and "Win32_OperatingSystem" or "CIM_OperatingSystem". A "SELECT * FROM" before the
/// name is allowed. No value for any other class, as the query of an unknown class
/// fails. root is the folder the system files are read under ("/" but in tests).
std::optional<QList<QVariantMap>> ManagementObjects(const QString &className, const QString &root = QStringLiteral("/"));

} // namespace platform
