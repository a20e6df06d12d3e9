// Fuzz target: the whole program in the headless host, driven by an arbitrary stream of key words.
//
// The input is read as 16-bit little-endian key words, turned into a key script:
//   FFnn        not a key: the next key arrives nn * 16 ms after the previous one was read
//   quit keys   dropped, so that a session goes as deep as its input; the run ends with F10,
//               or with the quit key that an odd last byte chooses (0 none, 1 F10, 2 Ctrl-Q,
//               3 Alt-X)
//   F5          the next key comes with a wait of its own, so that the demo sees it
//   any other   typed as it stands, except that a "/" becomes a "\": report files stay in the
//               private working directory
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hosts/headless/headless_host.h"
#include "input/key_table.h"
#include "platform/run_time_failure.h"
#include "shell/key_script.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kWaitMarker = 0xFF;
constexpr std::uint32_t kWaitStepMs = 16;
constexpr std::uint32_t kDemoKeyWaitMs = 1000;
constexpr std::uint64_t kSessionTimeLimitMs = 3 * 60 * 1000;
constexpr std::uint32_t kSeed = 1;
constexpr std::uint8_t kSlash = '/';
constexpr std::uint8_t kBackslash = '\\';

fs::path& WorkDir() {
  static fs::path dir;
  return dir;
}

std::string Hex(std::uint16_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", word);
  return text;
}

std::string ScriptFromInput(const std::uint8_t* data, std::size_t size) {
  std::string script;
  std::uint64_t wait_ms = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const auto low = data[i];
    const auto high = data[i + 1];
    if (high == kWaitMarker) {
      wait_ms += static_cast<std::uint64_t>(low) * kWaitStepMs;
      continue;
    }
    vellumar::KeyCode key = vellumar::KeyCode::FromParts(high, low);
    if (vellumar::IsQuitKey(key)) continue;
    if (key.character() == kSlash) key = vellumar::KeyCode::FromParts(key.scan(), kBackslash);
    if (wait_ms > 0) script += "wait:" + std::to_string(wait_ms) + " ";
    script += Hex(key.word) + "\n";
    wait_ms = key == vellumar::kKeyF5 ? kDemoKeyWaitMs : 0;
  }
  const int ending = size % 2 == 1 ? data[size - 1] % 4 : 1;
  constexpr vellumar::KeyCode kEndings[] = {vellumar::kNoKey, vellumar::kKeyF10,
                                            vellumar::kKeyCtrlQ, vellumar::kKeyAltX};
  if (ending != 0) {
    if (wait_ms > 0) script += "wait:" + std::to_string(wait_ms) + " ";
    script += Hex(kEndings[ending].word) + "\n";
  }
  return script;
}

void EmptyWorkDir() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(WorkDir(), error)) {
    fs::remove_all(entry.path(), error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Report files land in the current directory: the sessions get a private one.
  std::string name = (fs::temp_directory_path() / "vellumar-fuzz-session.XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) std::abort();
  WorkDir() = name;
  std::atexit([] {
    std::error_code error;
    fs::remove_all(WorkDir(), error);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vellumar::HeadlessOptions options;
  options.script = ScriptFromInput(data, size);
  options.platform.seed = kSeed;
  options.platform.data_dirs = {fs::path(VELLUMAR_SOURCE_DIR) / "assets"};
  options.time_limit_ms = kSessionTimeLimitMs;

  // Only for the run itself, so that the fuzzer's own relative paths keep their meaning.
  const fs::path fuzzer_dir = fs::current_path();
  fs::current_path(WorkDir());
  vellumar::HeadlessResult result;
  try {
    result = vellumar::RunHeadlessSession(options);
  } catch (const vellumar::KeyScriptError&) {
    std::abort();  // the script above is always well formed
  }
  fs::current_path(fuzzer_dir);
  EmptyWorkDir();

  // A run ends normally or with a run-time failure nobody handled; nothing else.
  if (result.failure) {
    if (result.exit_status != static_cast<int>(*result.failure)) std::abort();
    switch (*result.failure) {
      case vellumar::FailureNumber::kDivisionByZero:
      case vellumar::FailureNumber::kHeapOverflow:
      case vellumar::FailureNumber::kFloatingPointOverflow:
      case vellumar::FailureNumber::kInvalidFloatingPointOperation:
        break;
      default:
        std::abort();
    }
  } else if (result.exit_status != 0) {
    std::abort();
  }
  return 0;
}
