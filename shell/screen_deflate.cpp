// A deflate encoder for screens: runs and row repeats found a word at a time, Huffman coded.
#include "shell/screen_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/pixel_words.h"
#include "shell/screen_deflate_internal.h"

namespace vellumar {

namespace {

constexpr std::size_t kRowBytes = kScreenWidth / 2;
constexpr std::size_t kStride = kPngRowStride;
// No filter: the encoder's copies of the row above do what the "up" filter would, and leave the
// bytes as pixels, so a line or a glyph row costs one literal, not the two of its difference from
// the row above and below (measured on the program's screens: 17% smaller than "up").
constexpr std::uint8_t kFilterNone = 0;
// Room after a row's bytes, so that comparisons may load sixteen bytes past any position.
constexpr std::size_t kRowPadding = 16;
// A row of image data at offset 1, after the last byte of the row before it.
using ImageRow = std::array<std::uint8_t, 1 + kStride + kRowPadding>;

constexpr std::uint32_t kAdlerModulus = 65521;
// The most bytes whose sums stay within 32 bits before they are reduced: a row's are taken at once.
constexpr std::size_t kAdlerBlock = 5552;
static_assert(kStride <= kAdlerBlock, "a row's Adler-32 sums fit 32 bits");

constexpr auto kCrcTables = [] {
  std::array<std::array<std::uint32_t, 256>, 8> tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  // Table k: the CRC of a byte followed by k zero bytes, so that eight bytes go at once.
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    }
  }
  return tables;
}();

constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kEndOfBlock = 256;
constexpr std::size_t kLiteralLengthSymbols = 286;
constexpr std::size_t kDistanceSymbols = 30;
constexpr std::size_t kCodeLengthSymbols = 19;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxCodeLengthBits = 7;
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block's header gives the code lengths of the code-length code.
constexpr std::array<std::uint8_t, kCodeLengthSymbols> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct LengthCode {
  std::uint16_t symbol;
  std::uint8_t extra_bits;
  std::uint8_t extra;
};
// For each match length less kMinMatch.
constexpr auto kLengthCodes = [] {
  std::array<LengthCode, kMaxMatch - kMinMatch + 1> codes{};
  for (std::size_t length = kMinMatch; length <= kMaxMatch; ++length) {
    std::size_t code = kLengthBase.size() - 1;
    while (kLengthBase[code] > length) --code;
    codes[length - kMinMatch] = {static_cast<std::uint16_t>(257 + code), kLengthExtra[code],
                                 static_cast<std::uint8_t>(length - kLengthBase[code])};
  }
  return codes;
}();

struct DistanceCode {
  std::uint8_t symbol;
  std::uint8_t extra_bits;
  std::uint16_t extra;
};
constexpr DistanceCode CodeOfDistance(std::size_t distance) {
  std::size_t code = kDistanceBase.size() - 1;
  while (kDistanceBase[code] > distance) --code;
  return {static_cast<std::uint8_t>(code), kDistanceExtra[code],
          static_cast<std::uint16_t>(distance - kDistanceBase[code])};
}
// Only two distances are ever used: the byte before (a run), and the same byte of the row above.
constexpr std::array<DistanceCode, 2> kDistanceCodes = {CodeOfDistance(1), CodeOfDistance(kStride)};

// A token: a literal byte (below 256), or a match: kFirstMatch, plus 256 for a copy of the row
// above, plus the length less kMinMatch.
using Token = std::uint16_t;
constexpr Token kFirstMatch = 256;
constexpr std::size_t kTokenKinds = 3 * 256;
constexpr int kRun = 0;
constexpr int kUp = 1;

// The code lengths, none over `limit`, of the cheapest prefix code for n >= 2 weights in
// ascending order, by package-merge: a symbol's length is the number of levels at which it is
// among the cheapest items, where the items of a level are the symbols and the pairs of items
// of the level below. It is exact (the cheapest code of that depth, always complete), where
// flattening a too-deep Huffman tree would only guess; it runs only for the rare deep codes.
void PackageMergeLengths(const std::uint64_t* weights, std::size_t n, int limit,
                         std::uint8_t* lengths) {
  struct Item {
    std::uint64_t weight;
    std::int32_t leaf;  // the symbol's place in `weights`, or -1 for a pair
    std::int32_t left;
    std::int32_t right;
  };
  std::vector<Item> items;
  std::vector<std::int32_t> leaves(n);
  for (std::size_t i = 0; i < n; ++i) {
    items.push_back({weights[i], static_cast<std::int32_t>(i), -1, -1});
    leaves[i] = static_cast<std::int32_t>(i);
  }
  const auto lighter = [&items](std::int32_t a, std::int32_t b) {
    return items[static_cast<std::size_t>(a)].weight < items[static_cast<std::size_t>(b)].weight;
  };
  std::vector<std::int32_t> level = leaves;
  for (int depth = 1; depth < limit; ++depth) {
    std::vector<std::int32_t> pairs;
    for (std::size_t i = 0; i + 1 < level.size(); i += 2) {
      items.push_back({items[static_cast<std::size_t>(level[i])].weight +
                           items[static_cast<std::size_t>(level[i + 1])].weight,
                       -1, level[i], level[i + 1]});
      pairs.push_back(static_cast<std::int32_t>(items.size() - 1));
    }
    std::vector<std::int32_t> merged;
    std::merge(leaves.begin(), leaves.end(), pairs.begin(), pairs.end(), std::back_inserter(merged),
               lighter);
    level = std::move(merged);
  }
  std::fill(lengths, lengths + n, 0);
  std::vector<std::int32_t> open(level.begin(),
                                 level.begin() + static_cast<std::ptrdiff_t>(2 * n - 2));
  while (!open.empty()) {
    const Item& item = items[static_cast<std::size_t>(open.back())];
    open.pop_back();
    if (item.leaf >= 0) {
      ++lengths[item.leaf];
    } else {
      open.push_back(item.left);
      open.push_back(item.right);
    }
  }
}

