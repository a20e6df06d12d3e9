// The platform object: timing, random seeding and finding the data files.
#include "platform/platform.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <system_error>
#include <utility>

#include "platform/utf8_path.h"

namespace vellumar {

Platform::Platform(Host& host, PlatformOptions options)
    : host_(host),
      options_(std::move(options)),
      heap_(options_.heap_limit),
      graphics_(screen_, host_) {
  host_.Attach(screen_, keys_);
}

void Platform::NotePicture() {
  if (screen_.generation() == told_generation_) return;
  told_generation_ = screen_.generation();
  host_.PictureReady();
}

void Platform::WaitForKey() {
  NotePicture();
  host_.WaitForKey();
}

void Platform::PollKeys() {
  NotePicture();
  host_.Poll();
}

KeyCode Platform::TakeKey() {
  const KeyCode key = keys_.Pop();
  host_.KeyRead();
  return key;
}

void Platform::Delay(std::uint32_t ms) {
  NotePicture();
  host_.SleepUntil(host_.NowMs() + ms);
}

void Platform::Randomize() {
  if (options_.seed) {
    random_.Seed(*options_.seed);
    return;
  }
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
  random_.Seed(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
}

namespace {

bool SameNameIgnoringCase(const std::string& a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The entry of `dir` whose name equals `name` in any letter case; the exact name wins.
std::optional<std::filesystem::path> FindInDirectory(const std::filesystem::path& dir,
                                                     std::string_view name) {
  std::error_code ec;
  const auto exact = dir / PathFromUtf8(name);
  if (std::filesystem::is_regular_file(exact, ec)) return exact;
  std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec);
  if (ec) return std::nullopt;
  for (const auto& entry : it) {
    if (SameNameIgnoringCase(Utf8FromPath(entry.path().filename()), name) &&
        entry.is_regular_file(ec)) {
      return dir.empty() ? entry.path().filename() : entry.path();
    }
  }
  return std::nullopt;
}

}  // namespace

// Changed from the DOS version: it read its files from the current directory only; ours are
// also found beside the executable and in the installed data directory, and, as DOS names had
// no letter case, under their name in any case (VGARUS.FNT).
std::optional<std::filesystem::path> FindDataFile(std::string_view name,
                                                  const std::vector<std::filesystem::path>& dirs) {
  if (auto here = FindInDirectory({}, name)) return here;
  for (const auto& dir : dirs) {
    if (auto there = FindInDirectory(dir, name)) return there;
  }
  return std::nullopt;
}

std::filesystem::path Platform::LocateDataFile(std::string_view name) const {
  return FindDataFile(name, options_.data_dirs).value_or(PathFromUtf8(name));
}

}  // namespace vellumar
