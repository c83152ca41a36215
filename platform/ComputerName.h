#pragma once

#include <QString>

namespace platform {

/// The computer's name as the family's programs know it: the name stored in the
/// registry store under the computer-name key when there is one (set where a machine
/// must keep the name its Windows installation had), else the host name.
QString ComputerName();

} // namespace platform
