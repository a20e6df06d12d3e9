// The fatal-error handler: the tune, the message, then the caller restarts the main screen.
#include "app/fatal_error.h"

#include <array>

#include "ui/dialogs.h"

namespace vellumar {

namespace {

struct Note {
  std::int16_t index;
  std::uint32_t hz;
};

// Kept as the DOS version tuned them: several pitches a hertz or two off the equal scale.
constexpr std::array<Note, 17> kNoteTable = {{
    {0, 247},
    {1, 262},
    {2, 294},
    {-3, 312},
    {3, 330},
    {4, 349},
    {5, 392},
    {-6, 416},
    {6, 440},
    {7, 494},
    {8, 524},
    {9, 588},
    {10, 660},
    {11, 698},
    {12, 783},
    {13, 878},
    {14, 985},
}};

struct TuneStep {
  std::int16_t note;  // kPause for a pause with the speaker off
  std::uint16_t duration_ms;
};
constexpr std::int16_t kPause = 0x7FFF;

constexpr std::array<TuneStep, 16> kErrorTune = {{
    {1, 500},
    {kPause, 10},
    {1, 500},
    {1, 200},
    {kPause, 10},
    {1, 500},
    {kPause, 10},
    {-3, 400},
    {2, 200},
    {2, 400},
    {kPause, 10},
    {1, 200},
    {1, 400},
    {kPause, 10},
    {0, 200},
    {1, 400},
}};

constexpr Cp866String kErrorTitle{u8"Ошибка"};
constexpr Cp866String kFatalErrorText{u8"Произошла ФАТАЛЬНАЯ ОШИБКА!!!"};

}  // namespace

std::optional<std::uint32_t> NoteFrequency(std::int16_t note) {
  for (const Note& entry : kNoteTable) {
    if (entry.index == note) return entry.hz;
  }
  return std::nullopt;
}

void PlayNote(Platform& platform, std::int16_t note, std::uint16_t duration_ms) {
  if (const auto hz = NoteFrequency(note)) platform.Sound(*hz);
  platform.Delay(duration_ms);
  platform.NoSound();
}

void PlayErrorTune(Platform& platform) {
  for (const TuneStep& step : kErrorTune) {
    if (step.note == kPause) {
      platform.Delay(step.duration_ms);
    } else {
      PlayNote(platform, step.note, step.duration_ms);
    }
  }
}

void FatalErrorHandler(Platform& platform, ProgramState& state) {
  PlayErrorTune(platform);
  ShowMessage(platform, state, kErrorTitle, kFatalErrorText);
}

}  // namespace vellumar
