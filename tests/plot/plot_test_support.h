// A session for drawing tests of the plotter over the test host: its clock, keys on a timeline.
#pragma once

#include <cstdint>
#include <vector>

#include "app/program_state.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "support/fake_host.h"

namespace vellumar::plot_test {

using test_support::FakeHost;

// A glyph pattern for every code, so that texts drawn with the font leave ink to look for.
inline BitmapFont MakeTestFont() {
  BitmapFont font;
  font.height = 16;
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < 16; ++row) {
      font.glyphs[code * 16 + row] = static_cast<std::uint8_t>((code * 37 + row * 11) | 0x81);
    }
  }
  return font;
}

// A platform in graphics mode with a fixed seed, and the program's records with a test font.
struct Session {
  explicit Session(std::uint32_t seed = 1) : platform(host, PlatformOptions{seed, {}, {}}) {
    platform.Randomize();
    platform.graphics().InitGraph();
    platform.graphics().GetFillPattern(state.startup_fill_pattern);
    state.font = MakeTestFont();
  }
  FakeHost host;
  Platform platform;
  ProgramState state;

  [[nodiscard]] const Screen& screen() { return platform.screen(); }
};

// The rows of column x that hold `colour`, top first.
inline std::vector<std::int32_t> RowsOfColour(const Screen& screen, std::int32_t x, Colour colour) {
  std::vector<std::int32_t> rows;
  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    if (screen.At(x, y) == colour) rows.push_back(y);
  }
  return rows;
}

}  // namespace vellumar::plot_test
