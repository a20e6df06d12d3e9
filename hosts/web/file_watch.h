// Watching the working directory for files the program wrote, so the page can hand them out.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vellumar {

// Remembers the regular files under one directory and tells which are new or were written anew
// since the last look. A file counts as written anew when its inode, size or modification time
// differ: a report saved by writing a temporary file and renaming it over the old one is a new
// inode even when its bytes are the same, so saving again offers the file again. Files that
// disappear are forgotten. Subdirectories are looked into, except those named in `skipped` (paths
// relative to the directory, such as the device and process folders of a file system root);
// links to directories are not followed.
class FileWatch {
 public:
  explicit FileWatch(std::filesystem::path dir, std::vector<std::string> skipped = {})
      : dir_(std::move(dir)), skipped_(std::move(skipped)), seen_(Look()) {}

  // The paths (relative to the directory, with '/' between names) of the files that are new or
  // changed, in name order.
  [[nodiscard]] std::vector<std::string> TakeChanged() {
    auto now = Look();
    std::vector<std::string> changed;
    for (const auto& [name, stamp] : now) {
      const auto before = seen_.find(name);
      if (before == seen_.end() || !(before->second == stamp)) changed.push_back(name);
    }
    seen_ = std::move(now);
    return changed;
  }

  [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }

 private:
  struct Stamp {
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtime_s = 0;
    std::int64_t mtime_ns = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };

  [[nodiscard]] bool Skipped(const std::string& relative) const {
    for (const auto& skip : skipped_) {
      if (relative == skip) return true;
    }
    return false;
  }

  [[nodiscard]] std::map<std::string, Stamp> Look() const {
    std::map<std::string, Stamp> files;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(
        dir_, std::filesystem::directory_options::skip_permission_denied, ec);
    for (const std::filesystem::recursive_directory_iterator end; !ec && it != end;
         it.increment(ec)) {
      const std::string relative = it->path().lexically_relative(dir_).generic_string();
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (Skipped(relative)) it.disable_recursion_pending();
        continue;
      }
      if (!S_ISREG(st.st_mode)) continue;
      files[relative] =
          Stamp{static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size),
                static_cast<std::int64_t>(st.st_mtim.tv_sec),
                static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
    }
    return files;
  }

  std::filesystem::path dir_;
  std::vector<std::string> skipped_;
  std::map<std::string, Stamp> seen_;
};

}  // namespace vellumar
