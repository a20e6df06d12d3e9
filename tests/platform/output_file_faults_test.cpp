// The output writer under injected failures: each system call it makes on a file fails in turn,
// in every way of writing, and the result must tell what the file holds. The calls are replaced
// for this executable by wrappers that pass through until a fault is armed; the plan lives in
// shared memory, so that it also reaches the writer's helper process.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/output_file.h"

namespace {

enum class Call {
  kNone,
  kWrite,
  kPwrite,
  kFsync,
  kClose,
  kLinkat,
  kRenameat2,
  kUnlinkat,
  kFtruncate,
  kFallocate,
  kFchmod,
  kFsetxattr,
  kFork
};

enum class Fault {
  kFail,           // the call fails with the error
  kShortThenFail,  // a write takes half of its bytes, and the next one fails (a disk filling up)
};

// Shared between the test and the writer's helper process.
struct FaultPlan {
  Call call = Call::kNone;
  Fault fault = Fault::kFail;
  int error = 0;
  int fail_at = 0;  // the n-th call of `call` (from 1) is the one that fails
  int calls = 0;
  bool fired = false;
  bool no_unnamed_files = false;  // the folder's file system refuses O_TMPFILE, as FAT or NFS do
  // Each rename and exchange the writer makes: whether its folder could be held exclusively then
  // (it must not: the writer holds it shared while it has a temporary name there).
  int renames = 0;
  int renames_while_free = 0;
};

FaultPlan* Plan() {
  static FaultPlan* plan = [] {
    void* memory = ::mmap(nullptr, sizeof(FaultPlan), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return new (memory) FaultPlan;
  }();
  return plan;
}

bool IsRegularFile(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// 0: pass the call through; 1: fail it; 2: make it short. Only calls on regular files count
// (the writer's own pipe to its helper is no file a disk could fail).
int Decide(Call call, int fd) {
  FaultPlan* plan = Plan();
  if (plan->call != call || (fd >= 0 && !IsRegularFile(fd))) return 0;
  const int n = __atomic_add_fetch(&plan->calls, 1, __ATOMIC_SEQ_CST);
  if (plan->fault == Fault::kShortThenFail) {
    if (n == plan->fail_at) return 2;
    if (n == plan->fail_at + 1) {
      plan->fired = true;
      return 1;
    }
    return 0;
  }
  if (n != plan->fail_at) return 0;
  plan->fired = true;
  return 1;
}

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  switch (Decide(Call::kWrite, fd)) {
    case 1:
      errno = Plan()->error;
      return -1;
    case 2:
      return real(fd, data, size > 1 ? size / 2 : size);
    default:
      return real(fd, data, size);
  }
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  switch (Decide(Call::kPwrite, fd)) {
    case 1:
      errno = Plan()->error;
      return -1;
    case 2:
      return real(fd, data, size > 1 ? size / 2 : size, offset);
    default:
      return real(fd, data, size, offset);
  }
}

int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  if (Decide(Call::kFsync, fd) == 1) {
    errno = Plan()->error;
    return -1;
  }
  return real(fd);
}

// A failing close still closes, as the system's does.
int close(int fd) {
  static const auto real = Real<int (*)(int)>("close");
  const bool fail = Decide(Call::kClose, fd) == 1;
  const int result = real(fd);
  if (!fail) return result;
  errno = Plan()->error;
  return -1;
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) noexcept {
  static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
  if (Decide(Call::kLinkat, -1) == 1) {
    errno = Plan()->error;
    return -1;
  }
  return real(from_dir, from, to_dir, to, flags);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to,
              unsigned int flags) noexcept {
  static const auto real =
      Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  if (Decide(Call::kRenameat2, -1) == 1) {
    errno = Plan()->error;
    return -1;
  }
  const int folder = ::openat(to_dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    __atomic_add_fetch(&Plan()->renames, 1, __ATOMIC_SEQ_CST);
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0) {
      __atomic_add_fetch(&Plan()->renames_while_free, 1, __ATOMIC_SEQ_CST);
    }
    ::close(folder);
  }
  return real(from_dir, from, to_dir, to, flags);
}

int unlinkat(int dir, const char* name, int flags) noexcept {
  static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
  if (Decide(Call::kUnlinkat, -1) == 1) {
    errno = Plan()->error;
    return -1;
  }
  return real(dir, name, flags);
}

int ftruncate(int fd, off_t length) noexcept {
  static const auto real = Real<int (*)(int, off_t)>("ftruncate");
  if (Decide(Call::kFtruncate, fd) == 1) {
    errno = Plan()->error;
    return -1;
  }
  return real(fd, length);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
  static const auto real = Real<int (*)(int, int, off_t, off_t)>("fallocate");
  if (Decide(Call::kFallocate, fd) == 1) {
    errno = Plan()->error;
    return -1;
  }
  return real(fd, mode, offset, length);
}