// Fills lengths[0..n) with the code lengths of a Huffman code for the frequencies, none longer
// than `limit` (2^limit at least the number of symbols used). The plain Huffman code nearly
// always fits; where it is too deep, package-merge makes the best code that fits.
void BuildCodeLengths(const std::uint32_t* frequencies, std::size_t n, int limit,
                      std::uint8_t* lengths) {
  std::fill(lengths, lengths + n, 0);
  std::array<std::uint16_t, kLiteralLengthSymbols> symbols{};
  std::size_t used = 0;
  for (std::size_t s = 0; s < n; ++s) {
    if (frequencies[s] != 0) symbols[used++] = static_cast<std::uint16_t>(s);
  }
  if (used == 0) return;
  if (used == 1) {
    // A code of one symbol would be incomplete; a second, unused one of one bit completes it,
    // where the alphabet has a second symbol.
    lengths[symbols[0]] = 1;
    if (n > 1) lengths[symbols[0] == 0 ? 1 : 0] = 1;
    return;
  }
  // Nodes 0..used-1 are the leaves in ascending weight, then the inner nodes as they are made.
  std::array<std::uint64_t, 2 * kLiteralLengthSymbols> node_weight{};
  std::array<std::uint16_t, 2 * kLiteralLengthSymbols> parent{};
  std::array<std::uint8_t, 2 * kLiteralLengthSymbols> depth{};
  std::array<std::uint16_t, kLiteralLengthSymbols> order{};
  {
    // Sorted as one number each: the weight above, the place in `symbols` below.
    std::array<std::uint64_t, kLiteralLengthSymbols> keys{};
    for (std::size_t i = 0; i < used; ++i)
      keys[i] = std::uint64_t{frequencies[symbols[i]]} << 16 | i;
    std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(used));
    for (std::size_t i = 0; i < used; ++i) {
      order[i] = static_cast<std::uint16_t>(keys[i] & 0xFFFF);
      node_weight[i] = keys[i] >> 16;
    }
    // Two queues: leaves in order, and inner nodes, which are made in ascending weight.
    std::size_t next_leaf = 0;
    std::size_t next_inner = used;
    const std::size_t root = 2 * used - 2;
    for (std::size_t made = used; made <= root; ++made) {
      std::array<std::size_t, 2> picked{};
      for (std::size_t& pick : picked) {
        if (next_leaf < used &&
            (next_inner >= made || node_weight[next_leaf] <= node_weight[next_inner])) {
          pick = next_leaf++;
        } else {
          pick = next_inner++;
        }
      }
      node_weight[made] = node_weight[picked[0]] + node_weight[picked[1]];
      parent[picked[0]] = parent[picked[1]] = static_cast<std::uint16_t>(made);
    }
    depth[root] = 0;
    int deepest = 0;
    for (std::size_t node = root; node-- > 0;) {
      depth[node] = static_cast<std::uint8_t>(depth[parent[node]] + 1);
      deepest = std::max<int>(deepest, depth[node]);
    }
    if (deepest > limit) PackageMergeLengths(node_weight.data(), used, limit, depth.data());
    for (std::size_t i = 0; i < used; ++i) lengths[symbols[order[i]]] = depth[i];
  }
}

constexpr auto kReversedBytes = [] {
  std::array<std::uint8_t, 256> reversed{};
  for (std::size_t n = 0; n < 256; ++n) {
    for (int b = 0; b < 8; ++b) reversed[n] |= static_cast<std::uint8_t>(((n >> b) & 1) << (7 - b));
  }
  return reversed;
}();

