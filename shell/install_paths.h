// Where the program finds its window module and its data files: relative to its own executable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellumar {

// The directory of the running executable, with links resolved; none when it cannot be known.
[[nodiscard]] std::optional<std::filesystem::path> ExecutableDir();

// Where the window module is looked for, in order: beside the executable (the build tree),
// then the module directory of the installed tree the executable belongs to.
[[nodiscard]] std::vector<std::filesystem::path> WindowModuleDirs();

// Where the program looks for its data files after the current directory: beside the
// executable (the build tree), then the data directory of the installed tree.
[[nodiscard]] std::vector<std::filesystem::path> DefaultDataDirs();

// The one line to tell the user when the font is in none of the places the program reads it
// from (the current directory, then `data_dirs`); none when it is found.
[[nodiscard]] std::optional<std::string> MissingFontNotice(
    const std::vector<std::filesystem::path>& data_dirs);

// Writes MissingFontNotice on stderr when there is one.
void ReportMissingFont(const std::vector<std::filesystem::path>& data_dirs);

}  // namespace vellumar