int fchmod(int fd, mode_t mode) noexcept {
  static const auto real = Real<int (*)(int, mode_t)>("fchmod");
  if (Decide(Call::kFchmod, fd) == 1) {
    errno = Plan()->error;
    return -1;
  }
  return real(fd, mode);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) noexcept {
  static const auto real = Real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
  if (Decide(Call::kFsetxattr, fd) == 1) {
    errno = Plan()->error;
    return -1;
  }
  return real(fd, name, value, size, flags);
}

int openat(int dir, const char* path, int flags, ...) {
  static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, unsigned int));
    va_end(arguments);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE && Plan()->no_unnamed_files) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return real(dir, path, flags, mode);
}

pid_t fork() noexcept {
  static const auto real = Real<pid_t (*)()>("fork");
  if (Decide(Call::kFork, -1) == 1) {
    errno = Plan()->error;
    return -1;
  }
  return real();
}

}  // extern "C"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

const std::string kOldBytes = "the old report, whole and longer than the new one\r\n";
const std::string kNewBytes = "a new report\r\n";
const std::string kLongNewBytes = std::string(3000, 'n') + "\r\n";

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A target for one run: how it is made, where the file ends up, and what "old" means for it.
struct Target {
  std::string name;
  std::function<void(const fs::path& dir)> setup;  // makes dir/T and what else it needs
  std::string file;                                // the file whose content is judged
  bool existed;                                    // false: a failure must leave no file
  bool no_unnamed_files = false;
};

struct Step {
  std::string name;
  Call call;
  Fault fault;
  int error;
  bool may_leave_old_name;  // a failed removal of the old file's name after the swap
};

class OutputFileFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vellumar-faults-XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    *Plan() = FaultPlan{};
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

TEST_F(OutputFileFaults, EveryFailingStepLeavesEitherTheOldFileOrTheNewOneAndSaysWhich) {
  const std::vector<Target> targets = {
      {"a new file", [](const fs::path&) {}, "T", false},
      {"a file replaced", [](const fs::path& d) { Write(d / "T", kOldBytes); }, "T", true},
      {"a new file where there are no unnamed files", [](const fs::path&) {}, "T", false, true},
      {"a file replaced where there are no unnamed files",
       [](const fs::path& d) { Write(d / "T", kOldBytes); }, "T", true, true},
      {"a file with an extended attribute, replaced",
       [](const fs::path& d) {
         Write(d / "T", kOldBytes);
         ASSERT_EQ(::setxattr((d / "T").c_str(), "user.note", "kept", 4, 0), 0);
       },
       "T", true},
      {"a file with another hard link, written in place",
       [](const fs::path& d) {
         Write(d / "T", kOldBytes);
         fs::create_hard_link(d / "T", d / "other");
       },
       "other", true},
      {"a file reached through a link",
       [](const fs::path& d) {
         Write(d / "real", kOldBytes);
         fs::create_symlink("real", d / "T");
       },
       "real", true},
      {"a new file through a dangling link",
       [](const fs::path& d) { fs::create_symlink("made", d / "T"); }, "made", false},
  };
  const std::vector<Step> steps = {
      {"write fails", Call::kWrite, Fault::kFail, ENOSPC, false},
      {"the disk fills during a write", Call::kWrite, Fault::kShortThenFail, ENOSPC, false},
      {"pwrite fails", Call::kPwrite, Fault::kFail, EIO, false},
      {"the quota runs out during an overwrite", Call::kPwrite, Fault::kShortThenFail, EDQUOT,
       false},
      {"fsync fails", Call::kFsync, Fault::kFail, EIO, false},
      {"close fails", Call::kClose, Fault::kFail, EIO, false},
      {"linkat fails", Call::kLinkat, Fault::kFail, EIO, false},
      {"renameat2 fails", Call::kRenameat2, Fault::kFail, EIO, false},
      {"unlinkat fails", Call::kUnlinkat, Fault::kFail, EIO, true},
      {"ftruncate fails", Call::kFtruncate, Fault::kFail, EIO, false},
      {"fallocate fails", Call::kFallocate, Fault::kFail, EDQUOT, false},
      {"fchmod fails", Call::kFchmod, Fault::kFail, EPERM, false},
      {"fsetxattr fails", Call::kFsetxattr, Fault::kFail, EPERM, false},
      {"no helper process", Call::kFork, Fault::kFail, EAGAIN, false},
  };
  constexpr int kMaxCalls = 24;
  int runs = 0;
  int failures_seen = 0;
  int warnings_seen = 0;
  for (const Target& target : targets) {
    for (const Step& step : steps) {
      // Shorter and longer new contents take different paths in an overwrite.
      for (const std::string* bytes : {&kNewBytes, &kLongNewBytes}) {
        for (int n = 1; n <= kMaxCalls; ++n) {
          SCOPED_TRACE(target.name + ", " + step.name + " at call " + std::to_string(n) +
                       ", new content of " + std::to_string(bytes->size()) + " bytes");
          const fs::path dir = root_ / std::to_string(runs++);
          fs::create_directory(dir);
          target.setup(dir);
          *Plan() =
              FaultPlan{step.call, step.fault, step.error, n, 0, false, target.no_unnamed_files};
          const OutputResult result = WriteOutputFile(dir / "T", *bytes);
          const bool fired = Plan()->fired;
          *Plan() = FaultPlan{};
          const fs::path file = dir / target.file;
          if (result.ok()) {
            EXPECT_EQ(Read(file), *bytes) << "a success must leave the new content";
            if (result.warning != 0) ++warnings_seen;
          } else {
            ++failures_seen;
            EXPECT_TRUE(fired) << "failed without a fault: " << OutputErrorText(result.error);
            if (target.existed) {
              EXPECT_EQ(Read(file), kOldBytes) << "a failure must leave the old file whole";
            } else if (target.file == "T") {
              EXPECT_FALSE(fs::exists(file)) << "a failed new file must not appear";
            } else {
              EXPECT_EQ(Read(file), "") << "a failed write through a link leaves it empty";
            }
          }
          if (target.name.find("hard link") != std::string::npos) {
            EXPECT_EQ(Read(dir / "T"), Read(dir / "other")) << "the links were split";
          }
          if (target.name.find("link") != std::string::npos &&
              target.name.find("hard") == std::string::npos) {
            EXPECT_TRUE(fs::is_symlink(dir / "T")) << "the link was replaced";
          }
          for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename();
            if (!name.starts_with(".vellumar-")) continue;
            EXPECT_TRUE(step.may_leave_old_name && result.ok() && result.warning != 0)
                << "left " << name;
            EXPECT_EQ(Read(entry.path()), kOldBytes) << "only the old file may stay behind";
          }
          if (!fired) break;  // every call of this kind has had its turn
        }
      }
    }
  }
  // The sweep reached real failures and real warnings, not only runs the fault never touched.
  EXPECT_GT(failures_seen, 50);
  EXPECT_GT(warnings_seen, 5);
}

