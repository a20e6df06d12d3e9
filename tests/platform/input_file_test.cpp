// Reading a data file by name: what kind of file is read, seeking, and a name swapped for a pipe
// while it is opened.
#include "platform/input_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#ifndef _WIN32
#include "support/name_swapper.h"
#endif

namespace vellumar {
namespace {

namespace fs = std::filesystem;

// Checks which names can be opened as data files and that the bytes read are exactly those on
// disk. Each test builds its files, links or pipes in a temporary directory, then opens one by
// name and reads through the stream. A refused name must give a closed file with size 0 and an
// empty stream, without waiting. The pipe and link cases need POSIX, and there a wrong kind of
// open tends to show as a hang rather than a failed check.
class InputFileTest : public ::testing::Test {
 protected:
  static void Write(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a test opens it. Binary mode keeps \r\n unchanged on Windows.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadAll(InputFile& file) {
    // Takes raw bytes from the current position to the end, without skipping white space.
    return {std::istreambuf_iterator<char>(file.stream()), {}};
  }
  test_support::TempDir temp_;
  // Initialised from temp_, so it must stay declared after it.
  fs::path dir_ = temp_.path();
};

TEST_F(InputFileTest, OnlyARegularFileIsReadAndNothingWaits) {
  const std::string bytes = "line one\r\nline two\r\n";
  struct Case {
    std::string name;
    std::function<fs::path(const fs::path& dir)> setup;  // the name to open
    bool read;
  };
  std::vector<Case> cases = {
      {"a regular file",
       [&](const fs::path& d) {
         Write(d / "f", bytes);
         return d / "f";
       },
       true},
      {"a missing file", [](const fs::path& d) { return d / "none"; }, false},
      {"a directory",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         return d / "sub";
       },
       false},
  };
#ifndef _WIN32
  // Links, pipes and devices in the file system are POSIX's.
  cases.insert(cases.end(), {
                                {"a link to a regular file",
                                 [&](const fs::path& d) {
                                   Write(d / "f", bytes);
                                   // The relative target is resolved from the link's own
                                   // directory, so it means d / "f".
                                   fs::create_symlink("f", d / "l");
                                   return d / "l";
                                 },
                                 true},
                                {"a dangling link",
                                 [](const fs::path& d) {
                                   fs::create_symlink("none", d / "l");
                                   return d / "l";
                                 },
                                 false},
                                {"a FIFO without a writer",
                                 [](const fs::path& d) {
                                   // A plain blocking open for reading would wait here until a
                                   // writer came.
                                   EXPECT_EQ(::mkfifo((d / "p").c_str(), 0600), 0);
                                   return d / "p";
                                 },
                                 false},
                                {"a link to an endless device",
                                 [](const fs::path& d) {
                                   // Reading this device to its end would not finish, so it has to
                                   // be refused by its kind, even behind a link.
                                   fs::create_symlink("/dev/zero", d / "z");
                                   return d / "z";
                                 },
                                 false},
                            });
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The address gives the index of the case, which works because c is a reference into the
    // vector. Separate directories are needed since several cases create the same names.
    const fs::path dir = dir_ / std::to_string(&c - cases.data());
    fs::create_directory(dir);
    InputFile file(c.setup(dir));
    EXPECT_EQ(file.is_open(), c.read);
    EXPECT_EQ(file.size(), c.read ? bytes.size() : 0u);
    EXPECT_EQ(ReadAll(file), c.read ? bytes : "");
  }
}

TEST_F(InputFileTest, AFifoWithAWriterIsNotReadEither) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no named pipes in the file system";
#else
  const fs::path fifo = dir_ / "p";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A writer that holds the pipe open: a reader of it would get these bytes and then wait.
  const int writer_side = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  // Opening for both reading and writing does not wait for another process on Linux and leaves the
  // pipe with a writer.
  ASSERT_GE(writer_side, 0);
  ASSERT_EQ(::write(writer_side, "xy", 2), 2);
  // With a writer present even a plain open would succeed, so the refusal has to come from the
  // kind of file. The writer must stay open until this check is done.
  InputFile file(fifo);
  EXPECT_FALSE(file.is_open());
  ::close(writer_side);
#endif
}

TEST_F(InputFileTest, SeeksAndLargeReadsSeeTheFileAsItIs) {
  std::string bytes(200000, '\0');
  // The term i * 31 repeats every 256 bytes, and i / 997 shifts it slowly so that distant blocks
  // differ: byte 0 is 0 but byte 1024 is 1. Data taken from a wrong offset is thus likely to show.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 997);
  Write(dir_ / "f", bytes);
  InputFile file(dir_ / "f");
  ASSERT_TRUE(file.is_open());
  std::istream& in = file.stream();
  std::string head(10, '\0');
  in.read(head.data(), 10);
  EXPECT_EQ(head, bytes.substr(0, 10));
  EXPECT_EQ(in.tellg(), 10);
  // A read larger than the buffer, from inside a buffered block.
  std::string big(150000, '\0');
  in.read(big.data(), static_cast<std::streamsize>(big.size()));
  EXPECT_EQ(in.gcount(), 150000);
  EXPECT_EQ(big, bytes.substr(10, 150000));
  EXPECT_EQ(in.tellg(), 150010);
  in.seekg(70000);
  // get() returns a value from 0 to 255, so the expected char must be made unsigned first.
  EXPECT_EQ(in.get(), static_cast<unsigned char>(bytes[70000]));
  in.seekg(-5, std::ios::end);
  std::string tail(10, '\0');
  // Asks for ten bytes with five left. The short read sets the fail bit, and later seeks would do
  // nothing until it was cleared, so this comes last.
  in.read(tail.data(), 10);
  EXPECT_EQ(in.gcount(), 5);
  EXPECT_EQ(tail.substr(0, 5), bytes.substr(bytes.size() - 5));
}

TEST_F(InputFileTest, ANameSwappedForAPipeIsReadWholeOrNotAtAll) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no named pipes in the file system, nor an exchange of two names";
#else
  if (!testing::NameSwapper::Supported(dir_)) GTEST_SKIP() << "no exchange of names here";
  const std::string bytes = "the help text\r\n";
  Write(dir_ / "readme.txt", bytes);
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  constexpr int kOpens = 3000;
  int read = 0;
  {
    testing::NameSwapper swapper(dir_ / "readme.txt", dir_ / "pipe");
    for (int i = 0; i < kOpens; ++i) {
      InputFile file(dir_ / "readme.txt");
      // A refusal is a valid outcome while the name stands for the pipe; what may not happen is an
      // open file with other or partial content.
      if (!file.is_open()) continue;
      ++read;
      ASSERT_EQ(ReadAll(file), bytes);
    }
    // Ends the swapping before the count is read, which confirms that names were really exchanged
    // during the loop.
    swapper.Stop();
    EXPECT_GT(swapper.swaps(), 0);
  }
  // Both kinds were met, and a pipe never made an open wait (it would hang here).
  EXPECT_GT(read, 0);
  // At least one open must have been refused, or the loop met nothing but the regular file.
  EXPECT_LT(read, kOpens);
#endif
}

}  // namespace
}  // namespace vellumar
