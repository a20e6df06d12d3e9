// What the screen says, as the text log of a whole lesson gives it to someone who cannot see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../analysis/expected_reports.h"
#include "hosts/headless/headless_host.h"

namespace vellumar {
namespace {

using Kind = AnnouncementKind;

// Plays scripted lessons through a headless session and checks the announcements that come back:
// which are told, in what order, with which lines and when. Most tests call RunLesson, which fixes
// the seed, points the run at the source tree's assets and turns on keep_announcements, without
// which the list stays empty. The table-driven test hands that list to ToldInOrder, and Describe
// prints it when a check fails. The file format test runs no session and gives hand-made events to
// TextLog.
HeadlessResult RunLesson(const std::string& script) {
  HeadlessOptions options;
  options.script = script;
  options.platform.seed = 1;
  options.keep_announcements = true;
  options.platform.data_dirs = {VELLUMAR_SOURCE_DIR "/assets"};
  return RunHeadlessSession(options);
}

// Gives one line for a failure message, such as: window "Quillmere" | Special Edition | OK.
std::string Describe(const Announcement& a) {
  std::string text = std::string(AnnouncementKindName(a.kind)) + " \"" + a.title + "\"";
  for (const std::string& line : a.lines) text += " | " + line;
  return text;
}

std::string Describe(const std::vector<AnnouncementEvent>& events) {
  std::string text;
  for (const AnnouncementEvent& e : events) text += "  " + Describe(e.announcement) + "\n";
  return text;
}

// One announcement that must be told; `lines` is checked only when `whole` is set.
struct Told {
  Kind kind;
  std::string title;
  std::vector<std::string> lines = {};
  // With `whole` set and `lines` left empty, the announcement must have no lines at all, as for
  // the cleared screen.
  bool whole = false;
};

// True when every one of `wanted` was told, in this order (others may come between).
bool ToldInOrder(const std::vector<AnnouncementEvent>& events, const std::vector<Told>& wanted,
                 std::string& missing) {
  // Index of the first wanted entry not yet matched. Taking the earliest match for it is enough,
  // since that leaves the most events for the entries after it.
  std::size_t next = 0;
  for (const AnnouncementEvent& e : events) {
    // Needed before the index below: once all are matched, or when `wanted` is empty, wanted[next]
    // would be past the end.
    if (next == wanted.size()) break;
    const Told& w = wanted[next];
    const Announcement& a = e.announcement;
    // One event advances `next` by at most one, so an entry listed twice, like the cleared screen
    // in the demo case, needs two separate events.
    if (a.kind == w.kind && a.title == w.title && (!w.whole || a.lines == w.lines)) ++next;
  }
  if (next == wanted.size()) return true;
  // Names only the first entry that was not matched; later ones may have been told, but too early.
  // On success `missing` is left as it was.
  missing =
      std::string(AnnouncementKindName(wanted[next].kind)) + " \"" + wanted[next].title + "\"";
  return false;
}

const std::string kMainStatus =
    "F1 Cправка  F2 Новый График  F3 Очистить  F4 Анализ  F5 Демо        F10 Выход";

std::vector<std::string> AnalysisLinesAsRead() {
  std::vector<std::string> lines;
  // Taken by value on purpose: the erase below must change a copy, not the expected lines shared
  // with the analysis tests.
  for (std::string line : k2Sin3XPlus1Lines) {
    // The log gives the text without the '~' marks that the expected lines carry.
    std::erase(line, '~');
    lines.push_back(line);
  }
  return lines;
}

TEST(TextLog, EachStepOfALessonIsToldInTheOrderTheScreenShowsIt) {
  struct Case {
    const char* step;
    std::string script;
    std::vector<Told> told;
  };
  const std::vector<Case> cases = {
      {"start and the about box",
       "",
       {{Kind::kMessage, "Loading Engine... Please wait..."},
        {Kind::kMessage, "Ok"},
        {Kind::kStatus, kMainStatus},
        {Kind::kWindow, "Quillmere", {"Special Edition", "OK"}, true},
        {Kind::kStatus, "Нажмите Enter для продолжения"}}},
      {"help",
       "Enter F1",
       {{Kind::kStatus, kMainStatus},
        {Kind::kWindow, "Информация"},
        {Kind::kStatus, "Для выхода из Cправки нажмите Esc"}}},
      {"help closed",
       "Enter F1 Esc",
       {{Kind::kWindow, "Информация"},
        {Kind::kClosed, "Информация"},
        {Kind::kStatus, kMainStatus}}},
      {"F2 with an error, typed and cleared",
       "Enter F2 \"ab\" Backspace \"q\" Enter Enter",
       {{Kind::kWindow, "Тригонометрическая функция", {}, true},
        {Kind::kStatus, "Введите необходимые данные и нажмите Enter"},
        {Kind::kEcho, "a"},
        {Kind::kEcho, "b"},
        {Kind::kEcho, "Поле ввода очищено"},
        {Kind::kEcho, "q"},
        {Kind::kAlert, "Ошибка", {"Не могу распознать функцию!", "OK"}, true},
        {Kind::kStatus, "Нажмите Enter для продолжения"},
        {Kind::kStatus, kMainStatus}}},
      {"F2 with a good function",
       "Enter F2 \"2sin(3x+1)\" Enter",
       {{Kind::kEcho, ")"},
        {Kind::kStatus, kMainStatus},
        {Kind::kMessage, "Нарисован график 2SIN(3X+1)", {"2SIN(3X+1)"}, true}}},
      {"F4 and its fourteen lines",
       "Enter F2 \"2sin(3x+1)\" Enter F4",
       {{Kind::kWindow, "Анализ тригонометрической функции", AnalysisLinesAsRead(), true},
        {Kind::kStatus, "Для закрытия окна нажмите Esc, для сохранения результатов нажмите F2"}}},
      {"F4 without a function, and the confirmation",
       "Enter F4 Enter Right Left",
       {{Kind::kAlert, "Vellumar", {"Функция не определена!", "OK"}, true},
        {Kind::kWindow,
         "Подтверждение",
         {"Задать новую функцию для исследования?", "Да", "Нет"},
         true},
        {Kind::kEcho, "Выбрано: Да"},
        {Kind::kEcho, "Выбрано: Нет"},
        {Kind::kEcho, "Выбрано: Да"}}},
      {"a save that cannot be written",
       "Enter F2 \"cos(x)\" Enter F4 F2 \"no/such/dir/r.txt\" Enter",
       {{Kind::kWindow, "Анализ тригонометрической функции"},
        {Kind::kStatus, kMainStatus},
        {Kind::kWindow, "Имя файла для сохранения"},
        {Kind::kAlert, "Ошибка", {"Не могу сохранить файл!", "OK"}, true}}},
      {"the demo and the cleared screen",
       "Enter F2 \"cos(x)\" Enter F5 wait:100 Space F3",
       {{Kind::kStatus, "Для выхода из Демо нажмите любую клавишу"},
        {Kind::kMessage, "Нарисован график CTG(X+3)", {"COS(X)", "CTG(X+3)"}, true},
        {Kind::kStatus, kMainStatus},
        {Kind::kMessage, "Экран очищен", {}, true},
        {Kind::kMessage, "Экран очищен", {}, true}}},
      {"F10", "Enter F10", {{Kind::kMessage, "Until next time..."}}},
  };
  for (const Case& c : cases) {
    const HeadlessResult result = RunLesson(c.script);
    std::string missing;
    // The condition is evaluated before the message is streamed, so `missing` is already filled in
    // when a failure prints it.
    EXPECT_TRUE(ToldInOrder(result.announcements, c.told, missing))
        << c.step << ": not told: " << missing << "\n"
        << Describe(result.announcements);
  }
}

TEST(TextLog, HelpWindowTellsTheLinesItShowsAndNoMore) {
  const HeadlessResult result = RunLesson("Enter F1");
  const auto help =
      std::find_if(result.announcements.begin(), result.announcements.end(),
                   [](const AnnouncementEvent& e) { return e.announcement.title == "Информация"; });
  // Both checks are ASSERTs because the code after them depends on them: the iterator is
  // dereferenced next, and with no lines the loop below would pass without checking anything.
  ASSERT_NE(help, result.announcements.end());
  ASSERT_FALSE(help->announcement.lines.empty());
  EXPECT_LE(help->announcement.lines.size(), 14u);
  for (const std::string& line : help->announcement.lines) {
    EXPECT_EQ(line.find('~'), std::string::npos) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
  }
}

TEST(TextLog, FatalErrorIsToldAfterTheTuneHasSounded) {
  const HeadlessResult result =
      RunLesson("Enter F2 \"1000000000000000000000000000000000000000sin(x)\" Enter");
  // back() on an empty list is undefined, so the test must stop here if no tone was recorded.
  ASSERT_FALSE(result.sounds.empty());
  const SoundEvent& last_tone = result.sounds.back();
  const auto alert = std::find_if(
      result.announcements.begin(), result.announcements.end(), [](const AnnouncementEvent& e) {
        // The kind and the whole list of lines are compared, so the alert must hold the fatal
        // message and its button and nothing else.
        return e.announcement.kind == Kind::kAlert &&
               e.announcement.lines ==
                   std::vector<std::string>{"Произошла ФАТАЛЬНАЯ ОШИБКА!!!", "OK"};
      });
  ASSERT_NE(alert, result.announcements.end()) << Describe(result.announcements);
  // The alert may come at the very moment the last tone ends, but not sooner: a tone starting at
  // 500 and lasting 200 allows it from 700 on.
  EXPECT_GE(alert->time_ms, last_tone.start_ms + last_tone.duration_ms);
}

TEST(TextLog, TypingPastTheVisibleFieldIsToldOnceAndEveryCharacterIsEchoed) {
  const std::string thirty(30, '1');
  // Backspace empties the field between the two fillings, so the second one starts again from the
  // first position.
  const HeadlessResult result =
      RunLesson("Enter F2 \"" + thirty + "\" Backspace \"" + thirty + "\"");
  std::size_t echoes = 0;
  std::vector<std::size_t> noted_at;
  for (const AnnouncementEvent& e : result.announcements) {
    // Comparing the title with "1" leaves out the echo that Backspace gives for the cleared field.
    if (e.announcement.kind != Kind::kEcho || e.announcement.title != "1") continue;
    ++echoes;
    // An echo that carries lines is the one with the note. Its running number is kept: 29 in the
    // first filling, 30 + 29 = 59 in the second.
    if (!e.announcement.lines.empty()) noted_at.push_back(echoes);
  }
  EXPECT_EQ(echoes, 60u);
  // The 29th character of each filling is the first one the field does not show.
  EXPECT_EQ(noted_at, (std::vector<std::size_t>{29, 59}));
}

TEST(TextLog, AStatusLineDrawnAgainUnchangedIsNotToldAgain) {
  const HeadlessResult result = RunLesson("Enter F2 \"sin(x)\" Enter F2 \"cos(x)\" Enter F3");
  std::size_t main_status = 0;
  for (const AnnouncementEvent& e : result.announcements) {
    // Only exact repeats of the main status line are counted; the prompts of the about box and the
    // input windows have other titles. The final F3 must not add a fifth.
    if (e.announcement.kind == Kind::kStatus && e.announcement.title == kMainStatus) ++main_status;
  }
  // At start, after the about box, after each of the two input windows.
  EXPECT_EQ(main_status, 4u) << Describe(result.announcements);
}

TEST(TextLog, ARunKeepsNoAnnouncementsUnlessATextLogIsAskedFor) {
  HeadlessOptions options;
  options.script = "Enter F1 Esc F2 \"sin(x)\" Enter";
  options.platform.data_dirs = {VELLUMAR_SOURCE_DIR "/assets"};
  EXPECT_TRUE(RunHeadlessSession(options).announcements.empty());
  options.keep_announcements = true;
  // The same script with the option on gives announcements, which shows that the empty list above
  // comes from the option and not from a script that says nothing.
  EXPECT_FALSE(RunHeadlessSession(options).announcements.empty());
}

TEST(TextLog, FileFormatGivesKindAndTitleThenEachLineAfterATab) {
  // The empty middle line must still come out as a lone tab, so that the number of lines is kept,
  // and an announcement without lines ends after its title.
  const std::vector<AnnouncementEvent> events = {
      {400, {Kind::kWindow, "Информация", {"первая", "", "третья"}}},
      {2160, {Kind::kEcho, "x", {}}},
  };
  EXPECT_EQ(TextLog(events),
            "400 window Информация\n\tпервая\n\t\n\tтретья\n"
            "2160 echo x\n");
}

TEST(TextLog, ControlBytesTypedAreToldAsTheGlyphsTheScreenShows) {
  // Ctrl-A types byte 01h, which the field shows as a smiling face; F3 types byte 0, a blank.
  const HeadlessResult result = RunLesson("Enter F2 Ctrl-A F3");
  std::vector<std::string> echoes;
  for (const AnnouncementEvent& e : result.announcements) {
    if (e.announcement.kind == Kind::kEcho) echoes.push_back(e.announcement.title);
  }
  // The blank is expected as an echo with an empty title, not as a missing echo, so the list must
  // have two entries.
  EXPECT_EQ(echoes, (std::vector<std::string>{"☺", ""}));
}

}  // namespace
}  // namespace vellumar
