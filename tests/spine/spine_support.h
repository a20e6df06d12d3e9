// Helpers of the end-to-end tests: in-process sessions, and the real binary run in a scratch
// directory.
#pragma once

#include <fcntl.h>
// The tests spell the standard palette in libpng's colour type.
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

namespace vellumar::spine {

inline HeadlessOptions SessionOptions(std::string script) {
  HeadlessOptions options;
  options.script = std::move(script);
  options.platform.seed = 1;
  options.platform.data_dirs = {std::filesystem::path(VELLUMAR_SOURCE_DIR) / "assets"};
  return options;
}

inline HeadlessResult RunSession(std::string script) {
  return RunHeadlessSession(SessionOptions(std::move(script)));
}

inline std::vector<std::string> ConsoleLines(const HeadlessResult& result) {
  std::vector<std::string> lines;
  for (const ConsoleEvent& event : result.console) lines.push_back(event.utf8_line);
  return lines;
}

inline bool SameScreen(const Screen& a, const Screen& b) {
  return a.pixels() == b.pixels();
}

// A fresh directory, removed with everything in it at the end of the test: the shared one, under
// the name the end-to-end tests know it by.
using ScratchDir = test_support::TempDir;

struct ProcessResult {
  int status = -1;  // the exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs the built vellumar with `args` in `dir`, standard output and error caught in files there;
// standard input is `stdin_file` (relative to `dir`).
inline ProcessResult RunBinary(const std::vector<std::string>& args, const ScratchDir& dir,
                               const std::string& stdin_file = "/dev/null") {
  std::vector<std::string> argv_strings = {VELLUMAR_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const std::string out_path = (dir / ".stdout").string();
  const std::string err_path = (dir / ".stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  posix_spawn_file_actions_addopen(&actions, 0, stdin_file.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  ProcessResult result;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int wait_status = 0;
    if (waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
      result.status = WEXITSTATUS(wait_status);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = dir.Read(".stdout");
  result.err = dir.Read(".stderr");
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

// Screenshots read back with libpng, which knows nothing of the writer.
using DecodedPng = test_support::IndexedPng;
using test_support::ReadIndexedPng;

}  // namespace vellumar::spine
