#include "OyPsRoutinesU.h"

namespace oyps {

// Being written: the routines of this family bind here.
void BindLogRoutines(TRoutineBinder &)
{
}

} // namespace oyps
