// The screenshot's own deflate encoder: every screen inflates back exactly through the tests' own
// inflater and PNG reader, which tests/shell/png_reader_test.cpp holds to zlib and libpng.
#include "shell/screen_deflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "shell/screen_deflate_internal.h"
#include "shell/screen_png.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"
#include "support/ui_test_support.h"

namespace vellumar {
namespace {

constexpr int kRowBytes = kScreenWidth / 2;
constexpr std::size_t kImageBytes = kPngRowStride * kScreenHeight;

// Sets the two pixels of byte `x` of row `y`, the left one in the high half.
void SetByte(Screen& screen, int x, int y, std::uint8_t value) {
  screen.Plot(2 * x, y, static_cast<Colour>(value >> 4));
  screen.Plot(2 * x + 1, y, static_cast<Colour>(value & 15));
}

using ByteRule = std::function<std::uint8_t(int x, int y)>;

Screen PaintBytes(const ByteRule& rule) {
  Screen screen;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kRowBytes; ++x) SetByte(screen, x, y, rule(x, y));
  }
  return screen;
}

// The image data as the format defines it, made the plain way: per row a filter byte of 0,
// then the pixels two a byte.
std::string ExpectedImageData(const Screen& screen) {
  std::string data;
  for (int y = 0; y < kScreenHeight; ++y) {
    data.push_back('\0');
    for (int x = 0; x < kRowBytes; ++x) {
      data.push_back(static_cast<char>(screen.At(2 * x, y) << 4 | screen.At(2 * x + 1, y)));
    }
  }
  return data;
}

std::optional<std::string> Inflate(const std::string& stream) {
  return test_support::InflateZlibStream(stream, kImageBytes);
}

// The stream's last four bytes, big-endian: the Adler-32 it claims for the data.
std::uint32_t Trailer(const std::string& stream) {
  std::uint32_t value = 0;
  for (std::size_t k = stream.size() - 4; k < stream.size(); ++k) {
    value = value << 8 | static_cast<std::uint8_t>(stream[k]);
  }
  return value;
}

// The code lengths of the three codes a dynamic block's header gives.
struct BlockCodes {
  std::vector<int> code_lengths;  // of the code-length code, by symbol
  std::vector<int> literals;
  std::vector<int> distances;
};

// The codes of the stream's first block, if it has dynamic ones.
std::optional<BlockCodes> FirstBlockCodes(const std::string& stream) {
  std::size_t bit = 16;  // past the zlib header
  const auto take = [&stream, &bit](int count) {
    int value = 0;
    for (int k = 0; k < count; ++k, ++bit) {
      value |= ((static_cast<std::uint8_t>(stream[bit / 8]) >> (bit % 8)) & 1) << k;
    }
    return value;
  };
  take(1);
  if (take(2) != 2) return std::nullopt;
  const int literals = take(5) + 257;
  const int distances = take(5) + 1;
  const int code_lengths = take(4) + 4;
  static constexpr int kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                     11, 4,  12, 3, 13, 2, 14, 1, 15};
  BlockCodes codes;
  std::vector<int>& cl = codes.code_lengths;
  cl.assign(19, 0);
  for (int i = 0; i < code_lengths; ++i) cl[kOrder[i]] = take(3);
  // Decodes the code-length code one bit at a time, canonically.
  std::vector<int> first_code(9, 0);
  std::vector<int> count(9, 0);
  for (int length : cl) ++count[length];
  count[0] = 0;
  for (int length = 1, code = 0; length <= 8; ++length) {
    code = (code + count[length - 1]) << 1;
    first_code[length] = code;
  }
  const auto symbol = [&]() -> int {
    int code = 0;
    for (int length = 1; length <= 7; ++length) {
      code = code << 1 | take(1);
      int index = code - first_code[length];
      if (index >= 0 && index < count[length]) {
        for (int s = 0; s < 19; ++s) {
          if (cl[s] == length && index-- == 0) return s;
        }
      }
    }
    return -1;
  };
  std::vector<int> lengths;
  while (static_cast<int>(lengths.size()) < literals + distances) {
    const int s = symbol();
    if (s < 0) return std::nullopt;
    if (s < 16) {
      lengths.push_back(s);
    } else if (s == 16) {
      if (lengths.empty()) return std::nullopt;
      lengths.insert(lengths.end(), 3 + take(2), lengths.back());
    } else {
      lengths.insert(lengths.end(), s == 17 ? 3 + take(3) : 11 + take(7), 0);
    }
  }
  if (static_cast<int>(lengths.size()) != literals + distances) return std::nullopt;
  codes.literals.assign(lengths.begin(), lengths.begin() + literals);
  codes.distances.assign(lengths.begin() + literals, lengths.end());
  return codes;
}

