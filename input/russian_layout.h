// The standard Russian keyboard layout read back as the Latin keys it sits on.
#pragma once

#include <cstdint>

namespace vellumar {

// The character that the same key types on a US keyboard, for a code page 866 Cyrillic letter
// typed with the standard Russian layout (ы -> s, Ш -> I, ю -> '.'); any other byte as it is.
[[nodiscard]] std::uint8_t LatinOnSameKey(std::uint8_t cp866);

}  // namespace vellumar
