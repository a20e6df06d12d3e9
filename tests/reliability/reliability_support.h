// Shared pieces of the reliability tests: sessions under a watchdog and screen diffs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/headless/headless_host.h"
#include "platform/screen.h"

namespace vellumar::reliability {

inline constexpr std::string_view kFarewell = "Until next time...";
// Where the help window draws its lines: a line past 58 characters runs on over this strip,
// right of the saved rectangle, and stays there after the window closes.
inline constexpr Rect kHelpOverrun = Rect::FromCorners(566, 138, 639, 361);

// Real time a session may take before it is taken for hung (the slowest build runs a long
// monkey stream in well under a minute).
inline constexpr std::chrono::seconds kSessionDeadline{180};

// A session with a fixed seed. The data dirs are left empty unless `with_assets` is set, so
// that only the files of the current directory count.
[[nodiscard]] HeadlessResult RunSession(const std::string& script, bool with_assets = true,
                                        std::optional<std::size_t> heap_limit = std::nullopt,
                                        std::uint32_t seed = 1);

[[nodiscard]] bool EndedWithFarewell(const HeadlessResult& result);

// Pixels that differ between two screens, leaving out whatever `ignore` says.
struct ScreenDiff {
  std::size_t count = 0;
  std::optional<Point> first;
};
[[nodiscard]] ScreenDiff CompareScreens(const Screen& before, const Screen& after,
                                        const std::function<bool(Point)>& ignore = {});
[[nodiscard]] std::string Describe(const ScreenDiff& diff, const Screen& before,
                                   const Screen& after);

// The rows of the status bar are the same on both screens.
[[nodiscard]] bool SameStatusBar(const Screen& a, const Screen& b);

}  // namespace vellumar::reliability
