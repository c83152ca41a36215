#pragma once

#include <functional>

class TAnaFormF;

/// The installer's program block: loads the settings cache beside the executable,
/// creates the application and starts it as every program of the family (StartProgram:
/// Qt's Turkish texts for its standard buttons, the family's icon), checks
/// the executable's version, shows the main window and runs the event loop until the
/// window has closed; then saves the settings cache. Answers the exit code: 0 when the
/// window closed, also when it was closed while a list loaded or a run went on.
///
/// A termination request from outside (SIGTERM, SIGINT, SIGHUP) closes the open boxes
/// and the window as its close button does, and the program ends with 0, also while a
/// start-up message is shown. started, when given, runs once the window is shown.
int RunInstallerProgram(int argc, char *argv[], const std::function<void(TAnaFormF &)> &started = {});
