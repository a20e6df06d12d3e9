// The keyboard layer: what WaitKey and KeyAvailable take from the type-ahead queue and leave.
#include "input/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/key_table.h"
#include "platform/host.h"
#include "platform/key_queue.h"
#include "platform/platform.h"
#include "platform/quit_program.h"
#include "support/fake_host.h"

namespace vellumar {
namespace {

// Runs small scenarios against WaitKey and KeyAvailable and checks what they return and what they
// leave in the type-ahead queue. A scenario fills the queue, gives the fake host keys to type
// while the program waits, performs its steps in order and then compares what remains. The step
// builders keep the table short, and Drain empties a queue for comparison. Two further tests check
// the set of quit keys over all words and the queue's own order and capacity.
constexpr std::uint16_t kF1 = 0x3B00, kF3 = 0x3D00, kEnter = 0x1C0D, kEsc = 0x011B;
constexpr std::uint16_t kF10 = 0x4400, kCtrlQ = 0x1011, kAltX = 0x2D00;

enum class Op {
  kWaitKey,       // WaitKey returns `word`
  kQuit,          // WaitKey reads the quit key `word` and ends the program
  kKeyAvailable,  // KeyAvailable gives `available`
  kHostStop,      // WaitKey blocks with nothing left to type
};

struct Step {
  Op op;
  std::uint16_t word = 0;
  bool available = false;
};

struct Case {
  std::string name;
  // Pushed directly, so it must fit in KeyQueue::kCapacity. `typed` reaches the program only
  // through the host.
  std::vector<std::uint16_t> queued;  // in the queue before the first step
  std::vector<std::uint16_t> typed;   // typed one at a time while the program waits
  std::vector<Step> steps;
  std::vector<std::uint16_t> left;  // still in the queue afterwards
};

Step Returns(std::uint16_t word) {
  return {Op::kWaitKey, word};
}
Step Quits(std::uint16_t word) {
  return {Op::kQuit, word};
}
Step Available(bool available) {
  return {Op::kKeyAvailable, 0, available};
}
Step BlocksForever() {
  return {Op::kHostStop};
}

// Pops until the queue is empty, so the result is in typing order and the queue cannot be examined
// afterwards.
std::vector<std::uint16_t> Drain(KeyQueue& queue) {
  std::vector<std::uint16_t> words;
  while (!queue.empty()) words.push_back(queue.Pop().word);
  return words;
}

TEST(Keyboard, WaitKeyAndKeyAvailableOverTheTypeAheadQueue) {
  // Parentheses make kCapacity copies of kF3; braces would ask for a list of two elements.
  const std::vector<std::uint16_t> fifteen_f3(KeyQueue::kCapacity, kF3);
  const std::vector<Case> cases = {
      {"held F3 drains at once", {kF3, kF3, kF3}, {}, {Returns(kF3)}, {}},
      {"a full queue of one held key", fifteen_f3, {}, {Returns(kF3), Available(false)}, {}},
      {"a different key stops the draining", {kF3, kF3, kF1, kF3}, {}, {Returns(kF3)}, {kF1, kF3}},
      {"and the rest come one by one",
       {kF3, kF3, kF1, kF3},
       {},
       {Returns(kF3), Returns(kF1), Returns(kF3)},
       {}},
      {"only copies right behind are swallowed",
       {kF1, kF3, kF1},
       {},
       {Returns(kF1), Returns(kF3), Returns(kF1)},
       {}},
      {"Enter then F10 ends the program on the second wait",
       {kEnter, kF10},
       {},
       {Returns(kEnter), Quits(kF10)},
       {}},
      {"Ctrl-Q quits", {kCtrlQ, kF1}, {}, {Quits(kCtrlQ)}, {kF1}},
      {"Alt-X quits", {kAltX}, {}, {Quits(kAltX)}, {}},
      {"a held F10 is drained before it quits", {kF10, kF10, kEsc}, {}, {Quits(kF10)}, {kEsc}},
      {"look-alikes of the quit keys are plain keys",
       {0x1071, 0x2D78, 0x1000, 0x5D00, 0x6700, 0x7100, 0x1051, 0x2D58},
       {},
       {Returns(0x1071), Returns(0x2D78), Returns(0x1000), Returns(0x5D00), Returns(0x6700),
        Returns(0x7100), Returns(0x1051), Returns(0x2D58)},
       {}},
      {"the same character from another key is another word",
       {0x1C0D, 0x1C0A, 0x1C0D},
       {},
       {Returns(0x1C0D), Returns(0x1C0A), Returns(0x1C0D)},
       {}},
      {"an empty queue waits for the next typed key",
       {},
       {kF3, kF1},
       {Returns(kF3), Returns(kF1), BlocksForever()},
       {}},
      {"a typed quit key ends the program", {}, {kCtrlQ}, {Quits(kCtrlQ)}, {}},
      {"KeyAvailable on an empty queue", {}, {}, {Available(false), Available(false)}, {}},
      {"KeyAvailable leaves the key waiting",
       {kEsc},
       {},
       {Available(true), Available(true)},
       {kEsc}},
      {"KeyAvailable does not quit on a quit key", {kF10}, {}, {Available(true)}, {kF10}},
      {"a queued 0 (Ctrl-Break) looks like an empty queue",
       {0x0000, kF1},
       {},
       {Available(false), Returns(0x0000), Available(true), Returns(kF1)},
       {}},
      {"two queued zeros are not drained together",
       {0x0000, 0x0000, kEsc},
       {},
       {Returns(0x0000)},
       {0x0000, kEsc}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::FakeHost host(c.typed);
    Platform platform(host, PlatformOptions{});
    // A word refused by a full queue would turn the case into a different one, so the test stops
    // here.
    for (std::uint16_t w : c.queued) ASSERT_TRUE(platform.keys().Push(KeyCode(w)));
    // Lives across the steps so that it can still be read after WaitKey has thrown.
    KeyCode last_key;
    for (const Step& step : c.steps) {
      switch (step.op) {
        case Op::kWaitKey:
          WaitKey(platform, last_key);
          EXPECT_EQ(last_key.word, step.word);
          break;
        case Op::kQuit:
          EXPECT_THROW(WaitKey(platform, last_key), ProgramExit);
          // The quit key must be stored before the exception leaves WaitKey.
          EXPECT_EQ(last_key.word, step.word);
          EXPECT_EQ(host.console(), std::vector<std::string>{"Until next time..."});
          // Exactly one call, with false: the program leaves graphics mode once on its way out.
          EXPECT_EQ(host.graphics_mode_calls(), std::vector<bool>{false});
          break;
        case Op::kKeyAvailable:
          EXPECT_EQ(KeyAvailable(platform), step.available);
          break;
        case Op::kHostStop:
          // HostStop comes from the fake host when the program waits and no typed key is left; it
          // is not a quit, so the console must stay empty.
          EXPECT_THROW(WaitKey(platform, last_key), HostStop);
          break;
      }
    }
    // The empty() test guards back(). Looking at the last step alone is enough because a quit is
    // the last step wherever the table has one.
    if (c.steps.empty() || c.steps.back().op != Op::kQuit) {
      EXPECT_TRUE(host.console().empty()) << "the program did not end";
    }
    EXPECT_EQ(Drain(platform.keys()), c.left);
    // Catches a wait that ended without taking the typed keys the case provides.
    EXPECT_EQ(host.left_to_type(), 0u);
  }
}

TEST(Keyboard, QuitKeysAreExactlyTheThreeWords) {
  // The counter is wider than a key word: a 16-bit one would wrap from 0xFFFF to 0 and the loop
  // would not end.
  for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
    const bool quit = w == kF10 || w == kCtrlQ || w == kAltX;
    // ASSERT stops at the first wrong word instead of printing up to 65536 failures.
    ASSERT_EQ(IsQuitKey(KeyCode(static_cast<std::uint16_t>(w))), quit) << std::hex << w;
  }
}

TEST(KeyQueue, HoldsFifteenWordsInTypingOrderAndDropsTheSixteenth) {
  KeyQueue queue;
  EXPECT_EQ(queue.Peek(), kNoKey);
  for (std::uint16_t w = 1; w <= KeyQueue::kCapacity; ++w) EXPECT_TRUE(queue.Push(KeyCode(w)));
  // The refused word must leave no trace: the pops below expect 1, 2, 3 and so on, and would meet
  // 0x99 if it had replaced or followed a stored word.
  EXPECT_FALSE(queue.Push(KeyCode(0x99)));
  EXPECT_EQ(queue.size(), KeyQueue::kCapacity);
  // Around the ring a few times: take two, add two.
  std::uint16_t next_in = KeyQueue::kCapacity + 1, next_out = 1;
  // Taking comes before adding because the queue is full at the start of a round. Twenty rounds
  // pop the words 1 to 40 and push 16 to 55, which passes the end of fifteen places more than
  // once.
  for (int round = 0; round < 20; ++round) {
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(queue.Peek().word, next_out);
      EXPECT_EQ(queue.Pop().word, next_out++);
    }
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(queue.Push(KeyCode(next_in++)));
  }
  EXPECT_EQ(Drain(queue).size(), KeyQueue::kCapacity);
}

}  // namespace
}  // namespace vellumar
