// Running a program as a child process, its output caught, and environment variables set for a
// while: the one place the tests meet the system's own way of doing either.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellumar::test_support {

struct ProcessResult {
  int status = -1;  // the exit status, or -1 when the process did not start or exit normally
  std::string out;
  std::string err;
};

// Runs `program` with `args` in `dir`, its standard output and error caught in files there (and
// removed again); its standard input is `stdin_file` (relative to `dir`), or the null device.
[[nodiscard]] ProcessResult RunProgram(const std::filesystem::path& program,
                                       const std::vector<std::string>& args,
                                       const std::filesystem::path& dir,
                                       const std::optional<std::string>& stdin_file = {});

// Sets an environment variable (or removes it, for nullopt) for the life of the object, and
// puts back what was there before; children started meanwhile see it.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace vellumar::test_support