// The canonical codes of the lengths, bit-reversed, since deflate sends codes from the top bit
// into a stream filled from the low bit.
void BuildCodes(const std::uint8_t* lengths, std::size_t n, std::uint16_t* codes) {
  std::array<std::uint16_t, kMaxCodeBits + 2> count{};
  for (std::size_t s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  std::array<std::uint16_t, kMaxCodeBits + 2> next{};
  std::uint32_t code = 0;
  for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = static_cast<std::uint16_t>(code);
  }
  for (std::size_t s = 0; s < n; ++s) {
    const int bits = lengths[s];
    if (bits == 0) {
      codes[s] = 0;
      continue;
    }
    const std::uint32_t value = next[bits]++;
    const std::uint32_t reversed =
        std::uint32_t{kReversedBytes[value & 0xFF]} << 8 | kReversedBytes[value >> 8];
    codes[s] = static_cast<std::uint16_t>(reversed >> (16 - bits));
  }
}

struct HuffmanCode {
  std::array<std::uint8_t, 288> lengths{};
  std::array<std::uint16_t, 288> codes{};
};

constexpr auto kFixedLiteralLengths = [] {
  std::array<std::uint8_t, 288> lengths{};
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  }
  return lengths;
}();

// Bits into a string, low bit first, four bytes at a time into room made beforehand.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out), used_(out.size()) {}

  // Makes room for `bytes` more bytes, and the few bits held.
  void Reserve(std::size_t bytes) {
    if (out_.size() < used_ + bytes + 8) out_.resize(used_ + bytes + 8);
  }
  // Where the bits go on, held apart from the string while many are put: written through a
  // char pointer, the string's own fields would be read back after every store.
  struct Cursor {
    char* at;
    std::uint64_t pending;
    int filled;

    // At most 32 bits, with room reserved for them; four bytes go out whenever as many are
    // held.
    void Put(std::uint64_t bits, int count) {
      pending |= bits << filled;
      filled += count;
      if (filled >= 32) {
        const char bytes[4] = {static_cast<char>(pending), static_cast<char>(pending >> 8),
                               static_cast<char>(pending >> 16), static_cast<char>(pending >> 24)};
        std::memcpy(at, bytes, 4);
        at += 4;
        pending >>= 32;
        filled -= 32;
      }
    }
  };
  [[nodiscard]] Cursor Begin() { return {out_.data() + used_, pending_, filled_}; }
  void End(const Cursor& cursor) {
    used_ = static_cast<std::size_t>(cursor.at - out_.data());
    pending_ = cursor.pending;
    filled_ = cursor.filled;
  }
  void Put(std::uint64_t bits, int count) {
    Cursor cursor = Begin();
    cursor.Put(bits, count);
    End(cursor);
  }
  // Pads with zero bits to the next byte and sends what is held.
  void AlignToByte() {
    for (; filled_ > 0; filled_ -= 8) {
      out_[used_++] = static_cast<char>(pending_);
      pending_ >>= 8;
    }
    filled_ = 0;
    pending_ = 0;
  }
  // Bytes as they are, after AlignToByte, with room reserved for them.
  void PutBytes(const std::uint8_t* data, std::size_t size) {
    std::memcpy(out_.data() + used_, data, size);
    used_ += size;
  }
  // Ends with the bits held padded to a byte, and the string cut to what was written.
  void Finish() {
    AlignToByte();
    out_.resize(used_);
  }
  [[nodiscard]] int BitsHeld() const { return filled_; }

 private:
  std::string& out_;
  std::size_t used_;
  std::uint64_t pending_ = 0;
  int filled_ = 0;
};

// For each byte of a row, one bit: whether it equals the byte before it (so a run may go on
// over it), or the byte above it (so a copy of the row above may). Bits past the row are 0.
// One word more than the row needs, so that eight bytes of bits can be read from any byte.
using RowMask = std::array<std::uint64_t, (kStride + 63) / 64 + 1>;

// The masks of a row against the byte before each (row[-1] is the last byte of the row before)
// and against `above`, sixteen bytes a compare; the row and `above` may be read up to
// kRowPadding bytes past their end. `sse2` chooses the vector compare or its portable twin.
void CompareRow(const std::uint8_t* row, const std::uint8_t* above, bool sse2, RowMask& runs,
                RowMask& ups) {
#if !defined(__SSE2__)
  (void)sse2;
#endif
  runs.fill(0);
  ups.fill(0);
  // Four groups of sixteen bytes make a word, gathered in registers before it is stored.
  for (std::size_t word = 0; word * 64 < kStride; ++word) {
    std::uint64_t run_word = 0;
    std::uint64_t up_word = 0;
    for (std::size_t group = 0; group < 4 && word * 64 + group * 16 < kStride; ++group) {
      const std::size_t i = word * 64 + group * 16;
      std::uint64_t run_bits = 0;
      std::uint64_t up_bits = 0;
#if defined(__SSE2__)
      if (sse2) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - 1));
        const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
        run_bits = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, before)));
        up_bits = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, up)));
      } else
