// The platform object: timing, random seeding and finding the data files.
#include "platform/platform.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <system_error>
#include <utility>

#include "platform/cp866.h"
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

namespace {

constexpr char kHighlightSwitch = '~';

// The text as the screen shows it, in UTF-8: control bytes are the PC's graphics characters.
std::string ReadableText(std::string_view cp866, Platform::Marks marks) {
  std::string out;
  for (const char c : cp866) {
    if (marks == Platform::Marks::kMarked && c == kHighlightSwitch) continue;
    const auto byte = static_cast<unsigned char>(c);
    if (byte < kCp866Control.size()) {
      AppendUtf8(out, kCp866Control[byte]);
    } else if (byte == 0x7F) {
      AppendUtf8(out, kCp866Delete);
    } else {
      AppendUtf8(out, CodePointFromCp866(byte));
    }
  }
  return out;
}

}  // namespace

void Platform::WriteLine(std::string_view cp866_line) {
  host_.ConsoleLine(cp866_line);
  Announce(AnnouncementKind::kMessage, cp866_line, {}, Marks::kPlain);
}

void Platform::Announce(AnnouncementKind kind, std::string_view cp866_title,
                        const std::vector<std::string_view>& cp866_lines, Marks marks) {
  Announcement announcement;
  announcement.kind = kind;
  // The blanks that place a title or status text on the screen are not read.
  announcement.title = ReadableText(cp866_title, marks);
  const std::size_t first = announcement.title.find_first_not_of(' ');
  const std::size_t last = announcement.title.find_last_not_of(' ');
  announcement.title = first == std::string::npos
                           ? std::string()
                           : announcement.title.substr(first, last - first + 1);
  // A status line drawn again as it stood (after each graph) says nothing new.
  if (kind == AnnouncementKind::kStatus && cp866_lines.empty()) {
    if (announcement.title == last_status_) return;
    last_status_ = announcement.title;
  }
  announcement.lines.reserve(cp866_lines.size());
  for (const std::string_view line : cp866_lines) {
    announcement.lines.push_back(ReadableText(line, marks));
  }
  host_.Announce(announcement);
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

void Platform::SetTapAreas(TapLayer layer, std::vector<TapArea> areas) {
  std::vector<TapArea>& held = layer == TapLayer::kWindow ? window_taps_ : status_taps_;
  if (held == areas) return;
  held = std::move(areas);
  std::vector<TapArea> all = window_taps_;
  all.insert(all.end(), status_taps_.begin(), status_taps_.end());
  host_.TapAreasChanged(all);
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
