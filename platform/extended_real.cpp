// The extended real's operations in integers: exact results rounded once, as the x87 rounds.
#include "platform/extended_real.h"

#include <utility>

#include "platform/wide_integer.h"

namespace vellumar::soft_extended {

namespace {

using extended_format::kExponentBias;
using extended_format::kExponentMask;
using extended_format::kLeadingBit;
using extended_format::kQuietBit;
using extended_format::kSignBit;

// The x87's answer to an invalid operation (0/0, inf - inf, an operand it does not support).
constexpr ExtendedBits kDefaultNaN{kLeadingBit | kQuietBit, kSignBit | kExponentMask};

using wide::Wide;

Wide MultiplyWide(std::uint64_t a, std::uint64_t b) {
  return wide::Multiply(a, b);
}

std::uint64_t DivideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                         std::uint64_t& remainder) {
  return wide::Divide(high, low, divisor, remainder);
}

enum class Kind { kZero, kFinite, kInfinity, kNaN, kUnsupported };

// A value as ±significand * 2^(exponent - 63) with the significand's bit 63 set (denormals
// normalised), or what else it is.
struct Unpacked {
  Kind kind;
  bool negative;
  int exponent;
  std::uint64_t significand;
};

Unpacked Unpack(ExtendedBits bits) {
  const bool negative = (bits.sign_exponent & kSignBit) != 0;
  const int biased = bits.sign_exponent & kExponentMask;
  const std::uint64_t significand = bits.significand;
  if (biased == kExponentMask) {
    if ((significand & kLeadingBit) == 0) return {Kind::kUnsupported, negative, 0, 0};
    return {(significand << 1) == 0 ? Kind::kInfinity : Kind::kNaN, negative, 0, significand};
  }
  if (biased == 0) {
    if (significand == 0) return {Kind::kZero, negative, 0, 0};
    const int shift = std::countl_zero(significand);
    return {Kind::kFinite, negative, 1 - kExponentBias - shift, significand << shift};
  }
  // The 387 and later take a significand without its leading bit (an unnormal) as invalid.
  if ((significand & kLeadingBit) == 0) return {Kind::kUnsupported, negative, 0, 0};
  return {Kind::kFinite, negative, biased - kExponentBias, significand};
}

constexpr ExtendedBits Zero(bool negative) {
  return {0, static_cast<std::uint16_t>(negative ? kSignBit : 0)};
}

constexpr ExtendedBits Infinity(bool negative) {
  return {kLeadingBit, static_cast<std::uint16_t>((negative ? kSignBit : 0) | kExponentMask)};
}

// Bits shifted out to the right, kept as a sticky 1 in the lowest place.
constexpr std::uint64_t Sticky(bool any) {
  return any ? 1u : 0u;
}

// (high + low / 2^64) * 2^(exponent - 63), high's bit 63 set, rounded once to the format:
// nearest, ties to even, at the denormal's place where the exponent is below the normal range,
// infinity above it. `low` holds the round bit at its top and anything further as sticky.
ExtendedBits RoundPack(bool negative, int exponent, std::uint64_t high, std::uint64_t low) {
  const std::uint16_t sign = negative ? kSignBit : 0;
  int biased = exponent + kExponentBias;
  if (biased <= 0) {
    const int shift = 1 - biased;
    if (shift >= 128) {
      low = Sticky((high | low) != 0);
      high = 0;
    } else if (shift >= 64) {
      const int rest = shift - 64;
      const std::uint64_t lost = rest == 0 ? 0 : high & ((std::uint64_t{1} << rest) - 1);
      low = (rest == 0 ? high : high >> rest) | Sticky(lost != 0 || low != 0);
      high = 0;
    } else {
      const std::uint64_t lost = low & ((std::uint64_t{1} << shift) - 1);
      low = (high << (64 - shift)) | (low >> shift) | Sticky(lost != 0);
      high >>= shift;
    }
    biased = 0;
  }
  const bool round_bit = (low >> 63) != 0;
  const bool sticky = (low << 1) != 0;
  if (round_bit && (sticky || (high & 1u) != 0)) {
    ++high;
    if (high == 0) {  // carried out of bit 63
      high = kLeadingBit;
      ++biased;
    } else if (biased == 0 && (high & kLeadingBit) != 0) {
      biased = 1;  // a denormal rounded up to the smallest normal
    }
  }
  if (biased >= kExponentMask) return Infinity(negative);
  return {high, static_cast<std::uint16_t>(sign | biased)};
}

ExtendedBits Pack(const Unpacked& value) {
  return RoundPack(value.negative, value.exponent, value.significand, 0);
}

constexpr ExtendedBits Quieted(ExtendedBits nan) {
  return {nan.significand | kQuietBit, nan.sign_exponent};
}

// The x87's choice of a NaN result when an operand is one: a quiet NaN operand before a
// signalling one, else the larger significand, quietened.
ExtendedBits PropagateNaN(ExtendedBits a, ExtendedBits b) {
  const bool a_nan = IsNaN(a);
  const bool b_nan = IsNaN(b);
  if (a_nan && b_nan) {
    const bool a_quiet = (a.significand & kQuietBit) != 0;
    const bool b_quiet = (b.significand & kQuietBit) != 0;
    if (a_quiet != b_quiet) return a_quiet ? a : b;
    return Quieted(b.significand > a.significand ? b : a);
  }
  return Quieted(a_nan ? a : b);
}

// What an operation gives when an operand is a NaN or one the x87 does not take; false when
// both are ordinary values.
bool SpecialOperand(const Unpacked& ua, const Unpacked& ub, ExtendedBits a, ExtendedBits b,
                    ExtendedBits& result) {
  if (ua.kind == Kind::kUnsupported || ub.kind == Kind::kUnsupported) {
    result = kDefaultNaN;
    return true;
  }
  if (ua.kind == Kind::kNaN || ub.kind == Kind::kNaN) {
    result = PropagateNaN(a, b);
    return true;
  }
  return false;
}

ExtendedBits AddUnpacked(Unpacked ua, Unpacked ub) {
  if (ua.kind == Kind::kInfinity) {
    if (ub.kind == Kind::kInfinity && ub.negative != ua.negative) return kDefaultNaN;
    return Infinity(ua.negative);
  }
  if (ub.kind == Kind::kInfinity) return Infinity(ub.negative);
  if (ua.kind == Kind::kZero && ub.kind == Kind::kZero) {
    // Round to nearest: the sum of zeros is -0 only when both are.
    return Zero(ua.negative && ub.negative);
  }
  if (ub.kind == Kind::kZero) return Pack(ua);
  if (ua.kind == Kind::kZero) return Pack(ub);

  if (ua.exponent < ub.exponent ||
      (ua.exponent == ub.exponent && ua.significand < ub.significand)) {
    std::swap(ua, ub);
  }
  // The smaller one aligned under the larger in 128 bits, what falls below kept as sticky.
  const int distance = ua.exponent - ub.exponent;
  std::uint64_t b_high = 0;
  std::uint64_t b_low = 0;
  if (distance == 0) {
    b_high = ub.significand;
  } else if (distance < 64) {
    b_high = ub.significand >> distance;
    b_low = ub.significand << (64 - distance);
  } else if (distance < 128) {
    const int rest = distance - 64;
    const std::uint64_t lost = rest == 0 ? 0 : ub.significand & ((std::uint64_t{1} << rest) - 1);
    b_low = (rest == 0 ? ub.significand : ub.significand >> rest) | Sticky(lost != 0);
  } else {
    b_low = 1;
  }

  int exponent = ua.exponent;
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  if (ua.negative == ub.negative) {
    high = ua.significand + b_high;
    low = b_low;
    if (high < ua.significand) {  // carried out: one place to the right
      low = (high << 63) | (low >> 1) | (low & 1u);
      high = (high >> 1) | kLeadingBit;
      ++exponent;
    }
  } else {
    low = 0 - b_low;
    high = ua.significand - b_high - (b_low != 0 ? 1u : 0u);
    if (high == 0 && low == 0) return Zero(false);
    if (high == 0) {
      high = low;
      low = 0;
      exponent -= 64;
    }
    const int shift = std::countl_zero(high);
    if (shift != 0) {
      high = (high << shift) | (low >> (64 - shift));
      low <<= shift;
      exponent -= shift;
    }
  }
  return RoundPack(ua.negative, exponent, high, low);
}

}  // namespace

