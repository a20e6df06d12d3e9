// The user's guide as a page in the user's language, found in the installed tree and opened
// with the desktop's own viewer (vellumar --guide).
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace vellumar {

// Where the guide's pages are looked for: the doc folder beside the executable (the build tree,
// the Windows folder), then, but on Windows, the installed tree's documentation folder.
[[nodiscard]] std::vector<std::filesystem::path> GuideDirs();

// The page to open: GUIDE.ru.html for a Russian user, GUIDE.html otherwise or when the Russian
// page is missing; none when neither is in `dirs`.
[[nodiscard]] std::optional<std::filesystem::path> FindGuide(
    bool russian, const std::vector<std::filesystem::path>& dirs);

// Opens the guide for the user's language (xdg-open, or the Windows shell), the file's name
// passed as one argument and never through a shell; says on stderr why when it cannot.
// Returns the process's exit status.
int OpenGuide();

}  // namespace vellumar
