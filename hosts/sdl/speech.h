// The window's speech: speech-dispatcher where it runs, else espeak-ng, loaded only when wanted.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"

namespace vellumar {

class Speech {
 public:
  virtual ~Speech() = default;
  // Says `utf8` after what is being said, or at once in its place when `interrupt` is set.
  virtual void Say(const std::string& utf8, bool interrupt) = 0;
  // Which service speaks: "speech-dispatcher", "espeak-ng".
  [[nodiscard]] virtual std::string name() const = 0;
};

// Speech through speech-dispatcher (the service Orca speaks through), else espeak-ng straight to
// the sound card; none when neither library can be loaded, with `why` saying so.
[[nodiscard]] std::unique_ptr<Speech> OpenSpeech(std::string& why);

// espeak-ng speaking into the WAV file `wav` (16-bit mono), written whole at each Say; none when
// espeak-ng cannot be loaded.
[[nodiscard]] std::unique_ptr<Speech> OpenSpeechToFile(const std::filesystem::path& wav,
                                                       std::string& why);

// What the window says of an announcement, and says it. What one key brings (a window and the
// status line under it) is said in turn, and the repeat key says all of it again; the first text
// after the next key, or an error, cuts it short, as a screen reader stops talking when the
// user moves on.
class Announcer {
 public:
  explicit Announcer(std::unique_ptr<Speech> speech) : speech_(std::move(speech)) {}
  void Announce(const Announcement& announcement);
  // The program took a key: the user has moved on.
  void KeyRead() { moved_on_ = true; }
  void RepeatLast();
  // What the repeat key says: the texts since the last key, one after another.
  [[nodiscard]] std::string last() const;

 private:
  std::unique_ptr<Speech> speech_;
  std::deque<std::string> said_;  // since the last key, the latest few
  bool moved_on_ = false;
};

}  // namespace vellumar
