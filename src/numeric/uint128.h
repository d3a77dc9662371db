// Unsigned 128-bit integers for the portable extended arithmetic: the compiler's own type
// where it has one, and two 64-bit halves otherwise. Both offer the same few operations, so
// the arithmetic is written once and tested on both.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

namespace numeric {

struct Uint128Halves {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  friend constexpr bool operator==(Uint128Halves, Uint128Halves) = default;

  friend constexpr Uint128Halves operator+(Uint128Halves a, Uint128Halves b) {
    const std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low), low};
  }
  friend constexpr Uint128Halves operator-(Uint128Halves a, Uint128Halves b) {
    return {a.high - b.high - (a.low < b.low), a.low - b.low};
  }
  friend constexpr Uint128Halves operator|(Uint128Halves a, Uint128Halves b) {
    return {a.high | b.high, a.low | b.low};
  }
  // n from 0 to 127.
  friend constexpr Uint128Halves operator<<(Uint128Halves a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {a.low << (n - 64), 0};
    return {(a.high << n) | (a.low >> (64 - n)), a.low << n};
  }
  friend constexpr Uint128Halves operator>>(Uint128Halves a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {0, a.high >> (n - 64)};
    return {a.high >> n, (a.low >> n) | (a.high << (64 - n))};
  }
};

constexpr Uint128Halves MakeUint128(std::type_identity<Uint128Halves>, std::uint64_t high, std::uint64_t low) {
  return {high, low};
}
constexpr std::uint64_t HighHalf(Uint128Halves a) { return a.high; }
constexpr std::uint64_t LowHalf(Uint128Halves a) { return a.low; }

// The full product of two 64-bit values, from four 32-bit products.
constexpr Uint128Halves MultiplyFull(std::type_identity<Uint128Halves>, std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFF, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFF)};
}

#if defined(__SIZEOF_INT128__)
using NativeUint128 = unsigned __int128;

constexpr NativeUint128 MakeUint128(std::type_identity<NativeUint128>, std::uint64_t high, std::uint64_t low) {
  return (NativeUint128{high} << 64) | low;
}
constexpr std::uint64_t HighHalf(NativeUint128 a) { return static_cast<std::uint64_t>(a >> 64); }
constexpr std::uint64_t LowHalf(NativeUint128 a) { return static_cast<std::uint64_t>(a); }
constexpr NativeUint128 MultiplyFull(std::type_identity<NativeUint128>, std::uint64_t a, std::uint64_t b) {
  return NativeUint128{a} * b;
}

using DefaultUint128 = NativeUint128;
#else
using DefaultUint128 = Uint128Halves;
#endif

// The first argument of MakeUint128 and MultiplyFull only chooses the type.
template <class U>
constexpr U FromHalves(std::uint64_t high, std::uint64_t low) {
  return MakeUint128(std::type_identity<U>{}, high, low);
}
template <class U>
constexpr U FullProduct(std::uint64_t a, std::uint64_t b) {
  return MultiplyFull(std::type_identity<U>{}, a, b);
}

}  // namespace numeric
