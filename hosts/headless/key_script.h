// Key scripts: the text form of a scripted session for the headless host.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_code.h"

namespace vellumar {

struct ScriptItem {
  enum class Kind { kKeys, kShot };
  Kind kind = Kind::kKeys;
  std::vector<KeyCode> keys;             // one word, or a [ ... ] group arriving together
  std::string shot_path;                 // for kShot
  std::optional<std::uint64_t> wait_ms;  // arrives this long after the previous item was consumed
};

struct KeyScript {
  std::vector<ScriptItem> items;
};

class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a whole script (UTF-8); a bad token throws KeyScriptError with a message naming it.
[[nodiscard]] KeyScript ParseKeyScript(std::string_view utf8_script);
// The word of a key name such as "F2", "Enter", "Ctrl-Q" (case-insensitive), if there is one.
[[nodiscard]] std::optional<KeyCode> KeyWordForName(std::string_view name);
// The word a character types: code page 866 low, the scan code of its key on a US keyboard
// (Latin) or the standard Russian layout (Cyrillic), 0 where no key types it.
[[nodiscard]] KeyCode KeyWordForCharacter(unsigned char cp866);

}  // namespace vellumar
