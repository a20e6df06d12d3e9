// Test fixtures for the screen toolkit: a scripted host, synthetic fonts and glyph readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_state.h"
#include "platform/host.h"
#include "platform/key_code.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "ui/bitmap_font.h"

namespace vellumar::testing {

// Hands out one key each time the program blocks on an empty queue, so that equal keys in a
// row are read one by one; ends the run with a quiet HostStop when the keys are used up.
class ScriptedHost : public Host {
 public:
  explicit ScriptedHost(std::vector<KeyCode> keys = {}) : keys_(std::move(keys)) {}

  void Attach(const Screen& screen, KeyQueue& queue) override {
    screen_ = &screen;
    queue_ = &queue;
  }
  std::uint64_t NowMs() override { return now_ms_; }
  void WaitForKey() override;
  void SleepUntil(std::uint64_t deadline_ms) override { now_ms_ = deadline_ms; }
  void Poll() override {}
  void ToneOn(std::uint32_t) override {}
  void ToneOff() override {}
  void ConsoleLine(std::string_view) override {}
  void ConsoleClear() override {}
  void ConsoleColour(std::uint8_t) override {}
  void GraphicsMode(bool) override {}

  void AddKeys(const std::vector<KeyCode>& keys) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
  }
  // Called with the number of keys handed out so far each time the program blocks.
  void set_on_wait(std::function<void(std::size_t)> on_wait) { on_wait_ = std::move(on_wait); }
  [[nodiscard]] std::size_t keys_given() const { return next_; }

 private:
  std::vector<KeyCode> keys_;
  std::size_t next_ = 0;
  std::uint64_t now_ms_ = 0;
  const Screen* screen_ = nullptr;
  KeyQueue* queue_ = nullptr;
  std::function<void(std::size_t)> on_wait_;
};

// The key words of the characters of a UTF-8 text (scan code 0, code page 866 byte low): the
// dialogs look at the character byte only.
std::vector<KeyCode> TypedKeys(std::string_view utf8);

// A font whose glyph c has row 0 = c and row 1 = NOT c, so that a drawn glyph can be read back
// with its code and colour; rows 2 and on are left empty.
BitmapFont CodeFont();
// A font whose every glyph is a filled block of `height` rows.
BitmapFont BlockFont(std::uint8_t height = 16);

struct DrawnGlyph {
  std::uint8_t code = 0;
  Colour colour = 0;
  friend bool operator==(const DrawnGlyph&, const DrawnGlyph&) = default;
};

// Reads a CodeFont glyph at (x, y) drawn over `background`; nullopt where no such glyph stands.
std::optional<DrawnGlyph> ReadGlyph(const Screen& screen, std::int32_t x, std::int32_t y,
                                    Colour background);
// Reads `count` glyphs 8 pixels apart; a place without a glyph fails the reading.
std::optional<std::vector<DrawnGlyph>> ReadGlyphs(const Screen& screen, std::int32_t x,
                                                  std::int32_t y, std::size_t count,
                                                  Colour background);
// Puts the marks back into a read line: a "~" wherever the colour switches between black and
// magenta, as DrawMarkedText would need to draw it (a text ending in a highlight is closed).
std::string MarkedTextOf(const std::vector<DrawnGlyph>& glyphs);
// The text of the status bar as drawn with CodeFont, up to the first place without a glyph.
std::string StatusBarText(const Screen& screen);

// Every pixel of `area` has `colour`.
bool AllPixels(const Screen& screen, const Rect& area, Colour colour);
// The first pixel that differs between two screens, for messages.
std::optional<Point> FirstDifference(const Screen& a, const Screen& b,
                                     const Rect& area = kScreenRect);

// Platform options whose heap hands out at most `bytes`.
PlatformOptions HeapLimit(std::size_t bytes);

// A platform and program state over a scripted host, in graphics mode as start-up leaves it.
struct Bench {
  explicit Bench(std::vector<KeyCode> keys = {}, PlatformOptions options = {});
  ScriptedHost host;
  Platform platform;
  ProgramState state;
};

// Switches the current directory for the life of the object.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& dir);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// A fresh, empty directory under the system's temporary directory, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to the file `name` inside the directory and returns its path.
  std::filesystem::path Write(const std::string& name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

// The raw bytes of a font as a file would hold them.
std::string FontFileBytes(const BitmapFont& font);

// A well-mixed hash of a position: noise for pictures that must not compress.
std::uint32_t Noise(int x, int y);

}  // namespace vellumar::testing
