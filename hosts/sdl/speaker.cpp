// The square-wave speaker: its tone timeline and the SDL audio device that plays it.
#include "hosts/sdl/speaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vellumar {

namespace {

constexpr int kSampleRate = 48000;
// 5 ms a request: a tone starts within about 10 ms (the render lag plus one buffer).
constexpr int kBufferFrames = 240;
constexpr Uint64 kDrainLimitMs = 500;
constexpr Uint32 kDrainPollMs = 5;

// Keeps the sound libraries' own complaints off the terminal while a device is looked for: on a
// machine without a sound card, ALSA writes eight lines about every card it did not find.
class StderrSilenced {
 public:
  StderrSilenced() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
#ifdef _WIN32
    const int null = open("NUL", O_WRONLY);
#else
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
#endif
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~StderrSilenced() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StderrSilenced(const StderrSilenced&) = delete;
  StderrSilenced& operator=(const StderrSilenced&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

void ToneTimeline::Schedule(std::int64_t at, std::uint32_t hz) {
  if (count_ == kCapacity) {
    Apply(changes_[head_].hz);
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
  changes_[(head_ + count_) % kCapacity] = Change{at, hz};
  ++count_;
}

void ToneTimeline::Apply(std::uint32_t hz) {
  const bool was_silent = step_ == 0;
  // Above half the rate a tone cannot be carried (and is far beyond hearing): silence.
  const auto rate = static_cast<std::uint64_t>(sample_rate_);
  const bool carried = hz != 0 && 2 * static_cast<std::uint64_t>(hz) <= rate;
  const std::uint64_t step = carried ? (static_cast<std::uint64_t>(hz) << 32) / rate : 0;
  step_ = static_cast<std::uint32_t>(step);
  // A tone out of silence starts at the top of its wave; a change of pitch keeps the phase.
  if (was_silent) phase_ = 0;
}

void ToneTimeline::Render(std::int64_t start, std::span<std::int16_t> out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::int64_t at = start + static_cast<std::int64_t>(i);
    while (count_ > 0 && changes_[head_].at <= at) {
      Apply(changes_[head_].hz);
      head_ = (head_ + 1) % kCapacity;
      --count_;
    }
    if (step_ == 0) {
      out[i] = 0;
    } else {
      out[i] = (phase_ & 0x80000000u) == 0 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
      phase_ += step_;
    }
  }
}

Speaker::Speaker() {
  counter_origin_ = SDL_GetPerformanceCounter();
  counter_frequency_ = SDL_GetPerformanceFrequency();
  const StderrSilenced quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kBufferFrames;
  wanted.callback = &Speaker::FillCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // The buffer size stays ours: SDL then keeps each request at exactly kBufferFrames, also on
  // drivers that would pick another size (some of which then hand over too short a buffer).
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  sample_rate_ = obtained.freq;
  frames_ = obtained.samples;
  timeline_ = ToneTimeline(sample_rate_);
  SDL_PauseAudioDevice(device_, 0);
}

Speaker::~Speaker() {
  if (device_ == 0) return;
  // The device plays a little behind the program: let it finish what was scheduled, so that a
  // tune is heard to its end when the program quits right after it; a tone the program left
  // sounding (the window closed in the middle of a note) stops now.
  Schedule(0);
  const Uint64 give_up = SDL_GetTicks64() + kDrainLimitMs;
  for (;;) {
    SDL_LockAudioDevice(device_);
    const bool done = timeline_.idle();
    SDL_UnlockAudioDevice(device_);
    if (done || SDL_GetTicks64() >= give_up) break;
    SDL_Delay(kDrainPollMs);
  }
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Speaker::ToneOn(std::uint32_t hz) {
  Schedule(hz);
}

void Speaker::ToneOff() {
  Schedule(0);
}

void Speaker::Schedule(std::uint32_t hz) {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  timeline_.Schedule(NowSamples(), hz);
  SDL_UnlockAudioDevice(device_);
}

std::int64_t Speaker::NowSamples() const {
  const Uint64 elapsed = SDL_GetPerformanceCounter() - counter_origin_;
  const Uint64 rate = static_cast<Uint64>(sample_rate_);
  return static_cast<std::int64_t>(elapsed / counter_frequency_ * rate +
                                   elapsed % counter_frequency_ * rate / counter_frequency_);
}

void SDLCALL Speaker::FillCallback(void* self, Uint8* stream, int length) {
  static_cast<Speaker*>(self)->Fill(
      std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(stream),
                              static_cast<std::size_t>(length) / sizeof(std::int16_t)));
}

void Speaker::Fill(std::span<std::int16_t> out) {
  // Render one buffer behind the clock, so that the changes of that stretch are already known.
  // A device whose clock runs apart from ours is brought back into step after a stretch of
  // silence, where the jump cannot be heard and no tune is under way (its pauses are short),
  // or at once when it has gone far.
  const std::int64_t ideal = NowSamples() - frames_;
  const std::int64_t drift = std::llabs(render_at_ - ideal);
  silent_run_ = timeline_.idle() ? silent_run_ + static_cast<std::int64_t>(out.size()) : 0;
  const bool far = drift > sample_rate_ / 2;
  const bool quietly_apart = drift > 2 * frames_ && silent_run_ >= sample_rate_ / 10;
  if (!rendering_ || far || quietly_apart) render_at_ = ideal;
  rendering_ = true;
  timeline_.Render(render_at_, out);
  render_at_ += static_cast<std::int64_t>(out.size());
}

}  // namespace vellumar
