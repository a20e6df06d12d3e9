// The last-chance handler of the first run-time failure, and its tune.
#pragma once

#include <cstdint>
#include <optional>

#include "app/program_state.h"
#include "platform/platform.h"

namespace vellumar {

// The pitch of a note index, or none for an index without an entry (a rest).
[[nodiscard]] std::optional<std::uint32_t> NoteFrequency(std::int16_t note);
void PlayNote(Platform& platform, std::int16_t note, std::uint16_t duration_ms);
void PlayErrorTune(Platform& platform);
// The tune and the message box; the caller then resumes at the restart point.
void FatalErrorHandler(Platform& platform, ProgramState& state);

}  // namespace vellumar
