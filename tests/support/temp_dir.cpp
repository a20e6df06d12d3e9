// Fresh directories for tests that read and write files, and the few file helpers they share.
#include "support/temp_dir.h"

#include <stdlib.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vellumar::test_support {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // UTF-8 on every system: Windows would give its ANSI code page.
    const std::u8string name = entry.path().filename().u8string();
    names.insert(std::string(name.begin(), name.end()));
  }
  return names;
}

fs::path AssetPath(const std::string& name) {
  return fs::path(VELLUMAR_SOURCE_DIR) / "assets" / name;
}

// The name and the directory are made in one step (mkdtemp; on Windows a directory made only if
// the name was free), so two tests, or two suites running at once, never share one.
TempDir::TempDir() {
#ifdef _WIN32
  static std::atomic<unsigned> made{0};
  const unsigned process = ::GetCurrentProcessId();
  for (unsigned attempt = 0;; ++attempt) {
    const fs::path candidate = fs::temp_directory_path() /
                               ("vellumar-test-" + std::to_string(process) + "-" +
                                std::to_string(made++) + "-" + std::to_string(::GetTickCount()));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
    if (error || attempt == 100) {
      throw fs::filesystem_error("cannot make a temporary directory", candidate, error);
    }
  }
#else
  std::string pattern = (fs::temp_directory_path() / "vellumar-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw fs::filesystem_error("cannot make a temporary directory", pattern,
                               std::error_code(errno, std::generic_category()));
  }
  path_ = pattern;
#endif
}

// A test may leave directories it made unwritable or unreadable; their contents go too.
TempDir::~TempDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  std::error_code walk;
  for (auto it = fs::recursive_directory_iterator(path_, walk); !walk && it != fs::end(it);
       it.increment(walk)) {
    if (!it->is_symlink(ignored) && it->is_directory(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

fs::path TempDir::Write(const std::string& name, std::string_view bytes) const {
  const fs::path file = path_ / name;
  WriteFile(file, bytes);
  return file;
}

std::string TempDir::Read(const std::string& name) const {
  return ReadFile(path_ / name);
}

void TempDir::CopyAsset(const std::string& name) const {
  fs::copy_file(AssetPath(name), path_ / name, fs::copy_options::overwrite_existing);
}

CurrentDirectory::CurrentDirectory(const fs::path& dir) : previous_(fs::current_path()) {
  fs::current_path(dir);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ec;
  fs::current_path(previous_, ec);
}

}  // namespace vellumar::test_support
