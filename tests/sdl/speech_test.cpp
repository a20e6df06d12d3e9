// The window's speech, spoken into a file by espeak-ng: what is said, and that it is said.
#include "hosts/sdl/speech.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "hosts/headless/headless_host.h"
#include "shell/spoken_text.h"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

// The data bytes of a 16-bit mono WAV file, or -1 when it is no such file.
long WavDataBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0 ||
      bytes.compare(36, 4, "data") != 0) {
    return -1;
  }
  return static_cast<long>(bytes.size()) - 44;
}

// Whether the samples hold sound: some far from silence.
bool HoldsSound(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (sample > 2000 || sample < -2000) return true;
  }
  return false;
}

class SpeechToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    wav_ = fs::temp_directory_path() / ("vellumar-speech-" + std::to_string(::getpid()) + ".wav");
    std::string why;
    speech_ = OpenSpeechToFile(wav_, why);
    if (!speech_)
      GTEST_SKIP() << "no speech to test: " << why << " (tools/setup-debian.sh installs it)";
  }
  void TearDown() override { fs::remove(wav_); }

  fs::path wav_;
  std::unique_ptr<Speech> speech_;
};

Announcement AnalysisWindow() {
  HeadlessOptions options;
  options.script = "Enter F2 \"2sin(3x+1)\" Enter F4";
  options.platform.seed = 1;
  options.keep_announcements = true;
  options.platform.data_dirs = {VELLUMAR_SOURCE_DIR "/assets"};
  const HeadlessResult result = RunHeadlessSession(options);
  for (const AnnouncementEvent& e : result.announcements) {
    if (e.announcement.kind == AnnouncementKind::kWindow && e.announcement.lines.size() == 14) {
      return e.announcement;
    }
  }
  return {};
}

TEST_F(SpeechToFile, TheAnalysisWindowIsSpokenLineByLineAsTheTableReadsIt) {
  const Announcement window = AnalysisWindow();
  ASSERT_EQ(window.lines.size(), 14u);
  Announcer announcer(std::move(speech_));
  announcer.Announce(window);
  const std::string& said = announcer.last();
  EXPECT_EQ(said, SpokenAnnouncement(window));
  for (const std::string& line : window.lines) {
    EXPECT_NE(said.find(SpokenRussian(line)), std::string::npos) << line;
  }
  EXPECT_EQ(said.find_first_of("0123456789~*"), std::string::npos) << said;
  // Fourteen lines take espeak-ng well over two seconds at its 22 kHz.
  EXPECT_GT(WavDataBytes(wav_), 2 * 22050 * 2);
  EXPECT_TRUE(HoldsSound(wav_));
}

TEST_F(SpeechToFile, ALongerTextTakesLongerAndAClosedWindowIsNotSpoken) {
  Announcer announcer(std::move(speech_));
  announcer.Announce({AnnouncementKind::kEcho, "x", {}});
  const long letter = WavDataBytes(wav_);
  ASSERT_GT(letter, 0);
  EXPECT_EQ(announcer.last(), "икс");
  announcer.Announce({AnnouncementKind::kClosed, "Информация", {}});
  EXPECT_EQ(WavDataBytes(wav_), letter);
  EXPECT_EQ(announcer.last(), "икс");
  announcer.Announce({AnnouncementKind::kAlert, "Ошибка", {"Произошла ФАТАЛЬНАЯ ОШИБКА!!!", "OK"}});
  EXPECT_GT(WavDataBytes(wav_), 4 * letter);
  // The repeat key says the last text again: the file grows by as much once more.
  const long alert = WavDataBytes(wav_);
  announcer.RepeatLast();
  EXPECT_GT(WavDataBytes(wav_), alert + (alert - letter) / 2);
}

}  // namespace
}  // namespace vellumar
