#include "display/shortest_text.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

// Decimals tried before the general conversion takes over: a float's 24
// bits of mantissa times 10^12 still fit in 64 bits.
constexpr int kMaxDecimals = 12;

// "00" to "99", for two digits at a time.
struct DIGIT_PAIRS {
  char p[200];
  constexpr DIGIT_PAIRS() : p() {
    for (int i = 0; i < 100; ++i) {
      p[2 * i] = static_cast<char>('0' + i / 10);
      p[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DIGIT_PAIRS kPairs;

// Writes `c` with `k` of its digits after the point ("0.0125", "40").
size_t put_fixed(bool negative, uint64_t c, int k, char* d) {
  char digits[24];
  char* r = digits + sizeof digits;
  for (; c >= 100; c /= 100) {
    r -= 2;
    std::memcpy(r, kPairs.p + 2 * (c % 100), 2);
  }
  if (c >= 10) {
    r -= 2;
    std::memcpy(r, kPairs.p + 2 * c, 2);
  } else {
    *--r = static_cast<char>('0' + c);
  }
  const char* const end = digits + sizeof digits;
  const int n = static_cast<int>(end - r);
  char* s = d;
  if (negative) *s++ = '-';
  if (n <= k) {
    *s++ = '0';
    *s++ = '.';
    std::memset(s, '0', static_cast<size_t>(k - n));
    s += k - n;
  } else {
    std::memcpy(s, r, static_cast<size_t>(n - k));
    s += n - k;
    r += n - k;
    if (k) *s++ = '.';
  }
  std::memcpy(s, r, static_cast<size_t>(end - r));
  return static_cast<size_t>(s + (end - r) - d);
}

// The plain text of float `v` found with exact integer arithmetic, for the
// values of everyday reports (0.6, 40, 99999.5); false leaves it to
// std::to_chars (integers beyond the mantissa, more than kMaxDecimals
// decimals, and every case where a candidate lies exactly halfway, whose
// reading depends on round-to-even). A double's digits are left to
// std::to_chars: most of ours are derived values with all 17 of them,
// where trying each number of decimals costs more than it saves.
//
// `v` is m / 2^s. With k decimals the candidates are the integers c and
// c + 1 around v * 10^k; one reads back as `v` when it lies strictly
// within half the gap to the neighbouring floats. The fewest decimals give
// the fewest characters, and of two candidates the nearer is taken, as
// std::to_chars does.
bool exact_plain(float v, char* d, size_t* len) {
  const uint32_t b = std::bit_cast<uint32_t>(v);
  const bool negative = (b >> 31) != 0;
  const int biased = static_cast<int>((b >> 23) & 0xFF);
  const uint32_t fraction = b & 0x7FFFFF;
  if (biased == 0) {
    if (fraction) return false;
    *len = negative ? 2 : 1;
    std::memcpy(d, negative ? "-0" : "0", *len);
    return true;
  }
  const int s = 127 + 23 - biased;
  if (s < 0 || s > 60) return false;
  const uint64_t m = fraction | (1u << 23);
  const uint64_t one = uint64_t(1) << s;
  // At the bottom of a binade the next float below is half as far.
  const uint64_t below_scale = fraction == 0 ? 4 : 2;
  uint64_t x = m, ten = 1;
  for (int k = 0; k <= kMaxDecimals; ++k, x *= 10, ten *= 10) {
    const uint64_t c = x >> s;
    const uint64_t below = x & (one - 1);
    if (below == 0) {
      *len = put_fixed(negative, c, k, d);
      return true;
    }
    const uint64_t above = one - below;
    const uint64_t low = below * below_scale, high = above * 2;
    if (low == ten || high == ten) return false;
    const bool low_reads = low < ten, high_reads = high < ten;
    if (!low_reads && !high_reads) continue;
    if (low_reads && high_reads && below == above) return false;
    const bool up = high_reads && (!low_reads || above < below);
    *len = put_fixed(negative, c + (up ? 1 : 0), k, d);
    return true;
  }
  return false;
}

template <class T>
bool plain(T v) {
  const T mag = v < 0 ? -v : v;
  return mag == 0 || (mag >= static_cast<T>(1e-6) && mag < static_cast<T>(1e15));
}

template <class T>
size_t general_text(T v, char* d) {
  const auto r = plain(v) ? std::to_chars(d, d + kShortestTextSize, v, std::chars_format::fixed)
                          : std::to_chars(d, d + kShortestTextSize, v);
  return static_cast<size_t>(r.ptr - d);
}

}  // namespace

size_t shortest_text(float v, char* d) {
  size_t len;
  if (plain(v) && exact_plain(v, d, &len)) return len;
  return general_text(v, d);
}

size_t shortest_text(double v, char* d) { return general_text(v, d); }
