// The one output writer on Windows: a complete new file put over the old one, in place where
// that is refused, devices written as they are.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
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

// Who made a temporary file: a process id, and the moment that process started, which tells a
// process that got a used id again from the one that made the file.
struct Maker {
  DWORD process_id = 0;
  ULONGLONG started = 0;
};

constexpr std::wstring_view kTemporaryEnd = L".tmp";
constexpr int kStartedDigits = 16;

ULONGLONG FileTimeValue(const FILETIME& time) {
  return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

Maker ThisProcess() {
  FILETIME created{}, exited{}, kernel{}, user{};
  Maker maker{::GetCurrentProcessId(), 0};
  if (::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    maker.started = FileTimeValue(created);
  }
  return maker;
}

// ".NAME." before the maker's mark: every temporary file of one output name starts so.
std::wstring TemporaryPrefix(const std::filesystem::path& path) {
  return L"." + path.filename().wstring() + L".";
}

// ".NAME.PID.STARTED.N.tmp": the process id in decimal, its start in 16 hex digits, and the
// try; where the program writes a name, it can tell whose each such file is.
std::wstring TemporaryName(const std::filesystem::path& path, const Maker& maker, int attempt) {
  wchar_t started[kStartedDigits + 1];
  ::swprintf(started, kStartedDigits + 1, L"%016llx", maker.started);
  return TemporaryPrefix(path) + std::to_wstring(maker.process_id) + L"." + started + L"." +
         std::to_wstring(attempt) + std::wstring(kTemporaryEnd);
}

bool AllDecimal(std::wstring_view s, std::size_t most) {
  return !s.empty() && s.size() <= most &&
         std::all_of(s.begin(), s.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

bool AllLowerHex(std::wstring_view s) {
  return s.size() == kStartedDigits && std::all_of(s.begin(), s.end(), [](wchar_t c) {
           return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
         });
}

// The maker of `file_name` when it is a temporary name this writer gives for `path`.
std::optional<Maker> MakerOf(std::wstring_view file_name, const std::filesystem::path& path) {
  const std::wstring prefix = TemporaryPrefix(path);
  if (!file_name.starts_with(prefix) || !file_name.ends_with(kTemporaryEnd)) return std::nullopt;
  std::wstring_view mark =
      file_name.substr(prefix.size(), file_name.size() - prefix.size() - kTemporaryEnd.size());
  const auto first = mark.find(L'.');
  if (first == std::wstring_view::npos) return std::nullopt;
  const auto second = mark.find(L'.', first + 1);
  if (second == std::wstring_view::npos) return std::nullopt;
  const std::wstring_view id = mark.substr(0, first);
  const std::wstring_view started = mark.substr(first + 1, second - first - 1);
  const std::wstring_view attempt = mark.substr(second + 1);
  if (!AllDecimal(id, 10) || !AllLowerHex(started) || !AllDecimal(attempt, 3)) return std::nullopt;
  const unsigned long long id_value = std::wcstoull(std::wstring(id).c_str(), nullptr, 10);
  if (id_value > MAXDWORD) return std::nullopt;
  return Maker{static_cast<DWORD>(id_value),
               std::wcstoull(std::wstring(started).c_str(), nullptr, 16)};
}

// Whether the process that made a temporary file has ended: no process has its id, or the one
// that has it started at another moment, or it has exited. A process that cannot be looked at
// (another user's) is taken as running.
bool MakerHasEnded(const Maker& maker) {
  const HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, maker.process_id);
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  FILETIME created{}, exited{}, kernel{}, user{};
  bool ended = false;
  if (::GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    ended = FileTimeValue(created) != maker.started ||
            ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  }
  ::CloseHandle(process);
  return ended;
}

// Removes one left-behind temporary file when it is still a plain file with one name that
// nobody has open: it is opened without sharing (so a file in use is refused), looked at through
// that handle and marked for deletion through it, so that nothing else can stand in its place.
void RemoveIfPlainAndUnused(const std::filesystem::path& file) {
  Handle handle(::CreateFileW(file.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.valid()) return;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.get(), &info)) return;
  constexpr DWORD kNotPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
  if ((info.dwFileAttributes & kNotPlain) != 0 || info.nNumberOfLinks != 1) return;
  if (::GetFileType(handle.get()) != FILE_TYPE_DISK) return;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  ::SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

// A run that was ended between writing its temporary file and putting it in place left that
// file behind; the next write of the same name removes those whose process is gone.
void RemoveLeftTemporaries(const std::filesystem::path& path) {
  const std::filesystem::path pattern = path.parent_path() / (TemporaryPrefix(path) + L"*.tmp");
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      continue;
    }
    const auto maker = MakerOf(found.cFileName, path);
    if (maker && MakerHasEnded(*maker)) {
      RemoveIfPlainAndUnused(path.parent_path() / found.cFileName);
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

Temporary CreateTemporaryBeside(const std::filesystem::path& path) {
  Temporary made;
  const Maker maker = ThisProcess();
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const std::filesystem::path candidate =
        path.parent_path() / TemporaryName(path, maker, attempt);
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
  // The whole name from here on: the replace looks for its own scratch name in the file's
  // folder, and some systems (wine) find no folder in a bare file name.
  std::error_code absolute_error;
  const std::filesystem::path path = std::filesystem::absolute(given, absolute_error);
  if (absolute_error) return {EINVAL, 0, OutputWay::kReplaced};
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

  RemoveLeftTemporaries(path);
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
