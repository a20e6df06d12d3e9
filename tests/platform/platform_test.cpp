// The platform object: delays on the host's clock and finding data files.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace vellumar {
namespace {

using test_support::FakeHost;

TEST(PlatformDelay, WaitsOnTheHostsClock) {
  FakeHost host;
  Platform platform(host, PlatformOptions{});
  platform.Delay(300);
  platform.Delay(100);
  platform.Delay(0);
  platform.Delay(2);
  EXPECT_EQ(host.NowMs(), 402u);
}

// The file found: under its very name where the file system tells letter case apart; on
// Windows, which does not, under any spelling of it.
void ExpectFound(const std::filesystem::path& found, const std::filesystem::path& file) {
#ifdef _WIN32
  std::error_code no_file;
  EXPECT_TRUE(std::filesystem::equivalent(found, file, no_file)) << found << " for " << file;
#else
  EXPECT_EQ(found, file);
#endif
}

TEST(PlatformLocateDataFile, LooksInTheDataDirsInOrderIgnoringLetterCase) {
  namespace fs = std::filesystem;
  const test_support::TempDir dir;
  const fs::path& root = dir.path();
  fs::create_directories(root / "first");
  fs::create_directories(root / "second");
  fs::create_directories(root / "second" / "Probe_Dir.TXT");  // a directory is not a file
  std::ofstream(root / "second" / "PROBE_FILE.TXT") << "x";
  std::ofstream(root / "second" / "probe_both.txt") << "x";
  std::ofstream(root / "first" / "Probe_Both.txt") << "x";

  FakeHost host;
  PlatformOptions options;
  options.data_dirs = {root / "missing", root / "first", root / "second"};
  Platform platform(host, options);
  ExpectFound(platform.LocateDataFile("probe_file.txt"), root / "second" / "PROBE_FILE.TXT");
  ExpectFound(platform.LocateDataFile("probe_both.txt"), root / "first" / "Probe_Both.txt");
  EXPECT_EQ(platform.LocateDataFile("probe_dir.txt"), fs::path("probe_dir.txt"));
  EXPECT_EQ(platform.LocateDataFile("probe_none.txt"), fs::path("probe_none.txt"));
}

}  // namespace
}  // namespace vellumar
