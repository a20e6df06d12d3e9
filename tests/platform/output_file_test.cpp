// The output writer: which way each kind of target is written, what a failure leaves, what a
// replace keeps of the old file, and targets swapped for other kinds while they are written.
#include "platform/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "platform/output_file_internal.h"
#include "support/name_swapper.h"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

// Each test works in a fresh directory of its own, dir_, which SetUp makes and TearDown deletes
// with everything planted in it. Tests with several cases give each case a subfolder, so one
// case's files cannot disturb the next.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vellumar-output-XXXXXX");
    // mkdtemp overwrites the X's inside the string it is given, so the pattern has to be a
    // writable std::string, and it is copied to dir_ only after the call has succeeded.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // Deleting entries needs write and search permission on the directory, so the owner's rights
    // are added back first. The error_code overloads keep a failed cleanup from throwing out of
    // TearDown.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  // A file that cannot be opened reads as an empty string, just as an empty file does. Where
  // absence matters, the tests ask fs::exists or Kind instead.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The stream is a temporary, so it is flushed and closed before chmod runs. The mode is set by
  // chmod because a file created through a stream gets its mode from the umask. The assertion
  // leaves only this helper: the calling test runs on, though marked as failed.
  static void Write(const fs::path& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  // Follows links, so for a link this describes the file it points to. A failure is recorded
  // without ending the test, and the caller then gets a zeroed struct.
  static struct stat Stat(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
  }
  // Our temporary files start with a dot; nothing else of ours may stay.
  [[nodiscard]] std::vector<std::string> Leftovers() const {
    // Looks at the entries of dir_ itself and not into subfolders, so tests that give each case a
    // folder scan that folder themselves.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename();
      if (name.starts_with(".vellumar-")) names.push_back(name);
    }
    return names;
  }

  fs::path dir_;
};

