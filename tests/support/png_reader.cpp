// Reading PNG files back, knowing nothing of the writer: chunks, an inflater for all three kinds
// of deflate block, and palette images of any bit depth, plain or interlaced.
#include "support/png_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>

namespace vellumar::test_support {

namespace {

// Far beyond any picture a test reads; keeps a broken header from asking for gigabytes.
constexpr std::uint32_t kMostPixelsPerSide = 1 << 16;
// Kept apart from the array, whose sizeof is 9 with the terminating zero.
constexpr std::size_t kSignatureSize = 8;
constexpr char kSignature[] = "\x89PNG\r\n\x1A\n";

// The caller makes sure that four bytes are there. The cast keeps bytes above 0x7F from
// sign-extending over the higher bits. Bytes 0, 0, 1, 2 give 258.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k) value = value << 8 | static_cast<std::uint8_t>(bytes[at + k]);
  return value;
}

// The deflate format's bits, least significant first; reading past the end is an error.
class BitReader {
 public:
  // Only a reference is kept, so the data must outlive the reader.
  explicit BitReader(const std::string& data) : data_(data) {}
  // The first bit read becomes bit 0 of the value: 1, 1, 0 gives 3. A count of 0 succeeds with the
  // value 0, which the length and distance codes without extra bits rely on.
  bool Take(int count, std::uint32_t& value) {
    value = 0;
    for (int k = 0; k < count; ++k, ++bit_) {
      if (bit_ / 8 >= data_.size()) return false;
      value |=
          static_cast<std::uint32_t>((static_cast<std::uint8_t>(data_[bit_ / 8]) >> (bit_ % 8)) & 1)
          << k;
    }
    return true;
  }
  // Rounds up: bit 3 moves to 8, while a position already on a byte, such as 16, stays.
  void SkipToByte() { bit_ = (bit_ + 7) / 8 * 8; }
  [[nodiscard]] std::size_t byte() const { return bit_ / 8; }
  // Checks no bounds; InflateStored compares the length with the data first.
  void SkipBytes(std::size_t count) { bit_ += 8 * count; }

 private:
  const std::string& data_;
  std::size_t bit_ = 0;
};

constexpr int kMostCodeBits = 15;

// A canonical Huffman code by its lengths: how many codes of each length, and the symbols in
// code order.
struct HuffmanCode {
  // count[0] holds the symbols without a code. Acceptable needs it, and Decode starts at length 1
  // and passes it by.
  std::array<int, kMostCodeBits + 1> count{};
  std::vector<int> symbols;
  // Whether every code space is used: false where the lengths leave codes unused.
  bool complete = false;
};

// nullopt for lengths that ask for more codes than there are.
std::optional<HuffmanCode> BuildCode(const std::vector<int>& lengths) {
  HuffmanCode code;
  // Lengths must lie in 0 to 15, or this writes outside the array. The callers' lengths come from
  // three-bit fields, symbols below 16 or fixed spans.
  for (int length : lengths) ++code.count[length];
  // The codes still free at each length, doubling with every added bit. Lengths 1, 2, 2 go 1, 1, 0
  // and are complete; lengths 1, 1, 1 give 2 - 3 = -1 and are refused.
  int left = 1;
  for (int length = 1; length <= kMostCodeBits; ++length) {
    left = 2 * left - code.count[length];
    if (left < 0) return std::nullopt;
  }
  code.complete = left == 0;
  // Where the symbols of each length begin. The array has one entry more than `count` because the
  // loop below writes to length + 1, up to 16.
  std::array<int, kMostCodeBits + 2> offset{};
  for (int length = 1; length <= kMostCodeBits; ++length)
    offset[length + 1] = offset[length] + code.count[length];
  code.symbols.assign(lengths.size(), 0);
  // Going through the symbols in rising order keeps those of equal length in symbol order, as a
  // canonical code demands. Lengths {2, 1, 2} give the symbols 1, 0, 2, with codes 0, 10 and 11.
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    if (lengths[s] != 0) code.symbols[offset[lengths[s]]++] = static_cast<int>(s);
  }
  return code;
}

