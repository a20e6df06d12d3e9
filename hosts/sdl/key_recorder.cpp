// The key recorder: each key as the key-script token of its word, with the wait before it.
#include "hosts/sdl/key_recorder.h"

#include "shell/key_script.h"

namespace vellumar {

KeyRecorder::KeyRecorder(std::ostream& out, std::uint32_t seed) : out_(out) {
  out_ << "# seed " << seed << "\n"
       << "# Keys of a window session; replay: vellumar --headless --seed " << seed
       << " --keys-file FILE\n"
       << std::flush;
}

void KeyRecorder::KeyArrived(KeyCode key, std::uint64_t now_ms) {
  // A key that arrives while the one before it still waits is due as soon as that one is read.
  const bool previous_read = consumed_ == arrived_;
  const std::uint64_t wait_ms =
      previous_read && now_ms > last_consumed_ms_ ? now_ms - last_consumed_ms_ : 0;
  ++arrived_;
  out_ << "wait:" << wait_ms << ' ' << KeyScriptToken(key) << '\n' << std::flush;
}

void KeyRecorder::KeyConsumed(std::uint64_t now_ms) {
  if (consumed_ == arrived_) return;
  ++consumed_;
  last_consumed_ms_ = now_ms;
}

void KeyRecorder::Finish(const std::string& how) {
  out_ << "# " << how << '\n' << std::flush;
}

}  // namespace vellumar
