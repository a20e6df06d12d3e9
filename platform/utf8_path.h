// File names as the program holds them (UTF-8 text) and as the system takes them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vellumar {

// The path that a UTF-8 name means: the same bytes on POSIX, the same characters in the wide
// names of Windows (where a narrow string would be read in the ANSI code page).
[[nodiscard]] std::filesystem::path PathFromUtf8(std::string_view utf8);

// The path's name as UTF-8 text, for messages and comparisons.
[[nodiscard]] std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace vellumar
