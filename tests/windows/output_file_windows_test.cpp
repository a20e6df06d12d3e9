// The output writer on Windows' file system, and UTF-8 names reaching it as wide ones.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "platform/utf8_path.h"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

// A fresh folder with Cyrillic letters in its name, removed afterwards.
class WindowsOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           PathFromUtf8("вывод-" + std::to_string(::GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir_, ec);
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Every name in the folder: a temporary file left behind shows here.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(Utf8FromPath(entry.path().filename()));
    }
    return names;
  }
  fs::path dir_;
};

TEST_F(WindowsOutputTest, CyrillicNameIsTheFileSystemsNameAndNothingElseIsLeft) {
  const fs::path path = dir_ / PathFromUtf8("отчёт.txt");
  const OutputResult written = WriteOutputFile(path, "new\r\n");
  ASSERT_TRUE(written.ok()) << OutputErrorText(written.error);
  EXPECT_EQ(written.way, OutputWay::kReplaced);
  EXPECT_EQ(Read(dir_ / L"\u043e\u0442\u0447\u0451\u0442.txt"), "new\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"отчёт.txt"});
  EXPECT_EQ(Utf8FromPath(path.filename()), "отчёт.txt");
}

TEST_F(WindowsOutputTest, ExistingFileIsReplacedWhole) {
  const fs::path path = dir_ / "report.txt";
  Put(path, std::string(5000, 'o'));
  ASSERT_TRUE(WriteOutputFile(path, "short").ok());
  EXPECT_EQ(Read(path), "short");
  EXPECT_EQ(Names(), std::vector<std::string>{"report.txt"});
}

// A report is saved under the name typed, a bare name in the current folder, most of the time:
// new and replaced alike, as with a whole path.
TEST_F(WindowsOutputTest, BareNamesInTheCurrentFolderAreWrittenAndReplaced) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  const OutputResult created = WriteOutputFile("report.txt", "first");
  const OutputResult replaced = WriteOutputFile("report.txt", "second");
  Put(dir_ / "longer.txt", std::string(3000, 'o'));
  const OutputResult over_longer = WriteOutputFile("longer.txt", "third");
  fs::current_path(previous);
  EXPECT_TRUE(created.ok()) << OutputErrorText(created.error);
  EXPECT_TRUE(replaced.ok()) << OutputErrorText(replaced.error);
  EXPECT_TRUE(over_longer.ok()) << OutputErrorText(over_longer.error);
  EXPECT_EQ(Read(dir_ / "report.txt"), "second");
  EXPECT_EQ(Read(dir_ / "longer.txt"), "third");
  EXPECT_EQ(Names(), (std::vector<std::string>{"longer.txt", "report.txt"}));
}

TEST_F(WindowsOutputTest, ReadOnlyFileIsRefusedAndKept) {
  const fs::path path = dir_ / "kept.txt";
  Put(path, "old");
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  const OutputResult written = WriteOutputFile(path, "new");
  EXPECT_EQ(written.error, EACCES);
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"kept.txt"});
}

TEST_F(WindowsOutputTest, HardLinkedFileIsWrittenInPlaceForEveryName) {
  const fs::path path = dir_ / "a.txt";
  const fs::path other = dir_ / "b.txt";
  Put(path, "old content");
  if (!::CreateHardLinkW(other.c_str(), path.c_str(), nullptr)) {
    GTEST_SKIP() << "this file system makes no hard links";
  }
  const OutputResult written = WriteOutputFile(path, "new");
  ASSERT_TRUE(written.ok()) << OutputErrorText(written.error);
  EXPECT_EQ(written.way, OutputWay::kInPlace);
  EXPECT_EQ(Read(path), "new");
  EXPECT_EQ(Read(other), "new");
}

TEST_F(WindowsOutputTest, RefusalsLeaveNothing) {
  struct Case {
    const char* what;
    fs::path path;
    int error;
  };
  fs::create_directories(dir_ / "folder");
  const std::vector<Case> cases = {
      {"a folder", dir_ / "folder", EISDIR},
      {"a missing folder", dir_ / "missing" / "x.txt", ENOENT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteOutputFile(c.path, "bytes").error, c.error) << c.what;
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"folder"});
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

TEST_F(WindowsOutputTest, DevicesAreWrittenDirectly) {
  for (const char* name : {"NUL", "nul.txt", "Nul"}) {
    const OutputResult written = WriteOutputFile(dir_ / name, "bytes");
    EXPECT_TRUE(written.ok()) << name << ": " << OutputErrorText(written.error);
    EXPECT_EQ(written.way, OutputWay::kDirect) << name;
  }
  EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace vellumar
