#pragma once
// Two fixed tables beside what the catalogue reads from the classes: the base types and
// constants declared before any class, and the methods with open-array parameters that
// are written by hand (their declaration text and the code they call).

#include "PasCompiler.h"

#include <QString>

#include <memory>
#include <vector>

namespace oyps {

struct TOyClassType;
struct TMethods;

/// Declares the base types and constants (cursors, dialog options, message-box buttons
/// and IDs) in their order; a declaration the compiler refuses is left out.
void RegisterBaseTypes_C(pas::Compiler &compiler);

/// The colour constants of graphics (clRed ...; TColor itself is the engine's).
void DeclareGraphics_C(pas::Compiler &compiler);

/// Appends the hand-written open-array entries of the class (the XML path component, the
/// general component and the XML node); other classes get none. An entry whose method
/// the class does not have is left out.
void AddOpenArrayMethods(const TOyClassType *cls, std::vector<std::unique_ptr<TMethods>> &methods);

/// The modal result of each TMsgDlgBtn, by ordinal (mbYes 6, mbNo 7, mbOK 1, ...).
int ModalResultOfMsgDlgBtn(int ordinal);

} // namespace oyps
