// The program's texts as Russian speech: numbers, signs and function names in words.
#include "shell/spoken_text.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/cp866.h"

namespace vellumar {

namespace {

// The one table of what is read in words. Latin letter groups of the formulas, as upper case.
struct Reading {
  // Latin keys are stored in upper case, because the lookups for letter groups and single letters
  // raise their input first. Entries of kUnits and kSigns are compared as code points at a
  // position in the text.
  std::string_view written;
  std::string_view spoken;
};

// No entry here begins with another entry, so the order does not change a match. A new word that
// is the start of a longer one would have to stand after it.
constexpr Reading kLatinWords[] = {
    {"CTG", "котангенс"}, {"COS", "косинус"}, {"SIN", "синус"}, {"TG", "тангенс"},
    {"PI", "пи"},         {"X", "икс"},       {"Y", "игрек"},   {"K", "ка"},
};
// Latin words of the screen that are not formulas.
constexpr Reading kLatinNames[] = {
    {"ESC", "эскейп"},
    {"ENTER", "энтер"},
    {"OK", "ок"},
};
// Units in brackets after a quantity.
constexpr Reading kUnits[] = {
    {"(с)", "в секундах"},   {"(Гц)", "в герцах"}, {"(рад/с)", "в радианах в секунду"},
    {"(рад)", "в радианах"}, {"(м)", "в метрах"},
};
// The minus is absent because SpokenRussian decides on dashes before it looks here: one may be a
// sign, a pause or part of a silent rule.
constexpr Reading kSigns[] = {
    {"+", "плюс"}, {"=", "равно"}, {"/", "делить на"}, {"π", "пи"}, {"°", "градусов"},
};
// Characters named one by one, as a typed character is.
constexpr Reading kCharacterNames[] = {
    {"(", "открывающая скобка"},
    {")", "закрывающая скобка"},
    {"+", "плюс"},
    {"-", "минус"},
    {"*", "звёздочка"},
    {".", "точка"},
    {",", "запятая"},
    {"=", "равно"},
    {"/", "косая черта"},
    {"~", "тильда"},
    {" ", "пробел"},
    {"", "пустой символ"},
};
constexpr Reading kLetterNames[] = {
    {"A", "эй"},    {"B", "би"},  {"C", "си"}, {"D", "ди"},   {"E", "и"},      {"F", "эф"},
    {"G", "джи"},   {"H", "эйч"}, {"I", "ай"}, {"J", "джей"}, {"K", "ка"},     {"L", "эл"},
    {"M", "эм"},    {"N", "эн"},  {"O", "о"},  {"P", "пи"},   {"Q", "кью"},    {"R", "ар"},
    {"S", "эс"},    {"T", "ти"},  {"U", "ю"},  {"V", "ви"},   {"W", "дабл-ю"}, {"X", "икс"},
    {"Y", "игрек"}, {"Z", "зет"},
};

// Indexed by value 0..19. Numbers below twenty have words of their own, so AppendHundreds splits
// off tens only from 20 up.
constexpr std::array<std::string_view, 20> kOnes = {
    "ноль",       "один",        "два",        "три",          "четыре",
    "пять",       "шесть",       "семь",       "восемь",       "девять",
    "десять",     "одиннадцать", "двенадцать", "тринадцать",   "четырнадцать",
    "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
// Entries 0 and 1 stay empty to keep the index equal to the tens digit; AppendHundreds reads this
// table only for 20..99.
constexpr std::array<std::string_view, 10> kTens = {
    "",          "",           "двадцать",  "тридцать",    "сорок",
    "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
constexpr std::array<std::string_view, 10> kHundreds = {
    "",        "сто",      "двести",  "триста",    "четыреста",
    "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот"};

// The three forms of a counted word: after 1, after 2..4, after the rest.
struct CountedWord {
  std::string_view one, few, many;
  // Gender of the counted word, which changes the numeral before it: "одна тысяча" but "один
  // миллион".
  bool feminine;
};
// The largest value whose count of milliards still fits the three digits AppendHundreds takes.
// Raising it needs a further group in RussianNumberWords and new digit limits in AppendNumber.
constexpr std::uint64_t kLargestNumberInWords = 999'999'999'999;
constexpr CountedWord kThousand{"тысяча", "тысячи", "тысяч", true};
constexpr CountedWord kMillion{"миллион", "миллиона", "миллионов", false};
constexpr CountedWord kBillion{"миллиард", "миллиарда", "миллиардов", false};

// Picks the form by the last digit, except that 11..14 take the last form and so must be tested
// first: 21 gives "тысяча", 22 "тысячи", while 11 and 111 give "тысяч".
std::string_view FormFor(const CountedWord& word, std::uint64_t n) {
  const std::uint64_t last_two = n % 100;
  const std::uint64_t last = n % 10;
  if (last_two >= 11 && last_two <= 14) return word.many;
  if (last == 1) return word.one;
  if (last >= 2 && last <= 4) return word.few;
  return word.many;
}

// Puts one space between words and ignores an empty word, so callers need not check for a zero
// hundreds digit or for an empty output.
void AppendWord(std::string& out, std::string_view word) {
  if (word.empty()) return;
  if (!out.empty() && out.back() != ' ') out += ' ';
  out += word;
}

// 1..999 in words; thousands take the feminine "одна", "две".
void AppendHundreds(std::string& out, std::uint64_t n, bool feminine) {
  // For n below 100 this is the empty entry and adds nothing. An n above 999 would index past the
  // table.
  AppendWord(out, kHundreds[n / 100]);
  const std::uint64_t rest = n % 100;
  if (rest >= 20) {
    AppendWord(out, kTens[rest / 10]);
    if (rest % 10 == 0) return;
  } else if (rest == 0) {
    return;
  }
  // For 21 the tens are already said and 1 is left; for 15 the whole rest is looked up as one
  // word. Zero cannot arrive here, so "ноль" is never added after hundreds or tens.
  const std::uint64_t unit = rest >= 20 ? rest % 10 : rest;
  if (feminine && unit == 1) {
    AppendWord(out, "одна");
  } else if (feminine && unit == 2) {
    AppendWord(out, "две");
  } else {
    AppendWord(out, kOnes[unit]);
  }
}

// SpokenRussian works on code points so that neighbours can be looked at by index. DecodeUtf8 has
// to move pos past what it reads, since the loop itself steps only on failure.
std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> points;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    if (const auto cp = DecodeUtf8(utf8, pos)) {
      points.push_back(*cp);
    } else {
      ++pos;  // a broken byte is not read
    }
  }
  return points;
}

std::string Utf8Of(const std::vector<char32_t>& points, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) AppendUtf8(out, points[i]);
  return out;
}

bool IsLatin(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}
bool IsCyrillic(char32_t c) {
  // А..я is one unbroken range; Ё (0x401) and ё (0x451) lie outside it and are tested apart.
  return (c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451;
}
bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
bool IsLetter(char32_t c) {
  return IsLatin(c) || IsCyrillic(c);
}
char32_t Upper(char32_t c) {
  return c >= U'a' && c <= U'z' ? c - 32 : c;
}

// The program writes "Cправка" with the Latin C: beside Russian letters it is the Russian one.
void ReadLatinCAsRussian(std::vector<char32_t>& points) {
  // Runs left to right in place, so a letter already changed counts as Russian for the next one. A
  // C with no Russian neighbour, as in COS, stays Latin for the formula table.
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i] != U'C' && points[i] != U'c') continue;
    const bool russian_after = i + 1 < points.size() && IsCyrillic(points[i + 1]);
    const bool russian_before = i > 0 && IsCyrillic(points[i - 1]);
    if (russian_after || russian_before) points[i] = points[i] == U'C' ? U'С' : U'с';
  }
}

