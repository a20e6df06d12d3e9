// The one output writer on Windows: a complete new file put over the old one, in place where
// that is refused, devices written as they are.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/output_file.h"

namespace vellumar {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kTemporaryNameTries = 100;
// One WriteFile call takes at most this much, so that a huge size never overflows a DWORD.
constexpr std::size_t kWriteChunkBytes = std::size_t{1} << 20;

// The system's error as the errno the callers already know how to tell.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    default:
      return EIO;
  }
}

int LastErrno() {
  return ErrnoOf(::GetLastError());
}

// Closes the handle it holds when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  [[nodiscard]] bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] HANDLE get() const { return handle_; }
  // The close's own error, which for a file on a network share may be the write's.
  int Close() {
    if (!valid()) return 0;
    const BOOL closed = ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed ? 0 : LastErrno();
  }

 private:
  HANDLE handle_;
};

int WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto part = static_cast<DWORD>(std::min(bytes.size(), kWriteChunkBytes));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), part, &written, nullptr)) return LastErrno();
    if (written == 0) return EIO;
    bytes.remove_prefix(written);
  }
  return 0;
}

// Device names that every folder holds (NUL, CON, COM1 ...), with or without an extension.
bool IsReservedDeviceName(const std::filesystem::path& path) {
  std::wstring stem = path.filename().wstring();
  stem = stem.substr(0, stem.find(L'.'));
  while (!stem.empty() && (stem.back() == L' ' || stem.back() == L':')) stem.pop_back();
  for (auto& c : stem) c = static_cast<wchar_t>(::towupper(c));
  if (stem == L"NUL" || stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"CONIN$" ||
      stem == L"CONOUT$") {
    return true;
  }
  return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

OutputResult WriteDirect(const std::filesystem::path& path, std::string_view bytes) {
  Handle device(::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!device.valid()) return {LastErrno(), 0, OutputWay::kDirect};
  if (const int error = WriteAll(device.get(), bytes)) return {error, 0, OutputWay::kDirect};
  return {0, device.Close(), OutputWay::kDirect};
}

// What stands under the name now.
struct Existing {
  bool exists = false;
  bool disk_file = true;
  BY_HANDLE_FILE_INFORMATION info{};
  int error = 0;
};

Existing LookAt(const std::filesystem::path& path) {
  Existing found;
  // The link is followed, as every open of the name will follow it.
  Handle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) found.error = ErrnoOf(error);
    return found;
  }
  found.exists = true;
  found.disk_file = ::GetFileType(file.get()) == FILE_TYPE_DISK;
  if (found.disk_file && !::GetFileInformationByHandle(file.get(), &found.info)) {
    found.error = LastErrno();
  }
  return found;
}

bool IsLink(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A new file beside `path` that nobody else has: its name and its handle.
struct Temporary {
  std::filesystem::path path;
  HANDLE handle = INVALID_HANDLE_VALUE;
  int error = 0;
};

Temporary CreateTemporaryBeside(const std::filesystem::path& path) {
  Temporary made;
  const std::wstring base = L"." + path.filename().wstring() + L".";
  const DWORD salt = ::GetCurrentProcessId() ^ ::GetTickCount();
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const std::filesystem::path candidate =
        path.parent_path() / (base + std::to_wstring(salt + static_cast<DWORD>(attempt)) + L".tmp");
    made.handle = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made.handle != INVALID_HANDLE_VALUE) {
      made.path = candidate;
      return made;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      made.error = ErrnoOf(error);
      return made;
    }
  }
  made.error = EEXIST;
  return made;
}

// The old content, to put back when writing in place fails halfway.
int ReadAll(HANDLE file, std::string& out) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) return LastErrno();
  out.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < out.size()) {
    const auto part = static_cast<DWORD>(std::min(out.size() - done, kWriteChunkBytes));
    DWORD got = 0;
    if (!::ReadFile(file, out.data() + done, part, &got, nullptr)) return LastErrno();
    if (got == 0) break;
    done += got;
  }
  out.resize(done);
  return 0;
}

int WriteFromStart(HANDLE file, std::string_view bytes) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return LastErrno();
  if (const int error = WriteAll(file, bytes)) return error;
  if (!::SetEndOfFile(file)) return LastErrno();
  return ::FlushFileBuffers(file) ? 0 : LastErrno();
}

