// FormatReal's rounding to significant digits on its own. No text shows its tie rule (no binary
// fraction's expansion ends in a 4, nines and a 5, so a tie never carries into the decimals that
// are kept), so the tests reach the rule here.
#pragma once

#include <string>
#include <string_view>

namespace vellumar::number_text_internal {

// The digits of a decimal expansion (no sign, no point) rounded to the 18 significant digits
// FormatReal keeps, to nearest with ties to even; a carry out of eighteen nines gives a 1 and
// eighteen zeros. Digits beyond the longest expansion of a stored real are ignored.
[[nodiscard]] std::string RoundedToSignificantDigits(std::string_view digits);

}  // namespace vellumar::number_text_internal
