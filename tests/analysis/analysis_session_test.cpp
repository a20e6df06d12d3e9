// F4 in a whole session: the guard, the window and its keys, and the report files it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/report_file.h"
#include "expected_reports.h"
#include "hosts/headless/headless_host.h"
#include "support/temp_dir.h"
#include "ui/bitmap_font.h"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

using test_support::Entries;
using test_support::ReadFile;
using test_support::WriteFile;

// The file as the user should find it: code page 866 lines, each ended by CR LF.
std::string ExpectedFile(const std::array<std::string, kReportLineCount>& utf8_lines) {
  std::string bytes;
  for (const auto& line : utf8_lines) bytes += Utf8ToCp866(line).value() + "\r\n";
  return bytes;
}

// The about box is open at start: Enter closes it.
constexpr const char* kDraw2Sin = "Enter F2 \"2sin(3x+1)\" Enter ";

class AnalysisSession : public test_support::InTempDirTest {
 protected:
  static HeadlessResult Run(const std::string& script,
                            ReportEncoding encoding = ReportEncoding::kCp866) {
    HeadlessOptions options;
    options.script = script;
    options.platform.report_encoding = encoding;
    options.platform.seed = 7;
    options.platform.data_dirs = {VELLUMAR_SOURCE_DIR "/assets"};
    return RunHeadlessSession(options);
  }

  static BitmapFont Font() {
    BitmapFont font;
    LoadFont(VELLUMAR_SOURCE_DIR "/assets/vgarus.fnt", font);
    return font;
  }

  // True when every pixel of `area` is the same on both screens.
  static bool SameArea(const Screen& a, const Screen& b, const Rect& area) {
    for (int y = area.top; y <= area.bottom; ++y) {
      for (int x = area.left; x <= area.right; ++x) {
        if (a.At(x, y) != b.At(x, y)) return false;
      }
    }
    return true;
  }

  static bool SameScreen(const Screen& a, const Screen& b) { return a.pixels() == b.pixels(); }

  // True when `area` of the screen holds exactly the ink of `utf8_text` drawn at (x, y) in
  // black over `background`.
  static bool ShowsText(const Screen& screen, const Rect& area, int x, int y,
                        const std::string& utf8_text, Colour background) {
    Screen expected;
    expected.FillRect(area, kSolidPattern, background, background);
    DrawText(expected, x, y, Utf8ToCp866(utf8_text).value(), kBlack, Font());
    return SameArea(screen, expected, area);
  }

  // The message box's text row, the message centred on x 320.
  static bool ShowsMessage(const Screen& screen, const std::string& utf8_text) {
    const auto length = static_cast<int>(Utf8ToCp866(utf8_text).value().size());
    const Rect row = Rect::FromCorners(160, 200, 480, 215);
    return ShowsText(screen, row, 320 - 4 * length, 200, utf8_text, kLightGrey) ||
           ShowsText(screen, row, 320 - 4 * length, 200, utf8_text, kWhite);
  }
};

TEST_F(AnalysisSession, TheWindowShowsTheFourteenLinesOnItsPanel) {
  const HeadlessResult result = Run(std::string(kDraw2Sin) + "F4");
  ASSERT_EQ(result.exit_status, 0);
  Screen expected;
  const Rect panel_inside = Rect::FromCorners(82, 137, 558, 363);
  expected.FillRect(panel_inside, kSolidPattern, kLightGrey, kLightGrey);
  const BitmapFont font = Font();
  for (std::size_t i = 0; i < kReportLineCount; ++i) {
    DrawMarkedText(expected, 95, 122 + 16 * static_cast<int>(i + 1),
                   Utf8ToCp866(k2Sin3XPlus1Lines[i]).value(), font);
  }
  EXPECT_TRUE(SameArea(result.screen, expected, panel_inside));
  // The value after the "~" is in the highlight colour: the 6 of 6COS in line 3, at x 95 + 21 * 8.
  bool magenta = false;
  for (int y = 170; y < 186; ++y) {
    for (int x = 263; x < 271; ++x) magenta = magenta || result.screen.At(x, y) == kMagenta;
  }
  EXPECT_TRUE(magenta);
}

