// Where the program finds its window module and its data files: relative to its own executable.
#include "shell/install_paths.h"

#include <iostream>
#include <system_error>

#include "platform/platform.h"
#include "shell/build_info.h"
#include "shell/translation.h"

namespace vellumar {

namespace {

constexpr const char* kFontFileName = "vgarus.fnt";

std::vector<std::filesystem::path> BesideAndBelow(const char* from_bin) {
  std::vector<std::filesystem::path> dirs;
  if (const auto exe_dir = ExecutableDir()) {
    dirs.push_back(*exe_dir);
    dirs.push_back((*exe_dir / from_bin).lexically_normal());
  }
  return dirs;
}

}  // namespace

std::optional<std::filesystem::path> ExecutableDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

std::vector<std::filesystem::path> WindowModuleDirs() {
  return BesideAndBelow(kWindowDirFromBin);
}

std::vector<std::filesystem::path> DefaultDataDirs() {
  return BesideAndBelow(kDataDirFromBin);
}

std::optional<std::string> MissingFontNotice(const std::vector<std::filesystem::path>& data_dirs) {
  if (FindDataFile(kFontFileName, data_dirs)) return std::nullopt;
  std::string places = Tr("the current directory");
  for (const auto& dir : data_dirs) places += ", " + dir.string();
  return "vellumar: " +
         Tr("{} is in none of {}; the program runs without its texts", {kFontFileName, places});
}

// Changed from the DOS version: it ran with invisible texts and said nothing when the font
// was missing; the run still goes on as before, but the user learns why the screen is blank.
void ReportMissingFont(const std::vector<std::filesystem::path>& data_dirs) {
  if (const auto notice = MissingFontNotice(data_dirs)) std::cerr << *notice << '\n';
}

}  // namespace vellumar