// The existing file overwritten where it stands: its links, owner, security and streams stay
// as they are. The old content is put back when the new cannot be written whole.
OutputResult WriteInPlace(const std::filesystem::path& path, std::string_view bytes) {
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return {LastErrno(), 0, OutputWay::kInPlace};
  std::string old;
  if (const int error = ReadAll(file.get(), old)) return {error, 0, OutputWay::kInPlace};
  if (const int error = WriteFromStart(file.get(), bytes)) {
    static_cast<void>(WriteFromStart(file.get(), old));
    return {error, 0, OutputWay::kInPlace};
  }
  return {0, file.Close(), OutputWay::kInPlace};
}

// Refusals of the replace that writing in place gets around: a folder we may not create in,
// a file held open by another program without delete sharing, a replace the file system lacks.
bool InPlaceGetsAround(int error, DWORD system_error) {
  return error == EACCES || system_error == ERROR_NOT_SUPPORTED ||
         system_error == ERROR_INVALID_FUNCTION;
}

}  // namespace

OutputResult WriteOutputFile(const std::filesystem::path& given, std::string_view bytes) {
  if (given.empty()) return {ENOENT, 0, OutputWay::kReplaced};
  if (IsReservedDeviceName(given)) return WriteDirect(given, bytes);
  // The whole path: wine's ReplaceFileW refuses a bare name in the current folder.
  std::error_code no_path;
  const std::filesystem::path path = std::filesystem::absolute(given, no_path);
  if (no_path) return {no_path.default_error_condition().value(), 0, OutputWay::kReplaced};
  const Existing existing = LookAt(path);
  if (existing.error != 0) return {existing.error, 0, OutputWay::kReplaced};
  if (existing.exists && !existing.disk_file) return WriteDirect(path, bytes);
  if (existing.exists) {
    if (existing.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      return {EISDIR, 0, OutputWay::kReplaced};
    }
    // The user marked it not to be written.
    if (existing.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
      return {EACCES, 0, OutputWay::kReplaced};
    }
    // Replacing would cut its other names off it, or put a file where the link stood.
    if (existing.info.nNumberOfLinks > 1 || IsLink(path)) return WriteInPlace(path, bytes);
  }

  Temporary temporary = CreateTemporaryBeside(path);
  if (temporary.handle == INVALID_HANDLE_VALUE) {
    if (existing.exists && temporary.error == EACCES) return WriteInPlace(path, bytes);
    return {temporary.error, 0, OutputWay::kReplaced};
  }
  Handle file(temporary.handle);
  int error = WriteAll(file.get(), bytes);
  if (error == 0 && !::FlushFileBuffers(file.get())) error = LastErrno();
  if (const int closed = file.Close(); error == 0) error = closed;
  if (error != 0) {
    ::DeleteFileW(temporary.path.c_str());
    return {error, 0, OutputWay::kReplaced};
  }

  BOOL moved = FALSE;
  if (existing.exists) {
    // Keeps the old file's security, attributes and streams on the new content.
    moved = ::ReplaceFileW(path.c_str(), temporary.path.c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                           nullptr);
  } else {
    // No replacing flag: a file that appeared under the name meanwhile is not ours to remove.
    moved = ::MoveFileExW(temporary.path.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
  }
  if (moved) return {0, 0, OutputWay::kReplaced};
  const DWORD system_error = ::GetLastError();
  if (system_error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
    // The old file is gone already and the new one stands under its temporary name: it takes
    // the name now, and is never removed, for it is all that is left.
    if (::MoveFileExW(temporary.path.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
      return {0, 0, OutputWay::kReplaced};
    }
    return {LastErrno(), 0, OutputWay::kReplaced};
  }
  error = ErrnoOf(system_error);
  ::DeleteFileW(temporary.path.c_str());
  if (existing.exists && InPlaceGetsAround(error, system_error)) return WriteInPlace(path, bytes);
  return {error, 0, OutputWay::kReplaced};
}

std::string OutputErrorText(int error) {
  return std::strerror(error);
}

}  // namespace vellumar
