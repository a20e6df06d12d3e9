// The window's speech: speech-dispatcher where it runs, else espeak-ng, loaded only when wanted.
#include "hosts/sdl/speech.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/output_file.h"
#include "shell/spoken_text.h"

namespace vellumar {

namespace {

// Finds a speech service at run time and passes the program's announcements to it. OpenSpeech
// tries DispatcherSpeech first and falls back to EspeakSpeech, while OpenSpeechToFile uses
// EspeakSpeech alone. Both resolve every library function they need before Open hands out an
// object, so Say calls its function pointers unchecked. Announcer sits on top: it decides whether
// a text interrupts or queues, and remembers what was said since the last key for the repeat.
constexpr const char* kLanguage = "ru";
constexpr std::size_t kMaxRepeated = 16;

// A library opened only when speech is wanted, closed with it. Windows has no speech-dispatcher;
// an espeak-ng installed there is not looked for yet, so the window runs silent.
class Library {
 public:
#ifdef _WIN32
  // The handle stays null here, so loaded() is false and both Open functions return null.
  explicit Library(const char* /*name*/) {}
#else
  // RTLD_NOW makes a library with unresolved functions fail here instead of in the middle of a
  // Say; RTLD_LOCAL keeps its symbols from serving libraries loaded later.
  explicit Library(const char* name) : handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
#endif
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
#ifndef _WIN32
    if (handle_ != nullptr) dlclose(handle_);
#endif
  }
  [[nodiscard]] bool loaded() const {
    return handle_ != nullptr;
  }
  template <typename F>
  [[nodiscard]] F* Get(const char* symbol) const {
#ifdef _WIN32
    static_cast<void>(symbol);
    return nullptr;
#else
    // Nothing checks the symbol against F: the type given must match the library's C declaration.
    // A missing symbol gives null.
    return handle_ == nullptr ? nullptr : reinterpret_cast<F*>(dlsym(handle_, symbol));
#endif
  }

 private:
  void* handle_ = nullptr;
};

// speech-dispatcher's client library, libspeechd.
using SpdOpen = void*(const char*, const char*, const char*, int);
using SpdSay = int(void*, int, const char*);
using SpdSetLanguage = int(void*, const char*);
using SpdCancel = int(void*);
using SpdClose = void(void*);
constexpr int kSpdModeSingle = 0;
// Queued behind what is being said: a text-priority message would cut its forerunner short
// (the analysis's fourteen lines by the status line drawn just after them).
constexpr int kSpdMessage = 2;

class DispatcherSpeech final : public Speech {
 public:
  // Any early return destroys the half-built object. That is harmless because the connection is
  // opened only after close_ is known to be there, and the destructor closes only a connection
  // that was made.
  static std::unique_ptr<Speech> Open() {
    auto speech = std::unique_ptr<DispatcherSpeech>(new DispatcherSpeech());
    if (!speech->library_.loaded()) return nullptr;
    auto* open = speech->library_.Get<SpdOpen>("spd_open");
    speech->say_ = speech->library_.Get<SpdSay>("spd_say");
    speech->cancel_ = speech->library_.Get<SpdCancel>("spd_cancel");
    speech->close_ = speech->library_.Get<SpdClose>("spd_close");
    auto* language = speech->library_.Get<SpdSetLanguage>("spd_set_language");
    if (!open || !speech->say_ || !speech->cancel_ || !speech->close_ || !language) return nullptr;
    speech->connection_ = open("vellumar", "main", nullptr, kSpdModeSingle);
    if (speech->connection_ == nullptr) return nullptr;
    language(speech->connection_, kLanguage);
    return speech;
  }
  // This body runs before library_ is destroyed, so the code behind close_ is still loaded.
  ~DispatcherSpeech() override {
    if (connection_ != nullptr) close_(connection_);
  }
  void Say(const std::string& utf8, bool interrupt) override {
    // Cancelling comes first: after say_ it would take the new text away too.
    if (interrupt) cancel_(connection_);
    say_(connection_, kSpdMessage, utf8.c_str());
  }
  [[nodiscard]] std::string name() const override { return "speech-dispatcher"; }