#endif
      {
        for (std::size_t k = 0; k < 16; ++k) {
          run_bits |= std::uint64_t{row[i + k] == row[i + k - 1]} << k;
          up_bits |= std::uint64_t{row[i + k] == above[i + k]} << k;
        }
      }
      run_word |= run_bits << (16 * group);
      up_word |= up_bits << (16 * group);
    }
    runs[word] = run_word;
    ups[word] = up_word;
  }
  constexpr std::uint64_t kLastWord = (std::uint64_t{1} << (kStride % 64)) - 1;
  static_assert(kStride % 64 != 0, "the last word holds the row's end");
  runs[kStride / 64] &= kLastWord;
  ups[kStride / 64] &= kLastWord;
}

// How many bits from `at` on are set. Fifty-six bits at a time from the byte that holds bit
// `at`, so that a match not much longer than that ends in the first step, wherever it starts.
std::size_t OnesFrom(const RowMask& mask, std::size_t at) {
  std::size_t count = 0;
  for (;;) {
    std::uint64_t bits;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&bits, reinterpret_cast<const char*>(mask.data()) + at / 8, 8);
      bits >>= at % 8;
    } else {
      const std::size_t word = at / 64;
      const int shift = static_cast<int>(at % 64);
      bits = mask[word] >> shift;
      if (shift != 0) bits |= mask[word + 1] << (64 - shift);
    }
    const int ones = std::countr_one(bits);
    if (ones < 56) return count + static_cast<std::size_t>(ones);
    count += 56;
    at += 56;
  }
}

// Packs a row two pixels a byte, the left one in the high half; `sse2` chooses the vector way
// or its portable twin.
void PackRow(const Colour* line, bool sse2, std::uint8_t* row) {
#if defined(__SSE2__)
  if (sse2) {
    // Sixteen bytes at a time: each 16-bit lane holds a left pixel in its low byte and the right
    // one in its high byte, and becomes one byte.
    static_assert(kRowBytes % 16 == 0, "a row is whole groups of sixteen bytes");
    const __m128i nibble = _mm_set1_epi16(0x000F);
    const auto pack_lanes = [&nibble](__m128i pairs) {
      return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(pairs, nibble), 4),
                          _mm_and_si128(_mm_srli_epi16(pairs, 8), nibble));
    };
    for (std::size_t x = 0; x < kRowBytes; x += 16) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 2 * x));
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 2 * x + 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                       _mm_packus_epi16(pack_lanes(first), pack_lanes(second)));
    }
    return;
  }
#else
  (void)sse2;
#endif
  for (std::size_t x = 0; x < kRowBytes; ++x) {
    row[x] = static_cast<std::uint8_t>(((line[2 * x] & 0x0F) << 4) | (line[2 * x + 1] & 0x0F));
  }
}

// The sums an Adler-32 needs of some bytes: their sum, and the sum of each byte times the number
// of bytes from it to the end. At most kAdlerBlock bytes, so that both fit in 32 bits.
struct ByteSums {
  std::uint32_t sum = 0;
  std::uint32_t weighted = 0;
};

// `sse2` chooses the vector way for whole groups of sixteen bytes, or the portable one for all.
ByteSums SumsOf(const std::uint8_t* data, std::size_t n, bool sse2) {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the byte sums from SAD, the sums weighted by place from
  // multiply-adds, and for the running sum, the byte sum before each group.
  if (sse2 && n >= 16) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights_low = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weights_high = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i sums = zero;
    __m128i sums_before = zero;
    __m128i weighted = zero;
    const std::size_t groups = n / 16;
    for (std::size_t g = 0; g < groups; ++g, data += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
      sums_before = _mm_add_epi32(sums_before, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(x, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), weights_low));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), weights_high));
    }
    std::array<std::uint32_t, 4> s{};
    std::array<std::uint32_t, 4> sb{};
    std::array<std::uint32_t, 4> w{};
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s.data()), sums);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sb.data()), sums_before);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w.data()), weighted);
    a = std::uint64_t{s[0]} + s[2];
    b = 16 * (std::uint64_t{sb[0]} + sb[2]) + std::uint64_t{w[0]} + w[1] + w[2] + w[3];
    n -= groups * 16;
  }
#else
  (void)sse2;
#endif
  for (; n > 0; --n, ++data) {
    a += *data;
    b += a;
  }
  return {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
}

// The Adler-32 continued over `size` bytes with the given sums.
std::uint32_t AdlerAfter(std::uint32_t adler, std::size_t size, ByteSums sums) {
  const std::uint64_t a = adler & 0xFFFF;
  const std::uint64_t b = adler >> 16;
  return static_cast<std::uint32_t>(((b + size * a + sums.weighted) % kAdlerModulus) << 16 |
                                    (a + sums.sum) % kAdlerModulus);
}

// Row y of the image data made afresh.
void MakeImageRow(const Screen::Pixels& pixels, std::size_t y, bool sse2, std::uint8_t* row) {
  row[0] = kFilterNone;
  PackRow(pixels.data() + y * kScreenWidth, sse2, row + 1);
}

