// The number and derivative texts of the analysis.
#pragma once

#include "platform/cp866.h"
#include "platform/stored_real.h"
#include "plot/function_model.h"

namespace vellumar {

[[nodiscard]] Text FormatReal(StoredReal value);
[[nodiscard]] Text BuildDerivativeText(FunctionKind kind, StoredReal a, StoredReal b, StoredReal c);

}  // namespace vellumar
