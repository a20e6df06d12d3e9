// What the status line and the windows' buttons offer for tapping, where they are drawn.
#include "ui/tap_areas.h"

#include <optional>
#include <string>
#include <utility>

#include "input/key_table.h"
#include "platform/cp866.h"
#include "ui/boxes.h"

namespace vellumar {

namespace {

constexpr char kMarkSwitch = '~';
constexpr std::int32_t kGlyphWidth = 8;
constexpr std::int32_t kStatusTextX = 4;

// The demo's line asks for any key: its marked word ends the demo like one.
constexpr Cp866String kDemoLabel{u8"Демо"};

std::optional<KeyCode> KeyOfLabel(std::string_view label) {
  constexpr KeyCode kFunctionKeys[] = {kKeyF1, kKeyF2, kKeyF3, kKeyF4, kKeyF5};
  for (std::size_t n = 0; n < std::size(kFunctionKeys); ++n) {
    if (label == "F" + std::to_string(n + 1)) return kFunctionKeys[n];
  }
  if (label == "F10") return kKeyF10;
  if (label == "Enter") return kKeyEnter;
  if (label == "Esc") return kKeyEsc;
  if (label == kDemoLabel.view()) return kKeySpace;
  return std::nullopt;
}

}  // namespace

std::vector<TapArea> StatusLineTapAreas(std::string_view marked_text) {
  std::vector<TapArea> areas;
  std::int32_t pen = kStatusTextX;
  std::size_t at = 0;
  while (at < marked_text.size()) {
    if (marked_text[at] != kMarkSwitch) {
      ++at;
      pen += kGlyphWidth;
      continue;
    }
    const std::size_t label_end = marked_text.find(kMarkSwitch, at + 1);
    const std::size_t label_size =
        (label_end == std::string_view::npos ? marked_text.size() : label_end) - at - 1;
    const std::string_view label = marked_text.substr(at + 1, label_size);
    const std::int32_t left = pen;
    pen += kGlyphWidth * static_cast<std::int32_t>(label.size());
    at = label_end == std::string_view::npos ? marked_text.size() : label_end + 1;
    // The words after the name belong to it when they follow a blank, as in the main menu;
    // a name inside a sentence ("~Enter~, для отмены") stands alone.
    const std::size_t next = marked_text.find(kMarkSwitch, at);
    const std::string_view after =
        marked_text.substr(at, (next == std::string_view::npos ? marked_text.size() : next) - at);
    std::int32_t right = pen - 1;
    if (!after.empty() && after.front() == ' ') {
      const std::size_t last = after.find_last_not_of(' ');
      if (last != std::string_view::npos) {
        right = pen + kGlyphWidth * static_cast<std::int32_t>(last + 1) - 1;
      }
    }
    if (const auto key = KeyOfLabel(label)) {
      const Rect area = Rect::FromCorners(left, kStatusBarRect.top, right, kStatusBarRect.bottom)
                            .Intersect(kStatusBarRect);
      if (!area.empty()) areas.push_back(TapArea{area, {*key}});
    }
  }
  return areas;
}

WindowTapAreas::WindowTapAreas(Platform& platform, std::vector<TapArea> areas)
    : platform_(platform) {
  platform_.SetTapAreas(TapLayer::kWindow, std::move(areas));
}

WindowTapAreas::~WindowTapAreas() {
  platform_.SetTapAreas(TapLayer::kWindow, {});
}

}  // namespace vellumar
