// The output writer: which way each kind of target is written, what a failure leaves, and
// messages that are safe to print.
#include "platform/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace vellumar {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vellumar-output-XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Write(const fs::path& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  static struct stat Stat(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
  }
  // Our temporary files start with a dot; nothing else of ours may stay.
  [[nodiscard]] std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename();
      if (name.starts_with(".vellumar-")) names.push_back(name);
    }
    return names;
  }

  fs::path dir_;
};

struct WayCase {
  std::string name;
  std::string target;                              // relative to the case's directory
  std::function<void(const fs::path& dir)> setup;  // makes dir/T (and whatever else)
  int error;                                       // 0 for success
  OutputWay way;
  bool same_inode;  // the old file's inode still holds the name afterwards
};

TEST_F(OutputFileTest, EachKindOfTargetIsWrittenItsOwnWay) {
  const std::vector<WayCase> cases = {
      {"a new file", "T", [](const fs::path&) {}, 0, OutputWay::kReplaced, false},
      {"an existing file is replaced", "T",
       [](const fs::path& d) { Write(d / "T", "old old old", 0640); }, 0, OutputWay::kReplaced,
       false},
      {"a file with another hard link is written in place", "T",
       [](const fs::path& d) {
         Write(d / "T", "old old old", 0644);
         fs::create_hard_link(d / "T", d / "other");
       },
       0, OutputWay::kInPlace, true},
      {"a read-only file is refused", "T", [](const fs::path& d) { Write(d / "T", "old", 0444); },
       EACCES, OutputWay::kReplaced, true},
      {"a directory is refused", "T", [](const fs::path& d) { fs::create_directory(d / "T"); },
       EISDIR, OutputWay::kReplaced, true},
      {"a FIFO nobody reads is refused at once", "T",
       [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "T").c_str(), 0644), 0); }, ENXIO,
       OutputWay::kDirect, true},
      {"a missing folder is refused", "missing/T", [](const fs::path&) {}, ENOENT,
       OutputWay::kReplaced, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / std::to_string(&c - cases.data());
    fs::create_directory(dir);
    c.setup(dir);
    const fs::path target = dir / c.target;
    const int error = c.error;
    struct stat before {};
    const bool existed = ::lstat(target.c_str(), &before) == 0;
    const OutputResult result = WriteOutputFile(target, "new bytes");
    EXPECT_EQ(result.error, error);
    if (error == 0) {
      EXPECT_EQ(result.way, c.way);
      EXPECT_EQ(Read(target), "new bytes");
      if (existed) {
        const struct stat after = Stat(target);
        EXPECT_EQ(after.st_ino == before.st_ino, c.same_inode);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
      }
    } else if (existed) {
      struct stat after {};
      ASSERT_EQ(::lstat(target.c_str(), &after), 0) << "a refused target must stay";
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".vellumar-")) << entry.path();
    }
  }
}

TEST_F(OutputFileTest, DevicesAreWrittenDirectlyAndNeverRemoved) {
  const OutputResult null_result = WriteOutputFile("/dev/null", "bytes");
  EXPECT_TRUE(null_result.ok());
  EXPECT_EQ(null_result.way, OutputWay::kDirect);
  const OutputResult full_result = WriteOutputFile("/dev/full", "bytes");
  EXPECT_EQ(full_result.error, ENOSPC);
  EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST_F(OutputFileTest, AWriteThatFailsLeavesTheOldFileWholeAndNothingOfOurs) {
  // A file-size limit makes every write past it fail, as a full disk would.
  const std::string old_bytes = "the old report, whole\r\n";
  Write(dir_ / "T", old_bytes, 0644);
  const struct stat before = Stat(dir_ / "T");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const OutputResult result = WriteOutputFile(dir_ / "T", std::string(100, 'n'));
  const OutputResult fresh = WriteOutputFile(dir_ / "fresh", std::string(100, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(result.error, EFBIG);
  EXPECT_EQ(Read(dir_ / "T"), old_bytes);
  EXPECT_EQ(Stat(dir_ / "T").st_ino, before.st_ino);
  EXPECT_EQ(fresh.error, EFBIG);
  EXPECT_FALSE(fs::exists(dir_ / "fresh")) << "a new file appears only when complete";
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(OutputFileTest, ALinkIsKeptAndItsTargetWritten) {
  Write(dir_ / "real", "old", 0600);
  fs::create_symlink("real", dir_ / "link");
  fs::create_symlink("nowhere", dir_ / "dangling");
  ASSERT_TRUE(WriteOutputFile(dir_ / "link", "through the link").ok());
  ASSERT_TRUE(WriteOutputFile(dir_ / "dangling", "a new file where it points").ok());
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(Read(dir_ / "real"), "through the link");
  EXPECT_EQ(Stat(dir_ / "real").st_mode & 07777, 0600u);
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_EQ(Read(dir_ / "nowhere"), "a new file where it points");
}

}  // namespace
}  // namespace vellumar