// Screens are large areas of one colour, rows that repeat the row above, and a few lines and
// glyphs in 16 colours, so nearly every byte is in a run of one byte (distance 1) or a copy of
// the row above (distance one row); longer searches find little more here and cost a hash of
// every byte. So each changed row is compared once, sixteen bytes a compare, with itself one
// byte on and with the row above, into two bit masks; at each position the encoder reads the
// two match lengths off the masks, takes the longer, and carries a match that reaches the end
// of a row on into the next. A row that repeats the row above is not compared at all: it only
// lengthens the match it continues, in a few operations.
class ScreenDeflater {
 public:
  ScreenDeflater(std::string& out, const Screen::Pixels& pixels, bool sse2)
      : bits_(out), pixels_(pixels), sse2_(sse2) {}

  // Takes the next row; `above` is the row before it (unused for the first row), and
  // `repeats_above` says the two are the same.
  void AddRow(const std::uint8_t* row, const std::uint8_t* above, bool first, bool repeats_above) {
    if (repeats_above) {
      // A copy of the row above goes on over a repeated row, and so does a run that reached the
      // end of a row of one byte (a black one: the filter byte is 0); anything else gives way
      // to a copy of the whole row.
      if (pending_length_ != 0 && (pending_kind_ == kUp || row_is_one_byte_)) {
        pending_length_ += kStride;
        return;
      }
      if (pending_length_ != 0) EndMatch();
      pending_kind_ = kUp;
      pending_length_ = kStride;
      return;
    }
    RowMask runs;
    RowMask ups;
    CompareRow(row, above, sse2_, runs, ups);
    row_is_one_byte_ = OnesFrom(runs, 1) == kStride - 1;
    if (first) {
      runs[0] &= ~std::uint64_t{1};
      ups.fill(0);
    }
    std::size_t at = 0;
    if (pending_length_ != 0) {
      const std::size_t more = OnesFrom(pending_kind_ == kUp ? ups : runs, 0);
      pending_length_ += more;
      at = more;
      if (at == kStride) return;
      EndMatch();
    }
    while (at < kStride) {
      const std::uint64_t bit = std::uint64_t{1} << (at % 64);
      if (((runs[at / 64] | ups[at / 64]) & bit) == 0) {
        AddLiteral(row[at]);
        ++at;
        continue;
      }
      const std::size_t left = kStride - at;
      const std::size_t run = OnesFrom(runs, at);
      const std::size_t up = OnesFrom(ups, at);
      // A copy of the row above costs seven extra bits of distance that a run does not: a run
      // one byte later that covers as much wins over it, after this byte as a literal.
      if (up > run && up >= kMinMatch && at + 1 < kStride) {
        const std::size_t later = OnesFrom(runs, at + 1);
        if (later >= kMinMatch && later + 1 >= up) {
          AddLiteral(row[at]);
          ++at;
          continue;
        }
      }
      // Equal lengths to the row's end: the row above is the likelier to go on.
      const bool take_up = up > run || (up == run && up == left);
      const std::size_t length = take_up ? up : run;
      if (length < kMinMatch) {
        AddLiteral(row[at]);
        ++at;
        continue;
      }
      pending_kind_ = take_up ? kUp : kRun;
      pending_length_ = length;
      at += length;
      if (at < kStride) EndMatch();
    }
  }

  // Ends the stream: the last block, then the bits held padded to a byte.
  void Finish() {
    if (pending_length_ != 0) EndMatch();
    FlushBlock(true);
    bits_.Finish();
  }

 private:
  // A screen is mostly one block: blocks of 1024 tokens measured 2% smaller, each with codes of
  // its own, but every block costs the building of three codes.
  static constexpr std::size_t kBlockTokens = 16384;

  // Sends the pending match as tokens of at most kMaxMatch, none shorter than kMinMatch.
  void EndMatch() {
    std::size_t length = pending_length_;
    pending_length_ = 0;
    const DistanceCode distance = kDistanceCodes[pending_kind_];
    while (length > 0) {
      std::size_t part = length;
      if (part > kMaxMatch) part = length - kMaxMatch < kMinMatch ? length - kMinMatch : kMaxMatch;
      const LengthCode& code = kLengthCodes[part - kMinMatch];
      ++literal_frequencies_[code.symbol];
      ++distance_frequencies_[distance.symbol];
      tokens_[token_count_++] =
          static_cast<Token>(kFirstMatch + 256 * pending_kind_ + (part - kMinMatch));
      tokens_end_ += part;
      length -= part;
      if (token_count_ == kBlockTokens) FlushBlock(false);
    }
  }

  void AddLiteral(std::uint8_t value) {
    ++literal_frequencies_[value];
    tokens_[token_count_++] = value;
    ++tokens_end_;
    if (token_count_ == kBlockTokens) FlushBlock(false);
  }

