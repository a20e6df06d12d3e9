// Outputs a run was asked for and did not write: shots it never reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"

namespace vellumar {
namespace {

// Plays scripted headless sessions and compares the shot files they report as not written with an
// expected list. A row gives a script and a time limit; the test gathers the failure paths in the
// order reported and matches the whole list, so the row with an empty list also checks that
// nothing is reported.
struct ShotCase {
  std::string name;
  std::string script;
  std::uint64_t time_limit_ms;
  std::vector<std::string> missing;  // the shot files the run must name as not written
};

TEST(OutputFailures, ShotsTheRunNeverReachesAreNamed) {
  const std::vector<ShotCase> cases = {
      {"all reached", "Enter shot:a.png F10", 3'600'000, {}},
      {"after the quit key", "Enter F10 shot:after.png", 3'600'000, {"after.png"}},
      {"past the time limit", "Enter wait:5000 shot:late.png", 1000, {"late.png"}},
      {"one reached, two not",
       "Enter shot:first.png F10 shot:x.png wait:1 shot:y.png",
       3'600'000,
       {"x.png", "y.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessOptions options;
    options.script = c.script;
    // In the third row wait:5000 exceeds the limit of 1000, so the run ends before late.png.
    options.time_limit_ms = c.time_limit_ms;
    options.platform.seed = 1;
    options.platform.data_dirs = {VELLUMAR_SOURCE_DIR "/assets"};
    const HeadlessResult result = RunHeadlessSession(options);
    std::vector<std::string> missing;
    for (const OutputFailure& failure : result.output_failures) {
      EXPECT_EQ(failure.kind, OutputKind::kScriptShot);
      EXPECT_EQ(failure.reason, "the run ended before the script reached it");
      missing.push_back(failure.path);
    }
    // Order and extras count: the last row needs x.png before y.png and no first.png.
    EXPECT_EQ(missing, c.missing);
  }
}

}  // namespace
}  // namespace vellumar