ExtendedBits Add(ExtendedBits a, ExtendedBits b) {
  const Unpacked ua = Unpack(a);
  const Unpacked ub = Unpack(b);
  ExtendedBits result;
  if (SpecialOperand(ua, ub, a, b, result)) return result;
  return AddUnpacked(ua, ub);
}

ExtendedBits Subtract(ExtendedBits a, ExtendedBits b) {
  const Unpacked ua = Unpack(a);
  Unpacked ub = Unpack(b);
  ExtendedBits result;
  // A NaN operand comes out with its own sign: the negation is of the value, after this.
  if (SpecialOperand(ua, ub, a, b, result)) return result;
  ub.negative = !ub.negative;
  return AddUnpacked(ua, ub);
}

ExtendedBits Multiply(ExtendedBits a, ExtendedBits b) {
  const Unpacked ua = Unpack(a);
  const Unpacked ub = Unpack(b);
  ExtendedBits result;
  if (SpecialOperand(ua, ub, a, b, result)) return result;
  const bool negative = ua.negative != ub.negative;
  if (ua.kind == Kind::kInfinity || ub.kind == Kind::kInfinity) {
    if (ua.kind == Kind::kZero || ub.kind == Kind::kZero) return kDefaultNaN;
    return Infinity(negative);
  }
  if (ua.kind == Kind::kZero || ub.kind == Kind::kZero) return Zero(negative);

  Wide product = MultiplyWide(ua.significand, ub.significand);
  int exponent = ua.exponent + ub.exponent;
  if ((product.high & kLeadingBit) != 0) {
    ++exponent;
  } else {
    product.high = (product.high << 1) | (product.low >> 63);
    product.low <<= 1;
  }
  return RoundPack(negative, exponent, product.high, product.low);
}