// The fields way and same_inode are compared only after a successful write, and same_inode only if
// the target existed before. In the rows with a nonzero error both are mere fillers.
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
         // With two names on one inode, renaming a new file over T would leave "other" with the
         // old bytes and drop the link count from 2 to 1. The inode and st_nlink checks below
         // catch that.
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
      {"a link to a directory is refused", "T",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         fs::create_symlink("sub", d / "T");
       },
       EISDIR, OutputWay::kReplaced, true},
      {"a link in a loop is refused", "T",
       [](const fs::path& d) { fs::create_symlink("T", d / "T"); }, ELOOP, OutputWay::kReplaced,
       true},
      {"a name under a file is refused", "file/T",
       [](const fs::path& d) { Write(d / "file", "a file", 0644); }, ENOTDIR, OutputWay::kReplaced,
       false},
      {"a missing folder is refused", "missing/T", [](const fs::path&) {}, ENOENT,
       OutputWay::kReplaced, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder name is the row's index, taken from its address within the vector: the first row
    // gets "0", the second "1". This works only while the loop variable is a reference, since a
    // copy would have an unrelated address.
    const fs::path dir = dir_ / std::to_string(&c - cases.data());
    fs::create_directory(dir);
    c.setup(dir);
    const fs::path target = dir / c.target;
    const int error = c.error;
    struct stat before {};
    // lstat looks at the name itself. With stat the looping link would fail with ELOOP and count
    // as not existing, and its row would skip the check that a refused target stays.
    const bool existed = ::lstat(target.c_str(), &before) == 0;
    const OutputResult result = WriteOutputFile(target, "new bytes");
    EXPECT_EQ(result.error, error);
    if (error == 0) {
      EXPECT_EQ(result.way, c.way);
      EXPECT_EQ(Read(target), "new bytes");
      if (existed) {
        const struct stat after = Stat(target);
        // Compares two truth values, so a row with same_inode false demands a different inode and
        // does not merely tolerate one.
        EXPECT_EQ(after.st_ino == before.st_ino, c.same_inode);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
      }
    } else if (existed) {
      // A refusal has to leave the very same object under the name, links included, hence lstat
      // again and not the Stat helper, which would follow them.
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
  // /dev/full fails each write with ENOSPC, which gives a failure after a successful open. A
  // writer that deleted its target on failure would remove the device node when the tests run as
  // root, so its existence is checked afterwards.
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
  // Going past the limit raises SIGXFSZ, whose default action kills the process. With the signal
  // ignored, the write call returns EFBIG instead.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, because an unprivileged process may raise it again up to the
  // unchanged hard limit. With 8 bytes allowed and 100 to write, the kernel can accept the first 8
  // before it refuses, so the failure may come halfway through the data.
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, the test framework's own files included. Both results
  // are therefore only stored here and checked once the limit and the signal handler are back; a
  // fatal assertion in between would return with the limit still in force.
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
  // The link texts are relative, so they resolve against the folder that holds the link and not
  // against the current directory. The second link points at a name that does not exist yet, which
  // the write has to create.
  fs::create_symlink("real", dir_ / "link");
  fs::create_symlink("nowhere", dir_ / "dangling");
  ASSERT_TRUE(WriteOutputFile(dir_ / "link", "through the link").ok());
  ASSERT_TRUE(WriteOutputFile(dir_ / "dangling", "a new file where it points").ok());
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(Read(dir_ / "real"), "through the link");
  // The mask removes the file type bits from st_mode and leaves the permissions with the set-id
  // and sticky bits.
  EXPECT_EQ(Stat(dir_ / "real").st_mode & 07777, 0600u);
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_EQ(Read(dir_ / "nowhere"), "a new file where it points");
}

TEST_F(OutputFileTest, AFifoWithAReaderGetsTheBytesAndStays) {
  const fs::path fifo = dir_ / "T";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // The reader has to be open before the write, or the FIFO would be refused with ENXIO as in the
  // table above. O_NONBLOCK lets this open return without waiting for a writer.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // Writer and reader share one thread. That works because the 16 bytes fit into the pipe's buffer
  // and stay there until the read below, as the reading end is still open.
  const OutputResult result = WriteOutputFile(fifo, "through the pipe");
  char received[64] = {};
  const ssize_t got = ::read(reader, received, sizeof received);
  ::close(reader);
  EXPECT_TRUE(result.ok()) << OutputErrorText(result.error);
  EXPECT_EQ(result.way, OutputWay::kDirect);
  // read returns -1 on failure, which would turn into a huge length when cast to an unsigned type,
  // so anything not above zero becomes an empty string.
  EXPECT_EQ(std::string(received, got > 0 ? static_cast<std::size_t>(got) : 0), "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// The raw value of an extended attribute, or "(none)".
std::string AttributeOf(const fs::path& path, const char* name) {
  // lgetxattr fails if the buffer is too small, hence the generous size. The value may be binary,
  // so its length comes from the call and not from a terminating zero. A missing attribute and one
  // that cannot be read both give "(none)".
  std::string value(65536, '\0');
  const ssize_t size = ::lgetxattr(path.c_str(), name, value.data(), value.size());
  if (size < 0) return "(none)";
  value.resize(static_cast<std::size_t>(size));
  return value;
}

bool RunCommand(const std::string& command) {
  // The command runs through the shell, which the built-in "command -v" needs. Only exit status 0
  // counts as success, so a program that is not installed gives false as well.
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(OutputFileTest, AReplaceKeepsTheAclAndAttributesAndNeverWidensTheGroup) {
  if (!RunCommand("command -v setfacl")) GTEST_SKIP() << "setfacl is not installed (Debian: acl)";
  struct Case {
    std::string name;
    std::string folder_default_acl;  // setfacl -d -m, or none
    std::string file_acl;            // setfacl -m, or none
    mode_t mode;
    std::string user_attribute;  // the value of user.origin, or none
  };
  // On a file with an ACL the group bits of st_mode show the mask, not the owning group's entry.
  // In the first case the mode starts as 0640 and reads 0660 once the mask is rw-, while the group
  // itself still has r--. A writer that carried over only the mode bits would give the group write
  // access.
  const std::vector<Case> cases = {
      {"a named user's entry, the group narrower than the mask", "", "u:12345:rw-,g::r--,m::rw-",
       0640, ""},
      {"no ACL, in a folder whose default ACL would give the group more", "g::rwx,o::rwx", "", 0600,
       ""},
      {"an ACL of its own, in a folder with another default ACL", "u:12346:rwx",
       "u:12345:r--,g::---,m::r--", 0640, ""},
      {"an extended attribute of the user", "", "", 0644, "drawn on Tuesday"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / std::to_string(&c - cases.data());
    fs::create_directory(dir);
    const fs::path target = dir / "T";
    Write(target, "old", c.mode);
    // The skip ends the whole test and not just this case, as the remaining cases share the same
    // file system.
    if (!c.file_acl.empty() && !RunCommand("setfacl -m '" + c.file_acl + "' " + target.string())) {
      GTEST_SKIP() << "the file system under " << dir_ << " takes no ACL";
    }
    // The default ACL is set only after the target exists, so the target does not inherit it.
    // Files created in the folder from now on do, which is how a replacement could pick up rights
    // the old file lacked.
    if (!c.folder_default_acl.empty()) {
      ASSERT_TRUE(RunCommand("setfacl -d -m '" + c.folder_default_acl + "' " + dir.string()));
    }
    if (!c.user_attribute.empty() &&
        ::setxattr(target.c_str(), "user.origin", c.user_attribute.data(), c.user_attribute.size(),
                   0) != 0) {
      GTEST_SKIP() << "the file system under " << dir_ << " takes no user attributes";
    }
    // Taken after the ACL commands, because setting a mask changes the group bits that are
    // compared below.
    const struct stat before = Stat(target);
    const std::string acl_before = AttributeOf(target, "system.posix_acl_access");
    const OutputResult result = WriteOutputFile(target, "new bytes");
    ASSERT_TRUE(result.ok()) << OutputErrorText(result.error);
    EXPECT_EQ(result.way, OutputWay::kReplaced);
    const struct stat after = Stat(target);
    // A changed inode proves that a new file took the name, so the matching ACL and attribute
    // below were carried over and did not simply stay where they were.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(Read(target), "new bytes");
    EXPECT_EQ(after.st_mode, before.st_mode)
        << "group bits " << std::oct << (after.st_mode & 070) << " were " << (before.st_mode & 070);
    EXPECT_EQ(AttributeOf(target, "system.posix_acl_access"), acl_before);
    EXPECT_EQ(AttributeOf(target, "user.origin"),
              c.user_attribute.empty() ? "(none)" : c.user_attribute);
  }
}

// What stands under a name: its kind, and a regular file's content.
std::string Kind(const fs::path& path) {
  // symlink_status does not follow links, so a dangling link is a "link" and not "nothing". Kinds
  // without a line of their own, such as devices, also come out as "nothing".
  const fs::file_status status = fs::symlink_status(path);
  if (fs::is_symlink(status)) return "link";
  if (fs::is_fifo(status)) return "fifo";
  if (fs::is_directory(status)) return "directory";
  if (fs::is_regular_file(status)) return "file";
  return "nothing";
}

TEST_F(OutputFileTest, ATargetSwappedForAnotherKindIsTakenForWhatItIsAtThatMoment) {
  if (!testing::NameSwapper::Supported(dir_)) GTEST_SKIP() << "no exchange of names here";
  struct Case {
    std::string name;
    std::string kind;                                 // what stands under the other name
    std::function<void(const fs::path& other)> make;  // makes it
    std::set<int> errors;                             // what a write may meet besides success
  };
  const std::vector<Case> cases = {
      {"a FIFO nobody reads",
       "fifo",
       [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       {ENXIO}},
      {"a link to another file",
       "link",
       [](const fs::path& p) {
         Write(p.parent_path() / "victim", "the victim's own", 0644);
         fs::create_symlink("victim", p);
       },
       {}},
      {"a directory", "directory", [](const fs::path& p) { fs::create_directory(p); }, {EISDIR}},
      {"a dangling link", "link", [](const fs::path& p) { fs::create_symlink("made", p); }, {}},
  };
  // At least this many writes, and more while none has gone through yet: on a loaded machine the
  // swapping can win every one of the first few hundred.
  constexpr int kWrites = 200;
  constexpr int kMostWrites = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / std::to_string(&c - cases.data());
    fs::create_directory(dir);
    Write(dir / "T", "old", 0644);
    c.make(dir / "other");
    // Collects each text that a regular file may hold in the end. The empty string is not among
    // them, so a file left truncated counts as torn, as does one with half of a new text.
    std::set<std::string> contents = {"old", "the victim's own"};
    std::map<int, int> met;
    {
      testing::NameSwapper swapper(dir / "T", dir / "other");
      // With a success among the first 200 writes the loop stops at 200. With none it goes on
      // until the first success, or gives up at 20000, and the check on met[0] below then fails.
      for (int i = 0; i < kWrites || (met[0] == 0 && i < kMostWrites); ++i) {
        const std::string bytes = "new " + std::to_string(i);
        contents.insert(bytes);
        const OutputResult result = WriteOutputFile(dir / "T", bytes);
        ++met[result.error];
        // EAGAIN is accepted in each case, beyond the errors its row lists.
        if (!result.ok() && result.error != EAGAIN) {
          EXPECT_TRUE(c.errors.count(result.error)) << OutputErrorText(result.error);
        }
      }
      // The names have to stand still before the checks below look at them one after the other.
      swapper.Stop();
    }
    // The swapped kind is still there under one of the names, never replaced by a file.
    std::vector<std::string> kinds = {Kind(dir / "T"), Kind(dir / "other")};
    std::vector<std::string> wanted = {"file", c.kind};
    std::sort(kinds.begin(), kinds.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(kinds, wanted);
    EXPECT_GT(met[0], 0) << "no write went through";
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename();
      EXPECT_FALSE(name.starts_with(".vellumar-")) << "left " << name;
      // Opening a FIFO without a writer for reading would block the test, so only regular files
      // are read. Links are passed over too, while the files they lead to in this folder are
      // visited under their own names.
      if (fs::is_regular_file(fs::symlink_status(entry.path()))) {
        EXPECT_TRUE(contents.count(Read(entry.path())))
            << name << " is torn: " << Read(entry.path());
      }
    }
  }
}

using output_file_internal::kTemporarySlots;
using output_file_internal::TemporarySlotName;

TEST_F(OutputFileTest, AWriteRemovesWhatKilledWritersLeftAndNothingElse) {
  const auto regular = [](const fs::path& p) { Write(p, "left by a writer", 0644); };
  // How the folder is held while the write runs: by nobody, by a writer at work there (shared),
  // by another program (exclusive).
  enum Hold { kFree, kWriterAtWork, kHeldByAnother, kFreeAsRoot };
  struct Case {
    std::string name;
    std::string entry;  // the planted name
    std::function<void(const fs::path& planted)> make;
    bool removed;
    Hold hold = kFree;
  };
  // Slots count from 0, so the last valid one is kTemporarySlots - 1. The name for kTemporarySlots
  // itself is just outside the range, and a row below expects such a file to stay.
  const std::string first = TemporarySlotName(0);
  const std::string last = TemporarySlotName(kTemporarySlots - 1);
  const std::vector<Case> cases = {
      {"a file a killed writer left", first, regular, true},
      {"a file a killed writer left under the last name", last, regular, true},
      {"a file its writer made write-only", first,
       [](const fs::path& p) { Write(p, "left by a writer", 0200); }, true},
      {"a file while a writer is at work in the folder", first, regular, false, kWriterAtWork},
      {"a file while another program holds the folder", first, regular, false, kHeldByAnother},
      {"a file with another hard link", first,
       [](const fs::path& p) {
         Write(p, "the user's own", 0644);
         fs::create_hard_link(p, p.parent_path() / "kept");
       },
       false},
      {"a link to the user's file", first,
       [](const fs::path& p) {
         Write(p.parent_path() / "kept", "the user's own", 0644);
         fs::create_symlink("kept", p);
       },
       false},
      {"a FIFO", first, [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false},
      {"a directory", first, [](const fs::path& p) { fs::create_directory(p); }, false},
      {"another user's file", first,
       [](const fs::path& p) {
         Write(p, "another user's", 0644);
         ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
       },
       false, kFreeAsRoot},
      {"a name past the last one", TemporarySlotName(kTemporarySlots), regular, false},
      {"a name with more after it", first + ".bak", regular, false},
      {"a name without its dot", first.substr(1), regular, false},
      {"a name of a helper process's form", ".vellumar-0123456789ab.tmp", regular, false},
  };
  // The write that comes next in the folder: a new file, a replace, a write in place.
  const std::vector<std::string> writes = {"new", "replace", "in-place"};
  // Each planted entry meets each of the three kinds of write in a folder of its own, named from
  // the row and the write, such as "0new" or "0replace".
  for (const std::string& write : writes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + ", then a write: " + write);
      if (c.hold == kFreeAsRoot && ::geteuid() != 0) continue;  // only root gives a file away
      const fs::path dir = dir_ / (std::to_string(&c - cases.data()) + write);
      fs::create_directory(dir);
      if (write != "new") Write(dir / "T", "old", 0644);
      // The second link is what makes the writer choose to write in place, as the first table
      // shows.
      if (write == "in-place") fs::create_hard_link(dir / "T", dir / "T-link");
      const fs::path planted = dir / c.entry;
      c.make(planted);
      const std::string kind_before = Kind(planted);
      // A flock lock belongs to the open file description, so a lock taken through this descriptor
      // conflicts with one taken through another open of the folder, even within the same process.
      // That lets the test itself play the other writer or program.
      const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(folder, 0);
      if (c.hold == kWriterAtWork) {
        ASSERT_EQ(::flock(folder, LOCK_SH), 0);
      }
      if (c.hold == kHeldByAnother) {
        ASSERT_EQ(::flock(folder, LOCK_EX), 0);
      }
      // The lock is still held during this call and goes with the close after it. A held folder
      // may only stop the clearing up: the write itself has to succeed in each row.
      const OutputResult result = WriteOutputFile(dir / "T", "new bytes");
      ::close(folder);
      ASSERT_TRUE(result.ok()) << OutputErrorText(result.error);
      EXPECT_EQ(Read(dir / "T"), "new bytes");
      if (c.removed) {
        EXPECT_EQ(Kind(planted), "nothing") << "left behind";
      } else {
        EXPECT_EQ(Kind(planted), kind_before) << "removed or changed";
      }
      // Only the rows with a hard link or a symbolic link make "kept". Its content shows whether
      // the user's file was written through the planted name.
      if (fs::exists(dir / "kept")) {
        EXPECT_EQ(Read(dir / "kept"), "the user's own");
      }
      for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        // The planted name has been judged above; any other name with the prefix was made by this
        // write and should be gone.
        if (name != c.entry) {
          EXPECT_FALSE(name.starts_with(".vellumar-")) << "left " << name;
        }
      }
    }
  }
}

TEST_F(OutputFileTest, EveryTemporaryNameTakenStillLetsTheWriteThrough) {
  // Another user's files, or links, under every one of the fixed names (as anyone may plant in a
  // shared folder): the write takes names of its own and leaves none.
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "a file replaced" : "a new file");
    const fs::path dir = dir_ / (replace ? "replace" : "new");
    fs::create_directory(dir);
    if (replace) Write(dir / "T", "old", 0644);
    std::vector<std::string> planted;
    for (int slot = 0; slot < kTemporarySlots; ++slot) {
      planted.push_back(TemporarySlotName(slot));
      // The links dangle on purpose: opening one for creation in a way that follows links would
      // make "nowhere", which the last check of the loop looks for.
      fs::create_symlink("nowhere", dir / planted.back());
    }
    const OutputResult result = WriteOutputFile(dir / "T", "new bytes");
    ASSERT_TRUE(result.ok()) << OutputErrorText(result.error);
    EXPECT_EQ(Read(dir / "T"), "new bytes");
    std::vector<std::string> ours;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename();
      if (name.starts_with(".vellumar-")) ours.push_back(name);
    }
    std::sort(ours.begin(), ours.end());
    // Only the found names are sorted, so the slot names have to sort in slot order for this to
    // match. Equality shows both that no planted link was removed and that no extra temporary file
    // stayed.
    EXPECT_EQ(ours, planted);
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
  }
}

