// The window's speech, spoken into a file by espeak-ng: what is said, and that it is said.
#include "hosts/sdl/speech.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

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

// What the announcer hands to a speech service: each text and whether it cuts in.
struct Said {
  std::string text;
  bool interrupt;
  friend bool operator==(const Said&, const Said&) = default;
};

class SaidLog final : public Speech {
 public:
  explicit SaidLog(std::vector<Said>& said) : said_(said) {}
  void Say(const std::string& utf8, bool interrupt) override { said_.push_back({utf8, interrupt}); }
  [[nodiscard]] std::string name() const override { return "log"; }

 private:
  std::vector<Said>& said_;
};

std::string Spoken(const Announcement& a) {
  return SpokenAnnouncement(a);
}

TEST(Announcer, OneKeysTextsAreSaidInTurnTheNextKeyCutsInAndTheRepeatSaysThemAll) {
  const Announcement window{AnnouncementKind::kWindow, "Анализ", {"Период функции: 2pi"}};
  const Announcement status{AnnouncementKind::kStatus, "Для закрытия окна нажмите Esc", {}};
  const Announcement menu{AnnouncementKind::kStatus, "F1 Cправка F10 Выход", {}};
  const Announcement closed{AnnouncementKind::kClosed, "Анализ", {}};
  const Announcement letter{AnnouncementKind::kEcho, "x", {}};
  const Announcement alert{AnnouncementKind::kAlert, "Ошибка", {"Функция не определена!", "OK"}};
  std::vector<Said> said;
  Announcer announcer(std::make_unique<SaidLog>(said));
  const auto key = [&] { announcer.KeyRead(); };
  const auto show = [&](const Announcement& a) { announcer.Announce(a); };
  const auto repeat = [&] { announcer.RepeatLast(); };
  const struct {
    std::function<void()> step;
    std::vector<Said> then;  // what the step hands over
  } steps[] = {
      {[&] { show(window); }, {{Spoken(window), false}}},
      // The status line under the window waits its turn: the window is not cut short.
      {[&] { show(status); }, {{Spoken(status), false}}},
      {repeat, {{Spoken(window) + ". " + Spoken(status), true}}},
      // The next key: a closed window says nothing, what follows it cuts in.
      {key, {}},
      {[&] { show(closed); }, {}},
      {[&] { show(menu); }, {{Spoken(menu), true}}},
      {repeat, {{Spoken(menu), true}}},
      {key, {}},
      {[&] { show(letter); }, {{"икс", true}}},
      {repeat, {{"икс", true}}},
      // An error cuts in without a key, and is what the repeat says.
      {[&] { show(alert); }, {{Spoken(alert), true}}},
      {repeat, {{Spoken(alert), true}}},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    said.clear();
    steps[i].step();
    EXPECT_EQ(said, steps[i].then) << "step " << i;
  }
}

TEST(Announcer, TheRepeatKeepsTheLatestOfALongRunWithoutAKey) {
  std::vector<Said> said;
  Announcer announcer(std::make_unique<SaidLog>(said));
  for (int graph = 1; graph <= 20; ++graph) {
    announcer.Announce({AnnouncementKind::kMessage, "график номер " + std::to_string(graph), {}});
  }
  const std::string last = announcer.last();
  EXPECT_NE(last.find(SpokenRussian("номер 20")), std::string::npos) << last;
  EXPECT_NE(last.find(SpokenRussian("номер 5")), std::string::npos) << last;
  EXPECT_EQ(last.find(SpokenRussian("номер 4")), std::string::npos) << last;
  // Without a speech service nothing is said, and the repeat is remembered all the same.
  Announcer silent(nullptr);
  silent.Announce({AnnouncementKind::kEcho, "x", {}});
  silent.RepeatLast();
  EXPECT_EQ(silent.last(), "икс");
}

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
