// Reading a palette-indexed screen PNG back into a screen, for the golden comparisons.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/screen.h"

namespace vellumar::testing {

// The screen a 640x480 palette PNG holds, each pixel its palette index; nullopt for a missing
// file, another size or another kind of PNG.
std::optional<Screen> ReadScreenPng(const std::filesystem::path& path);

}  // namespace vellumar::testing