// Kraft's sum in units of 2^-limit: a complete prefix code sums to exactly 2^limit.
template <typename Length>
std::uint64_t KraftSum(const std::vector<Length>& lengths, int limit) {
  std::uint64_t sum = 0;
  for (const Length length : lengths) {
    if (length != 0) sum += std::uint64_t{1} << (limit - length);
  }
  return sum;
}

// The depth of the deepest plain Huffman code for the counts, with ties broken towards the
// shallower tree: a code at least this deep is what the encoder would send without a limit.
int PlainHuffmanDepth(const std::vector<std::uint32_t>& counts) {
  using Node = std::pair<std::uint64_t, int>;  // weight, height
  std::priority_queue<Node, std::vector<Node>, std::greater<>> nodes;
  for (const std::uint32_t count : counts) nodes.emplace(count, 0);
  while (nodes.size() > 1) {
    const Node a = nodes.top();
    nodes.pop();
    const Node b = nodes.top();
    nodes.pop();
    nodes.emplace(a.first + b.first, std::max(a.second, b.second) + 1);
  }
  return nodes.top().second;
}

// A screen whose literal counts are the Fibonacci numbers 1, 1, 2, 3, 5 ... 2584, and 3832 for
// the commonest: a plain Huffman code for such counts is a chain, deeper than 15 bits. Every
// count is a symbol of its own: the first 1 is the end of the block, the second the run of 38
// bytes left over at the end of the black run below, 34 the filter bytes of the 33 rows of
// literals and the first byte of the black, the others bytes spread over those rows, none equal
// to the byte before it or above it, so that every one stays a literal. The black after them is
// 556 matches of 258 bytes.
std::vector<std::uint32_t> FibonacciLiteralCounts() {
  std::vector<std::uint32_t> fibonacci = {1, 1};
  while (fibonacci.size() < 19) {
    fibonacci.push_back(fibonacci.back() + fibonacci[fibonacci.size() - 2]);
  }
  std::vector<std::uint32_t> counts;
  for (std::size_t i = 2; i < fibonacci.size(); ++i) {
    if (fibonacci[i] != 34) counts.push_back(fibonacci[i]);
  }
  counts.back() = 3832;
  return counts;
}

Screen FibonacciScreen() {
  // The bytes sorted by value, the k-th put at k times a stride, modulo their number: the first
  // stride that leaves no byte beside or below its like.
  std::vector<std::uint8_t> sorted;
  const std::vector<std::uint32_t> counts = FibonacciLiteralCounts();
  for (std::size_t s = 0; s < counts.size(); ++s) sorted.insert(sorted.end(), counts[s], 0x11 + s);
  const std::size_t n = sorted.size();
  EXPECT_EQ(n, 33u * kRowBytes);
  std::vector<std::uint8_t> bytes(kImageBytes, 0);
  for (std::size_t stride = 2; stride < n; ++stride) {
    if (std::gcd(stride, n) != 1) continue;
    for (std::size_t k = 0; k < n; ++k) bytes[k * stride % n] = sorted[k];
    bool apart = true;
    for (std::size_t at = 0; at < n && apart; ++at) {
      apart = (at % kRowBytes == 0 || bytes[at] != bytes[at - 1]) &&
              (at < kRowBytes || bytes[at] != bytes[at - kRowBytes]);
    }
    if (apart) break;
  }
  return PaintBytes(
      [&bytes](int x, int y) { return bytes[static_cast<std::size_t>(y * kRowBytes + x)]; });
}

struct Case {
  std::string name;
  std::function<Screen()> make;
};

