// Running a program as a child process, and environment variables set for a while: posix_spawn
// on POSIX systems, CreateProcessW on Windows.
#include "support/run_program.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include "platform/utf8_path.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vellumar::test_support {

namespace fs = std::filesystem;

namespace {

std::string TakeFile(const fs::path& path) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ignored;
  fs::remove(path, ignored);
  return bytes;
}

#ifdef _WIN32

// One argument as the C run-time's parser reads it back: quoted where it has blanks or quotes,
// backslashes doubled only where a quote follows them.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = 2 * backslashes + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// A handle the child inherits: a file opened for reading or made anew for writing.
HANDLE InheritedFile(const fs::path& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int Spawn(const fs::path& program, const std::vector<std::string>& args, const fs::path& dir,
          const fs::path& in_path, const fs::path& out_path, const fs::path& err_path) {
  std::wstring line;
  AppendQuoted(line, program.wstring());
  for (const std::string& arg : args) {
    line += L' ';
    AppendQuoted(line, PathFromUtf8(arg).wstring());
  }
  const HANDLE in = InheritedFile(in_path, false);
  const HANDLE out = InheritedFile(out_path, true);
  const HANDLE err = InheritedFile(err_path, true);
  int status = -1;
  if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::wstring where = dir.wstring();
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                         where.c_str(), &startup, &process)) {
      DWORD code = 0;
      if (::WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
          ::GetExitCodeProcess(process.hProcess, &code)) {
        status = static_cast<int>(code);
      }
      ::CloseHandle(process.hThread);
      ::CloseHandle(process.hProcess);
    }
  }
  for (const HANDLE h : {in, out, err}) {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  return status;
}

#else

int Spawn(const fs::path& program, const std::vector<std::string>& args, const fs::path& dir,
          const fs::path& in_path, const fs::path& out_path, const fs::path& err_path) {
  std::vector<std::string> strings = {program.string()};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int wait_status = 0;
    if (waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
      status = WEXITSTATUS(wait_status);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

#endif

}  // namespace

ProcessResult RunProgram(const fs::path& program, const std::vector<std::string>& args,
                         const fs::path& dir, const std::optional<std::string>& stdin_file) {
#ifdef _WIN32
  const fs::path null_device = "NUL";
#else
  const fs::path null_device = "/dev/null";
#endif
  // The child's standard input is named from the test's current folder, not the child's.
  const fs::path in_path = stdin_file ? dir / *stdin_file : null_device;
  // Names of their own for each run: on wine a file removed while a child that just ended still
  // holds it goes only when that handle closes, and takes with it whatever has its name by then.
  static std::atomic<unsigned> runs{0};
  const std::string run = std::to_string(runs++);
  const fs::path out_path = dir / (".stdout." + run);
  const fs::path err_path = dir / (".stderr." + run);
  ProcessResult result;
  result.status = Spawn(program, args, dir, in_path, out_path, err_path);
  result.out = TakeFile(out_path);
  result.err = TakeFile(err_path);
  return result;
}

namespace {

void SetVariable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // The C run-time's copy and the process's own block both (children take the latter); an
  // empty value removes the variable there.
  ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
#endif
}

}  // namespace

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const char* before = std::getenv(name_.c_str())) before_ = before;
  SetVariable(name_, value);
}

ScopedVariable::~ScopedVariable() {
  SetVariable(name_, before_);
}

}  // namespace vellumar::test_support
