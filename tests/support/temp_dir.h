// Fresh directories for tests that read and write files, and the few file helpers they share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vellumar::test_support {

// The whole file as bytes; empty when it cannot be read.
[[nodiscard]] std::string ReadFile(const std::filesystem::path& path);
// Replaces the file with `bytes`.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The names in a directory, links and temporary files included.
[[nodiscard]] std::set<std::string> Entries(const std::filesystem::path& dir = ".");
// A file of the program's assets in the source tree.
[[nodiscard]] std::filesystem::path AssetPath(const std::string& name);

// A fresh, empty directory of its own under the system's temporary directory, removed with
// everything in it (read-only parts too) with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::string& name) const {
    return path_ / name;
  }
  // Writes `bytes` to the file `name` inside the directory and returns its path.
  std::filesystem::path Write(const std::string& name, std::string_view bytes) const;
  [[nodiscard]] std::string Read(const std::string& name) const;
  // Copies one of the program's assets (vgarus.fnt, readme.txt) in.
  void CopyAsset(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Switches the current directory for the life of the object.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& dir);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// A fresh directory that is the current one for the life of the object: the program finds its
// files there and writes its reports there.
class CurrentTempDir : public TempDir {
 private:
  CurrentDirectory current_{path()};
};

// Runs each test inside a fresh directory of its own, the program's current directory.
class InTempDirTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.emplace(); }
  void TearDown() override { dir_.reset(); }
  [[nodiscard]] const TempDir& dir() const { return *dir_; }

 private:
  std::optional<CurrentTempDir> dir_;
};

}  // namespace vellumar::test_support