// Unused code space is allowed only where no code is longer than one bit: a single code of one
// bit, or none at all (a block of literals alone needs no distance code).
bool Acceptable(const HuffmanCode& code) {
  return code.complete || code.count[0] + code.count[1] == static_cast<int>(code.symbols.size());
}

// The next symbol, or -1 for a code the lengths leave unused or the end of the data.
int Decode(BitReader& bits, const HuffmanCode& code) {
  // `value` is the code read so far, `first` the lowest code of the current length, and `index`
  // the number of symbols with shorter codes. For lengths {2, 1, 2} and bits 1, 1: value 1 is no
  // one-bit code, so index becomes 1 and first 2; then value 3 picks symbols[1 + 3 - 2], which is
  // 2.
  int value = 0;
  int first = 0;
  int index = 0;
  for (int length = 1; length <= kMostCodeBits; ++length) {
    std::uint32_t bit = 0;
    // One bit at a time, because Huffman codes arrive highest bit first, while Take builds its
    // numbers from the lowest.
    if (!bits.Take(1, bit)) return -1;
    value |= static_cast<int>(bit);
    const int count = code.count[length];
    if (value - first < count) return code.symbols[index + value - first];
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return -1;
}

// Read side by side with the table of extra bits, by symbol - 257. Symbol 266 is entry 9: base 13
// and one extra bit, so a length of 13 or 14.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Likewise for distances: code 4 has base 5 and one extra bit, so 5 or 6.
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// One block's symbols up to its end-of-block code, appended to `out`.
bool InflateCodes(BitReader& bits, const HuffmanCode& literals, const HuffmanCode& distances,
                  std::string& out, std::size_t most) {
  for (;;) {
    const int symbol = Decode(bits, literals);
    if (symbol < 0) return false;
    if (symbol < 256) {
      if (out.size() >= most) return false;
      out.push_back(static_cast<char>(symbol));
      continue;
    }
    if (symbol == 256) return true;
    const std::size_t length_code = static_cast<std::size_t>(symbol - 257);
    // The fixed code also has codes for symbols 286 and 287, which stand for no length and end
    // here.
    if (length_code >= kLengthBase.size()) return false;
    std::uint32_t extra = 0;
    if (!bits.Take(kLengthExtra[length_code], extra)) return false;
    const std::size_t length = static_cast<std::size_t>(kLengthBase[length_code]) + extra;
    // The order is fixed by the format: the length's extra bits, then the distance code, then the
    // distance's extra bits.
    const int distance_code = Decode(bits, distances);
    if (distance_code < 0 || static_cast<std::size_t>(distance_code) >= kDistanceBase.size())
      return false;
    if (!bits.Take(kDistanceExtra[distance_code], extra)) return false;
    const std::size_t distance = static_cast<std::size_t>(kDistanceBase[distance_code]) + extra;
    // A copy may not reach back before the start of the output, nor take it past `most`.
    if (distance > out.size() || length > most - std::min(most, out.size())) return false;
    // Byte by byte, because the source may overlap what is being written: distance 1 with length 5
    // repeats the last byte five times.
    for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
  }
}

// `data` must be the string that `bits` reads, since the bytes are copied straight from it at the
// reader's position.
bool InflateStored(BitReader& bits, const std::string& data, std::string& out, std::size_t most) {
  bits.SkipToByte();
  const std::size_t at = bits.byte();
  if (data.size() < at + 4) return false;
  const auto byte = [&data](std::size_t k) { return static_cast<std::uint8_t>(data[k]); };
  const std::size_t length = byte(at) | byte(at + 1) << 8;
  const std::size_t complement = byte(at + 2) | byte(at + 3) << 8;
  // The length is followed by its complement: 5 is stored as 05 00 FA FF. The size check above
  // keeps the subtraction from wrapping.
  if ((length ^ 0xFFFF) != complement || data.size() - at - 4 < length) return false;
  if (length > most - out.size()) return false;
  out.append(data, at + 4, length);
  // The append went round the reader, so it has to be moved past the header and the bytes.
  bits.SkipBytes(4 + length);
  return true;
}

std::optional<HuffmanCode> FixedCode(int symbols, const std::vector<std::pair<int, int>>& spans) {
  std::vector<int> lengths;
  // Each span is an end and a length, and the ends must rise, since a lower one would cut the
  // list. {144, 8}, {256, 9} gives symbols 0 to 143 eight bits and 144 to 255 nine.
  for (const auto& [end, length] : spans) lengths.resize(end, length);
  lengths.resize(symbols, 0);
  return BuildCode(lengths);
}

bool InflateFixed(BitReader& bits, std::string& out, std::size_t most) {
  static const HuffmanCode literals = *FixedCode(288, {{144, 8}, {256, 9}, {280, 7}, {288, 8}});
  // 30 codes of five bits leave two of the 32 unused, so this code is incomplete. It isn't put to
  // Acceptable, and Decode answers the two unused ones with -1.
  static const HuffmanCode distances = *FixedCode(30, {{30, 5}});
  return InflateCodes(bits, literals, distances, out, most);
}

bool InflateDynamic(BitReader& bits, std::string& out, std::size_t most) {
  std::uint32_t literal_count = 0;
  std::uint32_t distance_count = 0;
  std::uint32_t length_count = 0;
  if (!bits.Take(5, literal_count) || !bits.Take(5, distance_count) || !bits.Take(4, length_count))
    return false;
  // The fields hold the counts less their smallest values. Five bits reach 31, so 257 + 31 = 288
  // literals could be asked for, more than the 286 allowed.
  literal_count += 257;
  distance_count += 1;
  length_count += 4;
  if (literal_count > 286 || distance_count > 30) return false;
  static constexpr std::array<int, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                 11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::vector<int> code_lengths(19, 0);
  // Lengths left out at the end of the order stay 0. The count is at most 15 + 4 = 19, so the
  // order is never overrun.
  for (std::uint32_t i = 0; i < length_count; ++i) {
    std::uint32_t length = 0;
    if (!bits.Take(3, length)) return false;
    code_lengths[kOrder[i]] = static_cast<int>(length);
  }
  const auto length_code = BuildCode(code_lengths);
  // Stricter than Acceptable: the code for the lengths may leave nothing unused.
  if (!length_code || !length_code->complete) return false;

  std::vector<int> lengths;
  // Literal and distance lengths form one run, and a repeat may cross from one to the other, so
  // they are split only afterwards.
  while (lengths.size() < literal_count + distance_count) {
    const int symbol = Decode(bits, *length_code);
    if (symbol < 0) return false;
    if (symbol < 16) {
      lengths.push_back(symbol);
      continue;
    }
    int repeated = 0;
    std::uint32_t times = 0;
    if (symbol == 16) {
      // Symbol 16 repeats the length before it 3 to 6 times, so it can't come first. Symbols 17
      // and 18 stand for runs of 3 to 10 and 11 to 138 zeros.
      if (lengths.empty() || !bits.Take(2, times)) return false;
      repeated = lengths.back();
      times += 3;
    } else if (symbol == 17) {
      if (!bits.Take(3, times)) return false;
      times += 3;
    } else {
      if (!bits.Take(7, times)) return false;
      times += 11;
    }
    // A repeat may not overshoot, so the loop ends with exactly the two counts together, as the
    // split below requires.
    if (lengths.size() + times > literal_count + distance_count) return false;
    lengths.insert(lengths.end(), times, repeated);
  }
  if (lengths[256] == 0) return false;  // no end of block
  const auto literals =
      BuildCode(std::vector<int>(lengths.begin(), lengths.begin() + literal_count));
  const auto distances =
      BuildCode(std::vector<int>(lengths.begin() + literal_count, lengths.end()));
  if (!literals || !distances || !Acceptable(*literals) || !Acceptable(*distances)) return false;
  return InflateCodes(bits, *literals, *distances, out, most);
}

// The passes of Adam7 interlacing: where each starts and how far it steps, across and down.
struct Pass {
  std::uint32_t x0, y0, dx, dy;
};
constexpr std::array<Pass, 7> kAdam7 = {{{0, 0, 8, 8},
                                         {4, 0, 8, 8},
                                         {0, 4, 4, 8},
                                         {2, 0, 4, 4},
                                         {0, 2, 2, 4},
                                         {1, 0, 2, 2},
                                         {0, 1, 1, 2}}};
// Lets a plain image go through the same loops as an interlaced one, as a single pass.
constexpr Pass kWhole = {0, 0, 1, 1};

std::uint32_t PassSize(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
  // Rounds up, and the test keeps the unsigned subtraction from wrapping. Width 5 from 4 in steps
  // of 8 gives one column; width 4 gives none.
  return size > start ? (size - start + step - 1) / step : 0;
}

std::size_t RowBytes(std::uint32_t width, int depth) {
  // Rows are padded to whole bytes: 10 pixels of one bit take 2.
  return (std::size_t{width} * depth + 7) / 8;
}

int Paeth(int a, int b, int c) {
  // Picks the neighbour nearest to a + b - c, with ties going to a, then b. For 10, 20, 10 the
  // estimate is 20, so b is returned. The writer makes the same choice, so the order of ties can't
  // change.
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the filter of one row in place, the row above being `above` (zeros for the first).
// A palette pixel is at most a byte, so the byte to the left is the one filters look at.
bool Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, std::size_t size) {
  // From left to right, because `left` must be the byte already restored, not the filtered one.
  for (std::size_t i = 0; i < size; ++i) {
    const int left = i > 0 ? row[i - 1] : 0;
    const int up = above[i];
    const int corner = i > 0 ? above[i - 1] : 0;
    int predicted = 0;
    switch (filter) {
      case 0:
        predicted = 0;
        break;
      case 1:
        predicted = left;
        break;
      case 2:
        predicted = up;
        break;
      case 3:
        predicted = (left + up) / 2;
        break;
      case 4:
        predicted = Paeth(left, up, corner);
        break;
      default:
        return false;
    }
    // The sum wraps at 256, as the filters define it: 200 + 100 becomes 44.
    row[i] = static_cast<std::uint8_t>(row[i] + predicted);
  }
  return true;
}

}  // namespace

