// Writing a report file: its bytes, and what a save does to the files already there.
#include "analysis/report_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

using test_support::Entries;
using test_support::ReadFile;
using test_support::WriteFile;

// Checks first the bytes made from a report's lines, in memory, then what a save of given bytes
// does on disk. The two halves meet only in the byte string: the disk tests pass short made-up
// contents, since WriteReportFile takes a name and bytes and answers with a bool. Names are
// relative to the test's own directory, and the listing of that directory is compared whole, so a
// leftover temporary file fails a test as surely as wrong contents do.
ReportLines SampleLines() {
  ReportLines lines;
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = "line " + std::to_string(i + 1) + " ~";
  lines[7].clear();
  return lines;
}

TEST(ReportFileBytes, EveryLineFollowedByCrLfAndNothingElse) {
  const std::string bytes = ReportFileBytes(SampleLines());
  std::string expected;
  // With no encoding given the "~" markers stay in the bytes. The sample is plain ASCII, so this
  // test says nothing about how letters are encoded.
  for (const Text& line : SampleLines()) expected += line + "\r\n";
  EXPECT_EQ(bytes, expected);
  EXPECT_NE(bytes.find("line 7 ~\r\n\r\nline 9 ~\r\n"), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

TEST(ReportFileBytes, Utf8DropsTheMarkersAndKeepsTheLineEnds) {
  ReportLines lines;
  lines[0] = "\x94\xE3\xAD\xAA\xE6\xA8\xEF: ~SIN(X)";  // Функция
  // Markers go wherever they stand and however many there are: "~~a~b" becomes "ab".
  lines[1] = "~~a~b \xC9\xCD";                         // box corners stay box corners
  const std::string bytes = ReportFileBytes(lines, ReportEncoding::kUtf8);
  std::string expected = "Функция: SIN(X)\r\nab ╔═\r\n";
  for (int i = 2; i < 14; ++i) expected += "\r\n";  // the empty lines keep their ends
  EXPECT_EQ(bytes, expected);
}

class WriteReportFileTest : public test_support::InTempDirTest {};

TEST_F(WriteReportFileTest, CreatesANewFileWithTheUsualPermissions) {
  ASSERT_TRUE(WriteReportFile("report.txt", "abc\r\n"));
  EXPECT_EQ(ReadFile("report.txt"), "abc\r\n");
#ifndef _WIN32
  // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
  // expected mode is 0644; a temporary file left at mkstemp's 0600 would fail here.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status("report.txt").permissions(), static_cast<fs::perms>(0666 & ~mask));
#endif
  EXPECT_EQ(Entries(), (std::set<std::string>{"report.txt"}));
}

TEST_F(WriteReportFileTest, ReplacesALongerFileAndKeepsItsPermissions) {
  // Far longer than either report, so a save that overwrote without cutting the file would leave a
  // tail of x.
  WriteFile("report.txt", std::string(2000, 'x'));
  // Windows keeps no permission bits beyond read-only.
#ifndef _WIN32
  ::chmod("report.txt", 0640);
#endif
  ASSERT_TRUE(WriteReportFile("report.txt", "first\r\n"));
  ASSERT_TRUE(WriteReportFile("report.txt", "second\r\n"));
  EXPECT_EQ(ReadFile("report.txt"), "second\r\n");
#ifndef _WIN32
  EXPECT_EQ(fs::status("report.txt").permissions(), static_cast<fs::perms>(0640));
#endif
  EXPECT_EQ(Entries(), (std::set<std::string>{"report.txt"}));
}

TEST_F(WriteReportFileTest, NamesThatCannotNameAFileFailAndCreateNothing) {
  fs::create_directory("dir");
  WriteFile("plain", "old");
  for (const std::string& name : {
           // The explicit length 3 keeps the zero byte in the name. A save that stopped at that
           // byte would create a file "a", which the listing below would show.
           std::string("missing/report.txt"), std::string("a\0b", 3), std::string("dir"),
           std::string("dir/"), std::string("plain/report.txt"),
           std::string(300, 'n'),  // longer than the system takes for one name
       }) {
    EXPECT_FALSE(WriteReportFile(name, "abc\r\n")) << name;
  }
  EXPECT_EQ(ReadFile("plain"), "old");
  EXPECT_EQ(Entries(), (std::set<std::string>{"dir", "plain"}));
  EXPECT_TRUE(fs::is_empty("dir"));
}

TEST_F(WriteReportFileTest, AReadOnlyFileIsRefusedAndKept) {
  WriteFile("kept.txt", "old report\r\n");
  // On POSIX, renaming a new file over this one needs write permission on the directory only, so
  // the refusal has to come from looking at the file's own permissions.
  fs::permissions("kept.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(WriteReportFile("kept.txt", "new\r\n"));
  EXPECT_EQ(ReadFile("kept.txt"), "old report\r\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"kept.txt"}));
}

TEST_F(WriteReportFileTest, AWriteErrorLeavesTheOldFileWholeAndNoTemporaryFile) {
#ifdef _WIN32
  GTEST_SKIP() << "a file size limit (setrlimit) is POSIX's";
#else
  // A file size limit stands in for a full disk: writes past it fail with EFBIG.
  const std::string old_report = "the old report\r\n";
  WriteFile("report.txt", old_report);
  // The default action of SIGXFSZ ends the process; ignored, it lets the write return an error
  // instead.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. The 854 bytes
  // may fail partway, after the first 100 are written.
  limit.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  // Both results are kept until the limit and the signal action are restored, because these hold
  // for the whole process, the test's own output included.
  const bool saved_report = WriteReportFile("report.txt", std::string(854, 'r'));
  const bool saved_new = WriteReportFile("new.txt", std::string(854, 'r'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(saved_report);
  EXPECT_FALSE(saved_new);
  EXPECT_EQ(ReadFile("report.txt"), old_report);
  EXPECT_EQ(Entries(), (std::set<std::string>{"report.txt"}));
#endif
}

TEST_F(WriteReportFileTest, ALinkIsFollowedToTheFileItNames) {
  fs::create_directory("reports");
  WriteFile("reports/target.txt", "old");
  std::error_code no_links;
  // This first link also probes for support: the error code overload reports a refusal without
  // throwing, while the later links use the throwing one.
  fs::create_symlink("reports/target.txt", "link.txt", no_links);
  // Windows makes symbolic links only for those allowed to (and wine not at all).
  if (no_links) GTEST_SKIP() << "no symbolic links here: " << no_links.message();
  fs::create_symlink("target.txt", "reports/relative.txt");
  fs::create_symlink("reports/relative.txt", "chain.txt");
  fs::create_symlink("reports/fresh.txt", "dangling.txt");

  ASSERT_TRUE(WriteReportFile("link.txt", "one\r\n"));
  EXPECT_TRUE(fs::is_symlink("link.txt"));
  EXPECT_EQ(ReadFile("reports/target.txt"), "one\r\n");

  // A relative link is read from the link's own directory, through a chain of links.
  ASSERT_TRUE(WriteReportFile("chain.txt", "two\r\n"));
  // Both links of the chain must survive; renaming a new file over either would turn it into a
  // regular file.
  EXPECT_TRUE(fs::is_symlink("chain.txt"));
  EXPECT_TRUE(fs::is_symlink("reports/relative.txt"));
  EXPECT_EQ(ReadFile("reports/target.txt"), "two\r\n");

  // A link to a file not there yet creates that file.
  ASSERT_TRUE(WriteReportFile("dangling.txt", "three\r\n"));
  EXPECT_TRUE(fs::is_symlink("dangling.txt"));
  EXPECT_EQ(ReadFile("reports/fresh.txt"), "three\r\n");

  // A link may name something not there yet, so the loop can be built in two steps. Following it
  // must end in failure, not go round forever.
  fs::create_symlink("loop2", "loop1");
  fs::create_symlink("loop1", "loop2");
  EXPECT_FALSE(WriteReportFile("loop1", "four\r\n"));
  EXPECT_EQ(Entries(), (std::set<std::string>{"reports", "link.txt", "chain.txt", "dangling.txt",
                                              "loop1", "loop2"}));
  EXPECT_EQ(Entries("reports"), (std::set<std::string>{"target.txt", "relative.txt", "fresh.txt"}));
}

TEST_F(WriteReportFileTest, DevicesAndPipesAreWrittenDirectly) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev devices and named pipes in the file system are POSIX's (the Windows "
                  "writer's suite writes NUL)";
#else
  // /dev/full can be opened but refuses each write for lack of space, so the failure has to be
  // noticed after opening.
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(WriteReportFile("/dev/full", "abc\r\n"));
  }
  if (fs::exists("/dev/null")) {
    EXPECT_TRUE(WriteReportFile("/dev/null", "abc\r\n"));
  }

  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  // Nobody reads the pipe: the save fails at once instead of waiting for a reader.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WriteReportFile("pipe", "abc\r\n"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // Opened without blocking, since no writer exists yet, and before the save, which needs a
  // reader. The 854 bytes fit in the pipe's buffer, so the save can finish before anything is
  // read.
  const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string report(854, 'p');
  EXPECT_TRUE(WriteReportFile("pipe", report));
  std::string received(2000, '\0');
  const ssize_t got = ::read(reader, received.data(), received.size());
  ::close(reader);
  ASSERT_GT(got, 0);
  received.resize(static_cast<std::size_t>(got));
  EXPECT_EQ(received, report);
  EXPECT_TRUE(fs::is_fifo("pipe"));
  EXPECT_EQ(Entries(), (std::set<std::string>{"pipe"}));
#endif
}

TEST_F(WriteReportFileTest, CyrillicNamesBecomeUtf8OnDisk) {
  // The name is passed in code page 866, one byte a letter, and must be converted: the same bytes
  // used unchanged would not match the UTF-8 name in the listing.
  constexpr Cp866String kName{u8"отчёт №1.txt"};
  ASSERT_TRUE(WriteReportFile(kName, "abc\r\n"));
  EXPECT_EQ(Entries(), (std::set<std::string>{"отчёт №1.txt"}));
}

}  // namespace
}  // namespace vellumar
