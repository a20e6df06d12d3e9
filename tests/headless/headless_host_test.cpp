// The headless host's timeline: when scripted items arrive, shots, the time limit, tones, console.
#include "hosts/headless/headless_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellumar {
namespace {

// Plays the program's side of the host: blocking reads, busy delays and polls.
class HostTimeline : public ::testing::Test {
 protected:
  void Start(const std::string& script, std::uint64_t time_limit_ms = 3'600'000) {
    host_ = std::make_unique<HeadlessHost>(ParseKeyScript(script), time_limit_ms);
    host_->Attach(screen_, keys_);
  }

  // What ReadKeyCode does: block while the queue is empty, then take the oldest word and say so.
  std::uint16_t Read() {
    while (keys_.empty()) host_->WaitForKey();
    const std::uint16_t word = keys_.Pop().word;
    host_->KeyRead();
    return word;
  }
  // What Delay does.
  void Delay(std::uint32_t ms) { host_->SleepUntil(host_->NowMs() + ms); }
  std::vector<std::uint16_t> Queued() {
    std::vector<std::uint16_t> words;
    KeyQueue copy = keys_;
    while (!copy.empty()) words.push_back(copy.Pop().word);
    return words;
  }
  std::uint64_t Now() { return host_->clock_ms(); }

  void ExpectQuietStop(const std::function<void()>& call) {
    try {
      call();
      ADD_FAILURE() << "the run did not end";
    } catch (const HostStop& stop) {
      EXPECT_EQ(stop.kind, HostStop::Kind::kQuiet);
    }
  }