std::uint32_t Crc32Of(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    // 0u - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the polynomial
    // is mixed in only for a set bit.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32Of(const std::string& bytes) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char c : bytes) {
    // Reducing at every byte keeps both sums below 65521, so each fits its half of the result. No
    // bytes at all give 1.
    a = (a + static_cast<std::uint8_t>(c)) % kModulus;
    b = (b + a) % kModulus;
  }
  return b << 16 | a;
}

std::optional<std::string> InflateDeflateData(const std::string& data, std::size_t most) {
  BitReader bits(data);
  std::string out;
  // `last` is read at the top of the round, so the final block is still inflated before the loop
  // ends. Block type 3 matches no branch and leaves `read` false.
  for (std::uint32_t last = 0; last == 0;) {
    std::uint32_t type = 0;
    if (!bits.Take(1, last) || !bits.Take(2, type)) return std::nullopt;
    bool read = false;
    if (type == 0) {
      read = InflateStored(bits, data, out, most);
    } else if (type == 1) {
      read = InflateFixed(bits, out, most);
    } else if (type == 2) {
      read = InflateDynamic(bits, out, most);
    }
    if (!read) return std::nullopt;
  }
  bits.SkipToByte();
  // Anything left after the byte in which the final block ends is refused.
  if (bits.byte() != data.size()) return std::nullopt;
  return out;
}