 private:
  DispatcherSpeech() : library_("libspeechd.so.2") {}
  Library library_;
  void* connection_ = nullptr;
  SpdSay* say_ = nullptr;
  SpdCancel* cancel_ = nullptr;
  SpdClose* close_ = nullptr;
};

// espeak-ng's library.
using EspeakInitialize = int(int, int, const char*, int);
using EspeakSetVoiceByName = int(const char*);
using EspeakSynth = int(const void*, std::size_t, unsigned, int, unsigned, unsigned, unsigned*,
                        void*);
using EspeakCallback = int(short*, int, void*);
using EspeakSetSynthCallback = void(EspeakCallback*);
using EspeakVoid = int();
constexpr int kAudioPlayback = 0;
constexpr int kAudioSynchronous = 2;
constexpr int kPositionCharacter = 1;
constexpr unsigned kCharsUtf8 = 1;

// The samples of a synchronous synthesis; espeak-ng calls back without a context of ours, and
// only one espeak-ng is loaded into a process.
std::vector<std::int16_t>* g_espeak_samples = nullptr;

// Receives the synthesis piece by piece and appends each to the vector Say has set. Calls without
// samples, such as the closing one, add nothing; returning 0 lets the synthesis go on.
int CollectSamples(short* samples, int count, void* /*events*/) {
  if (g_espeak_samples != nullptr && samples != nullptr && count > 0) {
    g_espeak_samples->insert(g_espeak_samples->end(), samples, samples + count);
  }
  return 0;
}

// Writes the low byte first whatever the host's byte order: 22050 (0x5622) in 4 bytes becomes 22
// 56 00 00.
void AppendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string WavFile(const std::vector<std::int16_t>& samples, std::uint32_t rate) {
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string wav = "RIFF";
  // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
  // data: 1000 samples give 2000 data bytes, 2036 here and a file of 2044.
  AppendLittleEndian(wav, 36 + data_bytes, 4);
  wav += "WAVEfmt ";
  AppendLittleEndian(wav, 16, 4);
  AppendLittleEndian(wav, 1, 2);  // PCM
  AppendLittleEndian(wav, 1, 2);  // mono
  AppendLittleEndian(wav, rate, 4);
  // Bytes per second, then bytes per frame and bits per sample: one channel of two bytes at 22050
  // Hz gives 44100, 2 and 16.
  AppendLittleEndian(wav, rate * 2, 4);
  AppendLittleEndian(wav, 2, 2);
  AppendLittleEndian(wav, 16, 2);
  wav += "data";
  AppendLittleEndian(wav, data_bytes, 4);
  for (const std::int16_t s : samples) AppendLittleEndian(wav, static_cast<std::uint16_t>(s), 2);
  return wav;
}

class EspeakSpeech final : public Speech {
 public:
  // Playing on the sound card, or into `wav` when it is given.
  static std::unique_ptr<Speech> Open(const std::filesystem::path* wav, std::string& why) {
    auto speech = std::unique_ptr<EspeakSpeech>(new EspeakSpeech());
    if (!speech->library_.loaded()) {
      why = "espeak-ng is not installed (libespeak-ng.so.1)";
      return nullptr;
    }
    auto* initialize = speech->library_.Get<EspeakInitialize>("espeak_Initialize");
    auto* voice = speech->library_.Get<EspeakSetVoiceByName>("espeak_SetVoiceByName");
    auto* callback = speech->library_.Get<EspeakSetSynthCallback>("espeak_SetSynthCallback");
    speech->synth_ = speech->library_.Get<EspeakSynth>("espeak_Synth");
    speech->cancel_ = speech->library_.Get<EspeakVoid>("espeak_Cancel");
    speech->synchronize_ = speech->library_.Get<EspeakVoid>("espeak_Synchronize");
    speech->terminate_ = speech->library_.Get<EspeakVoid>("espeak_Terminate");
    if (!initialize || !voice || !callback || !speech->synth_ || !speech->cancel_ ||
        !speech->synchronize_ || !speech->terminate_) {
      why = "libespeak-ng.so.1 lacks a function it should have";
      return nullptr;
    }
    // A positive result is the sample rate, which the WAV header needs later.
    const int rate = initialize(wav ? kAudioSynchronous : kAudioPlayback, 0, nullptr, 0);
    if (rate <= 0) {
      why = "espeak-ng could not start";
      return nullptr;
    }
    // Set before the voice is chosen, so that a missing voice still ends in terminate_ when the
    // object is dropped.
    speech->started_ = true;
    if (voice(kLanguage) != 0) {
      why = "espeak-ng has no Russian voice";
      return nullptr;
    }
    // A non-empty wav_ is also what tells Say to collect samples instead of playing.
    if (wav != nullptr) {
      speech->wav_ = *wav;
      speech->rate_ = static_cast<std::uint32_t>(rate);
      callback(&CollectSamples);
    }
    return speech;
  }
  // terminate_ has to run here, while library_ is still open, and only if initialize succeeded.
  ~EspeakSpeech() override {
    if (g_espeak_samples == &samples_) g_espeak_samples = nullptr;
    if (started_) terminate_();
  }
  void Say(const std::string& utf8, bool interrupt) override {
    if (wav_.empty()) {
      if (interrupt) cancel_();
      // The size counts the terminating zero. Playback goes on after the call returns, so the
      // program is not held up.
      synth_(utf8.c_str(), utf8.size() + 1, 0, kPositionCharacter, 0, kCharsUtf8, nullptr, nullptr);
      return;
    }
    // samples_ is not emptied between calls, so the file grows: a text of 1000 samples and then
    // one of 500 leave a file of 1500. `interrupt` has no effect here.
    g_espeak_samples = &samples_;
    synth_(utf8.c_str(), utf8.size() + 1, 0, kPositionCharacter, 0, kCharsUtf8, nullptr, nullptr);
    // Waits until the samples are complete, before the pointer is cleared and the file built.
    synchronize_();
    g_espeak_samples = nullptr;
    (void)WriteOutputFile(wav_.string(), WavFile(samples_, rate_));
  }
  [[nodiscard]] std::string name() const override { return "espeak-ng"; }

