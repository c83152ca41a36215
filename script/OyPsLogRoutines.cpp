/*
 * Makes the host's AddLogScr callable from scripts, passing its two text arguments straight
 * through.
 */
#include "F_LogScrU.h"
#include "OyPsRoutinesU.h"

namespace oyps {

void BindLogRoutines(TRoutineBinder &b)
{
    b.Bind("AddLogScr", [](pas::HostCall &c) { ::AddLogScr(c.Str(0), c.Str(1)); });
}

} // namespace oyps
