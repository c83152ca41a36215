#pragma once
// The stdctrls unit over Qt's widgets (memo, list box, panel, tool bar and button, menu
// item, the combo box's items); their lines are TStrings views of the classes unit
// (uPSI_Classes), which write a script's change of a line back to the holder at once.

#include "uPSI_Classes.h"

namespace oyps {

/// Declares the stdctrls classes (and the classes unit's) to the catalogue once.
void RegisterStdCtrlsClasses();
/// The classes unit's indexed properties, for the hosts that import stdctrls.
void RegisterStdCtrls_C(pas::Compiler &compiler);
void RegisterStdCtrls_R(pas::Executor &exec);

} // namespace oyps