 private:
  EspeakSpeech() : library_("libespeak-ng.so.1") {}
  Library library_;
  bool started_ = false;
  EspeakSynth* synth_ = nullptr;
  EspeakVoid* cancel_ = nullptr;
  EspeakVoid* synchronize_ = nullptr;
  EspeakVoid* terminate_ = nullptr;
  std::filesystem::path wav_;
  std::uint32_t rate_ = 0;
  std::vector<std::int16_t> samples_;
};

}  // namespace

// Falls back also when speech-dispatcher's library is there but no connection can be made. `why`
// is written only when espeak-ng fails too.
std::unique_ptr<Speech> OpenSpeech(std::string& why) {
  if (auto dispatcher = DispatcherSpeech::Open()) return dispatcher;
  auto espeak = EspeakSpeech::Open(nullptr, why);
  if (!espeak) why = "neither speech-dispatcher nor espeak-ng can speak: " + why;
  return espeak;
}

std::unique_ptr<Speech> OpenSpeechToFile(const std::filesystem::path& wav, std::string& why) {
  return EspeakSpeech::Open(&wav, why);
}

void Announcer::Announce(const Announcement& announcement) {
  // The status line that follows says where the user is now.
  if (announcement.kind == AnnouncementKind::kClosed) return;
  const std::string spoken = SpokenAnnouncement(announcement);
  if (spoken.empty()) return;
  // After a key, the window's text is fresh and interrupts; the status line that follows is not,
  // so it queues and joins said_. The returns above leave moved_on_ set, so an announcement with
  // nothing to say does not use up the interruption.
  const bool fresh = moved_on_ || announcement.kind == AnnouncementKind::kAlert;
  moved_on_ = false;
  if (fresh) said_.clear();
  // The demo draws graph after graph without a key: the repeat keeps the latest of them.
  if (said_.size() == kMaxRepeated) said_.pop_front();
  // Kept even without a speech service, so last() still tells what would have been said.
  said_.push_back(spoken);
  if (speech_) speech_->Say(spoken, fresh);
}

std::string Announcer::last() const {
  std::string all;
  for (const std::string& text : said_) {
    // A text that already ends its sentence gets only a space: "Saved." and "Saved" followed by
    // "Ready" both give "Saved. Ready".
    if (!all.empty()) all += all.back() == '.' || all.back() == '!' ? " " : ". ";
    all += text;
  }
  return all;
}

// Leaves said_ and moved_on_ alone, so pressing the key again repeats the same texts.
void Announcer::RepeatLast() {
  if (speech_ && !said_.empty()) speech_->Say(last(), true);
}

}  // namespace vellumar
