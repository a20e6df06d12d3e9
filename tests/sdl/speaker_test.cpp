// The speaker: the tone timeline's samples, and the real audio device through SDL's disk driver.
#include "hosts/sdl/speaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace vellumar {
namespace {

constexpr int kRate = 48000;

std::vector<std::int16_t> RenderInBuffers(ToneTimeline& timeline, std::int64_t start,
                                          std::size_t samples, std::size_t buffer = 240) {
  std::vector<std::int16_t> out(samples);
  for (std::size_t at = 0; at < samples; at += buffer) {
    const std::size_t n = std::min(buffer, samples - at);
    timeline.Render(start + static_cast<std::int64_t>(at), std::span(out).subspan(at, n));
  }
  return out;
}

// The frequency of a square wave from the distance between its first and last sign change.
double MeasuredHz(const std::vector<std::int16_t>& wave, std::size_t begin, std::size_t end) {
  std::vector<std::size_t> flips;
  for (std::size_t i = begin + 1; i < end; ++i) {
    if ((wave[i] > 0) != (wave[i - 1] > 0)) flips.push_back(i);
  }
  if (flips.size() < 2) return 0;
  return (static_cast<double>(flips.size() - 1) / 2.0) /
         (static_cast<double>(flips.back() - flips.front()) / kRate);
}

std::size_t CountSounding(const std::vector<std::int16_t>& wave, std::size_t begin,
                          std::size_t end) {
  std::size_t n = 0;
  for (std::size_t i = begin; i < end; ++i) n += wave[i] != 0;
  return n;
}

TEST(ToneTimeline, ChangesLandOnTheirSamplesWhateverTheBuffers) {
  for (const std::size_t buffer : {240u, 256u, 1000u, 7u}) {
    SCOPED_TRACE(buffer);
    ToneTimeline timeline(kRate);
    timeline.Schedule(1000, 262);   // C4 from sample 1000
    timeline.Schedule(25000, 0);    // for 500 ms
    timeline.Schedule(25480, 312);  // 10 ms of silence, then D sharp
    timeline.Schedule(44680, 294);  // 400 ms later D, without a gap
    timeline.Schedule(54280, 0);    // for 200 ms
    const auto wave = RenderInBuffers(timeline, 0, 60000, buffer);
    EXPECT_EQ(CountSounding(wave, 0, 1000), 0u);
    EXPECT_EQ(CountSounding(wave, 1000, 25000), 24000u);
    EXPECT_EQ(CountSounding(wave, 25000, 25480), 0u);
    EXPECT_EQ(CountSounding(wave, 25480, 54280), 54280u - 25480u);
    EXPECT_EQ(CountSounding(wave, 54280, 60000), 0u);
    EXPECT_NEAR(MeasuredHz(wave, 1000, 25000), 262.0, 0.5);
    EXPECT_NEAR(MeasuredHz(wave, 25480, 44680), 312.0, 0.5);
    EXPECT_NEAR(MeasuredHz(wave, 44680, 54280), 294.0, 0.5);
    EXPECT_TRUE(timeline.idle());
  }
}

TEST(ToneTimeline, ToneOutOfSilenceStartsAtTheTopOfItsWave) {
  ToneTimeline timeline(kRate);
  timeline.Schedule(0, 440);
  std::vector<std::int16_t> out(4);
  timeline.Render(0, out);
  EXPECT_EQ(out[0], ToneTimeline::kAmplitude);
  EXPECT_FALSE(timeline.idle());
}

TEST(ToneTimeline, LateChangeTakesEffectAtTheNextRenderedSample) {
  ToneTimeline timeline(kRate);
  std::vector<std::int16_t> out(480);
  timeline.Render(0, out);
  timeline.Schedule(100, 440);  // already rendered past sample 100
  timeline.Render(480, out);
  EXPECT_EQ(CountSounding(out, 0, out.size()), out.size());
}

TEST(ToneTimeline, MoreChangesThanItHoldsKeepTheLatestState) {
  ToneTimeline timeline(kRate);
  for (std::uint32_t i = 0; i < ToneTimeline::kCapacity * 3; ++i) timeline.Schedule(i, 300 + i);
  timeline.Schedule(ToneTimeline::kCapacity * 3, 0);
  std::vector<std::int16_t> out(1000);
  timeline.Render(10000, out);
  EXPECT_EQ(CountSounding(out, 0, out.size()), 0u);
  EXPECT_TRUE(timeline.idle());
}

TEST(ToneTimeline, FrequenciesTheRateCannotCarryAreSilent) {
  for (const std::uint32_t hz : {24001u, 48000u, 65535u, 4'000'000'000u}) {
    ToneTimeline timeline(kRate);
    timeline.Schedule(0, hz);
    std::vector<std::int16_t> out(100);
    timeline.Render(0, out);
    EXPECT_EQ(CountSounding(out, 0, out.size()), 0u) << hz;
  }
}

class SpeakerDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of this process: the runner runs each test in a process of its own side by side,
    // and their fixtures may sit at the same address (the sanitizer's allocator hands out the
    // same one), so the address alone let one test's clean-up take another's device file.
    dir_ = std::filesystem::temp_directory_path() /
           ("vellumar-speaker-" + std::to_string(::getpid()) + "-" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
  std::filesystem::path dir_;
};

std::vector<std::int16_t> ReadRaw(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::int16_t> wave(bytes.size() / 2);
  std::memcpy(wave.data(), bytes.data(), wave.size() * 2);
  return wave;
}

// The first stretch of sound: its first sample and the one after its last.
std::pair<std::size_t, std::size_t> FirstTone(const std::vector<std::int16_t>& wave) {
  std::size_t first = 0;
  while (first < wave.size() && wave[first] == 0) ++first;
  std::size_t last = first;
  while (last < wave.size() && wave[last] != 0) ++last;
  return {first, last};
}

double CounterToSamples(Uint64 ticks) {
  return static_cast<double>(ticks) * kRate / static_cast<double>(SDL_GetPerformanceFrequency());
}

TEST_F(SpeakerDevice, ToneLastsAsLongAsItSoundedOnTheClock) {
  const auto raw = dir_ / "speaker.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  Uint64 sounded = 0;
  {
    Speaker speaker;
    ASSERT_TRUE(speaker.has_device());
    SDL_Delay(50);
    const Uint64 on = SDL_GetPerformanceCounter();
    speaker.ToneOn(440);
    SDL_Delay(200);
    speaker.ToneOff();
    sounded = SDL_GetPerformanceCounter() - on;
    SDL_Delay(100);
  }
  const auto wave = ReadRaw(raw);
  const auto [first, last] = FirstTone(wave);
  ASSERT_LT(first, wave.size());
  // The tone's samples span the time between the two calls, to within a millisecond.
  EXPECT_NEAR(static_cast<double>(last - first), CounterToSamples(sounded), kRate / 1000.0);
  EXPECT_NEAR(MeasuredHz(wave, first, last), 440.0, 1.0);
  EXPECT_EQ(CountSounding(wave, last, wave.size()), 0u);
}

// The device plays a little behind: closing it right after a tone still plays the tone to its
// end, and a tone left sounding stops when the speaker goes.
TEST_F(SpeakerDevice, ClosingPlaysWhatWasScheduledAndStopsATone) {
  for (const bool left_sounding : {false, true}) {
    SCOPED_TRACE(left_sounding ? "left sounding" : "switched off");
    const auto raw = dir_ / (left_sounding ? "sounding.raw" : "off.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    Uint64 sounded = 0;
    {
      Speaker speaker;
      ASSERT_TRUE(speaker.has_device());
      SDL_Delay(30);
      const Uint64 on = SDL_GetPerformanceCounter();
      speaker.ToneOn(262);
      SDL_Delay(150);
      if (!left_sounding) speaker.ToneOff();
      sounded = SDL_GetPerformanceCounter() - on;
    }
    const auto wave = ReadRaw(raw);
    const auto [first, last] = FirstTone(wave);
    ASSERT_LT(first, wave.size());
    EXPECT_NEAR(static_cast<double>(last - first), CounterToSamples(sounded), 2 * kRate / 1000.0);
    EXPECT_LT(last, wave.size()) << "the file ends while the tone sounds";
  }
}

TEST_F(SpeakerDevice, WithoutAnAudioDeviceTheSpeakerIsSilent) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Speaker speaker;
  EXPECT_FALSE(speaker.has_device());
  speaker.ToneOn(440);
  speaker.ToneOff();
}

}  // namespace
}  // namespace vellumar
