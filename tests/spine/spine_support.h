// Helpers of the end-to-end tests: in-process sessions, and the real binary run in a scratch
// directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "support/png_reader.h"
#include "support/run_program.h"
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

using test_support::ProcessResult;

// Runs the built vellumar with `args` in `dir`, standard output and error caught; standard input
// is `stdin_file` (relative to `dir`), or the null device.
inline ProcessResult RunBinary(const std::vector<std::string>& args, const ScratchDir& dir,
                               const std::optional<std::string>& stdin_file = {}) {
  return test_support::RunProgram(VELLUMAR_BINARY, args, dir.path(), stdin_file);
}

// Screenshots read back by the tests' own reader, which knows nothing of the writer.
using DecodedPng = test_support::IndexedPng;
using test_support::ReadIndexedPng;

}  // namespace vellumar::spine
