// The output writer on Windows' file system, and UTF-8 names reaching it as wide ones.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
    // Names() is compared with exact lists, so leftovers from an earlier process that had the same
    // id must go first. Removing a folder that does not exist is no error.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code, a folder that cannot be opened gives an empty loop and a failed removal
    // is ignored, so cleaning up does not throw over the test's own result.
    std::error_code ec;
    // Windows refuses to delete read-only files, and some tests leave them. One level is enough,
    // since the tests set that attribute only directly in dir_.
    for (const auto& entry : fs::directory_iterator(dir_, ec)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir_, ec);
  }
  // Binary mode keeps "\r\n" as two bytes. A file that cannot be opened reads as an empty string.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Put(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed before Put returns and no
    // handle of the test's own is open during the write that follows.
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
  // No file of this name existed before, so kReplaced is the expected answer for a new file too.
  EXPECT_EQ(written.way, OutputWay::kReplaced);
  // The name is spelled here as wide escapes, without PathFromUtf8, so a conversion that is wrong
  // in both directions alike would still be caught.
  EXPECT_EQ(Read(dir_ / L"\u043e\u0442\u0447\u0451\u0442.txt"), "new\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"отчёт.txt"});
  EXPECT_EQ(Utf8FromPath(path.filename()), "отчёт.txt");
}

TEST_F(WindowsOutputTest, ExistingFileIsReplacedWhole) {
  const fs::path path = dir_ / "report.txt";
  // The old content is far longer than the new: 5000 bytes against 5. Writing over the start
  // without cutting the file would leave 4995 old bytes for Read to find.
  Put(path, std::string(5000, 'o'));
  ASSERT_TRUE(WriteOutputFile(path, "short").ok());
  EXPECT_EQ(Read(path), "short");
  EXPECT_EQ(Names(), std::vector<std::string>{"report.txt"});
}

// A report is saved under the name typed, a bare name in the current folder, most of the time:
// new and replaced alike, as with a whole path.
TEST_F(WindowsOutputTest, BareNamesInTheCurrentFolderAreWrittenAndReplaced) {
  // The current folder belongs to the whole process. It is put back before the first check,
  // because TearDown could not remove a folder that is still the current one.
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
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(Names(), (std::vector<std::string>{"longer.txt", "report.txt"}));
}

TEST_F(WindowsOutputTest, ReadOnlyFileIsRefusedAndKept) {
  const fs::path path = dir_ / "kept.txt";
  Put(path, "old");
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  const OutputResult written = WriteOutputFile(path, "new");
  EXPECT_EQ(written.error, EACCES);
  EXPECT_EQ(Read(path), "old");
  // The refusal must leave no temporary file beside the kept one.
  EXPECT_EQ(Names(), std::vector<std::string>{"kept.txt"});
}

// Putting a new file in place of a.txt would cut its tie to b.txt, which would keep the old bytes.
// Writing in place changes the one file both names share, and the shorter "new" also shows that
// the old tail is cut off.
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
  // The listing also proves that the folder "missing" was not created on the way to ENOENT.
  EXPECT_EQ(Names(), std::vector<std::string>{"folder"});
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

TEST_F(WindowsOutputTest, DevicesAreWrittenDirectly) {
  // The names vary in letter case and extension and have a folder in front. The empty listing at
  // the end shows that none of them became a real file.
  for (const char* name : {"NUL", "nul.txt", "Nul"}) {
    const OutputResult written = WriteOutputFile(dir_ / name, "bytes");
    EXPECT_TRUE(written.ok()) << name << ": " << OutputErrorText(written.error);
    EXPECT_EQ(written.way, OutputWay::kDirect) << name;
  }
  EXPECT_TRUE(Names().empty());
}

// A process as the writer marks its temporary files: its id and the moment it started.
struct ProcessMark {
  DWORD id = 0;
  ULONGLONG started = 0;
};

// The process may have ended already, as long as its handle is open. GetProcessTimes needs all
// four outputs, though only the creation time is used.
ProcessMark MarkOf(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  EXPECT_TRUE(::GetProcessTimes(process, &created, &exited, &kernel, &user));
  // The two halves of the creation time become one number, and the high half is widened before the
  // shift so no bits are lost: high 1 and low 2 give 4294967298.
  return {::GetProcessId(process),
          (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime};
}

// The name the writer gives its temporary file for `target` in a process so marked.
std::wstring TemporaryNameFor(const std::wstring& target, const ProcessMark& mark, int attempt) {
  // Sixteen hexadecimal digits and the closing zero.
  wchar_t started[17];
  std::swprintf(started, 17, L"%016llx", mark.started);
  // For target a.txt, id 12, start 255 and attempt 0 this gives
  // ".a.txt.12.00000000000000ff.0.tmp".
  return L"." + target + L"." + std::to_wstring(mark.id) + L"." + started + L"." +
         std::to_wstring(attempt) + L".tmp";
}

// A process that is started suspended and ended when the test is done; or one that has run to
// its end already.
class ChildProcess {
 public:
  explicit ChildProcess(bool let_it_end) {
    wchar_t system_dir[MAX_PATH];
    ::GetSystemDirectoryW(system_dir, MAX_PATH);
    // The command line is a writable string because CreateProcessW may change its buffer, and the
    // program's path is quoted in case it has spaces.
    std::wstring command = std::wstring(L"\"") + system_dir + L"\\cmd.exe\" /c exit 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // A suspended child never runs its first instruction, so it cannot end by itself during the
    // test, however slow the test is.
    ok_ = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                           let_it_end ? CREATE_NO_WINDOW : (CREATE_SUSPENDED | CREATE_NO_WINDOW),
                           nullptr, nullptr, &startup, &info_);
    if (!ok_) return;
    // The mark is taken while the handle is open; once it is closed, Windows may give the id to
    // another process.
    mark_ = MarkOf(info_.hProcess);
    if (let_it_end) {
      ::WaitForSingleObject(info_.hProcess, INFINITE);
      // An open handle would keep the ended process's object and id alive. With both handles
      // cleared, the destructor has nothing left to terminate.
      Close();
    }
  }
  ~ChildProcess() {
    // Only the suspended child still has a handle here; after a failed start or a finished run it
    // is null.
    if (info_.hProcess != nullptr) {
      ::TerminateProcess(info_.hProcess, 0);
      ::WaitForSingleObject(info_.hProcess, INFINITE);
    }
    Close();
  }
  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] ProcessMark mark() const { return mark_; }

 private:
  void Close() {
    if (info_.hThread != nullptr) ::CloseHandle(info_.hThread);
    if (info_.hProcess != nullptr) ::CloseHandle(info_.hProcess);
    // Clearing the handles makes a second Close harmless.
    info_.hThread = info_.hProcess = nullptr;
  }
  PROCESS_INFORMATION info_{};
  ProcessMark mark_{};
  bool ok_ = false;
};

