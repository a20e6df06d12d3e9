// The program's texts read aloud in Russian: the one table the page and the window speak from.
#include "shell/spoken_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../analysis/expected_reports.h"

namespace vellumar {
namespace {

// Turns written texts into Russian words and compares the results letter for letter. SpokenRussian
// is tried on formulas, key markers and whole report lines, RussianNumberWords on whole numbers,
// and SpokenCharacter on one typed character; SpokenAnnouncement then joins a heading and its
// lines into one utterance. The tables are walked with EXPECT and print the written form, so one
// wrong reading does not hide the rest.
TEST(SpokenText, FormulasSignsAndMarkersAreReadAsWords) {
  struct Case {
    std::string written;
    std::string spoken;
  };
  // Zeros that lead a decimal part are said one by one and the rest as a number: 0.05 ends in
  // "ноль пять", 3.14 in "четырнадцать".
  const std::vector<Case> cases = {
      {"-2", "минус два"},
      {"2SIN(3X+1)", "два синус от три икс плюс один"},
      {"cos(x)", "косинус от икс"},
      {"TG(0.5X)", "тангенс от ноль запятая пять икс"},
      {"-CTG(X-3.14)", "минус котангенс от икс минус три запятая четырнадцать"},
      {"y=0.05tg(x)", "игрек равно ноль запятая ноль пять тангенс от икс"},
      {"~F1~ Cправка", "эф один Справка"},
      {"Для выхода из ~Cправки~ нажмите ~Esc~", "Для выхода из Справки нажмите эскейп"},
      {"0.33*pi*k, где k - целое число", "ноль запятая тридцать три пи ка, где ка, целое число"},
      {"--------- АЛГЕБРА -----------", "АЛГЕБРА"},
      {"Частота колебаний (Гц): ~0.48", "Частота колебаний в герцах: ноль запятая сорок восемь"},
      {"Quillmere", "Quillmere"},
      {"OK", "ок"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SpokenRussian(c.written), c.spoken) << c.written;
}

TEST(SpokenText, NumbersTakeTheirRussianForms) {
  struct Case {
    std::uint64_t number;
    std::string spoken;
  };
  // The rows cover the places where the form changes: 11 has a word of its own while 21 is built
  // from two, and thousands are feminine, hence "одна тысяча" and "две тысячи" but "один миллион".
  // A million million is past the named groups and is read digit by digit, a one and twelve zeros.
  const std::vector<Case> cases = {
      {0, "ноль"},
      {11, "одиннадцать"},
      {21, "двадцать один"},
      {100, "сто"},
      {1000, "одна тысяча"},
      {2002, "две тысячи два"},
      {5011, "пять тысяч одиннадцать"},
      {12000, "двенадцать тысяч"},
      {21'000'000, "двадцать один миллион"},
      {1'000'000'000, "один миллиард"},
      {1'000'000'000'000, "один ноль ноль ноль ноль ноль ноль ноль ноль ноль ноль ноль ноль"},
  };
  for (const Case& c : cases) EXPECT_EQ(RussianNumberWords(c.number), c.spoken) << c.number;
}

TEST(SpokenText, TheFourteenAnalysisLinesAreReadWithoutSignsOrDigits) {
  const std::vector<std::string> expected = {
      "Функция: два синус от три икс плюс один",
      "АЛГЕБРА",
      "Производная функции: шесть косинус от три икс плюс один",
      "Период функции: ноль запятая шестьдесят семь пи",
      "Наименьшее значение: минус два",
      "Наибольшее значение: два",
      "Нули функции: минус ноль запятая тридцать три плюс ноль запятая тридцать три пи ка, "
      "где ка, целое число",
      "",
      "ФИЗИКА",
      "Период колебаний в секундах: два запятая ноль девять",
      "Частота колебаний в герцах: ноль запятая сорок восемь",
      "Циклическая частота в радианах в секунду: три",
      "Амплитуда колебаний в метрах: два",
      "Начальная фаза в радианах: один",
  };
  // The loop indexes both lists by the same number, so a difference in length has to stop the test
  // here.
  ASSERT_EQ(expected.size(), k2Sin3XPlus1Lines.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(SpokenRussian(k2Sin3XPlus1Lines[i]), expected[i]) << k2Sin3XPlus1Lines[i];
  }
}

// A lone "-" is echoed as "минус", but between words, as in "F2 - новый", it becomes a comma.
TEST(SpokenText, TypedCharactersAreNamedAndAnnouncementsJoinTheirLines) {
  EXPECT_EQ(SpokenCharacter("("), "открывающая скобка");
  EXPECT_EQ(SpokenCharacter("x"), "икс");
  EXPECT_EQ(SpokenCharacter("7"), "семь");
  EXPECT_EQ(SpokenCharacter("ж"), "ж");
  EXPECT_EQ(SpokenAnnouncement({AnnouncementKind::kEcho, "-", {}}), "минус");
  // The heading gets a full stop to part it from the lines; the line that ends in "!" gets no
  // second mark.
  EXPECT_EQ(SpokenAnnouncement(
                {AnnouncementKind::kAlert, "Ошибка", {"Не могу распознать функцию!", "OK"}}),
            "Ошибка. Не могу распознать функцию! ок");
  // For a message the heading alone is spoken, and the two lines below it are left out.
  EXPECT_EQ(SpokenAnnouncement(
                {AnnouncementKind::kMessage, "Нарисован график COS(X)", {"SIN(X)", "COS(X)"}}),
            "Нарисован график косинус от икс");
  // The empty first line adds neither a word nor a pause.
  EXPECT_EQ(SpokenAnnouncement({AnnouncementKind::kWindow, "Информация", {"", "F2 - новый"}}),
            "Информация. эф два, новый");
}

}  // namespace
}  // namespace vellumar