std::optional<std::string> InflateZlibStream(const std::string& stream, std::size_t most) {
  if (stream.size() < 6) return std::nullopt;
  // The two header bytes read as one number must divide by 31: 0x78 0x9C is 30876, or 31 * 996.
  const auto cmf = static_cast<std::uint8_t>(stream[0]);
  const auto flags = static_cast<std::uint8_t>(stream[1]);
  // Deflate with a window of at most 32 K, no preset dictionary, the check bits right.
  if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (flags & 0x20) != 0 || (cmf << 8 | flags) % 31 != 0)
    return std::nullopt;
  // Leaves out the two header bytes and the four of the checksum, which covers the inflated bytes
  // and not the compressed ones.
  auto out = InflateDeflateData(stream.substr(2, stream.size() - 6), most);
  if (!out || Adler32Of(*out) != BigEndian(stream, stream.size() - 4)) return std::nullopt;
  return out;
}

// Reports a broken file as a test failure, and walks to the end of the data without asking which
// chunks come or in what order.
std::optional<PngChunks> ReadPngChunks(const std::string& png) {
  if (png.compare(0, kSignatureSize, kSignature) != 0) {
    ADD_FAILURE() << "no PNG signature";
    return std::nullopt;
  }
  PngChunks chunks;
  for (std::size_t at = kSignatureSize; at < png.size();) {
    // 12 is the length, the type and the CRC. It is tested first, so that the length can be read
    // and the second subtraction can't wrap.
    if (png.size() - at < 12 || png.size() - at - 12 < BigEndian(png, at)) {
      ADD_FAILURE() << "chunk " << chunks.types.size() << " runs past the end";
      return std::nullopt;
    }
    const std::uint32_t size = BigEndian(png, at);
    const std::string type = png.substr(at + 4, 4);
    // The CRC covers the type and the body but not the length field, hence size + 4 from at + 4.
    if (Crc32Of(png.substr(at + 4, size + 4)) != BigEndian(png, at + 8 + size)) {
      ADD_FAILURE() << "bad CRC in chunk " << chunks.types.size() << " (" << type << ")";
      return std::nullopt;
    }
    chunks.types.push_back(type);
    // One zlib stream may be cut over several IDAT chunks, so the bodies are joined and their
    // sizes kept separately.
    if (type == "IDAT") {
      chunks.data_sizes.push_back(size);
      chunks.image_data.append(png, at + 8, size);
    }
    at += 12 + size;
  }
  return chunks;
}

