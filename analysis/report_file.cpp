// Saving the analysis lines as a text file under the name the user types.
#include "analysis/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <string>

#include "platform/cp866.h"
#include "ui/dialogs.h"

namespace vellumar {

namespace {

constexpr Cp866String kFileNameTitle{u8"Имя файла для сохранения"};
constexpr Cp866String kSaveErrorTitle{u8"Ошибка"};
constexpr Cp866String kSaveErrorText{u8"Не могу сохранить файл!"};

constexpr std::string_view kLineEnd = "\r\n";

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
  explicit FileDescriptor(int fd) : fd_(fd) {}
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
  [[nodiscard]] bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The path whose file is to be written: a symbolic link stands for the file it names, so that
// saving through a link replaces its target and keeps the link. Nullopt when the name cannot
// lead to a file (a loop of links, a component that is not a directory, no permission).
std::optional<std::filesystem::path> ResolveTarget(std::filesystem::path path) {
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return path;
      return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) return path;
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error) return std::nullopt;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;
}

std::filesystem::path DirectoryOf(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// Creates a new, empty file beside the target under a name nobody else uses.
std::optional<std::filesystem::path> CreateTemporaryBeside(const std::filesystem::path& target,
                                                           FileDescriptor& descriptor) {
  // Not the program's own random generator: saving must not change the colours of later graphs.
  std::random_device entropy;
  std::uniform_int_distribution<std::size_t> digit(0, kHexDigits.size() - 1);
  for (int attempt = 0; attempt < kMaxTemporaryNameTries; ++attempt) {
    std::string name(kTemporaryPrefix);
    for (int i = 0; i < kTemporaryNameDigits; ++i) name += kHexDigits[digit(entropy)];
    name += kTemporarySuffix;
    std::filesystem::path candidate = DirectoryOf(target) / name;
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (fd >= 0) {
      descriptor.Reset(fd);
      return candidate;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

void SyncDirectory(const std::filesystem::path& directory) {
  FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The rename already happened; a directory that cannot be synced costs durability only.
  if (dir.valid()) ::fsync(dir.get());
}

// Writes the whole report beside the target and renames it over the target once it is on disk.
bool ReplaceFile(const std::filesystem::path& target, std::string_view bytes,
                 const struct stat* old_file) {
  FileDescriptor descriptor(-1);
  const auto temporary = CreateTemporaryBeside(target, descriptor);
  if (!temporary) return false;
  bool good = true;
  if (old_file != nullptr) {
    // The owner is kept where the system lets us (only a privileged user may give a file
    // away); the permissions always.
    const bool owner_kept = ::fchown(descriptor.get(), old_file->st_uid, old_file->st_gid) == 0;
    static_cast<void>(owner_kept);
    good = ::fchmod(descriptor.get(), old_file->st_mode & kPermissionBits) == 0;
  }
  good = good && WriteAll(descriptor.get(), bytes);
  good = good && ::fsync(descriptor.get()) == 0;
  good = descriptor.Close() && good;
  good = good && ::rename(temporary->c_str(), target.c_str()) == 0;
  if (!good) {
    ::unlink(temporary->c_str());
    return false;
  }
  SyncDirectory(DirectoryOf(target));
  return true;
}

// A device or a pipe cannot be replaced, only written to.
bool WriteInPlace(const std::filesystem::path& target, std::string_view bytes) {
  // Non-blocking open: a pipe nobody reads fails at once instead of hanging the program.
  FileDescriptor descriptor(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!descriptor.valid()) return false;
  const int flags = ::fcntl(descriptor.get(), F_GETFL);
  if (flags < 0 || ::fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
  const bool written = WriteAll(descriptor.get(), bytes);
  return descriptor.Close() && written;
}

bool MayReplace(const std::filesystem::path& target, const struct stat& info) {
  if (::access(target.c_str(), W_OK) != 0) return false;
  // The superuser passes every access check, so a file with no write bit at all is taken as
  // read-only too: the user marked it so.
  return (info.st_mode & kAnyWriteBit) != 0;
}

}  // namespace

std::string ReportFileBytes(const ReportLines& lines) {
  std::string bytes;
  for (const Text& line : lines) {
    bytes += line;
    bytes += kLineEnd;
  }
  return bytes;
}

bool WriteReportFile(std::string_view cp866_name, std::string_view bytes) {
  // Changed from the DOS version: the name is a path of this system, and one that cannot name a
  // file is a failed save; a byte 0 (an arrow typed into the name) would cut it short.
  if (cp866_name.empty() || cp866_name.find('\0') != std::string_view::npos) return false;
  const auto target = ResolveTarget(std::filesystem::path(Cp866ToUtf8(cp866_name)));
  if (!target || target->filename().empty()) return false;
  struct stat info {};
  if (::stat(target->c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return WriteInPlace(*target, bytes);
    if (!MayReplace(*target, info)) return false;
    return ReplaceFile(*target, bytes, &info);
  }
  if (errno != ENOENT) return false;
  return ReplaceFile(*target, bytes, nullptr);
}

void SaveReport(Platform& platform, PlotState& state, const ReportLines& lines) {
  Text name;
  do {
    name = InputLine(platform, state, kFileNameTitle);
  } while (name.empty());
  // Kept as the DOS version did it: the name is used as typed, without an extension or trimming.
  if (name.size() > kReportNameLength) name.resize(kReportNameLength);
  // Changed from the DOS version: the old file is replaced only by a complete new report, so a
  // full disk or a write error can no longer destroy it.
  const bool saved = WriteReportFile(name, ReportFileBytes(lines));
  // Changed from the DOS version: a failed save says so instead of passing for a good one.
  if (!saved) ShowMessage(platform, state, kSaveErrorTitle, kSaveErrorText);
}

}  // namespace vellumar