TEST_F(WindowsOutputTest, TemporaryFilesOfEndedRunsAreRemovedByTheNextWriteAndNothingElse) {
  const ChildProcess ended(true);
  const ChildProcess running(false);
  ASSERT_TRUE(ended.ok() && running.ok());
  const ProcessMark self = MarkOf(::GetCurrentProcess());
  // This process's id with another start: the id of a process that ended, handed out again.
  const ProcessMark reused{self.id, self.started - 1};
  const std::wstring target = L"отчёт.txt";
  struct Case {
    const char* what;
    std::wstring name;
    bool removed;
  };
  // The kept names each miss one condition for removal: the process still runs, the target
  // differs, or the name does not have the full form of id, sixteen hexadecimal digits and
  // attempt. In "0123456789abcdeg" only the last letter is wrong.
  const std::vector<Case> cases = {
      {"a run that ended", TemporaryNameFor(target, ended.mark(), 0), true},
      {"an ended run's later try", TemporaryNameFor(target, ended.mark(), 7), true},
      {"a run whose id another process has now", TemporaryNameFor(target, reused, 0), true},
      {"a run still going", TemporaryNameFor(target, running.mark(), 0), false},
      {"this run", TemporaryNameFor(target, self, 5), false},
      {"another output's", TemporaryNameFor(L"other.txt", ended.mark(), 0), false},
      {"the old unmarked name", L"." + target + L".12345.tmp", false},
      {"a start that is no number", L"." + target + L".12.0123456789abcdeg.0.tmp", false},
      {"someone's own file", L"." + target + L".backup.tmp", false},
  };
  for (const Case& c : cases) Put(dir_ / c.name, "left");
  // Marked as an ended run's, but not a plain unused file of one name: kept as well.
  const fs::path in_use = dir_ / TemporaryNameFor(target, ended.mark(), 1);
  // Attempts 1 to 4 keep these names apart from attempts 0 and 7 of the same ended run in the
  // table.
  const fs::path read_only = dir_ / TemporaryNameFor(target, ended.mark(), 2);
  const fs::path folder = dir_ / TemporaryNameFor(target, ended.mark(), 3);
  const fs::path linked = dir_ / TemporaryNameFor(target, ended.mark(), 4);
  Put(in_use, "open");
  Put(read_only, "read only");
  ASSERT_TRUE(::SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
  fs::create_directory(folder);
  Put(dir_ / "link-target", "linked");
  const bool have_link = ::CreateHardLinkW(linked.c_str(), (dir_ / "link-target").c_str(), nullptr);
  // Sharing leaves out FILE_SHARE_DELETE, so Windows refuses to delete the file while this handle
  // is open. The handle must therefore stay open across the write below.
  HANDLE open = ::CreateFileW(in_use.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);

  // This single write does the clearing that all the checks below look at.
  const OutputResult written = WriteOutputFile(dir_ / target, "new");
  ::CloseHandle(open);
  ASSERT_TRUE(written.ok()) << OutputErrorText(written.error);
  EXPECT_EQ(Read(dir_ / target), "new");
  for (const Case& c : cases) EXPECT_EQ(!fs::exists(dir_ / c.name), c.removed) << c.what;
  EXPECT_TRUE(fs::exists(in_use)) << "a file in use";
  EXPECT_TRUE(fs::exists(read_only)) << "a read-only file";
  EXPECT_TRUE(fs::is_directory(folder)) << "a folder";
  if (have_link) {
    EXPECT_TRUE(fs::exists(linked)) << "a file with two names";
  }
}

TEST_F(WindowsOutputTest, BareFileNameInTheCurrentFolderIsReplaced) {
  const fs::path kept = fs::current_path();
  fs::current_path(dir_);
  Put(dir_ / "bare.txt", "old");
  const OutputResult written = WriteOutputFile("bare.txt", "new");
  // The folder is restored before the ASSERT, which would leave the test at once on failure.
  fs::current_path(kept);
  ASSERT_TRUE(written.ok()) << OutputErrorText(written.error);
  EXPECT_EQ(Read(dir_ / "bare.txt"), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"bare.txt"});
}

}  // namespace
}  // namespace vellumar
