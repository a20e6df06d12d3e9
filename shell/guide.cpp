// Finding the guide's page for the user's language and handing it to the desktop's viewer.
#include "shell/guide.h"

#ifdef _WIN32
#include <windows.h>
// ShellExecuteW; after windows.h, which it needs.
#include <shellapi.h>
#elif !defined(__EMSCRIPTEN__)
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/utf8_path.h"
#include "shell/build_info.h"
#include "shell/command_line.h"
#include "shell/install_paths.h"
#include "shell/message_text.h"
#include "shell/translation.h"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
extern char** environ;
#endif

namespace vellumar {

namespace {

constexpr const char* kGuidePage = "GUIDE.html";
constexpr const char* kRussianGuidePage = "GUIDE.ru.html";
// The build tree and the Windows folder keep the pages in this folder beside the executable.
constexpr const char* kBuildDocDir = "doc";

#ifdef _WIN32
bool OpenWithTheDesktop(const std::filesystem::path& page, std::string& why) {
  // Above 32 is success; the page's wide name is passed as it is.
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return true;
  why = Tr("the Windows shell could not open it (error {})", {std::to_string(result)});
  return false;
}
#elif defined(__EMSCRIPTEN__)
// The headless program under node has no desktop to show a page on.
bool OpenWithTheDesktop(const std::filesystem::path&, std::string& why) {
  why = Tr("cannot start xdg-open: {}", {std::strerror(ENOSYS)});
  return false;
}
#else
// xdg-open is run directly with the page's name as its one argument: no shell reads the name.
bool OpenWithTheDesktop(const std::filesystem::path& page, std::string& why) {
  std::string program = "xdg-open";
  std::string name = page.string();
  char* argv[] = {program.data(), name.data(), nullptr};
  pid_t child = 0;
  if (const int error = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
      error != 0) {
    why = Tr("cannot start xdg-open: {}", {std::strerror(error)});
    return false;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      why = Tr("cannot start xdg-open: {}", {std::strerror(errno)});
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  why = WIFEXITED(status)
            ? Tr("xdg-open ended with status {}", {std::to_string(WEXITSTATUS(status))})
            : Tr("xdg-open was stopped by a signal");
  return false;
}
#endif

}  // namespace

std::vector<std::filesystem::path> GuideDirs() {
  std::vector<std::filesystem::path> dirs;
  if (const auto exe_dir = ExecutableDir()) {
    dirs.push_back(*exe_dir / kBuildDocDir);
#ifndef _WIN32
    // The Windows folder keeps everything beside the executable: it has no share\doc.
    dirs.push_back((*exe_dir / kDocDirFromBin).lexically_normal());
#endif
  }
  return dirs;
}

std::optional<std::filesystem::path> FindGuide(bool russian,
                                               const std::vector<std::filesystem::path>& dirs) {
  std::vector<const char*> pages;
  if (russian) pages.push_back(kRussianGuidePage);
  pages.push_back(kGuidePage);
  for (const char* page : pages) {
    for (const auto& dir : dirs) {
      std::error_code error;
      if (std::filesystem::is_regular_file(dir / page, error)) return dir / page;
    }
  }
  return std::nullopt;
}

int OpenGuide() {
  // The language the messages follow: on Windows also the language chosen for Windows.
  const bool russian = UserWantsRussian();
  const auto dirs = GuideDirs();
  const auto page = FindGuide(russian, dirs);
  if (!page) {
    std::string places;
    for (const auto& dir : dirs) places += (places.empty() ? "" : ", ") + Utf8FromPath(dir);
    ReportError(Tr("the guide {} is in none of {}", {kGuidePage, places}));
    return kStatusFailed;
  }
  std::string why;
  if (!OpenWithTheDesktop(*page, why)) {
    ReportError(Tr("cannot open the guide {}: {}", {QuotedForMessage(Utf8FromPath(*page)), why}));
    return kStatusFailed;
  }
  return kStatusOk;
}

}  // namespace vellumar