  // The bits of the tokens under the given codes, extra bits included.
  [[nodiscard]] std::uint64_t DataBits(const std::uint8_t* literal_lengths,
                                       const std::uint8_t* distance_lengths) const {
    std::uint64_t total = 0;
    for (std::size_t s = 0; s < kLiteralLengthSymbols; ++s) {
      const int extra = s > kEndOfBlock ? kLengthExtra[s - 257] : 0;
      total += std::uint64_t{literal_frequencies_[s]} * (literal_lengths[s] + extra);
    }
    for (std::size_t s = 0; s < kDistanceSymbols; ++s) {
      total += std::uint64_t{distance_frequencies_[s]} * (distance_lengths[s] + kDistanceExtra[s]);
    }
    return total;
  }

  // A dynamic block's header: its code lengths, run-length coded.
  struct DynamicHeader {
    std::size_t literal_count = 0;
    std::size_t distance_count = 0;
    std::size_t code_length_count = 0;
    std::array<std::uint8_t, kLiteralLengthSymbols + kDistanceSymbols> items{};  // symbol
    std::array<std::uint8_t, kLiteralLengthSymbols + kDistanceSymbols> extras{};
    std::size_t item_count = 0;
    std::array<std::uint8_t, kCodeLengthSymbols> lengths{};
    std::array<std::uint16_t, kCodeLengthSymbols> codes{};
    std::uint64_t bits = 0;
  };

  static void MakeHeader(const HuffmanCode& literals, const HuffmanCode& distances,
                         DynamicHeader& header) {
    header.literal_count = kLiteralLengthSymbols;
    while (header.literal_count > 257 && literals.lengths[header.literal_count - 1] == 0) {
      --header.literal_count;
    }
    header.distance_count = kDistanceSymbols;
    while (header.distance_count > 1 && distances.lengths[header.distance_count - 1] == 0) {
      --header.distance_count;
    }
    std::array<std::uint8_t, kLiteralLengthSymbols + kDistanceSymbols> all{};
    std::copy_n(literals.lengths.begin(), header.literal_count, all.begin());
    std::copy_n(distances.lengths.begin(), header.distance_count,
                all.begin() + static_cast<std::ptrdiff_t>(header.literal_count));
    const std::size_t total = header.literal_count + header.distance_count;
    std::array<std::uint32_t, kCodeLengthSymbols> frequencies{};
    const auto item = [&header, &frequencies](std::uint8_t symbol, std::uint8_t extra) {
      header.items[header.item_count] = symbol;
      header.extras[header.item_count++] = extra;
      ++frequencies[symbol];
    };
    for (std::size_t i = 0; i < total;) {
      const std::uint8_t value = all[i];
      std::size_t run = 1;
      while (i + run < total && all[i + run] == value) ++run;
      i += run;
      if (value == 0) {
        while (run >= 11) {
          const std::size_t part = std::min<std::size_t>(run, 138);
          item(18, static_cast<std::uint8_t>(part - 11));
          run -= part;
        }
        if (run >= 3) {
          item(17, static_cast<std::uint8_t>(run - 3));
          run = 0;
        }
      } else {
        item(value, 0);
        --run;
        while (run >= 3) {
          const std::size_t part = std::min<std::size_t>(run, 6);
          item(16, static_cast<std::uint8_t>(part - 3));
          run -= part;
        }
      }
      for (; run > 0; --run) item(value, 0);
    }
    BuildCodeLengths(frequencies.data(), kCodeLengthSymbols, kMaxCodeLengthBits,
                     header.lengths.data());
    BuildCodes(header.lengths.data(), kCodeLengthSymbols, header.codes.data());
    header.code_length_count = kCodeLengthSymbols;
    while (header.code_length_count > 4 &&
           header.lengths[kCodeLengthOrder[header.code_length_count - 1]] == 0) {
      --header.code_length_count;
    }
    header.bits = 5 + 5 + 4 + 3 * header.code_length_count;
    for (std::size_t s = 0; s < kCodeLengthSymbols; ++s) {
      const int extra = s == 16 ? 2 : s == 17 ? 3 : s == 18 ? 7 : 0;
      header.bits += std::uint64_t{frequencies[s]} * (header.lengths[s] + extra);
    }
  }