TEST_F(OutputFileFaults, AFailedCloseAfterTheNewFileStandsIsAWarningNotAFailure) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> setup;
    OutputWay way;
  };
  const std::vector<Case> cases = {
      {"a new file", [](const fs::path&) {}, OutputWay::kReplaced},
      {"a replaced file", [](const fs::path& d) { Write(d / "T", kOldBytes); },
       OutputWay::kReplaced},
      {"a file written in place",
       [](const fs::path& d) {
         Write(d / "T", kOldBytes);
         fs::create_hard_link(d / "T", d / "other");
       },
       OutputWay::kInPlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each close of a regular file fails in turn; the one after the new content stood must come
    // back as a warning of a success.
    bool warned = false;
    for (int n = 1; n <= 8 && !warned; ++n) {
      const fs::path dir = root_ / (c.name + std::to_string(n));
      fs::create_directory(dir);
      c.setup(dir);
      *Plan() = FaultPlan{Call::kClose, Fault::kFail, EIO, n, 0, false};
      const OutputResult result = WriteOutputFile(dir / "T", kNewBytes);
      const bool fired = Plan()->fired;
      *Plan() = FaultPlan{};
      if (!fired) break;
      if (result.ok() && result.warning == EIO) {
        warned = true;
        EXPECT_EQ(result.way, c.way);
        EXPECT_EQ(Read(dir / "T"), kNewBytes);
      }
    }
    EXPECT_TRUE(warned) << "no failed close was told as a warning";
  }
}

TEST_F(OutputFileFaults, TheFolderIsHeldWhileTheNewFileHasATemporaryName) {
  struct Case {
    std::string name;
    bool existed;
    bool no_unnamed_files;
  };
  const std::vector<Case> cases = {
      {"a file replaced", true, false},
      {"a file replaced where there are no unnamed files", true, true},
      {"a new file where there are no unnamed files", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root_ / c.name;
    fs::create_directory(dir);
    if (c.existed) Write(dir / "T", kOldBytes);
    *Plan() = FaultPlan{};
    Plan()->no_unnamed_files = c.no_unnamed_files;
    const OutputResult result = WriteOutputFile(dir / "T", kNewBytes);
    const FaultPlan seen = *Plan();
    *Plan() = FaultPlan{};
    ASSERT_TRUE(result.ok()) << OutputErrorText(result.error);
    EXPECT_EQ(Read(dir / "T"), kNewBytes);
    EXPECT_GT(seen.renames, 0) << "the name was not given by a rename";
    EXPECT_EQ(seen.renames_while_free, 0) << "a clean-up could have taken the temporary name";
  }
}

}  // namespace
}  // namespace vellumar
