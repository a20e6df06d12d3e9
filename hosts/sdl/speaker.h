// The PC speaker through SDL audio: a square wave whose tone changes keep their moments.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vellumar {

// The speaker's tone changes on the sample clock, rendered as a square wave. Each change lands
// at the sample of its moment, so a 500 ms note lasts 500 ms of samples however the audio
// device's requests fall.
class ToneTimeline {
 public:
  static constexpr std::size_t kCapacity = 64;
  static constexpr std::int16_t kAmplitude = 6000;

  explicit ToneTimeline(int sample_rate) : sample_rate_(sample_rate) {}

  // From sample `at` on, sound `hz` (0 for silence). Changes must come in time order; when more
  // than kCapacity wait to be rendered, the oldest takes effect at once.
  void Schedule(std::int64_t at, std::uint32_t hz);
  // Fills `out` with the samples from `start` on. A change scheduled before `start` that was not
  // yet rendered takes effect at `start`.
  void Render(std::int64_t start, std::span<std::int16_t> out);
  // Silent, with no change waiting.
  [[nodiscard]] bool idle() const { return count_ == 0 && step_ == 0; }

 private:
  struct Change {
    std::int64_t at;
    std::uint32_t hz;
  };
  void Apply(std::uint32_t hz);

  int sample_rate_;
  std::array<Change, kCapacity> changes_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::uint32_t phase_ = 0;  // the wave's position in its period, a full turn being 2^32
  std::uint32_t step_ = 0;   // phase advance per sample; 0 while silent
};

// The audio device. Without one the speaker is silent and the program runs on.
class Speaker {
 public:
  Speaker();
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  void ToneOn(std::uint32_t hz);
  void ToneOff();
  [[nodiscard]] bool has_device() const { return device_ != 0; }

 private:
  static void SDLCALL FillCallback(void* self, Uint8* stream, int length);
  void Fill(std::span<std::int16_t> out);
  void Schedule(std::uint32_t hz);
  // The sample clock, on the same counter as the program's time.
  [[nodiscard]] std::int64_t NowSamples() const;

  SDL_AudioDeviceID device_ = 0;
  int sample_rate_ = 0;
  int frames_ = 0;
  Uint64 counter_origin_ = 0;
  Uint64 counter_frequency_ = 1;
  ToneTimeline timeline_{1};
  // Touched by the audio thread only.
  std::int64_t render_at_ = 0;
  std::int64_t silent_run_ = 0;  // samples of silence rendered since the last tone
  bool rendering_ = false;
};

}  // namespace vellumar
