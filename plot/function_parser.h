// Recognising a typed function text A*F(B*X+C).
#pragma once

#include <string_view>

#include "platform/cp866.h"
#include "platform/extended_real.h"
#include "platform/stored_real.h"
#include "plot/function_model.h"

namespace vellumar {

// What ParseNumber gives for a text that does not read as a number; compared exactly.
inline constexpr ExtendedReal kUnreadableNumber = ExtendedReal::FromInt(-2169);
// The 26 characters a function text may hold.
inline constexpr std::string_view kFunctionCharSet = " ()+-.0123456789=CGINOSTXY";

// Latin a..z and Cyrillic а..я to capitals in code page 866; every other byte ("ё" too) is kept.
[[nodiscard]] Text UpperCase(std::string_view text);
// The number formed by the text's "-", "." and digits, or kUnreadableNumber. A number too large
// for a stored real raises failure 205.
[[nodiscard]] StoredReal ParseNumber(std::string_view text);
// The text must be upper-cased. Outputs are written as the parse goes on.
bool ParseFunctionText(std::string_view text, FunctionKind& kind, StoredReal& a, StoredReal& b,
                       StoredReal& c);
// The check inside ParseFunctionText: balanced parentheses, never a ")" with none open, and
// every character in kFunctionCharSet.
[[nodiscard]] bool ValidateFunctionText(std::string_view text);

}  // namespace vellumar
