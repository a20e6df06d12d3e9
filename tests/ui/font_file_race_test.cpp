// Loading vgarus.fnt while its name is swapped for a pipe over and over: the whole font or none,
// and never a wait for a writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/name_swapper.h"
#include "ui/bitmap_font.h"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kWatchdogSeconds = 120;  // a load waiting on the pipe ends the test here

TEST(FontFileRace, APipeSwappedInGivesNoFontNeverAWait) {
  std::string pattern = (fs::temp_directory_path() / "vellumar-font-race-XXXXXX");
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  if (!testing::NameSwapper::Supported(dir)) {
    fs::remove_all(dir);
    GTEST_SKIP() << "no exchange of names here";
  }
  const fs::path font_file = dir / "vgarus.fnt";
  fs::copy_file(VELLUMAR_SOURCE_DIR "/assets/vgarus.fnt", font_file);
  std::ifstream in(font_file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(bytes.size(), 4096u);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  ::alarm(kWatchdogSeconds);

  constexpr int kLoads = 20000;
  int loaded = 0;
  {
    testing::NameSwapper swapper(font_file, dir / "pipe");
    for (int i = 0; i < kLoads; ++i) {
      BitmapFont font;
      LoadFont(font_file, font);
      if (font.height == 0) continue;
      ++loaded;
      ASSERT_EQ(font.height, 16);
      ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(),
                             reinterpret_cast<const char*>(font.glyphs.data())));
    }
    swapper.Stop();
  }
  ::alarm(0);
  fs::remove_all(dir);
  EXPECT_GT(loaded, 0) << "the font itself was never met";
  EXPECT_LT(loaded, kLoads) << "the pipe was never met";
}

}  // namespace
}  // namespace vellumar
