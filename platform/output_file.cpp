// The output writer: the name opened once and judged by its descriptor; a regular file replaced
// by a complete copy with all its attributes, or written in place without ever being torn;
// devices and pipes written directly without waiting for a reader. A replaced file has one of a
// few fixed temporary names for its last steps, so that a kill there leaves a whole file that the
// next write into the folder finds and removes; a write in place runs its last steps in a
// short-lived process of their own, which a kill of the program does not stop.
#include "platform/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/output_file_internal.h"

namespace vellumar {

namespace {

// How often a name that keeps changing under us is looked at again before we give up.
constexpr int kMaxAttempts = 16;
constexpr std::string_view kTemporaryPrefix = ".vellumar-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr int kRandomNameDigits = 12;
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kNewFileMode = 0666;      // the umask or a default ACL takes its part
constexpr mode_t kPrivateFileMode = 0600;  // a replacement until it has the old file's mode

// Never waits in the open: a FIFO nobody reads fails at once (ENXIO), a terminal line does not
// wait for its carrier. Neither O_CREAT nor O_TRUNC: opening changes nothing.
constexpr int kOpenExisting = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#if defined(O_PATH)
constexpr int kOpenDirectory = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
#if defined(__linux__)
constexpr const char* kAccessAclName = "system.posix_acl_access";
// An attribute of the old file that the new one already has with the same value (a security
// label the system gave it) is not set again; values up to this size are compared.
constexpr std::size_t kComparedAttributeBytes = 4096;
#endif

// An open descriptor, closed when it goes out of scope unless Close() was called.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Reset(-1); }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  // A close can report the last write's failure (on network file systems), so it is checked.
  [[nodiscard]] int Close() {
    if (fd_ < 0) return 0;
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

FileId IdOf(const struct stat& info) {
  return {info.st_dev, info.st_ino};
}

// Whether `name` in `dir` is `id` itself (a link counts as itself, not as what it names).
bool EntryIs(int dir, const char* name, FileId id) {
  struct stat info {};
  return ::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && IdOf(info) == id;
}

// What one look at the name came to.
struct Outcome {
  int error = 0;
  int warning = 0;
  OutputWay way = OutputWay::kReplaced;
  bool look_again = false;      // what stands under the name changed while we worked
  bool write_in_place = false;  // a replace would lose something of the old file
  bool names_taken = false;     // every temporary name was taken: nothing was changed
};

Outcome Failed(int error, OutputWay way = OutputWay::kReplaced) {
  Outcome outcome;
  outcome.error = error;
  outcome.way = way;
  return outcome;
}

Outcome LookAgain() {
  Outcome outcome;
  outcome.look_again = true;
  return outcome;
}

Outcome InPlaceInstead() {
  Outcome outcome;
  outcome.write_in_place = true;
  return outcome;
}

Outcome NamesTaken() {
  Outcome outcome;
  outcome.error = EEXIST;
  outcome.names_taken = true;
  return outcome;
}

// Closes the file written once the outcome is known: after success a failed close is a warning,
// as the new content already stands.
void CloseAfter(FileDescriptor& file, Outcome& outcome) {
  const int error = file.Close();
  if (outcome.error == 0 && !outcome.look_again && outcome.warning == 0) outcome.warning = error;
}

// 0 or the errno of the failed write. SIGPIPE and SIGXFSZ are ignored by the executable, so a
// pipe without reader or a file-size limit arrives here as EPIPE or EFBIG.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Writes `bytes` from the start of the file; `done` counts what reached it.
int OverwriteFrom(int fd, std::string_view bytes, std::size_t& done) {
  done = 0;
  while (done < bytes.size()) {
    const ssize_t written =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

// A close reports a failed write-back on network file systems. Closing a second descriptor asks
// for it while the file has no name yet, so that such a failure still leaves the old one whole.
int FlushByClosingCopy(int fd) {
  const int copy = ::dup(fd);
  if (copy < 0) return 0;  // out of descriptors: the last close will tell instead
  return ::close(copy) == 0 ? 0 : errno;
}

void SyncDirectory(int dir) {
  FileDescriptor readable(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The change already stands; a folder that cannot be synced costs durability only.
  if (readable.valid()) ::fsync(readable.get());
}

int ExchangeEntries(int dir, const char* a, const char* b) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  return ::renameat2(dir, a, dir, b, RENAME_EXCHANGE);
#else
  (void)dir;
  (void)a;
  (void)b;
  errno = ENOSYS;
  return -1;
#endif
}

// Whether the error says that this file system or system has no such rename at all.
bool HasNoSuchRename(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Whether a failed link says that the file system has no hard links at all.
bool HasNoHardLinks(int error) {
  return error == EMLINK || error == EPERM || error == ENOSYS || error == EOPNOTSUPP;
}

// An errno that says the replace is not ours to make, though the file itself may be written: a
// folder we may not write, a sticky folder and another owner's file, a file mounted on its own.
bool RefusesReplace(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == EBUSY || error == EXDEV;
}

// Runs `step` to its end in a process of its own that the program's death does not stop, outside
// its process group and with every signal that can wait held back, and hands back what it came to:
// a kill of the program in the middle of changing a file then leaves the change whole. The step
// makes only system calls on what was made ready for it. Where no such process can be made, it runs
// here.
template <typename Step>
Outcome RunToTheEnd(const Step& step) {
#if defined(__EMSCRIPTEN__)
  return step();
#else
  int channel[2];
  if (::pipe(channel) != 0) return step();
  ::fcntl(channel[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(channel[1], F_SETFD, FD_CLOEXEC);
  // Held back from before the fork, so that not even an early Ctrl-C can stop the step.
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t child = ::fork();
  if (child == 0) {
    // A process group of its own: a kill of the program's whole group (a terminal's Ctrl-C, a
    // `timeout`, `kill -9 -PGID`) does not reach it either.
    ::setpgid(0, 0);
    ::close(channel[0]);
    const Outcome outcome = step();
    (void)WriteAll(channel[1],
                   std::string_view(reinterpret_cast<const char*>(&outcome), sizeof outcome));
    ::_exit(0);
  }
  if (child > 0) ::setpgid(child, child);  // also here, whichever of the two runs first
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(channel[1]);
  if (child < 0) {
    ::close(channel[0]);
    return step();
  }
  Outcome outcome;
  std::array<char, sizeof(Outcome)> received{};
  std::size_t got = 0;
  while (got < received.size()) {
    const ssize_t n = ::read(channel[0], received.data() + got, received.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Only a kill of the helper itself ends it before it has told.
  if (got != received.size()) return Failed(ECANCELED);
  std::memcpy(&outcome, received.data(), sizeof outcome);
  return outcome;
#endif
}

}  // namespace

namespace output_file_internal {

std::string TemporarySlotName(int slot) {
  std::string name(kTemporaryPrefix);
  name += std::to_string(slot);
  name += kTemporarySuffix;
  return name;
}

namespace {

// Removes a name that holds what a writer left: a regular file of this user with no other name,
// judged on the open file and removed only while the name still holds that file.
bool RemoveIfLeftByWriter(int dir, const char* name, uid_t user) {
  constexpr int kOpenToJudge = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  FileDescriptor file(::openat(dir, name, O_RDONLY | kOpenToJudge));
  // A file its writer gave a mode without reading is opened for writing, which changes nothing.
  if (!file.valid() && errno == EACCES) file.Reset(::openat(dir, name, O_WRONLY | kOpenToJudge));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != user || info.st_nlink != 1) {
    return false;
  }
  return EntryIs(dir, name, IdOf(info)) && ::unlinkat(dir, name, 0) == 0;
}

}  // namespace

int RemoveAbandonedTemporaries(int dir, std::string_view target) {
  const uid_t user = ::geteuid();
  std::array<bool, kTemporarySlots> left{};
  bool any = false;
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    struct stat entry {};
    const std::string name = TemporarySlotName(slot);
    left[slot] = name != target && ::fstatat(dir, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISREG(entry.st_mode) && entry.st_uid == user && entry.st_nlink == 1;
    any = any || left[slot];
  }
  if (!any) return 0;
  // Every writer at work in the folder holds it shared: while the exclusive lock is held, what
  // stands under those names is what killed writers left.
  FileDescriptor folder(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid() || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) return 0;
  int removed = 0;
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    if (left[slot] && RemoveIfLeftByWriter(dir, TemporarySlotName(slot).c_str(), user)) ++removed;
  }
  return removed;
}

}  // namespace output_file_internal

namespace {

using output_file_internal::kTemporarySlots;
using output_file_internal::RemoveAbandonedTemporaries;
using output_file_internal::TemporarySlotName;

using TemporaryNames = std::array<std::string, kTemporarySlots>;

// Names for a helper process's steps, which no clean-up touches: random, so that they differ from
// any other writer's.
TemporaryNames MakeRandomNames() {
  // Not the program's own random generator: saving must not change the colours of later graphs.
  // The system's entropy is asked once only, as it can be slow to give; the names need only
  // differ from others, a taken one is skipped, so the clock and the process do where the
  // system gives none.
  std::uint64_t seed = 0;
  if (::getentropy(&seed, sizeof seed) != 0) {
    seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(::getpid()) << 32);
  }
  std::mt19937_64 generator(seed);
  TemporaryNames names;
  for (std::string& name : names) {
    name = kTemporaryPrefix;
    const std::uint64_t random = generator();
    for (int i = kRandomNameDigits - 1; i >= 0; --i) name += kHexDigits[(random >> (4 * i)) & 15];
    name += kTemporarySuffix;
  }
  return names;
}

TemporaryNames SlotNames() {
  TemporaryNames names;
  for (int slot = 0; slot < kTemporarySlots; ++slot) names[slot] = TemporarySlotName(slot);
  return names;
}

// The last steps of a change that gives a file one of the fixed temporary names, run in this
// process: the folder is held shared, so that no clean-up takes the name while they run, and
// every signal that can wait is held back, so that a Ctrl-C or a `kill` waits until the name is
// gone. Only an unstoppable kill leaves the name, for the next write into the folder to remove.
class LastSteps {
 public:
  explicit LastSteps(int dir) : folder_(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // Not had at once where a clean-up is at work there, where another program holds the folder
    // locked, or where the file system has no locks: the helper process does the steps instead.
    held_ = folder_.valid() && ::flock(folder_.get(), LOCK_SH | LOCK_NB) == 0;
    if (!held_) return;
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before_);
  }
  LastSteps(const LastSteps&) = delete;
  LastSteps& operator=(const LastSteps&) = delete;
  ~LastSteps() {
    if (held_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  [[nodiscard]] bool held() const { return held_; }

 private:
  FileDescriptor folder_;
  bool held_ = false;
  sigset_t before_{};
};

struct Attribute {
  std::string name;
  std::string value;
};

// The old file as it was judged, with what a replace must give the new one.
struct OldFile {
  struct stat info {};
  std::vector<Attribute> attributes;  // extended attributes, an ACL among them
  bool has_access_acl = false;
};

// False when the extended attributes cannot be read in full: a replace could not keep them.
bool ReadAttributes(int fd, OldFile& old) {
#if defined(__linux__)
  constexpr int kReadTries = 4;  // the list may change while it is read
  for (int attempt = 0; attempt < kReadTries; ++attempt) {
    old.attributes.clear();
    const ssize_t list_size = ::flistxattr(fd, nullptr, 0);
    if (list_size < 0) return errno == ENOTSUP;
    std::string names(static_cast<std::size_t>(list_size), '\0');
    const ssize_t listed = ::flistxattr(fd, names.data(), names.size());
    if (listed < 0) {
      if (errno == ERANGE) continue;
      return false;
    }
    names.resize(static_cast<std::size_t>(listed));
    bool changed = false;
    for (std::size_t at = 0; at < names.size() && !changed;) {
      const std::string name = names.c_str() + at;
      at += name.size() + 1;
      const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
      if (size < 0) {
        if (errno == ENODATA) continue;  // removed meanwhile
        return false;
      }
      std::string value(static_cast<std::size_t>(size), '\0');
      const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
      if (got < 0) {
        if (errno != ERANGE) return false;
        changed = true;
        continue;
      }
      value.resize(static_cast<std::size_t>(got));
      if (name == kAccessAclName) old.has_access_acl = true;
      old.attributes.push_back({name, std::move(value)});
    }
    if (!changed) return true;
  }
  return false;
#else
  (void)fd;
  (void)old;
  return true;
#endif
}

#if defined(__linux__)
bool HasAttributeValue(int fd, const Attribute& attribute) {
  std::array<char, kComparedAttributeBytes> current{};
  const ssize_t size = ::fgetxattr(fd, attribute.name.c_str(), current.data(), current.size());
  return size >= 0 && static_cast<std::size_t>(size) == attribute.value.size() &&
         std::equal(attribute.value.begin(), attribute.value.end(), current.begin());
}
#endif

// Gives the new file what a rename would otherwise take from the old one: owner, group, mode and
// extended attributes, an ACL among them. False when any of it cannot be given.
bool SetUpLike(int fd, const OldFile& old) {
#if defined(__linux__)
  // A default ACL of the folder gave the new file an ACL that the old one did not have; left
  // there, it would widen the access the old file gave.
  if (!old.has_access_acl && ::fremovexattr(fd, kAccessAclName) != 0 && errno != ENODATA &&
      errno != ENOTSUP) {
    return false;
  }
#endif
  // Only a privileged user may give a file away; where that fails and the file is someone
  // else's, the replace would take it from its owner.
  if (::fchown(fd, old.info.st_uid, old.info.st_gid) != 0) {
    struct stat made {};
    if (::fstat(fd, &made) != 0 || made.st_uid != old.info.st_uid ||
        made.st_gid != old.info.st_gid) {
      return false;
    }
  }
  if (::fchmod(fd, old.info.st_mode & kPermissionBits) != 0) return false;
#if defined(__linux__)
  // The ACL comes after the mode: set the other way round, the mode would overwrite its mask.
  for (const Attribute& attribute : old.attributes) {
    if (HasAttributeValue(fd, attribute)) continue;
    if (::fsetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size(),
                    0) != 0) {
      return false;
    }
  }
#endif
  struct stat made {};
  return ::fstat(fd, &made) == 0 && made.st_uid == old.info.st_uid &&
         made.st_gid == old.info.st_gid &&
         (made.st_mode & kPermissionBits) == (old.info.st_mode & kPermissionBits);
}

// Where the open file stands: a folder and its name in it.
struct Place {
  FileDescriptor dir;
  std::string name;
};

enum class Found { kPlace, kNowhere, kChanged };

// The path under which the system knows an open file, from the descriptor itself; empty where
// it cannot tell.
std::string DescriptorPath(int fd) {
#if defined(__linux__)
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  std::string path(4096, '\0');
  const ssize_t size = ::readlink(link, path.data(), path.size());
  if (size <= 0 || static_cast<std::size_t>(size) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(size));
  return path;
#else
  (void)fd;
  return {};
#endif
}

struct Request {
  std::string path;  // as given
  std::string dir;   // its folder, "." for a bare name
  std::string name;  // its last part
  std::string_view bytes;
};

// Finds the folder entry of the open file `id`: under its own name, or, when that name is a link,
// where the system says the file it followed stands. kNowhere when it cannot be told (the file
// is then written where it is), kChanged when the name no longer leads to it.
Found FindPlace(const Request& request, int file, FileId id, Place& place) {
  place.dir.Reset(::open(request.dir.c_str(), kOpenDirectory));
  if (place.dir.valid()) {
    struct stat entry {};
    if (::fstatat(place.dir.get(), request.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      return Found::kChanged;
    }
    if (IdOf(entry) == id) {
      place.name = request.name;
      return Found::kPlace;
    }
    if (!S_ISLNK(entry.st_mode)) return Found::kChanged;
  }
  const std::string where = DescriptorPath(file);
  const std::size_t slash = where.rfind('/');
  if (where.empty() || where.front() != '/' || slash + 1 >= where.size()) return Found::kNowhere;
  place.name = where.substr(slash + 1);
  place.dir.Reset(::open(slash == 0 ? "/" : where.substr(0, slash).c_str(), kOpenDirectory));
  if (place.dir.valid() && EntryIs(place.dir.get(), place.name.c_str(), id)) return Found::kPlace;
  // Either the file moved, or the path the system gave does not lead back to it (a file outside
  // a chroot): the link tells which.
  FileDescriptor again(::open(request.path.c_str(), kOpenExisting));
  struct stat info {};
  const bool same = again.valid() && ::fstat(again.get(), &info) == 0 && IdOf(info) == id;
  return same ? Found::kNowhere : Found::kChanged;
}

// Puts the complete file `temporary` in the place of `name`, which must still be the old file
// `old`: whatever else stands there by then (a link, a pipe, a file put there meanwhile) gets
// its name back, and the name is looked at again.
Outcome SwapIn(int dir, const char* temporary, const char* name, FileId old) {
  if (ExchangeEntries(dir, temporary, name) == 0) {
    if (EntryIs(dir, temporary, old)) {
      Outcome done;
      if (::unlinkat(dir, temporary, 0) != 0) done.warning = errno;
      SyncDirectory(dir);
      return done;
    }
    if (ExchangeEntries(dir, temporary, name) != 0) return Failed(errno);
    ::unlinkat(dir, temporary, 0);
    return LookAgain();
  }
  int error = errno;
  if (HasNoSuchRename(error)) {
    // Without an exchange there is a moment between this look and the rename.
    if (!EntryIs(dir, name, old)) {
      ::unlinkat(dir, temporary, 0);
      return LookAgain();
    }
    if (::renameat(dir, temporary, dir, name) == 0) {
      SyncDirectory(dir);
      return {};
    }
    error = errno;
  }
  ::unlinkat(dir, temporary, 0);
  if (error == ENOENT) return LookAgain();
  if (RefusesReplace(error)) return InPlaceInstead();
  return Failed(error);
}

// Gives a complete new file `temporary` the name `name`, only while nothing stands there.
Outcome NameNewFile(int dir, const char* temporary, const char* name) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (::renameat2(dir, temporary, dir, name, RENAME_NOREPLACE) == 0) return {};
  if (!HasNoSuchRename(errno)) {
    const int error = errno;
    ::unlinkat(dir, temporary, 0);
    return error == EEXIST ? LookAgain() : Failed(error);
  }
#endif
  // Where no rename refuses to replace, a second link does; the temporary name then goes.
  if (::linkat(dir, temporary, dir, name, 0) == 0) {
    Outcome done;
    if (::unlinkat(dir, temporary, 0) != 0) done.warning = errno;
    return done;
  }
  int error = errno;
  if (HasNoHardLinks(error)) {
    // A file system without hard links (the browser's, FAT): a look, then the rename.
    struct stat entry {};
    if (::fstatat(dir, name, &entry, AT_SYMLINK_NOFOLLOW) == 0) {
      error = EEXIST;
    } else if (errno == ENOENT && ::renameat(dir, temporary, dir, name) == 0) {
      return {};
    } else {
      error = errno;
    }
  }
  ::unlinkat(dir, temporary, 0);
  return error == EEXIST ? LookAgain() : Failed(error);
}

// The whole write where the system has no unnamed files: the new content has a temporary name
// from the start.
Outcome WriteNamed(const Place& place, const OldFile* old, std::string_view bytes,
                   const TemporaryNames& names) {
  const int dir = place.dir.get();
  FileDescriptor file;
  const char* temporary = nullptr;
  for (const std::string& candidate : names) {
    if (candidate == place.name) continue;  // a user may call a file anything
    file.Reset(::openat(dir, candidate.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        old != nullptr ? kPrivateFileMode : kNewFileMode));
    if (file.valid()) {
      temporary = candidate.c_str();
      break;
    }
    if (errno != EEXIST) {
      return old != nullptr && RefusesReplace(errno) ? InPlaceInstead() : Failed(errno);
    }
  }
  if (temporary == nullptr) return NamesTaken();
  const auto abandon = [&](Outcome outcome) {
    file.Reset(-1);
    ::unlinkat(dir, temporary, 0);
    return outcome;
  };
  if (old != nullptr && !SetUpLike(file.get(), *old)) return abandon(InPlaceInstead());
  if (const int error = WriteAll(file.get(), bytes); error != 0) return abandon(Failed(error));
  if (old != nullptr && ::fsync(file.get()) != 0) return abandon(Failed(errno));
  if (const int error = file.Close(); error != 0) return abandon(Failed(error));
  if (old == nullptr) return NameNewFile(dir, temporary, place.name.c_str());
  return SwapIn(dir, temporary, place.name.c_str(), IdOf(old->info));
}

// WriteNamed with the fixed names in this process where the folder can be held, else in the
// helper process with names of its own.
Outcome WriteNamedToTheEnd(const Place& place, const OldFile* old, std::string_view bytes) {
  {
    const LastSteps steps(place.dir.get());
    if (steps.held()) {
      Outcome outcome = WriteNamed(place, old, bytes, SlotNames());
      if (!outcome.names_taken) return outcome;
    }
  }
  const TemporaryNames names = MakeRandomNames();
  return RunToTheEnd([&] { return WriteNamed(place, old, bytes, names); });
}

// An unnamed file in a folder: a kill before it is named leaves nothing. `unsupported` where the
// system or the folder's file system has none, or could never name it (no /proc).
struct Unnamed {
  FileDescriptor fd;
  int error = 0;
  bool unsupported = false;
  std::array<char, 32> link_path{};  // its entry under /proc, through which it is named
};

Unnamed MakeUnnamed(int dir, mode_t mode) {
  Unnamed made;
#if defined(__linux__) && defined(O_TMPFILE)
  made.fd.Reset(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (!made.fd.valid()) {
    // A file system without unnamed files says so in one of these ways; others are refusals.
    const int error = errno;
    made.unsupported = error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
    if (!made.unsupported) made.error = error;
    return made;
  }
  std::snprintf(made.link_path.data(), made.link_path.size(), "/proc/self/fd/%d", made.fd.get());
  if (::access(made.link_path.data(), F_OK) != 0) {
    made.fd.Reset(-1);
    made.unsupported = true;
  }
#else
  (void)dir;
  (void)mode;
  made.unsupported = true;
#endif
  return made;
}

// Names the unnamed file under a temporary name beside the old one and swaps it in.
Outcome LinkAndSwapIn(const char* link_path, const Place& place, const TemporaryNames& names,
                      FileId old) {
  for (const std::string& candidate : names) {
    if (candidate == place.name) continue;
    if (::linkat(AT_FDCWD, link_path, place.dir.get(), candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return SwapIn(place.dir.get(), candidate.c_str(), place.name.c_str(), old);
    }
    if (errno != EEXIST) return RefusesReplace(errno) ? InPlaceInstead() : Failed(errno);
  }
  return NamesTaken();
}

Outcome Replace(std::string_view bytes, const Place& place, const OldFile& old) {
  RemoveAbandonedTemporaries(place.dir.get(), place.name);
  Unnamed temporary = MakeUnnamed(place.dir.get(), kPrivateFileMode);
  if (temporary.unsupported) return WriteNamedToTheEnd(place, &old, bytes);
  if (temporary.error != 0) {
    return RefusesReplace(temporary.error) ? InPlaceInstead() : Failed(temporary.error);
  }
  const int fd = temporary.fd.get();
  if (!SetUpLike(fd, old)) return InPlaceInstead();
  if (const int error = WriteAll(fd, bytes); error != 0) return Failed(error);
  // On disk before the rename: a crash must not trade the old file for an empty one.
  if (::fsync(fd) != 0) return Failed(errno);
  if (const int error = FlushByClosingCopy(fd); error != 0) return Failed(error);
  const char* link_path = temporary.link_path.data();
  const FileId old_id = IdOf(old.info);
  Outcome outcome = NamesTaken();
  {
    const LastSteps steps(place.dir.get());
    if (steps.held()) outcome = LinkAndSwapIn(link_path, place, SlotNames(), old_id);
  }
  if (outcome.names_taken) {
    const TemporaryNames names = MakeRandomNames();
    outcome = RunToTheEnd([&] { return LinkAndSwapIn(link_path, place, names, old_id); });
  }
  CloseAfter(temporary.fd, outcome);
  return outcome;
}

// Puts back the old bytes over the `touched` first ones, and the old length.
void PutBack(int fd, const std::string* kept, std::size_t touched, std::uint64_t old_size) {
  if (kept != nullptr) {
    std::size_t done = 0;
    (void)OverwriteFrom(fd, std::string_view(*kept).substr(0, touched), done);
  }
  if (touched > old_size) {
    // Best effort: the write has failed already, and its error is what the caller reports.
    const int cut = ::ftruncate(fd, static_cast<off_t>(old_size));
    static_cast<void>(cut);
  }
}

// Writes the new content over the old without emptying the file first: room for it is taken
// before anything changes, the file is cut to its new length only once every byte is written,
// and a write that fails puts the old bytes back.
Outcome Overwrite(int fd, std::string_view bytes, std::uint64_t old_size, const std::string* kept) {
#if defined(__linux__)
  // A full disk or quota stops the write here, before anything changed.
  if (bytes.size() > old_size &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    return Failed(errno, OutputWay::kInPlace);
  }
#endif
  std::size_t done = 0;
  int error = OverwriteFrom(fd, bytes, done);
  if (error == 0 && bytes.size() < old_size &&
      ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    error = errno;
  }
  if (error != 0) {
    PutBack(fd, kept, done, old_size);
    return Failed(error, OutputWay::kInPlace);
  }
  Outcome outcome;
  outcome.way = OutputWay::kInPlace;
  if (::fsync(fd) != 0) outcome.warning = errno;
  return outcome;
}

// The old bytes that `count` new ones will cover, read through a second descriptor of the same
// file (the first may write only). False where the file may not be read.
bool KeepOldBytes(int fd, FileId id, std::size_t count, std::string& kept) {
  kept.clear();
  if (count == 0) return true;
#if defined(__linux__)
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  FileDescriptor reader(::open(link, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (!reader.valid() || ::fstat(reader.get(), &info) != 0 || IdOf(info) != id) return false;
  kept.resize(count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n =
        ::pread(reader.get(), kept.data() + got, count - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  kept.resize(got);
  return true;
#else
  (void)fd;
  (void)id;
  return false;
#endif
}

// Writes an existing file where it stands, as the DOS program wrote every file, but never torn.
Outcome WriteInPlace(std::string_view bytes, FileDescriptor& file, const struct stat& info) {
  const auto old_size = static_cast<std::uint64_t>(info.st_size);
  // A file-size limit would stop the write halfway; it is met before anything changes.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      bytes.size() > limit.rlim_cur) {
    return Failed(EFBIG, OutputWay::kInPlace);
  }
  std::string kept;
  const bool have_kept =
      KeepOldBytes(file.get(), IdOf(info),
                   static_cast<std::size_t>(std::min<std::uint64_t>(old_size, bytes.size())), kept);
  const int fd = file.get();
  Outcome outcome =
      RunToTheEnd([&] { return Overwrite(fd, bytes, old_size, have_kept ? &kept : nullptr); });
  CloseAfter(file, outcome);
  return outcome;
}

Outcome WriteExisting(const Request& request, FileDescriptor& file, const struct stat& info) {
  // Removed since it was opened: whatever stands under the name now is another file.
  if (info.st_nlink == 0) return LookAgain();
  // Other hard links would keep the old content under their names.
  if (info.st_nlink != 1) {
    // A write in place makes no temporary name; what a killed writer left in the folder goes all
    // the same.
    const FileDescriptor folder(::open(request.dir.c_str(), kOpenDirectory));
    if (folder.valid()) RemoveAbandonedTemporaries(folder.get(), request.name);
  } else {
    Place place;
    switch (FindPlace(request, file.get(), IdOf(info), place)) {
      case Found::kChanged:
        return LookAgain();
      case Found::kNowhere:
        break;
      case Found::kPlace: {
        OldFile old;
        old.info = info;
        if (!ReadAttributes(file.get(), old)) break;
        const Outcome replaced = Replace(request.bytes, place, old);
        if (!replaced.write_in_place) return replaced;
        break;
      }
    }
  }
  return WriteInPlace(request.bytes, file, info);
}

// The file that a dangling link names, made by the system as it follows the link, where it lets
// us follow it. There is no old content; a failed write leaves the new file empty.
Outcome WriteThroughLink(const Request& request) {
  FileDescriptor file(::open(request.path.c_str(), kOpenExisting | O_CREAT, kNewFileMode));
  if (!file.valid()) return Failed(errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return Failed(errno);
  // Something made there meanwhile is an existing file, to be judged as one.
  if (!S_ISREG(info.st_mode) || info.st_size != 0) return LookAgain();
  std::size_t done = 0;
  if (const int error = OverwriteFrom(file.get(), request.bytes, done); error != 0) {
    // Best effort: the write's own error is the one reported.
    const int cut = ::ftruncate(file.get(), 0);
    static_cast<void>(cut);
    return Failed(error, OutputWay::kInPlace);
  }
  Outcome outcome;
  outcome.way = OutputWay::kInPlace;
  CloseAfter(file, outcome);
  return outcome;
}

Outcome WriteNew(const Request& request) {
  if (request.name.empty() || request.name == "." || request.name == "..") return Failed(EISDIR);
  Place place;
  place.dir.Reset(::open(request.dir.c_str(), kOpenDirectory));
  if (!place.dir.valid()) return Failed(errno);
  place.name = request.name;
  struct stat entry {};
  if (::fstatat(place.dir.get(), place.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(entry.st_mode)) return RunToTheEnd([&] { return WriteThroughLink(request); });
    return LookAgain();
  }
  if (errno != ENOENT) return Failed(errno);
  RemoveAbandonedTemporaries(place.dir.get(), place.name);
  Unnamed temporary = MakeUnnamed(place.dir.get(), kNewFileMode);
  if (temporary.unsupported) return WriteNamedToTheEnd(place, nullptr, request.bytes);
  if (temporary.error != 0) return Failed(temporary.error);
  if (const int error = WriteAll(temporary.fd.get(), request.bytes); error != 0) {
    return Failed(error);
  }
  if (const int error = FlushByClosingCopy(temporary.fd.get()); error != 0) return Failed(error);
  // Named straight under its own name: there is no moment with a temporary name at all, and a
  // name taken meanwhile is never replaced.
  if (::linkat(AT_FDCWD, temporary.link_path.data(), place.dir.get(), place.name.c_str(),
               AT_SYMLINK_FOLLOW) != 0) {
    return errno == EEXIST ? LookAgain() : Failed(errno);
  }
  Outcome outcome;
  CloseAfter(temporary.fd, outcome);
  return outcome;
}

// A device or a pipe cannot be replaced, only written to. The open did not wait; once a reader
// is there, a slow one is waited for like any reader of a pipe.
Outcome WriteDirect(FileDescriptor& file, std::string_view bytes) {
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return Failed(errno, OutputWay::kDirect);
  }
  const int error = WriteAll(file.get(), bytes);
  const int close_error = file.Close();
  return Failed(error != 0 ? error : close_error, OutputWay::kDirect);
}

Outcome WriteOnce(const Request& request) {
  FileDescriptor file(::open(request.path.c_str(), kOpenExisting));
  if (!file.valid()) {
    const int error = errno;
    if (error == ENOENT) return WriteNew(request);
    return Failed(error, error == ENXIO ? OutputWay::kDirect : OutputWay::kReplaced);
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return Failed(errno);
  if (!S_ISREG(info.st_mode)) return WriteDirect(file, request.bytes);
  // The superuser may open any file for writing, so a file with no write bit at all is taken as
  // read-only too: the user marked it so.
  if ((info.st_mode & kAnyWriteBit) == 0) return Failed(EACCES);
  return WriteExisting(request, file, info);
}

}  // namespace

OutputResult WriteOutputFile(const std::filesystem::path& path, std::string_view bytes) {
  if (path.empty() || path.native().find('\0') != std::string::npos) return {ENOENT};
  Request request;
  request.path = path.native();
  request.dir = path.parent_path().native();
  if (request.dir.empty()) request.dir.push_back('.');  // a bare name: this folder
  request.name = path.filename().native();
  request.bytes = bytes;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const Outcome outcome = WriteOnce(request);
    if (outcome.look_again) continue;
    return {outcome.error, outcome.error == 0 ? outcome.warning : 0, outcome.way};
  }
  // The name kept changing faster than it could be judged.
  return {EAGAIN};
}

std::string OutputErrorText(int error) {
  return std::strerror(error);
}

}  // namespace vellumar