TEST_F(OutputFileTest, AFileCalledLikeATemporaryNameIsWrittenAsAnyOther) {
  const std::string name = TemporarySlotName(0);
  struct Case {
    std::string name;
    std::function<void(const fs::path& dir)> setup;
    OutputWay way;
  };
  const std::vector<Case> cases = {
      {"new", [](const fs::path&) {}, OutputWay::kReplaced},
      {"replaced", [&](const fs::path& d) { Write(d / name, "old", 0644); }, OutputWay::kReplaced},
      {"in place",
       [&](const fs::path& d) {
         Write(d / name, "old", 0644);
         fs::create_hard_link(d / name, d / "link");
       },
       OutputWay::kInPlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / c.name;
    fs::create_directory(dir);
    c.setup(dir);
    // A failing write must leave the old one: the name is no leftover to be cleared first.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Two bytes is less than either text. A writer that went straight over the old file would
    // leave "to" or "tod" behind, and the check below wants "old" even for the file written in
    // place.
    small.rlim_cur = 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const OutputResult failed = WriteOutputFile(dir / name, "too long for the limit");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(failed.error, EFBIG);
    EXPECT_EQ(fs::exists(dir / name) ? Read(dir / name) : "(none)",
              c.name == "new" ? "(none)" : "old");
    // The same target is written again with the limit lifted, so the failed attempt must not have
    // left anything that blocks or changes the next write.
    const OutputResult result = WriteOutputFile(dir / name, "new bytes");
    ASSERT_TRUE(result.ok()) << OutputErrorText(result.error);
    EXPECT_EQ(result.way, c.way);
    EXPECT_EQ(Read(dir / name), "new bytes");
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace vellumar
