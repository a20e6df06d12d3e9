// The output writer: atomic replace of regular files, in-place writes where a replace would lose
// something, direct non-blocking writes to devices and pipes.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <system_error>

namespace vellumar {

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;
constexpr int kMaxTemporaryNameTries = 100;
constexpr std::string_view kTemporaryPrefix = ".vellumar-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr int kTemporaryNameDigits = 12;
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kNewFileMode = 0666;  // the umask takes its part, as for any new file

// An open descriptor, closed when it goes out of scope unless Close() was called.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  // A close can report the last write's failure (on network file systems), so it is checked.
  [[nodiscard]] int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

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

struct Resolved {
  std::filesystem::path path;
  int error = 0;
};

// The path whose file is to be written: a symbolic link stands for the file it names, so that
// writing through a link replaces its target and keeps the link.
Resolved ResolveTarget(std::filesystem::path path) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return {path, 0};
      return {{}, errno};
    }
    if (!S_ISLNK(info.st_mode)) return {path, 0};
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error) return {{}, error.value()};
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return {{}, ELOOP};
}

std::filesystem::path DirectoryOf(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

std::filesystem::path RandomNameBeside(const std::filesystem::path& target) {
  // Not the program's own random generator: saving must not change the colours of later graphs.
  static std::random_device entropy;
  std::uniform_int_distribution<std::size_t> digit(0, kHexDigits.size() - 1);
  std::string name(kTemporaryPrefix);
  for (int i = 0; i < kTemporaryNameDigits; ++i) name += kHexDigits[digit(entropy)];
  name += kTemporarySuffix;
  return DirectoryOf(target) / name;
}

// The new content on its way: an unnamed file where the system makes one (a kill then leaves
// nothing behind), else a named file beside the target that we remove on every failure.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { Abandon(); }

  // 0 or the errno that stopped it (EACCES for a directory we may not write to).
  // `replacing` when a file stands at the target already.
  int Create(const std::filesystem::path& target, bool replacing) {
    target_ = target;
    replacing_ = replacing;
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
    const int unnamed =
        ::open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
    if (unnamed >= 0) {
      fd_.Reset(unnamed);
      return 0;
    }
    // A file system without unnamed files says so in one of these ways; others are real refusals.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOSYS) return errno;
#endif
    for (int attempt = 0; attempt < kMaxTemporaryNameTries; ++attempt) {
      std::filesystem::path candidate = RandomNameBeside(target);
      const int fd =
          ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
      if (fd >= 0) {
        fd_.Reset(fd);
        name_ = std::move(candidate);
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  [[nodiscard]] int fd() const {
    return fd_.get();
  }

  // Puts the complete file in the target's place, over whatever stands there by then.
  int Commit(bool sync) {
    if (sync && ::fsync(fd_.get()) != 0) return errno;
    if (name_.empty()) {
      if (const int error = LinkUnnamed(); error != 0) return error;
    }
    // The rename follows the link at once: between them a kill would leave the temporary name.
    if (!name_.empty()) {
      if (::rename(name_.c_str(), target_.c_str()) != 0) return errno;
      name_.clear();
    }
    if (const int error = fd_.Close(); error != 0) return error;
    if (sync) SyncDirectory();
    return 0;
  }

  // Drops the new content: an unnamed file vanishes with its descriptor, a named one is removed.
  void Abandon() {
    fd_.Reset(-1);
    if (!name_.empty()) ::unlink(name_.c_str());
    name_.clear();
  }

 private:
  // Gives the unnamed file a name: the target's own when there is none yet (no moment with a
  // temporary name at all), else a temporary name that the rename then moves over the target.
  int LinkUnnamed() {
    const std::string proc_path = "/proc/self/fd/" + std::to_string(fd_.get());
    if (!replacing_) {
      if (::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    for (int attempt = 0; attempt < kMaxTemporaryNameTries; ++attempt) {
      std::filesystem::path candidate = RandomNameBeside(target_);
      if (::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        name_ = std::move(candidate);
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  void SyncDirectory() {
    FileDescriptor dir(::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The rename already happened; a directory that cannot be synced costs durability only.
    if (dir.valid()) ::fsync(dir.get());
  }

  FileDescriptor fd_;
  std::filesystem::path target_;
  std::filesystem::path name_;  // empty while the file is unnamed or once it is in place
  bool replacing_ = false;
};

// Writes an existing file where it is, emptied first, as the DOS program wrote every file.
OutputResult WriteInPlace(const std::filesystem::path& target, std::string_view bytes) {
  FileDescriptor file(::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) return {errno, OutputWay::kInPlace};
  int error = WriteAll(file.get(), bytes);
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  const int close_error = file.Close();
  return {error != 0 ? error : close_error, OutputWay::kInPlace};
}

// A device or a pipe cannot be replaced, only written to.
OutputResult WriteDirect(const std::filesystem::path& target, std::string_view bytes) {
  // Non-blocking open: a pipe nobody reads fails at once (ENXIO) instead of hanging the program.
  FileDescriptor file(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) return {errno, OutputWay::kDirect};
  // Once a reader is there, a slow one is waited for like any reader of a pipe.
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return {errno, OutputWay::kDirect};
  }
  const int error = WriteAll(file.get(), bytes);
  const int close_error = file.Close();
  return {error != 0 ? error : close_error, OutputWay::kDirect};
}

bool MayWrite(const std::filesystem::path& target, const struct stat& info) {
  if (::access(target.c_str(), W_OK) != 0) return false;
  // The superuser passes every access check, so a file with no write bit at all is taken as
  // read-only too: the user marked it so.
  return (info.st_mode & kAnyWriteBit) != 0;
}

// An errno that says the replace is not ours to make, though the file itself may be written.
bool RefusesReplace(int error) {
  return error == EACCES || error == EPERM;
}

OutputResult WriteRegular(const std::filesystem::path& target, std::string_view bytes,
                          const struct stat* old_file) {
  // Other hard links would keep the old content under their names.
  if (old_file != nullptr && old_file->st_nlink > 1) return WriteInPlace(target, bytes);
  TemporaryFile temporary;
  if (const int error = temporary.Create(target, old_file != nullptr); error != 0) {
    // A file we may write in a directory we may not: as the DOS program would, in place.
    if (old_file != nullptr && RefusesReplace(error)) return WriteInPlace(target, bytes);
    return {error, OutputWay::kReplaced};
  }
  if (old_file != nullptr) {
    // Only a privileged user may give a file away; where that fails and the file is someone
    // else's, the replace would take it from its owner.
    if (::fchown(temporary.fd(), old_file->st_uid, old_file->st_gid) != 0) {
      struct stat made {};
      if (::fstat(temporary.fd(), &made) != 0 || made.st_uid != old_file->st_uid ||
          made.st_gid != old_file->st_gid) {
        temporary.Abandon();
        return WriteInPlace(target, bytes);
      }
    }
    if (::fchmod(temporary.fd(), old_file->st_mode & kPermissionBits) != 0) {
      return {errno, OutputWay::kReplaced};
    }
  }
  if (const int error = WriteAll(temporary.fd(), bytes); error != 0) {
    return {error, OutputWay::kReplaced};
  }
  // Only an old file needs the data on disk before the rename: a crash must not trade it for an
  // empty one. A new file costs nothing that was there.
  if (const int error = temporary.Commit(old_file != nullptr); error != 0) {
    // A sticky directory lets only a file's owner rename over it.
    if (old_file != nullptr && RefusesReplace(error)) {
      temporary.Abandon();
      return WriteInPlace(target, bytes);
    }
    return {error, OutputWay::kReplaced};
  }
  return {0, OutputWay::kReplaced};
}

}  // namespace

OutputResult WriteOutputFile(const std::filesystem::path& path, std::string_view bytes) {
  if (path.empty() || path.native().find('\0') != std::string::npos) return {ENOENT};
  const Resolved target = ResolveTarget(path);
  if (target.error != 0) return {target.error};
  if (target.path.filename().empty()) return {EISDIR};
  struct stat info {};
  if (::stat(target.path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {EISDIR};
    if (!S_ISREG(info.st_mode)) return WriteDirect(target.path, bytes);
    if (!MayWrite(target.path, info)) return {EACCES};
    return WriteRegular(target.path, bytes, &info);
  }
  if (errno != ENOENT) return {errno};
  return WriteRegular(target.path, bytes, nullptr);
}

std::string OutputErrorText(int error) {
  return std::strerror(error);
}

}  // namespace vellumar
