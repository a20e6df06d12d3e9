// Shared pieces of the reliability tests: sessions under a watchdog and screen diffs.
#include "reliability/reliability_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "ui/boxes.h"

namespace vellumar::reliability {

namespace fs = std::filesystem;

HeadlessResult RunSession(const std::string& script, bool with_assets,
                          std::optional<std::size_t> heap_limit, std::uint32_t seed) {
  HeadlessOptions options;
  options.script = script;
  options.platform.seed = seed;
  options.platform.heap_limit = heap_limit;
  if (with_assets) options.platform.data_dirs = {fs::path(VELLUMAR_SOURCE_DIR) / "assets"};
  // The virtual clock cannot stop a program that hangs outside the host (a read that never
  // ends), so a watchdog on the real clock turns such a hang into a failure with a name.
  std::packaged_task<HeadlessResult()> session([&options] { return RunHeadlessSession(options); });
  // The future has to be taken before the move, because afterwards session no longer holds the
  // task's shared state.
  std::future<HeadlessResult> result = session.get_future();
  // The task reads options by reference from this frame. That holds because the function is left
  // only after the join below or through abort, so the frame outlives the thread's use of it.
  std::thread runner(std::move(session));
  if (result.wait_for(kSessionDeadline) != std::future_status::ready) {
    std::fprintf(stderr, "the session did not end within %lld s: the program hangs\nscript: %s\n",
                 static_cast<long long>(kSessionDeadline.count()), script.c_str());
    // abort need not flush open streams. Returning instead would destroy a thread that is still
    // joinable, which calls std::terminate.
    std::fflush(stderr);
    std::abort();
  }
  runner.join();
  // An exception thrown inside the session is rethrown here, on the test's own thread.
  return result.get();
}

bool EndedWithFarewell(const HeadlessResult& result) {
  return result.exit_status == 0 && !result.failure && !result.console.empty() &&
         result.console.back().utf8_line == kFarewell;
}

ScreenDiff CompareScreens(const Screen& before, const Screen& after,
                          const std::function<bool(Point)>& ignore) {
  ScreenDiff diff;
  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    for (std::int32_t x = 0; x < kScreenWidth; ++x) {
      // Equal pixels never reach ignore, so a caller may also use it to gather facts about the
      // changed ones, as the monkey does with its set of colours.
      if (before.At(x, y) == after.At(x, y)) continue;
      if (ignore && ignore({x, y})) continue;
      // Rows are walked from the top and each from the left, so this is the topmost differing
      // pixel, and the leftmost of its row.
      if (!diff.first) diff.first = Point{x, y};
      ++diff.count;
    }
  }
  return diff;
}

std::string Describe(const ScreenDiff& diff, const Screen& before, const Screen& after) {
  if (!diff.first) return "no pixel differs";
  const Point p = *diff.first;
  return std::to_string(diff.count) + " pixels differ, the first at (" + std::to_string(p.x) +
         ", " + std::to_string(p.y) + "): " + std::to_string(before.At(p.x, p.y)) + " became " +
         std::to_string(after.At(p.x, p.y));
}

bool SameStatusBar(const Screen& a, const Screen& b) {
  for (std::int32_t y = kStatusBarRect.top; y <= kStatusBarRect.bottom; ++y) {
    for (std::int32_t x = 0; x < kScreenWidth; ++x) {
      if (a.At(x, y) != b.At(x, y)) return false;
    }
  }
  return true;
}

}  // namespace vellumar::reliability
