// Where the program finds its window module and its data files: relative to its own executable.
#include "shell/install_paths.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <iostream>
#include <system_error>

#include "platform/platform.h"
#include "platform/utf8_path.h"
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

#ifdef _WIN32
// The executable's own wide name: any folder it was unpacked into, Cyrillic letters included.
std::optional<std::filesystem::path> ExecutableDir() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (size == 0) return std::nullopt;
    if (size < name.size()) {
      name.resize(size);
      break;
    }
    name.resize(name.size() * 2);
  }
  const std::filesystem::path exe(name);
  if (!exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}
#else
std::optional<std::filesystem::path> ExecutableDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}
#endif

std::vector<std::filesystem::path> WindowModuleDirs() {
  return BesideAndBelow(kWindowDirFromBin);
}

std::vector<std::filesystem::path> DefaultDataDirs() {
  return BesideAndBelow(kDataDirFromBin);
}

std::optional<std::string> MissingFontNotice(const std::vector<std::filesystem::path>& data_dirs) {
  if (FindDataFile(kFontFileName, data_dirs)) return std::nullopt;
  std::string places = Tr("the current directory");
  for (const auto& dir : data_dirs) places += ", " + Utf8FromPath(dir);
  return "vellumar: " +
         Tr("{} is in none of {}; the program runs without its texts", {kFontFileName, places});
}

// Changed from the DOS version: it ran with invisible texts and said nothing when the font
// was missing; the run still goes on as before, but the user learns why the screen is blank.
void ReportMissingFont(const std::vector<std::filesystem::path>& data_dirs) {
  if (const auto notice = MissingFontNotice(data_dirs)) std::cerr << *notice << '\n';
}

}  // namespace vellumar
