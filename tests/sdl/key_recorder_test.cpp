// The key recorder: the waits follow consumption, and what it writes reads back.
#include "hosts/sdl/key_recorder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "shell/key_script.h"

namespace vellumar {
namespace {

// The timeline: a key read at 1000 ms, the next typed 500 ms later; a third typed while the
// second still waits; then one more after both were read.
TEST(KeyRecorder, WaitsRunFromTheConsumptionOfThePreviousKey) {
  std::ostringstream out;
  KeyRecorder recorder(out, 42);
  recorder.KeyArrived(KeyCode(0x1C0D), 1000);
  recorder.KeyConsumed(1000);
  recorder.KeyArrived(KeyCode(0x3C00), 1500);
  recorder.KeyArrived(KeyCode(0x1F73), 1600);
  recorder.KeyConsumed(2000);
  recorder.KeyConsumed(2001);
  recorder.KeyArrived(KeyCode(0x4400), 2101);
  recorder.Finish("the window was closed");

  const std::string text = out.str();
  EXPECT_EQ(text.substr(0, text.find('\n')), "# seed 42");
  const KeyScript script = ParseKeyScript(text);
  ASSERT_EQ(script.items.size(), 4u);
  const std::uint16_t words[] = {0x1C0D, 0x3C00, 0x1F73, 0x4400};
  const std::uint64_t waits[] = {1000, 500, 0, 100};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(script.items[i].keys.size(), 1u);
    EXPECT_EQ(script.items[i].keys[0].word, words[i]);
    EXPECT_EQ(script.items[i].wait_ms, waits[i]);
  }
}

TEST(KeyRecorder, AConsumptionWithoutARecordedKeyIsIgnored) {
  std::ostringstream out;
  KeyRecorder recorder(out, 1);
  recorder.KeyConsumed(500);
  recorder.KeyArrived(KeyCode(0x1C0D), 700);
  const KeyScript script = ParseKeyScript(out.str());
  ASSERT_EQ(script.items.size(), 1u);
  EXPECT_EQ(script.items[0].wait_ms, 700u);
}

}  // namespace
}  // namespace vellumar