std::vector<Case> EncoderCases() {
  std::vector<Case> cases = {
      {"all black", [] { return Screen{}; }},
      {"noise",
       [] { return PaintBytes([](int x, int y) { return test_support::Noise(x, y) & 0xFF; }); }},
      {"every pair of colours, a row each, then repeated rows",
       [] { return PaintBytes([](int x, int y) { return (x + (y < 256 ? y : y / 8)) & 0xFF; }); }},
      {"every pair of colours in each row, rows shifted",
       [] { return PaintBytes([](int x, int y) { return (x * 3 + y * 5) & 0xFF; }); }},
      {"black runs across the row ends",
       [] {
         return PaintBytes(
             [](int x, int y) { return x >= 10 + y % 50 && x < 300 - y % 70 ? 0x3C : 0x00; });
       }},
      {"rows repeating the row above in groups of 1 to 6",
       [] {
         return PaintBytes([](int x, int y) {
           int group = 0;
           for (int start = 0, size = 1; start + size <= y; start += size, size = size % 6 + 1) {
             ++group;
           }
           return (test_support::Noise(x / 7, group) % 5 == 0 ? test_support::Noise(x, group)
                                                              : 0x77) &
                  0xFF;
         });
       }},
      {"rows repeating the row two above, not the one above",
       [] {
         return PaintBytes([](int x, int y) { return (test_support::Noise(x, y % 2) & 0xFF) | 1; });
       }},
      {"one changed pixel at the first and at the last column",
       [] {
         Screen screen = PaintBytes([](int x, int) { return x % 40 == 0 ? 0x0E : 0x00; });
         screen.Plot(0, 100, kWhite);
         screen.Plot(kScreenWidth - 1, 101, kWhite);
         screen.Plot(0, 102, kWhite);
         screen.Plot(kScreenWidth - 1, 102, kWhite);
         screen.Plot(kScreenWidth - 1, kScreenHeight - 1, kWhite);
         return screen;
       }},
      {"the last pixel alone",
       [] {
         Screen screen;
         screen.Plot(kScreenWidth - 1, kScreenHeight - 1, Colour{14});
         return screen;
       }},
      {"the first pixel alone",
       [] {
         Screen screen;
         screen.Plot(0, 0, Colour{14});
         return screen;
       }},
      {"literal counts of the Fibonacci numbers", [] { return FibonacciScreen(); }},
  };
  for (int colour = 1; colour < 16; ++colour) {
    cases.push_back({"all colour " + std::to_string(colour), [colour] {
                       return PaintBytes([colour](int, int) { return colour * 0x11; });
                     }});
  }
  // Runs of exactly these many equal bytes between single other bytes, placed anew in each
  // row so that no row repeats the one above.
  for (int run : {2, 3, 4, 5, 257, 258, 259, 260, 261}) {
    cases.push_back({"runs of " + std::to_string(run) + " bytes", [run] {
                       return PaintBytes([run](int x, int y) {
                         return (x + 7 * y) % (run + 1) == run ? 0x5A : 0xA5;
                       });
                     }});
  }
  return cases;
}

TEST(ScreenDeflate, EveryScreenInflatesBackExactly) {
  test_support::TempDir dir;
  for (const Case& c : EncoderCases()) {
    SCOPED_TRACE(c.name);
    const Screen screen = c.make();
    const std::string png = ScreenPngBytes(screen);
    const auto chunks = test_support::ReadPngChunks(png);
    ASSERT_TRUE(chunks.has_value());
    ASSERT_GE(chunks->types.size(), 4u);
    EXPECT_EQ(chunks->types[0], "IHDR");
    EXPECT_EQ(chunks->types[1], "PLTE");
    EXPECT_EQ(chunks->types.back(), "IEND");
    ASSERT_EQ(chunks->types.size(), chunks->data_sizes.size() + 3);
    for (std::size_t i = 0; i + 1 < chunks->data_sizes.size(); ++i) {
      EXPECT_EQ(chunks->data_sizes[i], 8192u) << "data chunk " << i;
    }
    EXPECT_LE(chunks->data_sizes.back(), 8192u);
    const auto data = Inflate(chunks->image_data);
    ASSERT_TRUE(data.has_value());
    const std::string expected = ExpectedImageData(screen);
    EXPECT_TRUE(*data == expected);
    // The inflater checks the trailer too; this says which way it is wrong.
    EXPECT_EQ(Trailer(chunks->image_data), test_support::Adler32Of(expected));

    const auto path = dir.path() / "screen.png";
    ASSERT_TRUE(WriteScreenPng(screen, path));
    const auto read = test_support::ReadScreenPng(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->pixels() == screen.pixels());
  }
}