std::optional<IndexedPng> DecodeIndexedPng(const std::string& png) {
  // The chunks quietly: a file that is no PNG is an answer here, not a failure.
  if (png.size() < kSignatureSize || png.compare(0, kSignatureSize, kSignature) != 0)
    return std::nullopt;
  std::string header;
  std::string palette;
  std::string image_data;
  bool ended = false;
  // Stops at IEND, so bytes after it are not looked at.
  for (std::size_t at = kSignatureSize; at < png.size() && !ended;) {
    if (png.size() - at < 12 || png.size() - at - 12 < BigEndian(png, at)) return std::nullopt;
    const std::uint32_t size = BigEndian(png, at);
    const std::string type = png.substr(at + 4, 4);
    const std::string body = png.substr(at + 8, size);
    if (Crc32Of(type + body) != BigEndian(png, at + 8 + size)) return std::nullopt;
    // Holds until a header has been read, which makes IHDR the required first chunk.
    if (header.empty() && type != "IHDR") return std::nullopt;
    if (type == "IHDR") header = body;
    if (type == "PLTE") palette = body;
    if (type == "IDAT") image_data += body;
    ended = type == "IEND";
    at += 12 + size;
  }
  // The 13 bytes also make the fixed offsets into the header below valid.
  if (!ended || header.size() != 13) return std::nullopt;
  IndexedPng image;
  image.width = BigEndian(header, 0);
  image.height = BigEndian(header, 4);
  const int depth = static_cast<std::uint8_t>(header[8]);
  const int colour_type = static_cast<std::uint8_t>(header[9]);
  const int interlace = static_cast<std::uint8_t>(header[12]);
  if (colour_type != 3 || (depth != 1 && depth != 2 && depth != 4 && depth != 8) ||
      header[10] != 0 || header[11] != 0 || interlace > 1 || image.width == 0 ||
      image.height == 0 || image.width > kMostPixelsPerSide || image.height > kMostPixelsPerSide ||
      palette.empty() || palette.size() % 3 != 0 || palette.size() > 3 * 256)
    return std::nullopt;
  for (std::size_t i = 0; i < palette.size(); i += 3) {
    image.palette.push_back({static_cast<std::uint8_t>(palette[i]),
                             static_cast<std::uint8_t>(palette[i + 1]),
                             static_cast<std::uint8_t>(palette[i + 2])});
  }

  std::vector<Pass> passes;
  if (interlace == 1) {
    passes.assign(kAdam7.begin(), kAdam7.end());
  } else {
    passes.push_back(kWhole);
  }
  // The exact size of the filtered rows, each with one byte for its filter: 10 by 4 pixels at four
  // bits give 4 * (1 + 5) = 24. It serves both as the inflater's limit and as the size demanded of
  // it.
  std::size_t expected = 0;
  for (const Pass& pass : passes) {
    const std::uint32_t w = PassSize(image.width, pass.x0, pass.dx);
    const std::uint32_t h = PassSize(image.height, pass.y0, pass.dy);
    if (w != 0) expected += h * (1 + RowBytes(w, depth));
  }
  const auto raw = InflateZlibStream(image_data, expected);
  if (!raw || raw->size() != expected) return std::nullopt;

  image.indices.assign(std::size_t{image.width} * image.height, 0);
  std::size_t at = 0;
  for (const Pass& pass : passes) {
    const std::uint32_t w = PassSize(image.width, pass.x0, pass.dx);
    const std::uint32_t h = PassSize(image.height, pass.y0, pass.dy);
    // A pass without columns has no filter bytes either. This must agree with the sum above, or
    // `at` would slip against the data.
    if (w == 0) continue;
    const std::size_t row_bytes = RowBytes(w, depth);
    // Fresh zeros for each pass, since the filters don't look back into the pass before.
    std::vector<std::uint8_t> above(row_bytes, 0);
    std::vector<std::uint8_t> row(row_bytes);
    for (std::uint32_t y = 0; y < h; ++y) {
      const auto filter = static_cast<std::uint8_t>((*raw)[at]);
      for (std::size_t i = 0; i < row_bytes; ++i)
        row[i] = static_cast<std::uint8_t>((*raw)[at + 1 + i]);
      at += 1 + row_bytes;
      if (!Unfilter(filter, row.data(), above.data(), row_bytes)) return std::nullopt;
      // The pixels, the leftmost in the highest bits of its byte.
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::size_t bit = std::size_t{x} * depth;
        // For two-bit pixels, x = 5 starts at bit 10: byte 1, two bits in, so the shift is 8 - 2 -
        // 2 = 4.
        const int shift = 8 - depth - static_cast<int>(bit % 8);
        const auto index = static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1 << depth) - 1));
        // Spreads the pass over the whole picture: in the pass {1, 0, 2, 2}, x = 3 and y = 1 land
        // in column 7 of row 2.
        image.indices[std::size_t{pass.y0 + y * pass.dy} * image.width + pass.x0 + x * pass.dx] =
            index;
      }
      // Kept after Unfilter has worked in place, because the next row's filter refers to restored
      // bytes.
      above = row;
    }
  }
  return image;
}

// A file that can't be opened and one that can't be decoded both give nullopt, with no test
// failure added.
std::optional<IndexedPng> ReadIndexedPng(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return DecodeIndexedPng(
      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

std::optional<Screen> ReadScreenPng(const std::filesystem::path& path) {
  const auto image = ReadIndexedPng(path);
  // The size must match exactly, since each row below is read as kScreenWidth indices. The indices
  // go to the screen as they are, without a look at the palette.
  if (!image || image->width != kScreenWidth || image->height != kScreenHeight) return std::nullopt;
  Screen screen;
  for (std::int32_t y = 0; y < kScreenHeight; ++y) {
    screen.WriteSpan(0, y, image->indices.data() + static_cast<std::size_t>(y) * kScreenWidth,
                     kScreenWidth);
  }
  return screen;
}

}  // namespace vellumar::test_support
