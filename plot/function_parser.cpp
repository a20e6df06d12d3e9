// The function text recogniser: upper-casing, reading numbers, cutting A*F(B*X+C) into pieces.
#include "plot/function_parser.h"

#include <array>
#include <cstddef>
#include <string>

namespace vellumar {

namespace {

struct FunctionName {
  std::string_view name;
  FunctionKind kind;
};

// Searched in this order, so that a text holding "CTG" is of kind CTG, not TG.
constexpr std::array<FunctionName, 4> kFunctionNames = {{
    {"SIN", FunctionKind::kSin},
    {"COS", FunctionKind::kCos},
    {"CTG", FunctionKind::kCtg},
    {"TG", FunctionKind::kTg},
}};

constexpr unsigned char kLatinSmallA = 0x61;
constexpr unsigned char kLatinSmallZ = 0x7A;
constexpr unsigned char kCyrillicSmallA = 0xA0;   // а
constexpr unsigned char kCyrillicSmallPe = 0xAF;  // п
constexpr unsigned char kCyrillicSmallEr = 0xE0;  // р
constexpr unsigned char kCyrillicSmallYa = 0xEF;  // я
constexpr unsigned char kLowerToUpperShift = 0x20;
constexpr unsigned char kLowerRToUpperRShift = 0x50;

constexpr char kMinus = '-';
constexpr char kPoint = '.';
constexpr char kPlus = '+';
constexpr char kOpenParen = '(';
constexpr char kCloseParen = ')';
constexpr char kVariable = 'X';

constexpr ExtendedReal kDefaultFactor = ExtendedReal::FromInt(1);
constexpr ExtendedReal kDefaultNegativeFactor = ExtendedReal::FromInt(-1);

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool Contains(std::string_view text, char c) {
  return text.find(c) != std::string_view::npos;
}

// True when `t` is an optional "-", digits, and optionally "." and digits, with at least one
// digit or the point after the sign. `has_digit` tells whether any digit was seen.
bool IsReadableNumber(std::string_view t, bool& has_digit) {
  std::size_t pos = 0;
  if (pos < t.size() && t[pos] == kMinus) ++pos;
  const std::size_t body = pos;
  has_digit = false;
  while (pos < t.size() && IsDigit(t[pos])) ++pos, has_digit = true;
  if (pos < t.size() && t[pos] == kPoint) {
    ++pos;
    while (pos < t.size() && IsDigit(t[pos])) ++pos, has_digit = true;
  }
  return pos > body && pos == t.size();
}

// The parenthesis stack of ValidateFunctionText. Only "(" is ever pushed, so the depth alone
// says what is on it.
// Changed from the DOS version: its stack had 100 slots and an 8-bit count, and a push past the
// hundredth slot wrote over whatever lay behind it; this depth has no bound, so a text with more
// than 100 open parentheses is judged by its balance like any other.
class CharStack {
 public:
  void PushChar(char) { ++count_; }
  [[nodiscard]] std::string_view TopChar() const {
    return count_ == 0 ? std::string_view{} : std::string_view{&kPushed, 1};
  }
  void Pop() { --count_; }
  [[nodiscard]] std::size_t count() const { return count_; }

 private:
  static constexpr char kPushed = kOpenParen;
  std::size_t count_ = 0;
};

// A or B from its piece: the number, or -1 / 1 by whether the piece holds a "-".
StoredReal ParseFactor(std::string_view piece) {
  const StoredReal value = ParseNumber(piece);
  // Kept as the DOS version did it: a typed -2169 cannot be told from an unreadable piece.
  if (value.value() != kUnreadableNumber) return value;
  return StoredReal::Round(Contains(piece, kMinus) ? kDefaultNegativeFactor : kDefaultFactor);
}

}  // namespace

Text UpperCase(std::string_view text) {
  Text result(text);
  for (char& ch : result) {
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte >= kLatinSmallA && byte <= kLatinSmallZ) ||
        (byte >= kCyrillicSmallA && byte <= kCyrillicSmallPe)) {
      ch = static_cast<char>(byte - kLowerToUpperShift);
    } else if (byte >= kCyrillicSmallEr && byte <= kCyrillicSmallYa) {
      ch = static_cast<char>(byte - kLowerRToUpperRShift);
    }
  }
  return result;
}

StoredReal ParseNumber(std::string_view text) {
  std::string kept;
  for (const char ch : text) {
    if (ch == kMinus || ch == kPoint || IsDigit(ch)) kept += ch;
  }
  bool has_digit = false;
  if (!IsReadableNumber(kept, has_digit)) return StoredReal::Round(kUnreadableNumber);
  // A lone point, with or without its sign, reads as 0: there is no digit to read.
  if (!has_digit) return StoredReal{};
  // The form is checked above: the exact decimal, whatever its length, rounded once.
  return StoredReal::FromDecimal(kept);
}

bool ValidateFunctionText(std::string_view text) {
  CharStack stack;
  for (const char ch : text) {
    if (ch == kOpenParen) {
      stack.PushChar(kOpenParen);
    } else if (ch == kCloseParen) {
      if (stack.TopChar() != std::string_view{&kOpenParen, 1}) return false;
      stack.Pop();
    }
  }
  if (stack.count() != 0) return false;
  for (const char ch : text) {
    if (!Contains(kFunctionCharSet, ch)) return false;
  }
  return true;
}

bool ParseFunctionText(std::string_view text, FunctionKind& kind, StoredReal& a, StoredReal& b,
                       StoredReal& c) {
  const Text s(text);
  const FunctionName* found = nullptr;
  std::size_t n = Text::npos;
  for (const FunctionName& candidate : kFunctionNames) {
    n = s.find(candidate.name);
    if (n != Text::npos) {
      found = &candidate;
      break;
    }
  }
  if (found == nullptr) return false;
  kind = found->kind;
  const std::size_t m = n + found->name.size();

  const std::size_t x = s.find(kVariable);
  if (x == Text::npos || x < n) return false;

  if (!ValidateFunctionText(s)) return false;

  const std::string_view view(s);
  a = ParseFactor(view.substr(0, n));
  b = ParseFactor(view.substr(m, x - m));

  const std::string_view c_text = view.substr(x + 1);
  c = ParseNumber(c_text);
  if (c.value() == kUnreadableNumber) c = StoredReal{};

  if (c.value() != ExtendedReal{}) {
    if (!Contains(c_text, kPlus) && !Contains(c_text, kMinus)) return false;
    if (!Contains(c_text, kCloseParen)) return false;
  }
  return true;
}

}  // namespace vellumar