// zlib, like the tests' inflater, takes no code that is over-full or, but for a lone distance code,
// incomplete; this looks at the codes themselves, so that a code that merely decodes is not enough.
TEST(ScreenDeflate, EveryBlockCodeIsCompleteAndWithinItsLimit) {
  std::size_t dynamic = 0;
  for (const Case& c : EncoderCases()) {
    SCOPED_TRACE(c.name);
    std::string stream;
    AppendScreenZlibStream(stream, c.make().pixels());
    const auto codes = FirstBlockCodes(stream);
    if (!codes) continue;  // a stored or fixed block brings no code of its own
    ++dynamic;
    EXPECT_LE(*std::max_element(codes->code_lengths.begin(), codes->code_lengths.end()), 7);
    EXPECT_LE(*std::max_element(codes->literals.begin(), codes->literals.end()), 15);
    EXPECT_LE(*std::max_element(codes->distances.begin(), codes->distances.end()), 15);
    EXPECT_EQ(KraftSum(codes->code_lengths, 7), 1u << 7);
    EXPECT_EQ(KraftSum(codes->literals, 15), 1u << 15);
    // Also where a block uses a single distance: a second, unused code completes it.
    EXPECT_EQ(KraftSum(codes->distances, 15), 1u << 15);
  }
  EXPECT_GE(dynamic, EncoderCases().size() / 2);
}

TEST(ScreenDeflate, FlatScreensAreSmallAndNoiseStaysNearItsStoredSize) {
  struct SizeCase {
    const char* name;
    std::function<Screen()> make;
    std::size_t at_most;
  };
  // Stored blocks cost 5 bytes for each 16 K tokens, the stream 6 bytes; a little room over.
  const SizeCase kCases[] = {
      {"all black", [] { return Screen{}; }, 200},
      {"all white", [] { return PaintBytes([](int, int) { return 0xFF; }); }, 800},
      {"one row repeated",
       [] { return PaintBytes([](int x, int) { return test_support::Noise(x, 0) & 0xFF; }); },
       kRowBytes + 800},
      {"noise",
       [] { return PaintBytes([](int x, int y) { return test_support::Noise(x, y) & 0xFF; }); },
       kImageBytes + 5 * (kImageBytes / 16384 + 1) + 6 + 64},
  };
  for (const SizeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string stream;
    AppendScreenZlibStream(stream, c.make().pixels());
    EXPECT_LE(stream.size(), c.at_most);
    EXPECT_TRUE(Inflate(stream).has_value());
  }
}

TEST(ScreenDeflate, CodesDeeperThanFifteenBitsAreLimited) {
  // The screen's symbol counts, as its comment gives them: without the limit, 16 bits or more.
  std::vector<std::uint32_t> symbols = FibonacciLiteralCounts();
  const std::uint32_t lone_counts[] = {1, 1, 34, 556};  // end of block, run of 38, byte 0, 258
  symbols.insert(symbols.end(), std::begin(lone_counts), std::end(lone_counts));
  ASSERT_GT(PlainHuffmanDepth(symbols), 15);

  const Screen screen = FibonacciScreen();
  std::string stream;
  AppendScreenZlibStream(stream, screen.pixels());
  const auto codes = FirstBlockCodes(stream);
  ASSERT_TRUE(codes.has_value());
  const std::vector<int>& lengths = codes->literals;
  EXPECT_EQ(std::count_if(lengths.begin(), lengths.end(), [](int length) { return length != 0; }),
            static_cast<std::ptrdiff_t>(symbols.size()));
  // Limited, and no more than it had to be: the cheapest code of 15 bits uses all 15.
  EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 15);
  EXPECT_EQ(KraftSum(lengths, 15), 1u << 15);
  const auto data = Inflate(stream);
  ASSERT_TRUE(data.has_value());
  EXPECT_TRUE(*data == ExpectedImageData(screen));
}

std::vector<std::uint32_t> Fibonacci(std::size_t n) {
  std::vector<std::uint32_t> f(n);
  for (std::size_t i = 0; i < n; ++i) f[i] = i < 2 ? 1 : f[i - 1] + f[i - 2];
  return f;
}

