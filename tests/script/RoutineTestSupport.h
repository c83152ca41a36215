#pragma once

// A bare script engine with the class importer and the host's routine library bound to a
// general component (no script host): for tests that run one family of routines through a
// script and compare with the C++ routine behind it.

#include "ImporterTestSupport.h"
#include "OyPsRoutinesU.h"

namespace testsupport {

struct RoutineScript : ImporterScript {
    /// genel: the general component the routines hand their calls to (may be null).
    RoutineScript(TOyGenelCmp *genel, QObject *root = nullptr, const std::string &rootType = "TObject")
        : ImporterScript(
              root, rootType, [](pas::Compiler &c) { oyps::RegisterRoutines_C(c); },
              [this](pas::Executor &x) {
                  binder = std::make_unique<oyps::TRoutineBinder>(nullptr, [this] { return this->genel; });
                  oyps::RegisterRoutines_R(x, *binder);
              }),
          genel(genel)
    {
    }
    TOyGenelCmp *genel;
    std::unique_ptr<oyps::TRoutineBinder> binder;
};

} // namespace testsupport
