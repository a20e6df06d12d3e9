// Fuzz target: the key-script reader on any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/key_queue.h"
#include "shell/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vellumar::KeyScript script;
  try {
    script = vellumar::ParseKeyScript(text);
  } catch (const vellumar::KeyScriptError&) {
    return 0;  // a rejected script is a fine answer; anything else thrown is not
  }
  for (const vellumar::ScriptItem& item : script.items) {
    switch (item.kind) {
      case vellumar::ScriptItem::Kind::kKeys:
        // A group arrives as type-ahead, so it can never hold more than the queue does.
        if (item.keys.empty() || item.keys.size() > vellumar::KeyQueue::kCapacity) std::abort();
        if (!item.shot_path.empty()) std::abort();
        break;
      case vellumar::ScriptItem::Kind::kShot:
        if (!item.keys.empty() || item.shot_path.empty()) std::abort();
        break;
    }
  }
  // Reading the same text again gives the same script.
  const vellumar::KeyScript again = vellumar::ParseKeyScript(text);
  if (again.items.size() != script.items.size()) std::abort();
  for (std::size_t i = 0; i < script.items.size(); ++i) {
    const auto& a = script.items[i];
    const auto& b = again.items[i];
    if (a.kind != b.kind || a.keys != b.keys || a.shot_path != b.shot_path ||
        a.wait_ms != b.wait_ms)
      std::abort();
  }
  return 0;
}