// A Latin letter group of a formula split into the table's words; false when it is no formula.
bool ReadFormulaLetters(std::string_view upper, std::string& out) {
  // Words are gathered apart and added only when the whole group matched: KSINX becomes "ка синус
  // икс", while OK fails at its O and leaves out untouched for the caller's next attempt.
  std::string words;
  std::size_t at = 0;
  while (at < upper.size()) {
    bool found = false;
    for (const Reading& r : kLatinWords) {
      if (upper.substr(at, r.written.size()) == r.written) {
        AppendWord(words, r.spoken);
        at += r.written.size();
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  AppendWord(out, words);
  return true;
}

// Tests the end of the group, since the function name must stand right before the bracket: KSIN
// qualifies, SINX does not. CTG is covered by TG.
bool IsFunctionName(std::string_view upper) {
  return upper.ends_with("SIN") || upper.ends_with("COS") || upper.ends_with("TG");
}

// Reads the number starting at p[i] and leaves i on the first character after it. The caller
// guarantees a digit at p[i].
void AppendNumber(std::string& out, const std::vector<char32_t>& p, std::size_t& i) {
  std::uint64_t whole = 0;
  bool too_long = false;
  while (i < p.size() && IsDigit(p[i])) {
    // Tested before the multiplication: twelve significant digits still pass, and a thirteenth
    // sets the flag long before 64 bits could overflow. Leading zeros do not count towards the
    // limit.
    if (whole > 99'999'999'999ULL) too_long = true;
    whole = whole * 10 + static_cast<std::uint64_t>(p[i] - U'0');
    ++i;
    if (too_long) break;
  }
  if (too_long) {
    // Beyond the words for numbers: read digit by digit.
    while (i < p.size() && IsDigit(p[i])) ++i;
    // One fixed phrase stands for the number. The digits left were stepped over first, or
    // SpokenRussian would read them as a second number.
    AppendWord(out, "очень большое число");
    return;
  }
  AppendWord(out, RussianNumberWords(whole));
  // A point counts as decimal only with a digit behind it; in "5." it is left to the caller as
  // punctuation.
  if (i + 1 < p.size() && p[i] == U'.' && IsDigit(p[i + 1])) {
    ++i;
    AppendWord(out, "запятая");
    // Leading zeros would vanish in the integer value, so they are said one by one: 0.05 is "ноль
    // запятая ноль пять". The last digit is kept for the code below, so 0.0 does not say its zero
    // twice.
    while (i < p.size() && p[i] == U'0' && i + 1 < p.size() && IsDigit(p[i + 1])) {
      AppendWord(out, "ноль");
      ++i;
    }
    std::uint64_t fraction = 0;
    std::size_t digits = 0;
    while (i < p.size() && IsDigit(p[i])) {
      // Digits after the twelfth are passed over unsaid, which keeps the fraction within
      // kLargestNumberInWords.
      if (digits < 12) fraction = fraction * 10 + static_cast<std::uint64_t>(p[i] - U'0');
      ++digits;
      ++i;
    }
    AppendWord(out, RussianNumberWords(fraction));
  }
}

bool MatchesAt(const std::vector<char32_t>& p, std::size_t i, std::string_view utf8) {
  const std::vector<char32_t> want = CodePoints(utf8);
  if (i + want.size() > p.size()) return false;
  for (std::size_t k = 0; k < want.size(); ++k) {
    if (p[i + k] != want[k]) return false;
  }
  return true;
}

// Counts code points, not bytes, because the result advances an index into the decoded text.
std::size_t Length(std::string_view utf8) {
  return CodePoints(utf8).size();
}

}  // namespace

std::string RussianNumberWords(std::uint64_t number) {
  if (number == 0) return std::string(kOnes[0]);
  std::string out;
  if (number > kLargestNumberInWords) {
    // Past the words kept here a number is read digit by digit.
    for (const char digit : std::to_string(number)) AppendWord(out, kOnes[digit - '0']);
    return out;
  }
  const struct {
    std::uint64_t size;
    const CountedWord* word;
  } kGroups[] = {{1'000'000'000, &kBillion}, {1'000'000, &kMillion}, {1'000, &kThousand}};
  // Goes from the largest group down, each leaving its remainder to the next: 21005 gives 21
  // thousands, "двадцать одна тысяча", then "пять". Empty groups are not mentioned.
  for (const auto& group : kGroups) {
    const std::uint64_t count = number / group.size;
    if (count != 0) {
      AppendHundreds(out, count, group.word->feminine);
      AppendWord(out, FormFor(*group.word, count));
    }
    number %= group.size;
  }
  if (number != 0) AppendHundreds(out, number, false);
  return out;
}

std::string SpokenRussian(std::string_view utf8) {
  std::vector<char32_t> p = CodePoints(utf8);
  ReadLatinCAsRussian(p);
  std::string out;
  bool after_function = false;
  std::size_t i = 0;
  while (i < p.size()) {
    const char32_t c = p[i];
    // The flag lives for one step only, so "от" is said only when the bracket directly follows the
    // function: SIN(X) is "синус от икс".
    const bool was_after_function = after_function;
    after_function = false;
    if (IsDigit(c)) {
      AppendNumber(out, p, i);
      continue;
    }
    if (c == U'-') {
      std::size_t run = 0;
      while (i + run < p.size() && p[i + run] == U'-') ++run;
      // A lone dash is a pause with a space after it and a space or the text's start before it. In
      // "X -2" nothing separates it from the digit, so it is read as "минус".
      const bool spaced = (i == 0 || p[i - 1] == U' ') && i + run < p.size() && p[i + run] == U' ';
      if (run == 1 && spaced) {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += ',';  // a dash between words: a pause
      } else if (run == 1) {
        AppendWord(out, "минус");
      }
      i += run;
      continue;
    }
    if (c == U'(') {
      bool unit = false;
      // Units are tried before the plain bracket, as a match consumes the closing bracket too.
      // Otherwise only the opening one is dropped and its contents are read as usual.
      for (const Reading& r : kUnits) {
        if (MatchesAt(p, i, r.written)) {
          AppendWord(out, r.spoken);
          i += Length(r.written);
          unit = true;
          break;
        }
      }
      if (unit) continue;
      if (was_after_function) AppendWord(out, "от");
      ++i;
      continue;
    }
    if (c == U')' || c == U'~' || c == U'*') {
      ++i;
      continue;
    }
    if (IsLatin(c)) {
      std::size_t end = i;
      std::string upper;
      while (end < p.size() && IsLatin(p[end])) upper += static_cast<char>(Upper(p[end++]));
      const bool glued_digits = end < p.size() && IsDigit(p[end]);
      // Function keys: F1 becomes "эф один", the digits being read on the next step. F is not in
      // the formula table.
      if (upper == "F" && glued_digits) {
        AppendWord(out, "эф");
      } else if (ReadFormulaLetters(upper, out)) {
        after_function = IsFunctionName(upper);
      } else {
        bool named = false;
        for (const Reading& r : kLatinNames) {
          if (upper == r.written) {
            AppendWord(out, r.spoken);
            named = true;
            break;
          }
        }
        // An unknown Latin word passes through in its own letter case, hence the copy from p and
        // not from upper.
        if (!named) AppendWord(out, Utf8Of(p, i, end));
      }
      i = end;
      continue;
    }
    bool sign = false;
    for (const Reading& r : kSigns) {
      if (MatchesAt(p, i, r.written)) {
        AppendWord(out, r.spoken);
        i += Length(r.written);
        sign = true;
        break;
      }
    }
    if (sign) continue;
    if (c == U' ') {
      // Runs of spaces shrink to one, and leading spaces are dropped.
      if (!out.empty() && out.back() != ' ') out += ' ';
      ++i;
      continue;
    }
    // A letter glued to what came before stays in its word.
    std::string piece;
    AppendUtf8(piece, c);
    // Looks at the source as well as the output: after a digit or a comma a letter starts a new
    // word, so "2м" gives "два м".
    if (IsLetter(c) && !out.empty() && out.back() != ' ' && i > 0 && IsLetter(p[i - 1])) {
      out += piece;
    } else if (!IsLetter(c) && !out.empty() && out.back() != ' ') {
      out += piece;  // punctuation stays on its word
    } else {
      AppendWord(out, piece);
    }
    ++i;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string SpokenCharacter(std::string_view utf8_character) {
  for (const Reading& r : kCharacterNames) {
    if (utf8_character == r.written) return std::string(r.spoken);
  }
  // Only a single decoded character is looked up by digit or Latin letter, in either case;
  // whatever has no name, such as a Russian letter, is returned unchanged.
  const std::vector<char32_t> p = CodePoints(utf8_character);
  if (p.size() == 1 && IsDigit(p[0])) return std::string(kOnes[p[0] - U'0']);
  if (p.size() == 1 && IsLatin(p[0])) {
    const std::string upper(1, static_cast<char>(Upper(p[0])));
    for (const Reading& r : kLetterNames) {
      if (upper == r.written) return std::string(r.spoken);
    }
  }
  return std::string(utf8_character);
}

std::string SpokenAnnouncement(const Announcement& announcement) {
  std::vector<std::string> spoken_lines;
  // A message's lines are not read (below): no need to read them aloud.
  if (announcement.kind != AnnouncementKind::kMessage) {
    for (const std::string& line : announcement.lines) spoken_lines.push_back(SpokenRussian(line));
  }
  return SpokenAnnouncement(announcement, spoken_lines);
}

std::string SpokenAnnouncement(const Announcement& announcement,
                               std::span<const std::string> spoken_lines) {
  std::string out;
  // An echo longer than one character is read as ordinary text.
  const bool typed =
      announcement.kind == AnnouncementKind::kEcho && CodePoints(announcement.title).size() <= 1;
  out = typed ? SpokenCharacter(announcement.title) : SpokenRussian(announcement.title);
  // A message's lines are the graphs on the plot, which the screen's name tells; the message says
  // what just happened.
  if (announcement.kind == AnnouncementKind::kMessage) return out;
  for (const std::string& spoken : spoken_lines) {
    // A line can be silent, such as a rule of dashes; skipping it avoids a pause with nothing
    // after it.
    if (spoken.empty()) continue;
    // Adds a full stop unless the text so far already ends in one or in an exclamation mark; then
    // a space is enough.
    if (!out.empty()) out += out.back() == '.' || out.back() == '!' ? " " : ". ";
    out += spoken;
  }
  return out;
}

}  // namespace vellumar