  void FlushBlock(bool last) {
    ++literal_frequencies_[kEndOfBlock];
    HuffmanCode literals;
    HuffmanCode distances;
    BuildCodeLengths(literal_frequencies_.data(), kLiteralLengthSymbols, kMaxCodeBits,
                     literals.lengths.data());
    BuildCodeLengths(distance_frequencies_.data(), kDistanceSymbols, kMaxCodeBits,
                     distances.lengths.data());
    // A block of literals alone still gets two distance codes: some decoders refuse none.
    if (std::all_of(distances.lengths.begin(), distances.lengths.end(),
                    [](std::uint8_t bits) { return bits == 0; })) {
      distances.lengths[0] = distances.lengths[1] = 1;
    }
    DynamicHeader header;
    MakeHeader(literals, distances, header);
    const std::uint64_t dynamic_bits =
        header.bits + DataBits(literals.lengths.data(), distances.lengths.data());
    std::array<std::uint8_t, kDistanceSymbols> fixed_distance_lengths;
    fixed_distance_lengths.fill(5);
    const std::uint64_t fixed_bits =
        DataBits(kFixedLiteralLengths.data(), fixed_distance_lengths.data());
    const std::size_t span = tokens_end_ - block_start_;
    const std::size_t stored_parts = std::max<std::size_t>(1, (span + 65534) / 65535);
    const std::uint64_t stored_bits = 3 + (8 - (bits_.BitsHeld() + 3) % 8) % 8 + 32 * stored_parts +
                                      8 * span + 3 * (stored_parts - 1) + 7 * (stored_parts - 1);
    if (stored_bits < dynamic_bits && stored_bits < fixed_bits) {
      bits_.Reserve(static_cast<std::size_t>(stored_bits / 8) + 8);
      WriteStored(last, span);
    } else if (fixed_bits <= dynamic_bits) {
      bits_.Reserve(static_cast<std::size_t>(fixed_bits / 8) + 8);
      bits_.Put(last ? 1 : 0, 1);
      bits_.Put(1, 2);
      HuffmanCode fixed;
      fixed.lengths = kFixedLiteralLengths;
      BuildCodes(fixed.lengths.data(), fixed.lengths.size(), fixed.codes.data());
      HuffmanCode fixed_distances;
      std::fill_n(fixed_distances.lengths.begin(), kDistanceSymbols, 5);
      BuildCodes(fixed_distances.lengths.data(), kDistanceSymbols, fixed_distances.codes.data());
      WriteTokens(fixed, fixed_distances);
    } else {
      bits_.Reserve(static_cast<std::size_t>(dynamic_bits / 8) + 8);
      bits_.Put(last ? 1 : 0, 1);
      bits_.Put(2, 2);
      bits_.Put(static_cast<std::uint32_t>(header.literal_count - 257), 5);
      bits_.Put(static_cast<std::uint32_t>(header.distance_count - 1), 5);
      bits_.Put(static_cast<std::uint32_t>(header.code_length_count - 4), 4);
      for (std::size_t i = 0; i < header.code_length_count; ++i) {
        bits_.Put(header.lengths[kCodeLengthOrder[i]], 3);
      }
      for (std::size_t i = 0; i < header.item_count; ++i) {
        const std::uint8_t symbol = header.items[i];
        bits_.Put(header.codes[symbol], header.lengths[symbol]);
        if (symbol == 16) bits_.Put(header.extras[i], 2);
        if (symbol == 17) bits_.Put(header.extras[i], 3);
        if (symbol == 18) bits_.Put(header.extras[i], 7);
      }
      BuildCodes(literals.lengths.data(), kLiteralLengthSymbols, literals.codes.data());
      BuildCodes(distances.lengths.data(), kDistanceSymbols, distances.codes.data());
      WriteTokens(literals, distances);
    }
    token_count_ = 0;
    block_start_ = tokens_end_;
    literal_frequencies_.fill(0);
    distance_frequencies_.fill(0);
  }

  // Each token's bits looked up whole, so that the loop has no branch on what the token is: a
  // literal's code, or a match's length code and extra bits, then its distance code and extra
  // bits (none for a literal).
  void WriteTokens(const HuffmanCode& literals, const HuffmanCode& distances) {
    struct TokenBits {
      std::uint32_t first;
      std::uint32_t second;
      std::uint8_t first_count;
      std::uint8_t second_count;
    };
    std::array<TokenBits, kTokenKinds> token_bits;
    for (std::size_t value = 0; value < 256; ++value) {
      token_bits[value] = {literals.codes[value], 0, literals.lengths[value], 0};
    }
    for (int kind : {kRun, kUp}) {
      const DistanceCode& distance = kDistanceCodes[kind];
      const int distance_code_bits = distances.lengths[distance.symbol];
      const auto distance_bits = static_cast<std::uint32_t>(
          distances.codes[distance.symbol] | std::uint32_t{distance.extra} << distance_code_bits);
      const auto distance_count =
          static_cast<std::uint8_t>(distance_code_bits + distance.extra_bits);
      for (std::size_t i = 0; i < kLengthCodes.size(); ++i) {
        const LengthCode& length = kLengthCodes[i];
        const int symbol_bits = literals.lengths[length.symbol];
        token_bits[kFirstMatch + 256 * static_cast<std::size_t>(kind) + i] = {
            literals.codes[length.symbol] | std::uint32_t{length.extra} << symbol_bits,
            distance_bits, static_cast<std::uint8_t>(symbol_bits + length.extra_bits),
            distance_count};
      }
    }
    BitWriter::Cursor cursor = bits_.Begin();
    for (std::size_t i = 0; i < token_count_; ++i) {
      const TokenBits& entry = token_bits[tokens_[i]];
      cursor.Put(entry.first, entry.first_count);
      cursor.Put(entry.second, entry.second_count);
    }
    cursor.Put(literals.codes[kEndOfBlock], literals.lengths[kEndOfBlock]);
    bits_.End(cursor);
  }