// The code builder on its own, for the alphabets and limits no screen gives it: other limits,
// codes with a single symbol, alphabets the limit cannot hold.
TEST(ScreenDeflate, HuffmanCodesAreCompleteAndWithinTheirLimit) {
  using screen_deflate_internal::HuffmanCodeLengths;
  struct CodeCase {
    const char* name;
    std::vector<std::uint32_t> frequencies;
    int limit;
    std::vector<std::uint8_t> lengths;  // the lengths wanted, or empty to check the depth only
    int deepest;                        // the longest code wanted
    bool complete = true;
  };
  std::vector<std::uint32_t> spread(286, 0);
  for (std::size_t s = 0; s < spread.size(); s += 3)
    spread[s] = 1000 + static_cast<std::uint32_t>(s);
  const std::vector<CodeCase> kCases = {
      {"Fibonacci, 30 symbols, 15 bits", Fibonacci(30), 15, {}, 15},
      {"Fibonacci, 30 symbols, no limit reached", Fibonacci(30), 31, {}, 29},
      {"Fibonacci, 19 symbols, 7 bits (the code-length code)", Fibonacci(19), 7, {}, 7},
      {"286 equal counts", std::vector<std::uint32_t>(286, 5), 15, {}, 9},
      {"a third of the symbols", spread, 15, {}, 7},
      {"powers of two", {1, 1, 2, 4, 8, 16}, 15, {5, 5, 4, 3, 2, 1}, 5},
      {"the plain code where the limit is not reached", {1, 1, 2, 4}, 15, {3, 3, 2, 1}, 3},
      {"one symbol", {0, 0, 7, 0}, 15, {1, 0, 1, 0}, 1},
      {"one symbol, the first", {7, 0, 0}, 15, {1, 1, 0}, 1},
      {"two symbols", {3, 0, 0, 9}, 15, {1, 0, 0, 1}, 1},
      // Nothing beside it to complete the code with: one bit, and nothing written past the end.
      {"one symbol alone in its alphabet", {5}, 15, {1}, 1, false},
  };
  for (const CodeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto lengths = HuffmanCodeLengths(c.frequencies, c.limit);
    ASSERT_EQ(lengths.size(), c.frequencies.size());
    if (!c.lengths.empty()) {
      EXPECT_EQ(lengths, c.lengths);
    }
    EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), c.deepest);
    EXPECT_EQ(KraftSum(lengths, c.limit) == std::uint64_t{1} << c.limit, c.complete);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      if (c.frequencies[s] != 0) {
        EXPECT_NE(lengths[s], 0) << "symbol " << s;
      }
    }
  }
  // No code for more symbols than the limit allows, nor for more than an alphabet holds.
  EXPECT_TRUE(HuffmanCodeLengths(std::vector<std::uint32_t>(9, 1), 3).empty());
  EXPECT_TRUE(HuffmanCodeLengths(std::vector<std::uint32_t>(287, 1), 15).empty());
  // No symbol used: no code at all.
  EXPECT_EQ(HuffmanCodeLengths({0, 0, 0}, 15), (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(ScreenDeflate, Crc32AgreesWithTheBitwiseDefinition) {
  std::vector<std::string> inputs = {"",
                                     "a",
                                     "123456789",
                                     std::string(7, 'x'),
                                     std::string(8, 'y'),
                                     std::string(9, '\xFF'),
                                     std::string(15, 'x'),
                                     std::string(16, 'y'),
                                     std::string(17, '\xFF')};
  inputs.push_back(std::string(5552, '\xFF'));
  inputs.push_back(std::string(5553, '\xFF'));
  inputs.push_back(std::string(200000, '\xFF'));
  std::string mixed;
  for (int i = 0; i < 70000; ++i) mixed.push_back(static_cast<char>(test_support::Noise(i, 3)));
  inputs.push_back(mixed);
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.size());
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    EXPECT_EQ(Crc32(0, data, input.size()), test_support::Crc32Of(input));
    // Continued over a split at any place, as over the whole.
    for (const std::size_t split : {std::size_t{1}, input.size() / 3, input.size() - 1}) {
      if (split > input.size()) continue;
      EXPECT_EQ(Crc32(Crc32(0, data, split), data + split, input.size() - split),
                Crc32(0, data, input.size()));
    }
  }
  EXPECT_EQ(Crc32(0, reinterpret_cast<const std::uint8_t*>("123456789"), 9), 0xCBF43926u);
}

}  // namespace
}  // namespace vellumar
