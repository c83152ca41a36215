#pragma once
// The script binding of the JSON tree: the compile-time declarations of TJSON, JDType
// and JVType, and the run-time code behind them.

#include "ScriptEngine.h"

namespace oyps {

void RegisterJSON_C(pas::Compiler &compiler);
void RegisterJSON_R(pas::Executor &exec);

} // namespace oyps