ExtendedBits Divide(ExtendedBits a, ExtendedBits b) {
  const Unpacked ua = Unpack(a);
  const Unpacked ub = Unpack(b);
  ExtendedBits result;
  if (SpecialOperand(ua, ub, a, b, result)) return result;
  const bool negative = ua.negative != ub.negative;
  if (ua.kind == Kind::kInfinity) {
    return ub.kind == Kind::kInfinity ? kDefaultNaN : Infinity(negative);
  }
  if (ub.kind == Kind::kInfinity) return Zero(negative);
  if (ub.kind == Kind::kZero) {
    return ua.kind == Kind::kZero ? kDefaultNaN : Infinity(negative);  // x / 0 is infinite
  }
  if (ua.kind == Kind::kZero) return Zero(negative);

  // 128 bits of the quotient of the significands, the remainder as sticky.
  std::uint64_t remainder = 0;
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  int exponent = ua.exponent - ub.exponent;
  if (ua.significand >= ub.significand) {
    // The quotient lies in [1, 2): its leading 1, then the rest of a / b - 1.
    const std::uint64_t first =
        DivideWide(ua.significand - ub.significand, 0, ub.significand, remainder);
    const std::uint64_t second = DivideWide(remainder, 0, ub.significand, remainder);
    high = kLeadingBit | (first >> 1);
    low = (first << 63) | (second >> 1) | Sticky((second & 1u) != 0 || remainder != 0);
  } else {
    high = DivideWide(ua.significand, 0, ub.significand, remainder);
    const std::uint64_t second = DivideWide(remainder, 0, ub.significand, remainder);
    low = second | Sticky(remainder != 0);
    --exponent;
  }
  return RoundPack(negative, exponent, high, low);
}

int Compare(ExtendedBits a, ExtendedBits b) {
  const Unpacked ua = Unpack(a);
  const Unpacked ub = Unpack(b);
  const auto unordered = [](const Unpacked& u) {
    return u.kind == Kind::kNaN || u.kind == Kind::kUnsupported;
  };
  if (unordered(ua) || unordered(ub)) return kUnordered;
  const auto sign_of = [](const Unpacked& u) {
    if (u.kind == Kind::kZero) return 0;
    return u.negative ? -1 : 1;
  };
  const int a_sign = sign_of(ua);
  const int b_sign = sign_of(ub);
  if (a_sign != b_sign) return a_sign < b_sign ? -1 : 1;
  if (a_sign == 0) return 0;
  // Same sign: order the magnitudes, infinity above every finite value.
  const auto magnitude_order = [&]() {
    if (ua.kind == Kind::kInfinity || ub.kind == Kind::kInfinity) {
      if (ua.kind == ub.kind) return 0;
      return ua.kind == Kind::kInfinity ? 1 : -1;
    }
    if (ua.exponent != ub.exponent) return ua.exponent < ub.exponent ? -1 : 1;
    if (ua.significand != ub.significand) return ua.significand < ub.significand ? -1 : 1;
    return 0;
  }();
  return a_sign < 0 ? -magnitude_order : magnitude_order;
}

}  // namespace vellumar::soft_extended
