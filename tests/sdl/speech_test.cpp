// The window's speech, spoken into a file by espeak-ng: what is said, and that it is said.
#include "hosts/sdl/speech.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// espeak-ng keeps buffers of its own after it is shut down, which a leak checker would lay at
// our door: each test speaks in a child process and hands back what was said.
class SpeechToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    wav_ = fs::temp_directory_path() / ("vellumar-speech-" + std::to_string(::getpid()) + ".wav");
    said_ = fs::path(wav_).replace_extension(".txt");
    std::string why;
    if (!InChild(
            [&](std::string& out) {
              std::string reason;
              out = OpenSpeechToFile(wav_, reason) ? "" : reason;
            },
            why)) {
      GTEST_SKIP() << "no speech to test: " << why << " (tools/setup-debian.sh installs it)";
    }
  }
  void TearDown() override {
    fs::remove(wav_);
    fs::remove(said_);
  }

  // Runs `speak` in a child; true when it left `out` empty, else `out` is its text.
  template <typename F>
  bool InChild(F speak, std::string& out) {
    const pid_t child = ::fork();
    if (child == 0) {
      std::string text;
      speak(text);
      std::ofstream(said_, std::ios::binary) << text;
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream in(said_, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && out.empty();
  }

  // The announcer's last text after `steps` ran on it in a child.
  template <typename F>
  std::string SayInChild(F steps) {
    std::string last;
    InChild(
        [&](std::string& out) {
          std::string why;
          Announcer announcer(OpenSpeechToFile(wav_, why));
          steps(announcer);
          out = announcer.last();
        },
        last);
    return last;
  }

  fs::path wav_;
  fs::path said_;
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
  const std::string said = SayInChild([&](Announcer& a) { a.Announce(window); });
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
  const Announcement letter{AnnouncementKind::kEcho, "x", {}};
  const Announcement closed{AnnouncementKind::kClosed, "Информация", {}};
  const Announcement alert{
      AnnouncementKind::kAlert, "Ошибка", {"Произошла ФАТАЛЬНАЯ ОШИБКА!!!", "OK"}};
  EXPECT_EQ(SayInChild([&](Announcer& a) { a.Announce(letter); }), "икс");
  const long letter_bytes = WavDataBytes(wav_);
  ASSERT_GT(letter_bytes, 0);
  // A closed window says nothing: the letter stays the last text, the file as long.
  EXPECT_EQ(SayInChild([&](Announcer& a) {
              a.Announce(letter);
              a.Announce(closed);
            }),
            "икс");
  EXPECT_EQ(WavDataBytes(wav_), letter_bytes);
  SayInChild([&](Announcer& a) { a.Announce(alert); });
  const long alert_bytes = WavDataBytes(wav_);
  EXPECT_GT(alert_bytes, 4 * letter_bytes);
  // The repeat key says the last text again: the file holds it twice.
  SayInChild([&](Announcer& a) {
    a.Announce(alert);
    a.RepeatLast();
  });
  EXPECT_GT(WavDataBytes(wav_), alert_bytes * 3 / 2);
}

}  // namespace
}  // namespace vellumar