  // Noise does not pack: its bytes go out as they are, made again from the screen.
  void WriteStored(bool last, std::size_t span) {
    std::size_t at = block_start_;
    const std::size_t end = block_start_ + span;
    ImageRow row{};
    std::size_t row_made = static_cast<std::size_t>(-1);
    do {
      const std::size_t part = std::min<std::size_t>(end - at, 65535);
      bits_.Put(last && at + part == end ? 1 : 0, 1);
      bits_.Put(0, 2);
      bits_.AlignToByte();
      const std::uint8_t lengths[4] = {
          static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(part >> 8),
          static_cast<std::uint8_t>(~part), static_cast<std::uint8_t>(~part >> 8)};
      bits_.PutBytes(lengths, 4);
      for (std::size_t stop = at + part; at < stop;) {
        const std::size_t y = at / kStride;
        if (y != row_made) {
          MakeImageRow(pixels_, y, sse2_, row.data());
          row_made = y;
        }
        const std::size_t from = at % kStride;
        const std::size_t count = std::min(kStride - from, stop - at);
        bits_.PutBytes(row.data() + from, count);
        at += count;
      }
    } while (at < end);
  }

  BitWriter bits_;
  const Screen::Pixels& pixels_;
  const bool sse2_;              // the vector ways, or their portable twins
  std::size_t tokens_end_ = 0;   // how much of the data the tokens so far cover
  std::size_t block_start_ = 0;  // where the block being gathered starts
  int pending_kind_ = kRun;
  std::size_t pending_length_ = 0;
  bool row_is_one_byte_ = false;  // the last row made holds one byte value throughout
  std::array<std::uint32_t, kLiteralLengthSymbols> literal_frequencies_{};
  std::array<std::uint32_t, kDistanceSymbols> distance_frequencies_{};
  std::size_t token_count_ = 0;
  std::array<Token, kBlockTokens> tokens_;
};

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  const auto& t = kCrcTables;
  std::uint32_t c = ~crc;
  for (; size >= 8; size -= 8, data += 8) {
    const std::uint32_t low = c ^ (std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                   std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24);
    c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
        t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
  }
  for (; size > 0; --size, ++data) c = t[0][(c ^ *data) & 0xFF] ^ (c >> 8);
  return ~c;
}

namespace screen_deflate_internal {

std::vector<std::uint8_t> HuffmanCodeLengths(const std::vector<std::uint32_t>& frequencies,
                                             int limit) {
  std::vector<std::uint8_t> lengths(frequencies.size());
  const auto used = static_cast<std::size_t>(std::count_if(frequencies.begin(), frequencies.end(),
                                                           [](std::uint32_t f) { return f != 0; }));
  // Past these no code of that depth exists.
  if (frequencies.size() > kLiteralLengthSymbols || limit < 1 ||
      (limit < 16 && used > (std::size_t{1} << limit))) {
    return {};
  }
  BuildCodeLengths(frequencies.data(), frequencies.size(), limit, lengths.data());
  return lengths;
}

}  // namespace screen_deflate_internal

void AppendScreenZlibStream(std::string& out, const Screen::Pixels& pixels) {
  // Deflate with a window of 32 KB, fastest level: matches reach one row back only, but the
  // ordinary header keeps the stream like any other.
  out.push_back(0x78);
  out.push_back(0x01);
  std::array<ImageRow, 2> rows{};
  std::size_t current = 0;  // which of `rows` holds the row last made
  ByteSums sums;
  std::uint32_t adler = 1;
  const bool sse2 = VectorPathsInUse().sse2;
  ScreenDeflater deflater(out, pixels, sse2);
  for (std::size_t y = 0; y < kScreenHeight; ++y) {
    const Colour* line = pixels.data() + y * kScreenWidth;
    // Most rows of a screen repeat the row above: such a row is not made again.
    if (y > 0 && std::memcmp(line, line - kScreenWidth, kScreenWidth) == 0) {
      const std::uint8_t* row = rows[current].data() + 1;
      deflater.AddRow(row, row, false, true);
    } else {
      const std::uint8_t* above = rows[current].data() + 1;
      current ^= 1;
      std::uint8_t* row = rows[current].data() + 1;
      row[-1] = above[kStride - 1];
      MakeImageRow(pixels, y, sse2, row);
      sums = SumsOf(row, kStride, sse2);
      deflater.AddRow(row, above, y == 0, false);
    }
    adler = AdlerAfter(adler, kStride, sums);
  }
  deflater.Finish();
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(adler >> shift));
}

}  // namespace vellumar
