// The current function A*F(B*X+C) and its kind.
#pragma once

#include <cstdint>

#include "platform/cp866.h"
#include "platform/stored_real.h"

namespace vellumar {

enum class FunctionKind : std::uint8_t { kSin = 0, kCos = 1, kTg = 2, kCtg = 3 };

struct FunctionModel {
  StoredReal a;
  StoredReal b;  // 0 means no usable function is set
  StoredReal c;
  FunctionKind kind = FunctionKind::kSin;
  Text text;  // the recognised text, upper-cased
};

}  // namespace vellumar
