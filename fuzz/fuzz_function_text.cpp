// Fuzz target: the function text recogniser on any typed bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/cp866.h"
#include "platform/run_time_failure.h"
#include "platform/stored_real.h"
#include "plot/function_model.h"
#include "plot/function_parser.h"

namespace {

struct Parse {
  bool recognised = false;
  vellumar::FunctionKind kind = vellumar::FunctionKind::kSin;
  vellumar::StoredReal a;
  vellumar::StoredReal b;
  vellumar::StoredReal c;
};

Parse ParseOnce(std::string_view text) {
  Parse parse;
  parse.recognised = vellumar::ParseFunctionText(text, parse.kind, parse.a, parse.b, parse.c);
  return parse;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view typed(reinterpret_cast<const char*>(data), size);
  const vellumar::Text text = vellumar::UpperCase(typed);
  if (text.size() != typed.size()) std::abort();

  Parse first;
  try {
    first = ParseOnce(text);
  } catch (const vellumar::RunTimeFailure& failure) {
    // A number beyond the stored real's range is a floating-point overflow; nothing else may
    // escape the recogniser.
    if (failure.number() != vellumar::FailureNumber::kFloatingPointOverflow) std::abort();
    return 0;
  }
  if (!first.recognised) return 0;

  // What the new-graph command stores must be a text the recogniser accepts again in full.
  for (const char ch : text) {
    if (vellumar::kFunctionCharSet.find(ch) == std::string_view::npos) std::abort();
  }
  const Parse again = ParseOnce(text);
  if (!again.recognised || again.kind != first.kind || !(again.a == first.a) ||
      !(again.b == first.b) || !(again.c == first.c)) {
    std::abort();
  }
  // The recogniser's defaults never store the unreadable marker itself.
  if (first.a.value() == vellumar::kUnreadableNumber ||
      first.b.value() == vellumar::kUnreadableNumber ||
      first.c.value() == vellumar::kUnreadableNumber) {
    std::abort();
  }
  return 0;
}
