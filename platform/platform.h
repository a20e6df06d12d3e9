// The platform object: every service the program calls, over one host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"
#include "platform/heap.h"
#include "platform/host.h"
#include "platform/key_queue.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/tap_area.h"

namespace vellumar {

// How a saved report's bytes stand for its letters: the DOS program's code page 866 with the
// colour markers, or UTF-8 without them for today's editors, browsers and phones.
enum class ReportEncoding { kCp866, kUtf8 };

struct PlatformOptions {
  std::optional<std::uint32_t> seed;             // fixes Randomize; none means the clock seeds it
  std::optional<std::size_t> heap_limit;         // bytes the heap may hand out; none means no limit
  std::vector<std::filesystem::path> data_dirs;  // where assets are found after the current dir
  ReportEncoding report_encoding = ReportEncoding::kCp866;
};

// A data file as LocateDataFile finds it: the current directory first, then `dirs`, in any
// letter case; none when it is nowhere.
[[nodiscard]] std::optional<std::filesystem::path> FindDataFile(
    std::string_view name, const std::vector<std::filesystem::path>& dirs);

class Platform {
 public:
  Platform(Host& host, PlatformOptions options);
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Text console.
  void WriteLine(std::string_view cp866_line);
  void ClearConsole() { host_.ConsoleClear(); }
  void SetConsoleColour(std::uint8_t colour) { host_.ConsoleColour(colour); }

  // Keys: block until the host has queued a word, look without waiting, take the oldest word.
  void WaitForKey();
  void PollKeys();
  [[nodiscard]] KeyCode TakeKey();

  // Timing and speaker.
  void Delay(std::uint32_t ms);
  void Sound(std::uint32_t hz) { host_.ToneOn(hz); }
  void NoSound() { host_.ToneOff(); }

  // Random numbers: Randomize seeds from the clock, or from the fixed seed of the options.
  void Randomize();
  [[nodiscard]] std::uint16_t Random(std::uint16_t n) { return random_.Random(n); }

  // A data file (the font, the help text): the current directory first, then the data dirs;
  // the name is matched without regard to letter case. The bare name when none is found.
  [[nodiscard]] std::filesystem::path LocateDataFile(std::string_view name) const;

  // Tells the host that the program wrote the whole file `path`.
  void NoteFileWritten(const std::filesystem::path& path) { host_.FileWritten(path); }

  // Puts up the areas that a layer of the screen now offers for tapping, in place of the ones it
  // offered before; the host hears of a change at once.
  void SetTapAreas(TapLayer layer, std::vector<TapArea> areas);

  // Tells the host what the screen now says. The texts are code page 866 as drawn; a marked
  // text's highlight switches are not read. They reach the host in UTF-8.
  enum class Marks : std::uint8_t { kMarked, kPlain };
  void Announce(AnnouncementKind kind, std::string_view cp866_title,
                const std::vector<std::string_view>& cp866_lines = {},
                Marks marks = Marks::kMarked);

  [[nodiscard]] ReportEncoding report_encoding() const { return options_.report_encoding; }

  [[nodiscard]] Host& host() { return host_; }
  [[nodiscard]] Screen& screen() { return screen_; }
  [[nodiscard]] Graphics& graphics() { return graphics_; }
  [[nodiscard]] KeyQueue& keys() { return keys_; }
  [[nodiscard]] Heap& heap() { return heap_; }
  [[nodiscard]] RandomGenerator& random() { return random_; }

 private:
  // Tells the host of a new picture when the screen was drawn on since it was last told.
  void NotePicture();

  Host& host_;
  PlatformOptions options_;
  Screen screen_;
  KeyQueue keys_;
  Heap heap_;
  RandomGenerator random_;
  Graphics graphics_;
  std::vector<TapArea> window_taps_;
  std::vector<TapArea> status_taps_;
  std::uint64_t told_generation_ = 0;  // the screen's generation when the host was last told
  std::string last_status_;            // the status line as last announced
};

}  // namespace vellumar