  Screen screen_;
  KeyQueue keys_;
  std::unique_ptr<HeadlessHost> host_;
};

constexpr std::uint16_t kF1 = 0x3B00;
constexpr std::uint16_t kF2 = 0x3C00;
constexpr std::uint16_t kF3 = 0x3D00;
constexpr std::uint16_t kF4 = 0x3E00;

TEST_F(HostTimeline, UntimedItemsArriveOnlyWhenTheProgramBlocks) {
  Start("F1 F2");
  host_->Poll();
  Delay(500);
  EXPECT_TRUE(keys_.empty()) << "an untimed key arrived while the program was busy";
  EXPECT_EQ(Read(), kF1);
  EXPECT_EQ(Now(), 500u) << "waiting for an untimed key takes no time";
  Delay(20);
  host_->Poll();
  EXPECT_TRUE(keys_.empty());
  EXPECT_EQ(Read(), kF2);
  EXPECT_EQ(Now(), 520u);
  ExpectQuietStop([&] { host_->WaitForKey(); });
  EXPECT_EQ(Now(), 520u);
}

TEST_F(HostTimeline, ATimedItemArrivesItsWaitAfterThePreviousWasReadEvenWhileBusy) {
  Start("F1 wait:100 F2");
  host_->WaitForKey();
  Delay(30);  // busy before reading F1: the wait counts from the read, not the arrival
  EXPECT_EQ(Read(), kF1);
  EXPECT_EQ(Now(), 30u);
  host_->SleepUntil(129);
  EXPECT_TRUE(keys_.empty());
  host_->SleepUntil(130);
  EXPECT_EQ(Queued(), std::vector<std::uint16_t>{kF2});
}

TEST_F(HostTimeline, ATimedItemIsSeenByTheFirstPollAfterItFallsDue) {
  // The demo's way of waiting: short delays and a look at the queue after each.
  Start("wait:15 F1");
  int polls = 0;
  for (;;) {
    ++polls;
    Delay(2);
    host_->Poll();
    if (!keys_.empty()) break;
    ASSERT_LT(polls, 100);
  }
  EXPECT_EQ(Now(), 16u);
  EXPECT_EQ(polls, 8);
}

TEST_F(HostTimeline, ASleepDeliversATimedItemAtItsOwnMoment) {
  Start("wait:40 F1 wait:0 F2");
  host_->SleepUntil(1000);
  // F1 arrived at 40; F2 waits until F1 is read, since one item at a time is in flight.
  EXPECT_EQ(Queued(), std::vector<std::uint16_t>{kF1});
  EXPECT_EQ(Now(), 1000u);
  EXPECT_EQ(Read(), kF1);
  host_->Poll();
  EXPECT_EQ(Queued(), std::vector<std::uint16_t>{kF2}) << "wait:0 arrives as soon as F1 is read";
}

TEST_F(HostTimeline, WaitingForAKeyJumpsTheClockToTheNextTimedItem) {
  Start("wait:250 F1 wait:1000 F2");
  EXPECT_EQ(Read(), kF1);
  EXPECT_EQ(Now(), 250u);
  EXPECT_EQ(Read(), kF2);
  EXPECT_EQ(Now(), 1250u);
}

TEST_F(HostTimeline, AGroupArrivesTogetherAndIsConsumedWhenItsLastKeyIsRead) {
  Start("[F1 F2 F3] wait:10 F4");
  host_->WaitForKey();
  EXPECT_EQ(Queued(), (std::vector<std::uint16_t>{kF1, kF2, kF3}));
  EXPECT_EQ(Read(), kF1);
  EXPECT_EQ(Read(), kF2);
  Delay(50);
  EXPECT_TRUE(Queued() == (std::vector<std::uint16_t>{kF3})) << "F4 came before the group was read";
  EXPECT_EQ(Read(), kF3);  // read at 50
  host_->SleepUntil(59);
  EXPECT_EQ(Queued(), (std::vector<std::uint16_t>{}));
  host_->SleepUntil(60);
  EXPECT_EQ(Queued(), (std::vector<std::uint16_t>{kF4}));
}

TEST_F(HostTimeline, AnUntimedShotIsTakenAtTheNextBlockingWait) {
  Start("shot:a.png F1");
  screen_.Plot(1, 1, 14);
  Delay(10);
  EXPECT_TRUE(host_->shots().empty());
  screen_.Plot(2, 2, 9);
  EXPECT_EQ(Read(), kF1);
  ASSERT_EQ(host_->shots().size(), 1u);
  const ShotEvent& shot = host_->shots()[0];
  EXPECT_EQ(shot.path, "a.png");
  EXPECT_EQ(shot.time_ms, 10u);
  EXPECT_EQ(shot.screen.At(1, 1), 14);
  EXPECT_EQ(shot.screen.At(2, 2), 9);
  EXPECT_FALSE(shot.write_failed);
}

TEST_F(HostTimeline, TimedShotsAreTakenWhenTheClockReachesThemWhileTheProgramIsBusy) {
  Start("wait:50 shot:a.png wait:50 shot:b.png wait:5 F1");
  screen_.Plot(0, 0, 3);
  host_->SleepUntil(80);
  ASSERT_EQ(host_->shots().size(), 1u);
  EXPECT_EQ(host_->shots()[0].time_ms, 50u);
  EXPECT_EQ(host_->shots()[0].screen.At(0, 0), 3);
  screen_.Plot(0, 0, 4);
  host_->SleepUntil(104);
  ASSERT_EQ(host_->shots().size(), 2u);
  EXPECT_EQ(host_->shots()[1].time_ms, 100u);
  EXPECT_EQ(host_->shots()[1].screen.At(0, 0), 4);
  EXPECT_TRUE(keys_.empty());
  // A shot counts as consumed when taken: the key after it waits from that moment.
  host_->SleepUntil(105);
  EXPECT_EQ(Queued(), std::vector<std::uint16_t>{kF1});
}

TEST_F(HostTimeline, TheTimeLimitStopsTheClockAtTheLimit) {
  Start("wait:1000 shot:a.png", 1000);
  host_->SleepUntil(999);
  EXPECT_EQ(Now(), 999u);
  screen_.Plot(5, 5, 13);  // drawn in the middle of an animation
  ExpectQuietStop([&] { host_->SleepUntil(5000); });
  EXPECT_EQ(Now(), 1000u);
  host_->RunEnded(screen_);
  EXPECT_EQ(host_->last_screen().At(5, 5), 13) << "the final screen is the one at the limit";
  ASSERT_EQ(host_->shots().size(), 1u) << "a shot due at the limit itself is still taken";
  EXPECT_EQ(host_->shots()[0].time_ms, 1000u);
}

TEST_F(HostTimeline, TheTimeLimitAlsoEndsAWaitForAKeyThatComesTooLate) {
  Start("wait:5000 F1", 1000);
  ExpectQuietStop([&] { (void)Read(); });
  EXPECT_EQ(Now(), 1000u);
  EXPECT_TRUE(keys_.empty());
}

TEST_F(HostTimeline, AnEmptyScriptEndsAtTheFirstBlockingWait) {
  Start("");
  Delay(400);
  ExpectQuietStop([&] { host_->WaitForKey(); });
  EXPECT_EQ(Now(), 400u);
  EXPECT_EQ(host_->items_left(), 0u);
}

TEST_F(HostTimeline, AutoRepeatCopiesAreTypeAheadBehindTheKey) {
  // Three copies of F3 typed while the program is busy, then F1 once it blocks.
  Start("[F3 F3 F3] F1");
  EXPECT_EQ(Read(), kF3);
  EXPECT_EQ(Queued(), (std::vector<std::uint16_t>{kF3, kF3}));
  EXPECT_EQ(Read(), kF3);
  EXPECT_EQ(Read(), kF3);
  EXPECT_EQ(Read(), kF1);
}

TEST_F(HostTimeline, TonesAreLoggedWithTheirStartAndLength) {
  Start("");
  host_->ToneOn(440);
  Delay(100);
  host_->ToneOn(880);  // replaces the sounding tone
  Delay(50);
  host_->ToneOff();
  host_->ToneOff();  // nothing sounds: nothing to log
  Delay(5);
  host_->ToneOn(220);
  Delay(20);
  host_->Finish();  // closes the tone still sounding
  EXPECT_EQ(host_->sounds(),
            (std::vector<SoundEvent>{{0, 440, 100}, {100, 880, 50}, {155, 220, 20}}));
}

TEST_F(HostTimeline, ConsoleLinesAreKeptAsUtf8WithTheirTimes) {
  Start("");
  host_->ConsoleLine("Loading");
  Delay(300);
  host_->ConsoleLine("\x8E\xE8\xA8\xA1\xAA\xA0");  // "Ошибка" in code page 866
  ASSERT_EQ(host_->console().size(), 2u);
  EXPECT_EQ(host_->console()[0].time_ms, 0u);
  EXPECT_EQ(host_->console()[0].utf8_line, "Loading");
  EXPECT_EQ(host_->console()[1].time_ms, 300u);
  EXPECT_EQ(host_->console()[1].utf8_line, "Ошибка");
}

TEST_F(HostTimeline, TheLastScreenIsHandedOverWhenTheRunEnds) {
  Start("");
  screen_.Plot(10, 10, 12);
  host_->GraphicsMode(false);
  EXPECT_EQ(host_->last_screen().At(10, 10), kBlack) << "a copy of the screen was kept mid-run";
  screen_.Plot(10, 10, 2);
  ExpectQuietStop([&] { host_->WaitForKey(); });
  host_->RunEnded(screen_);
  EXPECT_EQ(host_->last_screen().At(10, 10), 2);
  const Screen last = host_->TakeLastScreen();
  EXPECT_EQ(last.At(10, 10), 2);
}

}  // namespace
}  // namespace vellumar
