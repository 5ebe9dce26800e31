#include "display/fastfmt.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Collects output as vsnprintf does: counts everything, stores what fits.
struct SINK {
  char* out;
  size_t room;
  size_t len;

  void put(char c) {
    if (len + 1 < room) out[len] = c;
    ++len;
  }
  // Most pieces are a few bytes long, where a plain loop beats a library
  // call; long ones are copied by the library.
  void put(const char* s, size_t n) {
    if (len + n < room) {
      char* d = out + len;
      if (n > 16) {
        std::memcpy(d, s, n);
      } else {
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
      }
      len += n;
      return;
    }
    for (size_t i = 0; i < n; ++i) put(s[i]);
  }
  void pad(char c, int n) {
    if (n > 0 && len + static_cast<size_t>(n) < room) {
      char* d = out + len;
      for (int i = 0; i < n; ++i) d[i] = c;
      len += static_cast<size_t>(n);
      return;
    }
    for (; n > 0; --n) put(c);
  }
};

struct CONVERSION {
  bool left = false, plus = false, space = false, zero = false;
  int width = 0;
  int precision = -1;
};

// Writes sign, zero padding and digits within the field width; `sign` is
// '-', '+', ' ' or 0 for none.
void emit_field(SINK* s, const CONVERSION& sp, char sign, const char* body, size_t body_len, bool zero_ok) {
  const int fill = sp.width - static_cast<int>((sign ? 1 : 0) + body_len);
  if (fill > 0 && !sp.left && !(sp.zero && zero_ok)) s->pad(' ', fill);
  if (sign) s->put(sign);
  if (fill > 0 && !sp.left && sp.zero && zero_ok) s->pad('0', fill);
  s->put(body, body_len);
  if (fill > 0 && sp.left) s->pad(' ', fill);
}

// Writes the digits of `v` in base B to end at `p`; returns where they start.
template <unsigned B, class UINT>
char* digits_in(UINT v, char* p, const char* glyphs) {
  do {
    *--p = glyphs[v % B];
    v /= B;
  } while (v != 0);
  return p;
}

// The same, in 32 bits where `v` fits, whose division is cheaper.
template <unsigned B>
char* digits_of(unsigned long long v, char* p, const char* glyphs) {
  return v <= UINT32_MAX ? digits_in<B>(static_cast<uint32_t>(v), p, glyphs) : digits_in<B>(v, p, glyphs);
}

void emit_unsigned(SINK* s, const CONVERSION& sp, unsigned long long v, int base, bool upper, char sign) {
  // Digits from the right end of `body`, then the precision's zeros before them.
  char body[64];
  char* const end = body + sizeof body;
  char* p = end;
  if (!(sp.precision == 0 && v == 0)) {
    // A constant base lets the compiler divide by multiplying.
    switch (base) {
      case 10:
        p = digits_of<10>(v, p, "0123456789");
        break;
      case 16:
        p = digits_of<16>(v, p, upper ? "0123456789ABCDEF" : "0123456789abcdef");
        break;
      default:
        p = digits_of<8>(v, p, "01234567");
        break;
    }
  }
  const int limit = sp.precision < static_cast<int>(sizeof body) ? sp.precision : static_cast<int>(sizeof body);
  while (end - p < limit) *--p = '0';
  // A precision turns the 0 flag off for integers.
  emit_field(s, sp, sign, p, static_cast<size_t>(end - p), sp.precision < 0);
}

// The digits of `n` with a point before the last `prec` of them (and at
// least one digit before it), written to end at `end`; returns where they
// start.
template <class UINT>
char* fixed_text(UINT n, int prec, char* end) {
  char* p = end;
  for (int k = 0; k < prec; ++k) {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  if (prec > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return p;
}

// The digits of |v| rounded to `prec` decimals, with the point, written
// to end at `end`; returns where they start. Null (nothing written) for a
// value too large, a precision above 9, or a product that lies so close to
// halfway between two results that the exact conversion must decide: one
// multiplication decides the digits otherwise, its own rounding error being
// far too small to move it across a rounding boundary.
char* fixed_digits(double v, int prec, char* end) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (prec > 9) return nullptr;
  const double scaled = std::fabs(v) * kPow10[prec];
  // Below 2^52 every whole number and every difference below is exact; a
  // NaN or infinity fails the test too.
  if (!(scaled < 0x1p52)) return nullptr;
  // Truncation is the floor here: scaled is not negative.
  const uint64_t whole = static_cast<uint64_t>(scaled);
  const double frac = scaled - static_cast<double>(whole);
  // |scaled - |v|*10^prec| is at most half an ulp, 2^-53 of scaled.
  if (std::fabs(frac - 0.5) <= scaled * 0x1p-51) return nullptr;
  const uint64_t n = whole + (frac > 0.5 ? 1 : 0);
  // Nearly every report number fits 32 bits, whose division is cheaper.
  return n <= UINT32_MAX ? fixed_text(static_cast<uint32_t>(n), prec, end) : fixed_text(n, prec, end);
}

bool emit_double(SINK* s, const CONVERSION& sp, double v, char conv) {
  const int prec = sp.precision < 0 ? 6 : sp.precision;
  if (conv == 'f' || conv == 'F') {
    char digits[32];
    char* const end = digits + sizeof digits;
    if (const char* first = fixed_digits(v, prec, end)) {
      const char sign = std::signbit(v) ? '-' : sp.plus ? '+' : sp.space ? ' ' : 0;
      emit_field(s, sp, sign, first, static_cast<size_t>(end - first), true);
      return true;
    }
  }
  std::chars_format f = std::chars_format::fixed;
  if (conv == 'e' || conv == 'E') f = std::chars_format::scientific;
  if (conv == 'g' || conv == 'G') f = std::chars_format::general;
  char body[512];
  const auto r =
      std::to_chars(body, body + sizeof body, v, f, (f == std::chars_format::general && prec == 0) ? 1 : prec);
  if (r.ec != std::errc()) return false;
  size_t n = static_cast<size_t>(r.ptr - body);
  if (conv == 'F' || conv == 'E' || conv == 'G') {
    for (size_t i = 0; i < n; ++i) {
      if (body[i] >= 'a' && body[i] <= 'z') body[i] = static_cast<char>(body[i] - 'a' + 'A');
    }
  }
  const char* digits = body;
  char sign = sp.plus ? '+' : sp.space ? ' ' : 0;
  if (body[0] == '-') {
    sign = '-';
    ++digits;
    --n;
  }
  // Infinities and NaNs are padded with blanks even under the 0 flag.
  const bool finite = digits[0] >= '0' && digits[0] <= '9';
  emit_field(s, sp, sign, digits, n, finite);
  return true;
}

}  // namespace

