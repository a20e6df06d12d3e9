// Screens as PNG files: the bytes, and writing them.
#pragma once

#include <filesystem>
#include <string>

#include "platform/output_file.h"
#include "platform/screen.h"

namespace vellumar {

// The whole PNG file of the screen: 4-bit palette-indexed, entries 0..15 the standard colours.
[[nodiscard]] std::string ScreenPngBytes(const Screen& screen);

// Writes that file through the program's output writer.
[[nodiscard]] OutputResult WriteScreenPng(const Screen& screen, const std::filesystem::path& path);

}  // namespace vellumar