TEST_F(AnalysisSession, OnlyEscAndF2CloseTheWindowAndEscWritesNothing) {
  const HeadlessResult result =
      Run(std::string(kDraw2Sin) + "shot:before.png F4 shot:open.png Enter Space F1 F3 F4 " +
          "\"x\" shot:still.png Esc shot:closed.png");
  ASSERT_EQ(result.shots.size(), 4u);
  EXPECT_FALSE(SameScreen(result.shots[0].screen, result.shots[1].screen));
  EXPECT_TRUE(SameScreen(result.shots[1].screen, result.shots[2].screen));
  EXPECT_TRUE(SameScreen(result.shots[0].screen, result.shots[3].screen));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(AnalysisSession, F2SavesTheReportAndShowsNothingAfterAGoodSave) {
  const HeadlessResult result =
      Run(std::string(kDraw2Sin) + "shot:before.png F4 F2 \"report.txt\" Enter");
  ASSERT_EQ(result.shots.size(), 1u);
  const std::string file = ReadFile("report.txt");
  EXPECT_EQ(file.size(), 398u);
  const std::string head =
      "\x94\xE3\xAD\xAA\xE6\xA8\xEF\x3A\x20\x7E\x32\x53\x49\x4E\x28\x33\x58"
      "\x2B\x31\x29\x0D\x0A";
  EXPECT_EQ(file.substr(0, head.size()), head);
  EXPECT_EQ(file, ExpectedFile(k2Sin3XPlus1Lines));
  // Both windows are gone and the main screen is back as it was.
  EXPECT_TRUE(SameScreen(result.screen, result.shots[0].screen));
  EXPECT_EQ(Entries(), (std::set<std::string>{"report.txt"}));
}

// A report asked for in UTF-8 opens as text anywhere: the same lines and CR LF ends, the letters
// in UTF-8 and no colour markers; the screens are those of the usual save.
TEST_F(AnalysisSession, Utf8ReportHasTheLettersWithoutMarkers) {
  const std::string script = std::string(kDraw2Sin) + "F4 F2 \"report.txt\" Enter";
  const HeadlessResult usual = Run(script);
  const std::string usual_file = ReadFile("report.txt");
  const HeadlessResult utf8 = Run(script, ReportEncoding::kUtf8);
  EXPECT_TRUE(SameScreen(usual.screen, utf8.screen));
  const std::string expected =
      "Функция: 2SIN(3X+1)\r\n"
      "--------- АЛГЕБРА -----------\r\n"
      "Производная функции: 6COS(3X+1)\r\n"
      "Период функции: 0.67 pi\r\n"
      "Наименьшее значение: -2\r\n"
      "Наибольшее значение: 2\r\n"
      "Нули функции: -0.33+0.33*pi*k, где k - целое число\r\n"
      "\r\n"
      "--------- ФИЗИКА ------------\r\n"
      "Период колебаний (с): 2.09\r\n"
      "Частота колебаний (Гц): 0.48\r\n"
      "Циклическая частота (рад/с): 3\r\n"
      "Амплитуда колебаний (м): 2\r\n"
      "Начальная фаза (рад): 1\r\n";
  EXPECT_EQ(ReadFile("report.txt"), expected);
  EXPECT_NE(usual_file, expected);
  // Another function replaces it whole, infinities and all.
  Run(std::string(kDraw2Sin) + "F2 \"ctg(2x-1)\" Enter F4 F2 \"report.txt\" Enter",
      ReportEncoding::kUtf8);
  const std::string ctg = ReadFile("report.txt");
  EXPECT_TRUE(ctg.starts_with("Функция: CTG(2X-1)\r\n"));
  EXPECT_NE(ctg.find("\r\nНаименьшее значение: Минус Бесконечность\r\n"), std::string::npos);
  EXPECT_TRUE(ctg.ends_with("\r\nНачальная фаза (рад): -1\r\n"));
  EXPECT_EQ(ctg.find('~'), std::string::npos);
}

TEST_F(AnalysisSession, SavingAgainReplacesTheWholeFile) {
  WriteFile("report.txt", std::string(3000, 'o'));
  const HeadlessResult result = Run(std::string(kDraw2Sin) +
                                    "F4 F2 \"report.txt\" Enter "
                                    "F2 \"ctg(2x-1)\" Enter F4 F2 \"report.txt\" Enter");
  ASSERT_EQ(result.exit_status, 0);
  const std::string file = ReadFile("report.txt");
  EXPECT_EQ(file.size(), 452u);
  EXPECT_EQ(file, ExpectedFile({
                      "Функция: ~CTG(2X-1)",
                      "--------- АЛГЕБРА -----------",
                      "Производная функции: ~-2/SIN^2(2X-1)",
                      "Период функции: ~0.5 pi",
                      "Наименьшее значение: ~Минус Бесконечность",
                      "Наибольшее значение: ~Плюс Бесконечность",
                      "Нули функции: ~0.25*pi+0.5+0.5*pi*k, где k - целое число",
                      "",
                      "--------- ФИЗИКА ------------",
                      "Период колебаний (с): ~1.57",
                      "Частота колебаний (Гц): ~0.64",
                      "Циклическая частота (рад/с): ~2",
                      "Амплитуда колебаний (м): ~Бесконечность",
                      "Начальная фаза (рад): ~-1",
                  }));
  EXPECT_EQ(Entries(), (std::set<std::string>{"report.txt"}));
}

TEST_F(AnalysisSession, AnEmptyNameAsksAgain) {
  // Were an empty name taken, the save would fail and the typed name go to the main menu.
  const HeadlessResult result =
      Run(std::string(kDraw2Sin) + "F4 F2 Enter Enter \"r\" Esc Enter \"report.txt\" Enter");
  ASSERT_EQ(result.exit_status, 0);
  EXPECT_EQ(ReadFile("report.txt"), ExpectedFile(k2Sin3XPlus1Lines));
  EXPECT_EQ(Entries(), (std::set<std::string>{"report.txt"}));
}

TEST_F(AnalysisSession, NamesAreUsedAsTypedAndCutAt79Bytes) {
  const std::string long_name(85, 'n');
  const HeadlessResult result =
      Run(std::string(kDraw2Sin) + "F4 F2 \"" + long_name + "\" Enter F4 F2 \" Отчёт 1 \" Enter");
  ASSERT_EQ(result.exit_status, 0);
#ifdef _WIN32
  const std::u8string saved = u8" Отчёт 1";  // Windows drops the blanks that end a name
#else
  const std::u8string saved = u8" Отчёт 1 ";
#endif
  EXPECT_EQ(Entries(),
            (std::set<std::string>{std::string(79, 'n'), std::string(saved.begin(), saved.end())}));
  EXPECT_EQ(ReadFile(std::string(79, 'n')), ExpectedFile(k2Sin3XPlus1Lines));
  EXPECT_EQ(ReadFile(std::filesystem::path(saved)), ExpectedFile(k2Sin3XPlus1Lines));
}

TEST_F(AnalysisSession, AFailedSaveSaysSoAndKeepsTheOldFile) {
  WriteFile("kept.txt", "an earlier report\r\n");
  ::chmod("kept.txt", 0444);
  struct Case {
    std::string name_keys;
    bool wanted;
  };
  const std::vector<Case> cases = {
      {"\"missing/report.txt\"", true},
      {"\"kept.txt\"", true},
      {"\"/dev/full\"", fs::exists("/dev/full")},
      {"\"a\" Left \"b\"", true},  // an arrow types a byte 0 into the name
  };
  for (const Case& c : cases) {
    if (!c.wanted) continue;
    const HeadlessResult result = Run(std::string(kDraw2Sin) + "shot:before.png F4 F2 " +
                                      c.name_keys + " Enter shot:message.png Enter");
    ASSERT_EQ(result.shots.size(), 2u) << c.name_keys;
    EXPECT_TRUE(ShowsMessage(result.shots[1].screen, "Не могу сохранить файл!")) << c.name_keys;
    // The message closes like any other and leaves the main screen as it was.
    EXPECT_TRUE(SameScreen(result.screen, result.shots[0].screen)) << c.name_keys;
    EXPECT_EQ(ReadFile("kept.txt"), "an earlier report\r\n");
    EXPECT_EQ(Entries(), (std::set<std::string>{"kept.txt"})) << c.name_keys;
  }
  // After a failed save the next one works.
  const HeadlessResult again =
      Run(std::string(kDraw2Sin) + "F4 F2 \"missing/r.txt\" Enter Enter F4 F2 \"r.txt\" Enter");
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_EQ(ReadFile("r.txt"), ExpectedFile(k2Sin3XPlus1Lines));
}

TEST_F(AnalysisSession, WithoutAFunctionTheGuardOffersANewOne) {
  // Yes, then a valid function: its analysis follows at once.
  const HeadlessResult valid =
      Run("Enter F4 shot:message.png Enter shot:question.png Enter \"2sin(3x+1)\" Enter "
          "F2 \"report.txt\" Enter");
  ASSERT_EQ(valid.shots.size(), 2u);
  EXPECT_TRUE(ShowsMessage(valid.shots[0].screen, "Функция не определена!"));
  EXPECT_TRUE(ShowsMessage(valid.shots[1].screen, "Задать новую функцию для исследования?"));
  EXPECT_FALSE(ShowsMessage(valid.shots[1].screen, "Функция не определена!"));
  EXPECT_EQ(ReadFile("report.txt"), ExpectedFile(k2Sin3XPlus1Lines));
}

TEST_F(AnalysisSession, AnUnparsableAnswerLeadsBackToTheGuard) {
  const HeadlessResult result =
      Run("Enter shot:main.png F4 Enter Enter \"abc\" Enter shot:parser.png Enter "
          "shot:again.png Enter shot:question.png Esc");
  ASSERT_EQ(result.shots.size(), 4u);
  EXPECT_TRUE(ShowsMessage(result.shots[1].screen, "Не могу распознать функцию!"));
  EXPECT_TRUE(ShowsMessage(result.shots[2].screen, "Функция не определена!"));
  EXPECT_TRUE(ShowsMessage(result.shots[3].screen, "Задать новую функцию для исследования?"));
  // No: back at the main menu with nothing drawn and nothing saved.
  EXPECT_TRUE(SameScreen(result.screen, result.shots[0].screen));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(AnalysisSession, NoLeavesEverythingAsItWas) {
  const HeadlessResult result =
      Run("Enter shot:main.png F4 Enter Right Enter shot:after.png F4 shot:guard.png");
  ASSERT_EQ(result.shots.size(), 3u);
  EXPECT_TRUE(SameScreen(result.shots[0].screen, result.shots[1].screen));
  // Still no function: F4 asks again.
  EXPECT_TRUE(ShowsMessage(result.shots[2].screen, "Функция не определена!"));
}

}  // namespace
}  // namespace vellumar