int fast_vsnprintf(char* out, size_t room, const char* fmt, va_list ap_in) {
  va_list ap;
  va_copy(ap, ap_in);
  SINK s{out, room, 0};
  const char* p = fmt;
  while (*p) {
    if (*p != '%') {
      // Literal text up to the next conversion. The C library's search
      // reads whole words where that stays inside the string; reading
      // eight bytes at a time here would read past its end.
      const size_t n = std::strcspn(p, "%");
      if (s.len + 1 < room) {
        const size_t fit = room - 1 - s.len;
        std::memcpy(out + s.len, p, n < fit ? n : fit);
      }
      s.len += n;
      p += n;
      continue;
    }
    ++p;
    CONVERSION sp;
    // Every flag character sorts at or below '0'; most conversions have none.
    for (; *p <= '0'; ++p) {
      if (*p == '-')
        sp.left = true;
      else if (*p == '+')
        sp.plus = true;
      else if (*p == ' ')
        sp.space = true;
      else if (*p == '0')
        sp.zero = true;
      else
        break;
    }
    if (*p == '*') {
      sp.width = va_arg(ap, int);
      if (sp.width < 0) {
        sp.left = true;
        sp.width = -sp.width;
      }
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') sp.width = sp.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        sp.precision = va_arg(ap, int);
        if (sp.precision < 0) sp.precision = -1;
        ++p;
      } else {
        sp.precision = 0;
        while (*p >= '0' && *p <= '9') sp.precision = sp.precision * 10 + (*p++ - '0');
      }
    }
    int lng = 0;  // -2 hh, -1 h, 0 int, 1 l, 2 ll
    if (*p == 'h') {
      lng = p[1] == 'h' ? -2 : -1;
      p += p[1] == 'h' ? 2 : 1;
    } else if (*p == 'l') {
      lng = p[1] == 'l' ? 2 : 1;
      p += p[1] == 'l' ? 2 : 1;
    } else if (*p == 'z') {
      lng = 1;
      ++p;
    }
    const char conv = *p ? *p++ : '\0';
    switch (conv) {
      case 'd':
      case 'i': {
        long long v = lng >= 2 ? va_arg(ap, long long) : lng == 1 ? va_arg(ap, long) : va_arg(ap, int);
        if (lng == -1) v = static_cast<short>(v);
        if (lng == -2) v = static_cast<signed char>(v);
        const unsigned long long mag =
            v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        emit_unsigned(&s, sp, mag, 10, false, v < 0 ? '-' : sp.plus ? '+' : sp.space ? ' ' : 0);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        unsigned long long v = lng >= 2   ? va_arg(ap, unsigned long long)
                               : lng == 1 ? va_arg(ap, unsigned long)
                                          : va_arg(ap, unsigned);
        if (lng == -1) v = static_cast<unsigned short>(v);
        if (lng == -2) v = static_cast<unsigned char>(v);
        emit_unsigned(&s, sp, v, conv == 'u' ? 10 : conv == 'o' ? 8 : 16, conv == 'X', 0);
        break;
      }
      case 'c': {
        const char c = static_cast<char>(va_arg(ap, int));
        emit_field(&s, sp, 0, &c, 1, false);
        break;
      }
      case 's': {
        const char* str = va_arg(ap, const char*);
        if (!str) str = "(null)";
        size_t n = sp.precision >= 0 ? strnlen(str, static_cast<size_t>(sp.precision)) : std::strlen(str);
        emit_field(&s, sp, 0, str, n, false);
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G': {
        if (!emit_double(&s, sp, va_arg(ap, double), conv)) goto fallback;
        break;
      }
      case '%':
        s.put('%');
        break;
      default:
        goto fallback;
    }
  }
  va_end(ap);
  if (room > 0) out[s.len < room ? s.len : room - 1] = '\0';
  return static_cast<int>(s.len);

fallback:
  // '#', pointers, long doubles and the rest: the C library's own result.
  va_end(ap);
  return vsnprintf(out, room, fmt, ap_in);
}

int fast_snprintf(char* out, size_t room, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = fast_vsnprintf(out, room, fmt, ap);
  va_end(ap);
  return n;
}
